#pragma once
// The sound system's handles on native voices: 24 for sound-effect voices
// (a source held whole in memory, a ring of two slots) and 4 for stream
// voices (a source read from its file into four buffers that the load thread
// refills). The numbered comments are the handle interface's slots.
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundSource.h"


class sSound::NativeSystemApple::VoiceHandle {
 public:
  VoiceHandle(NativeSystemApple* back, u32 index, bool stream);
  virtual ~VoiceHandle();
  VoiceHandle(const VoiceHandle&) = delete;
  VoiceHandle& operator=(const VoiceHandle&) = delete;

  virtual void reset();                              // 2
  virtual bool attach(cVoice* voice);                // 3
  virtual void release();                            // 4
  virtual void freeBuffers() {}                      // 5
  virtual bool prefill() { return false; }           // 6
  virtual bool connect();                            // 7
  virtual void clearState();                         // 8, 9
  virtual void stop();                               // 10
  virtual void play();                               // 11
  virtual void updateParameters();                   // 17
  virtual void sendGain();                           // 18
  virtual void sendRate();                           // 19
  virtual void sendFilter();                         // 20
  virtual bool isFinished() const;                   // 23
  virtual bool isPrepared() const { return false; }  // 24
  virtual bool isStopped() const { return false; }   // 25
  virtual void refill() {}                           // 28
  virtual void updateStream() {}                     // 29
  virtual void reportPosition() {}                   // 30
  virtual bool prepare(rSoundSource* source);        // 32
  virtual bool openSource() { return false; }        // 33
  virtual void closeSource() {}                      // 34
  bool isConnected() const;                          // 41
  void applyEq();                                    // 44

  bool isStream() const { return mStream; }
  u32 getIndex() const { return mIndex; }
  Voice* getNative() const { return mpNative; }
  cVoice* getVoice() const { return mpVoice; }
  f32 getGain() const { return mGain; }
  f32 getAzimuth() const { return mAzimuth; }
  f32 getRate() const { return mRate; }
  const Filter& getFilter() const { return mFilter; }
  // The pool gives a handle its native voice.
  void setNative(Voice* voice, u32 channels) {
    mpNative = voice;
    mChannels = channels;
  }

 protected:
  // The voice's chain in the graph the back end runs; -1 dry.
  s32 getChain() const;

  NativeSystemApple* mpBack;
  Voice* mpNative = nullptr;
  u32 mIndex;
  bool mStream;
  f32 mGain = 1.0f, mAzimuth = 0.5f, mRate = 1.0f;
  u32 mChannels = 2;
  Filter mFilter;
  cVoice* mpVoice = nullptr;
};

class sSound::NativeSystemApple::SeVoiceHandle : public VoiceHandle {
 public:
  SeVoiceHandle(NativeSystemApple* back, u32 index) : VoiceHandle(back, index, false) {}
  void updateParameters() override;
  bool prepare(rSoundSource* source) override;
  // A built-in tone: one cycle of 16-bit mono samples repeated until stopped.
  bool prepareTone(const s16* cycle, u32 frames, f64 sampleRate);

 private:
  RingSlot mRing[2];
};

class sSound::NativeSystemApple::StreamVoiceHandle : public VoiceHandle {
 public:
  static constexpr u32 BUFFERS = 4;
  StreamVoiceHandle(NativeSystemApple* back, u32 index);
  ~StreamVoiceHandle() override;
  void reset() override;
  bool attach(cVoice* voice) override;
  void release() override;
  void freeBuffers() override;
  bool prefill() override;
  void sendGain() override;
  bool isFinished() const override;
  bool isPrepared() const override { return mPrepared.load(std::memory_order_acquire); }
  bool isStopped() const override;
  void refill() override;
  void updateStream() override;
  void reportPosition() override;
  bool openSource() override;
  void closeSource() override;
  // What the stream voice plays: its source slot's source, the start frame
  // and whether it loops.
  void setSource(rSoundSource* source, u32 startFrame, bool loop);

 private:
  struct Buffer {
    u32 state = 0;  // 0 free, 1 read and waiting to be queued, 2 queued
    u32 bytes = 0, size = 0, firstPacket = 0, skip = 0;
    bool restart = false, end = false;
  };
  bool bufferFree(u32 i) const;
  void seek(u32 frame);
  void readBuffer(u32 i);
  void queueBuffers();

  RingSlot mRing[BUFFERS];
  u8* mpBuffers = nullptr;  // BUFFERS x mBufferSize in one allocation
  u32 mBufferSize = 0;
  Buffer mBuffer[BUFFERS];
  rSoundSource* mpSource = nullptr;
  u32 mStartFrame = 0;
  bool mLoop = false;
  bool mOpened = false;
  rSoundSource::StreamRead mRead;
  u32 mLastPrefill = 3;
  u32 mNextRead = 0, mNextQueue = 0;
  bool mEnded = false;
  bool mJump = false;  // the next buffer starts the decoder again at mJumpFrame
  u32 mJumpFrame = 0;
  std::atomic<bool> mPrepared{false};
  mutable NativeMutex mStreamLock;
};
