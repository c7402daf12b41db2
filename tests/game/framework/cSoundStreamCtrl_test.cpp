// The stream controller on the sound system's stepped road: the tables from
// an archive, the two channels, the remembered BGM, and the stream part of
// the sound save record with its restore.
#include "game/framework/cSoundStreamCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/script/sScenario.h"
#include "tests/game/framework/SoundLayerFixture.h"

namespace {

using StreamCtrlTest = SoundLayerRoad;
constexpr u64 kCharacter = 0x5151;  // a character's owner word

// The rendered samples from the first block that is not silent.
std::vector<f32> fromFirstSound(const std::vector<f32>& rendered) {
  // Drops leading silence in whole blocks of 512 values, so zeros at the start of the first
  // sounding block stay in the result. Both takes that are compared later go through this same
  // trimming, which lets them be matched index by index however long the stream took to start.
  size_t first = 0;
  // The size check comes first so that all_of never reads past the end. An entirely silent take
  // leaves a tail shorter than 512 values, possibly empty, which the size assertions in the caller
  // then catch.
  while (first + 512 <= rendered.size() &&
         std::all_of(rendered.begin() + first, rendered.begin() + first + 512, [](f32 x) { return x == 0.0f; }))
    first += 512;
  return std::vector<f32>(rendered.begin() + first, rendered.end());
}

TEST_F(StreamCtrlTest, TheSavedBgmRestartsAtItsKeptPositionAndItsSamplesGoOnFromThere) {
  setUpLayer();
  // The numbers come from the parameter tables. The two assertions after this pin them, because
  // the checks below rely on 300 looping and on 7 not looping.
  const s32 bgm = params->getStreamNo(0, 0), se = params->getStreamNo(1, 0);
  ASSERT_EQ(bgm, 300);
  ASSERT_EQ(se, 7);

  // What BGM 300 renders from its beginning, alone.
  std::vector<f32> reference;
  streams->play(0, bgm, owner);
  steps(140, &reference);
  // Once trimmed, index 0 of the reference has to stand for stream position 0, because the offset
  // computed from the saved position below counts from there.
  reference = fromFirstSound(reference);
  streams->stopAll();
  ASSERT_TRUE(untilQuiet());

  streams->play(0, bgm, owner);
  streams->play(1, se, owner);
  ASSERT_TRUE(untilStarted(0, bgm));
  ASSERT_TRUE(untilStarted(1, se));
  steps(30);
  EXPECT_TRUE(streams->isPlay(0, bgm, owner));
  EXPECT_TRUE(streams->isPlay(1, se, owner));
  // Takes the remembered number from the voice that is playing. It runs before the save because
  // the record carries that number in BGM_NO as well as in the stream entries.
  streams->checkPlayingBgm();
  EXPECT_EQ(streams->getRemembered(), bgm);

  std::vector<u8> record = emptyRecord();
  streams->save(record.data());
  const Entry saved = entryOf(record, 0);
  EXPECT_EQ(saved.channel, 0);
  EXPECT_EQ(saved.no, bgm);
  EXPECT_EQ(saved.factor, 1.0f);
  // The 30 steps after the start must carry the stream well past its beginning. With a position
  // near 0, a restart from the beginning would look almost like a proper resume.
  EXPECT_GT(saved.position, 5000u);
  EXPECT_EQ(entryOf(record, 1).no, -1) << "the stream SE does not loop";
  EXPECT_EQ(s32(kxRead32(record.data() + SoundSaveStreams::BGM_NO)), bgm);

  streams->stopAll();
  ASSERT_TRUE(untilQuiet());
  // Clearing the remembered number first proves that the 300 read back after the restore comes
  // from the record and is not left over from the check above.
  streams->forgetRemembered();
  streams->restore(record.data(), 0);
  EXPECT_EQ(streams->getRemembered(), bgm);
  std::vector<f32> resumed;
  steps(60, &resumed);
  const sSound::cStreamVoice* v = voiceOf(0, bgm, owner);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->getStartPosition(), saved.position);
  EXPECT_EQ(v->mVolumeFactor, 1.0f);
  EXPECT_FALSE(streams->isPlay(1, se, owner));

  resumed = fromFirstSound(resumed);
  // The position counts frames, while the rendered vector holds two values for each frame. A saved
  // position of 6000, for example, corresponds to index 12000 of the reference.
  const size_t offset = size_t(saved.position) * 2;
  // This also protects the unsigned subtraction two lines down, which would wrap to a huge count
  // if the offset lay past the end of the reference. Together with the next check it ensures that
  // more than 8192 values are compared.
  ASSERT_GT(reference.size(), offset + 8192);
  ASSERT_GT(resumed.size(), 8192u);
  const size_t n = std::min(resumed.size(), reference.size() - offset);
  // ASSERT rather than EXPECT, so that one misaligned resume reports its first bad sample instead
  // of thousands of them.
  for (size_t i = 0; i < n; ++i) ASSERT_NEAR(resumed[i], reference[offset + i], 1e-5f) << "sample " << i;
}

// Only BGMs of the kept set keep their position, unless every position is kept.
TEST_F(StreamCtrlTest, ASaveKeepsThePositionOfTheKeptSetOrWithKeepPositions) {
  setUpLayer();
  // 305 appears twice on channel 0 and differs only in keepAll, so the flag alone accounts for the
  // change from dropped to kept. Stream 102 on channel 1 is kept without the flag.
  struct Case {
    s32 channel, no;
    bool keepAll, kept;
  } cases[] = {{0, 300, false, true}, {0, 305, false, false}, {0, 305, true, true}, {1, 102, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << ", " << c.no << (c.keepAll ? " keeping all" : ""));
    streams->play(c.channel, c.no, owner);
    ASSERT_TRUE(untilStarted(c.channel, c.no));
    // The stream has to move off 0 before the save, or a kept position could not be told from a
    // dropped one.
    steps(20);
    // The flag is switched after the stream has started, which shows that it counts when saving
    // and not when playing.
    streams->setKeepPositions(c.keepAll);
    std::vector<u8> record = emptyRecord();
    streams->save(record.data());
    const Entry e = entryOf(record, 0);
    EXPECT_EQ(e.channel, c.channel);
    EXPECT_EQ(e.no, c.no);
    // A stream outside the kept set still gets its entry with channel and number. Just the
    // position is written as 0, so it would restart from its beginning.
    if (c.kept)
      EXPECT_GT(e.position, 0u);
    else
      EXPECT_EQ(e.position, 0u);
    // One controller serves all the cases, so a flag left on would make the last case pass
    // whatever the kept set says.
    streams->setKeepPositions(false);
    streams->stopAll();
    ASSERT_TRUE(untilQuiet());
  }
  EXPECT_TRUE(cSoundStreamCtrl::isPositionKept(0, 375));
  EXPECT_FALSE(cSoundStreamCtrl::isPositionKept(0, 372));
  // The kept set belongs to a channel: 300 is kept on channel 0 but not on 1, and a channel that
  // does not exist keeps nothing.
  EXPECT_FALSE(cSoundStreamCtrl::isPositionKept(1, 300));
  EXPECT_FALSE(cSoundStreamCtrl::isPositionKept(2, 300));
}

// What a save leaves out: a BGM fading out, a character's stream, streams
// past the two entries, and everything while the scenario saves without
// sound.
TEST_F(StreamCtrlTest, ASaveLeavesOutFadingOutOthersStreamsAndSavesWithoutSound) {
  setUpLayer();
  streams->play(0, 300, owner);
  ASSERT_TRUE(untilStarted(0, 300));
  // Stopping a BGM starts a fade instead of cutting it off, so two steps later the voice still
  // exists and is fading. That is the state the save must skip.
  streams->stop(0, 300, owner);
  steps(2);
  EXPECT_TRUE(streams->isFading(0, 300, owner));
  std::vector<u8> record = emptyRecord();
  streams->save(record.data());
  EXPECT_EQ(entryOf(record, 0).no, -1) << "fading out before its stop";
  // The fading 300 has to be gone before 300 is played again below, or the old voice could be
  // taken for the new one.
  ASSERT_TRUE(untilQuiet());

  // The character's stream is started first, so a save that ignored owners and took voices in
  // starting order would spend one of its two entries on 305.
  streams->play(0, 305, kCharacter);
  streams->play(0, 300, owner);
  streams->play(1, 102, owner);
  ASSERT_TRUE(untilStarted(0, 305));
  ASSERT_TRUE(untilStarted(0, 300));
  ASSERT_TRUE(untilStarted(1, 102));
  EXPECT_FALSE(streams->isFading(0, 300, owner));
  record = emptyRecord();
  streams->save(record.data());
  // Which stream lands in which entry is not part of the rule, so the numbers are sorted before
  // they are compared.
  std::vector<s32> got = {entryOf(record, 0).no, entryOf(record, 1).no};
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<s32>{102, 300})) << "the character's 305 is not the layer's";

  // The scenario is not handed to the controller. That it exists with the flag set is enough for
  // the save to leave both entries empty, so it has to stay alive until the checks are done.
  auto scenario = std::make_unique<sScenario>();
  scenario->mSceFlag |= sScenario::SCE_FLAG_SAVE_WITHOUT_SOUND;
  streams->checkPlayingBgm();
  record = emptyRecord();
  streams->save(record.data());
  EXPECT_EQ(entryOf(record, 0).no, -1);
  EXPECT_EQ(entryOf(record, 1).no, -1);
  // Without this the next comparison could pass with -1 on both sides. The number itself is not
  // fixed here because two looping BGMs, 300 and 305, are playing on channel 0.
  ASSERT_NE(streams->getRemembered(), -1);
  EXPECT_EQ(s32(kxRead32(record.data() + SoundSaveStreams::BGM_NO)), streams->getRemembered())
      << "the remembered number is still written";
}

TEST_F(StreamCtrlTest, CheckPlayingBgmRemembersOnlyALoopingVoice) {
  setUpLayer();
  // 310 does not loop and must leave nothing remembered, while 300 loops and is remembered under
  // its own number.
  struct Case {
    s32 no, want;
  } cases[] = {{310, -1}, {300, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no);
    streams->play(0, c.no, owner);
    ASSERT_TRUE(untilStarted(0, c.no));
    streams->checkPlayingBgm();
    EXPECT_EQ(streams->getRemembered(), c.want);
    // Popping hands out the number and resets it to -1, so the next case begins with nothing
    // remembered.
    EXPECT_EQ(streams->popRemembered(), c.want);
    EXPECT_EQ(streams->getRemembered(), -1);
    streams->stopAll();
    ASSERT_TRUE(untilQuiet());
  }
}

TEST_F(StreamCtrlTest, SetVolumeSetsTheFactorAtOnceOrFadesBothLevelsToTheEntrysShare) {
  setUpLayer();
  streams->play(0, 305, owner);
  ASSERT_TRUE(untilStarted(0, 305));
  sSound::cStreamVoice* v = voiceOf(0, 305);
  // The level is a percentage, so 50 becomes a factor of 0.5. With a time of 0 the factor changes
  // directly and no fade state is set.
  streams->setVolume(0, 305, 0, owner, 50.0f);
  steps(2);  // the request is carried out by the cycle after the next
  EXPECT_EQ(v->mVolumeFactor, 0.5f);
  EXPECT_EQ(v->getStreamFade(), 0);

  // With a time given, the volume and the send level fade together. The send target is the entry's
  // own -6 dB share, about 0.501, times 0.5, which gives about 0.251.
  streams->setVolume(0, 305, 1000, owner, 50.0f);
  steps(2);
  EXPECT_EQ(v->getStreamFade(), sSound::cStreamVoice::FADE_PERCENT);
  EXPECT_TRUE(streams->isFading(0, 305, owner));
  EXPECT_FLOAT_EQ(v->mFadeVolumeTarget, 0.5f);
  EXPECT_FLOAT_EQ(v->mFadeSendTarget, 0.5f * sSound::decibelToLinear(-6.0f));
  // A step is 5 ms of sound, so 100 steps cover 500 of the 1000 ms and the volume has gone from
  // 1.0 to 0.75. The 102 steps after that pass the end by two, leaving room for the delay of the
  // request.
  steps(100);
  EXPECT_NEAR(v->mVolume, 0.75f, 0.01f) << "half way after half a second";
  steps(102);
  EXPECT_FALSE(streams->isFading(0, 305, owner));
  EXPECT_NEAR(v->mVolume, 0.5f, 1e-4f);
  EXPECT_NEAR(v->mSend, 0.5f * sSound::decibelToLinear(-6.0f), 1e-4f);
}

TEST_F(StreamCtrlTest, PlayFadeInRisesToTheEntrysLevelsAndSkipsAMissingNumber) {
  setUpLayer();
  streams->playFadeIn(0, 999, owner, 500);
  // Requests are carried out by later cycles, so the absence of a voice means something only after
  // a few steps.
  steps(4);
  EXPECT_FALSE(anyStreamVoice());
  streams->playFadeIn(0, 305, owner, 500);
  ASSERT_TRUE(untilStarted(0, 305));
  sSound::cStreamVoice* v = voiceOf(0, 305);
  EXPECT_EQ(v->getStreamFade(), sSound::cStreamVoice::FADE_IN);
  EXPECT_FLOAT_EQ(v->mFadeSendTarget, sSound::decibelToLinear(-6.0f));
  // 110 steps are 550 ms, slightly more than the 500 ms fade, so the state must be back to 0 and
  // the volume at its full level.
  steps(110);
  EXPECT_EQ(v->getStreamFade(), 0);
  EXPECT_NEAR(v->mVolume, 1.0f, 1e-4f);
}

// The source's markers lie at 6000 and 12000: a position before the last
// marker is in a region, one after it in none.
TEST_F(StreamCtrlTest, TheMarkerNumberIsTheRegionAtThePlayPosition) {
  setUpLayer();
  EXPECT_EQ(streams->getMarkerNo(0, 300, owner), -1) << "nothing plays";
  streams->play(0, 300, owner);
  ASSERT_TRUE(untilStarted(0, 300));
  const rSoundStreamRequest* table = streams->getChannel(0)->getTable();
  // A precondition of the next check: the voice must still be before the first marker for region 0
  // to be the right answer.
  ASSERT_LT(sound->getStreamPosition(table, 300, owner), 6000u);
  EXPECT_EQ(streams->getMarkerNo(0, 300, owner), 0);
  // The limit of 100 steps makes a stalled stream fail the assertion below instead of hanging the
  // test.
  for (u32 i = 0; i < 100 && sound->getStreamPosition(table, 300, owner) <= 12000; ++i) step();
  ASSERT_GT(sound->getStreamPosition(table, 300, owner), 12000u);
  // 65535 and -1 mean different things: the first is a playing stream that is in no region, the
  // second is no matching stream at all.
  EXPECT_EQ(streams->getMarkerNo(0, 300, owner), 65535);
  EXPECT_EQ(streams->getMarkerNo(0, 305, owner), -1) << "another number";
}

// Script commands pass their channel unchecked: only 0 and 1 are channels.
TEST_F(StreamCtrlTest, AnyOtherChannelDoesNothingAndItsQueriesAnswerFalseOrMinusOne) {
  setUpLayer();
  streams->play(0, 300, owner);
  ASSERT_TRUE(untilStarted(0, 300));
  // The values cover the first number past the end, the one just below 0, and numbers far out on
  // either side.
  for (s32 channel : {2, -5, -1, 1000000}) {
    SCOPED_TRACE(channel);
    // 305 is not playing anywhere, so if a bad channel were taken for channel 0 its voice would
    // show up in the check below. The calls on 300 would likewise stop the running voice or lower
    // its factor to 0.1.
    streams->play(channel, 305, owner);
    streams->playFadeIn(channel, 305, owner, 100);
    streams->setVolume(channel, 300, 0, owner, 10.0f);
    streams->setStartPosition(channel, 305, 100, owner);
    streams->stop(channel, 300, owner);
    streams->stopFade(channel, 300, 0, owner);
    steps(4);
    EXPECT_FALSE(streams->isPlay(channel, 300, owner));
    EXPECT_FALSE(streams->isFading(channel, 300, owner));
    EXPECT_EQ(streams->getMarkerNo(channel, 300, owner), -1);
    EXPECT_EQ(voiceOf(0, 305), nullptr);
    EXPECT_TRUE(streams->isPlay(0, 300, owner)) << "channel 0 is untouched";
    EXPECT_EQ(voiceOf(0, 300)->mVolumeFactor, 1.0f);
  }
}

// A damaged record restores what it can: nothing for a channel that is not
// one, and the entry's own level for a factor that is not a number.
TEST_F(StreamCtrlTest, ADamagedRecordRestoresOnlyWhatItCan) {
  setUpLayer();
  std::vector<u8> record = emptyRecord();
  u8* first = record.data() + SoundSaveStreams::ENTRY_OFFSET;
  u8* second = first + SoundSaveStreams::ENTRY_SIZE;
  // The number is a valid one, so the channel alone must be what keeps this entry from starting.
  kxWrite32(first + SoundSaveStreams::CHANNEL, 7);
  kxWrite32(first + SoundSaveStreams::NUMBER, 305);
  kxWrite32(second + SoundSaveStreams::CHANNEL, 0);
  kxWrite32(second + SoundSaveStreams::NUMBER, 310);
  kxWrite32(second + SoundSaveStreams::FACTOR, 0x7fc00000u);  // NaN
  // The largest possible position. 310 is outside the kept set, so the restore must start it at 0
  // and not seek there.
  kxWrite32(second + SoundSaveStreams::POSITION, 0xffffffffu);
  streams->restore(record.data(), 0);
  // Waiting for the second entry shows that a bad first entry does not end the restore, and gives
  // 305 time to appear if it had been started by mistake.
  ASSERT_TRUE(untilStarted(0, 310));
  EXPECT_EQ(voiceOf(0, 305), nullptr);
  EXPECT_EQ(voiceOf(0, 310)->mVolumeFactor, 1.0f);
  EXPECT_EQ(voiceOf(0, 310)->getStartPosition(), 0u) << "310 keeps no position";
}

// Without tables every operation does nothing, and the walks that name the
// channel's table do not turn into walks over every table.
TEST_F(StreamCtrlTest, AChannelWithoutItsTablePlaysNothingAndMatchesNothing) {
  setUpLayer();
  streams->play(0, 300, owner);
  ASSERT_TRUE(untilStarted(0, 300));
  // A second controller on the same sound system, so a stop or query that matched too much would
  // reach the 300 that the first one started.
  cSoundStreamCtrl bare;
  bare.play(0, 300, owner);
  bare.playFadeIn(1, 7, owner, 0);
  bare.stop(0, 300, owner);
  bare.stopAll();
  steps(4);
  EXPECT_FALSE(bare.isPlay(0, 300, owner));
  EXPECT_FALSE(bare.isFading(0, -1, sSound::ANY_OWNER));
  EXPECT_EQ(bare.getMarkerNo(0, 300, owner), -1);
  // The channels of this controller have no table, so a plain comparison would find null equal to
  // null and answer 0.
  EXPECT_EQ(bare.findChannel(nullptr), -1);
  bare.checkPlayingBgm();
  EXPECT_EQ(bare.getRemembered(), -1);
  EXPECT_TRUE(streams->isPlay(0, 300, owner));
  EXPECT_EQ(streams->findChannel(streams->getChannel(1)->getTable()), 1);
}

TEST_F(StreamCtrlTest, StopAllFadeStopsEveryStreamVoiceWhateverItsTable) {
  setUpLayer();
  streams->play(0, 300, kCharacter);
  streams->play(1, 102, owner);
  ASSERT_TRUE(untilStarted(0, 300));
  ASSERT_TRUE(untilStarted(1, 102));
  streams->stopOwner(owner);
  // The owner's stream may take some steps to end. The wait is bounded, so a voice that never ends
  // fails the check after it.
  for (u32 i = 0; i < 60 && voiceOf(1, 102); ++i) step();
  EXPECT_FALSE(streams->isPlay(1, 102, owner));
  EXPECT_TRUE(streams->isPlay(0, 300, kCharacter));
  // The voice still playing belongs to the character, so this fade has to reach streams regardless
  // of their owner.
  streams->stopAllFade(200);
  EXPECT_TRUE(untilQuiet());
}

// The walks of a save, a BGM check and a fade query take the sound lock
// while the update, load and render threads run.
TEST_F(StreamCtrlTest, SaveAndRestoreWalkTheVoicesWhileTheSoundThreadsRun) {
  ASSERT_TRUE(restartWithThreads());
  threaded = true;
  startRender();
  setUpLayer();
  const rSoundStreamRequest* table = streams->getChannel(0)->getTable();
  streams->play(0, 300, owner);
  // Waiting for more than 2000 fixes a lower bound for the saved position, since the stream only
  // moves forward from here until the last save.
  ASSERT_TRUE(waitFor([&] { return sound->getStreamPosition(table, 300, owner) > 2000; }));
  std::vector<u8> record;
  // Repeating the walks gives them many chances to overlap with the running threads. The record of
  // the last round is the one restored below.
  for (int i = 0; i < 20; ++i) {
    record = emptyRecord();
    streams->save(record.data());
    streams->checkPlayingBgm();
    EXPECT_FALSE(streams->isFading(0, 300, owner));
  }
  EXPECT_EQ(streams->getRemembered(), 300);
  const Entry saved = entryOf(record, 0);
  EXPECT_EQ(saved.no, 300);
  EXPECT_GT(saved.position, 2000u);

  streams->stopAll();
  ASSERT_TRUE(waitFor([&] { return !anyStreamVoice(); }));
  streams->restore(record.data(), 0);
  ASSERT_TRUE(waitFor([&] { return sound->getStreamPosition(table, 300, owner) > 0; }));
  EXPECT_GE(sound->getStreamPosition(table, 300, owner), saved.position) << "the first position is past the kept one";
}

}  // namespace
