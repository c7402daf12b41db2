#include "engine/network/nNetworkSession.h"

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Session, "nNetwork::Session", KxObject, 0);

namespace nNetwork {

Session::Session() = default;

Session::~Session() {
  close();
  delete mpDatabase;
}

void Session::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr);
  list->addField<KX_PROP_U32>("mUserIndex", this, &mUserIndex);
  list->addField<KX_PROP_U32>("mService", this, &mService);
  list->addField<KX_PROP_CLASSREF>("mpDatabase", this, &mpDatabase);
  list->addField<KX_PROP_CLASS>("mCallback", this, &mCallback);
}

void Session::setup() {
  sNetwork* network = sNetwork::get();
  mpBlockPool = network ? network->getBlockPool() : nullptr;
  if (!mpDatabase) mpDatabase = new SessionDatabase;
}

bool Session::deliver(u32 callbackIndex, s32 route, const void* data, u32 length) {
  const Route* r = mpDatabase ? mpDatabase->getRoute(route) : nullptr;
  const s32 member = r ? r->getMemberIndex() : -1;
  return mCallback.deliver(callbackIndex, route, member, data, length);
}

void Session::setRouteTag(s32 route, u32 tag) {
  if (Member* m = mpDatabase ? mpDatabase->getRouteMember(route) : nullptr) m->setTag(tag);
}

void Session::close() {
  if (mpDatabase) mpDatabase->reset();
  mUserIndex = 0;
  mService = 0;
}

}  // namespace nNetwork
