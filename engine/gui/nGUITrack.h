#pragma once
// Initial values and key-frame tracks: the layout records that write typed
// values into the registered properties of GUI objects and instances, and
// the evaluator that plays a track at a frame.
#include "engine/core/KxCurve.h"
#include "engine/gui/nGUIPropertyInfo.h"

namespace nGUI {

// Value types of initial values and tracks.
enum : u8 {
  VALUE_INT = 1,
  VALUE_FLOAT = 2,
  VALUE_BOOL = 3,
  VALUE_VECTOR = 4,
  VALUE_NONE = 5,
  VALUE_STRING = 6,
  VALUE_EVENT_KEY = 12,     // event32 gets the key's integer
  VALUE_EVENT = 15,         // event32 gets the property's own argument
  VALUE_INLINE_BOOL = 17,   // initial values only: the byte stands in the record
  VALUE_INLINE_INT = 18,    // initial values only: the integer stands in the record
  VALUE_TYPE_MAX = 20,
};

// Interpolation kinds of a key.
enum : u8 {
  KEY_STEP = 0,
  KEY_OFFSET = 1,
  KEY_TRIGGER = 2,
  KEY_LINEAR = 3,
  KEY_OFFSET2 = 4,
  KEY_SPLINE = 5,
  KEY_EASE_IN = 6,
  KEY_EASE_OUT = 7,
  KEY_CURVE = 8,
};

// True for the value types whose 32-bit word goes to the setter unchanged.
constexpr bool isRawValueType(u8 type) {
  return (type >= 7 && type <= 11) || type == 13 || type == 14 || type == 16 || type == 19 || type == 20;
}

// Where a layout keeps the values of a value type: one rule for initial
// values and tracks, read by the layout resource and written by its
// builder. Event keys (12) are words like the raw types, though the word
// goes to an event and not to a setter.
enum class ValuePool : u8 { None, Byte, Word, Vector };
struct ValuePlace {
  ValuePool pool;
  u8 bytes;  // per value
  u8 align;  // of the values' start in the pool
};
constexpr ValuePlace valuePlace(u8 type) {
  if (type == VALUE_BOOL) return {ValuePool::Byte, 1, 1};
  if (type == VALUE_VECTOR) return {ValuePool::Vector, 16, 16};
  if (type == VALUE_STRING) return {ValuePool::Word, 8, 8};  // string offsets, each turned into its text
  if (type == VALUE_INT || type == VALUE_FLOAT || type == VALUE_EVENT_KEY || isRawValueType(type))
    return {ValuePool::Word, 4, 4};
  return {ValuePool::None, 0, 0};
}
static_assert(valuePlace(VALUE_EVENT_KEY).pool == ValuePool::Word && valuePlace(7).pool == ValuePool::Word &&
              valuePlace(20).pool == ValuePool::Word && valuePlace(VALUE_EVENT).pool == ValuePool::None &&
              valuePlace(VALUE_INLINE_INT).pool == ValuePool::None && valuePlace(21).pool == ValuePool::None);

// The records are set up in place over the layout file: every 8-byte slot
// that held an offset holds the reference itself.
struct TrackKey {
  u32 mKey;  // frame in bits 0-23, interpolation kind in bits 24-31
  u32 mUnused;
  const KxHermiteCurve* mpCurve;  // kind 8 only

  u32 getFrame() const { return mKey & 0xFFFFFF; }
  u8 getKind() const { return u8(mKey >> 24); }
};

struct InitValue {
  const PropertyInfo* mpProperty;
  u8 mType;
  u8 mFlags;  // bit 0: also applied by a partial reset
  u8 mUnused[6];
  const char* mpName;
  union {
    const void* mpValue;   // into the pool of the value type
    const char* mpString;  // type 6
    u8 mByte;              // type 17
    s32 mInt;              // type 18
  };
};

struct Track {
  const PropertyInfo* mpProperty;
  u8 mType;
  u8 mKeyCount;
  u16 mUnused;
  u32 mInstanceId;  // tracks of flow sequences and execute tracks
  const char* mpName;
  const TrackKey* mpKeys;
  const void* mpValues;  // one per key; type 6: an array of texts
};

static_assert(sizeof(TrackKey) == 16 && sizeof(InitValue) == 32 && sizeof(Track) == 40);

// One track as its owner plays it.
struct TrackSlot {
  const Track* mpTrack = nullptr;
  u32 mKeyIndex = 0;  // where the next search starts
  KxObject* mpTarget = nullptr;
};

// Whether values of a value type can be written into a property: integers
// into u8, u32, s32; floats into f32; bools into bool; vectors into the
// colour, point, size, rectangle, vector and packed float2 and float4 kinds
// (a polygon's size, a texture's rectangle); texts into strings; raw
// words into u32 and s32; events into event and event32. Arrays take none.
bool canBind(u8 valueType, const PropertyInfo* property);
// The one place a record gets its property: a mismatch binds nothing (the
// reference becomes none). Returns whether the property was bound.
bool bindProperty(InitValue* value, const PropertyInfo* property);
bool bindProperty(Track* track, const PropertyInfo* property);

// Writes one initial value into the target's property.
void applyInitValue(KxObject* target, const InitValue* value);
// Evaluates the slot's track at `frame` and writes the result to the slot's
// target. `force` is set when the frame is set directly; `previousFrame` is
// the frame of the previous evaluation (-1.0 after a jump).
void evaluateTrack(TrackSlot* slot, bool force, f32 frame, f32 previousFrame);
// Four floats converted to the property's type and handed to its setter.
void setVectorProperty(const PropertyInfo* property, KxObject* target, const f32 value[4]);

// Float to integer conversions that saturate (NaN gives 0), so that no value
// of a layout is undefined to convert.
s32 toS32(f32 v);
u32 toU32(f32 v);  // negative values give 0

}  // namespace nGUI
