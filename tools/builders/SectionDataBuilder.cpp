/*
 * Writes section entries through one shared helper, so the three forms differ just in what
 * surrounds the entries: a six-byte head, a mark on the last entry, or nothing.
 */
#include "tools/builders/SectionDataBuilder.h"

namespace kxtest {

namespace {

void putEntry(std::vector<u8>& out, u8 flags, const SectionDataEntry& e) {
  out.push_back(flags);
  // The default is the size's low byte: a 256-byte body writes 0 unless a code is given.
  out.push_back(e.code ? *e.code : u8(e.body.size()));
  out.insert(out.end(), e.body.begin(), e.body.end());
}

}  // namespace

SectionDataEntry StandardSectionBuilder::valueEntry(u8 flags, u8 code, u32 value) {
  // Most significant byte first: 0x01020304 becomes 01 02 03 04.
  return {flags, code, {u8(value >> 24), u8(value >> 16), u8(value >> 8), u8(value)}};
}

std::vector<u8> StandardSectionBuilder::build() const {
  std::vector<u8> out = {u8(firstSequence >> 8), u8(firstSequence), u8(acknowledgement >> 8), u8(acknowledgement),
                         acknowledgementDelay, countField ? *countField : u8(entries.size())};
  for (const SectionDataEntry& e : entries) putEntry(out, e.flags, e);
  return out;
}

std::vector<u8> BroadcastSectionBuilder::build() const {
  std::vector<u8> out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool last = markLast && i + 1 == entries.size();
    // The mark goes into a copy, so the entries stay as the test set them.
    putEntry(out, u8(last ? entries[i].flags | 0x10 : entries[i].flags), entries[i]);
  }
  return out;
}

std::vector<u8> buildMinimumSection(const SectionDataEntry& entry) {
  std::vector<u8> out;
  putEntry(out, entry.flags, entry);
  return out;
}

}  // namespace kxtest
