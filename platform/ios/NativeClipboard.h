#pragma once
// The system pasteboard. Headless Linux has none of its own, so the text is
// kept for this process; a desktop shell may later hand it on.
#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace native {

namespace detail {
inline pthread_mutex_t gClipboardMutex = PTHREAD_MUTEX_INITIALIZER;
inline char* gClipboardText = nullptr;
}  // namespace detail

// Sets the pasteboard's string (UTF-8); a null text clears it.
inline void setClipboardText(const char* text) {
  char* copy = nullptr;
  if (text) {
    const size_t n = std::strlen(text) + 1;
    copy = static_cast<char*>(std::malloc(n));
    if (!copy) return;  // no pasteboard to give it to
    std::memcpy(copy, text, n);
  }
  pthread_mutex_lock(&detail::gClipboardMutex);
  char* old = detail::gClipboardText;
  detail::gClipboardText = copy;
  pthread_mutex_unlock(&detail::gClipboardMutex);
  std::free(old);
}

// Copies the pasteboard's string into out (always terminated); returns its
// full length, 0 when the pasteboard is empty.
inline size_t getClipboardText(char* out, size_t size) {
  pthread_mutex_lock(&detail::gClipboardMutex);
  const char* text = detail::gClipboardText;
  const size_t n = text ? std::strlen(text) : 0;
  if (out && size) {
    const size_t copied = n < size - 1 ? n : size - 1;
    if (copied) std::memcpy(out, text, copied);
    out[copied] = '\0';
  }
  pthread_mutex_unlock(&detail::gClipboardMutex);
  return n;
}

}  // namespace native
