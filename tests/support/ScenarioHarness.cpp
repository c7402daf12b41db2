#include "tests/support/ScenarioHarness.h"

#include <chrono>
#include <cstring>
#include <optional>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeSystem.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sAppPad.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObjText.h"
#include "engine/gui/nGUIUtility.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/framework/aAppArea.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/aScenario.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSView.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/support/GameMainFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/shaders/ShaderPackage.h"

// The harness's screen: it does nothing of its own, so the scenario's units
// are all that runs on it.
class aScenarioHarnessScreen : public aAppArea {
  KX_DECLARE_DTI(aScenarioHarnessScreen)
};
KX_DEFINE_DTI(aScenarioHarnessScreen, aAppArea, 0);

namespace kxtest {

namespace {

constexpr u64 kTouchHash = 0x5CE;
constexpr u32 kGuiViewport = 2;  // the viewport the GUI's hit tests take their points in

void appendUtf8(std::string& out, u32 c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool ScenarioHarness::Page::played(const std::string& op, s32 a0, s32 a1) const {
  for (const Sound& s : sounds)
    if (s.op == op && s.args[0] == a0 && s.args[1] == a1) return true;
  return false;
}

ScenarioHarness::ScenarioHarness() = default;

ScenarioHarness::~ScenarioHarness() {
  if (mpMain) {
    onGame([] {
      if (sScenario* scenario = sScenario::get()) scenario->deleteUnits();
    });
    frame();  // the killed units go
  }
  stopGameMain(mpMain, mpGame);
  if (mpView) gameGLView()->setDrawableSize(mDrawable[0], mDrawable[1]);
  delete mpView;
  if (mpDelegate) {
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
    delete mpDelegate;
  }
  native::setGestureSet(1);
  nativeSetResourceRoot(nullptr);
}

bool ScenarioHarness::isAvailable() { return gameGLView() != nullptr; }

bool ScenarioHarness::waitAtPageEnd(u32 page) {
  const u32 limit = 300;
  return runUntil(
             [&] {
               const uScriptPlayer* p = getPlayer();
               const cGUIObjScript* text = p ? p->getScriptObj() : nullptr;
               return p && p->isRunning() && p->mPageNo == page && text &&
                      text->getTypingState() == cGUIObjText::STATE_PAGE && p->mPageClearType == 23 &&
                      p->mRoutineNo == 1 && p->mOnce;
             },
             limit) < limit;
}

bool ScenarioHarness::advancePage() {
  u32 page = 0;
  onGame([&] { page = getPlayer()->mPageNo; });
  for (u32 i = 0; i < 60; ++i) {
    pressPad(0);
    frame();
    bool left = false;
    onGame([&] { left = getPlayer()->mPageNo != page; });
    if (left) return true;
  }
  return false;
}

bool ScenarioHarness::addBundleFiles(const std::vector<std::string>& relatives) const {
  for (const std::string& f : relatives) {
    const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f);
    if (bytes.empty() || !mRoot.write("nativeIOS/" + f, bytes)) return false;
  }
  return true;
}

bool ScenarioHarness::addBundleShaders() const {
  const std::string file = std::string("resource/") + kxtools::SHADER_PACKAGE_FILE;
  const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/" + file);
  return !bytes.empty() && mRoot.write(file, bytes);
}

std::vector<u8> ScenarioHarness::readScreen(s32* w, s32* h) const {
  *w = *h = 0;
  return mpMain ? readBackBuffer(mpMain->getRender(), w, h) : std::vector<u8>{};
}

std::vector<u8> ScenarioHarness::readView(s32* w, s32* h) const {
  s32 bw = 0, bh = 0;
  const std::vector<u8> back = readScreen(&bw, &bh);
  *w = bh;
  *h = bw;
  std::vector<u8> out(back.size());
  // Held landscape (device orientation 3), the view's top-left is the
  // buffer's last column and top row; rows of the buffer count from the bottom.
  for (s32 y = 0; y < *h; ++y)
    for (s32 x = 0; x < *w; ++x)
      std::memcpy(&out[(size_t(y) * size_t(*w) + size_t(x)) * 4],
                  &back[(size_t(bh - 1 - x) * size_t(bw) + size_t(bw - 1 - y)) * 4], 4);
  return out;
}

u32 ScenarioHarness::addScript(const ScriptFixture& script, u32 type) {
  std::vector<ScriptFixture>& rows = mTables[type];
  rows.push_back(script);
  return u32(rows.size() - 1);
}

bool ScenarioHarness::writeFiles() {
  if (!ScriptFixture::writeSystemFiles(nativeFolder(), mOptions.lang)) return false;
  for (const auto& [type, scripts] : mTables) {
    std::vector<std::string> names;
    for (const ScriptFixture& s : scripts) {
      if (!s.writeScript(nativeFolder(), mOptions.lang)) return false;
      names.push_back(s.getName());
    }
    if (!ScriptFixture::writeScriptTable(nativeFolder(), type, names)) return false;
  }
  return true;
}

bool ScenarioHarness::start(const Options& options) {
  if (mpMain || !isAvailable()) return false;
  mOptions = options;
  if (!writeFiles()) return false;
  nativeSetResourceRoot(mOptions.resourceRoot.empty() ? mRoot.path().c_str() : mOptions.resourceRoot.c_str());
  // Without the shell's delegate the platform answers portrait, and the
  // screens lay out for a portrait device: the GUI viewport is a band at the
  // top and what the landscape layouts place below it is never drawn. For
  // frames as the player sees them the delegate reports the device held
  // landscape, as the shell's does, on a 568 x 320 view at twice the pixels
  // (the 1066 x 640 game screen the layouts are made for).
  const bool landscape = mOptions.landscape && !iOSAppDelegate::getFrameworkAppDelegate();
  if (landscape) {
    mpDelegate = new iOSAppDelegate;
    mpDelegate->setDeviceOrientation(3);
    iOSAppDelegate::setFrameworkAppDelegate(mpDelegate);
  }
  // The touches' view; gesture set 3 as the procedure sets it.
  mPointWidth = landscape ? 568.0f : VIEW_WIDTH;
  mpView = new iOSView(mPointWidth, VIEW_HEIGHT, landscape ? 2.0f : 1.0f);
  native::setGestureSet(3);
  // The drawable is the view's pixels, portrait-native as the platform makes
  // it; the renderer reads the screen size from the view, so storage of
  // another shape would leave part of the read-back outside the buffer.
  mDrawable = {gameGLView()->getWidth(), gameGLView()->getHeight()};
  s32 width = 0, height = 0;
  mpView->getViewSize(&width, &height);
  gameGLView()->setDrawableSize(width, height);
  startGameMain(mpMain, mpGame);
  sMobileSkeletonMain* main = mpMain;
  if (mOptions.ownFirstScreen) {
    // Before the first frame, which enters the start-up check.
    mOptions.scenario = false;
    onGame([&] { main->getPad()->getPad().Kind = 3; });
    mPages.clear();
    return true;
  }
  // The harness's screen at once, in place of the start-up check.
  onGame([main] { main->getArea()->changeArea(&aScenarioHarnessScreen::DTI); });
  bool current = false;
  for (u32 i = 0; i < 8 && !current; ++i) {
    frame();
    onGame([&] {
      const cArea* area = main->getArea()->getCurrentArea();
      current = area && area->getDTI() == &aScenarioHarnessScreen::DTI;
    });
  }
  if (!current) return false;
  bool ok = true;
  const bool japanese = mOptions.lang == "jpn";
  onGame([&] {
    sAppGUI* gui = main->getGUI();
    for (u32 i = 0; i < sGUI::LANGUAGE_SETTINGS; ++i) gui->setLanguageIdForProperty(japanese ? 0 : 1, i);
    gui->loadFont(0, ScriptFixture::kFontPath);
    // The pad is fed from outside, each frame, by the harness.
    main->getPad()->getPad().Kind = 3;
    if (!mOptions.scenario) return;
    sScenario* scenario = main->getScenario();
    scenario->createUnits();
    scenario->mState = 1;
    ok = addPanels();
  });
  if (!ok) return false;
  frame();  // the units' setup
  if (mOptions.scenario && mOptions.openWindow) {
    onGame([&] {
      uMsgWndGUI* window = main->getUnit()->getMsgWndGUI().get();
      if (window)
        window->open(true);
      else
        ok = false;
    });
  }
  mPages.clear();
  return ok;
}

bool ScenarioHarness::addPanels() {
  sAppUnit* units = mpMain ? mpMain->getUnit() : nullptr;
  uSubPanelCtrlGUI* ctrl = units ? units->getSubPanelCtrlGUI().get() : nullptr;
  if (!ctrl) return false;
  // The page-clear panel is the controller's: it makes it at its set-up, or
  // kept it from a story start. The button bar the scenario gave it stays;
  // without one the controller gets an empty bar.
  bool ok = true;
  if (!ctrl->getButtonGUI()) {
    auto* buttons = new uSubPanelButtonGUI;
    ok = units->addUnit(buttons, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI);
    if (ok) ctrl->mpButtonGUI.setUnit(buttons);
  }
  return ok;
}

bool ScenarioHarness::play(u32 index, u32 label, s32 type) {
  if (!mpMain || !mOptions.scenario) return false;
  bool ok = false;
  onGame([&] {
    uScriptPlayer* player = getPlayer();
    ok = player && player->setScript(type, index, label, false);
    if (const uBackLogGUI* log = mpMain->getUnit()->getBackLogGUI().get()) mLogNext = log->mLogNext;
    if (sAppSound* sound = mpMain->getSound()) kxtest::soundCalls(sound).clear();
  });
  return ok;
}

// ---- starts through the scenario screens ----

bool ScenarioHarness::startStory(u32 kind, s32 scenarioNo, s32 chapterNo, s32 sceneNo, u32 limit) {
  if (!mpMain) return false;
  sMobileSkeletonMain* main = mpMain;
  // What the title writes before it changes to the pre-jump screen.
  onGame([&] {
    if (sAppSaveData* save = main->getSavedata()) {
      save->mStartRequest = kind;
      save->mStartScenarioNo = scenarioNo;
      save->mStartChapterNo = chapterNo;
      save->mStartSceneNo = sceneNo;
    }
    main->getArea()->changeArea(&aScenarioPreJump::DTI);
  });
  return runStory(limit);
}

bool ScenarioHarness::runStory(u32 limit) {
  if (!mpMain) return false;
  sMobileSkeletonMain* main = mpMain;
  // The kind is read before the start routine clears it.
  bool continued = false;
  onGame([&] {
    const sAppSaveData* save = main->getSavedata();
    continued = save && save->mStartRequest == sAppSaveData::START_CONTINUE;
  });
  // A start may wait on threads other than the loader's (a continue's save
  // read): past the limit in frames it waits the machine's time, as waitUntil,
  // but only while the game is still on its way into the story.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool running = false, onTheWay = true;
  for (u32 i = 0; !running && (i < limit || (onTheWay && std::chrono::steady_clock::now() < giveUp)); ++i) {
    waitForLoads();
    frame();
    onGame([&] {
      cArea* current = main->getArea()->getCurrentArea();
      const auto* area = kxCast<aScenario>(current);
      running = area && area->isInit() && area->getStep() == aScenario::STEP_RUN;
      onTheWay = area || kxCast<aScenarioPreJump>(current);
    });
  }
  if (!running) return false;
  // The story's units are the screen's now: the harness watches them.
  mOptions.scenario = true;
  bool ok = true;
  onGame([&] {
    ok = addPanels();
    if (mOptions.openWindow && !continued) {
      if (uMsgWndGUI* window = main->getUnit()->getMsgWndGUI().get())
        window->open(true);
      else
        ok = false;
    }
    if (const uBackLogGUI* log = main->getUnit()->getBackLogGUI().get()) mLogNext = log->mLogNext;
    if (sAppSound* sound = main->getSound()) kxtest::soundCalls(sound).clear();
  });
  mPages.clear();
  mPageOpen = false;
  return ok;
}

uScriptPlayer* ScenarioHarness::getPlayer() const {
  const sScenario* scenario = mpMain ? mpMain->getScenario() : nullptr;
  return scenario ? scenario->getScriptPlayer(1) : nullptr;
}

void ScenarioHarness::onGame(const std::function<void()>& job) { mpGame->run(job); }

void ScenarioHarness::resignActive() {
  if (!mpMain) return;
  // The harness's main system runs without the framework object, so the
  // game's procedure is made for the event: its reaction reads only the
  // systems' instances. What its framework object sets for the process (the
  // report handler, the product code) is put back after.
  const KxDebugChannel channel = gKxDebugChannel;
  const std::string product = nativeGetProductCode();
  iOSAppProcedureSlots* before = native::getAppProcedure();
  {
    cGameAppProcedure procedure(&sMobileSkeletonMain::DTI, "KW2");
    native::setAppProcedure(&procedure);
    iOSAppDelegate delegate;
    delegate.applicationWillResignActive();
    native::setAppProcedure(before);
  }
  gKxDebugChannel = channel;
  nativeSetProductCode(product.c_str());
}

u32 ScenarioHarness::padBits() const {
  u32 raw = mRawHeld;
  for (u32 e = 0; e < sAppPad::ENTRIES; ++e)
    if ((mHeld | mPressed) & (1u << e)) raw |= sAppPad::ENTRY_MASK[e];
  return raw;
}

void ScenarioHarness::frame() {
  if (!mpMain) return;
  const u32 raw = padBits();
  mPressed = 0;
  sMobileSkeletonMain* main = mpMain;
  onGame([main, raw] { main->getPad()->getPad().mRawBits = raw; });
  runGameFrame(mpMain, mpGame, kGameTicksPerSecond / mFrameRate, [this] { observe(); });
}

void ScenarioHarness::frames(u32 n) {
  for (u32 i = 0; i < n; ++i) frame();
}

u32 ScenarioHarness::runUntil(const std::function<bool()>& done, u32 limit) {
  for (u32 i = 0; i < limit; ++i) {
    frame();
    bool stop = false;
    onGame([&] { stop = done(); });
    if (stop) return i + 1;
  }
  return limit;
}

bool ScenarioHarness::waitUntil(const std::function<bool()>& done, u32 limit) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (u32 i = 0; i < limit || std::chrono::steady_clock::now() < giveUp; ++i) {
    frame();
    bool stop = false;
    onGame([&] { stop = done(); });
    if (stop) return true;
  }
  return false;
}

bool ScenarioHarness::runPages(u32 count, u32 limit) {
  for (u32 i = 0; i < limit && endedPages() < count; ++i) frame();
  return endedPages() >= count;
}

u32 ScenarioHarness::endedPages() const {
  u32 n = 0;
  for (const Page& p : mPages) n += p.ended;
  return n;
}

void ScenarioHarness::holdPad(u32 button, bool on) {
  if (button >= sAppPad::ENTRIES) return;
  mHeld = on ? mHeld | (1u << button) : mHeld & ~(1u << button);
}

void ScenarioHarness::pressPad(u32 button) {
  if (button < sAppPad::ENTRIES) mPressed |= 1u << button;
}

void ScenarioHarness::touchBegan(f32 x, f32 y) {
  const iOSTouch t{kTouchHash, x, y, 0};
  mpView->touchesBegan(&t, 1);
}
void ScenarioHarness::fingersBegan(const std::array<f32, 2>& a, const std::array<f32, 2>& b) {
  const iOSTouch t[2] = {{kTouchHash, a[0], a[1], 0}, {kTouchHash + 1, b[0], b[1], 0}};
  mpView->touchesBegan(t, 2);
}
void ScenarioHarness::fingersMoved(const std::array<f32, 2>& a, const std::array<f32, 2>& b) {
  const iOSTouch t[2] = {{kTouchHash, a[0], a[1], 1}, {kTouchHash + 1, b[0], b[1], 1}};
  mpView->touchesMoved(t, 2);
}
void ScenarioHarness::fingersEnded(const std::array<f32, 2>& a, const std::array<f32, 2>& b) {
  const iOSTouch t[2] = {{kTouchHash, a[0], a[1], 3}, {kTouchHash + 1, b[0], b[1], 3}};
  mpView->touchesEnded(t, 2);
}
void ScenarioHarness::key(u32 code, bool down) { mpView->setKey(code, down); }
void ScenarioHarness::touchMoved(f32 x, f32 y) {
  const iOSTouch t{kTouchHash, x, y, 1};
  mpView->touchesMoved(&t, 1);
}
void ScenarioHarness::touchEnded(f32 x, f32 y) {
  const iOSTouch t{kTouchHash, x, y, 3};
  mpView->touchesEnded(&t, 1);
}

std::array<f32, 2> ScenarioHarness::panelButton(u32 sign) {
  if (sign > 1) return {-1.0f, -1.0f};
  return pointOn([&]() -> HitTarget {
    const cUnitRef<uSubPanelCtrlGUI> ctrl = mpMain->getUnit()->getSubPanelCtrlGUI();
    const uSubPanelPageClearGUI* panel = ctrl ? ctrl->getPageClearGUI() : nullptr;
    return {panel, panel ? panel->mTouch[sign].getTarget() : nullptr};
  });
}

std::array<f32, 2> ScenarioHarness::pointOn(const std::function<HitTarget()>& find) {
  // Found once, on the game thread, before the first point is tried.
  std::optional<HitTarget> found;
  return pointWhere([&](KxPoint at) {
    if (!found) found = find();
    return found->first && found->second && found->first->getHitObjectIdAuto(at) == found->second->getId();
  });
}

std::array<f32, 2> ScenarioHarness::pointWhere(const std::function<bool(KxPoint)>& hit) {
  std::array<f32, 2> none{-1.0f, -1.0f};
  if (!mpMain || !mpView) return none;
  // Every view point a finger could land on (a 4-point grid over twice the
  // view, as the portrait screen maps points past its edge), turned into
  // the touch system's points as the view turns a touch.
  const f32 pointW = mPointWidth, pointH = VIEW_HEIGHT;
  struct Candidate {
    f32 x, y;
    KxPoint at;
  };
  std::vector<Candidate> grid;
  for (f32 y = 0.0f; y < 2.0f * pointH; y += 4.0f)
    for (f32 x = 0.0f; x < 2.0f * pointW; x += 4.0f) {
      f64 tx = 0.0, ty = 0.0;
      mpView->convertTouch(iOSTouch{kTouchHash, x, y, 0}, &tx, &ty);
      grid.push_back({x, y, KxPoint{s32(tx), s32(ty)}});
    }
  f32 sumX = 0.0f, sumY = 0.0f;
  u32 hits = 0;
  onGame([&] {
    for (const Candidate& c : grid)
      if (hit(c.at)) {
        sumX += c.x;
        sumY += c.y;
        ++hits;
      }
  });
  return hits ? std::array<f32, 2>{sumX / f32(hits), sumY / f32(hits)} : none;
}

std::array<f32, 2> ScenarioHarness::viewPointOf(f32 x, f32 y) {
  if (!mpMain || !mpView) return {-1.0f, -1.0f};
  // Layout points are the GUI viewport's: the game's pixels less the
  // viewport's corner.
  KxPoint corner{};
  onGame([&] { corner = nGUI::toViewportPosition(KxPoint{0, 0}, kGuiViewport, 0); });
  const f64 gx = f64(x) - corner.x, gy = f64(y) - corner.y;
  s32 w = 0, h = 0;
  mpView->getViewSize(&w, &h);
  // The view's turn of a touch undone, as the window host undoes it for a
  // mouse on the screen.
  f64 px = 0.0, py = 0.0;
  if (!iOSGLView::screenToView(native::getDeviceOrientation(), w, h, gx, gy, &px, &py)) return {-1.0f, -1.0f};
  const f64 scale = f64(mpView->getContentScale());
  return {f32(px / scale), f32(py / scale)};
}

void ScenarioHarness::setPanel(s32 layout, s32 type) {
  onGame([&] {
    const cUnitRef<uSubPanelCtrlGUI> ctrl = mpMain->getUnit()->getSubPanelCtrlGUI();
    if (uSubPanelPageClearGUI* panel = ctrl ? ctrl->getPageClearGUI() : nullptr) {
      panel->setLayout(layout);
      panel->setPageType(type);
    }
  });
}

// ---- observation, on the game thread after each frame ----

void ScenarioHarness::closePage() {
  if (!mPageOpen) return;
  Page& page = mPages.back();
  const sAppFlag* flags = mpMain->getAppFlag();
  page.readAfter = page.readFlag != NO_READ_FLAG && flags && flags->mReadFlag.is(page.readFlag);
  page.ended = true;
  mPageOpen = false;
}

void ScenarioHarness::observe() {
  if (!mOptions.scenario) return;
  uScriptPlayer* player = getPlayer();
  sAppSound* sound = mpMain->getSound();
  const uBackLogGUI* log = mpMain->getUnit()->getBackLogGUI().get();
  // What this frame logged and played belongs to the page it ran on: a page
  // is logged and cleared in the frame that leaves it.
  if (mPageOpen) {
    Page& page = mPages.back();
    if (log) {
      const s32 next = log->mLogNext;
      for (s32 slot = mLogNext; slot != next; slot = (slot + 1) % s32(uBackLogGUI::LOG_MAX)) {
        const uBackLogGUI::cBackLogInfo& info = log->getInfo(u32(slot));
        page.logged.push_back({info.scriptType, info.index, info.labelNo, info.pageNo, info.nameTag});
      }
    }
    if (sound)
      for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls()) page.sounds.push_back({c.op ? c.op : "", c.args});
  }
  if (log) mLogNext = log->mLogNext;
  if (sound) kxtest::soundCalls(sound).clear();
  const bool running = player && player->isRunning();
  bool left = false;
  if (mPageOpen) {
    const Page& page = mPages.back();
    left = !running || page.scriptType != player->mScriptType || page.index != player->mScriptIndex ||
           page.label != player->mLabelNo || page.page != player->mPageNo;
    if (left) closePage();
  }
  if (!running) return;
  if (!mPageOpen) {
    Page page;
    page.scriptType = player->mScriptType;
    page.index = player->mScriptIndex;
    page.label = player->mLabelNo;
    page.page = player->mPageNo;
    mPages.push_back(std::move(page));
    mPageOpen = true;
    // The frame that left the last page belongs to it: the player's read and
    // skip bits are still that page's, and the next one types from the next frame.
    if (left) return;
  }
  Page& page = mPages.back();
  ++page.frames;
  std::string text;
  for (u32 i = 0; i < player->getDrawCharCount(); ++i) appendUtf8(text, player->getDrawChar(i));
  page.text = text;
  const u32 flag = player->loadFlag();
  page.readBefore |= (flag & uScriptPlayer::FLAG_READ) != 0;
  page.skipped |= (flag & uScriptPlayer::FLAG_SKIP) != 0;
  page.readFlag = player->mReadFlgPageNo;
  const cGUIObjScript* text_ = player->getScriptObj();
  if (text_ && text_->getTypingState() == cGUIObjText::STATE_PAGE && player->mPageClearType != 0)
    page.clearType = player->mPageClearType;
}

}  // namespace kxtest
