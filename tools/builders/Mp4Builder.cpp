/*
 * Makes a movie in memory: build() opens a video encoder, encodes the whole tone, then draws,
 * encodes and muxes one picture at a time, adding the sound packets that have come due. MemoryFile
 * receives the muxer's output through its I/O callbacks. Once the muxer is being set up, one ok
 * flag guards the steps, so a failure still reaches the shared clean-up and gives an empty result.
 * readFrameNumber() samples the blocks drawFrame() paints, so the two must agree on their layout.
 */
#include "tools/builders/Mp4Builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/builders/CafBuilder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace kxtest {

namespace {

// A growing memory file with a write position, as the muxer wants a seekable
// output to write its index at the end.
struct MemoryFile {
  std::vector<u8> bytes;
  s64 at = 0;

  static int write(void* opaque, uint8_t* data, int size) {
    auto* f = static_cast<MemoryFile*>(opaque);
    if (size <= 0) return 0;
    // Grows the file just when the write passes its end: 20 bytes at 90 of 100 make 110. A write
    // further back overwrites in place, and a gap left by a seek is filled with zeros.
    if (f->bytes.size() < size_t(f->at) + size_t(size)) f->bytes.resize(size_t(f->at) + size_t(size));
    std::memcpy(f->bytes.data() + f->at, data, size_t(size));
    f->at += size;
    return size;
  }
  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(opaque);
    // A size query must not move the position, so it is answered first.
    if (whence & AVSEEK_SIZE) return s64(f->bytes.size());
    s64 to = offset;
    // The mask strips flags such as AVSEEK_FORCE that may accompany the origin.
    if ((whence & 3) == SEEK_CUR) to = f->at + offset;
    if ((whence & 3) == SEEK_END) to = s64(f->bytes.size()) + offset;
    if (to < 0) return -1;
    f->at = to;
    return to;
  }
};

// Grain of the detailed field: a fixed pattern moving 4 pixels a frame, and
// fresh noise over it, as a film's grain is.
u8 grain(s32 x, s32 y, s32 n, u8 base) {
  // The hash depends on x + 4n, so pixel 10 of frame 0 reappears at pixel 6 of frame 1.
  u32 v = u32(x + 4 * n) * 2654435761u ^ u32(y) * 40503u;
  v ^= v >> 15;
  u32 fresh = (u32(x) * 73856093u) ^ (u32(y) * 19349663u) ^ (u32(n) * 83492791u);
  fresh ^= fresh >> 13;
  // Both parts range over 0-31, so the sum shifts the base by -32 to +30 before the clamp to video
  // range.
  v = (v & 63) / 2 + (fresh * 2654435761u >> 27);
  return u8(std::clamp(s32(base) + s32(v & 63) - 32, 16, 235));
}

void drawFrame(AVFrame* f, s32 n, s32 w, s32 h, u8 fy, u8 fcb, u8 fcr, bool detail) {
  const s32 top = h / 2;
  for (s32 y = 0; y < h; ++y) {
    u8* row = f->data[0] + s64(y) * f->linesize[0];
    for (s32 x = 0; x < w; ++x) {
      if (y < top) {
        const s32 bit = std::min(x * Mp4Builder::BITS / w, Mp4Builder::BITS - 1);
        // Block 0 shows bit 7: frame 5 whitens blocks 5 and 7. The pattern repeats after 256
        // frames.
        row[x] = ((n >> (Mp4Builder::BITS - 1 - bit)) & 1) ? 235 : 16;
      } else {
        row[x] = detail ? grain(x, y, n, fy) : fy;
      }
    }
  }
  // 4:2:0 chroma has half the size, rounded up for odd pictures.
  const s32 cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (s32 y = 0; y < ch; ++y) {
    u8* cb = f->data[1] + s64(y) * f->linesize[1];
    u8* cr = f->data[2] + s64(y) * f->linesize[2];
    const bool field = y * 2 >= top;
    for (s32 x = 0; x < cw; ++x) {
      cb[x] = field ? fcb : 128;
      cr[x] = field ? fcr : 128;
    }
  }
}

// Sends one frame (null: the end) and writes what comes out.
bool encodeVideo(AVCodecContext* c, AVFrame* frame, AVFormatContext* fmt, AVStream* st, AVPacket* pkt) {
  if (avcodec_send_frame(c, frame) < 0) return false;
  for (;;) {
    const int r = avcodec_receive_packet(c, pkt);
    // EAGAIN means the encoder wants another frame, EOF that it is drained; both end the call
    // normally.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // Every picture lasts one frame: the index then covers the last one too.
    if (pkt->duration <= 0) pkt->duration = 1;
    // The muxer may choose its own time base when the header is written, so times are converted
    // from the encoder's units.
    av_packet_rescale_ts(pkt, c->time_base, st->time_base);
    pkt->stream_index = st->index;
    if (av_interleaved_write_frame(fmt, pkt) < 0) return false;
  }
}

// Returns null when the encoder is missing or refuses the settings, which lets build() try
// another.
AVCodecContext* openVideoEncoder(const char* name, const Mp4Builder& b) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->width = b.width;
  c->height = b.height;
  c->time_base = AVRational{1, b.frameRate};
  c->framerate = AVRational{b.frameRate, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = std::max(1, b.keyInterval);
  c->max_b_frames = 0;
  c->thread_count = 1;
  // mp4 keeps the codec's setup data in its header rather than in the stream, so this must be set
  // before the encoder opens.
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (!std::strcmp(name, "libx264")) {
    av_opt_set(c->priv_data, "preset", b.detail ? "veryfast" : "ultrafast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "crf", "20", 0);
  } else {
    c->bit_rate = 800000;
    c->qmax = 8;
  }
  // Freeing also sets c to null, so a refused open returns null.
  if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
  return c;
}

}  // namespace

void Mp4Builder::rgbToVideoYCbCr(u8 r, u8 g, u8 b, u8* y, u8* cb, u8* cr) {
  const f64 R = r / 255.0, G = g / 255.0, B = b / 255.0;
  // Grey has R = G = B = Y, which leaves both chroma values at 128. The default 200, 40, 40 gives
  // 91, 104, 198.
  const f64 Y = 0.299 * R + 0.587 * G + 0.114 * B;
  *y = u8(std::lround(16 + 219 * Y));
  *cb = u8(std::lround(128 + 224 * (B - Y) / 1.772));
  *cr = u8(std::lround(128 + 224 * (R - Y) / 1.402));
}

s32 Mp4Builder::readFrameNumber(const u8* luma, s32 stride, s32 w, s32 h) {
  if (!luma || w < BITS || h < 2) return -1;
  s32 n = 0;
  // A quarter of the height is the middle of the block area, away from its edges.
  const s32 y = h / 4;
  for (s32 bit = 0; bit < BITS; ++bit) {
    // The centre of each block: at width 160 the samples lie at 10, 30, 50 and so on.
    const s32 x = (bit * w + w / 2) / BITS;
    n = (n << 1) | (luma[s64(y) * stride + x] > 128 ? 1 : 0);
  }
  return n;
}

std::vector<u8> Mp4Builder::build() {
  // Cleared first, so a build that opens no encoder leaves no old name.
  mUsedCodec.clear();
  // The encoders' reports are not the caller's business.
  av_log_set_level(AV_LOG_ERROR);
  if (width <= 0 || height <= 0 || frameRate <= 0 || frames <= 0) return {};
  AVCodecContext* vc = openVideoEncoder(codec.c_str(), *this);
  if (!vc && codec != "mpeg4") vc = openVideoEncoder("mpeg4", *this);
  if (!vc) return {};
  mUsedCodec = vc->codec->name;

  std::vector<std::vector<u8>> aac;
  u32 priming = 0;
  std::vector<u8> config;
  if (sound) {
    // Sound lasts as long as the pictures: 48 frames at 24 a second need 88200 samples per channel
    // at 44100 Hz.
    const u64 count = u64(frames) * sampleRate / u64(frameRate);
    std::vector<s16> pcm(count * channels);
    for (u64 i = 0; i < count; ++i) {
      const f64 v = toneAmplitude * std::sin(2.0 * M_PI * toneHz * f64(i) / f64(sampleRate));
      for (u32 c = 0; c < channels; ++c) pcm[i * channels + c] = s16(std::lround(v * 32767.0));
    }
    // Failed sound encoding does not fail the movie: an empty list means no audio stream is made.
    if (!CafBuilder::encodeAAC(pcm, channels, sampleRate, 128000, &aac, &priming, &config, false)) aac.clear();
  }

  MemoryFile file;
  AVFormatContext* fmt = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  u8* ioBuffer = static_cast<u8*>(av_malloc(4096));
  AVIOContext* io = avio_alloc_context(ioBuffer, 4096, 1, &file, nullptr, &MemoryFile::write, &MemoryFile::seek);
  bool ok = pkt && frame && io && avformat_alloc_output_context2(&fmt, nullptr, "mp4", nullptr) >= 0 && fmt;
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  if (ok) {
    fmt->pb = io;
    vs = avformat_new_stream(fmt, nullptr);
    ok = vs && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    if (ok) vs->time_base = vc->time_base;
  }
  if (ok && !aac.empty()) {
    as = avformat_new_stream(fmt, nullptr);
    ok = as != nullptr;
    if (ok) {
      AVCodecParameters* p = as->codecpar;
      p->codec_type = AVMEDIA_TYPE_AUDIO;
      p->codec_id = AV_CODEC_ID_AAC;
      p->sample_rate = int(sampleRate);
      av_channel_layout_default(&p->ch_layout, int(channels));
      p->frame_size = 1024;
      p->initial_padding = int(priming);
      p->bit_rate = 128000;
      // libavformat frees this with the stream, so it must come from av_malloc's family, with
      // zeroed padding after the data.
      p->extradata = static_cast<u8*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      ok = p->extradata != nullptr;
      if (ok) {
        std::memcpy(p->extradata, config.data(), config.size());
        p->extradata_size = int(config.size());
      }
      as->time_base = AVRational{1, int(sampleRate)};
    }
  }
  // Both streams must exist before the header is written.
  ok = ok && avformat_write_header(fmt, nullptr) >= 0;

  u8 fy = 0, fcb = 0, fcr = 0;
  rgbToVideoYCbCr(red, green, blue, &fy, &fcb, &fcr);
  size_t nextAudio = 0;
  auto writeAudioUntil = [&](f64 seconds) {
    // Sends the packets that start by the given time. After frame 0 at 24 a second the limit is
    // 0.042 s: packets 0 and 1 (0.023 s) go, packet 2 (0.046 s) waits.
    while (ok && as && nextAudio < aac.size() && f64(nextAudio * 1024) / sampleRate <= seconds) {
      AVPacket* a = av_packet_alloc();
      ok = a && av_new_packet(a, int(aac[nextAudio].size())) >= 0;
      if (ok) {
        std::memcpy(a->data, aac[nextAudio].data(), aac[nextAudio].size());
        // Starting at minus the priming puts the first real sample at time 0.
        a->pts = a->dts = s64(nextAudio) * 1024 - s64(priming);
        a->duration = 1024;
        a->stream_index = as->index;
        av_packet_rescale_ts(a, AVRational{1, int(sampleRate)}, as->time_base);
        ok = av_interleaved_write_frame(fmt, a) >= 0;
      }
      av_packet_free(&a);
      ++nextAudio;
    }
  };
  for (s32 n = 0; ok && n < frames; ++n) {
    // The encoder may still hold the last picture, so each frame gets fresh buffers. The unref
    // also resets format and size, which are needed to allocate them.
    av_frame_unref(frame);
    frame->format = vc->pix_fmt;
    frame->width = width;
    frame->height = height;
    ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_make_writable(frame) >= 0;
    if (!ok) break;
    drawFrame(frame, n, width, height, fy, fcb, fcr, detail);
    frame->pts = n;
    // Forces a key frame at 0, 12, 24 and so on for an interval of 12.
    frame->pict_type = (n % std::max(1, keyInterval)) == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    ok = encodeVideo(vc, frame, fmt, vs, pkt);
    writeAudioUntil(f64(n + 1) / frameRate);
  }
  // The null frame drains the encoder, and the huge time limit below then releases the remaining
  // sound. Both must precede the trailer, which completes the index.
  ok = ok && encodeVideo(vc, nullptr, fmt, vs, pkt);
  writeAudioUntil(1e30);
  ok = ok && av_write_trailer(fmt) >= 0;
  // Pushes bytes still in the I/O buffer into the file before it is returned.
  if (io) avio_flush(io);

  if (fmt) avformat_free_context(fmt);
  if (io) {
    // libavformat may have replaced the buffer, so it is freed through io and not through
    // ioBuffer.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&vc);
  if (!ok) return {};
  return std::move(file.bytes);
}

}  // namespace kxtest
