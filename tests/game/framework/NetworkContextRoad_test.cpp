// The network system's four contexts on the game's main system, updated by
// the network system each frame: their property events sign in and out
// through the service contexts, and every state change reaches the network
// system in order.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/sUnit.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/nNetworkContext.h"
#include "engine/network/sNetwork.h"
#include "game/framework/sAppUnit.h"
#include "platform/ios/NativeNetwork.h"
#include "tests/support/GameMainFixture.h"

namespace {

using nNetwork::Context;

// Notes the friend-list reports of the frame before: a context keeps its
// change flags until its next update.
class uNetContextWatcher : public cUnit {
  KX_DECLARE_DTI(uNetContextWatcher)
 public:
  // Runs as a unit's per-frame step, so a change flag left up for one frame adds one to its
  // context's count; with no network system the frame is skipped.
  void move() override {
    sNetwork* network = sNetwork::get();
    if (!network) return;
    for (u32 i = 0; i < sNetwork::USER_MAX; ++i)
      if (network->getContext(i)->isFriendListChange()) mFriendReports[i] += 1;
  }
  // Keyed by context index. Reading an index that never reported inserts it with zero, so a
  // missing report shows as 0.
  std::map<u32, u32> mFriendReports;
};
KX_DEFINE_DTI(uNetContextWatcher, cUnit, 0);

// The run count is shared state of the bridge, so it is read under the module lock, which is held
// until the function returns.
s32 bridgeRunCount() {
  native::network::ModuleLock hold;
  return native::network::getState().runCount;
}

class NetworkContextRoadTest : public kxtest::GameMainTest {
 protected:
  // The bridge's results are reset before the base fixture starts the game. The pointers and the
  // watcher are then set up inside mpGame->run.
  void SetUp() override {
    native::network::resetResults();
    kxtest::GameMainTest::SetUp();
    // A skip raised in the base SetUp only returns from that call, so it has to be checked before
    // mpGame is used.
    if (IsSkipped()) return;
    mpGame->run([this] {
      mpNetwork = mpMain->getNetwork();
      mpCore = mpNetwork->getCore();
      // Drops the events logged so far, so kinds() starts from an empty log in each test.
      mpNetwork->clearServiceEvents();
      mpWatcher = new uNetContextWatcher;
      // The result is kept because an ASSERT inside the lambda would leave only the lambda; each
      // test asserts mAdded first.
      mAdded = sUnit::get()->addUnit(20, mpWatcher, 1ull << sAppUnit::GROUP_STATIC);
    });
  }
  void TearDown() override {
    kxtest::GameMainTest::TearDown();
    native::network::resetResults();
  }
  // Builds a new property list from the context and fires the event found by name. An unknown name
  // does nothing and shows up only in the later state checks.
  void event(u32 index, const char* name) {
    mpGame->run([&] {
      Context* c = mpNetwork->getContext(index);
      KxPropertyList list;
      c->registerProperties(&list);
      if (KxProperty* p = list.findProperty(KX_PROP_EVENT, name)) p->callEvent();
    });
  }
  s32 state(u32 index) {
    s32 s = -1;
    mpGame->run([&] { s = mpNetwork->getContext(index)->getState(); });
    return s;
  }
  // Filters the shared log by user and keeps its order, so the tests can compare whole sequences.
  std::vector<s32> kinds(u32 user) {
    std::vector<s32> out;
    mpGame->run([&] {
      for (const auto& e : mpNetwork->getServiceEvents())
        if (e.userIndex == user) out.push_back(e.kind);
    });
    return out;
  }

  KxNetCore* mpCore = nullptr;
  sNetwork* mpNetwork = nullptr;
  uNetContextWatcher* mpWatcher = nullptr;
  bool mAdded = false;
};

}  // namespace

TEST_F(NetworkContextRoadTest, FourContextsSignInAndOutAndReportEveryChange) {
  ASSERT_TRUE(mAdded);
  // Taken as a baseline: the later checks compare with this count, not with zero.
  const s32 runs = bridgeRunCount();
  // Indexed by context: 0 gets service 14, 1 and 2 share 26, and 3 gets 8, which ends in
  // STATE_FAILED.
  const s32 codes[] = {14, 26, 26, 8};
  mpGame->run([&] {
    for (u32 i = 0; i < sNetwork::USER_MAX; ++i) mpNetwork->getContext(i)->setService(codes[i]);
  });
  for (u32 i = 0; i < sNetwork::USER_MAX; ++i) event(i, "Bootup");
  for (int i = 0; i < 4; ++i) frame();

  EXPECT_EQ(state(0), Context::STATE_LEVEL_2);
  EXPECT_EQ(state(1), Context::STATE_LEVEL_2);
  EXPECT_EQ(state(2), Context::STATE_LEVEL_2);
  EXPECT_EQ(state(3), Context::STATE_FAILED);
  bool addresses = false;
  KxNetObject::Fatal error;
  mpGame->run([&] {
    // Service 14 reads this machine's interfaces through the core's native layer.
    addresses = mpNetwork->getContext(0)->getServiceContext()->getAddressCount() ==
                mpCore->getNativeLayer()->getAddressCount();
    error = mpNetwork->getContext(3)->getServiceError();
  });
  EXPECT_TRUE(addresses);
  // Exactly one although four frames ran: the flag must be seen, and must not stay up for a second
  // frame.
  EXPECT_EQ(mpWatcher->mFriendReports[0], 1u);
  EXPECT_EQ(u32(error.mNo), 0x80000003u);
  EXPECT_EQ(error.mCause, 0);
  EXPECT_EQ(error.mNative, 0);
  // The main system's core has no peer-to-peer layer: service 26 opens
  // without starting the bridge.
  EXPECT_EQ(bridgeRunCount(), runs);

  // The failed context 3 is shut down too and must also return to idle.
  for (u32 i = 0; i < sNetwork::USER_MAX; ++i) event(i, "Shutdown");
  for (int i = 0; i < 3; ++i) frame();
  for (u32 i = 0; i < sNetwork::USER_MAX; ++i) EXPECT_EQ(state(i), Context::STATE_IDLE) << i;
  EXPECT_EQ(bridgeRunCount(), runs);

  // The log is not cleared between Bootup and Shutdown, so each list covers both. Service 14 logs
  // kind 1 twice, service 26 once.
  EXPECT_EQ(kinds(0), (std::vector<s32>{2, 1, 1, 4, 5, 0}));
  EXPECT_EQ(kinds(1), (std::vector<s32>{2, 1, 4, 5, 0}));
  EXPECT_EQ(kinds(2), (std::vector<s32>{2, 1, 4, 5, 0}));
  EXPECT_EQ(kinds(3), (std::vector<s32>{6, 5, 0}));
}

TEST_F(NetworkContextRoadTest, AContextOfAnUnknownServiceFails) {
  ASSERT_TRUE(mAdded);
  mpGame->run([&] { mpNetwork->getContext(2)->setService(5); });
  event(2, "Bootup");
  frame();
  EXPECT_EQ(state(2), Context::STATE_FAILED);
  KxNetObject::Fatal error;
  mpGame->run([&] { error = mpNetwork->getContext(2)->getServiceError(); });
  EXPECT_EQ(u32(error.mNo), 0x80000003u);
  EXPECT_EQ(error.mCause, 0);
  // Unlike service 8 in the test above, whose native code is 0, an unknown service reports
  // KX_NET_NATIVE_NONE.
  EXPECT_EQ(error.mNative, KX_NET_NATIVE_NONE);
  // No Shutdown is sent here, so the failure is the only event.
  EXPECT_EQ(kinds(2), std::vector<s32>{6});
}
