// The query walk over the registered geometry and the primitive queries built
// on it: candidate gathering into pool lists, the per-triangle sphere tests,
// scratch shapes and candidate geometry. A walk allocates nothing: its record,
// candidates and temporary shapes live on the caller's stack.
#include <cmath>
#include <cstring>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/nCollisionMath.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomMeshSweep.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomBoxSweep.h"
#include "engine/geometry/KxGeomSegmentHit.h"
#include "engine/geometry/KxGeomTriangleContact.h"

namespace {

// Walks a query shape through the trees of meshes, mesh parts, geometry nodes and skinned meshes
// and through the height fields, handing what survives the filters to the member functions in the
// caller's TraverseParam. beginWalk prepares that record, leaf functions narrow the search from
// mesh to part to polygon, and the callbacks' result bits are ORed together. The element in hand
// hangs on the record as mpCandidate and lives on the stack, so it is valid only during the
// callback. traverseList and traverseHint retest earlier finds, and collectCandidates is a walk
// that fills a pooled list. Sweeps, scratch shapes and candidate geometry complete the set.
constexpr f32 kEpsilon = 1.1920929e-7f;

// The comparison is closed: boxes that share only a face, an edge or a corner still overlap. The
// flat box of a level triangle at y = 0 therefore meets a box whose minimum y is 0.
bool overlaps(const KxAABB& a, const KxAABB& b) {
  return a.minpos.x <= b.maxpos.x && a.maxpos.x >= b.minpos.x && a.minpos.y <= b.maxpos.y &&
         a.maxpos.y >= b.minpos.y && a.minpos.z <= b.maxpos.z && a.maxpos.z >= b.minpos.z;
}

// Only widens the box, so it must start from a real point or box; limits left unset would stay in
// the result.
void grow(KxAABB* box, const KxVector3& p) {
  box->minpos = {std::fmin(box->minpos.x, p.x), std::fmin(box->minpos.y, p.y), std::fmin(box->minpos.z, p.z)};
  box->maxpos = {std::fmax(box->maxpos.x, p.x), std::fmax(box->maxpos.y, p.y), std::fmax(box->maxpos.z, p.z)};
}

KxAABB pointBox(const KxVector3& p) { return {p, p}; }

// The box around a box turned by a matrix.
KxAABB turnedBox(const KxAABB& b, const KxMatrix& m) {
  // Starts from corner 0 and adds corners 1 to 7. Bits 0, 1 and 2 of i choose the maximum on x, y
  // and z, so i = 5 is (max x, min y, max z). All eight are needed, because a rotation can make
  // any of them the extreme one.
  KxAABB out = pointBox(m.transformCoord(b.minpos));
  for (u32 i = 1; i < 8; ++i)
    grow(&out, m.transformCoord({i & 1 ? b.maxpos.x : b.minpos.x, i & 2 ? b.maxpos.y : b.minpos.y,
                                 i & 4 ? b.maxpos.z : b.minpos.z}));
  return out;
}

// leafSbcPart refuses every other type. The test looks at the shape the tree hands over, not at
// the local segment or box the part is walked with afterwards.
bool meshShapeType(u32 type) {
  return type == KX_GEOM_LINE_SEGMENT || type == KX_GEOM_RAY || type == KX_GEOM_SPHERE || type == KX_GEOM_CAPSULE ||
         type == KX_GEOM_AABB || type == KX_GEOM_OBB || type == KX_GEOM_RAY_Y;
}

}  // namespace

// ---- the walk ----

u32 sCollision::traverseAll(const KxAABB& box, TraverseParam* param) {
  // The wrapper shape lives on this stack frame while beginWalk stores its address in param, so
  // param's shape pointer must not be used after the return.
  KxGeomAABB shape;
  shape.mAABB = box;
  return traverseAll(&shape, param);
}

namespace {

// The first step of every walk.
void beginWalk(sCollision* system, const KxGeometry* shape, sCollision::TraverseParam* p) {
  // The begin and triangle callbacks receive mpInfo and not the walk record, so the parameter has
  // to be reachable from there before the first of them runs.
  if (p->mpInfo) p->mpInfo->mpParam = p->mpParam;
  p->mpSystem = system;
  p->mSlot = sCollision::getThreadSlot() % sCollision::kThreadSlotNum;
  // This world box stands in for every shape that is not a segment when trees are walked, and
  // checkPolygon compares it with the polygon boxes.
  shape->getAABB(&p->mQueryBox.mAABB);
  p->mpShape = shape;
  // Cleared at each start, so a value the caller set beforehand has no effect. The walks read it
  // again before each mesh or skin tree, so a callback that sets it shortens the rest.
  p->mOneHitEnd = 0;
  p->mpSbc = nullptr;
  p->mpNode = nullptr;
  p->mpCandidate = nullptr;
  p->mResult = 0;
}

}  // namespace

u32 sCollision::traverseAll(const KxGeometry* shape, TraverseParam* p) {
  if (!shape || !p || !p->mpParam) return 0;
  // Has to precede the lock, which needs the mSlot worked out here.
  beginWalk(this, shape, p);
  // Threads without a slot of their own share one and take turns.
  const SlotLock lock{p->mSlot};
  const Param& q = *p->mpParam;
  u32 result = 0;
  if (q.mTargetFlags & Param::QUERY_SBC) {
    // Whole meshes are walked only when moving targets are wanted. The object and part walks
    // always run for QUERY_SBC, and their leaf functions sort moving from static one by one.
    if (q.mTargetFlags & Param::QUERY_MOVING) result |= traverseSbcWhole(p);
    result |= traverseSbcObjects(p);
    result |= traverseSbcParts(p);
  }
  if ((q.mTargetFlags & Param::QUERY_NODE) && q.mOptions[Param::OPTION_GEOMETRY]) result |= traverseNodes(p);
  if (q.mOptions[Param::OPTION_DEFORMABLE]) result |= traverseSkinMeshes(p);
  // No target flag or option guards this walk: height fields take part in every query that reaches
  // this line.
  result |= traverseHeightFields(p);
  return result;
}

u32 sCollision::traverseTrees(TraverseParam* p, u32 first, u32 second,
                              bool (sCollision::*leaf)(const KxGeometry*, void*, void*)) {
  const u32 mask = p->mpParam->mGroupMask;
  const KxGeometry* shape = p->broadShape();
  // What the tree walk returns is not used; the leaf functions OR their bits into mResult. Zeroing
  // it makes each pass report its own hits only, while traverseAll keeps the running total in a
  // local variable.
  p->mResult = 0;
  for (u32 g = 0; g < kGroupNum; ++g) {
    // A mask of 0x5 walks the trees of groups 0 and 2 and skips all the others.
    if (!(mask & (1u << g))) continue;
    for (const u32 family : {first, second}) {
      // Lets a caller ask for a single family: traverseSbcWhole passes ~0u as the second one,
      // which ends here.
      if (family >= kTreeFamilyNum) continue;
      const cDynamicBVHCollision& tree = mSbcArray.getTree(family, g);
      if (tree.hasLeaf()) tree.traverse(shape, this, leaf, p, false, s32(p->mSlot));
    }
  }
  return p->mResult;
}

u32 sCollision::traverseSbcWhole(TraverseParam* p) {
  return traverseTrees(p, cSbcArrayBP::TREE_SBC, ~0u, &sCollision::leafSbcWhole);
}
u32 sCollision::traverseSbcObjects(TraverseParam* p) {
  return traverseTrees(p, cSbcArrayBP::TREE_SBC_MOVING, cSbcArrayBP::TREE_SBC_STATIC, &sCollision::leafSbcObject);
}
u32 sCollision::traverseSbcParts(TraverseParam* p) {
  return traverseTrees(p, cSbcArrayBP::TREE_PARTS_STATIC, cSbcArrayBP::TREE_PARTS_MOVING, &sCollision::leafSbcPart);
}

// The collision-object table files geometry units; each offers its shapes
// as a node in world space, static tree first.
u32 sCollision::traverseNodes(TraverseParam* p) {
  // With no node callback there is nothing to hand a node to, so the trees are not walked.
  if (!p->callback().testNodeGeometry) return 0;
  const u32 mask = p->mpParam->mGroupMask;
  const KxGeometry* shape = p->broadShape();
  p->mResult = 0;
  for (u32 g = 0; g < kGroupNum; ++g) {
    if (!(mask & (1u << g))) continue;
    for (const bool moving : {false, true}) {
      const cDynamicBVHCollision& tree = moving ? mSbcObject.getMovingTree(g) : mSbcObject.getStaticTree(g);
      if (tree.hasLeaf()) tree.traverse(shape, this, &sCollision::leafGeometryNode, p, false, s32(p->mSlot));
    }
  }
  return p->mResult;
}

// Returns the unit's node if it may answer this query, otherwise null. The tree leaf and
// retestRecord both go through it, so a unit found by a walk and one found again by id meet the
// same rules.
sCollision::Node* sCollision::passGeometryNode(const SbcObject::cRegisterInfo* info, const Param& q) const {
  // A removal clears the flag at once; the leaf stays until the frame's end.
  if (!info || !info->mRegistered.load(std::memory_order_acquire) || !info->mpUnit) return nullptr;
  const uScrollCollisionGeometry* unit = info->mpUnit;
  // Tree kind 1 needs QUERY_MOVING; any other kind needs QUERY_STATIC.
  if (!(q.mTargetFlags & (info->mTreeKind == 1 ? Param::QUERY_MOVING : Param::QUERY_STATIC))) return nullptr;
  if (!unit->isFilterHit(q.mTypeMask, q.mGroupMask)) return nullptr;
  if (q.mpIgnoreOwner && unit->getOwner() == q.mpIgnoreOwner) return nullptr;
  return unit->getNode();
}

// The gather keeps the unit's id, read here from the live record.
u32 sCollision::testGeometryNode(TraverseParam* p, const SbcObject::cRegisterInfo* info, Node* node) {
  // The id is set just for the length of the callback and then put back, so a nested call leaves
  // the outer one's id untouched.
  const u32 outer = p->mGeometryId;
  p->mGeometryId = info->mId;
  const u32 r = (this->*p->callback().testNodeGeometry)(p->broadShape(), p, node);
  p->mGeometryId = outer;
  return r;
}

bool sCollision::leafGeometryNode(const KxGeometry*, void* object, void* arg) {
  auto* p = static_cast<TraverseParam*>(arg);
  const auto* info = static_cast<const SbcObject::cRegisterInfo*>(object);
  Node* node = passGeometryNode(info, *p->mpParam);
  if (!node) return false;
  const u32 r = testGeometryNode(p, info, node);
  // The returned bool only says whether something was hit; the callback's bits would be lost if
  // they were not collected here.
  p->mResult |= r;
  return r != 0;
}

// ---- skinned meshes ----

u32 sCollision::traverseSkinMeshes(TraverseParam* p) {
  const cDynamicBVHCollision& tree = mSbcSkinMesh.getTree();
  if (!tree.hasLeaf()) return 0;
  const KxGeometry* shape = p->broadShape();
  p->mResult = 0;
  tree.traverse(shape, this, &sCollision::leafSkinMesh, p, false, s32(p->mSlot));
  return p->mResult;
}

bool sCollision::passSkinMesh(const uDynamicSbc* unit, const Param& q) const {
  if (!unit || !unit->isQueryable() || !unit->getStaticData() || !unit->getSkinPositions()) return false;
  // mpExclude is compared with objects of several kinds, so mExcludeKind has to name the kind
  // before an equal address means anything.
  if (q.mExcludeKind == Param::EXCLUDE_SKIN && q.mpExclude == unit) return false;
  if (q.mpIgnoreOwner && q.mpIgnoreOwner == unit->getOwner()) return false;
  // One shared bit in each mask is enough: a query mask of 0x6 meets a unit in group 0x4, since
  // 0x6 & 0x4 = 0x4. A unit with a zero type or group never matches.
  return (q.mTypeMask & unit->getSbcType()) != 0 && (q.mGroupMask & unit->getSbcGroup()) != 0;
}

bool sCollision::leafSkinMesh(const KxGeometry*, void* object, void* arg) {
  auto* p = static_cast<TraverseParam*>(arg);
  auto* unit = static_cast<uDynamicSbc*>(object);
  if (!passSkinMesh(unit, *p->mpParam)) return false;
  // Skinned positions are in world space: the world segment or box walks the trees.
  const KxGeometry* shape = p->broadShape();
  const KxGeometry* walk = shape->getType() == KX_GEOM_LINE_SEGMENT ? shape : &p->mQueryBox;
  SbcInfo candidate;
  candidate.reset();
  candidate.mpMesh = unit;
  candidate.mMeshValid = 1;
  candidate.mTransformed = 0;
  // Identity matrices instead of null let a callback go through the matrix pointers in the same
  // way as for a mesh.
  candidate.mpMatrix = candidate.mpInvMatrix = &KxMatrix::IDENTITY;
  candidate.mpPrevMatrix = candidate.mpPrevInvMatrix = &KxMatrix::IDENTITY;
  SbcInfo* outer = p->mpCandidate;
  p->mpCandidate = &candidate;
  s32 r = 0;
  for (u32 i = 0; i < unit->getPartNodeNum(); ++i) {
    const uDynamicSbc::PartNode* node = unit->getPartNode(i);
    // The node id indexes mFlgPartsActive, so an id beyond the table is skipped before the table
    // is read.
    if (node->id >= uDynamicSbc::PARTS_ACTIVE_NUM || !unit->mFlgPartsActive[node->id]) continue;
    for (u32 s = 0; s < node->subNum && s < 2; ++s) {
      const uDynamicSbc::SubNode& sub = node->sub[s];
      if (!sub.built || !sub.pTree || !sub.triangleNum) continue;
      p->mSkinSubMesh = i;
      p->mSkinPart = s;
      // The tree hands its callback only a leaf number, so onSkinTriangle reads the part node and
      // sub node back from the candidate. Both must be set before each tree is walked.
      candidate.mPartIndex = i;
      candidate.mMeshSubIndex = u16(s);
      r |= sub.pTree->traverse(walk, this, &sCollision::onSkinTriangle, p, p->mOneHitEnd != 0, s32(p->mSlot));
      if (r && p->mOneHitEnd) break;
    }
    if (r && p->mOneHitEnd) break;
  }
  // The candidate is about to leave the stack, so the record gets its former pointer back. The
  // early ends above only break out of the loops and therefore pass through here too.
  p->mpCandidate = outer;
  p->mResult |= u32(r);
  return r != 0;
}

s32 sCollision::onSkinTriangle(void* arg, u32 leaf, void*) {
  auto* p = static_cast<TraverseParam*>(arg);
  SbcInfo* c = p->mpCandidate;
  const auto* unit = c ? static_cast<const uDynamicSbc*>(c->mpMesh) : nullptr;
  const uDynamicSbc::PartNode* node = unit ? unit->getPartNode(c->mPartIndex) : nullptr;
  if (!node || c->mMeshSubIndex >= node->subNum) return 0;
  const uDynamicSbc::SubNode& sub = node->sub[c->mMeshSubIndex];
  const rDynamicSbc::Group* group = unit->getStaticData()->getGroup(sub.partIndex);
  // leaf counts within the sub node, and its range starts at sub.first in the group's triangle
  // list. With first = 40, leaf 3 reads pTriangle[43], whose value is the triangle number within
  // the whole mesh. Both limits are checked before the read.
  if (leaf >= sub.triangleNum || !group || sub.first + leaf >= group->triangleNum) return 0;
  c->mFaceIndex = leaf;
  c->mTriangleIndex = group->pTriangle[sub.first + leaf];
  if (c->mTriangleIndex >= unit->getStaticData()->getTriangleNum()) return 0;
  c->mpAttribute = nullptr;
  const TraverseCallback& cb = p->callback();
  // No shape is passed along, so a beginWorld function must accept null, as collectBeginWorld
  // does.
  if (const BeginFn fn = cb.beginWorld) (this->*fn)(nullptr, c, p->mpInfo);
  // A skinned triangle carries no attribute record: it counts as a hit without one.
  if (!checkAttribute(p->mpParam->mAttributeMask, nullptr)) return 0;
  if (!askTriangleFilter(p, *c, nullptr)) return 0;
  return cb.testTriangle ? s32((this->*cb.testTriangle)(p->mpInfo, c)) : 0;
}

// Nodes keep their geometries in world space: the walk enters them as a
// world object and offers each active geometry whose box the shape touches.
u32 sCollision::traverseNodeGeometries(Node* node, TraverseParam* p, NodeGeometryFn fn) {
  if (!node || !p || !p->mpParam || !fn || !p->broadShape()) return 0;
  const Param& q = *p->mpParam;
  if (q.mExcludeKind == Param::EXCLUDE_NODE && q.mpExclude == node) return 0;
  if (!node->isActive() || !node->getGeometryNum()) return 0;
  const KxGeometry* shape = p->broadShape();
  // The node's own box goes first: a miss here saves the test of each single geometry.
  if (!shape->isHit(node->getBoundingAABB())) return 0;
  SbcInfo candidate;
  candidate.reset();
  candidate.mpNode = node;
  // A geometry unit's node: its records are the items.
  candidate.mpGeometry = kxCast<uScrollCollisionGeometry>(node->Owner);
  candidate.mTransformed = 0;
  candidate.mpMatrix = candidate.mpInvMatrix = &KxMatrix::IDENTITY;
  candidate.mpPrevMatrix = candidate.mpPrevInvMatrix = &KxMatrix::IDENTITY;
  // These fields may belong to a walk that is still running further up, so they are kept here and
  // put back at the end.
  SbcInfo* outerCandidate = p->mpCandidate;
  Node* outerNode = p->mpNode;
  const KxGeometry* outerLocal = p->mpLocalShape;
  p->mpCandidate = &candidate;
  p->mpNode = node;
  KxGeomLineSegment segment;
  KxGeomAABB box;
  // The geometries are in world space, so no inverse matrix is applied. The local shape becomes
  // the world segment or query box, which beginWorld may then adjust.
  beginShape(p, &candidate, false, &segment, &box);
  const KxGeometry* local = p->localShape();
  u32 result = 0;
  for (u32 i = 0; i < node->getGeometryNum(); ++i) {
    nCollision::cGeometry* element = node->getElement(i);
    KxGeometry* geometry = element ? element->getGeometry() : nullptr;
    if (!geometry || !element->isActive()) continue;
    const auto* expansion = kxCast<nCollision::cGeometryExpansion>(element);
    // An expanded element brings its own attribute; a plain one takes the node's.
    const u32 attribute = expansion ? expansion->Attribute : node->Attribute;
    if (!checkAttribute(q.mAttributeMask, &attribute)) continue;
    // The filter sees only the candidate, so the item number must be in place before it is asked.
    candidate.mGeometryItem = i;
    candidate.mpAttribute = nullptr;
    if (!askTriangleFilter(p, candidate, nullptr)) continue;
    // The box test comes after the filter, so a filter is also asked about geometries the shape
    // does not touch.
    if (local && !local->isHit(element->GeometryAABB)) continue;
    result |= (this->*fn)(p, geometry, i);
  }
  p->mpCandidate = outerCandidate;
  p->mpNode = outerNode;
  p->mpLocalShape = outerLocal;
  // Folded to 0 or 1: the caller learns that something was hit, not which bits fn returned.
  return result ? 1 : 0;
}

bool sCollision::passSbc(const Sbc* sbc, const Param& q) const {
  if (!sbc || !sbc->mActive || !sbc->mpResource) return false;
  if (q.mExcludeKind == Param::EXCLUDE_SBC && q.mpExclude == sbc) return false;
  // The first half matters when no owner is ignored: without it a mesh with no owner would equal a
  // null mpIgnoreOwner and be dropped from every query.
  if (sbc->mpOwner && sbc->mpOwner == q.mpIgnoreOwner) return false;
  return (q.mTypeMask & sbc->mFilter.mScrType) != 0 && (q.mGroupMask & sbc->mFilter.getScrGroup()) != 0;
}

void sCollision::setCandidateSbc(SbcInfo* c, const Sbc* sbc, const Sbc::Parts* part, u32) const {
  c->reset();
  c->mSbcHandle = c->mSbcIndex = sbc->mHandle;
  // A part with a transform of its own uses that one in place of the mesh's; any other part moves
  // with its mesh.
  const bool own = part && part->hasTransform();
  const cSbcMoveMatrix& move = own ? part->mMove : sbc->mMove;
  c->mTransformed = move.hasMatrix() ? 1 : 0;
  c->mStatic = move.isStatic() ? 1 : 0;
  // Buffer 0 holds the current matrices, 2 the previous ones.
  c->mpMatrix = move.getMatrix(0);
  c->mpInvMatrix = move.getInvMatrix(0);
  c->mpPrevMatrix = move.getMatrix(2);
  c->mpPrevInvMatrix = move.getInvMatrix(2);
  if (part) setCandidatePart(c, sbc, part->mIndex);
}

void sCollision::setCandidatePart(SbcInfo* c, const Sbc* sbc, u32 part) const {
  const rCollision* res = sbc->mpResource;
  c->mPartIndex = part;
  c->mpPartData = &res->getParts()[part];
  // Triangles number their vertices from the start of their part. Shifting the pointer once lets
  // later code index it directly: with vertexFirst = 100, vertex 2 of a triangle is vertex 102 of
  // the mesh.
  c->mpVertices = res->getVertices() + c->mpPartData->vertexFirst;
  // Cleared so that the face and attribute of the previous part cannot be read as belonging to
  // this one.
  c->mpFace = nullptr;
  c->mpAttribute = nullptr;
}

// Fills the local segment and box of a candidate (the world ones moved by
// its inverse matrix, or the world ones) and lets the table adjust them.
void sCollision::beginShape(TraverseParam* p, SbcInfo* c, bool local, KxGeomLineSegment* segment, KxGeomAABB* box) {
  const KxGeometry* shape = p->broadShape();
  const bool isSegment = shape->getType() == KX_GEOM_LINE_SEGMENT;
  const KxMatrix& inv = *c->mpInvMatrix;
  if (isSegment) {
    const KxLineSegment& s = static_cast<const KxGeomLineSegment*>(shape)->mLineSegment;
    segment->mLineSegment = local ? KxLineSegment{inv.transformCoord(s.p0), inv.transformCoord(s.p1)} : s;
  }
  // The box around a turned box is larger than the query. A box of half width 1 turned by 45
  // degrees about z comes out with half width 1.414 on x and y, so the local walk may offer
  // polygons the query does not touch, and the callback has to test exactly.
  box->mAABB = local ? turnedBox(p->mQueryBox.mAABB, inv) : p->mQueryBox.mAABB;
  KxGeometry* given = isSegment ? static_cast<KxGeometry*>(segment) : box;
  // The begin function may write to the shape it is given. The const is cast away for that, so
  // mpSubstituteLocal must point at an object that may be modified.
  if (p->mSubstitute && p->mpSubstituteLocal) given = const_cast<KxGeometry*>(p->mpSubstituteLocal);
  const TraverseCallback& cb = p->callback();
  const BeginFn fn = local ? cb.beginLocal : cb.beginWorld;
  if (fn) (this->*fn)(given, c, p->mpInfo);
  // Points at the caller's stack variables, so it holds only until the calling leaf function
  // returns.
  p->mpLocalShape = isSegment ? static_cast<const KxGeometry*>(segment) : box;
}

bool sCollision::leafSbcWhole(const KxGeometry*, void* object, void* arg) {
  auto* p = static_cast<TraverseParam*>(arg);
  Sbc* sbc = static_cast<Sbc*>(object);
  if (!passSbc(sbc, *p->mpParam)) return false;
  const KxGeometry* shape = p->broadShape();
  p->mpSbc = sbc;
  // The missing candidate tells onSbcPart to build a fresh one for each part. leafSbcObject sets
  // one instead, which all parts of the mesh share.
  p->mpCandidate = nullptr;
  p->mpLocalShape = shape->getType() == KX_GEOM_LINE_SEGMENT ? shape : &p->mQueryBox;
  const s32 r = sbc->mpResource->traverseParts(p->localShape(), this, &sCollision::onSbcPart, p, p->mOneHitEnd != 0,
                                               s32(p->mSlot));
  p->mpSbc = nullptr;
  p->mResult |= u32(r);
  return r != 0;
}

bool sCollision::leafSbcObject(const KxGeometry*, void* object, void* arg) {
  auto* p = static_cast<TraverseParam*>(arg);
  Sbc* sbc = static_cast<Sbc*>(object);
  const Param& q = *p->mpParam;
  if (!passSbc(sbc, q)) return false;
  if (!(q.mTargetFlags & (sbc->mTreeKind == 1 ? Param::QUERY_MOVING : Param::QUERY_STATIC))) return false;
  SbcInfo candidate;
  // No part is named yet; onSbcPart fills in the part fields each time the walk reaches one.
  setCandidateSbc(&candidate, sbc, nullptr, p->mSlot);
  KxGeomLineSegment segment;
  KxGeomAABB box;
  // The shape is moved into mesh space only if the mesh has a matrix; otherwise the world shape is
  // walked and beginWorld is called instead of beginLocal.
  beginShape(p, &candidate, candidate.mTransformed != 0, &segment, &box);
  p->mpSbc = sbc;
  p->mpCandidate = &candidate;
  const s32 r = sbc->mpResource->traverseParts(p->localShape(), this, &sCollision::onSbcPart, p, p->mOneHitEnd != 0,
                                               s32(p->mSlot));
  p->mpSbc = nullptr;
  p->mpCandidate = nullptr;
  p->mResult |= u32(r);
  return r != 0;
}

bool sCollision::leafSbcPart(const KxGeometry* shape, void* object, void* arg) {
  auto* p = static_cast<TraverseParam*>(arg);
  auto* part = static_cast<Sbc::Parts*>(object);
  Sbc* sbc = part ? part->mpSbc : nullptr;
  const Param& q = *p->mpParam;
  if (!sbc || !meshShapeType(shape->getType()) || !passSbc(sbc, q)) return false;
  if (!(q.mTargetFlags & (part->mTreeKind == 1 ? Param::QUERY_MOVING : Param::QUERY_STATIC))) return false;
  if (q.mExcludeKind == Param::EXCLUDE_SBC && q.mpExcludePart == part) return false;
  if (!part->mActive || part->mIndex >= sbc->mpResource->getPartNum()) return false;
  SbcInfo candidate;
  setCandidateSbc(&candidate, sbc, part, p->mSlot);
  KxGeomLineSegment segment;
  KxGeomAABB box;
  // Always takes the local way, so beginLocal is called for a part even when mTransformed is 0.
  beginShape(p, &candidate, true, &segment, &box);
  p->mpSbc = sbc;
  p->mpCandidate = &candidate;
  const s32 r = sbc->mpResource->traversePart(part->mIndex, p->localShape(), this, &sCollision::onPolygon, p,
                                              p->mOneHitEnd != 0, s32(p->mSlot));
  p->mpSbc = nullptr;
  p->mpCandidate = nullptr;
  p->mResult |= u32(r);
  return r != 0;
}

s32 sCollision::onSbcPart(void* arg, u32 part, const GridStamp* stamp) {
  auto* p = static_cast<TraverseParam*>(arg);
  Sbc* sbc = p->mpSbc;
  const rCollision* res = sbc ? sbc->mpResource : nullptr;
  if (!res || part >= res->getPartNum()) return 0;
  const Sbc::Parts* record = sbc->getParts(part);
  if (record) {
    // A part with its own transform is left to leafSbcPart, which uses the part's matrix. Taking
    // it here would test it where the mesh's matrix puts it.
    if (!record->mActive || record->hasTransform()) return 0;
    if (p->mpParam->mExcludeKind == Param::EXCLUDE_SBC && p->mpParam->mpExcludePart == record) return 0;
  }
  if (res->getHeader().rootKind == 2 && stamp) {
    if (GridItemBox* boxes = res->getRootGridBoxes()) {
      // In a grid, a part that lies across several cells comes up once per cell. The first visit
      // leaves the walk's stamp here and later visits end at the comparison. The marks are kept
      // per thread slot and level, so two walks must not use one slot at the same time.
      u32& mark = boxes[part].stampOf(stamp->slot, stamp->level);
      if (mark == stamp->stamp) return 0;
      mark = stamp->stamp;
    }
    // Runs after the mark is set, so a part whose box misses is not tested again from its other
    // cells.
    if (!p->localShape()->isHit(res->getParts()[part].box())) return 0;
  }
  s32 r = 0;
  if (p->mpCandidate) {
    setCandidatePart(p->mpCandidate, sbc, part);
    r = res->traversePart(part, p->localShape(), this, &sCollision::onPolygon, p, p->mOneHitEnd != 0, s32(p->mSlot));
  } else {
    // Only the whole-mesh walk gets here, as it leaves mpCandidate null. It is set back to null
    // below so that the next part takes this branch too.
    SbcInfo candidate;
    setCandidateSbc(&candidate, sbc, nullptr, p->mSlot);
    setCandidatePart(&candidate, sbc, part);
    p->mpCandidate = &candidate;
    if (const BeginFn fn = p->callback().beginWorld) (this->*fn)(nullptr, &candidate, p->mpInfo);
    r = res->traversePart(part, p->localShape(), this, &sCollision::onPolygon, p, p->mOneHitEnd != 0, s32(p->mSlot));
    p->mpCandidate = nullptr;
  }
  return r;
}

s32 sCollision::onPolygon(void* arg, u32 polygon, const GridStamp* stamp) {
  auto* p = static_cast<TraverseParam*>(arg);
  SbcInfo* c = p->mpCandidate;
  const rCollision* res = p->mpSbc ? p->mpSbc->mpResource : nullptr;
  if (!c || !res || !c->mpPartData || polygon >= c->mpPartData->polygonNum) return 0;
  const SbcPolygon& poly = res->getPolygons()[c->mpPartData->polygonFirst + polygon];
  // For a mesh candidate mTriangleIndex is the number of the polygon within its part. The number
  // of the triangle goes into mFaceIndex later, in dispatchPolygon.
  c->mTriangleIndex = polygon;
  c->mpVertices = res->getVertices() + c->mpPartData->vertexFirst;
  // An attribute number outside the table gives null, and checkAttribute then judges the polygon
  // without flags.
  c->mpAttribute = poly.attr < res->getAttributeNum() ? &res->getAttributes()[poly.attr] : nullptr;
  if (!checkPolygon(p, polygon, stamp)) return 0;
  return s32(dispatchPolygon(p, polygon));
}

bool sCollision::checkPolygon(TraverseParam* p, u32 polygon, const GridStamp* stamp) {
  const SbcInfo* c = p->mpCandidate;
  const rCollision* res = p->mpSbc->mpResource;
  const u32* attr = c->mpAttribute ? &c->mpAttribute->flags : nullptr;
  // Stamps and polygon boxes exist only for parts with a grid. Elsewhere the attribute alone
  // decides.
  if (res->getHeader().partKind != 2 || !c->mpPartData->pGridBoxes)
    return checkAttribute(p->mpParam->mAttributeMask, attr);
  GridItemBox& box = c->mpPartData->pGridBoxes[polygon];
  if (stamp && box.stampOf(stamp->slot, stamp->level) == stamp->stamp) return false;
  if (!checkAttribute(p->mpParam->mAttributeMask, attr)) return false;
  // Written only once the attribute has passed. A polygon refused for its attribute stays unmarked
  // and is simply refused again when the next cell offers it.
  if (stamp) box.stampOf(stamp->slot, stamp->level) = stamp->stamp;
  // The polygon boxes are in mesh space and the query box is in world space, so they can be
  // compared only when the mesh has no matrix. For a moved mesh the polygon passes here and the
  // callback decides.
  if (!c->mTransformed) {
    if (p->mSubstitute && p->mpSubstituteLocal) return p->mpSubstituteLocal->isHit(box.box());
    return overlaps(box.box(), p->mQueryBox.mAABB);
  }
  return true;
}

bool sCollision::askTriangleFilter(const TraverseParam* p, const SbcInfo& c, const GridStamp* stamp) const {
  const Param& q = *p->mpParam;
  return !q.mTriangleFilter || q.mTriangleFilter(q.mpFilterOwner, c, q.mpFilterData, stamp, false);
}

u32 sCollision::dispatchPolygon(TraverseParam* p, u32 polygon) {
  SbcInfo* c = p->mpCandidate;
  const rCollision* res = p->mpSbc->mpResource;
  const SbcPolygon& poly = res->getPolygons()[c->mpPartData->polygonFirst + polygon];
  const TraverseCallback& cb = p->callback();
  auto setTriangle = [&](u32 t) {
    c->mFaceIndex = poly.triangle[t];
    c->mpFace = &res->getTriangles()[c->mpPartData->triangleFirst + poly.triangle[t]];
  };
  auto testTriangle = [&](u32 t) -> u32 {
    setTriangle(t);
    return cb.testTriangle ? (this->*cb.testTriangle)(p->mpInfo, c) : 0;
  };
  if (poly.triangle[1] == SbcPolygon::kNoTriangle) {
    setTriangle(0);
    if (!askTriangleFilter(p, *c, nullptr)) return 0;
    return testTriangle(0);
  }
  // One bit for each triangle of the quad that may be tested: 1 for the first, 2 for the second, 3
  // for both. Without a filter both pass unasked.
  u32 bits = 3;
  if (p->mpParam->hasTriangleFilter()) {
    bits = 0;
    setTriangle(0);
    if (askTriangleFilter(p, *c, nullptr)) bits |= 1;
    setTriangle(1);
    if (askTriangleFilter(p, *c, nullptr)) bits |= 2;
  }
  if (bits == 3) {
    if (cb.testPolygon) {
      // Asking the filter left the candidate on triangle 1, so it is put back on triangle 0 before
      // the quad is tested as a whole.
      setTriangle(0);
      return (this->*cb.testPolygon)(p->mpInfo, c);
    }
    // A bitwise or, so that the second triangle is tested even when the first one hits and the
    // bits of both come back.
    return testTriangle(0) | testTriangle(1);
  }
  if (bits == 1) return testTriangle(0);
  if (bits == 2) return testTriangle(1);
  return 0;
}

// ---- height fields ----

u32 sCollision::traverseHeightFields(TraverseParam* p) {
  const Param& q = *p->mpParam;
  const KxGeometry* shape = p->broadShape();
  const KxGeometry* walkShape = shape->getType() == KX_GEOM_LINE_SEGMENT ? shape : &p->mQueryBox;
  u32 result = 0;
  for (u32 i = 0; i < mSbcHeightField.getNum(); ++i) {
    cSbcHeightField::cHeightField* entry = mSbcHeightField.get(s32(i));
    if (!entry || !entry->mActive || !entry->getResource()) continue;
    if (q.mExcludeKind == Param::EXCLUDE_HEIGHT_FIELD && q.mpExclude == entry) continue;
    SbcInfo candidate;
    // The index is what makes this a height-field candidate: recordOf and the geometry getters
    // read -1 as not being a height field.
    candidate.mHeightFieldIndex = s32(i);
    p->mpCandidate = &candidate;
    result |= u32(entry->getResource()->traverse(walkShape, this, &sCollision::onHeightFieldCell, p, s32(p->mSlot)));
    p->mpCandidate = nullptr;
  }
  return result;
}

s32 sCollision::onHeightFieldCell(u32 x, u32 z, u32 cell, void* arg, const GridStamp* stamp) {
  auto* p = static_cast<TraverseParam*>(arg);
  SbcInfo* c = p->mpCandidate;
  c->mCell[SbcInfo::CELL_X] = x;
  c->mCell[SbcInfo::CELL_Z] = z;
  // Stands for the whole cell until a filter or test picks one triangle; testHeightFieldCell then
  // writes 0 or 1 here.
  c->mCell[SbcInfo::CELL_TRIANGLE] = SbcInfo::CELL_BOTH;
  c->mCellRecord = cell;
  if (const BeginFn fn = p->callback().beginWorld) (this->*fn)(nullptr, c, p->mpInfo);
  return s32(testHeightFieldCell(p, stamp));
}

u32 sCollision::testHeightFieldCell(TraverseParam* p, const GridStamp* stamp) {
  SbcInfo* c = p->mpCandidate;
  const cSbcHeightField::cHeightField* entry = mSbcHeightField.get(c->mHeightFieldIndex);
  const rCollisionHeightField* field = entry ? entry->getResource() : nullptr;
  if (!field || c->mCellRecord >= field->getCellNum()) return 0;
  const SbchCell& cell = field->getCells()[c->mCellRecord];
  const TraverseCallback& cb = p->callback();
  const bool filter = p->mpParam->hasTriangleFilter();
  auto attrPasses = [&](u32 t) {
    const u32 index = t ? cell.attr1 : cell.attr0;
    const SbcAttribute* a = index < field->getAttributeNum() ? &field->getAttributes()[index] : nullptr;
    return checkAttribute(p->mpParam->mAttributeMask, a ? &a->flags : nullptr);
  };
  auto askFilter = [&](s32 t) {
    c->mCell[SbcInfo::CELL_TRIANGLE] = u32(t);
    return askTriangleFilter(p, *c, stamp);
  };
  auto testTriangle = [&](s32 t) -> u32 {
    c->mCell[SbcInfo::CELL_TRIANGLE] = u32(t);
    return cb.testTriangle ? (this->*cb.testTriangle)(p->mpInfo, c) : 0;
  };
  const bool present[2] = {cell.present0 != 0, cell.present1 != 0};
  u32 result = 0;
  // In a planar cell the attribute of triangle 0 speaks for both triangles, and testCell may take
  // the cell in a single call.
  if (cell.planar) {
    if (!attrPasses(0)) return 0;
    if (!filter) {
      if (cb.testCell) return (this->*cb.testCell)(p->mpInfo, c);
      for (s32 t = 0; t < 2; ++t)
        if (present[t]) result |= testTriangle(t);
      return result;
    }
    const bool pass[2] = {present[0] && askFilter(0), present[1] && askFilter(1)};
    if (pass[0] && pass[1] && cb.testCell) {
      // The filter calls left the number of a single triangle here. testCell is to see the whole
      // cell, so the value is restored first.
      c->mCell[SbcInfo::CELL_TRIANGLE] = SbcInfo::CELL_BOTH;
      return (this->*cb.testCell)(p->mpInfo, c);
    }
    for (s32 t = 0; t < 2; ++t)
      if (pass[t]) result |= testTriangle(t);
    return result;
  }
  // Outside a planar cell each triangle is judged by its own attribute and filter answer, and
  // testCell is not used. With no filter set, askFilter passes.
  for (s32 t = 0; t < 2; ++t)
    if (present[t] && attrPasses(u32(t)) && askFilter(t)) result |= testTriangle(t);
  return result;
}

// ---- list and hint walks ----

bool sCollision::setCandidate(const HitRecord& r, SbcInfo* out, u32 slot) const {
  // Turns a stored record back into a candidate. Its indices are checked against the data as it is
  // now before anything is read through them, and false means that the record no longer names a
  // usable element. The caller must not use out in that case.
  out->reset();
  if (r.mKind == 2) {
    const cSbcHeightField::cHeightField* entry = mSbcHeightField.get(r.mHeightFieldIndex);
    const rCollisionHeightField* field = entry ? entry->getResource() : nullptr;
    // The triangle may be 0, 1 or -1, where -1 names no single triangle of the cell.
    if (!field || r.mCell >= field->getCellNum() || r.mCellTriangle < -1 || r.mCellTriangle > 1) return false;
    out->mHeightFieldIndex = r.mHeightFieldIndex;
    out->mCell[SbcInfo::CELL_X] = r.mCellX;
    out->mCell[SbcInfo::CELL_Z] = r.mCellZ;
    out->mCell[SbcInfo::CELL_TRIANGLE] = u32(r.mCellTriangle);
    out->mCellRecord = r.mCell;
    return true;
  }
  // Kinds 1 and 3 cannot be rebuilt from indices. retestRecord finds a node again by its unit's
  // id, and a skinned hint goes through retestSkinHint.
  if (r.mKind != 0) return false;
  // The mesh may have gone, or another taken its handle, since the record was made.
  if (r.mSbcIndex < 0 || u32(r.mSbcIndex) >= getSbcNum()) return false;
  const Sbc* sbc = getSbc(r.mSbcIndex);
  const rCollision* res = sbc ? sbc->mpResource : nullptr;
  if (!res || r.mPartIndex >= res->getPartNum()) return false;
  const SbcPart& part = res->getParts()[r.mPartIndex];
  if (r.mPolygonIndex >= part.polygonNum || part.polygonFirst + r.mPolygonIndex >= res->getPolygonNum()) return false;
  const SbcPolygon& poly = res->getPolygons()[part.polygonFirst + r.mPolygonIndex];
  // Another mesh under the same handle can have all these indices in range. Asking that the
  // triangle still belongs to the polygon turns away many such records.
  if (r.mTriangleIndex != poly.triangle[0] && r.mTriangleIndex != poly.triangle[1]) return false;
  if (part.triangleFirst + r.mTriangleIndex >= res->getTriangleNum()) return false;
  setCandidateSbc(out, sbc, sbc->getParts(r.mPartIndex), slot);
  setCandidatePart(out, sbc, r.mPartIndex);
  // The polygon number goes into mTriangleIndex and the triangle number into mFaceIndex, just as
  // onPolygon and dispatchPolygon leave them.
  out->mTriangleIndex = r.mPolygonIndex;
  out->mFaceIndex = r.mTriangleIndex;
  out->mpFace = &res->getTriangles()[part.triangleFirst + r.mTriangleIndex];
  out->mpAttribute = poly.attr < res->getAttributeNum() ? &res->getAttributes()[poly.attr] : nullptr;
  return true;
}

namespace {

// mGeometryId stays 0 here, because a candidate does not hold the id. appendRecord and
// traverseHint fill it in afterwards.
sCollision::HitRecord recordOf(const sCollision::SbcInfo& c) {
  sCollision::HitRecord r{};
  r.mSbcIndex = c.mSbcIndex;
  r.mPartIndex = c.mPartIndex;
  // 1 is a geometry node, 2 a height-field cell, 3 a skinned mesh and 0 a mesh polygon. The first
  // test that matches decides.
  r.mKind = c.mpNode ? 1 : c.mHeightFieldIndex != -1 ? 2 : c.mMeshValid ? 3 : 0;
  // A deformable mesh's own triangle number goes in the list's triangle field.
  r.mPolygonIndex = r.mKind == 3 ? 0 : c.mTriangleIndex;
  r.mTriangleIndex = r.mKind == 3 ? c.mTriangleIndex : c.mFaceIndex;
  r.mpNode = c.mpNode;
  r.mNodeGeometryIndex = c.mGeometryItem;
  r.mHeightFieldIndex = c.mHeightFieldIndex;
  r.mCellX = c.mCell[sCollision::SbcInfo::CELL_X];
  r.mCellZ = c.mCell[sCollision::SbcInfo::CELL_Z];
  r.mCellTriangle = s32(c.mCell[sCollision::SbcInfo::CELL_TRIANGLE]);
  r.mCell = c.mCellRecord;
  return r;
}

}  // namespace

// Puts one remembered element through the walk's callbacks again. previous is the record before it
// in the list and serves to drop repeats, so records of one unit or cell must stand next to each
// other; a hint has no neighbour and passes null. A record that no longer fits the data gives 0.
u32 sCollision::retestRecord(TraverseParam* p, const HitRecord& r, const HitRecord* previous) {
  if (r.mKind == 1) {
    // One unit's geometries follow each other and its node walk offers them all.
    if (previous && previous->mKind == 1 && previous->mGeometryId == r.mGeometryId) return 0;
    const Param& q = *p->mpParam;
    if (!(q.mTargetFlags & Param::QUERY_NODE) || !q.mOptions[Param::OPTION_GEOMETRY] || !p->callback().testNodeGeometry) return 0;
    // The stored node may be gone with its unit: the unit is found again by id.
    const SbcObject::cRegisterInfo* info = mSbcObject.findRegistered(r.mGeometryId);
    Node* node = passGeometryNode(info, q);
    if (!node) return 0;
    const u32 hit = testGeometryNode(p, info, node);
    return hit ? hit | 0x20 : 0;
  }
  SbcInfo candidate;
  if (!setCandidate(r, &candidate, p->mSlot)) return 0;
  const Param& q = *p->mpParam;
  if (r.mKind == 2) {
    // Both triangles of a cell are tested together.
    if (previous && previous->mKind == 2 && previous->mHeightFieldIndex == r.mHeightFieldIndex &&
        previous->mCell == r.mCell)
      return 0;
    // setCandidate has already found this entry and its resource, so the pointer is used without a
    // null test.
    cSbcHeightField::cHeightField* entry = mSbcHeightField.get(r.mHeightFieldIndex);
    if (!entry->mActive || !(q.mTypeMask & entry->mFilter.mScrType) || !(q.mGroupMask & entry->mFilter.getScrGroup()))
      return 0;
    if (q.mExcludeKind == Param::EXCLUDE_HEIGHT_FIELD && q.mpExclude == entry) return 0;
    // The record may name one triangle only. Since the next record of the same cell is skipped,
    // this pass has to cover both.
    candidate.mCell[SbcInfo::CELL_TRIANGLE] = SbcInfo::CELL_BOTH;
    p->mpCandidate = &candidate;
    if (const BeginFn fn = p->callback().beginWorld) (this->*fn)(nullptr, &candidate, p->mpInfo);
    const u32 result = testHeightFieldCell(p, nullptr);
    p->mpCandidate = nullptr;
    return result;
  }
  Sbc* sbc = getSbc(r.mSbcIndex);
  if (!passSbc(sbc, q)) return 0;
  const Sbc::Parts* part = sbc->getParts(r.mPartIndex);
  if (part && (!part->mActive || (q.mExcludeKind == Param::EXCLUDE_SBC && q.mpExcludePart == part))) return 0;
  KxGeomLineSegment segment;
  KxGeomAABB box;
  beginShape(p, &candidate, candidate.mTransformed != 0, &segment, &box);
  // The polygon's world box against the query shape.
  KxVector3 v[3];
  const rCollision* res = sbc->mpResource;
  const SbcPolygon& poly = res->getPolygons()[candidate.mpPartData->polygonFirst + r.mPolygonIndex];
  KxAABB polyBox{};
  for (u32 t = 0; t < 2; ++t) {
    if (poly.triangle[t] == SbcPolygon::kNoTriangle) continue;
    // A copy, so that candidate keeps the recorded triangle while the corners of both triangles
    // are gathered.
    SbcInfo corner = candidate;
    corner.mpFace = &res->getTriangles()[candidate.mpPartData->triangleFirst + poly.triangle[t]];
    getCandidateWorldVertices(corner, v);
    // Triangle 0 seeds the box. Growing the zero-filled box directly would stretch it to the world
    // origin: a polygon at x = 50 to 51 would get a box from 0 to 51.
    if (t == 0) polyBox = pointBox(v[0]);
    for (const KxVector3& x : v) grow(&polyBox, x);
  }
  if (!p->broadShape()->isHit(polyBox)) return 0;
  p->mpSbc = sbc;
  p->mpCandidate = &candidate;
  // No stamp is passed: a single polygon has no repeats to catch, and a mark left by another walk
  // cannot hide it.
  const u32 result = u32(onPolygon(p, r.mPolygonIndex, nullptr));
  p->mpSbc = nullptr;
  p->mpCandidate = nullptr;
  return result;
}

u32 sCollision::traverseList(const KxGeometry* shape, TraverseParam* p) {
  if (!shape || !p || !p->mpParam) return 0;
  const HitList* list = p->mpList;
  // A list that overflowed lacks some candidates, so it cannot stand in for the world and a full
  // walk is made. This is settled before beginWalk, as traverseAll does its own.
  if (!list || list->mOverflow) return traverseAll(shape, p);
  beginWalk(this, shape, p);
  const SlotLock lock{p->mSlot};
  u32 result = 0;
  const HitRecord* previous = nullptr;
  for (u32 i = 0; i < list->mNum; ++i) {
    HitRecord record;
    std::memcpy(&record, list->mpRecord + i * kHitRecordSize, sizeof record);
    result |= retestRecord(p, record, previous);
    previous = reinterpret_cast<const HitRecord*>(list->mpRecord + i * kHitRecordSize);
  }
  return result;
}

u32 sCollision::traverseHint(const KxGeometry* shape, TraverseParam* p) {
  if (!shape || !p || !p->mpParam) return 0;
  if (!p->mpHint) return traverseAll(shape, p);
  beginWalk(this, shape, p);
  const SlotLock lock{p->mSlot};
  if (p->mpHint->isSkinned()) {
    if (const u32 result = retestSkinHint(p, *p->mpHint)) return result;
    return traverseAll(shape, p);
  }
  HitRecord record = recordOf(*p->mpHint);
  // retestRecord looks a node's unit up by id, and recordOf left that id at 0.
  if (record.mKind == 1) record.mGeometryId = getHintGeometryId(*p->mpHint);
  // If the hinted element still hits, the world is not walked at all. The caller thus gets a hit,
  // but not necessarily the nearest one.
  if (const u32 result = retestRecord(p, record, nullptr)) return result;
  return traverseAll(shape, p);
}

// The hinted unit may be gone: its address is compared, never read, until
// the registry names a registered unit there that still has the hinted node.
u32 sCollision::getHintGeometryId(const SbcInfo& hint) const {
  const SbcObject::cRegisterInfo* info = mSbcObject.findRegistered(hint.mpGeometry);
  return info && info->mpUnit->getNode() == hint.mpNode ? info->mId : 0;
}

// The hinted unit may have been released, or another placed at its
// address, since: it must still be registered and hold the hinted triangle.
u32 sCollision::retestSkinHint(TraverseParam* p, const SbcInfo& hint) {
  const auto* unit = static_cast<const uDynamicSbc*>(hint.mpMesh);
  bool registered = false;
  // Nothing behind unit may be read until this loop has found it in the registry, which is why
  // passSkinMesh is called only afterwards.
  for (u32 i = 0; unit && i < mSbcSkinMesh.getRegisterNum() && !registered; ++i) {
    const cSbcSkinMesh::cRegisterInfo* info = mSbcSkinMesh.getRegisterInfo(i);
    registered = info && info->getUnit() == unit;
  }
  if (!registered || !passSkinMesh(unit, *p->mpParam)) return 0;
  const uDynamicSbc::PartNode* node = unit->getPartNode(hint.mPartIndex);
  if (!node || node->id >= uDynamicSbc::PARTS_ACTIVE_NUM || !unit->mFlgPartsActive[node->id]) return 0;
  if (hint.mMeshSubIndex >= node->subNum || hint.mMeshSubIndex >= 2) return 0;
  const uDynamicSbc::SubNode& sub = node->sub[hint.mMeshSubIndex];
  const rDynamicSbc::Group* group = unit->getStaticData()->getGroup(sub.partIndex);
  if (!sub.built || !group || sub.first + sub.triangleNum > group->triangleNum) return 0;
  bool held = false;
  // The hint keeps a triangle number of the whole mesh, while the sub node owns a run of the
  // group's list. With first = 40 and triangleNum = 8, entries 40 to 47 are searched for it.
  for (u32 i = 0; i < sub.triangleNum && !held; ++i) held = group->pTriangle[sub.first + i] == hint.mTriangleIndex;
  if (!held || hint.mTriangleIndex >= unit->getStaticData()->getTriangleNum()) return 0;
  SbcInfo candidate;
  candidate.reset();
  candidate.mpMesh = const_cast<uDynamicSbc*>(unit);
  candidate.mMeshValid = 1;
  candidate.mPartIndex = hint.mPartIndex;
  candidate.mMeshSubIndex = hint.mMeshSubIndex;
  candidate.mTriangleIndex = hint.mTriangleIndex;
  candidate.mpMatrix = candidate.mpInvMatrix = &KxMatrix::IDENTITY;
  candidate.mpPrevMatrix = candidate.mpPrevInvMatrix = &KxMatrix::IDENTITY;
  p->mSkinSubMesh = hint.mPartIndex;
  p->mSkinPart = hint.mMeshSubIndex;
  p->mpCandidate = &candidate;
  const TraverseCallback& cb = p->callback();
  if (const BeginFn fn = cb.beginWorld) (this->*fn)(nullptr, &candidate, p->mpInfo);
  u32 result = 0;
  if (checkAttribute(p->mpParam->mAttributeMask, nullptr) && askTriangleFilter(p, candidate, nullptr) &&
      cb.testTriangle)
    result = (this->*cb.testTriangle)(p->mpInfo, &candidate);
  p->mpCandidate = nullptr;
  return result;
}

// ---- candidate gathering ----

u32 sCollision::collectCandidates(const KxGeometry* shape, HitList* list, const Param& param) {
  if (!list) return 0;
  // The old records are given back before the shape is looked at, so a null or unsupported shape
  // does not leave the previous query's list behind.
  releaseHitList(list);
  if (!shape) return 0;
  const u32 type = shape->getType();
  if (type != KX_GEOM_LINE_SEGMENT && type != KX_GEOM_SPHERE && type != KX_GEOM_CAPSULE && type != KX_GEOM_AABB &&
      type != KX_GEOM_OBB)
    return 0;
  ScrCollisionInfoPreTraverse info;
  info.mpList = list;
  info.mpWorldShape = shape;
  TraverseParam p;
  p.mpSystem = this;
  p.mpInfo = &info;
  p.mpParam = &param;
  TraverseCallback& cb = p.mCallback[0];
  // No testPolygon is set, so a quad arrives as two separate triangles; appendRecord folds them
  // into one record.
  cb.testTriangle = &sCollision::collectTriangle;
  cb.beginLocal = &sCollision::collectBeginLocal;
  cb.beginWorld = &sCollision::collectBeginWorld;
  cb.testNodeGeometry = &sCollision::collectNode;
  traverseAll(shape, &p);
  // After an overflow this counts only the records that found room. mOverflow tells traverseList
  // not to rely on them.
  return list->mNum;
}

u32 sCollision::collectTriangle(ScrCollisionInfo* base, SbcInfo* c) {
  auto* info = static_cast<ScrCollisionInfoPreTraverse*>(base);
  // After an overflow the walk itself runs on, but nothing more is added.
  if (!info->mpList || info->mpList->mOverflow) return 0;
  // A list record names a mesh triangle or a cell; it has no form for a skinned one.
  if (c->isSkinned()) return 0;
  KxVector3 v[3];
  if (!getCandidateWorldVertices(*c, v)) return 0;
  // The trees were walked with a segment or a box, often an enlarged one. This tests the real
  // shape against the triangle in world space.
  if (!info->mpWorldShape->isHit(KxTriangle{v[0], v[1], v[2]})) return 0;
  return appendRecord(info, *c, true) ? 1 : 0;
}

// Returns true only when a record was added. A second triangle merged into its quad and a pool
// with no room both give false, but only the latter sets mOverflow.
bool sCollision::appendRecord(ScrCollisionInfoPreTraverse* info, const SbcInfo& c, bool mergeQuad, u32 geometryId) {
  HitList* list = info->mpList;
  HitRecord record = recordOf(c);
  record.mGeometryId = geometryId;
  // Looking at the last record alone is enough, because the two triangles of a quad are tested
  // directly after each other.
  if (mergeQuad && record.mKind == 0 && list->mNum > 0) {
    HitRecord last;
    std::memcpy(&last, list->mpRecord + (list->mNum - 1) * kHitRecordSize, sizeof last);
    // Both triangles of a quad give one record.
    if (last.mKind == 0 && last.mSbcIndex == record.mSbcIndex && last.mPartIndex == record.mPartIndex &&
        last.mPolygonIndex == record.mPolygonIndex)
      return false;
  }
  // Room is made before anything is written. The call can move the list to another run, so
  // mpRecord must be read again after it.
  if (!growHitList(list, list->mNum * kHitRecordSize)) {
    list->mOverflow = 1;
    return false;
  }
  std::memcpy(list->mpRecord + list->mNum * kHitRecordSize, &record, sizeof record);
  ++list->mNum;
  return true;
}

void sCollision::collectBeginLocal(KxGeometry* local, SbcInfo* c, ScrCollisionInfo* info) {
  if (!local || !info || !info->mpWorldShape) return;
  if (local->getType() == KX_GEOM_AABB) {
    // The world box's bounding sphere in local space, as a cube.
    KxAABB world;
    info->mpWorldShape->getAABB(&world);
    // A sphere keeps its size however it is turned, so for a matrix that only turns and moves just
    // the centre needs transforming. A world box from (0, 0, 0) to (2, 2, 2) has centre (1, 1, 1)
    // and r = 1.732, which gives a local cube with sides of 3.46.
    const KxVector3 centre = (world.minpos + world.maxpos) * 0.5f;
    const f32 r = ((world.maxpos - world.minpos) * 0.5f).length();
    const KxVector3 local0 = c->mpInvMatrix->transformCoord(centre);
    static_cast<KxGeomAABB*>(local)->mAABB = {local0 - KxVector3{r, r, r}, local0 + KxVector3{r, r, r}};
  }
}

void sCollision::collectBeginWorld(KxGeometry* local, SbcInfo*, ScrCollisionInfo* info) {
  if (local && info && info->mpWorldShape && local->getType() == KX_GEOM_AABB)
    info->mpWorldShape->getAABB(&static_cast<KxGeomAABB*>(local)->mAABB);
}

u32 sCollision::collectNode(const KxGeometry*, TraverseParam* p, Node* node) {
  return traverseNodeGeometries(node, p, &sCollision::collectGeometry);
}

// A node geometry is a candidate when its box and the shape's box overlap.
u32 sCollision::collectGeometry(TraverseParam* p, const KxGeometry* geometry, u32 index) {
  auto* info = static_cast<ScrCollisionInfoPreTraverse*>(p->mpInfo);
  if (!info || !info->mpList || info->mpList->mOverflow || !geometry || !p->mpCandidate) return 0;
  KxAABB world, own;
  info->mpWorldShape->getAABB(&world);
  geometry->getAABB(&own);
  if (!overlaps(world, own)) return 0;
  p->mpCandidate->mGeometryItem = index;
  // Each geometry of a node keeps its own record, so merging is off. The unit's id goes along
  // because retestRecord finds the node through it.
  return appendRecord(info, *p->mpCandidate, false, p->mGeometryId) ? 1 : 0;
}

// ---- the candidate-list pool ----

u8* sCollision::allocHitListRun(u32 bytes) {
  // First-fit search over a table with one entry per block. Only the first entry of a run counts:
  // its mBlockNum is the length of the run and the step to the next one. Returns null when no run
  // is long enough or the pool has not been set up.
  HitListPool& pool = mHitListPool;
  nativeMutexLock(&mHitListMutex);
  u8* result = nullptr;
  if (pool.mpTable && pool.mBlockSize) {
    HitListPool::Run* t = pool.mpTable;
    const u32 n = pool.mBlockNum;
    // Rounds up and leaves at least one byte over. With blocks of 1024 bytes, 1000 bytes take one
    // block and exactly 1024 take two.
    const u32 k = bytes / pool.mBlockSize + 1;
    u32 i = 0;
    // A length of 0 would leave i where it is, so such an entry ends the search.
    while (i < n && t[i].mBlockNum) {
      HitListPool::Run& run = t[i];
      if (run.mInUse) {
        i += run.mBlockNum;
        continue;
      }
      // Joins the free runs that follow until this one is long enough. freeRun joins only a single
      // neighbour, so several free runs can lie side by side.
      while (run.mBlockNum < k) {
        const u32 j = i + run.mBlockNum;
        if (j >= n || t[j].mInUse || !t[j].mBlockNum) break;
        run.mBlockNum += t[j].mBlockNum;
      }
      if (run.mBlockNum >= k) {
        // The surplus becomes a free run with its own entry: taking 3 blocks from a free run of 10
        // at i leaves 7 at i + 3. Without that entry the next search would step onto a stale one.
        if (run.mBlockNum > k) t[i + k] = {run.mBlockNum - k, 0, 0};
        run.mBlockNum = k;
        run.mInUse = 1;
        // Lies between 1 and mBlockSize, so the block size has to fit in 16 bits.
        run.mFreeBytes = u16(k * pool.mBlockSize - bytes);
        result = pool.mpRegion + u64(i) * pool.mBlockSize;
        break;
      }
      i += run.mBlockNum;
    }
  }
  nativeMutexUnlock(&mHitListMutex);
  return result;
}

// index must be the first block of a run, and growHitList holds mHitListMutex while calling this.
// Only the run behind is joined; a free run in front absorbs this one later, during a search in
// allocHitListRun.
void sCollision::freeRun(u32 index) {
  HitListPool& pool = mHitListPool;
  HitListPool::Run& run = pool.mpTable[index];
  run.mInUse = 0;
  run.mFreeBytes = 0;
  const u32 next = index + run.mBlockNum;
  if (next < pool.mBlockNum && !pool.mpTable[next].mInUse && pool.mpTable[next].mBlockNum)
    run.mBlockNum += pool.mpTable[next].mBlockNum;
}

// used is the number of bytes filled before the new record. After true, recordSize bytes may be
// written at mpRecord + used, and mpRecord may have changed. After false the list still has its
// old records.
bool sCollision::growHitList(HitList* list, u32 used, u32 recordSize) {
  if (!list) return false;
  if (!list->mpRecord) {
    u8* run = allocHitListRun(used + recordSize);
    if (!run) return false;
    list->mpRecord = run;
    return true;
  }
  HitListPool& pool = mHitListPool;
  // Only an address inside the pool's region has an entry in the table; any other list cannot be
  // grown here.
  if (!pool.mpTable || list->mpRecord < pool.mpRegion || list->mpRecord >= pool.mpRegion + pool.mRegionSize)
    return false;
  // mpRecord is the start of a run, so the division gives its table entry: offset 3072 with blocks
  // of 1024 bytes is entry 3.
  const u32 index = u32(list->mpRecord - pool.mpRegion) / pool.mBlockSize;
  if (index >= pool.mBlockNum) return false;
  nativeMutexLock(&mHitListMutex);
  HitListPool::Run* t = pool.mpTable;
  bool ok = true;
  // The spare bytes at the end of the run go first. With blocks of 1024 bytes and records of 64,
  // the first record leaves 960 bytes, fifteen more bring that to 0, and the seventeenth needs a
  // new run.
  if (t[index].mFreeBytes >= recordSize) {
    t[index].mFreeBytes = u16(t[index].mFreeBytes - recordSize);
  } else if (u8* fresh = allocHitListRun(used + recordSize)) {
    const u32 at = u32(fresh - pool.mpRegion) / pool.mBlockSize;
    if (at == index + t[index].mBlockNum) {
      // Right behind: the run grows in place over both.
      const u32 total = t[index].mBlockNum + t[at].mBlockNum;
      const u32 k = (used + recordSize) / pool.mBlockSize + 1;
      // The new run was sized for the whole list, so together with the old one there is usually
      // too much. An old run of 1 block and a new one of 2 make 3; if k is 2, the last block is
      // given back below.
      t[index].mBlockNum = k;
      t[index].mFreeBytes = u16(k * pool.mBlockSize - (used + recordSize));
      if (total > k) {
        t[index + k] = {total - k, 0, 0};
        freeRun(index + k);
      }
    } else {
      // Only the bytes in use hold records. The old run is given up after the copy, and the
      // pointer moves last.
      std::memcpy(fresh, list->mpRecord, used);
      freeRun(index);
      list->mpRecord = fresh;
    }
  } else {
    ok = false;
  }
  nativeMutexUnlock(&mHitListMutex);
  return ok;
}

// ---- per-triangle sphere tests ----

bool sCollision::sweepSphereTriangle(const KxSphere& s, const KxVector3& m, const KxTriangle& tri, const KxVector3& n,
                                     u8* edge, KxGeomContact* contact, u32 sides, u32) {
  const KxVector3 q{s.x, s.y, s.z};
  // A triangle is hit from its front only. With r = 1, a centre 1.5 behind the plane gives -1.5 <
  // -1 and is dropped, while one 0.5 behind still goes on.
  if (n.dot(q - tri.p0) < -s.r) return false;
  KxGeomContact local;
  KxGeomContact* rec = contact ? contact : &local;
  // m is squared here, so a motion shorter than about 0.032 counts as standing still. It becomes a
  // plain overlap test with a travel of 0.
  if (m.dot(m) < 0.001f) {
    KxGeomContact onTriangle;
    if (!isHitTriangleSphereContact(tri, s, &onTriangle, rec)) return false;
    rec->mTravel = 0;
  } else {
    // Moving along the normal means leaving the front side, so nothing can be struck.
    if (n.dot(m) > 0) return false;
    if (!sweepSphereMeshTriangle(s, tri, n, m, rec, sides & 1, sides & 2, sides & 4)) return false;
  }
  // A contact on the face has a normal opposite to n, and the sum vanishes: (0, 1, 0) + (0, -1, 0)
  // = 0 sets edge to 0. A tilted normal, as at an edge or corner, leaves a remainder and sets 1.
  const KxVector3 d = n + rec->mNormal;
  if (edge) *edge = d.dot(d) >= kEpsilon ? 1 : 0;
  return true;
}

bool sCollision::sweepCapsuleTriangle(const KxCapsule& capsule, const KxTriangle& tri, const KxVector3& n,
                                      const KxVector3& m, f32* distance, KxGeomContact* contact, u8* flag,
                                      f32 bestFraction, u32 options) {
  KxGeomContact local;
  KxGeomContact* rec = contact ? contact : &local;
  const f32 lengthSq = m.dot(m);
  if (isHitTriangleCapsule(tri, capsule)) {
    KxGeomContact onTriangle;
    // When the shapes overlap but no contact can be built, control falls through to the sweep,
    // which still needs some motion.
    if (isHitTriangleCapsuleContact(tri, capsule, &onTriangle, rec)) {
      if (distance) *distance = 0;
      return true;
    }
  } else if (lengthSq >= kEpsilon && n.dot(m * (1.0f / std::sqrt(lengthSq))) > 0) {
    return false;
  }
  if (lengthSq < kEpsilon) return false;
  // The capsule's first contact along the motion, then a sphere on its axis
  // at the point nearest the triangle gives the contact itself.
  KxGeomTriangle a;
  a.mTriangle = tri;
  a.setMargin(0.001f);
  KxGeomCapsule b;
  b.mCapsule = capsule;
  b.setMargin(0.001f);
  const KxCollisionGjk gjk(64, 0.001f, 0.001f, 0.001f);
  KxGjkPair pair{&a, &b, {}, {}};
  KxGjkSimplex simplex;
  simplex.reset(0.001f);
  KxGeomContact castA, castB;
  if (!gjk.castConvex(pair, m, simplex, &castA, &castB)) return false;
  // m is not normalised and mTravel is used as a fraction of it: m = (4, 0, 0) with 0.25 moves the
  // axis by (1, 0, 0).
  const KxVector3 shift = m * castB.mTravel;
  f32 along = 0;
  getDistSqTriangleSegment(tri, {capsule.p0 + shift, capsule.p1 + shift}, &along);
  // along was measured on the moved axis, but the point is taken at the same place on the axis
  // before the motion, because the sphere sweep below covers the whole of m again.
  const KxVector3 axis = nCollisionMath::pointAlong(capsule.p0, capsule.p1, along);
  const KxSphere sphere{axis.x, axis.y, axis.z, capsule.r};
  if (!sweepSphereMeshTriangle(sphere, tri, n, m, rec, options & 1, options & 2, options & 4)) return false;
  const f32 fraction = rec->mTravel / std::sqrt(lengthSq);
  // A hit as far away as the best one still passes; only a farther one is refused. rec has been
  // written by then, so contact means nothing when false is returned.
  if (fraction > bestFraction) return false;
  if (distance) *distance = fraction;
  const KxVector3 d = n + rec->mNormal;
  // Here 1 means a contact on the face, the reverse of edge in sweepSphereTriangle.
  if (flag) *flag = d.dot(d) < kEpsilon ? 1 : 0;
  return true;
}

namespace {

// Inside the triangle a, b, c (the barycentric test of the segment cast).
bool insideTriangle(const KxVector3& a, const KxVector3& b, const KxVector3& c, const KxVector3& p) {
  const KxVector3 e1 = c - a, e2 = b - a, w = p - a;
  const f32 e11 = e1.dot(e1), e22 = e2.dot(e2), e12 = e2.dot(e1);
  // u and v are the barycentric weights times the common denominator, which avoids a division. For
  // a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) and p = (0.25, 0.25, 0) both are 0.25, and their
  // sum 0.5 is within the limit 1. Points on the border count as inside.
  const f32 u = e11 * e2.dot(w) - e12 * e1.dot(w);
  const f32 v = e22 * e1.dot(w) - e12 * e2.dot(w);
  return u >= 0 && v >= 0 && u + v <= e22 * e11 - e12 * e12;
}

}  // namespace

// Treats the one or two triangles of the candidate's polygon as a single face. No matrix is
// applied, so sphere, offset and m must be in the space of the candidate's vertices. On a hit the
// candidate's face fields name the struck triangle; some misses change them as well.
bool sCollision::sweepSpherePolygon(SbcInfo* c, const KxVector3& offset, const KxVector3& m, const KxSphere& sphere,
                                    const Param*, KxGeomContact* contact, u8* flag, KxTriangle* hitTriangle,
                                    f32* distance) const {
  if (!c || !c->mpPartData || !c->mpVertices || !c->isMesh()) return false;
  const Sbc* sbc = getSbc(c->mSbcIndex);
  const rCollision* res = sbc ? sbc->mpResource : nullptr;
  if (!res || c->mTriangleIndex >= c->mpPartData->polygonNum) return false;
  const SbcPolygon& poly = res->getPolygons()[c->mpPartData->polygonFirst + c->mTriangleIndex];
  const SbcTriangle* tris[2] = {&res->getTriangles()[c->mpPartData->triangleFirst + poly.triangle[0]],
                                poly.triangle[1] == SbcPolygon::kNoTriangle
                                    ? nullptr
                                    : &res->getTriangles()[c->mpPartData->triangleFirst + poly.triangle[1]]};
  auto vertex = [&](const SbcTriangle* t, u32 i) {
    const f32* p = c->mpVertices[t->vertex[i % 3]].pos;
    return KxVector3{p[0], p[1], p[2]};
  };
  auto triangleOf = [&](u32 t) { return KxTriangle{vertex(tris[t], 0), vertex(tris[t], 1), vertex(tris[t], 2)}; };
  auto choose = [&](u32 t) {
    c->mFaceIndex = poly.triangle[t];
    c->mpFace = tris[t];
  };
  // The normal of the first triangle stands for the whole polygon, so both triangles are handled
  // as lying in one plane.
  const KxVector3 n{tris[0]->normal[0], tris[0]->normal[1], tris[0]->normal[2]};
  const KxVector3 v0 = vertex(tris[0], 0);
  const f32 d = -n.dot(v0);
  const f32 lengthSq = m.dot(m);
  const bool moving = lengthSq >= 0.001f;
  if (moving && n.dot(m * (1.0f / std::sqrt(lengthSq))) > 0) return false;
  const KxVector3 q = KxVector3{sphere.x, sphere.y, sphere.z} + offset;
  const f32 r = sphere.r;
  // The signed distance from the plane to the centre. For a floor at y = 2 with n = (0, 1, 0), d
  // is -2 and a centre at y = 5 gives 3.
  const f32 side = n.dot(q) + d;
  if (side < -r) return false;
  // This is the distance from the plane at the start, not the travel. It is also written when a
  // later test ends in a miss.
  if (distance) *distance = side;
  KxGeomContact local;
  KxGeomContact* rec = contact ? contact : &local;
  const KxSphere moved{q.x, q.y, q.z, r};
  // The corners Q0 Q1 Q2 of the first triangle and Q3 of the second.
  const KxVector3 q0 = vertex(tris[0], poly.corner[0]), q1 = vertex(tris[0], poly.corner[1]),
                  q2 = vertex(tris[0], poly.corner[2]);
  // Corners 0 and 1 are the ends of the edge both triangles share, and q3 is the second triangle's
  // own corner. Without a second triangle q3 only needs some value, as each use of it is guarded
  // by tris[1].
  const KxVector3 q3 = tris[1] ? vertex(tris[1], poly.corner[3]) : q2;
  u32 hit = 0;
  if (moving) {
    f32 travel = 0;
    KxGeomContact onPlane;
    if (!castSpherePlane(moved, {n.x, n.y, n.z, d}, m, &travel, rec, &onPlane)) return false;
    // The point where the sphere meets the plane. The tests below find out whether it lies in the
    // polygon or past one of its edges.
    const KxVector3 p = rec->mPos;
    u8 result = 0;
    if (insideTriangle(q0, q1, q2, p)) {
      choose(0);
    } else if (tris[1] && insideTriangle(q0, q1, q3, p)) {
      choose(1);
      hit = 1;
    } else {
      // Beyond an edge: the triangle on the point's side of the shared edge.
      hit = tris[1] && (q1 - q0).cross(p - q0).dot(n) * (q1 - q0).cross(q2 - q0).dot(n) < 0 ? 1 : 0;
      choose(hit);
      const KxTriangle t = triangleOf(hit);
      const KxVector3 corner[3] = {t.p0, t.p1, t.p2};
      u32 edge = 0;
      for (; edge < 3; ++edge) {
        const KxVector3 a = corner[edge], b = corner[(edge + 1) % 3];
        if ((b - a).cross(p - a).dot(n) < 0) break;
      }
      // Rounding can make this loop find p inside although insideTriangle said otherwise; edge 0
      // is then taken, so that the index stays in range.
      if (edge == 3) edge = 0;
      const KxVector3 a = corner[edge], b = corner[(edge + 1) % 3];
      const u8 byte = tris[hit]->edge[edge];
      // An edge with byte 0 or with the active bit can be struck by the side of the sphere. Any
      // other edge gets no contact of its own and only extends the face by a small margin.
      if (byte == 0 || (byte & SbcTriangle::kEdgeActive) || !c->mpPartData) {
        f32 t01 = 0;
        KxGeomContact onPath, onEdge;
        // Sweeping a sphere against an edge equals casting the path of its centre against a
        // capsule of radius r around that edge. t01 is a fraction of the path and becomes a length
        // two lines below.
        if (!getHitSegmentCapsule({q, q + m}, {a, b, r}, &t01, &onPath, &onEdge)) return false;
        *rec = onPath;
        rec->mTravel = t01 * std::sqrt(lengthSq);
        const KxVector3 k = n + rec->mNormal;
        result = k.dot(k) < kEpsilon ? 1 : 0;
        // The hit found is on the path of the centre, so a step of r along the normal leads to the
        // contact point.
        rec->mPos = onPath.mPos + rec->mNormal * r;
      } else {
        const KxVector3 e = b - a;
        const f32 ee = e.dot(e);
        // Clamped so that the nearest point stays on the edge. An edge of zero length gives 0
        // instead of a division by zero.
        const f32 u = ee > 0 ? std::fmin(1.0f, std::fmax(0.0f, (p - a).dot(e) / ee)) : 0;
        const KxVector3 w = p - (a + e * u);
        // The plane contact already in rec stands if p is within about 0.032 of the edge, since
        // the limit applies to the square. Farther out the polygon is missed.
        if (w.dot(w) > 0.001f) return false;
      }
    }
    if (flag) *flag = result;
  } else {
    // With no motion the centre is dropped onto the plane to choose the triangle and the flag.
    // Whether there is a hit is left to the sphere test below.
    const KxVector3 projected = q - n * side;
    u32 which = 0;
    u8 result = 0;
    if (!insideTriangle(q0, q1, q2, projected)) {
      result = 1;
      // The product is negative when the point and q2 lie on different sides of the shared edge.
      // With n along z, q0 = (0, 0), q1 = (1, 0), q2 = (0, 1) and the point at (0.5, -1), the
      // factors are -1 and 1, so the second triangle is taken.
      if (tris[1] && (q1 - q0).cross(projected - q0).dot(n) * (q1 - q0).cross(q2 - q0).dot(n) < 0) which = 1;
    }
    KxGeomContact onTriangle;
    if (!isHitTriangleSphereContact(triangleOf(which), moved, &onTriangle, rec)) return false;
    rec->mTravel = 0;
    choose(which);
    hit = which;
    if (flag) *flag = result;
  }
  if (hitTriangle) *hitTriangle = triangleOf(hit);
  return true;
}

// ---- scratch shapes ----

KxGeometry* sCollision::getScratchShape(const KxGeometry* shape, u32 level, const KxVector3& o) {
  // Returns a copy of the shape moved by o, kept in the scratch store of the thread's slot. A
  // later call with the same level and shape type overwrites it, so shapes needed side by side
  // must use different levels. An unsupported type or level gives null.
  if (!shape || level >= kScratchLevelNum) return nullptr;
  const u32 slot = getThreadSlot() % kThreadSlotNum;
  switch (shape->getType()) {
    case KX_GEOM_LINE_SEGMENT: {
      KxGeomLineSegment* s = getScratchSegment(slot, level);
      s->mLineSegment = static_cast<const KxGeomLineSegment*>(shape)->mLineSegment;
      s->mLineSegment.p0 = s->mLineSegment.p0 + o;
      s->mLineSegment.p1 = s->mLineSegment.p1 + o;
      return s;
    }
    case KX_GEOM_SPHERE: {
      KxGeomSphere* s = getScratchSphere(slot, level);
      s->mSphere = static_cast<const KxGeomSphere*>(shape)->mSphere;
      s->mSphere.x += o.x;
      s->mSphere.y += o.y;
      s->mSphere.z += o.z;
      return s;
    }
    case KX_GEOM_CAPSULE: {
      KxGeomCapsule* s = getScratchCapsule(slot, level);
      s->mCapsule = static_cast<const KxGeomCapsule*>(shape)->mCapsule;
      s->mCapsule.p0 = s->mCapsule.p0 + o;
      s->mCapsule.p1 = s->mCapsule.p1 + o;
      return s;
    }
    case KX_GEOM_AABB: {
      KxGeomAABB* s = getScratchAABB(slot, level);
      s->mAABB = static_cast<const KxGeomAABB*>(shape)->mAABB;
      s->mAABB.minpos = s->mAABB.minpos + o;
      s->mAABB.maxpos = s->mAABB.maxpos + o;
      return s;
    }
    case KX_GEOM_OBB: {
      KxGeomOBB* s = getScratchOBB(slot, level);
      s->mOBB = static_cast<const KxGeomOBB*>(shape)->mOBB;
      // Row 3 of the box's matrix holds its position, so adding there moves the box without
      // turning it.
      s->mOBB.coord.m[3][0] += o.x;
      s->mOBB.coord.m[3][1] += o.y;
      s->mOBB.coord.m[3][2] += o.z;
      return s;
    }
    case KX_GEOM_TRIANGLE: {
      KxGeomTriangle* s = getScratchTriangle(slot, level);
      s->mTriangle = static_cast<const KxGeomTriangle*>(shape)->mTriangle;
      s->mTriangle.p0 = s->mTriangle.p0 + o;
      s->mTriangle.p1 = s->mTriangle.p1 + o;
      s->mTriangle.p2 = s->mTriangle.p2 + o;
      return s;
    }
    default: return nullptr;
  }
}

KxGeomAABB* sCollision::getSweepBox(const ScrCollisionInfo* sweep, u32 level, bool useProbe) {
  if (!sweep || !sweep->mpWorldShape || level >= kScratchLevelNum) return nullptr;
  const KxVector3& m = sweep->mWorldVector;
  KxAABB box;
  switch (sweep->mpWorldShape->getType()) {
    case KX_GEOM_AABB: {
      const KxAABB& b = static_cast<const KxGeomAABB*>(sweep->mpWorldShape)->mAABB;
      // The box does not turn on its way, so its start and its two moved corners cover the whole
      // sweep. A box from x = 0 to 1 with m.x = 3 gives 0 to 4, and with m.x = -3 it gives -3 to
      // 1.
      box = b;
      grow(&box, b.minpos + m);
      grow(&box, b.maxpos + m);
      break;
    }
    case KX_GEOM_SPHERE: {
      const KxSphere& s = static_cast<const KxGeomSphere*>(sweep->mpWorldShape)->mSphere;
      box = pointBox({s.x, s.y, s.z});
      grow(&box, KxVector3{s.x, s.y, s.z} + m);
      // A skin beyond the radius, so a triangle the sphere grazes stays a candidate.
      const f32 r = s.r + 0.01f;
      box.minpos = box.minpos - KxVector3{r, r, r};
      box.maxpos = box.maxpos + KxVector3{r, r, r};
      break;
    }
    case KX_GEOM_CAPSULE: {
      const KxCapsule& c = static_cast<const KxGeomCapsule*>(sweep->mpWorldShape)->mCapsule;
      // The four ends of the axis before and after the motion enclose its sweep; the radius is
      // added once at the end on all sides.
      box = pointBox(c.p0);
      grow(&box, c.p1);
      grow(&box, c.p0 + m);
      grow(&box, c.p1 + m);
      const f32 r = c.r + 0.001f;
      box.minpos = box.minpos - KxVector3{r, r, r};
      box.maxpos = box.maxpos + KxVector3{r, r, r};
      break;
    }
    default: return nullptr;
  }
  if (useProbe && sweep->mpParam && sweep->mpParam->hasProbeSegment()) {
    // The probe segment is part of the same query, so the box has to reach it too, or triangles
    // only the probe touches would not be gathered.
    grow(&box, sweep->mpParam->mSegment.p0);
    grow(&box, sweep->mpParam->mSegment.p1);
  }
  // getScratchShape uses the same boxes for its AABB copies, so a level in use there is
  // overwritten here.
  KxGeomAABB* out = getScratchAABB(getThreadSlot() % kThreadSlotNum, level);
  out->mAABB = box;
  return out;
}

// ---- candidate geometry ----

KxVector3 sCollision::getCandidateNormal(const SbcInfo& c) const {
  // The normal comes in the space of the stored data; a moved mesh's normal is not turned by
  // mpMatrix. When nothing can be read the result is a zero vector, so callers must not count on
  // unit length.
  if (c.mHeightFieldIndex != -1) {
    const cSbcHeightField::cHeightField* entry = mSbcHeightField.get(c.mHeightFieldIndex);
    const rCollisionHeightField* field = entry ? entry->getResource() : nullptr;
    if (!field || c.mCellRecord >= field->getCellNum()) return {};
    const SbchCell& cell = field->getCells()[c.mCellRecord];
    // Any value other than 1, the whole cell included, takes the normal of triangle 0.
    return c.mCell[SbcInfo::CELL_TRIANGLE] == 1 ? cell.normal1 : cell.normal0;
  }
  if (c.isSkinned()) {
    KxVector3 v[3];
    if (!getCandidateVertices(c, v)) return {};
    // Follows the order of the corners: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives (1, 0, 0) x (-1, 1,
    // 0) = (0, 0, 1).
    const KxVector3 n = (v[1] - v[0]).cross(v[2] - v[1]);
    const f32 length = n.length();
    // Corners on one line give a cross product of zero length, which must not be divided by.
    return length > 0 ? n * (1.0f / length) : KxVector3{};
  }
  if (c.mpFace) return {c.mpFace->normal[0], c.mpFace->normal[1], c.mpFace->normal[2]};
  return {};
}

bool sCollision::getCandidateVertices(const SbcInfo& c, KxVector3* out) const {
  if (c.mHeightFieldIndex != -1) {
    const cSbcHeightField::cHeightField* entry = mSbcHeightField.get(c.mHeightFieldIndex);
    const rCollisionHeightField* field = entry ? entry->getResource() : nullptr;
    rCollisionHeightField::Triangle t;
    const u32 triangle = c.mCell[SbcInfo::CELL_TRIANGLE];
    // A triangle number that is negative as s32 names no single triangle and has no three corners,
    // so a caller must have chosen 0 or 1 before.
    if (!field || s32(triangle) < 0 || !field->getCellTriangle(c.mCellRecord, triangle, &t)) return false;
    for (u32 i = 0; i < 3; ++i) out[i] = t.v[i];
    return true;
  }
  if (c.isSkinned()) {
    // The unit's current skinned positions.
    const auto* unit = static_cast<const uDynamicSbc*>(c.mpMesh);
    const rDynamicSbc* data = unit ? unit->getStaticData() : nullptr;
    const KxVector4* pos = unit ? unit->getSkinPositions() : nullptr;
    if (!data || !pos || c.mTriangleIndex >= data->getTriangleNum()) return false;
    const rDynamicSbc::Triangle& t = data->getTriangle()[c.mTriangleIndex];
    for (u32 i = 0; i < 3; ++i) {
      // Each index is checked just before its read, so out may already hold one or two corners
      // when false is returned.
      if (t.vertex[i] >= unit->getSkinPositionNum()) return false;
      const KxVector4& q = pos[t.vertex[i]];
      out[i] = {q.x, q.y, q.z};
    }
    return true;
  }
  if (!c.mpFace || !c.mpVertices) return false;
  for (u32 i = 0; i < 3; ++i) {
    const f32* p = c.mpVertices[c.mpFace->vertex[i]].pos;
    out[i] = {p[0], p[1], p[2]};
  }
  return true;
}

bool sCollision::getCandidateWorldVertices(const SbcInfo& c, KxVector3* out) const {
  if (!getCandidateVertices(c, out)) return false;
  // Height-field corners are passed on as they are, whatever mTransformed says. For the other
  // kinds that flag decides whether the current matrix is applied.
  if (c.mHeightFieldIndex == -1 && c.mTransformed)
    for (u32 i = 0; i < 3; ++i) out[i] = c.mpMatrix->transformCoord(out[i]);
  return true;
}

// ---- the query parameter ----

const sCollision::Param& sCollision::Param::getDefault() {
  // Built on the first call, and C++ lets only one thread run that initialisation. Every caller
  // then shares this one object, which is why it is const.
  static const Param param(0x7fffffff, 0x3fffffff);
  return param;
}
