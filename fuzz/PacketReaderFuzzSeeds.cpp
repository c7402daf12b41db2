// Writes the datagram reader's seeds with the engine's packet writer: one
// section of each protocol kind, all three in one datagram, long-form ids
// and relay hops, and a datagram of the full 512 bytes.
#include "engine/network/nNetworkPacket.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tests/engine/network/NetworkPacketFixture.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

using namespace nNetwork;

std::vector<u8> body(u32 n, u8 seed) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(seed + i);
  return v;
}

std::vector<u8> standardData() {
  kxtest::StandardSectionBuilder b;
  b.firstSequence = 5;
  b.acknowledgement = 4;
  b.acknowledgementDelay = 3;
  b.entries = {{0x31, std::nullopt, body(20, 1)},
               kxtest::StandardSectionBuilder::valueEntry(0x31, 255, 0x01020304),
               {0x72, std::nullopt, body(192, 2)},
               kxtest::StandardSectionBuilder::valueEntry(0x32, 254, 300),
               {0x05, 200, {}}};
  return b.build();
}

std::vector<u8> broadcastData() {
  kxtest::BroadcastSectionBuilder b;
  b.entries = {{0x01, std::nullopt, body(10, 3)}, {0x02, std::nullopt, body(0, 4)}, {0x03, std::nullopt, body(30, 5)}};
  return b.build();
}

std::vector<u8> minimumData() { return kxtest::buildMinimumSection({0x06, std::nullopt, body(40, 6)}); }

// Long-form ids and a hop list, which the fixture's short-key sections lack.
std::vector<u8> relayed(const PacketKey& key) {
  PacketWriter writer;
  writer.setPadWord(0x89abcdef);
  SectionHeader h;
  h.slot = 3;
  const std::vector<u8> sender = body(64, 9), receiver = body(16, 10);
  h.sender.setId(sender.data(), 64);
  h.receiver.setId(receiver.data(), 16);
  h.hopCount = 3;
  h.hopIndex = 2;
  h.hops[0] = 1;
  h.hops[1] = 2;
  h.hops[2] = 3;
  h.sequence = 77;
  writer.beginSection(h);
  {
    const std::vector<u8> data = standardData();
    BitWriter w(writer.getPrimaryStream());
    w.writeBytes(data.data(), u32(data.size()));
  }
  writer.endSection(h);
  writer.finish(key);
  return std::vector<u8>(writer.getData(), writer.getData() + writer.getLength());
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "datagram", [] {
    const PacketKey key = PacketKey::makeDefault();
    std::vector<std::vector<u8>> packets = {
        kxnettest::writePacket({{0, standardData()}}, key, 0x11223344),
        kxnettest::writePacket({{1, broadcastData()}}, key, 0x55667788),
        kxnettest::writePacket({{2, minimumData()}}, key, 0x99aabbcc),
        kxnettest::writePacket({{0, standardData()}, {1, broadcastData()}, {2, minimumData()}}, key, 0x01020304),
        relayed(key),
        kxnettest::writePacket({{0, body(488, 7)}}, key, 0),
    };
    std::vector<std::string> seeds;
    for (const auto& p : packets)
      if (!p.empty()) seeds.emplace_back(p.begin(), p.end());
    return seeds;
  });
}
