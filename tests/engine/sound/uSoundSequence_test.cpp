// The sequence player on the stepped road: MIDI files and a bank of IMA4
// regions loaded through the resource manager, the unit in a move line,
// driven by its properties, played by the sound system's update cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "tests/engine/sound/SequenceFixture.h"

namespace {

using kxtest::MidBuilder;
using kxtest::MidTrack;

// Track 0 carries the tempo and track 1 the caller's events. At 500,000 microseconds a quarter
// note, with 480 ticks to the quarter, 0.96 ticks pass in a millisecond; the expected times below
// rest on this, for example tick 480 at 500 ms. The builder is returned unbuilt so that a test can
// still spoil its fields.
MidBuilder song(std::function<void(MidTrack&)> fill) {
  MidBuilder b;
  b.tracks.resize(2);
  b.tracks[0].tempo(0, 500000);
  fill(b.tracks[1]);
  return b;
}

// The slack is added to the measured value, not taken from the wanted one, so a wanted time below
// 10 cannot wrap around in unsigned arithmetic.
bool near(u32 got, u32 want, u32 slack = 10) { return got + slack >= want && got <= want + slack; }

}  // namespace

TEST_F(SequenceRoad, OneSecondAtTheDefaultTempoReachesTick960AndTheNotesSoundAtTheirTimes) {
  rSoundBank* bank = loadBank("bank");
  ASSERT_NE(bank, nullptr);
  ASSERT_TRUE(bank->getRegion(0)->pSource && bank->getRegion(0)->pSource->isLoaded());
  // Tick 480 is 500 ms and 240 ticks last 250 ms; tick 1200 is 1250 ms and 120 ticks last 125 ms.
  // The two notes use different channels so that their owners can be told apart.
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) { t.note(480, 240, 0, 60).note(1200, 120, 2, 67); }));
  ASSERT_NE(seq, nullptr);
  ASSERT_NE(addUnit(seq, bank), nullptr);
  EXPECT_EQ(unit->getMoveLine(), kLine);
  action("Play");
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_PLAYING);
  runMs(1000);
  EXPECT_EQ(unit->getTick(), 960u);
  runMs(600);

  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].key, 60);
  // A start carries the owner of its channel, which is how the sounding voices are later sorted by
  // channel.
  EXPECT_EQ(starts[0].owner, unit->getChannelOwner(0));
  EXPECT_TRUE(near(starts[0].ms, 500)) << starts[0].ms;
  EXPECT_EQ(starts[1].key, 67);
  EXPECT_EQ(starts[1].owner, unit->getChannelOwner(2));
  EXPECT_TRUE(near(starts[1].ms, 1250)) << starts[1].ms;
  // The output: silence, the first note from 0.5 s to 0.75 s, silence, the second.
  EXPECT_FALSE(soundsBetween(0, 495));
  // The windows keep clear of the note edges: starts and ends fall on update steps of 5 ms, and a
  // released note needs a moment to fade out.
  EXPECT_TRUE(soundsBetween(510, 740));
  EXPECT_FALSE(soundsBetween(770, 1245));
  EXPECT_TRUE(soundsBetween(1260, 1370));
  EXPECT_FALSE(soundsBetween(1400, 1600));
  // Every track ended: the unit stopped by itself.
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED);
}

// Loop3A plays the section from A three times in all; a Jump marker inside a
// four-times loop jumps to End every time (count 0) or every second arrival.
TEST_F(SequenceRoad, LoopsPlayTheirSectionAndJumpsSkipToTheirTargetByTheirCounts) {
  rSoundBank* bank = loadBank("bank");
  ASSERT_NE(bank, nullptr);
  {
    SCOPED_TRACE("Loop3A");
    rSoundSequence* seq = loadSequence(song([](MidTrack& t) {
      // The section from tick 480 to 960 lasts 500 ms, so its note starts at 500, 1000 and 1500
      // ms. The third pass reaches tick 960 at 2000 ms, and the 40 ticks on to tick 1000 take 41.7
      // ms more, which gives 2042.
      t.marker(480, "A").note(480, 100, 0, 60).marker(960, "Loop3A").note(1000, 50, 0, 72);
    }));
    ASSERT_NE(addUnit(seq, bank), nullptr);
    uSoundSequence::Marker m;
    ASSERT_EQ(unit->getMarkerNum(), 2u);
    ASSERT_TRUE(unit->getMarker(1, &m));
    EXPECT_EQ(m.kind, uSoundSequence::MARKER_LOOP);
    EXPECT_EQ(m.count, 3);
    // The target is an index into the marker table, here that of A, and the count is the number
    // written in the marker's text.
    EXPECT_EQ(m.target, 0);
    action("Play");
    runMs(2200);
    const std::vector<u32> section = startsOf(60);
    ASSERT_EQ(section.size(), 3u);
    EXPECT_TRUE(near(section[0], 500) && near(section[1], 1000) && near(section[2], 1500));
    ASSERT_EQ(startsOf(72).size(), 1u);
    EXPECT_TRUE(near(startsOf(72)[0], 2042)) << startsOf(72)[0];
  }
  struct Row {
    const char* jump;
    // These are the starts expected of note 62, which the jump passes over, and of note 64, which
    // lies behind End. Over four passes Jump2End lets the first and third through and jumps on the
    // second and fourth, so 62 sounds twice; 64 sounds on each pass either way.
    u32 skipped, afterTarget;
  } rows[] = {{"Jump0End", 0, 4}, {"Jump2End", 2, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.jump);
    // Deleting the unit system takes the last row's unit with it, so unit must not be used again
    // until addUnit has run. The recorded starts belong to the fixture and would otherwise add to
    // this row's counts.
    delete units;
    units = new sUnit;
    starts.clear();
    playMs = ~0u;
    rSoundSequence* seq = loadSequence(song([&](MidTrack& t) {
      t.marker(0, "A").marker(100, row.jump).note(200, 50, 0, 62).marker(300, "End").note(350, 50, 0, 64);
      t.marker(480, "Loop4A");
    }), row.jump);
    ASSERT_NE(addUnit(seq, bank), nullptr);
    action("Play");
    // Four passes of 480 ticks take 2000 ms, so the song has ended well before the state is
    // checked.
    runMs(3000);
    EXPECT_EQ(startsOf(62).size(), row.skipped);
    EXPECT_EQ(startsOf(64).size(), row.afterTarget);
    EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED);
  }
}

TEST_F(SequenceRoad, TempoSixtyWhilePlayingHalvesTheSpeedWithoutAJump) {
  rSoundBank* bank = loadBank("bank");
  // Note 60 lies 240 ticks past the change of tempo, which is 250 ms at the old speed and 500 ms
  // at the new, hence its start at 1000 ms. The note at tick 2000 keeps the track from ending
  // before the last check.
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) { t.note(720, 60, 0, 60).note(2000, 10, 0, 61); }));
  ASSERT_NE(addUnit(seq, bank), nullptr);
  action("Play");
  runMs(500);
  EXPECT_EQ(unit->getTick(), 480u);
  EXPECT_EQ(property("Tempo")->getInteger(), 120);
  property("Tempo")->setInteger(60);
  // The tempo is held as microseconds per quarter note: 60,000,000 / 60 = 1,000,000.
  EXPECT_EQ(unit->getTempoMicroseconds(), 1000000u);
  EXPECT_EQ(property("Tempo")->getInteger(), 60);
  step();
  EXPECT_EQ(unit->getTick(), 482u) << "half of the 4.8 ticks of 5 ms";
  runMs(995);
  // The 200 updates since the change add 2.4 ticks each, 480 in all. The part of a tick left over
  // must be carried from update to update; cut to 2 each time, the position would be 880.
  EXPECT_EQ(unit->getTick(), 960u);
  ASSERT_EQ(startsOf(60).size(), 1u);
  EXPECT_TRUE(near(startsOf(60)[0], 1000)) << startsOf(60)[0];
}

TEST_F(SequenceRoad, SustainHoldsANoteOffUntilSustainOff) {
  rSoundBank* bank = loadBank("bank");
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) {
    // The note starts at 100 ms, its note off comes at 300 ms and the pedal is lifted at 600 ms.
    // The last note, at 1000 ms, keeps the unit playing, so the silence checked at 620 ms comes
    // from the pedal and not from the song's end.
    t.sustain(0, 0, true).note(96, 192, 0, 60).sustain(576, 0, false).note(960, 48, 0, 62);
  }));
  ASSERT_NE(addUnit(seq, bank), nullptr);
  action("Play");
  runMs(550);
  ASSERT_EQ(startsOf(60).size(), 1u);
  EXPECT_EQ(voicesOf(0).size(), 1u) << "the note off at 300 ms is held";
  EXPECT_TRUE(soundsBetween(320, 550));
  runMs(100);
  EXPECT_TRUE(voicesOf(0).empty()) << "sustain off at 600 ms releases it";
  EXPECT_FALSE(soundsBetween(620, 650));
}

// The channel state a note is started with: pan, priority, pitch, volume,
// bank slot and program, each set by the file's events or the properties.
TEST_F(SequenceRoad, ANoteStartsWithItsChannelsControllersAndProperties) {
  // The first bank has entries for programs 0 and 3, so program 3 plays and program 9 finds
  // nothing. The second has program 0 and sits in slot 1.
  rSoundBank* bank0 = loadBank("bank", {0, 3});
  rSoundBank* bank1 = loadBank("other", {0});
  struct Row {
    const char* name;
    std::function<void(MidTrack&)> events;
    std::function<void(uSoundSequence&)> set;
    // When this is false the remaining columns are not read, because there is no voice to compare.
    bool plays;
    // Pan adds the property to the controller and is held to 127: 20 + 5 = 25, but 120 + 30 gives
    // 127. Priority adds the file's value less 64 to the base, 5 + 74 - 64 = 15, and does not go
    // below 0. Pitch is in cents: the default bend range is 200, so 8191 / 8192 of it is cut to
    // 199; coarse tune 66 is two semitones above the centre of 64, and fine tune 96 is half a
    // semitone.
    s32 pan, priority, pitch;
    // Levels in decibels become factors and multiply with the controllers: -6 dB is 0.5012, and
    // expression 64 scales it by 64 / 127. A muted channel still starts its voice, at volume 0,
    // whereas a resting one starts none.
    f32 volume;
    rSoundBank* const* bank;
    u16 entry;
  } rows[] = {
      {"defaults", nullptr, nullptr, true, 64, 1, 0, 1.0f, &bank0, 0},
      {"pan", [](MidTrack& t) { t.control(0, 0, 10, 20); }, [](uSoundSequence& u) { u.setPan(5, 0); }, true, 25, 1, 0,
       1.0f, &bank0, 0},
      {"pan clamped", [](MidTrack& t) { t.control(0, 0, 10, 120); }, [](uSoundSequence& u) { u.setPan(30, 0); }, true,
       127, 1, 0, 1.0f, &bank0, 0},
      {"volume and expression", [](MidTrack& t) { t.control(0, 0, 7, 127).control(0, 0, 11, 64); },
       [](uSoundSequence& u) { u.setVolume(-6.0f, 0); }, true, 64, 1, 0, 0.5012f * 64.0f / 127.0f, &bank0, 0},
      {"master", nullptr, [](uSoundSequence& u) { u.setMasterVolume(-12.0f); }, true, 64, 1, 0, 0.2512f, &bank0, 0},
      {"muted", nullptr, [](uSoundSequence& u) { u.setMute(true, 0); }, true, 64, 1, 0, 0.0f, &bank0, 0},
      {"resting", nullptr, [](uSoundSequence& u) { u.setRest(true, 0); }, false, 0, 0, 0, 0.0f, &bank0, 0},
      {"bend full up", [](MidTrack& t) { t.pitchBend(0, 0, 8191); }, nullptr, true, 64, 1, 199, 1.0f, &bank0, 0},
      {"bend range 12", [](MidTrack& t) { t.rpn(0, 0, 0, 0, 12, 0).pitchBend(0, 0, -8192); }, nullptr, true, 64, 1,
       -1200, 1.0f, &bank0, 0},
      {"coarse tune", [](MidTrack& t) { t.rpn(0, 0, 0, 2, 66); }, nullptr, true, 64, 1, 200, 1.0f, &bank0, 0},
      {"fine tune", [](MidTrack& t) { t.rpn(0, 0, 0, 1, 96, 0); }, nullptr, true, 64, 1, 50, 1.0f, &bank0, 0},
      {"deselected data entry", [](MidTrack& t) { t.rpn(0, 0, 127, 127, 70); }, nullptr, true, 64, 1, 0, 1.0f,
       &bank0, 0},
      {"priority offset", [](MidTrack& t) { t.nrpn(0, 0, 0, 3, 74); }, [](uSoundSequence& u) { u.setBasePriority(5); },
       true, 64, 15, 0, 1.0f, &bank0, 0},
      {"priority clamped", [](MidTrack& t) { t.nrpn(0, 0, 0, 3, 0); }, nullptr, true, 64, 0, 0, 1.0f, &bank0, 0},
      {"program", [](MidTrack& t) { t.program(0, 0, 3); }, nullptr, true, 64, 1, 0, 1.0f, &bank0, 3},
      {"missing program", [](MidTrack& t) { t.program(0, 0, 9); }, nullptr, false, 0, 0, 0, 0.0f, &bank0, 0},
      {"bank slot 1", [](MidTrack& t) { t.bankSelect(0, 0, 1); }, nullptr, true, 64, 1, 0, 1.0f, &bank1, 0},
      {"bank slot 2 empty", [](MidTrack& t) { t.bankSelect(0, 0, 2); }, nullptr, false, 0, 0, 0, 0.0f, &bank0, 0},
      {"no bank above 15", [](MidTrack& t) { t.bankSelect(0, 0, 16); }, nullptr, false, 0, 0, 0, 0.0f, &bank0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    delete units;
    units = new sUnit;
    // Voices are found by channel, so one left from the last row would be counted with this row's.
    sound->stopAllSe();
    rSoundSequence* seq = loadSequence(song([&](MidTrack& t) {
      // The row's events sit at tick 0, ahead of the note at tick 10, so the channel state is
      // complete when the note starts. The note lasts about 417 ms and is still held when it is
      // looked at after 30 ms.
      if (row.events) row.events(t);
      t.note(10, 400, 0, 65, 90);
    }), row.name);
    ASSERT_NE(addUnit(seq, bank0), nullptr);
    // Slot 1 is filled in each row, but a note reaches it only through a bank select of 1; slot 2
    // stays empty for the row that expects silence.
    unit->setBank(bank1, 1);
    if (row.set) row.set(*unit);
    action("Play");
    runMs(30);
    std::vector<sSound::cSeVoice*> v = voicesOf(0);
    ASSERT_EQ(v.size(), row.plays ? 1u : 0u);
    if (!row.plays) continue;
    EXPECT_EQ(v[0]->mRequestNo.load(), 65);
    EXPECT_EQ(v[0]->mKey, 65u);
    EXPECT_EQ(v[0]->mPan, row.pan);
    EXPECT_EQ(v[0]->mPriority, u32(row.priority));
    EXPECT_EQ(v[0]->mPitchOffset, row.pitch);
    EXPECT_NEAR(v[0]->mVolume, row.volume, 2e-3f);
    EXPECT_EQ(v[0]->mCategory, 1u);
    EXPECT_EQ(v[0]->getBank(), *row.bank);
    // The program picks the entry and the key then picks a region within it; key 65 is expected to
    // land in the entry's first region.
    EXPECT_EQ(v[0]->getRegion(), (*row.bank)->findEntry(row.entry)->pRegions);
  }
}

// What the channel setters and the file's controllers send to the voices
// already sounding, at the next update.
TEST_F(SequenceRoad, ChannelChangesReachTheSoundingVoices) {
  rSoundBank* bank = loadBank("bank");
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) {
    // Both notes are held for about 1042 ms, longer than the checks before Stop take, so the same
    // two voices can be watched throughout. The events at tick 240 arrive at 250 ms, after the
    // changes made through the unit's setters.
    t.note(0, 1000, 0, 60).note(0, 1000, 1, 64).control(240, 0, 7, 64).control(240, 0, 10, 0).pitchBend(240, 0, 4096);
    t.control(240, 0, 91, 64).nrpn(240, 1, 0, 0, 100).nrpn(240, 1, 0, 1, 50).control(240, 1, 1, 127);
  }));
  ASSERT_NE(addUnit(seq, bank), nullptr);
  action("Play");
  runMs(100);
  ASSERT_EQ(voicesOf(0).size(), 1u);
  ASSERT_EQ(voicesOf(1).size(), 1u);
  // These pointers are good for comparison only while the keys are held; after Stop the voices are
  // looked up afresh.
  sSound::cSeVoice* v0 = voicesOf(0)[0];
  sSound::cSeVoice* v1 = voicesOf(1)[0];
  KxProperty* volume = property("Volume");
  // An array property acts on the element chosen last, so the channel must be set before the value
  // is written.
  volume->setIndex(1);
  volume->setFloat(-6.0f);
  runMs(10);
  EXPECT_NEAR(v1->mVolume, 0.5012f, 1e-3f);
  EXPECT_NEAR(unit->getVolume(1), -6.0f, 1e-3f);
  unit->setMute(true, 1);
  runMs(10);
  EXPECT_EQ(v1->mVolume, 0.0f);
  unit->setMute(false, 1);
  unit->setPan(-10, 1);
  runMs(10);
  // Muting leaves the channel's own level alone, so -6 dB is back as soon as the mute is lifted.
  // The pan is the centre 64 less 10.
  EXPECT_NEAR(v1->mVolume, 0.5012f, 1e-3f);
  EXPECT_EQ(v1->mPan, 54);
  unit->setReverb(-6.0f, 0);
  runMs(200);  // the file's controllers at 250 ms
  EXPECT_NEAR(v0->mVolume, 64.0f / 127.0f, 1e-3f);
  EXPECT_EQ(v0->mPan, 0);
  // A bend of 4096 is half of the full 8192, and half of the 200 cent range is 100.
  EXPECT_EQ(v0->mPitchOffset, 100);
  // The reverb property multiplies with the file's controller 91 just as the volume property does
  // with controller 7.
  EXPECT_NEAR(v0->mSend, 0.5012f * 64.0f / 127.0f, 1e-3f);
  // Channel 1's modulation swings its pitch within its depth, update by update.
  s32 low = 0, high = 0;
  // The 80 updates cover 400 ms, and the lowest and highest offsets are kept since a single
  // reading could fall anywhere in the swing. With controller 1 at its full 127 the limit is the
  // 50 set by the file; passing 25 on both sides shows a swing around the centre and not a fixed
  // shift.
  for (u32 i = 0; i < 80; ++i) {
    step();
    low = std::min(low, v1->mPitchOffset);
    high = std::max(high, v1->mPitchOffset);
  }
  EXPECT_LT(low, -25);
  EXPECT_GT(high, 25);
  EXPECT_GE(low, -50);
  EXPECT_LE(high, 50);
  // Stop lets every key of every channel go.
  action("Stop");
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED);
  // The state changes at once with the action, but the voices are let go when the sound system
  // next updates.
  runMs(10);
  EXPECT_TRUE(voicesOf(0).empty() && voicesOf(1).empty());
}

TEST_F(SequenceRoad, PausePlaysOnFromWhereItStoodAndSettingAFileOrBankStops) {
  rSoundBank* bank = loadBank("bank");
  // The first note is due 1000 ms into the song. The second lies far behind it and keeps the track
  // open while the unit is paused and resumed.
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) { t.note(960, 48, 0, 60).note(2400, 48, 0, 61); }));
  ASSERT_NE(addUnit(seq, bank), nullptr);
  // Pausing a stopped unit changes nothing; it must not leave it paused.
  action("Pause");
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED);
  action("Play");
  runMs(500);
  action("Pause");
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_PAUSED);
  runMs(300);
  EXPECT_EQ(unit->getTick(), 480u);
  action("Play");
  runMs(510);
  EXPECT_EQ(startsOf(60).size(), 1u);
  // 500 ms played, 300 ms paused and the remaining 500 ms make 1300.
  EXPECT_TRUE(near(startsOf(60)[0], 1300)) << startsOf(60)[0];
  // Setting a bank stops the unit even for slot 3, which no note here uses.
  unit->setBank(bank, 3);
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED);
  action("Play");
  EXPECT_EQ(unit->getTick(), 0u) << "a start from stopped begins again";
  property("Sequence")->setClass(nullptr);
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED);
  EXPECT_EQ(unit->getMarkerNum(), 0u);
  action("Play");
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED) << "nothing to play";
}

TEST(uSoundSequence, PropertiesConvertTheirLevelsAndKeepTheirCounts) {
  uSoundSequence u;
  KxPropertyList list;
  u.registerProperties(&list);
  std::vector<std::string> names;
  // The walk goes from the first property towards the newer ones, so the expected names are also
  // the order of registration. Adding or moving a property changes this list.
  for (KxProperty* p = list.findProperty("Sequence"); p; p = p->getNewer()) names.push_back(p->getName());
  EXPECT_EQ(names, (std::vector<std::string>{"Sequence", "Bank", "MasterVolume", "Tempo", "mBasePriority",
                                             "mCategory", "Mute", "Rest", "Volume", "Pan", "Reverb", "Play", "Stop",
                                             "Pause"}));
  EXPECT_EQ(u.getBankNum(), 16u);
  // The number of bank slots is fixed, so a request for 3 is ignored and the property still
  // reports 16 elements.
  u.setBankNum(3);
  EXPECT_EQ(list.findProperty("Bank")->getArrayCount(), 16u);
  EXPECT_EQ(list.findProperty("Volume")->getArrayCount(), 16u);
  EXPECT_EQ(u.getTempo(), 120);
  EXPECT_EQ(u.getBasePriority(), 1);
  EXPECT_EQ(u.getCategory(), 1);
  EXPECT_EQ(u.getState(), uSoundSequence::STATE_STOPPED);
  struct Row {
    // Levels below -60 dB read back as -60, so -80 does not survive, while -59.9 and a boost of 6
    // dB do.
    f32 set, read;
  } rows[] = {{0.0f, 0.0f}, {-6.0f, -6.0f}, {-59.9f, -59.9f}, {-60.0f, -60.0f}, {-80.0f, -60.0f}, {6.0f, 6.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.set);
    u.setMasterVolume(r.set);
    u.setReverb(r.set, 15);
    EXPECT_NEAR(u.getMasterVolume(), r.read, 1e-3f);
    EXPECT_NEAR(u.getReverb(15), r.read, 1e-3f);
  }
  // At the floor the factor is exactly 0, not the 0.001 that the formula for -60 dB would give, so
  // the lowest setting is true silence.
  EXPECT_EQ(uSoundSequence::toLinear(-60.0f), 0.0f);
  EXPECT_EQ(uSoundSequence::toDecibel(0.001f), -60.0f);
  u.setTempo(0);
  EXPECT_EQ(u.getTempo(), 0);
  // Tempo 0 maps to 0 both ways and needs its own case, since 60,000,000 cannot be divided by it.
  // For 90 the result 666,666.67 is cut to a whole number.
  EXPECT_EQ(u.getTempoMicroseconds(), 0u);
  u.setTempo(90);
  EXPECT_EQ(u.getTempoMicroseconds(), 666666u);
  EXPECT_EQ(u.getVolume(16), -60.0f) << "past the channels";
}

// The marker table: kinds, repeat counts, targets by the shorter length,
// markers without a target and the 256 limit.
TEST(uSoundSequence, TheMarkerTableClassifiesAndTargetsItsMarkers) {
  MidBuilder b;
  b.tracks.resize(2);
  b.tracks[0].marker(0, "Intro").marker(100, "Loop12Intro").marker(200, "JumpEnd").marker(300, "Jump3Nowhere");
  // The tempo doubles at tick 150, from the other track, so marker times must follow the merged
  // tracks. Tick 150 is 156.25 ms, and the 50 ticks on to 200 take 26.04 ms at the new tempo,
  // giving 182.
  b.tracks[1].tempo(150, 250000).marker(400, "End of all").marker(400, "Loop").marker(401, "Verse");
  std::vector<u8> file = b.build();
  auto* seq = new rSoundSequence;
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(seq->load(&in));
  uSoundSequence u;
  u.setSequence(seq);
  // A target is compared over the shorter of the two names: JumpEnd finds "End of all" by its
  // first three letters. A bare Loop has an empty name, which matches the first marker, index 0. A
  // target that is not found is -1, and a missing count is 0.
  struct Want {
    const char* text;
    u32 tick, timeMs, tempo;
    u8 kind;
    u16 count;
    s32 target;
  } want[] = {
      {"Intro", 0, 0, 500000, uSoundSequence::MARKER_OTHER, 0, -1},
      {"Loop12Intro", 100, 104, 500000, uSoundSequence::MARKER_LOOP, 12, 0},
      {"JumpEnd", 200, 182, 250000, uSoundSequence::MARKER_JUMP, 0, 4},
      {"Jump3Nowhere", 300, 234, 250000, uSoundSequence::MARKER_JUMP, 3, -1},
      {"End of all", 400, 286, 250000, uSoundSequence::MARKER_OTHER, 0, -1},
      {"Loop", 400, 286, 250000, uSoundSequence::MARKER_LOOP, 0, 0},
      {"Verse", 401, 286, 250000, uSoundSequence::MARKER_OTHER, 0, -1},
  };
  ASSERT_EQ(u.getMarkerNum(), std::size(want));
  for (u32 i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].text);
    uSoundSequence::Marker m;
    ASSERT_TRUE(u.getMarker(i, &m));
    // The text is taken with its length, so nothing here relies on a terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text), m.length), want[i].text);
    EXPECT_EQ(m.tick, want[i].tick);
    EXPECT_EQ(m.timeMs, want[i].timeMs);
    EXPECT_EQ(m.tempo, want[i].tempo);
    EXPECT_EQ(m.kind, want[i].kind);
    EXPECT_EQ(m.count, want[i].count);
    EXPECT_EQ(m.target, want[i].target);
  }

  MidBuilder many;
  many.tracks.resize(1);
  for (u32 i = 0; i < 300; ++i) many.tracks[0].marker(i, "M" + std::to_string(i));
  file = many.build();
  auto* big = new rSoundSequence;
  KxMemoryStream in2(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(big->load(&in2));
  u.setSequence(big);
  // The table fills in order of time and drops what comes after the limit: the last marker kept is
  // the one at tick 255, and those at 256 to 299 are gone.
  EXPECT_EQ(u.getMarkerNum(), 256u);
  uSoundSequence::Marker last;
  ASSERT_TRUE(u.getMarker(255, &last));
  EXPECT_EQ(last.tick, 255u);
  EXPECT_FALSE(u.getMarker(256, &last));
  // The unit is made to let go of its sequence before the test gives up its own references.
  u.setSequence(nullptr);
  seq->release();
  big->release();
}

// Broken files are refused at load; broken event streams end their track
// where the fault lies (what came before still plays) and the unit stops;
// a tempo of 0 holds the position and a jump that does not move the time on
// ends the update's event loop: none of them crashes, overreads or hangs.
TEST_F(SequenceRoad, CorruptFilesAndEventStreamsFailCleanly) {
  rSoundBank* bank = loadBank("bank");
  ASSERT_NE(bank, nullptr);
  // A note at tick 0, then the row's bytes at tick 20 with no end meta after them.
  auto broken = [](std::vector<u8> bytes, std::vector<u8> trailing = {}) {
    MidBuilder b = song([&](MidTrack& t) {
      t.note(0, 10, 0, 60);
      if (!bytes.empty()) t.raw(20, bytes);
      t.endOfTrack = false;
      // Unlike the bytes given to raw, which get a delta time of 20 ticks from the builder, the
      // trailing bytes must bring their own. That is how a delta time itself can be broken.
      t.trailing = trailing;
    });
    return b;
  };
  // A refused file never reaches a unit. One that stops ends its track at the fault, and one that
  // holds keeps playing at a position that no longer moves.
  enum Ends { REFUSED, STOPS, HOLDS };
  struct Row {
    const char* name;
    MidBuilder file;
    Ends ends;
    // The good note at tick 0 must still be heard, so most rows expect 1. The running status row
    // has its fault ahead of the note and expects 0.
    u32 notes;
    u32 tick;  // where a holding row stands
  } rows[] = {
      {"fewer tracks than announced", [&] { MidBuilder b = broken({}); b.trackCountField = 4; return b; }(), REFUSED, 0, 0},
      {"track length past the end", [&] { MidBuilder b = broken({}); b.tracks[1].lengthField = 1u << 30; return b; }(),
       REFUSED, 0, 0},
      {"division 0", [&] { MidBuilder b = broken({}); b.division = 0; return b; }(), REFUSED, 0, 0},
      {"running status before any status byte",
       [] { MidBuilder b = song([](MidTrack& t) { t.raw(0, {0x3C, 0x40}).note(0, 10, 0, 60); }); return b; }(), STOPS,
       0, 0},
      {"delta time cut at the block end", broken({}, {0x81}), STOPS, 1, 0},
      {"delta time of five bytes", broken({}, {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}), STOPS, 1, 0},
      {"sysex length past the block end", broken({0xF0, 0x7F, 1, 2, 3}), STOPS, 1, 0},
      {"escape sysex length cut", broken({0xF7, 0x80}), STOPS, 1, 0},
      {"meta length past the block end", broken({0xFF, 0x06, 0x40, 'A'}), STOPS, 1, 0},
      {"meta type cut", broken({0xFF}), STOPS, 1, 0},
      {"note data cut", broken({0x90, 0x3C}), STOPS, 1, 0},
      {"program data cut", broken({0xC3}), STOPS, 1, 0},
      {"system message", broken({0xF2, 1, 2}), STOPS, 1, 0},
      {"tempo meta of 0", song([](MidTrack& t) { t.note(0, 10, 0, 60).tempo(20, 0).note(40, 10, 0, 62); }), HOLDS, 1,
       20},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    delete units;
    units = new sUnit;
    starts.clear();
    playMs = ~0u;
    rSoundSequence* seq = loadSequence(row.file, row.name);
    if (row.ends == REFUSED) {
      // A refused load may show as no resource at all or as one that is not loaded; either is
      // accepted.
      EXPECT_TRUE(!seq || !seq->isLoaded());
      continue;
    }
    ASSERT_NE(seq, nullptr);
    ASSERT_NE(addUnit(seq, bank), nullptr);
    action("Play");
    runMs(1500);
    EXPECT_EQ(starts.size(), row.notes);
    if (row.ends == STOPS) {
      EXPECT_EQ(unit->getState(), uSoundSequence::STATE_STOPPED);
      continue;
    }
    EXPECT_EQ(unit->getState(), uSoundSequence::STATE_PLAYING);
    // The tempo of 0 is read at tick 20 and time stands still there, so the note at tick 40 never
    // starts.
    EXPECT_EQ(unit->getTick(), row.tick);
  }
}

TEST_F(SequenceRoad, TempoZeroHoldsThePositionUntilATempoIsSetAgain) {
  rSoundBank* bank = loadBank("bank");
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) { t.note(960, 48, 0, 60); }));
  ASSERT_NE(addUnit(seq, bank), nullptr);
  action("Play");
  runMs(250);
  property("Tempo")->setInteger(0);
  EXPECT_EQ(unit->getTempo(), 0);
  runMs(500);
  // 250 ms at the default tempo is 240 ticks, and the 500 ms at tempo 0 add none. The position is
  // kept, so the new tempo carries on from there.
  EXPECT_EQ(unit->getTick(), 240u);
  property("Tempo")->setInteger(120);
  runMs(800);
  // 720 ticks on from 240 after the half second held.
  ASSERT_EQ(startsOf(60).size(), 1u);
  // The 720 ticks left take 750 ms, so the note starts at 250 + 500 + 750 = 1500 ms.
  EXPECT_TRUE(near(startsOf(60)[0], 1500)) << startsOf(60)[0];
}

// Events an update handles are capped: 5,000 controller events at tick 0
// take three updates before the note behind them starts.
TEST_F(SequenceRoad, AnUpdateHandlesAtMostItsShareOfEvents) {
  rSoundBank* bank = loadBank("bank");
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) {
    // The mask keeps the value within the seven bits that a MIDI data byte can hold. The
    // controllers go to channel 1 and the note to channel 0.
    for (u32 i = 0; i < 5000; ++i) t.control(0, 1, 7, u8(i & 0x7F));
    t.note(0, 100, 0, 60);
  }));
  ASSERT_NE(addUnit(seq, bank), nullptr);
  action("Play");
  step();
  step();
  // Still no note after two updates, and one in the third, puts the cap roughly between 1,670 and
  // 2,500 events an update. A cap outside that range needs a different number of events here.
  EXPECT_TRUE(starts.empty());
  step();
  EXPECT_EQ(starts.size(), 1u);
}

// A jump to a marker at its own tick moves no time on: each update takes it
// once and ends its event loop, so the note between the two markers starts
// once an update and the ring is never flooded.
TEST_F(SequenceRoad, AJumpToAMarkerAtItsOwnTickRunsOnceAnUpdate) {
  rSoundBank* bank = loadBank("bank");
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) {
    // B, the open note and the jump share tick 480, in this order, so each jump passes the note
    // again. The note at tick 500 lies behind the jump and is never reached.
    t.note(0, 10, 0, 60).marker(480, "B").noteOn(480, 0, 62, 100).marker(480, "Jump0B").note(500, 10, 0, 64);
  }));
  ASSERT_NE(addUnit(seq, bank), nullptr);
  action("Play");
  runMs(600);
  EXPECT_EQ(unit->getState(), uSoundSequence::STATE_PLAYING);
  EXPECT_EQ(unit->getTick(), 480u);
  EXPECT_TRUE(startsOf(64).empty());
  // Tick 480 comes at 500 ms, which leaves 100 ms of the run: 20 updates of 5 ms, with one more
  // allowed for the edge.
  EXPECT_LE(startsOf(62).size(), 100u / 5 + 1);
  EXPECT_EQ(sound->getSeDropCount(), 0u);
}

// With the real threads: the hook plays on the update thread and stops the
// unit at the end while the game thread changes channels, the tempo and the
// master volume, pauses and plays on.
TEST_F(SequenceRoad, PlaysOnTheUpdateThreadWhileTheGameThreadChangesIt) {
  rSoundBank* bank = loadBank("bank");
  rSoundSequence* seq = loadSequence(song([](MidTrack& t) {
    t.marker(0, "A");
    // Notes and pan changes go round the first four channels, the same ones the game thread
    // changes below, so both threads work on the same channel state. The last note starts at tick
    // 470 and the section is played twice.
    for (u32 i = 0; i < 48; ++i) t.note(i * 10, 30, u8(i % 4), u8(48 + i % 24), 100).control(i * 10 + 5, u8(i % 4), 10, u8(i));
    t.sustain(100, 1, true).sustain(300, 1, false).marker(480, "Loop2A");
  }));
  ASSERT_NE(seq, nullptr);
  // The files are loaded before the sound system is restarted with its threads, and the unit is
  // added after that, so it joins a system that is already running.
  ASSERT_TRUE(restartWithThreads());
  startRender();
  ASSERT_NE(addUnit(seq, bank), nullptr);
  action("Play");
  const auto begin = std::chrono::steady_clock::now();
  // The end of the song is seen through the state alone, which the update thread sets. The 20
  // seconds are a limit against a hang, far above the second or so that the song lasts.
  for (u32 i = 0; unit->getState() != uSoundSequence::STATE_STOPPED; ++i) {
    ASSERT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    unit->setVolume(-f32(i % 12), i % 4);
    // The channel is shifted by one from the volume's, so one pass touches two different channels.
    unit->setPan(s32(i % 20) - 10, (i + 1) % 4);
    unit->setMute(i % 7 == 0, 2);
    unit->setReverb(-3.0f, i % 16);
    if (i % 10 == 0) unit->setMasterVolume(-f32(i % 3));
    // The value alternates: 120 at passes 0 and 50, 150 at passes 25 and 75.
    if (i % 25 == 0) property("Tempo")->setInteger(i % 50 ? 150 : 120);
    if (i == 40) action("Pause");
    // The pause must be undone, because a paused unit never reaches its end and the loop would run
    // into the time limit. Five passes of at least 2 ms leave the update thread time to run while
    // paused.
    if (i == 45) action("Play");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
