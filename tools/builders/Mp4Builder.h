#pragma once
// Writes "mp4" movies for the tests, the fuzz seeds, the benchmark and the
// bundle: pictures it draws itself (a colour field below the frame number as
// large black and white blocks, which survive lossy coding) encoded with
// libavcodec's libx264 encoder ("mpeg4" when that is missing or refuses the
// size), a sine tone encoded with the sound source builder's AAC encoder,
// muxed by libavformat into memory.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

class Mp4Builder {
 public:
  // Frame n of a movie shows n in binary: BITS blocks across the upper half
  // of the picture, the most significant first, white for 1.
  static constexpr s32 BITS = 8;

  s32 width = 160;
  s32 height = 96;
  s32 frameRate = 24;
  s32 frames = 48;
  // The colour field of the lower half (RGB).
  u8 red = 200, green = 40, blue = 40;
  // Moving grain over the colour field, coded as a filmed movie is (x264's
  // "veryfast" preset, not "ultrafast"), so that decoding costs what a real
  // movie's does.
  bool detail = false;
  // Every key-frame interval frames a key frame (x264 may add more).
  s32 keyInterval = 12;
  bool sound = true;
  f32 toneHz = 440.0f;
  f32 toneAmplitude = 0.5f;  // of full scale
  u32 sampleRate = 44100;
  u32 channels = 2;
  // "libx264" or "mpeg4"; a libx264 that cannot encode falls back to "mpeg4".
  std::string codec = "libx264";

  // The movie's bytes; empty when nothing could be encoded.
  std::vector<u8> build();
  // The encoder build() used last.
  const std::string& usedCodec() const { return mUsedCodec; }

  // The number a luma plane shows (the blocks' centres against mid grey);
  // -1 for a picture too small to carry it.
  static s32 readFrameNumber(const u8* luma, s32 stride, s32 width, s32 height);
  // Video-range Y, Cb, Cr of an RGB colour (BT.601).
  static void rgbToVideoYCbCr(u8 r, u8 g, u8 b, u8* y, u8* cb, u8* cr);

 private:
  std::string mUsedCodec;
};

}  // namespace kxtest
