// The emotion scope's background timelines of the sample bundle
// (data/kokoro.txt): each drives one effect unit of a listed effect.
#include <sstream>
#include <string>
#include <vector>

#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/rScheduler.h"
#include "game/framework/sAppUnit.h"
#include "tools/builders/SdlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

struct Timeline {
  std::string path, list;
  u32 frames = 0;
};

bool parse(const std::string& text, std::vector<Timeline>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    if (src.word() != "timeline") return src.fail("unknown line");
    Timeline t;
    std::string extra;
    if (!(src.in() >> t.path) || !kxReadSourceNumber(src.in(), 1, 100000, &t.frames) || !(src.in() >> t.list) ||
        (src.in() >> extra))
      return src.fail("a timeline line is \"timeline <path> <frames> <effect list path>\"");
    out->push_back(t);
  }
  if (out->empty()) return kxSourceError(error, "no timeline");
  return true;
}

std::string build(const Timeline& t) {
  using S = rScheduler;
  kxtest::SdlBuilder b;
  b.setFrameCount(t.frames);
  b.addTrack(S::TRACK_UNIT, "fx", sAppUnit::LINE_EFFECT, uEffect::DTI.getId());
  b.addValueKey<u8>(b.addTrack(S::TRACK_BOOL, "SchedulerMode", 0), 0, S::KEY_CONSTANT, 1);
  b.addResourceKey(b.addTrack(S::TRACK_RESOURCE, "mpEffectList", 0), 0, rEffectList::DTI.getId(), t.list.c_str());
  return b.build();
}

}  // namespace

bool writeSampleKokoroScope(KxBundle& bundle) {
  std::vector<Timeline> timelines;
  if (!bundle.parseSource("kokoro.txt", [&](const std::string& text, std::string* error) {
        return parse(text, &timelines, error);
      }))
    return false;
  for (const Timeline& t : timelines)
    if (!bundle.writeResource(&rScheduler::DTI, t.path.c_str(), build(t))) return false;
  return true;
}
