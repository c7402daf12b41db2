#pragma once
// A collision mesh skinned by an owner model's joints. It loads the owner's
// "dsc" data, keeps the skinned positions, one run-time tree per part (two
// for a large part, so refits can run side by side) and a total box, and is
// registered with the collision system's skinned-mesh list, whose frame drives
// the update: skinning in two vertex halves, one refit per sub-node, then the
// bounds, as jobs of the main system when it runs several job threads.
//
// Concurrency: jobs are queued and waited for on the collision frame's
// thread; each job writes only its vertex range or its sub-node. The owner is
// a weak reference read only on that thread, and jobs never read its joints.
#include "engine/collision/sCollision.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/core/KxMath.h"
#include "engine/core/KxShape.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"

class cBVHCollision;
class cResource;
class rDynamicSbc;
class uModel;

class uDynamicSbc : public cUnit {
  KX_DECLARE_DTI(uDynamicSbc)
 public:
  static constexpr u32 PARTS_ACTIVE_NUM = 256;
  // Above this a part's triangles are split over two trees.
  static constexpr u32 SPLIT_TRIANGLE_NUM = 1000;
  // The refit job carries the part index in 16 bits.
  static constexpr u32 PART_NUM_MAX = 0xffff;

  struct SubNode {
    cBVHCollision* pTree = nullptr;
    KxAABB* pLeafBox = nullptr;  // one per triangle
    u32 partIndex = 0;
    u32 first = 0;  // within the part's triangle list
    u32 triangleNum = 0;
    bool built = false;
  };
  struct PartNode {
    u32 id = 0;
    u32 subNum = 0;
    SubNode sub[2];
  };

  uDynamicSbc();
  ~uDynamicSbc() override;
  uDynamicSbc(const uDynamicSbc&) = delete;
  uDynamicSbc& operator=(const uDynamicSbc&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;                       // slot 9
  void moveThird() override {}                // slot 10
  void moveSecond() override {}               // slot 11
  void draw(cDraw*) override {}               // slot 12
  const char* getName() const override;       // slot 14
  // The slot after getName: a full update at once (the world has moved).
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15
  void kill() override;                       // slot 16
  // Null data asks the resource manager for the "dsc" at the owner model's path.
  virtual void setOwner(uModel* owner, rDynamicSbc* data);
  virtual uModel* getOwner() const;

  u32 getSbcType() const { return mFilter.mScrType; }
  void setSbcType(u32 type) { mFilter.mScrType = type; }
  // The mask; the setter takes a group index.
  u32 getSbcGroup() const { return mFilter.getScrGroup(); }
  void setSbcGroup(u8 index) { mFilter.setScrGroupIndex(index); }
  // The "mSbcGroup" property: the index both ways, so a value read and
  // written back keeps the group.
  u32 getSbcGroupIndex() const { return mFilter.getScrGroupIndex(); }
  void setSbcGroupIndex(u32 index) { mFilter.setScrGroupIndex(index); }
  const nCollision::cScrCommonFilter& getFilter() const { return mFilter; }

  KxObject* getOwnerUI() const;
  void setOwnerUI(KxObject* owner);

  rDynamicSbc* getStaticData() const { return mpStaticData; }
  // Releases the held data and the joint matrices and takes the new data; builds nothing.
  void setStaticData(rDynamicSbc* data);
  // The property's setter: anything but an rDynamicSbc is taken as null.
  void setStaticDataProp(cResource* resource);

  // Runs the asked steps, in order, for a live owner with a build. With
  // mFlgMultiThread the skinning and the refits are queued as jobs, run and
  // waited for only when `wait` is set.
  void update(bool skin, bool refit, bool bounds, bool wait);
  // What the skinned-mesh list calls: stage bits 1 skin, 2 refit, 4 bounds, 8 wait.
  enum : u32 { STAGE_1 = 1, STAGE_2 = 2, STAGE_3 = 4, STAGE_4 = 8, STAGE_ALL = 15 };
  void refresh(u32 stages) { update(stages & STAGE_1, stages & STAGE_2, stages & STAGE_3, stages & STAGE_4); }
  void setJobMode(bool on) { mFlgMultiThread = on; }
  bool isJobMode() const { return mFlgMultiThread; }

  // The query test: an owner with a model resource, updated once, active and moving.
  bool isQueryable() const;

  const KxAABB& getBox() const { return mTotalBox; }
  const KxVector4* getSkinPositions() const { return mpSkinPos; }
  u32 getSkinPositionNum() const { return mSkinPosNum; }
  const KxVector4* getJointMatrices() const { return mpJointMatrix; }
  u32 getPartNodeNum() const { return mPartNodeNum; }
  const PartNode* getPartNode(u32 i) const { return i < mPartNodeNum ? &mpPartNodes[i] : nullptr; }
  const sCollision::cSbcSkinMesh::cRegisterInfo* getRegistration() const { return mpRegistration; }
  bool isUpdated() const { return mUpdated; }
  bool isBuilt() const { return mpSkinPos || mpPartNodes || mpRegistration; }

  bool mFlgPartsActive[PARTS_ACTIVE_NUM];
  bool mFlgMultiThread = true;

 private:
  // Whether the data's indices stay inside its own tables.
  static bool isBuildable(const rDynamicSbc& data);
  bool build();
  // Frees the registration, the data, the positions, the part nodes and the joint matrices.
  void releaseBuild();
  void freeJointMatrices();
  uModel* liveOwner() const;
  void computeJointMatrices(const uModel& owner);
  void skinRange(u32 begin, u32 end);
  void refitSubNode(u32 part, u32 sub);
  void skinJob(u32 half);
  void refitJob(u32 argument);

  cUnitRef<uModel> mpOwner;
  // An owner was set and has not been let go: a null reference is an owner gone.
  bool mOwnerSet = false;
  rDynamicSbc* mpStaticData = nullptr;
  KxVector4* mpJointMatrix = nullptr;  // three rows per joint slot
  u32 mJointMatrixNum = 0;             // joint slots
  KxAABB mTotalBox;
  KxVector4* mpSkinPos = nullptr;
  u32 mSkinPosNum = 0;
  u32 mJobRange[3][2] = {};
  PartNode* mpPartNodes = nullptr;
  u32 mPartNodeNum = 0;
  nCollision::cScrCommonFilter mFilter;
  sCollision::cSbcSkinMesh::cRegisterInfo* mpRegistration = nullptr;
  bool mUpdated = false;
};
