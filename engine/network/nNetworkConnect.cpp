/*
 * Opens, watches and closes the routes of a session; their state sits in the session's database.
 * connectTo claims a free route and sends the key message, update posts the connect job, and the
 * back end answers through onConnectResult or onConnectFailed, matched by request id. A route
 * becomes established when the peer acknowledges the key. Several failures are first stored in the
 * route as an error and closed by update later, so a failed route can stay in use for a while.
 * Timers and countdowns are acted on in update, so setup must come first and update must keep
 * being called.
 */
#include "engine/network/nNetworkConnect.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/nNetworkTransport.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Connect, "nNetwork::Connect", KxObject, 0);

namespace nNetwork {

namespace {

// Protocol slot 3, the destination is a route, reliable.
constexpr u32 SYSTEM_FLAGS = 0x30030;
// setup registers the receiver under this index and sendMessage addresses it, so both have to use
// the same value.
constexpr u32 CALLBACK_CONNECT = 2;

Route::Error routeError(u32 no) { return Route::Error{s32(no), 0, s32(0x80000000u)}; }

}  // namespace

Connect::Connect() = default;

Connect::~Connect() { releasePeerToPeer(); }

void Connect::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpP2p", this, reinterpret_cast<KxObject**>(&mpP2p));
  // Switched from outside; no operation of the library sets them.
  list->addField<KX_PROP_BOOL>("mCloseHold", this, &mCloseHold);
  list->addField<KX_PROP_BOOL>("mRelaySupport", this, &mRelaySupport);
}

// A non-null result implies a session, which is why code that has tested it uses mpSession without
// another test.
SessionDatabase* Connect::database() const { return mpSession ? mpSession->getDatabase() : nullptr; }

void Connect::setup(Session* session) {
  mpSession = session;
  // Not buffered, so the receiver runs inside the callback's push and a key or acknowledgement
  // takes effect at once. The last flag makes the callback pass the route index instead of the
  // sender's id.
  if (session) session->getCallback()->setEntry(CALLBACK_CONNECT, &mReceiver, false, true);
}

void Connect::setPeerToPeer(PeerToPeer* p2p) {
  // Setting the same object again has to stop here, since the release below would delete the very
  // object passed in. This class owns what it is given.
  if (p2p == mpP2p) return;
  releasePeerToPeer();
  mpP2p = p2p;
  if (mpP2p) mpP2p->setListener(this);
}

void Connect::releasePeerToPeer() {
  if (!mpP2p) return;
  // The listener is cleared first so that nothing the destructor does can call back into this
  // object. Jobs still counted can no longer report here, so the pending count starts over.
  mpP2p->setListener(nullptr);
  delete mpP2p;
  mpP2p = nullptr;
  mPending = 0;
}

void Connect::sendDatagram(s32 peerId, const void* data, u32 length) {
  if (mpP2p) mpP2p->send(peerId, data, length);
}

s32 Connect::findRouteByRequest(u32 requestId) const {
  const SessionDatabase* db = database();
  // A route with no request holds id 0, so a search for 0 would match one of those.
  if (!db || requestId == 0) return -1;
  for (s32 r = 0; r < s32(SessionDatabase::ROUTE_MAX); ++r)
    if (db->getRoute(r)->isInUse() && db->getRoute(r)->getRequestId() == requestId) return r;
  return -1;
}

bool Connect::connectTo(u32 handle, const KxNetUniqueId& peer, const Route::ConnectInfo& info) {
  SessionDatabase* db = database();
  if (!db) return false;
  s32 free = -1;
  // A peer that already has a route leaves free at -1 and is refused below. An unused route that a
  // member still names is passed over too, so that member does not end up pointing at another
  // peer.
  if (db->findRouteById(peer) < 0) {
    for (s32 r = 0; r < s32(SessionDatabase::ROUTE_MAX) && free < 0; ++r) {
      if (db->getRoute(r)->isInUse()) continue;
      bool named = false;
      for (s32 m = 0; m < s32(SessionDatabase::MEMBER_MAX); ++m) named = named || db->getMember(m)->getRouteIndex() == r;
      if (!named) free = r;
    }
  }
  // A handle of 0 would mark the route free.
  if (free < 0 || handle == 0) {
    if (mpReport) mpReport->onConnectFailed(handle, routeError(ROUTE_ERROR_NOT_ESTABLISHED));
    return false;
  }
  Route* route = db->getRoute(free);
  Transport* transport = mpSession->getTransport();
  if (transport) transport->openRoute(free);
  // A relay index equal to the route's own index stands for the direct way; update restores it
  // when the direct link is heard again.
  route->setRelayIndex(free);
  route->setBandwidth(transport ? transport->getBandwidthStart() : Route::BANDWIDTH_RESET);
  route->setup(handle, &peer, &info);
  RpcNetSystem_RouteKey key;
  key.mKey = db->getSelfKey();
  std::memcpy(key.mId, db->getOwnId(), sizeof key.mId);
  // Handed to the session before any link exists. The deadline set below is a due time, not a
  // limit: it lets the next update post the connect job.
  sendMessage(free, &key);
  // 0 would mean no deadline: the clock reads 0 at its start.
  const u64 now = KxNetClock::now();
  route->setConnectDeadline(now ? now : 1);
  return true;
}

void Connect::sendMessage(s32 route, cRemoteCall* message) {
  if (!mpSession || !message) return;
  u8 buffer[1024];
  KxMemoryStream stream(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
  if (!cRemoteCall::encode(&stream, message)) return;
  mpSession->send(buffer, stream.getPosition(), route, SYSTEM_FLAGS, CALLBACK_CONNECT);
}

void Connect::receiveMessage(s32 route, const void* data, u32 length) {
  if (!data) return;
  KxMemoryStream stream(const_cast<void*>(data), length, KxMemoryStream::READABLE);
  cRemoteCall* message = cRemoteCall::decode(&stream);
  if (!message) return;
  // The decoded message is deleted on return, so dispatch must copy what it wants to keep.
  dispatch(route, message);
  delete message;
}

void Connect::dispatch(s32 index, cRemoteCall* message) {
  SessionDatabase* db = database();
  Route* route = db ? db->getRoute(index) : nullptr;
  if (!route || !route->isInUse()) return;
  const u64 now = KxNetClock::now();
  // Types are matched by the address of their descriptor, so a class derived from one of these
  // fits no branch. A message that fits none is ignored.
  const KxDTI* dti = message->getDTI();
  if (dti == &RpcNetSystem_RouteKey::DTI) {
    auto* m = static_cast<RpcNetSystem_RouteKey*>(message);
    if (db->takeRouteKey(index, m->mKey, m->mId)) {
      RpcNetSystem_RouteKeyAck ack;
      sendMessage(index, &ack);
    }
  } else if (dti == &RpcNetSystem_RouteKeyAck::DTI) {
    // Once: a second acknowledgement would report the route again.
    if (route->hasError() || route->isEstablished()) return;
    route->setEstablished();
    route->setLinkStateCountdown(0);
    route->setHealthCountdown(s32(HEALTH_MS));
    route->setDetourTimer(now + 9000);
    if (mpReport) mpReport->onRouteEstablished(route->getHandle(), index);
  } else if (dti == &RpcNetSystem_HealthCheck::DTI) {
    route->addReportedLoss(static_cast<RpcNetSystem_HealthCheck*>(message)->mLoss);
  } else if (dti == &RpcNetSystem_TryConnect::DTI) {
    // An established peer without a direct link sends this as it starts to connect; a due time of
    // now makes this side connect as well.
    if (mRelaySupport) route->setConnectDeadline(now ? now : 1);
  } else if (dti == &RpcNetSystem_ReqDetour::DTI) {
    if (!mRelaySupport) return;
    auto* m = static_cast<RpcNetSystem_ReqDetour*>(message);
    RpcNetSystem_AnsDetour answer;
    std::memcpy(answer.mId, m->mId, sizeof answer.mId);
    const s32 target = db->findRouteById(m->mId, sizeof m->mId);
    // This member offers itself as the single hop if it has an established route to the wanted
    // peer. An answer goes out in either case; the asker treats a hop count of 0 as a refusal.
    if (db->isJoined() && target >= 0 && db->getRoute(target)->isEstablished() && db->getOwnIndex() >= 0) {
      answer.mHopCount = 1;
      answer.mHops[0] = u8(db->getOwnIndex());
      answer.mTime = db->getRoute(target)->getSmoothedSendInterval();
    }
    sendMessage(index, &answer);
  } else if (dti == &RpcNetSystem_AnsDetour::DTI) {
    auto* m = static_cast<RpcNetSystem_AnsDetour*>(message);
    const s32 target = db->findRouteById(m->mId, sizeof m->mId);
    Route* t = db->getRoute(target);
    if (!t) return;
    // A refusal arms the timer to ask again in 3 seconds. Otherwise the target takes over the
    // relay index of the answering route, not its plain index: if the answer came over route 1,
    // itself relayed through 0, the target also goes through 0. A route cannot become its own
    // detour, hence the test against index.
    if (m->mHopCount == 0)
      t->setDetourTimer(now + 3000);
    else if (mRelaySupport && target != index)
      t->setRelayIndex(route->getRelayIndex());
  } else if (dti == &RpcNetSystem_LinkState::DTI) {
    // Accepted from a member's route; nothing is done with it.
  }
}

void Connect::sendLinkState(s32 index) {
  SessionDatabase* db = database();
  RpcNetSystem_LinkState m;
  for (s32 j = 0; j < s32(RpcNetSystem_LinkState::MEMBER_MAX); ++j) {
    const Route* r = db->getRoute(db->getMemberRoute(j));
    if (!r) continue;
    // A link is reported as good only if both silence times are at most 3000; one of them above
    // that is enough for 0.
    m.mLink[j].good = r->getSinceReceived() > 3000 || r->getSinceHeard() > 3000 ? 0 : 1;
    m.mLink[j].rttQ3 = r->getRttQ3();
    m.mLink[j].sendInterval = r->getSmoothedSendInterval();
  }
  if (Transport* t = mpSession->getTransport()) {
    for (u32 q = 0; q < Transport::FORWARD_MAX && m.mForwardCount < RpcNetSystem_LinkState::FORWARD_MAX; ++q) {
      const Transport::ForwardInfo f = t->getForwardInfo(q);
      const Route* r = db->getRoute(f.routeIndex);
      // A forward slower than or equal to the route's own send interval is listed; a faster one is
      // left out, as is one whose route is gone.
      if (!r || f.interval < r->getSmoothedSendInterval()) continue;
      m.mForward[m.mForwardCount++] = {f.routeKey, f.interval};
    }
  }
  sendMessage(index, &m);
}

void Connect::update() {
  SessionDatabase* db = database();
  if (!db || !mpP2p) return;
  // 1. The back end reads its socket and runs its jobs; its reports come here.
  mpP2p->update();
  const u64 now = KxNetClock::now();
  sNetwork* network = sNetwork::get();
  const u32 limit = network ? network->getUnresponsiveLimit() : sNetwork::UNRESPONSIVE_LIMIT_MS;

  // 2. Silence, lost links and (re)connects.
  for (s32 i = 0; i < s32(SessionDatabase::ROUTE_MAX); ++i) {
    Route* r = db->getRoute(i);
    if (!r->isInUse() || r->hasError()) continue;
    // Until a key has arrived, the route gets the larger of the two limits, so a low configured
    // limit does not cut off the key exchange.
    const u32 l = r->getRouteKey() == 0 && limit < KEYLESS_LIMIT_MS ? KEYLESS_LIMIT_MS : limit;
    if (r->getRecvElapse() > l) {
      r->setError(ROUTE_ERROR_UNRESPONSIVE);
      continue;
    }
    // Here the route has still been heard in time, but not over its direct link. Just the link is
    // dropped and a reconnect scheduled; the route stays open. The peer id is read before
    // clearConnection.
    if (r->isDirectLinkUp() && r->getSinceReceived() > l) {
      r->setConnectDeadline(now + CONNECT_RETRY_MS);
      mpP2p->disconnect(r->getPeerId());
      r->clearConnection();
    }
    if (r->getConnectDeadline() != 0 && now >= r->getConnectDeadline()) {
      // Cleared before the attempt so that one due time starts one job. A request id other than 0
      // means a job is still out, and no second one is posted beside it.
      r->setConnectDeadline(0);
      if (!r->isDirectLinkUp() && r->getRequestId() == 0) {
        if (r->isEstablished()) {
          RpcNetSystem_TryConnect m;
          sendMessage(i, &m);
        }
        u32 sequence = 0;
        mpP2p->getQueue()->post(&sequence, KX_NET_JOB_P2P_CONNECT, KxNetJob::FLAG_NEED_ANSWER | KxNetJob::FLAG_REENTRANT,
                                1, uintptr_t(r->getConnectInfo().mHead));
        if (sequence) {
          r->setRequestId(sequence);
          ++mPending;
        } else {
          // The queue is full: try again next frame.
          r->setConnectDeadline(now ? now : 1);
        }
      }
    }
  }

  // 3. What the healthy routes say about the hold time and the way out.
  s32 established = 0, good = -1, congested = 0, silent = 0, work = 0;
  for (s32 i = 0; i < s32(SessionDatabase::ROUTE_MAX); ++i) {
    const Route* r = db->getRoute(i);
    if (!r->isInUse() || r->hasError()) continue;
    if (r->isEstablished()) {
      ++established;
      good = i;
      if (r->getQueueDelay() > CONGESTED_MS) ++congested;
      if (r->getRecvElapse() > SILENT_MS) ++silent;
    } else {
      work += (r->getRequestId() != 0 ? 1 : 0) + (r->isDirectLinkUp() ? 1 : 0);
    }
  }
  // More than half of the established routes must suffer, and a lone route has no vote: of three,
  // two are needed (2 > 3 / 2 = 1); of two, both. Congestion and silence add up, so the result is
  // 0, HOLD_MS or twice that.
  mHold = (established > 1 && congested > established / 2 ? HOLD_MS : 0) +
          (established > 1 && silent > established / 2 ? HOLD_MS : 0);
  // No route is established and none has a request out or a direct link. A route that merely waits
  // for its retry time does not count as work.
  const bool noPath = good < 0 && work == 0;

  // 4. Close, report, detour.
  for (s32 i = 0; i < s32(SessionDatabase::ROUTE_MAX); ++i) {
    Route* r = db->getRoute(i);
    if (!r->isInUse()) continue;
    if (r->hasError()) {
      const u32 no = u32(r->getError().mNo);
      // The hold delays the closing of unresponsive or held routes while mCloseHold is set; other
      // errors close without delay. In both cases a route with a connect job still out waits until
      // its request id is cleared.
      const u32 hold = mCloseHold && (no == ROUTE_ERROR_UNRESPONSIVE || no == ERROR_HELD) ? mHold : 0;
      if (r->getErrorAge() >= hold && r->getRequestId() == 0) {
        const Route::Error e = r->getError();
        closeRoute(i, &e);
      }
      continue;
    }
    if (r->isEstablished()) {
      // The loss measured here is sent to the peer, whose dispatch adds it to its own route as
      // reported loss.
      if (r->getHealthCountdown() < 0) {
        RpcNetSystem_HealthCheck m;
        m.mLoss = r->getRecvLoss();
        sendMessage(i, &m);
        r->setHealthCountdown(s32(HEALTH_MS));
      }
      if (!mRelaySupport) continue;
      if (r->getLinkStateCountdown() < 0) {
        sendLinkState(i);
        r->setLinkStateCountdown(s32(LINK_STATE_MS));
      }
      const bool quiet = r->getSinceReceived() > DETOUR_SILENCE_MS || r->getSinceHeard() > DETOUR_SILENCE_MS;
      // A timer of 0 means no detour is being watched, and silence starts it. It stops once the
      // direct link is up and both silence times are below 3000, which also returns the route to
      // the direct way.
      if (r->getDetourTimer() == 0) {
        if (quiet) r->setDetourTimer(now);
      } else if (r->isDirectLinkUp() && r->getSinceReceived() <= 2999 && r->getSinceHeard() <= 2999) {
        r->setRelayIndex(i);
        r->setDetourTimer(0);
      } else if (now >= r->getDetourTimer()) {
        // The cost sets the next check: 200 + 100 on a live route is 300, so 60 seconds; the same
        // route gone quiet costs 1300 and is looked at again after 3 seconds.
        const u32 cost = r->getRttQ3() + r->getSmoothedSendInterval() + (quiet ? 1000 : 0);
        r->setDetourTimer(now + (cost <= 1000 ? 60000 : 3000));
      }
    } else if (mRelaySupport) {
      // Asks the member behind an established route for a way to this peer. The timer is then
      // zeroed, so the question is not repeated each frame; a refusal arms it again.
      if (r->getDetourTimer() != 0 && now >= r->getDetourTimer() && good >= 0) {
        RpcNetSystem_ReqDetour m;
        // The copy is cut to the smaller of the two sizes, so a long id cannot run past the
        // message field.
        const KxNetUniqueId& id = r->getPeerUniqueId();
        if (id.getBuffer())
          std::memcpy(m.mId, id.getBuffer(),
                      id.getBufferSize() < sizeof m.mId ? id.getBufferSize() : sizeof m.mId);
        sendMessage(good, &m);
        r->setDetourTimer(0);
      } else if (noPath) {
        closeRoute(i, nullptr);
      }
    }
  }
}

// Reports first, while the route still has its handle and error, and resets last, because the
// steps between read its request, member index and peer id. A null error closes an established
// route without a report; a route not yet established is reported as failed either way.
void Connect::closeRoute(s32 index, const Route::Error* error) {
  SessionDatabase* db = database();
  Route* r = db ? db->getRoute(index) : nullptr;
  if (!r || !r->isInUse()) return;
  if (mpReport) {
    if (!r->isEstablished())
      mpReport->onConnectFailed(r->getHandle(), error ? *error : routeError(ROUTE_ERROR_NOT_ESTABLISHED));
    else if (error)
      mpReport->onRouteClosed(index, *error);
  }
  cancelRequest(r);
  if (Transport* t = mpSession->getTransport()) t->resetRoute(index);
  if (r->getMemberIndex() >= 0) mpSession->getCallback()->clearQueue(u32(r->getMemberIndex()));
  if (r->isDirectLinkUp() && mpP2p) mpP2p->disconnect(r->getPeerId());
  r->reset();
}

void Connect::cancelRequest(Route* r) {
  if (r->getRequestId() == 0) return;
  // The aborted job reports nothing: it stops counting here, and a late
  // answer finds no route and is disconnected.
  if (mpP2p) mpP2p->getQueue()->abort(r->getRequestId());
  r->setRequestId(0);
  r->setRequestCancelled(true);
  if (mPending > 0) --mPending;
}

void Connect::dropRoute(s32 route, const Route::Error* error) { closeRoute(route, error); }

void Connect::dropAllRoutes() {
  for (s32 r = 0; r < s32(SessionDatabase::ROUTE_MAX); ++r) closeRoute(r, nullptr);
}

// Returns true when no connect job is counted any more. It can be called repeatedly: cancelled
// requests and routes with an error are not touched again. Established routes stay open;
// dropAllRoutes closes those.
bool Connect::prepareShutdown() {
  SessionDatabase* db = database();
  if (!db) return true;
  for (s32 i = 0; i < s32(SessionDatabase::ROUTE_MAX); ++i) {
    Route* r = db->getRoute(i);
    if (!r->isInUse()) continue;
    cancelRequest(r);
    if (!r->hasError() && !r->isEstablished()) r->setError(ROUTE_ERROR_NOT_ESTABLISHED);
  }
  return mPending <= 0;
}

void Connect::forwardEvent(s32 value) {
  if (mpReport) mpReport->onEvent(value);
}

void Connect::onReceive(s32 peerId, const void* data, u32 length) {
  if (mpSession && mpSession->getTransport()) mpSession->getTransport()->receive(data, length, peerId);
}

void Connect::onDisconnected(s32 peerId, const Fatal& error) {
  SessionDatabase* db = database();
  const s32 index = db ? db->findRouteByPeer(peerId) : -1;
  Route* r = db ? db->getRoute(index) : nullptr;
  // A link that was already cleared on this side is ignored, so a late report does not start a
  // detour or set an error.
  if (!r || !r->isDirectLinkUp()) return;
  r->clearConnection();
  // With relays the route survives: its detour timer is due now, and so is that of every route in
  // use that was relayed through it. Without relays the error is stored and update closes the
  // route.
  if (mRelaySupport) {
    const u64 now = KxNetClock::now();
    r->setDetourTimer(now);
    for (s32 i = 0; i < s32(SessionDatabase::ROUTE_MAX); ++i) {
      Route* o = db->getRoute(i);
      if (i != index && o->isInUse() && o->getRelayIndex() == index) o->setDetourTimer(now);
    }
  } else {
    r->setError(Route::Error{error.mNo, error.mCause, error.mNative});
  }
}

void Connect::onConnectResult(u32 requestId, s32 peerId) {
  SessionDatabase* db = database();
  Route* r = db ? db->getRoute(findRouteByRequest(requestId)) : nullptr;
  // The request was cancelled or its route closed in the meantime; the new link belongs to no
  // route and is dropped.
  if (!r) {
    if (mpP2p) mpP2p->disconnect(peerId);
    return;
  }
  if (mPending > 0) --mPending;
  r->onConnected(peerId);
  // Gives the key exchange 3 seconds over the new link before update may ask for a detour.
  if (!r->isEstablished()) r->setDetourTimer(KxNetClock::now() + 3000);
}

void Connect::onConnectFailed(u32 requestId, const Fatal& error) {
  // Reported to the network object even if no route waits for the answer any more.
  if (sNetwork* network = sNetwork::get()) network->reportFatal(&error);
  SessionDatabase* db = database();
  Route* r = db ? db->getRoute(findRouteByRequest(requestId)) : nullptr;
  if (!r) return;
  if (mPending > 0) --mPending;
  r->clearConnection();
  const u64 now = KxNetClock::now();
  if (!r->isEstablished()) r->setDetourTimer(now);
  // The attempt is repeated after CONNECT_RETRY_MS if the route is still open then. An established
  // route goes on meanwhile; one that is not may ask for a detour at once.
  r->setConnectDeadline(now + CONNECT_RETRY_MS);
}

}  // namespace nNetwork
