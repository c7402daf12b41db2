/*
 * Saves an object graph through two walks that must choose the same properties. saveXml() first
 * runs count(), which numbers the objects it reaches in a shared table and tallies how often each
 * is reached. Then writeObject() and writeElement() call each other to put out the nested
 * elements, with writeValue() turning a plain value into attributes. The table's WRITTEN mark
 * keeps both walks from entering an object twice, so cycles end; it is cleared in between.
 * Attributes belong to the element opened last, so an element gets all of its own before a child
 * starts.
 */
#include "engine/core/cXmlObjectWriter.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializerTables.h"
#include "engine/core/KxStream.h"
#include "engine/core/cXmlWriter.h"

using namespace kxserial;

// Counting comes before the first output, so a graph that countReferences() refuses puts nothing
// into the stream. The "class" element opened here gets its name here, and its type and id from
// writeObject(). Success needs both the walk and the writer to have gone through.
bool KxSerializer::saveXml(KxStream* stream, const char* rootName, KxObject* root, u32 mode, u32 raw) {
  if (!stream || !root || !stream->isWritable()) return false;
  ObjectTable objects(mCapacity, mCapacity);
  cXmlObjectWriter out(&objects, mode);
  if (!out.countReferences(root)) return false;
  cXmlWriter writer(stream, raw ? cXmlWriter::OUTPUT_AS_IT_IS : cXmlWriter::OUTPUT_SJIS_TO_UTF8);
  writer.writeDeclaration();
  writer.startElement("class");
  writer.addAttribute("name", rootName ? rootName : "");
  // The result is kept rather than returned at once, so that the root element is closed and the
  // writer finished after a failed walk too.
  const bool ok = out.writeRoot(&writer, root);
  writer.endElement();
  writer.finish();
  return ok && !writer.isFailed();
}

cXmlObjectWriter::cXmlObjectWriter(KxSerializer::ObjectTable* objects, u32 mode)
    : mpObjects(objects), mMode(mode), mText() {}

// count() uses WRITTEN as its visited mark. If the marks stayed set, writeObject() would take the
// walked objects for already written and leave out their properties. The counts held in the same
// words must outlast the clearing, since the ids depend on them.
bool cXmlObjectWriter::countReferences(KxObject* root) {
  const bool ok = count(root, true, 0);
  mpObjects->clearMarks();
  return ok;
}

// mpWriter is set just for the length of the walk. writeObject(), writeElement() and writeValue()
// use it unchecked, so they must not run outside this call.
bool cXmlObjectWriter::writeRoot(cXmlWriter* writer, KxObject* root) {
  mpWriter = writer;
  const bool ok = writeObject(root, true, 0);
  mpWriter = nullptr;
  return ok;
}

// The text lives in the one member buffer and lasts until the next call, so each result has to be
// used up before another is made. Longer text would be cut to the buffer, still terminated.
const char* cXmlObjectWriter::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(mText, sizeof mText, fmt, args);
  va_end(args);
  return mText;
}

// Tallies one arrival at the object and, when body is true, walks its properties. An object first
// met through a reference gets count 1 and is not walked; if an owning property reaches it later,
// the count becomes 2 and the walk happens then. Null succeeds without a table entry.
bool cXmlObjectWriter::count(KxObject* object, bool body, u32 depth) {
  if (!object) return true;
  ObjectTable& t = *mpObjects;
  s32 index = t.find(object);
  if (index >= 0) {
    ObjectTable::Entry& e = t.at(u32(index));
    // The count stops at its largest value, because one more step would carry out of its bits into
    // the rest of the word. The ids need just the difference between one and more.
    if ((e.word & ObjectTable::COUNT_MASK) != ObjectTable::COUNT_MASK) ++e.word;
    if (!body || (e.word & ObjectTable::WRITTEN)) return true;
  } else {
    index = t.add(object);
    if (index < 0) return false;  // ids beyond the table could not be read back
    t.at(u32(index)).word = 1;
    if (!body) return true;
  }
  // Owned objects nest one level each; the loader reads no deeper.
  if (depth > KxSerializer::XML_LEVEL_MAX) return false;
  // Marked before the properties are walked, so an object that comes to own itself through a chain
  // returns at the check above instead of recursing without end.
  t.at(u32(index)).word |= ObjectTable::WRITTEN;
  KxPropertyList list;
  object->registerProperties(&list);
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
    // The same filter stands in writeObject(). If the two differed, objects could be written whose
    // references had not been counted, and their ids would be missing.
    if (!KxSerializer::isSaved(e->getFlags(), mMode, true) || !KxSerializer::hasFileForm(e->getType())) continue;
    const u16 type = e->getType();
    const u32 n = elementCount(e);
    for (u32 i = 0; i < n; ++i) {
      e->setIndex(i);
      if (type == KX_PROP_PROPERTY || type == KX_PROP_PROPERTYLIST) {
        // A property value names its owner by table index, so the mention counts as a reference:
        // an owner met once as an object and once here reaches 2 and is given the id that classid
        // points to.
        if (KxObject* owner = e->getProperty().getOwner(); owner && t.find(owner) >= 0) {
          ObjectTable::Entry& o = t.at(u32(t.find(owner)));
          if ((o.word & ObjectTable::COUNT_MASK) != ObjectTable::COUNT_MASK) ++o.word;
        }
      } else if (type == KX_PROP_CLASS || type == KX_PROP_CLASSREF) {
        // An entry flagged KX_PROP_REFERENCE passes body as false: its object is counted but not
        // entered, which leaves the properties to whichever entry owns it.
        if (!count(e->getClass(), !(e->getFlags() & KX_PROP_REFERENCE), depth + 1)) return false;
      }
    }
  }
  return true;
}

// Fills the element the caller has already opened: first type and id as attributes, then the
// properties as children. body is false for a mere reference, which ends after the attributes.
bool cXmlObjectWriter::writeObject(KxObject* object, bool body, u32 level) {
  cXmlWriter* w = mpWriter;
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
  // The id is the object's table index. An object at index 5 that was reached twice gets "5" at
  // each place it appears; one reached once gets no id.
  if ((entry.word & ObjectTable::COUNT_MASK) >= 2) w->addAttribute("id", format("%u", u32(index)));
  // A reference leaves the mark unset, so an owner that comes later in the document still writes
  // the properties. A second owner finds the mark set and writes type and id alone.
  if ((entry.word & ObjectTable::WRITTEN) || !body) return true;
  // Set ahead of the children, so a cycle back to this object writes a short element and stops.
  entry.word |= ObjectTable::WRITTEN;

  KxPropertyList list;
  object->registerProperties(&list);
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
    if (!KxSerializer::isSaved(e->getFlags(), mMode, true) || !KxSerializer::hasFileForm(e->getType())) continue;
    if (!e->isArray()) {
      e->setIndex(0);
      if (!writeElement(e, false, level)) return false;
      continue;
    }
    // An array takes a level of its own, so with the holder at level 3 the array's elements are at
    // 4 and an object among them at 5. count() adds no level for arrays, which is why the limit is
    // tested again here.
    if (level + 1 > KxSerializer::XML_LEVEL_MAX) return false;
    const u32 n = e->getArrayCount();
    w->startElement("array");
    w->addAttribute("name", e->getName() ? e->getName() : "");
    w->addAttribute("type", KxProperty::getTypeName(e->getType()));
    // An empty array still gets its element, with count "0" and no children.
    w->addAttribute("count", format("%u", n));
    for (u32 i = 0; i < n; ++i) {
      e->setIndex(i);
      // Elements inside an array go without a name; their order stands for the index.
      if (!writeElement(e, true, level + 1)) return false;
    }
    w->endElement();
  }
  return true;
}

// Writes one value as an element named by its type. The element is closed on failure as well, and
// the result is passed up to stop the walk.
bool cXmlObjectWriter::writeElement(KxProperty* e, bool inArray, u32 level) {
  cXmlWriter* w = mpWriter;
  const u16 type = e->getType();
  w->startElement(KxProperty::getTypeName(type));
  if (!inArray) w->addAttribute("name", e->getName() ? e->getName() : "");
  bool ok = true;
  if (type == KX_PROP_CLASS || type == KX_PROP_CLASSREF) {
    // The level is tested before writeObject() is called. At the last level an object entry fails
    // even when its value is null or a reference.
    ok = level + 1 <= KxSerializer::XML_LEVEL_MAX &&
         writeObject(e->getClass(), !(e->getFlags() & KX_PROP_REFERENCE), level + 1);
  } else {
    writeValue(e);
  }
  w->endElement();
  return ok;
}

// Turns one non-object value into attributes of the open element. The attribute names are the file
// format: renaming one makes existing documents unreadable for that type. Cases that know the type
// return directly, so the code after the switch is left to the custom types.
void cXmlObjectWriter::writeValue(KxProperty* e) {
  cXmlWriter* w = mpWriter;
  // With precise set, 20 decimals are written instead of 6: a stored 0.1 gives
  // "0.10000000149011611938" rather than "0.100000". Which form a type uses is fixed by its case
  // below.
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
    // The cast makes the argument match %llu whatever type u64 is built on; a mismatch in a
    // variadic call is undefined.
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
      // The attribute "r" holds the length, not the end: start 10 with length 5 is written as s
      // "10" and r "5". The u16 and float ranges do the same.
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
      // Reads 16 floats in a row from the first cell, so kMatrixNames has to list its names in
      // storage order, row by row.
      return floats(kMatrixNames, &m.m[0][0], 16, false);
    }
    case KX_PROP_VECTOR3:
    case KX_PROP_FLOAT3: {
      // Three-component types are read through the four-component getter, and w is dropped.
      const KxVector4 v = e->getVector4();
      const f32 f[3] = {v.x, v.y, v.z};
      static const char* const n[3] = {"x", "y", "z"};
      return floats(n, f, 3, false);
    }
    case KX_PROP_VECTOR4:
    case KX_PROP_FLOAT4:
    case KX_PROP_QUATERNION: {
      KxVector4 v = e->getVector4();
      // A quaternion has a getter of its own; its components replace the value read above so that
      // the three types share one set of names.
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
      // A property value is written as a description of where it points (owner, type, name and
      // index), not as a nested object.
      const KxProperty p = e->getProperty();
      KxObject* owner = p.getOwner();
      s32 classId = 0;
      // The owner's table index, the same number its id attribute shows. Without an owner classid
      // stays 0, which may also be a real index, so classname "null" has to be read along with it.
      if (owner) classId = mpObjects->find(owner);
      w->addAttribute("classname", owner && owner->getDTI()->getName() ? owner->getDTI()->getName() : "null");
      w->addAttribute("classid", format("%d", classId));
      w->addAttribute("ptype", format("%d", s32(p.getType())));
      w->addAttribute("pname", p.getName() ? p.getName() : "");
      w->addAttribute("index", format("%d", s32(p.getIndex())));
      return;
    }
    case KX_PROP_TIME: {
      // Zeroed first, so that a field getLocal() does not fill prints as 0 instead of stack
      // contents.
      NativeLocalTime t{};
      KxTime::getLocal(e->getTime(), &t);
      const s32 v[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
      static const char* const n[6] = {"year", "month", "day", "hour", "minute", "second"};
      return ints(n, v, 6);
    }
    case KX_PROP_FLOAT2:
    case KX_PROP_VECTOR2:
    case KX_PROP_POINTF: {
      // POINTF is lifted into a four-component vector with zeros, to share the output below with
      // the other two types.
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
      // A ray is copied into a line, as both are a start and a direction. They differ in the names
      // of the start: x0, y0, z0 for a line and x, y, z for a ray.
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
      // A cylinder is copied into a capsule since both have two end points and a radius. The
      // attributes are the same, so the element's type name is what tells them apart.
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
      // The extent goes first, then the 16 cells of the coordinate matrix, 19 attributes in all on
      // one element.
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
      // The eight points are interleaved as x, y pairs: point 3 lands in f[6] and f[7].
      // kCurveNames has to follow the same order.
      for (u32 i = 0; i < 8; ++i) f[i * 2] = h.x[i], f[i * 2 + 1] = h.y[i];
      return floats(kCurveNames, f, 16, false);
    }
    case KX_PROP_LINESEGMENT4:
    case KX_PROP_AABB4: {
      const KxVector4* rows = nullptr;
      KxLineSegment4 s;
      KxAABB4 b;
      // rows points into s or b, which is why both are declared outside the branches: they must
      // live until the copy below is done. Row 2 of the six fills f[8] to f[11].
      if (e->getType() == KX_PROP_LINESEGMENT4) s = e->getLineSegment4(), rows = s.row;
      else b = e->getAABB4(), rows = b.row;
      f32 f[24];
      for (u32 i = 0; i < 6; ++i) f[i * 4] = rows[i].x, f[i * 4 + 1] = rows[i].y, f[i * 4 + 2] = rows[i].z, f[i * 4 + 3] = rows[i].w;
      return floats(kRowNames, f, 24, true);
    }
    case KX_PROP_OSCILLATOR: {
      const KxOscillator o = e->getOscillator();
      // Several attribute names differ from the fields: mBase is default_value, mSpeed is
      // frequency and mOneShot is trigger_mode.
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
      // The kind decides how the value is read: 0 unsigned, 1 signed, 2 float. Another kind writes
      // its number alone, with no value attribute.
      w->addAttribute("type", format("%d", v.kind));
      if (v.kind == 0) w->addAttribute("value", format("%u", v.getU32()));
      if (v.kind == 1) w->addAttribute("value", format("%d", v.getS32()));
      if (v.kind == 2) w->addAttribute("value", format("%.20lf", f64(v.getF32())));
      return;
    }
    case KX_PROP_MATRIX33: {
      const KxMatrix m = e->getMatrix();
      // Taken from rows 0, 1 and 3 of the 4x4 matrix, first two columns; row 2 is left out and the
      // third column is written as the constants 0, 0, 1. So m20 and m21 come from m[3][0] and
      // m[3][1].
      const f32 f[9] = {m.m[0][0], m.m[0][1], 0, m.m[1][0], m.m[1][1], 0, m.m[3][0], m.m[3][1], 1};
      static const char* const n[9] = {"m00", "m01", "m02", "m10", "m11", "m12", "m20", "m21", "m22"};
      return floats(n, f, 9, false);
    }
    case KX_PROP_RECT3D_XZ: {
      const KxRect3DXZ r = e->getRect3DXZ();
      // Centre and size are computed from the stored rectangle. The centre's second component goes
      // out as centery, while r.y becomes height.
      const KxVector2 c = getRect3DXZCenter(r), size = getRect3DXZSize(r);
      const f32 f[5] = {c.x, c.y, size.x, size.y, r.y};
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
      // Centre and size are derived through the shape's own methods, which gives the same eight
      // attributes as RECT3D.
      const KxVector3 c = r.getCenter();
      const KxVector2 s = r.getSize();
      const f32 f[8] = {r.plane.nx, r.plane.ny, r.plane.nz, c.x, c.y, c.z, s.x, s.y};
      static const char* const n[8] = {"normalx", "normaly", "normalz", "centerx",
                                       "centery", "centerz", "sizex",   "sizey"};
      return floats(n, f, 8, true);
    }
    // The sign is turned round: a stored d of 5 is written as a dist of -5, so a reader has to
    // negate it again.
    case KX_PROP_PLANE_XZ: return w->addAttribute("dist", format("%.20lf", f64(-e->getPlaneXZ().d)));
    case KX_PROP_RAY_Y: {
      const KxRayY r = e->getRayY();
      const f32 f[4] = {r.x, r.y, r.z, r.dir};
      static const char* const n[4] = {"x", "y", "z", "diry"};
      return floats(n, f, 4, true);
    }
    default: break;
  }
  // Custom types describe themselves as name and value pairs through their registered handler.
  // With no handler, ctype is empty and no pairs follow.
  if (isCustom(e->getType())) {
    KxCustomPropertyHandler* handler = KxProperty::getCustomHandler(e->getType());
    w->addAttribute("ctype", handler ? handler->getTypeName() : "");
    // Zeroed, so a pair the handler leaves unfilled has a null name and is passed over below.
    KxPropertyTextPair pairs[KxSerializer::CUSTOM_TEXT_MAX] = {};
    const u32 n = handler ? handler->read(e, pairs, KxSerializer::CUSTOM_TEXT_MAX) : 0;
    // The second bound keeps the loop inside the array if the handler returns a larger number than
    // it was given room for.
    for (u32 i = 0; i < n && i < KxSerializer::CUSTOM_TEXT_MAX; ++i)
      if (pairs[i].name) w->addAttribute(pairs[i].name, pairs[i].value ? pairs[i].value : "");
  }
}
