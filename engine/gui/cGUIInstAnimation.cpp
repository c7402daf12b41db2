#include "engine/gui/cGUIInstAnimation.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/cDraw.h"

KX_DEFINE_DTI(cGUIInstAnimation, cGUIInstNull, 0);
KX_DEFINE_DTI(cGUIInstAnimVariable, cGUIInstAnimation, 0);
KX_DEFINE_DTI(cGUIInstAnimControl, cGUIInstAnimVariable, 0);

namespace {

bool isMaskType(u32 t) { return t == 1 || t == 2 || t == 4 || t == 5; }

// The sort priority of a depth in view space: nearer draws later.
u32 depthPriority(f32 depth) {
  f32 p = std::trunc(depth);
  p = !(p > 0.0f) ? 0.0f : (p > 16383.0f ? 16383.0f : p);
  return 0x3FFF000u - 4096u * u32(p);
}

// The ray through the inverse of a matrix, its direction normalised.
KxRay transformRay(const KxRay& ray, const KxMatrix& m) {
  KxMatrix inv;
  inv.inverse(m);
  KxRay r;
  r.from = inv.transformCoord(ray.from);
  r.dir = {ray.dir.x * inv.m[0][0] + ray.dir.y * inv.m[1][0] + ray.dir.z * inv.m[2][0],
           ray.dir.x * inv.m[0][1] + ray.dir.y * inv.m[1][1] + ray.dir.z * inv.m[2][1],
           ray.dir.x * inv.m[0][2] + ray.dir.y * inv.m[1][2] + ray.dir.z * inv.m[2][2]};
  r.dir = r.dir.normalized();
  return r;
}

}  // namespace

// ------------------------------------------------------------------ cGUIInstAnimation

cGUIInstAnimation::cGUIInstAnimation() { mFlags |= FLAG_UPDATE; }

cGUIInstAnimation::~cGUIInstAnimation() { deleteTree(); }

void cGUIInstAnimation::registerProperties(KxPropertyList* list) {
  cGUIInstNull::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("ResourceId", this, &cGUIInstAnimation::getResourceIdWord,
                                 &cGUIInstAnimation::setResourceIdWord);
  list->addAccessor<KX_PROP_U32>("AnimationId", this, &cGUIInstAnimation::getAnimationIdWord,
                                 &cGUIInstAnimation::setAnimationIdWord);
  list->addAccessor<KX_PROP_U32>("SequenceId", this, &cGUIInstAnimation::getSequenceIdWord,
                                 &cGUIInstAnimation::setSequenceIdWord);
  list->addAccessor<KX_PROP_F32>("Speed", this, &cGUIInstAnimation::getSpeed, &cGUIInstAnimation::setSpeed);
  list->addAccessor<KX_PROP_U32>("Mask", this, &cGUIInstAnimation::getMaskType, &cGUIInstAnimation::setMaskType);
  list->addAccessor<KX_PROP_BOOL>("Foundation", this, &cGUIInstAnimation::isFoundation,
                                  &cGUIInstAnimation::setFoundation);
  list->addAccessor<KX_PROP_U32>("Billboard", this, &cGUIInstAnimation::getBillboard,
                                 &cGUIInstAnimation::setBillboard);
}

void cGUIInstAnimation::registerEvents(KxPropertyList* list) {
  list->addEvent("Frame Reset", this, &cGUIInstAnimation::fireFrameReset, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
}

void cGUIInstAnimation::setBillboard(u32 v) {
  const u32 w = (mSettings2 & ~0xf0u) | ((v & 0xf) << 4);
  if (w == mSettings2) return;
  mSettings2 = w;
  mFlags |= FLAG_CHANGED;
}

void cGUIInstAnimation::deleteTree() {
  delete mpRoot;
  mpRoot = nullptr;
  cGUIObjRoot::freeTable(mppObjects);
  mppObjects = nullptr;
}

void cGUIInstAnimation::buildTree() {
  rGUI* layout = mpResource;
  if (layout && mResourceId != -1) {
    const nGUI::LayoutRefInfo* ref = layout->getLayoutRef(u32(mResourceId));
    layout = ref ? kxCast<rGUI>(ref->mpResource) : nullptr;
  }
  if (!layout) return;
  mpRoot = cGUIObjRoot::buildTree(layout, layout->getAnimation(u32(mAnimationId)), mpOwner, &mppObjects);
  if (!mpRoot) return;
  mpRoot->setInstanceId(mId);
  mpRoot->setResolutionAdjust(getEffectiveResolutionAdjust());
}

void cGUIInstAnimation::setAnimationId(s32 id) {
  if (id == mAnimationId && mpRoot) return;
  deleteTree();
  mAnimationId = id;
  if (id != -1) buildTree();
}

void cGUIInstAnimation::setResourceId(s32 id) {
  if (id == mResourceId) return;
  mResourceId = id;
  if (mpRoot) {
    const s32 animation = mAnimationId;
    setAnimationId(-1);
    setAnimationId(animation);
  }
}

s32 cGUIInstAnimation::getSequenceId() const { return mpRoot ? mpRoot->getSequenceId() : 1; }

void cGUIInstAnimation::setSequenceId(s32 id) {
  if (!mpRoot || mpRoot->getSequenceId() == id) return;
  mpRoot->setSequence(u32(id));
  mFrame = 0.0f;
}

void cGUIInstAnimation::setSequenceByName(const char* name) {
  if (mpRoot && name) setSequenceId(mpRoot->getSequenceIdByName(name));
}

void cGUIInstAnimation::applyFrame(bool force, f32 frame) {
  if (!mpRoot) return;
  // Depth first; a child animation root plays its own animation below it.
  cGUIObject* o = mpRoot;
  while (o) {
    o->setFrame(force, frame);
    if (o->getChild() && (o == mpRoot || !kxCast<cGUIObjChildAnimationRoot>(o))) {
      o = o->getChild();
      continue;
    }
    while (o && o != mpRoot && !o->getNext()) o = o->getParent();
    o = o && o != mpRoot ? o->getNext() : nullptr;
  }
}

void cGUIInstAnimation::setFrame(bool force, f32 frame) {
  if (!mpRoot || frame == mFrame) return;
  mFrame = frame;
  applyFrame(force, frame);
}

void cGUIInstAnimation::jumpToFrame(bool force, f32 frame) {
  if (!mpRoot) return;
  mFrame = frame;
  applyFrame(force, frame);
  mpRoot->updateObjects(0.0f);
  mFlags |= FLAG_PLAY;
}

void cGUIInstAnimation::invalidateFrame() {
  mFrame = -1.0f;
  if (mpRoot) mpRoot->invalidateFrames();
}

u32 cGUIInstAnimation::getSequenceFrameNum() const {
  return mpRoot && mpRoot->getSequence() ? mpRoot->getSequence()->mFrameNum : 0;
}

void cGUIInstAnimation::resetFrame() {
  if (mpRoot && mFrame != 0.0f) {
    mFrame = 0.0f;
    applyFrame(false, 0.0f);
  }
}

void cGUIInstAnimation::applyInitialValues() {
  cGUIInstance::applyInitialValues();
  mFrame = -1.0f;
  mStopFrame = -1.0f;
  if (mpRoot) mpRoot->resetObjects();
}

void cGUIInstAnimation::release() {
  mAnimationId = -1;
  deleteTree();
}

bool cGUIInstAnimation::isAnimationEnd() const {
  if (!mpRoot) return true;
  if (mStopFrame >= 0.0f) return mFrame >= mStopFrame;
  return mFrame >= f32(getSequenceFrameNum());
}

void cGUIInstAnimation::releaseDrawData() {
  if (mpRoot) mpRoot->releaseSubtreeDrawData();
}

void cGUIInstAnimation::onHide() {
  if (mpRoot) mpRoot->hideSubtree();
}

void cGUIInstAnimation::advance(f32 delta) {
  if (!mpRoot) return;
  const f32 s = delta * mSpeed;
  if (mFrame < 0.0f)
    mFrame = 0.0f;
  else if (mFrame < 65535.0f)
    mFrame += s;
  if (mStopFrame >= 0.0f && mFrame >= mStopFrame) {
    applyFrame(false, mStopFrame);
    mpRoot->updateObjects(0.0f);
    mFlags &= ~FLAG_PLAY;
    mStopFrame = -1.0f;
    return;
  }
  mpRoot->updateObjects(s);
}

void cGUIInstAnimation::update(f32 delta) { advance(delta); }

void cGUIInstAnimation::updateMatrix(const KxMatrix& parent) {
  const bool changed = mFlags & FLAG_CHANGED;
  cGUIInstNull::updateMatrix(parent);
  if (!mpRoot || !(changed || (mpRoot->getState() & cGUIObjRoot::STATE_MATRIX_DIRTY))) return;
  if (!is3D() || getBillboard() == 0)
    mpRoot->updateMatrices(mWorldMatrix, changed);
  else if (getBillboard() <= 2)
    mpRoot->updateMatrices(KxMatrix::IDENTITY, changed);
}

void cGUIInstAnimation::drawBegin(nGUI::Draw* draw) {
  if (!draw) return;
  if (!is3D()) {
    if (isMaskType(getMaskType()))
      draw->beginMask(getMaskType());
    else if (getMaskType() == 0)
      cGUIInstNull::drawBegin(draw);
    return;
  }
  if (isFoundation()) draw->beginMask(1);
  cGUIInstNull::drawBegin(draw);
}

void cGUIInstAnimation::draw(nGUI::Draw* draw) {
  if (!draw || !(draw->getFlags() & nGUI::Draw::FLAG_COLOR_VISIBLE)) return;
  cDraw* d = draw->getDraw();
  const bool manual = mpOwner && mpOwner->isManual3DPriority();
  if (is3D()) {
    const u32 mode = getBillboard();
    if (mode == 1 || mode == 2) {
      KxMatrix V = d ? d->getViewInverseMatrix() : KxMatrix::IDENTITY;
      V.m[3][0] = V.m[3][1] = V.m[3][2] = 0.0f;
      KxMatrix m = mpOwner ? mpOwner->getWorldMatrix() : KxMatrix::IDENTITY;
      getBillboardMatrix(&m, mode, &V);
      draw->setWorldMatrix(m);
    } else if (mode == 0) {
      draw->setWorldMatrix(mpOwner ? mpOwner->getWorldMatrix() : KxMatrix::IDENTITY);
    }
    if (d && draw->getLayer() == 5 && !manual && mode <= 2) {
      const KxMatrix w = mWorldMatrix * draw->getWorldMatrix();
      const KxMatrix v = d->getViewMatrix();
      const KxVector3 p = v.transformCoord({w.m[3][0], w.m[3][1], w.m[3][2]});
      d->setPriority(depthPriority(-p.z));
    }
  } else if (d && draw->getLayer() == 5) {
    d->setPriority(depthPriority(draw->getDepthOffset() + mWorldMatrix.m[3][2]));
  }
  if (mpRoot) mpRoot->drawObjects(draw);
  if (!is3D()) {
    if (isMaskType(getMaskType())) draw->applyMask();
  } else if (isFoundation()) {
    draw->applyMask();
    draw->setDepthState(1);
    if (d) d->setDepthStencilMode(nGUI::Draw::getDepthStencilPreset(1, draw->getMaskMode()), draw->getStencilReference());
  }
}

void cGUIInstAnimation::drawEnd(nGUI::Draw* draw) {
  if (!draw) return;
  if (!is3D()) {
    if (isMaskType(getMaskType()))
      draw->endMask();
    else if (getMaskType() == 0)
      cGUIInstNull::drawEnd(draw);
    return;
  }
  if (isFoundation()) {
    draw->endMask();
    draw->setDepthState(4);
    if (cDraw* d = draw->getDraw())
      d->setDepthStencilMode(nGUI::Draw::getDepthStencilPreset(4, draw->getMaskMode()), draw->getStencilReference());
  }
  cGUIInstNull::drawEnd(draw);
}

bool cGUIInstAnimation::hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) {
  if (!mpRoot) return false;
  if (!is3D()) return mpRoot->findHit(point, nullptr, scale) != -1;
  const u32 mode = getBillboard();
  if (mode == 0) return mpRoot->findHit(point, ray, scale) != -1;
  if (mode > 2 || !ray) return false;
  KxMatrix b = mpOwner ? mpOwner->getWorldMatrix() : KxMatrix::IDENTITY;
  getBillboardMatrix(&b, mode, camera);
  const KxRay local = transformRay(*ray, b);
  return mpRoot->findHit(point, &local, scale) != -1;
}

KxAABB cGUIInstAnimation::getBounds() const {
  if (!mpRoot) return {KxVector3::ZERO, KxVector3::ZERO};
  const KxAABB box = mpRoot->getTreeBounds();
  if (!is3D()) return box;
  KxMatrix m = mpOwner ? mpOwner->getWorldMatrix() : KxMatrix::IDENTITY;
  const u32 mode = getBillboard();
  if (mode == 1 || mode == 2) {
    KxMatrix V = KxMatrix::IDENTITY;
    if (mpOwner) V.inverse(mpOwner->getViewMatrixOf(0));
    V.m[3][0] = V.m[3][1] = V.m[3][2] = 0.0f;
    getBillboardMatrix(&m, mode, &V);
  }
  KxAABB out{};
  for (u32 i = 0; i < 8; ++i) {
    const KxVector3 c((i & 1) ? box.maxpos.x : box.minpos.x, (i & 2) ? box.maxpos.y : box.minpos.y,
                      (i & 4) ? box.maxpos.z : box.minpos.z);
    const KxVector3 p = m.transformCoord(c);
    if (i == 0) {
      out.minpos = out.maxpos = p;
      continue;
    }
    out.minpos = {std::fmin(out.minpos.x, p.x), std::fmin(out.minpos.y, p.y), std::fmin(out.minpos.z, p.z)};
    out.maxpos = {std::fmax(out.maxpos.x, p.x), std::fmax(out.maxpos.y, p.y), std::fmax(out.maxpos.z, p.z)};
  }
  return out;
}

void cGUIInstAnimation::setResolutionAdjust(u32 index) {
  if ((index & 0xf) == getResolutionAdjust()) return;
  cGUIInstNull::setResolutionAdjust(index);
  if (mpRoot) mpRoot->setResolutionAdjust(getEffectiveResolutionAdjust());
}

void cGUIInstAnimation::setInheritedResolutionAdjust(u32 index) {
  if ((index & 0xf) == getInheritedResolutionAdjust()) return;
  cGUIInstNull::setInheritedResolutionAdjust(index);
  if (mpRoot) mpRoot->setResolutionAdjust(getEffectiveResolutionAdjust());
}

bool cGUIInstAnimation::isHitInstance(cGUIObject* target, const KxVector2& point, f32 scale) const {
  if (!target) return false;
  KxVector2 p = mpOwner ? mpOwner->toUnitPoint(point) : point;
  if (mpOwner && !mpOwner->hasHitScale()) return false;
  return target->hitTest(p, nullptr, scale);
}

bool cGUIInstAnimation::isHitInstance(cGUIInstance* target, const KxVector2& point, f32 scale) const {
  if (!target) return false;
  KxVector2 p = mpOwner ? mpOwner->toUnitPoint(point) : point;
  if (mpOwner && !mpOwner->hasHitScale()) return false;
  return target->hitTest(p, nullptr, nullptr, scale);
}

bool cGUIInstAnimation::localRay(const KxVector2& point, u32 viewport, KxRay* ray) const {
  if (!mpOwner) return false;
  const u32 mode = getBillboard();
  if (mode == 0) return uGUI::calcLocalRay(mpOwner, ray, point, viewport);
  if (mode > 2) return false;
  KxRay world;
  if (!mpOwner->getPickRay(&world, point, viewport)) return false;
  KxMatrix V;
  V.inverse(mpOwner->getViewMatrixOf(viewport));
  V.m[3][0] = V.m[3][1] = V.m[3][2] = 0.0f;
  KxMatrix b = mpOwner->getWorldMatrix();
  getBillboardMatrix(&b, mode, &V);
  *ray = transformRay(world, b);
  return true;
}

bool cGUIInstAnimation::isHitInstance3D(cGUIObject* target, const KxVector2& point, u32 viewport, f32 scale) const {
  if (!target) return false;
  KxRay ray{};
  if (!localRay(point, viewport, &ray)) ray = KxRay{};
  return target->hitTest(point, &ray, scale);
}

bool cGUIInstAnimation::isHitInstance3D(cGUIInstance* target, const KxVector2& point, u32 viewport,
                                        f32 scale) const {
  if (!target) return false;
  KxRay ray{};
  if (!localRay(point, viewport, &ray)) ray = KxRay{};
  return target->hitTest(point, &ray, nullptr, scale);
}

// ------------------------------------------------------------------ cGUIInstAnimVariable

void cGUIInstAnimVariable::registerProperties(KxPropertyList* list) {
  cGUIInstAnimation::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("Variable", this, &cGUIInstAnimVariable::getVariableIdWord,
                                 &cGUIInstAnimVariable::setVariableIdWord);
}

void cGUIInstAnimVariable::setVariableId(s32 id) {
  mVariableId = id;
  mpVariable = mpOwner ? mpOwner->getVariable(u32(id)) : nullptr;
}

void cGUIInstAnimVariable::applyInitialValues() {
  cGUIInstAnimation::applyInitialValues();
  mFrame = -1.0f;
}

void cGUIInstAnimVariable::update(f32 delta) {
  (void)delta;
  if (!mpRoot || !mpVariable) return;
  f32 v = 0.0f;
  if (auto* i = kxCast<cGUIVarInt>(mpVariable))
    v = f32(i->get());
  else if (auto* f = kxCast<cGUIVarFloat>(mpVariable))
    v = f->get();
  if (!(v > 0.0f)) v = 0.0f;
  if (v == mFrame) return;
  mFrame = v;
  applyFrame(false, v);
  mpRoot->updateObjects(0.0f);
}

// ------------------------------------------------------------------ cGUIInstAnimControl

void cGUIInstAnimControl::registerProperties(KxPropertyList* list) {
  cGUIInstAnimVariable::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("UseSequence", this, &cGUIInstAnimControl::isUseSequence,
                                  &cGUIInstAnimControl::setUseSequence);
}

void cGUIInstAnimControl::setExtraData(const void* extra, u32 bytes) {
  mEntryNum = 0;
  mpTable = nullptr;
  if (!extra || bytes < 4) return;
  u32 n;
  std::memcpy(&n, extra, 4);
  // Only the entries that lie inside the layout's extra pool.
  const u32 fit = (bytes - 4) / ENTRY_SIZE;
  mEntryNum = n < fit ? n : fit;
  mpTable = static_cast<const u8*>(extra) + 4;
}

void cGUIInstAnimControl::copyExtraData(cGUIInstance* target) const {
  if (auto* c = kxCast<cGUIInstAnimControl>(target)) {
    c->mEntryNum = mEntryNum;
    c->mpTable = mpTable;
  }
}

bool cGUIInstAnimControl::getEntry(u32 i, Entry* out) const {
  if (i >= mEntryNum || !mpTable || !out) return false;
  const u8* e = mpTable + u64(i) * ENTRY_SIZE;
  out->mFlags = e[4];
  std::memcpy(&out->mId, e + 8, 4);
  std::memcpy(&out->mStart, e + 12, 4);
  std::memcpy(&out->mSequence, e + 12, 4);
  std::memcpy(&out->mEnd, e + 16, 4);
  return true;
}

s32 cGUIInstAnimControl::findEntry(s32 id) const {
  Entry e;
  for (u32 i = 0; i < mEntryNum; ++i)
    if (getEntry(i, &e) && s32(e.mId) == id) return s32(i);
  return -1;
}

void cGUIInstAnimControl::applyInitialValues() {
  cGUIInstAnimVariable::applyInitialValues();
  mControlId = -1;
}

void cGUIInstAnimControl::resetControl() {
  const s32 i = mCurrent >= 0 ? mCurrent : findEntry(mControlId);
  Entry e;
  if (i < 0 || !getEntry(u32(i), &e)) {
    mCurrent = -1;
    return;
  }
  const f32 f = (e.mFlags & ENTRY_REVERSE) ? e.mEnd : e.mStart;
  jumpToFrame(false, f);
  mPosition = f;
}

void cGUIInstAnimControl::update(f32 delta) {
  if (!mpRoot || !mpVariable) return;
  // An integer variable's value; a float variable gives its value as an integer.
  const s32 v = mpVariable->getInt();
  f32 d = delta;
  const bool select = mpVariable->isChanged() || v != mControlId;
  if (select) {
    mControlId = v;
    mCurrent = findEntry(v);
  }
  if (mUseSequence) {
    if (select) {
      Entry e;
      mPosition = 0.0f;
      d = 0.0f;
      if (mCurrent >= 0 && getEntry(u32(mCurrent), &e)) {
        setSequenceId(s32(e.mSequence));
        if (e.mFlags & ENTRY_REVERSE) {
          jumpToFrame(false, f32(getSequenceFrameNum()));
          mPosition = mFrame;
        }
      }
    }
    updateSequenceMode(d);
    return;
  }
  Entry e;
  if (select && mCurrent >= 0 && getEntry(u32(mCurrent), &e)) {
    const f32 start = (e.mFlags & ENTRY_REVERSE) ? e.mEnd : e.mStart;
    jumpToFrame(false, start);
    mPosition = start;
    d = 0.0f;
  }
  updateFrameMode(d);
}

void cGUIInstAnimControl::updateFrameMode(f32 d) {
  Entry e;
  if (mCurrent < 0 || !getEntry(u32(mCurrent), &e)) {
    advance(0.0f);
    return;
  }
  const bool loop = e.mFlags & ENTRY_LOOP;
  const f32 step = e.mStart == e.mEnd ? 0.0f : d * mSpeed;
  if (!(e.mFlags & ENTRY_REVERSE)) {
    mPosition += step;
    if (mPosition < e.mEnd) {
      advance(d);
    } else if (!loop) {
      advance(e.mEnd - mFrame);
      mCurrent = -1;
    } else if (mPosition >= e.mEnd + 1.0f) {
      jumpToFrame(false, e.mStart);
      advance(0.0f);
      advance(mPosition - (e.mEnd + 1.0f));
      mPosition = mFrame;
    } else {
      advance(e.mEnd - mFrame);
    }
    return;
  }
  mPosition -= step;
  if (mPosition > e.mStart) {
    advance(-d);
  } else if (!loop) {
    advance(e.mStart - mFrame);
    mCurrent = -1;
  } else if (mPosition <= e.mStart - 1.0f) {
    jumpToFrame(false, e.mEnd);
    advance(0.0f);
    advance(mPosition - (e.mStart - 1.0f));
    mPosition = mFrame;
  } else {
    advance(e.mStart - mFrame);
  }
}

void cGUIInstAnimControl::updateSequenceMode(f32 d) {
  Entry e;
  if (mCurrent < 0 || !getEntry(u32(mCurrent), &e) || s32(e.mSequence) == -1) {
    advance(0.0f);
    return;
  }
  const bool loop = e.mFlags & ENTRY_LOOP;
  const f32 count = f32(getSequenceFrameNum());
  if (e.mFlags & ENTRY_REVERSE) {
    mPosition -= d * mSpeed;
    if (mPosition > 0.0f) {
      advance(-d);
    } else if (!loop) {
      advance(0.0f - mFrame);
      mCurrent = -1;
      setSequenceId(-1);
    } else if (mPosition <= -1.0f) {
      jumpToFrame(false, count);
      advance(0.0f);
      advance(mPosition + 1.0f);
      mPosition = mFrame;
    } else {
      advance(0.0f - mFrame);
    }
    return;
  }
  mPosition += d * mSpeed;
  if (mPosition < count) {
    advance(d);
  } else if (loop) {
    if (mPosition >= count + 1.0f) {
      jumpToFrame(false, 0.0f);
      advance(0.0f);
      advance(mPosition - (count + 1.0f));
      mPosition = mFrame;
    } else {
      advance(count - mFrame);
    }
  } else if (!(e.mFlags & ENTRY_CONTINUE)) {
    mCurrent = -1;
    setSequenceId(-1);
  } else {
    advance(d);
  }
}
