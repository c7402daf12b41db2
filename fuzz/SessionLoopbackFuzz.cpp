// What a member can say to a live session: two sessions joined by the
// loopback session driver, each on its own UDP loopback socket, session 0
// (the host) with the voice chat. The input is a run of records; each says
// one of:
//   0: a datagram of its own length byte (8-255 bytes after the digest),
//      signed with the packet key, from member 1's socket to member 0;
//   1, 2: a message member 1 sends member 0, or the host member 1, through
//      the session's send: a byte of callback index (bits 0-3), reliable
//      (bit 4) and tagged (bit 5), a length byte, the bytes;
//   3: an entry, match or terminate operation of either member's match.
// The frames then take everything through the transport, the protocols, the
// session's delivery, the callback queues, the system messages, the match
// objects and the voice chat's member handler. Whatever came, the frames go
// on, the members stay within the table and the voice chat holds only
// members; a session the bytes broke is built and joined again.
#include <cstring>
#include <vector>

#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkPacket.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "engine/network/nNetworkVoiceChat.h"
#include "engine/network/sNetwork.h"

namespace {

constexpr u8 kLoopback[4] = {127, 0, 0, 1};
constexpr u32 kSelfKeys[2] = {0xA1A1A1A1, 0xB2B2B2B2};
constexpr u32 kFrameMs = 100;

// The library clock steps a frame at a time: the pacing and every timer go
// by frames, however fast the machine runs them.
KxNetClock::Reading gNow{100, 0};
KxNetClock::Reading readNow() { return gNow; }
void step() {
  gNow.microseconds += s64(kFrameMs) * 1000;
  gNow.seconds += gNow.microseconds / 1000000;
  gNow.microseconds %= 1000000;
}

struct World {
  World() {
    KxNetClock::setSource(&readNow);
    network.createSessions(2, &nNetwork::Session::DTI);
    for (u32 i = 0; i < 2; ++i) {
      nNetwork::Session* s = network.getSession(i);
      s->getDatabase()->setSelfKey(kSelfKeys[i]);
      u8 id[64] = {5, 0, 0, 0, u8('a' + i)};
      s->getDatabase()->setOwnId(id, sizeof id);
    }
    // On the first session's callback entry 4.
    network.createVoiceChat();
    build();
  }
  // Both sessions get a new socket and driver; member 1 joins the host.
  void build() {
    for (u32 i = 0; i < 2; ++i) {
      nNetwork::Session* s = network.getSession(i);
      s->close();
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
    if (!driver[0]->create(kLoopback, 0) || !driver[1]->join(kLoopback, driver[0]->getPort())) __builtin_trap();
    for (int n = 0; n < 200 && !joined(); ++n) frame(1);
  }
  bool joined() const {
    for (u32 i = 0; i < 2; ++i)
      for (s32 m = 0; m < 2; ++m)
        if (!network.getSession(i)->getDatabase()->isMemberValid(m)) return false;
    return true;
  }
  void frame(u32 waitMs) {
    for (u32 i = 0; i < 2; ++i) {
      p2p[i]->readSocket(waitMs);
      driver[i]->wait(0);
    }
    step();
    KxNetClock::update();
    network.update();
  }
  sNetwork network;
  nNetwork::SocketPeerToPeer* p2p[2] = {};
  nNetwork::LoopbackDriver* driver[2] = {};
};

void datagram(World& w, const u8* body, u32 n) {
  const nNetwork::PacketKey key = nNetwork::PacketKey::makeDefault();
  std::vector<u8> d(4 + n);
  std::memcpy(d.data() + 4, body, n);
  if (d.size() % 8) d.resize((d.size() + 7) / 8 * 8, 0);
  const u32 digest = nNetwork::PacketDigest::digestOf(d.data() + 4, u32(d.size() - 4), key);
  d[0] = u8(digest >> 24);
  d[1] = u8(digest >> 16);
  d[2] = u8(digest >> 8);
  d[3] = u8(digest);
  w.p2p[1]->sendNow(w.p2p[0]->getAddress(), d.data(), u32(d.size()));
}

void operate(nNetwork::Match* m, u8 op) {
  switch (op & 3) {
    case 0: m->enterEntry(); break;
    case 1: m->leaveEntry(); break;
    case 2: m->requestMatch(); break;
    default: m->requestTerminate(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;
  if (!world->joined()) world->build();
  if (!world->joined()) return 0;
  size_t at = 0;
  u32 bytes = 0;
  for (int records = 0; at < size && records < 16; ++records) {
    const u8 kind = data[at++];
    if ((kind & 3) == 3) {
      operate(world->network.getSession((kind >> 2) & 1)->getMatch(), u8(kind >> 3));
      continue;
    }
    if ((kind & 3) == 0) {
      if (at >= size) break;
      const u32 n = u32(data[at++]) % 248 + 4;
      if (size - at < n) break;
      datagram(*world, data + at, n);
      at += n;
      bytes += n;
      continue;
    }
    if (size - at < 2) break;
    const u8 how = data[at], n = data[at + 1];
    at += 2;
    if (size - at < n) break;
    const u32 from = (kind & 3) == 1 ? 1 : 0;
    const u32 flags = (how & 0x10 ? 0x10 : 0) | (how & 0x20 ? 0x110 : 0);
    world->network.getSession(from)->send(data + at, n, s32(1 - from), flags, how & 0x0f);
    at += n;
    bytes += n;
  }
  // Enough frames for the paced packets to carry everything.
  const u32 frames = 3 + bytes / 512;
  for (u32 f = 0; f < frames; ++f) world->frame(0);
  const nNetwork::VoiceChat* voice = world->network.getVoiceChat();
  const nNetwork::SessionDatabase* db = world->network.getSession(0)->getDatabase();
  for (s32 m = 0; m < 4; ++m) {
    for (u32 i = 0; i < 2; ++i)
      if (world->driver[i]->hasMember(m) && m >= 2) __builtin_trap();
    const u32 id = voice->getVoiceMemberId(m);
    if (id != 0 && (!db->isMemberValid(m) || db->getMember(m)->getId() != id)) __builtin_trap();
  }
  return 0;
}
