/*
 * Drives state machines from a stack of records, with the root cluster first and the sub-clusters
 * of the current nodes above it. reset() fits the stack to the resource, rebuilds the condition
 * trees and starts the root, so it has to run before update() finds anything to do. update() walks
 * the stack from the root on: it checks transitions, changes nodes through setState(), which cuts
 * off the deeper records and may push new ones, and runs the node processes on the matching
 * events.
 */
#include "engine/ai/cAIFSM.h"

#include <new>
#include <vector>

#include "engine/ai/cAISvFSM.h"
#include "engine/ai/sAI.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI(cAIFSM, cAIObject, 0);
KX_DEFINE_DTI_NAMED(cAIFSM::Core, "cAIFSM::Core", KxObject, 0);
KX_DEFINE_DTI_NAMED(cAIFSM::Core::ClusterDriveInfo, "cAIFSM::Core::ClusterDriveInfo", cAIObject, 0);
KX_DEFINE_DTI_NAMED(cAIFSM::Core::ClusterWork, "cAIFSM::Core::ClusterWork", cAIObject, 0);
KX_DEFINE_DTI_NAMED(cAIFSM::Core::ClearTransitionFromAllOnceParam, "cAIFSM::Core::ClearTransitionFromAllOnceParam",
                    cAICopiableParameter, 0);

namespace {

cAISvFSM* fsmService() {
  sAI* ai = sAI::get();
  return ai ? static_cast<cAISvFSM*>(ai->findService(&cAISvFSM::DTI, nullptr)) : nullptr;
}

// Every cluster of a machine, in the order a walk from the root meets them.
void collectClusters(cAIFSMCluster* root, std::vector<cAIFSMCluster*>* out) {
  std::vector<cAIFSMCluster*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    cAIFSMCluster* c = stack.back();
    stack.pop_back();
    out->push_back(c);
    // Pushing from the last node to the first makes the first sub-cluster pop first. With X under
    // node 0 and Y under node 1, the result is root, X, whatever lies below X, then Y.
    for (u32 i = c->getNodeNum(); i-- > 0;)
      if (cAIFSMNode* n = c->getNode(i); n && n->mpSubCluster) stack.push_back(n->mpSubCluster);
  }
}

}  // namespace

// ---- drive records and cluster works ----

void cAIFSM::Core::ClusterDriveInfo::clear(cAIFSMCluster* cluster) {
  mpCluster = cluster;
  mpClusterWork = nullptr;
  mpCurrentNode = nullptr;
  mpNextNode = nullptr;
  mRequested = mFromAll = mForced = mJustStarted = mEntered = false;
  mHold = 0;
  // Negative means no countdown runs; countdown() leaves such a record alone.
  mCountdown = -1.0f;
  mProcessIndex = 0;
}

void cAIFSM::Core::ClusterWork::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addRaw("mTransitionOnceStateList", KX_PROP_U32, this, mpOnceList, mOnceCapacity,
               KX_PROP_NO_TABLE | KX_PROP_IS_ARRAY);
  list->addField<KX_PROP_U32>("mTransitionOnceStateNum", this, &mOnceNum, KX_PROP_NO_TABLE);
}

bool cAIFSM::Core::ClusterWork::setup(cAIFSMCluster* cluster, u32 capacity) {
  delete[] mpOnceList;
  mpOnceList = nullptr;
  mpCluster = cluster;
  mOnceCapacity = mOnceNum = 0;
  if (capacity == 0) return true;
  mpOnceList = new (std::nothrow) u32[capacity]();
  if (!mpOnceList) return false;
  // Set only once the storage exists: while the capacity is 0, add() refuses ids instead of
  // writing through a null list.
  mOnceCapacity = capacity;
  return true;
}

bool cAIFSM::Core::ClusterWork::contains(u32 uniqueId) const {
  for (u32 i = 0; i < mOnceNum; ++i)
    if (mpOnceList[i] == uniqueId) return true;
  return false;
}

bool cAIFSM::Core::ClusterWork::add(u32 uniqueId) {
  if (contains(uniqueId) || mOnceNum >= mOnceCapacity) return false;
  mpOnceList[mOnceNum++] = uniqueId;
  return true;
}

bool cAIFSM::Core::ClusterWork::remove(u32 uniqueId) {
  for (u32 i = 0; i < mOnceNum; ++i) {
    if (mpOnceList[i] != uniqueId) continue;
    // Later entries move down one place, so the used part stays unbroken and in order: removing 7
    // from 4, 7, 9 leaves 4, 9.
    for (u32 k = i + 1; k < mOnceNum; ++k) mpOnceList[k - 1] = mpOnceList[k];
    --mOnceNum;
    return true;
  }
  return false;
}

void cAIFSM::Core::ClearTransitionFromAllOnceParam::registerProperties(KxPropertyList* list) {
  cAICopiableParameter::registerProperties(list);
  list->addField<KX_PROP_U32>("mType", this, &mType);
  list->addField<KX_PROP_U32>("mStateID", this, &mStateID, KX_PROP_NO_TABLE);
}

void cAIFSM::Core::ClearTransitionFromAllOnceParam::copy(const cAICopiableParameter* source) {
  const auto* s = kxCast<ClearTransitionFromAllOnceParam>(const_cast<cAICopiableParameter*>(source));
  if (!s || s == this) return;
  mType = s->mType;
  mStateID = s->mStateID;
}

// ---- the core ----

cAIFSM::Core::~Core() {
  // Records and works point into the resource, so they go before the reference that holds it is
  // given back.
  delete[] mpClusterWork;
  mpClusterWork = nullptr;
  mClusterWorkNum = 0;
  delete[] mpDrive;
  mpDrive = nullptr;
  mDriveCapacity = mDepth = 0;
  setResource(nullptr);
}

void cAIFSM::Core::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpResource", this, "resource", &Core::getResourceObject, nullptr, &Core::setResourceObject,
                    nullptr, 0);
  list->addAccessor<KX_PROP_U32>("mStatus", this, &Core::getStatus, &Core::setStatus);
  list->addField<KX_PROP_U32>("mAttribute", this, &mAttribute);
  list->addArray<KX_PROP_S32>("mIFree", this, &mIFree[0], 8);
  list->addArray<KX_PROP_F32>("mFFree", this, &mFFree[0], 8);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>("mClusterWorkList", this,
                                                                &Core::getClusterWorkObject, &Core::getClusterWorkNum,
                                                                &Core::setClusterWork, &Core::setClusterWorkNum))
    p->setElementClass(&ClusterWork::DTI);
}

void cAIFSM::Core::setResourceObject(cResource* resource) {
  // An object that is not an rAIFSM counts as null and so drops the resource held now.
  setResource(resource && resource->getDTI()->isKindOf(&rAIFSM::DTI) ? static_cast<rAIFSM*>(resource) : nullptr);
}

// The new reference is taken before the old one is given up. Records and works are not rebuilt
// here but in prepareRun(), at the next reset().
void cAIFSM::Core::setResource(rAIFSM* resource) {
  if (resource == mpResource) return;
  if (resource) resource->addRef();
  if (mpResource) mpResource->release();
  mpResource = resource;
}

// Brings records, works and condition trees in line with the resource and owner. With an unchanged
// resource the arrays stay, and the once lists with them: a node listed there stays listed through
// a reset.
void cAIFSM::Core::prepareRun() {
  // The records point into the resource: a new one gets new records, but
  // never while an update walks them.
  if (mpSizedFor != mpResource && !mUpdating) {
    delete[] mpDrive;
    mpDrive = nullptr;
    mDriveCapacity = mDepth = 0;
    delete[] mpClusterWork;
    mpClusterWork = nullptr;
    mClusterWorkNum = 0;
    mpCurrentDrive = nullptr;
    mpSizedFor = mpResource;
    if (mpResource) {
      std::vector<cAIFSMCluster*> clusters;
      collectClusters(mpResource->getRootCluster(), &clusters);
      const u32 depth = mpResource->getClusterDepth();
      if (depth > 0) {
        mpDrive = new (std::nothrow) ClusterDriveInfo[depth];
        if (mpDrive) mDriveCapacity = depth;
      }
      if (!clusters.empty()) {
        mpClusterWork = new (std::nothrow) ClusterWork[clusters.size()];
        if (mpClusterWork) {
          mClusterWorkNum = u32(clusters.size());
          // Every node of a cluster fits in its once list.
          for (u32 i = 0; i < mClusterWorkNum; ++i)
            mpClusterWork[i].setup(clusters[i], clusters[i]->getNodeNum());
        }
      }
    }
  }
  // Done at each reset, since the owner may have changed. The local list gets the owner's
  // properties, then the core's own, and is complete before build() runs.
  mConditionTree.clearTrees();
  KxPropertyList* local = mConditionTree.getLocalPropertyList();
  local->clear();
  if (mpFSM && mpFSM->getOwner()) mpFSM->getOwner()->registerProperties(local);
  registerProperties(local);
  if (mpResource && mpResource->getConditionTree()) mConditionTree.build(mpResource->getConditionTree());
}

void cAIFSM::Core::reset() {
  prepareRun();
  mDepth = 0;
  mpCurrentDrive = nullptr;
  if (mpResource) startCluster(mpResource->getRootCluster());
  mEnterNow = true;
  mImportPending = false;
}

// Pushes a record at the current depth and goes to the initial node. Sub-clusters follow by
// recursion, as setState() calls back here: a root whose initial node has a sub-cluster, with
// nothing nested below that, ends at depth 2.
bool cAIFSM::Core::startCluster(cAIFSMCluster* cluster) {
  if (!mpDrive || !cluster || mDepth >= mDriveCapacity) return false;
  const u32 index = mDepth;
  ClusterDriveInfo& r = mpDrive[index];
  r.clear(cluster);
  for (u32 i = 0; i < mClusterWorkNum; ++i) {
    cAIFSMCluster* c = mpClusterWork[i].getCluster();
    // Works are matched by the id of the owning node, not by pointer. Without a match the record
    // has no work and the once rule does not apply to it.
    if (c && c->mOwnerNodeUniqueId == cluster->mOwnerNodeUniqueId) {
      r.mpClusterWork = &mpClusterWork[i];
      break;
    }
  }
  r.mJustStarted = true;
  // If findNode() gives null, that equals the cleared current node, so setState() returns false
  // without raising the depth. The record is still counted here, with no node to run.
  if (!setState(cluster->findNode(cluster->mInitialStateId), index)) ++mDepth;
  return true;
}

bool cAIFSM::Core::setState(cAIFSMNode* node, u32 index) {
  if (index >= mDriveCapacity || !mpDrive) return false;
  ClusterDriveInfo& r = mpDrive[index];
  if (r.mpCurrentNode == node) return false;
  r.mpCurrentNode = node;
  r.mpNextNode = nullptr;
  // Drops the deeper records before a new sub-cluster is pushed. At depth 3, a change at index 0
  // to a node without a sub-cluster gives depth 1.
  mDepth = index + 1;
  if (node && node->mpSubCluster) startCluster(node->mpSubCluster);
  return true;
}

void cAIFSM::Core::setHold(u32 index, u32 hold) {
  if (index < mDepth) mpDrive[index].mHold = hold;
}
void cAIFSM::Core::setCountdown(u32 index, f32 frames) {
  if (index < mDepth) mpDrive[index].mCountdown = frames;
}
void cAIFSM::Core::setForced(u32 index, bool forced) {
  if (index < mDepth) mpDrive[index].mForced = forced;
}

// A condition whose evaluation fails counts as not met.
bool cAIFSM::Core::holds(u32 conditionId) { return mConditionTree.evaluate(conditionId) && mConditionTree.isTrue(); }

void cAIFSM::Core::runEvent(ClusterDriveInfo* record, u32 event) {
  // Read once: if a process changes the state, the remaining processes of this node still get the
  // event.
  cAIFSMNode* node = record->mpCurrentNode;
  if (!node) return;
  KxObject* owner = mpFSM ? mpFSM->getOwner() : nullptr;
  for (u32 i = 0; i < node->getProcessNum(); ++i) {
    record->mProcessIndex = i;
    cAIFSMNodeProcess* np = node->getProcess(i);
    if (!np) continue;
    if (cAIUserProcess* p = np->getProcess(event)) runProcess(p, owner, np->mpParameter, this);
  }
}

void cAIFSM::Core::setStatus(u32 status) {
  const u32 old = mStatus;
  // Stored before the processes run, so they read the new value, and one that sets the same status
  // again causes no second round.
  mStatus = status;
  if (status == old) return;
  for (u32 i = 0; i < mDepth; ++i) {
    ClusterDriveInfo* r = &mpDrive[i];
    if (!r->mpCurrentNode) continue;
    mpCurrentDrive = r;
    runEvent(r, cAIFSMNodeProcess::EVENT_STATUSCHANGE);
  }
}

// Picks the next node and leaves it in mpNextNode for update() to act on; the state does not
// change here. Nodes with a from-all condition are tried first, in cluster order, then the links
// of the current node, and the first condition that holds wins. A held record returns at once, its
// request and forced flag untouched.
bool cAIFSM::Core::checkTransition(ClusterDriveInfo* r) {
  if (r->mHold != 0) return false;
  r->mFromAll = false;
  cAIFSMNode* target = nullptr;
  cAIFSMCluster* cluster = r->mpCluster;
  bool fromAll = false;
  if ((mAttribute & ATTR_FROM_ALL) && cluster) {
    for (u32 i = 0; i < cluster->getNodeNum(); ++i) {
      cAIFSMNode* m = cluster->getNode(i);
      if (!m || m == r->mpCurrentNode || !m->mExistConditionTrainsitionFromAll) continue;
      if ((m->mSetting & cAIFSMNode::SETTING_FROM_ALL_ONCE) && r->mpClusterWork &&
          r->mpClusterWork->contains(m->mUniqueId))
        continue;
      if (holds(m->mConditionTrainsitionFromAllId)) {
        target = m;
        r->mFromAll = true;
        fromAll = true;
        break;
      }
    }
  }
  if (!fromAll && (mAttribute & ATTR_LINKS) && r->mpCurrentNode && cluster) {
    cAIFSMNode* n = r->mpCurrentNode;
    for (u32 i = 0; i < n->getLinkNum(); ++i) {
      cAIFSMLink* link = n->getLink(i);
      if (!link || !link->mExistCondition) continue;
      if (!holds(link->mConditionId)) continue;
      // The first link that holds ends the search even when findNode() gives null, which then
      // counts as no target.
      target = cluster->findNode(link->mDestinationNodeId);
      break;
    }
  }
  bool answer;
  if (!r->mForced) {
    if (target) {
      r->mpNextNode = target;
      r->mRequested = true;
      answer = true;
    } else {
      r->mRequested = false;
      answer = false;
    }
  } else {
    // A forced record disregards the target just found and answers with the request set before;
    // the flag lasts for one such check.
    answer = r->mRequested;
  }
  r->mForced = false;
  return answer;
}

void cAIFSM::Core::countdown(ClusterDriveInfo* r) {
  if (r->mHold == 0 || r->mCountdown < 0.0f) return;
  const sMain* main = sMain::get();
  r->mCountdown -= main ? main->getDeltaTime() : 1.0f;
  if (r->mCountdown > 0.0f) return;
  // Replaces just the low two bits, and in the machine's status, not the core's: 5 becomes 4 | 2 =
  // 6.
  if (mpFSM) mpFSM->mStatus = (mpFSM->mStatus & ~3u) | STATUS_COUNTDOWN_END;
  r->mHold = 0;
}

void cAIFSM::Core::update() {
  mChanged = false;
  if (mStatus == 1) return;
  // Keeps prepareRun() from freeing the records when a process resets the core during the walk.
  mUpdating = true;
  if (mImportPending) {
    for (u32 i = 0; i < mDepth; ++i) {
      ClusterDriveInfo* r = &mpDrive[i];
      if (!r->mpCurrentNode) continue;
      mpCurrentDrive = r;
      runEvent(r, cAIFSMNodeProcess::EVENT_IMPORT);
    }
    mImportPending = false;
  }
  KxObject* owner = mpFSM ? mpFSM->getOwner() : nullptr;
  // mDepth is read again on each turn, so sub-clusters pushed by a transition at i are handled
  // later in this same update.
  for (u32 i = 0; i < mDepth; ++i) {
    ClusterDriveInfo* r = &mpDrive[i];
    // A node that keeps asking to be processed again waits for the next update after the bound.
    for (u32 pass = 0; pass < REPEAT_MAX; ++pass) {
      cAIFSMNode* n = r->mpCurrentNode;
      if (!n) break;
      // With SETTING_POST_CHECK the check comes after the state event; a request found there stays
      // in the record for the next pass or update.
      const bool pre = !(n->mSetting & cAIFSMNode::SETTING_POST_CHECK) && checkTransition(r);
      if (r->mRequested || r->mJustStarted || mEnterNow) {
        if (r->mpNextNode) {
          // Exit events run from this record to the deepest, before setState() cuts them off. A
          // record that was started but not yet entered gets none.
          for (u32 k = i; k < mDepth; ++k) {
            if (!mpDrive[k].mEntered) continue;
            mpCurrentDrive = &mpDrive[k];
            runEvent(&mpDrive[k], cAIFSMNodeProcess::EVENT_EXIT);
          }
          setState(r->mpNextNode, i);
          r->mEntered = false;
          // setState() clears this too, except when the next node is already current; left set, it
          // would be taken again at the next entry.
          r->mpNextNode = nullptr;
        }
        r->mEntered = true;
        mpCurrentDrive = r;
        if (mEntryCallback && owner && (!mpEntryClass || owner->getDTI()->isKindOf(mpEntryClass)))
          (owner->*mEntryCallback)(nullptr, this);
        // The update event runs on entering a node, the state event below on each pass.
        runEvent(r, cAIFSMNodeProcess::EVENT_UPDATE);
        mChanged = true;
        r->mJustStarted = false;
        // Read again, because the transition or a process may have changed the node, and the
        // settings used from here on must be those of the new one.
        n = r->mpCurrentNode;
        if (!n) break;
        if (r->mFromAll && (n->mSetting & cAIFSMNode::SETTING_FROM_ALL_ONCE) && r->mpClusterWork)
          r->mpClusterWork->add(n->mUniqueId);
      }
      r->mRequested = false;
      mpCurrentDrive = r;
      runEvent(r, cAIFSMNodeProcess::EVENT_STATE);
      if (n->mSetting & cAIFSMNode::SETTING_POST_CHECK) checkTransition(r);
      // Cleared after the first record with a node; newly started records above it enter through
      // their own mJustStarted.
      mEnterNow = false;
      // pre is a transition found before the state event, mRequested one found after it.
      // SETTING_REPEAT asks for another pass either way, up to REPEAT_MAX = 16.
      const bool found = pre || r->mRequested;
      const bool again = (n->mSetting & cAIFSMNode::SETTING_REPEAT) ||
                         ((n->mSetting & cAIFSMNode::SETTING_REPEAT_ON_TRANSITION) && found);
      if (!again) break;
    }
    countdown(r);
  }
  mUpdating = false;
}

// ---- the machine ----

cAIFSM::cAIFSM() {
  mpCoreList = new Core[1];
  mCoreNum = 1;
  mpCoreList[0].mIndex = 0;
  mpCoreList[0].mpFSM = this;
  if (cAISvFSM* service = fsmService()) service->addFSM(this);
}

cAIFSM::~cAIFSM() {
  delete[] mpCoreList;
  mpCoreList = nullptr;
  mCoreNum = 0;
  if (cAISvFSM* service = fsmService()) service->removeFSM(this);
}

void cAIFSM::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mStatus", this, &mStatus);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>("mCoreList", this, &cAIFSM::getCoreObject,
                                                                &cAIFSM::getCoreNum, &cAIFSM::setCore,
                                                                &cAIFSM::setCoreNum))
    p->setElementClass(&Core::DTI);
  list->addArray<KX_PROP_S32>("mIFree", this, &mIFree[0], 8);
  list->addArray<KX_PROP_F32>("mFFree", this, &mFFree[0], 8);
}

void cAIFSM::resetAll() {
  mStatus = 0;
  for (u32 i = 0; i < mCoreNum; ++i) mpCoreList[i].reset();
}

// The status of the whole machine is cleared, though just one core restarts.
void cAIFSM::resetCore(u32 index) {
  if (index >= mCoreNum) return;
  mStatus = 0;
  mpCoreList[index].reset();
}

void cAIFSM::update() {
  for (u32 i = 0; i < mCoreNum; ++i) {
    // Set before the hooks, so onBeforeCore() can learn from getCurrentCore() which core is about
    // to run.
    mpCurrentCore = &mpCoreList[i];
    onBeforeCore();
    mpCurrentCore->update();
    onAfterCore(mpCurrentCore);
  }
}
