/*
 * Loads a layout file as one memory block and turns it in place into linked records. load reads
 * the block and tests its magic and version; setupData then checks the untouched bytes, rewrites
 * offsets and indices as pointers, binds properties, requests the named files and fills a vertex
 * buffer. The set-up flag goes on last, and the table getters give nothing without it. unload
 * releases the records' references through those getters, so it does that before it clears the
 * flag and frees the block.
 */
#include "engine/gui/rGUI.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rRenderTargetTexture.h"

KX_DEFINE_DTI(rGUI, cResource, 0);

using namespace nGUI;
using H = LayoutHeader;

namespace {

// Marks an index or offset slot that names nothing.
constexpr u32 NONE = 0xFFFFFFFFu;
namespace F = nGUI::Record;
using Hd = F::Header;
constexpr u32 kDirectory = Hd::DIRECTORY;
// The header's counts in header order (0x028 on): where each table's stands.
constexpr u32 countAt(u32 n) { return Hd::COUNTS + 4 * n; }
// Indexed by table number, as is kRecordSize, so both must follow the table order. The header's
// counts stand in a different order: flow conditions use count 16 and flow cases count 15. An
// entry of 0 means the table has no count in the header.
constexpr u32 kCountOffset[H::TABLE_NUM] = {
    countAt(0),  countAt(1),  countAt(2),  countAt(3),  countAt(4),  countAt(5),  countAt(7),  countAt(8),
    countAt(9),  countAt(10), countAt(11), countAt(12), countAt(13), countAt(14), countAt(16), countAt(15),
    countAt(17), countAt(18), countAt(19), countAt(20), countAt(21), countAt(22), countAt(23), countAt(24),
    0,           countAt(6),  0,           0,           0,           0};
// Bytes per record. A size of 0 marks a table without fixed-size records, whose extent has to be
// found in another way.
constexpr u32 kRecordSize[H::TABLE_NUM] = {
    F::Animation::SIZE, F::Sequence::SIZE,   F::Object::SIZE,       F::ObjectSequence::SIZE, F::InitValue::SIZE,
    F::Track::SIZE,     F::Instance::SIZE,   F::Flow::SIZE,         F::FlowSequence::SIZE,   F::FlowList::SIZE,
    F::FlowBranch::SIZE, F::FlowCall::SIZE,  F::FlowEvent::SIZE,    F::FlowRef::SIZE,        F::FlowCondition::SIZE,
    F::FlowCase::SIZE,  F::Variable::SIZE,   F::Texture::SIZE,      F::File::SIZE,           0,
    F::File::SIZE,      F::File::SIZE,       F::Resource::SIZE,     F::Aux::SIZE,            0,
    F::Key::SIZE,       0,                   0,                     0,                       0};
static_assert(kCountOffset[H::TABLE_KEY] == 0x40 && kCountOffset[H::TABLE_FLOW_CONDITION] == 0x68 &&
              kCountOffset[H::TABLE_AUX] == 0x88);

// Font filters have a count but records of varying length, so their end is found like a pool's.
bool isPool(u32 table) { return table == H::TABLE_FONT_FILTER || !kRecordSize[table]; }

// Fills the whole 8-byte slot, including the low half that held the file's offset or index.
// Callers must read that number before they call this.
void put(u8* at, const void* p) { std::memcpy(at, &p, sizeof p); }

// The layouts being set up on this thread: a reference to one of them would
// wait for its own load.
thread_local std::vector<u64> tSetupPath;

// Tracks of flow sequences and execute tracks are bound to instances by the
// unit that takes the layout: they are owned by the instance base, which no
// object class can be.
const KxDTI* const kInstanceTrackOwner = &cGUIInstance::DTI;

bool isCreatable(const KxDTI* c, const KxDTI& base) { return c && c->isCreatableAs(base); }

}  // namespace

// TABLE_NUM, which is no table, is the answer for values that stand in no pool; Check::valuePlace
// returns before it could be used as an index.
u32 rGUI::valuePool(nGUI::ValuePool pool) {
  switch (pool) {
    case ValuePool::Byte: return H::POOL_BYTE;
    case ValuePool::Word: return H::POOL_WORD;
    case ValuePool::Vector: return H::POOL_VECTOR;
    default: return H::TABLE_NUM;
  }
}

u32 rGUI::countOffset(u32 table) { return table < H::TABLE_NUM ? kCountOffset[table] : 0; }
u32 rGUI::recordSize(u32 table) { return table < H::TABLE_NUM ? kRecordSize[table] : 0; }

// ---------------------------------------------------------------- the check

// Reads the block as the file left it: nothing is written until every check
// has passed, so each reference below is checked against the file's numbers.
struct rGUI::Check {
  // Borrowed from the resource, which keeps ownership of the block.
  const u8* b = nullptr;
  u64 size = 0;
  // File offsets from the block's start. 0 means the table is absent, and its end then stays 0
  // too.
  u64 start[H::TABLE_NUM] = {};
  u64 end[H::TABLE_NUM] = {};
  u32 count[H::TABLE_NUM] = {};
  // One entry per initial value or track: the class that has claimed the record, null while
  // unclaimed. run sizes both once the counts are known.
  std::vector<const KxDTI*> initOwner, trackOwner;
  // Byte ranges in the word pool that tracks use for text offsets, gathered by values and compared
  // in tracks.
  std::vector<std::pair<u64, u64>> stringRanges;

  u32 w32(u64 at) const { return kxRead32(b + at); }
  u64 rec(u32 t, u64 i) const { return start[t] + i * kRecordSize[t]; }
  // A slot's index or offset: its low 4 bytes.
  u32 slot(u32 t, u64 i, u32 off) const { return w32(rec(t, i) + off); }
  bool present(u32 t) const { return start[t] != 0; }
  u64 poolSize(u32 t) const { return end[t] - start[t]; }

  // Works in passes. All starts and the ends of record tables come first, since a pool's end is
  // the nearest start above it; overlaps are tested when every end is known.
  bool directory() {
    for (u32 t = 0; t < H::TABLE_NUM; ++t) {
      start[t] = kxRead32(b + kDirectory + 8 * t);
      if (!start[t]) continue;
      // Tables are clear of the header, whose slots are rewritten, and
      // records begin 8-aligned: their slots become pointers.
      if (start[t] < HEADER_SIZE || start[t] > size) return false;
      if (!isPool(t) && start[t] % 8) return false;
      if (kCountOffset[t] && !w32(kCountOffset[t])) {
        // A table without records is absent wherever its offset points:
        // it takes no room and nothing may point into it.
        start[t] = 0;
        continue;
      }
      if (!isPool(t)) {
        count[t] = w32(kCountOffset[t]);
        // Multiplied in 64 bits, so a huge count cannot wrap round to a small size that would pass
        // the bounds test.
        const u64 bytes = u64(count[t]) * kRecordSize[t];
        if (!kxInside(start[t], bytes, size)) return false;
        end[t] = start[t] + bytes;
      }
    }
    // Pools carry no size: each ends at the next table start, the vertex
    // data or the block end (the vertex data is no pool's contents).
    const u64 vertex = w32(Hd::VERTEX_SIZE) ? w32(Hd::VERTEX_DATA) : 0;
    for (u32 t = 0; t < H::TABLE_NUM; ++t) {
      if (!present(t) || !isPool(t)) continue;
      // A pool at 0x400 with tables at 0x300 and 0x500 in a block of 0x800 bytes ends at 0x500.
      // Without the table at 0x500 it would run to 0x800.
      u64 next = size;
      for (u32 u = 0; u < H::TABLE_NUM; ++u)
        if (present(u) && start[u] > start[t]) next = std::min(next, start[u]);
      if (vertex > start[t]) next = std::min(next, vertex);
      end[t] = next;
    }
    // The first pass counts only tables with fixed-size records, so the font filters' number is
    // filled in here.
    if (present(H::TABLE_FONT_FILTER)) count[H::TABLE_FONT_FILTER] = w32(kCountOffset[H::TABLE_FONT_FILTER]);
    // The vertex data is copied out after the set-up has rewritten the
    // tables: no table may lie in it.
    const u64 vertexEnd = vertex ? vertex + w32(Hd::VERTEX_SIZE) : 0;
    for (u32 t = 0; t < H::TABLE_NUM; ++t) {
      // Empty and absent tables occupy no bytes and cannot overlap anything.
      if (end[t] <= start[t]) continue;
      if (vertex < vertexEnd && start[t] < vertexEnd && vertex < end[t]) return false;
      for (u32 u = t + 1; u < H::TABLE_NUM; ++u)
        if (end[u] > start[u] && start[t] < end[u] && start[u] < end[t]) return false;
    }
    return true;
  }

  // Subtracts instead of adding, so first + n is never formed. With 5 records, first 3 and n 2
  // pass, first 3 and n 3 fail, and first 5 with n 0 passes as an empty run.
  bool range(u32 t, u64 first, u64 n) const { return first <= count[t] && n <= count[t] - first; }
  bool indexOrNone(u32 t, u32 i) const { return i == NONE || i < count[t]; }
  // `bytes` at `off` in pool `t`, its address `align`-aligned (the block is 16-aligned).
  bool inPool(u32 t, u64 off, u64 bytes, u32 align) const {
    // With the pool absent, just an empty run of values is accepted.
    if (!present(t)) return bytes == 0;
    return kxInside(off, bytes, poolSize(t)) && (start[t] + off) % align == 0;
  }
  bool string(u32 off) const {
    // The offset must lie in the pool and a terminating zero must follow before the pool's end, so
    // reading the text later cannot run out of it.
    if (!present(H::POOL_STRING) || off >= poolSize(H::POOL_STRING)) return false;
    const u64 at = start[H::POOL_STRING] + off;
    return std::memchr(b + at, 0, end[H::POOL_STRING] - at) != nullptr;
  }
  bool stringOrNone(u32 off) const { return off == NONE || string(off); }
  bool extraOrNone(u32 off) const { return off == NONE || (present(H::POOL_EXTRA) && off < poolSize(H::POOL_EXTRA)); }

  // A record reached from owners of two classes would get one class's
  // property and run it on the other.
  static bool own(std::vector<const KxDTI*>& owners, u64 first, u64 n, const KxDTI* owner) {
    // Indexes the owners directly, so the run must already have passed range. Claiming a record
    // again for the same class is allowed; a second class fails the load.
    for (u64 i = first; i < first + n; ++i) {
      if (owners[i] && owners[i] != owner) return false;
      owners[i] = owner;
    }
    return true;
  }

  // Where a value of the type stands: pool, bytes per value, alignment;
  // false when the type has no values in a pool.
  static bool valuePlace(u8 type, u32* pool, u32* bytes, u32* align) {
    const ValuePlace place = nGUI::valuePlace(type);
    if (place.pool == ValuePool::None) return false;
    *pool = rGUI::valuePool(place.pool);
    *bytes = place.bytes;
    *align = place.align;
    return true;
  }

  // Types that keep nothing in a pool, such as events and inline values, pass at once. Texts are
  // checked twice: the 8-byte words must lie in the word pool, and the offset in each must name a
  // valid string.
  bool values(u8 type, u32 off, u64 n, bool track) {
    u32 pool, bytes, align;
    if (!valuePlace(type, &pool, &bytes, &align)) return true;
    if (!inPool(pool, off, n * bytes, align)) return false;
    if (type != VALUE_STRING) return true;
    for (u64 i = 0; i < n; ++i)
      if (!string(w32(start[pool] + off + 8 * i))) return false;
    // Only tracks are noted, because setupData overwrites their words. The word of an initial
    // value is just read, so several records may share it.
    if (track && n) stringRanges.push_back({off, off + 8 * n});
    return true;
  }

  bool keys() {
    // A kind above KEY_CURVE fails the load. For a curve key the whole curve has to lie in the
    // extra pool, 4-aligned, since the key will point straight at it.
    for (u64 i = 0; i < count[H::TABLE_KEY]; ++i) {
      const u8 kind = b[rec(H::TABLE_KEY, i) + F::Key::KIND];
      if (kind > KEY_CURVE) return false;
      if (kind == KEY_CURVE && !inPool(H::POOL_EXTRA, slot(H::TABLE_KEY, i, F::Key::CURVE), sizeof(KxHermiteCurve), 4))
        return false;
    }
    return true;
  }

  bool initValues() {
    for (u64 i = 0; i < count[H::TABLE_INIT_VALUE]; ++i) {
      const u64 r = rec(H::TABLE_INIT_VALUE, i);
      using V = F::InitValue;
      if (!string(w32(r + V::NAME)) || !values(b[r + V::TYPE], w32(r + V::VALUE), 1, false)) return false;
    }
    return true;
  }

  bool tracks() {
    for (u64 i = 0; i < count[H::TABLE_TRACK]; ++i) {
      const u64 r = rec(H::TABLE_TRACK, i);
      using T = F::Track;
      const u8 n = b[r + T::KEY_NUM];
      const u32 first = w32(r + T::KEYS);
      if (!string(w32(r + T::NAME)) || !range(H::TABLE_KEY, first, n)) return false;
      // Compares the low 24 bits alone, as the interpolation kind shares the word. Keys must not
      // run backwards, but two keys may have the same frame.
      auto frame = [&](u64 k) { return w32(rec(H::TABLE_KEY, k) + F::Key::WORD) & 0xFFFFFF; };
      for (u64 k = 1; k < n; ++k)
        if (frame(first + k) < frame(first + k - 1)) return false;
      if (!values(b[r + T::TYPE], w32(r + T::VALUES), n, true)) return false;
    }
    // String values are turned into pointers in place: a word converted
    // twice would read a pointer as an offset.
    std::sort(stringRanges.begin(), stringRanges.end());
    // After sorting, comparing neighbours is enough to find any overlap. Ranges 0-16 and 8-24 fail
    // because 8 < 16; 0-16 and 16-24 only touch and pass.
    for (size_t i = 1; i < stringRanges.size(); ++i)
      if (stringRanges[i].first < stringRanges[i - 1].second) return false;
    return true;
  }

  // The class an object record is made as: unknown, abstract and foreign
  // classes give cGUIObjNull.
  const KxDTI* objectClass(u64 i) const {
    const KxDTI* c = KxDTI::findById(slot(H::TABLE_OBJECT, i, F::Object::CLASS));
    return isCreatable(c, cGUIObject::DTI) ? c : &cGUIObjNull::DTI;
  }

  bool objectSequences() {
    // Makes sure that each block's runs lie inside their tables. animations relies on this when it
    // claims the same runs.
    for (u64 i = 0; i < count[H::TABLE_OBJECT_SEQUENCE]; ++i) {
      const u64 r = rec(H::TABLE_OBJECT_SEQUENCE, i);
      using S = F::ObjectSequence;
      if (!range(H::TABLE_INIT_VALUE, w32(r + S::INIT_VALUES), b[r + S::INIT_VALUE_NUM]) ||
          !range(H::TABLE_TRACK, w32(r + S::TRACKS), b[r + S::TRACK_NUM]))
        return false;
    }
    return true;
  }

  bool objects() {
    for (u64 i = 0; i < count[H::TABLE_OBJECT]; ++i) {
      const u64 r = rec(H::TABLE_OBJECT, i);
      using O = F::Object;
      // The object does not say how many sequence blocks it has, so only the start is tested here,
      // with a length of 0. animations tests the full run with its own sequence count.
      if (!string(w32(r + O::NAME)) || !range(H::TABLE_INIT_VALUE, w32(r + O::INIT_VALUES), b[r + O::INIT_VALUE_NUM]) ||
          !range(H::TABLE_OBJECT_SEQUENCE, w32(r + O::SEQUENCES), 0) || !extraOrNone(w32(r + O::EXTRA)))
        return false;
      if (!own(initOwner, w32(r + O::INIT_VALUES), b[r + O::INIT_VALUE_NUM], objectClass(i))) return false;
    }
    return true;
  }

  // Every link stays inside [first, first + n) and every record is reached
  // once from `root`: a record reached twice would be made (and deleted) twice.
  bool tree(u32 t, u64 first, u64 n, u32 root, u32 nextAt, u32 childAt) const {
    // Uses its own stack instead of recursion, so a long chain of links cannot exhaust the call
    // stack. The seen flags also end loops. A root of NONE is an empty tree, and records that are
    // never reached are accepted.
    std::vector<bool> seen(n, false);
    std::vector<u32> todo{root};
    while (!todo.empty()) {
      const u32 i = todo.back();
      todo.pop_back();
      if (i == NONE) continue;
      // The order of the tests matters: i - first is valid once i >= first, and seen may be read
      // once the distance is below n.
      if (i < first || i - first >= n || seen[i - first]) return false;
      seen[i - first] = true;
      todo.push_back(w32(rec(t, i) + nextAt));
      todo.push_back(w32(rec(t, i) + childAt));
    }
    return true;
  }

  bool animations() {
    for (u64 a = 0; a < count[H::TABLE_ANIMATION]; ++a) {
      const u64 r = rec(H::TABLE_ANIMATION, a);
      using A = F::Animation;
      using O = F::Object;
      using S = F::ObjectSequence;
      // These are 16-bit counts. Each object in the animation's run owns one sequence block per
      // sequence of the animation.
      const u16 objects = kxRead16(b + r + A::OBJECT_NUM), sequences = kxRead16(b + r + A::SEQUENCE_NUM);
      const u16 slots = kxRead16(b + r + A::TRACK_SLOT_NUM);
      const u32 first = w32(r + A::FIRST_OBJECT);
      if (!string(w32(r + A::NAME)) || !range(H::TABLE_SEQUENCE, w32(r + A::SEQUENCES), sequences)) return false;
      // An animation needs at least one object, because its first one is the root from which the
      // tree is walked.
      if (!objects || !range(H::TABLE_OBJECT, first, objects)) return false;
      if (!objectClass(first)->isKindOf(&cGUIObjRoot::DTI)) return false;
      if (!tree(H::TABLE_OBJECT, first, objects, first, O::NEXT, O::CHILD)) return false;
      u64 slotSum = 0;
      for (u64 o = first; o < first + objects; ++o) {
        const u64 orec = rec(H::TABLE_OBJECT, o);
        const u8 reserved = b[orec + O::TRACK_SLOT_NUM];
        // An object reserves slots for its busiest sequence, and the animation must hold the sum.
        // Objects that reserve 3 and 2 need 5 slots, and no sequence of the first may then have
        // more than 3 tracks.
        slotSum += reserved;
        const u32 blocks = w32(orec + O::SEQUENCES);
        if (!range(H::TABLE_OBJECT_SEQUENCE, blocks, sequences)) return false;
        // Widened to 64 bits so that the end of the run cannot wrap.
        for (u64 s = blocks; s < u64(blocks) + sequences; ++s) {
          const u64 srec = rec(H::TABLE_OBJECT_SEQUENCE, s);
          if (b[srec + S::TRACK_NUM] > reserved) return false;
          // Claims use the class the object will really be made as, so that the properties bound
          // later fit the object that gets the values.
          if (!own(initOwner, w32(srec + S::INIT_VALUES), b[srec + S::INIT_VALUE_NUM], objectClass(o)) ||
              !own(trackOwner, w32(srec + S::TRACKS), b[srec + S::TRACK_NUM], objectClass(o)))
            return false;
        }
      }
      if (slotSum > slots) return false;
    }
    for (u64 i = 0; i < count[H::TABLE_SEQUENCE]; ++i)
      if (!string(slot(H::TABLE_SEQUENCE, i, F::Sequence::NAME))) return false;
    return true;
  }

  bool instances() {
    const u32 n = count[H::TABLE_INSTANCE];
    for (u64 i = 0; i < n; ++i) {
      const u64 r = rec(H::TABLE_INSTANCE, i);
      using I = F::Instance;
      // An unknown class fails the load here, unlike for objects, which fall back to cGUIObjNull.
      // setupData uses the instance's class without a null test and depends on this.
      const KxDTI* c = KxDTI::findById(w32(r + I::CLASS));
      // The number of initial values is in the low 16 bits of this word; setupData masks it the
      // same way.
      const u32 values = w32(r + I::INIT_VALUE_NUM) & 0xFFFF;
      if (!isCreatable(c, cGUIInstance::DTI) || !string(w32(r + I::NAME)) || !extraOrNone(w32(r + I::EXTRA)) ||
          !range(H::TABLE_INIT_VALUE, w32(r + I::INIT_VALUES), values) ||
          !own(initOwner, w32(r + I::INIT_VALUES), values, c))
        return false;
    }
    // Without instances the top index is not looked at. Otherwise the links may range over the
    // whole table.
    return n == 0 || tree(H::TABLE_INSTANCE, 0, n, w32(Hd::TOP_INSTANCE), F::Instance::NEXT, F::Instance::CHILD);
  }

  // Checks every index among the flow tables, then the start command and the execute tracks. What
  // a command's parameter indexes depends on its kind, so each kind is tested against its own
  // table.
  bool flow() {
    const u32 flows = count[H::TABLE_FLOW];
    for (u64 i = 0; i < flows; ++i) {
      const u64 r = rec(H::TABLE_FLOW, i);
      const u32 p = w32(r + F::Flow::PARAMETER);
      if (!string(w32(r + F::Flow::NAME))) return false;
      switch (w32(r + F::Flow::KIND)) {
        // The one kind here whose parameter may name nothing; the kinds below must name an
        // existing record.
        case 0: if (!indexOrNone(H::TABLE_FLOW, p)) return false; break;
        case 2: if (p >= count[H::TABLE_FLOW_SEQUENCE]) return false; break;
        case 3: if (p >= count[H::TABLE_FLOW_LIST]) return false; break;
        case 4: if (p >= count[H::TABLE_FLOW_BRANCH]) return false; break;
        case 5: if (p >= count[H::TABLE_FLOW_CALL]) return false; break;
        default: break;
      }
    }
    for (u64 i = 0; i < count[H::TABLE_FLOW_SEQUENCE]; ++i) {
      const u64 r = rec(H::TABLE_FLOW_SEQUENCE, i);
      using S = F::FlowSequence;
      const u32 tracks = w32(r + S::FIRST_TRACK), trackNum = w32(r + S::TRACK_NUM);
      // The track range is tested first in this chain, since own indexes the owner list with it at
      // the end.
      if (!range(H::TABLE_TRACK, tracks, trackNum) ||
          !range(H::TABLE_FLOW_EVENT, w32(r + S::EVENTS), w32(r + S::EVENT_NUM)) ||
          !indexOrNone(H::TABLE_FLOW, w32(r + S::NEXT)) || !own(trackOwner, tracks, trackNum, kInstanceTrackOwner))
        return false;
    }
    using L = F::FlowList;
    for (u64 i = 0; i < count[H::TABLE_FLOW_LIST]; ++i)
      if (!range(H::TABLE_FLOW_REF, slot(H::TABLE_FLOW_LIST, i, L::FIRST), slot(H::TABLE_FLOW_LIST, i, L::NUM)))
        return false;
    // Branch records are read with the field offsets of list records, so the two must keep their
    // first index and number in the same places.
    for (u64 i = 0; i < count[H::TABLE_FLOW_BRANCH]; ++i)
      if (!range(H::TABLE_FLOW_CASE, slot(H::TABLE_FLOW_BRANCH, i, L::FIRST), slot(H::TABLE_FLOW_BRANCH, i, L::NUM)))
        return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_CALL]; ++i)
      if (!indexOrNone(H::TABLE_FLOW, slot(H::TABLE_FLOW_CALL, i, F::FlowCall::CALL)) ||
          !indexOrNone(H::TABLE_FLOW, slot(H::TABLE_FLOW_CALL, i, F::FlowCall::RETURN)))
        return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_EVENT]; ++i)
      if (!string(slot(H::TABLE_FLOW_EVENT, i, F::FlowEvent::NAME))) return false;
    // A list entry must name a command; NONE is refused here because it is above any count.
    for (u64 i = 0; i < count[H::TABLE_FLOW_REF]; ++i)
      if (slot(H::TABLE_FLOW_REF, i, F::FlowRef::FLOW) >= flows) return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_CASE]; ++i) {
      using C = F::FlowCase;
      const u32 first = slot(H::TABLE_FLOW_CASE, i, C::CONDITIONS), n = slot(H::TABLE_FLOW_CASE, i, C::CONDITION_NUM);
      if (!indexOrNone(H::TABLE_FLOW, slot(H::TABLE_FLOW_CASE, i, C::TARGET))) return false;
      // A case without conditions may give NONE as its first index, but then its number must be 0.
      if (first == NONE ? n != 0 : !range(H::TABLE_FLOW_CONDITION, first, n)) return false;
    }
    // The start command has no value for none: with commands it must name one.
    if (flows && w32(Hd::START_FLOW) >= flows) return false;
    // Execute tracks are claimed for the instance base, like those of flow sequences. A track that
    // an object's sequence also uses therefore fails the load.
    const u32 executes = w32(Hd::EXECUTE_NUM), first = w32(Hd::EXECUTE_TRACKS);
    return range(H::TABLE_TRACK, first, executes) && own(trackOwner, first, executes, kInstanceTrackOwner);
  }

  bool files() {
    for (u64 i = 0; i < count[H::TABLE_VARIABLE]; ++i)
      if (!string(slot(H::TABLE_VARIABLE, i, F::Variable::NAME)) ||
          !isCreatable(KxDTI::findById(slot(H::TABLE_VARIABLE, i, F::Variable::CLASS)), cGUIVariable::DTI))
        return false;
    // A texture may have no path, but it must have a name.
    for (u64 i = 0; i < count[H::TABLE_TEXTURE]; ++i)
      if (!stringOrNone(slot(H::TABLE_TEXTURE, i, F::Texture::PATH)) ||
          !string(slot(H::TABLE_TEXTURE, i, F::Texture::NAME)))
        return false;
    static_assert(F::File::PATH == F::Resource::PATH);
    for (u32 t : {u32(H::TABLE_FONT), u32(H::TABLE_MESSAGE), u32(H::TABLE_LAYOUT_REF), u32(H::TABLE_RESOURCE)})
      for (u64 i = 0; i < count[t]; ++i)
        if (!stringOrNone(slot(t, i, F::File::PATH))) return false;
    for (u64 i = 0; i < count[H::TABLE_RESOURCE]; ++i)
      if (!resourceClass(slot(H::TABLE_RESOURCE, i, F::Resource::CLASS_ID))) return false;
    for (u64 i = 0; i < count[H::TABLE_AUX]; ++i)
      if (!stringOrNone(slot(H::TABLE_AUX, i, F::Aux::STRING))) return false;
    // An offset of 0 means no vertex data and is valid only with a size of 0. Any other offset
    // must keep the data clear of the header and inside the block.
    const u32 vsize = w32(Hd::VERTEX_SIZE), voff = w32(Hd::VERTEX_DATA);
    if (voff && (voff < HEADER_SIZE || !kxInside(voff, vsize, size))) return false;
    return vsize == 0 || voff != 0;
  }

  // The font-filter records are as long as their class's parameter list
  // says, so an unknown class cannot be skipped: it fails the load.
  bool fontFilters() {
    // Walks the records one after another, as each one's length is known only from its class. The
    // class is made once as a probe, and the properties it registers give the number and types of
    // the values that follow.
    const u32 n = w32(kCountOffset[H::TABLE_FONT_FILTER]);
    if (!n || !present(H::TABLE_FONT_FILTER)) return true;
    u64 at = start[H::TABLE_FONT_FILTER];
    const u64 limit = end[H::TABLE_FONT_FILTER];
    for (u32 i = 0; i < n; ++i) {
      if (!kxInside(at, F::FontFilter::VALUES, limit)) return false;
      const u32 id = w32(at + F::FontFilter::CLASS_ID);
      at += F::FontFilter::VALUES;
      // A class id of 0 is an empty entry: it has the fixed part and no values.
      if (!id) continue;
      const KxDTI* c = KxDTI::findById(id);
      if (!isCreatable(c, cGUIFontFilter::DTI)) return false;
      KxObject* probe = c->newInstance();
      if (!probe) return false;
      KxPropertyList list;
      probe->registerProperties(&list);
      bool ok = true;
      // Values stand in the order in which the class registers its properties. createFontFilters
      // walks the same order, so changing a filter's properties changes how its records are read.
      for (const KxProperty* p = list.getFirst(); p && ok; p = p->getNewer()) {
        const u32 bytes = parameterBytes(p->getType());
        if (!kxInside(at, bytes, limit)) ok = false;
        else if (p->getType() == KX_PROP_CLASSREF &&
                 (!stringOrNone(w32(at + 4)) || !resourceClass(w32(at), p->getFieldClass())))
          ok = false;
        at += bytes;
      }
      // The list was filled from the probe's own properties, so it is emptied before the probe
      // goes. Both happen before the result is looked at, so a failure leaks nothing.
      list.clear();
      delete probe;
      if (!ok) return false;
    }
    return true;
  }

  // A class id of a resource to request: one the registry lacks gives none,
  // but a registered class must be a resource (of the field's class, for a
  // plain field), or the resource would be stored where another is expected.
  static bool resourceClass(u32 id, const KxDTI* field = nullptr) {
    // An id of 0 or an unregistered one is accepted; the places that request resources skip it.
    const KxDTI* c = id ? KxDTI::findById(id) : nullptr;
    return !c || (c->isKindOf(&cResource::DTI) && (!field || c->isKindOf(field)));
  }

  // Sizes in the file, shared by the check and createFontFilters so that both step alike. A class
  // reference takes 8 bytes: the class id, then the path's string offset. Types given as 0 have no
  // data in the record.
  static u32 parameterBytes(u16 type) {
    switch (type) {
      case KX_PROP_U32: case KX_PROP_S32: case KX_PROP_F32: case KX_PROP_COLOR: return 4;
      case KX_PROP_CLASSREF: return 8;
      default: return 0;
    }
  }

  // The order is part of the check. directory supplies the counts that size the owner lists, and
  // objectSequences must pass before animations, which claims those runs without testing their
  // ranges again.
  bool run() {
    if (!directory()) return false;
    initOwner.assign(count[H::TABLE_INIT_VALUE], nullptr);
    trackOwner.assign(count[H::TABLE_TRACK], nullptr);
    return keys() && initValues() && tracks() && objectSequences() && objects() && animations() && instances() &&
           flow() && files() && fontFilters();
  }
};

// ---------------------------------------------------------------- the resource

rGUI::rGUI() { addAttr(ATTR_NATIVE); }

rGUI::~rGUI() { unload(); }

void* rGUI::allocate(u32 size) { return kxClassBlockAlloc(DTI, size); }

void rGUI::free(void* block) { kxClassBlockFree(DTI, block); }

// Drops whatever was loaded before, even if the new load then fails. Each failure after the read
// frees the block and puts its pointer and size back to empty.
bool rGUI::load(KxStream* stream) {
  unload();
  if (!stream) return false;
  mpBlock = readImage(stream, DTI.getAllocator(), &mSize, HEADER_SIZE);
  if (!mpBlock) return false;
  if (kxRead32(mpBlock + Hd::MAGIC) != MAGIC || kxRead32(mpBlock + Hd::VERSION) != VERSION) {
    free(mpBlock);
    mpBlock = nullptr;
    mSize = 0;
    return false;
  }
  mAttr = kxRead32(mpBlock + Hd::ATTR);
  // Set-up can fail only before it has written to the block or requested a file, so freeing the
  // block is enough here.
  if (!setupData()) {
    mAttr = 0;
    free(mpBlock);
    mpBlock = nullptr;
    mSize = 0;
    return false;
  }
  return true;
}

// Counts stay in the header as the file wrote them. The table's pointer is tested too, so an
// absent table counts 0 here.
u32 rGUI::getCount(u32 table) const {
  if (!isSetup() || table >= H::TABLE_NUM || !kCountOffset[table] || !getTable(table)) return 0;
  return kxRead32(mpBlock + kCountOffset[table]);
}

void* rGUI::getTable(u32 table) const {
  return isSetup() && table < H::TABLE_NUM ? getHeader()->mpTable[table] : nullptr;
}

// Tries the GUI system's rewritten path first and takes that resource if the request finds one;
// otherwise the path from the layout is requested. The caller stores the result in a record, and
// releaseAll releases it.
cResource* rGUI::requestFile(const KxDTI* type, const char* path) {
  sResource* manager = sResource::get();
  if (!manager || !path) return nullptr;
  char buffer[PATH_SIZE];
  const sGUI* gui = sGUI::get();
  if (gui && gui->rewriteLayoutPath(buffer, path))
    if (cResource* found = manager->requestResource(type, buffer, sResource::REQUEST_FIND)) return found;
  return manager->requestResource(type, path, sResource::REQUEST_NOW);
}

// Checks first, then rewrites the block. The first half turns offsets and indices into pointers,
// table by table, and binds properties; the second requests files. Each slot may be turned only
// once, because afterwards it no longer holds a number.
bool rGUI::setupData() {
  if (!mpBlock || mSize < HEADER_SIZE) return false;
  // Tables start and count as the check found them (a table without
  // records is absent), read before their slots are rewritten.
  u32 start[H::TABLE_NUM], count[H::TABLE_NUM];
  {
    // The check lives in its own scope, so its lists are freed before the rewriting starts. The
    // starts and counts are copied out for use by the lambdas below.
    Check check;
    check.b = mpBlock;
    check.size = mSize;
    if (!check.run()) return false;
    // Kept as offsets for the extra-data getters, which test addresses against the pool long after
    // the check is gone.
    mExtraStart = u32(check.start[H::POOL_EXTRA]);
    mExtraEnd = u32(check.end[H::POOL_EXTRA]);
    for (u32 t = 0; t < H::TABLE_NUM; ++t) {
      start[t] = u32(check.start[t]);
      count[t] = check.count[t];
    }
  }
  u8* b = mpBlock;
  // The same bytes seen as a structure: once a slot is rewritten, the header's pointer members can
  // be used directly.
  auto* header = reinterpret_cast<H*>(b);
  auto w32 = [&](const u8* at) { return kxRead32(at); };
  // Turns a string offset into a pointer to its text, or null for NONE. It reads the string pool
  // through the header, so it works only after the directory has been rewritten.
  auto str = [&](u8* at) {
    const u32 off = w32(at);
    put(at, off == NONE ? nullptr : header->mpTable[H::POOL_STRING] ? static_cast<u8*>(header->mpTable[H::POOL_STRING]) + off : nullptr);
  };

  mScreenWidth = header->mScreenWidth;
  mScreenHeight = header->mScreenHeight;
  // Bits 0-1 are the base Z, bit 2 the frame-rate mode and bits 3-4 the language setting. A word
  // of 0x0D gives 1, 1 and 1.
  const u32 settings = header->mSettings;
  setBaseZ(settings & 3);
  setFrameRateMode((settings >> 2) & 1);
  setLanguageSettingNo((settings >> 3) & 3);

  // From here on the directory holds pointers, null for absent tables, and the lambdas below
  // depend on it.
  for (u32 t = 0; t < H::TABLE_NUM; ++t) put(b + kDirectory + 8 * t, start[t] ? b + start[t] : nullptr);
  auto table = [&](u32 t) { return static_cast<u8*>(header->mpTable[t]); };
  auto rec = [&](u32 t, u64 i) { return table(t) + i * kRecordSize[t]; };
  // An index past the table's records (none, or the start of an empty
  // run) refers to nothing: no reference leaves the records.
  auto ref = [&](u8* at, u32 t) {
    const u32 i = w32(at);
    put(at, i >= count[t] || !table(t) ? nullptr : rec(t, i));
  };
  auto pool = [&](u8* at, u32 t) {
    const u32 off = w32(at);
    put(at, off == NONE || !table(t) ? nullptr : table(t) + off);
  };
  ref(b + Hd::START_FLOW, H::TABLE_FLOW);
  ref(b + Hd::EXECUTE_TRACKS, H::TABLE_TRACK);
  { const u32 off = w32(b + Hd::VERTEX_DATA); put(b + Hd::VERTEX_DATA, off ? b + off : nullptr); }
  setDeviceOrientation(1);

  // The slot is turned for curve keys alone; for other kinds the check never looked at it.
  for (u64 i = 0; i < count[H::TABLE_KEY]; ++i)
    if (rec(H::TABLE_KEY, i)[F::Key::KIND] == KEY_CURVE) pool(rec(H::TABLE_KEY, i) + F::Key::CURVE, H::POOL_EXTRA);

  auto value = [&](u8* at, u8 type, u32 n, bool track) {
    u32 p, bytes, align;
    // For a type without a pool the slot is left as it is, which keeps a byte or integer that
    // stands in the record itself.
    if (!Check::valuePlace(type, &p, &bytes, &align)) return;
    const u32 off = w32(at);
    u8* values = table(p) && n ? table(p) + off : nullptr;
    // The slot of a text initial value leads straight to its text, and the pool's word stays an
    // offset.
    if (type == VALUE_STRING && !track) {
      put(at, values ? static_cast<u8*>(table(H::POOL_STRING)) + w32(values) : nullptr);
      return;
    }
    // A track needs an array of texts, so its words in the pool become pointers where they stand.
    // The check has made sure that no two tracks share a word.
    if (type == VALUE_STRING)
      for (u32 k = 0; k < n; ++k) put(values + 8 * k, table(H::POOL_STRING) + w32(values + 8 * k));
    put(at, values);
  };
  // Run-time slots are 0 in a sound file; whatever a file holds there is
  // cleared, so that nothing later takes it for a property or an object.
  for (u64 i = 0; i < count[H::TABLE_INIT_VALUE]; ++i)
    put(rec(H::TABLE_INIT_VALUE, i) + F::InitValue::PROPERTY, nullptr);
  for (u64 i = 0; i < count[H::TABLE_TRACK]; ++i) put(rec(H::TABLE_TRACK, i) + F::Track::PROPERTY, nullptr);
  // releaseAll releases any draw texture it finds here, so a leftover number must not pass for
  // one.
  for (u64 i = 0; i < count[H::TABLE_TEXTURE]; ++i) put(rec(H::TABLE_TEXTURE, i) + F::Texture::DRAW_TEXTURE, nullptr);
  // Initial values go before tracks. Both may use the same text word, and the loop over the tracks
  // turns such words into pointers, which could no longer be read as offsets.
  for (u64 i = 0; i < count[H::TABLE_INIT_VALUE]; ++i) {
    u8* r = rec(H::TABLE_INIT_VALUE, i);
    using V = F::InitValue;
    str(r + V::NAME);
    value(r + V::VALUE, r[V::TYPE], 1, false);
  }
  for (u64 i = 0; i < count[H::TABLE_TRACK]; ++i) {
    u8* r = rec(H::TABLE_TRACK, i);
    using T = F::Track;
    str(r + T::NAME);
    ref(r + T::KEYS, H::TABLE_KEY);
    value(r + T::VALUES, r[T::TYPE], r[T::KEY_NUM], true);
  }
  for (u64 i = 0; i < count[H::TABLE_SEQUENCE]; ++i) str(rec(H::TABLE_SEQUENCE, i) + F::Sequence::NAME);
  // Must be done before the animations below, which reach the initial values and tracks through
  // these two pointers.
  for (u64 i = 0; i < count[H::TABLE_OBJECT_SEQUENCE]; ++i) {
    ref(rec(H::TABLE_OBJECT_SEQUENCE, i) + F::ObjectSequence::INIT_VALUES, H::TABLE_INIT_VALUE);
    ref(rec(H::TABLE_OBJECT_SEQUENCE, i) + F::ObjectSequence::TRACKS, H::TABLE_TRACK);
  }

  const sGUI* gui = sGUI::get();
  const sGUI::ClassProperties* objects = gui ? gui->getObjectPropertyTable() : nullptr;
  const sGUI::ClassProperties* instances = gui ? gui->getInstancePropertyTable() : nullptr;
  // Accepts a null run. Properties are looked up by name, so the names must have been turned into
  // text already.
  auto bindValues = [&](InitValue* v, u32 n, const sGUI::ClassProperties* props) {
    for (u32 k = 0; v && k < n; ++k) bindProperty(&v[k], sGUI::findPropertyInfo(props, v[k].mpName));
  };
  for (u64 i = 0; i < count[H::TABLE_OBJECT]; ++i) {
    u8* r = rec(H::TABLE_OBJECT, i);
    using O = F::Object;
    str(r + O::NAME);
    const KxDTI* c = KxDTI::findById(w32(r + O::CLASS));
    // A class that cannot be made as a GUI object is stored as null, and objectProps then reads it
    // as cGUIObjNull.
    put(r + O::CLASS, isCreatable(c, cGUIObject::DTI) ? c : nullptr);
    ref(r + O::INIT_VALUES, H::TABLE_INIT_VALUE);
    ref(r + O::SEQUENCES, H::TABLE_OBJECT_SEQUENCE);
    pool(r + O::EXTRA, H::POOL_EXTRA);
  }
  // Picks the same class as Check::objectClass, so values are bound to the class for which they
  // were claimed.
  auto objectProps = [&](const ObjectInfo* o) {
    return sGUI::findClassProperties(objects, (o->mpClass ? o->mpClass : &cGUIObjNull::DTI)->getId());
  };
  for (u64 i = 0; i < count[H::TABLE_OBJECT]; ++i) {
    const auto* o = reinterpret_cast<const ObjectInfo*>(rec(H::TABLE_OBJECT, i));
    bindValues(o->mpInitValues, o->mInitValueNum, objectProps(o));
  }
  // Sequence values and tracks are bound through the animation, since it alone knows how many
  // sequence blocks each of its objects has.
  for (u64 a = 0; a < count[H::TABLE_ANIMATION]; ++a) {
    u8* r = rec(H::TABLE_ANIMATION, a);
    ref(r + F::Animation::SEQUENCES, H::TABLE_SEQUENCE);
    str(r + F::Animation::NAME);
    const auto* anim = reinterpret_cast<const AnimationInfo*>(r);
    for (u32 k = 0; k < anim->mObjectNum; ++k) {
      const auto* o = reinterpret_cast<const ObjectInfo*>(rec(H::TABLE_OBJECT, anim->mFirstObject + k));
      const sGUI::ClassProperties* props = objectProps(o);
      for (u32 s = 0; s < anim->mSequenceNum; ++s) {
        ObjectSequenceInfo& block = o->mpSequences[s];
        bindValues(block.mpInitValues, block.mInitValueNum, props);
        for (u32 t = 0; block.mpTracks && t < block.mTrackNum; ++t)
          bindProperty(&block.mpTracks[t], sGUI::findPropertyInfo(props, block.mpTracks[t].mpName));
      }
    }
  }
  for (u64 i = 0; i < count[H::TABLE_INSTANCE]; ++i) {
    u8* r = rec(H::TABLE_INSTANCE, i);
    using I = F::Instance;
    str(r + I::NAME);
    // The id has to be read before the next line writes the class pointer over it. The check has
    // made sure that the class exists.
    const KxDTI* c = KxDTI::findById(w32(r + I::CLASS));
    put(r + I::CLASS, c);
    ref(r + I::INIT_VALUES, H::TABLE_INIT_VALUE);
    pool(r + I::EXTRA, H::POOL_EXTRA);
    const auto* inst = reinterpret_cast<const InstanceInfo*>(r);
    bindValues(inst->mpInitValues, inst->mInitValueNum & 0xFFFF, sGUI::findClassProperties(instances, c->getId()));
  }
  for (u64 i = 0; i < count[H::TABLE_FLOW]; ++i) {
    u8* r = rec(H::TABLE_FLOW, i);
    str(r + F::Flow::NAME);
    u8* p = r + F::Flow::PARAMETER;
    // Matches the kinds tested in Check::flow. A parameter that names a flow sequence is not
    // turned here and stays an index.
    switch (w32(r + F::Flow::KIND)) {
      case FLOW_JUMP: ref(p, H::TABLE_FLOW); break;
      case FLOW_LIST: ref(p, H::TABLE_FLOW_LIST); break;
      case FLOW_BRANCH: ref(p, H::TABLE_FLOW_BRANCH); break;
      case FLOW_CALL: ref(p, H::TABLE_FLOW_CALL); break;
      default: break;
    }
  }
  // The next command and the events become pointers, while the first track stays an index.
  for (u64 i = 0; i < count[H::TABLE_FLOW_SEQUENCE]; ++i) {
    ref(rec(H::TABLE_FLOW_SEQUENCE, i) + F::FlowSequence::NEXT, H::TABLE_FLOW);
    ref(rec(H::TABLE_FLOW_SEQUENCE, i) + F::FlowSequence::EVENTS, H::TABLE_FLOW_EVENT);
  }
  for (u64 i = 0; i < count[H::TABLE_FLOW_LIST]; ++i)
    ref(rec(H::TABLE_FLOW_LIST, i) + F::FlowList::FIRST, H::TABLE_FLOW_REF);
  for (u64 i = 0; i < count[H::TABLE_FLOW_BRANCH]; ++i)
    ref(rec(H::TABLE_FLOW_BRANCH, i) + F::FlowBranch::FIRST, H::TABLE_FLOW_CASE);
  for (u64 i = 0; i < count[H::TABLE_FLOW_CALL]; ++i) {
    ref(rec(H::TABLE_FLOW_CALL, i) + F::FlowCall::CALL, H::TABLE_FLOW);
    ref(rec(H::TABLE_FLOW_CALL, i) + F::FlowCall::RETURN, H::TABLE_FLOW);
  }
  for (u64 i = 0; i < count[H::TABLE_FLOW_EVENT]; ++i) str(rec(H::TABLE_FLOW_EVENT, i) + F::FlowEvent::NAME);
  for (u64 i = 0; i < count[H::TABLE_FLOW_REF]; ++i) ref(rec(H::TABLE_FLOW_REF, i) + F::FlowRef::FLOW, H::TABLE_FLOW);
  for (u64 i = 0; i < count[H::TABLE_FLOW_CASE]; ++i) {
    ref(rec(H::TABLE_FLOW_CASE, i) + F::FlowCase::TARGET, H::TABLE_FLOW);
    ref(rec(H::TABLE_FLOW_CASE, i) + F::FlowCase::CONDITIONS, H::TABLE_FLOW_CONDITION);
  }
  for (u64 i = 0; i < count[H::TABLE_VARIABLE]; ++i) {
    u8* r = rec(H::TABLE_VARIABLE, i);
    str(r + F::Variable::NAME);
    put(r + F::Variable::CLASS, KxDTI::findById(w32(r + F::Variable::CLASS)));
  }

  // From here on files are requested: nothing below may fail.
  tSetupPath.push_back(sResource::makeKey(&DTI, getPath()));
  // The path slot is turned before the request, because mpPath reads that slot. A texture without
  // a path has both slots cleared, so releaseAll passes over it.
  for (u64 i = 0; i < count[H::TABLE_TEXTURE]; ++i) {
    u8* r = rec(H::TABLE_TEXTURE, i);
    auto* t = reinterpret_cast<TextureInfo*>(r);
    str(r + F::Texture::NAME);
    if (w32(r + F::Texture::PATH) == NONE) {
      put(r + F::Texture::RESOURCE, nullptr);
      put(r + F::Texture::PATH, nullptr);
      continue;
    }
    str(r + F::Texture::PATH);
    // A value of 1 in the two low bits of the kind picks a render target; the others are ordinary
    // textures.
    const KxDTI* type = (t->mKind & 3) == 1 ? &rRenderTargetTexture::DTI : &rTexture::DTI;
    put(r + F::Texture::RESOURCE, requestFile(type, t->mpPath));
  }
  for (u64 i = 0; i < count[H::TABLE_FONT]; ++i) {
    u8* r = rec(H::TABLE_FONT, i);
    str(r + F::File::PATH);
    auto* f = reinterpret_cast<FileInfo*>(r);
    f->mpResource = f->mpPath ? requestFile(&rGUIFont::DTI, f->mpPath) : nullptr;
  }
  // Needs the string pool's pointer for the filters' resource paths, so it cannot run before the
  // directory is rewritten.
  createFontFilters();
  for (u64 i = 0; i < count[H::TABLE_MESSAGE]; ++i) {
    u8* r = rec(H::TABLE_MESSAGE, i);
    str(r + F::File::PATH);
    auto* f = reinterpret_cast<FileInfo*>(r);
    f->mpResource = f->mpPath ? requestFile(&rGUIMessage::DTI, f->mpPath) : nullptr;
  }
  sResource* manager = sResource::get();
  for (u64 i = 0; i < count[H::TABLE_LAYOUT_REF]; ++i) {
    u8* r = rec(H::TABLE_LAYOUT_REF, i);
    str(r + F::File::PATH);
    auto* f = reinterpret_cast<FileInfo*>(r);
    f->mpResource = nullptr;
    if (!f->mpPath || !manager) continue;
    // A layout already being set up on this thread (itself, or one that led
    // here) would wait for its own load: the reference gives none.
    const u64 key = sResource::makeKey(&DTI, f->mpPath);
    // If A refers to B and B back to A, the list holds A and B while B is set up, so B's reference
    // to A stays null and A still gets B.
    if (std::find(tSetupPath.begin(), tSetupPath.end(), key) != tSetupPath.end()) continue;
    f->mpResource = manager->requestResource(&DTI, f->mpPath, sResource::REQUEST_NOW);
  }
  for (u64 i = 0; i < count[H::TABLE_RESOURCE]; ++i) {
    u8* r = rec(H::TABLE_RESOURCE, i);
    auto* res = reinterpret_cast<ResourceInfo*>(r);
    const KxDTI* c = KxDTI::findById(res->mClassId);
    // An unknown class or a missing path leaves both slots null instead of failing, as the load
    // can no longer be undone here.
    if (!c || !c->isKindOf(&cResource::DTI) || w32(r + F::Resource::PATH) == NONE) {
      put(r + F::Resource::RESOURCE, nullptr);
      put(r + F::Resource::PATH, nullptr);
      continue;
    }
    str(r + F::Resource::PATH);
    res->mpResource = manager ? manager->requestResource(c, res->mpPath, sResource::REQUEST_NOW) : nullptr;
  }
  // Matches the push above. Nothing between the two leaves this method, so the list stays
  // balanced; it comes after the last request that could set up another layout.
  tSetupPath.pop_back();
  for (u64 i = 0; i < count[H::TABLE_AUX]; ++i) str(rec(H::TABLE_AUX, i) + F::Aux::STRING);

  const u32 vsize = header->mVertexDataSize;
  // The vertices are copied into a buffer of their own. If the lock fails, the buffer remains
  // without the data and the load still succeeds.
  if (vsize && header->mpVertexData) {
    mpVertexBuffer = new nDraw::VertexBuffer(vsize, nDraw::USAGE_DYNAMIC, nullptr);
    if (mpVertexBuffer) {
      if (u8* p = mpVertexBuffer->lock(nDraw::LOCK_WRITE, 0)) {
        std::memcpy(p, header->mpVertexData, vsize);
        mpVertexBuffer->unlock(vsize);
      }
    }
  }
  // Set last, so that the getters never show a half-turned block.
  mSettings |= SETTING_SETUP;
  return true;
}

// Makes the filters and fills their properties from the variable-length records that
// Check::fontFilters has walked. It runs before the set-up flag is on, so it reads the count and
// the table from the header; getFontFilterNum would still give 0.
void rGUI::createFontFilters() {
  const u32 n = kxRead32(mpBlock + kCountOffset[H::TABLE_FONT_FILTER]);
  const u8* at = static_cast<const u8*>(getHeader()->mpTable[H::TABLE_FONT_FILTER]);
  if (!n || !at) return;
  mpFontFilter = static_cast<cGUIFontFilter**>(allocate(u32(sizeof(cGUIFontFilter*) * n)));
  if (!mpFontFilter) return;
  // releaseAll deletes every entry, and a skipped record or an early return leaves some unfilled,
  // so all start as null.
  for (u32 i = 0; i < n; ++i) mpFontFilter[i] = nullptr;
  sResource* manager = sResource::get();
  for (u32 i = 0; i < n; ++i) {
    const u32 classId = kxRead32(at + F::FontFilter::CLASS_ID);
    const u32 id = kxRead32(at + F::FontFilter::ID);
    at += F::FontFilter::VALUES;
    // An empty record leaves its entry null, so positions in the array still match those in the
    // file.
    if (!classId) continue;
    auto* filter = kxCast<cGUIFontFilter>(KxDTI::findById(classId)->newInstance());
    if (!filter) return;
    filter->setFilterId(id);
    mpFontFilter[i] = filter;
    KxPropertyList list;
    filter->registerProperties(&list);
    for (KxProperty* p = const_cast<KxProperty*>(list.getFirst()); p; p = p->getNewer()) {
      switch (p->getType()) {
        case KX_PROP_U32: p->setU32(kxRead32(at)); break;
        case KX_PROP_S32: p->setS32(s32(kxRead32(at))); break;
        case KX_PROP_F32: p->setF32(f32(kxRead32(at))); break;
        case KX_PROP_COLOR: {
          const u32 c = kxRead32(at);
          // The lowest byte comes first: 0x40302010 gives the components 0x10, 0x20, 0x30, 0x40.
          p->setColor(KxColor(u8(c), u8(c >> 8), u8(c >> 16), u8(c >> 24)));
          break;
        }
        case KX_PROP_CLASSREF: {
          const KxDTI* c = KxDTI::findById(kxRead32(at));
          const u32 off = kxRead32(at + 4);
          if (manager && c && c->isKindOf(&cResource::DTI) && off != NONE) {
            const char* path = static_cast<const char*>(getHeader()->mpTable[H::POOL_STRING]) + off;
            if (cResource* r = manager->requestResource(c, path, sResource::REQUEST_NOW)) {
              p->setClass(r);
              // Gives up the reference that came with the request, now that the property has been
              // handed the resource.
              r->release();
            }
          }
          break;
        }
        default: break;
      }
      // Moves on even when the value was not used, such as a reference with no path. Otherwise all
      // later values would be read from the wrong place.
      at += Check::parameterBytes(p->getType());
    }
    list.clear();
  }
}

// Must run while the set-up flag is on: every count comes from a getter that gives 0 without it,
// and nothing would then be released.
void rGUI::releaseAll() {
  for (u64 i = 0; i < getCount(H::TABLE_TEXTURE); ++i) {
    auto* t = &getTableAs<TextureInfo>(H::TABLE_TEXTURE)[i];
    if (t->mpTexture) t->mpTexture->release();
    // This reference was added by replaceDrawTexture.
    if (t->mpDrawTexture) t->mpDrawTexture->release();
    t->mpTexture = nullptr;
    t->mpDrawTexture = nullptr;
  }
  for (u32 table : {u32(H::TABLE_FONT), u32(H::TABLE_MESSAGE), u32(H::TABLE_LAYOUT_REF)})
    for (u64 i = 0; i < getCount(table); ++i) {
      auto* f = &getTableAs<FileInfo>(table)[i];
      if (f->mpResource) f->mpResource->release();
      f->mpResource = nullptr;
    }
  for (u64 i = 0; i < getCount(H::TABLE_RESOURCE); ++i) {
    auto* r = &getTableAs<ResourceInfo>(H::TABLE_RESOURCE)[i];
    if (r->mpResource) r->mpResource->release();
    r->mpResource = nullptr;
  }
  if (mpFontFilter) {
    for (u32 i = 0; i < getFontFilterNum(); ++i) delete mpFontFilter[i];
    free(mpFontFilter);
    mpFontFilter = nullptr;
  }
}

// Can be called at any time, also twice or with nothing loaded; load and the destructor both use
// it.
bool rGUI::unload() {
  if (mpBlock) {
    // Without the flag the slots may still hold the file's numbers, so nothing is released through
    // them.
    if (isSetup()) releaseAll();
    mSettings &= ~SETTING_SETUP;
    free(mpBlock);
    mpBlock = nullptr;
    mSize = 0;
  }
  mExtraStart = mExtraEnd = 0;
  // The vertex buffer is separate from the block and is released on its own.
  if (mpVertexBuffer) mpVertexBuffer->release();
  mpVertexBuffer = nullptr;
  return true;
}

const u8* rGUI::getExtraDataEnd() const {
  return isSetup() && mExtraStart ? mpBlock + mExtraEnd : nullptr;
}

const void* rGUI::getExtraData(const void* at, u32 bytes) const {
  // The pool's end itself holds no bytes but is inside it for an empty read.
  if (bytes == 0 && at && at == getExtraDataEnd()) return at;
  // The second test refuses a pointer outside the pool when bytes is 0. In a pool of 16 bytes, a
  // pointer at 12 may read 4 bytes, while 5 give null.
  return bytes <= getExtraBytes(at) && getExtraBytes(at) ? at : nullptr;
}

// Bytes from the pointer to the pool's end, or 0 for null, for a pointer outside the pool and
// before set-up. The end itself counts as outside.
u32 rGUI::getExtraBytes(const void* at) const {
  if (!isSetup() || !mExtraStart || !at) return 0;
  // Compared as addresses: a pointer from elsewhere is not in the pool.
  const uintptr_t p = reinterpret_cast<uintptr_t>(at), start = reinterpret_cast<uintptr_t>(mpBlock) + mExtraStart;
  const uintptr_t end = reinterpret_cast<uintptr_t>(mpBlock) + mExtraEnd;
  return p >= start && p < end ? u32(end - p) : 0;
}

u64 rGUI::getLayoutId() const { return mpBlock ? getHeader()->mLayoutId : 0; }

u32 rGUI::getFontFilterNum() const {
  return isSetup() ? kxRead32(mpBlock + kCountOffset[H::TABLE_FONT_FILTER]) : 0;
}

// Entries can be null for empty records, hence the test. With equal ids the first filter is
// returned.
cGUIFontFilter* rGUI::getFontFilter(u32 id) const {
  if (!mpFontFilter) return nullptr;
  for (u32 i = 0; i < getFontFilterNum(); ++i)
    if (mpFontFilter[i] && mpFontFilter[i]->getFilterId() == id) return mpFontFilter[i];
  return nullptr;
}

// Searches by id, not by position, and returns the first match; the pointer leads into the block
// and ends with it.
const AnimationInfo* rGUI::getAnimation(u32 id) const {
  const auto* t = getTableAs<AnimationInfo>(H::TABLE_ANIMATION);
  for (u32 i = 0; t && i < getCount(H::TABLE_ANIMATION); ++i)
    if (t[i].mId == id) return &t[i];
  return nullptr;
}

TextureInfo* rGUI::getTexture(u32 id) const {
  auto* t = getTableAs<TextureInfo>(H::TABLE_TEXTURE);
  for (u32 i = 0; t && i < getCount(H::TABLE_TEXTURE); ++i)
    if (t[i].mId == id) return &t[i];
  return nullptr;
}

// Fonts, message files and layout references share one record form, so one search serves all
// three.
const FileInfo* rGUI::findFile(u32 table, u32 id) const {
  const auto* t = getTableAs<FileInfo>(table);
  for (u32 i = 0; t && i < getCount(table); ++i)
    if (t[i].mId == id) return &t[i];
  return nullptr;
}

const FontInfo* rGUI::getFont(u32 id) const { return findFile(H::TABLE_FONT, id); }
const MessageInfo* rGUI::getMessageFile(u32 id) const { return findFile(H::TABLE_MESSAGE, id); }
const LayoutRefInfo* rGUI::getLayoutRef(u32 id) const { return findFile(H::TABLE_LAYOUT_REF, id); }

// The record takes over the caller's reference to the new texture, and the old one is returned
// unreleased for the caller to release. With an unknown id null comes back and the new texture is
// not taken.
rTexture* rGUI::replaceTexture(u32 id, rTexture* texture) {
  TextureInfo* t = getTexture(id);
  if (!t) return nullptr;
  rTexture* old = t->mpTexture;
  t->mpTexture = texture;
  // A null or zero-sized texture keeps the previous inverse sizes, which avoids dividing by zero.
  // 256 x 128 gives 0.00390625 and 0.0078125.
  if (texture && texture->getWidth() && texture->getHeight()) {
    t->mInvWidth = 1.0f / f32(texture->getWidth());
    t->mInvHeight = 1.0f / f32(texture->getHeight());
  }
  return old;
}

// Puts a bare draw texture in the place of the resource texture, which is returned unreleased for
// the caller to release.
rTexture* rGUI::replaceDrawTexture(u32 id, nDraw::Texture* texture) {
  TextureInfo* t = getTexture(id);
  if (!t) return nullptr;
  rTexture* old = t->mpTexture;
  t->mpTexture = nullptr;
  if (t->mpDrawTexture) t->mpDrawTexture->release();
  t->mpDrawTexture = texture;
  if (texture) {
    // Unlike replaceTexture, this adds a reference of the record's own, so the caller keeps the
    // one it has.
    texture->addRef();
    const u16 w = u16(texture->getWidth()), h = u16(texture->getHeight());
    if (w && h) {
      t->mInvWidth = 1.0f / f32(w);
      t->mInvHeight = 1.0f / f32(h);
    }
  }
  return old;
}

// The properties go through getters and setters, so a value written by name takes the same route
// as the settings applied in setupData.
void rGUI::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("UseAlphaMask", this, &rGUI::isUseAlphaMask, &rGUI::setUseAlphaMask);
  list->addAccessor<KX_PROP_U32>("BaseZ", this, &rGUI::getBaseZ, &rGUI::setBaseZ);
  list->addAccessor<KX_PROP_U32>("FrameRateMode", this, &rGUI::getFrameRateMode, &rGUI::setFrameRateMode);
  list->addAccessor<KX_PROP_U32>("LanguageSettingNo", this, &rGUI::getLanguageSettingNo, &rGUI::setLanguageSettingNo);
  list->addAccessor<KX_PROP_BOOL>("3D", this, &rGUI::is3D, &rGUI::set3D);
  list->addAccessor<KX_PROP_BOOL>("ChangeScaleByOrientation", this, &rGUI::isChangeScaleByOrientation,
                                  &rGUI::setChangeScaleByOrientation);
  list->addAccessor<KX_PROP_U32>("DeviceOrientation", this, &rGUI::getDeviceOrientation, &rGUI::setDeviceOrientation);
}
