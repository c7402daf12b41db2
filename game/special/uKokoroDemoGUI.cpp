/*
 * Each frame move() steps a small state machine: a command such as start(), count(), result() or
 * close() sets a state at step 0, that step sets up the screen and sounds, and later steps wait
 * for a flow, an animation, an action or the camera to end. Scene kind 1 runs on into the opening,
 * while the other states end in idle. Event hooks feed the machine from the layout: a flow event
 * raises the ready flag, and animation events switch the number interpolation on and off. The skip
 * decision and the moved-characters mark sit in mDemoFlags, so they carry over from one state to
 * the next until start() is called again.
 */
#include "game/special/uKokoroDemoGUI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRandom.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/model/uMotionCamera.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uKokoroDemoGUI, uDemoGUI, 0);
KX_DEFINE_DTI_NAMED(uKokoroDemoGUI::cConsole, "uKokoroDemoGUI::cConsole", KxObject, 0);

namespace {

// The three tables are indexed directly by kind, so entry i of the sequences and entry i of the
// sounds belong together. The sounds do not run in order (kind 3 gives 228, kind 4 gives 227) and
// cannot be computed from the kind.
constexpr s32 kCountSequence[uKokoroDemoGUI::COUNT_KIND_NUM] = {1000002, 1000003, 1000004, 1000005,
                                                                1000006, 1000007, 1000037, 1000038};
constexpr s32 kCountSe[uKokoroDemoGUI::COUNT_KIND_NUM] = {224, 225, 226, 228, 227, 229, 232, 233};
constexpr s32 kResultSequence[uKokoroDemoGUI::RESULT_KIND_NUM] = {1000035, 1000036};
// Console i: its type and message object in Japanese and in the other languages.
struct ConsoleRow {
  s32 type, object, objectOther;
};
// The row order fixes the console index: 0 shows the late text, 1 the early text and 2 the hex
// dump.
constexpr ConsoleRow kConsoles[uKokoroDemoGUI::CONSOLE_NUM] = {{2, 306, 322}, {1, 307, 323}, {0, 309, 324}};
const KxColor kWhite(255, 255, 255, 255);
constexpr f32 kOpenFadeFrames = 5.0f;
constexpr s32 kCameraOpening = 2, kCameraLook = 1, kCameraOther = 7, kCameraScene2 = 5, kCameraScene = 70;
constexpr s32 kActionLook = 15, kActionScene = 45, kActionRest = 0;
constexpr u32 kGadgetSequenceIndex = 8;
constexpr u32 kStoryFlag = 1;

uScene* scene() {
  const sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}
uAppLayout* layout() {
  uScene* s = scene();
  return s ? s->getLayout() : nullptr;
}
void setLayoutCamera(s32 camera) {
  if (uAppLayout* l = layout()) l->setCamera(camera);
}
uGadgetGUI* gadget() { return sAppUnit::findSlot<uGadgetGUI>(sAppUnit::SLOT_GadgetGUI); }
void playSe(s32 no) {
  if (sAppSound* s = sAppSound::get()) s->playSe(uKokoroDemoGUI::SE_KIND, no);
}
void stopSe(s32 no) {
  if (sAppSound* s = sAppSound::get()) s->stopSe(uKokoroDemoGUI::SE_KIND, no);
}
uMasterFader* masterFader() {
  const sAppFade* f = sAppFade::get();
  return f ? f->mpMasterFader[0].get() : nullptr;
}
// Both alpha values are 1 over zero frames, so the screen is covered at once. The cover stays
// until someone requests a fade out, as the first step of the opening does.
void coverWhite() {
  if (uMasterFader* m = masterFader()) m->request(kWhite, 1.0f, 1.0f, 0.0f);
}
void rewind(cGUIInstAnimation* instance, s32 sequence) {
  if (!instance) return;
  instance->setSequenceId(sequence);
  instance->setFrame(true, 0.0f);
}
// A missing instance counts as ended, so a state waiting for its animation moves on instead of
// waiting forever.
bool isAnimationEnd(const cGUIInstAnimation* instance) { return !instance || instance->isAnimationEnd(); }

}  // namespace

// ------------------------------------------------------------------ tables

s32 uKokoroDemoGUI::getCountSequence(u32 kind) { return kind < COUNT_KIND_NUM ? kCountSequence[kind] : -1; }
s32 uKokoroDemoGUI::getCountSe(u32 kind) { return kind < COUNT_KIND_NUM ? kCountSe[kind] : -1; }
s32 uKokoroDemoGUI::getResultSequence(u32 kind) { return kind < RESULT_KIND_NUM ? kResultSequence[kind] : -1; }
// The digits lie side by side in cells 32 wide and 48 high: digit 7 gives left 224, right 256, top
// 192 and bottom 240. The remainder keeps a larger argument inside the ten cells.
KxFloat4 uKokoroDemoGUI::getDigitRect(u32 digit) {
  const f32 l = 32.0f * f32(digit % 10);
  return KxFloat4{{l, 192.0f, l + 32.0f, 240.0f}};
}

// ------------------------------------------------------------------ console

uKokoroDemoGUI::cConsole::~cConsole() { release(); }

// Starts the console over from its first line. A message file that is already held is kept, so a
// second call does not request it twice; the hex console needs none.
void uKokoroDemoGUI::cConsole::initialize(uKokoroDemoGUI* owner, cGUIObjMessage* message, s32 type) {
  mpOwner = owner;
  mpMessage = message;
  mType = type;
  mTime = 0.0f;
  mLine = 0;
  mText[0] = '\0';
  if (!mpMessageFile && (type == TYPE_TEXT || type == TYPE_TEXT_LATE)) mpMessageFile = uAppGUI::requestMessage(MESSAGE_PATH);
}

// This is reached from the unit's kill() and from the destructors of both the unit and the
// console, so one console can pass here several times and the call has to bear repetition.
void uKokoroDemoGUI::cConsole::release() { uAppGUI::releaseMessage(mpMessageFile); }

// The division is cut to whole characters: a width of 200 with characters of 12 gives 16. The
// negated comparison also turns a width that is not a number into 0.
u32 uKokoroDemoGUI::cConsole::getLineLength() const {
  if (!mpMessage) return 0;
  const s32 charWidth = mpMessage->getSettings().fontSize[0];
  const f32 width = mpMessage->getSize().v[0];
  if (charWidth <= 0 || !(width > 0.0f)) return 0;
  return u32(width / f32(charWidth));
}

void uKokoroDemoGUI::cConsole::update() {
  if (!mEnable || mType == TYPE_NONE || !mpOwner) return;
  mTime += mpOwner->getDeltaTime();
  // The time has to exceed the interval: with a delta of 1.0 the sums 1, 2 and 3 return here and 4
  // rebuilds. Time beyond the interval is dropped by the reset below.
  if (mTime <= INTERVAL) return;
  build();
  if (mpMessage) mpMessage->setMessage(mText, u32(std::strlen(mText)));
  mTime = 0.0f;
}

void uKokoroDemoGUI::cConsole::build() {
  size_t used = 0;
  mText[0] = '\0';
  if (mType == TYPE_HEX) {
    for (u32 i = 0; i < HEX_LINES; ++i) {
      const u32 a = gKxRandom.getU32() % 256, b = gKxRandom.getU32() % 256;
      // Addresses go up by 16 per line, and mLine shifts the window by one line per build: the
      // first build prints 8000 to 8040, the next 8010 to 8050. The two values stay below 256, so
      // only their last two hex digits vary.
      const int n = std::snprintf(mText + used, BUFFER_SIZE - used, "%04X %08X %08X\n", (mLine + i) * 16 + 0x8000, a, b);
      if (n < 0 || used + size_t(n) >= BUFFER_SIZE) break;
      used += size_t(n);
    }
    ++mLine;
    return;
  }
  if (mType != TYPE_TEXT && mType != TYPE_TEXT_LATE) return;
  const bool early = mType == TYPE_TEXT;
  // Wraps before the window leaves the console's block of messages. The early text starts at
  // message 4 and has its last window at mLine 230, messages 234 to 246; the late text starts at
  // 250 and has its last at mLine 59, messages 309 to 321.
  if (mLine + 14 > (early ? 244u : 73u)) mLine = 0;
  const s32 first = s32(mLine) + (early ? 4 : 250);
  // A zero character width gives no line length: the console stays empty.
  const u32 length = getLineLength();
  if (length > 0 && mpMessageFile)
    for (u32 i = 0; i < TEXT_LINES; ++i) {
      const char* text = mpMessageFile->getMessage(first + s32(i));
      // The limit is applied to bytes. With a length of 10 and three-byte characters, n starts at
      // 10, byte 10 is a continuation byte, and the loop steps back to 9, which leaves three whole
      // characters.
      size_t n = std::min(std::strlen(text), size_t(length));
      // Cut at a whole UTF-8 character.
      while (n > 0 && n < std::strlen(text) && (u8(text[n]) & 0xC0) == 0x80) --n;
      // The one extra byte is for the carriage return, and the comparison keeps the last byte for
      // the terminator: with 1500 bytes used, a line of 34 still fits and one of 35 does not.
      if (used + n + 1 >= BUFFER_SIZE) continue;  // a line that does not fit is left out
      std::memcpy(mText + used, text, n);
      used += n;
      mText[used++] = '\r';
      mText[used] = '\0';
    }
  ++mLine;
}

// ------------------------------------------------------------------ unit

uKokoroDemoGUI::uKokoroDemoGUI() : uDemoGUI(LAYOUT_PATH) {}

// The skip display belongs to the unit manager, not to this unit, so it is switched off here in
// case the unit goes while the skip is still offered.
uKokoroDemoGUI::~uKokoroDemoGUI() {
  if (sAppFlag* f = sAppFlag::get()) f->offFlag(0, kStoryFlag);
  if (sAppUnit* units = sAppUnit::get()) units->setSkipGUIDisp(false);
  if (auto* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setRenderMode(true);
  for (cConsole& c : mConsoleList) c.release();
}

void uKokoroDemoGUI::registerProperties(KxPropertyList* list) {
  uDemoGUI::registerProperties(list);
  list->addField<KX_PROP_U32>("mFlags", this, &mFlags);
  list->addField<KX_PROP_S32>("mSceneKind", this, &mSceneKind);
  list->addField<KX_PROP_U32>("mCountKind", this, &mCountKind);
  list->addField<KX_PROP_U32>("mResultKind", this, &mResultKind);
  list->addField<KX_PROP_U32>("mFrom", this, &mFrom);
  list->addField<KX_PROP_U32>("mTo", this, &mTo);
  list->addField<KX_PROP_U32>("mDemoFlags", this, &mDemoFlags);
}

void uKokoroDemoGUI::setup() {
  uDemoGUI::setup();
  // Hidden until a state needs it: the opening, the closing and the gauge each show it, and the
  // end of the closing hides it again.
  mpInstNull = findLayoutInstance<cGUIInstance>(INST_NULL);
  if (mpInstNull) mpInstNull->setVisible(false);
  mpInstAnim = findLayoutInstance<cGUIInstAnimation>(INST_ANIM);
  mpInst7 = findLayoutInstance<cGUIInstAnimation>(INST_7);
  mpInstGauge = findLayoutInstance<cGUIInstAnimation>(INST_GAUGE);
  for (u32 i = 0; i < DIGIT_NUM; ++i)
    mpDigit[i] = mpInstGauge ? getObject<cGUIObjTexture>(mpInstGauge, DIGIT_OBJECTS[i]) : nullptr;
  // The language is read once here, so the consoles keep the message objects chosen at setup.
  const bool japanese = isJapanese();
  for (u32 i = 0; i < CONSOLE_NUM; ++i) {
    const ConsoleRow& row = kConsoles[i];
    cGUIObjMessage* message =
        mpInstAnim ? getObject<cGUIObjMessage>(mpInstAnim, japanese ? row.object : row.objectOther) : nullptr;
    mConsoleList[i].initialize(this, message, row.type);
  }
  if (auto* v = kxCast<cGUIVarInt>(getVariable(1u))) v->setValue(1000);
  setPlay(true);
}

void uKokoroDemoGUI::kill() {
  for (cConsole& c : mConsoleList) c.release();
  uDemoGUI::kill();
}

// Scene kind 2 is never skippable. The others are once the opening has been seen to its end, or
// when the scenario's skip mode is 2.
bool uKokoroDemoGUI::isSkipOffered() const {
  if (mSceneKind == 2) return false;
  const sAppSaveData* save = sAppSaveData::get();
  const sScenario* s = sScenario::get();
  return (save && save->isKokoroOpeningSeen()) || (s && s->mSkipMode == 2);
}

void uKokoroDemoGUI::showSkip(bool on) {
  mSkipOffered = on;
  if (sAppUnit* units = sAppUnit::get()) units->setSkipGUIDisp(on);
}

// The decision is taken once and stays set until start() clears it. A skip during scene kind 1
// therefore also cuts short the opening that follows it.
void uKokoroDemoGUI::updateSkip() {
  if (!mSkipOffered || isSkipped()) return;
  sAppUnit* units = sAppUnit::get();
  if (!units || !units->isSkipDecided()) return;
  mDemoFlags |= DEMO_SKIPPED;
  showSkip(false);
}

void uKokoroDemoGUI::start(s32 kind) {
  setReady(false);
  mSceneKind = kind;
  mDemoFlags &= ~DEMO_SKIPPED;
  mSkipApplied = false;
  if (kind == 0) {
    setState(STATE_OPENING);
    return;
  }
  const uScene* s = scene();
  // Only a player character standing at position 0 is moved for the scene. The answer is kept as a
  // flag because endScene() needs it to undo the move, when the position itself has already
  // changed.
  const bool moves = s && s->getCharacterPosition(PLAYER_ID, 0) == 0;
  mDemoFlags = moves ? mDemoFlags | DEMO_MOVES : mDemoFlags & ~DEMO_MOVES;
  // Kind 2 enters at step 1: it leaves out the look action, the skip offer and the camera change,
  // and first waits for the action the player character is already playing.
  if (kind == 2) {
    setState(STATE_SCENE, 1);
    return;
  }
  // Kinds other than 0 to 2 come here too; they set the camera and leave the state as it was.
  setLayoutCamera(moves ? kCameraLook : kCameraOther);
  if (kind == 1) setState(STATE_SCENE);
}

void uKokoroDemoGUI::count(u32 kind, u32 from, u32 to) {
  // The kind indexes the eight-entry tables: one past them ends at once.
  if (kind >= COUNT_KIND_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uKokoroDemoGUI: no counting kind %u.\n", kind);
    setState(STATE_IDLE);
    return;
  }
  mCountKind = kind;
  mFrom = from;
  mTo = to;
  setState(STATE_COUNTING);
}

void uKokoroDemoGUI::result(u32 kind) {
  mResultKind = kind;
  setState(STATE_RESULT);
}

void uKokoroDemoGUI::close() { setState(STATE_CLOSING); }

void uKokoroDemoGUI::setNumber(s32 value) {
  // Three digits: the script's values are kept in them.
  mNumber = std::clamp(value, 0, NUMBER_MAX);
  // Units come first, in the order of the digit objects. The loop below runs from the hundreds
  // down and shows a digit once a nonzero one has been met: 45 hides the hundreds, 305 keeps its
  // middle zero, and 0 still shows its ones digit.
  const u32 digits[DIGIT_NUM] = {u32(mNumber % 10), u32(mNumber / 10 % 10), u32(mNumber / 100)};
  bool shown = false;
  for (u32 i = DIGIT_NUM; i-- > 0;) {
    shown = shown || digits[i] != 0 || i == 0;
    if (!mpDigit[i]) continue;
    mpDigit[i]->setTextureRect(getDigitRect(digits[i]));
    mpDigit[i]->setVisible(shown);
  }
}

void uKokoroDemoGUI::playGauge(s32 sequence) {
  if (mpInstNull) mpInstNull->setVisible(true);
  playSequence(u32(SEQ_GAUGE));
  // Off first: the new sequence's first frame may turn it on.
  mDemoFlags &= ~DEMO_COUNTING;
  rewind(mpInstGauge, sequence);
}

bool uKokoroDemoGUI::isFlow(s32 id) const { return getFlow() && getFlow()->mId == u32(id); }

bool uKokoroDemoGUI::isGaugeEnd() const { return isAnimationEnd(mpInstGauge); }

void uKokoroDemoGUI::move() {
  uDemoGUI::move();
  // Comes before the switch so that a skip decided now already counts for this frame's state step.
  updateSkip();
  switch (getState()) {
    case STATE_OPENING: moveOpening(); break;
    case STATE_CLOSING: moveClosing(); break;
    case STATE_COUNTING: moveCounting(); break;
    case STATE_RESULT: moveResult(); break;
    case STATE_SCENE: moveScene(); break;
    default: break;
  }
  const sScenario* s = sScenario::get();
  setDraw(!(s && s->isMovieAnimePlaying()));
}

void uKokoroDemoGUI::moveOpening() {
  switch (getStateStep()) {
    case 0:
      if (mpInstNull) mpInstNull->setVisible(true);
      showSkip(isSkipOffered());
      setReady(false);
      playSequence(u32(SEQ_OPENING));
      // Fades the cover out in the colour it already has. After scene kind 1 that is the white
      // laid down at the end of the scene.
      if (uMasterFader* m = masterFader(); m && m->isCover()) m->request(m->getColor(), 1.0f, 0.0f, kOpenFadeFrames);
      setLayoutCamera(kCameraOpening);
      setState(STATE_OPENING, 1);
      return;
    case 1:
      // mSkipApplied makes this run once; otherwise the sequences would be rewound every frame and
      // the animation would never end. Ready is raised directly here rather than left to the flow
      // event.
      if (isSkipped() && !mSkipApplied) {
        mSkipApplied = true;
        rewind(mpInstAnim, SEQ_REWOUND);
        rewind(mpInst7, SEQ_REWOUND);
        playSequence(u32(SEQ_SKIPPED));
        setReady(true);
      }
      for (cConsole& c : mConsoleList) c.update();
      if (!isAnimationEnd(mpInstAnim)) return;
      coverWhite();
      // Recorded when the animation ends, skipped or not, and makes isSkipOffered() true for later
      // runs.
      if (sAppSaveData* save = sAppSaveData::get()) save->setKokoroOpeningSeen(true);
      setState(STATE_OPENING, 2);
      return;
    case 2:
      if (isFlow(SEQ_OPENING)) return;
      // A skipped opening can end before its sound does, so the sound is stopped by hand.
      if (isSkipped()) stopSe(SE_OPENING);
      if (uGadgetGUI* g = gadget()) g->setShown(true);
      showSkip(false);
      setState(STATE_IDLE);
      return;
    default: return;
  }
}

void uKokoroDemoGUI::moveClosing() {
  if (getStateStep() == 0) {
    if (mpInstNull) mpInstNull->setVisible(true);
    setReady(false);
    playSequence(u32(SEQ_CLOSING));
    setState(STATE_CLOSING, 1);
    return;
  }
  if (isFlow(SEQ_CLOSING)) return;
  if (mpInstNull) mpInstNull->setVisible(false);
  setState(STATE_IDLE);
}

void uKokoroDemoGUI::moveCounting() {
  if (getStateStep() == 0) {
    playGauge(getCountSequence(mCountKind));
    // The limit is applied while the value is still unsigned. A huge start value cast first would
    // turn negative and show 0 instead of 999.
    setNumber(s32(std::min(mFrom, u32(NUMBER_MAX))));
    playSe(getCountSe(mCountKind));
    setState(STATE_COUNTING, 1);
    return;
  }
  if (mDemoFlags & DEMO_COUNTING) {
    // The gauge's frames 0 to 30 map to the way from start to end value: from 20 to 80, frame 15
    // shows 50. The clamp holds the end value after frame 30, and its min and max let the count
    // run downwards too.
    const f32 t = mpInstGauge ? mpInstGauge->getFrame() / 30.0f : 0.0f;
    const f32 from = f32(mFrom), to = f32(mTo);
    const f32 v = std::clamp(from + t * (to - from), std::min(from, to), std::max(from, to));
    setNumber(s32(std::min(v, f32(NUMBER_MAX))));
  }
  if (isGaugeEnd()) setState(STATE_IDLE);
}

void uKokoroDemoGUI::moveResult() {
  if (getStateStep() == 0) {
    playGauge(getResultSequence(mResultKind));
    setNumber(100);
    // The sound started by result kind 0 runs on until result kind 1 stops it.
    if (mResultKind == 0) playSe(SE_RESULT);
    if (mResultKind == 1) stopSe(SE_RESULT);
    setState(STATE_RESULT, 1);
    return;
  }
  // Result kind 0 stays until another command.
  if (isGaugeEnd() && mResultKind != 0) setState(STATE_IDLE);
}

void uKokoroDemoGUI::moveScene() {
  uScene* sc = scene();
  uAppLayout* l = layout();
  uCharacter* player = sc ? sc->getCharacter(PLAYER_ID, 0) : nullptr;
  uCharacter* partner = sc ? sc->getCharacter(PARTNER_ID, 0) : nullptr;
  uGadgetGUI* g = gadget();
  // Checked in every step, so a character or the gadget vanishing halfway still goes through
  // endScene() and its restoring.
  if (!l || !player || !partner || !g) {
    endScene();
    return;
  }
  const bool kind2 = mSceneKind == 2;
  const bool moves = mDemoFlags & DEMO_MOVES;
  switch (getStateStep()) {
    case 0:
      showSkip(isSkipOffered());
      player->setActionDirect(kActionLook, true);
      setState(STATE_SCENE, 1);
      return;
    case 1: {
      if (!isSkipped() && !player->isActionEnd()) return;
      if (moves) {
        // The character at position 1 must be looked up before the two moves below, since
        // afterwards the player and partner are there as well. The reference is kept so endScene()
        // can show the same character again.
        if (uCharacter* c = sc->getCharacterByPosition(1)) {
          c->setDraw(false);
          mpHidden = c;
        }
        sc->setCharacterPositionNo(PLAYER_ID, 1, true, 0);
        sc->setCharacterPositionNo(PARTNER_ID, 1, true, 0);
      }
      l->setCamera(kind2 ? kCameraScene2 : kCameraScene);
      player->setActionDirect(kActionScene, true);
      g->setSequenceIndex(s32(kGadgetSequenceIndex));
      // Over what is left of the camera's cut; backwards, the frame itself.
      const uMotionCamera* camera = l->mpCamera.get();
      const f32 frame = l->getCameraFrame();
      // At frame 30 of a 120-frame cut the gadget fades over 90 frames; with the camera running
      // backwards from frame 30 it fades over 30.
      const f32 left = l->getCameraSpeed() < 0.0f ? frame : (camera ? camera->getCutFrameNum() : 0.0f) - frame;
      g->setAlphaFade(1.0f, left);
      setState(STATE_SCENE, 2);
      return;
    }
    case 2:
      if (kind2) {
        if (!isSkipped() && !player->isActionEnd()) return;
      } else {
        if (!isSkipped() && l->isCameraMoving()) return;
        // The white cover goes up one step before endScene(), so the characters return to their
        // places behind it.
        coverWhite();
      }
      setState(STATE_SCENE, 3);
      return;
    default: endScene(); return;
  }
}

void uKokoroDemoGUI::endScene() {
  const bool kind2 = mSceneKind == 2;
  uScene* sc = scene();
  // The gadget hidden here is shown again by the last step of the opening, which follows for these
  // kinds.
  if (!kind2)
    if (uGadgetGUI* g = gadget()) g->setShown(false);
  if (mDemoFlags & DEMO_MOVES) {
    if (uCharacter* c = mpHidden.get()) c->setDraw(true);
    mpHidden = nullptr;
    if (sc) {
      sc->setCharacterPositionNo(PLAYER_ID, 0, true, 0);
      sc->setCharacterPositionNo(PARTNER_ID, 0, true, 0);
    }
  }
  if (uCharacter* player = sc ? sc->getCharacter(PLAYER_ID, 0) : nullptr) player->setActionDirect(kActionRest, true);
  if (kind2) {
    setReady(true);
    setState(STATE_IDLE);
  } else {
    setState(STATE_OPENING);
  }
}

// ------------------------------------------------------------------ hooks

void uKokoroDemoGUI::onFlowEvent(s32 type, u32 value) {
  uDemoGUI::onFlowEvent(type, value);
  // start() lowers the ready flag, and this event raises it again when the running flow reaches
  // it.
  if (type == 3 && value == 0) setReady(true);
}

void uKokoroDemoGUI::onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
  uDemoGUI::onAnimationEvent(instanceId, animationId, argument);
  // The type is the animation that holds the event, the kind its number.
  if (animationId == 5 && argument == 3) {
    // Puts the exact end value on the digits, because the last interpolated frame may fall short
    // of it. Clearing the flag keeps moveCounting() from overwriting it.
    mDemoFlags &= ~DEMO_COUNTING;
    setNumber(s32(std::min(mTo, u32(NUMBER_MAX))));
  } else if (animationId == 5 && argument == 2) {
    // Until this event the digits stay at the start value, even though the gauge is already
    // running.
    mDemoFlags |= DEMO_COUNTING;
  } else if (animationId == 4 && argument == 1) {
    playSe(SE_OPENING);
  }
}

// ------------------------------------------------------------------ save

void uKokoroDemoGUI::saveState(cSaveBlock& out) const {
  // Only the state is stored, not its step.
  out.putU8(SAVE_STATE, u8(getState()));
  out.putU32(SAVE_RESULT_KIND, mResultKind);
  out.putU32(SAVE_KIND4, mKind4);
  out.putU32(SAVE_FROM, mFrom);
  out.putU32(SAVE_TO, mTo);
}

bool uKokoroDemoGUI::checkState(const cSaveBlockView& in) {
  // The 24 bytes reach to the end of the last value, four bytes at offset 20, so the reads in
  // loadState() stay within the block.
  if (in.room() < SAVE_SIZE) return false;
  switch (in.getU8(SAVE_STATE)) {
    case STATE_IDLE:
    case STATE_OPENING:
    case STATE_CLOSING:
    case STATE_COUNTING:
    case STATE_RESULT:
    case STATE_SCENE: return true;
    default: return false;
  }
}

bool uKokoroDemoGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  // The step falls back to 0, so a loaded state runs its setup again from the beginning.
  setState(in.getU8(SAVE_STATE));
  mResultKind = in.getU32(SAVE_RESULT_KIND);
  mKind4 = in.getU32(SAVE_KIND4);
  mFrom = in.getU32(SAVE_FROM);
  mTo = in.getU32(SAVE_TO);
  return true;
}
