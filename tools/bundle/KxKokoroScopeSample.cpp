// The timelines and archives of a mode's source (the emotion scope's
// data/kokoro.txt, spirit vision's data/spirit_archive.txt): each timeline
// drives one effect unit of a listed effect; each archive holds resources
// the bundle has written already.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/effect/rEffectList.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/rScheduler.h"
#include "game/framework/sAppUnit.h"
#include "game/special/rMovieHitData.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/SdlBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

struct Timeline {
  std::string path, list;
  u32 frames = 0;
};

// The type is needed beside the path both to find the written resource and to label it in the
// archive.
struct Member {
  const KxDTI* type = nullptr;
  std::string path;
};
struct Archive {
  std::string path;
  std::vector<Member> members;
};

// Null means that the word is no member kind; the parser uses that to go on to the "timeline"
// test, so a new kind needs only a line here.
const KxDTI* memberType(const std::string& kind) {
  if (kind == "layout") return &rGUI::DTI;
  if (kind == "font") return &rGUIFont::DTI;
  if (kind == "message") return &rGUIMessage::DTI;
  if (kind == "bank") return &rSoundBank::DTI;
  if (kind == "request") return &rSoundRequest::DTI;
  if (kind == "hit") return &rMovieHitData::DTI;
  if (kind == "scheduler") return &rScheduler::DTI;
  return nullptr;
}

// Archives and timelines go to separate lists, so their lines may mix. A member joins the latest
// archive, even when a timeline line stands between them.
bool parse(const std::string& text, std::vector<Timeline>* out, std::vector<Archive>* archives, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  while (src.next()) {
    std::string extra;
    if (src.word() == "archive") {
      Archive a;
      if (!(src.in() >> a.path) || (src.in() >> extra)) return src.fail("an archive line is \"archive <path>\"");
      archives->push_back(a);
      continue;
    }
    if (const KxDTI* type = memberType(src.word())) {
      Member m{type, {}};
      // Without this test, back() below would be called on an empty vector.
      if (archives->empty()) return src.fail("a member before its archive");
      if (!(src.in() >> m.path) || (src.in() >> extra)) return src.fail("a member line is \"<kind> <resource path>\"");
      archives->back().members.push_back(m);
      continue;
    }
    if (src.word() != "timeline") return src.fail("unknown line");
    Timeline t;
    if (!(src.in() >> t.path) || !kxReadSourceNumber(src.in(), 1, 100000, &t.frames) || !(src.in() >> t.list) ||
        (src.in() >> extra))
      return src.fail("a timeline line is \"timeline <path> <frames> <effect list path>\"");
    out->push_back(t);
  }
  // At least one timeline is required, while a source without archives is accepted.
  if (out->empty()) return kxSourceError(error, "no timeline");
  return true;
}

// Builds one effect unit with two keys at frame 0: its scheduler mode set to 1 and its effect
// list.
std::string build(const Timeline& t) {
  using S = rScheduler;
  kxtest::SdlBuilder b;
  b.setFrameCount(t.frames);
  // This must stay the first track added: the two property tracks below name their parent by the
  // fixed number 0.
  b.addTrack(S::TRACK_UNIT, "fx", sAppUnit::LINE_EFFECT, uEffect::DTI.getId());
  b.addValueKey<u8>(b.addTrack(S::TRACK_BOOL, "SchedulerMode", 0), 0, S::KEY_CONSTANT, 1);
  b.addResourceKey(b.addTrack(S::TRACK_RESOURCE, "mpEffectList", 0), 0, rEffectList::DTI.getId(), t.list.c_str());
  return b.build();
}

}  // namespace

bool writeSampleKokoroScope(KxBundle& bundle) { return writeTimelinesAndArchives(bundle, "kokoro.txt"); }

// Handles one source from parse to output. It stops at the first failure, and files written before
// that stay written.
bool writeTimelinesAndArchives(KxBundle& bundle, const char* source) {
  std::vector<Timeline> timelines;
  std::vector<Archive> archives;
  if (!bundle.parseSource(source, [&](const std::string& text, std::string* error) {
        return parse(text, &timelines, &archives, error);
      }))
    return false;
  // Timelines go before archives, so that a "scheduler" member can name a timeline of this same
  // source.
  for (const Timeline& t : timelines)
    if (!bundle.writeResource(&rScheduler::DTI, t.path.c_str(), build(t))) return false;
  for (const Archive& a : archives) {
    KxArchiveBuilder archive;
    for (const Member& m : a.members) {
      std::string bytes;
      // The bytes are read back from the bundle by type and path, so a member has to be written
      // before this runs; one that cannot be read fails the whole source.
      if (!bundle.readResource(m.type, m.path.c_str(), &bytes)) {
        std::fprintf(stderr, "kx_bundle: so %s cannot hold it\n", a.path.c_str());
        return false;
      }
      // The entry keeps the member's own path and type id, the same pair it was read by.
      archive.add(m.path, m.type->getId(), bytes);
    }
    if (!bundle.writeResource(&rArchive::DTI, a.path.c_str(), archive.build())) return false;
  }
  return true;
}
