#pragma once
// The game's main system run headless with a scenario playing: the script
// fixture's files in a test file root, a quiet screen of the harness's own,
// the scenario's units made by sScenario::createUnits, mState 1 and a label
// started on script player 1. Each frame is one display tick on the stepped
// 30 Hz clock, run on the game thread while this thread executes the frame.
// Input goes in where the game reads it: pad buttons through the pad record
// the pad system fills (a pad fed from outside), touches through the
// headless view, the page-clear panel's signs as touches where its layout
// puts them.
// What player 1 shows is recorded page by page.
//
//   ScenarioHarness h;
//   ScriptFixture s("sce01");
//   s.text("Hi").command(23).page().text("Bye").command(24).page();
//   const u32 row = h.addScript(s);
//   ASSERT_TRUE(h.start());
//   ASSERT_TRUE(h.play(row));
//   h.holdPad(0, true);
//   h.runPages(2, 200);
//   EXPECT_EQ(h.pages()[0].text, "Hi");
//
// Game state is read and changed only inside onGame (or the predicate of
// runUntil), which run on the game thread between frames.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KxTypes.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/ScriptFixture.h"

class cGUIInstance;
struct KxPoint;
class iOSAppDelegate;
class iOSView;
class sMobileSkeletonMain;
class uAppGUI;
class uScriptPlayer;

namespace kxtest {

class GameThread;

class ScenarioHarness {
 public:
  static constexpr u32 NO_READ_FLAG = 0xFFFFFFFFu;
  static constexpr f32 VIEW_WIDTH = 480.0f, VIEW_HEIGHT = 320.0f;

  struct Options {
    std::string lang = "eng";
    // Without the scenario: the same main system and screen, no units, no player.
    bool scenario = true;
    // The message window open at once, as a window command would leave it.
    bool openWindow = true;
    // The game's own first screen, the start-up check, runs from the first
    // frame instead of the harness's quiet screen; no scenario units.
    bool ownFirstScreen = false;
    // Where the game reads its data; empty: the harness's own files.
    std::string resourceRoot;
    // The device held landscape as the shell's delegate reports it, on a
    // 568 x 320 view of twice the pixels, for frames read back with readView
    // (touches then take that view's points).
    bool landscape = false;
  };

  struct BackLogEntry {
    s32 scriptType = 0;
    u32 index = 0, labelNo = 0, pageNo = 0;
    s32 nameTag = 0;
    bool operator==(const BackLogEntry&) const = default;
  };
  struct Sound {
    std::string op;
    std::array<s32, 4> args{};
  };
  // One page of player 1, from the frame it began to the frame its page
  // number, label or script changed (or the player stopped).
  struct Page {
    s32 scriptType = 0;
    u32 index = 0, label = 0, page = 0;
    std::string text;       // the characters typed on it (UTF-8; the player keeps 128)
    u32 clearType = 0;      // the page-end type it waited with; 0 never seen
    u32 readFlag = NO_READ_FLAG;
    bool readBefore = false;  // the player took it as read
    bool readAfter = false;   // its read flag set once it ended
    bool skipped = false;     // the skip bit was seen
    std::vector<BackLogEntry> logged;  // backlog entries added meanwhile
    std::vector<Sound> sounds;         // the sound layer's calls meanwhile
    u32 frames = 0;
    bool ended = false;
    // Whether a call `op` with these first arguments was made.
    bool played(const std::string& op, s32 a0, s32 a1) const;
  };

  ScenarioHarness();
  ~ScenarioHarness();
  ScenarioHarness(const ScenarioHarness&) = delete;
  ScenarioHarness& operator=(const ScenarioHarness&) = delete;

  // Mesa's headless context exists; without it nothing starts.
  static bool isAvailable();

  // Before start: the native folder of the root, for further files; a script
  // to be written there by start, as the next row of script table `type`
  // (answers its row).
  std::string nativeFolder() const { return mRoot.at("nativeIOS"); }
  u32 addScript(const ScriptFixture& script, u32 type = 0);
  // A file below the user root ("Documents/kw2/Savedata/..." is the save
  // folder): written before start as an earlier run left it, read at any time
  // (empty when there is none).
  bool writeUserFile(const std::string& relative, const std::string& bytes) const {
    return mRoot.write(relative, bytes);
  }
  std::string readUserFile(const std::string& relative) const { return mRoot.read(relative); }
  // Before start: files of the sample bundle's native folder (such as
  // "msg/ios_system_eng.gmd") copied into the root's; false for one the
  // bundle lacks.
  bool addBundleFiles(const std::vector<std::string>& relatives) const;
  // Before start: the bundle's shader package, for frames that are read back.
  bool addBundleShaders() const;

  // Writes the files, starts the main system on them and brings the scenario
  // up; false when a step failed.
  bool start(const Options& options);
  bool start() { return start(Options{}); }
  // Label `label` of row `index` of script table `type` on player 1.
  bool play(u32 index, u32 label = 0, s32 type = 0);
  // On the game thread: the sub-panel controller's page-clear panel and
  // button row, for a controller that the scenario's own screen made.
  bool addPanels();

  // ---- starts through the scenario screens ----
  // After start: a story start of `kind` (sAppSaveData::START_*) at a target
  // asked for as the title asks for it, through the pre-jump screen to the
  // scenario screen; then runStory. Kinds that take no target ignore it.
  bool startStory(u32 kind, s32 scenarioNo = 0, s32 chapterNo = 0, s32 sceneNo = 0, u32 limit = 120);
  // Frames until the scenario screen's start has finished and the story runs
  // (for a start the game asked for itself, such as a retry), at most
  // `limit`; then the panels added and, with openWindow, the window opened
  // unless a continue brought it back. The pages start over. False when
  // the story did not come to run.
  bool runStory(u32 limit = 120);

  void frame();
  void frames(u32 n);
  // Display ticks a second of the stepped clock (30 unless told).
  void setFrameRate(u32 perSecond) { mFrameRate = perSecond ? perSecond : 30; }
  // Frames until `done` (on the game thread after each frame) holds, at most
  // `limit`; the frames run.
  u32 runUntil(const std::function<bool()>& done, u32 limit);
  // As runUntil, for a wait on another thread (the storage thread, the
  // loader): past `limit` frames it goes on until 20 s have passed, so a
  // loaded machine does not fail it. Returns whether `done` came to hold.
  bool waitUntil(const std::function<bool()>& done, u32 limit);
  // Frames until player 1 waits, typed out, at the end of page `page` (clear
  // type 23), past the frame its wait took the auto-save in; at most 300.
  bool waitAtPageEnd(u32 page);
  // The advance button pressed a frame at a time until player 1 leaves its
  // page (the wait takes it only once the page has waited long enough); at
  // most 60 frames.
  bool advancePage();
  // Frames until `count` pages have ended, at most `limit`; false when they did not.
  bool runPages(u32 count, u32 limit);
  void onGame(const std::function<void()>& job);
  // What `f` answers, asked on the game thread.
  template <class F>
  auto onGameValue(F f) {
    decltype(f()) out{};
    onGame([&] { out = f(); });
    return out;
  }
  // The platform's resign-active event, between frames on the platform's
  // main thread (this one), through its delegate to the game's procedure.
  void resignActive();

  // Pad buttons by entry of the game's pad table (0 advance, 1 skip, 14 the
  // page touch): held from the next frame on, or for the next frame only.
  void holdPad(u32 button, bool on);
  void pressPad(u32 button);
  // Raw bits of the first pad (sPad's, such as its direction bits) held
  // from the next frame on, beside the entries; 0 lets them go.
  void holdRawPad(u32 bits) { mRawHeld = bits; }
  // The headless view's touch, in view points.
  void touchBegan(f32 x, f32 y);
  void touchMoved(f32 x, f32 y);
  void touchEnded(f32 x, f32 y);
  // Two fingers at once (a pinch), in view points: each call moves both.
  void fingersBegan(const std::array<f32, 2>& a, const std::array<f32, 2>& b);
  void fingersMoved(const std::array<f32, 2>& a, const std::array<f32, 2>& b);
  void fingersEnded(const std::array<f32, 2>& a, const std::array<f32, 2>& b);
  // A key of the window (by its key code) held down or let go, as the
  // window's host hands it to the view.
  void key(u32 code, bool down);
  // A tap: down for two frames, then up and two frames more.
  void tap(f32 x, f32 y) {
    touchBegan(x, y);
    frames(2);
    touchEnded(x, y);
    frames(2);
  }
  // A quick click: down and up before the next frame, then two frames.
  void quickTap(f32 x, f32 y) {
    touchBegan(x, y);
    touchEnded(x, y);
    frames(2);
  }
  // The same at a view point as viewPointOf or pointOn answer it.
  void quickTap(const std::array<f32, 2>& at) { quickTap(at[0], at[1]); }
  void touchBegan(const std::array<f32, 2>& at) { touchBegan(at[0], at[1]); }
  void touchMoved(const std::array<f32, 2>& at) { touchMoved(at[0], at[1]); }
  void touchEnded(const std::array<f32, 2>& at) { touchEnded(at[0], at[1]); }
  void tap(const std::array<f32, 2>& at) { tap(at[0], at[1]); }
  // The view point at the middle of where the page-clear panel's sign 0 or
  // 1 takes touches (its tracked instance, as the panel's own hit test finds
  // it in the current layout); (-1, -1) when the layout has no such sign.
  std::array<f32, 2> panelButton(u32 sign);
  // The view point at the middle of where `gui`'s own hit test finds
  // `target`, both found by `find` on the game thread; (-1, -1) when no
  // point of the view hits it.
  using HitTarget = std::pair<const uAppGUI*, const cGUIInstance*>;
  std::array<f32, 2> pointOn(const std::function<HitTarget()>& find);
  // The view point at the middle of the view points whose touch point
  // `hit` takes, asked on the game thread; (-1, -1) when it takes none.
  std::array<f32, 2> pointWhere(const std::function<bool(KxPoint)>& hit);
  // The page-clear panel laid out as layout `layout` (0, 1 or 3) and given
  // page type `type` (0 hidden), on the game thread.
  void setPanel(s32 layout, s32 type);

  // The pages so far; the last may still run (ended false).
  const std::vector<Page>& pages() const { return mPages; }
  u32 endedPages() const;
  // The back buffer as the last executed frame left it: RGBA, rows from the
  // bottom; its size in w and h.
  std::vector<u8> readScreen(s32* w, s32* h) const;
  // With Options::landscape: the back buffer turned as the player holds the
  // device, RGBA, rows from the top; its size in w and h.
  std::vector<u8> readView(s32* w, s32* h) const;
  // The game thread's objects, for onGame.
  sMobileSkeletonMain* getMain() const { return mpMain; }
  uScriptPlayer* getPlayer() const;

  // The view point a touch must have to land on point (x, y) of the GUI's
  // layouts (the 1066 x 640 space instances are placed in). The view takes
  // touches in its own portrait-native points and turns them as the device
  // is held, so with Options::landscape a layout point is not the view
  // point of the same numbers.
  std::array<f32, 2> viewPointOf(f32 x, f32 y);

 private:
  bool writeFiles();
  void observe();
  void closePage();
  u32 padBits() const;

  KxTestFileRoot mRoot;
  Options mOptions;
  std::map<u32, std::vector<ScriptFixture>> mTables;
  sMobileSkeletonMain* mpMain = nullptr;
  GameThread* mpGame = nullptr;
  iOSView* mpView = nullptr;
  iOSAppDelegate* mpDelegate = nullptr;  // the shell's stand-in, when the test has none
  std::array<s32, 2> mDrawable{};  // the GL view's size before start
  f32 mPointWidth = VIEW_WIDTH;    // the view's width in points
  u32 mHeld = 0, mPressed = 0;  // entry bits
  u32 mRawHeld = 0;             // raw pad bits
  std::vector<Page> mPages;
  bool mPageOpen = false;
  u32 mFrameRate = 30;
  s32 mLogNext = 0;
  u32 mLogNum = 0;
};

}  // namespace kxtest
