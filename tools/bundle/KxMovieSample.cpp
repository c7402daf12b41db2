#include "tools/bundle/KxMovieSample.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

bool kxParseMovieList(const std::string& text, std::vector<KxMovieSample>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (u32 number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    auto fail = [&](const char* why) { return kxSourceLineError(error, number, why); };
    if (word != "movie") return fail("unknown line");
    KxMovieSample s;
    u32 w = 0, h = 0, frames = 0, rate = 0;
    if (!(in >> s.path)) return fail("a movie needs its path");
    if (!kxReadSourceNumber(in, 16, 1920, &w) || !kxReadSourceNumber(in, 16, 1080, &h))
      return fail("the size is 16-1920 by 16-1080");
    if (!kxReadSourceNumber(in, 1, 255, &frames)) return fail("the frames are 1-255");
    if (!kxReadSourceNumber(in, 1, 60, &rate)) return fail("the rate is 1-60 frames a second");
    s.movie.width = s32(w);
    s.movie.height = s32(h);
    s.movie.frames = s32(frames);
    s.movie.frameRate = s32(rate);
    if (in >> word) {
      if (word != "silent") return fail("only \"silent\" may follow");
      s.movie.sound = false;
    }
    if (in >> word) return fail("more words than the line takes");
    out->push_back(s);
  }
  return true;
}

bool writeSampleMovies(KxBundle& bundle) {
  std::vector<KxMovieSample> samples;
  if (!bundle.parseSource("movies.txt", [&](const std::string& text, std::string* error) {
        return kxParseMovieList(text, &samples, error);
      }))
    return false;
  for (KxMovieSample& s : samples) {
    const std::vector<u8> bytes = s.movie.build();
    if (bytes.empty()) {
      std::fprintf(stderr, "movies.txt: %s cannot be encoded\n", s.path.c_str());
      return false;
    }
    std::string relative = "nativeIOS/" + s.path + ".mp4";
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!bundle.writeFile(relative, std::string(bytes.begin(), bytes.end()))) return false;
  }
  return true;
}
