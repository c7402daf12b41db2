// The ranking service on the game's main system: made by the network system
// for user 0 signed in on a service-14 context and updated by it each frame.
// It opens, answers a query and a friendless load, turns fatal and closes
// when the context shuts down, and a reset deletes it promptly while a load
// waits on the platform.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/KxNetRanking.h"
#include "engine/network/nNetworkContext.h"
#include "engine/network/nNetworkRanking.h"
#include "engine/network/sNetwork.h"
#include "tests/support/GameMainFixture.h"

namespace {

using Fatal = KxNetObject::Fatal;
using nNetwork::Context;
using nNetwork::nRanking::Object;

// Runs the ranking service through its states and compares the callbacks it makes with expected
// lines of text. The fixture signs user 0 in, creates the service and adds a receiver that writes
// one line per callback. The tests set a request's parameters, change the state, step frames and
// take the lines. Service and receiver are touched on the game thread through mpGame->run, and
// frames are stepped between those runs.
std::string hex(const Fatal* f) {
  if (!f) return "ok";
  char text[40];
  std::snprintf(text, sizeof text, "%08x", u32(f->mNo));
  return text;
}

// Called on the game thread; read by the test between its runs.
class RoadReceiver : public nNetwork::nRanking::Receiver {
 public:
  void onRankingClosed() override { lines.push_back("closed"); }
  void onRankingFatal(const Fatal* e) override { lines.push_back("fatal " + hex(e)); }
  void onScoresSubmitted(const Fatal* e) override { lines.push_back("submitted " + hex(e)); }
  // A missing list is written as "-", so "received - 80000000" means no list and that fatal
  // number.
  void onScoresReceived(const KxNetRanking::ScoreList* list, const Fatal* e) override {
    lines.push_back("received " + std::string(list ? "list " : "- ") + hex(e));
  }
  void onQueryReceived(const KxNetRanking::Answer* answer, const Fatal* e) override {
    lines.push_back("query " + (answer ? std::to_string(answer->mNum) : std::string("-")) + " " + hex(e));
  }
  std::vector<std::string> lines;
};

class RankingRoadTest : public kxtest::GameMainTest {
 protected:
  void SetUp() override {
    // The platform's results are shared by all tests, so they are reset before the set-up and
    // again after the tear-down.
    native::network::resetResults();
    kxtest::GameMainTest::SetUp();
    // A skip in the base SetUp returns only from there; going on would use a game that may not be
    // running.
    if (IsSkipped()) return;
    mpGame->run([this] {
      mpNetwork = mpMain->getNetwork();
      Context* user = mpNetwork->getContext(0);
      user->setService(KX_NET_SERVICE_LOCAL);
      KxPropertyList list;
      user->registerProperties(&list);
      if (KxProperty* p = list.findProperty(KX_PROP_EVENT, "Bootup")) p->callEvent();
    });
    for (int i = 0; i < 4; ++i) frame();
    mpGame->run([this] {
      // Kept as a flag for the tests to assert before they use the service.
      mSignedIn = mpNetwork->getContext(0)->getState() == Context::STATE_LEVEL_2;
      mpNetwork->createRanking();
      mpRanking = mpNetwork->getRanking();
      if (mpRanking) mpRanking->addReceiver(&mReceiver);
    });
  }
  void TearDown() override {
    if (mpRanking) {
      mpGame->run([this] {
        // The service is asked for again because a reset may have deleted the one mpRanking points
        // to. The receiver goes before the base tears the game down, so no later callback reaches
        // it.
        if (Object* r = mpNetwork->getRanking()) r->removeReceiver(&mReceiver);
      });
    }
    kxtest::GameMainTest::TearDown();
    native::network::resetResults();
  }
  s32 state() {
    s32 s = -1;
    mpGame->run([&] { s = mpRanking->getState(); });
    return s;
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // Emptying the list as it is read makes each take() return only the lines since the last one.
    mpGame->run([&] { out = std::exchange(mReceiver.lines, {}); });
    return out;
  }

  sNetwork* mpNetwork = nullptr;
  Object* mpRanking = nullptr;
  RoadReceiver mReceiver;
  bool mSignedIn = false;
};

}  // namespace

TEST_F(RankingRoadTest, ItOpensAnswersAndClosesWhenTheContextShutsDown) {
  ASSERT_TRUE(mSignedIn);
  ASSERT_NE(mpRanking, nullptr);
  bool opened = false;
  mpGame->run([&] { opened = mpRanking->open(0); });
  EXPECT_TRUE(opened);
  EXPECT_EQ(state(), Object::STATE_READY);

  mpGame->run([&] {
    mpRanking->setQueryParam(1, 2, 3, 4);
    mpRanking->changeState(Object::STATE_QUERY);
  });
  // The state is read before each frame, so this steps three at most and none if the answer is
  // already in.
  for (int i = 0; i < 3 && state() != Object::STATE_READY; ++i) frame();
  EXPECT_EQ(state(), Object::STATE_READY);
  EXPECT_EQ(take(), std::vector<std::string>{"query 0 ok"});

  bool posted = true;
  mpGame->run([&] {
    mpRanking->setLoadFriendsParam(1, true);
    mpRanking->changeState(Object::STATE_LOAD_FRIENDS);
  });
  frame();
  frame();
  // An idle queue shows the friendless load ended without posting anything; posted starts as true
  // so that only this read can clear it.
  mpGame->run([&] { posted = mpRanking->getDriver()->getQueue()->isBusy(); });
  EXPECT_FALSE(posted);
  EXPECT_EQ(state(), Object::STATE_READY);
  EXPECT_EQ(take(), std::vector<std::string>{"received - 80000000"});

  mpGame->run([&] {
    KxPropertyList list;
    Context* user = mpNetwork->getContext(0);
    user->registerProperties(&list);
    if (KxProperty* p = list.findProperty(KX_PROP_EVENT, "Shutdown")) p->callEvent();
  });
  for (int i = 0; i < 3 && state() != Object::STATE_CLOSED; ++i) frame();
  EXPECT_EQ(state(), Object::STATE_CLOSED);
  // The order matters: the receiver hears the reason, then the close.
  EXPECT_EQ(take(), (std::vector<std::string>{"fatal 80090008", "closed"}));
  bool again = true;
  mpGame->run([&] { again = mpRanking->open(0); });
  EXPECT_FALSE(again);  // nobody is signed in any more
}

TEST_F(RankingRoadTest, AResetDeletesTheRankingWhileALoadWaits) {
  ASSERT_TRUE(mSignedIn);
  ASSERT_NE(mpRanking, nullptr);
  mpGame->run([&] {
    // No answer will come for this load, which keeps the service busy when the reset arrives.
    mpRanking->open(0);
    mpRanking->setLoadByRankParam(1, 1, 20);
    mpRanking->changeState(Object::STATE_LOAD_BY_RANK);
  });
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(state(), Object::STATE_LOAD_BY_RANK);  // the empty platform never answers
  std::chrono::steady_clock::duration took{};
  mpGame->run([&] {
    // Timed inside the run, so only the reset counts. One that waited for the load to finish would
    // go past the two seconds allowed below.
    const auto begin = std::chrono::steady_clock::now();
    mpNetwork->reset();
    took = std::chrono::steady_clock::now() - begin;
  });
  EXPECT_LT(took, std::chrono::seconds(2));
  bool gone = false;
  mpGame->run([&] { gone = mpNetwork->getRanking() == nullptr; });
  EXPECT_TRUE(gone);
  // The object is gone; a null here keeps TearDown from looking for a receiver to remove.
  mpRanking = nullptr;
  // The abandoned load reports neither scores nor a fatal, only the close.
  EXPECT_EQ(mReceiver.lines, std::vector<std::string>{"closed"});
}
