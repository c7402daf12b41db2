// The collision library's registered helpers: class references, the object
// array with an element class, lists, function holders and data buffers.
#include "engine/geometry/KxCollisionUtil.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxAllocatorTestSupport.h"

using namespace KxCollisionUtil;

namespace {

// Element classes: a base the owners ask for, a concrete one under it, one
// abstract under it and one foreign to it. Each counts its lives.
struct Lives {
  // Counts runs of the UtilPart constructor, so a UtilBolt adds one as well. Tests set it back to
  // 0 just before the step they measure.
  static inline int made = 0;
  // Holds the tags in order of destruction, which lets a test check both which parts died and in
  // what sequence.
  static inline std::vector<int> deleted;
};

class UtilPart : public KxObject {
  KX_DECLARE_DTI(UtilPart)
 public:
  UtilPart() { ++Lives::made; }
  // The tag is read at the moment of death, so a part that was never tagged is recorded as 0.
  ~UtilPart() override { Lives::deleted.push_back(mTag); }
  // Listing the tag is what carries it through an object file; the round trip below reads it back
  // from there.
  void registerProperties(KxPropertyList* list) override { list->addField<KX_PROP_S32>("mTag", this, &mTag); }
  s32 mTag = 0;
};

class UtilBolt : public UtilPart {
  KX_DECLARE_DTI(UtilBolt)
};

// Nothing in the C++ class prevents making one. It is the KX_DTI_ABSTRACT flag in its record below
// that leaves it without a factory.
class UtilSketch : public UtilPart {
  KX_DECLARE_DTI(UtilSketch)
};

// Derives straight from KxObject and so falls outside the UtilPart base. It needs its own counter
// because Lives does not see it.
class UtilForeign : public KxObject {
  KX_DECLARE_DTI(UtilForeign)
 public:
  UtilForeign() { ++made; }
  static inline int made = 0;
};

// Its factory refuses once its budget is spent, as a full heap would.
class UtilScarce : public UtilPart {
  KX_DECLARE_DTI(UtilScarce)
 public:
  static inline int budget = 0;
  // The budget drops on a refusal too. Starting from 2, the calls see 2 and 1 and succeed, then
  // see 0 and return null, leaving -1.
  static KxObject* create(const KxDTI*) { return budget-- > 0 ? new UtilScarce : nullptr; }
};

// An owner that lists its array's element class, as the collision units do.
class UtilOwner : public KxObject {
  KX_DECLARE_DTI(UtilOwner)
 public:
  UtilOwner() {
    mArray.setAutoDelete(true);
    mArray.setAutoCreate(true);
    // With this base set, the array's class reference refuses a class that is not under UtilPart
    // or has no factory, whether it comes from code or from a file.
    mArray.setElementBase(&UtilPart::DTI);
  }
  void registerProperties(KxPropertyList* list) override {
    // The class comes before the array, so that a reader taking the entries in order knows what to
    // create by the time the array's length makes it grow.
    list->addField<KX_PROP_CLASS>("ElementClass", this, &mArray.getElementDTI());
    list->addField<KX_PROP_CLASS>("mArray", this, &mArray);
  }
  KxArrayEx mArray;
};

// Parents stand above their children: objects built at start-up in one source file are initialised
// from top to bottom, so a parent's record is ready when a child's names it.
KX_DEFINE_DTI(UtilPart, KxObject, 0);
KX_DEFINE_DTI(UtilBolt, UtilPart, 0);
KX_DEFINE_DTI(UtilSketch, UtilPart, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(UtilForeign, KxObject, 0);
// Written out in full so that the record carries the class's own create(), the one that can
// refuse.
KxDTI UtilScarce::DTI("UtilScarce", &UtilPart::DTI, sizeof(UtilScarce), 0, 0, 0, &UtilScarce::create);
KX_DEFINE_DTI(UtilOwner, KxObject, 0);

// Clears the shared counters before each test. UtilScarce::budget is not among them, so a test
// that uses it has to set it.
class CollisionUtil : public ::testing::Test {
 protected:
  void SetUp() override {
    Lives::made = 0;
    Lives::deleted.clear();
    UtilForeign::made = 0;
  }
};

// Returns the bytes of the written file, or an empty string if saving failed, which callers check
// before they go on.
std::string saveXfs(KxObject* root) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer s;
  if (!s.saveXfs(&out, 1, root, KxSerializer::MODE_NORMAL, nullptr)) return {};
  // The length comes from the write position, so zero bytes inside the file are kept. The copy is
  // made before the stream and its buffer go away.
  return std::string(static_cast<char*>(out.getBuffer()), out.getPosition());
}

KxObject* loadXfs(const std::string& bytes, KxObject* root) {
  // The stream takes a non-const pointer, hence the cast; it is opened for reading and works
  // directly on the caller's bytes, which outlive the call.
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  KxSerializer s;
  return s.loadXfs(&in, 1, root);
}

// An array of `n` fresh parts tagged 1..n, owned or not.
void fill(KxArrayEx& a, u32 n, bool owned) {
  // With owned false, the parts remain the caller's to delete unless it turns the flag on later.
  a.setAutoDelete(owned);
  for (u32 i = 0; i < n; ++i) {
    auto* p = new UtilPart;
    // Tags start at 1, so a recorded 0 can't be mistaken for one of these parts.
    p->mTag = s32(i + 1);
    a.push(p);
  }
}

// ---- the registry ----

TEST_F(CollisionUtil, RegistersEveryClassUnderItsParentWithItsFactory) {
  struct Row {
    const KxDTI* record;
    const char* name;
    const KxDTI* parent;
    bool creatable;
  };
  // The two KxDtiSelecter classes are written with their scope because the using directive makes
  // the bare name ambiguous. The library's own one descends from the global one through
  // KxDtiSelecterIntermediate.
  const Row rows[] = {
      {&KxDtiObject::DTI, "KxCollisionUtil::KxDtiObject", &KxObject::DTI, true},
      {&KxDtiSelecterIntermediate::DTI, "KxCollisionUtil::KxDtiSelecterIntermediate", &::KxDtiSelecter::DTI, true},
      {&KxCollisionUtil::KxDtiSelecter::DTI, "KxCollisionUtil::KxDtiSelecter", &KxDtiSelecterIntermediate::DTI, true},
      {&KxArrayElement::DTI, "KxCollisionUtil::KxArrayElement", &KxObject::DTI, false},
      {&KxArrayEx::DTI, "KxCollisionUtil::KxArrayEx", &KxArray::DTI, true},
      {&KxDataBuffer::DTI, "KxCollisionUtil::KxDataBuffer", &KxObject::DTI, true},
      {&KxFuncBase::DTI, "KxCollisionUtil::KxFuncBase", &KxObject::DTI, true},
      {&KxFunc::DTI, "KxCollisionUtil::KxFunc", &KxObject::DTI, true},
      {&KxFunc32::DTI, "KxCollisionUtil::KxFunc32", &KxObject::DTI, true},
      {&KxFunc32X2::DTI, "KxCollisionUtil::KxFunc32X2", &KxObject::DTI, true},
      {&KxFuncPtr::DTI, "KxCollisionUtil::KxFuncPtr", &KxObject::DTI, true},
      {&KxFuncPtr32::DTI, "KxCollisionUtil::KxFuncPtr32", &KxObject::DTI, true},
      {&KxListElement::DTI, "KxCollisionUtil::KxListElement", &KxObject::DTI, true},
      {&KxList::DTI, "KxCollisionUtil::KxList", &KxObject::DTI, true},
      {&KxTreeDTI::DTI, "KxCollisionUtil::KxTreeDTI", &KxTree::DTI, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(r.record->getName(), r.name);
    EXPECT_EQ(r.record->getParent(), r.parent);
    // The lookup has to give back the very same record, so the name must include the namespace;
    // the bare name would not tell the two KxDtiSelecter classes apart.
    EXPECT_EQ(KxDTI::findByName(r.name), r.record);
    EXPECT_EQ(r.record->getClassFlags(), r.creatable ? 0u : u32(KX_DTI_ABSTRACT));
    // An abstract record answers null here, which the delete at the end of the loop accepts.
    KxObject* made = r.record->newInstance();
    EXPECT_EQ(made != nullptr, r.creatable);
    if (made) {
      EXPECT_EQ(made->getDTI(), r.record);
    }
    delete made;
  }
  // A fresh array: empty, no element class, nothing created on growth.
  KxObject* made = KxArrayEx::DTI.newInstance();
  // The cast holds because the factory makes exactly this class, as the loop above checked through
  // getDTI().
  auto* a = static_cast<KxArrayEx*>(made);
  EXPECT_EQ(a->length(), 0u);
  EXPECT_FALSE(a->isAutoDelete());
  EXPECT_FALSE(a->isAutoCreate());
  EXPECT_EQ(a->getElementDTI().getTargetDTI(), nullptr);
  delete made;
}

TEST_F(CollisionUtil, PropertyListsHoldTheirEntriesInOrder) {
  KxDtiObject ref(&UtilBolt::DTI);
  KxArrayEx array;
  KxFunc32 func;
  KxListElement element;
  KxList list;
  struct Case {
    KxObject* object;
    std::vector<KxPropertyRow> rows;
  };
  // The mFlgAutoDelete rows show two different defaults: a fresh link owns its object (1), while a
  // fresh list does not own its chain (0). The list tests below set the list's flag by hand and
  // leave the links' flag as it is.
  const Case cases[] = {
      {&ref, {{"DtiName", KX_PROP_STRING, 0x581, 0}, {"DtiID", KX_PROP_U32, 0x83, s64(UtilBolt::DTI.getId())}}},
      {&array,
       {{"mAutoDelete", KX_PROP_BOOL, 0x80, 0},
        {"mLength", KX_PROP_U32, 0x83, 0},
        {"ArrayDTI", KX_PROP_STRING, 0x83, 0},
        {"mpArray", KX_PROP_CLASSREF, 0xa0, 0}}},
      {&func, {{"name", KX_PROP_STRING, 0x80, 0}, {"mpOwner", KX_PROP_CLASSREF, 0x10, 0}}},
      {&element,
       {{"mpObject", KX_PROP_CLASSREF, 0, 0},
        {"mFlgAutoDelete", KX_PROP_BOOL, 0, 1},
        {"mpNext", KX_PROP_CLASSREF, 0, 0},
        {"mpBack", KX_PROP_CLASSREF, 0x10, 0}}},
      {&list,
       {{"mpRoot", KX_PROP_CLASSREF, 0, 0}, {"mpTail", KX_PROP_CLASSREF, 0x10, 0}, {"mFlgAutoDelete", KX_PROP_BOOL, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object->getDTI()->getName());
    // Each object gets a new list, since the rows are compared with the whole content of the list.
    KxPropertyList l;
    c.object->registerProperties(&l);
    expectPropertyRows(l, c.rows);
  }
}

// ---- class references ----

TEST_F(CollisionUtil, ClassReferenceFindsNamesAndIdsAndForgetsUnknownOnes) {
  KxDtiObject ref;
  EXPECT_STREQ(ref.getDtiName(), "");
  EXPECT_EQ(ref.getDtiId(), 0u);
  ref.setDtiName(KxString("UtilBolt"));
  EXPECT_EQ(ref.getTargetDTI(), &UtilBolt::DTI);
  EXPECT_STREQ(ref.getDtiName(), "UtilBolt");
  // A failed lookup clears the reference; it does not keep UtilBolt from the call before.
  ref.setDtiName(KxString("NoSuchClassAnywhere"));
  EXPECT_EQ(ref.getTargetDTI(), nullptr);
  EXPECT_EQ(ref.getDtiId(), 0u);
  ref.setDtiId(UtilForeign::DTI.getId());
  EXPECT_EQ(ref.getTargetDTI(), &UtilForeign::DTI);
  ref.setDtiId(0x7ffffff0u);
  EXPECT_EQ(ref.getTargetDTI(), nullptr);
}

TEST_F(CollisionUtil, RequiredBaseRefusesClassesOutsideItOrWithoutFactory) {
  struct Case {
    const KxDTI* base;
    const KxDTI* target;
    bool kept;
  };
  // The base itself fits. KxObject fails under UtilPart because it lies above it, and
  // KxArrayElement fails under KxObject because it has no factory.
  const Case cases[] = {
      {nullptr, &UtilSketch::DTI, true},  // a plain reference names any class
      {&UtilPart::DTI, &UtilBolt::DTI, true},
      {&UtilPart::DTI, &UtilPart::DTI, true},
      {&UtilPart::DTI, &UtilForeign::DTI, false},
      {&UtilPart::DTI, &UtilSketch::DTI, false},
      {&UtilPart::DTI, &KxObject::DTI, false},
      {&KxObject::DTI, &KxArrayElement::DTI, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target->getName());
    KxDtiObject ref;
    // First order: the base is already in place, so a class that does not fit is refused as it is
    // set.
    ref.setBaseDTI(c.base);
    ref.setTargetDTI(c.target);
    EXPECT_EQ(ref.getTargetDTI(), c.kept ? c.target : nullptr);
    // Second order: with the base lifted any class can be named, and the check has to happen when
    // the base returns. UtilForeign is held for a moment, then dropped.
    ref.setBaseDTI(nullptr);
    ref.setDtiName(KxString(c.target->getName()));
    ref.setBaseDTI(c.base);  // a narrower base drops what no longer fits
    EXPECT_EQ(ref.getTargetDTI(), c.kept ? c.target : nullptr);
  }
}

// ---- the array ----

TEST_F(CollisionUtil, ResizeDeletesCreatesOrLeavesSlotsByItsFlags) {
  struct Case {
    const char* name;
    u32 start, count;
    bool autoDelete, autoCreate;
    const KxDTI* element;
    std::vector<int> deleted;  // tags, in order
    u32 made;
  };
  // Shrinking deletes from the end, so going from 5 to 2 gives 5, 4, 3. Growing reaches the asked
  // length even if nothing can be created, and the new slots are then null.
  const Case cases[] = {
      {"shrink owning", 5, 2, true, false, nullptr, {5, 4, 3}, 0},
      {"shrink not owning", 5, 2, false, false, nullptr, {}, 0},
      {"grow with a class", 2, 5, false, true, &UtilBolt::DTI, {}, 3},
      {"grow without auto-create", 2, 5, false, false, &UtilBolt::DTI, {}, 0},
      {"grow without a class", 2, 5, false, true, nullptr, {}, 0},
      {"grow with a refused class", 2, 5, false, true, &UtilForeign::DTI, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lives::deleted.clear();
    // Plain pointers to the starting parts, used to check that survivors keep their slots and to
    // free those the array lets go.
    std::vector<UtilPart*> kept;
    {
      KxArrayEx a;
      // Set before the class is chosen, so UtilForeign is refused when it is set and that case
      // grows as if no class had been given.
      a.setElementBase(&UtilPart::DTI);
      fill(a, c.start, c.autoDelete);
      for (u32 i = 0; i < c.start; ++i) kept.push_back(static_cast<UtilPart*>(a.get(i)));
      a.getElementDTI().setTargetDTI(c.element);
      a.setAutoCreate(c.autoCreate);
      // Reset after fill(), whose own parts would otherwise be counted as made by the resize.
      Lives::made = 0;
      a.resize(c.count);
      ASSERT_EQ(a.length(), c.count);
      // Compared while the array is alive, because its destruction would add the tags of the parts
      // it still holds.
      EXPECT_EQ(Lives::deleted, c.deleted);
      EXPECT_EQ(u32(Lives::made), c.made);
      for (u32 i = 0; i < c.count; ++i) {
        if (i < c.start) {
          EXPECT_EQ(a.get(i), kept[i]);
        } else if (c.made) {
          ASSERT_NE(a.get(i), nullptr);
          EXPECT_EQ(a.get(i)->getDTI(), c.element);
        } else {
          EXPECT_EQ(a.get(i), nullptr);
        }
      }
      // Turns ownership on for the clean-up, so the parts still in the array die with it in the
      // cases that did not own them.
      a.setAutoDelete(true);
      // After shrinking from 5 to 2 without ownership, the parts at 2, 3 and 4 are in no array and
      // are deleted here, while 0 and 1 go with the array.
      if (!c.autoDelete && c.start > c.count)
        for (u32 i = c.count; i < c.start; ++i) delete kept[i];  // the array let go of them
    }
  }
}

TEST_F(CollisionUtil, GrowthStopsAtTheFirstRefusedInstanceAndKeepsWhatWasMade) {
  KxArrayEx a;
  a.setAutoDelete(true);
  a.setAutoCreate(true);
  a.setElementBase(&UtilPart::DTI);
  a.getElementDTI().setTargetDTI(&UtilScarce::DTI);
  UtilScarce::budget = 2;
  a.resize(1000000);
  // A refused instance ends the growth and the length becomes the number made, here 2. Without a
  // class the same call would have given null slots up to the full length.
  ASSERT_EQ(a.length(), 2u);
  EXPECT_NE(a.get(0), nullptr);
  EXPECT_NE(a.get(1), nullptr);
}

TEST_F(CollisionUtil, ElementSlotsIgnoreIndicesPastTheLength) {
  KxArrayEx a;
  fill(a, 3, true);
  KxObject* first = a.get(0);
  // Lives on the stack while the array owns its elements, so a slot that accepted it would lead to
  // a delete of memory that never came from the heap.
  UtilPart stranger;
  KxPropertyList list;
  a.registerProperties(&list);
  KxProperty* elements = list.findProperty(KX_PROP_CLASSREF, "mpArray");
  ASSERT_NE(elements, nullptr);
  // 3 is the first index past the end. The last two are the largest signed and the largest
  // unsigned value, the latter being -1 if it were taken as signed.
  for (u32 index : {3u, 4u, 1000u, 0x7fffffffu, 0xffffffffu}) {
    SCOPED_TRACE(index);
    KxArrayEx& slots = a;  // through the virtual slots, as the entry calls them
    slots.setElement(&stranger, index);
    EXPECT_EQ(slots.getElement(index), nullptr);
    // The entry remembers this index, and the setClass and getClass calls that follow act on that
    // element.
    elements->setIndex(index);
    elements->setClass(&stranger);
    EXPECT_EQ(elements->getClass(), nullptr);
    EXPECT_EQ(a.length(), 3u);
  }
  // Back inside the range, the entry still finds the original part, so the refused writes did not
  // land in slot 0.
  elements->setIndex(0);
  EXPECT_EQ(elements->getClass(), first);
}

TEST_F(CollisionUtil, ArrayDtiNamesTheFirstElementsClass) {
  KxArrayEx a;
  EXPECT_STREQ(a.getArrayDtiName(), "");
  a.resize(2);
  EXPECT_STREQ(a.getArrayDtiName(), "");  // element 0 is null
  UtilBolt bolt;
  a.setElement(&bolt, 0);
  EXPECT_STREQ(a.getArrayDtiName(), "UtilBolt");
  KxPropertyList list;
  a.registerProperties(&list);
  KxProperty* name = list.findProperty(KX_PROP_STRING, "ArrayDTI");
  ASSERT_NE(name, nullptr);
  // The call is accepted but changes nothing, since the name is worked out from element 0 and not
  // stored.
  name->setString(KxString("UtilForeign"));  // read-only in effect
  EXPECT_STREQ(name->getString(), "UtilBolt");
  // bolt was declared after the array and dies before it, so the slot is emptied to avoid leaving
  // a dead pointer in the array.
  a.setElement(nullptr, 0);
}

// ---- object files ----

TEST_F(CollisionUtil, ObjectFileCreatesElementsOfAClassUnderTheOwnersBase) {
  UtilOwner written;
  written.mArray.getElementDTI().setTargetDTI(&UtilBolt::DTI);
  written.mArray.resize(3);
  // The tags 10, 11 and 12 differ from the default 0, so finding them after loading proves they
  // came from the file.
  for (u32 i = 0; i < 3; ++i) static_cast<UtilPart*>(written.mArray.get(i))->mTag = s32(10 + i);
  const std::string file = saveXfs(&written);
  ASSERT_FALSE(file.empty());

  UtilOwner read;
  Lives::made = 0;
  Lives::deleted.clear();
  ASSERT_EQ(loadXfs(file, &read), &read);
  EXPECT_EQ(read.mArray.getElementDTI().getTargetDTI(), &UtilBolt::DTI);
  ASSERT_EQ(read.mArray.length(), 3u);
  // Made minus deleted gives the parts still alive. Those in the written owner were made before
  // the reset and do not count.
  EXPECT_EQ(Lives::made - s32(Lives::deleted.size()), 3);  // the reader's own probe comes and goes
  for (u32 i = 0; i < 3; ++i) {
    auto* p = kxCast<UtilBolt>(read.mArray.get(i));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mTag, s32(10 + i));
  }
}

TEST_F(CollisionUtil, ObjectFileNamingAForeignElementClassCreatesNothing) {
  // A class outside the owner's base, and an abstract one under it.
  for (const KxDTI* foreign : {&UtilForeign::DTI, &UtilSketch::DTI}) {
    SCOPED_TRACE(foreign->getName());
    UtilOwner written;
    // Without the base the writer can name a class that the reader, which keeps its base, must
    // refuse.
    written.mArray.setElementBase(nullptr);  // whatever a file could say
    written.mArray.getElementDTI().setTargetDTI(foreign);
    // Keeps the resize from creating anything, so the file holds a length of 3 and three empty
    // elements.
    written.mArray.setAutoCreate(false);
    written.mArray.resize(3);
    const std::string file = saveXfs(&written);
    ASSERT_FALSE(file.empty());
    // Makes sure the class name really is in the file; otherwise the reader would pass simply
    // because it had nothing to refuse.
    ASSERT_NE(file.find(foreign->getName()), std::string::npos);

    UtilOwner read;
    UtilForeign::made = 0;
    Lives::made = 0;
    ASSERT_EQ(loadXfs(file, &read), &read);
    EXPECT_EQ(read.mArray.getElementDTI().getTargetDTI(), nullptr);
    EXPECT_EQ(UtilForeign::made, 0);
    EXPECT_EQ(Lives::made, 0);
    // The length is still taken from the file, and with the class refused the three slots stay
    // null.
    ASSERT_EQ(read.mArray.length(), 3u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(read.mArray.get(i), nullptr);
  }
}

// ---- lists ----

// Plain heap memory counted, for more links than the COLLISION heap holds.
class RoomyAllocator final : public KxAllocator {
 public:
  // The shorter forms pass through allocateEx, so one request is counted once whichever form is
  // called.
  void* allocate(u64 size, u32 alignment) override { return allocateEx(size, alignment, 0, 0); }
  void* allocateWithId(u64 size, u32 alignment, u32 id) override { return allocateEx(size, alignment, id, 0); }
  void* allocateEx(u64 size, u32 alignment, u32, u32) override {
    ++allocations;
    const u64 a = alignment < 16 ? 16 : alignment;
    // aligned_alloc wants a size that is a multiple of the alignment. For 40 bytes at alignment 8,
    // a is 16 and the size is rounded up to 48.
    return std::aligned_alloc(a, (size + a - 1) / a * a);
  }
  void free(void* p) override {
    // Null is not counted, so that frees can be compared directly with allocations.
    if (!p) return;
    ++frees;
    std::free(p);
  }
  u64 getSize(const void* p) const override { return malloc_usable_size(const_cast<void*>(p)); }
  int allocations = 0;
  int frees = 0;
};

// A chain of `n` elements holding parts tagged 1..n, linked both ways.
KxListElement* chain(u32 n, std::vector<KxListElement*>* links = nullptr, bool objects = true) {
  KxListElement* head = nullptr;
  KxListElement* last = nullptr;
  for (u32 i = 0; i < n; ++i) {
    auto* e = new KxListElement;
    auto* p = objects ? new UtilPart : nullptr;
    // The engine's heaps can run out and return null. The half-made pair is dropped and the caller
    // gets the shorter chain, along with a test failure.
    if (!e || (objects && !p)) {
      ADD_FAILURE() << "out of memory at " << i;
      delete p;
      delete e;
      break;
    }
    if (p) p->mTag = s32(i + 1);
    e->mpObject = p;
    e->mpBack = last;
    (last ? last->mpNext : head) = e;
    last = e;
    if (links) links->push_back(e);
  }
  return head;
}

TEST_F(CollisionUtil, DeletingAListDeletesTheChainAndTheObjectsOfOwningLinks) {
  struct Case {
    const char* name;
    u32 length;
    s32 notOwning;  // index of a link whose flag is clear, or -1
    u32 objectsDeleted;
  };
  // Deletion runs from the front and stops after the first link whose flag is clear. With link 2
  // cleared, the objects tagged 1 and 2 go, then the link itself, but not its object or the links
  // behind it.
  const Case cases[] = {
      {"all owning", 5, -1, 5},
      {"third link not owning", 5, 2, 2},  // its object and the links after it stay
      {"first link not owning", 5, 0, 0},
      {"empty", 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lives::deleted.clear();
    std::vector<KxListElement*> links;
    auto* list = new KxList;
    list->mFlgAutoDelete = true;
    list->mpRoot = chain(c.length, &links);
    list->mpTail = links.empty() ? nullptr : links.back();
    KxObject* keptObject = nullptr;
    KxListElement* keptRest = nullptr;
    if (c.notOwning >= 0) {
      KxListElement* cleared = links[u32(c.notOwning)];
      cleared->mFlgAutoDelete = false;
      // Both pointers are read now because the cleared link no longer exists once the list is
      // deleted.
      keptObject = cleared->mpObject;
      keptRest = cleared->mpNext;
    }
    delete list;
    EXPECT_EQ(Lives::deleted.size(), c.objectsDeleted);
    // The cleared link went with the chain; what it held is the test's to free.
    delete keptObject;
    // Deleting a link takes its successors and their objects along, so this one call frees the
    // rest of the chain.
    delete keptRest;
  }
  // A list without its flag leaves its chain alone.
  Lives::deleted.clear();
  std::vector<KxListElement*> links;
  auto* list = new KxList;
  list->mpRoot = chain(3, &links);
  delete list;
  EXPECT_TRUE(Lives::deleted.empty());
  delete links[0];
  EXPECT_EQ(Lives::deleted.size(), 3u);
}

TEST_F(CollisionUtil, LongAndLoopedListsAreDeletedOnceEach) {
  {
    // Longer than any stack would take recursively, and than the COLLISION heap holds.
    RoomyAllocator roomy;
    // Links and lists take their memory from this category. The swap lasts until the list is gone,
    // so each block is freed by the allocator that gave it.
    KxAllocator* saved = gKxMemoryRoot->getCategoryAllocator(KX_CATEGORY_COLLISION);
    gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, &roomy);
    auto* list = new KxList;
    list->mFlgAutoDelete = true;
    // Built without objects, so that the count below covers just the 100000 links plus one list.
    list->mpRoot = chain(100000, nullptr, false);
    delete list;
    gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, saved);
    EXPECT_EQ(roomy.allocations, 100001);  // the links and the list
    EXPECT_EQ(roomy.frees, 100001);
  }

  // Loops back to the first link, into the middle, and from the last link to itself.
  for (u32 backTo : {0u, 3u, 6u}) {
    SCOPED_TRACE(backTo);
    std::vector<KxListElement*> links;
    KxListElement* head = chain(7, &links);
    links.back()->mpNext = links[backTo];  // the chain loops
    // The old object is freed before its pointer is overwritten. Tags 2 and 5 go this way, ahead
    // of the clear below, and so are missing from the expected tags.
    delete links[1]->mpObject;
    links[1]->mpObject = links[4];  // a link is also an object
    delete links[4]->mpObject;
    links[4]->mpObject = links[5]->mpObject;  // two links share one object
    Lives::deleted.clear();
    auto* l = new KxList;
    l->mFlgAutoDelete = true;
    l->mpRoot = head;
    delete l;
    // The order of deletion among shared and looped links is not part of the check, so the tags
    // are sorted first.
    std::sort(Lives::deleted.begin(), Lives::deleted.end());
    EXPECT_EQ(Lives::deleted, (std::vector<int>{1, 3, 4, 6, 7}));  // each once
  }
  // Links that hold their own list, or another owning list over the same chain.
  for (bool itself : {true, false}) {
    SCOPED_TRACE(itself ? "its own list" : "a second list");
    std::vector<KxListElement*> links;
    auto* l = new KxList;
    l->mFlgAutoDelete = true;
    l->mpRoot = chain(4, &links);
    auto* second = new KxList;
    second->mFlgAutoDelete = true;
    // The second list starts in the middle of the first one's chain, so links 2 and 3 can be
    // reached from both.
    second->mpRoot = links[2];
    delete links[1]->mpObject;
    links[1]->mpObject = itself ? static_cast<KxObject*>(l) : second;
    if (itself) delete second;  // it takes links 2 and 3 with it
    Lives::deleted.clear();
    // Link 2 went with the second list, so link 1 must stop pointing at it before the walk gets
    // there.
    if (itself) links[1]->mpNext = nullptr;
    delete l;
    // Holding its own list, the chain has just tag 1 left to delete and the list must not be
    // deleted again. With the second list, 3 and 4 are reachable by two ways yet die once.
    EXPECT_EQ(Lives::deleted, (itself ? std::vector<int>{1} : std::vector<int>{1, 3, 4}));
  }
}

// ---- holders ----

TEST_F(CollisionUtil, FunctionHolderNamesAreCopiedAndEmptyNamesAreNull) {
  KxFuncPtr func;
  EXPECT_EQ(func.getName(), nullptr);
  std::string source = "onHit";
  func.setName(source.c_str());
  // Changing the source afterwards shows that the holder has its own copy and does not depend on
  // the caller's string staying alive.
  source[0] = 'X';
  EXPECT_STREQ(func.getName(), "onHit");
  func.setName(KxString(""));
  EXPECT_EQ(func.getName(), nullptr);
  func.setName(KxString("again"));
  KxPropertyList list;
  func.registerProperties(&list);
  EXPECT_STREQ(list.findProperty(KX_PROP_STRING, "name")->getString(), "again");
  func.setName(nullptr);
  EXPECT_EQ(func.getName(), nullptr);
}

TEST_F(CollisionUtil, DataBufferFreesItsBuffer) {
  auto* buffer = new KxDataBuffer;
  EXPECT_EQ(buffer->mpBuffer, nullptr);
  EXPECT_EQ(buffer->mSize, 0u);
  // The holder takes over this block and frees it in its destructor, so it has to come from the
  // matching class allocator and not from malloc or new.
  buffer->mpBuffer = kxClassBlockAlloc(KxDataBuffer::DTI, 64);
  buffer->mSize = 64;
  delete buffer;  // the leak check of the sanitizers sees the rest
}

}  // namespace
