/*
 * Packs protocol sections into paced datagrams and takes received datagrams apart again. On each
 * update the meters and routes are ticked first, then bandwidth is adjusted, then the broadcast
 * packet and the route packets go out, and last the protocols are updated. A route packet shares
 * its space between the protocols' own sections and sections that relay() queued for other peers.
 * Incoming sections are delivered, skipped or relayed by their hop index, and a handler that
 * returns false ends the rest of that datagram. Sending and receiving both work under the
 * session's lock and share the routes' sequence numbers and timers.
 */
#include "engine/network/nNetworkTransport.h"

#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkRoute.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Transport, "nNetwork::Transport", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::Transport::ForwardQueue, "nNetwork::Transport::ForwardQueue", nNetwork::BlockQueue, 0);

namespace nNetwork {

namespace {

// A stream's id for the forward queue key: the short key, or the CRC of the
// long form's bytes.
u32 id32(const SectionId& id) { return id.longForm ? calcCrc32(id.bytes, id.length, 0xffffffffu) : id.key; }

// Rounded up, so that a priority below 16 still falls and an idle queue is
// freed once it passes 9: taken down only by v / 16, the four assignable
// queues stuck at 15 and every later stream was dropped.
u32 decay(u32 value) { return value - (value + 15) / 16; }

}  // namespace

// ---- ForwardQueue ----

void Transport::ForwardQueue::registerProperties(KxPropertyList* list) {
  BlockQueue::registerProperties(list);
  list->addField<KX_PROP_S32>("mRouteIndex", this, &mRouteIndex);
  list->addField<KX_PROP_U32>("mRouteKey", this, &mRouteKey);
  list->addField<KX_PROP_U32>("mPriority", this, &mPriority);
  list->addField<KX_PROP_U32>("mInterval", this, &mInterval);
}

// Setting the priority to -1 is what makes isFree() true, so relay() may then give the queue to
// another stream.
void Transport::ForwardQueue::release() {
  clear();
  mRouteIndex = -1;
  mRouteKey = 0;
  mPriority = u32(-1);
  mInterval = 0;
  mLastForward = 0;
}

// ---- Transport ----

Transport::Transport() = default;

Transport::~Transport() {
  for (ForwardQueue& q : mForwardQueue) q.release();
}

void Transport::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_CLASS>("mForwardQueue", this, mForwardQueue, FORWARD_MAX);
  list->addField<KX_PROP_U32>("mBandwidthMin", this, &mBandwidthMin);
  list->addField<KX_PROP_U32>("mBandwidthMax", this, &mBandwidthMax);
  list->addField<KX_PROP_U32>("mBandwidthStart", this, &mBandwidthStart);
  list->addField<KX_PROP_U32>("mBandwidthTarget", this, &mBandwidthTarget);
  list->addField<KX_PROP_U32>("mIntervalMin", this, &mIntervalMin);
  list->addField<KX_PROP_U32>("mIntervalMax", this, &mIntervalMax);
  list->addField<KX_PROP_U32>("mBroadcastSendSequence", this, &mBroadcastSendSequence);
}

// Protocols may be set before or after the owner: this call passes the owner to those already in a
// slot, and setProtocol does so for later ones. Forward queues are emptied before they are bound
// to the new owner's pool; with no owner they are only released.
void Transport::setOwner(Session* owner) {
  mpOwner = owner;
  for (Protocol* p : mpProtocol)
    if (p) p->setOwner(owner);
  BlockPool* pool = owner ? owner->getBlockPool() : nullptr;
  for (ForwardQueue& q : mForwardQueue) {
    q.release();
    if (pool) q.setup(pool, ForwardQueue::TABLE_SLOTS, q.mTable);
  }
  if (sNetwork* network = sNetwork::get()) mKey = network->getPacketKey();
}

SessionDatabase* Transport::database() const { return mpOwner ? mpOwner->getDatabase() : nullptr; }

void Transport::setProtocol(u32 slot, Protocol* protocol) {
  if (slot >= SLOT_MAX) return;
  mpProtocol[slot] = protocol;
  if (protocol && mpOwner) protocol->setOwner(mpOwner);
}

void Transport::openRoute(s32 route) {
  for (Protocol* p : mpProtocol)
    if (p) p->openRoute(route);
}

void Transport::resetRoute(s32 route) {
  for (Protocol* p : mpProtocol)
    if (p) p->closeRoute(route);
  // Sections waiting to leave by this route are dropped with it, so a later user of the route
  // index does not inherit them.
  for (ForwardQueue& q : mForwardQueue)
    if (!q.isFree() && q.mRouteIndex == route) q.release();
}

Transport::ForwardInfo Transport::getForwardInfo(u32 queue) const {
  if (queue >= FORWARD_MAX) return {};
  const ForwardQueue& q = mForwardQueue[queue];
  return {q.mRouteIndex, q.mRouteKey, q.mInterval};
}

bool Transport::send(const void* data, u32 length, s32 route, u32 flags, u32 callbackIndex, u32 tag) {
  // Flags of 0x20005 pick slot 2 and hand the protocol 5.
  Protocol* p = mpProtocol[(flags >> 16) & 3];
  if (!p) return false;
  // A message the peer cannot take is the caller's to hear of; the route
  // is not at fault.
  if (length > p->getMessageMax()) return false;
  SessionDatabase* db = database();
  Route* r = db ? db->getRoute(route) : nullptr;
  // Sends come from any thread: the route's lock covers its queues and its
  // error record.
  Route::Lock lock(r);
  const bool sent = p->send(data, length, route, flags & 0xffff, callbackIndex, tag);
  // An error already on the route is kept, so the first cause is not overwritten by a later failed
  // send.
  if (!sent && r && r->isInUse() && !r->hasError()) r->setError(ROUTE_ERROR_SEND);
  return sent;
}

void Transport::update() {
  SessionDatabase* db = database();
  if (!db) return;
  // The session's lock before any route's, as a send from another thread
  // takes them.
  Session::Lock lock(mpOwner);
  const u64 now = KxNetClock::now();
  // The first update, and a clock that steps back, count as 0 ms. After a stall of 5 s the meters
  // and routes are ticked by 1000 ms only.
  const u64 since = mUpdated && now > mLastUpdate ? now - mLastUpdate : 0;
  const u32 elapsed = since < 1000 ? u32(since) : 1000;
  mLastUpdate = now;
  mUpdated = true;
  db->getBroadcastSendMeter().tick(elapsed);
  db->getBroadcastRecvMeter().tick(elapsed);
  for (s32 r = 0; r < s32(SessionDatabase::ROUTE_MAX); ++r) {
    Route* route = db->getRoute(r);
    if (!route->isInUse()) continue;
    route->tick(elapsed);
    if (route->isEstablished()) controlBandwidth(route);
  }
  sendBroadcast();
  for (s32 r = 0; r < s32(SessionDatabase::ROUTE_MAX); ++r) sendRoutePacket(r);
  for (Protocol* p : mpProtocol)
    if (p) p->update();
}

void Transport::finishAndSend(PacketWriter& writer, s32 peerId) {
  // The pad word has to be in place before finish() closes the packet with the key. A packet that
  // cannot be finished is not sent.
  writer.setPadWord(mpOwner->getRandom().getU32());
  if (writer.finish(mKey)) mpOwner->sendDatagram(peerId, writer.getData(), writer.getLength());
}

void Transport::sendBroadcast() {
  SessionDatabase* db = database();
  PacketWriter writer(PacketWriter::PACKET_MAX);
  bool any = false;
  for (s32 slot = s32(SLOT_MAX) - 1; slot >= 0; --slot) {
    Protocol* p = mpProtocol[slot];
    if (!p || !p->isBroadcast()) continue;
    SectionHeader h;
    h.slot = u8(slot);
    h.sender.setKey(db->getSelfKey());
    h.receiver.setKey(0);
    if (!writer.beginSection(h)) continue;
    writer.mark();
    const bool wrote = p->write(-1, writer, PacketWriter::PACKET_MAX, nullptr);
    // The number is stamped when the section is closed, and the counter moves on only if the
    // protocol wrote something, so an empty section uses up no number.
    h.sequence = mBroadcastSendSequence;
    const u32 bytes = writer.primarySinceMark();
    if (writer.endSection(h) && wrote) {
      ++mBroadcastSendSequence;
      db->getBroadcastSendMeter().add(bytes);
      any = true;
    }
  }
  if (any) finishAndSend(writer, -1);
}

void Transport::writeRouteSections(s32 f, PacketWriter& writer, u32 budget, bool& any) {
  SessionDatabase* db = database();
  Route* route = db->getRoute(f);
  for (s32 slot = s32(SLOT_MAX) - 1; slot >= 0; --slot) {
    Protocol* p = mpProtocol[slot];
    if (!p || p->isBroadcast()) continue;
    SectionHeader h;
    h.slot = u8(slot);
    // Tells the peer that its packets arrive here directly. The peer's receiveUnicast restarts its
    // since-heard timer on this flag, and a timer above 6000 makes it answer through a relay.
    h.heardFromYou = route->getSinceReceived() < 2000;
    // The long id is needed until the route is established, as the peer may not know the key yet.
    // Afterwards the key must be used, because routeOf() on the receiving side refuses a long id
    // for an established route.
    if (route->isEstablished())
      h.sender.setKey(db->getSelfKey());
    else
      h.sender.setId(db->getOwnId(), KxNetUniqueId::DATA_SIZE);
    if (route->getRouteKey())
      h.receiver.setKey(route->getRouteKey());
    else
      h.receiver.setId(route->getPeerUniqueId().getBuffer(), route->getPeerUniqueId().getBufferSize());
    // A route reached through another member's peer names that member as
    // its one hop, so the relay forwards the section instead of passing over
    // it as foreign.
    const s32 via = route->getRelayIndex();
    const Route* relay = via != f ? db->getRoute(via) : nullptr;
    if (relay && relay->getMemberIndex() >= 0) {
      h.hopCount = 1;
      h.hopIndex = 1;
      h.hops[0] = u8(relay->getMemberIndex());
    }
    if (!writer.beginSection(h)) continue;
    writer.mark();
    // The budget covers the whole packet, so what earlier sections took is subtracted. Once it is
    // overdrawn the protocol is still called, with 0 bytes left.
    const s32 left = s32(budget) - s32(writer.getSize());
    const bool wrote = p->write(f, writer, u32(left > 0 ? left : 0), route);
    h.sequence = route->getSendSequence();
    const u32 bytes = writer.primarySinceMark();
    if (writer.endSection(h) && wrote) {
      route->takeSendSequence();
      route->onSectionSent(bytes);
      any = true;
    }
  }
}

void Transport::sendRoutePacket(s32 r) {
  SessionDatabase* db = database();
  Route* route = db->getRoute(r);
  // The packet is addressed to route r's own peer, so a route without a direct link sends none
  // here; its sections travel in the packet of its relay route.
  if (!route->isInUse() || !route->isDirectLinkUp() || route->hasError() || route->getSendCredit() > 0) return;
  PacketWriter writer(route->getPacketLimit());
  // With mIntervalMax at 512 this is 1000 / 512 = 1 packet per second. A bandwidth of 8192 bits
  // then gives a budget of 8192 / 8 / 1 = 1024 bytes, cut to the route's packet limit if that is
  // smaller.
  const u32 perInterval = mIntervalMax ? 1000 / mIntervalMax : 0;
  const u32 fromBandwidth = perInterval ? route->getBandwidth() / 8 / perInterval : route->getBandwidth() / 8;
  const u32 budget = fromBandwidth < route->getPacketLimit() ? fromBandwidth : route->getPacketLimit();

  // Up to four candidates, fewest recent bytes first; a new one goes before
  // those of equal value.
  Candidate candidates[4];
  u32 count = 0;
  auto offer = [&](const Candidate& c) {
    u32 at = 0;
    while (at < count && candidates[at].value < c.value) ++at;
    // With four smaller values already listed, the candidate waits for a later packet. Otherwise
    // the insertion shifts the rest back and the largest value falls off a full list.
    if (at >= 4) return;
    for (u32 i = (count < 4 ? count : 3); i > at; --i) candidates[i] = candidates[i - 1];
    candidates[at] = c;
    if (count < 4) ++count;
  };
  // Collects the routes that go out through r: r itself while it is direct, and those detoured
  // over it. The recent bytes decay even for a route that missed the list, so its value sinks and
  // its turn comes.
  for (s32 f = 0; f < s32(SessionDatabase::ROUTE_MAX); ++f) {
    Route* other = db->getRoute(f);
    if (!other->isInUse() || other->getRelayIndex() != r) continue;
    offer({other->getRecentBytes(), f, -1});
    other->decayRecentBytes();
  }
  for (u32 i = 0; i < FORWARD_MAX; ++i) {
    ForwardQueue& q = mForwardQueue[i];
    if (q.isFree() || q.mRouteIndex != r) continue;
    // An empty queue is kept while its priority is above 9, so a stream with short gaps keeps its
    // queue. For a priority of 1600 one pass takes off 100 and leaves 1500.
    if (q.getCount() > 0 || q.mPriority > 9) {
      offer({q.mPriority, -1, s32(i)});
      q.mPriority = decay(q.mPriority);
    } else {
      q.release();
    }
  }

  bool any = false;
  for (u32 i = 0; i < count; ++i) {
    const Candidate& c = candidates[i];
    if (c.queue >= 0) {
      any = sendFromForward(mForwardQueue[c.queue], writer) || any;
    } else {
      Route* f = db->getRoute(c.route);
      if (!f->isFrameInterval()) {
        f->updateSendInterval();
        f->setFrameInterval(true);
      }
      // The second bound slows down sends to a peer that has gone quiet. Integer division makes it
      // 0 for a receive elapse below 4096; one of 10000 gives 2 * 64 = 128.
      if (f->getSendElapse() >= mIntervalMin && f->getSendElapse() >= (f->getRecvElapse() / 4096) * 64)
        writeRouteSections(c.route, writer, budget, any);
    }
    // Tested after a candidate has written, so the first one gets its turn whatever the budget is.
    if (writer.getSize() > budget) break;
  }
  // With no section written, a packet without sections still goes out once more than KEEP_ALIVE_MS
  // has passed since the last one, so that the peer's since-received timer is restarted.
  if (!any && route->getSinceSent() <= KEEP_ALIVE_MS) return;
  PacketWriter& w = writer;
  w.setPadWord(mpOwner->getRandom().getU32());
  if (!w.finish(mKey)) return;
  route->onPacketSent(w.getLength());
  mpOwner->sendDatagram(route->getPeerId(), w.getData(), w.getLength());
}

bool Transport::sendFromForward(ForwardQueue& q, PacketWriter& writer) {
  const u64 now = KxNetClock::now();
  if (q.mLastForward) {
    const u64 gap = now > q.mLastForward ? now - q.mLastForward : 0;
    const u32 sample = gap > 0xffffffffu ? 0xffffffffu : u32(gap);
    // A running mean that gives the new gap a weight of 1/16; the first gap is taken whole. An
    // interval of 160 and a gap of 320 give (2400 + 320) / 16 = 170.
    q.mInterval = q.mInterval ? u32((u64(q.mInterval) * 15 + sample) / 16) : sample;
  }
  // A relayed section is three blocks in a row: header, primary data and secondary data, as
  // relay() pushes them. All three sizes are checked before the first pop, so a section that does
  // not fit stays whole in the queue for a later packet.
  if (q.getCount() < 3) return false;
  u32 total = 0;
  for (s32 i = 0; i < 3; ++i) {
    const s32 n = q.seek(i);
    if (n < 0 || n > s32(BlockBuffer::BLOCK_SIZE)) return false;
    total += u32(n);
  }
  if (s32(total) > writer.getRemaining()) return false;
  q.mPriority += total;
  // 0 stands for "nothing forwarded yet", so a clock reading of 0 is stored as 1.
  q.mLastForward = now ? now : 1;
  u8 bytes[BlockBuffer::BLOCK_SIZE];
  // The blocks are copied as they are, without beginSection(), because the first one already holds
  // the encoded header.
  BitWriter w(writer.getPrimaryStream());
  for (s32 i = 0; i < 3; ++i) {
    u32 n = sizeof bytes;
    q.pop(bytes, &n);
    w.writeBytes(bytes, n);
  }
  return !w.isOverflow();
}

s32 Transport::routeOf(const SectionId& id, bool establishedToo) const {
  SessionDatabase* db = database();
  if (!id.longForm) return db->findRouteByKey(id.key);
  const s32 r = db->findRouteById(id.bytes, id.length);
  // A long-form id names only a route whose key exchange is not done.
  if (r >= 0 && !establishedToo && db->getRoute(r)->isEstablished()) return -1;
  return r;
}

bool Transport::isSelf(const SectionId& id) const {
  SessionDatabase* db = database();
  if (!id.longForm) return id.key == db->getSelfKey();
  // A long id may be shorter than DATA_SIZE. The zero-filled copy lets the comparison cover the
  // full length, so an id that merely begins like the own one does not match.
  u8 full[KxNetUniqueId::DATA_SIZE] = {};
  std::memcpy(full, id.bytes, id.length);
  return std::memcmp(full, db->getOwnId(), sizeof full) == 0;
}

void Transport::receive(const void* data, u32 length, s32 peerId) {
  SessionDatabase* db = database();
  if (!db || mpOwner->isTerminated()) return;
  Session::Lock lock(mpOwner);
  PacketReader reader(data, length);
  const bool verified = reader.verify(mKey);
  const s32 a = db->findRouteByPeer(peerId);
  if (a < 0) return;
  Route* from = db->getRoute(a);
  if (!verified) {
    // Nothing from this peer has ever verified: it speaks another key or
    // version, and would only be dropped much later as unresponsive.
    if (from->onForeign() && from->isInUse() && !from->hasError()) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "network: the peer of route %d speaks another packet key or version\n", a);
      from->setError(ROUTE_ERROR_UNRESPONSIVE);
    }
    return;
  }
  from->onVerified();
  // Only the route the datagram came in on counts as heard. The sender of a relayed section keeps
  // its own timer running, and receiveUnicast reads that as direct silence.
  from->clearSinceReceived();
  SectionHeader h;
  SectionData d;
  while (reader.nextSection(h, d)) {
    // Hop entries name member slots: anything else ends the datagram.
    for (u32 i = 0; i < h.hopCount; ++i)
      if (h.hops[i] >= SessionDatabase::MEMBER_MAX) return;
    bool go;
    // The hop index counts the relays still ahead: at 0 the section has reached the end of its
    // path, otherwise this peer should be the next relay.
    if (h.hopIndex == 0) {
      Protocol* p = mpProtocol[h.slot];
      if (!p) return;
      go = p->isBroadcast() ? receiveBroadcast(a, h, d, p) : receiveUnicast(a, h, d, p);
    } else {
      go = relay(a, h, d);
    }
    if (!go) return;
  }
}

bool Transport::receiveUnicast(s32 a, const SectionHeader& h, const SectionData& d, Protocol* p) {
  SessionDatabase* db = database();
  const s32 s = routeOf(h.sender, false);
  if (s < 0) return false;
  // A section without hops must come from its sender's own route. A relayed one must come in on
  // the route of the last hop in its list, where that member has a route.
  if (h.hopCount == 0) {
    if (s != a) return false;
  } else {
    const s32 last = db->getMemberRoute(h.hops[h.hopCount - 1]);
    if (last >= 0 && last != a) return false;
  }
  Route* sender = db->getRoute(s);
  // The number must be higher than the last one taken. After 7, a repeated 7 is passed over; after
  // 9, a late 8 is too. It is recorded before the membership test below, so a section whose data
  // are not read uses up its number as well.
  const bool fresh = isSelf(h.receiver) && h.sequence > sender->getRecvSequence();
  if (fresh) {
    sender->setRecvSequence(h.sequence);
    sender->onSectionReceived(h.sequence, h.primaryLength, u32(h.hopCount) + 1);
  }
  // Stale or foreign, or from a peer that is no member yet on a members'
  // protocol: the data are passed over and the next section is read.
  if (!fresh || (!p->isSystem() && sender->getMemberIndex() < 0)) return true;
  if (h.heardFromYou) sender->clearSinceHeard();
  if (h.hopCount && (sender->getSinceReceived() > 6000 || sender->getSinceHeard() > 6000)) {
    // Reached through a relay while silent directly: go by the relay.
    sender->setRelayIndex(a);
    sender->setDetourTimer(KxNetClock::now() + 9000);
  }
  // The protocol is given the route of the original sender, not that of the relay that delivered
  // the section.
  p->read(s, d.primary, d.primaryLength);
  return true;
}

bool Transport::receiveBroadcast(s32 a, const SectionHeader& h, const SectionData& d, Protocol* p) {
  SessionDatabase* db = database();
  // A broadcast section counts only with a short key that belongs to the very route it arrived on.
  if (h.sender.longForm || db->findRouteByKey(h.sender.key) != a) return false;
  Route* route = db->getRoute(a);
  if (h.sequence < route->getBroadcastRecvSequence()) return false;
  route->setBroadcastRecvSequence(h.sequence);
  db->getBroadcastRecvMeter().add(h.primaryLength);
  p->read(a, d.primary, d.primaryLength);
  return true;
}

bool Transport::relay(s32 a, const SectionHeader& h, const SectionData& d) {
  SessionDatabase* db = database();
  const u32 n = h.hopCount, hi = h.hopIndex;
  // The hop count and index come from the wire: the index must lie inside
  // the list, so every place read below does.
  if (hi < 1 || hi > n || n > SectionHeader::HOP_MAX) return false;
  // This peer's place in the list is n - hi. With two hops and index 2 it is hops[0], between the
  // sender and hops[1]; with index 1 it is hops[1], between hops[0] and the receiver. The section
  // must have come from the place before.
  const s32 previous = hi == n ? routeOf(h.sender, true) : db->getMemberRoute(h.hops[n - hi - 1]);
  if (previous != a || s32(h.hops[n - hi]) != db->getOwnIndex() || db->getOwnIndex() < 0) return false;
  const s32 next = hi == 1 ? routeOf(h.receiver, true) : db->getMemberRoute(h.hops[n - hi + 1]);
  if (next < 0) return true;

  // XOR gives both directions of a pair the same key, so the queue search also compares the
  // outgoing route to tell them apart.
  const u32 key = id32(h.sender) ^ id32(h.receiver);
  ForwardQueue* q = nullptr;
  for (u32 i = 0; i < FORWARD_MAX && !q; ++i)
    if (!mForwardQueue[i].isFree() && mForwardQueue[i].mRouteIndex == next && mForwardQueue[i].mRouteKey == key)
      q = &mForwardQueue[i];
  for (u32 i = 0; i < FORWARD_ASSIGNED && !q; ++i) {
    if (!mForwardQueue[i].isFree()) continue;
    q = &mForwardQueue[i];
    q->mRouteIndex = next;
    q->mRouteKey = key;
    // 0 marks the queue as taken and, as the lowest value, puts a new stream at the front of the
    // candidates.
    q->mPriority = 0;
  }
  // No queue free: the section is dropped.
  if (!q) return true;
  SectionHeader out = h;
  out.hopIndex = u8(hi - 1);
  u8 header[SectionHeader::FIXED_SIZE + 2 * (1 + SectionId::ID_MAX) + SectionHeader::HOP_MAX];
  KxMemoryStream stream(header, sizeof header, KxMemoryStream::READABLE | KxMemoryStream::WRITABLE);
  u32 size;
  {
    // The writer is flushed before the position is read; otherwise the last bits could be missing
    // from the stored size.
    BitWriter w(&stream);
    out.write(w);
    w.flush();
    if (w.isOverflow()) return true;
    size = stream.getPosition();
  }
  // A queue filled in threes passes this test at 15 blocks and fails at 18, so it holds six
  // sections at most. Room for all three blocks is asked for before the first push, since
  // sendFromForward counts on complete groups of three.
  if (q->getCount() <= 17 && q->reserveFor(size + d.primaryLength + d.secondaryLength, 3)) {
    q->push(header, size);
    q->push(d.primary, d.primaryLength);
    q->push(d.secondary, d.secondaryLength);
  }
  return true;
}

void Transport::controlBandwidth(Route* route) {
  if (!route) return;
  // Loss up to the route's base level, capped at 15 percent, is not held against the bandwidth; x
  // is the loss beyond it.
  const f32 base = route->getBaseLoss() < 0.15f ? route->getBaseLoss() : 0.15f;
  const f32 x = route->getSendLoss() - base;
  u32 bw = route->getBandwidth();
  u32 c = bw;
  // While the hold-off runs, state 0 still allows one cut to 80 percent. State 1 allows only the
  // extra cut for heavy loss further down, and state 2 allows none.
  if (route->getDecreaseHoldOff() >= 0) {
    if (route->getDecreaseState() == 0) {
      route->setDecreaseState(1);
      c = u32(u64(bw) * 8 / 10);
    }
  } else {
    route->setDecreaseState(0);
    const u32 iqr = route->getIqr(), q3 = route->getRttQ3(), rtt = route->getRtt();
    // One sign of congestion is enough: excess loss above 5 percent, widely scattered round trips,
    // or a round trip of 96 or more above the third quartile. An iqr of 100 with a q3 of 180
    // counts as worse, with a q3 of 250 not by that test.
    const bool worse = x > 0.05f || iqr > 255 || (iqr >= 96 && q3 <= 2 * iqr) || (rtt >= 96 && q3 < rtt);
    if (!worse) {
      // No decrease: perhaps an increase.
      const f32 use = route->getBandwidthUse();
      // Bandwidth that goes unused is not raised. Below the target any use will do; from the
      // target on, more than half must be in use.
      const bool busy = bw < mBandwidthTarget ? use > 0.0f : use > 0.5f;
      if (route->getIncreaseHoldOff() < 0 && route->getSinceReceived() <= 999 && busy) {
        const bool clean = x <= 0.0f && q3 >= rtt && iqr < q3 / 2;
        // Growth is by an eighth, from 65536 to 73728 for example, and then rests for the 4000
        // hold-off.
        u32 next = clean ? bw + bw / 8 : bw;
        if (next > mBandwidthMax) next = mBandwidthMax;
        if (next != bw) {
          route->setBandwidth(next);
          route->setIncreaseHoldOff(4000);
        }
      }
      return;
    }
    route->setDecreaseHoldOff(8000);
    route->setDecreaseState(1);
    c = u32(u64(bw) * 8 / 10);
  }
  // Heavy loss cuts a second time, once per hold-off, as state 2 blocks a repeat. In one call
  // 65536 can thus fall to 52428 and on to 41942.
  if (x > 0.15f && route->getDecreaseState() <= 1) {
    route->setDecreaseState(2);
    c = u32(u64(c) * 8 / 10);
  }
  route->setBandwidth(c > mBandwidthMin ? c : mBandwidthMin);
}

}  // namespace nNetwork
