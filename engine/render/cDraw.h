#pragma once
// The draw context through which everything on screen is recorded. A draw
// appends one command whose state lives in small immutable blocks in frame
// memory; commands carry 32-bit sort keys and are sorted, stably, when the
// context ends. The unit system splits a context into one slice per job
// thread and merges the slices back.
// Where a limit is not checked by the callers (tag area, branch records,
// state levels, frame memory) the command is dropped and counted instead.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

namespace nDraw {
class FrameBuffer;
class VertexBuffer;
class IndexBuffer;
class InputLayout;
class Program;
class Texture;
class Resource;
class Material;
class Scene;
class VertexArray;
}  // namespace nDraw

class sShader;

class cDraw : public KxObject {
  KX_DECLARE_DTI(cDraw)
 public:
  static constexpr u32 SLOT_COUNT = 1024;
  static constexpr u32 MAX_LEVELS = 5;
  static constexpr u32 MAX_BRANCHES = 256;
  static constexpr u32 BLOCK_SIZE = 4096;

  enum Kind : u32 { KIND_BRANCH = 0, KIND_CLEAR = 1, KIND_COPY = 2, KIND_DRAW = 3, KIND_DRAW_INDEXED = 4 };

  struct Tag {
    u32 key;
    u32 unused;
    void* record;
  };
  struct Slot {
    void* value;
    u64 word;
  };
  // State blocks, immutable once written.
  struct ViewportBlock {
    nDraw::FrameBuffer* frameBuffer;
    u8 dirty;
    s32 viewport[4];
    s32 scissor[4];
    u32 targetSize;
  };
  struct InputBlock {
    u64 word;
    nDraw::VertexBuffer* vertexBuffer;
    nDraw::IndexBuffer* indexBuffer;
    nDraw::InputLayout* layout;
    void* vertexArray;
  };
  struct ProgramBlock {
    u64 word;
    nDraw::Program* program;
    const void* limits;
    s32 limitCount;
    u32 slotCount;
    u64 slot[1];
  };
  struct RenderStateBlock {
    u32 blend;
    u32 blendColor;
    u64 raster;
    s32 biasInt;
    f32 biasFloat;
  };
  // Command records.
  struct BranchCommand {
    u32 header;
    const char* name;
    Tag* tags;
    u32 count;
  };
  struct ClearCommand {
    u32 header;
    u32 flags;
    f32 depth;
    u32 stencil;
    f32 color[4];
    const ViewportBlock* viewport;
    const RenderStateBlock* renderState;
  };
  struct CopyCommand {
    u32 header;
    u32 flags;
    const ViewportBlock* viewport;
    const RenderStateBlock* renderState;
    nDraw::FrameBuffer* target;
  };
  struct DrawCommand {
    u32 header;
    const ViewportBlock* viewport;
    const InputBlock* input;
    const ProgramBlock* program;
    const RenderStateBlock* renderState;
    u32 primitive;
    u32 count;
    u32 first;       // first vertex, or first index
    u32 baseVertex;  // bytes, indexed draws
  };
  static u32 kindOf(const void* record) { return (*static_cast<const u32*>(record) >> 16) & 0xf; }

  cDraw();
  KxObject* getSubObject() override { return nullptr; }
  void registerProperties(KxPropertyList* list) override;

  // ---- recording lifecycle
  void reset();
  // The first half of `count` tags receives commands, the second half sorts.
  void begin(Tag* tags, u32 count);
  // Sorts every branch and the main list; returns the tag count.
  u32 end();
  void split(cDraw* slices, u32 n);
  void merge(cDraw* slices, u32 n);
  const Tag* getTags() const { return mpTags; }
  u32 getTagNum() const { return mTagNum; }
  u32 getMaxTag() const { return mMaxTag; }
  u32 getBranchNum() const { return mBranchNum; }
  // Commands, branches and levels that did not fit and were left out.
  u32 getDroppedCount() const { return mDropped; }

  // ---- branches and the state stack
  void beginBranch(u32 mode, const char* name);
  void endBranch();
  void pushState(u32 flags);
  void popState(u32 flags);
  u32 getBranchMode() const { return mBranchMode; }
  // The pass of the following draws, until the branch ends or it is set back
  // (models record a flat-transparency pre-pass this way).
  void setBranchMode(u32 mode) { mBranchMode = mode & 0xffff; }

  // ---- sort word: bits 0-4 layer, 5-31 priority, 32-47 view mask, 48-49 viewport index
  u64 getSortWord() const { return mState.sort; }
  void setSortWord(u64 word) { mState.sort = word; }
  u32 getViewMask() const { return u32(mState.sort >> 32) & 0xffff; }
  void setViewMask(u32 mask) { mState.sort = (mState.sort & ~(0xffffull << 32)) | (u64(mask & 0xffff) << 32); }
  u32 getViewportIndex() const { return u32(mState.sort >> 48) & 3; }
  void setViewportIndex(u32 index) { mState.sort = (mState.sort & ~(3ull << 48)) | (u64(index & 3) << 48); }
  u32 getSliceIndex() const { return mSliceIndex; }
  void setLayer(u32 layer) {
    if ((mState.sort & 0x1f) == (layer & 0x1f)) return;
    mState.sort = (mState.sort & ~0x1full) | (layer & 0x1f);
    if (mState.scene) bindSceneLayer();
  }
  u32 getLayer() const { return u32(mState.sort & 0x1f); }
  void setPriority(u32 priority) {
    mState.sort = (mState.sort & ~0xffffffe0ull) | (u64(priority << 5) & 0xffffffe0ull);
  }
  // The key a command appended now would get.
  u32 makeSortKey() const;

  // ---- targets
  void setFrameBuffer(nDraw::FrameBuffer* fb);
  nDraw::FrameBuffer* getFrameBuffer() const { return mState.frameBuffer; }
  // Binds the scene and its layer-2 frame buffer; layer changes then bind
  // the scene's frame buffer of the new layer.
  void setScene(nDraw::Scene* scene);
  nDraw::Scene* getScene() const { return static_cast<nDraw::Scene*>(mState.scene); }
  void setViewport(const KxRect& rect);
  void setScissor(const KxRect& rect);
  KxRect getViewport() const;
  KxRect getScissor() const {
    return KxRect(mState.scissor[0], mState.scissor[1], mState.scissor[2], mState.scissor[3]);
  }

  // ---- camera and culling
  void setViewProjection(const KxMatrix& view, const KxMatrix& projection, const KxRect& viewport, f32 targetDistance);
  s32 testFrustumSphere(const KxVector3& centre, f32 radius) const;
  s32 testFrustumBox(const KxMatrix& matrix, const KxVector3& extents, s32 skipMask) const;
  s32 testFrustumAABB(const KxVector3& minimum, const KxVector3& maximum) const;
  const KxVector4* getFrustumPlanes() const { return mPlane; }
  const KxVector3& getCameraPos() const { return mState.cameraPos; }
  // Pixels from the viewport's top-left, the depth z/w, and w.
  KxVector4 projectToScreen(const KxVector3& position) const;
  // Read back from the bound "CBViewProjection".
  KxMatrix getViewProjMatrix() const;
  KxMatrix getViewMatrix() const;
  KxMatrix getViewInverseMatrix() const;
  KxMatrix getProjMatrix() const;
  KxMatrix getViewProjInverseMatrix() const;
  KxVector4 getCameraDir() const;
  f32 getCameraTargetDist() const;
  f32 getCameraNearClip() const;

  // ---- constants and resources
  void* mapConstantBuffer(u32 handle, bool copyDefaults);
  void unmapConstantBuffer(u32) { mDrawFlags &= ~DRAW_FLAG_MAPPED; }
  void setConstantBuffer(u32 index, const Slot& entry);
  void* cloneConstantBuffer(u32 handle);
  void setTexture(u32 handle, nDraw::Texture* texture);
  void setSamplerState(u32 handle, void* sampler);
  // Flags (4 bits) ride in the sampler pointer's low bits; null = the package's sampler.
  void setSamplerStateFlags(u32 handle, void* sampler, u32 flags);
  void setTransparency(f32 value);
  // The last value written to "fGlobalTransparency".
  f32 getTransparency() const { return mState.transparency; }
  Slot getSlot(u32 handle) const;
  void markConstantsDirty() { mState.programWord |= 1; }
  void setAlphaTest(bool enable, u32 reference);
  // How many floats of an array member the next commits upload: `count`
  // (member-name CRC, float count) pairs, nDraw::UploadLimit entries.
  void setMemberSizes(const void* list, s32 count) {
    if (mState.limits != list || mState.limitCount != count) mState.programWord |= 1;
    mState.limits = list;
    mState.limitCount = count;
  }

  // ---- input, shader and render state
  void setPrimitiveType(u32 type) { mState.primitive = type & 7; }
  void setVertexBuffer(nDraw::VertexBuffer* buffer, u32 byteOffset);
  void setIndexBuffer(nDraw::IndexBuffer* buffer);
  void setVertexArray(nDraw::VertexArray* vertexArray);
  void setInputLayout(u32 handle) {
    if (mState.layoutHandle == handle) return;
    mState.layoutHandle = handle;
    mState.inputWord |= 1;
  }
  void setTechnique(u32 setHandle, u32 index) {
    if (mState.technique[0] == setHandle && mState.technique[1] == index && !mState.cachedProgram) return;
    mState.technique[0] = setHandle;
    mState.technique[1] = index;
    mState.cachedProgram = nullptr;
    mState.program = nullptr;
    mState.programWord |= 1;
  }
  u32 getInputLayoutHandle() const { return mState.layoutHandle; }
  u32 getTechniqueSet() const { return mState.technique[0]; }
  u32 getTechniqueIndex() const { return mState.technique[1]; }
  void setProgram(nDraw::Program* program);
  void enableBlend();
  void disableBlend();
  void setBlendFunc(u32 src, u32 dst, u32 equation, KxColor color);
  void setAlphaBlendMode(u32 src, u32 dst, u32 equation);
  void setColorWriteMask(bool r, bool g, bool b, bool a);
  void enableDepthTest(bool on = true);
  void setDepthFunc(u32 func);
  void setDepthWrite(bool on);
  void enableStencilTest(bool on = true);
  void setStencilFunc(u32 func, u32 reference);
  void setStencilOp(u32 fail, u32 depthFail, u32 pass);
  void enableScissor();
  void disableScissor();
  void enableFrontFaceFlip();
  void setDepthBias(f32) {}
  void setBlendMode(u32 mode, KxColor color);
  void setDepthStencilMode(u32 mode, u32 reference);
  void setCullMode(u32 mode);
  u32 getBlendWord() const { return mState.blend; }
  u64 getRasterWord() const { return mState.raster; }

  // ---- material sections
  // Runs the material's draw set-up; when it declines, every draw until the
  // matching endMaterial is dropped. False when it declined.
  bool beginMaterial(nDraw::Material* material);
  void endMaterial();
  nDraw::Material* getMaterial() const { return mpMaterial; }

  // ---- draws
  bool beginDraw() {
    if (mDrawFlags & DRAW_FLAG_DECLINED) return false;
    const bool committed = commitState();
    mDrawFlags |= committed ? DRAW_FLAG_COMMITTED : DRAW_FLAG_FAILED;
    return committed;
  }
  void endDraw() { mDrawFlags &= ~(DRAW_FLAG_COMMITTED | DRAW_FLAG_FAILED); }
  bool commitState();
  bool draw(u32 count, u32 first);
  bool drawIndexed(u32 count, u32 firstIndex, u32 baseVertex);
  bool clear(u32 flags, const f32 color[4], u32 stencil, f32 depth);
  bool copyFrameBuffer(u32 flags, nDraw::FrameBuffer* target);
  // Vertices (and indices) from the frame pools for one draw; null when the
  // draw's state failed or the pools are used up.
  void* allocVertices(u32 count);
  void* allocIndexedVertices(u32 firstVertex, u32 vertexCount, u32 indexCount, u16** indicesOut);
  u32 getDrawFlags() const { return mDrawFlags; }

  // ---- frame memory and constant data, for the units and systems that record through the context
  // 16-byte aligned memory that lives until the frame has executed; null when it is used up.
  void* allocBlock(u32 bytes) {
    bytes = (bytes + 15) & ~15u;
    if (!mpWrite || u64(mpEnd - mpWrite) < bytes) return allocBlockFresh(bytes);
    void* p = mpWrite;
    mpWrite += bytes;
    return p;
  }
  // Writes a member's rows (4 floats apart in `rows`, at most `rowCount`, at
  // most the member's rows times its elements) into a buffer of
  // `bufferFloats` floats; nothing outside the buffer, nothing for member 0.
  static void writeMember(f32* buffer, u32 bufferFloats, u32 member, const f32* rows, u32 rowCount);

 private:
  static constexpr u32 DRAW_FLAG_MAPPED = 1u << 1, DRAW_FLAG_COMMITTED = 1u << 3, DRAW_FLAG_FAILED = 1u << 4,
                       DRAW_FLAG_MATERIAL = 1u << 5, DRAW_FLAG_DECLINED = 1u << 6;

  struct RenderState {
    nDraw::FrameBuffer* frameBuffer;
    u8 viewportDirty;
    s32 viewport[4];
    s32 scissor[4];
    u32 targetSize;
    u64 inputWord;
    nDraw::VertexBuffer* vertexBuffer;
    nDraw::IndexBuffer* indexBuffer;
    nDraw::InputLayout* layout;
    void* vertexArray;
    u64 programWord;
    nDraw::Program* program;
    const void* limits;
    s32 limitCount;
    u32 blend;
    u32 blendColor;
    u64 raster;
    s32 biasInt;
    f32 biasFloat;
    u64 sort;
    u32 primitive;
    u32 technique[2];
    f32 transparency;
    KxVector3 cameraPos;
    nDraw::Program* cachedProgram;
    void* scene;
    u32 layoutHandle;
    // The program block comes first: nearly every commit stores it just
    // before the draw reads it, and read together with a neighbour as one
    // wide load it could not be forwarded from that store.
    const ProgramBlock* curProgram;
    const ViewportBlock* curViewport;
    const InputBlock* curInput;
    const RenderStateBlock* curRenderState;
  };
  struct Level {
    RenderState state;
    Slot slot[SLOT_COUNT];
    const char* name;
    u32 tagStart;
    u32 mode;
  };

  // The rest of the scratch block is abandoned for a fresh one.
  void* allocBlockFresh(u32 bytes);
  bool takeBlock(u32 bytes);
  void bindSceneLayer();
  // Lookups in the shader system that stay valid while it keeps its package.
  bool shaderLookupsValid() const;
  void dropLookups();
  nDraw::Program* resolveProgram(const sShader* shader);
  u32 bufferFloats(const sShader* shader, u32 handle);
  u32 lookUpBufferFloats(const sShader* shader, u32 handle);
  void commitAlphaTest(const sShader* shader);
  bool commitInput(const sShader* shader);
  bool writeProgramBlock(nDraw::Program* program, bool mayTake);
  // The general forms behind the usual cases of commitState, draw and mapConstantBuffer.
  bool commitAll();
  bool appendDraw(u32 count, u32 first);
  void* mapFresh(u32 handle, bool copyDefaults);
  u32 sortKey() const;
  void* reserveVertices(u32 count, u32* firstOut);
  KxMatrix readMatrix(u32 member) const;
  const f32* cameraData() const;
  void markUsed(nDraw::Resource* r);
  bool appendTag(void* record);
  void emitViewport();
  void emitRenderState();
  void clearState();
  void copyDefaultRange();
  static void sortTags(Tag* tags, Tag* scratch, u32 count, Tag** result);

  // Frame pools: the current run's write position and end, and the pools' bases.
  u8* mpVertexWrite = nullptr;
  u8* mpVertexEnd = nullptr;
  u8* mpVertexBase = nullptr;
  u16* mpIndexWrite = nullptr;
  u16* mpIndexEnd = nullptr;
  u16* mpIndexBase = nullptr;
  // Stream descriptor of the pools' draws.
  InputBlock mStream{};
  u32 mStreamVertices = 0;
  const InputBlock* mpStreamBlock = nullptr;
  u8* mpWrite = nullptr;
  u8* mpEnd = nullptr;
  Tag* mpTags = nullptr;
  u32 mTagNum = 0;
  u32 mMaxTag = 0;
  u32 mMaxTagAtBegin = 0;
  Tag* mpSortScratch = nullptr;
  u32 mSliceIndex = 0;
  u32 mDrawFlags = 0;
  nDraw::Material* mpMaterial = nullptr;
  u32 mBranchMode = 0;
  RenderState mState{};
  Slot mSlot[SLOT_COUNT];
  Level mLevel[MAX_LEVELS];
  u32 mDepth = 0;
  u32 mOverflowDepth = 0;  // levels opened beyond the stack, closed without effect
  BranchCommand* mpBranch[MAX_BRANCHES];
  u32 mBranchNum = 0;
  u32 mDropped = 0;
  KxVector4 mPlane[6];
  KxMatrix mViewProjection;
  // The shader generation that the buffer sizes here and the programs
  // resolved into the states were looked up in.
  u32 mLookupGeneration = 0;
  struct BufferSize {
    u32 handle;
    u32 floats;
    u32 bytes;  // of a mapped copy: floats * 4 rounded up to 16
  };
  BufferSize mBufferSize[16] = {};
};
