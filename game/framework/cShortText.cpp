/*
 * Formats short names into a fixed buffer and keeps their length.
 */
#include "game/framework/cShortText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void cShortText::format(const char* format, ...) {
  if (!format || format == mText) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(mText, CAPACITY, format, args);
  va_end(args);
  if (n < 0) mText[0] = '\0';
  // vsnprintf returns the untruncated length, so the stored text is measured: 40 characters
  // formatted leave 30.
  mLength = u32(std::strlen(mText));
}
