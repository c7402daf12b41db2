// The start-up check screen as the game's own first screen, in the real main
// system headless: the save files an earlier run left on the user root, the
// bundle's system message window answered by touches, the cloud store a
// folder that an earlier run (another device) sent to, and the alerts
// answered as the player would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/aScenario.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSCloudViewController.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

const std::vector<std::string> kBundleFiles = {
    "UI/4_menu/40_title/check.gui",     "UI/4_menu/40_title/drologo.gui",   "msg/ios_system_eng.gmd",
    "msg/ios_system_jpn.gmd",           "msg/ios_saveload_eng.gmd",         "msg/title_eng.gmd",
    "gui/font/kw2font.gfd",             "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
};
const std::string kFolder = "Documents/kw2/Savedata/";
const char* const kFiles[] = {"kw2_sys.dat", "kw2_game0.dat", "kw2_game1.dat", "kw2_game2.dat"};
using Files = std::vector<std::string>;

ScriptFixture story() {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page();
  s.text("Two").command(23).page();
  s.text("Three").command(23).page();
  return s;
}

class StartupCheckRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    iOSCloudViewController::setRootSetting(mStore.at("cloud").c_str());
    alerts()->clearAnswers();
  }
  void TearDown() override {
    h.reset();
    iOSCloudViewController::setRootSetting(nullptr);
    alerts()->clearAnswers();
    native::filesystem::setWriteFailureForTest(0);
  }
  static NativeAppCloudStorage* alerts() { return NativeAppCloudStorage::getInstance(); }

  // An earlier run of the story: two pages played, the system file and the
  // snapshot at the second page written as the application leaves.
  static Files earlierRun(bool snapshot) {
    ScenarioHarness run;
    run.addScript(story());
    if (!run.start() || !run.startStory(sAppSaveData::START_NEW_GAME) || !run.waitAtPageEnd(0) ||
        !run.advancePage() || !run.waitAtPageEnd(1))
      return {};
    run.onGame([&] {
      sAppSaveData* save = sAppSaveData::get();
      save->saveSystem();
      save->commitSystemBlock();
      save->save(0, 1, 0);
      save->commitSystemBlock();
    });
    if (snapshot) run.resignActive();
    Files files;
    for (const char* f : kFiles) files.push_back(run.readUserFile(kFolder + f));
    return files;
  }

  // This run: the game's own start on `files` (empty ones are absent).
  void startGame(const Files& files = {}, u32 heldPad = ~0u) {
    h.reset();  // one main system at a time, and its user root goes with it
    h = std::make_unique<ScenarioHarness>();
    ASSERT_TRUE(h->addBundleFiles(kBundleFiles));
    h->addScript(story());
    for (size_t i = 0; i < files.size(); ++i)
      if (!files[i].empty()) {
        ASSERT_TRUE(h->writeUserFile(kFolder + kFiles[i], files[i]));
      }
    if (heldPad != ~0u) h->holdPad(heldPad, true);
    ScenarioHarness::Options options;
    options.ownFirstScreen = true;
    ASSERT_TRUE(h->start(options));
  }
  Files files() {
    Files out;
    for (const char* f : kFiles) out.push_back(h->readUserFile(kFolder + f));
    return out;
  }

  uSysMsgGUI* window() const { return sAppUnit::get()->getSysMsgGUI().get(); }
  const aScrnCheck* check() const { return kxCast<aScrnCheck>(sAppArea::get()->getCurrentArea()); }
  const KxDTI* current() {
    return h->onGameValue([] {
      const cArea* area = sAppArea::get()->getCurrentArea();
      return area ? area->getDTI() : static_cast<const KxDTI*>(nullptr);
    });
  }

  // Each frame: the platform's main queue (the cloud controller is made
  // there), then what the window, the check and the cloud showed.
  bool run(const std::function<bool()>& done, u32 limit = 1000) {
    for (u32 i = 0; i < limit; ++i) {
      h->frame();
      native::runMainQueue();
      bool stop = false;
      h->onGame([&] {
        if (sAppUnit::get()->isExistSysMsgGUI()) {
          const uSysMsgGUI* w = window();
          if (w && w->getState() != uSysMsgGUI::STATE_IDLE && (opened.empty() || opened.back() != w->getMessageNo()))
            opened.push_back(w->getMessageNo());
        }
        if (const aScrnCheck* c = check();
            c && c->isInit() && (checkStates.empty() || checkStates.back() != c->getState()))
          checkStates.push_back(c->getState());
        stop = done();
      });
      if (stop) return true;
    }
    return false;
  }
  bool runTo(const KxDTI* area, u32 limit = 1000) {
    return run([area] { return sAppArea::isCurrentArea(area); }, limit);
  }
  // The window waits in its choice on `message`; then a touch on the button.
  bool answer(s32 message, s32 button) {
    const bool waiting = run([&] { return kxtest::waitsInChoice(window(), message); });
    if (!waiting) {
      ADD_FAILURE() << "no choice on message " << message;
      return false;
    }
    static const f32 x[] = {330, 630, 480};
    h->touchBegan(h->viewPointOf(x[button], 410));
    h->frames(2);
    h->touchEnded(h->viewPointOf(x[button], 410));
    h->frames(2);
    return true;
  }
  bool has(const std::vector<s32>& seen, s32 value) const {
    return std::find(seen.begin(), seen.end(), value) != seen.end();
  }
  std::vector<s32> shownTags() {
    std::vector<s32> tags;
    for (const auto& s : alerts()->takeShown()) tags.push_back(s.tag);
    return tags;
  }
  // The title's choose dialog answered with `first` then `second`.
  void choose(s32 first, s32 second) {
    h->onGame([] { ASSERT_TRUE(sAppCloudStorage::get()->isIdle()); });
    alerts()->pushAnswer(first);
    alerts()->pushAnswer(second);
    h->onGame([] { sAppCloudStorage::get()->openChooseDialog(); });
    ASSERT_TRUE(run([] { return sAppCloudStorage::get()->getState() == sAppCloudStorage::STATE_IDLE; }, 100));
    alerts()->takeShown();
  }
  // Another device's run that sends these bytes to the store.
  void sendFromElsewhere(const std::vector<u8>& bytes) {
    ScenarioHarness other;
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(other.start(options));
    other.onGame([] { sAppCloudStorage::get()->startInit(); });
    bool idle = false;
    // The controller and the store work beside the frames: a loaded machine takes more of them.
    for (u32 i = 0; i < 600 && !idle; ++i) {
      other.frame();
      native::runMainQueue();
      other.onGame([&] { idle = sAppCloudStorage::get()->isIdle(); });
    }
    ASSERT_TRUE(idle);
    other.onGame([&] { sAppCloudStorage::get()->requestSend(0, bytes.data(), u32(bytes.size())); });
    ASSERT_LT(other.runUntil([] { return sAppCloudStorage::get()->getState() == sAppCloudStorage::STATE_IDLE; }, 1000),
              1000u);
    other.onGame([] { ASSERT_EQ(sAppCloudStorage::get()->getResult(), sAppCloudStorage::RESULT_DONE); });
    alerts()->takeShown();
  }
  // The package of this run's files.
  std::vector<u8> exported() {
    std::vector<u8> out;
    h->onGame([&] {
      KxMemoryStream s(4096, KxMemoryStream::OWNED, nullptr);
      if (!sAppSaveData::get()->exportFiles(&s)) return;
      const u8* b = static_cast<const u8*>(s.getBuffer());
      out.assign(b, b + s.getPosition());
    });
    return out;
  }

  KxTestFileRoot mStore;
  std::unique_ptr<ScenarioHarness> h;
  std::vector<s32> opened, checkStates;
};

TEST_F(StartupCheckRoad, AFirstStartAsksNothingKeepsTheDefaultsAndGoesOnToTheLogo) {
  startGame();
  ASSERT_TRUE(runTo(&aScrnLogo::DTI, 60));
  EXPECT_TRUE(opened.empty());
  // The start's own update takes the first state.
  EXPECT_EQ(checkStates, (std::vector<s32>{aScrnCheck::STATE_CHOOSE, aScrnCheck::STATE_CHECK, aScrnCheck::STATE_RESUME,
                                           aScrnCheck::STATE_HAND_OVER}));
  const bool defaults = h->onGameValue([] {
    sAppSaveData* save = sAppSaveData::get();
    const std::vector<u8> now(save->getSystemBlock(), save->getSystemBlock() + nSaveData::SYSTEM_BLOCK_SIZE);
    save->setDefaultOptions();
    return now == std::vector<u8>(save->getSystemBlock(), save->getSystemBlock() + nSaveData::SYSTEM_BLOCK_SIZE);
  });
  EXPECT_TRUE(defaults) << "the default options in memory";
  EXPECT_TRUE(files() == Files(4)) << "nothing written";
  h->onGame([] {
    EXPECT_FALSE(sAppUnit::get()->isExistSlot(sAppUnit::SLOT_SaveDataGUI)) << "the check's units went with it";
    EXPECT_FALSE(sAppUnit::get()->isExistSlot(sAppUnit::SLOT_SaveLoadGUI));
  });
  ASSERT_TRUE(runTo(&aScrnTitleIOS::DTI, 200));
}

TEST_F(StartupCheckRoad, TheInitialiseButtonHeldAtTheFirstStartAsksToInitialise) {
  startGame({}, aScrnCheck::PAD_ENTRY_INITIALIZE);
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_INIT_QUESTION, uSysMsgGUI::BUTTON_L));
  h->holdPad(aScrnCheck::PAD_ENTRY_INITIALIZE, false);
  ASSERT_TRUE(runTo(&aScrnLogo::DTI));
  EXPECT_EQ(opened, std::vector<s32>{uSaveDataGUI::MSG_INIT_QUESTION});
  EXPECT_TRUE(has(checkStates, aScrnCheck::STATE_INITIALIZE));
  // Not at a later check of the same run.
  opened.clear();
  h->holdPad(aScrnCheck::PAD_ENTRY_INITIALIZE, true);
  h->onGame([] { sAppArea::get()->changeArea(&aScrnCheck::DTI); });
  h->frame();
  ASSERT_TRUE(runTo(&aScrnLogo::DTI));
  EXPECT_TRUE(opened.empty());
}

TEST_F(StartupCheckRoad, TheSnapshotIsOfferedOncePerRunAndYesContinuesTheStoryWhereItWas) {
  const Files earlier = earlierRun(true);
  ASSERT_EQ(earlier.size(), 4u);
  ASSERT_FALSE(earlier[3].empty()) << "no snapshot";
  struct Case {
    const char* name;
    s32 button;
  };
  for (const Case c : {Case{"no", uSysMsgGUI::BUTTON_R}, Case{"yes", uSysMsgGUI::BUTTON_L}}) {
    SCOPED_TRACE(c.name);
    opened.clear();
    startGame(earlier);
    ASSERT_TRUE(answer(aScrnCheck::MSG_RESUME, c.button));
    if (c.button == uSysMsgGUI::BUTTON_R) {
      ASSERT_TRUE(runTo(&aScrnLogo::DTI));
      EXPECT_EQ(opened, std::vector<s32>{aScrnCheck::MSG_RESUME});
      // Asked once a run: the title's way back through the check asks no more.
      h->onGame([] { sAppArea::get()->requestCheckThenTitle(); });
      h->frame();
      ASSERT_TRUE(runTo(&aScrnTitleIOS::DTI));
      EXPECT_EQ(opened, std::vector<s32>{aScrnCheck::MSG_RESUME});
      continue;
    }
    bool continued = false;
    ASSERT_TRUE(run([&] {
      continued |= sAppSaveData::get()->mStartRequest == sAppSaveData::START_CONTINUE;
      return sAppArea::isCurrentArea(&aScenario::DTI);
    }));
    EXPECT_TRUE(continued);
    EXPECT_EQ(opened, (std::vector<s32>{aScrnCheck::MSG_RESUME, uSaveDataGUI::MSG_LOADING}));
    ASSERT_TRUE(h->runStory());
    ASSERT_TRUE(h->waitAtPageEnd(1));
    EXPECT_EQ(h->pages().back().text, "Two");
    ASSERT_TRUE(h->advancePage());
    EXPECT_TRUE(h->waitAtPageEnd(2)) << "the story goes on";
  }
}

TEST_F(StartupCheckRoad, ARefusedResumeShowsItsNoticeAndGoesOnToTheLogo) {
  Files earlier = earlierRun(true);
  ASSERT_EQ(earlier.size(), 4u);
  ASSERT_GT(earlier[3].size(), 800u);
  earlier[3][700] = char(earlier[3][700] ^ 0x10);
  startGame(earlier);
  ASSERT_TRUE(answer(aScrnCheck::MSG_RESUME, uSysMsgGUI::BUTTON_L));
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_BAD_DATA, uSysMsgGUI::BUTTON_C));
  ASSERT_TRUE(runTo(&aScrnLogo::DTI));
  EXPECT_EQ(opened,
            (std::vector<s32>{aScrnCheck::MSG_RESUME, uSaveDataGUI::MSG_LOADING, uSaveDataGUI::MSG_BAD_DATA}));
  EXPECT_NE(h->onGameValue([] { return sAppSaveData::get()->mStartRequest; }), sAppSaveData::START_CONTINUE);
}

TEST_F(StartupCheckRoad, ADamagedSystemFileGoesThroughItsMessagesToTheLogo) {
  Files earlier = earlierRun(false);
  ASSERT_EQ(earlier.size(), 4u);
  ASSERT_GT(earlier[0].size(), 800u);
  earlier[0][700] = char(earlier[0][700] ^ 0x10);
  startGame(earlier);
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_DAMAGED, uSysMsgGUI::BUTTON_C));
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_SYSTEM_REPAIRED, uSysMsgGUI::BUTTON_C));
  ASSERT_TRUE(runTo(&aScrnLogo::DTI));
  EXPECT_EQ(opened, (std::vector<s32>{uSaveDataGUI::MSG_SYSTEM_DAMAGED, uSaveDataGUI::MSG_SYSTEM_REPAIRING,
                                      uSaveDataGUI::MSG_SYSTEM_REPAIRED}));
  const Files after = files();
  EXPECT_TRUE(after[0].empty());
  EXPECT_TRUE(after[1] == earlier[1]) << "the game file kept";
  EXPECT_TRUE(h->onGameValue([] { return nSaveData::isSlotValid(0); })) << "and its slot";

  // The next start, before any save wrote a system file: no question, the slot still there.
  opened.clear();
  startGame(after);
  ASSERT_TRUE(runTo(&aScrnLogo::DTI));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(h->onGameValue([] { return nSaveData::isSlotValid(0); }));
  EXPECT_FALSE(h->onGameValue([] { return nSaveData::isSlotValid(1); }));
}

// What a save cut short left beside the files is finished or undone at the
// next start, before the check reads them; temporary files of cut writes go.
TEST_F(StartupCheckRoad, ASaveCutShortIsUndoneOrFinishedAtTheNextStart) {
  // Two saves of slot 0, a page apart.
  Files first, second;
  {
    ScenarioHarness run;
    run.addScript(story());
    ASSERT_TRUE(run.start() && run.startStory(sAppSaveData::START_NEW_GAME) && run.waitAtPageEnd(0));
    const auto saveSlot0 = [&] {
      run.onGame([&] {
        ASSERT_EQ(sAppSaveData::get()->save(0, 1, 0), 0u);
        sAppSaveData::get()->commitSystemBlock();
      });
      Files f;
      for (const char* name : {kFiles[0], kFiles[1]}) f.push_back(run.readUserFile(kFolder + name));
      return f;
    };
    first = saveSlot0();
    ASSERT_TRUE(run.advancePage() && run.waitAtPageEnd(1));
    second = saveSlot0();
  }
  ASSERT_FALSE(first[1] == second[1]);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> laid;
    const Files* left;
  };
  const Case cases[] = {
      {"both new copies written beside",
       {{"kw2_sys.dat", first[0]}, {"kw2_game0.dat", first[1]}, {"kw2_sys.dat.new", second[0]},
        {"kw2_game0.dat.new", second[1]}},
       &first},
      {"the old system file aside, the new not yet in",
       {{"kw2_sys.dat.old", first[0]}, {"kw2_game0.dat", first[1]}, {"kw2_sys.dat.new", second[0]},
        {"kw2_game0.dat.new", second[1]}},
       &first},
      {"the new system file in, the game file not",
       {{"kw2_sys.dat", second[0]}, {"kw2_sys.dat.old", first[0]}, {"kw2_game0.dat", first[1]},
        {"kw2_game0.dat.new", second[1]}},
       &second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.reset();
    h = std::make_unique<ScenarioHarness>();
    ASSERT_TRUE(h->addBundleFiles(kBundleFiles));
    h->addScript(story());
    for (const auto& [name, bytes] : c.laid) ASSERT_TRUE(h->writeUserFile(kFolder + name, bytes));
    ASSERT_TRUE(h->writeUserFile(kFolder + "kw2_game0.dat.Ab12Cd", "cut"));
    ASSERT_TRUE(h->writeUserFile(kFolder + "kw2_sys.dat.new.x1Y2z3", "cut"));
    ScenarioHarness::Options options;
    options.ownFirstScreen = true;
    ASSERT_TRUE(h->start(options));
    ASSERT_TRUE(runTo(&aScrnLogo::DTI));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(h->nativeFolder()).parent_path() / kFolder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kw2_game0.dat", "kw2_sys.dat"}));
    const Files now = files();
    EXPECT_TRUE(now[0] == (*c.left)[0] && now[1] == (*c.left)[1]) << "one save, whole";
    EXPECT_TRUE(h->onGameValue([] { return nSaveData::isSlotValid(0); }));
  }
}

// The player chose "Receive data" on the title, which returns through the check.
TEST_F(StartupCheckRoad, AReceivedPackageIsImportedAndLoadedAndARefusedOneChangesNoFile) {
  const Files elsewhere = earlierRun(false);
  ASSERT_FALSE(elsewhere[0].empty());
  std::vector<u8> package;
  {
    startGame(elsewhere);
    ASSERT_TRUE(runTo(&aScrnLogo::DTI));
    package = exported();
    ASSERT_FALSE(package.empty());
  }
  std::vector<u8> otherVersion = package;
  kxWrite32(otherVersion.data() + nSaveData::PACKAGE_VERSION, nSaveData::VERSION + 1);
  std::vector<u8> tooLong = package;
  tooLong.resize(aScrnCheck::PACKAGE_BUFFER_SIZE + 1, 0);
  // Of the right version, but holding no file to take the place of this device's.
  std::vector<u8> sizeZero = package;
  kxWrite32(sizeZero.data() + nSaveData::PACKAGE_COUNT, 1);
  kxWrite32(sizeZero.data() + nSaveData::PACKAGE_ENTRIES + nSaveData::PACKAGE_ENTRY_BYTES, 0);
  struct Case {
    const char* name;
    const std::vector<u8>* sent;
    s32 tag;  // of the result alert
    u32 failingWrite;  // of the import: 5 for the system file, then 4 for the game file
  };
  const Case cases[] = {
      {"another version", &otherVersion, 9, 0},
      {"longer than the check reads", &tooLong, 9, 0},
      {"one listed entry of size 0", &sizeZero, 9, 0},
      {"the package, its game file's write failing", &package, 9, 6},
      {"the package", &package, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.reset();
    // A store of the one version this case sends.
    std::filesystem::remove_all(mStore.at("cloud"));
    sendFromElsewhere(*c.sent);
    // This device has only its system file.
    startGame();
    ASSERT_TRUE(runTo(&aScrnLogo::DTI));
    h->onGame([] { ASSERT_EQ(sAppSaveData::get()->saveSystem(), 0u); });
    const Files before = files();
    ASSERT_FALSE(before[0].empty());
    ASSERT_TRUE(runTo(&aScrnTitleIOS::DTI));
    choose(2, 1);  // "Receive data", "Yes"
    h->onGame([] { EXPECT_EQ(sAppCloudStorage::get()->getChoice(), sAppCloudStorage::CHOICE_RECEIVE); });
    checkStates.clear();
    native::filesystem::setWriteFailureForTest(c.failingWrite);
    h->onGame([] { sAppArea::get()->requestCheckThenTitle(); });
    ASSERT_TRUE(runTo(&aScrnTitleIOS::DTI));
    native::filesystem::setWriteFailureForTest(0);
    EXPECT_TRUE(has(checkStates, aScrnCheck::STATE_RECEIVE));
    EXPECT_EQ(shownTags(), std::vector<s32>{c.tag});
    h->onGame([] { EXPECT_EQ(sAppCloudStorage::get()->getChoice(), sAppCloudStorage::CHOICE_NONE); });
    // The check after the transfer loaded the system file it found.
    const bool slot0 = h->onGameValue([] { return nSaveData::isSlotValid(0); });
    if (c.tag == 6) {
      EXPECT_TRUE(files() == elsewhere) << "the received files";
      EXPECT_TRUE(slot0) << "the received system file was loaded";
    } else {
      EXPECT_TRUE(files() == before) << "the files stay";
      EXPECT_FALSE(slot0);
    }
  }
}

// A received package's import ended with the process before each of its
// requests (in a child, over this device's files laid in a folder of its
// own), then the game's own start through the check on what it left: this
// device's files or the package's, each whole, nothing beside them, and the
// check loads the system file it finds.
TEST_F(StartupCheckRoad, AnImportCutShortIsUndoneOrFinishedByTheNextStart) {
  static u32 sExitAt = 0;
  constexpr u32 kSteps = 12;  // 2 written beside, 4 aside, 2 in, 4 old ones removed
  constexpr u32 kFirstNew = 7;  // after the package's system file is in
  const char* const kShared = "KX_IMPORT_CUT_ROOT";
  KxTestFileRoot cuts;
  Files mine, theirs;
  // A child runs this test again: the parent's files come through the shared folder.
  if (!std::getenv(kShared)) {
    {
      // This device: slots 0 and 1; the package leaves slot 1 out.
      ScenarioHarness run;
      run.addScript(story());
      ASSERT_TRUE(run.start() && run.startStory(sAppSaveData::START_NEW_GAME) && run.waitAtPageEnd(0));
      run.onGame([] {
        for (s64 slot : {0, 1}) {
          ASSERT_EQ(sAppSaveData::get()->save(slot, 1, 0), 0u);
          sAppSaveData::get()->commitSystemBlock();
        }
      });
      for (const char* f : kFiles) mine.push_back(run.readUserFile(kFolder + f));
    }
    theirs = earlierRun(false);
    startGame(theirs);
    ASSERT_TRUE(runTo(&aScrnLogo::DTI));
    const std::vector<u8> package = exported();
    h.reset();
    ASSERT_FALSE(package.empty());
    ASSERT_FALSE(mine[1].empty() || mine[2].empty() || !theirs[2].empty() || mine[0] == theirs[0]);
    ASSERT_TRUE(cuts.write("package", std::string(package.begin(), package.end())));
    setenv(kShared, cuts.path().c_str(), 0);
  }
  const std::string shared = std::getenv(kShared);
  const auto stepRoot = [&](u32 step) { return shared + "/step" + std::to_string(step); };
  for (u32 step = 0; step < kSteps; ++step) {
    SCOPED_TRACE(step);
    for (u32 i = 0; i < mine.size(); ++i)
      if (!mine[i].empty()) {
        ASSERT_TRUE(cuts.write("step" + std::to_string(step) + "/" + kFolder + kFiles[i], mine[i]));
      }
    sExitAt = step;
    EXPECT_EXIT(
        {
          nativeSetUserRoot(stepRoot(sExitAt).c_str());
          const std::string bytes = KxTestFileRoot::readFile(std::string(std::getenv(kShared)) + "/package");
          std::vector<u8> package(bytes.begin(), bytes.end());
          sAppSaveData save;
          save.init();
          sSavedataEx::setStepHookForTest([](u32 at) {
            if (at == sExitAt) _exit(3);
          });
          KxMemoryStream in(package.data(), u32(package.size()), KxMemoryStream::READABLE);
          save.importFiles(&in);
        },
        ::testing::ExitedWithCode(3), "");
  }
  unsetenv(kShared);
  for (u32 step = 0; step < kSteps; ++step) {
    SCOPED_TRACE(step);
    h.reset();
    h = std::make_unique<ScenarioHarness>();
    ASSERT_TRUE(h->addBundleFiles(kBundleFiles));
    h->addScript(story());
    const std::filesystem::path cut = std::filesystem::path(stepRoot(step)) / kFolder;
    for (const auto& e : std::filesystem::directory_iterator(cut))
      ASSERT_TRUE(h->writeUserFile(kFolder + e.path().filename().string(), KxTestFileRoot::readFile(e.path().string())));
    ScenarioHarness::Options options;
    options.ownFirstScreen = true;
    ASSERT_TRUE(h->start(options));
    ASSERT_TRUE(runTo(&aScrnLogo::DTI));
    const bool isNew = step >= kFirstNew;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(h->nativeFolder()).parent_path() / kFolder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, isNew ? (std::vector<std::string>{"kw2_game0.dat", "kw2_sys.dat"})
                           : (std::vector<std::string>{"kw2_game0.dat", "kw2_game1.dat", "kw2_sys.dat"}));
    EXPECT_TRUE(files() == (isNew ? theirs : mine)) << "all of one side, whole";
    EXPECT_TRUE(h->onGameValue([] { return nSaveData::isSlotValid(0); }));
    EXPECT_EQ(h->onGameValue([] { return nSaveData::isSlotValid(1); }), !isNew);
  }
}

// The player chose "Send data" on the title, which returns through the check
// with the system file to be written first; none could be.
TEST_F(StartupCheckRoad, ASendWithoutASystemFileEndsWithTheFailureAlertAndGoesOn) {
  startGame();
  ASSERT_TRUE(runTo(&aScrnTitleIOS::DTI));
  choose(1, 1);  // "Send data", "Yes"
  h->onGame([] { EXPECT_EQ(sAppCloudStorage::get()->getChoice(), sAppCloudStorage::CHOICE_SEND); });
  checkStates.clear();
  // The check's own write of the system file fails as a full medium would,
  // so there is still no system file to send.
  native::filesystem::setWriteFailureForTest(1);
  h->onGame([] {
    sAppSaveData::get()->mCheckMode = 1;
    sAppArea::get()->changeArea(&aScrnCheck::DTI);
  });
  ASSERT_TRUE(answer(141, 2)) << "the notice of the write the medium did not take";
  native::filesystem::setWriteFailureForTest(0);
  ASSERT_TRUE(runTo(&aScrnLogo::DTI, 300));
  EXPECT_EQ(shownTags(), std::vector<s32>{7}) << "the send-failure alert";
  const auto send = std::find(checkStates.begin(), checkStates.end(), s32(aScrnCheck::STATE_SEND));
  ASSERT_NE(send, checkStates.end());
  ASSERT_NE(send + 1, checkStates.end());
  EXPECT_EQ(*(send + 1), aScrnCheck::STATE_CHECK);
  h->onGame([] {
    EXPECT_EQ(sAppCloudStorage::get()->getChoice(), sAppCloudStorage::CHOICE_NONE);
    EXPECT_FALSE(sAppUnit::get()->getLoadingIconGUI()->isNowLoading());
  });
  EXPECT_TRUE(files()[0].empty());
}

}  // namespace
