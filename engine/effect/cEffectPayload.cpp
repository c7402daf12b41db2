/*
 * Reads path strings out of an effect payload, requests the resources they name, and loads or
 * saves the payload behind its header. A loaded payload is copied into a block of the owner's
 * class, so it outlives the temporary file image.
 */
#include "engine/effect/cEffectPayload.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"

// The string must end inside both the payload and PATH_SIZE: with 10 bytes left, only those 10 are
// searched, and no terminator gives null.
const char* cEffectPayload::path(u64 offset) const {
  if (!mpData || offset >= mSize) return nullptr;
  const u64 room = mSize - offset < PATH_SIZE ? mSize - offset : PATH_SIZE;
  const void* end = std::memchr(mpData + offset, 0, size_t(room));
  return end ? reinterpret_cast<const char*>(mpData + offset) : nullptr;
}

cResource* kxEffectRequest(const KxDTI* type, const char* path, u32 flags) {
  sResource* manager = sResource::get();
  if (!manager || !path || !*path) return nullptr;
  cResource* r = manager->requestResource(type, path, flags);
  // A resource of another type is released here, since the caller gets null and could not release
  // it.
  if (r && !r->getDTI()->isKindOf(type)) {
    r->release();
    return nullptr;
  }
  return r;
}

// On success the caller takes over the payload block; on failure out is left untouched. The size
// test comes before the subtraction of H, which would otherwise wrap.
bool kxLoadEffectPayloadImage(const KxDTI& owner, KxStream* stream, u32 magic, u32 version,
                              bool (*fits)(u32 payloadSize, u32 word), cEffectPayloadImage* out) {
  constexpr u32 H = cEffectPayloadImage::HEADER_SIZE;
  KxAllocator* temp = kxGetTemporaryAllocator();
  u32 size = 0;
  u8* file = cResource::readImage(stream, temp, &size, H);
  if (!file) return false;
  bool ok = false;
  const u32 payloadSize = kxRead32(file + 8), word = kxRead32(file + 12);
  // The stated size must lie in the file: the copy reads exactly that much.
  if (size >= H && kxRead32(file) == magic && kxRead32(file + 4) == version && payloadSize != 0 &&
      payloadSize <= size - H && (!fits || fits(payloadSize, word))) {
    if (u8* payload = static_cast<u8*>(kxClassBlockAlloc(owner, payloadSize, true))) {
      std::memcpy(payload, file + H, payloadSize);
      *out = {payload, payloadSize, word};
      ok = true;
    }
  }
  temp->free(file);
  return ok;
}

bool kxSaveEffectPayloadImage(KxStream* stream, u32 magic, u32 version, const cEffectPayloadImage& image) {
  return kxSaveEffectFile(stream, magic, version, image.payload, image.size,
                          [&image](KxStreamWriter& w) { w.writeU32(image.word); });
}
