#pragma once
// Sessions for the protocol and route tests: a network system for the block
// pool, the library clock on a manual source, and a session that records
// what the protocols deliver (and can refuse it).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkBlockPool.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkRoute.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

namespace kxnettest {

struct ManualNetClock {
  static inline KxNetClock::Reading sNow{100, 0};
  static KxNetClock::Reading read() { return sNow; }

  ManualNetClock() {
    sNow = {100, 0};
    KxNetClock::setSource(&read);
  }
  ~ManualNetClock() { KxNetClock::setSource(nullptr); }
  void advance(u64 ms) {
    sNow.seconds += s64(ms / 1000);
    sNow.microseconds += s64(ms % 1000) * 1000;
    if (sNow.microseconds >= 1000000) {
      sNow.seconds += 1;
      sNow.microseconds -= 1000000;
    }
    KxNetClock::update();
  }
};

struct Delivered {
  u32 callbackIndex = 0;
  s32 route = 0;
  std::vector<u8> data;
  bool fromPool = false;  // handed over from a pool block
};

class RecordingSession : public nNetwork::Session {
 public:
  bool deliver(u32 callbackIndex, s32 route, const void* data, u32 length) override {
    const u8* b = static_cast<const u8*>(data);
    mDelivered.push_back({callbackIndex, route, std::vector<u8>(b, b + length), fromPool(b)});
    if (mOnDeliver) mOnDeliver();
    return !mRefuse;
  }
  bool fromPool(const u8* p) const {
    const nNetwork::BlockPool* pool = getBlockPool();
    if (!pool || !pool->getBlockArea()) return false;
    const u8* area = pool->getBlockArea();
    return p >= area && p < area + u64(pool->getBlockCount()) * nNetwork::BlockPool::BLOCK_SIZE;
  }
  std::vector<Delivered> mDelivered;
  bool mRefuse = false;
  std::function<void()> mOnDeliver;  // runs inside the delivery
};

inline std::vector<u8> pattern(u32 n, u32 seed = 0) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(i * 7 + seed * 13 + (i >> 8));
  return v;
}

// A standard protocol on its own recording session, with its routes open.
struct ProtocolEnd {
  explicit ProtocolEnd(nNetwork::Protocol* p) : protocol(p) {
    session.setup();
    protocol->setOwner(&session);
    for (s32 r = 0; r < 4; ++r) {
      route(r)->setup(u32(r + 1), nullptr, nullptr);
      route(r)->onConnected(r);
      protocol->openRoute(r);
    }
  }
  ~ProtocolEnd() {
    for (s32 r = 0; r < 4; ++r) protocol->closeRoute(r);
    delete protocol;
  }
  nNetwork::Route* route(s32 r) { return session.getDatabase()->getRoute(r); }

  // One section of this protocol for route r in a fresh packet: its data,
  // empty when nothing was written.
  std::vector<u8> writeSection(s32 r, u32 budget = 512, bool stats = true, u32 limit = 512) {
    nNetwork::PacketWriter writer(limit);
    nNetwork::SectionHeader h;
    h.sender.setKey(1);
    h.receiver.setKey(2);
    if (!writer.beginSection(h)) return {};
    const u32 start = writer.getPrimaryStream()->getPosition();
    if (!protocol->write(r, writer, budget, stats ? route(r) : nullptr)) return {};
    const u32 end = writer.getPrimaryStream()->getPosition();
    std::vector<u8> out(end - start);
    writer.getPrimaryStream()->seek(s32(start), KxStream::ORIGIN_BEGIN);
    writer.getPrimaryStream()->read(out.data(), u32(out.size()));
    return out;
  }

  RecordingSession session;
  nNetwork::Protocol* protocol;
};

// What the network system gives every session: its pool.
struct NetworkScope {
  NetworkScope() { network.createSession(); }
  sNetwork network;
};

}  // namespace kxnettest
