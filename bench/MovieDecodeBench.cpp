// Decoding 640 x 360 and 1280 x 720 movies of moving grain with the movie player's decoder
// (pictures turned into '420v' pixel buffers) against plain libavcodec
// decoding of the same packets, on one thread and on libavcodec's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include "platform/ios/MovieDecoder.h"
#include "tools/builders/Mp4Builder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The movie of that width and height, built once.
const std::vector<u8>& movie(s32 width, s32 height) {
  // A map keeps references to its entries valid when others are added, so a returned movie stays
  // usable after another size is built. An empty entry means not built yet.
  static std::map<std::pair<s32, s32>, std::vector<u8>> built;
  std::vector<u8>& bytes = built[{width, height}];
  if (bytes.empty()) {
    kxtest::Mp4Builder b;
    b.width = width;
    b.height = height;
    b.frames = 48;
    b.sound = false;
    b.detail = true;
    bytes = b.build();
  }
  return bytes;
}

void BM_MovieDecoderPictures(benchmark::State& state) {
  const std::vector<u8>& bytes = movie(s32(state.range(0)), s32(state.range(1)));
  s64 pictures = 0;
  for (auto _ : state) {
    // A new decoder for each iteration, so opening the movie is part of the measured time, as it
    // is in the libavcodec benchmark.
    MovieDecoder d;
    d.setDecodeThreads(s32(state.range(2)));
    if (!d.openMemory(bytes.data(), bytes.size())) {
      state.SkipWithError("cannot open");
      return;
    }
    std::shared_ptr<CVPixelBuffer> p;
    std::vector<f32> sound;
    s64 at = 0;
    // Results other than END and FAILED keep the loop going, and PICTURE alone adds to the count.
    for (;;) {
      const MovieDecoder::Result r = d.decode(&p, &sound, &at);
      if (r == MovieDecoder::END || r == MovieDecoder::FAILED) break;
      if (r == MovieDecoder::PICTURE) ++pictures;
    }
  }
  // The count already spans the iterations, so it isn't multiplied by them.
  state.SetItemsProcessed(pictures);
}
// Both sides over the same movies. threads 1: the caller's thread alone; 0:
// the decoder's (or libavcodec's) own choice by size.
void movieSizes(benchmark::internal::Benchmark* b) {
  // Real time is used because work done on decoder threads would not show in the calling thread's
  // CPU time.
  b->ArgNames({"w", "h", "threads"})
      ->Args({640, 360, 1})
      ->Args({640, 360, 0})
      ->Args({1280, 720, 1})
      ->Args({1280, 720, 0})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_MovieDecoderPictures)
->Apply(movieSizes);

// Gives what is left when less than the request remains: 100 bytes for a request of 4,096 near the
// end. At the end it returns AVERROR_EOF, since libavformat doesn't take 0 as the end of the data.
int readMemory(void* opaque, uint8_t* buf, int size) {
  auto* m = static_cast<MovieMemoryInput*>(opaque);
  if (m->at >= m->size) return AVERROR_EOF;
  const int n = int(std::min<size_t>(size_t(size), m->size - m->at));
  std::memcpy(buf, m->data + m->at, size_t(n));
  m->at += size_t(n);
  return n;
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MovieMemoryInput*>(opaque);
  // A size query, which must answer without moving the position. The mask with 3 below strips
  // flags such as AVSEEK_FORCE from whence.
  if (whence & AVSEEK_SIZE) return s64(m->size);
  s64 to = offset;
  if ((whence & 3) == SEEK_CUR) to = s64(m->at) + offset;
  if ((whence & 3) == SEEK_END) to = s64(m->size) + offset;
  // A target outside the data fails and leaves the position alone. The exact end is allowed, and
  // the next read then reports the end of the file.
  if (to < 0 || to > s64(m->size)) return -1;
  m->at = size_t(to);
  return to;
}

// The same packets through libavcodec alone: no conversion, no buffers of
// ours; on `threads` threads, 0 for libavcodec's own choice.
void BM_PlainLibavcodec(benchmark::State& state) {
  const std::vector<u8>& bytes = movie(s32(state.range(0)), s32(state.range(1)));
  s64 pictures = 0;
  for (auto _ : state) {
    MovieMemoryInput in{bytes.data(), bytes.size(), 0};
    // The buffer must come from av_malloc, because libavformat may free it and put another in its
    // place. That is why the clean-up frees io->buffer and not a pointer saved here.
    AVIOContext* io = avio_alloc_context(static_cast<u8*>(av_malloc(4096)), 4096, 0, &in, &readMemory, nullptr,
                                         &seekMemory);
    AVFormatContext* fmt = avformat_alloc_context();
    // Set before opening, so that libavformat reads through the callbacks and needs no file name.
    fmt->pb = io;
    if (avformat_open_input(&fmt, nullptr, nullptr, nullptr) < 0 || avformat_find_stream_info(fmt, nullptr) < 0) {
      state.SkipWithError("cannot open");
      return;
    }
    const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[vs]->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, fmt->streams[vs]->codecpar);
    // Has to be set before avcodec_open2, which sets up the threads.
    c->thread_count = int(state.range(2));
    avcodec_open2(c, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    // Takes pictures until the decoder has none ready. Running it after each packet keeps room for
    // the next avcodec_send_packet, which would refuse input while output is waiting.
    auto drain = [&] {
      while (avcodec_receive_frame(c, f) == 0) {
        ++pictures;
        av_frame_unref(f);
      }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == vs) avcodec_send_packet(c, pkt);
      av_packet_unref(pkt);
      drain();
    }
    // A null packet marks the end of the stream. Pictures the decoder still holds, for reordering
    // or in its threads, come out in the drain that follows.
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    // Closing the input leaves a caller's own AVIOContext alone, so its buffer and the context are
    // freed separately, after the last use by fmt.
    avformat_close_input(&fmt);
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_PlainLibavcodec)
->Apply(movieSizes);

}  // namespace

BENCHMARK_MAIN();
