// The oracle demo's timeline and its archive: the timeline plays three
// seconds and its scene control raises event 0 on its last frames, which
// ends the script's wait; the archive "archive\event9200_<lang>" holds it.
#include <cstdio>
#include <string>

#include "engine/core/KxObject.h"
#include "engine/core/rArchive.h"
#include "engine/framework/rScheduler.h"
#include "tools/builders/CourtDemoFiles.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/bundle/KxBundle.h"

namespace {
constexpr u32 LAYOUT_LINE = 7;  // the scene's layout line, where scene controls live
constexpr u32 DEMO_FRAMES = 90, END_FRAME = 88;
}  // namespace

bool writeSampleOracleDemo(KxBundle& bundle) {
  const KxDTI* ctrl = KxDTI::findByName("uSceneCtrl");
  if (!ctrl) {
    std::fprintf(stderr, "oracle demo: the scene control class is not in this program\n");
    return false;
  }
  const std::string timeline = CourtDemoFiles::demoTimeline(ctrl->getId(), DEMO_FRAMES, {{END_FRAME, 0}}, LAYOUT_LINE);
  for (const char* lang : {"eng", "jpn"}) {
    const std::string path = std::string("scene\\event\\event9200\\event_9200_") + lang;
    if (!bundle.writeResource(&rScheduler::DTI, path.c_str(), timeline)) return false;
    KxArchiveBuilder archive;
    archive.add(path, rScheduler::DTI.getId(), timeline);
    const std::string archivePath = std::string("archive\\event9200_") + lang;
    if (!bundle.writeResource(&rArchive::DTI, archivePath.c_str(), archive.build())) return false;
  }
  return true;
}
