#pragma once
// The sample bundle's movies come from a readable list (data/movies.txt):
// "movie <path> <width> <height> <frames> <frames a second> [silent]" lines,
// encoded by the movie builder into native resources "<path>.mp4".
#include <string>
#include <vector>

#include "tools/builders/Mp4Builder.h"

struct KxMovieSample {
  std::string path;  // the native resource path, backslashes as the game writes it
  kxtest::Mp4Builder movie;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseMovieList(const std::string& text, std::vector<KxMovieSample>* out, std::string* error);
