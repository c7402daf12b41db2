/*
 * Replays recorded draw commands as OpenGL ES calls, with begin() and end() around the execute()
 * calls of a frame. A command first applies the state blocks it points to; a block at the same
 * address as the last one applied is skipped, so draws that share blocks cost little. Clears of a
 * whole off-screen target are not issued at once but wait in a small table, merged per frame
 * buffer, until something draws to, samples or copies the images concerned, or the frame ends. The
 * frame is also divided into passes, one per target switch, whose counts and times are printed on
 * request.
 */
#include "engine/render/cDrawExecutor.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/render/cGLBackBuffer.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLBuffer.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/cGLVertexArray.h"
#include "engine/render/cGLStateCache.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/nDrawVertexArray.h"
#include "engine/render/sRender.h"

namespace {

// GL values of the recorded state fields. Indices the tables do not name (a
// damaged material, say) take a harmless value instead of reading past them.
constexpr GLenum kBlendFactor[16] = {
    GL_ZERO,           GL_ONE,       GL_SRC_ALPHA,      GL_ONE_MINUS_SRC_ALPHA,   GL_SRC_COLOR,
    GL_DST_COLOR,      GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR, GL_ONE_MINUS_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
    GL_ZERO,           GL_ZERO,      GL_ZERO};
// Sized to the 3-bit field that indexes it, so a masked value cannot reach past its end.
constexpr GLenum kBlendEquation[8] = {GL_FUNC_ADD, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD, GL_FUNC_ADD,
                                      GL_FUNC_ADD, GL_FUNC_ADD,              GL_FUNC_ADD, GL_FUNC_ADD};
constexpr GLenum kCompare[16] = {GL_NEVER,  GL_LESS,   GL_EQUAL,  GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
                                 GL_GEQUAL, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS,  GL_ALWAYS,
                                 GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS};
constexpr GLenum kStencilOp[4] = {GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR};
// Shorter than the 3-bit field cDraw records: values 5 to 7 have no entry, and draw() rejects them
// before it indexes here.
constexpr GLenum kPrimitive[5] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};

// Gives null unless the object exists, is of the requested kind and has been created on the
// device. The kind test is what makes the downcast valid, so T and kind must belong together.
template <class T>
T* created(cGLObject* o, u32 kind) {
  return o && o->getKind() == kind && o->isCreated() ? static_cast<T*>(o) : nullptr;
}

// The environment is read once, at the first call, and setting the variable to any value turns
// timing on. Later changes to it have no effect.
bool timedPasses() {
  static const bool on = std::getenv("KX_RENDER_STATS") != nullptr;
  return on;
}

// The input block holds its vertex array as a void pointer, and a cast from void adjusts nothing:
// the Resource part has to lie at the very start of what is passed in.
cGLObject* deviceObject(const void* resource) {
  return resource ? static_cast<const nDraw::Resource*>(resource)->getGLObject() : nullptr;
}

}  // namespace

// A negative stored value means that no limit was set here, and the device's own maximum applies.
// Without a device the answer is 1, which is no anisotropy.
f32 cDrawExecutor::getMaxAnisotropy() const {
  if (mMaxAnisotropy >= 0.0f) return mMaxAnisotropy;
  const cGLDevice* device = cGLDevice::get();
  return device ? device->getMaxAnisotropy() : 1.0f;
}

void cDrawExecutor::begin(s32 width, s32 height) {
  // The assignment below resets the bindings, the waiting clears and the pass records together.
  // This setting is the one thing carried over from frame to frame.
  const f32 anisotropy = mMaxAnisotropy;
  *this = cDrawExecutor{};
  mMaxAnisotropy = anisotropy;
  mBackWidth = width;
  mBackHeight = height;
  // Handed to each program upload of the frame.
  mFrame = sRender::getExecutedFrameNumber();
  if (cGLBackBuffer* back = cGLBackBuffer::get()) back->begin(width, height);
}

void cDrawExecutor::end() {
  // What the frame left in its targets stays theirs for the next one.
  runAllPending();
  // Printed after the waiting clears have run, so that their counts are included. Their time is
  // not, because the clock runs in execute().
  if (timedPasses()) printPasses();
  // Nothing recorded stays bound past the frame whose memory it lives in.
  mpViewport = nullptr;
  // Blocks are compared by address alone. A later frame may place a different block at the same
  // address, and a pointer kept from this one would make it look already applied.
  mpInput = nullptr;
  mpProgramBlock = nullptr;
  mpRenderState = nullptr;
  if (cGLBackBuffer* back = cGLBackBuffer::get()) back->present();
}

// Forgetting the current target makes the next new viewport block count as a target change, which
// binds a frame buffer again instead of relying on the destroyed one.
void cDrawExecutor::releaseDisplayBuffer() {
  mFrameBufferSet = false;
  mpFrameBuffer = nullptr;
  if (cGLBackBuffer* back = cGLBackBuffer::get()) back->destroy();
}

void cDrawExecutor::execute(const void* record) {
  if (!record) return;
  const bool timed = timedPasses();
  // The clock is left unread when timing is off.
  const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  switch (cDraw::kindOf(record)) {
    case cDraw::KIND_CLEAR: clear(static_cast<const cDraw::ClearCommand*>(record)); break;
    case cDraw::KIND_COPY: copy(static_cast<const cDraw::CopyCommand*>(record)); break;
    case cDraw::KIND_DRAW: draw(static_cast<const cDraw::DrawCommand*>(record), false); break;
    case cDraw::KIND_DRAW_INDEXED: draw(static_cast<const cDraw::DrawCommand*>(record), true); break;
    default: return;  // branches are walked by the render system
  }
  if (!timed) return;
  // The rasteriser works behind the calls: finishing each command charges
  // its pixels to its own pass.
  glFinish();
  // The pass is looked up after the command has run, so a command that switches targets is charged
  // to the pass it opened.
  if (Pass* pass = currentPass())
    pass->milliseconds += std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Null until the first viewport block of the frame has opened a pass.
cDrawExecutor::Pass* cDrawExecutor::currentPass() {
  return mPassCount ? &mPasses[mPassCount - 1] : nullptr;
}

void cDrawExecutor::printPasses() const {
  f64 total = 0;
  for (u32 i = 0; i < mPassCount; ++i) total += mPasses[i].milliseconds;
  // The pass count stops at the size of the table while the target switches go on counting, so the
  // two differ in a frame with more switches than kMaxPasses.
  nativeDebugPrintf(KX_DEBUG_INFO, "render frame %d: %u passes, %u target switches, %u draws, %.2f ms\n", mFrame,
                    mPassCount, mTargetSwitches, mDrawCount, total);
  for (u32 i = 0; i < mPassCount; ++i) {
    const Pass& p = mPasses[i];
    nativeDebugPrintf(KX_DEBUG_INFO,
                      "  pass %u %s %p %dx%d: %u draws, %u clears (%llu px), %u copies (%llu px), %.2f ms\n", i,
                      p.target ? "target" : "back", static_cast<const void*>(p.target), p.width, p.height, p.draws,
                      p.clears, static_cast<unsigned long long>(p.clearPixels), p.copies,
                      static_cast<unsigned long long>(p.copyPixels), p.milliseconds);
  }
}

// ------------------------------------------------------------------ targets

void cDrawExecutor::discardRenderBuffers(nDraw::FrameBuffer* fb) {
  // The entry point is null where the context does not offer it, and the contents are then simply
  // kept.
  if (!gGLFunctions.discardFramebuffer) return;
  GLenum attachments[2];
  GLsizei n = 0;
  // Render buffers cannot be sampled later, so their contents may go once the target is left.
  // Textures are kept, because a later draw may read them.
  if (const nDraw::Texture* c = fb->getColorTexture(); c && c->isRenderBuffer()) attachments[n++] = GL_COLOR_ATTACHMENT0;
  if (const nDraw::Texture* d = fb->getDepthTexture(); d && d->isRenderBuffer()) attachments[n++] = GL_DEPTH_ATTACHMENT;
  // Acts on whatever is bound to GL_FRAMEBUFFER, not on fb itself. The caller therefore has to
  // call this while fb is still bound.
  if (n) gGLFunctions.discardFramebuffer(GL_FRAMEBUFFER, n, attachments);
}

void cDrawExecutor::bindFrameBuffer(nDraw::FrameBuffer* fb) {
  cGLStateCache* cache = cGLStateCache::get();
  // Null stands for the back buffer, whose size came in through begin().
  if (!fb) {
    cache->bindFramebuffer(cGLBackBuffer::getFrameBufferName());
    mRecordedWidth = mTargetWidth = mBackWidth;
    mRecordedHeight = mTargetHeight = mBackHeight;
    return;
  }
  const auto* object = created<cGLFrameBuffer>(fb->getGLObject(), GLOBJ_FRAME_BUFFER);
  cache->bindFramebuffer(object ? object->getName() : 0);
  // Width sits in bits 0-12 and height in bits 13-25. 0x5A0500 gives 0x500 = 1280 wide and 0x2D0 =
  // 720 high. This reads mpViewport, so applyViewport() must store the new block before it binds.
  const u32 size = mpViewport->targetSize;
  mRecordedWidth = mTargetWidth = s32(size & 0x1fff);
  mRecordedHeight = mTargetHeight = s32((size >> 13) & 0x1fff);
  // The usable size is that of the smallest attachment. A target recorded as 1280x720 with a
  // colour texture 1024 wide gives 1024x720, while the recorded size stays as it was.
  for (const nDraw::Texture* t : {fb->getColorTexture(), fb->getDepthTexture()}) {
    if (!t) continue;
    if (s32(t->getWidth()) < mTargetWidth) mTargetWidth = s32(t->getWidth());
    if (s32(t->getHeight()) < mTargetHeight) mTargetHeight = s32(t->getHeight());
  }
}

void cDrawExecutor::applyViewport(const cDraw::ViewportBlock* block) {
  // A null block leaves the current target and rectangles in force.
  if (block == mpViewport || !block) return;
  mpViewport = block;
  const bool changed = !mFrameBufferSet || block->frameBuffer != mpFrameBuffer;
  if (changed) {
    // Has to come before the new target is bound, since the discard works on the current binding.
    if (mFrameBufferSet && mpFrameBuffer) discardRenderBuffers(mpFrameBuffer);
    mpFrameBuffer = block->frameBuffer;
    mFrameBufferSet = true;
    bindFrameBuffer(mpFrameBuffer);
    ++mTargetSwitches;
    // The last record takes the passes past the table's end.
    if (mPassCount < kMaxPasses) ++mPassCount;
    // Going back to an earlier target opens another pass, so one frame buffer may own several
    // records.
    mPasses[mPassCount - 1] = Pass{mpFrameBuffer, mTargetWidth, mTargetHeight};
  }
  // After a target change the rectangles are sent again even when they are equal, because the flip
  // below depends on the height of the target.
  if (!changed && mRectsSet && std::memcmp(mViewport, block->viewport, sizeof mViewport) == 0 &&
      std::memcmp(mScissor, block->scissor, sizeof mScissor) == 0)
    return;
  std::memcpy(mViewport, block->viewport, sizeof mViewport);
  std::memcpy(mScissor, block->scissor, sizeof mScissor);
  mRectsSet = true;
  // Engine rectangles run from the top-left; GL's from the bottom-left.
  cGLStateCache* cache = cGLStateCache::get();
  // The real height is used, not the recorded one. With a height of 720, edges of top 20 and
  // bottom 620 become 720 - 620 = 100 for the lower edge and 720 - 20 = 700 for the upper.
  const s32 h = mTargetHeight;
  cache->setViewport(mViewport[0], h - mViewport[3], mViewport[2], h - mViewport[1]);
  cache->setScissor(mScissor[0], h - mScissor[3], mScissor[2], h - mScissor[1]);
}

// ------------------------------------------------------------------ render state

void cDrawExecutor::applyRenderState(const cDraw::RenderStateBlock* block) {
  // The address test also means that whoever changes GL state behind this method must clear
  // mpRenderState first to have the block applied again, as runPending() does.
  if (block == mpRenderState || !block) return;
  mpRenderState = block;
  cGLStateCache* cache = cGLStateCache::get();
  // Bit 1 enables blending, bits 2-17 hold four 4-bit factors and bits 18-23 two 3-bit equations.
  // The word 0xCA enables blending with factors 2 and 3, GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA,
  // then GL_ZERO twice, and adds.
  const u32 blend = block->blend;
  // Bit 0 is the scissor test, bits 1-4 the colour mask, 5-10 depth, 11 the stencil test, 12-14
  // culling, and 16 upwards the stencil reference, function and operations.
  const u64 raster = block->raster;
  cache->setBlend((blend >> 1) & 1);
  cache->setBlendFunc(kBlendFactor[(blend >> 2) & 15], kBlendFactor[(blend >> 6) & 15],
                      kBlendFactor[(blend >> 10) & 15], kBlendFactor[(blend >> 14) & 15]);
  cache->setBlendEquation(kBlendEquation[(blend >> 18) & 7], kBlendEquation[(blend >> 21) & 7]);
  cache->setBlendColor(block->blendColor);
  cache->setColorMask(u32(raster >> 1) & 15);
  cache->setDepthTest((raster >> 5) & 1);
  cache->setDepthFunc(kCompare[(raster >> 6) & 15]);
  cache->setDepthMask((raster >> 10) & 1);
  cache->setStencilTest((raster >> 11) & 1);
  cache->setStencilFunc(kCompare[(raster >> 24) & 15], u32(raster >> 16) & 0xff);
  // The third operation lies in bits 32-33, which is why the raster word must stay 64 bits wide on
  // its way here.
  cache->setStencilOp(kStencilOp[(raster >> 28) & 3], kStencilOp[(raster >> 30) & 3], kStencilOp[(raster >> 32) & 3]);
  cache->setScissorTest(raster & 1);
  const u32 cull = u32(raster >> 12) & 3;
  const bool flip = (raster >> 14) & 1;
  // Values 0 and 3 turn culling off, and the flip bit then has no effect.
  if (cull == 1 || cull == 2) {
    cache->setCullFace(true);
    // Mode 2 culls back faces, mode 1 front faces; the flip swaps them.
    cache->setCullFaceMode((cull == 2) != flip ? GL_BACK : GL_FRONT);
  } else {
    cache->setCullFace(false);
  }
  cache->setDepthBias(f32(block->biasInt), block->biasFloat);
}

// ------------------------------------------------------------------ input

void cDrawExecutor::applyInput(const cDraw::InputBlock* block) {
  if (block == mpInput) return;
  // Cleared before the checks, so a block that fails them leaves no input and draw() drops the
  // command. As the failed block is not remembered, the next draw that uses it checks again and
  // picks up buffers created meanwhile.
  mpInput = nullptr;
  if (!block) return;
  cGLObject* va = deviceObject(block->vertexArray);
  cGLObject* vb = deviceObject(block->vertexBuffer);
  cGLObject* ib = deviceObject(block->indexBuffer);
  // Every buffer the block names must exist on the device, else the draw waits.
  if ((block->vertexArray && !created<cGLVertexArray>(va, GLOBJ_VERTEX_ARRAY)) ||
      (block->vertexBuffer && !created<cGLBuffer>(vb, GLOBJ_VERTEX_BUFFER)) ||
      (block->indexBuffer && !created<cGLBuffer>(ib, GLOBJ_INDEX_BUFFER)))
    return;
  mpInput = block;
  cGLStateCache* cache = cGLStateCache::get();
  // A vertex array brings its own buffers and attributes. The block's separate buffers are still
  // checked above but not bound.
  if (block->vertexArray) {
    cache->bindVertexArray(static_cast<cGLVertexArray*>(va)->getName());
  } else {
    // Goes first, because the element buffer binding belongs to the bound vertex array: bound
    // earlier, the index buffer would be written into the previous array's state.
    cache->bindVertexArray(0);
    cache->bindArrayBuffer(vb ? static_cast<cGLBuffer*>(vb)->getName() : 0);
    cache->bindElementArrayBuffer(ib ? static_cast<cGLBuffer*>(ib)->getName() : 0);
  }
  mpVertexArray = block->vertexArray;
  mpVertexBuffer = block->vertexBuffer;
  mpIndexBuffer = block->indexBuffer;
  mpLayout = block->layout;
  // Bit 0 is the change mark set while recording, and the bits above it are the byte offset into
  // the vertex buffer. The word 0x201 gives 256.
  mVertexOffset = u32(block->word >> 1);
}

void cDrawExecutor::setAttributes(u32 baseOffset) {
  // Needs applyProgram() and applyInput() to have run: the locations come from the linked program,
  // and the pointers refer to the array buffer bound at this moment.
  if (!mpInput || mpVertexArray || !mpVertexBuffer || !mpLayout || !isLinked()) return;
  const cGLProgram* gl = mpProgram->getCurrentGLProgram();
  cGLStateCache* cache = cGLStateCache::get();
  const u32 stride = mpLayout->getStride();
  u32 enabled = 0;
  for (u32 i = 0; i < gl->getAttributeCount(); ++i) {
    const cGLProgram::Attribute* a = gl->getAttribute(i);
    // Program and layout meet by CRC. An attribute the layout lacks is skipped and its array is
    // switched off below.
    const nDraw::InputAttribute* e = mpLayout->findAttribute(a->crc);
    if (!e || !e->glType || a->location < 0 || a->location >= s32(cGLStateCache::VERTEX_ATTRIBS)) continue;
    const u32 location = u32(a->location);
    cache->setVertexAttribEnabled(location, true);
    // Three byte offsets add up: the draw's base, the buffer's offset and the attribute's place in
    // the vertex. For example, 4096 + 256 + 12 = 4364.
    cache->setVertexAttribPointer(location, e->getComponents(), e->glType, e->isNormalised(), stride,
                                  baseOffset + mVertexOffset + e->getOffset());
    enabled |= 1u << location;
  }
  // Arrays left on by an earlier program would still be fetched through their old pointers.
  for (u32 i = 0; i < cGLStateCache::VERTEX_ATTRIBS; ++i)
    if (!((enabled >> i) & 1)) cache->setVertexAttribEnabled(i, false);
}

// ------------------------------------------------------------------ program

bool cDrawExecutor::isLinked() const {
  // mLinked tells whether the last activation succeeded. The program's current GL object is then
  // asked as well, since it is looked up afresh on each call.
  if (!mpProgram || !mLinked) return false;
  const cGLProgram* gl = mpProgram->getCurrentGLProgram();
  return gl && gl->isLinked();
}

void cDrawExecutor::applyProgram(const cDraw::ProgramBlock* block) {
  if (block == mpProgramBlock) return;
  mpProgramBlock = block;
  nDraw::Program* program = block ? block->program : nullptr;
  const bool switched = program != mpProgram || !program;
  mpProgram = program;
  // With no program, isLinked() turns false and draws are dropped until a block with a program
  // arrives.
  if (!program) {
    mLinked = false;
    glUseProgram(0);
    return;
  }
  // The choice depends on the slot values, so two blocks with the same program may need different
  // variants.
  const u32 variant = program->selectVariant(block->slot);
  // A pass that failed to activate leaves the one before it current, but
  // unused: selecting that one again must activate it anew.
  if (switched || !mLinked || variant != program->getCurrentVariant()) {
    const cGLProgram* gl = program->activate(variant) ? program->getCurrentGLProgram() : nullptr;
    mLinked = gl && gl->isLinked();
    glUseProgram(mLinked ? gl->getName() : 0);
  }
  if (!isLinked()) return;
  // Runs for each newly applied block, even when program and variant stay the same, because the
  // block's slots may hold other constants.
  program->upload(block->slot, block->limits, block->limitCount, mFrame);
  applyTextures(block);
}

// Runs the clears waiting on images the coming draw will sample; without this the shader would
// read what was there before the clear. It must run after applyProgram(), whose choice of variant
// decides which samplers exist.
void cDrawExecutor::runPendingSampled(const cDraw::ProgramBlock* block) {
  const nDraw::Program* program = block->program;
  const cGLProgram* gl = program ? program->getCurrentGLProgram() : nullptr;
  if (!gl) return;
  // The slot array reaches only as far as slotCount, so the smaller of the two counts is the limit
  // for reading it.
  const u32 bindings = program->getBindingCount() < block->slotCount ? program->getBindingCount() : block->slotCount;
  for (u32 i = 0; i < cGLStateCache::TEXTURE_UNITS && mPendingCount; ++i) {
    const u16* pair = program->findTexturePair(gl->getSamplerCRC(i));
    if (pair && pair[0] < bindings)
      runPendingOf(reinterpret_cast<const nDraw::Texture*>(uintptr_t(block->slot[pair[0]])));
  }
}

void cDrawExecutor::applyTextures(const cDraw::ProgramBlock* block) {
  const nDraw::Program* program = block->program;
  const cGLProgram* gl = program->getCurrentGLProgram();
  const u32 bindings = program->getBindingCount() < block->slotCount ? program->getBindingCount() : block->slotCount;
  // Starts out null, so a unit without a usable texture gets texture 0 bound below instead of
  // keeping one from an earlier draw.
  cGLTexture* unit[cGLStateCache::TEXTURE_UNITS] = {};
  const f32 anisotropy = getMaxAnisotropy();
  for (u32 i = 0; i < cGLStateCache::TEXTURE_UNITS; ++i) {
    // The first number of the pair is the slot of the texture, the second that of its sampler.
    const u16* pair = program->findTexturePair(gl->getSamplerCRC(i));
    if (!pair || pair[0] >= bindings) continue;
    const auto* texture = reinterpret_cast<const nDraw::Texture*>(uintptr_t(block->slot[pair[0]]));
    unit[i] = texture ? created<cGLTexture>(texture->getGLObject(), GLOBJ_TEXTURE) : nullptr;
    if (!unit[i] || pair[1] >= bindings) continue;
    // The sampler's flag bits ride in the pointer's low bits.
    const auto* sampler = reinterpret_cast<const nDraw::SamplerState*>(uintptr_t(block->slot[pair[1]] & ~u64(15)));
    if (sampler) unit[i]->applySampler(sampler->getDescriptor().word, anisotropy);
  }
  // Samplers first: a texture's parameters are set through unit 0, which
  // would otherwise lose the texture bound there.
  cGLStateCache* cache = cGLStateCache::get();
  for (u32 i = 0; i < cGLStateCache::TEXTURE_UNITS; ++i) {
    if (unit[i])
      cache->bindTexture(i, unit[i]->getTarget(), unit[i]->getName());
    else
      cache->bindTexture(i, GL_TEXTURE_2D, 0);
  }
}

// ------------------------------------------------------------------ commands

void cDrawExecutor::clear(const cDraw::ClearCommand* c) {
  // Goes first, because it decides which target the clear is for. mpFrameBuffer is read further
  // down.
  applyViewport(c->viewport);
  applyRenderState(c->renderState);
  GLbitfield mask = 0;
  if (c->flags & 1) mask |= GL_COLOR_BUFFER_BIT;
  if (c->flags & 2) mask |= GL_DEPTH_BUFFER_BIT;
  if (c->flags & 4) mask |= GL_STENCIL_BUFFER_BIT;
  // With no buffer selected nothing is cleared, yet the viewport and render state stay applied.
  if (!mask) return;
  const f32 colour[4] = {c->color[0], c->color[1], c->color[2], c->color[3]};
  // A clear of the whole of a target's images waits; a scissored or masked
  // one runs in its place, after what waited.
  const u64 raster = c->renderState ? c->renderState->raster : 0;
  // Back buffer clears are never put off, since mpFrameBuffer is null there. The colour mask
  // counts just for clears that include colour: a depth clear with colour writing off still
  // qualifies, a colour clear with a mask of 7 does not.
  const bool whole = mpFrameBuffer && !(raster & 1) && (!(mask & GL_COLOR_BUFFER_BIT) || ((raster >> 1) & 15) == 15);
  if (whole) {
    addPending(mpFrameBuffer, mask, colour, c->depth, s32(c->stencil));
    return;
  }
  // Earlier clears of these images have to land first, or they would later wipe out what this one
  // leaves.
  runPendingOn(mpFrameBuffer);
  PendingClear now{mpFrameBuffer, mask, {colour[0], colour[1], colour[2], colour[3]}, c->depth, s32(c->stencil)};
  cGLStateCache* cache = cGLStateCache::get();
  cache->setClearColor(colour[0], colour[1], colour[2], colour[3]);
  cache->setClearDepth(now.depth);
  cache->setClearStencil(now.stencil);
  // Depth writing off would leave the depth buffer as it is.
  const bool depthWasOff = (mask & GL_DEPTH_BUFFER_BIT) && !cache->getDepthMask();
  if (depthWasOff) cache->setDepthMask(true);
  glClear(mask);
  // The cache goes back to what the current render state block asked for, as that block will not
  // be applied again while its address stays the same.
  if (depthWasOff) cache->setDepthMask(false);
  countClear(mpFrameBuffer);
}

// Matches the frame buffer itself, not its images. addPending() merges by this lookup, so a frame
// buffer has at most one entry. The pointer is good until an entry is removed, since removal moves
// the last one.
cDrawExecutor::PendingClear* cDrawExecutor::pendingOf(const nDraw::FrameBuffer* fb) {
  for (u32 i = 0; i < mPendingCount; ++i)
    if (mPending[i].fb == fb) return &mPending[i];
  return nullptr;
}

void cDrawExecutor::addPending(nDraw::FrameBuffer* fb, GLbitfield mask, const f32 colour[4], f32 depth, s32 stencil) {
  PendingClear* p = pendingOf(fb);
  if (!p) {
    // A full table runs its oldest.
    if (mPendingCount == kMaxPending) runPending(&mPending[0]);
    p = &mPending[mPendingCount++];
    *p = PendingClear{fb};
  }
  // Clears of one target merge, and for each buffer the latest value wins. A colour clear followed
  // by a depth clear ends up as a single glClear of both.
  p->mask |= mask;
  if (mask & GL_COLOR_BUFFER_BIT) std::memcpy(p->colour, colour, sizeof p->colour);
  if (mask & GL_DEPTH_BUFFER_BIT) p->depth = depth;
  if (mask & GL_STENCIL_BUFFER_BIT) p->stencil = stencil;
}

// A clear that waited may run after other passes have begun, so the search goes backwards by
// target instead of taking the current pass. Without a pass on that target nothing is counted.
void cDrawExecutor::countClear(const nDraw::FrameBuffer* fb) {
  // The clear belongs to the latest pass on its target.
  for (u32 i = mPassCount; i-- > 0;)
    if (mPasses[i].target == fb) {
      ++mPasses[i].clears;
      mPasses[i].clearPixels += u64(mPasses[i].width) * u64(mPasses[i].height);
      return;
    }
}

void cDrawExecutor::runPending(PendingClear* p) {
  // Copied out first, because the last entry then moves into this place and p no longer refers to
  // the clear being run.
  const PendingClear run = *p;
  *p = mPending[--mPendingCount];
  const auto* object = created<cGLFrameBuffer>(run.fb->getGLObject(), GLOBJ_FRAME_BUFFER);
  // The entry is already removed, so a clear whose frame buffer does not exist on the device is
  // dropped.
  if (!object) return;
  cGLStateCache* cache = cGLStateCache::get();
  const bool elsewhere = run.fb != mpFrameBuffer;
  if (elsewhere) cache->bindFramebuffer(object->getName());
  // The whole images, whatever the current state masks.
  cache->setScissorTest(false);
  // glClear obeys the colour and depth write masks, so both are opened for the buffers being
  // cleared.
  if (run.mask & GL_COLOR_BUFFER_BIT) {
    cache->setColorMask(15);
    cache->setClearColor(run.colour[0], run.colour[1], run.colour[2], run.colour[3]);
  }
  if (run.mask & GL_DEPTH_BUFFER_BIT) {
    cache->setDepthMask(true);
    cache->setClearDepth(run.depth);
  }
  if (run.mask & GL_STENCIL_BUFFER_BIT) cache->setClearStencil(run.stencil);
  glClear(run.mask);
  countClear(run.fb);
  if (elsewhere) {
    const auto* current = mpFrameBuffer ? created<cGLFrameBuffer>(mpFrameBuffer->getGLObject(), GLOBJ_FRAME_BUFFER)
                                        : nullptr;
    // A null mpFrameBuffer means the back buffer, which is bound by its own name; a target without
    // a created object gets 0, as in bindFrameBuffer().
    cache->bindFramebuffer(mpFrameBuffer ? (current ? current->getName() : 0) : cGLBackBuffer::getFrameBufferName());
  }
  // The state the current record asked for comes back.
  if (const cDraw::RenderStateBlock* state = mpRenderState) {
    // Without this, applyRenderState() would see the same address and return, leaving the scissor
    // and masks as set for the clear.
    mpRenderState = nullptr;
    applyRenderState(state);
  }
}

namespace {
// Frame buffers may share a texture, for instance two colour targets over one depth texture.
// Colour and depth are compared crosswise, a missing texture matches nothing, and null, the back
// buffer, shares only with itself.
bool shareImage(const nDraw::FrameBuffer* a, const nDraw::FrameBuffer* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const nDraw::Texture* ac = a->getColorTexture();
  const nDraw::Texture* ad = a->getDepthTexture();
  return (ac && (ac == b->getColorTexture() || ac == b->getDepthTexture())) ||
         (ad && (ad == b->getColorTexture() || ad == b->getDepthTexture()));
}
}  // namespace

// Goes by shared images, because a clear waiting on one frame buffer also concerns any other that
// uses its textures.
void cDrawExecutor::runPendingOn(const nDraw::FrameBuffer* fb) {
  // The index stays put after a removal. With three entries, running entry 0 moves entry 2 into
  // its place, and that one still has to be examined.
  for (u32 i = 0; i < mPendingCount;) {
    if (shareImage(mPending[i].fb, fb))
      runPending(&mPending[i]);
    else
      ++i;
  }
}

void cDrawExecutor::runPendingOf(const nDraw::Texture* texture) {
  if (!texture) return;
  for (u32 i = 0; i < mPendingCount;) {
    const nDraw::FrameBuffer* fb = mPending[i].fb;
    if (fb->getColorTexture() == texture || fb->getDepthTexture() == texture)
      runPending(&mPending[i]);
    else
      ++i;
  }
}

void cDrawExecutor::runAllPending() {
  while (mPendingCount) runPending(&mPending[0]);
}

void cDrawExecutor::copy(const cDraw::CopyCommand* c) {
  applyViewport(c->viewport);
  applyRenderState(c->renderState);
  // The back buffer is null here, so it cannot be the source of a copy.
  nDraw::FrameBuffer* source = mFrameBufferSet ? mpFrameBuffer : nullptr;
  nDraw::FrameBuffer* target = c->target;
  if (!source || !target) return;
  nDraw::Texture* colour = source->getColorTexture();
  nDraw::Texture* depth = source->getDepthTexture();
  if (!colour && !depth) return;
  const auto* from = created<cGLFrameBuffer>(source->getGLObject(), GLOBJ_FRAME_BUFFER);
  const auto* to = created<cGLFrameBuffer>(target->getGLObject(), GLOBJ_FRAME_BUFFER);
  if (!from || !to) return;
  const bool multisampled = (colour && colour->getSampleCount() > 1) || (depth && depth->getSampleCount() > 1);
  // Tried before the waiting clears are run, which would use up the very entry it looks for.
  if (copiesOnlyAClear(source, target, colour, depth, multisampled, c->flags)) return;
  runPendingOn(source);
  runPendingOn(target);
  if (Pass* pass = currentPass()) {
    ++pass->copies;
    pass->copyPixels += u64(pass->width) * u64(pass->height);
  }
  cGLStateCache* cache = cGLStateCache::get();
  // Blits are cut by the scissor, copies are not.
  const bool scissored = c->renderState && (c->renderState->raster & 1);
  // Has to follow the clears above: runPending() applies the recorded render state again and would
  // turn the scissor back on.
  if (scissored) cache->setScissorTest(false);
  if (multisampled) {
    cache->bindReadFramebuffer(from->getName());
    cache->bindDrawFramebuffer(to->getName());
    glResolveMultisampleFramebufferKX(mTargetWidth, mTargetHeight);
    if ((c->flags & 1) && gGLFunctions.discardFramebuffer) {
      GLenum attachments[2];
      GLsizei n = 0;
      if (colour) attachments[n++] = GL_COLOR_ATTACHMENT0;
      if (depth) attachments[n++] = GL_DEPTH_ATTACHMENT;
      // The source is still the read binding here, so its samples are dropped and not the resolved
      // image.
      gGLFunctions.discardFramebuffer(cGLStateCache::READ_FRAMEBUFFER, n, attachments);
    }
    // Both bindings return to the source, which mpFrameBuffer still names as the current target.
    cache->bindFramebuffer(from->getName());
  } else {
    copyColour(colour, target->getColorTexture());
    copyDepth(from, to, depth, target->getDepthTexture());
  }
  // The render state block still counts as applied, so nothing else would turn the scissor test
  // back on for the next draw.
  if (scissored) cache->setScissorTest(true);
}

// A copy of a target that holds nothing but a waiting clear: the copy's
// target takes the same clear of what the copy would have written.
bool cDrawExecutor::copiesOnlyAClear(nDraw::FrameBuffer* source, nDraw::FrameBuffer* target,
                                     const nDraw::Texture* colour, const nDraw::Texture* depth, bool multisampled,
                                     u32 flags) {
  PendingClear* p = pendingOf(source);
  // With shared images the waiting clear already concerns the target too, and the ordinary path
  // has to put things in order.
  if (!p || shareImage(source, target)) return false;
  const nDraw::Texture* toColour = target->getColorTexture();
  const nDraw::Texture* toDepth = target->getDepthTexture();
  const auto* colourObject = toColour ? created<cGLTexture>(toColour->getGLObject(), GLOBJ_TEXTURE) : nullptr;
  // What the copy would take from the source, and what it would change in the target. If colour
  // and depth are read but just colour is waiting to be cleared, the depth holds real contents and
  // a true copy is needed.
  GLbitfield reads = 0, writes = 0;
  if (multisampled) {
    // The resolve blits colour only.
    if (colour) reads |= GL_COLOR_BUFFER_BIT;
    if (colour && toColour && gGLFunctions.blitFramebuffer) writes |= GL_COLOR_BUFFER_BIT;
  } else {
    if (colour) reads |= GL_COLOR_BUFFER_BIT;
    if (depth) reads |= GL_DEPTH_BUFFER_BIT;
    if (colour && colourObject && !colourObject->isCube()) writes |= GL_COLOR_BUFFER_BIT;
    if (depth && toDepth && gGLFunctions.blitFramebuffer) writes |= GL_DEPTH_BUFFER_BIT;
  }
  // Only what the clear covers, over the whole of the copy's target.
  if (!writes || (p->mask & reads) != reads) return false;
  // A waiting clear fills whole images. A 640x360 source would cover only a part of a 1280x720
  // target, so unequal sizes take the real copy.
  for (const nDraw::Texture* t : {toColour, toDepth})
    if (t && (s32(t->getWidth()) != mTargetWidth || s32(t->getHeight()) != mTargetHeight)) return false;
  // The target's own waiting clear keeps what the copy does not write.
  const PendingClear cleared = *p;
  // The resolve would have discarded the samples it read.
  if (multisampled && (flags & 1) && gGLFunctions.discardFramebuffer) {
    p = pendingOf(source);
    *p = mPending[--mPendingCount];
  }
  // The values come from a copy, because a full table makes addPending() run an entry, possibly
  // the source's own. Otherwise the source keeps its waiting clear, unless it was removed above.
  addPending(target, writes, cleared.colour, cleared.depth, cleared.stencil);
  return true;
}

// The current frame buffer is bound: its pixels go into the target's texture.
void cDrawExecutor::copyColour(const nDraw::Texture* source, const nDraw::Texture* target) {
  if (!source || !target) return;
  auto* t = created<cGLTexture>(target->getGLObject(), GLOBJ_TEXTURE);
  if (!t || t->isCube()) return;
  cGLStateCache::get()->bindTexture(0, GL_TEXTURE_2D, t->getName());
  // Redefines level 0 at the target's own size, reading from the lower left corner of the bound
  // frame buffer. The source must therefore still be bound when this is called.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, t->getInternalFormat(), 0, 0, GLsizei(t->getWidth()), GLsizei(t->getHeight()), 0);
}

// OpenGL ES cannot copy depth into a texture; the 3.x context's blit
// between the two frame buffers can (the depth formats must match).
void cDrawExecutor::copyDepth(const cGLFrameBuffer* from, const cGLFrameBuffer* to, const nDraw::Texture* source,
                              const nDraw::Texture* target) {
  if (!source || !target || !gGLFunctions.blitFramebuffer) return;
  // Both rectangles use the target's size, so nothing is scaled. GL accepts only GL_NEAREST for
  // depth.
  const GLint w = GLint(target->getWidth()), h = GLint(target->getHeight());
  cGLStateCache* cache = cGLStateCache::get();
  cache->bindReadFramebuffer(from->getName());
  cache->bindDrawFramebuffer(to->getName());
  gGLFunctions.blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  // Leaves the source bound for both reading and drawing, as the executor's record of the current
  // target expects.
  cache->bindFramebuffer(from->getName());
}

void cDrawExecutor::draw(const cDraw::DrawCommand* c, bool indexed) {
  applyViewport(c->viewport);
  applyRenderState(c->renderState);
  applyProgram(c->program);
  applyInput(c->input);
  // applyInput() and applyProgram() report failure through these members. The primitive test keeps
  // the index within kPrimitive.
  if (!mpInput || !isLinked() || c->primitive > 4) return;
  // Without an element buffer GL would read the indices from client memory.
  if (indexed && !mpIndexBuffer && !mpVertexArray) return;
  // glDrawElements has no base vertex argument, so the byte offset goes into the attribute
  // pointers instead, and these are set again for each draw.
  setAttributes(indexed ? c->baseVertex : 0);
  // Follows the state set-up, because runPending() puts the current target and render state back
  // when it is done. Clears of the images drawn to and of those sampled both have to land before
  // the draw.
  if (mPendingCount) {
    runPendingOn(mpFrameBuffer);
    if (mpProgramBlock) runPendingSampled(mpProgramBlock);
  }
  // Dropped commands have returned by now and are not counted.
  ++mDrawCount;
  if (Pass* pass = currentPass()) ++pass->draws;
  // Indices are 16 bits wide, so the first index is doubled into a byte offset within the element
  // buffer: index 300 starts at byte 600.
  if (indexed)
    glDrawElements(kPrimitive[c->primitive], GLsizei(c->count), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(uintptr_t(c->first) * 2));
  else
    glDrawArrays(kPrimitive[c->primitive], GLint(c->first), GLsizei(c->count));
}
