/*
 * Feeds packets to libavcodec and gathers the samples as interleaved floats, so that a test has a
 * reference to compare against. The struct owns one codec context from construction to
 * destruction, and each decode() call appends to the caller's vector, so packets must go in stream
 * order. The AAC helper takes the decoder config out of the builder's magic cookie, runs the
 * packets through one such context and trims the result to the valid frames.
 */
#pragma once
// libavcodec's own decoding of a built source, to compare rendered output with.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "engine/sound/cAudioDecoder.h"
#include "tools/builders/CafBuilder.h"

namespace kxtest {

// libavcodec's own decoder for a codec, fed packet by packet; interleaved
// float output.
struct Direct {
  AVCodecContext* ctx = nullptr;
  Direct(AVCodecID id, u32 channels, const u8* extra, u32 extraSize, u32 blockAlign = 0) {
    const AVCodec* codec = avcodec_find_decoder(id);
    ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = 44100;
    av_channel_layout_default(&ctx->ch_layout, int(channels));
    ctx->block_align = int(blockAlign);
    if (extraSize) {
      // The context frees this buffer together with itself, so it has to come from libavutil's
      // allocator; the zeroed padding is there for bit readers that read past the end.
      ctx->extradata = static_cast<u8*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
      std::memcpy(ctx->extradata, extra, extraSize);
      ctx->extradata_size = int(extraSize);
    }
    EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  }
  ~Direct() { avcodec_free_context(&ctx); }
  void decode(const u8* data, u32 bytes, std::vector<f32>* out) {
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, int(bytes));
    std::memcpy(p->data, data, bytes);
    ASSERT_EQ(avcodec_send_packet(ctx, p), 0);
    av_packet_free(&p);
    AVFrame* f = av_frame_alloc();
    while (avcodec_receive_frame(ctx, f) == 0) {
      const int ch = f->ch_layout.nb_channels;
      for (int i = 0; i < f->nb_samples; ++i)
        for (int c = 0; c < ch; ++c) {
          // Both planar formats end up on one scale: a 16-bit 16384 becomes 0.5 and -32768 becomes
          // -1.0.
          if (f->format == AV_SAMPLE_FMT_FLTP)
            out->push_back(reinterpret_cast<const f32*>(f->extended_data[c])[i]);
          else if (f->format == AV_SAMPLE_FMT_S16P)
            out->push_back(f32(reinterpret_cast<const s16*>(f->extended_data[c])[i]) / 32768.0f);
          else
            ADD_FAILURE() << "format " << f->format;
        }
      av_frame_unref(f);
    }
    av_frame_free(&f);
  }
};

// Every packet of a built AAC file decoded in one run, the priming dropped.
inline std::vector<f32> directAac(const CafBuilder& b) {
  const u8* config = nullptr;
  u32 configSize = 0;
  EXPECT_TRUE(cAudioDecoderAAC::findDecoderConfig(b.magicCookie().data(), u32(b.magicCookie().size()), &config,
                                                  &configSize));
  Direct d(AV_CODEC_ID_AAC, b.channels, config, configSize);
  std::vector<f32> out;
  u32 at = 0;
  for (u32 size : b.packetSizes()) {
    d.decode(b.audioData().data() + at, size, &out);
    at += size;
  }
  // Clamped to what was decoded, since erasing past the end is undefined; the resize then drops
  // any excess at the tail.
  out.erase(out.begin(), out.begin() + std::min<size_t>(out.size(), size_t(b.primingFrames()) * b.channels));
  out.resize(size_t(b.validFrames()) * b.channels);
  return out;
}

}  // namespace kxtest
