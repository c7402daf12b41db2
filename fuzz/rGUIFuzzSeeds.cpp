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

// Drawn objects and the instance kinds a screen uses, with a flow of every
// command kind over a variable; `is3D` makes it a 3D layout.
std::string screen(bool is3D) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  a.sequence(0, "idle", 12).sequence(1, "push", 6);
  a.object(100, "root", "cGUIObjRoot");
  auto& face = a.object(101, "face", "cGUIObjPolygon", 0);
  face.init("Size", V::v4(40, 20, 0, 0)).init("VertexColor", V::v4(255, 128, 0, 255));
  face.loop = {1, 0};
  face.track(0, "PosY", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_SPLINE, V::f(0)).key(6, nGUI::KEY_EASE_IN, V::f(4));
  face.track(1, "VertexColor", nGUI::VALUE_VECTOR)
      .key(0, nGUI::KEY_LINEAR, V::v4(1, 2, 3, 4))
      .key(5, nGUI::KEY_STEP, V::v4(0, 0, 0, 0));
  a.object(102, "tex", "cGUIObjTexture", 0).init("Size", V::v4(8, 8, 0, 0)).init("Texture", V::i(1));
  a.object(103, "mask", "cGUIObjScissorMask", 0).init("Size", V::v4(30, 10, 0, 0));
  a.object(104, "tint", "cGUIObjColorAdjust", 1);
  b.textureWithoutFile(1, "tex");
  b.instance(2, "top", "cGUIInstNull");
  b.instance(3, "ok", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(0))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(10))
      .init("PosY", V::f(50));
  b.instance(4, "clip", "cGUIInstScissorMask", 0).init("PosX", V::f(5));
  b.instance(5, "var", "cGUIInstAnimVariable", 0).init("AnimationId", V::i(1)).init("Variable", V::i(7));
  b.variable(7, "count", "cGUIVarInt", 1, 0, 3);
  b.variable(8, "level", "cGUIVarFloat", 0, 0, 0x3F800000);
  b.flow(0, "main", nGUI::FLOW_JUMP, 1);
  b.flow(1, "show", nGUI::FLOW_SEQUENCE, 0);
  b.flow(2, "pick", nGUI::FLOW_BRANCH, b.flowBranch({{0, 3, {{1, 0, 7}}}, {1, 4, {{0, 1, 3}}}, {0, 1, {}}}));
  b.flow(3, "call", nGUI::FLOW_CALL, b.flowCall(5, 1));
  b.flow(4, "list", nGUI::FLOW_LIST, b.flowList({1, 2}));
  b.flow(5, "back", nGUI::FLOW_RETURN);
  b.flow(6, "again", nGUI::FLOW_SEQUENCE, 1);
  auto& show = b.flowSequence();
  show.endKind = 0;
  show.endFrame = 8;
  show.next = 2;
  show.event(3, 7, 2, "").event(1, 3, 0, "Event04").event(0, 3, 0, "PosX");
  show.track(3, "PosX", nGUI::VALUE_FLOAT).key(0, nGUI::KEY_LINEAR, V::f(10)).key(8, nGUI::KEY_OFFSET, V::f(20));
  show.track(3, "SequenceId", nGUI::VALUE_INT).key(4, nGUI::KEY_TRIGGER, V::i(1));
  auto& again = b.flowSequence();
  again.endKind = 4;
  again.endFrame = 3;
  again.endParam = -1;
  again.next = 0;
  for (u32 id : {2u, 3u, 4u, 5u}) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(1, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0).setScreen(480, 320);
  if (is3D) b.setAttr(rGUI::ATTR_3D);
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
                                    emptyFlowsInVertexData(), screen(false), screen(true)};
  });
}
