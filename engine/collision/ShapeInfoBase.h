#pragma once
// The zone shapes: the regions of zone layout elements. Every shape answers
// one virtual interface (containment and contact tests, bounding volumes, a
// centre, moves, rotations and transforms in place or into another shape of
// the same class, a binary record and a decay weight); this base answers
// each slot with the behaviour of an empty shape. The slot order is fixed.
//
// Queries are const, allocate nothing and may run on any thread; the moves
// change only the shape they are called on (or the target of a To form).
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

class KxGeometry;
class KxStreamReader;
class KxStreamWriter;

// A zone resource's block as shapes are placed in it: shapes go at
// base + used, and used grows by each one's instance size. size is the
// block's length; a shape that does not fit is refused.
struct KxShapeBuffer {
  u8* base = nullptr;
  u32 used = 0;
  u32 size = 0;
};

namespace nZone {

// The shape type codes (getShapeType).
enum : u32 {
  SHAPE_BASE = 0,
  SHAPE_AREA = 1,
  SHAPE_AABB = 2,
  SHAPE_OBB = 3,
  SHAPE_SPHERE = 4,
  SHAPE_CAPSULE = 5,
  SHAPE_CYLINDER = 6,
  SHAPE_POINT = 7,
  SHAPE_LINE = 8,
  SHAPE_PANEL = 9,
  SHAPE_CONE = 10,
  SHAPE_GLOBAL = 11,
};

// The base part that begins every shape record, byte offsets. A class's
// own part follows at SIZE without alignment; points in it are four f32
// lanes, the fourth written as 0 and ignored on reading.
struct ShapeRecord {
  static constexpr u32 DECAY = 0;        // f32
  static constexpr u32 NATIVE_FLAG = 4;  // u8: 1 is true, anything else false
  static constexpr u32 SIZE = 5;
  static constexpr u32 POINT_SIZE = 16;
};
static_assert(ShapeRecord::NATIVE_FLAG == ShapeRecord::DECAY + 4 && ShapeRecord::SIZE == ShapeRecord::NATIVE_FLAG + 1);

// Points and floats of a record held in a buffer indexed by record offsets.
namespace record {
inline void putF32(u8* raw, u32 at, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(raw + at, bits);
}
inline KxVector3 getPoint(const u8* raw, u32 at) {
  return {kxReadF32(raw + at), kxReadF32(raw + at + 4), kxReadF32(raw + at + 8)};
}
inline void putPoint(u8* raw, u32 at, const KxVector3& p) {
  putF32(raw, at, p.x);
  putF32(raw, at + 4, p.y);
  putF32(raw, at + 8, p.z);
  putF32(raw, at + 12, 0);
}
}  // namespace record

class ShapeInfoBase : public KxObject {
  KX_DECLARE_DTI(ShapeInfoBase)
 public:
  ShapeInfoBase() = default;

  void registerProperties(KxPropertyList* list) override;  // slot 4

  // Copies mDecay (never mIsNativeData); false, changing nothing, for a null
  // shape or one of another class.
  virtual bool copy(const ShapeInfoBase* other);                                          // slot 6
  virtual void translate(const KxVector3& move) { offset(move); }                        // 7
  virtual u32 getShapeType() const { return SHAPE_BASE; }                                // 8
  virtual bool isHitPoint(const KxVector3& point) const;                                  // 9
  virtual bool isHitLineSegment(const KxLineSegment& segment) const;                     // 10
  // The partner must be a convex primitive with a support function; any
  // other (a line, ray, plane, four boxes, four segments, null) answers false.
  virtual bool isHitGeometry(const KxGeometry* geometry) const;                          // 11
  virtual bool isHitAABB(const KxAABB& box) const;                                       // 12
  // The base leaves the record untouched.
  virtual bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const;      // 13
  // False when the stream does not hold the whole record; the shape is then
  // left as it was. A non-finite mDecay reads as 1.
  virtual bool readBinary(KxStreamReader* reader);                                        // 14
  virtual void writeBinary(KxStreamWriter* writer);                                       // 15
  virtual bool isEnableAABB() const { return false; }                                    // 16
  virtual KxAABB getAABB() const;                                                         // 17
  virtual bool isEnableBoundingSphere() const { return false; }                          // 18
  virtual KxSphere getBoundingSphere() const;                                             // 19
  virtual KxVector3 getCenterPos() const;                                                 // 20
  virtual void setCenterPos(const KxVector3& center);                                     // 21
  virtual void offset(const KxVector3& move);                                             // 22
  virtual void offsetTo(ShapeInfoBase* target, const KxVector3& move) const;             // 23
  // About the shape's own centre by rows 0-2.
  virtual void rotate(const KxMatrix& m);                                                 // 24
  virtual void rotateTo(ShapeInfoBase* target, const KxMatrix& m) const;                 // 25
  virtual void rotateEuler(const KxVector3& angles);                                      // 26
  virtual void rotateEulerTo(ShapeInfoBase* target, const KxVector3& angles) const;      // 27
  // About the world origin by all four rows.
  virtual void transform(const KxMatrix& m);                                              // 28
  virtual void transformTo(ShapeInfoBase* target, const KxMatrix& m) const;              // 29
  virtual void transformEuler(const KxVector3& angles, const KxVector3& pos);            // 30
  virtual void transformEulerTo(ShapeInfoBase* target, const KxVector3& angles, const KxVector3& pos) const;  // 31
  virtual void transformQuat(const KxQuaternion& q, const KxVector3& pos);                // 32
  virtual void transformQuatTo(ShapeInfoBase* target, const KxQuaternion& q, const KxVector3& pos) const;  // 33
  // 1 in the core (the shape shrunk about its centre by mDecay), falling
  // linearly to 0 at the surface; the base weighs everything 0.
  virtual f32 getDecayRate(const KxVector3& pos) const;                                   // 34

  // The rotation of the Euler angles (x applied first), translation zero.
  static KxMatrix getEulerMatrix(const KxVector3& angles);
  // The rotation of a quaternion taken as it is (not normalised), with the position as row 3.
  static KxMatrix getQuatMatrix(const KxQuaternion& q, const KxVector3& pos);

  // n default shapes of class T one after another in the block, used
  // advanced past them; the address of the first (base + used for n = 0).
  // Null, nothing built, when they do not fit.
  template <class T>
  static T* constructInBuffer(KxShapeBuffer& buffer, u32 n) {
    u64 at = buffer.used;
    at = (at + alignof(T) - 1) / alignof(T) * alignof(T);
    if (!buffer.base || at + u64(n) * sizeof(T) > buffer.size) return nullptr;
    T* first = reinterpret_cast<T*>(buffer.base + at);
    for (u32 i = 0; i < n; ++i) new (buffer.base + at + u64(i) * sizeof(T)) T();
    buffer.used = u32(at + u64(n) * sizeof(T));
    return first;
  }

  f32 mDecay = 1.0f;
  bool mIsNativeData = false;  // stored only; no operation reads it

 protected:
  // A whole record of `size` bytes into raw (indexed by record offsets), its
  // base part taken; false, reading and changing nothing, when the stream
  // holds less.
  bool readRecord(KxStreamReader* reader, u8* raw, u32 size);
  // The base part put into raw, then the record written.
  void writeRecord(KxStreamWriter* writer, u8* raw, u32 size) const;
  // Inside or on the box.
  static bool isInsideBox(const KxAABB& box, const KxVector3& p);
  // The boxes overlap or touch.
  static bool isBoxOverlap(const KxAABB& a, const KxAABB& b);
  // The straight weight: 1 - d / D for the squared distance d^2 from the
  // core and D^2 from the core to the surface the same way; 0 when d >= D,
  // when D is 0 and for a NaN.
  static f32 getStraightDecay(f32 distSq, f32 spanSq);
  // The round weight at distance d between an inner radius (1) and an outer
  // one (0), for a band outer - inner that the caller found positive.
  static f32 getRadialDecay(f32 dist, f32 inner, f32 outer);
    // Whether a target of a To form or a copy source is of this shape's class.
  bool isSameClass(const ShapeInfoBase* other) const { return other && other->getDTI() == getDTI(); }
};

}  // namespace nZone
