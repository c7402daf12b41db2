// Sound-effect voices on the stepped road: the sound system's update cycle
// with the manual pump and the stepped millisecond clock. Banks and sources
// come from the builders through the resource manager; voices are set up
// with the values a play hands them.
#include "engine/sound/cSeVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/uCoord.h"
#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cPanner.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSource.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/SbkrBuilder.h"
#include "tools/builders/ScsrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

namespace {

using kxtest::SbkrBuilder;
using kxtest::SbkrEntry;
using kxtest::SbkrRegion;
using Region = rSoundBank::Region;

// Built from the iterators so that zero bytes inside the binary data do not cut the string short.
std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// A resource name's file under the resource folder.
std::string fileOf(std::string name) {
  // Works on its own copy, so the caller keeps the backslash name that the resource manager is
  // asked for: "se\tone" becomes "se/tone".
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Region fields the builder has no member for, written into the block.
void put8(SbkrRegion& r, size_t fieldOffset, u8 v) { r.blockBytes[u32(fieldOffset - 8)] = v; }
// Writes the low byte first: 300 is stored as 0x2C, then 0x01. The offset counts from the start of
// Region and must be at least 8, since put8 subtracts 8 and a smaller value would wrap around.
void put16(SbkrRegion& r, size_t fieldOffset, u16 v) {
  put8(r, fieldOffset, u8(v));
  put8(r, fieldOffset + 1, u8(v >> 8));
}

// An attack of `attack` ms, no decay, full sustain, no rate, `release` ms.
void ampEnvelope(SbkrRegion& r, u16 attack, u16 release) {
  // Adds the flag to those already set, so the envelope can be combined with other region
  // settings.
  r.flags |= rSoundBank::REGION_AMP_ENVELOPE;
  put16(r, offsetof(Region, ampAttack), attack);
  put16(r, offsetof(Region, ampDecay), 0);
  put16(r, offsetof(Region, ampRelease), release);
  put8(r, offsetof(Region, ampSustain), 127);
}

// Has no path, so bankOf leaves its class id alone and the voice sounds the generated tone of this
// kind instead of a sampled source.
SbkrRegion toneRegion(u8 kind = 1) {
  SbkrRegion r;
  r.tone = kind;
  r.weight = 1;
  r.pan = 0;  // the region adds nothing to the voice's pan
  return r;
}

// A 1 kHz sine of `frames` frames at 44.1 kHz, the same on every channel.
std::vector<u8> sineFile(u32 frames, u32 channels) {
  // Samples are interleaved: frame i of channel c is at i * channels + c. The amplitude of 16000
  // is just under half of full scale, which leaves headroom.
  kxtest::CafBuilder b;
  b.sampleRate = 44100.0;
  b.channels = channels;
  b.samples.resize(u64(frames) * channels);
  for (u32 i = 0; i < frames; ++i)
    for (u32 c = 0; c < channels; ++c)
      b.samples[u64(i) * channels + c] = s16(std::lround(16000.0 * std::sin(6.283185307 * 1000.0 * i / 44100.0)));
  return b.build();
}

class SeVoiceTest : public SoundSystemRoad<KxResourceFixture> {
 protected:
  void TearDown() override {
    // The references are dropped before the base class tears down the system and the manager the
    // resources came from.
    for (cResource* r : held) r->release();
    held.clear();
    SoundSystemRoad<KxResourceFixture>::TearDown();
  }

  rSoundBank* loadBank(const std::string& name, SbkrBuilder& b) {
    // The file has to exist before the request, which loads at once. A failed write or load gives
    // null, and the tests assert on that.
    if (!writeResource(fileOf(name) + ".sbkr", text(b.build()))) return nullptr;
    auto* bank = static_cast<rSoundBank*>(mpManager->requestResource(&rSoundBank::DTI, name.c_str(), sResource::REQUEST_NOW));
    // The test keeps this reference until TearDown, so the raw bank pointer stays valid even after
    // a voice has let go of the bank.
    if (bank) held.push_back(bank);
    return bank;
  }
  template <class T>
  T* load(const std::string& name, const std::vector<u8>& bytes) {
    // A temporary T supplies the file extension, so T must be default constructible.
    if (!writeResource(fileOf(name) + "." + T().getExtension(), text(bytes))) return nullptr;
    auto* r = static_cast<T*>(mpManager->requestResource(&T::DTI, name.c_str(), sResource::REQUEST_NOW));
    if (r) held.push_back(r);
    return r;
  }
  // A bank of one entry holding `regions`; a region with a path plays that
  // sampled source.
  rSoundBank* bankOf(const std::string& name, std::vector<SbkrRegion> regions, bool oneVoice = false) {
    // Its single entry has id 1, the id setUp looks for. The class ids are set before the regions
    // are copied into the entry; set later, they would miss the file.
    SbkrBuilder b;
    SbkrEntry e;
    e.id = 1;
    e.oneVoice = oneVoice;
    for (SbkrRegion& r : regions)
      if (!r.path.empty()) r.classId = rSoundSourceIMA::DTI.getId();
    e.regions = regions;
    b.entries = {e};
    return loadBank(name, b);
  }
  // The cast is unchecked, so i must be the index of an existing sound-effect voice.
  sSound::cSeVoice* voice(u32 i) { return static_cast<sSound::cSeVoice*>(sound->getSeVoice(i)); }
  // Sets voice i up for region `region` of entry 1.
  sSound::cSeVoice* setUp(u32 i, rSoundBank* bank, sSound::cSeVoice::Setup s = {}, u32 region = 0) {
    // bank must not be null. Fields left at their defaults are filled in: a negative request
    // number becomes the voice index and an unset owner becomes 7, which is why the state queries
    // below ask for owner 7. The region is looked up in the bank, not in the entry.
    s.bank = bank;
    s.entry = bank->findEntry(1);
    s.region = bank->getRegion(region);
    if (s.requestNo < 0) s.requestNo = s32(i);
    if (s.owner == ~0ull) s.owner = 7;
    sSound::cSeVoice* v = voice(i);
    // The sound lock is held until the function returns, as it is around the tests' calls of
    // keyOff and volumeFade. Nothing sounds yet; that takes the cycles that follow.
    NativeScopedLock hold(sound->getSoundLock());
    v->setup(s);
    return v;
  }
  // Renders one block and gives its peak on the left channel.
  f32 peak() {
    // 256 samples at 44.1 kHz cover 5.8 periods of a 1 kHz tone, so a steady tone shows its full
    // peak wherever the block begins.
    f32 left[256], right[256];
    EXPECT_TRUE(manualPump()->render(256, left, right));
    f32 p = 0.0f;
    for (f32 x : left) p = std::max(p, std::fabs(x));
    return p;
  }
  // Cycles until the graph has taken a voice's new bus.
  void settle() {
    // Cycles of 0 ms run the update with the clock standing still, so envelopes, fades and delays
    // do not move on.
    cycle(0);
    cycle(0);
  }
  // Cycles until the voice's output has started: a cycle right after another
  // voice took a bus waits for the graph.
  void startOutput(sSound::cSeVoice* v) {
    // Gives up after four cycles without reporting it; the checks that follow in the test then
    // fail.
    for (int i = 0; i < 4 && !v->isOutputStarted(); ++i) cycle();
  }

  std::vector<cResource*> held;
};

}  // namespace

// ---------------------------------------------------------------------------
// End to end

TEST_F(SeVoiceTest, AnAttackRisesAsTheEnvelopeSaysAndAZeroReleaseEndsAMillisecondLater) {
  ASSERT_TRUE(writeResource("se/sine.ima", text(sineFile(44100, 2))));
  SbkrRegion r;
  r.path = "se\\sine";
  r.weight = 1;
  ampEnvelope(r, 100, 0);
  rSoundBank* bank = bankOf("se\\attack", {r});
  ASSERT_NE(bank, nullptr);
  ASSERT_NE(bank->getRegion(0)->pSource, nullptr);
  sound->setIsUpdateEnvelope(true);

  sSound::cSeVoice* v = setUp(0, bank);
  cycle();  // starts: the output starts at once without a delay
  ASSERT_EQ(v->mState.load(), 1);
  ASSERT_TRUE(v->isOutputStarted());
  ASSERT_NE(v->mpHandle, nullptr);
  EXPECT_EQ(v->mChannelGain[0], 0.0f) << "nothing sounds before the attack has begun";
  settle();  // the same millisecond: 0 ms into the attack
  // At 0 ms the level is the floor of 0.001, not 0. From there it follows time over attack: 50 of
  // 100 ms gives 0.5.
  EXPECT_FLOAT_EQ(v->getAmpLevel(), 0.001f);
  const f32 atZero = peak();
  cycle(50);
  EXPECT_FLOAT_EQ(v->getAmpLevel(), 0.5f);
  const f32 atHalf = peak();
  cycle(50);
  EXPECT_FLOAT_EQ(v->getAmpLevel(), 1.0f);
  const f32 full = peak();
  cycle(50);
  EXPECT_FLOAT_EQ(v->getAmpLevel(), 1.0f);
  EXPECT_NEAR(peak(), full, full * 0.02f);
  ASSERT_GT(full, 0.3f);
  // Measured against the full peak, so the amplitude of the source and the fixed gains on the way
  // cancel out.
  EXPECT_NEAR(atHalf / full, 0.5f, 0.02f);
  EXPECT_NEAR(atZero / full, 0.001f, 0.0005f);

  {
    NativeScopedLock hold(sound->getSoundLock());
    v->keyOff();
  }
  cycle(0);  // the release starts here
  EXPECT_EQ(v->mState.load(), 1);
  cycle(0);
  EXPECT_EQ(v->mState.load(), 1) << "no time has passed since the release started";
  // Even a release of 0 ms ends only once the clock has moved past its start, so this single
  // millisecond frees the voice.
  cycle(1);
  EXPECT_EQ(v->mState.load(), 0);
  EXPECT_EQ(v->mpHandle, nullptr);
  EXPECT_EQ(v->getBank(), nullptr) << "the bank reference went with the voice";
  EXPECT_EQ(peak(), 0.0f);
}

TEST_F(SeVoiceTest, AFinishedOneShotStaysBusyForItsHoldTimeAfterItsDelay) {
  // 640 samples last about 14.5 ms, so the sound itself is over long before the hold time of 500
  // ms.
  ASSERT_TRUE(writeResource("se/short.ima", text(sineFile(640, 1))));
  SbkrRegion r;
  r.path = "se\\short";
  r.weight = 1;
  rSoundBank* bank = bankOf("se\\oneshot", {r});
  ASSERT_NE(bank, nullptr);
  sSound::cSeVoice::Setup s;
  s.holdTime = 500;
  s.startDelay = 20;
  sSound::cSeVoice* v = setUp(2, bank, s);
  cResource* table = nullptr;
  cycle();
  const u32 start = v->mStartTime;
  u32 last = 0;
  while (v->mState.load() != 0 && sound->getSoundTime() - start < 2000) {
    // Taken before the cycle, so last is the latest time at which the voice was still seen busy.
    // The next cycle, 5 ms on, ended it.
    last = sound->getSoundTime() - start;
    cycle();
  }
  EXPECT_EQ(v->mState.load(), 0);
  EXPECT_EQ(last, 520u) << "busy until 500 ms plus its delay";
  // The voice was set up without a table in slot 2, so it is asked for with a null table, request
  // 2 and owner 7.
  EXPECT_EQ(sound->getSeState(table, 2, 7), 0);
}

TEST_F(SeVoiceTest, APauseSilencesTheVoiceAndAResumeMovesItsStartByThePausedSpan) {
  rSoundBank* bank = bankOf("se\\tone", {toneRegion()});
  ASSERT_NE(bank, nullptr);
  sSound::cSeVoice* v = setUp(0, bank);
  startOutput(v);
  settle();
  ASSERT_GT(peak(), 0.1f);
  const u32 start = v->mStartTime;
  // The command is only stored here; the next cycle carries it out.
  v->mCommand = sSound::cVoice::CMD_PAUSE;
  cycle();
  EXPECT_EQ(v->mState.load(), 2);
  EXPECT_EQ(sound->getSeState(nullptr, 0, 7), 2);
  peak();  // what the bus had already taken in
  EXPECT_EQ(peak(), 0.0f);
  cycle(100);
  v->mCommand = sSound::cVoice::CMD_RESUME;
  cycle();
  EXPECT_EQ(v->mState.load(), 1);
  // The pause took effect in one cycle and the resume 100 + 5 ms later, so the start moves by 105.
  EXPECT_EQ(v->mStartTime, start + 105) << "the paused span is not counted as played";
  EXPECT_GT(peak(), 0.1f);
  // A taken-over voice gives its native voice back before it is set up again.
  setUp(0, bank);
  // set-up alone, without a cycle, has to let go of the handle, or the old native voice would stay
  // bound to the new sound.
  EXPECT_EQ(v->mpHandle, nullptr);
  startOutput(v);
}

// ---------------------------------------------------------------------------
// Parameters, gains and placement

TEST_F(SeVoiceTest, ParameterCodesAreClampedAfterEveryCode) {
  rSoundBank* bank = bankOf("se\\tone", {toneRegion()});
  ASSERT_NE(bank, nullptr);
  sSound::cSeVoice* v = setUp(0, bank);
  struct Case {
    s32 code;
    f32 f;
    s32 s;
    s32 pitch;
    f32 send;
    u32 priority;
  } cases[] = {
      {10, 0, 3000, 2400, 0, 0},     {11, 0, -1000, 1400, 0, 0},   {11, 0, -5000, -2400, 0, 0},
      {10, 0, -2400, -2400, 0, 0},   {5, 3.0f, 0, -2400, 1.9953f, 0}, {6, 0.5f, 0, -2400, 0.99765f, 0},
      {26, -1.0f, 0, -2400, 0, 0},   {18, 0, 200, -2400, 0, 127},
  };
  // The rows run on one voice and build on each other. Code 10 sets the pitch and 11 adds to it:
  // 3000 is clamped to 2400, -1000 then gives 1400, and -5000 ends at the lower limit of -2400.
  // Likewise 5 sets the send and 6 scales it, so 0.5 is applied to the clamped 1.9953.
  for (const Case& c : cases) {
    // The parameter is read through a different member depending on the code: unsigned for 18,
    // signed for 10 and 11, float for the others.
    sSound::Params p;
    std::memset(&p, 0, sizeof p);
    if (c.code == 18) p.u = u32(c.s);
    else if (c.code == 10 || c.code == 11) p.s = c.s;
    else p.f = c.f;
    // Cleared before each code so that the check below proves this code set it, even where the
    // value stays the same, as in the fourth row.
    v->mFlags &= ~u32(sSound::cVoice::FLAG_DIRTY);
    v->setParameter(c.code, p);
    EXPECT_EQ(v->mPitchOffset, c.pitch) << c.code;
    EXPECT_FLOAT_EQ(v->mSend, c.send) << c.code;
    EXPECT_EQ(v->mPriority, c.priority) << c.code;
    EXPECT_TRUE(v->mFlags & sSound::cVoice::FLAG_DIRTY) << c.code;
  }
}

TEST_F(SeVoiceTest, APlainMonoVoiceIsPannedByItsPanAngle) {
  rSoundBank* bank = bankOf("se\\tone", {toneRegion()});
  ASSERT_NE(bank, nullptr);
  // The angle is (64 - pan) / 64 of a quarter turn, positive to the left. 127 therefore stops just
  // short of a full quarter turn to the right.
  struct Case {
    s32 pan;
    f32 angle;
  } cases[] = {{0, KX_PI / 2}, {64, 0.0f}, {127, -KX_PI * 63 / 128}};
  u32 i = 0;
  for (const Case& c : cases) {
    sSound::cSeVoice::Setup s;
    s.pan = c.pan;
    // A new voice for each case, because the checks after the loop compare voices 0 and 1 once
    // more.
    sSound::cSeVoice* v = setUp(i++, bank, s);
    startOutput(v);
    EXPECT_NEAR(v->mPanAngle, c.angle, 1e-6f) << c.pan;
    f32 want[2];
    // The expected gains come from the panner itself, so this tests which angle the voice passes
    // on and not the pan law.
    sound->getPanner()->panAngle(2, want, c.angle);
    EXPECT_NEAR(v->mChannelGain[0], want[0], 1e-6f) << c.pan;
    EXPECT_NEAR(v->mChannelGain[1], want[1], 1e-6f) << c.pan;
  }
  EXPECT_GT(voice(0)->mChannelGain[0], 0.99f) << "pan 0 is full left";
  EXPECT_NEAR(voice(0)->mChannelGain[1], 0.0f, 1e-6f);
  EXPECT_NEAR(voice(1)->mChannelGain[0], voice(1)->mChannelGain[1], 1e-6f);
}

TEST_F(SeVoiceTest, AStereoVoicePlacedIn3DKeepsEqualGains) {
  ASSERT_TRUE(writeResource("se/wide.ima", text(sineFile(4410, 2))));
  SbkrRegion r;
  r.path = "se\\wide";
  r.weight = 1;
  rSoundBank* bank = bankOf("se\\wide", {r});
  ASSERT_NE(bank, nullptr);
  // Includes points to the side and behind, and one exactly on the listener, where there is no
  // direction.
  const f32 at[][3] = {{-30, 0, 0}, {0, 0, -5}, {12, 4, 9}, {0, 0, 0}};
  u32 i = 0;
  for (const auto& p : at) {
    sSound::cSeVoice::Setup s;
    s.mode = sSound::PLAY_POSITION;
    s.pan = -1;
    std::copy(p, p + 3, s.position);
    sSound::cSeVoice* v = setUp(i++, bank, s);
    startOutput(v);
    ASSERT_EQ(v->mChannels, 2u);
    EXPECT_GT(v->mChannelGain[0], 0.0f);
    EXPECT_EQ(v->mChannelGain[0], v->mChannelGain[1]) << p[0] << " " << p[2];
  }
}

TEST_F(SeVoiceTest, APlacedVoiceTakesItsDistanceCurvesAndDirectionalGain) {
  kxtest::ScsrBuilder curves;
  kxtest::ScsrCurve fall;  // 1 at the listener to 0 at 100
  curves.curves = {fall};
  kxtest::ScsrEntry entry;
  // Volume and send share one curve, so a single factor serves for both expected results below.
  entry.volumeCurve = 0;
  entry.sendCurve = 0;
  curves.entries = {entry};
  kxtest::SdsrShape shape;  // 1 ahead, 0.2 behind
  shape.value0 = 1.0f;
  shape.valueOpposite = 0.2f;
  curves.shapes = {shape};
  kxtest::SdsrEntry dir;
  // The id differs from the entry's index 0, so a lookup by position instead of by id would fail.
  dir.id = 5;
  dir.shape = 0;
  curves.directionalEntries = {dir};
  auto* set = load<rSoundCurveSet>("se\\curves", curves.buildCurves());
  auto* directional = load<rSoundDirectionalSet>("se\\shapes", curves.buildDirectional());
  ASSERT_NE(set, nullptr);
  ASSERT_NE(directional, nullptr);
  sound->setSoundCurveSet(set);
  sound->setSoundDirectionalSet(directional);
  rSoundBank* bank = bankOf("se\\tone", {toneRegion()});
  ASSERT_NE(bank, nullptr);

  // An index of -1 means no curve or no directional shape, and the factor is then 1.
  struct Case {
    f32 x, z;
    s32 volumeCurve, directional;
  } cases[] = {{0, -25, 0, -1}, {0, -50, 0, 5}, {30, 40, 0, 5}, {0, 75, -1, 5}, {-20, 0, 0, -1}};
  u32 i = 0;
  for (const Case& c : cases) {
    sSound::cSeVoice::Setup s;
    s.mode = sSound::PLAY_POSITION;
    s.pan = -1;
    s.send = 0.5f;
    s.volumeCurve = s.sendCurve = c.volumeCurve;
    s.directional = c.directional;
    s.position[0] = c.x;
    s.position[2] = c.z;
    sSound::cSeVoice* v = setUp(i++, bank, s);
    startOutput(v);
    const f32 d = std::sqrt(c.x * c.x + c.z * c.z);
    EXPECT_NEAR(v->mDistance, d, 1e-4f);
    f32 pan[2], angle = 0.0f;
    sound->getPanner()->pan(0, KxVector3(c.x, 0, c.z), 2, &angle, pan, 0.0f);
    EXPECT_NEAR(v->mPanAngle, angle, 1e-6f);
    const f32 fv = c.volumeCurve < 0 ? 1.0f : set->getVolumeFactor(0, d);
    // The shape takes the angle without its side as a fraction of a half turn: 0 is straight ahead
    // and 1 directly behind.
    const f32 fd = c.directional < 0 ? 1.0f : directional->evaluate(5, std::fabs(angle) / KX_PI);
    EXPECT_NEAR(v->mChannelGain[0], pan[0] * fv * fd, 1e-5f) << i;
    EXPECT_NEAR(v->mChannelGain[1], pan[1] * fv * fd, 1e-5f) << i;
    // The send takes the distance and directional factors but not the pan. At z = 75 there is no
    // curve and the sound is straight ahead, so the send stays at 0.5.
    EXPECT_NEAR(v->mSendGain, 0.5f * fv * fd, 1e-5f) << i;
  }
}

TEST_F(SeVoiceTest, AnAttachedVoiceWhoseUnitIsKilledKeepsItsPosition) {
  rSoundBank* bank = bankOf("se\\tone", {toneRegion()});
  ASSERT_NE(bank, nullptr);
  auto* unit = new uCoord;
  unit->mPos = KxVector3(3, 0, 0);
  // Both matrices are refreshed after the move, as the position is read from the joint and not
  // from mPos.
  unit->updateLocalMatrix();
  unit->updateWorldMatrix();
  sSound::cSeVoice::Setup s;
  s.mode = sSound::PLAY_JOINT;
  s.pan = -1;
  s.unit = unit;
  s.position[0] = 1.0f;  // queued with the record
  sSound::cSeVoice* v = setUp(0, bank, s);
  EXPECT_EQ(v->mPosition[0], 1.0f) << "set-up keeps the queued position";
  startOutput(v);
  sound->update();  // the game frame reads the joint
  EXPECT_EQ(v->mPosition[0], 3.0f);
  EXPECT_NEAR(v->mDistance, 3.0f, 1e-6f);

  // Moved just before the kill, so a voice that still read the dying unit would end up at 8
  // instead of 3.
  unit->mPos = KxVector3(8, 0, 0);
  unit->updateLocalMatrix();
  unit->updateWorldMatrix();
  unit->kill();
  // Clears the voice's reference to the killed unit. It has to run before the delete, or the voice
  // would be left with a dangling pointer.
  cUnitRefBase::updateAll();  // the frame refresh
  delete unit;
  cycle();
  sound->update();
  cycle();
  EXPECT_EQ(v->mState.load(), 1);
  EXPECT_EQ(v->mUnit.get(), nullptr);
  EXPECT_EQ(v->mPosition[0], 3.0f);
  EXPECT_NEAR(v->mDistance, 3.0f, 1e-6f);
}

TEST_F(SeVoiceTest, OneVoiceAtATimeReleasesTheEarlierVoiceWhenTheLaterOneStarts) {
  SbkrRegion plain = toneRegion();
  SbkrRegion enveloped = toneRegion();
  // No attack and a release of 40 ms, so the earlier voice fades out instead of stopping at once.
  ampEnvelope(enveloped, 0, 40);
  for (bool envelope : {false, true}) {
    rSoundBank* bank = bankOf(envelope ? "se\\one2" : "se\\one1", {envelope ? enveloped : plain}, true);
    ASSERT_NE(bank, nullptr);
    sSound::cSeVoice* first = setUp(0, bank);
    startOutput(first);
    sSound::cSeVoice* second = setUp(1, bank);
    EXPECT_EQ(first->mState.load(), 1) << "nothing happens before the second one's output starts";
    startOutput(second);
    if (envelope) {
      EXPECT_EQ(first->mState.load(), 1);
      EXPECT_TRUE(first->mReleaseRequested);
      // Twelve cycles of 5 ms give 60 ms, enough for the release of 40 ms.
      for (int i = 0; i < 12; ++i) cycle();
    }
    EXPECT_EQ(first->mState.load(), 0) << envelope;
    EXPECT_EQ(second->mState.load(), 1) << envelope;
    // Frees voices 0 and 1 for the second pass of the loop.
    sound->stopAllSe();
  }
}

TEST_F(SeVoiceTest, VolumeFadesReachTheirTargets) {
  kxtest::SrqrBuilder requests;
  kxtest::SrqrEntry e;
  e.requestNumber = 4;
  // -6.0206 dB is a factor of 0.5 and a send of 0 dB a factor of 1. The percentages of fade kind 3
  // are taken from these two values.
  e.volume = -6.0206f;  // half
  e.send = 0.0f;
  requests.entries = {e};
  auto* table = load<rSoundRequest>("se\\fades", requests.build());
  ASSERT_NE(table, nullptr);
  rSoundBank* bank = bankOf("se\\tone", {toneRegion()});
  ASSERT_NE(bank, nullptr);
  struct Case {
    s32 kind;
    u32 ms;
    f32 a, b, volume, send;
  } cases[] = {
      {1, 20, 0.25f, 0.75f, 0.25f, 0.75f}, {1, 0, 0.4f, 0.1f, 0.4f, 0.1f},  {1, 20, -1.0f, 3.0f, 0.0f, 1.9953f},
      {2, 20, 0.5f, 2.0f, 0.4f, 0.6f},    {3, 10, 50.0f, 20.0f, 0.25f, 0.2f}, {1, 10, 0.8f, 0.3f, 0.8f, 0.3f},
  };
  // Kind 1 names the targets directly, clamped to 0 and 1.9953. Kind 2 scales the current values:
  // 0.8 * 0.5 = 0.4 and 0.3 * 2 = 0.6. Kind 3 takes percentages of the request's own values: 50%
  // of 0.5 is 0.25 and 20% of 1 is 0.2.
  for (const Case& c : cases) {
    sSound::cSeVoice::Setup s;
    s.table = table;
    s.requestNo = 4;
    s.volume = 0.8f;
    s.send = 0.3f;
    sSound::cSeVoice* v = setUp(0, bank, s);
    startOutput(v);
    {
      NativeScopedLock hold(sound->getSoundLock());
      v->volumeFade(c.kind, c.ms, c.a, c.b);
    }
    // Runs past the end of the fade; for 20 ms that is six cycles, and a fade of 0 ms still gets
    // two.
    for (u32 t = 0; t <= c.ms + 5; t += 5) cycle();
    EXPECT_EQ(v->mFadeMode, 0) << c.kind << " " << c.a;
    EXPECT_NEAR(v->mVolume, c.volume, 1e-5f) << c.kind << " " << c.a;
    EXPECT_NEAR(v->mSend, c.send, 1e-5f) << c.kind << " " << c.a;
    sound->stopAllSe();
  }
}

TEST_F(SeVoiceTest, EveryToneKindSoundsASineAtItsPitch) {
  struct Case {
    u8 kind;
    u8 key;
    f32 cents;
  } cases[] = {
      {1, 69, -260.2537f},                  // folded into one octave
      {3, 40, -260.2537f + 4000 - 5700},    // low keys keep their octave
      {15, 100, -260.2537f + 10000 - 9300}, // so do high ones
      {7, 69, -9860.2539f + 6900 - 3300},
  };
  u32 i = 0;
  for (const Case& c : cases) {
    SbkrRegion r = toneRegion(c.kind);
    r.rootKey = 60;
    rSoundBank* bank = bankOf("se\\kind" + std::to_string(c.kind), {r});
    ASSERT_NE(bank, nullptr);
    sSound::cSeVoice::Setup s;
    s.key = c.key;
    sSound::cSeVoice* v = setUp(i++, bank, s);
    // One key is 100 cents, so key 40 contributes 4000. The playback ratio checked below follows
    // from 1200 cents per octave: -260.2537 gives about 0.860.
    EXPECT_NEAR(v->mBasePitch, c.cents, 1e-3f) << int(c.kind);
    startOutput(v);
    EXPECT_NEAR(v->mPitchRatio, std::exp2(c.cents / 1200.0f), 1e-5f) << int(c.kind);
    sound->stopAllSe();
  }
  // Kind 1 at key 69 plays 440 Hz: count the zero crossings of a second.
  SbkrRegion r = toneRegion(1);
  rSoundBank* bank = bankOf("se\\a440", {r});
  sSound::cSeVoice::Setup s;
  s.key = 69;
  setUp(0, bank, s);
  cycle();
  settle();
  // 173 blocks of 256 samples make 44288, the smallest number of whole blocks that covers the
  // 44100 samples of one second.
  std::vector<f32> out;
  // One second and a little more: the count reads only what was rendered.
  for (int b = 0; b < 173; ++b) {
    f32 left[256], right[256];
    ASSERT_TRUE(manualPump()->render(256, left, right));
    out.insert(out.end(), left, left + 256);
  }
  u32 crossings = 0;
  ASSERT_GE(out.size(), 44100u);
  for (size_t k = 1; k < 44100; ++k)
    if (out[k - 1] < 0.0f && out[k] >= 0.0f) ++crossings;
  // A sine rises through zero once per period, so the count over one second is its frequency. The
  // tolerance covers the cut-off periods at both ends.
  EXPECT_NEAR(f32(crossings), 440.0f, 2.0f);
}
