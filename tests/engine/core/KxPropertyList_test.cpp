/*
 * Checks property lists from three sides: the lists and the entry pool they share, the values read
 * and written through entries, and the lists that engine classes register. Small objects defined
 * here register plain fields or accessor functions; a test then finds an entry by name, acts
 * through it and compares with the object's own member. Entries refer to the object they were
 * registered from, so the object has to outlive their use. The pool and the custom handler table
 * are shared by the whole process, so pool tests measure against counts taken first, and the
 * handler test accepts whichever slot it gets.
 */
#include "engine/core/KxPropertyList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxArray.h"
#include "engine/core/KxDtiSelecter.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxTree.h"

namespace {

class PropBase : public KxObject {
  KX_DECLARE_DTI(PropBase)
 public:
  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_U32>("a", this, &mA);
    list->addField<KX_PROP_F32>("b", this, &mB, KX_PROP_NO_TABLE | KX_PROP_NO_LIST);
  }
  u32 mA = 1;
  f32 mB = 2;
};

// Registers the base's entries first, so the list reads a, b, b, c from oldest to newest. The
// second "b" differs from the base's in type, field and flags, which lets a test tell which of the
// two a lookup returned.
class PropDerived : public PropBase {
  KX_DECLARE_DTI(PropDerived)
 public:
  void registerProperties(KxPropertyList* list) override {
    PropBase::registerProperties(list);
    list->addField<KX_PROP_S32>("b", this, &mB2, KX_PROP_NO_SAVE | KX_PROP_CONFIG);
    list->addField<KX_PROP_STRING>("c", this, &mC);
  }
  s32 mB2 = -3;
  KxString mC;
};

KX_DEFINE_DTI(PropBase, KxObject, 0);
KX_DEFINE_DTI(PropDerived, PropBase, 0);

// Walks from the oldest entry towards the newest, so the result is in registration order. It keeps
// the pointers that getName returns, not copies of the text.
std::vector<const char*> names(const KxPropertyList& list) {
  std::vector<const char*> out;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  return out;
}

// Plain fields of many types, registered in one list.
struct Values : KxObject {
  bool flag = false;
  u8 byte = 0;
  // Sits directly behind the one-byte field, so a write through "byte" that is wider than one byte
  // would change guard[0] from 0xAA.
  u8 guard[3] = {0xAA, 0xAA, 0xAA};
  u64 wide = 0;
  f32 real = 0;
  f64 dreal = 0;
  // Element i holds 10 + i, so a value read back tells which index was used: 14 can only come from
  // index 4.
  s32 ints[5] = {10, 11, 12, 13, 14};
  KxString text;
  const char* ctext = nullptr;
  KxColor color;
  KxVector3 vec3;
  KxRange range;
  KxRangeF rangef;
  KxRangeU16 range16;
  KxFloat3x3 f33;
  KxFloat4x3 f43;
  KxFloat3x4 f34;
  KxMatrix33 m33;
  KxHermiteCurve hermite;
  KxRect3DCollision quad;
  KxOscillator osc;
  KxObject* ref = nullptr;
  KxPropertyList inner;

  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_BOOL>("flag", this, &flag);
    l->addField<KX_PROP_U8>("byte", this, &byte);
    l->addField<KX_PROP_U64>("wide", this, &wide);
    l->addField<KX_PROP_F32>("real", this, &real);
    l->addField<KX_PROP_F64>("dreal", this, &dreal);
    // The array decays to a pointer in this call, so its length has to be passed separately and
    // must match the declaration of ints.
    l->addArray<KX_PROP_S32>("ints", this, ints, 5);
    l->addField<KX_PROP_STRING>("text", this, &text);
    l->addField<KX_PROP_CSTRING>("ctext", this, &ctext, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
    l->addField<KX_PROP_COLOR>("color", this, &color);
    l->addField<KX_PROP_VECTOR3>("vec3", this, &vec3);
    l->addField<KX_PROP_RANGE>("range", this, &range);
    l->addField<KX_PROP_RANGEF>("rangef", this, &rangef);
    l->addField<KX_PROP_RANGEU16>("range16", this, &range16);
    l->addField<KX_PROP_FLOAT3X3>("f33", this, &f33);
    l->addField<KX_PROP_FLOAT4X3>("f43", this, &f43);
    l->addField<KX_PROP_FLOAT3X4>("f34", this, &f34);
    l->addField<KX_PROP_MATRIX33>("m33", this, &m33);
    l->addField<KX_PROP_HERMITECURVE>("hermite", this, &hermite);
    l->addField<KX_PROP_RECT3D_COLLISION>("quad", this, &quad);
    l->addField<KX_PROP_OSCILLATOR>("osc", this, &osc);
    l->addField<KX_PROP_CLASSREF>("ref", this, &ref);
    l->addField<KX_PROP_PROPERTYLIST>("inner", this, &inner);
  }
};

class ValuesTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so values, array counts and selected indices
  // changed by one test do not reach the next.
  void SetUp() override { v.registerProperties(&list); }
  // Returns the same entry object on each call, so an index or count set through it remains for
  // later calls in that test. A missing name is reported here with the name that was asked for.
  KxProperty* p(const char* name) {
    KxProperty* e = list.findProperty(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  // Declared before the list because the entries refer to its fields: members are destroyed in
  // reverse order, so the list goes first.
  Values v;
  KxPropertyList list;
};

// Accessor entries, counting the calls that reach them.
class Gadget : public KxObject {
  KX_DECLARE_DTI(Gadget)
 public:
  void registerProperties(KxPropertyList* l) override {
    l->addAccessor<KX_PROP_U32>("level", this, &Gadget::getLevel, &Gadget::setLevel);
    // With no setter the entry can be read but writes have nowhere to go. The getter is virtual,
    // so a subclass can change the answer without registering anything again.
    l->addAccessor<KX_PROP_U32>("virtualLevel", this, &Gadget::virtualLevel, nullptr);
    l->addArrayAccessor<KX_PROP_F32>("samples", this, &Gadget::getSample, &Gadget::sampleCount,
                                     &Gadget::setSample, &Gadget::resizeSamples);
    // Shares the getter of "samples" but has no count function, which leaves the entry no way to
    // learn how many elements there are.
    l->addArrayAccessor<KX_PROP_F32>("uncounted", this, &Gadget::getSample, nullptr, nullptr, nullptr);
    l->addAccessor<KX_PROP_STRING>("label", this, &Gadget::getLabel, &Gadget::setLabel);
    l->addAccessor<KX_PROP_CSTRING>("tag", this, &Gadget::getTag, &Gadget::setTag);
    l->addAccessor<KX_PROP_VECTOR3>("pos", this, &Gadget::getPos, &Gadget::setPos);
    l->addAccessor<KX_PROP_MATRIX33>("xform", this, &Gadget::getXform, &Gadget::setXform);
    l->addEvent("poke", this, &Gadget::poke);
    l->addEvent32("push", this, &Gadget::push, 7);
    // The argument is 2 to the power 32, whose low 32 bits are all zero, so any cut to 32 bits on
    // the way would deliver 0.
    l->addEvent64("push64", this, &Gadget::push64, 0x100000000ull);
  }
  u32 getLevel() const { return mLevel; }
  void setLevel(u32 v) { mLevel = v; }
  virtual u32 virtualLevel() { return 1; }
  f32 getSample(u32 i) {
    // Counted before the range check, so a call with a bad index shows up too. The -1 below
    // differs from the 0 an entry gives by itself, which separates the two cases.
    ++mGetterCalls;
    return i < mSamples.size() ? mSamples[i] : -1;
  }
  u32 sampleCount() const { return u32(mSamples.size()); }
  void setSample(f32 v, u32 i) {
    if (i < mSamples.size()) mSamples[i] = v;
  }
  void resizeSamples(u32 n) { mSamples.resize(n); }
  const char* getLabel() { return mLabel.c_str(); }
  void setLabel(const KxString& s) { mLabel = s; }
  const char* getTag() { return mTag.c_str(); }
  void setTag(const char* t) { mTag = t; }
  KxVector3 getPos() { return mPos; }
  void setPos(const KxVector3& p) { mPos = p; }
  KxMatrix getXform() { return mXform; }
  void setXform(const KxMatrix& m) { mXform = m; }
  void poke() { ++mPokes; }
  void push(u32 v) { mPushed = v; }
  void push64(u64 v) { mPushed64 = v; }

  u32 mLevel = 5;
  std::vector<f32> mSamples;
  int mGetterCalls = 0;
  KxString mLabel;
  KxString mTag;
  KxVector3 mPos;
  KxMatrix mXform = KxMatrix::IDENTITY;
  int mPokes = 0;
  u32 mPushed = 0;
  u64 mPushed64 = 0;
};
KX_DEFINE_DTI(Gadget, KxObject, 0);

// Inherits the registration unchanged, so "virtualLevel" still holds a pointer to Gadget's member
// function. A call through such a pointer dispatches virtually and reaches this override, giving 2
// instead of 1.
class Gizmo : public Gadget {
  KX_DECLARE_DTI(Gizmo)
 public:
  u32 virtualLevel() override { return 2; }
};
KX_DEFINE_DTI(Gizmo, Gadget, 0);

}  // namespace

// ---- lists ----

TEST(KxPropertyList, RegistrationOrderAndLookupThroughAHierarchy) {
  PropDerived d;
  KxPropertyList list;
  d.registerProperties(&list);
  const std::vector<const char*> expect = {"a", "b", "b", "c"};
  ASSERT_EQ(list.getCount(), 4u);
  for (size_t i = 0; i < expect.size(); ++i) EXPECT_STREQ(names(list)[i], expect[i]);
  EXPECT_STREQ(list.getFirst()->getName(), "a");
  EXPECT_STREQ(list.getProperty(3)->getName(), "c");
  EXPECT_EQ(list.getProperty(4), nullptr);
  // The subclass's "b" is found first; the typed lookup reaches the base's.
  EXPECT_EQ(list.findProperty("b")->getType(), KX_PROP_S32);
  // The owner is the complete object even though the base class's code registered this entry.
  EXPECT_EQ(list.findProperty(KX_PROP_F32, "b")->getOwner(), &d);
  EXPECT_EQ(list.findProperty("missing"), nullptr);
  EXPECT_EQ(list.findProperty(KX_PROP_U8, "a"), nullptr);
  // Flags are carried as registered.
  EXPECT_EQ(list.findProperty(KX_PROP_F32, "b")->getFlags(), KX_PROP_NO_TABLE | KX_PROP_NO_LIST);
  EXPECT_EQ(list.findProperty("b")->getFlags(), KX_PROP_NO_SAVE | KX_PROP_CONFIG);

  // Three entries may refer to the same field; they are told apart by name and position only. With
  // a count of 3, index 2 is the last valid one and index 3 gives null.
  KxPropertyList three;
  PropBase b;
  three.addField<KX_PROP_U32>("a", &b, &b.mA);
  three.addField<KX_PROP_U32>("b", &b, &b.mA);
  three.addField<KX_PROP_U32>("c", &b, &b.mA);
  EXPECT_STREQ(three.getProperty(2)->getName(), "c");
  EXPECT_EQ(three.getProperty(3), nullptr);
}

TEST(KxPropertyList, CopyingWithAndWithoutAnAnchor) {
  PropBase o;
  KxPropertyList target, source;
  target.addField<KX_PROP_U32>("x", &o, &o.mA);
  target.addField<KX_PROP_U32>("y", &o, &o.mA, KX_PROP_NO_LIST);
  source.addField<KX_PROP_U32>("s1", &o, &o.mA);
  source.addField<KX_PROP_U32>("s2", &o, &o.mA);
  // A null anchor puts the copies at the oldest end and keeps the source's order, so x, y becomes
  // s1, s2, x, y.
  target.copyProperties(&source, nullptr);
  std::vector<const char*> n = names(target);
  ASSERT_EQ(n.size(), 4u);
  EXPECT_STREQ(n[0], "s1");
  EXPECT_STREQ(n[1], "s2");
  EXPECT_STREQ(n[2], "x");

  // After a named entry; after the newest the copy becomes the head.
  KxProperty* x = target.findProperty("x");
  // The copy goes directly after x on the newer side: s1, s2, x, y becomes s1, s2, x, s2, y.
  target.copyProperty(source.findProperty("s2"), x);
  n = names(target);
  EXPECT_STREQ(n[3], "s2");
  EXPECT_STREQ(n[4], "y");
  // Now two entries are called "y". The lookup below returns the copy because it is the newest,
  // and the copy has taken over the flags of its model.
  KxProperty* head = target.copyProperty(target.findProperty("y"), target.getNewest());
  EXPECT_EQ(target.getNewest(), head);
  EXPECT_EQ(target.findProperty("y"), head);
  EXPECT_EQ(head->getFlags(), KX_PROP_NO_LIST);

  KxPropertyList empty;
  empty.copyProperty(x, nullptr);
  EXPECT_EQ(empty.getCount(), 1u);
  EXPECT_EQ(empty.getFirst(), empty.getNewest());
  empty.copyProperties(&empty, nullptr);  // refused: it would walk its own copies
  EXPECT_EQ(empty.getCount(), 1u);
}

TEST(KxPropertyList, PoolReusesReturnedEntries) {
  // The pool serves the whole process and other lists may hold entries, so the test compares with
  // these starting counts instead of fixed numbers.
  const u32 blocks = KxPropertyList::getPoolBlockCount(), live = KxPropertyList::getPoolLiveCount();
  PropBase o;
  for (int i = 0; i < 10000; ++i) {
    KxPropertyList list;
    // Across all rounds this takes 200000 entries, but at most 20 at a time. If a list's
    // destructor kept its entries, the live count would climb by 20 a round.
    for (int k = 0; k < 20; ++k) list.addField<KX_PROP_U32>("e", &o, &o.mA);
  }
  EXPECT_EQ(KxPropertyList::getPoolBlockCount(), blocks);
  EXPECT_EQ(KxPropertyList::getPoolLiveCount(), live);
}

TEST(KxPropertyList, PoolGrowsByBlocksAndFreesThemWhenIdle) {
  PropBase o;
  const u32 capacity = KxPropertyList::getPoolCapacity(), blocks = KxPropertyList::getPoolBlockCount();
  EXPECT_GE(capacity, KxPropertyList::kStaticPoolEntries);
  // Held by pointer so that the list can be destroyed in the middle of the test, which is what
  // hands its entries back.
  auto held = std::make_unique<KxPropertyList>();
  while (KxPropertyList::getPoolLiveCount() < capacity) ASSERT_NE(held->addField<KX_PROP_U32>("e", &o, &o.mA), nullptr);
  EXPECT_EQ(KxPropertyList::getPoolBlockCount(), blocks);
  // The pool is exactly full at this point, so this single entry forces a new block, and the
  // capacity rises by one block's worth of entries.
  held->addField<KX_PROP_U32>("one more", &o, &o.mA);
  EXPECT_EQ(KxPropertyList::getPoolBlockCount(), blocks + 1);
  EXPECT_EQ(KxPropertyList::getPoolCapacity(), capacity + KxPropertyList::kPoolBlockEntries);
  EXPECT_FALSE(KxPropertyList::freePoolBlocks());  // entries are still held
  // Entries held by lists outside this test. Blocks can be released only when nothing is live, so
  // the second half runs only if this is 0.
  const u32 others = KxPropertyList::getPoolLiveCount() - held->getCount();
  // Must come before the release below, which is refused while these entries are live.
  held.reset();
  if (others == 0) {
    EXPECT_TRUE(KxPropertyList::freePoolBlocks());
    // One block remains after the release whatever the count was at the start, and the next list
    // shows that the pool still hands out entries.
    EXPECT_EQ(KxPropertyList::getPoolBlockCount(), 1u);
    KxPropertyList again;
    EXPECT_NE(again.addField<KX_PROP_U32>("after", &o, &o.mA), nullptr);
  }
}

// Each thread has its own object and lists, so the pool is the only thing they share. Together
// they take and return 4 * 5000 * 4 = 80000 entries.
TEST(KxPropertyList, PoolIsSharedByThreads) {
  const u32 live = KxPropertyList::getPoolLiveCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      PropDerived d;
      for (int i = 0; i < 5000; ++i) {
        KxPropertyList list;
        d.registerProperties(&list);
        if (list.getCount() != 4) std::abort();
      }
    });
  // The live count is meaningful only after every thread has ended; before that it would include
  // entries of lists still in use.
  for (auto& t : threads) t.join();
  EXPECT_EQ(KxPropertyList::getPoolLiveCount(), live);
}

// ---- the type table ----

TEST(KxProperty, TypeTable) {
  EXPECT_STREQ(KxProperty::getTypeName(128), "custom");
  EXPECT_STREQ(KxProperty::getTypeName(140), "custom");
  EXPECT_STREQ(KxProperty::getTypeName(44), "Plane");
  EXPECT_STREQ(KxProperty::getTypeName(53), "ellpsoid");
  EXPECT_STREQ(KxProperty::getTypeName(74), "event64");
  // Codes 128 and above share the name "custom", but only 128 has a size. The reverse lookup of
  // that name further down gives 128.
  EXPECT_EQ(KxProperty::getTypeSize(128), 8u);
  EXPECT_EQ(KxProperty::getTypeSize(129), 0u);
  EXPECT_EQ(KxProperty::getTypeSize(0), 0u);
  EXPECT_EQ(KxProperty::getTypeSize(KX_PROP_OSCILLATOR), 8u);
  EXPECT_EQ(KxProperty::getTypeSize(KX_PROP_RECT3D_COLLISION), 160u);
  EXPECT_EQ(KxProperty::getTypeSize(KX_PROP_FLOAT3X3), 36u);
  EXPECT_EQ(KxProperty::getTypeByName("vector3"), 20);
  EXPECT_EQ(KxProperty::getTypeByName("custom"), 128);
  EXPECT_EQ(KxProperty::getTypeByName("nothing"), 0);
  EXPECT_EQ(KxProperty::getTypeByName(nullptr), 0);
  // Round trip of every built-in code through its name. It holds only while the names are
  // distinct, since two codes with one name could not both come back. An unknown name gives 0, so
  // code 0 also passes when its name is not found.
  for (u32 code = 0; code < KX_PROP_BUILTIN_COUNT; ++code)
    EXPECT_EQ(KxProperty::getTypeByName(KxProperty::getTypeName(code)), code);
}

// ---- values through plain fields ----

TEST_F(ValuesTest, TypedPairsActOnlyOnTheirOwnType) {
  p("byte")->setU8(200);
  EXPECT_EQ(v.byte, 200);
  // A setter of the wrong type is dropped, not narrowed: the byte stays 200 instead of becoming
  // 255. The getter of the wrong type likewise gives 0, not 200.
  p("byte")->setU32(0xFFFFFFFF);  // no wider write over the neighbours
  EXPECT_EQ(v.byte, 200);
  EXPECT_EQ(v.guard[0], 0xAA);
  EXPECT_EQ(p("byte")->getU32(), 0u);
  p("wide")->setU64(0x123456789ull);
  EXPECT_EQ(p("wide")->getU64(), 0x123456789ull);
  EXPECT_EQ(p("real")->getF64(), 0.0);
}

TEST_F(ValuesTest, ArrayIndexIsCheckedAndCountsOnlyShrink) {
  KxProperty* ints = p("ints");
  EXPECT_TRUE(ints->getFlags() & KX_PROP_IS_ARRAY);
  // The index is stored in the entry and picks the element for the reads and writes that follow,
  // until it is set again.
  ints->setIndex(4);
  EXPECT_EQ(ints->getS32(), 14);
  ints->setS32(40);
  EXPECT_EQ(v.ints[4], 40);
  ints->setIndex(5);  // one past the end
  EXPECT_EQ(ints->getS32(), 0);
  ints->setS32(99);
  EXPECT_EQ(ints->getArrayCount(), 5u);
  // For a plain array the count can go down but not up, because the storage is fixed: 8 is refused
  // and leaves 5, while 3 is accepted.
  ints->setArrayCount(8);
  EXPECT_EQ(ints->getArrayCount(), 5u);
  ints->setArrayCount(3);
  EXPECT_EQ(ints->getArrayCount(), 3u);
  // ints[3] still holds 13 in memory, but with the count lowered to 3 the last valid index is 2,
  // so the read gives 0.
  ints->setIndex(3);
  EXPECT_EQ(ints->getS32(), 0);
  KxProperty* single = p("real");
  single->setIndex(1);  // a single field has element 0 only
  single->setF32(5);
  EXPECT_EQ(v.real, 0.0f);
}

TEST_F(ValuesTest, IntegerAndFloatViews) {
  v.real = -2.7f;
  // Conversion truncates towards zero: -2.7 gives -2, where rounding down would give -3.
  EXPECT_EQ(p("real")->getInteger(), -2);
  v.real = 1e30f;
  EXPECT_EQ(p("real")->getInteger(), INT64_MAX);  // saturates instead of overflowing
  EXPECT_EQ(p("vec3")->getInteger(), 0);
  p("wide")->setInteger(-1);
  EXPECT_EQ(v.wide, ~0ull);
  p("byte")->setInteger(300);
  // Only the low eight bits are kept: 300 - 256 = 44.
  EXPECT_EQ(v.byte, 44);
  p("flag")->setInteger(5);
  EXPECT_TRUE(v.flag);
  EXPECT_EQ(p("flag")->getInteger(), 1);
  std::memset(&v.flag, 2, 1);  // a stray byte still reads as a bool
  EXPECT_EQ(p("flag")->getInteger(), 1);
  p("dreal")->setInteger(-3);
  EXPECT_EQ(v.dreal, -3.0);
  p("dreal")->setFloat(0.5f);
  EXPECT_EQ(p("dreal")->getFloat(), 0.5f);
  // The float view does not convert integer fields. The byte keeps 44 from the earlier write, and
  // reading it as a float gives 0.
  p("byte")->setFloat(9);
  EXPECT_EQ(v.byte, 44);
  EXPECT_EQ(p("byte")->getFloat(), 0.0f);
}

TEST_F(ValuesTest, Vector4View) {
  KxProperty* c = p("color");
  // Channels are limited to 0..1, scaled by 255 and truncated: 1.5 becomes 255, 0.5 * 255 = 127.5
  // becomes 127, and -0.2 becomes 0.
  c->setVector4({1.5f, 0.5f, 0, -0.2f});
  EXPECT_EQ(v.color, KxColor(255, 127, 0, 0));
  EXPECT_EQ(c->getVector4().x, 1.0f);
  KxProperty* r = p("range");
  // The vector carries two end points, while the field stores start and length. Reversed ends are
  // put in order, so 10 and 4 are stored as start 4, length 6 and read back as 4 and 10.
  r->setVector4({10, 4, 0, 0});
  EXPECT_EQ(v.range.start, 4);
  EXPECT_EQ(v.range.length, 6);
  EXPECT_EQ(r->getVector4(), KxVector4(4, 10, 0, 0));
  p("rangef")->setVector4({2.5f, 7, 0, 0});
  EXPECT_EQ(p("rangef")->getVector4(), KxVector4(2.5f, 7, 0, 0));
  p("range16")->setVector4({300, 100, 0, 0});
  EXPECT_EQ(v.range16.start, 100);
  EXPECT_EQ(v.range16.length, 200);
  KxVector3 padded(1, 2, 3);
  // A nonzero pad shows that the setter clears it; a plain copy of the vector would bring the 7
  // along.
  padded.pad = 7;
  p("vec3")->setVector3(padded);
  EXPECT_EQ(v.vec3.pad, 0.0f);
  EXPECT_EQ(p("vec3")->getVector4(), KxVector4(1, 2, 3, 0));
  EXPECT_EQ(p("text")->getVector4(), KxVector4::ZERO);
}

TEST_F(ValuesTest, MatrixShapesConvert) {
  v.f33 = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  const KxMatrix a = p("f33")->getMatrix();
  // A shape without the fourth column or row gets it from the identity, so the 3x3 ends each row
  // with 0 and adds 0, 0, 0, 1.
  EXPECT_EQ(a, KxMatrix(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
  v.f43 = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
  EXPECT_EQ(p("f43")->getMatrix(), KxMatrix(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1));
  const KxMatrix full(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // This shape has three rows of four, so 13 to 16 are dropped and the last row reads back as 0,
  // 0, 0, 1.
  p("f34")->setMatrix(full);
  EXPECT_EQ(p("f34")->getMatrix(), KxMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1));
  p("m33")->setMatrix(full);  // rows 0, 1 and the translation row
  // The third stored row is 13, 14, 1: x and y come from the translation row and z is set to 1,
  // not taken from the 15 or 11 of the source. Reading puts the row back as the translation and
  // makes the z axis 0, 0, 1, 0.
  EXPECT_EQ(v.m33.row[2].z, 1.0f);
  EXPECT_EQ(v.m33.row[0].pad, 0.0f);
  EXPECT_EQ(p("m33")->getMatrix(), KxMatrix(1, 2, 0, 0, 5, 6, 0, 0, 0, 0, 1, 0, 13, 14, 0, 1));
  p("hermite")->setMatrix(full);
  EXPECT_EQ(v.hermite.y[7], 16.0f);
  EXPECT_EQ(p("hermite")->getMatrix(), full);
  // An entry that holds no matrix reads as the identity, not as zeros.
  EXPECT_EQ(p("text")->getMatrix(), KxMatrix::IDENTITY);
}

TEST_F(ValuesTest, WritesClearThePadsOfThreeVectorsOnly) {
  KxRect3DCollision q;
  std::memset(static_cast<void*>(&q), 0x3f, sizeof q);  // every lane about 0.75
  p("quad")->setRect3DCollision(q);
  const f32* lanes = reinterpret_cast<const f32*>(&v.quad);
  // Ten rows of four floats cover the 160 bytes of the type. Lane row * 4 + 3 is the fourth of
  // each row; rows 4 and 7 keep real data there, at lanes 19 and 31.
  for (int row = 0; row < 10; ++row) {
    const bool vector = row != 4 && row != 7;  // the plane's distance and the length pair stay
    EXPECT_EQ(lanes[row * 4 + 3] == 0.0f, vector) << row;
  }
  EXPECT_NE(v.quad.plane.dist, 0.0f);
  EXPECT_NE(v.quad.lenV, 0.0f);
}

TEST_F(ValuesTest, StringsShareAndCopyIntoTheirOwnBuffers) {
  const KxString hello("hello");
  p("text")->setString(hello);
  EXPECT_EQ(v.text.getBuffer(), hello.getBuffer());
  // Setting a string shares the buffer, so there are two holders: hello and the field. Assigning
  // the empty string drops the field's share again.
  EXPECT_EQ(hello.getBuffer()->count.load(), 2u);
  p("text")->setString(KxString());
  EXPECT_EQ(hello.getBuffer()->count.load(), 1u);
  EXPECT_STREQ(p("text")->getString(), "");
  EXPECT_STREQ(p("ctext")->getString(), "");  // a null pointer reads as empty
  const char* fixed = "fixed";
  v.ctext = fixed;
  // Both sides are plain char pointers, so this compares addresses, not text: the entry returns
  // the very pointer stored in the field.
  EXPECT_EQ(p("ctext")->getString(), fixed);
  p("ctext")->setString(hello);  // a plain cstring keeps its pointer
  EXPECT_EQ(v.ctext, fixed);

  Values other;
  KxPropertyList otherList;
  other.registerProperties(&otherList);
  v.text = "copied";
  KxProperty::copyValue(otherList.findProperty("text"), p("text"));
  EXPECT_STREQ(other.text.c_str(), "copied");
  // Unlike setString, copying a value between entries gives the target a buffer of its own, so the
  // two objects do not share text afterwards.
  EXPECT_NE(other.text.getBuffer(), v.text.getBuffer());
}

TEST_F(ValuesTest, CopyNeedsTheSameType) {
  Values other;
  KxPropertyList otherList;
  other.registerProperties(&otherList);
  v.ints[0] = 77;
  v.byte = 9;
  KxProperty::copyValue(otherList.findProperty("ints"), p("ints"));
  EXPECT_EQ(other.ints[0], 77);
  KxProperty::copyValue(otherList.findProperty("byte"), p("ints"));  // s32 into u8: nothing
  EXPECT_EQ(other.byte, 0);
  // The last of the nine floats, so a copy that stopped short of the full 36 bytes would miss it.
  v.f33.m[2][2] = 4;
  KxProperty::copyValue(otherList.findProperty("f33"), p("f33"));
  EXPECT_EQ(other.f33.m[2][2], 4.0f);
  v.ref = &v;
  KxProperty::copyValue(otherList.findProperty("ref"), p("ref"));  // references are not copied
  EXPECT_EQ(other.ref, nullptr);
}

TEST_F(ValuesTest, OscillatorRecordsGetTheirUpdateBack) {
  KxOscillator stored;
  stored.mWave = KxOscillator::TRIANGLE;
  stored.mAmplitude = 1;
  stored.mPeriod = 1;
  stored.mSpeed = 1;
  std::memset(static_cast<void*>(&stored.mUpdate), 0, sizeof stored.mUpdate);  // as read from a file
  // The record arrives without a usable update function, so the setter has to bind the one that
  // fits the wave. This must happen before restart, which calls through that member.
  p("osc")->setOscillator(stored);
  v.osc.restart();  // calls the bound update
  EXPECT_EQ(v.osc.mUpdate, &KxOscillator::updateTriangle);
  EXPECT_EQ(v.osc.mValue, 1.0f);
}

TEST_F(ValuesTest, ClassReferencesAndEmbeddedObjects) {
  KxProperty* ref = p("ref");
  ref->setClass(&v);
  EXPECT_EQ(v.ref, &v);
  EXPECT_EQ(ref->getClass(), &v);

  // An array of embedded objects steps by the class size of its record.
  PropBase items[3];
  KxPropertyList l;
  KxProperty* e = l.addArray<KX_PROP_CLASS>("items", &v, items, 3);
  // The third object starts two whole PropBase sizes after the first; a step of any other size
  // would give an address inside or between objects.
  e->setIndex(2);
  EXPECT_EQ(e->getClass(), &items[2]);
  e->setClass(&v);  // the embedded object cannot be re-pointed
  EXPECT_EQ(e->getClass(), &items[2]);
  EXPECT_EQ(items[2].getDTI(), &PropBase::DTI);
  e->setIndex(3);
  EXPECT_EQ(e->getClass(), nullptr);
}

TEST_F(ValuesTest, PropertyListEntries) {
  PropBase o;
  v.inner.addField<KX_PROP_U32>("first", &o, &o.mA);
  KxProperty* inner = p("inner");
  inner->setIndex(0);
  EXPECT_STREQ(inner->getProperty().getName(), "first");
  // Past the end a new newest entry is linked; inside, the links are kept.
  KxProperty value{};
  KxPropertyList scratch;
  // The model is linked in a different list. Its name, type and target are copied, but its links
  // must not be, or the inner list would run into scratch.
  KxProperty* model = scratch.addField<KX_PROP_F32>("second", &o, &o.mB);
  inner->setIndex(1);
  // Index 1 equals the current count of 1, so the entry is appended. The same call with index 0
  // below replaces the contents of the first entry in place and leaves the count alone.
  inner->setProperty(*model);
  ASSERT_EQ(v.inner.getCount(), 2u);
  EXPECT_STREQ(v.inner.getNewest()->getName(), "second");
  EXPECT_EQ(v.inner.getNewest()->getOlder(), v.inner.getFirst());
  inner->setIndex(0);
  inner->setProperty(*model);
  EXPECT_STREQ(v.inner.getFirst()->getName(), "second");
  EXPECT_EQ(v.inner.getFirst()->getNewer(), v.inner.getNewest());
  (void)value;
}

// ---- accessor entries ----

TEST(KxPropertyAccessor, GettersSettersAndCounts) {
  Gizmo g;
  KxPropertyList list;
  g.registerProperties(&list);
  KxProperty* level = list.findProperty("level");
  // Registration passed no flags; the accessor flag is added by the list itself.
  EXPECT_EQ(level->getFlags(), KX_PROP_ACCESSOR);
  EXPECT_EQ(level->getU32(), 5u);
  level->setInteger(9);
  EXPECT_EQ(g.mLevel, 9u);
  EXPECT_EQ(list.findProperty("virtualLevel")->getU32(), 2u);  // through the object's table
  list.findProperty("virtualLevel")->setU32(4);                 // no setter: nothing

  KxProperty* samples = list.findProperty("samples");
  EXPECT_EQ(samples->getFlags(), KX_PROP_ACCESSOR | KX_PROP_IS_ARRAY);
  EXPECT_EQ(samples->getF32(), 0.0f);  // count 0: the getter is not asked
  EXPECT_EQ(g.mGetterCalls, 0);
  // Reaches resizeSamples, so unlike a plain array an accessor array can grow. The entry keeps no
  // count of its own: the next call asks sampleCount.
  samples->setArrayCount(3);
  EXPECT_EQ(samples->getArrayCount(), 3u);
  samples->setIndex(2);
  samples->setF32(1.5f);
  EXPECT_EQ(samples->getF32(), 1.5f);
  EXPECT_EQ(g.mGetterCalls, 1);
  samples->setIndex(3);
  // Index 3 is past the count, so the entry answers 0 without asking; the getter would have
  // returned -1 and raised the call count to 2.
  EXPECT_EQ(samples->getF32(), 0.0f);
  EXPECT_EQ(g.mGetterCalls, 1);
  KxProperty* uncounted = list.findProperty("uncounted");
  EXPECT_EQ(uncounted->getArrayCount(), 0u);
  uncounted->setArrayCount(5);  // no resize function
  EXPECT_EQ(g.mSamples.size(), 3u);

  KxProperty* label = list.findProperty("label");
  label->setString(KxString("named"));
  EXPECT_STREQ(g.mLabel.c_str(), "named");
  EXPECT_STREQ(label->getString(), "named");
  KxProperty* tag = list.findProperty("tag");
  tag->setString(KxString());  // the setter gets the empty text, never null
  EXPECT_TRUE(g.mTag.empty());
  tag->setString(KxString("t1"));
  EXPECT_STREQ(tag->getString(), "t1");

  KxVector3 padded(1, 2, 3);
  padded.pad = 9;
  list.findProperty("pos")->setVector3(padded);
  EXPECT_EQ(g.mPos.pad, 0.0f);
  const KxMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // The plain field of this same type keeps only part of a matrix, while the accessor pair
  // receives and returns all sixteen values.
  list.findProperty("xform")->setMatrix(m);  // accessors pass the matrix whole
  EXPECT_EQ(g.mXform, m);
  EXPECT_EQ(list.findProperty("xform")->getMatrix(), m);
}

TEST(KxPropertyAccessor, Events) {
  Gadget g;
  KxPropertyList list;
  g.registerProperties(&list);
  list.findProperty("poke")->callEvent();
  EXPECT_EQ(g.mPokes, 1);
  KxProperty* push = list.findProperty("push");
  push->callEvent();
  EXPECT_EQ(g.mPushed, 7u);
  push->setArrayCount(11);  // an event's count is its argument
  push->callEvent();
  EXPECT_EQ(g.mPushed, 11u);
  list.findProperty("push64")->callEvent();
  EXPECT_EQ(g.mPushed64, 0x100000000ull);
  list.findProperty("level")->callEvent();  // not an event
  EXPECT_EQ(g.mPokes, 1);
}

TEST(KxPropertyAccessor, NamedPropertiesOfAnObject) {
  Gadget g;
  Values v;
  g.setPropertyU32("level", 12);
  EXPECT_EQ(g.mLevel, 12u);
  // The entry called "level" holds a u32, so a float write finds no match and the level stays 12.
  g.setPropertyF32("level", 1);  // the type must match as well
  EXPECT_EQ(g.mLevel, 12u);
  v.setPropertyBool("flag", true);
  v.setPropertyU8("byte", 3);
  v.setPropertyF32("real", 2.5f);
  EXPECT_TRUE(v.flag);
  EXPECT_EQ(v.byte, 3);
  EXPECT_EQ(v.real, 2.5f);
  EXPECT_EQ(g.getPropertyVector4("nothing"), KxVector4::ZERO);
}

// ---- custom types ----

namespace {
// Presents a KxString as a single text pair. The pair points into the string itself and is valid
// only until that string is changed or destroyed.
class PairHandler : public KxCustomPropertyHandler {
 public:
  const char* getTypeName() const override { return "kxtest-pair"; }
  u32 read(KxProperty* p, KxPropertyTextPair* pairs, u32 capacity) override {
    if (capacity < 1) return 0;
    pairs[0] = {"value", static_cast<KxString*>(p->getElementAddress())->c_str()};
    return 1;
  }
  // Accepts exactly one pair, the form read produces; any other count leaves the string as it was.
  void write(KxProperty* p, const KxPropertyTextPair* pairs, u32 count) override {
    if (count == 1) *static_cast<KxString*>(p->getElementAddress()) = pairs[0].value;
  }
};
}  // namespace

TEST(KxPropertyCustom, TypesFollowTheHandlerSlots) {
  PropBase o;
  KxString a("alpha"), b;
  KxPropertyList list;
  KxProperty* unknown = list.newProperty();
  // A type name without a handler still gives a usable entry, which falls back to the first custom
  // code.
  unknown->initCustom("unknown", &o, &a, "no-such-type", 0, 0);
  EXPECT_EQ(unknown->getType(), KX_PROP_CUSTOM);
  EXPECT_EQ(KxProperty::getCustomHandler(KX_PROP_U32), nullptr);

  // Static because the table keeps the pointer, as the lookup below shows, so the handler has to
  // live longer than this test.
  static PairHandler handler;
  ASSERT_TRUE(KxProperty::registerCustomHandler(&handler));
  EXPECT_EQ(KxProperty::findCustomHandler("kxtest-pair"), &handler);
  EXPECT_EQ(KxProperty::findCustomHandler("no-such-type"), nullptr);
  KxProperty* src = list.newProperty();
  src->initCustom("src", &o, &a, "kxtest-pair", KX_PROP_NO_SAVE, 0);
  KxProperty* dst = list.newProperty();
  dst->initCustom("dst", &o, &b, "kxtest-pair", 0, 0);
  EXPECT_GE(src->getType(), KX_PROP_CUSTOM);
  EXPECT_EQ(KxProperty::getCustomHandler(src->getType()), &handler);
  EXPECT_EQ(src->getFlags(), KX_PROP_NO_SAVE);
  KxProperty::copyValue(dst, src);
  // Only the handler of slot 0 copies values.
  EXPECT_EQ(b == a, src->getType() == KX_PROP_CUSTOM);
}

// ---- the engine's own lists ----

TEST(KxPropertyLists, EngineClassesListTheirFieldsWithTheirFlags) {
  struct Row {
    const char* name;
    u16 type;
    u16 flags;
  };
  // Compares entries in registration order. The count is asserted first, so the walk cannot run
  // off the end of a shorter list; that assertion leaves only this lambda, and the remaining
  // classes are still checked.
  auto check = [](KxObject* object, std::vector<Row> rows) {
    KxPropertyList list;
    object->registerProperties(&list);
    ASSERT_EQ(list.getCount(), rows.size()) << object->getDTI()->getName();
    KxProperty* p = list.getFirst();
    for (const Row& r : rows) {
      EXPECT_STREQ(p->getName(), r.name);
      EXPECT_EQ(p->getType(), r.type) << r.name;
      EXPECT_EQ(p->getFlags(), r.flags) << r.name;
      p = p->getNewer();
    }
  };
  check(gKxMemoryRoot->getDefaultAllocator(),
        {{"mName", KX_PROP_CSTRING, 0x3}, {"mType", KX_PROP_U16, 0x1}, {"mAttr", KX_PROP_U16, 0},
         {"mTotalSize", KX_PROP_U64, 0x1}, {"mUsedSize", KX_PROP_U64, 0x1}, {"mMaxUsedSize", KX_PROP_U64, 0x1},
         {"Total", KX_PROP_U32, 0x81}, {"Used", KX_PROP_U32, 0x81}, {"Avail", KX_PROP_U32, 0x81},
         {"Map", KX_PROP_U32, 0x80}});
  KxArray array;
  check(&array, {{"mAutoDelete", KX_PROP_BOOL, 0}, {"mLength", KX_PROP_U32, 0x3}, {"mpArray", KX_PROP_CLASSREF, 0xa0}});
  KxTree tree;
  check(&tree, {{"mpRoot", KX_PROP_CLASSREF, 0}});
  KxTree::Node node;
  check(&node, {{"mpObject", KX_PROP_CLASSREF, 0x4}, {"mpParent", KX_PROP_CLASSREF, 0x10},
                {"mpChild", KX_PROP_CLASSREF, 0}, {"mpBack", KX_PROP_CLASSREF, 0x10},
                {"mpNext", KX_PROP_CLASSREF, 0}});
  KxDtiSelecter selecter;
  check(&selecter, {{"DtiDropDownList", KX_PROP_U32, 0x82}, {"EditDtiName", KX_PROP_STRING, 0x81},
                    {"EditDtiID", KX_PROP_U32, 0x83}});

  // The allocator's statistics read through their entries.
  KxAllocator* a = gKxMemoryRoot->getDefaultAllocator();
  KxPropertyList list;
  a->registerProperties(&list);
  EXPECT_STREQ(list.findProperty("mName")->getString(), "Default");
  // One entry is 64 bits wide and the other 32, so only the low halves are compared.
  EXPECT_EQ(u64(list.findProperty("mUsedSize")->getInteger()) & 0xffffffffu,
            list.findProperty("Used")->getU32() & 0xffffffffu);
}

// ---- the generic views over every type they convert ----

namespace {
// One field for each type the integer and vector views are tried on, including some that a view
// must leave alone.
struct Numbers : KxObject {
  bool b = false;
  u8 u8v = 0;
  u16 u16v = 0;
  u32 u32v = 0;
  u64 u64v = 0;
  s8 s8v = 0;
  s16 s16v = 0;
  s32 s32v = 0;
  s64 s64v = 0;
  f32 f32v = 0;
  f64 f64v = 0;
  KxFloat2 f2;
  KxVector2 v2;
  KxFloat3 f3;
  KxFloat4 f4;
  KxVector4 v4;
  KxQuaternion q;
  KxEaseCurve ease;
  KxSphere sphere;
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_BOOL>("bool", this, &b);
    l->addField<KX_PROP_U8>("u8", this, &u8v);
    l->addField<KX_PROP_U16>("u16", this, &u16v);
    l->addField<KX_PROP_U32>("u32", this, &u32v);
    l->addField<KX_PROP_U64>("u64", this, &u64v);
    l->addField<KX_PROP_S8>("s8", this, &s8v);
    l->addField<KX_PROP_S16>("s16", this, &s16v);
    l->addField<KX_PROP_S32>("s32", this, &s32v);
    l->addField<KX_PROP_S64>("s64", this, &s64v);
    l->addField<KX_PROP_F32>("f32", this, &f32v);
    l->addField<KX_PROP_F64>("f64", this, &f64v);
    l->addField<KX_PROP_FLOAT2>("float2", this, &f2);
    l->addField<KX_PROP_VECTOR2>("vector2", this, &v2);
    l->addField<KX_PROP_FLOAT3>("float3", this, &f3);
    l->addField<KX_PROP_FLOAT4>("float4", this, &f4);
    l->addField<KX_PROP_VECTOR4>("vector4", this, &v4);
    l->addField<KX_PROP_QUATERNION>("quaternion", this, &q);
    l->addField<KX_PROP_EASECURVE>("easecurve", this, &ease);
    l->addField<KX_PROP_SPHERE>("sphere", this, &sphere);
  }
};
}  // namespace

TEST(KxPropertyViews, IntegersThroughEveryWidth) {
  struct Case {
    const char* name;
    s32 set;
    s64 get;  // what getInteger reads back
  };
  // Values outside a type's range wrap: 70000 in a u16 gives 4464, 200 in an s8 gives -56 and
  // -40000 in an s16 gives 25536. The u32 reads back as 4294967295 because it is widened without a
  // sign, and any nonzero value makes the bool 1.
  const Case cases[] = {
      {"bool", -7, 1},          {"u8", -1, 255},     {"u16", 70000, 70000 - 65536},
      {"u32", -1, 0xFFFFFFFF},  {"u64", -2, -2},     {"s8", 200, 200 - 256},
      {"s16", -40000, -40000 + 65536}, {"s32", -123456, -123456}, {"s64", -9, -9},
      {"f32", -5, -5},          {"f64", 1 << 30, 1 << 30},
      {"float2", 4, 0},  // not an integer type: nothing written, 0 read
  };
  Numbers n;
  KxPropertyList list;
  n.registerProperties(&list);
  for (const Case& c : cases) {
    KxProperty* p = list.findProperty(c.name);
    p->setInteger(c.set);
    EXPECT_EQ(p->getInteger(), c.get) << c.name;
  }
  // The check by getInteger is backed up on the raw field: without sign extension the upper 32
  // bits would be 0 and the field would hold 4294967294.
  EXPECT_EQ(n.u64v, ~u64(1));  // sign-extended
  EXPECT_EQ(n.f2.v[0], 0.0f);
}

TEST(KxPropertyViews, Vector4ThroughEveryShape) {
  struct Case {
    const char* name;
    KxVector4 read;  // after setVector4(1, 2, 3, 4)
  };
  // Components a shape lacks are dropped on writing and read as 0, so a float3 loses the 4. A
  // sphere uses the fourth component as its radius. The quaternion and the u32 have no vector view
  // and read as zero.
  const Case cases[] = {
      {"float2", {1, 2, 0, 0}},  {"vector2", {1, 2, 0, 0}}, {"float3", {1, 2, 3, 0}},
      {"float4", {1, 2, 3, 4}},  {"vector4", {1, 2, 3, 4}}, {"easecurve", {1, 2, 0, 0}},
      {"sphere", {1, 2, 3, 4}},  {"quaternion", {0, 0, 0, 0}}, {"u32", {0, 0, 0, 0}},
  };
  Numbers n;
  KxPropertyList list;
  n.registerProperties(&list);
  for (const Case& c : cases) {
    KxProperty* p = list.findProperty(c.name);
    p->setVector4({1, 2, 3, 4});
    EXPECT_EQ(p->getVector4(), c.read) << c.name;
  }
  EXPECT_EQ(n.ease.p2, 2.0f);
  EXPECT_EQ(n.sphere.r, 4.0f);
  EXPECT_EQ(n.q, KxQuaternion());  // not a vector4 shape: left alone
}
