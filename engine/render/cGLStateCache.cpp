/*
 * Keeps a copy of OpenGL state on the CPU and drops calls that would set what the context already
 * has. A setter compares the request with the cached value and returns on a match; otherwise it
 * records the value and calls GL, so the cache is right only while GL state changes go through it.
 * Vertex attributes and the element buffer are cached for vertex array 0 alone, and requests made
 * under another array go straight to GL. The forget methods have to run before an object is
 * deleted, so that its name does not linger in the cache.
 */
#include "engine/render/cGLStateCache.h"

#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/render/cGLDevice.h"

cGLStateCache* cGLStateCache::spCurrent = nullptr;

namespace {
s32 atLeastZero(s32 v) { return v < 0 ? 0 : v; }
}  // namespace

// The newest cache becomes the one get() returns, replacing an earlier one that may still exist.
cGLStateCache::cGLStateCache() { spCurrent = this; }

cGLStateCache::~cGLStateCache() {
  // An older cache may die after a newer one took over, and the newer one must stay current.
  if (spCurrent == this) spCurrent = nullptr;
  freeTables();
}

cGLStateCache* cGLStateCache::get() {
  if (spCurrent) return spCurrent;
  // Never destroyed: device objects may still ask for it while the process ends.
  alignas(cGLStateCache) static u8 storage[sizeof(cGLStateCache)];
  // The lambda runs once. Placement new into static storage means no destructor is registered for
  // exit.
  static cGLStateCache* const sFallback = [] {
    cGLStateCache* c = new (storage) cGLStateCache;
    c->init(getGLAllocator());
    return c;
  }();
  // The constructor sets spCurrent only when the fallback is built. If another cache became
  // current and was destroyed since, the pointer is null again and has to be set here.
  spCurrent = sFallback;
  return sFallback;
}

// Frees through the allocator that made the tables, so init() calls this before it stores a new
// one.
void cGLStateCache::freeTables() {
  if (mpAllocator) {
    if (mpTextureTarget) mpAllocator->free(mpTextureTarget);
    if (mpTextureName) mpAllocator->free(mpTextureName);
  }
  mpTextureTarget = mpTextureName = nullptr;
}

// Makes no GL call: the values are only assumed, so the context must still be in its default
// state. On a context already changed, later setters would skip calls that are needed.
void cGLStateCache::init(KxAllocator* allocator) {
  freeTables();
  mpAllocator = allocator;
  if (allocator) {
    mpTextureTarget = static_cast<u32*>(allocator->allocate(TEXTURE_UNITS * sizeof(u32), 16));
    mpTextureName = static_cast<u32*>(allocator->allocate(TEXTURE_UNITS * sizeof(u32), 16));
    // Either both tables exist or neither does, which lets bindTexture() and forgetTexture() test
    // only one of them.
    if (!mpTextureTarget || !mpTextureName) freeTables();
  }
  if (mpTextureTarget) std::memset(mpTextureTarget, 0, TEXTURE_UNITS * sizeof(u32));
  if (mpTextureName) std::memset(mpTextureName, 0, TEXTURE_UNITS * sizeof(u32));

  mActiveTexture = 0;
  mVertexArray = mArrayBuffer = mElementArrayBuffer = mRenderbuffer = 0;
  mDrawFramebuffer = mReadFramebuffer = 0;
  // A zeroed rectangle equals no viewport that has a size, so the first real one reaches GL.
  std::memset(mViewport, 0, sizeof mViewport);
  std::memset(mScissor, 0, sizeof mScissor);
  mScissorTest = mBlend = false;
  // The context's own defaults, so that a first request is skipped exactly
  // when it asks for what the context already has.
  mBlendFunc[0] = mBlendFunc[2] = GL_ONE;
  mBlendFunc[1] = mBlendFunc[3] = GL_ZERO;
  mBlendEquation[0] = mBlendEquation[1] = GL_FUNC_ADD;
  mBlendColor = 0;
  mColorMask = 15;
  mDepthTest = 0;
  mDepthMask = 1;
  mDepthFunc = GL_LESS;
  mStencilTest = 0;
  mStencilReference = 0;
  mStencilFunc = GL_ALWAYS;
  mStencilOp[0] = mStencilOp[1] = mStencilOp[2] = GL_KEEP;
  mCullFace = 0;
  mCullFaceMode = GL_BACK;
  mAttribEnabled = 0;
  mAttribNormalised = 0;
  for (u32 i = 0; i < VERTEX_ATTRIBS; ++i) {
    mAttrib[i] = AttribPointer{4, GL_FLOAT, 0, 0, 0};
    mAttribValue[i][0] = mAttribValue[i][1] = mAttribValue[i][2] = 0.0f;
    mAttribValue[i][3] = 1.0f;
  }
  std::memset(mClearColor, 0, sizeof mClearColor);
  mClearDepth = 1.0f;
  mClearStencil = 0;
}

// ------------------------------------------------------------------ objects

void cGLStateCache::setActiveTexture(u32 unit) {
  if (mActiveTexture == unit) return;
  mActiveTexture = unit;
  glActiveTexture(GL_TEXTURE0 + unit);
}

// Binds through the per-unit tables. Example: unit 3 holds 2D texture 7 and cube texture 9 is
// requested; unit 3 is made active, the 2D target is unbound, the unit's target becomes cube, then
// 9 is bound.
void cGLStateCache::bindTexture(u32 unit, GLenum target, GLuint name) {
  if (unit >= TEXTURE_UNITS || !mpTextureTarget) {
    // A unit the tables do not cover reaches GL every time.
    setActiveTexture(unit);
    glBindTexture(target, name);
    return;
  }
  // A match returns before the unit is made active, so after this call the active unit may be
  // another one. Code that goes on to edit the texture through GL must call setActiveTexture()
  // itself.
  if (mpTextureTarget[unit] == target && mpTextureName[unit] == name) return;
  setActiveTexture(unit);
  if (mpTextureTarget[unit] != target) {
    // One target per unit: a 2D and a cube texture are never bound together.
    if (mpTextureName[unit]) {
      glBindTexture(mpTextureTarget[unit], 0);
      mpTextureName[unit] = 0;
    }
    mpTextureTarget[unit] = target;
  }
  // When the target changed and the requested name is 0, the step above has left 0 here and no
  // second call is made.
  if (mpTextureName[unit] != name) {
    glBindTexture(target, name);
    mpTextureName[unit] = name;
  }
}

// Framebuffers and renderbuffers are accepted besides buffers. Other targets are ignored without a
// GL call.
void cGLStateCache::bindBuffer(GLenum target, GLuint name) {
  switch (target) {
    case GL_ARRAY_BUFFER: bindArrayBuffer(name); break;
    case GL_ELEMENT_ARRAY_BUFFER: bindElementArrayBuffer(name); break;
    case GL_FRAMEBUFFER: bindFramebuffer(name); break;
    case GL_RENDERBUFFER: bindRenderbuffer(name); break;
    default: break;
  }
}

void cGLStateCache::bindArrayBuffer(GLuint name) {
  if (mArrayBuffer == name) return;
  mArrayBuffer = name;
  glBindBuffer(GL_ARRAY_BUFFER, name);
}

void cGLStateCache::bindElementArrayBuffer(GLuint name) {
  // The element binding is part of a vertex array: it goes to GL, and the
  // cache keeps the one of vertex array 0.
  if (isVertexArrayBound()) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    return;
  }
  // Switching vertex arrays leaves this value alone. With buffer 4 bound under array 0, binding 6
  // under array 2 and returning to array 0 finds 4 still correct.
  if (mElementArrayBuffer == name) return;
  mElementArrayBuffer = name;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

void cGLStateCache::bindRenderbuffer(GLuint name) {
  if (mRenderbuffer == name) return;
  mRenderbuffer = name;
  glBindRenderbuffer(GL_RENDERBUFFER, name);
}

// The two binding points are compared separately: with 3 already bound for drawing and 0 for
// reading, binding 3 makes only the read call.
void cGLStateCache::bindFramebuffer(GLuint name) {
  bindDrawFramebuffer(name);
  bindReadFramebuffer(name);
}

void cGLStateCache::bindDrawFramebuffer(GLuint name) {
  if (mDrawFramebuffer == name) return;
  mDrawFramebuffer = name;
  glBindFramebuffer(DRAW_FRAMEBUFFER, name);
}

void cGLStateCache::bindReadFramebuffer(GLuint name) {
  if (mReadFramebuffer == name) return;
  mReadFramebuffer = name;
  glBindFramebuffer(READ_FRAMEBUFFER, name);
}

void cGLStateCache::bindVertexArray(GLuint name) {
  // Without the entry point nothing is recorded, so mVertexArray stays 0 and the attribute and
  // element buffer caching keeps working.
  if (mVertexArray == name || !gGLFunctions.bindVertexArray) return;
  mVertexArray = name;
  gGLFunctions.bindVertexArray(name);
}

// ------------------------------------------------------------------ fixed-function state

void cGLStateCache::setViewport(s32 left, s32 top, s32 right, s32 bottom) {
  left = atLeastZero(left);
  top = atLeastZero(top);
  if (mViewport[0] == left && mViewport[1] == top && mViewport[2] == right && mViewport[3] == bottom) return;
  mViewport[0] = left, mViewport[1] = top, mViewport[2] = right, mViewport[3] = bottom;
  // The arguments are edges while GL takes an origin and a size: 10, 20, 110, 70 becomes origin
  // 10, 20 and size 100 by 50.
  glViewport(left, top, right - left, bottom - top);
}

void cGLStateCache::setScissor(s32 left, s32 top, s32 right, s32 bottom) {
  // Clamping comes before the comparison, so the cache holds clamped edges. A rectangle wholly
  // left of the origin, from -20 to -10, collapses to zero width.
  left = atLeastZero(left), top = atLeastZero(top), right = atLeastZero(right), bottom = atLeastZero(bottom);
  if (mScissor[0] == left && mScissor[1] == top && mScissor[2] == right && mScissor[3] == bottom) return;
  mScissor[0] = left, mScissor[1] = top, mScissor[2] = right, mScissor[3] = bottom;
  // While the test is off the rectangle waits for the test to be enabled.
  if (mScissorTest) glScissor(left, top, right - left, bottom - top);
}

void cGLStateCache::setScissorTest(bool on) {
  if (mScissorTest == on) return;
  mScissorTest = on;
  if (on) {
    glEnable(GL_SCISSOR_TEST);
    // Sent on each switch to on, because setScissor() only stores the rectangle while the test is
    // off.
    glScissor(mScissor[0], mScissor[1], mScissor[2] - mScissor[0], mScissor[3] - mScissor[1]);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void cGLStateCache::setBlend(bool on) {
  if (mBlend == on) return;
  mBlend = on;
  on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
}

void cGLStateCache::setBlendFunc(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha) {
  if (mBlendFunc[0] == srcColor && mBlendFunc[1] == dstColor && mBlendFunc[2] == srcAlpha &&
      mBlendFunc[3] == dstAlpha)
    return;
  mBlendFunc[0] = srcColor, mBlendFunc[1] = dstColor, mBlendFunc[2] = srcAlpha, mBlendFunc[3] = dstAlpha;
  glBlendFuncSeparate(srcColor, dstColor, srcAlpha, dstAlpha);
}

void cGLStateCache::setBlendEquation(GLenum colour, GLenum alpha) {
  if (mBlendEquation[0] == colour && mBlendEquation[1] == alpha) return;
  mBlendEquation[0] = colour, mBlendEquation[1] = alpha;
  glBlendEquationSeparate(colour, alpha);
}

void cGLStateCache::setBlendColor(u32 packed) {
  if (mBlendColor == packed) return;
  mBlendColor = packed;
  constexpr f32 k = 1.0f / 255.0f;
  // Red is in the lowest byte and alpha in the highest: 0x80FF0000 gives red 0, green 0, blue 1
  // and alpha of about 0.5.
  glBlendColor(f32(packed & 0xff) * k, f32((packed >> 8) & 0xff) * k, f32((packed >> 16) & 0xff) * k,
               f32(packed >> 24) * k);
}

void cGLStateCache::setColorMask(u32 mask) {
  // Bits 0 to 3 stand for red, green, blue and alpha, so 7 writes colour but not alpha. Higher
  // bits are dropped first so that they cannot cause a false mismatch.
  mask &= 15;
  if (mColorMask == mask) return;
  mColorMask = mask;
  glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
}

void cGLStateCache::setDepthTest(bool on) {
  if (mDepthTest == u8(on)) return;
  mDepthTest = on;
  on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
}

// Sent even while the depth test is off, unlike the scissor rectangle, so setDepthTest() has
// nothing to resend.
void cGLStateCache::setDepthFunc(GLenum function) {
  if (mDepthFunc == function) return;
  mDepthFunc = function;
  glDepthFunc(function);
}

// GL applies this mask to depth clears too: while it is off, glClear leaves the depth buffer
// unchanged.
void cGLStateCache::setDepthMask(bool on) {
  if (mDepthMask == u8(on)) return;
  mDepthMask = on;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void cGLStateCache::setStencilTest(bool on) {
  if (mStencilTest == u8(on)) return;
  mStencilTest = on;
  on ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
}

void cGLStateCache::setStencilFunc(GLenum function, u32 reference) {
  // Reduced to eight bits before comparing, to match what is stored: 0x1FF and 0xFF count as the
  // same reference.
  reference &= 0xff;
  if (mStencilFunc == function && mStencilReference == reference) return;
  mStencilFunc = function;
  mStencilReference = u8(reference);
  glStencilFunc(function, GLint(reference), 255);
}

void cGLStateCache::setStencilOp(GLenum stencilFail, GLenum depthFail, GLenum pass) {
  if (mStencilOp[0] == stencilFail && mStencilOp[1] == depthFail && mStencilOp[2] == pass) return;
  mStencilOp[0] = stencilFail, mStencilOp[1] = depthFail, mStencilOp[2] = pass;
  glStencilOp(stencilFail, depthFail, pass);
}

void cGLStateCache::setCullFace(bool on) {
  if (mCullFace == u8(on)) return;
  mCullFace = on;
  on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}

void cGLStateCache::setCullFaceMode(GLenum mode) {
  if (mCullFaceMode == mode) return;
  mCullFaceMode = mode;
  glCullFace(mode);
}

void cGLStateCache::setVertexAttribEnabled(u32 index, bool on) {
  if (isVertexArrayBound() || index >= VERTEX_ATTRIBS) {
    on ? glEnableVertexAttribArray(index) : glDisableVertexAttribArray(index);
    return;
  }
  const u32 bit = 1u << index;
  if (((mAttribEnabled & bit) != 0) == on) return;
  mAttribEnabled = on ? (mAttribEnabled | bit) : (mAttribEnabled & ~bit);
  on ? glEnableVertexAttribArray(index) : glDisableVertexAttribArray(index);
}

// The offset is relative to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
// bindArrayBuffer() must come first.
void cGLStateCache::setVertexAttribPointer(u32 index, u32 count, GLenum type, bool normalised, u32 stride,
                                           u32 offset) {
  const void* pointer = reinterpret_cast<const void*>(uintptr_t(offset));
  if (isVertexArrayBound() || index >= VERTEX_ATTRIBS) {
    glVertexAttribPointer(index, GLint(count), type, normalised ? GL_TRUE : GL_FALSE, GLsizei(stride), pointer);
    return;
  }
  AttribPointer& a = mAttrib[index];
  const u32 bit = 1u << index;
  // Has to be worked out before the entry is overwritten. The buffer is part of the comparison
  // because GL latches it with the pointer: the same layout after a change from buffer 3 to 5
  // still needs the call.
  const bool same = a.count == count && a.type == type && a.stride == stride && a.offset == offset &&
                    a.buffer == mArrayBuffer && ((mAttribNormalised & bit) != 0) == normalised;
  a = AttribPointer{count, type, stride, offset, mArrayBuffer};
  mAttribNormalised = normalised ? (mAttribNormalised | bit) : (mAttribNormalised & ~bit);
  if (!same)
    glVertexAttribPointer(index, GLint(count), type, normalised ? GL_TRUE : GL_FALSE, GLsizei(stride), pointer);
}

void cGLStateCache::setClearColor(f32 r, f32 g, f32 b, f32 a) {
  if (mClearColor[0] == r && mClearColor[1] == g && mClearColor[2] == b && mClearColor[3] == a) return;
  mClearColor[0] = r, mClearColor[1] = g, mClearColor[2] = b, mClearColor[3] = a;
  glClearColor(r, g, b, a);
}

void cGLStateCache::setClearDepth(f32 depth) {
  if (mClearDepth == depth) return;
  mClearDepth = depth;
  glClearDepthf(depth);
}

void cGLStateCache::setClearStencil(s32 value) {
  if (mClearStencil == value) return;
  mClearStencil = value;
  glClearStencil(value);
}

// ------------------------------------------------------------------ before deletion

void cGLStateCache::forgetFramebuffer(GLuint name) {
  // GL may hand out a deleted name again. If 5 stayed cached, binding a new framebuffer 5 would be
  // skipped although GL had gone back to 0.
  if (!name) return;
  if (mDrawFramebuffer == name) bindDrawFramebuffer(0);
  if (mReadFramebuffer == name) bindReadFramebuffer(0);
}

void cGLStateCache::forgetRenderbuffer(GLuint name) {
  if (name && mRenderbuffer == name) bindRenderbuffer(0);
}

void cGLStateCache::forgetArrayBuffer(GLuint name) {
  if (!name) return;
  if (mArrayBuffer == name) bindArrayBuffer(0);
  // Attributes can still refer to the buffer after another was bound to GL_ARRAY_BUFFER. A match
  // leaves vertex array 0 bound, so the caller must rebind its own array.
  for (u32 i = 0; i < VERTEX_ATTRIBS; ++i) {
    if (mAttrib[i].buffer != name) continue;
    // The cached pointers are vertex array 0's; its attributes are the ones to disable.
    bindVertexArray(0);
    glDisableVertexAttribArray(i);
    mAttribEnabled &= ~(1u << i);
    // A count and type of 0 match no valid request, so the next pointer set for this attribute
    // reaches GL.
    mAttrib[i] = AttribPointer{0, 0, 0, 0, 0};
  }
}

void cGLStateCache::forgetElementArrayBuffer(GLuint name) {
  if (!name || mElementArrayBuffer != name) return;
  // With another array bound, the next call would take the uncached path, clear that array's
  // binding and leave the old name in the cache.
  bindVertexArray(0);  // the cached binding is vertex array 0's
  bindElementArrayBuffer(0);
}

void cGLStateCache::forgetVertexArray(GLuint name) {
  if (name && mVertexArray == name) bindVertexArray(0);
}

void cGLStateCache::forgetTexture(GLuint name) {
  if (!name || !mpTextureName) return;
  // Passing the 2D target also works for a cube texture: bindTexture() sees the target differ and
  // unbinds the old one, leaving the unit recorded as 2D with name 0.
  for (u32 unit = 0; unit < TEXTURE_UNITS; ++unit)
    if (mpTextureName[unit] == name) bindTexture(unit, GL_TEXTURE_2D, 0);
}
