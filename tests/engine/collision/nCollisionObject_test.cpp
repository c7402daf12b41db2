// The object utilities: deep copies through property lists (cyclic graphs
// included), the array helpers and the version lookup.
#include "engine/collision/nCollisionObject.h"

#include <gtest/gtest.h>

#include "engine/core/KxArray.h"
#include "engine/core/KxPropertyList.h"

namespace {

// A graph node: a value, a child it owns, a link back to its parent and an
// array of owned leaves.
class CopyNode : public KxObject {
  KX_DECLARE_DTI(CopyNode)
 public:
  // Only the child and the leaves are owned. mpParent and mpPeer may point at a stack object or
  // into another graph, so deleting through them would free something twice.
  ~CopyNode() override {
    delete mpChild;
    // The body runs before the members are destroyed, so the flag is already set when mLeaves
    // goes.
    mLeaves.setAutoDelete(true);
  }
  // These entries are all that copyObject and getVersion see of the node, so the names, types and
  // flags here decide the results below.
  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_U16>("ver", this, &mVer);
    list->addField<KX_PROP_U32>("mValue", this, &mValue);
    list->addField<KX_PROP_CLASSREF>("mpChild", this, &mpChild);
    list->addField<KX_PROP_CLASSREF>("mpParent", this, &mpParent);
    // The flag makes a copy take the pointer as it is. Listed like mpChild, it would lead to the
    // copied child instead.
    list->addField<KX_PROP_CLASSREF>("mpPeer", this, &mpPeer, KX_PROP_REFERENCE);
    list->addField<KX_PROP_CLASS>("mLeaves", this, &mLeaves);
    // The copy test passes this same flag to copyObject, which then leaves the field out.
    list->addField<KX_PROP_U32>("mSkipped", this, &mSkipped, KX_PROP_NO_TABLE);
  }
  u16 mVer = 3;
  u32 mValue = 0;
  CopyNode* mpChild = nullptr;
  CopyNode* mpParent = nullptr;
  CopyNode* mpPeer = nullptr;
  KxArray mLeaves;
  u32 mSkipped = 0;
};
KX_DEFINE_DTI(CopyNode, KxObject, 0);

class WideVersion : public KxObject {
  KX_DECLARE_DTI(WideVersion)
 public:
  // The name matches what getVersion looks for but the type is u32, so the lookup gives 0 although
  // the value is 9.
  void registerProperties(KxPropertyList* list) override { list->addField<KX_PROP_U32>("ver", this, &mVer); }
  u32 mVer = 9;
};
KX_DEFINE_DTI(WideVersion, KxObject, 0);

}  // namespace

TEST(CollisionObject, ACyclicGraphIsCopiedOnceAndLinksToItsCopies) {
  CopyNode root;
  root.mValue = 1;
  root.mSkipped = 5;
  root.mpChild = new CopyNode;
  root.mpChild->mValue = 2;
  // This closes the cycle: root leads to the child and the child back to root. A copy that did not
  // remember the objects it had met would never end.
  root.mpChild->mpParent = &root;
  // The grandchild points at the root too, and a leaf at the child.
  root.mpChild->mpChild = new CopyNode;
  root.mpChild->mpChild->mpParent = &root;
  auto* leaf = new CopyNode;
  // The child can now be reached through mpChild and through the leaf, and both ways must end at
  // one copy.
  leaf->mpParent = root.mpChild;
  leaf->mValue = 7;
  root.mLeaves.setAutoDelete(true);
  root.mLeaves.push(leaf);
  root.mpPeer = root.mpChild;

  CopyNode copy;
  // The last argument names the property flag to leave out, so mSkipped keeps its default 0
  // instead of taking 5.
  ASSERT_EQ(nCollision::copyObject(&root, &copy, false, KX_PROP_NO_TABLE), &copy);
  EXPECT_EQ(copy.mValue, 1u);
  EXPECT_EQ(copy.mSkipped, 0u);
  ASSERT_NE(copy.mpChild, nullptr);
  EXPECT_NE(copy.mpChild, root.mpChild);
  EXPECT_EQ(copy.mpChild->mValue, 2u);
  EXPECT_EQ(copy.mpChild->mpParent, &copy);
  ASSERT_NE(copy.mpChild->mpChild, nullptr);
  EXPECT_EQ(copy.mpChild->mpChild->mpParent, &copy);
  // A plain reference is copied as it is.
  EXPECT_EQ(copy.mpPeer, root.mpChild);
  ASSERT_EQ(copy.mLeaves.length(), 1u);
  EXPECT_TRUE(copy.mLeaves.isAutoDelete());
  auto* leafCopy = static_cast<CopyNode*>(copy.mLeaves.get(0));
  ASSERT_NE(leafCopy, leaf);
  EXPECT_EQ(leafCopy->mValue, 7u);
  EXPECT_EQ(leafCopy->mpParent, copy.mpChild);
}

TEST(CollisionObject, CopiesNeedOneClass) {
  CopyNode a;
  WideVersion b;
  a.mValue = 4;
  // With two different classes the call returns null and leaves the target alone: b keeps its 9.
  EXPECT_EQ(nCollision::copyObject(&a, &b, false, 0), nullptr);
  EXPECT_EQ(b.mVer, 9u);
  EXPECT_EQ(nCollision::copyObject(nullptr, &a, false, 0), nullptr);
  EXPECT_EQ(nCollision::copyObject(&a, nullptr, false, 0), nullptr);
  // The clone is a new object that belongs to the caller, who has to delete it.
  KxObject* clone = nCollision::cloneObject(&a);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->getDTI(), &CopyNode::DTI);
  EXPECT_EQ(static_cast<CopyNode*>(clone)->mValue, 4u);
  delete clone;
  EXPECT_EQ(nCollision::cloneObject(nullptr), nullptr);
}

TEST(CollisionObject, ArraysCopyDeeplyOnlyWhenTheyOwn) {
  CopyNode x, y;
  // Neither array is set to own its elements, since x and y live on the stack. The copy therefore
  // holds the same pointers; in the graph test the owning mLeaves got new leaves.
  KxArray shared, into;
  shared.push(&x);
  shared.push(&y);
  EXPECT_EQ(nCollision::copyObject(&shared, &into, true, 0), &into);
  EXPECT_EQ(into.length(), 2u);
  EXPECT_EQ(into.get(0), &x);
  EXPECT_FALSE(into.isAutoDelete());
  into.clear(true);
}

TEST(CollisionObject, InsertingStoresShiftsOrAppends) {
  CopyNode a, b, c, d;
  struct Row {
    const char* name;
    u32 index;
    std::vector<KxObject*> after;
  };
  // Each row starts from a, null, c. Index 1 is empty, so d is stored and the length stays 3.
  // Index 0 is taken, so everything moves up one, the null included, and the length is 4. Indexes
  // 3 and 50 both append at 3, with no padding.
  for (const Row& r : {Row{"into an empty slot", 1, {&a, &d, &c}}, Row{"onto a taken one", 0, {&d, &a, nullptr, &c}},
                       Row{"at the count", 3, {&a, nullptr, &c, &d}}, Row{"far past it", 50, {&a, nullptr, &c, &d}}}) {
    SCOPED_TRACE(r.name);
    KxArray arr;
    arr.push(&a);
    arr.push(nullptr);
    arr.push(&c);
    ASSERT_TRUE(nCollision::insertArrayElement(&arr, &d, r.index));
    ASSERT_EQ(arr.length(), r.after.size());
    for (u32 i = 0; i < arr.length(); ++i) EXPECT_EQ(arr.get(i), r.after[i]) << i;
    arr.clear(true);
  }
  (void)b;
}

TEST(CollisionObject, AssigningSharesTheElements) {
  CopyNode a, b;
  KxArray from, to;
  from.push(&a);
  from.push(&b);
  to.push(&b);
  ASSERT_TRUE(nCollision::assignArray(&to, &from));
  // The old element of the target is replaced, not kept in front: one element before, two after.
  EXPECT_EQ(to.length(), 2u);
  EXPECT_EQ(to.capacity(), 2u);
  EXPECT_EQ(to.get(1), &b);
  EXPECT_NE(to.data(), from.data());
  // Assigning an array to itself is refused and leaves its two elements in place.
  EXPECT_FALSE(nCollision::assignArray(&to, &to));
  EXPECT_EQ(to.length(), 2u);
  to.clear(true);
  from.clear(true);
}

TEST(CollisionObject, TheVersionIsAFirstU16NamedVer) {
  CopyNode n;
  WideVersion w;
  KxObject plain;
  EXPECT_EQ(nCollision::getVersion(&n), 3);
  EXPECT_EQ(nCollision::getVersion(&w), 0);
  // An object without such a property gives 0, as does a null pointer, so 0 cannot be told from a
  // missing version.
  EXPECT_EQ(nCollision::getVersion(&plain), 0);
  EXPECT_EQ(nCollision::getVersion(nullptr), 0);
}
