/*
 * Holds the lookup tables and value conversions that a serializer run leans on. KeyMap is the
 * shared base: ProbeSet keys it by record address to find an object it already made, and NamePool
 * keys it by text hash to find a name it already stored. Their memory comes from tempAllocate, and
 * running out shows as a false or null result. encodeValue and decodeValue are mirror images
 * driven by one macro list of plain types, with separate cases for types whose bytes need work, so
 * a change to one side must be made in the other.
 */
#include "engine/core/KxSerializerTables.h"

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"

namespace kxserial {

void* tempAllocate(u64 size) {
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  // A size of 0 gives null just as a missing allocator does, so callers have a single failure to
  // test.
  return a && size ? a->allocate(size, 16) : nullptr;
}

void tempFree(void* p) {
  if (!p) return;
  if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY)) a->free(p);
}

// ---- KeyMap ----

const u32* KeyMap::find(u64 key) const {
  // The mask below needs a non-zero capacity. The probe has no counter: it ends because insert
  // keeps at least half of the slots unused, so an empty one is always reached.
  if (!mCapacity) return nullptr;
  for (u32 i = hash(key) & (mCapacity - 1);; i = (i + 1) & (mCapacity - 1)) {
    const Slot& s = mpSlot[i];
    if (!s.used) return nullptr;
    if (s.key == key) return &s.value;
  }
}

bool KeyMap::grow() {
  // Starting at 64 and doubling keeps the capacity a power of two, which hash & (capacity - 1)
  // depends on.
  const u64 capacity = mCapacity ? u64(mCapacity) * 2 : 64;
  if (capacity > 0x10000000u) return false;
  auto* slots = static_cast<Slot*>(tempAllocate(capacity * sizeof(Slot)));
  if (!slots) return false;
  std::memset(static_cast<void*>(slots), 0, capacity * sizeof(Slot));
  // Slots can't be copied in place, because the wider mask sends keys elsewhere. Keys are already
  // distinct, so the probe looks just for a free slot. The old table is released after the move,
  // so a failed allocation leaves the map as it was.
  for (u32 i = 0; i < mCapacity; ++i) {
    const Slot& s = mpSlot[i];
    if (!s.used) continue;
    u32 j = hash(s.key) & u32(capacity - 1);
    while (slots[j].used) j = (j + 1) & u32(capacity - 1);
    slots[j] = s;
  }
  tempFree(mpSlot);
  mpSlot = slots;
  mCapacity = u32(capacity);
  return true;
}

bool KeyMap::insert(u64 key, u32 value) {
  // Grows before the table is more than half full: at capacity 64 the 33rd entry gives 66 > 64 and
  // doubles it to 128. The test runs before the key is looked up, so replacing a value can grow
  // the table as well.
  if ((mCount + 1) * 2 > mCapacity && !grow()) return false;
  u32 i = hash(key) & (mCapacity - 1);
  while (mpSlot[i].used) {
    if (mpSlot[i].key == key) {
      mpSlot[i].value = value;
      return true;
    }
    i = (i + 1) & (mCapacity - 1);
  }
  // The used mark, not the key, tells a taken slot from a free one, so 0 is a valid key.
  mpSlot[i] = {key, value, 1};
  ++mCount;
  return true;
}

void KeyMap::clear() {
  // The slots are kept for the next use; zeroing them resets each used mark.
  if (mpSlot) std::memset(static_cast<void*>(mpSlot), 0, u64(mCapacity) * sizeof(Slot));
  mCount = 0;
}

// Entry i is row i / 4, column i % 4: index 6 is "m12".
const char* const kMatrixNames[16] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                      "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
// The first digit is the point or corner, the second the lane among the four shapes: index 17 is
// row 4, lane 1, "y11".
const char* const kRowNames[24] = {"x00", "x01", "x02", "x03", "y00", "y01", "y02", "y03",
                                   "z00", "z01", "z02", "z03", "x10", "x11", "x12", "x13",
                                   "y10", "y11", "y12", "y13", "z10", "z11", "z12", "z13"};
const char* const kCurveNames[16] = {"x0", "y0", "x1", "y1", "x2", "y2", "x3", "y3",
                                     "x4", "y4", "x5", "y5", "x6", "y6", "x7", "y7"};

// ---- ProbeSet ----

ProbeSet::~ProbeSet() {
  // Runs before the members are destroyed, so the pointer array still exists while its objects are
  // deleted.
  for (u32 i = 0; i < mObjects.size(); ++i) delete mObjects[i];
}

// The set owns the object, and callers must not delete it. The pointer stays good while the set
// lives, because a growing array moves the pointers and not the objects.
KxObject* ProbeSet::get(const KxDTI* record) {
  if (!record) return nullptr;
  const u64 key = reinterpret_cast<u64>(record);
  if (const u32* index = mIndex.find(key)) return mObjects[*index];
  KxObject* object = record->newInstance();
  if (!object) return nullptr;
  if (!mObjects.push(object)) {
    delete object;
    return nullptr;
  }
  mIndex.insert(key, mObjects.size() - 1);  // unindexed, a later ask makes another; all go at the end
  return object;
}

// ---- NamePool ----

bool NamePool::init(u32 capacity) {
  // Must succeed before the first add: with capacity 0 there is no room even for a terminator, and
  // add refuses every name.
  mpData = static_cast<u8*>(tempAllocate(capacity));
  if (!mpData) return false;
  std::memset(mpData, 0, capacity);
  mCapacity = capacity;
  return true;
}

// Gives the byte offset of the name, storing it on first use. In an empty pool "pos" gets 0 and
// "scale" gets 4, leaving mSize at 10. The buffer never grows or moves, so offsets and the
// pointers from at() stay valid.
bool NamePool::add(const char* name, u32* offset) {
  const u64 key = calcCrc32(name, 0xffffffffu);
  // An equal hash alone proves nothing, so the text is compared before an offset is shared.
  if (const u32* first = mIndex.find(key)) {
    if (std::strcmp(at(*first), name) == 0) {
      *offset = *first;
      return true;
    }
    // Two names of one hash: walk the pool, rare enough to be linear.
    for (u32 i = 0; i < mSize; i += u32(std::strlen(at(i))) + 1)
      if (std::strcmp(at(i), name) == 0) {
        *offset = i;
        return true;
      }
  }
  const u64 length = std::strlen(name) + 1;
  // mSize never exceeds mCapacity, so the subtraction can't wrap.
  if (length > mCapacity - mSize) return false;  // the pool is full
  *offset = mSize;
  std::memcpy(mpData + mSize, name, length);
  mSize += u32(length);
  // A second name with a taken hash is not indexed: the entry keeps pointing at the first one, and
  // the walk above finds the others.
  return mIndex.find(key) || mIndex.insert(key, *offset);
}

// ---- value forms ----

// The types whose typed get and set pass the value as its own bytes.
#define KX_SERIAL_PLAIN_TYPES(X)                                                                            \
  X(KX_PROP_U8, U8) X(KX_PROP_U16, U16) X(KX_PROP_U32, U32) X(KX_PROP_U64, U64) X(KX_PROP_S8, S8)           \
  X(KX_PROP_S16, S16) X(KX_PROP_S32, S32) X(KX_PROP_S64, S64) X(KX_PROP_F32, F32) X(KX_PROP_F64, F64)       \
  X(KX_PROP_COLOR, Color) X(KX_PROP_POINT, Point) X(KX_PROP_SIZE, Size) X(KX_PROP_RECT, Rect)               \
  X(KX_PROP_QUATERNION, Quaternion) X(KX_PROP_FLOAT2, Float2) X(KX_PROP_FLOAT3, Float3)                    \
  X(KX_PROP_FLOAT4, Float4) X(KX_PROP_EASECURVE, EaseCurve) X(KX_PROP_LINE, Line)                          \
  X(KX_PROP_LINESEGMENT, LineSegment) X(KX_PROP_RAY, Ray) X(KX_PROP_PLANE, Plane) X(KX_PROP_SPHERE, Sphere) \
  X(KX_PROP_CAPSULE, Capsule) X(KX_PROP_AABB, AABB) X(KX_PROP_OBB, OBB) X(KX_PROP_CYLINDER, Cylinder)       \
  X(KX_PROP_TRIANGLE, Triangle) X(KX_PROP_CONE, Cone) X(KX_PROP_TORUS, Torus)                              \
  X(KX_PROP_ELLIPSOID, Ellipsoid) X(KX_PROP_RANGE, Range) X(KX_PROP_RANGEF, RangeF)                        \
  X(KX_PROP_RANGEU16, RangeU16) X(KX_PROP_HERMITECURVE, HermiteCurve)                                      \
  X(KX_PROP_LINESEGMENT4, LineSegment4) X(KX_PROP_AABB4, AABB4) X(KX_PROP_VARIABLE, Variable)               \
  X(KX_PROP_VECTOR2, Vector2) X(KX_PROP_RECT3D_XZ, Rect3DXZ) X(KX_PROP_RECT3D, Rect3D)                      \
  X(KX_PROP_RECT3D_COLLISION, Rect3DCollision) X(KX_PROP_PLANE_XZ, PlaneXZ) X(KX_PROP_RAY_Y, RayY)         \
  X(KX_PROP_POINTF, PointF) X(KX_PROP_SIZEF, SizeF) X(KX_PROP_RECTF, RectF)

namespace {
// Bytes of the oscillator record that carry values (the rest is padding and
// the update routine, which a file never holds).
constexpr u32 kOscillatorValues = offsetof(KxOscillator, mEnvTime) + sizeof(f32);
// The binary form of an oscillator is 64 bytes, so 24 follow these 40.
static_assert(kOscillatorValues == 40);
}  // namespace

// out needs room for fixedSize(type) bytes, at most VALUE_MAX. A type without a case returns 0.
u32 encodeValue(const KxProperty* e, u8* out) {
  const u32 type = e->getType();
  const u32 size = fixedSize(type);
  // Matters for the oscillator, which fills 40 of its 64 bytes; the rest must not carry over what
  // the buffer held before.
  std::memset(out, 0, size);
  switch (type) {
#define KX_ENCODE(Code, Name)                                 \
  case Code: {                                                \
    const auto v = e->get##Name();                            \
    static_assert(sizeof v == fixedSize(Code));               \
    std::memcpy(out, static_cast<const void*>(&v), sizeof v); \
    break;                                                    \
  }
    // The assertion in each case stops the build when a value's struct and its size in fixedSize
    // drift apart.
    KX_SERIAL_PLAIN_TYPES(KX_ENCODE)
#undef KX_ENCODE
    case KX_PROP_BOOL: out[0] = e->getBool() ? 1 : 0; break;
    case KX_PROP_VECTOR3: {
      KxVector3 v = e->getVector3();
      // The fourth float is not part of the value; cleared, equal vectors give equal bytes.
      v.pad = 0;
      std::memcpy(out, &v, 16);
      break;
    }
    case KX_PROP_VECTOR4: {
      const KxVector4 v = e->getVector4();
      std::memcpy(out, &v, 16);
      break;
    }
    case KX_PROP_MATRIX44: {
      const KxMatrix m = e->getMatrix();
      std::memcpy(out, m.m, 64);
      break;
    }
    case KX_PROP_MATRIX33: {
      // The 2D transform's rows (a, b), (c, d) and the translation with its 1.
      const KxMatrix m = e->getMatrix();
      // With no rotation and a translation of (5, 7) the rows are (1, 0, 0, 0), (0, 1, 0, 0), (5,
      // 7, 1, 0).
      const f32 rows[12] = {m.m[0][0], m.m[0][1], 0, 0, m.m[1][0], m.m[1][1], 0, 0, m.m[3][0], m.m[3][1], 1, 0};
      std::memcpy(out, rows, 48);
      break;
    }
    case KX_PROP_TIME: {
      const s64 t = e->getTime().get();
      std::memcpy(out, &t, 8);
      break;
    }
    case KX_PROP_OSCILLATOR: {
      const KxOscillator o = e->getOscillator();
      std::memcpy(out, static_cast<const void*>(&o), kOscillatorValues);
      break;
    }
    default: return 0;
  }
  // Padding after a radius or a height is not part of the value.
  if (type == KX_PROP_CAPSULE || type == KX_PROP_CYLINDER || type == KX_PROP_RECT3D_XZ)
    std::memset(out + 36, 0, 12);
  // Cleared padding counts too: a capsule has two 16-byte points and a 4-byte radius, 36 bytes of
  // value, yet returns 48.
  return size;
}

// The caller must supply the type's full form, since no length is checked here. in may have any
// alignment, as values are copied out bytewise. A type without a case leaves the element
// unchanged.
void decodeValue(KxProperty* e, const u8* in) {
  switch (e->getType()) {
#define KX_DECODE(Code, Name)                                             \
  case Code: {                                                            \
    std::remove_cv_t<decltype(e->get##Name())> v;                         \
    std::memcpy(static_cast<void*>(&v), in, sizeof v);                    \
    e->set##Name(v);                                                      \
    return;                                                               \
  }
    KX_SERIAL_PLAIN_TYPES(KX_DECODE)
#undef KX_DECODE
    case KX_PROP_BOOL: return e->setBool(in[0] != 0);
    case KX_PROP_VECTOR3: {
      KxVector3 v;
      std::memcpy(&v, in, 16);
      return e->setVector3(v);
    }
    case KX_PROP_VECTOR4: {
      KxVector4 v;
      std::memcpy(&v, in, 16);
      return e->setVector4(v);
    }
    case KX_PROP_MATRIX44: {
      KxMatrix m;
      std::memcpy(m.m, in, 64);
      return e->setMatrix(m);
    }
    case KX_PROP_MATRIX33: {
      f32 f[12];
      std::memcpy(f, in, 48);
      // Undoes the packing in encodeValue: floats 0, 1, 4, 5, 8 and 9 are taken, and the other
      // cells come from the identity matrix, whatever the input holds there.
      return e->setMatrix(KxMatrix(f[0], f[1], 0, 0, f[4], f[5], 0, 0, 0, 0, 1, 0, f[8], f[9], 0, 1));
    }
    case KX_PROP_TIME: {
      s64 t;
      std::memcpy(&t, in, 8);
      return e->setTime(KxTime(t));
    }
    case KX_PROP_OSCILLATOR: {
      // The update routine follows the wave read (the set binds it), without a restart.
      KxOscillator o;
      std::memcpy(static_cast<void*>(&o), in, kOscillatorValues);
      return e->setOscillator(o);
    }
    default: return;
  }
}

// Shares the list behind the encode and decode cases, so a type added there becomes raw too. One
// that needs conversion must stay off the list.
bool isRawCopy(u32 type) {
  switch (type) {
#define KX_RAW(Code, Name) case Code:
    KX_SERIAL_PLAIN_TYPES(KX_RAW)
#undef KX_RAW
    case KX_PROP_VECTOR3: case KX_PROP_VECTOR4: case KX_PROP_MATRIX44: case KX_PROP_MATRIX33: case KX_PROP_TIME:
      return true;
    default: return false;  // bool is normalised, the oscillator gets its update routine
  }
}

}  // namespace kxserial
