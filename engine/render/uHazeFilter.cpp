/*
 * Redraws the scene's picture through a grid of triangles, with a noise table, a scrolling offset
 * and an optional mask handed to the shader. The constructor builds the noise, a texture for the
 * result and the grid; move advances the offset. If the scene combines its filters, draw renders
 * into that texture and setShaderParam binds it for the combined pass. Otherwise draw copies the
 * picture to the work buffer and renders straight into layer 9.
 */
#include "engine/render/uHazeFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRandom.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uHazeFilter, uFilter, 0);

namespace {
struct HazeSites {};
template <int Site>
u32 handle(const char* name) {
  return SHADER_HANDLE_HOLDER<HazeSites, Site>::get(name);
}
template <int Site>
u32 member(const char* name) {
  return SHADER_HANDLE_HOLDER<HazeSites, Site>::getMember(name);
}
// Takes Site for the set and Site + 1 for the technique, which is why draw uses 1 and 3 and its
// next handle is 5.
template <int Site>
bool selectTechnique(cDraw* draw, const char* name) {
  const u32 set = handle<Site>("THazeFilter");
  const s32 t = set ? SHADER_HANDLE_HOLDER<HazeSites, Site + 1>::get(set, name) : -1;
  if (t < 0) return false;
  draw->setTechnique(set, u32(t));
  return true;
}
const KxColor kWhite(255, 255, 255, 255);
const f32 kOpaqueBlack[4] = {0, 0, 0, 1};

// Ten values by orientation (1 to 4), combined and not.
const f32 kRotation[4][2][10] = {
    {{1, 0, 0, 1, 1, -1, 0, 1, 0, -1}, {1, 0, 0, 1, 1, -1, 0, 0, 0, 1}},
    {{0, 1, -1, 0, 1, 0, -1, 0, 1, 0}, {0, 1, -1, 0, 0, 0, 1, 0, 1, 0}},
    {{-1, 0, 0, -1, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, -1, 0, 1, 0, 1, 0, -1}},
    {{0, -1, 1, 0, 0, 0, 1, 1, -1, 0}, {0, -1, 1, 0, 1, 0, -1, 1, -1, 0}},
};
}  // namespace

uHazeFilter::uHazeFilter() {
  setPriority(20000);
  setCombineType(COMBINE_HAZE);
  // From the class's allocator where the memory system has one.
  if (KxAllocator* a = DTI.getAllocator()) mpNoise = static_cast<f32*>(a->allocate(NOISE_BYTES, 16));
  // Remembers which way the table was obtained, because the destructor has to give it back the
  // same way.
  mNoiseAllocated = mpNoise != nullptr;
  if (!mpNoise) mpNoise = new f32[NOISE_BYTES / 4];
  buildNoise(mpNoise);
  const sRender* render = sRender::get();
  if (const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr) {
    const cGLDevice* device = cGLDevice::get();
    // A negative size cast to u32 would turn into a huge one, hence the max with 0. A texture
    // limit of 0 means no limit to getTextureSide.
    createObjects(u32(std::max(primary->getWidth(), 0)), u32(std::max(primary->getHeight(), 0)),
                  device ? u32(std::max(device->getMaxTextureSize(), 0)) : 0);
  }
}

uHazeFilter::~uHazeFilter() {
  for (nDraw::Resource* r : {static_cast<nDraw::Resource*>(mpVertexBuffer), static_cast<nDraw::Resource*>(mpIndexBuffer)})
    if (r) r->release();
  // Drops the reference that setAlphaMap took.
  setAlphaMap(nullptr);
  if (mpSceneTex) mpSceneTex->release();
  if (mpSceneFrameBuffer) mpSceneFrameBuffer->release();
  if (mNoiseAllocated) {
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpNoise);
  } else {
    delete[] mpNoise;
  }
}

void uHazeFilter::registerProperties(KxPropertyList* list) {
  uFilter::registerProperties(list);
  list->addField<KX_PROP_FLOAT2>("mHazeMapScale", this, &mHazeMapScale);
  list->addField<KX_PROP_FLOAT2>("mHazeMapOffset", this, &mHazeMapOffset);
  list->addField<KX_PROP_FLOAT2>("mHazeSpeed", this, &mHazeSpeed);
  list->addField<KX_PROP_FLOAT2>("mHazeScale", this, &mHazeScale);
  list->addField<KX_PROP_F32>("mHazeBias", this, &mHazeBias);
  // Goes through setAlphaMap so that the reference counts follow a change of texture.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpAlphaMap", this, "resource", &uHazeFilter::getAlphaMap, nullptr, &uHazeFilter::setAlphaMap,
                    nullptr, 0);
  list->addField<KX_PROP_VECTOR2>("mAlphaMapOffset", this, &mAlphaMapOffset);
  list->addField<KX_PROP_VECTOR2>("mAlphaMapScale", this, &mAlphaMapScale);
  list->addField<KX_PROP_CLASSREF>("mpSceneTex", this, &mpSceneTex, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_COLOR>("mHazeColor", this, &mHazeColor);
}

void uHazeFilter::setAlphaMap(rTexture* texture) {
  // Setting the same texture again must stop here: releasing it first could destroy it before the
  // addRef below.
  if (texture == mpAlphaMap) return;
  if (mpAlphaMap) mpAlphaMap->release();
  mpAlphaMap = texture;
  if (texture) texture->addRef();
}

// Doubles from 1 until the side or the texture limit is reached, with 16 as the least: 1080 gives
// 2048, or 1024 under a limit of 1024, and 0 gives 16. The bound of 2^30 keeps the doubling from
// overflowing to 0 and looping without end.
u32 uHazeFilter::getTextureSide(u32 side, u32 maxTexture) {
  u32 e = 1;
  while (e < side && (maxTexture == 0 || e < maxTexture) && e < (1u << 30)) e *= 2;
  return e < 16 ? 16 : e;
}

void uHazeFilter::buildNoise(f32 out[NOISE_SIDE * NOISE_SIDE * 4]) {
  // A fixed seed, so each filter gets the same table.
  KxRandom random(NOISE_SEED);
  f32 value[NOISE_SIDE * NOISE_SIDE];
  for (f32& v : value) v = f32(random.getU32()) * (1.0f / 4294967296.0f);
  // Indices wrap at the sides, which lets the table tile without a seam.
  auto at = [&](u32 row, u32 column) { return value[(row % NOISE_SIDE) * NOISE_SIDE + column % NOISE_SIDE]; };
  for (u32 row = 0; row < NOISE_SIDE; ++row)
    for (u32 column = 0; column < NOISE_SIDE; ++column) {
      f32* e = &out[(row * NOISE_SIDE + column) * 4];
      // The first two values are the differences between the neighbours on either side, across and
      // then down: a right value of 0.7 and a left one of 0.2 give 0.5. Adding NOISE_SIDE - 1 in
      // place of subtracting 1 keeps the unsigned index from going below 0 and reaches the last
      // column from column 0.
      e[0] = at(row, column + 1) - at(row, column + NOISE_SIDE - 1);
      e[1] = at(row + 1, column) - at(row + NOISE_SIDE - 1, column);
      e[2] = at(row, column);
      e[3] = 0;
    }
}

bool uHazeFilter::getGrid(u32 w, u32 h, u32* columns, u32* rows) {
  *columns = w / CELL_SIZE;
  *rows = h / CELL_SIZE;
  // Under a cell there is no grid (2 / columns); over 16-bit indices it is refused.
  if (*columns == 0 || *rows == 0 || u64(*columns + 1) * (*rows + 1) > MAX_GRID_VERTICES) *columns = *rows = 0;
  // Both counts are cleared together, so testing one is enough.
  return *columns != 0;
}

void uHazeFilter::createObjects(u32 w, u32 h, u32 maxTexture) {
  mSceneSize[0] = w;
  mSceneSize[1] = h;
  mpSceneTex = new nDraw::Texture(getTextureSide(w, maxTexture), getTextureSide(h, maxTexture), 1, 1, 2, nullptr);
  mpSceneFrameBuffer = new nDraw::FrameBuffer(mpSceneTex, nullptr, 0, 0);
  u32 columns = 0, rows = 0;
  // The texture exists by now but the grid does not; draw tests the buffers and counts before it
  // does anything.
  if (!getGrid(w, h, &columns, &rows)) return;
  mColumns = columns;
  mRows = rows;
  std::vector<f32> vertices(size_t(columns + 1) * (rows + 1) * 2);
  for (u32 r = 0; r <= rows; ++r)
    for (u32 c = 0; c <= columns; ++c) {
      f32* v = &vertices[(size_t(r) * (columns + 1) + c) * 2];
      // Positions run from -32767 to 32767 over the screen: with 4 columns, column 1 lies at -0.5
      // * 32767 = -16383.5.
      v[0] = (-1 + 2.0f * f32(c) / f32(columns)) * 32767;
      v[1] = (-1 + 2.0f * f32(r) / f32(rows)) * 32767;
    }
  std::vector<u16> indices(size_t(columns) * rows * 6);
  for (u32 r = 0, i = 0; r < rows; ++r)
    for (u32 c = 0; c < columns; ++c) {
      const u32 m = r * (columns + 1) + c;
      // Two triangles that share the diagonal from m + 1 to m + columns + 1. With 4 columns the
      // first cell is 0, 1, 5 and 5, 1, 6. The narrowing to u16 below relies on the vertex limit
      // in getGrid.
      const u32 cell[6] = {m, m + 1, m + columns + 1, m + columns + 1, m + 1, m + columns + 2};
      for (u32 k : cell) indices[i++] = u16(k);
    }
  mpVertexBuffer = new nDraw::VertexBuffer(u32(vertices.size() * 4), nDraw::USAGE_DYNAMIC, vertices.data());
  mpIndexBuffer = new nDraw::IndexBuffer(u32(indices.size() * 2), nDraw::USAGE_DYNAMIC, indices.data());
}

void uHazeFilter::move() {
  for (u32 i = 0; i < 2; ++i) {
    const f32 x = mHazeMapOffset.v[i] + mHazeSpeed.v[i] * getDeltaTime();
    // Keeps the fraction alone, so the offset stays small and loses no precision over a long run.
    // floor rounds down, so a negative speed wraps too: -0.25 becomes 0.75.
    mHazeMapOffset.v[i] = x - std::floor(x);
  }
}

void uHazeFilter::setShaderParam(cDraw* draw) {
  if (!draw) return;
  // The texture holds what draw rendered in the combined case, so draw has to come first for the
  // picture to be this frame's.
  if (const u32 slot = handle<0>("tHazeMap")) draw->setTexture(slot, mpSceneTex);
}

void uHazeFilter::draw(cDraw* draw) {
  nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
  if (!scene || !mpVertexBuffer || !mpIndexBuffer || mColumns == 0 || mRows == 0) return;
  const sShader* shader = sShader::get();
  const sRender* render = sRender::get();
  const bool combined = render && render->getSceneCombineFilter();
  draw->pushState(0);
  draw->setLayer(9);
  draw->setPriority(getPriority());
  const KxRect vp = draw->getViewport();
  const f32 H = f32(scene->getHeight());

  nDraw::Texture* source = nullptr;
  if (combined) {
    const nDraw::FrameBuffer* layer6 = scene->getFrameBuffer(6);
    source = layer6 ? layer6->getColorTexture() : nullptr;
  } else {
    // Unmirrored: the coordinates below take the copy the way the combined
    // road takes the scene's own texture.
    copySceneBuffer(draw, false);
    const nDraw::FrameBuffer* work = render ? render->getWorkBuffer() : nullptr;
    source = work ? work->getColorTexture() : nullptr;
  }
  // An empty source would make the divisions by its width and height below fail. As on the other
  // early returns after the push, the state is popped first.
  if (!source || !source->getWidth() || !source->getHeight()) {
    draw->popState(0);
    return;
  }
  if (combined) {
    if (!mpSceneTex || !mpSceneFrameBuffer) {
      draw->popState(0);
      return;
    }
    draw->setFrameBuffer(mpSceneFrameBuffer);
    // The whole power-of-two texture is filled whatever the scene's shape, which is why the
    // combined coordinates below have a plain scale of 1.
    draw->setViewport(KxRect(0, 0, s32(mpSceneTex->getWidth()), s32(mpSceneTex->getHeight())));
    draw->clear(1, kOpaqueBlack, 0, 1.0f);
    draw->setBlendMode(0, kWhite);
  } else {
    nDraw::FrameBuffer* target = scene->getFrameBuffer(9);
    if (!target) {
      draw->popState(0);
      return;
    }
    draw->setFrameBuffer(target);
    draw->setViewport(vp);
    draw->setBlendMode(1, kWhite);
  }
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  draw->setAlphaTest(false, 0);

  nDraw::Texture* mask = mpAlphaMap ? mpAlphaMap->getTexture() : nullptr;
  // Noted before the white texture takes the mask's place, since the technique depends on a real
  // mask being set.
  const bool masked = mask != nullptr;
  if (!mask)
    if (const sScene* s = sScene::get()) mask = s->getWhiteTexture();
  const bool selected = masked ? selectTechnique<1>(draw, "AM") : selectTechnique<3>(draw, "Default");
  if (const u32 slot = handle<5>("tHazeTempMap")) draw->setTexture(slot, mask);
  draw->setInputLayout(handle<6>("IAHaze"));
  draw->setPrimitiveType(3);
  draw->setVertexBuffer(mpVertexBuffer, 0);
  draw->setIndexBuffer(mpIndexBuffer);
  if (const u32 slot = handle<7>("tBaseMap")) draw->setTexture(slot, source);

  const f32 sw = f32(source->getWidth()), sh = f32(source->getHeight());
  const f32 l = f32(vp.left), t = f32(vp.top), r = f32(vp.right), b = f32(vp.bottom);
  if (const u32 cb = handle<8>("CBHaze"); cb && shader) {
    if (auto* m = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      auto row2 = [](f32 x, f32 y) { return std::array<f32, 4>{x, y, 0, 0}; };
      const auto mapScale = row2(mHazeMapScale.v[0], mHazeMapScale.v[1]);
      const auto mapOffset = row2(mHazeMapOffset.v[0], mHazeMapOffset.v[1]);
      const auto scale = row2(mHazeScale.v[0], mHazeScale.v[1]);
      const auto bias = row2(mHazeBias, 0);
      const f32 colour[4] = {mHazeColor.r / 255.0f, mHazeColor.g / 255.0f, mHazeColor.b / 255.0f, mHazeColor.a / 255.0f};
      // Maps the grid to the viewport's part of the source. A viewport of 1280 by 720 in a work
      // texture of 2048 by 1024, with a scene height of 720, gives scale 0.625, -0.703 and offset
      // 0, 0.703: the vertical coordinate runs downwards from the offset.
      const auto uvScale = combined ? row2(1, -1) : row2((r - l) / sw, -(b - t) / sh);
      const auto uvOffset = combined ? row2(0, 1) : row2(l / sw, (H - t) / sh);
      const auto alphaOffset = row2(-mAlphaMapOffset.x, mAlphaMapOffset.y);
      // A scale near 0 would send the reciprocal to infinity, so below 0.001 it is held at just
      // under 1000; 0.5 gives 2.
      auto inverse = [](f32 v) { return std::fabs(v) < 0.001f ? 999.99994f : 1 / v; };
      const auto alphaScale = row2(inverse(mAlphaMapScale.x), inverse(mAlphaMapScale.y));
      const sMain* main = sMain::get();
      const u32 o = main ? main->getDeviceOrientation() : 1;
      f32 rotation[40] = {};
      // Guards the table index. Another orientation leaves the ten rows at 0; without a main
      // system it counts as 1.
      if (o >= 1 && o <= 4)
        for (u32 i = 0; i < 10; ++i) rotation[i * 4] = kRotation[o - 1][combined ? 0 : 1][i];
      cDraw::writeMember(m, floats, member<9>("fHazeMapScale"), mapScale.data(), 1);
      cDraw::writeMember(m, floats, member<10>("fHazeMapOffset"), mapOffset.data(), 1);
      cDraw::writeMember(m, floats, member<11>("fHazeScale"), scale.data(), 1);
      cDraw::writeMember(m, floats, member<12>("fHazeBias"), bias.data(), 1);
      cDraw::writeMember(m, floats, member<13>("fHazeColor"), colour, 1);
      cDraw::writeMember(m, floats, member<14>("fHazeUVScale"), uvScale.data(), 1);
      cDraw::writeMember(m, floats, member<15>("fHazeUVOffset"), uvOffset.data(), 1);
      cDraw::writeMember(m, floats, member<16>("fAlphaMapOffset"), alphaOffset.data(), 1);
      cDraw::writeMember(m, floats, member<17>("fAlphaMapScale"), alphaScale.data(), 1);
      cDraw::writeMember(m, floats, member<18>("fHazeRotParam"), rotation, 10);
    }
    draw->unmapConstantBuffer(cb);
  }
  // The table is copied into the frame: a recorded frame may run after the filter is gone.
  if (const u32 cb = handle<19>("CBHazeMap"); cb && shader && mpNoise) {
    if (auto* m = static_cast<f32*>(draw->mapConstantBuffer(cb, true))) {
      const u32 floats = shader->getConstantBufferSize(cb);
      // The size is counted in floats. The smaller of buffer and table is copied, so neither is
      // overrun.
      std::memcpy(m, mpNoise, std::min<u32>(floats, NOISE_BYTES / 4) * 4);
    }
    draw->unmapConstantBuffer(cb);
  }
  // Six indices a cell, so a grid of 4 by 3 draws 72. Without a technique nothing is drawn, yet
  // endDraw and popState still run.
  if (selected && draw->beginDraw()) draw->drawIndexed(mColumns * mRows * 6, 0, 0);
  draw->endDraw();
  draw->popState(0);
}
