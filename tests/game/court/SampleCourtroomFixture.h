// The sample story's courtroom on the built bundle through the scenario
// harness: the lobby played into the guard's testimony, the bar's buttons
// and the court record's thumbnails tapped as a player taps them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObj2D.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/cSubPanelButtonIOS.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtFileGUIThumbnail.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uGameOverGUI.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/story/KxStoryCompiler.h"


namespace sample_courtroom {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;

// The story's court record and penalty (data/story/sce01.txt, sce02.txt).
constexpr u32 kPhoto = 20, kReport = 21, kGuard = 5;
constexpr s32 kPenalty = 40;
constexpr u32 kWonFlag = 20;
constexpr u32 kCourtroom = 2;
// The game over's continue.
constexpr f32 kContinueX = 480, kContinueY = 280;

class SampleCourtroomFixture : public ::testing::Test {
 protected:
  // Held landscape for frames read back with readView; touches then take
  // the view's points, which touchAt turns the layouts' points into.
  explicit SampleCourtroomFixture(bool landscape = false) : mLandscape(landscape) {}
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    if (access((std::string(KX_BUNDLE_FOLDER) + "/nativeIOS").c_str(), F_OK) != 0) GTEST_SKIP() << "no bundle";
    KxStoryList list;
    std::vector<KxStoryScript> scripts;
    std::string error;
    ASSERT_TRUE(kxLoadStory(KX_DATA_FOLDER, &list, &scripts, &error)) << error;
    ASSERT_GT(scripts.size(), kCourtroom);
    court = scripts[kCourtroom];
    ASSERT_EQ(court.name, "sce02");
    ScenarioHarness::Options options;
    options.resourceRoot = KX_BUNDLE_FOLDER;
    options.landscape = mLandscape;
    ASSERT_TRUE(h.start(options));
    // The lobby, scene 1, which gives the court record and leads in.
    ASSERT_TRUE(h.startStory(sAppSaveData::START_SCENE, 0, 0, 1, 600));
    ASSERT_TRUE(playUntil([&] { return atStatement("post"); }, 3000)) << where();
  }

  static sAppUnit* units() { return sAppUnit::get(); }
  static sScenario* sce() { return sScenario::get(); }
  static C* ctrl() { return units()->getSubPanelCtrlGUI().get(); }
  static uCourtFileGUI* file() { return sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); }
  uScriptPlayer* player() const { return sce()->getScriptPlayer(1); }
  u32 label(const char* name) const { return u32(court.findLabel(name)); }
  std::string where() {
    return h.onGameValue([&] {
      const uScriptPlayer* p = player();
      if (!p) return std::string("no player");
      return "script " + std::to_string(p->mScriptIndex) + " label " + std::to_string(p->mLabelNo) + " page " +
             std::to_string(p->mPageNo) + " running " + std::to_string(p->isRunning()) + " typing " +
             std::to_string(p->getScriptObj() ? p->getScriptObj()->getTypingState() : 99) + " clear " +
             std::to_string(p->mPageClearType) + " routine " + std::to_string(p->mRoutineNo) + " extend " +
             std::to_string(p->mExtendRoutine) + " sceflag " + std::to_string(sce()->mSceFlag) + " panel " +
             std::to_string(ctrl() ? ctrl()->mState : -1) + " changing " +
             std::to_string(ctrl() ? ctrl()->isStateChanging() : 0) + " shout " +
             std::to_string(units()->getObjectionGUI() ? units()->getObjectionGUI()->isPlaying() : 0) + " gauge " +
             std::to_string(units()->getMentalGaugeGUI() ? units()->getMentalGaugeGUI()->isMoving() : 0) +
             std::to_string(units()->getMentalGaugeGUI() ? units()->getMentalGaugeGUI()->isDamageAnim() : 0) + " bubble " +
             (units()->getObjectionGUI() && units()->getObjectionGUI()->mpInstBubble
                  ? std::to_string(units()->getObjectionGUI()->mpInstBubble->getSequenceId()) + "@" +
                        std::to_string(units()->getObjectionGUI()->mpInstBubble->getFrame()) +
                        (units()->getObjectionGUI()->isMove() ? " moving" : " still")
                  : std::string("none"));
    });
  }

  // On the game thread: player 1 on label `name` of the courtroom.
  bool onLabel(const char* name) const {
    const uScriptPlayer* p = player();
    return p && p->isRunning() && p->mScriptIndex == kCourtroom && p->mLabelNo == label(name);
  }
  // On the game thread: waiting typed out at a page end, ready for input.
  bool atPageEnd() const {
    const uScriptPlayer* p = player();
    return p && p->isRunning() && p->getScriptObj() &&
           p->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE && p->mRoutineNo == 1 && ctrl() &&
           !ctrl()->isStateChanging();
  }
  // On the game thread: the statement `name` waits for the cross-examination.
  bool atStatement(const char* name) const {
    return onLabel(name) && atPageEnd() && (sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY);
  }
  // Frames until `done` holds; a page end outside the cross-examination is
  // turned by the advance button.
  bool playUntil(const std::function<bool()>& done, u32 limit) {
    for (u32 i = 0; i < limit; ++i) {
      bool turn = false, ok = false;
      h.onGame([&] {
        ok = done();
        turn = !ok && atPageEnd() && !(sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY) &&
               player()->mRoutineTimer > 10;
      });
      if (ok) return true;
      if (turn) h.pressPad(0);
      h.frame();
    }
    return false;
  }

  // The press button; its conversation plays and the next statement waits.
  void press(const char* statement, const char* conversation, const char* next) {
    SCOPED_TRACE(statement);
    ASSERT_TRUE(h.onGameValue([&] { return atStatement(statement); })) << where();
    ASSERT_NO_FATAL_FAILURE(tapExtra(cSubPanelButtonIOS::TYPE_PRESS));
    ASSERT_TRUE(playUntil([&] { return onLabel(conversation); }, 200)) << where();
    ASSERT_TRUE(playUntil([&] { return atStatement(next); }, 2000)) << where();
  }
  // The present button opens the court record; the item is chosen as its
  // thumbnail's touch chooses it and the record's own button presents it.
  void present(s32 kind, u32 id) {
    ASSERT_NO_FATAL_FAILURE(tapExtra(cSubPanelButtonIOS::TYPE_PRESENT));
    ASSERT_TRUE(h.waitUntil([&] { return player()->mRoutineNo == 9 && ctrl()->mState == 3 && !ctrl()->isStateChanging(); },
                            200))
        << where();
    // The list by its tab, the item by a tap on its thumbnail.
    s32 index = -1;
    h.onGame([&] {
      uCourtFileGUI* f = file();
      if (f->getList() != kind) f->selectList(kind, false);
      for (s32 i = 0; f->getItemId(kind, i) >= 0; ++i)
        if (u32(f->getItemId(kind, i)) == id) index = i;
    });
    ASSERT_GE(index, 0) << "item " << id << " in the court record";
    ASSERT_NO_FATAL_FAILURE(tapThumbnail(index));
    h.frame();
    const auto at = h.onGameValue([&] {
      const auto* inst = ctrl()->getButtonGUI()->getButton(1)->mpInst;
      return std::array<f32, 2>{inst->getPositionX(), inst->getPositionY()};
    });
    touchAt(at[0], at[1]);
  }
  // A tap where the bar's press or present button takes touches, as its
  // own hit test finds it on the screen as laid out now.
  void tapExtra(s32 type) {
    const auto at = h.pointOn([&]() -> ScenarioHarness::HitTarget {
      cSubPanelButtonIOS* b = ctrl()->getButtonGUI()->getButtonIOSByType(type);
      return {b ? b->mTouch.getOwner() : nullptr, b ? b->mTouch.getTarget() : nullptr};
    });
    ASSERT_GE(at[0], 0.0f) << "button " << type << " on the screen";
    h.tap(at[0], at[1]);
  }
  // A tap at a point of the screen the layouts place things on.
  void touchAt(f32 x, f32 y) { touchView(h.viewPointOf(x, y)); }
  // A touch held two frames at a view point.
  void touchView(const std::array<f32, 2>& at) {
    h.touchBegan(at[0], at[1]);
    h.frames(2);
    h.touchEnded(at[0], at[1]);
    h.frames(2);
  }
  // Taps the thumbnail of item `index` of the open list where its own hit
  // test takes the touch; the record then selects the item.
  void tapThumbnail(s32 index) {
    ASSERT_TRUE(h.waitUntil([] { return file()->isAtRest() && !ctrl()->isStateChanging(); }, 200)) << where();
    uCourtFileGUI::uThumbnail* t = nullptr;
    const auto at = h.pointWhere([&](KxPoint p) {
      if (!t) {
        uCourtFileGUI* f = file();
        const s32 k = index - f->mPage * uCourtFileGUI::PAGE_ITEMS + 1;
        if (k < 1 || k >= uCourtFileGUI::THUMBNAIL_NUM) return false;
        t = f->getThumbnail(k);
      }
      return t && t->isHitInstanceObject(t->mpInstThumbnail, nCourtThumbnail::HIT_OBJECT, p);
    });
    ASSERT_GE(at[0], 0.0f) << "a thumbnail of item " << index << " on the page";
    touchView(at);
    EXPECT_EQ(h.onGameValue([] { return file()->getSelectItem(); }), index) << "the tap chose the item";
  }
  std::vector<u32> evidence() {
    return h.onGameValue([] {
      std::vector<u32> ids;
      for (u32 i = 0; i < sce()->getEvidenceNum(); ++i) ids.push_back(sce()->getEvidence(i));
      return ids;
    });
  }
  std::vector<u32> profiles() {
    return h.onGameValue([] {
      std::vector<u32> ids;
      for (u32 i = 0; i < sce()->getProfileNum(); ++i) ids.push_back(sce()->getProfile(i));
      return ids;
    });
  }
  // The gauge's segments that are seen full.
  s32 fullSegments() {
    return h.onGameValue([] {
      const uMentalGaugeGUI* g = units()->getMentalGaugeGUI().get();
      s32 full = 0;
      for (s32 i = 0; g && i < uMentalGaugeGUI::SEGMENT_NUM; ++i) {
        const cGUIObjChildAnimationRoot* o = g->getSegment(uMentalGaugeGUI::placement(), i);
        full += o && o->getChildSequenceId() == uMentalGaugeGUI::SEQ_SHOWN;
      }
      return full;
    });
  }
  bool shouted(s32 kind, s32 no) const {
    for (const ScenarioHarness::Page& p : h.pages())
      if (p.played("playSe", kind, no)) return true;
    return false;
  }

  KxStoryScript court;
  ScenarioHarness h;
  bool mLandscape = false;
};

}  // namespace sample_courtroom
