// Request processing on the stepped road: request tables and banks made by
// the builders are loaded through the resource manager, records are queued
// through the public request calls, the sound system's update cycle carries
// them out, and the tests read the result records, the voices and the pump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/sound/cSeVoice.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/engine/sound/StreamFixture.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace {

using kxtest::SbkrBuilder;
using kxtest::SbkrEntry;
using kxtest::SbkrRegion;
using kxtest::SrqrBuilder;
using kxtest::SrqrEntry;

// What the plays' result callbacks were told, in order.
struct Results {
  struct Got {
    s32 requestNo, status;
    bool operator==(const Got& o) const { return requestNo == o.requestNo && status == o.status; }
  };
  std::vector<Got> got;
  static void collect(const sSound::PlayResult* r) {
    reinterpret_cast<Results*>(r->word)->got.push_back({r->requestNo, r->status});
  }
  u64 word() { return reinterpret_cast<u64>(this); }
};

void PrintTo(const Results::Got& g, std::ostream* os) { *os << "{" << g.requestNo << ", " << g.status << "}"; }

// A 1 kHz sine in IMA4 at 44.1 kHz.
std::vector<u8> sineFile(u32 frames) {
  kxtest::CafBuilder b;
  b.sampleRate = 44100.0;
  b.channels = 1;
  b.samples.resize(frames);
  for (u32 i = 0; i < frames; ++i) b.samples[i] = s16(std::lround(16000.0 * std::sin(6.283185307 * 1000.0 * i / 44100.0)));
  return b.build();
}

SbkrRegion toneRegion() {
  SbkrRegion r;
  r.tone = 1;
  r.pan = 0;
  return r;
}

SrqrEntry entry(u16 number, u16 bankEntry, s16 next = -1) {
  SrqrEntry e;
  e.requestNumber = number;
  e.bankEntryId = bankEntry;
  e.bankIndex = 0;
  e.next = next;
  e.priority = 10;
  e.voiceLimit = 0;
  return e;
}

class RequestRoad : public SoundSystemRoad<KxResourceFixture> {
 protected:
  void TearDown() override {
    if (sound) sound->resetState();
    if (table) table->release();
    SoundSystemRoad<KxResourceFixture>::TearDown();
  }

  // The bank goes to "se\bank", the table naming it to "se\table"; the
  // table loads the bank through the resource manager.
  rSoundRequest* loadTable(SrqrBuilder t, SbkrBuilder bank) {
    if (!writeResource("se/bank.sbkr", kxtest::text(bank.build()))) return nullptr;
    t.bankPaths = {"se\\bank"};
    if (!writeResource("se/table.srqr", kxtest::text(t.build()))) return nullptr;
    table = static_cast<rSoundRequest*>(
        mpManager->requestResource(&rSoundRequest::DTI, "se\\table", sResource::REQUEST_NOW));
    return table;
  }

  sSound::cSeVoice* voice(u32 i) const { return static_cast<sSound::cSeVoice*>(sound->getSeVoice(i)); }
  // The voices in use for a request number, in index order.
  std::vector<sSound::cSeVoice*> voicesOf(s32 no) const {
    std::vector<sSound::cSeVoice*> out;
    for (u32 i = 0; i < sound->getSeVoiceNum(); ++i)
      if (voice(i)->mState.load() != 0 && voice(i)->mRequestNo.load() == no) out.push_back(voice(i));
    return out;
  }
  void play(s32 no, u64 owner = 7) { sound->requestSe(table, no, owner, nullptr, 0, &Results::collect, results.word()); }
  void playAt(s32 no, f32 x, u64 owner = 7) {
    sound->requestSePos(table, no, owner, KxVector3(x, 0.0f, 0.0f), nullptr, 0, &Results::collect, results.word());
  }
  // A set-parameter record of code `code` with a 32-bit value.
  void param(s32 no, s32 code, u32 value, bool links, u64 owner = 7) {
    sSound::Params p;
    std::memset(&p, 0, sizeof p);
    p.u = value;
    sound->pushRequest(table, no, owner, sSound::KIND_PARAM, code, &p, nullptr, 0, links, 0, nullptr, nullptr, 0);
  }
  // Cycles until the queued records have been carried out: a cycle right
  // after a voice took a bus waits for the graph and processes nothing.
  void drain() {
    for (int i = 0; i < 8 && sound->getSeQueued() + sound->getStreamQueued() > 0; ++i) cycle();
  }
  f32 peak() {
    f32 left[256], right[256];
    EXPECT_TRUE(manualPump()->render(256, left, right));
    f32 p = 0.0f;
    for (f32 x : left) p = std::max(p, std::fabs(x));
    return p;
  }

  rSoundRequest* table = nullptr;
  Results results;
};

}  // namespace

// ---------------------------------------------------------------------------
// End to end

TEST_F(RequestRoad, ADelayedPlayStartsAfterItsDelayAndAChainedEntryPlaysTheSecondRegion) {
  ASSERT_TRUE(writeResource("se/sine.ima", kxtest::text(sineFile(44100))));
  SbkrBuilder bank;
  SbkrEntry sine, tone;
  sine.id = 1;
  SbkrRegion sampled;
  sampled.path = "se\\sine";
  sampled.classId = rSoundSourceIMA::DTI.getId();
  sampled.pan = 0;
  sine.regions = {sampled};
  tone.id = 2;
  tone.regions = {toneRegion()};
  bank.entries = {sine, tone};
  SrqrBuilder t;
  SrqrEntry delayed = entry(1, 1);
  delayed.delay = 40;
  t.entries = {delayed, entry(2, 1, 3), entry(3, 2)};
  ASSERT_NE(loadTable(t, bank), nullptr);
  ASSERT_NE(table->findEntry(1)->pBank, nullptr);
  ASSERT_TRUE(table->findEntry(1)->pBank->getRegion(0)->pSource->isLoaded());

  play(1);
  cycle();
  ASSERT_EQ(results.got, (std::vector<Results::Got>{{1, sSound::PLAY_STARTED}}));
  sSound::cSeVoice* v = voicesOf(1).at(0);
  EXPECT_EQ(v->mStartDelay, 40u);
  for (u32 ms = 5; ms < 40; ms += 5) {
    EXPECT_FALSE(v->isOutputStarted()) << ms;
    EXPECT_EQ(peak(), 0.0f) << ms;
    cycle();
  }
  cycle();
  cycle();
  ASSERT_TRUE(v->isOutputStarted());
  cycle();
  EXPECT_GT(peak(), 0.1f) << "the sine sounds once the delay has passed";

  // 2 chains to 3, whose bank entry plays the bank's second region.
  play(2);
  cycle();
  EXPECT_EQ(results.got.back(), (Results::Got{2, sSound::PLAY_STARTED}));
  ASSERT_EQ(voicesOf(3).size(), 1u);
  EXPECT_EQ(voicesOf(3)[0]->getRegion(), table->findEntry(3)->pBank->getRegion(1));
  EXPECT_EQ(voicesOf(3)[0]->getToneKind(), 1u);
  EXPECT_EQ(voicesOf(2).size(), 1u);
}

TEST_F(StreamRoad, AStreamEntryWithAFadeInRisesFromSilenceOverItsFadeTime) {
  kxtest::StqrBuilder t = defaultTable();
  t.entries[0].fadeTime = 200;
  t.entries[0].volume = -6.0f;
  ASSERT_NE(loadTable(t), nullptr);
  std::vector<sSound::PlayResult> got;
  struct Collect {
    static void result(const sSound::PlayResult* r) {
      reinterpret_cast<std::vector<sSound::PlayResult>*>(r->word)->push_back(*r);
    }
  };
  sound->requestStream(table, 0, 7, nullptr, 0, &Collect::result, reinterpret_cast<u64>(&got));
  step();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].status, sSound::PLAY_STARTED);
  sSound::cStreamVoice* v = voice(0);
  EXPECT_EQ(v->getStreamFade(), sSound::cStreamVoice::FADE_IN);
  ASSERT_TRUE(untilStarted(v));
  const f32 target = sSound::decibelToLinear(-6.0f);
  // From the output start the level rises by target / 200 per millisecond
  // of the voice's updates, which may lag a cycle behind the clock.
  f32 last = v->mVolume;
  EXPECT_LT(last, target * 0.1f);
  for (u32 i = 1; i <= 10; ++i) {
    step();
    EXPECT_GE(v->mVolume, last);
    EXPECT_LE(v->mVolume, target * f32(i) * 5.0f / 200.0f + 1e-5f);
    EXPECT_GE(v->mVolume, target * f32(i - 1) * 5.0f / 200.0f - 1e-5f);
    last = v->mVolume;
  }
  steps(40);
  EXPECT_FLOAT_EQ(v->mVolume, target);
  EXPECT_EQ(v->getStreamFade(), 0);
}

// ---------------------------------------------------------------------------
// The plays' edge cases

TEST_F(RequestRoad, PlaysOfTheEdgeCasesReportAndSetUpAsTheTablesSay) {
  SbkrBuilder bank;
  SbkrEntry one, two;
  one.id = 1;
  one.regions = {toneRegion()};
  two.id = 2;
  two.regions = {toneRegion(), toneRegion()};  // weight 0: both start
  bank.entries = {one, two};
  SrqrBuilder t;
  for (u16 n : {1, 2}) {  // one group of two voices at priority 5; rule 0 and 1
    SrqrEntry e = entry(n, 1);
    e.limitScope = 1;
    e.limitKey1 = 4;
    e.priority = 5;
    e.voiceLimit = 2;
    e.equalPriority = n == 2;
    t.entries.push_back(e);
  }
  t.entries.push_back(entry(3, 1, 3));  // a chain to itself
  t.entries.push_back(entry(4, 1, 5));  // 4 -> 5 -> 6
  t.entries.push_back(entry(5, 1, 6));
  t.entries.push_back(entry(6, 1));
  SrqrEntry held = entry(7, 2);
  held.holdTime = 500;
  t.entries.push_back(held);
  t.entries.push_back(entry(8, 1, 9));  // 8 -> 9
  t.entries.push_back(entry(9, 1));
  SrqrEntry pitched = entry(10, 1);
  pitched.pitch = 100;
  t.entries.push_back(pitched);
  ASSERT_NE(loadTable(t, bank), nullptr);

  using Got = Results::Got;
  s32 base = 0;
  struct Row {
    const char* name;
    std::function<void()> queue;  // queued before one cycle
    std::vector<Got> reported;
    std::function<void()> check;
  } rows[] = {
      {"limit 2 at priority 5, rule 0: refused",
       [&] {
         play(1);
         play(1);
         drain();
         play(1);
       },
       {{1, 0}, {1, 0}, {1, sSound::PLAY_LIMIT}},
       [&] { EXPECT_EQ(voicesOf(1).size(), 2u); }},
      {"limit 2 at priority 5, rule 1: the older of two equals gives way",
       [&] {
         base = s32(sound->getSerial());
         play(2);
         play(2);
         drain();
         play(2);
       },
       {{2, 0}, {2, 0}, {2, 0}},
       [&] {
         std::vector<sSound::cSeVoice*> v = voicesOf(2);
         ASSERT_EQ(v.size(), 2u);
         EXPECT_EQ(v[0]->mStartNo.load() + v[1]->mStartNo.load(), 2 * base + 3) << "the oldest went";
       }},
      {"limit 2 at priority 5, rule 1: the farther gives way before the older",
       [&] {
         playAt(2, 1.0f);
         playAt(2, 9.0f);
         drain();
         playAt(2, 2.0f);
       },
       {{2, 0}, {2, 0}, {2, 0}},
       [&] {
         std::vector<sSound::cSeVoice*> v = voicesOf(2);
         ASSERT_EQ(v.size(), 2u);
         for (sSound::cSeVoice* x : v) EXPECT_NE(x->mDistance, 9.0f);
       }},
      {"a chain to itself plays once", [&] { play(3); }, {{3, 0}}, [&] { EXPECT_EQ(voicesOf(3).size(), 1u); }},
      {"three chained entries with link maximum 1 play two",
       [&] {
         sound->setSeLinkMax(1);
         play(4);
       },
       {{4, 0}, {4, 0}},
       [&] {
         EXPECT_EQ(voicesOf(4).size() + voicesOf(5).size(), 2u);
         EXPECT_TRUE(voicesOf(6).empty());
         sound->setSeLinkMax(11);
       }},
      {"a priority override without keep reaches the first entry only",
       [&] {
         param(8, 18, 50, false);
         play(8);
       },
       {{8, 0}, {8, 0}},
       [&] {
         EXPECT_EQ(voicesOf(8).at(0)->mPriority, 50u);
         EXPECT_EQ(voicesOf(9).at(0)->mPriority, 10u);
       }},
      {"a priority override with keep reaches every entry",
       [&] {
         param(8, 18, 50, true);
         play(8);
       },
       {{8, 0}, {8, 0}},
       [&] {
         EXPECT_EQ(voicesOf(8).at(0)->mPriority, 50u);
         EXPECT_EQ(voicesOf(9).at(0)->mPriority, 50u);
       }},
      {"two regions of one entry: the hold time passes over the first one's voice",
       [&] { play(7); },
       {{7, 0}, {7, 0}},
       [&] {
         ASSERT_EQ(voicesOf(7).size(), 2u);
         EXPECT_NE(voicesOf(7)[0]->getRegion(), voicesOf(7)[1]->getRegion());
       }},
      {"a second play inside the hold time is refused", [&] {
         play(7);
         drain();
         play(7);
       },
       {{7, 0}, {7, 0}, {7, sSound::PLAY_HOLD}},
       [&] { EXPECT_EQ(voicesOf(7).size(), 2u); }},
      {"a set-parameter record after its play reaches the voice before it starts, once",
       [&] {
         play(10);
         sound->addSePitch(table, 10, 7, false, 50);
       },
       {{10, 0}},
       [&] { EXPECT_EQ(voicesOf(10).at(0)->mPitchOffset, 150); }},
      {"a number without an entry reports nothing", [&] { play(99); }, {}, [&] {
         for (u32 i = 0; i < sound->getSeVoiceNum(); ++i) EXPECT_EQ(voice(i)->mState.load(), 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    results.got.clear();
    row.queue();
    drain();
    EXPECT_EQ(results.got, row.reported);
    row.check();
    sound->stopAllSe();
  }
}
