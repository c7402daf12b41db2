#pragma once
// A session whose transport hands its datagrams to the test, and helpers to
// open a route the way the connection manager leaves it: set up, linked,
// keyed, established, its own relay, a member's.
#include <vector>

#include "engine/network/KxNetUniqueId.h"
#include "engine/network/nNetworkTransport.h"
#include "tests/engine/network/NetworkProtocolFixture.h"

namespace kxnettest {

struct Datagram {
  s32 peerId = 0;
  std::vector<u8> bytes;
};

class DatagramSession : public RecordingSession {
 public:
  void sendDatagram(s32 peerId, const void* data, u32 length) override {
    const u8* b = static_cast<const u8*>(data);
    mSent.push_back({peerId, std::vector<u8>(b, b + length)});
  }
  std::vector<Datagram> mSent;
};

inline std::vector<u8> uniqueIdBytes(u8 seed) {
  std::vector<u8> id(KxNetUniqueId::DATA_SIZE, 0);
  id[0] = 5;
  for (u32 i = 4; i < 20; ++i) id[i] = u8(seed + i);
  return id;
}

struct TransportEnd {
  // This peer: its key, unique id and member slot.
  TransportEnd(u32 selfKey, u8 idSeed, s32 ownIndex) {
    session.setup();
    db()->setSelfKey(selfKey);
    const std::vector<u8> id = uniqueIdBytes(idSeed);
    db()->setOwnId(id.data(), u32(id.size()));
    db()->setOwnIndex(ownIndex);
  }
  nNetwork::SessionDatabase* db() { return session.getDatabase(); }
  nNetwork::Transport* transport() { return session.getTransport(); }
  nNetwork::Route* route(s32 r) { return db()->getRoute(r); }

  // Route r to the peer with that key, unique id, back-end peer id and member slot.
  void openRoute(s32 r, u32 peerKey, u8 peerIdSeed, s32 peerId, s32 member, bool established = true) {
    nNetwork::Route* route = db()->getRoute(r);
    KxNetUniqueId peer;
    const std::vector<u8> id = uniqueIdBytes(peerIdSeed);
    peer.copyFrom(id.data(), u32(id.size()));
    transport()->openRoute(r);
    route->setRelayIndex(r);
    route->setBandwidth(transport()->getBandwidthStart());
    route->setup(u32(r + 1), &peer, nullptr);
    route->onConnected(peerId);
    route->setRouteKey(peerKey);
    if (established) route->setEstablished();
    route->setMemberIndex(member);
    if (member >= 0) db()->getMember(member)->setRouteIndex(r);
  }

  DatagramSession session;
};

}  // namespace kxnettest
