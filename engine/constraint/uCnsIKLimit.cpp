// The IK unit's geometric core: the target limit, the hinge limit and the
// closed-form three- and four-joint solves.
#include <cmath>

#include "engine/constraint/nCnsIKMath.h"
#include "engine/constraint/uCnsIK.h"

using namespace nCnsIKMath;

namespace {

// The planar rotation about Z by the angle of (c, s), with a bone offset.
void planar(KxMatrix* m, f32 c, f32 s, f32 offset) {
  *m = KxMatrix{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, offset, 0, 0, 1};
}

// The two-bone rotations: the first joint turned by alpha, the second
// folded back by gamma; reverse bends to the other side of the plane.
void twoBone(KxMatrix* first, KxMatrix* second, f32 ca, f32 cg, f32 len, bool reverse) {
  // The cosines carry no bending side, so reverse decides the sign of both sines. The angle behind
  // cg is the inner one at the middle joint: a straight limb has cg -1, which makes the second
  // matrix a pure offset by len.
  const f32 sa = sinOf(ca), sg = sinOf(cg);
  planar(first, ca, reverse ? -sa : sa, 0.0f);
  *second = reverse ? KxMatrix{-cg, sg, 0, 0, -sg, -cg, 0, 0, 0, 0, 1, 0, len, 0, 0, 1}
                    : KxMatrix{-cg, -sg, 0, 0, sg, -cg, 0, 0, 0, 0, 1, 0, len, 0, 0, 1};
}

// A limit made one-sided: the joint never bends against its direction.
void oneSided(f32* lo, f32* hi, bool reverse) {
  // Limits of -120 to 30 become -120 to 0, or 0 to 30 when reversed.
  if (reverse) *lo = *lo > 0.0f ? *lo : 0.0f;
  else *hi = *hi < 0.0f ? *hi : 0.0f;
}

}  // namespace

// Limits the target in the axes of L: first pitch, then the turn about Z, then distance. On return
// F's X axis points at the limited target, and D and E agree with it. The result tells only
// whether the turn was limited; a clamped pitch or distance does not count.
bool uCnsIK::limitEffector(KxMatrix* F, KxVector3* D, KxVector3* E, const KxVector3& S2, KxVector3* side,
                           const KxMatrix& L, f32 pitchMin, f32 pitchMax, f32 rotMin, f32 rotMax, f32 distMin,
                           f32 distMax) {
  const KxVector3 lx = row(L, 0), ly = row(L, 1), lz = row(L, 2);
  // In these axes the z part of the unit direction is minus the sine of the pitch, so a larger
  // pitch means a smaller z.
  KxVector3 u = KxVector3{D->dot(lx), D->dot(ly), D->dot(lz)}.normalized();
  auto pitch = [&u](f32 degrees) {
    const f32 a = -degrees * kDegToRad;
    u.z = std::sin(a);
    const f32 h = u.x * u.x + u.y * u.y;
    if (h > kEps) {
      // Rescales the flat part so that the direction stays at unit length and keeps its heading.
      const f32 f = std::cos(a) / std::sqrt(h);
      u.x *= f, u.y *= f;
    } else {
      u.z = 0.0f;
    }
  };
  // With limits of -30 and 45, z must stay between about -0.71 and 0.5. A z of 0.8 is cut to 0.5
  // and the flat part becomes 0.87 long.
  if (u.z > std::sin(-pitchMin * kDegToRad)) pitch(pitchMin);
  else if (u.z < std::sin(-pitchMax * kDegToRad)) pitch(pitchMax);

  const KxVector3 d = lx * u.x + ly * u.y + lz * u.z;
  axisFrame(F, 1, 3, d, S2, pos(L));
  const bool moved = limitRotation(F, L, side, rotMin, rotMax);
  // The turn limit kept the frame's previous Z axis as its guide; this squares the frame against
  // the pole side again.
  axisFrame(F, 1, 3, row(*F, 0), S2, pos(*F));

  const KxVector3 x = row(*F, 0), at = pos(*F);
  // The distance is the target's projection on the limited direction, so a target 10 away that was
  // turned by 60 degrees ends at 5. If the distance limits cross, the upper one wins because it is
  // applied last.
  f32 t = x.dot(*E - at);
  if (t < distMin) t = distMin;
  if (t > distMax) t = distMax;
  *D = x * t;
  *E = at + x * t;
  return moved;
}

// Turns M about R's Z axis until its X axis, seen in R's XY plane, lies on the arc running
// counterclockwise from a to b degrees. It returns true only if M was turned. A given side
// remembers the edge last nearest the bone, which keeps a bone passing behind the arc from jumping
// to the other edge.
bool uCnsIK::limitRotation(KxMatrix* M, const KxMatrix& R, KxVector3* side, f32 a, f32 b) {
  const f32 ar = a * kDegToRad, br = b * kDegToRad;
  const KxVector3 A{std::cos(ar), std::sin(ar), 0}, B{std::cos(br), std::sin(br), 0};
  const f32 c = A.dot(B);
  KxVector3 m;
  if (c > 0.9999f) {
    // Both edges point the same way: -180 to 180 limits nothing, while equal values leave one
    // permitted direction.
    if (a != b) return false;  // the full circle
    m = A;
  } else if (c < -0.9999f) {
    // On a half circle the edges cancel out and their sum gives no middle, so B is turned back by
    // 90 degrees instead.
    m = KxVector3{std::sin(br), -std::cos(br), 0};
  } else {
    const KxVector3 h = A + B;
    // The sum points to the middle of the shorter arc; a negative cross product means the wanted
    // arc is the longer one and flips it. For -150 to 150 the sum points along -X and the middle
    // becomes +X.
    m = h * ((A.x * B.y - A.y * B.x > 0.0f ? 1.0f : -1.0f) / h.length());
  }

  const KxVector3 rx = row(R, 0), ry = row(R, 1), rz = row(R, 2), mx = row(*M, 0);
  const KxVector3 v{mx.dot(rx), mx.dot(ry), mx.dot(rz)};
  const f32 k = std::sqrt(v.x * v.x + v.y * v.y);
  // A bone standing on the plane's normal has no direction in it to limit.
  if (!(k >= kEps)) return false;
  const KxVector3 w{v.x / k, v.y / k, 0};

  // A zero side means no edge has been chosen yet.
  if (side && *side == KxVector3::ZERO) *side = B;
  // Inside means at least as close to the middle as the edges are. For -30 to 90 the bound is cos
  // 60, or 0.5: a bone at 80 gives 0.64 and passes, one at 100 gives 0.34 and does not.
  if (w.dot(m) >= A.dot(m)) {
    if (side) *side = w.dot(A) <= w.dot(B) ? B : A;
    return false;
  }
  KxVector3 g = side ? KxVector3{side->x, side->y, side->z} : (w.dot(A) > w.dot(B) ? A : B);
  if (g.length() >= kEps) g = g * (1.0f / g.length());
  // Only the heading moves to the edge; the part along R's Z and the length k within the plane are
  // kept.
  const KxVector3 n{k * g.x, k * g.y, v.z + k * g.z};
  axisFrame(M, 1, 3, rx * n.x + ry * n.y + rz * n.z, row(*M, 2), pos(*M));
  return true;
}

// Solves the triangle of two bones and target distance by the law of cosines, then applies the
// joint limits from the root outward. Bone lengths and D must be above zero, which gather and
// solve check beforehand.
void uCnsIK::solveThree(const KxVector3& D, const KxMatrix& F, const KxMatrix& L) {
  JointInfo& e0 = mJointInfo[0];
  JointInfo& e1 = mJointInfo[1];
  const f32 a = e0.mLen, b = e1.mLen, d = D.length();
  if (a + b <= d) mStatus |= STATUS_OUT_OF_REACH;
  // Bones of 5 and 5 with the target at 6 give 0.6 at the root and 0.28 at the middle joint.
  const f32 ca = cosRatio(a * a + d * d - b * b, 2.0f * a * d);
  const f32 cg = cosRatio(a * a + b * b - d * d, 2.0f * a * b);
  twoBone(&e0.mSolveRotation, &e1.mSolveRotation, ca, cg, a, e1.mReverse);
  e0.mSolvedFrame = e0.mSolveRotation * F;
  if (!mJointLimitEnable) {
    e1.mSolvedFrame = e1.mSolveRotation * e0.mSolvedFrame;
    return;
  }
  // The root's range is measured from the limit frame when mLimitCoord is 1, otherwise from its
  // frame in the incoming pose.
  e0.mRotLimited = limitRotation(&e0.mSolvedFrame, mLimitCoord == 1 ? L : e0.mFrame,
                                 mJointLimitMode == 0 ? &e0.mRotSide : nullptr, e0.mRotMin, e0.mRotMax);
  // Built after the root's limit, so the second bone starts from where the root really ended.
  e1.mSolvedFrame = e1.mSolveRotation * e0.mSolvedFrame;
  f32 lo = e1.mRotMin, hi = e1.mRotMax;
  oneSided(&lo, &hi, e1.mReverse);
  if (e0.mRotLimited || mEffectorLimited) {
    // The root moved off its solve: aim the second bone at the target again.
    const KxVector3 at = pos(e1.mSolvedFrame);
    const KxVector3 dir = (pos(e0.mSolvedFrame) + D - at).normalized();
    const KxVector3 z = row(e0.mSolvedFrame, 2);
    // Z leads here, which keeps the second bone in the bending plane. A target direction along Z
    // would leave no X axis to build.
    if (!(1.0f - std::fabs(z.dot(dir)) <= kEps)) axisFrame(&e1.mSolvedFrame, 3, 1, z, dir, at);
  }
  // Measured against the first bone's frame, so the range is that of the bend itself.
  e1.mRotLimited = limitRotation(&e1.mSolvedFrame, e0.mSolvedFrame, mJointLimitMode == 0 ? &e1.mRotSide : nullptr,
                                 lo, hi);
}

// Three bones leave one angle free. The root angle is chosen between the two solutions in which a
// pair of neighbouring bones is straight, and the remaining two bones are then solved as a
// triangle.
void uCnsIK::solveFour(const KxVector3& D, const KxMatrix& F, const KxMatrix& L) {
  JointInfo& e0 = mJointInfo[0];
  JointInfo& e1 = mJointInfo[1];
  JointInfo& e2 = mJointInfo[2];
  JointInfo& e3 = mJointInfo[3];
  const f32 l0 = e0.mLen, l1 = e1.mLen, l2 = e2.mLen, d = D.length();
  if (l0 + l1 + l2 <= d) mStatus |= STATUS_OUT_OF_REACH;
  const KxVector3 target = pos(F) + D;
  const KxVector3 v = pos(e3.mFrame) - target;

  // The two straight-limb root angles: joints 1-2 straight, or joints 0-1.
  const f32 cA = cosRatio(l0 * l0 + d * d - (l1 + l2) * (l1 + l2), 2.0f * l0 * d);
  // Bones of 4, 3 and 2 with the target at 7 give about 44 degrees for A and 16 for B.
  const f32 cB = cosRatio(d * d + (l0 + l1) * (l0 + l1) - l2 * l2, 2.0f * (l0 + l1) * d);
  f32 A = std::atan2(sinOf(cA), cA), B = std::atan2(sinOf(cB), cB);
  if (e1.mReverse) A = -A;
  if (e2.mReverse) B = -B;

  const f32 nearD = mFourJointNearDist, farD = mFourJointFarDist;
  // With near 2, far 10 and a distance of 8, t is 0.75. A range without width leaves t at 0, the
  // near blend.
  const f32 q = d < nearD ? nearD : d > farD ? farD : d;
  const f32 t = farD - nearD > kEps ? (q - nearD) / (farD - nearD) : 0.0f;
  const f32 p = mFourJointFarBlend * t + mFourJointNearBlend * (1.0f - t);

  KxMatrix G = KxMatrix::IDENTITY;
  axisFrame(&G, 3, 1, row(F, 2), pos(e3.mFrame) - pos(e0.mFrame), KxVector3::ZERO);
  const KxVector3 x0 = row(e0.mFrame, 0);
  const f32 c = std::atan2(x0.dot(row(G, 1)), x0.dot(row(G, 0)));
  // Finds where the pose's own root angle lies between the two solutions: A 40, B 10 and a posed
  // 25 give 0.5. When A equals B the choice makes no difference, and 1 avoids the division's
  // invalid result.
  f32 s = (c - A) / (B - A);
  if (!(B - A != 0.0f) || !(s == s)) s = 1.0f;
  s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;

  mHalfChainLength = (l0 + l1 + l2 + e3.mLen) * 0.5f;
  // Measures how far the target has left the posed effector, in half chain lengths.
  f32 r = mHalfChainLength > kEps ? v.length() / mHalfChainLength : 1.0f;
  r = r < 0.0f ? 0.0f : r > 1.0f ? 1.0f : r;
  // A target near the posed effector keeps the pose's own share s; from half a chain length away
  // the distance blend p takes over fully.
  const f32 k = mFourJointFixedBlend ? p : p * r + s * (1.0f - r);
  const f32 theta = B * k + A * (1.0f - k);

  planar(&e0.mSolveRotation, std::cos(theta), std::sin(theta), 0.0f);
  e0.mSolvedFrame = e0.mSolveRotation * F;
  if (mJointLimitEnable)
    e0.mRotLimited = limitRotation(&e0.mSolvedFrame, mLimitCoord == 1 ? L : e0.mFrame,
                                   mJointLimitMode == 0 ? &e0.mRotSide : nullptr, e0.mRotMin, e0.mRotMax);

  // Read after the root's limit, so the remaining triangle starts at the second joint's final
  // position.
  const KxVector3 p1 = pos(e0.mSolvedFrame) + row(e0.mSolvedFrame, 0) * l0;
  const KxVector3 T = target - p1;
  KxMatrix H = F;
  axisFrame(&H, 3, 1, row(F, 2), T, p1);
  const f32 e = T.length();
  const f32 ca = cosRatio(l1 * l1 + e * e - l2 * l2, 2.0f * l1 * e);
  const f32 cg = cosRatio(l2 * l2 + l1 * l1 - e * e, 2.0f * l2 * l1);
  twoBone(&e1.mSolveRotation, &e2.mSolveRotation, ca, cg, l1, e2.mReverse);
  e1.mSolvedFrame = e1.mSolveRotation * H;

  // The middle joints bend only their own way, with or without joint limits.
  f32 lo = mJointLimitEnable ? e1.mRotMin : -180.0f, hi = mJointLimitEnable ? e1.mRotMax : 180.0f;
  if (e1.mReverse) lo = lo > 0.0f ? lo : 0.0f, hi = hi < 180.0f ? hi : 180.0f;
  else lo = lo > -180.0f ? lo : -180.0f, hi = hi < 0.0f ? hi : 0.0f;
  // Without a side memory the nearer edge is taken.
  e1.mRotLimited = limitRotation(&e1.mSolvedFrame, e0.mSolvedFrame, nullptr, lo, hi);

  e2.mSolvedFrame = e2.mSolveRotation * e1.mSolvedFrame;
  // A limited second bone has shifted the third one's start, so the third is aimed again; the
  // second joint's position plus T is the target.
  if (e1.mRotLimited) {
    const KxVector3 at = pos(e2.mSolvedFrame);
    axisFrame(&e2.mSolvedFrame, 3, 1, row(e1.mSolvedFrame, 2), pos(e1.mSolvedFrame) + T - at, at);
  }
  lo = mJointLimitEnable ? e2.mRotMin : -180.0f, hi = mJointLimitEnable ? e2.mRotMax : 180.0f;
  if (e2.mReverse) lo = lo > 0.0f ? lo : 0.0f, hi = hi < 180.0f ? hi : 180.0f;
  else lo = lo > -180.0f ? lo : -180.0f, hi = hi < 0.0f ? hi : 0.0f;
  e2.mRotLimited = limitRotation(&e2.mSolvedFrame, e1.mSolvedFrame, nullptr, lo, hi);
}
