// The small steps the drawing types share around their draws: the entry's
// textures bound to the recorder, the distance level of detail, the shift
// of point-like particles, the per-frame copy of each particle's direction,
// the culling shapes handed to the model units of particles, and the head
// of a draw: its batch, the view fade and the colour blends.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

namespace {

using nParticleHelper::lerp;
using nParticleHelper::normalised;

u64 word(const rTexture* t) { return u64(reinterpret_cast<uintptr_t>(t)); }

// Parameter-list entries are taken from frame memory this many at a time.
constexpr u32 PARAM_BLOCK = 16;

void appendParams(cPrim* prim, const rEffectList::cEntryResource& r) {
  cPrim::ParamEntry* list = prim->mpParams;
  if (!list || prim->mParamNum % PARAM_BLOCK == 0) {
    // A full list moves into a larger block of the context's frame memory.
    const u32 n = prim->mParamNum;
    auto* grown = static_cast<cPrim::ParamEntry*>(prim->allocData((n + PARAM_BLOCK) * sizeof(cPrim::ParamEntry)));
    if (!grown) return;
    if (list && n) std::memcpy(grown, list, n * sizeof(cPrim::ParamEntry));
    list = prim->mpParams = grown;
  }
  cPrim::ParamEntry& e = list[prim->mParamNum++];
  e = cPrim::ParamEntry{r.mValue1, r.mValue2, r.mValue3};
  prim->mpTexture2Param = &e;
  prim->mParamPresent = 1;
}

}  // namespace

void cParticleGenerator::bindTextures(cPrim* prim) const {
  if (!prim) return;
  const rEffectList::cEntryResource* r = mpEntryRecord;
  rTexture* const* t = r ? r->mpTexture : nullptr;
  cPrimTexRecord record{};
  if (mpUnit && mpUnit->getTextureOmitMode()) {
    record.word[0] = 1;
    record.word[1] = t ? word(t[0]) : 0;
  } else {
    record.word[0] = 1 | (t && t[1] ? 4 : 0) | (t && t[2] ? 8 : 0);
    for (u32 i = 0; i < 3; ++i) record.word[1 + i] = t ? word(t[i]) : 0;
  }
  prim->mTextureIndex = prim->getTexHandle().getIndex(record) & 0x3ff;
  if ((record.word[0] & 8) && r) appendParams(prim, *r);
}

void cParticleGenerator::bindFirstTexture(cPrim* prim) const {
  if (!prim) return;
  cPrimTexRecord record{};
  record.word[0] = 1;
  record.word[1] = mpEntryRecord ? word(mpEntryRecord->mpTexture[0]) : 0;
  prim->mTextureIndex = prim->getTexHandle().getIndex(record) & 0x3ff;
}

u32 cParticleGenerator::getLodMask(const cDraw* draw) const {
  const u32 kind = u32(mOrientWord >> 8) & 0xf;
  if (kind == sEffect::LOD_NONE || !draw) return 0;
  const sEffect* effects = sEffect::get();
  if (!effects) return 0;
  // The viewer's own position: a view matrix's translation row is the
  // camera only while the camera is not turned.
  const KxVector3 d = nEffectHelper::getDrawCameraPos(draw) - getJointTranslation();
  return effects->getLODLevel(kind, std::sqrt(d.dot(d)));
}

void cParticleGenerator::translateParticles(const KxVector3& v) {
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
    for (KxVector3& at : p->mPos) {
      at.x += v.x;
      at.y += v.y;
      at.z += v.z;
    }
  }
}

void cParticleGenerator::cacheDirections(u32 slotOffset) {
  if (!(mStatus & STATUS_RUNNING) || !mpLiveHead || getMotionRecordSize() < sizeof(cParticleMotion)) return;
  if (u64(slotOffset) + 2 * sizeof(KxVector3) > getStride()) return;
  for (cParticle* p = mpLiveHead; p; p = p->mpNext) {
    const auto* m = reinterpret_cast<const cParticleMotion*>(getMotionRecord(p));
    KxVector3 d(m->mDir.x, m->mDir.y, m->mDir.z);
    const f32 len = std::sqrt(d.dot(d));
    if (len >= 1.1920929e-7f) d = d * (1.0f / len);
    // A type's slots need not lie on a vector boundary.
    const KxVector3 v(d.x, d.y, d.z);
    u8* slot = reinterpret_cast<u8*>(p) + slotOffset;
    std::memcpy(slot, &v, sizeof v);
    std::memcpy(slot + sizeof v, &v, sizeof v);
  }
}

bool cParticleGenerator::getVolumeRecord(cVolumeRecord* out) const {
  if (!out) return false;
  // A record used before keeps none of its old shapes.
  out->flags &= 0xff000000u;
  if (mpUnit && (mpUnit->getTypeWord() & uBaseEffect::TYPE_CULLING_RECORD)) {
    const rEffectList* list = mpUnit->getEffectList();
    if (!list || !list->getLinkedRecordOffset()) return false;
    const cEffectPayload record = list->getLinkedRecord();
    const u64 flags = record.read64(nEffectList::LINKED_VIEW);
    const u32 kinds = u32(flags) & (nEffectHelper::CULL_SPHERE | nEffectHelper::CULL_BOX | nEffectHelper::CULL_DISTANCE);
    if (!kinds) return false;
    const cEffectPayload data = record.from(u32(flags >> 32) & 0xffff);
    const KxVector3& at = mpUnit->mPos;
    auto point = [&](u32 i) {
      return KxVector3(data.readF32(4 * i), data.readF32(4 * i + 4), data.readF32(4 * i + 8));
    };
    if (kinds & nEffectHelper::CULL_SPHERE) {
      out->point = KxVector3(at.x, at.y, at.z);
      out->radius = data.readF32(32);
      out->flags |= cVolumeRecord::POINT_VALID;
    }
    if (kinds & nEffectHelper::CULL_BOX) {
      out->segment[0] = point(0) + at;
      out->segment[1] = point(4) + at;
      out->flags |= cVolumeRecord::SEGMENT_VALID;
    }
    if (kinds & nEffectHelper::CULL_DISTANCE) {
      out->point = KxVector3(at.x, at.y, at.z);
      out->value = data.readF32(36);
      out->flags |= cVolumeRecord::VALUE_VALID;
    }
  } else {
    const u32 kind = getCullingKind();
    if (!(kind & (CULL_SPHERE | CULL_BOX | CULL_DISTANCE))) return false;
    const KxVector3 at = getJointTranslation();
    const f32 s = getJointLargestScale();
    if (kind & CULL_SPHERE) {
      out->point = at;
      out->radius = mCullRadius * s;
      out->flags |= cVolumeRecord::POINT_VALID;
    }
    if (kind & CULL_BOX) {
      out->segment[0] = mCullMin * s + at;
      out->segment[1] = mCullMax * s + at;
      out->flags |= cVolumeRecord::SEGMENT_VALID;
    }
    if (kind & CULL_DISTANCE) {
      out->point = at;
      out->value = mCullDistSq;
      out->flags |= cVolumeRecord::VALUE_VALID;
    }
  }
  const u32 boundary = mpUnit ? mpUnit->getBoundaryType() : 0;
  out->flags = (out->flags & ~(0xfu << 24)) | (boundary & 0xf) << 24;
  return true;
}

// ---- the head of the drawing types' draws

bool cParticleGenerator::beginParticleDraw(cDraw* draw, u32 alpha, bool faded, DrawHead* head, bool bind) const {
  sPrimitive* prims = sPrimitive::get();
  cPrim* prim = prims ? prims->getPrim(draw, getLayer(), u32(reinterpret_cast<uintptr_t>(mpUnit))) : nullptr;
  if (!prim) return false;
  head->prim = prim;
  head->key = calcDrawPriority(draw, prim);
  head->lodMask = getLodMask(draw);
  if (bind) bindTextures(prim);
  head->alpha = alpha;
  head->fadePerParticle = false;
  if (!faded) return true;
  if (!getFadeRecord(&head->fade, nullptr)) return false;
  head->camera = nEffectHelper::getDrawCameraPos(draw);
  head->fadePerParticle = head->fade.flags & nParticleHelper::FADE_PER_PARTICLE;
  if (head->fadePerParticle) return true;
  // One fade for the whole emitter, along its direction record's axis.
  KxVector3 axis(0, 0, 1);
  if (mpDirRecord) {
    const u32 sel = u32(mOrientWord >> 40) & 1;
    axis = lerp(mpDirRecord->world[sel ^ 1], mpDirRecord->world[sel], mTimeInterpolationRate);
  }
  const KxVector3 d = head->camera - getJointTranslation();
  const f32 len = std::sqrt(d.dot(d));
  head->alpha = u32(std::max(nParticleHelper::calcViewFade(head->fade, normalised(d), axis, s32(alpha), len), 0));
  return head->alpha != 0;
}

bool cParticleGenerator::viewFadedAlpha(const DrawHead& head, const cParticle* p, u32* alpha) const {
  const f32 r = mTimeInterpolationRate;
  const u32 cur = p->current(), prev = p->previous();
  const auto* dir = reinterpret_cast<const cParticleDirRecord*>(getExtraRecord(p));
  const KxVector3 axis = dir ? lerp(dir->world[prev], dir->world[cur], r) : KxVector3(0, 0, 1);
  const KxVector3 d = head.camera - lerp(p->mPos[prev], p->mPos[cur], r);
  const f32 len = std::sqrt(d.dot(d));
  const s32 faded = nParticleHelper::calcViewFade(head.fade, normalised(d), axis, s32(head.alpha), len);
  *alpha = u32(std::max(faded, 0));
  return *alpha != 0;
}

u32 cParticleGenerator::scaleByLife(u32 colour, u32 mode, f32 value) {
  if (mode < 1 || mode > 8) return colour;
  // The life value in 256ths, truncated and held to 0-256 (NaN 0), without
  // the round trip through a wide integer: it runs for every live particle.
  const f32 x = value * 256.0f;
  const u32 f = !(x > 0.0f) ? 0u : x >= 256.0f ? 256u : u32(x);
  auto scale = [&](u32 shift) {
    const u32 c = ((colour >> shift) & 0xff) * f >> 8;
    colour = (colour & ~(0xffu << shift)) | (c & 0xff) << shift;
  };
  if (mode & 1) {
    scale(24);
  } else {
    scale(0), scale(8), scale(16);
  }
  return colour;
}
