#pragma once
// The engine's text value: one pointer to a shared, reference-counted and
// immutable character buffer. A null pointer is the empty string.
#include <atomic>

#include "engine/core/KxTypes.h"

class KxAllocator;

class KxString {
 public:
  // count, length, then the characters, a NUL and three spare bytes:
  // length + 12 bytes in all.
  struct Buffer {
    std::atomic<u32> count;
    u32 length;
    char* text() { return reinterpret_cast<char*>(this + 1); }
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
  };

  KxString() = default;
  KxString(const char* text);  // NOLINT: converts like a text
  KxString(const KxString& other);
  KxString(KxString&& other) noexcept : mpBuffer(other.mpBuffer) { other.mpBuffer = nullptr; }
  ~KxString() { release(mpBuffer); }

  KxString& operator=(const char* text);
  KxString& operator=(const KxString& other);
  KxString& operator=(KxString&& other) noexcept;

  const char* c_str() const { return mpBuffer ? mpBuffer->text() : ""; }
  u32 length() const { return mpBuffer ? mpBuffer->length : 0; }
  bool empty() const { return mpBuffer == nullptr; }
  const Buffer* getBuffer() const { return mpBuffer; }

  // printf into a scratch buffer of the TEMPORARY heap; at most 1,023 characters.
  void format(const char* format, ...) KX_PRINTF(2, 3);
  void append(const char* text);

  // A new buffer (count 1) holding a followed by b; null for an empty result.
  static Buffer* concat(const Buffer* a, const Buffer* b);
  // Difference of the first differing bytes within a's length; 0 when a is a
  // prefix of b or equal to it. Callers compare lengths first.
  static int compare(const Buffer* a, const Buffer* b);
  // Length first, then bytes; the null string is below every other string.
  bool operator<(const KxString& other) const;
  bool operator==(const KxString& other) const;
  bool operator==(const char* text) const;

  // The first place in `text` where `pattern` occurs, ASCII letters folded to
  // upper case; null when absent or when either is empty.
  static const char* findNoCase(const char* text, const char* pattern);

  // The allocator of new buffers: the memory root's default allocator until
  // the memory set-up makes it the STRING heap. Each buffer goes back to the
  // allocator it came from. False when no further allocator can be recorded.
  static bool setAllocator(KxAllocator* allocator);
  static KxAllocator* getAllocator();
  // At memory shutdown: the recorded heaps are about to be destroyed.
  static void forgetAllocators();

 private:
  static Buffer* create(const char* text, u32 length);
  static void release(Buffer* buffer);
  static void addRef(Buffer* buffer) {
    if (buffer) buffer->count.fetch_add(1, std::memory_order_relaxed);
  }

  Buffer* mpBuffer = nullptr;
};

static_assert(sizeof(KxString) == 8 && sizeof(KxString::Buffer) == 8);
