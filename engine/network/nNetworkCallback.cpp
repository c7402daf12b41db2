#include "engine/network/nNetworkCallback.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nNetwork::Callback, "nNetwork::Callback", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::Callback::Entry, "nNetwork::Callback::Entry", KxObject, 0);

namespace nNetwork {

void Callback::Entry::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mBuffering", this, &mBuffering);
  list->addField<KX_PROP_BOOL>("mRoute", this, &mRoute);
}

void Callback::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_CLASS>("mEntry", this, mEntry, ENTRY_MAX);
}

void Callback::setEntry(u32 index, const MemberCallback* receiver, bool buffering, bool route) {
  if (index >= ENTRY_MAX) return;
  mEntry[index].mpReceiver = receiver;
  mEntry[index].mBuffering = buffering;
  mEntry[index].mRoute = route;
}

bool Callback::deliver(u32 index, s32 route, s32 member, const void* data, u32 length) const {
  if (index >= ENTRY_MAX || !mEntry[index].mpReceiver) return false;
  return mEntry[index].mpReceiver->invoke(mEntry[index].mRoute ? route : member, data, length);
}

void Callback::clearEntry(u32 index) { setEntry(index, nullptr, false, false); }

}  // namespace nNetwork
