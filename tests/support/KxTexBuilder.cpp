#include "tests/support/KxTexBuilder.h"

#include <cstring>

std::string KxTexBuilder::build() const {
  std::string out(16, '\0');
  const u32 kindWord = kind & 0xf;
  const u32 sizeWord = (width & 0x1fff) | ((height & 0x1fff) << 13) | ((levels & 0xf) << 26);
  std::memcpy(&out[0], &magic, 4);
  std::memcpy(&out[4], &version, 2);
  out[6] = char(format);
  out[7] = char(kept);
  std::memcpy(&out[8], &kindWord, 4);
  std::memcpy(&out[12], &sizeWord, 4);
  out.append(reinterpret_cast<const char*>(data.data()), data.size());
  return out;
}
