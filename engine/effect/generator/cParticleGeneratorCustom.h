#pragma once
// The custom generator is the particle system's extension point: it runs
// the base generator's emission, life and motion, and leaves the size of
// its particles' own data, its draw work, each particle's birth and step,
// its late hook and its draw to virtual operations of the effect unit that
// owns it. With uEffect's defaults a particle carries nothing of its own,
// goes in the first update that visits it, and nothing draws.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

// A custom particle: the common head, the shared draw part and a colour per
// state (for the value hook); the unit's own data follows at TYPE_DATA.
struct cCustomParticle : cDrawParticle {
  u32 colour[2];
};

class cParticleGeneratorCustom : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorCustom)
 public:
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cCustomParticle>();
  // Where the unit's own data of a particle starts.
  static constexpr u32 TYPE_DATA = RECORD_SIZE;
  static constexpr u32 VARIANT = 49;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void hook() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  static u8* getTypeData(cParticle* p) { return reinterpret_cast<u8*>(p) + TYPE_DATA; }
};
