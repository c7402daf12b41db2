#include "engine/network/nNetworkSessionDatabase.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nNetwork::SessionDatabase, "nNetwork::SessionDatabase", KxObject, 0);

namespace nNetwork {

SessionDatabase::SessionDatabase() {
  mSessionInfoView.setPointer(&mSessionInfo);
  mSearchResultView.setPointer(&mSearchResults);
}

void SessionDatabase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mMemberCount", this, &mMemberCount);
  list->addArray<KX_PROP_CLASS>("MEMBER LIST", this, mMember, MEMBER_MAX);
  list->addArray<KX_PROP_CLASS>("ROUTE LIST", this, mRoute, ROUTE_MAX);
  list->addField<KX_PROP_U32>("BroadcastSendRate", this, &mBroadcastSend.mRate);
  list->addField<KX_PROP_U32>("BroadvastRecvRate", this, &mBroadcastRecv.mRate);
  list->addField<KX_PROP_U32>("mSelfKey", this, &mSelfKey);
  list->addField<KX_PROP_CLASS>("SESSION INFO", this, &mSessionInfoView);
  list->addField<KX_PROP_CLASS>("SEARCH RESULT LIST", this, &mSearchResultView);
}

Member* SessionDatabase::getRouteMember(s32 route) {
  Route* r = getRoute(route);
  return r ? getMember(r->getMemberIndex()) : nullptr;
}

s32 SessionDatabase::getMemberRoute(s32 member) {
  Member* m = getMember(member);
  return m && getRoute(m->getRouteIndex()) ? m->getRouteIndex() : -1;
}

s32 SessionDatabase::findRouteByKey(u32 key) const {
  if (key == 0) return -1;
  for (u32 i = 0; i < ROUTE_MAX; ++i)
    if (mRoute[i].isInUse() && mRoute[i].getRouteKey() == key) return s32(i);
  return -1;
}

s32 SessionDatabase::findRouteById(const u8* id, u32 length) const {
  if (!id || length == 0 || length > KxNetUniqueId::DATA_SIZE) return -1;
  u8 full[KxNetUniqueId::DATA_SIZE] = {};
  std::memcpy(full, id, length);
  // An id of zeros is what a route without one holds: it names nothing.
  bool zero = true;
  for (u8 b : full) zero = zero && b == 0;
  if (zero) return -1;
  for (u32 i = 0; i < ROUTE_MAX; ++i) {
    if (!mRoute[i].isInUse()) continue;
    const KxNetUniqueId& peer = mRoute[i].getPeerUniqueId();
    if (peer.getBuffer() && peer.getBufferSize() >= sizeof full && std::memcmp(peer.getBuffer(), full, sizeof full) == 0)
      return s32(i);
  }
  return -1;
}

s32 SessionDatabase::findRouteByPeer(s32 peerId) const {
  if (peerId < 0) return -1;
  for (u32 i = 0; i < ROUTE_MAX; ++i)
    if (mRoute[i].isInUse() && mRoute[i].getPeerId() == peerId) return s32(i);
  return -1;
}

void SessionDatabase::setOwnId(const void* id, u32 length) {
  std::memset(mOwnId, 0, sizeof mOwnId);
  if (id) std::memcpy(mOwnId, id, length < sizeof mOwnId ? length : sizeof mOwnId);
}

bool SessionDatabase::isRefusedKey(u32 key) const {
  for (u32 i = 0; i < mRefusedCount; ++i)
    if (mRefusedKey[i] == key) return true;
  return false;
}

bool SessionDatabase::takeRouteKey(s32 route, u32 key, const u8* id) {
  Route* r = getRoute(route);
  if (!r) return false;
  if (key == 0 || findRouteByKey(key) >= 0 || isRefusedKey(key)) {
    r->setError(ROUTE_ERROR_UNRESPONSIVE);
    return false;
  }
  r->setRouteKey(key);
  if (id) std::memcpy(r->getReceivedIdBytes(), id, KxNetUniqueId::DATA_SIZE);
  return true;
}

void SessionDatabase::setMemberValid(s32 index, bool valid) {
  if (index < 0 || u32(index) >= MEMBER_MAX) return;
  if (valid)
    mValidMask |= 1u << index;
  else
    mValidMask &= ~(1u << index);
}

void SessionDatabase::addUnconfirmedId(u32 id) {
  mUnconfirmed[mUnconfirmedIndex] = id;
  mUnconfirmedIndex = (mUnconfirmedIndex + 1) % UNCONFIRMED_MAX;
}

void SessionDatabase::addRefusedKey(u32 key) {
  if (mRefusedCount < REFUSED_KEY_MAX && !isRefusedKey(key)) mRefusedKey[mRefusedCount++] = key;
}

}  // namespace nNetwork
