// The network core on the game's main system: made from the main system's
// network setup, updated each frame by a unit, it advances the library clock
// and runs the achievement jobs; an achievement object made there reports its
// initialisation, and both go away promptly while a sign-in waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "engine/framework/cUnit.h"
#include "engine/framework/sUnit.h"
#include "engine/network/KxNetAchievement.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/nNetworkAchievement.h"
#include "engine/network/sNetwork.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/GameMainFixture.h"

namespace {

std::atomic<s64> gSeconds{100};
KxNetClock::Reading steppedClock() { return {gSeconds.load(), 0}; }

// Runs the network core once a frame, as the network system will.
class uNetCoreDriver : public cUnit {
  KX_DECLARE_DTI(uNetCoreDriver)
 public:
  void move() override {
    if (KxNetCore* core = KxNetCore::get()) {
      core->update();
      mUpdates.fetch_add(1);
    }
  }
  std::atomic<u32> mUpdates{0};
};
KX_DEFINE_DTI(uNetCoreDriver, cUnit, 0);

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
    mpGame->run([this] {
      const sNetwork::Setup& main = mpMain->getNetwork()->getSetup();
      const KxNetCore::Setup setup{u8(main.mode != 0), 0, 0, 0, main.name, main.name2};
      mpCore = new KxNetCore(&setup);
      mpDriver = new uNetCoreDriver;
      mAdded = sUnit::get()->addUnit(20, mpDriver, 1ull << sAppUnit::GROUP_STATIC);
    });
  }
  void TearDown() override {
    if (mpMain) mpGame->run([this] {
        delete mpObject;
        delete mpCore;
      });
    kxtest::GameMainTest::TearDown();
    KxNetClock::setSource(nullptr);
  }

  KxNetCore* mpCore = nullptr;
  uNetCoreDriver* mpDriver = nullptr;
  nNetwork::nAchievement::Object* mpObject = nullptr;
  bool mAdded = false;
};

}  // namespace

TEST_F(NetworkCoreFrameRoadTest, TheFrameAdvancesTheClockAndRunsTheAchievementJobs) {
  ASSERT_TRUE(mAdded);
  InitListener listener;
  bool named = false;
  mpGame->run([&] {
    named = std::string(mpCore->getNativeLayer()->getName2()).empty() && mpCore->isEnabledA();
    mpObject = new nNetwork::nAchievement::Object;
    mpObject->addListener(&listener);
  });
  EXPECT_TRUE(named);
  const u64 before = KxNetClock::now();
  for (int i = 0; i < 3; ++i) {
    gSeconds += 1;
    frame();
  }
  EXPECT_GE(mpDriver->mUpdates.load(), 3u);
  EXPECT_GE(KxNetClock::now() - before, 3000u);
  EXPECT_EQ(listener.mInits.load(), 1u);
}

TEST_F(NetworkCoreFrameRoadTest, DeletingTheObjectAndTheCoreWhileASignInWaitsReturnsWithinTheBound) {
  mpGame->run([&] {
    mpObject = new nNetwork::nAchievement::Object;
    mpCore->getAchievement()->getQueue()->post(nullptr, KX_NET_JOB_ACHIEVEMENT_SIGN_IN, KxNetJob::FLAG_NEED_ANSWER, 0);
  });
  for (int i = 0; i < 3; ++i) frame();
  bool waiting = false;
  mpGame->run([&] { waiting = mpCore->getAchievement()->getQueue()->isRunning(KX_NET_JOB_ACHIEVEMENT_SIGN_IN); });
  EXPECT_TRUE(waiting);
  const auto begin = std::chrono::steady_clock::now();
  mpGame->run([&] {
    delete mpObject;
    mpObject = nullptr;
    delete mpCore;
    mpCore = nullptr;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(KxNetAchievement::DRAIN_LIMIT_MS));
  EXPECT_EQ(KxNetCore::get(), nullptr);
  frame();  // the unit finds no core and does nothing
}
