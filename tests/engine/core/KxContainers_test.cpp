/*
 * Checks the engine's object array, map and tree, mainly by watching which objects are deleted and
 * in what order. Test objects add their id to a shared list in their destructor, and the fixture
 * empties that list before each test. An array deletes its elements when auto delete is on, the
 * map leaves its objects to the caller, and a tree node deletes its object unless its flag is
 * cleared. Where a container doesn't own its objects, the test keeps pointers and frees them, or
 * puts them on the stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/KxArray.h"
#include "engine/core/KxMap.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxTree.h"

namespace {

std::vector<int> gDeleted;

// Records its id when it is deleted.
struct Tracked : KxObject {
  explicit Tracked(int i) : id(i) {}
  ~Tracked() override { gDeleted.push_back(id); }
  int id;
};

class KxContainersTest : public ::testing::Test {
 protected:
  void SetUp() override { gDeleted.clear(); }
  // Ids match indexes, 0 to n - 1. The objects belong to the array only if auto delete is on;
  // otherwise the caller must delete them.
  void fill(KxArray* a, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(a->push(new Tracked(i)));
  }
};

// The reflected CRC-32 bit by bit, for the map's hash.
u32 crcBitwise(const u8* p, int n) {
  // Starts from all ones and returns without the usual final inversion; the map's hash is compared
  // in this form.
  u32 r = 0xFFFFFFFFu;
  for (int i = 0; i < n; ++i) {
    r ^= p[i];
    // 0 - (r & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
  }
  return r;
}

}  // namespace

TEST_F(KxContainersTest, ArrayGrowsBy32WhenPushing) {
  KxArray a;
  EXPECT_EQ(a.capacity(), 0u);
  for (int i = 0; i < 32; ++i) a.push(nullptr);
  EXPECT_EQ(a.capacity(), 32u);
  // The 33rd element doesn't fit in 32 places, so another 32 are added. Null counts as an element
  // like any other.
  a.push(nullptr);
  EXPECT_EQ(a.capacity(), 64u);
  EXPECT_EQ(a.length(), 33u);
  EXPECT_FALSE(a.reserve(10));  // below the length
  // 40 still covers the 33 elements, so reserve may also lower the capacity, here from 64.
  EXPECT_TRUE(a.reserve(40));
  EXPECT_EQ(a.capacity(), 40u);
  EXPECT_EQ(a.get(40), nullptr);
}

TEST_F(KxContainersTest, ShrinkingDeletesOwnedElementsFromTheEnd) {
  {
    KxArray owning;
    owning.setAutoDelete(true);
    fill(&owning, 5);
    owning.resize(2);  // drops three: the last first
    EXPECT_EQ(gDeleted, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(owning.length(), 2u);
  }
  // resize deletes from the back, but the array's destructor goes from the front: 4, 3, 2 and then
  // 0, 1.
  EXPECT_EQ(gDeleted, (std::vector<int>{4, 3, 2, 0, 1}));  // the rest with the array

  gDeleted.clear();
  KxArray plain;
  fill(&plain, 5);
  KxObject* kept[5];
  // Without auto delete, resize just forgets the pointers, so the test keeps them to delete at the
  // end.
  for (u32 i = 0; i < 5; ++i) kept[i] = plain[i];
  plain.resize(2);
  EXPECT_TRUE(gDeleted.empty());
  plain.resize(5);  // growing fills with null
  for (u32 i = 2; i < 5; ++i) EXPECT_EQ(plain[i], nullptr);
  for (KxObject* o : kept) delete o;
}

TEST_F(KxContainersTest, EraseAppendAndDeleteAll) {
  KxArray a;
  a.setAutoDelete(true);
  fill(&a, 4);
  a.erase(1);
  EXPECT_EQ(gDeleted, (std::vector<int>{1}));
  // The later elements moved down to close the gap, leaving ids 0, 2, 3.
  ASSERT_EQ(a.length(), 3u);
  EXPECT_EQ(static_cast<Tracked*>(a[1])->id, 2);
  a.erase(3);  // past the end
  EXPECT_EQ(a.length(), 3u);

  KxArray b;
  b.push(a[0]);
  b.append(a);
  EXPECT_EQ(b.length(), 4u);
  EXPECT_EQ(b[1], a[0]);
  // The source grows while it is copied, so append must work from the length at the start. The
  // four elements are doubled, and b[7] repeats b[3], which is a[2].
  b.append(b);  // from itself
  EXPECT_EQ(b.length(), 8u);
  EXPECT_EQ(b[7], a[2]);
  b.clear(true);  // b owns nothing

  a.deleteAll();
  // The 1 comes from the earlier erase; deleteAll then runs from front to back and also gives up
  // the storage.
  EXPECT_EQ(gDeleted, (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(a.length(), 0u);
  EXPECT_EQ(a.capacity(), 0u);
}

TEST_F(KxContainersTest, PropertyRefillReplacesAnOwningArray) {
  KxArray a;
  a.setAutoDelete(true);
  fill(&a, 3);
  KxPropertyList list;
  a.registerProperties(&list);
  KxProperty* items = list.findProperty("mpArray");
  EXPECT_EQ(items->getArrayCount(), 3u);
  // The index selects which element getClass and setClass act on, so it must be set before each
  // access to another element.
  items->setIndex(1);
  EXPECT_EQ(items->getClass(), a[1]);
  // Setting the count starts a refill: the old elements go even though the count stays 3, and the
  // places are null until setClass fills them.
  items->setArrayCount(3);  // even elements the new content would keep are deleted
  EXPECT_EQ(gDeleted, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(a.length(), 3u);
  EXPECT_EQ(a[0], nullptr);
  Tracked* t = new Tracked(9);
  items->setIndex(2);
  // From here the array owns t and deletes it when it goes out of scope.
  items->setClass(t);
  EXPECT_EQ(a[2], t);
  items->setIndex(3);
  items->setClass(t);  // outside: ignored
  EXPECT_EQ(items->getClass(), nullptr);
  EXPECT_EQ(a.length(), 3u);
}

TEST_F(KxContainersTest, ArraysComeFromTheArrayCategory) {
  KxObject* created = KxArray::DTI.newInstance();
  ASSERT_NE(created, nullptr);
  KxArray* a = kxCast<KxArray>(created);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->length(), 0u);
  EXPECT_FALSE(a->isAutoDelete());
  delete a;
  EXPECT_EQ(KxArray::DTI.getCategory(), u32(KX_CATEGORY_ARRAY));
  EXPECT_EQ(KxHeapArray::DTI.getCategory(), u32(KX_CATEGORY_ARRAY));
  EXPECT_EQ(KxMapEx::DTI.getCategory(), u32(KX_CATEGORY_ARRAY));
  KxObject* heap = KxHeapArray::DTI.newInstance();
  ASSERT_NE(kxCast<KxHeapArray>(heap), nullptr);
  // Pushing makes the array take storage, so the delete through the base pointer has something to
  // release.
  static_cast<KxArray*>(heap)->push(nullptr);
  delete heap;
}

TEST_F(KxContainersTest, MapKeysAreTheirHashes) {
  auto map = std::make_unique<KxMap>();
  Tracked one(1), two(2), three(3);
  // As 32 bits, -5 is 0xFFFFFFFB, which is why the unsigned key below counts as a duplicate.
  EXPECT_TRUE(map->add<int>(-5, &one));
  EXPECT_FALSE(map->add<int>(-5, &two));
  EXPECT_FALSE(map->add<unsigned int>(0xFFFFFFFBu, &two));  // the same bits: the same key
  EXPECT_EQ(map->pop<int>(-5), &one);
  EXPECT_EQ(map->pop<unsigned int>(0xFFFFFFFBu), &one);  // pop leaves the entry
  EXPECT_EQ(map->getCount(), 1u);
  EXPECT_EQ(map->pop<int>(6), nullptr);

  const u32 key = 0x12345678;
  // The key's bytes with the lowest first, the order in which the hash takes them.
  const u8 bytes[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(KxMap::hashOf(key), crcBitwise(bytes, 4));

  map->add<int>(7, &two);
  map->add<int>(8, &three);
  map->removeAt(0);  // the oldest goes; the second becomes index 0
  EXPECT_EQ(map->getAt(0), &two);
  EXPECT_EQ(map->getAt(1), &three);
  EXPECT_EQ(map->getAt(2), nullptr);
  EXPECT_EQ(map->pop<int>(-5), nullptr);
  map->removeAt(5);
  EXPECT_EQ(map->getCount(), 2u);
  map->clear();
  EXPECT_EQ(map->getCount(), 0u);
  EXPECT_EQ(map->pop<int>(7), nullptr);
  EXPECT_TRUE(gDeleted.empty());  // the map never deletes its objects
}

TEST_F(KxContainersTest, MapIsBoundedAndCanKeepItsOrderSorted) {
  auto map = std::make_unique<KxMap>();
  Tracked t(0);
  // One object stands under every key: keys must be unique, values need not be.
  for (u32 k = 0; k < KxMap::kMaxEntries; ++k) ASSERT_TRUE(map->add<unsigned int>(k, &t));
  EXPECT_FALSE(map->add<unsigned int>(KxMap::kMaxEntries, &t));  // the order list is full
  EXPECT_EQ(map->getCount(), KxMap::kMaxEntries);
  map->clear();

  Tracked a(1), b(2), c(3);
  map->setSorted(true);
  map->add<int>(1, &a);
  map->add<int>(2, &b);
  map->add<int>(3, &c);
  std::vector<u32> hashes;
  for (u32 i = 0; i < 3; ++i) {
    KxObject* o = map->getAt(i);
    const int key = static_cast<Tracked*>(o)->id;
    // Each id equals its key, so the hash can be worked out again from the object. The sorted
    // order is by hash, not by key.
    hashes.push_back(KxMap::hashOf(u32(key)));
  }
  EXPECT_TRUE(hashes[0] < hashes[1] && hashes[1] < hashes[2]);
}

TEST_F(KxContainersTest, DeletingATreeDeletesEveryNodeObjectFirst) {
  // root(0) with sibling 1; root's children 2 and 3; child 2 has child 4.
  auto node = [](int id) {
    auto* n = new KxTree::Node;
    n->mpObject = new Tracked(id);
    return n;
  };
  auto* tree = new KxTree;
  KxTree::Node* root = node(0);
  tree->mpRoot = root;
  root->mpNext = node(1);
  root->mpChild = node(2);
  root->mpChild->mpNext = node(3);
  root->mpChild->mpChild = node(4);
  delete tree;
  // A node's object goes first, then its siblings, then its children: 0, 1, then 2, 3, then 4.
  EXPECT_EQ(gDeleted, (std::vector<int>{0, 1, 2, 3, 4}));

  gDeleted.clear();
  KxTree::Node* keeper = node(5);
  // Clearing the flag lets the node go without its object, which the test must then delete itself.
  keeper->mOwnsObject = false;
  Tracked* survivor = static_cast<Tracked*>(keeper->mpObject);
  delete keeper;
  EXPECT_TRUE(gDeleted.empty());
  delete survivor;
}
