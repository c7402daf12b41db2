/*
 * Tests the base of the network objects, with its fatal record, nesting lock and registered
 * properties, then the log level and the network clock. A fatal record is set once, read as a copy
 * and held until it is cleared, also when another thread is polling for it. The clock tests either
 * drive KxNetClock from a hand-set reading or run it on the monotonic clock, and time moves on
 * only when update() is called. Log level and clock source are shared by the process, so the tests
 * that change them put them back.
 */
#include "engine/network/KxNetObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/sNetwork.h"

namespace {

// A subclass without a record of its own.
class PlainNetObject : public KxNetObject {};

TEST(KxNetObject, TheFirstFatalRecordStaysUntilCleared) {
  KxNetObject o;
  EXPECT_FALSE(o.isFatal());
  o.setFatal(5, 1, 2);
  // Dropped, because the record from the line before is still in place. A later failure must not
  // hide the first one.
  o.setFatal(7, 0, 0);
  KxNetObject::Fatal f;
  o.getFatal(&f);
  EXPECT_TRUE(o.isFatal());
  EXPECT_EQ(f.mNo, 5);
  EXPECT_EQ(f.mCause, 1);
  EXPECT_EQ(f.mNative, 2);
  const KxNetObject::Fatal later{9, 9, 9};
  o.setFatal(&later);
  o.setFatal(nullptr);
  o.getFatal(nullptr);  // nothing to copy into: nothing happens
  o.getFatal(&f);
  EXPECT_EQ(f.mNo, 5);
  o.clearFatal();
  EXPECT_FALSE(o.isFatal());
  o.getFatal(&f);
  // Clearing wipes the three numbers as well as the flag.
  EXPECT_EQ(f.mNo, 0);
  EXPECT_EQ(f.mCause, 0);
  EXPECT_EQ(f.mNative, 0);
  o.setFatal(7, 0, 0);
  o.getFatal(&f);
  EXPECT_EQ(f.mNo, 7);
  o.clearFatal();
  const KxNetObject::Fatal record{s32(KX_NET_FATAL_NOT_AVAILABLE), 0, KX_NET_NATIVE_NONE};
  o.setFatal(&record);
  o.getFatal(&f);
  // Compared as unsigned because the top bit makes the stored s32 negative.
  EXPECT_EQ(u32(f.mNo), 0x80000003u);
  EXPECT_EQ(u32(f.mNative), 0x80000000u);
}

TEST(KxNetObject, TheLockNestsAndCounts) {
  PlainNetObject o;
  {
    KxNetObject::Scope a(&o);
    EXPECT_EQ(o.getLockCount(), 1);
    {
      KxNetObject::Scope b(&o);
      EXPECT_EQ(o.getLockCount(), 2);
      // setFatal locks the object itself. On a lock that does not nest, this call would hang
      // inside the two scopes.
      o.setFatal(1, 2, 3);  // takes the lock a third time
    }
    EXPECT_EQ(o.getLockCount(), 1);
  }
  EXPECT_EQ(o.getLockCount(), 0);
  o.setThreadSafe(false);
  {
    KxNetObject::Scope a(&o);
    // With thread safety off, a Scope neither takes the lock nor counts it.
    EXPECT_EQ(o.getLockCount(), 0);
  }
}

TEST(KxNetObject, RecordsAndProperties) {
  PlainNetObject plain;
  // A class that declares no record of its own answers with that of its parent.
  EXPECT_EQ(plain.getDTI(), &KxNetObject::DTI);
  EXPECT_STREQ(KxNetObject::DTI.getName(), "KxNetObject");
  EXPECT_EQ(KxNetObject::DTI.getParent(), &KxObject::DTI);
  KxNetObject o;
  o.setFatal(11, 22, 33);
  KxPropertyList list;
  o.registerProperties(&list);
  std::vector<std::string> names;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) names.push_back(p->getName());
  // The whole list is compared, so adding, renaming or reordering a property fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"mIsThreadSafe", "mLockCount", "mFatal.mNo", "mFatal.mCause",
                                             "mFatal.mNative"}));
  EXPECT_EQ(list.findProperty("mFatal.mNo")->getInteger(), 11);
  EXPECT_EQ(list.findProperty("mFatal.mNative")->getInteger(), 33);
  EXPECT_TRUE(list.findProperty("mIsThreadSafe")->getBool());
}

// One thread sets the record while another polls it without the lock.
TEST(KxNetObject, AFatalSetOnOneThreadIsSeenWholeOnAnother) {
  // One round could miss a bad interleaving, so the race is run fifty times on fresh objects.
  for (int round = 0; round < 50; ++round) {
    KxNetObject o;
    std::atomic<bool> seen{false};
    std::thread poller([&] {
      while (!o.isFatal()) {
      }
      KxNetObject::Fatal f;
      o.getFatal(&f);
      // Fails if the flag could be seen before all three numbers were written.
      seen.store(f.mNo == 5 && f.mCause == 6 && f.mNative == 7);
    });
    o.setFatal(5, 6, 7);
    // The poller uses the object and the result flag, so it has to end before either is read or
    // destroyed.
    poller.join();
    EXPECT_TRUE(seen.load());
  }
}

TEST(KxNetObject, TheLogLevelStartsAt3AndIsTheSystemsProperty) {
  EXPECT_EQ(KxNetLog::getLevel(), 3);
  sNetwork network;
  KxPropertyList list;
  network.registerProperties(&list);
  KxProperty* level = list.findProperty(KX_PROP_S32, "LogLevel");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->getInteger(), 3);
  // Writing the property changes the global level itself and not a copy held by the network
  // object.
  level->setS32(1);
  EXPECT_EQ(KxNetLog::getLevel(), 1);
  KxNetLog::setLevel(3);
}

// ---- the clock ----

KxNetClock::Reading gManual;
KxNetClock::Reading manual() { return gManual; }

class NetClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reading is set before the source is installed, since the first step expects to count
    // from {100, 0}.
    gManual = {100, 0};
    KxNetClock::setSource(&manual);
  }
  void TearDown() override { KxNetClock::setSource(nullptr); }
};

TEST_F(NetClockTest, StepsCountWholeMillisecondsAndNeverGoBack) {
  struct Step {
    const char* what;
    KxNetClock::Reading to;
    // The expected milliseconds fit seconds and microseconds being converted apart, with fractions
    // cut off. From 3200 to 999400 is 996.2 ms, so 996. Across the second it is 1000 plus -998400
    // / 1000, cut toward zero to -998, so 2 although 1.6 ms passed.
    u64 advance;
  } steps[] = {
      {"1.6 ms in one second", {100, 1600}, 1},
      {"1.6 ms more", {100, 3200}, 1},
      {"to 0.9994 s", {100, 999400}, 996},
      {"1.6 ms across a second", {101, 1000}, 2},
      {"five seconds", {106, 1000}, 5000},
      {"set back a second", {105, 1000}, 0},
      {"forward from where it was set back", {105, 2500}, 1},
      {"no time", {105, 2500}, 0},
  };
  // The steps build on one another and cannot be reordered. Setting the clock back adds 0 but
  // moves the base, so the next 1.5 ms count from 105 s and do not wait for 106 s to come round
  // again.
  for (const Step& s : steps) {
    const u64 before = KxNetClock::now();
    gManual = s.to;
    KxNetClock::update();
    EXPECT_EQ(KxNetClock::now() - before, s.advance) << s.what;
  }
}

TEST(NetClock, TheMonotonicClockAdvancesInWholeMillisecondsAndNeverBack) {
  KxNetClock::setSource(nullptr);
  KxNetClock::update();
  u64 last = KxNetClock::now();
  const u64 first = last;
  std::atomic<bool> stop{false};
  std::atomic<bool> backwards{false};
  // A reader on another thread, as the library's other threads read it.
  std::thread reader([&] {
    u64 seen = 0;
    while (!stop.load()) {
      const u64 t = KxNetClock::now();
      if (t < seen) backwards.store(true);
      seen = t;
    }
  });
  const auto microsecondsSince = [](const KxNetClock::Reading& from) {
    const KxNetClock::Reading now = KxNetClock::readMonotonic();
    // The microsecond part may be negative and the sum still holds: from {5, 999900} to {6, 100}
    // gives 1000000 - 999800 = 200.
    return (now.seconds - from.seconds) * 1000000 + (now.microseconds - from.microseconds);
  };
  const KxNetClock::Reading start = KxNetClock::readMonotonic();
  for (int i = 0; i < 100; ++i) {
    // Waits on the clock itself: at least 1.5 ms between two updates.
    const KxNetClock::Reading r = KxNetClock::readMonotonic();
    while (microsecondsSince(r) < 1500) {
    }
    KxNetClock::update();
    const u64 t = KxNetClock::now();
    ASSERT_GE(t, last + 1) << i;  // each step is a whole millisecond or more
    last = t;
  }
  stop.store(true);
  reader.join();
  EXPECT_FALSE(backwards.load());
  // Never ahead of the real time that passed.
  EXPECT_LE(s64(last - first), microsecondsSince(start) / 1000 + 1);
}

}  // namespace
