#pragma once
// The spots of a point-out picture ("h2d"): up to 16 rectangles in the
// 400 by 240 region space, each tied to a story flag of one flag set.
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"

class rHit2D : public cResource {
  KX_DECLARE_DTI(rHit2D)
 public:
  static constexpr u32 ATTR = 16;
  static constexpr u32 REGION_MAX = 16;
  static constexpr u16 FILE_VERSION = 1;
  static constexpr u32 OBJECT_TABLE_SIZE = 0x10000;

  class cHitRegionInfo : public KxObject {
    KX_DECLARE_DTI(cHitRegionInfo)
   public:
    void registerProperties(KxPropertyList* list) override;

    KxRect mRect;  // both edges inclusive
    s32 mHitFlag = -1;  // negative: none
    s32 mCondFlag = -1;
  };

  rHit2D();

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "h2d"; }
  // False for an unreadable stream or a file that is not an rHit2D whole.
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;

  u32 getFlagType() const { return mFlagType; }
  // A file may claim more than there are; the rest do not exist.
  u32 getRegionNum() const { return mRegionNum < REGION_MAX ? mRegionNum : REGION_MAX; }
  // Null past the regions.
  const KxRect* getRect(u32 i) const { return i < REGION_MAX ? &mRegion[i].mRect : nullptr; }
  // -1 past the regions.
  s32 getHitFlag(u32 i) const { return i < REGION_MAX ? mRegion[i].mHitFlag : -1; }

  u32 mEventCut = 0;
  u32 mFlagType = 0;
  u32 mRegionNum = 0;
  cHitRegionInfo mRegion[REGION_MAX];
};
