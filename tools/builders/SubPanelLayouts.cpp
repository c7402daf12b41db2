/*
 * Describes the panels' layouts through KxGuiBuilder. Each layout defines animations with their
 * sequences and objects, places instances that play them, and ends with the same pair of flows:
 * flow 0 jumps to flow 1, where a key at 0 sets Execute to true for the listed instances. The
 * parent given to an instance or object is its parent's position in creation order, counted from
 * 0, and not its id, so the order of the calls is part of each layout.
 */
#include "tools/builders/SubPanelLayouts.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"

namespace SubPanelLayouts {

// The answer and topic animations share their sequences and plate size but differ in colour,
// labels and marks. The instances answer0 and topic0 both hang from the null instance 5 with no
// place of their own, so they stand on the same spot.
KxGuiBuilder choiceLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto& a = b.animation(1, "answer");
  // Sequences 2 and 3 last four frames and the others one; the 1000000 range also passes seq >=
  // 10006.
  for (u32 seq : {1u, 2u, 3u, 5u, 7u, 10006u, 10009u, 10012u, 1000000u, 1000001u, 1000002u})
    a.sequence(seq, "s" + std::to_string(seq), seq == 1 || seq == 5 || seq == 7 || seq >= 10006 ? 1 : 4);
  a.object(1, "root", "cGUIObjRoot");
  // The place is minus half the size, here -300 and -40, so the plate is centred on the instance's
  // place.
  a.object(2, "plate", "cGUIObjPolygon", 0)
      .init("PosX", V::f(-kAnswerWidth / 2))
      .init("PosY", V::f(-kAnswerHeight / 2))
      .init("Size", V::v4(kAnswerWidth, kAnswerHeight, 0, 0))
      .init("VertexColor", V::v4(60, 60, 90, 255));
  a.object(4, "label4", "cGUIObjMessage", 0).init("Size", V::v4(560, 32, 0, 0));
  a.object(34, "label34", "cGUIObjMessage", 0).init("Size", V::v4(560, 32, 0, 0));
  b.instance(5, "answers", "cGUIInstNull").init("PosX", V::f(kChoiceX)).init("PosY", V::f(kChoiceY));
  b.instance(3, "answer0", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(10012));
  auto& t = b.animation(2, "topic");
  for (u32 seq : {1u, 2u, 3u, 5u, 7u, 10006u, 10009u, 10012u, 1000000u, 1000001u, 1000002u})
    t.sequence(seq, "s" + std::to_string(seq), seq == 1 || seq == 5 || seq == 7 || seq >= 10006 ? 1 : 4);
  t.object(1, "root", "cGUIObjRoot");
  t.object(2, "plate", "cGUIObjPolygon", 0)
      .init("PosX", V::f(-kAnswerWidth / 2))
      .init("PosY", V::f(-kAnswerHeight / 2))
      .init("Size", V::v4(kAnswerWidth, kAnswerHeight, 0, 0))
      .init("VertexColor", V::v4(60, 90, 60, 255));
  for (u32 id : {4u, 29u}) t.object(id, "label" + std::to_string(id), "cGUIObjMessage", 0).init("Size", V::v4(480, 32, 0, 0));
  for (u32 id : {23u, 25u, 26u})
    t.object(id, "mark" + std::to_string(id), "cGUIObjPolygon", 0).init("Size", V::v4(24, 24, 0, 0));
  b.instance(5, "answers", "cGUIInstNull").init("PosX", V::f(kChoiceX)).init("PosY", V::f(kChoiceY));
  b.instance(3, "answer0", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(10012));
  b.instance(8, "topic0", "cGUIInstAnimation", 0).init("AnimationId", V::i(2)).init("SequenceId", V::i(10012));
  // The clock stands while the start command runs: it jumps on at once.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {5u, 3u, 8u}) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

namespace {

// Slots of one animation under instance 30, each shown steady.
void slotLayout(KxGuiBuilder& b, std::initializer_list<u32> slots) {
  using V = KxGuiBuilder::Value;
  // Created first so that it is at position 0, the parent that the slots below name.
  b.instance(30, "slots", "cGUIInstNull");
  // Every slot plays animation 1 from sequence 10012, so the caller's animation 1 has to contain
  // that sequence.
  for (u32 id : slots)
    b.instance(id, "slot" + std::to_string(id), "cGUIInstAnimation", 0)
        .init("AnimationId", V::i(1))
        .init("SequenceId", V::i(10012));
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.executeTrack(30, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  for (u32 id : slots) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
}

}  // namespace

// The button animation has to be number 1, as slotLayout refers to it by that id. The icon and
// labels name parent 1, which is the plate: the root is at position 0, although its id is 1.
KxGuiBuilder detecLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto& a = b.animation(1, "button");
  for (u32 seq : {1u, 2u, 3u, 10006u, 10009u, 10012u}) a.sequence(seq, "s" + std::to_string(seq), seq < 10 ? 4 : 1);
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "plate", "cGUIObjPolygon", 0).init("Size", V::v4(200, 90, 0, 0));
  a.object(3, "icon", "cGUIObjPolygon", 1).init("Size", V::v4(28, 28, 0, 0));
  for (u32 id : {4u, 19u, 20u, 21u})
    a.object(id, "label" + std::to_string(id), "cGUIObjMessage", 1).init("Size", V::v4(180, 32, 0, 0));
  slotLayout(b, {13, 14, 12, 15, 16, 11, 17, 10, 18, 21, 22, 19, 23, 20});
  return b;
}

KxGuiBuilder detecMoveLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto& a = b.animation(1, "place");
  for (u32 seq : {1u, 10009u, 10012u, 1000000u, 1000001u}) a.sequence(seq, "s" + std::to_string(seq), 1);
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "plate", "cGUIObjPolygon", 0).init("Size", V::v4(420, 120, 0, 0));
  a.object(10, "picture", "cGUIObjTexture", 1).init("Size", V::v4(100, 100, 0, 0));
  a.object(5, "name", "cGUIObjMessage", 1).init("Size", V::v4(280, 32, 0, 0));
  a.object(7, "new", "cGUIObjPolygon", 1).init("Size", V::v4(24, 24, 0, 0));
  a.object(8, "here", "cGUIObjPolygon", 1).init("Size", V::v4(24, 24, 0, 0));
  // Slots 2, 5, 7, 8 and 10 share numbers with objects of the animation; the two sets are
  // separate, since objects belong to the animation and slots to the layout.
  slotLayout(b, {2, 5, 6, 7, 8, 9, 10, 11});
  return b;
}

// Two animations serve four instances: both page displays play the number animation and both
// arrows the arrow one, so a change to either shows in two places.
KxGuiBuilder pageNoLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto& n = b.animation(1, "number");
  n.sequence(1, "idle", 1).sequence(2, "open", 4).sequence(3, "close", 4);
  n.object(1, "root", "cGUIObjRoot");
  n.object(4, "page", "cGUIObjMessage", 0).init("Size", V::v4(40, 32, 0, 0));
  n.object(6, "count", "cGUIObjMessage", 0).init("Size", V::v4(40, 32, 0, 0));
  n.object(7, "slash", "cGUIObjMessage", 0).init("Size", V::v4(32, 32, 0, 0));
  auto& arrow = b.animation(2, "arrow");
  arrow.sequence(1, "idle", 1);
  arrow.object(1, "root", "cGUIObjRoot");
  arrow.object(3, "hit", "cGUIObjPolygon", 0)
      .init("PosX", V::f(-24))
      .init("PosY", V::f(-24))
      .init("Size", V::v4(48, 48, 0, 0))
      .init("VertexColor", V::v4(200, 200, 200, 255));
  b.instance(6, "parent", "cGUIInstNull");
  b.instance(2, "number", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  b.instance(8, "numberlast", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  // The parent stands 400 right of the screen's middle: arrows further than
  // 133 out would be off the screen.
  b.instance(4, "left", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(2))
      .init("SequenceId", V::i(1))
      .init("PosX", V::f(-100));
  // With a hit plate reaching 24 to each side, this arrow covers 76 to 124 right of the parent,
  // inside the 133 named above.
  b.instance(5, "right", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(2))
      .init("SequenceId", V::i(1))
      .init("PosX", V::f(100));
  // The clock stands while the start command runs: it jumps on at once.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {6u, 2u, 8u, 4u, 5u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

namespace {

using V = KxGuiBuilder::Value;

// The sign's and the base's looks: shown, appearing, leaving, inactive,
// held, decided, the auto mark and its leaving, the last statement's.
void signAnimation(KxGuiBuilder& b, u32 id, const char* name, f32 width, f32 height, const V& colour) {
  auto& a = b.animation(id, name);
  // One frame each: the panel's passes wait on them in the tests' frames.
  for (u32 seq : {1u, 2u, 3u, 7u, 10006u, 10009u, 1000005u, 1000007u, 1000012u, 1000013u})
    a.sequence(seq, "s" + std::to_string(seq), 1);
  a.object(1, "root", "cGUIObjRoot");
  // Centres the plate for whatever size is passed: a width of 40 starts it at -20.
  a.object(2, "plate", "cGUIObjPolygon", 0)
      .init("PosX", V::f(-width / 2))
      .init("PosY", V::f(-height / 2))
      .init("Size", V::v4(width, height, 0, 0))
      .init("VertexColor", colour);
}

// The parent is a creation position, so it has to be counted again when an instance is inserted
// before it. Each instance starts at sequence 7, which signAnimation defines.
void sign(KxGuiBuilder& b, u32 id, const char* name, u32 animation, u32 parent, f32 x, f32 y) {
  b.instance(id, name, "cGUIInstAnimation", parent)
      .init("AnimationId", V::i(s32(animation)))
      .init("SequenceId", V::i(7))
      .init("PosX", V::f(x))
      .init("PosY", V::f(y));
}

void showAll(KxGuiBuilder& b, std::initializer_list<u32> ids) {
  // The clock stands while the start command runs: it jumps on at once.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  // An id missing from the list gets no Execute key, so callers name the null parents as well as
  // the signs.
  for (u32 id : ids) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
}

}  // namespace

// Sign and base share one centre. At 900, 600 the 80 by 60 base covers 860 to 940 and 570 to 630,
// which fits the 640 high screen.
KxGuiBuilder pageClearLayout() {
  KxGuiBuilder b;
  signAnimation(b, 1, "sign", 40, 40, V::v4(255, 255, 255, 255));
  signAnimation(b, 2, "base", 80, 60, V::v4(40, 40, 60, 200));
  b.instance(5, "null0", "cGUIInstNull");
  sign(b, 3, "base0", 2, 0, kSignX, kSignY);
  sign(b, 2, "sign0", 1, 0, kSignX, kSignY);
  b.instance(10, "null1", "cGUIInstNull", 0);
  // Parent 3 is null1, created after null0, base0 and sign0; it is not the instance with id 3,
  // which is base0.
  sign(b, 7, "frame1", 2, 3, kSecondSignX, kSignY);
  sign(b, 8, "sign1", 1, 3, kSecondSignX, kSignY);
  showAll(b, {5u, 3u, 2u, 10u, 7u, 8u});
  return b;
}

// The scope's signs stand on the same places as the ordinary ones but under nulls of their own.
// The bases are 200 by 160 here, so at y 540 they cover 460 to 620.
KxGuiBuilder pageClearDoubleLayout() {
  KxGuiBuilder b;
  signAnimation(b, 1, "sign", 40, 40, V::v4(255, 255, 255, 255));
  signAnimation(b, 2, "base", 200, 160, V::v4(40, 40, 60, 200));
  b.instance(20, "top", "cGUIInstNull");
  b.instance(11, "frame", "cGUIInstNull", 0);
  b.instance(5, "null0", "cGUIInstNull", 0);
  // Parents count creation order: top 0, frame 1, null0 2, base0 3, sign0 4, null1 5. The later
  // nulls land on 8 and 10 in the same way.
  sign(b, 3, "base0", 2, 2, kLeftX, kDoubleY);
  sign(b, 2, "sign0", 1, 2, kLeftX, kDoubleY);
  b.instance(7, "null1", "cGUIInstNull", 0);
  sign(b, 8, "base1", 2, 5, kRightX, kDoubleY);
  sign(b, 9, "sign1", 1, 5, kRightX, kDoubleY);
  b.instance(14, "scopenull0", "cGUIInstNull", 0);
  sign(b, 13, "scopesign0", 1, 8, kLeftX, kDoubleY);
  b.instance(15, "scopenull1", "cGUIInstNull", 0);
  sign(b, 16, "scopesign1", 1, 10, kRightX, kDoubleY);
  showAll(b, {20u, 11u, 5u, 3u, 2u, 7u, 8u, 9u, 14u, 13u, 15u, 16u});
  return b;
}

KxGuiBuilder kokoroPanelLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto plate = [](KxGuiBuilder::Animation& a, f32 w, f32 h) {
    a.object(1, "root", "cGUIObjRoot");
    // Unlike the signs' plates this one sets no place, so the instance's place is its corner and
    // not its centre.
    a.object(2, "plate", "cGUIObjPolygon", 0)
        .init("Visible", V::b(true))
        .init("Size", V::v4(w, h, 0, 0))
        .init("VertexColor", V::v4(200, 200, 200, 255));
  };
  auto& frame = b.animation(1, "frame");
  frame.sequence(1, "idle", 1).sequence(2, "in", 4).sequence(3, "out", 4);
  plate(frame, 1066, 200);
  auto& icon = b.animation(2, "icon");
  icon.sequence(1, "idle", 1).sequence(2, "in", 4).sequence(3, "out", 4).sequence(5, "selected", 1);
  icon.sequence(10009, "decide", 4).sequence(1000000, "in2", 4).sequence(1000001, "out2", 4);
  plate(icon, 200, 140);
  b.instance(40, "base", "cGUIInstNull");
  const std::pair<u32, const char*> bars[] = {{7, "frame"}, {6, "shade"}, {8, "grid"}};
  // The three bars play animation 1 at the same place; 440 plus the plate's height of 200 reaches
  // 640, the screen's bottom.
  for (const auto& [id, name] : bars)
    b.instance(id, name, "cGUIInstAnimation", 0)
        .init("AnimationId", V::i(1))
        .init("SequenceId", V::i(1))
        .init("PosY", V::f(440));
  const u32 icons[4] = {4, 2, 3, 5};
  // The icons start at 43, 303, 563 and 823. Each is 200 wide, which leaves gaps of 60, and the
  // last ends at 1023, 43 short of the 1066 wide screen's edge.
  for (u32 k = 0; k < 4; ++k)
    b.instance(icons[k], "icon" + std::to_string(k), "cGUIInstAnimation", 0)
        .init("AnimationId", V::i(2))
        .init("SequenceId", V::i(1))
        .init("PosX", V::f(43.0f + 260.0f * f32(k)))
        .init("PosY", V::f(470));
  // The clock stands while the start command runs: it jumps on at once.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {40u, 7u, 6u, 8u, 4u, 2u, 3u, 5u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

}  // namespace SubPanelLayouts
