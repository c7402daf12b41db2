/*
 * Appends fields low byte first by shifting, so the output does not depend on the host's byte
 * order; 0x01020304 becomes 04 03 02 01.
 */
#include "tools/builders/PresetTableWriter.h"

#include <cstring>

namespace kxtest {

PresetTableWriter::PresetTableWriter(u32 magic, u16 versionWord, u16 count, u32 keptWord) {
  add32(magic);
  add16(versionWord);
  add16(count);
  add32(keptWord);
}

void PresetTableWriter::add16(u16 v) {
  mOut.push_back(u8(v));
  mOut.push_back(u8(v >> 8));
}

void PresetTableWriter::add32(u32 v) {
  for (u32 i = 0; i < 4; ++i) mOut.push_back(u8(v >> (8 * i)));
}

void PresetTableWriter::addF32(f32 v) {
  // Copies the float's bits; a cast would convert the value instead.
  u32 bits;
  std::memcpy(&bits, &v, sizeof bits);
  add32(bits);
}

}  // namespace kxtest
