// The court demos' timelines of the sample bundle: the testimony demo's
// plays two seconds and its scene control raises event 0 near the end,
// which ends the script's wait.
#include <cstdio>

#include "engine/core/KxObject.h"
#include "engine/framework/rScheduler.h"
#include "tools/builders/CourtDemoFiles.h"
#include "tools/bundle/KxBundle.h"

namespace {
constexpr u32 LAYOUT_LINE = 7;  // the scene's layout line, where scene controls live
constexpr u32 DEMO_FRAMES = 60, FINISH_FRAME = 50;
}  // namespace

bool writeSampleCourtDemos(KxBundle& bundle) {
  const KxDTI* ctrl = KxDTI::findByName("uSceneCtrl");
  if (!ctrl) {
    std::fprintf(stderr, "court demos: the scene control class is not in this program\n");
    return false;
  }
  const std::string timeline =
      CourtDemoFiles::demoTimeline(ctrl->getId(), DEMO_FRAMES, {{FINISH_FRAME, 0}}, LAYOUT_LINE);
  // The game asks for it in the language of the moment.
  for (const char* path : {"scene\\demo\\demo002_eng", "scene\\demo\\demo002_jpn"})
    if (!bundle.writeResource(&rScheduler::DTI, path, timeline)) return false;
  return true;
}
