#pragma once
// State machines as stored data ("fsm", "fsl"): clusters of nodes (states),
// each node with guarded links to other nodes of its cluster, an optional
// sub-cluster that runs while it is current, and the user processes it runs
// on its events. The conditions live in a condition-tree resource.
#include <new>

#include "engine/ai/cAIUserProcess.h"
#include "engine/core/cResource.h"

class rAIConditionTree;
class cAIFSMCluster;

namespace nAI {

// Machines nest sub-clusters no deeper than this; a deeper file is refused.
constexpr u32 FSM_DEPTH_MAX = 64;

// A count and an array of owned object pointers, as the resource lists keep them.
template <class T>
class OwnedArray {
 public:
  OwnedArray() = default;
  ~OwnedArray() { resize(0); }
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;

  u32 size() const { return mCount; }
  T* at(u32 index) const { return index < mCount ? mpItems[index] : nullptr; }
  // Stores only below the count; the array then owns the item.
  void set(u32 index, T* item) {
    if (index < mCount) mpItems[index] = item;
  }
  // Deletes every item and makes that many empty slots; false (and no slots)
  // when the storage cannot be had.
  bool resize(u32 count) {
    for (u32 i = 0; i < mCount; ++i) delete mpItems[i];
    forget();
    if (count == 0) return true;
    mpItems = new (std::nothrow) T*[count]();
    if (!mpItems) return false;
    mCount = count;
    return true;
  }
  // Lets the items go without deleting them.
  void forget() {
    delete[] mpItems;
    mpItems = nullptr;
    mCount = 0;
  }

 private:
  u32 mCount = 0;
  T** mpItems = nullptr;
};

}  // namespace nAI

class cAIFSMLink : public cAIResource {
  KX_DECLARE_DTI(cAIFSMLink)
 public:
  void registerProperties(KxPropertyList* list) override;
  virtual void copy(const cAIFSMLink* source);  // slot 6

  u32 mDestinationNodeId = 0;
  bool mExistCondition = false;
  u32 mConditionId = 0;
};

class cAIFSMNodeProcess : public cAIUserProcessReference {
  KX_DECLARE_DTI(cAIFSMNodeProcess)
 public:
  // The events a node runs processes on, in the order of the process slots.
  enum Event : u32 {
    EVENT_UPDATE = 0,
    EVENT_STATE = 1,
    EVENT_EXIT = 2,
    EVENT_STATUSCHANGE = 3,
    EVENT_EXPORT = 4,
    EVENT_IMPORT = 5,
    EVENT_NUM = 6,
  };
  static const char* getEventName(u32 event);

  cAIFSMNodeProcess();
  ~cAIFSMNodeProcess() override;
  cAIFSMNodeProcess(const cAIFSMNodeProcess&) = delete;
  cAIFSMNodeProcess& operator=(const cAIFSMNodeProcess&) = delete;

  void registerProperties(KxPropertyList* list) override;
  // The container's name and a copy of the parameter; the category stays.
  virtual void copy(const cAIFSMNodeProcess* source);  // slot 6
  // Finds the container's processes and resolves the parameter's enumerations.
  virtual void prepare();                               // slot 7

  cAIUserProcess* getProcess(u32 event) const { return event < EVENT_NUM ? mpProcess[event] : nullptr; }
  // Lets the parameter go without deleting it.
  void forgetParameter() { mpParameter = nullptr; }

  cAICopiableParameter* mpParameter = nullptr;  // owned

 private:
  cAIUserProcess* mpProcess[EVENT_NUM] = {};
};

class cAIFSMNode : public cAIResource {
  KX_DECLARE_DTI(cAIFSMNode)
 public:
  // mSetting bits.
  enum : u32 {
    SETTING_POST_CHECK = 0x1,
    SETTING_REPEAT = 0x2,
    SETTING_REPEAT_ON_TRANSITION = 0x4,
    SETTING_FROM_ALL_ONCE = 0x8,
  };

  cAIFSMNode() = default;
  ~cAIFSMNode() override;
  cAIFSMNode(const cAIFSMNode&) = delete;
  cAIFSMNode& operator=(const cAIFSMNode&) = delete;

  void registerProperties(KxPropertyList* list) override;
  virtual void prepare();                        // slot 6
  virtual void copy(const cAIFSMNode* source);  // slot 7

  u32 getLinkNum() const { return mLinks.size(); }
  bool setLinkNum(u32 count) { return mLinks.resize(count); }
  cAIFSMLink* getLink(u32 index) const { return mLinks.at(index); }
  KxObject* getLinkObject(u32 index) const { return mLinks.at(index); }
  void setLinkObject(KxObject* link, u32 index) { mLinks.set(index, kxCast<cAIFSMLink>(link)); }

  u32 getProcessNum() const { return mProcesses.size(); }
  bool setProcessNum(u32 count) { return mProcesses.resize(count); }
  cAIFSMNodeProcess* getProcess(u32 index) const { return mProcesses.at(index); }
  KxObject* getProcessObject(u32 index) const { return mProcesses.at(index); }
  void setProcessObject(KxObject* process, u32 index) { mProcesses.set(index, kxCast<cAIFSMNodeProcess>(process)); }

  // Lets the lists and the sub-cluster go without deleting them.
  void forgetOwned();

  u32 mId = 0;
  u32 mUniqueId = 0;
  u32 mOwnerId = 0;
  cAIFSMCluster* mpSubCluster = nullptr;  // owned
  u32 mSetting = 1;
  u32 mUserAttribute = 0;
  u32 mUIPos = 0;
  u8 mColorType = 0;
  bool mExistConditionTrainsitionFromAll = false;
  u32 mConditionTrainsitionFromAllId = 0;

 private:
  void resizeLinks(u32 count) { setLinkNum(count); }
  void resizeProcesses(u32 count) { setProcessNum(count); }

  nAI::OwnedArray<cAIFSMLink> mLinks;
  nAI::OwnedArray<cAIFSMNodeProcess> mProcesses;
};

class cAIFSMCluster : public cAIResource {
  KX_DECLARE_DTI(cAIFSMCluster)
 public:
  cAIFSMCluster() = default;
  ~cAIFSMCluster() override = default;
  cAIFSMCluster(const cAIFSMCluster&) = delete;
  cAIFSMCluster& operator=(const cAIFSMCluster&) = delete;

  void registerProperties(KxPropertyList* list) override;
  virtual void prepare();                           // slot 6
  virtual void copy(const cAIFSMCluster* source);  // slot 7

  u32 getNodeNum() const { return mNodes.size(); }
  bool setNodeNum(u32 count) { return mNodes.resize(count); }
  cAIFSMNode* getNode(u32 index) const { return mNodes.at(index); }
  KxObject* getNodeObject(u32 index) const { return mNodes.at(index); }
  void setNodeObject(KxObject* node, u32 index) { mNodes.set(index, kxCast<cAIFSMNode>(node)); }
  // The first node whose id is `id`; null when none.
  cAIFSMNode* findNode(u32 id) const;
  void forgetNodes() { mNodes.forget(); }

  u32 mId = 0;
  u32 mOwnerNodeUniqueId = 0;
  u32 mInitialStateId = 0xFFFFFFFFu;

 private:
  void resizeNodes(u32 count) { setNodeNum(count); }

  nAI::OwnedArray<cAIFSMNode> mNodes;
};

class rAIFSM : public cResource {
  KX_DECLARE_DTI(rAIFSM)
 public:
  static constexpr u16 FILE_KIND = 2;

  rAIFSM();
  ~rAIFSM() override;
  rAIFSM(const rAIFSM&) = delete;
  rAIFSM& operator=(const rAIFSM&) = delete;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "fsm"; }
  // The object file with this resource as its root, then prepare. Refused
  // unless every cluster, node, link, process and parameter has exactly one
  // owner and sub-clusters nest no deeper than the limit.
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;
  bool unload() override;
  void clear() override { unload(); }
  virtual void prepare();  // slot 18

  cAIFSMCluster* getRootCluster() const { return mpRootCluster; }
  // Takes the cluster over, deleting the one before.
  void setRootCluster(cAIFSMCluster* cluster);
  rAIConditionTree* getConditionTree() const { return mpConditionTree; }
  // Holds one counted reference to the tree; the one before is released.
  void setConditionTree(rAIConditionTree* tree);

  // Whether the owned graph is a tree within the depth limit.
  bool isWellFormed() const;
  // The number of clusters on the longest chain of nested sub-clusters, the root included.
  u32 getClusterDepth() const;
  // Lets go of the root cluster's graph without deleting anything, for a
  // file that is refused (its objects are deleted once by the caller).
  void forgetGraph() { mpRootCluster = nullptr; }

  KxString mOwnerObjectName;
  u32 mFSMAttribute = 0;

 private:
  friend class rAIFSMList;
  cResource* getConditionResource() const;
  void setConditionResource(cResource* resource);

  cAIFSMCluster* mpRootCluster = nullptr;   // owned
  rAIConditionTree* mpConditionTree = nullptr;  // counted
};

class rAIFSMList : public cResource {
  KX_DECLARE_DTI(rAIFSMList)
 public:
  static constexpr u16 FILE_KIND = 1;

  class Info : public KxObject {
    KX_DECLARE_DTI(Info)
   public:
    Info() = default;
    ~Info() override { delete mpFSM; }
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
    void registerProperties(KxPropertyList* list) override;

    KxString mName;
    u32 mAttribute = 0;
    rAIFSM* mpFSM = nullptr;  // owned, not through the resource manager
  };

  rAIFSMList();
  ~rAIFSMList() override;
  rAIFSMList(const rAIFSMList&) = delete;
  rAIFSMList& operator=(const rAIFSMList&) = delete;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "fsl"; }
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;
  bool unload() override;
  void clear() override { unload(); }
  virtual void prepare();  // slot 18

  u32 getInfoNum() const { return mInfos.size(); }
  bool setInfoNum(u32 count) { return mInfos.resize(count); }
  Info* getInfo(u32 index) const { return mInfos.at(index); }
  KxObject* getInfoObject(u32 index) const { return mInfos.at(index); }
  void setInfoObject(KxObject* info, u32 index) { mInfos.set(index, kxCast<Info>(info)); }
  // The machine of the first record named `name`; null when none.
  rAIFSM* findFSM(const char* name) const;

  bool isWellFormed() const;

 private:
  void resizeInfos(u32 count) { setInfoNum(count); }
  void dismantle();

  nAI::OwnedArray<Info> mInfos;
};
