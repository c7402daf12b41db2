/*
 * Keeps an array of registered render units and turns it, for each draw, into shader constants,
 * textures and a technique: lights, ambient, fog, shadow, environment map and the combined post
 * filter. Registering or removing a unit only edits the array and marks it unsorted; sortUnits
 * then orders it by a 64-bit key and records where each kind begins. The setup methods walk those
 * ranges, so sortUnits has to run after a change and before the draws that depend on it. They test
 * each unit against the draw's masks and write the result into the cDraw they are given. Small
 * default textures made at construction stand in where no unit supplies one.
 */
#include "engine/render/sScene.h"

#include "engine/render/sRender.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sApp.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uFog.h"
#include "engine/model/uLight.h"
#include "engine/model/uShadow.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sShader.h"
#include "engine/render/uColorCorrectFilter.h"
#include "engine/render/uFilter.h"
#include "engine/render/uImagePlaneFilter.h"
#include "engine/render/uProjectionFilter.h"
#include "engine/render/uRadialBlurFilter.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sScene, cSystem, 0);
KX_DEFINE_DTI_NAMED(sScene::TextureInfo, "sScene::TextureInfo", KxObject, 0);

std::atomic<sScene*> sScene::spInstance{nullptr};

// Every buffer, member and technique the scene names is looked up once per
// use site (and again for another package).
namespace {
// An empty tag: as a template argument it gives this file's handle holders types of their own, so
// equal site numbers used with another tag do not collide.
struct SceneSites {};
}  // namespace
// The cache belongs to the site number, not to the name, so a number must stand for one name
// throughout the file. Site 61 can appear twice below because both uses look up "bFxaa".
#define KX_BUFFER(site, name) SHADER_HANDLE_HOLDER<SceneSites, site>::get(name)
#define KX_MEMBER(site, name) SHADER_HANDLE_HOLDER<SceneSites, site>::getMember(name)

namespace {
// The entry with a null name ends the table, since addItemEnum is given no count.
const sApp::Name kTextureDetail[] = {
    {"HIGHEST", 0}, {"HIGH", 1}, {"MEDIUM", 2}, {"LOW", 3}, {"LOWEST", 4}, {nullptr, 0},
};

// KX_GROUP(3) expands to {"GROUP_3", 8}. The shift is unsigned so that group 31 gets the top bit
// without overflowing.
#define KX_GROUP(n) {"GROUP_" #n, 1u << n}
const sScene::LightGroupName kLightGroups[32] = {
    KX_GROUP(0),  KX_GROUP(1),  KX_GROUP(2),  KX_GROUP(3),  KX_GROUP(4),  KX_GROUP(5),  KX_GROUP(6),
    KX_GROUP(7),  KX_GROUP(8),  KX_GROUP(9),  KX_GROUP(10), KX_GROUP(11), KX_GROUP(12), KX_GROUP(13),
    KX_GROUP(14), KX_GROUP(15), KX_GROUP(16), KX_GROUP(17), KX_GROUP(18), KX_GROUP(19), KX_GROUP(20),
    KX_GROUP(21), KX_GROUP(22), KX_GROUP(23), KX_GROUP(24), KX_GROUP(25), KX_GROUP(26), KX_GROUP(27),
    KX_GROUP(28), KX_GROUP(29), KX_GROUP(30), KX_GROUP(31)};
#undef KX_GROUP

constexpr u32 kTextureFormat = 1;  // RGBA8

// Compares squares to avoid a square root, and spheres that just touch count as meeting: with
// centres 5 apart and radii 2 and 3 the test is 25 <= 25.
bool spheresMeet(const KxVector3& centre, f32 range, const KxSphere& b) {
  const f32 dx = centre.x - b.x, dy = centre.y - b.y, dz = centre.z - b.z;
  const f32 reach = range + b.r;
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}

// A local light without bounds reaches no receiver.
bool touches(uLight* light, const KxSphere& b) {
  KxSphere s;
  return light->getBounds(&s) && spheresMeet(KxVector3(s.x, s.y, s.z), s.r, b);
}

u32 viewportBit(const cDraw* draw) { return 1u << draw->getViewportIndex(); }

// Selects a technique by set and technique name, each site caching its own handles.
template <int N>
void selectTechnique(cDraw* draw, const char* set, const char* technique) {
  // Adding 200 keeps these sites clear of the constant sites, and the third argument separates the
  // technique's holder from the set's. If either name is not found, the draw keeps the technique
  // it had.
  const u32 h = SHADER_HANDLE_HOLDER<SceneSites, 200 + N>::get(set);
  const s32 t = h ? SHADER_HANDLE_HOLDER<SceneSites, 200 + N, 1>::get(h, technique) : -1;
  if (h && t >= 0) draw->setTechnique(h, u32(t));
}
}  // namespace

void sScene::TextureInfo::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
  list->addField<KX_PROP_CSTRING>("mName", this, &mName, KX_PROP_NO_SAVE);
}

// ------------------------------------------------------------------ lifecycle

sScene::sScene(u32 capacity) : mCapacity(capacity) {
  KxAllocator* a = DTI.getAllocator();
  if (a && capacity) mppUnit = static_cast<cUnit**>(a->allocate(u64(capacity) * sizeof(cUnit*), 16));
  if (!mppUnit) mCapacity = 0;  // registers nothing rather than writing nowhere
  spInstance.store(this, std::memory_order_release);
  createDefaultTextures();
  fillTextureInfos();
  if (sApp* app = sApp::get()) {
    KxPropertyList list;
    const KxProperty* entry = list.addAccessor<KX_PROP_U32>("TextureDetail", this, &sScene::getTextureDetail,
                                                             &sScene::setTextureDetail);
    app->addItemEnum(sApp::SECTION_GRAPHICS, entry, kTextureDetail, nullptr, nullptr, 1);
  }
}

sScene::~sScene() {
  // The option registered by the constructor calls accessors on this object, so it has to go
  // before the object does.
  if (sApp* app = sApp::get()) app->removeItems(this);
  kxReleaseInstance(spInstance, this);
  if (mppUnit) DTI.getAllocator()->free(mppUnit);
  for (nDraw::Texture*& t : mpWhite) {
    if (t) t->release();
    t = nullptr;
  }
  // Four of these hold the reference they were created with. mpNoise is here because
  // setNoiseTexture takes a reference on the texture it is given.
  for (nDraw::Texture** t : {&mpFlatNormal, &mpBlack, &mpBlackCube, &mpDither, &mpNoise}) {
    if (*t) (*t)->release();
    *t = nullptr;
  }
  if (mpDefaultCube) mpDefaultCube->release();
  if (mpTestTexture) mpTestTexture->release();
}

// Builds the textures from stack arrays at four bytes a texel; a 2 by 2 image therefore takes 16
// bytes, and the cube six such faces one after another.
void sScene::createDefaultTextures() {
  const u8 white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  u8 flat[16], black[16], blackCube[16 * 6], dither[64];
  for (u32 i = 0; i < 4; ++i) {
    const u8 n[4] = {128, 128, 255, 255}, k[4] = {0, 0, 0, 255};
    std::memcpy(flat + i * 4, n, 4);
    std::memcpy(black + i * 4, k, 4);
  }
  for (u32 f = 0; f < 6; ++f) std::memcpy(blackCube + f * 16, black, 16);
  // Holds each value from 0 to 15 once, so the 16 thresholds are evenly spread over a 4 by 4 tile.
  static const u8 kDither[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 4; ++x) {
      u8* t = dither + (y * 4 + x) * 4;
      // Puts each threshold in the middle of its sixteenth of the byte range: 0 becomes 8 and 15
      // becomes 248, so neither 0 nor 255 occurs.
      t[0] = t[1] = t[2] = u8(16 * kDither[y][x] + 8);
      t[3] = 255;
    }
  mpWhite[0] = new nDraw::Texture(2, 2, 1, kTextureFormat, 0, white);
  mpWhite[1] = new nDraw::Texture(2, 2, 1, kTextureFormat, 0, white);
  mpFlatNormal = new nDraw::Texture(2, 2, 1, kTextureFormat, 0, flat);
  mpBlack = new nDraw::Texture(2, 2, 1, kTextureFormat, 0, black);
  mpBlackCube = new nDraw::Texture(2, 1, kTextureFormat, 0, blackCube);
  mpDither = new nDraw::Texture(4, 4, 1, kTextureFormat, 0, dither);
  if (sResource* resources = sResource::get()) {
    cResource* r = resources->requestResource(&rTexture::DTI, DEFAULT_CUBE_PATH, sResource::REQUEST_NOW);
    mpDefaultCube = r ? kxCast<rTexture>(r) : nullptr;
    // A resource of another class is of no use here, so its reference is given back;
    // getDefaultCubeMap then falls back to the black cube.
    if (r && !mpDefaultCube) r->release();
  }
}

// Runs once, from the constructor, so the shader package has to be loaded by then or the table
// stays empty. mIndex is the position in the package, not in the table: if objects 3 and 7 are the
// only named textures, entries 0 and 1 hold 3 and 7.
void sScene::fillTextureInfos() {
  const sShader* shader = sShader::get();
  const rShader* package = shader ? shader->getPackage() : nullptr;
  if (!package) return;
  // Only the first TEXTURE_INFO_MAX named textures get an entry.
  for (u32 i = 1; i < package->getObjectCount() && mTextureInfoNum < TEXTURE_INFO_MAX; ++i) {
    const nShaderPackage::Object* o = package->getObject(i);
    if (!o || o->getKind() != nShaderPackage::KIND_TEXTURE || !o->name || !o->name[0]) continue;
    TextureInfo& info = mTextureInfo[mTextureInfoNum++];
    info.mName = o->name;
    info.mIndex = i;
  }
}

void sScene::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addField<KX_PROP_U32>("mVisualQuality", this, &mVisualQuality);
  list->addField<KX_PROP_BOOL>("mShowLightTree", this, &mShowLightTree);
  // The null setter makes the count read-only.
  list->addAccessor<KX_PROP_U32>("mUnitNum", this, &sScene::getUnitNum, nullptr, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S32>("mDebugView", this, &mDebugView);
  list->addField<KX_PROP_VECTOR4>("mTestParam", this, &mTestParam);
  list->addField<KX_PROP_VECTOR3>("mTestPosition", this, &mTestPosition);
  list->addField<KX_PROP_VECTOR3>("mTestDirection", this, &mTestDirection);
  list->addField<KX_PROP_VECTOR4>("mTestColor", this, &mTestColor);
  list->addField<KX_PROP_F32>("mTestType", this, &mTestType);
  list->addField<KX_PROP_CLASSREF>("mpTestTexture", this, &mpTestTexture, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mWireFrame", this, &mWireFrame);
  // The array is listed with the number of entries filled so far, so unused slots do not show up.
  list->addArray<KX_PROP_CLASS>("mTextureInfos", this, &mTextureInfo[0], mTextureInfoNum);
}

// The table has one entry for each bit of a 32-bit group mask; `count` may be null.
const sScene::LightGroupName* sScene::getLightGroupTable(u32* count) const {
  if (count) *count = 32;
  return kLightGroups;
}

// ------------------------------------------------------------------ registration

u64 sScene::getSortKey(const cUnit* unit) {
  // The key holds the kind in bits 60 to 63, the rank in 52 to 59 and the address in 0 to 51, so
  // sorting groups by kind first, then by rank. A unit that is neither new nor active stays
  // KIND_OTHER, which keeps it out of the ranges the setup methods walk.
  u64 kind = KIND_OTHER, rank = 0;
  KxObject* object = const_cast<cUnit*>(unit);
  const u32 state = unit->getBeFlag();
  if (state == cUnit::STATE_NEW || state == cUnit::STATE_ACTIVE) {
    if (const uLight* light = kxCast<uLight>(object)) {
      // Being local outranks the type, so a local light of ambient type still lands in
      // KIND_LOCAL_LIGHT. The non-local ambient ones get their own range, which
      // selectEnvironmentMap searches.
      kind = light->isLocal() ? KIND_LOCAL_LIGHT
                              : light->getType() == uLight::TYPE_AMBIENT ? KIND_AMBIENT_LIGHT : KIND_LIGHT;
      // Inverted because the sort is ascending: priority 3 gives rank 252 and priority 10 gives
      // 245, which comes first. The mask keeps the rank within its eight bits.
      rank = 255 - (light->getPriority() & 0xff);  // higher priority first
    } else if (kxCast<uFog>(object)) {
      kind = KIND_FOG;
    } else if (kxCast<uFilter>(object)) {
      kind = KIND_FILTER;
    } else if (kxCast<uShadow>(object)) {
      kind = KIND_SHADOW;
    }
  }
  // Dropping the low four bits keeps two addresses distinct as long as units start at least 16
  // bytes apart. The mask stops the address from running into the rank.
  const u64 address = (reinterpret_cast<uintptr_t>(unit) >> 4) & ((1ull << 52) - 1);
  return kind << 60 | rank << 52 | address;
}

void sScene::registerUnit(cUnit* unit) {
  if (!unit) return;
  Lock lock(this);
  if (mUnitNum >= mCapacity / 2) return;  // registration stops at half the capacity
  mppUnit[mUnitNum++] = unit;
  mNeedsSort = true;
  if (uFilter* filter = kxCast<uFilter>(unit)) {
    // The sort places filters by address, which says nothing about age, so each one carries a
    // registration number; combineFilters uses it to settle equal priorities.
    filter->setSequence(mFilterSequence++);
    ++mFilterNum;
  }
}

void sScene::unregisterUnit(cUnit* unit) {
  if (!unit) return;
  Lock lock(this);
  u32 i = 0;
  while (i < mUnitNum && mppUnit[i] != unit) ++i;
  if (i == mUnitNum) return;
  // The last unit fills the gap, so removal moves one pointer but breaks the order: taking B out
  // of A B C D leaves A D C. When the removed unit is itself the last, it is copied onto itself
  // and then cleared.
  mppUnit[i] = mppUnit[--mUnitNum];
  mppUnit[mUnitNum] = nullptr;
  mNeedsSort = true;
  // Numbering restarts only when no filter is left, so a new number is never compared with an
  // older, larger one.
  if (kxCast<uFilter>(unit) && mFilterNum > 0 && --mFilterNum == 0) mFilterSequence = 0;
}

// Forgets the units without touching them. Old pointers stay in the array, but the walks stop at
// mUnitNum and so do not read them.
void sScene::reset() {
  Lock lock(this);
  mUnitNum = 0;
  mFilterSequence = 0;
  mFilterNum = 0;
  std::memset(mKind, 0, sizeof mKind);
  mNeedsSort = false;
}

void sScene::sortUnits() {
  Lock lock(this);
  if (!mNeedsSort) return;
  // Keys are unique (they end in the address), so any sort gives one order.
  std::sort(mppUnit, mppUnit + mUnitNum,
            [](const cUnit* a, const cUnit* b) { return getSortKey(a) < getSortKey(b); });
  std::memset(mKind, 0, sizeof mKind);
  // The top four bits of the key index mKind directly. The counts then become starting positions:
  // counts of 2, 3, 0 and 1 give starts of 0, 2, 5 and 5.
  for (u32 i = 0; i < mUnitNum; ++i) ++mKind[getSortKey(mppUnit[i]) >> 60].count;
  u32 start = 0;
  for (KindRange& k : mKind) {
    k.start = start;
    start += k.count;
  }
  mNeedsSort = false;
}

// Without a unit system nothing counts as drawn, so the setup methods take their fallback paths.
bool sScene::isDrawn(const cUnit* unit) {
  const sUnit* units = sUnit::get();
  return units && units->isDrawUnit(unit);
}

// Walks one kind's units as of the last sort. A unit removed since then
// leaves its range short or holding another kind, so every entry is checked.
template <class T, class F>
static void forEachOfKind(cUnit* const* units, u32 unitNum, u32 start, u32 count, F f) {
  // Removal can shrink the array below a recorded range: a range from 8 to 12 with 10 units left
  // visits only 8 and 9. The callback returns false to end the walk early.
  const u32 end = std::min(start + count, unitNum);
  for (u32 i = start; i < end; ++i)
    if (T* t = kxCast<T>(units[i]))
      if (!f(t)) return;
}

// ------------------------------------------------------------------ constants

bool sScene::writeConstants(cDraw* draw, u32 buffer, std::initializer_list<MemberWrite> writes, bool keep) {
  // With `keep` the draw's current buffer is cloned, so members not listed hold on to their
  // values; without it a newly mapped block is filled. A missing buffer or failed mapping returns
  // false and writes nothing.
  const sShader* shader = sShader::get();
  if (!draw || !shader || !buffer) return false;
  f32* b = static_cast<f32*>(keep ? draw->cloneConstantBuffer(buffer) : draw->mapConstantBuffer(buffer, true));
  if (!b) return false;
  // The size is counted in floats, not bytes, and goes along with each write as the limit of the
  // buffer.
  const u32 floats = shader->getConstantBufferSize(buffer);
  for (const MemberWrite& w : writes) cDraw::writeMember(b, floats, w.member, w.rows, w.rowCount);
  if (!keep) draw->unmapConstantBuffer(buffer);
  return true;
}

// The scene holds one reference on the current noise texture. Passing null drops it and leaves no
// noise texture.
void sScene::setNoiseTexture(nDraw::Texture* texture) {
  if (texture == mpNoise) return;
  if (texture) texture->addRef();
  if (mpNoise) mpNoise->release();
  mpNoise = texture;
}

void sScene::bindZeroBlock(cDraw* draw, u32 buffer) const {
  const sShader* shader = sShader::get();
  if (!draw || !shader || !buffer) return;
  // A buffer larger than the zero block is zero past it too, never read past the block.
  const u32 bytes = shader->getConstantBufferSize(buffer) * 4;
  void* b = draw->mapConstantBuffer(buffer, false);
  if (!b) return;
  const u32 head = std::min<u32>(bytes, ZERO_BLOCK_SIZE);
  std::memcpy(b, mZeroBlock, head);
  std::memset(static_cast<u8*>(b) + head, 0, bytes - head);
  draw->unmapConstantBuffer(buffer);
}

void sScene::draw(cDraw* draw) {
  // The row is made of floats, so integer and boolean members get their value through intConstant
  // and not as a plain -1.0f.
  const f32 row[4] = {intConstant(-1), 0, 0, 0};
  writeConstants(draw, KX_BUFFER(0, "CBDebugView"), {{KX_MEMBER(1, "iDebugView"), row, 1}});
}

// Keeps the highest-priority lights that pass the group, view and bounds tests and writes their
// data as four-slot constants. The first one chosen is the primary light: specular, spot values
// and type flags come from it alone. Group 0, or no light found, binds zeros.
void sScene::setupLighting(cDraw* draw, u32 lightGroup, u32 maxLights, const KxSphere& bounds,
                           bool dynamicPrimary) {
  const u32 cb = KX_BUFFER(10, "CBLighting");
  if (!draw || !cb) return;
  if (lightGroup == 0) {
    bindZeroBlock(draw, cb);
    return;
  }
  // Clamped so that the insertion below cannot run past `selected`. A `maxLights` of 0 lets no
  // light in and ends at the zero block.
  const u32 limit = std::min(maxLights, MAX_LIGHTS);
  const u32 viewBit = viewportBit(draw);
  uLight* selected[MAX_LIGHTS];
  u32 n = 0;
  auto consider = [&](uLight* light, bool local) {
    if (!(light->mGroup & lightGroup) || !(light->getDrawView() & viewBit) || !isDrawn(light)) return true;
    // Ambient-only lights are left to setupAmbient, which accepts no others, so a light is not
    // counted in both.
    if (light->getAttr() & uLight::ATTR_AMBIENT_ONLY) return true;
    if (local && !touches(light, bounds)) return true;
    // Before the first one of lower priority; equal priority keeps the earlier first.
    const u32 priority = light->getPriority();
    u32 at = 0;
    while (at < n && selected[at]->getPriority() >= priority) ++at;
    // With a limit of 2 and priorities 9 and 5 held, a light of 7 goes in at index 1 and pushes
    // out the 5. Another light of 5 would land at index 2 and be refused.
    if (at >= limit) return true;
    if (n == limit) --n;  // the last one drops out
    for (u32 k = n; k > at; --k) selected[k] = selected[k - 1];
    selected[at] = light;
    ++n;
    return true;
  };
  // Non-local lights are offered first, so at equal priority they stay ahead of local ones, also
  // for the primary slot.
  forEachOfKind<uLight>(mppUnit, mUnitNum, mKind[KIND_LIGHT].start, mKind[KIND_LIGHT].count,
                        [&](uLight* l) { return consider(l, false); });
  forEachOfKind<uLight>(mppUnit, mUnitNum, mKind[KIND_LOCAL_LIGHT].start, mKind[KIND_LOCAL_LIGHT].count,
                        [&](uLight* l) { return consider(l, true); });
  // Past this point selected[0] exists, which the type flags below rely on.
  if (n == 0) {
    bindZeroBlock(draw, cb);
    return;
  }

  // As read below, floats 0 to 2 are a position or direction, and a nonzero 3 marks a position. 4
  // to 7 go to the spot direction, 8 to 11 to the spot attenuation, with 11 also the distance
  // term; 12 to 14 are the colour and 15 its diffuse weight.
  f32 record[MAX_LIGHTS][16] = {};
  for (u32 i = 0; i < MAX_LIGHTS; ++i) {
    // An unused slot gets the vector (1, 0, 0) with black colour, so it adds no light yet its
    // vector has a length.
    if (i < n)
      selected[i]->getLightData(record[i], draw);
    else
      record[i][0] = 1.0f;
  }
  // Local light positions are relative to the camera.
  f32 camera[3] = {0, 0, 0};
  // The camera position is read back from the constants already set on this draw, so the view
  // constants must be written before this call. Otherwise the offset stays zero and positions
  // remain in world space.
  if (const u32 vp = KX_BUFFER(11, "CBViewProjection")) {
    const u32 member = KX_MEMBER(12, "fCameraPos");
    const f32* data = static_cast<const f32*>(draw->getSlot(vp).value);
    // Bits 12 to 21 of a member handle are its offset in floats; the check below keeps the three
    // reads inside the buffer.
    const u32 offset = (member >> 12) & 0x3ff;
    if (member && data && offset + 3 <= sShader::get()->getConstantBufferSize(vp))
      for (u32 k = 0; k < 3; ++k) camera[k] = data[offset + k];
  }
  f32 pos[16], diffuse[16], dist[4];
  for (u32 i = 0; i < MAX_LIGHTS; ++i) {
    const f32* r = record[i];
    const bool local = r[3] != 0.0f;
    // A local light at x 10 seen from a camera at x 4 is written as 6. Directions do not depend on
    // the camera and pass unchanged.
    for (u32 k = 0; k < 3; ++k) pos[i * 4 + k] = local ? r[k] - camera[k] : r[k];
    pos[i * 4 + 3] = r[3];
    for (u32 k = 0; k < 3; ++k) diffuse[i * 4 + k] = r[12 + k] * r[15];
    diffuse[i * 4 + 3] = 0.0f;
    dist[i] = r[11];
  }
  const f32* first = record[0];
  // The weight moves light between the two terms: at 0.5 diffuse is halved and specular scaled by
  // 1.5, while at 1 both keep the full colour.
  const f32 specular[4] = {first[12] * (2.0f - first[15]), first[13] * (2.0f - first[15]),
                           first[14] * (2.0f - first[15]), 0.0f};
  if (!dynamicPrimary) {
    // The first light's values in every row.
    for (u32 i = 1; i < MAX_LIGHTS; ++i) {
      std::memcpy(pos + i * 4, pos, 16);
      std::memcpy(diffuse + i * 4, diffuse, 16);
      dist[i] = dist[0];
    }
  }
  const u32 type = selected[0]->getType();
  const f32 on = intConstant(1), off = intConstant(0);
  const f32 primary[4] = {dynamicPrimary ? on : off, 0, 0, 0};
  // With a dynamic primary light this is on only if a second light was selected; without one it is
  // on regardless, and the three type flags below are off.
  const f32 option[4] = {dynamicPrimary ? (n > 1 ? on : off) : on, 0, 0, 0};
  const f32 infinite[4] = {dynamicPrimary && type == uLight::TYPE_INFINITE ? on : off, 0, 0, 0};
  const f32 point[4] = {dynamicPrimary && type == uLight::TYPE_POINT ? on : off, 0, 0, 0};
  const f32 spot[4] = {dynamicPrimary && type == uLight::TYPE_SPOT ? on : off, 0, 0, 0};
  writeConstants(draw, cb,
                 {{KX_MEMBER(13, "fLightPos"), pos, 4},
                  {KX_MEMBER(14, "fLightDiffuseColor"), diffuse, 4},
                  {KX_MEMBER(15, "fLightDistAttn"), dist, 1},
                  {KX_MEMBER(16, "fLightSpecularColor"), specular, 1},
                  {KX_MEMBER(17, "fSpotLightDir"), first + 4, 1},
                  {KX_MEMBER(18, "fSpotLightAttn"), first + 8, 1},
                  {KX_MEMBER(19, "bDynamicPrimaryLighting"), primary, 1},
                  {KX_MEMBER(20, "bDynamicOptionLighting"), option, 1},
                  {KX_MEMBER(21, "bInfiniteLighting"), infinite, 1},
                  {KX_MEMBER(22, "bPointLighting"), point, 1},
                  {KX_MEMBER(23, "bSpotLighting"), spot, 1}});
}

// Sums the spherical harmonics of the ambient-only lights that reach the receiver, nine
// coefficients per colour channel, and packs the 27 values into seven rows. Distance-dependent
// lights are evaluated at the centre of `bounds`; its radius serves only the reach test.
void sScene::setupAmbient(cDraw* draw, u32 lightGroup, const KxSphere& bounds) {
  const u32 cb = KX_BUFFER(30, "CBAmbient");
  const u32 member = KX_MEMBER(31, "fSHCoef");
  if (!draw || !cb) return;
  if (lightGroup == 0) {
    // Seven rows are 28 floats, so the zero block has to be at least 112 bytes long.
    writeConstants(draw, cb, {{member, mZeroBlock, 7}});
    return;
  }
  uLight::SHCoef L = {};
  const KxVector3 receiver(bounds.x, bounds.y, bounds.z);
  const u32 viewBit = viewportBit(draw);
  auto add = [&](uLight* light, bool local) {
    if (!(light->mGroup & lightGroup) || !(light->getDrawView() & viewBit) || !isDrawn(light)) return true;
    if (!(light->getAttr() & uLight::ATTR_AMBIENT_ONLY)) return true;
    if (local && !touches(light, bounds)) return true;
    // A light may write its arrays rather than add to them: each one gets its own.
    uLight::SHCoef one = {};
    light->addAmbient(one, receiver);
    for (u32 c = 0; c < 3; ++c)
      for (u32 k = 0; k < 9; ++k) L[c][k] += one[c][k];
    return true;
  };
  forEachOfKind<uLight>(mppUnit, mUnitNum, mKind[KIND_LIGHT].start, mKind[KIND_LIGHT].count,
                        [&](uLight* l) { return add(l, false); });
  forEachOfKind<uLight>(mppUnit, mUnitNum, mKind[KIND_LOCAL_LIGHT].start, mKind[KIND_LOCAL_LIGHT].count,
                        [&](uLight* l) { return add(l, true); });
  // Order-2 coefficients convolved with the clamped cosine lobe over pi,
  // packed for a shader that evaluates them with the normal.
  constexpr f32 a = 0.32573497f, b0 = 0.28209478f, b6 = 0.07884789f, d = 0.2731371f, e = 0.23654369f,
                g = 0.13656855f;
  // Rows 0 to 2 hold each channel's linear and constant terms, rows 3 to 5 four of its quadratic
  // terms, and row 6 the last quadratic term of the three channels together.
  f32 rows[28];
  for (u32 c = 0; c < 3; ++c) {
    const f32* l = L[c];
    // The basis function of l[6] is proportional to 3z² - 1. Its z² part is scaled by e in the
    // next row, and the -1 part, a third of that, is folded into the constant term here as b6.
    const f32 r0[4] = {-a * l[3], -a * l[1], a * l[2], b0 * l[0] - b6 * l[6]};
    const f32 r1[4] = {d * l[4], -d * l[5], e * l[6], -d * l[7]};
    std::memcpy(rows + c * 4, r0, 16);
    std::memcpy(rows + (3 + c) * 4, r1, 16);
  }
  const f32 r6[4] = {g * L[0][8], g * L[1][8], g * L[2][8], 1.0f};
  std::memcpy(rows + 24, r6, 16);
  writeConstants(draw, cb, {{member, rows, 7}});
}

// Lets the first matching fog write its own constants. Fog units all have rank 0, so among several
// matches the lowest address wins. A zero mask or no match writes zeros, which replace the fog of
// an earlier draw.
void sScene::setupFogMask(cDraw* draw, u32 fogMask) {
  if (!draw) return;
  if (fogMask && mKind[KIND_FOG].count) {
    uFog* found = nullptr;
    const u32 viewBit = viewportBit(draw), viewMask = draw->getViewMask();
    forEachOfKind<uFog>(mppUnit, mUnitNum, mKind[KIND_FOG].start, mKind[KIND_FOG].count, [&](uFog* fog) {
      if (isDrawn(fog) && (fog->getDrawMode() & viewMask) && (fog->getDrawView() & viewBit) &&
          (fog->mFogMask & fogMask))
        found = fog;
      return found == nullptr;
    });
    if (found) {
      found->setupConstants(draw);
      return;
    }
  }
  const f32 zero[4] = {0, 0, 0, 0};
  writeConstants(draw, KX_BUFFER(40, "CBFog"),
                 {{KX_MEMBER(41, "fFogParam"), zero, 1}, {KX_MEMBER(42, "fFogColor"), zero, 1}});
}

void sScene::setupShadow(cDraw* draw) {
  // With the quality bit clear nothing is written at all. The neutral values further down are for
  // shadows that are enabled but have no matching unit.
  if (!draw || !(mVisualQuality & QUALITY_SHADOW)) return;
  uShadow* found = nullptr;
  const u32 viewBit = viewportBit(draw), viewMask = draw->getViewMask();
  forEachOfKind<uShadow>(mppUnit, mUnitNum, mKind[KIND_SHADOW].start, mKind[KIND_SHADOW].count,
                         [&](uShadow* shadow) {
                           if (isDrawn(shadow) && (shadow->getDrawMode() & viewMask) &&
                               (shadow->getDrawView() & viewBit))
                             found = shadow;
                           return found == nullptr;
                         });
  if (found) {
    found->setupReceiver(draw);
    return;
  }
  // The receiver shader still gets a texture to sample and a valid matrix, with depth comparison
  // and fading switched off.
  if (const u32 t = KX_BUFFER(50, "tShadowColorMap")) draw->setTexture(t, mpBlack);
  const KxMatrix& identity = KxMatrix::IDENTITY;
  const f32 zero[4] = {0, 0, 0, 0};
  writeConstants(draw, KX_BUFFER(51, "CBMaterialShadow"),
                 {{KX_MEMBER(52, "fShadowProjection"), &identity.m[0][0], 4},
                  {KX_MEMBER(53, "bShadowDepthComparison"), zero, 1},
                  {KX_MEMBER(54, "bShadowFading"), zero, 1}});
}

// ------------------------------------------------------------------ environment map

nDraw::Texture* sScene::getDefaultCubeMap() const {
  nDraw::Texture* t = mpDefaultCube ? mpDefaultCube->getTexture() : nullptr;
  return t ? t : mpBlackCube;  // a missing cube map file still leaves a cube to sample
}

// Takes the first drawn ambient light whose map has a texture; a map without one does not end the
// search. The walk follows sort order, so higher priority comes first.
void sScene::selectEnvironmentMap() {
  nDraw::Texture* map = nullptr;
  forEachOfKind<uAmbientLight>(mppUnit, mUnitNum, mKind[KIND_AMBIENT_LIGHT].start,
                               mKind[KIND_AMBIENT_LIGHT].count, [&](uAmbientLight* light) {
                                 if (isDrawn(light) && light->getEnvMap()) map = light->getEnvMap()->getTexture();
                                 return map == nullptr;
                               });
  mpEnvironmentMap = map ? map : getDefaultCubeMap();
}

// ------------------------------------------------------------------ combined post-filter pass

void sScene::combineFilters(cDraw* draw) {
  // Uses the render system's FXAA setting, or assumes it is on when there is no render system.
  const sRender* render = sRender::get();
  combineFilters(draw, render ? render->isEnableFXAA() : true);
}

// Keeps one filter for each combine type, lets the kept ones set their parameters, then picks a
// technique: the combined one with per-effect flags, a single filter's own, or a plain copy.
void sScene::combineFilters(cDraw* draw, bool fxaa) {
  if (!draw) return;
  // One bit for each enabled viewport. Without a camera it stays 0, and only an image plane filter
  // can still pass the view test.
  u32 visible = 0;
  if (const sCamera* camera = sCamera::get())
    for (u32 j = 0; j < sCamera::VIEWPORT_MAX; ++j)
      if (camera->isViewportEnable(j)) visible |= 1u << j;

  uFilter* held[uFilter::COMBINE_TYPE_MAX] = {};
  u32 filled = 0;
  const u32 viewMask = draw->getViewMask();
  forEachOfKind<uFilter>(mppUnit, mUnitNum, mKind[KIND_FILTER].start, mKind[KIND_FILTER].count, [&](uFilter* f) {
    if (!isDrawn(f) || !(f->getDrawMode() & viewMask)) return true;
    const u32 type = f->getCombineType();
    if (type == uFilter::COMBINE_IMAGE_PLANE) {
      const auto* plane = kxCast<uImagePlaneFilter>(f);
      // Bit 8 is accepted here whichever viewports are enabled, unlike for the other types.
      if (!(f->getDrawView() & (visible | 8)) || !plane || !plane->isTextureReady() || plane->mColor.w == 0.0f)
        return true;
    } else if (type >= uFilter::COMBINE_COLOR_CORRECT && type <= uFilter::COMBINE_DOF) {
      if (!(f->getDrawView() & visible)) return true;
      // A correction that changes no colour leaves the plain copy.
      if (type == uFilter::COMBINE_COLOR_CORRECT) {
        const auto* correct = kxCast<uColorCorrectFilter>(f);
        if (correct && correct->isNeutral()) return true;
      }
      if (type == uFilter::COMBINE_RADIAL_BLUR) {
        const auto* blur = kxCast<uRadialBlurFilter>(f);
        // Written as a negated comparison so that a NaN blend rate is rejected too.
        if (!(mVisualQuality & QUALITY_RADIAL_BLUR) || !blur || !(blur->mBlendRate > 0.0f)) return true;
      }
      if (type == uFilter::COMBINE_BLOOM && !(mVisualQuality & QUALITY_BLOOM)) return true;
      if (type == uFilter::COMBINE_PROJECTION) {
        const auto* projection = kxCast<uProjectionFilter>(f);
        if (!projection || projection->mPass != 9) return true;
      }
    } else {
      return true;
    }
    uFilter*& place = held[type];
    // `filled` counts occupied types, not filters, so a replacement leaves it alone: two blooms
    // and a blur give 2.
    if (!place) {
      place = f;
      ++filled;
    } else if (f->getPriority() > place->getPriority() ||
               (f->getPriority() == place->getPriority() && f->getSequence() > place->getSequence())) {
      // The replacement rule applied in registration order, whatever the
      // list order: the newest of the highest priority wins.
      place = f;
    }
    return true;
  });

  static constexpr u32 kOrder[] = {uFilter::COMBINE_COLOR_CORRECT, uFilter::COMBINE_IMAGE_PLANE,
                                   uFilter::COMBINE_BLUR,          uFilter::COMBINE_RADIAL_BLUR,
                                   uFilter::COMBINE_BLOOM,         uFilter::COMBINE_PROJECTION,
                                   uFilter::COMBINE_HAZE};
  for (u32 type : kOrder)
    if (held[type]) held[type]->setShaderParam(draw);

  const u32 cb = KX_BUFFER(60, "CBCombinedFilter");
  auto flag = [](bool on) { return intConstant(on ? 1 : 0); };
  // FXAA is cleared even if a single filter's technique follows. The buffer is cloned, so its
  // other members survive.
  if (!fxaa) {
    const f32 zero[4] = {0, 0, 0, 0};
    writeConstants(draw, cb, {{KX_MEMBER(61, "bFxaa"), zero, 1}}, true);
  }
  // "TRadialBlurFilter" "Default" is the radial blur's own chain pass, not a
  // composite: a radial blur alone goes through the combined technique too.
  if (filled > 1 || fxaa || held[uFilter::COMBINE_RADIAL_BLUR]) {
    // Each row names only its first float; the language sets the other three to zero.
    const f32 rows[10][4] = {{flag(fxaa)},
                             {flag(held[uFilter::COMBINE_COLOR_CORRECT])},
                             {flag(held[uFilter::COMBINE_IMAGE_PLANE])},
                             {flag(held[uFilter::COMBINE_BLUR])},
                             {flag(held[uFilter::COMBINE_RADIAL_BLUR])},
                             {flag(held[uFilter::COMBINE_BLOOM])},
                             {flag(held[uFilter::COMBINE_BOKEH])},
                             {flag(held[uFilter::COMBINE_DOF])},
                             {flag(held[uFilter::COMBINE_PROJECTION])},
                             {flag(held[uFilter::COMBINE_HAZE])}};
    writeConstants(draw, cb,
                   {{KX_MEMBER(61, "bFxaa"), rows[0], 1},
                    {KX_MEMBER(62, "bColorCorrect"), rows[1], 1},
                    {KX_MEMBER(63, "bImagePlane"), rows[2], 1},
                    {KX_MEMBER(64, "bBlurFilter"), rows[3], 1},
                    {KX_MEMBER(65, "bRadialBlur"), rows[4], 1},
                    {KX_MEMBER(66, "bBloom"), rows[5], 1},
                    {KX_MEMBER(67, "bBokeh"), rows[6], 1},
                    {KX_MEMBER(68, "bDOF"), rows[7], 1},
                    {KX_MEMBER(69, "bProjection"), rows[8], 1},
                    {KX_MEMBER(70, "bHaze"), rows[9], 1}},
                   true);
    selectTechnique<0>(draw, "TCombinedFilter", "Default");
    return;
  }
  // At most one type is held here, since a larger count has already returned, so the first hit is
  // the only one. With none held, `only` stays 0 and the switch falls to the copy technique.
  u32 only = 0;
  for (u32 type : kOrder)
    if (held[type]) {
      only = type;
      break;
    }
  switch (only) {
    case uFilter::COMBINE_IMAGE_PLANE: selectTechnique<1>(draw, "TImagePlaneFilter", "Default"); break;
    case uFilter::COMBINE_COLOR_CORRECT: selectTechnique<2>(draw, "TColorCorrectFilter", "Default"); break;
    case uFilter::COMBINE_BLOOM: selectTechnique<4>(draw, "TBloomFilter", "Final"); break;
    case uFilter::COMBINE_PROJECTION: selectTechnique<5>(draw, "TProjectionFilter", "Default"); break;
    case uFilter::COMBINE_BLUR: selectTechnique<6>(draw, "TBlurFilter", "Default"); break;
    case uFilter::COMBINE_HAZE: selectTechnique<8>(draw, "THazeFilter", "Final"); break;
    default: selectTechnique<9>(draw, "TFilter", "Copy"); break;
  }
}
