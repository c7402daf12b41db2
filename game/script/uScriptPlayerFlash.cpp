// The flash and quake commands: the impact sounds of SE kind 2 with the
// first quake and flash units, their waits and the endless quake.
//
// While the text is skipped no flash or quake starts; the sound still plays.
#include "game/character/uQuakeEffect.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppSound.h"
#include "game/framework/uFlashEffect.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

constexpr s32 kImpactKind = 2;
constexpr f32 kQuakeFrames = 10.0f;

uQuakeEffect* quake() {
  sAppEffect* e = sAppEffect::get();
  return e ? e->mpQuakeEffect[0].get() : nullptr;
}
uFlashEffect* flash() {
  sAppEffect* e = sAppEffect::get();
  return e ? e->mpFlashEffect[0].get() : nullptr;
}

// SE number of kind 2 (-1 none), quake power (-1 none), flash count (0 none).
struct Punctuation {
  s32 id;
  s32 se;
  s32 power;
  s32 flashes;
};
constexpr Punctuation kPunctuation[] = {
    {330, 6, -1, 1},  {331, 0, 1, 1},   {332, 4, 1, 1},   {333, 5, -1, 1},  {334, 7, 1, 1},
    {335, 1, 1, 1},   {336, -1, 1, 1},  {337, -1, 2, 1},  {338, -1, -1, 1}, {339, -1, -1, 2},
    {341, -1, 0, 0},  {342, -1, 1, 0},  {343, -1, 2, 0},  {345, 8, 1, 1},   {346, 14, 1, 1},
    {347, -1, 3, 0},  {348, 0, 0, 1},   {349, 4, 0, 1},   {350, 7, 0, 1},   {351, 1, 0, 1},
    {352, 8, 0, 1},   {353, 14, 0, 1},
};

void cmdPunctuate(Player* p, const cScriptCommand*) {
  const Punctuation* row = nullptr;
  for (const Punctuation& r : kPunctuation)
    if (r.id == p->mParam.id) row = &r;
  if (!row) return;
  if (row->se >= 0)
    if (sAppSound* s = sAppSound::get()) s->playSe(kImpactKind, row->se);
  if (p->loadFlag() & uScriptPlayer::FLAG_SKIP) return;
  if (row->power >= 0)
    if (uQuakeEffect* q = quake()) q->request(row->power, kQuakeFrames);
  if (row->flashes > 0)
    if (sScenario* s = sScenario::get()) s->startFlash(row->flashes);
}

void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
void routineFlashEnd(Player* p) {
  const uFlashEffect* f = flash();
  if (!f || f->mRno == uFlashEffect::RNO_IDLE) p->endExtendRoutine();
}
void routineQuakeEnd(Player* p) {
  const uQuakeEffect* q = quake();
  if (!q || !(q->mFrame < q->mFrameMax)) p->endExtendRoutine();
}

// A power of 4 or more (or a negative one) stops the quake.
void cmdEndlessQuake(Player* p, const cScriptCommand*) {
  uQuakeEffect* q = quake();
  if (!q) return;
  const u32 power = p->mParam.arg[0];
  if (power < u32(uQuakeEffect::POWER_NUM))
    q->requestLoop(s32(power));
  else
    q->stop();
}

}  // namespace

void uScriptPlayer::installFlashCommands() {
  for (const Punctuation& r : kPunctuation) setHandler(r.id, cmdPunctuate);
  setHandler(340, enterWait);
  setRoutine(340, routineFlashEnd);
  setHandler(344, enterWait);
  setRoutine(344, routineQuakeEnd);
  setHandler(356, cmdEndlessQuake);
}
