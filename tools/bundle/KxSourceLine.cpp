#include "tools/bundle/KxSourceLine.h"

#include <cstdlib>

bool kxReadSourceNumber(std::istream& in, u32 min, u32 max, u32* out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || word[0] == '-' || v < min || v > max) return false;
  *out = u32(v);
  return true;
}

bool kxSourceLineError(std::string* error, u32 line, const std::string& why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}
