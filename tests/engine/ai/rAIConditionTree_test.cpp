// Condition trees as stored data: node kinds and getters, bit-number masks,
// deep copies, and the object file with its ownership checks.
#include "engine/ai/rAIConditionTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ai/cAIConditionTree.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

using R = rAIConditionTree;

namespace {

R::ConstS32Node* constS32(s32 v, bool bitNo = false) {
  auto* n = new R::ConstS32Node;
  n->mValue = v;
  n->mIsBitNo = bitNo;
  return n;
}

// The slots are made before they are filled, because setChildObject() stores nothing at an index
// beyond the count. The new node takes over its children, and a null child is allowed as a slot to
// fill later.
R::OperationNode* operation(u32 op, std::initializer_list<rAIConditionTreeNode*> children) {
  auto* n = new R::OperationNode;
  n->mOperator = op;
  n->setChildNum(u32(children.size()));
  u32 i = 0;
  for (rAIConditionTreeNode* c : children) n->setChildObject(c, i++);
  return n;
}

void addTree(R& resource, const char* name, u32 id, rAIConditionTreeNode* root) {
  const u32 n = resource.getTreeNum();
  // Keep the records already there: take them out, grow, put them back.
  std::vector<R::TreeInfo*> kept;
  for (u32 i = 0; i < n; ++i) kept.push_back(resource.getTree(i));
  // Between this loop and the one that puts them back, kept holds the only pointers to the
  // records, so resizing can't touch them. With two trees the new record goes to index 2.
  for (u32 i = 0; i < n; ++i) resource.setTreeObject(nullptr, i);
  resource.setTreeNum(n + 1);
  for (u32 i = 0; i < n; ++i) resource.setTreeObject(kept[i], i);
  auto* t = new R::TreeInfo;
  t->mName.mElementName = name;
  t->mName.mId = id;
  t->mpRootNode = root;
  resource.setTreeObject(t, n);
}

// The resource written by its own save, in a growing memory stream.
std::string saved(R& resource) {
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // string can't do.
  KxMemoryStream out;
  EXPECT_TRUE(resource.save(&out));
  // The length is the write position, since a growing stream's buffer may be larger than what was
  // written.
  std::string bytes(out.getPosition(), '\0');
  std::memcpy(bytes.data(), out.getBuffer(), bytes.size());
  return bytes;
}

// Taken by value, so the buffer behind the stream lives until the load is over, even when the
// caller passes a temporary.
bool loads(R& into, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return into.load(&in);
}

}  // namespace

TEST(rAIConditionTreeNode, NewNodesKindsAndGetters) {
  R::StateNode state;
  EXPECT_EQ(state.getState(), 1);
  EXPECT_EQ(state.getKind(), nAI::KIND_STATE);
  R::OperationNode op;
  EXPECT_EQ(op.mOperator, 0u);
  EXPECT_EQ(op.getWorkNodeDTI(), &cAIConditionTree::OperationWorkNode::DTI);
  EXPECT_STREQ(op.getExpressionFormName(), "cAIConditionTreeExpressionFormBase::Expression");
  rAIConditionTreeNode base;
  EXPECT_EQ(base.getWorkNodeDTI(), &cAIConditionTreeNode::DTI);
  EXPECT_STREQ(base.getExpressionFormName(), "cAIConditionTreeExpressionFormBase::Component");
  EXPECT_EQ(base.getString(), nullptr);
  R::ConstF64Node f64n;
  f64n.mValue = 0.1;
  // The stored double is narrowed on reading, and 0.1 as a double rounds to exactly 0.1f.
  EXPECT_EQ(f64n.getF32(), 0.1f);
  EXPECT_EQ(f64n.getKind(), nAI::KIND_F64);
  R::ConstStringNode text;
  EXPECT_STREQ(text.getString(), "");
  R::VariableNode variable;
  EXPECT_EQ(variable.getKind(), nAI::KIND_NONE);
  EXPECT_EQ(variable.getWorkNodeDTI(), &cAIConditionTree::VariableWorkNode::DTI);
}

TEST(rAIConditionTreeNode, BitNumberConstants) {
  struct Case {
    s64 value;
    bool bitNo;
    bool wide;
    u32 kind;
    s32 s32v;
    s64 s64v;
    // As a bit number the value turns into a mask for s32 and s64, while getBitNo() keeps it raw.
    // 37 uses its low five bits for s32, 5, giving 32, and its low six for s64, 37, giving
    // 137438953472. -1 gives bits 31 and 63. Without the flag a wide value is cut to its low half:
    // 0x100000003 reads as 3.
    u32 bit;
  } cases[] = {
      {5, true, false, 4, 32, 32, 5},
      {37, true, false, 4, 32, 137438953472LL, 37},
      {-1, false, false, 2, -1, -1, 0xffffffffu},
      {-1, true, false, 4, s32(0x80000000u), s64(0x8000000000000000ull), 0xffffffffu},  // low bits, unsigned
      {37, true, true, 4, 32, 137438953472LL, 37},
      {0x100000003LL, false, true, 7, 3, 0x100000003LL, 3},
  };
  for (const Case& c : cases) {
    rAIConditionTreeNode* n;
    if (c.wide) {
      auto* w = new R::ConstS64Node;
      w->mValue = c.value;
      w->mIsBitNo = c.bitNo;
      n = w;
    } else {
      n = constS32(s32(c.value), c.bitNo);
    }
    EXPECT_EQ(n->getKind(), c.kind) << c.value;
    EXPECT_EQ(n->getS32(), c.s32v) << c.value;
    EXPECT_EQ(n->getS64(), c.s64v) << c.value;
    EXPECT_EQ(n->getBitNo(), c.bit) << c.value;
    delete n;
  }
}

TEST(rAIConditionTreeNode, DeepCopiesAreIndependent) {
  auto* source = operation(5, {constS32(1), operation(3, {constS32(2), constS32(2)})});
  R::OperationNode copy;
  ASSERT_TRUE(copy.copy(source));
  // Deleted before the copy is read, so a child still shared with the source would be caught.
  delete source;
  ASSERT_EQ(copy.getChildNum(), 2u);
  EXPECT_EQ(copy.mOperator, 5u);
  EXPECT_EQ(copy.getChild(0)->getS32(), 1);
  ASSERT_EQ(copy.getChild(1)->getChildNum(), 2u);
  EXPECT_EQ(copy.getChild(1)->getChild(1)->getS32(), 2);
  EXPECT_TRUE(copy.setChildNum(0));
  EXPECT_EQ(copy.getChildNum(), 0u);
  EXPECT_EQ(copy.getChild(0), nullptr);
  rAIConditionTreeNode* stray = constS32(1);
  copy.setChildObject(stray, 0);  // beyond the count: not stored
  EXPECT_EQ(copy.getChildNum(), 0u);
  // The rejected node wasn't taken over, so it still belongs to the caller.
  delete stray;
}

TEST(rAIConditionTree, SavesAndLoadsItsTrees) {
  R source;
  EXPECT_EQ(source.getAttr() & 0xff, 18u);
  EXPECT_STREQ(source.getExtension(), "cdt");
  addTree(source, "Less", 7, operation(5, {constS32(1), constS32(2)}));
  auto* v = new R::VariableNode;
  v->mVariable.mPropertyName = "mLife";
  v->mVariable.mOwnerName = "cAITestFields";
  v->mVariable.mIsSingletonOwner = true;
  v->mIndexEnum.mEnumName = "nAITestSlots";
  addTree(source, "Var", 8, v);
  // A record without a root is valid and must come back as null, not as a failed load.
  addTree(source, "Empty", 9, nullptr);
  const std::string bytes = saved(source);

  R loaded;
  ASSERT_TRUE(loads(loaded, bytes));
  ASSERT_EQ(loaded.getTreeNum(), 3u);
  EXPECT_STREQ(loaded.getTree(0)->mName.mElementName.c_str(), "Less");
  EXPECT_EQ(loaded.getTree(1)->mName.mId, 8u);
  auto* op = kxCast<R::OperationNode>(loaded.getTree(0)->mpRootNode);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->mOperator, 5u);
  EXPECT_EQ(op->getChild(1)->getS32(), 2);
  auto* lv = kxCast<R::VariableNode>(loaded.getTree(1)->mpRootNode);
  ASSERT_NE(lv, nullptr);
  EXPECT_STREQ(lv->mVariable.mOwnerName.c_str(), "cAITestFields");
  EXPECT_TRUE(lv->mVariable.mIsSingletonOwner);
  EXPECT_STREQ(lv->mIndexEnum.mEnumName.c_str(), "nAITestSlots");
  EXPECT_EQ(loaded.getTree(2)->mpRootNode, nullptr);

  R copied;
  // A deep copy: the nodes are read again after loaded has let go of its own. The move further
  // down instead hands the trees over and leaves its source empty.
  ASSERT_TRUE(copied.copy(&loaded));
  loaded.unload();
  EXPECT_EQ(loaded.getTreeNum(), 0u);
  EXPECT_EQ(copied.getTree(0)->mpRootNode->getChild(0)->getS32(), 1);
  R moved;
  moved.move(&copied);
  EXPECT_EQ(copied.getTreeNum(), 0u);
  EXPECT_EQ(moved.getTreeNum(), 3u);
}

TEST(rAIConditionTree, RefusesOtherFilesAndSharedOrDeepNodes) {
  // Another kind of object file.
  {
    R source;
    addTree(source, "T", 1, constS32(1));
    KxMemoryStream out;
    KxSerializer serializer(KxSerializer::OBJECT_MAX);
    // Writes through the serializer directly and not through the resource's own save. The tree is
    // sound, so the refusal can only come from what kind of file this is.
    ASSERT_TRUE(serializer.saveXfs(&out, 2, &source, KxSerializer::MODE_NORMAL, nullptr));
    std::string bytes(out.getPosition(), '\0');
    std::memcpy(bytes.data(), out.getBuffer(), bytes.size());
    R loaded;
    EXPECT_FALSE(loads(loaded, bytes));
    EXPECT_EQ(loaded.getTreeNum(), 0u);
  }
  // One node under two parents, and a node that is its own child.
  {
    R source;
    auto* shared = constS32(4);
    auto* root = operation(3, {shared, shared});
    addTree(source, "Shared", 1, root);
    // The node can't be named while its own arguments are built, so it starts with one null slot,
    // which is then pointed back at itself.
    auto* loop = operation(1, {nullptr});
    loop->setChildObject(loop, 0);
    addTree(source, "Loop", 2, loop);
    // The check has to end on the loop as well as notice it, so it can't simply follow children
    // down.
    EXPECT_FALSE(source.isWellFormed());
    // Saving does not refuse a malformed graph; the check that counts is made on loading, and a
    // refused file leaves no trees behind.
    const std::string bytes = saved(source);
    // Let the hand-made graph go without deleting its shared nodes twice.
    root->forgetChildren();
    loop->forgetChildren();
    // root and loop still belong to source, but after the calls above no parent holds this node.
    delete shared;
    R loaded;
    EXPECT_FALSE(loads(loaded, bytes));
    EXPECT_EQ(loaded.getTreeNum(), 0u);
  }
  // Chains up to the limit are sound; the engine's writer nests no deeper
  // than a moderate chain, which loads.
  for (u32 depth : {20u, 63u, 64u, 65u}) {
    R source;
    rAIConditionTreeNode* node = constS32(1);
    // Starts at 1 because the constant counts as the first level: depth 20 is 19 operations above
    // one leaf. The limit itself is still allowed.
    for (u32 i = 1; i < depth; ++i) node = operation(1, {node});
    addTree(source, "Deep", 1, node);
    EXPECT_EQ(source.isWellFormed(), depth <= nAI::CONDITION_DEPTH_MAX) << depth;
    if (depth == 20) {
      R loaded;
      EXPECT_TRUE(loads(loaded, saved(source)));
    }
  }
}

TEST(rAIConditionTree, FilesMayNameOnlyNodesAndRecordsWhereTheyGo) {
  R resource;
  KxPropertyList list;
  resource.registerProperties(&list);
  // The class declared for a pointer property limits what a file may create there: a tree slot
  // takes a record, while child and root slots take the node base and so every kind of node.
  EXPECT_EQ(list.findProperty("mpTreeList")->getElementClass(), &R::TreeInfo::DTI);
  R::OperationNode node;
  KxPropertyList nodeList;
  node.registerProperties(&nodeList);
  EXPECT_EQ(nodeList.findProperty("mpChildList")->getElementClass(), &rAIConditionTreeNode::DTI);
  R::TreeInfo record;
  KxPropertyList recordList;
  record.registerProperties(&recordList);
  EXPECT_EQ(recordList.findProperty("mpRootNode")->getFieldClass(), &rAIConditionTreeNode::DTI);
}

TEST(rAIConditionTree, CutAndDamagedFilesFailOrLoadSoundTrees) {
  R source;
  addTree(source, "Less", 7, operation(5, {constS32(1), operation(3, {constS32(2), constS32(2)})}));
  auto* v = new R::VariableNode;
  v->mVariable.mPropertyName = "mLife";
  addTree(source, "Var", 8, v);
  const std::string bytes = saved(source);
  // What every accepted load must stand up to: the trees are well formed, and building and
  // evaluating them runs through. The build may still refuse, and no result is compared, since
  // damaged data can hold other values.
  auto use = [](R& loaded) {
    EXPECT_TRUE(loaded.isWellFormed());
    cAIConditionTree tree;
    if (!tree.build(&loaded)) return;
    for (u32 i = 0; i < tree.getTreeNum(); ++i) tree.evaluateTree(tree.getTree(i));
  };
  // Each length short of the whole file is tried, from zero bytes up. A cut file may load, but
  // then its trees have to be sound.
  for (size_t n = 0; n < bytes.size(); ++n) {
    R loaded;
    if (loads(loaded, bytes.substr(0, n))) use(loaded);
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    // The XOR value isn't zero, so the byte does change. One byte is damaged at a time, starting
    // from a fresh copy.
    damaged[i] = char(damaged[i] ^ 0x5a);
    R loaded;
    if (loads(loaded, damaged)) use(loaded);
  }
}
