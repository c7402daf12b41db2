// Writes seed inputs for rGUIFuzz into a folder: layouts made by the builder,
// from an empty one to one with every table the reader checks, and layouts
// that play: an animation instance whose event keys fire into the unit, and
// one whose empty flow table points into its vertex data.
#include <cstring>

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

using V = KxGuiBuilder::Value;

// An animation instance playing a sequence whose root fires event keys; an
// execute track of event keys as well, which binds nothing.
std::string eventKeys() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "play", 20);
  auto& root = a.object(100, "root", "cGUIObjRoot");
  root.init("Unused", V::i(5)).init("Unused", V::i(6));
  root.track(0, "Event07", nGUI::VALUE_EVENT_KEY)
      .key(3, nGUI::KEY_TRIGGER, V::raw(nGUI::VALUE_EVENT_KEY, 21))
      .key(6, nGUI::KEY_STEP, V::raw(nGUI::VALUE_EVENT_KEY, 33));
  b.instance(2, "anim", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  b.flow(0, "main", nGUI::FLOW_JUMP, 1).flow(1, "run", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.executeTrack(2, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.executeTrack(2, "Execute", nGUI::VALUE_EVENT_KEY).key(0, nGUI::KEY_STEP, V::raw(nGUI::VALUE_EVENT_KEY, 1));
  b.setStartFlow(0);
  return b.build();
}

// No flow commands, but the flow table's offset points into vertex data of
// 0x41 bytes that read as a jump record (kind 0, target 0x4141...); the
// start index is 0.
std::string emptyFlowsInVertexData() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "anim");
  a.sequence(0, "play", 10);
  a.object(100, "root", "cGUIObjRoot");
  b.instance(2, "anim", "cGUIInstAnimation").init("AnimationId", V::i(1));
  std::vector<u8> vertices(256, 0x41);
  std::memset(vertices.data() + 4, 0, 4);
  b.vertexData(vertices);
  const std::string plain = b.build();
  u32 vertex;
  std::memcpy(&vertex, plain.data() + 0x1A0, 4);
  b.breakHeader(0x0A8 + 8 * nGUI::LayoutHeader::TABLE_FLOW, vertex);
  b.setStartFlow(0);
  return b.build();
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    KxGuiBuilder full;
    full.executeTrack(1, "", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
    auto& a = full.animation(1, "anim");
    a.sequence(0, "idle", 30).sequence(1, "push", 10);
    a.object(1, "root", "cGUIObjRoot").init("Visible", V::b(true));
    auto& child = a.object(2, "child", "cGUIObjNull", 0);
    child.track(0, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(0)).key(10, nGUI::KEY_SPLINE, V::f(3));
    child.track(0, "Text", nGUI::VALUE_STRING).key(0, nGUI::KEY_STEP, V::s("one")).key(4, nGUI::KEY_STEP, V::s("two"));
    child.track(1, "Color", nGUI::VALUE_VECTOR).curveKey(0, std::vector<f32>(16, 0.25f), V::v4(1, 0, 0, 1));
    full.instance(1, "top", "cGUIInstNull");
    full.instance(2, "leaf", "cGUIInstNull", 0);
    full.flow(1, "start", nGUI::FLOW_SEQUENCE, 0).flow(2, "jump", nGUI::FLOW_JUMP, 0);
    full.flow(3, "list", nGUI::FLOW_LIST, full.flowList({0, 1}));
    full.flow(4, "branch", nGUI::FLOW_BRANCH, full.flowBranch({{0, 1, {{1, 0, 1}, {2, 1, 1}}}, {1, KxGuiBuilder::NONE, {}}}));
    full.flow(5, "call", nGUI::FLOW_CALL, full.flowCall(1, KxGuiBuilder::NONE));
    full.flowSequence().event(2, 1, 0, "changed").track(2, "Alpha", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(1));
    full.aux("aux").auxWithoutText();
    full.variable(1, "count", "cGUIVarInt", 0, 0, 10);
    full.textureWithoutFile(1, "tex");
    full.fontFilter("", 0, {});
    full.vertexData(std::vector<u8>(96, 1));
    KxGuiBuilder small;
    small.animation(1, "a").object(1, "root", "cGUIObjRoot");
    return std::vector<std::string>{KxGuiBuilder().build(), small.build(), full.build(), eventKeys(),
                                    emptyFlowsInVertexData()};
  });
}
