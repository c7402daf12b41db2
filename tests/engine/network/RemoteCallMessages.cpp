/*
 * Gives the message classes their type records under cRemoteCall, two of them a property list and
 * one its own byte form, and sets the message marks, which happens only when markTestMessages is
 * called.
 */
#include "tests/engine/network/RemoteCallMessages.h"

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkBitStream.h"

KX_DEFINE_DTI_NAMED(kxnettest::RawCall, "kxnettest::RawCall", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(kxnettest::BigRawCall, "kxnettest::BigRawCall", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(kxnettest::PointerRawCall, "kxnettest::PointerRawCall", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(kxnettest::SerializedCall, "kxnettest::SerializedCall", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(kxnettest::ReferenceCall, "kxnettest::ReferenceCall", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(kxnettest::OwnCall, "kxnettest::OwnCall", cRemoteCall, 0);
KX_DEFINE_DTI_NAMED(kxnettest::UnmarkedCall, "kxnettest::UnmarkedCall", cRemoteCall, 0);

namespace kxnettest {

void SerializedCall::registerProperties(KxPropertyList* list) {
  cRemoteCall::registerProperties(list);
  list->addField<KX_PROP_S32>("mValue", this, &mValue);
  list->addField<KX_PROP_STRING>("mText", this, &mText);
}

void ReferenceCall::registerProperties(KxPropertyList* list) {
  cRemoteCall::registerProperties(list);
  list->addField<KX_PROP_S32>("mValue", this, &mValue);
  list->addField<KX_PROP_CLASSREF>("mpOther", this, &mpOther);
}

bool OwnCall::write(KxStream* stream) {
  nNetwork::BitWriter w(stream);
  // The order of the words is the format, and read takes them back in the same order. The result
  // is taken after the flush, so it covers both words and the flush itself.
  w.writeU32(mFirst);
  w.writeU32(mSecond);
  w.flush();
  return !w.isOverflow();
}

bool OwnCall::read(KxStream* stream) {
  nNetwork::BitReader r(stream);
  // Both fields are overwritten before the error check, so after a false return their old values
  // are gone.
  mFirst = r.readU32();
  mSecond = r.readU32();
  return !r.isError();
}

void markTestMessages() {
  cRemoteCall::markMessage(&RawCall::DTI, true);
  cRemoteCall::markMessage(&BigRawCall::DTI, true);
  // This class has the raw attribute as well, but its mark says false, so the two disagree.
  cRemoteCall::markMessage(&PointerRawCall::DTI, false);
  cRemoteCall::markMessage(&SerializedCall::DTI, false);
  cRemoteCall::markMessage(&ReferenceCall::DTI, false);
  cRemoteCall::markMessage(&OwnCall::DTI, false);
}

}  // namespace kxnettest
