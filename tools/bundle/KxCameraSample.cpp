/*
 * Parses text into camera list builders and has the bundle write them. kxParseCameraList walks the
 * lines and keeps two pieces of state: the last sample in out, and a pointer to the open cut.
 * Track and curve lines go through readTrack and readCurve, which consume the rest of the line and
 * fill that cut. Order in the text therefore matters: a list line, then a cut, then its tracks.
 */
#include "tools/bundle/KxCameraSample.h"

#include <sstream>

#include "engine/model/rCameraList.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

// Key formats the builder can encode from values.
bool isTrackFormat(u32 f) { return f <= 9 || (f >= 11 && f <= 15); }

// Reads a format and then keys until no further first value can be read. That is a clean stop only
// at the end of the line, so the eof test rejects stray text. A key cut short, such as two of
// three components, fails inside the loop instead.
bool readTrack(std::istream& in, u32 components, kxtest::LmtTrack* t) {
  u32 format = 0;
  if (!kxReadSourceNumber(in, 0, 15, &format) || !isTrackFormat(format)) return false;
  t->format = u8(format);
  t->keys.clear();
  for (;;) {
    kxtest::LmtKey k;
    if (!kxReadSourceFloat(in, &k.value[0])) break;
    for (u32 c = 1; c < components; ++c)
      if (!kxReadSourceFloat(in, &k.value[c])) return false;
    if (!kxReadSourceNumber(in, 0, 255, &k.length)) return false;
    t->keys.push_back(k);
  }
  if (!in.eof()) return false;
  // The first key's value moves to constant and the key list is emptied, its length unused. With
  // three components, "1 5 6 7 0" gives the constant 5 6 7 and no keys.
  if (format == 1 || format == 2) {
    if (t->keys.empty()) return false;
    t->constant = t->keys[0].value;
    t->keys.clear();
    return true;
  }
  // Keyed formats end with a key of length 0 (8 and 9 have one a frame).
  if (format == 0) return t->keys.empty();
  return !t->keys.empty() && (format == 8 || format == 9 || t->keys.back().length == 0);
}

bool readCurve(std::istream& in, kxtest::LcmCurve* c) {
  u32 format = 0;
  if (!kxReadSourceNumber(in, 0, 5, &format) || format == 1) return false;
  c->format = u8(format);
  if (!kxReadSourceFloat(in, &c->base) || !kxReadSourceFloat(in, &c->scale)) return false;
  c->keys.clear();
  for (;;) {
    kxtest::CurveKey k;
    if (!kxReadSourceFloat(in, &k.value)) break;
    if (!kxReadSourceNumber(in, 0, 65535, &k.frames)) return false;
    c->keys.push_back(k);
  }
  if (!in.eof()) return false;
  // Formats 0 and 2 stand on base and scale alone, so a key rejects the line; 3 to 5 need keys,
  // the last with 0 frames.
  if (format < 3) return c->keys.empty();
  return !c->keys.empty() && c->keys.back().frames == 0;
}

}  // namespace

bool kxParseCameraList(const std::string& text, std::vector<KxCameraListSample>* out, std::string* error) {
  // Points into the last file's cuts, whose push_back may move the elements, so it is set again
  // after each push. It is null after a list or empty line, which keeps a track from landing in an
  // earlier cut.
  kxtest::LcmCut* cut = nullptr;
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    if (word == "list") {
      KxCameraListSample s;
      if (!(in >> s.path) || !(in >> std::ws).eof()) return src.fail("a list line names one path");
      out->push_back(std::move(s));
      cut = nullptr;
      continue;
    }
    if (out->empty()) return src.fail("a list line comes first");
    kxtest::LcmBuilder& file = out->back().file;
    if (word == "empty") {
      // The empty slot still takes a place, so the cuts after it keep their index.
      file.cuts.push_back(std::nullopt);
      cut = nullptr;
    } else if (word == "cut") {
      kxtest::LcmCut c;
      if (!kxReadSourceNumber(in, 0, 0xffffffffu, &c.frameCount) || !kxReadSourceNumber(in, 0, 1, &c.fovType) ||
          !kxReadSourceSigned(in, &c.nearPlane) || !kxReadSourceSigned(in, &c.farPlane))
        return src.fail("cut <frames> <fov type 0|1> <near> <far>");
      std::string extra;
      // pan and fade may come in either order, or not at all; a repeated one overwrites its four
      // numbers.
      while (in >> extra) {
        std::array<u16, 4>* to = extra == "pan" ? &c.panLimit : extra == "fade" ? &c.fade : nullptr;
        if (!to) return src.fail("a cut line ends with pan or fade and four numbers");
        for (u16& v : *to) {
          u32 n = 0;
          if (!kxReadSourceNumber(in, 0, 65535, &n)) return src.fail("four numbers up to 65535");
          v = u16(n);
        }
      }
      file.cuts.push_back(c);
      cut = &*file.cuts.back();
    } else if (word == "eye" || word == "target" || word == "rotation") {
      if (!cut) return src.fail("tracks follow a cut line");
      kxtest::LmtTrack& t = word == "eye" ? cut->eye : word == "target" ? cut->target : cut->rotation;
      if (!readTrack(in, word == "rotation" ? 4 : 3, &t)) return src.fail("a track's format and its keys");
    } else if (word == "fov") {
      if (!cut) return src.fail("the curve follows a cut line");
      if (!readCurve(in, &cut->fov)) return src.fail("fov <format 0|2-5> <base> <scale> and its keys");
    } else {
      return src.fail("a line starts with list, cut, empty, eye, target, rotation or fov");
    }
  }
  return true;
}

bool writeSampleCameraLists(KxBundle& bundle) {
  std::vector<KxCameraListSample> lists;
  if (!bundle.parseSource("cameras.txt", [&](const std::string& text, std::string* error) {
        return kxParseCameraList(text, &lists, error);
      }))
    return false;
  return bundle.writeEach(&rCameraList::DTI, lists);
}
