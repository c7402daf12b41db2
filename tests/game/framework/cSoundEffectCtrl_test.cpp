// The EQ and reverb controllers: their presets through the resource manager
// and what they switch in the sound system.
#include <gtest/gtest.h>

#include "game/framework/cSoundEqCtrl.h"
#include "engine/sound/cReverbFader.h"
#include "game/framework/cSoundReverbCtrl.h"
#include "game/framework/sAppSound.h"
#include "engine/sound/NativeSystemApple.h"
#include "tests/engine/sound/EffectPresetFixture.h"

namespace {

class SoundEffectCtrlTest : public EffectPresetTest {
 protected:
  void writeEq() {
    kxtest::EqurBuilder b;
    b.presets = {{0, 1, 1, 1, 900, 4.0f, 1.2f}};
    const std::vector<u8> bytes = b.build();
    // The controller asks for "sound\\headphones", without root folder or extension; the file has
    // to lie at this path for that name to find it.
    ASSERT_TRUE(root.write("resource/sound/headphones.equr", std::string(bytes.begin(), bytes.end())));
  }
  void writeReverb() {
    kxtest::RevrBuilder b;
    kxtest::RevrPreset p;
    // The reverb test below expects chain 0 to fade to this id.
    p.id = 0;
    p.values[0] = 40.0f;
    b.presets = {p};
    const std::vector<u8> bytes = b.build();
    ASSERT_TRUE(root.write("resource/sound/reverb_iOS.revr_appl", std::string(bytes.begin(), bytes.end())));
  }
};

TEST_F(SoundEffectCtrlTest, TheEqPresetGoesToTheSystemAndUnitOneFollowsTheSwitch) {
  writeEq();
  cSoundEqCtrl eq;
  eq.load("sound\\headphones");
  ASSERT_NE(eq.getPreset(), nullptr);
  EXPECT_EQ(sound->getEQ(), eq.getPreset());
  EXPECT_EQ(eq.getPreset()->getRefCount(), 2) << "held by the controller and the system";
  EXPECT_FALSE(eq.isEnable());
  // The EQ starts switched off, so on, off, on makes each step a real change, and a second
  // switching on is covered too.
  for (bool on : {true, false, true}) {
    eq.setEnable(on);
    EXPECT_EQ(eq.isEnable(), on);
    EXPECT_EQ(readEq(1).eq.enable != 0, on);
  }
  // A preset that does not load hands the system null.
  eq.load("sound\\none");
  EXPECT_EQ(eq.getPreset(), nullptr);
  EXPECT_EQ(sound->getEQ(), nullptr);
}

TEST_F(SoundEffectCtrlTest, ReverbLoadsOnceAndEachEnableHandsTheSamePresetOverAgain) {
  writeReverb();
  cSoundReverbCtrl reverb;
  reverb.load("sound\\reverb_iOS");
  rSoundReverb* preset = reverb.getPreset();
  ASSERT_NE(preset, nullptr);
  // Unlike the EQ controller, which passes its preset on while loading, this one keeps it until
  // setEnable(true).
  EXPECT_EQ(sound->getReverbResource(), nullptr) << "loading does not touch the system";
  auto* effect = sound->getNativeSystem()->getEffect(0);
  ASSERT_NE(effect, nullptr);
  // The second pass enables again with no disabling between. The fade has to start anew, and the
  // reference count has to stay at 2 and not grow to 3.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    reverb.setEnable(true);
    EXPECT_TRUE(reverb.isEnable());
    EXPECT_EQ(sound->getReverbResource(), preset);
    EXPECT_EQ(preset->getRefCount(), 2);
    EXPECT_NE(sound->getReverbFader(0)->getState(), 0) << "chain 0 fades to preset 0 again";
    EXPECT_EQ(sound->getReverbFader(0)->getTarget(), 0);
    EXPECT_TRUE(effect->getEnable());
    // Runs the fade to its end, in at most four frames, so that a non-zero state in the next pass
    // can come only from a new fade.
    for (int f = 0; f < 4 && sound->getReverbFader(0)->getState() != 0; ++f) frame(30.0f);
    EXPECT_EQ(sound->getReverbFader(0)->getState(), 0);
  }
  // Disabling takes the preset back from the system, which drops its reference; the controller's
  // own is the one that remains, so a later enable needs no load.
  reverb.setEnable(false);
  EXPECT_FALSE(reverb.isEnable());
  EXPECT_FALSE(effect->getEnable());
  EXPECT_EQ(sound->getReverbResource(), nullptr);
  EXPECT_EQ(preset->getRefCount(), 1);
}

TEST_F(SoundEffectCtrlTest, TheLayersStartUpLoadsBothPresetsAndTheEqFollowsTheHeadphones) {
  writeEq();
  writeReverb();
  for (bool phones : {false, true}) {
    SCOPED_TRACE(phones);
    // The game's sound system in the engine's place, set up as the main system does.
    sound.reset();
    // The pointer was emptied first, so the old sound system is destroyed before this one is
    // constructed. A single reset would construct the new one while the old one was still alive.
    sound.reset(new sAppSound);
    auto* app = static_cast<sAppSound*>(sound.get());
    sSound::NativeSystemApple::Procedure* route = sound->getNativeSystem()->getProcedure();
    // The headphone state is set before setup and the start-up load, so the EQ's first state has
    // to come from it and not from a later change.
    route->headphonesChanged(phones);
    app->setup();
    app->loadStartup();
    ASSERT_NE(app->getEqCtrl()->getPreset(), nullptr);
    EXPECT_EQ(sound->getEQ(), app->getEqCtrl()->getPreset());
    EXPECT_EQ(app->getEqCtrl()->isEnable(), phones);
    EXPECT_EQ(readEq(1).eq.enable != 0, phones);
    EXPECT_TRUE(app->getReverbCtrl()->isEnable());
    ASSERT_NE(app->getReverbCtrl()->getPreset(), nullptr);
    EXPECT_EQ(sound->getReverbResource(), app->getReverbCtrl()->getPreset());
    EXPECT_EQ(sound->getTotalMasterVolumeDecibel(), 0.0f);

    // The report alone changes nothing in the controller; the frame that follows picks it up and
    // switches both the controller and EQ unit 1.
    route->headphonesChanged(!phones);
    EXPECT_EQ(app->getEqCtrl()->isEnable(), phones) << "not before the next frame";
    frame(30.0f);
    EXPECT_EQ(app->getEqCtrl()->isEnable(), !phones);
    EXPECT_EQ(readEq(1).eq.enable != 0, !phones);
  }
}

}  // namespace
