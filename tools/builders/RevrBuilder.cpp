/*
 * Passes the header to PresetTableWriter's constructor and appends nine 4-byte fields per preset;
 * countField changes just the stated count.
 */
#include "tools/builders/RevrBuilder.h"

#include "tools/builders/PresetTableWriter.h"

namespace kxtest {

std::vector<u8> RevrBuilder::build() const {
  PresetTableWriter out(magic, version, countField ? *countField : u16(presets.size()), keptWord);
  for (const RevrPreset& p : presets) {
    out.add32(p.id);
    out.addF32(p.outputLevel);
    for (f32 v : p.values) out.addF32(v);
  }
  return out.take();
}

}  // namespace kxtest
