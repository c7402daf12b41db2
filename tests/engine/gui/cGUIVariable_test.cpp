// GUI variables: the range rule (clamp or one wrap), the change mark the
// animations read, and the property list through which layouts write them.
#include "engine/gui/cGUIVariable.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

// The base record refuses to build anything and returns null, while both concrete records give a
// fresh object with the defaults checked here: an id of all ones, no wrap, no change mark and no
// name. The caller owns what newInstance returns and deletes it through the KxObject pointer.
TEST(cGUIVariable, RegistryAndConstruction) {
  EXPECT_TRUE(cGUIVariable::DTI.isAbstract());
  EXPECT_EQ(cGUIVariable::DTI.newInstance(), nullptr);
  for (const KxDTI* record : {&cGUIVarInt::DTI, &cGUIVarFloat::DTI}) {
    KxObject* object = record->newInstance();
    ASSERT_NE(object, nullptr);
    auto* variable = static_cast<cGUIVariable*>(object);
    EXPECT_EQ(variable->getId(), 0xFFFFFFFFu);
    EXPECT_FALSE(variable->isLoopValue());
    EXPECT_FALSE(variable->isChanged());
    EXPECT_EQ(variable->getName(), nullptr);
    delete object;
  }
  cGUIVarInt i;
  EXPECT_EQ(i.getMax(), 100000);
  EXPECT_EQ(i.getMin(), 0);
  cGUIVarFloat f;
  EXPECT_EQ(f.getMax(), 100000.0f);
}

TEST(cGUIVariable, IntegerRangeClampsOrWrapsOnce) {
  struct Case {
    bool loop;
    s32 min, max, set, expected;
  };
  // The length of a range is max - min + 1, so 0 to 9 is 10 long: 10 becomes 0, -1 becomes 9, and
  // 25 becomes 15, still outside, because one length is taken off and no more. In the last two
  // rows the length is 4294967295, which a signed 32-bit integer cannot hold, so 2147483647 less
  // that length must come out as -2147483648.
  const Case cases[] = {
      {false, 0, 9, 12, 9}, {false, 0, 9, -1, 0}, {false, 0, 9, 5, 5},
      {true, 0, 9, 10, 0},  {true, 0, 9, -1, 9},  {true, 0, 9, 25, 15},
      // Range lengths past 32 bits.
      {true, -2147483647 - 1, 2147483646, 2147483647, -2147483647 - 1},
      {true, -2147483647, 2147483647, -2147483647 - 1, 2147483647},
  };
  for (const Case& c : cases) {
    cGUIVarInt v;
    v.setLoopValue(c.loop);
    v.setMin(c.min);
    v.setMax(c.max);
    // The bounds and the wrap setting have to be in place by now, since the rule is applied when
    // the value is written.
    v.setValue(c.set);
    EXPECT_EQ(v.get(), c.expected) << c.loop << " " << c.set;
    EXPECT_EQ(v.getInt(), c.expected);
  }
}

TEST(cGUIVariable, FloatRangeLengthIsOneMoreThanTheBounds) {
  struct Case {
    bool loop;
    f32 set, expected;
  };
  // From 0 to 1 the length is 2, not 1: 1.5 - 2 gives -0.5 and -0.25 + 2 gives 1.75. A wrapped
  // float can therefore end outside its bounds.
  const Case cases[] = {{true, 1.5f, -0.5f}, {true, -0.25f, 1.75f}, {false, 1.5f, 1.0f}, {false, -3.0f, 0.0f}};
  for (const Case& c : cases) {
    cGUIVarFloat v;
    v.setLoopValue(c.loop);
    v.setMax(1.0f);
    // The float setter takes the force flag first; the integer setter takes it last.
    v.setValue(false, c.set);
    EXPECT_EQ(v.get(), c.expected) << c.set;
  }
  cGUIVarFloat v;
  v.setValue(false, -7.9f);
  EXPECT_EQ(v.getInt(), 0);
  // With the default minimum of 0 the value was clamped to 0. Once -7.9 is in range, getInt cuts
  // toward zero and gives -7, where rounding down would give -8.
  v.setMin(-10.0f);
  v.setValue(false, -7.9f);
  EXPECT_EQ(v.getInt(), -7);
}

TEST(cGUIVariable, ChangesAreMarkedUntilCleared) {
  cGUIVarInt v;
  v.setValue(3);
  EXPECT_TRUE(v.isChanged());
  EXPECT_EQ(v.getOld(), 0);
  v.clearChanged();
  v.setValue(3);  // the same value again
  EXPECT_FALSE(v.isChanged());
  // Forcing marks the variable though nothing differs, and the old value is then the one held just
  // before the write, 3.
  v.setValue(3, true);  // forced
  EXPECT_TRUE(v.isChanged());
  EXPECT_EQ(v.getOld(), 3);

  cGUIVarFloat f;
  f.setValue(false, 0.5f);
  f.clearChanged();
  f.setValue(false, 0.5f);
  EXPECT_FALSE(f.isChanged());
  f.setValue(true, 0.5f);
  EXPECT_TRUE(f.isChanged());
  EXPECT_EQ(f.getOld(), 0.5f);
}

TEST(cGUIVariable, EventsStepTheValueWithinTheRange) {
  cGUIVarInt v;
  // With the largest s32 as the maximum, value + 1 does not fit in 32 bits, so the increment must
  // stop at the bound instead of overflowing to a negative number.
  v.setMax(2147483647);
  v.setValue(2147483647);
  v.clearChanged();
  KxPropertyList events;
  // callEvent takes no object, so the list is tied to v and must not be used after v is gone.
  v.registerEvents(&events);
  ASSERT_EQ(events.getCount(), 2u);
  EXPECT_STREQ(events.getProperty(0)->getName(), "increment");
  EXPECT_STREQ(events.getProperty(1)->getName(), "decrement");
  EXPECT_EQ(events.getProperty(0)->getType(), KX_PROP_EVENT);
  EXPECT_EQ(events.getProperty(0)->getFlags(), 0x000A);
  // At the maximum without LoopValue: unchanged and unmarked.
  events.getProperty(0)->callEvent();
  EXPECT_EQ(v.get(), 2147483647);
  EXPECT_FALSE(v.isChanged());
  events.getProperty(1)->callEvent();
  EXPECT_EQ(v.get(), 2147483646);
  EXPECT_TRUE(v.isChanged());
  // With LoopValue the step past the maximum wraps to the minimum.
  v.setLoopValue(true);
  v.setValue(2147483647);
  events.getProperty(0)->callEvent();
  EXPECT_EQ(v.get(), 0);

  // The texts stand in the order of the events and end with a null pointer. A variable without
  // events returns null in place of an empty table.
  const char* const* texts = v.getEventDescriptions();
  ASSERT_NE(texts, nullptr);
  EXPECT_STREQ(texts[0], "現在の値を＋１する");
  EXPECT_STREQ(texts[1], "現在の値を－１する");
  EXPECT_EQ(texts[2], nullptr);
  cGUIVarFloat f;
  KxPropertyList none;
  f.registerEvents(&none);
  EXPECT_EQ(none.getCount(), 0u);
  EXPECT_EQ(f.getEventDescriptions(), nullptr);
}

TEST(cGUIVariable, PropertiesInOrderAndWhatTheirSettersDo) {
  const char* const names[] = {"Id", "LoopValue", "MinValue", "MaxValue", "Value", "OldValue", "InitValue"};
  // Bit 0 is set for Id and OldValue, but it does not block a write by itself: further down Id
  // takes 5, while OldValue drops 77.
  const u16 flags[] = {1, 0, 0, 0, 0, 1, 0};
  for (u16 valueType : {u16(KX_PROP_S32), u16(KX_PROP_F32)}) {
    cGUIVarInt i;
    cGUIVarFloat f;
    cGUIVariable* v = valueType == KX_PROP_S32 ? static_cast<cGUIVariable*>(&i) : &f;
    KxPropertyList list;
    v->registerProperties(&list);
    ASSERT_EQ(list.getCount(), 7u);
    for (u32 n = 0; n < 7; ++n) {
      const KxProperty* p = list.getProperty(n);
      EXPECT_STREQ(p->getName(), names[n]);
      EXPECT_EQ(p->getType(), n == 0 ? u16(KX_PROP_U32) : n == 1 ? u16(KX_PROP_BOOL) : valueType);
      EXPECT_EQ(p->getFlags() & 1, flags[n]);
    }
  }
  cGUIVarInt v;
  v.setMax(9);
  v.setValue(4);
  v.clearChanged();
  KxPropertyList list;
  v.registerProperties(&list);
  list.findProperty("OldValue")->setS32(77);  // ignored
  EXPECT_EQ(v.getOld(), 0);
  // The property goes through the range rule but not through the marking of setValue: 4 becomes 9
  // and isChanged stays false.
  list.findProperty("Value")->setS32(12);  // clamped, not marked
  EXPECT_EQ(v.get(), 9);
  EXPECT_FALSE(v.isChanged());
  // The minimum 20 now stands above the maximum 9, so code that reads the bounds cannot rely on
  // their order.
  list.findProperty("MinValue")->setS32(20);  // stored without a check
  EXPECT_EQ(v.getMin(), 20);
  list.findProperty("Id")->setU32(5);
  EXPECT_EQ(v.getId(), 5u);
}
