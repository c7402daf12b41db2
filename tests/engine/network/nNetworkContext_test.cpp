// The per-user network context: boot-up, sign-in to the level reached, the
// state rules, shut-down, invites, and the reports to the network system.
#include "engine/network/nNetworkContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetServiceContext.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/sNetwork.h"
#include "platform/ios/NativeNetwork.h"

namespace {

using Fatal = KxNetObject::Fatal;
using nNetwork::Context;

// Shuts the context down from inside the level report's state change, while
// the service context's lock is held further up the stack.
class ShutdownOnReport : public sNetwork {
 public:
  using sNetwork::sNetwork;
  void onFatal(const Fatal* record) override {
    if (record) mFatals += 1;
  }
  void onEvent(u32 userIndex, s32 kind, const Fatal* record) override {
    if (mpTarget && kind == Context::STATE_SIGNING_IN && record && !mDone) {
      mDone = true;
      mLockDepth = mpTarget->getServiceContext()->getLockCount();
      mpTarget->shutdown();
    }
    sNetwork::onEvent(userIndex, kind, record);
  }
  Context* mpTarget = nullptr;
  bool mDone = false;
  s32 mLockDepth = 0;
  u32 mFatals = 0;
};

class NetworkContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    native::network::resetResults();
    const KxNetCore::Setup setup{1, 0, 0, 0, "tessarine", "tessarine"};
    mpNetwork = std::make_unique<ShutdownOnReport>(&setup);
    mpContext = mpNetwork->getContext(1);
    mpNetwork->clearServiceEvents();
  }
  void TearDown() override {
    mpNetwork.reset();
    native::network::resetResults();
  }
  // One frame of the network system: the core, then the four contexts.
  void frame() { mpNetwork->update(); }
  // The kinds reported for this context's user, in order.
  std::vector<s32> kinds() const {
    std::vector<s32> out;
    for (const auto& e : mpNetwork->getServiceEvents())
      if (e.userIndex == mpContext->getUserIndex()) out.push_back(e.kind);
    return out;
  }
  static void callEvent(Context* c, const char* name) {
    KxPropertyList list;
    c->registerProperties(&list);
    KxProperty* p = list.findProperty(KX_PROP_EVENT, name);
    ASSERT_NE(p, nullptr) << name;
    p->callEvent();
  }

  std::unique_ptr<ShutdownOnReport> mpNetwork;
  Context* mpContext = nullptr;
};

}  // namespace

TEST_F(NetworkContextTest, BootupSignsInToLevel2AndShutdownReturnsToIdle) {
  mpContext->setService(14);
  callEvent(mpContext, "Bootup");
  EXPECT_EQ(mpContext->getState(), Context::STATE_SIGNING_IN);
  ASSERT_NE(mpContext->getServiceContext(), nullptr);
  EXPECT_TRUE(mpContext->isSignInChange());
  frame();  // posts the open
  EXPECT_NE(mpContext->getOpenSequence(), 0u);
  EXPECT_TRUE(mpContext->isOpenRequested());
  frame();  // the open runs
  EXPECT_EQ(mpContext->getState(), Context::STATE_LEVEL_2);
  EXPECT_TRUE(mpContext->isFriendListChange());
  EXPECT_EQ(mpContext->getFriendList(), mpContext->getServiceContext()->getFriendList());
  EXPECT_EQ(mpContext->getOpenSequence(), 0u);
  // The level report came while signing in: state 1 once more, then 4.
  EXPECT_EQ(kinds(), (std::vector<s32>{2, 1, 1, 4}));
  // The level report's record {0, 0, 0}, and the state change that carried it.
  EXPECT_EQ(mpNetwork->mFatals, 2u);
  frame();
  EXPECT_FALSE(mpContext->isFriendListChange());

  callEvent(mpContext, "Shutdown");
  EXPECT_EQ(mpContext->getState(), Context::STATE_SHUTTING_DOWN);
  EXPECT_NE(mpContext->getCloseSequence(), 0u);
  for (int i = 0; i < 3 && mpContext->getState() != Context::STATE_IDLE; ++i) frame();
  EXPECT_EQ(mpContext->getState(), Context::STATE_IDLE);
  EXPECT_EQ(mpContext->getServiceContext(), nullptr);
  EXPECT_EQ(mpContext->getCloseSequence(), 0u);
  EXPECT_EQ(kinds(), (std::vector<s32>{2, 1, 1, 4, 5, 0}));
}

TEST_F(NetworkContextTest, BootupOutcomesByServiceAndLevel) {
  struct Case {
    s32 service;
    s32 reqLevel;
    s32 state;  // after three frames
    Fatal error;
    s32 finalReqLevel;
  };
  const Case cases[] = {
      {14, 0, Context::STATE_READY, {0, 0, 0}, 0},  // no sign-in asked for
      {14, 1, Context::STATE_LEVEL_1, {0, 0, 0}, 1},
      {12, 2, Context::STATE_LEVEL_2, {0, 0, 0}, 2},
      {26, 2, Context::STATE_LEVEL_2, {0, 0, 0}, 2},
      {8, 2, Context::STATE_FAILED, {s32(0x80000003), 0, 0}, 2},
      {99, 2, Context::STATE_FAILED, {s32(0x80000003), 0, KX_NET_NATIVE_NONE}, 2},
  };
  for (const Case& k : cases) {
    mpContext->reset();
    mpContext->setService(k.service);
    mpContext->setReqLevel(k.reqLevel);
    mpContext->bootup();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(mpContext->getState(), k.state) << k.service << " " << k.reqLevel;
    const Fatal& e = mpContext->getServiceError();
    EXPECT_EQ(e.mNo, k.error.mNo) << k.service;
    EXPECT_EQ(e.mCause, k.error.mCause) << k.service;
    EXPECT_EQ(e.mNative, k.error.mNative) << k.service;
    EXPECT_EQ(mpContext->getReqLevel(), k.finalReqLevel) << k.service;
    if (k.reqLevel == 0) {
      EXPECT_EQ(mpContext->getOpenSequence(), 0u);
    }
  }
}

TEST_F(NetworkContextTest, AServiceOpenAtLevel1WhileLevel2WasAskedFor) {
  mpContext->setService(14);
  mpContext->bootup();
  frame();  // the open is posted; service 14 is still at level 1
  const u32 seq = mpContext->getOpenSequence();
  ASSERT_NE(seq, 0u);
  mpContext->getServiceContext()->getEventSink()->onOpened(seq, 1);
  EXPECT_EQ(mpContext->getReqLevel(), 1);
  EXPECT_EQ(mpContext->getState(), Context::STATE_LEVEL_1);
}

TEST_F(NetworkContextTest, TheStateRules) {
  mpContext->setService(14);
  mpContext->bootup();
  mpNetwork->clearServiceEvents();
  mpContext->setState(Context::STATE_SIGNING_IN);  // already in 1: still reported
  mpContext->setState(Context::STATE_LEVEL_2);
  mpContext->setState(Context::STATE_LEVEL_2);  // already there: not reported
  mpContext->setState(Context::STATE_SHUTTING_DOWN);
  mpContext->setState(Context::STATE_LEVEL_1);  // ignored while shutting down
  EXPECT_EQ(mpContext->getState(), Context::STATE_SHUTTING_DOWN);
  mpContext->setState(Context::STATE_IDLE);
  EXPECT_EQ(kinds(), (std::vector<s32>{1, 4, 5, 0}));
}

TEST_F(NetworkContextTest, AFatalServiceContextOnlyLetsFailureAndShutdownIn) {
  mpContext->setService(8);
  mpContext->bootup();
  // Creation worked but service 8 is fatal: 2 and 1 are not entered.
  EXPECT_EQ(mpContext->getState(), Context::STATE_IDLE);
  EXPECT_TRUE(mpContext->isSignInChange());
  frame();
  EXPECT_EQ(mpContext->getState(), Context::STATE_FAILED);
  mpContext->setState(Context::STATE_LEVEL_2);
  EXPECT_EQ(mpContext->getState(), Context::STATE_FAILED);
  callEvent(mpContext, "Shutdown");
  frame();
  EXPECT_EQ(mpContext->getState(), Context::STATE_IDLE);
  EXPECT_EQ(kinds(), (std::vector<s32>{6, 5, 0}));
  const auto events = mpNetwork->getServiceEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.front().hasRecord);
  EXPECT_EQ(u32(events.front().record.mNo), 0x80000003u);
}

TEST_F(NetworkContextTest, AShutdownFromInsideTheLevelReport) {
  mpNetwork->mpTarget = mpContext;
  mpContext->setService(14);
  mpContext->bootup();
  for (int i = 0; i < 4 && mpContext->getState() != Context::STATE_IDLE; ++i) frame();
  ASSERT_TRUE(mpNetwork->mDone);
  // The report arrived with the service context's lock held.
  EXPECT_GT(mpNetwork->mLockDepth, 0);
  EXPECT_EQ(mpContext->getState(), Context::STATE_IDLE);
  // The open's result came after the shutdown began and changed nothing.
  EXPECT_EQ(kinds(), (std::vector<s32>{2, 1, 1, 5, 0}));
}

TEST_F(NetworkContextTest, InvitesAreKeptWholeAndFailWithTheService) {
  native::network::Results r;
  r.available = true;
  r.signedIn = true;
  r.done = true;
  r.pendingCount = 1;
  r.pending = 31;
  native::network::setResults(r);
  mpContext = mpNetwork->getContext(0);  // only user 0 polls invites
  mpContext->setService(8);
  mpContext->bootup();
  frame();
  EXPECT_EQ(mpContext->getInviteState(), Context::INVITE_RECEIVED);
  EXPECT_EQ(mpContext->getInvite().mValue, 31);
  EXPECT_EQ(mpContext->getInvite().mPeerId[0], '\0');
  r.signedIn = false;  // the level falls from 2 to 0: fatal
  r.pendingCount = 0;
  native::network::setResults(r);
  frame();
  EXPECT_EQ(mpContext->getState(), Context::STATE_FAILED);
  EXPECT_EQ(mpContext->getInviteState(), Context::INVITE_FAILED);
  EXPECT_EQ(u32(mpContext->getInviteError().mNo), 0x80000033u);
  mpContext->reset();
  EXPECT_EQ(mpContext->getInviteState(), Context::INVITE_NONE);
  EXPECT_EQ(mpContext->getInvite().mValue, 0);
}

// A session asks the service context of its own user and service for the
// local player's id; without one it keeps what it had.
TEST_F(NetworkContextTest, ASessionFetchesItsOwnIdFromItsUsersServiceContext) {
  mpContext->setService(14);
  mpContext->bootup();
  frame();
  frame();
  ASSERT_EQ(mpContext->getState(), Context::STATE_LEVEL_2);
  KxNetUniqueId local;
  mpContext->getServiceContext()->getLocalUniqueId(&local);
  mpNetwork->createSession();
  nNetwork::Session* session = mpNetwork->getSession(0);
  ASSERT_NE(session, nullptr);
  session->setUser(0, 14);  // no context serves user 0
  session->fetchOwnUniqueId();
  EXPECT_FALSE(session->getOwnUniqueId().equals(local));
  session->setUser(1, 14);
  session->fetchOwnUniqueId();
  EXPECT_TRUE(session->getOwnUniqueId().equals(local));
}

TEST_F(NetworkContextTest, TheNetworkSystemsLookups) {
  EXPECT_EQ(mpNetwork->getServiceContext(), nullptr);
  EXPECT_EQ(mpNetwork->getActiveUserIndex(), 0u);
  EXPECT_FALSE(mpNetwork->isSignedIn());
  mpContext->setService(14);
  mpContext->bootup();
  frame();
  frame();
  ASSERT_EQ(mpContext->getState(), Context::STATE_LEVEL_2);
  KxNetServiceContext* service = mpContext->getServiceContext();
  EXPECT_EQ(mpNetwork->getServiceContext(), service);
  EXPECT_EQ(mpNetwork->getFriendList(), service->getFriendList());
  EXPECT_EQ(mpNetwork->getActiveUserIndex(), 1u);
  EXPECT_TRUE(mpNetwork->isSignedIn());
  EXPECT_EQ(mpNetwork->findServiceContext(1, 14), service);
  EXPECT_EQ(mpNetwork->findServiceContext(1, 0), service);
  EXPECT_EQ(mpNetwork->findServiceContext(1, 26), nullptr);
  EXPECT_EQ(mpNetwork->findServiceContext(0, 0), nullptr);
  for (u32 i = 0; i < sNetwork::USER_MAX; ++i) {
    EXPECT_EQ(mpNetwork->getContext(i)->getUserIndex(), i);
    EXPECT_EQ(mpNetwork->getContext(i)->getService(), i == 1 ? 14 : 8);
  }
}

TEST(NetworkContextBridge, TwoPeerToPeerContextsStartTheBridgeWithOneServingThread) {
  native::network::resetResults();
  const KxNetCore::Setup setup{1, 0, 1, 0, "tessarine", "tessarine"};
  sNetwork network(&setup);
  s32 runs;
  {
    native::network::ModuleLock hold;
    runs = native::network::getState().runCount;
  }
  for (u32 i : {1u, 2u}) {
    network.getContext(i)->setService(26);
    network.getContext(i)->bootup();
  }
  for (int i = 0; i < 3; ++i) network.update();
  for (u32 i : {1u, 2u}) EXPECT_EQ(network.getContext(i)->getState(), Context::STATE_LEVEL_2);
  {
    native::network::ModuleLock hold;
    EXPECT_EQ(native::network::getState().runCount, runs + 2);
  }
  EXPECT_TRUE(native::network::waitSessionPasses(1, 5000));
  EXPECT_EQ(native::network::getSessionThreadCount(), 1);
  for (u32 i : {1u, 2u}) network.getContext(i)->shutdown();
  for (int i = 0; i < 3; ++i) network.update();
  for (u32 i : {1u, 2u}) EXPECT_EQ(network.getContext(i)->getState(), Context::STATE_IDLE);
  {
    native::network::ModuleLock hold;
    EXPECT_EQ(native::network::getState().runCount, runs);
  }
  EXPECT_TRUE(native::network::waitThreadsEnded(5000));
}
