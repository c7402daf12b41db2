/*
 * Nests records under their owners: the machine holds cores, and a core holds clusters and cluster
 * logs, kept in owned arrays that are resized by count and reached by index. The public count
 * setters return a result, while the private resize functions wrap them without one for the
 * property lists. Object setters take a KxObject and cast it to the element class before they
 * store it. Code that fills a snapshot sets a count first, then fetches the entries and fills
 * them.
 */
#pragma once
// A serialisable snapshot of a state machine's run-time state: free values,
// and per core the active clusters and the once lists.
#include "engine/ai/rAIFSM.h"

class cAIFSMData : public cAIObject {
  KX_DECLARE_DTI(cAIFSMData)
 public:
  class Cluster : public KxObject {
    KX_DECLARE_DTI(Cluster)
   public:
    void registerProperties(KxPropertyList* list) override;
    u32 mId = 0;
    u32 mNextId = 0;
    u32 mStatus = 0;
  };

  class ClusterLog : public KxObject {
    KX_DECLARE_DTI(ClusterLog)
   public:
    ClusterLog() = default;
    ~ClusterLog() override { delete[] mpTransitionOnceStateList; }
    // The list is a raw owned pointer, which a member-wise copy would share and delete a second
    // time.
    ClusterLog(const ClusterLog&) = delete;
    ClusterLog& operator=(const ClusterLog&) = delete;
    void registerProperties(KxPropertyList* list) override;

    u32 getTransitionOnceStateNum() const { return mTransitionOnceStateNum; }
    // Makes that many zeroed entries; false (and none) when the storage cannot be had.
    bool setTransitionOnceStateNum(u32 count);
    // An index out of range reads as 0, the same as an entry not yet written, so compare with the
    // count to tell them apart.
    u32 getTransitionOnceState(u32 index) const {
      return index < mTransitionOnceStateNum ? mpTransitionOnceStateList[index] : 0;
    }
    // The value comes first and the index second, as in the other element setters here. A write
    // beyond the count is dropped and does not grow the list.
    void setTransitionOnceState(u32 value, u32 index) {
      if (index < mTransitionOnceStateNum) mpTransitionOnceStateList[index] = value;
    }

    u32 mClusterId = 0;

   private:
    void resizeList(u32 count) { setTransitionOnceStateNum(count); }
    u32 mTransitionOnceStateNum = 0;
    u32* mpTransitionOnceStateList = nullptr;
  };

  class Core : public KxObject {
    KX_DECLARE_DTI(Core)
   public:
    void registerProperties(KxPropertyList* list) override;

    u32 getClusterNum() const { return mClusters.size(); }
    bool setClusterNum(u32 count) { return mClusters.resize(count); }
    Cluster* getCluster(u32 index) const { return mClusters.at(index); }
    KxObject* getClusterObject(u32 index) const { return mClusters.at(index); }
    void setClusterObject(KxObject* record, u32 index) { mClusters.set(index, kxCast<Cluster>(record)); }

    u32 getClusterLogNum() const { return mLogs.size(); }
    bool setClusterLogNum(u32 count) { return mLogs.resize(count); }
    ClusterLog* getClusterLog(u32 index) const { return mLogs.at(index); }
    KxObject* getClusterLogObject(u32 index) const { return mLogs.at(index); }
    void setClusterLogObject(KxObject* record, u32 index) { mLogs.set(index, kxCast<ClusterLog>(record)); }

    u64 mResourceId = 0;
    s32 mIFree[8] = {};
    f32 mFFree[8] = {};

   private:
    void resizeClusters(u32 count) { setClusterNum(count); }
    void resizeLogs(u32 count) { setClusterLogNum(count); }
    nAI::OwnedArray<Cluster> mClusters;
    nAI::OwnedArray<ClusterLog> mLogs;
  };

  void registerProperties(KxPropertyList* list) override;

  u32 getCoreNum() const { return mCores.size(); }
  bool setCoreNum(u32 count) { return mCores.resize(count); }
  Core* getCore(u32 index) const { return mCores.at(index); }
  KxObject* getCoreObject(u32 index) const { return mCores.at(index); }
  void setCoreObject(KxObject* record, u32 index) { mCores.set(index, kxCast<Core>(record)); }

  s32 mIFree[8] = {};
  f32 mFFree[8] = {};

 private:
  // For the property list; direct callers use setCoreNum() and can see its result.
  void resizeCores(u32 count) { setCoreNum(count); }
  nAI::OwnedArray<Core> mCores;
};
