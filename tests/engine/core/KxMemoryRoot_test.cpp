// The memory root after the start-up set-up the test main ran: heaps, the
// category table, category names, the allocator table, and the categories
// the class-name table gave to registered classes.
#include "engine/core/KxMemoryRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxPerformance.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/KxThread.h"
#include "tests/support/KxTestAllocator.h"

namespace {

// Records under the names of rows that the engine's other subsystems
// register; this program links only the core, so these are the only ones.
// They exist before the test main runs the set-up, as the real classes would.
KxDTI sAppObjUnit("cAppObjUnit", &KxObject::DTI, 8, 0, 0, 0);
// Has no row of its own, so its category can only come from its parent.
KxDTI sAppObjUnitChild("tMemUnitChild", &sAppObjUnit, 8, 0, 0, 0);

// A row for a subclass overrides its parent's row.
KxDTI sUnit("cUnit", &KxObject::DTI, 8, 0, 0, 0);
// Takes the row of cUnit, in contrast to uBaseEffect next to it, which has the same parent but a
// row of its own.
KxDTI sUnitPlain("tMemUnitPlain", &sUnit, 8, 0, 0, 0);
KxDTI sBaseEffect("uBaseEffect", &sUnit, 8, 0, 0, 0);
KxDTI sEffectChild("tMemEffectChild", &sBaseEffect, 8, 0, 0, 0);
// Two levels below the class with the row, so the search has to climb past a parent without one.
KxDTI sEffectGrandChild("tMemEffectGrandChild", &sEffectChild, 8, 0, 0, 0);

// A base without a row: its subclasses find nothing through their ancestors.
KxDTI sGpuObject("tMemGpuObject", &KxObject::DTI, 8, 0, 0, 0);
KxDTI sTexture("nDraw::Texture", &sGpuObject, 8, 0, 0, 0);             // scope "nDraw"
KxDTI sProgram("nDraw::Program", &sUnit, 8, 0, 0, 0);                  // own row over cUnit's
// Its nearest ancestor with a row is nDraw::Program, which must win over cUnit further up.
KxDTI sProgramChild("tMemProgramChild", &sProgram, 8, 0, 0, 0);
KxDTI sUniform("nDraw::Program::Uniform", &sGpuObject, 8, 0, 0, 0);   // nearest scope first
// Its only "::" is inside the brackets, so the name has no scope and the parent decides.
KxDTI sTemplate("tMemHolder<nDraw::Texture>", &sBaseEffect, 8, 0, 0, 0);
// The part before the outer "::" is nDraw; cUnit inside the brackets has a row too but must not be
// picked.
KxDTI sTemplateInScope("nDraw::Holder<cUnit::Part>", &sGpuObject, 8, 0, 0, 0);

// A scope that is a registered class without a row: its ancestors decide.
KxDTI sEffectOwner("tMemEffectOwner", &sBaseEffect, 8, 0, 0, 0);
// Its own parent has no row, so the effect category can only arrive through the scope class
// tMemEffectOwner and that class's parent.
KxDTI sEffectOwnerPart("tMemEffectOwner::Part", &sGpuObject, 8, 0, 0, 0);
KxDTI sNoScope("tMemNowhere::Part", &sGpuObject, 8, 0, 0, 0);

// Only a table row spelled like a cut inside the brackets could tell whether
// such a cut happens; the test below brings its own table with one.
KxDTI sBracketed("tMemWrap<tMemScope::Inner>", &sGpuObject, 8, 0, 0, 0);
KxDTI sOuterScope("tMemOuter::Wrap<tMemScope::Inner>", &sGpuObject, 8, 0, 0, 0);

KxDTI sGUIMessage("rGUIMessage", &KxObject::DTI, 8, 0, 0, 0);
KxDTI sGUIMessageChild("tMemGUIMessageChild", &sGUIMessage, 8, 0, 0, 0);

}  // namespace

// ---- heaps and categories ----

TEST(KxMemoryRoot, StartUpCreatedTheTenHeapsInOrder) {
  struct Heap {
    const char* name;
    u16 kind;
    u64 size;
  };
  // The order is part of the contract: heap i must end up as entry i + 1 of the allocator table.
  const Heap heaps[10] = {
      {"Global", 0, 0x300000},    {"Temp", 0, 0x1800000}, {"Resource", 0, 0x8000000},
      {"System", 0, 0x1800000},   {"Unit", 0, 0x1000000}, {"Area", 0, 0x800000},
      {"Array/String", 0, 0x200000}, {"Sound", 2, 0x1000000}, {"Shader", 0, 0xc00000},
      {"Collision", 3, 0x400000},
  };
  // Entry 0 is the built-in default allocator, followed by the ten heaps. More entries are
  // allowed, because the count does not drop when other tests remove their allocators.
  ASSERT_GE(gKxMemoryRoot->getAllocatorCount(), 11u);
  EXPECT_EQ(gKxMemoryRoot->getAllocator(0), gKxMemoryRoot->getDefaultAllocator());
  for (u32 i = 0; i < 10; ++i) {
    SCOPED_TRACE(heaps[i].name);
    KxAllocator* a = gKxMemoryRoot->getAllocator(i + 1);
    ASSERT_NE(a, nullptr);
    // Both the heap that was created and the start-up table it came from are checked, so a change
    // to either shows up.
    EXPECT_STREQ(a->getName(), heaps[i].name);
    EXPECT_STREQ(kKxStartupHeaps[i].name, heaps[i].name);
    EXPECT_EQ(a->getDTI(), &KxScalableAllocator::DTI);
    EXPECT_EQ(a->getType(), heaps[i].kind);
    EXPECT_EQ(a->getTotalSize(), heaps[i].size);
    EXPECT_EQ(a->getAttr(), KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT);
    EXPECT_EQ(a->getRootIndex(), i + 1);
  }
}

TEST(KxMemoryRoot, EveryCategoryIsServedByItsHeapOrTheDefaultAllocator) {
  // Heap name per category 0-24; null: the built-in default allocator.
  const char* const expected[25] = {
      nullptr,  "Global",   "Array/String", "Array/String", "Collision", "Temp",   nullptr,
      nullptr,  "Resource", "Shader",       nullptr,        "Resource",  "System", "Unit",
      "Area",   "Sound",    "Unit",         "System",       "Unit",      "Unit",   "Unit",
      nullptr,  nullptr,    nullptr,        nullptr,
  };
  KxAllocator* defaultAllocator = gKxMemoryRoot->getDefaultAllocator();
  // Goes past the 25 named categories up to the limit: a category without a heap must still yield
  // an allocator, namely the default one.
  for (u32 c = 0; c < KX_CATEGORY_MAX; ++c) {
    SCOPED_TRACE(c);
    KxAllocator* a = kxGetCategoryAllocator(c);
    ASSERT_NE(a, nullptr);
    if (c < 25 && expected[c]) {
      // Compared by pointer before the name, so a heap category that fell back to the default
      // allocator is caught.
      EXPECT_NE(a, defaultAllocator);
      EXPECT_STREQ(a->getName(), expected[c]);
    } else {
      EXPECT_EQ(a, defaultAllocator);
    }
  }
  // Strings and arrays share a single heap object, and so do units and GUI.
  EXPECT_EQ(kxGetCategoryAllocator(KX_CATEGORY_STRING), kxGetCategoryAllocator(KX_CATEGORY_ARRAY));
  EXPECT_EQ(kxGetCategoryAllocator(KX_CATEGORY_UNIT), kxGetCategoryAllocator(KX_CATEGORY_GUI));
}

TEST(KxMemoryRoot, CategoryNamesAreComplete) {
  const char* const names[25] = {
      "DEFAULT", "GLOBAL",  "STRING",  "ARRAY",  "COLLISION", "TEMPORARY",  "DEVELOP",   "UI",        "COLLADA",
      "SHADER",  "UNDEFINED", "RESOURCE", "SYSTEM", "UNIT",    "AREA",      "SOUND",     "PHYSICS",   "NETWORK",
      "AI",      "EFFECT",  "GUI",     "INSTANCING", "SOUND_BUF", "TEST_UNIT", "MESSAGE",
  };
  EXPECT_EQ(getAllocatorCategoryCount(), 25u);
  for (u32 i = 0; i < 25; ++i) EXPECT_STREQ(getAllocatorCategoryName(i), names[i]) << i;
  // The first index past the named categories gives an empty string, not null.
  EXPECT_STREQ(getAllocatorCategoryName(25), "");
}

TEST(KxMemoryRoot, CategoryNamesKeepAtMost63Characters) {
  const std::string name(70, 'c');
  // Category 40 has no name of its own, so the test can use it without touching a real one. 70
  // characters go in and 63 stay.
  setAllocatorCategoryName(40, name.c_str());
  EXPECT_EQ(std::string(getAllocatorCategoryName(40)), name.substr(0, 63));
  // Clears the name again, because the table is shared with the other tests.
  setAllocatorCategoryName(40, "");
  setAllocatorCategoryName(KX_CATEGORY_MAX, "ignored");  // out of range: nothing happens
  EXPECT_STREQ(getAllocatorCategoryName(KX_CATEGORY_MAX), "");
}

// ---- allocator table ----

TEST(KxMemoryRoot, ARemovedEntryIsReusedLowestFirstAndEntry0Never) {
  KxTestAllocator a, b, c, d;
  ASSERT_TRUE(gKxMemoryRoot->addAllocator(&a));
  ASSERT_TRUE(gKxMemoryRoot->addAllocator(&b));
  ASSERT_TRUE(gKxMemoryRoot->addAllocator(&c));
  // Entries 0 to 10 are held by the default allocator and the ten heaps.
  EXPECT_GT(a.getRootIndex(), 10u);
  EXPECT_LT(a.getRootIndex(), b.getRootIndex());
  EXPECT_LT(b.getRootIndex(), c.getRootIndex());
  EXPECT_EQ(gKxMemoryRoot->getAllocator(b.getRootIndex()), &b);
  const u32 count = gKxMemoryRoot->getAllocatorCount();

  // Leaves two holes, with a's below c's, so that the next add has a choice to make.
  gKxMemoryRoot->removeAllocator(&c);
  gKxMemoryRoot->removeAllocator(&a);
  // An allocator keeps its last index after it is removed, which is why a's old entry can still be
  // looked up here and compared with d's below.
  EXPECT_EQ(gKxMemoryRoot->getAllocator(a.getRootIndex()), nullptr);
  EXPECT_EQ(gKxMemoryRoot->getAllocatorCount(), count);  // the count is not lowered

  ASSERT_TRUE(gKxMemoryRoot->addAllocator(&d));
  EXPECT_EQ(d.getRootIndex(), a.getRootIndex());
  EXPECT_EQ(gKxMemoryRoot->getAllocator(d.getRootIndex()), &d);
  EXPECT_EQ(gKxMemoryRoot->getAllocator(0), gKxMemoryRoot->getDefaultAllocator());

  // The allocators are locals and the root holds pointers to them, so those still in the table
  // must leave it before the function ends. c and a are already out.
  gKxMemoryRoot->removeAllocator(&b);
  gKxMemoryRoot->removeAllocator(&d);
}

TEST(KxMemoryRoot, ASixtyFifthAllocatorIsRefused) {
  // Sized once and never grown, because the root keeps pointers to the elements and a reallocation
  // would move them.
  std::vector<KxTestAllocator> added(KX_ALLOCATOR_MAX);
  size_t n = 0;
  while (n < added.size() && gKxMemoryRoot->addAllocator(&added[n])) ++n;
  // The entries already in use take part of the table, so at least one of these allocators must
  // have been refused.
  ASSERT_LT(n, added.size());
  EXPECT_EQ(gKxMemoryRoot->getAllocatorCount(), KX_ALLOCATOR_MAX);
  // Adding fills every hole before it fails, so a full table has no null entry.
  for (u32 i = 0; i < KX_ALLOCATOR_MAX; ++i) EXPECT_NE(gKxMemoryRoot->getAllocator(i), nullptr) << i;
  KxTestAllocator refused;
  EXPECT_FALSE(gKxMemoryRoot->addAllocator(&refused));
  // A refused allocator has no place in the table, and its index reads as all ones.
  EXPECT_EQ(refused.getRootIndex(), ~0u);
  // Frees the entries before the vector is destroyed; later tests also need room in the table.
  for (size_t i = 0; i < n; ++i) gKxMemoryRoot->removeAllocator(&added[i]);
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(gKxMemoryRoot->getAllocator(added[i].getRootIndex()), nullptr);
}

// ---- categories of registered classes ----

TEST(KxMemoryRoot, ClassesGetTheCategoryOfTheirNearestRowThroughTheirAncestors) {
  struct Case {
    const KxDTI* record;
    u32 category;
  };
  // Covers the ways a class gets its category: from its own row, from the nearest ancestor with a
  // row, or the default if there is neither.
  const Case cases[] = {
      {&sAppObjUnit, KX_CATEGORY_UNIT},
      {&sAppObjUnitChild, KX_CATEGORY_UNIT},
      {&sUnit, KX_CATEGORY_UNIT},
      {&sUnitPlain, KX_CATEGORY_UNIT},
      {&sBaseEffect, KX_CATEGORY_EFFECT},
      {&sEffectChild, KX_CATEGORY_EFFECT},
      {&sEffectGrandChild, KX_CATEGORY_EFFECT},
      {&sGpuObject, KX_CATEGORY_DEFAULT},
      {&sGUIMessage, KX_CATEGORY_MESSAGE},
      {&sGUIMessageChild, KX_CATEGORY_MESSAGE},
      // The engine core's own rows.
      {&KxPerformance::DTI, KX_CATEGORY_GLOBAL},
      {&KxPerformanceCounter::DTI, KX_CATEGORY_GLOBAL},
      {&KxPerformanceTimer::DTI, KX_CATEGORY_GLOBAL},
      {&KxAllocator::DTI, KX_CATEGORY_DEFAULT},
      {&KxScalableAllocator::DTI, KX_CATEGORY_DEFAULT},
      {&KxThread::DTI, KX_CATEGORY_DEFAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record->getName());
    EXPECT_EQ(c.record->getCategory(), c.category);
  }
}

TEST(KxMemoryRoot, ScopedNamesWithoutARowTakeTheCategoryOfTheirScope) {
  struct Case {
    const KxDTI* record;
    u32 category;
  };
  // Apart from nDraw::Program, which has its own row, the scoped classes here derive from a class
  // without one. A category other than the default must therefore come from the scope.
  const Case cases[] = {
      {&sTexture, KX_CATEGORY_RESOURCE},          // "nDraw"
      {&sProgram, KX_CATEGORY_SHADER},            // its own row, not its parent's 13
      {&sProgramChild, KX_CATEGORY_SHADER},
      {&sUniform, KX_CATEGORY_SHADER},            // "nDraw::Program" before "nDraw"
      {&sTemplate, KX_CATEGORY_EFFECT},           // "::" only inside brackets: its parent's
      {&sTemplateInScope, KX_CATEGORY_RESOURCE},  // the cut skips the bracketed "::"
      {&sEffectOwnerPart, KX_CATEGORY_EFFECT},    // scope class without a row: its ancestors'
      {&sNoScope, KX_CATEGORY_DEFAULT},           // nothing matches: inherited
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record->getName());
    EXPECT_EQ(c.record->getCategory(), c.category);
  }
}

TEST(KxMemoryRoot, AScopeInsideTemplateBracketsIsNeverCut) {
  // The current categories are read first, one to show that it does not change and one to restore
  // it.
  const u32 bracketed = sBracketed.getCategory();
  const u32 outer = sOuterScope.getCategory();
  {
    // The block ends before the checks, so the categories must be held by the class records and
    // not looked up in this table.
    KxClassCategoryTable table;
    table.add("tMemWrap<tMemScope", 33);  // what a cut inside the brackets would leave
    // Matches the part before the outer "::" of the second class, which may be cut since it lies
    // outside the brackets.
    table.add("tMemOuter", 34);
    assignAllocatorCategories(table);
  }
  EXPECT_EQ(sBracketed.getCategory(), bracketed);
  EXPECT_EQ(sOuterScope.getCategory(), 34u);
  EXPECT_EQ(sTexture.getCategory(), KX_CATEGORY_RESOURCE);  // rows it does not have change nothing
  // Class records are global, so the changed category is put back for the other tests.
  sOuterScope.setCategory(outer);
}

TEST(KxMemoryRoot, MessagesAreServedByTheDefaultAllocator) {
  // The message category has no heap of its own, so a class in it reaches the default allocator;
  // the two below reach the heap of their category.
  EXPECT_EQ(sGUIMessageChild.getAllocator(), gKxMemoryRoot->getDefaultAllocator());
  EXPECT_STREQ(sAppObjUnitChild.getAllocator()->getName(), "Unit");
  EXPECT_STREQ(sTexture.getAllocator()->getName(), "Resource");
}

// ---- class-name table ----

TEST(KxClassCategoryTable, AddReturnsTheIndexUntilFullThenMinus1) {
  // Room for two rows, so the third add of either kind fails.
  KxClassCategoryTable table(2);
  EXPECT_EQ(table.add("cUnit", 13), 0);
  EXPECT_EQ(table.add("nDraw", 11), 1);
  EXPECT_EQ(table.add("rGUIMessage", 24), -1);
  EXPECT_EQ(table.addEmpty(8, 1), -1);
  // Refused rows leave nothing behind: the count stays at 2 and the name cannot be found.
  EXPECT_EQ(table.getCount(), 2u);
  EXPECT_EQ(table.find("rGUIMessage"), KxClassCategoryTable::kNotFound);
}

TEST(KxClassCategoryTable, FindIsExactCaseSensitiveAndFirstMatch) {
  KxClassCategoryTable table;
  table.add("KxFCurve", 11);
  table.add("KxFCurve::Key", 12);
  // A second row with the same name is accepted but never found, because the search stops at the
  // first match, 11.
  table.add("KxFCurve", 3);
  EXPECT_EQ(table.find("KxFCurve"), 11u);
  EXPECT_EQ(table.find("KxFCurve::Key"), 12u);
  EXPECT_EQ(table.find("kxfcurve"), 0x7fffffffu);
  // Neither a shorter nor a longer spelling matches; the whole name has to be equal.
  EXPECT_EQ(table.find("KxFCurv"), 0x7fffffffu);
  EXPECT_EQ(table.find("KxFCurve::"), 0x7fffffffu);
  EXPECT_EQ(table.find(""), 0x7fffffffu);
}

TEST(KxClassCategoryTable, AnEmptyEntryIsFilledByTheCaller) {
  KxClassCategoryTable table;
  // Reserves room for 5 characters in category 20; the name itself is written later through the
  // buffer.
  const s32 index = table.addEmpty(5, 20);
  ASSERT_EQ(index, 0);
  char* name = table.getNameBuffer(index);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
  // Copies the 5 characters without a terminator, so the buffer must already hold a zero behind
  // them for the search to work.
  std::memcpy(name, "uGUI!", 5);
  EXPECT_EQ(table.find("uGUI!"), 20u);
  // An index without a row gives null, so a caller can tell it from an empty name.
  EXPECT_EQ(table.getNameBuffer(1), nullptr);
}

TEST(KxClassCategoryTable, TheEngineTableHas98Rows) {
  KxClassCategoryTable table;
  addEngineClassCategories(&table);
  // Adding or removing an engine row means changing this number as well.
  EXPECT_EQ(table.getCount(), 98u);
  EXPECT_EQ(table.find("sResource::RemoteInfo"), 0u);
  EXPECT_EQ(table.find("nDraw::Program"), 9u);
  EXPECT_EQ(table.find("rGUIMessage"), 24u);
  // The common base class has no row, so a class that matches nothing on its way up keeps the
  // default.
  EXPECT_EQ(table.find("KxObject"), 0x7fffffffu);
}

// ---- end of the run ----

TEST(KxMemoryRootDeathTest, DestroyingTheRootReleasesEveryAllocatorAndARootCanBeBuiltAgain) {
  // The statement runs in a child process, so the root that the other tests use survives. Exit
  // code 2 means that something was left after the root was destroyed, 3 that the rebuilt root
  // gave no memory or the wrong heap for units, and 0 that the whole cycle worked.
  // createMemoryRoot() comes before initMemory(), and the block is freed before the second
  // destroy, while its heap still exists.
  EXPECT_EXIT(
      {
        destroyMemoryRoot();
        if (gKxMemoryRoot || kxGetCategoryAllocator(KX_CATEGORY_UNIT)) std::exit(2);
        createMemoryRoot();
        initMemory();
        KxAllocator* unit = kxGetCategoryAllocator(KX_CATEGORY_UNIT);
        void* p = unit ? unit->allocate(64, 16) : nullptr;
        if (!p || std::string(unit->getName()) != "Unit") std::exit(3);
        unit->free(p);
        destroyMemoryRoot();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
