/*
 * Renders listed units into an off-screen colour and depth target, then draws this unit as an
 * ordinary model. The targets are created in the constructor and live until kill() or destruction,
 * after which the off-screen pass is skipped. Models are drawn first with depth, and primitive
 * units then write only to alpha. Both unit lists and the camera are weak references, so each one
 * is checked again at the moment of use.
 */
#include "engine/model/uRenderTexture.h"

#include <algorithm>

#include "engine/model/sCamera.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sPrimitive.h"

KX_DEFINE_DTI(uRenderTexture, uModel, 0);

namespace {
constexpr u32 kFormatRGBA8 = 1, kFormatDepth16 = 8, kFormatDepth24 = 9, kFormatDepth16Nonlinear = 18;
const KxColor kWhite(255, 255, 255, 255);
constexpr u32 kAlphaOnly = 8;  // the colour-mask bit of alpha

template <class T>
void releaseOne(T*& r) {
  // Clearing the pointer lets releaseTargets() run twice, from kill() and then from the
  // destructor.
  if (r) r->release();
  r = nullptr;
}

// Entries whose unit is gone or neither new nor active leave the list.
void prune(std::vector<cUnitRef<cUnit>>& list) {
  // Walking backwards means an erase shifts only entries that were already checked.
  for (size_t i = list.size(); i-- > 0;) {
    cUnit* u = list[i].get();
    if (!u || !u->isAlive()) list.erase(list.begin() + std::ptrdiff_t(i));
  }
}
}  // namespace

// The nonlinear format is picked only when neither other capability exists. A device with 24-bit
// depth but no depth textures gets kFormatDepth24 in a render buffer.
uRenderTexture::DepthChoice uRenderTexture::chooseDepth(bool depthTexture, bool depth24, bool depthNonlinear) {
  if (depthNonlinear && !depthTexture && !depth24) return {kFormatDepth16Nonlinear, nDraw::TEXMISC_RENDER_BUFFER};
  return {depth24 ? kFormatDepth24 : kFormatDepth16,
          depthTexture ? u32(nDraw::TEXMISC_RENDER_TARGET) : u32(nDraw::TEXMISC_RENDER_BUFFER)};
}

uRenderTexture::uRenderTexture() {
  setDrawView(DRAW_VIEW);
  const cGLDevice* device = cGLDevice::get();
  // Without a device all three capabilities read false, which gives 16-bit depth in a render
  // buffer.
  const DepthChoice depth =
      chooseDepth(device && device->hasCap(GLCAP_DEPTH_TEXTURE), device && device->hasCap(GLCAP_DEPTH24),
                  device && device->hasCap(GLCAP_DEPTH_NONLINEAR));
  mpColorTexture = new nDraw::Texture(mSize, mSize, 1, kFormatRGBA8, nDraw::TEXMISC_RENDER_TARGET, nullptr);
  mpDepthTexture = new nDraw::Texture(mSize, mSize, 1, depth.format, depth.misc, nullptr);
  mpFrameBuffer = new nDraw::FrameBuffer(mpColorTexture, mpDepthTexture, 0, 0);
}

uRenderTexture::~uRenderTexture() { releaseTargets(); }

void uRenderTexture::releaseTargets() {
  releaseOne(mpFrameBuffer);
  releaseOne(mpColorTexture);
  releaseOne(mpDepthTexture);
}

void uRenderTexture::addModel(cUnit* unit) {
  // Duplicates are not filtered: a unit added twice is drawn twice.
  if (unit) mModels.emplace_back(unit);
}

void uRenderTexture::addPrimitive(cUnit* unit) {
  if (unit) mPrimitives.emplace_back(unit);
}

void uRenderTexture::setCamera(uCamera* camera) {
  // Null leaves the current camera in place, so this call cannot clear it.
  if (camera) mpCamera = camera;
}

void uRenderTexture::move() {
  uModel::move();
  prune(mPrimitives);
  prune(mModels);
}

void uRenderTexture::kill() {
  cUnit::kill();
  releaseTargets();
}

void uRenderTexture::draw(cDraw* draw) {
  if (!draw) return;
  // Runs before the model's own draw so that its surface shows this frame's picture; a skipped
  // pass does not stop that draw.
  drawIconRender(draw);
  uModel::draw(draw);
}

bool uRenderTexture::drawIconRender(cDraw* draw) {
  uCamera* camera = mpCamera.get();
  // With no camera set, or once it has been deleted, viewport 0's camera is used.
  if (!camera) {
    sCamera* cameras = sCamera::get();
    const sCamera::Viewport* v = cameras ? cameras->getViewport(0) : nullptr;
    camera = v ? v->getCamera() : nullptr;
  }
  // Without a target or a camera the texture keeps its last picture.
  if (!draw || !mpFrameBuffer || !mpColorTexture || !camera) return false;

  draw->setLayer(2);
  draw->setPriority(0);
  draw->beginBranch(PASS, "iconRender");
  draw->pushState(1);
  draw->setFrameBuffer(mpFrameBuffer);
  u32 w = 0, h = 0;
  mpFrameBuffer->getSize(&w, &h);
  const KxRect whole(0, 0, s32(mpColorTexture->getWidth()), s32(mpColorTexture->getHeight()));
  draw->setViewport(whole);
  draw->setBlendMode(0, kWhite);
  draw->setDepthStencilMode(1, 0);
  draw->setCullMode(0);

  draw->setLayer(1);
  draw->setPriority(0);
  draw->setViewProjection(camera->getViewMatrix(), camera->getProjectionMatrix(), KxRect(0, 0, s32(w), s32(h)),
                          100.0f);
  // Alpha starts at zero, so texels nothing draws on stay transparent.
  const f32 clearColour[4] = {0, 0, 0, 0};
  draw->clear(7, clearColour, 0, 1.0f);

  draw->setLayer(2);
  draw->setPriority(0);
  for (const cUnitRef<cUnit>& ref : mModels) {
    cUnit* u = ref.get();
    const uBaseModel* model = u ? kxCast<uBaseModel>(u) : nullptr;
    // Units that are not base models, or have no model resource yet, are passed over but stay
    // listed.
    if (model && u->isAlive() && model->getModel()) u->draw(draw);
  }

  draw->setLayer(2);
  draw->setPriority(1);
  draw->setDepthStencilMode(0, 0);
  draw->setAlphaBlendMode(1, 1, 0);
  draw->setAlphaTest(true, 1);
  // From here on only alpha can change, so the primitives leave the models' colours intact.
  draw->setColorWriteMask(false, false, false, true);
  bool any = false;
  // Looks for a live unit first, so that an empty list opens no primitive batch.
  for (const cUnitRef<cUnit>& ref : mPrimitives) any |= ref.get() && ref.get()->isAlive();
  if (any) {
    sPrimitive* prims = sPrimitive::get();
    if (prims) prims->beginDraw(draw, nullptr, 0);
    for (const cUnitRef<cUnit>& ref : mPrimitives)
      if (cUnit* u = ref.get(); u && u->isAlive()) u->draw(draw);
    // The batches' blend presets would open the colour channels again.
    if (prims) prims->endDraw(draw, nullptr, 0, kAlphaOnly);
  }

  // State and branch are closed in the reverse order of their opening; the early return above
  // comes before either is opened.
  draw->popState(1);
  draw->endBranch();
  return true;
}
