// The spring-chain collision passes: nodes against nodes of their own chain
// and of the unit's other chains, against shapes hung on a model's joints,
// against the scenery (or a ground plane) and against the colliders of the
// collision system. Every pass moves only free nodes, but the ground plane
// lifts both ends of a capsule link.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/collision/sCollisionCollider.h"
#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChainCol.h"
#include "engine/constraint/uCnsTinyChain.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomSphereContact.h"

namespace {

constexpr f32 kEps = 1.1920929e-7f;  // 2^-23
// Compared with squared lengths as well as with a ratio: as a squared length it cuts off moves
// shorter than about 0.032.
constexpr f32 kSmall = 0.001f;

using Node = uCnsTinyChain::cChainNode;
using Group = uCnsTinyChain::cChainGroup;

// Any other shape value makes shapeOf() return false, so the node takes no part in the pass that
// asked.
enum : u8 { SHAPE_SPHERE = 1, SHAPE_CAPSULE = 2 };
// The solver tests the pass bits as plain numbers (0x1, 0x2, 0x4, 0x8, 0x10), so a change of value
// here has to be made there as well.
enum : u32 {
  COL_SELF = 0x1,
  COL_CHAIN = 0x2,
  COL_MODEL = 0x4,
  COL_SCROLL = 0x8,
  COL_CONTACT = 0x10,
  COL_REGISTER = 0x20,
  COL_GATHER = 0x40,
};

// Shorter than 2^-23 stays as it is.
KxVector3 normalised(const KxVector3& v) {
  const f32 l = v.length();
  return l < kEps ? v : v * (1.0f / l);
}

f32 sq(const KxVector3& v) { return v.dot(v); }

KxVector3 lower(const KxVector3& a, const KxVector3& b) {
  return KxVector3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
KxVector3 upper(const KxVector3& a, const KxVector3& b) {
  return KxVector3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// A node's shape for the node-to-node passes: a sphere at it or the capsule
// to the next node; `r` is also the radius the capsule shares its part by.
struct NodeShape {
  // Tells which of the two shapes below was filled; the other keeps its default and must not be
  // read.
  u8 kind = 0;
  // For a capsule this is the upper node of the link, which runs to index + 1.
  u32 index = 0;
  KxSphere sphere;
  KxCapsule capsule;
  f32 r = 0.0f;
};

// False for a shape value that gives none, or a capsule at the last node.
bool shapeOf(const Group& g, u32 i, u8 kind, f32 r, NodeShape* out) {
  const Node* n = g.node(i);
  const KxVector3 p = n->getPos();
  out->kind = kind;
  out->index = i;
  out->r = r;
  // The kind, index and radius are already written when this returns false, so a caller has to go
  // by the result and not by the contents of out.
  if (kind == SHAPE_SPHERE) {
    out->sphere = KxSphere{p.x, p.y, p.z, r};
    return true;
  }
  // A capsule needs a next node: in a chain of 4 nodes, nodes 0 to 2 can carry one and node 3
  // cannot.
  if (kind != SHAPE_CAPSULE || i + 1 >= g.getNodeNum()) return false;
  out->capsule = KxCapsule{p, g.node(i + 1)->getPos(), r};
  return true;
}

// The shape of node i as the first of a pair: the capsule by its own mR.
bool firstShape(const Group& g, u32 i, f32 scale, NodeShape* out) {
  const Node* n = g.node(i);
  const u8 kind = n->mShapeObject;
  // With mR 2 and a model scale of 1.5, a sphere node gets radius 3 here, while a capsule node
  // keeps 2.
  return shapeOf(g, i, kind, kind == SHAPE_CAPSULE ? n->mR : scale * n->mR, out);
}

bool otherShape(const Group& g, u32 j, f32 scale, NodeShape* out) {
  const Node* n = g.node(j);
  return shapeOf(g, j, n->mShapeObject, scale * n->mR, out);
}

void moveIfFree(Node* n, const KxVector3& d) {
  // mOldPos is not adjusted, so the next integrate() reads this shift as velocity.
  if (n->isFree()) n->setPos(n->getPos() + d);
}

// The node-to-node response of two shapes of groups ga and gb; positions only.
void respondPair(const Group& ga, const NodeShape& a, const Group& gb, const NodeShape& b) {
  KxGeomContact ra, rb;
  bool hit = false;
  const bool aSphere = a.kind == SHAPE_SPHERE, bSphere = b.kind == SHAPE_SPHERE;
  // The capsule-sphere test takes the capsule first, so shapes and records are swapped together:
  // ra stays the record of a and rb that of b in all four cases.
  if (aSphere && bSphere)
    hit = isHitSphereSphereContact(a.sphere, b.sphere, &ra, &rb);
  else if (aSphere)
    hit = isHitCapsuleSphereContact(b.capsule, a.sphere, &rb, &ra);
  else if (bSphere)
    hit = isHitCapsuleSphereContact(a.capsule, b.sphere, &ra, &rb);
  else
    hit = isHitCapsuleCapsuleContact(a.capsule, b.capsule, &ra, &rb);
  if (!hit) return;
  const f32 depth = -ra.mDistance;
  // Written as a negated comparison so that a NaN depth is dropped along with shapes that merely
  // touch.
  if (!(depth > 0.0f)) return;
  const f32 m1 = ga.node(a.index)->mMass, m2 = gb.node(b.index)->mMass;
  // The share of a grows with the mass of b, so the heavier side moves less. Depth 0.3 with masses
  // 1 and 2 moves a by 0.2 and b by 0.1; two massless nodes take half each.
  const f32 h = m1 + m2 == 0.0f ? depth * 0.5f : depth * m2 / (m1 + m2);
  // Each record's normal points at the other shape: each side moves against its own.
  const KxVector3 pushA = ra.mNormal * -h, pushB = rb.mNormal * -(depth - h);
  // The share of a node that is not free is lost, not handed to the other side, so such a pair is
  // only partly separated by one call.
  if (aSphere)
    moveIfFree(ga.node(a.index), pushA);
  else
    ga.respondLink(a.index, pushA, &ra.mPos, a.r, false);
  if (bSphere)
    moveIfFree(gb.node(b.index), pushB);
  else
    gb.respondLink(b.index, pushB, &rb.mPos, b.r, false);
}

// A model-collision entry's floats.
KxVector3 vec3At(const u8* rec, u32 at) {
  f32 v[3];
  // Copied bytewise because a float inside a byte record need not be aligned for a direct read.
  std::memcpy(v, rec + at, sizeof v);
  return KxVector3{v[0], v[1], v[2]};
}

f32 f32At(const u8* rec, u32 at) {
  f32 v;
  std::memcpy(&v, rec + at, sizeof v);
  return v;
}

// The rotation rows of the box angles, with the translation row.
KxMatrix boxFrame(const KxVector3& angles, const KxVector3& centre) {
  const f32 sx = std::sin(angles.x), cx = std::cos(angles.x);
  const f32 sy = std::sin(angles.y), cy = std::cos(angles.y);
  const f32 sz = std::sin(angles.z), cz = std::cos(angles.z);
  KxMatrix m = KxMatrix::IDENTITY;
  // For row vectors this turns about X first, then Y, then Z, with angles in radians. With a Z
  // angle of 90 degrees alone, the first row becomes (0, 1, 0), so the box's X axis points along
  // world Y.
  const f32 rows[3][3] = {{cy * cz, cy * sz, -sy},
                          {sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, sx * cy},
                          {sx * sz + cx * sy * cz, cx * sy * sz - sx * cz, cx * cy}};
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 3; ++c) m.m[r][c] = rows[r][c];
  m.m[3][0] = centre.x, m.m[3][1] = centre.y, m.m[3][2] = centre.z, m.m[3][3] = 1.0f;
  return m;
}

// One entry in world space: its kind and shapes. False for a type that gives none.
struct ModelShape {
  // Selects the one shape below that modelShapeOf() filled and testModelShape() may read.
  u8 type = 0;
  KxSphere sphere;
  KxCapsule capsule;
  KxOBB box;
};

bool modelShapeOf(const u8* rec, uModel* model, f32 scale, ModelShape* out) {
  using namespace nConstraintFile;
  const KxMatrix& world = model->getWorldMatrix();
  // An entry whose joint the model does not have is placed by the model's own world matrix.
  auto jointMatrix = [&](u8 no) -> const KxMatrix& {
    const uModel::Joint* j = model->getJointFromNo(s32(no));
    return j ? j->mWorldMatrix : world;
  };
  out->type = rec[CCL_TYPE_AT];
  const f32 r = f32At(rec, CCL_RADIUS_AT) * scale;
  switch (out->type) {
    case CCL_SPHERE: {
      // The point is scaled in joint space, before the joint's matrix places it in the world.
      const KxVector3 c = jointMatrix(rec[CCL_JOINT_AT]).transformCoord(vec3At(rec, CCL_POINT_AT) * scale);
      out->sphere = KxSphere{c.x, c.y, c.z, r};
      return true;
    }
    case CCL_CAPSULE:
      // Each end has its own joint, so a capsule can span two joints and stretch between them as
      // they move.
      out->capsule = KxCapsule{jointMatrix(rec[CCL_JOINT_AT]).transformCoord(vec3At(rec, CCL_POINT_AT) * scale),
                               jointMatrix(rec[CCL_JOINT2_AT]).transformCoord(vec3At(rec, CCL_POINT2_AT) * scale), r};
      return true;
    case CCL_BOX: {
      const KxMatrix frame = boxFrame(vec3At(rec, CCL_ANGLES_AT), vec3At(rec, CCL_POINT_AT) * scale);
      // A joint the model does not map leaves the box as it is.
      const uModel::Joint* j = model->getJointFromNo(s32(rec[CCL_JOINT_AT]));
      // With row vectors the left matrix applies first: the box is placed in the joint's space,
      // then carried by the joint.
      out->box.coord = j ? frame * j->mWorldMatrix : frame;
      out->box.extent = vec3At(rec, CCL_POINT2_AT);
      return true;
    }
    default: return false;
  }
}

// The entry's record is `re`, the node's `rn`; false without a hit.
bool testModelShape(const ModelShape& e, const NodeShape& n, KxGeomContact* re, KxGeomContact* rn) {
  // The argument order changes with the kinds because the mixed tests want the capsule or the box
  // first. The records are swapped along with the shapes, which is what lets modelCollision() read
  // the push from the entry's record whatever the kinds.
  const bool sphere = n.kind == SHAPE_SPHERE;
  switch (e.type) {
    case nConstraintFile::CCL_SPHERE:
      return sphere ? isHitSphereSphereContact(e.sphere, n.sphere, re, rn)
                    : isHitCapsuleSphereContact(n.capsule, e.sphere, rn, re);
    case nConstraintFile::CCL_CAPSULE:
      return sphere ? isHitCapsuleSphereContact(e.capsule, n.sphere, re, rn)
                    : isHitCapsuleCapsuleContact(n.capsule, e.capsule, rn, re);
    case nConstraintFile::CCL_BOX:
      return sphere ? isHitOBBSphereContact(e.box, n.sphere, re, rn) : isHitOBBCapsuleContact(e.box, n.capsule, re, rn);
    default: return false;
  }
}

}  // namespace

// ------------------------------------------------------------------ responses

void uCnsTinyChain::cChainGroup::respondNode(cChainNode* n, const KxVector3& push) const {
  if (!n->isFree()) return;
  KxVector3 pos = n->getPos();
  // Reflection applies only if the node's move since mOldPos ran against the push, that is into
  // the surface; a node already leaving keeps its velocity.
  if (mReflectCoef != 0.0f && (pos - n->mOldPos).dot(push) < 0.0f) {
    const KxVector3 dir = normalised(push);
    // This is the velocity reversed, because it points from the present position back to the old
    // one.
    const KxVector3 u = n->mOldPos - pos;
    const KxVector3 un = dir * u.dot(dir);
    const KxVector3 ut = u - un;
    // Velocity is the gap between position and mOldPos, so placing mOldPos sets the bounce. A move
    // of (1, -2, 0), an upward push and a total coefficient of 0.5 give un = (0, 2, 0) and ut =
    // (-1, 0, 0); the new move is (1, 1, 0), with the slide kept and the fall turned into half a
    // rise.
    n->mOldPos = pos + push + ut - un * (mReflectCoef * mpChain->mReflectScaling);
  }
  pos = pos + push;
  n->setPos(pos);
  if (mFrictionCoef == 0.0f) return;
  // Measured after the push and the reflection, so friction works on the velocity the node would
  // really leave with.
  const KxVector3 d = pos - n->mOldPos;
  const f32 dd = d.dot(d), pp = push.dot(push);
  if (!(dd > kSmall) || !(pp > kSmall)) return;
  const f32 dl = std::sqrt(dd);
  const KxVector3 pn = push * (1.0f / std::sqrt(pp));
  // Near 0 for a move straight along the push and 1 for a pure slide, so friction grows as the
  // move becomes more grazing.
  const f32 t = 1.0f - std::fabs(d.dot(pn) / dl);
  if (!(t > kSmall)) return;
  const KxVector3 across = normalised(d - pn * d.dot(pn));
  // Drawing mOldPos after the slide shortens the next move. With d = (3, 4, 0), a push along Y and
  // friction 0.5, dl is 5 and t is 0.2, so mOldPos shifts by 0.5 and the slide drops from 3 to
  // 2.5.
  n->mOldPos = n->mOldPos + across * (dl * mFrictionCoef * t);
}

void uCnsTinyChain::cChainGroup::respondLink(u32 i, const KxVector3& push, const KxVector3* point, f32 r,
                                             bool full) const {
  // The last node begins no link.
  if (i + 1 >= getNodeNum()) return;
  cChainNode* a = node(i);
  cChainNode* b = node(i + 1);
  f32 sa = 0.5f, sb = 0.5f;
  // Without a contact point, as in the scroll sweep, both ends take half of the push.
  if (point) {
    const f32 r2 = r * r;
    // Squared distance of the contact from each end beyond the radius, held to 0..1: a contact
    // within r of an end counts as being at that end.
    const f32 ea = std::clamp(sq(*point - a->getPos()) - r2, 0.0f, 1.0f);
    const f32 eb = std::clamp(sq(*point - b->getPos()) - r2, 0.0f, 1.0f);
    // A contact within r of both ends gives no ratio to divide by, and the link is left where it
    // is.
    if (ea + eb == 0.0f) return;
    // The weights are crossed so that the nearer end moves more: ea 0.25 and eb 0.75 give a three
    // quarters of the push and b one quarter.
    sa = eb / (ea + eb);
    sb = ea / (ea + eb);
  }
  // The full response adds reflection and friction to each end; the node-to-node passes ask for
  // positions only.
  if (full) {
    respondNode(a, push * sa);
    respondNode(b, push * sb);
    return;
  }
  moveIfFree(a, push * sa);
  moveIfFree(b, push * sb);
}

// ------------------------------------------------------------------ node to node

void uCnsTinyChain::cChainGroup::selfCollision() {
  const u32 count = getNodeNum();
  if (!isAttached() || count < 3) return;
  const f32 scale = mpChain->mModelScale;
  // Partners start two nodes further on, because direct neighbours are held together by their link
  // and would collide all the time.
  for (u32 i = 0; i + 2 < count; ++i) {
    const cChainNode* n = node(i);
    if (!(n->mR > 0.0f)) continue;
    // In a chain of 5 this skips the capsule at node 2, whose one partner would be node 4, the
    // direct neighbour of the capsule's own far end.
    if (n->mShapeObject == SHAPE_CAPSULE && i + 3 == count) continue;
    for (u32 j = i + 2; j < count; ++j) {
      // Taken again per pair: the responses before moved the node.
      NodeShape a, b;
      // A failure depends on node i alone, so no later j could succeed; a failing j just moves on
      // to the next.
      if (!firstShape(*this, i, scale, &a)) break;
      if (!(node(j)->mR > 0.0f) || !otherShape(*this, j, scale, &b)) continue;
      respondPair(*this, a, *this, b);
    }
  }
}

void uCnsTinyChain::cChainGroup::chainCollision(cChainGroup* other) {
  if (!isAttached() || !other || !other->isAttached()) return;
  const f32 scale = mpChain->mModelScale;
  for (u32 i = 0; i < getNodeNum(); ++i) {
    if (!(node(i)->mR > 0.0f)) continue;
    for (u32 j = 0; j < other->getNodeNum(); ++j) {
      // Both shapes are rebuilt per pair, since an earlier response may have moved either chain.
      NodeShape a, b;
      if (!firstShape(*this, i, scale, &a)) break;
      if (!(other->node(j)->mR > 0.0f) || !otherShape(*other, j, scale, &b)) continue;
      respondPair(*this, a, *other, b);
    }
  }
}

// ------------------------------------------------------------------ model collision

void uCnsTinyChain::cChainGroup::modelCollision() {
  const rChainCol* col = kxCast<rChainCol>(mpChain->getModelColRes());
  // A separate collision model takes precedence, and the scale chosen below has to come from the
  // same model.
  uModel* model = mpChain->getModelCol() ? mpChain->getModelCol() : mpChain->getModel();
  if (!isAttached() || !col || !model) return;
  const f32 scale = mpChain->getModelCol() ? mpChain->mModelColScale : mpChain->mModelScale;
  for (u32 i = 0; i < getNodeNum(); ++i) {
    cChainNode* n = node(i);
    if (n->mR == 0.0f) continue;
    for (u32 k = 0; k < col->getRecordNum(); ++k) {
      NodeShape s;
      // Rebuilt for each entry because the previous push moved the node; without a shape no entry
      // can hit, hence the break.
      if (!shapeOf(*this, i, n->mShapeObject, n->mR, &s)) break;
      ModelShape e;
      if (!modelShapeOf(col->getRecord(k), model, scale, &e)) continue;
      KxGeomContact re, rn;
      if (!testModelShape(e, s, &re, &rn)) continue;
      // The node or link takes the whole depth, since the model's shapes do not give way.
      const KxVector3 push = re.mNormal * -re.mDistance;
      if (s.kind == SHAPE_SPHERE)
        respondNode(n, push);
      else
        respondLink(i, push, &rn.mPos, n->mR, true);
    }
  }
}

// ------------------------------------------------------------------ scroll collision

void uCnsTinyChain::cChainGroup::scrollCollision() {
  if (!isAttached()) return;
  const u32 count = getNodeNum();
  // The ground plane replaces the scenery sweeps completely: this branch returns before the
  // collision system is asked for.
  if (mpChain->mAttr & ATTR_GROUND_ONLY) {
    const f32 ground = mpChain->mGroundLevel;
    for (u32 i = 0; i < count; ++i) {
      cChainNode* n = node(i);
      if (n->mR == 0.0f) continue;
      if (n->mShapeScroll == SHAPE_CAPSULE && i + 1 < count) {
        // Both ends are lifted whatever their mAttach.
        for (cChainNode* e : {n, node(i + 1)}) {
          // Position alone is corrected, without reflection or friction. With ground 0 and mR 0.5,
          // an end at height 0.2 is raised to 0.5.
          KxVector3 p = e->getPos();
          if (p.y - n->mR < ground) p.y = ground + n->mR, e->setPos(p);
        }
      } else if (n->mShapeScroll == SHAPE_SPHERE) {
        const KxVector3 p = n->getPos();
        // The push equals the sunken depth: height 0.2 and radius 0.5 over ground 0 give 0.3
        // upwards, passed through the full response.
        if (p.y - n->mR < ground) respondNode(n, KxVector3{0.0f, ground - (p.y - n->mR), 0.0f});
      }
    }
    return;
  }
  sCollision* system = sCollision::get();
  if (!system) return;
  const sCollision::Param& param = mpChain->mScrParam;
  sCollision::HitList list;
  // Prepared even when nothing is gathered, because the release at the end runs on every path from
  // here.
  sCollision::initHitList(&list);
  const bool gathered = (AttrCollision & COL_GATHER) != 0;
  if (gathered) {
    // Starts inside out, so the first point taken in sets both corners.
    KxAABB box{KxVector3{KX_FLT_MAX, KX_FLT_MAX, KX_FLT_MAX}, KxVector3{-KX_FLT_MAX, -KX_FLT_MAX, -KX_FLT_MAX}};
    bool any = false;
    for (u32 i = 0; i < count; ++i) {
      const cChainNode* n = node(i);
      if (!n->isFree() || n->mR == 0.0f) continue;
      const KxVector3 grow{n->mR, n->mR, n->mR};
      // The box covers both ends of each node's move in this step, so one query can serve the
      // sweeps of the whole chain.
      for (const KxVector3& p : {n->getPos(), n->mStepStartPos}) {
        box.minpos = lower(box.minpos, p - grow);
        box.maxpos = upper(box.maxpos, p + grow);
      }
      any = true;
    }
    if (any) {
      KxGeomAABB shape;
      shape.mAABB = box;
      system->collectCandidates(&shape, &list, param);
    }
  }
  for (u32 i = 0; i < count; ++i) {
    cChainNode* n = node(i);
    // Gathered, a node of radius 0 is still swept, as a point or a segment.
    if (!gathered && n->mR == 0.0f) continue;
    const KxVector3 pos = n->getPos();
    // Goes in as the wanted position and is compared with pos after a hit; the difference is the
    // push.
    KxVector3 end = pos;
    u32 hit = 0;
    if (n->mShapeScroll == SHAPE_SPHERE) {
      // Centred on the origin because the sweep takes the path separately, from the position
      // integrate() saved at the start of the step.
      const KxSphere sphere{0.0f, 0.0f, 0.0f, n->mR};
      hit = gathered ? system->sweepSphereList(&end, n->mStepStartPos, sphere, param, &list)
                     : system->sweepSphere(&end, n->mStepStartPos, sphere, param);
      if (hit) respondNode(n, end - pos);
    } else if (n->mShapeScroll == SHAPE_CAPSULE && i + 1 < count) {
      // Given relative to node i, so the link is swept with its present direction along the path
      // of its upper node.
      const KxCapsule capsule{KxVector3{}, node(i + 1)->getPos() - pos, n->mR};
      hit = gathered ? system->sweepCapsuleList(&end, n->mStepStartPos, capsule, param, &list)
                     : system->sweepCapsule(&end, n->mStepStartPos, capsule, param);
      if (hit) respondLink(i, end - pos, nullptr, n->mR, true);
    }
  }
  sCollision::releaseHitList(&list);
}

// ------------------------------------------------------------------ colliders

void uCnsTinyChain::cChainGroup::refreshCollider() {
  if (!(AttrCollision & (COL_CONTACT | COL_REGISTER))) return;
  const u32 count = getNodeNum();
  // The list of shapes is rebuilt only when marked dirty; the loop further down refreshes their
  // coordinates on every call.
  if (mShapeDirty) {
    mShapeDirty = 0;
    mCollider.clearGeometry();
    for (u32 i = 0; i < count; ++i) {
      cChainNode* n = node(i);
      KxGeometry* shape = nullptr;
      if (n->mShapeObject == SHAPE_SPHERE) shape = &n->mSphere;
      else if (n->mShapeObject == SHAPE_CAPSULE && i + 1 < count) shape = &n->mCapsule;
      // Shape index k is node k: a node without a shape keeps an empty entry.
      mCollider.addGeometry(shape, 0);
    }
  }
  mCollider.Group = mColGroup;
  mCollider.Attribute = mColAttribute;
  // onColliderHit() casts this owner back to the group to find where a hit belongs.
  mCollider.setOwner(this, nullptr);
  for (u32 i = 0; i < count; ++i) {
    cChainNode* n = node(i);
    n->mPush = KxVector3{};
    const KxVector3 p = n->getPos();
    if (n->mShapeObject == SHAPE_SPHERE) {
      n->mSphere.mSphere = KxSphere{p.x, p.y, p.z, n->mR};
    } else if (n->mShapeObject == SHAPE_CAPSULE && i + 1 < count) {
      node(i + 1)->mPush = KxVector3{};
      n->mCapsule.mCapsule = KxCapsule{p, node(i + 1)->getPos(), n->mR};
    }
  }
  mCollider.update();
  // One push and one flag per thread slot and node, laid out slot by slot: with 10 nodes, slot 2
  // and node 3 use entry 23.
  const size_t slots = size_t(sCollision::kThreadSlotNum) * count;
  mSlotPush.assign(slots, KxVector3{});
  mSlotHit.assign(slots, 0);
}

void uCnsTinyChain::cChainGroup::addSlotPush(u32 index, const KxVector3& push) {
  const u32 slot = sCollision::getThreadSlot() % sCollision::kThreadSlotNum;
  // Threads outside the pools share their slot: its lock keeps them apart.
  const sCollision::SlotLock lock(slot);
  const size_t at = size_t(slot) * getNodeNum() + index;
  // Drops a push that arrives before refreshCollider() has sized the buffers.
  if (at >= mSlotPush.size()) return;
  mSlotPush[at] = mSlotPush[at] + push;
  mSlotHit[at] = 1;
}

void uCnsTinyChain::cChainGroup::sumSlotPushes() {
  const u32 count = getNodeNum();
  // Buffers sized for another node count would map entries to the wrong nodes, so nothing is
  // summed.
  if (mSlotPush.size() != size_t(sCollision::kThreadSlotNum) * count) return;
  // Slot order, so the sum has the same bits whichever thread came first.
  for (u32 s = 0; s < sCollision::kThreadSlotNum; ++s)
    for (u32 i = 0; i < count; ++i) {
      const size_t at = size_t(s) * count + i;
      if (!mSlotHit[at]) continue;
      cChainNode* n = node(i);
      n->mPush = n->mPush + mSlotPush[at];
      // Tells colliderContact() which nodes were hit; prepareStep() clears it.
      n->mHitFlag |= 0x20;
      // Emptied once read, so another sum cannot add the same push twice.
      mSlotPush[at] = KxVector3{};
      mSlotHit[at] = 0;
    }
}

void uCnsTinyChain::cChainGroup::colliderContact() {
  sCollision* system = sCollision::get();
  if (!isAttached() || !system) return;
  sCollision::Collider& collider = system->getCollider();
  // The list index is stored one higher, with 0 meaning there is none; testing before the
  // subtraction avoids wrapping round.
  if (collider.mListIndex == 0) return;
  const u32 listIndex = collider.mListIndex - 1;
  if (!collider.hasTestableNodes(mColType, listIndex)) return;
  // Has to come before the test, as it places the shapes, zeroes mPush and sizes the buffers that
  // the callback writes to.
  refreshCollider();
  const auto contact = static_cast<sCollision::ActiveNodeInfo::ContactCallback>(&uCnsTinyChain::onColliderContact);
  // Hits come back through onColliderContact() into the slots, so the nodes stay still during the
  // test and move only after the sum.
  collider.testNode(&mCollider, mColType, listIndex, mpChain, nullptr, nullptr, nullptr, 0, 1, contact);
  sumSlotPushes();
  for (u32 i = 0; i < getNodeNum(); ++i) {
    cChainNode* n = node(i);
    // The flag may remain from an earlier step of the frame; mPush is then zero and respondNode()
    // moves nothing.
    if (!(n->mHitFlag & 0x20)) continue;
    respondNode(n, n->mPush);
    n->mPush = KxVector3{};
  }
}

// ------------------------------------------------------------------ unit

void uCnsTinyChain::registerColliders() {
  sCollision* system = sCollision::get();
  for (u32 g = 0; g < mGroupNum; ++g) {
    cChainGroup* group = chainGroup(g);
    if (!group->isAttached() || !(group->AttrCollision & COL_REGISTER)) continue;
    // Brings the shapes to the present node positions before the collider is handed over.
    group->refreshCollider();
    if (system) system->getCollider().registNode(&group->mCollider, group->mColType);
  }
}

void uCnsTinyChain::onColliderContact(nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject*,
                                      u32 i, u32, KxGeomContact* contact, u32) {
  onColliderHit(0, static_cast<sCollision::Node*>(node), i, contact);
}

void uCnsTinyChain::onColliderHit(u32 otherSide, sCollision::Node* collider, u32 shapeIndex, KxGeomContact* contact) {
  if (otherSide || !collider || !contact) return;
  auto* group = kxCast<cChainGroup>(collider->Owner);
  // Rejects hits whose owner is not a group of this unit, or whose shape index names no node.
  if (!group || group->mpChain != this || shapeIndex >= group->getNodeNum()) return;
  // The depth arrives positive: the push leads out of the other shape.
  const KxVector3 push = contact->mNormal * -contact->mDistance;
  const cChainNode* n = group->node(shapeIndex);
  if (n->mShapeObject == SHAPE_SPHERE) {
    group->addSlotPush(shapeIndex, push);
  } else if (n->mShapeObject == SHAPE_CAPSULE) {
    // Both ends get the whole push, not shares of it, so the link is shifted without being turned.
    group->addSlotPush(shapeIndex, push);
    if (shapeIndex + 1 < group->getNodeNum()) group->addSlotPush(shapeIndex + 1, push);
  }
}
