#pragma once
// A group constraint of the tests' own (uCnsGroup builds nothing itself):
// it builds one group per group record of a spring-chain resource, handing
// the node records out by a running index, then the extra groups it is
// given; it records every joint callback of itself and of its groups.
#include <string>
#include <vector>

#include "engine/constraint/rCnsTinyChain.h"
#include "engine/constraint/uCnsGroup.h"

namespace kxtest {

class uTestCnsGroup : public uCnsGroup {
 public:
  struct Call {
    const cGroup* group;  // null: the unit's own applyJoint
    u32 node;
    u32 jointNo;
  };

  class cTraceGroup : public cGroup {
   public:
    explicit cTraceGroup(uTestCnsGroup* owner) : cGroup(owner), mpUnit(owner) {}
    void applyJoint(u32 nodeIndex, uModel::Joint* joint, uModel*) override {
      mpUnit->calls.push_back({this, nodeIndex, joint ? joint->mNo : 255u});
    }
    void onAttached() override { ++attached; }
    u32 attached = 0;

   private:
    uTestCnsGroup* mpUnit;
  };

  void applyJoint(uModel::Joint* joint, uModel*) override {
    if (!mEnable) return;
    calls.push_back({nullptr, mFrameDone, joint ? joint->mNo : 255u});
    mFrameDone = 1;
  }
  cResource* getResource() const override { return nullptr; }
  bool canAttach() override { return attachable; }
  cGroup* createGroup(u32) override { return new cTraceGroup(this); }
  void onDependReset() override {
    ++dependResets;
    if (uModel* m = getModel()) m->updateJointDependency();
  }
  void setResource(cResource* resource) override {
    ++resourceCalls;
    lastResource = resource;
    uCnsGroup::setResource(resource);
    uConstraint::setResource(resource);
    const rCnsTinyChain* chain = kxCast<rCnsTinyChain>(resource);
    if (!chain) return;
    const u32 groups = chain->getGroupNum();
    resizeGroups(0);
    if (!resizeGroups(groups)) return;
    u32 next = 0;
    for (u32 g = 0; g < groups; ++g) {
      const u32 count = chain->getGroup(g)->mNodeNum;
      std::vector<u32> joints;
      for (u32 n = 0; n < count; ++n) joints.push_back(chain->getNode(next++)->mJointNo);
      setGroupJoints(g, joints);
    }
    for (const std::vector<u32>& joints : extraGroups) {
      if (!insertGroup(getGroupNum())) break;
      setGroupJoints(getGroupNum() - 1, joints);
    }
  }
  // Inserted by the next resource, after the resource's groups.
  void addGroup(const std::vector<u32>& joints) { extraGroups.push_back(joints); }
  cTraceGroup* traceGroup(u32 i) const { return static_cast<cTraceGroup*>(getGroup(i)); }
  bool frameDone() const { return mFrameDone != 0; }
  // Builds group i with these joint numbers at once.
  void setGroupJoints(u32 i, const std::vector<u32>& joints) {
    cGroup* group = getGroup(i);
    if (!group || !group->resizeNodes(u32(joints.size()))) return;
    for (u32 n = 0; n < joints.size(); ++n)
      if (cNode* node = group->getNode(n)) node->mJointNo = joints[n];
  }

  std::vector<Call> calls;
  std::vector<std::vector<u32>> extraGroups;
  bool attachable = true;
  u32 dependResets = 0;
  u32 resourceCalls = 0;
  cResource* lastResource = nullptr;
};

}  // namespace kxtest
