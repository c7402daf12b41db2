#include "engine/gui/nGUITrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The single-precision constants of the ease curves.
constexpr f32 kHalfPi = 1.5707964f;
constexpr f32 kThreeHalfPi = 4.712389f;

// Pool values are read by copy: the pools of a layout file keep no alignment.
template <class T>
inline T load(const void* base, u32 index) {
  T v;
  std::memcpy(&v, static_cast<const u8*>(base) + u64(index) * sizeof(T), sizeof(T));
  return v;
}

inline f32 loadFloat(const u8* base, u32 stride, u32 index, u32 component) {
  f32 v;
  std::memcpy(&v, base + u64(index) * stride + component * 4u, 4);
  return v;
}

// The weight of the next key for the blending kinds (3, 6, 7, 8; spline has its own formula).
inline f32 blendWeight(u8 kind, f32 t, const KxHermiteCurve* curve) {
  switch (kind) {
    case nGUI::KEY_EASE_IN: return 1.0f + std::sin(t * kHalfPi + kThreeHalfPi);
    case nGUI::KEY_EASE_OUT: return std::sin(t * kHalfPi);
    case nGUI::KEY_CURVE: return curve->get(t);
    default: return t;
  }
}

// Component `c` of a spline segment from key p (not the last key): Hermite
// with Catmull-Rom tangents, the end values standing in beyond the ends.
f32 spline(f32 t, const u8* values, u32 stride, u32 c, u32 p, u32 n) {
  const f32 v0 = loadFloat(values, stride, p, c);
  const f32 p1 = loadFloat(values, stride, p + 1, c);
  const f32 before = loadFloat(values, stride, p > 0 ? p - 1 : 0, c);
  const f32 after = loadFloat(values, stride, p + 2 < n ? p + 2 : p + 1, c);
  const f32 t0 = (p1 - before) * 0.5f;
  const f32 t1 = (after - v0) * 0.5f;
  const f32 t2 = t * t;
  const f32 t3 = t2 * t;
  return v0 + t * t0 + t2 * (3.0f * p1 - 3.0f * v0 - 2.0f * t0 - t1) + t3 * (2.0f * v0 - 2.0f * p1 + t0 + t1);
}

// How a float or vector segment is computed from key p.
enum class Blend : u8 { Key, Offset, Weight, Spline };

// The blend of a key's kind, with the weight of the next key for Weight.
inline Blend blendOf(u8 kind, bool last, f32 t, const KxHermiteCurve* curve, f32* w) {
  switch (kind) {
    case nGUI::KEY_OFFSET:
    case nGUI::KEY_OFFSET2: return Blend::Offset;
    case nGUI::KEY_LINEAR:
    case nGUI::KEY_EASE_IN:
    case nGUI::KEY_EASE_OUT:
      if (last) return Blend::Key;
      *w = blendWeight(kind, t, curve);
      return Blend::Weight;
    case nGUI::KEY_SPLINE: return last ? Blend::Key : Blend::Spline;
    case nGUI::KEY_CURVE:
      if (last || !curve) return Blend::Key;  // a curve key without its curve keeps its value
      *w = curve->get(t);
      return Blend::Weight;
    default: return Blend::Key;
  }
}

// Component `c` of a float or vector track at key p.
inline f32 component(Blend blend, f32 w, f32 t, f32 offset, const u8* values, u32 stride, u32 c, u32 p, u32 n) {
  const f32 v0 = loadFloat(values, stride, p, c);
  switch (blend) {
    case Blend::Offset: return v0 + offset;
    case Blend::Weight: return v0 * (1.0f - w) + loadFloat(values, stride, p + 1, c) * w;
    case Blend::Spline: return spline(t, values, stride, c, p, n);
    default: return v0;
  }
}

// ---- writes by property type: each writes only into the types it fits ----

void writeInt(const nGUI::PropertyInfo* p, KxObject* target, s32 v) {
  switch (p->mType) {
    case KX_PROP_U8: return p->write<u8>(target, u8(v));
    case KX_PROP_U32: return p->write<u32>(target, u32(v));
    case KX_PROP_S32: return p->write<s32>(target, v);
    default: return;
  }
}

void writeFloat(const nGUI::PropertyInfo* p, KxObject* target, f32 v) {
  if (p->mType == KX_PROP_F32) p->write<f32>(target, v);
}

void writeBool(const nGUI::PropertyInfo* p, KxObject* target, bool v) {
  if (p->mType == KX_PROP_BOOL) p->write<bool>(target, v);
}

void writeString(const nGUI::PropertyInfo* p, KxObject* target, const char* text) {
  // A C string (a message label) is handed over as the layout holds it.
  if (p->mType == KX_PROP_CSTRING) return p->write<const char*>(target, text ? text : "");
  if (p->mType != KX_PROP_STRING) return;
  const KxString value(text ? text : "");  // released after the call
  p->write<KxString>(target, value);
}

void writeRaw(const nGUI::PropertyInfo* p, KxObject* target, u32 word) {
  if (p->mType == KX_PROP_U32) p->write<u32>(target, word);
  else if (p->mType == KX_PROP_S32) p->write<s32>(target, s32(word));
}

}  // namespace

s32 nGUI::toS32(f32 v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return s32(v);
}

u32 nGUI::toU32(f32 v) {
  const f32 c = v > 0.0f ? v : 0.0f;  // NaN and negative values give 0
  return c >= 4294967296.0f ? 0xFFFFFFFFu : u32(s64(c));
}

bool nGUI::canBind(u8 valueType, const PropertyInfo* property) {
  if (!property || property->isArray()) return false;
  const u16 t = property->mType;
  switch (valueType) {
    case VALUE_INT:
    case VALUE_INLINE_INT: return t == KX_PROP_U8 || t == KX_PROP_U32 || t == KX_PROP_S32;
    case VALUE_FLOAT: return t == KX_PROP_F32;
    case VALUE_BOOL:
    case VALUE_INLINE_BOOL: return t == KX_PROP_BOOL;
    case VALUE_VECTOR:
      switch (t) {
        case KX_PROP_COLOR:
        case KX_PROP_POINT:
        case KX_PROP_SIZE:
        case KX_PROP_RECT:
        case KX_PROP_POINTF:
        case KX_PROP_SIZEF:
        case KX_PROP_RECTF:
        case KX_PROP_VECTOR3:
        case KX_PROP_VECTOR4:
        case KX_PROP_QUATERNION:
        case KX_PROP_FLOAT2:
        case KX_PROP_FLOAT4: return true;
        default: return false;
      }
    case VALUE_STRING: return t == KX_PROP_STRING || t == KX_PROP_CSTRING;
    case VALUE_EVENT_KEY:
    case VALUE_EVENT: return property->isEvent();
    default: return isRawValueType(valueType) && (t == KX_PROP_U32 || t == KX_PROP_S32);
  }
}

bool nGUI::bindProperty(InitValue* value, const PropertyInfo* property) {
  if (!value) return false;
  const bool ok = canBind(value->mType, property);
  value->mpProperty = ok ? property : nullptr;
  return ok;
}

bool nGUI::bindProperty(Track* track, const PropertyInfo* property) {
  if (!track) return false;
  // Values of types 17 and 18 stand in initial values only.
  const bool ok = track->mType != VALUE_INLINE_BOOL && track->mType != VALUE_INLINE_INT &&
                  canBind(track->mType, property);
  track->mpProperty = ok ? property : nullptr;
  return ok;
}

void nGUI::setVectorProperty(const PropertyInfo* p, KxObject* target, const f32 v[4]) {
  if (!p || !v) return;
  switch (p->mType) {
    case KX_PROP_COLOR:
      // Saturated first, then the low 8 bits of each channel.
      return p->write<KxColor>(target, KxColor(u8(toU32(v[0])), u8(toU32(v[1])), u8(toU32(v[2])), u8(toU32(v[3]))));
    case KX_PROP_POINT: return p->write<KxPoint>(target, KxPoint{toS32(v[0]), toS32(v[1])});
    case KX_PROP_SIZE: return p->write<KxSize>(target, KxSize{toS32(v[0]), toS32(v[1])});
    case KX_PROP_RECT: return p->write<KxRect>(target, KxRect(toS32(v[0]), toS32(v[1]), toS32(v[2]), toS32(v[3])));
    case KX_PROP_POINTF: return p->write<KxPointF>(target, KxPointF{v[0], v[1]});
    case KX_PROP_SIZEF: return p->write<KxSizeF>(target, KxSizeF{v[0], v[1]});
    case KX_PROP_RECTF: return p->write<KxRectF>(target, KxRectF{v[0], v[1], v[2], v[3]});
    case KX_PROP_VECTOR3: return p->write<KxVector3>(target, KxVector3(v[0], v[1], v[2]));
    case KX_PROP_VECTOR4: return p->write<KxVector4>(target, KxVector4(v[0], v[1], v[2], v[3]));
    case KX_PROP_QUATERNION: return p->write<KxQuaternion>(target, KxQuaternion(v[0], v[1], v[2], v[3]));
    case KX_PROP_FLOAT2: return p->write<KxFloat2>(target, KxFloat2{{v[0], v[1]}});
    case KX_PROP_FLOAT4: return p->write<KxFloat4>(target, KxFloat4{{v[0], v[1], v[2], v[3]}});
    default: return;
  }
}

void nGUI::applyInitValue(KxObject* target, const InitValue* value) {
  if (!value || !canBind(value->mType, value->mpProperty)) return;
  const PropertyInfo* p = value->mpProperty;
  const u8 type = value->mType;
  if (type == VALUE_INLINE_INT) return writeInt(p, target, value->mInt);
  if (type == VALUE_INLINE_BOOL) return writeBool(p, target, value->mByte != 0);
  if (type == VALUE_STRING) return writeString(p, target, value->mpString);
  const void* at = value->mpValue;
  if (!at) return;
  switch (type) {
    case VALUE_INT: return writeInt(p, target, load<s32>(at, 0));
    case VALUE_FLOAT: return writeFloat(p, target, load<f32>(at, 0));
    case VALUE_BOOL: return writeBool(p, target, load<u8>(at, 0) & 1);
    case VALUE_VECTOR: {
      f32 v[4];
      std::memcpy(v, at, sizeof v);
      return setVectorProperty(p, target, v);
    }
    default:
      if (isRawValueType(type)) writeRaw(p, target, load<u32>(at, 0));
      return;
  }
}

void nGUI::evaluateTrack(TrackSlot* slot, bool force, f32 frame, f32 previousFrame) {
  const Track* track = slot ? slot->mpTrack : nullptr;
  if (!track || !track->mpKeys) return;
  const u32 n = track->mKeyCount;
  if (n == 0) return;
  const u8 type = track->mType;
  // A single key is written only on a direct frame set; single event keys also fire in playback.
  if (n == 1 && !force && type != VALUE_EVENT_KEY && type != VALUE_EVENT) return;

  // The last key at or before g, from the cached position (key 0 before every key).
  const u32 g = toU32(frame);
  const TrackKey* keys = track->mpKeys;
  u32 p = slot->mKeyIndex;
  if (p >= n || keys[p].getFrame() > g) p = 0;
  if (keys[p].getFrame() <= g)
    while (p + 1 < n && keys[p + 1].getFrame() <= g) ++p;
  slot->mKeyIndex = p;

  const TrackKey& key = keys[p];
  const u32 k = key.getFrame();
  const f32 kf = f32(k);
  const u8 kind = key.getKind();
  if (kind == KEY_TRIGGER) {
    const f32 lo = std::min(frame, previousFrame);
    const f32 hi = std::max(frame, previousFrame);
    if (!(lo < kf && kf <= hi)) return;
  }
  const PropertyInfo* prop = track->mpProperty;
  // A record whose property was set without the binder's check reads no
  // value for it: the values of another type may not be where this one's are.
  if (!canBind(type, prop)) return;
  KxObject* target = slot->mpTarget;
  const void* values = track->mpValues;
  if (type == VALUE_EVENT) return prop->callEvent(target, prop->mEventArgument);
  if (!values) return;

  const bool last = p + 1 >= n;
  // Two keys on one frame (reached only before the first key) span no time: t is 0.
  f32 t = 0.0f;
  if (!last) {
    const f32 span = f32(keys[p + 1].getFrame()) - kf;
    if (span != 0.0f) t = (frame - kf) / span;
  }

  switch (type) {
    case VALUE_FLOAT:
    case VALUE_VECTOR: {
      f32 w = 0;
      const Blend blend = blendOf(kind, last, t, key.mpCurve, &w);
      const f32 offset = frame - kf;
      const u8* base = static_cast<const u8*>(values);
      if (type == VALUE_FLOAT) return writeFloat(prop, target, component(blend, w, t, offset, base, 4, 0, p, n));
      f32 v[4], next[4];
      std::memcpy(v, base + u64(p) * 16, sizeof v);
      switch (blend) {
        case Blend::Weight: {
          std::memcpy(next, base + u64(p + 1) * 16, sizeof next);
          const f32 u = 1.0f - w;
          for (u32 c = 0; c < 4; ++c) v[c] = v[c] * u + next[c] * w;
          break;
        }
        case Blend::Offset:
          for (u32 c = 0; c < 4; ++c) v[c] += offset;
          break;
        case Blend::Spline:
          for (u32 c = 0; c < 4; ++c) v[c] = spline(t, base, 16, c, p, n);
          break;
        default: break;
      }
      return setVectorProperty(prop, target, v);
    }
    case VALUE_INT: {
      if (kind > KEY_EASE_OUT) return;
      const s32 v0 = load<s32>(values, p);
      s32 v = v0;
      if (kind == KEY_OFFSET || kind == KEY_OFFSET2) {
        v = s32(u32(v0) + (g - k));  // 32-bit wrap-around, as the offset counts on
      } else if (kind != KEY_STEP && kind != KEY_TRIGGER && !last) {
        // Linear and spline blend linearly; the ease kinds by their weight.
        const f32 w = kind == KEY_EASE_IN || kind == KEY_EASE_OUT ? blendWeight(kind, t, nullptr) : t;
        v = toS32(f32(v0) * (1.0f - w) + f32(load<s32>(values, p + 1)) * w);
      }
      return writeInt(prop, target, v);
    }
    case VALUE_BOOL: return writeBool(prop, target, load<u8>(values, p) & 1);
    case VALUE_STRING: return writeString(prop, target, load<const char*>(values, p));
    case VALUE_EVENT_KEY: return prop->callEvent(target, load<u32>(values, p));
    default:
      if (isRawValueType(type)) writeRaw(prop, target, load<u32>(values, p));
      return;
  }
}
