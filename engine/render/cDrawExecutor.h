#pragma once
// Turns the recorded commands of one frame into OpenGL ES calls on the main
// thread. Its state lives for one frame's walk: the blocks last applied are
// compared by identity, and the GL state cache filters equal values.
#include <GLES2/gl2.h>

#include "engine/core/KxTypes.h"
#include "engine/render/cDraw.h"

class cGLFrameBuffer;

namespace nDraw {
class FrameBuffer;
class InputLayout;
class Program;
class Texture;
}  // namespace nDraw

class cDrawExecutor {
 public:
  // Clears the executor state for a walk on a back buffer of that size.
  void begin(s32 width, s32 height);
  // One command record of kind 1 (clear), 2 (copy), 3 (draw) or 4 (indexed draw).
  void execute(const void* record);
  // Ends the walk and presents the back buffer.
  void end();
  // Before the drawable is resized: lets go of the display buffer.
  void releaseDisplayBuffer();

  // The anisotropy that filter 8 may use at most; the device's maximum
  // until it is set.
  void setMaxAnisotropy(f32 value) { mMaxAnisotropy = value; }
  f32 getMaxAnisotropy() const;

  // What the walk has set, for the render system and tests.
  s32 getTargetWidth() const { return mTargetWidth; }
  s32 getTargetHeight() const { return mTargetHeight; }
  // Draws handed to GL in this walk.
  u32 getDrawCount() const { return mDrawCount; }

  // Where a frame's pixels go: one record per run of commands on one target,
  // in the walk's order. Counted always (cheap); with KX_RENDER_STATS set
  // each command is also finished and timed, and every frame is printed.
  struct Pass {
    const nDraw::FrameBuffer* target = nullptr;  // null: the back buffer
    s32 width = 0, height = 0;
    u32 draws = 0, clears = 0, copies = 0;
    u64 clearPixels = 0, copyPixels = 0;
    f64 milliseconds = 0;
  };
  static constexpr u32 kMaxPasses = 32;
  u32 getPassCount() const { return mPassCount; }
  const Pass& getPass(u32 i) const { return mPasses[i]; }
  // Target switches in this walk (the first binding counts).
  u32 getTargetSwitches() const { return mTargetSwitches; }

 private:
  void applyViewport(const cDraw::ViewportBlock* block);
  void applyRenderState(const cDraw::RenderStateBlock* block);
  void applyInput(const cDraw::InputBlock* block);
  void applyProgram(const cDraw::ProgramBlock* block);
  void applyTextures(const cDraw::ProgramBlock* block);
  void setAttributes(u32 baseOffset);
  void bindFrameBuffer(nDraw::FrameBuffer* fb);
  void discardRenderBuffers(nDraw::FrameBuffer* fb);
  bool isLinked() const;
  Pass* currentPass();
  void printPasses() const;

  // A whole-target clear waits until the target is drawn into, sampled,
  // copied from or the frame ends: one that a later clear or copy replaces
  // before anything reads it never runs, and a copy of a target that holds
  // only a clear becomes that clear of the copy's target.
  struct PendingClear {
    nDraw::FrameBuffer* fb = nullptr;
    GLbitfield mask = 0;
    f32 colour[4] = {};
    f32 depth = 1.0f;
    s32 stencil = 0;
  };
  static constexpr u32 kMaxPending = 8;
  PendingClear* pendingOf(const nDraw::FrameBuffer* fb);
  void addPending(nDraw::FrameBuffer* fb, GLbitfield mask, const f32 colour[4], f32 depth, s32 stencil);
  void runPending(PendingClear* p);
  // Runs the waiting clears of every target that shares an image with `fb`
  // or whose colour or depth is `texture`.
  void runPendingOn(const nDraw::FrameBuffer* fb);
  void runPendingOf(const nDraw::Texture* texture);
  void runPendingSampled(const cDraw::ProgramBlock* block);
  bool copiesOnlyAClear(nDraw::FrameBuffer* source, nDraw::FrameBuffer* target, const nDraw::Texture* colour,
                        const nDraw::Texture* depth, bool multisampled, u32 flags);
  void runAllPending();
  void countClear(const nDraw::FrameBuffer* fb);

  void clear(const cDraw::ClearCommand* c);
  void copy(const cDraw::CopyCommand* c);
  void copyColour(const nDraw::Texture* source, const nDraw::Texture* target);
  void copyDepth(const cGLFrameBuffer* from, const cGLFrameBuffer* to, const nDraw::Texture* source,
                 const nDraw::Texture* target);
  void draw(const cDraw::DrawCommand* c, bool indexed);

  const cDraw::ViewportBlock* mpViewport = nullptr;
  const cDraw::InputBlock* mpInput = nullptr;
  const cDraw::ProgramBlock* mpProgramBlock = nullptr;
  const cDraw::RenderStateBlock* mpRenderState = nullptr;
  nDraw::FrameBuffer* mpFrameBuffer = nullptr;
  bool mFrameBufferSet = false;  // the walk has bound a target
  s32 mViewport[4] = {};
  s32 mScissor[4] = {};
  bool mRectsSet = false;
  const void* mpVertexBuffer = nullptr;
  const void* mpIndexBuffer = nullptr;
  const nDraw::InputLayout* mpLayout = nullptr;
  const void* mpVertexArray = nullptr;
  u32 mVertexOffset = 0;
  nDraw::Program* mpProgram = nullptr;
  bool mLinked = false;
  s32 mBackWidth = 0;
  s32 mBackHeight = 0;
  s32 mRecordedWidth = 0;
  s32 mRecordedHeight = 0;
  s32 mTargetWidth = 0;
  s32 mTargetHeight = 0;
  s32 mFrame = 0;
  f32 mMaxAnisotropy = -1.0f;
  u32 mDrawCount = 0;
  PendingClear mPending[kMaxPending];
  u32 mPendingCount = 0;
  Pass mPasses[kMaxPasses];
  u32 mPassCount = 0;
  u32 mTargetSwitches = 0;
};
