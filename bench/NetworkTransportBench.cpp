// The transport's frame on four established routes: one peer end each,
// every route with a 200-byte reliable message to send; this end's update
// builds one packet per route, each peer receives its packet and answers in
// its own update, and this end receives the four answers. The reference
// copies the same datagrams and computes their digests. The library clock
// runs on a manual source, 32 ms a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/KxNetUniqueId.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkTransport.h"
#include "engine/network/sNetwork.h"

namespace {

using namespace nNetwork;

constexpr s32 kRoutes = 4;
constexpr u32 kMessage = 200;

// The library clock reads its time from here, so time moves only when step() runs and never with
// the real duration of a frame.
KxNetClock::Reading gNow{1, 0};
KxNetClock::Reading manual() { return gNow; }
// One carry is enough, because the microseconds are below 1,000,000 before the addition: 992,000 +
// 32,000 = 1,024,000 becomes one more second and 24,000 microseconds.
void step() {
  gNow.microseconds += 32000;
  if (gNow.microseconds >= 1000000) {
    gNow.seconds += 1;
    gNow.microseconds -= 1000000;
  }
  KxNetClock::update();
}

class CapturingSession : public Session {
 public:
  bool deliver(u32, s32, const void* data, u32) override {
    benchmark::DoNotOptimize(data);
    return true;
  }
  // The bytes are copied into mOut and not passed on at once, so an end's update finishes before
  // the other end sees anything it sent.
  void sendDatagram(s32 peerId, const void* data, u32 length) override {
    const u8* b = static_cast<const u8*>(data);
    mOut.push_back({peerId, std::vector<u8>(b, b + length)});
  }
  struct Out {
    s32 peerId;
    std::vector<u8> bytes;
  };
  std::vector<Out> mOut;
};

struct End {
  // The id is 64 bytes with the seed at index 4. openRoute builds the far end's id in the same
  // way, so the two layouts must stay alike.
  End(u32 key, u8 seed, s32 member) {
    session.setup();
    db()->setSelfKey(key);
    u8 id[64] = {5, 0, 0, 0, seed};
    db()->setOwnId(id, 64);
    db()->setOwnIndex(member);
  }
  SessionDatabase* db() { return session.getDatabase(); }
  // Takes the route straight to established, with no greeting between the ends. The key, seed and
  // member are those of the far end; peerId is the number this end has for it.
  void openRoute(s32 r, u32 key, u8 seed, s32 peerId, s32 member) {
    Route* route = db()->getRoute(r);
    KxNetUniqueId peer;
    u8 id[64] = {5, 0, 0, 0, seed};
    peer.copyFrom(id, 64);
    session.getTransport()->openRoute(r);
    route->setRelayIndex(r);
    route->setup(u32(r + 1), &peer, nullptr);
    route->onConnected(peerId);
    route->setRouteKey(key);
    route->setEstablished();
    route->setMemberIndex(member);
  }
  CapturingSession session;
};

struct Frame {
  // The identities must cross: route r of the hub names key 0x2000 + r and seed 10 + r, with which
  // peer r was made, while route 0 of each peer names the hub's 0x1000 and 1.
  Frame() : hub(0x1000, 1, 0) {
    for (s32 r = 0; r < kRoutes; ++r) {
      peers.push_back(std::make_unique<End>(0x2000 + u32(r), u8(10 + r), 1));
      hub.openRoute(r, 0x2000 + u32(r), u8(10 + r), r, 1);
      peers.back()->openRoute(0, 0x1000, 1, 100, 0);
    }
  }
  // One frame; the bytes of its datagrams are kept for the reference.
  u64 run(std::vector<std::vector<u8>>* keep) {
    u64 bytes = 0;
    for (s32 r = 0; r < kRoutes; ++r) {
      hub.db()->getRoute(r)->setBandwidth(262144);
      hub.session.getTransport()->send(message, kMessage, r, 0x30010, 1, 0);
    }
    hub.session.getTransport()->update();
    // The hub connected route r under peer id r, so the id also indexes peers. The peers know the
    // hub as 100.
    for (auto& o : hub.session.mOut) {
      peers[o.peerId]->session.getTransport()->receive(o.bytes.data(), u32(o.bytes.size()), 100);
      bytes += o.bytes.size();
      if (keep) keep->push_back(o.bytes);
    }
    // Without this the next frame would deliver and count the same datagrams again.
    hub.session.mOut.clear();
    for (s32 r = 0; r < kRoutes; ++r) {
      End& p = *peers[r];
      p.session.getTransport()->update();
      for (auto& o : p.session.mOut) {
        hub.session.getTransport()->receive(o.bytes.data(), u32(o.bytes.size()), r);
        bytes += o.bytes.size();
        if (keep) keep->push_back(o.bytes);
      }
      p.session.mOut.clear();
    }
    // Time moves after both directions are done, so a message and its answer fall on the same
    // clock reading.
    step();
    return bytes;
  }
  End hub;
  // Held by pointer so that an End keeps its address while the vector grows.
  std::vector<std::unique_ptr<End>> peers;
  u8 message[kMessage] = {1, 2, 3};
};

// Runs once for both benchmarks and must come before a Frame is built: engine, then clock source,
// then the network system.
sNetwork* network() {
  static sNetwork* n = [] {
    kxbench::startEngine();
    KxNetClock::setSource(&manual);
    auto* made = new sNetwork;
    made->createSession();
    return made;
  }();
  return n;
}

void BM_TransportFourRoutes(benchmark::State& state) {
  network();
  Frame frame;
  // Eight untimed frames, 256 ms on the manual clock, let the routes settle before measuring.
  for (int i = 0; i < 8; ++i) frame.run(nullptr);
  u64 bytes = 0;
  for (auto _ : state) bytes += frame.run(nullptr);
  state.SetBytesProcessed(s64(bytes));
  state.SetItemsProcessed(state.iterations() * kRoutes);
}
BENCHMARK(BM_TransportFourRoutes);

void BM_CopyAndDigestTheSameDatagrams(benchmark::State& state) {
  network();
  Frame frame;
  for (int i = 0; i < 8; ++i) frame.run(nullptr);
  std::vector<std::vector<u8>> datagrams;
  // One further frame is kept, and every iteration below replays those same datagrams.
  frame.run(&datagrams);
  const PacketKey key = network()->getPacketKey();
  u8 buffer[512];
  u64 bytes = 0;
  for (auto _ : state) {
    for (const auto& d : datagrams) {
      std::memcpy(buffer, d.data(), d.size());
      benchmark::DoNotOptimize(PacketDigest::digestOf(buffer + 4, u32(d.size() - 4), key));
      bytes += d.size();
    }
  }
  state.SetBytesProcessed(s64(bytes));
  state.SetItemsProcessed(state.iterations() * kRoutes);
}
BENCHMARK(BM_CopyAndDigestTheSameDatagrams);

}  // namespace

BENCHMARK_MAIN();
