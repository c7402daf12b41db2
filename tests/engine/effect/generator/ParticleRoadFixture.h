#pragma once
// The road the particles of a 3D effect take on a main system (the
// engine's own systems; `Base` may be the game's for the tests that need
// its areas or cameras): a list made by the list builder and loaded
// through the resource manager, played by a unit the effect system creates
// in its emitter line, stepped one effect step per frame; after each frame
// the tests read what its billboard generator emitted and how its
// particles live.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sUnit.h"
#include "tests/support/EngineEffectRoad.h"
#include "tools/builders/EflBuilder.h"

namespace kxtest {

inline EflBlock particleJoint(u16 wait = 0) { return EflBlock::plainJoint(wait); }

// A billboard entry without a draw block: it emits and updates, and never draws.
inline EflEntry billboard(const EflEmitterBlock& emitter, u8 emission, u8 life,
                          std::optional<EflBlock> lifeBlock = std::nullopt) {
  EflEntry e;
  e.type = 0;
  e.emission = emission;
  e.life = life;
  e.emitter = emitter;
  e.lifeBlock = std::move(lifeBlock);
  return e;
}

inline EflBuilder particleList(std::vector<EflEntry> entries, u16 wait = 0) {
  EflBuilder b;
  b.entries = std::move(entries);
  b.joints.push_back(particleJoint(wait));
  return b;
}

template <class Base>
class ParticleRoadOn : public Base {
 protected:
  using Base::frame;
  using Base::mpMain;

  // A unit playing the list from the next frame on, one effect step a
  // frame; `before` runs before the list is set. `unit`: a unit of the
  // test's own class to play it, else one the effect system creates.
  uEffect* play(const EflBuilder& source, const std::function<void(uEffect*)>& before = nullptr,
                uEffect* unit = nullptr) {
    if (mpMain->getDeltaTime() <= 0.0f) frame();
    EflBuilder b = source;
    const std::vector<u8> file = b.build();
    const std::string path = "test\\particle\\list" + std::to_string(++mLists);
    KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
    auto* list = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path.c_str(), 2));
    EXPECT_NE(list, nullptr);
    if (!list) return nullptr;
    uEffect* u = unit ? unit : sEffect::get()->createEffect();
    if (before) before(u);
    u->setEffectList(list, ~0u, ~0u);
    list->release();
    EXPECT_TRUE(u->isBuilt()) << std::hex << u->getModeWord();
    // A hair over one step an update, so that rounding never drops one.
    const f32 perUpdate = mpMain->getDeltaTime() * b.baseFps / sEffect::get()->getEffectFps();
    u->setDeltaTimeCoef(1.0001f / perUpdate);
    EXPECT_TRUE(sUnit::get()->addUnit(sEffect::get()->getEmitterMoveLine(), u, EngineEffectTest::kStaticMask));
    return u;
  }
  static cParticleGenerator* generatorOf(const uEffect* u, u32 serial = 0) {
    return static_cast<cParticleGenerator*>(u ? u->getGenerator(serial) : nullptr);
  }
  void endUnit(cUnit* u) {
    if (!u) return;
    cUnitRef<> ref(u);
    if (ref.get()) u->kill();
    frame();
    frame();
  }
  u32 mLists = 0;
};

using ParticleRoadTest = ParticleRoadOn<EngineEffectTest>;

}  // namespace kxtest
