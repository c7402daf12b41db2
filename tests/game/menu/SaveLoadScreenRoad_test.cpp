// The save and load screen end to end in the real main system, headless:
// the bundle's screen and check layouts and message files, saves written by
// the game's save data with the device's time pinned, the panels, tabs and
// the message window's buttons touched through the headless view, the back
// button by the pad, and the save process GUI's storage thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/framework/sDevice.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Screen = uSaveLoadGUI;
using Slot = uSaveLoadGUI::cSlot;

const std::vector<std::string> kBundleFiles = {
    "UI/4_menu/40_title/data.gui",      "UI/4_menu/40_title/check.gui",     "msg/ios_system_eng.gmd",
    "msg/ios_system_jpn.gmd",           "msg/ios_saveload_eng.gmd",         "msg/title_eng.gmd",
    "gui/font/kw2font.gfd",             "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
};
const std::string kFolder = "Documents/kw2/Savedata/";
constexpr u32 kFrames = 600;
// Centres of the bundle layout's panels and tabs, and the window's buttons.
constexpr f32 kSlotX = 480, kSlotY[2] = {195, 375};
constexpr f32 kTabY = 550, kTitleTabX = 260, kDeleteTabX = 120, kSocialTabX[2] = {540, 680};
constexpr f32 kYes = 330, kNo = 630, kOk = 480, kButtonY = 410;
constexpr sDevice::DateTime kSaveTime{2027, 3, 5, 9, 7, 3};

class SaveLoadScreenRoad : public ::testing::Test {
 protected:
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kBundleFiles));
    ScriptFixture script("sce00");
    script.text("Saved here.").page();
    h.addScript(script, 0);
    ScenarioHarness::Options options;
    options.openWindow = false;
    options.scenario = withScenario();
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] { main->getUnit()->createSaveLoadGUI(); });
    h.frames(3);
    ASSERT_NE(read([&] { return screen(); }), nullptr);
    ASSERT_NE(read([&] { return window(); }), nullptr);
  }
  void TearDown() override {
    native::filesystem::setWriteFailureForTest(0);
    if (main)
      h.onGame([] {
        if (sDevice* device = sDevice::get()) device->clearDateTime();
      });
  }

  // Without the scenario the harness leaves the sound layer's log alone.
  virtual bool withScenario() const { return true; }
  Screen* screen() const { return main->getUnit()->getSaveLoadGUI().get(); }
  uSysMsgGUI* window() const { return main->getUnit()->getSysMsgGUI().get(); }
  sAppSaveData* save() const { return main->getSavedata(); }
  std::string file(const std::string& name) { return h.readUserFile(kFolder + name); }
  s32 state() { return read([&] { return screen()->getState(); }); }
  s32 result() { return read([&] { return screen()->getResult(); }); }

  // A slot written by the game's save data at a pinned time, from a record
  // of the scenario's own.
  bool writeSlot(s64 slot, const sDevice::DateTime& at, s32 chapterNo, u8 mark = 1) {
    return read([&] {
      sDevice::get()->setDateTime(at);
      sAppSaveData* s = save();
      u8* record = s->getGameBlock() + nSaveData::GAME_RECORD;
      main->getScenario()->save(record);
      kxWrite32(record + nSaveData::RECORD_SCENARIO_NO, 0);
      kxWrite32(record + nSaveData::RECORD_CHAPTER_NO, u32(chapterNo));
      const bool ok = s->save(slot, mark, 0) == 0 && s->getLastOutcome(0) == 0 && s->getLastOutcome(1) == 0;
      s->commitSystemBlock();
      return ok;
    });
  }
  void openScreen(s32 mode, s32 context, bool animate, s64 requested = Screen::SLOT_NONE, bool quiet = false) {
    h.onGame([&] { screen()->open(mode, context, true, animate, requested, false, quiet, mode == 4); });
  }

  // Each frame: the states the screen passed and the messages the window opened.
  void watch() {
    const s32 s = screen()->getState();
    if (states.empty() || states.back() != s) states.push_back(s);
    const uSysMsgGUI* w = window();
    if (w->getState() != uSysMsgGUI::STATE_IDLE && (opened.empty() || opened.back() != w->getMessageNo())) {
      opened.push_back(w->getMessageNo());
      windowTypes.push_back(w->getWindowType());
    }
  }
  bool runUntil(const std::function<bool()>& done, u32 limit = kFrames) {
    return h.waitUntil(
               [&] {
                 watch();
                 return done();
               },
               limit);
  }
  bool runUntilState(s32 wanted) {
    const bool reached = runUntil([&] { return screen()->getState() == wanted; });
    if (!reached) ADD_FAILURE() << "state " << wanted << " not reached; " << describe();
    return reached;
  }
  std::string describe() {
    std::string out = "states";
    for (s32 s : states) out += " " + std::to_string(s);
    out += ", opened";
    for (s32 m : opened) out += " " + std::to_string(m);
    return out;
  }
  void forget() {
    states.clear();
    opened.clear();
    windowTypes.clear();
  }
  void tap(f32 x, f32 y) { h.tap(h.viewPointOf(x, y)); }
  // The window waits in its choice on `message` with its buttons open; then
  // a touch on the button.
  bool answer(s32 message, f32 x) {
    const bool waiting = runUntil([&] { return kxtest::waitsInChoice(window(), message); });
    if (!waiting) {
      ADD_FAILURE() << "no choice on message " << message << "; " << describe();
      return false;
    }
    tap(x, kButtonY);
    return true;
  }
  // The common back button, once it waits: the pad's cancel button stands
  // for its touch.
  void back() {
    ASSERT_TRUE(runUntil([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
    h.pressPad(uBackBtnGUI::PAD_BACK);
    h.frame();
  }
  std::vector<u8> liveHeaders() {
    return read([&] {
      const u8* p = save()->getSystemBlock() + nSaveData::SYS_SLOT_HEADERS;
      return std::vector<u8>(p, p + 2 * nSaveData::SLOT_HEADER_SIZE);
    });
  }
  // The date text the panel of the row shows, formatted again into a probe.
  std::string dateText(s64 row) {
    return read([&] {
      cGUIObjMessageProbe probes[Slot::TEXT_NUM];
      cGUIObjMessage* texts[Slot::TEXT_NUM];
      for (u32 i = 0; i < Slot::TEXT_NUM; ++i) texts[i] = &probes[i];
      Screen::setSlotTexts(row, false, texts, nullptr, nullptr, nullptr);
      return probes[Slot::TEXT_DATE].mText;
    });
  }
  int sePlays(s32 no) {
    int n = 0;
    h.onGame([&] {
      for (const auto& c : kxtest::soundCalls(main->getSound()).calls())
        if (std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == no) ++n;
    });
    return n;
  }
  int decideSounds() { return sePlays(1); }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  std::vector<s32> states, opened, windowTypes;
};

// The title's load entry: the cursor on the newer file, a touch on it, one
// question, and the game continues from what the file holds.
TEST_F(SaveLoadScreenRoad, TheTitlesLoadPutsTheCursorOnTheNewerAndLoadsIt) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 2));
  ASSERT_TRUE(writeSlot(1, sDevice::DateTime{2027, 3, 5, 9, 7, 4}, 3));
  openScreen(0, 0, true);
  // The back button takes nothing while the screen opens.
  auto backEnabled = [&] { return read([&] { return main->getUnit()->getBackBtnGUI()->isEnabled(); }); };
  h.frame();
  EXPECT_FALSE(read([&] { return screen()->isSettled(); }));
  EXPECT_FALSE(backEnabled());
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_TRUE(read([&] { return screen()->isSettled(); }));
  EXPECT_TRUE(backEnabled());
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 1);
  EXPECT_TRUE(read([&] { return bool(screen()->getSlot(1).getDispFlags() & Slot::DISP_FOCUSED); }));
  EXPECT_EQ(read([&] { return screen()->getTab(Screen::TAB_DELETE).getLabel(); }), 3);

  // The current game elsewhere: the load must bring the file's back.
  h.onGame([&] { save()->mStartChapterNo = 9; });
  forget();
  tap(kSlotX, kSlotY[0]);
  ASSERT_TRUE(answer(Screen::MSG_LOAD, kYes));
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_EQ(result(), Screen::RESULT_LOADED);
  EXPECT_EQ(opened, (std::vector<s32>{Screen::MSG_LOAD, uSaveDataGUI::MSG_LOADING}));
  EXPECT_EQ(read([&] { return save()->mStartChapterNo; }), 2);
  EXPECT_EQ(read([&] { return save()->mCurrentSlot; }), 0);
}

// The in-game save panel: the empty slot saved, its panel showing the new
// header; the return to the title then asks only whether to return.
TEST_F(SaveLoadScreenRoad, TheInGameSaveWritesBothFilesAndTheTitleTabAsksOnce) {
  ASSERT_TRUE(writeSlot(0, sDevice::DateTime{2026, 1, 1, 0, 0, 0}, 1));
  h.onGame([&] {
    save()->mCurrentSlot = sAppSaveData::SLOT_NONE;
    sDevice::get()->setDateTime(kSaveTime);
  });
  ASSERT_TRUE(h.writeUserFile(kFolder + "kw2_game1.dat", ""));
  openScreen(1, 1, true);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 1) << "slot 0 holds data, slot 1 does not";
  forget();
  tap(kSlotX, kSlotY[1]);
  ASSERT_TRUE(answer(Screen::MSG_SAVE_EMPTY, kYes));
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_EQ(opened, (std::vector<s32>{Screen::MSG_SAVE_EMPTY, uSaveDataGUI::MSG_SAVING}));
  EXPECT_EQ(windowTypes, (std::vector<s32>{1, 1})) << "both with the slot panel";
  EXPECT_EQ(file("kw2_sys.dat").size(), nSaveData::SYSTEM_FILE_SIZE);
  EXPECT_EQ(file("kw2_game1.dat").size(), nSaveData::GAME_FILE_SIZE);
  EXPECT_TRUE(read([] { return nSaveData::isSlotValid(1); })) << "the written block is the live one";
  EXPECT_TRUE(read([&] { return bool(screen()->getFlags() & Screen::FLAG_SAVED); }));
  EXPECT_EQ(dateText(1), "2027/03/05 09:07:03");
  const Slot* panel = read([&] { return &screen()->getSlot(1); });
  EXPECT_TRUE(read([&] { return panel->getTextObject(Slot::TEXT_DATE)->isVisible(); }));
  EXPECT_EQ(read([&] { return panel->getDispFlags() & (Slot::DISP_EMPTY | Slot::DISP_PICTURE | Slot::DISP_FOCUSED); }),
            Slot::DISP_PICTURE | Slot::DISP_FOCUSED);
  EXPECT_TRUE(read([&] {
    const cGUIObject* picture = uAppGUI::getObject<cGUIObject>(panel->getInstance(), 36);
    return picture && picture->isVisible();
  }));

  forget();
  tap(kTitleTabX, kTabY);
  ASSERT_TRUE(answer(Screen::MSG_TITLE, kYes));
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_EQ(result(), Screen::RESULT_TITLE);
  EXPECT_EQ(opened, (std::vector<s32>{Screen::MSG_TITLE}));
  EXPECT_EQ(windowTypes, (std::vector<s32>{2}));
}

TEST_F(SaveLoadScreenRoad, ReturningToTheTitleWithoutASaveAsksTwiceAndNoKeepsTheCursor) {
  ASSERT_TRUE(writeSlot(1, kSaveTime, 1));
  openScreen(1, 0, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  const s64 cursor = read([&] { return screen()->getCursorSlot(); });
  EXPECT_EQ(cursor, 1) << "the slot saved last";
  tap(kTitleTabX, kTabY);
  ASSERT_TRUE(answer(Screen::MSG_TITLE, kYes));
  ASSERT_TRUE(answer(Screen::MSG_UNSAVED, kNo));
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), cursor);
  EXPECT_TRUE(read([&] { return bool(screen()->getSlot(1).getDispFlags() & Slot::DISP_FOCUSED); }));
}

// The delete screen from the load screen's tab: two questions, the header
// gone from the system file, the game file kept; back gives the load
// screen again where it was, without animations.
TEST_F(SaveLoadScreenRoad, DeletingEmptiesTheHeaderAndBackReturnsToTheLoadScreen) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 1));
  ASSERT_TRUE(writeSlot(1, sDevice::DateTime{2027, 1, 1, 0, 0, 0}, 1));
  const std::string game0 = file("kw2_game0.dat");
  openScreen(0, 0, true);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  tap(kDeleteTabX, kTabY);
  ASSERT_TRUE(runUntil([&] { return screen()->getMode() == Screen::MODE_DELETE && screen()->getState() == 3; }));
  EXPECT_EQ(read([&] { return screen()->getFlags() & Screen::FLAG_ANIMATE; }), 0u);
  forget();
  tap(kSlotX, kSlotY[0]);
  ASSERT_TRUE(answer(Screen::MSG_DELETE, kYes));
  ASSERT_TRUE(answer(Screen::MSG_DELETE_AGAIN, kYes));
  ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
  EXPECT_EQ(opened, (std::vector<s32>{Screen::MSG_DELETE, Screen::MSG_DELETE_AGAIN, uSaveDataGUI::MSG_DELETING}));
  EXPECT_TRUE(file("kw2_game0.dat") == game0);
  // What the file holds now: slot 0 empty, slot 1 kept.
  const bool fileRead = read([&] { return save()->readSystemFile() == 0; });
  ASSERT_TRUE(fileRead);
  const std::vector<u8> header0 = read([&] {
    const u8* p = save()->getSystemFileBuffer() + nSaveData::SYS_SLOT_HEADERS;
    return std::vector<u8>(p, p + nSaveData::SLOT_HEADER_SIZE);
  });
  EXPECT_EQ(header0, std::vector<u8>(nSaveData::SLOT_HEADER_SIZE, 0));
  EXPECT_FALSE(read([] { return nSaveData::isSlotValid(0); }));
  EXPECT_TRUE(read([] { return nSaveData::isSlotValid(1); }));
  // The cursor went to the slot that still holds data.
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 1);

  back();
  ASSERT_TRUE(runUntil([&] { return screen()->getMode() == Screen::MODE_LOAD && screen()->getState() == 3; }));
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 1);
  EXPECT_EQ(read([&] { return screen()->getFlags() & Screen::FLAG_ANIMATE; }), 0u);
  EXPECT_EQ(read([&] { return screen()->getSlot(0).getInstance()->getSequenceId(); }), 1000009)
      << "the emptied slot rests disabled";
}

// A screen built again without its opening takes a touch on a panel: after
// the delete screen's back, and when a closed screen is opened again
// without animations.
TEST_F(SaveLoadScreenRoad, APanelOfAScreenReopenedWithoutItsOpeningTakesATouch) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 1));
  for (const bool viaDelete : {true, false}) {
    SCOPED_TRACE(viaDelete ? "back from the delete screen" : "closed and opened again");
    openScreen(0, 0, true);
    ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
    if (viaDelete) {
      tap(kDeleteTabX, kTabY);
      ASSERT_TRUE(runUntil([&] { return screen()->getMode() == Screen::MODE_DELETE && screen()->getState() == 3; }));
      back();
      ASSERT_TRUE(runUntil([&] { return screen()->getMode() == Screen::MODE_LOAD && screen()->getState() == 3; }));
    } else {
      back();
      ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
      ASSERT_TRUE(runUntil([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_IDLE; }));
      openScreen(0, 0, false);
      ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
    }
    forget();
    tap(kSlotX, kSlotY[0]);
    ASSERT_TRUE(answer(Screen::MSG_LOAD, kNo));
    ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
    back();
    ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
    ASSERT_TRUE(runUntil([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_IDLE; }));
  }
}

TEST_F(SaveLoadScreenRoad, DeletingTheOnlySlotLeavesTheCursorOnIt) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 1));
  openScreen(2, 0, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  tap(kSlotX, kSlotY[0]);
  ASSERT_TRUE(answer(Screen::MSG_DELETE, kYes));
  ASSERT_TRUE(answer(Screen::MSG_DELETE_AGAIN, kYes));
  ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 0);
  EXPECT_EQ(read([&] { return screen()->getSlot(0).getDispFlags() & Slot::DISP_FOCUSED; }), 0u);
}

// The start-up check has the system file written without anything shown;
// a write the medium refuses ends the screen all the same.
TEST_F(SaveLoadScreenRoad, TheStartUpChecksQuietWriteEndsWithResult4OrOnAFailureWith3) {
  openScreen(4, 4, true, Screen::SLOT_NONE, true);
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_EQ(result(), Screen::RESULT_SYSTEM_WRITTEN);
  EXPECT_TRUE(opened.empty()) << describe();
  EXPECT_EQ(file("kw2_sys.dat").size(), nSaveData::SYSTEM_FILE_SIZE);

  // Without an end the caller would wait in the cancel's wait for ever.
  native::filesystem::setWriteFailureForTest(1);
  forget();
  openScreen(4, 4, true, Screen::SLOT_NONE, true);
  ASSERT_TRUE(answer(uSaveDataGUI::getNotSavedMessage(), kOk));
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_EQ(result(), Screen::RESULT_BACK);
  EXPECT_NE(std::find(states.begin(), states.end(), Screen::STATE_CANCEL), states.end()) << describe();
}

TEST_F(SaveLoadScreenRoad, TheSystemFileQuestionEndsWith3OnNoOrAFailedWriteAnd4OnAWrite) {
  struct Case {
    const char* what;
    f32 button;
    bool failing;
    s32 result;
    std::vector<s32> opened;
  };
  const s32 notSaved = uSaveDataGUI::getNotSavedMessage();
  const Case cases[] = {
      {"no", kNo, false, Screen::RESULT_BACK, {Screen::MSG_SYSTEM}},
      {"yes", kYes, false, Screen::RESULT_SYSTEM_WRITTEN, {Screen::MSG_SYSTEM, uSaveDataGUI::MSG_SAVING}},
      {"yes, the write fails", kYes, true, Screen::RESULT_BACK,
       {Screen::MSG_SYSTEM, uSaveDataGUI::MSG_SAVING, notSaved}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    native::filesystem::setWriteFailureForTest(c.failing ? 1 : 0);
    forget();
    openScreen(3, 1, true, 0);
    ASSERT_TRUE(answer(Screen::MSG_SYSTEM, c.button));
    if (c.failing) {
      ASSERT_TRUE(answer(notSaved, kOk));
    }
    ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
    EXPECT_EQ(result(), c.result);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(windowTypes.front(), 4);
    ASSERT_TRUE(runUntil([&] { return window()->isIdle(); }));
  }
}

// A save the medium does not take: back to waiting with the focus on the
// chosen slot, nothing committed, the panels as they were.
TEST_F(SaveLoadScreenRoad, ASaveWhoseWriteFailsCancelsAndCommitsNothing) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 1));
  openScreen(1, 1, false, 0);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  const std::vector<u8> headers = liveHeaders();
  const std::string system = file("kw2_sys.dat");
  const u32 flags0 = read([&] { return screen()->getSlot(0).getDispFlags(); });
  const u32 flags1 = read([&] { return screen()->getSlot(1).getDispFlags(); });
  native::filesystem::setWriteFailureForTest(1);
  h.onGame([&] { sDevice::get()->setDateTime(sDevice::DateTime{2028, 1, 1, 0, 0, 0}); });
  forget();
  tap(kSlotX, kSlotY[0]);
  ASSERT_TRUE(answer(Screen::MSG_SAVE_OVER, kYes));
  ASSERT_TRUE(answer(uSaveDataGUI::getNotSavedMessage(), kOk));
  ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
  EXPECT_NE(std::find(states.begin(), states.end(), Screen::STATE_CANCEL), states.end()) << describe();
  EXPECT_TRUE(liveHeaders() == headers) << "nothing committed";
  EXPECT_TRUE(file("kw2_sys.dat") == system);
  EXPECT_FALSE(read([&] { return bool(screen()->getFlags() & Screen::FLAG_SAVED); }));
  EXPECT_EQ(read([&] { return screen()->getSlot(0).getDispFlags(); }), flags0 | Slot::DISP_FOCUSED);
  EXPECT_EQ(read([&] { return screen()->getSlot(1).getDispFlags(); }), flags1);
  EXPECT_EQ(dateText(0), "2027/03/05 09:07:03");
}

// A system file the check takes for damaged, of each kind a folder may
// hold, run as the start-up check runs it: the kept game keeps its slot, the
// save screen shows it, and a save over it asks the overwrite question.
TEST_F(SaveLoadScreenRoad, AfterADamagedSystemFileTheKeptGameKeepsItsSlotAndASaveOverItAsksFirst) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 2));
  const std::string system = file("kw2_sys.dat"), game = file("kw2_game0.dat");
  ASSERT_EQ(system.size(), nSaveData::SYSTEM_FILE_SIZE);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut", system.substr(0, system.size() / 2)},
      {"100 bytes", system.substr(0, 100)},
      {"foreign: a sealed file of another item", game},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(h.writeUserFile(kFolder + "kw2_sys.dat", c.bytes));
    ASSERT_TRUE(h.writeUserFile(kFolder + "kw2_game0.dat", game));
    forget();
    h.onGame([&] {
      save()->setDefaultOptions();
      save()->clearGameData();
      main->getUnit()->getSaveDataGUI()->requestCheckSystem();
    });
    ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_DAMAGED, kOk));
    ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_REPAIRED, kOk));
    ASSERT_TRUE(runUntil([&] { return main->getUnit()->getSaveDataGUI()->isIdle() && window()->isIdle(); }));
    EXPECT_EQ(opened, (std::vector<s32>{uSaveDataGUI::MSG_SYSTEM_DAMAGED, uSaveDataGUI::MSG_SYSTEM_REPAIRED - 1,
                                        uSaveDataGUI::MSG_SYSTEM_REPAIRED}));
    EXPECT_TRUE(read([] { return nSaveData::isSlotValid(0); })) << "the kept game";
    EXPECT_FALSE(read([] { return nSaveData::isSlotValid(1); }));
    EXPECT_EQ(read([&] { return kxRead32(save()->getSlotHeader(0) + nSaveData::SLOT_CHAPTER); }), 2u);

    // As the in-game save panel opens it.
    forget();
    openScreen(1, 1, true);
    ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
    EXPECT_EQ(read([&] { return screen()->getSlot(0).getDispFlags() & Slot::DISP_EMPTY; }), 0u);
    tap(kSlotX, kSlotY[0]);
    ASSERT_TRUE(answer(Screen::MSG_SAVE_OVER, kYes));
    ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
    EXPECT_EQ(opened, (std::vector<s32>{Screen::MSG_SAVE_OVER, uSaveDataGUI::MSG_SAVING}));
    EXPECT_EQ(file("kw2_sys.dat").size(), nSaveData::SYSTEM_FILE_SIZE);
    EXPECT_FALSE(file("kw2_game0.dat") == game) << "the current game saved over it";
    back();
    ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
    ASSERT_TRUE(runUntil([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_IDLE; }));
  }
}

// The save data set back to its defaults while a delete runs: both panels
// empty, result 6.
TEST_F(SaveLoadScreenRoad, AResetDuringADeleteEmptiesBothPanelsAndEndsWith6) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 1));
  ASSERT_TRUE(writeSlot(1, kSaveTime, 1));
  openScreen(2, 0, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  tap(kSlotX, kSlotY[1]);
  ASSERT_TRUE(answer(Screen::MSG_DELETE, kYes));
  ASSERT_TRUE(answer(Screen::MSG_DELETE_AGAIN, kYes));
  ASSERT_TRUE(runUntil([&] { return screen()->getState() == Screen::STATE_DELETE && screen()->getSubStep() == 1; }));
  h.onGame([&] { save()->setDefaultOptions(); });
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_EQ(result(), Screen::RESULT_RESET);
  for (u32 i = 0; i < 2; ++i)
    EXPECT_EQ(read([&] { return screen()->getSlot(i).getDispFlags() & (Slot::DISP_EMPTY | Slot::DISP_FOCUSED); }),
              Slot::DISP_EMPTY)
        << i;
}

// A save point of context 2 saves without the mark: the panel shows no
// protagonist band.
TEST_F(SaveLoadScreenRoad, ASaveOfContext2IsUnmarkedAndShowsNoBand) {
  openScreen(1, 2, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  tap(kSlotX, kSlotY[0]);
  ASSERT_TRUE(answer(Screen::MSG_SAVE_EMPTY, kYes));
  ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
  EXPECT_TRUE(read([] { return nSaveData::isSlotValid(0); }));
  EXPECT_EQ(read([&] { return save()->getSlotHeader(0)[nSaveData::SLOT_MARK]; }), 0);
  const Slot* panel = read([&] { return &screen()->getSlot(0); });
  EXPECT_EQ(read([&] { return panel->getDispFlags() & Slot::DISP_PICTURE; }), 0u);
  EXPECT_FALSE(read([&] { return uAppGUI::getObject<cGUIObject>(panel->getInstance(), 36)->isVisible(); }));
}

// The back button by mode and context: the title's and the game's screens
// close at once; from a save point (context 3) with nothing saved it asks
// first, and "no" leaves the screen waiting with the button shown again.
TEST_F(SaveLoadScreenRoad, BackClosesTheScreenOrAsksFirstAtASavePoint) {
  struct Case {
    s32 mode, context;
    bool asks;
    s32 closeLook;  // the caption's close sequence
  };
  const Case cases[] = {{0, 0, false, 1000027}, {1, 1, false, 1000024}, {1, 3, true, 1000024}, {0, 3, true, 1000027}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " context " << c.context);
    openScreen(c.mode, c.context, true);
    ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
    EXPECT_EQ(read([&] { return screen()->getInfo().getInstance()->getSequenceId(); }), c.closeLook - 1)
        << "the caption's opening";
    forget();
    if (c.asks) {
      back();
      ASSERT_TRUE(answer(Screen::MSG_UNSAVED, kNo));
      ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
      EXPECT_EQ(opened, (std::vector<s32>{Screen::MSG_UNSAVED}));
      EXPECT_EQ(windowTypes, (std::vector<s32>{1})) << "the back button's question shows the slot";
      forget();
      EXPECT_EQ(read([&] { return screen()->getFlags() & Screen::FLAG_BACK_CLOSE; }), 0u);
      if (c.mode == 1) {
        EXPECT_EQ(read([&] { return screen()->getTab(Screen::TAB_MANUAL).getPartState(); }),
                  uSaveLoadGUI::cBase::PART_INACTIVE)
            << "the named tabs went with the first back";
      }
    }
    back();
    if (c.asks) {
      ASSERT_TRUE(answer(Screen::MSG_UNSAVED, kYes));
    }
    ASSERT_TRUE(runUntil([&] { return screen()->getState() == Screen::STATE_CLOSE && screen()->getSubStep() == 1; }));
    EXPECT_EQ(read([&] { return screen()->getInfo().getInstance()->getSequenceId(); }), c.closeLook);
    ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
    EXPECT_EQ(result(), Screen::RESULT_BACK);
    EXPECT_EQ(read([&] { return screen()->getFlags() & Screen::FLAG_BACK_CLOSE; }), 0u);
    const std::vector<s32> asked = c.asks ? std::vector<s32>{Screen::MSG_UNSAVED} : std::vector<s32>{};
    EXPECT_EQ(opened, asked);
    for (u32 i = 0; i < 2; ++i)
      EXPECT_EQ(read([&] { return screen()->getSlot(i).getPartState(); }), uSaveLoadGUI::cBase::PART_INACTIVE);
    ASSERT_TRUE(runUntil([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_IDLE; }));
  }
}

// A load from a game in progress asks twice; "no" returns to waiting with
// the cursor where it was. Context 2 saves unmarked.
TEST_F(SaveLoadScreenRoad, ALoadFromAGameInProgressAsksTwiceAndNoCancels) {
  ASSERT_TRUE(writeSlot(0, kSaveTime, 1));
  openScreen(0, 2, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_EQ(read([&] { return screen()->getFlags() & Screen::FLAG_MARK; }), 0u);
  forget();
  tap(kSlotX, kSlotY[0]);
  ASSERT_TRUE(answer(Screen::MSG_LOAD, kYes));
  ASSERT_TRUE(answer(Screen::MSG_LOAD_IN_GAME, kNo));
  ASSERT_TRUE(runUntil([&] { return screen()->getState() == 3 && window()->isIdle(); }));
  EXPECT_EQ(opened, (std::vector<s32>{Screen::MSG_LOAD, Screen::MSG_LOAD_IN_GAME}));
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 0);
  EXPECT_EQ(read([&] { return screen()->getSlot(0).getPartState(); }), uSaveLoadGUI::cBase::PART_FOCUSED);
  EXPECT_EQ(read([&] { return screen()->getMode(); }), Screen::MODE_LOAD);
  EXPECT_EQ(read([&] { return screen()->getFlags() & Screen::FLAG_BACK_CLOSE; }), 0u);
  EXPECT_EQ(read([&] { return main->getUnit()->getBackBtnGUI()->mBtnFlags & uBackBtnGUI::BTN_DISABLED; }), 0u);
}

// The manual and the options open from their tabs and give the screen back
// to waiting, the manual when it is closed, the options on the back button.
TEST_F(SaveLoadScreenRoad, TheManualAndTheOptionsTabs) {
  openScreen(1, 1, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  forget();
  tap(820, kTabY);
  ASSERT_TRUE(runUntil([&] { return screen()->getState() == Screen::STATE_MANUAL; }));
  // A manual that stays open waits for the back button.
  h.frames(10);
  if (state() == Screen::STATE_MANUAL) back();
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_NE(std::find(states.begin(), states.end(), Screen::STATE_MANUAL), states.end()) << describe();

  tap(400, kTabY);
  ASSERT_TRUE(runUntilState(Screen::STATE_OPTION));
  h.frames(5);
  EXPECT_EQ(state(), Screen::STATE_OPTION) << "until the back button";
  back();
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_EQ(read([&] { return screen()->getMode(); }), Screen::MODE_SAVE);
  EXPECT_TRUE(opened.empty()) << describe();
}

// The story's message window, in this screen-layout class, is dimmed and
// put above the running player while the screen is open, and given back.
TEST_F(SaveLoadScreenRoad, TheMessageWindowIsDimmedAboveThePlayerAndGivenBack) {
  if (read([&] { return main->getCamera()->mLayoutClass; }) != 2) GTEST_SKIP() << "another layout class";
  ASSERT_TRUE(h.play(0));
  h.frames(2);
  auto plate = [&] {
    return read([&] { return main->getUnit()->getMsgWndGUI()->getPlate()->getColorScaleForProperty().x; });
  };
  auto priority = [&] { return read([&] { return main->getUnit()->getMsgWndGUI()->getPriority(); }); };
  const f32 shown = plate();
  const u32 before = priority();
  const u32 player = read([&] { return main->getScenario()->getActiveScriptPlayer()->getPriority(); });
  openScreen(1, 1, true);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_NEAR(plate(), shown * 0.21f, 1e-4f);
  EXPECT_EQ(priority(), player + 1);
  back();
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_EQ(plate(), shown);
  EXPECT_EQ(priority(), before);
}

// A save point's system-file write that is not quiet shows the saving
// message, closes it and ends with result 4; nothing is dimmed in mode 4.
TEST_F(SaveLoadScreenRoad, ASavePointsSystemWriteShowsItsMessageAndEnds) {
  auto plate = [&] {
    return read([&] { return main->getUnit()->getMsgWndGUI()->getPlate()->getColorScaleForProperty().x; });
  };
  const f32 shown = plate();
  openScreen(4, 2, false);
  h.frame();
  EXPECT_EQ(plate(), shown);
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_EQ(result(), Screen::RESULT_SYSTEM_WRITTEN);
  EXPECT_EQ(opened, (std::vector<s32>{uSaveDataGUI::MSG_SAVING}));
  EXPECT_TRUE(read([&] { return window()->isIdle(); }));
  EXPECT_TRUE(read([&] { return bool(screen()->getFlags() & Screen::FLAG_SAVED); }));
  EXPECT_EQ(read([&] { return screen()->getFlags() & Screen::FLAG_MARK; }), 0u);
  EXPECT_FALSE(read([&] { return screen()->getInfo().getInstance()->isVisible(); }));
  // A later opening that keeps what was saved.
  h.onGame([&] { screen()->open(1, 3, false, false, Screen::SLOT_NONE, false, false, false); });
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_TRUE(read([&] { return bool(screen()->getFlags() & Screen::FLAG_SAVED); }));
  forget();
  back();
  ASSERT_TRUE(runUntilState(Screen::STATE_IDLE));
  EXPECT_TRUE(opened.empty()) << "saved since the opening: no question";
}

// Built and taken away through the hub: the units it made, and its end.
TEST_F(SaveLoadScreenRoad, ItsUnitsComeWithItAndTheManualAndOptionsGoWithIt) {
  sAppUnit* units = main->getUnit();
  EXPECT_TRUE(read([&] {
    return units->isExistSysMsgGUI() && units->isExistBackBtnGUI() &&
           units->isExistSlot(sAppUnit::SLOT_IOSManualGUI) && units->isExistSlot(sAppUnit::SLOT_IOSOptionGUI) &&
           units->isExistSlot(sAppUnit::SLOT_SaveDataGUI);
  }));
  const Screen* s = read([&] { return screen(); });
  EXPECT_EQ(read([&] { return s->getState(); }), 0);
  EXPECT_EQ(read([&] { return s->getMode(); }), Screen::MODE_NONE);
  EXPECT_EQ(read([&] { return s->getCursorSlot(); }), 2);
  EXPECT_EQ(read([&] { return s->getRequestedSlot(); }), 0);
  EXPECT_EQ(read([&] { return s->getPriority(); }), Screen::PRIORITY);
  EXPECT_FALSE(read([&] { return s->getInstance(u32(Screen::INST_BASE))->isVisible(); }));

  h.onGame([&] { window()->open(uSaveDataGUI::MSG_SAVING, -1, 2, 1, 2, 0); });
  h.frames(3);
  h.onGame([&] { units->deleteSaveLoadGUI(); });
  h.frame();
  EXPECT_TRUE(read([&] { return window()->isIdle() && !(window()->getFlags() & uSysMsgGUI::FLAG_OPEN); }));
  EXPECT_FALSE(read([&] { return units->isExistSlot(sAppUnit::SLOT_IOSManualGUI); }));
  EXPECT_FALSE(read([&] { return units->isExistSlot(sAppUnit::SLOT_IOSOptionGUI); }));
  EXPECT_TRUE(read([&] { return units->isExistSysMsgGUI(); }));
}

class SaveLoadScreenSoundRoad : public SaveLoadScreenRoad {
 protected:
  bool withScenario() const override { return false; }
};

// The sharing tabs sound and open nothing; back on the in-game load screen
// turns it into the save screen.
TEST_F(SaveLoadScreenSoundRoad, TheSharingTabsOnlySoundAndBackOnTheInGameLoadScreenSaves) {
  openScreen(1, 0, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  for (f32 x : kSocialTabX) {
    h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
    forget();
    tap(x, kTabY);
    h.frames(12);
    EXPECT_EQ(decideSounds(), 1) << x;
    EXPECT_EQ(state(), Screen::STATE_WAIT);
    EXPECT_TRUE(opened.empty()) << describe();
  }

  // Slot 1 holds data: the load screen's cursor, kept by the save screen.
  h.onGame([&] { kxWrite32(save()->getSlotHeader(1) + nSaveData::SLOT_MAGIC, nSaveData::SIGNATURE_SLOT); });
  openScreen(0, 1, false);
  ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
  EXPECT_EQ(read([&] { return screen()->getTab(Screen::TAB_TITLE).getLabel(); }), 0);
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 1);
  back();
  ASSERT_TRUE(runUntil([&] { return screen()->getMode() == Screen::MODE_SAVE && screen()->getState() == 3; }));
  EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), 1);
  EXPECT_EQ(read([&] { return screen()->getTab(Screen::TAB_MANUAL).getLabel(); }), 4);
}

// The cursor of each opening from the slot headers as the file gives them:
// the requested slot with data, else the strictly newer by the signed time,
// slot 0 on a tie; the save screen's own rule; and the date text bounded
// whatever the header's numbers.
TEST_F(SaveLoadScreenRoad, TheCursorOfEachOpeningAndAbsurdHeaders) {
  struct Case {
    const char* what;
    s32 mode;
    bool valid[2];
    s64 time[2];
    s64 requested;
    s64 current;  // the save data's slot saved last
    s64 cursor;
  };
  constexpr s64 NONE = Screen::SLOT_NONE;
  const Case cases[] = {
      {"load, both empty", 0, {false, false}, {0, 0}, NONE, NONE, 2},
      {"load, newer 1", 0, {true, true}, {100, 200}, NONE, NONE, 1},
      {"load, newer 0", 0, {true, true}, {300, 200}, NONE, NONE, 0},
      {"load, tie", 0, {true, true}, {500, 500}, NONE, NONE, 0},
      {"load, requested empty", 0, {false, true}, {900, 10}, 0, NONE, 1},
      {"load, requested with data", 0, {true, true}, {900, 10}, 1, NONE, 1},
      {"load, only 1", 0, {false, true}, {0, -5}, NONE, NONE, 1},
      {"load, negative is older", 0, {true, true}, {100, -1}, NONE, NONE, 0},
      {"load, least time", 0, {true, true}, {LLONG_MIN, 1}, NONE, NONE, 1},
      {"load, greatest time", 0, {true, true}, {LLONG_MAX, LLONG_MAX - 1}, NONE, NONE, 0},
      {"delete, newer 1", 2, {true, true}, {-7, -6}, NONE, NONE, 1},
      {"save, requested", 1, {true, true}, {0, 0}, 1, 0, 1},
      {"save, last saved", 1, {true, true}, {0, 0}, NONE, 1, 1},
      {"save, 0 full and 1 empty", 1, {true, false}, {0, 0}, NONE, NONE, 1},
      {"save, both full", 1, {true, true}, {0, 9}, NONE, NONE, 0},
      {"save, both empty", 1, {false, false}, {0, 0}, NONE, NONE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.onGame([&] {
      for (s64 slot = 0; slot < 2; ++slot) {
        u8* p = save()->getSlotHeader(slot);
        std::memset(p, 0, nSaveData::SLOT_HEADER_SIZE);
        for (u32 f : {nSaveData::SLOT_YEAR, nSaveData::SLOT_MONTH, nSaveData::SLOT_DAY, nSaveData::SLOT_HOUR,
                      nSaveData::SLOT_MINUTE, nSaveData::SLOT_SECOND})
          kxWrite32(p + f, u32(INT_MIN));
        if (!c.valid[slot]) continue;
        kxWrite32(p + nSaveData::SLOT_MAGIC, nSaveData::SIGNATURE_SLOT);
        kxWrite64(p + nSaveData::SLOT_TIME, u64(c.time[slot]));
      }
      save()->mCurrentSlot = c.current;
    });
    openScreen(c.mode, 0, false, c.requested);
    ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
    EXPECT_EQ(read([&] { return screen()->getCursorSlot(); }), c.cursor);
    const s32 restLook[] = {1000025, 1000022, 1000019};
    EXPECT_EQ(read([&] { return screen()->getInfo().getInstance()->getSequenceId(); }), restLook[c.mode]);
    // The delete tab shows on the title's load screen only; the manual's on the save screen only.
    EXPECT_EQ(read([&] { return screen()->getTab(Screen::TAB_DELETE).getPartState(); }),
              c.mode == 0 ? uSaveLoadGUI::cBase::PART_IDLE : uSaveLoadGUI::cBase::PART_INACTIVE);
    EXPECT_EQ(read([&] { return screen()->getTab(Screen::TAB_MANUAL).getPartState(); }),
              c.mode == 1 ? uSaveLoadGUI::cBase::PART_IDLE : uSaveLoadGUI::cBase::PART_INACTIVE);
    for (s64 slot = 0; slot < 2; ++slot) {
      EXPECT_EQ(read([&] { return bool(screen()->getSlot(u32(slot)).getDispFlags() & Slot::DISP_FOCUSED); }),
                slot == c.cursor)
          << slot;
      // An empty slot rests disabled where it cannot be chosen.
      if (!c.valid[slot]) {
        EXPECT_EQ(read([&] { return screen()->getSlot(u32(slot)).getInstance()->getSequenceId(); }),
                  c.mode == 1 ? 1000000 : 1000009)
            << slot;
      }
    }
  }
  // Six of the least numbers would take 71 characters: the text stops at 62.
  const std::string whole = "-2147483648/-2147483648/-2147483648 -2147483648:-2147483648:-2147483648";
  EXPECT_EQ(dateText(0), whole.substr(0, 62));
}

// The save questions' first button sounds the save's own effect.
TEST_F(SaveLoadScreenSoundRoad, TheSaveQuestionsYesSoundsEffect13) {
  for (s32 mode : {1, 3}) {
    SCOPED_TRACE(mode);
    h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
    openScreen(mode, 1, false, mode == 3 ? 0 : Screen::SLOT_NONE);
    if (mode == 1) {
      ASSERT_TRUE(runUntilState(Screen::STATE_WAIT));
      tap(kSlotX, kSlotY[0]);
    }
    ASSERT_TRUE(answer(mode == 1 ? Screen::MSG_SAVE_EMPTY : Screen::MSG_SYSTEM, kYes));
    EXPECT_EQ(sePlays(13), 1);
    // Saved: waiting again (mode 1) or ended (mode 3).
    ASSERT_TRUE(runUntil([&] {
      const s32 s = screen()->getState();
      return (s == Screen::STATE_WAIT || s == Screen::STATE_IDLE) && window()->isIdle();
    }));
  }
}

}  // namespace
