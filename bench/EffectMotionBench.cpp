// The motion pass of 4,096 free-flight particles (update mode 1 with
// gravity, acceleration and the force of channel 1) per effect step, against
// a plain reference in the same program: one loop integrating the same
// values held in arrays.
#include "bench/EffectBenchSupport.h"

namespace {

// Times the motion step of flying particles in a real generator, then the same arithmetic in a
// plain loop. loadList sets the effect system's force and builds a one-entry list; the generator
// benchmark emits once, overwrites each live particle's motion record with the constants here,
// then repeats frame sync and update. The plain loop reads the same constants, so changing a value
// keeps both sides in step.
constexpr u32 kParticles = 4096;
const KxVector3 kForce(0.01f, 0.0f, -0.02f), kVelocity(0.1f, 0.3f, 0.0f), kAcceleration(0.0f, 0.0f, 0.001f);
constexpr f32 kGravity = 0.002f, kInfluence = 0.5f;

rEffectList* loadList() {
  kxbench::effectResources();
  sEffect::get()->setForceVec(kForce);
  kxtest::EflBuilder b;
  kxtest::EflEntry e;
  e.type = 0;
  e.emission = 0;
  e.life = 0;
  e.updateMode = 1;
  e.emitter = kxtest::EflEmitterBlock().capacity(kParticles).countRange(kParticles, 0).burstLength(1, 0).bursts(1, 0);
  e.motion = kxtest::EflMotionBlock();
  b.entries = {e};
  b.joints.push_back(kxtest::EflBlock::plainJoint());
  return kxbench::loadEffectList(b, "bench\\motion");
}

void BM_GeneratorMotion(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  cParticleGenerator* g = play.generator;
  if (!g) return;
  g->frameSync();
  g->emit();  // every particle born at once
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) {
    // The cast relies on update mode 1 set in loadList; with another mode these writes could land
    // in a record of a different layout.
    auto* m = reinterpret_cast<cParticleFlight*>(g->getMotionRecord(p));
    m->mState = cParticleMotion::STATE_MOVING | 1u << 24;
    m->mForceInfluence = kInfluence;
    m->mVelocity = kVelocity;
    m->mAcceleration = kAcceleration;
    m->mGravity = kGravity;
  }
  for (auto _ : state) {
    g->frameSync();
    g->updateParticles();
  }
  state.counters["live"] = f64(g->getLiveNum());
  state.SetItemsProcessed(s64(state.iterations()) * kParticles);
}

void BM_PlainArrayMotion(benchmark::State& state) {
  std::vector<KxVector3> pos[2], vel, dir;
  std::vector<f32> fall(kParticles, 0.0f);
  pos[0].assign(kParticles, KxVector3());
  pos[1].assign(kParticles, KxVector3());
  vel.assign(kParticles, kVelocity);
  dir.assign(kParticles, KxVector3());
  u32 current = 0;
  for (auto _ : state) {
    const u32 previous = current;
    current ^= 1;
    for (u32 i = 0; i < kParticles; ++i) {
      const KxVector3 step(vel[i].x, vel[i].y - fall[i], vel[i].z);
      KxVector3 next = pos[previous][i] + step;
      // A step too short to give a direction leaves the last one in place.
      if (step.dot(step) > KX_FLT_EPSILON) dir[i] = step;
      // The force shifts the position only, by (0.005, 0, -0.01) a step, and never enters velocity
      // or direction.
      next = next + kForce * kInfluence;
      vel[i] = vel[i] + kAcceleration;
      // Raised after use, so the y steps run 0.3, 0.298, 0.296 and so on.
      fall[i] = kGravity + fall[i];
      pos[current][i] = next;
    }
    benchmark::DoNotOptimize(pos[current].data());
  }
  state.SetItemsProcessed(s64(state.iterations()) * kParticles);
}

}  // namespace

BENCHMARK(BM_GeneratorMotion);
BENCHMARK(BM_PlainArrayMotion);
BENCHMARK_MAIN();
