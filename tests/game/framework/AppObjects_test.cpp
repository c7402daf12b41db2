// The game's plain object bases give their subclasses their allocation
// category; the data slot's first values; the short text's bounds.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "game/framework/cAppObjArea.h"
#include "game/framework/cAppObjArray.h"
#include "game/framework/cAppObjDevelop.h"
#include "game/framework/cAppObjResource.h"
#include "game/framework/cAppObjSystem.h"
#include "game/framework/cAppObjUnit.h"
#include "game/framework/cDataSlot.h"
#include "game/framework/cGUIAnimMgr.h"
#include "game/framework/cShortText.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uAppUnit.h"
#include "tests/support/KxResourceFixture.h"

// One subclass of each base, with no category row of its own.
#define KX_TEST_APP_OBJ(Sub, Base)  \
  class Sub : public Base {         \
    KX_DECLARE_DTI(Sub)             \
   public:                          \
    u32 mField = 0;                 \
  };                                \
  KX_DEFINE_DTI(Sub, Base, 0)
// Checks the class registry's data for the game's object bases, the first values and reference
// handling of cDataSlot, and the length limit of cShortText. The subclasses made here by the macro
// exist so that category and allocator can be read from a class that names none itself. They are
// compared through their DTI and then created through its factory, the way the registry makes
// objects.
KX_TEST_APP_OBJ(tAppObjResourceSub, cAppObjResource);
KX_TEST_APP_OBJ(tAppObjSystemSub, cAppObjSystem);
KX_TEST_APP_OBJ(tAppObjUnitSub, cAppObjUnit);
KX_TEST_APP_OBJ(tAppObjAreaSub, cAppObjArea);
KX_TEST_APP_OBJ(tAppObjArraySub, cAppObjArray);
KX_TEST_APP_OBJ(tAppObjDevelopSub, cAppObjDevelop);

namespace {

TEST(AppObjects, EachBaseGivesItsSubclassesItsCategory) {
  // The develop base is expected to have just the category of KxObject. The last two rows are
  // classes of the game itself, held to the same rule as the subclasses made above.
  struct Case {
    const KxDTI* base;
    const KxDTI* sub;
    u32 category;
  } cases[] = {
      {&cAppObjResource::DTI, &tAppObjResourceSub::DTI, KX_CATEGORY_RESOURCE},
      {&cAppObjSystem::DTI, &tAppObjSystemSub::DTI, KX_CATEGORY_SYSTEM},
      {&cAppObjUnit::DTI, &tAppObjUnitSub::DTI, KX_CATEGORY_UNIT},
      {&cAppObjArea::DTI, &tAppObjAreaSub::DTI, KX_CATEGORY_AREA},
      {&cAppObjArray::DTI, &tAppObjArraySub::DTI, KX_CATEGORY_ARRAY},
      {&cAppObjDevelop::DTI, &tAppObjDevelopSub::DTI, KxObject::DTI.getCategory()},
      {&cAppObjUnit::DTI, &cGUIAnimMgr::DTI, KX_CATEGORY_UNIT},
      {&cAppObjUnit::DTI, &cDataSlot::DTI, KX_CATEGORY_UNIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub->getName());
    // The direct parent is checked first, so a matching category can't come from some other class
    // in between.
    EXPECT_EQ(c.sub->getParent(), c.base);
    EXPECT_EQ(c.base->getCategory(), c.category);
    EXPECT_EQ(c.sub->getCategory(), c.category);
    EXPECT_EQ(c.sub->getAllocator(), kxGetCategoryAllocator(c.category));
    // The registry's factory allocates from that allocator.
    KxObject* o = c.sub->newInstance();
    ASSERT_NE(o, nullptr);
    // The object must report the subclass and not its base, or the factory has built the wrong
    // type.
    EXPECT_EQ(o->getDTI(), c.sub);
    delete o;
  }
  // The two unit bases sit where the game's units and GUIs look for them.
  EXPECT_EQ(uAppUnit::DTI.getParent(), &cUnit::DTI);
  EXPECT_EQ(uAppGUI::DTI.getParent(), &uGUI::DTI);
  EXPECT_EQ(uAppGUI::DTI.getCategory(), uGUI::DTI.getCategory());
}

class DataSlotTest : public KxResourceFixture {};

TEST_F(DataSlotTest, StartsAtItsFirstValuesAndReleasesItsReferences) {
  // Made through the name lookup, so this also needs cDataSlot to be registered under exactly that
  // name.
  KxObject* made = KxDTI::findByName("cDataSlot")->newInstance();
  auto* slot = kxCast<cDataSlot>(made);
  ASSERT_NE(slot, nullptr);
  // The 64-bit value starts at the largest signed number, not at zero like the other values.
  EXPECT_EQ(slot->mValue, 0x7FFFFFFFFFFFFFFFll);
  EXPECT_EQ(slot->mValue16, 0u);
  EXPECT_EQ(slot->mValue8, 0u);
  EXPECT_EQ(slot->mpResource[0], nullptr);
  EXPECT_EQ(slot->mpResource[1], nullptr);
  EXPECT_EQ(slot->mValue32, 0u);
  ASSERT_TRUE(writeResource("slot/a.tbl", "AAAA"));
  rTestBlob* held = request("slot\\a");
  ASSERT_NE(held, nullptr);
  // The slot's pointer is plain and counts nothing when assigned, so the reference it will own is
  // added by hand. The count goes from 1 to 2 here, and back to 1 when the slot is deleted.
  held->addRef();
  slot->mpResource[1] = held;  // the slot's own reference
  EXPECT_EQ(held->getRefCount(), 2);
  delete slot;
  EXPECT_EQ(held->getRefCount(), 1);
  // Gives back the reference from request(), the last one the test holds.
  held->release();
}

TEST(ShortText, FormatsAtMostThirtyCharacters) {
  cShortText t;
  t.format("adj%02u", 7u);
  EXPECT_STREQ(t.getText(), "adj07");
  EXPECT_EQ(t.getLength(), 5u);
  // Forty characters go in and thirty stay. The length counts what was kept, not what the format
  // would have produced.
  t.format("%s", std::string(40, 'x').c_str());
  EXPECT_EQ(std::string(t.getText()), std::string(30, 'x'));
  EXPECT_EQ(t.getLength(), 30u);
  // An empty result is a real change: it clears the text, unlike the null format below.
  t.format("%s", "");
  EXPECT_STREQ(t.getText(), "");
  EXPECT_EQ(t.getLength(), 0u);
  // A known text is put in first, so that a call that changes nothing can be told from one that
  // clears.
  t.format("kept");
  // A null format, or the buffer itself as the format, changes nothing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-security"
  t.format(nullptr);
  t.format(t.getText());
#pragma GCC diagnostic pop
  EXPECT_STREQ(t.getText(), "kept");
  EXPECT_EQ(t.getLength(), 4u);
}

}  // namespace
