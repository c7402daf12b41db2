// The font filter interface: the base is never made, a concrete filter is
// made through its own record and lists its parameters through slot 6, and
// the batch capacities follow the copy count.
#include "engine/gui/cGUIFontFilter.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

namespace {

// Stands in for a filter a layout could use: a record makes it by name of its class, and its two
// public fields are exactly what the property list exposes, so a test can check the list and
// change the copy count directly.
class tCopyFilter : public cGUIFontFilter {
  KX_DECLARE_DTI(tCopyFilter)
 public:
  void registerFilterProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_F32>("Offset", this, &mOffset);
    list->addField<KX_PROP_U32>("Copies", this, &mCopies);
  }
  bool isValid() const override { return true; }
  // Read afresh on a call, so a test may change mCopies between two countVertices calls on the
  // same filter.
  u32 getCopyNum() const override { return mCopies; }

  f32 mOffset = 1.5f;
  u32 mCopies = 2;
};
KX_DEFINE_DTI(tCopyFilter, cGUIFontFilter, 0);

// A batch element with just its quad count set. The field holds 16 bits, so 0xffff is the largest
// count that arrives here uncut.
nGUI::MessageElement batchOf(u32 quads) {
  nGUI::MessageElement e;
  e.init(nGUI::ELEMENT_DRAW_BATCH);
  e.payload.batch.quadCapacity = u16(quads);
  return e;
}

}  // namespace

TEST(cGUIFontFilter, TheBaseRecordCreatesNone) {
  const KxDTI* record = KxDTI::findByName("cGUIFontFilter");
  ASSERT_EQ(record, &cGUIFontFilter::DTI);
  // The abstract flag goes with a null result from newInstance; a caller that makes filters from a
  // record has to expect that.
  EXPECT_EQ(record->getClassFlags(), u32(KX_DTI_ABSTRACT));
  EXPECT_EQ(record->newInstance(), nullptr);
  EXPECT_EQ(record->getCategory(), 20u);
}

TEST(cGUIFontFilter, AConcreteFilterIsMadeByItsRecordAndListsItsParameters) {
  KxObject* object = tCopyFilter::DTI.newInstance();
  cGUIFontFilter* filter = kxCast<cGUIFontFilter>(object);
  ASSERT_NE(filter, nullptr);
  filter->setFilterId(12);
  EXPECT_EQ(filter->getFilterId(), 12u);
  KxPropertyList list;
  filter->registerProperties(&list);
  // Exactly two: registerProperties reaches registerFilterProperties, and the base adds no entry
  // of its own.
  ASSERT_EQ(list.getCount(), 2u);
  EXPECT_STREQ(list.getProperty(0)->getName(), "Offset");
  EXPECT_STREQ(list.getProperty(1)->getName(), "Copies");
  delete object;
}

TEST(cGUIFontFilter, TheBaseAnswersAsAFilterThatCannotDraw) {
  tCopyFilter concrete;
  cGUIFontFilter& base = concrete;
  EXPECT_TRUE(base.isValid());
  EXPECT_EQ(base.getCopyNum(), 2u);
  // The base's own answers, through a filter that keeps them.
  struct tPlain : cGUIFontFilter {} plain;
  EXPECT_FALSE(plain.isValid());
  EXPECT_TRUE(plain.keepsBaseText());
  EXPECT_FALSE(plain.isPerLine());
  EXPECT_EQ(plain.getCopyNum(), 1u);
  EXPECT_EQ(plain.getTechnique(), 1u);
}

TEST(cGUIFontFilter, BatchCapacitiesFollowTheCopies) {
  struct Case {
    u32 quads, copies;
    u16 vertices, indices;
  };
  // A quad takes four vertices, and the strip six indices a quad less two: 3 quads x 2 copies give
  // 6 x 4 = 24 and 6 x 6 - 2 = 34. When the counts do not fit, both capacities become 0; in the
  // last row 2 x 0x80000000 would wrap to 0 in 32 bits.
  const Case cases[] = {
      {3, 1, 12, 16},
      {3, 2, 24, 34},
      {1, 5, 20, 28},
      {0, 2, 0, 0},          // no quads, no strip
      {0xffff, 1, 0, 0},     // more than 16 bits can count
      {2, 0x80000000, 0, 0},
  };
  tCopyFilter filter;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quads << " quads x " << c.copies);
    filter.mCopies = c.copies;
    nGUI::MessageElement batch = batchOf(c.quads);
    filter.countVertices(&batch);
    EXPECT_EQ(batch.payload.batch.vertexCapacity, c.vertices);
    EXPECT_EQ(batch.payload.batch.indexCapacity, c.indices);
  }
  // Only batches are counted.
  nGUI::MessageElement line;
  line.init(nGUI::ELEMENT_DRAW_LINE);
  filter.countVertices(&line);
  // Null is accepted and ignored; the line element above must keep the null pointer its init gave
  // it.
  filter.countVertices(nullptr);
  EXPECT_EQ(line.payload.drawLine.line, nullptr);
}
