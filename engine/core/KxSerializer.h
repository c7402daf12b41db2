#pragma once
// The object serializer: writes graphs of registered objects through their
// property lists to object files and reads them back, in the binary form
// "XFS" and in the XML form (cXmlObjectWriter and cXmlObjectLoader hold
// the XML half).
//
// Readers treat every file as hostile: a file is checked whole before any
// object is created or changed, so a corrupt file gives null and leaves the
// caller's object as it was.
//
// XFS, little-endian: a 24-byte header (magic "XFS\0", format version 15,
// data version, object count, 0, class count, class-table block size); the
// class-table block (a 64-bit offset per class, then per class its 64-bit id,
// property count, 4 zero bytes and one 80-byte descriptor per property: name
// offset, type word, zeros; then the name pool padded to 4); then the root as
// an object reference with its body. A reference is a u32: bit 0 a body
// follows, bits 1-15 the class index (0x7fff none), bits 16-31 the object
// index. A body is its 64-bit size (counting the size field) and, per
// descriptor, an element count and the values.
#include "engine/core/KxObject.h"

class KxProperty;
class KxPropertyList;
class KxStream;
class KxStreamReader;
class KxStreamWriter;
class cXmlObjectLoader;
class cXmlObjectWriter;
namespace kxserial {
class ProbeSet;
}

class KxSerializer {
 public:
  static constexpr u32 MAGIC = 0x00534658;  // "XFS\0"
  static constexpr u16 FORMAT_VERSION = 15;
  static constexpr u32 HEADER_SIZE = 24;
  static constexpr u32 CLASS_ENTRY_SIZE = 16;
  static constexpr u32 DESCRIPTOR_SIZE = 80;
  static constexpr u32 CLASS_MAX = 4096;
  static constexpr u32 OBJECT_MAX = 65536;   // object indexes have 16 bits
  static constexpr u32 PROPERTY_MAX = 0x7fff;
  static constexpr u32 NAME_POOL_SIZE = 1 << 20;
  static constexpr u32 BODY_DEPTH_MAX = 63;  // the stream writer's scopes above its root
  static constexpr u32 NO_CLASS = 0x7fff;
  static constexpr u32 NULL_REFERENCE = 0xfffe;
  static constexpr u32 CUSTOM_TEXT_MAX = 4;
  static constexpr u32 STRING_MAX = 511;         // characters kept of a text value
  static constexpr u32 CUSTOM_STRING_MAX = 127;  // of a custom value text
  static constexpr u32 XML_LEVEL_MAX = 509;      // nested object and array elements

  // Modes select the entries by their flags.
  enum : u32 {
    MODE_NORMAL = 0,  // leaves out configuration-only entries
    MODE_CONFIG = 1,  // only configuration entries
    MODE_NO_REFERENCES = 2,  // XML reading: leaves reference entries untouched
    MODE_ALL = 3,  // every entry that flags 0x0002 and 0x2000 do not leave out
  };

  // The capacity of the object table for writing and for XML; it grows when full.
  explicit KxSerializer(u32 capacity = OBJECT_MAX);
  ~KxSerializer();
  KxSerializer(const KxSerializer&) = delete;
  KxSerializer& operator=(const KxSerializer&) = delete;

  // ---- binary form ----
  // False without a root, when the stream is not writable or when the graph
  // cannot be written whole (too many classes or objects, bodies nested
  // deeper than 63, a short write). With a class record, that class names the root in the file.
  bool saveXfs(KxStream* stream, u16 version, KxObject* root, u32 mode, const KxDTI* rootClass);
  bool writeXfs(KxStreamWriter* writer, u16 version, KxObject* root, u32 mode, const KxDTI* rootClass);
  // Fills `root` in place (the file's root must be of its class or a base of
  // it), or creates the root from the file, then only when its class derives
  // from `base` (any class without one). Null on any fault in the file,
  // such as an object of a class that the field given it cannot hold.
  KxObject* loadXfs(KxStream* stream, u16 version, KxObject* root, const KxDTI* base = nullptr);
  KxObject* readXfs(KxStreamReader* reader, u16 version, KxObject* root, const KxDTI* base = nullptr);

  // ---- XML form ----
  // raw 0 converts Shift-JIS text to UTF-8 on the way out and in.
  bool saveXml(KxStream* stream, const char* rootName, KxObject* root, u32 mode, u32 raw);
  KxObject* loadXml(KxStream* stream, const char* rootName, KxObject* root, u32 mode, u32 raw,
                    const KxDTI* base = nullptr);

  // Whether a mode writes an entry with these flags (the XML form keeps 0x2000 entries).
  static bool isSaved(u16 flags, u32 mode, bool xml);
  // Whether XML reading in this mode ignores an element of an entry with these flags.
  static bool isIgnoredOnXmlRead(u16 flags, u32 mode);
  // Types that have a value in object files (both forms have the same set).
  static bool hasFileForm(u32 type);
  // Bytes of one element of a fixed-size type in the binary form; 0 for the
  // others (objects, texts, entries, custom values, no value).
  static u32 getFixedSize(u32 type);

 private:
  friend class cXmlObjectLoader;
  friend class cXmlObjectWriter;
  struct ObjectTable;
  struct WriteState;
  struct ReadState;
  struct Cursor;
  struct ReadClass;
  struct ReadDescriptor;

  // ---- writing XFS ----
  bool collectClasses(KxObject* root, const KxDTI* rootClass);
  bool addClass(u32 id, KxObject* object);
  bool addName(const char* name, u32* offset);
  u32 findClassIndex(u32 id) const;
  bool writeObject(KxObject* object, bool body, const KxDTI* rootClass);
  bool writeBody(KxObject* object, u32 classIndex);
  bool writeElement(KxProperty* entry);

  // ---- reading XFS ----
  bool readClassTable(const u8* block, u32 size);
  bool checkReference(Cursor& c, u32 depth);
  bool checkBody(Cursor& c, u32 classIndex, u32 depth);
  bool checkValues(Cursor& c, const ReadDescriptor& d, u32 count, u32 depth);
  KxObject* readObject(Cursor& c, KxObject* target, bool embedded, const KxDTI* base);
  void bindClass(ReadClass& cls, KxObject* object, KxPropertyList* list, KxProperty** bound);
  void readFieldProperty(Cursor& c, KxProperty* entry, const ReadDescriptor& d);
  void readAccessorProperty(Cursor& c, KxProperty* entry, const ReadDescriptor& d);
  void readElement(Cursor& c, KxProperty* entry, const ReadDescriptor& d);
  void readPropertyValue(Cursor& c, KxProperty* entry);
  void readCustom(Cursor& c, KxProperty* entry, u32 type);
  void skipProperty(Cursor& c, const ReadDescriptor& d, u32 count);

  // ---- reading XML (cXmlObjectLoader.cpp) ----
  // The object an element names: the one under its id, else a new instance
  // of the named class (a stand-in while checking). None of a class that does
  // not derive from `base`: `foreign` tells so.
  KxObject* createObject(const char* className, s32 id, const KxDTI* base, bool* foreign);
  // One pass of the loader over a whole document; the root, or null.
  KxObject* runXmlLoader(const u8* text, u32 size, u32 encoding, KxObject* root, u32 mode, const KxDTI* base);

  u32 mCapacity;
  u32 mMode = 0;
  ObjectTable* mpObjects = nullptr;
  WriteState* mpWrite = nullptr;
  ReadState* mpRead = nullptr;
  // Set while a file is checked before reading: reading then sets nothing.
  kxserial::ProbeSet* mpProbes = nullptr;
  KxStreamWriter* mpWriter = nullptr;
};
