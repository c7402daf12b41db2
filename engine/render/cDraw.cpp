/*
 * Records a frame's rendering as commands in frame memory, each reached through a tag whose sort
 * key decides its place. Setters change a pending state and mark what changed; commitState writes
 * the changed parts as blocks, and draws store pointers to the current blocks, so it has to run
 * before them. A later change makes a new block and leaves earlier draws as they were. Ordinary
 * tags fill the tag area from the bottom, branches from the top. begin opens a recording, split
 * and merge spread it over several contexts, and end sorts it.
 */
#include "engine/render/cDraw.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/nDrawVertexArray.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(cDraw, KxObject, 0);

// Every buffer and member the context touches by name is looked up once per
// use site (and again when another package is set up).
namespace {
struct DrawSites {};
}  // namespace
// A site number has to stand for one name, because the lookup is remembered per site. Site 12 is
// "CBViewProjection" wherever it appears; members and buffers here draw from the same run of
// numbers, 0 to 15, without sharing one.
#define KX_MEMBER(site, name) SHADER_HANDLE_HOLDER<DrawSites, site>::getMember(name)
#define KX_BUFFER(site, name) SHADER_HANDLE_HOLDER<DrawSites, site>::get(name)

namespace {
inline u32 header(u32 kind) { return (kind & 0xf) << 16; }
// The value is masked after the shift, so one that is too wide loses its high bits instead of
// spilling into the next field. With shift 1 and width 8 the mask is 0x1fe, and bit 0 keeps its
// value.
inline void setBits(u64& word, u32 shift, u32 width, u64 value) {
  const u64 mask = ((1ull << width) - 1) << shift;
  word = (word & ~mask) | ((value << shift) & mask);
}
inline void setBits32(u32& word, u32 shift, u32 width, u32 value) {
  const u32 mask = ((1u << width) - 1) << shift;
  word = (word & ~mask) | ((value << shift) & mask);
}
}  // namespace

cDraw::cDraw() {
  std::memset(mSlot, 0, sizeof mSlot);
  clearState();
}

void cDraw::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mTagNum", this, &mTagNum);
  list->addField<KX_PROP_U32>("mMaxTag", this, &mMaxTag);
  list->addField<KX_PROP_U32>("mBranchNum", this, &mBranchNum);
}

// ------------------------------------------------------------------ lifecycle

void cDraw::reset() {
  // With both ends null the window has no room, so the first allocation takes a new block. The
  // pending state is left alone here: begin clears it afterwards, and split overwrites it.
  mpWrite = mpEnd = nullptr;
  mpVertexWrite = mpVertexEnd = nullptr;
  mpIndexWrite = mpIndexEnd = nullptr;
  mStreamVertices = 0;
  mpStreamBlock = nullptr;
  mStream = InputBlock{};
  if (sRender* render = sRender::get()) {
    mStream.vertexBuffer = render->getFrameVertexBuffer();
    mStream.indexBuffer = render->getFrameIndexBuffer();
    mpVertexBase = render->getFrameVertexBase();
    mpIndexBase = reinterpret_cast<u16*>(render->getFrameIndexBase());
  } else {
    mpVertexBase = nullptr;
    mpIndexBase = nullptr;
  }
  mDepth = mOverflowDepth = 0;
  mBranchNum = 0;
  mTagNum = 0;
  mDrawFlags = 0;
  mpMaterial = nullptr;
  mDropped = 0;
  mSliceIndex = 0;
  // Runs after mDepth is zeroed, so no saved level is visited.
  dropLookups();
}

void cDraw::clearState() {
  mState = RenderState{};
  // The sort word starts on layer 2. Below, bit 0 of the four words is their dirty bit, set so
  // that the first commit writes every block.
  mState.sort = 2 | (1ull << 32);
  mState.viewportDirty = 1;
  mState.inputWord = 1;
  mState.programWord = 1;
  mState.blend = 1;
  // Width 1 in the low 13 bits and height 1 in the next 13, the packing setFrameBuffer uses.
  mState.targetSize = 1 | (1u << 13);
  mState.transparency = 1.0f;
}

void cDraw::copyDefaultRange() {
  const sShader* shader = sShader::get();
  if (!shader) return;
  const u32 first = shader->getDefaultFirst(), count = shader->getDefaultCount();
  // The package's default range is copied into the slots of the same numbers, and clipped to the
  // slot array.
  for (u32 i = first; i < first + count && i < SLOT_COUNT; ++i) {
    const sShader::Entry* e = shader->getObject(i);
    if (e) mSlot[i] = Slot{e->value, e->word};
  }
}

// The area is halved: the lower part receives tags and the upper part is scratch for sorting. A
// count of 2048 gives 1024 tags, with the scratch starting at tags + 1024. Branches lower mMaxTag
// as they are stored, so mMaxTagAtBegin keeps the original figure for split.
void cDraw::begin(Tag* tags, u32 count) {
  reset();
  // Without a tag area there is no room for tags: the draws test the count alone.
  mpTags = tags;
  mMaxTag = mMaxTagAtBegin = tags ? count / 2 : 0;
  mpSortScratch = tags ? tags + count / 2 : nullptr;
  clearState();
  copyDefaultRange();
}

// A merge sort from the bottom up that swaps source and destination after each pass, so the result
// may lie in either array. Five tags take passes of width 1, 2 and 4, and three passes end in the
// scratch; none or one tag takes no pass and stays put. The scratch needs room for `count` tags.
void cDraw::sortTags(Tag* tags, Tag* scratch, u32 count, Tag** result) {
  Tag* src = tags;
  Tag* dst = scratch;
  for (u32 width = 1; width < count; width *= 2) {
    for (u32 lo = 0; lo < count; lo += 2 * width) {
      const u32 mid = lo + width < count ? lo + width : count;
      const u32 hi = lo + 2 * width < count ? lo + 2 * width : count;
      u32 a = lo, b = mid, o = lo;
      // On equal keys the left run goes first: the sort is stable.
      while (a < mid && b < hi) dst[o++] = src[b].key < src[a].key ? src[b++] : src[a++];
      while (a < mid) dst[o++] = src[a++];
      while (b < hi) dst[o++] = src[b++];
    }
    Tag* t = src;
    src = dst;
    dst = t;
  }
  *result = src;
}

u32 cDraw::end() {
  if (!mpTags) return 0;
  // Branches come first, because they borrow the scratch. Each is copied back when it ended there,
  // since its record points at b->tags and the scratch is used again.
  for (u32 i = 0; i < mBranchNum; ++i) {
    BranchCommand* b = mpBranch[i];
    Tag* sorted = nullptr;
    sortTags(b->tags, mpSortScratch, b->count, &sorted);
    if (sorted != b->tags) std::memcpy(b->tags, sorted, b->count * sizeof(Tag));
  }
  Tag* sorted = nullptr;
  sortTags(mpTags, mpSortScratch, mTagNum, &sorted);
  // The main list is sorted last and may stay in the scratch half, which then must not be reused.
  // A slice made by split has no scratch of its own, so it is merged, not ended.
  mpTags = sorted;
  return mTagNum;
}

void cDraw::split(cDraw* slices, u32 n) {
  if (!slices || n == 0) return;
  // The slices record into the parent's sort scratch, which is idle until end. With 1024 tags and
  // four slices each gets 256, at offsets 0, 256, 512 and 768; a remainder stays unused. Splitting
  // a slice gives no tag room, as its own scratch is null.
  const u32 part = mpSortScratch ? mMaxTagAtBegin / n : 0;
  for (u32 i = 0; i < n; ++i) {
    cDraw& s = slices[i];
    s.reset();
    s.mpTags = mpSortScratch ? mpSortScratch + u64(i) * part : nullptr;
    s.mMaxTag = s.mMaxTagAtBegin = part;
    s.mpSortScratch = nullptr;
    s.mSliceIndex = i;
    // Copied after s.reset, which would otherwise clear the program and lookups of the new state.
    // The slice starts with the parent's current blocks and replaces them as its own state
    // changes.
    s.mState = mState;
    s.mState.program = nullptr;  // each slice resolves (and marks) its own
    s.mBranchMode = mBranchMode;
    const sShader* shader = sShader::get();
    if (shader)
      for (u32 k = shader->getDefaultFirst(); k < shader->getDefaultFirst() + shader->getDefaultCount() && k < SLOT_COUNT; ++k)
        s.mSlot[k] = mSlot[k];
  }
}

// Slices are appended in index order and the sort is stable, so commands with equal keys keep the
// order of their slices. What does not fit is counted in mDropped.
void cDraw::merge(cDraw* slices, u32 n) {
  if (!slices) return;
  for (u32 i = 0; i < n; ++i) {
    cDraw& s = slices[i];
    const u32 room = mTagNum < mMaxTag ? mMaxTag - mTagNum : 0;
    const u32 taken = s.mTagNum < room ? s.mTagNum : room;
    if (taken) std::memcpy(&mpTags[mTagNum], s.mpTags, taken * sizeof(Tag));
    mTagNum += taken;
    mDropped += s.mTagNum - taken;
    for (u32 b = 0; b < s.mBranchNum; ++b) {
      BranchCommand* br = s.mpBranch[b];
      if (mBranchNum >= MAX_BRANCHES || mMaxTag - mTagNum < br->count) {
        ++mDropped;
        br->count = 0;  // its tag, if merged, runs an empty branch
        continue;
      }
      // A branch's tags still lie in the slice's part of the scratch, which end overwrites while
      // sorting. They are moved to the top of this context's area and the record is pointed at the
      // new place.
      mMaxTag -= br->count;
      std::memcpy(&mpTags[mMaxTag], br->tags, br->count * sizeof(Tag));
      br->tags = &mpTags[mMaxTag];
      mpBranch[mBranchNum++] = br;
    }
    mDropped += s.mDropped;
  }
}

// ------------------------------------------------------------------ memory and tags

bool cDraw::takeBlock(u32 bytes) {
  sRender* render = sRender::get();
  // A request larger than BLOCK_SIZE gets a block of its own size. What was left of the previous
  // block is abandoned, and on failure the old window stays as it was.
  const u32 take = bytes > BLOCK_SIZE ? bytes : BLOCK_SIZE;
  u8* block = render ? static_cast<u8*>(render->getCommandSource().take(take)) : nullptr;
  if (!block) return false;
  mpWrite = block;
  mpEnd = block + take;
  return true;
}

void* cDraw::allocBlockFresh(u32 bytes) {
  if (!takeBlock(bytes)) return nullptr;
  void* p = mpWrite;
  mpWrite += bytes;
  return p;
}

void cDraw::markUsed(nDraw::Resource* r) {
  // The resource is stamped with the frame being recorded. The setters below do this before their
  // early return, so a resource that stays bound is stamped again when it is set in a later frame.
  if (r) r->setRefFrame(u32(sRender::getRecordingFrameNumber()));
}

u32 cDraw::makeSortKey() const { return sortKey(); }

inline u32 cDraw::sortKey() const {
  const sRender* render = sRender::get();
  const bool combine = render ? render->getSceneCombineFilter() : true;
  const u32 layer = u32(mState.sort & 0x1f);
  const u32 viewport = u32(mState.sort >> 48) & 3;
  const u32 priority = u32(mState.sort >> 5) & 0x3ffffff;
  // The filter decides which comes first, layer or viewport. For layer 2, viewport 1 and priority
  // 0, combining gives (2 << 2) | 1 = 9 and a key of 0x24000000; otherwise 2 | (1 << 4) = 18 gives
  // 0x48000000. The 26 bits of priority order commands within that.
  const u32 top = combine ? (((layer & 0xf) << 2) | viewport) : ((layer | (viewport << 4)) & 0x3f);
  return (top << 26) | priority;
}

inline bool cDraw::appendTag(void* record) {
  // The record's memory is already spent at this point; without a tag nothing refers to it, so the
  // command is not run.
  if (!mpTags || mTagNum >= mMaxTag) {
    ++mDropped;
    return false;
  }
  mpTags[mTagNum++] = Tag{sortKey(), 0, record};
  return true;
}

// ------------------------------------------------------------------ branches and stack

void cDraw::beginBranch(u32 mode, const char* name) {
  // A level past the limit is merely counted. The matching end or pop takes the count down first,
  // so the pairs stay balanced and the saved levels are not disturbed.
  if (mDepth >= MAX_LEVELS) {
    ++mOverflowDepth;
    ++mDropped;
    return;
  }
  Level& l = mLevel[mDepth++];
  l.state = mState;
  l.name = name;
  l.tagStart = mTagNum;
  l.mode = mBranchMode;
  if (const sShader* shader = sShader::get())
    for (u32 k = shader->getDefaultFirst(); k < shader->getDefaultFirst() + shader->getDefaultCount() && k < SLOT_COUNT; ++k)
      l.slot[k] = mSlot[k];
  mBranchMode = mode;
  // A branch starts without a scene and has to set its own.
  mState.scene = nullptr;
}

void cDraw::endBranch() {
  if (mOverflowDepth) {
    --mOverflowDepth;
    return;
  }
  if (mDepth == 0) return;
  Level& l = mLevel[--mDepth];
  // The outer state comes back before the branch's tag is appended below, so the branch is sorted
  // by the layer and priority of its surroundings, not by those set inside it.
  mState = l.state;
  mBranchMode = l.mode;
  if (const sShader* shader = sShader::get())
    for (u32 k = shader->getDefaultFirst(); k < shader->getDefaultFirst() + shader->getDefaultCount() && k < SLOT_COUNT; ++k)
      mSlot[k] = l.slot[k];
  const u32 n = mTagNum - l.tagStart;
  auto* record = static_cast<BranchCommand*>(allocBlock(sizeof(BranchCommand)));
  if (!record || mBranchNum >= MAX_BRANCHES || mTagNum >= mMaxTag) {
    mDropped += n + 1;  // the branch and everything recorded in it
    mTagNum = l.tagStart;
    return;
  }
  // The branch's tags move to the top of the area and a single tag takes their place. With mMaxTag
  // 1024, tagStart 10 and mTagNum 15, five tags go to 1019 to 1023, mMaxTag becomes 1019 and the
  // branch's own tag lands at 10. The earlier test mTagNum < mMaxTag guarantees room for it.
  mMaxTag -= n;
  // The two ranges overlap when the area is nearly full, hence memmove.
  std::memmove(&mpTags[mMaxTag], &mpTags[l.tagStart], n * sizeof(Tag));
  mTagNum = l.tagStart;
  *record = BranchCommand{header(KIND_BRANCH), l.name, &mpTags[mMaxTag], n};
  // Listed so that end can sort the branch and merge can move it.
  mpBranch[mBranchNum++] = record;
  appendTag(record);
}

void cDraw::pushState(u32 flags) {
  if (mDepth >= MAX_LEVELS) {
    ++mOverflowDepth;
    ++mDropped;
    return;
  }
  Level& l = mLevel[mDepth++];
  l.state = mState;
  // Branches and pushed states share one stack, and this marks a level without a tag start. Levels
  // have to be closed in reverse order, a push by popState and a branch by endBranch.
  l.tagStart = ~0u;
  const sShader* shader = sShader::get();
  if (!shader) return;
  // Bit 0 saves the whole default range, otherwise just the four buffers named below. popState
  // needs the same flag: with another it would restore slots that this level did not save.
  if (flags & 1) {
    for (u32 k = shader->getDefaultFirst(); k < shader->getDefaultFirst() + shader->getDefaultCount() && k < SLOT_COUNT; ++k)
      l.slot[k] = mSlot[k];
  } else {
    for (u32 h : {shader->mCBViewProjection, shader->mCBViewFrustum, shader->mCBWorld, shader->mCBTransparency})
      l.slot[h & 0xfff] = mSlot[h & 0xfff];
  }
}

void cDraw::popState(u32 flags) {
  if (mOverflowDepth) {
    --mOverflowDepth;
    return;
  }
  if (mDepth == 0) return;
  Level& l = mLevel[--mDepth];
  mState = l.state;
  const sShader* shader = sShader::get();
  if (!shader) return;
  if (flags & 1) {
    for (u32 k = shader->getDefaultFirst(); k < shader->getDefaultFirst() + shader->getDefaultCount() && k < SLOT_COUNT; ++k)
      mSlot[k] = l.slot[k];
  } else {
    for (u32 h : {shader->mCBViewProjection, shader->mCBViewFrustum, shader->mCBWorld, shader->mCBTransparency})
      mSlot[h & 0xfff] = l.slot[h & 0xfff];
  }
  // Slots outside the saved set keep what was bound since the push, so the program block that came
  // back with the state may not match them. The dirty bit makes the next commit compare again.
  mState.programWord |= 1;
}

// ------------------------------------------------------------------ sort control and targets

void cDraw::bindSceneLayer() { setFrameBuffer(getScene()->getFrameBuffer(getLayer())); }

void cDraw::setScene(nDraw::Scene* scene) {
  markUsed(scene);
  mState.scene = scene;
  // Layer 1 differs from the 2 set below, so setLayer sees a change even when layer 2 was already
  // selected for the previous scene.
  mState.sort = (mState.sort & ~0x1full) | 1;  // so that layer 2 below always binds
  mState.viewportDirty = 1;
  setPriority(0);
  setAlphaTest(false, 0);
  setTransparency(1.0f);
  setLayer(2);
  setPriority(0);
}

void cDraw::setFrameBuffer(nDraw::FrameBuffer* fb) {
  markUsed(fb);
  if (mState.frameBuffer == fb) return;
  mState.frameBuffer = fb;
  u32 w = 1, h = 1;
  if (fb) {
    fb->getSize(&w, &h);
    if (w == 0 || h == 0) w = h = 1;
  }
  // Width and height take 13 bits each, and the top 6 bits are kept. 1920 by 1080 packs to 1920 +
  // 1080 * 8192 = 8849280. No buffer, or one of zero size, counts as 1 by 1.
  mState.targetSize = (mState.targetSize & 0xfc000000u) | (w & 0x1fff) | ((h & 0x1fff) << 13);
  mState.viewportDirty = 1;
}

void cDraw::setViewport(const KxRect& r) {
  const s32 v[4] = {r.left, r.top, r.right, r.bottom};
  // An unchanged rectangle leaves the state clean, which saves writing a new block. The scissor
  // and the frame buffer share this block and its dirty bit.
  if (std::memcmp(v, mState.viewport, sizeof v) == 0) return;
  std::memcpy(mState.viewport, v, sizeof v);
  mState.viewportDirty = 1;
}

void cDraw::setScissor(const KxRect& r) {
  const s32 v[4] = {r.left, r.top, r.right, r.bottom};
  if (std::memcmp(v, mState.scissor, sizeof v) == 0) return;
  std::memcpy(mState.scissor, v, sizeof v);
  mState.viewportDirty = 1;
}

KxRect cDraw::getViewport() const {
  return KxRect(mState.viewport[0], mState.viewport[1], mState.viewport[2], mState.viewport[3]);
}

// ------------------------------------------------------------------ camera and culling

void cDraw::setViewProjection(const KxMatrix& view, const KxMatrix& projection, const KxRect& viewport,
                              f32 targetDistance) {
  // Points are row vectors here, so the view applies first and the projection second.
  mViewProjection = view * projection;
  KxMatrix inverseViewProjection;
  inverseViewProjection.inverse(mViewProjection);
  // The view is a rotation and a translation: its inverse is the transposed
  // rotation with the translation rotated back.
  KxMatrix inverseView = KxMatrix::IDENTITY;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) inverseView.m[r][c] = view.m[c][r];
  // The last row is the camera's position: an unrotated view with translation (0, 0, -5) puts it
  // at (0, 0, 5).
  for (int j = 0; j < 3; ++j)
    inverseView.m[3][j] = -(view.m[3][0] * view.m[j][0] + view.m[3][1] * view.m[j][1] + view.m[3][2] * view.m[j][2]);
  KxMatrix inverseProjection;
  inverseProjection.inverse(projection);
  mState.cameraPos = KxVector3{inverseView.m[3][0], inverseView.m[3][1], inverseView.m[3][2]};
  // Bit 14 follows the sign of the projection's depth scale. The raster word has no dirty bit of
  // its own, so the one in the blend word is set below.
  if (projection.m[2][2] >= 0.0f)
    mState.raster |= 1ull << 14;
  else
    mState.raster &= ~(1ull << 14);
  mState.blend |= 1;
  setViewport(viewport);

  // The clip volume's corners in world space: x, y = +-1, z = 0 and 1.
  KxVector3 c[8];
  for (int i = 0; i < 8; ++i) {
    // The bits of the index pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is x =
    // +1, y = -1, z = 1, and the face table below relies on this numbering.
    const f32 x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f, z = (i & 4) ? 1.0f : 0.0f;
    const KxMatrix& m = inverseViewProjection;
    f32 p[4];
    for (int k = 0; k < 4; ++k) p[k] = x * m.m[0][k] + y * m.m[1][k] + z * m.m[2][k] + m.m[3][k];
    if (p[3] > 0.0f) {
      p[0] /= p[3];
      p[1] /= p[3];
      p[2] /= p[3];
    }
    c[i] = KxVector3{p[0], p[1], p[2]};
  }
  KxVector3 centre{0, 0, 0};
  for (const KxVector3& v : c) centre = centre + v * 0.125f;
  // Faces x = +1, x = -1, y = +1, y = -1, z = 1, z = 0, three corners each.
  static const int kFace[6][3] = {{1, 3, 5}, {0, 4, 2}, {2, 6, 3}, {0, 1, 4}, {4, 5, 6}, {0, 2, 1}};
  for (int f = 0; f < 6; ++f) {
    const KxVector3& a = c[kFace[f][0]];
    KxVector3 n = (c[kFace[f][1]] - a).cross(c[kFace[f][2]] - a).normalized();
    f32 d = -n.dot(a);
    // Positive distances lie inside.
    if (n.dot(centre) + d < 0.0f) {
      n = n * -1.0f;
      d = -d;
    }
    mPlane[f] = KxVector4{n.x, n.y, n.z, d};
  }

  const sShader* shader = sShader::get();
  if (!shader) return;
  if (const u32 h = KX_BUFFER(10, "CBViewFrustum")) {
    // Mapped with the package's defaults, so members not written here still hold defined values.
    // An absent buffer has handle 0 and is skipped.
    if (f32* b = static_cast<f32*>(mapConstantBuffer(h, true))) {
      // The six planes are read as six consecutive rows of four floats, starting at the first
      // plane.
      writeMember(b, shader->getConstantBufferSize(h), KX_MEMBER(11, "fViewFrustum"), &mPlane[0].x, 6);
      unmapConstantBuffer(h);
    }
  }
  const u32 h = KX_BUFFER(12, "CBViewProjection");
  f32* b = h ? static_cast<f32*>(mapConstantBuffer(h, true)) : nullptr;
  if (!b) return;
  const u32 floats = shader->getConstantBufferSize(h);
  writeMember(b, floats, KX_MEMBER(0, "fViewProj"), &mViewProjection.m[0][0], 4);
  writeMember(b, floats, KX_MEMBER(1, "fView"), &view.m[0][0], 4);
  writeMember(b, floats, KX_MEMBER(2, "fViewI"), &inverseView.m[0][0], 4);
  writeMember(b, floats, KX_MEMBER(3, "fProj"), &projection.m[0][0], 4);
  writeMember(b, floats, KX_MEMBER(4, "fProjI"), &inverseProjection.m[0][0], 4);
  writeMember(b, floats, KX_MEMBER(5, "fViewProjI"), &inverseViewProjection.m[0][0], 4);
  const f32 position[4] = {inverseView.m[3][0], inverseView.m[3][1], inverseView.m[3][2], 1.0f};
  writeMember(b, floats, KX_MEMBER(6, "fCameraPos"), position, 1);
  // The negated third column of the view, so the camera looks along its own negative z: an
  // unrotated view gives (0, 0, -1).
  const f32 direction[4] = {-view.m[0][2], -view.m[1][2], -view.m[2][2], -0.0f};
  writeMember(b, floats, KX_MEMBER(7, "fCameraDir"), direction, 1);
  const f32 distance[4] = {targetDistance, 0, 0, 0};
  writeMember(b, floats, KX_MEMBER(8, "fCameraTargetDist"), distance, 1);
  // The distance along the view direction at which the clip depth is 0. Scale and offset both
  // -1.01, as for planes at 1 and 101, give 1. A zero scale would divide by zero and yields 0
  // instead.
  const f32 nearClip[4] = {projection.m[2][2] != 0.0f ? projection.m[3][2] / projection.m[2][2] : 0.0f, 0, 0, 0};
  writeMember(b, floats, KX_MEMBER(9, "fCameraNearClip"), nearClip, 1);
  unmapConstantBuffer(h);
}

KxVector4 cDraw::projectToScreen(const KxVector3& p) const {
  const KxMatrix& m = mViewProjection;
  f32 v[4];
  for (int k = 0; k < 4; ++k) v[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
  const f32 w = v[3];
  // Returns pixels measured from the viewport's top left corner, with y pointing down: the middle
  // of a 1920 by 1080 viewport is (960, 540). For w = 0 the division is replaced by a factor of 0.
  // A negative w marks a point behind the camera, so the caller has to look at w before using x
  // and y.
  const f32 inv = w != 0.0f ? 1.0f / w : 0.0f;
  const f32 width = f32(mState.viewport[2] - mState.viewport[0]);
  const f32 height = f32(mState.viewport[3] - mState.viewport[1]);
  return KxVector4{(v[0] * inv + 1.0f) * width * 0.5f, (1.0f - v[1] * inv) * height * 0.5f, v[2] * inv, w};
}

void cDraw::writeMember(f32* buffer, u32 bufferFloats, u32 member, const f32* rows, u32 rowCount) {
  if (!buffer || !rows || member == 0) return;
  // The member word holds the array size in bits 0 to 7 (0 counts as 1), rows - 1 in bits 8 and 9,
  // columns - 1 in bits 10 and 11, and the offset in floats from bit 12. A 4 by 4 matrix at offset
  // 16 is 0x10f00.
  const u32 offset = (member >> 12) & 0x3ff;
  const u32 memberRows = ((member >> 8) & 3) + 1;
  const u32 columns = ((member >> 10) & 3) + 1;
  const u32 elements = (member & 0xff) ? (member & 0xff) : 1;
  u32 n = memberRows * elements;
  // Neither the member nor the source is overrun: the smaller row count wins. Rows lie four floats
  // apart on both sides, whatever the number of columns.
  if (n > rowCount) n = rowCount;
  for (u32 r = 0; r < n; ++r)
    for (u32 c = 0; c < columns; ++c) {
      const u32 at = offset + r * 4 + c;
      if (at < bufferFloats) buffer[at] = rows[r * 4 + c];  // a member past its buffer is left out
    }
}

const f32* cDraw::cameraData() const {
  const sShader* shader = sShader::get();
  // Reads the buffer that is bound now, so the matrix getters below follow popState and endBranch
  // back to the earlier camera.
  return shader ? static_cast<const f32*>(mSlot[KX_BUFFER(12, "CBViewProjection") & 0xfff].value) : nullptr;
}

KxMatrix cDraw::readMatrix(u32 member) const {
  // The reverse of writeMember for up to four rows. Whatever the member lacks stays 0, and a
  // missing shader, buffer or member gives the zero matrix.
  KxMatrix m = KxMatrix::ZERO;
  const f32* data = cameraData();
  const sShader* shader = sShader::get();
  if (!data || !member || !shader) return m;
  const u32 floats = shader->getConstantBufferSize(KX_BUFFER(12, "CBViewProjection"));
  const u32 offset = (member >> 12) & 0x3ff;
  const u32 rows = ((member >> 8) & 3) + 1, columns = ((member >> 10) & 3) + 1;
  for (u32 r = 0; r < rows; ++r)
    for (u32 c = 0; c < columns; ++c)
      if (offset + r * 4 + c < floats) m.m[r][c] = data[offset + r * 4 + c];
  return m;
}


KxMatrix cDraw::getViewProjMatrix() const { return readMatrix(KX_MEMBER(0, "fViewProj")); }
KxMatrix cDraw::getViewMatrix() const { return readMatrix(KX_MEMBER(1, "fView")); }
KxMatrix cDraw::getViewInverseMatrix() const { return readMatrix(KX_MEMBER(2, "fViewI")); }
KxMatrix cDraw::getProjMatrix() const { return readMatrix(KX_MEMBER(3, "fProj")); }
KxMatrix cDraw::getViewProjInverseMatrix() const { return readMatrix(KX_MEMBER(5, "fViewProjI")); }
KxVector4 cDraw::getCameraDir() const {
  const KxMatrix m = readMatrix(KX_MEMBER(7, "fCameraDir"));
  return KxVector4{m.m[0][0], m.m[0][1], m.m[0][2], m.m[0][3]};
}
f32 cDraw::getCameraTargetDist() const { return readMatrix(KX_MEMBER(8, "fCameraTargetDist")).m[0][0]; }
f32 cDraw::getCameraNearClip() const { return readMatrix(KX_MEMBER(9, "fCameraNearClip")).m[0][0]; }

// Returns -1 when the sphere lies wholly behind one plane, else a bit for each plane it lies
// wholly inside; 63 means entirely in view. With radius 2, a distance of 5 sets the bit, 1 leaves
// it clear and -3 rejects. A sphere near an edge of the volume can pass although it is outside.
s32 cDraw::testFrustumSphere(const KxVector3& centre, f32 radius) const {
  s32 mask = 0;
  for (int i = 0; i < 6; ++i) {
    const f32 d = mPlane[i].x * centre.x + mPlane[i].y * centre.y + mPlane[i].z * centre.z + mPlane[i].w;
    if (d < -radius) return -1;
    if (d >= radius) mask |= 1 << i;
  }
  return mask;
}

s32 cDraw::testFrustumBox(const KxMatrix& m, const KxVector3& e, s32 skipMask) const {
  s32 mask = skipMask;
  for (int i = 0; i < 6; ++i) {
    // Planes that an enclosing volume already lies inside need no test and stay set in the result,
    // so the mask can be handed down a hierarchy. A mask of -1 skips all six planes and returns -1
    // again, so a rejected parent rejects its children.
    if (skipMask & (1 << i)) continue;
    const KxVector4& p = mPlane[i];
    const f32 d = p.x * m.m[3][0] + p.y * m.m[3][1] + p.z * m.m[3][2] + p.w;
    f32 r = 0.0f;
    const f32 ext[3] = {e.x, e.y, e.z};
    // The box's reach along the plane's normal: half sizes 1, 2, 3 on unrotated axes against the
    // normal (0, 1, 0) give 2. The rows of m are the box's axes, and row 3 is its centre.
    for (int k = 0; k < 3; ++k) r += ext[k] * std::fabs(p.x * m.m[k][0] + p.y * m.m[k][1] + p.z * m.m[k][2]);
    if (d + r < 0.0f) return -1;
    if (d - r > 0.0f) mask |= 1 << i;
  }
  return mask;
}

// Turned into a centre and half sizes: (0, 0, 0) to (4, 2, 6) becomes centre (2, 1, 3) with half
// sizes (2, 1, 3).
s32 cDraw::testFrustumAABB(const KxVector3& lo, const KxVector3& hi) const {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = (lo.x + hi.x) * 0.5f;
  m.m[3][1] = (lo.y + hi.y) * 0.5f;
  m.m[3][2] = (lo.z + hi.z) * 0.5f;
  return testFrustumBox(m, KxVector3{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f}, 0);
}

// ------------------------------------------------------------------ constants and resources

// A package set up anew invalidates what was looked up in the old one: the
// buffer sizes and the programs resolved into the current and saved states.
void cDraw::dropLookups() {
  mLookupGeneration = sShader::getGeneration();
  for (BufferSize& b : mBufferSize) b = BufferSize{};
  mState.program = nullptr;
  // Saved levels are cleared too, or a later pop would bring back a program of the old package.
  for (u32 i = 0; i < mDepth; ++i) mLevel[i].state.program = nullptr;
}

// Another shader system, or a package set up anew, counts as a new generation.
inline bool cDraw::shaderLookupsValid() const { return sShader::getGeneration() == mLookupGeneration; }

nDraw::Program* cDraw::resolveProgram(const sShader* shader) {
  if (!shaderLookupsValid()) dropLookups();
  // A program given to setProgram takes precedence over the technique pair. The result can be
  // null, which makes the commit fail.
  nDraw::Program* program = mState.cachedProgram;
  if (!program && shader) program = shader->getProgram(mState.technique[0], mState.technique[1]);
  mState.program = program;
  return program;
}

u32 cDraw::lookUpBufferFloats(const sShader* shader, u32 handle) {
  if (!shaderLookupsValid()) dropLookups();
  // The low four bits of the handle choose the entry, so handles 3 and 19 share one and the later
  // lookup replaces the earlier. Five floats are 20 bytes, rounded up to 32.
  BufferSize& b = mBufferSize[handle & 15];
  const u32 floats = shader ? shader->getConstantBufferSize(handle) : 0;
  b = BufferSize{handle, floats, (floats * 4 + 15) & ~15u};
  return b.floats;
}

inline u32 cDraw::bufferFloats(const sShader* shader, u32 handle) {
  const BufferSize& b = mBufferSize[handle & 15];
  // The entry has to name this very handle, since others share it; handle 0 is not accepted as a
  // hit.
  if (b.handle == handle && handle && shaderLookupsValid()) return b.floats;
  return lookUpBufferFloats(shader, handle);
}

void* cDraw::mapConstantBuffer(u32 handle, bool copyDefaults) {
  // The usual case: a buffer mapped before, without its defaults, into the
  // rest of the scratch block.
  const BufferSize& size = mBufferSize[handle & 15];
  // Without defaults the block holds whatever was in memory, so the caller has to write all of it.
  // Earlier draws keep the previous block, because the slot is pointed at a new one.
  if (size.handle == handle && size.bytes && !copyDefaults && u64(mpEnd - mpWrite) >= size.bytes &&
      shaderLookupsValid()) {
    void* p = mpWrite;
    mpWrite += size.bytes;
    mDrawFlags |= DRAW_FLAG_MAPPED;
    mSlot[handle & 0xfff].value = p;
    mState.programWord |= 1;
    return p;
  }
  return mapFresh(handle, copyDefaults);
}

void* cDraw::mapFresh(u32 handle, bool copyDefaults) {
  const sShader* shader = sShader::get();
  const u32 floats = bufferFloats(shader, handle);
  if (floats == 0) return nullptr;
  mDrawFlags |= DRAW_FLAG_MAPPED;
  const u32 bytes = (floats * 4 + 15) & ~15u;
  void* p = allocBlock(bytes);
  // On failure the slot keeps its former buffer.
  if (!p) {
    ++mDropped;
    return nullptr;
  }
  Slot& s = mSlot[handle & 0xfff];
  s.value = p;
  mState.programWord |= 1;
  if (copyDefaults)
    if (const sShader::Entry* e = shader->getObject(handle); e && e->value) std::memcpy(p, e->value, floats * 4);
  return p;
}

void cDraw::setConstantBuffer(u32 index, const Slot& entry) {
  Slot& s = mSlot[index & 0xfff];
  s = entry;
  mState.programWord |= 1;
  // A null value unbinds the slot, and there is nothing to copy.
  if (!entry.value) return;
  // This frame keeps its own copy: later changes by the caller do not reach it.
  const sShader* shader = sShader::get();
  const u32 floats = shader ? shader->getConstantBufferSize(index) : 0;
  if (floats == 0) return;
  void* copy = allocBlock((floats * 4 + 15) & ~15u);
  if (!copy) {
    ++mDropped;
    return;
  }
  std::memcpy(copy, entry.value, floats * 4);
  // If the size is unknown or memory runs out, this line is not reached and the slot goes on
  // pointing at the caller's data.
  s.value = copy;
}

void* cDraw::cloneConstantBuffer(u32 handle) {
  Slot& s = mSlot[handle & 0xfff];
  const sShader* shader = sShader::get();
  const u32 floats = shader ? shader->getConstantBufferSize(handle) : 0;
  if (floats == 0) return nullptr;
  void* copy = allocBlock((floats * 4 + 15) & ~15u);
  if (!copy) {
    ++mDropped;
    return nullptr;
  }
  // Starts from the bound contents, so a caller can change a few members while draws already
  // recorded keep the old ones. With nothing bound the new block is uninitialised.
  if (s.value) std::memcpy(copy, s.value, floats * 4);
  s.value = copy;
  mState.programWord |= 1;
  return copy;
}

void cDraw::setTexture(u32 handle, nDraw::Texture* texture) {
  Slot& s = mSlot[handle & 0xfff];
  markUsed(texture);
  if (s.value == texture) return;
  s.value = texture;
  mState.programWord |= 1;
}

void cDraw::setSamplerState(u32 handle, void* sampler) {
  Slot& s = mSlot[handle & 0xfff];
  if (s.value == sampler) return;
  s.value = sampler;
  mState.programWord |= 1;
}

void cDraw::setSamplerStateFlags(u32 handle, void* sampler, u32 flags) {
  if (!sampler)
    if (const sShader* shader = sShader::get())
      if (const sShader::Entry* e = shader->getObject(handle)) sampler = e->value;
  Slot& s = mSlot[handle & 0xfff];
  const uintptr_t stored = reinterpret_cast<uintptr_t>(s.value) & ~uintptr_t(0xf);
  if (stored == reinterpret_cast<uintptr_t>(sampler)) return;  // a change of flags alone is not stored
  // The flags travel in the low four bits of the pointer, which requires samplers aligned to 16
  // bytes; getSlot masks them off again. A null sampler has been replaced by the package's default
  // above.
  s.value = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(sampler) | (flags & 0xf));
  mState.programWord |= 1;
}

cDraw::Slot cDraw::getSlot(u32 handle) const {
  Slot s = mSlot[handle & 0xfff];
  const sShader* shader = sShader::get();
  const nShaderPackage::Object* o = shader ? shader->getPackageObject(handle) : nullptr;
  if (o && o->getKind() == nShaderPackage::KIND_SAMPLER_STATE)
    s.value = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(s.value) & ~uintptr_t(0xf));
  return s;
}

void cDraw::setTransparency(f32 value) {
  // An unchanged value maps nothing, which spares a block and a new program block for each
  // repeated call.
  if (value == mState.transparency) return;
  mState.transparency = value;
  const u32 h = KX_BUFFER(13, "CBTransparency");
  if (!h) return;
  if (f32* b = static_cast<f32*>(mapConstantBuffer(h, true))) {
    const sShader* shader = sShader::get();
    const f32 row[4] = {value, 0, 0, 0};
    writeMember(b, shader ? shader->getConstantBufferSize(h) : 0, KX_MEMBER(14, "fGlobalTransparency"), row, 1);
    unmapConstantBuffer(h);
  }
}

void cDraw::setAlphaTest(bool enable, u32 reference) {
  u64 w = mState.programWord;
  // Bits 1 to 8 hold the reference and bit 9 the switch. Enabled with 128 this is 0x300, or 0x301
  // with the dirty bit, which the comparison below leaves out.
  setBits(w, 1, 8, reference & 0xff);
  setBits(w, 9, 1, enable ? 1 : 0);
  if ((w & ~1ull) != (mState.programWord & ~1ull)) mState.programWord = w | 1;
}

// ------------------------------------------------------------------ input, shader and render state

void cDraw::setVertexBuffer(nDraw::VertexBuffer* buffer, u32 byteOffset) {
  markUsed(buffer);
  // The offset is shifted to leave bit 0 for the dirty flag: an offset of 64 is stored as 129
  // while dirty.
  const u64 word = u64(byteOffset) << 1;
  if (mState.vertexBuffer == buffer && (mState.inputWord & ~1ull) == word) return;
  mState.vertexBuffer = buffer;
  mState.inputWord = word | 1;
}

void cDraw::setIndexBuffer(nDraw::IndexBuffer* buffer) {
  markUsed(buffer);
  if (mState.indexBuffer == buffer) return;
  mState.indexBuffer = buffer;
  mState.inputWord |= 1;
}

void cDraw::setVertexArray(nDraw::VertexArray* vertexArray) {
  markUsed(vertexArray);
  if (mState.vertexArray == vertexArray) return;
  mState.vertexArray = vertexArray;
  mState.inputWord |= 1;
}

void cDraw::setProgram(nDraw::Program* program) {
  markUsed(program);
  if (mState.cachedProgram == program) return;
  mState.cachedProgram = program;
  // Forces resolveProgram at the next commit. Passing null keeps the technique pair, so the
  // program is then looked up by that pair.
  mState.program = nullptr;
  if (program) {
    mState.technique[0] = program->getTechniqueSet();
    mState.technique[1] = program->getTechnique();
  }
  mState.programWord |= 1;
}

// The expression edits the copy `w`, and the state is marked dirty just when a bit other than the
// dirty bit differs.
#define KX_SET_BLEND(expr)            \
  do {                                \
    u32 w = mState.blend;             \
    expr;                             \
    if ((w | 1) != (mState.blend | 1)) mState.blend = w | 1; \
  } while (0)
// Bit 0 of the raster word is the scissor switch, so a raster change is recorded in the blend
// word's dirty bit; both words go into the same block.
#define KX_SET_RASTER(expr)                   \
  do {                                        \
    u64 w = mState.raster;                    \
    expr;                                     \
    if (w != mState.raster) {                 \
      mState.raster = w;                      \
      mState.blend |= 1;                      \
    }                                         \
  } while (0)

void cDraw::enableBlend() { KX_SET_BLEND(w |= 2); }
void cDraw::disableBlend() { KX_SET_BLEND(w &= ~2u); }
void cDraw::setBlendFunc(u32 src, u32 dst, u32 equation, KxColor color) {
  // Colour factors and equation only; setAlphaBlendMode fills the separate fields for alpha, which
  // keep their values here.
  KX_SET_BLEND(setBits32(w, 2, 4, src); setBits32(w, 6, 4, dst); setBits32(w, 18, 3, equation));
  u32 c;
  // Compared as raw bits, so the colour counts as changed when any of its four bytes differs.
  std::memcpy(&c, &color, 4);
  if (c != mState.blendColor) {
    mState.blendColor = c;
    mState.blend |= 1;
  }
}
void cDraw::setAlphaBlendMode(u32 src, u32 dst, u32 equation) {
  KX_SET_BLEND(setBits32(w, 10, 4, src); setBits32(w, 14, 4, dst); setBits32(w, 21, 3, equation));
}
void cDraw::setColorWriteMask(bool r, bool g, bool b, bool a) {
  KX_SET_RASTER(setBits(w, 1, 4, u64(r) | (u64(g) << 1) | (u64(b) << 2) | (u64(a) << 3)));
}
void cDraw::enableDepthTest(bool on) { KX_SET_RASTER(setBits(w, 5, 1, on)); }
void cDraw::setDepthFunc(u32 func) { KX_SET_RASTER(setBits(w, 6, 4, func)); }
void cDraw::setDepthWrite(bool on) { KX_SET_RASTER(setBits(w, 10, 1, on)); }
void cDraw::enableStencilTest(bool on) { KX_SET_RASTER(setBits(w, 11, 1, on)); }
void cDraw::setStencilFunc(u32 func, u32 reference) {
  KX_SET_RASTER(setBits(w, 24, 4, func); setBits(w, 16, 8, reference & 0xff));
}
void cDraw::setStencilOp(u32 fail, u32 depthFail, u32 pass) {
  KX_SET_RASTER(setBits(w, 28, 2, fail); setBits(w, 30, 2, depthFail); setBits(w, 32, 2, pass));
}
void cDraw::enableScissor() { KX_SET_RASTER(w |= 1); }
void cDraw::disableScissor() { KX_SET_RASTER(w &= ~1ull); }
// setViewProjection sets or clears this same bit, so the call has to come after it to last.
void cDraw::enableFrontFaceFlip() { KX_SET_RASTER(w |= 1ull << 14); }

void cDraw::setBlendMode(u32 mode, KxColor color) {
  static const u8 kModes[8][3] = {{0, 0, 0}, {2, 3, 0}, {2, 1, 0}, {2, 1, 1}, {6, 0, 0}, {6, 7, 0}, {5, 3, 0}, {0, 4, 0}};
  // Other modes switch blending off and leave the stored factors alone. In each case all four
  // channels become writable, so a narrower colour mask has to be set afterwards.
  if (mode >= 1 && mode <= 7) {
    enableBlend();
    setBlendFunc(kModes[mode][0], kModes[mode][1], kModes[mode][2], color);
  } else {
    disableBlend();
  }
  setColorWriteMask(true, true, true, true);
}

void cDraw::setDepthStencilMode(u32 mode, u32 reference) {
  // The mode combines two choices: the remainder by 4 selects depth and the quotient selects
  // stencil. Mode 6 has remainder 2, a depth test without writes, and quotient 1, the table's
  // second row. From 20 upwards the stencil test is off.
  switch (mode % 4) {
    case 0: enableDepthTest(false); setDepthWrite(false); break;
    case 1: enableDepthTest(true); setDepthFunc(3); setDepthWrite(true); break;
    case 2: enableDepthTest(true); setDepthFunc(3); setDepthWrite(false); break;
    default: enableDepthTest(true); setDepthFunc(7); setDepthWrite(true); break;
  }
  static const u8 kStencil[5][4] = {{0, 0, 0, 0}, {7, 0, 0, 1}, {3, 0, 0, 0}, {4, 0, 0, 0}, {2, 0, 0, 2}};
  const u32 s = mode / 4;
  if (s >= 1 && s <= 4) {
    enableStencilTest(true);
    setStencilFunc(kStencil[s][0], reference);
    setStencilOp(kStencil[s][1], kStencil[s][2], kStencil[s][3]);
  } else {
    enableStencilTest(false);
  }
}

void cDraw::setCullMode(u32 mode) {
  u32 cull = 0;
  bool scissor = false, bit15 = false;
  switch (mode) {
    case 1: cull = 2; break;
    case 3: cull = 1; break;
    case 5: cull = 2; scissor = true; break;
    case 6: scissor = true; break;
    case 7: bit15 = true; break;
    default: break;
  }
  // All three fields are written together, so this also overrides an earlier enableScissor or
  // disableScissor.
  KX_SET_RASTER(setBits(w, 12, 2, cull); setBits(w, 0, 1, scissor); setBits(w, 15, 1, bit15));
}

// ------------------------------------------------------------------ commit and draws

void cDraw::emitViewport() {
  // A clean state with a block has nothing to write. If memory runs out below, the dirty bit stays
  // set and the next commit tries again.
  if (!(mState.viewportDirty & 1) && mState.curViewport) return;
  auto* b = static_cast<ViewportBlock*>(allocBlock(sizeof(ViewportBlock)));
  if (!b) return;
  b->frameBuffer = mState.frameBuffer;
  b->dirty = 0;
  std::memcpy(b->viewport, mState.viewport, sizeof b->viewport);
  std::memcpy(b->scissor, mState.scissor, sizeof b->scissor);
  b->targetSize = mState.targetSize;
  mState.viewportDirty = 0;
  mState.curViewport = b;
}

void cDraw::emitRenderState() {
  if (!(mState.blend & 1) && mState.curRenderState) return;
  auto* b = static_cast<RenderStateBlock*>(allocBlock(sizeof(RenderStateBlock)));
  if (!b) return;
  *b = RenderStateBlock{mState.blend & ~1u, mState.blendColor, mState.raster, mState.biasInt, mState.biasFloat};
  mState.blend &= ~1u;
  mState.curRenderState = b;
}

// The alpha-test reference reaches the shader as "CBAlphaTest" = reference / 255.
void cDraw::commitAlphaTest(const sShader* shader) {
  const u32 h = KX_BUFFER(15, "CBAlphaTest");
  if (!h) return;
  if (f32* b = static_cast<f32*>(allocBlock(16))) {
    // A reference of 128 becomes about 0.502.
    b[0] = f32((mState.programWord >> 1) & 0xff) / 255.0f;
    b[1] = b[2] = b[3] = 0.0f;
    mSlot[h & 0xfff].value = b;
  } else if (const sShader::Entry* e = shader->getObject(h)) {
    mSlot[h & 0xfff].value = e->value;  // the package's default block
  }
}

bool cDraw::commitInput(const sShader* shader) {
  // The layout comes from the shader package. Without one the input stays dirty and the commit
  // fails, so mState.layout is the last one committed, and the draws take their stride from it.
  nDraw::InputLayout* layout = shader ? shader->getInputLayout(mState.layoutHandle) : nullptr;
  if (!layout) return false;
  auto* b = static_cast<InputBlock*>(allocBlock(sizeof(InputBlock)));
  if (!b) return false;
  mState.layout = layout;
  markUsed(layout);
  *b = InputBlock{mState.inputWord & ~1ull, mState.vertexBuffer, mState.indexBuffer, layout, mState.vertexArray};
  mState.inputWord &= ~1ull;
  mState.curInput = b;
  return true;
}

// The state's program block is written where the next block goes and kept
// only when it differs from the current one, which otherwise stays current.
// Without room in the scratch block a fresh one is taken only when `mayTake`
// (else false, with nothing changed); false when frame memory ran out.
inline bool cDraw::writeProgramBlock(nDraw::Program* program, bool mayTake) {
  const u32 n = program->getBindingCount();
  // The struct already contains one slot, so n bindings add n - 1 slots of 8 bytes: five bindings
  // add 32 bytes before rounding up to 16.
  const u32 bytes = (u32(sizeof(ProgramBlock)) + (n ? n - 1 : 0) * 8 + 15) & ~15u;
  // No block yet means no window either: both pointers are null.
  if (u64(mpEnd - mpWrite) < bytes && (!mayTake || !takeBlock(bytes))) return false;
  auto* b = reinterpret_cast<ProgramBlock*>(mpWrite);
  const ProgramBlock* prev = mState.curProgram;
  // The slots, which change most often, are compared first; a block equal to
  // the current one leaves them unused past the write position. The
  // comparison reads the state, never the block being written: a load of
  // fresh stores that they cannot forward waits until they reach the cache.
  bool same = prev && prev->slotCount == n;
  const nDraw::Binding* bindings = program->getBindings();
  for (u32 i = 0; i < n; ++i) {
    const u64 value = u64(reinterpret_cast<uintptr_t>(mSlot[bindings[i].getSlot() & 0xfff].value));
    b->slot[i] = value;
    same = same && prev->slot[i] == value;
  }
  const u64 word = mState.programWord & ~1ull;
  if (same && prev->program == program && prev->word == word && prev->limits == mState.limits &&
      prev->limitCount == mState.limitCount)
    return true;
  b->word = word;
  b->program = program;
  b->limits = mState.limits;
  b->limitCount = mState.limitCount;
  b->slotCount = n;
  // The write position moves only here, so a block found equal above costs no memory and is
  // overwritten by the next allocation.
  mpWrite += bytes;
  mState.curProgram = b;
  return true;
}

// Only what changed since the last draw is committed; blocks that did not
// change stay current. Mapping a buffer dirties the program block, but its
// program is looked up again only when the technique (or the package) changed.
// A block's dirty bit is cleared only where the block is written, so a clean
// state has all four blocks.
bool cDraw::commitState() {
  // The usual case between draws: at most the program block changed.
  if (!((mState.inputWord | mState.viewportDirty | mState.blend) & 1) && (mState.programWord & 0x201) != 0x201) {
    if (!(mState.programWord & 1)) return true;
    nDraw::Program* program = mState.program;
    if (program && shaderLookupsValid() && writeProgramBlock(program, false)) {
      markUsed(program);
      mState.programWord &= ~1ull;
      return true;
    }
  }
  return commitAll();
}

bool cDraw::commitAll() {
  const sShader* shader = sShader::get();
  // Has to precede the program block, which records the slot that this changes.
  if ((mState.programWord & 0x201) == 0x201) commitAlphaTest(shader);
  // Dirty bits are cleared as each block succeeds, so after a failure the next commit repeats just
  // what is still missing.
  if (((mState.inputWord & 1) || !mState.curInput) && !commitInput(shader)) return false;
  if ((mState.viewportDirty & 1) || !mState.curViewport) emitViewport();
  if ((mState.programWord & 1) || !mState.curProgram) {
    nDraw::Program* program = mState.program;
    if (!program || !shaderLookupsValid()) program = resolveProgram(shader);
    if (!program) return false;
    markUsed(program);
    if (!writeProgramBlock(program, true)) return false;
    mState.programWord &= ~1ull;
  }
  if ((mState.blend & 1) || !mState.curRenderState) emitRenderState();
  return mState.curViewport && mState.curRenderState;
}

bool cDraw::beginMaterial(nDraw::Material* material) {
  mpMaterial = material;
  if (material && material->setupDraw(this)) {
    mDrawFlags |= DRAW_FLAG_MATERIAL;
    return true;
  }
  // A null material counts as declined as well. Until endMaterial clears this flag the draw and
  // vertex calls do nothing, so each beginMaterial needs its endMaterial whatever it returned.
  mDrawFlags |= DRAW_FLAG_DECLINED;
  return false;
}

void cDraw::endMaterial() {
  if (mDrawFlags & DRAW_FLAG_DECLINED) {
    mDrawFlags &= ~DRAW_FLAG_DECLINED;
    return;
  }
  mDrawFlags &= ~(DRAW_FLAG_MATERIAL | DRAW_FLAG_DECLINED);
  mpMaterial = nullptr;
}

bool cDraw::draw(u32 count, u32 first) {
  if (mDrawFlags & (DRAW_FLAG_FAILED | DRAW_FLAG_DECLINED)) return false;
  constexpr u32 bytes = (sizeof(DrawCommand) + 15) & ~15u;
  // The common case, written in place. Without a tag area mMaxTag is 0, so the test also covers a
  // null mpTags. Anything else goes to appendDraw, which can take a new block and counts what is
  // dropped.
  if (u64(mpEnd - mpWrite) >= bytes && mTagNum < mMaxTag) {
    auto* c = reinterpret_cast<DrawCommand*>(mpWrite);
    mpWrite += bytes;
    *c = DrawCommand{header(KIND_DRAW), mState.curViewport, mState.curInput, mState.curProgram,
                     mState.curRenderState, mState.primitive, count, first, 0};
    mpTags[mTagNum++] = Tag{sortKey(), 0, c};
    return true;
  }
  return appendDraw(count, first);
}

bool cDraw::appendDraw(u32 count, u32 first) {
  auto* c = static_cast<DrawCommand*>(allocBlock(sizeof(DrawCommand)));
  if (!c) {
    ++mDropped;
    return false;
  }
  *c = DrawCommand{header(KIND_DRAW), mState.curViewport, mState.curInput, mState.curProgram,
                   mState.curRenderState, mState.primitive, count, first, 0};
  return appendTag(c);
}

bool cDraw::drawIndexed(u32 count, u32 firstIndex, u32 baseVertex) {
  if (mDrawFlags & (DRAW_FLAG_FAILED | DRAW_FLAG_DECLINED)) return false;
  auto* c = static_cast<DrawCommand*>(allocBlock(sizeof(DrawCommand)));
  if (!c) {
    ++mDropped;
    return false;
  }
  // The base vertex is stored in bytes: vertex 10 at a stride of 32 becomes 320. The stride is
  // that of the last committed layout.
  const u32 stride = mState.layout ? mState.layout->getStride() : 0;
  *c = DrawCommand{header(KIND_DRAW_INDEXED), mState.curViewport, mState.curInput, mState.curProgram,
                   mState.curRenderState, mState.primitive, count, firstIndex, baseVertex * stride};
  return appendTag(c);
}

bool cDraw::clear(u32 flags, const f32 color[4], u32 stencil, f32 depth) {
  // A clear needs neither input nor program, so it writes just the two blocks it refers to and
  // works without a full commit.
  emitViewport();
  emitRenderState();
  auto* c = static_cast<ClearCommand*>(allocBlock(sizeof(ClearCommand)));
  if (!c || !mState.curViewport || !mState.curRenderState) {
    ++mDropped;
    return false;
  }
  *c = ClearCommand{header(KIND_CLEAR), flags, depth, stencil, {0, 0, 0, 0}, mState.curViewport, mState.curRenderState};
  // A null colour clears to zero in all four channels.
  if (color) std::memcpy(c->color, color, sizeof c->color);
  return appendTag(c);
}

bool cDraw::copyFrameBuffer(u32 flags, nDraw::FrameBuffer* target) {
  emitViewport();
  emitRenderState();
  auto* c = static_cast<CopyCommand*>(allocBlock(sizeof(CopyCommand)));
  if (!c || !mState.curViewport || !mState.curRenderState) {
    ++mDropped;
    return false;
  }
  markUsed(target);
  *c = CopyCommand{header(KIND_COPY), flags, mState.curViewport, mState.curRenderState, target};
  return appendTag(c);
}

// Reserves vertices of the current layout in the vertex pool; a new run or a
// new layout starts a new stream block.
void* cDraw::reserveVertices(u32 count, u32* firstOut) {
  const u32 stride = mState.layout ? mState.layout->getStride() : 0;
  // Multiplied in 64 bits so that a large count cannot wrap round. Before a layout has been
  // committed the stride is 0, and null is returned.
  const u64 bytes = u64(count) * stride;
  if (bytes == 0 || bytes > 0xffffffffu) return nullptr;
  bool newRun = false;
  if (!mpVertexWrite || u64(mpVertexEnd - mpVertexWrite) < bytes) {
    sRender* render = sRender::get();
    // Runs are rounded up to 8192 bytes: 100 vertices of 32 bytes need 3200 and leave 4992 for
    // later calls.
    const u32 run = u32((bytes + 8191) & ~u64(8191));
    u8* p = render ? static_cast<u8*>(render->getVertexSource().take(run)) : nullptr;
    if (!p) return nullptr;
    mpVertexWrite = p;
    mpVertexEnd = p + run;
    newRun = true;
  }
  if (newRun || mStream.layout != mState.layout || !mpStreamBlock) {
    auto* b = static_cast<InputBlock*>(allocBlock(sizeof(InputBlock)));
    if (!b) return nullptr;
    mStream.layout = mState.layout;
    // The block starts at the write position, in the same shifted form as inputWord, and vertices
    // are counted from there. Reserving 100 and then 50 vertices returns first = 0 and 100; a new
    // layout starts again at 0, since its stride divides the run differently.
    mStream.word = u64(mpVertexWrite - mpVertexBase) << 1;
    *b = mStream;
    mpStreamBlock = b;
    mStreamVertices = 0;
  }
  void* out = mpVertexWrite;
  mpVertexWrite += bytes;
  *firstOut = mStreamVertices;
  mStreamVertices += count;
  markUsed(mStream.vertexBuffer);
  return out;
}

// The draw is recorded before the vertices exist. The caller has to fill count times stride bytes
// before the frame is executed, and a null result means that no draw was recorded.
void* cDraw::allocVertices(u32 count) {
  if (mDrawFlags & (DRAW_FLAG_FAILED | DRAW_FLAG_DECLINED)) return nullptr;
  u32 first = 0;
  void* vertices = reserveVertices(count, &first);
  if (!vertices) return nullptr;
  auto* c = static_cast<DrawCommand*>(allocBlock(sizeof(DrawCommand)));
  if (!c) {
    ++mDropped;
    return nullptr;
  }
  *c = DrawCommand{header(KIND_DRAW), mState.curViewport, mpStreamBlock, mState.curProgram,
                   mState.curRenderState, mState.primitive, count, first, 0};
  if (!appendTag(c)) return nullptr;
  return vertices;
}

void* cDraw::allocIndexedVertices(u32 firstVertex, u32 vertexCount, u32 indexCount, u16** indicesOut) {
  // Cleared first, so the caller finds null here after each failure.
  if (indicesOut) *indicesOut = nullptr;
  if (mDrawFlags & (DRAW_FLAG_FAILED | DRAW_FLAG_DECLINED) || !indicesOut) return nullptr;
  if (!mpIndexWrite || u64(mpIndexEnd - mpIndexWrite) < indexCount) {
    sRender* render = sRender::get();
    // Counted in indices, not bytes: 100 indices take a run of 4096, which is 8192 bytes.
    const u32 run = (indexCount + 4095) & ~4095u;
    u16* p = render ? static_cast<u16*>(render->getIndexSource().take(run * 2)) : nullptr;
    if (!p || run == 0) return nullptr;
    mpIndexWrite = p;
    mpIndexEnd = p + run;
  }
  u32 first = 0;
  void* vertices = reserveVertices(vertexCount, &first);
  if (!vertices) return nullptr;
  auto* c = static_cast<DrawCommand*>(allocBlock(sizeof(DrawCommand)));
  if (!c) {
    ++mDropped;
    return nullptr;
  }
  // The first index counts from the start of the frame's index buffer, while the base is a byte
  // offset within the stream block: stride 32 and first = 100 give 3200. The caller's indices
  // therefore start at 0 for its own vertices when firstVertex is 0.
  const u32 stride = mState.layout ? mState.layout->getStride() : 0;
  *c = DrawCommand{header(KIND_DRAW_INDEXED), mState.curViewport, mpStreamBlock, mState.curProgram,
                   mState.curRenderState, mState.primitive, indexCount, u32(mpIndexWrite - mpIndexBase),
                   stride * (firstVertex + first)};
  if (!appendTag(c)) return nullptr;
  u16* indices = mpIndexWrite;
  // Advanced once the tag is in place, so a failed call leaves the index space for the next one.
  mpIndexWrite += indexCount;
  markUsed(mStream.indexBuffer);
  *indicesOut = indices;
  return vertices;
}
