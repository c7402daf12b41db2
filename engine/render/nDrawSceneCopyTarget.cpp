#include "engine/render/nDrawSceneCopyTarget.h"

#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

namespace nDraw {

namespace {
struct CopySites {};
}  // namespace
#define KX_HANDLE(site, name) SHADER_HANDLE_HOLDER<CopySites, site>::get(name)

SceneCopyTarget::SceneCopyTarget() {
  mpTexture = new Texture(SIZE, SIZE, 1, 1, 2u, nullptr);
  if (mpTexture) mpFrameBuffer = new FrameBuffer(mpTexture, nullptr, 0, 0);
}

SceneCopyTarget::~SceneCopyTarget() {
  if (mpFrameBuffer) mpFrameBuffer->release();
  if (mpTexture) mpTexture->release();
}

void SceneCopyTarget::draw(cDraw* draw) const {
  const u32 distortion = KX_HANDLE(0, "tDistortionMap");
  if (!draw->getScene() || !mpFrameBuffer) {
    const sScene* scene = sScene::get();
    if (Texture* white = scene ? scene->getWhiteTexture() : nullptr)
      if (distortion) draw->setTexture(distortion, white);
    return;
  }
  draw->pushState(0);
  draw->setLayer(LAYER);
  draw->setPriority(0);
  draw->setAlphaTest(false, 0);
  draw->setFrameBuffer(mpFrameBuffer);
  draw->setViewport(KxRect{0, 0, s32(SIZE), s32(SIZE)});
  const f32 black[4] = {0, 0, 0, 1};
  draw->clear(1, black, 0, 1.0f);
  const u32 layout = KX_HANDLE(1, "IASystemCopy");
  const u32 set = KX_HANDLE(2, "TSystem");
  const s32 copy = SHADER_HANDLE_HOLDER<CopySites, 3>::get(set, "Copy");
  draw->setTechnique(set, u32(copy));
  const sRender* render = sRender::get();
  const Scene* primary = render && render->getScene() ? render->getScene() : draw->getScene();
  const FrameBuffer* source = primary ? primary->getFrameBuffer(6) : nullptr;
  if (const u32 base = KX_HANDLE(4, "tBaseMap"))
    draw->setTexture(base, source ? source->getColorTexture() : nullptr);
  draw->setBlendMode(0, KxColor(255, 255, 255, 255));
  draw->setCullMode(0);
  draw->setDepthStencilMode(0, 0);
  // The copy's first row is the screen's top one.
  sRender::writeScreenQuad(draw, layout, true);
  draw->popState(0);
  if (distortion) draw->setTexture(distortion, mpTexture);
}

}  // namespace nDraw
