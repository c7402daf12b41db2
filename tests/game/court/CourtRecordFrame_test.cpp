// The court record's frame and lower band on the frame road on Mesa, from
// builder layouts: the sequences by open mode, the tabs shown per mode, the
// close returning to idle, the band's steps, the tabs' touches, and a
// missing layout doing nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"
#include "game/court/uCourtFileGUIBase.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "platform/ios/iOSView.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/game/framework/CommonGUITestSupport.h"

namespace {

using namespace kxtest;
using V = KxGuiBuilder::Value;
using uBase = uCourtFileGUI::uBase;
using uUnder = uCourtFileGUI::uUnder;

constexpr u32 kCloseFrames = 4;

// Adds the GUI's own sequences, each `kCloseFrames` long.
void ownSequences(KxGuiBuilder& b, std::initializer_list<u32> ids, std::initializer_list<u32> instances) {
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  u32 index = 0;
  for (u32 id : ids) {
    b.flow(id, "s" + std::to_string(id), nGUI::FLOW_SEQUENCE, index++);
    b.flowSequence().endFrame = kCloseFrames;
  }
  for (u32 id : instances) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
}

// The frame: null 19, frame 3 (strip 54, caption text 58), tabs 2, 6 and 8
// (hit object 20), side by side along the top.
KxGuiBuilder frameLayout() {
  KxGuiBuilder b;
  auto& frame = b.animation(1, "frame");
  for (u32 s : {1u, 1000009u, 1000010u, 1000012u}) frame.sequence(s, "f" + std::to_string(s), 1);
  frame.object(1, "root", "cGUIObjRoot");
  frame.object(54, "strip", "cGUIObjPolygon", 0)
      .init("PosX", V::f(0))
      .init("PosY", V::f(400))
      .init("Size", V::v4(960, 120, 0, 0))
      .init("VertexColor", V::v4(90, 90, 90, 255));
  frame.object(58, "caption", "cGUIObjMessage", 0).init("Size", V::v4(400, 32, 0, 0));
  auto& tab = b.animation(2, "tab");
  for (u32 s : {1u, 5u, 10006u}) tab.sequence(s, "t" + std::to_string(s), 3);
  tab.object(1, "root", "cGUIObjRoot");
  tab.object(20, "hit", "cGUIObjPolygon", 0)
      .init("Size", V::v4(100, 60, 0, 0))
      .init("VertexColor", V::v4(200, 200, 200, 255));
  b.instance(19, "null", "cGUIInstNull");
  b.instance(3, "frame", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  const u32 tabs[3] = {2, 6, 8};
  for (u32 i = 0; i < 3; ++i)
    b.instance(tabs[i], "tab" + std::to_string(i), "cGUIInstAnimation")
        .init("AnimationId", V::i(2))
        .init("SequenceId", V::i(1))
        .init("PosX", V::f(f32(100 + 200 * i)))
        .init("PosY", V::f(100));
  ownSequences(b, {3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 23}, {19, 3, 2, 6, 8});
  return b;
}

// The band: instance 3 with its in, out and idle sequences.
KxGuiBuilder underLayout() {
  KxGuiBuilder b;
  auto& band = b.animation(1, "band");
  for (u32 s : {1u, 11u, 13u, 15u, 16u, 17u, 18u, 19u}) band.sequence(s, "b" + std::to_string(s), 3);
  band.object(1, "root", "cGUIObjRoot");
  b.instance(3, "band", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  ownSequences(b, {1}, {3});
  return b;
}

class CourtRecordFrameTest : public GUIRoadFixtureOf<sAppUnit, sAppCamera> {
 protected:
  CourtRecordFrameTest() : GUIRoadFixtureOf(960, 640) {}
  void SetUp() override {
    delegate.setDeviceOrientation(3);
    GUIRoadFixtureOf::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    startInput(3);
    nScriptScenario::setState(1);
  }
  void TearDown() override {
    nScriptScenario::setState(0);
    GUIRoadFixtureOf::TearDown();
  }
  void writeLayouts() {
    ASSERT_TRUE(root.write(commongui::nativePath(std::string(uBase::LAYOUT) + ".gui"), frameLayout().build()));
    ASSERT_TRUE(root.write(commongui::nativePath(std::string(uUnder::LAYOUT) + ".gui"), underLayout().build()));
  }
  // The record, its frame and band on line 19, set up.
  void make() {
    record = new uCourtFileGUI;
    base = new uBase;
    under = new uUnder;
    base->setOwner(record);
    under->setOwner(record);
    ASSERT_TRUE(units->addUnit(19, record, 0));
    ASSERT_TRUE(units->addUnit(19, base, 0));
    ASSERT_TRUE(units->addUnit(19, under, 0));
    runFrames(2);
  }
  // The GUI clock follows the frame's time: wait on the state, bounded.
  void waitIdle() {
    for (int i = 0; i < 400 && base->getState() != uBase::STATE_IDLE; ++i) runFrames(1);
  }
  static s32 sequenceOf(cGUIInstance* instance) {
    auto* a = kxCast<cGUIInstAnimation>(instance);
    return a ? a->getSequenceId() : -1;
  }
  uCourtFileGUI* record = nullptr;
  uBase* base = nullptr;
  uUnder* under = nullptr;
};

TEST_F(CourtRecordFrameTest, SetUpShowsTheEvidenceListInModeZero) {
  writeLayouts();
  make();
  ASSERT_NE(base->mpInstBase, nullptr);
  ASSERT_NE(base->mpInstNull, nullptr);
  EXPECT_EQ(base->getMode(), 0);
  EXPECT_EQ(base->getList(), 0);
  EXPECT_EQ(base->getCurrentSequence(), 6);
  EXPECT_EQ(base->getState(), uBase::STATE_IDLE);
  EXPECT_EQ(sequenceOf(base->mpInstBase), 1000010);
  const s32 tabSequence[3] = {5, 1, 1};
  for (s32 i = 0; i < 3; ++i) {
    ASSERT_NE(base->mTab[i].mpInstAnim, nullptr);
    EXPECT_EQ(sequenceOf(base->mTab[i].mpInstAnim), tabSequence[i]) << i;
    EXPECT_EQ(base->mTab[i].mState, i == 0 ? uBase::cTab::STATE_SELECTED : uBase::cTab::STATE_NORMAL);
  }
  base->setList(2);
  EXPECT_EQ(sequenceOf(base->mpInstBase), 1000009);
  EXPECT_EQ(base->mTab[2].mState, uBase::cTab::STATE_SELECTED);
  EXPECT_EQ(base->mTab[0].mState, uBase::cTab::STATE_NORMAL);
  base->reset();
  EXPECT_EQ(base->getList(), 3);
  EXPECT_EQ(base->getMode(), 5);
}

TEST_F(CourtRecordFrameTest, SequencesAndTabsFollowTheOpenMode) {
  writeLayouts();
  make();
  struct Case {
    s32 mode;
    s32 setMode, open, close;
    bool tabs[3];
    bool busyClosing;
  };
  const Case cases[] = {
      {0, 6, 3, 7, {true, true, true}, true},     {1, 9, 8, 10, {true, true, false}, true},
      {2, 12, 13, 11, {false, false, false}, true}, {3, 6, 3, 7, {true, true, false}, true},
      {4, 15, 14, 16, {false, false, false}, false},
  };
  for (const Case& c : cases) {
    base->setMode(c.mode);
    EXPECT_EQ(base->getCurrentSequence(), c.setMode) << c.mode;
    base->open(0);
    EXPECT_EQ(base->getCurrentSequence(), c.open) << c.mode;
    EXPECT_EQ(base->getState(), uBase::STATE_OPEN);
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(base->mTab[i].mpInstAnim->isVisible(), c.tabs[i]) << c.mode << " tab " << i;
    runFrames(1);
    base->close(false);
    EXPECT_EQ(base->getCurrentSequence(), c.close) << c.mode;
    EXPECT_EQ(base->isBusy(), c.busyClosing) << c.mode;
    EXPECT_EQ(base->getState(), uBase::STATE_CLOSING);
    waitIdle();
    EXPECT_EQ(base->getState(), uBase::STATE_IDLE) << c.mode;
    EXPECT_EQ(sequenceOf(base->mpInstBase), 1000010) << c.mode;
  }
  // The arrival and replace displays and the immediate close.
  base->open(1);
  EXPECT_EQ(base->getCurrentSequence(), 20);
  base->open(2);
  EXPECT_EQ(base->getCurrentSequence(), 23);
  base->setList(2);
  base->close(true);
  EXPECT_EQ(base->getCurrentSequence(), 21);
  waitIdle();
  // Closed from the memo list, the frame instance rests on 1.
  EXPECT_EQ(sequenceOf(base->mpInstBase), 1);
}

TEST_F(CourtRecordFrameTest, TheBandPlaysItsInByKindAndItsOut) {
  writeLayouts();
  make();
  ASSERT_NE(under->mpInst, nullptr);
  const s32 inSequence[4] = {13, 19, 15, 18};
  for (s32 kind = 0; kind < 4; ++kind) {
    under->open(kind);
    EXPECT_TRUE(under->isBusy());
    runFrames(1);
    EXPECT_EQ(sequenceOf(under->mpInst), inSequence[kind]) << kind;
    for (int i = 0; i < 600 && under->isBusy(); ++i) runFrames(1);
    EXPECT_FALSE(under->isBusy()) << kind;
    EXPECT_EQ(sequenceOf(under->mpInst), 1) << kind;
  }
  under->close();
  EXPECT_EQ(sequenceOf(under->mpInst), 11);
  for (int i = 0; i < 600 && under->isBusy(); ++i) runFrames(1);
  EXPECT_EQ(sequenceOf(under->mpInst), 1);
  kxCast<cGUIInstAnimation>(under->mpInst)->setSequenceId(17);
  under->close();
  EXPECT_EQ(sequenceOf(under->mpInst), 16);
}

TEST_F(CourtRecordFrameTest, WithoutLayoutsTheOperationsDoNothing) {
  make();
  EXPECT_EQ(base->mpInstBase, nullptr);
  EXPECT_EQ(base->mTab[0].mpInstAnim, nullptr);
  for (s32 mode = 0; mode < 5; ++mode) {
    base->setMode(mode);
    base->open(0);
    base->setCaption(2);
    base->close(false);
    runFrames(1);
  }
  EXPECT_FALSE(base->updateTabs());
  EXPECT_FALSE(base->isTouchOnStrip());
  under->open(1);
  runFrames(3);
  under->close();
  runFrames(2);
  EXPECT_FALSE(under->isBusy());
}

}  // namespace

namespace {

class CourtRecordTabTest : public CourtRecordFrameTest {
 protected:
  // One frame of the road, then the tabs' update as the record runs it.
  bool frame() {
    runFrames(1);
    return base->updateTabs();
  }
  // A touch at a screen point; the landscape view turns the device's axes.
  void touch(s32 phase, f64 x, f64 y) {
    const iOSTouch t{7, 640.0 - y, x, phase};
    if (phase == 0) view->touchesBegan(&t, 1);
    else if (phase == 1) view->touchesMoved(&t, 1);
    else view->touchesEnded(&t, 1);
  }
};

// Tab 1 stands at (300, 100) to (400, 160), tab 0 at (100, 100).
TEST_F(CourtRecordTabTest, APressedTabSelectsOnReleaseAndNotWhenDraggedOff) {
  writeLayouts();
  make();
  ASSERT_NE(view, nullptr);
  // Dragged off before the release: back to normal, nothing selected.
  touch(0, 350, 130);
  EXPECT_TRUE(frame());
  EXPECT_EQ(base->mTab[1].mState, uBase::cTab::STATE_PRESSED);
  EXPECT_EQ(sequenceOf(base->mTab[1].mpInstAnim), 10006);
  touch(1, 700, 500);
  EXPECT_FALSE(frame());
  EXPECT_EQ(base->mTab[1].mState, uBase::cTab::STATE_NORMAL);
  EXPECT_EQ(sequenceOf(base->mTab[1].mpInstAnim), 1);
  touch(3, 700, 500);
  EXPECT_FALSE(frame());
  EXPECT_EQ(record->getList(), 0);

  // Pressed again and released on it: the record shows that list.
  touch(0, 350, 130);
  EXPECT_TRUE(frame());
  touch(3, 350, 130);
  EXPECT_TRUE(frame());
  EXPECT_EQ(record->getList(), 1);

  // The selected tab ignores touches.
  touch(0, 150, 130);
  EXPECT_FALSE(frame());
  EXPECT_EQ(base->mTab[0].mState, uBase::cTab::STATE_SELECTED);
  touch(3, 150, 130);
  EXPECT_FALSE(frame());

  // No input while the scenario does not run.
  nScriptScenario::setState(0);
  touch(0, 350, 130);
  EXPECT_FALSE(frame());
  EXPECT_EQ(base->mTab[1].mState, uBase::cTab::STATE_NORMAL);
  touch(3, 350, 130);
  frame();
}

}  // namespace

namespace {

TEST_F(CourtRecordTabTest, CaptionKindsAndTheStripTouch) {
  writeLayouts();
  make();
  // Without the interface texts the caption line still changes.
  const s32 want[4] = {1000010, 1000009, 1000012, 1000012};
  for (s32 kind = 0; kind < 4; ++kind) {
    base->setCaption(kind);
    EXPECT_EQ(sequenceOf(base->mpInstBase), want[kind]) << kind;
  }
  touch(0, 480, 450);
  runFrames(1);
  EXPECT_TRUE(base->isTouchOnStrip());
  touch(1, 480, 200);
  runFrames(1);
  EXPECT_FALSE(base->isTouchOnStrip());
  touch(3, 480, 200);
  runFrames(1);
}

}  // namespace

namespace {

// The bundle's own frame and band layouts give every part the GUIs bind.
TEST_F(CourtRecordTabTest, TheBundleLayoutsCarryEveryPart) {
  for (const char* f : {"UI/1_ig/10_file/base.gui", "UI/1_ig/10_file/base_under.gui", "system/texture/NullWhite.tex",
                        "gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"}) {
    const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f);
    ASSERT_FALSE(bytes.empty()) << f;
    ASSERT_TRUE(root.write(std::string("nativeIOS/") + f, bytes)) << f;
  }
  make();
  ASSERT_NE(base->mpInstNull, nullptr);
  ASSERT_NE(base->mpInstBase, nullptr);
  for (const auto& tab : base->mTab) EXPECT_NE(tab.mpInstAnim, nullptr);
  ASSERT_NE(under->mpInst, nullptr);
  base->setMode(1);
  base->open(0);
  EXPECT_EQ(base->getCurrentSequence(), 8);
  base->close(false);
  EXPECT_TRUE(base->isBusy());
  waitIdle();
  EXPECT_EQ(base->getState(), uBase::STATE_IDLE);
  // Tab 1 of the bundle's frame stands at (293, 10) to (473, 60).
  touch(0, 380, 35);
  EXPECT_TRUE(frame());
  touch(3, 380, 35);
  EXPECT_TRUE(frame());
  EXPECT_EQ(record->getList(), 1);
  under->open(3);
  for (int i = 0; i < 400 && under->isBusy(); ++i) runFrames(1);
  EXPECT_FALSE(under->isBusy());
}

}  // namespace
