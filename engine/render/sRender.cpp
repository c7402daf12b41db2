/*
 * Game code records draw commands on one thread while the main thread plays them back through GL
 * one frame later. Two command lists alternate between the threads, and four vertex and index
 * buffer pairs rotate behind them. beginFrame, update and waitFrameExecuted form the game thread's
 * frame; executeFrame is the main thread's side, and events tie the two together at the start, the
 * end of recording and the end of execution. Released objects wait in a deferred array until the
 * executed frame number has passed the frame that last used them. GL releases queued in mRing are
 * carried out when the main thread drains it.
 */
#include "engine/render/sRender.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawResource.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "platform/ios/NativeBridge.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sRender, cSystem, 0);

std::atomic<sRender*> sRender::spInstance{nullptr};
std::atomic<s32> sRender::sRecordingFrame{0};
// Starts below the first recorded frame: an object marked 0 is not below -1 and stays.
std::atomic<s32> sRender::sExecutedFrame{-1};

sRender::sRender() : sRender(Setup{}) {}

sRender::sRender(const Setup& setup) : mSetup(setup) {
  for (NativeEvent& e : mEvent) nativeEventInit(&e, false);
  nativeMutexInit(&mDrainMutex);
  spInstance.store(this, std::memory_order_release);
  mOwnLock = true;
  mCreatorThread = pthread_self();

  // At least one slot, so that an allocation of zero bytes is never asked for. If the allocation
  // fails the capacity becomes 0, and the first deferRelease tries again through
  // growDeferredLocked.
  mDeferredCapacity = setup.deferredReleaseCapacity ? setup.deferredReleaseCapacity : 1;
  if (KxAllocator* a = DTI.getAllocator())
    mpDeferred = static_cast<nDraw::Resource**>(a->allocate(u64(mDeferredCapacity) * sizeof(void*), 16));
  if (!mpDeferred) mDeferredCapacity = 0;
  // Half of the command memory for each list, rounded down to 16 bytes. With 1048576 bytes,
  // 1048576 / 32 = 32768, so a list gets 524288 bytes and 32768 * 2 / 7 = 9362 tags of 16 bytes.
  mCommandMemoryPerList = setup.commandMemory / 32 * 16;
  mCommandCapacity = (setup.commandMemory / 32) * 2 / 7;
  if (KxAllocator* a = DTI.getAllocator())
    for (int i = 0; i < 2; ++i) {
      mpCommandMemory[i] = static_cast<u8*>(a->allocate(mCommandMemoryPerList, 16));
      mpTags[i] = a->allocate(u64(mCommandCapacity) * 16, 16);
    }
  mCommandSource.init(mpCommandMemory[0], mpCommandMemory[0] ? mCommandMemoryPerList : 0);

  sRecordingFrame.store(mRecordedFrames.load(), std::memory_order_release);
  sExecutedFrame.store(mExecutedFrames.load(), std::memory_order_release);

  // The device is set up once, on this (the main) thread with the view's context current.
  mDevice.probe();
  cGLDevice::setCurrent(&mDevice);
  mStateCache.init(getGLAllocator());
  cGLStateCache::setCurrent(&mStateCache);
  mBackBuffer.create();
  readBackBufferSize();
  mCombineFilter.store(setup.combineFilter != 0);
  mStencilBuffer.store(setup.stencilBuffer != 0);
  mMsaaType.store(setup.msaaType);
  // One vertex and one index buffer for each of the four frames in flight.
  mVertexBudget = setup.vertexMemory / 64 * 16;
  // A quarter of the configured size, rounded down to 16 bytes: 1000 / 64 = 15, so 1000 bytes give
  // four budgets of 240.
  mIndexBudget = setup.indexMemory / 64 * 16;
  for (int i = 0; i < 4; ++i) {
    mpFrameVertex[i] = new nDraw::VertexBuffer(mVertexBudget, nDraw::USAGE_DYNAMIC, nullptr);
    mpFrameIndex[i] = new nDraw::IndexBuffer(mIndexBudget, nDraw::USAGE_DYNAMIC, nullptr);
  }
  buildMainTargets();
  mMaxAniso.store(mDevice.getMaxAnisotropy(), std::memory_order_release);
  mRing.drain();
  sResource::setSyncFunc(&sRender::syncFromResources);
  // Comes last: executeFrame returns at once until the device is ready, so it finds the targets
  // and frame buffers built.
  mDeviceReady.store(true, std::memory_order_release);
}

void sRender::syncFromResources() {
  // GL runs on the main thread only; elsewhere the next tick drains.
  if (sRender* render = get())
    if (render->isRenderThread()) render->syncResources();
}

void sRender::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  // Accessors rather than plain fields where a write has a consequence, such as asking for a
  // target rebuild or clamping the value.
  list->addAccessor<KX_PROP_U32>("PresentInterval", this, &sRender::getPresentInterval, &sRender::setPresentInterval,
                                 KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_BOOL>("CombineFilter", this, &sRender::getSceneCombineFilter,
                                  &sRender::setSceneCombineFilter);
  list->addAccessor<KX_PROP_BOOL>("StencilBuffer", this, &sRender::getStencilBuffer, &sRender::setStencilBuffer);
  list->addAccessor<KX_PROP_U32>("MSAA Type", this, &sRender::getSceneMSAAType, &sRender::setSceneMSAAType);
  list->addField<KX_PROP_BOOL>("mEnableFXAA", this, &mEnableFXAA);
  list->addAccessor<KX_PROP_F32>("mMaxAniso", this, &sRender::getMaxAniso, &sRender::setMaxAniso);
  list->addField<KX_PROP_CLASSREF>("mpPrimaryScene", this, &mpScene, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
}

// exchange returns the former value, so writing the same setting again costs no rebuild. The
// targets are not touched here: beginFrame sees the flag and rebuilds them on the game thread.
void sRender::setSceneCombineFilter(bool on) {
  if (mCombineFilter.exchange(on, std::memory_order_acq_rel) != on) mRebuild.store(true, std::memory_order_release);
}

void sRender::setStencilBuffer(bool on) {
  if (mStencilBuffer.exchange(on, std::memory_order_acq_rel) != on) mRebuild.store(true, std::memory_order_release);
}

void sRender::setSceneMSAAType(u32 type) {
  if (mMsaaType.exchange(type, std::memory_order_acq_rel) != type) mRebuild.store(true, std::memory_order_release);
}

void sRender::setMaxAniso(f32 value) {
  // The upper limit is at least 1 even if the device reports less. With a limit of 16, 0.5 becomes
  // 1, 4 stays 4 and 32 becomes 16.
  const f32 top = mDevice.getMaxAnisotropy() > 1.0f ? mDevice.getMaxAnisotropy() : 1.0f;
  // NaN compares false both ways and ends at 1.
  mMaxAniso.store(value >= 1.0f ? (value <= top ? value : top) : 1.0f, std::memory_order_release);
}

void sRender::readBackBufferSize() {
  s32 width = 0, height = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&width, &height);
  // One missing dimension discards both, so width and height come from the same source.
  if (width <= 0 || height <= 0) {
    width = mBackBuffer.getStorageWidth();
    height = mBackBuffer.getStorageHeight();
  }
  mBackBufferWidth.store(width, std::memory_order_release);
  mBackBufferHeight.store(height, std::memory_order_release);
}

void sRender::buildMainTargets() {
  // The size is copied here and holds until the next rebuild, while the back buffer size may
  // change in between.
  mScreenWidth = getBackBufferWidth();
  mScreenHeight = getBackBufferHeight();
  mpScene = new nDraw::Scene({mScreenWidth, mScreenHeight, s32(getSceneMSAAType()), KxColor(64, 64, 64, 255),
                              u8(getSceneCombineFilter()), u8(getStencilBuffer())});
  // Without a positive size only the scene is made. The copy targets stay null, and
  // copyToSystemTarget and copyToWorkBuffer then do nothing.
  if (mScreenWidth > 0 && mScreenHeight > 0) {
    mpSystemCopyTexture = new nDraw::Texture(u32(mScreenWidth), u32(mScreenHeight), 1, 2, 0, nullptr);
    if (mpSystemCopyTexture) mpSystemCopyFrameBuffer = new nDraw::FrameBuffer(mpSystemCopyTexture, nullptr, 0, 0);
    mpWorkTexture = new nDraw::Texture(u32(mScreenWidth), u32(mScreenHeight), 1, 2, 0, nullptr);
    if (mpWorkTexture) mpWorkFrameBuffer = new nDraw::FrameBuffer(mpWorkTexture, nullptr, 0, 0);
  }
}

void sRender::releaseMainTargets() {
  // Released through their reference counts: a frame still in flight keeps them.
  if (mpSystemCopyFrameBuffer) mpSystemCopyFrameBuffer->release();
  if (mpSystemCopyTexture) mpSystemCopyTexture->release();
  if (mpWorkFrameBuffer) mpWorkFrameBuffer->release();
  if (mpWorkTexture) mpWorkTexture->release();
  // The pointers must be cleared: buildMainTargets assigns the copy targets only for a positive
  // size, and the copy methods test them for null.
  mpWorkFrameBuffer = nullptr;
  mpWorkTexture = nullptr;
  if (mpScene) mpScene->release();
  mpSystemCopyFrameBuffer = nullptr;
  mpSystemCopyTexture = nullptr;
  mpScene = nullptr;
}

sRender::~sRender() {
  mDeviceReady.store(false, std::memory_order_release);
  sResource::setSyncFunc(nullptr);
  if (mPoolsLocked) unlockFramePools();
  for (int i = 0; i < 4; ++i) {
    delete mpFrameVertex[i];  // no frame runs any more
    delete mpFrameIndex[i];
    mpFrameVertex[i] = nullptr;
    mpFrameIndex[i] = nullptr;
  }
  releaseMainTargets();
  // Pending deletions run with an advancing frame number until none remain.
  while (mDeferredCount) {
    // Each pass moves the executed frame on by one. With it at 5, an object marked 7 goes in the
    // third pass, when the number reaches 8. A destructor may defer further objects, so the loop
    // tests the count again.
    sExecutedFrame.fetch_add(1, std::memory_order_acq_rel);
    deleteReleasedObjects();
    mRing.drain();
  }
  mRing.drain();
  mExecutor.releaseDisplayBuffer();
  mBackBuffer.destroy();
  if (KxAllocator* a = DTI.getAllocator())
    for (int i = 0; i < 2; ++i) {
      if (mpCommandMemory[i]) a->free(mpCommandMemory[i]);
      if (mpTags[i]) a->free(mpTags[i]);
    }
  if (mpDeferred)
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpDeferred);
  mpDeferred = nullptr;
  // Cleared only if this object's cache is still the current one, so that another one set since
  // then stays in place.
  if (cGLStateCache::get() == &mStateCache) cGLStateCache::setCurrent(nullptr);
  if (cGLDevice::get() == &mDevice) cGLDevice::setCurrent(nullptr);
  kxReleaseInstance(spInstance, this);
  nativeMutexTerm(&mDrainMutex);
  for (NativeEvent& e : mEvent) nativeEventTerm(&e);
}

bool sRender::isJobPoolThread() {
  sMain* main = sMain::get();
  // Index -1 means the calling thread is not one of the job threads. Without an sMain the answer
  // is false.
  return main && main->getJobThreadIndex() != -1;
}

// ------------------------------------------------------------------ game thread

void sRender::lockFramePools() {
  // unlockFramePools finds the same buffers through this index, so it must not change while the
  // pools are locked. update advances it only after unlocking.
  const s32 ring = getRecordingRing() & 3;
  nDraw::VertexBuffer* vb = mpFrameVertex[ring];
  nDraw::IndexBuffer* ib = mpFrameIndex[ring];
  mpVertexBase = vb ? vb->lock(nDraw::LOCK_WRITE, 0) : nullptr;
  mpIndexBase = ib ? ib->lock(nDraw::LOCK_WRITE, 0) : nullptr;
  // A missing buffer or failed lock gives a source of size 0, so there is no room to hand out
  // instead of a null base with a size.
  mVertexSource.init(mpVertexBase, mpVertexBase ? mVertexBudget : 0);
  mIndexSource.init(mpIndexBase, mpIndexBase ? mIndexBudget : 0);
  const u32 frame = u32(sRecordingFrame.load(std::memory_order_acquire));
  // Marks both buffers as used by the frame being recorded, the number takeExecutedLocked compares
  // for deferred objects.
  if (vb) vb->setRefFrame(frame);
  if (ib) ib->setRefFrame(frame);
  mPoolsLocked = true;
}

void sRender::unlockFramePools() {
  // Lets update unlock in both of its branches without checking first.
  if (!mPoolsLocked) return;
  const s32 ring = getRecordingRing() & 3;
  const u32 vertexUsed = mVertexSource.getUsed(), indexUsed = mIndexSource.getUsed();
  // Only the part in use is handed over, never more than the budget: 5000 used of 4096 unlocks
  // 4096.
  if (nDraw::VertexBuffer* vb = mpFrameVertex[ring]) vb->unlock(vertexUsed < mVertexBudget ? vertexUsed : mVertexBudget);
  if (nDraw::IndexBuffer* ib = mpFrameIndex[ring]) ib->unlock(indexUsed < mIndexBudget ? indexUsed : mIndexBudget);
  mpVertexBase = mpIndexBase = nullptr;
  mPoolsLocked = false;
}

void sRender::beginFrame() {
  // The flag is taken before the work starts, so a setting changed during the rebuild raises it
  // again and is picked up in the next frame.
  if (mRebuild.exchange(false, std::memory_order_acq_rel)) {
    // The main thread waits for this frame's start: it touches neither the
    // targets nor the indices now.
    if (mPoolsLocked) unlockFramePools();
    releaseMainTargets();
    buildMainTargets();
    mRecordingList.store(0, std::memory_order_release);
    // -1 means there is nothing to execute, so the list that was recorded with the old targets is
    // dropped. This frame records list 0 and executes none; flipExecution then moves to 0, and the
    // next frame executes list 0 while list 1 is recorded.
    mExecutionList.store(-1, std::memory_order_release);
  }
  const s32 list = getRecordingList();
  // Starting over at the front is possible because this list was executed in the frame before, and
  // waitFrameExecuted has since returned.
  mCommandSource.init(mpCommandMemory[list], mpCommandMemory[list] ? mCommandMemoryPerList : 0);
  // Must be stored before the pools are locked, since lockFramePools marks the buffers with this
  // number.
  sRecordingFrame.store(mRecordedFrames.load(std::memory_order_acquire), std::memory_order_release);
  // The frame pools stay locked from here to the end of the recording pass,
  // so that draws before the pass find memory too.
  if (!mPoolsLocked) lockFramePools();
  mRecording.store(true, std::memory_order_release);
  // Signalled last: from here on executeFrame reads the execution index, which a rebuild above may
  // have reset.
  nativeEventSet(&mEvent[E_FRAME_STARTED]);
}

namespace {
// Sizes in bytes. Without them a 3D frame that fills its pools would leave nothing for
// recordOverlay or for the quad of recordSystemCopy, and the finished picture could not be copied
// out.
constexpr u32 kVertexReserve = 32u << 10;
constexpr u32 kIndexReserve = 8u << 10;
constexpr u32 kCommandReserve = 16u << 10;
}  // namespace

// Records one frame, and must run between beginFrame and waitFrameExecuted. With no scene it still
// flips the indices and signals the end, because executeFrame waits for that without a time limit.
void sRender::update() {
  const s32 list = getRecordingList();
  if (nDraw::Scene* scene = mpScene) {
    // 1. This frame's pools, with reserves held back for the overlay.
    if (!mPoolsLocked) lockFramePools();
    mVertexSource.holdBack(kVertexReserve);
    mIndexSource.holdBack(kIndexReserve);
    mCommandSource.holdBack(kCommandReserve);
    // 2. and 3.
    sScene* renderScene = sScene::get();
    if (renderScene) renderScene->selectEnvironmentMap();
    sGUI* gui = sGUI::get();
    if (gui) gui->lockBuffers();
    cDraw* draw = &mDraw;
    draw->begin(static_cast<cDraw::Tag*>(mpTags[list]), mpTags[list] ? mCommandCapacity : 0);
    if (renderScene) renderScene->draw(draw);
    // The scene's own drawing used the same context, so the basic state is set again before the
    // camera records its viewports.
    draw->setLayer(1);
    draw->setPriority(0);
    draw->setBlendMode(0, KxColor(0, 0, 0, 0));
    draw->setDepthStencilMode(0, 0);
    draw->setCullMode(0);
    // 4. The 3D frame, per enabled viewport.
    if (sCamera* camera = sCamera::get()) camera->render(draw, scene);
    // 5.
    mVertexSource.giveBack();
    mIndexSource.giveBack();
    mCommandSource.giveBack();
    // 6. and 7.
    recordOverlay(scene);
    recordSystemCopy(scene);
    // 8.
    const u32 count = draw->end();
    // Kept per list, because executeFrame reads this result during the next frame while the other
    // slot is being filled.
    mpListResult[list] = draw->getTags();
    mListCount[list] = count;
    unlockFramePools();
    // 9.
    if (renderScene) renderScene->clearEnvironmentMap();
    if (gui) gui->unlockBuffers();
  } else {
    unlockFramePools();
    // An empty result makes executeList return at once; otherwise the tags recorded here two
    // frames ago would be played again.
    mpListResult[list] = nullptr;
    mListCount[list] = 0;
  }
  // 10. Always.
  mRecordingList.store(list ^ 1, std::memory_order_release);
  // The ring has four steps where the lists have two: 3 goes to (3 + 1) & 3 = 0.
  mRecordingRing.store((getRecordingRing() + 1) & 3, std::memory_order_release);
  // The flag is set before the event. executeFrame leaves its wait only on the flag, so waking it
  // first could send it back to sleep.
  mRecordingFinished.store(true, std::memory_order_release);
  nativeEventSet(&mEvent[E_RECORDING_FINISHED]);
}

// Has to come before recordSystemCopy: the units are drawn into the scene's frame buffer 10, which
// is the one that gets copied.
void sRender::recordOverlay(nDraw::Scene* scene) {
  cDraw* draw = &mDraw;
  draw->setLayer(11);
  draw->setPriority(0);
  draw->setFrameBuffer(scene->getFrameBuffer(10));
  draw->setViewport(KxRect(0, 0, scene->getWidth(), scene->getHeight()));
  draw->beginBranch(1, "Overlay");
  draw->setViewportIndex(3);
  if (sUnit* units = sUnit::get()) units->draw(draw);
  draw->endBranch();
}

void sRender::recordSystemCopy(nDraw::Scene* scene) {
  cDraw* draw = &mDraw;
  draw->setFrameBuffer(nullptr);
  // The back buffer's size, not the scene's. After a resize the two can differ until beginFrame
  // rebuilds the targets, and the quad stretches the picture to the new size meanwhile.
  draw->setViewport(KxRect(0, 0, getBackBufferWidth(), getBackBufferHeight()));
  nDraw::FrameBuffer* target = scene->getFrameBuffer(10);
  if (!target || !target->getColorTexture()) return;
  drawScreenQuad(draw, target->getColorTexture(), false);
}

// Copies the whole picture of the context's current layer. The frame buffer and viewport set on
// the way are not put back, so the caller must set its own before drawing on.
void sRender::copyToSystemTarget(cDraw* draw, bool flip) {
  if (!draw || !mpSystemCopyFrameBuffer) return;
  nDraw::Scene* scene = draw->getScene() ? draw->getScene() : mpScene;
  nDraw::FrameBuffer* source = scene ? scene->getFrameBuffer(draw->getLayer()) : nullptr;
  if (!source) return;
  draw->setFrameBuffer(source);
  source = scene->resolve(draw, 0);  // later draws of the layer still use the samples
  if (!source || !source->getColorTexture()) return;
  draw->setFrameBuffer(mpSystemCopyFrameBuffer);
  draw->setViewport(KxRect(0, 0, mScreenWidth, mScreenHeight));
  drawScreenQuad(draw, source->getColorTexture(), flip);
}

// Unlike copyToSystemTarget this copies just the current viewport, to the same place in the work
// buffer, and keeps that viewport set. The frame buffer is left changed.
void sRender::copyToWorkBuffer(cDraw* draw, bool flip) {
  if (!draw || !mpWorkFrameBuffer) return;
  nDraw::Scene* scene = draw->getScene() ? draw->getScene() : mpScene;
  nDraw::FrameBuffer* source = scene ? scene->getFrameBuffer(draw->getLayer()) : nullptr;
  if (!source) return;
  const KxRect viewport = draw->getViewport();
  draw->setFrameBuffer(source);
  source = scene->resolve(draw, 0);
  nDraw::Texture* texture = source ? source->getColorTexture() : nullptr;
  // The texture size divides the coordinates below, so zero is refused here.
  if (!texture || !texture->getWidth() || !texture->getHeight()) return;
  draw->setFrameBuffer(mpWorkFrameBuffer);
  draw->setViewport(viewport);
  // The viewport's own pixels of the layer, v = (H - y) / height.
  const f32 w = f32(texture->getWidth()), h = f32(texture->getHeight()), H = f32(scene->getHeight());
  // Rows count from the top in the viewport and from the bottom in the texture. With a scene and
  // texture 720 high, a viewport from 180 to 540 gives top = 540 / 720 = 0.75 and bottom = 180 /
  // 720 = 0.25. A flip swaps the two.
  const f32 top = (H - f32(viewport.top)) / h, bottom = (H - f32(viewport.bottom)) / h;
  const f32 rect[4] = {f32(viewport.left) / w, flip ? bottom : top, f32(viewport.right) / w, flip ? top : bottom};
  drawScreenQuad(draw, texture, rect);
}

void sRender::drawScreenQuad(cDraw* draw, nDraw::Texture* texture, bool flip, u32 techniqueSet, u32 techniquePass) {
  drawScreenQuad(draw, texture, flip ? FLIPPED_RECT : UPRIGHT_RECT, techniqueSet, techniquePass);
}

void sRender::drawScreenQuad(cDraw* draw, nDraw::Texture* texture, const f32 rect[4], u32 techniqueSet,
                             u32 techniquePass) {
  const sShader* shader = sShader::get();
  if (!shader) return;
  using Holder = sRender;
  // The line number makes each lookup a separate template instance; two lookups on one source line
  // would share the same one.
  const u32 layout = SHADER_HANDLE_HOLDER<Holder, __LINE__>::get("IASystemCopy");
  u32 technique = techniqueSet;
  s32 pass = s32(techniquePass);
  // Technique 0 selects the default copy, and the caller's pass is then replaced too.
  if (!technique) {
    technique = SHADER_HANDLE_HOLDER<Holder, __LINE__>::get("TSystem");
    pass = SHADER_HANDLE_HOLDER<Holder, __LINE__>::get(technique, "Copy");
  }
  const u32 samplerSlot = SHADER_HANDLE_HOLDER<Holder, __LINE__>::get("SSSystem");
  const u32 point = SHADER_HANDLE_HOLDER<Holder, __LINE__>::get("SSPoint");
  const u32 baseMap = SHADER_HANDLE_HOLDER<Holder, __LINE__>::get("tBaseMap");
  // Leaves before pushState, so push and pop stay paired. A missing texture or sampler handle is
  // less serious: only that binding is skipped.
  if (!layout || !technique || pass < 0) return;
  draw->pushState(0);
  draw->setTechnique(technique, u32(pass));
  if (baseMap) draw->setTexture(baseMap, texture);
  if (samplerSlot) {
    const sShader::Entry* entry = point ? shader->getObject(point) : nullptr;
    draw->setSamplerStateFlags(samplerSlot, entry ? entry->value : nullptr, 0);
  }
  draw->setBlendMode(0, KxColor(0, 0, 0, 0));
  draw->setDepthStencilMode(0, 0);
  draw->setCullMode(0);
  writeScreenQuad(draw, layout, rect);
  draw->popState(0);
}

void sRender::writeScreenQuad(cDraw* draw, u32 layout, bool flip) {
  writeScreenQuad(draw, layout, flip ? FLIPPED_RECT : UPRIGHT_RECT);
}

void sRender::writeScreenQuad(cDraw* draw, u32 layout, const f32 rect[4]) {
  const sShader* shader = sShader::get();
  const nDraw::InputLayout* il = shader ? shader->getInputLayout(layout) : nullptr;
  draw->setInputLayout(layout);
  draw->setPrimitiveType(4);
  // endDraw below is reached on every path; without a layout or vertex memory the quad is just not
  // written.
  if (draw->beginDraw() && il) {
    if (u8* v = static_cast<u8*>(draw->allocVertices(4))) {
      // Clip-space corners as a strip; texture rows run bottom-up in GL.
      static const f32 kCorner[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
      const u32 stride = il->getStride();
      for (u32 i = 0; i < 4; ++i) {
        const f32 x = kCorner[i][0], y = kCorner[i][1];
        // rect holds left, top, right, bottom. With {0, 1, 1, 0} the corner (-1, 1) gets (0, 1)
        // and the corner (1, -1) gets (1, 0).
        const f32 u = x < 0 ? rect[0] : rect[2], t = y > 0 ? rect[1] : rect[3];
        const f32 values[2][4] = {{x, y, 0.0f, 1.0f}, {u, t, 0.0f, 1.0f}};
        for (u32 e = 0; e < il->getElementCount(); ++e) {
          const nDraw::InputElement& el = il->getElements()[e];
          if (el.getType() != 1) continue;  // float elements only
          // Element 0 takes the position and any later float element the texture coordinate, so
          // the layout must list the position first.
          const f32* src = values[e == 0 ? 0 : 1];
          const u32 n = el.getComponents() < 4 ? el.getComponents() : 4;
          std::memcpy(v + i * stride + el.getOffset(), src, n * sizeof(f32));
        }
      }
    }
  }
  draw->endDraw();
}

void sRender::waitFrameExecuted() {
  // The next beginFrame reuses command memory and may replace the targets, so the game thread
  // stays here until the main thread has finished with this frame.
  nativeEventWait(&mEvent[E_FRAME_EXECUTED], NATIVE_WAIT_INFINITE);
  mRecordedFrames.fetch_add(1, std::memory_order_acq_rel);
  mRecording.store(false, std::memory_order_release);
}

// ------------------------------------------------------------------ main thread

void sRender::applyPresentInterval() {
  const u32 interval = mPresentInterval.load(std::memory_order_acquire);
  if (interval == mAppliedPresentInterval) return;
  mAppliedPresentInterval = interval;
  native::setFrameInterval(interval);
}

bool sRender::serveDrainRequest() {
  if (!mDrainRequest.exchange(false, std::memory_order_acq_rel)) return false;
  // Deletion goes before the drain, because destructors push GL releases into the ring, and the
  // waiting thread expects it to be emptied.
  deleteReleasedObjects();
  mRing.drain();
  nativeEventSet(&mEvent[E_RING_DRAINED]);
  return true;
}

void sRender::flipExecution() {
  const s32 list = getExecutionList();
  // -1 needs its own case: it goes to 0, whereas -1 ^ 1 would give -2. After that the index
  // alternates between 0 and 1.
  mExecutionList.store(list < 0 ? list + 1 : list ^ 1, std::memory_order_release);
  mExecutionRing.store((getExecutionRing() + 1) & 3, std::memory_order_release);
}

void sRender::executeFrame() {
  if (!isDeviceReady()) return;
  // The wait has a time limit so that a tick without a new frame still applies the interval,
  // answers drain requests and empties the ring. Neither the indices nor the frame count move on
  // this path.
  if (!nativeEventWait(&mEvent[E_FRAME_STARTED], 100)) {
    applyPresentInterval();
    while (serveDrainRequest()) nativeEventWait(&mEvent[E_RECORDING_FINISHED], 0);  // the signal it raised
    mRing.drain();
    glFlush();
    return;
  }
  applyPresentInterval();
  sExecutedFrame.store(mExecutedFrames.load(std::memory_order_acquire), std::memory_order_release);
  const s32 list = getExecutionList();
  if (list >= 0) {
    // The list recorded in the frame before: the game thread now records the other one.
    mExecutor.setMaxAnisotropy(getMaxAniso());
    mExecutor.begin(getBackBufferWidth(), getBackBufferHeight());
    executeList(mpListResult[list], mListCount[list]);
    mExecutor.end();
    // The list may end with another frame buffer bound, so the back buffer is bound again before
    // native::frameExecuted.
    mStateCache.bindFramebuffer(mBackBuffer.getFrameBuffer());
    native::frameExecuted();
  }
  flipExecution();

  // E2 only wakes this thread: the end of recording is the flag, so a drain
  // signal and the end merged into one wake lose nothing.
  while (!mRecordingFinished.exchange(false, std::memory_order_acq_rel)) {
    nativeEventWait(&mEvent[E_RECORDING_FINISHED], NATIVE_WAIT_INFINITE);
    serveDrainRequest();
  }
  // If recording had already ended when the loop was tested, its body never ran, and a request
  // made by then is still waiting.
  serveDrainRequest();
  deleteReleasedObjects();
  mRing.drain();
  // Comes after the deletions and the drain, so waitFrameExecuted does not return while they are
  // running.
  nativeEventSet(&mEvent[E_FRAME_EXECUTED]);
  mExecutedFrames.fetch_add(1, std::memory_order_acq_rel);
}

// Walks the tag tree depth first with a fixed stack instead of recursion. Tags A, branch (B, C), D
// are executed as A, B, C, D: next is advanced before the branch is pushed, so the parent resumes
// behind it. The root takes one entry, leaving WALK_DEPTH - 1 levels for nested branches.
void sRender::executeList(const cDraw::Tag* tags, u32 count) {
  if (!tags || !count) return;
  struct Range {
    const cDraw::Tag* tags;
    u32 count;
    u32 next;
  };
  Range stack[WALK_DEPTH];
  u32 depth = 0;
  stack[depth++] = {tags, count, 0};
  while (depth) {
    Range& r = stack[depth - 1];
    if (r.next >= r.count) {
      --depth;
      continue;
    }
    const void* record = r.tags[r.next++].record;
    if (!record) continue;
    const u32 kind = cDraw::kindOf(record);
    if (kind == cDraw::KIND_BRANCH) {
      const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
      if (!branch->tags || !branch->count) continue;
      if (depth == WALK_DEPTH) {
        ++mSkippedBranches;  // deeper than the walk can follow
        continue;
      }
      stack[depth++] = {branch->tags, branch->count, 0};
    } else if (kind >= cDraw::KIND_CLEAR && kind <= cDraw::KIND_DRAW_INDEXED) {
      // The range test relies on the executable kinds lying together between KIND_CLEAR and
      // KIND_DRAW_INDEXED. Any other kind is passed over silently.
      mExecutor.execute(record);
    }
  }
}

void sRender::finalHandOff() {
  if (!nativeEventWait(&mEvent[E_FRAME_STARTED], 100)) {
    // A game thread waiting for a drain must not be left waiting: the shell
    // repeats these ticks until the game thread has ended.
    while (serveDrainRequest()) {
    }
    deleteReleasedObjects();
    mRing.drain();
    return;
  }
  // Takes over the started frame without executing its list. Index, event and count still move as
  // in executeFrame, so that a game thread in waitFrameExecuted gets to its end.
  flipExecution();
  while (serveDrainRequest()) {
  }
  deleteReleasedObjects();
  mRing.drain();
  nativeEventSet(&mEvent[E_FRAME_EXECUTED]);
  mExecutedFrames.fetch_add(1, std::memory_order_acq_rel);
}

// Belongs before the size change: didResize creates the back buffer anew and expects the old
// display buffer to be gone.
void sRender::willResize() { mExecutor.releaseDisplayBuffer(); }

void sRender::didResize() {
  mBackBuffer.create();  // the display buffer let go before the resize
  readBackBufferSize();
  // The game thread may be recording with the old targets: it rebuilds them
  // and resets both list indices at its next frame begin.
  mRebuild.store(true, std::memory_order_release);
}

void sRender::finish() { glFinish(); }

// Restarts the lists and rings, so a list recorded but not yet executed is dropped. Both counts
// rise by one per call, which ages the deferred objects: one marked 6 is freed by the call that
// publishes 7 as executed.
void sRender::syncResources() {
  sRecordingFrame.store(mRecordedFrames.load(std::memory_order_acquire), std::memory_order_release);
  sExecutedFrame.store(mExecutedFrames.load(std::memory_order_acquire), std::memory_order_release);
  mRecordingList.store(0, std::memory_order_release);
  mExecutionList.store(-1, std::memory_order_release);
  mRecordingRing.store(0, std::memory_order_release);
  mExecutionRing.store(-1, std::memory_order_release);
  deleteReleasedObjects();
  mRing.drain();
  mRecordedFrames.fetch_add(1, std::memory_order_acq_rel);
  mExecutedFrames.fetch_add(1, std::memory_order_acq_rel);
}

// ------------------------------------------------------------------ any thread

void sRender::requestDrain() {
  // One requester at a time, since there is a single request flag and a single answer event. Never
  // call this on the main thread: the request is answered there, and the wait has no limit.
  nativeMutexLock(&mDrainMutex);
  mDrainRequest.store(true, std::memory_order_release);
  // Borrows the event executeFrame sleeps on while recording runs. mRecordingFinished stays unset,
  // so the main thread answers and goes back to waiting.
  nativeEventSet(&mEvent[E_RECORDING_FINISHED]);
  nativeEventWait(&mEvent[E_RING_DRAINED], NATIVE_WAIT_INFINITE);
  nativeMutexUnlock(&mDrainMutex);
}

// With 4 slots full and 3 objects executed, those 3 are taken out, one stays and the new one goes
// into slot 1. With none executed the array grows to 8. The deletion itself waits until the lock
// is released.
void sRender::deferRelease(nDraw::Resource* object) {
  if (!object) return;
  Executed executed;
  {
    Lock lock(this);
    // Full: first make room from what has executed, and grow only if that is not enough.
    if (mDeferredCount == mDeferredCapacity) executed = takeExecutedLocked();
    // Out of memory: the object is kept for ever, never freed early.
    if (mDeferredCount < mDeferredCapacity || growDeferredLocked()) mpDeferred[mDeferredCount++] = object;
  }
  deleteExecuted(executed);
}

bool sRender::growDeferredLocked() {
  // Grow rather than write past the end or delete an object a frame may still use.
  KxAllocator* a = DTI.getAllocator();
  // The caller holds the lock. A capacity of 0 becomes 64, then 128 and so on; if the allocation
  // fails, the old array and its capacity stay as they were.
  const u32 capacity = mDeferredCapacity ? mDeferredCapacity * 2 : 64;
  auto* grown = a ? static_cast<nDraw::Resource**>(a->allocate(u64(capacity) * sizeof(void*), 16)) : nullptr;
  if (!grown) return false;
  if (mpDeferred) {
    std::memcpy(grown, mpDeferred, mDeferredCount * sizeof(void*));
    a->free(mpDeferred);
  }
  mpDeferred = grown;
  mDeferredCapacity = capacity;
  return true;
}

void sRender::deleteReleasedObjects() {
  Executed executed;
  {
    Lock lock(this);
    executed = takeExecutedLocked();
  }
  deleteExecuted(executed);
}

sRender::Executed sRender::takeExecutedLocked() {
  Executed out;
  // The comparison is strict because executeFrame stores this number before it runs the list. With
  // 5 here, an object marked 4 is taken and one marked 5 waits.
  const s32 executed = sExecutedFrame.load(std::memory_order_acquire);
  for (u32 i = 0; i < mDeferredCount; ++i)
    if (s32(mpDeferred[i]->getRefFrame()) < executed) ++out.count;
  if (!out.count) return out;
  KxAllocator* a = DTI.getAllocator();
  out.objects = a ? static_cast<nDraw::Resource**>(a->allocate(u64(out.count) * sizeof(void*), 16)) : nullptr;
  if (!out.objects) {  // out of memory: they wait for a later pass
    out.count = 0;
    return out;
  }
  // Splits the array in one pass. For marks 3, 7, 4, 9 and executed frame 5, the objects marked 3
  // and 4 are taken while 7 and 9 move to slots 0 and 1. kept never runs ahead of i, so no unread
  // entry is overwritten.
  u32 kept = 0;
  u32 taken = 0;
  for (u32 i = 0; i < mDeferredCount; ++i) {
    nDraw::Resource* object = mpDeferred[i];
    if (s32(object->getRefFrame()) < executed)
      out.objects[taken++] = object;
    else
      mpDeferred[kept++] = object;
  }
  mDeferredCount = kept;
  return out;
}

void sRender::deleteExecuted(Executed& executed) {
  if (!executed.objects) return;
  // The main thread has to empty the ring itself before it fills up: a push that waited for a
  // drain would wait for the very thread doing the push.
  const bool mainThread = isRenderThread();
  for (u32 i = 0; i < executed.count; ++i) {
    // Its destructor pushes the device object's release, and may release
    // (and so defer) more objects: neither may happen under the lock, since
    // a full ring waits for the main thread's drain, which takes it.
    if (mainThread && mRing.getPendingCount() >= cRenderCommandRing::SLOT_COUNT - 1) mRing.drain();
    delete executed.objects[i];
  }
  if (KxAllocator* a = DTI.getAllocator()) a->free(executed.objects);
  // Clears the pointer to the freed array, so a second call with the same record returns at once.
  executed = {};
}
