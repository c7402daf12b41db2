#include "engine/core/cXmlObjectLoader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/KxSerializerTables.h"
#include "engine/core/KxStream.h"
#include "engine/core/cXmlWriter.h"

using namespace kxserial;

namespace {

using Attribute = cXmlHandler::Attribute;

const char* attribute(const char* name, const Attribute* a, u32 n) { return cXmlHandler::getAttribute(name, a, n); }

// The leading decimal integer of a text (0 without one), and the leading number.
s64 decimal(const char* text) { return std::strtoll(text, nullptr, 10); }
f64 number(const char* text) { return std::strtod(text, nullptr); }
s64 decimalOf(const char* name, const Attribute* a, u32 n) { return decimal(attribute(name, a, n)); }
f32 floatOf(const char* name, const Attribute* a, u32 n) { return f32(number(attribute(name, a, n))); }
bool isTrue(const char* text) { return std::strcmp(text, "true") == 0; }

// A whole decimal number: an optional minus sign and one to ten digits.
bool parseWhole(const char* text, s64* out) {
  const bool negative = *text == '-';
  if (negative) ++text;
  if (!*text) return false;
  s64 v = 0;
  for (u32 digits = 0; *text; ++text, ++digits) {
    if (*text < '0' || *text > '9' || digits >= 10) return false;
    v = v * 10 + (*text - '0');
  }
  *out = negative ? -v : v;
  return true;
}

bool isLevelElement(u16 type) { return type == KX_PROP_CLASS || type == KX_PROP_CLASSREF || type == KX_PROP_ARRAY; }

// Whether an object's class or one of its ancestors has this name.
bool isNamed(const KxObject* object, const char* name) {
  for (const KxDTI* r = object->getDTI(); r; r = r->getParent())
    if (r->getName() && std::strcmp(r->getName(), name) == 0) return true;
  return false;
}

const char* const kMatrixNames[16] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                      "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
const char* const kRowNames[24] = {"x00", "x01", "x02", "x03", "y00", "y01", "y02", "y03",
                                   "z00", "z01", "z02", "z03", "x10", "x11", "x12", "x13",
                                   "y10", "y11", "y12", "y13", "z10", "z11", "z12", "z13"};
const char* const kCurveNames[16] = {"x0", "y0", "x1", "y1", "x2", "y2", "x3", "y3",
                                     "x4", "y4", "x5", "y5", "x6", "y6", "x7", "y7"};

// Checks a whole document before the loader sees it: one root element
// "class", elements paired as they open levels, at most the loader's levels,
// ids and owner numbers that index the object table, and array counts that
// the elements given or the object table bound.
class DocumentCheck : public cXmlHandler {
 public:
  explicit DocumentCheck(u32 capacity) : mCapacity(capacity) {}

  void startElement(const char* name, const Attribute* a, u32 n) override {
    const u16 type = KxProperty::getTypeByName(name);
    if (mDepth == 0 && (mRootDone || std::strcmp(name, "class") != 0)) return error("Invalid format.");
    if (mDepth >= cXmlWriter::DEPTH_MAX) return error("Too deep.");
    if (mDepth) ++mStack[mDepth - 1].children;
    const bool level = mDepth == 0 || isLevelElement(type);
    if (level && ++mLevels > cXmlObjectLoader::LEVEL_COUNT) return error("Too deep.");
    s64 v;
    if ((type == KX_PROP_CLASS || type == KX_PROP_CLASSREF) && hasAttribute("id", a, n) &&
        (!parseWhole(attribute("id", a, n), &v) || v < 0 || v >= mCapacity))
      return error("Invalid id.");
    if ((type == KX_PROP_PROPERTY || type == KX_PROP_PROPERTYLIST) && hasAttribute("classid", a, n) &&
        (!parseWhole(attribute("classid", a, n), &v) || v < -1 || v >= mCapacity))
      return error("Invalid classid.");
    s64 count = 0;
    if (mDepth && type == KX_PROP_ARRAY && hasAttribute("count", a, n) &&
        (!parseWhole(attribute("count", a, n), &count) || count < 0 || count > 0xffffffffll))
      return error("Invalid count.");
    mStack[mDepth] = {mDepth == 0 ? u16(KX_PROP_CLASS) : type, level, u32(count), 0};
    ++mDepth;
  }

  void endElement(const char* name) override {
    const u16 type = KxProperty::getTypeByName(name);
    if (mDepth == 0) return error("Unpaired end.");
    const Open& open = mStack[--mDepth];
    // Elements that open levels must close them, or the levels would drift.
    if (open.level != (mDepth == 0 || isLevelElement(type)) || (open.level && open.type != type))
      return error("Unpaired end.");
    if (open.level) --mLevels;
    // Elements the count has and the document does not give stay null; a
    // count beyond the object table as well would only make a huge array.
    if (open.type == KX_PROP_ARRAY && open.count > open.children && open.count > mCapacity)
      return error("Invalid count.");
    if (mDepth == 0) mRootDone = true;
  }

  void endDocument() override {
    if (mDepth) error("Unclosed element.");
  }

  bool hasRoot() const { return mRootDone; }

 private:
  struct Open {
    u16 type;
    bool level;
    u32 count;
    u32 children;
  };
  Open mStack[cXmlWriter::DEPTH_MAX];
  u32 mDepth = 0;
  u32 mLevels = 0;
  u32 mCapacity;
  bool mRootDone = false;
};

// The whole rest of a stream, in a buffer that grows as the data arrives.
bool readRest(KxStream* stream, TempArray<u8>* out) {
  constexpr u32 kChunk = 16 * 1024;
  for (;;) {
    const u32 at = out->size();
    if (at > 0xffffffffu - kChunk || !out->resize(at + kChunk)) return false;
    const u32 got = stream->read(out->data() + at, kChunk);
    out->resize(at + got);
    if (got == 0) return true;
  }
}

}  // namespace

// ======================================================================
// Writing
// ======================================================================

const char* KxSerializer::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(mText, sizeof mText, fmt, args);
  va_end(args);
  return mText;
}

bool KxSerializer::saveXml(KxStream* stream, const char* rootName, KxObject* root, u32 mode, u32 raw) {
  if (!stream || !root || !stream->isWritable()) return false;
  ObjectTable objects(mCapacity, mCapacity);
  mpObjects = &objects;
  mMode = mode;
  bool ok = countReferences(root, true, 0);
  objects.clearMarks();
  if (ok) {
    cXmlWriter writer(stream, raw ? cXmlWriter::OUTPUT_AS_IT_IS : cXmlWriter::OUTPUT_SJIS_TO_UTF8);
    writer.writeDeclaration();
    writer.startElement("class");
    writer.addAttribute("name", rootName ? rootName : "");
    ok = writeXmlObject(&writer, root, true, 0);
    writer.endElement();
    writer.finish();
    ok = ok && !writer.isFailed();
  }
  mpObjects = nullptr;
  return ok;
}

bool KxSerializer::countReferences(KxObject* object, bool body, u32 depth) {
  if (!object) return true;
  ObjectTable& t = *mpObjects;
  s32 index = t.find(object);
  if (index >= 0) {
    ObjectTable::Entry& e = t.at(u32(index));
    if ((e.word & ObjectTable::COUNT_MASK) != ObjectTable::COUNT_MASK) ++e.word;
    if (!body || (e.word & ObjectTable::WRITTEN)) return true;
  } else {
    index = t.add(object);
    if (index < 0) return false;  // ids beyond the table could not be read back
    t.at(u32(index)).word = 1;
    if (!body) return true;
  }
  // Owned objects nest one level each; the loader reads no deeper.
  if (depth > XML_LEVEL_MAX) return false;
  t.at(u32(index)).word |= ObjectTable::WRITTEN;
  KxPropertyList list;
  object->registerProperties(&list);
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
    if (!isSaved(e->getFlags(), mMode, true) || !hasFileForm(e->getType())) continue;
    const u16 type = e->getType();
    const u32 n = elementCount(e);
    for (u32 i = 0; i < n; ++i) {
      e->setIndex(i);
      if (type == KX_PROP_PROPERTY || type == KX_PROP_PROPERTYLIST) {
        if (KxObject* owner = e->getProperty().getOwner(); owner && t.find(owner) >= 0) {
          ObjectTable::Entry& o = t.at(u32(t.find(owner)));
          if ((o.word & ObjectTable::COUNT_MASK) != ObjectTable::COUNT_MASK) ++o.word;
        }
      } else if (type == KX_PROP_CLASS || type == KX_PROP_CLASSREF) {
        if (!countReferences(e->getClass(), !(e->getFlags() & KX_PROP_REFERENCE), depth + 1)) return false;
      }
    }
  }
  return true;
}

bool KxSerializer::writeXmlObject(cXmlWriter* w, KxObject* object, bool body, u32 level) {
  if (!object) {
    w->addAttribute("type", "null");
    return true;
  }
  w->addAttribute("type", object->getDTI()->getName() ? object->getDTI()->getName() : "");
  ObjectTable& t = *mpObjects;
  s32 index = t.find(object);
  if (index < 0) index = t.add(object);
  if (index < 0) return false;
  ObjectTable::Entry& entry = t.at(u32(index));
  if ((entry.word & ObjectTable::COUNT_MASK) >= 2) w->addAttribute("id", format("%u", u32(index)));
  if ((entry.word & ObjectTable::WRITTEN) || !body) return true;
  entry.word |= ObjectTable::WRITTEN;

  KxPropertyList list;
  object->registerProperties(&list);
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
    if (!isSaved(e->getFlags(), mMode, true) || !hasFileForm(e->getType())) continue;
    if (!e->isArray()) {
      e->setIndex(0);
      if (!writeXmlElement(w, e, false, level)) return false;
      continue;
    }
    if (level + 1 > XML_LEVEL_MAX) return false;
    const u32 n = e->getArrayCount();
    w->startElement("array");
    w->addAttribute("name", e->getName() ? e->getName() : "");
    w->addAttribute("type", KxProperty::getTypeName(e->getType()));
    w->addAttribute("count", format("%u", n));
    for (u32 i = 0; i < n; ++i) {
      e->setIndex(i);
      if (!writeXmlElement(w, e, true, level + 1)) return false;
    }
    w->endElement();
  }
  return true;
}

bool KxSerializer::writeXmlElement(cXmlWriter* w, KxProperty* e, bool inArray, u32 level) {
  const u16 type = e->getType();
  w->startElement(KxProperty::getTypeName(type));
  if (!inArray) w->addAttribute("name", e->getName() ? e->getName() : "");
  bool ok = true;
  if (type == KX_PROP_CLASS || type == KX_PROP_CLASSREF) {
    ok = level + 1 <= XML_LEVEL_MAX &&
         writeXmlObject(w, e->getClass(), !(e->getFlags() & KX_PROP_REFERENCE), level + 1);
  } else {
    writeXmlValue(w, e);
  }
  w->endElement();
  return ok;
}

void KxSerializer::writeXmlValue(cXmlWriter* w, KxProperty* e) {
  auto floats = [&](const char* const* names, const f32* values, u32 n, bool precise) {
    for (u32 i = 0; i < n; ++i)
      w->addAttribute(names[i], precise ? format("%.20lf", f64(values[i])) : format("%f", f64(values[i])));
  };
  auto ints = [&](const char* const* names, const s32* values, u32 n) {
    for (u32 i = 0; i < n; ++i) w->addAttribute(names[i], format("%d", values[i]));
  };
  auto v3 = [](const KxVector3& v, f32* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; };
  switch (e->getType()) {
    case KX_PROP_BOOL: return w->addAttribute("value", e->getBool() ? "true" : "false");
    case KX_PROP_U8: return w->addAttribute("value", format("%u", u32(e->getU8())));
    case KX_PROP_U16: return w->addAttribute("value", format("%u", u32(e->getU16())));
    case KX_PROP_U32: return w->addAttribute("value", format("%u", e->getU32()));
    case KX_PROP_U64: return w->addAttribute("value", format("%llu", (unsigned long long)e->getU64()));
    case KX_PROP_S8: return w->addAttribute("value", format("%d", s32(e->getS8())));
    case KX_PROP_S16: return w->addAttribute("value", format("%d", s32(e->getS16())));
    case KX_PROP_S32: return w->addAttribute("value", format("%d", e->getS32()));
    case KX_PROP_S64: return w->addAttribute("value", format("%lld", (long long)e->getS64()));
    case KX_PROP_F32: return w->addAttribute("value", format("%f", f64(e->getF32())));
    case KX_PROP_F64: return w->addAttribute("value", format("%lf", e->getF64()));
    case KX_PROP_STRING:
    case KX_PROP_CSTRING: return w->addAttribute("value", e->getString());
    case KX_PROP_COLOR: {
      const KxColor c = e->getColor();
      const s32 v[4] = {c.r, c.g, c.b, c.a};
      static const char* const n[4] = {"r", "g", "b", "a"};
      return ints(n, v, 4);
    }
    case KX_PROP_POINT: {
      const KxPoint p = e->getPoint();
      const s32 v[2] = {p.x, p.y};
      static const char* const n[2] = {"x", "y"};
      return ints(n, v, 2);
    }
    case KX_PROP_SIZE: {
      const KxSize s = e->getSize();
      const s32 v[2] = {s.width, s.height};
      static const char* const n[2] = {"w", "h"};
      return ints(n, v, 2);
    }
    case KX_PROP_RECT: {
      const KxRect r = e->getRect();
      const s32 v[4] = {r.left, r.top, r.right, r.bottom};
      static const char* const n[4] = {"l", "t", "r", "b"};
      return ints(n, v, 4);
    }
    case KX_PROP_RANGE: {
      const KxRange r = e->getRange();
      const s32 v[2] = {r.start, r.length};
      static const char* const n[2] = {"s", "r"};
      return ints(n, v, 2);
    }
    case KX_PROP_RANGEU16: {
      const KxRangeU16 r = e->getRangeU16();
      const s32 v[2] = {r.start, r.length};
      static const char* const n[2] = {"s", "r"};
      return ints(n, v, 2);
    }
    case KX_PROP_MATRIX44: {
      const KxMatrix m = e->getMatrix();
      return floats(kMatrixNames, &m.m[0][0], 16, false);
    }
    case KX_PROP_VECTOR3:
    case KX_PROP_FLOAT3: {
      const KxVector4 v = e->getVector4();
      const f32 f[3] = {v.x, v.y, v.z};
      static const char* const n[3] = {"x", "y", "z"};
      return floats(n, f, 3, false);
    }
    case KX_PROP_VECTOR4:
    case KX_PROP_FLOAT4:
    case KX_PROP_QUATERNION: {
      KxVector4 v = e->getVector4();
      if (e->getType() == KX_PROP_QUATERNION) {
        const KxQuaternion q = e->getQuaternion();
        v = {q.x, q.y, q.z, q.w};
      }
      const f32 f[4] = {v.x, v.y, v.z, v.w};
      static const char* const n[4] = {"x", "y", "z", "w"};
      return floats(n, f, 4, false);
    }
    case KX_PROP_PROPERTY:
    case KX_PROP_PROPERTYLIST: {
      const KxProperty p = e->getProperty();
      KxObject* owner = p.getOwner();
      s32 classId = 0;
      if (owner) classId = mpObjects->find(owner);
      w->addAttribute("classname", owner && owner->getDTI()->getName() ? owner->getDTI()->getName() : "null");
      w->addAttribute("classid", format("%d", classId));
      w->addAttribute("ptype", format("%d", s32(p.getType())));
      w->addAttribute("pname", p.getName() ? p.getName() : "");
      w->addAttribute("index", format("%d", s32(p.getIndex())));
      return;
    }
    case KX_PROP_TIME: {
      NativeLocalTime t{};
      KxTime::getLocal(e->getTime(), &t);
      const s32 v[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
      static const char* const n[6] = {"year", "month", "day", "hour", "minute", "second"};
      return ints(n, v, 6);
    }
    case KX_PROP_FLOAT2:
    case KX_PROP_VECTOR2:
    case KX_PROP_POINTF: {
      const KxVector4 v = e->getType() == KX_PROP_POINTF ? KxVector4(e->getPointF().x, e->getPointF().y, 0, 0)
                                                         : e->getVector4();
      const f32 f[2] = {v.x, v.y};
      static const char* const n[2] = {"x", "y"};
      return floats(n, f, 2, false);
    }
    case KX_PROP_SIZEF: {
      const KxSizeF s = e->getSizeF();
      const f32 f[2] = {s.width, s.height};
      static const char* const n[2] = {"w", "h"};
      return floats(n, f, 2, false);
    }
    case KX_PROP_RECTF: {
      const KxRectF r = e->getRectF();
      const f32 f[4] = {r.left, r.top, r.right, r.bottom};
      static const char* const n[4] = {"l", "t", "r", "b"};
      return floats(n, f, 4, false);
    }
    case KX_PROP_EASECURVE: {
      const KxEaseCurve c = e->getEaseCurve();
      const f32 f[2] = {c.p1, c.p2};
      static const char* const n[2] = {"p1", "p2"};
      return floats(n, f, 2, false);
    }
    case KX_PROP_LINE:
    case KX_PROP_RAY: {
      const KxLine l = e->getType() == KX_PROP_LINE ? e->getLine() : KxLine{e->getRay().from, e->getRay().dir};
      f32 f[6];
      v3(l.from, f), v3(l.dir, f + 3);
      static const char* const line[6] = {"x0", "y0", "z0", "dirx", "diry", "dirz"};
      static const char* const ray[6] = {"x", "y", "z", "dirx", "diry", "dirz"};
      return floats(e->getType() == KX_PROP_LINE ? line : ray, f, 6, true);
    }
    case KX_PROP_LINESEGMENT: {
      const KxLineSegment s = e->getLineSegment();
      f32 f[6];
      v3(s.p0, f), v3(s.p1, f + 3);
      static const char* const n[6] = {"x0", "y0", "z0", "x1", "y1", "z1"};
      return floats(n, f, 6, true);
    }
    case KX_PROP_PLANE: {
      const KxPlane p = e->getPlane();
      const f32 f[4] = {p.nx, p.ny, p.nz, p.dist};
      static const char* const n[4] = {"nx", "ny", "nz", "dist"};
      return floats(n, f, 4, true);
    }
    case KX_PROP_SPHERE: {
      const KxSphere s = e->getSphere();
      const f32 f[4] = {s.x, s.y, s.z, s.r};
      static const char* const n[4] = {"x", "y", "z", "r"};
      return floats(n, f, 4, true);
    }
    case KX_PROP_CAPSULE:
    case KX_PROP_CYLINDER: {
      const KxCapsule c = e->getType() == KX_PROP_CAPSULE
                              ? e->getCapsule()
                              : KxCapsule{e->getCylinder().p0, e->getCylinder().p1, e->getCylinder().r};
      f32 f[7];
      v3(c.p0, f), v3(c.p1, f + 3), f[6] = c.r;
      static const char* const n[7] = {"x0", "y0", "z0", "x1", "y1", "z1", "r"};
      return floats(n, f, 7, true);
    }
    case KX_PROP_AABB: {
      const KxAABB b = e->getAABB();
      f32 f[6];
      v3(b.minpos, f), v3(b.maxpos, f + 3);
      static const char* const n[6] = {"minx", "miny", "minz", "maxx", "maxy", "maxz"};
      return floats(n, f, 6, true);
    }
    case KX_PROP_OBB: {
      const KxOBB b = e->getOBB();
      f32 f[3];
      v3(b.extent, f);
      static const char* const n[3] = {"x", "y", "z"};
      floats(n, f, 3, true);
      return floats(kMatrixNames, &b.coord.m[0][0], 16, true);
    }
    case KX_PROP_TRIANGLE: {
      const KxTriangle t = e->getTriangle();
      f32 f[9];
      v3(t.p0, f), v3(t.p1, f + 3), v3(t.p2, f + 6);
      static const char* const n[9] = {"x0", "y0", "z0", "x1", "y1", "z1", "x2", "y2", "z2"};
      return floats(n, f, 9, true);
    }
    case KX_PROP_CONE: {
      const KxCone c = e->getCone();
      const f32 f[8] = {c.x0, c.y0, c.z0, c.x1, c.y1, c.z1, c.r0, c.r1};
      static const char* const n[8] = {"x0", "y0", "z0", "x1", "y1", "z1", "r0", "r1"};
      return floats(n, f, 8, false);
    }
    case KX_PROP_TORUS: {
      const KxTorus t = e->getTorus();
      const f32 f[8] = {t.x, t.y, t.z, t.ax, t.ay, t.az, t.r, t.cr};
      static const char* const n[8] = {"x", "y", "z", "ax", "ay", "az", "r", "cr"};
      return floats(n, f, 8, false);
    }
    case KX_PROP_ELLIPSOID: {
      const KxEllipsoid s = e->getEllipsoid();
      f32 f[6];
      v3(s.pos, f), v3(s.radii, f + 3);
      static const char* const n[6] = {"x", "y", "z", "rx", "ry", "rz"};
      return floats(n, f, 6, false);
    }
    case KX_PROP_RANGEF: {
      const KxRangeF r = e->getRangeF();
      const f32 f[2] = {r.start, r.length};
      static const char* const n[2] = {"s", "r"};
      return floats(n, f, 2, false);
    }
    case KX_PROP_HERMITECURVE: {
      const KxHermiteCurve h = e->getHermiteCurve();
      f32 f[16];
      for (u32 i = 0; i < 8; ++i) f[i * 2] = h.x[i], f[i * 2 + 1] = h.y[i];
      return floats(kCurveNames, f, 16, false);
    }
    case KX_PROP_LINESEGMENT4:
    case KX_PROP_AABB4: {
      const KxVector4* rows = nullptr;
      KxLineSegment4 s;
      KxAABB4 b;
      if (e->getType() == KX_PROP_LINESEGMENT4) s = e->getLineSegment4(), rows = s.row;
      else b = e->getAABB4(), rows = b.row;
      f32 f[24];
      for (u32 i = 0; i < 6; ++i) f[i * 4] = rows[i].x, f[i * 4 + 1] = rows[i].y, f[i * 4 + 2] = rows[i].z, f[i * 4 + 3] = rows[i].w;
      return floats(kRowNames, f, 24, true);
    }
    case KX_PROP_OSCILLATOR: {
      const KxOscillator o = e->getOscillator();
      w->addAttribute("type", format("%d", s32(o.mWave)));
      w->addAttribute("default_value", format("%.20lf", f64(o.mBase)));
      w->addAttribute("amplitude", format("%.20lf", f64(o.mAmplitude)));
      w->addAttribute("frequency", format("%.20lf", f64(o.mSpeed)));
      w->addAttribute("enable", o.mEnable ? "true" : "false");
      w->addAttribute("env_mode", o.mEnvMode ? "true" : "false");
      w->addAttribute("trigger_mode", o.mOneShot ? "true" : "false");
      w->addAttribute("env_time", format("%.20lf", f64(o.mEnvTime)));
      return;
    }
    case KX_PROP_VARIABLE: {
      const KxVariable v = e->getVariable();
      w->addAttribute("type", format("%d", v.kind));
      if (v.kind == 0) w->addAttribute("value", format("%u", v.getU32()));
      if (v.kind == 1) w->addAttribute("value", format("%d", v.getS32()));
      if (v.kind == 2) w->addAttribute("value", format("%.20lf", f64(v.getF32())));
      return;
    }
    case KX_PROP_MATRIX33: {
      const KxMatrix m = e->getMatrix();
      const f32 f[9] = {m.m[0][0], m.m[0][1], 0, m.m[1][0], m.m[1][1], 0, m.m[3][0], m.m[3][1], 1};
      static const char* const n[9] = {"m00", "m01", "m02", "m10", "m11", "m12", "m20", "m21", "m22"};
      return floats(n, f, 9, false);
    }
    case KX_PROP_RECT3D_XZ: {
      // The centre and size from the first corner and the opposite one.
      const KxRect3DXZ r = e->getRect3DXZ();
      const f32 f[5] = {(r.corner[0][0] + r.corner[2][0]) * 0.5f, (r.corner[0][1] + r.corner[3][1]) * 0.5f,
                        r.corner[2][0] - r.corner[0][0], r.corner[3][1] - r.corner[0][1], r.y};
      static const char* const n[5] = {"centerx", "centery", "sizex", "sizey", "height"};
      return floats(n, f, 5, true);
    }
    case KX_PROP_RECT3D: {
      const KxRect3D r = e->getRect3D();
      const f32 f[8] = {r.nx, r.ny, r.nz, r.cx, r.cy, r.cz, r.sizex, r.sizey};
      static const char* const n[8] = {"normalx", "normaly", "normalz", "centerx",
                                       "centery", "centerz", "sizex",   "sizey"};
      return floats(n, f, 8, true);
    }
    case KX_PROP_RECT3D_COLLISION: {
      const KxRect3DCollision r = e->getRect3DCollision();
      const KxVector3 c = r.getCenter();
      const KxVector2 s = r.getSize();
      const f32 f[8] = {r.plane.nx, r.plane.ny, r.plane.nz, c.x, c.y, c.z, s.x, s.y};
      static const char* const n[8] = {"normalx", "normaly", "normalz", "centerx",
                                       "centery", "centerz", "sizex",   "sizey"};
      return floats(n, f, 8, true);
    }
    case KX_PROP_PLANE_XZ: return w->addAttribute("dist", format("%.20lf", f64(-e->getPlaneXZ().d)));
    case KX_PROP_RAY_Y: {
      const KxRayY r = e->getRayY();
      const f32 f[4] = {r.x, r.y, r.z, r.dir};
      static const char* const n[4] = {"x", "y", "z", "diry"};
      return floats(n, f, 4, true);
    }
    default: break;
  }
  if (isCustom(e->getType())) {
    KxCustomPropertyHandler* handler = KxProperty::getCustomHandler(e->getType());
    w->addAttribute("ctype", handler ? handler->getTypeName() : "");
    KxPropertyTextPair pairs[CUSTOM_TEXT_MAX] = {};
    const u32 n = handler ? handler->read(e, pairs, CUSTOM_TEXT_MAX) : 0;
    for (u32 i = 0; i < n && i < CUSTOM_TEXT_MAX; ++i)
      if (pairs[i].name) w->addAttribute(pairs[i].name, pairs[i].value ? pairs[i].value : "");
  }
}

// ======================================================================
// Reading
// ======================================================================

KxObject* KxSerializer::createObject(const char* className, s32 id, const KxDTI* base, bool* foreign) {
  ObjectTable& t = *mpObjects;
  *foreign = false;
  if (KxObject* known = id >= 0 ? t.get(u32(id)) : nullptr) {
    *foreign = base && !known->getDTI()->isKindOf(base);
    return *foreign ? nullptr : known;
  }
  const KxDTI* record = KxDTI::findByName(className, &KxDTI::ROOT);
  if (record && base && !record->isKindOf(base)) {
    *foreign = true;
    record = nullptr;
  }
  KxObject* object = nullptr;
  if (record && !record->isAbstract()) object = mpProbes ? mpProbes->get(record) : record->newInstance();
  if (id >= 0) t.put(u32(id), object);
  return object;
}

KxObject* KxSerializer::runXmlLoader(const u8* text, u32 size, u32 encoding, KxObject* root, u32 mode,
                                     const KxDTI* base) {
  ObjectTable objects(mCapacity, mCapacity);
  mpObjects = &objects;
  mMode = mode;
  KxMemoryStream in(const_cast<u8*>(text), size, KxMemoryStream::READABLE);
  cXmlObjectLoader loader(this, root, mode, base);
  cXmlReader reader(&in, encoding);
  const bool ok = reader.parse(&loader);
  mpObjects = nullptr;
  KxObject* result = loader.getRoot();
  if (ok) return result;
  if (!root && !mpProbes) delete result;  // never leave a half-made root
  return nullptr;
}

KxObject* KxSerializer::loadXml(KxStream* stream, const char*, KxObject* root, u32 mode, u32 raw,
                                const KxDTI* base) {
  if (!stream || !stream->isReadable()) return nullptr;
  // The document is checked whole before anything is built or changed, so a
  // fault part-way through leaves no half-made objects.
  TempArray<u8> text;
  if (!readRest(stream, &text)) return nullptr;
  const u32 encoding = raw ? cXmlReader::ATTRIBUTES_AS_THEY_ARE : cXmlReader::ATTRIBUTES_TO_UTF8;
  {
    KxMemoryStream in(text.data(), text.size(), KxMemoryStream::READABLE);
    DocumentCheck check(mCapacity);
    cXmlReader reader(&in, encoding);
    if (!reader.parse(&check) || !check.hasRoot()) return nullptr;
  }
  // Whether every object the document puts into an object field is of the
  // field's class: the loader goes through it once setting nothing, with
  // stand-ins for the objects it would create.
  {
    ProbeSet probes;
    mpProbes = &probes;
    const bool fits = runXmlLoader(text.data(), text.size(), encoding, root, mode, base) != nullptr;
    mpProbes = nullptr;
    if (!fits) return nullptr;
  }
  return runXmlLoader(text.data(), text.size(), encoding, root, mode, base);
}

cXmlObjectLoader::cXmlObjectLoader(KxSerializer* serializer, KxObject* root, u32 mode, const KxDTI* base)
    : mpSerializer(serializer), mLevel(), mpRoot(root), mpBase(base), mMode(mode), mGivenRoot(root != nullptr) {}

cXmlObjectLoader::~cXmlObjectLoader() {}

bool cXmlObjectLoader::isChecking() const { return mpSerializer->mpProbes != nullptr; }

s32 cXmlObjectLoader::getId(const Attribute* a, u32 n) const {
  s64 v;
  if (!hasAttribute("id", a, n) || !parseWhole(getAttribute("id", a, n), &v)) return -1;
  return v >= 0 && v < mpSerializer->mCapacity ? s32(v) : -1;
}

void cXmlObjectLoader::openLevel(KxObject* object, KxProperty* array, u32 limit) {
  if (mDepth + 1 >= s32(LEVEL_COUNT)) return error("Too deep.");
  Level& l = mLevel[++mDepth];
  l.list.clear();
  l.counter = 0;
  l.limit = limit;
  l.array = array;
  l.hasObject = object || array;
  if (object) object->registerProperties(&l.list);
}

void cXmlObjectLoader::startElement(const char* name, const Attribute* a, u32 n) {
  const u16 type = KxProperty::getTypeByName(name);
  if (mDepth < 0) {
    if (mRootSeen || std::strcmp(name, "class") != 0) return error("Invalid format.");
    mRootSeen = true;
    mDepth = 0;
    Level& l = mLevel[0];
    l.list.clear();
    l.counter = 0;
    l.array = nullptr;
    const char* className = getAttribute("type", a, n);
    const s32 id = getId(a, n);
    if (mGivenRoot) {
      const KxDTI* record = KxDTI::findByName(className, &KxDTI::ROOT);
      if (!record || !mpRoot->getDTI()->isKindOf(record)) mpRoot = nullptr;
      // References back to the root resolve to it.
      if (mpRoot && id >= 0) mpSerializer->mpObjects->put(u32(id), mpRoot);
    } else {
      bool foreign;
      mpRoot = mpSerializer->createObject(className, id, mpBase, &foreign);
    }
    l.hasObject = mpRoot != nullptr;
    if (mpRoot) mpRoot->registerProperties(&l.list);
    return;
  }
  Level& l = mLevel[mDepth];
  const bool opens = isLevelElement(type);
  if (!l.hasObject) {
    if (opens) openLevel(nullptr, nullptr);
    return;
  }
  if (l.array) {
    KxProperty* e = l.array;
    const u32 index = l.counter++;
    // Elements past the array's count would reach outside it.
    if (index >= l.limit) {
      if (opens) openLevel(nullptr, nullptr);
      return;
    }
    e->setIndex(index);
    return setElement(e, type, a, n);
  }
  if (type == KX_PROP_ARRAY) {
    const u16 elementType = KxProperty::getTypeByName(getAttribute("type", a, n));
    KxProperty* e = l.list.findProperty(elementType, getAttribute("name", a, n));
    if (!e || KxSerializer::isIgnoredOnXmlRead(e->getFlags(), mMode)) return openLevel(nullptr, nullptr);
    const u32 count = u32(decimal(getAttribute("count", a, n)));
    if (isChecking()) {
      // The array stays as it is; an accessor array would take the count.
      const u32 fixed = e->getArrayCount();
      return openLevel(nullptr, e, e->isAccessor() || count < fixed ? count : fixed);
    }
    e->setArrayCount(count);
    return openLevel(nullptr, e, e->getArrayCount());
  }
  KxProperty* e = l.list.findProperty(type, getAttribute("name", a, n));
  if (!e || KxSerializer::isIgnoredOnXmlRead(e->getFlags(), mMode)) {
    if (opens) openLevel(nullptr, nullptr);
    return;
  }
  e->setIndex(0);
  setElement(e, type, a, n);
}

void cXmlObjectLoader::setElement(KxProperty* e, u16 type, const Attribute* a, u32 n) {
  if (e->getType() != type) {
    // An element of another type than its array's sets nothing.
    if (isLevelElement(type)) openLevel(nullptr, nullptr);
    return;
  }
  switch (type) {
    case KX_PROP_CLASS: {
      KxObject* object = e->getClass();
      if (const s32 id = getId(a, n); object && id >= 0) mpSerializer->mpObjects->put(u32(id), object);
      return openLevel(object, nullptr);
    }
    case KX_PROP_CLASSREF: {
      const char* className = getAttribute("type", a, n);
      if (std::strcmp(className, "null") == 0) {
        if (!isChecking()) e->setClass(nullptr);
        return openLevel(nullptr, nullptr);
      }
      const s32 id = getId(a, n);
      KxObject* object = currentObject(e, isChecking());
      bool foreign = false;
      if (object && isNamed(object, className)) {
        if (id >= 0) mpSerializer->mpObjects->put(u32(id), object);
      } else {
        object = mpSerializer->createObject(className, id, e->getFieldClass(), &foreign);
      }
      // An object of a class the field cannot hold refuses the document.
      if (foreign && isChecking()) return error("Invalid class.");
      if (!foreign && !isChecking()) e->setClass(object);
      return openLevel(object, nullptr);
    }
    default: break;
  }
  if (isChecking()) return;  // values are set by the second pass only
  if (type == KX_PROP_PROPERTY || type == KX_PROP_PROPERTYLIST) return setPropertyValue(e, a, n);
  setValue(e, type, a, n);
}

void cXmlObjectLoader::setPropertyValue(KxProperty* e, const Attribute* a, u32 n) {
  s64 classId;
  if (!parseWhole(getAttribute("classid", a, n), &classId) || classId < 0 ||
      std::strcmp(getAttribute("classname", a, n), "null") == 0)
    return;
  KxObject* owner = classId < mpSerializer->mCapacity ? mpSerializer->mpObjects->get(u32(classId)) : nullptr;
  if (!owner) return;
  KxPropertyList list;
  owner->registerProperties(&list);
  KxProperty* found = list.findProperty(u16(decimalOf("ptype", a, n)), getAttribute("pname", a, n));
  if (!found) return;
  if (hasAttribute("index", a, n)) found->setIndex(u32(decimalOf("index", a, n)));
  e->setProperty(*found);
}

void cXmlObjectLoader::setValue(KxProperty* e, u16 type, const Attribute* a, u32 n) {
  auto f = [&](const char* name) { return floatOf(name, a, n); };
  auto d = [&](const char* name) { return decimalOf(name, a, n); };
  auto floats = [&](const char* const* names, f32* out, u32 count) {
    for (u32 i = 0; i < count; ++i) out[i] = f(names[i]);
  };
  const char* value = getAttribute("value", a, n);
  switch (type) {
    case KX_PROP_BOOL: return e->setBool(isTrue(value));
    case KX_PROP_U8: return e->setU8(u8(decimal(value)));
    case KX_PROP_U16: return e->setU16(u16(decimal(value)));
    case KX_PROP_U32: {
      // Every character counts as a digit, as the files have always been read.
      u32 v = 0;
      for (const char* c = value; *c; ++c) v = v * 10 + u32(u8(*c) - u8('0'));
      return e->setU32(v);
    }
    case KX_PROP_U64: return e->setU64(std::strtoull(value, nullptr, 10));
    case KX_PROP_S8: return e->setS8(s8(decimal(value)));
    case KX_PROP_S16: return e->setS16(s16(decimal(value)));
    case KX_PROP_S32: return e->setS32(s32(decimal(value)));
    case KX_PROP_S64: return e->setS64(decimal(value));
    case KX_PROP_F32: return e->setF32(f32(number(value)));
    case KX_PROP_F64: return e->setF64(number(value));
    case KX_PROP_STRING:
    case KX_PROP_CSTRING: return e->setString(KxString(value));
    case KX_PROP_COLOR: return e->setColor(KxColor(u8(d("r")), u8(d("g")), u8(d("b")), u8(d("a"))));
    case KX_PROP_POINT: return e->setPoint({s32(d("x")), s32(d("y"))});
    case KX_PROP_SIZE: return e->setSize({s32(d("w")), s32(d("h"))});
    case KX_PROP_RECT: return e->setRect(KxRect(s32(d("l")), s32(d("t")), s32(d("r")), s32(d("b"))));
    case KX_PROP_RANGE: return e->setRange({s32(d("s")), s32(d("r"))});
    case KX_PROP_RANGEU16: return e->setRangeU16({u16(d("s")), u16(d("r"))});
    case KX_PROP_MATRIX44: {
      KxMatrix m;
      floats(kMatrixNames, &m.m[0][0], 16);
      return e->setMatrix(m);
    }
    case KX_PROP_VECTOR3: return e->setVector3(KxVector3(f("x"), f("y"), f("z")));
    case KX_PROP_FLOAT3: return e->setFloat3({{f("x"), f("y"), f("z")}});
    case KX_PROP_VECTOR4: return e->setVector4(KxVector4(f("x"), f("y"), f("z"), f("w")));
    case KX_PROP_FLOAT4: return e->setFloat4({{f("x"), f("y"), f("z"), f("w")}});
    case KX_PROP_QUATERNION: return e->setQuaternion(KxQuaternion(f("x"), f("y"), f("z"), f("w")));
    case KX_PROP_TIME:
      return e->setTime(KxTime(s32(d("year")), s32(d("month")), s32(d("day")), s32(d("hour")), s32(d("minute")),
                               s32(d("second"))));
    case KX_PROP_FLOAT2: return e->setFloat2({{f("x"), f("y")}});
    case KX_PROP_VECTOR2: return e->setVector2(KxVector2(f("x"), f("y")));
    case KX_PROP_POINTF: return e->setPointF({f("x"), f("y")});
    case KX_PROP_SIZEF: return e->setSizeF({f("w"), f("h")});
    case KX_PROP_RECTF: return e->setRectF({f("l"), f("t"), f("r"), f("b")});
    case KX_PROP_EASECURVE: return e->setEaseCurve({f("p1"), f("p2")});
    case KX_PROP_LINE:
      return e->setLine({KxVector3(f("x0"), f("y0"), f("z0")), KxVector3(f("dirx"), f("diry"), f("dirz")).normalized()});
    case KX_PROP_LINESEGMENT:
      return e->setLineSegment({KxVector3(f("x0"), f("y0"), f("z0")), KxVector3(f("x1"), f("y1"), f("z1"))});
    case KX_PROP_RAY:
      return e->setRay({KxVector3(f("x"), f("y"), f("z")), KxVector3(f("dirx"), f("diry"), f("dirz"))});
    case KX_PROP_PLANE: return e->setPlane({f("nx"), f("ny"), f("nz"), f("dist")});
    case KX_PROP_SPHERE: return e->setSphere({f("x"), f("y"), f("z"), f("r")});
    case KX_PROP_CAPSULE:
      return e->setCapsule({KxVector3(f("x0"), f("y0"), f("z0")), KxVector3(f("x1"), f("y1"), f("z1")), f("r")});
    case KX_PROP_CYLINDER:
      return e->setCylinder({KxVector3(f("x0"), f("y0"), f("z0")), KxVector3(f("x1"), f("y1"), f("z1")), f("r")});
    case KX_PROP_AABB:
      return e->setAABB({KxVector3(f("minx"), f("miny"), f("minz")), KxVector3(f("maxx"), f("maxy"), f("maxz"))});
    case KX_PROP_OBB: {
      KxOBB b;
      b.extent = KxVector3(f("x"), f("y"), f("z"));
      floats(kMatrixNames, &b.coord.m[0][0], 16);
      return e->setOBB(b);
    }
    case KX_PROP_TRIANGLE:
      return e->setTriangle({KxVector3(f("x0"), f("y0"), f("z0")), KxVector3(f("x1"), f("y1"), f("z1")),
                             KxVector3(f("x2"), f("y2"), f("z2"))});
    case KX_PROP_CONE:
      return e->setCone({f("x0"), f("y0"), f("z0"), f("r0"), f("x1"), f("y1"), f("z1"), f("r1")});
    case KX_PROP_TORUS: return e->setTorus({f("x"), f("y"), f("z"), f("r"), f("ax"), f("ay"), f("az"), f("cr")});
    case KX_PROP_ELLIPSOID:
      return e->setEllipsoid({KxVector3(f("x"), f("y"), f("z")), KxVector3(f("rx"), f("ry"), f("rz"))});
    case KX_PROP_RANGEF: return e->setRangeF({f("s"), f("r")});
    case KX_PROP_HERMITECURVE: {
      KxHermiteCurve h;
      f32 v[16];
      floats(kCurveNames, v, 16);
      for (u32 i = 0; i < 8; ++i) h.x[i] = v[i * 2], h.y[i] = v[i * 2 + 1];
      return e->setHermiteCurve(h);
    }
    case KX_PROP_LINESEGMENT4:
    case KX_PROP_AABB4: {
      f32 v[24];
      floats(kRowNames, v, 24);
      KxVector4 rows[6];
      for (u32 i = 0; i < 6; ++i) rows[i] = KxVector4(v[i * 4], v[i * 4 + 1], v[i * 4 + 2], v[i * 4 + 3]);
      if (type == KX_PROP_LINESEGMENT4) {
        KxLineSegment4 s;
        std::memcpy(s.row, rows, sizeof rows);
        return e->setLineSegment4(s);
      }
      KxAABB4 b;
      std::memcpy(b.row, rows, sizeof rows);
      return e->setAABB4(b);
    }
    case KX_PROP_OSCILLATOR: {
      KxOscillator o;
      o.mBase = o.mValue = f("default_value");
      o.mAmplitude = f("amplitude");
      o.mOffset = 0;
      o.mPeriod = 60;
      o.mSpeed = f("frequency");
      o.mTime = 0;
      o.setWave(u32(d("type")));
      o.mEnable = isTrue(getAttribute("enable", a, n));
      o.mEnvMode = isTrue(getAttribute("env_mode", a, n));
      o.mOneShot = isTrue(getAttribute("trigger_mode", a, n));
      if (o.mOneShot) {
        o.restart();
        o.mFinished = 1;
      }
      o.mEnvTime = f("env_time");
      return e->setOscillator(o);
    }
    case KX_PROP_VARIABLE: {
      KxVariable v;
      v.kind = s32(d("type"));
      if (v.kind == 0) v.bits = u32(std::strtoul(value, nullptr, 10));
      if (v.kind == 1) v.bits = u32(s32(decimal(value)));
      if (v.kind == 2) {
        const f32 x = f32(number(value));
        std::memcpy(&v.bits, &x, 4);
      }
      return e->setVariable(v);
    }
    case KX_PROP_MATRIX33:
      return e->setMatrix(KxMatrix(f("m00"), f("m01"), 0, 0, f("m10"), f("m11"), 0, 0, 0, 0, 1, 0, f("m20"),
                                   f("m21"), 0, 1));
    case KX_PROP_RECT3D_XZ: {
      const f32 cx = f("centerx"), cz = f("centery"), hx = f("sizex") * 0.5f, hz = f("sizey") * 0.5f;
      KxRect3DXZ r;
      const f32 corners[4][2] = {{cx - hx, cz - hz}, {cx - hx, cz + hz}, {cx + hx, cz - hz}, {cx + hx, cz + hz}};
      std::memcpy(r.corner, corners, sizeof corners);
      r.y = f("height");
      return e->setRect3DXZ(r);
    }
    case KX_PROP_RECT3D:
      return e->setRect3D({f("normalx"), f("normaly"), f("normalz"), f("sizex"), f("centerx"), f("centery"),
                           f("centerz"), f("sizey")});
    case KX_PROP_RECT3D_COLLISION: {
      KxRect3DCollision r;
      r.set(KxVector3(f("normalx"), f("normaly"), f("normalz")), KxVector3(f("centerx"), f("centery"), f("centerz")),
            f("sizex"), f("sizey"));
      return e->setRect3DCollision(r);
    }
    case KX_PROP_PLANE_XZ: return e->setPlaneXZ({-f("dist")});
    case KX_PROP_RAY_Y: return e->setRayY({f("x"), f("y"), f("z"), f("diry")});
    default: break;
  }
  if (isCustom(type)) {
    // The resource reference, the only custom type files carry, names its pairs so.
    KxCustomPropertyHandler* handler = KxProperty::findCustomHandler(getAttribute("ctype", a, n));
    if (!handler) return;
    const KxPropertyTextPair pairs[2] = {{"rtype", getAttribute("rtype", a, n)}, {"path", getAttribute("path", a, n)}};
    handler->write(e, pairs, 2);
  }
}

void cXmlObjectLoader::endElement(const char* name) {
  if (!isLevelElement(KxProperty::getTypeByName(name)) || mDepth < 0) return;
  Level& l = mLevel[mDepth];
  l.list.clear();
  l.array = nullptr;
  l.hasObject = false;
  --mDepth;
}
