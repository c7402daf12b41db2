// A frame of the unit hub's three passes over 16 characters, each playing an
// action on its main player and two blends (three timelines keying the
// motion controller), against 16 plain game models of the same 32-joint
// model that play one motion each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/character/rCharacter.h"
#include "game/character/uCharacter.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppModel.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/SdlBuilder.h"

namespace {

constexpr u32 kUnits = 16;
constexpr u32 kJoints = 32;
constexpr u32 kFrames = 60;

template <class R>
R* load(sResource* resources, const std::vector<u8>& bytes, const char* path) {
  // The stream takes a non-const pointer, hence the cast; it is opened for reading alone.
  KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  return kxCast<R>(resources->loadFromStream(&in, &R::DTI, path, 2));
}

// A chain of 32 joints and three motions turning every joint.
struct Data {
  sResource* resources = nullptr;
  rModel* model = nullptr;
  rMotionList* motions = nullptr;
  rScheduler* timelines[3] = {};
  rCharacter* character = nullptr;

  Data() {
    kxbench::startEngine();
    resources = new sResource;
    kxtest::ModBuilder mod;
    for (u32 j = 0; j < kJoints; ++j) {
      kxtest::ModJoint joint;
      joint.number = u8(j);
      // 255 marks the root, which has no parent; joint 1 hangs from 0 and joint 31 from 30.
      joint.parent = j == 0 ? 255 : u8(j - 1);
      joint.offset = {0, 1, 0};
      joint.local[13] = 1;
      mod.joints.push_back(joint);
    }
    model = load<rModel>(resources, mod.build(), "model\\bench");
    kxtest::LmtBuilder lmt;
    for (u32 n = 0; n < 3; ++n) {
      kxtest::LmtMotion m;
      m.frameCount = kFrames;
      m.loopFrame = 0;
      for (u32 j = 0; j < kJoints; ++j) {
        kxtest::LmtTrack t;
        t.format = 9;
        t.jointNo = u8(j);
        for (u32 k = 0; k < kFrames; ++k) {
          // The angle depends on frame, motion and joint, so no two motions are alike: frame 59 of
          // motion 2 at joint 31 gives 0.92. Sine and cosine of the same angle make a unit
          // quaternion about the y axis.
          const f32 a = 0.01f * f32(k + n + j);
          // Keys 0 to 58 carry 1 as their second value; the last carries 0, as no key follows it.
          t.keys.push_back({{0.0f, std::sin(a), 0.0f, std::cos(a)}, k + 1 < kFrames ? 1u : 0u});
        }
        m.tracks.push_back(t);
      }
      lmt.motions.push_back(m);
    }
    motions = load<rMotionList>(resources, lmt.build(), "motion\\bench");
    // Timeline n keys the motion controller's main, first or second blend motion.
    const char* keyed[3] = {"MotionNo", "BlendNo1", "BlendNo2"};
    character = new rCharacter;
    character->setModel(model);
    character->setMotionList(motions);
    for (u32 n = 0; n < 3; ++n) {
      kxtest::SdlBuilder b;
      b.setFrameCount(kFrames);
      b.addTrack(rScheduler::TRACK_UNIT, "actor", sAppUnit::LINE_CHARACTER, uCharacter::DTI.getId());
      // Tracks form a chain by index: the unit track is number 0, the sub-object track names it as
      // parent, and the value track names ctrl.
      const u32 ctrl = b.addTrack(rScheduler::TRACK_SUB_OBJECT, "mMotionCtrl", 0);
      const u32 track = b.addTrack(rScheduler::TRACK_S32, keyed[n], ctrl, 0);
      // A single constant key at frame 0 sets the keyed property to the timeline's own number, so
      // timeline 1 sets BlendNo1 to 1. BM_Characters checks for that value before it starts
      // timing.
      b.addValueKey<s32>(track, 0, rScheduler::KEY_CONSTANT, s32(n));
      const std::string bytes = b.build();
      timelines[n] = load<rScheduler>(resources, std::vector<u8>(bytes.begin(), bytes.end()),
                                      ("sdl\\bench" + std::to_string(n)).c_str());
      auto* entry = new rCharacter::Motion;
      entry->setScheduler(timelines[n]);
      // The timed loop runs for an unknown number of frames, far beyond the 60 of a timeline, so
      // the action has to loop.
      entry->loop = true;
      // The order of adding gives the action numbers 0, 1 and 2 that BM_Characters plays and
      // blends.
      character->addMotion(entry);
    }
  }
  // The character goes first because it was given the model, the motions and the timelines; the
  // resource system that loaded them goes last. The null tests cover a load that failed.
  ~Data() {
    character->release();
    for (rScheduler* t : timelines)
      if (t) t->release();
    if (motions) motions->release();
    if (model) model->release();
    delete resources;
  }
  bool ok() const { return model && motions && timelines[0] && timelines[1] && timelines[2]; }
};

void frame(sAppUnit& units) {
  units.update();
  units.updateSecond();
  units.updateThird();
}

void BM_Characters(benchmark::State& state) {
  Data data;
  if (!data.ok()) {
    state.SkipWithError("the data did not load");
    return;
  }
  {
    // The inner block destroys units before data releases the resources its units use, also when
    // the check below returns early.
    sAppUnit units;
    uCharacter* first = nullptr;
    for (u32 i = 0; i < kUnits; ++i) {
      auto* c = new uCharacter(5, 5);
      if (!first) first = c;
      c->setResource(data.character);
      units.addUnit(c, sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER);
      // Each new character gets a frame before it is told to play. The earlier characters advance
      // in that frame too, so each one starts its action a frame after the one before it.
      frame(units);  // set-up
      c->mActionCtrl.play(0);
      c->mActionCtrl.setBlendNo1(1);
      c->mActionCtrl.setBlendNo2(2);
    }
    frame(units);
    // Guards against timing idle characters. The first three tests look at the action players; the
    // last one shows that a timeline's key really reached the motion controller.
    if (first->mActionCtrl.getState() != uCharacter::cActionCtrl::STATE_PLAY || first->mActionCtrl.getBlendNo1() != 1 ||
        first->mActionCtrl.getBlendNo2() != 2 || first->mMotionCtrl.getBlendNo1() != 1) {
      state.SkipWithError("the actions do not play");
      return;
    }
    for (auto _ : state) frame(units);
  }
  // Counted per unit in both benchmarks, so their item rates compare directly.
  state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_Characters)->Unit(benchmark::kMicrosecond);

void BM_PlainModels(benchmark::State& state) {
  Data data;
  if (!data.ok()) {
    state.SkipWithError("the data did not load");
    return;
  }
  {
    sAppUnit units;
    for (u32 i = 0; i < kUnits; ++i) {
      auto* m = new uAppModel;
      m->setModel(data.model);
      m->setMotionList(data.motions, 0);
      // Same line, pause mask and frame() as the characters, so the difference in time comes from
      // the units themselves.
      units.addUnit(m, sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER);
      frame(units);
      m->setMainMotion(0, 0, 0.0f, 0.0f, 1.0f);
    }
    for (auto _ : state) frame(units);
  }
  state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_PlainModels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
