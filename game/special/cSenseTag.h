#pragma once
// What the player pointed at in spirit vision: a sense icon of the senses
// GUI (0-15), a place in the movie picture (PLACE) or nothing (-1), which
// of the icon's four hit areas, and the icon's kinds. The kinds are copied
// from the icon's parameters and are not properties.
#include "game/framework/cAppObjUnit.h"

class cSenseTag : public cAppObjUnit {
  KX_DECLARE_DTI(cSenseTag)
 public:
  static constexpr s32 NONE = -1;
  static constexpr s32 PLACE = 10000;

  struct Data {
    s32 mSenseNo = NONE;
    u32 mEvolve = 0;
    s32 mSenseKind = -1;  // an nSpirit::SENSE_KIND; -1 any or none
    s32 mSenseWaveKind = 0;
    bool operator==(const Data&) const = default;
  };

  cSenseTag() = default;
  explicit cSenseTag(const Data& data) : mData(data) {}
  cSenseTag(const cSenseTag& other) : cAppObjUnit(), mData(other.mData) {}
  cSenseTag& operator=(const cSenseTag& other) {
    mData = other.mData;
    return *this;
  }
  bool operator==(const cSenseTag& other) const { return mData == other.mData; }

  void registerProperties(KxPropertyList* list) override;

  Data mData;
};

namespace nSpirit {
inline constexpr cSenseTag::Data NO_SENSE{cSenseTag::NONE, 0, -1, 0};
inline constexpr cSenseTag::Data PLACE_SENSE{cSenseTag::PLACE, 0, -1, 0};
}  // namespace nSpirit
