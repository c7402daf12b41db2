#pragma once
// Writes binary files value by value through a buffer in front of a stream,
// with a table of object links: a reference written before its object's
// position is known is patched when the object is defined. Positions of links
// count from the base of the current scope.
//
// A save that cannot be written right (the stream took fewer bytes, the link
// table is full, scopes nest deeper than 63, a patch misses) marks the writer
// failed; callers check isFailed() before they keep what was written.
#include "engine/core/KxStream.h"

class KxDTI;

class KxStreamWriter {
 public:
  static constexpr u32 SCOPE_MAX = 64;  // the root and 63 pushed scopes

  KxStreamWriter(KxStream* stream, u32 capacity = 4096, u32 linkCapacity = 4096);
  // Flushes.
  virtual ~KxStreamWriter();
  KxStreamWriter(const KxStreamWriter&) = delete;
  KxStreamWriter& operator=(const KxStreamWriter&) = delete;

  virtual void writeU16(u16 value);                              // slot 2
  virtual void writeU32(u32 value);                              // slot 3
  virtual void writeU64(u64 value);                              // slot 4
  virtual void writeULong(u64 value) { writeU64(value); }        // slot 5, the same write
  virtual void writeS16(s16 value);                              // slot 6
  virtual void writeS32(s32 value);                              // slot 7
  virtual void writeS64(s64 value);                              // slot 8
  virtual void writeSLong(s64 value) { writeS64(value); }        // slot 9, the same write
  virtual void writeF32(f32 value);                              // slot 10
  virtual void writeF64(f64 value);                              // slot 11
  virtual u32 write(const void* buffer, u32 size);               // slot 12
  // Letters over consecutive data, count times: B byte, W u16, D u32, Q u64,
  // L a link to the pointer in the data; '{' skips to '}' and writes a u32.
  virtual void pack(const void* data, const char* format, u32 count);  // slot 13
  virtual void flush();                                          // slot 14
  virtual u32 getPosition() const;                               // slot 15
  virtual u32 seek(s32 offset, u32 origin);                      // slot 16
  // The object is written here; patches the references already written to it.
  virtual bool defineLink(const void* object);                  // slot 17
  // A 64-bit reference: the object's position, or 0 patched when it is defined.
  virtual void writeLink(const void* object);                   // slot 18
  virtual u32 getSize() const;                                   // slot 19
  // Store a value at an offset of the buffered bytes.
  virtual void patchU32(u32 offset, u32 value);                  // slot 20
  virtual void patchU64(u32 offset, u64 value);                  // slot 21

  u32 writeString(const char* text);
  // The class id of a record (0 for none) as a u32.
  bool writeDTI(const KxDTI* record);
  bool pushScope();
  void popScope();

  bool isFailed() const { return mFailed; }
  u32 getDepth() const { return mDepth; }
  KxStream* getStream() const { return mpStream; }

 private:
  struct Scope {
    u32 first, end, base;
  };
  struct Link {
    const void* object;
    u32 position;  // top bit: a placeholder at this absolute position
  };
  static constexpr u32 PLACEHOLDER = 0x80000000u;

  template <class T>
  void put(T value);

  KxStream* mpStream;
  u8* mpBuffer;
  u32 mPosition;
  u32 mCapacity;
  Scope mScope[SCOPE_MAX];
  u32 mDepth;
  Link* mpLink;
  u32 mLinkCapacity;
  bool mFailed;
};
