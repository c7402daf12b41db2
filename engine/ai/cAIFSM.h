#pragma once
// A state-machine instance: runs the clusters of an "fsm" resource through
// its cores. Each core keeps a stack of the clusters active now (the root,
// the sub-cluster of its current node, and so on), checks their transitions
// with its condition tree and runs the node processes on the node events.
// A machine is updated by its owner on one thread; only the registration with
// the machine service is locked.
#include "engine/ai/cAIConditionTree.h"
#include "engine/ai/rAIFSM.h"

class cAIFSM : public cAIObject {
  KX_DECLARE_DTI(cAIFSM)
 public:
  // The bits a countdown that ends sets in the low two bits of mStatus.
  static constexpr u32 STATUS_COUNTDOWN_END = 2;
  // One drive record is processed at most this many times in one update.
  static constexpr u32 REPEAT_MAX = 16;

  class Core : public KxObject {
    KX_DECLARE_DTI(Core)
   public:
    // mAttribute bits.
    enum : u32 { ATTR_LINKS = 0x1, ATTR_FROM_ALL = 0x2 };
    using EntryCallback = u64 (KxObject::*)(KxObject* parameter, KxObject* context);

    class ClusterWork;

    class ClusterDriveInfo : public cAIObject {
      KX_DECLARE_DTI(ClusterDriveInfo)
     public:
      // Back to the state of a record just taken for `cluster`.
      void clear(cAIFSMCluster* cluster);

      cAIFSMCluster* mpCluster = nullptr;
      ClusterWork* mpClusterWork = nullptr;
      cAIFSMNode* mpCurrentNode = nullptr;
      cAIFSMNode* mpNextNode = nullptr;
      bool mRequested = false;
      bool mFromAll = false;
      bool mForced = false;
      bool mJustStarted = false;
      bool mEntered = false;
      u32 mHold = 0;
      f32 mCountdown = -1.0f;
      u32 mProcessIndex = 0;
    };

    class ClusterWork : public cAIObject {
      KX_DECLARE_DTI(ClusterWork)
     public:
      ClusterWork() = default;
      ~ClusterWork() override { delete[] mpOnceList; }
      ClusterWork(const ClusterWork&) = delete;
      ClusterWork& operator=(const ClusterWork&) = delete;

      void registerProperties(KxPropertyList* list) override;
      // Empties the once list and gives it `capacity` entries; false when
      // the storage cannot be had (and no entries).
      bool setup(cAIFSMCluster* cluster, u32 capacity);
      bool contains(u32 uniqueId) const;
      // Adds the id unless listed already or the list is full.
      bool add(u32 uniqueId);
      // Removes the id; false when it was not listed.
      bool remove(u32 uniqueId);
      void clearList() { mOnceNum = 0; }

      cAIFSMCluster* getCluster() const { return mpCluster; }
      u32 getCapacity() const { return mOnceCapacity; }
      u32 getCount() const { return mOnceNum; }
      u32 getEntry(u32 index) const { return index < mOnceNum ? mpOnceList[index] : 0; }

     private:
      cAIFSMCluster* mpCluster = nullptr;
      u32 mOnceCapacity = 0;
      u32 mOnceNum = 0;
      u32* mpOnceList = nullptr;
    };

    // The parameter of a user process that clears once-list entries.
    class ClearTransitionFromAllOnceParam : public cAICopiableParameter {
      KX_DECLARE_DTI(ClearTransitionFromAllOnceParam)
     public:
      void registerProperties(KxPropertyList* list) override;
      void copy(const cAICopiableParameter* source) override;

      u32 mType = 0;
      u32 mStateID = 0;
    };

    Core() = default;
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    void registerProperties(KxPropertyList* list) override;

    // depth 0, the root cluster started, enter-now set, import-pending clear.
    // The drive stack and the cluster works are sized for the resource first.
    void reset();
    void update();

    // Runs the "statuschange" processes of every active cluster when the value changes.
    void setStatus(u32 status);
    u32 getStatus() const { return mStatus; }

    rAIFSM* getResource() const { return mpResource; }
    // Holds one counted reference; the one before is released.
    void setResource(rAIFSM* resource);

    u32 getIndex() const { return mIndex; }
    cAIFSM* getFSM() const { return mpFSM; }
    u32 getDepth() const { return mDepth; }
    u32 getDriveCapacity() const { return mDriveCapacity; }
    ClusterDriveInfo* getDrive(u32 index) { return index < mDepth ? &mpDrive[index] : nullptr; }
    ClusterDriveInfo* getCurrentDrive() const { return mpCurrentDrive; }
    bool isChanged() const { return mChanged; }
    bool isEnterNow() const { return mEnterNow; }
    cAIConditionTree* getConditionTree() { return &mConditionTree; }

    u32 getClusterWorkNum() const { return mClusterWorkNum; }
    ClusterWork* getClusterWork(u32 index) const {
      return index < mClusterWorkNum ? &mpClusterWork[index] : nullptr;
    }
    KxObject* getClusterWorkObject(u32 index) const { return getClusterWork(index); }
    // The list cannot be changed through the property: both writers do nothing.
    void setClusterWork(KxObject*, u32) {}
    void setClusterWorkNum(u32) {}

    // The entry callback, a member function of the owner's class; an owner
    // of another class is not called.
    template <class T>
    void setEntryCallback(u64 (T::*function)(KxObject*, KxObject*)) {
      mEntryCallback = static_cast<EntryCallback>(function);
      mpEntryClass = function ? &T::DTI : nullptr;
    }
    // Settings of the record at `index` of the drive stack; ignored beyond the depth.
    void setHold(u32 index, u32 hold);
    void setCountdown(u32 index, f32 frames);
    void setForced(u32 index, bool forced);
    void setImportPending(bool pending) { mImportPending = pending; }
    bool isImportPending() const { return mImportPending; }

    bool startCluster(cAIFSMCluster* cluster);
    bool setState(cAIFSMNode* node, u32 index);
    // Whether a transition is pending for the record.
    bool checkTransition(ClusterDriveInfo* record);

    u32 mAttribute = ATTR_LINKS | ATTR_FROM_ALL;
    s32 mIFree[8] = {};
    f32 mFFree[8] = {};

   private:
    friend class cAIFSM;
    cResource* getResourceObject() const { return mpResource; }
    void setResourceObject(cResource* resource);
    bool holds(u32 conditionId);
    void runEvent(ClusterDriveInfo* record, u32 event);
    void prepareRun();
    void countdown(ClusterDriveInfo* record);

    u32 mIndex = 0;
    rAIFSM* mpResource = nullptr;  // counted
    bool mEnterNow = false;
    bool mChanged = false;
    bool mImportPending = false;
    bool mUpdating = false;
    u32 mDriveCapacity = 0;
    ClusterDriveInfo* mpDrive = nullptr;
    u32 mDepth = 0;
    ClusterDriveInfo* mpCurrentDrive = nullptr;
    u32 mClusterWorkNum = 0;
    ClusterWork* mpClusterWork = nullptr;
    const rAIFSM* mpSizedFor = nullptr;  // the resource the stack and works were made for
    cAIFSM* mpFSM = nullptr;
    cAIConditionTree mConditionTree;
    EntryCallback mEntryCallback = nullptr;
    const KxDTI* mpEntryClass = nullptr;
    u32 mStatus = 0;
  };

  cAIFSM();
  ~cAIFSM() override;
  cAIFSM(const cAIFSM&) = delete;
  cAIFSM& operator=(const cAIFSM&) = delete;

  void registerProperties(KxPropertyList* list) override;

  virtual void resetAll();                 // slot 6
  // Does nothing for an index at or beyond the core count.
  virtual void resetCore(u32 index);       // slot 7
  virtual void update();                   // slot 8
  virtual void onBeforeCore() {}           // slot 9
  virtual void onAfterCore(Core*) {}       // slot 10

  u32 getCoreNum() const { return mCoreNum; }
  Core* getCore(u32 index) const { return index < mCoreNum ? &mpCoreList[index] : nullptr; }
  KxObject* getCoreObject(u32 index) const { return getCore(index); }
  // Every machine keeps the one core its constructor made: both writers do nothing.
  void setCore(KxObject*, u32) {}
  void setCoreNum(u32) {}
  Core* getCurrentCore() const { return mpCurrentCore; }

  KxObject* getOwner() const { return mpOwner; }
  // The object the node processes run on. Takes effect at the next reset,
  // which also gives its fields to the conditions.
  void setOwner(KxObject* owner) { mpOwner = owner; }

  u32 mStatus = 0;
  s32 mIFree[8] = {};
  f32 mFFree[8] = {};

 private:
  KxObject* mpOwner = nullptr;
  u32 mCoreNum = 0;
  Core* mpCoreList = nullptr;
  Core* mpCurrentCore = nullptr;
};
