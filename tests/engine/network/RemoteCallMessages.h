#pragma once
// Message classes of the remote-call tests and the fuzz target, one of each
// body form, and the ones that must be refused.
#include "engine/core/KxString.h"
#include "engine/network/cRemoteCall.h"

namespace kxnettest {

// Plain values without padding, raw form.
class RawCall : public cRemoteCall {
  KX_DECLARE_DTI(RawCall)
 public:
  RawCall() { mAttribute = ATTRIBUTE_RAW; }
  s32 mA = 5;
  f32 mB = 1.5f;
  u8 mC[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u32 mD = 0;
};
static_assert(sizeof(RawCall) == 32, "no padding bytes");

// Raw form, but larger than the raw buffer.
class BigRawCall : public cRemoteCall {
  KX_DECLARE_DTI(BigRawCall)
 public:
  BigRawCall() { mAttribute = ATTRIBUTE_RAW; }
  u8 mBytes[1100] = {};
};

// Raw form, but marked a message without plain values.
class PointerRawCall : public cRemoteCall {
  KX_DECLARE_DTI(PointerRawCall)
 public:
  PointerRawCall() { mAttribute = ATTRIBUTE_RAW; }
  const char* mpText = "kept";
};

// The serializer's form: a number and a text.
class SerializedCall : public cRemoteCall {
  KX_DECLARE_DTI(SerializedCall)
 public:
  SerializedCall() { mAttribute = ATTRIBUTE_SERIALIZER; }
  void registerProperties(KxPropertyList* list) override;
  s32 mValue = 0;
  KxString mText;
};

// The default body (the serializer's form) with an object reference.
class ReferenceCall : public cRemoteCall {
  KX_DECLARE_DTI(ReferenceCall)
 public:
  void registerProperties(KxPropertyList* list) override;
  s32 mValue = 0;
  KxObject* mpOther = nullptr;
};

// Its own body: two big-endian words.
class OwnCall : public cRemoteCall {
  KX_DECLARE_DTI(OwnCall)
 public:
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  u32 mFirst = 0;
  u32 mSecond = 0;
};

// Not marked as a message.
class UnmarkedCall : public cRemoteCall {
  KX_DECLARE_DTI(UnmarkedCall)
 public:
  UnmarkedCall() { mAttribute = ATTRIBUTE_RAW; }
  s32 mValue = 0;
};

// Marks the classes above (all but UnmarkedCall); safe to call again.
void markTestMessages();

}  // namespace kxnettest
