#pragma once
// The engine's sound system: the one object that owns every playing sound.
// Callers on any thread only queue small records on one of two rings; the
// update thread carries them out every few milliseconds and drives the
// output back end, and the load thread feeds the stream voices.
//
// Locks, always taken in this order: the system mutex (when locking is on),
// the sound lock, then a ring's lock. No ring lock is held while the sound
// lock is taken, and a ring lock covers the whole of a write (the full test,
// the fill and the count), so a record is never read half-written.
#include <atomic>

#include "engine/core/KxMath.h"
#include "engine/framework/cSystem.h"
#include "engine/framework/cUnitRef.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundStreamRequest.h"

class KxThread;
class cResource;
class cSoundRegionMemory;
class rSoundEQ;
class rSoundReverb;
class uCoord;

class sSound : public cSystem {
  KX_DECLARE_DTI(sSound)
 public:
  class NativeSystemApple;  // the output back end
  class cVoice;             // a voice of the sound system
  class cSeVoice;           // a sound-effect voice
  class cStreamVoice;       // a stream voice
  class VoiceRef;           // what a per-voice callback gets
  class cPanner;            // the speaker panner
  class cReverbFader;       // one per effect chain
  class cEqFader;           // one per equaliser unit

  static constexpr u32 SE_VOICE_MAX = 24;
  static constexpr u32 STREAM_VOICE_MAX = 4;
  static constexpr u32 LISTENER_NUM = 4;
  static constexpr u32 HOOK_NUM = 8;
  static constexpr u32 MASTER_NUM = 7;
  static constexpr u32 REVERB_FADER_NUM = 3;
  static constexpr u32 EQ_FADER_NUM = 4;
  static constexpr f32 MIN_DECIBEL = -96.0f;
  static constexpr f32 MAX_GAIN = 1.9953f;
  // How long a stop waits for a stream voice before forcing it idle.
  static constexpr u32 STREAM_STOP_WAIT_MS = 2000;

  enum : u32 { MASTER_TOTAL, MASTER_SE, MASTER_BGM, MASTER_ENV, MASTER_VOICE, MASTER_SYSTEM, MASTER_EVENT };
  enum : s32 { KIND_PLAY = 1, KIND_NOTE, KIND_STOP, KIND_PAUSE, KIND_RESUME, KIND_PARAM, KIND_FADE };
  enum : s32 { PLAY_PLAIN = 0, PLAY_POSITION = 1, PLAY_JOINT = 2 };
  enum : s32 { STOP_NOW = 0, STOP_RELEASE = 1, STOP_RELEASE_TIME = 2 };
  enum : s32 { STREAM_FADE_IN = 0, STREAM_FADE_PERCENT = 3, STREAM_FADE_OUT = 4 };
  enum : u32 { PAUSE_BY_REQUEST = 1u << 0, PAUSE_BY_SYSTEM = 1u << 1 };
  static constexpr u64 ANY_OWNER = ~0ull;

  using VoiceCallback = void (*)(VoiceRef& voice, u64 word);
  // What a play's result callback is told.
  struct PlayResult {
    s32 status;
    s32 requestNo;
    u64 word;
    u64 owner;
    cResource* table;
  };
  using ResultCallback = void (*)(const PlayResult* result);
  // What a play reports: 0 a voice is set up; the rest refusals.
  enum : s32 {
    PLAY_STARTED = 0,
    PLAY_NO_BANK = 2,
    PLAY_NO_BANK_ENTRY = 3,
    PLAY_REGION_DISABLED = 4,
    PLAY_NO_SOURCE = 5,
    PLAY_NOT_LOADED = 6,
    PLAY_HOLD = 7,
    PLAY_RETRIGGER = 8,
    PLAY_LIMIT = 9,
    PLAY_NO_VOICE = 10,
  };
  // A record's parameters: one block as large as the largest layout.
  union Params {
    struct {
      f32 x, y, z;
      uCoord* unit;  // attached plays: cleared once the unit is gone
      s32 joint;
    } play;
    struct {
      f32 volume;  // dB
      f32 pitch;   // cents
      u16 entryId;
      u16 region;
      u32 word;  // velocity bits 0-15, pan 16-23, category 24-27
    } note;
    struct {
      u32 ms;
      f32 volume, send, third;
    } fade;
    struct {
      uCoord* unit;  // parameter code 23; cleared like a play's once the unit is gone
    } attach;
    struct {
      u64 index, value;  // parameter code 14
    } userWord;
    u32 ms;
    s32 s;
    u32 u;
    f32 f;
    u8 raw[64];
  };

  // A sound-effect request record.
  struct Request {
    union {
      cResource* table;  // null: any (filters only)
      uintptr_t priority;  // a note record's priority, low 8 bits
    };
    s32 requestNo;
    u64 owner;
    s32 kind;
    s32 subKind;
    Params params;
    VoiceCallback voiceCallback;
    u64 voiceWord;
    s32 followLinks;
    u64 userValue;
    cResource* tableRef;  // counted while queued
    cResource* bankRef;   // a note record's bank, counted while queued
    ResultCallback resultCallback;
    u64 resultWord;
    void clear();
  };
  // A stream request record: no bank.
  struct StreamRequest {
    cResource* table;
    s32 requestNo;
    u64 owner;
    s32 kind;
    s32 subKind;
    Params params;
    VoiceCallback voiceCallback;
    u64 voiceWord;
    s32 followLinks;
    u64 userValue;
    cResource* tableRef;
    ResultCallback resultCallback;
    u64 resultWord;
    void clear();
  };


  // A fixed ring of records. Writers on any thread; the reading side runs
  // only under the sound lock. The records being carried out stay counted
  // until they are cleared, so a writer never reaches them.
  template <class T>
  class Ring {
   public:
    Ring();
    ~Ring();
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    void allocate(u32 capacity);
    void release();
    // Reserves, fills and counts one record under the lock; false (and one
    // more drop) when the ring is full.
    template <class F>
    bool push(F&& fill);
    // While a group is open the records pushed stay unsealed: a drain takes
    // only the records sealed before, so a group reaches it whole or not yet.
    void openGroup();
    void closeGroup();
    // Carries out the records sealed now, in order, outside the lock.
    // carryOut(record, resumed) answers false to hold the ring at that
    // record: the records before it are done, it and those after it stay
    // queued, and the next drain hands it over again with resumed set.
    template <class F>
    u32 drain(F&& carryOut);
    bool isHeld() const { return mHeld; }
    // Clears every queued record.
    void empty();
    // A record's unit (an attached play's, an attach parameter's) is held
    // by a weak reference beside it while queued; this writes what the
    // reference reads now into every queued record, null once the unit has
    // been killed or deleted, so no record keeps a pointer to a deleted
    // unit. Game thread only.
    void refreshUnits();
    // The records being carried out by the drain under way (the sound lock
    // holder's), in order; none outside a drain.
    u32 getBatchCount() const { return mBatchCount; }
    T& getBatchRecord(u32 i);
    u32 getCount() const;
    u32 getCapacity() const { return mCapacity.load(std::memory_order_acquire); }
    u32 getDropCount() const { return mDrops.load(std::memory_order_acquire); }
    NativeMutex* getLock() { return &mLock; }

   private:
    mutable NativeMutex mLock;
    T* mpRecords = nullptr;
    cUnitRef<>* mpUnits = nullptr;  // one per record
    void clearRecord(u32 i);
    void refreshUnit(u32 i, bool dropDead);
    std::atomic<u32> mCapacity{0};
    u32 mRead = 0, mWrite = 0, mCount = 0;
    u32 mSealed = 0;      // the first records of mCount that a drain may take
    u32 mOpenGroups = 0;
    u32 mBatchRead = 0, mBatchCount = 0;  // the drain's, read by its own thread
    // A held ring: its first mDone records are carried out, the next one
    // waits. Changed only under the sound lock.
    u32 mDone = 0;
    bool mHeld = false;
    std::atomic<u32> mDrops{0};
  };

  // Two effect kinds for chains 0 and 1 and the option bytes (per-voice
  // buses, effect chains, solo); the game gives 0, 0 and {0, 1, 0}.
  sSound(s32 kind0 = 0, s32 kind1 = 0, const u8* options = nullptr);
  ~sSound() override;

  static sSound* get() { return spInstance.load(std::memory_order_acquire); }

  // The requests pushed on any thread while a group lives reach the request
  // processing together (both rings): a parameter set for a play is never
  // cut from the play by a drain that falls between the two.
  class RequestGroup {
   public:
    explicit RequestGroup(sSound* sound);
    ~RequestGroup();
    RequestGroup(const RequestGroup&) = delete;
    RequestGroup& operator=(const RequestGroup&) = delete;

   private:
    sSound* mpSound;
  };
  bool isActive() const { return mActive; }

  // ---- the application procedure ----
  // Becoming active: refresh the silence hint, apply it and start the output.
  virtual void activate();
  // The output runs since the last activation.
  virtual bool isOutputRunning() const;
  // Entering the background and resigning active: does nothing.
  virtual void pauseHook() {}

  // ---- the game's sound layer ----
  // Plays SE number `no` of the SE kind whose request table this is, through
  // the game's layer (its channels and owners); the engine knows no kinds,
  // so without that layer nothing plays.
  virtual void playSeOfKind(cResource* table, s32 no) {
    (void)table;
    (void)no;
  }

  NativeSystemApple* getNativeSystem() const { return mpNative; }

  // ---- class slots ----
  void registerProperties(KxPropertyList* list) override;
  void reset() override;  // 6: stop everything, then reset
  void update() override;  // 7: the game-frame update
  void addDebugMenu(KxPropertyList*) override {}
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // 9

  // ---- threads and cycles ----
  // The update thread's cycle after its sleep: pause check, hooks, and with
  // the sound lock free, one processing pass.
  void updateCycle();
  // The load thread's cycle after its sleep: every stream voice's loader.
  void loadCycle();
  // What the back end's processing step calls back.
  void processRequests();
  void loadStream(u32 slot);
  // Whether construction starts the two threads (on by default). Tests turn
  // it off and step the cycles themselves.
  static void setStartThreads(bool on) { sStartThreads.store(on, std::memory_order_release); }
  KxThread* getUpdateThread() const { return mpUpdateThread; }
  KxThread* getLoadThread() const { return mpLoadThread; }
  NativeMutex* getSoundLock() { return &mSoundLock; }

  // ---- queueing (any thread) ----
  void pushRequest(cResource* table, s32 requestNo, u64 owner, s32 kind, s32 subKind, const Params* params,
                   VoiceCallback voiceCallback, u64 voiceWord, s32 followLinks, u64 userValue, cResource* bank,
                   ResultCallback resultCallback, u64 resultWord, uintptr_t priority = 0);
  void pushStreamRequest(cResource* table, s32 requestNo, u64 owner, s32 kind, s32 subKind, const Params* params,
                         VoiceCallback voiceCallback, u64 voiceWord, s32 followLinks, u64 userValue,
                         ResultCallback resultCallback, u64 resultWord);

  void requestSe(cResource* table, s32 no, u64 owner, VoiceCallback cb = nullptr, u64 word = 0,
                 ResultCallback result = nullptr, u64 resultWord = 0);
  void requestSePos(cResource* table, s32 no, u64 owner, const KxVector3& position, VoiceCallback cb = nullptr,
                    u64 word = 0, ResultCallback result = nullptr, u64 resultWord = 0);
  void requestSeJoint(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint, VoiceCallback cb = nullptr,
                      u64 word = 0, ResultCallback result = nullptr, u64 resultWord = 0);
  void requestNote(cResource* bank, u16 entryId, u16 region, u8 pan, u8 priority, u64 owner, u16 velocity,
                   f32 volumeDb, f32 pitchCents, s32 key, u32 category);
  void stopSe(cResource* table, s32 no, u64 owner, bool links);
  void releaseSe(cResource* table, s32 no, u64 owner, bool links);
  void releaseSeTime(cResource* table, s32 no, u64 owner, bool links, u32 ms);
  void releaseOwner(s32 no, u64 owner);
  void pauseSe(cResource* table, s32 no, u64 owner, bool links);
  void resumeSe(cResource* table, s32 no, u64 owner, bool links);
  void setSeAttack(cResource* table, s32 no, u64 owner, bool links, u32 ms);
  void setSeVolume(cResource* table, s32 no, u64 owner, bool links, f32 volume);
  void setSeSend(cResource* table, s32 no, u64 owner, bool links, f32 send);
  void setSeVolumeAndSend(cResource* table, s32 no, u64 owner, bool links, f32 value);
  void setSePan(cResource* table, s32 no, u64 owner, bool links, s32 pan);
  void addSePitch(cResource* table, s32 no, u64 owner, bool links, s32 cents);
  void setSeDelay(cResource* table, s32 no, u64 owner, bool links, u32 ms);
  void setOwnerVolume(u64 owner, f32 value);
  void setOwnerPan(u64 owner, s32 value);
  void setOwnerPitch(u64 owner, s32 value);
  void setOwnerSend(u64 owner, f32 value);
  void setOwnerFilterScale(u64 owner, f32 value);

  void requestStream(cResource* table, s32 no, u64 owner, VoiceCallback cb = nullptr, u64 word = 0,
                     ResultCallback result = nullptr, u64 resultWord = 0);
  void requestStreamPos(cResource* table, s32 no, u64 owner, const KxVector3& position,
                        VoiceCallback cb = nullptr, u64 word = 0, ResultCallback result = nullptr,
                        u64 resultWord = 0);
  void requestStreamJoint(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint,
                          VoiceCallback cb = nullptr, u64 word = 0, ResultCallback result = nullptr,
                          u64 resultWord = 0);
  void stopStream(cResource* table, s32 no, u64 owner, bool links);
  void setStreamVolume(cResource* table, s32 no, u64 owner, bool links, f32 volume);
  void setStreamVolumeAndSend(cResource* table, s32 no, u64 owner, bool links, f32 value);
  void addStreamPitch(cResource* table, s32 no, u64 owner, bool links, s32 cents);
  void setStreamStart(cResource* table, s32 no, u64 owner, bool links, u32 sample);
  void setStreamMarker(cResource* table, s32 no, u64 owner, bool links, s32 marker);
  void fadeStream(cResource* table, s32 no, u64 owner, bool links, u32 ms, bool decibel, f32 volume, f32 send,
                  f32 third);
  void fadeStreamPercent(cResource* table, s32 no, u64 owner, bool links, u32 ms, f32 volume, f32 send,
                         f32 third);
  void fadeOutStream(cResource* table, s32 no, u64 owner, bool links, u32 ms);

  // ---- immediate operations (caller's thread) ----
  void stopSeNow(cResource* table, s32 no, u64 owner, bool links);
  void stopAllSe() { stopSeNow(nullptr, -1, ANY_OWNER, false); }
  void stopStreamNow(cResource* table, s32 no, u64 owner, bool links);
  void stopAllStream() { stopStreamNow(nullptr, -1, ANY_OWNER, false); }
  void stopAll();
  // The reset of the system's state (construction's and slot 6's second half).
  void resetState();

  // ---- queries (no lock: the fields they read are atomics) ----
  s32 getSeState(const cResource* table, s32 no, u64 owner) const;
  s32 getStreamState(const cResource* table, s32 no, u64 owner) const;
  cVoice* findStreamVoice(const cResource* table, s32 no, u64 owner) const;
  u32 getStreamPosition(const cResource* table, s32 no, u64 owner) const;
  void forEachSeVoice(const cResource* table, s32 no, u64 owner, VoiceCallback callback, u64 word);
  void forEachStreamVoice(const cResource* table, s32 no, u64 owner, VoiceCallback callback, u64 word);

  // ---- volumes ----
  static f32 decibelToLinear(f32 decibel);
  static f32 linearToDecibel(f32 linear);
  f32 getMasterVolume(u32 which) const;
  void setMasterVolume(u32 which, f32 linear);
  f32 getMasterVolumeDecibel(u32 which) const { return linearToDecibel(getMasterVolume(which)); }
  void setMasterVolumeDecibel(u32 which, f32 decibel) { setMasterVolume(which, decibelToLinear(decibel)); }
  f32 getTotalMasterVolumeDecibel() const { return getMasterVolumeDecibel(MASTER_TOTAL); }
  f32 getSeMasterVolumeDecibel() const { return getMasterVolumeDecibel(MASTER_SE); }
  f32 getBgmMasterVolumeDecibel() const { return getMasterVolumeDecibel(MASTER_BGM); }
  f32 getEnvMasterVolumeDecibel() const { return getMasterVolumeDecibel(MASTER_ENV); }
  f32 getVoiceMasterVolumeDecibel() const { return getMasterVolumeDecibel(MASTER_VOICE); }
  f32 getSystemMasterVolumeDecibel() const { return getMasterVolumeDecibel(MASTER_SYSTEM); }
  f32 getEventMasterVolumeDecibel() const { return getMasterVolumeDecibel(MASTER_EVENT); }
  void setTotalMasterVolumeDecibel(f32 v) { setMasterVolumeDecibel(MASTER_TOTAL, v); }
  void setSeMasterVolumeDecibel(f32 v) { setMasterVolumeDecibel(MASTER_SE, v); }
  void setBgmMasterVolumeDecibel(f32 v) { setMasterVolumeDecibel(MASTER_BGM, v); }
  void setEnvMasterVolumeDecibel(f32 v) { setMasterVolumeDecibel(MASTER_ENV, v); }
  void setVoiceMasterVolumeDecibel(f32 v) { setMasterVolumeDecibel(MASTER_VOICE, v); }
  void setSystemMasterVolumeDecibel(f32 v) { setMasterVolumeDecibel(MASTER_SYSTEM, v); }
  void setEventMasterVolumeDecibel(f32 v) { setMasterVolumeDecibel(MASTER_EVENT, v); }
  void setTotalMasterVolume(bool decibel, f32 v) { decibel ? setTotalMasterVolumeDecibel(v) : setMasterVolume(MASTER_TOTAL, v); }
  void setSeMasterVolume(bool decibel, f32 v) { decibel ? setSeMasterVolumeDecibel(v) : setMasterVolume(MASTER_SE, v); }
  void setBgmMasterVolume(bool decibel, f32 v) { decibel ? setBgmMasterVolumeDecibel(v) : setMasterVolume(MASTER_BGM, v); }
  // Total times the category's gain; 0 for a category of 6 or more.
  f32 getCategoryVolume(u32 category) const;

  // ---- listeners and speakers ----
  bool setListeningMatrix(const KxMatrix& matrix, u32 index);
  KxMatrix getListeningMatrix(u32 index) const;
  KxMatrix getListeningInverse(u32 index) const;
  KxMatrix getListeningMatrix0() const { return getListeningMatrix(0); }
  KxMatrix getListeningMatrix1() const { return getListeningMatrix(1); }
  KxMatrix getListeningMatrix2() const { return getListeningMatrix(2); }
  KxMatrix getListeningMatrix3() const { return getListeningMatrix(3); }
  void setListeningMatrix0(const KxMatrix& m) { setListeningMatrix(m, 0); }
  void setListeningMatrix1(const KxMatrix& m) { setListeningMatrix(m, 1); }
  void setListeningMatrix2(const KxMatrix& m) { setListeningMatrix(m, 2); }
  void setListeningMatrix3(const KxMatrix& m) { setListeningMatrix(m, 3); }
  u32 getCurrentListener() const { return mCurrentListener.load(std::memory_order_acquire); }
  void setCurrentListener(u32 index) {
    if (index < LISTENER_NUM) mCurrentListener.store(index, std::memory_order_release);
  }
  f32 getSpeakerAngle() const;
  void setSpeakerAngle(f32 degrees);
  void setSpeakerAngleDefault();
  cPanner* getPanner() const { return mpPanner; }

  // ---- resources ----
  cResource* getSoundCurveSet() const { return mpCurveSet; }
  cResource* getSoundDirectionalSet() const { return mpDirectionalSet; }
  rSoundReverb* getReverbResource() const { return mpReverb; }
  rSoundEQ* getEQ() const { return mpEQ; }
  void setSoundCurveSet(cResource* r) { setHeld(&mpCurveSet, r); }
  void setSoundDirectionalSet(cResource* r) { setHeld(&mpDirectionalSet, r); }
  void setReverbResource(rSoundReverb* r);
  void setEQ(rSoundEQ* r);
  void releaseReverb() { setReverbResource(nullptr); }

  // ---- effects ----
  // The fader of the preset's unit fades to it; nothing without a table, for
  // an id the table lacks or a preset that names no unit.
  void setEqPreset(s32 presetId, u32 fadeMsec);
  // Chain 0-2's fader fades to the preset; nothing without a table.
  void setReverbPreset(s32 presetId, u32 chain, u32 fadeMsec);
  cEqFader* getEqFader(u32 i) const { return i < EQ_FADER_NUM ? mpEqFader[i] : nullptr; }
  cReverbFader* getReverbFader(u32 i) const { return i < REVERB_FADER_NUM ? mpReverbFader[i] : nullptr; }
  void setEqEnable(u32 index, bool on);
  void setEffectEnable(u32 chain, bool on);

  // ---- hooks ----
  template <class C>
  bool addUpdateHook(C* object, void (C::*method)()) {
    return addHook(object, static_cast<HookMethod>(method), nullptr);
  }
  template <class C>
  bool removeUpdateHook(C* object, void (C::*method)()) {
    return removeHook(object, static_cast<HookMethod>(method), nullptr);
  }
  bool addUpdateHook(void* object, void (*function)(void*)) { return addHook(object, nullptr, function); }
  bool removeUpdateHook(void* object, void (*function)(void*)) { return removeHook(object, nullptr, function); }
  using VoiceStartHook = void (*)(cVoice* voice, u64 word);
  void setVoiceStartHook(VoiceStartHook hook, u64 word) {
    mpVoiceStartHook = hook;
    mVoiceStartWord = word;
  }
  void callVoiceStartHook(cVoice* voice) {
    if (mpVoiceStartHook) mpVoiceStartHook(voice, mVoiceStartWord);
  }

  // ---- settings ----
  u32 getSeVoiceNum() const { return mSeVoiceNum.load(std::memory_order_acquire); }
  u32 getStreamVoiceNum() const { return mStreamVoiceNum.load(std::memory_order_acquire); }
  void setSeVoiceNum(u32 n);
  void setStreamVoiceNum(u32 n);
  u32 getSeEntryNum() const { return mSeRing.getCapacity(); }
  u32 getStreamEntryNum() const { return mStreamRing.getCapacity(); }
  void setSeEntryNum(u32 n);
  void setStreamEntryNum(u32 n);
  u32 getSeLinkMax() const { return mSeLinkMax.load(std::memory_order_acquire); }
  // A chain follows at most 255 links, whatever is set.
  static constexpr u32 LINK_MAX = 255;
  void setSeLinkMax(u32 n) { mSeLinkMax.store(n > LINK_MAX ? LINK_MAX : n, std::memory_order_release); }
  u32 getStreamLinkMax() const { return mStreamLinkMax.load(std::memory_order_acquire); }
  void setStreamLinkMax(u32 n) { mStreamLinkMax.store(n > LINK_MAX ? LINK_MAX : n, std::memory_order_release); }
  bool getIsUpdateEnvelope() const { return mIsUpdateEnvelope.load(std::memory_order_acquire); }
  void setIsUpdateEnvelope(bool on) { mIsUpdateEnvelope.store(on, std::memory_order_release); }
  u32 getUpdateThreadInterval() const;
  void setUpdateThreadInterval(u32 ms);

  // ---- state seen by the voices and tests ----
  cVoice* getSeVoice(u32 i) const;
  cVoice* getStreamVoice(u32 i) const;
  cSoundRegionMemory* getRegionMemory() const { return mpRegionMemory; }
  // The no-repeat memory as a bank's region choice asks it (under the sound lock).
  s32 getLastRegion(const rSoundBank* bank, u32 entryId) const;
  void forgetLastRegion(const rSoundBank* bank, u32 entryId);
  u32 getSoundTime() const { return mSoundTime.load(std::memory_order_acquire); }
  f32 getFrameMsec() const { return mFrameMsec.load(std::memory_order_acquire); }
  u32 getFrameCounter() const { return mFrameCounter.load(std::memory_order_acquire); }
  s64 getFrameCounterCopy() const { return mFrameCounterCopy.load(std::memory_order_acquire); }
  bool isPaused() const { return mPaused.load(std::memory_order_acquire); }
  u32 nextSerial() { return mSerial++; }
  u32 getSerial() const { return mSerial; }
  f32 getKeyPitchBase(u32 i) const { return mKeyPitchBase[i & 1]; }
  u32 getSeDropCount() const { return mSeRing.getDropCount(); }
  u32 getStreamDropCount() const { return mStreamRing.getDropCount(); }
  u32 getSeQueued() const { return mSeRing.getCount(); }
  u32 getStreamQueued() const { return mStreamRing.getCount(); }
  // Stream voices a stop forced idle after waiting in vain.
  u32 getForcedStreamStops() const { return mForcedStops.load(std::memory_order_acquire); }
  struct MsecTimer {
    u32 current = 0, previous = 0, lap = 0;
  };
  MsecTimer getMsecTimer() const;
  void resetMsecTimer();


 protected:
  std::atomic<bool> mOutputRunning{false};

 private:
  class UpdateThread;
  class LoadThread;
  class BackEndLink;
  using HookMethod = void (KxObject::*)();
  struct Hook {
    void* object = nullptr;  // null: the slot is free
    HookMethod method = nullptr;
    void (*function)(void*) = nullptr;
  };
  struct Listener {
    KxMatrix matrix = KxMatrix::IDENTITY;
    KxMatrix inverse = KxMatrix::IDENTITY;
  };

  bool addHook(void* object, HookMethod method, void (*function)(void*));
  bool removeHook(void* object, HookMethod method, void (*function)(void*));
  void runHooks();
  void setHeld(cResource** slot, cResource* r);
  void initVoice(cVoice& v);
  bool isBusy(const cVoice& v) const;
  void stopVoice(cVoice& v);
  void stopStreamVoiceAndWait(cStreamVoice& v);
  void pauseCheck();
  // Request processing: what each record does (its own file pair).
  class cRequestProcessor;
  cRequestProcessor* mpProcessor = nullptr;
  void pushParam(cResource* table, s32 no, u64 owner, bool links, s32 code, const Params& p);
  void pushStreamParam(cResource* table, s32 no, u64 owner, bool links, s32 code, const Params& p);
  // Registered accessors.
  f32 getAngleProperty() const { return getSpeakerAngle(); }
  void setAngleProperty(f32 v) { setSpeakerAngle(v); }
  bool readFalse() const { return false; }
  void ignoreBool(bool) {}
  KxObject* getCurveSetObject() const;
  void setCurveSetObject(KxObject* o);
  KxObject* getDirectionalSetObject() const;
  void setDirectionalSetObject(KxObject* o);
  KxObject* getReverbObject() const;
  void setReverbObject(KxObject* o);
  KxObject* getEQObject() const;
  void setEQObject(KxObject* o);

  static std::atomic<sSound*> spInstance;
  static std::atomic<bool> sStartThreads;
  bool mActive = false;  // this is the instance (a second construction stays inert)

  // Timer and time base.
  mutable NativeMutex mTimerLock;
  MsecTimer mTimer;
  std::atomic<u32> mSoundTime{0};
  std::atomic<f32> mFrameMsec{1.0f};
  std::atomic<u32> mFrameCounter{0};
  std::atomic<s64> mFrameCounterCopy{-1};  // written by the update thread
  u32 mSerial = 0;
  f32 mKeyPitchBase[2] = {0.0f, 0.0f};

  // Voices.
  cSeVoice* mpSeVoices = nullptr;
  cStreamVoice* mpStreamVoices = nullptr;
  std::atomic<u32> mSeVoiceNum{12};
  std::atomic<u32> mStreamVoiceNum{4};
  std::atomic<u32> mSeLinkMax{11};
  std::atomic<u32> mStreamLinkMax{3};
  std::atomic<bool> mIsUpdateEnvelope{false};
  VoiceStartHook mpVoiceStartHook = nullptr;
  u64 mVoiceStartWord = 0;

  // Rings.
  Ring<Request> mSeRing;
  Ring<StreamRequest> mStreamRing;

  // Volumes, listeners, speakers.
  std::atomic<f32> mMaster[MASTER_NUM];
  Listener mListener[LISTENER_NUM];
  mutable NativeMutex mListenerLock;
  std::atomic<u32> mCurrentListener{0};
  cPanner* mpPanner = nullptr;

  // Pause state: the main system's pause as the last game frame saw it, and
  // the system-paused flag the update thread keeps.
  std::atomic<bool> mMainPaused{false};
  std::atomic<bool> mPaused{false};

  // Threads and locks.
  KxThread* mpUpdateThread = nullptr;
  KxThread* mpLoadThread = nullptr;
  NativeMutex mSoundLock;
  NativeMutex mHookLock;
  NativeMutex mLoadLock;
  Hook mHooks[HOOK_NUM];
  std::atomic<u32> mForcedStops{0};

  // Resources held by counted reference.
  cResource* mpCurveSet = nullptr;
  cResource* mpDirectionalSet = nullptr;
  rSoundReverb* mpReverb = nullptr;
  rSoundEQ* mpEQ = nullptr;
  cSoundRegionMemory* mpRegionMemory = nullptr;

  // Effect faders, run by the game frame under the sound lock.
  cReverbFader* mpReverbFader[REVERB_FADER_NUM] = {};
  cEqFader* mpEqFader[EQ_FADER_NUM] = {};

  // The back end.
  BackEndLink* mpLink = nullptr;
  void* mpNativeGraph = nullptr;  // the back end's graph state
  NativeSystemApple* mpNative = nullptr;
};
