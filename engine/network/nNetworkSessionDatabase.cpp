/*
 * Keeps the slots, keys and counters of one session and resolves lookups between routes, members
 * and ids. A session begins with setSessionInfo, which zeroes the counts inside the raw record;
 * joinSelf and joinRemote then fill member slots and raise those counts, and leave lowers them. A
 * remote member takes its key and id bytes from what takeRouteKey stored on its route, so the key
 * has to be taken before the join. Indices are plain integers with -1 for none, and getMember and
 * getRoute turn an index out of range into null.
 */
#include "engine/network/nNetworkSessionDatabase.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"

KX_DEFINE_DTI_NAMED(nNetwork::SessionDatabase, "nNetwork::SessionDatabase", KxObject, 0);

namespace nNetwork {

SessionDatabase::SessionDatabase() {
  // The views hold pointers to this object's own fields, and registerProperties lists the views
  // instead of the fields.
  mSessionInfoView.setPointer(&mSessionInfo);
  mSearchResultView.setPointer(&mSearchResults);
}

void SessionDatabase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("SEARCH RESULT LIST", this, &mSearchResultView);
  list->addArray<KX_PROP_CLASS>("MEMBER LIST", this, mMember, MEMBER_MAX);
  list->addArray<KX_PROP_CLASS>("ROUTE LIST", this, mRoute, ROUTE_MAX);
  list->addField<KX_PROP_CLASS>("SESSION INFO", this, &mSessionInfoView);
  list->addField<KX_PROP_U32>("SESSION STATE", this, &mState);
  list->addField<KX_PROP_U32>("BroadcastSendRate", this, &mBroadcastSend.mRate);
  list->addField<KX_PROP_U32>("BroadvastRecvRate", this, &mBroadcastRecv.mRate);
  list->addField<KX_PROP_U32>("mSelfKey", this, &mSelfKey);
}

// The record is a raw byte array, so words go through memcpy and need no alignment. The offset is
// not checked: it must be at most SESSION_RECORD_SIZE - 4, which is 452.
u32 SessionDatabase::recordWord(u32 offset) const {
  u32 v;
  std::memcpy(&v, mSessionRecord + offset, sizeof v);
  return v;
}

void SessionDatabase::setRecordWord(u32 offset, u32 value) { std::memcpy(mSessionRecord + offset, &value, sizeof value); }

// Only the sign of step matters; the size of the change is 1 either way. The member's info must
// already be copied in, because isPrivate picks the second counter.
void SessionDatabase::count(const Member& m, s32 step) {
  auto add = [&](u32 offset) {
    const u32 v = recordWord(offset);
    // A leave without a join must not wrap the count.
    setRecordWord(offset, step < 0 ? (v ? v - 1 : 0) : v + 1);
  };
  add(RECORD_MEMBER_COUNT);
  add(m.isPrivate() ? RECORD_PRIVATE_COUNT : RECORD_PUBLIC_COUNT);
}

void SessionDatabase::setSearchResults(const SearchResultList& results) {
  // A negative count becomes 0 and one above SEARCH_RESULT_MAX is cut to it, so readers can loop
  // to mNum without a check of their own. The loop below copies the unused slots too.
  const s32 n = results.mNum < 0 ? 0 : (results.mNum > s32(SEARCH_RESULT_MAX) ? s32(SEARCH_RESULT_MAX) : results.mNum);
  mSearchResults.mNum = n;
  for (u32 i = 0; i < SEARCH_RESULT_MAX; ++i) mSearchResults.mResult[i] = results.mResult[i];
}

// Data must have ATTACHMENT_SIZE (260) readable bytes, as the whole block is copied whatever the
// content's real length.
void SessionDatabase::setResultAttachment(u32 index, const void* data) {
  if (index >= SEARCH_RESULT_MAX) return;
  if (data)
    std::memcpy(mAttachment[index], data, ATTACHMENT_SIZE);
  else
    std::memset(mAttachment[index], 0, ATTACHMENT_SIZE);
}

void SessionDatabase::setResultPointer(u32 index, void* pointer) {
  if (index < SEARCH_RESULT_MAX) mResultPointer[index] = pointer;
}

const u8* SessionDatabase::getResultAttachment(u32 index) const {
  return index < SEARCH_RESULT_MAX ? mAttachment[index] : nullptr;
}

void SessionDatabase::setSessionInfo(const void* record) {
  if (record)
    std::memcpy(mSessionRecord, record, sizeof mSessionRecord);
  else
    std::memset(mSessionRecord, 0, sizeof mSessionRecord);
  // The counts that came with the record are dropped because the joins count each member again.
  // This has to run before joinSelf: afterwards it would wipe the member just counted.
  setRecordWord(RECORD_MEMBER_COUNT, 0);
  setRecordWord(RECORD_PRIVATE_COUNT, 0);
  setRecordWord(RECORD_PUBLIC_COUNT, 0);
  mBroadcastSend.reset();
  mBroadcastRecv.reset();
}

void SessionDatabase::joinSelf(s32 slot, const KxNetMemberInfo& info) {
  Member* m = getMember(slot);
  if (!m) return;
  // The info goes in first, since isHost and count below read it from the member.
  copyMemberInfo(&m->getInfo(), &info);
  m->setSelf(true);
  m->setTag(1);
  if (m->isHost()) mHostIndex = slot;
  mOwnIndex = slot;
  count(*m, 1);
}

// Fills a free slot and ties it to a route in both directions: the route learns the slot and the
// member learns the route. When the slot is out of range or taken, or no route fits, it returns
// before anything has changed.
void SessionDatabase::joinRemote(s32 slot, const KxNetMemberInfo& info) {
  Member* m = getMember(slot);
  if (!m || m->isValid()) return;
  // The first route that is in use, has no member yet and leads to the same unique id wins; the
  // route < 0 test in the loop condition ends the search there.
  s32 route = -1;
  for (s32 r = 0; r < s32(ROUTE_MAX) && route < 0; ++r)
    if (mRoute[r].isInUse() && mRoute[r].getMemberIndex() < 0 && mRoute[r].getPeerUniqueId().isSameId(&info.mId))
      route = r;
  if (route < 0) return;
  Route& r = mRoute[route];
  r.setMemberIndex(slot);
  copyMemberInfo(&m->getInfo(), &info);
  if (m->isHost()) mHostIndex = slot;
  m->setRouteIndex(route);
  m->setSelf(false);
  // Key and id bytes are copied as they stand now; a key the route takes later does not reach the
  // member through this method.
  m->setId(r.getRouteKey());
  m->setNewbie(true);
  std::memcpy(m->getUniqueIdBytes(), r.getReceivedIdBytes(), KxNetUniqueId::DATA_SIZE);
  count(*m, 1);
}

void SessionDatabase::leave(s32 slot, const KxNetMemberInfo*) {
  Member* m = getMember(slot);
  if (!m) return;
  // Both facts are taken before m->reset(). A slot that held no valid member is still reset, but
  // it was not counted, so the counts stay. With counts of 3 members, 1 private and 2 public, a
  // private member's departure leaves 2, 0 and 2.
  const bool counted = m->isValid();
  const bool wasPrivate = m->isPrivate();
  m->reset();
  if (!counted) return;
  // The counts follow the member's record as it was.
  u32 n = recordWord(RECORD_MEMBER_COUNT);
  setRecordWord(RECORD_MEMBER_COUNT, n ? n - 1 : 0);
  const u32 at = wasPrivate ? RECORD_PRIVATE_COUNT : RECORD_PUBLIC_COUNT;
  n = recordWord(at);
  setRecordWord(at, n ? n - 1 : 0);
}

void SessionDatabase::setHost(s32 slot) {
  // The old host's flag is cleared before the new one is set, so naming the same slot again ends
  // with the flag on. The index is stored even when the slot is empty or -1; getMember then yields
  // null for -1 on the next change.
  if (Member* old = getMember(mHostIndex)) old->setHost(false);
  Member* m = getMember(slot);
  if (m && m->isValid()) m->setHost(true);
  mHostIndex = slot;
}

// Ends the session but keeps what belongs to this peer and its connections: the routes, the self
// key, the own id, the refused keys, the search results and the unconfirmed ids.
void SessionDatabase::resetSession() {
  for (Member& m : mMember) m.reset();
  std::memset(mSessionRecord, 0, sizeof mSessionRecord);
  mState = 0;
  mHostIndex = -1;
  mOwnIndex = -1;
  mBroadcastSend.reset();
  mBroadcastRecv.reset();
}

Member* SessionDatabase::getRouteMember(s32 route) {
  Route* r = getRoute(route);
  return r ? getMember(r->getMemberIndex()) : nullptr;
}

// The stored route index is returned only if getRoute accepts it, so the caller gets 0 to 3 or -1.
s32 SessionDatabase::getMemberRoute(s32 member) const {
  const Member* m = getMember(member);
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
  // Pads the id with zeros back to full length, because senders cut trailing zeros. An id sent as
  // the bytes 5, 9 is compared as 5, 9, 0, 0 and so on.
  u8 full[KxNetUniqueId::DATA_SIZE] = {};
  std::memcpy(full, id, length);
  // An id of zeros is what a route without one holds: it names nothing.
  bool zero = true;
  for (u8 b : full) zero = zero && b == 0;
  if (zero) return -1;
  for (u32 i = 0; i < ROUTE_MAX; ++i) {
    if (!mRoute[i].isInUse()) continue;
    const KxNetUniqueId& peer = mRoute[i].getPeerUniqueId();
    // A peer id with a buffer shorter than DATA_SIZE is passed over, as the comparison reads the
    // full length.
    if (peer.getBuffer() && peer.getBufferSize() >= sizeof full && std::memcmp(peer.getBuffer(), full, sizeof full) == 0)
      return s32(i);
  }
  return -1;
}

s32 SessionDatabase::findRouteById(const KxNetUniqueId& id) const {
  // A longer buffer is cut to DATA_SIZE, since the byte version rejects any greater length.
  return id.getBuffer() ? findRouteById(id.getBuffer(), id.getBufferSize() < KxNetUniqueId::DATA_SIZE
                                                            ? id.getBufferSize()
                                                            : KxNetUniqueId::DATA_SIZE)
                        : -1;
}

s32 SessionDatabase::findRouteByPeer(s32 peerId) const {
  if (peerId < 0) return -1;
  for (u32 i = 0; i < ROUTE_MAX; ++i)
    if (mRoute[i].isInUse() && mRoute[i].getPeerId() == peerId) return s32(i);
  return -1;
}

void SessionDatabase::setOwnId(const void* id, u32 length) {
  // Cleared first so that a shorter id ends in zeros and nothing of the previous one remains. A
  // null id just clears it.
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
  // Tested before the key itself, so a repeated key message on a route that has its key does not
  // put an error on it.
  if (!r || r->getRouteKey() != 0) return false;
  // Key 0 needs its own test: findRouteByKey answers -1 for it, which would otherwise read as a
  // key nobody holds.
  if (key == 0 || findRouteByKey(key) >= 0 || isRefusedKey(key)) {
    r->setError(ROUTE_ERROR_UNRESPONSIVE);
    return false;
  }
  r->setRouteKey(key);
  if (id) std::memcpy(r->getReceivedIdBytes(), id, KxNetUniqueId::DATA_SIZE);
  return true;
}

// Overwrites the whole flag word with 1 or 0 and leaves the record's counts alone.
void SessionDatabase::setMemberValid(s32 index, bool valid) {
  if (Member* m = getMember(index)) m->getInfo().mFlag = valid ? 1 : 0;
}

void SessionDatabase::addUnconfirmedId(u32 id) {
  mUnconfirmed[mUnconfirmedIndex] = id;
  // The index names the next slot to write, which is the oldest entry once the ring has filled;
  // after slot 127 it returns to 0.
  mUnconfirmedIndex = (mUnconfirmedIndex + 1) % UNCONFIRMED_MAX;
}

void SessionDatabase::addRefusedKey(u32 key) {
  // A key already listed is not added again, so repeats use up none of the 128 places.
  if (mRefusedCount < REFUSED_KEY_MAX && !isRefusedKey(key)) mRefusedKey[mRefusedCount++] = key;
}

}  // namespace nNetwork
