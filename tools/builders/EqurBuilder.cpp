#include "tools/builders/EqurBuilder.h"

#include <cstring>

namespace kxtest {

namespace {
void add32(std::vector<u8>& out, u32 v) {
  for (u32 i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
void addF32(std::vector<u8>& out, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, sizeof bits);
  add32(out, bits);
}
}  // namespace

std::vector<u8> EqurBuilder::build() const {
  std::vector<u8> out;
  add32(out, magic);
  out.push_back(version);
  out.push_back(reserved);
  const u16 count = countField ? *countField : u16(presets.size());
  out.push_back(u8(count));
  out.push_back(u8(count >> 8));
  add32(out, keptWord);
  for (const EqurPreset& p : presets) {
    add32(out, u32(p.id));
    add32(out, p.category);
    add32(out, p.enable);
    add32(out, p.type);
    add32(out, p.freq);
    addF32(out, p.gain);
    addF32(out, p.q);
  }
  return out;
}

}  // namespace kxtest
