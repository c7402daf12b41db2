#include "engine/network/nNetworkSession.h"

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkTransport.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Session, "nNetwork::Session", KxObject, 0);

namespace nNetwork {

Session::Session() = default;

Session::~Session() {
  close();
  if (mpTransport) {
    for (s32 r = 0; r < s32(SessionDatabase::ROUTE_MAX); ++r) mpTransport->resetRoute(r);
    for (u32 slot = 0; slot < Transport::SLOT_MAX; ++slot) {
      delete mpTransport->getProtocol(slot);
      mpTransport->setProtocol(slot, nullptr);
    }
    delete mpTransport;
  }
  delete mpDatabase;
}

void Session::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr);
  list->addField<KX_PROP_U32>("mUserIndex", this, &mUserIndex);
  list->addField<KX_PROP_U32>("mService", this, &mService);
  list->addField<KX_PROP_CLASSREF>("mpDatabase", this, &mpDatabase);
  list->addField<KX_PROP_CLASSREF>("mpTransport", this, &mpTransport);
  list->addField<KX_PROP_CLASS>("mCallback", this, &mCallback);
}

void Session::setup() {
  sNetwork* network = sNetwork::get();
  mpBlockPool = network ? network->getBlockPool() : nullptr;
  if (!mpDatabase) mpDatabase = new SessionDatabase;
  if (!mpTransport) {
    // Members only, one extra copy; and the system protocol, which takes
    // peers that are not members yet.
    mpTransport = new Transport;
    mpTransport->setProtocol(0, new ProtocolStandard(false, 1));
    mpTransport->setProtocol(3, new ProtocolStandard(true, 0));
    mpTransport->setOwner(this);
  }
}

void Session::updateTransport() {
  if (mpTransport) mpTransport->update();
}

void Session::sendDatagram(s32, const void*, u32) {}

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
