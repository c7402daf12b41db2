#pragma once
// A tag of the system message window's text as its window reads it back.
#include "engine/core/KxTypes.h"

struct cInfoTagElement {
  static constexpr u32 TEXT_SIZE = 32;
  static constexpr u32 TEXT_MAX = 30;  // characters kept of the argument text

  u32 tag;  // the name, first character in the lowest byte
  char text[TEXT_SIZE];
};
static_assert(sizeof(cInfoTagElement) == 36, "the info tag element is 36 bytes");
