// GUI units over builder layouts that the layout resource set up: the
// instance tree the unit builds and walks, animation instances, the layout
// fit, hit tests and the flow player, all through the unit's own calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/model/uCamera.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/KxGuiBuilder.h"

// An instance that logs what the walks do with it and is hit inside [from, to] on x.
class cGUITestInstProbe : public cGUIInstNull {
  KX_DECLARE_DTI(cGUITestInstProbe)
 public:
  static std::vector<std::string>* spLog;
  cGUITestInstProbe() { mFlags |= FLAG_UPDATE; }
  void update(f32) override { log("update"); }
  void onHide() override { ++mHidden; }
  void drawBegin(nGUI::Draw* d) override {
    cGUIInstNull::drawBegin(d);
    log("begin");
  }
  void drawEnd(nGUI::Draw* d) override {
    log("end");
    cGUIInstNull::drawEnd(d);
  }
  bool hitTest(const KxVector2& p, const KxRay*, const KxMatrix*, f32) override {
    return p.x >= mHitFrom && p.x <= mHitTo;
  }
  void log(const char* what) {
    if (spLog) spLog->push_back(std::string(what) + " " + std::to_string(getId()));
  }
  u32 mHidden = 0;
  f32 mHitFrom = 1.0f, mHitTo = 0.0f;
};
KX_DEFINE_DTI(cGUITestInstProbe, cGUIInstNull, 0);
std::vector<std::string>* cGUITestInstProbe::spLog = nullptr;

class uGUITestFlow : public uGUI {
  KX_DECLARE_DTI(uGUITestFlow)
 public:
  void onFlowEnd() override { ++mEnds; }
  void onFlowEvent(s32 flow, u32 n) override { mEvents.push_back({flow, s32(n)}); }
  u32 mEnds = 0;
  std::vector<std::vector<s32>> mEvents;
};
KX_DEFINE_DTI(uGUITestFlow, uGUI, 0);

namespace {

using V = KxGuiBuilder::Value;
constexpr u32 N = KxGuiBuilder::NONE;

class GUIUnitTest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    if (!render) return;
    gui = new sGUI();
  }
  void TearDown() override {
    units.clear();
    layouts.clear();
    delete gui;
    GUIResourceFixture::TearDown();
  }
  rGUI* load(const KxGuiBuilder& b) {
    auto r = std::make_unique<rGUI>();
    if (!loadBytes(*r, b.build())) return nullptr;
    layouts.push_back(std::move(r));
    return layouts.back().get();
  }
  template <class U = uGUITestFlow>
  U* attach(const KxGuiBuilder& b) {
    rGUI* layout = load(b);
    if (!layout) return nullptr;
    auto u = std::make_unique<U>();
    u->setResource(layout);
    U* raw = u.get();
    units.push_back(std::move(u));
    return raw;
  }
  // An animation with two sequences and a 40 x 20 polygon the hit tests find.
  static void button(KxGuiBuilder& b, u32 id = 1) {
    auto& a = b.animation(id, "button");
    a.sequence(0, "idle", 10).sequence(1, "push", 20);
    a.object(100, "root", "cGUIObjRoot");
    a.object(101, "face", "cGUIObjPolygon", 0).init("Size", V::v4(40.0f, 20.0f, 0.0f, 0.0f));
  }
  // Every instance executing from the start command (flow 0, a sequence without end).
  static void runAll(KxGuiBuilder& b, const std::vector<u32>& ids) {
    b.flow(0, "main", nGUI::FLOW_SEQUENCE, 0);
    auto& s = b.flowSequence();
    s.endKind = 2;
    for (u32 id : ids) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
    b.setStartFlow(0);
  }

  sGUI* gui = nullptr;
  std::vector<std::unique_ptr<rGUI>> layouts;
  std::vector<std::unique_ptr<uGUI>> units;
};

TEST_F(GUIUnitTest, TheTreeIsBuiltResetAndEnabledByTheStartSequence) {
  KxGuiBuilder b;
  button(b);
  b.instance(2, "top", "cGUIInstNull");
  b.instance(3, "ok", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("PosX", V::f(10.0f));
  b.instance(4, "cancel", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("PosX", V::f(60.0f));
  runAll(b, {2, 3, 4});
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  ASSERT_NE(u->getRootInstance(), nullptr);
  EXPECT_EQ(u->getRootInstance()->getId(), 1);
  auto* ok = kxCast<cGUIInstAnimation>(u->getInstance(3));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(u->getInstanceByName("cancel"), u->getInstance(4));
  EXPECT_EQ(ok->getParent(), u->getInstance(2));
  ASSERT_NE(ok->getAnimationRoot(), nullptr);  // built by its initial value
  EXPECT_EQ(ok->getPositionX(), 10.0f);
  // Reset: built instances start without Execute, the play flags stay.
  EXPECT_FALSE(ok->isEnable());
  EXPECT_FALSE(u->isPlay());
  u->setPlay(true);
  u->updateAnimation(1.0f);
  EXPECT_TRUE(ok->isEnable());
  EXPECT_TRUE(u->getInstance(2)->isEnable());
  // The clock stands while the start command is current.
  EXPECT_EQ(u->getPlayClock(), 0.0f);
  ok->setSequenceId(1);
  EXPECT_EQ(ok->getSequenceId(), 1);
  EXPECT_EQ(ok->getSequenceFrameNum(), 20u);
  // A release frees the tree, the layout's reference goes.
  u->setResource(nullptr);
  EXPECT_EQ(u->getRootInstance(), nullptr);
  EXPECT_EQ(u->getInstance(3), nullptr);
}

TEST_F(GUIUnitTest, InstancesTheLinksDoNotReachAreDroppedWithoutTouchingTheTree) {
  using H = nGUI::LayoutHeader;
  // Instances 0 "top" with child 1, then 2 "loose" with child 3; cutting the
  // top's next link leaves 2 and 3 outside the tree, which the layout check
  // does not walk.
  struct Case {
    const char* name;
    std::function<void(KxGuiBuilder&)> cut;
    std::vector<s32> dropped;
  } cases[] = {
      {"an unreached instance with an unreached child",
       [](KxGuiBuilder& b) { b.breakRecord(H::TABLE_INSTANCE, 0, 8, N); }, {4, 5}},
      {"an unreached instance linking into the tree",
       [](KxGuiBuilder& b) { b.breakRecord(H::TABLE_INSTANCE, 0, 8, N).breakRecord(H::TABLE_INSTANCE, 2, 12, 1); },
       {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxGuiBuilder b;
    b.instance(2, "top", "cGUIInstNull");
    b.instance(3, "kept", "cGUIInstNull", 0);
    b.instance(4, "loose", "cGUIInstNull");
    b.instance(5, "looseChild", "cGUIInstNull", 2);
    c.cut(b);
    uGUITestFlow* u = attach(b);
    ASSERT_NE(u, nullptr);
    ASSERT_NE(u->getInstance(3), nullptr);
    EXPECT_EQ(u->getInstance(3)->getParent(), u->getInstance(2));
    for (s32 id : c.dropped) EXPECT_EQ(u->getInstance(id), nullptr) << id;
    u->setPlay(true);
    u->updateAnimation(1.0f);
    u->setResource(nullptr);  // frees the tree once
    EXPECT_EQ(u->getRootInstance(), nullptr);
  }
}

TEST_F(GUIUnitTest, WalksSkipHiddenStoppedAndDisabledSubtreesAndSortByPriority) {
  KxGuiBuilder b;
  b.instance(2, "a", "cGUITestInstProbe");
  b.instance(3, "a1", "cGUITestInstProbe", 0);
  b.instance(4, "b", "cGUITestInstProbe");
  b.instance(5, "c", "cGUITestInstProbe");
  runAll(b, {2, 3, 4, 5});
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  std::vector<std::string> log;
  cGUITestInstProbe::spLog = &log;
  u->updateAnimation(1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"update 2", "update 3", "update 4", "update 5"}));

  auto* a = kxCast<cGUITestInstProbe>(u->getInstance(2));
  auto* a1 = kxCast<cGUITestInstProbe>(u->getInstance(3));
  // A stopped instance's children are not updated.
  a->setPlay(false);
  log.clear();
  u->updateAnimation(1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"update 4", "update 5"}));
  a->setPlay(true);

  // Clearing Visible hides the subtree once; setting it again calls nothing.
  const u32 before = a->mHidden, before1 = a1->mHidden;
  a->setVisible(false);
  a->setVisible(false);
  EXPECT_EQ(a->mHidden, before + 1);
  EXPECT_EQ(a1->mHidden, before1 + 1);
  a->setVisible(true);
  EXPECT_EQ(a1->mHidden, before1 + 1);

  // Priorities: c moved lower is drawn first; equal ones keep their order.
  u->getInstance(5)->setPriority(0);
  u->getInstance(2)->setPriority(3);
  u->getInstance(4)->setPriority(3);
  log.clear();
  nGUI::Draw draw;  // without a draw context: visible once a colour level is pushed
  const f32 one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
  draw.pushColor(one, zero);
  u->getRootInstance()->drawSubtree(&draw);
  cGUITestInstProbe::spLog = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"begin 5", "end 5", "begin 2", "begin 3", "end 3", "end 2", "begin 4",
                                           "end 4"}));
  // A hidden instance's children are not drawn though visible themselves.
  a->setVisible(false);
  log.clear();
  cGUITestInstProbe::spLog = &log;
  u->getRootInstance()->drawSubtree(&draw);
  cGUITestInstProbe::spLog = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"begin 5", "end 5", "begin 4", "end 4"}));
  a->setVisible(true);
  // Priority clamps to 65535; the clamped value still differs from 70000 and marks the parent again.
  cGUIInstance* c = u->getInstance(5);
  c->setPriority(70000);
  EXPECT_EQ(c->getPriority(), 65535u);
  u->getRootInstance()->sortChildren();
  c->setPriority(70000);
  EXPECT_TRUE(u->getRootInstance()->getFlags() & cGUIInstance::FLAG_SORT_CHILDREN);
}

TEST_F(GUIUnitTest, HitSearchTakesTheTopmostDeepestAndRespectsMasksAndReaction) {
  KxGuiBuilder b;
  b.instance(2, "back", "cGUITestInstProbe");
  b.instance(3, "mask", "cGUIInstScissorMask").init("Size", V::v4(50.0f, 50.0f, 0, 0));
  b.instance(4, "inside", "cGUITestInstProbe", 1);
  b.instance(5, "front", "cGUITestInstProbe");
  b.instance(6, "child", "cGUITestInstProbe", 3);
  runAll(b, {2, 3, 4, 5, 6});
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  u->fitLayout(KxRect(0, 0, 400, 240));
  auto probe = [&](u32 id, f32 from, f32 to, bool reacting) {
    auto* p = kxCast<cGUITestInstProbe>(u->getInstance(id));
    p->mHitFrom = from, p->mHitTo = to;
    p->setMouseReaction(reacting);
  };
  probe(2, 0, 1000, true);
  probe(4, 0, 1000, true);
  probe(5, 200, 300, false);
  probe(6, 250, 260, true);
  struct Case {
    f32 x;
    bool reacting;
    s32 id;
  };
  const Case cases[] = {
      {255, true, 6},   // the deepest of the topmost branch
      {220, true, 2},   // front does not react and its child misses: the back answers
      {220, false, 5},  // without the reaction filter front answers
      {20, true, 4},    // inside the mask
      {100, true, 2},   // outside the mask's rectangle: nothing inside it, the back answers
  };
  // The mask holds 0..50 on both axes at y 10.
  for (const Case& c : cases) {
    EXPECT_EQ(u->getHitInstanceId({c.x, 10.0f}, c.reacting, 1.0f), c.id) << c.x;
  }
  // A hidden instance's children are not hit.
  u->getInstance(5)->setVisible(false);
  EXPECT_EQ(u->getHitInstanceId({255.0f, 10.0f}), 2);
  // A unit scale of zero maps no point.
  u->mScale = KxVector3(0.0f, 1.0f, 1.0f);
  EXPECT_EQ(u->getHitInstanceId({20.0f, 10.0f}), -1);
}

TEST_F(GUIUnitTest, ReferenceScaleModesAndInheritedResolutionAdjust) {
  KxGuiBuilder b;
  b.instance(2, "parent", "cGUIInstNull").init("SclX", V::f(2.0f)).init("PosX", V::f(10.0f));
  b.instance(3, "child", "cGUIInstNull", 0).init("PosX", V::f(5.0f));
  b.instance(4, "deep", "cGUIInstNull", 1);
  runAll(b, {2, 3, 4});
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  auto* child = kxCast<cGUIInstNull>(u->getInstance(3));
  struct Case {
    u32 mode;
    f32 size, x;
  };
  // Size factor on row 0, offset on the translation: 10 + 5 x (1 or 2).
  const Case cases[] = {{0, 1.0f, 15.0f}, {1, 1.0f, 20.0f}, {2, 2.0f, 15.0f}, {3, 2.0f, 20.0f}};
  for (const Case& c : cases) {
    child->setReferenceScaleX(c.mode);
    u->getRootInstance()->updateMatrices(KxMatrix::IDENTITY);
    EXPECT_FLOAT_EQ(child->getWorldMatrix().m[0][0], c.size) << c.mode;
    EXPECT_FLOAT_EQ(child->getWorldMatrix().m[3][0], c.x) << c.mode;
  }
  // A child without its own index takes the nearest ancestor's; 0 passes the inherited one again.
  auto* parent = kxCast<cGUIInstNull>(u->getInstance(2));
  auto* deep = kxCast<cGUIInstNull>(u->getInstance(4));
  parent->setResolutionAdjust(5);
  EXPECT_EQ(deep->getInheritedResolutionAdjust(), 5u);
  child->setResolutionAdjust(7);
  parent->setResolutionAdjust(6);
  EXPECT_EQ(child->getInheritedResolutionAdjust(), 6u);
  EXPECT_EQ(deep->getInheritedResolutionAdjust(), 7u);  // its nearest ancestor with an index
  child->setResolutionAdjust(0);
  EXPECT_EQ(deep->getInheritedResolutionAdjust(), 6u);
  parent->setResolutionAdjust(0);
  EXPECT_EQ(deep->getInheritedResolutionAdjust(), 1u);
  // Indices past the unit's scales and alignments past its anchors are none.
  child->setResolutionAdjust(13);
  child->setAlignment(12);
  u->getRootInstance()->updateMatrices(KxMatrix::IDENTITY);
  EXPECT_TRUE(std::isfinite(child->getWorldMatrix().m[3][0]));
}

TEST_F(GUIUnitTest, BillboardModeTwoLookingDownFallsBackToFacingTheCamera) {
  cGUIInstNull inst;
  KxMatrix V = KxMatrix::IDENTITY;
  // The camera's z axis along the vertical: u x c is zero.
  V.m[1][0] = 0, V.m[1][1] = 0, V.m[1][2] = -1;
  V.m[2][0] = 0, V.m[2][1] = 1, V.m[2][2] = 0;
  KxMatrix one, two;
  inst.getBillboardMatrix(&one, 1, &V);
  inst.getBillboardMatrix(&two, 2, &V);
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c) {
      EXPECT_TRUE(std::isfinite(two.m[r][c]));
      EXPECT_FLOAT_EQ(two.m[r][c], one.m[r][c]);
    }
}

TEST_F(GUIUnitTest, AnimationInstancesPlaySequencesFramesSpeedAndStopFrames) {
  KxGuiBuilder b;
  button(b);
  b.instance(2, "anim", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  runAll(b, {2});
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  auto* a = kxCast<cGUIInstAnimation>(u->getInstance(2));
  ASSERT_NE(a, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  // The frame of -1 from the reset becomes 0 in its first update, without advancing.
  EXPECT_EQ(a->getSequenceId(), 0);
  a->update(1.0f);
  EXPECT_EQ(a->getFrame(), 1.0f);
  a->setSpeed(0.5f);
  a->update(1.0f);
  EXPECT_EQ(a->getFrame(), 1.5f);
  // The same sequence again does not restart; an unknown one selects none.
  a->setSequenceId(0);
  EXPECT_EQ(a->getFrame(), 1.5f);
  a->setSequenceId(9);
  EXPECT_EQ(a->getSequenceId(), -1);
  a->setSequenceByName("push");
  EXPECT_EQ(a->getSequenceId(), 1);
  EXPECT_EQ(a->getFrame(), 0.0f);
  // A stop frame clears Play when reached.
  a->setSpeed(1.0f);
  a->setStopFrame(2.0f);
  a->update(1.0f);
  EXPECT_TRUE(a->isPlay());
  a->update(1.0f);
  EXPECT_FALSE(a->isPlay());
  EXPECT_EQ(a->getStopFrame(), -1.0f);
  // Without a tree the sequence reads 1.
  a->setAnimationId(-1);
  EXPECT_EQ(a->getSequenceId(), 1);
  EXPECT_TRUE(a->isAnimationEnd());
  // An animation the layout does not have builds nothing.
  a->setAnimationId(7);
  EXPECT_EQ(a->getAnimationRoot(), nullptr);
}

TEST_F(GUIUnitTest, VariableAndControlAnimationsFollowTheirVariable) {
  KxGuiBuilder b;
  button(b);
  b.variable(1, "value", "cGUIVarInt", u32(-10), u32(-10), 100);
  b.variable(2, "choice", "cGUIVarInt", 0, 0, 10);
  b.instance(2, "follow", "cGUIInstAnimVariable").init("AnimationId", V::i(1)).init("Variable", V::i(1));
  // Entry id 1: frames 10 to 20, no loop; entry 2: frames 10 to 20, looping.
  std::vector<u8> table(4 + 2 * 20, 0);
  auto put32 = [&](size_t at, u32 v) { std::memcpy(&table[at], &v, 4); };
  auto putf = [&](size_t at, f32 v) { std::memcpy(&table[at], &v, 4); };
  put32(0, 2);
  table[4 + 4] = 0, put32(4 + 8, 1), putf(4 + 12, 10.0f), putf(4 + 16, 20.0f);
  table[24 + 4] = 1, put32(24 + 8, 2), putf(24 + 12, 10.0f), putf(24 + 16, 20.0f);
  b.instance(3, "control", "cGUIInstAnimControl")
      .init("AnimationId", V::i(1))
      .init("Variable", V::i(2))
      .extraData(table);
  runAll(b, {2, 3});
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  auto* follow = kxCast<cGUIInstAnimVariable>(u->getInstance(2));
  auto* value = kxCast<cGUIVarInt>(u->getVariable(1));
  ASSERT_NE(follow, nullptr);
  ASSERT_NE(value, nullptr);
  ASSERT_NE(follow->getVariable(), nullptr);
  value->setValue(-3);
  follow->update(1.0f);
  EXPECT_EQ(follow->getFrame(), 0.0f);
  value->setValue(12);
  follow->update(1.0f);
  EXPECT_EQ(follow->getFrame(), 12.0f);

  auto* control = kxCast<cGUIInstAnimControl>(u->getInstance(3));
  auto* choice = kxCast<cGUIVarInt>(u->getVariable(2));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->getEntryNum(), 2u);
  choice->setValue(1);
  control->update(1.0f);
  EXPECT_EQ(control->getFrame(), 10.0f);
  choice->clearChanged();
  for (u32 i = 0; i < 9; ++i) control->update(1.0f);
  EXPECT_EQ(control->getFrame(), 19.0f);
  EXPECT_FALSE(control->isAnimationEnd());
  control->update(1.0f);
  EXPECT_EQ(control->getFrame(), 20.0f);
  EXPECT_TRUE(control->isAnimationEnd());
  // The looping entry wraps to its start once the position reaches end + 1.
  choice->setValue(2);
  control->update(1.0f);
  choice->clearChanged();
  for (u32 i = 0; i < 11; ++i) control->update(1.0f);
  EXPECT_EQ(control->getFrame(), 10.0f);
  // A value without an entry stops it where it is.
  choice->setValue(5);
  const f32 at = control->getFrame();
  control->update(1.0f);
  EXPECT_EQ(control->getFrame(), at);
  EXPECT_TRUE(control->isAnimationEnd());
}

TEST_F(GUIUnitTest, SettersClampAndTheFitMakesAnchorsAndScalesWithoutDividingByZero) {
  KxGuiBuilder b;
  b.instance(2, "top", "cGUIInstNull");
  b.setScreen(200, 0);  // a zero design height from the file
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPriority(2000000);
  EXPECT_EQ(u->getPriority(), 1048575u);
  u->setManual3DPriority(true);
  u->setPriority(2000000);
  EXPECT_EQ(u->getPriority(), 2000000u);
  u->setScreenLayer(200);
  EXPECT_EQ(u->getScreenLayer(), 127u);
  u->getResource()->setChangeScaleByOrientation(true);  // the screen size as measured
  u->fitLayout(KxRect(0, 0, 400, 240));
  EXPECT_EQ(u->getAnchor(5).x, 200.0f);
  EXPECT_EQ(u->getAnchor(5).y, 120.0f);
  EXPECT_EQ(u->getAnchor(9).x, 400.0f);
  const KxVector2 s = u->getResolutionAdjustScale(2);
  EXPECT_FLOAT_EQ(s.x, 2.0f);
  EXPECT_FLOAT_EQ(s.y, 1.0f);  // no ratio to a zero size
  for (u32 i = 0; i < uGUI::RESOLUTION_ADJUST_SCALES; ++i) {
    EXPECT_TRUE(std::isfinite(u->getResolutionAdjustScale(i).x)) << i;
    EXPECT_TRUE(std::isfinite(u->getResolutionAdjustScale(i).y)) << i;
  }
  // setPlay twice does not restart; pause then play restarts from the start command.
  EXPECT_EQ(u->getHitInstanceId({1.0f, 1.0f}), -1);
}

TEST_F(GUIUnitTest, TheResourcePropertyAndRunTimeInstancesTakeOnlyTheirClasses) {
  uGUITestFlow u;
  // A resource that is not a layout is refused.
  rGUIFont font;
  u.setResource(&font);
  EXPECT_EQ(u.getResource(), nullptr);
  EXPECT_EQ(u.createInstance(&cGUIInstance::DTI), nullptr);  // abstract
  EXPECT_EQ(u.createInstance(&cGUIVarInt::DTI), nullptr);    // not an instance
  cGUIInstance* made = u.createInstance(&cGUIInstNull::DTI);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->getFlags() & cGUIInstance::FLAG_RUNTIME);
  EXPECT_TRUE(made->isEnable());
  u.addInstance(made);
  ASSERT_NE(u.getRootInstance(), nullptr);
  EXPECT_EQ(made->getParent(), u.getRootInstance());
  std::unique_ptr<cGUIInstance> next(u.createInstance(&cGUIInstNull::DTI));
  EXPECT_EQ(next->getId(), made->getId() + 1);
  EXPECT_EQ(u.getHitInstanceId({0, 0}), -1);
}

// The properties timelines and object files set: the layout through the
// "resource" type, the camera by reference, the variables by element.
TEST_F(GUIUnitTest, PropertiesAttachOnlyLayoutsTakeOnlyCamerasAndShowTheVariables) {
  KxGuiBuilder b;
  b.instance(2, "top", "cGUIInstNull");
  b.variable(7, "count", "cGUIVarInt", 3, 0, 9);
  b.variable(8, "level", "cGUIVarInt", 1, 0, 5);
  ASSERT_TRUE(writeNative("ui/prop.gui", b.build()));
  ASSERT_TRUE(writeResource("held.tbl", "held"));
  uGUITestFlow u;
  KxPropertyList list;
  u.registerProperties(&list);
  std::vector<std::string> names;
  bool own = false;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) {
    own = own || std::strcmp(p->getName(), "mpResource") == 0;
    if (own) names.push_back(p->getName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"mpResource", "VirtualScreen", "UseViewInstance", "Camera",
                                             "Manual3DPriority", "Play", "Wait", "Variable", "Priority",
                                             "ScreenLayer", "ClearDrawBuffer"}));

  KxProperty* resource = list.findProperty("mpResource");
  ASSERT_NE(resource, nullptr);
  KxCustomPropertyHandler* handler = KxProperty::getCustomHandler(resource->getType());
  ASSERT_NE(handler, nullptr);
  ASSERT_STREQ(handler->getTypeName(), "resource");
  const KxPropertyTextPair layout[] = {{"rtype", "rGUI"}, {"path", "ui\\prop"}};
  handler->write(resource, layout, 2);
  ASSERT_NE(u.getResource(), nullptr);
  EXPECT_EQ(u.getResource()->getRefCount(), 1);  // the unit's own; the request's is given back
  ASSERT_NE(u.getInstance(2), nullptr);
  KxPropertyTextPair read[2];
  ASSERT_EQ(handler->read(resource, read, 2), 2u);
  EXPECT_STREQ(read[0].value, "rGUI");
  EXPECT_STREQ(read[1].value, "ui\\prop");

  KxProperty* variables = list.findProperty("Variable");
  ASSERT_NE(variables, nullptr);
  ASSERT_EQ(variables->getArrayCount(), 2u);
  variables->setIndex(1);
  KxObject* level = variables->getClass();
  ASSERT_EQ(level, u.getVariable(8));
  KxPropertyList levelList;
  level->registerProperties(&levelList);
  ASSERT_NE(levelList.findProperty("Value"), nullptr);
  levelList.findProperty("Value")->setS32(4);
  EXPECT_EQ(kxCast<cGUIVarInt>(u.getVariable(8))->get(), 4);
  variables->setClass(nullptr);  // the layout's variables stay
  EXPECT_EQ(u.getVariableNum(), 2u);

  KxProperty* camera = list.findProperty("Camera");
  ASSERT_NE(camera, nullptr);
  uFreeCamera lens;
  camera->setClass(&lens);
  EXPECT_EQ(u.getCamera(), &lens);
  uGUI other;
  camera->setClass(&other);  // not a camera
  EXPECT_EQ(u.getCamera(), nullptr);

  // Another resource class is refused, and neither it nor the old layout is kept.
  const KxPropertyTextPair blob[] = {{"rtype", "rTestBlob"}, {"path", "held"}};
  handler->write(resource, blob, 2);
  EXPECT_EQ(u.getResource(), nullptr);
  EXPECT_EQ(u.getRootInstance(), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

// Ids the layout builder leaves free: run-time instances never take a layout's.
TEST_F(GUIUnitTest, RunTimeInstancesTakeIdsTheLayoutDoesNotUse) {
  KxGuiBuilder b;
  b.instance(2, "top", "cGUIInstNull");
  b.instance(9, "high", "cGUIInstNull", 0);
  b.instance(4, "low", "cGUIInstNull", 0);
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  cGUIInstance* made = u->createInstance(&cGUIInstNull::DTI);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getId(), 10);
  u->addInstance(made);
  EXPECT_EQ(u->getInstance(10), made);
  for (const char* name : {"top", "high", "low"}) {
    cGUIInstance* own = u->getInstanceByName(name);
    ASSERT_NE(own, nullptr) << name;
    EXPECT_NE(own, made) << name;
    EXPECT_FALSE(own->getFlags() & cGUIInstance::FLAG_RUNTIME) << name;
  }
  std::unique_ptr<cGUIInstance> clone(u->cloneInstance(u->getInstance(9)));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->getId(), 11);
}

// ---- the flow

struct FlowLayout {
  KxGuiBuilder b;
  FlowLayout() { b.instance(2, "top", "cGUIInstNull"); }
};

TEST_F(GUIUnitTest, FlowJumpsSequencesCallsAndReturns) {
  FlowLayout f;
  auto& b = f.b;
  // 0: call 1 returning to 2; 1: sequence ending at frame 2, next 3; 3: return;
  // 2: sequence without end.
  b.flow(10, "start", nGUI::FLOW_CALL, b.flowCall(1, 2));
  b.flow(11, "play", nGUI::FLOW_SEQUENCE, 0);
  auto& play = b.flowSequence();
  play.endFrame = 2;
  play.next = 3;
  b.flow(12, "after", nGUI::FLOW_SEQUENCE, 1);
  b.flowSequence().endKind = 2;
  b.flow(13, "back", nGUI::FLOW_RETURN);
  b.setStartFlow(0);
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  ASSERT_NE(u->getFlow(), nullptr);
  EXPECT_EQ(u->getFlow()->mId, 11u);
  EXPECT_EQ(u->getCallDepth(), 1u);
  // The sequence starts at frame 0 in the next frame and ends at frame 2; the return runs a frame later.
  for (u32 i = 0; i < 3; ++i) u->updateAnimation(1.0f);
  EXPECT_EQ(u->getFlow()->mId, 13u);
  u->updateAnimation(1.0f);
  ASSERT_NE(u->getFlow(), nullptr);
  EXPECT_EQ(u->getFlow()->mId, 12u);  // returned through the call's return target
  EXPECT_EQ(u->getCallDepth(), 0u);
  EXPECT_EQ(u->getSequenceByName("back"), u->getSequence(13));
  EXPECT_FALSE(u->isCurrentSequenceEnd());
}

TEST_F(GUIUnitTest, FlowCyclesAndCallChainsCannotHangTheFrame) {
  struct Case {
    const char* name;
    void (*make)(KxGuiBuilder&);
  };
  const Case cases[] = {
      {"jump cycle",
       [](KxGuiBuilder& b) {
         b.flow(1, "a", nGUI::FLOW_JUMP, 1);
         b.flow(2, "b", nGUI::FLOW_JUMP, 0);
       }},
      {"calls returning to calls",
       [](KxGuiBuilder& b) {
         b.flow(1, "a", nGUI::FLOW_CALL, b.flowCall(1, 0));
         b.flow(2, "b", nGUI::FLOW_CALL, b.flowCall(0, 1));
       }},
      {"branches to each other",
       [](KxGuiBuilder& b) {
         b.flow(1, "a", nGUI::FLOW_BRANCH, b.flowBranch({{0, 1, {}}}));
         b.flow(2, "b", nGUI::FLOW_BRANCH, b.flowBranch({{0, 0, {}}}));
       }},
  };
  for (const Case& c : cases) {
    FlowLayout f;
    c.make(f.b);
    f.b.setStartFlow(0);
    uGUITestFlow* u = attach(f.b);
    ASSERT_NE(u, nullptr) << c.name;
    u->setPlay(true);
    for (u32 i = 0; i < 3; ++i) u->updateAnimation(1.0f);  // returns: the rest waits
    EXPECT_TRUE(u->isPlay()) << c.name;
    EXPECT_NE(u->getFlow(), nullptr) << c.name;
    EXPECT_LE(u->getCallDepth(), uGUI::CALL_DEPTH) << c.name;
  }
}

TEST_F(GUIUnitTest, FlowBranchesListsReturnsAndEvents) {
  FlowLayout f;
  auto& b = f.b;
  b.variable(1, "v", "cGUIVarInt", 0, 0, 10);
  // 0: branch: v == 3 -> 1, else list; 1: sequence with events, ends at once -> 3 (return).
  b.flow(1, "branch", nGUI::FLOW_BRANCH,
         b.flowBranch({{1, 1, {{3, 0, 1}}}, {1, 2, {{3, 0, 99}}}}));  // a missing variable passes
  auto& s = b.flowSequence();
  s.endFrame = 0;
  s.next = 3;
  s.event(3, 1, 7, "").event(1, 1, 0, "Event04").event(0, 2, 5, "PosX");  // a place past the list does nothing
  b.flow(2, "seq", nGUI::FLOW_SEQUENCE, 0);
  b.flow(3, "idle", nGUI::FLOW_LIST, b.flowList({0}));
  b.flow(4, "end", nGUI::FLOW_RETURN);
  b.setStartFlow(0);
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  // v is 0: the first case fails, the second (missing variable) passes.
  ASSERT_NE(u->getFlow(), nullptr);
  EXPECT_EQ(u->getFlow()->mId, 3u);  // the list never completes
  u->updateAnimation(1.0f);
  EXPECT_EQ(u->getFlow()->mId, 3u);
  (void)u;
}

TEST_F(GUIUnitTest, AReturnWithAnEmptyStackEndsTheFlowOnce) {
  FlowLayout f;
  f.b.flow(1, "end", nGUI::FLOW_RETURN);
  f.b.setStartFlow(0);
  uGUITestFlow* u = attach(f.b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  u->updateAnimation(1.0f);
  EXPECT_FALSE(u->isPlay());
  EXPECT_EQ(u->mEnds, 1u);
}

TEST_F(GUIUnitTest, RootEventsReachTheUnitWithTheCurrentCommand) {
  FlowLayout f;
  f.b.flow(5, "wait", nGUI::FLOW_LIST, f.b.flowList({}));
  f.b.setStartFlow(0);
  uGUITestFlow* u = attach(f.b);
  ASSERT_NE(u, nullptr);
  u->getRootInstance()->fireEvent(2);  // no current command: nothing
  u->setPlay(true);
  u->getRootInstance()->fireEvent(3);
  EXPECT_EQ(u->mEvents, (std::vector<std::vector<s32>>{{5, 3}}));
}

TEST_F(GUIUnitTest, AFlowEventFiresTheRootsEventByName) {
  FlowLayout f;
  f.b.flow(6, "open", nGUI::FLOW_SEQUENCE, 0);
  auto& s = f.b.flowSequence();
  s.endKind = 2;
  // The root instance is id 1; an unknown name fires nothing.
  s.event(1, 1, 0, "Event04").event(1, 1, 0, "Event16").event(1, 1, 0, "Event08");
  f.b.setStartFlow(0);
  uGUITestFlow* u = attach(f.b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  EXPECT_EQ(u->mEvents, (std::vector<std::vector<s32>>{{6, 4}, {6, 8}}));
}

// A variable's events are in its event list, not among its properties.
TEST_F(GUIUnitTest, AFlowEventStepsAVariableThroughItsEvents) {
  FlowLayout f;
  f.b.variable(7, "count", "cGUIVarInt", 3, 0, 9);
  f.b.flow(6, "open", nGUI::FLOW_SEQUENCE, 0);
  auto& s = f.b.flowSequence();
  s.endKind = 2;
  s.event(2, 7, 0, "increment").event(2, 7, 0, "increment").event(2, 7, 0, "decrement").event(2, 7, 0, "Value");
  f.b.setStartFlow(0);
  uGUITestFlow* u = attach(f.b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  auto* count = kxCast<cGUIVarInt>(u->getVariable(7));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->get(), 4);
}

}  // namespace

namespace {

TEST_F(GUIUnitTest, ClonesTakeFreshIdsDepthFirstAndTheSourcesValues) {
  KxGuiBuilder b;
  b.instance(2, "top", "cGUIInstNull").init("PosX", V::f(7.0f));
  b.instance(3, "a", "cGUIInstNull", 0);
  b.instance(4, "b", "cGUIInstNull", 1);
  b.instance(5, "c", "cGUIInstNull", 0);
  runAll(b, {2, 3, 4, 5});
  uGUITestFlow* u = attach(b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  u->updateAnimation(1.0f);
  cGUIInstance* clone = u->cloneInstance(u->getInstance(2));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->getParent(), nullptr);  // the caller adds it
  EXPECT_EQ(clone->getTemplateId(), 2);
  EXPECT_EQ(kxCast<cGUIInstNull>(clone)->getPositionX(), 7.0f);
  EXPECT_TRUE(clone->isEnable());
  EXPECT_TRUE(clone->getFlags() & cGUIInstance::FLAG_RUNTIME);
  const s32 first = clone->getId();
  ASSERT_NE(clone->getChild(), nullptr);
  EXPECT_EQ(clone->getChild()->getId(), first + 1);               // a
  EXPECT_EQ(clone->getChild()->getChild()->getId(), first + 2);   // b, under a
  EXPECT_EQ(clone->getChild()->getNext()->getId(), first + 3);    // c
  EXPECT_EQ(clone->getChild()->getChild()->getTemplateId(), 4);
  u->addInstance(clone);
  EXPECT_EQ(clone->getParent(), u->getRootInstance());
  EXPECT_EQ(u->cloneInstance(nullptr), nullptr);
}

TEST_F(GUIUnitTest, PlayingTwiceKeepsTheFlowAndPauseThenPlayRestarts) {
  FlowLayout f;
  f.b.flow(1, "first", nGUI::FLOW_SEQUENCE, 0);
  auto& s = f.b.flowSequence();
  s.endFrame = 1;
  s.next = 1;
  f.b.flow(2, "second", nGUI::FLOW_SEQUENCE, 1);
  f.b.flowSequence().endKind = 2;
  f.b.setStartFlow(0);
  uGUITestFlow* u = attach(f.b);
  ASSERT_NE(u, nullptr);
  u->setPlay(true);
  for (u32 i = 0; i < 3; ++i) u->updateAnimation(1.0f);
  ASSERT_NE(u->getFlow(), nullptr);
  EXPECT_EQ(u->getFlow()->mId, 2u);
  EXPECT_EQ(u->getSequenceEndKind(), 2);
  EXPECT_EQ(u->getSequenceEndKind(1), 0);
  EXPECT_EQ(u->getSequenceEndKind(9), -1);
  EXPECT_FALSE(u->hasSuccessor());
  EXPECT_TRUE(u->hasSuccessor(u->getSequence(1)));
  EXPECT_TRUE(u->isSequenceEnd(false));  // its end frame 0 is reached
  u->setPlay(true);
  EXPECT_EQ(u->getFlow()->mId, 2u);
  u->pause();
  u->setPlay(true);
  EXPECT_EQ(u->getFlow()->mId, 1u);
  u->setPlay(false);
  EXPECT_TRUE(u->isSequenceEnd(true));
}

}  // namespace
