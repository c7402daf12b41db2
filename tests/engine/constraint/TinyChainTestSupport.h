#pragma once
// The spring-chain tests' arm: a model of joints 0-4 along +x, a chain
// resource over it, and the fixture that puts a chain on a model unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/constraint/rCnsTinyChain.h"
#include "engine/constraint/uCnsTinyChain.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"
#include "tools/builders/CtcBuilder.h"

namespace kxtest {

using Chain = uCnsTinyChain;
using Node = uCnsTinyChain::cChainNode;
using Group = uCnsTinyChain::cChainGroup;

constexpr u32 kLinks = 4;
constexpr f32 kLink = 10.0f;

// Joints 0-4, each kLink along +x from its parent: a chain that gravity bends.
inline ModBuilder armModel() {
  ModBuilder m;
  for (u32 i = 0; i <= kLinks; ++i) {
    ModJoint j;
    j.number = u8(i);
    j.parent = i ? u8(i - 1) : 255;
    const f32 x = i ? kLink : 0.0f;
    j.offset = {x, 0, 0};
    j.local[12] = x;
    m.joints.push_back(j);
  }
  return m;
}

// One group over joints 0-4: node 0 follows its joint, the rest are free.
inline CtcBuilder armChain(u32 force = 0) {
  CtcBuilder b;
  b.stepTime = 0.016666f;
  b.globalTransForceCoef = 1.0f;
  CtcGroup g;
  g.attr = force;
  g.gravity = {0, -980, 0};
  g.damping = 0.02f, g.transForceCoef = 1.0f, g.springCoef = 0.015f, g.windCoef = 1.0f;
  g.limitForce = 100.0f, g.reflectCoef = 0.1f;
  for (u32 i = 0; i <= kLinks; ++i) {
    CtcNode n;
    n.jointNo = u8(i);
    n.attach = i == 0 ? 1 : 0;
    n.angleMode = 0;
    n.shapeObject = 1, n.shapeScroll = 1;
    n.r = 2.0f;
    n.angleLimit = 0.7853982f;
    n.elasticCoef = 1.0f;
    g.nodes.push_back(n);
  }
  b.groups.push_back(g);
  return b;
}

inline bool finite(const KxMatrix& m) {
  for (const auto& row : m.m)
    for (f32 v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

inline KxVector3 posOf(const KxMatrix& m) { return KxVector3{m.m[3][0], m.m[3][1], m.m[3][2]}; }

class TinyChain : public ConstraintFixture {
 protected:
  void SetUp() override {
    ConstraintFixture::SetUp();
    arm = load<rModel>(armModel(), "model\\arm");
    ASSERT_NE(arm, nullptr);
  }
  void TearDown() override {
    mpMain->setGlobalSpeed(1.0f);
    ConstraintFixture::TearDown();
  }
  // A model with the arm and a chain on it with `b`'s resource, handed
  // over at the first frame.
  Chain* chainOn(const CtcBuilder& b, uModel** modelOut = nullptr, KxVector3 scale = KxVector3::ONE,
                 bool handOver = true) {
    uModel* m = lineModel(arm);
    m->mScale = scale;
    rCnsTinyChain* r = load<rCnsTinyChain>(b, ("cns\\arm" + std::to_string(held.size())).c_str());
    EXPECT_NE(r, nullptr);
    auto* c = new Chain;
    units->addUnit(19, c, 0);
    c->setModel(m);
    c->setResourceForProperty(r);
    if (handOver) gameFrame();
    if (modelOut) *modelOut = m;
    return c;
  }
  // One frame of 1/fps seconds on the stepped clock.
  void frameAt(f32 fps) {
    frame(u64(f64(kTicksPerSecond) / f64(fps)));
    units->update();
    units->updateSecond();
    units->updateThird();
  }
  static Group* group(Chain* c) { return c->chainGroup(0); }
  static Node* nodeOf(Chain* c, u32 i) { return group(c)->node(i); }
  static std::vector<KxMatrix> joints(uModel* m) {
    std::vector<KxMatrix> out;
    for (u32 i = 0; i < m->getJointNum(); ++i) out.push_back(m->getJoint(i)->mWorldMatrix);
    return out;
  }
  // Steps one frame ran, from the owed time before and after it.
  u32 stepsOf(Chain* c, f32 before, f32 dt) const {
    return u32(std::lround((before + std::min(dt, 0.05f) - c->mTimeRest) / c->mStepTime));
  }

  rModel* arm = nullptr;
};
}  // namespace kxtest
