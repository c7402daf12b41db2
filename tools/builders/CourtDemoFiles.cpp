/*
 * Builds GUI layouts and a demo timeline out of two general builders. The three layouts share one
 * pattern: an animation that has the wanted sequences, a null instance, an animation instance that
 * starts on one of those sequences, and a flow that executes both instances. The timeline instead
 * turns a list of events into one trigger track per event number.
 */
#include "tools/builders/CourtDemoFiles.h"

#include <algorithm>

#include "engine/framework/rScheduler.h"
#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"
#include "tools/builders/SdlBuilder.h"

namespace CourtDemoFiles {

namespace {

using V = KxGuiBuilder::Value;

// Flow 0 is the start and jumps to flow 1, where each listed instance gets one true key at frame
// 0.
void foreverFlow(KxGuiBuilder& b, const std::vector<u32>& instances) {
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : instances) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
}

// The animation id 1 is repeated in each layout's AnimationId, so the two have to change together.
// The sequences share one 64 by 32 face.
KxGuiBuilder::Animation& plainAnimation(KxGuiBuilder& b, const std::vector<u32>& sequences, u32 frames,
                                       const KxColor& colour = KxColor(255, 255, 255, 255)) {
  auto& a = b.animation(1, "look");
  for (u32 id : sequences) a.sequence(id, "s" + std::to_string(id), frames);
  a.object(100, "root", "cGUIObjRoot");
  a.object(101, "face", "cGUIObjPolygon", 0)
      .init("Size", V::v4(64, 32, 0, 0))
      .init("VertexColor", V::v4(colour.r, colour.g, colour.b, colour.a));
  return a;
}

}  // namespace

KxGuiBuilder bubbleLayout(u32 frames) {
  std::vector<u32> ids = {1};
  for (u32 id = 1000000; id <= 1000029; ++id) ids.push_back(id);
  KxGuiBuilder b;
  plainAnimation(b, ids, frames);
  b.instance(3, "frame", "cGUIInstNull");
  b.instance(4, "bubble", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  foreverFlow(b, {3, 4});
  return b;
}

KxGuiBuilder bannerLayout(u32 frames) {
  KxGuiBuilder b;
  plainAnimation(b, {1000000, 1000007, 1000008}, frames, kBannerColour);
  b.instance(3, "top", "cGUIInstNull");
  b.instance(4, "banner", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1000000));
  foreverFlow(b, {3, 4});
  return b;
}

KxGuiBuilder courtInLayout(u32 frames) {
  KxGuiBuilder b;
  plainAnimation(b, {1000000, 1000001, 1000002, 1000003, 1000004}, frames);
  b.instance(3, "frame", "cGUIInstNull");
  b.instance(2, "sign", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1000000));
  foreverFlow(b, {3, 2});
  return b;
}

std::string demoTimeline(u32 sceneCtrlClass, u32 frames, const std::vector<TimelineEvent>& events, u32 line) {
  kxtest::SdlBuilder b;
  b.setFrameCount(frames);
  const u32 ctrl = b.addTrack(rScheduler::TRACK_UNIT, "SceneCtrl", line, sceneCtrlClass);
  u32 tracks[4] = {};
  bool made[4] = {};
  for (const TimelineEvent& e : events) {
    // Event numbers wrap to 0 to 3, so 5 lands on track 1. A track is made at its first event, and
    // a number without events gets none.
    const u32 n = e.event & 3;
    if (!made[n]) {
      tracks[n] = b.addTrack(rScheduler::TRACK_EVENT, "Event" + std::to_string(n), ctrl);
      made[n] = true;
    }
  }
  // Keys go in frame order within a track.
  for (u32 n = 0; n < 4; ++n) {
    if (!made[n]) continue;
    // Frames 30 and 10 of one event become keys at 10 and 30; a repeated frame gives two keys.
    std::vector<u32> at;
    for (const TimelineEvent& e : events)
      if ((e.event & 3) == n) at.push_back(e.frame);
    std::sort(at.begin(), at.end());
    for (u32 f : at) b.addValueKey<u32>(tracks[n], f, rScheduler::KEY_TRIGGER, 0);
  }
  return b.build();
}

}  // namespace CourtDemoFiles
