/*
 * Turns packets of 16-bit PCM, IMA4 or AAC into interleaved floats through one interface. create
 * picks the decoder for a format, and each decode call returns the number of frames written, or a
 * negative value for a packet it refuses. PCM keeps nothing between calls, while IMA4 and AAC
 * carry state from packet to packet, so packets must arrive in order and reset must come before a
 * jump. AAC decoding is done by libavcodec, set up from the configuration found inside the
 * source's cookie.
 */
#include "engine/sound/cAudioDecoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace {
constexpr s16 kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr s8 kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

inline s32 clampS16(s32 v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

struct ImaState {
  s32 predictor;
  s32 index;
};

// Each nibble holds a sign bit and three magnitude bits that add fractions of the step. At index 0
// the step is 7, so nibble 7 adds 0 + 7 + 3 + 1 = 11 and moves the index to 8; nibble 15 subtracts
// 11 instead. Both clamps matter: the index must stay within the 89 steps and the predictor within
// 16 bits.
inline s16 expand(ImaState& st, u32 nibble) {
  const s32 step = kStepTable[st.index];
  s32 diff = step >> 3;
  if (nibble & 4) diff += step;
  if (nibble & 2) diff += step >> 1;
  if (nibble & 1) diff += step >> 2;
  st.predictor = clampS16(nibble & 8 ? st.predictor - diff : st.predictor + diff);
  s32 index = st.index + kIndexTable[nibble];
  st.index = index < 0 ? 0 : index > 88 ? 88 : index;
  return s16(st.predictor);
}

// Reads one descriptor header inside [*at, end): its tag and a length of at
// most four 7-bit groups that must fit what is left.
bool readDescriptor(const u8*& at, const u8* end, u8* tag, u32* length) {
  if (end - at < 2) return false;
  *tag = *at++;
  u32 len = 0;
  for (u32 i = 0;; ++i) {
    // The high bit of a byte says that another group follows: 0x81 0x05 gives 1 * 128 + 5 = 133. A
    // length still unfinished after four groups is refused.
    if (i == 4 || at == end) return false;
    const u8 b = *at++;
    len = (len << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  if (len > u32(end - at)) return false;
  *length = len;
  return true;
}
}  // namespace

// The caller owns the result. It is null for an unknown format, for other than one or two
// channels, and for AAC whose setup fails.
cAudioDecoder* cAudioDecoder::create(u32 format, u32 channels, f64 sampleRate, const u8* cookie, u32 cookieSize) {
  if (channels != 1 && channels != 2) return nullptr;
  switch (format) {
    case FORMAT_PCM:
      return new cAudioDecoderPCM(channels);
    case FORMAT_IMA4:
      return new cAudioDecoderIMA4(channels);
    case FORMAT_AAC: {
      auto* d = new cAudioDecoderAAC(channels);
      if (d->open(sampleRate, cookie, cookieSize)) return d;
      delete d;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------

cAudioDecoderPCM::cAudioDecoderPCM(u32 channels) {
  mFormat = FORMAT_PCM;
  mChannels = channels;
  mFramesPerPacket = 1;
}

s32 cAudioDecoderPCM::decode(const u8* data, u32 bytes, f32* out) {
  // Bytes that do not fill a frame are ignored: 10 bytes of stereo give 2 frames. Longer input is
  // cut at MAX_PACKET_FRAMES, so the caller must go by the returned count.
  u32 frames = bytes / (2 * mChannels);
  if (frames > MAX_PACKET_FRAMES) frames = MAX_PACKET_FRAMES;
  const u32 samples = frames * mChannels;
  for (u32 i = 0; i < samples; ++i) out[i] = f32(s16(u16(data[2 * i] | (data[2 * i + 1] << 8)))) / 32768.0f;
  return s32(frames);
}

// ---------------------------------------------------------------------------

cAudioDecoderIMA4::cAudioDecoderIMA4(u32 channels) {
  mFormat = FORMAT_IMA4;
  mChannels = channels;
  mFramesPerPacket = PACKET_FRAMES;
}

void cAudioDecoderIMA4::decodeChannel(u32 channel, const u8* packet, s16* out, u32 stride) {
  const s16 preamble = s16(u16((packet[0] << 8) | packet[1]));
  // The big-endian preamble holds the predictor in its upper nine bits and the step index in its
  // lower seven: 0x1234 gives predictor 0x1200 and index 52.
  ImaState st{preamble & ~0x7F, preamble & 0x7F};
  if (st.index > 88) st.index = 88;
  // The preamble has lost the predictor's low seven bits. When the last packet ended on the same
  // index and within 127 of this value, its exact predictor is kept, which avoids a small step at
  // each packet boundary. With 4608 in the packet and 4660 carried over, decoding goes on from
  // 4660.
  if (mHave[channel] && mIndex[channel] == st.index) {
    const s32 diff = st.predictor - mPredictor[channel];
    if (diff >= -0x7F && diff <= 0x7F) st.predictor = mPredictor[channel];
  }
  for (u32 i = 0; i < 32; ++i) {
    const u8 b = packet[2 + i];
    // The low nibble is the earlier sample. The stride leaves room for the other channel, so
    // stereo comes out interleaved.
    out[(2 * i) * stride] = expand(st, b & 0x0F);
    out[(2 * i + 1) * stride] = expand(st, b >> 4);
  }
  mPredictor[channel] = st.predictor;
  mIndex[channel] = st.index;
  mHave[channel] = true;
}

// Without carried values the next packet starts from its own preamble, as it must after a jump.
void cAudioDecoderIMA4::reset() { mHave[0] = mHave[1] = false; }

s32 cAudioDecoderIMA4::decode(const u8* data, u32 bytes, f32* out) {
  if (bytes < PACKET_BYTES * mChannels) return -1;
  // All channels are checked before any is decoded, so a refused packet leaves the carried
  // predictors untouched.
  for (u32 c = 0; c < mChannels; ++c) {
    // A step index past the table's end makes a broken packet.
    if ((data[PACKET_BYTES * c + 1] & 0x7F) > 88) return -1;
  }
  s16 pcm[PACKET_FRAMES * 2];
  for (u32 c = 0; c < mChannels; ++c) decodeChannel(c, data + PACKET_BYTES * c, pcm + c, mChannels);
  for (u32 i = 0; i < PACKET_FRAMES * mChannels; ++i) out[i] = f32(pcm[i]) / 32768.0f;
  return s32(PACKET_FRAMES);
}

// ---------------------------------------------------------------------------

cAudioDecoderAAC::cAudioDecoderAAC(u32 channels) {
  mFormat = FORMAT_AAC;
  mChannels = channels;
  mFramesPerPacket = MAX_PACKET_FRAMES;
}

cAudioDecoderAAC::~cAudioDecoderAAC() {
  if (mpPacket) {
    mpPacket->data = nullptr;
    mpPacket->size = 0;
  }
  // These calls accept pointers that are still null, so a decoder whose open stopped halfway can
  // be deleted. Freeing the context also frees its extradata.
  av_packet_free(&mpPacket);
  av_frame_free(&mpFrame);
  avcodec_free_context(&mpContext);
}

// Walks the nested MPEG-4 descriptors, tag 3, then 4, then 5, and returns a pointer into the
// cookie itself, so it is valid only as long as the cookie is.
bool cAudioDecoderAAC::findDecoderConfig(const u8* cookie, u32 size, const u8** config, u32* configSize) {
  if (!cookie) return false;
  const u8* at = cookie;
  const u8* end = cookie + size;
  u8 tag;
  u32 len;
  if (!readDescriptor(at, end, &tag, &len) || tag != 0x03 || len < 3) return false;
  // The end is narrowed to the descriptor just entered, so nothing nested can reach beyond its
  // parent.
  end = at + len;
  const u8 flags = at[2];
  at += 3;
  // Three flag bits announce optional fields before the nested descriptors: two bytes, a string
  // led by its length byte, and two more bytes. Each is checked against what is left before it is
  // skipped.
  u32 skip = (flags & 0x80) ? 2 : 0;
  if (skip > u32(end - at)) return false;
  at += skip;
  if (flags & 0x40) {
    if (at == end || u32(*at) + 1 > u32(end - at)) return false;
    at += 1 + *at;
  }
  skip = (flags & 0x20) ? 2 : 0;
  if (skip > u32(end - at)) return false;
  at += skip;
  // The decoder configuration, then its decoder-specific information.
  for (;;) {
    // Descriptors with other tags are skipped. The loop ends because each header read moves
    // forward or fails.
    if (!readDescriptor(at, end, &tag, &len)) return false;
    if (tag == 0x04) break;
    at += len;
  }
  end = at + len;
  if (len < 13) return false;
  at += 13;
  for (;;) {
    if (!readDescriptor(at, end, &tag, &len)) return false;
    if (tag == 0x05) break;
    at += len;
  }
  if (!len) return false;
  *config = at;
  *configSize = len;
  return true;
}

bool cAudioDecoderAAC::open(f64 sampleRate, const u8* cookie, u32 cookieSize) {
  const u8* config = nullptr;
  u32 configSize = 0;
  if (!findDecoderConfig(cookie, cookieSize, &config, &configSize)) return false;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  if (!codec) return false;
  mpContext = avcodec_alloc_context3(codec);
  mpPacket = av_packet_alloc();
  mpFrame = av_frame_alloc();
  if (!mpContext || !mpPacket || !mpFrame) return false;
  // libavcodec requires zeroed padding behind the extradata, and the buffer must come from its own
  // allocator because the context frees it.
  mpContext->extradata = static_cast<u8*>(av_mallocz(configSize + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!mpContext->extradata) return false;
  std::memcpy(mpContext->extradata, config, configSize);
  mpContext->extradata_size = int(configSize);
  mpContext->sample_rate = int(sampleRate);
  av_channel_layout_default(&mpContext->ch_layout, int(mChannels));
  mpContext->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
  if (avcodec_open2(mpContext, codec, nullptr) < 0) return false;
  // Opening may replace the layout with the one in the configuration; a different channel count
  // would not match the interleaving in decode.
  return mpContext->ch_layout.nb_channels == int(mChannels);
}

s32 cAudioDecoderAAC::decode(const u8* data, u32 bytes, f32* out) {
  if (!mpContext || !bytes) return -1;
  // libavcodec reads past a packet's end: the packet goes through a padded copy.
  if (av_new_packet(mpPacket, int(bytes)) < 0) return -1;
  std::memcpy(mpPacket->data, data, bytes);
  const int sent = avcodec_send_packet(mpContext, mpPacket);
  av_packet_unref(mpPacket);
  if (sent < 0) return -1;
  s32 frames = 0;
  // One packet may yield no frame or several, so the decoder is drained each time. A result of 0
  // means that it has nothing to give yet, which differs from the -1 of a failure.
  while (avcodec_receive_frame(mpContext, mpFrame) == 0) {
    const s32 n = mpFrame->nb_samples;
    const bool planar = mpFrame->format == AV_SAMPLE_FMT_FLTP;
    // The float format asked for in open is only a request, so planar and interleaved output are
    // both handled. Frames of another kind, or that would overrun MAX_PACKET_FRAMES, are dropped.
    if ((planar || mpFrame->format == AV_SAMPLE_FMT_FLT) && mpFrame->ch_layout.nb_channels == int(mChannels) &&
        frames + n <= s32(MAX_PACKET_FRAMES)) {
      for (s32 i = 0; i < n; ++i)
        for (u32 c = 0; c < mChannels; ++c)
          out[(frames + i) * s32(mChannels) + s32(c)] =
              planar ? reinterpret_cast<const f32*>(mpFrame->extended_data[c])[i]
                     : reinterpret_cast<const f32*>(mpFrame->extended_data[0])[i * s32(mChannels) + s32(c)];
      frames += n;
    }
    av_frame_unref(mpFrame);
  }
  return frames;
}

void cAudioDecoderAAC::reset() {
  // Flushing drops what the decoder holds from earlier packets but keeps it open, so decoding can
  // go on at another packet.
  if (mpContext) avcodec_flush_buffers(mpContext);
}
