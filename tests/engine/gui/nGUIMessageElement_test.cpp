// Message elements: a record from the pool starts clear whatever it held,
// and a kind changes in place.
#include "engine/gui/nGUIMessageElement.h"

#include <gtest/gtest.h>

#include <cstring>

using nGUI::MessageElement;

TEST(nGUIMessageElement, InitClearsEverythingButTheKind) {
  MessageElement other;
  MessageElement e;
  // Fills the record with stale bytes, as a reused one would have. A field that init forgets then
  // shows up as 0xa5 and not as a zero that was there by luck.
  std::memset(static_cast<void*>(&e), 0xa5, sizeof e);
  e.next = &other;
  e.init(nGUI::ELEMENT_USER);
  EXPECT_EQ(e.next, nullptr);
  EXPECT_EQ(e.getKind(), u32(nGUI::ELEMENT_USER));
  EXPECT_EQ(e.getFlags(), 0u);
  const u8* payload = reinterpret_cast<const u8*>(&e.payload);
  // Going byte by byte also covers the payload's other layouts and any padding, which checks of
  // named fields would miss.
  for (size_t i = 0; i < sizeof e.payload; ++i) ASSERT_EQ(payload[i], 0) << "payload byte " << i;
  EXPECT_EQ(e.payload.user.userData, nullptr);
  EXPECT_EQ(e.payload.user.source, nullptr);
}

TEST(nGUIMessageElement, AChosenWrapBecomesACharInPlace) {
  MessageElement wrap, after;
  wrap.init(nGUI::ELEMENT_WRAP);
  after.init(nGUI::ELEMENT_CHAR);
  wrap.next = &after;
  wrap.payload.wrap.hyphen = 1;
  wrap.setFlag(nGUI::ELEMENT_FLAG_VISIBLE);
  // Only the kind may change here: the link and the flags have to survive, so that the list need
  // not be rebuilt.
  wrap.setKind(nGUI::ELEMENT_CHAR);
  EXPECT_EQ(wrap.getKind(), u32(nGUI::ELEMENT_CHAR));
  EXPECT_TRUE(wrap.isGlyph());
  EXPECT_EQ(wrap.next, &after);
  EXPECT_TRUE(wrap.isFlag(nGUI::ELEMENT_FLAG_VISIBLE));
  // Flags never reach the kind byte.
  wrap.setFlag(0xff | nGUI::ELEMENT_FLAG_REVERT);
  // Kind and flags share one word with the kind in the low eight bits, so both setFlag and
  // clearFlag must mask those bits out of their argument.
  EXPECT_EQ(wrap.getKind(), u32(nGUI::ELEMENT_CHAR));
  wrap.clearFlag(nGUI::ELEMENT_FLAG_VISIBLE | 0xff);
  EXPECT_EQ(wrap.getKind(), u32(nGUI::ELEMENT_CHAR));
  EXPECT_EQ(wrap.getFlags(), u32(nGUI::ELEMENT_FLAG_REVERT));
}

TEST(nGUIMessageElement, ADrawBatchPacksItsStartTechniqueAndChannel) {
  MessageElement e;
  e.init(nGUI::ELEMENT_DRAW_BATCH);
  MessageElement::DrawBatch& b = e.payload.batch;
  // 0x3ffffff sets all 26 bits of the start, so an overlap with the technique or the channel would
  // show.
  b.setVertexStart(0x3ffffff);
  b.setTechnique(5);
  b.setChannel(7);
  EXPECT_EQ(b.getVertexStart(), 0x3ffffffu);
  EXPECT_EQ(b.getTechnique(), 5u);
  EXPECT_EQ(b.getChannel(), 7u);
  b.setVertexStart(0x4000001);  // 26 bits: the rest is cut, the neighbours stay
  EXPECT_EQ(b.getVertexStart(), 1u);
  EXPECT_EQ(b.getTechnique(), 5u);
  EXPECT_EQ(b.getChannel(), 7u);
}
