// Layouts on the road a game gives them: written where the resource manager
// finds them, requested, shown by a unit that the unit system updates frame
// by frame. Event-key tracks made by the builder fire into the unit; a
// table without records never becomes a record, wherever its offset points.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tools/builders/KxGuiBuilder.h"

// Keeps the key-frame events of the animations it shows (read after the
// game thread has joined).
class uGUILayoutEvents : public uGUI {
  KX_DECLARE_DTI(uGUILayoutEvents)
 public:
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override {
    mEvents.push_back({instanceId, animationId, s32(argument)});
  }
  std::vector<std::vector<s32>> mEvents;
};
KX_DEFINE_DTI(uGUILayoutEvents, uGUI, 0);

namespace {

using namespace kxtest;
using H = nGUI::LayoutHeader;
using V = KxGuiBuilder::Value;

u32 word(const std::string& f, u32 at) {
  u32 v;
  std::memcpy(&v, f.data() + at, 4);
  return v;
}

// One animation instance (id 2) playing sequence 0 of animation 1, switched
// on by a sequence that never ends; the clock runs off the start command.
KxGuiBuilder playing(u32 frames, const std::function<void(KxGuiBuilder::Object&)>& root = nullptr) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "play", frames);
  auto& r = a.object(100, "root", "cGUIObjRoot");
  if (root) root(r);
  b.instance(2, "anim", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  b.flow(0, "main", nGUI::FLOW_JUMP, 1).flow(1, "run", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.executeTrack(2, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

class GUILayoutRoadTest : public GUIRoadFixture {
 protected:
  void TearDown() override {
    delete units;  // the units before their layouts
    units = nullptr;
    GUIRoadFixture::TearDown();
  }
  // The layout requested as a game requests it, shown by a playing unit.
  uGUILayoutEvents* show(const std::string& file) {
    if (!root.write("nativeIOS/ui/road.gui", file)) return nullptr;
    layout = static_cast<rGUI*>(manager->requestResource(&rGUI::DTI, "ui\\road", sResource::REQUEST_NOW));
    if (!layout) return nullptr;
    auto* u = new uGUILayoutEvents;
    u->setResource(layout);
    u->setPlay(true);
    if (!units->addUnit(0, u, 0)) {
      delete u;
      return nullptr;
    }
    return u;
  }
};

TEST_F(GUILayoutRoadTest, BuilderEventKeysFireIntoTheUnit) {
  // The keys lie further apart than the most a frame may advance (a stalled
  // frame passes no key unseen).
  const KxGuiBuilder b = playing(80, [](KxGuiBuilder::Object& root) {
    // A word value first, so that the event keys' values do not start the pool.
    root.init("Unused", V::i(5));
    root.track(0, "Event07", nGUI::VALUE_EVENT_KEY)
        .key(3, nGUI::KEY_TRIGGER, V::raw(nGUI::VALUE_EVENT_KEY, 21))
        .key(40, nGUI::KEY_TRIGGER, V::raw(nGUI::VALUE_EVENT_KEY, 33));
  });
  uGUILayoutEvents* u = show(b.build());
  ASSERT_NE(u, nullptr);
  // The unit's clock follows the main system's elapsed time.
  for (int i = 0; i < 1000 && u->getPlayClock() < 42.0f; ++i) runFrames(2);
  ASSERT_NE(kxCast<cGUIInstAnimation>(u->getInstance(2)), nullptr);
  ASSERT_GE(u->getPlayClock(), 42.0f);
  // The event property gets each key's own integer, once per key passed.
  EXPECT_EQ(u->mEvents, (std::vector<std::vector<s32>>{{2, 1, 21}, {2, 1, 33}}));
}

// Execute tracks are bound to the enable switch by the type check every
// other track passes: an event-key run there binds nothing and reads nothing.
TEST_F(GUILayoutRoadTest, ExecuteTracksOfAnotherTypeBindNothing) {
  KxGuiBuilder b = playing(10);
  b.executeTrack(2, "Execute", nGUI::VALUE_EVENT_KEY).key(0, nGUI::KEY_STEP, V::raw(nGUI::VALUE_EVENT_KEY, 0));
  b.executeTrack(2, "Execute", nGUI::VALUE_EVENT_KEY).key(0, nGUI::KEY_STEP, V::raw(nGUI::VALUE_EVENT_KEY, 0));
  // The second event-key run's values at word 1 of the pool, as a file may place them.
  b.breakRecord(H::TABLE_TRACK, 2, 32, 4);
  uGUILayoutEvents* u = show(b.build());
  ASSERT_NE(u, nullptr);
  runFrames(3);
  const nGUI::Track* tracks = layout->getHeader()->mpExecuteTracks;
  ASSERT_NE(tracks, nullptr);
  EXPECT_NE(tracks[0].mpProperty, nullptr);
  EXPECT_EQ(tracks[1].mpProperty, nullptr);
  EXPECT_EQ(tracks[2].mpProperty, nullptr);
  EXPECT_EQ(tracks[2].mpValues, static_cast<const u8*>(layout->getTable(H::POOL_WORD)) + 4);
  ASSERT_NE(u->getInstance(2), nullptr);
  EXPECT_TRUE(u->getInstance(2)->isEnable());
}

// The flow table's offset points into the vertex data, whose bytes read as
// a jump (kind 0) to 0x4141..., and counts no commands; the start index 0
// then names none.
TEST_F(GUILayoutRoadTest, AStartCommandWithoutCommandsIsNone) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "play", 10);
  a.object(100, "root", "cGUIObjRoot");
  b.instance(2, "anim", "cGUIInstAnimation").init("AnimationId", V::i(1));
  std::vector<u8> vertices(256, 0x41);
  std::memset(vertices.data() + 4, 0, 4);
  b.vertexData(vertices);
  const u32 vertex = word(b.build(), 0x1A0);
  ASSERT_NE(vertex, 0u);
  b.breakHeader(0x0A8 + 8 * H::TABLE_FLOW, vertex).breakHeader(0x0A8 + 8 * H::TABLE_FLOW_SEQUENCE, vertex + 64);
  b.setStartFlow(0);
  uGUILayoutEvents* u = show(b.build());
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(layout->getHeader()->mpStartFlow, nullptr);
  EXPECT_EQ(layout->getTable(H::TABLE_FLOW), nullptr);
  runFrames(5);
  EXPECT_EQ(u->getFlow(), nullptr);
  EXPECT_TRUE(u->isPlay());
}

}  // namespace
