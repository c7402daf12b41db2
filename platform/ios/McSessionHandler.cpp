/*
 * Keeps one MCSession with its advertiser or browser, and two lists of records: servers found and
 * members. A member joins once its peer is connected and its unique id is known; a host learns the
 * id from the invitation, a client from its own connect call or from the server's introductions.
 * Delegate calls change the lists under mMutex and report to nn after releasing it. Where both
 * locks are held, the module lock is taken before mMutex. Callbacks from a replaced session or
 * browser are recognised by pointer and ignored.
 */
#include "platform/ios/McSessionHandler.h"

#include <cstdio>
#include <thread>

#include "platform/ios/McPeerCodec.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeNetwork.h"

namespace nn = native::network;

namespace {

// A member limit as a host advertises it: the decimal digits of 0-8.
bool parseJoin(const std::string& text, s32* out) {
  // The length test comes first, so text[0] exists and "10" is refused rather than read as 1.
  if (text.size() != 1 || text[0] < '0' || text[0] > '0' + nn::MEMBER_LIMIT_MAX) return false;
  *out = text[0] - '0';
  return true;
}

// An empty id or a status of 0 leaves the new record's own default in place.
McSessionHandler::ObjectRef makeRecord(const MCPeerIDRef& peer, const std::string& uniqueId, s32 status) {
  auto r = std::make_shared<McSessionObject>();
  r->setMCPeerId(peer);
  if (!uniqueId.empty()) r->setUniqueId(uniqueId);
  if (status) r->setStatus(status);
  return r;
}

}  // namespace

std::shared_ptr<McSessionHandler> McSessionHandler::make() { return std::make_shared<McSessionHandler>(); }

McSessionHandler::McSessionHandler() { nativeMutexInit(&mMutex); }

McSessionHandler::~McSessionHandler() {
  // Waits for a thread that still holds the module lock to let go of it before the mutex is
  // destroyed. The last reference must therefore not be dropped by a thread that makes the lock's
  // holder wait for it.
  nn::lockModule();
  nn::unlockModule();
  nativeMutexTerm(&mMutex);
}

// The caller holds mMutex when the array is one of the handler's own, and an index is good only
// until that array changes.
s32 McSessionHandler::getIdListIndex(const ObjectArray& array, const MCPeerIDRef& peer) {
  if (!peer) return -1;
  for (size_t i = 0; i < array.size(); ++i) {
    const MCPeerIDRef p = array[i]->getMCPeerId();
    if (p && p->isEqual(*peer)) return s32(i);
  }
  return -1;
}

s32 McSessionHandler::getIdListIndex(const ObjectArray& array, const std::string& uniqueId) {
  // Client records of connected but not yet introduced peers have no id, so an empty id must not
  // match them.
  if (uniqueId.empty()) return -1;
  for (size_t i = 0; i < array.size(); ++i)
    if (array[i]->getUniqueId() == uniqueId) return s32(i);
  return -1;
}

std::shared_ptr<MCSession> McSessionHandler::session() {
  NativeScopedLock hold(&mMutex);
  return mpSession;
}

void McSessionHandler::create(const std::string& serviceType, const std::string& name, s32 mode) {
  MCPeerIDRef own;
  s32 limit;
  {
    // Module state is copied out in a block of its own, so this lock is not requested while mMutex
    // is held.
    nn::ModuleLock module;
    own = nn::getState().ownPeer;
    limit = nn::getState().memberLimit;
  }
  if (!own) own = std::make_shared<const MCPeerID>(native::getDeviceName());
  // Old records are swapped in here and outlive the lock scope below, so their destructors do not
  // run under mMutex. The other methods with a `dropped` array do the same.
  ObjectArray dropped;
  Reserve old;
  {
    NativeScopedLock hold(&mMutex);
    // Copies keep the old objects alive after the members are replaced, so they can be shut down
    // once the lock is released.
    old = {mpSession, mpNearbyServiceAdvertiser, mpNearbyBrowser};
    mpNearbyServiceAdvertiser.reset();
    mpNearbyBrowser.reset();
    mMode = mode;
    mMemberLimit = limit;
    mOwnUniqueId = name;
    mpPeerId = own;
    mpSession = MCSession::make(own);
    mpSession->setDelegate(weak_from_this());
    dropped.swap(mpMemberArray);
    if (mode == MODE_CLIENT) {
      dropped.insert(dropped.end(), mpSessionArray.begin(), mpSessionArray.end());
      mpSessionArray.clear();
      mpNearbyBrowser = MCNearbyServiceBrowser::make(own, serviceType);
      mpNearbyBrowser->setDelegate(weak_from_this());
      mpNearbyBrowser->startBrowsingForPeers();
    } else {
      char join[16];
      std::snprintf(join, sizeof join, "%d", limit);
      // A limit of 4 is advertised as "4", which updateServerList on the browsing side reads back
      // through parseJoin. Advertising itself begins with setAvailable(true), while a client
      // browses at once.
      const MCDiscoveryInfo info{{"uid", name}, {"join", join}};
      mpNearbyServiceAdvertiser = MCNearbyServiceAdvertiser::make(own, &info, serviceType);
      mpNearbyServiceAdvertiser->setDelegate(weak_from_this());
    }
  }
  // The new session is already in place, so disconnect callbacks from the old one fail the pointer
  // check and cannot remove new members.
  if (old.session) releaseSessionObject(std::move(old));
}

void McSessionHandler::destroy() {
  nn::ModuleLock module;
  Reserve reserve;
  {
    NativeScopedLock hold(&mMutex);
    // A second destroy finds no session and does nothing.
    if (!mpSession) return;
    reserve = {std::move(mpSession), std::move(mpNearbyServiceAdvertiser), std::move(mpNearbyBrowser)};
    mpSession.reset();
    mpNearbyServiceAdvertiser.reset();
    mpNearbyBrowser.reset();
  }
  // Null when no shared_ptr owns the handler any longer. No thread could then keep it alive, so
  // the release happens in place.
  std::shared_ptr<McSessionHandler> self = weak_from_this().lock();
  if (!self) {
    releaseSessionObject(std::move(reserve));
    return;
  }
  // Noted before the thread exists, so that its end cannot be noted ahead of its start.
  nn::noteThreadStarted(false);
  std::thread([self, reserve]() mutable {
    self->releaseSessionObject(std::move(reserve));
    // If this is the last reference, the destructor runs here and takes the module lock, all
    // before the thread is noted as ended.
    self.reset();
    nn::noteThreadEnded(false);
  }).detach();
}

// Works only on the objects passed in and does not take mMutex itself. The advertiser is null for
// a client and the browser for a host. Each object is stopped before its delegate is cleared.
void McSessionHandler::releaseSessionObject(Reserve reserve) {
  if (reserve.session) {
    reserve.session->disconnect();
    reserve.session->setDelegate({});
  }
  if (reserve.advertiser) {
    reserve.advertiser->stopAdvertisingPeer();
    reserve.advertiser->setDelegate({});
  }
  if (reserve.browser) {
    reserve.browser->stopBrowsingForPeers();
    reserve.browser->setDelegate({});
  }
}

void McSessionHandler::setAvailable(bool available) {
  std::shared_ptr<MCNearbyServiceAdvertiser> advertiser;
  {
    // Only the pointer is fetched under the lock; the copy keeps the advertiser alive during the
    // call made outside it. A client has none, so the call has no effect there.
    NativeScopedLock hold(&mMutex);
    advertiser = mpNearbyServiceAdvertiser;
  }
  if (!advertiser) return;
  if (available)
    advertiser->startAdvertisingPeer();
  else
    advertiser->stopAdvertisingPeer();
}

void McSessionHandler::connect(const std::string& serverUniqueId) {
  ObjectArray dropped;
  MCPeerIDRef invitee;
  std::shared_ptr<MCSession> s;
  std::shared_ptr<MCNearbyServiceBrowser> browser;
  std::string own;
  {
    NativeScopedLock hold(&mMutex);
    dropped.swap(mpMemberArray);
    mpServerPeerId = serverUniqueId;
    const s32 i = getIdListIndex(mpSessionArray, serverUniqueId);
    if (i >= 0) {
      invitee = mpSessionArray[size_t(i)]->getMCPeerId();
      // The server is recorded with its id before the invitation goes out. When the Connected
      // callback arrives, updateConnectState finds that id and can mark the server as joined
      // straight away.
      mpMemberArray.push_back(makeRecord(invitee, serverUniqueId, McSessionObject::STATUS_UNIQUE_ID));
      s = mpSession;
      browser = mpNearbyBrowser;
      own = mOwnUniqueId;
    }
  }
  if (!invitee || !s || !browser) {
    // Reached only after mMutex is released, which keeps the order of module lock first.
    nn::ModuleLock module;
    nn::ModuleState& st = nn::getState();
    st.busy = false;
    st.status = {nn::STATUS_NO_SERVER, 0};
    // Nothing is under way, so a later departure is reported again.
    st.connecting = false;
    return;
  }
  // The context carries the own unique id, which the host's advertiserDidReceiveInvitation reads
  // back to identify the guest.
  browser->invitePeer(invitee, s, std::vector<u8>(own.begin(), own.end()), INVITATION_TIMEOUT_SECONDS);
}

bool McSessionHandler::connectAbort() {
  std::shared_ptr<MCSession> s;
  {
    NativeScopedLock hold(&mMutex);
    // getMemberCount locks mMutex again on this thread, so the mutex has to allow nested locking.
    // Invited peers that have not joined do not count, so a pending connection can still be
    // aborted.
    if (mpServerPeerId.empty() || getMemberCount() != 0) return false;
    mpServerPeerId.clear();
    s = mpSession;
  }
  if (s) s->disconnect();
  return true;
}

void McSessionHandler::disconnectAll() {
  if (std::shared_ptr<MCSession> s = session()) s->disconnect();
}

void McSessionHandler::disconnect(const MCPeerIDRef&) { disconnectAll(); }

bool McSessionHandler::getPeerName(const std::string& uniqueId, std::string* name) {
  NativeScopedLock hold(&mMutex);
  // Members are searched before found servers, and the first record with the id decides, even if
  // it has no peer. name may be null to ask only whether the peer is known.
  for (const ObjectArray* array : {&mpMemberArray, &mpSessionArray}) {
    const s32 i = getIdListIndex(*array, uniqueId);
    if (i < 0) continue;
    const MCPeerIDRef peer = (*array)[size_t(i)]->getMCPeerId();
    if (!peer) return false;
    if (name) *name = peer->getDisplayName();
    return true;
  }
  return false;
}

void McSessionHandler::send(const std::vector<u8>& data, const std::vector<MCPeerIDRef>& peers,
                            MCSessionSendDataMode mode) {
  std::shared_ptr<MCSession> s = session();
  s32 error = 0;
  if (s && !peers.empty()) s->sendData(data, peers, mode, &error);  // send errors are not reported
}

void McSessionHandler::sendAll(const std::vector<u8>& data, MCSessionSendDataMode mode) {
  std::shared_ptr<MCSession> s = session();
  if (!s) return;
  s32 error = 0;
  // The receivers are the session's connected peers, not mpMemberArray, so a record's status plays
  // no part here.
  const std::vector<MCPeerIDRef> peers = s->getConnectedPeers();
  if (!peers.empty()) s->sendData(data, peers, mode, &error);
}

// Counts joined records only. Invited or half-introduced peers also sit in mpMemberArray, so its
// size can be larger, and the own device is not included.
s32 McSessionHandler::getMemberCount() {
  NativeScopedLock hold(&mMutex);
  s32 n = 0;
  for (const ObjectRef& r : mpMemberArray)
    if (r->isJoined()) ++n;
  return n;
}

void McSessionHandler::releaseServerPeerId() {
  NativeScopedLock hold(&mMutex);
  mpServerPeerId.clear();
}

std::string McSessionHandler::getServerPeerId() {
  NativeScopedLock hold(&mMutex);
  return mpServerPeerId;
}

McSessionHandler::ObjectArray McSessionHandler::getSessionArray() {
  NativeScopedLock hold(&mMutex);
  // The array is copied but the records are shared, so a later status change shows through the
  // copy.
  return mpSessionArray;
}

McSessionHandler::ObjectArray McSessionHandler::getMemberArray() {
  NativeScopedLock hold(&mMutex);
  return mpMemberArray;
}

const char* McSessionHandler::stringForPeerConnectionState(MCSessionState state) {
  switch (state) {
    case MCSessionState::NotConnected: return "Not Connected";
    case MCSessionState::Connecting: return "Connecting";
    case MCSessionState::Connected: return "Connected";
  }
  return "";
}

// ---- browsing ----

void McSessionHandler::updateServerList(const MCPeerIDRef& peer, const MCDiscoveryInfo* info, bool found) {
  ObjectArray dropped;
  std::string uniqueId;
  {
    NativeScopedLock hold(&mMutex);
    if (found) {
      s32 join = 0;
      const auto uid = info ? info->find("uid") : MCDiscoveryInfo::const_iterator{};
      const auto limit = info ? info->find("join") : MCDiscoveryInfo::const_iterator{};
      // info is tested first because the iterators above are only placeholders when it is null. A
      // server without a valid id and limit is not listed, and uniqueId stays empty for the
      // report.
      if (info && uid != info->end() && limit != info->end() && nn::isUniqueIdText(uid->second) &&
          parseJoin(limit->second, &join)) {
        uniqueId = uid->second;
        // Both peer and id must be new, so a repeated find adds no second record and an id stays
        // with the peer that showed it first.
        if (getIdListIndex(mpSessionArray, peer) < 0 && getIdListIndex(mpSessionArray, uniqueId) < 0) {
          ObjectRef r = makeRecord(peer, uniqueId, 0);
          r->setJoinMax(join);
          mpSessionArray.push_back(r);
        }
      }
    } else {
      const s32 i = getIdListIndex(mpSessionArray, peer);
      if (i >= 0) {
        uniqueId = mpSessionArray[size_t(i)]->getUniqueId();
        dropped.push_back(mpSessionArray[size_t(i)]);
        mpSessionArray.erase(mpSessionArray.begin() + i);
      }
    }
  }
  nn::reportServerListChanged(this, found, uniqueId);
}

// ---- connection states ----

void McSessionHandler::sendPeerInfoAll(const MCPeerIDRef& peer, const std::string& uniqueId) {
  // Encoded once and sent to each connected record; peers that are merely invited cannot receive
  // it yet and are skipped. Each send locks mMutex again through session().
  const std::vector<u8> message = McPeerCodec::makeMemberMessage(peer, uniqueId);
  for (const ObjectRef& r : mpMemberArray) {
    if (!(r->getStatus() & McSessionObject::STATUS_CONNECTED)) continue;
    send(message, {r->getMCPeerId()}, MCSessionSendDataMode::Reliable);
  }
}

// Tells a newcomer who has already joined. The list may name the receiver itself, which
// receiveIntroductions skips by its own id.
void McSessionHandler::sendPeerInfo(const MCPeerIDRef& peer) {
  std::vector<std::pair<std::string, MCPeerIDRef>> members;
  for (const ObjectRef& r : mpMemberArray)
    if (r->isJoined()) members.emplace_back(r->getUniqueId(), r->getMCPeerId());
  send(McPeerCodec::makeMemberListMessage(members), {peer}, MCSessionSendDataMode::Reliable);
}

// Applies one state change to the member list. STATE_CONNECTING matches no branch and changes
// nothing. The outcome is kept in locals, so the reports at the end run without mMutex.
void McSessionHandler::updateConnectState(const MCPeerIDRef& peer, s32 state) {
  ObjectArray dropped;
  enum { NONE, LEFT, JOINED } what = NONE;
  std::string uniqueId;
  bool wasJoined = false;
  {
    NativeScopedLock hold(&mMutex);
    const s32 i = getIdListIndex(mpMemberArray, peer);
    ObjectRef member = i >= 0 ? mpMemberArray[size_t(i)] : nullptr;
    if (state == STATE_NOT_CONNECTED) {
      if (member) {
        // Id and joined flag are read before the record goes, because the departure is reported
        // after the lock is released.
        uniqueId = member->getUniqueId();
        wasJoined = member->isJoined();
        dropped.push_back(member);
        mpMemberArray.erase(mpMemberArray.begin() + i);
        what = LEFT;
      }
    } else if (state == STATE_CONNECTED && mMode == MODE_CLIENT) {
      // On a client, connection and introduction may come in either order. An unknown peer gets a
      // record without an id, which introduceMember completes later; a record that already has its
      // id joins now.
      if (!member) {
        if (mpMemberArray.size() < nn::MEMBER_CAPACITY)
          mpMemberArray.push_back(makeRecord(peer, "", McSessionObject::STATUS_CONNECTED));
      } else if (!(member->getStatus() & McSessionObject::STATUS_UNIQUE_ID)) {
        member->setStatus(McSessionObject::STATUS_CONNECTED);
      } else if (!member->isJoined()) {
        member->setStatus(McSessionObject::STATUS_JOINED);
        uniqueId = member->getUniqueId();
        what = JOINED;
      }
    } else if (state == STATE_CONNECTED) {
      // A host lets in only peers that advertiserDidReceiveInvitation has recorded with an id; a
      // connection from another peer is left without a record.
      if (member && (member->getStatus() & McSessionObject::STATUS_UNIQUE_ID) && !member->isJoined()) {
        member->setStatus(McSessionObject::STATUS_JOINED);
        uniqueId = member->getUniqueId();
        // Both messages go out under mMutex, so the member list cannot change between telling the
        // others about the newcomer and telling the newcomer about them.
        sendPeerInfoAll(member->getMCPeerId(), uniqueId);
        sendPeerInfo(member->getMCPeerId());
        what = JOINED;
      }
    }
  }
  if (what == LEFT) nn::reportPeerLeft(uniqueId, wasJoined);
  if (what == JOINED) nn::reportPeerJoined(uniqueId);
}

// ---- introductions ----

bool McSessionHandler::introduceMember(const MCPeerIDRef& peer, const std::string& uniqueId) {
  if (!peer || (mpPeerId && peer->isEqual(*mpPeerId))) return false;
  // The peer and the id are looked up separately, since they may belong to different records. The
  // change is allowed only when they do not conflict.
  const s32 byPeer = getIdListIndex(mpMemberArray, peer);
  const s32 byId = getIdListIndex(mpMemberArray, uniqueId);
  if (byPeer < 0) {
    // A unique id already held by another member, or no room, is ignored.
    if (byId < 0 && mpMemberArray.size() < nn::MEMBER_CAPACITY)
      mpMemberArray.push_back(makeRecord(peer, uniqueId, McSessionObject::STATUS_UNIQUE_ID));
    return false;
  }
  const ObjectRef& member = mpMemberArray[size_t(byPeer)];
  const s32 status = member->getStatus();
  // Only a connected record still waiting for its id is completed here. A joined member keeps its
  // id, and an unconnected one joins later through updateConnectState.
  if ((status & McSessionObject::STATUS_JOINED) || !(status & McSessionObject::STATUS_CONNECTED)) return false;
  if (byId >= 0 && byId != byPeer) return false;
  member->setUniqueId(uniqueId);
  member->setStatus(McSessionObject::STATUS_UNIQUE_ID);
  return true;
}

void McSessionHandler::receiveIntroductions(const McPeerValue& message, const MCPeerIDRef& sender, char header) {
  // The whole message is checked into this list before any record is touched, so one bad entry
  // discards all of them rather than leaving half applied.
  std::vector<std::pair<std::string, MCPeerIDRef>> introduced;
  if (header == '1') {
    const McPeerValue* pid = message.find("pid", McPeerValue::PEER);
    const McPeerValue* uid = message.find("uid", McPeerValue::TEXT);
    if (!pid || !uid || !nn::isUniqueIdText(uid->data)) return;
    introduced.emplace_back(uid->data, pid->peer);
  } else {
    const McPeerValue* list = message.find("data", McPeerValue::DICTIONARY);
    if (!list) return;
    for (const auto& e : list->entries) {
      if (e.second.kind != McPeerValue::PEER || !nn::isUniqueIdText(e.first)) return;
      introduced.emplace_back(e.first, e.second.peer);
    }
  }
  std::vector<std::string> joined;
  {
    NativeScopedLock hold(&mMutex);
    // Only the server a client has joined introduces members.
    if (mMode != MODE_CLIENT || mpServerPeerId.empty()) return;
    // The sender's record must be joined and carry the id given to connect. Another member sending
    // "1" or "2" is ignored.
    const s32 i = getIdListIndex(mpMemberArray, sender);
    if (i < 0 || !mpMemberArray[size_t(i)]->isJoined() || mpMemberArray[size_t(i)]->getUniqueId() != mpServerPeerId)
      return;
    for (const auto& m : introduced) {
      if (m.first == mOwnUniqueId) continue;
      if (introduceMember(m.second, m.first)) joined.push_back(m.first);
    }
  }
  // Reported after the lock is released, and only for members this message completed. Those still
  // unconnected are reported when their connection arrives.
  for (const std::string& id : joined) nn::reportPeerJoined(id);
}

// ---- delegates ----

void McSessionHandler::sessionPeerDidChangeState(MCSession* s, const MCPeerIDRef& peer, MCSessionState state) {
  // destroy clears mpSession and create replaces it before the old session disconnects, so its
  // late state changes no longer match and leave the lists alone.
  if (session().get() != s) return;  // a session being released
  switch (state) {
    case MCSessionState::NotConnected: updateConnectState(peer, STATE_NOT_CONNECTED); break;
    case MCSessionState::Connecting: updateConnectState(peer, STATE_CONNECTING); break;
    case MCSessionState::Connected: updateConnectState(peer, STATE_CONNECTED); break;
  }
}

void McSessionHandler::sessionDidReceiveData(MCSession* s, const std::vector<u8>& data, const MCPeerIDRef& peer) {
  if (session().get() != s) return;
  McPeerValue message;
  // Empty, malformed or oversized input ends here, and message is used only after a full parse.
  if (!McPeerCodec::decode(data.data(), data.size(), &message)) return;
  const McPeerValue* header = message.find("header", McPeerValue::TEXT);
  if (!header || header->data.size() != 1) return;
  switch (header->data[0]) {
    case '0': {
      const McPeerValue* bytes = message.find("data", McPeerValue::BYTES);
      if (!bytes) return;
      std::string uniqueId;
      {
        NativeScopedLock hold(&mMutex);
        const s32 i = getIdListIndex(mpMemberArray, peer);
        // The id comes from the sender's own record, not from the message, so a peer cannot speak
        // for another. It stays empty for a sender that has not joined, and the data is dropped.
        if (i >= 0 && mpMemberArray[size_t(i)]->isJoined()) uniqueId = mpMemberArray[size_t(i)]->getUniqueId();
      }
      if (!uniqueId.empty())
        nn::reportDataReceived(uniqueId, reinterpret_cast<const u8*>(bytes->data.data()), u32(bytes->data.size()));
      break;
    }
    case '1':
    case '2':
      receiveIntroductions(message, peer, header->data[0]);
      break;
    default:
      break;
  }
}

void McSessionHandler::advertiserDidReceiveInvitation(MCNearbyServiceAdvertiser* advertiser, const MCPeerIDRef& peer,
                                                      const std::vector<u8>& context,
                                                      const MCInvitationHandler& handler) {
  // The context is the guest's unique id.
  const std::string uniqueId(context.begin(), context.end());
  std::shared_ptr<MCSession> s;
  if (nn::isUniqueIdText(uniqueId)) {
    NativeScopedLock hold(&mMutex);
    // The + 1 stands for the host itself. With a limit of 4, two joined guests give 3 < 4 and
    // another is accepted; three give 4 < 4 and it is refused. MEMBER_CAPACITY separately bounds
    // all records, including guests still connecting.
    if (mMode == MODE_HOST && mpSession && advertiser == mpNearbyServiceAdvertiser.get() &&
        getMemberCount() + 1 < mMemberLimit && uniqueId != mOwnUniqueId &&
        getIdListIndex(mpMemberArray, uniqueId) < 0 && getIdListIndex(mpMemberArray, peer) < 0 &&
        mpMemberArray.size() < nn::MEMBER_CAPACITY) {
      // Recorded before the invitation is answered, because the Connected callback that follows
      // ignores peers without a record.
      mpMemberArray.push_back(makeRecord(peer, uniqueId, McSessionObject::STATUS_UNIQUE_ID));
      s = mpSession;
    }
  }
  // Refusals are answered too, with false and a null session. The call is made outside mMutex, so
  // callbacks it sets off can take the lock.
  if (handler) handler(s != nullptr, s);
}

void McSessionHandler::advertiserDidNotStartAdvertising(MCNearbyServiceAdvertiser*, s32 error) {
  nn::reportError(error);
}

void McSessionHandler::browserFoundPeer(MCNearbyServiceBrowser* browser, const MCPeerIDRef& peer,
                                        const MCDiscoveryInfo* info) {
  {
    NativeScopedLock hold(&mMutex);
    // A browser replaced by create or cleared by destroy may still deliver a find, which must not
    // enter the current server list.
    if (browser != mpNearbyBrowser.get()) return;
  }
  updateServerList(peer, info, true);
}

void McSessionHandler::browserLostPeer(MCNearbyServiceBrowser* browser, const MCPeerIDRef& peer) {
  {
    NativeScopedLock hold(&mMutex);
    if (browser != mpNearbyBrowser.get()) return;
  }
  // The lost peer is matched by its peer id, as no discovery info comes with the loss;
  // updateServerList takes the unique id for its report from the stored record.
  updateServerList(peer, nullptr, false);
}

void McSessionHandler::browserDidNotStartBrowsing(MCNearbyServiceBrowser*, s32 error) { nn::reportError(error); }
