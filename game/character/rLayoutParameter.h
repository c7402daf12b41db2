#pragma once
// Layout parameters ("lpm"): four lists that refine a layout per camera cut
// (which ornaments show, which stage positions show, which collision hit
// groups are enabled, and which way characters face). One object tree in the
// binary object form, header kind 8; the lists own their elements.
#include "engine/core/KxArray.h"
#include "engine/core/cResource.h"

class rLayoutParameter : public cResource {
  KX_DECLARE_DTI(rLayoutParameter)
 public:
  static constexpr u16 FILE_KIND = 8;
  static constexpr u32 OBJECT_TABLE_SIZE = 0x10000;
  static constexpr u32 ATTR = 18;
  static constexpr u32 CUT_NUM = 150;
  static constexpr u32 POSITION_NUM = 48;
  static constexpr u32 HIT_STATE_NUM = 32;

  // Entry i: in which cuts ornament i shows.
  class cOrnamentInfo : public KxObject {
    KX_DECLARE_DTI(cOrnamentInfo)
   public:
    cOrnamentInfo();
    void registerProperties(KxPropertyList* list) override;
    // A cut past the flags shows the ornament.
    bool isShown(s64 cut) const { return cut < 0 || cut >= s64(CUT_NUM) || mFlag[cut]; }
    bool mFlag[CUT_NUM];
  };
  // In cut mCutNo, which stage positions show.
  class cPositionInfo : public KxObject {
    KX_DECLARE_DTI(cPositionInfo)
   public:
    cPositionInfo();
    void registerProperties(KxPropertyList* list) override;
    u32 mCutNo = 0xFFFFFFFF;
    bool mFlag[POSITION_NUM];
  };
  // Entry i: in which hit states collision hit group i is enabled.
  class cHitInfo : public KxObject {
    KX_DECLARE_DTI(cHitInfo)
   public:
    cHitInfo();
    void registerProperties(KxPropertyList* list) override;
    // A hit state past the flags leaves the group enabled.
    bool isEnabled(s64 state) const { return state < 0 || state >= s64(HIT_STATE_NUM) || mFlag[state]; }
    bool mFlag[HIT_STATE_NUM];
  };
  // In cut mCutNo a character at mPosition faces mAngle degrees.
  class cAngleInfo : public KxObject {
    KX_DECLARE_DTI(cAngleInfo)
   public:
    void registerProperties(KxPropertyList* list) override;
    u8 mCutNo = 0;
    u8 mPosition = 0;
    s16 mAngle = 0;
  };

  rLayoutParameter();
  ~rLayoutParameter() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "lpm"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14
  // Deletes every element of the four lists.
  void clear() override;  // slot 17

  u32 getOrnamentNum() const { return mOrnamentList.length(); }
  u32 getPositionNum() const { return mPositionList.length(); }
  u32 getHitNum() const { return mHitList.length(); }
  u32 getAngleNum() const { return mAngleList.length(); }
  // Null past the end or for an empty element.
  const cOrnamentInfo* getOrnament(u32 i) const { return kxCast<cOrnamentInfo>(mOrnamentList.get(i)); }
  const cPositionInfo* getPosition(u32 i) const { return kxCast<cPositionInfo>(mPositionList.get(i)); }
  const cHitInfo* getHit(u32 i) const { return kxCast<cHitInfo>(mHitList.get(i)); }
  const cAngleInfo* getAngle(u32 i) const { return kxCast<cAngleInfo>(mAngleList.get(i)); }
  // New elements appended to (and owned by) their list; null when memory runs out.
  cOrnamentInfo* addOrnament();
  cPositionInfo* addPosition();
  cHitInfo* addHit();
  cAngleInfo* addAngle();

 private:
  KxArray mOrnamentList;
  KxArray mPositionList;
  KxArray mHitList;
  KxArray mAngleList;
};
