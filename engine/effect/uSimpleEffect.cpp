/*
 * Shows one entry of an effect list as fixed particles at the points of a vertex list and hands
 * them to the renderer as billboards or polygons. Choosing a list or an entry number runs
 * selectEntry, which unpacks the entry into the mode word, the data blocks and the random seed,
 * then marks the unit built. Particles that already exist wait behind MODE_REINIT until move sets
 * them up again, and draw shows nothing before that. From then on move advances the texture
 * patterns and the timer, while draw reads the particles without changing them.
 */
#include "engine/effect/uSimpleEffect.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <new>

#include "engine/core/KxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/nBillboard.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/sEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(uSimpleEffect, uBaseEffect, 0);

namespace {

namespace R = nGeneratorRandom;

// Draw-block fields the simple effect reads.
enum : u32 {
  // Byte offsets into the draw block. From 400 on the meaning depends on the entry type: 416 holds
  // the pivot of a size billboard but the mode word of a polygon, so these may be read only after
  // the type is known.
  D_PASS = 0, D_LAYER = 1, D_BLOCK_FLAGS = 2, D_PATTERN_BYTE = 3, D_VARIANT_BITS = 6, D_LIGHT = 8, D_TAG = 22,
  D_TAG_RANGE = 23, D_SIZE = 32, D_SIZE_RANGE = 36, D_SCALE = 40, D_SCALE_RANGE = 44, D_COLOR_FLAGS = 64,
  D_COLOR = 72, D_PATTERN_FLAGS = 80, D_PATTERN_SET = 82, D_PATTERN_SET_RANGE = 83, D_START = 84,
  D_START_RANGE = 86, D_PATTERN_SPEED = 88, D_PIVOT = 96, D_VALUE0 = 368, D_VALUE1 = 376, D_VALUE2 = 384,
  D_SB_HEIGHT = 400, D_SB_PIVOT = 416, D_POLYGON_MODE = 416, D_POLYGON_BILLBOARD = 418, D_POLYGON_W = 448,
  D_POLYGON_H = 456,
};
constexpr u32 TYPE_BILLBOARD = 0, TYPE_POLYGON = 2, TYPE_SIZE_BILLBOARD = 20;
constexpr f32 ANGLE_UNITS = 651.8986f;  // 4096 / 2 pi

f32 pair(const cGeneratorBlock& d, u32 at, u32* c) { return d.drawPair(at, c); }

// A vector too short to divide by its length comes back unchanged, so a zero vector stays zero
// instead of turning into NaN.
KxVector3 normalised(const KxVector3& v) {
  const f32 l = std::sqrt(v.dot(v));
  return l < 1.1920929e-7f ? v : v * (1.0f / l);
}

}  // namespace

// A mode word of 0 would read as a billboard entry on layer 0, so the constructor has to put in
// TYPE_NONE and the default layer.
uSimpleEffect::uSimpleEffect() { resetModeWord(); }

// The reference dropped here is the one setVertices took.
uSimpleEffect::~uSimpleEffect() {
  deleteParticles();
  if (mpVertices) static_cast<cResource*>(mpVertices)->release();
  mpVertices = nullptr;
}

// Clears the seed, entry type, layer and draw variant. MODE_REINIT survives because selectEntry
// calls this while a set-up may still be pending; losing the bit would leave particles with the
// values of the former entry.
void uSimpleEffect::resetModeWord() {
  // The list number and the two flags stay; seed 0, no entry, the default layer.
  mModeWord &= 0xffffull | MODE_REINIT | MODE_OFS_INVALID;
  setModeField(32, 0xff, TYPE_NONE);
  setModeField(40, 0xff, LAYER_DEFAULT);
}

void uSimpleEffect::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  constexpr u16 readOnly = 1;
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos, KX_PROP_CONFIG_ALSO);
  list->addAccessor<KX_PROP_BOOL>("SleepMode", this, &uSimpleEffect::getSleepMode, &uSimpleEffect::setSleepMode);
  list->addAccessor<KX_PROP_BOOL>("SchedulerMode", this, &uSimpleEffect::getSchedulerMode,
                                  &uSimpleEffect::setSchedulerMode);
  list->addAccessor<KX_PROP_BOOL>("EventMode", this, &uSimpleEffect::getEventMode, &uSimpleEffect::setEventMode);
  list->addAccessor<KX_PROP_BOOL>("TimerControlMode", this, &uSimpleEffect::getTimerControlMode,
                                  &uSimpleEffect::setTimerControlMode);
  list->addAccessor<KX_PROP_BOOL>("TextureOmitMode", this, &uSimpleEffect::getTextureOmitMode,
                                  &uSimpleEffect::setTextureOmitMode);
  list->addAccessor<KX_PROP_BOOL>("VBInvalidMode", this, &uSimpleEffect::getVBInvalidMode,
                                  &uSimpleEffect::setVBInvalidMode);
  list->addAccessor<KX_PROP_BOOL>("NoFogMode", this, &uSimpleEffect::getNoFogMode, &uSimpleEffect::setNoFogMode);
  list->addAccessor<KX_PROP_BOOL>("OfsInvalidMode", this, &uSimpleEffect::getOfsInvalidMode,
                                  &uSimpleEffect::setOfsInvalidMode);
  list->addAccessor<KX_PROP_F32>("mDeltaTimeCoef", this, &uSimpleEffect::getDeltaTimeCoef,
                                 &uSimpleEffect::setDeltaTimeCoef);
  list->addField<KX_PROP_F32>("mDeltaTimeRate", this, &mDeltaTimeRate);
  list->addField<KX_PROP_F32>("mTimeInterpolationRate", this, &mTimeInterpolationRate);
  list->addField<KX_PROP_F32>("mBaseFps", this, &mBaseFps, readOnly);
  list->addAccessor<KX_PROP_U32>("mTimer", this, &uSimpleEffect::getTimerValue, &uSimpleEffect::setTimerValue);
  list->addAccessor<KX_PROP_U32>("mLoopFrame", this, &uSimpleEffect::getLoopFrameValue,
                                 &uSimpleEffect::setLoopFrameValue);
  list->addAccessor<KX_PROP_U32>("mKillNo", this, &uSimpleEffect::getKillNoValue, &uSimpleEffect::setKillNoValue);
  list->addAccessor<KX_PROP_U32>("mCullingGroup", this, &uSimpleEffect::getCullingGroupValue,
                                 &uSimpleEffect::setCullingGroupValue);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpEffectList", this, "resource", &uSimpleEffect::getEffectList, nullptr,
                    &uSimpleEffect::setEffectListProp, nullptr, 0);
  // setListNo measures the number against the current list, and without a list a new number
  // becomes 0. The list therefore has to be in place before its number is set.
  list->addAccessor<KX_PROP_U32>("mListNo", this, &uSimpleEffect::getListNo, &uSimpleEffect::setListNo);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpVertices", this, "resource", &uSimpleEffect::getVertices, nullptr,
                    &uSimpleEffect::setVertices, nullptr, 0);
  // The three counters are for display: their setter ignores the value it is given.
  list->addAccessor<KX_PROP_U32>("mParticleNum", this, &uSimpleEffect::getParticleNum, &uSimpleEffect::setReadOnly,
                                 readOnly);
  list->addAccessor<KX_PROP_U32>("mParticleCreateNum", this, &uSimpleEffect::getParticleCreateNum,
                                 &uSimpleEffect::setReadOnly, readOnly);
  list->addAccessor<KX_PROP_U32>("mParticleBuffSize", this, &uSimpleEffect::getParticleBuffSize,
                                 &uSimpleEffect::setReadOnly, readOnly);
}

// ------------------------------------------------------------------ list and entry

void uSimpleEffect::setListNo(u32 no) {
  // Setting the number already in use does nothing, so it neither restarts the time nor draws a
  // new seed.
  const u32 current = getListNo();
  if (no == current) return;
  const u32 n = mpEffectList ? mpEffectList->getListNum() : 0;
  // With five entries the last is 4: from 0, a step down to 0xffffffff gives 4, and from 4, a step
  // up to 5 gives 0. Any other number past the end also gives 0, unless the current one is 0.
  const u32 last = n ? n - 1 : 0;
  // Stepping past either end wraps to the other.
  if (no > last) no = current == 0 ? last : 0;
  setModeField(0, 0xffff, no);
  if (mpEffectList) selectEntry();
  // The particles still hold values drawn from the former entry. They keep their positions and get
  // new values in the next move.
  if (mpParticles) mModeWord |= MODE_REINIT;
}

// The entry number survives the change, so the new list opens at the same number. The pointers and
// blocks taken from the old list are dropped before the base class swaps the list, and selectEntry
// has to come after the swap because it reads mpEffectList.
void uSimpleEffect::setEffectList(rEffectList* list) {
  mType &= ~TYPE_BUILT;
  resetModeWord();
  setModeField(16, 0xffff, 0);
  mpEntryRecord = nullptr;
  mEmitter = mDraw = mJoint = cEffectPayload();
  uBaseEffect::setEffectList(list);
  if (list) selectEntry();
  if (mpParticles) mModeWord |= MODE_REINIT;
}

KxVector3 uSimpleEffect::getJointPosition() const {
  return KxVector3(mJoint.readF32(32), mJoint.readF32(36), mJoint.readF32(40));
}

// Unpacks the entry named by the list number. TYPE_BUILT is cleared first and set again as the
// last step, so an entry that is out of range or of another type leaves a unit that move and draw
// pass over.
void uSimpleEffect::selectEntry() {
  restartTime();
  mType &= ~TYPE_BUILT;
  const rEffectList* list = mpEffectList;
  const u32 no = getListNo();
  const u64 w0 = list ? list->getEntryWord0(no) : 0;
  const u32 type = nEffectList::generatorType(w0);
  if (!list || list->getListNum() == 0 || no >= list->getListNum() ||
      (type != TYPE_BILLBOARD && type != TYPE_POLYGON && type != TYPE_SIZE_BILLBOARD)) {
    // Leaves before the mode word is reset, so the type, layer and seed of the former entry can
    // still be read although the unit is not built.
    mMode |= MODE_ERROR_LIST;
    return;
  }
  resetModeWord();
  setModeField(32, 0xff, type);
  mpEntryRecord = list->getEntryResource(no);
  mEmitter = list->getEmitterBlock(no);
  mDraw = list->getDrawBlock(no);
  // A joint number past the list's joints names no record.
  const u32 joint = nEffectList::entryJoint(w0);
  mJoint = joint < list->getJointNum() ? list->getJointRecord(joint) : cEffectPayload();

  sEffect* effects = sEffect::get();
  auto random = [&] { return effects ? effects->getRandom(getEventMode()) : 0u; };
  const cGeneratorBlock e(mEmitter);
  // With two or more seeds one is picked at random; otherwise the first slot is used. A negative
  // seed asks for a random one from 0 to 4095, while any other value is taken as it is and starts
  // the particles' random sequence at a fixed point.
  const u32 seeds = e.u8at(cEmitterBlock::SEED_NUM);
  const u32 index = seeds >= 2 ? random() % seeds : 0;
  s32 seed = e.s32at(cEmitterBlock::SEEDS + 4 * index);
  if (seed < 0) seed = s32(random() & 0xfff);
  mRandom = u32(seed);
  // The mode word keeps the low 16 bits for getSeed; mRandom starts from the whole seed and is
  // what the particles draw from.
  setModeField(16, 0xffff, u32(seed));

  const cGeneratorBlock d(mDraw);
  // The variant packs shape and fade into one number: 0 and 1 are billboards, 2 and 3 polygons, 4
  // and 5 size billboards, and 6 is added for a distance fade. A camera-facing polygon with a fade
  // is 3 + 6 = 9; draw gets the shape back as 9 % 6 = 3, and fadeAlpha sees the fade because 9 is
  // not below 6.
  u32 variant = 0;
  switch (type) {
    case TYPE_BILLBOARD: variant = (d.u8at(D_VARIANT_BITS) & 1) ? 1 : 0; break;
    case TYPE_SIZE_BILLBOARD: variant = (d.u8at(D_VARIANT_BITS) & 1) ? 5 : 4; break;
    default: variant = (d.u8at(D_POLYGON_BILLBOARD) >> 4) ? 3 : 2; break;
  }
  const cDrawBlock db(mDraw);
  if ((d.u8at(D_BLOCK_FLAGS) & 1) && db.fadeRecordOffset()) {
    const cFadeRecord fade = cFadeRecord::read(db.fadeRecord());
    if (fade.flags & nParticleHelper::FADE_DISTANCE) variant += 6;
  }
  setModeField(48, 0xff, variant);
  // The entry's layer codes 0 to 3 stand for layers 5, 8, 7 and 4; a higher code falls back to the
  // default layer.
  static constexpr u8 LAYERS[4] = {5, 8, 7, 4};
  const u32 code = d.u8at(D_LAYER);
  setModeField(40, 0xff, code < 4 ? LAYERS[code] : LAYER_DEFAULT);

  mMaterialFlags = 0;
  mLightValue = 0;
  // Omitting textures also switches off the light value, so draw then adds no light record and
  // polygons get no normals.
  if (!getTextureOmitMode()) {
    mLightValue = d.u32at(D_LIGHT);
    if (mLightValue) mMaterialFlags = 0x80;
    if (mpEntryRecord && mpEntryRecord->mpTexture[2]) mMaterialFlags |= 0x10000;
  }
  mMaterialFlags |= nEffectHelper::computeRenderFlags(mMode, mDraw);
  setDrawMode(getDrawMode() | d.u8at(D_PASS));
  // Set last, because createParticle initialises a new particle at once when it sees this flag and
  // needs the blocks, seed and material flags in place.
  mType |= TYPE_BUILT;
}

// ------------------------------------------------------------------ particles

void uSimpleEffect::setVertices(rVertices* vertices) {
  deleteParticles();
  if (vertices) static_cast<cResource*>(vertices)->addRef();
  if (mpVertices) static_cast<cResource*>(mpVertices)->release();
  mpVertices = vertices;
  if (vertices)
    for (u32 i = 0; i < vertices->getVertexNum(); ++i)
      if (!createParticle(vertices->getVertex(i))) break;
  if (!mpEffectList) mModeWord |= MODE_REINIT;
}

// The serial counter is not reset here, so serials go on rising across vertex lists.
void uSimpleEffect::deleteParticles() {
  for (cParticle* p = mpParticles; p;) {
    cParticle* next = p->mpNext;
    delete p;
    p = next;
  }
  mpParticles = nullptr;
  mParticleNum = 0;
  mParticleBuffSize = 0;
}

// Returns null when the serials are used up or memory runs out. New particles go to the head, so
// the list runs in the reverse order of the vertices, and set-up again in move draws its random
// values in that reversed order.
uSimpleEffect::cParticle* uSimpleEffect::createParticle(const KxVector3& at) {
  if (mParticleCreateNum == 0xffffffffu) return nullptr;
  auto* p = new (std::nothrow) cParticle;
  if (!p) return nullptr;
  p->mpNext = mpParticles;
  if (mpParticles) mpParticles->mpPrev = p;
  mpParticles = p;
  p->mSerial = mParticleCreateNum++;
  ++mParticleNum;
  mParticleBuffSize = mParticleNum * PARTICLE_SIZE;
  p->mPos = at;
  // Without a built entry there is no draw block to read. The particle stays uninitialised, which
  // updating and drawing skip, until a later entry brings a set-up.
  if (mType & TYPE_BUILT) initParticle(p);
  return p;
}

// Fills a particle from the draw block, leaving its position alone. The random values come from
// the shared mRandom, so the order of the draws decides what each field gets: moving, adding or
// removing one changes the look of entries with a fixed seed.
void uSimpleEffect::initParticle(cParticle* p) {
  const cGeneratorBlock d(mDraw);
  u32* c = &mRandom;
  p->mFlags |= cParticle::FLAG_INITIALISED;
  u32 start = d.u16at(D_START);
  const u32 startRange = d.u16at(D_START_RANGE);
  // The word is taken before the range is looked at, so the later fields draw from the same place
  // in the sequence whether or not there is a range.
  const u32 w = R::nextWord(c);
  // The range is inclusive: start 2 with range 3 gives w % 4, so frames 2 to 5.
  if (startRange) start += w % (startRange + 1);
  const u32 flags = nEffectHelper::choosePatternFlags(d.u16at(D_PATTERN_FLAGS), c);
  u32 set = d.u8at(D_PATTERN_SET);
  const u32 setRange = d.u8at(D_PATTERN_SET_RANGE);
  const u32 ws = R::nextWord(c);
  if (setRange) set += ws % (setRange + 1);
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  u32 count = anim ? anim->getFrameNum(set) : 1;
  // A set of no frames counts as one, so that no step divides by zero.
  if (count == 0) count = 1;
  // Flags 3, set 1 and 8 frames pack to 0x0007000800010003, the top field being the last frame
  // index, 7.
  p->mPattern = u64(flags & 0xffff) | u64(set & 0xffff) << 16 | u64(count & 0xffff) << 32 | u64((count - 1) & 0xffff)
                << 48;
  p->mPatternFrame = p->mShownFrame = f32(start);
  // Keeping the step below the frame count lets updateParticle wrap with a single addition or
  // subtraction. A speed of 10 at rate 1 over 8 frames becomes a step of 2.
  p->mPatternStep = std::fmod(d.f32at(D_PATTERN_SPEED) * mFrameRate, f32(count));
  p->mRenderState = nEffectHelper::packPatternWord(d.u8at(D_PATTERN_BYTE), flags, mMaterialFlags);
  p->mRenderState &= ~(u64(3) << 30);
  // The size is kept in 1/256 units in 16 bits, so 1.5 becomes 384. Clamping comes before the
  // conversion because a float outside the range of u32 has no defined result.
  const f32 size = pair(d, D_SIZE, c) * 256.0f;
  const u32 fixed = size <= 0.0f ? 0u : size >= 65535.0f ? 0xffffu : u32(size);
  p->mFlags = (p->mFlags & ~0xffffu) | fixed;
  p->mColor = nEffectHelper::chooseColor(d.u32at(D_COLOR), d.u32at(D_COLOR + 4), d.u8at(D_COLOR_FLAGS), c);
  // mAlpha keeps the starting alpha as a float, so that later scaling works from it and not from
  // an already rounded byte.
  p->mAlpha = f32(p->mColor >> 24);
  p->mAlphaScale = 1.0f;
  p->mFlags &= ~cParticle::FLAG_ALPHA_DIRTY;
  u32 tag = 0;
  if (!getVBInvalidMode()) {
    tag = d.u8at(D_TAG);
    // Unlike the ranges above, this one is exclusive: a range of 4 adds 0 to 3. The sum is cut to
    // 8 bits when it is stored.
    if (const u32 range = d.u8at(D_TAG_RANGE)) tag += R::nextWord(c) % range;
  }
  p->mFlags = (p->mFlags & ~(0xffu << 16)) | (tag & 0xff) << 16;
  f32* v = p->mValue;
  switch (getEntryType()) {
    case TYPE_BILLBOARD:
      // Rotation, size and aspect, in the slots that draw reads for a plain billboard.
      v[3] = pair(d, D_VALUE0, c);
      v[4] = pair(d, D_SCALE, c);
      v[5] = pair(d, D_VALUE2, c);
      break;
    case TYPE_POLYGON: {
      v[0] = pair(d, D_VALUE0, c);
      v[1] = pair(d, D_VALUE1, c);
      v[2] = pair(d, D_VALUE2, c);
      // One scale is drawn for both sides, so a random scale changes the size without changing the
      // proportions. Slots 0 to 2 hold the Euler angles.
      const f32 s = pair(d, D_SCALE, c);
      v[4] = s * pair(d, D_POLYGON_W, c);
      v[5] = s * pair(d, D_POLYGON_H, c);
      break;
    }
    default: {
      v[3] = pair(d, D_VALUE0, c);
      const f32 s = pair(d, D_SCALE, c);
      v[4] = s * pair(d, D_VALUE2, c);
      v[5] = s * pair(d, D_SB_HEIGHT, c);
      // The pivot is a fraction of the finished size, so the sizes must be worked out first: 0.5
      // of a width of 40 gives 20.
      v[0] = d.f32at(D_SB_PIVOT) * v[4];
      v[1] = d.f32at(D_SB_PIVOT + 4) * v[5];
      break;
    }
  }
}

void uSimpleEffect::translate(const KxVector3& v) {
  // The particles hold positions relative to mPos: moving them too would
  // move what is drawn twice.
  uBaseEffect::shiftOrigin(v, KxVector3());
}

// ------------------------------------------------------------------ frame

void uSimpleEffect::move() {
  if (!(mType & TYPE_BUILT)) return;
  const sEffect* effects = sEffect::get();
  const u32 kill = getKillNo();
  if (kill && effects && kill >= effects->getKillNoMin() && kill <= effects->getKillNoMax()) {
    end();
    return;
  }
  if (mModeWord & MODE_REINIT) {
    mParticleNum = 0;
    for (cParticle* p = mpParticles; p; p = p->mpNext, ++mParticleNum) initParticle(p);
    mParticleBuffSize = mParticleNum * PARTICLE_SIZE;
    mModeWord &= ~MODE_REINIT;
  }
  if (getSleepMode()) return;
  updateDeltaTimeRate();
  const f32 whole = takeWholeSteps();
  // The remainder is taken while the value is still a float, which keeps it within 16 bits and
  // makes the conversion defined. Zero or a negative value counts as no step.
  const u32 steps = whole <= 0.0f ? 0 : u32(std::fmod(whole, 65536.0f));
  setStepCount(steps & 0xffff);
  // Taken after updateDeltaTimeRate, so the patterns advance by this frame's rate and not the one
  // before.
  mFrameRate = mDeltaTimeRate;
  for (cParticle* p = mpParticles; p; p = p->mpNext)
    if (p->initialised()) updateParticle(p);
  // With timer control the timer is left to its setter. The patterns go on running, since they
  // follow the frame rate and not mTimer.
  if (!getTimerControlMode()) mTimer += steps;
}

void uSimpleEffect::updateParticle(cParticle* p) {
  const cGeneratorBlock d(mDraw);
  const f32 count = f32(p->patternCount() ? p->patternCount() : 1);
  // Worked out again in every update because the frame rate can change between frames.
  p->mPatternStep = std::fmod(d.f32at(D_PATTERN_SPEED) * mFrameRate, count);
  const u32 flags = p->patternFlags();
  if (!(flags & cParticle::PATTERN_ANIMATED)) {
    p->mShownFrame = p->mPatternFrame;
  } else if (!(flags & cParticle::PATTERN_BACKWARDS)) {
    f32 f = p->mPatternFrame + p->mPatternStep;
    // Over 8 frames a looping pattern at 8.5 goes to 0.5. One that does not loop is held at
    // 7.99999, which still truncates to frame 7, the last one.
    if (f >= count) f = (flags & cParticle::PATTERN_LOOP) ? f - count : f32(p->patternLast()) + 0.99999f;
    p->mPatternFrame = p->mShownFrame = f;
  } else {
    f32 f = p->mPatternFrame - p->mPatternStep;
    // Backwards, a frame of -0.25 wraps to 7.75 in a loop of 8, or stops at 0.
    if (f < 0.0f) f = (flags & cParticle::PATTERN_LOOP) ? f + count : 0.0f;
    p->mPatternFrame = p->mShownFrame = f;
  }
  // draw reads alpha from mColor alone, so a change to mAlpha or mAlphaScale shows only after
  // FLAG_ALPHA_DIRTY is set and this step has run.
  if (p->mFlags & cParticle::FLAG_ALPHA_DIRTY) {
    const f32 a = p->mAlpha * p->mAlphaScale;
    const u32 byte = a <= 0.0f ? 0u : a >= 255.0f ? 255u : u32(a);
    p->mColor = (p->mColor & 0xffffff) | byte << 24;
    p->mFlags &= ~cParticle::FLAG_ALPHA_DIRTY;
  }
}

// ------------------------------------------------------------------ draw

u32 uSimpleEffect::fadeAlpha(const cParticle& p, const KxVector3& at, const KxVector3& camera) const {
  const u32 alpha = p.mColor >> 24;
  if (getDrawVariant() < 6) return alpha;
  const cFadeRecord record = cFadeRecord::read(cDrawBlock(mDraw).fadeRecord());
  const nParticleHelper::cFadeValues f = nParticleHelper::cFadeValues::of(record);
  const KxVector3 d3 = at - camera;
  const f32 d = std::sqrt(d3.dot(d3));
  if (d <= f.nearStart || d >= f.farEnd) return 0;
  f32 a = f32(alpha);
  if (d < f.nearFull) {
    if (record.flags & nParticleHelper::FADE_NO_RAMP_IN) return 0;
    // The divisor cannot be zero: the distance is already known to lie above nearStart and below
    // nearFull. The far ramp is covered in the same way.
    a *= (d - f.nearStart) / (f.nearFull - f.nearStart);
  } else if (d > f.farStart) {
    if (record.flags & nParticleHelper::FADE_NO_RAMP_OUT) return 0;
    a *= 1.0f - (d - f.farStart) / (f.farEnd - f.farStart);
  }
  return a <= 0.0f ? 0u : a >= 255.0f ? 255u : u32(a);
}

void uSimpleEffect::draw(cDraw* draw) {
  // MODE_REINIT blocks drawing because the particles still carry the former entry's pattern sets
  // and values, which do not fit the new blocks.
  if (!mpEffectList || getSleepMode() || !(mType & TYPE_BUILT) || (mModeWord & MODE_REINIT) || !draw) return;
  sPrimitive* prims = sPrimitive::get();
  cPrim* prim = prims ? prims->getPrim(draw, getLayer(), u32(reinterpret_cast<uintptr_t>(this))) : nullptr;
  if (!prim) return;
  if (mLightValue) {
    if (auto* light = static_cast<cPrim::LightRecord*>(prim->allocData(sizeof(cPrim::LightRecord)))) {
      *light = cPrim::LightRecord{mPos.x, mPos.y, mPos.z, mLightValue};
      prim->mpLight = light;
      prim->mLightPresent = 1;
    }
  }
  rTexture* const* t = mpEntryRecord ? mpEntryRecord->mpTexture : nullptr;
  cPrimTexRecord record{};
  // Bit 0 is always set, 4 marks the second texture and 8 the third, so an entry with just the
  // first and third gives 9.
  record.word[0] = 1 | (t && t[1] ? 4 : 0) | (t && t[2] ? 8 : 0);
  for (u32 i = 0; i < 3; ++i) record.word[1 + i] = t ? u64(reinterpret_cast<uintptr_t>(t[i])) : 0;
  prim->mTextureIndex = prim->getTexHandle().getIndex(record) & 0x3ff;
  if (t && t[2]) {
    if (auto* e = static_cast<cPrim::ParamEntry*>(prim->allocData(sizeof(cPrim::ParamEntry)))) {
      *e = cPrim::ParamEntry{mpEntryRecord->mValue1, mpEntryRecord->mValue2, mpEntryRecord->mValue3};
      prim->mpTexture2Param = e;
      prim->mParamPresent = 1;
    }
  }
  KxVector3 base = mPos;
  if (!getOfsInvalidMode()) base = base + getJointPosition();
  const KxVector4 o = nEffectHelper::getDrawViewOrigin(draw);
  const KxVector3 camera(o.x, o.y, o.z);
  const sEffect* effects = sEffect::get();
  const u32 group = getCullingGroup();
  const bool cull = group != CULLING_GROUP_NONE && effects;
  // Squared distances are compared, so culling needs no square root for each particle.
  const f32 cullSq = cull ? effects->getCullingDistSq(group) : 0.0f;
  const u32 variant = getDrawVariant() % 6;
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  const cGeneratorBlock d(mDraw);
  const s32 sprite = cDrawBlock(mDraw).spriteParam();
  for (const cParticle* p = mpParticles; p; p = p->mpNext) {
    // The checks run from cheap to costly: stored alpha, culling distance, then the fade with its
    // square root.
    if (!p->initialised() || (p->mColor >> 24) == 0) continue;
    const KxVector3 at = base + p->mPos;
    const KxVector3 dv = at - camera;
    if (cull && dv.dot(dv) > cullSq) continue;
    const u32 alpha = fadeAlpha(*p, at, camera);
    if (alpha == 0) continue;
    // Polygons branch off before the frame lookup because they can be drawn without a pattern; a
    // billboard with no frame is skipped.
    if (variant == 2 || variant == 3) {
      drawPolygon(prim, draw, *p, at, alpha, variant == 3);
      continue;
    }
    cParticleGeneratorBillboard::Quad q;
    q.position = at;
    q.colour = (p->mColor & 0xffffff) | alpha << 24;
    q.state = p->mRenderState;
    rEffectAnim::Frame f;
    if (!anim || !anim->getFrame(p->patternSet(), u32(p->mShownFrame), &f)) continue;
    q.rect[0] = f.x, q.rect[1] = f.y, q.rect[2] = f.width, q.rect[3] = f.height;
    q.group = p->drawTag();
    const f32 angle = p->mValue[3] * ANGLE_UNITS;
    // Converting to a signed integer before masking makes negative angles wrap: -1 radian is -651
    // units, which becomes 3445 out of 4096.
    q.angle = u32(s32(angle)) & 0xfff;
    u8 vertices[128];
    bool written = false;
    if (variant <= 1) {
      // The writer takes the billboard's size and aspect as the generators hand them over.
      q.sizeFixed = p->mValue[4] <= 0.0f ? 0u : p->mValue[4] >= 255.0f ? 0xffffu : u32(p->mValue[4] * 256.0f);
      // The aspect is in 1/16 units in one byte: 1.0 becomes 16, and 15.9375 or more is held at
      // 255.
      q.aspect = p->mValue[5] <= 0.0f ? 0u : p->mValue[5] >= 15.9375f ? 255u : u32(p->mValue[5] * 16.0f);
      q.pivot[0] = d.s32at(D_PIVOT);
      q.pivot[1] = d.s32at(D_PIVOT + 4);
      q.state |= 1ull << 54;  // the plain billboard's corner form
      written = cParticleGeneratorBillboard::writeBillboardQuad(q, variant == 1, sprite, vertices);
    } else {
      q.size[0] = p->mValue[4];
      q.size[1] = p->mValue[5];
      // A size billboard takes its pivot from the particle, where it was scaled by the size, while
      // the plain one reads it straight from the draw block.
      q.pivot[0] = s32(p->mValue[0]);
      q.pivot[1] = s32(p->mValue[1]);
      written = cParticleGeneratorBillboard::writeSizeBillboardQuad(q, variant == 5, sprite, vertices);
    }
    // A quad that the writer turned down is not added, since its vertex buffer may not be filled.
    if (written) cParticleGeneratorBillboard::addQuad(prim, draw, q, s32(cPrim::SORT_KEY_COMPUTE), vertices);
  }
}

void uSimpleEffect::drawPolygon(cPrim* prim, cDraw* draw, const cParticle& p, const KxVector3& at, u32 alpha,
                                bool facing) const {
  namespace Q = nPolygonParam;
  const cGeneratorBlock d(mDraw);
  const u32 mode = d.u32at(Q::MODE);
  KxMatrix m;
  nEffectHelper::makeEulerRotationMatrix(&m, p.mValue[0], p.mValue[1], p.mValue[2], Q::rotationOrder(mode));
  if (facing) {
    KxMatrix b = nEffectHelper::getDrawViewInverse(draw);
    nBillboard::calcBillboardAxisMatrix(&b, Q::cameraFacing(mode));
    if (mode & Q::MODE_FACING_FIRST) b.m[3][0] = b.m[3][1] = b.m[3][2] = 0.0f;
    // Translation sits in row 3, so vectors multiply from the left: the particle's own rotation is
    // applied first and the turn toward the camera second.
    m = m * b;
  }
  // The position is written after the product, replacing any translation the billboard matrix
  // brought in.
  m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1.0f;
  // Without a usable frame the quad covers the whole texture.
  f32 uL = 0, vT = 0, uR = 1, vB = 1;
  const rEffectAnim* anim = mpEntryRecord ? mpEntryRecord->mpAnim : nullptr;
  const u8* frameRecord = nullptr;
  if (anim) {
    rEffectAnim::Frame f;
    frameRecord = anim->findFrame(p.patternSet(), u32(p.mShownFrame));
    // Both lookups must succeed. Otherwise frameRecord goes back to null, so the corners are not
    // built from a frame whose texture coordinates were not taken.
    if (frameRecord && anim->getFrame(p.patternSet(), u32(p.mShownFrame), &f)) {
      uL = f.uv[0], vT = f.uv[1], uR = f.uv[2], vB = f.uv[3];
    } else {
      frameRecord = nullptr;
    }
  }
  const u32 flags = p.patternFlags();
  // Mirroring swaps the texture edges, not the corners: a frame from 0.25 to 0.5 then runs from
  // 0.5 to 0.25.
  if (flags & cParticle::PATTERN_MIRROR_U) std::swap(uL, uR);
  if (flags & cParticle::PATTERN_MIRROR_V) std::swap(vT, vB);
  f32 factor[4];
  for (u32 i = 0; i < 4; ++i) factor[i] = d.f32at(Q::CORNER_FACTORS + 4 * i);
  const KxVector2 pivot(f32(d.s32at(Q::PIVOT)), f32(d.s32at(Q::PIVOT + 4)));
  KxVector3 corner[4];
  nEffectHelper::buildQuadCorners(corner, Q::anchorMode(mode), Q::planeCode(mode), pivot, factor, m, frameRecord, flags,
                                  p.mValue[4], p.mValue[5]);
  const u32 colour = (p.mColor & 0xffffff) | alpha << 24;
  cPrimSpriteVertex v[4] = {};
  // Vertex i pairs corner[i] with uvs[i], so this order, left to right and top before bottom, has
  // to match the order in which the corners are built.
  const f32 uvs[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  for (u32 i = 0; i < 4; ++i) {
    v[i].x = corner[i].x, v[i].y = corner[i].y, v[i].z = corner[i].z;
    v[i].value = colour;
    v[i].u = uvs[i][0], v[i].v = uvs[i][1];
  }
  const bool lit = mLightValue != 0;
  if (lit) {
    // All four vertices share one normal, the axis of the quad's plane turned by the same matrix
    // as the corners.
    const KxVector3 normal = normalised(m.transformNormal(nEffectHelper::getAxisVector(Q::planeCode(mode))));
    for (auto& x : v) x.color0[0] = normal.x, x.color0[1] = normal.y, x.color0[2] = normal.z;
  }
  const s32 key = prim->getSortKey(at);
  // A negative sort key drops the polygon; one that is too large is held at the maximum.
  if (key < 0) return;
  prim->addSprite(v, 4, p.mRenderState, cDrawBlock(mDraw).spriteParam(), std::min(key, s32(cPrim::MAX_SORT_KEY)),
                  p.drawTag(), lit);
}
