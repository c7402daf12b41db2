#pragma once
// A connection manager on a least session with a peer-to-peer object the test
// drives: connect jobs are held until the test answers them, datagrams and
// disconnects are recorded; and the reports the session back end hears.
#include <vector>

#include "engine/network/nNetworkConnect.h"
#include "tests/engine/network/NetworkTransportFixture.h"

namespace kxnettest {

class HeldPeerToPeer : public nNetwork::PeerToPeer {
 public:
  bool send(s32 peerId, const void*, u32) override {
    mSent.push_back(peerId);
    return true;
  }
  void disconnect(s32 peerId) override { mDisconnected.push_back(peerId); }
  bool canStart(KxNetJob*) override { return true; }
  s32 start(KxNetJob* job) override {
    mPosted.push_back(job->getSequence());
    return 0;
  }
  s32 updateJob(KxNetJob* job) override { return job->isAbort() ? -1 : 0; }
  void onJobFinish(KxNetJob*) override {}
  void onJobError(KxNetJob*) override {}

  std::vector<s32> mSent;
  std::vector<s32> mDisconnected;
  std::vector<u32> mPosted;
};

struct Report : nNetwork::ConnectReport {
  struct Entry {
    char kind;  // 'f' connect failed, 'c' closed, 'e' established, 'v' event
    u32 value;  // handle, route or event
    s32 error;
  };
  void onConnectFailed(u32 handle, const nNetwork::Route::Error& e) override { entries.push_back({'f', handle, e.mNo}); }
  void onRouteClosed(s32 route, const nNetwork::Route::Error& e) override { entries.push_back({'c', u32(route), e.mNo}); }
  void onRouteEstablished(u32 handle, s32) override { entries.push_back({'e', handle, 0}); }
  void onEvent(s32 value) override { entries.push_back({'v', u32(value), 0}); }
  u32 count(char kind) const {
    u32 n = 0;
    for (const Entry& e : entries) n += e.kind == kind;
    return n;
  }
  std::vector<Entry> entries;
};

struct ConnectEnd : TransportEnd {
  ConnectEnd() : TransportEnd(0xA0A0, 1, 0) {
    p2p = new HeldPeerToPeer;
    connect()->setPeerToPeer(p2p);
    connect()->setReport(&report);
  }
  ~ConnectEnd() { connect()->setReport(nullptr); }
  nNetwork::Connect* connect() { return session.getConnect(); }
  bool connectTo(u32 handle, u8 seed) {
    KxNetUniqueId id;
    const std::vector<u8> b = uniqueIdBytes(seed);
    id.copyFrom(b.data(), u32(b.size()));
    return connect()->connectTo(handle, id, nNetwork::Route::ConnectInfo{});
  }
  // A frame of the network update: connections, then transport.
  void frame(ManualNetClock& clock, u64 ms = 16) {
    session.updateConnections();
    session.updateTransport();
    clock.advance(ms);
  }
  HeldPeerToPeer* p2p;
  Report report;
};

}  // namespace kxnettest
