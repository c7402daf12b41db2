/*
 * Turns 16-bit samples, or ready-made AAC packets, into the bytes of one CAF file. A build resets
 * the state it reports, encodes the audio and only then lays out the chunks, because the cookie,
 * packet sizes and frame counts that go ahead of the audio come from the encoding. Each chunk
 * passes through one lambda that applies omissions and size overrides and notes the offsets the
 * accessors later give out. The static encoders use no builder state and can be called alone.
 */
#include "tools/builders/CafBuilder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace kxtest {

namespace {

constexpr u32 kImaFrames = 64, kImaBytes = 34, kAacFrames = 1024;
constexpr u64 kAbsent = ~u64(0);

constexpr s32 kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Looked up by a nibble without its sign bit: magnitudes 0 to 3 move the step index down by one, 4
// to 7 move it up by two to eight.
constexpr s32 kIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Appends to a vector it only refers to, so that vector has to outlive it; size() is the offset of
// the next byte written.
class Out {
 public:
  explicit Out(std::vector<u8>& bytes) : b(bytes) {}
  void u8v(u8 v) { b.push_back(v); }
  void be16(u16 v) {
    u8v(u8(v >> 8));
    u8v(u8(v));
  }
  void be32(u32 v) {
    be16(u16(v >> 16));
    be16(u16(v));
  }
  void be64(u64 v) {
    be32(u32(v >> 32));
    be32(u32(v));
  }
  void le32(u32 v) {
    u8v(u8(v));
    u8v(u8(v >> 8));
    u8v(u8(v >> 16));
    u8v(u8(v >> 24));
  }
  void bytes(const std::vector<u8>& v) { b.insert(b.end(), v.begin(), v.end()); }
  void text4(const std::string& s) {
    for (u32 i = 0; i < 4; ++i) u8v(i < s.size() ? u8(s[i]) : u8(' '));
  }
  u64 size() const { return b.size(); }

 private:
  std::vector<u8>& b;
};

// Predictor state of one channel, kept from packet to packet. It moves by the decoded difference
// rather than to the true sample, so it stays in step with a decoder and rounding errors do not
// pile up.
struct ImaChannel {
  s32 predictor = 0;
  s32 index = 0;

  // Codes the difference as a sign bit and three bits worth a step, half a step and a quarter
  // step. From predictor 0 and index 0, sample 10 meets step 7: the 4 bit leaves 3, the 2 bit
  // takes the half step of 3, and the nibble is 6. The predictor becomes 10 and the index 6.
  u8 encode(s32 sample) {
    s32 diff = sample - predictor;
    u8 nibble = 0;
    if (diff < 0) {
      nibble = 8;
      diff = -diff;
    }
    s32 step = kStepTable[index];
    // A decoder adds this eighth of a step whatever the bits are, so it has to count here too.
    s32 delta = step >> 3;
    if (diff >= step) {
      nibble |= 4;
      diff -= step;
      delta += step;
    }
    step >>= 1;
    if (diff >= step) {
      nibble |= 2;
      diff -= step;
      delta += step;
    }
    step >>= 1;
    if (diff >= step) {
      nibble |= 1;
      delta += step;
    }
    predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
    index = std::clamp(index + kIndexTable[nibble & 7], 0, 88);
    return nibble;
  }
};

}  // namespace

// Writes only the bytes that fall inside the file and never grows it.
void putBE32(std::vector<u8>& file, u64 at, u32 v) {
  for (u32 i = 0; i < 4; ++i)
    if (at + i < file.size()) file[at + i] = u8(v >> (24 - 8 * i));
}

void putBE64(std::vector<u8>& file, u64 at, u64 v) {
  putBE32(file, at, u32(v >> 32));
  putBE32(file, at + 4, u32(v));
}

std::vector<u8> CafBuilder::encodeIMA4(const std::vector<s16>& interleaved, u32 channels) {
  std::vector<u8> out;
  if (!channels) return out;
  const u64 frames = interleaved.size() / channels;
  const u64 packets = (frames + kImaFrames - 1) / kImaFrames;
  std::vector<ImaChannel> state(channels);
  for (u64 p = 0; p < packets; ++p)
    for (u32 c = 0; c < channels; ++c) {
      ImaChannel& s = state[c];
      // The decoder starts each packet from the predictor's top nine bits.
      s.predictor = s16(s.predictor & 0xFF80);
      // The index is at most 88 and fits the low seven bits. Predictor 300 and index 20 give
      // 0x0100 | 0x14, the bytes 01 14.
      const u16 header = u16((s.predictor & 0xFF80) | (s.index & 0x7F));
      out.push_back(u8(header >> 8));
      out.push_back(u8(header));
      for (u32 i = 0; i < kImaFrames; i += 2) {
        const u64 f = p * kImaFrames + i;
        const s32 a = f < frames ? interleaved[f * channels + c] : 0;
        const s32 b = f + 1 < frames ? interleaved[(f + 1) * channels + c] : 0;
        const u8 lo = s.encode(a);
        const u8 hi = s.encode(b);
        out.push_back(u8(lo | hi << 4));
      }
    }
  return out;
}

// Splits off the low seven bits first, then reverses: 200 gives the groups 0x48 and 0x01 and comes
// out as 0x81 0x48. The loop runs at least once, so size 0 still takes one byte.
std::vector<u8> CafBuilder::encodePacketSize(u32 size) {
  std::vector<u8> groups;
  do {
    groups.push_back(u8(size & 0x7F));
    size >>= 7;
  } while (size);
  std::vector<u8> out(groups.rbegin(), groups.rend());
  for (size_t i = 0; i + 1 < out.size(); ++i) out[i] |= 0x80;
  return out;
}

// Builds from the inside out, since each level's length goes ahead of its body. A two-byte
// configuration makes a 17-byte decoder part, a 25-byte body and 27 bytes in all. Lengths take one
// byte each, so the configuration has to stay short.
std::vector<u8> CafBuilder::esDescriptor(const std::vector<u8>& config, u32 bitRate) {
  std::vector<u8> decoderConfig = {0x40, 0x15, 0, 0x18, 0};  // MPEG-4 audio, audio stream, 6 KB buffer
  for (u32 i = 0; i < 2; ++i)
    for (u32 b = 0; b < 4; ++b) decoderConfig.push_back(u8(bitRate >> (24 - 8 * b)));
  decoderConfig.push_back(0x05);
  decoderConfig.push_back(u8(config.size()));
  decoderConfig.insert(decoderConfig.end(), config.begin(), config.end());
  std::vector<u8> es = {0, 0, 0};  // ES id, flags
  es.push_back(0x04);
  es.push_back(u8(decoderConfig.size()));
  es.insert(es.end(), decoderConfig.begin(), decoderConfig.end());
  es.insert(es.end(), {0x06, 0x01, 0x02});  // the predefined sync-layer configuration
  std::vector<u8> out = {0x03, u8(es.size())};
  out.insert(out.end(), es.begin(), es.end());
  return out;
}

bool CafBuilder::encodeAAC(const std::vector<s16>& interleaved, u32 channels, u32 sampleRate, u32 bitRate,
                           std::vector<std::vector<u8>>* packets, u32* primingFrames, std::vector<u8>* config,
                           bool noiseSubstitution) {
  packets->clear();
  config->clear();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec || !channels) return false;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = c && frame && packet;
  if (ok) {
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = int(sampleRate);
    av_channel_layout_default(&c->ch_layout, int(channels));
    c->bit_rate = bitRate;
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->thread_count = 1;
    AVDictionary* options = nullptr;
    if (!noiseSubstitution) av_dict_set(&options, "aac_pns", "0", 0);
    ok = avcodec_open2(c, codec, &options) == 0 && c->frame_size == int(kAacFrames);
    av_dict_free(&options);
  }
  // Takes out every packet that is ready. Needing more input and having reached the end both count
  // as success; other negative codes stop the encoding.
  auto drain = [&] {
    for (;;) {
      const int r = avcodec_receive_packet(c, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      packets->emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  const u64 frames = interleaved.size() / channels;
  for (u64 at = 0; ok && at < frames; at += kAacFrames) {
    const u32 n = u32(std::min<u64>(kAacFrames, frames - at));
    // Unref clears the frame's fields along with its buffer, so format, rate, count and layout are
    // set anew on each pass.
    av_frame_unref(frame);
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = int(sampleRate);
    frame->nb_samples = int(n);
    ok = av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) == 0 && av_frame_get_buffer(frame, 0) == 0;
    for (u32 ch = 0; ok && ch < channels; ++ch) {
      auto* plane = reinterpret_cast<float*>(frame->extended_data[ch]);
      for (u32 i = 0; i < n; ++i) plane[i] = f32(interleaved[(at + i) * channels + ch]) / 32768.0f;
    }
    ok = ok && avcodec_send_frame(c, frame) == 0 && drain();
  }
  // A null frame starts the flush, which brings out the packets the encoder still holds back.
  ok = ok && avcodec_send_frame(c, nullptr) == 0 && drain();
  if (ok) {
    *primingFrames = u32(c->initial_padding);
    config->assign(c->extradata, c->extradata + c->extradata_size);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  return ok && !packets->empty();
}

u64 CafBuilder::chunkOffset(const std::string& type) const {
  auto it = mChunks.find(type);
  return it == mChunks.end() ? kAbsent : it->second;
}

std::vector<u8> CafBuilder::build() {
  mChunks.clear();
  mPacketSizes.clear();
  mCookie.clear();
  mAudio.clear();
  mEncoded = false;
  const bool aac = format == AAC;
  const u32 frames = channels ? u32(samples.size() / channels) : 0;
  std::vector<std::vector<u8>> packets;
  if (aac) {
    std::vector<u8> config;
    // Given packets come without a decoder configuration, so the cookie stays empty and no "kuki"
    // chunk is written.
    if (aacPackets) {
      packets = *aacPackets;
      mPriming = givenPrimingFrames;
      mValid = givenValidFrames;
    } else {
      mEncoded = encodeAAC(samples, channels, u32(sampleRate), aacBitRate, &packets, &mPriming, &config,
                           aacNoiseSubstitution);
      mValid = frames;
    }
    for (const auto& p : packets) {
      mPacketSizes.push_back(u32(p.size()));
      mAudio.insert(mAudio.end(), p.begin(), p.end());
    }
    mPacketCount = u32(packets.size());
    if (!config.empty()) mCookie = esDescriptor(config, aacBitRate);
  } else {
    mAudio = encodeIMA4(samples, channels);
    mPacketCount = (frames + kImaFrames - 1) / kImaFrames;
    mPriming = 0;
    mValid = frames;
  }

  std::vector<u8> file;
  Out o(file);
  o.text4(fileType);
  o.be16(1);  // version
  o.be16(0);  // flags
  // An omitted chunk leaves no bytes and no offset entry; a size override changes the size field
  // alone, and the body stays whole.
  auto chunk = [&](const std::string& type, const std::vector<u8>& body) {
    if (std::find(omit.begin(), omit.end(), type) != omit.end()) return;
    mChunks[type] = o.size();
    o.text4(type);
    auto size = sizeField.find(type);
    o.be64(size != sizeField.end() ? size->second : body.size());
    // Past the chunk's size field and the four-byte edit count. With IMA4 and no "free" chunk this
    // is 8 + 44 + 36 + 16 = 104.
    if (type == "data") mDataOffset = o.size() + 4;
    o.bytes(body);
  };

  std::vector<u8> desc;
  {
    Out d(desc);
    u64 rateBits;
    std::memcpy(&rateBits, &sampleRate, 8);
    d.be64(rateBits);
    d.text4(formatId ? *formatId : aac ? "aac " : "ima4");
    d.be32(0);                                       // format flags
    // Zero marks packets of varying size, whose lengths then come from "pakt".
    d.be32(aac ? 0 : kImaBytes * channels);          // bytes per packet
    d.be32(aac ? kAacFrames : kImaFrames);           // frames per packet
    d.be32(channels);
    d.be32(bitsPerChannel);
  }
  chunk("desc", desc);
  if (aac && !mCookie.empty()) chunk("kuki", mCookie);
  // The optionals are tested for presence, so a loop start of 0 counts. freeValues are not tested:
  // an IMA4 file without a loop needs imaFree to carry them.
  if (aac || imaFree || loopStart || loopEnd) {
    std::vector<u8> f;
    Out w(f);
    w.le32(loopStart.value_or(0));
    // An end alone loops from 0; a start alone gives equal ends, which means no loop.
    w.le32(loopEnd.value_or(loopStart.value_or(0)));
    w.le32(aac ? aacBitRate : 0);
    w.le32(freeValues[0]);
    w.le32(freeValues[1]);
    if (aac) {
      w.le32(markerCountField.value_or(u32(markers.size())));
      for (const CafMarker& m : markers) {
        w.u8v(m.id);
        w.u8v(0);
        w.u8v(0);
        w.u8v(0);
        w.le32(m.position);
      }
    }
    chunk("free", f);
  }
  {
    std::vector<u8> p;
    Out w(p);
    const u32 perPacket = aac ? kAacFrames : kImaFrames;
    const u64 held = u64(mPacketCount) * perPacket;
    w.be64(paktPacketCountField.value_or(mPacketCount));
    w.be64(paktValidFramesField.value_or(mValid));
    w.be32(paktPrimingField.value_or(mPriming));
    // Computed from the true counts, not the overrides. 100 IMA4 frames fill two packets of 64, so
    // 28 remain; the test keeps the unsigned difference from wrapping.
    w.be32(held > u64(mPriming) + mValid ? u32(held - mPriming - mValid) : 0);  // remainder frames
    if (paktSizesField) {
      w.bytes(*paktSizesField);
    } else if (aac) {
      for (u32 s : mPacketSizes) w.bytes(encodePacketSize(s));
    }
    chunk("pakt", p);
  }
  std::vector<u8> data = {0, 0, 0, 0};  // edit count
  data.insert(data.end(), mAudio.begin(), mAudio.end());
  mDataSize = u32(mAudio.size());
  chunk("data", data);
  o.bytes(trailing);
  return file;
}

}  // namespace kxtest
