// The spirit vision's start demo timeline "scene\demo\demo012": a second of
// play whose scene control raises event 0 at frame 10 (the demo takes the
// screen there) and event 1 at frame 20 (which the demo leaves alone).
#include <cstdio>
#include <string>

#include "engine/core/KxObject.h"
#include "engine/framework/rScheduler.h"
#include "tools/builders/CourtDemoFiles.h"
#include "tools/bundle/KxBundle.h"

namespace {
constexpr u32 LAYOUT_LINE = 7;  // the scene's layout line, where scene controls live
constexpr u32 DEMO_FRAMES = 30, TAKE_FRAME = 10, OTHER_FRAME = 20;
}  // namespace

bool writeSampleSpiritStartDemo(KxBundle& bundle) {
  const KxDTI* ctrl = KxDTI::findByName("uSceneCtrl");
  if (!ctrl) {
    std::fprintf(stderr, "spirit start demo: the scene control class is not in this program\n");
    return false;
  }
  const std::string timeline =
      CourtDemoFiles::demoTimeline(ctrl->getId(), DEMO_FRAMES, {{TAKE_FRAME, 0}, {OTHER_FRAME, 1}}, LAYOUT_LINE);
  return bundle.writeResource(&rScheduler::DTI, "scene\\demo\\demo012", timeline);
}
