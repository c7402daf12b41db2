// The sample point-out regions: the readable list of data/investigation,
// read into the resource and written with its own binary writer.
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "game/investigation/rHit2D.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

struct Sample {
  std::string path;
  std::unique_ptr<rHit2D> hit;
};

// A file line opens a new Sample and the lines after it fill the last one pushed, so event, flags
// and region lines need a file line above them. Parsing stops at the first bad line.
bool parse(const std::string& text, std::vector<Sample>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::istringstream& in = src.in();
    const std::string& word = src.word();
    if (word == "file") {
      Sample s;
      in >> s.path;
      if (s.path.empty()) return src.fail("file <path>");
      s.hit = std::make_unique<rHit2D>();
      out->push_back(std::move(s));
      continue;
    }
    if (out->empty()) return src.fail("a file line comes first");
    rHit2D& r = *out->back().hit;
    u32 n = 0;
    if (word == "event") {
      if (!kxReadSourceNumber(in, 0, 0xFFFFFFFFu, &n)) return src.fail("event <number>");
      r.mEventCut = n;
    } else if (word == "flags") {
      if (!kxReadSourceNumber(in, 0, 0xFFFFFFFFu, &n)) return src.fail("flags <set>");
      r.mFlagType = n;
    } else if (word == "region") {
      // Tested before the region is touched, so mRegionNum stays a valid index into mRegion, and a
      // seventeenth region line is refused.
      if (r.mRegionNum >= rHit2D::REGION_MAX) return src.fail("at most 16 regions");
      rHit2D::cHitRegionInfo& g = r.mRegion[r.mRegionNum];
      s32 cond = -1;
      if (!kxReadSourceSigned(in, &g.mRect.left) || !kxReadSourceSigned(in, &g.mRect.top) ||
          !kxReadSourceSigned(in, &g.mRect.right) || !kxReadSourceSigned(in, &g.mRect.bottom) ||
          !kxReadSourceSigned(in, &g.mHitFlag))
        return src.fail("region <left> <top> <right> <bottom> <flag> [<condition flag>]");
      // The condition flag is optional: when it can't be read, the region keeps the mCondFlag it
      // was constructed with.
      if (kxReadSourceSigned(in, &cond)) g.mCondFlag = cond;
      ++r.mRegionNum;
    } else {
      return src.fail("a line starts with file, event, flags or region");
    }
  }
  return true;
}

}  // namespace

bool writeSamplePointOuts(KxBundle& bundle) {
  std::vector<Sample> files;
  bool ok = bundle.parseSource("investigation/pointout.txt", [&](const std::string& text, std::string* e) {
    return parse(text, &files, e);
  });
  // Once ok is false, from the parse or from an earlier sample, the remaining samples are neither
  // saved nor written. Samples written before the failure stay in the bundle.
  for (Sample& s : files) {
    KxMemoryStream out;
    // The stream's position after save() is the number of bytes to write.
    if (ok && s.hit->save(&out))
      ok = bundle.writeResource(&rHit2D::DTI, s.path.c_str(), out.getBuffer(), out.getPosition());
    else
      ok = false;
  }
  return ok;
}
