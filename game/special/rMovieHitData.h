#pragma once
// The regions of a movie picture that the player can point at ("mhd", a
// native resource): up to 128 records, each a result id, a shape (the
// rectangle or the ellipse inscribed in it), a movie frame range and a
// rectangle in the 400 x 240 picture space. The file is one serialised
// rMovieHitData, header kind 2; the list ends at the first record whose
// frame range word is 0.
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"
#include "game/framework/cAppObjResource.h"

class cMovieHitData : public cAppObjResource {
  KX_DECLARE_DTI(cMovieHitData)
 public:
  static constexpr s32 SHAPE_ELLIPSE = 1;  // any other value is the rectangle

  void registerProperties(KxPropertyList* list) override;

  // A point on the rectangle's edges or on the ellipse is inside.
  bool isHit(const KxPoint& point) const;
  // The end mark: start 0 and length 0.
  bool isEmpty() const { return mFrameRange.start == 0 && mFrameRange.length == 0; }
  // Unsigned, both ends included (length + 1 frames).
  bool isInFrame(u32 frame) const {
    return mFrameRange.start <= frame && frame <= u32(mFrameRange.start) + mFrameRange.length;
  }

  u32 mID = 0xFFFFFFFF;
  s32 mShape = 0;
  KxRangeU16 mFrameRange;  // start in the low half, length in the high half
  KxRect mRect;
};

class rMovieHitData : public cResource {
  KX_DECLARE_DTI(rMovieHitData)
 public:
  static constexpr u32 HIT_DATA_NUM = 128;
  static constexpr u16 FILE_KIND = 2;
  static constexpr s32 NO_HIT = -1;
  static constexpr const char* FOLDER = "movie\\hit\\";

  rMovieHitData();

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "mhd"; }  // slot 7
  // A file of another kind, one that is not a whole rMovieHitData or one
  // with more than 128 records is refused and leaves the records as they were.
  bool load(KxStream* stream) override;  // slot 13
  bool save(KxStream* stream) override;  // slot 14
  void clear() override {}               // slot 17

  // The id of the first region, before the first empty record, that holds
  // `frame` and `point`; NO_HIT when none does.
  s32 findHit(u32 frame, const KxPoint& point) const;

  KxSize mPictureSize;  // kept for the file; the lookup does not read it
  cMovieHitData mHitData[HIT_DATA_NUM];
};
