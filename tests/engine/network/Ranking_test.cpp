// The ranking service and its back end, made by sNetwork::createRanking on a
// signed-in service-14 context and driven by the network system's update:
// the operation states, the native statuses, the requesters' counts, the
// copy of the platform's entries, friends, fatal drivers and destruction.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/KxNetRanking.h"
#include "engine/network/KxNetServiceContext.h"
#include "engine/network/nNetworkContext.h"
#include "engine/network/nNetworkRanking.h"
#include "engine/network/sNetwork.h"

namespace {

using Fatal = KxNetObject::Fatal;
using nNetwork::nRanking::Object;

// Turns a record into the text that the expectations compare: mNo as eight hex digits, a slash,
// then mNative in hex without padding. mNo 0x80090031 with mNative 10 reads "80090031/a". A null
// record reads "ok", so success and failure share one format.
std::string hex(const Fatal* f) {
  if (!f) return "ok";
  char text[40];
  std::snprintf(text, sizeof text, "%08x/%x", u32(f->mNo), u32(f->mNative));
  return text;
}

class RecordingNetwork : public sNetwork {
 public:
  using sNetwork::sNetwork;
  void onFatal(const Fatal* record) override {
    // Null records and records with mNo 0 are dropped, so the size of fatals counts real failures.
    if (record && record->mNo != 0) fatals.push_back(hex(record));
  }
  std::vector<std::string> fatals;
};

// Writes every outcome as one line; notes a call made without the object's lock.
class Recorder : public nNetwork::nRanking::Receiver {
 public:
  void onRankingClosed() override { lines.push_back("closed"); }
  void onRankingFatal(const Fatal* e) override { add("fatal " + hex(e)); }
  void onScoresSubmitted(const Fatal* e) override { add("submitted " + hex(e)); }
  void onScoresReceived(const KxNetRanking::ScoreList* list, const Fatal* e) override {
    // A missing list prints "-" and an empty one prints "0", which keeps a failed load apart from
    // a successful load that found nothing.
    add("received " + (list ? std::to_string(list->getNum()) : std::string("-")) + " " + hex(e));
  }
  void onQueryReceived(const KxNetRanking::Answer* answer, const Fatal* e) override {
    add("query " + (answer ? std::to_string(answer->mNum) : std::string("-")) + " " + hex(e));
  }
  void add(const std::string& line) {
    // The flag is sticky and is read once, in TearDown. A Recorder without an object skips the
    // check, and so does the close report, which pushes its line directly.
    if (object && object->getLockCount() == 0) unlocked = true;
    lines.push_back(line);
  }
  // Hands over the lines and leaves the recorder empty, so each expectation sees just what arrived
  // since the previous take().
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  const Object* object = nullptr;
  bool unlocked = false;
  std::vector<std::string> lines;
};

// Sets how platform calls end from here on. With done false, submissions and loads that have
// started stay pending until a later platform(true); status is the native result they finish with.
void platform(bool done, s32 status = 0) {
  native::network::Results r;
  r.done = done;
  r.doneStatus = status;
  native::network::setResults(r);
}

// The id a platform player identifier becomes.
void setPlayer(KxNetUniqueId& id, s32 value) { id.setIdText(9, std::to_string(value).c_str()); }

class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    native::network::resetResults();
    const KxNetCore::Setup setup{1, 0, 0, 0, "tessarine", "tessarine"};
    mpNetwork = std::make_unique<RecordingNetwork>(&setup);
    nNetwork::Context* user = mpNetwork->getContext(0);
    user->setService(KX_NET_SERVICE_LOCAL);
    user->bootup();
    // Signing in takes several updates. The bound of five keeps a sign-in that hangs from looping
    // forever, and the assertion after it reports the state that was reached.
    for (int i = 0; i < 5 && user->getState() != nNetwork::Context::STATE_LEVEL_2; ++i) frame();
    ASSERT_EQ(user->getState(), nNetwork::Context::STATE_LEVEL_2);
    mpContext = user->getServiceContext();
    mpNetwork->createRanking();
    mpRanking = mpNetwork->getRanking();
    ASSERT_NE(mpRanking, nullptr);
    mRecorder.object = mpRanking;
    ASSERT_TRUE(mpRanking->addReceiver(&mRecorder));
  }
  void TearDown() override {
    // The network goes first because closing the ranking still reports to mRecorder. Left to the
    // member destructors, mRecorder, declared last, would be destroyed before mpNetwork. The lock
    // flag is read afterwards so that it covers reports made during destruction too.
    mpNetwork.reset();
    native::network::resetResults();
    EXPECT_FALSE(mRecorder.unlocked);
  }
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) mpNetwork->update();
  }
  void open() {
    ASSERT_TRUE(mpRanking->open(0));
    ASSERT_EQ(mpRanking->getState(), Object::STATE_READY);
    // Throws away whatever opening reported, so the tests start from an empty record.
    mRecorder.take();
  }
  // Frames until the object is ready or closed again, at most `limit`.
  void runOperation(int limit = 10) {
    for (int i = 0; i < limit; ++i) {
      // The update comes before the check, so at least one frame runs even if the object is ready
      // already. Reaching the limit is not reported here; the caller's checks on the state and the
      // lines show it.
      frame();
      const s32 s = mpRanking->getState();
      if (s == Object::STATE_READY || s == Object::STATE_CLOSED) return;
    }
  }
  // Valid just while the object is open: getDriver() is null before open() and after closing.
  KxNetJobQueue* queue() { return mpRanking->getDriver()->getQueue(); }
  KxNetUniqueIdList* friends() { return mpContext->getFriendList(); }

  std::unique_ptr<RecordingNetwork> mpNetwork;
  KxNetServiceContext* mpContext = nullptr;
  Object* mpRanking = nullptr;
  Recorder mRecorder;
};

}  // namespace

TEST_F(RankingTest, OpenNeedsASignedInUserAndOnlyWorksWhileClosed) {
  EXPECT_EQ(mpRanking->getState(), Object::STATE_CLOSED);
  EXPECT_FALSE(mpRanking->open(1));  // user 1 is not the network's current user
  EXPECT_EQ(mpRanking->getDriver(), nullptr);
  EXPECT_FALSE(mpRanking->changeState(Object::STATE_QUERY));  // nothing to post to
  open();
  ASSERT_NE(mpRanking->getDriver(), nullptr);
  EXPECT_EQ(mpRanking->getDriver()->getServiceContext(), mpContext);
  // Once open, the object refuses the same user and another one alike, and the refused calls leave
  // the user index and the state as they were.
  EXPECT_FALSE(mpRanking->open(0));
  EXPECT_FALSE(mpRanking->open(2));
  EXPECT_EQ(mpRanking->getUserIndex(), 0);
  EXPECT_EQ(mpRanking->getState(), Object::STATE_READY);
  mpRanking->kill();
  EXPECT_EQ(mpRanking->getState(), Object::STATE_CLOSED);
  EXPECT_EQ(mpRanking->getDriver(), nullptr);
  // open() emptied the record before the refused calls, so this also shows that a refused open
  // reports nothing to the receivers.
  EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"closed"});
}

TEST_F(RankingTest, EachOperationStatePostsOnceAndTheAnswerReturnsToReady) {
  open();
  platform(true);
  KxNetRanking::Submission scores[2] = {{3, 1000}, {4, 2000}};
  native::network::RankingEntry entries[2] = {};
  std::snprintf(entries[0].name, sizeof entries[0].name, "%s", "first");
  entries[0].rank = 1;
  entries[0].score = 900;
  entries[0].player = 77;
  native::network::setRankingEntries(entries, 2, 2);
  KxNetUniqueId ids[2];
  setPlayer(ids[0], 77);
  setPlayer(ids[1], 78);

  struct Case {
    s32 state;
    const char* answer;
  };
  const Case cases[] = {
      {Object::STATE_SUBMIT, "submitted ok"},
      {Object::STATE_LOAD_BY_RANK, "received 2 ok"},
      {Object::STATE_LOAD_PLAYERS, "received 2 ok"},
      {Object::STATE_QUERY, "query 0 ok"},
  };
  // The parameters of all four operations are set before any of them runs, so one setter must not
  // disturb what another has stored. Setting them starts nothing; changeState() does.
  mpRanking->setSubmitParam(scores, 2);
  mpRanking->setLoadByRankParam(3, 10, 5);
  mpRanking->setLoadPlayersParam(3, ids, 2);
  mpRanking->setQueryParam(1, 2, 3, 4);
  for (const Case& c : cases) {
    ASSERT_TRUE(mpRanking->changeState(c.state)) << c.state;
    EXPECT_EQ(mpRanking->getState(), c.state);
    // One frame is enough to post the request but not to deliver the answer, which is why
    // REQUEST_POSTED can be seen here before runOperation() drives the rest.
    frame();
    EXPECT_EQ(mpRanking->getStateObject(c.state)->getRequested(), Object::REQUEST_POSTED);
    runOperation();
    EXPECT_EQ(mpRanking->getState(), Object::STATE_READY) << c.state;
    // Comparing the whole list, not just its last line, proves that the operation was posted and
    // answered once.
    EXPECT_EQ(mRecorder.take(), std::vector<std::string>{c.answer}) << c.state;
    EXPECT_FALSE(queue()->isBusy());
  }
  // The board name is the id that both loads were given, in decimal, and the query that ran after
  // them has not changed it.
  EXPECT_STREQ(mpRanking->getDriver()->getBoardName(), "3");
  EXPECT_TRUE(mpNetwork->fatals.empty());
}

TEST_F(RankingTest, TheLoadedEntriesAreCopiedWithinTheRoomAndTheList) {
  open();
  platform(true);
  std::vector<native::network::RankingEntry> given(120);
  // The fields are computed from the index so that a copied entry can be traced to its source:
  // index 2 gives rank 3, score 4998, player 102 and the name "player2".
  for (s32 i = 0; i < 120; ++i) {
    given[i].rank = i + 1;
    given[i].score = 5000 - i;
    given[i].player = 100 + i;
    std::snprintf(given[i].name, sizeof given[i].name, "player%d", i);
  }
  // A name of 33 characters without a terminator.
  std::memset(given[0].name, 'n', sizeof given[0].name);
  given[1].player = 0;

  struct Case {
    s32 asked;
    s32 reported;
    s32 kept;
  };
  // The kept count is the smallest of the count asked for, the count reported and the list's 100,
  // and not below zero. Asked 3 with 150 reported keeps 3; asked 100 with 40 reported keeps 40;
  // asked 5 with -7 reported keeps 0.
  const Case cases[] = {
      {100, 150, 100},  // the platform claims more than the list holds
      {3, 150, 3},      // more than this load made room for
      {100, 40, 40},
      {5, -7, 0},
      {0, 10, 0},
  };
  for (const Case& c : cases) {
    // The reported count is passed apart from the array's real size of 120. A report of 150
    // therefore claims 30 entries that do not exist, and a copy that trusted it would read past
    // the array.
    native::network::setRankingEntries(given.data(), s32(given.size()), c.reported);
    mpRanking->setLoadByRankParam(8, 11, c.asked);
    ASSERT_TRUE(mpRanking->changeState(Object::STATE_LOAD_BY_RANK));
    runOperation();
    EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"received " + std::to_string(c.kept) + " ok"}) << c.asked;
    const KxNetRanking::ScoreList& list = mpRanking->getDriver()->getScoreList();
    // The cases run from 100 down to 0 on the same list, so a count left over from the load before
    // would show here. Both counters have to agree.
    EXPECT_EQ(list.mNum, u32(c.kept));
    EXPECT_EQ(list.mNum2, u32(c.kept));
    EXPECT_EQ(list.mFirst, 11u);
    // The index equal to the count is the first one past the end and has to give null, even when
    // older loads filled that slot.
    EXPECT_EQ(list.getAt(c.kept), nullptr);
  }
  // The last load kept nothing: look at a load that kept three.
  native::network::setRankingEntries(given.data(), 3, 3);
  mpRanking->setLoadByRankParam(8, 1, 3);
  ASSERT_TRUE(mpRanking->changeState(Object::STATE_LOAD_BY_RANK));
  runOperation();
  const KxNetRanking::ScoreList& list = mpRanking->getDriver()->getScoreList();
  ASSERT_EQ(list.getNum(), 3);
  // The source name fills its whole array with no terminator, so the copy has to stop by length:
  // 31 characters are kept and the text is still terminated.
  EXPECT_EQ(std::string(list.getAt(0)->mName), std::string(31, 'n'));
  EXPECT_EQ(list.getAt(0)->mUniqueId.getKind(), 9);
  KxNetUniqueId first;
  setPlayer(first, 100);
  EXPECT_TRUE(list.getAt(0)->mUniqueId.isSameId(&first));
  EXPECT_EQ(list.getAt(1)->mUniqueId.getKind(), 0);  // no player identifier
  EXPECT_STREQ(list.getAt(2)->mName, "player2");
  EXPECT_EQ(list.getAt(2)->mRank, 3);
  EXPECT_EQ(list.getAt(2)->mScore, 4998);
}

TEST_F(RankingTest, NativeStatusesAndRequestersCountsFailTheJob) {
  open();
  KxNetRanking::Submission scores[1] = {{1, 5}};
  KxNetUniqueId ids[1];
  struct Case {
    const char* name;
    s32 state;
    s32 status;
    std::function<void(Object*)> param;
    const char* answer;
  };
  // The second half of each answer is the platform's status in hex, so status 10 shows as "a".
  // Different statuses can share the first half: load status 9 and submit status 10 both give
  // 80090002. Requests refused for their count or a null pointer show 80000000 there, although the
  // platform is set to succeed. Both arrays hold one element, so a count of 101 has to be refused
  // before anything past the first element is read.
  const Case cases[] = {
      {"load status 7", Object::STATE_LOAD_BY_RANK, 7, [](Object* o) { o->setLoadByRankParam(1, 1, 10); },
       "received - 80090031/7"},
      {"load status 3", Object::STATE_LOAD_PLAYERS, 3, [&](Object* o) { o->setLoadPlayersParam(1, ids, 1); },
       "received - 80090003/3"},
      {"load status 9", Object::STATE_LOAD_BY_RANK, 9, [](Object* o) { o->setLoadByRankParam(1, 1, 10); },
       "received - 80090002/9"},
      {"submit status 10", Object::STATE_SUBMIT, 10, [&](Object* o) { o->setSubmitParam(scores, 1); },
       "submitted 80090002/a"},
      {"submit status 11", Object::STATE_SUBMIT, 11, [&](Object* o) { o->setSubmitParam(scores, 1); },
       "submitted 80090008/b"},
      {"submit status 4", Object::STATE_SUBMIT, 4, [&](Object* o) { o->setSubmitParam(scores, 1); },
       "submitted 80090012/4"},
      {"empty submission", Object::STATE_SUBMIT, 0, [&](Object* o) { o->setSubmitParam(scores, 0); },
       "submitted 80090002/80000000"},
      {"no records", Object::STATE_SUBMIT, 0, [](Object* o) { o->setSubmitParam(nullptr, 1); },
       "submitted 80090002/80000000"},
      {"negative submission", Object::STATE_SUBMIT, 0, [&](Object* o) { o->setSubmitParam(scores, -1); },
       "submitted 80090002/80000000"},
      {"101 records", Object::STATE_SUBMIT, 0, [&](Object* o) { o->setSubmitParam(scores, 101); },
       "submitted 80090002/80000000"},
      {"negative rank count", Object::STATE_LOAD_BY_RANK, 0, [](Object* o) { o->setLoadByRankParam(1, 1, -1); },
       "received - 80090002/80000000"},
      {"101 by rank", Object::STATE_LOAD_BY_RANK, 0, [](Object* o) { o->setLoadByRankParam(1, 1, 101); },
       "received - 80090002/80000000"},
      {"101 ids", Object::STATE_LOAD_PLAYERS, 0, [&](Object* o) { o->setLoadPlayersParam(1, ids, 101); },
       "received - 80090002/80000000"},
      {"no ids", Object::STATE_LOAD_PLAYERS, 0, [](Object* o) { o->setLoadPlayersParam(1, nullptr, 2); },
       "received - 80090002/80000000"},
  };
  for (const Case& c : cases) {
    platform(true, c.status);
    c.param(mpRanking);
    // Cleared for each case so that the size check below counts this job's report alone.
    mpNetwork->fatals.clear();
    ASSERT_TRUE(mpRanking->changeState(c.state)) << c.name;
    runOperation();
    EXPECT_EQ(mpRanking->getState(), Object::STATE_READY) << c.name;
    EXPECT_EQ(mRecorder.take(), std::vector<std::string>{c.answer}) << c.name;
    // The failure is the job's: reported, and the back end goes on.
    EXPECT_EQ(mpNetwork->fatals.size(), 1u) << c.name;
    EXPECT_FALSE(mpRanking->getDriver()->isFatal()) << c.name;
  }
}

TEST_F(RankingTest, ALoadByRankWaitsWhileALoadOfPlayersRuns) {
  open();
  platform(false);
  KxNetRanking* driver = mpRanking->getDriver();
  KxNetUniqueId ids[1];
  setPlayer(ids[0], 5);
  u32 players = 0, byRank = 0, query = 0;
  // Posting on the driver itself puts several jobs in one queue without a change of the object's
  // state, and the receivers still get the answers. The first argument receives the job's sequence
  // number, which identifies the jobs below.
  driver->loadScoresOfPlayers(&players, 2, ids, 1);
  // Lets the first load start before the load by rank is posted, so that the second one finds it
  // running.
  frame();
  driver->loadScoresByRank(&byRank, 2, 1, 10);
  driver->query(&query, 0, 0, 0, 0);
  frame(3);
  // Three jobs were posted, but the query has finished and left the queue. The two loads remain in
  // the order they were posted.
  ASSERT_EQ(queue()->getJobCount(), 2);
  EXPECT_EQ(queue()->getJob(0)->getSequence(), players);
  EXPECT_EQ(queue()->getJob(0)->getStatus(), KxNetJob::STATUS_RUNNING);
  EXPECT_EQ(queue()->getJob(1)->getSequence(), byRank);
  EXPECT_EQ(queue()->getJob(1)->getStatus(), KxNetJob::STATUS_WAITING);
  EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"query 0 ok"});  // the query did not wait

  platform(true);
  // One frame ends the load of players and no more; the load by rank is still queued after it and
  // needs further frames for its own answer.
  frame();
  EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"received 0 ok"});
  ASSERT_EQ(queue()->getJobCount(), 1);
  EXPECT_EQ(queue()->getJob(0)->getSequence(), byRank);
  frame(3);
  EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"received 0 ok"});
  EXPECT_FALSE(queue()->isBusy());
}

TEST_F(RankingTest, LoadingFriendsAsksForTheFriendListAndTheUserWithin100) {
  open();
  platform(false);  // the jobs stay where they are
  KxNetUniqueId self, first, id;
  mpContext->getLocalUniqueId(&self);
  setPlayer(first, 1000);
  struct Case {
    s32 friends;
    bool includeSelf;
    s32 asked;
    bool selfLast;
  };
  // The user is appended after the friends if there is room: 99 friends plus the user make 100
  // with the user last, while 100 friends fill the request and the user is left out without an
  // error. With 4 friends the flag alone decides between 4 and 5.
  const Case cases[] = {{99, true, 100, true}, {100, true, 100, false}, {4, false, 4, false}, {4, true, 5, true}};
  for (const Case& c : cases) {
    friends()->removeAll();
    for (s32 i = 0; i < c.friends; ++i) {
      // Friend ids count up from 1000, so the friend at the front matches `first` in each case.
      setPlayer(id, 1000 + i);
      friends()->add(id);
    }
    mpRanking->setLoadFriendsParam(6, c.includeSelf);
    ASSERT_TRUE(mpRanking->changeState(Object::STATE_LOAD_FRIENDS));
    frame();
    ASSERT_EQ(queue()->getJobCount(), 1) << c.friends;
    const KxNetJob* job = queue()->getJob(0);
    // Loading friends posts the same kind of job as loading given players, with the id list built
    // from the friend list. Its argument 1 is the address of the ids and argument 2 is their
    // count; the pending platform keeps the job queued while they are read.
    EXPECT_EQ(job->getId(), KX_NET_JOB_RANKING_LOAD_PLAYERS);
    EXPECT_EQ(s32(KxNetJobQueue::getArgument(job, 2)), c.asked) << c.friends;
    const auto* asked = reinterpret_cast<const KxNetUniqueId*>(KxNetJobQueue::getArgument(job, 1));
    EXPECT_EQ(asked[c.asked - 1].isSameId(&self), c.selfLast) << c.friends;
    EXPECT_TRUE(asked[0].isSameId(&first));
    // Lets this job finish so that the next case starts from a ready object with an empty queue,
    // then holds the platform back again.
    platform(true);
    runOperation();
    platform(false);
    EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"received 0 ok"}) << c.friends;
  }
}

TEST_F(RankingTest, NoFriendsAnswersAFailureOnTheNextUpdateWithoutAJob) {
  open();
  friends()->removeAll();
  // The user is asked for as well, yet an empty friend list still fails: the user alone is not
  // loaded.
  mpRanking->setLoadFriendsParam(6, true);
  ASSERT_TRUE(mpRanking->changeState(Object::STATE_LOAD_FRIENDS));
  // The first frame just marks the request as failed; the receivers hear of it on the second. Code
  // waiting for the answer must therefore keep updating.
  frame();
  EXPECT_EQ(mpRanking->getStateObject(Object::STATE_LOAD_FRIENDS)->getRequested(), Object::REQUEST_FAILED);
  EXPECT_TRUE(mRecorder.take().empty());
  frame();
  EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"received - 80000000/80000000"});
  EXPECT_EQ(mpRanking->getState(), Object::STATE_READY);
  EXPECT_FALSE(queue()->isBusy());
  // With no job there is no failed job to report, so the network hears nothing, unlike the job
  // failures tested above, which reach it once each.
  EXPECT_TRUE(mpNetwork->fatals.empty());
}

TEST_F(RankingTest, AFatalDriverClosesTheObjectOnceItsJobsHaveEnded) {
  open();
  platform(false);
  mpRanking->setLoadByRankParam(1, 1, 10);
  ASSERT_TRUE(mpRanking->changeState(Object::STATE_LOAD_BY_RANK));
  // Gets the load posted and under way before the failure, so that the driver turns fatal with a
  // job in hand.
  frame(2);
  // The core fails: the service context and then the ranking take its record.
  mpNetwork->getCore()->setFatal(s32(0x80000032u), 0, KX_NET_NATIVE_NONE);
  frame(3);
  EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"fatal 80000032/80000000"});
  EXPECT_EQ(mpRanking->getState(), Object::STATE_LOAD_BY_RANK);  // its job still waits
  EXPECT_EQ(mpRanking->getDriver()->getReportState(), KxNetRanking::REPORT_FATAL_REPORTED);
  // A fatal driver counts as finished when its last job has ended, and the object keeps it until
  // then.
  EXPECT_FALSE(mpRanking->isFinished());

  platform(true);
  frame();
  // The platform now succeeds, but the load still answers with the network's failure. That answer
  // comes before the close, in the same frame, so a receiver gets a result for its request first.
  EXPECT_EQ(mRecorder.take(), (std::vector<std::string>{"received - 80000032/80000000", "closed"}));
  EXPECT_EQ(mpRanking->getState(), Object::STATE_CLOSED);
  EXPECT_EQ(mpRanking->getDriver(), nullptr);
  // The fatal network does not open it again.
  EXPECT_FALSE(mpRanking->open(0));
}

TEST_F(RankingTest, ContextShutdownMakesTheRankingFatalWithoutAContext) {
  open();
  mpNetwork->getContext(0)->shutdown();
  frame(3);
  EXPECT_EQ(mpNetwork->getContext(0)->getState(), nNetwork::Context::STATE_IDLE);
  // No job was queued, so nothing delays the close after the fatal report. The number is the same
  // one that a back end made without a service context reports.
  EXPECT_EQ(mRecorder.take(), (std::vector<std::string>{"fatal 80090008/80000000", "closed"}));
  EXPECT_EQ(mpRanking->getState(), Object::STATE_CLOSED);
  EXPECT_EQ(mpNetwork->fatals, std::vector<std::string>{"80090008/80000000"});
}

TEST_F(RankingTest, AReceiverThatClosesTheObjectFromAnAnswerIsSafe) {
  class Closer : public nNetwork::nRanking::Receiver {
   public:
    // kill() is called from inside the update that is delivering the answer, so the rest of that
    // update has to cope with the object closing under it.
    void onQueryReceived(const KxNetRanking::Answer*, const Fatal*) override { object->kill(); }
    Object* object = nullptr;
  } closer;
  closer.object = mpRanking;
  ASSERT_TRUE(mpRanking->addReceiver(&closer));
  open();
  ASSERT_TRUE(mpRanking->changeState(Object::STATE_QUERY));
  frame(3);
  // The recorder was added before the closer, so it notes the answer before the closer ends the
  // object.
  EXPECT_EQ(mRecorder.take(), (std::vector<std::string>{"query 0 ok", "closed"}));
  EXPECT_EQ(mpRanking->getState(), Object::STATE_CLOSED);
  // The closer is a local, while the object lives until TearDown. Leaving it registered would
  // leave a dangling pointer in the receiver list.
  mpRanking->removeReceiver(&closer);
}

TEST_F(RankingTest, SixteenReceiversAndThePropertyEvents) {
  Recorder more[Object::RECEIVER_MAX];
  // The fixture's recorder already holds one place, so the loop starts at 1 and fills the rest.
  // more[0] is then one too many, until removing more[5] frees a place for it.
  for (s32 i = 1; i < Object::RECEIVER_MAX; ++i) EXPECT_TRUE(mpRanking->addReceiver(&more[i]));
  EXPECT_FALSE(mpRanking->addReceiver(&more[0]));
  EXPECT_FALSE(mpRanking->addReceiver(nullptr));
  mpRanking->removeReceiver(&more[5]);
  EXPECT_TRUE(mpRanking->addReceiver(&more[0]));

  KxPropertyList list;
  mpRanking->registerProperties(&list);
  // The property events drive the same life cycle as the direct calls: "init" leaves the object
  // open and ready, and "kill" closes it.
  list.findProperty(KX_PROP_EVENT, "init")->callEvent();
  EXPECT_EQ(mpRanking->getState(), Object::STATE_READY);
  KxProperty* state = list.findProperty(KX_PROP_S32, "mState");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->getFlags() & KX_PROP_NO_TABLE, KX_PROP_NO_TABLE);
  ASSERT_NE(list.findProperty(KX_PROP_CLASSREF, "mpDriver"), nullptr);
  list.findProperty(KX_PROP_EVENT, "kill")->callEvent();
  EXPECT_EQ(mpRanking->getState(), Object::STATE_CLOSED);
  EXPECT_EQ(more[0].lines, std::vector<std::string>{"closed"});
  EXPECT_TRUE(more[5].lines.empty());
  // These recorders are locals and must be unregistered before they go. more[5] was taken out
  // earlier, so removal also has to accept a receiver that is not in the list.
  for (Recorder& r : more) mpRanking->removeReceiver(&r);
}

TEST_F(RankingTest, DeletingTheRankingWithAWaitingLoadReturnsWithinTheBound) {
  open();
  platform(false);  // the platform never answers
  mpRanking->setLoadByRankParam(1, 1, 10);
  ASSERT_TRUE(mpRanking->changeState(Object::STATE_LOAD_BY_RANK));
  frame(3);
  ASSERT_TRUE(queue()->isBusy());
  const auto begin = std::chrono::steady_clock::now();
  // This is the network's own reset(), not the unique_ptr's: the ranking is deleted but the
  // network lives on and can still be asked for it. Since the platform does not answer, the
  // deletion must give up waiting by itself.
  mpNetwork->reset();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  EXPECT_EQ(mpNetwork->getRanking(), nullptr);
  // The receivers hear of the close alone; the load that was cut off gets no "received" line,
  // although it was still queued.
  EXPECT_EQ(mRecorder.take(), std::vector<std::string>{"closed"});
}

// ---- the back end on its own ----

namespace {

class BackEndListener : public KxNetRankingListener {
 public:
  void onClosed() override { add("closed"); }
  void onFinished() override { add("finished"); }
  void onFatal(const Fatal* e) override { add("fatal " + hex(e)); }
  void onSubmitted(u32 s) override { add("submitted " + seq(s)); }
  void onSubmitFailed(u32 s, const Fatal* e) override { add("submitFailed " + seq(s) + " " + hex(e)); }
  void onScoresLoaded(u32 s, const KxNetRanking::ScoreList*) override { add("loaded " + seq(s)); }
  void onLoadFailed(u32 s, const Fatal* e) override { add("loadFailed " + seq(s) + " " + hex(e)); }
  void onQueryAnswered(u32 s, const KxNetRanking::Answer*) override { add("answered " + seq(s)); }
  void onQueryFailed(u32 s, const Fatal* e) override { add("queryFailed " + seq(s) + " " + hex(e)); }
  // Names a job by its distance from `first`, because the sequence numbers themselves depend on
  // how many jobs were made before. If first is 40, then 41 reads "B". A test must set first from
  // peekNextSequence() just before it posts; other numbers read "?".
  std::string seq(u32 s) const { return s == first ? "A" : s == first + 1 ? "B" : s == first + 2 ? "C" : "?"; }
  void add(const std::string& line) {
    // Unlike in Recorder, the close report passes through here too, so it is checked for the lock
    // as well.
    if (owner && owner->getLockCount() == 0) unlocked = true;
    lines.push_back(line);
  }
  const KxNetRanking* owner = nullptr;
  u32 first = 0;
  bool unlocked = false;
  std::vector<std::string> lines;
};

}  // namespace

TEST(RankingBackEnd, WithoutAServiceContextItTurnsFatalAndRefusesEveryJob) {
  native::network::resetResults();
  KxNetCore core;
  // Made through its type information, the back end is given no service context, which is the
  // state this test is about.
  KxObject* made = KxNetRanking::DTI.newInstance();
  auto* ranking = kxCast<KxNetRanking>(made);
  ASSERT_NE(ranking, nullptr);
  EXPECT_EQ(ranking->getServiceContext(), nullptr);
  BackEndListener listener;
  listener.owner = ranking;
  ranking->setListener(&listener);
  ranking->update();
  // With no jobs to wait for, the first update reports the failure and the finish together, in
  // that order.
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"fatal 80090008/80000000", "finished"}));
  listener.lines.clear();
  KxNetRanking::Submission score{1, 2};
  listener.first = KxNetJob::peekNextSequence();
  // A null first argument is allowed when the caller does not want the sequence number. Posting on
  // a fatal back end still uses one up per job, so each request gets its own failure under its own
  // number, in posting order.
  ranking->submitScores(nullptr, &score, 1);
  ranking->loadScoresByRank(nullptr, 1, 1, 1);
  ranking->query(nullptr, 0, 0, 0, 0);
  ranking->update();
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"submitFailed A 80090008/80000000",
                                                      "loadFailed B 80090008/80000000",
                                                      "queryFailed C 80090008/80000000"}));
  EXPECT_FALSE(ranking->getQueue()->isBusy());
  EXPECT_EQ(ranking->getReportState(), KxNetRanking::REPORT_FINISHED);
  // The listener has to outlive the back end, which may report to it while being destroyed. The
  // lock flag is read after the deletion for that reason.
  delete made;
  EXPECT_FALSE(listener.unlocked);
}

TEST(RankingBackEnd, DestructionFailsQueuedJobsBeforeClosing) {
  native::network::resetResults();
  const KxNetCore::Setup setup{1, 0, 0, 0, "tessarine", "tessarine"};
  KxNetCore core(&setup);
  std::unique_ptr<KxNetServiceContext> context(createServiceContext(0, KX_NET_SERVICE_LOCAL));
  auto* ranking = createRankingBackEnd(context.get());
  // The back end registers itself with the context when it is made and takes itself off when
  // deleted, so the context must outlive it.
  EXPECT_EQ(context->getListener(0), ranking);
  BackEndListener listener;
  listener.owner = ranking;
  ranking->setListener(&listener);
  KxNetUniqueId ids[1];
  setPlayer(ids[0], 3);
  KxNetRanking::Submission score{1, 2};
  listener.first = KxNetJob::peekNextSequence();
  ranking->loadScoresOfPlayers(nullptr, 1, ids, 1);  // waits on the platform
  ranking->loadScoresByRank(nullptr, 1, 1, 5);       // waits for the first
  ranking->submitScores(nullptr, &score, 1);         // waits on the platform
  for (int i = 0; i < 3; ++i) ranking->update();
  EXPECT_TRUE(listener.lines.empty());
  ASSERT_EQ(ranking->getQueue()->getJobCount(), 3);
  const auto begin = std::chrono::steady_clock::now();
  delete ranking;
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  // Destruction reports in a fixed order: first the back end's own failure, then each queued job
  // in posting order with the same number, whether it was running or waiting, and last the finish
  // and the close. No job is dropped in silence.
  EXPECT_EQ(listener.lines,
            (std::vector<std::string>{"fatal 80090006/80000000", "loadFailed A 80090006/80000000",
                                      "loadFailed B 80090006/80000000", "submitFailed C 80090006/80000000",
                                      "finished", "closed"}));
  EXPECT_EQ(context->getListener(0), nullptr);
}

TEST(RankingBackEnd, TheBoardNameIsTextAThenTheBoardId) {
  char name[KxNetRanking::BOARD_NAME_SIZE];
  // The largest 32-bit id checks that the number is written as unsigned; as a signed value it
  // would read "-1".
  KxNetRanking::makeBoardName(name, "", 4294967295u);
  EXPECT_STREQ(name, "4294967295");
  const std::string longPrefix(120, 'p');
  KxNetRanking::makeBoardName(name, longPrefix.c_str(), 7);
  // The name ends at 100 characters. A prefix of 120 uses all of them, so the id 7 is cut off
  // entirely and long prefixes no longer tell boards apart.
  EXPECT_EQ(std::string(name), std::string(100, 'p'));
}

TEST(RankingBackEnd, ScorePropertiesStartWithTheNetworkObjects) {
  KxNetRanking::Score score;
  KxPropertyList list;
  score.registerProperties(&list);
  std::vector<std::string> names;
  // The list keeps the order of registration, so the checks below fix positions as well as names.
  // The numbers fit together: options start at 9, and eight of them with two properties each end
  // the list at 25.
  for (u32 i = 0; i < list.getCount(); ++i) names.push_back(list.getProperty(i)->getName());
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names[0], "mIsThreadSafe");
  EXPECT_EQ(names[5], "UniqueId");
  EXPECT_EQ(names[9], "mOption[0].mKind");
  EXPECT_EQ(names.back(), "mOption[7].mInt64");
}
