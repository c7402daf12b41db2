// One whole datagram into a session's transport: the input, after a byte
// that picks the peer it comes from, is signed by the target (so that it
// passes the digest) and received by a transport with an established route,
// one still without its key exchange (long-form ids) and a route relayed
// to, as member slot 1. The next frame's update then sends what it queued,
// relayed sections included.
#include <vector>

#include "engine/network/KxNetUniqueId.h"
#include "engine/network/nNetworkPacket.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkTransport.h"
#include "engine/network/sNetwork.h"

namespace {

using namespace nNetwork;

class SinkSession : public Session {
 public:
  bool deliver(u32, s32 route, const void* data, u32 length) override {
    if (route < -1 || route > 3) __builtin_trap();
    const u8* b = static_cast<const u8*>(data);
    volatile u8 sum = 0;
    for (u32 i = 0; i < length; ++i) sum = u8(sum + b[i]);
    return true;
  }
  void sendDatagram(s32, const void* data, u32 length) override {
    if (length > PacketWriter::PACKET_MAX || !data) __builtin_trap();
  }
};

sNetwork& network() {
  static sNetwork* n = [] {
    auto* made = new sNetwork;
    made->createSession();
    return made;
  }();
  return *n;
}

void openRoute(SinkSession& s, s32 r, u32 key, u8 seed, s32 peerId, s32 member, bool established) {
  Route* route = s.getDatabase()->getRoute(r);
  KxNetUniqueId id;
  u8 bytes[64] = {5, 0, 0, 0, seed, u8(seed + 1)};
  id.copyFrom(bytes, 64);
  s.getTransport()->openRoute(r);
  route->setRelayIndex(r);
  route->setup(u32(r + 1), &id, nullptr);
  route->onConnected(peerId);
  route->setRouteKey(key);
  if (established) route->setEstablished();
  route->setMemberIndex(member);
  if (member >= 0) s.getDatabase()->getMember(member)->setRouteIndex(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 600) return 0;
  network();
  SinkSession session;
  session.setup();
  SessionDatabase* db = session.getDatabase();
  db->setSelfKey(0x22222222);
  const u8 own[64] = {5, 0, 0, 0, 2, 3};
  db->setOwnId(own, 64);
  db->setOwnIndex(1);
  openRoute(session, 0, 0x11111111, 1, 10, 0, true);
  openRoute(session, 1, 0, 7, 11, -1, false);
  openRoute(session, 2, 0x33333333, 3, 12, 2, true);

  std::vector<u8> datagram(4 + size - 1);
  std::copy(input + 1, input + size, datagram.begin() + 4);
  const u32 digest = PacketDigest::digestOf(datagram.data() + 4, u32(datagram.size() - 4), network().getPacketKey());
  datagram[0] = u8(digest >> 24);
  datagram[1] = u8(digest >> 16);
  datagram[2] = u8(digest >> 8);
  datagram[3] = u8(digest);
  session.getTransport()->receive(datagram.data(), u32(datagram.size()), 10 + input[0] % 4);
  session.getTransport()->update();
  return 0;
}
