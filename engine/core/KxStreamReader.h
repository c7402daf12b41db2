#pragma once
// Reads binary files value by value through a buffer in front of a stream.
// Values are little-endian, in the machine's own representation. A read that
// runs past the end of the stream returns 0 and consumes nothing; block and
// string reads return the count they delivered.
#include "engine/core/KxMath.h"
#include "engine/core/KxStream.h"

class KxDTI;

class KxStreamReader {
 public:
  KxStreamReader(KxStream* stream, u32 capacity = 4096);
  // Puts the stream back on the first byte not consumed.
  virtual ~KxStreamReader();
  KxStreamReader(const KxStreamReader&) = delete;
  KxStreamReader& operator=(const KxStreamReader&) = delete;

  virtual u16 readU16();                     // slot 2
  virtual u32 readU32();                     // slot 3
  virtual u64 readU64();                     // slot 4
  virtual u64 readULong() { return readU64(); }  // slot 5, the same read
  virtual s16 readS16();                     // slot 6
  virtual s32 readS32();                     // slot 7
  virtual s64 readS64();                     // slot 8
  virtual s64 readSLong() { return readS64(); }  // slot 9, the same read
  virtual f32 readF32();                     // slot 10
  virtual f64 readF64();                     // slot 11
  // The float groups: the zero vector when the stream ends first.
  virtual KxVector2 readFloat2();            // slot 12
  virtual KxVector3 readFloat3();            // slot 13
  virtual KxVector4 readFloat4();            // slot 14
  virtual u32 read(void* buffer, u32 size);  // slot 15

  // Reads exactly `size` bytes, however few the stream gives a call; false
  // when it ends first.
  bool readAll(void* buffer, u64 size);
  // Keeps the unconsumed bytes and tops the buffer up; false when it is empty.
  bool fill();
  // True when the next `size` bytes are there (topping the buffer up as
  // needed); consumes nothing. Readers of fixed values that must tell a short
  // stream from stored zeros ask this first.
  bool hasBytes(u32 size);
  // A u32 class id and its registry record: null for 0 or an unknown id.
  const KxDTI* readDTI();
  // The same, but null unless the record can make an object of `base`: a
  // concrete class under it with a factory. Ids read from data go this way.
  const KxDTI* readDTI(const KxDTI& base);
  // Reads up to and including a NUL, storing at most size - 1 characters and
  // always a NUL; returns the characters stored.
  u32 readString(char* buffer, u32 size);
  // The stream position of the next unconsumed byte.
  u32 getPosition() const;
  void skip(u32 count);
  u32 seek(s32 offset, u32 origin);
  void flush();

  u32 getBuffered() const { return mEnd - mPosition; }
  KxStream* getStream() const { return mpStream; }

 private:
  // The next n bytes, or null (nothing consumed) when the stream ends first.
  const u8* take(u32 n);

  KxStream* mpStream;
  u8* mpBuffer;
  u32 mPosition;
  u32 mEnd;
  u32 mCapacity;
};
