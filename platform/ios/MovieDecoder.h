#pragma once
// The media decoder under the movie player: an "mp4" movie read by
// libavformat (the "mov,mp4" demuxer only, from a file, or from memory for
// the fuzzer), its H.264 or MPEG-4 pictures decoded by libavcodec and turned
// by libswscale into '420v' pixel buffers, its AAC sound turned by
// libswresample into 44,100 Hz float stereo. No other demuxer, decoder or
// protocol opens; a network address opens only when the caller allows it.
// Not thread-safe: one thread owns a decoder.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"
#include "platform/ios/CVPixelBuffer.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;
struct SwrContext;

// The bytes a memory movie is read from, and the read position.
struct MovieMemoryInput {
  const u8* data = nullptr;
  size_t size = 0;
  size_t at = 0;
};

class MovieDecoder {
 public:
  enum Result { PICTURE, SOUND, END, FAILED };
  // Larger pictures are refused at open (before any buffer is made).
  static constexpr s32 MAX_SIDE = 8192;
  static constexpr u32 SOUND_RATE = 44100;
  // Pictures of at least this many pixels decode on libavcodec's own frame
  // or slice threads, at most MAX_THREADS of them; smaller ones gain less
  // than the threads cost.
  static constexpr s64 THREADED_PIXELS = 640 * 360;
  static constexpr s32 MAX_THREADS = 8;

  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // A flag that, once set, makes a read that waits (a network address) give
  // up, so that the owner can end the decoder's thread at any time.
  void setInterruptFlag(const std::atomic<bool>* flag) { mpInterrupt = flag; }
  // The picture decoder's threads, taken at the next open: 0 chooses by the
  // picture size (above), any other number is used as it is.
  void setDecodeThreads(s32 n) { mDecodeThreads = n < 0 ? 0 : n; }
  // The threads the open movie's picture decoder runs on; 0 when closed.
  s32 getDecodeThreads() const;

  // A file path, or with `network` an "http://" address. False (the error
  // text set) when the movie cannot be read or holds no picture stream of an
  // allowed kind.
  bool openFile(const char* path, bool network = false);
  // The bytes must outlive the decoder.
  bool openMemory(const u8* data, size_t size);
  void close();
  bool isOpen() const { return mpFormat != nullptr; }

  s32 getWidth() const { return mWidth; }
  s32 getHeight() const { return mHeight; }
  s64 getDurationUs() const { return mDurationUs; }
  // The movie's frame rate as the container gives it (0 when unknown).
  f64 getFrameRate() const { return mFrameRate; }
  bool hasSound() const { return mpAudio != nullptr; }
  const char* getError() const { return mError.c_str(); }

  // The next thing the movie gives: a picture (its time set), a run of sound
  // frames (interleaved stereo, appended, the time of the first in
  // `soundTimeUs`), the end, or a failure.
  Result decode(std::shared_ptr<CVPixelBuffer>* picture, std::vector<f32>* sound, s64* soundTimeUs);
  // Back to the key frame at or before the time; the decoders forget what
  // they held. False on a read failure.
  bool seek(s64 us);

 private:
  bool openStreams();
  bool fail(const char* what, int code = 0);
  Result receive(std::shared_ptr<CVPixelBuffer>* picture, std::vector<f32>* sound, s64* soundTimeUs, bool* got);
  bool convertPicture(AVFrame* frame, std::shared_ptr<CVPixelBuffer>* picture);
  bool convertSound(AVFrame* frame, std::vector<f32>* sound, s64* soundTimeUs);

  AVFormatContext* mpFormat = nullptr;
  AVIOContext* mpIO = nullptr;
  AVCodecContext* mpVideo = nullptr;
  AVCodecContext* mpAudio = nullptr;
  AVPacket* mpPacket = nullptr;
  AVFrame* mpFrame = nullptr;
  SwsContext* mpSws = nullptr;
  SwrContext* mpSwr = nullptr;
  s32 mVideoStream = -1, mAudioStream = -1;
  s32 mWidth = 0, mHeight = 0;
  s64 mDurationUs = 0;
  f64 mFrameRate = 0.0;
  bool mInputEnded = false, mVideoEnded = false, mAudioEnded = false;
  s64 mSoundNextUs = -1;
  std::vector<f32> mSoundScratch;
  std::string mError;
  MovieMemoryInput mMemory;
  const std::atomic<bool>* mpInterrupt = nullptr;
  s32 mDecodeThreads = 0;
};
