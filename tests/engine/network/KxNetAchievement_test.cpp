// The achievement back end on the network core's update, and the engine's
// achievement object that passes its results on.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/KxNetAchievement.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/nNetworkAchievement.h"

namespace {

using Fatal = KxNetObject::Fatal;

// Gives the fatal number and the native status as unsigned hex, with mCause left out. Thus
// {0x800b0005, 0, KX_NET_NATIVE_NONE} reads "800b0005/80000000", and a null pointer, meaning no
// error, reads "ok".
std::string hex(const Fatal* f) {
  if (!f) return "ok";
  char text[40];
  std::snprintf(text, sizeof text, "%08x/%x", u32(f->mNo), u32(f->mNative));
  return text;
}

// Writes every report as one line; checks that each comes under the lock.
class RecordingListener : public KxNetAchievementListener {
 public:
  void onRelease() override { add("release"); }
  void onInit(u32 s, s32 z) override { add("init " + num(s) + " " + num(z)); }
  void onInitError(u32 s, const Fatal* e) override { add("initError " + num(s) + " " + hex(e)); }
  void onSignIn(u32 s) override { add("signIn " + num(s)); }
  void onSignInError(u32 s, const Fatal* e) override { add("signInError " + num(s) + " " + hex(e)); }
  void onQuery(u32 s, u64 u, s32 n, bool on) override {
    add("query " + num(s) + " " + num(u) + " " + num(n) + " " + num(on));
  }
  void onQueryError(u32 s, const Fatal* e, u64 u, s32 n) override {
    add("queryError " + num(s) + " " + hex(e) + " " + num(u) + " " + num(n));
  }
  void onUnlock(u32 s, u64 u, s32 n) override { add("unlock " + num(s) + " " + num(u) + " " + num(n)); }
  void onUnlockError(u32 s, const Fatal* e, u64 u, s32 n) override {
    add("unlockError " + num(s) + " " + hex(e) + " " + num(u) + " " + num(n));
  }
  void onQueryEach(u64 u, s32 n, bool on) override { add("queryEach " + num(u) + " " + num(n) + " " + num(on)); }
  void onQueryEachError(const Fatal* e, u64 u, s32 n) override {
    add("queryEachError " + hex(e) + " " + num(u) + " " + num(n));
  }
  void onQueryAll(u32 s, u64 u) override { add("queryAll " + num(s) + " " + num(u)); }
  void onUnlockEach(u64 u, s32 n) override {
    add("unlockEach " + num(u) + " " + num(n));
    // Makes the platform fail from the next number on, from inside the report of the one that just
    // succeeded. The default of -1 leaves the status alone for the lists used here.
    if (failAfter == n) setStatus(3);
  }
  void onUnlockEachError(const Fatal* e, u64 u, s32 n) override {
    add("unlockEachError " + hex(e) + " " + num(u) + " " + num(n));
    // Puts the platform right again after one failure, so that the rest of a list can show whether
    // the job goes on.
    setStatus(0);
  }
  void onUnlockAll(u32 s, u64 u) override { add("unlockAll " + num(s) + " " + num(u)); }

  // Changes the done status alone: the current results are read first, so the signed-in and done
  // flags keep their values. The fixture's platform() instead replaces the whole record.
  static void setStatus(s32 status) {
    native::network::Results r = native::network::getResults();
    r.doneStatus = status;
    native::network::setResults(r);
  }
  template <class T>
  static std::string num(T v) {
    // A bool is promoted to int here, so flags are written as 0 or 1.
    return std::to_string(v);
  }
  void add(const std::string& line) {
    // A lock count of 0 in a thread-safe back end means the report came outside the lock. The flag
    // is never cleared, so TearDown catches a single such report from anywhere in the test.
    if (owner && owner->isThreadSafe() && owner->getLockCount() == 0) unlocked = true;
    lines.push_back(line);
  }
  // Hands over the lines and leaves the list empty, so each check sees only what was reported
  // since the one before.
  std::vector<std::string> take() { return std::exchange(lines, {}); }

  // Not owned, and read at every report. It is still set while the core is being destroyed, so
  // reports may come during the back end's destruction but not after it.
  const KxNetAchievement* owner = nullptr;
  s32 failAfter = -1;
  bool unlocked = false;
  std::vector<std::string> lines;
};

class AchievementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform results are set through free functions and not through the core, so they would
    // otherwise carry over from one test to the next.
    native::network::resetResults();
    mCore = std::make_unique<KxNetCore>();
    mpBack = mCore->getAchievement();
    ASSERT_NE(mpBack, nullptr);
    mListener.owner = mpBack;
    mpBack->setListener(&mListener);
  }
  void TearDown() override {
    // mpBack points into the core and may be used only before the reset. It is null when a test
    // has already destroyed the core itself.
    if (mpBack) mpBack->clearListener();
    mCore.reset();
    native::network::resetResults();
    EXPECT_FALSE(mListener.unlocked);
  }

  // Puts a job with two arguments straight into the queue and returns the sequence number that its
  // reports will carry. The second argument is either an achievement number or the address of a
  // list cast to u64; such a list must stay alive until the job has ended.
  u32 post(s32 id, u64 user = 0, u64 second = 0) {
    u32 s = 0;
    mpBack->getQueue()->post(&s, id, KxNetJob::FLAG_NEED_ANSWER, 2, user, second);
    return s;
  }
  // Updates until the queue is empty, at most `limit` frames.
  void pump(int limit = 50) {
    // The limit matters because a job waiting on a silent platform keeps the queue busy for good.
    // The function then just returns, and the caller's checks fail.
    for (int i = 0; i < limit && mpBack->getQueue()->isBusy(); ++i) mCore->update();
  }
  static void platform(bool signedIn, bool done, s32 status = 0) {
    native::network::Results r;
    r.signedIn = signedIn;
    r.done = done;
    r.doneStatus = status;
    native::network::setResults(r);
  }
  // Brings the back end to the signed-in state that most request tests start from. It takes its
  // own report, so later checks start with an empty list, and leaves the platform answering with
  // status 0. The ASSERT ends only this helper, not the test that called it.
  void signIn() {
    platform(true, true);
    const u32 s = post(KX_NET_JOB_ACHIEVEMENT_SIGN_IN);
    pump();
    EXPECT_EQ(mListener.take(), std::vector<std::string>{"signIn " + std::to_string(s)});
    ASSERT_TRUE(mpBack->isSignedIn());
  }
  static std::string n(u32 v) { return std::to_string(v); }

  std::unique_ptr<KxNetCore> mCore;
  KxNetAchievement* mpBack = nullptr;
  RecordingListener mListener;
};

}  // namespace

TEST_F(AchievementTest, TheInitFinishesAtOnceAndSignInWaitsWithTheEmptyPlatform) {
  u32 init = 0;
  mpBack->postInit(&init);
  mCore->update();
  EXPECT_EQ(mListener.take(), std::vector<std::string>{"init " + n(init) + " 0"});
  EXPECT_FALSE(mpBack->getQueue()->isBusy());

  post(KX_NET_JOB_ACHIEVEMENT_SIGN_IN);
  // The platform results are still in their reset state and never say done, so after ten updates
  // the job is still running in phase 1 and has reported nothing.
  for (int i = 0; i < 10; ++i) mCore->update();
  const KxNetJob* job = mpBack->getQueue()->getJob(0);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->getPhase(), 1);
  EXPECT_EQ(job->getStatus(), KxNetJob::STATUS_RUNNING);
  EXPECT_TRUE(mListener.take().empty());
}

TEST_F(AchievementTest, RequestsBeforeSignInAndASecondSignInFail) {
  struct Case {
    s32 id;
    const char* report;
  };
  const Case cases[] = {
      {KX_NET_JOB_ACHIEVEMENT_QUERY, "queryError %u 800b0005/80000000 7 12"},
      {KX_NET_JOB_ACHIEVEMENT_UNLOCK, "unlockError %u 800b0005/80000000 7 12"},
  };
  for (const Case& c : cases) {
    const u32 s = post(c.id, 7, 12);
    mCore->update();
    char want[80];
    std::snprintf(want, sizeof want, c.report, s);
    EXPECT_EQ(mListener.take(), std::vector<std::string>{want});
    EXPECT_FALSE(mpBack->getQueue()->isBusy());
  }
  signIn();
  // The platform would accept this one as well; it is refused because the back end is already
  // signed in.
  const u32 again = post(KX_NET_JOB_ACHIEVEMENT_SIGN_IN);
  pump();
  EXPECT_EQ(mListener.take(), std::vector<std::string>{"signInError " + n(again) + " 800b0004/80000000"});
}

TEST_F(AchievementTest, OneQueryAndOneUnlockAfterSignIn) {
  signIn();
  const u32 q = post(KX_NET_JOB_ACHIEVEMENT_QUERY, 3, 40);
  const u32 u = post(KX_NET_JOB_ACHIEVEMENT_UNLOCK, 3, 41);
  pump();
  EXPECT_EQ(mListener.take(), (std::vector<std::string>{"query " + n(q) + " 3 40 0", "unlock " + n(u) + " 3 41"}));
  // Native statuses name their fatal numbers.
  struct Case {
    s32 status;
    const char* fatal;
  };
  // Statuses 9 and 10 share one fatal number, so only the native half tells them apart. That half
  // is printed in hex, hence "a" for 10 and "b" for 11.
  const Case cases[] = {{3, "800b0003/3"}, {7, "800b0031/7"}, {9, "800b0002/9"},
                        {10, "800b0002/a"}, {11, "800b0008/b"}, {5, "800b0012/5"}};
  for (const Case& c : cases) {
    platform(true, true, c.status);
    const u32 s = post(KX_NET_JOB_ACHIEVEMENT_QUERY, 1, 2);
    pump();
    EXPECT_EQ(mListener.take(), std::vector<std::string>{"queryError " + n(s) + " " + c.fatal + " 1 2"});
  }
}

TEST_F(AchievementTest, TheIdTextIsTextBAndTheNumberCutToItsBuffer) {
  char out[KxNetAchievement::ID_TEXT_SIZE];
  KxNetAchievement::makeIdText(out, "game.goal.", 17);
  EXPECT_STREQ(out, "game.goal.17");
  const std::string longPrefix(200, 'p');
  KxNetAchievement::makeIdText(out, longPrefix.c_str(), 5);
  // The 200-character prefix is cut to 101 characters, which leaves no room for the number 5 at
  // all; the text still ends properly.
  EXPECT_EQ(std::string(out), std::string(101, 'p'));
  // A null prefix counts as empty, and the number keeps its sign.
  KxNetAchievement::makeIdText(out, nullptr, -3);
  EXPECT_STREQ(out, "-3");
}

TEST_F(AchievementTest, AFailingSecondNumberOfAnUnlockListGoesOnAndFailsTheJob) {
  signIn();
  // The first element is the count, not an achievement number: three numbers follow it.
  const s32 list[] = {3, 10, 20, 30};
  mListener.failAfter = 10;
  const u32 s = post(KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST, 5, u64(list));
  pump();
  // Number 10 succeeds and its report sets status 3, so 20 fails; that report sets status 0 again,
  // so 30 succeeds. The closing unlockAll carries no error, so a listener learns of the failure
  // only from unlockEachError.
  EXPECT_EQ(mListener.take(), (std::vector<std::string>{"unlockEach 5 10", "unlockEachError 800b0003/3 5 20",
                                                        "unlockEach 5 30", "unlockAll " + n(s) + " 5"}));
  EXPECT_FALSE(mpBack->getQueue()->isBusy());
}

TEST_F(AchievementTest, QueryListsReportEachNumberThenTheWhole) {
  signIn();
  const s32 list[] = {2, 5, 6};
  u32 s = post(KX_NET_JOB_ACHIEVEMENT_QUERY_LIST, 9, u64(list));
  pump();
  EXPECT_EQ(mListener.take(),
            (std::vector<std::string>{"queryEach 9 5 0", "queryEach 9 6 0", "queryAll " + n(s) + " 9"}));
  // A count of 0 is a valid list: there is nothing to ask the platform, and one update is enough
  // for the closing report.
  const s32 empty[] = {0};
  s = post(KX_NET_JOB_ACHIEVEMENT_QUERY_LIST, 9, u64(empty));
  mCore->update();
  EXPECT_EQ(mListener.take(), std::vector<std::string>{"queryAll " + n(s) + " 9"});
  platform(true, true, 3);
  s = post(KX_NET_JOB_ACHIEVEMENT_QUERY_LIST, 9, u64(list));
  pump();
  // Each number fails by itself and the list is still closed by queryAll, so a listener can rely
  // on that last report.
  EXPECT_EQ(mListener.take(), (std::vector<std::string>{"queryEachError 800b0003/3 9 5",
                                                        "queryEachError 800b0003/3 9 6", "queryAll " + n(s) + " 9"}));
}

TEST_F(AchievementTest, MissingNegativeAndHugeListsAreNoList) {
  signIn();
  const s32 negative[] = {-1, 4};
  // The count is checked before it is used. Following 0x7fffffff would read far beyond this
  // two-element array, so such a list is treated like a null one and only the closing report
  // comes.
  const s32 huge[] = {0x7fffffff, 4};
  struct Case {
    s32 id;
    const s32* list;
    const char* all;
  };
  const Case cases[] = {
      {KX_NET_JOB_ACHIEVEMENT_QUERY_LIST, nullptr, "queryAll"},
      {KX_NET_JOB_ACHIEVEMENT_QUERY_LIST, negative, "queryAll"},
      {KX_NET_JOB_ACHIEVEMENT_QUERY_LIST, huge, "queryAll"},
      {KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST, nullptr, "unlockAll"},
      {KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST, negative, "unlockAll"},
      {KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST, huge, "unlockAll"},
  };
  for (const Case& c : cases) {
    const u32 s = post(c.id, 1, u64(c.list));
    mCore->update();
    EXPECT_EQ(mListener.take(), std::vector<std::string>{std::string(c.all) + " " + n(s) + " 1"});
    EXPECT_FALSE(mpBack->getQueue()->isBusy());
  }
}

TEST_F(AchievementTest, AFatalBackEndRefusesRequestsAtStart) {
  // The arguments are number, cause and native status, so the 4 shows up after the slash in the
  // reports below.
  mpBack->setFatal(s32(0x800b0012), 0, 4);
  const u32 s = post(KX_NET_JOB_ACHIEVEMENT_QUERY, 2, 8);
  // The job has failed as soon as it is posted, before any update; its report waits for the update
  // that follows.
  EXPECT_EQ(mpBack->getQueue()->getJob(0)->getStatus(), KxNetJob::STATUS_FAILED);
  const s32 list[] = {2, 1, 2};
  const u32 l = post(KX_NET_JOB_ACHIEVEMENT_UNLOCK_LIST, 2, u64(list));
  mCore->update();
  // A refused list still names each of its numbers with the back end's fatal, then closes as
  // usual.
  EXPECT_EQ(mListener.take(),
            (std::vector<std::string>{"queryError " + n(s) + " 800b0012/4 2 8", "unlockEachError 800b0012/4 2 1",
                                      "unlockEachError 800b0012/4 2 2", "unlockAll " + n(l) + " 2"}));
  EXPECT_FALSE(mpBack->getQueue()->isBusy());
}

TEST_F(AchievementTest, OnlyOneRequestRunsAtATime) {
  signIn();
  post(KX_NET_JOB_ACHIEVEMENT_QUERY, 1, 1);
  post(KX_NET_JOB_ACHIEVEMENT_UNLOCK, 1, 2);
  // Set only after the sign-in, which needs a finished platform. The query now starts but cannot
  // end, and the unlock has to stay waiting behind it, however many updates run.
  platform(true, false);  // the platform stays busy
  mCore->update();
  KxNetJobQueue* q = mpBack->getQueue();
  EXPECT_TRUE(q->isRunning(KX_NET_JOB_ACHIEVEMENT_QUERY));
  EXPECT_EQ(q->getJob(1)->getStatus(), KxNetJob::STATUS_WAITING);
  mCore->update();
  EXPECT_EQ(q->getJob(1)->getStatus(), KxNetJob::STATUS_WAITING);
  platform(true, true);
  pump();
  EXPECT_EQ(mListener.take().size(), 2u);
}

TEST_F(AchievementTest, DestructionWithASignInWaitingEndsItWithinTheBound) {
  const u32 s = post(KX_NET_JOB_ACHIEVEMENT_SIGN_IN);
  // This one never gets to run: the sign-in ahead of it waits on a platform that does not answer.
  post(KX_NET_JOB_ACHIEVEMENT_QUERY, 4, 4);
  mCore->update();
  mCore->update();
  const auto begin = std::chrono::steady_clock::now();
  mCore.reset();
  // The back end went with the core, so TearDown must not touch it.
  mpBack = nullptr;
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(KxNetAchievement::DRAIN_LIMIT_MS));
  // Both the running and the waiting job end with 800b0006 in the order they were posted, and
  // release comes last, when no job is left. Sequence numbers go up by one per post, hence s + 1.
  EXPECT_EQ(mListener.take(), (std::vector<std::string>{"signInError " + n(s) + " 800b0006/80000000",
                                                        "queryError " + n(s + 1) + " 800b0006/80000000 4 4",
                                                        "release"}));
  EXPECT_EQ(KxNetCore::get(), nullptr);
}

namespace {

// Records the engine's side of the reports. These carry no sequence number, and success and
// failure share one method: a null error means success and is written as "ok".
class RecordingEngineListener : public nNetwork::nAchievement::Listener {
 public:
  void onInit(s32 z, const Fatal* e) override { lines.push_back("init " + std::to_string(z) + " " + hex(e)); }
  void onSignIn(const Fatal* e) override { lines.push_back("signIn " + hex(e)); }
  void onQuery(u64 u, s32 n, bool on, const Fatal* e) override {
    lines.push_back("query " + std::to_string(u) + " " + std::to_string(n) + " " + std::to_string(on) + " " + hex(e));
  }
  void onUnlock(u64 u, s32 n, const Fatal* e) override {
    lines.push_back("unlock " + std::to_string(u) + " " + std::to_string(n) + " " + hex(e));
  }
  void onQueryEach(u64 u, s32 n, bool on, const Fatal* e) override {
    lines.push_back("queryEach " + std::to_string(u) + " " + std::to_string(n) + " " + std::to_string(on) + " " +
                    hex(e));
  }
  void onQueryAll(u64 u) override { lines.push_back("queryAll " + std::to_string(u)); }
  void onUnlockEach(u64 u, s32 n, const Fatal* e) override {
    lines.push_back("unlockEach " + std::to_string(u) + " " + std::to_string(n) + " " + hex(e));
  }
  void onUnlockAll(u64 u) override { lines.push_back("unlockAll " + std::to_string(u)); }
  std::vector<std::string> lines;
};

}  // namespace

TEST(AchievementObjectTest, ItListensToTheBackEndAndFansOutWithoutSequences) {
  native::network::resetResults();
  KxNetCore core;
  // Made with new so that the test can destroy it while the core is still alive and then look at
  // the back end's listener. Its constructor has already registered it there and posted the init
  // job.
  auto* object = new nNetwork::nAchievement::Object;
  EXPECT_EQ(core.getAchievement()->getListener(), object);
  EXPECT_TRUE(core.getAchievement()->getQueue()->isBusy());  // the init job
  RecordingEngineListener a, b;
  EXPECT_TRUE(object->addListener(&a));
  EXPECT_TRUE(object->addListener(&b));
  core.update();
  EXPECT_EQ(a.lines, std::vector<std::string>{"init 0 ok"});
  EXPECT_EQ(b.lines, std::vector<std::string>{"init 0 ok"});
  EXPECT_EQ(object->getFlags(), 0u);

  object->removeListener(&b);
  // The back end's interface passes a sequence number with its requests, while the object has
  // calls of its own without one. Going through this pointer picks the back end's form, and the
  // lines recorded below show the number dropped.
  KxNetAchievementListener* asBackEnd = object;
  const Fatal error{s32(0x800b0005), 0, KX_NET_NATIVE_NONE};
  asBackEnd->onSignInError(9, &error);
  EXPECT_EQ(object->getFlags(), 0u);  // sign-in errors leave the flag word
  asBackEnd->onQueryError(9, &error, 1, 2);
  asBackEnd->onUnlockEach(1, 3);
  asBackEnd->onQueryAll(9, 1);
  EXPECT_EQ(object->getFlags(), 1u);
  EXPECT_EQ(a.lines, (std::vector<std::string>{"init 0 ok", "signIn 800b0005/80000000",
                                               "query 1 2 0 800b0005/80000000", "unlockEach 1 3 ok", "queryAll 1"}));
  // Still only the init line, since b was removed before the later reports.
  EXPECT_EQ(b.lines.size(), 1u);

  delete object;
  EXPECT_EQ(core.getAchievement()->getListener(), nullptr);
}

TEST(AchievementObjectTest, SixteenPlacesAndNoListenerAtAll) {
  KxNetCore core;
  // Declared after the core, so it is destroyed first and can still take itself off the back end.
  nNetwork::nAchievement::Object object;
  core.update();  // no listener: the init reaches nobody
  object.onUnlockAll(3);
  RecordingEngineListener l;
  // The same listener fills all sixteen places. Duplicates are kept as separate entries, which is
  // why one queryAll below reaches it sixteen times.
  for (int i = 0; i < nNetwork::nAchievement::Object::LISTENER_MAX; ++i) EXPECT_TRUE(object.addListener(&l));
  EXPECT_FALSE(object.addListener(&l));
  EXPECT_FALSE(object.addListener(nullptr));
  object.onQueryAll(u64(4));
  EXPECT_EQ(l.lines.size(), 16u);
}

TEST(AchievementObjectTest, WithoutACoreItDoesNothing) {
  // The object looks for the core when it is made, so a core left over from another test would
  // defeat this one.
  ASSERT_EQ(KxNetCore::get(), nullptr);
  nNetwork::nAchievement::Object object;
  // The casts settle which onInit is meant, as a bare 0 can be a number or a null pointer.
  object.onInit(s32(0), static_cast<const Fatal*>(nullptr));
  EXPECT_EQ(object.getFlags(), 0u);
}
