#pragma once
// A bounded view of an effect file's payload, or of a block, record or
// table inside it. Every reader of the effect files takes its fields through
// one: a field that does not lie wholly inside reads 0, a block or record
// whose offset is 0 or falls outside is empty, a track is handed to the
// evaluators with the bytes left so that one that does not fit is absent,
// and a path is only a path when its NUL lies inside its 64 bytes and the
// view. Nothing read this way can leave the payload.
#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/cResource.h"

class cEffectPayload {
 public:
  static constexpr u32 PATH_SIZE = cResource::PATH_SIZE;

  cEffectPayload() = default;
  cEffectPayload(const u8* data, u32 size) : mpData(size ? data : nullptr), mSize(data ? size : 0) {}

  const u8* data() const { return mpData; }
  u32 size() const { return mSize; }
  bool empty() const { return mSize == 0; }

  bool contains(u64 offset, u64 bytes) const { return mpData && kxInside(offset, bytes, mSize); }
  // The first byte at `offset` lies inside.
  bool startsInside(u64 offset) const { return offset < mSize; }
  // `bytes` bytes at `offset`, or null when they do not all lie inside.
  const u8* at(u64 offset, u64 bytes) const { return contains(offset, bytes) ? mpData + offset : nullptr; }

  u8 read8(u64 offset) const { return contains(offset, 1) ? mpData[offset] : 0; }
  u16 read16(u64 offset) const { return contains(offset, 2) ? kxRead16(mpData + offset) : 0; }
  u32 read32(u64 offset) const { return contains(offset, 4) ? kxRead32(mpData + offset) : 0; }
  u64 read64(u64 offset) const { return contains(offset, 8) ? kxRead64(mpData + offset) : 0; }
  f32 readF32(u64 offset) const { return contains(offset, 4) ? kxReadF32(mpData + offset) : 0.0f; }

  // What lies from `offset` to the end; empty for offset 0 (none) or outside.
  cEffectPayload block(u64 offset) const {
    return offset && offset < mSize ? cEffectPayload(mpData + offset, u32(mSize - offset)) : cEffectPayload();
  }
  // The same from any offset, 0 included.
  cEffectPayload from(u64 offset) const {
    return offset < mSize ? cEffectPayload(mpData + offset, u32(mSize - offset)) : cEffectPayload();
  }

  // A key-frame track at `offset`: its address and the bytes to the end of
  // the view, as the track evaluators take them; null and 0 outside.
  struct Track {
    const u8* data = nullptr;
    u32 size = 0;
  };
  Track track(u64 offset) const {
    return offset < mSize ? Track{mpData + offset, u32(mSize - offset)} : Track{};
  }

  // The first byte of the path field at `offset` is not NUL.
  bool hasPath(u64 offset) const { return read8(offset) != 0; }
  // The NUL-terminated path at `offset`, or null when its NUL is not inside
  // its 64 bytes and the view. An empty path is "".
  const char* path(u64 offset) const;

 private:
  const u8* mpData = nullptr;
  u32 mSize = 0;
};

// The effect files that resolve entries take their image the same way: one
// record per entry in a block of the file class, then the payload copied out
// of the file. False when a block cannot be had; what was taken stays set
// for the caller's clear.
template <class Record>
bool kxTakeEffectImage(const KxDTI& owner, u32 records, const u8* payload, u32 payloadSize, Record*& outRecords,
                       u32& outRecordNum, u8*& outPayload, u32& outPayloadSize) {
  if (records) {
    outRecords = static_cast<Record*>(kxClassBlockAlloc(owner, u64(records) * sizeof(Record)));
    if (!outRecords) return false;
    for (u32 i = 0; i < records; ++i) new (&outRecords[i]) Record();
    outRecordNum = records;
  }
  outPayload = static_cast<u8*>(kxClassBlockAlloc(owner, payloadSize, true));
  if (!outPayload) return false;
  std::memcpy(outPayload, payload, payloadSize);
  outPayloadSize = payloadSize;
  return true;
}

// Their load: the file read whole (`headerSize` bytes at least), refused unless
// `check` holds on it, then `owner` cleared and `take` given the image. The
// image is freed either way; a failed take leaves `owner` cleared.
template <class Owner, class Check, class Take>
bool kxLoadEffectFile(Owner* owner, KxStream* stream, u32 headerSize, Check check, Take take) {
  KxAllocator* temp = kxGetTemporaryAllocator();
  u32 size = 0;
  u8* file = cResource::readImage(stream, temp, &size, headerSize);
  if (!file) return false;
  if (!check(file, size)) {
    temp->free(file);
    return false;
  }
  owner->clear();
  const bool ok = take(file);
  temp->free(file);
  if (!ok) owner->clear();
  return ok;
}

// Their save: magic, version and payload size, the header words `header`
// writes, then the payload.
template <class Header>
bool kxSaveEffectFile(KxStream* stream, u32 magic, u32 version, const u8* payload, u32 payloadSize, Header header) {
  if (!payload || !stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(magic);
  w.writeU32(version);
  w.writeU32(payloadSize);
  header(w);
  w.write(payload, payloadSize);
  w.flush();
  return !w.isFailed();
}

// A resource of `type` or a kind of it through the manager, by path; null for
// no manager, no path or another kind (its reference dropped then).
cResource* kxEffectRequest(const KxDTI* type, const char* path, u32 flags);
// A held reference dropped, and the pointer with it.
template <class T>
void kxEffectRelease(T*& r) {
  if (r) static_cast<cResource*>(r)->release();
  r = nullptr;
}

// The files that are a header of four words {magic, version, payload size,
// a word of their own} and then the payload. Loading copies the payload into
// a block of the file's class once the header holds and the stated size lies
// in the file (`fits`, when given, may still refuse the size with the word);
// false leaves the out record untouched.
struct cEffectPayloadImage {
  static constexpr u32 HEADER_SIZE = 16;
  u8* payload = nullptr;
  u32 size = 0;
  u32 word = 0;
};
bool kxLoadEffectPayloadImage(const KxDTI& owner, KxStream* stream, u32 magic, u32 version,
                              bool (*fits)(u32 payloadSize, u32 word), cEffectPayloadImage* out);
bool kxSaveEffectPayloadImage(KxStream* stream, u32 magic, u32 version, const cEffectPayloadImage& image);
