#pragma once
// A stream voice: a sampled source played from its file while it plays. The
// update thread starts, fades, pauses and stops it; the load thread opens the
// source, prepares the handle and keeps it fed. The two meet through the
// handle, three flags and the stop hand-over, all atomics, and the voice's
// own lock, which the loader holds for each of its steps and the update
// holds while it touches the handle. The loader never waits for the sound
// lock while it holds the voice's, so the update may take the voice's lock
// under the sound lock.
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"

class uCoord;

class sSound::cStreamVoice : public sSound::cVoice {
 public:
  enum : s32 { HANDOVER_NONE = 0, HANDOVER_ASKED = 1, HANDOVER_DONE = 2 };
  enum : s32 {
    FADE_IN = 5,
    FADE_OUT_STOP = 6,
    FADE_ABSOLUTE = 7,
    FADE_RELATIVE = 8,
    FADE_PERCENT = 9,
  };
  enum : u16 { MARKER_ID = 0, MARKER_POSITION = 1, MARKER_INDEX = 2 };

  // What a play hands a voice when it sets it up.
  struct Setup {
    rSoundStreamRequest* table = nullptr;
    const rSoundStreamRequest::Entry* entry = nullptr;
    u64 owner = ~0ull;
    u64 userValue = 0;
    bool prepare = false;  // load and wait paused instead of starting
    s32 mode = sSound::PLAY_PLAIN;
    f32 position[3] = {};
    uCoord* unit = nullptr;
    s32 joint = -1;
    Callback callback = nullptr;
    u64 callbackWord = 0;
    // A play's group values (its overrides or the entry's); without them the
    // entry's own.
    bool group = false;
    u8 limitScope = 0;
    s32 limitKey[3] = {};
    u32 priority = 0, equalPriorityRule = 0, voiceLimit = 0, holdTime = 0;
  };

  cStreamVoice();
  ~cStreamVoice() override;

  void start() override;     // 2
  void stop() override;      // 3
  void update() override;    // 4
  void release() override;   // 5
  void resume() override;    // 6
  void prepare() override;
  void initFields() override;
  void setParameter(s32 code, const sSound::Params& block) override;

  // Takes the entry's values, with a pending start or prepare; then, once
  // the parameters queued beside the play are in, the callback (called
  // once), the voice-start hook, the start number and the gains.
  void setupFields(const Setup& s);
  void finishSetup(const Setup& s);
  void setup(const Setup& s) {
    setupFields(s);
    finishSetup(s);
  }
  const rSoundStreamRequest::Entry* getEntry() const { return mpEntry; }
  // The load thread's step.
  void loaderStep();
  // A stream fade of kind 5-9 over `ms` with volume level a and send level b.
  void streamFade(s32 kind, u32 ms, f32 a, f32 b);
  // Stolen for a new stream: fades out over `ms`, then stops; later fades
  // are ignored.
  void fadeOutToStop(u32 ms);
  // Idle at once, whatever the load thread has done; the stream is closed.
  void forceIdle();

  NativeMutex* getLock() { return &mLock; }
  rSoundStreamRequest::SourceSlot* getSourceSlot() const { return mpSlot; }
  u32 getStartPosition() const { return mStartPosition; }
  u16 getMarkerIndex() const { return mMarkerIndex; }
  bool isNotStarted() const { return mNotStarted; }
  bool isFadingOutToStop() const { return mFadingOutToStop; }
  s32 getStreamFade() const { return mStreamFade; }
  bool isEnd() const { return mEnd.load(std::memory_order_acquire); }
  bool isHandleStopped() const { return mHandleStopped.load(std::memory_order_acquire); }
  bool isSourceStreamOpen() const { return mSourceStreamOpen.load(std::memory_order_acquire); }
  s32 getHandOver() const { return mHandOver.load(std::memory_order_acquire); }

 private:
  void takeHandle();
  void findStartPosition(const rSoundSource* source);
  void streamFadeStep();
  void startOutput(u32 now);
  void dropReferences();

  rSoundStreamRequest::SourceSlot* mpSlot = nullptr;
  rSoundSource* mpSourceRef = nullptr;  // counted once the loader has it
  rSoundStreamRequest* mpTableRef = nullptr;  // counted
  const rSoundStreamRequest::Entry* mpEntry = nullptr;
  u32 mSourceKind = 0;
  u32 mStartPosition = 0;
  s32 mStartMarker = -1;
  u16 mMarkerMode = MARKER_ID, mMarkerIndex = rSoundSource::NO_MARKER;
  bool mNotStarted = false, mFadingOutToStop = false;
  std::atomic<bool> mEnd{false}, mSourceStreamOpen{false}, mHandleStopped{true};
  std::atomic<s32> mHandOver{HANDOVER_NONE};
  s32 mStreamFade = 0;
  mutable NativeMutex mLock;
};
