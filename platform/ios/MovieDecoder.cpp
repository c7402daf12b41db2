/*
 * Opens a movie, then hands out its pictures and sound one result at a time. openFile() and
 * openMemory() differ only in where the bytes come from and meet in openStreams(), which picks the
 * streams and opens their decoders. decode() alternates between receive(), which drains frames
 * already decoded and converts them, and feeding one more packet, until both decoders report their
 * end. seek() resets that end state, so decoding can go on after END. A failed open goes through
 * fail() and leaves the decoder closed, while a FAILED from decode() leaves it open.
 */
#include "platform/ios/MovieDecoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr const char* kDemuxers = "mov,mp4";
constexpr const char* kDecoders = "h264,mpeg4,aac";

// The "no timestamp" marker passes through unscaled, because rescaling would turn it into an
// ordinary-looking time. Otherwise 512 ticks of 1/12800 s become 40000 us.
s64 toUs(s64 ts, AVRational tb) { return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(ts, tb, AV_TIME_BASE_Q); }

int readMemory(void* opaque, uint8_t* buf, int size) {
  auto* mem = static_cast<MovieMemoryInput*>(opaque);
  // libavformat expects AVERROR_EOF from a read callback at the end, not a count of 0.
  if (mem->at >= mem->size) return AVERROR_EOF;
  const size_t n = std::min(size_t(size), mem->size - mem->at);
  std::memcpy(buf, mem->data + mem->at, n);
  mem->at += n;
  return int(n);
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
  auto* mem = static_cast<MovieMemoryInput*>(opaque);
  // With AVSEEK_SIZE libavformat only asks for the total size, so the read position must stay
  // where it is.
  if (whence & AVSEEK_SIZE) return s64(mem->size);
  s64 to = offset;
  // The mask drops libavformat's extra flag bits and leaves SEEK_SET, SEEK_CUR or SEEK_END. A
  // target equal to the size is accepted, and the next read then reports the end.
  if ((whence & 3) == SEEK_CUR) to = s64(mem->at) + offset;
  if ((whence & 3) == SEEK_END) to = s64(mem->size) + offset;
  if (to < 0 || to > s64(mem->size)) return -1;
  mem->at = size_t(to);
  return to;
}

// A result of 1 makes libavformat give up a blocking call. Without a flag, nothing is ever
// interrupted.
int interrupted(void* flag) {
  return flag && static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_acquire) ? 1 : 0;
}

}  // namespace

MovieDecoder::MovieDecoder() {
  // Damaged movies make the libraries talk; the player reports failures itself.
  if (av_log_get_level() > AV_LOG_FATAL) av_log_set_level(AV_LOG_FATAL);
}
MovieDecoder::~MovieDecoder() { close(); }

// Keeps the error text across close(), which does not touch mError, so getError() still explains a
// failed open. A negative code adds libav's own description; the default 0 adds nothing.
bool MovieDecoder::fail(const char* what, int code) {
  mError = what;
  if (code < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    mError += ": ";
    mError += text;
  }
  close();
  return false;
}

// Also runs on a half-finished open and on a decoder that was never opened: the free calls accept
// null, and every pointer ends up null so that a second close() does no harm.
void MovieDecoder::close() {
  avcodec_free_context(&mpVideo);
  avcodec_free_context(&mpAudio);
  if (mpFormat) avformat_close_input(&mpFormat);
  if (mpIO) {
    // Closing the format leaves a custom mpIO to its owner. The buffer is freed through the
    // context because libavformat may have replaced the one that openMemory() allocated.
    av_freep(&mpIO->buffer);
    avio_context_free(&mpIO);
  }
  av_packet_free(&mpPacket);
  av_frame_free(&mpFrame);
  sws_freeContext(mpSws);
  // sws_freeContext() takes the pointer by value and cannot clear it; a stale one would reach
  // sws_getCachedContext() after the next open.
  mpSws = nullptr;
  swr_free(&mpSwr);
  mVideoStream = mAudioStream = -1;
  mWidth = mHeight = 0;
  mDurationUs = 0;
  mInputEnded = mVideoEnded = mAudioEnded = false;
  mSoundNextUs = -1;
}

s32 MovieDecoder::getDecodeThreads() const { return mpVideo ? std::max(1, mpVideo->thread_count) : 0; }

bool MovieDecoder::openFile(const char* path, bool network) {
  close();
  mError.clear();
  if (!path || !path[0]) return fail("no path");
  const bool http = !std::strncmp(path, "http://", 7);
  if (http && !network) return fail("network movies are not allowed");
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", http ? "http,tcp" : "file", 0);
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  av_dict_set(&options, "codec_whitelist", kDecoders, 0);
  const AVInputFormat* mp4 = av_find_input_format("mp4");
  // The context is made by hand, before the open, so that the interrupt callback already covers
  // the connecting and header reading inside avformat_open_input().
  mpFormat = avformat_alloc_context();
  if (!mpFormat) {
    av_dict_free(&options);
    return fail("out of memory");
  }
  mpFormat->interrupt_callback.callback = &interrupted;
  mpFormat->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(mpInterrupt);
  const int r = avformat_open_input(&mpFormat, path, mp4, &options);
  // The open leaves the options it did not use in the dictionary, so it is freed on success and on
  // failure alike.
  av_dict_free(&options);
  if (r < 0) {
    mpFormat = nullptr;
    return fail("cannot open the movie", r);
  }
  return openStreams();
}

bool MovieDecoder::openMemory(const u8* data, size_t size) {
  close();
  mError.clear();
  // Only the pointer is kept, and libavformat gets the address of mMemory itself, whose `at` moves
  // with each read and seek.
  mMemory = {data, size, 0};
  u8* buffer = static_cast<u8*>(av_malloc(4096));
  mpIO = buffer ? avio_alloc_context(buffer, 4096, 0, &mMemory, &readMemory, nullptr, &seekMemory) : nullptr;
  if (!mpIO) {
    // The buffer passes to the context only when that was made; otherwise it still has to be freed
    // here.
    av_free(buffer);
    return fail("out of memory");
  }
  mpFormat = avformat_alloc_context();
  if (!mpFormat) return fail("out of memory");
  mpFormat->pb = mpIO;
  // The flag tells libavformat that pb belongs to the caller, which is why close() frees mpIO
  // separately.
  mpFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  av_dict_set(&options, "codec_whitelist", kDecoders, 0);
  const int r = avformat_open_input(&mpFormat, nullptr, av_find_input_format("mp4"), &options);
  av_dict_free(&options);
  if (r < 0) {
    mpFormat = nullptr;  // freed by the failed open
    return fail("cannot open the movie", r);
  }
  return openStreams();
}

// Expects mpFormat to be open. It selects the first picture stream and the first sound stream of
// the allowed kinds; every failure closes the movie again.
bool MovieDecoder::openStreams() {
  // These bound how much is read while looking for stream details: 1 MiB and five seconds of
  // media.
  mpFormat->probesize = 1 << 20;
  mpFormat->max_analyze_duration = 5 * AV_TIME_BASE;
  int r = avformat_find_stream_info(mpFormat, nullptr);
  if (r < 0) return fail("cannot read the movie's streams", r);
  for (u32 i = 0; i < mpFormat->nb_streams; ++i) {
    const AVCodecParameters* p = mpFormat->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && mVideoStream < 0 &&
        (p->codec_id == AV_CODEC_ID_H264 || p->codec_id == AV_CODEC_ID_MPEG4))
      mVideoStream = s32(i);
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && mAudioStream < 0 && p->codec_id == AV_CODEC_ID_AAC)
      mAudioStream = s32(i);
  }
  if (mVideoStream < 0) return fail("no picture stream of an allowed kind");
  AVStream* vs = mpFormat->streams[mVideoStream];
  if (vs->codecpar->width <= 0 || vs->codecpar->height <= 0 || vs->codecpar->width > MAX_SIDE ||
      vs->codecpar->height > MAX_SIDE)
    return fail("the picture size is out of range");
  // On a failed open avcodec_free_context() nulls `c`, so `out` receives null, never a context
  // that cannot decode.
  auto openCodec = [&](AVStream* st, AVCodecContext** out, s32 threads) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return false;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return false;
    c->thread_count = threads;
    c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    AVDictionary* o = nullptr;
    av_dict_set(&o, "codec_whitelist", kDecoders, 0);
    const bool ok = avcodec_parameters_to_context(c, st->codecpar) >= 0 && avcodec_open2(c, codec, &o) >= 0;
    av_dict_free(&o);
    if (!ok) avcodec_free_context(&c);
    *out = c;
    return ok;
  };
  s32 threads = mDecodeThreads;
  // 1280x720 is 921,600 pixels, above the 230,400 of THREADED_PIXELS, so it gets one thread per
  // core, at most 8; 320x240 is 76,800 and gets one.
  if (threads == 0)
    threads = s64(vs->codecpar->width) * vs->codecpar->height >= THREADED_PIXELS
                  ? std::clamp(av_cpu_count(), 1, MAX_THREADS)
                  : 1;
  if (!openCodec(vs, &mpVideo, threads)) return fail("cannot open the picture decoder");
  if (mAudioStream >= 0) {
    AVStream* as = mpFormat->streams[mAudioStream];
    const AVCodecParameters* p = as->codecpar;
    if (p->sample_rate <= 0 || p->sample_rate > 192000 || p->ch_layout.nb_channels <= 0 ||
        p->ch_layout.nb_channels > 8 || !openCodec(as, &mpAudio, 1)) {
      avcodec_free_context(&mpAudio);
      mAudioStream = -1;  // a movie plays without a sound it cannot decode
    }
  }
  mWidth = vs->codecpar->width;
  mHeight = vs->codecpar->height;
  // The picture track's length is the movie's; the container's when it gives none.
  mDurationUs = vs->duration > 0 ? toUs(vs->duration, vs->time_base) : std::max<s64>(0, mpFormat->duration);
  if (vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0) mFrameRate = av_q2d(vs->avg_frame_rate);
  mpPacket = av_packet_alloc();
  mpFrame = av_frame_alloc();
  if (!mpPacket || !mpFrame) return fail("out of memory");
  return true;
}

bool MovieDecoder::convertPicture(AVFrame* f, std::shared_ptr<CVPixelBuffer>* picture) {
  // The output buffer has the size found at open, so a stream that changes its size midway is a
  // failure rather than a rescale.
  if (f->width != mWidth || f->height != mHeight || f->format < 0) return false;
  // The context is reused while the parameters stay the same and rebuilt when the pixel format
  // changes. Input and output sizes are equal, so nothing is scaled beyond the colour planes.
  mpSws = sws_getCachedContext(mpSws, f->width, f->height, AVPixelFormat(f->format), mWidth, mHeight,
                               AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr, nullptr);
  if (!mpSws) return false;
  // Video range out, whatever range came in.
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
  const bool fullIn = f->color_range == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P;
  // The same coefficients on both sides keep the colour matrix, so only the range changes. 1 << 16
  // is 1.0 in 16.16 fixed point: contrast and saturation stay as they are.
  sws_setColorspaceDetails(mpSws, coefficients, fullIn ? 1 : 0, coefficients, 0, 0, 1 << 16, 1 << 16);
  auto out = std::make_shared<CVPixelBuffer>(mWidth, mHeight);
  u8* planes[4] = {out->getBaseAddressOfPlane(0), out->getBaseAddressOfPlane(1), nullptr, nullptr};
  int strides[4] = {out->getBytesPerRowOfPlane(0), out->getBytesPerRowOfPlane(1), 0, 0};
  if (sws_scale(mpSws, f->data, f->linesize, 0, f->height, planes, strides) != mHeight) return false;
  AVStream* vs = mpFormat->streams[mVideoStream];
  const s64 ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  const s64 us = toUs(ts, vs->time_base);
  // A missing or negative time becomes 0, so that the picture's time is never below the start of
  // the movie.
  out->setTimeUs(us == AV_NOPTS_VALUE ? 0 : std::max<s64>(0, us));
  *picture = std::move(out);
  return true;
}

bool MovieDecoder::convertSound(AVFrame* f, std::vector<f32>* sound, s64* soundTimeUs) {
  // Built from the first sound frame's layout, format and rate, then kept until close() or seek()
  // frees it.
  if (!mpSwr) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&mpSwr, &stereo, AV_SAMPLE_FMT_FLT, SOUND_RATE, &f->ch_layout,
                            AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
        swr_init(mpSwr) < 0) {
      swr_free(&mpSwr);
      return false;
    }
  }
  // Only a run with no position yet takes the stream's timestamp; later ones are counted on from
  // the frames put out, so that they follow each other directly. 1024 frames move the time by 1024
  // * 1000000 / 44100 = 23219 us.
  if (mSoundNextUs < 0) {
    AVStream* as = mpFormat->streams[mAudioStream];
    const s64 ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    mSoundNextUs = ts == AV_NOPTS_VALUE ? 0 : toUs(ts, as->time_base);
  }
  // An upper bound that includes samples the resampler still holds. The count really written is
  // `n`, which may be 0: decode() then returns SOUND with nothing appended.
  const int room = swr_get_out_samples(mpSwr, f->nb_samples);
  if (room < 0) return false;
  mSoundScratch.resize(size_t(room) * 2 + 64);
  u8* out = reinterpret_cast<u8*>(mSoundScratch.data());
  const int n = swr_convert(mpSwr, &out, room, const_cast<const u8**>(f->extended_data), f->nb_samples);
  if (n < 0) return false;
  *soundTimeUs = mSoundNextUs;
  sound->insert(sound->end(), mSoundScratch.begin(), mSoundScratch.begin() + s64(n) * 2);
  mSoundNextUs += s64(n) * 1000000 / SOUND_RATE;
  return true;
}

// Gives at most one frame, pictures before sound. END with `got` false means only that neither
// decoder has a frame now; decode() judges the real end by the ended flags.
MovieDecoder::Result MovieDecoder::receive(std::shared_ptr<CVPixelBuffer>* picture, std::vector<f32>* sound,
                                           s64* soundTimeUs, bool* got) {
  *got = false;
  if (!mVideoEnded) {
    const int r = avcodec_receive_frame(mpVideo, mpFrame);
    if (r == 0) {
      const bool ok = convertPicture(mpFrame, picture);
      av_frame_unref(mpFrame);
      if (!ok) {
        mError = "a picture cannot be converted";
        return FAILED;
      }
      *got = true;
      return PICTURE;
    }
    // EAGAIN is no error: the decoder wants another packet first, so control falls through to the
    // sound.
    if (r == AVERROR_EOF) mVideoEnded = true;
    else if (r != AVERROR(EAGAIN)) {
      mError = "the picture decoder failed";
      return FAILED;
    }
  }
  if (mpAudio && !mAudioEnded) {
    const int r = avcodec_receive_frame(mpAudio, mpFrame);
    if (r == 0) {
      const bool ok = convertSound(mpFrame, sound, soundTimeUs);
      av_frame_unref(mpFrame);
      if (!ok) {
        mError = "the sound cannot be converted";
        return FAILED;
      }
      *got = true;
      return SOUND;
    }
    if (r == AVERROR_EOF) mAudioEnded = true;
    else if (r != AVERROR(EAGAIN)) {
      mError = "the sound decoder failed";
      return FAILED;
    }
  }
  return END;
}

MovieDecoder::Result MovieDecoder::decode(std::shared_ptr<CVPixelBuffer>* picture, std::vector<f32>* sound,
                                          s64* soundTimeUs) {
  if (!isOpen()) return FAILED;
  // Every packet read is followed by receiving, so this ends: the input is
  // finite and each round reads one packet or drains one frame.
  for (;;) {
    bool got = false;
    const Result r = receive(picture, sound, soundTimeUs, &got);
    if (r == FAILED || got) return r;
    if (mVideoEnded && (!mpAudio || mAudioEnded)) return END;
    if (mInputEnded) {
      // Drained already: a decoder that keeps asking for input is at its end.
      mVideoEnded = true;
      mAudioEnded = true;
      continue;
    }
    const int rr = av_read_frame(mpFormat, mpPacket);
    if (rr < 0) {
      // A read error with the input at its end counts as the normal end, so a movie cut short
      // still plays what it has.
      if (rr != AVERROR_EOF && !(mpFormat->pb && avio_feof(mpFormat->pb))) {
        mError = "the movie cannot be read";
        return FAILED;
      }
      // The end of the input: the decoders give what they still hold.
      mInputEnded = true;
      // A null packet switches a decoder to draining; the following rounds collect its delayed
      // frames one by one.
      avcodec_send_packet(mpVideo, nullptr);
      if (mpAudio) avcodec_send_packet(mpAudio, nullptr);
      continue;
    }
    AVCodecContext* c = mpPacket->stream_index == mVideoStream ? mpVideo
                        : mpPacket->stream_index == mAudioStream ? mpAudio
                                                                  : nullptr;
    if (c) {
      const int s = avcodec_send_packet(c, mpPacket);
      // A sound packet the decoder refuses is dropped and the movie goes on; only the picture
      // decoder's refusal can fail it. Packets of other streams are skipped.
      if (s < 0 && s != AVERROR(EAGAIN) && c == mpVideo) {
        av_packet_unref(mpPacket);
        mError = "the picture decoder refused a packet";
        return FAILED;
      }
    }
    av_packet_unref(mpPacket);
  }
}

// Lands on a key frame that may lie well before the time, so the caller has to pass over the
// pictures up to its target.
bool MovieDecoder::seek(s64 us) {
  if (!isOpen()) return false;
  AVStream* vs = mpFormat->streams[mVideoStream];
  const s64 ts = av_rescale_q(std::max<s64>(0, us), AV_TIME_BASE_Q, vs->time_base);
  // When no key frame is found for the time, the second try goes to the start and accepts any
  // frame.
  if (av_seek_frame(mpFormat, mVideoStream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(mpFormat, mVideoStream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  // Flushing also ends draining; without it a decoder that had reached its end would refuse new
  // packets.
  avcodec_flush_buffers(mpVideo);
  if (mpAudio) avcodec_flush_buffers(mpAudio);
  // Samples held from the old position would otherwise sound at the new one. convertSound() builds
  // a new resampler and, with mSoundNextUs at -1, takes its time from the stream again.
  if (mpSwr) swr_free(&mpSwr);
  mInputEnded = mVideoEnded = mAudioEnded = false;
  mSoundNextUs = -1;
  return true;
}
