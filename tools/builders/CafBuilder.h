#pragma once
// Writes Core Audio Format files ("caff") of IMA4 or AAC audio as the sound
// source reader expects them: "desc", "kuki" (AAC), "free" (loop frames, bit
// rate, markers), "pakt" and "data", chunk headers and standard fields
// big-endian, the "free" chunk little-endian. IMA4 packets come from the
// builder's own IMA ADPCM encoder, AAC packets from libavcodec's AAC encoder,
// whose priming frames go into "pakt" and whose decoder configuration goes
// into "kuki" inside an MPEG-4 elementary stream descriptor. AAC packets can
// also be given as they are. A test can break a field through the overrides
// or through the offsets build() reports.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct CafMarker {
  u8 id = 0;
  u32 position = 0;  // frames
};

class CafBuilder {
 public:
  enum Format : u32 { IMA4, AAC };

  Format format = IMA4;
  u32 channels = 1;
  f64 sampleRate = 22050.0;
  u32 bitsPerChannel = 16;
  std::vector<s16> samples;  // interleaved input frames
  u32 aacBitRate = 64000;    // the encoder's bit rate, also written into "free"
  // Perceptual noise substitution: the encoder may code quiet bands as noise
  // of a given energy, which every decoder fills from its own generator.
  bool aacNoiseSubstitution = true;

  // The "free" chunk: written for AAC always, for IMA4 when a loop or the
  // kept values are set. Equal start and end mean no loop.
  std::optional<u32> loopStart, loopEnd;
  u32 freeValues[2] = {};
  bool imaFree = false;
  std::vector<CafMarker> markers;  // AAC only

  // AAC packets written as they are instead of encoding the samples, with the
  // valid and priming frames for "pakt".
  std::optional<std::vector<std::vector<u8>>> aacPackets;
  u32 givenPrimingFrames = 0;
  u32 givenValidFrames = 0;

  // ---- fields to break ----
  std::string fileType = "caff";
  std::optional<std::string> formatId;  // the desc's format id instead of "ima4" / "aac "
  std::map<std::string, u64> sizeField;  // chunk type -> the size written instead of the real one
  std::vector<std::string> omit;         // chunk types left out
  std::optional<u64> paktPacketCountField;
  std::optional<u64> paktValidFramesField;
  std::optional<u32> paktPrimingField;
  std::optional<std::vector<u8>> paktSizesField;  // the raw packet-size bytes instead
  std::optional<u32> markerCountField;
  std::vector<u8> trailing;  // bytes after the last chunk

  std::vector<u8> build();

  // What build() wrote.
  u64 chunkOffset(const std::string& type) const;  // the chunk header; ~0 when absent
  u64 dataOffset() const { return mDataOffset; }    // the first audio byte
  u32 dataSize() const { return mDataSize; }
  const std::vector<u32>& packetSizes() const { return mPacketSizes; }  // AAC
  u32 packetCount() const { return mPacketCount; }
  u32 primingFrames() const { return mPriming; }
  u32 validFrames() const { return mValid; }
  const std::vector<u8>& magicCookie() const { return mCookie; }
  const std::vector<u8>& audioData() const { return mAudio; }
  bool encoded() const { return mEncoded; }

  // The public IMA ADPCM algorithm in Apple's packing: per packet and channel
  // 34 bytes, a big-endian word of the predictor's top nine bits and the step
  // index, then 64 samples in nibbles, the low nibble first. A short last
  // packet is padded with silence.
  static std::vector<u8> encodeIMA4(const std::vector<s16>& interleaved, u32 channels);
  // The "pakt" form of a packet size: 7-bit groups, most significant first,
  // the high bit on every byte but the last.
  static std::vector<u8> encodePacketSize(u32 size);
  // libavcodec's AAC encoder; false when it is missing or fails.
  static bool encodeAAC(const std::vector<s16>& interleaved, u32 channels, u32 sampleRate, u32 bitRate,
                        std::vector<std::vector<u8>>* packets, u32* primingFrames, std::vector<u8>* config,
                        bool noiseSubstitution = true);
  // An MPEG-4 ES descriptor around an AAC decoder configuration.
  static std::vector<u8> esDescriptor(const std::vector<u8>& config, u32 bitRate);

 private:
  std::map<std::string, u64> mChunks;
  u64 mDataOffset = 0;
  u32 mDataSize = 0;
  std::vector<u32> mPacketSizes;
  u32 mPacketCount = 0, mPriming = 0, mValid = 0;
  std::vector<u8> mCookie, mAudio;
  bool mEncoded = false;
};

// Big-endian values written into a built file, for breaking a field.
void putBE32(std::vector<u8>& file, u64 at, u32 v);
void putBE64(std::vector<u8>& file, u64 at, u64 v);

}  // namespace kxtest
