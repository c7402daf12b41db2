#include "tools/bundle/KxMovieSample.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

bool kxParseMovieList(const std::string& text, std::vector<KxMovieSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "subtitles") continue;
    if (word != "movie") return src.fail("unknown line");
    KxMovieSample s;
    u32 w = 0, h = 0, frames = 0, rate = 0;
    if (!(in >> s.path)) return src.fail("a movie needs its path");
    if (!kxReadSourceNumber(in, 16, 1920, &w) || !kxReadSourceNumber(in, 16, 1080, &h))
      return src.fail("the size is 16-1920 by 16-1080");
    if (!kxReadSourceNumber(in, 1, 255, &frames)) return src.fail("the frames are 1-255");
    if (!kxReadSourceNumber(in, 1, 60, &rate)) return src.fail("the rate is 1-60 frames a second");
    s.movie.width = s32(w);
    s.movie.height = s32(h);
    s.movie.frames = s32(frames);
    s.movie.frameRate = s32(rate);
    if (in >> word) {
      if (word != "silent") return src.fail("only \"silent\" may follow");
      s.movie.sound = false;
    }
    if (in >> word) return src.fail("more words than the line takes");
    out->push_back(s);
  }
  return true;
}

bool kxParseSubtitleList(const std::string& text, std::vector<KxSubtitleSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "movie") continue;
    if (word != "subtitles") return src.fail("unknown line");
    KxSubtitleSample s;
    if (!(in >> s.path)) return src.fail("subtitles need their path");
    u32 on = 0, off = 0;
    while (in >> word) {
      std::istringstream pair(word);
      if (!kxReadSourceNumber(pair, 0, 1000000, &on) || !kxReadSourceNumber(in, 0, 1000000, &off))
        return src.fail("an entry is an on and an off frame, 0-1000000");
      s.entries.emplace_back(s32(on), s32(off));
    }
    if (s.entries.size() > rSubtitles::SUBTITLE_NUM) return src.fail("at most 128 entries");
    out->push_back(s);
  }
  return true;
}

std::string kxSubtitleFile(const KxSubtitleSample& sample) {
  rSubtitles subtitles;
  for (size_t i = 0; i < sample.entries.size() && i < rSubtitles::SUBTITLE_NUM; ++i) {
    subtitles.mSubtitles[i].mOnFrame = sample.entries[i].first;
    subtitles.mSubtitles[i].mOffFrame = sample.entries[i].second;
  }
  KxMemoryStream out;
  if (!subtitles.save(&out)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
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
  std::vector<KxSubtitleSample> subtitles;
  if (!bundle.parseSource("movies.txt", [&](const std::string& text, std::string* error) {
        return kxParseSubtitleList(text, &subtitles, error);
      }))
    return false;
  for (const KxSubtitleSample& s : subtitles) {
    const std::string bytes = kxSubtitleFile(s);
    if (bytes.empty() || !bundle.writeResource(&rSubtitles::DTI, s.path.c_str(), bytes)) {
      std::fprintf(stderr, "movies.txt: the subtitles %s cannot be written\n", s.path.c_str());
      return false;
    }
  }
  return true;
}
