/*
 * Collects values in a buffer and hands them to the stream when it fills, on seek() or on flush().
 * The logical position is the stream's plus the buffered count, and links and scopes are recorded
 * in those terms. writeLink() stores a zero and remembers where; defineLink() later patches it in
 * the buffer or, if it has left, by seeking the stream back. Errors set mFailed, which nothing
 * here clears, so one check after the last flush covers the whole save.
 */
#include "engine/core/KxStreamWriter.h"

#include <bit>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxObject.h"

namespace {
}  // namespace

KxStreamWriter::KxStreamWriter(KxStream* stream, u32 capacity, u32 linkCapacity)
    : mpStream(stream), mpBuffer(nullptr), mPosition(0), mCapacity(capacity), mScope(), mDepth(0),
      mpLink(nullptr), mLinkCapacity(linkCapacity), mFailed(false) {
  if (KxAllocator* a = kxGetTemporaryAllocator()) {
    if (capacity) mpBuffer = static_cast<u8*>(a->allocate(capacity, 16));
    if (linkCapacity) mpLink = static_cast<Link*>(a->allocate(u64(linkCapacity) * sizeof(Link), 16));
  }
  if (!mpBuffer) mCapacity = 0;
  if (!mpLink) mLinkCapacity = 0;
  // A capacity of 0 on request is no failure: writes then go straight to the stream.
  if (!mpStream || (capacity && !mpBuffer) || (linkCapacity && !mpLink)) mFailed = true;
}

KxStreamWriter::~KxStreamWriter() {
  // A failure in this last flush can no longer be asked for, so flush before checking isFailed().
  flush();
  if (KxAllocator* a = kxGetTemporaryAllocator()) {
    if (mpBuffer) a->free(mpBuffer);
    if (mpLink) a->free(mpLink);
  }
}

template <class T>
void KxStreamWriter::put(T value) {
  static_assert(std::endian::native == std::endian::little, "the file formats are little-endian");
  // A value is never split between two flushes, which lets defineLink() treat a placeholder as
  // wholly buffered or wholly in the stream.
  if (mCapacity - mPosition < sizeof value) flush();
  if (mCapacity - mPosition < sizeof value) {
    write(&value, sizeof value);  // a buffer too small for one value: straight through
    return;
  }
  std::memcpy(mpBuffer + mPosition, &value, sizeof value);
  mPosition += sizeof value;
}

void KxStreamWriter::writeU16(u16 value) { put(value); }
void KxStreamWriter::writeU32(u32 value) { put(value); }
void KxStreamWriter::writeU64(u64 value) { put(value); }
void KxStreamWriter::writeS16(s16 value) { put(value); }
void KxStreamWriter::writeS32(s32 value) { put(value); }
void KxStreamWriter::writeS64(s64 value) { put(value); }
void KxStreamWriter::writeF32(f32 value) { put(value); }
void KxStreamWriter::writeF64(f64 value) { put(value); }

u32 KxStreamWriter::write(const void* buffer, u32 size) {
  if (!buffer || !mpStream) return 0;
  // Buffered bytes must leave first, or a block written straight to the stream would overtake
  // them.
  if (u64(mPosition) + size >= mCapacity) flush();
  if (size < mCapacity) {
    std::memcpy(mpBuffer + mPosition, buffer, size);
    mPosition += size;
    return size;
  }
  const u32 n = mpStream->write(buffer, size);
  if (n != size) mFailed = true;
  return n;
}

void KxStreamWriter::flush() {
  if (mPosition == 0) return;
  if (!mpStream || mpStream->write(mpBuffer, mPosition) != mPosition) mFailed = true;
  // The bytes are dropped even when the stream refused them; mFailed is the record of that.
  mPosition = 0;
}

u32 KxStreamWriter::getPosition() const { return (mpStream ? mpStream->getPosition() : 0) + mPosition; }

u32 KxStreamWriter::seek(s32 offset, u32 origin) {
  // Buffered bytes belong at the old position, so they go out before the stream moves.
  flush();
  return mpStream ? mpStream->seek(offset, origin) : 0;
}

u32 KxStreamWriter::getSize() const { return mpStream ? mpStream->getSize() : 0; }

void KxStreamWriter::patchU32(u32 offset, u32 value) {
  // Tested in this order so the subtraction cannot wrap. The offset counts from the buffer's
  // start, so after a flush earlier bytes are out of reach and the patch fails.
  if (offset > mPosition || mPosition - offset < 4) {
    mFailed = true;
    return;
  }
  std::memcpy(mpBuffer + offset, &value, 4);
}

void KxStreamWriter::patchU64(u32 offset, u64 value) {
  if (offset > mPosition || mPosition - offset < 8) {
    mFailed = true;
    return;
  }
  std::memcpy(mpBuffer + offset, &value, 8);
}

bool KxStreamWriter::writeDTI(const KxDTI* record) {
  writeU32(record ? record->getId() : 0);
  return true;
}

u32 KxStreamWriter::writeString(const char* text) {
  if (!text) return 0;
  return write(text, u32(std::strlen(text)) + 1);
}

// Items are read back to back with no padding, and unknown letters consume nothing. "W{ab}D" takes
// 2 + 4 + 4 = 10 bytes, the braces standing for one u32.
void KxStreamWriter::pack(const void* data, const char* format, u32 count) {
  if (!data || !format) return;
  const u8* p = static_cast<const u8*>(data);
  for (u32 n = 0; n < count; ++n) {
    for (const char* f = format; *f; ++f) {
      switch (*f) {
        case 'B': case 'b': write(p, 1); p += 1; break;
        case 'W': case 'w': { u16 v; std::memcpy(&v, p, 2); writeU16(v); p += 2; break; }
        case 'D': case 'd': { u32 v; std::memcpy(&v, p, 4); writeU32(v); p += 4; break; }
        case 'Q': case 'q': { u64 v; std::memcpy(&v, p, 8); writeU64(v); p += 8; break; }
        case 'L': case 'l': { const void* o; std::memcpy(&o, p, sizeof o); writeLink(o); p += 8; break; }
        case '{': {
          while (f[1] && f[1] != '}') ++f;
          if (f[1]) ++f;
          u32 v;
          std::memcpy(&v, p, 4);
          writeU32(v);
          p += 4;
          break;
        }
        default: break;
      }
    }
  }
}

bool KxStreamWriter::defineLink(const void* object) {
  if (!object) return false;
  Scope& scope = mScope[mDepth];
  const u32 here = getPosition();
  if (here - scope.base >= PLACEHOLDER) {
    mFailed = true;
    return false;
  }
  // Stored references are relative to the scope's base, placeholders absolute. With base 100, a
  // reference at 120 to an object defined at 164 gets 64 written at 120.
  const u32 value = here - scope.base;
  bool found = false, patched = false;
  for (u32 i = scope.first; i < scope.end; ++i) {
    Link& link = mpLink[i];
    if (link.object != object) continue;
    found = true;
    if (!(link.position & PLACEHOLDER)) continue;
    const u32 at = link.position & ~PLACEHOLDER;
    const u32 flushed = mpStream ? mpStream->getPosition() : 0;
    if (at < flushed) {
      // Already in the stream: go back, write, come back.
      if (seek(s32(at), KxStream::ORIGIN_BEGIN) != at) mFailed = true;
      writeU64(value);
      if (seek(s32(here), KxStream::ORIGIN_BEGIN) != here) mFailed = true;
    } else {
      patchU64(at - flushed, value);
    }
    link.position = value;
    patched = true;
  }
  // An object already defined in this scope keeps its first position, and the call returns false.
  if (found) return patched;
  if (scope.end >= mLinkCapacity) {
    mFailed = true;  // a link that cannot be kept would be a wrong reference
    return false;
  }
  mpLink[scope.end++] = {object, value};
  return true;
}

void KxStreamWriter::writeLink(const void* object) {
  if (!object) {
    writeU64(0);
    return;
  }
  Scope& scope = mScope[mDepth];
  for (u32 i = scope.first; i < scope.end; ++i) {
    const Link& link = mpLink[i];
    if (link.object == object && !(link.position & PLACEHOLDER)) {
      writeU64(link.position);
      return;
    }
  }
  const u32 here = getPosition();
  if (scope.end >= mLinkCapacity || here >= PLACEHOLDER) {
    mFailed = true;  // the 0 would stay for good
  } else {
    // Every reference to a still undefined object takes its own table entry, so the link capacity
    // must allow for references as well as objects.
    mpLink[scope.end++] = {object, here | PLACEHOLDER};
  }
  writeU64(0);
}

bool KxStreamWriter::pushScope() {
  if (mDepth + 1 >= SCOPE_MAX) {
    mFailed = true;
    return false;
  }
  mScope[mDepth + 1] = mScope[mDepth];
  ++mDepth;
  // The new scope starts with an empty range after its parent's links, so objects defined outside
  // are not found inside it.
  mScope[mDepth].first = mScope[mDepth].end;
  mScope[mDepth].base = getPosition();
  return true;
}

void KxStreamWriter::popScope() {
  // The parent's own end comes back into force, so the inner links are forgotten and their table
  // room reused. References still pending there keep their 0: define their objects before popping.
  // Pop only after a push that returned true.
  if (mDepth > 0) --mDepth;
}
