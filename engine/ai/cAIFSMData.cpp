/*
 * Publishes the snapshot classes as property lists, so that generic code can walk them from the
 * machine to its cores and on to their clusters and logs. The arrays of varying length are exposed
 * through accessors with a count writer that resizes them. Whoever fills a once list this way has
 * to write the count before the elements, since an index beyond the count is ignored.
 */
#include "engine/ai/cAIFSMData.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cAIFSMData, cAIObject, 0);
KX_DEFINE_DTI_NAMED(cAIFSMData::Cluster, "cAIFSMData::Cluster", KxObject, 0);
KX_DEFINE_DTI_NAMED(cAIFSMData::ClusterLog, "cAIFSMData::ClusterLog", KxObject, 0);
KX_DEFINE_DTI_NAMED(cAIFSMData::Core, "cAIFSMData::Core", KxObject, 0);

void cAIFSMData::Cluster::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mId", this, &mId);
  list->addField<KX_PROP_U32>("mNextId", this, &mNextId);
  list->addField<KX_PROP_U32>("mStatus", this, &mStatus);
}

// Old entries are dropped even when the count stays the same: a list of 3, 5 set to two entries
// becomes 0, 0.
bool cAIFSMData::ClusterLog::setTransitionOnceStateNum(u32 count) {
  delete[] mpTransitionOnceStateList;
  mpTransitionOnceStateList = nullptr;
  mTransitionOnceStateNum = 0;
  if (count == 0) return true;
  mpTransitionOnceStateList = new (std::nothrow) u32[count]();
  if (!mpTransitionOnceStateList) return false;
  // The count follows the allocation, so after a failure the index tests in the accessors keep
  // away from the null list.
  mTransitionOnceStateNum = count;
  return true;
}

void cAIFSMData::ClusterLog::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mClusterId", this, &mClusterId);
  // The count writer is resizeList(), which has no result; a failed resize shows in the count,
  // which then reads 0.
  list->addArrayAccessor<KX_PROP_U32>("mTransitionOnceStateList", this, &ClusterLog::getTransitionOnceState,
                                      &ClusterLog::getTransitionOnceStateNum, &ClusterLog::setTransitionOnceState,
                                      &ClusterLog::resizeList);
}

void cAIFSMData::Core::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_U64>("mResourceId", this, &mResourceId);
  list->addArray<KX_PROP_S32>("mIFree", this, &mIFree[0], 8);
  list->addArray<KX_PROP_F32>("mFFree", this, &mFFree[0], 8);
  // The element class names what the entries are; setClusterObject() casts an object written here
  // to that same class.
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>("mpCluster", this, &Core::getClusterObject,
                                                                &Core::getClusterNum, &Core::setClusterObject,
                                                                &Core::resizeClusters))
    p->setElementClass(&Cluster::DTI);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>("mpClusterLog", this, &Core::getClusterLogObject,
                                                                &Core::getClusterLogNum, &Core::setClusterLogObject,
                                                                &Core::resizeLogs))
    p->setElementClass(&ClusterLog::DTI);
}

void cAIFSMData::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addArray<KX_PROP_S32>("mIFree", this, &mIFree[0], 8);
  list->addArray<KX_PROP_F32>("mFFree", this, &mFFree[0], 8);
  if (KxProperty* p = list->addArrayAccessor<KX_PROP_CLASSREF>("mpCore", this, &cAIFSMData::getCoreObject,
                                                                &cAIFSMData::getCoreNum, &cAIFSMData::setCoreObject,
                                                                &cAIFSMData::resizeCores))
    p->setElementClass(&Core::DTI);
}
