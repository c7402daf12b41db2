/*
 * Assembles small GUI layouts in a KxGuiBuilder: an animation with sequences and objects, then
 * instances that can refer to it by AnimationId and SequenceId. Each layout ends with foreverFlow,
 * which needs the ids of the instances just added. The builder is returned rather than file bytes,
 * so a caller can go on changing the layout.
 */
#include "tools/builders/PictureLayouts.h"

#include "engine/gui/nGUITrack.h"
#include "engine/gui/rGUI.h"

namespace PictureLayouts {

namespace {

using V = KxGuiBuilder::Value;

// The start command jumps to a play that never ends, so the clock runs.
void foreverFlow(KxGuiBuilder& b, const std::vector<u32>& instances) {
  b.flow(0, "start", nGUI::FLOW_JUMP, 1);
  b.flow(1, "main", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  // Each listed instance gets an Execute track with a single key at frame 0, set to true.
  for (u32 id : instances) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
}

}  // namespace

KxGuiBuilder eventcutLayout(f32 width, f32 height) {
  KxGuiBuilder b;
  for (u32 slot = 17; slot <= 24; ++slot) b.textureWithoutFile(slot, "cut" + std::to_string(slot));
  auto& a = b.animation(1, "picture");
  for (u32 id = 1000000; id <= 1000007; ++id) a.sequence(id, "k" + std::to_string(id - 1000000), 10);
  a.object(100, "root", "cGUIObjRoot");
  a.object(6, "picture", "cGUIObjTexture", 0)
      .init("Size", V::v4(width, height, 0, 0))
      .init("TextureId", V::i(17));
  b.instance(3, "root", "cGUIInstNull");
  // The parent argument 0 is the place of the first instance added, not an id: the root's id is 3.
  // Adding another instance before the root would hang the picture elsewhere.
  b.instance(2, "picture", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1000000));
  foreverFlow(b, {3, 2});
  return b;
}

KxGuiBuilder thumbnailLayout(u32 frames) {
  KxGuiBuilder b;
  b.textureWithoutFile(20, "item");
  auto& a = b.animation(1, "item");
  for (u32 id = 1000006; id <= 1000011; ++id) a.sequence(id, "s" + std::to_string(id), frames);
  a.object(100, "root", "cGUIObjRoot");
  a.object(2, "picture", "cGUIObjTexture", 0).init("Size", V::v4(32, 32, 0, 0)).init("TextureId", V::i(20));
  b.instance(4, "root", "cGUIInstNull");
  // Starts on the fourth of the six sequences, 1000006 to 1000011.
  b.instance(2, "picture", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1000009));
  foreverFlow(b, {4, 2});
  return b;
}

KxGuiBuilder captionLayout(const std::string& messageClass) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "caption");
  a.sequence(1, "plain", 10).sequence(1000000, "decision", 10);
  a.object(100, "root", "cGUIObjRoot");
  a.object(4, "text_jpn", messageClass, 0).init("Size", V::v4(200, 20, 0, 0));
  a.object(26, "text", messageClass, 0).init("Size", V::v4(200, 20, 0, 0));
  b.instance(5, "pos", "cGUIInstNull");
  b.instance(3, "caption", "cGUIInstAnimation", 0).init("AnimationId", V::i(1)).init("SequenceId", V::i(1));
  foreverFlow(b, {5, 3});
  return b;
}

KxGuiBuilder demoLayout(const std::vector<u32>& sequenceIds, u32 frames, bool withNull, const std::string& demoClass) {
  KxGuiBuilder b;
  auto& a = b.animation(1, "demo");
  for (u32 id : sequenceIds) a.sequence(id, "p" + std::to_string(id), frames);
  a.object(100, "root", "cGUIObjRoot");
  a.object(101, "page", "cGUIObjPolygon", 0).init("Size", V::v4(32, 32, 0, 0));
  std::vector<u32> ids;
  u32 parent = KxGuiBuilder::NONE;
  // Without the null, the demo instance has no parent and is the flow's one target.
  if (withNull) {
    b.instance(10, "Null", "cGUIInstNull");
    parent = 0;
    ids.push_back(10);
  }
  auto& demo = b.instance(11, "i_demo", demoClass, parent);
  // Other classes get neither id, and an empty id list leaves SequenceId unset, as there is no
  // first sequence to name.
  if (demoClass == "cGUIInstAnimation") {
    demo.init("AnimationId", V::i(1));
    if (!sequenceIds.empty()) demo.init("SequenceId", V::i(s32(sequenceIds[0])));
  }
  ids.push_back(11);
  foreverFlow(b, ids);
  return b;
}

}  // namespace PictureLayouts
