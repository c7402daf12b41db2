// Request processing on the stepped road: request tables and banks made by
// the builders are loaded through the resource manager, records are queued
// through the public request calls, the sound system's update cycle carries
// them out, and the tests read the result records, the voices and the pump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/framework/uCoord.h"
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

TEST_F(RequestRoad, EveryRefusalReachesTheResultCallbackWithItsStatus) {
  ASSERT_TRUE(writeResource("se/sine.ima", kxtest::text(sineFile(4410))));
  SbkrBuilder bank;
  SbkrEntry tone, disabled, silent, sampled, retrigger;
  tone.id = 1;
  tone.regions = {toneRegion()};
  disabled.id = 2;
  SbkrRegion off = toneRegion();
  off.flags2 = rSoundBank::REGION2_DISABLED;
  disabled.regions = {off, toneRegion()};
  silent.id = 3;
  silent.regions = {SbkrRegion{}};  // neither a source nor a tone
  sampled.id = 4;
  SbkrRegion source;
  source.path = "se\\sine";
  source.classId = rSoundSourceIMA::DTI.getId();
  sampled.regions = {source};
  retrigger.id = 5;
  SbkrRegion fixed = toneRegion();
  fixed.flags = rSoundBank::REGION_FIXED_KEY;
  fixed.retrigger = 100;
  retrigger.regions = {fixed};
  bank.entries = {tone, disabled, silent, sampled, retrigger};
  SrqrBuilder t;
  SrqrEntry noBank = entry(1, 1);
  noBank.bankIndex = -1;
  t.entries = {noBank, entry(2, 9), entry(3, 2), entry(4, 3), entry(5, 4), entry(6, 5)};
  SrqrEntry strong = entry(7, 1), weak = entry(8, 1);
  strong.priority = 20;
  weak.priority = 5;
  t.entries.push_back(strong);
  t.entries.push_back(weak);
  ASSERT_NE(loadTable(t, bank), nullptr);
  rSoundSource* loading = table->findEntry(5)->pBank->getRegion(4)->pSource;
  ASSERT_NE(loading, nullptr);

  using Got = Results::Got;
  struct Row {
    const char* name;
    std::function<void()> queue;
    std::vector<Got> reported;
  } rows[] = {
      {"no bank", [&] { play(1); }, {{1, sSound::PLAY_NO_BANK}}},
      {"no bank entry", [&] { play(2); }, {{2, sSound::PLAY_NO_BANK_ENTRY}}},
      {"a bank entry id override finds the entry", [&] {
         param(2, 21, 1, false);
         play(2);
       },
       {{2, sSound::PLAY_STARTED}}},
      {"an override below -1 is none", [&] {
         param(2, 21, u32(-5), false);
         play(2);
       },
       {{2, sSound::PLAY_NO_BANK_ENTRY}}},
      {"a disabled region is skipped for the next", [&] { play(3); },
       {{3, sSound::PLAY_REGION_DISABLED}, {3, sSound::PLAY_STARTED}}},
      {"neither source nor tone", [&] { play(4); }, {{4, sSound::PLAY_NO_SOURCE}}},
      {"a source still loading", [&] {
         loading->removeState(cResource::STATE_LOADED);
         play(5);
       },
       {{5, sSound::PLAY_NOT_LOADED}}},
      {"inside the retrigger interval", [&] {
         loading->addState(cResource::STATE_LOADED);
         play(6);
         drain();
         play(6);
       },
       {{6, sSound::PLAY_STARTED}, {6, sSound::PLAY_RETRIGGER}}},
      {"no voice to take from a stronger one", [&] {
         sound->setSeVoiceNum(1);
         play(7);
         drain();
         play(8);
       },
       {{7, sSound::PLAY_STARTED}, {8, sSound::PLAY_NO_VOICE}}},
      {"a weaker voice is taken", [&] {
         play(8);
         drain();
         play(7);
       },
       {{8, sSound::PLAY_STARTED}, {7, sSound::PLAY_STARTED}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    results.got.clear();
    row.queue();
    drain();
    EXPECT_EQ(results.got, row.reported);
    sound->stopAllSe();
  }
  EXPECT_EQ(voicesOf(7).size(), 0u);
}

// A limit block (code 20) replaces the entry's group values for the play,
// with its clamps; a second play of the same group then meets the limit.
TEST_F(RequestRoad, ALimitBlockOverrideGroupsAndLimitsThePlay) {
  SbkrBuilder bank;
  SbkrEntry tone;
  tone.id = 1;
  tone.regions = {toneRegion()};
  bank.entries = {tone};
  SrqrBuilder t;
  t.entries = {entry(1, 1)};
  ASSERT_NE(loadTable(t, bank), nullptr);
  auto block = [&](s16 key1, s16 key2, u16 hold, u8 scope, u8 limit, s8 priority) {
    sSound::Params p;
    std::memset(&p, 0, sizeof p);
    const s16 keys[3] = {key1, key2, -2};
    std::memcpy(p.raw, keys, 6);
    std::memcpy(p.raw + 6, &hold, 2);
    p.raw[8] = scope;
    p.raw[9] = limit;
    p.raw[10] = u8(priority);
    p.raw[11] = 7;  // any non-zero rule is 1
    sound->pushRequest(table, 1, 7, sSound::KIND_PARAM, 20, &p, nullptr, 0, 0, 0, nullptr, nullptr, 0);
  };
  block(300, -9, 0x7000, 9, 1, -3);
  play(1);
  drain();
  ASSERT_EQ(voicesOf(1).size(), 1u);
  sSound::cSeVoice* v = voicesOf(1)[0];
  EXPECT_EQ(v->mLimitKey[0], 255);
  EXPECT_EQ(v->mLimitKey[1], -1);
  EXPECT_EQ(v->mLimitKey[2], -1) << "the marker keeps the entry's key";
  EXPECT_EQ(v->mHoldTime, 0x3FFFu);
  EXPECT_EQ(v->mLimitScope, 3u);
  EXPECT_EQ(v->mVoiceLimit, 1u);
  EXPECT_EQ(v->mPriority, 127u) << "a negative priority is 127";
  EXPECT_EQ(v->mEqualPriorityRule, 1u);
  // The same block again: the group of scope 3 holds that voice, inside its hold time.
  results.got.clear();
  block(300, -9, 0, 9, 1, 5);
  play(1);
  drain();
  EXPECT_EQ(results.got, (std::vector<Results::Got>{{1, sSound::PLAY_HOLD}}));
  // Without the override the entry's own group (scope 0) is the table, the
  // keys and the owner: another owner's play is not held.
  results.got.clear();
  play(1, 8);
  drain();
  EXPECT_EQ(results.got, (std::vector<Results::Got>{{1, sSound::PLAY_STARTED}}));
}

// Records that reach playing voices: entry 1 (an enveloped tone with a
// release) and entry 2 (a plain tone) chain to each other, 1 -> 2 -> 1.
TEST_F(RequestRoad, RecordsReachTheVoicesTheyNameAndFollowTheChainOnce) {
  SbkrBuilder bank;
  SbkrEntry enveloped, plain;
  enveloped.id = 1;
  SbkrRegion r = toneRegion();
  r.flags = rSoundBank::REGION_AMP_ENVELOPE;
  r.blockBytes[52 - 0] = 127;  // full sustain
  r.blockBytes[42] = 50;       // a release of 50 ms
  enveloped.regions = {r};
  plain.id = 2;
  plain.regions = {toneRegion()};
  bank.entries = {enveloped, plain};
  SrqrBuilder t;
  t.entries = {entry(1, 1, 2), entry(2, 2, 1)};
  ASSERT_NE(loadTable(t, bank), nullptr);

  sound->setSeLinkMax(100000);
  EXPECT_EQ(sound->getSeLinkMax(), sSound::LINK_MAX);
  sound->setPropertyU32("StreamLinkMax", 9999);
  EXPECT_EQ(sound->getStreamLinkMax(), sSound::LINK_MAX);

  auto fade = [&](s32 no, s32 kind, s32 sub, u32 ms, f32 volume) {
    sSound::Params p;
    std::memset(&p, 0, sizeof p);
    p.fade.ms = ms;
    p.fade.volume = volume;
    sound->pushRequest(table, no, 7, kind, sub, &p, nullptr, 0, 0, 0, nullptr, nullptr, 0);
  };
  sSound::cSeVoice* a = nullptr;
  sSound::cSeVoice* b = nullptr;
  struct Row {
    const char* name;
    std::function<void()> queue;
    u32 ms;  // clock run on after the records were carried out
    std::function<void()> check;
  } rows[] = {
      {"stop without links", [&] { sound->stopSe(table, 1, 7, false); }, 0,
       [&] {
         EXPECT_EQ(a->mState.load(), 0);
         EXPECT_EQ(b->mState.load(), 1);
       }},
      {"stop with links reaches 2 and not 1 again", [&] { sound->stopSe(table, 1, 7, true); }, 0,
       [&] {
         EXPECT_EQ(a->mState.load(), 0);
         EXPECT_EQ(b->mState.load(), 0);
       }},
      {"another owner's stop names nothing", [&] { sound->stopSe(table, -1, 8, true); }, 0,
       [&] {
         EXPECT_EQ(a->mState.load(), 1);
         EXPECT_EQ(b->mState.load(), 1);
       }},
      {"a release enters the envelope's release; a voice without one stops",
       [&] { sound->releaseSe(table, -1, 7, false); }, 0,
       [&] {
         EXPECT_EQ(a->mState.load(), 1);
         EXPECT_TRUE(a->isInRelease());
         EXPECT_EQ(b->mState.load(), 0);
       }},
      {"the enveloped release ends the voice after its time", [&] { sound->releaseSe(table, 1, 7, false); }, 60,
       [&] { EXPECT_EQ(a->mState.load(), 0); }},
      {"a release over 0 ms is a stop", [&] { sound->releaseSeTime(table, 1, 7, false, 0); }, 0,
       [&] { EXPECT_EQ(a->mState.load(), 0); }},
      {"a release over a time takes that time", [&] { sound->releaseSeTime(table, 1, 7, false, 200); }, 100,
       [&] {
         EXPECT_EQ(a->mRelease, 200u);
         EXPECT_EQ(a->mState.load(), 1);
         EXPECT_NEAR(a->getAmpLevel(), 0.5f, 0.05f);
       }},
      {"a pause at once and its mark", [&] { sound->pauseSe(table, 1, 7, true); }, 0,
       [&] {
         EXPECT_EQ(a->mState.load(), 2);
         EXPECT_EQ(b->mState.load(), 2);
         EXPECT_EQ(a->mPauseReasons, u32(sSound::PAUSE_BY_REQUEST));
         EXPECT_EQ(a->mPauseFadeLevel, 0.0f);
       }},
      {"a resume after a pause in the same batch cancels it",
       [&] {
         sound->pauseSe(table, 1, 7, false);
         sound->resumeSe(table, 1, 7, false);
       },
       0,
       [&] {
         EXPECT_EQ(a->mState.load(), 1);
         EXPECT_EQ(a->mPauseReasons, 0u);
         EXPECT_EQ(a->mPauseFadeLevel, 1.0f);
       }},
      {"a pause over 100 ms falls first", [&] { fade(1, sSound::KIND_PAUSE, -1, 100, 0.0f); }, 50,
       [&] {
         EXPECT_EQ(a->mState.load(), 1);
         // 50 ms and the processing cycle's own step or two.
         EXPECT_GT(a->mPauseFadeLevel, 0.35f);
         EXPECT_LT(a->mPauseFadeLevel, 0.55f);
       }},
      {"and pauses when it reaches 0", [&] { fade(1, sSound::KIND_PAUSE, -1, 100, 0.0f); }, 120,
       [&] {
         EXPECT_EQ(a->mState.load(), 2);
         EXPECT_EQ(a->mPauseReasons, u32(sSound::PAUSE_BY_REQUEST));
       }},
      {"a set parameter reaches a playing voice", [&] { sound->setSeVolume(table, 2, 7, false, 0.25f); }, 0,
       [&] {
         EXPECT_EQ(b->mVolumeFactor, 0.25f);
         EXPECT_EQ(a->mVolumeFactor, 1.0f);
       }},
      {"a volume fade to an absolute level", [&] { fade(2, sSound::KIND_FADE, 1, 100, 0.5f); }, 50,
       [&] {
         EXPECT_NEAR(b->mVolume, 0.75f, 0.06f);
         EXPECT_EQ(a->mVolume, 1.0f);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sound->stopAllSe();
    results.got.clear();
    play(1);
    drain();
    cycle();
    // 1 -> 2 -> 1 plays two voices: the chain ends where it comes back.
    ASSERT_EQ(results.got, (std::vector<Results::Got>{{1, 0}, {1, 0}}));
    ASSERT_EQ(voicesOf(1).size(), 1u);
    ASSERT_EQ(voicesOf(2).size(), 1u);
    a = voicesOf(1)[0];
    b = voicesOf(2)[0];
    ASSERT_TRUE(a->isOutputStarted());
    row.queue();
    drain();
    for (u32 ms = 0; ms < row.ms; ms += 5) cycle();
    row.check();
  }
}

// A note names one region of a bank; what cannot play is ignored silently.
TEST_F(RequestRoad, ANoteSetsUpItsRegionAndIgnoresWhatCannotPlay) {
  SbkrBuilder bank;
  SbkrEntry tone;
  tone.id = 3;
  SbkrRegion off = toneRegion();
  off.flags2 = rSoundBank::REGION2_DISABLED;
  tone.regions = {toneRegion(), off};
  bank.entries = {tone};
  SrqrBuilder t;
  t.entries = {entry(1, 3)};
  ASSERT_NE(loadTable(t, bank), nullptr);
  rSoundBank* b = table->findEntry(1)->pBank;
  const s32 held = b->getRefCount();
  struct Row {
    u16 entryId, region;
    bool plays;
  } rows[] = {{3, 0, true}, {3, 1, false}, {4, 0, false}, {3, 9, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.entryId << " " << row.region);
    sound->stopAllSe();
    sound->requestNote(b, row.entryId, row.region, 20, 30, 5, 100, -6.0f, 250.7f, 62, 3);
    EXPECT_EQ(b->getRefCount(), held + 1) << "the queued note holds its bank";
    drain();
    std::vector<sSound::cSeVoice*> v = voicesOf(62);
    ASSERT_EQ(v.size(), row.plays ? 1u : 0u);
    if (!row.plays) continue;
    EXPECT_EQ(v[0]->getBank(), b);
    EXPECT_EQ(v[0]->mOwner.load(), 5u);
    EXPECT_EQ(v[0]->mPan, 20);
    EXPECT_EQ(v[0]->mPriority, 30u);
    EXPECT_EQ(v[0]->mEqualPriorityRule, 1u);
    EXPECT_EQ(v[0]->mPitchOffset, 250);
    EXPECT_EQ(v[0]->mCategory, 3u);
    EXPECT_NEAR(v[0]->mVolume, sSound::decibelToLinear(-6.0f), 1e-6f);
    EXPECT_EQ(v[0]->mKey, 62u);
  }
}

// One stream through the entry actions: play, the group's pause, resume and
// fades, the limit, the group's stop, a prepared play resumed with its
// fade-in, and the stop record.
TEST_F(StreamRoad, StreamEntryActionsReachTheVoicesOfTheirGroup) {
  kxtest::StqrBuilder t = defaultTable();
  auto action = [](u16 number, u32 act) {
    kxtest::StqrEntry e = kxtest::streamEntry(number, 0xFFFFFFFFu, act);
    return e;
  };
  t.entries[1].fadeTime = 100;  // the prepared play fades in when resumed
  kxtest::StqrEntry stop = action(2, 2), pause = action(3, 3), resume = action(4, 11);
  kxtest::StqrEntry absolute = action(5, 7), percent = action(6, 9);
  absolute.volume = -6.0f;
  absolute.fadeTime = 100;
  percent.volume = 50.0f;  // a percentage of the voice's own entry
  t.entries.insert(t.entries.end(), {stop, pause, resume, absolute, percent});
  ASSERT_NE(loadTable(t), nullptr);
  Results results;
  auto request = [&](s32 no) {
    results.got.clear();
    sound->requestStream(table, no, 7, nullptr, 0, &Results::collect, results.word());
    // A cycle right after the graph took a change processes nothing.
    for (int i = 0; i < 8 && sound->getStreamQueued() > 0; ++i) step();
  };
  using Got = Results::Got;

  request(0);
  EXPECT_EQ(results.got, (std::vector<Got>{{0, sSound::PLAY_STARTED}}));
  sSound::cStreamVoice* v = voice(0);
  ASSERT_TRUE(untilStarted(v));
  request(0);
  EXPECT_EQ(results.got, (std::vector<Got>{{0, sSound::PLAY_LIMIT}})) << "a voice limit of 1 at equal priority";

  request(3);
  step();
  EXPECT_EQ(v->mState.load(), 2);
  EXPECT_EQ(v->mPauseReasons, u32(sSound::PAUSE_BY_REQUEST));
  EXPECT_TRUE(results.got.empty()) << "group actions report nothing";
  request(4);
  step();
  EXPECT_EQ(v->mState.load(), 1);
  EXPECT_EQ(v->mPauseReasons, 0u);

  request(5);
  EXPECT_EQ(v->getStreamFade(), sSound::cStreamVoice::FADE_ABSOLUTE);
  steps(30);
  EXPECT_FLOAT_EQ(v->mVolume, sSound::decibelToLinear(-6.0f));
  request(6);
  steps(2);
  EXPECT_FLOAT_EQ(v->mVolume, 0.5f);

  request(2);
  ASSERT_TRUE(untilIdle(v));

  // The prepared play loads and waits paused; the group's resume starts it
  // with its own entry's fade-in.
  request(1);
  EXPECT_EQ(results.got, (std::vector<Got>{{1, sSound::PLAY_STARTED}}));
  sSound::cStreamVoice* prepared = voice(0);
  for (int i = 0; i < 100 && prepared->mState.load() != 2; ++i) step();
  ASSERT_EQ(prepared->mState.load(), 2);
  EXPECT_FALSE(prepared->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED);
  EXPECT_EQ(prepared->mPauseReasons, u32(sSound::PAUSE_BY_REQUEST));
  request(4);
  EXPECT_EQ(prepared->getStreamFade(), sSound::cStreamVoice::FADE_IN);
  ASSERT_TRUE(untilStarted(prepared));
  EXPECT_EQ(prepared->mState.load(), 1);

  sound->stopStream(table, -1, 7, false);
  ASSERT_TRUE(untilIdle(prepared));
}

// A resume that reaches a stream still loading for its prepared play is kept
// until the data is ready, and then plays it.
TEST_F(StreamRoad, AResumeOfAPreparedStreamStillLoadingPlaysOnceItIsReady) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  sound->requestStream(table, 1, 7);
  step();
  sSound::cStreamVoice* v = voice(0);
  ASSERT_EQ(v->mState.load(), 3);
  sound->resumeSe(nullptr, -1, 7, false);  // the other ring: nothing happens to the stream
  sound->pushStreamRequest(table, 1, 7, sSound::KIND_RESUME, -1, nullptr, nullptr, 0, 0, 0, nullptr, 0);
  step();
  ASSERT_TRUE(untilStarted(v));
  EXPECT_EQ(v->mState.load(), 1);
  EXPECT_EQ(v->mPauseReasons, 0u);
}

// The sound thread drains the rings whenever it runs: one drain between a
// start position and its play drops the position, and a request group keeps
// the two together.
TEST_F(StreamRoad, ARequestGroupKeepsAStartPositionWithItsPlayAcrossADrain) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  for (const bool grouped : {false, true}) {
    {
      std::optional<sSound::RequestGroup> group;
      if (grouped) group.emplace(sound.get());
      sound->setStreamStart(table, 0, 7, false, 5000);
      step();
      sound->requestStream(table, 0, 7);
      step();
      EXPECT_EQ(voice(0)->mState.load(), grouped ? 0 : 1) << "a drain inside the group takes none of it";
    }
    sSound::cStreamVoice* v = voice(0);
    ASSERT_TRUE(untilStarted(v)) << grouped;
    EXPECT_EQ(v->getStartPosition(), grouped ? 5000u : 0u) << grouped;
    sound->stopStream(table, -1, 7, false);
    ASSERT_TRUE(untilIdle(v)) << grouped;
  }
}

// A queued attached play holds its unit weakly: a unit killed or deleted
// before the play is carried out leaves a voice at the queued position.
TEST_F(RequestRoad, AnAttachedPlayWhoseUnitGoesWhileQueuedPlaysWhereItWasQueued) {
  SbkrBuilder bank;
  SbkrEntry tone;
  tone.id = 1;
  tone.regions = {toneRegion()};
  bank.entries = {tone};
  SrqrBuilder t;
  t.entries = {entry(1, 1)};
  ASSERT_NE(loadTable(t, bank), nullptr);
  enum Fate { KEPT, KILLED, DELETED };
  for (Fate fate : {KEPT, KILLED, DELETED}) {
    SCOPED_TRACE(int(fate));
    sound->stopAllSe();
    auto* unit = new uCoord;
    unit->mPos = KxVector3(3, 0, 0);
    unit->updateLocalMatrix();
    unit->updateWorldMatrix();
    sound->requestSeJoint(table, 1, 7, unit, 0);
    if (fate == KILLED) {
      unit->kill();
      cUnitRefBase::updateAll();  // the frame refresh
    }
    if (fate == DELETED) {
      delete unit;
      unit = nullptr;
    }
    sound->update();  // the game frame looks at the queued records
    drain();
    ASSERT_EQ(voicesOf(1).size(), 1u);
    sSound::cSeVoice* v = voicesOf(1)[0];
    EXPECT_EQ(v->mMode, sSound::PLAY_JOINT);
    EXPECT_EQ(v->mPosition[0], 3.0f);
    EXPECT_EQ(v->mUnit.get(), fate == KEPT ? unit : nullptr);
    sound->stopAllSe();
    delete unit;
  }
}

// What a play hands its voice: the entry's values with the category map,
// the chains of the file, the placement by sub-kind; the voice callback is
// called once at set-up and the voice-start hook after it.
TEST_F(RequestRoad, APlayHandsItsVoiceTheEntrysValuesAndCallsItsCallbacksOnce) {
  SbkrBuilder bank;
  SbkrEntry tone;
  tone.id = 1;
  SbkrRegion r = toneRegion();
  r.delay = 15;
  tone.regions = {r};
  bank.entries = {tone};
  SrqrBuilder t;
  for (u16 n = 0; n < 5; ++n) {
    SrqrEntry e = entry(n, 1);
    e.category = n;  // 4 is no category of the file
    e.chain2 = s16(n == 4 ? 5 : 1);
    e.chain4 = s16(n);
    e.volume = -6.0f;
    e.send = -80.0f;  // below 0.001 linear
    e.delay = 10;
    t.entries.push_back(e);
  }
  ASSERT_NE(loadTable(t, bank), nullptr);
  struct Row {
    s32 category, chain2, chain4;
  } rows[] = {{0, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 3}, {0, -1, -1}};
  for (u16 n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    play(n);
    drain();
    ASSERT_EQ(voicesOf(n).size(), 1u);
    sSound::cSeVoice* v = voicesOf(n)[0];
    EXPECT_EQ(v->mCategory, u32(rows[n].category));
    EXPECT_EQ(v->mChain2, rows[n].chain2);
    EXPECT_EQ(v->mChain4, rows[n].chain4);
    EXPECT_NEAR(v->mVolume, sSound::decibelToLinear(-6.0f), 1e-6f);
    EXPECT_EQ(v->mSend, 0.0f);
    EXPECT_EQ(v->mStartDelay, 25u) << "the entry's delay and the region's";
    EXPECT_EQ(v->mPan, 64) << "a plain play without a pan is centred";
    sound->stopAllSe();
  }

  // Sub-kind 1 places the voice at the record's position.
  sound->setListeningMatrix(KxMatrix::IDENTITY, 0);
  playAt(0, 4.0f);
  drain();
  ASSERT_EQ(voicesOf(0).size(), 1u);
  EXPECT_EQ(voicesOf(0)[0]->mMode, sSound::PLAY_POSITION);
  EXPECT_EQ(voicesOf(0)[0]->mPan, -1);
  EXPECT_NEAR(voicesOf(0)[0]->mDistance, 4.0f, 1e-6f) << "worked out at set-up";
  sound->stopAllSe();

  struct Calls {
    std::vector<std::string> order;
    s32 startNoAtHook = -2;
    static void voice(sSound::VoiceRef& v, u64 word) {
      auto* c = reinterpret_cast<Calls*>(word);
      c->order.push_back("callback " + std::to_string(v.getRequestNo()));
    }
    static void started(sSound::cVoice* v, u64 word) {
      auto* c = reinterpret_cast<Calls*>(word);
      c->order.push_back("hook");
      c->startNoAtHook = v->mStartNo.load();
    }
  } calls;
  {
    NativeScopedLock hold(sound->getSoundLock());
    sound->setVoiceStartHook(&Calls::started, reinterpret_cast<u64>(&calls));
  }
  sound->requestSe(table, 2, 7, &Calls::voice, reinterpret_cast<u64>(&calls));
  drain();
  EXPECT_EQ(calls.order, (std::vector<std::string>{"callback 2", "hook"}));
  EXPECT_EQ(calls.startNoAtHook, -1) << "the start number comes after the hook";
  EXPECT_GE(voicesOf(2).at(0)->mStartNo.load(), 0);
  {
    NativeScopedLock hold(sound->getSoundLock());
    sound->setVoiceStartHook(nullptr, 0);
  }
}

// A stronger stream that must stop the only busy voice: the voice stops
// first, the pass ends without waiting for it, and the new stream takes it
// once it is idle, with the records queued behind the play kept in order.
struct StealSeen {
  sSound::cStreamVoice* voice = nullptr;
  std::vector<s32> statuses;
  s32 stateAtReport = -1;
  s32 requestAtReport = -1;
  static void collect(const sSound::PlayResult* r) {
    auto* self = reinterpret_cast<StealSeen*>(r->word);
    self->statuses.push_back(r->status);
    self->stateAtReport = self->voice->mState.load();
    self->requestAtReport = self->voice->mRequestNo.load();
  }
};

TEST_F(StreamRoad, AStolenStreamVoiceStopsBeforeTheNewStreamTakesItOnALaterPass) {
  kxtest::StqrBuilder t = defaultTable();
  t.entries[0].priority = 10;
  kxtest::StqrEntry strong = kxtest::streamEntry(2, 0);
  strong.priority = 20;
  strong.limitKey1 = 1;  // another group: only the voice pool is short
  t.entries.push_back(strong);
  ASSERT_NE(loadTable(t), nullptr);
  sound->setStreamVoiceNum(1);
  sound->requestStream(table, 0, 7);
  sSound::cStreamVoice* v = voice(0);
  ASSERT_TRUE(untilStarted(v));

  StealSeen seen;
  seen.voice = v;
  sound->requestStream(table, 2, 7, nullptr, 0, &StealSeen::collect, reinterpret_cast<u64>(&seen));
  sound->setStreamVolume(table, 2, 7, false, 0.25f);
  // A cycle right after the graph took a change processes nothing.
  for (int i = 0; i < 8 && v->mState.load() == 1; ++i) step();
  EXPECT_EQ(v->mState.load(), 4) << "the weakest voice is stopping";
  EXPECT_EQ(v->mRequestNo.load(), 0);
  EXPECT_TRUE(seen.statuses.empty()) << "the new stream waits for the voice";
  EXPECT_EQ(sound->getStreamQueued(), 2u) << "the play and the record behind it stay queued";
  EXPECT_EQ(sound->getForcedStreamStops(), 0u) << "the pass did not wait for the voice itself";

  for (int i = 0; i < 60 && seen.statuses.empty(); ++i) {
    sound->update();  // the game frames go on meanwhile
    step();
  }
  EXPECT_EQ(seen.statuses, (std::vector<s32>{sSound::PLAY_STARTED}));
  EXPECT_EQ(seen.stateAtReport, 0) << "the old stream had stopped before the new one took its voice";
  EXPECT_EQ(seen.requestAtReport, -1) << "and had let its voice go";
  EXPECT_EQ(v->mRequestNo.load(), 2);
  EXPECT_FLOAT_EQ(v->mVolumeFactor, 0.25f) << "the record queued behind the play reached the new stream";
  EXPECT_EQ(sound->getStreamQueued(), 0u);
  EXPECT_EQ(sound->getForcedStreamStops(), 0u);
  ASSERT_TRUE(untilStarted(v));
}
