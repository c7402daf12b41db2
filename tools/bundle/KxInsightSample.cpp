// The insight mode's timelines of the sample bundle (data/insight.txt): the
// signs, the model the insight demo attaches to a character and the
// background that the insight background places; and the psycho display's
// chain, lock and finale timelines (data/psycho.txt).
#include <sstream>
#include <string>
#include <vector>

#include "engine/framework/rScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/character/uBg.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppModel.h"
#include "tools/builders/SdlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

// An empty kind means a timeline with a length and no tracks. The list is filled for "model" only.
struct Timeline {
  std::string path, kind, unit, model, list;
  u32 frames = 0;
};

// Appends one entry for each line and stops at the first bad one. "timeline a 60" is complete as
// it stands; any further word must start one of the two full forms.
bool parse(const std::string& text, std::vector<Timeline>* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    if (src.word() != "timeline") return src.fail("unknown line");
    Timeline t;
    std::string extra;
    if (!(src.in() >> t.path) || !kxReadSourceNumber(src.in(), 1, 100000, &t.frames))
      return src.fail("a timeline line is \"timeline <path> <frames> ...\"");
    if (src.in() >> t.kind) {
      const bool model = t.kind == "model", bg = t.kind == "bg";
      // The order of the tests matters: the unit and model are read for both kinds, the list only
      // for "model", and whatever is left after that is an error.
      if ((!model && !bg) || !(src.in() >> t.unit >> t.model) || (model && !(src.in() >> t.list)) ||
          (src.in() >> extra))
        return src.fail("after the frames: \"model <unit> <model> <list>\" or \"bg <unit> <model>\"");
    }
    out->push_back(t);
  }
  if (out->empty()) return kxSourceError(error, "no timeline");
  return true;
}

// Makes a unit track with its property tracks below it, all keyed at frame 0. For a unit track,
// addTrack's third argument is the scheduler line; for the others it is the parent track's number.
std::string build(const Timeline& t) {
  using S = rScheduler;
  kxtest::SdlBuilder b;
  b.setFrameCount(t.frames);
  if (t.kind.empty()) return b.build();
  const bool bg = t.kind == "bg";
  const u32 line = bg ? sAppUnit::LINE_BG : sAppUnit::LINE_CHARACTER;
  const u32 unit = b.addTrack(S::TRACK_UNIT, t.unit, line, bg ? uBg::DTI.getId() : uAppModel::DTI.getId());
  b.addResourceKey(b.addTrack(S::TRACK_RESOURCE, "mpModel", unit), 0, rModel::DTI.getId(), t.model.c_str());
  if (!bg) {
    b.addResourceKey(b.addTrack(S::TRACK_RESOURCE, "mpMotionList", unit), 0, rMotionList::DTI.getId(), t.list.c_str());
    // The motion number belongs to the sub-object, so its track hangs under this layer track and
    // not under the unit.
    const u32 layer = b.addTrack(S::TRACK_SUB_OBJECT, "mMotion", unit, 0);
    b.addValueKey<s32>(b.addTrack(S::TRACK_S32, "mMotionNo", layer), 0, S::KEY_CONSTANT, 0);
  }
  return b.build();
}

}  // namespace

bool writeSampleInsight(KxBundle& bundle) {
  // The psycho display's timelines share the lines' form.
  for (const char* source : {"insight.txt", "psycho.txt"}) {
    std::vector<Timeline> timelines;
    if (!bundle.parseSource(source, [&](const std::string& text, std::string* error) {
          return parse(text, &timelines, error);
        }))
      return false;
    for (const Timeline& t : timelines)
      if (!bundle.writeResource(&rScheduler::DTI, t.path.c_str(), build(t))) return false;
  }
  return true;
}
