#pragma once
// Writes reverb preset files ("revr_appl", version 1): the 12-byte header and
// 36-byte preset records, little-endian. A test can write another magic,
// version or count than the real ones.
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct RevrPreset {
  u32 id = ~0u;
  f32 outputLevel = 0.0f;  // dB
  // Dry/wet mix, gain, minimum and maximum delay time, decay time at 0 Hz
  // and at Nyquist, randomised reflections.
  f32 values[7] = {100.0f, 0.0f, 0.008f, 0.05f, 1.0f, 0.5f, 1.0f};
};

class RevrBuilder {
 public:
  std::vector<RevrPreset> presets;
  u32 magic = 0x52564552;  // "REVR"
  u16 version = 1;
  u32 keptWord = 0;  // the u32 at offset 8
  std::optional<u16> countField;

  std::vector<u8> build() const;
};

}  // namespace kxtest
