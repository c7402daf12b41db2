/*
 * Keeps a generator's particles in records with a block sized by the owning unit, and leaves their
 * birth, step, value and drawing to that unit. The base class runs first in set-up, reset, birth
 * and step, and a failure there stops the unit's part. Without a unit the work buffer fails and
 * drawing does nothing.
 */
#include "engine/effect/generator/cParticleGeneratorCustom.h"
#include "engine/effect/generator/nParticleHelper.h"

#include <cstring>

#include "engine/effect/uEffect.h"

KX_DEFINE_DTI(cParticleGeneratorCustom, cParticleGenerator, 0);

namespace {

using nParticleHelper::toFixed;

}  // namespace

bool cParticleGeneratorCustom::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  // The layout works in 64 bits: a size the unit asks for that cannot be
  // laid out fails the set-up instead of wrapping.
  const u32 own = mpUnit ? mpUnit->getCustomParticleSize(mDraw.view()) : 0;
  return setParticleLayout(RECORD_SIZE, own);
}

void cParticleGeneratorCustom::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, VARIANT);
  setupColors();
}

bool cParticleGeneratorCustom::createWorkBuffer() {
  // The unit's temporary buffer is reserved first; if that fails, the base buffer is never
  // created.
  if (!mpUnit || !mpUnit->reserveTempBuffer(mpUnit->getCustomWorkSize(mDraw.view()))) return false;
  return cParticleGenerator::createWorkBuffer();
}

void cParticleGeneratorCustom::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
}

void cParticleGeneratorCustom::hook() {
  if (mpUnit) mpUnit->customGeneratorHook(this);
}

void cParticleGeneratorCustom::draw(cDraw* draw, u32 alpha, void* work) {
  if (mpUnit) mpUnit->drawCustomGenerator(this, draw, alpha, work);
}

bool cParticleGeneratorCustom::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cCustomParticle*>(base);
  // What a particle that died before left must not reach the unit.
  std::memset(p->colour, 0, sizeof p->colour);
  // The stride must not be below TYPE_DATA, or this unsigned difference wraps; at 0 there is
  // nothing to clear.
  if (const u32 own = getStride() - TYPE_DATA) std::memset(getTypeData(p), 0, own);
  if (mpUnit) mpUnit->initCustomParticle(this, p, info ? info->life : 1.0f);
  pickDrawGroup(p);
  // Read after the unit's call, so a record no longer in use by then counts as a failed birth.
  return p->inUse();
}

bool cParticleGeneratorCustom::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  stepLive<cParticle>(4, [this](cParticle* p) { return mpUnit && mpUnit->updateCustomParticle(this, p); });
  if (getDrawNibble() && mpUnit) {
    // mpNext is read after the hook returns, so the hook must leave the particle linked.
    for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
      auto* c = static_cast<cCustomParticle*>(p);
      cParticleShaderParam& s = nDrawParam::drawHead(p)->shader;
      mpUnit->particleValueHook(this, &c->colour[p->current()], 1, &s.value);
      // Only the current state's entry is written; the other keeps its value.
      s.state[p->current()] = toFixed(s.value);
    }
  }
  return true;
}
