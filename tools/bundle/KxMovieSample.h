#pragma once
// The sample bundle's movies come from a readable list (data/movies.txt):
// "movie <path> <width> <height> <frames> <frames a second> [silent]" lines,
// encoded by the movie builder into native resources "<path>.mp4", and
// "subtitles <path> <on> <off> ..." lines, the timing entries of a subtitle
// resource written with its own writer, and "hit <path> <id> <shape> <start>
// <length> <left> <top> <right> <bottom>" lines, one region each of a movie
// hit data resource written with its own writer.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KxMath.h"
#include "tools/builders/Mp4Builder.h"

struct KxMovieSample {
  std::string path;  // the native resource path, backslashes as the game writes it
  kxtest::Mp4Builder movie;
};

struct KxSubtitleSample {
  std::string path;
  std::vector<std::pair<s32, s32>> entries;  // on and off frames
};

struct KxHitDataSample {
  struct Region {
    u32 id = 0;
    s32 shape = 0;  // 1 the ellipse, 0 the rectangle
    u16 start = 0, length = 0;
    KxRect rect;
  };
  std::string path;
  std::vector<Region> regions;  // in line order
};

// False, with "line N: why" in error, at the first bad line. Each takes its
// own lines and passes over the other's.
bool kxParseMovieList(const std::string& text, std::vector<KxMovieSample>* out, std::string* error);
bool kxParseSubtitleList(const std::string& text, std::vector<KxSubtitleSample>* out, std::string* error);
// The "hit" lines of one path gather into one sample, in the order the paths first appear.
bool kxParseHitDataList(const std::string& text, std::vector<KxHitDataSample>* out, std::string* error);
// The subtitle resource's file, from its own writer; empty when it cannot be written.
std::string kxSubtitleFile(const KxSubtitleSample& sample);
// The hit data resource's file in the 400 x 240 picture space, from its own writer.
std::string kxHitDataFile(const KxHitDataSample& sample);
