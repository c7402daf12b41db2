// Calendar time: local fields in a fixed time zone, fields taken as standard
// time, and the per-thread cache of the last conversion.
#include "engine/core/KxTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

// Central European time with its daylight-saving rule, whatever the machine's.
class KxTimeInCET : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) {
      mHadTz = true;
      mSavedTz = tz;
    }
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // The cache keys on the time only: start from a conversion of our own.
    KxTime::getLocal(KxTime(0), nullptr);
  }
  void TearDown() override {
    if (mHadTz)
      setenv("TZ", mSavedTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    KxTime::getLocal(KxTime(0), nullptr);
  }

 private:
  bool mHadTz = false;
  std::string mSavedTz;
};

}  // namespace

TEST_F(KxTimeInCET, AWinterDateReadsBackUnchanged) {
  const KxTime t(2021, 1, 1, 0, 0, 0);
  EXPECT_EQ(t.get(), 1609455600);  // 2020-12-31 23:00 UTC
  EXPECT_EQ(t.getYear(), 2021);
  EXPECT_EQ(t.getMonth(), 1);
  EXPECT_EQ(t.getDay(), 1);
  EXPECT_EQ(t.getHour(), 0);
  EXPECT_EQ(t.getMinute(), 0);
  EXPECT_EQ(t.getSecond(), 0);
  EXPECT_EQ(t.getDayOfWeek(), 5);  // a Friday
  NativeLocalTime f{};
  ASSERT_TRUE(KxTime::getLocal(t, &f));
  EXPECT_EQ(f.dayOfYear, 0);
  EXPECT_EQ(f.isDst, 0);
}

TEST_F(KxTimeInCET, ASummerDateIsTakenAsStandardTimeAndReadsBackAnHourLater) {
  const KxTime t(2021, 7, 1, 12, 0, 0);
  EXPECT_EQ(t.get(), 1625137200);  // 11:00 UTC
  EXPECT_EQ(t.getHour(), 13);
  EXPECT_EQ(t.getDay(), 1);
  EXPECT_EQ(t.getMonth(), 7);
  NativeLocalTime f{};
  ASSERT_TRUE(KxTime::getLocal(t, &f));
  EXPECT_EQ(f.isDst, 1);
  EXPECT_EQ(f.dayOfYear, 181);
}

TEST_F(KxTimeInCET, LocalFieldsMakeTheSameTimeAgain) {
  const KxTime t(1625137200 + 3661);
  NativeLocalTime f{};
  ASSERT_TRUE(KxTime::getLocal(t, &f));
  EXPECT_EQ(nativeMakeTime(f), t.get());
}

TEST(KxTime, AskingFieldsOfTheSameTimeConvertsOnce) {
  const KxTime a(1700000000), b(1700000001);
  KxTime(0).getYear();  // the cache holds another time
  const u32 before = KxTime::getConversionCount();
  a.getYear();
  a.getMonth();
  a.getDay();
  a.getHour();
  a.getMinute();
  a.getSecond();
  a.getDayOfWeek();
  EXPECT_EQ(KxTime::getConversionCount(), before + 1);
  b.getHour();
  EXPECT_EQ(KxTime::getConversionCount(), before + 2);
  a.getHour();  // the cache holds one time
  EXPECT_EQ(KxTime::getConversionCount(), before + 3);
}

TEST(KxTime, EachThreadKeepsItsOwnCache) {
  const KxTime mine(1700000100), theirs(1700000200);
  const s32 myYear = mine.getYear();
  const u32 before = KxTime::getConversionCount();
  u32 otherFirst = ~0u, otherAfter = ~0u;
  s32 otherYear = 0;
  std::thread([&] {
    otherFirst = KxTime::getConversionCount();
    otherYear = mine.getYear();
    theirs.getYear();
    otherAfter = KxTime::getConversionCount();
  }).join();
  EXPECT_EQ(otherFirst, 0u);
  EXPECT_EQ(otherAfter, 2u);
  EXPECT_EQ(otherYear, myYear);
  // The other thread's conversion of another time did not replace ours.
  EXPECT_EQ(mine.getYear(), myYear);
  EXPECT_EQ(KxTime::getConversionCount(), before);
}

TEST(KxTime, CurrentTimeIsTheSystemTime) {
  const s64 before = s64(std::time(nullptr));
  const s64 now = KxTime::getCurrent().get();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 2);
}

TEST(NativeTime, TicksPerSecondOfATimebase) {
  struct Case {
    u32 numerator;
    u32 denominator;
    u64 ticks;
  };
  const Case cases[] = {{125, 3, 24000000}, {1, 1, 1000000000}, {0, 1, 0}, {0, 0, 0}, {2, 1, 500000000}};
  for (const Case& c : cases)
    EXPECT_EQ(nativeTicksPerSecond(c.numerator, c.denominator), c.ticks) << c.numerator << "/" << c.denominator;
}

// A time the platform cannot convert must not read back the fields of the
// previous conversion.
TEST(KxTimeFailure, UnconvertibleTimeReadsZeroFields) {
  KxTime good(2021, 1, 1, 0, 0, 0);
  ASSERT_EQ(good.getYear(), 2021);
  KxTime bad(s64(1) << 62);
  EXPECT_EQ(bad.getYear(), 0);
  EXPECT_EQ(bad.getMonth(), 0);
  EXPECT_EQ(good.getYear(), 2021);
}
