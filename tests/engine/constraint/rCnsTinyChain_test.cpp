/*
 * Builds chain constraint files in memory with CtcBuilder, loads them into rCnsTinyChain and
 * checks what the resource then holds. twoChains() is the shared sample: the tests read its values
 * back field by field, add reserved bytes to it, or break one rule of the format at a time. A load
 * replaces whatever the resource held and a refused load leaves it cleared, so one resource goes
 * through several loads in a row. Where a group unit is given the resource, its groups, and for
 * the sample its priority and id, must follow the loaded records.
 */
#include "engine/constraint/rCnsTinyChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/KxStream.h"
#include "tests/engine/constraint/CnsGroupTestSupport.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"
#include "tools/builders/CtcBuilder.h"

namespace {

using kxtest::ConstraintFixture;
using kxtest::CtcBuilder;
using kxtest::CtcGroup;
using kxtest::CtcNode;
using kxtest::loadBytes;
using namespace nConstraintFile;

// Two groups of two and three nodes with every field set apart.
CtcBuilder twoChains() {
  // Group g gets 2 + g nodes, so the file holds 2 + 3 = 5. Values depend on g and n where a
  // mixed-up record has to show: joint numbers run 0, 1 and then 10, 11, 12, and the six solve
  // counts run from 1 to 6.
  CtcBuilder b;
  b.id = 0x1234;
  b.pri = 777;
  b.attr = 0x20;
  b.stepTime = 0.5f, b.gravityScaling = 2, b.globalDamping = 0.25f, b.globalTransForceCoef = 0.75f;
  b.springScaling = 3, b.windScaling = 4;
  b.solveStrNum = 1, b.solveAngNum = 2, b.solveMdlColNum = 3, b.solveSelColNum = 4, b.solveScrColNum = 5;
  b.solveChnColNum = 6;
  for (u32 g = 0; g < 2; ++g) {
    CtcGroup group;
    // Group 1 gets 0xAB123411: getAttrCollision() reads back the low byte 0x11, getAttrForce() the
    // two bytes above it, 0x1234, and the top byte 0xAB must turn up in neither.
    group.attr = 0xAB123410u + g;
    group.colAttribute = 10 + g, group.colGroup = 20 + g, group.colType = 30 + g;
    group.gravity = {0, -9.8f - f32(g), 1};
    group.damping = 0.1f, group.transForceCoef = 0.2f, group.springCoef = 0.3f, group.windCoef = 0.4f;
    group.limitForce = 0.5f, group.frictionCoef = 0.6f, group.reflectCoef = 0.7f + f32(g);
    for (u32 n = 0; n < 2 + g; ++n) {
      CtcNode node;
      node.jointNo = u8(10 * g + n);
      node.attr = 1, node.attach = 2, node.rotMode = 3, node.angleMode = 4, node.refJntNo = 5;
      node.shapeObject = 1, node.shapeScroll = 2;
      node.r = 0.5f + f32(n);
      node.angleAxis[12] = f32(n);
      node.angleLimit = 1.5f, node.mass = 2 + f32(n), node.elasticCoef = 0.9f;
      group.nodes.push_back(node);
    }
    b.groups.push_back(group);
  }
  return b;
}

class SpringChainFile : public ConstraintFixture {};

// Floats are compared exactly, since the loader has to keep the stored values without rescaling
// them.
TEST_F(SpringChainFile, HeaderAndRecordsAreKeptAsStored) {
  rCnsTinyChain r;
  ASSERT_TRUE(loadBytes(r, twoChains().build()));
  EXPECT_EQ(r.mID, 0x1234u);
  EXPECT_EQ(r.mPri, 777u);
  const rCnsTinyChain::Header& h = r.getHeader();
  EXPECT_EQ(h.mGroupNum, 2u);
  EXPECT_EQ(h.mNodeNum, 5u);
  EXPECT_EQ(h.mAttr, 0x20u);
  EXPECT_EQ(h.mStepTime, 0.5f);
  EXPECT_EQ(h.mGravityScaling, 2.0f);
  EXPECT_EQ(h.mGlobalDamping, 0.25f);
  EXPECT_EQ(h.mGlobalTransForceCoef, 0.75f);
  EXPECT_EQ(h.mSpringScaling, 3.0f);
  EXPECT_EQ(h.mWindScaling, 4.0f);
  const u8 solves[] = {h.mSolveStrNum,    h.mSolveAngNum,    h.mSolveMdlColNum,
                       h.mSolveSelColNum, h.mSolveScrColNum, h.mSolveChnColNum};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(solves[i], i + 1) << i;
  ASSERT_EQ(r.getGroupNum(), 2u);
  ASSERT_EQ(r.getNodeNum(), 5u);
  // The second record shows a wrong record size at once: its gravity y is -9.8 - 1 = -10.8 and its
  // mReflectCoef 0.7 + 1 = 1.7.
  const rCnsTinyChain::GroupRecord* g1 = r.getGroup(1);
  EXPECT_EQ(g1->mNodeNum, 3u);
  EXPECT_EQ(g1->getAttrCollision(), 0x11u);
  EXPECT_EQ(g1->getAttrForce(), 0x1234u);
  EXPECT_EQ(g1->mColAttribute, 11u);
  EXPECT_EQ(g1->mColGroup, 21u);
  EXPECT_EQ(g1->mColType, 31u);
  EXPECT_EQ(g1->mGravity[1], -10.8f);
  EXPECT_EQ(g1->mReflectCoef, 1.7f);
  EXPECT_EQ(g1->mLimitForce, 0.5f);
  // Nodes are indexed across all groups. Index 4 is node 2 of group 1, after the 2 nodes of group
  // 0, hence joint 10 * 1 + 2 = 12 and mR 0.5 + 2 = 2.5.
  const rCnsTinyChain::NodeRecord* n4 = r.getNode(4);
  EXPECT_EQ(n4->mJointNo, 12);
  EXPECT_EQ(n4->mShapeScroll, 2);
  EXPECT_EQ(n4->mR, 2.5f);
  EXPECT_EQ(n4->mAngleAxis[12], 2.0f);
  EXPECT_EQ(n4->mAngleAxis[15], 1.0f);
  EXPECT_EQ(n4->mMass, 4.0f);
  EXPECT_EQ(n4->mElasticCoef, 0.9f);
  // An index equal to the count is already out of range and gives null.
  EXPECT_EQ(r.getGroup(2), nullptr);
  EXPECT_EQ(r.getNode(5), nullptr);

  // A unit takes the priority and the id.
  kxtest::uTestCnsGroup unit;
  unit.setResource(&r);
  EXPECT_EQ(unit.getPri(), 777u);
  EXPECT_EQ(unit.mID, 0x1234u);
  ASSERT_EQ(unit.getGroupNum(), 2u);
  EXPECT_EQ(unit.getGroup(1)->getNode(2)->mJointNo, 12u) << "node records by a running index";
}

TEST_F(SpringChainFile, DefaultsEmptyFilesReservedBytesAndLoadingTwice) {
  rCnsTinyChain fresh;
  EXPECT_EQ(fresh.getMagic(), CTC_MAGIC);
  EXPECT_EQ(fresh.getVersion(), 22u);
  EXPECT_EQ(fresh.getGroupNum(), 0u);
  EXPECT_EQ(fresh.getNodeNum(), 0u);
  const rCnsTinyChain::Header zero{};
  // Compared as raw bytes, so the whole header has to start at zero; clear() must bring back the
  // same state further down.
  EXPECT_EQ(std::memcmp(&fresh.getHeader(), &zero, sizeof zero), 0);
  EXPECT_STREQ(fresh.getExtension(), "ctc");
  EXPECT_EQ(KxDTI::findByName("rCnsTinyChain")->getParent(), &rConstraint::DTI);

  CtcBuilder empty;
  rCnsTinyChain r;
  ASSERT_TRUE(loadBytes(r, empty.build())) << "G = N = 0";
  EXPECT_EQ(r.getGroupNum(), 0u);
  kxtest::uTestCnsGroup unit;
  unit.setResource(&r);
  EXPECT_EQ(unit.getGroupNum(), 0u);

  CtcBuilder reserved = twoChains();
  reserved.reserved = {0xAA, 0x55};
  ASSERT_TRUE(loadBytes(r, reserved.build()));
  EXPECT_EQ(r.getGroupNum(), 2u);

  // r still holds two groups here, and none of them may stay reachable after a file without groups
  // is loaded.
  ASSERT_TRUE(loadBytes(r, empty.build()));
  EXPECT_EQ(r.getGroupNum(), 0u) << "the first blocks are gone";
  EXPECT_EQ(r.getGroup(0), nullptr);
  ASSERT_TRUE(loadBytes(r, twoChains().build()));
  r.clear();
  EXPECT_EQ(r.getGroupNum(), 0u);
  EXPECT_EQ(r.getNode(0), nullptr);
  EXPECT_EQ(std::memcmp(&r.getHeader(), &zero, sizeof zero), 0);

  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(r.save(&out)) << "never written back";

  EXPECT_NE(load<rCnsTinyChain>(twoChains(), "chara\\chain"), nullptr) << "through the resource manager";
}

// Every refused file leaves a cleared resource, also one that held records.
TEST_F(SpringChainFile, BrokenFilesFail) {
  // One byte less than this is the smallest possible truncation, and it hits the very end of the
  // last node record.
  const u64 full = twoChains().build().size();
  struct Case {
    const char* what;
    std::function<void(CtcBuilder&)> breakIt;
  };
  // Each entry spoils one thing in a file that otherwise loads. The group counts must add up to N
  // = 5 exactly: a 4 in group 1 gives 2 + 4 = 6, a 1 in group 0 gives 1 + 3 = 4, and both are
  // refused.
  const Case cases[] = {
      {"a wrong magic", [](CtcBuilder& b) { b.magic = 0x00435444; }},
      {"version 21", [](CtcBuilder& b) { b.version = 21; }},
      {"version 23", [](CtcBuilder& b) { b.version = 23; }},
      {"cut in the magic", [](CtcBuilder& b) { b.cutAt = 6; }},
      {"cut before the priority", [](CtcBuilder& b) { b.cutAt = 12; }},
      {"cut in the header", [](CtcBuilder& b) { b.cutAt = 40; }},
      {"cut in the group records", [](CtcBuilder& b) { b.cutAt = 60 + 80 + 10; }},
      {"cut in the last node record", [full](CtcBuilder& b) { b.cutAt = size_t(full - 1); }},
      {"a group count of gigabytes", [](CtcBuilder& b) { b.groupNumField = 0x08000000u; }},
      {"a node count of gigabytes", [](CtcBuilder& b) { b.nodeNumField = 0x30000000u; }},
      {"256 groups", [](CtcBuilder& b) {
         // Five nodes in group 0 and none elsewhere keep the node sum at 5, so the 256 groups are
         // the one reason left to refuse the file.
         b.groups.resize(256);
         b.groups[0].nodes.resize(5);
         b.groups[1].nodes.clear();
       }},
      {"node counts above N", [](CtcBuilder& b) { b.groups[1].nodeNumField = 4; }},
      {"node counts below N", [](CtcBuilder& b) { b.groups[0].nodeNumField = 1; }},
      {"node counts that wrap to N", [](CtcBuilder& b) {
         // 0xFFFFFFFF + 6 is 5 in 32 bits, equal to N, so a plain u32 sum would accept counts that
         // run far past the node records.
         b.groups[0].nodeNumField = 0xFFFFFFFFu;
         b.groups[1].nodeNumField = 6;
       }},
      {"nodes without groups", [](CtcBuilder& b) {
         b.groupNumField = 0;
         b.nodeNumField = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rCnsTinyChain r;
    // Loaded with good data first, so the checks below prove that a failed load clears old
    // records.
    ASSERT_TRUE(loadBytes(r, twoChains().build()));
    CtcBuilder b = twoChains();
    c.breakIt(b);
    EXPECT_FALSE(loadBytes(r, b.build()));
    EXPECT_EQ(r.getGroupNum(), 0u);
    EXPECT_EQ(r.getNodeNum(), 0u);
    EXPECT_EQ(r.getGroup(0), nullptr);
    EXPECT_EQ(r.getNode(0), nullptr);
    EXPECT_EQ(r.getHeader().mGroupNum, 0u);
    EXPECT_EQ(load<rCnsTinyChain>(b, "chara\\broken"), nullptr) << "the manager refuses it too";
  }
  // 255 groups are the most a unit holds, and load.
  CtcBuilder most;
  most.groups.resize(255);
  most.groups[3].nodes.resize(2);
  rCnsTinyChain r;
  ASSERT_TRUE(loadBytes(r, most.build()));
  EXPECT_EQ(r.getGroupNum(), 255u);
  EXPECT_EQ(r.getNodeNum(), 2u);
}

}  // namespace
