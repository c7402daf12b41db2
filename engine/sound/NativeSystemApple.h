#pragma once
// The sound system's output back end. It keeps the phone back end's class
// name, interface slots and values; inside, the audio session is a record of
// our own, the graph is cAudioGraph, and the output is a cAudioSink (the
// sound device, a WAV file, nothing, or a test's manual pump).
//
// Threads: the sound system's update and load threads call the slots and the
// voice operations; the main thread activates and runs the route-change
// procedure; the sink's render thread runs renderNotify and the voices'
// render callbacks. The locks and their order are stated once, at Graph.
// Flags that cross threads are atomics.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"
#include "engine/sound/cAudioGraph.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/cAudioDecoder.h"
#include "engine/sound/sSound.h"
#include "platform/ios/iOSAppDelegate.h"

class KxThread;

class sSound::NativeSystemApple {
 public:
  class VoiceHandle;
  class SeVoiceHandle;
  class StreamVoiceHandle;
  static constexpr u32 VOICE_ALLOCATED = 28;
  // A reverb unit's values before any preset: dry/wet, gain, minimum and
  // maximum delay, decay at 0 Hz and at Nyquist, randomised reflections.
  static constexpr f32 REVERB_DEFAULTS[7] = {100.0f, 0.0f, 0.008f, 0.05f, 1.0f, 0.5f, 1.0f};
  static constexpr u32 UNIT_COUNT = 30;
  static constexpr u32 MIXERS = 8;
  static constexpr s32 UNIT_MASTER = 8;
  static constexpr s32 UNIT_EQ = 9;           // 9-12
  static constexpr s32 UNIT_CONVERTER_IN = 13;   // 13-16
  static constexpr s32 UNIT_CONVERTER_OUT = 17;  // 17-20
  static constexpr s32 UNIT_REVERB = 21;      // 21-23
  static constexpr s32 UNIT_SPARE = 24;       // 24-29, never connected
  static constexpr f32 SILENCED_GAIN = 0.00001f;

  // The sound system's option bytes: 0 per-voice buses, 1 effect chains,
  // 2 solo. The game passes 0, 1, 0.
  struct Options {
    u8 perVoiceBuses = 0;
    u8 effectChains = 1;
    u8 solo = 0;
  };

  // What the back end calls of the sound system.
  class Owner {
   public:
    virtual ~Owner() = default;
    virtual void processRequests() {}  // request processing, while the graph is ready
    virtual void update() {}           // the update thread's cycle, once the graph was created
    virtual void loadStream(u32 slot) { (void)slot; }  // one stream slot's loader, 0-3
    // The master volume of a category 0-5 times the total master volume.
    virtual f32 getCategoryVolume(u32 category) {
      (void)category;
      return 1.0f;
    }
    // The sound system's sound lock, which a stream prefill takes without
    // waiting; null when there is none.
    virtual NativeMutex* getSoundLock() { return nullptr; }
  };

  // An equaliser setting: 0-2 for the effect chains, 3 for the master.
  class EQ : public KxObject {
    KX_DECLARE_DTI(EQ)
   public:
    void registerProperties(KxPropertyList* list) override;
    bool mEnable = false;
    u32 mType = 1;  // only type 1 (peaking) is applied
    u32 mFreq = 2000;
    f32 mGain = 0.0f;
    f32 mQ = 0.7f;
  };

  // Kind 0: an effect slot's reverb; kind 1: an equaliser setting.
  struct EffectParam {
    u32 kind = 0;
    u32 index = 0;
    union {
      struct {
        u8 enable;
        u32 type;
        u32 freq;
        f32 gain;
        f32 q;
      } eq;
      struct {
        u32 spare;
        f32 outputLevel;
        f32 reverb[7];  // dry/wet, gain, min delay, max delay, decay 0 Hz, decay Nyquist, reflections
      } fx;
    };
    EffectParam() : fx{0, 0.0f, {}} {}
  };

  // The callback object an effect tells of its changes; ours does nothing.
  class EffectOwner {
   public:
    virtual ~EffectOwner() = default;
    virtual void effectChanged() {}
  };

  class Effect : public KxObject {
    KX_DECLARE_DTI(Effect)
   public:
    explicit Effect(u32 type = 0);
    ~Effect() override;
    void registerProperties(KxPropertyList* list) override;  // slot 4
    virtual void stop();          // slot 6: types 1 and 2 tell the owner and disable
    virtual void releaseOwner();  // slot 7
    virtual bool getEnable() const { return mEnable; }
    virtual void setEnable(bool on);
    virtual f32 getOutputLevel() const { return mOutputLevel; }
    virtual void setOutputLevel(f32 level) { mOutputLevel = level; }
    virtual void apply() { mChanged = false; }

    u32 mLock = 0;  // 0: the sound system may change it
    u32 mType;
    bool mChanged = false;
    bool mEnable = false;
    f32 mOutputLevel = 0.0f;
    EffectParam mParam;
    EffectOwner* mpOwner = nullptr;
  };

  class ReverbEffect : public Effect {
    KX_DECLARE_DTI(ReverbEffect)
   public:
    ReverbEffect();
    void apply() override;
  };

  // A voice's filter as its handle keeps it.
  struct Filter {
    bool on = false;
    u32 type = 1;
    u32 freq = 2000;
    f32 gain = 0.0f;
    f32 q = 0.7f;
    bool pending = false;
  };

  // One slot of a voice's packet ring. Sizes and positions count samples
  // (frames x channels) of decoded output. Beyond the slot's own fields: the
  // bytes at data, the packet the data begins with, the frames dropped from
  // the decoder's output when the slot starts, whether the packets jump
  // there (the decoder forgets what came before), the frames it first takes
  // from the voice's loop cache, and whether it fills that cache.
  struct RingSlot {
    enum : u32 { FREE, FILLED, CONSUMING, CONSUMED };
    std::atomic<u32> state{FREE};
    u32 repeat = 0;
    u32 readPosition = 0;
    const u8* data = nullptr;
    u32 size = 0;
    u8 end = 0;
    u32 bytes = 0;
    u32 firstPacket = 0;
    u32 skip = 0;
    bool restart = false;
    u32 cached = 0;
    bool capture = false;
    void clear();
  };

  // A native voice: one mixer bus fed by renderVoice. PCM and IMA4 decode in
  // the render callback; AAC is decoded ahead by decodeAhead off the render
  // thread (its decoder allocates) and the callback only copies.
  //
  // Two locks (ranks DECODE and VOICE of the order at Graph): mLock guards
  // what the render callback reads; mDecodeLock guards the decoder's own
  // state (ring progress, chunk, loop cache) while decodeAhead works outside
  // mLock.
  class Voice {
   public:
    enum : s32 { STATE_IDLE, STATE_PLAYING, STATE_STOPPING, STATE_DISCONNECTED };
    enum : u32 { KIND_PCM, KIND_IMA4, KIND_AAC };
    static constexpr u32 CHUNK_SAMPLES = 2048;    // one decoded packet, 8 KB
    static constexpr u32 SCRATCH_SAMPLES = 8192;  // one render, 32 KB
    static constexpr u32 AHEAD_FRAMES = 8192;     // decoded AAC frames held
    static constexpr u32 AHEAD_MIN = 4096;        // kept ahead of the play position
    static constexpr u32 RENDER_CHUNK = 1024;
    static constexpr u32 LOOP_CACHE_SAMPLES = 4096;  // the loop-start chunk and the one after it
    Voice();
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;
    void reset();
    // Under mLock (PCM, IMA4: the render callback) or mDecodeLock (AAC).
    u32 decodeFrames(f32* out, u32 frames);
    // Under both locks.
    bool isFinished() const;
    u32 getAheadFrames() const { return mAheadCount; }

    NativeMutex mLock;
    NativeMutex mDecodeLock;
    std::atomic<s32> mState{STATE_IDLE};
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mFree{true};
    std::atomic<s32> mPendingBus{-1};
    s32 mIndex = 0;
    s32 mBus = -1;
    s32 mMixer = -1;
    // The source format; reset: 44,100 Hz float stereo.
    f64 mSampleRate = AUDIO_SAMPLE_RATE;
    u32 mFormatId = 0, mFormatFlags = 0, mBytesPerPacket = 8, mFramesPerPacket = 1, mBytesPerFrame = 8;
    u32 mChannels = 2, mBitsPerChannel = 32;
    u32 mPacketKind = KIND_PCM;
    u32 mCategory = 0;
    f32 mGain = 1.0f;
    f32 mAzimuth = 0.0f;
    f32 mRate = 1.0f;
    // Loop points and the play position, in frames and packets.
    u32 mLoopStart = 0, mLoopStartPacket = 0, mLoopEnd = 0, mLoopEndPacket = 0;
    bool mLoopOn = false;
    u64 mPlayPosition = 0;
    u32 mPlayPacket = 0;
    u64 mDecodedPackets = 0, mDecodedFrames = 0;
    bool mLoopPrepared = false, mConverterReady = false, mFirstFill = true;
    u32 mSkipFrames = 0;
    cAudioDecoder* mpDecoder = nullptr;
    const u32* mpPacketTable = nullptr;  // AAC: cumulative packet end offsets
    u32 mPacketCount = 0;
    RingSlot* mpRing = nullptr;
    u32 mRingSize = 0;
    s32 mCurrentSlot = -1;
    u32 mPrimingFrames = 0, mPrimingRemainder = 0, mPrimingPackets = 0;
    // The decoder's place in the current slot and the packet it decoded last.
    u32 mByteOffset = 0, mPacketIndex = 0, mSkipLeft = 0;
    u32 mChunkCount = 0, mChunkRead = 0;  // frames
    bool mSlotProduced = false;
    f32 mChunk[CHUNK_SAMPLES];
    // The first frames after the loop start as the first pass decoded them:
    // an AAC decoder started again does not give them back exactly.
    f32 mLoopCache[LOOP_CACHE_SAMPLES];
    u32 mLoopCacheFrom = 0, mLoopCacheWant = 0, mLoopCacheFrames = 0;
    f32 mScratch[SCRATCH_SAMPLES];
    f32 mAhead[AHEAD_FRAMES * 2];
    u32 mAheadRead = 0, mAheadCount = 0;  // frames
    sSound::cVoice* mpVoice = nullptr;

   private:
    void startSlot(RingSlot& slot);
    void finishSlot(RingSlot& slot);
    bool decodePacket(RingSlot& slot);
  };

  // The route-change operations handed to the application delegate.
  class Procedure : public iOSSoundProcedure {
   public:
    explicit Procedure(NativeSystemApple* owner) : mpOwner(owner) {}
    void audioRouteChanged() override;          // 1: refresh the silence hint and apply it
    void didEnterBackground() override {}       // 2
    void headphonesChanged(bool on) override;   // 3: the headphones flag
    void screenshotTaken(bool on) override;     // 4: the graph restart flag

   private:
    NativeSystemApple* mpOwner;
  };

  // The graph state the sound system keeps.
  //
  // The back end's locks, taken only in this order (NativeRankedLock checks
  // it in debug builds; a thread may take one it holds again):
  //   1 STATE   `lock`, the graph state;
  //   2 DECODE  a native voice's mDecodeLock;
  //   3 VOICE   a native voice's mLock;
  //   4 RENDER  `renderLock`, what the render notification reads.
  // The render thread takes only voice locks and the render lock, one at a
  // time. A stream handle's own lock and the sound lock (only tried) stand
  // outside this order.
  struct Graph {
    Graph();
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    u32 voiceCount = 16;
    u32 busesPerMixer = 32;
    NativeMutex lock;  // STATE
    cAudioGraph* graph = nullptr;
    std::atomic<u32> interactionCount{0};
    std::atomic<bool> ready{false};
    std::atomic<s32> updateState{0};  // 0 idle, 1 change pending, 2 taken by the graph
    NativeMutex renderLock;  // RENDER
    std::atomic<bool> silenceHint{false};
    std::atomic<bool> outputCleared{true};
    std::atomic<bool> headphones{false};
    std::atomic<bool> graphRestart{false};
    std::atomic<bool> sessionActive{false};
    bool solo = false;
    bool sessionInitialised = false;
    std::atomic<bool> graphCreated{false};
    std::atomic<bool> graphRunning{false};
    s32 outputUnit = -1;
    s32 nodes[UNIT_COUNT];
    f32 reverbCache[3][7];
    Voice voices[VOICE_ALLOCATED];
    // The session record: category 1 solo ambient, 0 ambient; the sink's
    // rate; the preferred buffer in seconds.
    u32 category = 0;
    f64 sampleRate = AUDIO_SAMPLE_RATE;
    f32 preferredBufferDuration = 0.0f;
    cAudioSink* sink = nullptr;
    std::atomic<bool> interrupted{false};
    u32 reopenCountdown = 0;
  };

  // `seVoices`: the sound system's sound-effect voice count (12, or 24 with
  // per-voice buses).
  NativeSystemApple(Graph* graph, Owner* owner, u32 seVoices, const Options& options);
  virtual ~NativeSystemApple();  // slots 0, 1
  NativeSystemApple(const NativeSystemApple&) = delete;
  NativeSystemApple& operator=(const NativeSystemApple&) = delete;

  virtual void resetHook() {}                          // 2
  virtual void setUpdateThreadPriority(KxThread* t);   // 3
  virtual void setLoadThreadPriority(KxThread* t);     // 4
  virtual void frameHook() {}                          // 5
  virtual void updateThreadStep();                     // 6
  virtual void loadThreadStep();                       // 7
  virtual void processStep();                          // 8
  virtual void hook9() {}                              // 9
  virtual s32 query10() { return 0; }                  // 10
  virtual bool startGraph();                           // 11
  virtual void stopGraph();                            // 12
  virtual void hook13() {}                             // 13
  virtual void hook14() {}                             // 14
  virtual s32 query15() { return 300; }                // 15
  virtual void createEffect(u32 slot, u32 kind);       // 16
  virtual bool setEffectParam(const EffectParam& p);   // 17
  virtual bool getEffectParam(EffectParam* p);         // 18
  virtual s32 query19() { return -1; }                 // 19
  virtual s32 query20() { return 64; }                 // 20
  virtual f32 getCategoryVolume(u32 category);         // 21
  virtual void setEqEnable(u32 index, bool on);        // 22
  virtual bool isInterrupted() { return false; }       // 23

  // The application procedure's activation.
  void refreshSilenceHint();
  void applySilenceHint();
  bool activate();
  void deactivate();
  bool isGraphRunning() const { return mpGraph->graphRunning.load(std::memory_order_acquire); }
  bool isGraphReady() const { return mpGraph->ready.load(std::memory_order_acquire); }
  bool isHeadphones() const { return mpGraph->headphones.load(std::memory_order_acquire); }
  // The platform's interruption: its beginning deactivates, its end activates.
  void interruption(bool begins);

  // Unit settings; out-of-range units and values are ignored.
  void setEq(u32 unit, f32 freq, f32 q, f32 gain);
  void setReverb(u32 unit, const f32 values[7]);
  // Sends effect slot `chain`'s reverb values to reverb unit `chain`.
  void refreshReverb(s32 chain);
  // The chain's equaliser setting replaces a voice's filter (and the master
  // unit follows setting 3); then the filter sets the chain's unit.
  void applyEqSetting(s32 chain, Filter* filter);
  void sendFilter(s32 chain, Filter* filter);

  // Voices and buses.
  Voice* allocVoice(u32 channels);
  void releaseVoice(Voice* voice);
  bool connectVoice(Voice* voice, s32 chain);
  s32 mixerOfVoice(s32 chain) const;
  void setVoiceGain(Voice* voice, f32 gain);
  void setVoiceAzimuth(Voice* voice, f32 degrees);
  void setVoiceRate(Voice* voice, f32 rate);
  // Format set-up: the ring the handle owns, the AAC packet table, the
  // source's channels, rate, category, magic cookie, priming frames and
  // format (1 PCM, 2 IMA4, 3 AAC). False when the voice cannot decode; it
  // then renders silence.
  bool setVoiceFormat(Voice* voice, RingSlot* ring, u32 ringSize, const u32* packetTable, u32 packetCount,
                      u32 channels, f64 sampleRate, u32 category, const u8* cookie, u32 cookieSize, u32 priming,
                      u32 format);
  void setVoiceLoop(Voice* voice, u32 startFrame, u32 endFrame, u32 startPacket, u32 endPacket);
  // Fills ring slot `index` (under the voice's lock); the first filled slot
  // becomes the current one.
  void setRingSlot(Voice* voice, u32 index, const u8* data, u32 bytes, u32 size, u32 firstPacket, u32 skip,
                   bool repeat, bool restart, bool end, u32 cached = 0, bool capture = false);
  // Keeps `frames` frames from `from` of the capturing slot for the slot that
  // starts with them (at most LOOP_CACHE_SAMPLES samples).
  void setLoopCache(Voice* voice, u32 from, u32 frames);
  // AAC: decodes until at least AHEAD_MIN frames (as many as fit) wait ahead
  // of the play position. Never on the render thread.
  static void decodeAhead(Voice* voice);

  // The handle pool: 24 sound-effect handles and 4 stream handles. Kind 0
  // sound effect, 1 stream; the handle of that number for `voice`, given a
  // native voice of its channel count, or null (kind 2, a channel count
  // other than 1-2, a stereo sound effect with per-voice buses, no free
  // native voice).
  static constexpr u32 SE_HANDLES = 24;
  static constexpr u32 STREAM_HANDLES = 4;
  VoiceHandle* acquireVoiceHandle(u32 kind, u32 index, sSound::cVoice* voice);
  VoiceHandle* getHandle(u32 kind, u32 index) const;
  Owner* getOwner() const { return mpOwner; }
  u32 getSeVoiceCount() const { return mSeVoices; }

  // The graph's render notification and the sink's render callback.
  static void renderNotify(void* self, u32 flags, u32 frames, f32* const* buffers, u32 channels);
  static void renderOutput(void* self, u32 frames, f32* left, f32* right);
  static void renderVoice(void* voice, u32 frames, f32* const* buffers, u32 channels);

  Graph* getGraph() const { return mpGraph; }
  cAudioSink* getSink() const { return mpGraph->sink; }
  s32 getNode(s32 unit) const { return unit >= 0 && u32(unit) < UNIT_COUNT ? mpGraph->nodes[unit] : -1; }
  cAudioNode* getUnit(s32 unit) const;
  EQ& getEqSetting(u32 index) { return mEq[index & 3]; }
  Effect* getEffect(u32 slot) const { return slot < 3 ? mpEffect[slot] : nullptr; }
  const Options& getOptions() const { return mOptions; }
  u32 getUpdateInterval() const { return mUpdateInterval.load(std::memory_order_acquire); }
  void setUpdateInterval(u32 ms) { mUpdateInterval.store(ms, std::memory_order_release); }
  Procedure* getProcedure() { return &mProcedure; }

 private:
  bool buildGraph();
  bool setSessionActive(bool allowFallback);
  bool addUnit(s32 unit, cAudioNode* node);
  bool connectUnits(s32 from, s32 to, u32 element);
  void setFlat(u32 unit) { setEq(unit, 2000.0f, 0.1f, 0.0f); }
  void disposeGraph();

  Graph* mpGraph;
  Owner* mpOwner;
  Owner mNoOwner;
  std::atomic<u32> mUpdateInterval{5};  // set on the game thread, read by the update thread
  EQ mEq[4];
  Options mOptions;
  u32 mSeVoices;
  Effect* mpEffect[3] = {};
  Procedure mProcedure;
  VoiceHandle* mpSeHandles[SE_HANDLES] = {};
  VoiceHandle* mpStreamHandles[STREAM_HANDLES] = {};
};
