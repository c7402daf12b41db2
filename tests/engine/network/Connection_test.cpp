// The connection manager against a peer-to-peer object the test answers:
// opening routes, the back end's reports, silence and the hold rule, the
// shutdown, and the system messages it handles.
#include <gtest/gtest.h>

#include "engine/core/KxStream.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "tests/engine/network/ConnectionFixture.h"

namespace {

using kxnettest::ConnectEnd;
using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using nNetwork::Route;

// Turns a call into its wire bytes. The stream writes into a fixed 1024-byte buffer and
// getPosition tells how far it got, so the vector holds just the written part and none of the
// unused tail. A failed encode is recorded by EXPECT, but the function still returns.
std::vector<u8> encode(cRemoteCall* m) {
  u8 buffer[1024];
  KxMemoryStream s(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
  EXPECT_TRUE(cRemoteCall::encode(&s, m));
  return std::vector<u8>(buffer, buffer + s.getPosition());
}

// Hands the encoded call straight to receiveMessage, as though it had arrived on the given route;
// the peer-to-peer object takes no part. The bytes belong to the local vector and last only for
// this call.
void deliver(ConnectEnd& e, s32 route, cRemoteCall* m) {
  const std::vector<u8> b = encode(m);
  e.connect()->receiveMessage(route, b.data(), u32(b.size()));
}

TEST(ConnectionOpen, APeerOnARouteOrAFullTableFailsTheConnect) {
  struct Case {
    const char* name;
    u32 routesBefore;  // peers 10, 11, ... on routes 0, 1, ...
    u8 peer;
    bool opened;
  } cases[] = {{"new peer", 1, 20, true}, {"peer on a route", 2, 11, false}, {"table full", 4, 20, false}};
  for (const Case& c : cases) {
    NetworkScope scope;
    ManualNetClock clock;
    clock.advance(16);
    ConnectEnd e;
    // Fills routes in index order. With routesBefore 2, peers 10 and 11 sit on routes 0 and 1, so
    // the second case asks for a peer that already has a route; with 4 there is no place left.
    for (u32 i = 0; i < c.routesBefore; ++i) ASSERT_TRUE(e.connectTo(100 + i, u8(10 + i))) << c.name;
    // Drops whatever the set-up connects reported, so that a single entry below can only come from
    // the connect under test.
    e.report.entries.clear();
    EXPECT_EQ(e.connectTo(7, c.peer), c.opened) << c.name;
    if (!c.opened) {
      // Must stop the test on a mismatch, because the next lines index entry 0. The failure report
      // carries the caller's handle, 7, which is how the caller can tell which connect failed.
      ASSERT_EQ(e.report.entries.size(), 1u) << c.name;
      EXPECT_EQ(e.report.entries[0].kind, 'f') << c.name;
      EXPECT_EQ(e.report.entries[0].value, 7u) << c.name;
      continue;
    }
    Route* r = e.route(s32(c.routesBefore));
    EXPECT_EQ(r->getHandle(), 7u) << c.name;
    // A fresh route names itself as its relay. A detour shows as a different index, as in the
    // message test, where route 1 ends up with relay 0.
    EXPECT_EQ(r->getRelayIndex(), s32(c.routesBefore)) << c.name;
    EXPECT_EQ(r->getBandwidth(), e.transport()->getBandwidthStart()) << c.name;
    // The deadline is the current time, so the request is due at once and need not wait for a
    // later moment.
    EXPECT_EQ(r->getConnectDeadline(), KxNetClock::now()) << c.name;
  }
}

TEST(ConnectionOpen, ARouteNamedByAMemberIsNotReused) {
  NetworkScope scope;
  ManualNetClock clock;
  ConnectEnd e;
  // Route 0 is not open, yet member 2 still names it. Handing it to a new peer would make that
  // member point at a stranger, so the connect has to pass over it and take route 1.
  e.db()->getMember(2)->setRouteIndex(0);
  ASSERT_TRUE(e.connectTo(5, 10));
  EXPECT_FALSE(e.route(0)->isInUse());
  EXPECT_TRUE(e.route(1)->isInUse());
}

TEST(ConnectionReports, ConnectRequestsAndTheirAnswers) {
  NetworkScope scope;
  ManualNetClock clock;
  clock.advance(16);
  ConnectEnd e;
  ASSERT_TRUE(e.connectTo(5, 10));
  ASSERT_TRUE(e.connectTo(6, 11));
  e.frame(clock);
  ASSERT_EQ(e.p2p->mPosted.size(), 2u);
  EXPECT_EQ(e.connect()->getPendingCount(), 2);
  EXPECT_EQ(e.route(0)->getRequestId(), e.p2p->mPosted[0]);
  // A later frame posts nothing more while the requests wait.
  e.frame(clock);
  EXPECT_EQ(e.p2p->mPosted.size(), 2u);

  // The answer is matched by request id and not by route index. Peer id 40 lands on route 0, whose
  // request id then returns to 0, meaning that nothing is outstanding.
  e.connect()->onConnectResult(e.p2p->mPosted[0], 40);
  EXPECT_TRUE(e.route(0)->isDirectLinkUp());
  EXPECT_EQ(e.route(0)->getPeerId(), 40);
  EXPECT_EQ(e.route(0)->getRequestId(), 0u);
  EXPECT_EQ(e.route(0)->getDetourTimer(), KxNetClock::now() + 3000);

  const KxNetObject::Fatal failed{s32(nNetwork::P2P_ERROR_CONNECT_TIMEOUT), 0, s32(0x80000000u)};
  e.connect()->onConnectFailed(e.p2p->mPosted[1], failed);
  EXPECT_FALSE(e.route(1)->isDirectLinkUp());
  // A failed request does not close the route: the next try is set 60 seconds ahead, while the
  // detour timer is due now, so another way to the peer can be looked for in the meantime.
  EXPECT_EQ(e.route(1)->getConnectDeadline(), KxNetClock::now() + 60000);
  EXPECT_EQ(e.route(1)->getDetourTimer(), KxNetClock::now());
  EXPECT_EQ(e.connect()->getPendingCount(), 0);

  // An answer nobody waits for: the peer is let go, nothing counts down.
  e.connect()->onConnectResult(999, 41);
  EXPECT_EQ(e.p2p->mDisconnected, std::vector<s32>{41});
  EXPECT_EQ(e.connect()->getPendingCount(), 0);

  e.connect()->forwardEvent(12);
  EXPECT_EQ(e.report.count('v'), 1u);
}

TEST(ConnectionReports, APeerGoneFailsItsRouteOrStartsDetours) {
  for (bool relay : {false, true}) {
    NetworkScope scope;
    ManualNetClock clock;
    ConnectEnd e;
    e.connect()->setRelaySupport(relay);
    e.openRoute(0, 0xB0, 2, 40, 1);
    e.openRoute(1, 0xC0, 3, 41, 2);
    // Route 1 now runs by way of route 0, so the loss of peer 40 touches it too, although its own
    // peer 41 is still there.
    e.route(1)->setRelayIndex(0);
    const KxNetObject::Fatal gone{s32(nNetwork::P2P_ERROR_REFUSED), 0, s32(0x80000000u)};
    e.connect()->onDisconnected(40, gone);
    EXPECT_FALSE(e.route(0)->isDirectLinkUp()) << relay;
    // Without relay support the route takes the back end's error and no timer starts. With it,
    // route 0 stays free of errors and both routes have a detour due at once.
    EXPECT_EQ(e.route(0)->getError().mNo, relay ? 0 : s32(nNetwork::P2P_ERROR_REFUSED)) << relay;
    EXPECT_EQ(e.route(0)->getDetourTimer(), relay ? KxNetClock::now() : 0u) << relay;
    EXPECT_EQ(e.route(1)->getDetourTimer(), relay ? KxNetClock::now() : 0u) << relay;
    EXPECT_EQ(e.route(1)->getError().mNo, 0) << "only that peer's route";
  }
}

TEST(ConnectionSilence, AKeylessRouteWaitsSixtySecondsAKeyedOneTheLimit) {
  struct Case {
    const char* name;
    u32 key;
    u32 silentMs;
    bool unresponsive;
  } cases[] = {{"keyed, past the limit", 0xB0, 21000, true},
               {"keyless, past the limit", 0, 21000, false},
               {"keyless, before 60 s", 0, 59000, false},
               {"keyless, past 60 s", 0, 61000, true}};
  for (const Case& c : cases) {
    NetworkScope scope;
    ManualNetClock clock;
    ConnectEnd e;
    e.openRoute(0, c.key, 2, 40, 1, c.key != 0);
    // Time moves in 500 ms frames with nothing received: 21000 ms takes 42 frames and 61000 ms
    // takes 122.
    for (u32 t = 0; t < c.silentMs; t += 500) e.frame(clock, 500);
    e.connect()->update();
    // The route may already have been closed and reported, or may still carry its error, depending
    // on how far the closing has come, so either sign counts as failed.
    const bool failed = e.report.count('c') + e.report.count('f') > 0 || e.route(0)->hasError();
    EXPECT_EQ(failed, c.unresponsive) << c.name;
  }
}

TEST(ConnectionHold, TwoSilentRoutesHoldAnUnresponsiveRouteTenSeconds) {
  for (bool hold : {false, true}) {
    NetworkScope scope;
    ManualNetClock clock;
    ConnectEnd e;
    e.connect()->setCloseHold(hold);
    e.openRoute(0, 0xB0, 2, 40, 1);
    e.openRoute(1, 0xC0, 3, 41, 2);
    e.openRoute(2, 0xD0, 4, 42, 3);
    // No health checks: their unanswered queue would count as congestion too.
    for (s32 r = 0; r < 3; ++r) e.route(r)->setHealthCountdown(1 << 30);
    // Ten frames make all three routes silent for 5 seconds. Routes 0 and 1 must stay in use,
    // since they are the silent ones that give the hold its length; the error on route 2 is
    // therefore set by hand.
    for (u32 t = 0; t < 5000; t += 500) e.frame(clock, 500);
    e.route(2)->setError(nNetwork::ROUTE_ERROR_UNRESPONSIVE);
    u32 heldFor = 0;
    // The 12000 ms cap ends the loop if the route never closes; the checks below then fail instead
    // of the test hanging.
    while (e.route(2)->isInUse() && heldFor < 12000) {
      e.frame(clock, 500);
      heldFor += 500;
    }
    // The hold time is worked out in both passes. setCloseHold decides only whether it delays the
    // close.
    EXPECT_EQ(e.connect()->getHoldTime(), 10000u) << "both routes are silent";
    EXPECT_FALSE(e.route(2)->isInUse()) << hold;
    // The error is a tick old at the first update; the hold lets it age 10 s.
    EXPECT_EQ(heldFor, hold ? 10500u : 500u) << hold;
    ASSERT_EQ(e.report.count('c'), 1u) << hold;
    EXPECT_EQ(e.report.entries.back().value, 2u);
    EXPECT_EQ(e.report.entries.back().error, s32(nNetwork::ROUTE_ERROR_UNRESPONSIVE));
    EXPECT_TRUE(e.route(0)->isInUse() && e.route(1)->isInUse());
    EXPECT_EQ(e.p2p->mDisconnected, std::vector<s32>{42});
  }
}

TEST(ConnectionShutdown, CancelsRequestsAndFailsRoutesNotEstablished) {
  NetworkScope scope;
  ManualNetClock clock;
  clock.advance(16);
  ConnectEnd e;
  e.openRoute(0, 0xB0, 2, 40, 1);
  // Takes route 1, which has a request but no link yet, beside the established route 0. The
  // shutdown has to treat the two differently.
  ASSERT_TRUE(e.connectTo(5, 10));
  e.frame(clock);
  ASSERT_EQ(e.connect()->getPendingCount(), 1);
  EXPECT_TRUE(e.connect()->prepareShutdown());
  EXPECT_EQ(e.route(1)->getError().mNo, s32(nNetwork::ROUTE_ERROR_NOT_ESTABLISHED));
  EXPECT_EQ(e.route(0)->getError().mNo, 0);
  // The cancelled job ends in the back end's next update.
  e.p2p->update();
  EXPECT_EQ(e.p2p->getQueue()->getJobCount(), 0);
  // prepareShutdown only marks the route; this update closes it. It is reported as a failed
  // connect, 'f', and not as a closed route, since it was never established.
  e.connect()->update();
  EXPECT_FALSE(e.route(1)->isInUse());
  EXPECT_EQ(e.report.count('f'), 1u);

  e.connect()->dropAllRoutes();
  EXPECT_FALSE(e.route(0)->isInUse());
  EXPECT_EQ(e.report.count('c'), 0u) << "closed without an error: no route-closed report";
}

TEST(ConnectionMessages, KeysAcknowledgementsHealthAndDetours) {
  NetworkScope scope;
  ManualNetClock clock;
  ConnectEnd e;
  e.connect()->setRelaySupport(true);
  e.db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);
  e.openRoute(0, 0xB0, 2, 40, 1);
  // Peer 3 gets route 1. The detour answers further down name this peer by its id.
  ASSERT_TRUE(e.connectTo(9, 3));
  e.route(1)->onConnected(41);

  nNetwork::RpcNetSystem_RouteKey key;
  key.mKey = 0xC0;
  deliver(e, 1, &key);
  EXPECT_EQ(e.route(1)->getRouteKey(), 0xC0u);
  key.mKey = 0xB1;
  deliver(e, 1, &key);
  EXPECT_EQ(e.route(1)->getRouteKey(), 0xC0u) << "a route keeps its first key";

  nNetwork::RpcNetSystem_RouteKeyAck ack;
  // Sent twice on purpose: the repeated acknowledgement must not report the route as established
  // again, so the count of 'e' stays at 1.
  deliver(e, 1, &ack);
  deliver(e, 1, &ack);
  EXPECT_TRUE(e.route(1)->isEstablished());
  EXPECT_EQ(e.route(1)->getHealthCountdown(), 1000);
  EXPECT_EQ(e.route(1)->getDetourTimer(), KxNetClock::now() + 9000);
  EXPECT_EQ(e.report.count('e'), 1u);

  nNetwork::RpcNetSystem_HealthCheck health;
  health.mLoss = 0.5f;
  deliver(e, 0, &health);
  // The loss comes back in steps of 1/255: 0.5 * 255 is 127.5, cut to 127, which reads as about
  // 0.498.
  EXPECT_FLOAT_EQ(e.route(0)->getSendLoss(), 127.0f / 255.0f);

  nNetwork::RpcNetSystem_TryConnect tryConnect;
  // Clearing the deadline and moving the clock make sure that a deadline equal to now can only
  // have been set by the message.
  e.route(0)->setConnectDeadline(0);
  clock.advance(100);
  deliver(e, 0, &tryConnect);
  EXPECT_EQ(e.route(0)->getConnectDeadline(), KxNetClock::now());

  // Answers about route 1's peer, coming on route 0.
  nNetwork::RpcNetSystem_AnsDetour answer;
  const std::vector<u8> id = kxnettest::uniqueIdBytes(3);
  std::memcpy(answer.mId, id.data(), id.size());
  deliver(e, 0, &answer);
  // An answer that brings no hop just puts the next detour attempt 3 seconds off; the one with a
  // hop, below, changes the relay.
  EXPECT_EQ(e.route(1)->getDetourTimer(), KxNetClock::now() + 3000);
  answer.mHopCount = 1;
  answer.mHops[0] = 1;
  deliver(e, 0, &answer);
  EXPECT_EQ(e.route(1)->getRelayIndex(), 0);

  // Without relay support a detour answer changes nothing.
  e.connect()->setRelaySupport(false);
  // Back to its own index, so that a relay changed by the next answer would show.
  e.route(1)->setRelayIndex(1);
  deliver(e, 0, &answer);
  EXPECT_EQ(e.route(1)->getRelayIndex(), 1);
}

}  // namespace
