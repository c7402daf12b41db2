// The fade and transition commands: the master cover, the screen filter, the
// background and picture tints, the colour effect and the blur, their waits,
// the ready-made transitions, the flashback transitions and the opening title.
//
// Times in sixtieths of a second are scaled by the frame rate; the opening
// title counts plain frames.
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/uOpTitleGUI.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

enum : u32 { FADE_IN = 0, FADE_BLACK = 1, FADE_WHITE = 2 };
// Raised while the opening title runs: set in its first step and cleared in its last.
constexpr u32 kTitleShownBit = 1u << 5;
constexpr f32 kTitleFrames = 50.0f;
constexpr u32 kHalfVolume = 5, kFullVolume = 0, kVolumeTime = 4;  // 0.5 / 1.0 over 800 ms

u32 arg(const Player* p, u32 i) { return p->mParam.arg[i]; }

// Converts sixtieths of a second to frames: 20 sixtieths are 10 frames at 30 frames a second and
// 20 at 60.
f32 framesOf(s32 sixtieths) {
  const sMain* main = sMain::get();
  const f32 fps = main ? main->getFps() : 30.0f;
  return f32(sixtieths) * (fps / 60.0f);
}
// Strictly greater, so at 30 frames a second a wait of 20 passes only when the timer is beyond 10.
bool after(const Player* p, s32 sixtieths) { return p->mRoutineTimer > framesOf(sixtieths); }
// A step whose waits count from its own start.
void stepWithTimer(Player* p, s32 step) {
  p->mRoutineNo = step;
  // Without this reset the new step would count from wherever the timer stood, and its wait would
  // be cut short.
  p->mRoutineTimer = 0.0f;
}
f32 fadeTime(u32 index) { return Player::getWaitFrame(index); }

sAppFade* fades() { return sAppFade::get(); }
// Null if the fade manager or the fader itself is missing; the commands then do nothing.
uColorEffectFader* colorEffect() { return fades() ? fades()->mpColorEffectFader[APP_DISP_M].get() : nullptr; }
uScrnFader* screenFader() { return fades() ? fades()->mpScrnFader[APP_DISP_M].get() : nullptr; }
uBgFader* bgFader() { return fades() ? fades()->mpBgFader.get() : nullptr; }
uBgFader* evFader() { return fades() ? fades()->mpEvFader.get() : nullptr; }
uBokehFader* bokeh() { return fades() ? fades()->mpBokehFader.get() : nullptr; }
// A missing fader is idle, so the wait routines end instead of holding the script.
bool idle(const uFader* f) { return !f || !f->isRunning(); }
// The master faders have stopped moving. A cover that stands at level 1 counts
// as idle here: waiting for the level to drop would hold the script for ever
// after every fade out.
bool masterIdle() {
  const sAppFade* f = fades();
  return !f || (idle(f->mpMasterFader[APP_DISP_M].get()) && idle(f->mpMasterFader[APP_DISP_S].get()));
}

// Scales each byte to the range 0 to 1: 160 becomes about 0.627.
KxVector4 byteColor(u8 r, u8 g, u8 b, u8 a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

// ---- 65, 66: colour effect ----
void cmdColorEffect(Player* p, const cScriptCommand*) {
  uColorEffectFader* f = colorEffect();
  if (!f) return;
  // Kinds 1 and 2 raise that effect from 0 to full, kind 0 takes the current one away, and other
  // kinds are ignored.
  const u32 kind = arg(p, 0);
  if (kind == 1 || kind == 2) {
    f->request(kind, 0.0f, 1.0f, fadeTime(arg(p, 1)));
  } else if (kind == 0) {
    const uAppColorCorrectFilter* filter = f->getFilter();
    // The running preset is requested again with falling strength, so the effect fades out as
    // itself. With no preset on there is nothing to remove.
    if (filter && filter->getPreset() != 0) f->request(filter->getPreset(), 1.0f, 0.0f, fadeTime(arg(p, 1)));
  }
}
void routineColorEffect(Player* p) {
  if (idle(colorEffect())) p->endExtendRoutine();
}

// ---- 70, 71: master fade ----
void cmdMasterFade(Player* p, const cScriptCommand*) { p->requestFade(arg(p, 0), arg(p, 2), fadeTime(arg(p, 1))); }
void routineMasterFade(Player* p) {
  if (masterIdle()) p->endExtendRoutine();
}

// ---- 72, 73, 76, 79: background and picture tints ----
void requestTint(uBgFader* f, u32 tint, u32 timeIndex, u32 tintNum) {
  static const KxVector4 kTint[7] = {
      KxVector4::ONE,
      {0.0f, 0.0f, 0.0f, 1.0f},
      byteColor(160, 0, 0, 255),
      byteColor(0, 0, 255, 255),
      byteColor(0, 255, 0, 255),
      byteColor(56, 99, 195, 151),
      {1.0f, 0.2f, 0.098f, 1.0f},
  };
  // tintNum limits the shared table for each target: the background may use all 7 entries, the
  // pictures only the first 5. It must not exceed the table's size.
  if (!f || tint >= tintNum) return;
  if (tint == 0)
    f->request(f->mValue, KxVector4::ONE, fadeTime(timeIndex));
  else
    f->request(KxVector4::ONE, kTint[tint], fadeTime(timeIndex));
}
void cmdBgTint(Player* p, const cScriptCommand*) { requestTint(bgFader(), arg(p, 0), arg(p, 1), 7); }
void cmdEvTint(Player* p, const cScriptCommand*) { requestTint(evFader(), arg(p, 0), arg(p, 1), 5); }
void routineBgTint(Player* p) {
  if (idle(bgFader())) p->endExtendRoutine();
}
void routineEvTint(Player* p) {
  if (idle(evFader())) p->endExtendRoutine();
}

// ---- 74, 75: screen filter ----
void cmdScreenFilter(Player* p, const cScriptCommand*) {
  static const KxColor kColor[7] = {{0, 0, 0, 255},     {0, 0, 0, 255},   {255, 255, 255, 255}, {160, 0, 0, 255},
                                    {0, 0, 255, 255},   {0, 255, 0, 255}, {189, 140, 90, 255}};
  uScrnFader* f = screenFader();
  const u32 color = arg(p, 0);
  if (!f || color > 6) return;
  if (color == 0) {
    const uImagePlaneFilter* filter = f->getFilter();
    // Colour 0 removes the filter in the colour it has now, going from full to nothing. Entry 0 of
    // the table is used only when there is no filter to ask.
    f->request(filter ? uScrnFader::toColor(filter->mColor) : kColor[0], 1.0f, 0.0f, fadeTime(arg(p, 1)));
  } else {
    f->request(kColor[color], 0.0f, 1.0f, fadeTime(arg(p, 1)));
  }
}
void routineScreenFilter(Player* p) {
  if (idle(screenFader())) p->endExtendRoutine();
}

// ---- 82, 83, 84: blur ----
void cmdBlurOn(Player* p, const cScriptCommand*) {
  // Caps the strength at 100 percent in the parameter itself. The value is unsigned, so a negative
  // one from the script would also end up as 100. A strength of 60 gives 0.6.
  if (p->mParam.arg[1] > 100) p->mParam.arg[1] = 100;
  if (uBokehFader* f = bokeh()) f->request(0.0f, f32(arg(p, 1)) / 100.0f, fadeTime(arg(p, 0)));
}
void cmdBlurOff(Player* p, const cScriptCommand*) {
  // Starts from the current blur, whatever strength cmdBlurOn gave it.
  if (uBokehFader* f = bokeh()) f->request(f->mValue.x, 0.0f, fadeTime(arg(p, 0)));
}
void routineBlur(Player* p) {
  if (idle(bokeh())) p->endExtendRoutine();
}

// ---- 88: preset transitions ----
struct Transition {
  s32 after;       // sixtieths before the fade starts; 0 at once
  u32 bgmStopMs;   // 0: the BGM plays on
  u32 fadeType;    // master fade type
  s32 fadeIndex;   // fade-time index; -1 at once
  s32 se;          // SE kind 2 number when the fade has ended; -1 none
  bool flash;
  bool quake;
  s32 wait;        // sixtieths after the fade has ended; 0 ends then
};
// By transition, in and out.
constexpr Transition kTransition[10][2] = {
    {{0, 0, FADE_IN, 4, -1, false, false, 0}, {20, 800, FADE_BLACK, 4, -1, false, false, 20}},
    {{0, 0, FADE_IN, 3, -1, false, false, 0}, {0, 0, FADE_BLACK, 3, -1, false, false, 10}},
    {{0, 0, FADE_IN, 2, -1, false, false, 10}, {5, 0, FADE_BLACK, 2, -1, false, false, 10}},
    {{0, 0, FADE_IN, 4, -1, false, false, 10}, {15, 2000, FADE_BLACK, 4, -1, false, false, 40}},
    {{0, 0, FADE_IN, 4, -1, false, false, 10}, {15, 0, FADE_BLACK, 4, -1, false, false, 40}},
    {{0, 0, FADE_IN, -1, 2, true, false, 40}, {0, 0, FADE_WHITE, 8, -1, false, false, 5}},
    {{0, 0, FADE_IN, -1, 4, true, true, 80}, {0, 0, FADE_WHITE, 8, -1, false, false, 15}},
    {{0, 0, FADE_IN, -1, 2, true, false, 0}, {3, 0, FADE_WHITE, 8, -1, false, false, 5}},
    {{0, 0, FADE_IN, 3, -1, false, false, 70}, {0, 0, FADE_WHITE, 1, -1, false, false, 10}},
    {{0, 0, FADE_IN, 3, -1, false, false, 0}, {3, 0, FADE_WHITE, 1, -1, false, false, 10}},
};

// Runs one row of the table: lead time, fade, then effects and a closing wait. Transition 0 going
// out waits 20 sixtieths, stops the BGM over 800 ms, fades to black with time index 4 and holds 20
// sixtieths more.
void routineTransition(Player* p) {
  // A transition past the table has nothing to run: the wait ends at once.
  if (arg(p, 0) >= 10) {
    p->endExtendRoutine();
    return;
  }
  // A second argument of 0 takes the "in" column, anything else the "out" column.
  const Transition& t = kTransition[arg(p, 0)][arg(p, 1) == 0 ? 0 : 1];
  switch (p->mRoutineNo) {
    case 0:
      if (t.after > 0 && !after(p, t.after)) return;
      if (t.bgmStopMs)
        if (sAppSound* sound = sAppSound::get()) sound->stopStreamFade(0, -1, t.bgmStopMs);
      // Index -1 is turned into a time of 0 before the cast, so the wait table is never read with
      // it.
      p->requestFade(t.fadeType, 0, t.fadeIndex < 0 ? 0.0f : fadeTime(u32(t.fadeIndex)));
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!masterIdle()) return;
      // Sound, flash and quake belong to this step because it is left in the same call; in the
      // next step, which repeats while it waits, they would start again each time.
      if (t.se >= 0) nScriptScenario::playSe(2, t.se);
      if (t.flash)
        if (sScenario* s = sScenario::get()) s->startFlash(1);
      if (t.quake)
        if (sAppEffect* e = sAppEffect::get())
          if (uQuakeEffect* q = e->mpQuakeEffect[0].get()) q->request(1, 10.0f);
      // The closing wait counts from the end of the fade. Falling through lets a row with a wait
      // of 0 end in this same call.
      stepWithTimer(p, 2);
      [[fallthrough]];
    default:
      if (t.wait > 0 && !after(p, t.wait)) return;
      p->endExtendRoutine();
  }
}

// ---- 89 to 94, 97, 98: flashbacks ----
bool white(const Player* p) { return arg(p, 0) == 0; }
// Sixtieths to hold before the first move: a white flashback starts sooner than a black one.
s32 leadIn(const Player* p) { return white(p) ? 3 : 10; }
void leadInFade(Player* p) {
  // The white cover comes with a sound and time index 8, the black one without a sound and with
  // index 2.
  if (white(p)) {
    nScriptScenario::playSe(2, 3);
    p->requestFade(FADE_WHITE, 0, fadeTime(8));
  } else {
    p->requestFade(FADE_BLACK, 0, fadeTime(2));
  }
}
uScene* scene() {
  sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}
uEventcutGUI* eventcut() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getEventcutGUI().get() : nullptr;
}
void setBokehAtOnce(f32 amount) {
  // The same start and end value with no time sets the blur directly, without a visible change in
  // strength.
  if (uBokehFader* f = bokeh()) f->request(amount, amount, 0.0f);
}
// The layout change once the cover stands; false while the cover still moves.
bool changeLayout(Player* p) {
  // Returns true in the very call that sets the layout. Callers must then move to another step, or
  // the layout would be set again on the next run.
  if (!masterIdle()) return false;
  if (uScene* s = scene()) s->setLayoutNo(s32(arg(p, 1)), false);
  return true;
}
// Whether the new layout has loaded (or there is no scene to wait for).
bool layoutLoaded() {
  const uScene* s = scene();
  return !s || s->isLoadEnd();
}
void setLayoutCamera(Player* p, bool camera) {
  uScene* s = scene();
  uAppLayout* layout = s ? s->getLayout() : nullptr;
  if (!layout) return;
  // Only the camera variants read the third argument. The stage point is cleared in both cases.
  if (camera) layout->setCamera(s32(arg(p, 2)));
  layout->mStagePoint = uAppLayout::STAGE_POINT_NONE;
}

// 89 and 91: into the flashback.
void flashbackStart(Player* p, bool camera) {
  // The layout changes behind the cover, and effect 2 and full blur are set at once when it has
  // loaded. The cover is left standing at the end; a later fade in, such as command 90, has to
  // lift it.
  switch (p->mRoutineNo) {
    case 0:
      if (!after(p, leadIn(p))) return;
      leadInFade(p);
      // Half volume lasts beyond this command; routineFadeBack brings the BGM back to full.
      p->setBgmVolume(kHalfVolume, kVolumeTime);
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!changeLayout(p)) return;
      p->mRoutineNo = 2;
      return;
    default:
      if (!layoutLoaded()) return;
      setLayoutCamera(p, camera);
      if (uColorEffectFader* f = colorEffect()) f->request(2, 1.0f, 1.0f, 0.0f);
      setBokehAtOnce(1.0f);
      p->endExtendRoutine();
  }
}
void routineFlashbackCamera(Player* p) { flashbackStart(p, true); }
void routineFlashback(Player* p) { flashbackStart(p, false); }

// 92 and 94: out of the flashback.
void flashbackEnd(Player* p, bool camera) {
  // Reverses flashbackStart: the blur rises first, the cover follows, and colour effect and blur
  // are dropped out of sight after the layout has loaded. Here too the cover stays up, until a
  // command such as 93 removes it.
  switch (p->mRoutineNo) {
    case 0:
      if (!after(p, leadIn(p))) return;
      if (uBokehFader* f = bokeh()) f->request(0.0f, 1.0f, fadeTime(1));
      p->mRoutineNo = 1;
      return;
    case 1:
      // The timer was not reset, so this counts from the start of the command: 8 sixtieths in all
      // for white, 15 for black.
      if (!after(p, leadIn(p) + 5)) return;
      leadInFade(p);
      p->mRoutineNo = 2;
      return;
    case 2:
      if (!changeLayout(p)) return;
      p->mRoutineNo = 3;
      return;
    default:
      if (!layoutLoaded()) return;
      setLayoutCamera(p, camera);
      if (uColorEffectFader* f = colorEffect()) {
        const uAppColorCorrectFilter* filter = f->getFilter();
        // A strength of 0 at both ends switches the current preset off at once.
        if (filter && filter->getPreset() != 0) f->request(filter->getPreset(), 0.0f, 0.0f, 0.0f);
      }
      setBokehAtOnce(0.0f);
      p->endExtendRoutine();
  }
}
void routineFlashbackEndCamera(Player* p) { flashbackEnd(p, true); }
void routineFlashbackEnd(Player* p) { flashbackEnd(p, false); }

// 90: the blur ends under a fade back.
void routineBlurEnd(Player* p) {
  switch (p->mRoutineNo) {
    case 0:
      p->requestFade(FADE_IN, 0, fadeTime(3));
      // The timer restarts with the fade, so the blur begins to clear a little over 5 sixtieths
      // after the cover does.
      stepWithTimer(p, 1);
      return;
    case 1:
      if (!after(p, 5)) return;
      if (uBokehFader* f = bokeh()) f->request(f->mValue.x, 0.0f, fadeTime(4));
      p->mRoutineNo = 2;
      return;
    case 2:
      // Waits for the blur, not for the cover, then holds another 15 sixtieths.
      if (!idle(bokeh())) return;
      stepWithTimer(p, 3);
      return;
    default:
      if (after(p, 15)) p->endExtendRoutine();
  }
}

// 93: back to the present.
void routineFadeBack(Player* p) {
  switch (p->mRoutineNo) {
    case 0:
      // The lock flag is cleared before full volume is requested.
      if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
      p->setBgmVolume(kFullVolume, kVolumeTime);
      p->requestFade(FADE_IN, 0, fadeTime(3));
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!masterIdle()) return;
      stepWithTimer(p, 2);
      return;
    default:
      if (after(p, 20)) p->endExtendRoutine();
  }
}

// 97: into an event-cut picture.
void routineFlashbackPicture(Player* p) {
  // Takes the same lead-in as flashbackStart, but opens a picture instead of changing the layout
  // and sets no colour effect. It ends with the cover up and the blur full.
  switch (p->mRoutineNo) {
    case 0:
      if (!after(p, leadIn(p))) return;
      leadInFade(p);
      p->setBgmVolume(kHalfVolume, kVolumeTime);
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!masterIdle()) return;
      // The picture is swapped only once the cover has stopped moving. Without the GUI the blur
      // and the wait still run.
      if (uEventcutGUI* gui = eventcut()) {
        gui->openCut(s32(arg(p, 1)), 0, false, false);
        gui->setFront(false);
      }
      setBokehAtOnce(1.0f);
      stepWithTimer(p, 2);
      return;
    default:
      if (after(p, 20)) p->endExtendRoutine();
  }
}

// 98: out of the event-cut picture.
void routineFlashbackPictureEnd(Player* p) {
  // Uses the timing of flashbackEnd, blur first and cover 5 sixtieths later, then closes the
  // picture behind the cover.
  switch (p->mRoutineNo) {
    case 0:
      if (!after(p, leadIn(p))) return;
      if (uBokehFader* f = bokeh()) f->request(0.0f, 1.0f, fadeTime(1));
      p->mRoutineNo = 1;
      return;
    case 1:
      if (!after(p, leadIn(p) + 5)) return;
      leadInFade(p);
      p->mRoutineNo = 2;
      return;
    case 2:
      if (!masterIdle()) return;
      if (uEventcutGUI* gui = eventcut()) {
        gui->closeCut(0);
        gui->setFront(false);
      }
      setBokehAtOnce(0.0f);
      p->mRoutineNo = 3;
      return;
    case 3:
      // Lets the blur request settle before the final 20 sixtieths are counted.
      if (!idle(bokeh())) return;
      stepWithTimer(p, 4);
      return;
    default:
      if (after(p, 20)) p->endExtendRoutine();
  }
}

// ---- 57: opening title ----
bool titleDismissed() {
  // True on a fresh touch or on a trigger from any pad entry. A missing touch or pad manager
  // simply gives no input.
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* buffer = touch ? touch->getCurrent() : nullptr;
  if (buffer && buffer->mTrigger == 1) return true;
  sAppPad* pads = kxCast<sAppPad>(sPad::get());
  if (!pads) return false;
  for (u32 e = 0; e < sAppPad::ENTRIES; ++e)
    if (pads->getTable(0).isTrigger(e)) return true;
  return false;
}
uMasterFader* masterFader() { return fades() ? fades()->mpMasterFader[APP_DISP_M].get() : nullptr; }

// Clears the cover over 50 frames, shows the title for up to 50 more or until input, then covers
// it in black over 50 frames. The title is built while the old cover still stands and removed
// behind the new one.
void routineOpeningTitle(Player* p) {
  sAppUnit* units = sAppUnit::get();
  sScenario* s = sScenario::get();
  const sAppFade* fade = fades();
  switch (p->mRoutineNo) {
    case 0:
      if (units) {
        units->createOpTitleGUI();
        if (uOpTitleGUI* gui = units->getOpTitleGUI().get()) gui->setCardNo(arg(p, 0));
      }
      if (s) s->mSceFlag2 |= kTitleShownBit;
      p->mRoutineNo = 1;
      return;
    case 1:
      // Keeps the cover's own colour while it clears, so a white cover does not turn black on the
      // way.
      if (uMasterFader* f = masterFader()) f->request(f->getColor(), 1.0f, 0.0f, kTitleFrames);
      p->mRoutineNo = 2;
      return;
    case 2:
      if (fade && fade->isBusy()) return;
      // The display time starts when the cover is gone, not when the command began.
      stepWithTimer(p, 3);
      return;
    case 3:
      // The title leaves on whichever comes first, the timer or the player's input.
      if (!(p->mRoutineTimer > kTitleFrames) && !titleDismissed()) return;
      p->mRoutineNo = 4;
      return;
    case 4:
      if (uMasterFader* f = masterFader()) f->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, kTitleFrames);
      p->mRoutineNo = 5;
      return;
    default:
      if (fade && fade->isBusy()) return;
      // The GUI and the scenario bit go only after the black fade has finished, and the screen is
      // left black for the script to open.
      if (units) units->deleteOpTitleGUI();
      if (s) s->mSceFlag2 &= ~kTitleShownBit;
      p->endExtendRoutine();
  }
}

}  // namespace

void uScriptPlayer::installFadeCommands() {
  setHandler(57, enterWait);
  setRoutine(57, routineOpeningTitle);
  setHandler(65, cmdColorEffect);
  setHandler(66, enterWait);
  setRoutine(66, routineColorEffect);
  setHandler(70, cmdMasterFade);
  setHandler(71, enterWait);
  setRoutine(71, routineMasterFade);
  setHandler(72, cmdBgTint);
  setHandler(73, enterWait);
  setRoutine(73, routineBgTint);
  setHandler(74, cmdScreenFilter);
  setHandler(75, enterWait);
  setRoutine(75, routineScreenFilter);
  setHandler(76, cmdEvTint);
  setHandler(79, enterWait);
  setRoutine(79, routineEvTint);
  setHandler(82, cmdBlurOn);
  setHandler(83, cmdBlurOff);
  setHandler(84, enterWait);
  setRoutine(84, routineBlur);
  setHandler(88, enterWait);
  setRoutine(88, routineTransition);
  const struct {
    s32 id;
    Routine routine;
  } kFlashback[] = {
      {89, routineFlashbackCamera}, {90, routineBlurEnd},     {91, routineFlashback},
      {92, routineFlashbackEndCamera}, {93, routineFadeBack}, {94, routineFlashbackEnd},
      {97, routineFlashbackPicture}, {98, routineFlashbackPictureEnd},
  };
  // These commands have no immediate effect of their own: each handler only starts the wait, and
  // the routine does the work.
  for (const auto& f : kFlashback) {
    setHandler(f.id, enterWait);
    setRoutine(f.id, f.routine);
  }
}
