#include "tools/builders/SubPanelLayouts.h"

#include <string>

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"

namespace SubPanelLayouts {

KxGuiBuilder choiceLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto& a = b.animation(1, "answer");
  for (u32 seq : {1u, 2u, 3u, 5u, 7u, 10006u, 10009u, 10012u, 1000000u, 1000001u, 1000002u})
    a.sequence(seq, "s" + std::to_string(seq), seq == 1 || seq == 5 || seq == 7 || seq >= 10006 ? 1 : 4);
  a.object(1, "root", "cGUIObjRoot");
  a.object(2, "plate", "cGUIObjPolygon", 0)
      .init("PosX", V::f(-kAnswerWidth / 2))
      .init("PosY", V::f(-kAnswerHeight / 2))
      .init("Size", V::v4(kAnswerWidth, kAnswerHeight, 0, 0))
      .init("VertexColor", V::v4(60, 60, 90, 255));
  a.object(4, "label4", "cGUIObjMessage", 0).init("Size", V::v4(560, 32, 0, 0));
  a.object(34, "label34", "cGUIObjMessage", 0).init("Size", V::v4(560, 32, 0, 0));
  b.instance(5, "answers", "cGUIInstNull").init("PosX", V::f(kChoiceX)).init("PosY", V::f(kChoiceY));
  b.instance(3, "answer0", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(10012));
  b.instance(8, "spare", "cGUIInstNull", 0);
  // The clock stands while the start command runs: it jumps on at once.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {5u, 3u, 8u}) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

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
  b.instance(4, "left", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(2))
      .init("SequenceId", V::i(1))
      .init("PosX", V::f(-160));
  b.instance(5, "right", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(2))
      .init("SequenceId", V::i(1))
      .init("PosX", V::f(160));
  // The clock stands while the start command runs: it jumps on at once.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  for (u32 id : {6u, 2u, 8u, 4u, 5u})
    b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

}  // namespace SubPanelLayouts
