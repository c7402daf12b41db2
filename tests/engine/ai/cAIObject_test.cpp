// The AI base objects: enumeration lookups by name, parameter copies and the
// allocation categories the start-up table gives the AI classes.
#include "engine/ai/cAIObject.h"

#include <gtest/gtest.h>

#include "engine/ai/cAIService.h"
#include "engine/ai/nAIEnum.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"

namespace {

// The table is built for the lookup's edge cases. "Red" stands twice, 3 before 11, so a search
// that kept the last match would return 11, and the empty name has a value of its own, 13.
class nAITestColour : public nAI::EnumObject {
  KX_DECLARE_DTI(nAITestColour)
 public:
  // Count and rows must agree: the table has no end marker, and the row with the empty name is a
  // real entry.
  const Element* getElementTable(s32* count) const override {
    // Static, because the caller gets a bare pointer and reads the rows after this call has
    // returned.
    static const Element kTable[] = {{"Red", 3}, {"Green", 7}, {"Red", 11}, {"", 13}};
    *count = 4;
    return kTable;
  }
};
KX_DEFINE_DTI(nAITestColour, nAI::EnumObject, 0);

// A class that is not an enumeration, with a slot where getElementTable would be.
std::atomic<int> gDecoyMade{0};
class cAITestDecoy : public cAIObject {
  KX_DECLARE_DTI(cAITestDecoy)
 public:
  // Each construction is counted, so a lookup that makes an instance and then throws it away still
  // shows.
  cAITestDecoy() { gDecoyMade.fetch_add(1); }
};
KX_DEFINE_DTI(cAITestDecoy, cAIObject, 0);

// None of the fields owns memory, which lets two objects of exactly this class be copied as raw
// bytes. Only mCount is registered, so mWeight and mBytes can't reach a copy through the property
// list.
class cAITestParam : public cAICopiableParameter {
  KX_DECLARE_DTI(cAITestParam)
 public:
  void registerProperties(KxPropertyList* list) override {
    cAICopiableParameter::registerProperties(list);
    list->addField<KX_PROP_S32>("mCount", this, &mCount);
  }
  s32 mCount = 0;
  f32 mWeight = 0.0f;  // not registered: a plain field all the same
  u8 mBytes[40] = {};
};
KX_DEFINE_DTI(cAITestParam, cAICopiableParameter, 0);

// The KxString rules out a raw byte copy: two objects would then hold one text without the string
// knowing of the second holder. mCount is registered under the same name as in cAITestParam, which
// is what a copy between the two classes pairs on.
class cAITestNamedParam : public cAICopiableParameter {
  KX_DECLARE_DTI(cAITestNamedParam)
 public:
  void registerProperties(KxPropertyList* list) override {
    cAICopiableParameter::registerProperties(list);
    list->addField<KX_PROP_S32>("mCount", this, &mCount);
    list->addField<KX_PROP_STRING>("mLabel", this, &mLabel);
  }
  s32 mCount = 0;
  KxString mLabel;
  f32 mHidden = 0.0f;
};
KX_DEFINE_DTI(cAITestNamedParam, cAICopiableParameter, 0);

// A subclass with a field more: bigger than its base.
class cAITestNamedParamEx : public cAITestNamedParam {
  KX_DECLARE_DTI(cAITestNamedParamEx)
 public:
  u8 mTail[256] = {};
};
KX_DEFINE_DTI(cAITestNamedParamEx, cAITestNamedParam, 0);

s32 resolve(const char* enumName, const char* name) {
  nAI::EnumProp p;
  // 99 is in no row, so a result of 0 shows that resolve() wrote the field on a failed lookup and
  // didn't leave it alone.
  p.mValue = 99;
  p.mEnumName = enumName;
  p.mName = name;
  p.resolve();
  return p.mValue;
}

}  // namespace

TEST(nAIEnumProp, ResolvesByExactNameInTheRegisteredTable) {
  struct Case {
    const char* enumName;
    const char* name;
    s32 value;
  } cases[] = {
      {"nAITestColour", "Green", 7},
      {"nAITestColour", "Red", 3},       // the earlier of two equal names
      {"nAITestColour", "red", 0},       // case counts
      {"nAITestColour", "Blue", 0},      // no such element
      {"nAITestColour", "", 13},         // the empty name is a name
      {"nAINoSuchEnum", "Red", 0},       // no such class
      {"nAI::EnumObject", "Red", 0},     // the base has no table
      {"", "Red", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.enumName, c.name), c.value) << c.enumName << " " << c.name;
}

TEST(nAIEnumProp, AClassOutsideTheEnumerationsIsNeverMade) {
  // The counter is global to the test program, so it's cleared before the lookups it has to judge.
  gDecoyMade = 0;
  EXPECT_EQ(resolve("cAITestDecoy", "Red"), 0);
  // A system publishes itself when made: no data may name one into being.
  sAI* before = sAI::get();
  EXPECT_EQ(resolve("sAI", "Red"), 0);
  EXPECT_EQ(gDecoyMade.load(), 0);
  // Compared with the pointer read before the lookup, so the check holds whether or not a system
  // exists at this point.
  EXPECT_EQ(sAI::get(), before);
}

TEST(nAIEnumProp, PropertiesAndCopy) {
  nAI::EnumProp a;
  a.mName = "Green";
  a.mEnumName = "nAITestColour";
  a.resolve();
  nAI::EnumProp b = a;
  EXPECT_EQ(b.mValue, 7);
  // The buffer addresses are compared, not the characters: copying the property must not duplicate
  // the text.
  EXPECT_EQ(b.mName.getBuffer(), a.mName.getBuffer());  // shared text
  KxPropertyList list;
  a.registerProperties(&list);
  ASSERT_EQ(list.getCount(), 3u);
  EXPECT_STREQ(list.getProperty(0)->getName(), "mValue");
  // resolve() derives the value from the two names, so it can be worked out again and needs no
  // place in saved data.
  EXPECT_TRUE(list.getProperty(0)->getFlags() & KX_PROP_NO_SAVE);
  EXPECT_STREQ(list.getProperty(1)->getName(), "mName");
  EXPECT_STREQ(list.getProperty(2)->getName(), "mEnumName");
}

TEST(cAIDEnum, PropertiesInOrder) {
  cAIDEnum e;
  e.mElementName = "Tree";
  e.mId = 4;
  KxPropertyList list;
  e.registerProperties(&list);
  ASSERT_EQ(list.getCount(), 2u);
  EXPECT_STREQ(list.getProperty(0)->getString(), "Tree");
  EXPECT_EQ(list.getProperty(1)->getU32(), 4u);
}

TEST(cAICopiableParameter, OneClassWithPlainFieldsCopiesEveryByte) {
  cAITestParam a, b;
  a.mCount = 5;
  a.mWeight = 2.5f;
  // The last of the 40 bytes: a copy that stopped short would leave it 0 in the target.
  a.mBytes[39] = 0x5a;
  b.copy(&a);
  EXPECT_EQ(b.mCount, 5);
  EXPECT_EQ(b.mWeight, 2.5f);
  EXPECT_EQ(b.mBytes[39], 0x5a);
  EXPECT_EQ(b.getDTI(), &cAITestParam::DTI);
}

TEST(cAICopiableParameter, OwnedFieldsAndOtherClassesCopyThroughTheirProperties) {
  struct Case {
    const char* what;
    bool sourceIsSubclass;
    bool targetIsSubclass;
  } cases[] = {{"same class with a text", false, false},
               {"bigger source", true, false},
               {"bigger target", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cAITestNamedParam* source = c.sourceIsSubclass ? new cAITestNamedParamEx : new cAITestNamedParam;
    // The sizes matter both ways. A byte copy as long as a bigger source would run past the
    // target, and one as long as a bigger target would read past the source.
    cAITestNamedParam* target = c.targetIsSubclass ? new cAITestNamedParamEx : new cAITestNamedParam;
    source->mCount = 9;
    source->mLabel = "shared";
    source->mHidden = 1.0f;
    // The source has no mTail, so this byte must come through the copy unchanged.
    if (c.targetIsSubclass) static_cast<cAITestNamedParamEx*>(target)->mTail[255] = 0x77;
    target->copy(source);
    EXPECT_EQ(target->mCount, 9);
    EXPECT_STREQ(target->mLabel.c_str(), "shared");
    EXPECT_EQ(target->mHidden, 0.0f);  // not registered: not copied
    if (c.targetIsSubclass) {
      EXPECT_EQ(static_cast<cAITestNamedParamEx*>(target)->mTail[255], 0x77);
    }
    delete source;  // the target's text stays its own
    EXPECT_STREQ(target->mLabel.c_str(), "shared");
    delete target;
  }
}

TEST(cAICopiableParameter, APlainClassFromAnotherClassCopiesByName) {
  cAITestNamedParam source;
  source.mCount = 4;
  cAITestParam target;
  // The source has no field of this name, so 1.5 must still be there after the copy, while mCount
  // goes from 0 to 4.
  target.mWeight = 1.5f;
  target.copy(&source);
  EXPECT_EQ(target.mCount, 4);
  EXPECT_EQ(target.mWeight, 1.5f);
}

TEST(AICategories, TheStartUpTableGivesTheAIClassesTheirHeaps) {
  struct Case {
    const KxDTI* record;
    u32 category;
  } cases[] = {{&cAIObject::DTI, KX_CATEGORY_AI},
               {&cAIService::DTI, KX_CATEGORY_AI},
               {&cAIDEnum::DTI, KX_CATEGORY_AI},
               {&nAI::EnumProp::DTI, KX_CATEGORY_AI},
               {&nAI::EnumObject::DTI, KX_CATEGORY_AI},
               {&nAI::LocalPropertyList::DTI, KX_CATEGORY_AI},
               {&cAIResource::DTI, KX_CATEGORY_RESOURCE},
               {&cAICopiableParameter::DTI, KX_CATEGORY_RESOURCE}};
  for (const Case& c : cases) EXPECT_EQ(c.record->getCategory(), c.category) << c.record->getName();
}

TEST(nAILocalPropertyList, OneBlockOfClearedEntries) {
  nAI::LocalPropertyList list;
  ASSERT_TRUE(list.allocate(3));
  EXPECT_EQ(list.getCount(), 3u);
  EXPECT_EQ(list.getEntry(2)->getType(), KX_PROP_UNDEFINED);
  // With three entries the indexes are 0 to 2; the count itself is already out of range and gives
  // null.
  EXPECT_EQ(list.getEntry(3), nullptr);
  list.release();
  EXPECT_EQ(list.getCount(), 0u);
}
