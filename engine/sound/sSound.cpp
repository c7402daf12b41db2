/*
 * Runs the sound system between the game's threads and the native back end. Play, stop and
 * parameter calls queue records in two rings; a back end pass drains them through the request
 * processor, steps the voices and feeds the stream buffers, while loader steps serve the stream
 * voices. The game frame refreshes positions, runs voice callbacks and moves the effect fades. The
 * sound lock guards the state these passes share, with ring and voice locks taken inside it, and
 * voice states and volumes are atomics. A single instance is active at a time, and stopping a
 * stream relies on the loader still running.
 */
#include "engine/sound/sSound.h"
#include "engine/core/KxSingleton.h"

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
#include "engine/sound/cRequestProcessor.h"
#include "engine/sound/cSeVoice.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundStreamRequest.h"

KX_DEFINE_DTI(sSound, cSystem, 0);

// Claimed by the first system constructed and given back by its destructor.
std::atomic<sSound*> sSound::spInstance{nullptr};
// When false, the constructor still builds the system and starts the graph but leaves the update
// and load threads unstarted.
std::atomic<bool> sSound::sStartThreads{true};

namespace {
// Radians in one degree.
constexpr f32 kDegree = 0.017453294f;
// Starting capacities of the two rings; setSeEntryNum and setStreamEntryNum can replace them
// later.
constexpr u32 kSeEntries = 128;
constexpr u32 kStreamEntries = 32;
constexpr u32 kUpdateStack = 0x10000;
constexpr u32 kLoadStack = 0x20000;
// Used when the constructor gets null options. The leading 0 selects 12 sound-effect voices in
// place of SE_VOICE_MAX.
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


// Clears all the bytes, so a caller that sets one field leaves the others at zero.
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
  // The flag is looked at between steps, so a step under way is finished before the thread ends.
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
  // The references must be released before the memset wipes their pointers. This also means the
  // pointers have to be valid or null on entry.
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

// Empties the record and its unit reference together; a reference left behind would belong to
// whatever record is written at this index next.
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
  // A deleted unit already reads null through the reference, and copying that back replaces a
  // record pointer that would dangle. With dropDead a unit that still exists but is no longer
  // alive is dropped too; refreshUnits asks for that and drain does not.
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
  // Covers records of a group still open as well, which drain would leave out. An unallocated ring
  // has a count of 0, so the modulo by its capacity is not reached.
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

// Old arrays are not freed here, so release has to come first, as in setSeEntryNum. A capacity of
// 0 leaves no arrays, and push then drops what it is given. mOpenGroups is not reset, so a group
// that is open across a resize still closes in step.
template <class T>
void sSound::Ring<T>::allocate(u32 capacity) {
  NativeScopedLock hold(&mLock);
  T* records = capacity ? new T[capacity] : nullptr;
  for (u32 i = 0; i < capacity; ++i) {
    // clear releases the references it finds, so they must read as null before its first call.
    std::memset(static_cast<void*>(&records[i]), 0, sizeof(T));
    records[i].clear();
  }
  mpRecords = records;
  mpUnits = capacity ? new cUnitRef<>[capacity] : nullptr;
  mCapacity.store(capacity, std::memory_order_release);
  mRead = mWrite = mCount = 0;
  mSealed = 0;
  mDone = 0;
  mHeld = false;
}

template <class T>
void sSound::Ring<T>::release() {
  NativeScopedLock hold(&mLock);
  if (!mpRecords) return;
  const u32 capacity = mCapacity.load(std::memory_order_relaxed);
  // Drops the table and bank counts that records still hold before their memory goes.
  for (u32 i = 0; i < capacity; ++i) mpRecords[i].clear();
  delete[] mpRecords;
  mpRecords = nullptr;
  delete[] mpUnits;
  mpUnits = nullptr;
  mCapacity.store(0, std::memory_order_release);
  mRead = mWrite = mCount = 0;
  mSealed = 0;
  mDone = 0;
  mHeld = false;
}

// Fills the record at mWrite under the ring lock. A full ring refuses the new record, counts it in
// mDrops and keeps what is queued. The indices wrap: with capacity 128, mRead 120 and 10 records,
// the next one goes to index 2.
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
  // Keeps a tracked reference beside the record's raw pointer, so a unit deleted while the record
  // waits can be noticed.
  if (uCoord** unit = recordUnit(r)) mpUnits[mWrite] = *unit;
  mWrite = (mWrite + 1) % capacity;
  ++mCount;
  // mSealed is how far drain may read. Outside a group a record is sealed at once; inside one it
  // waits for the last group to close.
  if (!mOpenGroups) mSealed = mCount;
  return true;
}

// Groups nest through a count. The count belongs to the ring and not to a thread, so records
// pushed by other threads meanwhile are held back as well.
template <class T>
void sSound::Ring<T>::openGroup() {
  NativeScopedLock hold(&mLock);
  ++mOpenGroups;
}

template <class T>
void sSound::Ring<T>::closeGroup() {
  NativeScopedLock hold(&mLock);
  // Closing the outermost group seals everything queued so far. A close without an open is
  // ignored.
  if (mOpenGroups && --mOpenGroups == 0) mSealed = mCount;
}

// Carries out the sealed records in order and returns how many are done. When carryOut returns
// false the batch is held: with 5 records and a refusal at index 2, mDone becomes 2, all 5 stay
// queued, and the next call starts at index 2 and passes true for that record alone.
template <class T>
template <class F>
u32 sSound::Ring<T>::drain(F&& carryOut) {
  u32 n, read, capacity;
  {
    // The lock covers the snapshot and not the batch, so other threads can push while records are
    // carried out. Theirs wait for the next drain.
    NativeScopedLock hold(&mLock);
    n = mSealed;
    read = mRead;
    capacity = mCapacity.load(std::memory_order_relaxed);
  }
  // The n records stay counted, so writers leave them alone; a resize or an
  // empty that would free them needs the sound lock, which the caller holds.
  mBatchRead = read;
  mBatchCount = n;
  // Units deleted since the last game frame read null here.
  for (u32 i = 0; i < n; ++i) refreshUnit((read + i) % capacity, false);
  // Read before mHeld is cleared, because the loop needs to know whether its first record was
  // tried before.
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
  // Records are cleared after the whole batch and not one by one, so getBatchRecord can still
  // reach the earlier ones while carryOut runs.
  for (u32 i = 0; i < n; ++i) clearRecord((read + i) % capacity);
  if (n) {
    NativeScopedLock hold(&mLock);
    mRead = (read + n) % capacity;
    // Subtracted and not zeroed, since writers may have added records during the batch.
    mCount -= n;
    mSealed -= n;
  }
  return n;
}

template <class T>
void sSound::Ring<T>::empty() {
  NativeScopedLock hold(&mLock);
  const u32 capacity = mCapacity.load(std::memory_order_relaxed);
  for (u32 i = 0; i < mCount; ++i) clearRecord((mRead + i) % capacity);
  // Also drops the records of a group still open. mDone and mHeld are reset below so that the next
  // record queued is not skipped or taken for a resumed one.
  mRead = mWrite;
  mCount = mSealed = 0;
  mDone = 0;
  mHeld = false;
}

// i counts from the start of the batch that drain is carrying out. It must be below that batch's
// size, and the result must not be kept after the drain, which clears the records.
template <class T>
T& sSound::Ring<T>::getBatchRecord(u32 i) {
  return mpRecords[(mBatchRead + i) % mCapacity.load(std::memory_order_relaxed)];
}

template <class T>
u32 sSound::Ring<T>::getCount() const {
  NativeScopedLock hold(&mLock);
  return mCount;
}

// The template bodies live in this file, so both record types are instantiated here for callers
// elsewhere.
template class sSound::Ring<sSound::Request>;
template class sSound::Ring<sSound::StreamRequest>;

// ---------------------------------------------------------------------------
// Construction and destruction

sSound::sSound(s32 kind0, s32 kind1, const u8* options) {
  const u8* opt = options ? options : kGameOptions;
  nativeMutexInit(&mTimerLock);
  nativeMutexInit(&mListenerLock);
  // Allocated at the maximum whatever number is in use, so changing that number later moves no
  // voice and voice pointers stay good.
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
  // The thread objects are made for an inert system too, because the destructor joins and deletes
  // them in either case.
  mpUpdateThread = new UpdateThread(this);
  nativeMutexInit(&mLoadLock);
  mpLoadThread = new LoadThread(this);

  auto* graph = new NativeSystemApple::Graph;
  mpNativeGraph = graph;

  // A second system stays inert: its threads never start.
  sSound* none = nullptr;
  // The exchange succeeds while the pointer is null. The loser returns before the rings, the
  // processor and the back end are made, which is why later methods test mActive or mpNative
  // first.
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
  // One link fewer than there are voices: 12 voices give 11.
  mSeLinkMax.store(seVoices - 1, std::memory_order_release);
  mStreamLinkMax.store(3, std::memory_order_release);
  mpVoiceStartHook = nullptr;

  mSeRing.allocate(kSeEntries);
  mStreamRing.allocate(kStreamEntries);
  mpProcessor = new cRequestProcessor(*this);

  mpLink = new BackEndLink(this);
  mpNative = new NativeSystemApple(graph, mpLink, seVoices, NativeSystemApple::Options{opt[0], opt[1], opt[2]});
  mpNative->createEffect(0, u32(kind0));
  mpNative->createEffect(1, u32(kind1));
  mpNative->createEffect(2, 0);

  // Needs mActive set and mpNative made. It comes before the graph and the threads start, so they
  // find the voices, volumes and listeners in their starting state.
  resetState();

  mpNative->startGraph();
  mpNative->setUpdateThreadPriority(mpUpdateThread);
  mpNative->setLoadThreadPriority(mpLoadThread);

  // The threads come last, since their loops use mpNative from the first pass.
  if (sStartThreads.load(std::memory_order_acquire)) {
    mpUpdateThread->start();
    mpLoadThread->start();
  }
}

sSound::~sSound() {
  // The update thread ends first, so it no longer drains the rings or steps the voices while they
  // are torn down below.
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
  // Joined after the stream voices have stopped and before their handles are reset, so no loader
  // step meets a voice being cleared.
  mpLoadThread->join();
  if (mActive) {
    for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) initVoice(mpStreamVoices[i]);
    setHeld(&mpCurveSet, nullptr);
    setHeld(&mpDirectionalSet, nullptr);
    // The graph stops once the voices are reset, and the back end is deleted before mpLink,
    // through which it calls the system.
    mpNative->stopGraph();
    delete mpNative;
    mpNative = nullptr;
    delete mpLink;
    mpLink = nullptr;
    delete mpProcessor;
    mpProcessor = nullptr;
    kxReleaseInstance(spInstance, this);
  }
  // Outside the mActive block because an inert system made a graph too, and after mpNative, which
  // was built on it.
  delete static_cast<NativeSystemApple::Graph*>(mpNativeGraph);
  mpNativeGraph = nullptr;
  for (cEqFader*& f : mpEqFader) {
    delete f;
    f = nullptr;
  }
  // setEQ and releaseReverb belong before the mutexes are terminated; setEQ takes the sound lock.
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
  // Asks both whether the last activation succeeded and whether the graph is running now, since
  // the graph can stop after a good activation.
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

// The values go through the ordinary getters and setters, so an edit made here meets the same
// limits: a SeVoiceNum of 0 becomes 1.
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
  // The new resource is counted before the old one is released, so setting the one already held
  // cannot free it. The slot is updated before the release for the same reason: it does not point
  // at something already let go.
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
  // The handle must be let go before initFields resets the voice, or the native voice would be
  // lost with the pointer.
  if (v.mpHandle) {
    v.mpHandle->stop();
    v.mpHandle->release();
  }
  v.mpHandle = nullptr;
  v.initFields();
}

// The limit is the maximum and not the number in use, so a voice above the current count can be
// fetched too.
sSound::cVoice* sSound::getSeVoice(u32 i) const { return i < SE_VOICE_MAX ? &mpSeVoices[i] : nullptr; }

sSound::cVoice* sSound::getStreamVoice(u32 i) const {
  return i < STREAM_VOICE_MAX ? &mpStreamVoices[i] : nullptr;
}

// A voice with a stop pending (command 2) is not busy, even while its state is still non-zero. In
// the other direction, a voice at state 0 is already busy when command 1 is pending, or command 5
// on a stream voice.
bool sSound::isBusy(const cVoice& v) const {
  if (v.mCommand == 2) return false;
  if (v.mState.load(std::memory_order_acquire) != 0) return true;
  return v.mCommand == 1 || (v.mType == cVoice::TYPE_STREAM && v.mCommand == 5);
}

// A sound-effect voice stops at once: its native voice goes back to the pool
// and its references are let go.
void sSound::stopVoice(cVoice& v) {
  v.stop();
  // A command set earlier must not be carried out on the voice after it has stopped.
  v.mCommand = 0;
}

// A stream voice finishes with the load thread's help; a voice that does not
// become idle within the bound is forced idle, so a stuck loader cannot hang
// the caller. Counted by checks rather than the clock, which tests may hold.
void sSound::stopStreamVoiceAndWait(cStreamVoice& v) {
  // Already idle with nothing pending, so there is nothing to wait for.
  if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == 0) return;
  // From here isBusy reports the voice as free, although it may still be finishing.
  v.mCommand = 2;
  v.stop();
  for (u32 waited = 0; waited < STREAM_STOP_WAIT_MS; ++waited) {
    if (v.mState.load(std::memory_order_acquire) == 0) {
      v.mCommand = 0;
      return;
    }
    // The caller steps the voice itself, because the update thread cannot: stopAll and
    // stopStreamNow hold the sound lock during the wait, and the destructor has already joined
    // that thread.
    v.update();
    nativeSleep(1);
  }
  // One more look after the last sleep, so a voice that finished during it is not counted as a
  // forced stop.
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
  // tableRef holds the count that clear gives back later, while table is the plain pointer. A
  // request without a table holds no count.
  if (table) {
    table->addRef();
    r.tableRef = table;
  }
  r.requestNo = requestNo;
  r.owner = owner;
  r.kind = kind;
  r.subKind = subKind;
  // push cleared the record just before, so a call without parameters leaves them zero.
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
  // A full ring drops the request and the caller is not told; mDrops is where it shows. The fill
  // runs under the ring lock.
  mSeRing.push([&](Request& r) {
    // A note's table field holds its priority.
    fillRecord(r, kind == KIND_NOTE ? nullptr : table, requestNo, owner, kind, subKind, params, voiceCallback,
               voiceWord, followLinks, userValue, resultCallback, resultWord);
    // Set after fillRecord, which writes the table field. The table was passed as null for a note,
    // so the priority is not counted as if it were a resource.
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
  // Stream requests have no bank and no note form, so the shared fields are all there is to fill.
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
// Joint -1 and a null unit leave the sound at the given point, tied to no unit.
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
// The joint's place is read at queueing time, from row 3 of its matrix, so the record has
// somewhere to play if the unit is gone before it is carried out. A null unit leaves the position
// at the origin. The unit is read here directly, so it must be alive during the call.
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
  // Velocity takes bits 0 to 15, pan 16 to 23 and category 24 to 27. Velocity 100, pan 64 and
  // category 2 pack to 0x02400064; a category of 18 would keep its low four bits and also read as
  // 2.
  p.note.word = u32(velocity) | (u32(pan) << 16) | ((category & 0xF) << 24);
  // The key travels as the request number, and the bank goes in its own counted field.
  pushRequest(nullptr, key, owner, KIND_NOTE, 0, &p, nullptr, 0, 0, 0, bank, nullptr, 0, priority);
}

// Queued behind earlier calls, so a stop that follows a play is carried out after it. stopSeNow
// acts on the voices directly instead.
void sSound::stopSe(cResource* table, s32 no, u64 owner, bool links) {
  pushRequest(table, no, owner, KIND_STOP, STOP_NOW, nullptr, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::releaseSe(cResource* table, s32 no, u64 owner, bool links) {
  pushRequest(table, no, owner, KIND_STOP, STOP_RELEASE, nullptr, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::releaseSeTime(cResource* table, s32 no, u64 owner, bool links, u32 ms) {
  Params p = noParams();
  // The time matters to STOP_RELEASE_TIME; the plain release above passes no parameters.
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

// The parameter code travels as the sub-kind and its value in the parameters.
void sSound::pushParam(cResource* table, s32 no, u64 owner, bool links, s32 code, const Params& p) {
  pushRequest(table, no, owner, KIND_PARAM, code, &p, nullptr, 0, links, 0, nullptr, nullptr, 0);
}

void sSound::pushStreamParam(cResource* table, s32 no, u64 owner, bool links, s32 code, const Params& p) {
  pushStreamRequest(table, no, owner, KIND_PARAM, code, &p, nullptr, 0, links, 0, nullptr, 0);
}

namespace {
// The member set must be the one the parameter code is read with: times and sample positions go in
// u, pan and pitch in s, volumes and sends in f.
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
// The owner setters name no table and pass -1 for the number, so the owner is what picks the
// voices. Pan has no owner code of its own and shares the one setSePan uses.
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

// Decibels become gains here, before queueing, so the record holds linear values in both cases: -6
// dB is stored as about 0.501.
void sSound::fadeStream(cResource* t, s32 n, u64 o, bool l, u32 ms, bool decibel, f32 volume, f32 send, f32 third) {
  Params p = noParams();
  p.fade.ms = ms;
  p.fade.volume = decibel ? decibelToLinear(volume) : volume;
  p.fade.send = decibel ? decibelToLinear(send) : send;
  p.fade.third = decibel ? decibelToLinear(third) : third;
  pushStreamRequest(t, n, o, KIND_FADE, STREAM_FADE_IN, &p, nullptr, 0, l, 0, nullptr, 0);
}

// The three values are queued unchanged, and the sub-kind tells the processor to read them as
// percentages.
void sSound::fadeStreamPercent(cResource* t, s32 n, u64 o, bool l, u32 ms, f32 volume, f32 send, f32 third) {
  Params p = noParams();
  p.fade.ms = ms;
  p.fade.volume = volume;
  p.fade.send = send;
  p.fade.third = third;
  pushStreamRequest(t, n, o, KIND_FADE, STREAM_FADE_PERCENT, &p, nullptr, 0, l, 0, nullptr, 0);
}

// The time alone is given; the targets stay at the zero that noParams set.
void sSound::fadeOutStream(cResource* t, s32 n, u64 o, bool l, u32 ms) {
  Params p = noParams();
  p.fade.ms = ms;
  pushStreamRequest(t, n, o, KIND_FADE, STREAM_FADE_OUT, &p, nullptr, 0, l, 0, nullptr, 0);
}

// Records pushed while this object lives stay out of drain, so what goes to one ring becomes ready
// together. A null system makes the group do nothing.
sSound::RequestGroup::RequestGroup(sSound* sound) : mpSound(sound) {
  if (!mpSound) return;
  mpSound->mStreamRing.openGroup();
  mpSound->mSeRing.openGroup();
}

sSound::RequestGroup::~RequestGroup() {
  if (!mpSound) return;
  mpSound->mSeRing.closeGroup();
  mpSound->mStreamRing.closeGroup();
}

// The rings are drained before the voices are stepped, so a command that a request sets on a voice
// is carried out in the same pass.
void sSound::processRequests() {
  NativeScopedLock sound(&mSoundLock);
  // Sound-effect records do not hold their ring. A stream record can return false, and then those
  // behind it wait too, which keeps their order.
  mSeRing.drain([this](Request& r, bool) {
    mpProcessor->dispatchSe(r);
    return true;
  });
  mStreamRing.drain([this](StreamRequest& r, bool resumed) { return mpProcessor->dispatchStream(r, resumed); });
  const u32 se = getSeVoiceNum(), streams = getStreamVoiceNum();
  for (u32 i = 0; i < se; ++i) {
    cSeVoice& v = mpSeVoices[i];
    // A pending stop is carried out too, though the voice is no longer busy.
    if (v.mState.load(std::memory_order_acquire) == 0 && v.mCommand == cVoice::CMD_NONE) continue;
    // The command comes first, so that update works on the state it leaves.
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
    // The loader can touch a stream's handle meanwhile, hence the voice's own lock. This loop
    // covers the maximum number of voices, not just those in use.
    NativeScopedLock voice(mpStreamVoices[i].getLock());
    if (mpStreamVoices[i].mpHandle) mpStreamVoices[i].mpHandle->updateStream();
  }
}

void sSound::loadStream(u32 slot) {
  if (slot >= STREAM_VOICE_MAX) return;
  // The load lock keeps loader steps apart. The sound lock is not taken here, so a caller that
  // holds it in stopStreamVoiceAndWait can wait for this step to finish its voice.
  NativeScopedLock load(&mLoadLock);
  mpStreamVoices[slot].loaderStep();
}

void sSound::pauseCheck() {
  const bool paused =
      (mpNative && mpNative->isInterrupted()) || mMainPaused.load(std::memory_order_acquire);
  // The voices are touched when the answer changes, not on each cycle, so one pause sets one round
  // of commands.
  if (paused == mPaused.load(std::memory_order_acquire)) return;
  mPaused.store(paused, std::memory_order_release);
  NativeScopedLock sound(&mSoundLock);
  // The system is one reason among several in mPauseReasons. A voice that another reason also
  // paused loses this bit on resume but keeps the other, and so gets no command 4. On pause,
  // command 3 goes to voices in state 1, while one already in state 2 just gains the bit.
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

// One turn of the update work. The pause check and the hooks run before the sound lock is tried,
// so they happen even in a cycle that is then skipped.
void sSound::updateCycle() {
  if (!mActive) return;
  pauseCheck();
  runHooks();
  // Does not wait for the lock: while another thread holds it, this cycle is skipped and the
  // requests stay queued for a later one.
  if (!nativeMutexTryLock(&mSoundLock)) return;
  const u32 now = nativeGetTimeMs();
  {
    NativeScopedLock hold(&mTimerLock);
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFFB to 5 the
    // lap is 10.
    mTimer.lap = now - mTimer.previous;
    mTimer.previous = mTimer.current = now;
  }
  mSoundTime.store(now, std::memory_order_release);
  mpNative->processStep();
  // update raises the counter under the sound lock held here, so the number copied is the frame
  // the step really worked on.
  mFrameCounterCopy.store(mFrameCounter.load(std::memory_order_acquire), std::memory_order_release);
  nativeMutexUnlock(&mSoundLock);
}

// Gives each stream slot one loader step on the calling thread.
void sSound::loadCycle() {
  for (u32 slot = 0; slot < STREAM_VOICE_MAX; ++slot) loadStream(slot);
}

sSound::MsecTimer sSound::getMsecTimer() const {
  // The timer is copied under its lock, so the three times in the result belong together.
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
    // The delta counts in frames of the current rate: at 60 fps a delta of 1.0 gives about 16.7
    // ms. A rate of 0 keeps the last value and avoids the division.
    if (main->getFps() > 0.0f)
      mFrameMsec.store(main->getDeltaTime() * (1000.0f / main->getFps()), std::memory_order_release);
    // Sampled here on the game thread; the update thread reads the copy.
    mMainPaused.store(!main->isUnitPassActive(), std::memory_order_release);
  }
  NativeScopedLock sound(&mSoundLock);
  // Requests still queued at a paused frame are dropped and do not play on resume. Callbacks,
  // positions and fades stand still as well.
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
        // States 1 and 2 are the playing and the paused voice; an idle one may still hold an old
        // callback, which must not run.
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
    // Callbacks come before the position refresh for streams as for effects, so the refresh works
    // with what they changed.
    callBack(mpStreamVoices, streams);
    for (u32 i = 0; i < streams; ++i) {
      NativeScopedLock hold(mpStreamVoices[i].getLock());
      if (isBusy(mpStreamVoices[i])) mpStreamVoices[i].refreshPosition(true);
    }
    const f32 frameMsec = getFrameMsec();
    // The fades advance by the frame time here, once per unpaused game frame, whatever rate the
    // update thread runs at.
    for (cReverbFader* f : mpReverbFader) f->update(mpReverb, mpNative, frameMsec);
    for (cEqFader* f : mpEqFader) f->update(mpEQ, mpNative, frameMsec);
  }
  mpNative->frameHook();
  // Paused frames are counted too.
  mFrameCounter.fetch_add(1, std::memory_order_acq_rel);
}

void sSound::shiftOrigin(const KxVector3& offset, const KxVector3&) {
  // A zero shift returns before it takes the lock.
  if (!mActive || (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f)) return;
  NativeScopedLock sound(&mSoundLock);
  auto shift = [&offset](cVoice& v) {
    // Voices in PLAY_POSITION mode store a world position that has to move with the origin; voices
    // in other modes are left as they are.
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
  // stopAll lets the streams finish with the loader's help. resetState forces voices idle, so it
  // comes second.
  stopAll();
  resetState();
}

// Also run by the constructor, where the threads are not yet started.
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
  // Taken after the sound lock is dropped. Hooks run with this lock held and may call into the
  // system, so holding both here in the opposite order could deadlock.
  NativeScopedLock hooks(&mHookLock);
  for (Hook& h : mHooks) h = Hook{};
}

// Acts on the voices before it returns. Records still in the ring are not touched, so a play
// queued earlier can start afterwards.
void sSound::stopSeNow(cResource* table, s32 no, u64 owner, bool links) {
  if (!mActive) return;
  Lock system(this);
  NativeScopedLock sound(&mSoundLock);
  cRequestProcessor::stopChain(table, no, owner, links, getSeLinkMax(), [this](cResource* t, s32 n, u64 o) {
    const u32 count = getSeVoiceNum();
    for (u32 i = 0; i < count; ++i)
      if (isBusy(mpSeVoices[i]) && cRequestProcessor::matches(mpSeVoices[i], t, n, o)) stopVoice(mpSeVoices[i]);
  });
}

// Can take up to STREAM_STOP_WAIT_MS sleeps for each matching voice, with the sound lock held
// throughout.
void sSound::stopStreamNow(cResource* table, s32 no, u64 owner, bool links) {
  if (!mActive) return;
  Lock system(this);
  NativeScopedLock sound(&mSoundLock);
  cRequestProcessor::stopChain(table, no, owner, links, getStreamLinkMax(), [this](cResource* t, s32 n, u64 o) {
    const u32 count = getStreamVoiceNum();
    for (u32 i = 0; i < count; ++i)
      if (isBusy(mpStreamVoices[i]) && cRequestProcessor::matches(mpStreamVoices[i], t, n, o)) stopStreamVoiceAndWait(mpStreamVoices[i]);
  });
}

void sSound::stopAll() {
  if (!mActive) return;
  NativeScopedLock sound(&mSoundLock);
  // The rings are emptied first, so that no queued play starts a voice once the stops are done.
  mSeRing.empty();
  mStreamRing.empty();
  for (u32 i = 0; i < SE_VOICE_MAX; ++i)
    if (isBusy(mpSeVoices[i])) stopVoice(mpSeVoices[i]);
  // Goes over the maximum number of voices, so one left above the count in use is stopped as well.
  for (u32 i = 0; i < STREAM_VOICE_MAX; ++i) stopStreamVoiceAndWait(mpStreamVoices[i]);
  setHeld(&mpCurveSet, nullptr);
  setHeld(&mpDirectionalSet, nullptr);
}

// ---------------------------------------------------------------------------
// Queries

s32 sSound::getSeState(const cResource* table, s32 no, u64 owner) const {
  // A query that names no table, number or owner is answered with 0 and not with the state of some
  // arbitrary voice.
  if (!table && no == -1 && owner == ANY_OWNER) return 0;
  const u32 count = getSeVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    const cVoice& v = mpSeVoices[i];
    const s32 state = v.mState.load(std::memory_order_acquire);
    // An idle voice keeps its last request: it must not hide a later one.
    if (state != 0 && cRequestProcessor::matches(v, table, no, owner)) return state;
  }
  return 0;
}

// Gives the state of the first match in voice order, or 0 when there is none. releaseIdleSources
// depends on that 0 to decide that a source can go.
s32 sSound::getStreamState(const cResource* table, s32 no, u64 owner) const {
  if (!table && no == -1 && owner == ANY_OWNER) return 0;
  const u32 count = getStreamVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    const cVoice& v = mpStreamVoices[i];
    const s32 state = v.mState.load(std::memory_order_acquire);
    if (state != 0 && cRequestProcessor::matches(v, table, no, owner)) return state;
  }
  return 0;
}

sSound::cVoice* sSound::findStreamVoice(const cResource* table, s32 no, u64 owner) const {
  cVoice* best = nullptr;
  s32 bestStart = -1;
  const u32 count = getStreamVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cVoice& v = mpStreamVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 || !cRequestProcessor::matches(v, table, no, owner)) continue;
    const s32 start = v.mStartNo.load(std::memory_order_acquire);
    // The latest start wins: of two matches with start numbers 4 and 9, the second is returned.
    // Testing best first lets a match through whatever its start number, and a tie keeps the lower
    // voice.
    if (!best || start > bestStart) {
      best = &v;
      bestStart = start;
    }
  }
  return best;
}

u32 sSound::getStreamPosition(const cResource* table, s32 no, u64 owner) const {
  const cVoice* v = findStreamVoice(table, no, owner);
  // 0 stands both for no matching voice and for a stream at its beginning.
  return v ? v->mPlayPosition.load(std::memory_order_acquire) : 0;
}

void sSound::forEachSeVoice(const cResource* table, s32 no, u64 owner, VoiceCallback callback, u64 word) {
  if (!mActive || !callback) return;
  // The callback runs with the system and sound locks held, so update cycles are skipped until it
  // returns; it should be short.
  Lock system(this);
  // The callback may change the voice, which the update thread also reads.
  NativeScopedLock sound(&mSoundLock);
  const u32 count = getSeVoiceNum();
  for (u32 i = 0; i < count; ++i) {
    cVoice& v = mpSeVoices[i];
    if (v.mState.load(std::memory_order_acquire) == 0 || !cRequestProcessor::matches(v, table, no, owner)) continue;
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
    if (v.mState.load(std::memory_order_acquire) == 0 || !cRequestProcessor::matches(v, table, no, owner)) continue;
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
  // 0 dB gives 1.0 and -20 dB gives 0.1. The result is cut at MAX_GAIN, so a larger value does not
  // come back from linearToDecibel unchanged.
  const f32 linear = std::pow(10.0f, decibel / 20.0f);
  return linear > MAX_GAIN ? MAX_GAIN : linear;
}

f32 sSound::linearToDecibel(f32 linear) {
  // The logarithm of zero is minus infinity, so silence maps to the floor, which decibelToLinear
  // turns back into 0.
  if (linear <= 0.0f) return MIN_DECIBEL;
  return 20.0f * std::log10(linear);
}

f32 sSound::getMasterVolume(u32 which) const {
  return which < MASTER_NUM ? mMaster[which].load(std::memory_order_acquire) : 0.0f;
}

void sSound::setMasterVolume(u32 which, f32 linear) {
  if (which >= MASTER_NUM) return;
  // The negated test sends NaN to 0 along with the negatives, so a bad value silences the master
  // and does not spread into the mix.
  if (!(linear > 0.0f)) linear = 0.0f;
  if (linear > MAX_GAIN) linear = MAX_GAIN;
  mMaster[which].store(linear, std::memory_order_release);
}

f32 sSound::getCategoryVolume(u32 category) const {
  // One of the masters is the total, which leaves MASTER_NUM - 1 categories. The result is the
  // product of the two: a total of 0.5 and a category at 0.8 give 0.4.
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
    // The inverse is worked out together with the matrix under one lock, so readers do not pay for
    // it and neither goes stale.
    mListener[index].inverse.inverse(matrix);
  }
  mpPanner->setListener(index, matrix);
  return true;
}

KxMatrix sSound::getListeningMatrix(u32 index) const {
  NativeScopedLock hold(&mListenerLock);
  // Returns a copy, which stays good after the lock is dropped. An index out of range reads as the
  // identity.
  return index < LISTENER_NUM ? mListener[index].matrix : KxMatrix::IDENTITY;
}

KxMatrix sSound::getListeningInverse(u32 index) const {
  NativeScopedLock hold(&mListenerLock);
  return index < LISTENER_NUM ? mListener[index].inverse : KxMatrix::IDENTITY;
}

f32 sSound::getSpeakerAngle() const { return mpPanner->getFrontLeftAngle() * (180.0f / KX_PI); }

void sSound::setSpeakerAngle(f32 degrees) {
  // Written as a negated range so that NaN is refused too. A refused angle leaves both speakers as
  // they were.
  if (!(degrees >= 0.0f && degrees < 89.9f)) return;
  mpPanner->setFrontLeftAngle(degrees * kDegree);
  // The right speaker mirrors the left, so getSpeakerAngle can read the left one alone: 30 degrees
  // is stored as about +0.524 and -0.524 radians.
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
  // The preset's own category picks the fader, so it is checked against the number of faders
  // before it is used as an index. An unknown preset changes nothing.
  if (!preset || preset->mCategory >= EQ_FADER_NUM) return;
  mpEqFader[preset->mCategory]->request(presetId, f32(fadeMsec));
}

void sSound::setReverbPreset(s32 presetId, u32 chain, u32 fadeMsec) {
  NativeScopedLock sound(&mSoundLock);
  if (chain >= REVERB_FADER_NUM || !mpReverb) return;
  // This starts the fade; update carries it forward frame by frame. The caller chooses the chain
  // here, unlike an equaliser preset.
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
  // A null object marks a free place in the table, so it cannot be registered.
  if (!object) return false;
  NativeScopedLock hold(&mHookLock);
  for (Hook& h : mHooks) {
    // The first free place is taken and duplicates are not looked for, so a hook added twice runs
    // twice. A full table returns false.
    if (h.object) continue;
    h.object = object;
    h.method = method;
    h.function = function;
    return true;
  }
  return false;
}

bool sSound::removeHook(void* object, HookMethod method, void (*function)(void*)) {
  // runHooks holds the same lock while it calls out, so once this returns to another thread the
  // removed hook is no longer running. The first match alone goes: a hook added twice needs two
  // removals.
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
    // A plain function takes precedence over a method. For a method the object must have been
    // passed as a KxObject pointer, since the cast back from void* cannot adjust the address.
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
  // The voices are stopped first, because processRequests steps just the voices below the count:
  // going from 12 to 8 would leave a sound on voice 10 without updates.
  stopSeNow(nullptr, -1, ANY_OWNER, false);
  NativeScopedLock sound(&mSoundLock);
  NativeScopedLock ring(mSeRing.getLock());
  mSeVoiceNum.store(clamped, std::memory_order_release);
}

void sSound::setStreamVoiceNum(u32 n) {
  if (!mActive) return;
  // 0 becomes 1 and a larger number becomes the maximum, so the count stays within the allocated
  // voices.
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
  // Whatever is queued is lost with the old ring. A size of 0 is accepted and makes push drop the
  // requests that follow.
  mSeRing.release();
  mSeRing.allocate(n);
}

void sSound::setStreamEntryNum(u32 n) {
  if (!mActive || n == getStreamEntryNum()) return;
  // drain reads its records without the ring lock, so the sound lock is what keeps this from
  // freeing them in the middle of a batch.
  NativeScopedLock sound(&mSoundLock);
  mStreamRing.release();
  mStreamRing.allocate(n);
}
