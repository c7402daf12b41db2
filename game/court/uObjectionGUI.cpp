/*
 * Plays a shout bubble once per request and then puts itself to sleep. The first move looks up the
 * bubble and goes idle; request picks a sequence, wakes the unit, starts a flash and writes a
 * backlog entry; move then waits for the animation to end and switches moving and drawing off
 * again. Requests made before that first move are dropped.
 */
#include "game/court/uObjectionGUI.h"

#include "engine/core/KxDebugReport.h"
#include "engine/gui/sGUI.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"

KX_DEFINE_DTI(uObjectionGUI, uAppGUI, 0);

namespace {
constexpr u32 FRAME_DRAW_PASS = 2, FRAME_DEPTH_STATE = 1;
constexpr s32 FLASH_COLOUR = 1;

// Columns: other filter in language 0, in another language; filter 1 or 2
// in language 0, in another language.
constexpr s32 kSequence[uObjectionGUI::KIND_NUM][4] = {
    {1, 1, 1000006, 1000006},
    {1000000, 1000000, 1000007, 1000007},
    {1000001, 1000001, 1000008, 1000008},
    {1000002, 1000002, 1000009, 1000009},
    {1000003, 1000003, 1000010, 1000010},
    {1000004, 1000004, 1000011, 1000011},
    {1000005, 1000005, 1000012, 1000012},
    {1000022, 1000021, 1000023, 1000022},
    {1000025, 1000024, 1000026, 1000025},
    {1000028, 1000027, 1000029, 1000028},
};
// Kinds 0 and 1 share label 0, so from kind 1 on the label is one less than the kind.
constexpr s32 kBacklogLabel[uObjectionGUI::KIND_NUM] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

u32 filterPresetM() {
  const sAppFilter* filters = sAppFilter::get();
  const uAppColorCorrectFilter* f = filters ? filters->getColorCorrectFilter(0) : nullptr;
  return f ? f->getPreset() : 0u;
}
bool isFirstLanguage() {
  const sGUI* gui = sGUI::get();
  // Without a GUI manager the first language is assumed.
  return !gui || gui->getLanguageId(0) == 0;
}
bool isBigFace() {
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  const uAppLayout* layout = scene ? scene->getLayout() : nullptr;
  return layout && layout->isBigFaceCamera();
}
}  // namespace

s32 uObjectionGUI::getSequence(s32 kind, u32 filterPreset, bool firstLanguage, bool bigFace) {
  // The big-face camera overrides both kind and filter, so even a kind outside the table gets a
  // sequence here.
  if (bigFace) return firstLanguage ? BIG_FACE_SEQUENCE : BIG_FACE_SEQUENCE_OTHER;
  if (kind < 0 || kind >= KIND_NUM) return -1;
  const bool tinted = filterPreset == 1 || filterPreset == 2;
  // Filter presets 1 and 2 move to the right half of the table and another language adds one
  // column. Kind 7 with preset 1 in another language reads column 3, which is 1000022.
  return kSequence[kind][(tinted ? 2 : 0) + (firstLanguage ? 0 : 1)];
}

s32 uObjectionGUI::getBacklogLabel(s32 kind) { return kind >= 0 && kind < KIND_NUM ? kBacklogLabel[kind] : -1; }

void uObjectionGUI::registerProperties(KxPropertyList* list) { uAppGUI::registerProperties(list); }

void uObjectionGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setDraw(false);
  mpInstFrame = kxCast<cGUIInstNull>(getInstance(u32(FRAME_INSTANCE)));
}

void uObjectionGUI::move() {
  uAppGUI::move();
  if (mRno == RNO_START) {
    mpInstBubble = kxCast<cGUIInstAnimation>(getInstance(u32(BUBBLE_INSTANCE)));
    if (!mpInstBubble)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uObjectionGUI: the bubble instance %d is missing.\n", BUBBLE_INSTANCE);
    setMove(false);
    setDraw(false);
    mRno = RNO_IDLE;
  } else if (mRno == RNO_PLAY) {
    // Without the bubble (missing layout) the shout ends at once.
    if (mpInstBubble && !mpInstBubble->isAnimationEnd()) return;
    setMove(false);
    setDraw(false);
    mRno = RNO_IDLE;
  }
}

void uObjectionGUI::request(s32 kind, s32 speaker, s32) {
  // The bubble has not been looked up yet in this state.
  if (mRno == RNO_START) return;
  if (kind < 0 || kind >= KIND_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uObjectionGUI: shout kind %d is not 0-%d.\n", kind, KIND_NUM - 1);
    return;
  }
  if (mpInstFrame) {
    mpInstFrame->setDrawPass(FRAME_DRAW_PASS);
    mpInstFrame->setDepthState(FRAME_DEPTH_STATE);
  }
  setPriority(PRIORITY);
  setMove(true);
  setDraw(true);
  mSequence = getSequence(kind, filterPresetM(), isFirstLanguage(), isBigFace());
  if (mpInstBubble) {
    mpInstBubble->setSequenceId(mSequence);
    // Rewinding makes the shout start from its beginning even when the same sequence is asked for
    // again while it plays.
    mpInstBubble->setFrame(true, 0.0f);
  }
  if (sScenario* s = sScenario::get()) s->startFlash(FLASH_COLOUR);
  // Set even without a bubble; the next move then ends the shout, though its flash and log entry
  // still happen.
  mRno = RNO_PLAY;
  mKind = kind;
  mSpeaker = speaker;
  ++mRequestCount;
  sAppUnit* units = sAppUnit::get();
  if (uBackLogGUI* log = units ? units->getBackLogGUI().get() : nullptr)
    log->addLog(BACKLOG_SCRIPT_TYPE, 0, getBacklogLabel(kind), 0, speaker);
}
