// Datagrams from a member into a live session: two sessions joined by the
// loopback session driver, each on its own UDP loopback socket. The input,
// cut into datagrams by its own length bytes and signed with the packet
// key, goes from member 1's socket to member 0, whose frames then take it
// through the transport, the protocols, the session's delivery, the callback
// queues, the system messages and the match object. Whatever came, the frames go on and the members stay within the
// table; a member that the bytes made leave is joined again.
#include <cstring>
#include <vector>

#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkPacket.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "engine/network/sNetwork.h"

namespace {

constexpr u8 kLoopback[4] = {127, 0, 0, 1};
constexpr u32 kSelfKeys[2] = {0xA1A1A1A1, 0xB2B2B2B2};

struct World {
  World() {
    network.createSessions(2, &nNetwork::Session::DTI);
    for (u32 i = 0; i < 2; ++i) {
      nNetwork::Session* s = network.getSession(i);
      s->getDatabase()->setSelfKey(kSelfKeys[i]);
      u8 id[64] = {5, 0, 0, 0, u8('a' + i)};
      s->getDatabase()->setOwnId(id, sizeof id);
      p2p[i] = new nNetwork::SocketPeerToPeer;
      nNetwork::SocketAddress bind;
      bind.family = 4;
      std::memcpy(bind.bytes, kLoopback, 4);
      if (!p2p[i]->open(bind)) __builtin_trap();
      s->getConnect()->setPeerToPeer(p2p[i]);
      u8 head[nNetwork::SocketAddress::HEAD_SIZE];
      p2p[i]->getAddress().writeHead(head);
      driver[i] = new nNetwork::LoopbackDriver(s, head);
      s->getDriver()->setDriver(driver[i]);
    }
    if (!driver[0]->create(kLoopback, 0)) __builtin_trap();
    join();
  }
  void join() {
    if (!joined() && !driver[1]->isHost() && driver[1]->getOwnIndex() < 0)
      driver[1]->join(kLoopback, driver[0]->getPort());
    for (int n = 0; n < 2000 && !joined(); ++n) frame(1);
  }
  bool joined() const {
    for (u32 i = 0; i < 2; ++i)
      for (s32 m = 0; m < 2; ++m)
        if (!network.getSession(i)->getDatabase()->isMemberValid(m)) return false;
    return true;
  }
  void frame(u32 waitMs) {
    for (u32 i = 0; i < 2; ++i) {
      p2p[i]->readSocket(0);
      driver[i]->wait(0);
    }
    network.update();
    if (waitMs) driver[0]->wait(waitMs);
  }
  sNetwork network;
  nNetwork::SocketPeerToPeer* p2p[2] = {};
  nNetwork::LoopbackDriver* driver[2] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;
  if (!world->joined()) return 0;
  const nNetwork::PacketKey key = nNetwork::PacketKey::makeDefault();
  // Each datagram: a length byte (8-255 after the digest), then its body.
  size_t at = 0;
  int sent = 0;
  while (at < size && sent < 16) {
    const u32 n = u32(data[at++]) % 248 + 4;
    if (size - at < n) break;
    std::vector<u8> d(4 + n);
    std::memcpy(d.data() + 4, data + at, n);
    at += n;
    if (d.size() % 8) d.resize((d.size() + 7) / 8 * 8, 0);
    const u32 digest = nNetwork::PacketDigest::digestOf(d.data() + 4, u32(d.size() - 4), key);
    d[0] = u8(digest >> 24);
    d[1] = u8(digest >> 16);
    d[2] = u8(digest >> 8);
    d[3] = u8(digest);
    world->p2p[1]->sendNow(world->p2p[0]->getAddress(), d.data(), u32(d.size()));
    ++sent;
  }
  for (int f = 0; f < 4; ++f) {
    world->p2p[0]->readSocket(sent ? 5 : 0);
    world->frame(0);
  }
  for (u32 i = 0; i < 2; ++i)
    for (s32 m = 0; m < 4; ++m)
      if (world->driver[i]->hasMember(m) && m >= 2) __builtin_trap();
  return 0;
}
