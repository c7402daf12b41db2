// Any bytes given to the sound bank and request table readers load or fail
// cleanly: no crash, no overread, no hang, no leak. A failed read keeps
// nothing; a loaded bank's entries name regions inside its list, its region
// choice starts only its own regions, and both write back what they read.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/sound/cSoundRegionMemory.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRequest.h"

namespace {

// Context that selectRegions hands back to take() as a void pointer: the bank that regions must
// belong to, and how many calls have come so far.
struct Choice {
  const rSoundBank* bank;
  u32 started;
  // Calls must count up from zero without gaps: the first passes count 0, the second 1. A negative
  // index means the region is not one of this bank's.
  static bool take(const rSoundBank::Region* region, void* context, u32 count) {
    auto* self = static_cast<Choice*>(context);
    if (self->bank->getRegionIndex(region) < 0 || count != self->started) std::abort();
    ++self->started;
    return true;
  }
};

std::vector<u8> saved(cResource& r) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!r.save(&out)) std::abort();
  const u8* bytes = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(bytes, bytes + out.getPosition());
}

void checkBank(rSoundBank& bank) {
  cSoundRegionMemory memory;
  for (u32 i = 0; i < bank.getEntryNum(); ++i) {
    const rSoundBank::Entry* e = bank.getEntry(i);
    // An entry without regions skips the pointer lookup, as its pRegions need not point into the
    // list.
    const s32 first = e->getRegionNum() ? bank.getRegionIndex(e->pRegions) : 0;
    // Summed in 64 bits, since a large region count could wrap a 32-bit sum back into range.
    if (first < 0 || u64(first) + e->getRegionNum() > bank.getRegionNum()) std::abort();
    // Recorded before the choices below, so they run against a memory that already holds a region
    // for this entry.
    if (e->getRegionNum()) memory.recordRegion(&bank, e->getId(), u32(first), i);
    for (u32 key : {0u, 60u, 127u, 255u})
      for (u32 velocity : {0u, 100u}) {
        Choice c{&bank, 0};
        if (bank.selectRegions(&Choice::take, &c, e->getId(), key, velocity, &memory) != c.started) std::abort();
      }
  }
  std::vector<u8> bytes = saved(bank);
  rSoundBank again;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!again.load(&in) || again.getEntryNum() != bank.getEntryNum() || again.getRegionNum() != bank.getRegionNum() ||
      again.getGroupNum() != bank.getGroupNum())
    std::abort();
}

void checkTable(rSoundRequest& table) {
  for (u32 i = 0; i < table.getEntryNum(); ++i) {
    // Request numbers may repeat, so the lookup may return another entry with the same number;
    // numbers are compared, not pointers.
    const rSoundRequest::Entry* e = table.findEntry(table.getEntry(i)->requestNumber);
    if (!e || e->requestNumber != table.getEntry(i)->requestNumber) std::abort();
  }
  // Runs past the slot count: with 4 slots, n goes from 0 to 5. Finding nothing is fine, but a
  // wrong number is not.
  for (u32 n = 0; n <= table.getSlotNum() + 1; ++n) {
    const rSoundRequest::Entry* e = table.findEntry(n);
    if (e && e->requestNumber != n) std::abort();
  }
  std::vector<u8> bytes = saved(table);
  rSoundRequest again;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!again.load(&in) || again.getEntryNum() != table.getEntryNum()) std::abort();
  // Compared by position, so a save must also keep the order of the entries.
  for (u32 i = 0; i < table.getEntryNum(); ++i)
    if (std::memcmp(again.getEntry(i), table.getEntry(i), 96) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  // The cap also keeps the narrowing of size to u32 below exact.
  if (size > (1u << 20)) return 0;
  {
    rSoundBank bank;
    KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
    if (bank.load(&in))
      checkBank(bank);
    else if (bank.getEntryNum() || bank.getRegionNum() || bank.getGroupNum())
      std::abort();  // nothing kept
  }
  {
    rSoundRequest table;
    // A stream of its own, so the table reader starts at the first byte whatever the bank reader
    // consumed.
    KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
    if (table.load(&in))
      checkTable(table);
    else if (table.getEntryNum() || table.getSlotNum() || table.findEntry(0))
      std::abort();
  }
  return 0;
}
