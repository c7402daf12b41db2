#include "engine/model/sCamera.h"

#include "engine/model/uCamera.h"

#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(sCamera, cSystem, 0);

std::atomic<sCamera*> sCamera::spInstance{nullptr};

sCamera::sCamera() {
  s32 width = 0, height = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&width, &height);
  for (u32 i = 0; i < VIEWPORT_MAX; ++i) {
    mViewport[i].mVisible = i == 0;
    mViewport[i].mRegion = KxRect(0, 0, width, height);
  }
  spInstance.store(this, std::memory_order_release);
}

sCamera::~sCamera() {
  sCamera* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

u32 sCamera::getClearColor() const {
  return u32(mBGColor.a) << 24 | u32(mBGColor.r) << 16 | u32(mBGColor.g) << 8 | mBGColor.b;
}

void sCamera::setClearColor(u32 argb) {
  mBGColor = KxColor(u8(argb >> 16), u8(argb >> 8), u8(argb), u8(argb >> 24));
}

void sCamera::setViewportCamera(u32 index, uCamera* camera) {
  if (index < VIEWPORT_MAX) mViewport[index].mpCamera = camera;
}

uCamera* sCamera::Viewport::getCamera() const { return kxCast<uCamera>(mpCamera.get()); }

u32 sCamera::Viewport::applyCamera(cDraw* draw) {
  const uCamera* camera = getCamera();
  if (!camera || !draw) return 0;
  mViewMatrix = camera->getViewMatrix();
  mProjMatrix = camera->getProjMatrix();
  const f32 distance = (camera->mTarget - camera->mPosition).length();
  draw->setViewProjection(mViewMatrix, mProjMatrix, mRegion, distance);
  return 1;
}

void sCamera::draw(cDraw* draw, void* primaryScene) {
  auto* scene = static_cast<nDraw::Scene*>(primaryScene);
  if (!draw || !scene) return;
  sUnit* units = sUnit::get();
  draw->beginBranch(1, "Primary Scene");
  for (u32 i = 0; i < VIEWPORT_MAX; ++i) {
    Viewport& view = mViewport[i];
    if (!view.mVisible) continue;
    draw->beginBranch(1, "Scene");
    draw->setScene(scene);  // layer 2: the scene's own target
    draw->setViewportIndex(i);
    draw->setViewport(view.mRegion);
    view.applyCamera(draw);
    const f32 colour[4] = {mBGColor.r / 255.0f, mBGColor.g / 255.0f, mBGColor.b / 255.0f, mBGColor.a / 255.0f};
    draw->setDepthStencilMode(0, 0);
    draw->setPriority(0);
    draw->clear(1 | 2 | 4, colour, 0, 1.0f);
    if (units) units->draw(draw);
    // The opaque layers may have drawn into the multisampled target: it is
    // resolved into the scene's own after the last of them, before the
    // later layers draw there and anything samples it. The samples are kept
    // (no discard): the next viewport resolves the whole target again.
    draw->setLayer(nDraw::Scene::LAST_MULTISAMPLE_LAYER);
    draw->setPriority(LAST_PRIORITY);
    nDraw::FrameBuffer* source = scene->resolve(draw, 0);
    // The scene's colour goes to the target of the last layers through the
    // combined filter pass, or as a plain copy when filters are not combined.
    draw->setLayer(9);
    draw->setPriority(0);
    // Cleared first, so that the screen shows the background where no copy
    // can be drawn (a package without the pass).
    if (source != draw->getFrameBuffer()) draw->clear(1, colour, 0, 1.0f);
    if (sRender* render = sRender::get())
      if (source && source->getColorTexture() && source != draw->getFrameBuffer()) {
        u32 technique = SHADER_HANDLE_HOLDER<sCamera, __LINE__>::get("TFilter");
        s32 pass = SHADER_HANDLE_HOLDER<sCamera, __LINE__>::get(technique, "Copy");
        sScene* filters = sScene::get();
        if (filters && scene->getCombineFilter()) {
          // The render scene picks the filters and the one technique applying them.
          draw->pushState(0);
          // A package without the chosen technique keeps the copy.
          if (technique && pass >= 0) draw->setTechnique(technique, u32(pass));
          filters->combineFilters(draw);
          technique = draw->getTechniqueSet();
          pass = s32(draw->getTechniqueIndex());
        }
        if (technique && pass >= 0) render->drawScreenQuad(draw, source->getColorTexture(), false, technique, u32(pass));
        if (filters && scene->getCombineFilter()) draw->popState(0);
      }
    // Not combined, the filters' own passes draw over the layer-9 picture,
    // the scene's own target: it goes to the target of layer 10 after them.
    if (sRender* render = sRender::get(); render && !scene->getCombineFilter()) {
      draw->setLayer(10);
      draw->setPriority(0);
      const nDraw::FrameBuffer* picture = scene->getFrameBuffer(9);
      nDraw::Texture* texture = picture ? picture->getColorTexture() : nullptr;
      if (texture && picture != draw->getFrameBuffer() && texture->getWidth() && texture->getHeight()) {
        const KxRect v = view.mRegion;
        const f32 tw = f32(texture->getWidth()), th = f32(texture->getHeight()), fh = f32(scene->getHeight());
        const f32 rect[4] = {f32(v.left) / tw, (fh - f32(v.top)) / th, f32(v.right) / tw, (fh - f32(v.bottom)) / th};
        render->drawScreenQuad(draw, texture, rect);
      }
    }
    draw->endBranch();
  }
  draw->endBranch();
}
