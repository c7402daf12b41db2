#include "tools/builders/RevrBuilder.h"

#include <cstring>

namespace kxtest {

namespace {
void add16(std::vector<u8>& out, u16 v) {
  out.push_back(u8(v));
  out.push_back(u8(v >> 8));
}
void add32(std::vector<u8>& out, u32 v) {
  for (u32 i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
void addF32(std::vector<u8>& out, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, sizeof bits);
  add32(out, bits);
}
}  // namespace

std::vector<u8> RevrBuilder::build() const {
  std::vector<u8> out;
  add32(out, magic);
  add16(out, version);
  add16(out, countField ? *countField : u16(presets.size()));
  add32(out, keptWord);
  for (const RevrPreset& p : presets) {
    add32(out, p.id);
    addF32(out, p.outputLevel);
    for (f32 v : p.values) addF32(out, v);
  }
  return out;
}

}  // namespace kxtest
