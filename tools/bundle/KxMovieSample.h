#pragma once
// The sample bundle's movies come from a readable list (data/movies.txt):
// "movie <path> <width> <height> <frames> <frames a second> [silent]" lines,
// encoded by the movie builder into native resources "<path>.mp4", and
// "subtitles <path> <on> <off> ..." lines, the timing entries of a subtitle
// resource written with its own writer.
#include <string>
#include <utility>
#include <vector>

#include "tools/builders/Mp4Builder.h"

struct KxMovieSample {
  std::string path;  // the native resource path, backslashes as the game writes it
  kxtest::Mp4Builder movie;
};

struct KxSubtitleSample {
  std::string path;
  std::vector<std::pair<s32, s32>> entries;  // on and off frames
};

// False, with "line N: why" in error, at the first bad line. Each takes its
// own lines and passes over the other's.
bool kxParseMovieList(const std::string& text, std::vector<KxMovieSample>* out, std::string* error);
bool kxParseSubtitleList(const std::string& text, std::vector<KxSubtitleSample>* out, std::string* error);
// The subtitle resource's file, from its own writer; empty when it cannot be written.
std::string kxSubtitleFile(const KxSubtitleSample& sample);
