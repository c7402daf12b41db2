// A frame of the standard protocol on four routes: each route queues one
// 200-byte reliable message, writes it into a signed packet, the peer reads
// the packet and acknowledges in one of its own, and both ends update. The
// reference copies the same bytes into a 512-byte buffer and computes their
// digest, which is what moving a packet costs without any protocol work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

namespace {

using namespace nNetwork;

constexpr u32 kMessage = 200;
constexpr s32 kRoutes = 4;

class QuietSession : public Session {
 public:
  bool deliver(u32, s32, const void* data, u32 length) override {
    benchmark::DoNotOptimize(data);
    mBytes += length;
    return true;
  }
  u64 mBytes = 0;
};

struct End {
  End() {
    session.setup();
    protocol.setOwner(&session);
    for (s32 r = 0; r < kRoutes; ++r) {
      session.getDatabase()->getRoute(r)->setup(u32(r + 1), nullptr, nullptr);
      protocol.openRoute(r);
    }
  }
  ~End() {
    for (s32 r = 0; r < kRoutes; ++r) protocol.closeRoute(r);
  }
  // One signed packet with this route's section; its bytes in out.
  u32 packet(s32 r, const PacketKey& key, std::vector<u8>& out) {
    PacketWriter writer;
    SectionHeader h;
    h.sender.setKey(1);
    h.receiver.setKey(2);
    writer.beginSection(h);
    writer.mark();
    protocol.write(r, writer, 512, session.getDatabase()->getRoute(r));
    writer.endSection(h);
    writer.finish(key);
    out.assign(writer.getData(), writer.getData() + writer.getLength());
    return writer.getLength();
  }
  QuietSession session;
  ProtocolStandard protocol{false, 1};
};

void readPacket(End& to, s32 r, const std::vector<u8>& bytes, const PacketKey& key) {
  PacketReader reader(bytes.data(), u32(bytes.size()));
  if (!reader.verify(key)) return;
  SectionHeader h;
  SectionData data;
  while (reader.nextSection(h, data)) to.protocol.read(r, data.primary, data.primaryLength);
}

void BM_ProtocolFourRoutes(benchmark::State& state) {
  kxbench::startEngine();
  static sNetwork* network = [] {
    auto* n = new sNetwork;
    n->createSession();
    return n;
  }();
  benchmark::DoNotOptimize(network);
  End a, b;
  const PacketKey key = PacketKey::makeDefault();
  const std::vector<u8> message(kMessage, 0x42);
  std::vector<u8> ab, ba;
  u64 bytes = 0;
  for (auto _ : state) {
    for (s32 r = 0; r < kRoutes; ++r) {
      a.protocol.send(message.data(), kMessage, r, 0x10, 0, 0);
      bytes += a.packet(r, key, ab);
      readPacket(b, r, ab, key);
      bytes += b.packet(r, key, ba);
      readPacket(a, r, ba, key);
    }
    a.protocol.update();
    b.protocol.update();
    KxNetClock::update();
  }
  state.SetBytesProcessed(s64(bytes));
  state.SetItemsProcessed(state.iterations() * kRoutes);
}
BENCHMARK(BM_ProtocolFourRoutes);

void BM_CopyAndDigestFourPackets(benchmark::State& state) {
  kxbench::startEngine();
  const PacketKey key = PacketKey::makeDefault();
  // The same packet sizes as the protocol's frame: a data packet and an
  // acknowledgement per route.
  std::vector<u8> source(512, 0x42), packet(512);
  const u32 sizes[2] = {4 + 16 + 6 + 2 + kMessage + 4, 4 + 16 + 6 + 6};
  u64 bytes = 0;
  for (auto _ : state) {
    for (s32 r = 0; r < kRoutes; ++r)
      for (u32 n : sizes) {
        const u32 length = (n + 7) & ~7u;
        std::memcpy(packet.data(), source.data(), length);
        benchmark::DoNotOptimize(PacketDigest::digestOf(packet.data() + 4, length - 4, key));
        bytes += length;
      }
  }
  state.SetBytesProcessed(s64(bytes));
  state.SetItemsProcessed(state.iterations() * kRoutes);
}
BENCHMARK(BM_CopyAndDigestFourPackets);

}  // namespace

BENCHMARK_MAIN();
