#pragma once
// The sound system on its stepped road with a main system (whose frame
// length the faders follow) and a resource manager of its own, so preset
// files made by the builders load as the game loads them.
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundReverb.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/EqurBuilder.h"
#include "tools/builders/RevrBuilder.h"

class EffectPresetTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    main = new sMain;
    nativeSetResourceRoot(root.path().c_str());
    manager = new sResource();
  }
  void TearDown() override {
    SoundSystemTest::TearDown();  // the system lets go of its tables first
    delete manager;
    nativeSetResourceRoot(nullptr);
    delete main;
  }

  // One game frame of `fps` (a frame's delta of 1).
  void frame(f32 fps) {
    main->setFps(fps);
    sound->update();
  }

  template <class T>
  T* load(const char* file, const char* path, const std::vector<u8>& bytes) {
    if (!root.write(std::string("resource/") + file, std::string(bytes.begin(), bytes.end()))) return nullptr;
    return static_cast<T*>(manager->requestResource(&T::DTI, path, sResource::REQUEST_NOW));
  }
  // Hands a table to the system the way scripts do: through its property.
  void setTableProperty(const char* name, KxObject* table) {
    KxPropertyList list;
    sound->registerProperties(&list);
    KxProperty* p = list.findProperty(KX_PROP_CLASSREF, name);
    ASSERT_NE(p, nullptr) << name;
    p->setClass(table);
  }

  sSound::NativeSystemApple::EffectParam readEq(u32 unit) {
    sSound::NativeSystemApple::EffectParam p;
    p.kind = 1;
    p.index = unit;
    EXPECT_TRUE(sound->getNativeSystem()->getEffectParam(&p));
    return p;
  }
  sSound::NativeSystemApple::EffectParam readReverb(u32 chain) {
    sSound::NativeSystemApple::EffectParam p;
    p.kind = 0;
    p.index = chain;
    EXPECT_TRUE(sound->getNativeSystem()->getEffectParam(&p));
    return p;
  }

  KxTestFileRoot root;
  sMain* main = nullptr;
  sResource* manager = nullptr;
};
