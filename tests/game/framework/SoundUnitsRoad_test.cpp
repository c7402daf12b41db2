// The sound emitter and player units on the sound system's stepped road
// (stepped clock, manual pump, no threads) with the game's sound layer: a
// timeline creates them and keys their call flags and events; the SEs and
// streams start through the sound system, checked by its voices and what
// the pump renders. Then the placements and their target checks, the pitch
// and volume pushed each frame, and the stream player's events.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/sUnit.h"
#include "engine/framework/uScheduler.h"
#include "engine/model/uModel.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/uSoundSe.h"
#include "engine/sound/uSoundStream.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/uAppSePlayer.h"
#include "game/framework/uAppStreamPlayer.h"
#include "tests/game/framework/SoundLayerFixture.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/game/framework/AppSoundVoices.h"
#include "tools/builders/SdlBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace {

constexpr s32 kLoopSe = 1, kOnceSe = 2, kStreamSe = 7;

class SoundUnitsTest : public SoundLayerRoad {
 protected:
  void SetUp() override {
    SoundLayerRoad::SetUp();
    // The game's sound layer in place of the plain system, still stepped.
    sound.reset();
    flags = std::make_unique<sAppFlag>();
    sound.reset(kxtest::newSoundWithoutThreads());
    ASSERT_NE(sAppSound::get(), nullptr);
    ASSERT_TRUE(loadTableArchive(&SoundLayerRoad::layerRows, streamTables()));
    ASSERT_TRUE(writeSounds());
    // The layer's own tables and kinds, as the game's start-up loads them.
    sAppSound::get()->init();
    table = sResource::get()->requestResource(&rSoundRequest::DTI, "se\\kind0", sResource::REQUEST_NOW);
    ASSERT_NE(table, nullptr);
    streamTable = sResource::get()->requestResource(&rSoundStreamRequest::DTI, "sound\\sestrm", sResource::REQUEST_NOW);
    ASSERT_NE(streamTable, nullptr);
    sound->setVoiceStartHook(&SoundUnitsTest::countStart, reinterpret_cast<u64>(this));
    units = std::make_unique<sUnit>();
  }
  void TearDown() override {
    units.reset();  // the units first: they hold the tables
    if (sound) {
      sound->setVoiceStartHook(nullptr, 0);
      // Queued stops, stepped out: the immediate stops wait for the threads.
      sound->stopSe(nullptr, -1, sSound::ANY_OWNER, false);
      sound->stopStream(nullptr, -1, sSound::ANY_OWNER, false);
      if (threaded)
        waitFor([&] { return !anyVoice(); });
      else
        for (u32 i = 0; i < 100 && anyVoice(); ++i) step();
    }
    if (table) table->release();
    if (streamTable) streamTable->release();
    SoundLayerRoad::TearDown();
    flags.reset();
  }

  // One bank: entry 1 a looping 500 Hz sine, entry 2 one that runs out; the
  // request table "se\kind0" plays 1 and 2 from them.
  bool writeSounds() {
    if (!writeSeBank(44100)) return false;
    kxtest::SrqrBuilder t;
    for (s32 no : {kLoopSe, kOnceSe}) t.entries.push_back(seRequest(no, no == kOnceSe));
    t.bankPaths = {"se\\bank"};
    return writeResource("se/kind0.srqr", kxtest::text(t.build()));
  }

  // Every voice start the sound system announces, by table and number.
  struct Start {
    const cResource* table;
    s32 no;
    u64 owner;
  };
  static void countStart(sSound::cVoice* voice, u64 word) {
    reinterpret_cast<SoundUnitsTest*>(word)->starts.push_back(
        {voice->mpRequest.load(), voice->mRequestNo.load(), voice->mOwner.load()});
  }
  u32 startsOf(const cResource* t, s32 no) const {
    u32 n = 0;
    for (const Start& s : starts) n += s.table == t && s.no == no;
    return n;
  }
  bool anyVoice() const {
    for (u32 i = 0; i < sound->getSeVoiceNum(); ++i)
      if (sound->getSeVoice(i)->mState.load() != 0) return true;
    return anyStreamVoice();
  }
  sSound::cVoice* seVoice(s32 no) const {
    for (u32 i = 0; i < sound->getSeVoiceNum(); ++i) {
      sSound::cVoice* v = sound->getSeVoice(i);
      if (v->mState.load() != 0 && v->mpRequest.load() == table && v->mRequestNo.load() == no) return v;
    }
    return nullptr;
  }
  // A game frame: the unit passes, the sound update cycle (which carries
  // out what the units queued) and the game's sound update.
  void frame(std::vector<f32>* out = nullptr) {
    units->update();
    units->updateSecond();
    units->updateThird();
    if (!threaded) step(out);
    sound->update();
  }
  void frames(u32 n, std::vector<f32>* out = nullptr) {
    for (u32 i = 0; i < n; ++i) frame(out);
  }
  static f32 peak(const std::vector<f32>& samples) {
    f32 p = 0;
    for (f32 s : samples) p = std::max(p, std::fabs(s));
    return p;
  }
  template <class U>
  U* add(U* unit, u32 line = 2) {
    EXPECT_TRUE(units->addUnit(line, unit, 0));
    return unit;
  }
  static KxProperty* property(KxPropertyList& list, cUnit* unit, const char* name) {
    unit->registerProperties(&list);
    return list.findProperty(name);
  }

  std::unique_ptr<sAppFlag> flags;
  std::unique_ptr<sUnit> units;
  cResource* table = nullptr;
  cResource* streamTable = nullptr;
  std::vector<Start> starts;
};

// A timeline that creates an SE unit, an SE player and a stream unit and
// keys them: the SE's call flag rises at 3, falls at 8, rises at 10; the
// player's event 1 at 5; the stream's call flag rises at 14.
std::string soundTimeline() {
  kxtest::SdlBuilder b;
  b.setFrameCount(30);
  const u32 se = b.addTrack(rScheduler::TRACK_UNIT, "se", 2, uSoundSe::DTI.getId());
  b.addResourceKey(b.addTrack(rScheduler::TRACK_RESOURCE, "mpSe", se), 0, rSoundRequest::DTI.getId(), "se\\kind0");
  b.addValueKey<s32>(b.addTrack(rScheduler::TRACK_S32, "mSeId", se), 0, rScheduler::KEY_CONSTANT, kLoopSe);
  b.addValueKey<s32>(b.addTrack(rScheduler::TRACK_S32, "mSeCallMode", se), 0, rScheduler::KEY_CONSTANT, 0);
  const u32 flag = b.addTrack(rScheduler::TRACK_BOOL, "mSeCallFlag", se);
  b.addValueKey<u8>(flag, 0, rScheduler::KEY_CONSTANT, 0);
  b.addValueKey<u8>(flag, 3, rScheduler::KEY_CONSTANT, 1);
  b.addValueKey<u8>(flag, 8, rScheduler::KEY_CONSTANT, 0);
  b.addValueKey<u8>(flag, 10, rScheduler::KEY_CONSTANT, 1);

  const u32 player = b.addTrack(rScheduler::TRACK_UNIT, "player", 2, uAppSePlayer::DTI.getId());
  b.addValueKey<s32>(b.addTrack(rScheduler::TRACK_S32, "SE種類", player), 0, rScheduler::KEY_CONSTANT, 0);
  b.addValueKey<s32>(b.addTrack(rScheduler::TRACK_S32, "SE番号", player), 0, rScheduler::KEY_CONSTANT, kOnceSe);
  b.addValueKey<s32>(b.addTrack(rScheduler::TRACK_S32, "イベント", player), 5, rScheduler::KEY_TRIGGER, 1);

  const u32 stream = b.addTrack(rScheduler::TRACK_UNIT, "stream", 2, uSoundStream::DTI.getId());
  b.addResourceKey(b.addTrack(rScheduler::TRACK_RESOURCE, "mpStream", stream), 0, rSoundStreamRequest::DTI.getId(),
                   "sound\\sestrm");
  b.addValueKey<s32>(b.addTrack(rScheduler::TRACK_S32, "mStreamId", stream), 0, rScheduler::KEY_CONSTANT, kStreamSe);
  const u32 sflag = b.addTrack(rScheduler::TRACK_BOOL, "mStreamCallFlag", stream);
  b.addValueKey<u8>(sflag, 0, rScheduler::KEY_CONSTANT, 0);
  b.addValueKey<u8>(sflag, 14, rScheduler::KEY_CONSTANT, 1);
  return b.build();
}

TEST_F(SoundUnitsTest, ATimelinesUnitsStartTheirSoundsWhenTheirFlagsRiseAndNotBefore) {
  ASSERT_TRUE(writeNative("sdl/sound.sdl", soundTimeline()));
  cResource* data = sResource::get()->requestResource(&rScheduler::DTI, "sdl\\sound", sResource::REQUEST_NOW);
  ASSERT_NE(data, nullptr);
  auto* timeline = add(new uScheduler, 1);
  timeline->setScheduler(kxCast<rScheduler>(data));
  data->release();
  timeline->mLoop = false;
  timeline->setPause(false);

  std::vector<f32> before, after;
  frames(3, &before);  // timeline frames 0-2
  auto* se = kxCast<uSoundSe>(timeline->getUnit(0));
  auto* player = kxCast<uAppSePlayer>(timeline->getUnit(1));
  auto* stream = kxCast<uSoundStream>(timeline->getUnit(2));
  ASSERT_NE(se, nullptr);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(se->getSe(), table);
  EXPECT_EQ(se->mSeCallMode, 0u);
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(peak(before), 0.0f);

  frames(5, &after);  // frames 3-7: the flag rose at 3 and stays raised
  EXPECT_EQ(startsOf(table, kLoopSe), 1u);
  EXPECT_NE(sound->getSeState(table, kLoopSe, sAppSound::ownerOf(se)), 0);
  EXPECT_EQ(sound->getSeState(table, kLoopSe, 0x1234), 0) << "the unit is the voice's owner";
  EXPECT_GT(peak(after), 0.01f);
  EXPECT_EQ(player->getEvent(), 1);
  EXPECT_TRUE(sAppSound::get()->isSePlaying(0, kOnceSe));

  frames(4);  // frames 8-11: lowered at 8, raised again at 10
  EXPECT_EQ(startsOf(table, kLoopSe), 2u);

  // The stream unit found its timeline and waits for its flag.
  EXPECT_EQ(stream->getTimeline(), timeline);
  EXPECT_EQ(stream->getStream(), streamTable);
  frames(2);  // frames 12-13
  EXPECT_EQ(startsOf(streamTable, kStreamSe), 0u);
  EXPECT_EQ(sound->findStreamVoice(streamTable, kStreamSe, sSound::ANY_OWNER), nullptr);
  EXPECT_LT(stream->getStartFrame(), 0);
  frame();  // frame 14: the flag rises
  // The timeline moved on to 15 before the units of the later line moved.
  EXPECT_EQ(stream->getStartFrame(), 15);
  bool started = false;
  for (u32 i = 0; i < 200 && !started; ++i) {
    const sSound::cVoice* v = sound->findStreamVoice(streamTable, kStreamSe, sAppSound::ownerOf(stream));
    started = v && (v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED);
    if (!started) step();
  }
  EXPECT_TRUE(started);
}

TEST_F(SoundUnitsTest, ANewStreamUnitPlaysNothingUntilItsFlagRises) {
  auto* stream = add(new uSoundStream);
  stream->setStream(streamTable);
  stream->mStreamId = kStreamSe;
  frames(3);
  EXPECT_EQ(sound->findStreamVoice(streamTable, kStreamSe, sSound::ANY_OWNER), nullptr);
  EXPECT_EQ(stream->getTimeline(), nullptr) << "no timeline drives it";
  stream->mStreamCallFlag = true;
  frame();
  EXPECT_FALSE(stream->mStreamCallFlag);
  EXPECT_NE(sound->findStreamVoice(streamTable, kStreamSe, sAppSound::ownerOf(stream)), nullptr);
}

TEST_F(SoundUnitsTest, ATimelineOutsideTheSearchedLinesIsNotLinked) {
  kxtest::SdlBuilder b;
  b.setFrameCount(10);
  b.addTrack(rScheduler::TRACK_UNIT, "stream", 2, uSoundStream::DTI.getId());
  ASSERT_TRUE(writeNative("sdl/far.sdl", b.build()));
  cResource* data = sResource::get()->requestResource(&rScheduler::DTI, "sdl\\far", sResource::REQUEST_NOW);
  ASSERT_NE(data, nullptr);
  auto* timeline = add(new uScheduler, 5);
  timeline->setScheduler(kxCast<rScheduler>(data));
  data->release();
  timeline->setPause(false);
  frames(2);
  auto* stream = kxCast<uSoundStream>(timeline->getUnit(0));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->getTimeline(), nullptr);
}

TEST_F(SoundUnitsTest, EachPlacementPlaysOnlyWithTheTargetItNeeds) {
  auto* coord = add(new uCoord);
  auto* model = add(new uModel);
  auto* notPlaced = add(new uScheduler);
  frame();
  enum Target { NONE, COORD, MODEL, DEAD, NOT_PLACED };
  const struct {
    const char* name;
    u32 mode;
    Target target;
    bool withTable;
    bool plays;
  } cases[] = {
      {"position", uSoundSe::MODE_POSITION, NONE, true, true},
      {"position without a table", uSoundSe::MODE_POSITION, NONE, false, false},
      {"the unit itself", uSoundSe::MODE_MODEL, COORD, true, true},
      {"the unit itself, none set", uSoundSe::MODE_MODEL, NONE, true, false},
      {"the unit itself, dead", uSoundSe::MODE_MODEL, DEAD, true, false},
      {"the unit itself, not a placed unit", uSoundSe::MODE_MODEL, NOT_PLACED, true, false},
      {"a joint's position the model lacks", uSoundSe::MODE_JOINT_POSITION, MODEL, true, false},
      {"a joint's position on a plain unit", uSoundSe::MODE_JOINT_POSITION, COORD, true, false},
      {"attached to a joint", uSoundSe::MODE_JOINT, MODEL, true, true},
      {"attached to a joint of a plain unit", uSoundSe::MODE_JOINT, COORD, true, false},
      {"attached to a joint of a dead model", uSoundSe::MODE_JOINT, DEAD, true, false},
      {"a mode past the list", 5, COORD, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* se = add(new uSoundSe);
    KxPropertyList list;
    KxProperty* target = property(list, se, "mpTgtModel");
    ASSERT_NE(target, nullptr);
    if (c.target == DEAD) {
      // Taken while alive, then killed and deleted by the unit system.
      auto* victim = add(new uModel);
      frame();
      target->setClass(victim);
      victim->kill();
      frames(3);
    } else {
      KxObject* const objects[] = {nullptr, coord, model, nullptr, notPlaced};
      target->setClass(objects[c.target]);
    }
    if (c.target == NOT_PLACED) {
      EXPECT_EQ(target->getClass(), nullptr) << "only a placed unit is taken";
    }
    if (c.withTable) se->setSe(table);
    se->mSeId = kOnceSe;
    se->mSeCallMode = c.mode;
    se->mJointId = 5;
    se->mSeCallFlag = true;
    starts.clear();
    frames(2);
    EXPECT_EQ(startsOf(table, kOnceSe), c.plays ? 1u : 0u);
    EXPECT_FALSE(se->mSeCallFlag) << "cleared whether or not it played";
    se->kill();
    sound->stopSe(nullptr, -1, sSound::ANY_OWNER, false);
    frames(2);
  }
  // A stream table is not a request table.
  uSoundSe probe;
  probe.setSe(streamTable);
  EXPECT_EQ(probe.getSe(), nullptr);
}

TEST_F(SoundUnitsTest, PitchAddsUpEachFrameToTheLimitAndVolumeFollowsItsDecibels) {
  auto* se = add(new uSoundSe);
  se->setSe(table);
  se->mSeId = kLoopSe;
  se->mSeCallMode = uSoundSe::MODE_POSITION;
  se->mSeCallFlag = true;
  frames(2);
  sSound::cVoice* v = seVoice(kLoopSe);
  ASSERT_NE(v, nullptr);
  const s32 first = v->mPitchOffset;
  se->mSePitch = 100.9f;  // truncated to 100 cents a frame
  frames(3);
  EXPECT_EQ(v->mPitchOffset, first + 300);
  frames(30);
  EXPECT_EQ(v->mPitchOffset, 2400);

  const struct {
    f32 decibel, factor;
  } volumes[] = {{0.0f, 1.0f}, {-6.0f, 0.5011872f}, {-96.0f, 0.0f}, {-120.0f, 0.0f}};
  for (const auto& c : volumes) {
    SCOPED_TRACE(c.decibel);
    se->mSeVolume = c.decibel;
    frames(2);
    EXPECT_NEAR(v->mVolumeFactor, c.factor, 1e-5f);
    EXPECT_NEAR(v->mSendFactor, c.factor, 1e-5f);
  }
  // Another owner's voices are not this unit's.
  se->mIsUseThisID = false;
  EXPECT_EQ(se->getOwner(), sSound::ANY_OWNER);
}

TEST_F(SoundUnitsTest, AStreamJointTheModelLacksPlaysAtTheModelItself) {
  auto* model = add(new uModel);
  auto* plain = add(new uCoord);
  frame();
  const struct {
    const char* name;
    uCoord* target;
    bool attach, plays;
    s32 joint;
  } cases[] = {{"attached", model, true, true, -1},
               {"at its position", model, false, true, -1},
               {"a plain unit has no joints", plain, true, false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* stream = add(new uSoundStream);
    stream->setStream(streamTable);
    stream->mStreamId = kStreamSe;
    stream->mStreamMode = uSoundStream::MODE_JOINT;
    stream->mJointId = 9;
    stream->mStreamJointAttach = c.attach;
    stream->setTargetObject(c.target);
    stream->mStreamCallFlag = true;
    frame();
    const sSound::cVoice* v = sound->findStreamVoice(streamTable, kStreamSe, sAppSound::ownerOf(stream));
    ASSERT_EQ(v != nullptr, c.plays);
    if (v && c.attach) {
      EXPECT_EQ(v->mJoint, c.joint);
    }
    stream->kill();
    sound->stopStream(nullptr, -1, sSound::ANY_OWNER, false);
    for (u32 i = 0; i < 40 && anyStreamVoice(); ++i) frame();
  }
}

TEST_F(SoundUnitsTest, TheStreamPlayersEventsPlayStopAndFadeOnlyTheTwoChannels) {
  sAppSound* layer = sAppSound::get();
  auto* player = add(new uAppStreamPlayer);
  KxPropertyList list;
  player->registerProperties(&list);
  KxProperty* channel = list.findProperty("BGM種類");
  KxProperty* number = list.findProperty("BGM番号");
  KxProperty* event = list.findProperty("イベント");
  ASSERT_TRUE(channel && number && event);
  EXPECT_EQ(channel->getInteger(), 2);
  EXPECT_EQ(number->getInteger(), -1);

  number->setInteger(kStreamSe);
  event->setInteger(1);
  EXPECT_FALSE(layer->isStreamPlaying(1, kStreamSe)) << "channel 2 is no channel";
  EXPECT_FALSE(layer->isStreamPlaying(0, kStreamSe));
  EXPECT_EQ(event->getInteger(), 1) << "the value is stored all the same";

  // The layer's plays and stops reach the sound system's voices within a frame or two.
  channel->setInteger(1);
  event->setInteger(1);
  frames(2);
  EXPECT_TRUE(layer->isStreamPlaying(1, kStreamSe));
  // A stream stopped before its output starts stops at once: fade it once it sounds.
  for (u32 i = 0; i < 200; ++i) {
    const sSound::cVoice* v = kxtest::streamVoiceOf(layer, 1, kStreamSe);
    if (v && (v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED)) break;
    frame();
  }
  event->setInteger(3);
  frames(2);
  EXPECT_TRUE(layer->isStreamFading(1, kStreamSe)) << "a second's fade-out";
  event->setInteger(1);
  event->setInteger(2);
  event->setInteger(7);
  frames(40);
  EXPECT_FALSE(layer->isStreamPlaying(1, kStreamSe));

  // The SE player's defaults and its stop.
  uAppSePlayer se;
  EXPECT_EQ(se.getKind(), 31);
  EXPECT_EQ(se.getNo(), -1);
  se.setKind(0);
  se.setNo(kOnceSe);
  se.setEvent(1);
  frames(2);
  EXPECT_TRUE(layer->isSePlaying(0, kOnceSe));
  se.setEvent(2);
  frames(20);
  EXPECT_FALSE(layer->isSePlaying(0, kOnceSe));
}

// The units queue their plays and pushes from the game thread while the
// sound system's update and load threads and the output's render run.
TEST_F(SoundUnitsTest, TheUnitsQueueWhileTheSoundThreadsRun) {
  sound->setVoiceStartHook(nullptr, 0);  // it runs on the update thread
  sound.reset();
  nativeSetManualClock(false);
  sSound::setStartThreads(true);
  sound.reset(new sAppSound);
  ASSERT_EQ(sSound::get(), sound.get());
  sound->setUpdateThreadInterval(1);
  threaded = true;
  startRender();

  auto* se = add(new uSoundSe);
  se->setSe(table);
  se->mSeId = kLoopSe;
  se->mSeCallMode = uSoundSe::MODE_POSITION;
  se->mSePitch = 100.0f;
  se->mSeVolume = -6.0f;
  auto* stream = add(new uSoundStream);
  stream->setStream(streamTable);
  stream->mStreamId = kStreamSe;
  const u64 seOwner = sAppSound::ownerOf(se), streamOwner = sAppSound::ownerOf(stream);
  se->mSeCallFlag = true;
  stream->mStreamCallFlag = true;
  auto framesUntil = [&](auto&& done) {
    for (u32 i = 0; i < 3000; ++i) {
      if (done()) return true;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  EXPECT_TRUE(framesUntil([&] { return sound->getSeState(table, kLoopSe, seOwner) != 0; }));
  EXPECT_TRUE(framesUntil([&] { return sound->getStreamState(streamTable, kStreamSe, streamOwner) != 0; }));
  for (int i = 0; i < 30; ++i) frame();
  se->kill();
  stream->kill();
  frame();
  sound->stopSe(table, kLoopSe, seOwner, false);
  sound->stopStream(streamTable, kStreamSe, streamOwner, false);
  EXPECT_TRUE(waitFor([&] { return sound->getSeState(table, kLoopSe, seOwner) == 0; }));
}

}  // namespace
