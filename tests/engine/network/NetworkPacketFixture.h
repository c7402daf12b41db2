#pragma once
// Datagrams written with the engine's packet writer from given section data,
// for the network tests and the datagram reader's fuzz seeds.
#include <vector>

#include "engine/network/nNetworkPacket.h"

namespace kxnettest {

struct TestSection {
  u8 slot = 0;
  std::vector<u8> data;
  u32 senderKey = 0x11111111;
  u32 receiverKey = 0x22222222;
};

// One section per entry, numbered from firstSequence; empty when the writer
// refuses a section or the packet.
inline std::vector<u8> writePacket(const std::vector<TestSection>& sections, const nNetwork::PacketKey& key,
                                   u32 padWord, u32 firstSequence = 1) {
  nNetwork::PacketWriter writer;
  writer.setPadWord(padWord);
  u32 sequence = firstSequence;
  for (const TestSection& s : sections) {
    nNetwork::SectionHeader h;
    h.slot = s.slot;
    h.sender.setKey(s.senderKey);
    h.receiver.setKey(s.receiverKey);
    h.sequence = sequence;
    if (!writer.beginSection(h)) return {};
    {
      nNetwork::BitWriter w(writer.getPrimaryStream());
      w.writeBytes(s.data.data(), u32(s.data.size()));
      if (w.isOverflow()) return {};
    }
    if (writer.endSection(h)) ++sequence;
  }
  if (!writer.finish(key)) return {};
  return std::vector<u8>(writer.getData(), writer.getData() + writer.getLength());
}

}  // namespace kxnettest
