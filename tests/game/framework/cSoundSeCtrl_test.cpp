// The SE kinds on the sound system's stepped road: request tables by kind
// from the parameter tables, plays and stops by kind, the plain voice
// callback (override volume, the thinking sounds under the sub-panel) and
// the looping SEs of the sound save record.
#include "game/framework/cSoundSeCtrl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "engine/sound/cSeVoice.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/SoundSaveRecord.h"
#include "game/framework/cSoundVolume.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/SoundLayerFixture.h"
#include "tools/builders/SrqrBuilder.h"

namespace {

// Request numbers within the test table. kOnce is the one that runs out, while kLoop, kLoop2 and
// kLoop3 loop. kThink is the first of the thinking sounds 11 to 13, and kOther lies just past
// them.
constexpr s32 kLoop = 1, kOnce = 2, kLoop2 = 3, kLoop3 = 4, kThink = 11, kOther = 14;

class SeCtrlTest : public SoundLayerRoad {
 protected:
  void SetUp() override {
    SoundLayerRoad::SetUp();
    // The archive has to be in place before the parameters load, since a kind finds its request
    // table through the path they give.
    ASSERT_TRUE(loadTableArchive());
    ASSERT_TRUE(writeSounds());
    params = std::make_unique<cSoundParamMgr>();
    params->load();
    // The sound system's address serves as owner id for sounds that belong to no character. The
    // tests use 0x77 for a character's, and the save tells the two apart by this value.
    mine = u64(reinterpret_cast<uintptr_t>(sSound::get()));
    se = std::make_unique<cSoundSeCtrl>(mine);
    se->setParams(params.get());
  }
  void TearDown() override {
    // The voices are stopped and given twenty frames to finish before the controller goes, because
    // their callbacks run into it.
    if (sound) sound->stopAllSe();
    for (u32 i = 0; i < 20; ++i) frame();
    se.reset();
    SoundLayerRoad::TearDown();
  }

  // One bank: entry 1 a looping sine, entry 2 one that runs out. Kinds 0,
  // 11 and 12 get the same request table under their own paths.
  bool writeSounds() {
    if (!writeSeBank(44100)) return false;
    kxtest::SrqrBuilder t;
    // Every request loops except kOnce, which takes the bank entry that runs out.
    for (s32 no : {kLoop, kOnce, kLoop2, kLoop3, 11, 12, 13, kOther}) t.entries.push_back(seRequest(no, no == kOnce));
    t.bankPaths = {"se\\bank"};
    const std::string bytes = kxtest::text(t.build());
    // The bytes are the same, but each path gives a table resource of its own. That lets voiceOf
    // tell kinds apart by the table pointer even when the request numbers are equal.
    return writeResource("se/kind0.srqr", bytes) && writeResource("se/kind11.srqr", bytes) &&
           writeResource("se/kind12.srqr", bytes);
  }

  // A game frame: the sound update thread's cycle, then the game thread's
  // frame update, which calls the voice callbacks.
  void frame() {
    // The order matters: voices are stepped first, and the update after it runs the callbacks that
    // set their volume.
    step();
    sound->update();
  }
  void frames(u32 n) {
    for (u32 i = 0; i < n; ++i) frame();
  }
  // A voice matches when it is in use and has the kind's table, the request number and, unless any
  // owner will do, the owner. A kind outside the table has no object, so its table is taken as
  // null.
  sSound::cVoice* voiceOf(s32 kind, s32 no, u64 who = sSound::ANY_OWNER) const {
    const cResource* table = se->getObject(kind) ? se->getObject(kind)->getTable() : nullptr;
    for (u32 i = 0; i < sound->getSeVoiceNum(); ++i) {
      sSound::cVoice* v = sound->getSeVoice(i);
      if (v->mState.load() != 0 && v->mpRequest.load() == table && v->mRequestNo.load() == no &&
          (who == sSound::ANY_OWNER || v->mOwner.load() == who))
        return v;
    }
    return nullptr;
  }
  u32 voicesInUse() const {
    u32 n = 0;
    for (u32 i = 0; i < sound->getSeVoiceNum(); ++i) n += sound->getSeVoice(i)->mState.load() != 0;
    return n;
  }
  // Hides the base version and adds empty SE entries to its record. Empty means kind 159, one past
  // the last kind 158, number -1 and factor 1.0, whose bits are 0x3f800000.
  static std::vector<u8> emptyRecord() {
    std::vector<u8> r = SoundLayerRoad::emptyRecord();
    for (u32 i = 0; i < SoundSaveRecord::SE_NUM; ++i) {
      u8* e = r.data() + SoundSaveRecord::SE_OFFSET + i * SoundSaveRecord::SE_SIZE;
      kxWrite32(e + SoundSaveRecord::SE_KIND, 159);
      kxWrite32(e + SoundSaveRecord::SE_NUMBER, u32(-1));
      kxWrite32(e + SoundSaveRecord::SE_FACTOR, 0x3f800000u);
    }
    return r;
  }
  static void setSe(std::vector<u8>& r, u32 i, s32 kind, s32 no, f32 factor) {
    u8* e = r.data() + SoundSaveRecord::SE_OFFSET + i * SoundSaveRecord::SE_SIZE;
    kxWrite32(e + SoundSaveRecord::SE_KIND, u32(kind));
    kxWrite32(e + SoundSaveRecord::SE_NUMBER, u32(no));
    u32 bits;
    // The float's bits are copied as they are, so even a NaN gets into the record unchanged.
    std::memcpy(&bits, &factor, 4);
    kxWrite32(e + SoundSaveRecord::SE_FACTOR, bits);
  }

  std::unique_ptr<cSoundSeCtrl> se;
  u64 mine = 0;
};

}  // namespace

TEST_F(SeCtrlTest, AKindPlaysStopsAndReportsItsStateThroughItsOwnTable) {
  se->load(0);
  ASSERT_TRUE(se->isLoaded(0));
  // findKind is the way back from a request table to its kind, and a null table belongs to none.
  EXPECT_EQ(se->findKind(se->getObject(0)->getTable()), 0);
  EXPECT_EQ(se->findKind(nullptr), -1);
  EXPECT_FALSE(se->isLoaded(1)) << "kind 1's path names no file";

  EXPECT_TRUE(se->isLoop(0, kLoop));
  EXPECT_FALSE(se->isLoop(0, kOnce));
  EXPECT_FALSE(se->isLoop(0, -1));
  EXPECT_FALSE(se->isLoop(0, 99)) << "a number the table lacks";

  se->play(0, kLoop, mine, false);
  frames(4);
  EXPECT_EQ(se->getState(0, kLoop, mine), 1);
  // The state is asked for one owner: the voice is playing, but for 0x77 it reads 0, as if there
  // were none.
  EXPECT_EQ(se->getState(0, kLoop, 0x77), 0) << "another owner's voice";
  se->stop(0, kLoop, mine);
  // A stop takes effect over the following frames, so the state is read only after they have run.
  frames(20);
  EXPECT_EQ(se->getState(0, kLoop, mine), 0);

  se->release(0);
  EXPECT_FALSE(se->isLoaded(0));
  // Releasing empties the kind's object but keeps it in place, so getObject(0) still returns it.
  EXPECT_EQ(se->getObject(0)->getKind(), cSoundSeObj::NO_KIND);
}

TEST_F(SeCtrlTest, KindsOutsideTheTableAddressNoObject) {
  se->load(0);
  // Valid kinds are 0 to 158. The list takes the neighbours on both sides and the extremes, where
  // an unchecked index would reach far outside the objects.
  for (s32 kind : {-1, 159, 160, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(kind);
    se->load(kind);
    se->play(kind, kLoop, mine, true);
    se->playFadeIn(kind, kLoop, 100, mine);
    const s32 keep[] = {1};
    se->stopExcept(kind, keep, 1, mine);
    se->setVolume(kind, kLoop, 0.0f);
    se->stop(kind, kLoop, mine);
    se->stopFade(kind, kLoop, 100, mine);
    se->release(kind);
    EXPECT_FALSE(se->isLoaded(kind));
    EXPECT_EQ(se->getState(kind, kLoop, mine), 0);
    EXPECT_FALSE(se->isPaused(kind, kLoop, mine));
    EXPECT_FALSE(se->isLoop(kind, kLoop));
    EXPECT_EQ(se->getObject(kind), nullptr);
  }
  // A start shows up as a voice only after some frames, so they run before the count; otherwise a
  // wrongly accepted play could be missed.
  frames(4);
  EXPECT_EQ(voicesInUse(), 0u);
}

TEST_F(SeCtrlTest, StopExceptAndTheLoopStopsSpareWhatTheyShould) {
  se->load(0);
  // Three sounds of the tested owner and one of another give both stops something to end and
  // something to spare.
  for (s32 no : {kLoop, kOnce, kLoop2}) se->play(0, no, mine, false);
  se->play(0, kLoop3, 0x77, false);
  frames(4);
  ASSERT_EQ(voicesInUse(), 4u);

  const s32 keep[] = {kLoop2};
  se->stopExcept(0, keep, 1, mine);
  frames(4);
  EXPECT_EQ(voiceOf(0, kLoop), nullptr);
  EXPECT_EQ(voiceOf(0, kOnce), nullptr);
  EXPECT_NE(voiceOf(0, kLoop2), nullptr);
  EXPECT_NE(voiceOf(0, kLoop3), nullptr) << "another owner";

  // stopExcept has just ended this one. It is played again so that stopAllLoop meets a sound that
  // does not loop, and checked soon after, since it runs out by itself.
  se->play(0, kOnce, mine, false);
  frames(2);
  se->stopAllLoop(mine);
  frames(4);
  EXPECT_EQ(voiceOf(0, kLoop2), nullptr) << "a loop of the owner";
  EXPECT_NE(voiceOf(0, kOnce), nullptr) << "not a loop";
  EXPECT_NE(voiceOf(0, kLoop3), nullptr) << "another owner's loop";
}

TEST_F(SeCtrlTest, TheOverrideVolumeFollowsItsFaderOnVoicesAlreadyPlaying) {
  s32 kind = 0, no = kLoop;
  cSoundVolume volume;
  // The controller is given the addresses and reads them while the voices play. That is why the
  // plain assignments to `kind` and `no` further down end the override, and why these locals must
  // live as long as frames run.
  se->bindSeOf(&kind, &no, &volume);
  se->load(0);
  se->play(0, kLoop, mine, false);
  se->play(0, kLoop2, mine, false);
  frames(4);
  ASSERT_NE(voiceOf(0, kLoop), nullptr);
  volume.set(0.25f, 0);
  frame();
  EXPECT_FLOAT_EQ(voiceOf(0, kLoop)->mVolumeFactor, 0.25f);
  EXPECT_FLOAT_EQ(voiceOf(0, kLoop)->mSendFactor, 0.25f);
  EXPECT_FLOAT_EQ(voiceOf(0, kLoop2)->mVolumeFactor, 1.0f);
  kind = 159;
  no = -1;
  frame();
  EXPECT_FLOAT_EQ(voiceOf(0, kLoop)->mVolumeFactor, 1.0f) << "no override: the callback gives 1";
}

TEST_F(SeCtrlTest, TheThinkingSoundsFollowTheSubPanelState) {
  sAppUnit units;
  // The thinking sounds take their volume from the sub-panel's state, so the panel has to exist
  // before the frames run.
  units.createSubPanelCtrlGUI();
  ASSERT_TRUE(units.isExistSubPanelCtrlGUI());
  uSubPanelCtrlGUI* panel = units.getSubPanelCtrlGUI();
  se->load(cSoundSeCtrl::KIND_THINKING);
  se->load(0);
  // The three voices differ from each other in kind or number: only number 11 of the thinking kind
  // may change, not 14 of that kind nor 11 of kind 0.
  se->play(cSoundSeCtrl::KIND_THINKING, kThink, mine, false);
  se->play(cSoundSeCtrl::KIND_THINKING, kOther, mine, false);
  se->play(0, kThink, mine, false);
  frames(4);

  struct Case {
    s32 state;
    f32 think;
    s32 thinkState;
  };
  // State 16 halves the volume and the sound plays on; 24 silences it and getState gives 2, though
  // the voice stays in use. State 3 comes last to show that the same voice returns to full volume
  // and state 1.
  const Case cases[] = {{16, 0.5f, 1}, {24, 0.0f, 2}, {3, 1.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    panel->mState = c.state;
    frames(3);
    ASSERT_NE(voiceOf(cSoundSeCtrl::KIND_THINKING, kThink), nullptr);
    EXPECT_FLOAT_EQ(voiceOf(cSoundSeCtrl::KIND_THINKING, kThink)->mVolumeFactor, c.think);
    EXPECT_EQ(se->getState(cSoundSeCtrl::KIND_THINKING, kThink, mine), c.thinkState);
    EXPECT_FLOAT_EQ(voiceOf(cSoundSeCtrl::KIND_THINKING, kOther)->mVolumeFactor, 1.0f) << "not one of 11-13";
    EXPECT_FLOAT_EQ(voiceOf(0, kThink)->mVolumeFactor, 1.0f) << "another kind";
  }
}

TEST_F(SeCtrlTest, ThreeLoopingSesWithoutACharacterSaveTwoAndRestoreReplaysThem) {
  // The callback sets every voice's factor each frame: the override gives
  // one of them a factor of its own to save.
  s32 ofKind = 0, ofNo = kLoop;
  cSoundVolume ofVolume;
  ofVolume.set(0.5f, 0);
  se->bindSeOf(&ofKind, &ofNo, &ofVolume);
  se->load(0);
  se->play(0, kOnce, mine, false);
  se->play(0, kLoop, 0x77, false);  // a character's: not saved
  // Three loops compete for the record's two SE entries. kOnce is left out because it does not
  // loop, and the voice of 0x77 because of its owner.
  for (s32 no : {kLoop, kLoop2, kLoop3}) se->play(0, no, mine, false);
  frames(4);

  std::vector<u8> record = emptyRecord();
  se->save(record.data());
  s32 saved[2];
  for (u32 i = 0; i < 2; ++i) {
    const u8* e = record.data() + SoundSaveRecord::SE_OFFSET + i * SoundSaveRecord::SE_SIZE;
    EXPECT_EQ(s32(kxRead32(e + SoundSaveRecord::SE_KIND)), 0);
    saved[i] = s32(kxRead32(e + SoundSaveRecord::SE_NUMBER));
    // Which two of the three get saved is left open, so any two different ones pass, and the
    // factor of 0.5 is checked only if kLoop is among them.
    EXPECT_TRUE(saved[i] == kLoop || saved[i] == kLoop2 || saved[i] == kLoop3) << saved[i];
    if (saved[i] == kLoop) {
      EXPECT_FLOAT_EQ(kxReadF32(e + SoundSaveRecord::SE_FACTOR), 0.5f);
    }
  }
  EXPECT_NE(saved[0], saved[1]);

  // Everything is stopped, the other owner's loop included, so the two voices counted after the
  // restore can come only from the record.
  sound->stopAllSe();
  frames(6);
  ASSERT_EQ(voicesInUse(), 0u);
  se->restore(record.data());
  frames(4);
  EXPECT_EQ(voicesInUse(), 2u);
  for (s32 no : saved) EXPECT_NE(voiceOf(0, no, mine), nullptr) << no;
}

TEST_F(SeCtrlTest, ADamagedRecordsSeEntriesStartNothing) {
  se->load(0);
  struct Case {
    s32 kind, no;
    f32 factor;
  };
  // 159 is the value an empty entry holds; the others are negative, far too large, a kind without
  // a loaded table, or a valid kind with no number.
  const Case cases[] = {
      {159, kLoop, 1.0f},  {-1, kLoop, 1.0f},     {5000, kLoop, 1.0f}, {INT_MIN, kLoop, 1.0f},
      {3, kLoop, 1.0f},    // a kind that is not loaded
      {0, -1, 1.0f},       // an empty entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<u8> record = emptyRecord();
    setSe(record, 0, c.kind, c.no, c.factor);
    se->restore(record.data());
    frames(2);
    EXPECT_EQ(voicesInUse(), 0u);
  }
  // A NaN factor does not reach the voice; the SE still plays.
  std::vector<u8> record = emptyRecord();
  // The second entry is used while the first stays empty, so an empty entry must not end the
  // restore early.
  setSe(record, 1, 0, kLoop, std::nanf(""));
  se->restore(record.data());
  frames(4);
  ASSERT_NE(voiceOf(0, kLoop), nullptr);
  EXPECT_TRUE(std::isfinite(voiceOf(0, kLoop)->mVolumeFactor));
}

TEST(SeFrameRateDelay, BelowThirtyFramesASecondTheStartIsPutOffByTheLostFrames) {
  // At 24 frames a second, 6 of 30 are lost, a fifth of a second, and the result is 199 ms; at 15
  // half are lost and it is 499 ms. From 30 upwards there is no delay.
  const std::pair<f32, u32> cases[] = {{24.0f, 199}, {30.0f, 0}, {60.0f, 0}, {15.0f, 499}};
  for (const auto& [fps, ms] : cases) EXPECT_EQ(cSoundSeObj::frameRateDelayMs(fps), ms) << fps;
}

TEST_F(SeCtrlTest, TheLoadedKindsSetRoundTripsAndBitsPastTheLastKindNameNothing) {
  se->load(0);
  se->load(12);
  std::vector<u8> record = emptyRecord();
  se->saveLoadedKinds(record.data());
  // Each kind is one bit: kind k lies in word k / 32 at bit k % 32. Kinds 0 and 12 share the first
  // word, which becomes 1 + 4096 = 4097.
  EXPECT_EQ(kxRead32(record.data() + SoundSaveRecord::KINDS), (1u << 0) | (1u << 12));
  for (u32 w = 1; w < 5; ++w) EXPECT_EQ(kxRead32(record.data() + SoundSaveRecord::KINDS + w * 4), 0u) << w;

  // Both are released first, so a kind found loaded afterwards was loaded by reloadKinds.
  se->release(0);
  se->release(12);
  // Every bit set, the 160th (past kind 158) included: the kinds with a table load, the rest
  // stay empty and nothing past the last kind is addressed.
  for (u32 w = 0; w < 5; ++w) kxWrite32(record.data() + SoundSaveRecord::KINDS + w * 4, ~0u);
  se->reloadKinds(record.data());
  EXPECT_TRUE(se->isLoaded(0));
  EXPECT_TRUE(se->isLoaded(11));
  EXPECT_TRUE(se->isLoaded(12));
  EXPECT_FALSE(se->isLoaded(1)) << "no table under kind 1's path";
  // This field still reads -1, so handling the five words of the set has not spilled into it.
  EXPECT_EQ(kxRead32(record.data() + SoundSaveRecord::BGM_NO), u32(-1)) << "the set's neighbour is untouched";
}
