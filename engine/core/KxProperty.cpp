/*
 * Gives the engine one way to read, write, convert and copy a value described by a KxProperty,
 * whether it lies in a plain field or behind accessor functions. The type code picks a row in
 * kTypes or a slot in sCustomHandlers; plain values are then found through elementAddress, while
 * accessors go through read, write and call. The generic views (integer, float, vector, matrix)
 * and copyValue sit on top of these typed calls and turn an unsuitable type into a default value
 * or a no-op. At the end, KxObject reaches its own properties by name by registering them into a
 * temporary list.
 */
#include "engine/core/KxProperty.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/KxPropertyList.h"

namespace {

// One row of facts about a built-in type. Bit i of padMask stands for bytes 16*i to 16*i+15, so
// 0x36f on the 160-byte rect3d_collision marks rows 0-3, 5, 6, 8 and 9 as 3-vectors and leaves
// rows 4 and 7, whose fourth lane is kept.
struct TypeInfo {
  const char* name;
  u16 size;     // the size the type registry records
  u16 padMask;  // bit i: the 16-byte row i of a value is a 3-vector whose fourth lane writes clear
};

// Indexed directly by type code, so the order here must follow the enum exactly. An entry left out
// at the end would have a null name, which getTypeByName would hand to strcmp. Names are matched
// byte for byte, including the capital in "Plane". Size 0 marks types without an addressable
// element: getElementAddress returns null for them.
constexpr TypeInfo kTypes[KX_PROP_BUILTIN_COUNT] = {
    {"undefined", 0, 0},     {"class", 8, 0},         {"classref", 8, 0},      {"bool", 1, 0},
    {"u8", 1, 0},            {"u16", 2, 0},           {"u32", 4, 0},           {"u64", 8, 0},
    {"s8", 1, 0},            {"s16", 2, 0},           {"s32", 4, 0},           {"s64", 8, 0},
    {"f32", 4, 0},           {"f64", 8, 0},           {"string", 8, 0},        {"color", 4, 0},
    {"point", 8, 0},         {"size", 8, 0},          {"rect", 16, 0},         {"matrix44", 64, 0},
    {"vector3", 16, 0x1},    {"vector4", 16, 0},      {"quaternion", 16, 0},   {"property", 112, 0},
    {"event", 0, 0},         {"group", 0, 0},         {"pagebegin", 0, 0},     {"pageend", 0, 0},
    {"event32", 0, 0},       {"array", 0, 0},         {"propertylist", 0, 0},  {"groupend", 0, 0},
    {"cstring", 8, 0},       {"time", 8, 0},          {"float2", 8, 0},        {"float3", 12, 0},
    {"float4", 16, 0},       {"float3x3", 36, 0},     {"float4x3", 48, 0},     {"float4x4", 64, 0},
    {"easecurve", 8, 0},     {"line", 32, 0x3},       {"linesegment", 32, 0x3}, {"ray", 32, 0x3},
    {"Plane", 16, 0},        {"sphere", 16, 0},       {"capsule", 48, 0x3},    {"aabb", 32, 0x3},
    {"obb", 80, 0x10},       {"cylinder", 48, 0x3},   {"triangle", 48, 0x7},   {"cone", 32, 0},
    {"torus", 32, 0},        {"ellpsoid", 32, 0x3},   {"range", 8, 0},         {"rangef", 8, 0},
    {"rangeu16", 4, 0},      {"hermitecurve", 64, 0}, {"enumlist", 0, 0},      {"float3x4", 48, 0},
    {"linesegment4", 96, 0}, {"aabb4", 96, 0},        {"oscillator", 8, 0},    {"variable", 8, 0},
    {"vector2", 8, 0},       {"matrix33", 48, 0x7},   {"rect3d_xz", 48, 0},    {"rect3d", 32, 0},
    // Corners, plane (its fourth lane is the distance), edges, lengths, axes.
    {"rect3d_collision", 160, 0x36f},
    {"plane_xz", 4, 0},      {"ray_y", 16, 0},        {"pointf", 8, 0},        {"sizef", 8, 0},
    {"rectf", 16, 0},        {"event64", 0, 0},
};

constexpr u32 kCustomSlots = 16;
// A handler's position here is its type code minus KX_PROP_CUSTOM, so a slot must never move once
// a property has been initialised with it. The table keeps the bare pointer and nothing clears a
// slot, so a handler has to live as long as properties may use it. There is no locking.
KxCustomPropertyHandler* sCustomHandlers[kCustomSlots];

// Returns the slot of the handler with this exact type name, or -1 for a null or unknown name. If
// two handlers report the same name, the lower slot wins, which means the one registered first.
s32 findCustomSlot(const char* name) {
  if (!name) return -1;
  for (u32 i = 0; i < kCustomSlots; ++i)
    if (sCustomHandlers[i] && std::strcmp(sCustomHandlers[i]->getTypeName(), name) == 0) return s32(i);
  return -1;
}

// Float to integer without the undefined behaviour of out-of-range values.
template <class I>
I truncateTo(f64 v) {
  // NaN has to be caught first: both comparisons below are false for it, and it would reach the
  // cast.
  if (std::isnan(v)) return 0;
  // Out-of-range values stick to the nearest limit: for u16, -3 gives 0 and 70000 gives 65535.
  // Values in range lose their fraction towards zero, so -3.7 gives -3 as s32.
  if (v <= f64(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  // The comparison must include equality. The largest s64 is not representable as f64 and rounds
  // up to 2^63, so a v of exactly 2^63 would otherwise reach the cast and overflow.
  if (v >= f64(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return I(v);
}

// The vector view of a range holds its two ends, not start and length: start 10 with length 5
// becomes (10, 15, 0, 0). setVector4 does the reverse.
KxVector4 rangeVector(f32 start, f32 length) { return {start, start + length, 0, 0}; }

}  // namespace

// ---- type table ----

u16 KxProperty::getTypeByName(const char* name) {
  // Null and unknown names both give KX_PROP_UNDEFINED. "custom" has no row in the table, so it is
  // tested after the search.
  if (!name) return KX_PROP_UNDEFINED;
  for (u16 i = 0; i < KX_PROP_BUILTIN_COUNT; ++i)
    if (std::strcmp(kTypes[i].name, name) == 0) return i;
  return std::strcmp(name, "custom") == 0 ? KX_PROP_CUSTOM : KX_PROP_UNDEFINED;
}

// Every code past the built-in ones reads as "custom", so the name alone does not tell custom
// types apart; getTypeByName maps it back to KX_PROP_CUSTOM, whichever code it came from.
const char* KxProperty::getTypeName(u32 type) { return type < KX_PROP_BUILTIN_COUNT ? kTypes[type].name : "custom"; }

// Of the custom codes only KX_PROP_CUSTOM itself reports 8 here; the higher ones give 0.
// getElementAddress therefore sets the custom size itself instead of asking this method.
u32 KxProperty::getTypeSize(u32 type) {
  if (type >= 1 && type < KX_PROP_BUILTIN_COUNT) return kTypes[type].size;
  return type == KX_PROP_CUSTOM ? 8 : 0;
}

// Zeroes the unused fourth lane of each 3-vector row, at byte offset 12 within the row. The loop
// ends when no mask bits remain or when the next 16-byte row would not fit in size, so a shorter
// buffer is never overrun. A vector3 (mask 0x1, 16 bytes) gets bytes 12-15 cleared; a sphere has
// mask 0 because its fourth lane carries r.
void KxProperty::clearPads(void* value, u32 size, u16 type) {
  if (type >= KX_PROP_BUILTIN_COUNT) return;
  const f32 zero = 0;
  for (u32 mask = kTypes[type].padMask, row = 0; mask && row * 16 + 16 <= size; mask >>= 1, ++row)
    if (mask & 1) std::memcpy(static_cast<u8*>(value) + row * 16 + 12, &zero, 4);
}

// ---- custom types ----

bool KxProperty::registerCustomHandler(KxCustomPropertyHandler* handler) {
  // Takes the first empty slot, so registration order decides the type codes. Fails for null and
  // once all 16 slots are taken. Names are not compared, so a second handler with a known name
  // uses up a slot that a search by name does not reach.
  if (!handler) return false;
  for (auto& slot : sCustomHandlers)
    if (!slot) {
      slot = handler;
      return true;
    }
  return false;
}

KxCustomPropertyHandler* KxProperty::findCustomHandler(const char* name) {
  const s32 slot = findCustomSlot(name);
  return slot < 0 ? nullptr : sCustomHandlers[slot];
}

// Looks up by type code rather than by name, and returns null for built-in codes and empty slots.
// The index stays within the array only while KX_PROP_CUSTOM to KX_PROP_CUSTOM_LAST spans no more
// than kCustomSlots codes.
KxCustomPropertyHandler* KxProperty::getCustomHandler(u32 type) {
  return type >= KX_PROP_CUSTOM && type <= KX_PROP_CUSTOM_LAST ? sCustomHandlers[type - KX_PROP_CUSTOM] : nullptr;
}

// Resolves the type name to a code once, at initialisation: a handler in slot 2 yields
// KX_PROP_CUSTOM + 2. Handlers must be registered before the properties that use them, since a
// later registration does not change a stored code. Members not assigned here, such as the index
// and the accessor pointers, keep what they held.
void KxProperty::initCustom(const char* name, KxObject* owner, void* field, const char* customType, u16 flags,
                            u32 count) {
  // An unserved type name shares code 128 with the handler of slot 0.
  const s32 slot = findCustomSlot(customType);
  mName = name;
  mType = u16(KX_PROP_CUSTOM + (slot < 0 ? 0 : slot));
  mFlags = flags;
  mpOwner = owner;
  mpValue = field;
  mCount = count;
}

// ---- elements ----

void* KxProperty::elementAddress(u32 stride) const {
  // Accessors have no storage to point at, so callers get null and must go through the getter or
  // setter instead.
  if (isAccessor() || !mpValue) return nullptr;
  // An array accepts indexes below mCount; a single value accepts just index 0. With count 4 and
  // stride 12, index 3 gives offset 36 and index 4 gives null. The product is formed in 64 bits so
  // that a large index cannot wrap.
  if (isArray() ? mIndex >= mCount : mIndex != 0) return nullptr;
  return static_cast<u8*>(mpValue) + u64(mIndex) * stride;
}

// Chooses the stride for the property's type and lets elementAddress check the index. Classes step
// by their run-time size, and oscillators and rect3d_xz by the size of the C++ type rather than
// the table's figure. The result is null for accessors, bad indexes and types of size 0.
void* KxProperty::getElementAddress() const {
  if (mType == KX_PROP_CLASS) return getClass();
  if (mType == KX_PROP_OSCILLATOR) return elementAddress(sizeof(KxOscillator));
  // Custom fields hold one pointer-sized value per element.
  const u32 size = mType >= KX_PROP_CUSTOM ? 8 : mType == KX_PROP_RECT3D_XZ ? sizeof(KxRect3DXZ) : getTypeSize(mType);
  return size ? elementAddress(size) : nullptr;
}

KxObject* KxProperty::getClass() const {
  if (mType == KX_PROP_CLASS && !isAccessor()) {
    // Embedded objects: elements step by the class size from the first one's record.
    if (!mpValue) return nullptr;
    // The stride is taken from the first object's own type record, so that object must be alive
    // even when another index is wanted, and all elements must be of that same class.
    const u32 stride = static_cast<KxObject*>(mpValue)->getDTI()->getSize();
    return static_cast<KxObject*>(elementAddress(stride));
  }
  // A reference, or a class behind an accessor, is held as a pointer, so the pointer itself is the
  // value.
  if (mType == KX_PROP_CLASS || mType == KX_PROP_CLASSREF) return read<KxObject*>();
  return nullptr;
}

// Replaces a pointer, never an object: on a plain embedded class the call does nothing, because
// the object is part of its owner.
void KxProperty::setClass(KxObject* object) {
  if (mType == KX_PROP_CLASSREF || (mType == KX_PROP_CLASS && isAccessor())) write<KxObject*>(object);
}

// Never returns null: other types, bad indexes and null text all come back as "". For a plain
// string field the pointer comes from the field's own KxString, so don't keep it across a change
// to that field.
const char* KxProperty::getString() const {
  const char* text = nullptr;
  if (mType == KX_PROP_STRING && !isAccessor()) {
    if (const void* p = elementAddress(sizeof(KxString))) text = static_cast<const KxString*>(p)->c_str();
  } else if (mType == KX_PROP_STRING || mType == KX_PROP_CSTRING) {
    text = read<const char*>();
  }
  return text ? text : "";
}

void KxProperty::setString(const KxString& value) {
  if (mType == KX_PROP_STRING) {
    if (isAccessor()) {
      // Array setters take the index as a second argument, so the two cases need calls with
      // different signatures. The test for a setter comes first because callSetter is used
      // directly here, not through write.
      if (!mSetter) return;
      if (isArray()) callSetter<const KxString&, u32>(value, mIndex);
      else callSetter<const KxString&>(value);
    } else if (void* p = elementAddress(sizeof(KxString))) {
      *static_cast<KxString*>(p) = value;  // releases the old buffer, shares the new one
    }
  } else if (mType == KX_PROP_CSTRING && isAccessor()) {
    // A plain cstring field has no owner for new text, so it is left as it is.
    write<const char*>(value.c_str());
  }
}

// Any other type yields a default-constructed oscillator.
KxOscillator KxProperty::getOscillator() const {
  return mType == KX_PROP_OSCILLATOR ? read<KxOscillator>() : KxOscillator();
}

void KxProperty::setOscillator(const KxOscillator& value) {
  if (mType != KX_PROP_OSCILLATOR) return;
  // Works on a copy because bindUpdate changes the record and the caller's value is const.
  KxOscillator v = value;
  v.bindUpdate();  // stored records carry no update
  write<KxOscillator>(v);
}

// For a plain property list the index selects an entry of the list, not an array element. A null
// list, a missing entry or another type gives a value-initialised property, and the result is a
// copy, so changing it leaves the entry alone.
KxProperty KxProperty::getProperty() const {
  KxProperty out{};
  if (mType == KX_PROP_PROPERTYLIST && !isAccessor()) {
    auto* list = static_cast<const KxPropertyList*>(mpValue);
    if (const KxProperty* e = list ? list->getProperty(mIndex) : nullptr) out = *e;
  } else if (mType == KX_PROP_PROPERTY) {
    out = read<KxProperty>();
  }
  return out;
}

void KxProperty::setProperty(const KxProperty& value) {
  // The bytes before mpNewer are the part that may be copied between entries. mpNewer and what
  // follows belong to the entry's place in its list, and overwriting them would break the chain.
  // The assertion stops the build if a layout change moves that boundary.
  constexpr size_t kValueBytes = offsetof(KxProperty, mpNewer);
  static_assert(kValueBytes == 96);
  if (mType == KX_PROP_PROPERTYLIST && !isAccessor()) {
    auto* list = static_cast<KxPropertyList*>(mpValue);
    if (!list) return;
    KxProperty* e = list->getProperty(mIndex);
    if (!e) e = list->newProperty();  // at or past the end: a new newest entry
    if (e) std::memcpy(static_cast<void*>(e), &value, kValueBytes);
  } else if (mType == KX_PROP_PROPERTY) {
    write<KxProperty>(value);
  }
}

// ---- generic views ----

s64 KxProperty::getInteger() const {
  switch (mType) {
    case KX_PROP_BOOL: return read<bool>() ? 1 : 0;
    case KX_PROP_U8: return read<u8>();
    case KX_PROP_U16: return read<u16>();
    case KX_PROP_U32: return read<u32>();
    case KX_PROP_U64: return s64(read<u64>());
    case KX_PROP_S8: return read<s8>();
    case KX_PROP_S16: return read<s16>();
    case KX_PROP_S32: return read<s32>();
    case KX_PROP_S64: return read<s64>();
    case KX_PROP_F32: return truncateTo<s64>(read<f32>());
    case KX_PROP_F64: return truncateTo<s64>(read<f64>());
    default: return 0;
  }
}

// Narrow targets keep the low bits instead of clamping: 300 stored in a u8 becomes 44. A negative
// value is sign-extended for u64, so -1 sets all 64 bits. An f32 is exact only up to 2^24, so
// 16777217 is stored as 16777216.
void KxProperty::setInteger(s32 value) {
  switch (mType) {
    case KX_PROP_BOOL: return write<bool>(value != 0);
    case KX_PROP_U8: return write<u8>(u8(value));
    case KX_PROP_U16: return write<u16>(u16(value));
    case KX_PROP_U32: return write<u32>(u32(value));
    case KX_PROP_U64: return write<u64>(u64(s64(value)));
    case KX_PROP_S8: return write<s8>(s8(value));
    case KX_PROP_S16: return write<s16>(s16(value));
    case KX_PROP_S32: return write<s32>(value);
    case KX_PROP_S64: return write<s64>(value);
    case KX_PROP_F32: return write<f32>(f32(value));
    case KX_PROP_F64: return write<f64>(f64(value));
    default: return;
  }
}

// Covers the two floating-point types alone. An integer property gives 0 here and ignores
// setFloat; getInteger and setInteger handle those.
f32 KxProperty::getFloat() const {
  if (mType == KX_PROP_F32) return read<f32>();
  if (mType == KX_PROP_F64) return f32(read<f64>());
  return 0;
}

void KxProperty::setFloat(f32 value) {
  if (mType == KX_PROP_F32) write<f32>(value);
  else if (mType == KX_PROP_F64) write<f64>(value);
}

// Widens small values to four lanes and fills the unused ones with 0. Colour bytes are scaled to
// 0-1, so 255 becomes 1. Types without a case, quaternion and plane among them, give zero even
// though they hold four floats.
KxVector4 KxProperty::getVector4() const {
  switch (mType) {
    case KX_PROP_COLOR: {
      const KxColor c = read<KxColor>();
      return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    }
    case KX_PROP_VECTOR3: {
      const KxVector3 v = read<KxVector3>();
      return {v.x, v.y, v.z, 0};
    }
    case KX_PROP_VECTOR4: return read<KxVector4>();
    case KX_PROP_FLOAT2: {
      const KxFloat2 v = read<KxFloat2>();
      return {v.v[0], v.v[1], 0, 0};
    }
    case KX_PROP_VECTOR2: {
      const KxVector2 v = read<KxVector2>();
      return {v.x, v.y, 0, 0};
    }
    case KX_PROP_FLOAT3: {
      const KxFloat3 v = read<KxFloat3>();
      return {v.v[0], v.v[1], v.v[2], 0};
    }
    case KX_PROP_FLOAT4: {
      const KxFloat4 v = read<KxFloat4>();
      return {v.v[0], v.v[1], v.v[2], v.v[3]};
    }
    case KX_PROP_EASECURVE: {
      const KxEaseCurve c = read<KxEaseCurve>();
      return {c.p1, c.p2, 0, 0};
    }
    case KX_PROP_SPHERE: {
      const KxSphere s = read<KxSphere>();
      return {s.x, s.y, s.z, s.r};
    }
    case KX_PROP_RANGE: {
      const KxRange r = read<KxRange>();
      return rangeVector(f32(r.start), f32(r.length));
    }
    case KX_PROP_RANGEF: {
      const KxRangeF r = read<KxRangeF>();
      return rangeVector(r.start, r.length);
    }
    case KX_PROP_RANGEU16: {
      const KxRangeU16 r = read<KxRangeU16>();
      return rangeVector(r.start, r.length);
    }
    default: return KxVector4::ZERO;
  }
}

void KxProperty::setVector4(const KxVector4& v) {
  // Clamps a colour channel to 0-1 and truncates when scaling, so 0.5 is stored as 127. Without
  // the clamp, values such as 1.5 would not fit in a byte.
  auto byte = [](f32 c) -> u8 { return c > 1 ? 255 : c < 0 ? 0 : u8(c * 255); };
  // Only the range types use these. Sorting the ends means they may come in either order: (15, 10)
  // and (10, 15) both store start 10 and length 5, so a length is never negative for ordered
  // finite input.
  const f32 lo = std::min(v.x, v.y), span = std::max(v.x, v.y) - lo;
  switch (mType) {
    case KX_PROP_COLOR: return write<KxColor>(KxColor(byte(v.x), byte(v.y), byte(v.z), byte(v.w)));
    case KX_PROP_VECTOR3: return write<KxVector3>(KxVector3(v.x, v.y, v.z));
    case KX_PROP_VECTOR4: return write<KxVector4>(v);
    case KX_PROP_FLOAT2: return write<KxFloat2>(KxFloat2{{v.x, v.y}});
    case KX_PROP_VECTOR2: return write<KxVector2>(KxVector2(v.x, v.y));
    case KX_PROP_FLOAT3: return write<KxFloat3>(KxFloat3{{v.x, v.y, v.z}});
    case KX_PROP_FLOAT4: return write<KxFloat4>(KxFloat4{{v.x, v.y, v.z, v.w}});
    case KX_PROP_EASECURVE: return write<KxEaseCurve>(KxEaseCurve{v.x, v.y});
    case KX_PROP_SPHERE: return write<KxSphere>(KxSphere{v.x, v.y, v.z, v.w});
    case KX_PROP_RANGE: return write<KxRange>(KxRange{truncateTo<s32>(lo), truncateTo<s32>(span)});
    case KX_PROP_RANGEF: return write<KxRangeF>(KxRangeF{lo, span});
    case KX_PROP_RANGEU16: return write<KxRangeU16>(KxRangeU16{truncateTo<u16>(lo), truncateTo<u16>(span)});
    default: return;
  }
}

namespace {
// These are the types whose accessors exchange a full KxMatrix whatever the field's own layout.
// getMatrix, setMatrix and the matrix case in copyValue must agree on this set, or an accessor
// would be called with the wrong type. The Hermite curve is left out because its accessor uses its
// own type.
bool isMatrixShaped(u16 type) {
  switch (type) {
    case KX_PROP_MATRIX44: case KX_PROP_FLOAT3X3: case KX_PROP_FLOAT4X3:
    case KX_PROP_FLOAT4X4: case KX_PROP_FLOAT3X4: case KX_PROP_MATRIX33: return true;
    default: return false;
  }
}
}  // namespace

// Tells whether a value can be fetched at the current index. For an array behind an accessor this
// calls the count getter, so the answer follows the current size.
bool KxProperty::canRead() const {
  if (!isAccessor()) return getElementAddress() != nullptr;
  return mGetter && (!isArray() || mIndex < getArrayCount());
}

KxMatrix KxProperty::getMatrix() const {
  // Tested up front so that an unreadable property gives the identity.
  if (!canRead()) return KxMatrix::IDENTITY;
  // Accessors pass the matrix-shaped types as whole matrices.
  if (isAccessor() && isMatrixShaped(mType)) return read<KxMatrix>();
  // Starting from the identity supplies whatever the smaller layouts do not store, such as the
  // last row for 3x3 and 3x4.
  KxMatrix r = KxMatrix::IDENTITY;
  switch (mType) {
    case KX_PROP_MATRIX44:
    case KX_PROP_FLOAT4X4: return read<KxMatrix>();
    case KX_PROP_HERMITECURVE: {
      const KxHermiteCurve h = read<KxHermiteCurve>();
      // The curve's bytes are carried over unchanged, so the matrix is just a container here, not
      // a transform. setMatrix unpacks it the same way, and the curve must not be larger than the
      // matrix.
      std::memcpy(r.m, &h, sizeof h);
      return r;
    }
    case KX_PROP_FLOAT3X3: {
      const KxFloat3x3 f = read<KxFloat3x3>();
      for (int i = 0; i < 3; ++i) r.m[i][0] = f.m[i][0], r.m[i][1] = f.m[i][1], r.m[i][2] = f.m[i][2], r.m[i][3] = 0;
      return r;
    }
    case KX_PROP_FLOAT4X3: {
      const KxFloat4x3 f = read<KxFloat4x3>();
      // The fourth column is not stored, so it is rebuilt as 0, 0, 0, 1 from top to bottom.
      for (int i = 0; i < 4; ++i)
        r.m[i][0] = f.m[i][0], r.m[i][1] = f.m[i][1], r.m[i][2] = f.m[i][2], r.m[i][3] = i == 3 ? 1 : 0;
      return r;
    }
    case KX_PROP_FLOAT3X4: {
      const KxFloat3x4 f = read<KxFloat3x4>();
      std::memcpy(r.m, f.m, sizeof f.m);
      return r;
    }
    case KX_PROP_MATRIX33: {
      const KxMatrix33 f = read<KxMatrix33>();
      // Treated as a 2D transform: the x and y of rows 0 and 1 stay in place, row 2 moves to row
      // 3, and z gets a unit axis. A row 2 starting with 5, 7 ends up as (5, 7, 0, 1) in row 3;
      // setMatrix moves it back.
      return KxMatrix(f.row[0].x, f.row[0].y, 0, 0, f.row[1].x, f.row[1].y, 0, 0, 0, 0, 1, 0, f.row[2].x,
                      f.row[2].y, 0, 1);
    }
    default: return KxMatrix::IDENTITY;
  }
}

// Mirrors getMatrix and drops what the target cannot hold: a 3x3 loses the fourth row and column,
// a 4x3 the fourth column, a 3x4 the fourth row. Other types are left unchanged.
void KxProperty::setMatrix(const KxMatrix& v) {
  if (isAccessor() && isMatrixShaped(mType)) return write<KxMatrix>(v);
  switch (mType) {
    case KX_PROP_MATRIX44:
    case KX_PROP_FLOAT4X4: return write<KxMatrix>(v);
    case KX_PROP_HERMITECURVE: {
      KxHermiteCurve h;
      std::memcpy(&h, v.m, sizeof h);
      return write<KxHermiteCurve>(h);
    }
    case KX_PROP_FLOAT3X3: {
      KxFloat3x3 f;
      for (int i = 0; i < 3; ++i) f.m[i][0] = v.m[i][0], f.m[i][1] = v.m[i][1], f.m[i][2] = v.m[i][2];
      return write<KxFloat3x3>(f);
    }
    case KX_PROP_FLOAT4X3: {
      KxFloat4x3 f;
      for (int i = 0; i < 4; ++i) f.m[i][0] = v.m[i][0], f.m[i][1] = v.m[i][1], f.m[i][2] = v.m[i][2];
      return write<KxFloat4x3>(f);
    }
    case KX_PROP_FLOAT3X4: {
      KxFloat3x4 f;
      std::memcpy(f.m, v.m, sizeof f.m);
      return write<KxFloat3x4>(f);
    }
    case KX_PROP_MATRIX33: {
      KxMatrix33 f;
      // The third component of each row is written as 0, 0, 1 instead of being taken from the
      // matrix, and matrix row 2 is skipped.
      f.row[0] = KxVector3(v.m[0][0], v.m[0][1], 0);
      f.row[1] = KxVector3(v.m[1][0], v.m[1][1], 0);
      f.row[2] = KxVector3(v.m[3][0], v.m[3][1], 1);
      return write<KxMatrix33>(f);
    }
    default: return;
  }
}

// ---- copy, counts and events ----

namespace {
// Fetches through one property's getter and stores through the other's setter, using a temporary
// of type T. Either side may therefore be a plain field or an accessor. Because both pointers are
// tied to T, a getter paired with another type's setter does not compile.
template <class T>
void copyAs(KxProperty* d, const KxProperty* s, T (KxProperty::*get)() const,
            void (KxProperty::*set)(kxprop::ArgT<T>)) {
  (d->*set)((s->*get)());
}
}  // namespace

void KxProperty::copyValue(KxProperty* d, const KxProperty* s) {
  // Type codes must be equal; there is no conversion, not even from f32 to f64. Built-in values
  // are copied one element at a time, each side using its own index, so copying an array means
  // advancing both.
  if (!d || !s || d->mType != s->mType) return;
  // Leaves before the source is read, so its getter is not called for a value that could not be
  // stored.
  if (d->isAccessor() && !d->mSetter) return;
  switch (d->mType) {
    // Passes the object's pointer to an accessor; an embedded destination ignores it, as setClass
    // explains.
    case KX_PROP_CLASS: return d->setClass(s->getClass());
    case KX_PROP_BOOL: return copyAs(d, s, &KxProperty::getBool, &KxProperty::setBool);
    case KX_PROP_U8: return copyAs(d, s, &KxProperty::getU8, &KxProperty::setU8);
    case KX_PROP_U16: return copyAs(d, s, &KxProperty::getU16, &KxProperty::setU16);
    case KX_PROP_U32: return copyAs(d, s, &KxProperty::getU32, &KxProperty::setU32);
    case KX_PROP_U64: return copyAs(d, s, &KxProperty::getU64, &KxProperty::setU64);
    case KX_PROP_S8: return copyAs(d, s, &KxProperty::getS8, &KxProperty::setS8);
    case KX_PROP_S16: return copyAs(d, s, &KxProperty::getS16, &KxProperty::setS16);
    case KX_PROP_S32: return copyAs(d, s, &KxProperty::getS32, &KxProperty::setS32);
    case KX_PROP_S64: return copyAs(d, s, &KxProperty::getS64, &KxProperty::setS64);
    case KX_PROP_F32: return copyAs(d, s, &KxProperty::getF32, &KxProperty::setF32);
    case KX_PROP_F64: return copyAs(d, s, &KxProperty::getF64, &KxProperty::setF64);
    case KX_PROP_STRING:
    case KX_PROP_CSTRING: return d->setString(KxString(s->getString()));  // a buffer of its own
    case KX_PROP_COLOR: return copyAs(d, s, &KxProperty::getColor, &KxProperty::setColor);
    case KX_PROP_POINT: return copyAs(d, s, &KxProperty::getPoint, &KxProperty::setPoint);
    case KX_PROP_SIZE: return copyAs(d, s, &KxProperty::getSize, &KxProperty::setSize);
    case KX_PROP_RECT: return copyAs(d, s, &KxProperty::getRect, &KxProperty::setRect);
    // Goes through whole matrices because that is what accessors of these types exchange. An
    // unreadable source counts as the identity, which is then written to the destination.
    case KX_PROP_MATRIX44: case KX_PROP_FLOAT3X3: case KX_PROP_FLOAT4X3:
    case KX_PROP_FLOAT4X4: case KX_PROP_FLOAT3X4: case KX_PROP_MATRIX33: return d->setMatrix(s->getMatrix());
    case KX_PROP_VECTOR3: return copyAs(d, s, &KxProperty::getVector3, &KxProperty::setVector3);
    case KX_PROP_VECTOR4: return d->setVector4(s->getVector4());
    case KX_PROP_QUATERNION: return copyAs(d, s, &KxProperty::getQuaternion, &KxProperty::setQuaternion);
    case KX_PROP_PROPERTY: return d->setProperty(s->getProperty());
    case KX_PROP_TIME: return copyAs(d, s, &KxProperty::getTime, &KxProperty::setTime);
    case KX_PROP_FLOAT2: return copyAs(d, s, &KxProperty::getFloat2, &KxProperty::setFloat2);
    case KX_PROP_FLOAT3: return copyAs(d, s, &KxProperty::getFloat3, &KxProperty::setFloat3);
    case KX_PROP_FLOAT4: return copyAs(d, s, &KxProperty::getFloat4, &KxProperty::setFloat4);
    case KX_PROP_EASECURVE: return copyAs(d, s, &KxProperty::getEaseCurve, &KxProperty::setEaseCurve);
    case KX_PROP_LINE: return copyAs(d, s, &KxProperty::getLine, &KxProperty::setLine);
    case KX_PROP_LINESEGMENT: return copyAs(d, s, &KxProperty::getLineSegment, &KxProperty::setLineSegment);
    case KX_PROP_RAY: return copyAs(d, s, &KxProperty::getRay, &KxProperty::setRay);
    case KX_PROP_PLANE: return copyAs(d, s, &KxProperty::getPlane, &KxProperty::setPlane);
    case KX_PROP_SPHERE: return copyAs(d, s, &KxProperty::getSphere, &KxProperty::setSphere);
    case KX_PROP_CAPSULE: return copyAs(d, s, &KxProperty::getCapsule, &KxProperty::setCapsule);
    case KX_PROP_AABB: return copyAs(d, s, &KxProperty::getAABB, &KxProperty::setAABB);
    case KX_PROP_OBB: return copyAs(d, s, &KxProperty::getOBB, &KxProperty::setOBB);
    case KX_PROP_CYLINDER: return copyAs(d, s, &KxProperty::getCylinder, &KxProperty::setCylinder);
    case KX_PROP_TRIANGLE: return copyAs(d, s, &KxProperty::getTriangle, &KxProperty::setTriangle);
    case KX_PROP_CONE: return copyAs(d, s, &KxProperty::getCone, &KxProperty::setCone);
    case KX_PROP_TORUS: return copyAs(d, s, &KxProperty::getTorus, &KxProperty::setTorus);
    case KX_PROP_ELLIPSOID: return copyAs(d, s, &KxProperty::getEllipsoid, &KxProperty::setEllipsoid);
    case KX_PROP_RANGE: return copyAs(d, s, &KxProperty::getRange, &KxProperty::setRange);
    case KX_PROP_RANGEF: return copyAs(d, s, &KxProperty::getRangeF, &KxProperty::setRangeF);
    case KX_PROP_RANGEU16: return copyAs(d, s, &KxProperty::getRangeU16, &KxProperty::setRangeU16);
    case KX_PROP_HERMITECURVE: return copyAs(d, s, &KxProperty::getHermiteCurve, &KxProperty::setHermiteCurve);
    case KX_PROP_LINESEGMENT4: return copyAs(d, s, &KxProperty::getLineSegment4, &KxProperty::setLineSegment4);
    case KX_PROP_AABB4: return copyAs(d, s, &KxProperty::getAABB4, &KxProperty::setAABB4);
    case KX_PROP_OSCILLATOR: return d->setOscillator(s->getOscillator());
    case KX_PROP_VARIABLE: return copyAs(d, s, &KxProperty::getVariable, &KxProperty::setVariable);
    case KX_PROP_VECTOR2: return copyAs(d, s, &KxProperty::getVector2, &KxProperty::setVector2);
    case KX_PROP_RECT3D_XZ: return copyAs(d, s, &KxProperty::getRect3DXZ, &KxProperty::setRect3DXZ);
    case KX_PROP_RECT3D: return copyAs(d, s, &KxProperty::getRect3D, &KxProperty::setRect3D);
    case KX_PROP_RECT3D_COLLISION:
      return copyAs(d, s, &KxProperty::getRect3DCollision, &KxProperty::setRect3DCollision);
    case KX_PROP_PLANE_XZ: return copyAs(d, s, &KxProperty::getPlaneXZ, &KxProperty::setPlaneXZ);
    case KX_PROP_RAY_Y: return copyAs(d, s, &KxProperty::getRayY, &KxProperty::setRayY);
    case KX_PROP_POINTF: return copyAs(d, s, &KxProperty::getPointF, &KxProperty::setPointF);
    case KX_PROP_SIZEF: return copyAs(d, s, &KxProperty::getSizeF, &KxProperty::setSizeF);
    case KX_PROP_RECTF: return copyAs(d, s, &KxProperty::getRectF, &KxProperty::setRectF);
    case KX_PROP_CUSTOM: {
      KxCustomPropertyHandler* h = getCustomHandler(KX_PROP_CUSTOM);
      if (!h) return;
      KxPropertyTextPair pairs[4] = {};
      // Custom values travel as text pairs from the handler's read to its write. The count
      // returned is capped because just four pairs exist: a handler reporting 6 still has 4
      // written.
      const u32 n = h->read(const_cast<KxProperty*>(s), pairs, 4);
      h->write(d, pairs, std::min(n, 4u));
      return;
    }
    default: return;  // no value, references, events and the other custom types
  }
}

// For accessors the size is asked for on each call and is 0 without a count getter, so canRead
// then rejects every index of an accessor array.
u32 KxProperty::getArrayCount() const {
  if (!isAccessor()) return mCount;
  return mCountGetter ? call<u32>(mCountGetter, mConstness & kConstCount) : 0;
}

// Acts in three ways: an accessor is resized through mResize or left alone without one, an event
// stores the number as its argument, and a plain field lowers its count. The earlier size is not
// remembered, so after going from 5 to 3 a request for 5 is ignored.
void KxProperty::setArrayCount(u32 count) {
  if (isAccessor()) {
    if (mResize) call<void, u32>(mResize, false, count);
    return;
  }
  if (mType == KX_PROP_EVENT || mType == KX_PROP_EVENT32 || mType == KX_PROP_EVENT64) {
    mArgument = count;  // an event's argument
    return;
  }
  // The storage of a plain field is fixed: it can only shrink.
  if (count <= mCount) mCount = count;
}

// For events mGetter holds the function to run on the owner, so both must be present. The argument
// is the one stored earlier, usually by setArrayCount; EVENT32 passes its low 32 bits and EVENT
// passes none.
void KxProperty::callEvent() {
  if (!mpOwner || !mGetter) return;
  switch (mType) {
    case KX_PROP_EVENT: return call<void>(mGetter, false);
    case KX_PROP_EVENT32: return call<void, u32>(mGetter, false, u32(mArgument));
    case KX_PROP_EVENT64: return call<void, u64>(mGetter, false, mArgument);
    default: return;
  }
}

// ---- named properties of KxObject ----

namespace {
// Registers the object's properties into a fresh list on each call, so lookups cost a full
// registration. The list dies on return, so the callback must not keep the property pointer. The
// type has to match as well as the name: setPropertyU32 on an s32 property finds nothing and
// leaves the object unchanged. The index is set before the callback so that it reaches the right
// element.
template <class F>
void withProperty(KxObject* object, u16 type, const char* name, u32 index, F&& use) {
  KxPropertyList list;
  object->registerProperties(&list);
  if (KxProperty* p = list.findProperty(type, name)) {
    p->setIndex(index);
    use(p);
  }
}
}  // namespace

void KxObject::setPropertyBool(const char* name, bool value, u32 index) {
  withProperty(this, KX_PROP_BOOL, name, index, [&](KxProperty* p) { p->setBool(value); });
}
void KxObject::setPropertyU8(const char* name, u8 value, u32 index) {
  withProperty(this, KX_PROP_U8, name, index, [&](KxProperty* p) { p->setU8(value); });
}
void KxObject::setPropertyU32(const char* name, u32 value, u32 index) {
  withProperty(this, KX_PROP_U32, name, index, [&](KxProperty* p) { p->setU32(value); });
}
void KxObject::setPropertyF32(const char* name, f32 value, u32 index) {
  withProperty(this, KX_PROP_F32, name, index, [&](KxProperty* p) { p->setF32(value); });
}
KxVector4 KxObject::getPropertyVector4(const char* name, u32 index) {
  // Remains zero when no vector4 of that name exists, so the caller cannot tell a missing property
  // from one that holds zero.
  KxVector4 v = KxVector4::ZERO;
  withProperty(this, KX_PROP_VECTOR4, name, index, [&](KxProperty* p) { v = p->getVector4(); });
  return v;
}
