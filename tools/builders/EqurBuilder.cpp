/*
 * Packs version and reserved into one u16, version in the low byte, then streams the seven 4-byte
 * fields of each preset through PresetTableWriter in record order.
 */
#include "tools/builders/EqurBuilder.h"

#include "tools/builders/PresetTableWriter.h"

namespace kxtest {

std::vector<u8> EqurBuilder::build() const {
  const u16 count = countField ? *countField : u16(presets.size());
  PresetTableWriter out(magic, u16(version | reserved << 8), count, keptWord);
  for (const EqurPreset& p : presets) {
    out.add32(u32(p.id));
    out.add32(p.category);
    out.add32(p.enable);
    out.add32(p.type);
    out.add32(p.freq);
    out.addF32(p.gain);
    out.addF32(p.q);
  }
  return out.take();
}

}  // namespace kxtest
