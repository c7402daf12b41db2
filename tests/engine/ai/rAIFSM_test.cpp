// State machines as stored data: defaults, preparing node processes,
// independent copies, the object files with their kinds, and the ownership
// checks that refuse shared, cyclic or too deep graphs.
#include "engine/ai/rAIFSM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FSMTestMachine.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

using namespace fsmtest;

namespace {

// The table's numbers differ from the entries' positions, so a value of 7 after resolving can only
// have come from the entry and not from its index.
class nAITestKinds : public nAI::EnumObject {
  KX_DECLARE_DTI(nAITestKinds)
 public:
  const Element* getElementTable(s32* count) const override {
    // Static, because the caller is handed a pointer that has to outlive the call. The count set
    // below must match the number of entries.
    static const Element kTable[] = {{"Walk", 4}, {"Run", 7}};
    *count = 2;
    return kTable;
  }
};
KX_DEFINE_DTI(nAITestKinds, nAI::EnumObject, 0);

template <class R>
std::string saved(R& resource) {
  // The stream's position after the save is the file's length, so exactly that many bytes are
  // copied out. A failed save is reported, but whatever was written is still returned.
  KxMemoryStream out;
  EXPECT_TRUE(resource.save(&out));
  std::string bytes(out.getPosition(), '\0');
  std::memcpy(bytes.data(), out.getBuffer(), bytes.size());
  return bytes;
}

// The bytes are taken by value because the stream wants a writable pointer. The copy lives until
// load returns, so nothing read may keep pointing into it.
template <class R>
bool loads(R& into, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return into.load(&in);
}

// Two states, the first with a sub-cluster of two.
cAIFSMCluster* sample() {
  // The sub-cluster is made first because the outer node's initialiser takes its pointer. Ids and
  // other values differ between the nodes, so exchanged nodes show up in the text from describe.
  cAIFSMCluster* sub = makeCluster(10, 1, {{10, "A1", 1, {{11, 2}}}, {11, "A2"}});
  return makeCluster(1, 0, {{1, "A", 1, {{2, 1}}, 0, sub}, {2, "B", 5, {{1, 3}}, 4}});
}

// Flattens a graph to text, so that two graphs compare as strings. It recurses through
// sub-clusters and would not end on a cycle, so the tests call it on tree-shaped graphs only. Node
// names, process categories and the owner node id are left out; a difference there needs a check
// of its own.
std::string describe(const cAIFSMCluster* c) {
  if (!c) return "null";
  std::string s = "cluster " + std::to_string(c->mId) + "/" + std::to_string(c->mInitialStateId) + " [";
  for (u32 i = 0; i < c->getNodeNum(); ++i) {
    const cAIFSMNode* n = c->getNode(i);
    s += "node " + std::to_string(n->mId) + " set " + std::to_string(n->mSetting) + " fa " +
         std::to_string(n->mConditionTrainsitionFromAllId) + " links";
    // A link to node 2 under condition 1 reads "2?1". Each link slot must be filled, as the
    // pointer is used unchecked.
    for (u32 k = 0; k < n->getLinkNum(); ++k)
      s += " " + std::to_string(n->getLink(k)->mDestinationNodeId) + "?" +
           std::to_string(n->getLink(k)->mConditionId);
    // The cast is unchecked too: each process described here must hold a cAITestTag as its
    // parameter.
    for (u32 k = 0; k < n->getProcessNum(); ++k)
      s += " proc " + std::string(n->getProcess(k)->mContainerName.c_str()) + ":" +
           static_cast<cAITestTag*>(n->getProcess(k)->mpParameter)->mTag.c_str();
    s += " sub " + describe(n->mpSubCluster) + "; ";
  }
  return s + "]";
}

// Nests `depth` clusters, each the sub-cluster of the one node of the one above.
cAIFSMCluster* chain(u32 depth) {
  cAIFSMCluster* inner = nullptr;
  // Built from the inside out. For depth 3, d takes 2, 1 and 0: cluster 2 has no sub-cluster, and
  // cluster 0 is returned as the root. The test comes before the decrement, so the unsigned
  // counter is never used wrapped; depth 0 gives null.
  for (u32 d = depth; d-- > 0;) inner = makeCluster(d, d, {{d, "N", 1, {}, 0, inner}});
  return inner;
}

}  // namespace

TEST(rAIFSM, NewObjectsHoldTheirDefaults) {
  cAIFSMLink link;
  EXPECT_EQ(link.mDestinationNodeId, 0u);
  EXPECT_FALSE(link.mExistCondition);
  EXPECT_EQ(link.mConditionId, 0u);
  cAIFSMNodeProcess process;
  EXPECT_STREQ(process.mCategoryName.c_str(), "cAIFSMProcessContainer");
  EXPECT_EQ(process.mpParameter, nullptr);
  cAIFSMNode node;
  EXPECT_EQ(node.mSetting, 1u);
  EXPECT_EQ(node.getLinkNum(), 0u);
  EXPECT_EQ(node.mpSubCluster, nullptr);
  cAIFSMCluster cluster;
  // All ones stands for no initial state, and looking that id up in an empty cluster gives null.
  EXPECT_EQ(cluster.mInitialStateId, 0xFFFFFFFFu);
  EXPECT_EQ(cluster.findNode(0xFFFFFFFFu), nullptr);
  rAIFSM fsm;
  EXPECT_STREQ(fsm.getExtension(), "fsm");
  EXPECT_EQ(fsm.getAttr(), 18u);
  rAIFSMList list;
  EXPECT_STREQ(list.getExtension(), "fsl");
  EXPECT_EQ(list.getAttr(), 18u);
}

TEST(rAIFSM, NodeProcessFindsItsContainerOnlyOnceRegistered) {
  sAI ai;
  // The AI system makes this service in its constructor, so it can be looked up without being
  // created first.
  auto* user = static_cast<cAISvUserProcess*>(ai.findService(&cAISvUserProcess::DTI, nullptr));
  cAIFSMNodeProcess* p = recordingProcess("A");
  auto* tag = static_cast<cAITestTag*>(p->mpParameter);
  // The enumeration is stored as two names. prepare finds "Run" in the table of nAITestKinds and
  // puts its number, 7, into mValue.
  tag->mKind.mEnumName = "nAITestKinds";
  tag->mKind.mName = "Run";
  p->prepare();
  for (u32 e = 0; e < cAIFSMNodeProcess::EVENT_NUM; ++e) EXPECT_EQ(p->getProcess(e), nullptr);
  EXPECT_EQ(tag->mKind.mValue, 7);  // enumerations resolve without a container too

  cAIFSMProcessContainer* box = makeRecorderContainer();
  user->addContainer(box);
  // prepare can be called again: the second call finds the container that was missing in the first
  // and fills each event's slot.
  p->prepare();
  for (u32 e = 0; e < cAIFSMNodeProcess::EVENT_NUM; ++e) {
    ASSERT_NE(p->getProcess(e), nullptr);
    // Each process in the container carries its event's name, so two slots filled the wrong way
    // round would be noticed.
    EXPECT_STREQ(p->getProcess(e)->getName(), cAIFSMNodeProcess::getEventName(e));
  }
  // A container of the wrong category is not found.
  cAIFSMNodeProcess other;
  other.mContainerName = "Plain";
  // The name fits, but this is the base container class, while the node process asks for its
  // default category, cAIFSMProcessContainer.
  auto* plain = new cAIUserProcessContainer;
  plain->setName("Plain");
  user->addContainer(plain);
  other.prepare();
  EXPECT_EQ(other.getProcess(cAIFSMNodeProcess::EVENT_STATE), nullptr);
  delete p;
}

TEST(rAIFSM, CopiesAreIndependentAndKeepTheDefaultCategory) {
  cAIFSMNodeProcess source;
  source.mContainerName = "Box";
  // Set to something other than the default, so that the check on the copy can tell a kept
  // category from a copied one.
  source.mCategoryName = "cAIUserProcessContainer";
  auto* parameter = new cAITestTag;
  parameter->mTag = "T";
  source.mpParameter = parameter;
  cAIFSMNodeProcess copy;
  copy.copy(&source);
  EXPECT_STREQ(copy.mContainerName.c_str(), "Box");
  EXPECT_STREQ(copy.mCategoryName.c_str(), "cAIFSMProcessContainer");
  ASSERT_NE(copy.mpParameter, nullptr);
  EXPECT_NE(copy.mpParameter, source.mpParameter);
  EXPECT_EQ(copy.mpParameter->getDTI(), &cAITestTag::DTI);
  EXPECT_STREQ(static_cast<cAITestTag*>(copy.mpParameter)->mTag.c_str(), "T");
  // Copying from a process without a parameter must also drop the one that copy holds from the
  // first round.
  cAIFSMNodeProcess none;
  copy.copy(&none);
  EXPECT_EQ(copy.mpParameter, nullptr);

  cAIFSMCluster* original = sample();
  original->mId = 5;
  original->mOwnerNodeUniqueId = 9;
  // The text is taken while the original exists. Deleting the original before the comparison means
  // that copied has to stand on nodes of its own.
  const std::string before = describe(original);
  cAIFSMCluster copied;
  copied.copy(original);
  delete original;
  EXPECT_EQ(copied.mOwnerNodeUniqueId, 0u);  // keeps its own
  EXPECT_EQ(describe(&copied), before);
}

TEST(rAIFSM, ObjectFileRoundTripAndKinds) {
  rAIFSM fsm;
  fsm.setRootCluster(sample());
  fsm.mOwnerObjectName = "Owner";
  fsm.mFSMAttribute = 3;
  const std::string bytes = saved(fsm);
  rAIFSM back;
  ASSERT_TRUE(loads(back, bytes));
  EXPECT_STREQ(back.mOwnerObjectName.c_str(), "Owner");
  EXPECT_EQ(back.mFSMAttribute, 3u);
  EXPECT_EQ(describe(back.getRootCluster()), describe(fsm.getRootCluster()));
  EXPECT_EQ(back.getClusterDepth(), 2u);

  rAIFSMList list;
  list.setInfoNum(2);
  for (u32 i = 0; i < 2; ++i) {
    auto* info = new rAIFSMList::Info;
    info->mName = i ? "second" : "first";
    info->mpFSM = new rAIFSM;
    // The two machines differ in depth, 2 for the sample and 3 for the chain, so findFSM returning
    // the wrong entry is caught.
    info->mpFSM->setRootCluster(i ? chain(3) : sample());
    list.setInfoObject(info, i);
  }
  const std::string listBytes = saved(list);
  rAIFSMList listBack;
  ASSERT_TRUE(loads(listBack, listBytes));
  ASSERT_NE(listBack.findFSM("second"), nullptr);
  EXPECT_EQ(listBack.findFSM("second")->getClusterDepth(), 3u);
  EXPECT_EQ(describe(listBack.findFSM("first")->getRootCluster()), describe(fsm.getRootCluster()));
  EXPECT_EQ(listBack.findFSM("third"), nullptr);

  // Each reader refuses the other's kind.
  rAIFSM wrongFsm;
  // A refused load must also leave the target empty, which the line after checks.
  EXPECT_FALSE(loads(wrongFsm, listBytes));
  EXPECT_EQ(wrongFsm.getRootCluster(), nullptr);
  rAIFSMList wrongList;
  EXPECT_FALSE(loads(wrongList, bytes));
  EXPECT_EQ(wrongList.getInfoNum(), 0u);
  // Cut files fail without crashing.
  for (size_t cut : {size_t(0), size_t(8), bytes.size() / 2, bytes.size() - 1}) {
    // The lengths are nothing, 8 bytes, half the file and all but its last byte. The result of the
    // load is not compared; what counts is that each call returns.
    rAIFSM partial;
    loads(partial, bytes.substr(0, cut));
  }
}

TEST(rAIFSM, SharedCyclicAndDeepGraphsAreRefused) {
  struct Case {
    const char* what;
    void (*wire)(cAIFSMCluster* root);
    // Undoes wire before the machine is destroyed, so that no object is reached through two owners
    // while the graph is taken down.
    void (*unwire)(cAIFSMCluster* root);
  } cases[] = {
      {"a link owned twice",
       [](cAIFSMCluster* root) {
         // The link about to be replaced is deleted by hand, since its slot is overwritten and
         // nothing else would point to it.
         delete root->getNode(1)->getLink(0);
         root->getNode(1)->setLinkObject(root->getNode(0)->getLink(0), 0);
       },
       [](cAIFSMCluster* root) { root->getNode(1)->setLinkObject(nullptr, 0); }},
      {"a sub-cluster that is its own ancestor",
       [](cAIFSMCluster* root) { root->getNode(0)->mpSubCluster->getNode(1)->mpSubCluster = root; },
       [](cAIFSMCluster* root) { root->getNode(0)->mpSubCluster->getNode(1)->mpSubCluster = nullptr; }},
      {"a node in two clusters",
       [](cAIFSMCluster* root) {
         // The sub-cluster's second node gives way to the root's second node, which then hangs in
         // both clusters.
         cAIFSMCluster* sub = root->getNode(0)->mpSubCluster;
         delete sub->getNode(1);
         sub->setNodeObject(root->getNode(1), 1);
       },
       [](cAIFSMCluster* root) { root->getNode(0)->mpSubCluster->setNodeObject(nullptr, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rAIFSM fsm;
    fsm.setRootCluster(sample());
    c.wire(fsm.getRootCluster());
    EXPECT_FALSE(fsm.isWellFormed());
    // Saving a malformed graph still succeeds, as saved expects; it is the load that refuses it.
    // The bytes must be taken before unwire repairs the graph.
    const std::string bytes = saved(fsm);
    c.unwire(fsm.getRootCluster());
    rAIFSM back;
    EXPECT_FALSE(loads(back, bytes));
    EXPECT_EQ(back.getRootCluster(), nullptr);
  }

  // The object file nests bodies less deeply than the limit allows, so the
  // limit is checked on graphs made in code; a deep file still loads.
  for (u32 depth : {nAI::FSM_DEPTH_MAX, nAI::FSM_DEPTH_MAX + 1}) {
    SCOPED_TRACE(depth);
    rAIFSM fsm;
    fsm.setRootCluster(chain(depth));
    // The limit itself is still accepted and one more is refused, while getClusterDepth goes on
    // counting past the limit.
    EXPECT_EQ(fsm.isWellFormed(), depth <= nAI::FSM_DEPTH_MAX);
    EXPECT_EQ(fsm.getClusterDepth(), depth);
  }
  {
    rAIFSM fsm;
    fsm.setRootCluster(chain(20));
    rAIFSM back;
    EXPECT_TRUE(loads(back, saved(fsm)));
    EXPECT_EQ(back.getClusterDepth(), 20u);
  }

  // A machine listed twice in one list.
  rAIFSMList list;
  list.setInfoNum(2);
  auto* a = new rAIFSMList::Info;
  a->mpFSM = new rAIFSM;
  auto* b = new rAIFSMList::Info;
  b->mpFSM = a->mpFSM;
  list.setInfoObject(a, 0);
  list.setInfoObject(b, 1);
  EXPECT_FALSE(list.isWellFormed());
  const std::string bytes = saved(list);
  // The second entry lets go of the shared machine before the list is destroyed, leaving the first
  // as its one owner. The bytes above still describe the shared state.
  b->mpFSM = nullptr;
  rAIFSMList back;
  EXPECT_FALSE(loads(back, bytes));
  EXPECT_EQ(back.getInfoNum(), 0u);
}
