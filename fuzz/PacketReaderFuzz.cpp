// One received datagram through the network library's readers: the input is
// signed with the default key (so that it passes the digest), verified, and
// every section header is walked; each section's data, both areas, are read
// as standard, broadcast and minimum entries. Every view a reader hands out
// must lie inside the datagram and inside its own section.
#include <cstring>
#include <vector>

#include "engine/network/nNetworkPacket.h"
#include "engine/network/nNetworkSectionEntry.h"

namespace {

using namespace nNetwork;

void inside(const u8* p, u32 n, const u8* begin, u32 size) {
  if (n == 0) return;
  if (!p || p < begin || p + n > begin + size) __builtin_trap();
  volatile u8 sum = 0;
  for (u32 i = 0; i < n; ++i) sum = u8(sum + p[i]);
}

void walkEntries(const u8* data, u32 size) {
  SectionEntry e;
  {
    StandardEntryReader r(data, size);
    StandardSectionHead head;
    u32 count = 0;
    if (r.readHead(head))
      while (r.next(e)) {
        inside(e.body, e.bodyLength, data, size);
        if (e.isInvalid() && e.bodyLength) __builtin_trap();
        if (++count > head.entryCount) __builtin_trap();
      }
  }
  {
    BroadcastEntryReader r(data, size);
    while (r.next(e)) inside(e.body, e.bodyLength, data, size);
  }
  {
    MinimumEntryReader r(data, size);
    if (r.read(e)) inside(e.body, e.bodyLength, data, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 1024) return 0;
  std::vector<u8> datagram(input, input + size);
  const PacketKey key = PacketKey::makeDefault();
  if (size >= PacketDigest::DIGEST_SIZE) {
    const u32 d = PacketDigest::digestOf(datagram.data() + 4, u32(size - 4), key);
    datagram[0] = u8(d >> 24);
    datagram[1] = u8(d >> 16);
    datagram[2] = u8(d >> 8);
    datagram[3] = u8(d);
  }
  PacketReader reader(datagram.data(), u32(size));
  const bool verified = reader.verify(key);
  if (verified != (size >= PacketReader::PACKET_MIN && size <= PacketWriter::PACKET_MAX)) __builtin_trap();
  if (!verified) return 0;
  SectionHeader h;
  SectionData s;
  u32 sections = 0;
  while (reader.nextSection(h, s)) {
    if (++sections > size) __builtin_trap();
    if ((h.sender.longForm && (h.sender.length == 0 || h.sender.length > SectionId::ID_MAX)) ||
        (h.receiver.longForm && (h.receiver.length == 0 || h.receiver.length > SectionId::ID_MAX)))
      __builtin_trap();
    inside(s.primary, s.primaryLength, datagram.data(), u32(size));
    inside(s.secondary, s.secondaryLength, datagram.data(), u32(size));
    walkEntries(s.primary, s.primaryLength);
    walkEntries(s.secondary, s.secondaryLength);
  }
  return 0;
}
