#pragma once
// Writes effect animation files ("ean") as the animation resource reads
// them: the 16-byte header, the 32-byte animation heads at the payload's
// start, then each animation's frame table. A head's count or table offset
// and the header's payload size can be given wrong for the bad-file tables.
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct EanFrame {
  u16 x = 0, y = 0, width = 0, height = 0;
  f32 uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

struct EanAnimation {
  std::vector<EanFrame> frames;
  std::optional<u16> statedCount;   // the head's frame count instead of the frames'
  std::optional<u32> tableOffset;   // the head's frame table offset instead of the real one
};

class EanBuilder {
 public:
  u32 magic = 0x004E4145;
  u32 version = 0x20100924;
  u32 word12 = 0;
  std::optional<u32> payloadSizeField;
  std::vector<EanAnimation> animations;
  u32 tailBytes = 0;  // zero bytes after the last frame table

  // One animation of a cols x rows sheet of a width x height texture, row by row.
  static EanAnimation sheet(u32 cols, u32 rows, u32 width, u32 height);

  std::vector<u8> build();

  // Payload offsets where build() put things (add 16 for the file's).
  static u32 headOffset(u32 animation) { return 32 * animation; }
  u32 tableOffset(u32 animation) const { return mTables.at(animation); }

 private:
  std::vector<u32> mTables;
};

}  // namespace kxtest
