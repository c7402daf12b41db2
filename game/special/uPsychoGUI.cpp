/*
 * Plays the lock scene: chains and locks appear on a character, break one by one and clear away.
 * Each effect is a timeline player whose first unit is a model; the steps attach a timeline, wait
 * for its model, hang the model on the character or the chain, and let it run. move calls runStep,
 * a switch on mRno that does one step per call, then passes mBgAlpha to the scene. The other
 * shared state is the lock type, the highest lock left and the timers. Saving writes a small
 * block, and isRestoring rebuilds the models from it over several calls.
 */
#include "game/special/uPsychoGUI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/render/nDrawMaterial.h"
#include "game/character/uCharacter.h"
#include "game/character/uQuakeEffect.h"
#include "game/character/uScene.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppModel.h"
#include "game/framework/uFlashEffect.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uPsychoGUI, uAppGUI, 0);

// Indexed by lock type. The last two file numbers are not in rising order (0008, then 0006), so a
// path cannot be computed from the type.
const char* const uPsychoGUI::CHAIN_APPEAR[ROCK_TYPE_NUM] = {
    "obj\\etc\\etc009\\motion\\etc009_0000", "obj\\etc\\etc009\\motion\\etc009_0002",
    "obj\\etc\\etc009\\motion\\etc009_0004", "obj\\etc\\etc009\\motion\\etc009_0008",
    "obj\\etc\\etc009\\motion\\etc009_0006"};
// Same order as CHAIN_APPEAR, with the same swap in the last two entries.
const char* const uPsychoGUI::CHAIN_BREAK[ROCK_TYPE_NUM] = {
    "obj\\etc\\etc009\\motion\\etc009_0001", "obj\\etc\\etc009\\motion\\etc009_0003",
    "obj\\etc\\etc009\\motion\\etc009_0005", "obj\\etc\\etc009\\motion\\etc009_0009",
    "obj\\etc\\etc009\\motion\\etc009_0007"};
// Indexed by the lock, not by the type: lock 2 uses the third path whichever type is shown.
const char* const uPsychoGUI::ROCK_REACTION[ROCK_TYPE_NUM] = {
    "obj\\etc\\etc008\\motion\\etc008_0010", "obj\\etc\\etc008\\motion\\etc008_0011",
    "obj\\etc\\etc008\\motion\\etc008_0012", "obj\\etc\\etc008\\motion\\etc008_0013",
    "obj\\etc\\etc008\\motion\\etc008_0014"};
// Chain joint for [type][lock]. Type 1 puts lock 0 on joint 23 and lock 1 on 24. A row is read up
// to its own type; the 20s after that only fill it.
const s32 uPsychoGUI::ROCK_JOINT[ROCK_TYPE_NUM][ROCK_TYPE_NUM] = {
    {20, 20, 20, 20, 20}, {23, 24, 20, 20, 20}, {20, 23, 24, 20, 20}, {21, 22, 23, 24, 20}, {20, 21, 22, 23, 24}};

namespace {

constexpr u32 kCameraModelLine = 9;
constexpr s32 kCharacterWithOffset = 31;
constexpr s32 kEndAction = 64;
constexpr s32 kSeKindPsycho = 13;
constexpr s32 kSeFinale = 7, kSeBreak = 6;
constexpr f32 kFinaleWait = 10.0f;
constexpr f32 kEndFadeFrames = 12.0f;
// Change of mBgAlpha per unit of delta time: going from 1 to 0 takes 4 units.
constexpr f32 kAlphaStep = 0.25f;

const KxColor kWhite(255, 255, 255, 255);
const KxColor kBlack(0, 0, 0, 255);
const KxVector4 kClear(1, 1, 1, 1);
const KxVector4 kOpaqueBlack(0, 0, 0, 1);

uScene* scene() {
  const sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}
uMasterFader* masterFader() {
  sAppFade* f = sAppFade::get();
  return f ? f->mpMasterFader[APP_DISP_M].get() : nullptr;
}
uBgFader* bgFader() {
  sAppFade* f = sAppFade::get();
  return f ? f->mpBgFader.get() : nullptr;
}
// A missing fader counts as finished, so the steps that wait for a fade go on without it.
// isQuaking treats a missing quake the same way.
bool isFading() {
  const uMasterFader* f = masterFader();
  return f && f->isRunning();
}
uQuakeEffect* quake() {
  sAppEffect* e = sAppEffect::get();
  return e ? e->mpQuakeEffect[0].get() : nullptr;
}
uFlashEffect* flash() {
  sAppEffect* e = sAppEffect::get();
  return e ? e->mpFlashEffect[0].get() : nullptr;
}
void startQuake(s32 power, f32 frames) {
  if (uQuakeEffect* q = quake()) q->request(power, frames);
}
bool isQuaking() {
  const uQuakeEffect* q = quake();
  return q && q->isRunning();
}
void playSe(s32 kind, s32 no) {
  if (sAppSound* s = sAppSound::get()) s->playSe(kind, no);
}
bool isSePlaying(s32 kind, s32 no) {
  const sAppSound* s = sAppSound::get();
  return s && s->isSePlaying(kind, no);
}
// Viewed in the second view: the models hung on it follow.
bool isSecondView(const cUnit* u) { return u && (u->getDrawView() & 2) != 0; }

}  // namespace

// The players are created here but join no move line until addPlayers, so until then this object
// alone owns them.
uPsychoGUI::uPsychoGUI() {
  for (auto& p : mpPlayer) {
    auto* player = new uScheduler;
    player->mLoop = false;  // each timeline plays once and stays at its end
    p = player;
  }
}

// A unit system reset deletes units without their kill: players never added
// to a line have no one else to free them.
uPsychoGUI::~uPsychoGUI() {
  for (auto& p : mpPlayer)
    if (uScheduler* player = p.get(); player && player->getMoveLine() == cUnit::NO_LINE) delete player;
}

void uPsychoGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_U32>("mRno", this, &mRno);
  list->addField<KX_PROP_S32>("mRockType", this, &mRockType);
  list->addField<KX_PROP_S32>("mNowRockNum", this, &mNowRockNum);
  list->addField<KX_PROP_F32>("mInductionCount", this, &mInductionCount);
  list->addField<KX_PROP_F32>("mInductionFadeOutTime", this, &mInductionFadeOutTime);
  list->addField<KX_PROP_F32>("mInductionFadeInTime", this, &mInductionFadeInTime);
  list->addField<KX_PROP_F32>("mInductionWaitTime", this, &mInductionWaitTime);
  list->addField<KX_PROP_F32>("mInductionBgFadeOutTime", this, &mInductionBgFadeOutTime);
  list->addField<KX_PROP_F32>("mInductionChainAfterWaitTime", this, &mInductionChainAfterWaitTime);
  list->addField<KX_PROP_F32>("mClearChainAfterWaitTime", this, &mClearChainAfterWaitTime);
  list->addField<KX_PROP_F32>("mRockAdventTime", this, &mRockAdventTime);
  list->addField<KX_PROP_U32>("mRockAdventCount", this, &mRockAdventCount);
  list->addField<KX_PROP_F32>("mBgAlpha", this, &mBgAlpha);
}

void uPsychoGUI::setup() {
  uAppGUI::setup();
  addPlayers();
}

// Gives the players to the scheduler line. Those already on a line are skipped, so both setup and
// the restore may call it.
void uPsychoGUI::addPlayers() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  for (auto& p : mpPlayer) {
    uScheduler* player = p.get();
    if (!player || player->getMoveLine() != cUnit::NO_LINE) continue;
    if (!units->addUnit(player, sAppUnit::LINE_SCHEDULER, 0)) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "uPsychoGUI: no room for a timeline player.\n");
      // The refused player is on no line, so it is freed here and its slot emptied. Later steps
      // accept an empty slot: attach returns and isPassed answers true.
      delete player;
      p = nullptr;
    }
  }
}

bool uPsychoGUI::isValidType(s32 type) const {
  if (type >= 0 && type < ROCK_TYPE_NUM) return true;
  nativeDebugPrintf(KX_DEBUG_ERROR, "uPsychoGUI: no lock type %d.\n", type);
  return false;
}

// The type is also the index of the last lock: type 2 shows locks 0, 1 and 2. An invalid type
// changes nothing, and a running sequence goes on.
void uPsychoGUI::start(s32 type) {
  if (!isValidType(type)) return;
  mRockType = mNowRockNum = type;
  mBgAlpha = 1.0f;
  mRno = RNO_START;
}

void uPsychoGUI::showAtOnce(s32 type) {
  if (!isValidType(type)) return;
  mRockType = mNowRockNum = type;
  mRno = RNO_SHOW;
}

// Layouts 0 and 4 look at position 3, layouts 3 and 7 at position 9, and the rest at 40. The
// result may be null, which the callers check.
uCharacter* uPsychoGUI::findCharacter() {
  const uScene* sc = scene();
  if (!sc) return nullptr;
  const s32 layout = sc->mLayoutNo;
  const s32 position = (layout == 0 || layout == 4) ? 3 : (layout == 3 || layout == 7) ? 9 : 40;
  return sc->getCharacterByPosition(position);
}

// The same four layouts that findCharacter singles out. Without a scene the layout is -1, which is
// not dark.
bool uPsychoGUI::isDarkLayout() {
  const uScene* sc = scene();
  const s32 layout = sc ? sc->mLayoutNo : -1;
  return layout == 0 || layout == 3 || layout == 4 || layout == 7;
}

uAppModel* uPsychoGUI::getModel(u32 i) const {
  const uScheduler* player = getPlayer(i);
  return player ? kxCast<uAppModel>(player->getUnit(0)) : nullptr;
}

// Loads a timeline into player i and rewinds it. With pause set, it stays at frame 0 until run. A
// failed load is printed and leaves the player without a timeline; waitModel later gives up on it,
// so the sequence does not hang.
void uPsychoGUI::attach(u32 i, const char* path, bool pause) {
  uScheduler* player = getPlayer(i);
  if (!player) return;
  rScheduler* timeline = nullptr;
  cResource* r = nullptr;
  if (sResource* resources = sResource::get()) {
    r = resources->requestResource(&rScheduler::DTI, path, sResource::REQUEST_NOW);
    timeline = kxCast<rScheduler>(r);
  }
  if (!timeline) nativeDebugPrintf(KX_DEBUG_ERROR, "uPsychoGUI: no timeline %s.\n", path);
  player->setScheduler(timeline);
  player->setPause(pause);
  player->setFrameF(0.0f);
  if (r) r->release();  // the player holds its own reference
  // A new timeline gets a full waiting time; the count of the previous one would use it up early.
  mModelWait[i] = 0.0f;
}

void uPsychoGUI::detach(u32 i) {
  if (uScheduler* player = getPlayer(i)) player->setScheduler(nullptr);
}

// Sets the frame to the frame count itself, so isPassed holds at once: with 30 frames, 30 + 1 >
// 30.
void uPsychoGUI::placeAtEnd(u32 i) {
  if (uScheduler* player = getPlayer(i)) player->setFrameF(f32(player->getFrameNum()));
}

void uPsychoGUI::run(u32 i) {
  if (uScheduler* player = getPlayer(i)) player->setPause(false);
}

// True beyond the last frame: with 30 frames, frame 29 is not enough (30 > 30 fails) but 29.5 is.
// A missing player counts as passed, so no step waits for it.
bool uPsychoGUI::isPassed(u32 i) const {
  const uScheduler* player = getPlayer(i);
  return !player || player->getFrameF() + 1.0f > f32(player->getFrameNum());
}

// True once the timeline shows its model, or once the wait has lasted as many time units as the
// timeline has frames (at least 1). After true the model may therefore still be null, and the
// attach methods check for that.
bool uPsychoGUI::waitModel(u32 i) {
  if (getModel(i)) return true;
  const uScheduler* player = getPlayer(i);
  const u32 frames = player ? player->getFrameNum() : 0;
  mModelWait[i] += getDeltaTime();
  if (mModelWait[i] < f32(frames ? frames : 1u)) return false;
  // Prints only on the call that crosses the limit. With 30 frames and a delta of 1, the 30th call
  // sees 29 < 30 and prints; the 31st sees 30 and stays quiet.
  if (mModelWait[i] - getDeltaTime() < f32(frames ? frames : 1u))
    nativeDebugPrintf(KX_DEBUG_ERROR, "uPsychoGUI: timeline player %u shows no model.\n", i);
  return true;
}

// Hangs the model on the character and lets it follow into the second view. The model must exist
// by now, so the steps call waitModel first; without a model or a character nothing happens.
void uPsychoGUI::attachToCharacter(u32 i) {
  uAppModel* model = getModel(i);
  uCharacter* c = findCharacter();
  if (!model || !c) return;
  model->setParent(c, -1);
  if (c->mId == kCharacterWithOffset) model->mPos = KxVector3(0.0f, 0.0f, 16.0f);
  if (isSecondView(c)) model->setDrawView(2);
}

// Hangs a lock on the chain's joint for the current type. The chain must be attached to the
// character first, because the lock takes its second view from the chain.
void uPsychoGUI::attachToChain(u32 i, s32 rock) {
  uAppModel* model = getModel(i);
  uAppModel* chain = getModel(PLAYER_CHAIN);
  if (!model || !chain || rock < 0 || rock >= ROCK_TYPE_NUM) return;
  model->setParent(chain, ROCK_JOINT[mRockType][rock]);
  if (isSecondView(chain)) model->setDrawView(2);
}

void uPsychoGUI::setNegative(bool on) {
  sAppUnit* units = sAppUnit::get();
  sUnit::MoveLine* line = units ? units->getMoveLine(kCameraModelLine) : nullptr;
  // The line may hold other kinds of unit, so the cast picks out the camera models and skips the
  // rest.
  for (cUnit* u = line ? line->getHead() : nullptr; u; u = u->getNext())
    if (auto* model = kxCast<uAppCameraModel>(u)) model->setNega(on);
}

// The step runs before setColorRate, so an alpha changed in this call reaches the scene in the
// same call. It is written while idle too, so a rate set elsewhere is overwritten on the next
// move.
void uPsychoGUI::move() {
  runStep();
  if (uScene* sc = scene()) sc->setColorRate(mBgAlpha);
  uAppGUI::move();
}

// Runs the single step named by mRno. Every case returns, so a new mRno takes effect on the next
// call and a chain of steps costs at least one call each. t is the highest lock index, hence the
// inclusive loops.
void uPsychoGUI::runStep() {
  const f32 dt = getDeltaTime();
  const u32 t = lastRock();
  uBgFader* bg = bgFader();
  switch (mRno) {
    // ---- the slow appearance
    case 1:
      if (uMasterFader* f = masterFader()) f->request(kWhite, 0.0f, 1.0f, mInductionFadeOutTime);
      mRno = 2;
      return;
    case 2:
      if (isFading()) return;
      // The switch to negative happens under the full white fade. It is skipped when the
      // background is already opaque black, and mNega remembers whether step 6 has to undo it.
      if (!bg || bg->mValue != kOpaqueBlack) {
        setNegative(true);
        mNega = 1;
      }
      playSe(2, 4);
      if (uMasterFader* f = masterFader()) f->request(kWhite, 1.0f, 0.0f, mInductionFadeInTime);
      mRno = 3;
      return;
    case 3:
      if (isFading()) return;
      mInductionCount = 0.0f;
      mRno = 4;
      return;
    case 4:
      mInductionCount += dt;
      if (mInductionCount < mInductionWaitTime) return;
      if (!sAppFlag::isSystemFlag(SYS_FLAG_KEEP_BG) && bg) bg->request(kClear, kOpaqueBlack, mInductionBgFadeOutTime);
      mBgAlpha = 1.0f;
      mRno = 5;
      return;
    case 5:
      if (isDarkLayout()) {
        if (uScene* sc = scene()) sc->mBgDark = 1;
        // The scene darkens while the background fades. If the fade ends first, step 7 carries the
        // alpha down to 0.
        mBgAlpha = std::max(mBgAlpha - kAlphaStep * dt, 0.0f);
      }
      if (bg && bg->isRunning()) return;
      mRno = 6;
      return;
    case 6:
      if (mNega) {
        setNegative(false);
        mNega = 0;
        // The zero-length request sets black at once, unless the system flag asks to keep the
        // background.
        if (!sAppFlag::isSystemFlag(SYS_FLAG_KEEP_BG) && bg) bg->request(kOpaqueBlack, kOpaqueBlack, 0.0f);
      }
      // Only the dark layouts have an alpha to finish; the others go straight to the chain.
      mRno = isDarkLayout() ? 7 : 8;
      return;
    case 7:
      mBgAlpha = std::max(mBgAlpha - kAlphaStep * dt, 0.0f);
      if (mBgAlpha <= 0.0f) mRno = 8;
      return;
    case 8:
      attach(PLAYER_CHAIN, CHAIN_APPEAR[t], false);
      mRno = 9;
      return;
    case 9: {
      if (!waitModel(PLAYER_CHAIN)) return;
      attachToCharacter(PLAYER_CHAIN);
      const uScheduler* chain = getPlayer(PLAYER_CHAIN);
      // The quake lasts as long as the chain's timeline, so it is asked for only after the
      // timeline is loaded.
      startQuake(1, f32(chain ? chain->getFrameNum() : 0));
      playSe(kSeKindPsycho, s32(t));
      mRno = 10;
      return;
    }
    case 10: {
      // Reached, not passed: the locks follow the chain's last frame.
      const uScheduler* chain = getPlayer(PLAYER_CHAIN);
      // With 30 frames this lets frame 29 through, while isPassed would still refuse it.
      if (chain && chain->getFrameF() + 1.0f < f32(chain->getFrameNum())) return;
      mInductionCount = 0.0f;
      mRno = 11;
      return;
    }
    case 11:
      mInductionCount += dt;
      if (mInductionCount < mInductionChainAfterWaitTime) return;
      mRockAdventCount = 0;
      mRno = 12;
      return;
    case 12:
      // The locks are loaded paused, so step 13 can start them one after another.
      for (u32 i = 0; i <= t; ++i) attach(PLAYER_ROCK + i, ROCK_APPEAR, true);
      mInductionCount = mRockAdventTime;  // the first lock comes at once
      mRno = 13;
      return;
    case 13: {
      // With a time of 10 and a delta of 1, the tenth call reaches 10 and goes on to the lock in
      // the same call. While the lock's model is missing the counter stays at its limit, so the
      // delay is not served twice.
      if (mInductionCount < mRockAdventTime) {
        mInductionCount += dt;
        if (mInductionCount < mRockAdventTime) return;
      }
      const u32 rock = PLAYER_ROCK + mRockAdventCount;
      if (!waitModel(rock)) return;
      attachToChain(rock, s32(mRockAdventCount));
      run(rock);
      mInductionCount = 0.0f;
      // The count is raised before the test: with t = 2 the step ends after the third lock.
      if (++mRockAdventCount > t) mRno = 14;
      return;
    }
    case 14:
      // The closing quake and flash wait for every lock, not just the last one started.
      for (u32 i = 0; i <= t; ++i)
        if (!isPassed(PLAYER_ROCK + i)) return;
      startQuake(2, 10.0f);
      if (uFlashEffect* f = flash()) f->request(2, 2.0f, 0.0f);
      mRno = 15;
      return;
    case 15: {
      const uFlashEffect* f = flash();
      if (isQuaking() || (f && f->mRno != uFlashEffect::RNO_IDLE)) return;
      mRno = RNO_IDLE;
      return;
    }

    // ---- shown at once
    case 16:
      // The slow path fades mBgAlpha; here it drops to 0 in one step, and the background turns
      // black with no duration.
      if (isDarkLayout()) {
        if (uScene* sc = scene()) sc->mBgDark = 1;
        mBgAlpha = 0.0f;
      }
      if (bg) bg->request(kOpaqueBlack, kOpaqueBlack, 0.0f);
      attach(PLAYER_CHAIN, CHAIN_APPEAR[t], false);
      for (u32 i = 0; i <= t; ++i) attach(PLAYER_ROCK + i, ROCK_APPEAR, true);
      mRno = 17;
      return;
    case 17:
      if (!waitModel(PLAYER_CHAIN)) return;
      attachToCharacter(PLAYER_CHAIN);
      // Skips the appearance: the timeline is put at its end rather than played.
      placeAtEnd(PLAYER_CHAIN);
      mRno = 18;
      return;
    case 18:
      // All models are awaited before the first is hung, so the locks come up together in one
      // call. The loop stops at the first model still missing, so the waits run one after another.
      for (u32 i = 0; i <= t; ++i)
        if (!waitModel(PLAYER_ROCK + i)) return;
      for (u32 i = 0; i <= t; ++i) {
        attachToChain(PLAYER_ROCK + i, s32(i));
        placeAtEnd(PLAYER_ROCK + i);
      }
      mRno = 19;
      return;
    case 19:
      if (!isQuaking()) mRno = RNO_IDLE;
      return;

    // ---- the end
    case 20:
      if (uMasterFader* f = masterFader()) f->request(kBlack, 0.0f, 1.0f, kEndFadeFrames);
      mRno = 21;
      return;
    case 21: {
      // From here on the screen is fully black, which hides the change of pose, background and
      // players below.
      if (isFading()) return;
      const uScene* sc = scene();
      if (uCharacter* c = (sc && sc->getLayout()) ? findCharacter() : nullptr) {
        c->setAction(kEndAction);
        c->restartAction();
      }
      if (bg) bg->request(kClear, kClear, 0.0f);
      mBgAlpha = 1.0f;
      for (u32 i = PLAYER_CHAIN; i < PLAYER_FINALE; ++i) {
        detach(i);
        // These players are finished for good: they are killed and their slots emptied, so a later
        // attach on them does nothing.
        if (uScheduler* p = getPlayer(i)) p->kill();
        mpPlayer[i] = nullptr;
      }
      if (uMasterFader* f = masterFader()) f->request(kBlack, 1.0f, 0.0f, kEndFadeFrames);
      mRno = 22;
      return;
    }
    case 22:
      if (isFading()) return;
      if (uScene* sc = scene()) sc->mBgDark = 0;
      mRno = RNO_IDLE;
      return;

    // ---- a lock breaks
    case 23:
      // The highest remaining lock breaks first: type 2 loses lock 2, then 1, then 0. mNowRockNum
      // must still name that lock in steps 24 and 25, so it is lowered only at the end.
      attach(PLAYER_ROCK + u32(mNowRockNum), ROCK_BREAK, true);
      mRno = 24;
      return;
    case 24: {
      const u32 rock = PLAYER_ROCK + u32(mNowRockNum);
      if (!waitModel(rock)) return;
      run(rock);
      attachToChain(rock, mNowRockNum);
      startQuake(0, 10.0f);
      playSe(kSeKindPsycho, kSeBreak);
      mRno = 25;
      return;
    }
    case 25: {
      const u32 rock = PLAYER_ROCK + u32(mNowRockNum);
      if (!isPassed(rock)) return;
      detach(rock);
      // Stays at 0 after the last lock, since it also serves as an index into the players.
      if (mNowRockNum > 0) --mNowRockNum;
      mRno = RNO_IDLE;
      return;
    }

    // ---- the clear
    case 29:
      mInductionCount = 0.0f;
      mRno = 33;
      return;
    case 33:
      attach(PLAYER_CHAIN_BREAK, CHAIN_BREAK[t], true);
      mRno = 34;
      return;
    case 34: {
      if (!waitModel(PLAYER_CHAIN_BREAK)) return;
      run(PLAYER_CHAIN_BREAK);
      attachToCharacter(PLAYER_CHAIN_BREAK);
      const uScheduler* chain = getPlayer(PLAYER_CHAIN);
      // The length is read from the whole chain's player, so that chain may be detached only in
      // the next step.
      startQuake(1, f32(chain ? chain->getFrameNum() : 0));
      playSe(kSeKindPsycho, s32(t));
      mRno = 35;
      return;
    }
    case 35:
      // The whole chain leaves one step after the breaking one was hung and started, so the two
      // overlap rather than leave a gap.
      detach(PLAYER_CHAIN);
      mRno = 36;
      return;
    case 36:
      if (!isPassed(PLAYER_CHAIN_BREAK)) return;
      detach(PLAYER_CHAIN_BREAK);
      mInductionCount = 0.0f;
      // With mNoFinale set the sequence ends here and steps 39 to 44, which also bring the
      // background back, do not run.
      mRno = mNoFinale ? u32(RNO_IDLE) : 39u;
      return;
    case 39:
      mInductionCount += dt;
      if (mInductionCount < kFinaleWait) return;
      attach(PLAYER_FINALE, uAppGUI::isJapanese() ? FINALE_JPN : FINALE_ENG, true);
      mRno = 40;
      return;
    case 40:
      if (!waitModel(PLAYER_FINALE)) return;
      run(PLAYER_FINALE);
      attachToCharacter(PLAYER_FINALE);
      mRno = 41;
      return;
    case 41:
      // Waits for the longer of the two, the timeline or the sound.
      if (!isPassed(PLAYER_FINALE) || isSePlaying(kSeKindPsycho, kSeFinale)) return;
      detach(PLAYER_FINALE);
      mInductionCount = 0.0f;
      mRno = 42;
      return;
    case 42:
      mInductionCount += dt;
      if (mInductionCount < mClearChainAfterWaitTime) return;
      // Fades from whatever value the background has now, so it does not jump if it was not black.
      if (bg) bg->request(bg->mValue, kClear, mInductionBgFadeOutTime);
      mBgAlpha = 1.0f;
      if (uScene* sc = scene()) sc->mBgDark = 1;
      mRno = 43;
      return;
    case 43:
      mBgAlpha = std::min(mBgAlpha + kAlphaStep * dt, 1.0f);
      if (bg && bg->isRunning()) return;
      mBgAlpha = 1.0f;
      mRno = 44;
      return;
    case 44:
      if (uScene* sc = scene()) sc->mBgDark = 0;
      mRno = RNO_IDLE;
      return;

    // ---- the locks' reaction and reset
    case 45: mRno = 46; return;
    case 46:
      // Loaded paused: step 47 hangs the locks and goes idle, and the reaction plays only when
      // steps 49 to 53 rewind and run it.
      for (u32 i = 0; i <= t; ++i) attach(PLAYER_ROCK + i, ROCK_REACTION[i], true);
      mRno = 47;
      return;
    case 47:
      for (u32 i = 0; i <= t; ++i)
        if (!waitModel(PLAYER_ROCK + i)) return;
      for (u32 i = 0; i <= t; ++i) attachToChain(PLAYER_ROCK + i, s32(i));
      mRno = RNO_IDLE;
      return;
    case 49: mRno = 52; return;
    case 52:
      for (u32 i = 0; i <= t; ++i)
        if (uScheduler* p = getPlayer(PLAYER_ROCK + i)) {
          p->setFrameF(0.0f);
          p->setPause(false);
        }
      mRno = 53;
      return;
    case 53:
      // The last lock stands for all of them: when its timeline is over, every lock is detached.
      if (!isPassed(PLAYER_ROCK + t)) return;
      for (u32 i = 0; i <= t; ++i) detach(PLAYER_ROCK + i);
      mRno = 54;
      return;
    case 54: mRno = RNO_IDLE; return;
    default: return;
  }
}

// Shifts the lock textures by half their height while the scenario flag is set. The offset is
// written on every draw, zero included, so the normal picture returns once the flag is cleared.
void uPsychoGUI::draw(cDraw* draw) {
  const sScenario* s = sScenario::get();
  const bool shifted = s && (s->mSceFlag & SCE_FLAG_ROCK_SHIFT);
  const KxVector2 offset(0.0f, shifted ? 0.5f : 0.0f);
  for (u32 i = 0; i < u32(ROCK_TYPE_NUM); ++i)
    if (uAppModel* model = getModel(PLAYER_ROCK + i))
      for (u32 m = 0; m < model->getMaterialNum(); ++m)
        if (nDraw::Material* material = model->getMaterial(m)) material->setBaseUVOffset(offset);
  uAppGUI::draw(draw);
}

// Empties the players first, then ends each by its owner: one on a line is killed if still alive
// and left to that line, and the rest are deleted. Clearing the slots keeps the destructor from
// freeing a player again.
void uPsychoGUI::kill() {
  for (auto& p : mpPlayer) {
    uScheduler* player = p.get();
    if (!player) continue;
    player->setScheduler(nullptr);
    if (player->getMoveLine() == cUnit::NO_LINE)
      delete player;  // never added: no line will free it
    else if (player->isAlive())
      player->kill();
    p = nullptr;
  }
  uAppGUI::kill();
}

// ---- save and restore

bool uPsychoGUI::isStep(u32 rno) {
  // Must match the cases of runStep, plus 0. A step added there but not here would make loadState
  // refuse a block saved in it.
  return rno <= 25 || rno == 29 || (rno >= 33 && rno <= 36) || (rno >= 39 && rno <= 47) || rno == 49 ||
         (rno >= 52 && rno <= 54);
}

// The offsets are the block's format, shared with checkState and loadState: four 4-byte fields at
// 0 to 15, then two bytes. The timers and the count of locks already started are not written.
void uPsychoGUI::saveState(cSaveBlock& out) const {
  out.putU32(0, mRno);
  out.putS32(4, mRockType);
  out.putS32(8, mNowRockNum);
  out.putF32(12, mBgAlpha);
  out.putU8(16, mNoFinale);
  out.putU8(17, mNega);
}

// Rejects values that would later be used unchecked: the type and the lock number index players
// and tables, and the alpha goes to the scene. Type 2 with lock 3 fails because now may not exceed
// type.
bool uPsychoGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 type = in.getS32(4), now = in.getS32(8);
  const f32 alpha = in.getF32(12);
  return isStep(in.getU32(0)) && type >= 0 && type < ROCK_TYPE_NUM && now >= 0 && now <= type &&
         std::isfinite(alpha);
}

bool uPsychoGUI::loadState(const cSaveBlockView& in) {
  // Checked in full before the first write, so a refused block leaves the current state as it was.
  if (!checkState(in)) return false;
  mRno = in.getU32(0);
  mRockType = in.getS32(4);
  mNowRockNum = in.getS32(8);
  mBgAlpha = in.getF32(12);
  mNoFinale = in.getU8(16);
  mNega = in.getU8(17);
  mRestoreStep = 1;
  return true;
}

// Called repeatedly: true means call again, false means finished or refused. mRestoreStep ends at
// 6, not 0, so further calls do not load the block a second time.
bool uPsychoGUI::isRestoring(const cSaveBlockView& in) {
  // Not loaded yet: the block is taken back first.
  if (mRestoreStep == 0 && !loadState(in)) return false;
  const u32 t = lastRock();
  switch (mRestoreStep) {
    case 1:
      addPlayers();
      attach(PLAYER_CHAIN, CHAIN_APPEAR[t], false);
      // The chain was loaded running, and is set to its end so that it stands complete instead of
      // appearing again.
      placeAtEnd(PLAYER_CHAIN);
      for (u32 i = 0; i <= t; ++i) attach(PLAYER_ROCK + i, ROCK_APPEAR, true);
      mRestoreStep = 2;
      return true;
    case 2:
      if (!waitModel(PLAYER_CHAIN)) return true;
      attachToCharacter(PLAYER_CHAIN);
      mRestoreStep = 3;
      return true;
    case 3:
      for (u32 i = 0; i <= t; ++i)
        if (!waitModel(PLAYER_ROCK + i)) return true;
      mRestoreStep = 4;
      return true;
    case 4:
      // Goes up to mNowRockNum, not t, so broken locks are not hung again: type 4 with mNowRockNum
      // 2 hangs locks 0, 1 and 2.
      for (u32 i = 0; i <= u32(mNowRockNum); ++i) {
        attachToChain(PLAYER_ROCK + i, s32(i));
        run(PLAYER_ROCK + i);
        placeAtEnd(PLAYER_ROCK + i);
      }
      mRestoreStep = 5;
      return true;
    case 5:
      // Stops a quake still running, so the restored scene starts at rest.
      if (uQuakeEffect* q = quake()) q->stop();
      mRestoreStep = 6;
      return false;
    default: return false;
  }
}
