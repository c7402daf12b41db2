#pragma once
// The fatal report for states a running game must never reach, and the native
// debug output. Native prints write nothing unless KX_DEBUG_PRINT is set in the
// environment, which sends them to standard error (development only), or an
// output is installed.
#include <cstdarg>

#include "engine/core/KxTypes.h"

using KxDebugReportHandler = void (*)(const char* message, void* userData);
using KxDebugCallback = void (*)();

// The report channel: four unused callbacks around the report handler (slot 3).
struct KxDebugChannel {
  KxDebugCallback unused0, unused1, unused2;
  KxDebugReportHandler handler;
  KxDebugCallback unused4;
  void* userData;
};

extern KxDebugChannel gKxDebugChannel;

// A report keeps at most this many characters of its message.
constexpr int KX_DEBUG_REPORT_MAX = 1022;

void setDebugReportHandler(KxDebugChannel* channel, KxDebugReportHandler handler, void* userData);
[[noreturn]] void debugReport(KxDebugChannel* channel, const char* format, ...) KX_PRINTF(2, 3);
[[noreturn]] void debugReportV(KxDebugChannel* channel, const char* format, va_list args);

enum : int { KX_DEBUG_INFO = 0, KX_DEBUG_ERROR = 2 };

// Where native prints go; null restores the default (standard error while
// KX_DEBUG_PRINT is set). Tests use it to see a print while it happens.
using NativeDebugOutput = void (*)(int level, const char* text);
void nativeSetDebugOutput(NativeDebugOutput output);

void nativeDebugPrint(int level, const char* text);
void nativeDebugPrintf(int level, const char* format, ...) KX_PRINTF(2, 3);
int nativeReportError(const char* text);
[[noreturn]] void nativeFatalError(const char* format, ...) KX_PRINTF(1, 2);

// Call-stack support for the report; this platform captures nothing.
struct KxStackFrame {
  u64 address;
  char text[128];
  char symbol[128];
  u8 flag0;
  u32 value;
  u8 flag1;
};
int nativeCaptureStack(KxStackFrame* frames, int capacity);
bool nativeResolveStack(KxStackFrame* frames, int count);
