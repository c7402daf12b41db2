// A route's statistics and state: RTT buckets and quartiles, receive loss
// over the window, reported loss, the rate meters, the once-a-second step,
// the first error kept, and counts that would run past their range.
#include "engine/network/nNetworkRoute.h"

#include <gtest/gtest.h>

namespace {

using nNetwork::Route;

TEST(RouteRtt, SamplesFallIntoTheirBuckets) {
  struct Case {
    u32 ms, bucket;
  } cases[] = {{0, 1}, {10, 1}, {63, 1}, {64, 2}, {70, 2}, {100, 3}, {2047, 63}, {2048, 64}, {5000, 64},
               {0xffffffffu, 64}};
  for (const Case& c : cases) {
    EXPECT_EQ(Route::rttBucketOf(c.ms), c.bucket) << c.ms;
    Route r;
    r.addRttSample(c.ms);
    EXPECT_EQ(r.getRttBucketCount(c.bucket), 1) << c.ms;
  }
}

TEST(RouteRtt, QuartilesComeFromTheBucketsOnceASecondAfter16Samples) {
  struct Case {
    const char* name;
    std::vector<u32> samples;
    u32 q1, median, q3, iqr;
  } cases[] = {
      {"16 of 100 ms", std::vector<u32>(16, 100), 128, 128, 128, 0},
      {"spread", {10, 10, 10, 10, 100, 100, 100, 100, 200, 200, 200, 200, 5000, 5000, 5000, 5000}, 128, 224, 2080,
       1952},
      // Q1 above 1,024: the spread is taken from 1,024.
      {"all slow", std::vector<u32>(20, 3000), 2080, 2080, 2080, 1056},
  };
  for (const Case& c : cases) {
    Route r;
    for (u32 s : c.samples) r.addRttSample(s);
    r.tick(1);  // the first second mark comes at once
    EXPECT_EQ(r.getRttQ1(), c.q1) << c.name;
    EXPECT_EQ(r.getRttMedian(), c.median) << c.name;
    EXPECT_EQ(r.getRttQ3(), c.q3) << c.name;
    EXPECT_EQ(r.getIqr(), c.iqr) << c.name;
  }
}

TEST(RouteRtt, FifteenSamplesOrFewerUseTheSmoothedMean) {
  Route r;
  EXPECT_EQ(r.getRtt(), 256u);
  for (int i = 0; i < 15; ++i) r.addRttSample(100);
  r.tick(1);
  EXPECT_LT(r.getRtt(), 256u);
  EXPECT_EQ(r.getRttQ3(), r.getRtt());
  EXPECT_EQ(r.getRttQ1(), r.getRtt());
  EXPECT_EQ(r.getIqr(), 0u);
}

TEST(RouteRtt, TheRingKeepsTheLast64Samples) {
  Route r;
  for (int i = 0; i < 64; ++i) r.addRttSample(5000);
  for (int i = 0; i < 64; ++i) r.addRttSample(10);
  EXPECT_EQ(r.getRttBucketCount(64), 0);
  EXPECT_EQ(r.getRttBucketCount(1), 64);
  r.tick(1);
  EXPECT_EQ(r.getRttQ3(), 64u);
}

TEST(RouteLoss, ReceiveLossOverTheWindow) {
  struct Case {
    const char* name;
    std::vector<u32> numbers;
    f32 loss;
  } cases[] = {
      {"19 sections", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 25}, 0.0f},
      {"20 of 25", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25}, 0.2f},
      {"none lost", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0.0f},
  };
  for (const Case& c : cases) {
    Route r;
    for (u32 n : c.numbers) r.onSectionReceived(n, 10, 1);
    EXPECT_FLOAT_EQ(r.getRecvLoss(), c.loss) << c.name;
  }
}

TEST(RouteLoss, APathChangeRestartsTheEstimate) {
  Route r;
  for (u32 n = 1; n <= 25; ++n)
    if (n < 20 || n == 25) r.onSectionReceived(n, 10, 1);
  EXPECT_FLOAT_EQ(r.getRecvLoss(), 0.2f);
  // Through a relay now: counting starts again from the first number seen.
  for (u32 n = 30; n < 49; ++n) r.onSectionReceived(n, 10, 2);
  EXPECT_FLOAT_EQ(r.getRecvLoss(), 0.0f);
  r.onSectionReceived(49, 10, 2);
  EXPECT_FLOAT_EQ(r.getRecvLoss(), 0.0f);
  EXPECT_EQ(r.getHopCount(), 2u);
}

TEST(RouteLoss, TheWindowCoversTheLastEightSeconds) {
  Route r;
  r.tick(1);  // first mark
  for (u32 n = 1; n <= 40; ++n) r.onSectionReceived(n, 10, 1);
  // A second later half of the numbers go missing; eight seconds on the
  // first second has left the window.
  r.tick(1001);
  for (u32 n = 42; n <= 80; n += 2) r.onSectionReceived(n, 10, 1);
  EXPECT_NEAR(r.getRecvLoss(), 1.0f - 60.0f / 80.0f, 1e-6);
  for (int i = 0; i < 7; ++i) r.tick(1001);
  r.onSectionReceived(82, 10, 1);
  EXPECT_NEAR(r.getRecvLoss(), 1.0f - 21.0f / 42.0f, 1e-6);
}

TEST(RouteLoss, ReportedLossKeepsItsSmallestAsBase) {
  Route r;
  const f32 values[] = {0.3f, 0.1f, 0.5f, 2.0f, -1.0f};
  for (f32 v : values) r.addReportedLoss(v);
  // What a peer reports is bounded to 0-1.
  EXPECT_FLOAT_EQ(r.getSendLoss(), 0.0f);
  r.tick(1);
  // Three slots were never written and count as 0.
  EXPECT_FLOAT_EQ(r.getBaseLoss(), 0.0f);
  Route s;
  for (int i = 0; i < 8; ++i) s.addReportedLoss(0.25f + 0.05f * f32(i));
  s.tick(1);
  EXPECT_FLOAT_EQ(s.getBaseLoss(), 0.25f);
  EXPECT_FLOAT_EQ(s.getSendLoss(), 0.6f);
}

TEST(RouteMeters, RatesAndIntervalsOverTwoSeconds) {
  Route r;
  r.tick(0);
  for (int i = 0; i < 8; ++i) {
    r.onSectionSent(100);
    r.onSectionReceived(u32(i + 1), 50, 1);
    r.tick(250);
  }
  // 800 bytes in 2 s are 3,200 bits a second, a section every 250 ms.
  EXPECT_EQ(r.getSendRate(), 3200u);
  EXPECT_EQ(r.getSendInterval(), 250u);
  EXPECT_EQ(r.getRecvRate(), 1600u);
  // A long stall empties the meter without walking every quarter second.
  r.tick(0xffffffu);
  r.tick(250);
  EXPECT_EQ(r.getSendRate(), 0u);
  EXPECT_EQ(r.getSendInterval(), 0u);
}

TEST(RouteState, TheFirstErrorStaysAndAges) {
  Route r;
  r.setError(Route::Error{s32(0x80030033u), 1, 2});
  r.setError(Route::Error{s32(0x80030001u), 3, 4});
  EXPECT_EQ(r.getError().mNo, s32(0x80030033u));
  EXPECT_EQ(r.getError().mCause, 1);
  r.tick(40);
  EXPECT_EQ(r.getErrorAge(), 40u);
  r.reset();
  EXPECT_FALSE(r.hasError());
  r.setError(nNetwork::ROUTE_ERROR_SEND);
  EXPECT_EQ(r.getError().mNative, s32(0x80000000u));
}

TEST(RouteState, ConnectionStepsAndReset) {
  Route r;
  EXPECT_EQ(r.getPeerId(), -1);
  EXPECT_EQ(r.getMemberIndex(), -1);
  EXPECT_EQ(r.getRelayIndex(), -1);
  EXPECT_EQ(r.getSendSequence(), 1u);
  EXPECT_EQ(r.getBandwidth(), 65536u);
  Route::ConnectInfo info;
  info.mHead[0] = 9;
  for (char& c : info.mPeerId) c = 'x';
  r.setup(7, nullptr, &info);
  EXPECT_TRUE(r.isInUse());
  EXPECT_EQ(r.getConnectInfo().mPeerId[36], 0);
  r.setRequestId(5);
  r.setRequestCancelled(true);
  r.tick(300);
  r.onConnected(42);
  EXPECT_EQ(r.getPeerId(), 42);
  EXPECT_EQ(r.getRequestId(), 0u);
  EXPECT_TRUE(r.isDirectLinkUp());
  EXPECT_FALSE(r.isRequestCancelled());
  EXPECT_EQ(r.getSinceReceived(), 0u);
  r.setEstablished();
  r.clearConnection();
  EXPECT_EQ(r.getPeerId(), -1);
  EXPECT_FALSE(r.isDirectLinkUp());
  EXPECT_TRUE(r.isEstablished());
  r.reset();
  EXPECT_FALSE(r.isInUse());
  EXPECT_FALSE(r.isEstablished());
}

TEST(RouteBandwidth, SendCreditUseAndQueueDelay) {
  Route r;
  r.tick(1);  // first mark
  r.onPacketSent(512);
  EXPECT_EQ(r.getSendCredit(), 512 * 8192);
  EXPECT_EQ(r.getSinceSent(), 0u);
  r.tick(32);
  EXPECT_EQ(r.getSendCredit(), 512 * 8192 - 65536 * 32);
  r.tick(32);
  EXPECT_LE(r.getSendCredit(), 0);
  // 512 bytes in a second at 65,536 bits a second.
  r.tick(1000);
  EXPECT_NEAR(r.getBandwidthUse(), 512.0 * 8.192 / 65536.0, 1e-3);
  r.reportQueueDelay(30);
  r.reportQueueDelay(70);
  r.reportQueueDelay(10);
  r.tick(1);
  EXPECT_EQ(r.getQueueDelay(), 70u);
  r.tick(1);
  EXPECT_EQ(r.getQueueDelay(), 0u);
  // Long idle: the credit and countdowns stop at their floor instead of wrapping.
  for (int i = 0; i < 3; ++i) r.tick(0xffffffffu);
  EXPECT_LT(r.getSendCredit(), 0);
  EXPECT_LT(r.getDecreaseHoldOff(), 0);
  EXPECT_EQ(r.getSendElapse(), 0xffffffffu);
  // Zero bandwidth gives no use rather than a division by zero.
  r.setBandwidth(0);
  r.onPacketSent(100);
  r.tick(1001);
  EXPECT_FLOAT_EQ(r.getBandwidthUse(), 0.0f);
}

TEST(RouteBandwidth, SmoothedSendInterval) {
  Route r;
  r.tick(40);
  r.updateSendInterval();
  EXPECT_EQ(r.getSmoothedSendInterval(), 40u);
  r.onSectionSent(10);
  r.tick(200);
  r.updateSendInterval();
  EXPECT_EQ(r.getSmoothedSendInterval(), (15u * 40 + 200) / 16);
  EXPECT_EQ(r.getRecentBytes(), 10u);
}

}  // namespace
