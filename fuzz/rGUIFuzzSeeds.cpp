// Writes seed inputs for rGUIFuzz into a folder: layouts made by the builder,
// from an empty one to one with every table the reader checks.
#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/KxGuiBuilder.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "seed", [] {
    using V = KxGuiBuilder::Value;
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
    return std::vector<std::string>{KxGuiBuilder().build(), small.build(), full.build()};
  });
}
