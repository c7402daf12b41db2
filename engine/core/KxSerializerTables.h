#pragma once
// The working tables of one serializer run, all on the TEMPORARY heap and
// freed when the run ends, and the binary value forms of the property types.
#include <cstring>
#include <type_traits>

#include "engine/core/KxProperty.h"
#include "engine/core/KxSerializer.h"

namespace kxserial {

void* tempAllocate(u64 size);
void tempFree(void* p);

// A growable array of trivially copyable values; false when memory runs out.
template <class T>
class TempArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  TempArray() = default;
  ~TempArray() { tempFree(mp); }
  TempArray(const TempArray&) = delete;
  TempArray& operator=(const TempArray&) = delete;

  u32 size() const { return mCount; }
  T* data() const { return mp; }
  T& operator[](u32 i) const { return mp[i]; }
  void clear() { mCount = 0; }
  T pop() { return mp[--mCount]; }
  bool push(const T& v) {
    if (mCount == mCapacity && !reserve(mCapacity ? u64(mCapacity) * 2 : 32)) return false;
    std::memcpy(static_cast<void*>(mp + mCount++), &v, sizeof(T));
    return true;
  }
  // New elements are zero bytes.
  bool resize(u32 n) {
    if (n > mCapacity && !reserve(n > u64(mCapacity) * 2 ? n : u64(mCapacity) * 2)) return false;
    if (n > mCount) std::memset(static_cast<void*>(mp + mCount), 0, u64(n - mCount) * sizeof(T));
    mCount = n;
    return true;
  }

 private:
  bool reserve(u64 n) {
    if (n > 0xffffffffu / sizeof(T)) return false;
    T* p = static_cast<T*>(tempAllocate(n * sizeof(T)));
    if (!p) return false;
    if (mCount) std::memcpy(static_cast<void*>(p), mp, u64(mCount) * sizeof(T));
    tempFree(mp);
    mp = p;
    mCapacity = u32(n);
    return true;
  }

  T* mp = nullptr;
  u32 mCount = 0;
  u32 mCapacity = 0;
};

// Open addressing from a 64-bit key to a u32 value.
class KeyMap {
 public:
  KeyMap() = default;
  ~KeyMap() { tempFree(mpSlot); }
  KeyMap(const KeyMap&) = delete;
  KeyMap& operator=(const KeyMap&) = delete;

  const u32* find(u64 key) const;
  bool insert(u64 key, u32 value);
  void clear();

 private:
  struct Slot {
    u64 key;
    u32 value;
    u32 used;
  };
  static u32 hash(u64 key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return u32(key);
  }
  bool grow();

  Slot* mpSlot = nullptr;
  u32 mCapacity = 0;  // a power of two
  u32 mCount = 0;
};

// The property names of a file, each distinct name once in order of first use.
class NamePool {
 public:
  NamePool() = default;
  ~NamePool() { tempFree(mpData); }
  NamePool(const NamePool&) = delete;
  NamePool& operator=(const NamePool&) = delete;

  bool init(u32 capacity);
  bool add(const char* name, u32* offset);
  const char* at(u32 offset) const { return reinterpret_cast<const char*>(mpData + offset); }
  const u8* data() const { return mpData; }
  u32 size() const { return mSize; }

 private:
  u8* mpData = nullptr;  // zeroed, so the padding to 4 is there already
  u32 mSize = 0;
  u32 mCapacity = 0;
  KeyMap mIndex;  // hash of the text -> offset of the first name with that hash
};

// While a file is checked, reading creates nothing: each class whose objects
// it would create is stood in for by one instance, so that the fields of
// those objects can be listed. The instances go when the check ends.
class ProbeSet {
 public:
  ProbeSet() = default;
  ~ProbeSet();
  ProbeSet(const ProbeSet&) = delete;
  ProbeSet& operator=(const ProbeSet&) = delete;

  // The stand-in of a class; null when the class makes no instance.
  KxObject* get(const KxDTI* record);

 private:
  KeyMap mIndex;  // record -> index in mObjects
  TempArray<KxObject*> mObjects;
};

// The largest binary value form: rect3d_collision.
constexpr u32 VALUE_MAX = 160;

constexpr bool isCustom(u32 type) { return type >= KX_PROP_CUSTOM && type <= KX_PROP_CUSTOM_LAST; }
// Types whose values are objects: embedded ("class") or pointed at ("classref").
constexpr bool isObject(u32 type) { return type == KX_PROP_CLASS || type == KX_PROP_CLASSREF; }

// Bytes of one element of a fixed-size type in the binary form, 0 for the rest.
constexpr u32 fixedSize(u32 type) {
  switch (type) {
    case KX_PROP_BOOL: case KX_PROP_U8: case KX_PROP_S8: return 1;
    case KX_PROP_U16: case KX_PROP_S16: return 2;
    case KX_PROP_U32: case KX_PROP_S32: case KX_PROP_F32: case KX_PROP_COLOR: case KX_PROP_RANGEU16:
    case KX_PROP_PLANE_XZ: return 4;
    case KX_PROP_U64: case KX_PROP_S64: case KX_PROP_F64: case KX_PROP_POINT: case KX_PROP_SIZE:
    case KX_PROP_RANGE: case KX_PROP_FLOAT2: case KX_PROP_VECTOR2: case KX_PROP_POINTF: case KX_PROP_SIZEF:
    case KX_PROP_RANGEF: case KX_PROP_EASECURVE: case KX_PROP_TIME: case KX_PROP_VARIABLE: return 8;
    case KX_PROP_FLOAT3: return 12;
    case KX_PROP_RECT: case KX_PROP_VECTOR3: case KX_PROP_VECTOR4: case KX_PROP_QUATERNION: case KX_PROP_FLOAT4:
    case KX_PROP_RECTF: case KX_PROP_PLANE: case KX_PROP_SPHERE: case KX_PROP_RAY_Y: return 16;
    case KX_PROP_LINE: case KX_PROP_LINESEGMENT: case KX_PROP_RAY: case KX_PROP_AABB: case KX_PROP_CONE:
    case KX_PROP_TORUS: case KX_PROP_ELLIPSOID: case KX_PROP_RECT3D: return 32;
    case KX_PROP_CAPSULE: case KX_PROP_CYLINDER: case KX_PROP_TRIANGLE: case KX_PROP_RECT3D_XZ:
    case KX_PROP_MATRIX33: return 48;
    case KX_PROP_MATRIX44: case KX_PROP_HERMITECURVE: case KX_PROP_OSCILLATOR: return 64;
    case KX_PROP_OBB: return 80;
    case KX_PROP_LINESEGMENT4: case KX_PROP_AABB4: return 96;
    case KX_PROP_RECT3D_COLLISION: return 160;
    default: return 0;
  }
}

// Whether the binary form writes an entry in this mode.
inline bool isWritten(const KxProperty* e, u32 mode) {
  return KxSerializer::isSaved(e->getFlags(), mode, false) && KxSerializer::hasFileForm(e->getType());
}

// The object an object entry holds now, which reading fills when its class
// fits. While checking, an accessor array holds what its resize before
// reading leaves: for the owning arrays that files fill, nothing.
inline KxObject* currentObject(const KxProperty* e, bool checking) {
  return checking && e->isAccessor() && e->isArray() ? nullptr : e->getClass();
}

// Attribute names of the XML form: a matrix row by row, the six rows of the
// 4-vector shapes, and a hermite curve's key pairs.
extern const char* const kMatrixNames[16];
extern const char* const kRowNames[24];
extern const char* const kCurveNames[16];

// The elements a writer gives: the array count, else one.
inline u32 elementCount(const KxProperty* e) { return e->isArray() ? e->getArrayCount() : 1; }

// The binary form of the entry's current element through its typed get;
// returns the byte count (fixedSize of the type).
u32 encodeValue(const KxProperty* e, u8* out);
// Sets the entry's current element from a binary form through its typed set.
void decodeValue(KxProperty* e, const u8* in);
// Whether a plain field of the type takes its binary form byte for byte.
bool isRawCopy(u32 type);

}  // namespace kxserial

// The objects of one run: index in the file, the object, and a word of marks.
struct KxSerializer::ObjectTable {
  enum : u32 {
    WRITTEN = 0x80000000u,  // the body is written, or the object was visited
    COUNT_MASK = 0x7fffffffu,
  };
  struct Entry {
    KxObject* object;
    u32 word;
    u32 spare;
  };

  ObjectTable(u32 capacity, u32 limit) : mCapacity(capacity < limit ? capacity : limit), mLimit(limit) {}

  u32 size() const { return mEntries.size(); }
  Entry& at(u32 index) const { return mEntries[index]; }
  s32 find(const KxObject* object) const {
    const u32* i = mIndex.find(reinterpret_cast<u64>(object));
    return i ? s32(*i) : -1;
  }
  // The new index, or -1 when the table cannot take one more.
  s32 add(KxObject* object) {
    const u32 index = mEntries.size();
    if (index >= mLimit) return -1;
    if (!mEntries.push({object, 0, 0}) || !mIndex.insert(reinterpret_cast<u64>(object), index)) return -1;
    return s32(index);
  }
  // Stores an object under an index (XML ids), growing the table up to it.
  bool put(u32 index, KxObject* object) {
    if (index >= mLimit) return false;
    if (index >= mEntries.size() && !mEntries.resize(index + 1)) return false;
    mEntries[index].object = object;
    return true;
  }
  KxObject* get(u32 index) const { return index < mEntries.size() ? mEntries[index].object : nullptr; }
  void clearMarks() {
    for (u32 i = 0; i < mEntries.size(); ++i) mEntries[i].word &= COUNT_MASK;
  }
  void clear() {
    mEntries.clear();
    mIndex.clear();
  }
  u32 getCapacity() const { return mCapacity; }

 private:
  kxserial::TempArray<Entry> mEntries;
  kxserial::KeyMap mIndex;
  u32 mCapacity;
  u32 mLimit;
};
