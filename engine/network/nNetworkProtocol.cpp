/*
 * Three ways of carrying messages over routes, all filling a section through write and handing
 * received messages to the owner through deliver. ProtocolStandard queues entries per route,
 * numbers the reliable ones, repeats them until acknowledged and joins fragments at the far end.
 * ProtocolBroadcast gathers small messages into one batch, and ProtocolMinimum keeps just the
 * latest message of each route. Standard needs openRoute before it carries anything. Its queue and
 * reassembly state are worked on under the route's lock, while the batch has a mutex of its own.
 */
#include "engine/network/nNetworkProtocol.h"

#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkBlockPool.h"
#include "engine/network/nNetworkRoute.h"
#include "engine/network/nNetworkSectionEntry.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"

KX_DEFINE_DTI_NAMED(nNetwork::Protocol, "nNetwork::Protocol", KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI_NAMED(nNetwork::ProtocolStandard, "nNetwork::ProtocolStandard", nNetwork::Protocol, 0);
KX_DEFINE_DTI_NAMED(nNetwork::ProtocolStandard::Queue, "nNetwork::ProtocolStandard::Queue", nNetwork::BlockQueue,
                    0);
KX_DEFINE_DTI_NAMED(nNetwork::ProtocolBroadcast, "nNetwork::ProtocolBroadcast", nNetwork::Protocol, 0);
KX_DEFINE_DTI_NAMED(nNetwork::ProtocolMinimum, "nNetwork::ProtocolMinimum", nNetwork::Protocol, 0);

namespace nNetwork {

namespace {

// Reliable numbers wrap at 16 bits: distances are taken mod 65,536.
u16 distance(u16 to, u16 from) { return u16(to - from); }

// Entry headers keep ages in 16 bits, so a longer age stays at the top instead of wrapping to a
// small one.
u16 capAge(u32 age) { return age > 0xffff ? 0xffff : u16(age); }

void putU32(u8* at, u32 v) {
  at[0] = u8(v >> 24);
  at[1] = u8(v >> 16);
  at[2] = u8(v >> 8);
  at[3] = u8(v);
}

}  // namespace

// ---- Protocol ----

Route* Protocol::getRoute(s32 route) const {
  SessionDatabase* db = mpOwner ? mpOwner->getDatabase() : nullptr;
  return db ? db->getRoute(route) : nullptr;
}

void Protocol::deliver(u32 callbackIndex, s32 route, const void* data, u32 length) {
  if (mpOwner && mpOwner->deliver(callbackIndex, route, data, length)) return;
  // A message the owner does not take becomes an error of its route, if that route can be found.
  if (Route* r = getRoute(route)) r->setError(ROUTE_ERROR_SEND);
}

// ---- ProtocolStandard::Queue ----

void ProtocolStandard::Queue::registerProperties(KxPropertyList* list) {
  BlockQueue::registerProperties(list);
  list->addField<KX_PROP_U16>("mHeadSequence", this, &mHeadSequence);
  list->addField<KX_PROP_U16>("mTailSequence", this, &mTailSequence);
  list->addField<KX_PROP_U16>("mSendSequence", this, &mSendSequence);
  list->addField<KX_PROP_U16>("mRecvSequence", this, &mRecvSequence);
}

void ProtocolStandard::Queue::resetFields() {
  // Head equal to tail means that no number is in use. The peer's mRecvSequence starts at 0 and it
  // accepts that value plus one, so the first reliable entry must be number 1.
  mHeadSequence = 1;
  mTailSequence = 1;
  mSendSequence = 0;
  mRecvSequence = 0;
  mAckPending = 0;
  mDropThreshold = 0;
  mSmoothedRoom = 512;
  mByteBudget = 256;
  std::memset(mUnsent, 0, sizeof mUnsent);
  mCongested = 0;
}

// ---- ProtocolStandard ----

ProtocolStandard::~ProtocolStandard() {
  for (s32 r = 0; r < s32(ROUTE_MAX); ++r) closeRoute(r);
}

void ProtocolStandard::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mRedundancy", this, &mRedundancy);
  list->addArray<KX_PROP_CLASS>("mQueue", this, mQueue, ROUTE_MAX);
}

void ProtocolStandard::openRoute(s32 route) {
  if (!valid(route)) return;
  Route::Lock lock(getRoute(route));
  // Closing first drops the queue, numbers and half-built message of an earlier use. closeRoute
  // takes the same route's lock again, so Route::Lock has to allow nesting.
  closeRoute(route);
  BlockPool* pool = getOwner() ? getOwner()->getBlockPool() : nullptr;
  if (!pool) return;
  Queue& q = mQueue[route];
  q.setup(pool, QUEUE_SLOTS, q.mTable);
  q.mOpen = true;
  // If the pool gives no block, append goes straight to a large buffer.
  mReassembly[route].block = pool->takeBlock();
}

void ProtocolStandard::closeRoute(s32 route) {
  if (!valid(route)) return;
  Route::Lock lock(getRoute(route));
  Queue& q = mQueue[route];
  q.clear();
  q.resetFields();
  q.mOpen = false;
  Reassembly& r = mReassembly[route];
  // The large buffer must be freed before the assignment below clears its pointer. That assignment
  // also lifts the error set by append, which neither discard nor complete does.
  freeLarge(r);
  if (r.block) {
    BlockPool* pool = getOwner() ? getOwner()->getBlockPool() : nullptr;
    if (pool) pool->giveBack(r.block);
  }
  r = Reassembly{};
}

bool ProtocolStandard::send(const void* data, u32 length, s32 route, u32 flags, u32 callbackIndex, u32 tag) {
  // The peer could not put a longer one together: refused here, where the
  // caller learns of it, rather than lost there.
  if (!valid(route) || (!data && length) || length > LARGE_SIZE) return false;
  Route::Lock lock(getRoute(route));
  Queue& q = mQueue[route];
  if (!q.mOpen) return false;
  const bool reliable = flags & SEND_RELIABLE;
  const u8 dropClass = u8(flags & SEND_CLASS);
  // Under congestion an unreliable message is dropped here and still reported as sent. With a
  // threshold of 2048, class 1 is dropped (960 + 1024 = 1984) and class 2 is kept (3008).
  if (!reliable && q.mDropThreshold >= 960 + 1024 * u32(dropClass)) return true;

  const u8 cb = u8(callbackIndex & ENTRY_CALLBACK);
  const bool tagged = reliable && (flags & SEND_TAGGED);
  const bool fragmented = length > PIECE_MAX;
  // An empty message still takes one piece, so that the receiver gets it.
  const u32 pieces = length ? (length + PIECE_MAX - 1) / PIECE_MAX : 1;
  // Room for the whole message first, so a refused send leaves nothing of it.
  const u32 entries = 2 * (pieces + (tagged ? 1 : 0) + (fragmented ? 1 : 0));
  // Each entry is two queue blocks, a header and a body. A tagged message of two pieces has 4
  // entries, so 8 blocks, 4 headers and 8 bytes for the tag and end bodies.
  const u32 bytes = length + sizeof(EntryHeader) * entries / 2 + 4 * ((tagged ? 1 : 0) + (fragmented ? 1 : 0));
  if (!q.reserveFor(bytes, entries)) return false;

  const u32 now = u32(KxNetClock::now());
  auto queueEntry = [&](u8 entryFlags, u8 code, const void* body, u32 n) {
    EntryHeader h;
    h.flags = entryFlags;
    h.lengthCode = code;
    h.dropClass = dropClass;
    h.queueTime = now;
    q.push(&h, sizeof h);
    q.push(body, n);
  };
  // The tag goes ahead of the pieces as a numbered entry of its own, so the receiver knows it by
  // the time the message is complete.
  if (tagged) {
    u8 body[4];
    putU32(body, tag);
    queueEntry(u8(cb | ENTRY_RELIABLE | ENTRY_FIRST_SEND), CODE_TAG, body, 4);
    ++q.mTailSequence;
  }
  // SEND_RELIABLE goes into the entry flags as it is, so it must be the same bit as
  // ENTRY_RELIABLE.
  const u8 pieceFlags = u8(cb | ENTRY_FIRST_SEND | (fragmented ? ENTRY_FRAGMENT : 0) | (flags & SEND_RELIABLE) |
                           ((flags & SEND_WIRE_FLAG) ? ENTRY_SEND_FLAG : 0));
  const u8* from = static_cast<const u8*>(data);
  u32 left = length;
  for (u32 i = 0; i < pieces; ++i) {
    const u32 n = left < PIECE_MAX ? left : PIECE_MAX;
    queueEntry(pieceFlags, u8(n), from, n);
    if (from) from += n;
    left -= n;
    // Reliable pieces use up one number each. Unreliable ones use none and count as waiting bytes
    // of their class, which write compares with its byte budget.
    if (reliable)
      ++q.mTailSequence;
    else
      q.mUnsent[dropClass] += n;
  }
  // The end entry is reliable even if the pieces are not. Its total length lets the receiver
  // notice a lost piece and discard the message.
  if (fragmented) {
    u8 body[4];
    putU32(body, length);
    queueEntry(u8(cb | ENTRY_RELIABLE | ENTRY_FIRST_SEND), CODE_FRAGMENT_END, body, 4);
    ++q.mTailSequence;
  }
  return true;
}

u32 ProtocolStandard::getLevel(const Route* stats, u32* rto) const {
  if (!stats) {
    if (rto) *rto = RTO_MAX;
    return 0;
  }
  const u32 timeout = stats->getRttQ3() < RTO_MAX ? stats->getRttQ3() : RTO_MAX;
  if (rto) *rto = timeout;
  // Loss and delay both raise the level, while bandwidth use holds it down. A loss of 0.1 and a
  // timeout of 200 give (409.6 + 200) / 256, so 2, and at a use of 0.6 the level is 2. An entry
  // may then go out three times before it has to wait for the timeout.
  const u32 fromLoss = u32((f64(stats->getSendLoss()) * 4096.0 + timeout) / 256.0);
  const u32 h = mRedundancy > fromLoss ? mRedundancy : fromLoss;
  const f32 use = stats->getBandwidthUse();
  return u32(h >= 1 && use < 0.9f) + u32(h > 1 && use < 0.7f) + u32(h > 2 && use < 0.5f);
}

bool ProtocolStandard::write(s32 route, PacketWriter& writer, u32 budget, Route* stats) {
  if (!valid(route)) return false;
  Route::Lock lock(getRoute(route));
  Queue& q = mQueue[route];
  if (!q.mOpen) return false;

  const s32 remaining = writer.getRemaining();
  const u32 room = remaining > 0 ? u32(remaining) : 0;
  q.mSmoothedRoom = u32((u64(q.mSmoothedRoom) * 9 + room) / 10);

  // Which unreliable classes the byte budget can no longer carry.
  q.mDropThreshold = 0;
  u32 c = q.mByteBudget;
  // High classes are served first. With a budget of 256, 200 bytes in class 3 and 112 in class 2,
  // 56 are left for class 2 and the threshold is 3072 - 512 = 2560: classes 0 and 1 are dropped
  // and class 2 about half the time. The class that fails has more bytes than c, so the divisor is
  // never 0.
  for (s32 k = 15; k >= 0; --k) {
    if (c >= q.mUnsent[k]) {
      c -= q.mUnsent[k];
      continue;
    }
    q.mDropThreshold = 1024 * u32(k + 1) - u32(u64(c) * 1024 / q.mUnsent[k]);
    ++q.mCongested;
    break;
  }

  u32 rto = RTO_MAX;
  const u32 level = getLevel(stats, &rto);
  if (room <= 5) return false;
  // The section head written below takes 6 bytes.
  s32 entryBudget = s32(room) - 6;
  const u64 now = KxNetClock::now();
  // mAckPending is 0 for nothing owed, 1 for an acknowledgement without a time, and otherwise the
  // arrival time. The delay counts steps of 16 ms, so 100 ms gives 6. The 4064 limit keeps it at
  // 253 or less, leaving 255 to mean no time.
  const u8 delay = (q.mAckPending > 1 && now >= q.mAckPending && now - q.mAckPending < 4064)
                       ? u8((now - q.mAckPending) / 16)
                       : 255;

  // The entries go out behind the section head, which needs their count.
  u8 body[SectionHeader::LENGTH_MAX + 1];
  u32 bodyLength = 0;
  u32 transmitted = 0, touched = 0, reliableBytes = 0;
  u16 first = 0;
  // Numbers are not stored but counted from the head. An unreliable entry goes by the number of
  // the next reliable one.
  u16 o = q.mHeadSequence;
  KxRandom* random = getOwner() ? &getOwner()->getRandom() : nullptr;
  const s32 count = q.getCount();
  for (s32 i = 0; i + 1 < count && u32(i / 2) < WALK_PAIRS && touched < WALK_TOUCHED; i += 2) {
    EntryHeader h;
    u32 len = sizeof h;
    if (q.seek(i) != s32(sizeof h) || !q.peek(&h, &len)) break;
    const bool reliable = h.flags & ENTRY_RELIABLE;
    const u32 age = u32(now) - h.queueTime;
    const u16 number = o;
    if (reliable) {
      // An entry past its quick repeats waits for the timeout since its last sending. It still
      // uses up its number.
      if (h.transmissions > level && age < u32(h.ageLast) + rto) {
        ++o;
        continue;
      }
    } else {
      if (h.transmissions) continue;
      const u32 roll = random ? random->getU32() % 1024 : 0;
      // Without congestion (threshold 0) the random draw alone drops nothing.
      const bool congested = q.mDropThreshold && q.mDropThreshold >= u32(h.dropClass) * 1024 + roll;
      // Pieces of a fragmented message are spared, as losing one would waste the others. A dropped
      // entry is marked as transmitted so that it can leave the queue like a sent one.
      if (!(h.flags & ENTRY_FRAGMENT) && (congested || age > UNRELIABLE_AGE_MAX)) {
        const u32 n = h.bodyLength();
        if (h.dropClass < 16) q.mUnsent[h.dropClass] -= n < q.mUnsent[h.dropClass] ? n : q.mUnsent[h.dropClass];
        h.dropClass = CLASS_DROPPED;
        h.transmissions = u8(h.transmissions + 1);
        q.overwrite(&h, sizeof h);
        ++touched;
        continue;
      }
    }
    const u32 n = h.bodyLength();
    if (entryBudget - s32(n + 2) < 0 || transmitted >= 255) break;
    // The receiver counts numbers on from the first, so a section must hold an unbroken run. If 10
    // went out and 11 is still waiting, 12 is at distance 2 against 1 and the walk stops, or the
    // peer would take 12 for 11.
    if (distance(number, q.mHeadSequence) > distance(q.mSendSequence, q.mHeadSequence)) break;
    entryBudget -= s32(n + 2);
    if (reliable) {
      reliableBytes += n;
      q.mSendSequence = u16(number + 1);
    } else {
      if (h.dropClass < 16) q.mUnsent[h.dropClass] -= n < q.mUnsent[h.dropClass] ? n : q.mUnsent[h.dropClass];
      q.mSendSequence = number;
    }
    h.ageLast = capAge(age);
    // ageFirst is fixed at the first sending, for the round-trip sample. The count goes from 255
    // back to 16, never to 0, which would mean unsent. Repeats lose ENTRY_FIRST_SEND, so the peer
    // does not time its answer to them.
    if (h.transmissions == 0) {
      h.transmissions = 1;
      h.ageFirst = capAge(age);
    } else if (h.transmissions == 255) {
      h.transmissions = 16;
    } else {
      ++h.transmissions;
      h.flags = u8(h.flags & ~ENTRY_FIRST_SEND);
    }
    q.overwrite(&h, sizeof h);
    ++touched;
    if (transmitted++ == 0) first = number;
    body[bodyLength++] = h.flags;
    body[bodyLength++] = h.lengthCode;
    u32 got = n;
    if (q.seek(i + 1) != s32(n) || !q.peek(body + bodyLength, &got) || got != n) break;
    bodyLength += n;
    if (reliable) ++o;
  }

  const u32 spare = budget > reliableBytes ? budget - reliableBytes : 0;
  // The budget moves by a sixteenth toward what the reliable bytes left over, so one crowded
  // packet hardly changes it.
  q.mByteBudget = u32((u64(q.mByteBudget) * 15 + spare) / 16);
  // A section without entries is still worth sending when an acknowledgement is owed.
  if (transmitted == 0 && q.mAckPending == 0) return false;

  BitWriter w(writer.getPrimaryStream());
  w.writeU16(transmitted ? first : q.mHeadSequence);
  w.writeU16(q.mRecvSequence);
  w.writeU8(delay);
  w.writeU8(u8(transmitted));
  w.writeBytes(body, bodyLength);
  q.mAckPending = 0;
  return !w.isOverflow();
}

void ProtocolStandard::takeAcknowledgement(Queue& q, Route* route, u16 ack, u8 delay) {
  // Only numbers from the head up to, but not including, the tail count. With head 10 and tail 15,
  // 9 is at distance 65,535 and 15 at 5, so both are ignored.
  if (q.getCount() == 0 || distance(ack, q.mHeadSequence) >= distance(q.mTailSequence, q.mHeadSequence)) return;
  if (!(delay == 255 && distance(ack, q.mHeadSequence) < distance(q.mSendSequence, q.mHeadSequence)))
    q.mSendSequence = q.mTailSequence;
  const u64 now = KxNetClock::now();
  // One acknowledgement covers everything before it, so entries leave from the front, unreliable
  // ones included, until its number is reached. An entry that was never sent ends the loop.
  while (q.getCount() >= 2) {
    EntryHeader h;
    u32 len = sizeof h;
    if (q.seek(0) != s32(sizeof h) || !q.peek(&h, &len) || h.transmissions == 0) return;
    q.dropFront();
    q.dropFront();
    if (!(h.flags & ENTRY_RELIABLE)) continue;
    const u16 number = q.mHeadSequence++;
    if (number != ack) continue;
    if (delay != 255 && route) {
      // The time since the first sending, less the time the peer held its answer. Queued at 1000,
      // sent at 1020 and acknowledged at 1200 with a delay of 5, it gives 200 - 20 - 80 = 100.
      const s64 sample = s64(u32(now) - h.queueTime) - h.ageFirst - 16 * s64(delay);
      if (sample > 0) route->addRttSample(u32(sample));
    }
    return;
  }
}

void ProtocolStandard::freeLarge(Reassembly& r) {
  if (!r.large) return;
  // Memory goes back the way append got it, so the temporary allocator must be the same at both
  // times.
  if (KxAllocator* a = kxGetTemporaryAllocator())
    a->free(r.large);
  else
    ::operator delete(r.large);
  r.large = nullptr;
}

void ProtocolStandard::discard(Reassembly& r) {
  // The tag is kept, as is the pool block, which the next message uses again.
  freeLarge(r);
  r.length = 0;
  r.fragmentId = 0;
}

void ProtocolStandard::append(s32 route, const u8* body, u32 n) {
  Reassembly& r = mReassembly[route];
  if (r.error) return;
  const u32 total = r.length + n;
  bool failed = total > LARGE_SIZE;
  // A message starts in the pool block and moves once, when it outgrows SMALL_SIZE, to a buffer
  // big enough for the longest allowed.
  if (!failed && !r.large && (total > SMALL_SIZE || !r.block)) {
    KxAllocator* a = kxGetTemporaryAllocator();
    r.large = static_cast<u8*>(a ? a->allocate(LARGE_SIZE, 16) : ::operator new(LARGE_SIZE, std::nothrow));
    failed = !r.large;
    if (r.large && r.length) std::memcpy(r.large, r.block, r.length);
  }
  if (failed) {
    // Nothing more can be delivered on this route until it opens again: the
    // route fails, so the connection manager closes it and the members hear
    // of it, instead of the peer's messages vanishing while it is
    // acknowledged.
    discard(r);
    r.error = true;
    if (Route* rt = getRoute(route); rt && rt->isInUse()) rt->setError(ROUTE_ERROR_SEND);
    return;
  }
  if (n) std::memcpy((r.large ? r.large : r.block) + r.length, body, n);
  r.length = total;
}

void ProtocolStandard::complete(s32 route, u32 callbackIndex) {
  Reassembly& r = mReassembly[route];
  if (!r.error) {
    // The tag is set before delivery, so the receiver of the message already finds it on the
    // owner.
    if (r.hasTag && getOwner()) getOwner()->setRouteTag(route, r.tag);
    // An empty message is delivered with a valid pointer and length 0.
    static const u8 empty = 0;
    const u8* data = r.large ? r.large : r.block;
    deliver(callbackIndex, route, data ? data : &empty, r.length);
  }
  freeLarge(r);
  r.length = 0;
  r.tag = 0;
  r.hasTag = false;
  r.fragmentId = 0;
}

void ProtocolStandard::read(s32 route, const u8* data, u32 length) {
  if (!valid(route) || !data) return;
  {
    // A section whose entries do not all lie inside it is taken as a whole
    // or not at all: nothing of a damaged one acts.
    StandardEntryReader check(data, length);
    StandardSectionHead head;
    SectionEntry entry;
    if (!check.readHead(head)) return;
    while (check.next(entry)) {
    }
    if (check.isFailed()) return;
  }
  Route* r = getRoute(route);
  Route::Lock lock(r);
  Queue& q = mQueue[route];
  if (!q.mOpen) return;

  StandardEntryReader reader(data, length);
  StandardSectionHead head;
  reader.readHead(head);
  takeAcknowledgement(q, r, head.acknowledgement, head.acknowledgementDelay);

  Reassembly& re = mReassembly[route];
  const u64 now = KxNetClock::now();
  u16 o = head.firstSequence;
  SectionEntry e;
  while (reader.next(e)) {
    const bool reliable = e.flags & ENTRY_RELIABLE;
    // Even a repeated entry asks for an acknowledgement, since the peer sends it again when the
    // earlier one was lost.
    if (reliable && q.mAckPending == 0) q.mAckPending = 1;
    // Only the next number acts. After 7, number 8 is taken, while a second 7 or an early 9 is
    // passed over and the peer has to send the 9 again.
    if (o == u16(q.mRecvSequence + 1)) {
      if (e.lengthCode == CODE_TAG) {
        re.tag = e.value;
        re.hasTag = true;
      } else if (e.lengthCode == CODE_FRAGMENT_END) {
        // Reliable pieces have id 0. Unreliable ones have the number of the end entry that follows
        // them, so pieces left from another message cannot be completed by this one.
        if (re.length == e.value && (re.fragmentId == 0 || re.fragmentId == o))
          complete(route, e.getCallbackIndex());
        else
          discard(re);
      } else if (!e.isInvalid()) {
        const u16 id = reliable ? 0 : o;
        // Pieces of an unfinished message go before those of another begin.
        if (re.length && re.fragmentId != id) discard(re);
        re.fragmentId = id;
        append(route, e.body, e.bodyLength);
        if (!(e.flags & ENTRY_FRAGMENT)) complete(route, e.getCallbackIndex());
      }
      if (reliable) {
        // 0 and 1 mean something else: a time this early is taken as 2.
        q.mAckPending = (e.flags & ENTRY_FIRST_SEND) ? (now > 1 ? now : 2) : 1;
        ++q.mRecvSequence;
      }
    }
    // The number moves on for entries passed over as well, to match the sender's count.
    if (reliable) ++o;
    // A receiver may have closed the route while it took a message.
    if (!q.mOpen) return;
  }
}

void ProtocolStandard::update() {
  const u64 now = KxNetClock::now();
  for (s32 route = 0; route < s32(ROUTE_MAX); ++route) {
    Route* r = getRoute(route);
    Route::Lock lock(r);
    Queue& q = mQueue[route];
    if (!q.mOpen) continue;
    EntryHeader h;
    bool front = false;
    while (q.getCount() >= 2) {
      u32 len = sizeof h;
      if (q.seek(0) != s32(sizeof h) || !q.peek(&h, &len)) break;
      // Unreliable entries are not waited for, so those already sent or dropped leave here. The
      // walk stops at a reliable or unsent entry, whose age is reported as the queue delay.
      if ((h.flags & ENTRY_RELIABLE) || h.transmissions == 0) {
        front = true;
        break;
      }
      q.dropFront();
      q.dropFront();
    }
    if (front && r) r->reportQueueDelay(u32(now) - h.queueTime);
  }
}

// ---- ProtocolBroadcast ----

ProtocolBroadcast::ProtocolBroadcast() : Protocol(false, true) { nativeMutexInit(&mLock); }

ProtocolBroadcast::~ProtocolBroadcast() { nativeMutexTerm(&mLock); }

bool ProtocolBroadcast::send(const void* data, u32 length, s32, u32, u32 callbackIndex, u32) {
  if (!data && length) return false;
  NativeScopedLock lock(&mLock);
  // A message that is too long or no longer fits the batch is dropped, and the caller still gets
  // true.
  if (length > MESSAGE_MAX || mLength + 2 + length > BATCH_SIZE) return true;
  // Remembers where this entry's flag byte is, so that write can mark the last entry of the batch.
  mLast = mLength;
  mBatch[mLength++] = u8(callbackIndex & ENTRY_CALLBACK);
  mBatch[mLength++] = u8(length);
  if (length) std::memcpy(mBatch + mLength, data, length);
  mLength += length;
  return true;
}

bool ProtocolBroadcast::write(s32, PacketWriter& writer, u32, Route*) {
  NativeScopedLock lock(&mLock);
  if (mLength == 0) return false;
  const s32 room = writer.getRemaining();
  bool written = false;
  // The batch goes out whole or not at all. It is emptied below either way, so one that finds no
  // room is not kept for a later packet.
  if (room >= s32(mLength)) {
    mBatch[mLast] |= BROADCAST_LAST;
    BitWriter w(writer.getPrimaryStream());
    w.writeBytes(mBatch, mLength);
    written = !w.isOverflow();
  }
  mLength = 0;
  mLast = 0;
  return written;
}

void ProtocolBroadcast::read(s32 route, const u8* data, u32 length) {
  if (!data) return;
  {
    // As in ProtocolStandard::read, a first pass makes sure that nothing of a damaged batch is
    // delivered.
    BroadcastEntryReader check(data, length);
    SectionEntry e;
    while (check.next(e)) {
    }
    if (check.isFailed()) return;
  }
  BroadcastEntryReader reader(data, length);
  SectionEntry e;
  while (reader.next(e)) deliver(e.getCallbackIndex(), route, e.body ? e.body : data, e.bodyLength);
}

// ---- ProtocolMinimum ----

void ProtocolMinimum::closeRoute(s32 route) {
  if (route < 0 || u32(route) >= ROUTE_MAX) return;
  Route::Lock lock(getRoute(route));
  mSlot[route].length = 0;
}

bool ProtocolMinimum::send(const void* data, u32 length, s32 route, u32, u32 callbackIndex, u32) {
  if (route < 0 || u32(route) >= ROUTE_MAX || length > MESSAGE_MAX || (!data && length)) return false;
  Route::Lock lock(getRoute(route));
  // There is one slot per route, so a newer message replaces one not yet written. A length of 0
  // marks the slot as free.
  Slot& s = mSlot[route];
  s.callbackIndex = u8(callbackIndex & ENTRY_CALLBACK);
  s.length = u8(length);
  if (length) std::memcpy(s.data, data, length);
  return true;
}

bool ProtocolMinimum::write(s32 route, PacketWriter& writer, u32, Route*) {
  if (route < 0 || u32(route) >= ROUTE_MAX) return false;
  Route::Lock lock(getRoute(route));
  Slot& s = mSlot[route];
  if (s.length == 0) return false;
  // The two extra bytes are the callback index and the length.
  const bool fits = writer.getRemaining() >= s32(s.length) + 2;
  bool written = false;
  if (fits) {
    BitWriter w(writer.getPrimaryStream());
    w.writeU8(s.callbackIndex);
    w.writeU8(s.length);
    w.writeBytes(s.data, s.length);
    written = !w.isOverflow();
  }
  // The slot is freed even when the message did not fit, so it gets a single chance to go out.
  s.length = 0;
  return written;
}

void ProtocolMinimum::read(s32 route, const u8* data, u32 length) {
  if (!data) return;
  MinimumEntryReader reader(data, length);
  SectionEntry e;
  // One section carries one message. An entry without a body is delivered with the section's own
  // pointer, so the receiver does not get null.
  if (reader.read(e)) deliver(e.getCallbackIndex(), route, e.body ? e.body : data, e.bodyLength);
}

}  // namespace nNetwork
