/*
 * Formats diagnostic text, sends it to an installed output or standard error, and ends the process
 * for the two fatal paths. debugReport hands its message to the channel's handler and exits with
 * status 1, while nativeFatalError prints through nativeDebugPrint and aborts. The ordinary prints
 * return to the caller.
 */
#include "engine/core/KxDebugReport.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stands in for a missing handler, so debugReportV can call through the channel without a null
// test.
void defaultHandler(const char*, void*) {}

bool debugOutputOn() {
  // The environment is read once, on the first call; changing the variable later has no effect.
  static const bool on = std::getenv("KX_DEBUG_PRINT") != nullptr;
  return on;
}

std::atomic<NativeDebugOutput> sDebugOutput{nullptr};

// Serialises formatting and printing of the one fatal-error buffer.
pthread_mutex_t sFatalMutex = PTHREAD_MUTEX_INITIALIZER;
char sFatalBuffer[1024];

}  // namespace

KxDebugChannel gKxDebugChannel = {nullptr, nullptr, nullptr, &defaultHandler, nullptr, nullptr};

void setDebugReportHandler(KxDebugChannel* channel, KxDebugReportHandler handler, void* userData) {
  if (!handler) {
    handler = &defaultHandler;
    userData = nullptr;
  }
  channel->handler = handler;
  channel->userData = userData;
}

void debugReportV(KxDebugChannel* channel, const char* format, va_list args) {
  char message[KX_DEBUG_REPORT_MAX + 1];
  // Longer messages are cut to KX_DEBUG_REPORT_MAX characters plus the terminator.
  std::vsnprintf(message, sizeof message, format, args);

  KxStackFrame frames[16];
  std::memset(frames, 0, sizeof frames);
  int count = nativeCaptureStack(frames, 16);
  if (count > 0 && nativeResolveStack(frames, count)) {
    for (int i = 0; i < count; ++i)
      nativeDebugPrintf(KX_DEBUG_ERROR, "%08x : %s\n", static_cast<u32>(frames[i].address),
                        frames[i].symbol);
  }
  // The handler may return; the process ends anyway. The flush that follows is needed because
  // _Exit does not promise to write out buffered streams.
  channel->handler(message, channel->userData);
  // A fatal report may come from any thread: exit() would run the static
  // destructors while the other threads still use what they destroy.
  std::fflush(nullptr);
  std::_Exit(1);
}

void debugReport(KxDebugChannel* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // No va_end follows because debugReportV does not return.
  debugReportV(channel, format, args);
}

// The release store pairs with the acquire loads, so a thread that sees the output also sees what
// was written before it was installed.
void nativeSetDebugOutput(NativeDebugOutput output) { sDebugOutput.store(output, std::memory_order_release); }

void nativeDebugPrint(int level, const char* text) {
  if (!text) return;
  // Loaded once into a local, so the pointer tested is the pointer called even if another thread
  // resets it.
  if (NativeDebugOutput output = sDebugOutput.load(std::memory_order_acquire))
    output(level, text);
  else if (debugOutputOn())
    std::fprintf(stderr, "[%d] %s", level, text);
}

void nativeDebugPrintf(int level, const char* format, ...) {
  // Skips the formatting when nothing would be printed.
  if (!debugOutputOn() && !sDebugOutput.load(std::memory_order_acquire)) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  nativeDebugPrint(level, buffer);
}

int nativeReportError(const char* text) {
  nativeDebugPrint(KX_DEBUG_ERROR, text);
  return 0;
}

void nativeFatalError(const char* format, ...) {
  pthread_mutex_lock(&sFatalMutex);
  va_list args;
  va_start(args, format);
  std::vsnprintf(sFatalBuffer, sizeof sFatalBuffer, format, args);
  va_end(args);
  // Printed and ended under the lock: a second fatal error waits instead of
  // overwriting the buffer while it prints.
  nativeDebugPrint(KX_DEBUG_ERROR, sFatalBuffer);
  std::abort();
}

// Zero frames make debugReportV skip its stack listing.
int nativeCaptureStack(KxStackFrame*, int) { return 0; }
bool nativeResolveStack(KxStackFrame*, int) { return false; }
