/*
 * Turns a model resource into draw commands. Setting a model builds one private material instance
 * per material slot, cloned from the material file when there is one and from the model's own
 * templates otherwise. Moving the unit refreshes the world matrix and, from it, the world bounds
 * that culling, sorting and lighting read later, so it has to come before drawing. A draw tests
 * those bounds, writes the per-model constants, then walks the primitives, filtering them by part,
 * LOD and pass and giving them sort keys by depth. The branch mode of the draw context decides
 * which pass is being recorded.
 */
#include "engine/model/uBaseModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uBaseModel, uCoord, 0);

namespace {

// An empty tag for the handle holder. The uses below number their sites 0 to 13 without a repeat,
// even where the name is the same, as with tNoise at 0 and 5, so every use gets its own template
// instantiation.
struct ModelSites {};
#define KX_HANDLE(site, name) SHADER_HANDLE_HOLDER<ModelSites, site>::get(name)
#define KX_MEMBER(site, name) SHADER_HANDLE_HOLDER<ModelSites, site>::getMember(name)

// Passes that light: the primary pass and the colour passes 4-7 of the light bits.
constexpr u32 kLitPasses = 0xf1;
// A bit of the branch mode, not a pass index. It lies outside kLitPasses, so a pure shadow pass
// sets up no ambient light.
constexpr u32 kShadowCastPass = 4;

// Row-vector convention: the translation sits in row 3. The point counts as having w = 1 and the
// matrix's fourth column is ignored, so this suits affine matrices, not projections.
KxVector3 transform(const KxMatrix& m, f32 x, f32 y, f32 z) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

// The sort keys subtract this z, so a point in front of the camera is expected to have a negative
// one: z = -100 counts as distance 100.
f32 viewDepth(const KxMatrix& view, const KxVector3& p) { return transform(view, p.x, p.y, p.z).z; }

// The negated test sends NaN to 0 along with negatives and zero. The upper bound is checked before
// the conversion because converting an out-of-range float to u32 is undefined. With top 0x3fff,
// 20000 gives 16383 and 12.7 gives 12.
u32 clampKey(f32 v, u32 top) {
  if (!(v > 0.0f)) return 0;
  return v >= f32(top) ? top : u32(v);
}

void writeBool(cDraw* draw, u32 buffer, u32 member, bool on) {
  const f32 row[4] = {sScene::intConstant(on ? 1 : 0), 0, 0, 0};
  sScene::writeConstants(draw, buffer, {{member, row, 1}});
}

// createMaterial releases whatever a slot already holds, so a fresh array has to start out with
// null pointers. releaseMaterials frees the block under the same DTI.
void* allocMaterials(u32 count) { return kxClassBlockAlloc(uBaseModel::DTI, u64(count) * sizeof(void*), true); }

}  // namespace

// Every part starts out shown; setModel leaves the mask bits alone, so hidden parts stay hidden
// across a change of model.
uBaseModel::uBaseModel() { std::fill(std::begin(mPartsMask), std::end(mPartsMask), ~0u); }

uBaseModel::~uBaseModel() {
  releaseMaterials();
  if (mpMaterialData) mpMaterialData->release();
  if (mpModel) mpModel->release();
  mpMaterialData = nullptr;
  mpModel = nullptr;
}

void uBaseModel::registerProperties(KxPropertyList* list) {
  uCoord::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpModel", this, "resource", &uBaseModel::getModel, nullptr, &uBaseModel::setModel, nullptr, 0);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpMaterialData", this, "resource", &uBaseModel::getMaterialData, nullptr,
                    &uBaseModel::setMaterialData, nullptr, 0);
  list->addEvent32("AllOn", this, &uBaseModel::setPartsDispAll, 1);
  list->addEvent32("AllOff", this, &uBaseModel::setPartsDispAll, 0);
  list->addArrayAccessor<KX_PROP_BOOL>("PartsDisp", this, &uBaseModel::isPartsDisp, &uBaseModel::getPartsNum,
                                       &uBaseModel::setPartsDisp, &uBaseModel::setPartsNum);
  list->addField<KX_PROP_U32>("mLightGroup", this, &mLightGroup);
  list->addAccessor<KX_PROP_U32>("mLightAttr", this, &uBaseModel::getLightAttr, &uBaseModel::setLightAttr);
  // Exposes just the radius: updateWorldMatrix overwrites x, y and z with the sphere's centre but
  // leaves r as it was set.
  list->addField<KX_PROP_F32>("LightReciver", this, &mLightReceiver.r);
  list->addAccessor<KX_PROP_S32>("mVFCullLevel", this, &uBaseModel::getVFCullLevel, &uBaseModel::setVFCullLevel);
  list->addAccessor<KX_PROP_S32>("mLODType", this, &uBaseModel::getLODType, &uBaseModel::setLODType);
  list->addAccessor<KX_PROP_U32>("mDrawPriority", this, &uBaseModel::getDrawPriority, &uBaseModel::setDrawPriority);
  list->addAccessor<KX_PROP_BOOL>("mFlatTransparency", this, &uBaseModel::isFlatTransparency,
                                  &uBaseModel::setFlatTransparency);
  list->addField<KX_PROP_F32>("mTransparency", this, &mTransparency);
  list->addAccessor<KX_PROP_BOOL>("mDissolveEnable", this, &uBaseModel::getDissolveEnable,
                                  &uBaseModel::setDissolveEnable);
  list->addAccessor<KX_PROP_U32>("mDebugFlags", this, &uBaseModel::getDebugFlags, &uBaseModel::setDebugFlags);
  list->addArrayAccessor<KX_PROP_CLASSREF>("mpMaterials", this, &uBaseModel::getMaterialObject,
                                           &uBaseModel::getMaterialNum, &uBaseModel::setMaterialObject,
                                           &uBaseModel::setMaterialNum, KX_PROP_REFERENCE);
  list->addEvent("Reset All Material", this, &uBaseModel::resetAllMaterials);
}

// ------------------------------------------------------------------ model and materials

void uBaseModel::releaseMaterials() {
  // Slots may be null, since a model can lack a template for a material. Clearing the pointer and
  // the count together lets the other material methods do nothing until a new array exists.
  if (mpMaterials) {
    for (u32 i = 0; i < mMaterialNum; ++i)
      if (mpMaterials[i]) mpMaterials[i]->release();
    kxClassBlockFree(DTI, mpMaterials);
  }
  mpMaterials = nullptr;
  mMaterialNum = 0;
}

// The new model is referenced before the old one is released, in case the old one held the last
// reference to it. The material file may be set before or after the model: without slots its reset
// does nothing, and the slots made here consult it.
void uBaseModel::setModel(rModel* model) {
  if (model == mpModel) return;
  if (model) model->addRef();
  if (mpModel) mpModel->release();
  mpModel = model;
  releaseMaterials();
  mPartsMaskSize = 0;
  if (!model) return;
  u32 largest = 0;
  for (u32 i = 0; i < model->getPartsNum(); ++i) largest = std::max(largest, model->getPartsRecords()[i].number);
  // Size in bytes, in whole 32-bit words, from 4 to 64. A largest part number of 40 gives (40 +
  // 31) / 32 = 2 words, so 8 bytes; a model without parts still gets 4.
  mPartsMaskSize = std::clamp<u32>(4 * ((largest + 31) / 32), 4, 64);
  mpMaterials = static_cast<nDraw::Material**>(allocMaterials(model->mMaterialNum));
  // A failed allocation leaves the count at 0, so loops over the materials don't touch the null
  // array.
  mMaterialNum = mpMaterials ? model->mMaterialNum : 0;
  for (u32 i = 0; i < mMaterialNum; ++i) createMaterial(i);
}

void uBaseModel::setMaterialData(rMaterial* data) {
  if (data == mpMaterialData) return;
  if (data) data->addRef();
  if (mpMaterialData) mpMaterialData->release();
  mpMaterialData = data;
  resetAllMaterials();
}

// Rebuilds one slot, dropping what it held. The slot takes over the new instance's reference,
// hence no addRef here, unlike setMaterial. Cloning keeps updates made through this unit off the
// shared template.
void uBaseModel::createMaterial(u32 index) {
  if (!mpModel || index >= mMaterialNum) return;
  if (mpMaterials[index]) mpMaterials[index]->release();
  mpMaterials[index] = nullptr;
  nDraw::Material* instance = nullptr;
  if (mpMaterialData) {
    const char* name = mpModel->getMaterialName(index);
    const sShader* shader = sShader::get();
    nDraw::Material* found = mpMaterialData->getMaterial(name ? name : "Invalid");
    // The material file answers its null material for a name it lacks.
    if (found && (!shader || found != shader->getNullMaterial()))
      instance = found->clone();
    else
      instance = new nDraw::MaterialNull();
  } else if (nDraw::Material* templ = mpModel->getMaterial(index)) {
    // Without a material file, a missing template leaves the slot null, whereas a name missing
    // from a material file gets a MaterialNull.
    instance = templ->clone();
  }
  mpMaterials[index] = instance;
}

// Instances put in by setMaterial and changes made to the current ones are lost, as every slot is
// built anew from its source.
void uBaseModel::resetAllMaterials() {
  for (u32 i = 0; i < mMaterialNum; ++i) createMaterial(i);
}

nDraw::Material* uBaseModel::getMaterial(u32 index) const {
  return mpMaterials && index < mMaterialNum ? mpMaterials[index] : nullptr;
}

// The slot takes its own reference and the caller keeps its own. Null empties the slot, and its
// primitives are then drawn with a null material.
void uBaseModel::setMaterial(nDraw::Material* material, u32 index) {
  if (!mpMaterials || index >= mMaterialNum || mpMaterials[index] == material) return;
  if (material) material->addRef();
  if (mpMaterials[index]) mpMaterials[index]->release();
  mpMaterials[index] = material;
}

KxObject* uBaseModel::getMaterialObject(u32 index) const { return getMaterial(index); }
void uBaseModel::setMaterialObject(KxObject* object, u32 index) { setMaterial(kxCast<nDraw::Material>(object), index); }

void uBaseModel::updateMaterial() {
  if (!mpModel) return;
  for (u32 i = 0; i < mMaterialNum; ++i)
    if (mpMaterials[i]) mpMaterials[i]->update(getDeltaTime());
}

// ------------------------------------------------------------------ parts

void uBaseModel::setPartsDispAll(u32 on) { std::fill(std::begin(mPartsMask), std::end(mPartsMask), on ? ~0u : 0u); }

// Word n / 32, bit n % 32: part 37 is bit 5 of word 1. A number beyond PARTS_MAX counts as hidden,
// so primitives carrying one are skipped.
bool uBaseModel::isPartsDisp(u32 n) const { return n < PARTS_MAX && ((mPartsMask[n >> 5] >> (n & 31)) & 1); }

void uBaseModel::setPartsDisp(bool on, u32 n) {
  if (n >= PARTS_MAX) return;
  if (on)
    mPartsMask[n >> 5] |= 1u << (n & 31);
  else
    mPartsMask[n >> 5] &= ~(1u << (n & 31));
}

// ------------------------------------------------------------------ transform and bounds

void uBaseModel::move() {
  // The local matrix must be current before the world matrix is built from it.
  updateLocalMatrix();
  updateWorldMatrix();
}

void uBaseModel::updateWorldMatrix() {
  uCoord::updateWorldMatrix();
  const KxMatrix& w = mWorldMatrix;
  bool identity = true;
  // Exact comparison without tolerance: slight rounding in the rotation or scale already makes the
  // matrix count as non-identity. The translation row is judged separately below, so a model that
  // is merely moved keeps the identity mark.
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) identity = identity && w.m[r][c] == (r == c ? 1.0f : 0.0f);
  setFlagBits(10, 2, identity ? 0 : 3);
  const bool moved = !(w.m[3][0] == 0.0f && w.m[3][1] == 0.0f && w.m[3][2] == 0.0f && w.m[3][3] == 1.0f);
  setFlagBits(12, 1, moved ? 1 : 0);
  if (!mpModel) return;
  const KxVector4& s = mpModel->getBoundingSphere();
  const KxVector3 centre = transform(w, s.x, s.y, s.z);
  // The largest axis scale keeps the sphere around a model stretched unevenly: radius 3 with scale
  // (1, 2, 1) becomes 6.
  mWorldSphere = KxSphere{centre.x, centre.y, centre.z, s.w * std::max(mScale.x, std::max(mScale.y, mScale.z))};
  const KxVector4& lo = mpModel->getBoxMin();
  const KxVector4& hi = mpModel->getBoxMax();
  const KxVector3 boxCentre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  // The box is the world matrix moved to the box's centre, with half sizes in model space. The
  // matrix rows already carry the scale, so scaling the extent too would count it twice. For x
  // from -1 to 3 the centre is 1 and the extent 2.
  mWorldBox = w;
  const KxVector3 c = transform(w, boxCentre.x, boxCentre.y, boxCentre.z);
  mWorldBox.m[3][0] = c.x, mWorldBox.m[3][1] = c.y, mWorldBox.m[3][2] = c.z, mWorldBox.m[3][3] = 1.0f;
  mWorldBoxExtent = KxVector3{hi.x - boxCentre.x, hi.y - boxCentre.y, hi.z - boxCentre.z};
  mLightReceiver.x = centre.x, mLightReceiver.y = centre.y, mLightReceiver.z = centre.z;
}

// Answers with the sphere of the last updateWorldMatrix; either output may be null. Attached
// models reach it through getSortPosition.
bool uBaseModel::getBoundingSphere(KxVector3* centre, f32* radius) {
  if (!mpModel) return false;
  if (centre) *centre = KxVector3{mWorldSphere.x, mWorldSphere.y, mWorldSphere.z};
  if (radius) *radius = mWorldSphere.r;
  return true;
}

// The part of the path after the last backslash. The result points into the path string itself, so
// it must not be kept beyond the model's life.
const char* uBaseModel::getName() const {
  if (!mpModel) return uCoord::getName();
  const char* path = mpModel->getPath();
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// A negative result makes draw skip the model. Level 0 answers 63 untested. Otherwise the cheap
// sphere test comes first and the box refines results from 1 up other than 63. Level 1 can still
// reject, but reports a positive result as plain 63.
s32 uBaseModel::testVisibility(const cDraw* draw) const {
  const s32 level = getVFCullLevel();
  if (level == 0) return 63;
  s32 r = draw->testFrustumSphere(KxVector3{mWorldSphere.x, mWorldSphere.y, mWorldSphere.z}, mWorldSphere.r);
  if (r >= 1 && r != 63) r = draw->testFrustumBox(mWorldBox, mWorldBoxExtent, r);
  if (r >= 1 && level == 1) return 63;
  return r;
}

// Sorts an attached model by the sphere of the topmost unit of its parent chain, so that units
// hanging from one root share a depth instead of changing order among themselves. When the root
// has no bounds, the model's own sphere serves.
KxVector3 uBaseModel::getSortPosition() {
  uCoord* root = getParent();
  if (root) {
    while (uCoord* up = root->getParent()) root = up;
    KxVector3 centre;
    f32 radius = 0;
    if (root->getBoundingSphere(&centre, &radius)) return centre;
  }
  return KxVector3{mWorldSphere.x, mWorldSphere.y, mWorldSphere.z};
}

// The result is a bit mask to test against a primitive's LOD mask. A type of 0 or more is used as
// that mask directly, not as a level index. Otherwise distance decides: with limits 10 and 50,
// distance 30 gives 2 and 60 gives 4. Fractions are cut first, so 10.9 still gives 1.
u32 uBaseModel::chooseLODMask(const KxVector3& camera, const KxVector3& position) const {
  const s32 type = getLODType();
  if (type >= 0) return u32(type);
  const s64 distance = s64((camera - position).length());
  if (mpModel && distance > mpModel->getLODDistance(1)) return 4;
  if (mpModel && distance > mpModel->getLODDistance(0)) return 2;
  return 1;
}

// ------------------------------------------------------------------ draw

void uBaseModel::draw(cDraw* draw) {
  if (!draw || !mpModel || mTransparency == 0.0f) return;
  const s32 mask = testVisibility(draw);
  if (mask < 0) return;
  const KxVector3 position = getSortPosition();
  setupDrawConstants(draw);
  const u32 pass = draw->getBranchMode();
  // A half-transparent model is recorded twice, first under the flat transparency mode. The mode
  // must be put back before the second call, because recordPrimitives picks primitives by it and
  // later units share the context.
  if (isFlatTransparency() && (pass & 1) && mTransparency > 0.0f && mTransparency < 1.0f) {
    draw->setBranchMode(PASS_FLAT_TRANSPARENCY);
    drawPrimitives(draw, mpModel, mpMaterials, position, mask);
    draw->setBranchMode(pass);
  }
  drawPrimitives(draw, mpModel, mpMaterials, position, mask);
  // The noise texture and the switch live in the shared context, so leaving them on would make the
  // next model dissolve as well.
  if (getDissolveEnable()) {
    draw->setTexture(KX_HANDLE(0, "tNoise"), nullptr);
    writeBool(draw, KX_HANDLE(1, "CBDissolve"), KX_MEMBER(2, "bDissolveEnable"), false);
  }
}

void uBaseModel::setupDrawConstants(cDraw* draw) {
  const u32 pass = draw->getBranchMode();
  // The first three rows of the transposed world matrix.
  f32 rows[12];
  // Rows and columns swap, which puts the translation in the fourth component of each row: m[3][0]
  // lands in rows[3], m[3][1] in rows[7].
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) rows[r * 4 + c] = mWorldMatrix.m[c][r];
  sScene::writeConstants(draw, KX_HANDLE(3, "CBWorld"), {{KX_MEMBER(4, "fWorld"), rows, 3}});
  draw->setTransparency(mTransparency);
  sScene* scene = sScene::get();
  if (getDissolveEnable() && !(pass & kShadowCastPass)) {
    draw->setTexture(KX_HANDLE(5, "tNoise"), scene ? scene->getNoiseTexture() : nullptr);
    writeBool(draw, KX_HANDLE(6, "CBDissolve"), KX_MEMBER(7, "bDissolveEnable"), true);
  }
  if ((pass & kLitPasses) && scene) {
    // Bit 2 takes the ambient light at the parent's receiver, so an attached model matches what it
    // hangs from. With no parent of this class, its own receiver is used.
    const uBaseModel* parent = (getLightAttr() & 2) ? kxCast<uBaseModel>(getParent()) : nullptr;
    scene->setupAmbient(draw, mLightGroup, parent ? parent->mLightReceiver : mLightReceiver);
  }
  writeBool(draw, KX_HANDLE(8, "CBMaterialShadowReceive"), KX_MEMBER(9, "bShadowReceive"),
            pass == 1 && (getDrawMode() & 2));
}

// Lights the given sphere, which is the whole model's or one primitive's. Bit 8 of the light
// attributes opts the model out of dynamic lights even when the quality setting allows them.
void uBaseModel::setupLighting(cDraw* draw, const KxSphere& sphere) const {
  sScene* scene = sScene::get();
  if (!scene) return;
  const bool dynamic = !(getLightAttr() & 8) && (scene->getVisualQuality() & sScene::QUALITY_DYNAMIC_PRIMARY);
  scene->setupLighting(draw, mLightGroup, std::min<u32>(getLightNum(), sScene::MAX_LIGHTS), sphere, dynamic);
}

// This class records nothing in a shadow pass and ignores the visibility mask that draw passes in.
void uBaseModel::drawPrimitives(cDraw* draw, rModel* model, nDraw::Material** materials, const KxVector3& position,
                                s32) {
  if (draw->getBranchMode() & kShadowCastPass) return;
  recordPrimitives(draw, model, materials, position, nullptr);
}

void uBaseModel::recordPrimitives(cDraw* draw, rModel* model, nDraw::Material** materials, const KxVector3& position,
                                  PrimitiveHook* hook) {
  const u32 pass = draw->getBranchMode();
  if (!model) return;
  const cGLDevice* device = cGLDevice::get();
  // In OpenGL a vertex array object also holds the index buffer binding, so this path sets neither
  // buffer itself. Missing any one condition falls back to binding buffers by hand.
  const bool arrays = (pass & kLitPasses) && device && device->hasCap(GLCAP_VERTEX_ARRAY_OBJECT) &&
                      (model->getAttr() & cResource::ATTR_NATIVE) && model->hasDrawObjects();
  if (!arrays) {
    draw->setVertexArray(nullptr);  // one left bound would take the buffers' place
    draw->setIndexBuffer(model->getIndexBuffer());
  }

  const f32 z = viewDepth(draw->getViewMatrix(), position);
  const f32 d = f32(mDepthOffset);
  const u32 lod = chooseLODMask(draw->getCameraPos(), position);
  // Draw priority fills the top 8 bits and distance the lower 24. At z = -100 with radius 5 and
  // priority 2, the key is 0x02000069, so nearer models get smaller keys.
  const u32 opaqueKey = (mDrawPriority << 24) | clampKey(mWorldSphere.r - z, 0xffffff);
  const u32 depthKey = clampKey(d - z + mWorldSphere.r, 0x3fff);
  // Reversed, so farther models get smaller keys. Distance 105 gives (0x3fff - 105) * 4096 =
  // 0x3f96000. The low 12 bits stay free for the primitive's own priority, and the clamp to 0x3fff
  // keeps the subtraction from going below 0.
  const u32 transparentBase = 0x3fff000 - depthKey * 4096;

  const bool perPrimitiveLight = (getLightAttr() & 1) && (pass & kLitPasses);
  if (!perPrimitiveLight) setupLighting(draw, mWorldSphere);
  const bool receiveMode = (getDrawMode() & 2) != 0;
  // Must match the value setupDrawConstants wrote, as the loop writes the constant again only when
  // a primitive wants something different.
  bool shadowReceive = pass == 1 && receiveMode;
  // Squared length of the longest matrix row, which is the largest scale in the world matrix. A
  // row (0, 3, 0) gives 9, and its root 3 enlarges the box radius used for per-primitive lighting.
  f32 scaleSq = 0;
  for (u32 r = 0; r < 3; ++r) {
    const f32* row = mWorldMatrix.m[r];
    scaleSq = std::max(scaleSq, row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
  }

  const rModel::Primitive* primitives = model->getPrimitives();
  u32 currentMaterial = ~0u;
  bool materialSet = false;
  s32 vertexColor = -1;
  for (u32 i = 0; i < model->mPrimitiveNum; ++i) {
    const rModel::Primitive& p = primitives[i];
    if (!p.isDrawn() || !isPartsDisp(p.getPartsNo()) || !(p.getLODMask() & lod) || !(p.getPassMask() & pass)) continue;
    // The hook runs before any state is set for the primitive, so one it refuses costs no material
    // change.
    if (hook && !hook->bind(draw, &p)) continue;
    const u32 materialNo = p.getMaterialNo();
    nDraw::Material* material = materials && materialNo < mMaterialNum ? materials[materialNo] : nullptr;
    // Neighbouring primitives with the same number share one set-up. The first one always differs
    // from ~0u unless it carries that number, and each setMaterial is closed by endMaterial, here
    // or after the loop.
    if (materialNo != currentMaterial) {
      if (materialSet) draw->endMaterial();
      draw->setMaterial(material);
      materialSet = true;
      currentMaterial = materialNo;
      vertexColor = -1;  // the material's set-up may have bound its own
    }
    onDrawPrimitive(draw, material, &p);
    if (pass == 1) {
      const bool wanted = receiveMode && p.isShadowReceiver();
      if (wanted != shadowReceive) {
        writeBool(draw, KX_HANDLE(10, "CBMaterialShadowReceive"), KX_MEMBER(11, "bShadowReceive"), wanted);
        shadowReceive = wanted;
      }
    }
    // The same value again would only make a new constant block.
    if (s32(p.hasVertexColor()) != vertexColor) {
      vertexColor = p.hasVertexColor();
      writeBool(draw, KX_HANDLE(12, "CBMaterialVertexColor"), KX_MEMBER(13, "bVertexColor"), p.hasVertexColor());
    }
    draw->setInputLayout(p.vertexFormat);
    draw->setPrimitiveType(p.getTopology());
    if (arrays)
      draw->setVertexArray(model->getDrawObject(i));
    else
      draw->setVertexBuffer(model->getVertexBuffer(), p.vertexOffset);
    setupDrawPriority(draw, &p, opaqueKey, transparentBase);
    // setupDrawPriority has to run first: this adds the primitive's priority to the 27 bits read
    // back from the sort word it has just set.
    draw->setPriority(getPrimitivePriority(&p) + (u32(draw->getSortWord() >> 5) & 0x7ffffff));
    if (perPrimitiveLight && p.pBoxes) {
      const rModel::Box& box = p.pBoxes[0];
      const KxVector3 c = transform(mWorldMatrix, box.centre[0], box.centre[1], box.centre[2]);
      setupLighting(draw, KxSphere{c.x, c.y, c.z, box.radius * std::sqrt(scaleSq)});
    }
    // endDraw is called even when beginDraw declines, so the pair stays balanced.
    if (draw->beginDraw()) draw->drawIndexed(p.indexCount, p.firstIndex, p.baseVertex);
    draw->endDraw();
  }
  if (materialSet) draw->endMaterial();
  // An index buffer bound later would otherwise be recorded into the vertex array left bound here.
  if (arrays) draw->setVertexArray(nullptr);
}

// The untyped pointer must be an rModel::Primitive. Layers 4 and 5 use the reversed, far-first
// key; other layers take the opaque key unchanged.
void uBaseModel::setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) {
  const auto& p = *static_cast<const rModel::Primitive*>(primitive);
  const u32 layer = draw->getLayer();
  u32 priority = opaqueKey;
  if (layer == 4 || layer == 5) {
    if (p.isDepthSorted() && p.pBoxes) {
      // Such a primitive sorts by its own box centre rather than the model's depth, so pieces of
      // one model can interleave with others. With offset 0 and view z -50 the key is 0x3fcd000
      // plus its priority, which stays inside its depth step while below 4096.
      const KxVector3 c = transform(mWorldMatrix, p.pBoxes[0].centre[0], p.pBoxes[0].centre[1], p.pBoxes[0].centre[2]);
      const f32 v = viewDepth(draw->getViewMatrix(), c);
      priority = p.getPriority() + 0x3fff000 - clampKey(f32(mDepthOffset) - v, 0x3fff) * 4096;
    } else {
      priority = transparentBase + p.getPriority();
    }
  }
  draw->setPriority(priority);
}
