/*
 * Animates and draws a water surface. move() turns position, angles and scale into the world
 * matrix and bounding sphere and advances the scroll and wave phases; draw() packs that state into
 * shader constants, chooses textures with fallbacks and records the model's primitives. Changes to
 * the transform reach the screen only through the next move(), because draw() reads the stored
 * matrix and sphere.
 */
#include "engine/model/uWater.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRandom.h"
#include "engine/framework/sMain.h"
#include "engine/model/rModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uWater, cUnit, 0);
KX_DEFINE_DTI_NAMED(uWater::Wave, "uWater::Wave", KxObject, 0);

namespace {
// Separates this file's Site numbers from the same numbers used elsewhere; within the file each
// shader name keeps its own.
struct WaterSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<WaterSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<WaterSites, Site>::getMember(name);
}
const KxColor kWhite(255, 255, 255, 255);
constexpr f32 kDegree = 0.017453294f;

// A zero length, scale or frame rate stands still instead of dividing.
f32 reciprocal(f32 v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// The remainder of division by 1, with the dividend's sign.
f32 fract(f32 v) { return std::fmod(v, 1.0f); }

// Maps bytes to the range 0 to 1, so 64 becomes about 0.251.
void colourRow(const KxColor& c, f32 out[4]) {
  out[0] = c.r / 255.0f;
  out[1] = c.g / 255.0f;
  out[2] = c.b / 255.0f;
  out[3] = c.a / 255.0f;
}

// The field owns one reference to what it holds. The new value is referenced before the old one is
// released, assigning the same pointer changes no count, and null just lets go. Callers keep their
// own reference.
template <class R>
void takeResource(R*& field, R* value) {
  if (value == field) return;
  if (value) value->addRef();
  if (field) field->release();
  field = value;
}

// Checks the class before the static_cast, which would not notice a wrong one; null and foreign
// classes both give null.
template <class R>
R* resourceOf(cResource* resource) {
  return resource && resource->getDTI()->isKindOf(&R::DTI) ? static_cast<R*>(resource) : nullptr;
}
}  // namespace

// ------------------------------------------------------------------ wave

uWater::Wave::Wave() {
  // Starts each wave at a random point of its cycle so that several waves do not run in step. The
  // 32-bit number is scaled to 0 to 1 in double precision, which holds it exactly, and then to a
  // full turn: 0x80000000 gives half of it, pi.
  mPhase = f32(f64(gKxRandom.getU32()) * (1.0 / 4294967296.0) * f64(TWO_PI));
}

// mPhase is not listed, so it stays running state and is not exposed as a property.
void uWater::Wave::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
  list->addField<KX_PROP_F32>("mDirection", this, &mDirection);
  list->addField<KX_PROP_F32>("mWaveLength", this, &mWaveLength);
  list->addField<KX_PROP_F32>("mAmplitude", this, &mAmplitude);
  list->addField<KX_PROP_F32>("mAngularVelocity", this, &mAngularVelocity);
}

// ------------------------------------------------------------------ unit

uWater::uWater() { setDrawMode(1); }

uWater::~uWater() {
  // The class is spelled out because nullptr alone does not let the compiler deduce R.
  takeResource<rModel>(mpModel, nullptr);
  takeResource<rTexture>(mpEnvMap, nullptr);
  takeResource<rTexture>(mpDetailMap, nullptr);
  takeResource<rTexture>(mpDetailMap2, nullptr);
}

void uWater::setModel(rModel* model) { takeResource(mpModel, model); }
void uWater::setEnvMap(rTexture* texture) { takeResource(mpEnvMap, texture); }
void uWater::setDetailMap(rTexture* texture) { takeResource(mpDetailMap, texture); }
void uWater::setDetailMap2(rTexture* texture) { takeResource(mpDetailMap2, texture); }
void uWater::setModelProp(cResource* resource) { setModel(resourceOf<rModel>(resource)); }
void uWater::setEnvMapProp(cResource* resource) { setEnvMap(resourceOf<rTexture>(resource)); }
void uWater::setDetailMapProp(cResource* resource) { setDetailMap(resourceOf<rTexture>(resource)); }
void uWater::setDetailMap2Prop(cResource* resource) { setDetailMap2(resourceOf<rTexture>(resource)); }

void uWater::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  // Resource properties use the cResource setters, which check the class, so a property can never
  // place a texture in the model field.
  auto resource = [&](const char* name, auto getter, auto setter) {
    if (KxProperty* p = list->newProperty()) p->initAccessor(name, this, "resource", getter, nullptr, setter, nullptr, 0);
  };
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  list->addField<KX_PROP_VECTOR3>("mAngle", this, &mAngle);
  list->addField<KX_PROP_VECTOR3>("mScale", this, &mScale);
  resource("mpModel", &uWater::getModel, &uWater::setModelProp);
  list->addField<KX_PROP_BOOL>("mOceanWaveEnable", this, &mOceanWaveEnable);
  list->addField<KX_PROP_F32>("mOceanWaveFactor", this, &mOceanWaveFactor);
  list->addArray<KX_PROP_CLASS>("mOceanWave", this, &mOceanWave[0], WAVE_NUM);
  resource("mpEnvMap", &uWater::getEnvMap, &uWater::setEnvMapProp);
  list->addField<KX_PROP_VECTOR4>("mReflectionColor", this, &mReflectionColor);
  list->addField<KX_PROP_U32>("mDetailCoordinate", this, &mDetailCoordinate);
  resource("mpDetailMap", &uWater::getDetailMap, &uWater::setDetailMapProp);
  list->addField<KX_PROP_F32>("mDetailHeight", this, &mDetailHeight);
  list->addField<KX_PROP_FLOAT2>("mDetailSpeed", this, &mDetailSpeed);
  list->addField<KX_PROP_F32>("mDetailScale", this, &mDetailScale);
  resource("mpDetailMap2", &uWater::getDetailMap2, &uWater::setDetailMap2Prop);
  list->addField<KX_PROP_F32>("mDetailHeight2", this, &mDetailHeight2);
  list->addField<KX_PROP_FLOAT2>("mDetailSpeed2", this, &mDetailSpeed2);
  list->addField<KX_PROP_F32>("mDetailScale2", this, &mDetailScale2);
  list->addField<KX_PROP_COLOR>("mWaterColor", this, &mWaterColor);
  list->addField<KX_PROP_COLOR>("mShallowColor", this, &mShallowColor);
  list->addField<KX_PROP_COLOR>("mDeepColor", this, &mDeepColor);
  list->addField<KX_PROP_F32>("mFresnelExp", this, &mFresnelExp);
  list->addField<KX_PROP_F32>("mFresnelBias", this, &mFresnelBias);
  list->addField<KX_PROP_F32>("mFresnelFactor", this, &mFresnelFactor);
}

// Only the position moves; the world matrix and sphere follow at the next move().
void uWater::shiftOrigin(const KxVector3& offset, const KxVector3&) { mPos = mPos + offset; }

void uWater::move() {
  // Row vectors: scale, then the turns about z, x and y, then the position.
  const f32 cz = std::cos(mAngle.z), sz = std::sin(mAngle.z);
  const f32 cx = std::cos(mAngle.x), sx = std::sin(mAngle.x);
  const f32 cy = std::cos(mAngle.y), sy = std::sin(mAngle.y);
  const KxMatrix scale(mScale.x, 0, 0, 0, 0, mScale.y, 0, 0, 0, 0, mScale.z, 0, 0, 0, 0, 1);
  const KxMatrix rz(cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  const KxMatrix rx(1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1);
  const KxMatrix ry(cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1);
  // The angles apply in the order z, x, y; reordering the factors would turn existing placements
  // differently.
  mWorldMatrix = scale * rz * rx * ry;
  // The translation is written after the product, so neither scale nor rotation affects it.
  mWorldMatrix.m[3][0] = mPos.x;
  mWorldMatrix.m[3][1] = mPos.y;
  mWorldMatrix.m[3][2] = mPos.z;

  // Without a model the previous sphere stays.
  if (mpModel) {
    const KxVector4& s = mpModel->getBoundingSphere();
    mSphereCentre = mWorldMatrix.transformCoord(KxVector3(s.x, s.y, s.z));
    // Uses the largest scale so that an unevenly scaled model still fits: radius 10 with scale (1,
    // 2, 3) gives 30.
    mSphereRadius = s.w * std::max({mScale.x, mScale.y, mScale.z});
  }

  const f32 dt = getDeltaTime();
  for (u32 i = 0; i < 2; ++i) {
    // Wrapping keeps the phase small, so its precision does not fade as time passes. The sign
    // follows the direction: 0.9 plus 0.2 wraps to about 0.1, and -0.9 minus 0.2 to about -0.1.
    mDetailPhase.v[i] = fract(mDetailPhase.v[i] + dt * mDetailSpeed.v[i]);
    mDetailPhase2.v[i] = fract(mDetailPhase2.v[i] + dt * mDetailSpeed2.v[i]);
  }

  const sMain* main = sMain::get();
  // Dividing by the frame rate turns the delta into seconds for the waves, while the detail scroll
  // above uses it undivided. With a delta of 1 at 30 frames per second, the default velocity of
  // one turn per second advances a wave by about 0.209 radians, a full cycle in 30 frames. A rate
  // of zero halts the waves.
  const f32 perFrame = dt * reciprocal(main ? main->getFps() : 30.0f);
  for (Wave& w : mOceanWave) w.mPhase = std::fmod(w.mPhase + perFrame * w.mAngularVelocity, TWO_PI);
}

void uWater::computeConstants(Constants* c) const {
  *c = Constants{};
  // A true float, 1 or 0, unlike waveEnable below, which carries an integer's bits. Any nonzero
  // mDetailCoordinate gives 0.
  c->detailWorldCoordinate[0] = mDetailCoordinate == 0 ? 1.0f : 0.0f;
  // Both maps share one row: the first map's scroll in the first two floats, the second's in the
  // last two.
  c->detailPhase[0] = mDetailPhase.v[0];
  c->detailPhase[1] = mDetailPhase.v[1];
  c->detailPhase[2] = mDetailPhase2.v[0];
  c->detailPhase[3] = mDetailPhase2.v[1];
  // Sent as a reciprocal so that the shader can multiply: 100 becomes 0.01.
  c->detailScale[0] = reciprocal(mDetailScale);
  c->detailScale[1] = reciprocal(mDetailScale2);
  c->detailHeight[0] = mDetailHeight;
  c->detailHeight[1] = mDetailHeight2;
  colourRow(mWaterColor, c->waterColor);
  colourRow(mShallowColor, c->shallowColor);
  colourRow(mDeepColor, c->deepColor);
  c->reflectionColor[0] = mReflectionColor.x;
  c->reflectionColor[1] = mReflectionColor.y;
  c->reflectionColor[2] = mReflectionColor.z;
  c->reflectionColor[3] = mReflectionColor.w;
  c->fresnel[0] = mFresnelExp;
  c->fresnel[1] = mFresnelBias;
  c->fresnel[2] = mFresnelFactor;
  c->waveEnable[0] = sScene::intConstant(mOceanWaveEnable ? 1 : 0);
  c->wavePeakFactor[0] = mOceanWaveFactor;
  for (u32 i = 0; i < WAVE_NUM; ++i) {
    const Wave& w = mOceanWave[i];
    if (!w.mEnable) {
      // A disabled wave keeps zero amplitude, direction and phase from the initial clear; only its
      // reciprocal length is set, to a harmless 1.
      c->waveParam[i][1] = 1.0f;
      continue;
    }
    const f32 d = w.mDirection * kDegree;
    // The direction lies in the xz plane: 0 degrees points along +x and 90 degrees along -z. The y
    // component stays zero.
    c->waveDirection[i][0] = std::cos(d);
    c->waveDirection[i][2] = -std::sin(d);
    c->waveParam[i][0] = w.mAmplitude;
    c->waveParam[i][1] = reciprocal(w.mWaveLength);
    c->waveParam[i][2] = w.mPhase;
  }
}

// Transposes while copying, so each row can be multiplied with (x, y, z, 1) as a dot product and
// the translation sits in the fourth float. The dropped fourth column is the constant 0, 0, 0, 1.
void uWater::computeWorldRows(f32 rows[3][4]) const {
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) rows[r][c] = mWorldMatrix.m[c][r];
}

void uWater::draw(cDraw* draw) {
  const u32 mode = getDrawMode();
  // Every bit of the draw mode must be present in the branch mode, so the default mode 1 draws
  // only in branches with bit 1, and mode 0 hides the surface.
  if (!draw || !mpModel || !mode || (draw->getBranchMode() & mode) != mode) return;
  sScene* scene = sScene::get();

  // An unset environment map uses the scene's default cube map and unset detail maps its white
  // texture; without a scene these fallbacks are null.
  nDraw::Texture* cube = mpEnvMap ? mpEnvMap->getTexture() : (scene ? scene->getDefaultCubeMap() : nullptr);
  nDraw::Texture* fallback = scene ? scene->getWhiteTexture() : nullptr;
  nDraw::Texture* detail = mpDetailMap ? mpDetailMap->getTexture() : fallback;
  nDraw::Texture* detail2 = mpDetailMap2 ? mpDetailMap2->getTexture() : fallback;
  if (const u32 t = handle<0>("tCubeMap")) draw->setTexture(t, cube);
  if (const u32 t = handle<1>("tWaterDetailMap")) draw->setTexture(t, detail);
  if (const u32 t = handle<2>("tWaterDetailMap2")) draw->setTexture(t, detail2);

  Constants c;
  computeConstants(&c);
  const u32 cbWater = handle<3>("CBWater");
  const u32 world = member<4>("fWaterDetailWorldCoordinate"), phase = member<5>("fWaterDetailPhase"),
            detailScale = member<6>("fWaterDetailScale"), height = member<7>("fWaterDetailHeight"),
            colour = member<8>("fWaterColor"), shallow = member<9>("fWaterShallowColor"),
            deep = member<10>("fWaterDeepColor"), reflection = member<11>("fWaterReflectionColor"),
            fresnel = member<12>("fWaterFresnel"), enable = member<13>("bWaterOceanWaveEnable"),
            peak = member<14>("fWaterOceanWavePeakFactor"), direction = member<15>("fWaterOcenaWavedDirection"),
            param = member<16>("fWaterOceanWaveParam");
  // Without ocean waves the two wave members keep what the buffer holds.
  const u32 waveRows = mOceanWaveEnable ? WAVE_NUM : 0;
  // The wave enable flag and peak factor are written even when the waves are off, so the flag
  // always reflects the current setting. The two wave arrays then pass member 0 with no rows.
  sScene::writeConstants(draw, cbWater,
                         {{world, c.detailWorldCoordinate, 1},
                          {phase, c.detailPhase, 1},
                          {detailScale, c.detailScale, 1},
                          {height, c.detailHeight, 1},
                          {colour, c.waterColor, 1},
                          {shallow, c.shallowColor, 1},
                          {deep, c.deepColor, 1},
                          {reflection, c.reflectionColor, 1},
                          {fresnel, c.fresnel, 1},
                          {enable, c.waveEnable, 1},
                          {peak, c.wavePeakFactor, 1},
                          {waveRows ? direction : 0, &c.waveDirection[0][0], waveRows},
                          {waveRows ? param : 0, &c.waveParam[0][0], waveRows}});
  f32 rows[3][4];
  computeWorldRows(rows);
  sScene::writeConstants(draw, handle<17>("CBWorld"), {{member<18>("fWorld"), &rows[0][0], 3}});

  const u32 set = handle<19>("TWater");
  const s32 technique = set ? SHADER_HANDLE_HOLDER<WaterSites, 20>::get(set, "Default") : -1;
  if (technique < 0) return;
  draw->setTechnique(set, u32(technique));

  // Only a full alpha of 255 takes the first path; 254 already goes to layer 5 with blend mode 1.
  if (mWaterColor.a == 255) {
    draw->setLayer(2);
    draw->setBlendMode(0, kWhite);
  } else {
    draw->setLayer(5);
    draw->setBlendMode(1, kWhite);
  }
  draw->setCullMode(1);
  draw->setDepthStencilMode(1, 0);
  if (scene) scene->setupFog(draw, true);
  recordPrimitives(draw);
}

// Relies on draw() having checked mpModel, which is used here without a test.
void uWater::recordPrimitives(cDraw* draw) {
  draw->setVertexArray(nullptr);
  draw->setIndexBuffer(mpModel->getIndexBuffer());
  const KxVector3 viewCentre = draw->getViewMatrix().transformCoord(mSphereCentre);
  // With the view looking along -z, this is the depth of the sphere's far side: a centre at z -500
  // with radius 100 gives 600.
  const f32 key = mSphereRadius - viewCentre.z;
  // Converting NaN or an out-of-range float to an integer is undefined, so NaN and infinities
  // become 0 and the rest is held between 0 and 2^24 - 1, up to which a float represents every
  // integer exactly.
  const f32 clamped = std::isfinite(key) ? std::clamp(key, 0.0f, 16777215.0f) : 0.0f;
  draw->setPriority(u32(s32(clamped)));
  const rModel::Primitive* prims = mpModel->getPrimitives();
  // A model without a primitive table records no draws.
  for (u32 i = 0; prims && i < mpModel->mPrimitiveNum; ++i) {
    const rModel::Primitive& p = prims[i];
    draw->setInputLayout(p.vertexFormat);
    draw->setPrimitiveType(p.getTopology());
    draw->setVertexBuffer(mpModel->getVertexBuffer(), p.vertexOffset);
    if (draw->beginDraw()) draw->drawIndexed(p.indexCount, p.firstIndex, p.baseVertex);
    // Called for each primitive, whether or not beginDraw() let the indexed draw through.
    draw->endDraw();
  }
}
