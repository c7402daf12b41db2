#include "engine/network/nNetworkSession.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/nNetworkTransport.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Session, "nNetwork::Session", KxObject, 0);

namespace nNetwork {

Session::Session() { mCallback.setEntry(3, &mSystemReceiver, false, false); }

Session::~Session() {
  close();
  mTagChecker.release();
  delete mpConnect;
  mpConnect = nullptr;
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
  list->addField<KX_PROP_CLASSREF>("mpConnect", this, &mpConnect);
  list->addField<KX_PROP_CLASSREF>("mpTransport", this, &mpTransport);
  list->addField<KX_PROP_CLASS>("mCallback", this, &mCallback);
}

void Session::setup() {
  sNetwork* network = sNetwork::get();
  mpBlockPool = network ? network->getBlockPool() : nullptr;
  mCallback.setOwner(this);
  mTagChecker.setOwner(this);
  if (!mpDatabase) mpDatabase = new SessionDatabase;
  if (!mpTransport) {
    // Members only, one extra copy; and the system protocol, which takes
    // peers that are not members yet.
    mpTransport = new Transport;
    mpTransport->setProtocol(0, new ProtocolStandard(false, 1));
    mpTransport->setProtocol(3, new ProtocolStandard(true, 0));
    mpTransport->setOwner(this);
  }
  if (!mpConnect) {
    mpConnect = new Connect;
    mpConnect->setup(this);
  }
}

void Session::updateTransport() {
  if (mpTransport) mpTransport->update();
}

void Session::sendDatagram(s32 peerId, const void* data, u32 length) {
  if (mpConnect) mpConnect->sendDatagram(peerId, data, length);
}

void Session::send(const void* data, u32 length, s32 destination, u32 flags, u32 callbackIndex) {
  if (!mpDatabase || !mpTransport) return;
  const u32 tag = 0;
  if (flags & 0x20) {
    if (destination >= 0 && destination < s32(SessionDatabase::ROUTE_MAX))
      mpTransport->send(data, length, destination, flags, callbackIndex, tag);
    return;
  }
  const s32 own = mpDatabase->getOwnIndex();
  if (!mpDatabase->isJoined()) {
    if (destination == 128 || destination == 64) mCallback.push(callbackIndex, -1, -1, data, length);
    return;
  }
  bool local = false;
  for (s32 m = 0; m < s32(SessionDatabase::MEMBER_MAX); ++m) {
    if (!isDestination(m, destination)) continue;
    if (m == own) {
      local = true;
      continue;
    }
    const s32 route = mpDatabase->getMemberRoute(m);
    if (route >= 0) mpTransport->send(data, length, route, flags, callbackIndex, tag);
  }
  if (local) mCallback.push(callbackIndex, -1, own, data, length);
}

bool Session::deliver(u32 callbackIndex, s32 route, const void* data, u32 length) {
  const Route* r = mpDatabase ? mpDatabase->getRoute(route) : nullptr;
  // Route -1 is the own member's data to itself.
  const s32 member = r ? r->getMemberIndex() : (route < 0 && mpDatabase ? mpDatabase->getOwnIndex() : -1);
  return mCallback.push(callbackIndex, route, member, data, length);
}

void Session::setRouteTag(s32 route, u32 tag) {
  if (Member* m = mpDatabase ? mpDatabase->getRouteMember(route) : nullptr) m->setTag(tag);
}

bool Session::isDestination(s32 member, s32 destination) const {
  if (!mpDatabase || !mpDatabase->isMemberValid(member)) return false;
  const s32 own = mpDatabase->getOwnIndex();
  if (destination == 64) return member == own;
  if ((destination & 0x40) && member == own) return false;
  if (destination >= 0 && destination <= 63) return destination == member;
  return (destination & 0x80) != 0;
}

void Session::sendSystemMessage(s32 destination, cRemoteCall* message) {
  if (!mpDatabase || !message) return;
  u8 buffer[1024];
  KxMemoryStream stream(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
  if (!cRemoteCall::encode(&stream, message)) return;
  const u32 length = stream.getPosition();
  const s32 own = mpDatabase->getOwnIndex();
  bool local = false;
  for (s32 m = 0; m < s32(SessionDatabase::MEMBER_MAX); ++m) {
    if (!isDestination(m, destination)) continue;
    if (m == own) {
      local = true;
      continue;
    }
    const s32 route = mpDatabase->getMemberRoute(m);
    if (route >= 0 && mpTransport) mpTransport->send(buffer, length, route, 0x10, 3, 0);
  }
  if (local) mCallback.push(3, -1, own, buffer, length);
}

void Session::updateConnections() {
  if (mpConnect) mpConnect->update();
  mCallback.update();
  mCallback.updateRates();
}

void Session::receiveSystemMessage(s32 member, const void* data, u32 length) {
  if (!data) return;
  KxMemoryStream stream(const_cast<void*>(data), length, KxMemoryStream::READABLE);
  cRemoteCall* message = cRemoteCall::decode(&stream);
  if (!message) return;
  if (message->getDTI() == &RpcNetSystem_Leave::DTI && mpDatabase) {
    if (Route* r = mpDatabase->getRoute(mpDatabase->getMemberRoute(member))) r->setError(0x8001003cu);
  }
  mTagChecker.receive(member, message);
  delete message;
}

void Session::close() {
  if (mpConnect) {
    mpConnect->dropAllRoutes();
    mpConnect->releasePeerToPeer();
  }
  if (mpDatabase) mpDatabase->reset();
  mUserIndex = 0;
  mService = 0;
}

}  // namespace nNetwork
