/*
 * Checks how an input layout turns packed element descriptions into GL attribute types, component
 * counts, normalisation, offsets and a stride. Attributes are then found by the CRC of their
 * semantic name. GL serves only for its type constants, so these tests make no GL calls.
 */
#include "engine/render/nDrawInputLayout.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

using nDraw::InputElement;
using nDraw::InputLayout;

TEST(nDrawInputLayout, StrideAndAttributes) {
  const InputElement elements[] = {
      {"Position", InputElement::pack(0, 1, 3, 0), 0},
      {"Color", InputElement::pack(0, 11, 1, 12), 0},
  };
  auto* layout = new InputLayout(elements, 2);
  // Three floats take bytes 0 to 11 and the colour bytes 12 to 15, hence 16.
  EXPECT_EQ(layout->getStride(), 16u);
  EXPECT_EQ(layout->getElementCount(), 2u);
  const nDraw::InputAttribute* colour = layout->findAttribute(calcCrc32("Color", 0xFFFFFFFFu));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->glType, u32(GL_UNSIGNED_BYTE));
  EXPECT_EQ(colour->getComponents(), 4u);  // a packed colour is four bytes
  EXPECT_TRUE(colour->isNormalised());
  EXPECT_EQ(colour->getOffset(), 12u);
  const nDraw::InputAttribute* position = layout->findAttribute(calcCrc32("Position", 0xFFFFFFFFu));
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->glType, u32(GL_FLOAT));
  EXPECT_EQ(position->getComponents(), 3u);
  EXPECT_FALSE(position->isNormalised());
  // A hash that matches no element gives null, so callers must check the result.
  EXPECT_EQ(layout->findAttribute(0x12345678u), nullptr);
  delete layout;
}

TEST(nDrawInputLayout, SemanticIndexJoinsTheName) {
  const InputElement elements[] = {
      {"TexCoord", InputElement::pack(0, 1, 2, 0), 0},
      {"TexCoord", InputElement::pack(1, 6, 2, 8), 0},
  };
  auto* layout = new InputLayout(elements, 2);
  const nDraw::InputAttribute* t0 = layout->findAttribute(calcCrc32("TexCoord", 0xFFFFFFFFu));
  // Index 0 leaves the name as it is, while index 1 is appended to it before hashing.
  const nDraw::InputAttribute* t1 = layout->findAttribute(calcCrc32("TexCoord1", 0xFFFFFFFFu));
  ASSERT_NE(t0, nullptr);
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(t1->getOffset(), 8u);
  EXPECT_EQ(t1->glType, u32(GL_UNSIGNED_SHORT));
  EXPECT_TRUE(t1->isNormalised());
  // The second pair starts at 8 and takes two 2-byte shorts: 8 + 4 = 12.
  EXPECT_EQ(layout->getStride(), 12u);
  delete layout;
}

// The stride is the end of the element rounded up to four bytes: three shorts end at 6 and give 8,
// and two shorts at offset 2 do the same. Types 12 to 14 have no GL type yet still count towards
// the stride, while type 0 adds nothing to its offset.
TEST(nDrawInputLayout, ElementTypeTable) {
  struct Case {
    u32 type, components, offset, glType, stride;
    bool normalised;
  } cases[] = {
      {1, 4, 0, GL_FLOAT, 16, false},         {2, 3, 0, GL_SHORT, 8, false},
      {3, 1, 0, GL_SHORT, 4, false},          {4, 2, 2, GL_UNSIGNED_SHORT, 8, false},
      {5, 2, 0, GL_SHORT, 4, true},           {7, 3, 0, GL_BYTE, 4, false},
      {8, 4, 0, GL_UNSIGNED_BYTE, 4, false},  {9, 1, 0, GL_BYTE, 4, true},
      {10, 4, 4, GL_UNSIGNED_BYTE, 8, true},  {12, 1, 0, 0, 4, false},
      {13, 3, 0, 0, 4, false},                {14, 2, 0, 0, 8, false},
      {0, 2, 8, 0, 8, false},
  };
  for (const Case& c : cases) {
    // A layout of one element makes the stride depend on this case alone.
    const InputElement e = {"A", InputElement::pack(0, c.type, c.components, c.offset), 0};
    InputLayout* layout = new InputLayout(&e, 1);
    const nDraw::InputAttribute& a = layout->getAttributes()[0];
    EXPECT_EQ(a.glType, c.glType) << c.type;
    EXPECT_EQ(a.isNormalised(), c.normalised) << c.type;
    EXPECT_EQ(layout->getStride(), c.stride) << c.type;
    delete layout;
  }
  // A null element array is accepted with a count of zero.
  InputLayout* empty = new InputLayout(nullptr, 0);
  EXPECT_EQ(empty->getStride(), 0u);
  EXPECT_EQ(empty->findAttribute(0), nullptr);
  delete empty;
}

}  // namespace
