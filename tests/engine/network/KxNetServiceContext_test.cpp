// Service contexts: the factory, the open and close jobs of each service,
// the fatal rules of the notifications, and destruction.
#include "engine/network/KxNetServiceContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/KxNetClock.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetRanking.h"
#include "engine/network/nNetworkContext.h"
#include "platform/ios/NativeNetwork.h"

namespace {

using Fatal = KxNetObject::Fatal;

// Every report as one line, e.g. "opened 7 2" or "openFailed 7 80000003 0 0".
class RecordingSink : public KxNetServiceEvent {
 public:
  void onDetach() override { add("detach"); }
  // A report without a record is written as "none", which keeps it apart from a record of three
  // zeros.
  void onLevel(s32 level, const Fatal* e) override { add("level " + std::to_string(level) + " " + text(e)); }
  void onFriendList(KxNetUniqueIdList* list) override {
    // A null list shows as -1 and an empty one as 0.
    add("friends " + std::to_string(list ? list->getCount() : -1));
  }
  void onInviteArriving() override { add("inviteArriving"); }
  void onInvite(const nNetwork::InviteRecord* r) override { add("invite " + std::to_string(r ? r->mValue : -1)); }
  void onInviteFailed(const Fatal* e) override { add("inviteFailed " + text(e)); }
  void onOpened(u32 seq, s32 level) override { add("opened " + std::to_string(seq) + " " + std::to_string(level)); }
  void onOpenFailed(u32 seq, const Fatal* e) override { add("openFailed " + std::to_string(seq) + " " + text(e)); }
  void onClosed(u32 seq) override { add("closed " + std::to_string(seq)); }

  static std::string text(const Fatal* e) {
    if (!e) return "none";
    // Three numbers of up to eight hex digits, two spaces and the terminator need 27 bytes at
    // most.
    char b[40];
    std::snprintf(b, sizeof b, "%x %x %x", u32(e->mNo), u32(e->mCause), u32(e->mNative));
    return b;
  }
  void add(std::string s) { mLines.push_back(std::move(s)); }
  std::vector<std::string> take() { return std::exchange(mLines, {}); }
  std::vector<std::string> mLines;
};

std::string seqText(u32 seq) { return std::to_string(seq); }

s32 bridgeRunCount() {
  // Holds the module's lock while the count is read. The return value is copied before the lock is
  // let go.
  native::network::ModuleLock hold;
  return native::network::getState().runCount;
}

KxNetClock::Reading gNow{0, 0};
KxNetClock::Reading manual() { return gNow; }

class ServiceContextTest : public ::testing::Test {
 protected:
  // Clock and result table are set before the core is built, so that it starts from the same state
  // in each test.
  void SetUp() override {
    gNow = {10, 0};
    KxNetClock::setSource(&manual);
    native::network::resetResults();
    makeCore({1, 0, 0, 0, "tessarine", "tessarine"});
  }
  void TearDown() override {
    // The core goes first, while the clock and the results it ran with are still in place.
    mpCore.reset();
    KxNetClock::setSource(nullptr);
    native::network::resetResults();
  }
  void makeCore(const KxNetCore::Setup& setup) {
    // Without this reset the new core would be constructed while the old one still lives, because
    // the assignment destroys the old one last.
    mpCore.reset();
    mpCore = std::make_unique<KxNetCore>(&setup);
  }
  // Takes the service first and the user second, the reverse of createServiceContext. An unknown
  // service gives a null pointer, and the sink hears nothing that happens during construction.
  std::unique_ptr<KxNetServiceContext> make(s32 service, s32 user = 0) {
    std::unique_ptr<KxNetServiceContext> c(createServiceContext(user, service));
    if (c) c->setEventSink(&mSink);
    return c;
  }
  // One frame as the network system runs it: the core, then the context.
  void frame(KxNetServiceContext* c) {
    // The core goes first because its native layer fetches what the context then reads, such as a
    // pending invite. Some tests run without a core, hence the check.
    if (mpCore) mpCore->update();
    c->update();
  }
  static Fatal fatalOf(const KxNetObject& o) {
    Fatal f;
    o.getFatal(&f);
    return f;
  }

  std::unique_ptr<KxNetCore> mpCore;
  // Contexts are locals of the test bodies and die before the fixture does, so the detach they
  // report while being destroyed still reaches a live sink.
  RecordingSink mSink;
};

}  // namespace

TEST_F(ServiceContextTest, TheFactoryKnowsFourCodes) {
  struct Case {
    s32 code;
    bool made;
  };
  // Codes right next to the valid ones, such as 9, 13, 25 and 27, must give null and not the
  // nearest service.
  const Case cases[] = {{8, true}, {12, true}, {14, true}, {26, true}, {0, false},
                        {-1, false}, {9, false}, {13, false}, {25, false}, {27, false}};
  for (const Case& c : cases) {
    std::unique_ptr<KxNetServiceContext> context(createServiceContext(2, c.code));
    EXPECT_EQ(context != nullptr, c.made) << c.code;
    if (!context) continue;
    EXPECT_EQ(context->getService(), c.code);
    EXPECT_EQ(context->getUserIndex(), 2);
    EXPECT_EQ(context->getOne(), 1);
    EXPECT_EQ(context->getServiceValue(), 0);
  }
}

TEST_F(ServiceContextTest, Service8IsUnavailableFromCreationAndItsOpenFailsAtOnce) {
  auto c = make(8);
  // Read before a single frame has run: the reset result table says nothing is available, and the
  // constructor has already turned that into a fatal record.
  const Fatal f = fatalOf(*c);
  EXPECT_EQ(u32(f.mNo), 0x80000003u);
  EXPECT_EQ(f.mCause, 0);
  EXPECT_EQ(f.mNative, 0);
  u32 seq = 0;
  c->open(&seq, 2);
  ASSERT_NE(seq, 0u);
  // The job fails inside open(), but the sink hears of it in the next frame. The caller thus has
  // the sequence number before the report that carries it.
  EXPECT_EQ(c->getQueue()->getJob(0)->getStatus(), KxNetJob::STATUS_FAILED);
  frame(c.get());
  EXPECT_EQ(mSink.take(), std::vector<std::string>{"openFailed " + seqText(seq) + " 80000003 0 0"});
  EXPECT_FALSE(c->getQueue()->isBusy());
  EXPECT_FALSE(c->isOpened());
}

TEST_F(ServiceContextTest, Service8OpensInFivePhasesAndReportsItsFriends) {
  native::network::Results r;
  r.available = true;
  r.signedIn = true;
  r.done = true;
  r.peerCount = 3;
  r.recordValue = 77;  // every peer reads the same id: the list keeps one
  native::network::setResults(r);
  auto c = make(8);
  EXPECT_FALSE(c->isFatal());
  u32 seq = 0;
  c->open(&seq, 2);
  // One frame moves the open one phase on at most, so it takes several. The limit of 6 turns a job
  // that never ends into a failed check and not a hang.
  for (int i = 0; i < 6 && c->getQueue()->isBusy(); ++i) frame(c.get());
  EXPECT_FALSE(c->getQueue()->isBusy());
  // The level watch sees level 2 in the first frame.
  EXPECT_EQ(mSink.take(), (std::vector<std::string>{"level 2 0 0 0", "opened " + seqText(seq) + " 2", "friends 1"}));
  auto* eight = static_cast<KxNetServiceContext8*>(c.get());
  EXPECT_TRUE(eight->isStartSucceed());
  EXPECT_EQ(eight->getCurrentLevel(), 2);
  EXPECT_TRUE(c->isOpened());
  KxNetUniqueId id;
  c->getLocalUniqueId(&id);
  char text[KxNetUniqueId::TEXT_SIZE];
  id.toText(text, sizeof text);
  EXPECT_EQ(id.getKind(), 9);
  // The text is the record value 77 from the result table.
  EXPECT_STREQ(text, "77");
}

TEST_F(ServiceContextTest, Service8OpenFailuresByTheNativeStatus) {
  struct Case {
    bool signedIn;
    s32 status;
    u32 no;
  };
  // Status 7 and 6 have fatal numbers of their own, while 3 shares its number with not being
  // signed in. The native status is passed on as the third number, so the first case reads
  // "80000032 0 7".
  const Case cases[] = {
      {true, 7, 0x80000032}, {true, 6, 0x80000037}, {true, 3, 0x80000012}, {false, 0, 0x80000012}};
  for (const Case& k : cases) {
    native::network::Results r;
    r.available = true;
    r.signedIn = k.signedIn;
    r.done = true;
    r.doneStatus = k.status;
    native::network::setResults(r);
    auto c = make(8);
    frame(c.get());  // the level watch, before the open
    mSink.take();
    u32 seq = 0;
    c->open(&seq, 2);
    for (int i = 0; i < 6 && c->getQueue()->isBusy(); ++i) frame(c.get());
    char expected[64];
    std::snprintf(expected, sizeof expected, "openFailed %u %x 0 %x", seq, k.no, u32(k.status));
    EXPECT_EQ(mSink.take(), std::vector<std::string>{expected}) << k.status;
    EXPECT_FALSE(static_cast<KxNetServiceContext8*>(c.get())->isStartSucceed());
    // Destroys the context before the log is emptied, so that its detach line does not show up in
    // the next case.
    c.reset();
    mSink.take();
  }
}

TEST_F(ServiceContextTest, Service8LevelFallAndInvites) {
  native::network::Results r;
  r.available = true;
  r.signedIn = true;
  r.pendingCount = 1;
  r.pending = 9;
  native::network::setResults(r);
  auto first = make(8, 0);
  RecordingSink other;
  std::unique_ptr<KxNetServiceContext> second(createServiceContext(1, 8));
  second->setEventSink(&other);
  // The core is updated once by hand for both contexts. Calling frame() for each would update it
  // twice.
  mpCore->update();  // the native layer takes the pending invite
  first->update();
  second->update();
  EXPECT_EQ(mSink.take(), (std::vector<std::string>{"level 2 0 0 0", "inviteArriving", "invite 9"}));
  // Only the context of user 0 polls invites.
  EXPECT_EQ(other.take(), std::vector<std::string>{"level 2 0 0 0"});
  // Signing out lowers the level the watch sees from 2 to 0 in the next frame.
  r.signedIn = false;
  r.pendingCount = 0;
  native::network::setResults(r);
  frame(first.get());
  // The fall from 2 to 0 is fatal, so its own report is not sent.
  EXPECT_EQ(u32(fatalOf(*first).mNo), 0x80000033u);
  EXPECT_TRUE(mSink.take().empty());
}

TEST_F(ServiceContextTest, Service14OpensAtTheLevelAskedFor) {
  struct Case {
    s32 level;
    std::vector<std::string> first;  // "%s" is the sequence
    std::vector<std::string> second;
  };
  // The level is reported when it changes. The first open at 2 raises it and gives a "level" line,
  // the second finds it there already, and an open at 1 gives none at all.
  const Case cases[] = {
      {0, {"openFailed %s 80000002 1 80000000"}, {"openFailed %s 80000002 1 80000000"}},
      {2, {"level 2 0 0 0", "opened %s 2", "friends 0"}, {"opened %s 2", "friends 0"}},
      {1, {"opened %s 1", "friends 0"}, {"opened %s 1", "friends 0"}},
  };
  for (const Case& k : cases) {
    auto c = make(14);
    // Opens the same context twice. After a refused level 0 the second attempt must get the same
    // answer, so the refusal does not spoil the context.
    for (const auto* expected : {&k.first, &k.second}) {
      u32 seq = 0;
      c->open(&seq, k.level);
      frame(c.get());
      std::vector<std::string> want;
      for (std::string line : *expected) {
        // Puts the real sequence number in place of the marker; lines without one, such as the
        // friends line, stay as they are.
        if (auto at = line.find("%s"); at != std::string::npos) line.replace(at, 2, seqText(seq));
        want.push_back(line);
      }
      EXPECT_EQ(mSink.take(), want) << k.level;
      // A refused open at level 0 leaves the level at 1.
      EXPECT_EQ(c->getLevel(), k.level == 0 ? 1 : k.level);
    }
    EXPECT_EQ(static_cast<KxNetServiceContext14*>(c.get())->isStartSucceed(), k.level != 0);
    c.reset();
    mSink.take();
  }
}

TEST_F(ServiceContextTest, OpenAndCloseNeverRunTogether) {
  native::network::Results r;
  r.available = true;
  r.signedIn = true;
  native::network::setResults(r);  // not done: the open waits in phase 1
  auto c = make(8);
  frame(c.get());
  mSink.take();
  u32 open = 0, close = 0;
  c->open(&open, 2);
  c->close(&close);
  for (int i = 0; i < 3; ++i) frame(c.get());
  EXPECT_TRUE(c->getQueue()->isRunning(KX_NET_JOB_SERVICE_OPEN));
  // The close has a different job id, yet it is held back while the open runs and waits in slot 1.
  EXPECT_EQ(c->getQueue()->getJob(1)->getStatus(), KxNetJob::STATUS_WAITING);
  r.done = true;
  native::network::setResults(r);
  for (int i = 0; i < 6 && c->getQueue()->isBusy(); ++i) frame(c.get());
  // Once the platform is done, the open completes with its reports and only then does the close
  // run. Nothing had to be posted again.
  EXPECT_EQ(mSink.take(), (std::vector<std::string>{"opened " + seqText(open) + " 2", "friends 0", "closed " + seqText(close)}));
  EXPECT_FALSE(c->isOpened());
}

TEST_F(ServiceContextTest, DestroyingAnOpenedServiceClosesItWithoutAnswer) {
  auto c = make(14);
  c->open(nullptr, 2);
  frame(c.get());
  // The rest of the test means nothing unless the service really is open, as it is then that
  // destruction has something to close.
  ASSERT_TRUE(c->isOpened());
  mSink.take();
  c.reset();
  // The close posted here needs no answer: only the detach is heard.
  EXPECT_EQ(mSink.take(), std::vector<std::string>{"detach"});
}

TEST_F(ServiceContextTest, DestroyingWhileAnOpenWaitsOnThePlatformReturnsPromptly) {
  native::network::Results r;
  r.available = true;
  r.signedIn = true;
  native::network::setResults(r);  // never done
  auto c = make(8);
  frame(c.get());
  mSink.take();
  u32 seq = 0;
  c->open(&seq, 2);
  for (int i = 0; i < 3; ++i) frame(c.get());
  ASSERT_TRUE(c->getQueue()->isRunning(KX_NET_JOB_SERVICE_OPEN));
  // Uses the real clock because the fixture's own clock stands still during the test.
  const auto begin = std::chrono::steady_clock::now();
  c.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(KxNetServiceContext::DRAIN_LIMIT_MS));
  // The waiting open is ended as a failure with its own number, and this is still reported through
  // the sink before the detach.
  EXPECT_EQ(mSink.take(), (std::vector<std::string>{"openFailed " + seqText(seq) + " 80000006 0 80000000", "detach"}));
}

TEST_F(ServiceContextTest, WithoutACoreEveryServiceTurnsFatal) {
  // From here on frame() skips the core and updates the context alone.
  mpCore.reset();
  for (s32 code : {12, 14, 26}) {
    auto c = make(code);
    u32 seq = 0;
    c->open(&seq, 2);
    frame(c.get());
    // The missing core is noticed by the time the first frame ends, and the open is answered with
    // that fatal record.
    EXPECT_EQ(mSink.take(), std::vector<std::string>{"openFailed " + seqText(seq) + " 80000008 0 80000000"}) << code;
    c.reset();
    mSink.take();
  }
}

TEST_F(ServiceContextTest, AFatalCoreMakesItsServicesFatal) {
  auto c = make(14);
  // The record is set on the native layer, and one frame carries all three numbers over to the
  // context unchanged.
  mpCore->getNativeLayer()->setFatal(s32(0x80000032), 4, 5);
  frame(c.get());
  const Fatal f = fatalOf(*c);
  EXPECT_EQ(u32(f.mNo), 0x80000032u);
  EXPECT_EQ(f.mCause, 4);
  EXPECT_EQ(f.mNative, 5);
  // A fatal service reports no level, and its open fails with its own record.
  u32 seq = 0;
  c->open(&seq, 2);
  frame(c.get());
  EXPECT_EQ(mSink.take(), std::vector<std::string>{"openFailed " + seqText(seq) + " 80000032 4 5"});
}

TEST_F(ServiceContextTest, Service26StartsAndStopsTheBridgeOnlyOnACoreThatSetItUp) {
  // The run count belongs to the whole process, so the checks compare with this starting value and
  // not with zero.
  const s32 before = bridgeRunCount();
  {
    // The main system's core: no peer-to-peer layer, name 2 empty.
    auto c = make(26);
    u32 seq = 0;
    c->open(&seq, 2);
    frame(c.get());
    // Without a bridge to start, the open still succeeds. This service reports no friends line and
    // no level line here.
    EXPECT_EQ(mSink.take(), std::vector<std::string>{"opened " + seqText(seq) + " 2"});
    EXPECT_FALSE(static_cast<KxNetServiceContext26*>(c.get())->hasStartedBridge());
    EXPECT_EQ(bridgeRunCount(), before);
  }
  mSink.take();
  // Replaces the core with one that sets the bridge up; no context is alive at this point.
  makeCore({0, 0, 1, 0, nullptr, "kx-test"});
  auto c = make(26);
  c->open(nullptr, 2);
  frame(c.get());
  EXPECT_EQ(bridgeRunCount(), before + 1);
  KxNetUniqueId id;
  c->getLocalUniqueId(&id);
  char text[KxNetUniqueId::TEXT_SIZE];
  id.toText(text, sizeof text);
  EXPECT_EQ(id.getKind(), 23);
  // The characters of this id are not compared, just its kind and its length.
  EXPECT_EQ(std::string(text).size(), native::network::UNIQUE_ID_LENGTH);
  c.reset();  // opened: the close posted at destruction stops the bridge
  EXPECT_EQ(bridgeRunCount(), before);
  // The run count does not tell whether the bridge's threads have ended, so they are waited for
  // before the fixture takes the core down.
  EXPECT_TRUE(native::network::waitThreadsEnded(5000));
}

TEST_F(ServiceContextTest, LocalIdsOfServices12And14) {
  native::network::Results r;
  r.idValue = 42;
  native::network::setResults(r);
  auto twelve = make(12);
  KxNetUniqueId id;
  twelve->getLocalUniqueId(&id);
  char text[KxNetUniqueId::TEXT_SIZE];
  id.toText(text, sizeof text);
  EXPECT_EQ(id.getKind(), 12);
  EXPECT_STREQ(text, "42");

  auto fourteen = make(14);
  fourteen->getLocalUniqueId(&id);
  EXPECT_EQ(id.getKind(), 1);
  const u64 value = mpCore->getNativeLayer()->getUniqueValue();
  u8 bytes[8];
  id.getId(bytes, sizeof bytes);
  // The id holds the value with its highest byte first: byte 0 is shifted down by 56 bits, byte 7
  // by none.
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], u8(value >> (56 - 8 * i))) << i;
}

TEST_F(ServiceContextTest, FourListenerSlotsAndTheRankingBackEndTakesOne) {
  auto c = make(14);
  KxNetObject a, b, d;
  c->addListener(&a);
  c->addListener(&b);
  c->addListener(&d);
  {
    std::unique_ptr<KxNetRanking> ranking(createRankingBackEnd(c.get()));
    // The three objects above fill slots 0 to 2, so the back end, which registers itself when
    // created, lands in slot 3.
    EXPECT_EQ(c->getListener(3), ranking.get());
    KxNetObject extra;
    // With no free slot the call has no effect; it neither replaces a listener nor reports an
    // error.
    c->addListener(&extra);  // all four are taken
    for (s32 i = 0; i < KxNetServiceContext::LISTENER_MAX; ++i) EXPECT_NE(c->getListener(i), &extra);
  }
  // The back end was destroyed with the block and has taken itself out of its slot, so no stale
  // pointer is left.
  EXPECT_EQ(c->getListener(3), nullptr);
  c->removeListener(&b);
  // Removing a listener leaves a gap. The one in slot 2 is not moved down, so the slot numbers of
  // the others stay valid.
  EXPECT_EQ(c->getListener(1), nullptr);
  EXPECT_EQ(c->getListener(0), &a);
}
