/*
 * Drives the sound system from outside and checks its volumes, listeners, voice queries, request
 * rings, hooks and reference counts. Requests go into a ring on the calling thread and are carried
 * out by a later cycle, which reports to a result callback; tables that play nothing make that
 * path visible through status codes and reference counts. Most fixture tests run the cycle by
 * hand, so what happens between two cycles is exact. The end-to-end test builds the game's own
 * system from its class record and steps clock, sink and cycles itself. The last tests start the
 * real threads and check order and totals instead of exact steps.
 */
#include "engine/sound/sSound.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxThread.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cPanner.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "game/framework/sAppSound.h"
#include "engine/core/KxStream.h"
#include "tools/builders/SrqrBuilder.h"
#include "tools/builders/StqrBuilder.h"
#include "tools/builders/SbkrBuilder.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestMainSystem.h"
#include "tests/engine/sound/SoundSystemFixture.h"

namespace {

// Looks the value up the way a property editor would, through a freshly registered list. A missing
// property gives NAN, which fails every EXPECT_NEAR because a comparison with NaN is false, so a
// renamed property cannot pass unnoticed.
f32 readF32(sSound* s, const char* name) {
  KxPropertyList list;
  s->registerProperties(&list);
  KxProperty* p = list.findProperty(KX_PROP_F32, name);
  return p ? p->getF32() : NAN;
}

// A missing property gives 0xffffffff, a value that none of the expected counts in these tests
// uses.
u32 readU32(sSound* s, const char* name) {
  KxPropertyList list;
  s->registerProperties(&list);
  KxProperty* p = list.findProperty(KX_PROP_U32, name);
  return p ? p->getU32() : ~0u;
}

// Request tables whose entries play nothing: each play of an entry reports
// status 2 (no bank) or, for streams, 5 (no source) to its result callback,
// which is how these tests see records carried out.
rSoundRequest* silentTable(u16 entries) {
  kxtest::SrqrBuilder b;
  for (u16 n = 0; n < entries; ++n) {
    kxtest::SrqrEntry e;
    e.requestNumber = n;
    b.entries.push_back(e);
  }
  std::vector<u8> bytes = b.build();
  // The new table starts with one reference, which passes to the caller; each test ends it with
  // release(). Checks such as 1 + 128 count from this one.
  auto* table = new rSoundRequest;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  EXPECT_TRUE(table->load(&in));
  return table;
}

rSoundStreamRequest* silentStreamTable(u16 entries) {
  kxtest::StqrBuilder b;
  for (u16 n = 0; n < entries; ++n) {
    kxtest::StqrEntry e;
    e.requestNumber = n;
    b.entries.push_back(e);
  }
  std::vector<u8> bytes = b.build();
  auto* table = new rSoundStreamRequest;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  EXPECT_TRUE(table->load(&in));
  return table;
}

// The conversion's floor and ceiling hold for values that are not numbers.
TEST(SoundDecibels, ConvertAndClampEveryValue) {
  struct Row {
    f32 decibel, linear;
  } rows[] = {{NAN, 0.0f}, {-INFINITY, 0.0f}, {INFINITY, 1.9953f}, {-96.0f, 0.0f}, {-95.0f, 1.77828e-5f}, {6.1f, 1.9953f}};
  // In numbers: -95 dB is 10^(-95/20) = 1.77828e-5, just above the floor, while 6.1 dB would be
  // about 2.018 and is cut to 1.9953. NaN compares false with both limits, so it needs its own way
  // to zero. The tolerance of 1e-7 is small enough to tell the -95 dB result from silence.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.decibel);
    EXPECT_NEAR(sSound::decibelToLinear(r.decibel), r.linear, 1e-7f);
  }
}

TEST_F(SoundSystemTest, MasterVolumesConvertAndClampThroughTheirProperties) {
  struct Row {
    f32 set, linear, readBack;
  } rows[] = {
      {-96.0f, 0.0f, -96.0f},          // silence reads back as the floor
      {-120.0f, 0.0f, -96.0f},
      {0.0f, 1.0f, 0.0f},
      {-6.0f, 0.501187f, -6.0f},
      {10.0f, 1.9953f, 5.99986f},      // clamped to about +6 dB
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.set);
    // The value is set in decibels, kept as a linear gain and turned back into decibels on
    // reading. -6 becomes 10^(-6/20) = 0.501187 and returns as -6, but 10 would be a gain of
    // 3.162, is cut to 1.9953 and returns as about 6. What is read back is thus the gain in force,
    // not the number that was set.
    sound->setPropertyF32("SeMasterVol", r.set);
    EXPECT_NEAR(sound->getMasterVolume(sSound::MASTER_SE), r.linear, 1e-5f);
    EXPECT_NEAR(readF32(sound.get(), "SeMasterVol"), r.readBack, 1e-3f);
  }
  // The linear setters clamp too.
  sound->setBgmMasterVolume(false, 3.0f);
  EXPECT_FLOAT_EQ(sound->getMasterVolume(sSound::MASTER_BGM), sSound::MAX_GAIN);
  sound->setBgmMasterVolume(false, -1.0f);
  EXPECT_EQ(sound->getMasterVolume(sSound::MASTER_BGM), 0.0f);
}

TEST_F(SoundSystemTest, ACategoryGainIsTheTotalTimesItsOwnAndZeroFromSixOn) {
  sound->setMasterVolume(sSound::MASTER_TOTAL, 0.5f);
  // Counting up from MASTER_SE relies on the six category masters standing next to each other in
  // category order. They get 0.1 to 0.6, all different, so a mixed-up index shows: category 2 must
  // give 0.5 * 0.3 = 0.15.
  for (u32 c = 0; c < 6; ++c) sound->setMasterVolume(sSound::MASTER_SE + c, 0.1f * f32(c + 1));
  for (u32 c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(sound->getCategoryVolume(c), 0.5f * 0.1f * f32(c + 1)) << c;
  for (u32 c : {6u, 7u, 255u}) EXPECT_EQ(sound->getCategoryVolume(c), 0.0f) << c;
  // The back end's slot 21 reaches the same value.
  EXPECT_FLOAT_EQ(sound->getNativeSystem()->getCategoryVolume(2), 0.5f * 0.3f);
}

TEST_F(SoundSystemTest, VoiceCountsClampThroughTheirProperties) {
  EXPECT_EQ(readU32(sound.get(), "SeVoiceNum"), 12u);
  EXPECT_EQ(readU32(sound.get(), "SeLinkMax"), 11u);
  struct Row {
    const char* name;
    u32 set, expect;
  } rows[] = {
      {"SeVoiceNum", 0, 1}, {"SeVoiceNum", 30, 24}, {"SeVoiceNum", 7, 7},
      {"StreamVoiceNum", 0, 1}, {"StreamVoiceNum", 9, 4}, {"StreamVoiceNum", 2, 2},
  };
  for (const Row& r : rows) {
    sound->setPropertyU32(r.name, r.set);
    EXPECT_EQ(readU32(sound.get(), r.name), r.expect) << r.name << " " << r.set;
  }
}

TEST_F(SoundSystemTest, ChangingTheVoiceCountStopsTheVoicesInUse) {
  // No state is passed to play() here, and the voices come up in state 1, as the check on voice 3
  // shows.
  for (u32 i = 0; i < 12; ++i) play(sound->getSeVoice(i), nullptr, s32(i), 1);
  sound->setSeVoiceNum(12);  // unchanged: nothing happens
  EXPECT_EQ(sound->getSeVoice(3)->mState.load(), 1);
  sound->setSeVoiceNum(6);
  // The loop still runs to 12 although the count is now 6. Voices 6 to 11 stay reachable through
  // getSeVoice() and must have been stopped too, or they would go on playing outside the counted
  // range.
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(sound->getSeVoice(i)->mState.load(), 0) << i;
}

TEST_F(SoundSystemTest, AListenerIsStoredWithItsInverseAndIndexFourIsRefused) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = 10.0f;
  m.m[3][2] = -4.0f;
  EXPECT_FALSE(sound->setListeningMatrix(m, 4));
  // The refused index must not have landed in another listener, so all four are checked to be
  // untouched.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(sound->getListeningMatrix(i), KxMatrix::IDENTITY);

  EXPECT_TRUE(sound->setListeningMatrix(m, 2));
  EXPECT_EQ(sound->getListeningMatrix(2), m);
  // The matrix is a pure move by (10, 0, -4), held in row 3, so its inverse is the same move
  // negated: (-10, 0, 4).
  EXPECT_FLOAT_EQ(sound->getListeningInverse(2).m[3][0], -10.0f);
  EXPECT_FLOAT_EQ(sound->getListeningInverse(2).m[3][2], 4.0f);
  EXPECT_EQ(sound->getPanner()->getListener(2), m);
  // The panner sees the listener: a sound 5 ahead of it is straight ahead.
  f32 angle = 1.0f, gains[2];
  // Listener 2 stands at z = -4 and the sound at z = 1 with the same x and y, which makes it 5
  // ahead along +z. The angle starts at 1 so that a pan() that never writes it fails the check.
  ASSERT_TRUE(sound->getPanner()->pan(2, KxVector3(10.0f, 0.0f, 1.0f), 2, &angle, gains));
  EXPECT_FLOAT_EQ(angle, 0.0f);

  // The panner keeps a listener of its own, so a reset has to restore both copies; with just one
  // restored, queries and panning would disagree about where the listener is.
  sound->resetState();
  EXPECT_EQ(sound->getListeningMatrix(2), KxMatrix::IDENTITY);
  EXPECT_EQ(sound->getPanner()->getListener(2), KxMatrix::IDENTITY);
}

TEST_F(SoundSystemTest, TheSpeakerAngleTakesValuesBelowEightyNineNineDegrees) {
  EXPECT_NEAR(readF32(sound.get(), "Angle"), 30.0f, 1e-4f);
  struct Row {
    f32 set, expect;
  } rows[] = {{60.0f, 60.0f}, {89.9f, 60.0f}, {-1.0f, 60.0f}, {0.0f, 0.0f}, {89.8f, 89.8f}};
  // The order of the rows matters. The first sets 60, and the next two are refused, so they must
  // still read that 60; 0 and 89.8 are then accepted as the two ends of the range.
  for (const Row& r : rows) {
    sound->setPropertyF32("Angle", r.set);
    EXPECT_NEAR(sound->getSpeakerAngle(), r.expect, 1e-4f) << r.set;
    EXPECT_NEAR(sound->getPanner()->getFrontRightAngle(), -sound->getPanner()->getFrontLeftAngle(), 1e-7f);
  }
  // This default is 45 degrees and differs from the 30 that the system starts with.
  sound->setSpeakerAngleDefault();
  EXPECT_NEAR(sound->getSpeakerAngle(), 45.0f, 1e-4f);
}

TEST_F(SoundSystemTest, QueriesMatchTableNumberAndOwnerAndTheWildcardQueryIsZero) {
  cResource* a = new rSoundRequest;
  cResource* b = new rSoundRequest;
  play(sound->getSeVoice(0), a, 3, 7, 0);  // idle, still naming its last request
  play(sound->getSeVoice(1), a, 3, 7, 2);
  play(sound->getSeVoice(2), b, 5, 8, 1);
  struct Row {
    const cResource* table;
    s32 no;
    u64 owner;
    s32 state;
  } rows[] = {
      {nullptr, -1, sSound::ANY_OWNER, 0},  // all wildcards: no look at the voices
      {a, -1, sSound::ANY_OWNER, 2},        // the idle voice 0 does not hide voice 1
      {a, 3, 7, 2},
      {a, 3, 8, 0},
      {nullptr, 5, sSound::ANY_OWNER, 1},
      {nullptr, -1, 8, 1},
      {b, 3, sSound::ANY_OWNER, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(sound->getSeState(r.table, r.no, r.owner), r.state) << r.no << " " << r.owner;

  // Stream voices: the newest matching voice and its position.
  play(sound->getStreamVoice(0), a, 1, 2, 1, 10);
  // The last argument is the play order. This voice has the highest, 12, yet sits between the
  // other two by index, so a search that takes the first or the last match finds the wrong one.
  play(sound->getStreamVoice(1), a, 1, 2, 4, 12);
  play(sound->getStreamVoice(2), a, 1, 2, 1, 11);
  sound->getStreamVoice(1)->mPlayPosition.store(4410);
  EXPECT_EQ(sound->findStreamVoice(a, 1, 2), sound->getStreamVoice(1));
  EXPECT_EQ(sound->getStreamPosition(a, 1, 2), 4410u);
  EXPECT_EQ(sound->getStreamPosition(b, 1, 2), 0u);
  EXPECT_EQ(sound->getStreamState(nullptr, -1, sSound::ANY_OWNER), 0);
  EXPECT_EQ(sound->getStreamState(a, 1, sSound::ANY_OWNER), 1);

  // Enumeration visits the voices that are not idle.
  u32 visited = 0;
  // The visitor captures nothing, so the address of the counter travels in the 64-bit word. Voices
  // 0 and 1 both name table a, but voice 0 is idle and is passed over, which leaves one visit.
  sound->forEachSeVoice(a, -1, sSound::ANY_OWNER, [](sSound::VoiceRef& v, u64 word) {
    ++*reinterpret_cast<u32*>(word);
    EXPECT_EQ(v.getState(), 2);
  }, reinterpret_cast<u64>(&visited));
  EXPECT_EQ(visited, 1u);

  // The voices still point at a and b, so the state is reset while both tables exist, and the
  // references go afterwards.
  sound->resetState();
  a->release();
  b->release();
}

TEST_F(SoundSystemTest, RecordsAreCarriedOutInQueueOrderAndAFullRingCountsItsDrops) {
  Results se, streams;
  rSoundRequest* table = silentTable(600);
  rSoundStreamRequest* streamTable = silentStreamTable(200);
  // One record more than each ring holds: 129 for 128 places here and 33 for 32 in the stream
  // ring. A full ring refuses the newcomer and keeps the older records, so the results below run
  // from 0 to 127 and from 100 to 131. The refused record takes no reference either, which is why
  // the table stands at 1 + 128 and not at 1 + 129.
  for (s32 i = 0; i < 129; ++i) sound->requestSe(table, i, 1, nullptr, 0, &Results::collect, se.word());
  for (s32 i = 0; i < 33; ++i)
    sound->requestStream(streamTable, 100 + i, 1, nullptr, 0, &Results::collect, streams.word());
  EXPECT_EQ(sound->getSeDropCount(), 1u);
  EXPECT_EQ(sound->getStreamDropCount(), 1u);
  // Every queued record holds its table.
  EXPECT_EQ(table->getRefCount(), 1 + 128);
  EXPECT_EQ(streamTable->getRefCount(), 1 + 32);

  cycle();
  // This has to stop the test on a mismatch, since the loop below indexes 128 results.
  ASSERT_EQ(se.got.size(), 128u);
  for (s32 i = 0; i < 128; ++i) {
    EXPECT_EQ(se.got[size_t(i)].requestNo, i);
    EXPECT_EQ(se.got[size_t(i)].status, sSound::PLAY_NO_BANK);
  }
  ASSERT_EQ(streams.got.size(), 32u);
  EXPECT_EQ(streams.got.front().requestNo, 100);
  EXPECT_EQ(streams.got.back().requestNo, 131);
  EXPECT_EQ(streams.got.back().status, sSound::PLAY_NO_SOURCE);
  EXPECT_EQ(table->getRefCount(), 1) << "carried-out records release their table";
  EXPECT_EQ(streamTable->getRefCount(), 1);
  EXPECT_EQ(sound->getSeQueued(), 0u);
  // The ring is usable again after wrapping.
  sound->requestSe(table, 500, 1, nullptr, 0, &Results::collect, se.word());
  cycle();
  EXPECT_EQ(se.got.back().requestNo, 500);
  table->release();
  streamTable->release();
}

// A result callback runs on the update thread under the sound lock: what it
// queues takes only the ring's lock and waits for the next cycle.
TEST_F(SoundSystemTest, RecordsQueuedWhileTheRingIsCarriedOutWaitForTheNextCycle) {
  struct Requeue {
    sSound* sound;
    rSoundRequest* table;
    u32 calls = 0;
    static void result(const sSound::PlayResult* r) {
      auto* self = reinterpret_cast<Requeue*>(r->word);
      ++self->calls;
      // Requests 0, 1 and 2 each queue one follower, numbered 10, 11 and 12. Those are not below
      // 3, so they queue nothing more and the chain ends by itself. If the first cycle also took
      // what was added during it, calls would already be 6 after it and the ring would be empty.
      if (r->requestNo < 3) self->sound->requestSe(self->table, r->requestNo + 10, 0, nullptr, 0, &result, r->word);
    }
  } requeue{sound.get(), silentTable(20)};
  for (s32 i = 0; i < 3; ++i)
    sound->requestSe(requeue.table, i, 0, nullptr, 0, &Requeue::result, reinterpret_cast<u64>(&requeue));
  cycle();
  EXPECT_EQ(requeue.calls, 3u);
  EXPECT_EQ(sound->getSeQueued(), 3u);
  cycle();
  EXPECT_EQ(requeue.calls, 6u);
  requeue.table->release();
}

TEST_F(SoundSystemTest, AResizedRingReleasesWhatItHeldAndKeepsItsNewCapacity) {
  Results results;
  rSoundRequest* table = silentTable(10);
  auto request = [&](s32 i) { sound->requestSe(table, i, 0, nullptr, 0, &Results::collect, results.word()); };
  for (s32 i = 0; i < 5; ++i) request(i);
  // Changing the size throws away the five records held, and their references with them. They are
  // neither carried out nor counted as drops: the count of 1 further down comes from the fifth
  // request that meets the new four-place ring.
  sound->setPropertyU32("SeEntryNum", 4);
  EXPECT_EQ(table->getRefCount(), 1);
  EXPECT_EQ(readU32(sound.get(), "SeEntryNum"), 4u);
  for (s32 i = 0; i < 5; ++i) request(i);
  EXPECT_EQ(sound->getSeQueued(), 4u);
  EXPECT_EQ(sound->getSeDropCount(), 1u);
  // The four records still queued are thrown away uncounted again, so the count moves from 1 to 2
  // through request 9 alone. No record of this test is ever carried out, hence the empty result
  // list.
  sound->setPropertyU32("SeEntryNum", 0);  // a ring of nothing drops every record
  request(9);
  EXPECT_EQ(sound->getSeDropCount(), 2u);
  cycle();
  EXPECT_TRUE(results.got.empty());
  EXPECT_EQ(table->getRefCount(), 1);
  table->release();
}

TEST_F(SoundSystemTest, TheCycleReadsTheClockAndCopiesTheFrameCounter) {
  nativeSetManualTimeMs(1000);
  sound->resetMsecTimer();
  // The copy is made by the cycle and not by update(). It stays at -1 until the first cycle runs,
  // which then finds the 2 left by the two game frames.
  EXPECT_EQ(sound->getFrameCounterCopy(), -1);
  sound->update();
  sound->update();
  cycle(7);
  EXPECT_EQ(sound->getSoundTime(), 1007u);
  EXPECT_EQ(sound->getMsecTimer().lap, 7u);
  EXPECT_EQ(sound->getFrameCounterCopy(), 2);
  // A cycle that finds the sound lock taken skips its processing.
  Results results;
  rSoundRequest* table = silentTable(4);
  sound->requestSe(table, 1, 0, nullptr, 0, &Results::collect, results.word());
  std::thread holder([this] {
    nativeMutexLock(sound->getSoundLock());
    cycle(5);
    nativeMutexUnlock(sound->getSoundLock());
  });
  holder.join();
  // Recursive: the holder's own cycle got the lock. Another thread's does not.
  EXPECT_EQ(results.got.size(), 1u);
  sound->requestSe(table, 2, 0, nullptr, 0, &Results::collect, results.word());
  // The two events fix the order between the threads. The cycle below must not start before the
  // other thread owns the lock, and that thread must not let go before the checks are done.
  // Without them the cycle could win the lock and carry request 2 out early.
  NativeEvent locked, done;
  nativeEventInit(&locked, false);
  nativeEventInit(&done, false);
  std::thread other([&] {
    nativeMutexLock(sound->getSoundLock());
    nativeEventSet(&locked);
    nativeEventWait(&done, NATIVE_WAIT_INFINITE);
    nativeMutexUnlock(sound->getSoundLock());
  });
  nativeEventWait(&locked, NATIVE_WAIT_INFINITE);
  cycle(5);
  EXPECT_EQ(results.got.size(), 1u);
  // 1012 is 1007 plus the 5 of the cycle run by the lock's holder. The 5 of the skipped cycle is
  // missing because that cycle left before it read the clock.
  EXPECT_EQ(sound->getSoundTime(), 1012u) << "the skipped cycle did not read the clock";
  nativeEventSet(&done);
  // Joining makes sure that the lock is free for the next cycle and that no thread still uses the
  // events when they are ended below.
  other.join();
  cycle(5);
  EXPECT_EQ(results.got.size(), 2u);
  nativeEventTerm(&locked);
  nativeEventTerm(&done);
  table->release();
}

TEST_F(SoundSystemTest, HooksRunInSlotOrderAndTakeEightSlots) {
  struct Counter {
    std::vector<int>* order;
    int id;
    static void run(void* self) {
      auto* c = static_cast<Counter*>(self);
      c->order->push_back(c->id);
    }
  };
  std::vector<int> order;
  Counter counters[9];
  for (int i = 0; i < 9; ++i) counters[i] = Counter{&order, i};
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(sound->addUpdateHook(&counters[i], &Counter::run));
  EXPECT_FALSE(sound->addUpdateHook(&counters[8], &Counter::run));
  // A hook is named by its object together with its function. All nine share one function, so the
  // object decides which slot is freed. The newcomer fills the gap instead of going to the end,
  // and so 8 runs between 2 and 4.
  EXPECT_TRUE(sound->removeUpdateHook(&counters[3], &Counter::run));
  EXPECT_TRUE(sound->addUpdateHook(&counters[8], &Counter::run));  // takes the freed slot 3
  cycle();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 8, 4, 5, 6, 7}));
  sound->resetState();
  order.clear();
  cycle();
  EXPECT_TRUE(order.empty());
}

TEST_F(SoundSystemTest, AnImmediateStopFollowsTheChainUpToTheLinkMaximum) {
  // Requests 1 -> 2 -> 3 -> 4 chained.
  kxtest::SrqrBuilder b;
  for (u16 n = 1; n <= 4; ++n) {
    kxtest::SrqrEntry e;
    e.requestNumber = n;
    // The last entry carries -1, which ends the chain.
    e.next = n < 4 ? s16(n + 1) : s16(-1);
    b.entries.push_back(e);
  }
  std::vector<u8> bytes = b.build();
  auto* table = new rSoundRequest;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(table->load(&in));

  struct Row {
    u32 linkMax;
    bool links;
    s32 stoppedUpTo;  // requests 1..this stop
  } rows[] = {{11, true, 4}, {2, true, 3}, {0, true, 1}, {11, false, 1}};
  // The maximum counts the links followed, not the requests stopped. With 2, the stop of request 1
  // goes on to 2 and 3 and leaves 4 playing; with 0 it stays at 1. The last row allows 11 links
  // but does not ask for them, so again just request 1 stops.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.linkMax << " " << r.links);
    // Each row starts all five voices anew, because the row before left some of them idle. Voice 0
    // plays request 0, which is outside the chain and has to survive every row.
    for (u32 i = 0; i < 5; ++i) play(sound->getSeVoice(i), table, s32(i), 0);
    sound->setSeLinkMax(r.linkMax);
    sound->stopSeNow(table, 1, sSound::ANY_OWNER, r.links);
    for (s32 i = 0; i < 5; ++i)
      EXPECT_EQ(sound->getSeVoice(u32(i))->mState.load(), i >= 1 && i <= r.stoppedUpTo ? 0 : 1) << i;
  }
  sound->resetState();
  table->release();
}

TEST_F(SoundSystemTest, AStreamVoiceThatNeverStopsIsForcedIdleAfterTheBound) {
  sSound::cVoice* v = sound->getStreamVoice(1);
  play(v, nullptr, 4, 0, 1);
  // Nothing in this test brings the voice to idle, so the call waits until its bound runs out,
  // sets the state to 0 itself and counts that. The count is what tells a forced stop from an
  // ordinary one.
  sound->stopStreamNow(nullptr, 4, sSound::ANY_OWNER, false);
  EXPECT_EQ(v->mState.load(), 0);
  EXPECT_EQ(sound->getForcedStreamStops(), 1u);
  // An idle voice is not waited for.
  sound->stopAllStream();
  EXPECT_EQ(sound->getForcedStreamStops(), 1u);
}

TEST_F(SoundSystemTest, HeldResourcesAreCountedAndReleased) {
  cResource* curves = new rSoundRequest;
  rSoundEQ* eq = new rSoundEQ;
  sound->setSoundCurveSet(curves);
  sound->setEQ(eq);
  EXPECT_EQ(curves->getRefCount(), 2);
  // Setting the set that is already held must leave the count at 2. A plain extra reference would
  // give 3 and keep the resource alive after its users are done.
  sound->setSoundCurveSet(curves);
  EXPECT_EQ(curves->getRefCount(), 2);
  sound->stopAll();  // releases the curve and directional sets
  EXPECT_EQ(curves->getRefCount(), 1);
  EXPECT_EQ(sound->getSoundCurveSet(), nullptr);
  // stopAll() leaves the equalizer in place: its count stays at 2 until the system itself is
  // destroyed.
  EXPECT_EQ(eq->getRefCount(), 2);
  sound.reset();  // destruction releases the rest
  EXPECT_EQ(eq->getRefCount(), 1);
  curves->release();
  eq->release();
}

TEST_F(SoundSystemTest, ASecondSystemStaysInertAndTheFirstKeepsWorking) {
  // Built while the fixture's system exists. It does not take over sSound::get(), has no back end
  // and starts no threads, and a request made on it is ignored, so nothing waits in a ring that no
  // cycle would empty.
  sSound second;
  EXPECT_EQ(sSound::get(), sound.get());
  EXPECT_FALSE(second.isActive());
  EXPECT_EQ(second.getNativeSystem(), nullptr);
  EXPECT_EQ(second.getUpdateThread()->getRunState(), 0);
  EXPECT_EQ(second.getLoadThread()->getRunState(), 0);
  Results results;
  rSoundRequest* table = silentTable(2);
  second.requestSe(table, 1, 0, nullptr, 0, &Results::collect, results.word());
  EXPECT_EQ(second.getSeQueued(), 0u);
  sound->requestSe(table, 1, 0, nullptr, 0, &Results::collect, results.word());
  cycle();
  EXPECT_EQ(results.got.size(), 1u);
  table->release();
}

// ---- the whole road ----

u32 taskCount() {
  // Linux lists each thread of the process as a directory in /proc/self/task, so counting the
  // entries without "." and ".." gives the number of threads. The result is 0 when the directory
  // cannot be opened. Two readings are compared, so threads that were there before do not matter.
  u32 n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// Does by hand what the device and the two sound threads do in a running game: 5 ms pass, the sink
// renders 256 frames, then the update cycle and the load cycle run once. The function returns void
// because the ASSERT macros need that; a failed one leaves this helper but not the test that
// called it. The kind check has to come before the cast, which is valid for the manual sink alone.
void stepCycle(sSound* sound) {
  nativeStepClock(5);
  cAudioSink* sink = sound->getNativeSystem()->getSink();
  ASSERT_TRUE(sink && sink->getKind() == cAudioSink::KIND_MANUAL);
  f32 left[256], right[256];
  ASSERT_TRUE(static_cast<cManualAudioSink*>(sink)->render(256, left, right));
  sound->updateCycle();
  sound->loadCycle();
}

TEST(SoundSystemEndToEnd, TheGamesSystemFromItsClassRecordQueuesPausesResetsAndGoes) {
  // Everything it makes goes on every path out, the system first.
  SoundGlobals globals;
  // Clock, sink kind and thread choice are set before the system is made, so that it comes up on
  // the manual pump with both threads unstarted, as the run states below confirm.
  nativeSetManualClock(true, 1000);
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  sSound::setStartThreads(false);
  KxTestMainSystem::reset();
  std::unique_ptr<KxTestMainSystem> main(new KxTestMainSystem);
  // Read before the system is made, as the mark for the last check of the test.
  const u32 tasks = taskCount();
  // Declared before the system's own pointer and so destroyed after it, since locals go in reverse
  // order. An early exit from the test then still ends the system before the table's last
  // reference is given up.
  struct Table {
    rSoundRequest* p = nullptr;
    ~Table() {
      if (p) p->release();
    }
  } heldTable;
  std::unique_ptr<KxObject> made(sAppSound::DTI.newInstance());
  sSound* sound = kxCast<sSound>(made.get());
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sAppSound::get(), sound);
  const auto& options = sound->getNativeSystem()->getOptions();
  EXPECT_EQ(options.perVoiceBuses, 0);
  EXPECT_EQ(options.effectChains, 1);
  EXPECT_EQ(options.solo, 0);
  EXPECT_EQ(sound->getSeVoiceNum(), 12u);
  EXPECT_TRUE(sound->getNativeSystem()->isGraphRunning()) << "the graph starts on the manual pump";
  EXPECT_EQ(sound->getUpdateThread()->getRunState(), 0);
  EXPECT_EQ(sound->getLoadThread()->getRunState(), 0);
  EXPECT_STREQ(sound->getUpdateThread()->getName(), "sSound::UpdateThread");
  EXPECT_STREQ(sound->getLoadThread()->getName(), "sSound::LoadThread");

  // 129 records before the first cycle: 128 in queue order and one drop.
  Results seen;
  rSoundRequest* table = heldTable.p = silentTable(1000);
  auto request = [&](s32 i) { sound->requestSe(table, i, 0, nullptr, 0, &Results::collect, seen.word()); };
  for (s32 i = 0; i < 129; ++i) request(i);
  stepCycle(sound);
  ASSERT_EQ(seen.got.size(), 128u);
  for (s32 i = 0; i < 128; ++i) ASSERT_EQ(seen.got[size_t(i)].requestNo, i);
  EXPECT_EQ(sound->getSeDropCount(), 1u);
  EXPECT_EQ(table->getRefCount(), 1);

  // The main system pauses: the game frame passes it on, the cycle pauses
  // the playing voices at once.
  sSound::cVoice* voice = sound->getSeVoice(0);
  // The voice is made to look like a playing one by storing into it directly, because the silent
  // table never starts a real voice.
  voice->mpRequest.store(table);
  voice->mState.store(1);
  main->setPause(true);
  sound->update();
  stepCycle(sound);
  EXPECT_TRUE(sound->isPaused());
  EXPECT_EQ(voice->mPauseReasons, u32(sSound::PAUSE_BY_SYSTEM));
  EXPECT_EQ(voice->mState.load(), 2);
  EXPECT_EQ(voice->mCommand, 0);

  // A play queued during the pause is dropped at the next game frame, though
  // the pause ends right before it.
  request(900);
  main->setPause(false);
  sound->update();
  EXPECT_EQ(sound->getSeQueued(), 0u);
  // The dropped record gave its reference back although no result callback was made for it.
  EXPECT_EQ(table->getRefCount(), 1);
  stepCycle(sound);
  EXPECT_FALSE(sound->isPaused());
  EXPECT_EQ(voice->mPauseReasons, 0u);
  EXPECT_EQ(seen.got.size(), 128u) << "the paused play never reached processing";
  request(901);
  sound->update();
  stepCycle(sound);
  EXPECT_EQ(seen.got.back().requestNo, 901);

  // A voice holding a native voice's handle: reset gives it back.
  sSound::cVoice* held = sound->getSeVoice(3);
  // The handle is taken for one channel and attached by hand, so both ends of the link are set.
  // The reset has to clear the voice's pointer and the handle's pointer alike; with one left, a
  // handle given out again would still lead to its old voice.
  held->mChannels = 1;
  sSound::NativeSystemApple::VoiceHandle* handle = sound->getNativeSystem()->acquireVoiceHandle(0, 3, held);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(handle->attach(held));
  held->mState.store(1);
  EXPECT_EQ(held->mpHandle, handle);
  sound->reset();
  EXPECT_EQ(held->mpHandle, nullptr);
  EXPECT_EQ(handle->getNative(), nullptr);
  EXPECT_EQ(held->mState.load(), 0);
  EXPECT_EQ(voice->mState.load(), 0);
  for (const auto& v : sound->getNativeSystem()->getGraph()->voices) EXPECT_TRUE(v.mFree.load());

  made.reset();
  EXPECT_EQ(sSound::get(), nullptr);
  EXPECT_EQ(taskCount(), tasks) << "no sound thread is left";
}

// The real threads: writers on two threads and an update hook queue at once,
// while the game thread runs frames and, later, resizes the ring. Each play
// carries its writer's sequence number in its result word.
struct ThreadedSeen {
  // Starting at -1 lets sequence number 0 pass as the first one, since a number must be greater
  // than the last seen. The array is plain because the callbacks that write it run on the update
  // thread; the other two fields are atomic.
  s64 last[4] = {-1, -1, -1, -1};
  std::atomic<bool> ordered{true};
  std::atomic<u32> results{0};
};
ThreadedSeen* gThreadedSeen = nullptr;  // the running test's, set by its fixture

// The result word carries the sequence number here, so the shared state is reached through the
// global pointer. A number must exceed its writer's last one but need not follow it directly,
// because dropped records leave gaps: 5 and then 9 is in order, 9 and then 9 or 5 is not. Owners
// are kept apart, as nothing fixes the order between two writers.
void threadedResult(const sSound::PlayResult* r) {
  ThreadedSeen& s = *gThreadedSeen;
  if (r->owner < 4) {
    if (s64(r->word) <= s.last[r->owner]) s.ordered = false;
    s.last[r->owner] = s64(r->word);
  }
  s.results.fetch_add(1, std::memory_order_acq_rel);
}

// Queues one record per call, as owner 3, until the limit is reached. The counter is written by
// this hook alone, so its own read can be relaxed.
struct HookWriter {
  sSound* sound;
  rSoundRequest* table;
  std::atomic<s32> next{0};
  s32 limit;
  static void run(void* self) {
    auto* h = static_cast<HookWriter*>(self);
    const s32 n = h->next.load(std::memory_order_relaxed);
    if (n >= h->limit) return;
    h->sound->requestSe(h->table, 0, 3, nullptr, 0, &threadedResult, u64(n));
    // Stored after the request, so a thread that reads the limit here knows that the last record
    // has already been queued or counted as dropped.
    h->next.store(n + 1, std::memory_order_release);
  }
};

// Result callbacks and the voice-start hook run on the update thread under
// the sound lock; what they queue takes only a ring's lock, so they go on
// while the game thread runs its frames, which take the sound lock too.
struct CallbackChain {
  sSound* sound;
  rSoundRequest* table;
  rSoundBank* bank;
  std::atomic<u32> results{0}, starts{0};
  static constexpr u32 kResults = 300, kStarts = 60;

  static void result(const sSound::PlayResult* r) {
    auto* self = reinterpret_cast<CallbackChain*>(r->word);
    // fetch_add gives the count before the addition, hence the + 1. The 300th result queues
    // nothing, and since one request starts the chain with at most one follower per result, the
    // count stops at exactly 300.
    if (self->results.fetch_add(1) + 1 < kResults)
      self->sound->requestSe(self->table, 0, 1, nullptr, 0, &result, r->word);
  }
  static void started(sSound::cVoice*, u64 word) {
    auto* self = reinterpret_cast<CallbackChain*>(word);
    const u32 n = self->starts.fetch_add(1) + 1;
    // Each start stops the notes before it and plays the next.
    self->sound->stopSe(nullptr, -1, 2, false);
    // The same bound for the notes: start 60 queues no more, so the test can wait for an exact
    // number.
    if (n < kStarts) self->sound->requestNote(self->bank, 1, 0, 64, 10, 2, 100, 0.0f, 0.0f, 60, 0);
  }
};

// What the threads call lives in the fixture, so the system (ended in
// TearDown) never outlives it, on any path out of the test.
class SoundSystemThreads : public SoundSystemRoad<> {
 protected:
  void SetUp() override {
    SoundSystemRoad<>::SetUp();
    gThreadedSeen = &seen;
  }
  void TearDown() override {
    // The base class ends the system first. Until then a callback may still go through
    // gThreadedSeen, so clearing the pointer or releasing the tables earlier would pull them from
    // under the update thread.
    SoundSystemRoad<>::TearDown();
    gThreadedSeen = nullptr;
    // Null when a test stopped before it made the table.
    if (table) table->release();
    if (bank) bank->release();
  }
  ThreadedSeen seen;
  std::unique_ptr<HookWriter> hook;
  std::unique_ptr<CallbackChain> chain;
  rSoundRequest* table = nullptr;
  rSoundBank* bank = nullptr;
};

TEST_F(SoundSystemThreads, WritersOnTwoThreadsAndAnUpdateHookMeetTheUpdateThread) {
  constexpr s32 kEach = 3000;
  ASSERT_TRUE(restartWithThreads());
  sSound* s = sound.get();
  table = silentTable(1);
  hook.reset(new HookWriter{s, table, {0}, 200});
  ASSERT_TRUE(s->addUpdateHook(hook.get(), &HookWriter::run));

  // The table is a member of the fixture, so it is copied into the lambda by name instead of being
  // reached through this. The yield after every 64 records gives the update thread a chance to
  // empty the ring between bursts.
  auto writer = [s, t = table](u64 owner, s32 from, s32 count) {
    for (s32 i = from; i < from + count; ++i) {
      s->requestSe(t, 0, owner, nullptr, 0, &threadedResult, u64(i));
      if (i % 64 == 63) std::this_thread::yield();
    }
  };
  {
    std::thread a(writer, 1, 0, kEach), b(writer, 2, 0, kEach);
    for (int f = 0; f < 200; ++f) s->update();
    a.join();
    b.join();
  }
  // Every record was carried out or counted as dropped.
  const u32 total = 2 * kEach + 200;
  ASSERT_TRUE(kxWaitUntil([&] {
    return hook->next.load() == 200 && seen.results.load() + s->getSeDropCount() == total;
  }, 20000));

  // Resizes on the game thread against the same writers: no deadlock.
  {
    // The numbers go on from 3000, so the order check also holds across the two rounds. The total
    // is not checked again, because a resize throws records away without counting them as results
    // or drops.
    std::thread a(writer, 1, kEach, kEach), b(writer, 2, kEach, kEach);
    for (u32 capacity : {64u, 256u, 128u}) {
      s->setSeEntryNum(capacity);
      s->update();
    }
    a.join();
    b.join();
  }
  // Ends the update thread before the flag is read, so no callback can still change it.
  sound.reset();
  EXPECT_TRUE(seen.ordered) << "each writer's records arrive in its own order";
}

TEST_F(SoundSystemThreads, CallbacksAndTheVoiceStartHookQueueFromTheUpdateThread) {
  ASSERT_TRUE(restartWithThreads(cAudioSink::KIND_NONE));
  kxtest::SbkrBuilder b;
  kxtest::SbkrEntry e;
  // The bank holds one entry with id 1, the number that both requestNote() calls name.
  e.id = 1;
  kxtest::SbkrRegion tone;
  tone.tone = 1;
  e.regions = {tone};
  b.entries = {e};
  std::vector<u8> bytes = b.build();
  bank = new rSoundBank;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(bank->load(&in));
  table = silentTable(1);
  // Made after the restart and after both resources, because the chain keeps plain pointers to all
  // three.
  chain.reset(new CallbackChain{sound.get(), table, bank});
  const u64 word = reinterpret_cast<u64>(chain.get());
  {
    // The hook is a plain field: set it before the first note is queued.
    NativeScopedLock hold(sound->getSoundLock());
    sound->setVoiceStartHook(&CallbackChain::started, word);
  }
  // One request and one note set the two chains going; from here on the callbacks queue the rest
  // themselves.
  sound->requestSe(table, 0, 1, nullptr, 0, &CallbackChain::result, word);
  sound->requestNote(bank, 1, 0, 64, 10, 2, 100, 0.0f, 0.0f, 60, 0);
  EXPECT_TRUE(kxWaitUntil([&] {
    // Frames run inside the wait, so the game thread keeps taking the sound lock while the
    // callbacks queue under it. A callback that needed a lock held by the game thread would show
    // up here as a wait that runs out.
    sound->update();
    return chain->results.load() == CallbackChain::kResults && chain->starts.load() == CallbackChain::kStarts;
  }, 20000));
}

}  // namespace
