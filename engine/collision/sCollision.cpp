/*
 * Holds the registered collision meshes and geometry units, files their boxes in bounding-volume
 * trees split by group number and kind of motion, and turns query hits into vertices, matrices and
 * attributes. Callers queue moves, resets, releases and registrations in a queue chosen by their
 * thread. update() then drains the queues in a fixed order, after the unit registry has flushed
 * its own lists and before the collider runs. An entry's leaf, recorded tree kind and group must
 * agree, because removal finds the tree from them. A mesh is filed either by its own leaf or, once
 * every part has one, by its parts alone.
 */
#include "engine/collision/sCollision.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI_NAMED(sCollision::cSystemInitializeParam, "sCollision::cSystemInitializeParam", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::cSbcMoveMatrix, "sCollision::cSbcMoveMatrix", nCollision::cScrCollisionMoveMatrix, 0);
KX_DEFINE_DTI_NAMED(sCollision::cColArray, "sCollision::cColArray", KxCollisionUtil::KxArrayEx, 0);
KX_DEFINE_DTI_NAMED(sCollision::cSbcArrayBP::cDBVTMaster, "sCollision::cSbcArrayBP::cDBVTMaster", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::SbcLockInfo, "sCollision::SbcLockInfo", KxObject, 0);
// This class record is also the key under which part records, queue buffers, scratch memory and
// the hit list pool are allocated, so each of them has to be freed with it too.
KX_DEFINE_DTI(sCollision, cSystem, 0);

// Published by the constructor and withdrawn by the destructor. Hit records and hit lists reach
// the system through get() and have to cope with null.
std::atomic<sCollision*> sCollision::mpInstance{nullptr};

namespace {

constexpr f32 kDegToRad = 0.017453294f;
// Also the value ScrCollisionInfoCastConvex::mBestOverlap must still hold for isBetterContact to
// weigh a contact by distance.
constexpr f32 kFloatMax = 3.4028235e38f;

// An inverted box, so that the first joined point becomes both corners: joining (1, 2, 3) gives
// min and max (1, 2, 3). Use it as the target of a join, not as the box joined in, since its
// corners would stretch the target over the whole float range.
KxAABB emptyBox() { return {{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}}; }

void joinBox(KxAABB* box, const KxVector3& p) {
  box->minpos = {std::fmin(box->minpos.x, p.x), std::fmin(box->minpos.y, p.y), std::fmin(box->minpos.z, p.z)};
  box->maxpos = {std::fmax(box->maxpos.x, p.x), std::fmax(box->maxpos.y, p.y), std::fmax(box->maxpos.z, p.z)};
}

void joinBox(KxAABB* box, const KxAABB& other) {
  joinBox(box, other.minpos);
  joinBox(box, other.maxpos);
}

// The world box of a mesh-space box under a matrix: the oriented box on the
// matrix's normalised axes, then the box around its corners.
KxAABB worldBox(const KxAABB& local, const KxMatrix& m) {
  const f32 c[3] = {(local.minpos.x + local.maxpos.x) * 0.5f, (local.minpos.y + local.maxpos.y) * 0.5f,
                    (local.minpos.z + local.maxpos.z) * 0.5f};
  const f32 h[3] = {(local.maxpos.x - local.minpos.x) * 0.5f, (local.maxpos.y - local.minpos.y) * 0.5f,
                    (local.maxpos.z - local.minpos.z) * 0.5f};
  KxVector3 axis[3];
  f32 extent[3];
  KxVector3 centre{m.m[3][0], m.m[3][1], m.m[3][2]};
  for (u32 i = 0; i < 3; ++i) {
    // The fourth column takes part in the length. It is 0 in an affine matrix, so s is then the
    // scale of this axis.
    const f32 s = std::sqrt(m.m[i][0] * m.m[i][0] + m.m[i][1] * m.m[i][1] + m.m[i][2] * m.m[i][2] +
                            m.m[i][3] * m.m[i][3]);
    // An axis of zero length becomes a zero vector with extent 0, which flattens the box along it
    // instead of dividing by zero.
    const f32 inv = s > 0 ? 1.0f / s : 0.0f;
    axis[i] = {m.m[i][0] * inv, m.m[i][1] * inv, m.m[i][2] * inv};
    extent[i] = h[i] * s;
    centre = centre + axis[i] * c[i];
  }
  KxAABB box = emptyBox();
  // Bit i of the corner number picks the side on axis i: corner 5 (binary 101) takes plus on axis
  // 0, minus on axis 1 and plus on axis 2.
  for (u32 corner = 0; corner < 8; ++corner) {
    KxVector3 p = centre;
    for (u32 i = 0; i < 3; ++i) p = p + axis[i] * ((corner >> i) & 1 ? extent[i] : -extent[i]);
    joinBox(&box, p);
  }
  return box;
}

KxAABB meshBox(const rCollision& mesh) {
  const SbcHeader& h = mesh.getHeader();
  return {{h.boxMin[0], h.boxMin[1], h.boxMin[2]}, {h.boxMax[0], h.boxMax[1], h.boxMax[2]}};
}

bool isZero(const KxVector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

KxVector3 translationOf(const KxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// Matrices here act on row vectors, so the translation sits in row 3. Rows 0 to 2, the rotation
// and scale, are kept and the old translation is replaced, not added to.
KxMatrix withTranslation(const KxMatrix& m, const KxVector3& t) {
  KxMatrix r = m;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  r.m[3][3] = 1;
  return r;
}

}  // namespace

// ---- the initialise parameter ----

sCollision::cSystemInitializeParam::cSystemInitializeParam() {
  // Only tree family 0 gets nodes up front, 3 for each group. reservePools skips a count of 0, so
  // the other families start without a reserve.
  for (u32 f = 0; f < kTreeFamilyNum; ++f)
    for (u32 g = 0; g < kGroupNum; ++g) mReserveNodeNum[f][g] = f == 0 ? 3 : 0;
}

// ---- registered meshes ----

sCollision::Sbc::~Sbc() {
  // The parts were built by placement in one raw block, so they are destroyed one by one before
  // the block goes. No leaf is taken out of a tree here; setResource with null does that while the
  // trees can still be reached.
  if (mpParts) {
    for (u32 i = 0; i < mPartNum; ++i) mpParts[i].~Parts();
    kxClassBlockFree(sCollision::DTI, mpParts);
  }
  if (mpResource) mpResource->release();
}

// Returns false without a mesh and then leaves *out alone. An entry with no transform answers with
// the box from the mesh header.
bool sCollision::Sbc::getBox(KxAABB* out) const {
  if (!mpResource) return false;
  const KxAABB local = meshBox(*mpResource);
  if (!hasTransform()) {
    *out = local;
    return true;
  }
  KxAABB box = worldBox(local, *mMove.getMatrix(0));
  // An entry in motion covers both its current and its previous pose, so a query along the step
  // still finds the leaf.
  if (!mMove.isStatic()) joinBox(&box, worldBox(local, *mMove.getMatrix(2)));
  *out = box;
  return true;
}

bool sCollision::Sbc::getPartBox(u32 part, KxAABB* out) const {
  const Parts* p = getParts(part);
  if (!p || !mpResource || part >= mpResource->getPartNum()) return false;
  const KxAABB local = mpResource->getParts()[part].box();
  KxAABB box = local;
  if (p->hasTransform()) {
    box = worldBox(local, *p->mMove.getMatrix(0));
    if (!p->mMove.isStatic()) joinBox(&box, worldBox(local, *p->mMove.getMatrix(2)));
  }
  // Part boxes get a margin of 1 unit on each side, so 0..10 becomes -1..11. The whole-mesh box
  // from getBox has no such margin.
  box.minpos = box.minpos - KxVector3{1, 1, 1};
  box.maxpos = box.maxpos + KxVector3{1, 1, 1};
  *out = box;
  return true;
}

// ---- reservation records ----

bool sCollision::cSbcMoveReserveInfoAll::set(Sbc* sbc, const KxMatrix& matrix, u32 reset) {
  // Refused for an entry whose release is already queued, since reserveReleaseSbc clears mActive.
  // apply repeats these checks because the state can change between queueing and flushing.
  if (!sbc || !sbc->mpResource || !sbc->mActive) return false;
  mpSbc = sbc;
  mReset = u8(reset != 0);
  mMatrix = matrix;
  return true;
}

bool sCollision::cSbcMoveReserveInfo::set(Sbc* sbc, Sbc::Parts* part, const KxMatrix& matrix, u32 reset) {
  if (!sbc || !part || !sbc->mpResource || !sbc->mActive || !part->mActive) return false;
  // The box itself is dropped. The call only proves that the part index is valid in both the
  // entry's records and the mesh's part table.
  KxAABB box;
  if (!sbc->getPartBox(part->mIndex, &box)) return false;
  mpSbc = sbc;
  mpPart = part;
  mReset = u8(reset != 0);
  mMatrix = matrix;
  return true;
}

bool sCollision::cSbcMoveResetReserveInfoAll::set(Sbc* sbc) {
  if (!sbc) return false;
  mpSbc = sbc;
  return true;
}

bool sCollision::cSbcMoveResetReserveInfo::set(Sbc* sbc, Sbc::Parts* part) {
  // Tested when the reset is queued: a part whose first move is still waiting in a queue has no
  // transform yet, so its reset is refused.
  if (!sbc || !part || !part->hasTransform()) return false;
  mpSbc = sbc;
  mpPart = part;
  return true;
}

// Queues store these records by copy, so every copy takes its own reference on the mesh and drops
// it in the destructor. mpHandleOut is only borrowed: the variable behind it must live until the
// flush writes the handle.
sCollision::cSbcRegistReserveInfo::cSbcRegistReserveInfo(const cSbcRegistReserveInfo& other)
    : KxObject(other),
      mpResource(other.mpResource),
      mpHandleOut(other.mpHandleOut),
      mSbcType(other.mSbcType),
      mGroupNo(other.mGroupNo) {
  if (mpResource) mpResource->addRef();
}

sCollision::cSbcRegistReserveInfo::~cSbcRegistReserveInfo() { setResource(nullptr); }

void sCollision::cSbcRegistReserveInfo::setResource(rCollision* resource) {
  // Adding the new reference before dropping the old one keeps the mesh alive when the same
  // resource is set again.
  if (resource) resource->addRef();
  if (mpResource) mpResource->release();
  mpResource = resource;
}

// ---- the mesh table and its trees ----

sCollision::cSbcArrayBP::~cSbcArrayBP() {
  // The entries go before the trees that hold their leaves.
  deleteAll(true);
}

void sCollision::cSbcArrayBP::reservePools(const cSystemInitializeParam& param) {
  mSbcNumLimit = param.mSbcNumLimit;
  for (u32 f = 0; f < kTreeFamilyNum; ++f)
    for (u32 g = 0; g < kGroupNum; ++g)
      if (const u32 n = param.getReserveNodeNum(f, g)) mTree[f][g].reserveNode(n);
}

// Kind 0 is at rest under a matrix, 1 is moving, and anything else is an entry without a
// transform. The group is read from the filter at each call, so the filter must not change while a
// leaf exists except through setGroup, or removal would look in the wrong tree.
cDynamicBVHCollision& sCollision::cSbcArrayBP::entryTree(const Sbc* sbc, s32 kind) {
  const u32 family = kind == 0 ? TREE_SBC_STATIC : kind == 1 ? TREE_SBC_MOVING : TREE_SBC;
  return mTree[family][sbc->mFilter.getScrGroupIndex() % kGroupNum];
}

cDynamicBVHCollision& sCollision::cSbcArrayBP::partTree(const Sbc* sbc, s32 kind) {
  return mTree[kind == 1 ? TREE_PARTS_MOVING : TREE_PARTS_STATIC][sbc->mFilter.getScrGroupIndex() % kGroupNum];
}

// Does nothing when a leaf is already held. mTreeKind -1 means both "not filed" and "filed in the
// tree for untransformed meshes", so ask mpTreeLeaf, not the kind, whether the entry is in a tree.
void sCollision::cSbcArrayBP::insertEntry(Sbc* sbc, s32 kind) {
  if (sbc->mpTreeLeaf || !sbc->mpResource || kind < -1 || kind > 1) return;
  KxAABB box;
  if (!sbc->getBox(&box)) return;
  sbc->mpTreeLeaf = entryTree(sbc, kind).insert(box, sbc);
  sbc->mTreeKind = sbc->mpTreeLeaf ? kind : -1;
}

void sCollision::cSbcArrayBP::removeEntry(Sbc* sbc) {
  if (!sbc->mpTreeLeaf) return;
  entryTree(sbc, sbc->mTreeKind).remove(sbc->mpTreeLeaf);
  sbc->mpTreeLeaf = nullptr;
  sbc->mTreeKind = -1;
}

// Skips partBookkeeping, so the entry itself is not filed again when its parts lose their leaves.
// The caller decides whether it needs a leaf.
void sCollision::cSbcArrayBP::freeParts(Sbc* sbc) {
  if (!sbc->mpParts) return;
  for (u32 i = 0; i < sbc->mPartNum; ++i) {
    Sbc::Parts& p = sbc->mpParts[i];
    if (p.mpTreeLeaf) partTree(sbc, p.mTreeKind).remove(p.mpTreeLeaf);
    p.~Parts();
  }
  kxClassBlockFree(sCollision::DTI, sbc->mpParts);
  sbc->mpParts = nullptr;
  sbc->mPartNum = 0;
  sbc->mPartTreeNum = 0;
}

bool sCollision::cSbcArrayBP::setPartNum(Sbc* sbc, u32 count) {
  // An equal count keeps the present records with their matrices and leaves. Otherwise the old
  // ones go first, so a failed allocation leaves the entry with no parts.
  if (count == sbc->mPartNum) return true;
  freeParts(sbc);
  if (count == 0) return true;
  auto* parts = static_cast<Sbc::Parts*>(kxClassBlockAlloc(sCollision::DTI, u64(count) * sizeof(Sbc::Parts)));
  if (!parts) return false;
  for (u32 i = 0; i < count; ++i) {
    new (&parts[i]) Sbc::Parts;
    parts[i].mIndex = i;
    parts[i].mpSbc = sbc;
  }
  sbc->mpParts = parts;
  sbc->mPartNum = count;
  // Each placed part gets an identity matrix and a leaf of its own at once. movePart refuses an
  // entry without a mesh or active flag, so regist and setResource have to fill in both before
  // coming here.
  if (sbc->mPartsPlaced)
    for (u32 i = 0; i < count; ++i) movePart(sbc, &parts[i], KxMatrix::IDENTITY, 1);
  return true;
}

void sCollision::cSbcArrayBP::setResource(Sbc* sbc, rCollision* resource) {
  if (sbc->mpResource) {
    rCollision* old = sbc->mpResource;
    sbc->mpResource = nullptr;
    old->release();
  }
  if (resource) {
    resource->addRef();
    sbc->mpResource = resource;
    if (setPartNum(sbc, resource->getPartNum())) return;
    // Without part records the entry cannot stand for the mesh.
    sbc->mpResource = nullptr;
    resource->release();
  }
  // Reached for a null resource and after a failed part allocation. The entry stays in the table
  // without a mesh, so other handles keep their meaning and regist can reuse the slot.
  freeParts(sbc);
  removeEntry(sbc);
  sbc->mMove.setMatrix(nullptr, 0, true);
}

s32 sCollision::cSbcArrayBP::regist(rCollision* resource, u32 type, s32 groupNo, bool newEntry, u8 partsPlaced) {
  // The number indexes 32-tree arrays and is a shift count.
  if (!resource || groupNo < 0 || groupNo >= s32(kGroupNum)) return -1;
  // Unless a new entry is demanded, a mesh already in the table answers with its existing handle.
  // That entry's count, type, group and parts are left as they are.
  if (!newEntry)
    for (u32 i = 0; i < mLength; ++i)
      if (const Sbc* s = getSbc(i); s && s->mpResource == resource) return s32(i);
  // The first slot that is null or has no mesh is reused; with 4 slots and slot 2 empty, the
  // handle is 2. index == mLength means that none was found and the table must grow, and only then
  // does the limit apply.
  u32 index = mLength;
  for (u32 i = 0; i < mLength; ++i)
    if (!getSbc(i) || !getSbc(i)->mpResource) {
      index = i;
      break;
    }
  if (index == mLength && mLength >= mSbcNumLimit) return -1;
  Sbc* sbc = index < mLength ? getSbc(index) : nullptr;
  if (!sbc) {
    sbc = new Sbc;
    if (!sbc) return -1;
    if (index < mLength) {
      mpArray[index] = sbc;
    } else if (!push(sbc)) {
      delete sbc;
      return -1;
    }
  }
  sbc->mHandle = s32(index);
  sbc->mFilter.mScrType = type;
  // Group, active flag and placement flag are set before setResource, because placing the parts
  // there already inserts leaves chosen by group. At this point the entry has no mesh, so
  // changeGroup returns without touching a tree.
  setGroup(sbc, 1u << groupNo);
  sbc->mActive = 1;
  ++sbc->mRegistCount;
  sbc->mPartsPlaced = partsPlaced;
  setResource(sbc, resource);
  // The part records could not be allocated. The registration is counted back and the slot stays
  // free for a later call.
  if (!sbc->mpResource) {
    --sbc->mRegistCount;
    return -1;
  }
  // Placed parts may all have leaves already: the entry then stays out.
  if (!sbc->mpTreeLeaf && (sbc->mPartNum == 0 || sbc->mPartTreeNum < s32(sbc->mPartNum))) insertEntry(sbc, -1);
  return s32(index);
}

// The mesh and its leaves go when the count reaches 0, or at once if it is 0 already. The slot
// itself stays in the table.
void sCollision::cSbcArrayBP::unregist(s32 handle) {
  Sbc* sbc = handle >= 0 ? getSbc(u32(handle)) : nullptr;
  if (!sbc) return;
  if (sbc->mRegistCount > 0) --sbc->mRegistCount;
  if (sbc->mRegistCount == 0) setResource(sbc, nullptr);
}

void sCollision::cSbcArrayBP::setGroup(Sbc* sbc, u32 mask) {
  // The old index has to be read before the filter takes the new mask, or changeGroup could not
  // find the trees that still hold the leaves.
  const u32 old = sbc->mFilter.getScrGroupIndex();
  sbc->mFilter.setScrGroup(mask);
  changeGroup(sbc, old, sbc->mFilter.getScrGroupIndex());
}

// The filter already names the new group here, so entryTree and partTree would pick the wrong tree
// for the removal. The trees are therefore indexed directly with the old and the new group.
void sCollision::cSbcArrayBP::changeGroup(Sbc* sbc, u32 oldGroup, u32 newGroup) {
  if (oldGroup == newGroup || !sbc->mpResource) return;
  oldGroup %= kGroupNum;
  newGroup %= kGroupNum;
  auto family = [](s32 kind) { return kind == 0 ? TREE_SBC_STATIC : kind == 1 ? TREE_SBC_MOVING : TREE_SBC; };
  if (sbc->mpTreeLeaf) {
    // Copied by value, because the node it lives in goes back to the old tree on the next line.
    const KxAABB box = sbc->mpTreeLeaf->mAABB;
    mTree[family(sbc->mTreeKind)][oldGroup].remove(sbc->mpTreeLeaf);
    sbc->mpTreeLeaf = mTree[family(sbc->mTreeKind)][newGroup].insert(box, sbc);
    if (!sbc->mpTreeLeaf) sbc->mTreeKind = -1;
  }
  for (u32 i = 0; i < sbc->mPartNum; ++i) {
    Sbc::Parts& p = sbc->mpParts[i];
    if (!p.mpTreeLeaf) continue;
    const u32 f = p.mTreeKind == 1 ? TREE_PARTS_MOVING : TREE_PARTS_STATIC;
    const KxAABB box = p.mpTreeLeaf->mAABB;
    mTree[f][oldGroup].remove(p.mpTreeLeaf);
    p.mpTreeLeaf = mTree[f][newGroup].insert(box, &p);
    // A part that could not be inserted counts as having lost its leaf: its kind becomes -1 and
    // the old kind goes to the bookkeeping, which may file the whole entry again in the new group.
    if (!p.mpTreeLeaf) partBookkeeping(sbc, -1, std::exchange(p.mTreeKind, -1));
  }
}

// Counts the parts that have leaves and keeps the entry's own leaf in step. With 3 parts, the
// third leaf brings the count to 3 and the entry leaves its tree; when one part drops out, 2 < 3
// and the entry is filed again by its own transform. A change between kinds 0 and 1 alters nothing
// here.
void sCollision::cSbcArrayBP::partBookkeeping(Sbc* sbc, s32 newKind, s32 oldKind) {
  if (oldKind == -1 && newKind != -1) {
    if (++sbc->mPartTreeNum >= s32(sbc->mPartNum)) removeEntry(sbc);
  } else if (newKind == -1 && oldKind != -1) {
    if (--sbc->mPartTreeNum < s32(sbc->mPartNum) && !sbc->mpTreeLeaf)
      insertEntry(sbc, !sbc->hasTransform() ? -1 : sbc->mMove.isStatic() ? 0 : 1);
  }
}

void sCollision::cSbcArrayBP::movePart(Sbc* sbc, Sbc::Parts* part, const KxMatrix& matrix, u32 reset) {
  if (!sbc->mpResource || !sbc->mActive || !part->mActive) return;
  // Set before the box is taken, since getPartBox and the choice of tree both read this matrix.
  part->mMove.setMatrix(&matrix, reset, false);
  const bool atRest = part->mMove.isStatic();
  KxAABB box;
  if (!sbc->getPartBox(part->mIndex, &box)) return;
  const s32 oldKind = part->mTreeKind;
  const s32 kind = atRest ? 0 : 1;
  // A part that stays at rest or stays in motion keeps its node and only has its box updated. A
  // change between the two means leaving one tree and entering the other.
  if (part->mpTreeLeaf && oldKind == kind) {
    partTree(sbc, kind).update(box, part->mpTreeLeaf, 2);
  } else {
    if (part->mpTreeLeaf) partTree(sbc, oldKind).remove(part->mpTreeLeaf);
    part->mpTreeLeaf = partTree(sbc, kind).insert(box, part);
    part->mTreeKind = part->mpTreeLeaf ? kind : -1;
  }
  partBookkeeping(sbc, part->mTreeKind, oldKind);
}

void sCollision::cSbcArrayBP::resetPart(Sbc* sbc, Sbc::Parts* part) {
  if (!part->hasTransform()) return;
  if (!sbc->mpResource || sbc->mActive) part->mMove.setMatrix(nullptr, 0, true);
  const s32 oldKind = part->mTreeKind;
  if (part->mpTreeLeaf) partTree(sbc, oldKind).remove(part->mpTreeLeaf);
  part->mpTreeLeaf = nullptr;
  part->mTreeKind = -1;
  // Losing this leaf may put the whole entry back into a tree, so the part's pointer and kind are
  // cleared beforehand.
  partBookkeeping(sbc, -1, oldKind);
}

void sCollision::cSbcArrayBP::moveEntry(Sbc* sbc, const KxMatrix& matrix, u32 reset) {
  // The new matrix is set before the parts are reset. When the last parts give up their leaves,
  // partBookkeeping files the entry again, and it must do so with the new box and kind. A
  // whole-mesh move thus cancels the parts' own moves.
  if (sbc->mActive) sbc->mMove.setMatrix(&matrix, reset, false);
  for (u32 i = 0; i < sbc->mPartNum; ++i)
    if (sbc->mpParts[i].hasTransform()) resetPart(sbc, &sbc->mpParts[i]);
  if (!sbc->hasTransform()) return;
  KxAABB box;
  if (!sbc->getBox(&box)) return;
  const s32 kind = sbc->mMove.isStatic() ? 0 : 1;
  if (!sbc->mpTreeLeaf) {
    // Every part has its own leaf: the entry stays out of the trees.
    if (sbc->mPartNum > 0 && sbc->mPartTreeNum >= s32(sbc->mPartNum)) return;
    insertEntry(sbc, kind);
  } else if (sbc->mTreeKind == kind) {
    entryTree(sbc, kind).update(box, sbc->mpTreeLeaf, 2);
  } else {
    removeEntry(sbc);
    insertEntry(sbc, kind);
  }
}

// Resetting the parts may file the entry by the transform it still has. Clearing the matrix comes
// next, and a leaf of kind 0 or 1 is then moved to the tree for untransformed meshes with the
// plain mesh box.
void sCollision::cSbcArrayBP::resetEntry(Sbc* sbc) {
  for (u32 i = 0; i < sbc->mPartNum; ++i)
    if (sbc->mpParts[i].hasTransform()) resetPart(sbc, &sbc->mpParts[i]);
  if (!sbc->hasTransform()) return;
  sbc->mMove.setMatrix(nullptr, 0, true);
  if (sbc->mpTreeLeaf && sbc->mTreeKind != -1) {
    removeEntry(sbc);
    insertEntry(sbc, -1);
  }
}

bool sCollision::cSbcArrayBP::apply(const cSbcMoveReserveInfo& info) {
  Sbc* sbc = info.mpSbc;
  if (!sbc || !info.mpPart || !sbc->mpResource || !sbc->mActive || !info.mpPart->mActive) return false;
  movePart(sbc, info.mpPart, info.mMatrix, info.mReset);
  return true;
}

bool sCollision::cSbcArrayBP::apply(const cSbcMoveResetReserveInfo& info) {
  if (!info.mpSbc || !info.mpPart || !info.mpPart->hasTransform()) return false;
  resetPart(info.mpSbc, info.mpPart);
  return true;
}

bool sCollision::cSbcArrayBP::apply(const cSbcMoveReserveInfoAll& info) {
  Sbc* sbc = info.mpSbc;
  if (!sbc || !sbc->mpResource || !sbc->mActive) return false;
  moveEntry(sbc, info.mMatrix, info.mReset);
  return true;
}

bool sCollision::cSbcArrayBP::apply(const cSbcMoveResetReserveInfoAll& info) {
  if (!info.mpSbc) return false;
  resetEntry(info.mpSbc);
  return true;
}

// A queued registration always asks for its own entry, even for a mesh already in the table, and
// does not place the parts. The caller's handle is written on failure too, as -1.
bool sCollision::cSbcArrayBP::apply(const cSbcRegistReserveInfo& info) {
  const s32 handle = regist(info.mpResource, info.mSbcType, info.mGroupNo, true, 0);
  if (info.mpHandleOut) *info.mpHandleOut = handle;
  return handle >= 0;
}

// Ignores the registration counts. Every entry gives up its mesh, parts and leaves but stays in
// the table.
void sCollision::cSbcArrayBP::releaseAll() {
  for (u32 i = 0; i < mLength; ++i)
    if (Sbc* sbc = getSbc(i)) setResource(sbc, nullptr);
}

// Leaf pointers held by entries and parts are not reset here, which is why clearAll runs
// releaseAll first.
void sCollision::cSbcArrayBP::clearTrees() {
  for (u32 g = 0; g < kGroupNum; ++g) {
    mTree[TREE_SBC][g].clear();
    mTree[TREE_PARTS_STATIC][g].clear();
    mTree[TREE_PARTS_MOVING][g].clear();
  }
}

// ---- the geometry registry ----

namespace {

// True files the unit in the moving trees (kind 1), false in the static ones (kind 0).
bool isMoving(const uScrollCollisionGeometry& unit) { return unit.isMatrixSet() && !unit.isMatrixReset(); }

}  // namespace

sCollision::SbcObject::SbcObject() {
  mRegistList.setAutoDelete(true);
  for (NativeMutex& m : mPendingMutex) nativeMutexInit(&m);
}

sCollision::SbcObject::~SbcObject() {
  // Queued records nobody will flush; the registered ones go with the list.
  for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
    for (u32 i = 0; i < mRegistPending[slot].length(); ++i) delete mRegistPending[slot].get(i);
    mRegistPending[slot].clear(true);
    // These records are still in mRegistList, which owns them, so only the list of pointers is
    // emptied. The registration queue owns nothing, hence the explicit deletes above.
    mRemovePending[slot].clear(true);
  }
  for (u32 i = 0; i < mRegistList.length(); ++i) getRegistInfo(i)->mpTreeLeaf = nullptr;
  mRegistList.deleteAll(true);
  for (NativeMutex& m : mPendingMutex) nativeMutexTerm(&m);
}

// The returned record is only queued: lookups do not find it and it has no leaf until
// flushRegistrations takes it over. Null comes back for a null unit or when the queue cannot grow.
sCollision::SbcObject::cRegisterInfo* sCollision::SbcObject::registGeometry(uScrollCollisionGeometry* unit) {
  if (!unit) return nullptr;
  auto* info = new cRegisterInfo;
  if (!info) return nullptr;
  info->mpUnit = unit;
  info->mId = mNextId.fetch_add(1, std::memory_order_relaxed);
  // 0 names no unit: a wrapped counter skips it.
  if (!info->mId) info->mId = mNextId.fetch_add(1, std::memory_order_relaxed);
  info->mPending.store(cRegisterInfo::QUEUED, std::memory_order_relaxed);
  const u32 slot = getThreadSlot() % kThreadSlotNum;
  const bool locks = slotLocks(slot);
  if (locks) nativeMutexLock(&mPendingMutex[slot]);
  const bool pushed = mRegistPending[slot].push(info);
  // Counted while a locked slot is still held, so a flush that takes this record from such a slot
  // finds it in the counter before subtracting it.
  if (pushed) mRegistPendingNum.fetch_add(1, std::memory_order_release);
  if (locks) nativeMutexUnlock(&mPendingMutex[slot]);
  if (pushed) return info;
  delete info;
  return nullptr;
}

void sCollision::SbcObject::removeGeometry(cRegisterInfo* info) {
  if (!info) return;
  if (!info->mRegistered.load(std::memory_order_acquire)) {
    // Not flushed yet: the flush deletes the record instead of reading its unit.
    u8 queued = cRegisterInfo::QUEUED;
    info->mPending.compare_exchange_strong(queued, cRegisterInfo::WITHDRAWN, std::memory_order_acq_rel);
    return;
  }
  // Cleared first, so lookups stop finding the unit although its leaf stays until the flush. A
  // second removal then takes the branch above, where mPending is no longer QUEUED and the
  // exchange changes nothing.
  info->mRegistered.store(0, std::memory_order_release);
  const u32 slot = getThreadSlot() % kThreadSlotNum;
  const bool locks = slotLocks(slot);
  if (locks) nativeMutexLock(&mPendingMutex[slot]);
  if (mRemovePending[slot].push(info)) {
    mRemovePendingNum.fetch_add(1, std::memory_order_release);
  } else {
    // Kept: a removal the list cannot take is tried again later.
    info->mRegistered.store(1, std::memory_order_release);
  }
  if (locks) nativeMutexUnlock(&mPendingMutex[slot]);
}

// The list changes only in the collision frame's flush, never while queries run.
sCollision::SbcObject::cRegisterInfo* sCollision::SbcObject::findRegistered(u32 id) const {
  if (!id) return nullptr;
  for (u32 i = 0; i < mRegistList.length(); ++i) {
    cRegisterInfo* info = getRegistInfo(i);
    // Ids are unique, so the search ends at the first match, and a record whose removal is waiting
    // gives null.
    if (info->mId == id) return info->mRegistered.load(std::memory_order_acquire) ? info : nullptr;
  }
  return nullptr;
}

sCollision::SbcObject::cRegisterInfo* sCollision::SbcObject::findRegistered(const uScrollCollisionGeometry* unit) const {
  if (!unit) return nullptr;
  for (u32 i = 0; i < mRegistList.length(); ++i) {
    cRegisterInfo* info = getRegistInfo(i);
    // Unlike the search by id, this one goes on past a record being removed, since the same unit
    // may have been registered again under a newer record.
    if (info->mpUnit == unit && info->mRegistered.load(std::memory_order_acquire)) return info;
  }
  return nullptr;
}

// Remembers the tree kind and group used. The unit's filter may change later, and removeLeaf must
// still find the tree that holds the leaf.
void sCollision::SbcObject::insertLeaf(cRegisterInfo* info, s32 kind) {
  uScrollCollisionGeometry* unit = info->mpUnit;
  const s32 group = s32(unit->getFilterGroupIndex() % kGroupNum);
  info->mpTreeLeaf = tree(group, kind).insert(*unit->getBounds(), info);
  info->mTreeKind = info->mpTreeLeaf ? kind : -1;
  info->mGroupNo = group;
}

void sCollision::SbcObject::removeLeaf(cRegisterInfo* info) {
  if (info->mpTreeLeaf && (info->mTreeKind == 0 || info->mTreeKind == 1)) {
    cDynamicBVHCollision& t = tree(info->mGroupNo, info->mTreeKind);
    t.remove(info->mpTreeLeaf);
    // Set by the system's clearAll: nodes freed by removals are then given back instead of being
    // kept for reuse, until a flush turns the flag off.
    if (mPurgePool) t.deleteNoUseNodes();
  }
  info->mpTreeLeaf = nullptr;
  info->mTreeKind = -1;
}

void sCollision::SbcObject::updateGeometry(cRegisterInfo* info) {
  if (!info || !info->mRegistered.load(std::memory_order_acquire) || !info->mpUnit) return;
  uScrollCollisionGeometry* unit = info->mpUnit;
  const s32 kind = isMoving(*unit) ? 1 : 0;
  const s32 group = s32(unit->getFilterGroupIndex() % kGroupNum);
  // The node can stay only while motion kind and group are both unchanged; otherwise the leaf is
  // moved to another tree.
  if (info->mpTreeLeaf && info->mTreeKind == kind && info->mGroupNo == group) {
    tree(group, kind).update(*unit->getBounds(), info->mpTreeLeaf, 2);
    return;
  }
  removeLeaf(info);
  insertLeaf(info, kind);
}

void sCollision::SbcObject::flushRegistrations() {
  if (mRegistPendingNum.load(std::memory_order_acquire) <= 0) return;
  s32 taken = 0;
  for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
    const bool locks = slotLocks(slot);
    if (locks) nativeMutexLock(&mPendingMutex[slot]);
    KxArray& list = mRegistPending[slot];
    for (u32 i = 0; i < list.length(); ++i) {
      auto* info = static_cast<cRegisterInfo*>(list.get(i));
      u8 queued = cRegisterInfo::QUEUED;
      // Fails when removeGeometry has marked the record as withdrawn. Its unit may be gone by
      // then, so the record is deleted without touching mpUnit.
      if (!info->mPending.compare_exchange_strong(queued, 0, std::memory_order_acq_rel)) {
        delete info;
        continue;
      }
      if (!mRegistList.push(info)) {
        delete info;
        continue;
      }
      info->mRegistered.store(1, std::memory_order_release);
      info->mpUnit->updateBounds();
      insertLeaf(info, isMoving(*info->mpUnit) ? 1 : 0);
    }
    // Withdrawn records count as well, because each one was added to the counter when it was
    // pushed.
    taken += s32(list.length());
    list.clear(false);
    if (locks) nativeMutexUnlock(&mPendingMutex[slot]);
  }
  // What a locked slot took after its turn stays counted for the next flush.
  mRegistPendingNum.fetch_sub(taken, std::memory_order_acq_rel);
  mPurgePool = 0;
}

void sCollision::SbcObject::flushRemovals() {
  if (mRemovePendingNum.load(std::memory_order_acquire) < 1) return;
  s32 taken = 0;
  for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
    const bool locks = slotLocks(slot);
    if (locks) nativeMutexLock(&mPendingMutex[slot]);
    KxArray& list = mRemovePending[slot];
    for (u32 i = 0; i < list.length(); ++i) {
      auto* info = static_cast<cRegisterInfo*>(list.get(i));
      // Reads tree kind and group from the record, so it has to run before the record leaves the
      // list that owns it.
      removeLeaf(info);
      for (u32 j = 0; j < mRegistList.length(); ++j)
        if (mRegistList.get(j) == info) {
          mRegistList.erase(j);
          break;
        }
    }
    taken += s32(list.length());
    list.clear(false);
    if (locks) nativeMutexUnlock(&mPendingMutex[slot]);
  }
  mRemovePendingNum.fetch_sub(taken, std::memory_order_acq_rel);
}

void sCollision::SbcObject::flush() {
  flushRegistrations();
  flushRemovals();
  // A unit's update may kill it: its removal waits in a list, not here.
  for (u32 i = 0; i < mRegistList.length(); ++i) {
    cRegisterInfo* info = getRegistInfo(i);
    if (!info->mRegistered.load(std::memory_order_acquire)) continue;
    // A clear-all took the leaf; the unit is filed again.
    if (!info->mpTreeLeaf) {
      info->mpUnit->updateBounds();
      insertLeaf(info, isMoving(*info->mpUnit) ? 1 : 0);
    }
    info->mpUnit->update();
  }
  mPurgePool = 0;
}

void sCollision::SbcObject::setPositionAll(const KxVector3& position) {
  for (u32 i = 0; i < mRegistList.length(); ++i) {
    cRegisterInfo* info = getRegistInfo(i);
    if (!info->mRegistered.load(std::memory_order_acquire)) continue;
    uScrollCollisionGeometry* unit = info->mpUnit;
    const nCollision::cScrCollisionMoveMatrix& move = unit->getMoveMatrix();
    // A copy, since the updates below overwrite the matrix that move refers to.
    const KxMatrix current = withTranslation(move.hasMatrix() ? *move.getMatrix(0) : KxMatrix::IDENTITY, position);
    if (isMoving(*unit)) {
      // Previous and current matrix are fed in turn with the same position. The jump to the new
      // place therefore does not show up as motion, while a difference in rotation between the two
      // survives.
      unit->reserveMatrix(withTranslation(*move.getMatrix(2), position), false);
      unit->update();
      unit->reserveMatrix(current, false);
    } else {
      unit->reserveMatrix(current, true);
    }
    unit->update();
  }
}

void sCollision::SbcObject::clearAll() {
  flushRemovals();
  // The records stay registered; only their leaves are forgotten before the trees are emptied in
  // one go. flush() sees the null leaf and files each unit again.
  for (u32 i = 0; i < mRegistList.length(); ++i) {
    getRegistInfo(i)->mpTreeLeaf = nullptr;
    getRegistInfo(i)->mTreeKind = -1;
  }
  for (u32 g = 0; g < kGroupNum; ++g) {
    mStaticTree[g].clear();
    mMovingTree[g].clear();
  }
}

// ---- query parameter and records ----

void sCollision::Param::copy(const Param& other) {
  *this = other;
  mSegment.p0.pad = 0;
  mSegment.p1.pad = 0;
  mSweep.pad = 0;
}

namespace {

// The record borrows pointers into the move's own buffers, so it follows later moves and must not
// outlive the entry or unit it came from.
void takeMove(sCollision::SbcInfo* info, const nCollision::cScrCollisionMoveMatrix& move, u32 slot, u32 prevSlot) {
  info->mTransformed = move.hasMatrix() ? 1 : 0;
  info->mStatic = move.isStatic() ? 1 : 0;
  // Without a transform the record keeps the engine's identity.
  if (!move.hasMatrix()) return;
  info->mpMatrix = move.getMatrix(slot);
  info->mpInvMatrix = move.getInvMatrix(slot);
  info->mpPrevMatrix = move.getMatrix(prevSlot);
  info->mpPrevInvMatrix = move.getInvMatrix(prevSlot);
}

// The entry behind a handle while it holds its mesh; null otherwise.
const sCollision::Sbc* tableEntry(s32 handle) {
  const sCollision* system = sCollision::get();
  if (!system || handle < 0 || u32(handle) >= system->getSbcNum()) return nullptr;
  return system->getSbc(handle);
}

}  // namespace

bool sCollision::SbcInfo::setSbc(s32 handle, u32 slot, u32 prevSlot) {
  reset();
  const Sbc* sbc = tableEntry(handle);
  if (!sbc) return false;
  mSbcHandle = mSbcIndex = handle;
  takeMove(this, sbc->mMove, slot, prevSlot);
  return true;
}

bool sCollision::SbcInfo::setSbcPart(s32 handle, u32 part, u32 slot, u32 prevSlot) {
  reset();
  const Sbc* sbc = tableEntry(handle);
  if (!sbc || !sbc->getParts(part)) return false;
  mSbcHandle = mSbcIndex = handle;
  const Sbc::Parts* record = sbc->getParts(part);
  // A part's own transform takes precedence over that of the whole mesh. The handle is stored
  // before setPart below, which finds the entry through mSbcIndex.
  takeMove(this, record->hasTransform() ? record->mMove : sbc->mMove, slot, prevSlot);
  if (!setPart(part)) {
    reset();
    return false;
  }
  return true;
}

// Needs mSbcIndex from an earlier setter. The face and attribute pointers are cleared because they
// belonged to the former part; any number out of range resets the whole record.
bool sCollision::SbcInfo::setPart(u32 part) {
  const Sbc* sbc = tableEntry(mSbcIndex);
  const rCollision* res = sbc ? sbc->mpResource : nullptr;
  if (!res || part >= sbc->mPartNum || part >= res->getPartNum() ||
      res->getParts()[part].vertexFirst >= res->getVertexNum()) {
    reset();
    return false;
  }
  mPartIndex = part;
  mpPartData = &res->getParts()[part];
  mpVertices = res->getVertices() + mpPartData->vertexFirst;
  mpFace = nullptr;
  mpAttribute = nullptr;
  return true;
}

void sCollision::SbcInfo::setHeightField(s32 index, s32 triangle, u32 cellX, u32 cellZ) {
  reset();
  mHeightFieldIndex = index;
  mCell[CELL_X] = cellX;
  mCell[CELL_Z] = cellZ;
  mCell[CELL_TRIANGLE] = u32(triangle);
  mTransformed = 0;
}

bool sCollision::SbcInfo::setFromHandle(const SbcInfo& source) {
  const SbcInfo from = source;  // the source may be this record
  reset();
  mpNode = from.mpNode;
  mGeometryItem = from.mGeometryItem;
  mpGeometry = from.mpGeometry;
  const Sbc* sbc = tableEntry(from.mSbcHandle);
  // Handle -1 means that the hit was not on a table mesh, and the node and geometry copied above
  // are enough. Any other handle without an entry names a mesh that has been released, which
  // fails.
  if (!sbc) return from.mSbcHandle == -1;
  const Sbc::Parts* part = sbc->getParts(from.mPartIndex);
  const rCollision* res = sbc->mpResource;
  if (!part || from.mPartIndex >= res->getPartNum()) {
    reset();
    return false;
  }
  mSbcHandle = mSbcIndex = from.mSbcHandle;
  mPartIndex = from.mPartIndex;
  mTriangleIndex = from.mTriangleIndex;
  mFaceIndex = from.mFaceIndex;
  mHeightFieldIndex = from.mHeightFieldIndex;
  std::memcpy(mCell, from.mCell, sizeof(mCell));
  mCellRecord = from.mCellRecord;
  const SbcPart& data = res->getParts()[from.mPartIndex];
  // The face number is relative to its part: first triangle 100 and face 7 give triangle 107. The
  // sum is made in 64 bits so that it cannot wrap past the range check.
  const u64 triangle = u64(data.triangleFirst) + from.mFaceIndex;
  if (triangle >= res->getTriangleNum() || data.vertexFirst >= res->getVertexNum()) {
    reset();
    return false;
  }
  mpPartData = &data;
  mpFace = &res->getTriangles()[triangle];
  mpVertices = res->getVertices() + data.vertexFirst;
  mpAttribute = mpFace->attr < res->getAttributeNum() ? &res->getAttributes()[mpFace->attr] : nullptr;
  // Buffer 0 holds the current matrices, 2 the previous ones.
  if (part->hasTransform())
    takeMove(this, part->mMove, 0, 2);
  else if (sbc->hasTransform())
    takeMove(this, sbc->mMove, 0, 2);
  return true;
}

// The first source that applies answers: height field, mesh attribute, geometry unit, deformable
// mesh. The fallback 0x3fffffff has the low 30 bits set and bit 30 clear, so in checkAttribute it
// shares a bit with any filter that has one of those 30.
u32 sCollision::SbcInfo::getAttribute() const {
  if (mHeightFieldIndex != -1) {
    const sCollision* system = sCollision::get();
    return system ? system->mSbcHeightField.getTriangleAttribute(mHeightFieldIndex, mCell[CELL_X], mCell[CELL_Z],
                                                                 s32(mCell[CELL_TRIANGLE]))
                  : 0x3fffffff;
  }
  if (mpAttribute) return mpAttribute->flags;
  if (mpPartData) return 0x3fffffff;
  if (mpGeometry) return getGeometryAttribute();
  if (hasMeshTriangle()) return getMeshAttribute();
  return 0x3fffffff;
}

u32 sCollision::SbcInfo::getGeometryAttribute() const {
  const auto* block = mpGeometry ? mpGeometry->getGeometryAttribute(mGeometryItem) : nullptr;
  return block ? block->Attribute : 0x3fffffff;
}

bool sCollision::SbcInfo::setGeometry(const uScrollCollisionGeometry* unit, u32 slot, u32 prevSlot) {
  reset();
  if (!unit) return false;
  mpGeometry = unit;
  takeMove(this, unit->getMoveMatrix(), slot, prevSlot);
  return true;
}

bool sCollision::SbcInfo::setMeshTriangle(const uDynamicSbc* mesh, u32 part, u16 sub, u32 triangle) {
  reset();
  mpMesh = mesh;
  mPartIndex = part;
  mMeshSubIndex = sub;
  mFaceIndex = triangle;
  mMeshValid = 1;
  // Only a check: the vertices are dropped. It reads the mesh, part, sub and face numbers from
  // this record, so they have to be stored first.
  KxVector3 v[3];
  if (!getMeshVertices(&v[0], &v[1], &v[2])) {
    reset();
    return false;
  }
  mTransformed = 1;
  mStatic = 0;
  return true;
}

// ---- the deformable-mesh triangle ----

namespace {

struct MeshTriangle {
  u16 vertex[3];
  u16 record;
};

// The triangle a record names, every number checked against its mesh.
bool meshTriangle(const sCollision::SbcInfoBase& info, MeshTriangle* out) {
  if (!info.hasMeshTriangle()) return false;
  const uDynamicSbc* mesh = info.mpMesh;
  const rDynamicSbc* data = mesh->getStaticData();
  const uDynamicSbc::PartNode* node = mesh->getPartNode(info.mPartIndex);
  if (!data || !node || info.mMeshSubIndex >= node->subNum || info.mMeshSubIndex >= 2) return false;
  const uDynamicSbc::SubNode& sub = node->sub[info.mMeshSubIndex];
  const rDynamicSbc::Group* group = data->getGroup(sub.partIndex);
  if (!group || info.mFaceIndex >= sub.triangleNum || u64(sub.first) + info.mFaceIndex >= group->triangleNum)
    return false;
  // The group's list gives a triangle number within the whole mesh, which needs its own range
  // check before the triangle table is read.
  const u32 index = group->pTriangle[sub.first + info.mFaceIndex];
  if (index >= data->getTriangleNum()) return false;
  // The 64-bit word: bits 0-15 the first vertex, 32-47 the second, 16-31
  // the third, 48-63 the attribute record.
  u64 word;
  static_assert(sizeof(word) == sizeof(rDynamicSbc::Triangle));
  std::memcpy(&word, &data->getTriangle()[index], sizeof(word));
  // For the word 0x0004000300020001 the vertices are 1, 3 and 2, and the record is 4.
  out->vertex[0] = u16(word);
  out->vertex[1] = u16(word >> 32);
  out->vertex[2] = u16(word >> 16);
  out->record = u16(word >> 48);
  return true;
}

}  // namespace

bool sCollision::SbcInfoBase::getMeshVertices(KxVector3* v0, KxVector3* v1, KxVector3* v2) const {
  KxVector3* out[3] = {v0, v1, v2};
  // Zeroed first, so a caller that ignores the result gets a triangle at the origin and not stale
  // values.
  for (KxVector3* v : out) *v = {};
  MeshTriangle t;
  if (!meshTriangle(*this, &t)) return false;
  const KxVector4* pos = mpMesh->getSkinPositions();
  const u32 num = mpMesh->getSkinPositionNum();
  if (!pos || t.vertex[0] >= num || t.vertex[1] >= num || t.vertex[2] >= num) return false;
  for (u32 i = 0; i < 3; ++i) *out[i] = {pos[t.vertex[i]].x, pos[t.vertex[i]].y, pos[t.vertex[i]].z};
  return true;
}

KxVector3 sCollision::SbcInfoBase::getMeshNormal() const {
  KxVector3 v[3];
  if (!getMeshVertices(&v[0], &v[1], &v[2])) return {};
  // The winding decides the side: (0,0,0), (2,0,0), (0,2,0) gives the cross product (0,0,4) and
  // the normal (0,0,1).
  const KxVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
  const f32 length = n.length();
  // A degenerate triangle gives its raw cross product.
  return length < 1.1920929e-7f ? n : n * (1.0f / length);
}

u32 sCollision::SbcInfoBase::getMeshAttribute() const {
  MeshTriangle t;
  if (!meshTriangle(*this, &t)) return 0x3fffffff;
  const rDynamicSbc* data = mpMesh->getStaticData();
  if (t.record >= data->getRecordNum32() || !data->getRecord32()) return 0x3fffffff;
  u32 word;
  std::memcpy(&word, data->getRecord32() + u64(t.record) * nDynamicSbc::RECORD_SIZE, sizeof(word));
  return word;
}

// Clears the fields that say which source a record names. The part, sub and face numbers and
// mpMesh keep their old values and mean nothing until a setter fills them.
void sCollision::SbcInfoBase::reset() {
  mSbcHandle = mSbcIndex = -1;
  mHeightFieldIndex = -1;
  mpNode = nullptr;
  mpGeometry = nullptr;
  mMeshValid = 0;
}

// Takes over everything from the other record except the three fields saved here, so this record
// goes on naming its own deformable mesh.
void sCollision::SbcInfoBase::copyIdentification(const SbcInfoBase& other) {
  const uDynamicSbc* mesh = mpMesh;
  const u16 sub = mMeshSubIndex;
  const u8 valid = mMeshValid;
  SbcInfoBase::operator=(other);
  mpMesh = mesh;
  mMeshSubIndex = sub;
  mMeshValid = valid;
}

// Turns the face normal by the 3x3 part only, as a direction takes no translation, and rescales it
// because the matrix may hold a scale. Without a face the result is zero, which isFloor sees as y
// = 0.
KxVector3 sCollision::SbcInfo::getSurfaceNormal() const {
  if (!mpFace) return {};
  const f32* n = mpFace->normal;
  const KxMatrix& m = *mpMatrix;
  KxVector3 w{n[0] * m.m[0][0] + n[1] * m.m[1][0] + n[2] * m.m[2][0],
              n[0] * m.m[0][1] + n[1] * m.m[1][1] + n[2] * m.m[2][1],
              n[0] * m.m[0][2] + n[1] * m.m[1][2] + n[2] * m.m[2][2]};
  const f32 len = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
  return len > 0 ? w * (1.0f / len) : KxVector3{};
}

// ---- the system ----

template <class T>
bool sCollision::ReserveQueue<T>::grow(u32 capacity) {
  if (capacity <= mCapacity) return true;
  auto* buffer = static_cast<T*>(kxClassBlockAlloc(sCollision::DTI, u64(capacity) * sizeof(T)));
  if (!buffer) return false;
  // The old buffer is given up only after the new one exists, so a failed growth keeps the queue
  // intact. Copying and then destroying each element keeps the mesh references held by
  // registration records balanced.
  for (u32 i = 0; i < mNum; ++i) {
    new (&buffer[i]) T(mpBuffer[i]);
    mpBuffer[i].~T();
  }
  kxClassBlockFree(sCollision::DTI, mpBuffer);
  mpBuffer = buffer;
  mCapacity = capacity;
  return true;
}

template <class T>
void sCollision::ReserveQueue<T>::clear(bool freeBuffer) {
  // Needed even when the buffer is kept, because a registration record releases its mesh reference
  // in its destructor.
  for (u32 i = 0; i < mNum; ++i) mpBuffer[i].~T();
  mNum = 0;
  if (freeBuffer) {
    kxClassBlockFree(sCollision::DTI, mpBuffer);
    mpBuffer = nullptr;
    mCapacity = 0;
  }
}

sCollision::sCollision(const cSystemInitializeParam* param) {
  for (auto& c : mPendingNum) c.store(0, std::memory_order_relaxed);
  for (NativeMutex& m : mSlotMutex) nativeMutexInit(&m);
  nativeMutexInit(&mHitListMutex);
  const cSystemInitializeParam defaults;
  const cSystemInitializeParam& p = param ? *param : defaults;
  setOwnLock(true);
  mpInstance.store(this, std::memory_order_release);
  cBVHCollision::initTraverseStack();
  cDynamicBVHCollision::initTraverseStack();
  // Each setter may push the other angle along, so the floor is set before the wall. The result is
  // 60 and 80 degrees, with mFloorCos 0.5, mWallCos about 0.174 and mCeilingSin about -0.174.
  setFloorAngle(60.0f);
  setWallAngle(80.0f);
  setCeilingAngle(-10.0f);
  mQueryTuning.mSbcNumLimit = p.mSbcNumLimit;
  mSbcArray.setAutoDelete(true);
  mSbcArray.reservePools(p);
  mpCollider = std::make_unique<Collider>(mSlotMutex);
  mpCollider->init(p.mColliderGroupNum);
  // Listed in the order of the RESERVE_ constants that index it below. Each capacity applies per
  // thread slot, not to the system as a whole.
  const u32 capacity[RESERVE_GROUP_NUM] = {p.mMoveReserveNum,      p.mMoveAllReserveNum, p.mMoveResetReserveNum,
                                           p.mMoveResetAllReserveNum, p.mReleaseReserveNum, p.mRegistReserveNum};
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    mMoveReserve[s].grow(capacity[RESERVE_MOVE]);
    mMoveAllReserve[s].grow(capacity[RESERVE_MOVE_ALL]);
    mMoveResetReserve[s].grow(capacity[RESERVE_MOVE_RESET]);
    mMoveResetAllReserve[s].grow(capacity[RESERVE_MOVE_RESET_ALL]);
    mReleaseReserve[s].grow(capacity[RESERVE_RELEASE]);
    mRegistReserve[s].grow(capacity[RESERVE_REGIST]);
  }
  initHitListPool();
}

sCollision::~sCollision() {
  // Runs while the instance is still published and its mutexes still work, since clearing locks
  // the queue slots.
  clearAll();
  kxReleaseInstance(mpInstance, this);
  mSbcArray.deleteAll(true);
  cBVHCollision::termTraverseStack();
  cDynamicBVHCollision::termTraverseStack();
  termHitListPool();
  nativeMutexTerm(&mHitListMutex);
  for (u32 s = 0; s < kThreadSlotNum; ++s) {
    mMoveReserve[s].clear(true);
    mMoveAllReserve[s].clear(true);
    mMoveResetReserve[s].clear(true);
    mMoveResetAllReserve[s].clear(true);
    mReleaseReserve[s].clear(true);
    mRegistReserve[s].clear(true);
  }
  for (NativeMutex& m : mSlotMutex) nativeMutexTerm(&m);
}

void sCollision::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("Show Model", this, &sCollision::getShowModel, &sCollision::setShowModel);
  list->addAccessor<KX_PROP_BOOL>("Show Model Triangle", this, &sCollision::getShowModel, &sCollision::setShowModel);
}

u32 sCollision::getThreadSlot() {
  const sMain* main = sMain::get();
  if (!main) return kOtherThreadSlot;
  // Job threads use their index as the slot and delay job threads their index plus 2, so delay job
  // 0 gets slot 2. All other threads share one slot.
  if (const s32 job = main->getJobThreadIndex(); job >= 0) return u32(job);
  if (const s32 delay = main->getDelayJobThreadIndex(); delay >= 0) return u32(delay) + 2;
  return kOtherThreadSlot;
}

namespace {

// Built on first use, so that it serves before any system exists.
NativeMutex* otherSlotMutex() {
  static NativeMutex* mutex = [] {
    static NativeMutex m;
    nativeMutexInit(&m);
    return &m;
  }();
  return mutex;
}

}  // namespace

// Locks only for the slot that several threads share; the other slots belong to one thread each.
// The mutex here is separate from the system's mSlotMutex array.
sCollision::SlotLock::SlotLock(u32 slot) : mLocked(slot == kOtherThreadSlot) {
  if (mLocked) nativeMutexLock(otherSlotMutex());
}

sCollision::SlotLock::~SlotLock() {
  if (mLocked) nativeMutexUnlock(otherSlotMutex());
}

// ---- surface settings ----

void sCollision::setFloorAngle(f32 degrees) {
  mFloorAngle = degrees;
  // sin(90 - a) equals cos(a), the y of a unit normal tilted by a degrees. For 60 degrees this is
  // 0.5, and isFloor wants a y above it.
  mFloorCos = std::sin((90.0f - degrees) * kDegToRad);
  // The floor angle never ends up above the wall angle: with a wall at 80, a floor of 85 raises
  // the wall to 85. setWallAngle lowers the floor in the same way.
  if (degrees > mWallAngle) {
    mWallAngle = degrees;
    mWallCos = mFloorCos;
  }
}

void sCollision::setWallAngle(f32 degrees) {
  mWallAngle = degrees;
  mWallCos = std::sin((90.0f - degrees) * kDegToRad);
  if (degrees < mFloorAngle) {
    mFloorAngle = degrees;
    mFloorCos = mWallCos;
  }
}

void sCollision::setCeilingAngle(f32 degrees) {
  mCeilingAngle = degrees;
  mCeilingSin = std::sin(degrees * kDegToRad);
}

// ---- frame ----

void sCollision::beginFrame() {
  mpCollider->beginFrame();
  // Read once, so that the unlock matches the lock even if the flag changes in between.
  const bool locked = mThreadLock != 0;
  if (locked) lock();
  mSbcSkinMesh.flushRelease();
  if (locked) unlock();
}

void sCollision::update() {
  const bool locked = mThreadLock != 0;
  if (locked) lock();
  // Units and queued mesh changes come first, then skinned meshes, so that the collider works on
  // trees that already hold this frame's state.
  mSbcObject.flush();
  flushReserve();
  mSbcSkinMesh.update();
  if (mColliderEnable) mpCollider->update();
  if (locked) unlock();
}

void sCollision::endFrame() {
  mpCollider->endFrame();
  const bool locked = mThreadLock != 0;
  if (locked) lock();
  // Takes out the units that asked to be removed while this frame ran, rather than leaving their
  // leaves until the next update.
  mSbcObject.flushRemovals();
  if (locked) unlock();
}

// Normally passes when filter and attribute share one of the low 30 bits. If bit 30 differs
// between them the test is reversed: attribute 0x2 passes filter 0x6 but fails 0x40000006. A null
// attribute counts as all 30 bits set.
bool sCollision::checkAttribute(u32 filter, const u32* attribute) const {
  const u32 word = attribute ? *attribute : 0x3fffffff;
  const u32 common = word & filter & 0x3fffffff;
  return ((filter ^ word) & 0x40000000) == 0 ? common != 0 : common == 0;
}

// ---- reservations ----

template <class T>
u32 sCollision::push(u32 group, ReserveQueue<T>* queues, const T& value) {
  const u32 slot = getThreadSlot() % kThreadSlotNum;
  const bool locks = slotLocks(slot);
  if (locks) nativeMutexLock(&mSlotMutex[slot]);
  const bool pushed = queues[slot].push(value);
  if (pushed) mPendingNum[group].fetch_add(1, std::memory_order_release);
  if (locks) nativeMutexUnlock(&mSlotMutex[slot]);
  return pushed ? 1 : 0;
}

u32 sCollision::pushReserve(const cSbcMoveReserveInfo& info) { return push(RESERVE_MOVE, mMoveReserve, info); }
u32 sCollision::pushReserve(const cSbcMoveReserveInfoAll& info) { return push(RESERVE_MOVE_ALL, mMoveAllReserve, info); }
u32 sCollision::pushReserve(const cSbcMoveResetReserveInfo& info) {
  return push(RESERVE_MOVE_RESET, mMoveResetReserve, info);
}
u32 sCollision::pushReserve(const cSbcMoveResetReserveInfoAll& info) {
  return push(RESERVE_MOVE_RESET_ALL, mMoveResetAllReserve, info);
}
u32 sCollision::pushReserve(const cSbcRegistReserveInfo& info) { return push(RESERVE_REGIST, mRegistReserve, info); }
u32 sCollision::pushReleaseReserve(s32 handle) { return push(RESERVE_RELEASE, mReleaseReserve, handle); }

// Applies elements slot by slot and in push order within a slot, which is not the order of the
// calls across threads. apply must not push to the same group, since growing the queue would move
// the elements being walked.
template <class T, class F>
void sCollision::flushGroup(u32 group, ReserveQueue<T>* queues, F apply) {
  if (mPendingNum[group].load(std::memory_order_acquire) <= 0) return;
  s32 applied = 0;
  for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
    const bool locks = slotLocks(slot);
    if (locks) nativeMutexLock(&mSlotMutex[slot]);
    for (const T& element : queues[slot]) apply(element);
    applied += s32(queues[slot].mNum);
    queues[slot].clear(false);
    if (locks) nativeMutexUnlock(&mSlotMutex[slot]);
  }
  // What a locked slot took after its drain stays counted for the next flush.
  mPendingNum[group].fetch_sub(applied, std::memory_order_acq_rel);
}

// The order of the groups decides, not the order of the calls. A whole-mesh move undoes part moves
// of the same frame, and a reset wins over a move. Releases follow because the earlier records
// point at parts that a release frees; registrations come last and can reuse the slots just
// released.
void sCollision::flushReserve() {
  flushGroup(RESERVE_MOVE, mMoveReserve, [&](const cSbcMoveReserveInfo& e) { mSbcArray.apply(e); });
  flushGroup(RESERVE_MOVE_ALL, mMoveAllReserve, [&](const cSbcMoveReserveInfoAll& e) { mSbcArray.apply(e); });
  flushGroup(RESERVE_MOVE_RESET, mMoveResetReserve, [&](const cSbcMoveResetReserveInfo& e) { mSbcArray.apply(e); });
  flushGroup(RESERVE_MOVE_RESET_ALL, mMoveResetAllReserve,
             [&](const cSbcMoveResetReserveInfoAll& e) { mSbcArray.apply(e); });
  flushGroup(RESERVE_RELEASE, mReleaseReserve, [&](s32 handle) {
    if (handle >= 0) releaseSbc(u32(handle));
  });
  flushGroup(RESERVE_REGIST, mRegistReserve, [&](const cSbcRegistReserveInfo& e) { mSbcArray.apply(e); });
}

// Drops everything without applying it, so the handles of queued registrations are not written.
// The buffers are freed too, which takes the capacities to 0.
void sCollision::clearReserve() {
  for (u32 slot = 0; slot < kThreadSlotNum; ++slot) {
    const bool locks = slotLocks(slot);
    if (locks) nativeMutexLock(&mSlotMutex[slot]);
    mMoveReserve[slot].clear(true);
    mMoveAllReserve[slot].clear(true);
    mMoveResetReserve[slot].clear(true);
    mMoveResetAllReserve[slot].clear(true);
    mReleaseReserve[slot].clear(true);
    mRegistReserve[slot].clear(true);
    if (locks) nativeMutexUnlock(&mSlotMutex[slot]);
  }
  for (auto& c : mPendingNum) c.store(0, std::memory_order_release);
}

u32 sCollision::getReserveNum(u32 group, u32 slot) const {
  if (slot >= kThreadSlotNum) return 0;
  switch (group) {
    case RESERVE_MOVE: return mMoveReserve[slot].mNum;
    case RESERVE_MOVE_ALL: return mMoveAllReserve[slot].mNum;
    case RESERVE_MOVE_RESET: return mMoveResetReserve[slot].mNum;
    case RESERVE_MOVE_RESET_ALL: return mMoveResetAllReserve[slot].mNum;
    case RESERVE_RELEASE: return mReleaseReserve[slot].mNum;
    case RESERVE_REGIST: return mRegistReserve[slot].mNum;
    default: return 0;
  }
}

u32 sCollision::getReserveCapacity(u32 group, u32 slot) const {
  if (slot >= kThreadSlotNum) return 0;
  switch (group) {
    case RESERVE_MOVE: return mMoveReserve[slot].mCapacity;
    case RESERVE_MOVE_ALL: return mMoveAllReserve[slot].mCapacity;
    case RESERVE_MOVE_RESET: return mMoveResetReserve[slot].mCapacity;
    case RESERVE_MOVE_RESET_ALL: return mMoveResetAllReserve[slot].mCapacity;
    case RESERVE_RELEASE: return mReleaseReserve[slot].mCapacity;
    case RESERVE_REGIST: return mRegistReserve[slot].mCapacity;
    default: return 0;
  }
}

// Returns 1 when the move is queued. That is no promise that it takes effect, as apply checks the
// entry again at the flush.
u32 sCollision::reserveMoveParts(s32 handle, u32 part, const KxMatrix& matrix, u32 flag) {
  Sbc* sbc = getSbc(handle);
  cSbcMoveReserveInfo info;
  if (!sbc || !info.set(sbc, sbc->getParts(part), matrix, flag)) return 0;
  return pushReserve(info);
}

u32 sCollision::reserveMoveAll(s32 handle, const KxMatrix& matrix, u32 flag) {
  cSbcMoveReserveInfoAll info;
  if (!info.set(getSbc(handle), matrix, flag)) return 0;
  return pushReserve(info);
}

u32 sCollision::reserveMoveResetParts(s32 handle, u32 part) {
  Sbc* sbc = getSbc(handle);
  cSbcMoveResetReserveInfo info;
  if (!sbc || !info.set(sbc, sbc->getParts(part))) return 0;
  return pushReserve(info);
}

u32 sCollision::reserveMoveResetAll(s32 handle) {
  cSbcMoveResetReserveInfoAll info;
  if (!info.set(getSbc(handle))) return 0;
  return pushReserve(info);
}

u32 sCollision::reserveReleaseSbc(s32 handle) {
  Sbc* sbc = getSbc(handle);
  if (!sbc) return 0;
  // Takes effect at once: further moves are refused, and moves already queued are ignored when the
  // flush reaches them, before the release itself.
  sbc->mActive = 0;
  return pushReleaseReserve(handle);
}

// ---- meshes ----

sCollision::Sbc* sCollision::getSbc(s32 handle) const {
  Sbc* sbc = handle >= 0 ? mSbcArray.getSbc(u32(handle)) : nullptr;
  return sbc && sbc->mpResource ? sbc : nullptr;
}

s32 sCollision::registSbc(rCollision* resource, u32 type, u32 groupMask, bool forceNew, u8 partsPlaced) {
  s32 groupNo = 0;
  // Keeps only the lowest set bit and counts its position: mask 0x28 leaves 8, which gives group
  // 3. An empty mask gives group 0.
  for (u32 m = groupMask & (~groupMask + 1); m > 1; m >>= 1) ++groupNo;
  return mSbcArray.regist(resource, type, groupNo, forceNew, partsPlaced);
}

void sCollision::releaseSbc(u32 handle) {
  if (handle >= getSbcNum()) return;
  Sbc* sbc = mSbcArray.getSbc(handle);
  if (!sbc) return;
  // unregist lowers the count itself; a count already at 0 releases at once.
  mSbcArray.unregist(s32(handle));
}

// A null matrix means reset. Goes through the same records and checks as the queued path but acts
// at once, without taking any lock itself.
u32 sCollision::applyPartMove(Sbc* sbc, u32 part, const KxMatrix* matrix, u32 flag) {
  if (!sbc || !sbc->mpParts || part >= sbc->mPartNum) return 0;
  if (matrix && !sbc->mpResource) return 0;
  if (matrix) {
    cSbcMoveReserveInfo info;
    return info.set(sbc, &sbc->mpParts[part], *matrix, flag) && mSbcArray.apply(info) ? 1 : 0;
  }
  cSbcMoveResetReserveInfo info;
  return info.set(sbc, &sbc->mpParts[part]) && mSbcArray.apply(info) ? 1 : 0;
}

bool sCollision::applyMoveAllSbc(Sbc* sbc, const KxMatrix* matrix, u32 flag) {
  if (matrix) {
    cSbcMoveReserveInfoAll info;
    return info.set(sbc, *matrix, flag) && mSbcArray.apply(info);
  }
  cSbcMoveResetReserveInfoAll info;
  return info.set(sbc) && mSbcArray.apply(info);
}

u32 sCollision::applyMoveAll(s32 handle, const KxMatrix* matrix, u32 flag) {
  Sbc* sbc = getSbc(handle);
  return sbc && applyMoveAllSbc(sbc, matrix, flag) ? 1 : 0;
}

void sCollision::clearAll() {
  const bool locked = mThreadLock != 0;
  if (locked) lock();
  // Releasing does not shrink the table, so the indexes stay valid through the loop.
  for (u32 i = 0; i < getSbcNum(); ++i) releaseSbc(i);
  // Entries another registration still holds leave their trees before they go.
  mSbcArray.releaseAll();
  if (mSbcArray.isAutoDelete()) mSbcArray.deleteAll(true);
  else mSbcArray.clear(true);
  mSbcHeightField.clear();
  mpCollider->clear();
  mpCollider->setResetFlag();
  // Set before mSbcObject.clearAll(), whose flush of pending removals reads it to give back unused
  // nodes.
  mSbcObject.mPurgePool = 1;
  mSbcSkinMesh.mReset = 1;
  mSbcObject.clearAll();
  mSbcSkinMesh.flushRelease();
  mSbcSkinMesh.clearTree();
  mSbcArray.clearTrees();
  cDynamicBVHCollision::freeTraverseStackBuffer();
  mSegmentBoxLimit = 3000.0f * 3000.0f;
  // Queued moves and resets point at entries that were deleted above, so they must be dropped
  // before another flush can run.
  clearReserve();
  mWorldOffset = KxVector3::ZERO;
  mWorldOffsetKept = 0;
  if (locked) unlock();
}

void sCollision::setWorldOffset(const KxVector3& displacement, const KxVector3& position) {
  // A position of exactly zero means that none was given, and the displacement is added: offset
  // (10,0,0) plus (5,0,0) gives (15,0,0). Any other position replaces the offset and the
  // displacement is ignored.
  if (isZero(position)) {
    mWorldOffset = mWorldOffset + displacement;
  } else {
    mWorldOffset = position;
    mWorldOffsetKept = 0;
  }
  const KxVector3 offset = mWorldOffset;
  // A whole-mesh move resets the parts, so their current and previous
  // matrices (and whether they are moving) are kept before it.
  u8* scratch = nullptr;
  u32 scratchParts = 0;
  constexpr u64 kPartBytes = 2 * sizeof(KxMatrix);
  for (u32 h = 0; h < getSbcNum(); ++h) {
    Sbc* sbc = getSbc(s32(h));
    if (!sbc) continue;
    bool keepParts = sbc->hasParts();
    if (keepParts && sbc->mPartNum > scratchParts) {
      // Holds two matrices per part, followed by one state byte per part, and is reused for later
      // entries, growing to the largest part count met. If it cannot grow, this entry's parts lose
      // their own transforms in the whole-mesh move.
      auto* grown = static_cast<u8*>(kxClassBlockAlloc(DTI, u64(sbc->mPartNum) * (kPartBytes + 1)));
      if (grown) {
        kxClassBlockFree(DTI, scratch);
        scratch = grown;
        scratchParts = sbc->mPartNum;
      } else {
        keepParts = false;
      }
    }
    KxMatrix* kept = reinterpret_cast<KxMatrix*>(scratch);
    u8* keptState = scratch + u64(scratchParts) * kPartBytes;  // 0 none, 1 at rest, 2 moving
    if (keepParts)
      for (u32 i = 0; i < sbc->mPartNum; ++i) {
        const cSbcMoveMatrix& move = sbc->mpParts[i].mMove;
        keptState[i] = !move.hasMatrix() ? 0 : move.isStatic() ? 1 : 2;
        if (!keptState[i]) continue;
        kept[i * 2] = *move.getMatrix(0);
        kept[i * 2 + 1] = *move.getMatrix(2);
      }
    const cSbcMoveMatrix& move = sbc->mMove;
    if (move.hasMatrix()) {
      const KxMatrix& cur = *move.getMatrix(0);
      const KxMatrix current = withTranslation(cur, offset);
      if (!move.isStatic()) {
        const KxMatrix& prev = *move.getMatrix(2);
        // Keeps the last step while the position is replaced: with current x at 10, previous x at
        // 8 and offset 100, the new pair is 100 and 98.
        const KxMatrix previous = withTranslation(prev, translationOf(prev) - translationOf(cur) + offset);
        // Applied in turn, so that the second call leaves the first matrix as the previous one.
        // Both are copies made beforehand, because cur and prev refer to buffers that these calls
        // overwrite.
        applyMoveAllSbc(sbc, &previous, 0);
        applyMoveAllSbc(sbc, &current, 0);
      } else {
        applyMoveAllSbc(sbc, &current, 1);
      }
    } else {
      // A mesh without a matrix gets one here, so from now on it counts as transformed and moves
      // out of the tree for untransformed meshes.
      const KxMatrix placed = withTranslation(KxMatrix::IDENTITY, offset);
      applyMoveAllSbc(sbc, &placed, 1);
    }
    if (!keepParts) continue;
    for (u32 i = 0; i < sbc->mPartNum; ++i) {
      if (!keptState[i]) continue;
      const KxMatrix& cur = kept[i * 2];
      const KxMatrix& prev = kept[i * 2 + 1];
      const KxMatrix current = withTranslation(cur, offset);
      if (keptState[i] == 2) {
        const KxMatrix previous = withTranslation(prev, translationOf(prev) - translationOf(cur) + offset);
        applyPartMove(sbc, i, &previous, 0);
        applyPartMove(sbc, i, &current, 0);
      } else {
        applyPartMove(sbc, i, &current, 1);
      }
    }
  }
  kxClassBlockFree(DTI, scratch);
  mSbcObject.setPositionAll(offset);
}

// ---- candidate lists ----

void sCollision::initHitListPool() {
  HitListPool& pool = mHitListPool;
  // The pool's fields are filled only after both allocations succeed. Otherwise mpTable is not
  // set, and releaseHitList tests it before reading a run.
  auto* region = static_cast<u8*>(kxClassBlockAlloc(DTI, HitListPool::kRegionSize, true));
  if (!region) return;
  auto* table =
      static_cast<HitListPool::Run*>(kxClassBlockAlloc(DTI, (HitListPool::kBlockNum + 1) * sizeof(HitListPool::Run), true));
  if (!table) {
    kxClassBlockFree(DTI, region);
    return;
  }
  pool.mpRegion = region;
  pool.mRegionSize = HitListPool::kRegionSize;
  pool.mpTable = table;
  pool.mpAllocator = &DTI;
  pool.mBlockSize = HitListPool::kBlockSize;
  pool.mBlockNum = HitListPool::kBlockNum;
  // At first the whole region is one free run. The table entry of a run's first block holds the
  // run's length in blocks.
  table[0].mBlockNum = HitListPool::kBlockNum;
}

void sCollision::termHitListPool() {
  HitListPool& pool = mHitListPool;
  if (pool.mpAllocator) {
    kxClassBlockFree(*pool.mpAllocator, pool.mpRegion);
    kxClassBlockFree(*pool.mpAllocator, pool.mpTable);
  }
  pool = HitListPool{};
}

void sCollision::releaseHitList(HitList* list) {
  sCollision* system = get();
  if (!system || !list->mpRecord) return;
  HitListPool& pool = system->mHitListPool;
  nativeMutexLock(&system->mHitListMutex);
  if (pool.mpTable && list->mpRecord >= pool.mpRegion && list->mpRecord < pool.mpRegion + pool.mRegionSize) {
    // The block number comes from the byte offset in the region. A run of 2 blocks at block 3
    // looks at entry 5; if a free run of 4 starts there, the two become one run of 6. A free run
    // in front is not joined here.
    const u32 index = u32(list->mpRecord - pool.mpRegion) / pool.mBlockSize;
    HitListPool::Run& run = pool.mpTable[index];
    run.mInUse = 0;
    const u32 next = index + run.mBlockNum;
    if (run.mBlockNum > 0 && next < pool.mBlockNum && !pool.mpTable[next].mInUse && pool.mpTable[next].mBlockNum) {
      run.mBlockNum += pool.mpTable[next].mBlockNum;
      run.mFreeBytes = u16(run.mBlockNum * pool.mBlockSize);
    }
  }
  nativeMutexUnlock(&system->mHitListMutex);
  initHitList(list);
}

// ---- contact preference ----

u32 sCollision::hitAttribute(const SbcInfo& hit) const {
  if (hit.mHeightFieldIndex != -1)
    return mSbcHeightField.getTriangleAttribute(hit.mHeightFieldIndex, hit.mCell[SbcInfo::CELL_X],
                                                hit.mCell[SbcInfo::CELL_Z], s32(hit.mCell[SbcInfo::CELL_TRIANGLE]));
  return hit.getAttribute();
}

// Attribute bits outrank the slope: a floor bit accepts, then a slope or wall bit refuses.
// Otherwise y decides. With the angles 60 and 80, y = 0.3 is a floor in mode 1 (above 0.174) but
// not in modes 0 and 5 (not above 0.5). Other modes accept by attribute alone.
bool sCollision::isFloor(u32 attr, f32 y, u32 mode) const {
  if (attr & mFloorAttrMask) return true;
  if (attr & (mSlopeAttrMask | mWallAttrMask)) return false;
  switch (mode) {
    case 0:
    case 5: return y > mFloorCos;
    case 1: return y > mWallCos || y > mFloorCos;
    default: return false;
  }
}

// Returns 1 when only b is a floor, 2 when only a is, and 0 for no preference or when the two lie
// more than 0.001 apart.
u32 sCollision::compareContactSurface(const KxVector3& dir, const SbcInfo& a, const SbcInfo& b, const Param& param,
                                      f32 difference) const {
  if (difference > 0.001f) return 0;
  const u32 mode = param.getSurfaceMode();
  // a is judged by the contact direction turned round, so dir.y = -0.9 counts as a normal with y =
  // 0.9; b is judged by its triangle's own normal.
  const bool floorA = isFloor(hitAttribute(a), -dir.y, mode);
  const bool floorB = isFloor(hitAttribute(b), b.getSurfaceNormal().y, mode);
  if (floorB && !floorA) return 1;
  if (floorA && !floorB) return 2;
  return 0;
}

// Tells whether contact a should replace the best one held in state. Once an overlap has been
// recorded, or when the distance is 0, this test does not replace anything.
bool sCollision::isBetterContact(const KxVector3& dir, const SbcInfo& a, const ScrCollisionInfoCastConvex& state,
                                 const KxVector3& other, f32 distance, f32 limit) const {
  if (distance == 0 || state.mBestOverlap != kFloatMax) return false;
  static const Param defaults;
  const Param& param = state.mpParam ? *state.mpParam : defaults;
  const f32 best = state.mBestTime;
  // The nearer contact wins unless it is nearly level and gives up a floor: with best 0.5 held by
  // a floor, a wall at 0.4995 is refused. A farther contact wins by surface only in the reverse
  // case, a floor within 0.001 behind a non-floor.
  if (distance <= best) return compareContactSurface(dir, a, state.mHit, param, best - distance) != 1;
  const u32 d = compareContactSurface(dir, a, state.mHit, param, distance - best);
  if (d == 1) return false;
  if (d == 2) return true;
  // Last case: when the state allows it and the two directions are exact opposites, a farther
  // contact is still taken if it lies no more than limit behind the best.
  if (state.mOppositeDir && dir.x == -other.x && dir.y == -other.y && dir.z == -other.z)
    return !(limit < distance - best);
  return false;
}
