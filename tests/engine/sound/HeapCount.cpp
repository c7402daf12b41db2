/*
 * Puts counting versions of the C allocation functions in front of glibc's and hands each call on
 * to the matching __libc_ entry point. The counter is shared by the program, but a thread-local
 * flag decides whether a call is added, so a thread is counted just between its own begin() and
 * end().
 */
#include "tests/engine/sound/HeapCount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KX_HEAP_COUNT 0
#else
#define KX_HEAP_COUNT 1
#endif

namespace {
// Initial-exec gives the flag a fixed place in the thread's static block; a lazily allocated one
// could call malloc from inside malloc.
__attribute__((tls_model("initial-exec"))) thread_local bool tCounting = false;
std::atomic<u64> gCalls{0};
inline void seen() {
  if (tCounting) gCalls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if KX_HEAP_COUNT
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  seen();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  seen();
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  seen();
  return __libc_realloc(p, n);
}
void free(void* p) {
  // Freeing null does no heap work, so it is not counted.
  if (p) seen();
  __libc_free(p);
}
void* memalign(size_t align, size_t n) {
  seen();
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  seen();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  seen();
  if (align < sizeof(void*) || (align & (align - 1))) return EINVAL;
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

namespace kxtest {
bool HeapCount::available() { return KX_HEAP_COUNT != 0; }

void HeapCount::begin() {
  gCalls.store(0, std::memory_order_relaxed);
  tCounting = true;
}

u64 HeapCount::end() {
  tCounting = false;
  return gCalls.load(std::memory_order_relaxed);
}

bool HeapCount::selfCheck() {
  // Volatile pointers keep the compiler from dropping the unused pair.
  void* (*volatile alloc)(size_t) = &malloc;
  void (*volatile release)(void*) = &free;
  begin();
  void* p = alloc(24);
  release(p);
  return end() == 2;
}
}  // namespace kxtest
