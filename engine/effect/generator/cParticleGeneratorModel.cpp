#include "engine/effect/generator/cParticleGeneratorModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/generator/nParticleLife.h"
#include "engine/effect/generator/nParticleOrient.h"
#include "engine/effect/nBillboard.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/nEffectTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uSynchroModel.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(cParticleGeneratorModel, cParticleGenerator, 0);

namespace P = nDrawParam;
namespace M = nModelParam;
namespace R = nGeneratorRandom;

namespace {

constexpr f32 kShortest = 1.1920929e-7f;
constexpr u32 kOffsetPairs = 4;

using nParticleHelper::trackHeader;
using nParticleHelper::perFrame;
using nParticleHelper::toFixed;

using nParticleHelper::lerp;
using nParticleHelper::normalised;


// Colour bytes blended by the 256-step weight.
u32 blendColour(u32 a, u32 b, s32 w) {
  u32 out = 0;
  for (u32 k = 0; k < 4; ++k) {
    const s32 c0 = s32(a >> 8 * k & 0xff), c1 = s32(b >> 8 * k & 0xff);
    out |= u32((c0 + (((c1 - c0) * w) >> 8)) & 0xff) << 8 * k;
  }
  return out;
}

u32 blendFixed(u32 a, u32 b, s32 w) { return u32(s32(a) + ((s32(b) - s32(a)) * w >> 8)); }

cUvScrollRecord* scrollAt(cParticle* p, u32 offset) {
  return reinterpret_cast<cUvScrollRecord*>(reinterpret_cast<u8*>(p) + offset);
}

u32 offsetIn(const cParticle* p, const void* field) {
  return u32(reinterpret_cast<const u8*>(field) - reinterpret_cast<const u8*>(p));
}

}  // namespace

// ------------------------------------------------------------------ set-up

bool cParticleGeneratorModel::setup(uEffect* unit, u32 entry, u32 serial) {
  if (!cParticleGenerator::setup(unit, entry, serial)) return false;
  const u32 layers = u32(mDraw.u64at(M::TEXTURE_WORD) >> 24) & 0xf;
  const u32 extra = mDraw.u16at(M::UV_SCROLL) ? SCROLL_SIZE * (layers + 1) : 0;
  return setParticleLayout(RECORD_SIZE, extra);
}

void cParticleGeneratorModel::reset() {
  cParticleGenerator::reset();
  const u32 orient = mDraw.u32at(M::ORIENT);
  mOrientWord = (mOrientWord & ~(0xfull << 16 | 0xfull << 24)) | u64(orient & 0xf) << 16 | u64(orient >> 4 & 0xf) << 24;
  if ((orient >> 4 & 0xf) != 6) setDefaultFlag(0x4000, true);
  u32 variant = VARIANT_UNITS;
  if (!isUnitMode()) {
    variant = checkDirRecord() ? VARIANT_FADED : VARIANT_PLAIN;
    if (mParticleInit & 0x4000) mDrawState |= 0x20;
  }
  setModeField(48, 0xff, variant);
  mTypeFloat = mDraw.f32at(M::TYPE_FLOAT);
  setupColors();
}

const rModel* cParticleGeneratorModel::getModel() const { return mpEntryRecord ? mpEntryRecord->mpModel : nullptr; }

cParticleGeneratorModel::~cParticleGeneratorModel() { releaseDrawMaterials(); }

u32 cParticleGeneratorModel::getDrawMaterialNum() const {
  const rModel* model = getModel();
  return model && !isUnitMode() ? model->mMaterialNum : 0;
}

nDraw::Material** cParticleGeneratorModel::getDrawMaterials() const {
  const u64 bytes = u64(getDrawMaterialNum()) * sizeof(nDraw::Material*);
  if (!bytes || !mpWorkBuffer || mWorkSize < bytes) return nullptr;
  return reinterpret_cast<nDraw::Material**>(static_cast<u8*>(mpWorkBuffer) + mWorkSize - bytes);
}

void cParticleGeneratorModel::releaseDrawMaterials() {
  nDraw::Material** materials = getDrawMaterials();
  for (u32 i = 0, n = getDrawMaterialNum(); materials && i < n; ++i) {
    if (materials[i]) materials[i]->release();
    materials[i] = nullptr;
  }
}

bool cParticleGeneratorModel::createWorkBuffer() {
  releaseDrawMaterials();
  if (isUnitMode()) return cParticleGenerator::createWorkBuffer();
  // The direct draw recolours the materials, which only the effect materials take.
  const rModel* model = getModel();
  const u32 n = getDrawMaterialNum();
  sEffect* effects = sEffect::get();
  for (u32 i = 0; i < n; ++i)
    if (!effects || !effects->isEffectMaterial(model->getMaterial(i))) return false;
  // The model's materials are templates shared by every user: the draws
  // take instances of their own, made here so that no draw allocates. The
  // work buffer holds them, as the types keep no fields of their own.
  if (!cParticleGenerator::createWorkBuffer(n * u32(sizeof(nDraw::Material*)))) return false;
  if (nDraw::Material** materials = getDrawMaterials())
    for (u32 i = 0; i < n; ++i) materials[i] = model->getMaterial(i)->clone();
  return true;
}

void cParticleGeneratorModel::translate(const KxVector3& v) {
  cParticleGenerator::translate(v);
  translateParticles(v);
}

void cParticleGeneratorModel::update() {
  cParticleGenerator::update();
  if (mpLiveHead) {
    auto* p = static_cast<cModelParticle*>(mpLiveHead);
    cacheDirections(offsetIn(p, &p->direction[0]));
  }
}

// ------------------------------------------------------------------ shared steps

u32 cParticleGeneratorModel::lifeScaled(u32 colour, f32 value) const {
  return scaleByLife(colour, getLifeMode(), value);
}

u32 cParticleGeneratorModel::trackColor(const cParticle* p, u32 phase) const {
  const cEffectPayload::Track t = mDraw.track(mDraw.u16at(M::COLOR_TRACK));
  return nEffectTrack::evalKeyTrackColor(t.data, t.size, getTrackFrame(trackHeader(t), p), u16(phase));
}

f32 cParticleGeneratorModel::partTrackValue(const cParticle* p, f32 random) const {
  const cEffectPayload::Track t = mDraw.track(mDraw.u16at(M::PART_TRACK));
  return nEffectTrack::evalKeyTrackFloat(t.data, t.size, getTrackFrame(trackHeader(t), p), random);
}

u32 cParticleGeneratorModel::firstPrimitiveOf(f32 part) const {
  const rModel* model = getModel();
  if (!model || !(part >= 0.0f)) return 0;
  return model->findPrimitive(kxSaturate<u32>(part)) & 0xff;
}

KxMatrix cParticleGeneratorModel::modelMatrix(const cModelParticle* p, f32 t) const {
  const u32 cur = p->current(), prev = p->previous();
  const f32 size = lerp(p->draw.size.size[prev], p->draw.size.size[cur], t);
  return calcModelMatrix(p->getFlags(), lerp(p->rotation.angle[prev], p->rotation.angle[cur], t),
                         lerp(p->direction[prev], p->direction[cur], t), lerp(p->scale[prev], p->scale[cur], t) * size);
}

// ------------------------------------------------------------------ birth

void cParticleGeneratorModel::initPatternAndPart(cModelParticle* p) {
  u32* c = &mRandomIndex2;
  const u64 texture = mDraw.u64at(M::TEXTURE_WORD);
  const u32 r = u32(texture & 0xffff);
  const u32 trackAt = mDraw.u16at(M::PART_TRACK);
  const bool hasTrack = trackAt != 0;
  const bool active = hasTrack && perFrame(trackHeader(mDraw.track(trackAt)));
  const bool drivesPattern = texture & M::TRACK_DRIVES_PATTERN;
  const bool speedForm = mDraw.u8at(M::PART_SWITCH) & 1;
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;

  // 1. The texture pattern.
  const nParticleHelper::cPatternSlots slots{&p->pattern, {&p->patternFrame[0], &p->patternFrame[1]},
                                             &p->patternRandom};
  cPatternStart s;
  p->layerMask = 0;
  bool table = false;
  if (anim && r) {
    const u32 word = mDraw.u32at(r + M::PATTERN_WORD);
    const u32 startBase = mDraw.u16at(r + M::PATTERN_START), startRange = mDraw.u16at(r + M::PATTERN_START_RANGE);
    auto randomStart = [&] { return f32(startBase + (startRange ? R::nextWord(c) % (startRange + 1) : 0)); };
    u32 flags = word & 0xffff;
    if (hasTrack && drivesPattern) {
      const f32 rf = R::nextFloat(c);
      const f32 v = partTrackValue(p, rf);
      if (!speedForm) {
        s.frame = std::clamp(v, 0.0f, std::max(mDraw.f32at(r + M::PATTERN_LARGEST), 0.0f));
        s.speed = mDraw.f32at(r + M::PATTERN_SPEED);
        if (active) {
          p->mParam |= P::PARAM_PATTERN_TRACK;
          flags |= 0x8001;
        }
      } else {
        s.frame = randomStart();
        s.speed = std::max(v, 0.0f);
        if (active) {
          p->mParam |= P::PARAM_PATTERN_TRACK;
          flags |= P::PATTERN_ANIMATE;
        }
      }
      s.trackRandom = rf;
    } else {
      s.frame = randomStart();
      s.speed = mDraw.f32at(r + M::PATTERN_SPEED);
    }
    s.flags = u16(flags);
    const u32 setBase = word >> 16 & 0xff, setRange = word >> 24;
    const u32 w = R::nextWord(c);
    s.set = u16(setBase + (setRange ? w % (setRange + 1) : 0));
    table = !nParticleHelper::setupPatternModel(p, slots, &p->layerMask, u8(texture >> 16), anim, s);
  } else {
    nParticleHelper::setupPatternState(p, slots, nullptr, s, false);
  }
  p->hasPattern = table;

  // 2. The part number.
  const u32 orient = mDraw.u32at(M::ORIENT);
  const u32 mode = mDraw.u32at(M::PART_MODE);
  auto randomPart = [&] {
    const u32 base = orient >> 12 & 0x3ff, range = orient >> 22;
    return f32(base + (range ? R::nextWord(c) % (range + 1) : 0));
  };
  auto plainSpeed = [&] {
    if (!(mode & M::PART_ANIMATE)) return 0.0f;
    p->mParam |= PARAM_PART_FIRST_STEP | PARAM_PART_ANIMATES;
    return mDraw.f32at(M::PART_SPEED);
  };
  p->partSpeed = 0.0f;
  if (!hasTrack || drivesPattern) {
    p->part = randomPart();
    p->partSpeed = plainSpeed();
  } else {
    const f32 rf = R::nextFloat(c);
    if (!speedForm) {
      p->part = std::clamp(partTrackValue(p, rf), 0.0f, std::max(mDraw.f32at(M::PART_LARGEST), 0.0f));
      if (active) {
        p->mParam |= PARAM_PART_TRACK;
        p->partSpeed = rf;
      } else {
        p->partSpeed = plainSpeed();
      }
    } else {
      p->part = randomPart();
      if (active) {
        p->mParam |= PARAM_PART_SPEED_TRACK | PARAM_PART_FIRST_STEP | PARAM_PART_ANIMATES;
        p->partSpeed = rf;
      } else if (mode & M::PART_ANIMATE) {
        p->partSpeed = partTrackValue(p, rf);
        p->mParam |= PARAM_PART_FIRST_STEP | PARAM_PART_ANIMATES;
      }
    }
  }

  // 3. The first primitive of the part, and whether the steps have work.
  p->packedWord = (p->packedWord & ~(0xffull << 32)) | u64(firstPrimitiveOf(p->part)) << 32;
  if (table || (p->mParam & (PARAM_PART_ANIMATES | PARAM_PART_TRACK)))
    p->mState |= P::STATE_PATTERN_ACTIVE;
  else
    p->mState &= ~P::STATE_PATTERN_ACTIVE;
}

void cParticleGeneratorModel::initScrollLayers(cModelParticle* p, u32 layer0) {
  u32* c = &mRandomIndex2;
  const u64 texture = mDraw.u64at(M::TEXTURE_WORD);
  const u32 further = layer0 + SCROLL_SIZE;
  p->packedWord = (p->packedWord & ~(0xffffull << 16 | 0xfull << 40)) | u64(further) << 16 |
                  u64(texture >> 24 & 3) << 40 | u64(texture >> 28 & 3) << 42;
  const u32 count = u32(texture >> 24) & 0xf;
  const u32 blockAt = mDraw.u16at(M::UV_LAYERS);
  for (u32 i = 0; i < count; ++i) {
    // Only the records the layout made room for.
    if (u64(further) + u64(i + 1) * SCROLL_SIZE > getStride()) break;
    const u32 at = blockAt + i * M::LAYER_SIZE;
    cUvScrollRecord* s = scrollAt(p, further + i * SCROLL_SIZE);
    const f32 u = mDraw.drawPair(at + M::LAYER_U, c), uRate = mDraw.drawPair(at + M::LAYER_U_RATE, c);
    const f32 v = mDraw.drawPair(at + M::LAYER_V, c), vRate = mDraw.drawPair(at + M::LAYER_V_RATE, c);
    s->uv[0][0] = s->uv[1][0] = u;
    s->uv[0][1] = s->uv[1][1] = v;
    s->rate[0] = uRate;
    s->rate[1] = vRate;
    s->factor = mDraw.f32at(at + M::LAYER_FACTOR);
    u32 m = 0;
    if (uRate != 0.0f) m |= SCROLL_U;
    if (vRate != 0.0f) m |= SCROLL_V;
    s->pad = std::bit_cast<f32>(m);
  }
}

bool cParticleGeneratorModel::initParticle(cParticle* base, cParticleEmitInfo* info) {
  if (!cParticleGenerator::initParticle(base, info)) return false;
  auto* p = static_cast<cModelParticle*>(base);
  u32* c = &mRandomIndex2;
  p->packedWord = 0;
  initPatternAndPart(p);
  // 3. The render word and the draw parameter.
  p->renderWord = u64((mDraw.u32at(0) >> 19) & 0x1fe0) | u64(mDrawState) << 32;
  p->mParam |= PARAM_SEND | PARAM_COLOR_CHANGED;
  p->packedWord |= u64(mDraw.u32at(M::PART_MODE) >> 20 & 0xf) << 44;
  p->drawParam = mDraw.f32at(M::DRAW_PARAM);
  initShaderParam(p);
  // 5. The colour.
  if (mDraw.u16at(M::COLOR_TRACK)) {
    const u32 w = R::nextWord(c);
    const u32 phase = (w & 0xff) ? (w & 0xff) : (w & 0x100);
    p->keptColour = trackColor(p, phase);
    if (perFrame(trackHeader(mDraw.track(mDraw.u16at(M::COLOR_TRACK))))) p->mParam |= PARAM_COLOR_TRACK;
    p->packedWord |= u64(phase) << 48;
  } else {
    p->keptColour = pickColor1();
  }
  p->colour[0] = p->colour[1] = lifeScaled(p->keptColour, info ? info->life : 1.0f);
  // 6. Size, 3D scale and rotation.
  initSize(p, 0.0f);
  KxVector3 scale, rate;
  initScale3(p, M::SCALE, M::SCALE_RATE, M::SCALE_TRACK | TRACK_FIELD_U16, &scale, &rate);
  p->scale[0] = p->scale[1] = scale;
  p->scaleRate = rate;
  if (mDraw.u32at(M::PART_MODE) & M::DAMP_SCALE) p->mParam |= PARAM_DAMP_SCALE;
  initRotationRecord(p, &p->rotation, M::ANGLE, M::SPIN, M::ROTATION_TRACK | TRACK_FIELD_U16);
  // 7. The direction.
  p->direction[0] = p->direction[1] = getMotionDirection(p);
  // 8. The scroll layers.
  if (const u32 scroll = mDraw.u16at(M::UV_SCROLL); scroll && getStride() >= getTypeDataSize() + SCROLL_SIZE) {
    const u32 layer0 = getTypeDataSize();
    if (initUvScroll(p, scroll, layer0)) p->mParam |= PARAM_SCROLL_STEPS;
    p->packedWord = (p->packedWord & ~(0xffffull | 3ull << 42)) | layer0;
    if (mDraw.u16at(M::UV_LAYERS)) initScrollLayers(p, layer0);
  } else {
    p->packedWord &= ~(0xffffffffull | 0xfull << 40);
  }
  // 9. The fade direction.
  if (auto* extra = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p))) {
    const u32 cur = p->current();
    initDirRecord(extra,
                  calcParticleMatrix(p->getFlags(), p->rotation.angle[cur], p->direction[cur], p->draw.size.size[cur]));
  }
  // 10. The unit's per-particle values.
  if (getDrawNibble() && mpUnit) {
    cParticleShaderParam& sp = p->draw.shader;
    u32 colour = p->colour[0];
    mpUnit->particleValueHook(this, &colour, 1, &sp.value);
    p->colour[0] = p->colour[1] = colour;
    sp.state[0] = sp.state[1] = toFixed(sp.value);
  }
  pickDrawGroup(p);
  return p->inUse();
}

// ------------------------------------------------------------------ steps

bool cParticleGeneratorModel::stepPatternAndPart(cModelParticle* p) {
  if (p->getFlags() & P::FLAG_STOP_PATTERN) {
    p->mParam &= ~(u32(P::PARAM_PATTERN_TRACK) | PARAM_PART_FIRST_STEP | PARAM_PART_ANIMATES | PARAM_PART_TRACK |
                   PARAM_PART_SPEED_TRACK);
    p->pattern.word &= ~u64(P::PATTERN_ANIMATE);
  }
  const bool speedForm = mDraw.u8at(M::PART_SWITCH) & 1;
  // 1. The texture pattern.
  if (p->hasPattern) {
    cPatternState& st = p->pattern;
    const u32 r = u32(mDraw.u64at(M::TEXTURE_WORD) & 0xffff);
    const u32 flags = st.getFlags();
    const f32 count = f32(std::max(st.getCount(), 1u));
    const f32 end = f32(st.getLast()) + P::PATTERN_END_FRACTION;
    const bool loop = flags & P::PATTERN_LOOP, remove = flags & P::PATTERN_REMOVE_AT_END;
    bool framed = false;
    if (p->mParam & P::PARAM_PATTERN_TRACK) {
      const f32 v = partTrackValue(p, p->patternRandom);
      if (!speedForm) {
        f32 f = std::clamp(v, 0.0f, std::max(mDraw.f32at(r + M::PATTERN_LARGEST), 0.0f));
        if (f >= count) {
          if (loop) {
            f -= count * std::floor(f / count);
          } else {
            f = end;
            if (remove) return false;
          }
        }
        st.frame = f;
        framed = true;
      } else {
        // The track gives the speed; the move below applies it once a step.
        st.speed = std::max(v, 0.0f);
      }
    }
    if (!framed && (st.getFlags() & P::PATTERN_ANIMATE)) {
      if (!(flags & P::PATTERN_BACKWARDS)) {
        st.frame += st.speed;
        if (st.frame >= count) {
          if (loop) {
            st.frame -= count * std::floor(st.frame / count);
          } else {
            st.frame = end;
            if (remove) return false;
          }
        }
      } else {
        st.frame -= st.speed;
        if (st.frame < 0.0f) {
          if (loop) {
            st.frame += count * std::ceil(-st.frame / count);
          } else {
            st.frame = 0.0f;
            if (remove) return false;
          }
        }
      }
    }
    p->patternFrame[p->current()] = st.frame;
  }

  // 2. The part number.
  const rModel* model = getModel();
  const u32 n = model ? model->mPrimitiveNum : 0;
  auto show = [&](f32 part, u32 shown) {
    p->part = part;
    p->packedWord = (p->packedWord & ~(0xffull << 32)) | u64(firstPrimitiveOf(f32(shown))) << 32;
    p->mParam |= PARAM_SEND;
  };
  if (p->mParam & PARAM_PART_TRACK) {
    const f32 part = std::clamp(partTrackValue(p, p->partSpeed), 0.0f, std::max(mDraw.f32at(M::PART_LARGEST), 0.0f));
    show(part, kxSaturate<u32>(part));
    return true;
  }
  if (p->mParam & PARAM_PART_FIRST_STEP) {
    p->mParam &= ~PARAM_PART_FIRST_STEP;
    return true;
  }
  if (!(p->mParam & PARAM_PART_ANIMATES) || n == 0) return true;
  f32 speed = p->partSpeed;
  if (p->mParam & PARAM_PART_SPEED_TRACK) {
    speed = partTrackValue(p, p->partSpeed);
    if (speed < 0.0f) return true;
  }
  if (speed == 0.0f || !std::isfinite(speed)) return true;
  const u32 mode = mDraw.u32at(M::PART_MODE);
  const f32 count = f32(n);
  const f32 old = p->part;
  f32 part;
  u32 shown;
  if (mode & M::PART_BACKWARDS) {
    part = old - speed;
    if (part < 0.0f) {
      if (mode & M::PART_LOOP) {
        part += count * std::ceil(-part / count);
        if (part >= count) part = 0.0f;
      } else if (mode & M::PART_END_REMOVES) {
        return false;
      } else {
        part = 0.0f;
        p->mParam &= ~PARAM_PART_ANIMATES;
      }
    }
    shown = kxSaturate<u32>(part);
    if (part - f32(shown) > 0.1f) shown = shown + 1 >= n ? 0 : shown + 1;
  } else {
    part = old + speed;
    if (part >= count) {
      if (mode & M::PART_LOOP) {
        part -= count * std::floor(part / count);
      } else if (mode & M::PART_END_REMOVES) {
        return false;
      } else {
        part = count - 1.0f;
        p->mParam &= ~PARAM_PART_ANIMATES;
      }
    }
    shown = kxSaturate<u32>(part);
  }
  if (part == old && old == f32(shown)) return true;
  show(part, shown);
  return true;
}

bool cParticleGeneratorModel::stepParticle(cModelParticle* p) {
  const u32 cur = p->current(), prev = p->previous();
  if ((p->mState & P::STATE_PATTERN_ACTIVE) && !stepPatternAndPart(p)) return false;
  stepShaderParam(p);
  if (p->mParam & PARAM_COLOR_TRACK) {
    p->keptColour = trackColor(p, u32(p->packedWord >> 48));
    p->mParam |= PARAM_COLOR_CHANGED;
  }
  if (p->getFlags() & nParticleLife::FLAG_LIFE_SET) {
    const auto* life = reinterpret_cast<const f32*>(getLifeRecord(p));
    p->colour[cur] = lifeScaled(p->keptColour, life ? *life : 1.0f);
    p->mParam |= PARAM_COLOR_CHANGED;
  } else {
    p->colour[cur] = p->keptColour;
  }
  if ((p->mParam & (P::PARAM_SIZE_RATE | P::PARAM_SIZE_TRACK)) && !stepSize(p, 0.0f)) return false;
  if (p->mParam & P::PARAM_SCALE_TRACK) {
    const cEffectPayload::Track t = mDraw.track(mDraw.u16at(M::SCALE_TRACK));
    p->scale[cur] = nEffectTrack::evalKeyTrackVector(t.data, t.size, getTrackFrame(trackHeader(t), p), p->scaleRate.x,
                                                     p->scaleRate.y, p->scaleRate.z);
  } else {
    p->scale[cur] = p->scale[prev] + p->scaleRate;
    if (p->mParam & PARAM_DAMP_SCALE) {
      const f32 xy = mDraw.f32at(M::SCALE_DAMPING_XY), z = mDraw.f32at(M::SCALE_DAMPING_Z);
      p->scaleRate = KxVector3(p->scaleRate.x * xy, p->scaleRate.y * xy, p->scaleRate.z * z);
    }
  }
  if (p->mParam & (P::PARAM_SPIN | P::PARAM_ROTATION_TRACK))
    stepRotationRecord(p, &p->rotation, M::ROTATION_TRACK | TRACK_FIELD_U16, mDraw.f32at(M::SPIN_FACTOR));
  else
    p->rotation.angle[cur] = p->rotation.angle[prev];
  p->direction[cur] = getMotionDirection(p);
  if (mMode & (1ull << 29)) p->direction[prev] = p->direction[cur];
  // The scroll layers.
  if (const u32 layer0 = u32(p->packedWord & 0xffff)) {
    stepUvScroll(p, mDraw.u16at(M::UV_SCROLL), layer0);
    const u32 further = u32(p->packedWord >> 16) & 0xffff, layers = u32(p->packedWord >> 40) & 3;
    for (u32 i = 0; further && i < layers; ++i) {
      if (u64(further) + u64(i + 1) * SCROLL_SIZE > getStride()) break;
      cUvScrollRecord* s = scrollAt(p, further + i * SCROLL_SIZE);
      const u32 m = std::bit_cast<u32>(s->pad);
      for (u32 axis = 0; axis < 2; ++axis) {
        if (!(m & (axis ? SCROLL_V : SCROLL_U))) continue;
        s->uv[cur][axis] = s->uv[prev][axis] + s->rate[axis];
        s->rate[axis] *= s->factor;
        f32& a = s->uv[0][axis];
        f32& b = s->uv[1][axis];
        if (a > 2.0f && b > 2.0f) {
          a -= 2.0f;
          b -= 2.0f;
        } else if (a < -2.0f && b < -2.0f) {
          a += 2.0f;
          b += 2.0f;
        }
      }
    }
  }
  return true;
}

bool cParticleGeneratorModel::updateParticles() {
  if (!cParticleGenerator::updateParticles()) return false;
  stepLive<cModelParticle>(0, [this](cModelParticle* p) { return stepParticle(p); });
  if (getDrawNibble() && mpUnit) {
    for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
      auto* p = static_cast<cModelParticle*>(base);
      cParticleShaderParam& sp = p->draw.shader;
      mpUnit->particleValueHook(this, &p->colour[p->current()], 1, &sp.value);
      sp.state[p->current()] = toFixed(sp.value);
      p->mParam |= PARAM_COLOR_CHANGED;
    }
  }
  if (getExtraRecordSize() >= sizeof(cParticleDirRecord)) {
    for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
      auto* p = static_cast<cModelParticle*>(base);
      auto* d = reinterpret_cast<cParticleDirRecord*>(getExtraRecord(p));
      const u32 cur = p->current();
      if (d)
        d->world[cur] = calcParticleMatrix3(p->getFlags(), p->rotation.angle[cur], p->direction[cur],
                                            p->scale[cur] * p->draw.size.size[cur])
                            .transformNormal(d->local);
    }
  }
  return true;
}

// ------------------------------------------------------------------ the hook

uSynchroModel* cParticleGeneratorModel::getParticleModel(cParticle* p) const {
  return kxCast<uSynchroModel>(getOwnedUnit(p));
}

void cParticleGeneratorModel::hook() {
  if (isUnitMode()) {
    hookUnits();
    return;
  }
  if (!mpUnit) return;
  const f32 t = mTimeInterpolationRate;
  for (cParticle* base = mpLiveHead; base; base = base->mpNext) {
    auto* p = static_cast<cModelParticle*>(base);
    const KxVector3 at = lerp(p->mPos[p->previous()], p->mPos[p->current()], t);
    p->drawParam = mpUnit->particleDrawValueHook(this, at, mDraw.f32at(M::DRAW_PARAM));
  }
}

void cParticleGeneratorModel::hookUnits() {
  sUnit* units = sUnit::get();
  sEffect* effects = sEffect::get();
  if (!mpUnit || !units) return;
  rModel* model = const_cast<rModel*>(getModel());
  const u32 n = model ? model->mPrimitiveNum : 0;
  const f32 t = mTimeInterpolationRate;
  const s32 w = s32(mInterpolationWeight);
  const sPrimitive* prims = sPrimitive::get();
  const u32 lightMode = (prims ? prims->getLightMode() : 8) & 0xf;
  const u32 line = mpUnit->getEventMode() ? (effects ? effects->getEventSynchroModelMoveLine() : 31)
                                          : (effects ? effects->getSynchroModelMoveLine() : 30);
  for (cParticle* base = mpLiveHead; base;) {
    auto* p = static_cast<cModelParticle*>(base);
    // 1. Its unit, made again when another hand ended it.
    uSynchroModel* unit = nParticleHelper::isParticleUnitAlive(p) ? getParticleModel(p) : nullptr;
    if (!unit) {
      unit = new uSynchroModel(mpUnit);
      if (!units->addUnitLike(line, unit, mpUnit)) {
        delete unit;
        unit = nullptr;
      }
      if (!unit) {
        base = freeParticle(p);
        continue;
      }
      unit->setModel(model);
      unit->mLightGroup = mDraw.u32at(M::LIGHT_VALUE);
      unit->setLightNum(lightMode);
      setOwnedUnit(p, unit);
      p->mParam |= PARAM_SEND | PARAM_COLOR_CHANGED;
    }
    const u32 cur = p->current(), prev = p->previous();
    // 2-3. Place, turn and scale it.
    unit->mPos = lerp(p->mPos[prev], p->mPos[cur], t);
    KxMatrix m = modelMatrix(p, t);
    KxVector3 scale;
    f32* lengths[3] = {&scale.x, &scale.y, &scale.z};
    for (u32 r = 0; r < 3; ++r) {
      const KxVector3 row(m.m[r][0], m.m[r][1], m.m[r][2]);
      const f32 len = std::sqrt(row.dot(row));
      *lengths[r] = len;
      if (len >= kShortest)
        for (u32 k = 0; k < 3; ++k) m.m[r][k] /= len;
    }
    unit->mQuat = nParticleOrient::matrixToQuat(m);
    unit->mScale = scale;
    // 4. The part it shows.
    if ((p->mParam & PARAM_SEND) && n) {
      const u32 shown = kxSaturate<u32>(p->part);
      for (u32 i = 0; i < n && i < uBaseModel::PARTS_MAX; ++i) unit->setPartsDisp(i == shown, i);
    }
    // 5-6. Its fade and colour.
    const u32 colour = blendColour(p->colour[prev], p->colour[cur], w);
    const f32 a = f32(colour >> 24) / 255.0f;
    if (p->mParam & (PARAM_SEND | PARAM_COLOR_CHANGED)) {
      const f32 s = f32(blendFixed(p->draw.shader.state[prev], p->draw.shader.state[cur], w)) / 256.0f;
      const rModel::Primitive* primitives = model && n ? model->getPrimitives() : nullptr;
      const u32 first = u32(p->packedWord >> 32) & 0xff;
      if (primitives && first < n) {
        if (nDraw::Material* material = unit->getMaterial(primitives[first].getMaterialNo())) {
          material->setDiffuseColor(KxVector4(f32(colour & 0xff) / 255.0f * s, f32(colour >> 8 & 0xff) / 255.0f * s,
                                              f32(colour >> 16 & 0xff) / 255.0f * s, s));
        }
      }
      p->mParam &= ~(PARAM_SEND | PARAM_COLOR_CHANGED);
    }
    // 7-8. Its draw state and order.
    f32 transparency[uSynchroModel::TRANSPARENCY_NUM];
    for (u32 i = 0; i < uSynchroModel::TRANSPARENCY_NUM; ++i) transparency[i] = mpUnit->getTransparency(i) * a;
    unit->setDrawState(mpUnit->getDrawMode(), mpUnit->getDrawView(), transparency);
    const s64 order = s64(mDraw.s32at(M::DRAW_ORDER)) + mpUnit->getDrawDepthBias();
    unit->setDepthOffset(s32(std::clamp<s64>(order, -cPrim::DEPTH_OFFSET_LIMIT, cPrim::DEPTH_OFFSET_LIMIT)));
    // 9-10. Its culling.
    const u32 group = mpUnit->getCullingGroup();
    if (group != 8 && effects) {
      unit->mDistanceCulling = 1;
      unit->mCullingDistance = effects->getCullingDistSq(group);
      unit->mCullingCentre = getJointTranslation();
    } else {
      unit->mDistanceCulling = 0;
    }
    getVolumeRecord(&unit->mCullingRecord);
    base = base->mpNext;
  }
}

// ------------------------------------------------------------------ the direct draw

void cParticleGeneratorModel::draw(cDraw* draw, u32 alpha, void*) {
  const u32 v = getDrawVariant();
  if (v == VARIANT_PLAIN || v == VARIANT_FADED) drawModels(draw, alpha, v == VARIANT_FADED);
}

void cParticleGeneratorModel::drawModels(cDraw* draw, u32 alpha, bool faded) {
  const rModel* model = getModel();
  if (!mpLiveHead || !draw || !model) return;
  const f32 t = mTimeInterpolationRate;
  const s32 w = s32(mInterpolationWeight);
  // 1. The fade of the whole draw.
  cFadeRecord fade;
  bool fadePerParticle = false;
  const KxVector3 camera = nEffectHelper::getDrawCameraPos(draw);
  if (faded) {
    if (!getFadeRecord(&fade, nullptr)) return;
    fadePerParticle = fade.flags & nParticleHelper::FADE_PER_PARTICLE;
    if (!fadePerParticle) {
      KxVector3 axis(0, 0, 1);
      if (mpDirRecord) {
        const u32 sel = u32(mOrientWord >> 40) & 1;
        axis = lerp(mpDirRecord->world[sel ^ 1], mpDirRecord->world[sel], t);
      }
      const KxVector3 d = camera - getJointTranslation();
      alpha = u32(std::max(nParticleHelper::calcViewFade(fade, normalised(d), axis, s32(alpha), d.length()), 0));
      if (alpha == 0) return;
    }
  }
  // 2. The recorder and the level of detail.
  sPrimitive* prims = sPrimitive::get();
  cPrim* prim = prims ? prims->getPrim(draw, getLayer(), u32(reinterpret_cast<uintptr_t>(mpUnit))) : nullptr;
  if (!prim) return;
  const u32 lodMask = getLodMask(draw);
  cParticle* firstKept = mpLiveHead;
  while (firstKept && isHiddenByLod(firstKept, lodMask)) firstKept = firstKept->mpNext;
  if (!firstKept) return;
  // 3. The model set-up.
  calcDrawPriority(draw, prim);
  const u64 texture = mDraw.u64at(M::TEXTURE_WORD);
  const u32 fadeKind = u32(texture >> 32) & 0xf;
  const f32 fadeNear = fadeKind ? mDraw.f32at(M::FADE_NEAR) : 0.0f;
  const f32 fadeFar = fadeKind ? std::max(fadeNear, mDraw.f32at(M::FADE_FAR)) : 0.0f;
  const s64 order = s64(mDraw.s32at(M::DRAW_ORDER)) + (mpUnit ? mpUnit->getDrawDepthBias() : 0);
  const u32 modelMode = mDraw.u32at(M::PART_MODE) >> 20 & 0xf;
  prim->setupModel(draw, model, getDrawMaterials(), getJointTranslation(), mDraw.u32at(M::MODEL_DRAW_VALUE), mDraw.u32at(M::LIGHT_VALUE),
                   modelMode, s32(std::clamp<s64>(order, -cPrim::DEPTH_OFFSET_LIMIT, cPrim::DEPTH_OFFSET_LIMIT)),
                   fadeKind, fadeNear, fadeFar);
  // 4. The billboard frame.
  const u32 orient = mDraw.u32at(M::ORIENT), partMode = mDraw.u32at(M::PART_MODE);
  const u32 b = orient >> 8 & 0xf;
  KxMatrix frame = KxMatrix::IDENTITY;
  KxVector3 up;
  if (b) {
    frame = nEffectHelper::getDrawViewInverse(draw);
    const KxVector4 row(frame.m[1][0], frame.m[1][1], frame.m[1][2], frame.m[1][3]);
    const f32 len = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z + row.w * row.w);
    up = KxVector3(row.x, row.y, row.z);
    if (len >= kShortest) up = up * (1.0f / len);
    nBillboard::calcBillboardAxisMatrix(&frame, b);
  }
  KxMatrix emitter = KxMatrix::IDENTITY;
  for (u32 r = 0; r < 3; ++r) emitter.m[r][0] = mAxis[r].x, emitter.m[r][1] = mAxis[r].y, emitter.m[r][2] = mAxis[r].z;
  emitter.m[3][0] = mEmitterPos.x, emitter.m[3][1] = mEmitterPos.y, emitter.m[3][2] = mEmitterPos.z;
  // 5. Texture offsets when the first kept particle has a pattern or a scroll.
  const auto* lead = static_cast<const cModelParticle*>(firstKept);
  const bool offsets = lead->hasPattern || (lead->packedWord & 0xffff);
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  const KxMatrix viewInverse = nEffectHelper::getDrawViewInverse(draw);
  const KxVector3 eye(viewInverse.m[3][0], viewInverse.m[3][1], viewInverse.m[3][2]);

  // 6. Every kept particle.
  for (cParticle* base = firstKept; base; base = base->mpNext) {
    if (isHiddenByLod(base, lodMask)) continue;
    auto* p = static_cast<cModelParticle*>(base);
    const u32 cur = p->current(), prev = p->previous();
    const KxVector3 at = lerp(p->mPos[prev], p->mPos[cur], t);
    u32 a = alpha;
    if (faded && fadePerParticle) {
      const auto* dir = reinterpret_cast<const cParticleDirRecord*>(getExtraRecord(p));
      const KxVector3 axis = dir ? lerp(dir->world[prev], dir->world[cur], t) : KxVector3(0, 0, 1);
      const KxVector3 d = camera - at;
      a = u32(std::max(nParticleHelper::calcViewFade(fade, normalised(d), axis, s32(alpha), d.length()), 0));
      if (a == 0) continue;
    }
    u32 colour = blendColour(p->colour[prev], p->colour[cur], w);
    const u32 alphaByte = ((colour >> 24) * a / 256) & 0xff;
    if (alphaByte == 0) continue;
    colour = (colour & 0xffffff) | alphaByte << 24;
    KxMatrix m = modelMatrix(p, t);
    if (b) {
      if (partMode & M::TURN_PER_PARTICLE) {
        nBillboard::calcBillboardViewMatrix(&frame, at, up, b);
        m = m * frame;
      } else if (b == 13) {
        nBillboard::calcBillboardLocalYMatrix(&frame, emitter, at);
        m = m * frame;
      } else {
        m = (partMode & M::TURN_FIRST) ? frame * m : m * frame;
      }
    }
    KxVector3 position = at;
    if (partMode & M::PUSH_ALONG_VIEW) position = position + normalised(at - eye) * (mDraw.f32at(M::PUSH_DISTANCE) * mScale);
    m.m[3][0] = position.x, m.m[3][1] = position.y, m.m[3][2] = position.z, m.m[3][3] = 1.0f;
    f32 uv[kOffsetPairs][2] = {};
    u32 uvNum = 0;
    if (offsets) {
      nParticleHelper::cModelTextureInput in;
      in.pattern = p->hasPattern ? &p->pattern : nullptr;
      in.frame[0] = p->patternFrame[0];
      in.frame[1] = p->patternFrame[1];
      in.layerMask = p->layerMask;
      const u64 layer0 = p->packedWord & 0xffff;
      in.scrollWord = layer0 ? layer0 | layer0 << 16 | (p->packedWord & (0xfull << 40)) : 0;
      in.noBlend = p->pattern.getFlags() & P::PATTERN_NO_BLEND;
      uvNum = nParticleHelper::writeModelTextureOffsets(p, in, uv, kOffsetPairs, anim, t);
    }
    const u32 shader = blendFixed(p->draw.shader.state[prev], p->draw.shader.state[cur], w);
    prim->drawModelPart(draw, u32(p->packedWord >> 32) & 0xff, m, colour, shader, p->renderWord,
                        u32(p->mState >> 48) & 0xff, p->drawParam, uv, uvNum, u32(p->packedWord >> 44) & 0xf);
  }
}
