#include "engine/core/KxSerializer.h"

#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializerTables.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

using namespace kxserial;

// ---- selection and type forms ----

bool KxSerializer::isSaved(u16 flags, u32 mode, bool xml) {
  if (flags & KX_PROP_NO_SAVE) return false;
  if (!xml && (flags & KX_PROP_NO_FILE)) return false;
  if (mode == MODE_NORMAL) return (flags & (KX_PROP_CONFIG | KX_PROP_CONFIG_ALSO)) != KX_PROP_CONFIG;
  if (mode == MODE_CONFIG) return (flags & KX_PROP_CONFIG) != 0;
  return true;
}

bool KxSerializer::isIgnoredOnXmlRead(u16 flags, u32 mode) {
  switch (mode) {
    case MODE_NORMAL: return (flags & (KX_PROP_CONFIG | KX_PROP_CONFIG_ALSO)) == KX_PROP_CONFIG;
    case MODE_CONFIG: return !(flags & KX_PROP_CONFIG);
    case MODE_NO_REFERENCES: return (flags & KX_PROP_REFERENCE) != 0;
    default: return false;
  }
}

u32 KxSerializer::getFixedSize(u32 type) { return fixedSize(type); }

bool KxSerializer::hasFileForm(u32 type) {
  switch (type) {
    case KX_PROP_CLASS: case KX_PROP_CLASSREF: case KX_PROP_STRING: case KX_PROP_CSTRING:
    case KX_PROP_PROPERTY: case KX_PROP_PROPERTYLIST: return true;
    default: return isCustom(type) || fixedSize(type) != 0;
  }
}

// ---- the serializer ----

KxSerializer::KxSerializer(u32 capacity) : mCapacity(capacity ? capacity : 1) {}

KxSerializer::~KxSerializer() {}

// ======================================================================
// Writing XFS
// ======================================================================

struct KxSerializer::WriteState {
  struct Class {
    u32 id;
    u32 first;  // first descriptor
    u32 count;
  };
  struct Descriptor {
    u32 name;  // pool offset
    u32 typeWord;
  };
  TempArray<Class> classes;
  TempArray<Descriptor> descriptors;
  KeyMap classIndex;  // class id -> index
  NamePool names;
};

bool KxSerializer::saveXfs(KxStream* stream, u16 version, KxObject* root, u32 mode, const KxDTI* rootClass) {
  if (!stream || !root || !stream->isWritable()) return false;
  KxStreamWriter writer(stream, 4096, 4096);
  const bool ok = writeXfs(&writer, version, root, mode, rootClass);
  writer.flush();
  return ok && !writer.isFailed();
}

bool KxSerializer::writeXfs(KxStreamWriter* writer, u16 version, KxObject* root, u32 mode,
                            const KxDTI* rootClass) {
  // A file without a root would be one that no reader takes.
  if (!writer || !root || !writer->getStream() || !writer->getStream()->isWritable()) return false;
  ObjectTable objects(mCapacity, OBJECT_MAX);
  WriteState state;
  if (!state.names.init(NAME_POOL_SIZE)) return false;
  mpObjects = &objects;
  mpWrite = &state;
  mpWriter = writer;
  mMode = mode;

  bool ok = collectClasses(root, rootClass);
  // The pre-pass only served to find the classes.
  objects.clear();

  const u32 classCount = state.classes.size();
  const u64 table = u64(classCount) * (8 + CLASS_ENTRY_SIZE) + u64(state.descriptors.size()) * DESCRIPTOR_SIZE;
  const u32 poolSize = (state.names.size() + 3) & ~3u;
  ok = ok && table + poolSize <= 0x7fffffffu;  // offsets and sizes must fit the stream
  if (ok) {
    const u32 tableSize = u32(table);
    const u32 headerAt = writer->getPosition();
    writer->writeU32(MAGIC);
    writer->writeU16(FORMAT_VERSION);
    writer->writeU16(version);
    writer->writeU32(0);  // object count, patched at the end
    writer->writeU32(0);
    writer->writeU32(classCount);
    writer->writeU32(tableSize + poolSize);

    // Offsets in the block count from its first byte.
    ok = writer->pushScope();
    if (ok) {
      for (u32 i = 0; i < classCount; ++i) writer->writeLink(&state.classes[i]);
      for (u32 i = 0; i < classCount; ++i) {
        const WriteState::Class& c = state.classes[i];
        ok = writer->defineLink(&state.classes[i]) && ok;
        writer->writeU64(c.id);
        writer->writeU32(c.count);
        writer->writeU32(0);
        static const u8 kZero[64] = {};
        for (u32 k = 0; k < c.count; ++k) {
          const WriteState::Descriptor& d = state.descriptors[c.first + k];
          writer->writeU64(u64(d.name) + tableSize);
          writer->writeU32(d.typeWord);
          writer->writeU32(0);
          writer->write(kZero, sizeof kZero);
        }
      }
      writer->write(state.names.data(), poolSize);
      writer->popScope();
    }
    ok = ok && writeObject(root, true, rootClass);

    // The header's object count: everything referenced while writing.
    const u32 end = writer->getPosition();
    if (u32(writer->seek(s32(headerAt + 8), KxStream::ORIGIN_BEGIN)) != headerAt + 8) ok = false;
    writer->writeU32(objects.size());
    if (u32(writer->seek(s32(end), KxStream::ORIGIN_BEGIN)) != end) ok = false;
  }
  mpObjects = nullptr;
  mpWrite = nullptr;
  mpWriter = nullptr;
  return ok && !writer->isFailed();
}

u32 KxSerializer::findClassIndex(u32 id) const {
  const u32* index = mpWrite->classIndex.find(id);
  return index ? *index : NO_CLASS;
}

bool KxSerializer::addName(const char* name, u32* offset) { return mpWrite->names.add(name ? name : "", offset); }

bool KxSerializer::addClass(u32 id, KxObject* object) {
  WriteState& s = *mpWrite;
  if (s.classes.size() >= CLASS_MAX) return false;
  WriteState::Class c{id, s.descriptors.size(), 0};
  KxPropertyList list;
  object->registerProperties(&list);
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
    if (!isWritten(e, mMode)) continue;
    if (c.count >= PROPERTY_MAX) return false;
    WriteState::Descriptor d;
    if (!addName(e->getName(), &d.name)) return false;
    d.typeWord = (e->getType() & 0xffu) | (u32(e->getFlags() & 0xff) << 8) |
                 ((KxProperty::getTypeSize(e->getType()) & 0x7fffu) << 16);
    if (!s.descriptors.push(d)) return false;
    ++c.count;
  }
  return s.classes.push(c) && s.classIndex.insert(id, s.classes.size() - 1);
}

bool KxSerializer::collectClasses(KxObject* root, const KxDTI* rootClass) {
  // Depth first in property order, as a recursion would visit; an explicit
  // stack so that long chains of references cannot exhaust the call stack.
  TempArray<KxObject*> stack;
  TempArray<KxObject*> children;
  if (!stack.push(root)) return false;
  bool first = true;
  while (stack.size()) {
    KxObject* object = stack.pop();
    const bool isRoot = first;
    first = false;
    if (!object || mpObjects->find(object) >= 0) continue;
    if (mpObjects->add(object) < 0) return false;  // more objects than references can tell apart
    const KxDTI* record = isRoot && rootClass ? rootClass : object->getDTI();
    if (findClassIndex(record->getId()) == NO_CLASS && !addClass(record->getId(), object)) return false;

    children.clear();
    KxPropertyList list;
    object->registerProperties(&list);
    for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
      if (!isWritten(e, mMode) || (e->getType() != KX_PROP_CLASS && e->getType() != KX_PROP_CLASSREF)) continue;
      const u32 n = elementCount(e);
      for (u32 i = 0; i < n; ++i) {
        e->setIndex(i);
        if (KxObject* child = e->getClass(); child && !children.push(child)) return false;
      }
    }
    for (u32 i = children.size(); i-- > 0;)
      if (!stack.push(children[i])) return false;
  }
  return true;
}

bool KxSerializer::writeObject(KxObject* object, bool body, const KxDTI* rootClass) {
  KxStreamWriter* w = mpWriter;
  if (!object) {
    w->writeU32(NULL_REFERENCE);
    return true;
  }
  const u32 classIndex = rootClass ? 0 : findClassIndex(object->getDTI()->getId());
  if (classIndex == NO_CLASS) return false;  // every object written was collected
  s32 index = mpObjects->find(object);
  bool needBody = body;
  if (index >= 0) {
    needBody = body && !(mpObjects->at(u32(index)).word & ObjectTable::WRITTEN);
  } else {
    index = mpObjects->add(object);
    if (index < 0) return false;
  }
  w->writeU32((u32(index) << 16) | (classIndex << 1) | (needBody ? 1u : 0u));
  if (!needBody) return true;

  // The body's size is the link's value: the distance from the size field.
  if (!w->pushScope()) return false;  // nested deeper than the writer's scopes
  w->writeLink(object);
  mpObjects->at(u32(index)).word |= ObjectTable::WRITTEN;
  const bool ok = writeBody(object, classIndex);
  const bool defined = w->defineLink(object);
  w->popScope();
  return ok && defined;
}

bool KxSerializer::writeBody(KxObject* object, u32 classIndex) {
  const WriteState::Class& c = mpWrite->classes[classIndex];
  KxPropertyList list;
  object->registerProperties(&list);
  u32 k = 0;
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) {
    if (!isWritten(e, mMode)) continue;
    // The body must follow its class entry, or the file would be misread.
    if (k >= c.count) return false;
    const WriteState::Descriptor& d = mpWrite->descriptors[c.first + k++];
    if ((d.typeWord & 0xff) != (e->getType() & 0xffu) ||
        std::strcmp(mpWrite->names.at(d.name), e->getName() ? e->getName() : "") != 0)
      return false;
    const u32 n = elementCount(e);
    mpWriter->writeU32(n);
    for (u32 i = 0; i < n; ++i) {
      e->setIndex(i);
      if (!writeElement(e)) return false;
    }
  }
  return k == c.count;
}

bool KxSerializer::writeElement(KxProperty* e) {
  KxStreamWriter* w = mpWriter;
  const u16 type = e->getType();
  switch (type) {
    case KX_PROP_CLASS:
    case KX_PROP_CLASSREF: return writeObject(e->getClass(), !(e->getFlags() & KX_PROP_REFERENCE), nullptr);
    case KX_PROP_STRING:
    case KX_PROP_CSTRING: w->writeString(e->getString()); return true;
    case KX_PROP_PROPERTY:
    case KX_PROP_PROPERTYLIST: {
      const KxProperty value = e->getProperty();
      u32 word = NULL_REFERENCE;
      if (KxObject* owner = value.getOwner()) {
        const s32 index = mpObjects->find(owner);
        word = (u32(index < 0 ? 0xffff : index) << 16) | ((findClassIndex(owner->getDTI()->getId()) << 1) & 0xfffe);
      }
      w->writeU32(word);
      const u8 code = u8(value.getType());
      w->write(&code, 1);
      w->writeString(value.getName() ? value.getName() : "");
      return true;
    }
    default: break;
  }
  if (isCustom(type)) {
    KxPropertyTextPair pairs[CUSTOM_TEXT_MAX] = {};
    KxCustomPropertyHandler* handler = KxProperty::getCustomHandler(type);
    u32 n = handler ? handler->read(e, pairs, CUSTOM_TEXT_MAX) : 0;
    if (n > CUSTOM_TEXT_MAX) n = CUSTOM_TEXT_MAX;
    const u8 count = u8(n);
    w->write(&count, 1);
    for (u32 i = 0; i < n; ++i) w->writeString(pairs[i].value ? pairs[i].value : "");
    return true;
  }
  u8 bytes[VALUE_MAX];
  const u32 size = encodeValue(e, bytes);
  if (size) w->write(bytes, size);
  return true;
}

// ======================================================================
// Reading XFS
// ======================================================================

struct KxSerializer::ReadDescriptor {
  const char* name;
  u32 size;      // the recorded type size
  u32 position;  // where the live entry was found, for the class bound last
  u8 type;
  u8 flags;
};

struct KxSerializer::ReadClass {
  const KxDTI* record;
  ReadDescriptor* descriptors;
  u32 count;
  const KxDTI* bound;  // the live class the positions belong to
};

struct KxSerializer::ReadState {
  struct Entry {
    KxObject* object;
    u32 state;
  };
  enum : u32 {
    BODY_OPEN = 1,  // its body is being checked
    BODY_DONE = 2,
  };
  TempArray<u8> block;
  TempArray<u8> body;
  TempArray<ReadClass> classes;
  TempArray<ReadDescriptor> descriptors;
  TempArray<Entry> objects;
  u32 classCount = 0;
  u32 objectCount = 0;
  bool references = false;  // some class has an object property (class or classref)
  bool foreign = false;     // an object field was given an object of another class
};

struct KxSerializer::Cursor {
  const u8* p;
  const u8* end;

  u64 remaining() const { return u64(end - p); }
  bool has(u64 n) const { return remaining() >= n; }
  const u8* take(u64 n) {
    if (!has(n)) {
      p = end;
      return nullptr;
    }
    const u8* at = p;
    p += n;
    return at;
  }
  template <class T>
  T get() {
    T v{};
    if (const u8* at = take(sizeof v)) std::memcpy(&v, at, sizeof v);
    return v;
  }
  // A terminated text; false (and the cursor at the end) without its NUL.
  bool skipString() {
    const void* nul = std::memchr(p, 0, remaining());
    if (!nul) {
      p = end;
      return false;
    }
    p = static_cast<const u8*>(nul) + 1;
    return true;
  }
  // Keeps at most size - 1 characters; the rest of the text is consumed.
  void string(char* out, u32 size) {
    const u8* start = p;
    const bool terminated = skipString();
    u64 length = u64(p - start) - (terminated ? 1 : 0);
    if (length > size - 1) length = size - 1;
    std::memcpy(out, start, length);
    out[length] = '\0';
  }
};

namespace {
// Appends n bytes to a buffer that grows only as the data arrives, so that a
// size in a corrupt file never reserves more memory than the stream holds.
bool readAppend(KxStreamReader* reader, TempArray<u8>* out, u64 n) {
  if (n > 0xffffffffu - out->size()) return false;
  constexpr u32 kChunk = 64 * 1024;
  for (u64 left = n; left;) {
    const u32 want = u32(left < kChunk ? left : kChunk);
    const u32 at = out->size();
    if (!out->resize(at + want) || reader->read(out->data() + at, want) != want) return false;
    left -= want;
  }
  return true;
}

// A class id as the file gives it, or 0 when it cannot be one.
u32 fileClassId(u64 value) { return value <= 0x7fffffffu ? u32(value) : 0; }
}  // namespace

KxObject* KxSerializer::loadXfs(KxStream* stream, u16 version, KxObject* root, const KxDTI* base) {
  if (!stream || !stream->isReadable()) return nullptr;
  KxStreamReader reader(stream, 4096);
  return readXfs(&reader, version, root, base);
}

bool KxSerializer::readClassTable(const u8* block, u32 size) {
  ReadState& s = *mpRead;
  if (!s.classes.resize(s.classCount)) return false;
  // Two passes: the descriptor array must not move once classes point into it.
  u64 total = 0;
  for (u32 i = 0; i < s.classCount; ++i) {
    u64 offset;
    std::memcpy(&offset, block + u64(i) * 8, 8);
    if (offset > size || size - offset < CLASS_ENTRY_SIZE) return false;
    u32 count;
    std::memcpy(&count, block + offset + 8, 4);
    count &= PROPERTY_MAX;
    if ((size - offset - CLASS_ENTRY_SIZE) / DESCRIPTOR_SIZE < count) return false;
    total += count;
  }
  if (total > 0xffffffffu || !s.descriptors.resize(u32(total))) return false;
  u32 next = 0;
  for (u32 i = 0; i < s.classCount; ++i) {
    u64 offset, id;
    u32 count;
    std::memcpy(&offset, block + u64(i) * 8, 8);
    std::memcpy(&id, block + offset, 8);
    std::memcpy(&count, block + offset + 8, 4);
    count &= PROPERTY_MAX;
    // A class the program does not know refuses the whole file.
    const u32 classId = fileClassId(id);
    const KxDTI* record = classId ? KxDTI::findById(classId) : nullptr;
    if (!record) return false;
    ReadClass& c = s.classes[i];
    c = {record, s.descriptors.data() + next, count, nullptr};
    for (u32 k = 0; k < count; ++k) {
      const u8* at = block + offset + CLASS_ENTRY_SIZE + u64(k) * DESCRIPTOR_SIZE;
      u64 nameOffset;
      u32 word;
      std::memcpy(&nameOffset, at, 8);
      std::memcpy(&word, at + 8, 4);
      if (nameOffset >= size || !std::memchr(block + nameOffset, 0, size - nameOffset)) return false;
      c.descriptors[k] = {reinterpret_cast<const char*>(block + nameOffset), (word >> 16) & 0x7fff, 0,
                          u8(word), u8(word >> 8)};
      // An embedded object of another class refuses the file as a reference does.
      s.references = s.references || u8(word) == KX_PROP_CLASSREF || u8(word) == KX_PROP_CLASS;
    }
    next += count;
  }
  return true;
}

KxObject* KxSerializer::readXfs(KxStreamReader* reader, u16 version, KxObject* root, const KxDTI* base) {
  if (!reader || !reader->getStream() || !reader->getStream()->isReadable()) return nullptr;
  u8 header[HEADER_SIZE];
  if (reader->read(header, HEADER_SIZE) != HEADER_SIZE) return nullptr;
  u32 magic, objectCount, classCount, blockSize;
  u16 format, dataVersion;
  std::memcpy(&magic, header, 4);
  std::memcpy(&format, header + 4, 2);
  std::memcpy(&dataVersion, header + 6, 2);
  std::memcpy(&objectCount, header + 8, 4);
  std::memcpy(&classCount, header + 16, 4);
  std::memcpy(&blockSize, header + 20, 4);
  if (magic != MAGIC || format != FORMAT_VERSION || dataVersion != version) return nullptr;
  if (objectCount == 0 || objectCount > OBJECT_MAX) return nullptr;
  if (classCount == 0 || classCount > CLASS_MAX || blockSize / 8 < classCount) return nullptr;

  ReadState state;
  state.classCount = classCount;
  state.objectCount = objectCount;
  mpRead = &state;
  bool ok = readAppend(reader, &state.block, blockSize) && readClassTable(state.block.data(), blockSize) &&
            state.objects.resize(objectCount);

  // The root's reference and whole body, read into memory and checked before
  // anything is built or changed.
  TempArray<u8>& frame = state.body;
  u32 rootRef = 0;
  ok = ok && frame.resize(4) && reader->read(frame.data(), 4) == 4;
  if (ok) std::memcpy(&rootRef, frame.data(), 4);
  const u32 rootClass = (rootRef >> 1) & NO_CLASS;
  ok = ok && rootClass != NO_CLASS;
  if (ok && (rootRef & 1)) {
    u64 size = 0;
    ok = frame.resize(12) && reader->read(frame.data() + 4, 8) == 8;
    if (ok) std::memcpy(&size, frame.data() + 4, 8);
    ok = ok && size >= 8 && readAppend(reader, &frame, size - 8);
  }
  if (ok) {
    Cursor c{frame.data(), frame.data() + frame.size()};
    ok = checkReference(c, 0) && c.remaining() == 0;
  }
  if (ok) {
    const ReadClass& cls = state.classes[rootClass];
    // A given root is filled only from a root of its own class or a base.
    ok = root ? root->getDTI()->isKindOf(cls.record) : !base || cls.record->isKindOf(base);
  }
  // Whether every object the file puts into an object field is of the field's
  // class: a pass that reads as reading does, against the objects reading
  // fills, but sets nothing and stands in for the objects it would create.
  // Without object values there is nothing to check.
  const KxDTI* rootBase = root ? nullptr : base;
  if (ok && state.references) {
    ProbeSet probes;
    mpProbes = &probes;
    Cursor c{frame.data(), frame.data() + frame.size()};
    readObject(c, root, false, rootBase);
    mpProbes = nullptr;
    state.objects.clear();
    ok = !state.foreign && state.objects.resize(objectCount);
  }
  KxObject* result = nullptr;
  if (ok) {
    Cursor c{frame.data(), frame.data() + frame.size()};
    result = readObject(c, root, false, rootBase);
  }
  mpRead = nullptr;
  return result;
}

// ---- the check of a whole body before reading ----

bool KxSerializer::checkReference(Cursor& c, u32 depth) {
  ReadState& s = *mpRead;
  if (!c.has(4)) return false;
  const u32 ref = c.get<u32>();
  const u32 classIndex = (ref >> 1) & NO_CLASS;
  if (classIndex == NO_CLASS) return true;  // no object, and nothing follows
  const u32 index = ref >> 16;
  if (classIndex >= s.classCount || index >= s.objectCount) return false;
  if (!(ref & 1)) return true;
  // A second body for one object, or a body inside its own, is a cycle no writer makes.
  ReadState::Entry& e = s.objects[index];
  if (e.state || depth + 1 > BODY_DEPTH_MAX || !c.has(8)) return false;
  const u64 size = c.get<u64>();
  if (size < 8 || !c.has(size - 8)) return false;
  Cursor body{c.p, c.p + (size - 8)};
  c.p = body.end;
  e.state = ReadState::BODY_OPEN;
  if (!checkBody(body, classIndex, depth + 1) || body.remaining() != 0) return false;
  e.state = ReadState::BODY_DONE;
  return true;
}

bool KxSerializer::checkBody(Cursor& c, u32 classIndex, u32 depth) {
  const ReadClass& cls = mpRead->classes[classIndex];
  for (u32 k = 0; k < cls.count; ++k) {
    if (!c.has(4)) return false;
    const u32 count = c.get<u32>();
    if (!checkValues(c, cls.descriptors[k], count, depth)) return false;
  }
  return true;
}

bool KxSerializer::checkValues(Cursor& c, const ReadDescriptor& d, u32 count, u32 depth) {
  switch (d.type) {
    case KX_PROP_CLASS:
    case KX_PROP_CLASSREF:
      if (c.remaining() / 4 < count) return false;
      for (u32 i = 0; i < count; ++i)
        if (!checkReference(c, depth)) return false;
      return true;
    case KX_PROP_STRING:
    case KX_PROP_CSTRING:
      if (c.remaining() < count) return false;
      for (u32 i = 0; i < count; ++i)
        if (!c.skipString()) return false;
      return true;
    case KX_PROP_PROPERTY:
    case KX_PROP_PROPERTYLIST:
      if (c.remaining() / 6 < count) return false;
      for (u32 i = 0; i < count; ++i)
        if (!c.take(5) || !c.skipString()) return false;
      return true;
    case KX_PROP_OSCILLATOR: return c.remaining() / 64 >= count && c.take(u64(count) * 64);
    default: break;
  }
  if (isCustom(d.type)) {
    if (c.remaining() < count) return false;
    for (u32 i = 0; i < count; ++i) {
      if (!c.has(1)) return false;
      const u8 n = c.get<u8>();
      if (n > CUSTOM_TEXT_MAX) return false;
      for (u32 k = 0; k < n; ++k)
        if (!c.skipString()) return false;
    }
    return true;
  }
  const u64 bytes = u64(count) * d.size;
  return c.has(bytes) && (c.take(bytes) || bytes == 0);
}

// ---- building ----

KxObject* KxSerializer::readObject(Cursor& c, KxObject* target, bool embedded, const KxDTI* base) {
  ReadState& s = *mpRead;
  const u32 ref = c.get<u32>();
  const u32 classIndex = (ref >> 1) & NO_CLASS;
  if (classIndex == NO_CLASS) return nullptr;
  const u32 index = ref >> 16;
  if (classIndex >= s.classCount || index >= s.objectCount) return nullptr;  // checked before
  ReadClass& cls = s.classes[classIndex];
  ReadState::Entry& entry = s.objects[index];
  // Only objects of the base or derived from it go where one is asked for.
  const bool fits = !base || cls.record->isKindOf(base);
  if (!fits) s.foreign = true;
  if (!target && !embedded) target = entry.object;
  if (target) {
    if (!fits || !target->getDTI()->isKindOf(cls.record)) target = nullptr;
  } else if (!embedded && fits) {
    target = mpProbes ? mpProbes->get(cls.record) : cls.record->newInstance();
  }
  if (target) entry.object = target;

  if (ref & 1) {
    const u64 size = c.get<u64>();
    Cursor body{c.p, c.p + (c.has(size - 8) ? size - 8 : c.remaining())};
    c.p = body.end;
    if (target) {
      KxPropertyList list;
      target->registerProperties(&list);
      TempArray<KxProperty*> bound;
      if (!bound.resize(cls.count)) return target;  // out of memory: the object stays as made
      bindClass(cls, target, &list, bound.data());
      for (u32 k = 0; k < cls.count; ++k) {
        const ReadDescriptor& d = cls.descriptors[k];
        KxProperty* e = bound[k];
        if (!e) {
          skipProperty(body, d, body.get<u32>());
        } else if (e->isAccessor()) {
          readAccessorProperty(body, e, d);
        } else {
          readFieldProperty(body, e, d);
        }
      }
    }
  }
  return target;
}

void KxSerializer::bindClass(ReadClass& cls, KxObject* object, KxPropertyList* list, KxProperty** bound) {
  // Positions found for one live class serve every later object of it.
  TempArray<KxProperty*> entries;
  for (KxProperty* e = list->getFirst(); e; e = e->getNewer())
    if (!entries.push(e)) break;
  const bool same = cls.bound == object->getDTI();
  for (u32 k = 0; k < cls.count; ++k) {
    ReadDescriptor& d = cls.descriptors[k];
    KxProperty* e = nullptr;
    if (same && d.position < entries.size()) {
      KxProperty* p = entries[d.position];
      if ((p->getType() & 0xff) == d.type && std::strcmp(p->getName() ? p->getName() : "", d.name) == 0) e = p;
    }
    if (!e) {
      // The newest entry of that type and name, as a subclass's entry hides its base's.
      for (u32 i = entries.size(); i-- > 0;) {
        KxProperty* p = entries[i];
        if ((p->getType() & 0xff) == d.type && std::strcmp(p->getName() ? p->getName() : "", d.name) == 0) {
          e = p;
          d.position = i;
          break;
        }
      }
    }
    // Entries the writer never writes stay as they are, and so does a value
    // whose size in the file is not the running program's.
    if (e && (!isWritten(e, MODE_ALL) || d.size != (KxProperty::getTypeSize(e->getType()) & 0x7fff))) e = nullptr;
    bound[k] = e;
  }
  cls.bound = object->getDTI();
}

void KxSerializer::readFieldProperty(Cursor& c, KxProperty* e, const ReadDescriptor& d) {
  const u32 count = c.get<u32>();
  if (mpProbes && !isObject(d.type)) return skipProperty(c, d, count);  // checking sets no value
  const u32 capacity = e->isArray() ? e->getArrayCount() : 1;
  const u32 n = count < capacity ? count : capacity;
  const u32 size = fixedSize(d.type);
  if (n && isRawCopy(d.type)) {
    // One block for all elements of a fixed-size field.
    e->setIndex(0);
    if (void* field = e->getElementAddress()) {
      if (const u8* at = c.take(u64(n) * size)) std::memcpy(field, at, u64(n) * size);
    } else {
      c.take(u64(n) * size);
    }
  } else {
    for (u32 i = 0; i < n; ++i) {
      e->setIndex(i);
      if (d.type == KX_PROP_CLASS) {
        // An embedded object is read in place; a field without one skips it.
        // An object of another class is skipped, or refuses the file where
        // the owner demands its class.
        KxObject* element = e->getClass();
        if (element) readObject(c, element, true, e->getElementClass());
        else skipProperty(c, d, 1);
      } else if (d.type == KX_PROP_CSTRING) {
        // The field points at text it does not own: the text is not copied in.
        c.skipString();
      } else {
        readElement(c, e, d);
      }
    }
  }
  skipProperty(c, d, count - n);
}

void KxSerializer::readAccessorProperty(Cursor& c, KxProperty* e, const ReadDescriptor& d) {
  const u32 count = c.get<u32>();
  if (mpProbes && !isObject(d.type)) return skipProperty(c, d, count);
  // Checking leaves the array as it is and takes every element the file gives.
  if (e->isArray() && !mpProbes) e->setArrayCount(count);
  const u32 capacity = !e->isArray() ? 1 : mpProbes ? count : e->getArrayCount();
  const u32 n = count < capacity ? count : capacity;
  for (u32 i = 0; i < n; ++i) {
    e->setIndex(i);
    readElement(c, e, d);
  }
  skipProperty(c, d, count - n);
}

void KxSerializer::readElement(Cursor& c, KxProperty* e, const ReadDescriptor& d) {
  switch (d.type) {
    case KX_PROP_CLASS:
    case KX_PROP_CLASSREF: {
      // The result (null for a mismatch) takes the pointer's place.
      KxObject* object = readObject(c, currentObject(e, mpProbes), false, e->getFieldClass());
      if (!mpProbes) e->setClass(object);
      return;
    }
    case KX_PROP_STRING:
    case KX_PROP_CSTRING: {
      char text[STRING_MAX + 1];
      c.string(text, sizeof text);
      e->setString(KxString(text));
      return;
    }
    case KX_PROP_PROPERTY:
    case KX_PROP_PROPERTYLIST: return readPropertyValue(c, e);
    default: break;
  }
  if (isCustom(d.type)) return readCustom(c, e, d.type);
  if (const u8* at = c.take(fixedSize(d.type))) decodeValue(e, at);
}

void KxSerializer::readPropertyValue(Cursor& c, KxProperty* e) {
  const u32 word = c.get<u32>();
  const u8 type = c.get<u8>();
  char name[STRING_MAX + 1];
  c.string(name, sizeof name);
  if (((word >> 1) & NO_CLASS) == NO_CLASS) return;  // no owner
  KxObject* owner = (word >> 16) < mpRead->objectCount ? mpRead->objects[word >> 16].object : nullptr;
  if (!owner) return;
  KxPropertyList list;
  owner->registerProperties(&list);
  if (const KxProperty* found = list.findProperty(type, name)) e->setProperty(*found);
}

void KxSerializer::readCustom(Cursor& c, KxProperty* e, u32 type) {
  const u8 n = c.get<u8>();
  if (n > CUSTOM_TEXT_MAX) {
    for (u32 i = 0; i < n; ++i) c.skipString();
    return;
  }
  char texts[CUSTOM_TEXT_MAX][CUSTOM_STRING_MAX + 1];
  KxPropertyTextPair pairs[CUSTOM_TEXT_MAX] = {};
  for (u32 i = 0; i < n; ++i) c.string(texts[i], sizeof texts[i]);
  KxCustomPropertyHandler* handler = KxProperty::getCustomHandler(type);
  if (!handler) return;
  // The file keeps the values only; the handler names its pairs in the order it writes them.
  KxPropertyTextPair names[CUSTOM_TEXT_MAX] = {};
  const u32 named = handler->read(e, names, CUSTOM_TEXT_MAX);
  for (u32 i = 0; i < n; ++i) pairs[i] = {i < named && names[i].name ? names[i].name : "", texts[i]};
  handler->write(e, pairs, n);
}

void KxSerializer::skipProperty(Cursor& c, const ReadDescriptor& d, u32 count) {
  switch (d.type) {
    case KX_PROP_CLASS:
    case KX_PROP_CLASSREF:
      for (u32 i = 0; i < count && c.remaining(); ++i) {
        const u32 ref = c.get<u32>();
        if (((ref >> 1) & NO_CLASS) != NO_CLASS && (ref & 1)) {
          const u64 size = c.get<u64>();
          c.take(size >= 8 && c.has(size - 8) ? size - 8 : c.remaining());
        }
      }
      return;
    case KX_PROP_STRING:
    case KX_PROP_CSTRING:
      for (u32 i = 0; i < count && c.remaining(); ++i) c.skipString();
      return;
    case KX_PROP_PROPERTY:
    case KX_PROP_PROPERTYLIST:
      for (u32 i = 0; i < count && c.remaining(); ++i) {
        c.take(5);
        c.skipString();
      }
      return;
    case KX_PROP_OSCILLATOR: c.take(c.has(u64(count) * 64) ? u64(count) * 64 : c.remaining()); return;
    default: break;
  }
  if (isCustom(d.type)) {
    for (u32 i = 0; i < count && c.remaining(); ++i)
      for (u32 n = c.get<u8>(), k = 0; k < n; ++k) c.skipString();
    return;
  }
  const u64 bytes = u64(count) * d.size;
  c.take(c.has(bytes) ? bytes : c.remaining());
}
