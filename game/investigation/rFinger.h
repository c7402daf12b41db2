#pragma once
// The fingerprints of one evidence item ("fng"): where each print lies on
// the evidence model's mask map and its image, the person file it belongs
// to, the person files the collation offers and the dusting's tuning. Two
// index tables give the order in which records are offered.
//
// The file's records are parsed into records of our own; nothing of the
// file's bytes becomes a live object, and a refused file leaves nothing.
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"

class rTexture;

// The file's layout: one table of offsets that the reader, the writer and the
// format's builder share.
namespace nFinger {
constexpr u32 MAGIC = 0x00474E46;  // "FNG"
constexpr u32 VERSION = 0x15102700;
constexpr u32 HEADER_SIZE = 80;
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_FINGER_INDEX_NUM = 8, H_PROF_INDEX_NUM = 12, H_FINGER_NUM = 16,
              H_PROF_NUM = 20, H_RESERVED = 24;
// The nine tuning words.
constexpr u32 H_PARAMS = 32, PARAM_WORDS = 9;
constexpr u32 H_UPDATE_RANGE = 32, H_UPDATE_RANGE_SUB = 36, H_CAMERA_Z = 40, H_PAN_SPEED = 44, H_START_MOTION = 48,
              H_POWDER_NUM = 52, H_POWDER_FEW = 56, H_POWDER_SOME = 60, H_POWDER_MIN = 64, H_RESERVED_2 = 68;
constexpr u32 PATH_SIZE = 264;
constexpr u32 OBJECT_HEADER_SIZE = 8, TEXTURE_SLOT_SIZE = 8;

// A print record.
constexpr u32 FINGER_SIZE = 312;
constexpr u32 F_PATH = 8, F_TEXTURE = 272, F_HIT_ID = 280, F_POINT = 288, F_CHANGE = 296, F_TUTO = 297,
              F_PROF_ID = 300, F_CHANGE_ID = 304, F_PIX_NUM = 308;
// A profile record.
constexpr u32 PROF_SIZE = 296;
constexpr u32 P_SET = 8, P_PROF_ID = 12, P_PATH = 16, P_TEXTURE = 280;

static_assert(H_RESERVED + 8 == H_PARAMS && H_PARAMS + 4 * PARAM_WORDS == H_RESERVED_2 && H_RESERVED_2 + 12 == HEADER_SIZE);
static_assert(H_POWDER_MIN == H_PARAMS + 4 * (PARAM_WORDS - 1));
static_assert(F_PATH == OBJECT_HEADER_SIZE && F_PATH + PATH_SIZE == F_TEXTURE && F_TEXTURE + TEXTURE_SLOT_SIZE == F_HIT_ID);
static_assert(F_POINT == F_HIT_ID + 8 && F_CHANGE == F_POINT + 8 && F_PROF_ID == F_TUTO + 3 && F_PIX_NUM + 4 == FINGER_SIZE);
static_assert(P_SET == OBJECT_HEADER_SIZE && P_PATH + PATH_SIZE == P_TEXTURE && P_TEXTURE + TEXTURE_SLOT_SIZE + 8 == PROF_SIZE);

// Zero words after the two tables, so that they fill a multiple of 16 bytes.
constexpr u64 paddingWords(u64 fingerIndexNum, u64 profIndexNum) { return (4 - (fingerIndexNum + profIndexNum) % 4) % 4; }
constexpr u64 profIndexOffset(u64 fingerIndexNum) { return HEADER_SIZE + 4 * fingerIndexNum; }
constexpr u64 fingerRecordsOffset(u64 fingerIndexNum, u64 profIndexNum) {
  return HEADER_SIZE + 4 * (fingerIndexNum + profIndexNum + paddingWords(fingerIndexNum, profIndexNum));
}
constexpr u64 profRecordsOffset(u64 fingerIndexNum, u64 profIndexNum, u64 fingerNum) {
  return fingerRecordsOffset(fingerIndexNum, profIndexNum) + FINGER_SIZE * fingerNum;
}
// The bytes a file with these counts needs; 64-bit, so no count can wrap it.
constexpr u64 fileSize(u64 fingerIndexNum, u64 profIndexNum, u64 fingerNum, u64 profNum) {
  return profRecordsOffset(fingerIndexNum, profIndexNum, fingerNum) + PROF_SIZE * profNum;
}
static_assert(fingerRecordsOffset(3, 2) == 112 && fingerRecordsOffset(2, 2) == 96);
}  // namespace nFinger

class rFinger : public cResource {
  KX_DECLARE_DTI(rFinger)
 public:
  static constexpr u32 ATTR = 0x16;

  // One print.
  class cFingerParam : public KxObject {
    KX_DECLARE_DTI(cFingerParam)
   public:
    cFingerParam() = default;
    ~cFingerParam() override;
    cFingerParam(const cFingerParam&) = delete;
    cFingerParam& operator=(const cFingerParam&) = delete;

    void registerProperties(KxPropertyList* list) override;

    // The print image's path; empty when there is none.
    const char* getTexturePath() const { return mTexturePath; }
    // False (path unchanged) when it does not fit with its zero.
    bool setTexturePath(const char* path);
    rTexture* getTexture() const { return mpTexture; }
    // Holds a reference to the texture until replaced or the record goes.
    void setTexture(rTexture* texture);
    u32 getPixNum() const { return PixNum; }

    bool Change = false;  // collated: person file ChangeId becomes ProfId in the list
    bool Tuto = false;    // must be found before the dusting counts as done
    s32 HitId = -1;
    KxVector2 Point;      // the image's top-left corner on the mask map, in mask pixels
    u32 ProfId = 0;       // 0 = nobody's
    u32 ChangeId = 0;
    u32 PixNum = 0;       // the print's pixels, the base of the found share

   private:
    friend class rFinger;
    char mTexturePath[nFinger::PATH_SIZE] = {};
    rTexture* mpTexture = nullptr;
  };

  // One person file's print, offered in the collation.
  class cProfParam : public KxObject {
    KX_DECLARE_DTI(cProfParam)
   public:
    cProfParam() = default;
    ~cProfParam() override;
    cProfParam(const cProfParam&) = delete;
    cProfParam& operator=(const cProfParam&) = delete;

    void registerProperties(KxPropertyList* list) override;

    const char* getTexturePath() const { return mTexturePath; }
    bool setTexturePath(const char* path);
    rTexture* getTexture() const { return mpTexture; }
    void setTexture(rTexture* texture);

    bool set = true;  // offered in the collation list
    u32 ProfId = 0;

   private:
    friend class rFinger;
    char mTexturePath[nFinger::PATH_SIZE] = {};
    rTexture* mpTexture = nullptr;
  };

  // The dusting's tuning words, in the file's order.
  struct cTuning {
    f32 mUpdateRange = 10.0f;     // dusting brush radius, mask pixels
    f32 mUpdateRangeSub = 30.0f;  // removing brush radius
    f32 mCameraZ = 180.0f;
    f32 mPanSpeed = 1.0f;
    s32 mStartMotion = -1;        // negative: none
    u32 mPowderNum = 10000;       // the powder gauge's maximum
    s32 mPowderFew = 5000;
    s32 mPowderSome = 2000;
    s32 mPowderMin = 200;         // at or below it a step gives no feedback
  };

  rFinger();
  ~rFinger() override;
  rFinger(const rFinger&) = delete;
  rFinger& operator=(const rFinger&) = delete;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  const char* getExtension() const override { return "fng"; }  // slot 7
  bool load(KxStream* stream) override;                     // slot 13
  bool save(KxStream* stream) override;                     // slot 14

  u32 getFingerParamNum() const { return mFingerParamNum; }
  u32 getProfParamNum() const { return mProfParamNum; }
  u32 getFingerIndexNum() const { return mFingerIndexNum; }
  u32 getProfIndexNum() const { return mProfIndexNum; }
  // The record at position i of an index table; null past the table, without
  // a resource, or when the entry names no record.
  const cFingerParam* getFingerParam(u32 i) const;
  cFingerParam* getFingerParam(u32 i);
  const cProfParam* getProfParam(u32 i) const;
  cProfParam* getProfParam(u32 i);
  // The first print index position whose record has this HitId; -1 for a
  // negative id, no match or nothing loaded.
  s32 findFingerByHitId(s32 id) const;
  // The first profile record, in index order, with this ProfId.
  const cProfParam* findProfParam(s32 id) const;
  const cTuning& getTuning() const { return mTuning; }
  void setTuning(const cTuning& tuning) { mTuning = tuning; }

  // A resource made in memory: tables and records of these sizes, entries 0
  // and records at their defaults, replacing what was held. False (nothing
  // held) when an index count is 0 or memory runs out.
  bool build(u32 fingerIndexNum, u32 profIndexNum, u32 fingerParamNum, u32 profParamNum);
  // Index table entries and records by their number, to fill a built resource.
  u32* getFingerIndex() { return mFingerIndex; }
  u32* getProfIndex() { return mProfIndex; }
  cFingerParam* getFingerRecord(u32 n) { return n < mFingerParamNum ? mpFingerParams + n : nullptr; }
  cProfParam* getProfRecord(u32 n) { return n < mProfParamNum ? mpProfParams + n : nullptr; }

 private:
  // Drops the tables and records (and their textures).
  void freeData();
  // Separate blocks for the tables and records; false (nothing held) when
  // memory runs out.
  bool allocate(u32 fingerIndexNum, u32 profIndexNum, u32 fingerParamNum, u32 profParamNum);
  bool parse(const u8* image, u64 size);

  cFingerParam mFingerParam;  // defaults, for the property list only
  cProfParam mProfParam;
  cTuning mTuning;
  u32 mFingerIndexNum = 0;
  u32 mProfIndexNum = 0;
  u32 mFingerParamNum = 0;
  u32 mProfParamNum = 0;
  u32* mFingerIndex = nullptr;
  u32* mProfIndex = nullptr;
  cFingerParam* mpFingerParams = nullptr;
  cProfParam* mpProfParams = nullptr;
};
