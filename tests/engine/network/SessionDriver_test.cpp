// The session driver with a scripted driver: the rows of its event table,
// the end job and the close that waits for it.
#include <gtest/gtest.h>

#include "tests/engine/network/NetworkTransportFixture.h"
#include "tests/support/KxScriptedDriver.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using nNetwork::SessionDriver;

// Each notification adds one word to a single string, so one comparison checks which came, how
// often and in what order. "joined2 " means member 2 came in, while "joined " without a number is
// the result of the local join.
struct Heard : nNetwork::SessionObserver {
  void onClosed() override { log += "closed "; }
  void onTerminated(const Fatal&) override { log += "terminated "; }
  void onMemberJoined(s32 m) override { log += "joined" + std::to_string(m) + " "; }
  void onCreated(bool ok, const Fatal*) override { log += ok ? "created " : "create-failed "; }
  void onSearchFinished(bool ok, const Fatal*) override { log += ok ? "searched " : "search-failed "; }
  void onJoined(bool ok, const Fatal*) override { log += ok ? "joined " : "join-failed "; }
  void onFlag1Changed(bool ok, bool, const Fatal*) override { log += ok ? "flag1 " : "flag1-failed "; }
  void onPendingDone() override { log += "pending "; }
  void onFlag2Set() override { log += "flag2 "; }
  void onFlag2Cleared() override { log += "flag2-cleared "; }
  std::string log;
};

// The session is set up before the scripted driver is handed over. The test keeps its own pointer
// to look into the driver and never deletes it.
struct DriverEnd {
  DriverEnd() {
    session.setup();
    driver = new kxtest::ScriptedDriver;
    session.getDriver()->setDriver(driver);
    session.addObserver(&heard);
  }
  // heard is declared last and so destroyed first. Without this call the session would still hold
  // its address while being destroyed.
  ~DriverEnd() { session.removeObserver(&heard); }
  SessionDriver* sd() { return session.getDriver(); }
  kxnettest::RecordingSession session;
  kxtest::ScriptedDriver* driver;
  Heard heard;
};

TEST(SessionDriverEvents, EachRowMovesOnlyFromItsStateAndAlwaysNotifies) {
  const KxNetObject::Fatal error{s32(0x80040001), 0, s32(0x80000000u)};
  KxNetMemberInfo self;
  self.mFlag = 1;
  const u8 record[456] = {};
  // A row starts in state from with the joined bit as inSession says. That bit picks the way back
  // from a search: state 4 goes to 1 without it and to 2 with it. In "joined, not joining" state 1
  // stays as it is, yet the observer hears the same words as in the row that moves.
  struct Case {
    const char* name;
    s32 from;
    bool inSession;
    std::function<void(SessionDriver*)> event;
    s32 to;
    const char* log;
  } cases[] = {
      {"created", 3, false, [&](SessionDriver* d) { d->onCreated(record, 1, self); }, 2, "created joined1 "},
      {"create failed", 3, false, [&](SessionDriver* d) { d->onCreateFailed(error); }, 1, "create-failed "},
      {"search done in a session", 2, true, [](SessionDriver* d) { d->onSearchDone(); }, 2, "searched "},
      {"search done searching", 4, false, [](SessionDriver* d) { d->onSearchDone(); }, 1, "searched "},
      {"search failed in a session", 4, true, [&](SessionDriver* d) { d->onSearchFailed(error); }, 2,
       "search-failed "},
      {"joined", 5, false, [&](SessionDriver* d) { d->onJoined(record, 2, self); }, 2, "joined joined2 "},
      {"joined, not joining", 1, false, [&](SessionDriver* d) { d->onJoined(record, 2, self); }, 1,
       "joined joined2 "},
      {"join failed", 5, false, [&](SessionDriver* d) { d->onJoinFailed(error); }, 1, "join-failed "},
      {"flag 1 set", 9, true, [](SessionDriver* d) { d->onFlag1Set(true); }, 2, "flag1 "},
      {"flag 1 failed", 10, true, [&](SessionDriver* d) { d->onFlag1Failed(error); }, 2, "flag1-failed "},
      {"pending done", 11, true, [](SessionDriver* d) { d->onPendingDone(); }, 2, "pending "},
      {"flag 2 set", 7, true, [](SessionDriver* d) { d->onFlag2Set(); }, 2, "flag2 "},
      {"flag 2 cleared", 8, true, [](SessionDriver* d) { d->onFlag2Cleared(); }, 2, "flag2-cleared "},
      {"terminated", 2, true, [&](SessionDriver* d) { d->onTerminated(error); }, 6, "terminated "},
  };
  for (const Case& c : cases) {
    // A new scope and session for each row, so that no state, bit or log text carries over from
    // the row before.
    NetworkScope scope;
    DriverEnd e;
    // State and joined bit are both forced before the event runs, since the event reads them to
    // choose the next state.
    e.sd()->setState(c.from);
    e.session.getDatabase()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, c.inSession);
    c.event(e.sd());
    EXPECT_EQ(e.sd()->getState(), c.to) << c.name;
    EXPECT_EQ(e.heard.log, c.log) << c.name;
  }
}

TEST(SessionDriverEvents, RowsThatChangeTheDatabase) {
  NetworkScope scope;
  DriverEnd e;
  nNetwork::SessionDatabase* db = e.session.getDatabase();
  KxNetMemberInfo self;
  self.mFlag = 1;
  // Marks the local member as host, which is why the host index is 0 after the creation and not
  // -1.
  self.mExtra[0] = 1;
  e.sd()->setState(SessionDriver::STATE_CREATING);
  // The creation must also work with a null record: the session still counts as joined and the
  // local member takes slot 0.
  e.sd()->onCreated(nullptr, 0, self);
  EXPECT_TRUE(db->isJoined());
  EXPECT_EQ(db->getOwnIndex(), 0);
  EXPECT_EQ(db->getHostIndex(), 0);
  // The bit is already set when the call returns. For flag 2 the test forces the waiting state and
  // sends the report itself.
  e.sd()->setFlag1(true);
  EXPECT_TRUE(db->getState() & nNetwork::SessionDatabase::STATE_FLAG_1);
  e.sd()->setState(SessionDriver::STATE_SETTING_FLAG_2);
  e.sd()->onFlag2Set();
  EXPECT_TRUE(db->getState() & nNetwork::SessionDatabase::STATE_FLAG_2);
  // The local member never leaves through the driver's report.
  e.sd()->onMemberLeft(0, self);
  EXPECT_TRUE(db->isMemberValid(0));
  const u8 data[3] = {1, 2, 3};
  // Pushes to entry 1 with 2 as the next argument. The driver must get that 2, in exactly one
  // delivery.
  e.session.getCallback()->push(1, 2, -1, data, sizeof data);
  ASSERT_EQ(e.driver->received.size(), 1u);
  EXPECT_EQ(e.driver->received[0].first, 2) << "entry 1 gets the route";
  e.sd()->setCanHost(false);
  // The new value reaches the driver by the update, and the comparison with a one-element list
  // shows it is passed on once.
  e.sd()->update();
  EXPECT_EQ(e.driver->canHost, std::vector<bool>{false});
}

TEST(SessionDriverEnd, WithAttributeBitZeroAnUnfinishedJoinIsReportedFailedFirst) {
  const KxNetObject::Fatal error{s32(0x80040001), 0, s32(0x80000000u)};
  // 2 is binary 10 and 3 is binary 11, so bit 0 is the only difference between the two runs. With
  // 3 the join's failure is heard before the termination, with 2 only the termination.
  for (u32 attr : {2u, 3u}) {
    NetworkScope scope;
    DriverEnd e;
    e.session.setAttr(attr);
    e.sd()->setState(SessionDriver::STATE_JOINING);
    e.sd()->onTerminated(error);
    EXPECT_EQ(e.heard.log, attr & 1 ? "join-failed terminated " : "terminated ") << attr;
    // The last error is kept in both runs, whatever the observer was told.
    EXPECT_EQ(e.session.getLastError().mNo, error.mNo);
  }
}

TEST(SessionDriverEnd, TheEndJobOnceThenTheCloseAfterItsAnswerAndTheEndingFlag) {
  NetworkScope scope;
  ManualNetClock clock;
  clock.advance(100);
  DriverEnd e;
  const KxNetObject::Fatal error{s32(0x80040001), 0, s32(0x80000000u)};
  e.sd()->setState(SessionDriver::STATE_IN_SESSION);
  e.sd()->onTerminated(error);
  // The termination alone does not close the session. It stays in this state with the ending flag
  // up, and its driver is still needed for the end job.
  EXPECT_EQ(e.sd()->getState(), SessionDriver::STATE_TERMINATED);
  EXPECT_TRUE(e.sd()->isEnding());
  // Drops "terminated " from the log, so the checks that follow see only what comes later.
  e.heard.log.clear();
  e.session.notifyFlag2Set();
  EXPECT_EQ(e.heard.log, "") << "no notification while terminated";
  // While ending, connect requests go back to the driver.
  KxNetUniqueId peer;
  // The request still hands out an id, and the same id must appear in the driver's list of
  // cancelled ones.
  const s32 id = e.sd()->requestConnect(peer, nullptr);
  EXPECT_EQ(e.driver->cancelled, std::vector<s32>{id});

  // The end time is the present, so the job is due at the next update. The second update must not
  // post another, which the one-element list below proves.
  e.sd()->setEndTime(KxNetClock::now());
  e.sd()->update();
  e.sd()->update();
  EXPECT_EQ(e.driver->posted, std::vector<s32>{nNetwork::KX_NET_JOB_DRIVER_END});
  EXPECT_TRUE(e.sd()->isEndJob());
  EXPECT_EQ(e.sd()->getState(), SessionDriver::STATE_TERMINATED);
  // The answer, then the flags: only then the session closes.
  e.driver->answer(e.sd()->getEndJobSequence());
  e.sd()->update();
  e.sd()->clearEndJob();
  e.sd()->update();
  EXPECT_EQ(e.sd()->getState(), SessionDriver::STATE_TERMINATED) << "still ending";
  e.sd()->clearEnding();
  e.sd()->update();
  EXPECT_EQ(e.sd()->getState(), SessionDriver::STATE_IDLE);
  // The session has let go of the driver by now, so the test must not use its own pointer to it
  // from here on.
  EXPECT_EQ(e.sd()->getDriver(), nullptr);
  // The log was emptied after the termination, so this also shows that the close is reported once.
  EXPECT_EQ(e.heard.log, "closed ");
}

}  // namespace
