/*
 * Turns short node tables into runnable machines. makeCluster() passes each NodeDef to makeNode(),
 * which gives the node one process that names a container and carries a tag. When the machine runs
 * an event, the recorder of that event in the container joins the tag and its own name in log().
 * Transitions are steered from outside: a test sets a field of the actor, and the condition tree
 * of the same number reads it. The container must therefore be registered under the name the nodes
 * use.
 */
#pragma once
// Machines built in code for the state-machine tests: nodes whose processes
// record "tag:event" in a log, conditions that read boolean fields c1..c8 of
// the machine's owner, and a container of recording processes.
#include <string>
#include <utility>
#include <vector>

#include "engine/ai/cAIFSM.h"
#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/rAIConditionTree.h"
#include "engine/core/KxPropertyList.h"

namespace fsmtest {

// The static inside an inline function is one vector for the whole program. It has no lock, so
// recording belongs on one thread.
inline std::vector<std::string>& log() {
  static std::vector<std::string> entries;
  return entries;
}

class cAITestTag : public cAICopiableParameter {
  KX_DECLARE_DTI(cAITestTag)
 public:
  void registerProperties(KxPropertyList* list) override {
    cAICopiableParameter::registerProperties(list);
    list->addField<KX_PROP_STRING>("mTag", this, &mTag);
    list->addField<KX_PROP_CLASS>("mKind", this, &mKind);
  }
  KxString mTag;
  nAI::EnumProp mKind;
};

class cAITestRecorder : public cAIUserProcess {
  KX_DECLARE_DTI(cAITestRecorder)
 public:
  u64 execute(KxObject*, KxObject* parameter, KxObject*) override {
    auto* tag = kxCast<cAITestTag>(parameter);
    // Tag "A" run by the process named "update" gives "A:update"; a parameter of another class
    // gives "?".
    log().push_back(std::string(tag ? tag->mTag.c_str() : "?") + ":" + getName());
    return 0;
  }
};

class cAITestActor : public cAIObject {
  KX_DECLARE_DTI(cAITestActor)
 public:
  void registerProperties(KxPropertyList* list) override {
    cAIObject::registerProperties(list);
    static const char* const kNames[8] = {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    for (u32 i = 0; i < 8; ++i) list->addField<KX_PROP_BOOL>(kNames[i], this, &c[i]);
  }
  u64 onEntry(KxObject*, KxObject* context) {
    ++mEntries;
    mLastContext = context;
    return 0;
  }
  // c[k - 1] is condition k.
  bool c[8] = {};
  u32 mEntries = 0;
  KxObject* mLastContext = nullptr;
};

// A container "Rec" with a recording process for every node event.
inline cAIFSMProcessContainer* makeRecorderContainer(const char* name = "Rec") {
  auto* box = new cAIFSMProcessContainer;
  box->setName(name);
  for (u32 e = 0; e < cAIFSMNodeProcess::EVENT_NUM; ++e) {
    auto* p = new cAITestRecorder;
    // The event's name serves as the process name and so becomes the second half of a log entry.
    p->setName(cAIFSMNodeProcess::getEventName(e));
    p->setParameterClass(&cAITestTag::DTI);
    box->addProcess(p);
  }
  return box;
}

// Trees 1..8, each true while the owner's field c<k> is.
inline rAIConditionTree* makeConditions() {
  auto* r = new rAIConditionTree;
  r->setTreeNum(8);
  for (u32 k = 1; k <= 8; ++k) {
    auto* t = new rAIConditionTree::TreeInfo;
    // Ids start at 1 and slots at 0: tree 3 sits in slot 2 and reads "c3".
    t->mName.mId = k;
    auto* v = new rAIConditionTree::VariableNode;
    v->mVariable.mPropertyName = ("c" + std::to_string(k)).c_str();
    t->mpRootNode = v;
    r->setTreeObject(t, k - 1);
  }
  return r;
}

inline cAIFSMNodeProcess* recordingProcess(const char* tag, const char* container = "Rec") {
  auto* p = new cAIFSMNodeProcess;
  p->mContainerName = container;
  auto* parameter = new cAITestTag;
  parameter->mTag = tag;
  p->mpParameter = parameter;
  return p;
}

struct NodeDef {
  u32 id;
  const char* tag;
  u32 setting = 1;
  std::vector<std::pair<u32, u32>> links = {};  // {destination id, condition id (0: none)}
  u32 fromAll = 0;                              // condition id of the transition from all, 0 for none
  cAIFSMCluster* sub = nullptr;
};

inline cAIFSMNode* makeNode(const NodeDef& s) {
  auto* n = new cAIFSMNode;
  n->mId = s.id;
  // Both ids are the same, so a sub-cluster names its owner by the plain id from the table.
  n->mUniqueId = s.id;
  n->mSetting = s.setting;
  n->setLinkNum(u32(s.links.size()));
  for (u32 i = 0; i < s.links.size(); ++i) {
    auto* l = new cAIFSMLink;
    l->mDestinationNodeId = s.links[i].first;
    // The pair {2, 1} leads to node 2 under condition 1, while {2, 0} makes a link marked as
    // having no condition.
    l->mExistCondition = s.links[i].second != 0;
    l->mConditionId = s.links[i].second;
    n->setLinkObject(l, i);
  }
  n->mExistConditionTrainsitionFromAll = s.fromAll != 0;
  n->mConditionTrainsitionFromAllId = s.fromAll;
  n->setProcessNum(1);
  n->setProcessObject(recordingProcess(s.tag), 0);
  // Null leaves the node without a nested cluster.
  n->mpSubCluster = s.sub;
  return n;
}

inline cAIFSMCluster* makeCluster(u32 initial, u32 ownerUniqueId, const std::vector<NodeDef>& nodes) {
  auto* c = new cAIFSMCluster;
  c->mInitialStateId = initial;
  c->mOwnerNodeUniqueId = ownerUniqueId;
  c->setNodeNum(u32(nodes.size()));
  for (u32 i = 0; i < nodes.size(); ++i) c->setNodeObject(makeNode(nodes[i]), i);
  return c;
}

}  // namespace fsmtest
