#pragma once
// The floor-area zone: an upright prism over a polygon of four vertices in
// the XZ plane, from mBottom up by mHeight. The polygon may be convex,
// concave or a bow tie; mConcaveStatus says how it splits into the two
// triangles that every containment and contact test works on. The prism
// never tilts: its Euler forms use the yaw alone and its transforms keep the
// vertices on the bottom plane.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

// The Area's part of its record, byte offsets from the record's start.
struct AreaRecord {
  static constexpr u32 HEIGHT = ShapeRecord::SIZE;               // f32
  static constexpr u32 BOTTOM = HEIGHT + 4;                       // f32
  static constexpr u32 VERTEX = BOTTOM + 4;                       // four points
  static constexpr u32 CROSS_POS = VERTEX + 4 * ShapeRecord::POINT_SIZE;  // one point
  static constexpr u32 CONVEX = CROSS_POS + ShapeRecord::POINT_SIZE;      // u8: non-zero is true
  static constexpr u32 STATUS = CONVEX + 1;                       // u32
  static constexpr u32 SIZE = STATUS + 4;
};
static_assert(AreaRecord::HEIGHT == 5 && AreaRecord::BOTTOM == 9 && AreaRecord::VERTEX == 13 &&
              AreaRecord::CROSS_POS == 77 && AreaRecord::CONVEX == 93 && AreaRecord::STATUS == 94 &&
              AreaRecord::SIZE == 98);

class ShapeInfoArea : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoArea)
 public:
  static constexpr f32 MIN_HEIGHT = 0.0625f;

  // The splits of mConcaveStatus (X is mConcaveCrossPos). A convex polygon
  // uses the first whatever the status holds.
  enum : u32 {
    SPLIT_V0_V2 = 0,   // (V0, V3, V2), (V0, V2, V1)
    SPLIT_V1_V3 = 1,   // (V1, V3, V2), (V0, V3, V1)
    CROSS_V3_V0 = 2,   // edges V3-V0 and V1-V2 cross: (X, V3, V2), (V0, V1, X)
    CROSS_V0_V1 = 3,   // edges V0-V1 and V2-V3 cross: (X, V2, V1), (V0, X, V3)
  };

  ShapeInfoArea();

  void registerProperties(KxPropertyList* list) override;

  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_AREA; }
  bool isHitPoint(const KxVector3& point) const override;
  // Both ends within the height range, and an end in the polygon or the
  // segment properly crossing an edge in XZ.
  bool isHitLineSegment(const KxLineSegment& segment) const override;
  bool isHitGeometry(const KxGeometry* geometry) const override;
  bool isHitAABB(const KxAABB& box) const override;
  bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const override;
  // A negative height is folded below the bottom after reading and before
  // writing, so records always carry a positive one.
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) override;
  bool isEnableAABB() const override { return true; }
  KxAABB getAABB() const override;
  bool isEnableBoundingSphere() const override { return true; }
  KxSphere getBoundingSphere() const override;
  KxVector3 getCenterPos() const override;
  void setCenterPos(const KxVector3& center) override;
  void offset(const KxVector3& move) override;
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  // Turns the vertices in all three axes about their average; a tilting
  // matrix moves them off mBottom (the only operation that does).
  void rotate(const KxMatrix& m) override;
  void rotateTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  void rotateEuler(const KxVector3& angles) override;
  void rotateEulerTo(ShapeInfoBase* target, const KxVector3& angles) const override;
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  void transformEuler(const KxVector3& angles, const KxVector3& pos) override;
  void transformEulerTo(ShapeInfoBase* target, const KxVector3& angles, const KxVector3& pos) const override;
  f32 getDecayRate(const KxVector3& pos) const override;

  // Indices above 3 read V0 and are ignored when written.
  KxVector3 getVertex(u32 index) const;
  // The vertex on the bottom plane, then the convexity and split refreshed.
  void setVertex(const KxVector3& value, u32 index);
  u32 getVertexNumForProperty() const { return 4; }
  void setDummyU32(u32) {}
  f32 getBottom() const { return mBottom; }
  // Moves the vertices with it, not the cross point.
  void setBottom(f32 bottom);
  f32 getHeight() const { return mHeight; }
  // At least MIN_HEIGHT (a NaN too).
  void setHeight(f32 height);

  // Whether every vertex lies beyond the diagonal of its neighbours.
  bool isConvex() const;
  void updateConvexStatus();
  // Recomputes the bow tie's crossing after the vertices moved.
  void updateConcaveCrossPos();
  // Triangle 0 or 1 of the split, turned so that its normal points up.
  void getTriangle(u32 index, KxVector3& p0, KxVector3& p1, KxVector3& p2) const;
  // Inside either triangle in XZ, boundaries included; y is ignored.
  bool isHitPointXZ(const KxVector3& point) const;
  // The farthest prism corner along a direction (a later corner only when
  // strictly farther).
  KxVector3 getSupport(const KxVector3& dir) const;
  // The same over the prism of one triangle.
  static KxVector3 getTrianglePrismSupport(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2,
                                           f32 height, const KxVector3& dir);

  f32 mHeight = 100;
  f32 mBottom = 0;
  KxVector3 mVertex[4];
  KxVector3 mConcaveCrossPos;
  u32 mConcaveStatus = SPLIT_V0_V2;
  bool mFlgConvex = true;

 private:
  // The split in use: the first for a convex polygon or an unknown status.
  u32 getSplit() const;
  // The vertex test of the convexity test for vertex k: u and v (the
  // weights of the next and the opposite vertex, times den) and den.
  void getVertexWeights(u32 k, f32& u, f32& v, f32& den) const;
  bool isVertexConvex(u32 k) const;
  void foldNegativeHeight();
  // The distance from a point to the nearer triangle of one face.
  static f32 getFaceContact(const KxVector3& a0, const KxVector3& a1, const KxVector3& a2, const KxVector3& b0,
                            const KxVector3& b1, const KxVector3& b2, const KxVector3& point, KxVector3& nearest);
};

}  // namespace nZone
