// The network core on the game's main system: made by the network system
// from the main system's setup record and updated by it each frame, it
// advances the library clock and runs the achievement jobs; an achievement
// object made there reports its initialisation, and both go away promptly
// with the main system while a sign-in waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "engine/network/KxNetAchievement.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/nNetworkAchievement.h"
#include "engine/network/sNetwork.h"
#include "tests/support/GameMainFixture.h"

namespace {

std::atomic<s64> gSeconds{100};
KxNetClock::Reading steppedClock() { return {gSeconds.load(), 0}; }

class InitListener : public nNetwork::nAchievement::Listener {
 public:
  void onInit(s32, const Fatal* error) override {
    if (!error) mInits.fetch_add(1);
  }
  void onSignIn(const Fatal*) override {}
  void onQuery(u64, s32, bool, const Fatal*) override {}
  void onUnlock(u64, s32, const Fatal*) override {}
  void onQueryEach(u64, s32, bool, const Fatal*) override {}
  void onQueryAll(u64) override {}
  void onUnlockEach(u64, s32, const Fatal*) override {}
  void onUnlockAll(u64) override {}
  std::atomic<u32> mInits{0};
};

class NetworkCoreFrameRoadTest : public kxtest::GameMainTest {
 protected:
  void SetUp() override {
    gSeconds = 100;
    KxNetClock::setSource(&steppedClock);
    native::network::resetResults();
    kxtest::GameMainTest::SetUp();
    if (IsSkipped()) return;
    mpNetwork = mpMain->getNetwork();
    mpCore = mpNetwork->getCore();
  }
  void TearDown() override {
    kxtest::GameMainTest::TearDown();
    KxNetClock::setSource(nullptr);
  }

  sNetwork* mpNetwork = nullptr;
  KxNetCore* mpCore = nullptr;
};

}  // namespace

TEST_F(NetworkCoreFrameRoadTest, TheFrameAdvancesTheClockAndRunsTheAchievementJobs) {
  ASSERT_NE(mpCore, nullptr);
  InitListener listener;
  bool named = false;
  mpGame->run([&] {
    named = std::string(mpCore->getNativeLayer()->getName2()).empty() && mpCore->isEnabledA();
    mpNetwork->createAchievement();
    mpNetwork->getAchievement()->addListener(&listener);
  });
  EXPECT_TRUE(named);
  const u64 before = KxNetClock::now();
  for (int i = 0; i < 3; ++i) {
    gSeconds += 1;
    frame();
  }
  EXPECT_GE(KxNetClock::now() - before, 3000u);
  EXPECT_EQ(listener.mInits.load(), 1u);
  // A reset deletes the achievement object.
  mpGame->run([&] { mpNetwork->reset(); });
  EXPECT_EQ(mpNetwork->getAchievement(), nullptr);
}

TEST_F(NetworkCoreFrameRoadTest, DeletingTheMainSystemWhileASignInWaitsReturnsWithinTheBound) {
  ASSERT_NE(mpCore, nullptr);
  mpGame->run([&] {
    mpNetwork->createAchievement();
    mpCore->getAchievement()->getQueue()->post(nullptr, KX_NET_JOB_ACHIEVEMENT_SIGN_IN, KxNetJob::FLAG_NEED_ANSWER, 0);
  });
  for (int i = 0; i < 3; ++i) frame();
  bool waiting = false;
  mpGame->run([&] { waiting = mpCore->getAchievement()->getQueue()->isRunning(KX_NET_JOB_ACHIEVEMENT_SIGN_IN); });
  EXPECT_TRUE(waiting);
  const auto begin = std::chrono::steady_clock::now();
  deleteMain();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(KxNetAchievement::DRAIN_LIMIT_MS));
  EXPECT_EQ(KxNetCore::get(), nullptr);
}
