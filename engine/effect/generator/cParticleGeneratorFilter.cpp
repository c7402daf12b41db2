/*
 * Gives particles of kind 0 a radial blur filter unit each and drives it from the particle's
 * values. Birth draws the shader value and colour and creates the filter; the update steps them
 * into the current one of two states; the hook blends both states by the interpolation rate and
 * passes the result to the filter. The block's fixed settings are built once per hook and shared
 * by all particles. A filter may vanish before its particle does, so it is looked up again each
 * time it is needed.
 */
#include "engine/effect/generator/cParticleGeneratorFilter.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sUnit.h"
#include "engine/render/uRadialBlurFilter.h"

KX_DEFINE_DTI(cParticleGeneratorFilter, cParticleGenerator, 0);

namespace R = nGeneratorRandom;

namespace {

using nParticleHelper::trackHeader;

f32 mix(f32 a, f32 b, f32 t) { return a + (b - a) * t; }
KxVector3 mix(const KxVector3& a, const KxVector3& b, f32 t) {
  return KxVector3(mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t));
}

// Takes an offset from the start of the record, whose first 16 bytes lie before rest: 32 reads
// rest + 16. Anything below 16 would wrap, as the offset is unsigned.
f32 fadeField(const cFadeRecord& f, u32 at) {
  f32 v;
  std::memcpy(&v, f.rest + (at - 16), sizeof v);
  return v;
}

}  // namespace

bool cParticleGeneratorFilter::setup(uEffect* unit, u32 entry, u32 serial) {
  // The layout must be in place before a particle is born, because the methods below cast each one
  // to cFilterParticle.
  return cParticleGenerator::setup(unit, entry, serial) && setParticleLayout(RECORD_SIZE, 0);
}

void cParticleGeneratorFilter::reset() {
  cParticleGenerator::reset();
  setModeField(48, 0xff, VARIANT);
  // Every particle holds its filter by a weak reference: a filter killed
  // elsewhere (an area's kill of every unit) is simply gone.
  mOrientWord |= ORIENT_OWNS_UNITS;
}

// Both position states move together, so the blend in the hook does not sweep across the distance.
// The filters follow when the hook next runs.
void cParticleGeneratorFilter::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
}

// Combines the block's colour with the particle's own. A block colour of (2, 1, 0.5) splits into
// brightness 2 and (1, 0.5, 0.25); a shader value of 3 replaces the brightness and gives (3, 1.5,
// 0.75). The particle's colour replaces the three parts and the strength, from its top byte, but
// keeps the brightness.
KxVector4 cParticleGeneratorFilter::calcBlurColor(const cFilterParticle* p) const {
  f32 c[3] = {mDraw.f32at(D_BLUR_COLOR), mDraw.f32at(D_BLUR_COLOR + 4), mDraw.f32at(D_BLUR_COLOR + 8)};
  f32 strength = mDraw.f32at(D_BLUR_STRENGTH);
  // With neither source marked the block's values pass through unchanged.
  if (!(p->mParam & (PARAM_BLUR_FROM_COLOR | PARAM_BLUR_FROM_SHADER))) return KxVector4(c[0], c[1], c[2], strength);
  f32 m = std::max({1.0f, c[0], c[1], c[2]});
  if (m > 1.0f)
    for (f32& v : c) v /= m;
  if (p->mParam & PARAM_BLUR_FROM_SHADER) m = p->draw.shader.value;
  if (p->mParam & PARAM_BLUR_FROM_COLOR) {
    for (u32 k = 0; k < 3; ++k) c[k] = f32((p->colour >> (8 * k)) & 0xff) / 255.0f;
    strength = f32(p->colour >> 24) / 255.0f;
  }
  return KxVector4(c[0] * m, c[1] * m, c[2] * m, strength);
}

// Gives null once the filter is gone or if none was made, so callers must test it as the hook
// does.
uRadialBlurFilter* cParticleGeneratorFilter::getFilter(cParticle* p) const {
  return kxCast<uRadialBlurFilter>(getOwnedUnit(p));
}

// Serial 3, base 100 and index 5 give 768 + 100 + 5 = 873. The serial's step of 256 leaves room
// for the index byte, so particles of one generator stay together.
u32 cParticleGeneratorFilter::getFilterPriority(const cParticle* p) const {
  return (getSerial() & 0xff) * 256 + mDraw.u16at(D_PRIORITY_BASE) + (p->getIndex() & 0xff);
}

bool cParticleGeneratorFilter::createFilter(cFilterParticle* p, f32 life) {
  sUnit* units = sUnit::get();
  sEffect* effects = sEffect::get();
  if (!units || !effects) return false;
  // Both states are filled, since the hook may blend them before the first update has written one.
  for (u32 s = 0; s < 2; ++s) {
    p->depth[s][0] = mDraw.f32at(D_START_Z);
    p->depth[s][1] = mDraw.f32at(D_END_Z);
    p->life[s] = life;
  }
  const KxVector4 blur = calcBlurColor(p);
  for (auto& b : p->blur) {
    b[0] = blur.x, b[1] = blur.y, b[2] = blur.z, b[3] = blur.w;
  }
  auto* filter = new uRadialBlurFilter;
  filter->setDrawView(1);
  if (!units->addUnit(effects->getFilterMoveLine(), filter, effects->getFilterUnitGroup())) {
    // Nobody else would ever free a filter the unit system did not take.
    delete filter;
    return false;
  }
  // Done after the unit system has accepted the filter, so the particle never refers to a deleted
  // one.
  setOwnedUnit(p, filter);
  return true;
}

bool cParticleGeneratorFilter::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cFilterParticle*>(base);
  initShaderParam(p);
  // White at full strength, for particles without a colour track.
  p->colour = ~0u;
  p->colourSeed = 0;
  if (const u32 trackAt = mDraw.u16at(D_COLOR_TRACK)) {
    p->colourSeed = nextColourSeed();
    const cEffectPayload::Track t = mDraw.track(trackAt);
    const u32 h = trackHeader(t);
    p->colour = nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(h, p), p->colourSeed);
    if (!(h & nEffectTrack::GENERATOR_BIT)) p->mParam |= PARAM_COLOR_TRACK;
  }
  initSize(p, 0.01f);
  // Has to follow the shader value and the colour, which calcBlurColor reads for the first blur.
  // If no filter can be made the particle lives on, and the hook passes it over.
  if (mDraw.u8at(D_KIND) == 0) createFilter(p, info ? info->life : 1.0f);
  // The direction for angle culling is needed where the layout has an extra record; without a
  // joint it is set up unturned.
  if (u8* extra = getExtraRecord(p)) {
    cFadeRecord fade;
    getFadeRecord(&fade, nullptr);
    setupFadeDirection(reinterpret_cast<cParticleDirRecord*>(extra), fade,
                       mpJoint ? mpJoint->mMatrix : KxMatrix::IDENTITY);
  }
  return p->inUse();
}

bool cParticleGeneratorFilter::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  const bool blur = mDraw.u8at(D_KIND) == 0;
  const bool depthStep = mDraw.u8at(D_SWITCH) & SWITCH_DEPTH_STEP;
  const f32 startStep = mDraw.f32at(D_START_Z_STEP), endStep = mDraw.f32at(D_END_Z_STEP);
  u32 n = 0;
  for (cParticle* base = mpLiveHead; base;) {
    prefetchNext(base, 1);
    ++n;
    auto* p = static_cast<cFilterParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    stepShaderParam(p);
    if (p->mParam & PARAM_COLOR_TRACK) {
      const cEffectPayload::Track t = mDraw.track(mDraw.u16at(D_COLOR_TRACK));
      p->colour = nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(trackHeader(t), p), p->colourSeed);
    }
    // A particle shrunk to its end is freed here. The next one comes from freeParticle, as the
    // links of a freed particle must not be followed.
    if ((p->mParam & (nDrawParam::PARAM_SIZE_RATE | nDrawParam::PARAM_SIZE_TRACK)) && !stepSize(p, 0.01f)) {
      base = freeParticle(p);
      continue;
    }
    if (blur) {
      if (depthStep) {
        // The start stays at 0 or above and the end never comes before the start: depths 10 and 12
        // with steps 4 and 1 give 14 and 14, not 14 and 13.
        p->depth[cur][0] = std::max(0.0f, p->depth[prev][0] + startStep);
        p->depth[cur][1] = std::max(p->depth[cur][0], p->depth[prev][1] + endStep);
      } else {
        // The current slot still holds values from two updates ago, so even unchanged depths are
        // carried over.
        p->depth[cur][0] = p->depth[prev][0];
        p->depth[cur][1] = p->depth[prev][1];
      }
      const auto* life = reinterpret_cast<const f32*>(getLifeRecord(p));
      p->life[cur] = life ? *life : p->life[prev];
      // Comes after the shader and colour steps, so that the blur uses this update's values.
      const KxVector4 c = calcBlurColor(p);
      p->blur[cur][0] = c.x, p->blur[cur][1] = c.y, p->blur[cur][2] = c.z, p->blur[cur][3] = c.w;
    }
    base = p->mpNext;
  }
  countVisited(n);
  // Runs once for the whole list after the loop, and is skipped if the loop freed the last
  // particle.
  if (getExtraRecordSize() && mpLiveHead) rotateExtraVectors();
  return true;
}

// Checks the unit, its move line and the generator in turn. Any of them being hidden or inactive
// means that the filters get no new values in this frame.
bool cParticleGeneratorFilter::isHookDue() const {
  const uEffect* unit = mpUnit;
  // Active, drawn and shown (the shown flag is the hidden bit's inverse).
  if (!unit || unit->getBeFlag() != cUnit::STATE_ACTIVE || !unit->getTrans() || !unit->isShown()) return false;
  sUnit* units = sUnit::get();
  const sUnit::MoveLine* line = units ? units->getMoveLine(unit->getMoveLine()) : nullptr;
  if (!line || !line->isDraw()) return false;
  return (mStatus & STATUS_DRAWABLE) && mDraw.u8at(D_KIND) == 0;
}

void cParticleGeneratorFilter::buildImage(uRadialBlurFilterParam* image) const {
  // Zero-filled, not the filter's defaults: only what is set below counts.
  image->mBlendColor = image->mCenterPos = image->mCullingDir = KxVector3(0, 0, 0);
  image->mMaskUv[0] = image->mMaskUv[1] = KxVector2(0, 0);
  image->mpAlphaMap = nullptr;
  image->mUvClamp = image->mUseCustomDrawRect = false;
  image->mCustomDrawRect = KxRect{0, 0, 0, 0};
  image->mStartZ = image->mEndZ = 0.0f;
  image->mCullingAngleStart = image->mCullingAngleEnd = image->mCullingRate = 0.0f;
  image->mCullingEnable = image->mCullingBothDir = image->mCullingOverlap = false;
  image->mScreenAttenuateFlag = false;
  image->mScreenAttenuateDist = image->mScreenAttenuateRate = 0.0f;
  image->mBlendAlpha = 0.0f;
  image->mBlendFade = false;

  image->mMode3D = mDraw.u8at(D_MODE_3D) == 1;
  image->mBias = KxVector2(BIAS, BIAS);
  image->mBlendRate = BLEND_RATE;
  image->mSampleCount = SAMPLE_COUNT;
  // In 3D these depths are just a start, since the hook replaces them and the centre for each
  // particle. Culling needs the extra record too, as the direction comes from there.
  if (image->mMode3D) {
    image->mStartZ = mDraw.f32at(D_START_Z);
    image->mEndZ = mDraw.f32at(D_END_Z);
    cFadeRecord fade;
    if (getExtraRecordSize() && getFadeRecord(&fade, nullptr)) {
      image->mCullingAngleStart = fadeField(fade, 32);
      image->mCullingAngleEnd = fadeField(fade, 36);
      image->mCullingRate = fadeField(fade, 40);
      image->mCullingEnable = true;
      image->mCullingBothDir = fade.flags & (1u << 16);
      image->mCullingOverlap = fade.flags & (1u << 28);
    }
  } else {
    // In 2D the centre is fixed by the block, and a particle's position reaches nothing but the
    // unit's colour hook.
    image->mCenterPos = KxVector3(mDraw.f32at(D_CENTER_X), mDraw.f32at(D_CENTER_Y), 0.0f);
  }
  if (mDraw.u8at(D_SWITCH) & SWITCH_ATTENUATE) {
    image->mScreenAttenuateFlag = true;
    image->mScreenAttenuateDist = f32(mDraw.u16at(D_ATTENUATE_DIST));
    image->mScreenAttenuateRate = mDraw.f32at(D_ATTENUATE_RATE);
  }
}

void cParticleGeneratorFilter::hook() {
  if (!isHookDue()) return;
  // One image serves all particles in turn, so whatever differs between them must be written again
  // in each pass or it would carry over from the one before.
  uRadialBlurFilterParam image;
  buildImage(&image);
  const f32 t = mTimeInterpolationRate;
  const f32 alpha = mpUnit->getTransparency(0);
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    prefetchNext(base, 2);
    auto* p = static_cast<cFilterParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    const KxVector3 position = mix(p->mPos[prev], p->mPos[cur], t);
    if (image.mMode3D) {
      image.mCenterPos = position;
      image.mStartZ = mix(p->depth[prev][0], p->depth[cur][0], t);
      image.mEndZ = mix(p->depth[prev][1], p->depth[cur][1], t);
    }
    const KxVector4 colour(mix(p->blur[prev][0], p->blur[cur][0], t), mix(p->blur[prev][1], p->blur[cur][1], t),
                           mix(p->blur[prev][2], p->blur[cur][2], t), mix(p->blur[prev][3], p->blur[cur][3], t));
    const KxVector4 c = mpUnit->filterColorHook(this, position, colour);
    image.mBlendColor = KxVector3(c.x, c.y, c.z);
    image.mBlendAlpha = alpha;
    image.mBlendFade = true;
    // Replaces the fixed rate set by buildImage: strength 0.8 at a blended life of 0.5 gives 0.2.
    // The strength is the one the unit's hook returned.
    image.mBlendRate = c.w * mix(p->life[prev], p->life[cur], t) * 0.5f;
    if (image.mCullingEnable) {
      if (const auto* d = reinterpret_cast<const cParticleDirRecord*>(getExtraRecord(p)))
        image.mCullingDir = mix(d->world[prev], d->world[cur], t);
    }
    if (uRadialBlurFilter* filter = getFilter(p)) {
      filter->setParam(image);
      filter->setPriority(getFilterPriority(p));
    }
  }
}
