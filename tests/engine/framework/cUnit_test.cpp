// Unit flags, states and kill.
#include <gtest/gtest.h>

#include <iterator>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cUnit.h"

namespace {

class uFlagProbe : public cUnit {
  KX_DECLARE_DTI(uFlagProbe)
};
KX_DEFINE_DTI(uFlagProbe, cUnit, 0);

}  // namespace

TEST(cUnit, StartsNewInNoLine) {
  uFlagProbe u;
  EXPECT_EQ(u.getBeFlag(), cUnit::STATE_NEW);
  EXPECT_EQ(u.getMoveLine(), 127u);
  EXPECT_EQ(u.getDrawView(), 7u);
  EXPECT_EQ(u.getDrawMode(), 0u);
  EXPECT_EQ(u.getDeltaTime(), 1.0f);
  EXPECT_EQ(u.getUnitGroup(), 0u);
  EXPECT_EQ(u.mRno, 0u);
  EXPECT_TRUE(u.getTrans());
  EXPECT_TRUE(u.isShown());
  EXPECT_FALSE(u.isFix());
  // Move is set, but a new unit does not move yet.
  EXPECT_TRUE(u.getFlags() & cUnit::FLAG_MOVE);
  EXPECT_FALSE(u.isMove());
  EXPECT_TRUE(u.isAlive());
  EXPECT_EQ(u.getFlags() >> 26, 0u);  // only bits 0-25 are the framework's
  EXPECT_STREQ(u.getName(), "uFlagProbe");
}

TEST(cUnit, SettersKeepTheirFieldWidths) {
  uFlagProbe u;
  u.setDrawView(0x7ff);
  EXPECT_EQ(u.getDrawView(), 0x3ffu);
  u.setMoveLine(0x1ff);
  EXPECT_EQ(u.getMoveLine(), 0x7fu);
  u.setBeFlag(0xa);
  EXPECT_EQ(u.getBeFlag(), 2u);
  EXPECT_TRUE(u.isMove());
  u.setMove(false);
  EXPECT_FALSE(u.isMove());
  u.setDraw(false);
  EXPECT_FALSE(u.getTrans());
  EXPECT_EQ(u.getDrawView(), 0x3ffu);  // neighbours untouched
  EXPECT_EQ(u.getMoveLine(), 0x7fu);
}

TEST(cUnit, KillOnlyEndsALiveUnitWithoutFix) {
  struct Case {
    u32 state;
    bool fix;
    u32 after;
  };
  const Case cases[] = {
      {cUnit::STATE_NEW, false, cUnit::STATE_KILL},  {cUnit::STATE_ACTIVE, false, cUnit::STATE_KILL},
      {cUnit::STATE_KILL, false, cUnit::STATE_KILL}, {cUnit::STATE_DEAD, false, cUnit::STATE_DEAD},
      {cUnit::STATE_NONE, false, cUnit::STATE_NONE}, {cUnit::STATE_NEW, true, cUnit::STATE_NEW},
      {cUnit::STATE_ACTIVE, true, cUnit::STATE_ACTIVE},
  };
  for (const Case& c : cases) {
    uFlagProbe u;
    u.setBeFlag(c.state);
    u.setFix(c.fix);
    u.kill();
    EXPECT_EQ(u.getBeFlag(), c.after) << c.state << (c.fix ? " fix" : "");
    EXPECT_EQ(u.isAlive(), c.after == cUnit::STATE_NEW || c.after == cUnit::STATE_ACTIVE);
  }
}

TEST(cUnit, ListsItsFieldsInOrder) {
  uFlagProbe u;
  KxPropertyList list;
  u.registerProperties(&list);
  struct Entry {
    const char* name;
    u16 type;
    u16 flags;
  };
  constexpr u16 A = KX_PROP_ACCESSOR, H = KX_PROP_NO_TABLE, N = KX_PROP_NO_SAVE;
  const Entry expected[] = {
      {"Move", KX_PROP_BOOL, A},         {"Draw", KX_PROP_BOOL, A},          {"Fix", KX_PROP_BOOL, A},
      {"mDrawMode", KX_PROP_U32, A},     {"mDrawView", KX_PROP_U32, A},      {"Name", KX_PROP_STRING, A | H | N},
      {"mMoveLine", KX_PROP_U32, A | H}, {"mBeFlag", KX_PROP_U32, A | H | N}, {"mRno", KX_PROP_U32, H},
      {"mUnitParam", KX_PROP_U32, H},    {"mDeltaTime", KX_PROP_F32, H},     {"mUnitGroup", KX_PROP_U64, H},
  };
  ASSERT_EQ(list.getCount(), std::size(expected));
  const KxProperty* p = list.getFirst();
  for (const Entry& e : expected) {
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getName(), e.name);
    EXPECT_EQ(p->getType(), e.type) << e.name;
    EXPECT_EQ(p->getFlags(), e.flags) << e.name;
    p = p->getNewer();
  }
  // Through the entries: the accessors' rules hold.
  list.findProperty("mDrawView")->setU32(0x7ff);
  EXPECT_EQ(u.getDrawView(), 0x3ffu);
  EXPECT_STREQ(list.findProperty("Name")->getString(), "uFlagProbe");
  list.findProperty("Name")->setString(KxString("other"));
  EXPECT_STREQ(u.getName(), "uFlagProbe");
  EXPECT_FALSE(list.findProperty("Move")->getBool());  // new: not moving yet
  list.findProperty("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
  EXPECT_TRUE(list.findProperty("Move")->getBool());
}
