#include "engine/effect/cEffectPayload.h"

#include <cstring>

const char* cEffectPayload::path(u64 offset) const {
  if (!mpData || offset >= mSize) return nullptr;
  const u64 room = mSize - offset < PATH_SIZE ? mSize - offset : PATH_SIZE;
  const void* end = std::memchr(mpData + offset, 0, size_t(room));
  return end ? reinterpret_cast<const char*>(mpData + offset) : nullptr;
}
