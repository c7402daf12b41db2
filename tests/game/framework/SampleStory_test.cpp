// The sample story played end to end by the game itself on the built bundle,
// captured on the whole frame road, with touches through the headless view
// at chosen ticks: the title, a new game, the first page typed in the message
// window, clicks turning the pages, the choice's second answer and its
// branch, the jump to scene 1 and on to the courtroom of scene 2.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/framework/sCapture.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppUnit.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/aScenario.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSView.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/game/menu/SysMsgTestSupport.h"

namespace {

// What the game shows, as the watch saw it after its last frame.
struct Seen {
  u32 frame = 0;
  enum Screen { OTHER, TITLE, SCENARIO } screen = OTHER;
  u32 title = 0;  // the title's state * 100 + sub state
  bool running = false, atPageEnd = false, choosing = false;
  u32 scene = 0, index = 0, label = 0, page = 0;
  std::string text;  // the characters typed on the page
  bool flag = false;  // the flag the first answer sets
  bool saved = false;  // the page end has taken its auto-save
  std::string backlog;  // the backlog's save block, in hex
  bool resumeOffered = false;  // the start-up check asks whether to resume
};

std::mutex gLock;
Seen gSeen;
// Set by a run whose user folder is to hold a system file before the story.
std::atomic<bool> gWriteSystemFile{false};
// Set once the run needs no more images: the capture stops on the game thread.
std::atomic<bool> gStopCapture{false};

// On the game thread, each frame: what the story stands at.
class uStoryWatch : public uAppUnit {
  KX_DECLARE_DTI(uStoryWatch)
 public:
  void move() override {
    if (gStopCapture.exchange(false))
      if (sCapture* capture = sCapture::get()) capture->stop();
    Seen s;
    {
      std::lock_guard<std::mutex> lock(gLock);
      s.frame = gSeen.frame + 1;
    }
    if (const auto* t = kxCast<aScrnTitleIOS>(sAppArea::get()->getCurrentArea())) {
      if (gWriteSystemFile.exchange(false))
        if (sAppSaveData* save = sAppSaveData::get()) save->saveSystem();
      s.screen = Seen::TITLE;
      s.title = u32(t->getState()) * 100 + t->getSubState();
    } else if (const auto* a = kxCast<aScenario>(sAppArea::get()->getCurrentArea());
               a && a->isInit() && a->getStep() == aScenario::STEP_RUN) {
      s.screen = Seen::SCENARIO;
      const sScenario* scenario = sScenario::get();
      const uScriptPlayer* p = scenario ? scenario->getScriptPlayer(1) : nullptr;
      if (p && p->isRunning()) {
        s.running = true;
        s.scene = scenario->mSceneNo;
        s.index = p->mScriptIndex;
        s.label = p->mLabelNo;
        s.page = p->mPageNo;
        const cGUIObjScript* text = p->getScriptObj();
        s.atPageEnd = text && text->getTypingState() == cGUIObjText::STATE_PAGE &&
                      (p->loadFlag() & uScriptPlayer::FLAG_OPERABLE);
        s.choosing = p->mExtendRoutine == 223;
        for (u32 i = 0; i < p->getDrawCharCount(); ++i)
          if (p->getDrawChar(i) < 0x80) s.text += char(p->getDrawChar(i));
      }
      if (const sAppFlag* flags = sAppFlag::get()) s.flag = flags->isFlag(1, 10);
      if (p && p->isRunning()) s.saved = s.atPageEnd && p->mPageClearType == 23 && p->mRoutineNo == 1 && p->mOnce;
      if (const uBackLogGUI* log = sAppUnit::get()->getBackLogGUI().get()) {
        std::vector<u8> block(uBackLogGUI::SAVE_SIZE);
        log->save(block.data());
        static const char kHex[] = "0123456789abcdef";
        for (u8 b : block) s.backlog += {kHex[b >> 4], kHex[b & 15]};
      }
    } else if (sAppArea::isCurrentArea(&aScrnCheck::DTI)) {
      s.resumeOffered = kxtest::waitsInChoice(sAppUnit::get()->getSysMsgGUI().get(), aScrnCheck::MSG_RESUME);
    }
    std::lock_guard<std::mutex> lock(gLock);
    gSeen = s;
  }
};
KX_DEFINE_DTI(uStoryWatch, uAppUnit, 0);

Seen seen() {
  std::lock_guard<std::mutex> lock(gLock);
  return gSeen;
}

// The text of the first page of scene 0 as the source writes it: the
// characters up to its first page end, without the tags and line breaks.
std::string firstPageOfTheSource() {
  const std::string source = KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/story/sce00.txt");
  std::string page;
  size_t at = source.find("\nlabel start\n");
  if (at == std::string::npos) return {};
  for (at = source.find('\n', at + 1) + 1; at < source.size() && source.compare(at, 6, "<page>") != 0;) {
    if (source[at] == '<') {
      at = source.find('>', at) + 1;
      continue;
    }
    if (source[at] != '\n') page += source[at];
    ++at;
  }
  return page;
}

using Bmp = kxtest::CapturedBmp;

// The picture's light pixels (the text) and the message window's plate.
bool isText(const std::array<u8, 3>& c) { return c[0] > 150 && c[1] > 150 && c[2] > 150; }
// The speaker's name: warm letters.
bool isName(const std::array<u8, 3>& c) { return c[0] > 200 && c[1] > 170 && c[2] > 90 && c[2] < 190; }
bool isPlate(const std::array<u8, 3>& c) {
  return std::abs(c[0] - 24) <= 8 && std::abs(c[1] - 32) <= 8 && std::abs(c[2] - 72) <= 8;
}

struct Box {
  s32 l = 1 << 30, t = 1 << 30, r = -1, b = -1;
  void add(s32 x, s32 y) {
    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  }
  bool empty() const { return r < 0; }
  bool inside(s32 x, s32 y) const { return x >= l && x <= r && y >= t && y <= b; }
};

struct Page {
  u32 scene, index, label, page;
  std::string text;
  bool flag;
};

void storyOnTheBundle() {
  constexpr u64 kTicksPerSecond = kxtest::BundleLaunch::kTicksPerSecond;
  const std::string firstPage = firstPageOfTheSource();
  ASSERT_FALSE(firstPage.empty());
  kxtest::BundleLaunch game;
  iOSAppDelegate* d = game.launch(KX_BUNDLE_FOLDER);
  ASSERT_NE(d, nullptr);
  d->applicationDidBecomeActive();
  sAppUnit::get()->addUnit(new uStoryWatch, sAppUnit::LINE_SYSTEM, sAppUnit::MASK_STATIC);
  iOSView* view = d->getView();
  ASSERT_NE(view, nullptr);
  auto image = [&](u32 n) { return game.image(n); };

  // A touch at (x, y) of the picture, held for three frames.
  kxtest::HeldTouch finger{view};
  auto touch = [&](f32 x, f32 y, u32 frame) { finger.press(x, y, frame); };
  enum { WAIT_PROMPT, WAIT_MENU, IN_STORY, IN_COURT } step = WAIT_PROMPT;
  u32 promptAt = 0, menuAt = 0, firstPageAt = 0, removed = 0, choices = 0;
  std::vector<Page> pages;
  u32 clickAt = 0;
  bool uncaptured = false;
  for (u32 i = 0; i < 40000 && step != IN_COURT; ++i) {
    nativeStepClock(kTicksPerSecond / 30);
    d->updateFrame();
    const Seen s = seen();
    const u32 f = s.frame;
    if (finger.update(f)) {
    } else if (step == WAIT_PROMPT && s.screen == Seen::TITLE && s.title == 3) {
      if (!promptAt) promptAt = f;
      if (f > promptAt + 30) {
        touch(480, 200, f);  // the logo
        step = WAIT_MENU;
      }
    } else if (step == WAIT_MENU && s.screen == Seen::TITLE && s.title == 7) {
      if (!menuAt) menuAt = f;
      if (f > menuAt + 12) {
        touch(480, 360, f);  // the first start's new-game button
        step = IN_STORY;
      }
    } else if (step == IN_STORY && s.screen == Seen::SCENARIO && s.running && s.index == 2) {
      // The courtroom's cross-examination is played by its own tests.
      step = IN_COURT;
    } else if (step == IN_STORY && s.screen == Seen::SCENARIO && s.running) {
      const bool fresh = pages.empty() || pages.back().scene != s.scene || pages.back().label != s.label ||
                         pages.back().page != s.page || pages.back().index != s.index;
      if (fresh) clickAt = 0;
      if (s.atPageEnd && fresh) {
        pages.push_back({s.scene, s.index, s.label, s.page, s.text, s.flag});
        if (pages.size() == 1) firstPageAt = f;
        // A click anywhere turns the page, a few frames on (the first page's
        // picture is taken meanwhile).
        clickAt = f + 6;
      } else if (s.atPageEnd && clickAt && f >= clickAt) {
        touch(533, 100, f);
        clickAt = 0;
      } else if (s.choosing) {
        ++choices;
        touch(800, 320, f);  // the second answer, on the right half
      }
    }
    // Two megabytes an image: only those around the first page end stay.
    for (; f > 6 && removed < f - 6; ++removed)
      if (!firstPageAt || removed < firstPageAt || removed > firstPageAt + 4) std::remove(image(removed).c_str());
    // The images the check reads are written: the rest of the story runs uncaptured.
    if (firstPageAt && f >= firstPageAt + 8 && !uncaptured) gStopCapture = uncaptured = true;
  }
  d->applicationWillTerminate();
  delete d;

  ASSERT_NE(promptAt, 0u) << "the title's prompt";
  ASSERT_NE(menuAt, 0u) << "the title's menu";
  ASSERT_FALSE(pages.empty()) << "the story's pages";
  EXPECT_EQ(step, IN_COURT) << "the lobby leads into the courtroom";
  // The first page: scene 0's main script, label 0, the source's text.
  EXPECT_EQ(pages[0].scene, 0u);
  EXPECT_EQ(pages[0].label, 0u);
  EXPECT_EQ(pages[0].page, 0u);
  EXPECT_EQ(pages[0].text, firstPage);
  // Clicks turned every page; the second answer left its flag off; the jump
  // reached scene 1, and its last page led on to the courtroom.
  for (size_t n = 1; n < pages.size(); ++n)
    EXPECT_NE(std::make_tuple(pages[n].scene, pages[n].label, pages[n].page),
              std::make_tuple(pages[n - 1].scene, pages[n - 1].label, pages[n - 1].page))
        << n;
  EXPECT_GE(choices, 1u) << "the choice waited for the click";
  EXPECT_EQ(pages.back().scene, 1u);
  EXPECT_EQ(pages.back().index, 1u);
  for (const Page& p : pages) EXPECT_FALSE(p.flag) << p.scene << " " << p.label << " " << p.page;
  std::vector<std::string> texts;
  for (const Page& p : pages) texts.push_back(p.text);
  bool clock = false;
  for (const std::string& t : texts) clock |= t.find("The clock. A photo") != std::string::npos;
  EXPECT_TRUE(clock) << "the second answer's page";

  // The first page's picture: text pixels on the message window's plate,
  // the speaker's name in its top line, and none elsewhere but the bar's
  // captions.
  Bmp b;
  bool read = false;
  for (u32 n = firstPageAt + 4; n >= firstPageAt && !read; --n) read = b.read(image(n));
  ASSERT_TRUE(read) << image(firstPageAt);
  Box plate;
  for (s32 y = 0; y < b.h; ++y)
    for (s32 x = 0; x < b.w; ++x)
      if (isPlate(b.at(x, y))) plate.add(x, y);
  ASSERT_FALSE(plate.empty()) << "the message window's plate";
  // The backlog and menu buttons carry their captions at the top right, the
  // court record button its own above the plate (the bar layout's points,
  // which the picture's are).
  const Box captions{725, 120, 955, 164}, record{440, 395, 680, 465};
  u32 onPlate = 0, elsewhere = 0;
  Box other;
  for (s32 y = 0; y < b.h; ++y)
    for (s32 x = 0; x < b.w; ++x)
      if (isText(b.at(x, y)) && !captions.inside(x, y) && !record.inside(x, y)) {
        (plate.inside(x, y) ? onPlate : elsewhere) += 1;
        if (!plate.inside(x, y)) other.add(x, y);
      }
  EXPECT_GT(onPlate, 20u) << "plate " << plate.l << "," << plate.t << " - " << plate.r << "," << plate.b;
  u32 name = 0;
  for (s32 y = plate.t; y < plate.t + 30; ++y)
    for (s32 x = plate.l; x <= plate.r; ++x) name += isName(b.at(x, y));
  EXPECT_GT(name, 20u) << "the speaker's name in the plate's top line";
  EXPECT_EQ(elsewhere, 0u) << other.l << "," << other.t << " - " << other.r << "," << other.b;
  for (u32 n = 0; n <= firstPageAt + 8; ++n) std::remove(image(n).c_str());
}

// The page the story was saved at, as a line: scene index label page flag
// and the backlog's block.
std::string savedPage(const Seen& s) {
  return std::to_string(s.scene) + " " + std::to_string(s.index) + " " + std::to_string(s.label) + " " +
         std::to_string(s.page) + " " + (s.flag ? "on" : "off") + " " + s.backlog;
}

// The first run on `user`: a new game, clicks to the first answer of the
// choice and on to the first page of its label; there, once the page end has
// auto-saved, the game loses the focus (as the window does), which writes the
// snapshot into the user folder. What it stood at goes to `record`. The
// snapshot is written only beside a system file, and a first start keeps
// its defaults in memory without one: this player has written it before
// (the title writes it here, as an option change would).
void saveInTheStory(const std::string& user, const std::string& record) {
  constexpr u64 kTicksPerSecond = kxtest::BundleLaunch::kTicksPerSecond;
  kxtest::BundleLaunch game;
  game.userRoot = user.c_str();
  iOSAppDelegate* d = game.launch(KX_BUNDLE_FOLDER);
  ASSERT_NE(d, nullptr);
  d->applicationDidBecomeActive();
  gWriteSystemFile = true;
  gStopCapture = true;  // no image is read
  sAppUnit::get()->addUnit(new uStoryWatch, sAppUnit::LINE_SYSTEM, sAppUnit::MASK_STATIC);
  iOSView* view = d->getView();
  u32 promptAt = 0, menuAt = 0, clickAt = 0;
  kxtest::HeldTouch finger{view};
  auto touch = [&](f32 x, f32 y, u32 frame) { finger.press(x, y, frame); };
  const std::string snapshot = user + "/Documents/kw2/Savedata/kw2_game2.dat";
  std::string atSave;
  bool chose = false;
  for (u32 i = 0; i < 40000 && atSave.empty(); ++i) {
    nativeStepClock(kTicksPerSecond / 30);
    d->updateFrame();
    const Seen s = seen();
    const u32 f = s.frame;
    if (finger.update(f)) {
    } else if (s.screen == Seen::TITLE && s.title == 3 && !menuAt) {
      if (!promptAt) promptAt = f;
      if (f > promptAt + 30) touch(480, 200, f);
    } else if (s.screen == Seen::TITLE && s.title == 7) {
      if (!menuAt) menuAt = f;
      if (f > menuAt + 12) touch(480, 360, f);
    } else if (s.screen == Seen::SCENARIO && s.running) {
      if (s.choosing) {
        touch(200, 320, f);  // the first answer, on the left half
        chose = true;
      } else if (chose && s.label != 0 && s.saved) {
        // Past its auto-save: the focus goes, and the snapshot with it.
        d->applicationWillResignActive();
        for (u32 n = 0; n < 300 && access(snapshot.c_str(), F_OK) != 0; ++n) {
          nativeStepClock(kTicksPerSecond / 30);
          d->updateFrame();
        }
        atSave = savedPage(s);
      } else if (s.atPageEnd) {
        if (!clickAt) clickAt = f + 6;
        if (f >= clickAt) {
          touch(533, 100, f);
          clickAt = 0;
        }
      }
    }
  }
  d->applicationWillTerminate();
  delete d;
  ASSERT_FALSE(atSave.empty()) << "the page after the choice";
  std::string files;
  std::error_code ignored;
  for (const auto& e : std::filesystem::recursive_directory_iterator(user, ignored)) files += e.path().string() + " ";
  ASSERT_EQ(access(snapshot.c_str(), F_OK), 0) << snapshot << " among " << files;
  FILE* out = std::fopen(record.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs(atSave.c_str(), out);
  std::fclose(out);
}

// The second run on the same user folder: the start-up check offers to
// resume, "yes" continues the story at the saved page with the same flag and
// backlog.
void continueTheStory(const std::string& user, const std::string& record) {
  constexpr u64 kTicksPerSecond = kxtest::BundleLaunch::kTicksPerSecond;
  const std::string wanted = KxTestFileRoot::readFile(record);
  ASSERT_FALSE(wanted.empty());
  kxtest::BundleLaunch game;
  game.userRoot = user.c_str();
  iOSAppDelegate* d = game.launch(KX_BUNDLE_FOLDER);
  ASSERT_NE(d, nullptr);
  d->applicationDidBecomeActive();
  gStopCapture = true;  // no image is read
  sAppUnit::get()->addUnit(new uStoryWatch, sAppUnit::LINE_SYSTEM, sAppUnit::MASK_STATIC);
  iOSView* view = d->getView();
  kxtest::HeldTouch finger{view};
  bool offered = false;
  std::string resumed;
  for (u32 i = 0; i < 20000 && resumed.empty(); ++i) {
    nativeStepClock(kTicksPerSecond / 30);
    d->updateFrame();
    const Seen s = seen();
    if (finger.update(s.frame)) {
    } else if (s.resumeOffered && !offered) {
      offered = true;
      finger.press(330, 410, s.frame);  // "yes"
    } else if (s.screen == Seen::SCENARIO && s.running && s.atPageEnd) {
      resumed = savedPage(s);
    } else if (s.screen == Seen::TITLE) {
      break;
    }
  }
  d->applicationWillTerminate();
  delete d;
  ASSERT_TRUE(offered) << "the resume question";
  EXPECT_EQ(resumed.substr(0, resumed.find(' ', 12)), wanted.substr(0, wanted.find(' ', 12)));
  EXPECT_EQ(resumed, wanted) << "the page, the flag and the backlog";
}

// The first page's picture as well: its text on the message window's plate.
TEST(SampleStory, ANewGamePlaysTheStoryByClicksIntoTheCourtroom) {
  KX_EXPECT_IN_CHILD(storyOnTheBundle());
}

}  // namespace

namespace {

// The user folder both runs share. A death test's child runs the test
// program again, so each child names the folder by its parent.
std::string storyUser(bool inChild) {
  return "/tmp/kw2story-" + std::to_string(int(inChild ? getppid() : getpid()));
}

void inStoryUser(void (*run)(const std::string& user, const std::string& record)) {
  const std::string user = storyUser(true);
  std::error_code ignored;
  std::filesystem::create_directories(user, ignored);
  run(user, user + "/saved-page.txt");
}

// Saved in one run, continued in the next on the same user folder.
TEST(SampleStory, TheNextStartResumesAtTheAutoSavedPageWithItsFlagsAndBacklog) {
  KX_EXPECT_IN_CHILD(inStoryUser(&saveInTheStory));
  KX_EXPECT_IN_CHILD(inStoryUser(&continueTheStory));
  std::error_code ignored;
  std::filesystem::remove_all(storyUser(false), ignored);
}

}  // namespace
