// The television parameters of a character: made by class name through the
// type registry and filled through their four properties, in order.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/cTvChrParam.h"

namespace {

// Makes the object the way data would, from its class name, checks the values it starts with, then
// works only through the property list it registers. Reading the fields directly after each
// property write shows that the properties reach the object's own storage.
TEST(TvChrParam, MadeByNameItStartsAtScaleOneWithEmptyRectanglesAndTakesItsProperties) {
  const KxDTI* type = KxDTI::findByName("cTvChrParam");
  // Stops here on a failed lookup, since the next line calls through the pointer.
  ASSERT_EQ(type, &cTvChrParam::DTI);
  std::unique_ptr<KxObject> made(type->newInstance());
  // Only a typed view of the object; the unique_ptr keeps ownership.
  auto* param = kxCast<cTvChrParam>(made.get());
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->mScale, KxVector3(1, 1, 1));
  EXPECT_EQ(param->mOffset, KxVector3(0, 0, 0));
  EXPECT_EQ(param->mScissorRect, KxRect(0, 0, 0, 0));
  EXPECT_EQ(param->mTvRect, KxRect(0, 0, 0, 0));

  KxPropertyList list;
  param->registerProperties(&list);
  const struct {
    const char* name;
    u16 type;
  } expected[] = {{"mScale", KX_PROP_VECTOR3}, {"mOffset", KX_PROP_VECTOR3}, {"mScissorRect", KX_PROP_RECT},
                  {"mTvRect", KX_PROP_RECT}};
  ASSERT_EQ(list.getCount(), 4u);
  // Compares by index, so swapping two registrations fails even when every name is still present.
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(list.getProperty(i)->getName(), expected[i].name);
    EXPECT_EQ(list.getProperty(i)->getType(), expected[i].type);
  }
  // All four values differ, so a property bound to the wrong field of its type shows up below.
  list.findProperty("mScale")->setVector3(KxVector3(2, 3, 4));
  list.findProperty("mOffset")->setVector3(KxVector3(-5, 6, 0));
  list.findProperty("mScissorRect")->setRect(KxRect(1, 2, 30, 40));
  list.findProperty("mTvRect")->setRect(KxRect(10, 20, 300, 200));
  EXPECT_EQ(param->mScale, KxVector3(2, 3, 4));
  EXPECT_EQ(param->mOffset, KxVector3(-5, 6, 0));
  EXPECT_EQ(param->mScissorRect, KxRect(1, 2, 30, 40));
  EXPECT_EQ(param->mTvRect, KxRect(10, 20, 300, 200));
}

}  // namespace
