// The callback queue: buffered and smoothed member data, the self queue's
// delay, and a delivery that cannot get its buffer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/network/nNetworkCallback.h"
#include "tests/engine/network/NetworkProtocolFixture.h"
#include "tests/support/KxTestAllocator.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using nNetwork::Callback;
using nNetwork::MemberCallback;

struct Got {
  s32 id;
  std::vector<u8> bytes;
};

class Receiver : public KxObject {
 public:
  // Copies the bytes, so what a test looks at later does not depend on the buffer the delivery
  // came in.
  void take(s32 id, const void* bytes, u32 size) {
    const u8* b = static_cast<const u8*>(bytes);
    got.push_back({id, std::vector<u8>(b, b + size)});
  }
  std::vector<Got> got;
};

struct CallbackFixture : ::testing::Test {
  CallbackFixture() {
    session.setup();
    cb = session.getCallback();
    // Entry 0 is buffered and hands its receiver the sender as id. ImmediateEntriesAndRouteIds
    // swaps the two flags for entry 2, which then delivers at once with the route as id.
    cb->setEntry(0, &receiver, true, false);
  }
  bool push(u8 value, s32 route = 0, s32 sender = 7, u32 entry = 0) {
    return cb->push(entry, route, sender, &value, 1);
  }
  std::vector<u8> values() const {
    std::vector<u8> v;
    // An empty message shows up as 0, so these values alone cannot tell it from a message whose
    // byte is 0.
    for (const Got& g : target.got) v.push_back(g.bytes.empty() ? 0 : g.bytes[0]);
    return v;
  }

  // Members are built in this order and destroyed in reverse, so the clock and the scope exist
  // before the session and outlive it.
  ManualNetClock clock;
  NetworkScope scope;
  nNetwork::Session session;
  Callback* cb = nullptr;
  Receiver target;
  MemberCallback receiver{&target, &Receiver::take};
};

TEST_F(CallbackFixture, BufferedMemberDataWaitsAndKeepsOrderAfterBufferingStops) {
  cb->setBuffering(true);
  for (u8 v = 1; v <= 3; ++v) ASSERT_TRUE(push(v));
  cb->update();
  EXPECT_TRUE(target.got.empty());
  cb->setBuffering(false);
  // Its queue is not empty: this one waits behind the others.
  ASSERT_TRUE(push(4));
  EXPECT_TRUE(target.got.empty());
  cb->update();
  EXPECT_EQ(values(), (std::vector<u8>{1, 2, 3, 4}));
  EXPECT_EQ(target.got[0].id, 7);
  EXPECT_EQ(cb->getQueue(0).getCount(), 0);
}

TEST_F(CallbackFixture, ImmediateEntriesAndRouteIds) {
  Receiver other;
  MemberCallback direct(&other, &Receiver::take);
  cb->setEntry(2, &direct, false, true);
  cb->setBuffering(true);
  ASSERT_TRUE(push(1, 3));
  // Unbuffered: at once, with the route as its id, while the member's queue
  // holds data.
  ASSERT_TRUE(push(9, 3, 7, 2));
  ASSERT_EQ(other.got.size(), 1u);
  EXPECT_EQ(other.got[0].id, 3);
  EXPECT_TRUE(target.got.empty());
  // No receiver: swallowed and reported handled.
  EXPECT_TRUE(push(5, 0, 7, 9));
  EXPECT_TRUE(push(5, 0, 7, 40));
}

TEST_F(CallbackFixture, SelfDataHeldForItsDelayInPushOrder) {
  cb->setSelfDelay(100);
  // Route -1 marks the session's own data, which goes to the self queue.
  ASSERT_TRUE(push(1, -1));
  clock.advance(40);
  ASSERT_TRUE(push(2, -1));
  EXPECT_TRUE(target.got.empty());
  // Now 99 ms after the first push, one short of its delay. The next step makes it 100, and the
  // second message, pushed at 40, is due at 140.
  clock.advance(59);
  cb->update();
  EXPECT_TRUE(target.got.empty());
  clock.advance(1);
  cb->update();
  EXPECT_EQ(values(), (std::vector<u8>{1}));
  clock.advance(40);
  cb->update();
  EXPECT_EQ(values(), (std::vector<u8>{1, 2}));
  EXPECT_EQ(cb->getSelfCount(), 0);
}

TEST_F(CallbackFixture, SmoothingSpreadsABurstAsTheRatesSay) {
  cb->setSmoothing(true);
  for (u8 v = 0; v < 10; ++v) ASSERT_TRUE(push(v));
  cb->update();
  EXPECT_EQ(target.got.size(), 1u);
  // A queue found empty resets its calls.
  EXPECT_FLOAT_EQ(cb->getQueue(1).getCall(), 0.0f);
  cb->updateRates();
  EXPECT_FLOAT_EQ(cb->getQueue(0).getRate(), 1.5625f);
  EXPECT_FLOAT_EQ(cb->getQueue(0).getCall(), 2.6875f);
  // The whole part of the call value is delivered and the fraction stays for later: 2.6875 gives
  // two messages, three with the earlier one, and leaves 0.6875.
  cb->update();
  EXPECT_EQ(target.got.size(), 3u);
  EXPECT_FLOAT_EQ(cb->getQueue(0).getCall(), 0.6875f);
}

TEST_F(CallbackFixture, NoDeliveryBufferLeavesTheMessageQueued) {
  cb->setBuffering(true);
  ASSERT_TRUE(push(1));
  ASSERT_TRUE(push(2));
  // With buffering off the update does try to deliver, so only the missing buffer can hold the
  // messages back.
  cb->setBuffering(false);
  KxTestAllocator failing;
  failing.fail = true;
  KxAllocator* saved = kxGetTemporaryAllocator();
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_TEMPORARY, &failing);
  cb->update();
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_TEMPORARY, saved);
  EXPECT_TRUE(target.got.empty());
  // Two queued messages count as 4 here, so the count is not a number of messages. It shows that
  // the failed delivery removed nothing.
  EXPECT_EQ(cb->getQueue(0).getCount(), 4);
  cb->update();
  EXPECT_EQ(values(), (std::vector<u8>{1, 2}));
}

TEST_F(CallbackFixture, ClearQueueDropsAMembersMessages) {
  cb->setBuffering(true);
  ASSERT_TRUE(push(1, 1));
  ASSERT_TRUE(push(2, 2));
  // Both messages have sender 7, so it is the route that picks the queue: only the message of
  // route 1 goes. Clearing 9, for which nothing was pushed, leaves the rest alone.
  cb->clearQueue(1);
  cb->clearQueue(9);
  cb->setBuffering(false);
  cb->update();
  EXPECT_EQ(values(), (std::vector<u8>{2}));
}

}  // namespace
