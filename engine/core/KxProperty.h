#pragma once
// One entry of a property list: where a field's value lives (a field address
// or accessor member functions of the owner) and its type, with the typed and
// generic reads and writes through it.
#include <cstring>
#include <type_traits>

#include "engine/core/KxCurve.h"
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxOscillator.h"
#include "engine/core/KxShape.h"
#include "engine/core/KxString.h"
#include "engine/core/KxTime.h"

class KxPropertyList;
class KxProperty;

// Type codes 0-74; 128-143 are the custom types of the registered handlers.
enum KxPropertyType : u16 {
  KX_PROP_UNDEFINED = 0,
  KX_PROP_CLASS = 1,
  KX_PROP_CLASSREF = 2,
  KX_PROP_BOOL = 3,
  KX_PROP_U8 = 4,
  KX_PROP_U16 = 5,
  KX_PROP_U32 = 6,
  KX_PROP_U64 = 7,
  KX_PROP_S8 = 8,
  KX_PROP_S16 = 9,
  KX_PROP_S32 = 10,
  KX_PROP_S64 = 11,
  KX_PROP_F32 = 12,
  KX_PROP_F64 = 13,
  KX_PROP_STRING = 14,
  KX_PROP_COLOR = 15,
  KX_PROP_POINT = 16,
  KX_PROP_SIZE = 17,
  KX_PROP_RECT = 18,
  KX_PROP_MATRIX44 = 19,
  KX_PROP_VECTOR3 = 20,
  KX_PROP_VECTOR4 = 21,
  KX_PROP_QUATERNION = 22,
  KX_PROP_PROPERTY = 23,
  KX_PROP_EVENT = 24,
  KX_PROP_GROUP = 25,
  KX_PROP_PAGEBEGIN = 26,
  KX_PROP_PAGEEND = 27,
  KX_PROP_EVENT32 = 28,
  KX_PROP_ARRAY = 29,
  KX_PROP_PROPERTYLIST = 30,
  KX_PROP_GROUPEND = 31,
  KX_PROP_CSTRING = 32,
  KX_PROP_TIME = 33,
  KX_PROP_FLOAT2 = 34,
  KX_PROP_FLOAT3 = 35,
  KX_PROP_FLOAT4 = 36,
  KX_PROP_FLOAT3X3 = 37,
  KX_PROP_FLOAT4X3 = 38,
  KX_PROP_FLOAT4X4 = 39,
  KX_PROP_EASECURVE = 40,
  KX_PROP_LINE = 41,
  KX_PROP_LINESEGMENT = 42,
  KX_PROP_RAY = 43,
  KX_PROP_PLANE = 44,
  KX_PROP_SPHERE = 45,
  KX_PROP_CAPSULE = 46,
  KX_PROP_AABB = 47,
  KX_PROP_OBB = 48,
  KX_PROP_CYLINDER = 49,
  KX_PROP_TRIANGLE = 50,
  KX_PROP_CONE = 51,
  KX_PROP_TORUS = 52,
  KX_PROP_ELLIPSOID = 53,
  KX_PROP_RANGE = 54,
  KX_PROP_RANGEF = 55,
  KX_PROP_RANGEU16 = 56,
  KX_PROP_HERMITECURVE = 57,
  KX_PROP_ENUMLIST = 58,
  KX_PROP_FLOAT3X4 = 59,
  KX_PROP_LINESEGMENT4 = 60,
  KX_PROP_AABB4 = 61,
  KX_PROP_OSCILLATOR = 62,
  KX_PROP_VARIABLE = 63,
  KX_PROP_VECTOR2 = 64,
  KX_PROP_MATRIX33 = 65,
  KX_PROP_RECT3D_XZ = 66,
  KX_PROP_RECT3D = 67,
  KX_PROP_RECT3D_COLLISION = 68,
  KX_PROP_PLANE_XZ = 69,
  KX_PROP_RAY_Y = 70,
  KX_PROP_POINTF = 71,
  KX_PROP_SIZEF = 72,
  KX_PROP_RECTF = 73,
  KX_PROP_EVENT64 = 74,
  KX_PROP_BUILTIN_COUNT = 75,
  KX_PROP_CUSTOM = 128,
  KX_PROP_CUSTOM_LAST = 143,
};

// Entry flags.
enum : u16 {
  KX_PROP_NO_TABLE = 0x0001,      // left out of property tables
  KX_PROP_NO_SAVE = 0x0002,       // not written to object files
  KX_PROP_TOOL_0004 = 0x0004,     // carried for tools
  KX_PROP_TOOL_0008 = 0x0008,     // carried for tools
  KX_PROP_REFERENCE = 0x0010,     // object files write the object as a reference only
  KX_PROP_IS_ARRAY = 0x0020,      // has a count; every access uses the index
  KX_PROP_ACCESSOR = 0x0080,      // member functions instead of a field address
  KX_PROP_CONFIG = 0x0100,        // a configuration entry
  KX_PROP_NO_LIST = 0x0200,       // left out of the GUI system's listings
  KX_PROP_CONFIG_ALSO = 0x0400,   // a configuration entry also kept in ordinary files
  KX_PROP_TOOL_0800 = 0x0800,     // carried for tools
  KX_PROP_LOAD_FLAG = 0x1000,     // passed on as a load flag by resource references
  KX_PROP_NO_FILE = 0x2000,       // left out of object files altogether
};

// Packed matrix shapes of the matrix-shaped types.
struct KxFloat3x3 {
  f32 m[3][3] = {};
};
struct KxFloat4x3 {
  f32 m[4][3] = {};
};
struct KxFloat3x4 {
  f32 m[3][4] = {};
};

// One named text value of a custom type.
struct KxPropertyTextPair {
  const char* name;
  const char* value;
};

// Serves one custom type: reads an entry's value as named texts and writes it back.
class KxCustomPropertyHandler {
 public:
  virtual ~KxCustomPropertyHandler() {}                                                          // 0, 1
  virtual const char* getTypeName() const = 0;                                                   // 2
  // Fills at most `capacity` pairs (texts valid until the value changes); returns how many.
  virtual u32 read(KxProperty* property, KxPropertyTextPair* pairs, u32 capacity) = 0;           // 3
  virtual void write(KxProperty* property, const KxPropertyTextPair* pairs, u32 count) = 0;      // 4
};

// What a field of each type holds and how its accessors pass it.
namespace kxprop {

template <class T>
struct Arg {
  using type = std::conditional_t<std::is_arithmetic_v<T> || std::is_pointer_v<T>, T, const T&>;
};
template <class T>
using ArgT = typename Arg<T>::type;

// Field: the type of a plain field; Value: what getters return and setters take.
template <u16 Code>
struct Traits;
#define KX_PROP_TRAITS(Code, FieldType, ValueType) \
  template <>                                      \
  struct Traits<Code> {                            \
    using Field = FieldType;                       \
    using Value = ValueType;                       \
  };
KX_PROP_TRAITS(KX_PROP_CLASS, KxObject, KxObject*)
KX_PROP_TRAITS(KX_PROP_CLASSREF, KxObject*, KxObject*)
KX_PROP_TRAITS(KX_PROP_BOOL, bool, bool)
KX_PROP_TRAITS(KX_PROP_U8, u8, u8)
KX_PROP_TRAITS(KX_PROP_U16, u16, u16)
KX_PROP_TRAITS(KX_PROP_U32, u32, u32)
KX_PROP_TRAITS(KX_PROP_U64, u64, u64)
KX_PROP_TRAITS(KX_PROP_S8, s8, s8)
KX_PROP_TRAITS(KX_PROP_S16, s16, s16)
KX_PROP_TRAITS(KX_PROP_S32, s32, s32)
KX_PROP_TRAITS(KX_PROP_S64, s64, s64)
KX_PROP_TRAITS(KX_PROP_F32, f32, f32)
KX_PROP_TRAITS(KX_PROP_F64, f64, f64)
KX_PROP_TRAITS(KX_PROP_STRING, KxString, const char*)
KX_PROP_TRAITS(KX_PROP_COLOR, KxColor, KxColor)
KX_PROP_TRAITS(KX_PROP_POINT, KxPoint, KxPoint)
KX_PROP_TRAITS(KX_PROP_SIZE, KxSize, KxSize)
KX_PROP_TRAITS(KX_PROP_RECT, KxRect, KxRect)
KX_PROP_TRAITS(KX_PROP_MATRIX44, KxMatrix, KxMatrix)
KX_PROP_TRAITS(KX_PROP_VECTOR3, KxVector3, KxVector3)
KX_PROP_TRAITS(KX_PROP_VECTOR4, KxVector4, KxVector4)
KX_PROP_TRAITS(KX_PROP_QUATERNION, KxQuaternion, KxQuaternion)
KX_PROP_TRAITS(KX_PROP_PROPERTY, KxProperty, KxProperty)
KX_PROP_TRAITS(KX_PROP_PROPERTYLIST, KxPropertyList, KxProperty)
KX_PROP_TRAITS(KX_PROP_CSTRING, const char*, const char*)
KX_PROP_TRAITS(KX_PROP_TIME, KxTime, KxTime)
KX_PROP_TRAITS(KX_PROP_FLOAT2, KxFloat2, KxFloat2)
KX_PROP_TRAITS(KX_PROP_FLOAT3, KxFloat3, KxFloat3)
KX_PROP_TRAITS(KX_PROP_FLOAT4, KxFloat4, KxFloat4)
KX_PROP_TRAITS(KX_PROP_FLOAT3X3, KxFloat3x3, KxMatrix)
KX_PROP_TRAITS(KX_PROP_FLOAT4X3, KxFloat4x3, KxMatrix)
KX_PROP_TRAITS(KX_PROP_FLOAT4X4, KxMatrix, KxMatrix)
KX_PROP_TRAITS(KX_PROP_EASECURVE, KxEaseCurve, KxEaseCurve)
KX_PROP_TRAITS(KX_PROP_LINE, KxLine, KxLine)
KX_PROP_TRAITS(KX_PROP_LINESEGMENT, KxLineSegment, KxLineSegment)
KX_PROP_TRAITS(KX_PROP_RAY, KxRay, KxRay)
KX_PROP_TRAITS(KX_PROP_PLANE, KxPlane, KxPlane)
KX_PROP_TRAITS(KX_PROP_SPHERE, KxSphere, KxSphere)
KX_PROP_TRAITS(KX_PROP_CAPSULE, KxCapsule, KxCapsule)
KX_PROP_TRAITS(KX_PROP_AABB, KxAABB, KxAABB)
KX_PROP_TRAITS(KX_PROP_OBB, KxOBB, KxOBB)
KX_PROP_TRAITS(KX_PROP_CYLINDER, KxCylinder, KxCylinder)
KX_PROP_TRAITS(KX_PROP_TRIANGLE, KxTriangle, KxTriangle)
KX_PROP_TRAITS(KX_PROP_CONE, KxCone, KxCone)
KX_PROP_TRAITS(KX_PROP_TORUS, KxTorus, KxTorus)
KX_PROP_TRAITS(KX_PROP_ELLIPSOID, KxEllipsoid, KxEllipsoid)
KX_PROP_TRAITS(KX_PROP_RANGE, KxRange, KxRange)
KX_PROP_TRAITS(KX_PROP_RANGEF, KxRangeF, KxRangeF)
KX_PROP_TRAITS(KX_PROP_RANGEU16, KxRangeU16, KxRangeU16)
KX_PROP_TRAITS(KX_PROP_HERMITECURVE, KxHermiteCurve, KxHermiteCurve)
KX_PROP_TRAITS(KX_PROP_FLOAT3X4, KxFloat3x4, KxMatrix)
KX_PROP_TRAITS(KX_PROP_LINESEGMENT4, KxLineSegment4, KxLineSegment4)
KX_PROP_TRAITS(KX_PROP_AABB4, KxAABB4, KxAABB4)
KX_PROP_TRAITS(KX_PROP_OSCILLATOR, KxOscillator, KxOscillator)
KX_PROP_TRAITS(KX_PROP_VARIABLE, KxVariable, KxVariable)
KX_PROP_TRAITS(KX_PROP_VECTOR2, KxVector2, KxVector2)
KX_PROP_TRAITS(KX_PROP_MATRIX33, KxMatrix33, KxMatrix)
KX_PROP_TRAITS(KX_PROP_RECT3D_XZ, KxRect3DXZ, KxRect3DXZ)
KX_PROP_TRAITS(KX_PROP_RECT3D, KxRect3D, KxRect3D)
KX_PROP_TRAITS(KX_PROP_RECT3D_COLLISION, KxRect3DCollision, KxRect3DCollision)
KX_PROP_TRAITS(KX_PROP_PLANE_XZ, KxPlaneXZ, KxPlaneXZ)
KX_PROP_TRAITS(KX_PROP_RAY_Y, KxRayY, KxRayY)
KX_PROP_TRAITS(KX_PROP_POINTF, KxPointF, KxPointF)
KX_PROP_TRAITS(KX_PROP_SIZEF, KxSizeF, KxSizeF)
KX_PROP_TRAITS(KX_PROP_RECTF, KxRectF, KxRectF)
#undef KX_PROP_TRAITS

// Member-function shapes reduced to the object root, and their constness.
template <class M>
struct Method;
template <class C, class R, class... A>
struct Method<R (C::*)(A...)> {
  using Class = C;
  using Root = R (KxObject::*)(A...);
  static constexpr bool isConst = false;
};
template <class C, class R, class... A>
struct Method<R (C::*)(A...) const> {
  using Class = C;
  using Root = R (KxObject::*)(A...) const;
  static constexpr bool isConst = true;
};

}  // namespace kxprop

class KxProperty {
 public:
  // A member function of the owner's class with its signature erased.
  using Method = void (KxObject::*)();

  const char* getName() const { return mName; }
  u16 getType() const { return mType; }
  u16 getFlags() const { return mFlags; }
  // Owners that show another object's entries mark the copies display only.
  void setFlags(u16 flags) { mFlags = flags; }
  KxObject* getOwner() const { return mpOwner; }
  u32 getIndex() const { return mIndex; }
  void setIndex(u32 index) { mIndex = index; }
  KxProperty* getNewer() const { return mpNewer; }
  KxProperty* getOlder() const { return mpOlder; }
  bool isAccessor() const { return mFlags & KX_PROP_ACCESSOR; }
  bool isArray() const { return mFlags & KX_PROP_IS_ARRAY; }
  // The class a plain "class" or "classref" field was registered with: what
  // it holds is of that class or derives from it. Null (any class) for
  // accessor entries, whose setters judge what they take, and raw entries.
  // An accessor entry may name the class of what it takes (setElementClass).
  const KxDTI* getFieldClass() const {
    if (mType != KX_PROP_CLASS && mType != KX_PROP_CLASSREF) return nullptr;
    return isAccessor() ? getElementClass() : mpClass;
  }
  // The class an object file must give for the entry's objects, when the
  // owner asks for it: another class then refuses the file, also for an
  // embedded object (which is otherwise skipped). Null: no such demand.
  const KxDTI* getElementClass() const { return mElementClassId ? KxDTI::findById(mElementClassId) : nullptr; }
  void setElementClass(const KxDTI* record) { mElementClassId = record ? record->getId() : 0; }
  // The address of the current element of a plain field; null when the entry
  // is an accessor entry or the index lies outside the field.
  void* getElementAddress() const;

  // ---- type table ----
  static u16 getTypeByName(const char* name);
  static const char* getTypeName(u32 type);
  static u32 getTypeSize(u32 type);

  // ---- custom types ----
  static bool registerCustomHandler(KxCustomPropertyHandler* handler);
  static KxCustomPropertyHandler* findCustomHandler(const char* name);
  static KxCustomPropertyHandler* getCustomHandler(u32 type);
  // A plain field of a custom type, and an accessor entry of one (0x80 added).
  void initCustom(const char* name, KxObject* owner, void* field, const char* customType, u16 flags, u32 count);
  template <class C, class G, class N, class S, class R>
  void initAccessor(const char* name, C* owner, const char* customType, G getter, N countGetter, S setter,
                    R resize, u16 flags);

  // ---- typed pairs: each acts only on an entry of its own type ----
#define KX_PROPERTY_PAIR(Name, Type, Code)                              \
  Type get##Name() const { return mType == Code ? read<Type>() : Type{}; } \
  void set##Name(kxprop::ArgT<Type> v) {                                \
    if (mType == Code) write<Type>(v);                                  \
  }
  KX_PROPERTY_PAIR(Bool, bool, KX_PROP_BOOL)
  KX_PROPERTY_PAIR(U8, u8, KX_PROP_U8)
  KX_PROPERTY_PAIR(U16, u16, KX_PROP_U16)
  KX_PROPERTY_PAIR(U32, u32, KX_PROP_U32)
  KX_PROPERTY_PAIR(U64, u64, KX_PROP_U64)
  KX_PROPERTY_PAIR(S8, s8, KX_PROP_S8)
  KX_PROPERTY_PAIR(S16, s16, KX_PROP_S16)
  KX_PROPERTY_PAIR(S32, s32, KX_PROP_S32)
  KX_PROPERTY_PAIR(S64, s64, KX_PROP_S64)
  KX_PROPERTY_PAIR(F32, f32, KX_PROP_F32)
  KX_PROPERTY_PAIR(F64, f64, KX_PROP_F64)
  KX_PROPERTY_PAIR(Color, KxColor, KX_PROP_COLOR)
  KX_PROPERTY_PAIR(Point, KxPoint, KX_PROP_POINT)
  KX_PROPERTY_PAIR(Size, KxSize, KX_PROP_SIZE)
  KX_PROPERTY_PAIR(Rect, KxRect, KX_PROP_RECT)
  KX_PROPERTY_PAIR(Vector2, KxVector2, KX_PROP_VECTOR2)
  KX_PROPERTY_PAIR(Vector3, KxVector3, KX_PROP_VECTOR3)
  KX_PROPERTY_PAIR(Quaternion, KxQuaternion, KX_PROP_QUATERNION)
  KX_PROPERTY_PAIR(Time, KxTime, KX_PROP_TIME)
  KX_PROPERTY_PAIR(Float2, KxFloat2, KX_PROP_FLOAT2)
  KX_PROPERTY_PAIR(Float3, KxFloat3, KX_PROP_FLOAT3)
  KX_PROPERTY_PAIR(Float4, KxFloat4, KX_PROP_FLOAT4)
  KX_PROPERTY_PAIR(EaseCurve, KxEaseCurve, KX_PROP_EASECURVE)
  KX_PROPERTY_PAIR(Line, KxLine, KX_PROP_LINE)
  KX_PROPERTY_PAIR(LineSegment, KxLineSegment, KX_PROP_LINESEGMENT)
  KX_PROPERTY_PAIR(Ray, KxRay, KX_PROP_RAY)
  KX_PROPERTY_PAIR(Plane, KxPlane, KX_PROP_PLANE)
  KX_PROPERTY_PAIR(Sphere, KxSphere, KX_PROP_SPHERE)
  KX_PROPERTY_PAIR(Capsule, KxCapsule, KX_PROP_CAPSULE)
  KX_PROPERTY_PAIR(AABB, KxAABB, KX_PROP_AABB)
  KX_PROPERTY_PAIR(OBB, KxOBB, KX_PROP_OBB)
  KX_PROPERTY_PAIR(Cylinder, KxCylinder, KX_PROP_CYLINDER)
  KX_PROPERTY_PAIR(Triangle, KxTriangle, KX_PROP_TRIANGLE)
  KX_PROPERTY_PAIR(Cone, KxCone, KX_PROP_CONE)
  KX_PROPERTY_PAIR(Torus, KxTorus, KX_PROP_TORUS)
  KX_PROPERTY_PAIR(Ellipsoid, KxEllipsoid, KX_PROP_ELLIPSOID)
  KX_PROPERTY_PAIR(Range, KxRange, KX_PROP_RANGE)
  KX_PROPERTY_PAIR(RangeF, KxRangeF, KX_PROP_RANGEF)
  KX_PROPERTY_PAIR(RangeU16, KxRangeU16, KX_PROP_RANGEU16)
  KX_PROPERTY_PAIR(HermiteCurve, KxHermiteCurve, KX_PROP_HERMITECURVE)
  KX_PROPERTY_PAIR(LineSegment4, KxLineSegment4, KX_PROP_LINESEGMENT4)
  KX_PROPERTY_PAIR(AABB4, KxAABB4, KX_PROP_AABB4)
  KX_PROPERTY_PAIR(Variable, KxVariable, KX_PROP_VARIABLE)
  KX_PROPERTY_PAIR(Rect3DXZ, KxRect3DXZ, KX_PROP_RECT3D_XZ)
  KX_PROPERTY_PAIR(Rect3D, KxRect3D, KX_PROP_RECT3D)
  KX_PROPERTY_PAIR(Rect3DCollision, KxRect3DCollision, KX_PROP_RECT3D_COLLISION)
  KX_PROPERTY_PAIR(PlaneXZ, KxPlaneXZ, KX_PROP_PLANE_XZ)
  KX_PROPERTY_PAIR(RayY, KxRayY, KX_PROP_RAY_Y)
  KX_PROPERTY_PAIR(PointF, KxPointF, KX_PROP_POINTF)
  KX_PROPERTY_PAIR(SizeF, KxSizeF, KX_PROP_SIZEF)
  KX_PROPERTY_PAIR(RectF, KxRectF, KX_PROP_RECTF)
#undef KX_PROPERTY_PAIR

  // "class" and "classref": an embedded object's address or the stored pointer.
  KxObject* getClass() const;
  // Stores a pointer; an embedded object ("class" plain field) cannot be re-pointed.
  void setClass(KxObject* object);
  // "string" and "cstring": the text, never null.
  const char* getString() const;
  void setString(const KxString& value);
  // The oscillator's update follows its stored wave after a set.
  KxOscillator getOscillator() const;
  void setOscillator(const KxOscillator& value);
  // "property" (an array of entries) and "propertylist" (an entry of a list).
  KxProperty getProperty() const;
  void setProperty(const KxProperty& value);

  // ---- generic views ----
  s64 getInteger() const;
  void setInteger(s32 value);
  f32 getFloat() const;
  void setFloat(f32 value);
  KxVector4 getVector4() const;
  void setVector4(const KxVector4& value);
  // Also the typed pair of matrix44, float3x3, float4x3, float4x4, float3x4 and matrix33.
  KxMatrix getMatrix() const;
  void setMatrix(const KxMatrix& value);

  // Copies the source's current element into the destination's (same type only).
  static void copyValue(KxProperty* destination, const KxProperty* source);

  u32 getArrayCount() const;
  void setArrayCount(u32 count);
  void callEvent();

  // Calls through the stored accessors with their registered signatures.
  template <class R, class... A>
  R callGetter(A... args) const {
    return call<R, A...>(mGetter, mConstness & kConstGetter, args...);
  }
  template <class... A>
  void callSetter(A... args) const {
    call<void, A...>(mSetter, false, args...);
  }

  // The erased member functions, for tables that call them on other objects
  // of the owner's class: an accessor entry's setter, an event's action.
  Method getSetterMethod() const { return isAccessor() ? mSetter : nullptr; }
  Method getEventMethod() const {
    return mType == KX_PROP_EVENT || mType == KX_PROP_EVENT32 || mType == KX_PROP_EVENT64 ? mGetter : nullptr;
  }
  u64 getEventArgument() const {
    return mType == KX_PROP_EVENT || mType == KX_PROP_EVENT32 || mType == KX_PROP_EVENT64 ? mArgument : 0;
  }
  // Calls an erased member function on `target` with exactly the signature it
  // was registered with; nothing without a target or a function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
  template <class... A>
  static void callMethod(KxObject* target, Method m, A... args) {
    if (target && m) (target->*reinterpret_cast<void (KxObject::*)(A...)>(m))(args...);
  }
#pragma GCC diagnostic pop

 private:
  friend class KxPropertyList;
  friend class KxPropertyPool;

  enum : u8 { kConstGetter = 1, kConstCount = 2 };

  // Member functions are stored erased and cast back to exactly the signature
  // they were registered with, which the language defines as a round trip.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
  template <class R, class... A>
  R call(Method m, bool isConst, A... args) const {
    if (!mpOwner || !m) return R();
    if (isConst) {
      const KxObject* owner = mpOwner;
      return (owner->*reinterpret_cast<R (KxObject::*)(A...) const>(m))(args...);
    }
    return (mpOwner->*reinterpret_cast<R (KxObject::*)(A...)>(m))(args...);
  }
  template <class M>
  static Method erase(M m) {
    using Root = typename kxprop::Method<M>::Root;
    return reinterpret_cast<Method>(static_cast<Root>(m));
  }
#pragma GCC diagnostic pop
  // Stores a member function; only getters (ConstBit set) may be const.
  template <u8 ConstBit, class M>
  void setMethod(Method* slot, M m) {
    if constexpr (std::is_null_pointer_v<M>) {
      *slot = nullptr;
    } else {
      static_assert(ConstBit || !kxprop::Method<M>::isConst, "setters and resize functions change the owner");
      *slot = m ? erase(m) : nullptr;
      if constexpr (kxprop::Method<M>::isConst) mConstness |= ConstBit;
    }
  }

  // Reads and writes the current element as T, through the field or the accessors.
  template <class T>
  T read() const {
    if (isAccessor()) {
      if (!mGetter) return T{};
      if (isArray()) return mIndex < getArrayCount() ? callGetter<T, u32>(mIndex) : T{};
      return callGetter<T>();
    }
    const void* p = elementAddress(sizeof(T));
    if (!p) return T{};
    if constexpr (std::is_same_v<T, bool>) return *static_cast<const u8*>(p) != 0;  // any byte reads as 0 or 1
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof(T));
    return v;
  }
  template <class T>
  void write(kxprop::ArgT<T> in) {
    T v = in;
    if constexpr (!std::is_same_v<T, KxMatrix>) clearPads(&v, sizeof(T), mType);  // accessors pass whole matrices
    if (isAccessor()) {
      if (!mSetter) return;
      if (isArray()) callSetter<kxprop::ArgT<T>, u32>(v, mIndex);
      else callSetter<kxprop::ArgT<T>>(v);
      return;
    }
    if (void* p = elementAddress(sizeof(T))) std::memcpy(p, static_cast<const void*>(&v), sizeof(T));
  }
  void* elementAddress(u32 stride) const;
  // A get would reach a value: an element inside the field, or a getter within the count.
  bool canRead() const;
  // Zeroes the fourth lane of every 3-vector a value of the type holds.
  static void clearPads(void* value, u32 size, u16 type);

  const char* mName;
  u16 mType;
  u16 mFlags;
  u8 mConstness;  // which accessors are const member functions
  KxObject* mpOwner;
  union {
    void* mpValue;  // plain field: element 0
    Method mGetter;  // accessor entry; events: the action
  };
  union {
    u32 mCount;      // plain field: the element count
    u64 mArgument;   // events: the argument
    Method mCountGetter;
  };
  Method mSetter;
  union {
    Method mResize;        // accessor entry
    const KxDTI* mpClass;  // plain class and classref fields
  };
  u32 mIndex;
  u32 mElementClassId;  // accessor entries: the class id of what they take, 0 any
  KxProperty* mpNewer;
  KxProperty* mpOlder;
};

static_assert(sizeof(KxProperty) == 112);
static_assert(std::is_trivially_copyable_v<KxProperty>);

template <class C, class G, class N, class S, class R>
void KxProperty::initAccessor(const char* name, C* owner, const char* customType, G getter, N countGetter,
                              S setter, R resize, u16 flags) {
  initCustom(name, owner, nullptr, customType, flags | KX_PROP_ACCESSOR, 0);
  setMethod<kConstGetter>(&mGetter, getter);
  setMethod<kConstCount>(&mCountGetter, countGetter);
  setMethod<0>(&mSetter, setter);
  setMethod<0>(&mResize, resize);
}
