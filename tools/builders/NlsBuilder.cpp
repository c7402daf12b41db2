/*
 * Joins a header and the records unchanged; a set countField replaces the record count in the
 * header only.
 */
#include "tools/builders/NlsBuilder.h"

#include "engine/effect/rVertices.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

std::array<u8, 240> NlsBuilder::pattern(u8 seed) {
  std::array<u8, 240> r{};
  // The sum wraps at 256: with seed 250, byte 6 is 0.
  for (size_t i = 0; i < r.size(); ++i) r[i] = u8(seed + i);
  return r;
}

std::vector<u8> NlsBuilder::build() const {
  using namespace nNulls;
  std::vector<u8> file(HEADER_SIZE, 0);
  put32(file, H_MAGIC, magic);
  put16(file, H_VERSION, version);
  put16(file, H_COUNT, countField.value_or(u16(records.size())));
  put32(file, H_TYPE, type);
  for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
  return file;
}

}  // namespace kxtest
