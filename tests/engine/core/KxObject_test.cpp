// The type registry: record layout, class ids, tree building in any start-up
// order, lookups, sorting, categories and creation through a record.
#include "engine/core/KxObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxThread.h"
#include "tests/support/KxTestAllocator.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Records of these tests hang under the root (null parent), each test in a
// subtree of its own, away from the engine's classes under KxObject. They are
// statics: records rely on zero-initialised memory.

// A parent built after its first two children: statics of one file initialise
// in order, so A and B link themselves into a parent that is still all zeros.
struct Late {
  // Declaring the member here lets the records below take its address before its definition
  // further down has run; only the address is used in their initialisers.
  static KxDTI parent;
};
KxDTI sLateChildA("tRegLateChildA", &Late::parent, 8, 0, 0, 0);
KxDTI sLateChildB("tRegLateChildB", &Late::parent, 8, 0, 0, 0);
KxDTI Late::parent("tRegLateParent", nullptr, 16, 0, 0, 0);
// This one registers after the parent's own constructor has run. It lands behind A and B only if
// that constructor leaves the child list it finds in place; a constructor that cleared the links
// would lose the first two.
KxDTI sLateChildC("tRegLateChildC", &Late::parent, 8, 0, 0, 0);

// The arguments after the parent are size, explicit id, class flags and category. The records
// below vary these one by one, and the table in the flags word test holds the values expected
// back.
KxDTI sFields("tRegFields", nullptr, 0, 0, 0, 0);
// Sizes are kept in units of four bytes, so 10 becomes 10 / 4 = 2 units and reads back as 8. The
// id 0 asks for one computed from the name.
KxDTI sAbc("abc", &sFields, 10, 0, 0, 0);
KxDTI sExplicit("tRegExplicit", &sFields, 12, 0x1234, KX_DTI_ABSTRACT, 5);
KxDTI sHidden("tRegHidden", &sFields, 4, 0, KX_DTI_HIDDEN, 0x45);
// Size 6 becomes one unit and reads back as 4. Category 63 is the largest that fits in six bits,
// and class flag 4 is the top bit of the word, so the two fields meet without a gap.
KxDTI sFlag4("tRegFlag4", &sFields, 6, 0, 4, 63);

// Pre-order: the deep match under the first child comes before the shallow one.
KxDTI sFind("tRegFind", nullptr, 0, 0, 0, 0);
// Carries the name of its own parent, to show whether a search tests the starting record before
// its children.
KxDTI sFindSameName("tRegFind", &sFind, 0, 0, 0, 0);
KxDTI sFindX("tRegFindX", &sFind, 0, 0, 0, 0);
KxDTI sFindDeep("tRegDeep", &sFindX, 0, 0, 0, 0);
KxDTI sFindShallow("tRegDeep", &sFind, 0, 0, 0, 0);

// The same name in two branches, registered B first; sorted, A comes first.
KxDTI sTwins("tRegTwins", nullptr, 0, 0, 0, 0);
KxDTI sTwinsB("tRegTwinsB", &sTwins, 0, 0, 0, 0);
KxDTI sTwinUnderB("tRegTwin", &sTwinsB, 0, 0, 0, 0);
KxDTI sTwinsA("tRegTwinsA", &sTwins, 0, 0, 0, 0);
KxDTI sTwinUnderA("tRegTwin", &sTwinsA, 0, 0, 0, 0);

// Explicit ids, all in bucket 0x45.
KxDTI sIds("tRegIds", nullptr, 0, 0, 0, 0);
KxDTI sIdFirst("tRegIdFirst", &sIds, 0, 0x01000045, 0, 0);
KxDTI sIdSecond("tRegIdSecond", &sIds, 0, 0x02000045, 0, 0);
KxDTI sIdSame("tRegIdSame", &sIds, 0, 0x01000045, 0, 0);

// Registered out of order; "tS.a" twice.
KxDTI sSort("tRegSort", nullptr, 0, 0, 0, 0);
// Has two children of its own, registered Y before X, so that a sort which stops at the first
// level can be told from one that goes down.
KxDTI sSortLowerB("tS.b", &sSort, 0, 0, 0, 0);
KxDTI sSortY("tS.y", &sSortLowerB, 0, 0, 0, 0);
KxDTI sSortX("tS.x", &sSortLowerB, 0, 0, 0, 0);
KxDTI sSortUpperB("tS.B", &sSort, 0, 0, 0, 0);
KxDTI sSortA1("tS.a", &sSort, 0, 0, 0, 0);
// The byte 0xc3 is above 0x7f. Compared as unsigned it sorts after the ASCII letters; as a signed
// char it would be negative and come first.
KxDTI sSortAcute("tS.\xc3\xa9", &sSort, 0, 0, 0, 0);
KxDTI sSortAb("tS.ab", &sSort, 0, 0, 0, 0);
KxDTI sSortA2("tS.a", &sSort, 0, 0, 0, 0);
KxDTI sSortUpperZ("tS.Z", &sSort, 0, 0, 0, 0);
KxDTI sSortUnderscore("tS._", &sSort, 0, 0, 0, 0);

// Four descendants on three levels, with differing sizes, class flags and categories and one
// explicit id, so that a bulk change of category that disturbs another field shows up.
KxDTI sCat("tRegCat", nullptr, 8, 0, 0, 0);
KxDTI sCatA("tRegCatA", &sCat, 12, 0, KX_DTI_ABSTRACT, 0);
KxDTI sCatA1("tRegCatA1", &sCatA, 40, 0x777, KX_DTI_HIDDEN, 3);
KxDTI sCatA1x("tRegCatA1x", &sCatA1, 4, 0, 4, 9);
KxDTI sCatB("tRegCatB", &sCat, 8, 0, 7, 0);
// A sibling of sCat under the root, which must stay untouched when the category of the sCat
// subtree changes.
KxDTI sCatOutside("tRegCatOutside", nullptr, 8, 0, 0, 2);

// A bare record with no C++ class behind it, so there is nothing for newInstance to construct.
KxDTI sNoCreate("tRegNoCreate", nullptr, 8, 0, 0, 0);

// Classes with records under KxObject.
class tRegShape : public KxObject {
  KX_DECLARE_DTI(tRegShape)
};
class tRegCircle : public tRegShape {
  KX_DECLARE_DTI(tRegCircle)
};
class tRegLabel : public KxObject {
  KX_DECLARE_DTI(tRegLabel)
};
KX_DEFINE_DTI(tRegShape, KxObject, 0);
KX_DEFINE_DTI(tRegCircle, tRegShape, 0);
KX_DEFINE_DTI(tRegLabel, KxObject, 0);

// Counts its constructions, so a creation that must not construct can be seen.
class tAllocProbe : public KxObject {
  KX_DECLARE_DTI(tAllocProbe)
 public:
  tAllocProbe() { ++sConstructed; }
  ~tAllocProbe() override { ++sDestroyed; }
  // Makes the probe larger than a bare KxObject, and the last value lets a test see that the
  // initialisers ran in the block the allocator gave.
  u64 mPayload[3] = {1, 2, 3};
  // Both counters live as long as the process and are not reset between tests, so tests compare
  // them with a value read beforehand.
  static inline int sConstructed = 0;
  static inline int sDestroyed = 0;
};
KX_DEFINE_DTI(tAllocProbe, KxObject, 0);

// A plain subclass without a record: KxObject's own class allocation.
struct tPlainObject : KxObject {
  // Makes the object larger than KxObject, so the size that reaches the allocator tells whether
  // the subclass or the base was measured.
  u64 mValue = 7;
};

// Copies the direct children in list order, following getNext until it is null. The result is a
// snapshot: sorting afterwards does not reorder it.
std::vector<const KxDTI*> childrenOf(const KxDTI& r) {
  std::vector<const KxDTI*> out;
  for (const KxDTI* c = r.getChild(); c; c = c->getNext()) out.push_back(c);
  return out;
}

// Collects the descendants in pre-order, without r itself. For sCat this gives sCatA, sCatA1,
// sCatA1x, sCatB.
std::vector<const KxDTI*> subtreeOf(const KxDTI& r) {
  std::vector<const KxDTI*> out;
  for (const KxDTI* c = r.getChild(); c; c = c->getNext()) {
    out.push_back(c);
    // The vector returned by the recursive call is a temporary, but the range-for keeps it alive
    // until the loop ends.
    for (const KxDTI* d : subtreeOf(*c)) out.push_back(d);
  }
  return out;
}

}  // namespace

// ---- class ids ----

TEST(CalcCrc32, TextsMatchTheStandardCrcWithoutFinalInversion) {
  struct Case {
    const char* text;
    u32 start;
    u32 expected;
  };
  // The function returns the raw register. The published CRC-32 of "123456789" is 0xCBF43926,
  // which has a final inversion, so the register before it is 0x340BC6D9. An empty text hands the
  // start value back unchanged.
  const Case cases[] = {
      {"abc", 0xFFFFFFFFu, 0xCADBBE3Du},
      {"123456789", 0xFFFFFFFFu, ~0xCBF43926u},  // the CRC-32 check value, inverted
      {"The quick brown fox jumps over the lazy dog", 0xFFFFFFFFu, ~0x414FA339u},
      {"\xff\x80", 0xFFFFFFFFu, 0xC0BA9352u},  // bytes above 0x7f are unsigned
      {"", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"", 0x12345678u, 0x12345678u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(calcCrc32(c.text, c.start), c.expected);
  }
}

TEST(CalcCrc32, ContinuesFromAGivenRegisterAndCountsBytesOfABlock) {
  // A text can be fed in pieces because the result is the uninverted register: the value after
  // "1234" is a valid start for "56789". A final inversion inside the function would break this
  // chaining.
  EXPECT_EQ(calcCrc32("56789", calcCrc32("1234", 0xFFFFFFFFu)), ~0xCBF43926u);
  EXPECT_EQ(calcCrc32("123456789", 9, 0xFFFFFFFFu), ~0xCBF43926u);
  EXPECT_EQ(calcCrc32("a\0b", 3, 0xFFFFFFFFu), 0xEA17878Eu);  // the NUL is a byte like any other
  EXPECT_EQ(calcCrc32("abc", 0, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(KxDTI, ClassIdIsTheNameCrcWithBit31Cleared) {
  // The register for "abc" is 0xCADBBE3D; clearing bit 31 turns the leading C into 4.
  EXPECT_EQ(sAbc.getId(), 0x4ADBBE3Du);
  EXPECT_EQ(KxObject::DTI.getId(), 0x2F6E6F18u);
  EXPECT_EQ(KxThread::DTI.getId(), 0x36E38877u);  // its register has bit 31 set
  EXPECT_EQ(sExplicit.getId(), 0x1234u);          // a given id is kept
}

// ---- record fields ----

TEST(KxDTI, FlagsWordHoldsSizeCategoryAndClassFlags) {
  struct Case {
    const KxDTI* record;
    u32 size;
    u32 category;
    u32 classFlags;
    bool abstract;
    bool hidden;
  };
  const Case cases[] = {
      {&sAbc, 8, 0, 0, false, false},  // 10 bytes are stored as 8
      {&sExplicit, 12, 5, 1, true, false},
      {&sHidden, 4, 5, 2, false, true},  // category 0x45 keeps its low 6 bits
      {&sFlag4, 4, 63, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record->getName());
    EXPECT_EQ(c.record->getSize(), c.size);
    EXPECT_EQ(c.record->getCategory(), c.category);
    EXPECT_EQ(c.record->getClassFlags(), c.classFlags);
    EXPECT_EQ(c.record->isAbstract(), c.abstract);
    EXPECT_EQ(c.record->isHidden(), c.hidden);
    // The word holds size / 4 in the low bits, the category in bits 23 to 28 and the class flags
    // in bits 29 to 31. For sExplicit that is 3 | 5 << 23 | 1 << 29 = 0x22800003.
    EXPECT_EQ(c.record->getFlagsWord(), (c.size / 4) | (c.category << 23) | (c.classFlags << 29));
  }
}

TEST(KxDTI, RootRecordIsUnnamedAndParentOfKxObject) {
  EXPECT_EQ(KxDTI::ROOT.getName(), nullptr);
  EXPECT_EQ(KxDTI::ROOT.getId(), 0u);
  EXPECT_EQ(KxDTI::ROOT.getSize(), 0u);
  EXPECT_EQ(KxDTI::ROOT.getParent(), nullptr);
  EXPECT_EQ(KxObject::DTI.getParent(), &KxDTI::ROOT);
  EXPECT_TRUE(KxObject::DTI.isAbstract());
  EXPECT_EQ(KxObject::DTI.getSize(), 8u);
}

// ---- tree building ----

TEST(KxDTI, ChildrenLinkedBeforeTheParentWasBuiltStayItsChildrenInAppendOrder) {
  EXPECT_STREQ(Late::parent.getName(), "tRegLateParent");
  EXPECT_EQ(Late::parent.getSize(), 16u);
  // The order shows that children are appended at the tail, both before and after the parent was
  // built.
  EXPECT_THAT(childrenOf(Late::parent), ElementsAre(&sLateChildA, &sLateChildB, &sLateChildC));
  for (const KxDTI* c : childrenOf(Late::parent)) EXPECT_EQ(c->getParent(), &Late::parent);
}

TEST(KxDTI, NullParentMakesAChildOfTheRootExactlyOnce) {
  EXPECT_EQ(Late::parent.getParent(), &KxDTI::ROOT);
  EXPECT_EQ(sFields.getParent(), &KxDTI::ROOT);
  // Counts matches instead of stopping at the first, so a record linked into the root's list twice
  // gives 2 and fails.
  int parentSeen = 0, fieldsSeen = 0, objectSeen = 0;
  for (const KxDTI* c : childrenOf(KxDTI::ROOT)) {
    parentSeen += c == &Late::parent;
    fieldsSeen += c == &sFields;
    objectSeen += c == &KxObject::DTI;
  }
  EXPECT_EQ(parentSeen, 1);
  EXPECT_EQ(fieldsSeen, 1);
  EXPECT_EQ(objectSeen, 1);
}

TEST(KxDTI, ClassRecordsHangUnderTheirParentClass) {
  EXPECT_EQ(tRegShape::DTI.getParent(), &KxObject::DTI);
  EXPECT_EQ(tRegCircle::DTI.getParent(), &tRegShape::DTI);
  EXPECT_THAT(childrenOf(tRegShape::DTI), ElementsAre(&tRegCircle::DTI));
  EXPECT_EQ(tRegShape::DTI.getSize(), sizeof(tRegShape));
}

// ---- find by name ----

TEST(KxDTI, FindByNameReturnsNullForANullOrUnknownName) {
  // The root's own name is null, so a null argument has to be turned away before names are
  // compared, or it could match the root.
  EXPECT_EQ(KxDTI::findByName(nullptr), nullptr);
  EXPECT_EQ(KxDTI::findByName(nullptr, &sFind), nullptr);
  EXPECT_EQ(KxDTI::findByName("tRegNoSuchClass"), nullptr);
  EXPECT_EQ(KxDTI::findByName(""), nullptr);
}

TEST(KxDTI, FindByNameSearchesOnlyTheSubtreeOfTheStartingRecord) {
  EXPECT_EQ(KxDTI::findByName("KxThread"), &KxThread::DTI);
  EXPECT_EQ(KxDTI::findByName("KxThread", &KxObject::DTI), &KxThread::DTI);
  EXPECT_EQ(KxDTI::findByName("KxThread", &sFind), nullptr);
  // sFindX is the parent of sFindDeep, so this fails to find it: the search goes down from the
  // starting record and does not climb.
  EXPECT_EQ(KxDTI::findByName("tRegFindX", &sFindDeep), nullptr);
}

TEST(KxDTI, FindByNamePrefersTheStartingRecordOverAChildOfTheSameName) {
  // Three records could be confused here only if the start were skipped: it is tested first, so
  // sFind wins over its child, and the child is found only when the search starts there.
  EXPECT_EQ(KxDTI::findByName("tRegFind", &sFind), &sFind);
  EXPECT_EQ(KxDTI::findByName("tRegFind"), &sFind);
  EXPECT_EQ(KxDTI::findByName("tRegFind", &sFindSameName), &sFindSameName);
}

TEST(KxDTI, FindByNameWalksDepthFirstInChildOrder) {
  // sFindDeep is two levels down but lies under the first child, whose whole branch is searched
  // before the second child is looked at.
  EXPECT_EQ(KxDTI::findByName("tRegDeep", &sFind), &sFindDeep);
  EXPECT_EQ(KxDTI::findByName("tRegDeep", &sFindShallow), &sFindShallow);
}

TEST(KxDTI, FindByNameOfDuplicatesAfterSortingReturnsTheFirstInPreOrder) {
  // Sorting relinks the shared static records, and the new order stays for the rest of the run.
  // Before it, a search from sTwins would meet the branch of sTwinsB first.
  KxDTI::sortChildren(&sTwins);
  EXPECT_THAT(childrenOf(sTwins), ElementsAre(&sTwinsA, &sTwinsB));
  EXPECT_EQ(KxDTI::findByName("tRegTwin", &sTwins), &sTwinUnderA);
  EXPECT_EQ(KxDTI::findByName("tRegTwin", &sTwinsB), &sTwinUnderB);
}

// ---- find by id ----

TEST(KxDTI, FindByIdMatchesTheWholeIdInRegistrationOrder) {
  EXPECT_EQ(KxDTI::findById(KxObject::DTI.getId()), &KxObject::DTI);
  EXPECT_EQ(KxDTI::findById(0x4ADBBE3Du), &sAbc);
  EXPECT_EQ(KxDTI::findById(0x01000045u), &sIdFirst);  // sIdSame has the same id, later
  EXPECT_EQ(KxDTI::findById(0x02000045u), &sIdSecond);
}

TEST(KxDTI, FindByIdOfAnUnregisteredIdIsNull) {
  EXPECT_EQ(KxDTI::findById(0x03000045u), nullptr);  // only the bits above the low byte differ
  EXPECT_EQ(KxDTI::findById(0x00000045u), nullptr);
  // Ids computed from names have bit 31 clear, but the lookup does not clear it in its argument,
  // so a raw CRC register with that bit set finds nothing.
  EXPECT_EQ(KxDTI::findById(0x4ADBBE3Du | 0x80000000u), nullptr);
}

// ---- sorting ----

TEST(KxDTI, SortChildrenOrdersByBytesKeepingEqualNamesInRegistrationOrder) {
  KxDTI::sortChildren(&sSort);
  // The order follows the byte after the "tS." prefix: B is 0x42, Z 0x5a, the underscore 0x5f, a
  // 0x61, b 0x62, then 0xc3. A name that is a prefix of another comes first, so "tS.a" precedes
  // "tS.ab", and the two equal names keep their order.
  EXPECT_THAT(childrenOf(sSort), ElementsAreArray({&sSortUpperB, &sSortUpperZ, &sSortUnderscore, &sSortA1,
                                                    &sSortA2, &sSortAb, &sSortLowerB, &sSortAcute}));
  EXPECT_THAT(childrenOf(sSortLowerB), ElementsAre(&sSortX, &sSortY));  // recursively
  for (const KxDTI* c : childrenOf(sSort)) EXPECT_EQ(c->getParent(), &sSort);
  // Sorting again changes nothing.
  KxDTI::sortChildren(&sSort);
  EXPECT_THAT(childrenOf(sSort), ElementsAreArray({&sSortUpperB, &sSortUpperZ, &sSortUnderscore, &sSortA1,
                                                    &sSortA2, &sSortAb, &sSortLowerB, &sSortAcute}));
}

// ---- categories ----

TEST(KxDTI, SetCategoryToChildrenChangesOnlyTheCategoryBitsOfEveryDescendant) {
  const std::vector<const KxDTI*> all = subtreeOf(sCat);
  ASSERT_EQ(all.size(), 4u);
  std::vector<u32> otherBits, ids;
  for (const KxDTI* r : all) {
    // Masks out bits 23 to 28, leaving size and class flags to be compared after the change.
    otherBits.push_back(r->getFlagsWord() & ~(0x3fu << 23));
    ids.push_back(r->getId());
  }
  const u32 outside = sCatOutside.getFlagsWord();

  // The record's own category comes first, because setCategoryToChildren passes down whatever the
  // record holds at that moment.
  sCat.setCategory(37);
  sCat.setCategoryToChildren();
  EXPECT_EQ(sCat.getCategory(), 37u);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i]->getName());
    EXPECT_EQ(all[i]->getCategory(), 37u);
    EXPECT_EQ(all[i]->getFlagsWord() & ~(0x3fu << 23), otherBits[i]);
    EXPECT_EQ(all[i]->getId(), ids[i]);
  }
  EXPECT_EQ(sCatOutside.getFlagsWord(), outside);

  // Brings the whole subtree to category 0. The earlier 3 of sCatA1 and 9 of sCatA1x are not
  // brought back, so no other test may count on them.
  sCat.setCategory(0);
  sCat.setCategoryToChildren();
}

TEST(KxDTI, SetCategoryKeepsToSixBits) {
  const u32 before = sCatB.getFlagsWord();
  // 0xff has bits beyond the six of the field. Unmasked, they would run into the class flags just
  // above; below, 64 + 5 loses its 64 in the same way and leaves 5.
  sCatB.setCategory(0xff);
  EXPECT_EQ(sCatB.getCategory(), 0x3fu);
  EXPECT_EQ(sCatB.getClassFlags(), 7u);
  EXPECT_EQ(sCatB.getSize(), 8u);
  sCatB.setCategory(64 + 5);
  EXPECT_EQ(sCatB.getCategory(), 5u);
  sCatB.setCategory((before >> 23) & 0x3f);
  EXPECT_EQ(sCatB.getFlagsWord(), before);
}

// ---- kinds and casts ----

TEST(KxDTI, IsKindOfFollowsTheParentChain) {
  EXPECT_TRUE(tRegCircle::DTI.isKindOf(&tRegCircle::DTI));
  EXPECT_TRUE(tRegCircle::DTI.isKindOf(&tRegShape::DTI));
  EXPECT_TRUE(tRegCircle::DTI.isKindOf(&KxObject::DTI));
  EXPECT_TRUE(tRegCircle::DTI.isKindOf(&KxDTI::ROOT));
  EXPECT_FALSE(tRegShape::DTI.isKindOf(&tRegCircle::DTI));
  EXPECT_FALSE(tRegLabel::DTI.isKindOf(&tRegShape::DTI));
  // Records created with a null parent hang beside KxObject under the root, so they are not kinds
  // of KxObject.
  EXPECT_FALSE(sFields.isKindOf(&KxObject::DTI));
}

TEST(KxCast, DownCastsOnlyToTheObjectsClassOrItsBases) {
  KxObject* circle = tRegCircle::DTI.newInstance();
  KxObject* shape = tRegShape::DTI.newInstance();
  ASSERT_NE(circle, nullptr);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(circle->getDTI(), &tRegCircle::DTI);
  EXPECT_EQ(kxCast<tRegCircle>(circle), circle);
  EXPECT_EQ(kxCast<tRegShape>(circle), circle);
  EXPECT_EQ(kxCast<KxObject>(circle), circle);
  EXPECT_EQ(kxCast<tRegCircle>(shape), nullptr);
  // tRegLabel shares only KxObject with tRegCircle. A cast to a sibling class gives null, as does
  // the cast down from a tRegShape above.
  EXPECT_EQ(kxCast<tRegLabel>(circle), nullptr);
  EXPECT_EQ(kxCast<tRegShape>(static_cast<KxObject*>(nullptr)), nullptr);
  // The objects are deleted through the base pointer, which relies on KxObject's virtual
  // destructor.
  delete circle;
  delete shape;
}

// ---- creating instances ----

TEST(KxDTI, NewInstanceWithoutACreatableClassIsNull) {
  EXPECT_EQ(KxDTI::ROOT.newInstance(), nullptr);
  EXPECT_EQ(sNoCreate.newInstance(), nullptr);
  EXPECT_EQ(KxAllocator::DTI.newInstance(), nullptr);  // abstract: kept the base operation
}

// A recording allocator serves an otherwise unused category, and the probe
// class is moved into it.
class KxDTICreation : public ::testing::Test {
 protected:
  static constexpr u32 kCategory = 30;

  // The allocator slot and the class record are shared by the whole process, so both old values
  // are read before either is replaced.
  void SetUp() override {
    mSavedAllocator = gKxMemoryRoot->getCategoryAllocator(kCategory);
    mSavedCategory = tAllocProbe::DTI.getCategory();
    gKxMemoryRoot->setCategoryAllocator(kCategory, &mAllocator);
    tAllocProbe::DTI.setCategory(kCategory);
  }
  void TearDown() override {
    tAllocProbe::DTI.setCategory(mSavedCategory);
    // The recording allocator is a member of the fixture and is destroyed after this, so the
    // memory root must not keep a pointer to it.
    gKxMemoryRoot->setCategoryAllocator(kCategory, mSavedAllocator);
  }

  KxTestAllocator mAllocator;
  KxAllocator* mSavedAllocator = nullptr;
  u32 mSavedCategory = 0;
};

TEST_F(KxDTICreation, NewInstanceAsksTheCategoryAllocatorWithAlignment16AndTheClassId) {
  const int constructed = tAllocProbe::sConstructed;
  const int destroyed = tAllocProbe::sDestroyed;
  KxObject* object = tAllocProbe::DTI.newInstance();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(mAllocator.withIdCalls, 1);
  EXPECT_EQ(mAllocator.lastSize, sizeof(tAllocProbe));
  EXPECT_EQ(mAllocator.lastSize, tAllocProbe::DTI.getSize());
  EXPECT_EQ(mAllocator.lastAlignment, 16u);
  EXPECT_EQ(mAllocator.lastId, tAllocProbe::DTI.getId());
  // The object starts exactly at the block the allocator returned, with no header in front, which
  // is what lets the same address go back on delete.
  EXPECT_EQ(static_cast<void*>(object), mAllocator.lastBlock);
  EXPECT_EQ(tAllocProbe::sConstructed, constructed + 1);
  EXPECT_EQ(object->getDTI(), &tAllocProbe::DTI);
  EXPECT_EQ(kxCast<tAllocProbe>(object)->mPayload[2], 3u);

  delete object;
  EXPECT_EQ(tAllocProbe::sDestroyed, destroyed + 1);
  EXPECT_EQ(mAllocator.frees, 1);
  // Only the address is compared; the object itself is already gone.
  EXPECT_EQ(mAllocator.lastFreed, static_cast<void*>(object));
}

TEST_F(KxDTICreation, PlainNewGoesThroughTheSameAllocator) {
  // An ordinary new-expression reaches the class's own operator new, so it picks up the record's
  // current category and id just as creation through the record does.
  auto* object = new tAllocProbe;
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(mAllocator.withIdCalls, 1);
  EXPECT_EQ(mAllocator.lastId, tAllocProbe::DTI.getId());
  delete object;
  EXPECT_EQ(mAllocator.frees, 1);
}

TEST_F(KxDTICreation, AFailingAllocatorGivesNullWithoutRunningTheConstructor) {
  mAllocator.fail = true;
  const int constructed = tAllocProbe::sConstructed;
  EXPECT_EQ(tAllocProbe::DTI.newInstance(), nullptr);
  // The language skips the constructor on a null result only if operator new is declared as not
  // throwing; otherwise it would construct at address null.
  EXPECT_EQ(new tAllocProbe, nullptr);
  // Both failed attempts reached the allocator, so the null results come from it and not from an
  // earlier refusal.
  EXPECT_EQ(mAllocator.allocations, 2);
  EXPECT_EQ(tAllocProbe::sConstructed, constructed);
}

TEST(KxObjectAllocation, KxObjectAndPlainSubclassesUseTheGlobalCategory) {
  KxTestAllocator recorder;
  KxAllocator* saved = gKxMemoryRoot->getCategoryAllocator(KX_CATEGORY_GLOBAL);
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_GLOBAL, &recorder);

  // KxObject's record carries the abstract flag, yet an instance is created, so the flag alone
  // does not stop newInstance.
  KxObject* object = KxObject::DTI.newInstance();
  // The recorder keeps only the latest request, so the values are copied before the next
  // allocation overwrites them.
  const u64 objectSize = recorder.lastSize;
  const u32 objectAlignment = recorder.lastAlignment;
  auto* plain = new tPlainObject;
  const u64 plainSize = recorder.lastSize;
  delete object;
  delete plain;
  const int frees = recorder.frees;
  // The recorder is a local, and a failed ASSERT returns from the test at once. The saved
  // allocator therefore goes back before the first assertion, or the global category would be left
  // pointing at a dead object.
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_GLOBAL, saved);

  ASSERT_NE(object, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(objectSize, 8u);
  EXPECT_EQ(objectAlignment, 16u);
  EXPECT_EQ(plainSize, sizeof(tPlainObject));
  EXPECT_EQ(frees, 2);
}
