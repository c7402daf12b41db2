#pragma once
// Writes the data of a datagram's sections as each protocol kind lays it out:
// the standard protocol's head and entries (flags, length code, body), the
// broadcast protocol's batch (the last entry marked) and the minimum
// protocol's one entry. A test can give any length code or count, so that the
// readers' checks are met too.
#include <optional>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct SectionDataEntry {
  u8 flags = 0;
  // The standard entry's length code, or the length byte of a broadcast or
  // minimum entry; by default the body's size.
  std::optional<u8> code;
  std::vector<u8> body;
};

class StandardSectionBuilder {
 public:
  u16 firstSequence = 1;
  u16 acknowledgement = 0;
  u8 acknowledgementDelay = 255;
  std::optional<u8> countField;
  std::vector<SectionDataEntry> entries;

  // A tag (code 255) or fragment end (code 254) entry with its u32 body.
  static SectionDataEntry valueEntry(u8 flags, u8 code, u32 value);
  std::vector<u8> build() const;
};

class BroadcastSectionBuilder {
 public:
  std::vector<SectionDataEntry> entries;
  bool markLast = true;

  std::vector<u8> build() const;
};

std::vector<u8> buildMinimumSection(const SectionDataEntry& entry);

}  // namespace kxtest
