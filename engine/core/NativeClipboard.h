#pragma once
// The system pasteboard. Linux gives the headless game none of its own, so
// the pasteboard is this process's text; it is held from the native start-up
// to the shut-down, and a text set while none is held goes nowhere.
#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace native::clipboard {

namespace detail {
inline pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
inline bool gHeld = false;
inline char* gText = nullptr;
}  // namespace detail

// Takes the pasteboard once and keeps it.
inline void init() {
  pthread_mutex_lock(&detail::gMutex);
  detail::gHeld = true;
  pthread_mutex_unlock(&detail::gMutex);
}

// Forgets the pasteboard.
inline void term() {
  pthread_mutex_lock(&detail::gMutex);
  detail::gHeld = false;
  char* old = detail::gText;
  detail::gText = nullptr;
  pthread_mutex_unlock(&detail::gMutex);
  std::free(old);
}

// Sets the pasteboard's string (UTF-8) while one is held; a null text clears it.
inline void setText(const char* text) {
  char* copy = nullptr;
  if (text) {
    const size_t n = std::strlen(text) + 1;
    copy = static_cast<char*>(std::malloc(n));
    if (!copy) return;  // no pasteboard to give it to
    std::memcpy(copy, text, n);
  }
  pthread_mutex_lock(&detail::gMutex);
  const bool held = detail::gHeld;
  char* old = nullptr;
  if (held) {
    old = detail::gText;
    detail::gText = copy;
  }
  pthread_mutex_unlock(&detail::gMutex);
  std::free(held ? old : copy);
}

// Copies the pasteboard's string into out (always terminated); returns its
// full length, 0 when the pasteboard is empty or none is held.
inline size_t getText(char* out, size_t size) {
  pthread_mutex_lock(&detail::gMutex);
  const char* text = detail::gText;
  const size_t n = text ? std::strlen(text) : 0;
  if (out && size) {
    const size_t copied = n < size - 1 ? n : size - 1;
    if (copied) std::memcpy(out, text, copied);
    out[copied] = '\0';
  }
  pthread_mutex_unlock(&detail::gMutex);
  return n;
}

}  // namespace native::clipboard
