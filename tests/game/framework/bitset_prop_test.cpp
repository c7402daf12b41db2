// The editable bit sets: registry records, storage per size, the "Bit"
// accessor array, and an object file with more elements than the set holds.
#include "game/framework/bitset_prop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

namespace {

template <u32 N>
void checkSize(const char* name) {
  SCOPED_TRACE(name);
  const KxDTI* record = KxDTI::findByName(name);
  ASSERT_EQ(record, &ost::bitset_prop<N>::DTI);
  EXPECT_EQ(record->getParent(), &KxObject::DTI);
  std::unique_ptr<KxObject> made(record->newInstance());
  auto* set = static_cast<ost::bitset_prop<N>*>(made.get());
  ASSERT_NE(set, nullptr);
  for (auto w : set->mBits) EXPECT_EQ(w, 0u);

  KxPropertyList list;
  set->registerProperties(&list);
  ASSERT_EQ(list.getCount(), 1u);
  KxProperty* bit = list.findProperty(KX_PROP_BOOL, "Bit");
  ASSERT_NE(bit, nullptr);
  EXPECT_EQ(bit->getArrayCount(), N);
  bit->setArrayCount(N * 2);  // the size is fixed
  EXPECT_EQ(bit->getArrayCount(), N);
  bit->setIndex(N - 1);
  bit->setBool(true);
  EXPECT_TRUE(set->getUIFlag(N - 1));
  set->setUIFlag(true, 33);
  // Bit 33 is bit 33 of the one 64-bit word, else bit 1 of the second 32-bit word.
  if constexpr (N == 64)
    EXPECT_EQ(set->mBits[0], 1ull << 33 | 1ull << 63);
  else if constexpr (N > 32)
    EXPECT_EQ(set->mBits[1], 1u << 1);
  else
    EXPECT_EQ(set->mBits[0], 1u << 31) << "index 33 is past the set";
  set->setUIFlag(false, N - 1);
  EXPECT_FALSE(set->getUIFlag(N - 1));
  // Indices from a file: past the set nothing is read or written.
  ost::bitset_prop<N> before = *set;
  set->setUIFlag(true, N);
  set->setUIFlag(true, 0xffffffffu);
  EXPECT_EQ(std::memcmp(before.mBits, set->mBits, sizeof before.mBits), 0);
  EXPECT_FALSE(set->getUIFlag(N));
}

}  // namespace

TEST(bitset_prop, EverySizeIsRegisteredAndEditsItsBitsThroughTheBitArray) {
  checkSize<32>("bitset_prop<32>");
  checkSize<64>("bitset_prop<64>");
  checkSize<128>("bitset_prop<128>");
  checkSize<256>("bitset_prop<256>");
  checkSize<512>("bitset_prop<512>");
}

// A file written from a 128-bit set under the 32-bit set's class: its
// elements past 31 have nowhere to go.
TEST(bitset_prop, AnObjectFileWithMoreElementsThanTheSetIgnoresTheRest) {
  ost::bitset_prop<128> wide;
  wide.setUIFlag(true, 3);
  wide.setUIFlag(true, 40);
  wide.setUIFlag(true, 127);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer writer;
  ASSERT_TRUE(writer.saveXfs(&out, 0, &wide, KxSerializer::MODE_NORMAL, &ost::bitset_prop<32>::DTI));

  KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  KxSerializer reader;
  std::unique_ptr<KxObject> read(reader.loadXfs(&in, 0, nullptr));
  auto* narrow = kxCast<ost::bitset_prop<32>>(read.get());
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->mBits[0], 1u << 3);
}
