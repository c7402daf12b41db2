#include "tests/game/character/ControllerActor.h"

#include <cstring>

#include "engine/core/NativeTime.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/support/KxSoundWithoutThreads.h"

KX_DEFINE_DTI_NAMED(kxtest::uControllerActor, "uControllerActor", kxtest::uTestActor, 0);

namespace kxtest {

void ControllerFixture::SetUp() {
  CharacterFixture::SetUp();
  // The game's unit hub, which the effect system puts its units on.
  delete mpUnits;
  mpUnits = new sAppUnit;
  nativeSetManualClock(true, 1000);
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  GameSoundFiles files;
  files.seKinds.insert(files.seKinds.end(), {KIND, EXTRA_KIND});
  files.seKinds.insert(files.seKinds.end(), mMoreSeKinds.begin(), mMoreSeKinds.end());
  files.seRowOffset = ROW_OFFSET;
  files.bgm = {BGM_NO};
  files.streamSe = {STRM_NO, STRM_EXTRA};
  ASSERT_TRUE(files.write([&](const std::string& path, const std::string& bytes) { return mRoot.write(path, bytes); }));
  mpSound = newSoundWithoutThreads();
  mpSound->init();
  mpSound->loadSe(KIND);
  mpSound->loadSe(EXTRA_KIND);
  ASSERT_TRUE(mpSound->isSeLoaded(KIND));
  ASSERT_TRUE(mpSound->isSeLoaded(EXTRA_KIND));
  ASSERT_EQ(mpSound->getSeNo(EXTRA_KIND, EXTRA_ROW), EXTRA_NO);
  mpScenario = std::make_unique<sScenario>();
  mpEffect = new sAppEffect;
  mpEffect->createEffectUnits();
  soundCalls(mpSound).clear();
}

void ControllerFixture::TearDown() {
  // The units go first: their controllers stop their sounds.
  delete mpUnits;
  mpUnits = nullptr;
  delete mpEffect;
  mpEffect = nullptr;
  mpScenario.reset();
  if (mpSound) {
    // Playing voices wind down here, and the sound's tables go back to the
    // resource manager before it goes.
    mpSound->stopAllSe();
    mpSound->stopAllStreamFade(0);
    for (u32 i = 0; i < 60 && (anyStreamVoice(mpSound) || seVoicesInUse(mpSound)); ++i) soundFrame();
    delete mpSound;
    mpSound = nullptr;
  }
  CharacterFixture::TearDown();
}

uControllerActor* ControllerFixture::addControllerActor(rCharacter* resource) {
  auto* actor = new uControllerActor;
  if (resource) actor->setResource(resource);
  if (!mpUnits->addUnit(uTestActor::LINE, actor, 0)) {
    delete actor;
    return nullptr;
  }
  return actor;
}

void ControllerFixture::gameFrame(std::vector<f32>* out) {
  frame();
  soundFrame(out);
}

void ControllerFixture::soundFrame(std::vector<f32>* out) {
  stepSound(mpSound, mCycles, 5, out);
  mpSound->update();
}

bool ControllerFixture::untilFadesEnd(u32 limit) {
  // A faded-out stream's voice stops silent until the load cycle lets it go.
  auto fading = [&] {
    for (u32 i = 0; i < sSound::STREAM_VOICE_MAX; ++i)
      if (mpSound->getStreamVoice(i)->mState.load() == 4) return true;
    return mpSound->isStreamFading(0) || mpSound->isStreamFading(1);
  };
  // A stop is a request the next cycles take up, and between a fade's end
  // and the stop a cycle may show neither: quiet means quiet for longer
  // than the load cycle's interval.
  u32 quiet = 0;
  for (u32 i = 0; i < limit && quiet < 12; ++i) {
    soundFrame();
    quiet = fading() ? 0 : quiet + 1;
  }
  return quiet >= 12;
}

bool ControllerFixture::untilStream(s32 channel, s32 no, u32 limit) {
  for (u32 i = 0; i < limit; ++i) {
    const sSound::cVoice* v = streamVoiceOf(mpSound, channel, no);
    if (v && (v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED)) return true;
    soundFrame();
  }
  return false;
}

void ControllerFixture::silenceSe() {
  mpSound->stopAllSe();
  for (u32 i = 0; i < 20 && seVoicesInUse(mpSound); ++i) soundFrame();
}

std::vector<SoundCall> ControllerFixture::callsOf(const char* op) const {
  std::vector<SoundCall> out;
  for (const SoundCall& c : calls())
    if (std::strcmp(c.op, op) == 0) out.push_back(c);
  return out;
}

u32 ControllerFixture::seVoices(s32 kind, s32 no, u64 who) const { return kxtest::seVoices(mpSound, kind, no, who); }

bool ControllerFixture::streamVoice(s32 channel, s32 no, u64 who) const {
  return streamVoiceOf(mpSound, channel, no, who) != nullptr;
}

}  // namespace kxtest
