/*
 * Drives the title through a state and a sub-state, both set by go: update picks a handler by
 * state, and the handler's switch runs the current step. The top menu leads to the load, episode,
 * option, manual and cloud states, which come back through step 6 of STATE_TOP or end in
 * STATE_LEAVE. Choices made on the way are kept in mDecidedKind, mLeaveKind and mpNextArea and are
 * acted on steps later, once animations, fades and music have finished. The touch flags
 * mFocusHeld, mTouchStarted and mDragAllowed are shared by the states, so they are reset on entry
 * to an input step.
 */
#include "game/menu/aScrnTitleIOS.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamScript.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/framework/uFader.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/aScrnExtraIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSManualGUI.h"
#include "game/menu/uIOSOptionGUI.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uIOSTitleMainGUI.h"
#include "game/menu/uIOSTitleTapScreenGUI.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/aScenarioPreJump.h"
#include "platform/ios/NativeAppCloudStorage.h"

KX_DEFINE_DTI(aScrnTitleIOS, aAppArea, 0);

namespace {

using T = uIOSTitleGUI;
const KxColor kOpaqueBlack(0, 0, 0, 255);
constexpr s32 SE_KIND = 0, SE_DECIDE = 1, SE_START = 12;
constexpr s32 MENU_NEW_GAME = 0, MENU_EPISODES = 1, MENU_CONTINUE = 2;
constexpr s32 ALERT_NO_CLOUD = 1;

// Falls back to a default-constructed buffer when there is no current one, so callers can read the
// fields without a null check.
const cTouchBuffer& touch() {
  static const cTouchBuffer none;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return t ? *t : none;
}

bool isPadCancel() {
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return pad && pad->isTrigger(aScrnTitleIOS::PAD_CANCEL);
}

uMasterFader* master() {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpMasterFader[APP_DISP_M].get() : nullptr;
}
void coverBlack(f32 frames) {
  if (uMasterFader* m = master()) m->request(kOpaqueBlack, 0.0f, 1.0f, frames);
}
void uncover(f32 frames) {
  if (uMasterFader* m = master()) m->request(m->getColor(), 1.0f, 0.0f, frames);
}
void fadeOutMaster(f32 frames) {
  if (sAppFade* fade = sAppFade::get()) fade->fadeOutMaster(frames);
}
bool isFadeBusy() {
  const sAppFade* fade = sAppFade::get();
  return fade && fade->isBusy();
}

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, no);
}
// Gives -1 without a sound system; callers test for a negative number before using it.
s32 titleStreamNo() {
  const sAppSound* sound = sAppSound::get();
  return sound ? sound->getStreamNo(0, aScrnTitleIOS::BGM_TITLE_ROW) : -1;
}
bool isTitleMusicFading() {
  const sAppSound* sound = sAppSound::get();
  const s32 no = titleStreamNo();
  return sound && no >= 0 && sound->isStreamFading(0, no);
}
void stopStreamsFaded() {
  if (sAppSound* sound = sAppSound::get()) sound->stopAllStreamFade(aScrnTitleIOS::STREAM_FADE_MS);
}

// One frame is assumed without the main system, so the springs still settle.
f32 frameDelta() {
  const sMain* main = sMain::get();
  return main ? main->getDeltaTime() : 1.0f;
}

sAppSaveData* saveData() { return sAppSaveData::get(); }

void requestNoSlot() {
  if (sAppSaveData* save = saveData()) save->mCurrentSlot = sAppSaveData::SLOT_NONE;
}

// A missing button counts as idle and as done with its animation, so steps that wait on those do
// not hang, but it never counts as waiting or pressed.
bool isBackIdle(const uBackBtnGUI* back) { return !back || back->mRno == uBackBtnGUI::STEP_IDLE; }
bool isBackWaiting(const uBackBtnGUI* back) { return back && back->mRno == uBackBtnGUI::STEP_WAIT; }
bool isBackPressed(const uBackBtnGUI* back) { return back && (back->mBtnFlags & uBackBtnGUI::BTN_DECIDED); }
bool isBackAnimEnd(const uBackBtnGUI* back) { return !back || !back->mpInstBtn || back->mpInstBtn->isAnimationEnd(); }
void disableBack(uBackBtnGUI* back, bool on) {
  if (!back) return;
  if (on)
    back->mBtnFlags |= uBackBtnGUI::BTN_DISABLED;
  else
    back->mBtnFlags &= ~u32(uBackBtnGUI::BTN_DISABLED);
}

bool isWindowIdle(const uSysMsgGUI* w) { return !w || w->isIdle(); }
// The chosen button once the player has answered, else -1; without a
// window nothing can say yes.
s32 answerOf(const uSysMsgGUI* w) {
  // Button 1 is the refusal in the episode and chapter questions and 0 the consent, so a missing
  // window sends the player back to the list rather than into a scene.
  if (!w) return 1;
  return (w->getFlags() & uSysMsgGUI::FLAG_DECIDED) ? w->getResult() : -1;
}
// Callers pass -1 for a second or third text they do not use. Without a window nothing opens, and
// answerOf then supplies the answer the next step reads.
void ask(uSysMsgGUI* w, s32 message, s32 second, s32 third, s32 windowType) {
  if (!w) return;
  w->open(message, second, windowType, 1, 2, 0);
  w->setSecondParam(third);
}

// The reached row's chapter of every episode: the last set bit wins.
template <class Table>
void readReached(u32 episode, u64 bits, u32* out) {
  // Bits 1011 in binary mark rows 0, 1 and 3, so out is written three times and ends with the
  // chapnum of row 3. With no bit set, out keeps the value it came with.
  cAppParamHolder<Table> table;
  table.load();
  // The smaller of the two counts bounds the loop. It must not exceed 64, as a wider shift of a
  // u64 is undefined.
  const u32 rows = std::min(table.rowCount(), T::CHAPTER_ROWS[episode]);
  for (u32 r = 0; r < rows; ++r)
    if (bits & (u64(1) << r))
      if (const auto* row = table.row(r)) *out = row->chapnum;
}

}  // namespace

// Scales the offset towards zero by k for each frame of dt. With offset 40 and k 0.5, a dt of 1
// leaves 20; a dt of 3 would give a factor of -0.5 and throw it to -20, but the clamp makes it 0.
f32 aScrnTitleIOS::springStep(f32 offset, f32 k, f32 dt) {
  // A long frame must not turn the decay into a push past zero.
  return offset * std::max(0.0f, 1.0f - k * dt);
}

// Catches the units that end does not delete, such as the options and the back button. References
// that read null and units marked fixed are left alone, and the message window is not in the list.
aScrnTitleIOS::~aScrnTitleIOS() {
  for (cUnit* u : {static_cast<cUnit*>(mpMenu.get()), static_cast<cUnit*>(mpLogo.get()),
                   static_cast<cUnit*>(mpTap.get()), static_cast<cUnit*>(mpOption.get()),
                   static_cast<cUnit*>(mpBack.get())})
    if (u && !u->isFix()) u->kill();
}

// ------------------------------------------------------------------ start and end

void aScrnTitleIOS::computeReachedChapters() {
  // Without valid system data the reached chapters stay as they were. The episode and chapter
  // lists take their limits from this array, so it is filled before either can open.
  const sAppSaveData* save = saveData();
  if (!save || !nSaveData::isSystemDataValid()) return;
  readReached<APP_PARAM_CHAPTER00>(0, save->getChapterBits(0), &mReachedChapter[0]);
  readReached<APP_PARAM_CHAPTER01>(1, save->getChapterBits(1), &mReachedChapter[1]);
  readReached<APP_PARAM_CHAPTER02>(2, save->getChapterBits(2), &mReachedChapter[2]);
  readReached<APP_PARAM_CHAPTER03>(3, save->getChapterBits(3), &mReachedChapter[3]);
  readReached<APP_PARAM_CHAPTER04>(4, save->getChapterBits(4), &mReachedChapter[4]);
  readReached<APP_PARAM_CHAPTER05>(5, save->getChapterBits(5), &mReachedChapter[5]);
}

// Creates the units, takes references to those the states use, and leaves the screen black with
// the title stream requested. Every unit is looked up with a null check, and the handlers check
// the references again.
void aScrnTitleIOS::start() {
  sAppSound* sound = sAppSound::get();
  if (sound) sound->releaseIdleStream();
  aAppArea::start();
  sAppUnit* units = sAppUnit::get();
  if (units) {
    units->createSaveDataGUI();
    units->createSaveLoadGUI();
    units->createIOSManualGUI();
  }
  computeReachedChapters();
  if (units) {
    units->createIOSTitleGUI();
    units->createIOSTitleMainGUI();
    units->createIOSTitleTapScreenGUI();
    units->createBackBtnGUI();
    units->createSysMsgGUI();
    mpMenu = units->getIOSTitleGUI();
    mpLogo = units->getIOSTitleMainGUI();
    mpTap = units->getIOSTitleTapScreenGUI();
    mpBack = units->getBackBtnGUI();
    mpSysMsg = units->getSysMsgGUI();
    if (units->isExistLoadingIconGUI())
      if (uLoadingIconGUI* icon = units->getLoadingIconGUI().get()) icon->requestHide(1);
  }
  if (sAppFade* fade = sAppFade::get()) {
    if (uBgFader* bg = fade->mpBgFader.get()) bg->request(KxVector4::ONE, KxVector4::ONE, 0.0f);
    // The screen fader is cleared at once in its own colour, so the master fader below is the one
    // that hides the picture and the one the states lift.
    if (uScrnFader* s = fade->mpScrnFader[APP_DISP_M].get()) {
      const uImagePlaneFilter* f = s->getFilter();
      s->request(f ? uScrnFader::toColor(f->mColor) : kOpaqueBlack, 1.0f, 0.0f, 0.0f);
    }
  }
  // Stays on until step 0 of STATE_TOP finds the menu set up, or until the episode list uncovers
  // itself.
  coverBlack(0.0f);
  if (sound) {
    sound->stopAllStream();
    sound->stopAllSe();
    const s32 no = titleStreamNo();
    // A negative number means there is no title stream to start, and the second test avoids
    // starting one that is already playing.
    if (no >= 0 && !sound->isStreamPlaying(0, no)) sound->playStream(0, no);
  }
  if (sAppCamera* camera = sAppCamera::get()) camera->resetCamera();
  go(STATE_TOP, 0);
  if (units && units->isExistScreenFrameGUI())
    if (uScreenFrameGUI* frame = units->getScreenFrameGUI().get()) frame->setFrameType(1);
  if (sAppFade* fade = sAppFade::get())
    if (uBokehFader* bokeh = fade->mpBokehFader.get()) bokeh->request(bokeh->mValue.x, 0.0f, 0.0f);
}

// Deletes the three title units while the area ends; the destructor deals with what remains.
void aScrnTitleIOS::end() {
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteIOSTitleGUI();
    units->deleteIOSTitleMainGUI();
    units->deleteIOSTitleTapScreenGUI();
  }
  aAppArea::end();
}

// The state is read once per call, so a go made inside a handler normally takes effect on the next
// update.
void aScrnTitleIOS::update() {
  aAppArea::update();
  switch (getState()) {
    case STATE_TOP: updateTop(); break;
    case STATE_LOAD: updateLoad(); break;
    case STATE_EPISODE: updateEpisode(); break;
    case STATE_CHAPTER: updateChapter(); break;
    case STATE_OPTION: updateOption(); break;
    case STATE_MANUAL: updateManual(); break;
    case STATE_CLOUD: updateCloud(); break;
    case STATE_LEAVE: updateLeave(); break;
    case STATE_CANCEL: updateCancel(); break;
    default: break;
  }
}

// ------------------------------------------------------------------ top menu

void aScrnTitleIOS::rebuildMenu() {
  // The mode follows the saves: no valid system data gives the new-game menu, valid system data
  // with slot 0 or 1 valid gives the continue menu, and valid system data alone gives the episode
  // menu. Call it before enterMode, which brings in the menu built here.
  s32 mode = MENU_NEW_GAME;
  if (nSaveData::isSystemDataValid())
    mode = nSaveData::isSlotValid(0) || nSaveData::isSlotValid(1) ? MENU_CONTINUE : MENU_EPISODES;
  if (uIOSTitleGUI* menu = mpMenu.get()) menu->buildMode(mode);
}

// The common way back from the option, manual and cloud states. Step 6 then holds input until the
// entry animation and the fade are over.
void aScrnTitleIOS::enterTopMenu() {
  if (uIOSTitleGUI* menu = mpMenu.get()) {
    menu->enterMode(true);
    menu->setMouseReaction(true);
  }
  go(STATE_TOP, 6);
}

// Step 0 chooses the entry: 1 to 3 play the opening and wait for a tap, 4 and 5 skip to the menu.
// Steps 6 and 7 wait for the menu and read its input, and 9 and 10 carry out the decided panel.
void aScrnTitleIOS::updateTop() {
  uIOSTitleGUI* menu = mpMenu.get();
  uIOSTitleMainGUI* logo = mpLogo.get();
  uIOSTitleTapScreenGUI* tap = mpTap.get();
  sAppArea* area = sAppArea::get();
  const cTouchBuffer& t = touch();
  switch (getSubState()) {
    case 0:
      if (menu && !menu->isSetupDone()) return;
      // Remembers a finger that was already down when the screen came up, so that step 3 does not
      // take its release for a tap.
      mFocusHeld = t.mOn > 0;
      // A request for a given episode bypasses the top menu. The request itself is cleared in step
      // 2 of STATE_EPISODE, which still needs the number.
      if (area && area->mTitlePanelRequest) {
        if (logo) logo->showFinal();
        if (menu) {
          menu->showTitle();
          // An episode past the last opens the first.
          menu->setNowSceNum(area->mTitlePanelNo < EPISODE_NUM ? area->mTitlePanelNo : 0);
        }
        coverBlack(0.0f);
        go(STATE_EPISODE, 2);
        return;
      }
      if (uMasterFader* m = master(); m && m->isCover()) m->request(m->getColor(), 1.0f, 0.0f, 8.0f);
      if (area && area->mTitleMenu) {
        // Cleared as it is used, so the next visit plays the opening unless the flag is set again.
        area->mTitleMenu = 0;
        go(STATE_TOP, 4);
      } else {
        go(STATE_TOP, 1);
      }
      return;
    case 1:
      if (logo) logo->playOpening();
      go(STATE_TOP, 2);
      return;
    case 2:
      // A touch cuts the opening short by putting the logo in its loop. The touch is marked as
      // held, so lifting it does not also start the menu.
      if (t.mTrigger == 1) {
        mFocusHeld = true;
        if (logo) logo->playLoop();
      } else if (logo && logo->isBusy()) {
        return;
      }
      if (tap) {
        tap->setPlay(true);
        tap->setShown(true);
      }
      go(STATE_TOP, 3);
      return;
    case 3:
      if (isPadCancel()) {
        go(STATE_CANCEL, 0);
      } else if (t.mRelease == 1 && mFocusHeld) {
        // Swallows the release of a touch that began earlier. This branch comes before the tap
        // test, so a tap reported in the same frame is ignored too and the player has to tap
        // afresh.
        mFocusHeld = false;
      } else if (t.mTap && !mFocusHeld) {
        playSe(SE_START);
        // The saves are looked at here rather than in start, and before enterMode, so the entering
        // menu already has the right panels.
        rebuildMenu();
        if (menu) {
          menu->enterMode(true);
          menu->setMouseReaction(true);
        }
        if (logo) logo->startFade();
        if (tap) {
          tap->pause();
          tap->setShown(false);
        }
        go(STATE_TOP, 6);
      }
      return;
    case 4:
      if (logo) logo->showFinal();
      go(STATE_TOP, 5);
      return;
    case 5:
      if (logo && logo->isBusy()) return;
      rebuildMenu();
      enterTopMenu();
      return;
    case 6:
      // Both flags are cleared once everything has come to rest, so a touch begun during the
      // animation cannot decide a panel in step 7.
      if ((menu && menu->isTransitionPlaying()) || isFadeBusy()) return;
      mFocusHeld = false;
      mTouchStarted = false;
      go(STATE_TOP, 7);
      return;
    case 7:
      menuInput();
      return;
    case 9: {
      // The panel's own animation ends first; then the chosen kind starts its leaving animation,
      // cover or music fade, and step 10 waits for whichever were started.
      if (menu && !menu->isPanelAnimEnd()) return;
      switch (mDecidedKind) {
        case T::KIND_CONTINUE:
          if (menu) menu->playModeLeave(false);
          break;
        case T::KIND_EPISODES:
          // The episode list is built behind this cover and lifts it itself in step 1 of
          // STATE_EPISODE. The load branch above needs no cover.
          coverBlack(6.0f);
          if (menu) menu->playModeLeave(false);
          break;
        case T::KIND_EXTRAS:
          if (sAppSaveData* save = saveData()) save->setNotice(sAppSaveData::NOTICE_TITLE, 1);
          fadeOutMaster(8.0f);
          stopStreamsFaded();
          break;
        default:
          coverBlack(6.0f);
          if (logo) logo->playClosing();
          if (menu) menu->playModeLeave(false);
          break;
      }
      go(STATE_TOP, 10);
      return;
    }
    case 10:
      // Anything the decided kind did not start reads as finished, so one test serves all the
      // kinds.
      if ((menu && menu->isTransitionPlaying()) || isFadeBusy() || isTitleMusicFading()) return;
      switch (mDecidedKind) {
        case T::KIND_CONTINUE:
          if (sAppUnit* units = sAppUnit::get())
            if (uSaveLoadGUI* load = units->getSaveLoadGUI().get())
              load->open(uSaveLoadGUI::MODE_LOAD, 0, true, true, uSaveLoadGUI::SLOT_NONE, false, false, false);
          if (menu) menu->playToSaveLoad();
          go(STATE_LOAD, 0);
          break;
        case T::KIND_EPISODES:
          if (uBackBtnGUI* back = mpBack.get()) back->open(true);
          go(STATE_EPISODE, 1);
          break;
        case T::KIND_EXTRAS:
          if (area) {
            area->sArea::request(&aScrnExtraIOS::DTI);
            go(STATE_LEAVE, 0);
          } else {
            // Without an area system there is no screen to switch to, so the menu comes back
            // instead of waiting in STATE_LEAVE.
            rebuildMenu();
            enterTopMenu();
          }
          break;
        default:
          if (sAppSaveData* save = saveData()) {
            // A new game belongs to no slot. Slot and start request are written before the switch
            // is asked for in STATE_LEAVE.
            save->mCurrentSlot = sAppSaveData::SLOT_NONE;
            save->mStartRequest = sAppSaveData::START_NEW_GAME;
          }
          mLeaveKind = LEAVE_AREA;
          mpNextArea = &aScenarioPreJump::DTI;
          go(STATE_LEAVE, 0);
          break;
      }
      return;
    default:
      return;
  }
}

// Goes through the panels, then the side buttons, and lets one decision per frame through. A
// finger that is down moves the focus, and its release decides what lies under it, so sliding off
// before lifting cancels.
void aScrnTitleIOS::menuInput() {
  uIOSTitleGUI* menu = mpMenu.get();
  if (!menu) return;
  const cTouchBuffer& t = touch();
  // Nothing reacts until a touch has begun in this step, which keeps the release of an older touch
  // from deciding.
  if (t.mTrigger == 1) mTouchStarted = true;
  bool decided = false, focused = false;
  for (u32 i = 0; i < T::PANEL_NUM; ++i) {
    if (!decided && menu->isPanelHit(i) && mTouchStarted) {
      if (t.mOn == 1) {
        menu->setPanelFocus(i, true);
        // The cursor is set when the finger arrives, not while it rests. If panel 1 is touched for
        // three frames, the call is made in the first; sliding off and back makes it again,
        // because mFocusHeld was false in between.
        if (!(menu->getNowPanel() == s32(i) && mFocusHeld)) menu->setNowPanel(s32(i));
        focused = true;
      } else if (t.mRelease == 1) {
        playSe(SE_DECIDE);
        menu->setNowPanel(s32(i));
        // Kept because steps 9 and 10 choose their action by the kind after the panel's animation
        // has run.
        mDecidedKind = menu->getPanel(i).kind;
        menu->decidePanel();
        go(STATE_TOP, 9);
        decided = true;
        focused = true;
      } else {
        menu->setPanelFocus(i, false);
      }
    } else {
      menu->setPanelFocus(i, false);
    }
  }
  if (!decided && mTouchStarted) {
    struct Side {
      bool (T::*hit)() const;
      void (T::*focus)(bool);
      void (T::*decide)();
      u8 state;
    };
    // Pairs each side button's hit test, focus and decision with the state it opens, so one loop
    // handles them alike. A new side button needs a row here and a case in update.
    static constexpr Side sides[] = {
        {&T::isOptionButtonHit, &T::setOptionButtonFocus, &T::decideOptionButton, STATE_OPTION},
        {&T::isManualButtonHit, &T::setManualButtonFocus, &T::decideManualButton, STATE_MANUAL},
        {&T::isCloudButtonHit, &T::setCloudButtonFocus, &T::decideCloudButton, STATE_CLOUD},
    };
    for (const Side& s : sides) {
      if (!decided && (menu->*s.hit)() && t.mOn == 1) {
        (menu->*s.focus)(true);
        // The side buttons share one cursor value, so sliding straight from one to the next does
        // not set the cursor again.
        if (!(menu->getNowPanel() == T::CURSOR_SIDE && mFocusHeld)) menu->setNowPanel(T::CURSOR_SIDE);
        focused = true;
      } else if (!decided && (menu->*s.hit)() && t.mRelease == 1) {
        playSe(SE_DECIDE);
        (menu->*s.decide)();
        go(s.state, 0);
        decided = true;
        focused = true;
      } else {
        (menu->*s.focus)(false);
      }
    }
  }
  // Stored after both loops, since they compare against the value of the previous frame.
  mFocusHeld = focused;
}

// ------------------------------------------------------------------ load

void aScrnTitleIOS::updateLoad() {
  // Runs 0, then 2 while the load screen is open, and from there 3 for a loaded game or 1 for the
  // way back to the menu.
  uIOSTitleGUI* menu = mpMenu.get();
  switch (getSubState()) {
    case 0:
      if (uBackBtnGUI* back = mpBack.get()) back->open(true);
      go(STATE_LOAD, 2);
      return;
    case 2: {
      sAppUnit* units = sAppUnit::get();
      const uSaveLoadGUI* load = units ? units->getSaveLoadGUI().get() : nullptr;
      // The result is read once the load screen is idle again. If that screen is missing, the step
      // acts as if the player had gone back.
      if (load && load->getState() != uSaveLoadGUI::STATE_IDLE) return;
      const s32 result = load ? load->getResult() : uSaveLoadGUI::RESULT_BACK;
      switch (result) {
        case uSaveLoadGUI::RESULT_LOADED:
          coverBlack(6.0f);
          go(STATE_LOAD, 3);
          break;
        case uSaveLoadGUI::RESULT_TITLE:
        case uSaveLoadGUI::RESULT_BACK:
        // Only a system-file screen ends with this; from the load screen it
        // can only mean nothing was loaded, so the menu takes it like a back.
        case uSaveLoadGUI::RESULT_SYSTEM_WRITTEN:
          // The slots are checked again, since their validity decides which menu is built.
          rebuildMenu();
          go(STATE_LOAD, 1);
          break;
        case uSaveLoadGUI::RESULT_RESET:
          if (sAppArea* area = sAppArea::get()) area->requestCheckThenTitle();
          go(STATE_LEAVE, 0);
          break;
        default:
          break;
      }
      return;
    }
    case 1:
      if (menu && menu->isTransitionPlaying()) return;
      go(STATE_TOP, 6);
      return;
    case 3:
      if (isFadeBusy()) return;
      // The start request is set once the screen is black, and aScenarioPreJump is entered through
      // STATE_LEAVE after the music has faded.
      if (sAppSaveData* save = saveData()) save->mStartRequest = sAppSaveData::START_CONTINUE;
      mLeaveKind = LEAVE_AREA;
      mpNextArea = &aScenarioPreJump::DTI;
      go(STATE_LEAVE, 0);
      return;
    default:
      return;
  }
}

// ------------------------------------------------------------------ episodes

void aScrnTitleIOS::updateEpisode() {
  // Enters at 1 from the top menu or at 2 from an episode request, and both wait in 3 before input
  // in 0. A decided item goes through 6 to the chapter list or to the question in 7 and 8; a page
  // turn runs 10 and 11; the back button runs 12 and 4.
  uIOSTitleGUI* menu = mpMenu.get();
  uBackBtnGUI* back = mpBack.get();
  uSysMsgGUI* window = mpSysMsg.get();
  sAppArea* area = sAppArea::get();
  switch (getSubState()) {
    case 1:
      if (menu) {
        menu->setNowSceNum(0);
        menu->openEpisodeItems(mReachedChapter[0]);
      }
      uncover(8.0f);
      // A finger still down from the menu must not start a drag; dragEpisode allows one again when
      // mOld reads 0.
      mDragAllowed = mTouchStarted = false;
      go(STATE_EPISODE, 3);
      return;
    case 2: {
      if (menu && menu->isTransitionPlaying()) return;
      if (back) back->open(true);
      const u32 episode = area ? area->mTitlePanelNo : 0;
      if (menu) menu->openEpisodeItems(episode < EPISODE_NUM ? mReachedChapter[episode] : 0);
      uncover(8.0f);
      mDragAllowed = mTouchStarted = false;
      // Cleared last, because the episode number is read from it just above.
      if (area) area->mTitlePanelRequest = area->mTitlePanelNo = 0;
      go(STATE_EPISODE, 3);
      return;
    }
    case 3:
      if ((menu && menu->isTransitionPlaying()) || isFadeBusy()) return;
      mFocusHeld = false;
      go(STATE_EPISODE, 0);
      return;
    case 0:
      episodeInput();
      return;
    case 6:
      if (menu && !menu->isEpisodeItemsAnimEnd()) return;
      if (menu && menu->getEpisodeItem(u32(menu->getNowScenPanel())).kind == T::ITEM_CHAPTERS) {
        menu->openChapterList();
        // The cursor is capped to the last episode before it indexes the array of reached
        // chapters.
        menu->buildChapterList(mReachedChapter[std::min(menu->getNowSceNum(), EPISODE_NUM - 1)]);
        go(STATE_CHAPTER, 0);
      } else {
        ask(window, MSG_EPISODE, MSG_EPISODE_NOTE, -1, 3);
        disableBack(back, true);
        go(STATE_EPISODE, 7);
      }
      return;
    case 7: {
      // Answer 1 refuses: the item returns to its normal look and the back button works again.
      // Answer 0 starts the fade towards the scene. While there is no answer the step repeats.
      const s32 answer = answerOf(window);
      if (answer == 1) {
        if (window) window->forceClose(true);
        if (menu) menu->playEpisodeItemSequence(u32(menu->getNowScenPanel()), T::SEQ_NORMAL);
        disableBack(back, false);
        mFocusHeld = false;
        go(STATE_EPISODE, 0);
      } else if (answer == 0) {
        if (window) window->forceClose(true);
        fadeOutMaster(6.0f);
        go(STATE_EPISODE, 8);
      }
      return;
    }
    case 8:
      if (menu && menu->isTransitionPlaying()) return;
      if (menu && menu->getEpisodeItem(u32(menu->getNowScenPanel())).kind != T::ITEM_START) return;
      if (sAppSaveData* save = saveData()) save->mStartRequest = sAppSaveData::START_SCENE;
      // Makes updateLeave call startEpisode, so the jump is requested after the title music has
      // faded out.
      mLeaveKind = LEAVE_EPISODE;
      go(STATE_LEAVE, 0);
      return;
    case 10:
      if (settleEpisodeScroll()) go(STATE_EPISODE, 11);
      return;
    case 11:
      // A finger that is still down after a turn cannot drag on to the next page: dragging stays
      // off until mOld reads 0.
      mFocusHeld = mDragAllowed = false;
      if (back) back->setActive(true);
      go(STATE_EPISODE, 0);
      return;
    case 12:
      // Repeated on each pass while the button's press animation plays, so it cannot be pressed a
      // second time before the screen goes.
      disableBack(back, true);
      if (!isBackAnimEnd(back)) return;
      if (menu) menu->playEpisodeItemSequence(u32(menu->getNowScenPanel()), T::SEQ_NORMAL);
      returnToTop();
      return;
    case 4:
      // The menu is swapped behind the black screen; uncovering earlier would show the change.
      if ((menu && menu->isTransitionPlaying()) || isFadeBusy()) return;
      rebuildMenu();
      if (menu) {
        menu->enterMode(true);
        menu->setMouseReaction(true);
      }
      uncover(8.0f);
      go(STATE_TOP, 6);
      return;
    default:
      return;
  }
}

// Handles the back button first, then a drag under way, then the items and arrows, and starts a
// drag when nothing was hit. While the button is in any step but waiting, touches are ignored.
void aScrnTitleIOS::episodeInput() {
  uIOSTitleGUI* menu = mpMenu.get();
  uBackBtnGUI* back = mpBack.get();
  if (!menu) return;
  if (!isBackWaiting(back)) {
    if (isBackPressed(back)) {
      back->close();
      go(STATE_EPISODE, 12);
    }
    return;
  }
  // A drag owns the touch once the finger has moved the carousel; until
  // then a touch that lands on an item or an arrow is theirs, though the
  // parts learn of the hit a frame after the touch began.
  if (mTouchStarted && mDragOffset != 0.0f) {
    if (mDragOffset != 0.0f) {
      menu->setArrowEnable(false);
      if (back) back->setActive(false);
    }
    dragEpisode();
    mFocusHeld = false;
    return;
  }
  const cTouchBuffer& t = touch();
  bool hit = false, decided = false;
  // Undoes the disabling done during a drag or a page turn.
  menu->setArrowEnable(true);
  if (back) back->setActive(true);
  for (u32 i = 0; i < T::EPISODE_ITEM_NUM && !decided; ++i) {
    if (!menu->isEpisodeItemHit(i)) {
      menu->setEpisodeItemFocus(i, false);
    } else if (t.mOn == 1) {
      menu->setEpisodeItemFocus(i, true);
      if (!(menu->getNowScenPanel() == s32(i) && mFocusHeld)) menu->setNowScenPanel(s32(i));
      hit = true;
    } else if (t.mRelease == 1) {
      playSe(SE_DECIDE);
      menu->setNowScenPanel(s32(i));
      menu->decideEpisodeItem();
      // The back button stays off through the item's animation; the refusal in step 7 or the
      // opened chapter list turns it on again.
      disableBack(back, true);
      go(STATE_EPISODE, 6);
      decided = hit = true;
    } else {
      menu->setEpisodeItemFocus(i, false);
    }
  }
  for (u32 side = 0; side < 2 && !decided; ++side) {
    if (!menu->isArrowHit(side)) continue;
    if (t.mOn == 1) {
      if (!(menu->getNowScenPanel() == T::CURSOR_ARROWS && mFocusHeld)) menu->setNowScenPanel(T::CURSOR_ARROWS);
      hit = true;
    } else if (t.mRelease == 1) {
      if (side == 0)
        scrollEpisodeLeft();
      else
        scrollEpisodeRight();
      // Entered even when there was no page to turn: step 10 then just settles whatever offset is
      // left.
      go(STATE_EPISODE, 10);
      decided = hit = true;
    }
  }
  if (hit) {
    mFocusHeld = true;
  } else {
    dragEpisode();
    mFocusHeld = false;
  }
}

// Turns the finger's travel into the carousel's offset and turns a page past half the distance
// from getScrollPos, or on a flick. Released short of that, the offset springs back to zero.
void aScrnTitleIOS::dragEpisode() {
  uIOSTitleGUI* menu = mpMenu.get();
  if (!menu) return;
  const cTouchBuffer& t = touch();
  const f32 w = menu->getScrollPos();
  if (t.mOld == 0) {
    mDragAllowed = true;
    mTouchStarted = false;
  }
  if (t.mOn == 1 && mDragAllowed) {
    if (!mTouchStarted) {
      // The start point is taken on the first dragged frame, so the offset begins at 0 instead of
      // jumping to the finger's position.
      mTouchStarted = true;
      mDragStart = t.mCurrent.x;
    }
    mDragOffset = t.mCurrent.x - mDragStart;
    // With a distance of 600 the limit is 300: an offset of 310 turns left and one of -310 turns
    // right, while exactly 300 does not turn.
    if (mDragOffset > w * 0.5f) {
      scrollEpisodeLeft();
      go(STATE_EPISODE, 10);
    } else if (mDragOffset < -w * 0.5f) {
      scrollEpisodeRight();
      go(STATE_EPISODE, 10);
    }
  } else if (t.mLeft == 1) {
    scrollEpisodeRight();
    go(STATE_EPISODE, 10);
  } else if (t.mRight == 1) {
    scrollEpisodeLeft();
    go(STATE_EPISODE, 10);
  } else {
    // The spring alone would approach zero without reaching it. The exact 0 below one unit
    // matters, because episodeInput keeps items and arrows from reacting while a started drag has
    // a nonzero offset.
    mDragOffset = std::fabs(mDragOffset) >= 1.0f ? springStep(mDragOffset, DRAG_SPRING, frameDelta()) : 0.0f;
  }
  menu->setScrollPos(mDragOffset);
}

// Shared end of both turns: places the carousel, blocks the arrows and the back button until it
// settles, and fills the items for the new episode. It uses the menu unchecked, so callers must
// have tested it.
void aScrnTitleIOS::afterTurn() {
  uIOSTitleGUI* menu = mpMenu.get();
  menu->setScrollPos(mDragOffset);
  menu->setArrowEnable(false);
  if (uBackBtnGUI* back = mpBack.get()) back->setActive(false);
  const u32 episode = menu->getNowSceNum();
  menu->setNowSceNum(episode);
  menu->setEpisodeItems(mReachedChapter[std::min(episode, EPISODE_NUM - 1)]);
}

bool aScrnTitleIOS::scrollEpisodeLeft() {
  uIOSTitleGUI* menu = mpMenu.get();
  if (!menu || !menu->moveEpisodeLeft()) return false;
  // The offset is moved by one page so the motion carries on from the finger. At a distance of
  // 600, a drag of 310 becomes -290, and settleEpisodeScroll brings that to 0. When
  // moveEpisodeLeft refuses, the offset is untouched.
  mDragOffset -= menu->getScrollPos();
  afterTurn();
  return true;
}

bool aScrnTitleIOS::scrollEpisodeRight() {
  uIOSTitleGUI* menu = mpMenu.get();
  if (!menu || !menu->moveEpisodeRight()) return false;
  mDragOffset += menu->getScrollPos();
  afterTurn();
  return true;
}

bool aScrnTitleIOS::settleEpisodeScroll() {
  // Judged before the spring moves, so the frame that brings the offset under 1 still returns
  // false and the next one sets it to 0 and returns true.
  const bool settled = std::fabs(mDragOffset) < 1.0f;
  mDragOffset = settled ? 0.0f : springStep(mDragOffset, SETTLE_SPRING, frameDelta());
  if (uIOSTitleGUI* menu = mpMenu.get()) menu->setScrollPos(mDragOffset);
  return settled;
}

void aScrnTitleIOS::returnToTop() {
  // Step 4 waits for the fade requested here before it rebuilds the menu.
  go(STATE_EPISODE, 4);
  fadeOutMaster(6.0f);
}

// Looks up the jump target in the table by the episode under the cursor, or in row 0 without a
// menu. The slot is released before the jump, and no jump is requested if the row or the area
// system is missing.
void aScrnTitleIOS::startEpisode() {
  cAppParamHolder<APP_PARAM_ID_JUMPSCE> table;
  table.load();
  requestNoSlot();
  const uIOSTitleGUI* menu = mpMenu.get();
  const auto* row = table.row(menu ? menu->getNowSceNum() : 0);
  sAppArea* area = sAppArea::get();
  if (area && row) area->jumpScenario(s32(row->sce), s32(row->chap), s32(row->scene));
}

// ------------------------------------------------------------------ chapters

void aScrnTitleIOS::startChapter() {
  // Reads the row that chapterInput stored when the item was decided. The slot was already
  // released when the player agreed in updateChapter.
  const uIOSTitleGUI* menu = mpMenu.get();
  sAppArea* area = sAppArea::get();
  if (!menu || !area) return;
  const u32 row = menu->getNowChapNum();
  area->jumpScenarioNew(s32(u8(menu->getNowSceNum())), s32(menu->getChapNum(row)), s32(menu->getSceneNum(row)));
}

// Steps 0 and 2 bring the list in, 3 takes input, 5 to 8 ask about the chosen chapter, 9 and 1 go
// back to the episode items, and 11 leaves for the chapter.
void aScrnTitleIOS::updateChapter() {
  uIOSTitleGUI* menu = mpMenu.get();
  uBackBtnGUI* back = mpBack.get();
  uSysMsgGUI* window = mpSysMsg.get();
  switch (getSubState()) {
    case 0:
      if (menu && menu->isTransitionPlaying()) return;
      go(STATE_CHAPTER, 2);
      return;
    case 2:
      // slideChapterList is called once per update until it reports that the list has arrived.
      if (menu && !menu->slideChapterList()) return;
      disableBack(back, false);
      mDragAllowed = mTouchStarted = false;
      if (sAppGesture* gesture = sAppGesture::get())
        if (cTouchBuffer* g = gesture->getTouchBuffer()) g->mDecaySpeed = 2.0f;
      mFocusHeld = false;
      go(STATE_CHAPTER, 3);
      return;
    case 3:
      chapterInput();
      return;
    case 5:
      disableBack(back, true);
      if (menu && !menu->isChapterItemsAnimEnd()) return;
      ask(window, MSG_CHAPTER, MSG_CHAPTER_NOTE, MSG_CHAPTER_NOTE2, 3);
      go(STATE_CHAPTER, 6);
      return;
    case 6:
      // The window keeps its answer for one frame only: take it at once.
      if (answerOf(window) < 0) return;
      // The switch has already been taken, so go alone would reach step 7 on the next update, when
      // the answer is gone. Falling through reads it in this same call.
      go(STATE_CHAPTER, 7);
      [[fallthrough]];
    case 7: {
      const s32 answer = answerOf(window);
      if (answer == 1) {
        if (window) window->forceClose(true);
        go(STATE_CHAPTER, 8);
      } else if (answer == 0) {
        if (window) window->forceClose(true);
        fadeOutMaster(8.0f);
        requestNoSlot();
        go(STATE_CHAPTER, 11);
      }
      return;
    }
    case 8:
      // Input resumes after the window has closed, with the back button off until then.
      if (!isWindowIdle(window)) return;
      disableBack(back, false);
      mFocusHeld = false;
      go(STATE_CHAPTER, 3);
      return;
    case 9:
      disableBack(back, true);
      if (!isBackAnimEnd(back)) return;
      if (back) {
        // Reopened for the episode items but disabled again at once; step 1 enables it when the
        // list has finished closing.
        back->open(false);
        disableBack(back, true);
      }
      if (menu) menu->closeChapterList();
      go(STATE_CHAPTER, 1);
      return;
    case 1:
      if (menu && menu->isTransitionPlaying()) return;
      if (menu) menu->playEpisodeItemSequence(u32(menu->getNowScenPanel()), T::SEQ_NORMAL);
      disableBack(back, false);
      go(STATE_EPISODE, 3);
      return;
    case 11:
      if (!isWindowIdle(window)) return;
      mLeaveKind = LEAVE_CHAPTER;
      // startChapter makes its own request, so no area is left for updateLeave to switch to.
      mpNextArea = nullptr;
      go(STATE_LEAVE, 0);
      return;
    default:
      return;
  }
}

// Lets the list scroll first and then looks for an item to focus or decide, so a touch that has
// turned into a scroll cannot also choose a chapter.
void aScrnTitleIOS::chapterInput() {
  uIOSTitleGUI* menu = mpMenu.get();
  uBackBtnGUI* back = mpBack.get();
  if (!menu) return;
  if (!isBackWaiting(back)) {
    if (isBackPressed(back)) go(STATE_CHAPTER, 9);
    return;
  }
  const bool moving = scrollChapterList();
  const cTouchBuffer& t = touch();
  bool decided = false, focused = false;
  for (u32 i = 0; i < T::CHAPTER_ITEM_NUM; ++i) {
    if (moving || decided) {
      menu->setChapterItemFocus(i, false);
    } else if (menu->isTitleBarHit()) {
      // Here mDragAllowed means that the touch is no longer a tap. A touch on the title bar sets
      // it, and scrollChapterList then reports movement until a new touch begins, so items passing
      // under the bar are not chosen.
      mDragAllowed = true;
      menu->setChapterItemFocus(i, false);
    } else if (menu->isChapterItemHit(i)) {
      if (t.mOn == 1) {
        menu->setChapterItemFocus(i, true);
        if (!(menu->getNowChapNum() == i && mFocusHeld)) menu->setNowChapNum(i);
        focused = true;
      } else if (t.mRelease == 1) {
        playSe(SE_DECIDE);
        menu->setNowChapNum(i);
        menu->decideChapterItem();
        go(STATE_CHAPTER, 5);
        decided = focused = true;
      } else {
        menu->setChapterItemFocus(i, false);
      }
    } else {
      menu->setChapterItemFocus(i, false);
    }
  }
  mFocusHeld = focused;
}

// Moves the list and returns whether the touch counts as scrolling. The caller must have checked
// the menu.
bool aScrnTitleIOS::scrollChapterList() {
  uIOSTitleGUI* menu = mpMenu.get();
  const cTouchBuffer& t = touch();
  const f32 pos = menu->getListScroll();
  const sAppCamera* camera = sAppCamera::get();
  // The resting positions run from 0 down to -range: a list 1000 high on a screen of 640 has a
  // range of 360 and rests between 0 and -360.
  const f32 range = menu->getListHeight() - (camera ? f32(camera->mGameHeight) : 0.0f);
  if (t.mTrigger == 1) mDragAllowed = false;
  // A list that fits on the screen stays where it is, though a long stroke on it still stops the
  // touch from being a tap.
  if (range <= 0.0f) {
    menu->setListScroll(pos);
  } else {
    sAppGesture* gesture = sAppGesture::get();
    cTouchBuffer* g = gesture ? gesture->getTouchBuffer() : nullptr;
    // A held finger moves the list by its travel in this frame; afterwards the average move
    // carries it on.
    f32 d = pos + (t.mOn == 1 ? t.mFrameMove.y : t.mAverageMove.y);
    bool out;
    if (d < -LIST_OVERSCROLL - range) {
      if (g) g->clearMoveBuffer();
      d = -LIST_OVERSCROLL - range;
      out = true;
    } else if (d > LIST_OVERSCROLL) {
      if (g) g->clearMoveBuffer();
      d = LIST_OVERSCROLL;
      out = true;
    } else {
      // The margin of 0.1 keeps a list resting at its end from counting as outside through
      // rounding.
      out = d < -0.1f - range || d > 0.1f;
    }
    if (out) mDragAllowed = true;
    // Once released, a list beyond its end returns by a fixed step and is stopped at the edge.
    // With a range of 360 and a step of 3, -365 goes to -362 and then to -360, not -359.
    if (t.mOn == 0) {
      const f32 step = LIST_SPRING * frameDelta();
      if (d < -range)
        d = std::min(d + step, -range);
      else if (d > 0.0f)
        d = std::max(d - step, 0.0f);
    }
    menu->setListScroll(d);
    if (out) return true;
  }
  // The flag keeps this decision for the rest of the touch, so moving the finger back to where it
  // began does not make it a tap again.
  if (std::fabs(t.mMoveSincePress.y) > LIST_TAP_TRAVEL) {
    mDragAllowed = true;
    return true;
  }
  return mDragAllowed;
}

// ------------------------------------------------------------------ options, manual, cloud

void aScrnTitleIOS::updateOption() {
  // Waits for the button and the leaving menu, shows the options in place of menu and logo, and
  // restores both when the player goes back.
  uIOSTitleGUI* menu = mpMenu.get();
  uBackBtnGUI* back = mpBack.get();
  switch (getSubState()) {
    case 0:
      if (menu && !menu->isOptionButtonAnimEnd()) return;
      if (menu) menu->playModeLeave(true);
      go(STATE_OPTION, 1);
      return;
    case 1:
      if (menu && menu->isTransitionPlaying()) return;
      if (menu) menu->setShown(false);
      if (uIOSTitleMainGUI* logo = mpLogo.get()) logo->setShown(false);
      if (sAppUnit* units = sAppUnit::get()) {
        units->createIOSOptionGUI();
        mpOption = units->getIOSOptionGUI();
      }
      if (uIOSOptionGUI* option = mpOption.get()) option->open(false);
      if (back) back->open(true);
      go(STATE_OPTION, 2);
      return;
    case 2: {
      uIOSOptionGUI* option = mpOption.get();
      // Cancel and the back button are ignored while the options are busy, so the screen is not
      // closed in the middle of its work.
      if (option && option->isBusy()) return;
      if (!isPadCancel() && !isBackPressed(back)) return;
      if (option) option->close();
      if (back) back->close();
      if (menu) menu->setShown(true);
      if (uIOSTitleMainGUI* logo = mpLogo.get()) logo->setShown(true);
      go(STATE_OPTION, 3);
      return;
    }
    case 3:
      // The top menu waits until the back button has finished closing.
      if (!isBackIdle(back)) return;
      enterTopMenu();
      return;
    default:
      return;
  }
}

void aScrnTitleIOS::updateManual() {
  // The manual unit was created in start. If it is missing, steps 2 and 3 pass straight through to
  // the top menu.
  uIOSTitleGUI* menu = mpMenu.get();
  sAppUnit* units = sAppUnit::get();
  uIOSManualGUI* manual = units ? units->getIOSManualGUI().get() : nullptr;
  switch (getSubState()) {
    case 0:
      if (menu && !menu->isManualButtonAnimEnd()) return;
      if (menu) menu->playModeLeave(true);
      go(STATE_MANUAL, 1);
      return;
    case 1:
      if (menu && menu->isTransitionPlaying()) return;
      go(STATE_MANUAL, 2);
      return;
    case 2:
      if (manual) manual->open(false, true);
      go(STATE_MANUAL, 3);
      return;
    case 3:
      if (manual && manual->isOpen()) return;
      go(STATE_MANUAL, 4);
      return;
    case 4:
      enterTopMenu();
      return;
    default:
      return;
  }
}

void aScrnTitleIOS::updateCloud() {
  uIOSTitleGUI* menu = mpMenu.get();
  sAppCloudStorage* cloud = sAppCloudStorage::get();
  NativeAppCloudStorage* alerts = NativeAppCloudStorage::getInstance();
  switch (getSubState()) {
    case 0:
      if (menu && !menu->isCloudButtonAnimEnd()) return;
      if (menu) menu->playModeLeave(true);
      go(STATE_CLOUD, 1);
      return;
    case 1:
      if (menu && menu->isTransitionPlaying()) return;
      go(STATE_CLOUD, 2);
      return;
    case 2: {
      const sCloudStorage* store = cloud ? cloud->getCloudStorage() : nullptr;
      // The dialog needs an idle cloud system and an available store; otherwise the player gets
      // the alert and returns to the menu after it.
      if (cloud && cloud->isIdle() && store && store->isAvailable()) {
        cloud->openChooseDialog();
        go(STATE_CLOUD, 4);
      } else {
        // Clears the previous selection before the new alert goes up.
        alerts->resetSelectButtonIndex();
        alerts->callAlertView(ALERT_NO_CLOUD);
        go(STATE_CLOUD, 3);
      }
      return;
    }
    case 3:
      if (alerts->isViewActive()) return;
      go(STATE_CLOUD, 5);
      return;
    case 4: {
      if (cloud && !cloud->isIdle()) return;
      // Read once the cloud system is idle again; without one the choice counts as none and leads
      // back to the menu.
      const s32 choice = cloud ? cloud->getChoice() : sAppCloudStorage::CHOICE_NONE;
      if (choice == sAppCloudStorage::CHOICE_SEND || choice == sAppCloudStorage::CHOICE_RECEIVE) {
        // The start-up check runs the transfer and comes back to the title.
        if (sAppArea* area = sAppArea::get()) area->requestCheckMode();
        go(STATE_LEAVE, 0);
      } else {
        go(STATE_CLOUD, 5);
      }
      return;
    }
    case 5:
      enterTopMenu();
      return;
    default:
      return;
  }
}

// ------------------------------------------------------------------ leaving and the cancel notice

void aScrnTitleIOS::updateLeave() {
  // Fades the streams, waits for the title music, makes the request that mLeaveKind stands for,
  // and then rests in step 2 so it is made once.
  switch (getSubState()) {
    case 0:
      stopStreamsFaded();
      go(STATE_LEAVE, 1);
      return;
    case 1:
      if (isTitleMusicFading()) return;
      if (mLeaveKind == LEAVE_CHAPTER) {
        startChapter();
      } else if (mLeaveKind == LEAVE_EPISODE) {
        startEpisode();
      } else if (sAppArea* area = sAppArea::get(); area && mpNextArea) {
        // The extras, cloud and reset paths have already asked the area system for their change
        // and set no mpNextArea of their own.
        area->sArea::request(mpNextArea);
      }
      go(STATE_LEAVE, 2);
      return;
    default:
      return;
  }
}

void aScrnTitleIOS::updateCancel() {
  uSysMsgGUI* window = mpSysMsg.get();
  switch (getSubState()) {
    case 0:
      ask(window, MSG_CANCEL, -1, -1, 2);
      go(STATE_CANCEL, 1);
      return;
    case 1: {
      // A notice of one button answers with it: any answer closes it.
      if (answerOf(window) < 0) return;
      // The window is asked to close and step 2 waits until it is idle, so the tap prompt does not
      // take input beneath it. Without a window both waits pass at once.
      if (window) window->requestClose();
      go(STATE_CANCEL, 2);
      return;
    }
    case 2:
      if (!isWindowIdle(window)) return;
      go(STATE_TOP, 3);
      return;
    default:
      return;
  }
}
