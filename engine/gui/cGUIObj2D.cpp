/*
 * Places GUI objects by composing their position, rotation and scale with the parent's world
 * matrix, and builds scissor clipping and nested animations on that. Setters mark the matrix
 * dirty, updateMatrix recomputes mWorldMatrix, and corners, rectangles and hit tests are then read
 * from it, so they are only as fresh as the last update. The scissor mask brackets the drawing of
 * its subtree with drawBegin and drawEnd. The child animation object owns a second object tree and
 * forwards updates, matrices, drawing and hits to it.
 */
#include "engine/gui/cGUIObj2D.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUITrack.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/cDraw.h"

KX_DEFINE_DTI(cGUIObj2D, cGUIObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(cGUIObjNull, cGUIObj2D, 0);
KX_DEFINE_DTI(cGUIObjScissorMask, cGUIObj2D, 0);
KX_DEFINE_DTI(cGUIObjChildAnimationRoot, cGUIObjNull, 0);

namespace {

constexpr f32 kTiny = 1.0f / 8388608.0f;  // 2^-23

f32 rowLength(const KxMatrix& m, u32 row) {
  const f32* r = m.m[row];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
s32 roundAway(f32 v) { return nGUI::toS32(std::round(v)); }

}  // namespace

// ------------------------------------------------------------------ cGUIObj2D

void cGUIObj2D::registerProperties(KxPropertyList* list) {
  cGUIObject::registerProperties(list);
  // Both helpers ask the virtual getTableFlags for each name, which lets a subclass change the
  // entry flags of an inherited property without registering it again.
  auto u32Prop = [&](const char* name, u32 (cGUIObj2D::*get)() const, void (cGUIObj2D::*set)(u32)) {
    list->addAccessor<KX_PROP_U32>(name, this, get, set, getTableFlags(name));
  };
  auto f32Prop = [&](const char* name, f32 (cGUIObj2D::*get)() const, void (cGUIObj2D::*set)(f32)) {
    list->addAccessor<KX_PROP_F32>(name, this, get, set, getTableFlags(name));
  };
  u32Prop("ControlPoint", &cGUIObj2D::getControlPoint, &cGUIObj2D::setControlPoint);
  list->addAccessor<KX_PROP_BOOL>("ReferencePosition", this, &cGUIObj2D::isReferencePosition,
                                  &cGUIObj2D::setReferencePosition);
  list->addAccessor<KX_PROP_BOOL>("ReferenceRotation", this, &cGUIObj2D::isReferenceRotation,
                                  &cGUIObj2D::setReferenceRotation);
  u32Prop("ReferenceScaleX", &cGUIObj2D::getReferenceScaleX, &cGUIObj2D::setReferenceScaleX);
  u32Prop("ReferenceScaleY", &cGUIObj2D::getReferenceScaleY, &cGUIObj2D::setReferenceScaleY);
  u32Prop("ReferenceScaleZ", &cGUIObj2D::getReferenceScaleZ, &cGUIObj2D::setReferenceScaleZ);
  f32Prop("PosX", &cGUIObj2D::getPositionX, &cGUIObj2D::setPositionX);
  f32Prop("PosY", &cGUIObj2D::getPositionY, &cGUIObj2D::setPositionY);
  f32Prop("PosZ", &cGUIObj2D::getPositionZ, &cGUIObj2D::setPositionZ);
  f32Prop("RotationX", &cGUIObj2D::getRotationX, &cGUIObj2D::setRotationX);
  f32Prop("RotationY", &cGUIObj2D::getRotationY, &cGUIObj2D::setRotationY);
  f32Prop("RotationZ", &cGUIObj2D::getRotationZ, &cGUIObj2D::setRotationZ);
  // A second name for RotationZ: both read and write the same field.
  f32Prop("Rotation", &cGUIObj2D::getRotationZ, &cGUIObj2D::setRotationZ);
}

void cGUIObj2D::setControlPoint(u32 v) {
  const u32 w = (mWord & ~0xfu) | (v & 0xf);
  if (w == mWord) return;
  mWord = w;
  // The anchor shifts the rectangle inside the object's space and has no part in composeMatrix, so
  // the draw data is invalidated and the matrix is not marked dirty.
  invalidateDrawData();
}

KxVector2 cGUIObj2D::adjustScale(u32 mode) const {
  return mpOwner ? mpOwner->getResolutionAdjustScale(mode) : KxVector2::ONE;
}

void cGUIObj2D::updateMatrix(const KxMatrix& parent) {
  const f32 one[3] = {1.0f, 1.0f, 1.0f};
  composeMatrix(parent, one);
}

void cGUIObj2D::composeMatrix(const KxMatrix& P, const f32 scale[3]) {
  // The world matrix is the product of L, the object's own scale, rotation and position, and a
  // frame made of the axes B and origin T. B carries the parent's directions without their
  // lengths; the lengths are kept apart in p so that the scale modes can let them in axis by axis.
  KxMatrix L;
  L.setRotationXYZ(mRotation.x, mRotation.y, mRotation.z, mPosition);
  f32 T[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Without the position reference the origin stays at zero, so the object's position is not
  // relative to the parent.
  if (isReferencePosition()) T[0] = P.m[3][0], T[1] = P.m[3][1], T[2] = P.m[3][2];
  f32 p[3] = {rowLength(P, 0), rowLength(P, 1), rowLength(P, 2)};
  f32 B[3][4];
  // Used as the base axes only when there is no rotation reference and the object is not 3D; they
  // are then the GUI system's orientation, or identity without one.
  const KxMatrix& axes = isReferenceRotation() || is3D() ? P : (sGUI::get() ? sGUI::get()->getOrientationMatrix()
                                                                            : KxMatrix::IDENTITY);
  for (u32 i = 0; i < 3; ++i) {
    if (isReferenceRotation()) {
      // A row of length 0 is taken as it is: nothing to divide by.
      const f32 d = p[i] > -kTiny && p[i] < kTiny ? 1.0f : p[i];
      for (u32 c = 0; c < 4; ++c) B[i][c] = P.m[i][c] / d;
    } else if (is3D()) {
      for (u32 c = 0; c < 4; ++c) B[i][c] = KxMatrix::IDENTITY.m[i][c];
    } else {
      for (u32 c = 0; c < 4; ++c) B[i][c] = axes.m[i][c];
    }
  }
  const bool adjusted = !is3D() && mpOwner;
  if (adjusted) {
    // Takes the resolution adjustment out of the parent's lengths, because it is multiplied in
    // again below. With a parent scale of 2 and an adjustment of 1.5 the row length is 3; 3 / 1.5
    // gives 2, and the final multiplication gives 3 again instead of 4.5.
    const KxVector2 s = adjustScale(cGUIObject::getResolutionAdjust());
    p[0] /= s.x;
    p[1] /= s.y;
  }
  const u32 modes[3] = {getReferenceScaleX(), getReferenceScaleY(), getReferenceScaleZ()};
  f32 t[3];
  for (u32 i = 0; i < 3; ++i) {
    // Bit 1 of a mode lets the parent's length scale the object, bit 0 lets it scale the position.
    // With a parent length of 2, own scale 1.5 and position 10, mode 3 gives scale 3 and position
    // 20, mode 1 gives 1.5 and 20, and mode 2 gives 3 and 10.
    const f32 a = scale[i] * ((modes[i] & 2) ? p[i] : 1.0f);
    t[i] = (modes[i] & 1) ? p[i] : 1.0f;
    for (u32 c = 0; c < 4; ++c) L.m[i][c] *= a;
  }
  KxVector2 s2 = KxVector2::ONE;
  if (adjusted) {
    s2 = adjustScale(getResolutionAdjust());
    t[0] *= s2.x;
    t[1] *= s2.y;
  }
  // Position is scaled along the axes of the frame, before B turns it, while the rows above were
  // scaled along the object's own axes.
  for (u32 c = 0; c < 3; ++c) L.m[3][c] *= t[c];
  for (u32 j = 0; j < 4; ++j)
    for (u32 c = 0; c < 4; ++c)
      mWorldMatrix.m[j][c] = L.m[j][0] * B[0][c] + L.m[j][1] * B[1][c] + L.m[j][2] * B[2][c] + L.m[j][3] * T[c];
  // Only the X and Y axis rows are scaled here. The translation row already took the adjustment
  // through t and would otherwise get it twice.
  if (adjusted)
    for (u32 c = 0; c < 4; ++c) {
      mWorldMatrix.m[0][c] *= s2.x;
      mWorldMatrix.m[1][c] *= s2.y;
    }
}

void cGUIObj2D::getAnchorRect(KxRectF* r, f32 w, f32 h) const {
  // The low two bits choose the horizontal anchor and the next two the vertical one. Control point
  // 5 is centre on both axes, so a 100 by 40 size gives left -50, right 50, top -20 and bottom 20.
  switch (getControlPoint() & 3) {
    case 0: r->left = 0.0f, r->right = w; break;
    case 1: r->left = -w / 2, r->right = w / 2; break;
    case 2: r->left = -w, r->right = 0.0f; break;
    default: break;
  }
  // In 3D the height is negated, so top is the larger Y: the same example gives top 20 and bottom
  // -20.
  const f32 hs = is3D() ? -h : h;
  switch ((getControlPoint() >> 2) & 3) {
    case 0: r->top = 0.0f, r->bottom = hs; break;
    case 1: r->top = -hs / 2, r->bottom = hs / 2; break;
    case 2: r->top = -hs, r->bottom = 0.0f; break;
    default: break;
  }
}

void cGUIObj2D::getCorners(KxVector3 corners[4], f32 w, f32 h, f32 factor) const {
  KxRectF r;
  getAnchorRect(&r, w, h);
  if (factor != 1.0f) {
    const f32 ex = r.right - r.left, ey = r.bottom - r.top;
    // Half of the growth goes to each side: width 100 with factor 1.2 adds 10 left and 10 right. A
    // negative 3D height gives a negative dy, which still moves both edges outwards.
    const f32 dx = (ex * factor - ex) / 2, dy = (ey * factor - ey) / 2;
    r.left -= dx, r.right += dx, r.top -= dy, r.bottom += dy;
  }
  // The corners run around the outline so that neighbours share an edge, the order isInsideQuad
  // relies on.
  corners[0] = mWorldMatrix.transformCoord({r.left, r.top, 0.0f});
  corners[1] = mWorldMatrix.transformCoord({r.left, r.bottom, 0.0f});
  corners[2] = mWorldMatrix.transformCoord({r.right, r.bottom, 0.0f});
  corners[3] = mWorldMatrix.transformCoord({r.right, r.top, 0.0f});
}

bool cGUIObj2D::isInsideQuad(const KxVector3* c, u32 count, const KxVector2& point) {
  // Projects the point onto each edge from that edge's start. In a rectangle each edge points
  // inwards from the one before it, so four non-negative projections bound the point on all sides,
  // whatever the rotation or winding. For a square from 0 to 10 and the point (3, 4) they are 40,
  // 30, 60 and 70. Z is ignored.
  f32 sum = 0.0f;
  for (u32 i = 0; i < count; ++i) {
    const KxVector3& a = c[i];
    const KxVector3& b = c[(i + 1) % count];
    const f32 ex = b.x - a.x, ey = b.y - a.y;
    // A collapsed edge has no direction to test against, so a quad scaled to nothing is never hit.
    if (ex == 0.0f && ey == 0.0f) return false;
    const f32 d = ex * (point.x - a.x) + ey * (point.y - a.y);
    // Zero passes, so a point on the border counts as inside.
    if (d < 0.0f) return false;
    sum += d;
  }
  return sum > kTiny;
}

// ------------------------------------------------------------------ cGUIObjNull

void cGUIObjNull::registerProperties(KxPropertyList* list) {
  cGUIObj2D::registerProperties(list);
  list->addAccessor<KX_PROP_F32>("SclX", this, &cGUIObjNull::getScaleX, &cGUIObjNull::setScaleX);
  list->addAccessor<KX_PROP_F32>("SclY", this, &cGUIObjNull::getScaleY, &cGUIObjNull::setScaleY);
  list->addAccessor<KX_PROP_F32>("SclZ", this, &cGUIObjNull::getScaleZ, &cGUIObjNull::setScaleZ);
}

void cGUIObjNull::updateMatrix(const KxMatrix& parent) { composeMatrix(parent, mScale); }

// ------------------------------------------------------------------ cGUIObjScissorMask

void cGUIObjScissorMask::registerProperties(KxPropertyList* list) {
  cGUIObj2D::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("Enable", this, &cGUIObjScissorMask::isEnableScissor,
                                  &cGUIObjScissorMask::setEnableScissor);
  list->addAccessor<KX_PROP_SIZE>("Size", this, &cGUIObjScissorMask::getSize, &cGUIObjScissorMask::setSize);
}

void cGUIObjScissorMask::setSize(const KxSize& size) {
  if (size == mSize) return;
  mSize = size;
  mState |= STATE_RECT_DIRTY;
}

void cGUIObjScissorMask::updateMatrix(const KxMatrix& parent) {
  cGUIObj2D::updateMatrix(parent);
  // The rectangle comes from the corners in world space, so a new matrix makes the cached one
  // stale.
  mState |= STATE_RECT_DIRTY;
}

KxRect cGUIObjScissorMask::getRect() const {
  KxVector3 c[4];
  getCorners(c, f32(mSize.width), f32(mSize.height), 1.0f);
  // The result is the upright rectangle around all four rounded corners; a rotated mask therefore
  // clips to its bounding box and not to its slanted outline.
  KxRect r(roundAway(c[0].x), roundAway(c[0].y), roundAway(c[0].x), roundAway(c[0].y));
  for (u32 i = 1; i < 4; ++i) {
    const s32 x = roundAway(c[i].x), y = roundAway(c[i].y);
    r.left = x < r.left ? x : r.left;
    r.right = x > r.right ? x : r.right;
    r.top = y < r.top ? y : r.top;
    r.bottom = y > r.bottom ? y : r.bottom;
  }
  return r;
}

void cGUIObjScissorMask::drawBegin(nGUI::Draw* draw) {
  if (!isEnableScissor() || !draw) return;
  // The screen rectangle is kept between draws and computed again only after a change of size or
  // matrix.
  if ((mState & STATE_RECT_DIRTY) || (mFlags & FLAG_MATRIX_CHANGED)) {
    mRect = nGUI::toScreenRect(getRect(), KxVector2::ONE, KxVector2::ZERO);
    mState &= ~STATE_RECT_DIRTY;
  }
  // The previous scissor state is kept in mSaved and one state bit until drawEnd gives it back.
  // Both calls test the same condition, so the enable switch must not change between them.
  const bool wasOn = draw->beginScissorMask(mRect, &mSaved);
  mState = wasOn ? mState | STATE_SCISSOR_WAS_ON : mState & ~STATE_SCISSOR_WAS_ON;
}

void cGUIObjScissorMask::drawEnd(nGUI::Draw* draw) {
  if (!isEnableScissor() || !draw) return;
  draw->endScissorMask(mState & STATE_SCISSOR_WAS_ON, mSaved);
}

bool cGUIObjScissorMask::hitTest(const KxVector2& point, const KxRay* ray, f32 scale) {
  (void)ray;
  if (is3D()) return false;
  // Works from the world matrix and not from the cached mRect, so it does not depend on an earlier
  // drawBegin.
  KxRect r = getRect();
  if (scale != 1.0f) {
    const f32 ex = f32(r.right - r.left), ey = f32(r.bottom - r.top);
    const s32 dx = nGUI::toS32((ex * scale - ex) / 2), dy = nGUI::toS32((ey * scale - ey) / 2);
    r.left -= dx, r.right += dx, r.top -= dy, r.bottom += dy;
  }
  const s32 x = nGUI::toS32(point.x), y = nGUI::toS32(point.y);
  // All four edges are inclusive: a rectangle from 10 to 20 accepts both x = 10 and x = 20.
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// ------------------------------------------------------------------ cGUIObjChildAnimationRoot

cGUIObjChildAnimationRoot::~cGUIObjChildAnimationRoot() { deleteChild(); }

void cGUIObjChildAnimationRoot::registerProperties(KxPropertyList* list) {
  cGUIObjNull::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("ChildAnimPlay", this, &cGUIObjChildAnimationRoot::isChildAnimationPlay,
                                  &cGUIObjChildAnimationRoot::setChildAnimationPlay);
  // Registered as an event with only a setter; it forces the given frame onto the whole child
  // tree.
  list->addEvent32("ChildAnimFrame", this, &cGUIObjChildAnimationRoot::setChildAnimationCurrentFrameForProperty, 0);
  list->addAccessor<KX_PROP_U32>("ChildSequenceId", this, &cGUIObjChildAnimationRoot::getChildSequenceId,
                                 &cGUIObjChildAnimationRoot::setChildSequenceId);
}

void cGUIObjChildAnimationRoot::deleteChild() {
  // The child root and its object table are both owned here. Resetting the pointers lets the
  // destructor and setExtraData share this, and the other methods take a null root as no child.
  delete mpChildRoot;
  mpChildRoot = nullptr;
  cGUIObjRoot::freeTable(mppChildTable);
  mppChildTable = nullptr;
}

void cGUIObjChildAnimationRoot::setExtraData(const void* extra, u32 bytes) {
  // The old child goes first, so data that is missing, too short or names no animation leaves the
  // object without one.
  deleteChild();
  if (!extra || bytes < 8) return;
  s32 words[2];
  // Copied out because the record need not be aligned for 32-bit reads. The words {-1, 5} mean
  // animation 5 of the object's own layout, {2, 5} animation 5 of the layout at reference 2.
  std::memcpy(words, extra, sizeof words);
  if (words[1] == -1 || !mpResource) return;
  rGUI* layout = mpResource;
  if (words[0] != -1) {
    const nGUI::LayoutRefInfo* ref = mpResource->getLayoutRef(u32(words[0]));
    layout = ref ? kxCast<rGUI>(ref->mpResource) : nullptr;
  }
  if (!layout || !layout->isSetup()) return;
  // An animation already on the build path, or one past its depth, gives none.
  mpChildRoot = cGUIObjRoot::buildTree(layout, layout->getAnimation(u32(words[1])), mpOwner, &mppChildTable);
}

KxAABB cGUIObjChildAnimationRoot::getBounds() const { return mpChildRoot ? mpChildRoot->getTreeBounds() : KxAABB{}; }

void cGUIObjChildAnimationRoot::resetFrame() {
  mChildFrame = 0.0f;
  if (mpChildRoot) mpChildRoot->resetObjects();
  cGUIObject::resetFrame();
}

void cGUIObjChildAnimationRoot::invalidateFrame() {
  // A fixed frame protects only this object's own frame; the child's is invalidated regardless.
  if (!isFixFrame()) mFrame = -1.0f;
  mChildFrame = -1.0f;
  if (mpChildRoot) mpChildRoot->invalidateFrames();
}

void cGUIObjChildAnimationRoot::update(f32 delta) {
  if (mpChildRoot && isChildAnimationPlay()) {
    // A negative frame marks an invalidated one and restarts at 0 without adding delta: from -1
    // with delta 1 the frame goes 0, then 1.
    mChildFrame = mChildFrame < 0.0f ? 0.0f : mChildFrame + delta;
    mpChildRoot->updateObjects(delta);
  }
  // Read after the child objects are updated, so that a matrix change they make in this step also
  // marks this object dirty.
  const bool dirty = (mpChildRoot && (mpChildRoot->getState() & cGUIObjRoot::STATE_MATRIX_DIRTY)) ||
                     (mFlags & FLAG_MATRIX_DIRTY);
  setFlag(FLAG_MATRIX_DIRTY, dirty);
}

void cGUIObjChildAnimationRoot::updateMatrix(const KxMatrix& parent) {
  cGUIObjNull::updateMatrix(parent);
  // The own matrix has to be computed first, as it is the parent matrix of the child tree.
  if (mpChildRoot) mpChildRoot->updateMatrices(mWorldMatrix, mFlags & FLAG_MATRIX_DIRTY);
}

void cGUIObjChildAnimationRoot::draw(nGUI::Draw* draw) {
  if (mpChildRoot) mpChildRoot->drawObjects(draw);
}

bool cGUIObjChildAnimationRoot::hitTest(const KxVector2& point, const KxRay* ray, f32 scale) {
  return mpChildRoot && mpChildRoot->findHit(point, ray, scale) != -1;
}

void cGUIObjChildAnimationRoot::setResolutionAdjust(u32 mode) {
  if ((mode & 0xf) == cGUIObject::getResolutionAdjust()) return;
  cGUIObject::setResolutionAdjust(mode);
  if (mpChildRoot) mpChildRoot->setResolutionAdjust(mode);
}

void cGUIObjChildAnimationRoot::setChildFrame(bool force, f32 frame) {
  if (!mpChildRoot) return;
  mChildFrame = frame;
  // Visits the tree parent first without recursion: down to a child if there is one, else to the
  // next sibling, else up until an ancestor has one. A root with children A and B, where A holds
  // A1, gives root, A, A1, B. The climb stops at the child root, so the walk never leaves its
  // tree.
  for (cGUIObject* o = mpChildRoot; o;) {
    o->setFrame(force, frame);
    if (o->getChild()) {
      o = o->getChild();
      continue;
    }
    while (o && o != mpChildRoot && !o->getNext()) o = o->getParent();
    o = o && o != mpChildRoot ? o->getNext() : nullptr;
  }
}

u32 cGUIObjChildAnimationRoot::getChildSequenceId() const {
  return mpChildRoot ? u32(mpChildRoot->getSequenceId()) : u32(mChildSequenceId);
}

void cGUIObjChildAnimationRoot::setChildSequenceId(u32 id) {
  // Remembered even without a child, so the getter still answers. Asking for the sequence already
  // playing returns below and does not rewind it.
  mChildSequenceId = s32(id);
  if (!mpChildRoot || mpChildRoot->getSequenceId() == s32(id)) return;
  mChildFrame = 0.0f;
  mpChildRoot->setSequence(id);
}

bool cGUIObjChildAnimationRoot::isChildAnimationEnd() const {
  // Without a child the animation counts as ended, so a caller waiting for the end is not held up.
  if (!mpChildRoot) return true;
  const nGUI::SequenceInfo* s = mpChildRoot->getSequence();
  // A missing sequence has length 0 and is over from frame 0 on, but an invalidated frame of -1 is
  // not yet at the end.
  return mChildFrame >= f32(s ? s->mFrameNum : 0);
}
