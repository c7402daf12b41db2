// Sends from two worker threads while the game thread runs network frames
// that change the members and routes (a member leaves and joins again each
// frame, as the driver does inside the update). Meant for the thread
// sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/engine/network/NetworkTransportFixture.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using kxnettest::TransportEnd;

TEST(SessionThreads, SendsFromTwoWorkersDuringFrames) {
  NetworkScope scope;
  ManualNetClock clock;
  TransportEnd e(0xA0, 1, 0);
  e.openRoute(0, 0xB0, 2, 100, 1);
  e.openRoute(1, 0xC0, 3, 101, 2);
  for (s32 m = 0; m < 3; ++m) e.db()->setMemberValid(m, true);
  e.db()->getMember(0)->setTag(1);
  e.db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);

  std::atomic<bool> stop{false};
  std::atomic<u32> sends[2] = {0, 0};
  auto worker = [&](s32 destination, u32 flags, u32 index) {
    const u8 data[16] = {7};
    while (!stop.load(std::memory_order_acquire)) {
      e.session.send(data, sizeof data, destination, flags, 5);
      sends[index].fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::thread a(worker, 192, 0x110, 0);
  std::thread b(worker, 2, 0x00, 1);
  // At least 200 frames, and on until both workers have sent during them
  // (a loaded machine may start them late).
  auto busy = [&] { return sends[0].load() >= 50 && sends[1].load() >= 50; };
  for (int frame = 0; frame < 200 || !busy(); ++frame) {
    {
      nNetwork::Session::Lock lock(&e.session);
      nNetwork::Member* m = e.db()->getMember(2);
      if (frame % 2) {
        e.db()->setMemberValid(2, true);
        m->setRouteIndex(1);
      } else {
        m->reset();
      }
    }
    e.session.updateConnections();
    e.session.updateTransport();
    clock.advance(16);
  }
  stop.store(true, std::memory_order_release);
  a.join();
  b.join();
  // Every tagged send counted once.
  EXPECT_EQ(e.db()->getMember(0)->getTag(), 1 + sends[0].load());
}

}  // namespace
