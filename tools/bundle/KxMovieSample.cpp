/*
 * Reads movies.txt three times, once for each kind of line, and writes encoded movies, subtitle
 * resources and hit data resources in that order. The three parsers share no state; each steps
 * over the other two kinds by name and refuses an unknown word, so a new kind of line has to be
 * made known to all of them. Empty bytes from an encoder or a resource writer mean failure and end
 * the run.
 */
#include "tools/bundle/KxMovieSample.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"
#include "game/special/rMovieHitData.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

// Appends one sample per movie line; after a failure the earlier ones stay in out.
bool kxParseMovieList(const std::string& text, std::vector<KxMovieSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "subtitles" || word == "hit") continue;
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
    bool silent = false, coloured = false;
    // The optional words have a fixed order. "silent colour 255 0 0" passes, while a repeated
    // word, or silent after a colour, falls through to the error.
    while (in >> word) {
      if (word == "silent" && !silent && !coloured) {
        silent = true;
        s.movie.sound = false;
        continue;
      }
      if (word != "colour" || coloured) return src.fail("only \"silent\" and a colour may follow");
      u32 r = 0, g = 0, b = 0;
      if (!kxReadSourceNumber(in, 0, 255, &r) || !kxReadSourceNumber(in, 0, 255, &g) ||
          !kxReadSourceNumber(in, 0, 255, &b))
        return src.fail("a colour is three numbers 0-255");
      s.movie.red = u8(r), s.movie.green = u8(g), s.movie.blue = u8(b);
      coloured = true;
    }
    out->push_back(s);
  }
  return true;
}

bool kxParseSubtitleList(const std::string& text, std::vector<KxSubtitleSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "movie" || word == "hit") continue;
    if (word != "subtitles") return src.fail("unknown line");
    KxSubtitleSample s;
    if (!(in >> s.path)) return src.fail("subtitles need their path");
    u32 on = 0, off = 0;
    // The on frame is read as a word so that the end of the line ends the loop; its off frame must
    // then follow. "0 30 60" fails because 60 has no partner, and a path alone gives an empty
    // list.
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

// Fills the fixed array from the front; slots past the sample's entries stay as the rSubtitles
// constructor left them. The second bound on i keeps a sample that didn't come from the parser
// inside the array.
std::string kxSubtitleFile(const KxSubtitleSample& sample) {
  rSubtitles subtitles;
  for (size_t i = 0; i < sample.entries.size() && i < rSubtitles::SUBTITLE_NUM; ++i) {
    subtitles.mSubtitles[i].mOnFrame = sample.entries[i].first;
    subtitles.mSubtitles[i].mOffFrame = sample.entries[i].second;
  }
  KxMemoryStream out;
  if (!subtitles.save(&out)) return {};
  // The write position after save is the file's length. It is passed along because the bytes may
  // include zeros.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

bool kxParseHitDataList(const std::string& text, std::vector<KxHitDataSample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string word = src.word();
    std::istringstream& in = src.in();
    if (word == "movie" || word == "subtitles") continue;
    if (word != "hit") return src.fail("unknown line");
    std::string path, shape;
    if (!(in >> path)) return src.fail("a region needs its path");
    KxHitDataSample::Region r;
    if (!kxReadSourceNumber(in, 0, 0xfffffffe, &r.id)) return src.fail("the id is 0-4294967294");
    if (!(in >> shape) || (shape != "rect" && shape != "ellipse")) return src.fail("the shape is rect or ellipse");
    r.shape = shape == "ellipse" ? cMovieHitData::SHAPE_ELLIPSE : 0;
    u32 start = 0, length = 0;
    if (!kxReadSourceNumber(in, 0, 0xffff, &start) || !kxReadSourceNumber(in, 0, 0xffff, &length))
      return src.fail("the frames are a start and a length, 0-65535");
    // Only the pair 0, 0 is refused: start 5 with length 0 or start 0 with length 1 passes.
    if (start == 0 && length == 0) return src.fail("start 0 with length 0 would end the list");
    r.start = u16(start);
    r.length = u16(length);
    u32 l = 0, t = 0, right = 0, b = 0;
    // Opposite edges may coincide, as only a reversed pair is refused. The limits have to match
    // the picture size that kxHitDataFile sets.
    if (!kxReadSourceNumber(in, 0, 400, &l) || !kxReadSourceNumber(in, 0, 240, &t) ||
        !kxReadSourceNumber(in, 0, 400, &right) || !kxReadSourceNumber(in, 0, 240, &b) || right < l || b < t)
      return src.fail("the rectangle is left top right bottom within 400 x 240");
    r.rect = {s32(l), s32(t), s32(right), s32(b)};
    if (in >> word) return src.fail("more words than the line takes");
    // Lines for one path needn't be adjacent. A path's first line adds its sample, and the
    // iterator is taken again afterwards because push_back may move the vector's storage.
    auto it = std::find_if(out->begin(), out->end(), [&](const KxHitDataSample& s) { return s.path == path; });
    if (it == out->end()) {
      out->push_back({path, {}});
      it = out->end() - 1;
    }
    if (it->regions.size() >= rMovieHitData::HIT_DATA_NUM) return src.fail("at most 128 regions");
    it->regions.push_back(r);
  }
  return true;
}

std::string kxHitDataFile(const KxHitDataSample& sample) {
  auto hits = std::make_unique<rMovieHitData>();
  hits->mPictureSize = {400, 240};
  // Regions keep their line order, and the slots after the last one stay as the constructor left
  // them.
  for (size_t i = 0; i < sample.regions.size() && i < rMovieHitData::HIT_DATA_NUM; ++i) {
    const KxHitDataSample::Region& r = sample.regions[i];
    cMovieHitData& h = hits->mHitData[i];
    h.mID = r.id;
    h.mShape = r.shape;
    h.mFrameRange = {r.start, r.length};
    h.mRect = r.rect;
  }
  KxMemoryStream out;
  if (!hits->save(&out)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Each kind is parsed and written before the next is parsed, so a bad number in a subtitle or hit
// line only shows up after the movies are written.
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
    // Backslashes of the listed path become slashes in the file name: intro\a gives
    // nativeIOS/intro/a.mp4. Movies go out as plain files, unlike the other two kinds, which are
    // written as typed resources.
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
    // The empty check comes first so that a failed save never reaches the bundle as an empty
    // resource.
    if (bytes.empty() || !bundle.writeResource(&rSubtitles::DTI, s.path.c_str(), bytes)) {
      std::fprintf(stderr, "movies.txt: the subtitles %s cannot be written\n", s.path.c_str());
      return false;
    }
  }
  std::vector<KxHitDataSample> hits;
  if (!bundle.parseSource("movies.txt", [&](const std::string& text, std::string* error) {
        return kxParseHitDataList(text, &hits, error);
      }))
    return false;
  for (const KxHitDataSample& s : hits) {
    const std::string bytes = kxHitDataFile(s);
    if (bytes.empty() || !bundle.writeResource(&rMovieHitData::DTI, s.path.c_str(), bytes)) {
      std::fprintf(stderr, "movies.txt: the hit data %s cannot be written\n", s.path.c_str());
      return false;
    }
  }
  return true;
}
