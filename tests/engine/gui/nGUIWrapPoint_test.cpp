// The GUI property value sets and word-wrap points: their registry records,
// the wrap point's properties, and the language codes.
#include "engine/gui/nGUIWrapPoint.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

TEST(nGUIPropertyTypes, TheFourClassesAreRegisteredAndMadeThroughTheirRecords) {
  for (const char* name : {"nGUI::BlendState", "nGUI::SamplerState", "nGUI::Language", "nGUI::WrapPoint"}) {
    SCOPED_TRACE(name);
    const KxDTI* record = KxDTI::findByName(name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getParent(), &KxObject::DTI);
    EXPECT_EQ(record->getCategory(), 20u);  // GUI, by the "nGUI" scope
    // The new object belongs to the caller and is deleted through the base class below. Its
    // address must be a multiple of 16.
    KxObject* object = record->newInstance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getDTI(), record);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);
    KxPropertyList list;
    object->registerProperties(&list);
    // The wrap point alone exposes properties; the other three classes register none.
    EXPECT_EQ(list.getCount(), record == &nGUI::WrapPoint::DTI ? 3u : 0u);
    delete object;
  }
}

TEST(nGUIPropertyTypes, AWrapPointRegistersItsThreeFieldsInOrder) {
  nGUI::WrapPoint point(0x3002, true, false);
  EXPECT_EQ(point.getUnicode(), 0x3002u);
  EXPECT_TRUE(point.isContinued());
  EXPECT_FALSE(point.isValid());
  KxPropertyList list;
  point.registerProperties(&list);
  struct Want {
    const char* name;
    u16 type;
    u16 flags;
  };
  // Order, names and types are all part of the check, because properties are found by their exact
  // name. Only the code carries flag 0x1.
  const Want want[] = {
      {"Unicode", KX_PROP_U32, 0x1},
      {"Start a new line after continued wrap points", KX_PROP_BOOL, 0},
      {"Valid", KX_PROP_BOOL, 0},
  };
  ASSERT_EQ(list.getCount(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    const KxProperty* p = list.getProperty(i);
    EXPECT_STREQ(p->getName(), want[i].name);
    EXPECT_EQ(p->getType(), want[i].type);
    EXPECT_EQ(p->getFlags(), want[i].flags);
  }
  // The fields are reached through the list, as layouts and tools write them.
  point.setPropertyBool("Valid", true);
  // The list holds access to the object's own fields, not copies, so a write by name must show
  // through the getters.
  point.setPropertyU32("Unicode", 46);
  EXPECT_TRUE(point.isValid());
  EXPECT_EQ(point.getUnicode(), 46u);
}

TEST(nGUIPropertyTypes, LanguageCodesByNumber) {
  // The position is the language number, so inserting or reordering an entry shifts the numbers
  // after it: 7 is "chT" and 21 is "ptB". Letter case counts, as the comparison is exact.
  const char* const codes[] = {"jpn", "eng", "fre", "spa", "ger", "ita", "kor", "chT", "chS", "por", "rus",
                               "pol", "dut", "fin", "swe", "dan", "nor", "cze", "hun", "slo", "oth", "ptB"};
  for (u32 i = 0; i < 22; ++i) EXPECT_STREQ(nGUI::getLanguageCode(i), codes[i]) << i;
  // The first number past the table and the largest u32 both give null, so a caller has to check
  // before using the string.
  EXPECT_EQ(nGUI::getLanguageCode(22), nullptr);
  EXPECT_EQ(nGUI::getLanguageCode(0xFFFFFFFF), nullptr);
}
