#include "engine/sound/sSound.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxThread.h"
#include "engine/core/NativeTime.h"
#include "engine/core/cResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/uCoord.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cEqFader.h"
#include "engine/sound/cPanner.h"
#include "engine/sound/cReverbFader.h"
#include "engine/sound/cSeVoice.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundStreamRequest.h"

KX_DEFINE_DTI(sSound, cSystem, 0);

std::atomic<sSound*> sSound::spInstance{nullptr};
std::atomic<bool> sSound::sStartThreads{true};

namespace {
constexpr f32 kDegree = 0.017453294f;
constexpr u32 kSeEntries = 128;
constexpr u32 kStreamEntries = 32;
constexpr u32 kUpdateStack = 0x10000;
constexpr u32 kLoadStack = 0x20000;
const u8 kGameOptions[3] = {0, 1, 0};

// Parameter codes of the set-parameter records queued here.
enum : s32 {
  PARAM_ATTACK = 1,
  PARAM_OWNER_VOLUME = 2,
  PARAM_VOLUME = 4,
  PARAM_SEND = 7,
  PARAM_PAN = 8,
  PARAM_OWNER_PITCH = 10,
  PARAM_PITCH = 11,
  PARAM_DELAY = 15,
  PARAM_START = 24,
  PARAM_MARKER = 25,
  PARAM_OWNER_SEND = 26,
  PARAM_OWNER_FILTER = 27,
  PARAM_VOLUME_AND_SEND = 36,
};
enum : s32 { FADE_ABSOLUTE = 1 };
constexpr u32 kMarkerMode = 2;

bool matches(const sSound::cVoice& v, const cResource* table, s32 no, u64 owner) {
  if (table && v.mpRequest.load(std::memory_order_acquire) != table) return false;
  if (no != -1 && v.mRequestNo.load(std::memory_order_acquire) != no) return false;
  if (owner != sSound::ANY_OWNER && v.mOwner.load(std::memory_order_acquire) != owner) return false;
  return true;
}

sSound::Params noParams() {
  sSound::Params p;
  std::memset(&p, 0, sizeof p);
  return p;
}
}  // namespace

// ---------------------------------------------------------------------------
// Threads and the back end's view of the system

class sSound::UpdateThread : public KxThread {
 public:
  explicit UpdateThread(sSound* owner) : KxThread(kUpdateStack, 0, "sSound::UpdateThread", -1), mpOwner(owner) {}
  void run(u64) override {
    while (!isTerminated()) mpOwner->mpNative->updateThreadStep();
  }

 private:
  sSound* mpOwner;
};

class sSound::LoadThread : public KxThread {
 public:
  explicit LoadThread(sSound* owner) : KxThread(kLoadStack, 0, "sSound::LoadThread", -1), mpOwner(owner) {}
  void run(u64) override {
    while (!isTerminated()) mpOwner->mpNative->loadThreadStep();
  }

 private:
  sSound* mpOwner;
};

// What the back end calls of the system.
class sSound::BackEndLink : public NativeSystemApple::Owner {
 public:
  explicit BackEndLink(sSound* owner) : mpOwner(owner) {}
  void processRequests() override { mpOwner->processRequests(); }
  void update() override { mpOwner->updateCycle(); }
  void loadStream(u32 slot) override { mpOwner->loadStream(slot); }
  f32 getCategoryVolume(u32 category) override { return mpOwner->getCategoryVolume(category); }
  NativeMutex* getSoundLock() override { return mpOwner->getSoundLock(); }

 private:
  sSound* mpOwner;
};

// ---------------------------------------------------------------------------
// Records and rings

void sSound::Request::clear() {
  if (tableRef) tableRef->release();
  if (bankRef) bankRef->release();
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  requestNo = -1;
  owner = ANY_OWNER;
}

void sSound::StreamRequest::clear() {
  if (tableRef) tableRef->release();
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  requestNo = -1;
  owner = ANY_OWNER;
}

namespace {
// The unit field of a record that names one, or null.
template <class T>
uCoord** recordUnit(T& r) {
  if (r.kind == sSound::KIND_PLAY && r.subKind == sSound::PLAY_JOINT) return &r.params.play.unit;
  if (r.kind == sSound::KIND_PARAM && r.subKind == 23) return &r.params.attach.unit;
  return nullptr;
}
}  // namespace

template <class T>
void sSound::Ring<T>::clearRecord(u32 i) {
  mpRecords[i].clear();
  if (mpUnits[i].get()) mpUnits[i] = nullptr;
}

// The reference was set from the record's own uCoord pointer. Only the game
// thread, where units are deleted, looks into the unit itself.
template <class T>
void sSound::Ring<T>::refreshUnit(u32 i, bool dropDead) {
  uCoord** unit = recordUnit(mpRecords[i]);
  if (!unit) return;
  cUnit* u = mpUnits[i].get();
  if (u && dropDead && !u->isAlive()) {
    mpUnits[i] = nullptr;
    u = nullptr;
  }
  *unit = static_cast<uCoord*>(u);
}

template <class T>
void sSound::Ring<T>::refreshUnits() {
  NativeScopedLock hold(&mLock);
  const u32 capacity = mCapacity.load(std::memory_order_relaxed);
  for (u32 i = 0; i < mCount; ++i) refreshUnit((mRead + i) % capacity, true);
}

template <class T>
sSound::Ring<T>::Ring() {
  nativeMutexInit(&mLock);
}

template <class T>
sSound::Ring<T>::~Ring() {
  release();
  nativeMutexTerm(&mLock);
}

template <class T>
void sSound::Ring<T>::allocate(u32 capacity) {
  NativeScopedLock hold(&mLock);
  T* records = capacity ? new T[capacity] : nullptr;
  for (u32 i = 0; i < capacity; ++i) {
    std::memset(static_cast<void*>(&records[i]), 0, sizeof(T));
    records[i].clear();
  }
  mpRecords = records;
  mpUnits = capacity ? new cUnitRef<>[capacity] : nullptr;
  mCapacity.store(capacity, std::memory_order_release);
  mRead = mWrite = mCount = 0;
  mDone = 0;
  mHeld = false;
}

template <class T>
void sSound::Ring<T>::release() {
  NativeScopedLock hold(&mLock);
  if (!mpRecords) return;
  const u32 capacity = mCapacity.load(std::memory_order_relaxed);
  for (u32 i = 0; i < capacity; ++i) mpRecords[i].clear();
  delete[] mpRecords;
  mpRecords = nullptr;
  delete[] mpUnits;
  mpUnits = nullptr;
  mCapacity.store(0, std::memory_order_release);
  mRead = mWrite = mCount = 0;
  mDone = 0;
  mHeld = false;
}

template <class T>
template <class F>
bool sSound::Ring<T>::push(F&& fill) {
  NativeScopedLock hold(&mLock);
  const u32 capacity = mCapacity.load(std::memory_order_relaxed);
  if (mCount >= capacity) {
    mDrops.fetch_add(1, std::memory_order_acq_rel);
    return false;
  }
  T& r = mpRecords[mWrite];
  clearRecord(mWrite);
  fill(r);
  if (uCoord** unit = recordUnit(r)) mpUnits[mWrite] = *unit;
  mWrite = (mWrite + 1) % capacity;
  ++mCount;
  return true;
}

template <class T>
template <class F>
u32 sSound::Ring<T>::drain(F&& carryOut) {
  u32 n, read, capacity;
  {
    NativeScopedLock hold(&mLock);
    n = mCount;
    read = mRead;
    capacity = mCapacity.load(std::memory_order_relaxed);
  }
  // The n records stay counted, so writers leave them alone; a resize or an
  // empty that would free them needs the sound lock, which the caller holds.
  mBatchRead = read;
  mBatchCount = n;
  // Units deleted since the last game frame read null here.
  for (u32 i = 0; i < n; ++i) refreshUnit((read + i) % capacity, false);
  const bool resuming = mHeld;
  mHeld = false;
  for (u32 i = mDone; i < n; ++i)
    if (!carryOut(mpRecords[(read + i) % capacity], resuming && i == mDone)) {
      // Held: everything stays queued, the records before this one done.
      mDone = i;
      mHeld = true;
      mBatchCount = 0;
      return i;
    }
  mDone = 0;
  mBatchCount = 0;
  for (u32 i = 0; i < n; ++i) clearRecord((read + i) % capacity);
  if (n) {
    NativeScopedLock hold(&mLock);
    mRead = (read + n) % capacity;
    mCount -= n;
  }
  return n;
}

template <class T>
void sSound::Ring<T>::empty() {
  NativeScopedLock hold(&mLock);
  const u32 capacity = mCapacity.load(std::memory_order_relaxed);
  for (u32 i = 0; i < mCount; ++i) clearRecord((mRead + i) % capacity);
  mRead = mWrite;
  mCount = 0;
  mDone = 0;
  mHeld = false;
}

template <class T>
template <class F>
void sSound::Ring<T>::forEachInBatch(F&& visit) {
  const u32 capacity = mCapacity.load(std::memory_order_relaxed);
  for (u32 i = 0; i < mBatchCount; ++i) visit(mpRecords[(mBatchRead + i) % capacity]);
}

template <class T>
u32 sSound::Ring<T>::getCount() const {
  NativeScopedLock hold(&mLock);
  return mCount;
}

template class sSound::Ring<sSound::Request>;
template class sSound::Ring<sSound::StreamRequest>;

// ---------------------------------------------------------------------------
// Construction and destruction

sSound::sSound(s32 kind0, s32 kind1, const u8* options) {
  const u8* opt = options ? options : kGameOptions;
  nativeMutexInit(&mTimerLock);
  nativeMutexInit(&mListenerLock);
  mpSeVoices = new cSeVoice[SE_VOICE_MAX];
  mpStreamVoices = new cStreamVoice[STREAM_VOICE_MAX];
  for (u32 i = 0; i < SE_VOICE_MAX; ++i) mpSeVoices[i].mIndex = i;
  for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) mpStreamVoices[i].mIndex = i;
  for (auto& m : mMaster) m.store(1.0f, std::memory_order_relaxed);
  mpPanner = new cPanner;
  mpRegionMemory = new cSoundRegionMemory;
  for (u32 i = 0; i < REVERB_FADER_NUM; ++i) mpReverbFader[i] = new cReverbFader(i);
  for (u32 i = 0; i < EQ_FADER_NUM; ++i) mpEqFader[i] = new cEqFader;

  nativeMutexInit(&mSoundLock);
  nativeMutexInit(&mHookLock);
  mpUpdateThread = new UpdateThread(this);
  nativeMutexInit(&mLoadLock);
  mpLoadThread = new LoadThread(this);

  auto* graph = new NativeSystemApple::Graph;
  mpNativeGraph = graph;

  // A second system stays inert: its threads never start.
  sSound* none = nullptr;
  if (!spInstance.compare_exchange_strong(none, this, std::memory_order_acq_rel)) return;
  mActive = true;

  for (u32 i = 0; i < SE_VOICE_MAX; ++i) initVoice(mpSeVoices[i]);
  for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) initVoice(mpStreamVoices[i]);
  mKeyPitchBase[0] = -260.2537f;
  mKeyPitchBase[1] = -9860.2539f;
  mFrameMsec.store(1.0f, std::memory_order_release);
  mFrameCounter.store(0, std::memory_order_release);
  mFrameCounterCopy.store(-1, std::memory_order_release);
  mPaused.store(false, std::memory_order_release);
  mIsUpdateEnvelope.store(false, std::memory_order_release);
  mSerial = 0;
  const u32 seVoices = opt[0] ? SE_VOICE_MAX : 12;
  mSeVoiceNum.store(seVoices, std::memory_order_release);
  mStreamVoiceNum.store(STREAM_VOICE_MAX, std::memory_order_release);
  mSeLinkMax.store(seVoices - 1, std::memory_order_release);
  mStreamLinkMax.store(3, std::memory_order_release);
  mpVoiceStartHook = nullptr;

  mSeRing.allocate(kSeEntries);
  mStreamRing.allocate(kStreamEntries);

  mpLink = new BackEndLink(this);
  mpNative = new NativeSystemApple(graph, mpLink, seVoices, NativeSystemApple::Options{opt[0], opt[1], opt[2]});
  mpNative->createEffect(0, u32(kind0));
  mpNative->createEffect(1, u32(kind1));
  mpNative->createEffect(2, 0);

  resetState();

  mpNative->startGraph();
  mpNative->setUpdateThreadPriority(mpUpdateThread);
  mpNative->setLoadThreadPriority(mpLoadThread);

  if (sStartThreads.load(std::memory_order_acquire)) {
    mpUpdateThread->start();
    mpLoadThread->start();
  }
}

sSound::~sSound() {
  mpUpdateThread->join();
  if (mActive) {
    {
      NativeScopedLock sound(&mSoundLock);
      mSeRing.release();
      mStreamRing.release();
      for (u32 i = 0; i < SE_VOICE_MAX; ++i) initVoice(mpSeVoices[i]);
    }
    // The load thread still runs, so a stream voice can finish.
    for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) stopStreamVoiceAndWait(mpStreamVoices[i]);
  }
  mpLoadThread->join();
  if (mActive) {
    for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) initVoice(mpStreamVoices[i]);
    setHeld(&mpCurveSet, nullptr);
    setHeld(&mpDirectionalSet, nullptr);
    mpNative->stopGraph();
    delete mpNative;
    mpNative = nullptr;
    delete mpLink;
    mpLink = nullptr;
    sSound* self = this;
    spInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }
  delete static_cast<NativeSystemApple::Graph*>(mpNativeGraph);
  mpNativeGraph = nullptr;
  for (cEqFader*& f : mpEqFader) {
    delete f;
    f = nullptr;
  }
  setEQ(nullptr);
  for (cReverbFader*& f : mpReverbFader) {
    delete f;
    f = nullptr;
  }
  releaseReverb();
  delete mpUpdateThread;
  delete mpLoadThread;
  nativeMutexTerm(&mLoadLock);
  nativeMutexTerm(&mHookLock);
  nativeMutexTerm(&mSoundLock);
  delete mpRegionMemory;
  delete mpPanner;
  delete[] mpStreamVoices;
  delete[] mpSeVoices;
  nativeMutexTerm(&mListenerLock);
  nativeMutexTerm(&mTimerLock);
}

void sSound::activate() {
  if (!mpNative) return;
  mpNative->refreshSilenceHint();
  mpNative->applySilenceHint();
  mOutputRunning.store(mpNative->activate(), std::memory_order_release);
}

bool sSound::isOutputRunning() const {
  return mpNative && mOutputRunning.load(std::memory_order_acquire) && mpNative->isGraphRunning();
}

// ---------------------------------------------------------------------------
// Properties

KxObject* sSound::getCurveSetObject() const { return mpCurveSet; }
void sSound::setCurveSetObject(KxObject* o) { setSoundCurveSet(kxCast<cResource>(o)); }
KxObject* sSound::getDirectionalSetObject() const { return mpDirectionalSet; }
void sSound::setDirectionalSetObject(KxObject* o) { setSoundDirectionalSet(kxCast<cResource>(o)); }
KxObject* sSound::getReverbObject() const { return mpReverb; }
void sSound::setReverbObject(KxObject* o) { setReverbResource(kxCast<rSoundReverb>(o)); }
KxObject* sSound::getEQObject() const { return mpEQ; }
void sSound::setEQObject(KxObject* o) { setEQ(kxCast<rSoundEQ>(o)); }

void sSound::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("SeVoiceNum", this, &sSound::getSeVoiceNum, &sSound::setSeVoiceNum);
  list->addAccessor<KX_PROP_U32>("StreamVoiceNum", this, &sSound::getStreamVoiceNum, &sSound::setStreamVoiceNum);
  list->addAccessor<KX_PROP_U32>("SeEntryNum", this, &sSound::getSeEntryNum, &sSound::setSeEntryNum);
  list->addAccessor<KX_PROP_U32>("StreamEntryNum", this, &sSound::getStreamEntryNum, &sSound::setStreamEntryNum);
  list->addAccessor<KX_PROP_U32>("SeLinkMax", this, &sSound::getSeLinkMax, &sSound::setSeLinkMax);
  list->addAccessor<KX_PROP_U32>("StreamLinkMax", this, &sSound::getStreamLinkMax, &sSound::setStreamLinkMax);
  list->addAccessor<KX_PROP_BOOL>("IsUpdateEnvelope", this, &sSound::getIsUpdateEnvelope,
                                  &sSound::setIsUpdateEnvelope);
  list->addAccessor<KX_PROP_U32>("UpdateThreadInterval", this, &sSound::getUpdateThreadInterval,
                                 &sSound::setUpdateThreadInterval);
  list->addAccessor<KX_PROP_F32>("TotalMasterVol", this, &sSound::getTotalMasterVolumeDecibel,
                                 &sSound::setTotalMasterVolumeDecibel);
  list->addAccessor<KX_PROP_F32>("SeMasterVol", this, &sSound::getSeMasterVolumeDecibel,
                                 &sSound::setSeMasterVolumeDecibel);
  list->addAccessor<KX_PROP_F32>("BgmMasterVol", this, &sSound::getBgmMasterVolumeDecibel,
                                 &sSound::setBgmMasterVolumeDecibel);
  list->addAccessor<KX_PROP_F32>("EnvMasterVol", this, &sSound::getEnvMasterVolumeDecibel,
                                 &sSound::setEnvMasterVolumeDecibel);
  list->addAccessor<KX_PROP_F32>("VoiceMasterVol", this, &sSound::getVoiceMasterVolumeDecibel,
                                 &sSound::setVoiceMasterVolumeDecibel);
  list->addAccessor<KX_PROP_F32>("SystemMasterVol", this, &sSound::getSystemMasterVolumeDecibel,
                                 &sSound::setSystemMasterVolumeDecibel);
  list->addAccessor<KX_PROP_F32>("EventMasterVol", this, &sSound::getEventMasterVolumeDecibel,
                                 &sSound::setEventMasterVolumeDecibel);
  list->addAccessor<KX_PROP_MATRIX44>("ListeningMatrix[0]", this, &sSound::getListeningMatrix0,
                                      &sSound::setListeningMatrix0);
  list->addAccessor<KX_PROP_MATRIX44>("ListeningMatrix[1]", this, &sSound::getListeningMatrix1,
                                      &sSound::setListeningMatrix1);
  list->addAccessor<KX_PROP_MATRIX44>("ListeningMatrix[2]", this, &sSound::getListeningMatrix2,
                                      &sSound::setListeningMatrix2);
  list->addAccessor<KX_PROP_MATRIX44>("ListeningMatrix[3]", this, &sSound::getListeningMatrix3,
                                      &sSound::setListeningMatrix3);
  list->addAccessor<KX_PROP_CLASSREF>("mpCurveSet", this, &sSound::getCurveSetObject, &sSound::setCurveSetObject,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpDirectionalSet", this, &sSound::getDirectionalSetObject,
                                      &sSound::setDirectionalSetObject, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("Reverb", this, &sSound::getReverbObject, &sSound::setReverbObject,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("EQ", this, &sSound::getEQObject, &sSound::setEQObject, KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_F32>("Angle", this, &sSound::getAngleProperty, &sSound::setAngleProperty);
  list->addEvent("Default Angle", this, &sSound::setSpeakerAngleDefault);
  list->addEvent("SE All Stop", this, &sSound::stopAllSe);
  list->addEvent("Stream All Stop", this, &sSound::stopAllStream);
  for (const char* name : {"SeRequestKill", "StreamRequestKill", "Dry", "Wet"})
    list->addAccessor<KX_PROP_BOOL>(name, this, &sSound::readFalse, &sSound::ignoreBool);
}

void sSound::setHeld(cResource** slot, cResource* r) {
  if (r) r->addRef();
  cResource* old = *slot;
  *slot = r;
  if (old) old->release();
}

// The faders read the tables under the sound lock, so a table goes only
// while no frame runs them.
void sSound::setReverbResource(rSoundReverb* r) {
  NativeScopedLock sound(&mSoundLock);
  if (r) r->addRef();
  rSoundReverb* old = mpReverb;
  mpReverb = r;
  if (old) old->release();
}

void sSound::setEQ(rSoundEQ* r) {
  NativeScopedLock sound(&mSoundLock);
  if (r) r->addRef();
  rSoundEQ* old = mpEQ;
  mpEQ = r;
  if (old) old->release();
}

u32 sSound::getUpdateThreadInterval() const { return mpNative ? mpNative->getUpdateInterval() : 5; }

void sSound::setUpdateThreadInterval(u32 ms) {
  if (mpNative) mpNative->setUpdateInterval(ms);
}

// ---------------------------------------------------------------------------
// Voices

void sSound::initVoice(cVoice& v) {
  // The load thread reaches a stream voice's handle under the voice's lock.
  if (v.mType == cVoice::TYPE_STREAM) {
    static_cast<cStreamVoice&>(v).forceIdle();
    return;
  }
  if (v.mpHandle) {
    v.mpHandle->stop();
    v.mpHandle->release();
  }
  v.mpHandle = nullptr;
  v.initFields();
}

sSound::cVoice* sSound::getSeVoice(u32 i) const { return i < SE_VOICE_MAX ? &mpSeVoices[i] : nullptr; }

sSound::cVoice* sSound::getStreamVoice(u32 i) const {
  return i < STREAM_VOICE_MAX ? &mpStreamVoices[i] : nullptr;
}

bool sSound::isBusy(const cVoice& v) const {
  if (v.mCommand == 2) return false;
  if (v.mState.load(std::memory_order_acquire) != 0) return true;
  return v.mCommand == 1 || (v.mType == cVoice::TYPE_STREAM && v.mCommand == 5);
}

// A sound-effect voice stops at once: its native voice goes back to the pool
// and its references are let go.
void sSound::stopVoice(cVoice& v) {
  v.stop();
  v.mCommand = 0;
}

// A stream voice finishes with the load thread's help; a voice that does not
// become idle within the bound is forced idle, so a stuck loader cannot hang
// the caller. Counted by checks rather than the clock, which tests may hold.
void sSound::stopStreamVoiceAndWait(cStreamVoice& v) {
  if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == 0) return;
  v.mCommand = 2;
  v.stop();
  for (u32 waited = 0; waited < STREAM_STOP_WAIT_MS; ++waited) {
    if (v.mState.load(std::memory_order_acquire) == 0) {
      v.mCommand = 0;
      return;
    }
    v.update();
    nativeSleep(1);
  }
  if (v.mState.load(std::memory_order_acquire) == 0) {
    v.mCommand = 0;
    return;
  }
  mForcedStops.fetch_add(1, std::memory_order_acq_rel);
  nativeDebugPrintf(1, "sSound: stream voice %d did not stop within %u ms; forced idle\n",
                    int(&v - mpStreamVoices), STREAM_STOP_WAIT_MS);
  v.forceIdle();
}

// ---------------------------------------------------------------------------
// Queueing

namespace {
// The fields both kinds of record share; the table is counted while queued.
template <class T>
void fillRecord(T& r, cResource* table, s32 requestNo, u64 owner, s32 kind, s32 subKind,
                const sSound::Params* params, sSound::VoiceCallback voiceCallback, u64 voiceWord, s32 followLinks,
                u64 userValue, sSound::ResultCallback resultCallback, u64 resultWord) {
  r.table = table;
  if (table) {
    table->addRef();
    r.tableRef = table;
  }
  r.requestNo = requestNo;
  r.owner = owner;
  r.kind = kind;
  r.subKind = subKind;
  if (params) r.params = *params;
  r.voiceCallback = voiceCallback;
  r.voiceWord = voiceWord;
  r.followLinks = followLinks;
  r.userValue = userValue;
  r.resultCallback = resultCallback;
  r.resultWord = resultWord;
}
}  // namespace

void sSound::pushRequest(cResource* table, s32 requestNo, u64 owner, s32 kind, s32 subKind, const Params* params,
                         VoiceCallback voiceCallback, u64 voiceWord, s32 followLinks, u64 userValue,
                         cResource* bank, ResultCallback resultCallback, u64 resultWord, uintptr_t priority) {
  if (!mActive) return;
  mSeRing.push([&](Request& r) {
    // A note's table field holds its priority.
    fillRecord(r, kind == KIND_NOTE ? nullptr : table, requestNo, owner, kind, subKind, params, voiceCallback,
               voiceWord, followLinks, userValue, resultCallback, resultWord);
    if (kind == KIND_NOTE) r.priority = priority;
    if (bank) {
      bank->addRef();
      r.bankRef = bank;
    }
  });
}

void sSound::pushStreamRequest(cResource* table, s32 requestNo, u64 owner, s32 kind, s32 subKind,
                               const Params* params, VoiceCallback voiceCallback, u64 voiceWord, s32 followLinks,
                               u64 userValue, ResultCallback resultCallback, u64 resultWord) {
  if (!mActive) return;
  mStreamRing.push([&](StreamRequest& r) {
    fillRecord(r, table, requestNo, owner, kind, subKind, params, voiceCallback, voiceWord, followLinks, userValue,
               resultCallback, resultWord);
  });
}

void sSound::requestSe(cResource* table, s32 no, u64 owner, VoiceCallback cb, u64 word, ResultCallback result,
                       u64 resultWord) {
  pushRequest(table, no, owner, KIND_PLAY, PLAY_PLAIN, nullptr, cb, word, 0, 0, nullptr, result, resultWord);
}

namespace {
sSound::Params positionParams(const KxVector3& position) {
  sSound::Params p = noParams();
  p.play.x = position.x;
  p.play.y = position.y;
  p.play.z = position.z;
  p.play.joint = -1;
  return p;
}
}  // namespace

void sSound::requestSePos(cResource* table, s32 no, u64 owner, const KxVector3& position, VoiceCallback cb,
                          u64 word, ResultCallback result, u64 resultWord) {
  const Params p = positionParams(position);
  pushRequest(table, no, owner, KIND_PLAY, PLAY_POSITION, &p, cb, word, 0, 0, nullptr, result, resultWord);
}

namespace {
sSound::Params jointParams(uCoord* unit, s32 joint) {
  sSound::Params p = noParams();
  if (unit) {
    const KxMatrix& m = unit->getJointMatrix(joint);
    p.play.x = m.m[3][0];
    p.play.y = m.m[3][1];
    p.play.z = m.m[3][2];
  }
  p.play.unit = unit;
  p.play.joint = joint;
  return p;
}
}  // namespace

void sSound::requestSeJoint(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint, VoiceCallback cb,
                            u64 word, ResultCallback result, u64 resultWord) {
  const Params p = jointParams(unit, joint);
  pushRequest(table, no, owner, KIND_PLAY, PLAY_JOINT, &p, cb, word, 0, 0, nullptr, result, resultWord);
}

void sSound::requestNote(cResource* bank, u16 entryId, u16 region, u8 pan, u8 priority, u64 owner, u16 velocity,
                         f32 volumeDb, f32 pitchCents, s32 key, u32 category) {
  Params p = noParams();
  p.note.volume = volumeDb;
  p.note.pitch = pitchCents;
  p.note.entryId = entryId;
  p.note.region = region;
  p.note.word = u32(velocity) | (u32(pan) << 16) | ((category & 0xF) << 24);
  pushRequest(nullptr, key, owner, KIND_NOTE, 0, &p, nullptr, 0, 0, 0, bank, nullptr, 0, priority);
}

void sSound::stopSe(cResource* table, s32 no, u64 owner, bool links) {
  pushRequest(table, no, owner, KIND_STOP, STOP_NOW, nullptr, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::releaseSe(cResource* table, s32 no, u64 owner, bool links) {
  pushRequest(table, no, owner, KIND_STOP, STOP_RELEASE, nullptr, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::releaseSeTime(cResource* table, s32 no, u64 owner, bool links, u32 ms) {
  Params p = noParams();
  p.ms = ms;
  pushRequest(table, no, owner, KIND_STOP, STOP_RELEASE_TIME, &p, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::releaseOwner(s32 no, u64 owner) { releaseSe(nullptr, no, owner, false); }

void sSound::pauseSe(cResource* table, s32 no, u64 owner, bool links) {
  const Params p = noParams();
  pushRequest(table, no, owner, KIND_PAUSE, -1, &p, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::resumeSe(cResource* table, s32 no, u64 owner, bool links) {
  const Params p = noParams();
  pushRequest(table, no, owner, KIND_RESUME, -1, &p, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::pushParam(cResource* table, s32 no, u64 owner, bool links, s32 code, const Params& p) {
  pushRequest(table, no, owner, KIND_PARAM, code, &p, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::pushStreamParam(cResource* table, s32 no, u64 owner, bool links, s32 code, const Params& p) {
  pushStreamRequest(table, no, owner, KIND_PARAM, code, &p, nullptr, 0, links, 0, nullptr, 0);
}

namespace {
sSound::Params valueU(u32 v) {
  sSound::Params p = noParams();
  p.u = v;
  return p;
}
sSound::Params valueS(s32 v) {
  sSound::Params p = noParams();
  p.s = v;
  return p;
}
sSound::Params valueF(f32 v) {
  sSound::Params p = noParams();
  p.f = v;
  return p;
}
}  // namespace

void sSound::setSeAttack(cResource* t, s32 n, u64 o, bool l, u32 ms) { pushParam(t, n, o, l, PARAM_ATTACK, valueU(ms)); }
void sSound::setSeVolume(cResource* t, s32 n, u64 o, bool l, f32 v) { pushParam(t, n, o, l, PARAM_VOLUME, valueF(v)); }
void sSound::setSeSend(cResource* t, s32 n, u64 o, bool l, f32 v) { pushParam(t, n, o, l, PARAM_SEND, valueF(v)); }
void sSound::setSeVolumeAndSend(cResource* t, s32 n, u64 o, bool l, f32 v) {
  pushParam(t, n, o, l, PARAM_VOLUME_AND_SEND, valueF(v));
}
void sSound::setSePan(cResource* t, s32 n, u64 o, bool l, s32 pan) { pushParam(t, n, o, l, PARAM_PAN, valueS(pan)); }
void sSound::addSePitch(cResource* t, s32 n, u64 o, bool l, s32 c) { pushParam(t, n, o, l, PARAM_PITCH, valueS(c)); }
void sSound::setSeDelay(cResource* t, s32 n, u64 o, bool l, u32 ms) { pushParam(t, n, o, l, PARAM_DELAY, valueU(ms)); }
void sSound::setOwnerVolume(u64 o, f32 v) { pushParam(nullptr, -1, o, false, PARAM_OWNER_VOLUME, valueF(v)); }
void sSound::setOwnerPan(u64 o, s32 v) { pushParam(nullptr, -1, o, false, PARAM_PAN, valueS(v)); }
void sSound::setOwnerPitch(u64 o, s32 v) { pushParam(nullptr, -1, o, false, PARAM_OWNER_PITCH, valueS(v)); }
void sSound::setOwnerSend(u64 o, f32 v) { pushParam(nullptr, -1, o, false, PARAM_OWNER_SEND, valueF(v)); }
void sSound::setOwnerFilterScale(u64 o, f32 v) { pushParam(nullptr, -1, o, false, PARAM_OWNER_FILTER, valueF(v)); }

void sSound::requestStream(cResource* table, s32 no, u64 owner, VoiceCallback cb, u64 word, ResultCallback result,
                           u64 resultWord) {
  pushStreamRequest(table, no, owner, KIND_PLAY, PLAY_PLAIN, nullptr, cb, word, 0, 0, result, resultWord);
}

void sSound::requestStreamPos(cResource* table, s32 no, u64 owner, const KxVector3& position, VoiceCallback cb,
                              u64 word, ResultCallback result, u64 resultWord) {
  const Params p = positionParams(position);
  pushStreamRequest(table, no, owner, KIND_PLAY, PLAY_POSITION, &p, cb, word, 0, 0, result, resultWord);
}

void sSound::requestStreamJoint(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint, VoiceCallback cb,
                                u64 word, ResultCallback result, u64 resultWord) {
  const Params p = jointParams(unit, joint);
  pushStreamRequest(table, no, owner, KIND_PLAY, PLAY_JOINT, &p, cb, word, 0, 0, result, resultWord);
}

void sSound::stopStream(cResource* table, s32 no, u64 owner, bool links) {
  pushStreamRequest(table, no, owner, KIND_STOP, STOP_NOW, nullptr, nullptr, 0, links, 0, nullptr, 0);
}

void sSound::setStreamVolume(cResource* t, s32 n, u64 o, bool l, f32 v) {
  pushStreamParam(t, n, o, l, PARAM_VOLUME, valueF(v));
}
void sSound::setStreamVolumeAndSend(cResource* t, s32 n, u64 o, bool l, f32 v) {
  pushStreamParam(t, n, o, l, PARAM_VOLUME_AND_SEND, valueF(v));
}
void sSound::addStreamPitch(cResource* t, s32 n, u64 o, bool l, s32 c) {
  pushStreamParam(t, n, o, l, PARAM_PITCH, valueS(c));
}
void sSound::setStreamStart(cResource* t, s32 n, u64 o, bool l, u32 sample) {
  pushStreamParam(t, n, o, l, PARAM_START, valueU(sample));
}
void sSound::setStreamMarker(cResource* t, s32 n, u64 o, bool l, s32 marker) {
  Params p = noParams();
  p.s = marker;
  p.raw[4] = u8(kMarkerMode);
  pushStreamParam(t, n, o, l, PARAM_MARKER, p);
}

void sSound::fadeStream(cResource* t, s32 n, u64 o, bool l, u32 ms, bool decibel, f32 volume, f32 send, f32 third) {
  Params p = noParams();
  p.fade.ms = ms;
  p.fade.volume = decibel ? decibelToLinear(volume) : volume;
  p.fade.send = decibel ? decibelToLinear(send) : send;
  p.fade.third = decibel ? decibelToLinear(third) : third;
  pushStreamRequest(t, n, o, KIND_FADE, STREAM_FADE_IN, &p, nullptr, 0, l, 0, nullptr, 0);
}

void sSound::fadeStreamPercent(cResource* t, s32 n, u64 o, bool l, u32 ms, f32 volume, f32 send, f32 third) {
  Params p = noParams();
  p.fade.ms = ms;
  p.fade.volume = volume;
  p.fade.send = send;
  p.fade.third = third;
  pushStreamRequest(t, n, o, KIND_FADE, STREAM_FADE_PERCENT, &p, nullptr, 0, l, 0, nullptr, 0);
}

void sSound::fadeOutStream(cResource* t, s32 n, u64 o, bool l, u32 ms) {
  Params p = noParams();
  p.fade.ms = ms;
  pushStreamRequest(t, n, o, KIND_FADE, STREAM_FADE_OUT, &p, nullptr, 0, l, 0, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Processing

// ---------------------------------------------------------------------------
// Chains

namespace {
// The next request number of a chain, -1 at its end: an entry naming itself
// ends it too.
s32 nextInChain(cResource* table, s32 no) {
  if (no < 0) return -1;
  s32 next = -1;
  if (const auto* requests = kxCast<rSoundRequest>(table)) {
    if (const rSoundRequest::Entry* e = requests->findEntry(u32(no))) next = e->next;
  } else if (const auto* streams = kxCast<rSoundStreamRequest>(table)) {
    if (const rSoundStreamRequest::Entry* e = streams->findEntry(u32(no))) next = e->next;
  }
  return next == no ? -1 : next;
}

// The request numbers one chain has handled: a chain that comes back to one
// of them ends there, so a loop is followed once and never to the link maximum.
class cChainSeen {
 public:
  bool add(s32 no) {
    for (u32 i = 0; i < mCount; ++i)
      if (mNumbers[i] == no) return false;
    if (mCount < sizeof mNumbers / sizeof mNumbers[0]) mNumbers[mCount++] = no;
    return true;
  }

 private:
  s32 mNumbers[sSound::LINK_MAX + 1];
  u32 mCount = 0;
};
}  // namespace

template <class Match>
void sSound::stopChain(cResource* table, s32 no, u64 owner, bool links, u32 linkMax, Match&& stopMatching) {
  stopMatching(table, no, owner);
  if (!table || !links) return;
  if (linkMax > LINK_MAX) linkMax = LINK_MAX;
  cChainSeen seen;
  seen.add(no);
  s32 current = no;
  for (u32 step = 0; step < linkMax; ++step) {
    const s32 next = nextInChain(table, current);
    if (next < 0 || !seen.add(next)) break;
    current = next;
    stopMatching(table, current, owner);
  }
}

// ---------------------------------------------------------------------------
// Request processing

namespace {

// Parameter codes that act as a play's overrides.
enum : s32 { OVERRIDE_PRIORITY = 18, OVERRIDE_RULE = 19, OVERRIDE_LIMIT = 20, OVERRIDE_BANK_ENTRY = 21 };

// The limit block of code 20 as the record carries it.
struct LimitBlock {
  s16 key[3];
  u16 holdTime;
  u8 limitScope;
  u8 voiceLimit;
  s8 priority;
  u8 equalPriorityRule;
};
static_assert(sizeof(LimitBlock) == 12 && sizeof(LimitBlock) <= sizeof(sSound::Params));

s32 clampKey(s32 v) { return v < -1 ? -1 : v > 255 ? 255 : v; }

// A record field names any table, number or owner when it is a wildcard.
bool fieldsMatch(const cResource* table, s32 no, u64 owner, const cResource* t, s32 n, u64 o) {
  return (!table || table == t) && (no == -1 || no == n) && (owner == sSound::ANY_OWNER || owner == o);
}

// An output chain of the file: 0-3, anything else dry.
s32 chainOf(s32 chain) { return chain < 0 || chain >= 4 ? -1 : chain; }

// Request entry categories 0-3 stand for the voice categories 0, 2, 3 and 4.
u32 categoryOf(s32 category) {
  static constexpr u32 kMap[4] = {0, 2, 3, 4};
  return category >= 0 && category < 4 ? kMap[category] : 0;
}

// A handle that would be in the way of a new sound: a stream's until its
// native voice has stopped; a sound effect's goes back with the stop.
bool handleFree(const sSound::cVoice& v) {
  return !v.mpHandle || !v.mpHandle->isStream() || v.mpHandle->isStopped();
}

u32 startDelayOf(s32 delay) { return delay > 0 ? u32(delay) : 0; }

}  // namespace

void sSound::PlayOverride::take(s32 code, const Params& value, bool keep, bool soundEffect) {
  switch (code) {
    case OVERRIDE_PRIORITY:
      priority = u8(value.u);
      keepPriority = keep;
      break;
    case OVERRIDE_RULE:
      equalPriorityRule = u8(value.u);
      keepRule = keep;
      break;
    case OVERRIDE_LIMIT: {
      LimitBlock b;
      std::memcpy(&b, value.raw, sizeof b);
      // A marker keeps the entry's value; the rest is clamped.
      limitKey[0] = b.key[0] == KEEP_KEY1 ? KEEP_KEY1 : (b.key[0] < 0 ? 0 : b.key[0] > 255 ? 255 : b.key[0]);
      for (int i = 1; i < 3; ++i) limitKey[i] = b.key[i] == KEEP_KEY23 ? KEEP_KEY23 : clampKey(b.key[i]);
      holdTime = b.holdTime == KEEP_HOLD ? KEEP_HOLD : (b.holdTime > 0x3FFF ? 0x3FFF : b.holdTime);
      limitScope = b.limitScope == KEEP_BYTE ? KEEP_BYTE : (b.limitScope > 3 ? 3 : b.limitScope);
      voiceLimit = b.voiceLimit;
      priority = b.priority < 0 ? 127 : u8(b.priority);
      equalPriorityRule = b.equalPriorityRule != 0;
      limit = true;
      keepLimit = keepPriority = keepRule = keep;
      break;
    }
    case OVERRIDE_BANK_ENTRY:
      if (!soundEffect) break;
      bankEntryId = value.s < -1 ? -1 : value.s;
      keepBankEntryId = keep;
      break;
    default: break;
  }
}

void sSound::PlayOverride::dropUnkept() {
  const PlayOverride none;
  if (!keepPriority) priority = none.priority;
  if (!keepRule) equalPriorityRule = none.equalPriorityRule;
  if (!keepLimit) {
    limit = false;
    limitScope = none.limitScope;
    voiceLimit = none.voiceLimit;
    for (int i = 0; i < 3; ++i) limitKey[i] = none.limitKey[i];
    holdTime = none.holdTime;
  }
  if (!keepBankEntryId) bankEntryId = -1;
}

// A play's group: who its voice limit, hold time and the group actions
// count, and the priority its new voice gets.
struct sSound::GroupValues {
  u8 limitScope;
  s32 limitKey[3];
  u32 holdTime, voiceLimit, priority, rule;

  template <class E>
  GroupValues(const PlayOverride& o, const E& e) {
    const bool block = o.limit;
    limitScope = block && o.limitScope != PlayOverride::KEEP_BYTE ? o.limitScope : e.limitScope;
    limitKey[0] = block && o.limitKey[0] != PlayOverride::KEEP_KEY1 ? o.limitKey[0] : e.limitKey1;
    limitKey[1] = block && o.limitKey[1] != PlayOverride::KEEP_KEY23 ? o.limitKey[1] : e.limitKey2;
    limitKey[2] = block && o.limitKey[2] != PlayOverride::KEEP_KEY23 ? o.limitKey[2] : e.limitKey3;
    holdTime = block && o.holdTime != PlayOverride::KEEP_HOLD ? o.holdTime : e.holdTime;
    voiceLimit = block && o.voiceLimit != PlayOverride::KEEP_BYTE ? o.voiceLimit : e.voiceLimit;
    priority = o.priority != PlayOverride::KEEP_BYTE ? o.priority : e.priority;
    rule = (o.equalPriorityRule != PlayOverride::KEEP_BYTE ? o.equalPriorityRule : e.equalPriority) != 0;
  }
  void fill(cVoice::GroupSetup& s) const {
    s.limitScope = limitScope;
    for (int i = 0; i < 3; ++i) s.limitKey[i] = limitKey[i];
    s.priority = priority;
    s.equalPriorityRule = rule;
    s.voiceLimit = voiceLimit;
    s.holdTime = holdTime;
  }
};

// Where a play's record puts its voice, and the voice's callback.
template <class S, class R>
void placeFromRecord(S& s, const R& r) {
  if (r.subKind == sSound::PLAY_POSITION || r.subKind == sSound::PLAY_JOINT) {
    s.position[0] = r.params.play.x;
    s.position[1] = r.params.play.y;
    s.position[2] = r.params.play.z;
  }
  if (r.subKind == sSound::PLAY_JOINT) {
    s.unit = r.params.play.unit;
    s.joint = r.params.play.joint;
  }
  s.callback = r.voiceCallback;
  s.callbackWord = r.voiceWord;
}

struct sSound::Group {
  const cResource* table;
  u8 scope;
  const s32* key;
  u64 owner;
};

bool sSound::inGroup(const cVoice& v, const Group& g) const {
  if (!isBusy(v)) return false;
  bool keys = true;
  for (int i = 0; i < 3; ++i) keys = keys && (g.key[i] == -1 || g.key[i] == v.mLimitKey[i]);
  const bool table = v.mpRequest.load(std::memory_order_acquire) == g.table;
  const bool owner = v.mOwner.load(std::memory_order_acquire) == g.owner;
  // A voice of scope 0 is always matched as under scope 0.
  if (v.mLimitScope == 0 || g.scope == 0) return table && keys && owner;
  switch (g.scope) {
    case 1: return keys;
    case 2: return keys && owner;
    case 3: return v.mLimitScope == 3 && table && keys;
    default: return false;
  }
}

// The lowest priority; then the farthest from its listener; then the oldest.
template <class V, class Pred>
V* sSound::weakestOf(V* voices, u32 count, Pred&& ok) {
  V* best = nullptr;
  for (u32 i = 0; i < count; ++i) {
    V& v = voices[i];
    if (!ok(v)) continue;
    if (!best || v.mPriority < best->mPriority ||
        (v.mPriority == best->mPriority &&
         (v.mDistance > best->mDistance ||
          (v.mDistance == best->mDistance &&
           v.mStartNo.load(std::memory_order_relaxed) < best->mStartNo.load(std::memory_order_relaxed)))))
      best = &v;
  }
  return best;
}

template <class R>
void sSound::gatherOverrides(Ring<R>& ring, const R& play, PlayOverride& o, bool soundEffect) {
  ring.forEachInBatch([&](const R& q) {
    if (q.kind != KIND_PARAM || q.subKind < OVERRIDE_PRIORITY || q.subKind > OVERRIDE_BANK_ENTRY) return;
    if (!fieldsMatch(q.table, q.requestNo, q.owner, play.table, play.requestNo, play.owner)) return;
    o.take(q.subKind, q.params, q.followLinks != 0, soundEffect);
  });
}

// The set-parameter records of the batch reach a voice at its set-up: those
// for its own number, and those for the play's number that follow links.
template <class R, class V>
void sSound::applyQueued(Ring<R>& ring, const R& play, s32 no, V& voice, bool throughRules) {
  ring.forEachInBatch([&](const R& q) {
    if (q.kind != KIND_PARAM) return;
    const bool number =
        fieldsMatch(q.table, q.requestNo, q.owner, play.table, no, play.owner) ||
        (q.followLinks && q.requestNo == play.requestNo && fieldsMatch(q.table, -1, q.owner, play.table, -1, play.owner));
    if (!number) return;
    if (q.subKind == 15 && !throughRules)
      voice.mStartDelay = q.params.u;
    else
      voice.setParameter(q.subKind, q.params);
  });
}

// Every busy voice the record names, for its number and, when it follows
// links, the numbers chained after it.
template <class R, class F>
void sSound::forMatching(const R& r, u32 linkMax, bool stream, F&& each) {
  auto matching = [&](cResource* table, s32 no, u64 owner) {
    const u32 count = stream ? getStreamVoiceNum() : getSeVoiceNum();
    for (u32 i = 0; i < count; ++i) {
      cVoice& v = stream ? static_cast<cVoice&>(mpStreamVoices[i]) : static_cast<cVoice&>(mpSeVoices[i]);
      if (isBusy(v) && matches(v, table, no, owner)) each(v);
    }
  };
  stopChain(r.table, r.requestNo, r.owner, r.followLinks != 0, linkMax, matching);
}

namespace {

void pauseVoice(sSound::cVoice& v, u32 ms, bool stream) {
  (void)stream;
  if (ms == 0) {
    if (v.mState.load(std::memory_order_acquire) == 1) v.mCommand = sSound::cVoice::CMD_PAUSE;
    v.mPauseReasons |= sSound::PAUSE_BY_REQUEST;
    v.mPauseFadeLevel = 0.0f;
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_NONE;
  } else {
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_OUT;
    v.mPauseFadeStep = v.mPauseFadeLevel / f32(ms);
  }
  v.mFlags |= sSound::cVoice::FLAG_DIRTY;
}

void resumeVoice(sSound::cVoice& v, u32 ms, bool stream) {
  const s32 state = v.mState.load(std::memory_order_acquire);
  // A pause queued before it in the same batch is not carried out yet: the
  // resume cancels it rather than leave the voice paused with no reason.
  if (v.mCommand == sSound::cVoice::CMD_PAUSE) v.mCommand = sSound::cVoice::CMD_NONE;
  if (state == 2 || (stream && state == 3)) v.mCommand = sSound::cVoice::CMD_RESUME;
  if (stream && v.mCommand == sSound::cVoice::CMD_PREPARE) v.mCommand = sSound::cVoice::CMD_START;
  v.mPauseReasons &= ~u32(sSound::PAUSE_BY_REQUEST);
  if (ms == 0) {
    v.mPauseFadeLevel = 1.0f;
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_NONE;
  } else {
    v.mPauseFadeMode = sSound::cVoice::PAUSE_FADE_IN;
    v.mPauseFadeStep = (1.0f - v.mPauseFadeLevel) / f32(ms);
  }
  v.mFlags |= sSound::cVoice::FLAG_DIRTY;
}

// A release asked by a record or a group action: a voice with a release to
// enter enters it once its output has started; any other gets a pending stop.
void releaseOrStop(sSound::cSeVoice& v) {
  if (v.hasReleaseTime() && v.isOutputStarted())
    v.mReleaseRequested = true;
  else
    v.mCommand = sSound::cVoice::CMD_STOP;
}

// What a play's result callback is told.
template <class R>
void report(const R& r, s32 status) {
  if (!r.resultCallback) return;
  const sSound::PlayResult result{status, r.requestNo, r.resultWord, r.owner, r.table};
  r.resultCallback(&result);
}

}  // namespace

void sSound::dispatchSe(Request& r) {
  const u32 linkMax = getSeLinkMax();
  switch (r.kind) {
    case KIND_PLAY: playSe(r); break;
    case KIND_NOTE: noteSe(r); break;
    case KIND_STOP: stopSeRecord(r); break;
    case KIND_PAUSE:
      forMatching(r, linkMax, false, [&](cVoice& v) { pauseVoice(v, r.params.ms, false); });
      break;
    case KIND_RESUME:
      forMatching(r, linkMax, false, [&](cVoice& v) { resumeVoice(v, r.params.ms, false); });
      break;
    case KIND_PARAM:
      // Voices still waiting to start took the record at their set-up.
      forMatching(r, linkMax, false, [&](cVoice& v) {
        if (v.mState.load(std::memory_order_acquire) != 0) v.setParameter(r.subKind, r.params);
      });
      break;
    case KIND_FADE:
      forMatching(r, linkMax, false, [&](cVoice& v) {
        static_cast<cSeVoice&>(v).volumeFade(r.subKind, r.params.fade.ms, r.params.fade.volume, r.params.fade.send);
      });
      break;
    default: break;
  }
}

void sSound::stopSeRecord(const Request& r) {
  forMatching(r, getSeLinkMax(), false, [&](cVoice& base) {
    auto& v = static_cast<cSeVoice&>(base);
    switch (r.subKind) {
      case STOP_NOW: v.mCommand = cVoice::CMD_STOP; break;
      case STOP_RELEASE: releaseOrStop(v); break;
      case STOP_RELEASE_TIME:
        if (r.params.ms == 0) {
          v.mCommand = cVoice::CMD_STOP;
          break;
        }
        v.setReleaseTime(r.params.ms);
        releaseOrStop(v);
        break;
      default: break;
    }
  });
}

// A play's chain from the record's number through the entries' links. Each
// entry is acted on with its group; the walk ends at a missing or repeated
// entry, an action that answers END, an entry naming itself or the link
// maximum. Overrides not kept for the links go after the first entry. An
// action that answers HOLD leaves `at` on its entry and the walk answers
// false; a later walk from that `at` goes on there.
template <class Table, class R, class F>
bool sSound::walkPlayChain(const R& r, PlayOverride& o, u32 linkMax, ChainAt& at, F&& act) {
  const auto* table = kxCast<Table>(r.table);
  if (!table) return true;
  cChainSeen seen;
  // The entries walked before a hold are seen again, as the first walk saw them.
  for (s32 no = r.requestNo; no != at.no && no >= 0;) {
    const typename Table::Entry* entry = table->findEntry(u32(no));
    if (!entry || !seen.add(no)) break;
    no = entry->next;
  }
  for (;;) {
    const s32 no = at.no;
    const typename Table::Entry* entry = no >= 0 ? table->findEntry(u32(no)) : nullptr;
    if (!entry || !seen.add(no)) return true;
    const GroupValues g(o, *entry);
    const Group group{r.table, g.limitScope, g.limitKey, r.owner};
    const Step step = act(no, *entry, group);
    if (step == Step::HOLD) return false;
    if (step == Step::END) return true;
    const s32 next = entry->next;
    if (next == -1 || next == no) return true;
    o.dropUnkept();
    at.no = next;
    if (++at.links > linkMax) return true;
  }
}

void sSound::playSe(const Request& r) {
  PlayOverride o;
  gatherOverrides(mSeRing, r, o, true);
  ChainAt at{r.requestNo, 0};
  walkPlayChain<rSoundRequest>(r, o, getSeLinkMax(), at, [&](s32 no, const rSoundRequest::Entry& entry,
                                                              const Group& group) {
    switch (entry.action) {
      case 1: playSeEntry(r, no, entry, o); break;
      case 2:
        for (u32 i = 0; i < getSeVoiceNum(); ++i)
          if (inGroup(mpSeVoices[i], group)) releaseOrStop(mpSeVoices[i]);
        break;
      case 3:
        for (u32 i = 0; i < getSeVoiceNum(); ++i)
          if (inGroup(mpSeVoices[i], group)) mpSeVoices[i].mCommand = cVoice::CMD_STOP;
        break;
      default: return Step::END;
    }
    return Step::NEXT;
  });
}

struct sSound::RegionPlay {
  sSound* system;
  const Request* record;
  s32 no;
  const rSoundRequest::Entry* entry;
  rSoundBank* bank;
  const rSoundBank::Entry* bankEntry;
  const GroupValues* group;
};

bool sSound::regionStepThunk(const rSoundBank::Region* region, void* context, u32 count) {
  auto* play = static_cast<RegionPlay*>(context);
  return play->system->regionStep(*play, *region, count);
}

void sSound::playSeEntry(const Request& r, s32 no, const rSoundRequest::Entry& entry, const PlayOverride& o) {
  const u32 entryId = o.bankEntryId != -1 ? u32(o.bankEntryId) : entry.bankEntryId;
  rSoundBank* bank = entry.pBank;
  if (!bank) return report(r, PLAY_NO_BANK);
  const rSoundBank::Entry* bankEntry = bank->findEntry(entryId);
  if (!bankEntry || bankEntry->getId() != entryId) return report(r, PLAY_NO_BANK_ENTRY);
  const GroupValues g(o, entry);
  RegionPlay play{this, &r, no, &entry, bank, bankEntry, &g};
  bank->selectRegions(&regionStepThunk, &play, entryId, entry.key, entry.velocity > 127 ? 127 : entry.velocity,
                      mpRegionMemory);
}

bool sSound::regionStep(RegionPlay& play, const rSoundBank::Region& region, u32 count) {
  const Request& r = *play.record;
  const rSoundRequest::Entry& entry = *play.entry;
  const GroupValues& g = *play.group;
  if (region.flags2 & rSoundBank::REGION2_DISABLED) {
    report(r, PLAY_REGION_DISABLED);
    return true;
  }
  if (!region.pSource) {
    if ((region.tone & 0xF) == 0) {
      report(r, PLAY_NO_SOURCE);
      return false;
    }
  } else if (!region.pSource->isLoaded()) {
    report(r, PLAY_NOT_LOADED);
    return false;
  }

  const Group group{r.table, g.limitScope, g.limitKey, r.owner};
  const u32 voices = getSeVoiceNum();
  const s64 now = getSoundTime();
  u32 active = 0;
  for (u32 i = 0; i < voices; ++i) {
    cSeVoice& v = mpSeVoices[i];
    if (!inGroup(v, group)) continue;
    const bool notStarted = v.mState.load(std::memory_order_acquire) == 0;
    if (v.mHoldTime != 0 && (notStarted || now - s64(v.mStartTime) < s64(v.mStartDelay) + s64(v.mHoldTime))) {
      // The voice an earlier region of this same play set up is no rival.
      const bool samePlay = notStarted && count > 0 && v.mpRequest.load(std::memory_order_acquire) == r.table &&
                            v.mRequestNo.load(std::memory_order_acquire) == play.no;
      if (!samePlay) {
        report(r, PLAY_HOLD);
        return false;
      }
    }
    if (!v.isInRelease()) ++active;
  }

  if (region.flags & rSoundBank::REGION_FIXED_KEY) {
    const s64 interval = region.retrigger & 0xFFF;
    for (u32 i = 0; i < voices; ++i) {
      const cSeVoice& v = mpSeVoices[i];
      if (v.getBank() != play.bank || v.getRegion() != &region) continue;
      const bool pending = v.mCommand == cVoice::CMD_START && v.mRetrigger != 0;
      const bool recent = v.isOutputStarted() && now - s64(v.mStartTime) < s64(v.mStartDelay) + interval;
      if (pending || recent) {
        report(r, PLAY_RETRIGGER);
        return false;
      }
    }
  }

  const u32 priority = g.priority, rule = g.rule;
  if (g.voiceLimit)
    while (active >= g.voiceLimit) {
      cSeVoice* weakest =
          weakestOf(mpSeVoices, voices, [&](const cSeVoice& v) { return inGroup(v, group) && !v.isInRelease(); });
      if (!weakest) break;
      if (weakest->mPriority >= priority && !(rule == 1 && weakest->mPriority == priority)) {
        report(r, PLAY_LIMIT);
        return false;
      }
      if (!weakest->isOutputStarted())
        weakest->mCommand = cVoice::CMD_STOP;
      else if (weakest->mFlags & cVoice::FLAG_AMP_ENVELOPE)
        weakest->mReleaseRequested = true;
      else
        stopVoice(*weakest);
      --active;
    }

  cSeVoice* v = takeSeVoice(priority, rule);
  if (!v) {
    report(r, PLAY_NO_VOICE);
    return false;
  }
  report(r, PLAY_STARTED);
  cSeVoice::Setup s;
  s.table = r.table;
  s.bank = play.bank;
  s.entry = play.bankEntry;
  s.region = &region;
  s.key = entry.key;
  s.velocity = entry.velocity > 127 ? 127 : entry.velocity;
  s.requestNo = play.no;
  s.owner = r.owner;
  s.userValue = r.userValue;
  s.pan = entry.pan;
  s.pitch = entry.pitch;
  g.fill(s);
  s.volumeCurve = entry.volumeCurve;
  s.sendCurve = entry.sendCurve;
  s.directional = entry.directional;
  s.volume = decibelToLinear(entry.volume);
  s.send = decibelToLinear(entry.send);
  s.startDelay = startDelayOf(entry.delay) + region.delay;
  s.chain2 = chainOf(entry.chain2);
  s.chain4 = chainOf(entry.chain4);
  s.listener = getCurrentListener();
  s.category = categoryOf(entry.category);
  // Sub-kinds past 2 are placed with no position.
  s.mode = r.subKind >= PLAY_PLAIN && r.subKind <= PLAY_JOINT ? r.subKind : -1;
  placeFromRecord(s, r);
  v->setupFields(s);
  applyQueued(mSeRing, r, play.no, *v, false);
  v->finishSetup(s);
  return true;
}

sSound::cSeVoice* sSound::takeSeVoice(u32 priority, u32 rule) {
  const u32 count = getSeVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cSeVoice& v = mpSeVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == cVoice::CMD_NONE && handleFree(v)) return &v;
  }
  for (u32 i = 0; i < count; ++i) {
    cSeVoice& v = mpSeVoices[i];
    if (v.mCommand == cVoice::CMD_STOP && handleFree(v)) {
      stopVoice(v);
      return &v;
    }
  }
  cSeVoice* weakest = weakestOf(mpSeVoices, count, [this](const cSeVoice& v) { return isBusy(v); });
  if (!weakest || !handleFree(*weakest)) return nullptr;
  if (weakest->mPriority < priority || (weakest->mPriority == priority && rule == 1)) {
    weakest->mCommand = cVoice::CMD_STOP;
    stopVoice(*weakest);
    return weakest;
  }
  return nullptr;
}

void sSound::noteSe(const Request& r) {
  auto* bank = kxCast<rSoundBank>(r.bankRef);
  if (!bank) return;
  const rSoundBank::Entry* bankEntry = bank->findEntry(r.params.note.entryId);
  const rSoundBank::Region* region = bank->getRegion(r.params.note.region);
  if (!bankEntry || bankEntry->getId() != r.params.note.entryId || !region) return;
  if (region->flags2 & rSoundBank::REGION2_DISABLED) return;
  if (!region->pSource ? (region->tone & 0xF) == 0 : !region->pSource->isLoaded()) return;
  const u32 priority = u32(r.priority & 0xFF);
  cSeVoice* v = takeSeVoice(priority, 1);
  if (!v) return;
  const u32 word = r.params.note.word;
  const u32 velocity = word & 0xFFFF;
  cSeVoice::Setup s;
  s.bank = bank;
  s.entry = bankEntry;
  s.region = region;
  s.key = r.requestNo >= 0 && r.requestNo < s32(rSoundBank::ANY_KEY) ? u32(r.requestNo) : rSoundBank::ANY_KEY;
  s.velocity = velocity > 127 ? 127 : velocity;
  s.requestNo = r.requestNo;
  s.owner = r.owner;
  s.userValue = r.userValue;
  s.pan = s32((word >> 16) & 0xFF);
  s.volume = decibelToLinear(r.params.note.volume);
  s.pitch = s32(r.params.note.pitch);
  s.priority = priority;
  s.equalPriorityRule = 1;
  s.startDelay = region->delay;
  s.category = (word >> 24) & 0xF;
  s.listener = getCurrentListener();
  v->setup(s);
}

bool sSound::dispatchStream(StreamRequest& r, bool resumed) {
  const u32 linkMax = getStreamLinkMax();
  switch (r.kind) {
    case KIND_PLAY: return playStream(r, resumed);
    case KIND_STOP:
      if (r.subKind == STOP_NOW) forMatching(r, linkMax, true, [](cVoice& v) { v.mCommand = cVoice::CMD_STOP; });
      break;
    case KIND_PAUSE:
      forMatching(r, linkMax, true, [&](cVoice& v) {
        NativeScopedLock hold(static_cast<cStreamVoice&>(v).getLock());
        pauseVoice(v, r.params.ms, true);
      });
      break;
    case KIND_RESUME:
      forMatching(r, linkMax, true, [&](cVoice& v) {
        NativeScopedLock hold(static_cast<cStreamVoice&>(v).getLock());
        resumeVoice(v, r.params.ms, true);
      });
      break;
    case KIND_PARAM:
      forMatching(r, linkMax, true, [&](cVoice& v) {
        if (v.mState.load(std::memory_order_acquire) != 0) v.setParameter(r.subKind, r.params);
      });
      break;
    case KIND_FADE: {
      // Stream sub-kinds 0-4: fade in, to absolute, relative, percent, fade out and stop.
      static constexpr s32 kKinds[5] = {cStreamVoice::FADE_IN, cStreamVoice::FADE_ABSOLUTE,
                                        cStreamVoice::FADE_RELATIVE, cStreamVoice::FADE_PERCENT,
                                        cStreamVoice::FADE_OUT_STOP};
      if (r.subKind < 0 || r.subKind > 4) break;
      forMatching(r, linkMax, true, [&](cVoice& v) {
        static_cast<cStreamVoice&>(v).streamFade(kKinds[r.subKind], r.params.fade.ms, r.params.fade.volume,
                                                 r.params.fade.send);
      });
      break;
    }
    default: break;
  }
  return true;
}

bool sSound::playStream(const StreamRequest& r, bool resumed) {
  // A held play goes on at the entry it waited on, with the overrides it had.
  PlayOverride o;
  ChainAt at{r.requestNo, 0};
  if (resumed) {
    o = mStreamHold.overrides;
    at = mStreamHold.at;
  } else {
    gatherOverrides(mStreamRing, r, o, false);
  }
  const u32 voices = getStreamVoiceNum();
  bool waiting = resumed;
  const bool done = walkPlayChain<rSoundStreamRequest>(r, o, getStreamLinkMax(), at, [&](s32 no,
                                                      const rSoundStreamRequest::Entry& entry, const Group& group) {
    const bool resumeHere = waiting;
    waiting = false;
    auto eachOfGroup = [&](auto&& act) {
      for (u32 i = 0; i < voices; ++i) {
        cStreamVoice& v = mpStreamVoices[i];
        NativeScopedLock hold(v.getLock());
        if (inGroup(v, group)) act(v);
      }
    };
    const u32 action = entry.action;
    switch (action) {
      case 1:
      case 5:
      case 10:
        if (!playStreamEntry(r, no, entry, o, resumeHere)) return Step::HOLD;
        break;
      case 2:
        eachOfGroup([&](cStreamVoice& v) {
          if (entry.fadeTime)
            v.streamFade(cStreamVoice::FADE_OUT_STOP, entry.fadeTime, 0.0f, 0.0f);
          else
            v.mCommand = cVoice::CMD_STOP;
        });
        break;
      case 3:
        eachOfGroup([&](cStreamVoice& v) {
          if (v.mState.load(std::memory_order_acquire) != 1) return;
          v.mCommand = cVoice::CMD_PAUSE;
          v.mPauseReasons |= PAUSE_BY_REQUEST;
        });
        break;
      case 6:
      case 7:
      case 8:
      case 9: {
        // Levels in dB, or for kind 9 percentages of the voice's own entry.
        const bool percent = action == 9;
        const f32 a = percent ? entry.volume : decibelToLinear(entry.volume);
        const f32 b = percent ? entry.send : decibelToLinear(entry.send);
        eachOfGroup([&](cStreamVoice& v) { v.streamFade(s32(action), entry.fadeTime, a, b); });
        break;
      }
      case 11:
        eachOfGroup([&](cStreamVoice& v) {
          const s32 state = v.mState.load(std::memory_order_acquire);
          const bool prepared = v.isNotStarted();
          if (state == 2 || state == 3) v.mCommand = cVoice::CMD_RESUME;
          if (v.mCommand == cVoice::CMD_PREPARE) v.mCommand = cVoice::CMD_START;
          v.mPauseReasons &= ~u32(PAUSE_BY_REQUEST);
          const rSoundStreamRequest::Entry* own = v.getEntry();
          if (prepared && own && own->fadeTime && !v.isFadingOutToStop())
            v.streamFade(cStreamVoice::FADE_IN, own->fadeTime, v.mVolume, v.mSend);
        });
        break;
      default: return Step::END;
    }
    return Step::NEXT;
  });
  if (!done) {
    mStreamHold.overrides = o;
    mStreamHold.at = at;
  }
  return done;
}

bool sSound::playStreamEntry(const StreamRequest& r, s32 no, const rSoundStreamRequest::Entry& entry,
                             const PlayOverride& o, bool resumed) {
  if (!entry.pSlot) {
    report(r, PLAY_NO_SOURCE);
    return true;
  }
  const GroupValues g(o, entry);
  const u32 priority = g.priority, rule = g.rule;
  cStreamVoice* v = nullptr;
  cStreamVoice* stopping = nullptr;
  if (resumed && mStreamHold.voice < getStreamVoiceNum()) {
    // The group was weighed when the play began; only the voice it stops is
    // waited on.
    cStreamVoice& held = mpStreamVoices[mStreamHold.voice];
    if (held.mState.load(std::memory_order_acquire) != 0) {
      if (getSoundTime() - mStreamHold.since < STREAM_STOP_WAIT_MS) return false;
      // A loader that never finishes the stop must not hold the ring for ever.
      mForcedStops.fetch_add(1, std::memory_order_acq_rel);
      nativeDebugPrintf(1, "sSound: stream voice %u did not stop within %u ms; forced idle\n", mStreamHold.voice,
                        STREAM_STOP_WAIT_MS);
      held.forceIdle();
    }
    held.mCommand = cVoice::CMD_NONE;
    v = &held;
  } else {
    if (!resumed && !weighGroup(r, g)) return true;
    v = takeStreamVoice(priority, rule, &stopping);
  }
  if (stopping) {
    // The stolen voice winds down through the loader; the play goes on once
    // it is idle, on a later pass, with no lock held meanwhile.
    mStreamHold.voice = stopping->mIndex;
    mStreamHold.since = getSoundTime();
    return false;
  }
  if (!v) {
    report(r, PLAY_NO_VOICE);
    return true;
  }
  report(r, PLAY_STARTED);
  const bool prepare = entry.action == 10;
  cStreamVoice::Setup s;
  s.table = const_cast<rSoundStreamRequest*>(static_cast<const rSoundStreamRequest*>(kxCast<rSoundStreamRequest>(r.table)));
  s.entry = &entry;
  s.owner = r.owner;
  s.userValue = r.userValue;
  s.prepare = prepare;
  s.mode = r.subKind >= PLAY_PLAIN && r.subKind <= PLAY_JOINT ? r.subKind : PLAY_POSITION;
  placeFromRecord(s, r);
  s.group = true;
  g.fill(s);
  NativeScopedLock hold(v->getLock());
  v->setupFields(s);
  if (prepare) v->mPauseReasons |= PAUSE_BY_REQUEST;
  applyQueued(mStreamRing, r, no, *v, prepare);
  if ((entry.action == 1 || entry.action == 5) && entry.fadeTime)
    v->streamFade(cStreamVoice::FADE_IN, entry.fadeTime, v->mVolume, v->mSend);
  v->finishSetup(s);
  return true;
}

// The hold time and the voice limit of a stream play's group: false when
// the play is refused (reported); voices over the limit are let go.
bool sSound::weighGroup(const StreamRequest& r, const GroupValues& g) {
  const Group group{r.table, g.limitScope, g.limitKey, r.owner};
  const u32 voices = getStreamVoiceNum();
  const s64 now = getSoundTime();
  u32 active = 0;
  for (u32 i = 0; i < voices; ++i) {
    cStreamVoice& v = mpStreamVoices[i];
    if (!inGroup(v, group)) continue;
    const bool notStarted = v.mState.load(std::memory_order_acquire) == 0 || v.isNotStarted();
    if (v.mHoldTime != 0 && (notStarted || now - s64(v.mStartTime) < s64(v.mStartDelay) + s64(v.mHoldTime))) {
      report(r, PLAY_HOLD);
      return false;
    }
    if (!v.isFadingOutToStop()) ++active;
  }
  const u32 priority = g.priority, rule = g.rule;
  if (g.voiceLimit)
    while (active >= g.voiceLimit) {
      cStreamVoice* weakest = weakestOf(mpStreamVoices, voices, [&](const cStreamVoice& v) {
        return inGroup(v, group) && !v.isFadingOutToStop();
      });
      if (!weakest) break;
      if (weakest->mPriority >= priority && !(rule == 1 && weakest->mPriority == priority)) {
        report(r, PLAY_LIMIT);
        return false;
      }
      const rSoundStreamRequest::Entry* own = weakest->getEntry();
      if (own && own->stopFadeTime)
        weakest->fadeOutToStop(own->stopFadeTime);
      else
        weakest->mCommand = cVoice::CMD_STOP;
      --active;
    }
  return true;
}

// Begins a stream voice's stop; true when it is idle already.
bool sSound::beginStreamStop(cStreamVoice& v) {
  if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == cVoice::CMD_NONE) return true;
  v.mCommand = cVoice::CMD_STOP;
  v.stop();
  if (v.mState.load(std::memory_order_acquire) != 0) return false;
  v.mCommand = cVoice::CMD_NONE;
  return true;
}

// An idle voice, or one that a stop has made idle at once; a voice whose
// stop must wind down through the loader is named in `stopping` instead.
sSound::cStreamVoice* sSound::takeStreamVoice(u32 priority, u32 rule, cStreamVoice** stopping) {
  const u32 count = getStreamVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cStreamVoice& v = mpStreamVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand != cVoice::CMD_START &&
        v.mCommand != cVoice::CMD_PREPARE)
      return &v;
  }
  cStreamVoice* chosen = nullptr;
  for (u32 i = 0; i < count && !chosen; ++i)
    if (mpStreamVoices[i].mCommand == cVoice::CMD_STOP) chosen = &mpStreamVoices[i];
  if (!chosen) {
    cStreamVoice* weakest = weakestOf(mpStreamVoices, count, [this](const cStreamVoice& v) { return isBusy(v); });
    if (!weakest || !(weakest->mPriority < priority || (weakest->mPriority == priority && rule == 1))) return nullptr;
    chosen = weakest;
  }
  if (beginStreamStop(*chosen)) return chosen;
  *stopping = chosen;
  return nullptr;
}

void sSound::processRequests() {
  NativeScopedLock sound(&mSoundLock);
  mSeRing.drain([this](Request& r, bool) {
    dispatchSe(r);
    return true;
  });
  mStreamRing.drain([this](StreamRequest& r, bool resumed) { return dispatchStream(r, resumed); });
  const u32 se = getSeVoiceNum(), streams = getStreamVoiceNum();
  for (u32 i = 0; i < se; ++i) {
    cSeVoice& v = mpSeVoices[i];
    // A pending stop is carried out too, though the voice is no longer busy.
    if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == cVoice::CMD_NONE) continue;
    v.doCommand();
    v.update();
  }
  for (u32 i = 0; i < streams; ++i) {
    cStreamVoice& v = mpStreamVoices[i];
    // A stream's own fade can leave it a pending stop to carry out.
    if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == 0) continue;
    v.doCommand();
    v.update();
  }
  // The read buffers go to the output.
  for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) {
    NativeScopedLock voice(mpStreamVoices[i].getLock());
    if (mpStreamVoices[i].mpHandle) mpStreamVoices[i].mpHandle->updateStream();
  }
}

void sSound::loadStream(u32 slot) {
  if (slot >= STREAM_VOICE_MAX) return;
  NativeScopedLock load(&mLoadLock);
  mpStreamVoices[slot].loaderStep();
}

void sSound::pauseCheck() {
  const bool paused =
      (mpNative && mpNative->isInterrupted()) || mMainPaused.load(std::memory_order_acquire);
  if (paused == mPaused.load(std::memory_order_acquire)) return;
  mPaused.store(paused, std::memory_order_release);
  NativeScopedLock sound(&mSoundLock);
  auto apply = [paused](cVoice& v) {
    const s32 state = v.mState.load(std::memory_order_acquire);
    if (state == 0) return;
    if (paused) {
      v.mPauseReasons |= PAUSE_BY_SYSTEM;
      if (state == 1) v.mCommand = 3;
    } else {
      v.mPauseReasons &= ~u32(PAUSE_BY_SYSTEM);
      if (v.mPauseReasons == 0 && state == 2) v.mCommand = 4;
    }
  };
  for (u32 i = 0; i < SE_VOICE_MAX; ++i) apply(mpSeVoices[i]);
  for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) apply(mpStreamVoices[i]);
}

void sSound::updateCycle() {
  if (!mActive) return;
  pauseCheck();
  runHooks();
  if (!nativeMutexTryLock(&mSoundLock)) return;
  const u32 now = nativeGetTimeMs();
  {
    NativeScopedLock hold(&mTimerLock);
    mTimer.lap = now - mTimer.previous;
    mTimer.previous = mTimer.current = now;
  }
  mSoundTime.store(now, std::memory_order_release);
  mpNative->processStep();
  mFrameCounterCopy.store(mFrameCounter.load(std::memory_order_acquire), std::memory_order_release);
  nativeMutexUnlock(&mSoundLock);
}

void sSound::loadCycle() {
  for (u32 slot = 0; slot < STREAM_VOICE_MAX; ++slot) loadStream(slot);
}

sSound::MsecTimer sSound::getMsecTimer() const {
  NativeScopedLock hold(&mTimerLock);
  return mTimer;
}

void sSound::resetMsecTimer() {
  const u32 now = nativeGetTimeMs();
  NativeScopedLock hold(&mTimerLock);
  mTimer.current = mTimer.previous = now;
  mTimer.lap = 0;
}

// ---------------------------------------------------------------------------
// The game frame

void sSound::update() {
  if (!mActive) return;
  if (sMain* main = sMain::get()) {
    if (main->getFps() > 0.0f)
      mFrameMsec.store(main->getDeltaTime() * (1000.0f / main->getFps()), std::memory_order_release);
    // Sampled here on the game thread; the update thread reads the copy.
    mMainPaused.store(!main->isUnitPassActive(), std::memory_order_release);
  }
  NativeScopedLock sound(&mSoundLock);
  if (mPaused.load(std::memory_order_acquire)) {
    mSeRing.empty();
    mStreamRing.empty();
  } else {
    // An attached play whose unit is gone plays at the position it was
    // queued at; an attach record loses its unit the same way.
    mSeRing.refreshUnits();
    mStreamRing.refreshUnits();
    auto callBack = [](cStreamVoice* voices, u32 count) {
      for (u32 i = 0; i < count; ++i) {
        cStreamVoice& v = voices[i];
        // The loader reads the levels a callback sets.
        NativeScopedLock hold(v.getLock());
        const s32 state = v.mState.load(std::memory_order_acquire);
        if ((state == 1 || state == 2) && v.mpCallback) {
          VoiceRef ref(&v);
          v.mpCallback(ref, v.mCallbackWord);
        }
      }
    };
    const u32 se = getSeVoiceNum(), streams = getStreamVoiceNum();
    for (u32 i = 0; i < se; ++i) {
      cVoice& v = mpSeVoices[i];
      const s32 state = v.mState.load(std::memory_order_acquire);
      if ((state == 1 || state == 2) && v.mpCallback) {
        VoiceRef ref(&v);
        v.mpCallback(ref, v.mCallbackWord);
      }
    }
    // Joint matrices are read here only: on the game thread, under the sound lock.
    for (u32 i = 0; i < se; ++i)
      if (isBusy(mpSeVoices[i])) mpSeVoices[i].refreshPosition(true);
    callBack(mpStreamVoices, streams);
    for (u32 i = 0; i < streams; ++i) {
      NativeScopedLock hold(mpStreamVoices[i].getLock());
      if (isBusy(mpStreamVoices[i])) mpStreamVoices[i].refreshPosition(true);
    }
    const f32 frameMsec = getFrameMsec();
    for (cReverbFader* f : mpReverbFader) f->update(mpReverb, mpNative, frameMsec);
    for (cEqFader* f : mpEqFader) f->update(mpEQ, mpNative, frameMsec);
  }
  mpNative->frameHook();
  mFrameCounter.fetch_add(1, std::memory_order_acq_rel);
}

void sSound::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  if (!mActive || (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f)) return;
  NativeScopedLock sound(&mSoundLock);
  auto shift = [&offset](cVoice& v) {
    if (v.mMode != PLAY_POSITION) return;
    v.mPosition[0] += offset.x;
    v.mPosition[1] += offset.y;
    v.mPosition[2] += offset.z;
  };
  for (u32 i = 0; i < SE_VOICE_MAX; ++i) shift(mpSeVoices[i]);
  for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) shift(mpStreamVoices[i]);
}

// ---------------------------------------------------------------------------
// Reset and immediate stops

void sSound::reset() {
  if (!mActive) return;
  Lock system(this);
  stopAll();
  resetState();
}

void sSound::resetState() {
  if (!mActive) return;
  mpNative->resetHook();
  {
    NativeScopedLock sound(&mSoundLock);
    mSeRing.empty();
    mStreamRing.empty();
    for (auto& m : mMaster) m.store(1.0f, std::memory_order_release);
    for (u32 i = 0; i < SE_VOICE_MAX; ++i) initVoice(mpSeVoices[i]);
    for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) initVoice(mpStreamVoices[i]);
    for (u32 i = 0; i < LISTENER_NUM; ++i) setListeningMatrix(KxMatrix::IDENTITY, i);
    mCurrentListener.store(0, std::memory_order_release);
    mpRegionMemory->clear();
    // Dropping the held sets without releasing them would leak them.
    setHeld(&mpCurveSet, nullptr);
    setHeld(&mpDirectionalSet, nullptr);
  }
  NativeScopedLock hooks(&mHookLock);
  for (Hook& h : mHooks) h = Hook{};
}

void sSound::stopSeNow(cResource* table, s32 no, u64 owner, bool links) {
  if (!mActive) return;
  Lock system(this);
  NativeScopedLock sound(&mSoundLock);
  stopChain(table, no, owner, links, getSeLinkMax(), [this](cResource* t, s32 n, u64 o) {
    const u32 count = getSeVoiceNum();
    for (u32 i = 0; i < count; ++i)
      if (isBusy(mpSeVoices[i]) && matches(mpSeVoices[i], t, n, o)) stopVoice(mpSeVoices[i]);
  });
}

void sSound::stopStreamNow(cResource* table, s32 no, u64 owner, bool links) {
  if (!mActive) return;
  Lock system(this);
  NativeScopedLock sound(&mSoundLock);
  stopChain(table, no, owner, links, getStreamLinkMax(), [this](cResource* t, s32 n, u64 o) {
    const u32 count = getStreamVoiceNum();
    for (u32 i = 0; i < count; ++i)
      if (isBusy(mpStreamVoices[i]) && matches(mpStreamVoices[i], t, n, o)) stopStreamVoiceAndWait(mpStreamVoices[i]);
  });
}

void sSound::stopAll() {
  if (!mActive) return;
  NativeScopedLock sound(&mSoundLock);
  mSeRing.empty();
  mStreamRing.empty();
  for (u32 i = 0; i < SE_VOICE_MAX; ++i)
    if (isBusy(mpSeVoices[i])) stopVoice(mpSeVoices[i]);
  for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) stopStreamVoiceAndWait(mpStreamVoices[i]);
  setHeld(&mpCurveSet, nullptr);
  setHeld(&mpDirectionalSet, nullptr);
}

// ---------------------------------------------------------------------------
// Queries

s32 sSound::getSeState(const cResource* table, s32 no, u64 owner) const {
  if (!table && no == -1 && owner == ANY_OWNER) return 0;
  const u32 count = getSeVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    const cVoice& v = mpSeVoices[i];
    const s32 state = v.mState.load(std::memory_order_acquire);
    // An idle voice keeps its last request: it must not hide a later one.
    if (state != 0 && matches(v, table, no, owner)) return state;
  }
  return 0;
}

s32 sSound::getStreamState(const cResource* table, s32 no, u64 owner) const {
  if (!table && no == -1 && owner == ANY_OWNER) return 0;
  const u32 count = getStreamVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    const cVoice& v = mpStreamVoices[i];
    const s32 state = v.mState.load(std::memory_order_acquire);
    if (state != 0 && matches(v, table, no, owner)) return state;
  }
  return 0;
}

sSound::cVoice* sSound::findStreamVoice(const cResource* table, s32 no, u64 owner) const {
  cVoice* best = nullptr;
  s32 bestStart = -1;
  const u32 count = getStreamVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cVoice& v = mpStreamVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 || !matches(v, table, no, owner)) continue;
    const s32 start = v.mStartNo.load(std::memory_order_acquire);
    if (!best || start > bestStart) {
      best = &v;
      bestStart = start;
    }
  }
  return best;
}

u32 sSound::getStreamPosition(const cResource* table, s32 no, u64 owner) const {
  const cVoice* v = findStreamVoice(table, no, owner);
  return v ? v->mPlayPosition.load(std::memory_order_acquire) : 0;
}

void sSound::forEachSeVoice(const cResource* table, s32 no, u64 owner, VoiceCallback callback, u64 word) {
  if (!mActive || !callback) return;
  Lock system(this);
  // The callback may change the voice, which the update thread also reads.
  NativeScopedLock sound(&mSoundLock);
  const u32 count = getSeVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cVoice& v = mpSeVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 || !matches(v, table, no, owner)) continue;
    VoiceRef ref(&v);
    callback(ref, word);
  }
}

void sSound::forEachStreamVoice(const cResource* table, s32 no, u64 owner, VoiceCallback callback, u64 word) {
  if (!mActive || !callback) return;
  Lock system(this);
  NativeScopedLock sound(&mSoundLock);
  const u32 count = getStreamVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cVoice& v = mpStreamVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 || !matches(v, table, no, owner)) continue;
    VoiceRef ref(&v);
    callback(ref, word);
  }
}

s32 sSound::getLastRegion(const rSoundBank* bank, u32 entryId) const {
  return mpRegionMemory->getLastRegion(bank, entryId);
}

void sSound::forgetLastRegion(const rSoundBank* bank, u32 entryId) { mpRegionMemory->forgetLastRegion(bank, entryId); }

// ---------------------------------------------------------------------------
// Volumes

f32 sSound::decibelToLinear(f32 decibel) {
  // Written so that NaN takes the floor too.
  if (!(decibel > MIN_DECIBEL)) return 0.0f;
  const f32 linear = std::pow(10.0f, decibel / 20.0f);
  return linear > MAX_GAIN ? MAX_GAIN : linear;
}

f32 sSound::linearToDecibel(f32 linear) {
  if (linear <= 0.0f) return MIN_DECIBEL;
  return 20.0f * std::log10(linear);
}

f32 sSound::getMasterVolume(u32 which) const {
  return which < MASTER_NUM ? mMaster[which].load(std::memory_order_acquire) : 0.0f;
}

void sSound::setMasterVolume(u32 which, f32 linear) {
  if (which >= MASTER_NUM) return;
  if (!(linear > 0.0f)) linear = 0.0f;
  if (linear > MAX_GAIN) linear = MAX_GAIN;
  mMaster[which].store(linear, std::memory_order_release);
}

f32 sSound::getCategoryVolume(u32 category) const {
  if (category >= MASTER_NUM - 1) return 0.0f;
  return getMasterVolume(MASTER_TOTAL) * getMasterVolume(MASTER_SE + category);
}

// ---------------------------------------------------------------------------
// Listeners and speakers

bool sSound::setListeningMatrix(const KxMatrix& matrix, u32 index) {
  if (index >= LISTENER_NUM) return false;
  {
    NativeScopedLock hold(&mListenerLock);
    mListener[index].matrix = matrix;
    mListener[index].inverse.inverse(matrix);
  }
  mpPanner->setListener(index, matrix);
  return true;
}

KxMatrix sSound::getListeningMatrix(u32 index) const {
  NativeScopedLock hold(&mListenerLock);
  return index < LISTENER_NUM ? mListener[index].matrix : KxMatrix::IDENTITY;
}

KxMatrix sSound::getListeningInverse(u32 index) const {
  NativeScopedLock hold(&mListenerLock);
  return index < LISTENER_NUM ? mListener[index].inverse : KxMatrix::IDENTITY;
}

f32 sSound::getSpeakerAngle() const { return mpPanner->getFrontLeftAngle() * (180.0f / KX_PI); }

void sSound::setSpeakerAngle(f32 degrees) {
  if (!(degrees >= 0.0f && degrees < 89.9f)) return;
  mpPanner->setFrontLeftAngle(degrees * kDegree);
  mpPanner->setFrontRightAngle(-degrees * kDegree);
}

void sSound::setSpeakerAngleDefault() {
  mpPanner->setFrontLeftAngle(45.0f * kDegree);
  mpPanner->setFrontRightAngle(-45.0f * kDegree);
}

// ---------------------------------------------------------------------------
// Effects

void sSound::setEqPreset(s32 presetId, u32 fadeMsec) {
  NativeScopedLock sound(&mSoundLock);
  if (!mpEQ) return;
  const rSoundEQ::cEQData* preset = mpEQ->findPreset(presetId);
  if (!preset || preset->mCategory >= EQ_FADER_NUM) return;
  mpEqFader[preset->mCategory]->request(presetId, f32(fadeMsec));
}

void sSound::setReverbPreset(s32 presetId, u32 chain, u32 fadeMsec) {
  NativeScopedLock sound(&mSoundLock);
  if (chain >= REVERB_FADER_NUM || !mpReverb) return;
  mpReverbFader[chain]->request(presetId, f32(fadeMsec));
}

void sSound::setEqEnable(u32 index, bool on) {
  if (mpNative) mpNative->setEqEnable(index, on);
}

void sSound::setEffectEnable(u32 chain, bool on) {
  if (!mpNative) return;
  if (NativeSystemApple::Effect* effect = mpNative->getEffect(chain)) effect->setEnable(on);
}

// ---------------------------------------------------------------------------
// Hooks

bool sSound::addHook(void* object, HookMethod method, void (*function)(void*)) {
  if (!object) return false;
  NativeScopedLock hold(&mHookLock);
  for (Hook& h : mHooks) {
    if (h.object) continue;
    h.object = object;
    h.method = method;
    h.function = function;
    return true;
  }
  return false;
}

bool sSound::removeHook(void* object, HookMethod method, void (*function)(void*)) {
  NativeScopedLock hold(&mHookLock);
  for (Hook& h : mHooks) {
    if (h.object != object || h.method != method || h.function != function) continue;
    h = Hook{};
    return true;
  }
  return false;
}

void sSound::runHooks() {
  NativeScopedLock hold(&mHookLock);
  for (const Hook& h : mHooks) {
    if (!h.object) continue;
    if (h.function) h.function(h.object);
    else if (h.method) (static_cast<KxObject*>(h.object)->*h.method)();
  }
}

// ---------------------------------------------------------------------------
// Settings

void sSound::setSeVoiceNum(u32 n) {
  if (!mActive) return;
  const u32 clamped = n == 0 ? 1 : n > SE_VOICE_MAX ? SE_VOICE_MAX : n;
  if (clamped == getSeVoiceNum()) return;
  stopSeNow(nullptr, -1, ANY_OWNER, false);
  NativeScopedLock sound(&mSoundLock);
  NativeScopedLock ring(mSeRing.getLock());
  mSeVoiceNum.store(clamped, std::memory_order_release);
}

void sSound::setStreamVoiceNum(u32 n) {
  if (!mActive) return;
  const u32 clamped = n == 0 ? 1 : n > STREAM_VOICE_MAX ? STREAM_VOICE_MAX : n;
  if (clamped == getStreamVoiceNum()) return;
  stopStreamNow(nullptr, -1, ANY_OWNER, false);
  NativeScopedLock sound(&mSoundLock);
  NativeScopedLock ring(mStreamRing.getLock());
  mStreamVoiceNum.store(clamped, std::memory_order_release);
}

// The sound lock first: the update thread reads the ring under it.
void sSound::setSeEntryNum(u32 n) {
  if (!mActive || n == getSeEntryNum()) return;
  NativeScopedLock sound(&mSoundLock);
  mSeRing.release();
  mSeRing.allocate(n);
}

void sSound::setStreamEntryNum(u32 n) {
  if (!mActive || n == getStreamEntryNum()) return;
  NativeScopedLock sound(&mSoundLock);
  mStreamRing.release();
  mStreamRing.allocate(n);
}
