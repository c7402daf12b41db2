// Any bytes given to the world geometry readers ("geo2", "geog", "geo3")
// load or fail cleanly: a failed load keeps nothing; a loaded file answers
// its accessors, its arrays are copied, updated and written in their binary
// form and read back, and it saves to bytes that load again and save the same.
#include <cstdlib>
#include <vector>

#include "engine/collision/rGeometry2.h"
#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/rGeometry3.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

namespace {

// An empty result means the resource refused to save or wrote nothing; roundTrip takes either as
// the end of its test, not as a failure.
std::vector<u8> saved(cResource& r) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!r.save(&out)) return {};
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

// A read file saved, read again and saved the same.
template <class R>
void roundTrip(R& r) {
  // The comparison is between two saves, not with the fuzzed input, so input that loads but is
  // laid out differently from the writer's output still passes.
  const std::vector<u8> first = saved(r);
  if (first.empty()) return;
  std::vector<u8> copy = first;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  R again;
  if (!again.load(&in) || saved(again) != first) std::abort();
}

// Works on a copy, so activating and updating it leaves the resource unchanged for the roundTrip
// that follows.
void useArray(const rGeometry2::cGeometryArray* a) {
  if (!a) return;
  rGeometry2::cGeometryArray copy;
  copy.copy(a);
  if (copy.getGeometryNum() != a->getGeometryNum()) std::abort();
  copy.setActive(true);
  copy.resetSweepAll();
  copy.update();
  // The bound is inclusive to ask for one index past the end: three elements give 0 to 3, and an
  // empty array is still asked for 0.
  for (u32 i = 0; i <= copy.getGeometryNum(); ++i) {
    (void)copy.getElementGeometry(i);
    (void)copy.getElementAttachGeometry(i);
    (void)copy.getElementAddonObject(i);
  }
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  bool written = false;
  {
    KxStreamWriter w(&out);
    written = copy.writeBinary(&w, &out);
    // Buffered output must reach the stream before its buffer and position are read below.
    w.flush();
  }
  if (!written) return;
  std::vector<u8> bytes(static_cast<const u8*>(out.getBuffer()),
                        static_cast<const u8*>(out.getBuffer()) + out.getPosition());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  rGeometry2::cGeometryArray back;
  // Only the element count is compared, not the contents.
  if (!back.readBinary(&r, &in) || back.getGeometryNum() != copy.getGeometryNum()) std::abort();
}

}  // namespace

// The same bytes go to all three readers in turn, each in its own block, so one resource is
// destroyed before the next reader starts.
extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<u8> bytes(data, data + size);
  {
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    rGeometry2 g;
    if (!g.load(&in)) {
      if (g.getGeometryArray() || g.getGeometryNum()) std::abort();
    } else {
      useArray(g.getGeometryArray());
      roundTrip(g);
    }
  }
  {
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    rGeometry2Group g;
    if (!g.load(&in)) {
      if (g.getGeometryResourceNum()) std::abort();
    } else {
      for (u32 i = 0; i < g.getGeometryResourceNum(); ++i) {
        const rGeometry2* member = g.getGeometryResource(i);
        // A loaded group may hold an empty slot, which is skipped; a member that is present must
        // name this group as its parent.
        if (!member) continue;
        if (member->getParentResource() != &g) std::abort();
        useArray(member->getGeometryArray());
      }
      roundTrip(g);
    }
  }
  {
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    rGeometry3 g;
    if (!g.load(&in)) {
      if (g.getGroupNum() || g.getUniqueIDTableNum()) std::abort();
    } else {
      // Also inclusive, so one ID beyond the table is looked up; an ID without a group is passed
      // over.
      for (u32 id = 0; id <= g.getUniqueIDTableNum(); ++id) {
        nCollision::cGeometryJointGroup* group = g.getGroupByUniqueID(id);
        if (group) {
          nCollision::cGeometryJointGroup copy;
          copy.copyFrom(group, true, true, true);
          copy.setActive(true);
          copy.update();
        }
      }
      roundTrip(g);
    }
  }
  return 0;
}
