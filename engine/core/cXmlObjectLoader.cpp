/*
 * Fills or creates a tree of objects from an XML document, in two or three passes over the same
 * bytes. loadXml reads the stream into memory and DocumentCheck verifies the structure. If the
 * document has classref elements, cXmlObjectLoader then runs once with probes to test classes, and
 * it runs a last time to set the values. The loader keeps a stack of levels, one for each open
 * class, classref or array element, and a level holds the property list or array that its child
 * elements set. The serializer's object table, new for each loader run, maps ids to objects for
 * later elements.
 */
#include "engine/core/cXmlObjectLoader.h"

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
    // The eleventh digit is refused before it is added, so v stays within 9999999999 and cannot
    // overflow. The text -12 gives -12, while an empty text, a lone minus and 12a fail and leave
    // out unwritten.
    if (*text < '0' || *text > '9' || digits >= 10) return false;
    v = v * 10 + (*text - '0');
  }
  *out = negative ? -v : v;
  return true;
}

// These elements have child elements and so take a level in the loader; the others carry their
// value in attributes alone.
bool isLevelElement(u16 type) { return type == KX_PROP_CLASS || type == KX_PROP_CLASSREF || type == KX_PROP_ARRAY; }

// Whether an object's class or one of its ancestors has this name.
bool isNamed(const KxObject* object, const char* name) {
  // The walk goes up through the parents, so a document may name a base class of the object.
  for (const KxDTI* r = object->getDTI(); r; r = r->getParent())
    if (r->getName() && std::strcmp(r->getName(), name) == 0) return true;
  return false;
}

// Checks a whole document before the loader sees it: one root element
// "class", elements paired as they open levels, at most the loader's levels,
// ids and owner numbers that index the object table, and array counts that
// the elements given or the object table bound.
class DocumentCheck : public cXmlHandler {
 public:
  explicit DocumentCheck(u32 capacity) : mCapacity(capacity) {}

  void startElement(const char* name, const Attribute* a, u32 n) override {
    const u16 type = KxProperty::getTypeByName(name);
    // mRootDone is set when the first root closes, so a second root is refused here.
    if (mDepth == 0 && (mRootDone || std::strcmp(name, "class") != 0)) return error("Invalid format.");
    if (mDepth >= cXmlWriter::DEPTH_MAX) return error("Too deep.");
    if (mDepth) ++mStack[mDepth - 1].children;
    const bool level = mDepth == 0 || isLevelElement(type);
    // mLevels counts only the open elements that take a loader level, while mDepth counts all open
    // elements; each has its own limit.
    if (level && ++mLevels > cXmlObjectLoader::LEVEL_COUNT) return error("Too deep.");
    s64 v;
    // With a capacity of 100, ids 0 to 99 pass while 100, -1 and 7x are refused. An element
    // without an id is accepted.
    if ((type == KX_PROP_CLASS || type == KX_PROP_CLASSREF) && hasAttribute("id", a, n) &&
        (!parseWhole(attribute("id", a, n), &v) || v < 0 || v >= mCapacity))
      return error("Invalid id.");
    // Unlike an id, an owner number may be -1, which setPropertyValue takes as no owner.
    if ((type == KX_PROP_PROPERTY || type == KX_PROP_PROPERTYLIST) && hasAttribute("classid", a, n) &&
        (!parseWhole(attribute("classid", a, n), &v) || v < -1 || v >= mCapacity))
      return error("Invalid classid.");
    // A missing count stays 0, and a given one must fit a u32, so the cast below keeps its value.
    s64 count = 0;
    if (mDepth && type == KX_PROP_ARRAY && hasAttribute("count", a, n) &&
        (!parseWhole(attribute("count", a, n), &count) || count < 0 || count > 0xffffffffll))
      return error("Invalid count.");
    // One classref anywhere is enough to make loadXml run the probing pass.
    mReferences = mReferences || type == KX_PROP_CLASSREF;
    mStack[mDepth] = {mDepth == 0 ? u16(KX_PROP_CLASS) : type, level, u32(count), 0};
    ++mDepth;
  }

  void endElement(const char* name) override {
    const u16 type = KxProperty::getTypeByName(name);
    if (mDepth == 0) return error("Unpaired end.");
    // The depth drops before the tests, so mDepth == 0 below means that the root itself is
    // closing.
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
  bool hasReferences() const { return mReferences; }

 private:
  struct Open {
    u16 type;
    bool level;
    // The declared length of an array, 0 for other elements. With 3 children, a count of 5000 is
    // refused at a capacity of 1000 but accepted at 5000.
    u32 count;
    u32 children;
  };
  Open mStack[cXmlWriter::DEPTH_MAX];
  u32 mDepth = 0;
  u32 mLevels = 0;
  u32 mCapacity;
  bool mRootDone = false;
  bool mReferences = false;  // a classref element
};

// The whole rest of a stream, in a buffer that grows as the data arrives.
bool readRest(KxStream* stream, TempArray<u8>* out) {
  constexpr u32 kChunk = 16 * 1024;
  for (;;) {
    const u32 at = out->size();
    if (at > 0xffffffffu - kChunk || !out->resize(at + kChunk)) return false;
    const u32 got = stream->read(out->data() + at, kChunk);
    // Cuts the buffer back to the bytes that arrived, so a short read leaves no gap: after 5000
    // bytes the next chunk starts at 5000. Only a read of 0 bytes ends the loop.
    out->resize(at + got);
    if (got == 0) return true;
  }
}

}  // namespace

// ======================================================================
// Reading
// ======================================================================

KxObject* KxSerializer::createObject(const char* className, s32 id, const KxDTI* base, bool* foreign) {
  // Finds the object an element stands for, by id first and by class name after that. A known id
  // wins over the name, so elements with the same id share one object. The foreign flag tells a
  // class that does not fit base apart from an unknown or abstract one, as all of them give null.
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
  // Stored when the element opens, before its children are read, so they can already refer back to
  // it by id.
  if (id >= 0) t.put(u32(id), object);
  return object;
}

KxObject* KxSerializer::runXmlLoader(const u8* text, u32 size, u32 encoding, KxObject* root, u32 mode,
                                     const KxDTI* base) {
  // The table lives in this call only, so ids from the probing pass cannot reach the real one, and
  // mpObjects must be set back to null before returning.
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
  // Only a root created by this run is deleted: a given root is the caller's, and one met while
  // probing came from mpProbes.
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
  bool references;
  {
    // Each pass opens its own stream over the same bytes, so it starts at the beginning again.
    KxMemoryStream in(text.data(), text.size(), KxMemoryStream::READABLE);
    DocumentCheck check(mCapacity);
    cXmlReader reader(&in, encoding);
    if (!reader.parse(&check) || !check.hasRoot()) return nullptr;
    references = check.hasReferences();
  }
  // Whether every object the document puts into an object field is of the
  // field's class: the loader goes through it once setting nothing, with
  // stand-ins for the objects it would create. Only classref elements put one.
  if (references) {
    ProbeSet probes;
    // Setting mpProbes is also what turns isChecking on in the loader.
    mpProbes = &probes;
    const bool fits = runXmlLoader(text.data(), text.size(), encoding, root, mode, base) != nullptr;
    // Must be cleared before the set goes out of scope and before the run below, which would
    // otherwise set no values.
    mpProbes = nullptr;
    if (!fits) return nullptr;
  }
  return runXmlLoader(text.data(), text.size(), encoding, root, mode, base);
}

// mGivenRoot remembers that the caller passed a root, because mpRoot itself is cleared when its
// class does not match the document.
cXmlObjectLoader::cXmlObjectLoader(KxSerializer* serializer, KxObject* root, u32 mode, const KxDTI* base)
    : mpSerializer(serializer), mLevel(), mpRoot(root), mpBase(base), mMode(mode), mGivenRoot(root != nullptr) {}

cXmlObjectLoader::~cXmlObjectLoader() {}

bool cXmlObjectLoader::isChecking() const { return mpSerializer->mpProbes != nullptr; }

// The result -1 covers a missing, malformed or out-of-range id alike. Callers test for id >= 0
// before they touch the object table.
s32 cXmlObjectLoader::getId(const Attribute* a, u32 n) const {
  s64 v;
  if (!hasAttribute("id", a, n) || !parseWhole(getAttribute("id", a, n), &v)) return -1;
  return v >= 0 && v < mpSerializer->mCapacity ? s32(v) : -1;
}

// Pushes the level for an element that can have children. Callers give an object or an array, or
// neither for an element to be skipped; such an empty level sets nothing but keeps the stack in
// step with the end tags.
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

// Handles an element by where it stands. The first one becomes the root, one below a skipped
// element is skipped too, one inside an array is matched by position, and one inside an object is
// matched by type and name.
void cXmlObjectLoader::startElement(const char* name, const Attribute* a, u32 n) {
  const u16 type = KxProperty::getTypeByName(name);
  // A negative depth means no level is open. mRootSeen is needed because the depth becomes
  // negative again once the root has closed.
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
      // The document may name the root's own class or a base of it. On a mismatch the root level
      // holds no object, so the rest of the document sets nothing.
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
  // Skipped children that open a level still push an empty one, because endElement will pop one
  // for them.
  if (!l.hasObject) {
    if (opens) openLevel(nullptr, nullptr);
    return;
  }
  if (l.array) {
    KxProperty* e = l.array;
    // The counter advances for each child, even one that is then skipped for its type, so later
    // children keep their positions.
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
    // An array is looked up by the type of its elements, which its type attribute names, not by
    // the array type itself.
    const u16 elementType = KxProperty::getTypeByName(getAttribute("type", a, n));
    KxProperty* e = l.list.findProperty(elementType, getAttribute("name", a, n));
    if (!e || KxSerializer::isIgnoredOnXmlRead(e->getFlags(), mMode)) return openLevel(nullptr, nullptr);
    const u32 count = u32(decimal(getAttribute("count", a, n)));
    if (isChecking()) {
      // The array stays as it is; an accessor array would take the count.
      const u32 fixed = e->getArrayCount();
      // With a document count of 5, a plain field of 3 elements is probed for 3 and an accessor
      // for 5; with a count of 2, both are probed for 2.
      return openLevel(nullptr, e, e->isAccessor() || count < fixed ? count : fixed);
    }
    e->setArrayCount(count);
    // The limit is read back from the property, not taken from the document, so children are held
    // to the length the property reports.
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

// Applies one element to the property at its current index. Class and classref elements open a
// level for their children in either pass, while plain values are set in the real pass only.
void cXmlObjectLoader::setElement(KxProperty* e, u16 type, const Attribute* a, u32 n) {
  if (e->getType() != type) {
    // An element of another type than its array's sets nothing.
    if (isLevelElement(type)) openLevel(nullptr, nullptr);
    return;
  }
  switch (type) {
    case KX_PROP_CLASS: {
      // A class element fills an object that its owner already has, so nothing is created here.
      // Its id is recorded so that later elements can refer to it.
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
      // An object already in the field is filled in place if it or an ancestor has the named
      // class. Otherwise the id or the class name supplies one.
      if (object && isNamed(object, className)) {
        if (id >= 0) mpSerializer->mpObjects->put(u32(id), object);
      } else {
        object = mpSerializer->createObject(className, id, e->getFieldClass(), &foreign);
      }
      // An object of a class the field cannot hold refuses the document.
      if (foreign && isChecking()) return error("Invalid class.");
      // A foreign object leaves the field as it was, whereas an unknown or abstract class passes
      // null to it.
      if (!foreign && !isChecking()) e->setClass(object);
      return openLevel(object, nullptr);
    }
    default: break;
  }
  if (isChecking()) return;  // values are set by the second pass only
  if (type == KX_PROP_PROPERTY || type == KX_PROP_PROPERTYLIST) return setPropertyValue(e, a, n);
  setValue(e, type, a, n);
}

// Sets a field that refers to a property of some object. The classid finds the owner in the object
// table, ptype and pname find the property in the owner's list, and index picks an array element.
// The owner must have opened earlier in the document. If a lookup fails, the field keeps its
// value.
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

// Builds a value of the given type from the attributes. Scalars use the value attribute, compound
// types use one attribute per component, and a custom type goes to its handler after the switch.
// Narrow integers are cut by a cast, so 300 read into a u8 becomes 44.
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
      // The sum wraps as a u32. The text 12 gives 12; in -1 the minus sign counts as -3, so the
      // result is -29, stored as 4294967267.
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
      // A line's direction is brought to unit length, so (0, 0, 2) becomes (0, 0, 1); a ray keeps
      // the length it is given.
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
      // The values alternate x and y, so point 3 takes v[6] and v[7].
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
        // Comes after restart, so a loaded one-shot begins as finished whatever restart does to
        // the flag.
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
        // Copies the bit pattern, so a float 1 is stored as 0x3f800000 where kinds 0 and 1 store
        // plain 1.
        std::memcpy(&v.bits, &x, 4);
      }
      return e->setVariable(v);
    }
    case KX_PROP_MATRIX33:
      // Widens a 2D transform to 4x4: m20 and m21 go to the fourth row, and the third row and
      // column stay as in the identity.
      return e->setMatrix(KxMatrix(f("m00"), f("m01"), 0, 0, f("m10"), f("m11"), 0, 0, 0, 0, 1, 0, f("m20"),
                                   f("m21"), 0, 1));
    case KX_PROP_RECT3D_XZ: {
      // The attributes centery and sizey run along z here. Centre (10, 20) with size (4, 6) gives
      // half sizes 2 and 3 and corners (8, 17), (8, 23), (12, 17) and (12, 23).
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
    // The distance changes sign on the way in: a dist of 5 is held as -5.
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

// Pops the level its start element pushed; plain elements pushed none and are ignored. Closing the
// root takes mDepth from 0 to -1, which startElement reads as no open level.
void cXmlObjectLoader::endElement(const char* name) {
  if (!isLevelElement(KxProperty::getTypeByName(name)) || mDepth < 0) return;
  Level& l = mLevel[mDepth];
  l.list.clear();
  l.array = nullptr;
  l.hasObject = false;
  --mDepth;
}
