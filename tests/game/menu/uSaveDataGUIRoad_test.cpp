// The save process GUI end to end in the real main system, headless: the
// bundle's check layout and system message file, the save files on the
// harness's user root, the message window answered by touches through the
// headless view, and the storage thread polled from the GUI's frames.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/NativeFileSystem.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "tests/game/menu/SaveDataTestSupport.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Bytes = std::vector<u8>;

const std::vector<std::string> kBundleFiles = {
    "UI/4_menu/40_title/check.gui",     "msg/ios_system_eng.gmd",           "msg/ios_system_jpn.gmd",
    "msg/ios_saveload_eng.gmd",         "msg/title_eng.gmd",                "gui/font/kw2font.gfd",
    "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
};
const std::string kFolder = "Documents/kw2/Savedata/";
const char* const kGameFiles[] = {"kw2_game0.dat", "kw2_game1.dat", "kw2_game2.dat"};
constexpr u32 kFrames = 600;

class SaveProcessRoad : public ::testing::Test {
 protected:
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kBundleFiles));
    // Scenario 0 has one script row: a save record at its scene 0 is one the scenario takes.
    ScriptFixture script("sce00");
    script.text("Saved here.").page();
    h.addScript(script, 0);
    // The scenario's units make the record whole; no window of the story is opened.
    ScenarioHarness::Options options;
    options.openWindow = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] {
      main->getUnit()->createSysMsgGUI();
      main->getUnit()->createSaveDataGUI();
    });
    h.frames(2);
    ASSERT_NE(read([&] { return window(); }), nullptr);
    ASSERT_NE(read([&] { return gui(); }), nullptr);
  }
  void TearDown() override {
    native::filesystem::setWriteFailureForTest(0);
    native::filesystem::setMoveFailureForTest(0);
    sSavedataEx::setKeyText(nullptr);
  }

  uSysMsgGUI* window() const { return main->getUnit()->getSysMsgGUI().get(); }
  uSaveDataGUI* gui() const { return main->getUnit()->getSaveDataGUI().get(); }
  sAppSaveData* save() const { return main->getSavedata(); }
  std::string file(const std::string& name) { return h.readUserFile(kFolder + name); }

  // Each frame: the messages the window opened, in order.
  void watch() {
    const uSysMsgGUI* w = window();
    if (w->getState() != uSysMsgGUI::STATE_IDLE && (opened.empty() || opened.back() != w->getMessageNo()))
      opened.push_back(w->getMessageNo());
  }
  bool runUntil(const std::function<bool()>& done, u32 limit = kFrames) {
    return h.waitUntil(
               [&] {
                 watch();
                 return done();
               },
               limit);
  }
  bool runUntilIdle() {
    const bool idle = runUntil([&] { return gui()->isIdle(); });
    if (!idle) ADD_FAILURE() << describe();
    return idle;
  }
  std::string describe() {
    std::string out = "process " + std::to_string(read([&] { return gui()->getProcess(); })) + " step " +
                      std::to_string(read([&] { return gui()->getStep(); })) + ", opened";
    for (s32 m : opened) out += " " + std::to_string(m);
    return out;
  }
  // The window waits in its choice on `message` with its buttons open; then
  // a touch on the button's centre.
  bool answer(s32 message, s32 button) {
    const bool waiting = runUntil([&] { return kxtest::waitsInChoice(window(), message); });
    if (!waiting) {
      ADD_FAILURE() << "no choice on message " << message << "; " << describe();
      return false;
    }
    static const f32 x[] = {330, 630, 480};
    h.touchBegan(h.viewPointOf(x[button], 410));
    h.frames(2);
    h.touchEnded(h.viewPointOf(x[button], 410));
    h.frames(2);
    return true;
  }

  // A slot written through the game's save data: a scenario record of the
  // scenario's own, with its scenario number.
  bool writeSlot(s64 slot, s32 scenarioNo) {
    return read([&] {
      sAppSaveData* s = save();
      u8* record = s->getGameBlock() + nSaveData::GAME_RECORD;
      main->getScenario()->save(record);
      kxWrite32(record + nSaveData::RECORD_SCENARIO_NO, u32(scenarioNo));
      // The snapshot slot writes the snapshot blocks, taken at a page end.
      if (slot == sAppSaveData::SLOT_SNAPSHOT) s->takeSnapshot();
      const bool ok = s->save(slot, 1, 0) == 0 && s->getLastOutcome(0) == 0 && s->getLastOutcome(1) == 0;
      s->commitSystemBlock();
      return ok;
    });
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  std::vector<s32> opened;
};

// The game files are kept and keep their slots when they load as a load of
// the slot would take them; under another key they do not load, and their
// slots stay empty.
TEST_F(SaveProcessRoad, ADamagedSystemFileIsPutAsideAndTheGameFilesKeepTheirSlots) {
  struct Case {
    const char* name;
    bool otherKey;
  };
  for (const Case c : {Case{"one flipped byte", false}, Case{"another key", true}}) {
    SCOPED_TRACE(c.name);
    if (c.otherKey) sSavedataEx::setKeyText("not the game's key");
    for (s64 slot = 0; slot < 3; ++slot) ASSERT_TRUE(writeSlot(slot, 0));
    sSavedataEx::setKeyText(nullptr);
    const Bytes headers = read([&] {
      const u8* p = save()->getSystemBlock() + nSaveData::SYS_SLOT_HEADERS;
      return Bytes(p, p + 3 * nSaveData::SLOT_HEADER_SIZE);
    });
    std::string system = file("kw2_sys.dat");
    ASSERT_EQ(system.size(), nSaveData::SYSTEM_FILE_SIZE);
    if (!c.otherKey) system[700] = char(system[700] ^ 0x10);
    ASSERT_TRUE(h.writeUserFile(kFolder + "kw2_sys.dat", system));
    std::string games[3];
    for (u32 i = 0; i < 3; ++i) games[i] = file(kGameFiles[i]);
    // Memory that the defaults must replace.
    h.onGame([&] { save()->setAnimeSub(false); });

    opened.clear();
    h.onGame([&] { gui()->requestCheckSystem(); });
    ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_DAMAGED, uSysMsgGUI::BUTTON_C));
    ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_REPAIRED, uSysMsgGUI::BUTTON_C));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(opened, (std::vector<s32>{0, 1, 2}));
    EXPECT_EQ(read([&] { return gui()->mFailed; }), 0);

    Bytes now = read([&] { return Bytes(save()->getSystemBlock(), save()->getSystemBlock() + nSaveData::SYSTEM_BLOCK_SIZE); });
    const Bytes defaults = read([&] {
      save()->setDefaultOptions();
      return Bytes(save()->getSystemBlock(), save()->getSystemBlock() + nSaveData::SYSTEM_BLOCK_SIZE);
    });
    const Bytes rebuilt(now.begin() + nSaveData::SYS_SLOT_HEADERS,
                        now.begin() + nSaveData::SYS_SLOT_HEADERS + 3 * nSaveData::SLOT_HEADER_SIZE);
    std::fill(now.begin() + nSaveData::SYS_SLOT_HEADERS,
              now.begin() + nSaveData::SYS_SLOT_HEADERS + 3 * nSaveData::SLOT_HEADER_SIZE, 0);
    EXPECT_EQ(now, defaults) << "the default options in memory, beside the headers";
    for (u32 slot = 0; slot < 3; ++slot) {
      SCOPED_TRACE(slot);
      const cSaveBlockView before(headers.data() + slot * nSaveData::SLOT_HEADER_SIZE, nSaveData::SLOT_HEADER_SIZE);
      const cSaveBlockView after(rebuilt.data() + slot * nSaveData::SLOT_HEADER_SIZE, nSaveData::SLOT_HEADER_SIZE);
      if (c.otherKey) {
        EXPECT_EQ(after.getU32(nSaveData::SLOT_MAGIC), 0u) << "a file that does not load has no slot";
        continue;
      }
      EXPECT_EQ(after.getU32(nSaveData::SLOT_MAGIC), nSaveData::SIGNATURE_SLOT);
      for (u32 field : {nSaveData::SLOT_CHAPTER, nSaveData::SLOT_SCENARIO, nSaveData::SLOT_SCE_MODE,
                        nSaveData::SLOT_NOW_DAY, nSaveData::SLOT_NOW_PART, nSaveData::SLOT_PLAYER})
        EXPECT_EQ(after.getU32(field), before.getU32(field)) << "field " << field;
      // The time the game file was written.
      struct stat st {};
      const std::string path = (std::filesystem::path(h.nativeFolder()).parent_path() / kFolder / kGameFiles[slot]).string();
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(s64(after.getU64(nSaveData::SLOT_TIME)), s64(st.st_mtime));
      EXPECT_EQ(after.getU8(nSaveData::SLOT_MARK), 1);
    }
    EXPECT_TRUE(file("kw2_sys.dat.damaged") == system);
    EXPECT_TRUE(file("kw2_sys.dat").empty());
    for (u32 i = 0; i < 3; ++i) EXPECT_TRUE(file(kGameFiles[i]) == games[i]) << kGameFiles[i];

    // A later save overwrites a game file as usual.
    h.onGame([&] {
      save()->getGameBlock()[nSaveData::GAME_RECORD + nSaveData::RECORD_CHAPTER_NO] = 3;
      gui()->requestSave(0, true, 1);
    });
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(file(kGameFiles[0]) == games[0]);
    EXPECT_EQ(file("kw2_sys.dat").size(), nSaveData::SYSTEM_FILE_SIZE);
  }
}

// A folder where the system file belongs is put aside as a damaged file
// would be, so that saves are written again.
TEST_F(SaveProcessRoad, AFolderUnderTheSystemFilesNameIsPutAside) {
  ASSERT_TRUE(writeSlot(0, 0));
  ASSERT_TRUE(h.writeUserFile(kFolder + "kw2_sys.dat.damaged", "an earlier one"));
  const std::filesystem::path folder = std::filesystem::path(h.nativeFolder()).parent_path() / kFolder;
  ASSERT_TRUE(std::filesystem::remove(folder / "kw2_sys.dat"));
  ASSERT_TRUE(h.writeUserFile(kFolder + "kw2_sys.dat/inside", "x"));
  h.onGame([&] { gui()->requestCheckSystem(); });
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_DAMAGED, uSysMsgGUI::BUTTON_C));
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_REPAIRED, uSysMsgGUI::BUTTON_C));
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(file("kw2_sys.dat.damaged/inside"), "x");
  EXPECT_TRUE(read([] { return nSaveData::isSlotValid(0); }));
  h.onGame([&] { gui()->requestSave(1, true, 1); });
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(read([&] { return gui()->mFailed; }), 0);
  EXPECT_EQ(file("kw2_sys.dat").size(), nSaveData::SYSTEM_FILE_SIZE);
}

TEST_F(SaveProcessRoad, ALoadTheGameCannotContinueFromChangesNothing) {
  struct Case {
    const char* name;
    s32 scenarioNo;
    bool badSignature;
    s32 notice;  // -1: loaded
  };
  const Case cases[] = {
      {"scenario 6", 6, false, uSaveDataGUI::MSG_NOT_PLAYABLE},
      {"a wrong game signature", 2, true, uSaveDataGUI::MSG_BAD_DATA},
      {"scenario 0", 0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeSlot(0, c.scenarioNo));
    if (c.badSignature) {
      // The files as a save makes them, but the game block signed as another's.
      const bool written = read([&] {
        sAppSaveData* s = save();
        Bytes system(s->getSystemBlock(), s->getSystemBlock() + nSaveData::SYSTEM_BLOCK_SIZE);
        Bytes game(s->getGameBlock(), s->getGameBlock() + nSaveData::GAME_BLOCK_SIZE);
        nSaveData::sign(system.data(), nSaveData::SIGNATURE_SYSTEM);
        nSaveData::sign(game.data(), nSaveData::SIGNATURE_GAME + 1);
        sSavedataEx::cFileRecord records[2] = {};
        std::snprintf(records[0].mFileName, sizeof records[0].mFileName, "kw2_sys.dat");
        records[0].mpData = system.data();
        records[0].mSize = u32(system.size());
        std::snprintf(records[1].mFileName, sizeof records[1].mFileName, "kw2_game0.dat");
        records[1].mpData = game.data();
        records[1].mSize = u32(game.size());
        return s->sSavedataEx::save(records, 2) == 0 && s->getLastOutcome(0) == 0 && s->getLastOutcome(1) == 0;
      });
      ASSERT_TRUE(written);
    }
    if (c.notice < 0) {
      const std::string fault = read([&] {
        const char* f = main->getScenario()->findRecordFault(save()->getGameBlock() + nSaveData::GAME_RECORD);
        return std::string(f ? f : "");
      });
      ASSERT_EQ(fault, "") << "the record written must be one the scenario takes";
    }
    // The current blocks, changed from what the files hold.
    h.onGame([&] {
      save()->getGameBlock()[nSaveData::GAME_RECORD + nSaveData::RECORD_SCENARIO_NO] = 4;
      save()->setAnimeSub(!save()->isAnimeSub());
      save()->mCurrentSlot = sAppSaveData::SLOT_NONE;
    });
    auto blocks = [&] {
      return read([&] {
        Bytes b(save()->getSystemBlock(), save()->getSystemBlock() + nSaveData::SYSTEM_BLOCK_SIZE);
        b.insert(b.end(), save()->getGameBlock(), save()->getGameBlock() + nSaveData::GAME_BLOCK_SIZE);
        return b;
      });
    };
    const Bytes before = blocks();

    opened.clear();
    h.onGame([&] { gui()->requestLoad(0); });
    if (c.notice >= 0) {
      ASSERT_TRUE(answer(c.notice, uSysMsgGUI::BUTTON_C));
    }
    ASSERT_TRUE(runUntilIdle());
    const s64 current = read([&] { return save()->mCurrentSlot; });
    if (c.notice >= 0) {
      EXPECT_EQ(opened, (std::vector<s32>{uSaveDataGUI::MSG_LOADING, c.notice}));
      EXPECT_EQ(read([&] { return gui()->mFailed; }), 1);
      EXPECT_TRUE(blocks() == before) << "the current blocks byte for byte";
      EXPECT_EQ(current, sAppSaveData::SLOT_NONE);
    } else {
      EXPECT_EQ(opened, (std::vector<s32>{uSaveDataGUI::MSG_LOADING}));
      EXPECT_EQ(read([&] { return gui()->mFailed; }), 0);
      EXPECT_FALSE(blocks() == before);
      EXPECT_EQ(current, 0);
      EXPECT_EQ(read([&] { return save()->mStartScenarioNo; }), 0);
    }
    h.onGame([&] { window()->forceClose(false); });
  }
}

// The notice is true at whatever step the save fails: the old pair stays.
TEST_F(SaveProcessRoad, ASaveTheMediumRefusesEndsWithTheNoticeAndAQuietSaveShowsNothing) {
  ASSERT_TRUE(writeSlot(0, 1));
  const std::string system = file("kw2_sys.dat"), game = file(kGameFiles[0]);
  struct Case {
    const char* what;
    u32 write, move;
  };
  const Case cases[] = {
      {"the system file's write", 1, 0},
      {"the game file's write, the system file's done", 6, 0},
      {"the game file's move, the new system file in", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    native::filesystem::setWriteFailureForTest(c.write);
    native::filesystem::setMoveFailureForTest(c.move);
    h.onGame([&] {
      save()->getGameBlock()[nSaveData::GAME_RECORD + nSaveData::RECORD_CHAPTER_NO] = 5;
      gui()->requestSave(0, false, 1);
    });
    ASSERT_TRUE(answer(uSaveDataGUI::getNotSavedMessage(), uSysMsgGUI::BUTTON_C));
    ASSERT_TRUE(runUntilIdle());
    native::filesystem::setWriteFailureForTest(0);
    native::filesystem::setMoveFailureForTest(0);
    EXPECT_EQ(opened, (std::vector<s32>{uSaveDataGUI::MSG_SAVING, uSaveDataGUI::getNotSavedMessage()}));
    EXPECT_EQ(read([&] { return gui()->mFailed; }), 1) << "the caller does not commit";
    EXPECT_TRUE(file("kw2_sys.dat") == system);
    EXPECT_TRUE(file(kGameFiles[0]) == game);
  }

  // Quiet: no window, idle as soon as the storage thread is.
  opened.clear();
  h.onGame([&] {
    save()->getGameBlock()[nSaveData::GAME_RECORD + nSaveData::RECORD_SCENARIO_NO] = 2;
    gui()->requestSave(0, true, 1);
  });
  bool idleWhileBusy = false, busyWhileIdle = false;
  ASSERT_TRUE(runUntil([&] {
    const bool busy = save()->poll() != 0;
    idleWhileBusy |= busy && gui()->isIdle();
    return gui()->isIdle();
  }, 60));
  EXPECT_FALSE(idleWhileBusy);
  h.frame();
  h.onGame([&] { busyWhileIdle = save()->getBusy() != 0; });
  EXPECT_FALSE(busyWhileIdle);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(read([&] { return gui()->mFailed; }), 0);
  EXPECT_FALSE(file(kGameFiles[0]) == game);
}

TEST_F(SaveProcessRoad, TheInitialisationDialogAsksAndRemovesNoFile) {
  for (s64 slot = 0; slot < 3; ++slot) ASSERT_TRUE(writeSlot(slot, 1));
  std::vector<std::string> files;
  for (const char* name : {"kw2_sys.dat", kGameFiles[0], kGameFiles[1], kGameFiles[2]}) files.push_back(file(name));

  // "No" to message 30 is its left button (result 0).
  h.onGame([&] { gui()->requestInitialize(); });
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_INIT_QUESTION, uSysMsgGUI::BUTTON_L));
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(opened, (std::vector<s32>{uSaveDataGUI::MSG_INIT_QUESTION}));

  // Through to 33: yes (right, result 1), then go on (left, result 0).
  opened.clear();
  h.onGame([&] { gui()->requestInitialize(); });
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_INIT_QUESTION, uSysMsgGUI::BUTTON_R));
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_INIT_CONFIRM, uSysMsgGUI::BUTTON_L));
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_INITIALIZED, uSysMsgGUI::BUTTON_C));
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(opened, (std::vector<s32>{30, 31, 32, 33}));
  EXPECT_EQ(read([&] { return gui()->mFailed; }), 0);
  u32 i = 0;
  for (const char* name : {"kw2_sys.dat", kGameFiles[0], kGameFiles[1], kGameFiles[2]})
    EXPECT_TRUE(file(name) == files[i++]) << name;
}

// A save the storage system refuses (no key to encipher with) is asked again
// each frame until it is taken.
TEST_F(SaveProcessRoad, ARefusedRequestIsAskedAgainEachFrame) {
  ASSERT_TRUE(writeSlot(0, 0));
  const std::string game = file(kGameFiles[0]);
  h.onGame([&] {
    sSavedataEx::setKeyText("");
    save()->getGameBlock()[nSaveData::GAME_RECORD + nSaveData::RECORD_CHAPTER_NO] = 2;
    gui()->requestSave(0, true, 1);
  });
  h.frames(5);
  EXPECT_EQ(read([&] { return gui()->getProcess(); }), uSaveDataGUI::PROC_SAVE);
  EXPECT_EQ(read([&] { return gui()->getStep(); }), 2);
  EXPECT_TRUE(file(kGameFiles[0]) == game);
  h.onGame([] { sSavedataEx::setKeyText(nullptr); });
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(read([&] { return gui()->mFailed; }), 0);
  EXPECT_FALSE(file(kGameFiles[0]) == game);
}

// The frames go on while the storage thread is held inside the print of a
// damaged game file: the GUI polls it and never waits inside a frame.
TEST_F(SaveProcessRoad, FramesGoOnWhileTheStorageThreadIsBusy) {
  ASSERT_TRUE(writeSlot(1, 0));
  ASSERT_TRUE(h.writeUserFile(kFolder + kGameFiles[1], std::string(nSaveData::GAME_FILE_SIZE, 'x')));
  savetest::Prints& prints = savetest::Prints::get();
  prints.start();
  prints.hold();
  // Should a frame wait for the thread, the release ends the wait after a while.
  std::atomic<bool> released{false}, framesDone{false};
  std::thread releaser([&] {
    for (int i = 0; i < 1000 && !framesDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    released = !framesDone;
    prints.release();
  });
  auto held = [&] {
    for (const std::string& line : prints.lines())
      if (line.find("not loaded") != std::string::npos) return true;
    return false;
  };
  h.onGame([&] { gui()->requestLoad(1); });
  for (u32 i = 0; i < 100 && !held(); ++i) h.frame();
  if (!held()) {
    framesDone = true;
    releaser.join();
    prints.stop();
    FAIL() << "the damaged game file was never read";
  }
  h.frames(10);
  framesDone = true;
  EXPECT_FALSE(released) << "a frame waited for the storage thread";
  EXPECT_EQ(read([&] { return gui()->getProcess(); }), uSaveDataGUI::PROC_LOAD);
  releaser.join();
  prints.stop();
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_BAD_DATA, uSysMsgGUI::BUTTON_C));
  ASSERT_TRUE(runUntilIdle());
  EXPECT_EQ(read([&] { return gui()->mFailed; }), 1);
}

}  // namespace
