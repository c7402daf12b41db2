/*
 * Updates, places, draws and hit-tests the instance tree and builds its matrices and draw state.
 * The iterative walks go down by child links and climb back by parent links, so both must be right
 * beforehand. Setters leave FLAG_CHANGED; updateMatrices turns it into new world matrices and
 * FLAG_CHANGED_LAST, which scissor masks read while drawing, so the matrix walk belongs before the
 * draw walk. These two walks share FLAG_MARK, so neither may run inside the other. Sorting waits
 * for a draw, and findHit goes by the order it finds.
 */
#include "engine/gui/cGUIInstance.h"

#include <cmath>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUITrack.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/cDraw.h"

KX_DEFINE_DTI(cGUIInstance, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(cGUIInstRoot, cGUIInstance, KX_DTI_HIDDEN);
KX_DEFINE_DTI(cGUIInstNull, cGUIInstance, 0);
KX_DEFINE_DTI(cGUIInstScissorMask, cGUIInstNull, 0);

namespace {

constexpr f32 kTiny = 1.0f / 8388608.0f;  // 2^-23

f32 rowLength(const KxMatrix& m, u32 row) {
  const f32* r = m.m[row];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
s32 roundAway(f32 v) { return nGUI::toS32(std::round(v)); }

const KxMatrix& orientation() {
  return sGUI::get() ? sGUI::get()->getOrientationMatrix() : KxMatrix::IDENTITY;
}

// Skips `i` and its subtree in a depth-first walk bounded by `top`; the
// parents left on the way get `leave`.
template <class Leave>
cGUIInstance* nextAfter(cGUIInstance* i, cGUIInstance* top, Leave&& leave) {
  while (i && i != top) {
    // Runs once the node's subtree is done, so callers can undo per node what they set up on
    // entry. `top` itself never gets it, since the loop stops there first.
    leave(i);
    if (i->getNext()) return i->getNext();
    i = i->getParent();
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ cGUIInstance

cGUIInstance::cGUIInstance() = default;

cGUIInstance::~cGUIInstance() {
  // Deleting a child frees its link too, so the next one is read beforehand. The parent's list is
  // not touched: whoever deletes a single child must unlink it first.
  cGUIInstance* c = mpChild;
  mpChild = nullptr;
  while (c) {
    cGUIInstance* next = c->mpNext;
    delete c;
    c = next;
  }
}

void cGUIInstance::registerInstanceProperties(KxPropertyList* list, bool root) {
  const u16 hidden = root ? KX_PROP_NO_TABLE : 0;
  // The id is signed but registered as unsigned, so the default -1 reads as 4294967295.
  list->addField<KX_PROP_U32>("mId", this, reinterpret_cast<u32*>(&mId), KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_BOOL>("Visible", this, &cGUIInstance::isVisible, &cGUIInstance::setVisible, hidden);
  list->addAccessor<KX_PROP_BOOL>("DrawUpper", this, &cGUIInstance::isDrawUpper, &cGUIInstance::setDrawUpper,
                                  KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_BOOL>("DrawLower", this, &cGUIInstance::isDrawLower, &cGUIInstance::setDrawLower,
                                  KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_BOOL>("Play", this, &cGUIInstance::isPlay, &cGUIInstance::setPlay, hidden);
  list->addAccessor<KX_PROP_BOOL>("Mouse Reaction", this, &cGUIInstance::isMouseReaction,
                                  &cGUIInstance::setMouseReaction, hidden);
  list->addAccessor<KX_PROP_U32>("Priority", this, &cGUIInstance::getPriority, &cGUIInstance::setPriority, hidden);
}

void cGUIInstance::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  registerInstanceProperties(list, false);
}

// Marks the matrix and the parent's order as stale even when there are no initial values, so the
// next walks rebuild both.
void cGUIInstance::applyInitialValues() {
  mFlags |= FLAG_CHANGED;
  markParentSort();
  if (mpInitValues)
    for (u32 i = 0; i < mInitValueNum; ++i) nGUI::applyInitValue(this, &mpInitValues[i]);
}

// Appends by walking to the end of the list. The child's next link is cut, so it must not still
// stand in another list. Its owner and resource are not set here.
void cGUIInstance::addChild(cGUIInstance* child) {
  if (!child || child == this) return;
  child->mpParent = this;
  child->mpNext = nullptr;
  cGUIInstance** at = &mpChild;
  while (*at) at = &(*at)->mpNext;
  *at = child;
  mFlags |= FLAG_SORT_CHILDREN;
}

KxAABB cGUIInstance::getBounds() const {
  const KxVector3 t(mWorldMatrix.m[3][0], mWorldMatrix.m[3][1], mWorldMatrix.m[3][2]);
  return {t, t};
}

void cGUIInstance::setPriority(u32 priority) {
  if (priority == mPriority) return;
  // Values above 65535 are cut, so 70000 is stored as 65535.
  mPriority = priority > MAX_PRIORITY ? MAX_PRIORITY : priority;
  markParentSort();
}

void cGUIInstance::switchFlag(u32 bit, bool on) {
  // Only a change from set to clear counts; clearing a bit that is already clear does not call
  // onHide again.
  const bool was = mFlags & bit;
  setFlag(bit, on);
  if (was && !on) hideSubtree();
}

// Calls onHide on this instance and its whole subtree whatever their flags, so a node hidden
// earlier is told again.
void cGUIInstance::hideSubtree() {
  // Depth first without recursion: trees from layouts may be deep.
  cGUIInstance* i = this;
  while (i) {
    i->onHide();
    if (i->mpChild) {
      i = i->mpChild;
      continue;
    }
    i = nextAfter(i, this, [](cGUIInstance*) {});
  }
}

// Depth first, this instance included. Of several instances with one id the first met wins; null
// when none has it.
cGUIInstance* cGUIInstance::getInstance(s32 id) {
  cGUIInstance* i = this;
  while (i) {
    if (i->mId == id) return i;
    if (i->mpChild) {
      i = i->mpChild;
      continue;
    }
    i = nextAfter(i, this, [](cGUIInstance*) {});
  }
  return nullptr;
}

void cGUIInstance::linkParents() {
  cGUIInstance* i = this;
  while (i) {
    // Must come before the descent, because nextAfter climbs by the parents set here. This
    // instance's own parent is left alone.
    for (cGUIInstance* c = i->mpChild; c; c = c->mpNext) c->mpParent = i;
    if (i->mpChild) {
      i = i->mpChild;
      continue;
    }
    i = nextAfter(i, this, [](cGUIInstance*) {});
  }
}

void cGUIInstance::releaseSubtreeDrawData() {
  cGUIInstance* i = this;
  while (i) {
    i->releaseDrawData();
    if (i->mpChild) {
      i = i->mpChild;
      continue;
    }
    i = nextAfter(i, this, [](cGUIInstance*) {});
  }
}

// The camera's rows replace the instance's rotation, while the size and position still come from
// its own world matrix. Without a camera the result is just the unit's matrix; with one, a mode
// other than 1 or 2 writes nothing.
void cGUIInstance::getBillboardMatrix(KxMatrix* out, u32 mode, const KxMatrix* V) const {
  if (!out) return;
  const KxMatrix unit = mpOwner ? mpOwner->getWorldMatrix() : KxMatrix::IDENTITY;
  if (!V) {
    *out = unit;
    return;
  }
  if (mode != 1 && mode != 2) return;
  const KxMatrix W = mWorldMatrix * unit;
  const f32 s[3] = {KxVector3(W.m[0][0], W.m[0][1], W.m[0][2]).length(),
                    KxVector3(W.m[1][0], W.m[1][1], W.m[1][2]).length(),
                    KxVector3(W.m[2][0], W.m[2][1], W.m[2][2]).length()};
  KxVector3 axes[3] = {{V->m[0][0], V->m[0][1], V->m[0][2]},
                       {V->m[1][0], V->m[1][1], V->m[1][2]},
                       {V->m[2][0], V->m[2][1], V->m[2][2]}};
  // Mode 2 turns only about the vertical axis. A camera row 2 of (0, 0.6, 0.8) gives x = (0.8, 0,
  // 0), normalized to (1, 0, 0), and a third axis of (0, 0, 1): the tilt is dropped and the
  // instance stays upright.
  if (mode == 2) {
    const KxVector3 u(0.0f, 1.0f, 0.0f);
    const KxVector3 x = u.cross(axes[2]);
    // A camera looking along the vertical axis gives no turn about it: face
    // the camera as mode 1 does.
    if (x.length() >= kTiny) {
      axes[0] = x.normalized();
      axes[1] = u;
      axes[2] = axes[0].cross(u).normalized();
    }
  }
  for (u32 r = 0; r < 3; ++r) {
    out->m[r][0] = axes[r].x * s[r];
    out->m[r][1] = axes[r].y * s[r];
    out->m[r][2] = axes[r].z * s[r];
    out->m[r][3] = 0.0f;
  }
  for (u32 c = 0; c < 4; ++c) out->m[3][c] = W.m[3][c];
}

// A node that is not playing, enabled and active stops its whole subtree. FLAG_UPDATE gates only
// the node's own update(); its children are visited without it.
void cGUIInstance::updateSubtree(f32 delta) {
  constexpr u32 kRun = FLAG_PLAY | FLAG_EXECUTE | FLAG_ACTIVE;
  cGUIInstance* i = this;
  while (i) {
    if ((i->mFlags & kRun) == kRun) {
      if (i->mFlags & FLAG_UPDATE) i->update(delta);
      if (i->mpChild) {
        i = i->mpChild;
        continue;
      }
    }
    i = nextAfter(i, this, [](cGUIInstance*) {});
  }
}

void cGUIInstance::updateMatrices(const KxMatrix& parent) {
  constexpr u32 kRun = FLAG_EXECUTE | FLAG_ACTIVE;
  const auto leave = [](cGUIInstance* i) {
    // Descendants the walk did not place keep FLAG_CHANGED, so one that is switched off now is
    // rebuilt once it runs again.
    if (!(i->mFlags & FLAG_MARK)) return;
    const bool changed = i->mFlags & FLAG_CHANGED;
    // FLAG_CHANGED moves on to FLAG_CHANGED_LAST until the next walk, so that drawing can still
    // see the matrix is new.
    i->mFlags &= ~(FLAG_CHANGED | FLAG_CHANGED_LAST | FLAG_MARK | FLAG_PARENT_CHANGED);
    if (changed) i->mFlags |= FLAG_CHANGED_LAST;
  };
  cGUIInstance* i = this;
  while (i) {
    if ((i->mFlags & kRun) == kRun) {
      // Within a larger tree the real parent's matrix wins; the argument serves an instance
      // without a parent.
      const KxMatrix& p = i == this ? (mpParent ? mpParent->mWorldMatrix : parent) : i->mpParent->mWorldMatrix;
      i->updateMatrix(p);
      i->mFlags |= FLAG_MARK;
      if (i->mpChild) {
        // The flags reach the children before their visit, since their matrices build on this one.
        // Switched-off children get them too and use them later.
        if (i->isParentChanged() || (i->mFlags & FLAG_CHANGED))
          for (cGUIInstance* c = i->mpChild; c; c = c->mpNext) c->mFlags |= FLAG_CHANGED | FLAG_PARENT_CHANGED;
        i = i->mpChild;
        continue;
      }
    }
    if (i == this) break;
    i = nextAfter(i, this, leave);
  }
  mFlags &= ~(FLAG_CHANGED | FLAG_MARK | FLAG_PARENT_CHANGED);
}

void cGUIInstance::drawSubtree(nGUI::Draw* draw) {
  // The first child's owner speaks for the whole tree, so nothing is drawn when that child has
  // none.
  if (!mpChild || !mpChild->mpOwner || !draw) return;
  if (mFlags & FLAG_SORT_CHILDREN) sortChildren();
  constexpr u32 kShow = FLAG_VISIBLE | FLAG_EXECUTE | FLAG_ACTIVE;
  const bool byView = mpChild->mpOwner->isUseViewInstance();
  const u32 view = draw->getDraw() ? draw->getDraw()->getViewportIndex() & 3 : 0;
  // Closes exactly the nodes whose drawBegin ran, after their children, so that pushed colours and
  // scissors nest.
  const auto leave = [draw](cGUIInstance* i) {
    if (!(i->mFlags & FLAG_MARK)) return;
    i->drawEnd(draw);
    i->mFlags &= ~FLAG_MARK;
  };
  cGUIInstance* i = mpChild;
  while (i) {
    bool marked = false;
    if ((i->mFlags & kShow) == kShow) {
      marked = draw->getFlags() & nGUI::Draw::FLAG_COLOR_VISIBLE;
      // Bit n of the mask stands for view n: mask 7 draws in views 0 to 2 and not in 3.
      if (byView && !(i->mDrawViewMask & (1u << view))) marked = false;
    }
    if (marked) {
      i->mFlags |= FLAG_MARK;
      i->drawBegin(draw);
      i->draw(draw);
      // Sorted before the descent, because sorting may change which child is first.
      if (i->mFlags & FLAG_SORT_CHILDREN) i->sortChildren();
      if (i->mpChild) {
        i = i->mpChild;
        continue;
      }
    }
    i = nextAfter(i, this, leave);
  }
}

s32 cGUIInstance::findHit(const KxVector2& point, bool reactingOnly, const KxRay* ray, const KxMatrix* camera,
                          f32 scale) {
  // A mask that the point misses rules out its whole subtree. The compare is on the exact class.
  if (getDTI() == &cGUIInstScissorMask::DTI && !hitTest(point, ray, camera, scale)) return -1;
  // Topmost first: the children from the last to the first.
  u32 n = 0;
  for (cGUIInstance* c = mpChild; c; c = c->mpNext) ++n;
  // The list has only forward links, so it is copied to be read backwards; up to 64 children need
  // no heap memory.
  cGUIInstance* local[64];
  std::vector<cGUIInstance*> more;
  cGUIInstance** list = local;
  if (n > 64) {
    more.resize(n);
    list = more.data();
  }
  u32 k = 0;
  for (cGUIInstance* c = mpChild; c; c = c->mpNext) list[k++] = c;
  constexpr u32 kShow = FLAG_VISIBLE | FLAG_EXECUTE | FLAG_ACTIVE;
  while (k-- > 0) {
    cGUIInstance* c = list[k];
    if ((c->mFlags & kShow) != kShow) continue;
    // The child's subtree is asked before the child, because it is drawn over it. With
    // reactingOnly a child without mouse reaction is passed over, but its descendants still count.
    const s32 id = c->findHit(point, reactingOnly, ray, camera, scale);
    if (id != -1) return id;
    if ((!reactingOnly || (c->mFlags & FLAG_MOUSE_REACTION)) && c->hitTest(point, ray, camera, scale)) return c->mId;
  }
  return -1;
}

// Bubble sort on the links by rising priority, so higher priorities are drawn later. Only a
// strictly smaller priority moves forward, which keeps equal ones in list order. Priorities 3, 1,
// 2 become 1, 3, 2 and then 1, 2, 3 in the first pass; the second swaps nothing and ends the sort.
void cGUIInstance::sortChildren() {
  u32 n = 0;
  for (cGUIInstance* c = mpChild; c; c = c->mpNext) ++n;
  for (u32 pass = 0; pass < n; ++pass) {
    bool swapped = false;
    for (cGUIInstance** at = &mpChild; *at && (*at)->mpNext; at = &(*at)->mpNext) {
      cGUIInstance* a = *at;
      cGUIInstance* b = a->mpNext;
      if (b->mPriority < a->mPriority) {
        a->mpNext = b->mpNext;
        b->mpNext = a;
        *at = b;
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  mFlags &= ~FLAG_SORT_CHILDREN;
}

// ------------------------------------------------------------------ cGUIInstRoot

void cGUIInstRoot::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  registerInstanceProperties(list, true);
  addRootEvents(list);
}

void cGUIInstRoot::registerEvents(KxPropertyList* list) { addRootEvents(list); }

void cGUIInstRoot::addRootEvents(KxPropertyList* list) {
  static const char* const kNames[16] = {"Event00", "Event01", "Event02", "Event03", "Event04", "Event05",
                                         "Event06", "Event07", "Event08", "Event09", "Event10", "Event11",
                                         "Event12", "Event13", "Event14", "Event15"};
  // The index travels as the event's argument, so "Event05" calls fireEvent(5).
  for (u32 i = 0; i < 16; ++i)
    list->addEvent32(kNames[i], this, &cGUIInstRoot::fireEvent, i, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
}

void cGUIInstRoot::updateMatrix(const KxMatrix& parent) {
  // The root has no transform of its own and takes over the matrix it is given.
  if (mFlags & FLAG_CHANGED) mWorldMatrix = parent;
}

void cGUIInstRoot::fireEvent(u32 n) {
  if (!mpOwner) return;
  if (const nGUI::FlowInfo* flow = mpOwner->getFlow()) mpOwner->onFlowEvent(s32(flow->mId), n);
}

// ------------------------------------------------------------------ cGUIInstNull

void cGUIInstNull::registerProperties(KxPropertyList* list) {
  cGUIInstance::registerProperties(list);
  const bool pass = hasPassProperties();
  if (pass) {
    list->addAccessor<KX_PROP_U32>("DrawPass", this, &cGUIInstNull::getDrawPass, &cGUIInstNull::setDrawPass);
    list->addAccessor<KX_PROP_U32>("DepthState", this, &cGUIInstNull::getDepthState, &cGUIInstNull::setDepthState);
  }
  list->addAccessor<KX_PROP_U32>("Alignment", this, &cGUIInstNull::getAlignment, &cGUIInstNull::setAlignment);
  if (pass)
    list->addAccessor<KX_PROP_U32>("ResolutionAdjust", this, &cGUIInstNull::getResolutionAdjust,
                                   &cGUIInstNull::setResolutionAdjust);
  list->addAccessor<KX_PROP_BOOL>("ReferencePosition", this, &cGUIInstNull::isReferencePosition,
                                  &cGUIInstNull::setReferencePosition);
  list->addAccessor<KX_PROP_BOOL>("ReferenceRotation", this, &cGUIInstNull::isReferenceRotation,
                                  &cGUIInstNull::setReferenceRotation);
  list->addAccessor<KX_PROP_U32>("ReferenceScaleX", this, &cGUIInstNull::getReferenceScaleX,
                                 &cGUIInstNull::setReferenceScaleX);
  list->addAccessor<KX_PROP_U32>("ReferenceScaleY", this, &cGUIInstNull::getReferenceScaleY,
                                 &cGUIInstNull::setReferenceScaleY);
  list->addAccessor<KX_PROP_U32>("ReferenceScaleZ", this, &cGUIInstNull::getReferenceScaleZ,
                                 &cGUIInstNull::setReferenceScaleZ);
  list->addAccessor<KX_PROP_F32>("PosX", this, &cGUIInstNull::getPositionX, &cGUIInstNull::setPositionX);
  list->addAccessor<KX_PROP_F32>("PosY", this, &cGUIInstNull::getPositionY, &cGUIInstNull::setPositionY);
  list->addAccessor<KX_PROP_F32>("PosZ", this, &cGUIInstNull::getPositionZ, &cGUIInstNull::setPositionZ);
  list->addAccessor<KX_PROP_F32>("SclX", this, &cGUIInstNull::getScaleX, &cGUIInstNull::setScaleX);
  list->addAccessor<KX_PROP_F32>("SclY", this, &cGUIInstNull::getScaleY, &cGUIInstNull::setScaleY);
  list->addAccessor<KX_PROP_F32>("SclZ", this, &cGUIInstNull::getScaleZ, &cGUIInstNull::setScaleZ);
  list->addAccessor<KX_PROP_F32>("RotationX", this, &cGUIInstNull::getRotationX, &cGUIInstNull::setRotationX);
  list->addAccessor<KX_PROP_F32>("RotationY", this, &cGUIInstNull::getRotationY, &cGUIInstNull::setRotationY);
  list->addAccessor<KX_PROP_F32>("RotationZ", this, &cGUIInstNull::getRotationZ, &cGUIInstNull::setRotationZ);
  // A second name for "RotationZ"; both use the same field.
  list->addAccessor<KX_PROP_F32>("Rotation", this, &cGUIInstNull::getRotationZ, &cGUIInstNull::setRotationZ);
  list->addAccessor<KX_PROP_U32>("ColorControl", this, &cGUIInstNull::getColorControl,
                                 &cGUIInstNull::setColorControl);
  list->addAccessor<KX_PROP_VECTOR4>("ColorScale", this, &cGUIInstNull::getColorScaleForProperty,
                                     &cGUIInstNull::setColorScale);
  list->addAccessor<KX_PROP_COLOR>("AmbientColor", this, &cGUIInstNull::getAmbientColor,
                                   &cGUIInstNull::setAmbientColor);
}

void cGUIInstNull::addChild(cGUIInstance* child) {
  cGUIInstance::addChild(child);
  passResolutionAdjust(getResolutionAdjust());
}

void cGUIInstNull::setResolutionAdjust(u32 index) {
  index &= 0xf;
  if (index == getResolutionAdjust()) return;
  storeResolutionAdjust(index);
  mFlags |= FLAG_CHANGED;
  // Index 0 means inherit, so the descendants then get the index this instance itself inherits.
  passResolutionAdjust(index ? index : getInheritedResolutionAdjust());
}

void cGUIInstNull::setInheritedResolutionAdjust(u32 index) { storeInheritedResolutionAdjust(index); }

// Walks through all kinds of instances, but only a cGUIInstNull stores the index. One with its own
// index still records the inherited one, which composeMatrix needs to take the parent's factor
// out; its descendants are left alone because they follow that own index.
void cGUIInstNull::passResolutionAdjust(u32 index) {
  cGUIInstance* i = mpChild;
  while (i) {
    bool descend = true;
    if (auto* n = kxCast<cGUIInstNull>(i)) {
      n->setInheritedResolutionAdjust(index);
      descend = n->getResolutionAdjust() == 0;
    }
    if (descend && i->getChild()) {
      i = i->getChild();
      continue;
    }
    i = nextAfter(i, this, [](cGUIInstance*) {});
  }
}

// Colours count only with colour control 0, which is not the default. A scale of one with zero
// ambient would change nothing and is not pushed.
bool cGUIInstNull::isColorAdjusted() const {
  return getColorControl() == 0 && (!(mColorScale == KxVector4::ONE) || mAmbientColor.r || mAmbientColor.g ||
                                    mAmbientColor.b || mAmbientColor.a);
}

void cGUIInstNull::drawBegin(nGUI::Draw* draw) {
  if (!draw || !isColorAdjusted()) return;
  const f32 scale[4] = {mColorScale.x, mColorScale.y, mColorScale.z, mColorScale.w};
  const f32 ambient[4] = {mAmbientColor.r / 255.0f, mAmbientColor.g / 255.0f, mAmbientColor.b / 255.0f,
                          mAmbientColor.a / 255.0f};
  draw->pushColor(scale, ambient);
}

void cGUIInstNull::drawEnd(nGUI::Draw* draw) {
  // Repeats the test of drawBegin, so the colours and the colour control must stay the same
  // between the two for push and pop to pair.
  if (draw && isColorAdjusted()) draw->popColor();
}

void cGUIInstNull::draw(nGUI::Draw* draw) {
  if (!draw) return;
  cDraw* d = draw->getDraw();
  const u32 pass = getDrawPass();
  // drawEnd does not restore the pass, so it carries on to later instances until one asks for
  // another.
  if (pass != draw->getPass()) {
    // Passes 1, 2 and 3 go to layers 2, 10 and 5; pass 0 and those above 3 are recorded without
    // touching the layer.
    static const u32 kLayer[4] = {0, 2, 10, 5};
    if (pass >= 1 && pass <= 3) {
      draw->setLayer(kLayer[pass]);
      if (d) {
        d->setLayer(kLayer[pass]);
        if (draw->getRenderTarget()) d->setFrameBuffer(draw->getRenderTarget());
        // The unit's screen layer counts from bit 20 up: layer 2 with priority 5 gives 2 * 1048576
        // + 5 = 2097157.
        if (!is3D() && kLayer[pass] == 10 && mpOwner)
          d->setPriority(mpOwner->getPriority() + ((mpOwner->getScreenLayer() & 0x7f) << 20));
      }
    }
    draw->setPass(pass);
  }
  const u32 depth = getDepthState();
  // State 0 and states above 4 keep the depth state set before.
  if (depth >= 1 && depth <= 4) {
    draw->setDepthState(depth);
    if (d) d->setDepthStencilMode(nGUI::Draw::getDepthStencilPreset(depth, draw->getMaskMode()), draw->getStencilReference());
  }
}

void cGUIInstNull::updateMatrix(const KxMatrix& parent) { composeMatrix(parent); }

// Builds the world matrix from parts: A is the origin, B the axes without scale, s the parent's
// scale and L the local transform. The reference settings choose what comes from the parent.
// Without FLAG_CHANGED the old matrix stays.
void cGUIInstNull::composeMatrix(const KxMatrix& P) {
  if (!(mFlags & FLAG_CHANGED)) return;
  KxMatrix L;
  L.setRotationXYZ(mRotation.x, mRotation.y, mRotation.z, mPosition);
  const bool flat = !is3D();
  f32 A[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (isReferencePosition()) {
    const u32 a = getAlignment();
    // Alignments past the unit's anchors, and any without a unit, are none.
    if (flat && a != 0 && a < cGUIInstNull::ANCHOR_NUM && mpOwner) {
      // An anchored instance starts from the unit's anchor point, and the parent's position plays
      // no part.
      const KxVector2 anchor = mpOwner->getAnchor(a);
      A[0] = anchor.x, A[1] = anchor.y;
    } else if (!(flat && a != 0 && a < cGUIInstNull::ANCHOR_NUM)) {
      A[0] = P.m[3][0], A[1] = P.m[3][1], A[2] = P.m[3][2];
    }
  }
  f32 s[3] = {rowLength(P, 0), rowLength(P, 1), rowLength(P, 2)};
  f32 B[3][4];
  const KxMatrix& axes = flat ? orientation() : KxMatrix::IDENTITY;
  for (u32 i = 0; i < 3; ++i) {
    if (isReferenceRotation()) {
      // The full row length is divided out here, before `s` loses the resolution factor below. A
      // parent scaled to nearly zero is divided by 1 instead.
      const f32 d = s[i] < kTiny ? 1.0f : s[i];
      for (u32 c = 0; c < 4; ++c) B[i][c] = P.m[i][c] / d;
    } else {
      for (u32 c = 0; c < 4; ++c) B[i][c] = axes.m[i][c];
    }
  }
  const bool adjusted = flat && mpOwner;
  if (adjusted) {
    // The parent's rows already carry the factor of the inherited index. It is taken out here and
    // the own factor put in at the end; otherwise the factors would pile up level by level. A row
    // length of 3 with an inherited factor of 1.5 gives 2, and an own factor of 1.5 makes it 3
    // again.
    const KxVector2 si = mpOwner->getResolutionAdjustScale(getInheritedResolutionAdjust());
    s[0] = si.x != 0.0f ? s[0] / si.x : s[0];
    s[1] = si.y != 0.0f ? s[1] / si.y : s[1];
  }
  const u32 modes[3] = {getReferenceScaleX(), getReferenceScaleY(), getReferenceScaleZ()};
  const f32 scl[3] = {mScale.x, mScale.y, mScale.z};
  f32 t[3];
  for (u32 i = 0; i < 3; ++i) {
    // Bit 1 of the mode scales the size by the parent, bit 0 the position. With parent scale 2,
    // own scale 1.5 and position 10, mode 3 gives size 3 and offset 20, mode 1 size 1.5 and offset
    // 20, mode 0 size 1.5 and offset 10.
    const f32 size = (modes[i] & 2) ? s[i] * scl[i] : scl[i];
    t[i] = (modes[i] & 1) ? s[i] : 1.0f;
    for (u32 c = 0; c < 4; ++c) L.m[i][c] *= size;
  }
  KxVector2 sj = KxVector2::ONE;
  if (adjusted) {
    sj = mpOwner->getResolutionAdjustScale(getEffectiveResolutionAdjust());
    t[0] *= sj.x;
    t[1] *= sj.y;
  }
  for (u32 c = 0; c < 3; ++c) L.m[3][c] *= t[c];
  for (u32 k = 0; k < 4; ++k)
    for (u32 c = 0; c < 4; ++c)
      mWorldMatrix.m[k][c] = B[0][c] * L.m[k][0] + B[1][c] * L.m[k][1] + B[2][c] * L.m[k][2] + A[c] * L.m[k][3];
  if (adjusted)
    for (u32 c = 0; c < 4; ++c) {
      // Only the X and Y axes take the factor here; the position already has it through `t`.
      mWorldMatrix.m[0][c] *= sj.x;
      mWorldMatrix.m[1][c] *= sj.y;
    }
}

// ------------------------------------------------------------------ cGUIInstScissorMask

void cGUIInstScissorMask::registerProperties(KxPropertyList* list) {
  cGUIInstNull::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("Enable", this, &cGUIInstScissorMask::isEnableScissor,
                                  &cGUIInstScissorMask::setEnableScissor);
  list->addAccessor<KX_PROP_SIZE>("Size", this, &cGUIInstScissorMask::getSize, &cGUIInstScissorMask::setSize);
}

void cGUIInstScissorMask::setSize(const KxSize& size) {
  if (size == mSize) return;
  mSize = size;
  // A new size leaves the matrix as it is, so the cached rectangle needs its own dirty bit.
  mState |= STATE_RECT_DIRTY;
}

void cGUIInstScissorMask::updateMatrix(const KxMatrix& parent) { composeMatrix(parent); }

// Bounding box of the four transformed corners, so a rotated mask gives an upright rectangle
// around itself: 100 by 50 turned a quarter becomes 50 wide and 100 high.
KxRect cGUIInstScissorMask::calcRect() const {
  const f32 w = f32(mSize.width), h = f32(mSize.height);
  const KxVector3 corners[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, h, 0.0f}, {w, h, 0.0f}, {w, 0.0f, 0.0f}};
  KxRect r;
  for (u32 i = 0; i < 4; ++i) {
    const KxVector3 p = mWorldMatrix.transformCoord(corners[i]);
    const s32 x = roundAway(p.x), y = roundAway(p.y);
    // The first corner seeds the box; starting from zeros would always draw the origin in.
    if (i == 0) {
      r = KxRect(x, y, x, y);
      continue;
    }
    r.left = x < r.left ? x : r.left;
    r.right = x > r.right ? x : r.right;
    r.top = y < r.top ? y : r.top;
    r.bottom = y > r.bottom ? y : r.bottom;
  }
  return r;
}

void cGUIInstScissorMask::drawBegin(nGUI::Draw* draw) {
  cGUIInstNull::drawBegin(draw);
  if (!isEnableScissor() || !draw) return;
  if ((mState & STATE_RECT_DIRTY) || (mFlags & FLAG_CHANGED_LAST)) {
    mRect = nGUI::toScreenRect(calcRect(), KxVector2::ONE, KxVector2::ZERO);
    mState &= ~STATE_RECT_DIRTY;
  }
  const bool wasOn = draw->beginScissorMask(mRect, &mSaved);
  // Kept together with mSaved for drawEnd, which hands both back so that an outer mask can go on.
  mState = wasOn ? mState | STATE_SCISSOR_WAS_ON : mState & ~STATE_SCISSOR_WAS_ON;
}

void cGUIInstScissorMask::drawEnd(nGUI::Draw* draw) {
  if (isEnableScissor() && draw) {
    // Undoes drawBegin in reverse: the scissor first, then the colour.
    draw->endScissorMask(mState & STATE_SCISSOR_WAS_ON, mSaved);
  }
  cGUIInstNull::drawEnd(draw);
}

// Answers for flat units only, and all four edges count as inside. The scale grows the rectangle
// about its centre: 128 wide at scale 1.5 gains (192 - 128) / 2 = 32 on each side.
bool cGUIInstScissorMask::hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) {
  (void)ray, (void)camera;
  if (is3D()) return false;
  KxRect r = calcRect();
  if (scale != 1.0f) {
    const f32 w = f32(r.right - r.left), h = f32(r.bottom - r.top);
    const s32 dx = nGUI::toS32((w * scale - w) * 0.5f), dy = nGUI::toS32((h * scale - h) * 0.5f);
    r.left -= dx, r.right += dx, r.top -= dy, r.bottom += dy;
  }
  const s32 x = nGUI::toS32(point.x), y = nGUI::toS32(point.y);
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
