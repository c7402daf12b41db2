/*
 * Keeps the settings and services that effect units share: random numbers, distance tables, a work
 * buffer, the kill range and a global force. The constructor publishes the instance, fills the
 * tables, allocates the buffer and adds the effect volume to the graphics options; the destructor
 * removes that option and frees the buffer. Each update counts a frame and, with the wind on,
 * turns the wind's vector into the force. The force is stored as vector, direction and power, and
 * each of its setters recomputes what depends on the new value. Reseeding and drawing from the
 * seeded generator take the system lock.
 */
#include "engine/effect/sEffect.h"

#include <array>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/effect/uSimpleEffect.h"
#include "engine/framework/sApp.h"
#include "engine/framework/sMain.h"
#include "engine/render/nDrawMaterialNonSkin.h"
#include "engine/render/nDrawMaterialSkin.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sEffect, cSystem, 0);

std::atomic<sEffect*> sEffect::spInstance{nullptr};

namespace {

// The random tables come from xorshift32 (shifts 13, 17, 5), one seed per
// table. A float is the top 24 bits of a value times 2^-24, so it is below 1;
// the float table opens with four fixed values.
constexpr u32 xorshift32(u32 s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

constexpr std::array<u32, EFFECT_RANDOM_TABLE_SIZE> makeRandomTable() {
  std::array<u32, EFFECT_RANDOM_TABLE_SIZE> t{};
  u32 s = 0x2545F491u;
  // The seed must not be 0: xorshift maps 0 to itself, and the whole table would be zeros.
  for (u32& v : t) v = s = xorshift32(s);
  return t;
}

constexpr std::array<f32, EFFECT_RANDOM_TABLE_SIZE> makeRandomFloatTable() {
  std::array<f32, EFFECT_RANDOM_TABLE_SIZE> t{};
  t[0] = 0.120002f;
  t[1] = 0.98657f;
  t[2] = 0.722385f;
  t[3] = 0.167307f;
  u32 s = 0x9E3779B9u;
  for (u32 i = 4; i < EFFECT_RANDOM_TABLE_SIZE; ++i) {
    s = xorshift32(s);
    // A float holds 24 bits exactly, so the largest value, 16,777,215, stays just below 1.
    // Converting all 32 bits could round up to 1.
    t[i] = f32(s >> 8) * (1.0f / 16777216.0f);
  }
  return t;
}

const sApp::Name kEffectVolumeNames[] = {{"LOW", sEffect::VOLUME_LOW},
                                         {"MEDIUM", sEffect::VOLUME_MEDIUM},
                                         {"HIGH", sEffect::VOLUME_HIGH},
                                         {nullptr, 0}};

// Detail level per LOD type for the near, middle and far part of its band.
constexpr u8 kLODLevel[6][3] = {{0, 1, 3}, {0, 1, 1}, {0, 0, 1}, {3, 1, 0}, {1, 1, 0}, {1, 0, 0}};

// One default for each culling group from 0 to 7. The constructor passes them through
// setCullingDist so that the squares are filled as well.
constexpr f32 kCullDistDefault[sEffect::CULLING_DIST_NUM] = {20000, 15000, 10000, 5000, 4000, 3000, 2000, 1000};

}  // namespace

// Built by the compiler into read-only data.
extern constexpr std::array<u32, EFFECT_RANDOM_TABLE_SIZE> gEffectRandomTable = makeRandomTable();
extern constexpr std::array<f32, EFFECT_RANDOM_TABLE_SIZE> gEffectRandomFloatTable = makeRandomFloatTable();

sEffect::sEffect() {
  // The seeded generator is shared by units on any thread: always lock.
  setOwnLock(true);
  spInstance.store(this, std::memory_order_release);
  if (const sMain* main = sMain::get()) mEffectFps = main->getFps();
  for (auto& band : mLODDist) {
    band[0] = 2000.0f;
    band[1] = 5000.0f;
  }
  for (u32 i = 0; i < CULLING_DIST_NUM; ++i) setCullingDist(kCullDistDefault[i], i);
  mEventRandom.setSeed(mEventRandomSeed);
  // If there is no allocator or no memory, the pointer stays null and getTempBuffer returns null
  // for every request.
  if (KxAllocator* a = DTI.getAllocator()) mpTempBuffer = static_cast<u8*>(a->allocate(TEMP_BUFFER_SIZE, 16));
  if (sApp* app = sApp::get()) {
    KxPropertyList list;
    const KxProperty* entry =
        list.addAccessor<KX_PROP_U32>("EffectVolume", this, &sEffect::getEffectVolume, &sEffect::setEffectVolume);
    app->addItemEnum(sApp::SECTION_GRAPHICS, entry, kEffectVolumeNames, nullptr, nullptr, 0);
  }
  // Inside a constructor this virtual call runs sEffect's own reset, even when the object is of a
  // derived class.
  reset();
  // Keeps the effect resource classes in the registry for the resource manager.
  rEffectAnim::startUp();
  rVertices::startUp();
  rEffectList::startUp();
  rEffect2D::startUp();
  rEffectStrip::startUp();
}

sEffect::~sEffect() {
  // The volume item works through accessors bound to this object, so it has to go before the
  // object does.
  if (sApp* app = sApp::get()) app->removeItems(this);
  if (KxAllocator* a = DTI.getAllocator(); a && mpTempBuffer) a->free(mpTempBuffer);
  mpTempBuffer = nullptr;
  mTempBuffSize = 0;
  kxReleaseInstance(spInstance, this);
}

void sEffect::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("mKillNoMin", this, &sEffect::getKillNoMin, &sEffect::setKillNoMin);
  list->addAccessor<KX_PROP_U32>("mKillNoMax", this, &sEffect::getKillNoMax, &sEffect::setKillNoMax);
  list->addField<KX_PROP_U32>("mExclusionTrait", this, &mExclusionTrait);
  list->addField<KX_PROP_BOOL>("mLifeRateCurveFlag", this, &mLifeRateCurveFlag);
  list->addField<KX_PROP_U32>("mChildUnitLevel", this, &mChildUnitLevel);
  list->addAccessor<KX_PROP_RANGEF>("mHMLDist", this, &sEffect::getLODHMLDist, &sEffect::setLODHMLDist);
  list->addAccessor<KX_PROP_RANGEF>("mHMMDist", this, &sEffect::getLODHMMDist, &sEffect::setLODHMMDist);
  list->addAccessor<KX_PROP_RANGEF>("mHHMDist", this, &sEffect::getLODHHMDist, &sEffect::setLODHHMDist);
  list->addAccessor<KX_PROP_RANGEF>("mLMHDist", this, &sEffect::getLODLMHDist, &sEffect::setLODLMHDist);
  list->addAccessor<KX_PROP_RANGEF>("mMMHDist", this, &sEffect::getLODMMHDist, &sEffect::setLODMMHDist);
  list->addAccessor<KX_PROP_RANGEF>("mMHHDist", this, &sEffect::getLODMHHDist, &sEffect::setLODMHHDist);
  list->addField<KX_PROP_U32>("mDefaultLODType", this, &mDefaultLODType);
  list->addArrayAccessor<KX_PROP_F32>("mCullDist", this, &sEffect::getCullingDist, &sEffect::getCullingDistTblNum,
                                      &sEffect::setCullingDist, &sEffect::setDummyU32);
  list->addArray<KX_PROP_F32>("mLensFlareScale", this, mLensFlareScale, 3);
  list->addAccessor<KX_PROP_BOOL>("mFogEnable", this, &sEffect::getFogEnable, &sEffect::setFogEnable);
  list->addField<KX_PROP_F32>("mEffectFps", this, &mEffectFps);
  list->addField<KX_PROP_BOOL>("mEffectFpsEnable", this, &mEffectFpsEnable);
  list->addAccessor<KX_PROP_U32>("EventRandomSeed", this, &sEffect::getEventRandomSeed,
                                 &sEffect::setEventRandomSeed);
  list->addField<KX_PROP_U32>("mTempBuffSize", this, &mTempBuffSize, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mDefaultSizeAdjustType", this, &mDefaultSizeAdjustType);
  list->addField<KX_PROP_SIZE>("mDefaultScreenSize", this, &mDefaultScreenSize, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_BOOL>("mOcclusionParticleDraw", this, &sEffect::isOcclusionParticleDraw,
                                  &sEffect::setOcclusionParticleDraw);
  list->addAccessor<KX_PROP_VECTOR3>("mForceVec", this, &sEffect::getForceVec, &sEffect::setForceVec);
  list->addAccessor<KX_PROP_VECTOR3>("mForceDir", this, &sEffect::getForceDir, &sEffect::setForceDir);
  list->addAccessor<KX_PROP_F32>("mForcePower", this, &sEffect::getForcePower, &sEffect::setForcePower);
  list->addField<KX_PROP_BOOL>("mWindMove", this, &mWindMove);
  list->addField<KX_PROP_BOOL>("mWindDeltaTimeActive", this, &mWindDeltaTimeActive);
  list->addField<KX_PROP_F32>("mWindDeltaTime", this, &mWindDeltaTime);
  list->addField<KX_PROP_CLASS>("mWind", this, &mWind);
}

// Distances, seed, wind settings and effect frame rate are not touched here, so they survive a
// later reset.
void sEffect::reset() {
  mOcclusionParticleDraw = true;
  mForceVec = KxVector3::ZERO;
  mForceDir = KxVector3::UNIT_Z;
  mForcePower = 0.0f;
  mFrameCount = 0;
  mKillNoMin = 1;
  mKillNoMax = 1;
  for (f32& s : mLensFlareScale) s = 1.0f;
}

void sEffect::update() {
  ++mFrameCount;
  // With the wind off, the force stays as its setters left it. With it on, each update that gets
  // past the pause test overwrites them.
  if (!mWindMove) return;
  const sMain* main = sMain::get();
  // The wind holds still while paused, unless a single frame is being stepped.
  if (main && !main->isUnitPassActive()) return;
  // The fixed step is used when it is switched on, and also when there is no main system to ask.
  const f32 step = mWindDeltaTimeActive || !main ? mWindDeltaTime : main->getDeltaTime();
  setForceVec(mWind.calcWindVector(step));
}

bool sEffect::isEffectMaterial(const KxObject* material) {
  if (!material) return false;
  // Ids are compared for equality, so a class derived from one of these six does not count by
  // descent.
  const u32 id = material->getDTI()->getId();
  for (const KxDTI* record :
       {&nDraw::MaterialSkin::DTI, &nDraw::MaterialNonSkin::DTI, &nDraw::MaterialSkinDecal::DTI,
        &nDraw::MaterialNonSkinDecal::DTI, &nDraw::MaterialSkinDecalVC::DTI, &nDraw::MaterialNonSkinDecalVC::DTI})
    if (record->getId() == id) return true;
  return false;
}

uEffect* sEffect::createEffect() { return new uEffect; }
uEffect2D* sEffect::createEffect2D() { return new uEffect2D; }
uSimpleEffect* sEffect::createSimpleEffect() { return new uSimpleEffect; }

void sEffect::setKillNoMin(u32 value) {
  // Checked before the cast to 16 bits, which would turn 65,537 into 1. In a range of 1 to 5, a
  // new minimum of 9 gives 9 to 9.
  if (value < 1 || value > 0xffff) return;
  mKillNoMin = u16(value);
  if (mKillNoMin > mKillNoMax) mKillNoMax = mKillNoMin;
}

void sEffect::setKillNoMax(u32 value) {
  // The mirror case: in a range of 6 to 9, a new maximum of 4 gives 4 to 4.
  if (value < 1 || value > 0xffff) return;
  mKillNoMax = u16(value);
  if (mKillNoMax < mKillNoMin) mKillNoMin = mKillNoMax;
}

KxRangeF sEffect::getLODDist(u32 band) const {
  const f32 nearDist = mLODDist[band][0], farDist = mLODDist[band][1];
  // A negative length is stored with the far limit below the near one. Start 5000 with length
  // -3000 is kept as 5000 and 2000, and reads back as start 2000, length 3000.
  return {nearDist < farDist ? nearDist : farDist, std::fabs(farDist - nearDist)};
}

void sEffect::setLODDist(u32 band, const KxRangeF& r) {
  mLODDist[band][0] = r.start;
  mLODDist[band][1] = r.start + r.length;
}

u32 sEffect::getLODLevel(u32 lodType, f32 distance) const {
  // LOD_NONE is the first value past the six bands, so this test also keeps the index inside both
  // tables.
  if (lodType >= LOD_NONE) return 0;
  const f32* band = mLODDist[lodType];
  // A distance equal to a limit belongs to the farther part. With the default limits, LOD_HML
  // gives 0 at 1999, 1 at 2000 and 3 at 5000.
  const u32 part = distance < band[0] ? 0 : distance < band[1] ? 1 : 2;
  return kLODLevel[lodType][part];
}

void sEffect::setCullingDist(f32 value, u32 index) {
  if (index >= CULLING_DIST_NUM) return;
  // The square lets callers compare squared distances without a root, so the two values must
  // change together.
  mCullDist[index] = {value, value * value};
}

void sEffect::setEventRandomSeed(u32 seed) {
  // Seed and generator change under one lock, so getRandom cannot draw between the two steps.
  Lock lock(this);
  mEventRandomSeed = seed;
  mEventRandom.setSeed(seed);
}

u32 sEffect::getRandom(bool useEventSeed) {
  if (!useEventSeed) return gKxRandom.getU32();
  Lock lock(this);
  return mEventRandom.getU32();
}

void sEffect::setForceVec(const KxVector3& v) {
  mForceVec = KxVector3(v.x, v.y, v.z);
  // Power and direction both follow from the vector: (0, 3, 4) gives power 5 and direction (0,
  // 0.6, 0.8).
  mForcePower = mForceVec.length();
  // A vector too short to normalise becomes the direction as it is.
  mForceDir = mForcePower >= KX_FLT_EPSILON ? mForceVec * (1.0f / mForcePower) : mForceVec;
}

void sEffect::setForceDir(const KxVector3& d) {
  // The direction is stored without normalising and the power stays, so mForcePower equals the
  // length of mForceVec only when d has unit length.
  mForceDir = KxVector3(d.x, d.y, d.z);
  mForceVec = mForceDir * mForcePower;
}

void sEffect::setForcePower(f32 p) {
  // Built on the stored direction. After a zero vector has been set, that direction is zero too,
  // and no power has an effect until a new one is given.
  mForceVec = mForceDir * p;
  mForcePower = p;
}

f32 sEffect::getEffectFps() const {
  if (mEffectFpsEnable) return mEffectFps;
  const sMain* main = sMain::get();
  return main ? main->getFps() : mEffectFps;
}

void* sEffect::getTempBuffer(u32 slice, u32 size) const {
  const u32 sliceSize = mTempBuffSize;
  if (size == 0 || !mpTempBuffer || size > sliceSize) return nullptr;
  // The slice must lie wholly inside the buffer, whatever the slice size.
  if ((u64(slice) + 1) * sliceSize > TEMP_BUFFER_SIZE) return nullptr;
  // With slices of 0x8000 bytes, slices 0 and 1 get here; slice 2 would end at 0x18000, past the
  // 0x10000 of the buffer.
  return mpTempBuffer + u64(slice) * sliceSize;
}
