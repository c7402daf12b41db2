// Writes the transport's seeds with the packet writer and the section
// builders: a section on the established route, one with long-form ids for
// the route without its key, and one relayed on to route 2. Each seed is the
// peer byte, then the datagram without its digest (the target signs it).
#include "engine/network/nNetworkPacket.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

using namespace nNetwork;

std::vector<u8> standard(u16 first, u8 n) {
  kxtest::StandardSectionBuilder b;
  b.firstSequence = first;
  std::vector<u8> body(n);
  for (u8 i = 0; i < n; ++i) body[i] = u8(i * 3);
  b.entries = {{0x31, std::nullopt, body}, kxtest::StandardSectionBuilder::valueEntry(0x31, 255, 4)};
  return b.build();
}

void add(PacketWriter& w, SectionHeader h, const std::vector<u8>& data) {
  if (!w.beginSection(h)) return;
  {
    BitWriter b(w.getPrimaryStream());
    b.writeBytes(data.data(), u32(data.size()));
  }
  w.endSection(h);
}

std::string seed(u8 peer, PacketWriter& w) {
  w.finish(PacketKey::makeDefault());
  std::string s(1, char(peer));
  s.append(reinterpret_cast<const char*>(w.getData()) + 4, w.getLength() - 4);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "datagram", [] {
    std::vector<std::string> seeds;
    {
      PacketWriter w;
      SectionHeader h;
      h.slot = 3;
      h.sender.setKey(0x11111111);
      h.receiver.setKey(0x22222222);
      h.sequence = 1;
      add(w, h, standard(1, 20));
      h.slot = 0;
      h.sequence = 2;
      h.heardFromYou = true;
      add(w, h, standard(1, 5));
      seeds.push_back(seed(0, w));
    }
    {
      PacketWriter w;
      SectionHeader h;
      h.slot = 3;
      const u8 sender[6] = {5, 0, 0, 0, 7, 8}, receiver[6] = {5, 0, 0, 0, 2, 3};
      h.sender.setId(sender, 6);
      h.receiver.setId(receiver, 6);
      h.sequence = 1;
      add(w, h, standard(1, 30));
      seeds.push_back(seed(1, w));
    }
    {
      PacketWriter w;
      SectionHeader h;
      h.slot = 3;
      h.sender.setKey(0x11111111);
      h.receiver.setKey(0x33333333);
      h.hopCount = 1;
      h.hopIndex = 1;
      h.hops[0] = 1;
      h.sequence = 1;
      add(w, h, standard(1, 40));
      seeds.push_back(seed(0, w));
    }
    return seeds;
  });
}
