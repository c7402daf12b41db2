// The property-described primitive vertex lists the fields its mask selects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/render/nPrimVertex.h"

namespace {

std::vector<std::string> names(nPrim::PrimVertex& v) {
  KxPropertyList list;
  v.registerProperties(&list);
  std::vector<std::string> out;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  list.clear();
  return out;
}

TEST(PrimVertex, TheMaskSelectsTheListedFields) {
  nPrim::PrimVertex v;
  EXPECT_EQ(v.mScale, 1.0f);
  EXPECT_EQ(v.mHdrIntensity, 256u);
  EXPECT_EQ(names(v), (std::vector<std::string>{"mPos", "mColor", "mScale", "mHdrIntensity", "mBinormal", "mTexCoordU",
                                                "mTexCoordV", "mNormal", "mTangent", "mMask"}));
  v.mMask = nPrim::PrimVertex::MASK_POS | nPrim::PrimVertex::MASK_TEXCOORD;
  EXPECT_EQ(names(v), (std::vector<std::string>{"mPos", "mTexCoordU", "mTexCoordV", "mMask"}));
}

}  // namespace
