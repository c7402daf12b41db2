#pragma once
// A short name of at most 30 characters with its length, for object names
// such as "adj%02u".
#include "engine/core/KxTypes.h"

class cShortText {
 public:
  static constexpr u32 CAPACITY = 31;

  // Formats into the buffer; a null format, or one that is the buffer
  // itself (it would be overwritten while read), leaves the text alone.
  void format(const char* format, ...) KX_PRINTF(2, 3);

  const char* getText() const { return mText; }
  u32 getLength() const { return mLength; }

 private:
  u32 mLength = 0;
  char mText[CAPACITY] = {};
};
