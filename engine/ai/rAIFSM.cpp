/*
 * Stores state machines as nested clusters: a cluster holds nodes, and a node owns its links, its
 * processes and perhaps a sub-cluster. Loading a machine reads the object file, collects all that
 * is reachable from the root cluster and checks that it is owned once and within the depth limit.
 * A sound graph is then prepared, which binds processes to their events and resolves enumerations;
 * a refused one is deleted from the collected lists. A machine list follows the same course with
 * one graph across all its machines, so sharing between machines is found as well.
 */
#include "engine/ai/rAIFSM.h"

#include <unordered_set>
#include <vector>

#include "engine/ai/nAIEnum.h"
#include "engine/ai/rAIConditionTree.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(cAIFSMLink, cAIResource, 0);
KX_DEFINE_DTI(cAIFSMNodeProcess, cAIUserProcessReference, 0);
KX_DEFINE_DTI(cAIFSMNode, cAIResource, 0);
KX_DEFINE_DTI(cAIFSMCluster, cAIResource, 0);
KX_DEFINE_DTI(rAIFSM, cResource, 0);
KX_DEFINE_DTI(rAIFSMList, cResource, 0);
KX_DEFINE_DTI_NAMED(rAIFSMList::Info, "rAIFSMList::Info", KxObject, 0);

namespace {

// Every object a machine's graph reaches, each once, with whether any is
// reached twice or sub-clusters nest too deep.
struct Graph {
  std::unordered_set<const void*> seen;
  std::vector<cAIFSMCluster*> clusters;
  std::vector<cAIFSMNode*> nodes;
  std::vector<cAIFSMLink*> links;
  std::vector<cAIFSMNodeProcess*> processes;
  std::vector<cAICopiableParameter*> parameters;
  bool sound = true;
  u32 deepest = 0;

  // Registers an object and tells whether this is its first visit. A repeat also marks the graph
  // unsound, so callers must test for null first: two null pointers would count as one shared
  // object.
  bool first(const void* object) {
    if (seen.insert(object).second) return true;
    sound = false;
    return false;
  }

  // May be called for several roots. The set carries over, so an object shared by two machines is
  // noticed, while the depth starts at 1 again for each root.
  void add(cAIFSMCluster* root) {
    std::vector<std::pair<cAIFSMCluster*, u32>> stack;
    if (root) stack.push_back({root, 1});
    while (!stack.empty()) {
      auto [cluster, depth] = stack.back();
      stack.pop_back();
      // A cluster already seen is not expanded again, which also ends a cycle of sub-clusters.
      if (!first(cluster)) continue;
      clusters.push_back(cluster);
      if (depth > deepest) deepest = depth;
      if (depth > nAI::FSM_DEPTH_MAX) sound = false;
      for (u32 i = 0; i < cluster->getNodeNum(); ++i) {
        cAIFSMNode* node = cluster->getNode(i);
        if (!node || !first(node)) continue;
        nodes.push_back(node);
        for (u32 k = 0; k < node->getLinkNum(); ++k)
          if (cAIFSMLink* link = node->getLink(k); link && first(link)) links.push_back(link);
        for (u32 k = 0; k < node->getProcessNum(); ++k) {
          cAIFSMNodeProcess* p = node->getProcess(k);
          if (!p || !first(p)) continue;
          processes.push_back(p);
          if (p->mpParameter && first(p->mpParameter)) parameters.push_back(p->mpParameter);
        }
        // Followed past the limit too, so a refused file is still deleted whole.
        if (node->mpSubCluster) stack.push_back({node->mpSubCluster, depth + 1});
      }
    }
  }

  // Unlinks everything, then deletes each object once.
  void destroy() {
    // All links are cut before the first delete, because the destructors of processes and nodes
    // delete what they own and would otherwise reach objects that are deleted here as well.
    for (cAIFSMNodeProcess* p : processes) p->forgetParameter();
    for (cAIFSMNode* n : nodes) n->forgetOwned();
    for (cAIFSMCluster* c : clusters) c->forgetNodes();
    for (cAICopiableParameter* p : parameters) delete p;
    for (cAIFSMNodeProcess* p : processes) delete p;
    for (cAIFSMLink* l : links) delete l;
    for (cAIFSMNode* n : nodes) delete n;
    for (cAIFSMCluster* c : clusters) delete c;
    *this = Graph();
  }
};

// Resolves every enumeration object among the parameter's fields.
void resolveEnums(cAICopiableParameter* parameter) {
  // The parameter's class is not known here, so its fields are found by letting it register them
  // in a temporary list. Only objects held directly in a field or array element are looked at, not
  // those nested inside another object.
  KxPropertyList list;
  parameter->registerProperties(&list);
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) {
    if (p->getType() != KX_PROP_CLASS && p->getType() != KX_PROP_CLASSREF) continue;
    const u32 n = p->isArray() ? p->getArrayCount() : 1;
    for (u32 i = 0; i < n; ++i) {
      p->setIndex(i);
      KxObject* object = p->getClass();
      // The class id must be that of EnumProp itself, which makes the cast valid; an object of a
      // derived class is passed over.
      if (object && object->getDTI()->getId() == nAI::EnumProp::DTI.getId())
        static_cast<nAI::EnumProp*>(object)->resolve();
    }
  }
}

}  // namespace

// ---- links ----

void cAIFSMLink::registerProperties(KxPropertyList* list) {
  cAIResource::registerProperties(list);
  // The destination is stored as a number, not as a pointer, so links may lead back to earlier
  // nodes without counting as shared ownership in the graph check.
  list->addField<KX_PROP_U32>("mDestinationNodeId", this, &mDestinationNodeId);
  list->addField<KX_PROP_BOOL>("mExistCondition", this, &mExistCondition);
  list->addField<KX_PROP_U32>("mConditionId", this, &mConditionId);
}

void cAIFSMLink::copy(const cAIFSMLink* source) {
  if (!source) return;
  mDestinationNodeId = source->mDestinationNodeId;
  mExistCondition = source->mExistCondition;
  mConditionId = source->mConditionId;
}

// ---- node processes ----

const char* cAIFSMNodeProcess::getEventName(u32 event) {
  // The position in the table is the event number: prepare() stores the process found for entry 2,
  // exit, in mpProcess[2]. Reordering the names would bind processes to the wrong events.
  static const char* const kNames[EVENT_NUM] = {"update", "state", "exit", "statuschange", "export", "import"};
  return event < EVENT_NUM ? kNames[event] : nullptr;
}

cAIFSMNodeProcess::cAIFSMNodeProcess() { mCategoryName = "cAIFSMProcessContainer"; }

cAIFSMNodeProcess::~cAIFSMNodeProcess() { delete mpParameter; }

void cAIFSMNodeProcess::registerProperties(KxPropertyList* list) {
  cAIUserProcessReference::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpParameter", this, &mpParameter);
}

// The old parameter is deleted first, so a source without one, or with one that cannot be made,
// leaves this process without a parameter. The mpProcess entries are not copied; prepare() has to
// fill them.
void cAIFSMNodeProcess::copy(const cAIFSMNodeProcess* source) {
  if (!source || source == this) return;
  mContainerName = source->mContainerName;
  delete mpParameter;
  mpParameter = nullptr;
  const cAICopiableParameter* from = source->mpParameter;
  if (!from || !from->getDTI()->isCreatableAs(cAICopiableParameter::DTI)) return;
  mpParameter = kxCast<cAICopiableParameter>(from->getDTI()->newInstance());
  if (mpParameter) mpParameter->copy(from);
}

// Without a container the mpProcess entries stay as they were, but the parameter's enumerations
// are still resolved.
void cAIFSMNodeProcess::prepare() {
  if (cAIUserProcessContainer* container = resolveContainer())
    for (u32 e = 0; e < EVENT_NUM; ++e) mpProcess[e] = container->findProcess(getEventName(e));
  if (mpParameter) resolveEnums(mpParameter);
}

// ---- nodes ----

cAIFSMNode::~cAIFSMNode() {
  mLinks.resize(0);
  delete mpSubCluster;
  mpSubCluster = nullptr;
  mProcesses.resize(0);
}

void cAIFSMNode::registerProperties(KxPropertyList* list) {
  cAIResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mId", this, &mId);
  list->addField<KX_PROP_U32>("mUniqueId", this, &mUniqueId);
  list->addField<KX_PROP_U32>("mOwnerId", this, &mOwnerId);
  list->addField<KX_PROP_CLASSREF>("mpSubCluster", this, &mpSubCluster);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>("mpLinkList", this, &cAIFSMNode::getLinkObject,
                                                                &cAIFSMNode::getLinkNum, &cAIFSMNode::setLinkObject,
                                                                &cAIFSMNode::resizeLinks))
    p->setElementClass(&cAIFSMLink::DTI);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>(
          "mpProcessList", this, &cAIFSMNode::getProcessObject, &cAIFSMNode::getProcessNum,
          &cAIFSMNode::setProcessObject, &cAIFSMNode::resizeProcesses))
    p->setElementClass(&cAIFSMNodeProcess::DTI);
  list->addField<KX_PROP_U32>("mUIPos", this, &mUIPos);
  list->addField<KX_PROP_U8>("mColorType", this, &mColorType);
  list->addField<KX_PROP_U32>("mSetting", this, &mSetting);
  list->addField<KX_PROP_U32>("mUserAttribute", this, &mUserAttribute);
  list->addField<KX_PROP_BOOL>("mExistConditionTrainsitionFromAll", this, &mExistConditionTrainsitionFromAll);
  list->addField<KX_PROP_U32>("mConditionTrainsitionFromAllId", this, &mConditionTrainsitionFromAllId);
}

// Recurses through sub-clusters, so a cycle would never end. The load functions call it only after
// the graph has passed its check.
void cAIFSMNode::prepare() {
  for (u32 i = 0; i < mProcesses.size(); ++i)
    if (cAIFSMNodeProcess* p = mProcesses.at(i)) p->prepare();
  if (mpSubCluster) mpSubCluster->prepare();
}

// A deep copy that recurses through cAIFSMCluster::copy(). Ids are taken over unchanged, so a
// link's destination number that matched a node in the source matches its copy too. Null entries
// keep their position. The method reports nothing: if a list cannot be resized or an object cannot
// be made, the rest is copied all the same.
void cAIFSMNode::copy(const cAIFSMNode* source) {
  if (!source || source == this) return;
  mId = source->mId;
  mUniqueId = source->mUniqueId;
  mOwnerId = source->mOwnerId;
  if (mLinks.resize(source->getLinkNum())) {
    for (u32 i = 0; i < source->getLinkNum(); ++i) {
      const cAIFSMLink* from = source->getLink(i);
      if (!from) continue;
      auto* link = new cAIFSMLink;
      if (!link) continue;
      link->copy(from);
      mLinks.set(i, link);
    }
  }
  delete mpSubCluster;
  mpSubCluster = nullptr;
  if (source->mpSubCluster) {
    mpSubCluster = new cAIFSMCluster;
    if (mpSubCluster) mpSubCluster->copy(source->mpSubCluster);
  }
  if (mProcesses.resize(source->getProcessNum())) {
    for (u32 i = 0; i < source->getProcessNum(); ++i) {
      const cAIFSMNodeProcess* from = source->getProcess(i);
      if (!from) continue;
      auto* p = new cAIFSMNodeProcess;
      if (!p) continue;
      p->copy(from);
      mProcesses.set(i, p);
    }
  }
  mSetting = source->mSetting;
  mUserAttribute = source->mUserAttribute;
  mUIPos = source->mUIPos;
  mExistConditionTrainsitionFromAll = source->mExistConditionTrainsitionFromAll;
  mConditionTrainsitionFromAllId = source->mConditionTrainsitionFromAllId;
}

// Drops the pointers without deleting the objects, which Graph::destroy() does afterwards from its
// own lists.
void cAIFSMNode::forgetOwned() {
  mLinks.forget();
  mProcesses.forget();
  mpSubCluster = nullptr;
}

// ---- clusters ----

void cAIFSMCluster::registerProperties(KxPropertyList* list) {
  cAIResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mId", this, &mId);
  list->addField<KX_PROP_U32>("mOwnerNodeUniqueId", this, &mOwnerNodeUniqueId);
  list->addField<KX_PROP_U32>("mInitialStateId", this, &mInitialStateId);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>(
          "mpNodeList", this, &cAIFSMCluster::getNodeObject, &cAIFSMCluster::getNodeNum,
          &cAIFSMCluster::setNodeObject, &cAIFSMCluster::resizeNodes))
    p->setElementClass(&cAIFSMNode::DTI);
}

void cAIFSMCluster::prepare() {
  for (u32 i = 0; i < mNodes.size(); ++i)
    if (cAIFSMNode* n = mNodes.at(i)) n->prepare();
}

// If the node list cannot be resized, the ids have already been taken over but no node is copied.
void cAIFSMCluster::copy(const cAIFSMCluster* source) {
  if (!source || source == this) return;
  mId = source->mId;
  mInitialStateId = source->mInitialStateId;
  if (!mNodes.resize(source->getNodeNum())) return;
  for (u32 i = 0; i < source->getNodeNum(); ++i) {
    const cAIFSMNode* from = source->getNode(i);
    if (!from) continue;
    auto* node = new cAIFSMNode;
    if (!node) continue;
    node->copy(from);
    mNodes.set(i, node);
  }
}

// Looks through this cluster only, not its sub-clusters; with duplicate ids the first node in list
// order wins.
cAIFSMNode* cAIFSMCluster::findNode(u32 id) const {
  for (u32 i = 0; i < mNodes.size(); ++i)
    if (cAIFSMNode* n = mNodes.at(i); n && n->mId == id) return n;
  return nullptr;
}

// ---- the machine resource ----

rAIFSM::rAIFSM() { addAttr(ATTR_SAVABLE | ATTR_NATIVE); }  // 18

rAIFSM::~rAIFSM() { unload(); }

void rAIFSM::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_STRING>("mOwnerObjectName", this, &mOwnerObjectName);
  list->addField<KX_PROP_CLASSREF>("mpRootCluster", this, &mpRootCluster);
  // The tree is another resource: the file names it by class and path.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpConditionTree", this, "resource", &rAIFSM::getConditionResource, nullptr,
                    &rAIFSM::setConditionResource, nullptr, 0);
  list->addField<KX_PROP_U32>("mFSMAttribute", this, &mFSMAttribute);
}

cResource* rAIFSM::getConditionResource() const { return mpConditionTree; }

// A null resource or one of another class clears the tree instead of keeping the old one.
void rAIFSM::setConditionResource(cResource* resource) {
  setConditionTree(resource && resource->getDTI()->isKindOf(&rAIConditionTree::DTI)
                       ? static_cast<rAIConditionTree*>(resource)
                       : nullptr);
}

// The machine holds its own reference. The new tree gains one before the old is released, so a
// tree that only the old one kept alive would survive the change.
void rAIFSM::setConditionTree(rAIConditionTree* tree) {
  if (tree == mpConditionTree) return;
  if (tree) tree->addRef();
  if (mpConditionTree) mpConditionTree->release();
  mpConditionTree = tree;
}

// Takes ownership and deletes the former root; the equality test keeps it from deleting the
// cluster it is about to store.
void rAIFSM::setRootCluster(cAIFSMCluster* cluster) {
  if (cluster == mpRootCluster) return;
  delete mpRootCluster;
  mpRootCluster = cluster;
}

bool rAIFSM::isWellFormed() const {
  Graph g;
  g.add(mpRootCluster);
  return g.sound;
}

// Gives 0 without a root cluster, 1 for a root alone and 2 when one of its nodes has a
// sub-cluster.
u32 rAIFSM::getClusterDepth() const {
  Graph g;
  g.add(mpRootCluster);
  return g.deepest;
}

bool rAIFSM::load(KxStream* stream) {
  unload();
  if (!stream) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  const bool read = serializer.loadXfs(stream, FILE_KIND, this) != nullptr;
  // Collected even after a failed read, since destroy() needs the lists to delete whatever part
  // was built.
  Graph g;
  g.add(mpRootCluster);
  if (read && g.sound) {
    prepare();
    return true;
  }
  g.destroy();
  // The root has just been deleted by destroy(), so the pointer must be cleared before unload() or
  // the destructor can delete it again.
  mpRootCluster = nullptr;
  setConditionTree(nullptr);
  return false;
}

bool rAIFSM::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, nullptr);
}

bool rAIFSM::unload() {
  delete mpRootCluster;
  mpRootCluster = nullptr;
  setConditionTree(nullptr);
  return true;
}

void rAIFSM::prepare() {
  if (mpRootCluster) mpRootCluster->prepare();
}

// ---- machine lists ----

void rAIFSMList::Info::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_STRING>("mName", this, &mName);
  list->addField<KX_PROP_U32>("mAttribute", this, &mAttribute);
  list->addField<KX_PROP_CLASSREF>("mpFSM", this, &mpFSM);
}

rAIFSMList::rAIFSMList() { addAttr(ATTR_SAVABLE | ATTR_NATIVE); }  // 18

rAIFSMList::~rAIFSMList() { unload(); }

void rAIFSMList::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>(
          "mpInfoList", this, &rAIFSMList::getInfoObject, &rAIFSMList::getInfoNum, &rAIFSMList::setInfoObject,
          &rAIFSMList::resizeInfos, KX_PROP_CONFIG_ALSO))
    p->setElementClass(&Info::DTI);
}

// The first record with that name decides: if it has no machine the result is null, even when a
// later record of the same name has one.
rAIFSM* rAIFSMList::findFSM(const char* name) const {
  if (!name) return nullptr;
  for (u32 i = 0; i < mInfos.size(); ++i)
    if (Info* info = mInfos.at(i); info && info->mName == name) return info->mpFSM;
  return nullptr;
}

namespace {

// The list's records and machines, each once, over one graph of all machines.
struct ListWalk {
  std::vector<rAIFSMList::Info*> infos;
  std::vector<rAIFSM*> machines;
  Graph graph;

  explicit ListWalk(const rAIFSMList& list) {
    for (u32 i = 0; i < list.getInfoNum(); ++i) {
      rAIFSMList::Info* info = list.getInfo(i);
      // Records and machines go into the same set as the graph's objects, so a machine named by
      // two records makes the list unsound and is still listed once. Empty slots and records
      // without a machine are allowed.
      if (!info || !graph.first(info)) continue;
      infos.push_back(info);
      rAIFSM* fsm = info->mpFSM;
      if (!fsm || !graph.first(fsm)) continue;
      machines.push_back(fsm);
      graph.add(fsm->getRootCluster());
    }
  }
};

}  // namespace

bool rAIFSMList::isWellFormed() const { return ListWalk(*this).graph.sound; }

// Each machine lets go of its graph first, because its destructor would delete the root cluster
// again after destroy() has done so. destroy() does not touch records or machines, so these are
// deleted from the walk's own lists, and the array is then forgotten, as its entries are gone.
void rAIFSMList::dismantle() {
  ListWalk walk(*this);
  for (rAIFSM* fsm : walk.machines) fsm->forgetGraph();
  walk.graph.destroy();
  for (Info* info : walk.infos) info->mpFSM = nullptr;
  for (rAIFSM* fsm : walk.machines) delete fsm;
  for (Info* info : walk.infos) delete info;
  mInfos.forget();
}

// The machines belong to the list's own object file, so they are checked together and prepared
// only once the whole list is sound. One bad machine refuses the entire list and leaves it empty.
bool rAIFSMList::load(KxStream* stream) {
  unload();
  if (!stream) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  const bool read = serializer.loadXfs(stream, FILE_KIND, this) != nullptr;
  if (read && isWellFormed()) {
    prepare();
    return true;
  }
  dismantle();
  return false;
}

bool rAIFSMList::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, nullptr);
}

bool rAIFSMList::unload() {
  mInfos.resize(0);
  return true;
}

void rAIFSMList::prepare() {
  for (u32 i = 0; i < mInfos.size(); ++i)
    if (Info* info = mInfos.at(i); info && info->mpFSM) info->mpFSM->prepare();
}
