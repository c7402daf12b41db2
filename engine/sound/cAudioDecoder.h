#pragma once
// What the native voices decode their packets with: 16-bit PCM, IMA4 (the
// public IMA ADPCM algorithm in Apple's packing) and AAC (libavcodec). Each
// decoder turns one packet into interleaved float frames; the AAC decoder
// allocates while it works, so the voices run it off the render thread.
#include "engine/core/KxTypes.h"

struct AVCodecContext;
struct AVPacket;
struct AVFrame;

class cAudioDecoder {
 public:
  enum : u32 { FORMAT_PCM = 1, FORMAT_IMA4 = 2, FORMAT_AAC = 3 };
  static constexpr u32 MAX_PACKET_FRAMES = 1024;

  virtual ~cAudioDecoder() = default;
  u32 getFormat() const { return mFormat; }
  u32 getChannels() const { return mChannels; }
  u32 getFramesPerPacket() const { return mFramesPerPacket; }
  // Decodes one packet of `bytes` into at most MAX_PACKET_FRAMES interleaved
  // frames; the frames made, 0 for a packet that makes none yet, -1 on error.
  virtual s32 decode(const u8* data, u32 bytes, f32* out) = 0;
  // Forgets what earlier packets left behind (a jump in the packets).
  virtual void reset() {}
  // Null for an unknown format, a channel count other than 1-2, or an AAC
  // cookie that does not hold a decoder configuration.
  static cAudioDecoder* create(u32 format, u32 channels, f64 sampleRate, const u8* cookie, u32 cookieSize);

 protected:
  u32 mFormat = 0, mChannels = 0, mFramesPerPacket = 0;
};

// Packed signed 16-bit little-endian frames; a packet is any whole number of
// frames up to MAX_PACKET_FRAMES.
class cAudioDecoderPCM : public cAudioDecoder {
 public:
  explicit cAudioDecoderPCM(u32 channels);
  s32 decode(const u8* data, u32 bytes, f32* out) override;
};

class cAudioDecoderIMA4 : public cAudioDecoder {
 public:
  static constexpr u32 PACKET_FRAMES = 64;
  static constexpr u32 PACKET_BYTES = 34;  // per channel
  explicit cAudioDecoderIMA4(u32 channels);
  s32 decode(const u8* data, u32 bytes, f32* out) override;
  void reset() override;
  // One channel's 34-byte packet into 64 samples, `stride` apart. A packet
  // whose preamble repeats the step index and agrees with the predictor
  // within its dropped low bits carries on from where the previous packet
  // ended, so contiguous packets join without a step.
  void decodeChannel(u32 channel, const u8* packet, s16* out, u32 stride);

 private:
  s32 mPredictor[2] = {};
  s32 mIndex[2] = {};
  bool mHave[2] = {};
};

class cAudioDecoderAAC : public cAudioDecoder {
 public:
  explicit cAudioDecoderAAC(u32 channels);
  ~cAudioDecoderAAC() override;
  bool open(f64 sampleRate, const u8* cookie, u32 cookieSize);
  s32 decode(const u8* data, u32 bytes, f32* out) override;
  void reset() override;
  // The decoder-specific information inside an MPEG-4 ES descriptor; false
  // when a descriptor's length runs past its parent or the chain is broken.
  static bool findDecoderConfig(const u8* cookie, u32 size, const u8** config, u32* configSize);

 private:
  AVCodecContext* mpContext = nullptr;
  AVPacket* mpPacket = nullptr;
  AVFrame* mpFrame = nullptr;
};
