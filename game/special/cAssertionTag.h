#pragma once
// One assertion of spirit vision by number (-1 none) and change number: the
// pair names its text ("AST_<phase>_<number>_<change>").
#include "game/framework/cAppObjUnit.h"

class cAssertionTag : public cAppObjUnit {
  KX_DECLARE_DTI(cAssertionTag)
 public:
  static constexpr s32 NONE = -1;

  struct Data {
    s32 mAssertNo = NONE;
    u32 mChangeNo = 0;
    bool operator==(const Data&) const = default;
  };

  cAssertionTag() = default;
  explicit cAssertionTag(const Data& data) : mData(data) {}
  cAssertionTag(const cAssertionTag& other) : cAppObjUnit(), mData(other.mData) {}
  cAssertionTag& operator=(const cAssertionTag& other) {
    mData = other.mData;
    return *this;
  }
  bool operator==(const cAssertionTag& other) const { return mData == other.mData; }

  void registerProperties(KxPropertyList* list) override;

  Data mData;
};

namespace nSpirit {
inline constexpr cAssertionTag::Data NO_ASSERTION{cAssertionTag::NONE, 0};
}  // namespace nSpirit
