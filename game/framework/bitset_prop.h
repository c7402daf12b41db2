#pragma once
// A bit set whose bits the property editor edits one by one through the
// "Bit" accessor array. Only the object serializer makes these, through the
// registry, for object files that hold one.
#include "engine/core/KxPropertyList.h"

namespace ost {

template <u32 N>
class bitset_prop : public KxObject {
  KX_DECLARE_DTI(bitset_prop)
 public:
  // 64 bits sit in one 64-bit word; every other size in 32-bit words.
  using Word = std::conditional_t<N == 64, u64, u32>;
  static constexpr u32 WORD_BITS = sizeof(Word) * 8;
  static constexpr u32 WORD_NUM = N / WORD_BITS;
  static_assert(N % 32 == 0 && WORD_NUM > 0);

  void registerProperties(KxPropertyList* list) override {
    list->addArrayAccessor<KX_PROP_BOOL>("Bit", this, &bitset_prop::getUIFlag, &bitset_prop::getUINum,
                                         &bitset_prop::setUIFlag, &bitset_prop::setUINum);
  }

  // An index at or past N comes from a file with more elements than the
  // set: it reads 0 and writes nothing.
  bool getUIFlag(u32 index) { return index < N && ((mBits[index / WORD_BITS] >> (index % WORD_BITS)) & 1); }
  void setUIFlag(bool value, u32 index) {
    if (index >= N) return;
    const Word mask = Word(1) << (index % WORD_BITS);
    if (value)
      mBits[index / WORD_BITS] |= mask;
    else
      mBits[index / WORD_BITS] &= ~mask;
  }
  u32 getUINum() { return N; }
  void setUINum(u32) {}  // the size is fixed

  Word mBits[WORD_NUM] = {};
};

template <>
KxDTI bitset_prop<32>::DTI;
template <>
KxDTI bitset_prop<64>::DTI;
template <>
KxDTI bitset_prop<128>::DTI;
template <>
KxDTI bitset_prop<256>::DTI;
template <>
KxDTI bitset_prop<512>::DTI;

}  // namespace ost
