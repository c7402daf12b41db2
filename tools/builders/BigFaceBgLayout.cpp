/*
 * Assembles a small GUI layout in code: one animation with a polygon and three sequences, an
 * instance that plays it, and a flow that starts it.
 */
#include "tools/builders/BigFaceBgLayout.h"

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"

namespace BigFaceBgLayout {

KxGuiBuilder layout(bool picture, bool tinted) {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  auto& a = b.animation(1, "bg");
  a.sequence(0, "still", kSequenceFrames)
      .sequence(1000004, "left", kSequenceFrames)
      .sequence(1000005, "right", kSequenceFrames);
  a.object(100, "root", "cGUIObjRoot");
  a.object(tinted ? 253u : 101u, "face", "cGUIObjPolygon", 0)
      .init("PosX", V::f(-2000))
      .init("PosY", V::f(-2000))
      .init("Size", V::v4(6000, 6000, 0, 0))
      .init("VertexColor", V::v4(255, 255, 255, 255));
  b.instance(3, "frame", "cGUIInstNull");
  // The same id serves the instance and its Execute track below, so the track follows when
  // `picture` is false.
  const u32 instance = picture ? 2u : 5u;
  b.instance(instance, "picture", "cGUIInstAnimation").init("AnimationId", V::i(1)).init("SequenceId", V::i(0));
  // Flow 0 only jumps to flow 1, which plays sequence 0.
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.executeTrack(instance, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

}  // namespace BigFaceBgLayout
