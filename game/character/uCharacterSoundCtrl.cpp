/*
 * Starts and stops a character's effects, streams and music when timeline events fire. Each play
 * filters its argument, checks permission and then hands kind, number and owner to the sound
 * layer, which holds the voices; the controllers keep just numbers and flags. The effect and
 * stream controllers also ask the same controller of the character's own controlling character for
 * permission. Most one-shot settings are cleared as they are used, so a repeated key finds nothing
 * armed.
 */
#include "game/character/uCharacterSoundCtrl.h"

#include "game/character/uCharacter.h"
#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI_NAMED(uCharacter::cSeCtrl, "uCharacter::cSeCtrl", KxObject, 0);
KX_DEFINE_DTI_NAMED(uCharacter::cStrmSeCtrl, "uCharacter::cStrmSeCtrl", KxObject, 0);
KX_DEFINE_DTI_NAMED(uCharacter::cBgmCtrl, "uCharacter::cBgmCtrl", KxObject, 0);

using cSeCtrl = uCharacter::cSeCtrl;
using cStrmSeCtrl = uCharacter::cStrmSeCtrl;
using cBgmCtrl = uCharacter::cBgmCtrl;

namespace {

// Other nonzero values pass both tests in play: 1 differs from PLAY_EXTRA, so the main sound is
// tried, and from PLAY_MAIN, so the extra one is tried too.
enum : u32 { PLAY_NONE = 0, PLAY_MAIN = 2, PLAY_EXTRA = 3 };

// The owner a stream played for `owner` gets: the layer's own for none. A
// stop matches its owner exactly, so the controllers' plays and the stops of
// what they started both name this one.
u64 streamOwner(const sAppSound* sound, u64 owner) {
  return owner == sAppSound::NO_OWNER ? sound->getSelfOwner() : owner;
}

// From the scenario's store until its units have restored.
bool isRestoring() {
  // Keys passed while a save is being restored would otherwise sound again, because the timelines
  // run through them.
  const sScenario* scenario = sScenario::get();
  return scenario && scenario->mIsRestore != 0;
}

uCharacter* controllerOf(const uCharacter* parent) { return parent ? parent->mpController.get() : nullptr; }

}  // namespace

// ---- SE ----

cSeCtrl::~cCharacterSeCtrl() {
  sAppSound* sound = sAppSound::get();
  if (sound && sound->isSePlaying(s32(mSeType), s32(mSeNo))) sound->stopSe(s32(mSeType), s32(mSeNo));
}

void cSeCtrl::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mSeType", this, &cSeCtrl::getSeType, &cSeCtrl::setSeType);
  list->addField<KX_PROP_U32>("mSeNo", this, &mSeNo);
  list->addField<KX_PROP_BOOL>("mPlayFlag", this, &mPlayFlag);
  list->addField<KX_PROP_S32>("mMarker", this, &mMarker);
  list->addEvent32("play", this, &cSeCtrl::play, 0);
  list->addEvent32("stop", this, &cSeCtrl::stop, 0);
  list->addField<KX_PROP_BOOL>("mAutoDelay", this, &mAutoDelay);
}

void cSeCtrl::play(u32 argument) {
  if (argument == PLAY_NONE || isRestoring()) return;
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  bool allowed = mPlayFlag;
  // The controlling character can only take permission away: both flags must be true, and a
  // missing controller or gate leaves the character's own flag to decide.
  if (uCharacter* controller = controllerOf(mpParent)) {
    const cSeCtrl* gate = controller->getSeCtrl();
    allowed = allowed && (!gate || gate->mPlayFlag);
  }
  const u32 delay = mAutoDelay ? 1u : 0u;
  if (argument != PLAY_EXTRA && allowed) {
    const s32 kind = s32(mSeType), no = s32(mSeNo);
    const u64 owner = sAppSound::ownerOf(mpParent);
    // A loop keyed on every frame of an action keeps its one voice.
    if (!(sound->isLoopSe(kind, no) && sound->isSePlaying(kind, no, owner))) sound->playSe(kind, no, owner, delay);
  }
  // This branch ignores allowed. The row is turned into a sound number within its SE group at play
  // time.
  if (argument != PLAY_MAIN && mExtraFlag && mExtraRow != -1) {
    const s32 kind = s32(mExtraKind), no = sound->getSeNo(kind, mExtraRow);
    // If that sound is already playing, no matter for whom, the row stays armed and a later key
    // tries again; it is cleared only once the sound has been requested.
    if (!sound->isSePlaying(kind, no)) {
      sound->playSe(kind, no, sAppSound::NO_OWNER, delay);
      mExtraRow = -1;
    }
  }
}

void cSeCtrl::stop(u32 argument) {
  // An argument of 0 leaves the stop armed. Past this line it is spent, even without a sound
  // layer.
  if (argument == 0 || !mStopFlag || mStopNo == -1) return;
  if (sAppSound* sound = sAppSound::get()) sound->stopSe(s32(mStopKind), mStopNo);
  mStopNo = -1;
  mStopFlag = false;
}

// ---- stream SE ----

cStrmSeCtrl::~cCharacterStrmSeCtrl() {
  // The default number means no main stream was ever named. Otherwise the stop names the same
  // owner as play does, since a stop under another owner would not match.
  if (mStrmSeNo == 0xFFFFFFFF) return;
  if (sAppSound* sound = sAppSound::get())
    sound->stopStream(CHANNEL, s32(mStrmSeNo), streamOwner(sound, sAppSound::ownerOf(mpParent)));
}

void cStrmSeCtrl::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mStrmSeNo", this, &mStrmSeNo);
  list->addField<KX_PROP_BOOL>("mPlayFlag", this, &mPlayFlag);
  // The cast picks the public one-argument play; the private overload with force makes the bare
  // name ambiguous.
  list->addEvent32("play", this, static_cast<void (cStrmSeCtrl::*)(u32)>(&cStrmSeCtrl::play), 0);
  list->addEvent32("playNoCheck", this, &cStrmSeCtrl::playNoCheck, 0);
  list->addEvent32("stop", this, &cStrmSeCtrl::stop, 0);
}

void cStrmSeCtrl::play(u32 argument, bool force) {
  if (argument == PLAY_NONE || isRestoring()) return;
  sAppSound* sound = sAppSound::get();
  if (!sound) return;
  bool allowed = mPlayFlag;
  if (uCharacter* controller = controllerOf(mpParent)) {
    const cStrmSeCtrl* gate = controller->getStrmSeCtrl();
    allowed = allowed && (!gate || gate->mPlayFlag);
  }
  // Here force separates the two events: false for "play", true for "playNoCheck".
  if (argument != PLAY_EXTRA && allowed)
    sound->playStream(CHANNEL, s32(mStrmSeNo), streamOwner(sound, sAppSound::ownerOf(mpParent)),
                      sAppSound::MARKER_NONE, force);
  if (argument != PLAY_MAIN && mExtraFlag && mExtraNo != -1) {
    sound->playStream(CHANNEL, mExtraNo, streamOwner(sound, sAppSound::NO_OWNER), sAppSound::MARKER_NONE, force);
    // Unlike the extra SE, the number is cleared after the request whether or not the stream was
    // already playing.
    mExtraNo = -1;
  }
}

void cStrmSeCtrl::stop(u32 argument) {
  if (argument == 0 || !mStopFlag || mStopNo == -1) return;
  if (sAppSound* sound = sAppSound::get()) sound->stopStream(CHANNEL, mStopNo);
  mStopNo = -1;
  mStopFlag = false;
}

void cStrmSeCtrl::stopAll() {
  // The number -1 stands for all streams of the channel. mStopNo may keep its value, as stop
  // checks mStopFlag first.
  if (sAppSound* sound = sAppSound::get()) sound->stopStream(CHANNEL, -1);
  mStopFlag = false;
}

// ---- BGM ----

// The music is requested without an owner, so it belongs to the sound
// layer: the stops name that owner too, or they would reach nothing.
cBgmCtrl::~cCharacterBgmCtrl() {
  if (mNo < 0) return;
  if (sAppSound* sound = sAppSound::get()) sound->stopStream(CHANNEL, mNo, streamOwner(sound, sAppSound::NO_OWNER));
}

void cBgmCtrl::registerProperties(KxPropertyList* list) {
  list->addEvent32("play", this, &cBgmCtrl::play, 1);
  list->addEvent32("stop", this, &cBgmCtrl::stop, 1);
  list->addField<KX_PROP_S32>("mNo", this, &mNo);
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
}

void cBgmCtrl::play(u32 argument) {
  // mEnable survives a play, so later keys request the same music again until stop clears it.
  if (argument == 0 || !mEnable) return;
  if (sAppSound* sound = sAppSound::get())
    sound->playStream(CHANNEL, mNo, streamOwner(sound, sAppSound::NO_OWNER), sAppSound::MARKER_NONE, false);
}

void cBgmCtrl::stop(u32 argument) {
  if (argument == 0) return;
  if (mEnable) {
    if (sAppSound* sound = sAppSound::get()) sound->stopStream(CHANNEL, mNo, streamOwner(sound, sAppSound::NO_OWNER));
    mEnable = false;
    mNo = -1;
  }
  // Independent of mEnable, so it works when no music is armed. The flag is cleared even if there
  // is no parent to reach the streams through.
  if (mStopStrmSe) {
    if (cStrmSeCtrl* streams = mpParent ? mpParent->getStrmSeCtrl() : nullptr) streams->stopAll();
    mStopStrmSe = false;
  }
}
