// Sphere and capsule sweeps: each pass casts the shape along what is left of
// its motion, stops it at the nearest contact, pushes it out of start
// overlaps and turns the rest of the motion along the surface. Everything
// lives on the caller's stack; the caller's parameter is only read.
#include "engine/collision/sCollisionSweep.h"

#include <cfloat>
#include <cmath>

#include "engine/collision/sCollision.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomPlaneContact.h"

namespace {

// Also serves as a mark: adjustPosition skips its deep-overlap cast while mBestOverlap still holds
// this value.
constexpr f32 kFloatMax = 3.4028235e38f;
constexpr f32 kTiny = 1.1920929e-7f;
constexpr f32 kSweepShapeMargin = 0.04f;
const KxVector3 kUp{0, 1.0f, 0};

// Shorter than kTiny stays as it is, as the unit rule of the sweeps says.
KxVector3 unit(const KxVector3& v) {
  // A zero vector comes back as zero instead of dividing by zero, so callers can tell a missing
  // direction by its length or by a dot product of 0.
  const f32 l = std::sqrt(v.dot(v));
  return l < kTiny ? v : v * (1.0f / l);
}

KxVector3 horizontalUnit(const KxVector3& v) { return unit({v.x, 0, v.z}); }

f32 length(const KxVector3& v) { return std::sqrt(v.dot(v)); }

KxAABB unionBox(const KxAABB& a, const KxAABB& b) {
  return {KxVector3{std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y),
                    std::fmin(a.minpos.z, b.minpos.z)},
          KxVector3{std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y),
                    std::fmax(a.maxpos.z, b.maxpos.z)}};
}

KxAABB pointBox(const KxVector3& p, f32 r) {
  return {KxVector3{p.x - r, p.y - r, p.z - r}, KxVector3{p.x + r, p.y + r, p.z + r}};
}

// The probe's own box: a segment's two points, or the probe sphere over its motion.
KxAABB probeBox(const sCollision::Param& p, const KxAABB& box) {
  // A segment takes precedence over a sphere. The sphere is boxed at its start and again after
  // mSweep, which covers the straight path between the two.
  if (p.hasProbeSegment()) return unionBox(unionBox(box, pointBox(p.mSegment.p0, 0)), pointBox(p.mSegment.p1, 0));
  if (p.hasProbeSphere()) {
    const KxVector3 c{p.mSphere.x, p.mSphere.y, p.mSphere.z};
    return unionBox(unionBox(box, pointBox(c, p.mSphere.r)), pointBox(c + p.mSweep, p.mSphere.r));
  }
  return box;
}

bool hasProbe(const sCollision::Param& p) { return p.hasProbeSegment() || p.hasProbeSphere(); }

// A transformed hit carries its normal in local space. unit() restores length one if the matrix
// scales, and slide() relies on that length.
KxVector3 toWorldNormal(const sCollision::SbcInfo& hit, const KxVector3& n) {
  return hit.mTransformed ? unit(hit.mpMatrix->transformNormal(n)) : n;
}

// Takes the part along n out of m; n must have length one. With m (3, -4, 0) and n (0, 1, 0) the
// dot product is -4 and (3, 0, 0) is left.
KxVector3 slide(const KxVector3& m, const KxVector3& n) { return m - n * m.dot(n); }

// A sweep's line of two planes, false when they do not meet in one.
bool planesLine(const KxPlane& a, const KxPlane& b, KxVector3* dir) {
  KxLine line;
  if (!getPlanePlaneIntersection(a, b, &line)) return false;
  const KxVector3 d = unit(line.dir);
  // unit() leaves a too short vector short, so the squared length is either about 1 or almost 0,
  // and 0.5 tells the two apart.
  if (d.dot(d) < 0.5f) return false;
  *dir = d;
  return true;
}

// Relaxed order is enough, as the count guards no other data and need only stay whole when two
// threads share a slot.
void addPass(u32* counter) { __atomic_fetch_add(counter, 1u, __ATOMIC_RELAXED); }

}  // namespace

// Sorts a contact into one low bit (1, 2, 4, 8 or 16) that the response branches on. Attribute
// masks win over the normal, tested in the order floor, slope, wall, and add 0x80, 0x100 or 0x200
// to show that the attribute made the choice.
u32 sCollision::getSweepClass(u32 a, f32 y, u32 mode) const {
  if (a & mFloorAttrMask) return 0x81;
  if (a & mSlopeAttrMask) return 0x102;
  if (a & mWallAttrMask) return 0x204;
  // If mFloorCos were 0.7, mWallCos 0.2 and mCeilingSin -0.5, mode 0 would give 1 for y 0.9, 2 for
  // 0.5, 4 for 0.1 or -0.3, and 8 for -0.8. A y above mFloorCos can set s as well, so f is tested
  // first.
  const bool f = y > mFloorCos, s = y > mWallCos, w = y > 0 ? y <= mWallCos : y >= mCeilingSin;
  // The modes fold classes together: 1 treats slopes as floor, 2 floors as slope, 3 turns both
  // into walls, 5 only the slopes, and 4 ignores the normal.
  switch (mode) {
    case 0: return f ? 1 : s ? 2 : w ? 4 : 8;
    case 1: return f || s ? 1 : w ? 4 : 8;
    case 2: return f || s ? 2 : w ? 4 : 8;
    case 3: return f || s || w ? 4 : 8;
    case 4: return 16;
    case 5: return f ? 1 : s || w ? 4 : 8;
    default: return 2;
  }
}

// ---- the probe table ----

template <sCollision::TestFn Plain, bool Cell>
u32 sCollision::testWithProbe(ScrCollisionInfo* info, SbcInfo* c) {
  // The shape's own test goes first, since it may write the triangle index that is saved below. An
  // info of another kind gets the plain result.
  u32 result = (this->*Plain)(info, c);
  auto* r = kxCast<ScrCollisionInfoAdjustPosition>(info);
  if (!r || !c) return result;
  auto probe = [&] { return r->isSphereProbe() ? r->recordSphereHit(*c) : r->recordSegmentHit(*c); };
  if (!Cell) return result | probe();
  // The probe meets a whole cell as its two triangles; the shape's test may
  // have named one of them, which stays named.
  const u32 named = c->mCell[SbcInfo::CELL_TRIANGLE];
  for (u32 t = 0; t < 2; ++t) {
    // The probe reads the triangle index from the shared record, so the index is written there
    // before each of the two calls.
    c->mCell[SbcInfo::CELL_TRIANGLE] = t;
    result |= probe();
  }
  c->mCell[SbcInfo::CELL_TRIANGLE] = named;
  return result;
}

// Wraps a begin step: the plain one prepares the query, then the parameter's probe is set up for
// the same space. Local picks the setters that take the hit record, and a null record falls back
// to the direct ones.
template <sCollision::BeginFn Plain, bool Local>
void sCollision::beginWithProbe(KxGeometry* local, SbcInfo* c, ScrCollisionInfo* info) {
  (this->*Plain)(local, c, info);
  auto* r = kxCast<ScrCollisionInfoAdjustPosition>(info);
  if (!r || !r->mpParam) return;
  // The extended probe reads the motion of the space in use.
  r->mpMove = r->mpMotionInUse;
  // Stays null unless the local query shape is a box; the setters are handed that box to work on
  // in place.
  KxAABB* box = local && local->getType() == KX_GEOM_AABB ? &static_cast<KxGeomAABB*>(local)->mAABB : nullptr;
  if (r->mpParam->hasProbeSphere()) {
    if (Local && c) r->setProbeSphere(*c, box);
    else r->setProbeSphereDirect(box);
  } else if (r->mpParam->hasProbeSegment()) {
    if (Local && c) r->setProbeSegment(*c, box);
    else r->setProbeSegmentDirect(box);
  }
}

u32 sCollision::testProbeNode(const KxGeometry*, TraverseParam* param, Node* node) {
  return traverseNodeGeometries(node, param, &sCollision::testProbeNodeGeometry);
}

u32 sCollision::testProbeNodeGeometry(TraverseParam* param, const KxGeometry* geometry, u32 index) {
  // This result goes back to the traversal unchanged, whether or not the shape step below runs.
  const u32 result = testCastNodeGeometry(param, geometry, index);
  auto* r = param ? kxCast<ScrCollisionInfoAdjustPosition>(param->mpInfo) : nullptr;
  if (!r || !geometry || !param->mpCandidate) return result;
  // The shape step reads the item it tests from the hit record; the kept
  // contact's record comes back afterwards. Its result steers nothing.
  const SbcInfo kept = r->mHit;
  r->mHit = *param->mpCandidate;
  r->mHit.mGeometryItem = index;
  r->recordShapeHit(geometry);
  r->mHit = kept;
  return result;
}

// Hands out the probe table for a round shape, null for another type. runSweep dereferences the
// answer unchecked, which holds because its two callers pass just a sphere or a capsule.
const sCollision::TraverseCallback* sCollision::getProbeCallback(u32 shapeType) {
  static const TraverseCallback sphere{nullptr,
                                       &sCollision::testWithProbe<&sCollision::testCastSphereTriangle, false>,
                                       &sCollision::beginWithProbe<&sCollision::beginCastSphereLocal, true>,
                                       &sCollision::beginWithProbe<&sCollision::beginCastSphereWorld, false>,
                                       &sCollision::testProbeNode,
                                       &sCollision::testWithProbe<&sCollision::testCastSphereCell, true>};
  static const TraverseCallback capsule{nullptr,
                                        &sCollision::testWithProbe<&sCollision::testCastCapsuleTriangle, false>,
                                        &sCollision::beginWithProbe<&sCollision::beginCastCapsuleLocal, true>,
                                        &sCollision::beginWithProbe<&sCollision::beginCastCapsuleWorld, false>,
                                        &sCollision::testProbeNode,
                                        &sCollision::testWithProbe<&sCollision::testCastCapsuleCell, true>};
  if (shapeType == KX_GEOM_SPHERE) return &sphere;
  if (shapeType == KX_GEOM_CAPSULE) return &capsule;
  return nullptr;
}

u32 sCollision::getSweepPassCount() const {
  // Slots wrap at kThreadSlotNum, so threads can share a counter. It tells about the latest sweep
  // on the slot, as adjustPosition sets it to 0 at its start.
  return __atomic_load_n(&mQueryTuning.mPassCount[getThreadSlot() % kThreadSlotNum], __ATOMIC_RELAXED);
}

namespace {

// Builds the walk and the sweep record on the stack, then hands over to adjustPosition. A missing
// end, a shape without a table or a refused begin() returns 0 with *end untouched.
u32 runSweep(sCollision* system, KxVector3* end, const KxVector3& start, const KxGeometry& shape,
             const sCollision::Param& param, const sCollision::HitList* list) {
  const sCollision::TraverseCallback* table = sCollision::getCastCallback(shape.getType(), true);
  if (!end || !table) return 0;
  sCollision::TraverseParam walk;
  walk.mQueryBox.setMargin(kSweepShapeMargin);
  if (hasProbe(param)) {
    // With a probe, table 0 serves the first contact and table 1, the plain one, the passes after
    // it; adjustPosition moves mCallbackIndex on.
    walk.mCallback[0] = *sCollision::getProbeCallback(shape.getType());
    walk.mCallback[1] = *table;
    walk.mCallbackLast = 1;
  } else {
    walk.mCallback[0] = *table;
    walk.mCallbackLast = 0;
  }
  walk.mCallbackIndex = 0;
  walk.mpList = list;
  sCollision::ScrCollisionInfoAdjustPosition state;
  if (!state.begin(start, *end, shape, nullptr, param)) return 0;
  // Both copies are the record's own round shapes.
  const_cast<KxGeomConvex*>(static_cast<const KxGeomConvex*>(state.mpWorldShape))->setMargin(kSweepShapeMargin);
  static_cast<KxGeomConvex*>(state.mpShape)->setMargin(kSweepShapeMargin);
  state.mCastMargin = param.mSkinWidth;
  state.mFlatFloor = param.mOptions[sCollision::Param::OPTION_FLAT_FLOOR];
  // A null list means the whole world is walked. The cast names the traverseAll overload that
  // takes a query geometry, which the conditional could not work out alone.
  const auto fn = list ? &sCollision::traverseList
                       : static_cast<u32 (sCollision::*)(const KxGeometry*, sCollision::TraverseParam*)>(
                             &sCollision::traverseAll);
  return system->adjustPosition(end, start, &walk, fn, &state);
}

}  // namespace

u32 sCollision::sweepSphere(KxVector3* end, const KxVector3& start, const KxSphere& sphere, const Param& param) {
  return sweepSphereList(end, start, sphere, param, nullptr);
}

u32 sCollision::sweepCapsule(KxVector3* end, const KxVector3& start, const KxCapsule& capsule, const Param& param) {
  return sweepCapsuleList(end, start, capsule, param, nullptr);
}

u32 sCollision::sweepSphereList(KxVector3* end, const KxVector3& start, const KxSphere& sphere, const Param& param,
                                const HitList* list) {
  KxGeomSphere shape;
  shape.mSphere = sphere;
  return runSweep(this, end, start, shape, param, list);
}

u32 sCollision::sweepCapsuleList(KxVector3* end, const KxVector3& start, const KxCapsule& capsule,
                                 const Param& param, const HitList* list) {
  KxGeomCapsule shape;
  shape.mCapsule = capsule;
  return runSweep(this, end, start, shape, param, list);
}

// A null shape or one that is neither sphere nor capsule returns 0 and leaves *end as it was. The
// ground re-cast of adjustPosition comes back in through here.
u32 sCollision::sweepShape(KxVector3* end, const KxVector3& start, const KxGeometry* shape, const Param& param) {
  if (!shape) return 0;
  if (shape->getType() == KX_GEOM_SPHERE)
    return sweepSphere(end, start, static_cast<const KxGeomSphere*>(shape)->mSphere, param);
  if (shape->getType() == KX_GEOM_CAPSULE)
    return sweepCapsule(end, start, static_cast<const KxGeomCapsule*>(shape)->mCapsule, param);
  return 0;
}

// Runs the slide loop on two values, the position reached and the motion left. A pass without a
// contact ends it; otherwise the contact is classed, the motion shortened by the way travelled and
// resolveContact turns the rest. *end becomes position plus motion, and the result gathers the
// classes met.
u32 sCollision::adjustPosition(KxVector3* end, const KxVector3& start, TraverseParam* walk, WalkFn fn,
                               ScrCollisionInfoAdjustPosition* state) {
  if (!end || !walk || !fn || !state || !state->mpParam) return 0;
  const KxVector3 m00 = *end - start;
  // One test on the squared length catches NaN, infinity and also finite values whose square
  // overflows, such as a component of 1e20. *end keeps its value.
  if (!std::isfinite(start.dot(start)) || !std::isfinite(m00.dot(m00))) return 0;
  const Param& caller = *state->mpParam;
  const KxVector3 t0 = start + m00;
  const f32 h = std::sqrt(m00.x * m00.x + m00.z * m00.z);
  const KxVector3 u = horizontalUnit(m00);
  const f32 k = h >= mQueryTuning.mFastMotionLength ? mQueryTuning.mStallCos[1] : mQueryTuning.mStallCos[0];

  Param work;
  // The loop changes mSurfaceMode and counts mMaxRetry down, so it works on a copy. The closing
  // tests read the caller's own flags again.
  work.copy(caller);
  walk->mpParam = &work;
  if (work.hasProbeSegment()) state->mpProbeSeg = &work.mSegment;
  u32* passCount = &mQueryTuning.mPassCount[getThreadSlot() % kThreadSlotNum];
  __atomic_store_n(passCount, 0u, __ATOMIC_RELAXED);
  // A budget of 0 sets no limit of its own and leaves kSweepPassCap to end the loop. With 1, the
  // first contact that is not retried stops the sweep.
  u32 budget = u32(work.mMaxIteration);
  bool firstPass = true;
  u32 result = 0;
  KxVector3 position = start, motion = m00;
  const KxGeometry* shape = state->mpWorldShape;

  for (u32 pass = 0;; ++pass) {
    // Overlap retries use up no budget, so this cap is what bounds them. The motion is dropped
    // because it has not been cast from the current position.
    if (pass >= kSweepPassCap) {
      motion = {};
      break;
    }
    const KxVector3 p0 = position, m0 = motion;
    state->mStart = position;
    state->mWorldVector = motion;
    state->mpParam = &work;
    state->resetContact();

    KxGeomAABB box;
    box.mAABB = state->getWorldSweptBox();
    // Only the first box needs the probe, as the probe's table is left after the first contact.
    if (pass == 0) box.mAABB = probeBox(work, box.mAABB);
    walk->mpInfo = state;
    (this->*fn)(&box, walk);
    state->finish();
    // The record points back at the caller's parameter before the hit callback runs, so the
    // callback does not see the altered copy.
    state->mpParam = &caller;
    // Nothing in the way: the motion left is added in full after the loop.
    if (!state->mSet) break;

    caller.callHitCallback(state, &state->mHit);
    const SbcInfo& hit = state->mHit;
    const KxVector3 n = toWorldNormal(hit, state->mReverseDir);
    const f32 travel = state->mContact.mTravel;
    // Stops 0.01 short of the contact: from x 0 with motion (5, 0, 0) and travel 2, r lies at
    // 1.99. With no travel there is no way back along the motion, so r steps 0.01 out along the
    // normal.
    KxVector3 r = travel != 0 ? position + unit(motion) * (travel - 0.01f) : position + n * 0.01f;
    const u32 attribute = getHitAttribute(hit);
    const u32 c = getSweepClass(attribute, n.y, work.getSurfaceMode());

    // Runs once, at the first contact, where the probe's finding may change the surface mode for
    // the rest of the sweep. Since c was taken before this, resolveContact classes the contact
    // again under the new mode.
    if (walk->mCallbackIndex < walk->mCallbackLast && hasProbe(work)) {
      const u32 w = work.mSurfaceMode;
      if ((w & 0xFFFF) == 0 || (w & 5)) {
        const u32 code = state->mProbeKind;
        if (code == 0) {
          // The mask keeps just the top two bits of the old mode. 0x20000000 is lost from the
          // copy, and the return test at the end reads it from the caller.
          work.mSurfaceMode = (w & 0xc0000000) |
                              ((c & 1) && state->mEdge && work.mOptions[Param::OPTION_PROBE_EDGE] ? 0x10000002u : 2u);
          result |= 0x400;
        } else if (code & 1) {
          if ((w & 0x40000000) && state->mEdge && work.mOptions[Param::OPTION_PROBE_EDGE])
            work.mSurfaceMode = (w & 0xc0000000) | 0x10000002u;
        } else {
          work.mSurfaceMode = w | 2;
        }
      }
      ++walk->mCallbackIndex;
    }
    result |= c;

    // Geometry without a transform counts here as well as transformed geometry that is not static;
    // both get the skin width added.
    const bool moving = !hit.mTransformed || !hit.mStatic;
    const f32 d = state->mContact.mDistance;
    const bool overlap = travel == 0 && d < 0;
    KxVector3 kept = position;
    if (hit.isNode()) {
      result |= 0x20;
      if (!overlap) {
        // With 5 units of motion and r 1.99 away, 3.01 remain. The clamp at 0 keeps the motion
        // from reversing, and position must still be the old one here.
        if (m00.dot(m00) != 0) motion = unit(motion) * std::fmax(length(motion) - length(r - position), 0.0f);
      } else {
        const KxVector3 q = position;
        if (firstPass) position = position - n * (d + 0.1f);
        else r = r - n * d;
        // The push is itself cast, from the old place q, so that a surface between the two can cut
        // it short.
        if (caller.mOptions[Param::OPTION_PUSH_OUT]) {
          Param second;
          second.copy(caller);
          TriangleInfo out;
          castShape(&position, q, shape, &out, second);
          position = position + n * 0.1f;
        }
        // With mMaxRetry 2 the first three overlaps are cast again, the third one also clearing
        // firstPass; a fourth goes on to the response.
        if (firstPass) {
          if (work.mMaxRetry) --work.mMaxRetry;
          else firstPass = false;
          continue;
        }
      }
      kept = position;
      position = moving ? r + n * work.mSkinWidth : r;
    } else {
      bool next = false;
      if (!overlap) {
        if (m00.dot(m00) != 0) motion = unit(motion) * std::fmax(length(motion) - length(r - position), 0.0f);
      } else {
        // d is negative in an overlap, so subtracting n * a moves outwards: with d -0.5, skin
        // width 0.04 and firstPass set, a is -0.64 and the shape moves 0.64 along the normal.
        const f32 a = d - work.mSkinWidth - (firstPass ? 0.1f : 0.0f);
        position = position - n * a;
        if (work.mMaxRetry) {
          --work.mMaxRetry;
          next = true;
        }
      }
      if (next) continue;
      // Remembered before the move to the contact, because response 2, the deep-overlap stop and
      // the wall height rule go back to it.
      kept = position;
      if (moving) r = r + n * work.mSkinWidth;
      position = r;
      // After an overlap of 0.5 or deeper, the step from kept to the new position is cast as well;
      // a hit on the way ends the sweep at kept.
      if (state->mBestOverlap != kFloatMax && state->mBestOverlap <= -0.5f) {
        KxVector3 back = position;
        TriangleInfo out;
        if (castShape(&back, kept, shape, &out, caller)) {
          position = kept;
          motion = {};
          break;
        }
      }
    }

    if ((c & 12) && !(work.mSurfaceMode & 0x40000000)) {
      const KxVector3 w = horizontalUnit(position - start);
      // Compares the way made so far with the way asked for. Asked along x and pushed along z, the
      // dot product is 0; with k at 0.5 and little motion left, the horizontal part is dropped and
      // the vertical part stays.
      if (u.dot(w) < k && motion.dot(motion) < mQueryTuning.mStallMotionLimitSq) motion.x = motion.z = 0;
    }
    if (budget) {
      if (--budget == 0) {
        motion = {};
        // On an attribute wall the last contact may not change the height, so y goes back to its
        // value before the move to the contact.
        if (attribute & mWallAttrMask) position.y = kept.y;
        break;
      }
    }
    // Filled in member order. resolveContact changes position and motion alone, and those two are
    // copied back.
    SweepPass sp{position, p0, t0, motion, m0, m00, r, n, kept};
    const u32 response = resolveContact(&sp, &work, state);
    position = sp.position;
    motion = sp.motion;
    // 1 ends the sweep at the contact and 2 at the place before it; 0 and 4 both go on.
    if (response == 1) break;
    if (response == 2) {
      position = kept;
      break;
    }
    // Counts the contacts that were resolved without ending the sweep; retries and the closing
    // free pass are left out.
    addPass(passCount);
    // Stops at a remainder shorter than about 0.0032, which is still added to the position below.
    if (motion.dot(motion) < 0.00001f) break;
    firstPass = false;
  }

  KxVector3 f = position + motion;
  // Sweeps once more, straight up or down, to the height first asked for, if a wall contact or an
  // edge left the shape elsewhere.
  if (caller.mOptions[Param::OPTION_GROUND_RECAST]) {
    bool recast = false;
    f32 y = 0;
    if ((result & 4) && work.mOptions[Param::OPTION_PROBE_WALL_LIMIT]) {
      recast = true;
      y = start.y + m00.y;
    } else if ((work.mSurfaceMode & 0x10000000) && m00.y < 0 && f.y > start.y + m00.y) {
      recast = true;
      y = start.y + m00.y;
    }
    if (recast) {
      Param fresh;
      fresh.copy(caller);
      // Without this the nested sweep would re-cast in turn, and so on without end.
      fresh.mOptions[Param::OPTION_GROUND_RECAST] = 0;
      KxVector3 to{f.x, y, f.z};
      const KxVector3 from = f;
      result |= sweepShape(&to, from, shape, fresh);
      f = to;
      // The re-cast's own sweep restarted this slot's counter.
    }
  }
  const KxVector3 moved = f - start;
  // Drops a small net move that turned away from the request. Asked along x, a move of (0.01, 0,
  // 0.05) has a cosine of about 0.2; with mReturnCos 0.5 and a large enough mReturnDistanceSq the
  // shape stays at its start.
  if ((caller.mSurfaceMode & 0x20000000) && (std::fabs(m00.x) > kTiny || std::fabs(m00.z) > kTiny) &&
      moved.dot(moved) < caller.mReturnDistanceSq && horizontalUnit(moved).dot(u) < caller.mReturnCos)
    *end = start;
  else
    *end = f;
  // work dies with this call, so the walk must not go on pointing at it.
  walk->mpParam = &caller;
  // Class 1 with probe kind 2 and ext kind 0 gives 0x200001. A probe kind above 15 would run into
  // the ext bits.
  return result | (u32(state->mProbeKind) << 20) | (u32(state->mExtKind) << 24);
}

// Turns the motion left according to the contact's class. Floors, slopes and walls each replace
// the motion in the pass; a closing rule may then swap it for a short push away from the hit
// point.
u32 sCollision::resolveContact(SweepPass* pass, Param* work, ScrCollisionInfoAdjustPosition* state) {
  const SbcInfo& hit = state->mHit;
  const u32 a = getHitAttribute(hit);
  const u32 w = work->mSurfaceMode;
  KxVector3& m = pass->motion;
  const KxVector3& n = pass->normal;
  KxVector3 classing = n;
  // In this mode a falling shape is classed by the triangle's own normal, while the slide still
  // uses the contact normal, which can differ from it.
  if (m.y < 0 && (w & 0x40000000) && !hit.isNode() && (hit.isMesh() || hit.isHeightField() || hit.isSkinned()))
    classing = toWorldNormal(hit, getCandidateNormal(hit));
  const u32 t = getSweepClass(a, classing.y, work->getSurfaceMode());
  const u32 code2 = state->mExtKind;
  u32 out = 0;
  bool wall = false;

  if (t & 1) {
    state->mPrevWall = 0;
    // Set by the glide below: the first floor met after such a wall ends the sweep, since the loop
    // stops on zero motion.
    if (state->mStop) {
      m = {};
      return 0;
    }
    const KxVector3 um = unit(m);
    // Straight down onto a floor is a landing. Zero motion passes this test too, as unit() leaves
    // it zero.
    if (std::fabs(um.x) <= 0.001f && std::fabs(um.z) <= 0.001f && um.y <= kTiny) {
      m = {};
      const bool plain = !hit.mTransformed || !hit.mStatic;
      return state->mBestTime <= mQueryTuning.mLandTimeLimit[plain ? 0 : 1] ? 2 : 1;
    }
    // The fall is removed before projecting, so it does not turn into a slide downhill. (1, 0, 0)
    // on a floor with normal (-0.6, 0.8, 0) becomes (0.64, 0.48, 0).
    const KxVector3 hm{m.x, 0, m.z};
    m = hm - n * hm.dot(n);
  } else if (t & (2 | 8)) {
    if (work->mOptions[Param::OPTION_PROBE_STEP] && state->mProbeKind == 0) {
      wall = true;
    } else {
      // Has to come before slide(), because it looks for a motion straight down and the slide
      // would already have cancelled it.
      adjustFloorNormal(&pass->position, m, n, hit, *state);
      m = slide(m, n);
      state->mPrevWall = 0;
    }
  } else if (t & 4) {
    wall = true;
  } else if (t & 16) {
    adjustFloorNormal(&pass->position, m, n, hit, *state);
    m = slide(m, n);
    state->mPrevWall = 0;
    if (unit(m).dot(unit(pass->m00)) < 0) {
      m = {};
      return 1;
    }
  }

  if (wall) {
    const KxVector3& rr = pass->contact;
    // The plane goes through the contact position rather than the hit point, so lines cut from it
    // are ones the shape's origin can follow.
    const KxPlane wallPlane{n.x, n.y, n.z, -n.dot(rr)};
    // 'd' the motion along the wall or the probe line, 'e' no more, 'f' the glide.
    char step;
    if (work->mOptions[Param::OPTION_PROBE_STEP] && work->hasProbeSegment() && state->mProbeKind == 0 && state->mEdge) {
      adjustFloorNormal(&pass->position, m, n, hit, *state);
      m = slide(m, n);
      step = (w & 0x40000000) ? 'e' : 'd';
    } else if (!work->mOptions[Param::OPTION_WALL_SLIDE]) {
      adjustFloorNormal(&pass->position, m, n, hit, *state);
      m = slide(m, n);
      step = 'e';
    } else {
      adjustFloorNormal(&pass->position, m, n, hit, *state);
      m = slide(m, n);
      step = (w & 0x40000000) || (work->mOptions[Param::OPTION_WALL_ATTR] && !(a & mWallAttrMask)) ? 'e' : 'd';
    }
    if (step == 'd') {
      if (code2 == 0 || (code2 & 4)) {
        if (m.y > 0) {
          // kUp x n is level and lies in the wall, so a rising motion loses its climb: for n (1,
          // 0, 0) it is (0, 0, -1) and only z remains.
          const KxVector3 along = kUp.cross(n);
          m = along * along.dot(m);
        } else {
          step = 'e';
        }
      } else {
        KxVector3 dir;
        if (planesLine(wallPlane, state->mExtPlane, &dir)) {
          // Measures the level part of the motion from before this contact along the line of the
          // two planes, so a fall adds no speed. With parallel planes the slide above stands.
          m = dir * (pass->m0.x * dir.x + pass->m0.z * dir.z);
          out = 4;
        }
      }
    }
    if (step == 'e') out = 0;
    const bool glide = (w & 0x80000000) != 0;
    if (glide && ((w & 0x40000000) || std::fabs(pass->m00.x) > 0.001f || std::fabs(pass->m00.z) > 0.001f)) {
      const KxVector3 g = horizontalUnit(m);
      const KxVector3 in = horizontalUnit(pass->m0);
      const bool hadWall = state->mPrevWall != 0;
      // The old plane moves over before it is overwritten, and hadWall is read before the flag is
      // set. Floors and slopes clear the flag, so the pair comes from walls met in succession.
      state->mPrevWallPlane = state->mWallPlane;
      state->mWallPlane = wallPlane;
      state->mPrevWall = 1;
      if (g.dot(horizontalUnit(pass->m00)) < work->mGlideCos || g.dot(in) < work->mGlideCos) {
        if (!(w & 0x40000000) && code2 == 1) state->mStop = 1;
        // Height still missing to the target, negative in a fall. Multiplying by dir.y and by dir
        // makes the sign of dir irrelevant: x -2 gives (0, -2, 0) for dir up as well as down.
        const f32 x = pass->t0.y - pass->p0.y;
        KxVector3 dir;
        if (hadWall && state->mBestTime < 0.1f && planesLine(state->mPrevWallPlane, wallPlane, &dir)) {
          m = dir * (x * dir.y);
          out = 4;
        } else {
          // Points down along the wall. For n (0.8, 0.6, 0) v is (0.48, -0.64, 0) and vu (0.6,
          // -0.8, 0); with x -2 the motion becomes (0.96, -1.28, 0).
          const KxVector3 v = n.cross(n.cross(kUp));
          const f32 l = length(v);
          // A vertical normal has no way down along it: the slide stands.
          if (l >= FLT_EPSILON) {
            const KxVector3 vu = v * (1.0f / l);
            m = vu * (x * vu.y);
          }
        }
      }
    }
  }

  if (((w & 0x10000000) && m.y < 0) || ((t & 4) && work->mOptions[Param::OPTION_PROBE_WALL_LIMIT])) {
    const KxVector3 h = hit.mTransformed ? hit.mpMatrix->transformCoord(state->mHitPos) : state->mHitPos;
    KxVector3 k;
    f32 radius;
    if (state->isSphere()) {
      const KxSphere& s = state->mWorldSphere;
      // Taking the hit's height makes k - h level, so the push for a sphere has no vertical part.
      k = {pass->position.x + s.x, h.y, pass->position.z + s.z};
      radius = s.r;
    } else {
      const KxCapsule& cap = state->mWorldCapsule;
      const KxVector3 a0 = pass->position + cap.p0, a1 = pass->position + cap.p1;
      // The line's direction is a unit one and its parameter a distance.
      const KxVector3 dir = unit(a1 - a0);
      f32 along = 0;
      getDistSqLinePoint(KxLine{a0, dir}, h, &along);
      k = a0 + dir * along;
      radius = cap.r;
    }
    // With radius 0.5 and l 0.4 the push is 0.11 long, unless the pass began with less motion than
    // that. From l 0.51 on it is 0. It replaces whatever motion the branches above chose.
    const f32 l = length(k - h);
    // A kept point beyond the radius must not turn the motion into the surface.
    m = unit(k - h) * std::fmax(std::fmin(length(pass->m0), radius - l + 0.01f), 0.0f);
    return 0;
  }
  return out;
}

// Shifts the position when a shape falls exactly straight down on an exactly level contact whose
// triangle leans another way. The comparisons with 0 are exact on purpose of the test: the
// slightest sideways motion skips it.
void sCollision::adjustFloorNormal(KxVector3* position, const KxVector3& m, const KxVector3& n, const SbcInfo& hit,
                                   const ScrCollisionInfoAdjustPosition& state) const {
  if (!state.mFlatFloor || m.x != 0 || m.z != 0 || !(m.y < 0) || n.x != 0 || n.z != 0 || !(n.y > 0)) return;
  KxVector3 f;
  if (hit.isNode()) f = {1.0f, 0, 0};
  else if (hit.isHeightField() || hit.isSkinned() || hit.isMesh()) f = toWorldNormal(hit, getCandidateNormal(hit));
  // For n (0, 1, 0) and a triangle normal (0.6, 0.8, 0) the position moves by (0.6, 1.8, 0);
  // normals within 0.0001 per axis count as equal.
  if (std::fabs(f.x - n.x) > 0.0001f || std::fabs(f.y - n.y) > 0.0001f || std::fabs(f.z - n.z) > 0.0001f)
    *position = *position + f + n;
}
