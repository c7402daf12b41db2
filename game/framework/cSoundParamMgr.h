#pragma once
// The sound layer's parameter tables: which request table each SE kind
// uses, which stream request table each stream channel uses, and which SE
// or stream request number each row of the SE groups, the BGM list and the
// stream SE list stands for. Game code names sounds by (kind, row); this
// turns them into the numbers the SE and stream controllers play.
#include "game/framework/cAppObjSystem.h"
#include "game/framework/cAppParamBase.h"

// The record of the kind and channel tables: a request table's path.
class cSoundPathParam : public cParamBase {
 public:
  void registerProperties(KxPropertyList* list) override;
  KxString path;
};

// The record of every other sound table: an SE or stream request number.
class cSoundNoParam : public cParamBase {
 public:
  void registerProperties(KxPropertyList* list) override;
  u16 no = 0;
};

// The tables in slot order; APP_PARAM_SE_CHR204 has two slots and is listed
// once here, at its first.
#define KX_SOUND_PATH_TABLES(X) \
  X(APP_PARAM_SE_TYPE)          \
  X(APP_PARAM_STRM_TYPE)
#define KX_SOUND_NO_TABLES(X)                                                                                     \
  X(APP_PARAM_SE_SYS) X(APP_PARAM_SE_COURT) X(APP_PARAM_SE_COM) X(APP_PARAM_SE1) X(APP_PARAM_SE2)                  \
  X(APP_PARAM_SE3) X(APP_PARAM_SE4) X(APP_PARAM_SE5) X(APP_PARAM_SE_INSIGHT) X(APP_PARAM_SE_PSYCO)                 \
  X(APP_PARAM_SE_KOKORO) X(APP_PARAM_SE_THINKING) X(APP_PARAM_SE_REIBAI) X(APP_PARAM_SE_SHIMON)                    \
  X(APP_PARAM_SE_HOUGYOKU) X(APP_PARAM_SE_VIDEO) X(APP_PARAM_SE_3D_BINDER) X(APP_PARAM_SE_3D_COFFIN)               \
  X(APP_PARAM_SE_3D_SHOES) X(APP_PARAM_SE_3D_NOTE) X(APP_PARAM_SE_3D_TIMEMACHINE) X(APP_PARAM_SE_CHR000)           \
  X(APP_PARAM_SE_CHR001) X(APP_PARAM_SE_CHR003) X(APP_PARAM_SE_CHR102) X(APP_PARAM_SE_CHR103)                      \
  X(APP_PARAM_SE_CHR104) X(APP_PARAM_SE_CHR105) X(APP_PARAM_SE_CHR106) X(APP_PARAM_SE_CHR107)                      \
  X(APP_PARAM_SE_CHR108) X(APP_PARAM_SE_CHR109) X(APP_PARAM_SE_CHR111) X(APP_PARAM_SE_CHR112)                      \
  X(APP_PARAM_SE_CHR113) X(APP_PARAM_SE_CHR114) X(APP_PARAM_SE_CHR115) X(APP_PARAM_SE_CHR116)                      \
  X(APP_PARAM_SE_CHR117) X(APP_PARAM_SE_CHR119) X(APP_PARAM_SE_CHR123) X(APP_PARAM_SE_CHR201)                      \
  X(APP_PARAM_SE_CHR202) X(APP_PARAM_SE_CHR203) X(APP_PARAM_SE_CHR204) X(APP_PARAM_SE_CHR206)                      \
  X(APP_PARAM_SE_CHR207) X(APP_PARAM_SE_CHR208) X(APP_PARAM_SE_CHR210) X(APP_PARAM_SE_CHR211)                      \
  X(APP_PARAM_SE_CHR212) X(APP_PARAM_SE_CHR213) X(APP_PARAM_SE_CHR214) X(APP_PARAM_SE_CHR216)                      \
  X(APP_PARAM_SE_CHR217) X(APP_PARAM_SE_CHR218) X(APP_PARAM_SE_CHR219) X(APP_PARAM_SE_CHR220)                      \
  X(APP_PARAM_SE_CHR225) X(APP_PARAM_SE_CHR226) X(APP_PARAM_SE_CHR228) X(APP_PARAM_SE_CHR231)                      \
  X(APP_PARAM_SE_CHR304) X(APP_PARAM_SE_CHR314) X(APP_PARAM_SE_CHR317) X(APP_PARAM_BGM) X(APP_PARAM_SE_STRM)

#define KX_SOUND_PATH_TABLE(Table)                 \
  KX_APP_PARAM_TABLE(Table);                       \
  class Table::PARAM : public cSoundPathParam {    \
    KX_DECLARE_DTI(PARAM)                          \
  };
#define KX_SOUND_NO_TABLE(Table)                   \
  KX_APP_PARAM_TABLE(Table);                       \
  class Table::PARAM : public cSoundNoParam {      \
    KX_DECLARE_DTI(PARAM)                          \
  };
KX_SOUND_PATH_TABLES(KX_SOUND_PATH_TABLE)
KX_SOUND_NO_TABLES(KX_SOUND_NO_TABLE)

// The record of the typed tables: a sound type beside its number.
class cSoundTypeNoParam : public cParamBase {
 public:
  void registerProperties(KxPropertyList* list) override;
  u16 type = 0;
  u16 no = 0;
};
#define KX_SOUND_TYPE_NO_TABLE(Table)              \
  KX_APP_PARAM_TABLE(Table);                       \
  class Table::PARAM : public cSoundTypeNoParam {  \
    KX_DECLARE_DTI(PARAM)                          \
  };
// Registered so their files read as their classes; the layer loads none.
#define KX_SOUND_SPARE_NO_TABLES(X) X(APP_PARAM_SE_CHR229) X(APP_PARAM_SE_QUIZ)
#define KX_SOUND_SPARE_TYPE_NO_TABLES(X) X(APP_PARAM_SE_SUMMER) X(APP_PARAM_SETKW)
KX_SOUND_SPARE_NO_TABLES(KX_SOUND_NO_TABLE)
KX_SOUND_SPARE_TYPE_NO_TABLES(KX_SOUND_TYPE_NO_TABLE)
#undef KX_SOUND_PATH_TABLE
#undef KX_SOUND_NO_TABLE
#undef KX_SOUND_TYPE_NO_TABLE

class cSoundParamMgr : public cAppObjSystem {
  KX_DECLARE_DTI(cSoundParamMgr)
 public:
  static constexpr u32 SLOT_NUM = 70;
  static constexpr u32 SLOT_SE_TYPE = 0;
  static constexpr u32 SLOT_STRM_TYPE = 67;
  static constexpr u32 SLOT_BGM = 68;
  static constexpr u32 SLOT_SE_STRM = 69;
  static constexpr s32 SE_KIND_NUM = 159;
  static constexpr u32 BGM_ROW_NUM = 203;
  static constexpr u32 STREAM_SE_ROW_NUM = 195;

  cSoundParamMgr() = default;
  ~cSoundParamMgr() override;
  cSoundParamMgr(const cSoundParamMgr&) = delete;
  cSoundParamMgr& operator=(const cSoundParamMgr&) = delete;

  // Loads every slot not yet held, in slot order; a missing table leaves
  // its slot empty, so a second call tries only those again.
  void load();

  // An empty string when the row is not there.
  const char* getSePath(s32 kind) const;
  const char* getStreamPath(s32 channel) const;
  // -1 for row -1, a kind without a group table, a row past the kind's
  // fixed limit or past the rows the loaded table holds.
  s32 getSeNo(s32 kind, s32 row) const;
  // Kind 0 the BGM rows, 1 the stream SE rows.
  s32 getStreamNo(s32 kind, s32 row) const;
  static u32 getStreamRowCount(s32 kind);

  // The slot's table name, table object (null when it did not load as its
  // class) and resource (null when the file was not there).
  static const char* getSlotName(u32 slot);
  KxObject* getSlotTable(u32 slot) const { return slot < SLOT_NUM ? mSlots[slot].table : nullptr; }
  rPropParam* getSlotResource(u32 slot) const { return slot < SLOT_NUM ? mSlots[slot].resource : nullptr; }

 private:
  struct Slot {
    rPropParam* resource = nullptr;
    KxObject* table = nullptr;
    const KxArray* rows = nullptr;
  };
  const char* getPath(u32 slot, s32 row) const;
  s32 getNo(u32 slot, u32 limit, s32 row) const;

  Slot mSlots[SLOT_NUM];
};
