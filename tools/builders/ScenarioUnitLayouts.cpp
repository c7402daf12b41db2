/*
 * Builds two layouts in memory and returns them by value; nothing is written here. Each adds its
 * animations with their sequences and objects first, then the instances that show them by
 * AnimationId, and ends with foreverFlow, whose start flow jumps to one play that switches the
 * listed instances on. Parents are given by place in the order of adding, not by id, so an object
 * or instance put in the middle can shift the parents after it.
 */
#include "tools/builders/ScenarioUnitLayouts.h"

#include <cstring>

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"

namespace ScenarioUnitLayouts {

namespace {

using V = KxGuiBuilder::Value;

// The start jumps on to a play of `playId` that runs the instances for ever.
void foreverFlow(KxGuiBuilder& b, u32 playId, const std::vector<u32>& instances) {
  // The target 1 is the place of the play flow, second after the start, and not its id:
  // gaugeLayout passes playId 3 and the 1 still holds.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(playId, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : instances) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
}

// Packs -1 and the animation id as two raw 32-bit words in host byte order, 8 bytes in all.
std::vector<u8> childOf(s32 animation) {
  const s32 words[2] = {-1, animation};
  std::vector<u8> bytes(sizeof words);
  std::memcpy(bytes.data(), words, sizeof words);
  return bytes;
}

}  // namespace

KxGuiBuilder gaugeLayout() {
  KxGuiBuilder b;
  auto& segment = b.animation(1, "segment");
  for (u32 id : {1u, 3u, 10012u, 1000000u, 1000001u}) segment.sequence(id, "s" + std::to_string(id), 4);
  segment.object(1, "root", "cGUIObjRoot");
  auto& bar = b.animation(2, "bar");
  for (u32 id : {1u, 2u, 3u, 10012u}) bar.sequence(id, "s" + std::to_string(id), 4);
  bar.object(1, "root", "cGUIObjRoot");
  // Objects 10 to 14 each nest animation 1, the segment; childOf must name that same id.
  for (u32 i = 0; i < 5; ++i) bar.object(10 + i, "seg" + std::to_string(i), "cGUIObjChildAnimationRoot", 0).extraData(childOf(1));
  auto& bomb = b.animation(3, "bomb");
  for (u32 id : {10012u, 1000000u}) bomb.sequence(id, "s" + std::to_string(id), 4);
  bomb.object(1, "root", "cGUIObjRoot");
  b.instance(20, "top", "cGUIInstNull");
  b.instance(2, "gauge00", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(10012));
  b.instance(13, "gauge01", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(10012));
  // Fourth instance added, so its place is 3, the parent that both bombs give.
  b.instance(3, "bombs", "cGUIInstNull", 0);
  b.instance(4, "bomb00", "cGUIInstAnimation", 3).init("AnimationId", V::i(3)).init("SequenceId", V::i(10012));
  b.instance(14, "bomb01", "cGUIInstAnimation", 3).init("AnimationId", V::i(3)).init("SequenceId", V::i(10012));
  for (u32 i = 0; i < 5; ++i) b.instance(6 + i, "mark" + std::to_string(i), "cGUIInstNull", 0);
  foreverFlow(b, 3, {20, 2, 13, 3, 4, 14});
  return b;
}

KxGuiBuilder textcutLayout() {
  KxGuiBuilder b;
  auto& sheet = b.animation(1, "sheet");
  sheet.sequence(1, "still", 1);
  sheet.object(1, "root", "cGUIObjRoot");
  auto& page = b.animation(2, "page");
  page.sequence(1000000, "plain", 1).sequence(1000001, "titled", 1);
  page.object(1, "root", "cGUIObjRoot");
  for (u32 id : {4u, 5u, 14u, 15u})
    page.object(id, "text" + std::to_string(id), "cGUIObjMessage", 0).init("Size", V::v4(400, 40, 0, 0));
  b.instance(10, "top", "cGUIInstNull");
  b.instance(3, "frame", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  b.instance(2, "page", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(1000000));
  foreverFlow(b, 1, {10, 3, 2});
  return b;
}

}  // namespace ScenarioUnitLayouts
