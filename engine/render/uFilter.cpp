/*
 * Gives post filters their common ground: registration with the render scene for as long as the
 * filter exists, and shared drawing of a textured rectangle over the viewport. drawScreen works
 * out texture coordinates and hands them to drawQuad, which adds the unit square as second
 * coordinates and ends in drawQuad2, where the vertices are written.
 */
#include "engine/render/uFilter.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uFilter, cUnit, KX_DTI_ABSTRACT);

namespace {
struct FilterSites {};
}  // namespace
#define KX_FILTER_HANDLE(site, name) SHADER_HANDLE_HOLDER<FilterSites, site>::get(name)

uFilter::uFilter() {
  setDrawMode(1);
  if (sScene* scene = sScene::get()) scene->registerUnit(this);
}

uFilter::~uFilter() {
  // Without this the scene would be left with a filter that no longer exists.
  if (sScene* scene = sScene::get()) scene->unregisterUnit(this);
}

void uFilter::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("mPriority", this, &uFilter::getPriority, &uFilter::setPriority);
}

void uFilter::drawQuad(cDraw* draw, const f32 r[4], u32 layout) {
  static const f32 kUnit[4] = {0, 0, 1, 1};
  drawQuad2(draw, r, kUnit, layout);
}

void uFilter::drawQuad2(cDraw* draw, const f32 r[4], const f32 s[4], u32 layout) {
  if (!draw) return;
  // Layout 0 stands for "IAFilter", looked up here so that callers need no handle of their own.
  if (!layout) layout = KX_FILTER_HANDLE(0, "IAFilter");
  const sShader* shader = sShader::get();
  const nDraw::InputLayout* il = shader && layout ? shader->getInputLayout(layout) : nullptr;
  // The vertices below fill exactly this much of each.
  if (il && il->getStride() != QUAD_VERTEX_SIZE) return;
  draw->setPrimitiveType(4);
  draw->setInputLayout(layout);
  if (draw->beginDraw()) {
    if (auto* v = static_cast<f32*>(draw->allocVertices(4))) {
      // Strip order: left-top, right-top, left-bottom, right-bottom.
      const f32 quad[4][6] = {{-1, 1, r[0], r[1], s[0], s[1]},
                              {1, 1, r[2], r[1], s[2], s[1]},
                              {-1, -1, r[0], r[3], s[0], s[3]},
                              {1, -1, r[2], r[3], s[2], s[3]}};
      // Four vertices of six floats, 24 bytes apiece, which is the stride tested above; 96 bytes
      // in all.
      std::memcpy(v, quad, sizeof quad);
    }
  }
  draw->endDraw();
}

void uFilter::drawScreen(cDraw* draw, nDraw::Texture* texture) {
  if (!draw || !texture) return;
  const sRender* render = sRender::get();
  const nDraw::Scene* primary = render ? render->getPrimaryScene() : nullptr;
  const f32 h = primary ? f32(primary->getHeight()) : 0.0f;
  const f32 tw = f32(texture->getWidth()), th = f32(texture->getHeight());
  if (tw <= 0 || th <= 0) return;
  const KxRect vp = draw->getViewport();
  // The vertical coordinate counts from the scene's bottom: a full viewport 1080 high over a
  // texture as high gives 1 at the top and 0 at the bottom.
  const f32 r[4] = {f32(vp.left) / tw, (h - f32(vp.top)) / th, f32(vp.right) / tw, (h - f32(vp.bottom)) / th};
  if (const u32 slot = KX_FILTER_HANDLE(1, "tBaseMap")) draw->setTexture(slot, texture);
  drawQuad(draw, r);
}

void uFilter::copySceneBuffer(cDraw* draw, bool flip) {
  if (sRender* render = sRender::get()) render->copyToWorkBuffer(draw, flip);
}
