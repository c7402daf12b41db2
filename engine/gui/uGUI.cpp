/*
 * Builds a tree of instances, variables and track slots from a layout, plays the layout's flow,
 * and draws and hit-tests the tree. setResource fills the tables after release has emptied them,
 * so nothing from an earlier layout stays behind. Per frame, moveAnimation turns time into layout
 * frames and updateAnimation runs flow commands, which apply tracks and move mpFlow through
 * setFlow, before it updates the tree. draw fits the tree to the viewport before drawing it. The
 * flow pointer, sequences and slots point into the layout's records, so they must not outlive the
 * reference in mpResource.
 */
#include "engine/gui/uGUI.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstText.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUITrack.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(uGUI, uCoord, 0);
KX_DEFINE_DTI(uGUIScheduler, uGUI, 0);

using H = nGUI::LayoutHeader;

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
s32 roundAway(f32 v) { return nGUI::toS32(std::round(v)); }

const KxMatrix& orientation() {
  return sGUI::get() ? sGUI::get()->getOrientationMatrix() : KxMatrix::IDENTITY;
}

// Without the main system the orientation is 1, which draw2D handles in its default case.
u32 deviceOrientation() { return sMain::get() ? sMain::get()->getDeviceOrientation() : 1; }

// The property "Execute" that execute tracks write: the instance's enable switch.
struct ExecuteProperty {
  nGUI::PropertyInfo mInfo;
  ExecuteProperty() {
    // The probe exists just to have an accessor pair registered and read back. The owner is typed
    // as the base class, so the accessors are those shared by the instances an execute track can
    // target.
    cGUIInstNull probe;
    KxPropertyList list;
    cGUIInstance* owner = &probe;
    list.addAccessor<KX_PROP_BOOL>("Execute", owner, &cGUIInstance::isEnable, &cGUIInstance::setEnable);
    if (const KxProperty* p = list.findProperty("Execute")) mInfo.set(*p);
  }
};
const nGUI::PropertyInfo* executeProperty() {
  // Built on first use and kept until the program ends, so tracks bound to it can hold on to the
  // pointer.
  static const ExecuteProperty sProperty;
  return &sProperty.mInfo;
}

}  // namespace

void calcScreenRay(KxRay* ray, f32 x, f32 y, const KxMatrix& view, const KxMatrix& projection,
                   const KxRect& viewport) {
  if (!ray) return;
  const f32 w = f32(viewport.right - viewport.left), h = f32(viewport.bottom - viewport.top);
  // Pixels become the range -1 to 1, with y turned upwards. In a viewport 200 wide and 100 high at
  // the origin, the point (150, 25) gives 0.5 on both axes. A viewport without width or height
  // uses the centre, 0, instead of dividing by zero.
  const f32 nx = w != 0.0f ? (x - f32(viewport.left)) / w * 2.0f - 1.0f : 0.0f;
  const f32 ny = h != 0.0f ? 1.0f - (y - f32(viewport.top)) / h * 2.0f : 0.0f;
  KxMatrix inv;
  inv.inverse(view * projection);
  auto unproject = [&](f32 z) {
    const f32 p[4] = {nx, ny, z, 1.0f};
    f32 o[4];
    // Row vector times matrix: the translation sits in row 3, as it does everywhere else in this
    // unit.
    for (u32 c = 0; c < 4; ++c) o[c] = p[0] * inv.m[0][c] + p[1] * inv.m[1][c] + p[2] * inv.m[2][c] + p[3] * inv.m[3][c];
    const f32 d = o[3] != 0.0f ? o[3] : 1.0f;
    return KxVector3(o[0] / d, o[1] / d, o[2] / d);
  };
  // The ray starts at depth 0 and points towards depth 1 under the same pixel.
  const KxVector3 a = unproject(0.0f), b = unproject(1.0f);
  ray->from = a;
  ray->dir = (b - a).normalized();
}

uGUI::uGUI() = default;

uGUI::~uGUI() { release(); }

void uGUI::registerProperties(KxPropertyList* list) {
  uCoord::registerProperties(list);
  // Timelines and object files attach layouts through the virtual setter, which refuses other resources.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpResource", this, "resource", &uGUI::getResource, nullptr, &uGUI::setResource, nullptr, 0);
  list->addAccessor<KX_PROP_BOOL>("VirtualScreen", this, &uGUI::isVirtualScreen, &uGUI::setVirtualScreen);
  list->addAccessor<KX_PROP_BOOL>("UseViewInstance", this, &uGUI::isUseViewInstance, &uGUI::setUseViewInstance);
  list->addAccessor<KX_PROP_CLASSREF>("Camera", this, &uGUI::getCameraObject, &uGUI::setCameraObject,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_BOOL>("Manual3DPriority", this, &uGUI::isManual3DPriority, &uGUI::setManual3DPriority);
  list->addAccessor<KX_PROP_BOOL>("Play", this, &uGUI::isPlay, &uGUI::setPlay);
  list->addAccessor<KX_PROP_BOOL>("Wait", this, &uGUI::isWait, &uGUI::setWait);
  // The layout decides which variables exist: the list shows them but cannot be refilled.
  list->addArrayAccessor<KX_PROP_CLASS>("Variable", this, &uGUI::getVariableObject, &uGUI::getVariableNum, nullptr,
                                        nullptr);
  list->addAccessor<KX_PROP_U32>("Priority", this, &uGUI::getPriority, &uGUI::setPriority);
  list->addAccessor<KX_PROP_U32>("ScreenLayer", this, &uGUI::getScreenLayer, &uGUI::setScreenLayer);
  list->addEvent("ClearDrawBuffer", this, &uGUI::clearDrawBuffer);
}

uCamera* uGUI::getCamera() const { return mpCamera.get(); }
void uGUI::setCamera(uCamera* camera) { mpCamera = camera; }
KxObject* uGUI::getCameraObject() const { return mpCamera.get(); }

// Only camera units: anything else named by data leaves the unit without a camera.
void uGUI::setCameraObject(KxObject* camera) { mpCamera = kxCast<uCamera>(camera); }

KxObject* uGUI::getVariableObject(u32 index) const {
  return index < mVariables.size() ? mVariables[index] : nullptr;
}

void uGUI::clearDrawBuffer() {
  if (mpRoot) mpRoot->releaseSubtreeDrawData();
}

const char* uGUI::getName() const {
  // Paths separate folders with backslashes, so "gui\title\menu" gives "menu". The result points
  // into the resource's path and must not be kept past a change of layout.
  if (mpResource && mpResource->getPath()) {
    const char* slash = std::strrchr(mpResource->getPath(), '\\');
    return slash ? slash + 1 : mpResource->getPath();
  }
  return uCoord::getName();
}

// ------------------------------------------------------------------ layouts

void uGUI::release() {
  mpFlow = nullptr;
  mFlags &= ~(FLAG_PLAY | FLAG_INSTANCES_RESET);
  // The tree owns the instances linked into it, including those added at run time. That is why
  // mInstances is merely cleared below: deleting its entries as well would free them twice.
  delete mpRoot;
  mpRoot = nullptr;
  for (cGUIVariable* v : mVariables) delete v;
  mVariables.clear();
  mInstances.clear();
  mSequences.clear();
  mSlots.clear();
  mExecuteSlots.clear();
  mCallDepth = 0;
  // Dropped last, since the instances, slots and sequences emptied above refer to the layout's
  // records.
  if (mpResource) mpResource->release();
  mpResource = nullptr;
}

void uGUI::setResource(cResource* resource) {
  release();
  rGUI* layout = kxCast<rGUI>(resource);
  // A null, foreign or not yet set up resource ends here, after release: the call then just
  // detaches the current layout.
  if (!layout || !layout->isSetup()) return;
  layout->addRef();
  mpResource = layout;
  const bool three = layout->is3D();
  setFlag(FLAG_3D, three);
  if (three) mFlags |= FLAG_3D_REFRESH;
  // How many layout frames pass in a second; moveAnimation scales its step by it.
  mFrameRate = layout->getFrameRateMode() == nGUI::FRAMERATE_30 ? 30.0f : 60.0f;
  const H* header = layout->getHeader();
  // createInstance counts its ids up from here.
  mNextInstanceId = header->mFirstFreeInstanceId;

  mpRoot = new cGUIInstRoot();
  if (!mpRoot) return release();
  mpRoot->setId(1);
  mpRoot->setEnable(true);
  mpRoot->setOwner(this);
  mpRoot->set3D(three);

  const u32 n = layout->getCount(H::TABLE_INSTANCE);
  auto* records = layout->getTableAs<nGUI::InstanceInfo>(H::TABLE_INSTANCE);
  if (n && records) {
    // Creation and linking are two passes, because a record may name a child or a sibling that
    // comes later in the table.
    mInstances.assign(n, nullptr);
    bool ok = true;
    for (u32 i = 0; i < n; ++i) {
      // The layout's check made every class a creatable instance class; check again, as createInstance does.
      const KxDTI* c = records[i].mpClass;
      KxObject* o = c && c->isCreatableAs(cGUIInstance::DTI) ? c->newInstance() : nullptr;
      mInstances[i] = static_cast<cGUIInstance*>(o);
      if (!mInstances[i]) ok = false;
      else mInstances[i]->setId(s32(records[i].mId));
    }
    // Nothing is linked to the root yet, so release would not reach these instances. They are
    // deleted by hand, the failed entries being null, which delete accepts.
    if (!ok) {
      for (cGUIInstance* i : mInstances) delete i;
      mInstances.clear();
      return release();
    }
    // An index outside the table means no link.
    auto at = [&](u32 index) { return index < n ? mInstances[index] : nullptr; };
    mpRoot->setChild(at(header->mTopInstance));
    for (u32 i = 0; i < n; ++i) {
      cGUIInstance* inst = mInstances[i];
      inst->setChild(at(records[i].mChild));
      inst->setNext(at(records[i].mNext));
      inst->setOwner(this);
      inst->set3D(three);
      inst->setResource(layout);
      inst->setInitialValues(records[i].mpInitValues, u16(records[i].mInitValueNum & 0xffff));
      if (records[i].mpExtra) inst->setExtraData(records[i].mpExtra, layout->getExtraBytes(records[i].mpExtra));
    }
    // Gives the linked instances their parents. The loops below rely on it: an instance still
    // without a parent was not reached from the top instance.
    mpRoot->linkParents();
    // Instances the links do not reach belong to no tree: the root would not
    // delete them. Their own links are cut first, since the layout check does
    // not walk them: one may hold another unreached one, or one in the tree,
    // and a delete follows child links.
    for (u32 i = 0; i < n; ++i)
      if (!mInstances[i]->getParent()) {
        mInstances[i]->setChild(nullptr);
        mInstances[i]->setNext(nullptr);
      }
    for (u32 i = 0; i < n; ++i)
      if (!mInstances[i]->getParent()) {
        delete mInstances[i];
        // Set to null but not erased, so the entries after it keep the same index as their
        // records.
        mInstances[i] = nullptr;
      }
  }

  const u32 vn = layout->getCount(H::TABLE_VARIABLE);
  const auto* vars = layout->getTableAs<nGUI::VariableInfo>(H::TABLE_VARIABLE);
  for (u32 i = 0; vars && i < vn; ++i) {
    const KxDTI* c = vars[i].mpClass;
    cGUIVariable* v = c && c->isCreatableAs(cGUIVariable::DTI)
                          ? static_cast<cGUIVariable*>(c->newInstance())
                          : nullptr;
    // A failed creation appends nothing, so that lookups never meet a none entry.
    if (!v) continue;
    v->setId(vars[i].mId);
    v->setName(vars[i].mpName);
    if (auto* vi = kxCast<cGUIVarInt>(v)) {
      vi->setMin(s32(vars[i].mMin));
      vi->setMax(s32(vars[i].mMax));
      vi->setInit(s32(vars[i].mInit));
      vi->setValue(s32(vars[i].mInit));
    } else if (auto* vf = kxCast<cGUIVarFloat>(v)) {
      // The record holds the float's bit pattern in an integer field, so the bytes are copied, not
      // converted: 0x3F800000 means 1.0 here, not 1065353216.
      f32 mn, mx, in;
      std::memcpy(&mn, &vars[i].mMin, 4);
      std::memcpy(&mx, &vars[i].mMax, 4);
      std::memcpy(&in, &vars[i].mInit, 4);
      vf->setMin(mn);
      vf->setMax(mx);
      vf->setInit(in);
      vf->setValue(false, in);
    }
    mVariables.push_back(v);
  }

  const sGUI* gui = sGUI::get();
  const sGUI::ClassProperties* table = gui ? gui->getInstancePropertyTable() : nullptr;
  const u32 sn = layout->getCount(H::TABLE_FLOW_SEQUENCE);
  const auto* seqs = layout->getTableAs<nGUI::FlowSequenceInfo>(H::TABLE_FLOW_SEQUENCE);
  auto* tracks = layout->getTableAs<nGUI::Track>(H::TABLE_TRACK);
  if (sn && seqs) {
    // Summed in 64 bits, so many 32-bit counts cannot wrap to a total too small for the slots
    // written below.
    u64 total = 0;
    for (u32 i = 0; i < sn; ++i) total += seqs[i].mTrackNum;
    mSlots.assign(total, nGUI::TrackSlot{});
    mSequences.assign(sn, SequenceState{});
    u32 next = 0;
    for (u32 i = 0; i < sn; ++i) {
      SequenceState& s = mSequences[i];
      s.mpRecord = &seqs[i];
      s.mFirst = next;
      for (u32 k = 0; tracks && k < seqs[i].mTrackNum; ++k) {
        nGUI::Track* t = &tracks[seqs[i].mFirstTrack + k];
        cGUIInstance* target = getInstance(t->mInstanceId);
        // A track whose instance is missing takes no slot: the bound ones are packed at the front
        // of the sequence's range. With three tracks from slot 10 and the second one missing,
        // slots 10 and 11 are filled and mBound is 2.
        if (!target) continue;
        nGUI::bindProperty(t, sGUI::findPropertyInfo(sGUI::findClassProperties(table, target->getDTI()->getId()),
                                                     t->mpName));
        mSlots[next++] = {t, 0, target};
        ++s.mBound;
      }
      // Moves on by the full track count, bound or not: in that example the next sequence starts
      // at slot 13. applySequenceTracks stops at mBound and so does not meet the blank slots.
      next = s.mFirst + seqs[i].mTrackNum;
    }
  }
  // The index into the count array comes from the byte distance between two header offsets,
  // divided by 4 for the size of one count.
  const u32 en = header->mCount[(nGUI::Record::Header::EXECUTE_NUM - nGUI::Record::Header::COUNTS) / 4];
  for (u32 i = 0; header->mpExecuteTracks && i < en; ++i) {
    nGUI::Track* t = &header->mpExecuteTracks[i];
    nGUI::bindProperty(t, executeProperty());  // a track of another type than bool binds nothing
    mExecuteSlots.push_back({t, 0, getInstance(t->mInstanceId)});
  }
  resetInstances();
  // Makes the next fitLayout recompute anchors and scales even when the new layout meets the same
  // rectangle as the last one.
  mRefresh = true;
}

bool uGUI::setResourceChecked(rGUI* layout, u64 id, u32 force) {
  // The layout is taken when its id matches, when bit 0 of force is set, or when acceptResource
  // agrees. A refusal is not neutral: the layout attached before is detached too.
  if (layout && (layout->getLayoutId() == id || (force & 1) || acceptResource(layout))) {
    setResource(layout);
    // setResource can still fail, for example on a layout that is not set up, so success is read
    // from the result.
    return mpResource == layout;
  }
  setResource(nullptr);
  return false;
}

cGUIInstance* uGUI::getInstanceByName(const char* name) const {
  if (!mpResource || !name) return nullptr;
  const u32 n = mpResource->getCount(H::TABLE_INSTANCE);
  const auto* r = mpResource->getTableAs<nGUI::InstanceInfo>(H::TABLE_INSTANCE);
  // Searches the layout's records, not the tree, so instances created at run time are not found by
  // name. With equal names the first record wins.
  for (u32 i = 0; r && i < n; ++i)
    if (r[i].mpName && std::strcmp(r[i].mpName, name) == 0) return getInstance(r[i].mId);
  return nullptr;
}

cGUIVariable* uGUI::getVariable(u32 id) const {
  for (cGUIVariable* v : mVariables)
    if (v->getId() == id) return v;
  return nullptr;
}

cGUIVariable* uGUI::getVariableByName(const char* name) const {
  for (cGUIVariable* v : mVariables)
    if (name && v->getName() && std::strcmp(v->getName(), name) == 0) return v;
  return nullptr;
}

cGUIInstance* uGUI::createInstance(const KxDTI* type) {
  if (!type || !type->isCreatableAs(cGUIInstance::DTI)) return nullptr;
  auto* i = static_cast<cGUIInstance*>(type->newInstance());
  if (!i) return nullptr;
  // Taken after the creation succeeded, so a failed one uses up no id.
  i->setId(s32(mNextInstanceId++));
  i->setEnable(true);
  i->setOwner(this);
  i->set3D(is3D());
  // Marks the instance as made by code: resetInstances does not switch such instances off. Until
  // addInstance links it into the tree, it belongs to the caller.
  i->setFlags(cGUIInstance::FLAG_RUNTIME);
  i->setResource(mpResource);
  return i;
}

void uGUI::addInstance(cGUIInstance* instance) {
  if (!instance) return;
  // A unit without a layout gets its root here, so instances made by code can be used without one.
  // A later setResource deletes this root and what hangs on it.
  if (!mpRoot) {
    mpRoot = new cGUIInstRoot();
    if (!mpRoot) return;
    mpRoot->setId(1);
    mpRoot->setOwner(this);
    mpRoot->set3D(is3D());
  }
  mpRoot->addChild(instance);
}

cGUIInstance* uGUI::cloneInstance(cGUIInstance* source) {
  if (!source) return nullptr;
  // The result is a copy of the whole subtree under new ids, not yet linked to any parent; the
  // caller passes it to addInstance or deletes it.
  cGUIInstance* clone = createInstance(source->getDTI());
  if (!clone) return nullptr;
  clone->setResource(source->getResource());
  clone->setTemplateId(source->getId());
  {
    KxPropertyList from, to;
    source->registerProperties(&from);
    clone->registerProperties(&to);
    for (KxProperty* p = from.getFirst(); p; p = p->getNewer()) {
      // The id is left out because the clone keeps the one createInstance gave it; the source's id
      // is kept as the template id instead.
      if (!p->getName() || std::strcmp(p->getName(), "mId") == 0) continue;
      // Matched by type as well as name, so a value is not written through a property of another
      // type.
      if (KxProperty* q = to.findProperty(p->getType(), p->getName())) KxProperty::copyValue(q, p);
    }
  }
  source->copyExtraData(clone);
  constexpr u32 kSwitches = cGUIInstance::FLAG_EXECUTE | cGUIInstance::FLAG_ACTIVE;
  // createInstance enabled the clone, so both switches are cleared before the source's are taken
  // over: a source that is off gives a clone that is off.
  clone->clearFlags(kSwitches);
  clone->setFlags((source->getFlags() & kSwitches) | cGUIInstance::FLAG_RUNTIME);
  clone->setWorldMatrix(source->getWorldMatrix());
  for (cGUIInstance* c = source->getChild(); c; c = c->getNext()) {
    cGUIInstance* child = cloneInstance(c);
    if (!child) {
      // One failed child gives up the whole copy. The delete follows the child links, so the
      // children cloned so far go too.
      delete clone;
      return nullptr;
    }
    clone->addChild(child);
  }
  return clone;
}

void uGUI::resetInstances() {
  if (mpRoot)
    for (cGUIInstance* i = mpRoot->getChild(); i;) {
      // Instances from the layout start switched off, before their initial values are applied;
      // those made at run time keep their state.
      if (!(i->getFlags() & cGUIInstance::FLAG_RUNTIME)) i->setEnable(false);
      i->applyInitialValues();
      if (i->getChild()) {
        i = i->getChild();
        continue;
      }
      while (i && i != mpRoot && !i->getNext()) i = i->getParent();
      // Depth first without recursion: child, then sibling, else up to the nearest ancestor with a
      // sibling, until the root ends the walk. For A with child A1, followed by B, the order is A,
      // A1, B. The other tree walks in this unit have the same shape.
      i = i && i != mpRoot ? i->getNext() : nullptr;
    }
  // Tells setPlay that the instances are fresh, so the first play after setResource does not reset
  // them again.
  mFlags |= FLAG_INSTANCES_RESET;
}

// ------------------------------------------------------------------ playing

void uGUI::setPlay(bool on) {
  if (!mpRoot) {
    mFlags &= ~FLAG_PLAY;
    return;
  }
  if (!on) {
    mpFlow = nullptr;
    // Dropping the reset mark as well makes the next play start from the initial values.
    mFlags &= ~(FLAG_PLAY | FLAG_INSTANCES_RESET);
    return;
  }
  // Switching on while playing changes nothing; a restart needs off and then on.
  if (isPlay()) return;
  mClock = mPrevClock = 0.0f;
  mSequenceFrame = 0.0f;
  // The previous frame lies before frame 0, so the first step covers frame 0 itself.
  mPrevSequenceFrame = -1.0f;
  mCallDepth = 0;
  // A layout without a start flow still plays: no command runs, but updateAnimation goes on
  // updating the tree.
  mpFlow = mpResource ? mpResource->getHeader()->mpStartFlow : nullptr;
  mFlags &= ~FLAG_SEQUENCE_STARTED;
  if (!(mFlags & FLAG_INSTANCES_RESET)) resetInstances();
  mFlags |= FLAG_PLAY;
}

void uGUI::moveAnimation() {
  const sMain* m = sMain::get();
  // Without a usable rate 30 is assumed. At 60 frames a second, a delta of 1 moves a 30-frame
  // layout by 1 x 30 / 60 = 0.5 layout frames.
  const f32 fps = m && m->getFps() > 0.0f ? m->getFps() : 30.0f;
  updateAnimation(getDeltaTime() * mFrameRate / fps);
}

// ------------------------------------------------------------------ fitting and drawing

void uGUI::computeScales(f32 dw, f32 dh, f32 w, f32 h) {
  // A zero design size from the file has no ratio: scale 1 on that axis.
  const f32 kx = dw != 0.0f ? w / dw : 1.0f, ky = dh != 0.0f ? h / dh : 1.0f;
  const f32 lo = kx < ky ? kx : ky, hi = kx < ky ? ky : kx;
  auto mx = [](f32 a) { return a > 1.0f ? a : 1.0f; };
  auto mn = [](f32 a) { return a < 1.0f ? a : 1.0f; };
  // After two entries of 1 come three groups: the ratio per axis, the smaller ratio on both axes,
  // and the greater one on both. Each group holds the ratio as it is, then kept at 1 or more, then
  // at 1 or less. A 320 x 480 design on 640 x 720 has the ratios 2 and 1.5, so entry 2 is (2,
  // 1.5), entry 5 is (1.5, 1.5), entry 8 is (2, 2) and entry 4 is (1, 1). The order is the index,
  // so entries must not be moved.
  const KxVector2 s[RESOLUTION_ADJUST_SCALES] = {
      KxVector2::ONE,   KxVector2::ONE,       {kx, ky},         {mx(kx), mx(ky)}, {mn(kx), mn(ky)}, {lo, lo},
      {mx(lo), mx(lo)}, {mn(lo), mn(lo)}, {hi, hi}, {mx(hi), mx(hi)}, {mn(hi), mn(hi)}};
  for (u32 i = 0; i < RESOLUTION_ADJUST_SCALES; ++i) mResolutionScale[i] = s[i];
}

void uGUI::fitLayout(const KxRect& v) {
  if (!mpRoot) return;
  const bool force = (sGUI::get() && sGUI::get()->isOrientationChanged()) || mRefresh;
  mRefresh = false;
  // A 3D layout has no screen rectangle to fit, so anchors and scales are left alone. The tree
  // starts from the identity because draw3D hands the unit's world matrix to the draw state
  // separately.
  if (is3D()) {
    if (mFlags & FLAG_3D_REFRESH) {
      updateLocalMatrix();
      updateWorldMatrix();
    }
    mpRoot->updateMatrices(KxMatrix::IDENTITY);
    return;
  }
  f32 sw = f32(v.right - v.left), sh = f32(v.bottom - v.top);
  // A virtual screen is fitted to the design size, and draw2D then stretches the result to the
  // viewport.
  if (isVirtualScreen() && mpResource) sw = f32(mpResource->getScreenWidth()), sh = f32(mpResource->getScreenHeight());
  const KxMatrix& o = orientation();
  // The far corner of the screen, taken through the orientation matrix, gives the extent in layout
  // space.
  const s32 xr = roundAway(sw * o.m[0][0] + sh * o.m[1][0] + o.m[3][0]);
  const s32 yr = roundAway(sw * o.m[0][1] + sh * o.m[1][1] + o.m[3][1]);
  const bool landscape = nGUI::isLandscape(deviceOrientation());
  // In landscape the axes are swapped and negated: xr -320 and yr -480 give a rectangle 480 wide
  // and 320 high.
  const KxRect rect = landscape ? KxRect(0, 0, -yr, -xr) : KxRect(0, 0, xr, yr);
  f32 w = landscape ? sh : sw, h = landscape ? sw : sh;
  // With the same rectangle and no forced refresh the anchors and scales still hold, and the tree
  // is not marked as changed on every draw.
  if (!(rect == mLastRect) || force) {
    const f32 l = f32(rect.left), t = f32(rect.top), r = f32(rect.right), b = f32(rect.bottom);
    const f32 cx = l + (r - l) / 2, cy = t + (b - t) / 2;
    // Entry 0 is the origin; 1 to 9 run through the rectangle row by row. The landscape table runs
    // column by column, so entry 2 is the top centre in portrait and the left middle when turned.
    const KxVector2 portrait[ANCHOR_NUM] = {{0, 0}, {l, t}, {cx, t}, {r, t}, {l, cy}, {cx, cy}, {r, cy}, {l, b}, {cx, b}, {r, b}};
    const KxVector2 turned[ANCHOR_NUM] = {{0, 0}, {l, t}, {l, cy}, {l, b}, {cx, t}, {cx, cy}, {cx, b}, {r, t}, {r, cy}, {r, b}};
    for (u32 i = 0; i < ANCHOR_NUM; ++i) mAnchor[i] = landscape ? turned[i] : portrait[i];
    mLastRect = rect;
    f32 dw = w, dh = h;
    if (mpResource) {
      dw = f32(mpResource->getScreenWidth()), dh = f32(mpResource->getScreenHeight());
      // Such a layout is measured in its own orientation. A portrait 320 x 480 layout on a 480 x
      // 320 screen has the sides swapped back and gets scale 1, instead of 1.5 across and 0.67
      // down.
      if (!mpResource->isChangeScaleByOrientation() &&
          landscape != (mpResource->getDeviceOrientation() == nGUI::ORIENTATION_LANDSCAPE)) {
        const f32 t2 = w;
        w = h, h = t2;
      }
    }
    computeScales(dw, dh, w, h);
    // Marked before updateMatrices runs below, with the root included, since the anchors and
    // scales have changed for the whole tree.
    for (cGUIInstance* i = mpRoot; i;) {
      i->setFlags(cGUIInstance::FLAG_CHANGED);
      if (i->getChild()) {
        i = i->getChild();
        continue;
      }
      while (i && i != mpRoot && !i->getNext()) i = i->getParent();
      i = i && i != mpRoot ? i->getNext() : nullptr;
    }
  }
  mpRoot->updateMatrices(o);
}

void uGUI::writeViewport(cDraw* d, const KxMatrix& m) {
  const u32 buffer = SHADER_HANDLE_HOLDER<uGUI, 0>::get("CBGUIViewport");
  if (!buffer) return;
  const f32 stereo[4] = {0, 0, 0, 0};
  sScene::writeConstants(d, buffer,
                         {{SHADER_HANDLE_HOLDER<uGUI, 1>::getMember("fGUIViewProjL"), &m.m[0][0], 4},
                          {SHADER_HANDLE_HOLDER<uGUI, 2>::getMember("bGUIDrawStereo"), stereo, 1}});
}

void uGUI::draw(cDraw* d) {
  if (!d) return;
  // Must come before the drawing, which uses the matrices updated here.
  fitLayout(d->getViewport());
  nGUI::Draw g(d, is3D());
  writeViewport(d, d->getViewProjMatrix());
  // Lends the local draw state to draw2D or draw3D for this call. It is cleared again below
  // because g dies on return; when one of them is called directly, it falls back on a state of its
  // own.
  mpDrawState = &g;
  if (is3D())
    draw3D(d);
  else
    draw2D(d);
  mpDrawState = nullptr;
}

void uGUI::draw2D(cDraw* d) {
  nGUI::Draw local(d, false);
  nGUI::Draw& g = mpDrawState ? *mpDrawState : local;
  const KxRect v = d->getViewport();
  const f32 W = f32(v.right - v.left), H2 = f32(v.bottom - v.top);
  const f32 x = mPos.x, y = mPos.y;
  f32 sx = mScale.x, sy = mScale.y;
  if (isVirtualScreen() && mpResource && mpResource->getScreenWidth() && mpResource->getScreenHeight()) {
    // Makes up for fitLayout having used the design size: a 320-wide design in a 640-wide viewport
    // doubles sx.
    sx *= W / f32(mpResource->getScreenWidth());
    sy *= H2 / f32(mpResource->getScreenHeight());
  }
  g.setOffset(x, y);
  g.setScale(sx, sy);
  KxMatrix m = KxMatrix::IDENTITY;
  // A viewport without an area keeps the identity and avoids a division by zero.
  if (W != 0.0f && H2 != 0.0f) {
    f32 c[4];
    // c holds the x scale, y scale, x offset and y offset from unit space to the range -1 to 1. In
    // the default case, with W 320, scale 1 and position 0, x 0 gives -1 and x 320 gives 1; y runs
    // from 1 at the top to -1 at the bottom. Cases 2 and 4 exchange the unit's axes, so its y
    // position and scale drive the screen's x.
    switch (deviceOrientation()) {
      case 2: c[0] = 2 * sy / W, c[1] = -2 * sx / H2, c[2] = 1 - 2 * y / W, c[3] = 1 - 2 * x / H2; break;
      case 4: c[0] = 2 * sy / W, c[1] = -2 * sx / H2, c[2] = 2 * y / W - 1, c[3] = 2 * x / H2 - 1; break;
      case 3: c[0] = 2 * sx / W, c[1] = -2 * sy / H2, c[2] = 2 * (W - x) / W - 1, c[3] = 1 - 2 * (H2 - y) / H2; break;
      default: c[0] = 2 * sx / W, c[1] = -2 * sy / H2, c[2] = 2 * x / W - 1, c[3] = 1 - 2 * y / H2; break;
    }
    // The four values travel in column 0, one per row; the other columns stay as in the identity.
    for (u32 r = 0; r < 4; ++r) m.m[r][0] = c[r];
  }
  writeViewport(d, m);
  const u32 baseZ = mpResource ? mpResource->getBaseZ() : 2;
  // Base 1 places the layout at the camera target's distance and base 2 at the near plane, a
  // quarter unit further in when the view has a camera or is view 3. Other bases use 0. A unit
  // without a layout counts as base 2.
  f32 depth = 0.0f;
  if (baseZ == 1) depth = d->getCameraTargetDist();
  if (baseZ == 2) {
    depth = d->getCameraNearClip();
    const u32 view = d->getViewportIndex();
    const sCamera* cams = sCamera::get();
    const sCamera::Viewport* vp = cams ? cams->getViewport(view) : nullptr;
    if (view == 3 || (vp && vp->getCamera())) depth += 0.25f;
  }
  g.setDepthOffset(depth);
  if (!isPlay() || !mpRoot) return;
  // The layer sits above the low 20 bits, so priorities below 0x100000 sort within their layer:
  // layer 3 with priority 5 gives 3145733. Layers wrap at 128.
  d->setPriority(mPriority + (mScreenLayer & 127) * 0x100000);
  mpRoot->drawSubtree(&g);
}

void uGUI::draw3D(cDraw* d) {
  if (!isPlay() || !mpRoot) return;
  nGUI::Draw local(d, true);
  nGUI::Draw& g = mpDrawState ? *mpDrawState : local;
  u32 priority = mPriority;
  if (!isManual3DPriority()) {
    const KxMatrix V = d->getViewMatrix();
    const KxVector3 p(mWorldMatrix.m[3][0], mWorldMatrix.m[3][1], mWorldMatrix.m[3][2]);
    const f32 z = p.x * V.m[0][2] + p.y * V.m[1][2] + p.z * V.m[2][2] + V.m[3][2];
    f32 dz = std::trunc(-z);
    // Depth in front of the camera, as the view looks along negative z. The negated test also
    // turns a value that is not a number into 0, so the conversion below stays in range.
    dz = !(dz > 0.0f) ? 0.0f : (dz > 16383.0f ? 16383.0f : dz);
    // Nearer units get the higher priority: depth 10 gives 0x3FF5000. The greatest depth, 16383,
    // gives exactly 0, so the subtraction cannot wrap.
    priority = 0x3FFF000u - u32(dz) * 4096u;
  }
  d->setPriority(priority);
  g.setWorldMatrix(mWorldMatrix);
  mpRoot->drawSubtree(&g);
}

// ------------------------------------------------------------------ hits

KxVector2 uGUI::toUnitPoint(const KxVector2& p) const {
  if (!hasHitScale()) return KxVector2::ZERO;
  // Undoes the unit's position and scale before applying the orientation: with position (10, 10)
  // and scale 2, the point (110, 60) becomes (50, 25). The check above keeps a zero scale out of
  // the division.
  const f32 x = (p.x - mPos.x) / mScale.x, y = (p.y - mPos.y) / mScale.y;
  const KxMatrix& o = orientation();
  return {x * o.m[0][0] + y * o.m[1][0] + o.m[3][0], x * o.m[0][1] + y * o.m[1][1] + o.m[3][1]};
}

s32 uGUI::getHitInstanceId(const KxVector2& point, bool reactingOnly, f32 scale) const {
  // A unit scale of zero maps no screen point into the unit.
  if (!mpRoot || is3D() || !hasHitScale()) return -1;
  return mpRoot->findHit(toUnitPoint(point), reactingOnly, nullptr, nullptr, scale);
}

bool uGUI::isHitInstance(cGUIInstance* instance, const KxVector2& point, f32 scale) const {
  // The 2D test cannot judge a 3D instance, so neither that nor a null one is ruled out here.
  if (!instance || instance->is3D()) return true;
  constexpr u32 kOn = cGUIInstance::FLAG_EXECUTE | cGUIInstance::FLAG_ACTIVE;
  if ((instance->getFlags() & kOn) != kOn || !hasHitScale()) return false;
  return instance->hitTest(toUnitPoint(point), nullptr, nullptr, scale);
}

KxMatrix uGUI::getViewMatrixOf(u32 viewport) const {
  // The unit's own camera goes before the viewport's; with neither, the view is the identity.
  if (const uCamera* camera = mpCamera.get()) return camera->getViewMatrix();
  const sCamera* cams = sCamera::get();
  const sCamera::Viewport* vp = cams ? cams->getViewport(viewport) : nullptr;
  return vp ? vp->mViewMatrix : KxMatrix::IDENTITY;
}

bool uGUI::getPickRay(KxRay* ray, const KxVector2& point, u32 viewport) const {
  const sCamera* cams = sCamera::get();
  const sCamera::Viewport* vp = cams ? cams->getViewport(viewport) : nullptr;
  if (!ray || !vp) return false;
  const KxRect region = nGUI::rotateRect(vp->mRegion);
  const uCamera* camera = mpCamera.get();
  // View and projection come from the same source, so that the ray belongs to one camera.
  const KxMatrix view = camera ? camera->getViewMatrix() : vp->mViewMatrix;
  const KxMatrix proj = camera ? camera->getProjectionMatrix() : vp->mProjMatrix;
  calcScreenRay(ray, point.x, point.y, view, proj, region);
  return true;
}

bool uGUI::calcLocalRay(const uGUI* unit, KxRay* ray, const KxVector2& point, u32 viewport) {
  KxRay world;
  if (!unit || !ray || !unit->getPickRay(&world, point, viewport)) return false;
  KxMatrix inv;
  inv.inverse(unit->getWorldMatrix());
  const KxMatrix& w = unit->getWorldMatrix();
  // The origin is a point, so it goes through the full inverse, translation included.
  ray->from = inv.transformCoord(world.from);
  // The direction through the rotation part of the world matrix, as the pick
  // ray of a unit in its own space is formed.
  ray->dir = KxVector3(world.dir.x * w.m[0][0] + world.dir.y * w.m[1][0] + world.dir.z * w.m[2][0],
                       world.dir.x * w.m[0][1] + world.dir.y * w.m[1][1] + world.dir.z * w.m[2][1],
                       world.dir.x * w.m[0][2] + world.dir.y * w.m[1][2] + world.dir.z * w.m[2][2])
                 .normalized();
  return true;
}

s32 uGUI::getHitInstanceId3D(const KxVector2& point, u32 viewport, bool reactingOnly, f32 scale) const {
  if (!mpRoot || !is3D()) return -1;
  KxRay local;
  if (!calcLocalRay(this, &local, point, viewport)) return -1;
  KxMatrix camera;
  camera.inverse(getViewMatrixOf(viewport));
  // Without its translation row, the inverted view leaves just the camera's orientation for the
  // hit test.
  camera.m[3][0] = camera.m[3][1] = camera.m[3][2] = 0.0f;
  return mpRoot->findHit(point, reactingOnly, &local, &camera, scale);
}

// ------------------------------------------------------------------ the flow

bool uGUI::setFlow(const nGUI::FlowInfo* flow, bool notify) {
  // While the unit waits, only a jump command may be left. The caller learns of the refusal from
  // the result, and the state is unchanged.
  if (isWait() && mpFlow && mpFlow->mKind != nGUI::FLOW_JUMP) return false;
  // Called before mpFlow changes, so the hook receives the new command and the old one.
  if (notify) onFlowChanged(flow, mpFlow);
  mpFlow = flow;
  mSequenceFrame = mPrevSequenceFrame = 0.0f;
  mFlags &= ~FLAG_SEQUENCE_STARTED;
  // updateAnimation completes the reset before its next command, putting the previous frame at -1.
  // A null flow is accepted: playing goes on with no command to run.
  mFlags |= FLAG_FRAME_RESET;
  return true;
}

bool uGUI::execJump(const nGUI::FlowInfo* flow) { return setFlow(flow->mpTarget, true); }

bool uGUI::execReturn(const nGUI::FlowInfo* flow) {
  (void)flow;
  if (mCallDepth) {
    // Goes on after the innermost open call. The entry is popped after setFlow has agreed, so a
    // return refused while waiting finds its call again later.
    const bool ok = setFlow(mCallStack[mCallDepth - 1]->mpCall->mpReturn, true);
    if (ok) --mCallDepth;
    return ok;
  }
  // A return with no open call ends the playback; the hook runs when playing is already off.
  setPlay(false);
  onFlowEnd();
  return true;
}

bool uGUI::execCall(const nGUI::FlowInfo* flow) {
  const nGUI::FlowCallInfo* call = flow->mpCall;
  if (!call) return false;
  // Eight calls can be open. A ninth is not entered: the flow goes straight on to its return
  // target, as if the called part had already finished.
  if (mCallDepth > 7) return setFlow(call->mpReturn, true);
  if (!setFlow(call->mpCall, true)) return false;
  mCallStack[mCallDepth++] = flow;
  return true;
}

bool uGUI::checkCase(const nGUI::FlowCaseInfo* c) {
  // The conditions are joined by "and", and the first failure decides. A case without conditions
  // holds, so placed last it serves as the default.
  for (u32 i = 0; c->mpConditions && i < c->mConditionNum; ++i) {
    const nGUI::FlowConditionInfo& k = c->mpConditions[i];
    bool pass = true;
    switch (c->mKind) {
      case 1:
        // A missing variable or an unknown operator leaves the condition true.
        if (cGUIVariable* v = getVariable(k.mId)) {
          const s32 a = v->getInt(), x = k.mValue;
          switch (k.mOperator) {
            case 0: pass = a == x; break;
            case 1: pass = a != x; break;
            case 2: pass = a <= x; break;
            case 3: pass = a < x; break;
            case 4: pass = a >= x; break;
            case 5: pass = a > x; break;
            default: break;
          }
        }
        break;
      case 2: {
        const sGUI* gui = sGUI::get();
        // Without the GUI system or a layout, the language compared is 0.
        const s32 id = gui && mpResource ? s32(gui->getLanguageId(mpResource->getLanguageSettingNo())) : 0;
        if (k.mOperator == 0) pass = id == k.mValue;
        if (k.mOperator == 1) pass = id != k.mValue;
        break;
      }
      case 3:
        // Without a tree or such an instance the condition holds; an
        // instance that types no text has no state to compare and passes too.
        if (auto* text = kxCast<cGUIInstText>(getInstance(u32(k.mId)))) {
          const u32 state = text->getTypingState();
          if (k.mOperator == 0) pass = state == u32(k.mValue);
          if (k.mOperator == 1) pass = state != u32(k.mValue);
        }
        break;
      default: break;
    }
    if (!pass) return false;
  }
  return true;
}

bool uGUI::execBranch(const nGUI::FlowInfo* flow) {
  const nGUI::FlowBranchInfo* b = flow->mpBranch;
  for (u32 i = 0; b && b->mpCases && i < b->mNum; ++i)
    if (b->mpCases[i].mpTarget && checkCase(&b->mpCases[i])) return setFlow(b->mpCases[i].mpTarget, true);
  // No case held: mpFlow stays on the branch, and the conditions are tried again at the next
  // update.
  return false;
}

void uGUI::execFlowEvent(const nGUI::FlowEventInfo* e) {
  switch (e->mKind) {
    case 0: {
      cGUIInstance* i = getInstance(e->mId);
      // A position past the variable list does nothing.
      if (!i || s32(e->mValue) < 0 || u32(e->mValue) >= mVariables.size() || !e->mpName) return;
      // Here the value is a position in the variable list, while the kinds below look variables up
      // by id.
      cGUIVariable* v = mVariables[u32(e->mValue)];
      KxPropertyList list;
      i->registerProperties(&list);
      KxProperty* p = list.findProperty(e->mpName);
      if (!p) return;
      if (auto* vi = kxCast<cGUIVarInt>(v)) p->setInteger(vi->get());
      else if (auto* vf = kxCast<cGUIVarFloat>(v)) p->setFloat(vf->get());
      return;
    }
    case 1: {
      cGUIInstance* i = getInstance(e->mId);
      if (!i || !e->mpName) return;
      KxPropertyList list;
      i->registerEvents(&list);
      if (KxProperty* p = list.findProperty(e->mpName)) p->callEvent();
      return;
    }
    case 2: {
      cGUIVariable* v = getVariable(e->mId);
      if (!v || !e->mpName) return;
      KxPropertyList list;
      v->registerEvents(&list);
      if (KxProperty* p = list.findProperty(e->mpName)) p->callEvent();
      return;
    }
    case 3: {
      cGUIVariable* v = getVariable(e->mId);
      // Sets a constant. An integer event value is converted for a float variable, so 3 becomes
      // 3.0.
      if (auto* vi = kxCast<cGUIVarInt>(v)) vi->setValue(e->mValue);
      else if (auto* vf = kxCast<cGUIVarFloat>(v)) vf->setValue(false, f32(e->mValue));
      return;
    }
    default: return;
  }
}

void uGUI::applySequenceTracks(SequenceState* s, bool force) {
  for (u32 i = 0; i < s->mBound; ++i) nGUI::evaluateTrack(&mSlots[s->mFirst + i], force, mSequenceFrame, mPrevSequenceFrame);
}

bool uGUI::allAnimationsEnd(cGUIInstance* top) const {
  constexpr u32 kRun = cGUIInstance::FLAG_PLAY | cGUIInstance::FLAG_EXECUTE | cGUIInstance::FLAG_ACTIVE;
  for (cGUIInstance* i = top; i;) {
    const bool run = (i->getFlags() & kRun) == kRun;
    if (run && !i->isAnimationEnd()) return false;
    // The children of an instance that is off or not playing are skipped with it, so a hidden
    // animation cannot hold the sequence open.
    if (run && i->getChild()) {
      i = i->getChild();
      continue;
    }
    while (i && i != top && !i->getNext()) i = i->getParent();
    i = i && i != top ? i->getNext() : nullptr;
  }
  return true;
}

bool uGUI::isSequenceEndCondition(const SequenceState* s) const {
  const nGUI::FlowSequenceInfo* r = s->mpRecord;
  switch (r->mEndKind) {
    case 0: return mSequenceFrame >= f32(r->mEndFrame);
    // The parameter is the end frame here. Read as unsigned, -1 becomes 4294967295, a frame that
    // is not reached, so the sequence stays. The test for 0 keeps a negative frame out of the
    // unsigned conversion.
    case 1: return mSequenceFrame >= 0.0f && u32(mSequenceFrame) >= u32(r->mEndParam);
    case 3: {
      const cGUIVariable* v = getVariable(u32(r->mEndParam));
      if (!v) return false;
      // Ends when the watched variable changes. Its change mark is ignored on the first frame,
      // since the sequence's own start events may have set it; after that, either the mark or a
      // value other than the one at the start is enough.
      return (!(mFlags & FLAG_FIRST_FRAME) && v->isChanged()) || v->getInt() != mStartValue;
    }
    case 4: {
      // The end frame is a minimum; after it the animations must have ended too, those of the
      // whole tree for -1, else of the one instance named. If that instance is missing, the
      // sequence does not end by itself.
      if (mSequenceFrame < f32(r->mEndFrame)) return false;
      if (r->mEndParam == -1) return !mpRoot || allAnimationsEnd(mpRoot);
      const cGUIInstance* i = getInstance(u32(r->mEndParam));
      return i && i->isAnimationEnd();
    }
    default: return false;
  }
}

bool uGUI::execSequence(const nGUI::FlowInfo* flow) {
  // Cleared on entry and set again below at a start, so the flag holds for one run of the command.
  mFlags &= ~FLAG_FIRST_FRAME;
  if (flow->mSequenceIndex >= mSequences.size()) return false;
  SequenceState* s = &mSequences[size_t(flow->mSequenceIndex)];
  if (mFlags & FLAG_SEQUENCE_STARTED) {
    applySequenceTracks(s, false);
  } else {
    mFlags |= FLAG_FIRST_FRAME;
    const nGUI::FlowSequenceInfo* r = s->mpRecord;
    // The order counts: events first, then the watched variable's start value, so that an event
    // writing it is not taken for a change.
    for (u32 i = 0; r->mpEvents && i < r->mEventNum; ++i) execFlowEvent(&r->mpEvents[i]);
    // The execute tracks are read at the flow's id instead of a time, so their keys say which
    // instances are on in which sequence.
    for (nGUI::TrackSlot& slot : mExecuteSlots) nGUI::evaluateTrack(&slot, true, f32(flow->mId), -1.0f);
    if (r->mEndKind == 3)
      if (const cGUIVariable* v = getVariable(u32(r->mEndParam))) mStartValue = v->getInt();
    // Forced, so the tracks write their values at the start whatever ran before; later runs leave
    // that to evaluateTrack.
    applySequenceTracks(s, true);
    mFlags |= FLAG_SEQUENCE_STARTED;
  }
  if (isSequenceEndCondition(s)) return setFlow(s->mpRecord->mpNext, true);
  return false;
}

void uGUI::updateAnimation(f32 step) {
  if (!isPlay()) return;
  // The clock stands still while the flow is on the layout's start command.
  if (!mpResource || mpFlow != mpResource->getHeader()->mpStartFlow) {
    mPrevClock = mClock;
    mClock += step;
    // Both ends of the step wrap together: a clock of 2592000.5 after a step of 1 becomes 0.5 and
    // 1.5, so the difference given to the tree is still 1.
    if (mClock >= 2592000.0f) {
      mPrevClock = mClock - 2592000.0f;
      mClock = mPrevClock + step;
    }
  }
  mPrevSequenceFrame = mSequenceFrame;
  mSequenceFrame += step;
  s64 lastBranch = -1;
  // Jump cycles and calls whose returns are calls would run for ever: the
  // rest waits for the next frame.
  for (u32 n = 0; n < MAX_FLOW_COMMANDS_PER_FRAME && isPlay(); ++n) {
    if (mFlags & FLAG_FRAME_RESET) {
      mFlags &= ~FLAG_FRAME_RESET;
      mSequenceFrame = 0.0f;
      mPrevSequenceFrame = -1.0f;
    }
    const nGUI::FlowInfo* f = mpFlow;
    if (!f) break;
    bool ok = true;
    switch (f->mKind) {
      case nGUI::FLOW_JUMP: ok = execJump(f); break;
      case nGUI::FLOW_RETURN: ok = execReturn(f); break;
      case nGUI::FLOW_SEQUENCE: ok = execSequence(f); break;
      // A list has no choice of its own: the flow stays here until setFlow moves it on.
      case nGUI::FLOW_LIST: ok = false; break;
      case nGUI::FLOW_BRANCH: ok = execBranch(f); break;
      case nGUI::FLOW_CALL: ok = execCall(f); break;
      default: setPlay(false); break;
    }
    if (!ok) break;
    // After a jump the target runs in the same update, whatever its kind. After other commands the
    // loop goes on just into a call or a branch, so the sequence following a finished one starts
    // at the next update.
    if (f->mKind == nGUI::FLOW_JUMP) continue;
    const nGUI::FlowInfo* now = mpFlow;
    const bool more = now && (now->mKind == nGUI::FLOW_CALL ||
                              (now->mKind == nGUI::FLOW_BRANCH && s64(now->mId) != lastBranch));
    if (!more) break;
    // Remembered so that the same branch is not entered twice in a row within one update.
    if (f->mKind == nGUI::FLOW_BRANCH) lastBranch = f->mId;
  }
  if (mpRoot) {
    // The tree is updated after the flow, so it works with the values the tracks have just set.
    // The change marks are cleared last, when both the end conditions and the instances have had
    // them.
    mpRoot->updateSubtree(mClock - mPrevClock);
    for (cGUIVariable* v : mVariables) v->clearChanged();
  }
}

const nGUI::FlowInfo* uGUI::getSequence(u32 id) const {
  const u32 n = mpResource ? mpResource->getCount(H::TABLE_FLOW) : 0;
  const auto* f = n ? mpResource->getTableAs<nGUI::FlowInfo>(H::TABLE_FLOW) : nullptr;
  // Goes through the whole flow table, so the command found can be of any kind, not just a
  // sequence.
  for (u32 i = 0; f && i < n; ++i)
    if (f[i].mId == id) return &f[i];
  return nullptr;
}

const nGUI::FlowInfo* uGUI::getSequenceByName(const char* name) const {
  const u32 n = mpResource && name ? mpResource->getCount(H::TABLE_FLOW) : 0;
  const auto* f = n ? mpResource->getTableAs<nGUI::FlowInfo>(H::TABLE_FLOW) : nullptr;
  for (u32 i = 0; f && i < n; ++i)
    if (f[i].mpName && std::strcmp(f[i].mpName, name) == 0) return &f[i];
  return nullptr;
}

bool uGUI::isCurrentSequenceEnd() const {
  // With no sequence running there is nothing to wait for, which counts as ended.
  if (!isPlay() || !mpFlow || mpFlow->mKind != nGUI::FLOW_SEQUENCE || mpFlow->mSequenceIndex >= mSequences.size())
    return true;
  return isSequenceEndCondition(&mSequences[size_t(mpFlow->mSequenceIndex)]);
}

bool uGUI::hasSuccessor(const nGUI::FlowInfo* f) const {
  // Null asks about the current command. Branch conditions are not evaluated: one case with a
  // target is enough.
  if (!f) f = mpFlow;
  if (!f) return false;
  switch (f->mKind) {
    case nGUI::FLOW_JUMP: return f->mpTarget != nullptr;
    case nGUI::FLOW_CALL: return f->mpCall != nullptr;
    case nGUI::FLOW_RETURN: return mCallDepth && mCallStack[mCallDepth - 1]->mpCall->mpReturn;
    case nGUI::FLOW_SEQUENCE:
      return f->mSequenceIndex < mSequences.size() && mSequences[size_t(f->mSequenceIndex)].mpRecord->mpNext;
    case nGUI::FLOW_LIST:
      for (u32 i = 0; f->mpList && f->mpList->mpRefs && i < f->mpList->mNum; ++i)
        if (f->mpList->mpRefs[i].mpFlow) return true;
      return false;
    case nGUI::FLOW_BRANCH:
      for (u32 i = 0; f->mpBranch && f->mpBranch->mpCases && i < f->mpBranch->mNum; ++i)
        if (f->mpBranch->mpCases[i].mpTarget) return true;
      return false;
    default: return false;
  }
}

s32 uGUI::getSequenceEndKind(s32 id) const {
  // An id of -1 means the current command; a result of -1 means that the command is not a
  // sequence.
  const nGUI::FlowInfo* f = id == -1 ? mpFlow : getSequence(u32(id));
  if (!f || f->mKind != nGUI::FLOW_SEQUENCE || f->mSequenceIndex >= mSequences.size()) return -1;
  return s32(mSequences[size_t(f->mSequenceIndex)].mpRecord->mEndKind);
}

bool uGUI::isSequenceEnd(bool waitAnimations) const {
  if (!isPlay() || !mpFlow || mpFlow->mKind != nGUI::FLOW_SEQUENCE || mpFlow->mSequenceIndex >= mSequences.size())
    return true;
  // Unlike isCurrentSequenceEnd, this goes by the end frame whatever the end kind is.
  if (mSequenceFrame < f32(mSequences[size_t(mpFlow->mSequenceIndex)].mpRecord->mEndFrame)) return false;
  if (!waitAnimations || !mpRoot) return true;
  constexpr u32 kOn = cGUIInstance::FLAG_EXECUTE | cGUIInstance::FLAG_ACTIVE;
  for (cGUIInstance* i = mpRoot->getChild(); i;) {
    const bool on = (i->getFlags() & kOn) == kOn;
    // Just animation instances count here, and the play flag is not asked for, so a stopped one
    // that has not ended still holds this back.
    if (on && kxCast<cGUIInstAnimation>(i) && !i->isAnimationEnd()) return false;
    if (on && i->getChild()) {
      i = i->getChild();
      continue;
    }
    while (i && i != mpRoot && !i->getNext()) i = i->getParent();
    i = i && i != mpRoot ? i->getNext() : nullptr;
  }
  return true;
}

// ------------------------------------------------------------------ uGUIScheduler

void uGUIScheduler::registerProperties(KxPropertyList* list) {
  uGUI::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("FlowId", this, &uGUIScheduler::getFlowId, &uGUIScheduler::setFlowId);
}

u32 uGUIScheduler::getFlowId() const { return getFlow() ? getFlow()->mId : ~0u; }

void uGUIScheduler::setFlowId(u32 id) {
  if (!isPlay() || !getResource()) return;
  const nGUI::FlowInfo* f = getSequence(id);
  // An unknown id leaves the current flow and the wait switch as they were.
  if (!f) return;
  // The wait is lifted because setFlow would refuse to leave a sequence under it. Set again
  // afterwards, it keeps the chosen sequence from moving on to its successor by itself.
  setWait(false);
  setFlow(f, true);
  setWait(true);
}

void uGUIScheduler::setResource(cResource* layout) {
  uGUI::setResource(layout);
  if (!getResource()) return;
  setPlay(true);
  // A zero step runs the first command at once, so the start state is in place before the first
  // regular update.
  updateAnimation(0.0f);
}
