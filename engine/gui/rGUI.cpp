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

constexpr u32 NONE = 0xFFFFFFFFu;
constexpr u32 kDirectory = 0x0A8;
constexpr u32 kCountOffset[H::TABLE_NUM] = {0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C, 0x44, 0x48, 0x4C, 0x50,
                                            0x54, 0x58, 0x5C, 0x60, 0x68, 0x64, 0x6C, 0x70, 0x74, 0x78,
                                            0x7C, 0x80, 0x84, 0x88, 0,    0x40, 0,    0,    0,    0};
constexpr u32 kRecordSize[H::TABLE_NUM] = {32, 16, 56, 24, 32, 40, 56, 32, 48, 16, 16, 16, 24, 8, 16,
                                           32, 40, 72, 24, 0,  24, 24, 24, 56, 0,  16, 0,  0,  0, 0};

bool isPool(u32 table) { return table == H::TABLE_FONT_FILTER || !kRecordSize[table]; }

void put(u8* at, const void* p) { std::memcpy(at, &p, sizeof p); }

// The layouts being set up on this thread: a reference to one of them would
// wait for its own load.
thread_local std::vector<u64> tSetupPath;

// Tracks of flow sequences and execute tracks are bound to instances by the
// unit that takes the layout: they are owned by the instance base, which no
// object class can be.
const KxDTI* const kInstanceTrackOwner = &cGUIInstance::DTI;

bool isCreatable(const KxDTI* c, const KxDTI& base) { return c && !c->isAbstract() && c->isKindOf(&base); }

}  // namespace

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
  const u8* b = nullptr;
  u64 size = 0;
  u64 start[H::TABLE_NUM] = {};
  u64 end[H::TABLE_NUM] = {};
  u32 count[H::TABLE_NUM] = {};
  std::vector<const KxDTI*> initOwner, trackOwner;
  std::vector<std::pair<u64, u64>> stringRanges;

  u32 w32(u64 at) const { return kxRead32(b + at); }
  u64 rec(u32 t, u64 i) const { return start[t] + i * kRecordSize[t]; }
  // A slot's index or offset: its low 4 bytes.
  u32 slot(u32 t, u64 i, u32 off) const { return w32(rec(t, i) + off); }
  bool present(u32 t) const { return start[t] != 0; }
  u64 poolSize(u32 t) const { return end[t] - start[t]; }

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
        const u64 bytes = u64(count[t]) * kRecordSize[t];
        if (!kxInside(start[t], bytes, size)) return false;
        end[t] = start[t] + bytes;
      }
    }
    // Pools carry no size: each ends at the next table start, the vertex
    // data or the block end (the vertex data is no pool's contents).
    const u64 vertex = w32(0x090) ? w32(0x1A0) : 0;
    for (u32 t = 0; t < H::TABLE_NUM; ++t) {
      if (!present(t) || !isPool(t)) continue;
      u64 next = size;
      for (u32 u = 0; u < H::TABLE_NUM; ++u)
        if (present(u) && start[u] > start[t]) next = std::min(next, start[u]);
      if (vertex > start[t]) next = std::min(next, vertex);
      end[t] = next;
    }
    if (present(H::TABLE_FONT_FILTER)) count[H::TABLE_FONT_FILTER] = w32(kCountOffset[H::TABLE_FONT_FILTER]);
    // The vertex data is copied out after the set-up has rewritten the
    // tables: no table may lie in it.
    const u64 vertexEnd = vertex ? vertex + w32(0x090) : 0;
    for (u32 t = 0; t < H::TABLE_NUM; ++t) {
      if (end[t] <= start[t]) continue;
      if (vertex < vertexEnd && start[t] < vertexEnd && vertex < end[t]) return false;
      for (u32 u = t + 1; u < H::TABLE_NUM; ++u)
        if (end[u] > start[u] && start[t] < end[u] && start[u] < end[t]) return false;
    }
    return true;
  }

  bool range(u32 t, u64 first, u64 n) const { return first <= count[t] && n <= count[t] - first; }
  bool indexOrNone(u32 t, u32 i) const { return i == NONE || i < count[t]; }
  // `bytes` at `off` in pool `t`, its address `align`-aligned (the block is 16-aligned).
  bool inPool(u32 t, u64 off, u64 bytes, u32 align) const {
    if (!present(t)) return bytes == 0;
    return kxInside(off, bytes, poolSize(t)) && (start[t] + off) % align == 0;
  }
  bool string(u32 off) const {
    if (!present(H::POOL_STRING) || off >= poolSize(H::POOL_STRING)) return false;
    const u64 at = start[H::POOL_STRING] + off;
    return std::memchr(b + at, 0, end[H::POOL_STRING] - at) != nullptr;
  }
  bool stringOrNone(u32 off) const { return off == NONE || string(off); }
  bool extraOrNone(u32 off) const { return off == NONE || (present(H::POOL_EXTRA) && off < poolSize(H::POOL_EXTRA)); }

  // A record reached from owners of two classes would get one class's
  // property and run it on the other.
  static bool own(std::vector<const KxDTI*>& owners, u64 first, u64 n, const KxDTI* owner) {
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

  bool values(u8 type, u32 off, u64 n, bool track) {
    u32 pool, bytes, align;
    if (!valuePlace(type, &pool, &bytes, &align)) return true;
    if (!inPool(pool, off, n * bytes, align)) return false;
    if (type != VALUE_STRING) return true;
    for (u64 i = 0; i < n; ++i)
      if (!string(w32(start[pool] + off + 8 * i))) return false;
    if (track && n) stringRanges.push_back({off, off + 8 * n});
    return true;
  }

  bool keys() {
    for (u64 i = 0; i < count[H::TABLE_KEY]; ++i) {
      const u32 word = w32(rec(H::TABLE_KEY, i));
      const u8 kind = u8(word >> 24);
      if (kind > KEY_CURVE) return false;
      if (kind == KEY_CURVE && !inPool(H::POOL_EXTRA, slot(H::TABLE_KEY, i, 8), sizeof(KxHermiteCurve), 4)) return false;
    }
    return true;
  }

  bool initValues() {
    for (u64 i = 0; i < count[H::TABLE_INIT_VALUE]; ++i) {
      const u64 r = rec(H::TABLE_INIT_VALUE, i);
      if (!string(w32(r + 16)) || !values(b[r + 8], w32(r + 24), 1, false)) return false;
    }
    return true;
  }

  bool tracks() {
    for (u64 i = 0; i < count[H::TABLE_TRACK]; ++i) {
      const u64 r = rec(H::TABLE_TRACK, i);
      const u8 n = b[r + 9];
      const u32 first = w32(r + 24);
      if (!string(w32(r + 16)) || !range(H::TABLE_KEY, first, n)) return false;
      for (u64 k = 1; k < n; ++k)
        if ((w32(rec(H::TABLE_KEY, first + k)) & 0xFFFFFF) < (w32(rec(H::TABLE_KEY, first + k - 1)) & 0xFFFFFF))
          return false;
      if (!values(b[r + 8], w32(r + 32), n, true)) return false;
    }
    // String values are turned into pointers in place: a word converted
    // twice would read a pointer as an offset.
    std::sort(stringRanges.begin(), stringRanges.end());
    for (size_t i = 1; i < stringRanges.size(); ++i)
      if (stringRanges[i].first < stringRanges[i - 1].second) return false;
    return true;
  }

  // The class an object record is made as: unknown, abstract and foreign
  // classes give cGUIObjNull.
  const KxDTI* objectClass(u64 i) const {
    const KxDTI* c = KxDTI::findById(slot(H::TABLE_OBJECT, i, 24));
    return isCreatable(c, cGUIObject::DTI) ? c : &cGUIObjNull::DTI;
  }

  bool objectSequences() {
    for (u64 i = 0; i < count[H::TABLE_OBJECT_SEQUENCE]; ++i) {
      const u64 r = rec(H::TABLE_OBJECT_SEQUENCE, i);
      if (!range(H::TABLE_INIT_VALUE, w32(r + 8), b[r + 2]) || !range(H::TABLE_TRACK, w32(r + 16), b[r + 3]))
        return false;
    }
    return true;
  }

  bool objects() {
    for (u64 i = 0; i < count[H::TABLE_OBJECT]; ++i) {
      const u64 r = rec(H::TABLE_OBJECT, i);
      if (!string(w32(r + 16)) || !range(H::TABLE_INIT_VALUE, w32(r + 32), b[r + 4]) ||
          !range(H::TABLE_OBJECT_SEQUENCE, w32(r + 40), 0) || !extraOrNone(w32(r + 48)))
        return false;
      if (!own(initOwner, w32(r + 32), b[r + 4], objectClass(i))) return false;
    }
    return true;
  }

  // Every link stays inside [first, first + n) and every record is reached
  // once from `root`: a record reached twice would be made (and deleted) twice.
  bool tree(u32 t, u64 first, u64 n, u32 root, u32 nextAt, u32 childAt) const {
    std::vector<bool> seen(n, false);
    std::vector<u32> todo{root};
    while (!todo.empty()) {
      const u32 i = todo.back();
      todo.pop_back();
      if (i == NONE) continue;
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
      const u16 objects = kxRead16(b + r + 4), sequences = kxRead16(b + r + 6), slots = kxRead16(b + r + 10);
      const u32 first = w32(r + 12);
      if (!string(w32(r + 16)) || !range(H::TABLE_SEQUENCE, w32(r + 24), sequences)) return false;
      if (!objects || !range(H::TABLE_OBJECT, first, objects)) return false;
      if (!objectClass(first)->isKindOf(&cGUIObjRoot::DTI)) return false;
      if (!tree(H::TABLE_OBJECT, first, objects, first, 8, 12)) return false;
      u64 slotSum = 0;
      for (u64 o = first; o < first + objects; ++o) {
        const u64 orec = rec(H::TABLE_OBJECT, o);
        const u8 reserved = b[orec + 5];
        slotSum += reserved;
        const u32 blocks = w32(orec + 40);
        if (!range(H::TABLE_OBJECT_SEQUENCE, blocks, sequences)) return false;
        for (u64 s = blocks; s < u64(blocks) + sequences; ++s) {
          const u64 srec = rec(H::TABLE_OBJECT_SEQUENCE, s);
          if (b[srec + 3] > reserved) return false;
          if (!own(initOwner, w32(srec + 8), b[srec + 2], objectClass(o)) ||
              !own(trackOwner, w32(srec + 16), b[srec + 3], objectClass(o)))
            return false;
        }
      }
      if (slotSum > slots) return false;
    }
    for (u64 i = 0; i < count[H::TABLE_SEQUENCE]; ++i)
      if (!string(slot(H::TABLE_SEQUENCE, i, 8))) return false;
    return true;
  }

  bool instances() {
    const u32 n = count[H::TABLE_INSTANCE];
    for (u64 i = 0; i < n; ++i) {
      const u64 r = rec(H::TABLE_INSTANCE, i);
      const KxDTI* c = KxDTI::findById(w32(r + 32));
      const u32 values = w32(r + 16) & 0xFFFF;
      if (!isCreatable(c, cGUIInstance::DTI) || !string(w32(r + 24)) || !extraOrNone(w32(r + 48)) ||
          !range(H::TABLE_INIT_VALUE, w32(r + 40), values) || !own(initOwner, w32(r + 40), values, c))
        return false;
    }
    return n == 0 || tree(H::TABLE_INSTANCE, 0, n, w32(0x24), 8, 12);
  }

  bool flow() {
    const u32 flows = count[H::TABLE_FLOW];
    for (u64 i = 0; i < flows; ++i) {
      const u64 r = rec(H::TABLE_FLOW, i);
      const u32 p = w32(r + 24);
      if (!string(w32(r + 16))) return false;
      switch (w32(r + 4)) {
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
      if (!range(H::TABLE_TRACK, w32(r + 12), w32(r + 8)) || !range(H::TABLE_FLOW_EVENT, w32(r + 40), w32(r + 16)) ||
          !indexOrNone(H::TABLE_FLOW, w32(r + 32)) || !own(trackOwner, w32(r + 12), w32(r + 8), kInstanceTrackOwner))
        return false;
    }
    for (u64 i = 0; i < count[H::TABLE_FLOW_LIST]; ++i)
      if (!range(H::TABLE_FLOW_REF, slot(H::TABLE_FLOW_LIST, i, 8), slot(H::TABLE_FLOW_LIST, i, 0))) return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_BRANCH]; ++i)
      if (!range(H::TABLE_FLOW_CASE, slot(H::TABLE_FLOW_BRANCH, i, 8), slot(H::TABLE_FLOW_BRANCH, i, 0))) return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_CALL]; ++i)
      if (!indexOrNone(H::TABLE_FLOW, slot(H::TABLE_FLOW_CALL, i, 0)) || !indexOrNone(H::TABLE_FLOW, slot(H::TABLE_FLOW_CALL, i, 8)))
        return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_EVENT]; ++i)
      if (!string(slot(H::TABLE_FLOW_EVENT, i, 16))) return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_REF]; ++i)
      if (slot(H::TABLE_FLOW_REF, i, 0) >= flows) return false;
    for (u64 i = 0; i < count[H::TABLE_FLOW_CASE]; ++i) {
      const u32 first = slot(H::TABLE_FLOW_CASE, i, 24), n = slot(H::TABLE_FLOW_CASE, i, 4);
      if (!indexOrNone(H::TABLE_FLOW, slot(H::TABLE_FLOW_CASE, i, 16))) return false;
      if (first == NONE ? n != 0 : !range(H::TABLE_FLOW_CONDITION, first, n)) return false;
    }
    // The start command has no value for none: with commands it must name one.
    if (flows && w32(0xA0) >= flows) return false;
    const u32 executes = w32(0x8C);
    return range(H::TABLE_TRACK, w32(0x198), executes) && own(trackOwner, w32(0x198), executes, kInstanceTrackOwner);
  }

  bool files() {
    for (u64 i = 0; i < count[H::TABLE_VARIABLE]; ++i)
      if (!string(slot(H::TABLE_VARIABLE, i, 8)) ||
          !isCreatable(KxDTI::findById(slot(H::TABLE_VARIABLE, i, 16)), cGUIVariable::DTI))
        return false;
    for (u64 i = 0; i < count[H::TABLE_TEXTURE]; ++i)
      if (!stringOrNone(slot(H::TABLE_TEXTURE, i, 32)) || !string(slot(H::TABLE_TEXTURE, i, 40))) return false;
    for (u32 t : {u32(H::TABLE_FONT), u32(H::TABLE_MESSAGE), u32(H::TABLE_LAYOUT_REF), u32(H::TABLE_RESOURCE)})
      for (u64 i = 0; i < count[t]; ++i)
        if (!stringOrNone(slot(t, i, 16))) return false;
    for (u64 i = 0; i < count[H::TABLE_RESOURCE]; ++i)
      if (!resourceClass(slot(H::TABLE_RESOURCE, i, 4))) return false;
    for (u64 i = 0; i < count[H::TABLE_AUX]; ++i)
      if (!stringOrNone(slot(H::TABLE_AUX, i, 48))) return false;
    const u32 vsize = w32(0x090), voff = w32(0x1A0);
    if (voff && (voff < HEADER_SIZE || !kxInside(voff, vsize, size))) return false;
    return vsize == 0 || voff != 0;
  }

  // The font-filter records are as long as their class's parameter list
  // says, so an unknown class cannot be skipped: it fails the load.
  bool fontFilters() {
    const u32 n = w32(kCountOffset[H::TABLE_FONT_FILTER]);
    if (!n || !present(H::TABLE_FONT_FILTER)) return true;
    u64 at = start[H::TABLE_FONT_FILTER];
    const u64 limit = end[H::TABLE_FONT_FILTER];
    for (u32 i = 0; i < n; ++i) {
      if (!kxInside(at, 8, limit)) return false;
      const u32 id = w32(at);
      at += 8;
      if (!id) continue;
      const KxDTI* c = KxDTI::findById(id);
      if (!isCreatable(c, cGUIFontFilter::DTI)) return false;
      KxObject* probe = c->newInstance();
      if (!probe) return false;
      KxPropertyList list;
      probe->registerProperties(&list);
      bool ok = true;
      for (const KxProperty* p = list.getFirst(); p && ok; p = p->getNewer()) {
        const u32 bytes = parameterBytes(p->getType());
        if (!kxInside(at, bytes, limit)) ok = false;
        else if (p->getType() == KX_PROP_CLASSREF && (!stringOrNone(w32(at + 4)) || !resourceClass(w32(at), p->getFieldClass())))
          ok = false;
        at += bytes;
      }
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
    const KxDTI* c = id ? KxDTI::findById(id) : nullptr;
    return !c || (c->isKindOf(&cResource::DTI) && (!field || c->isKindOf(field)));
  }

  static u32 parameterBytes(u16 type) {
    switch (type) {
      case KX_PROP_U32: case KX_PROP_S32: case KX_PROP_F32: case KX_PROP_COLOR: return 4;
      case KX_PROP_CLASSREF: return 8;
      default: return 0;
    }
  }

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

void* rGUI::allocate(u32 size) {
  KxAllocator* a = DTI.getAllocator();
  return a ? a->allocate(size, 16) : nullptr;
}

void rGUI::free(void* block) {
  if (!block) return;
  if (KxAllocator* a = DTI.getAllocator()) a->free(block);
}

bool rGUI::load(KxStream* stream) {
  unload();
  if (!stream) return false;
  const u32 size = stream->getSize();
  if (size < HEADER_SIZE) return false;
  mpBlock = static_cast<u8*>(allocate(size));
  if (!mpBlock) return false;
  mSize = size;
  if (stream->read(mpBlock, size) != size || kxRead32(mpBlock) != MAGIC || kxRead32(mpBlock + 4) != VERSION) {
    free(mpBlock);
    mpBlock = nullptr;
    mSize = 0;
    return false;
  }
  mAttr = kxRead32(mpBlock + 0x00C);
  if (!setupData()) {
    mAttr = 0;
    free(mpBlock);
    mpBlock = nullptr;
    mSize = 0;
    return false;
  }
  return true;
}

u32 rGUI::getCount(u32 table) const {
  if (!isSetup() || table >= H::TABLE_NUM || !kCountOffset[table] || !getTable(table)) return 0;
  return kxRead32(mpBlock + kCountOffset[table]);
}

void* rGUI::getTable(u32 table) const {
  return isSetup() && table < H::TABLE_NUM ? getHeader()->mpTable[table] : nullptr;
}

cResource* rGUI::requestFile(const KxDTI* type, const char* path) {
  sResource* manager = sResource::get();
  if (!manager || !path) return nullptr;
  char buffer[PATH_SIZE];
  const sGUI* gui = sGUI::get();
  if (gui && gui->rewriteLayoutPath(buffer, path))
    if (cResource* found = manager->requestResource(type, buffer, sResource::REQUEST_FIND)) return found;
  return manager->requestResource(type, path, sResource::REQUEST_NOW);
}

bool rGUI::setupData() {
  if (!mpBlock || mSize < HEADER_SIZE) return false;
  // Tables start and count as the check found them (a table without
  // records is absent), read before their slots are rewritten.
  u32 start[H::TABLE_NUM], count[H::TABLE_NUM];
  {
    Check check;
    check.b = mpBlock;
    check.size = mSize;
    if (!check.run()) return false;
    mExtraStart = u32(check.start[H::POOL_EXTRA]);
    mExtraEnd = u32(check.end[H::POOL_EXTRA]);
    for (u32 t = 0; t < H::TABLE_NUM; ++t) {
      start[t] = u32(check.start[t]);
      count[t] = check.count[t];
    }
  }
  u8* b = mpBlock;
  auto* header = reinterpret_cast<H*>(b);
  auto w32 = [&](const u8* at) { return kxRead32(at); };
  auto str = [&](u8* at) {
    const u32 off = w32(at);
    put(at, off == NONE ? nullptr : header->mpTable[H::POOL_STRING] ? static_cast<u8*>(header->mpTable[H::POOL_STRING]) + off : nullptr);
  };

  mScreenWidth = header->mScreenWidth;
  mScreenHeight = header->mScreenHeight;
  const u32 settings = header->mSettings;
  setBaseZ(settings & 3);
  setFrameRateMode((settings >> 2) & 1);
  setLanguageSettingNo((settings >> 3) & 3);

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
  ref(b + 0xA0, H::TABLE_FLOW);
  ref(b + 0x198, H::TABLE_TRACK);
  { const u32 off = w32(b + 0x1A0); put(b + 0x1A0, off ? b + off : nullptr); }
  setDeviceOrientation(1);

  for (u64 i = 0; i < count[H::TABLE_KEY]; ++i)
    if (rec(H::TABLE_KEY, i)[3] == KEY_CURVE) pool(rec(H::TABLE_KEY, i) + 8, H::POOL_EXTRA);

  auto value = [&](u8* at, u8 type, u32 n, bool track) {
    u32 p, bytes, align;
    if (!Check::valuePlace(type, &p, &bytes, &align)) return;
    const u32 off = w32(at);
    u8* values = table(p) && n ? table(p) + off : nullptr;
    if (type == VALUE_STRING && !track) {
      put(at, values ? static_cast<u8*>(table(H::POOL_STRING)) + w32(values) : nullptr);
      return;
    }
    if (type == VALUE_STRING)
      for (u32 k = 0; k < n; ++k) put(values + 8 * k, table(H::POOL_STRING) + w32(values + 8 * k));
    put(at, values);
  };
  // Run-time slots are 0 in a sound file; whatever a file holds there is
  // cleared, so that nothing later takes it for a property or an object.
  for (u64 i = 0; i < count[H::TABLE_INIT_VALUE]; ++i) put(rec(H::TABLE_INIT_VALUE, i), nullptr);
  for (u64 i = 0; i < count[H::TABLE_TRACK]; ++i) put(rec(H::TABLE_TRACK, i), nullptr);
  for (u64 i = 0; i < count[H::TABLE_TEXTURE]; ++i) put(rec(H::TABLE_TEXTURE, i) + 56, nullptr);
  for (u64 i = 0; i < count[H::TABLE_INIT_VALUE]; ++i) {
    u8* r = rec(H::TABLE_INIT_VALUE, i);
    str(r + 16);
    value(r + 24, r[8], 1, false);
  }
  for (u64 i = 0; i < count[H::TABLE_TRACK]; ++i) {
    u8* r = rec(H::TABLE_TRACK, i);
    str(r + 16);
    ref(r + 24, H::TABLE_KEY);
    value(r + 32, r[8], r[9], true);
  }
  for (u64 i = 0; i < count[H::TABLE_SEQUENCE]; ++i) str(rec(H::TABLE_SEQUENCE, i) + 8);
  for (u64 i = 0; i < count[H::TABLE_OBJECT_SEQUENCE]; ++i) {
    ref(rec(H::TABLE_OBJECT_SEQUENCE, i) + 8, H::TABLE_INIT_VALUE);
    ref(rec(H::TABLE_OBJECT_SEQUENCE, i) + 16, H::TABLE_TRACK);
  }

  const sGUI* gui = sGUI::get();
  const sGUI::ClassProperties* objects = gui ? gui->getObjectPropertyTable() : nullptr;
  const sGUI::ClassProperties* instances = gui ? gui->getInstancePropertyTable() : nullptr;
  auto bindValues = [&](InitValue* v, u32 n, const sGUI::ClassProperties* props) {
    for (u32 k = 0; v && k < n; ++k) bindProperty(&v[k], sGUI::findPropertyInfo(props, v[k].mpName));
  };
  for (u64 i = 0; i < count[H::TABLE_OBJECT]; ++i) {
    u8* r = rec(H::TABLE_OBJECT, i);
    str(r + 16);
    const KxDTI* c = KxDTI::findById(w32(r + 24));
    put(r + 24, isCreatable(c, cGUIObject::DTI) ? c : nullptr);
    ref(r + 32, H::TABLE_INIT_VALUE);
    ref(r + 40, H::TABLE_OBJECT_SEQUENCE);
    pool(r + 48, H::POOL_EXTRA);
  }
  auto objectProps = [&](const ObjectInfo* o) {
    return sGUI::findClassProperties(objects, (o->mpClass ? o->mpClass : &cGUIObjNull::DTI)->getId());
  };
  for (u64 i = 0; i < count[H::TABLE_OBJECT]; ++i) {
    const auto* o = reinterpret_cast<const ObjectInfo*>(rec(H::TABLE_OBJECT, i));
    bindValues(o->mpInitValues, o->mInitValueNum, objectProps(o));
  }
  for (u64 a = 0; a < count[H::TABLE_ANIMATION]; ++a) {
    u8* r = rec(H::TABLE_ANIMATION, a);
    ref(r + 24, H::TABLE_SEQUENCE);
    str(r + 16);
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
    str(r + 24);
    const KxDTI* c = KxDTI::findById(w32(r + 32));
    put(r + 32, c);
    ref(r + 40, H::TABLE_INIT_VALUE);
    pool(r + 48, H::POOL_EXTRA);
    const auto* inst = reinterpret_cast<const InstanceInfo*>(r);
    bindValues(inst->mpInitValues, inst->mInitValueNum & 0xFFFF, sGUI::findClassProperties(instances, c->getId()));
  }
  for (u64 i = 0; i < count[H::TABLE_FLOW]; ++i) {
    u8* r = rec(H::TABLE_FLOW, i);
    str(r + 16);
    switch (w32(r + 4)) {
      case 0: ref(r + 24, H::TABLE_FLOW); break;
      case 3: ref(r + 24, H::TABLE_FLOW_LIST); break;
      case 4: ref(r + 24, H::TABLE_FLOW_BRANCH); break;
      case 5: ref(r + 24, H::TABLE_FLOW_CALL); break;
      default: break;
    }
  }
  for (u64 i = 0; i < count[H::TABLE_FLOW_SEQUENCE]; ++i) {
    ref(rec(H::TABLE_FLOW_SEQUENCE, i) + 32, H::TABLE_FLOW);
    ref(rec(H::TABLE_FLOW_SEQUENCE, i) + 40, H::TABLE_FLOW_EVENT);
  }
  for (u64 i = 0; i < count[H::TABLE_FLOW_LIST]; ++i) ref(rec(H::TABLE_FLOW_LIST, i) + 8, H::TABLE_FLOW_REF);
  for (u64 i = 0; i < count[H::TABLE_FLOW_BRANCH]; ++i) ref(rec(H::TABLE_FLOW_BRANCH, i) + 8, H::TABLE_FLOW_CASE);
  for (u64 i = 0; i < count[H::TABLE_FLOW_CALL]; ++i) {
    ref(rec(H::TABLE_FLOW_CALL, i), H::TABLE_FLOW);
    ref(rec(H::TABLE_FLOW_CALL, i) + 8, H::TABLE_FLOW);
  }
  for (u64 i = 0; i < count[H::TABLE_FLOW_EVENT]; ++i) str(rec(H::TABLE_FLOW_EVENT, i) + 16);
  for (u64 i = 0; i < count[H::TABLE_FLOW_REF]; ++i) ref(rec(H::TABLE_FLOW_REF, i), H::TABLE_FLOW);
  for (u64 i = 0; i < count[H::TABLE_FLOW_CASE]; ++i) {
    ref(rec(H::TABLE_FLOW_CASE, i) + 16, H::TABLE_FLOW);
    ref(rec(H::TABLE_FLOW_CASE, i) + 24, H::TABLE_FLOW_CONDITION);
  }
  for (u64 i = 0; i < count[H::TABLE_VARIABLE]; ++i) {
    u8* r = rec(H::TABLE_VARIABLE, i);
    str(r + 8);
    put(r + 16, KxDTI::findById(w32(r + 16)));
  }

  // From here on files are requested: nothing below may fail.
  tSetupPath.push_back(sResource::makeKey(&DTI, getPath()));
  for (u64 i = 0; i < count[H::TABLE_TEXTURE]; ++i) {
    u8* r = rec(H::TABLE_TEXTURE, i);
    auto* t = reinterpret_cast<TextureInfo*>(r);
    str(r + 40);
    if (w32(r + 32) == NONE) {
      put(r + 16, nullptr);
      put(r + 32, nullptr);
      continue;
    }
    str(r + 32);
    const KxDTI* type = (t->mKind & 3) == 1 ? &rRenderTargetTexture::DTI : &rTexture::DTI;
    put(r + 16, requestFile(type, t->mpPath));
  }
  for (u64 i = 0; i < count[H::TABLE_FONT]; ++i) {
    u8* r = rec(H::TABLE_FONT, i);
    str(r + 16);
    auto* f = reinterpret_cast<FileInfo*>(r);
    f->mpResource = f->mpPath ? requestFile(&rGUIFont::DTI, f->mpPath) : nullptr;
  }
  createFontFilters();
  for (u64 i = 0; i < count[H::TABLE_MESSAGE]; ++i) {
    u8* r = rec(H::TABLE_MESSAGE, i);
    str(r + 16);
    auto* f = reinterpret_cast<FileInfo*>(r);
    f->mpResource = f->mpPath ? requestFile(&rGUIMessage::DTI, f->mpPath) : nullptr;
  }
  sResource* manager = sResource::get();
  for (u64 i = 0; i < count[H::TABLE_LAYOUT_REF]; ++i) {
    u8* r = rec(H::TABLE_LAYOUT_REF, i);
    str(r + 16);
    auto* f = reinterpret_cast<FileInfo*>(r);
    f->mpResource = nullptr;
    if (!f->mpPath || !manager) continue;
    // A layout already being set up on this thread (itself, or one that led
    // here) would wait for its own load: the reference gives none.
    const u64 key = sResource::makeKey(&DTI, f->mpPath);
    if (std::find(tSetupPath.begin(), tSetupPath.end(), key) != tSetupPath.end()) continue;
    f->mpResource = manager->requestResource(&DTI, f->mpPath, sResource::REQUEST_NOW);
  }
  for (u64 i = 0; i < count[H::TABLE_RESOURCE]; ++i) {
    u8* r = rec(H::TABLE_RESOURCE, i);
    auto* res = reinterpret_cast<ResourceInfo*>(r);
    const KxDTI* c = KxDTI::findById(res->mClassId);
    if (!c || !c->isKindOf(&cResource::DTI) || w32(r + 16) == NONE) {
      put(r + 8, nullptr);
      put(r + 16, nullptr);
      continue;
    }
    str(r + 16);
    res->mpResource = manager ? manager->requestResource(c, res->mpPath, sResource::REQUEST_NOW) : nullptr;
  }
  tSetupPath.pop_back();
  for (u64 i = 0; i < count[H::TABLE_AUX]; ++i) str(rec(H::TABLE_AUX, i) + 48);

  const u32 vsize = header->mVertexDataSize;
  if (vsize && header->mpVertexData) {
    mpVertexBuffer = new nDraw::VertexBuffer(vsize, nDraw::USAGE_DYNAMIC, nullptr);
    if (mpVertexBuffer) {
      if (u8* p = mpVertexBuffer->lock(nDraw::LOCK_WRITE, 0)) {
        std::memcpy(p, header->mpVertexData, vsize);
        mpVertexBuffer->unlock(vsize);
      }
    }
  }
  mSettings |= SETTING_SETUP;
  return true;
}

void rGUI::createFontFilters() {
  const u32 n = kxRead32(mpBlock + kCountOffset[H::TABLE_FONT_FILTER]);
  const u8* at = static_cast<const u8*>(getHeader()->mpTable[H::TABLE_FONT_FILTER]);
  if (!n || !at) return;
  mpFontFilter = static_cast<cGUIFontFilter**>(allocate(u32(sizeof(cGUIFontFilter*) * n)));
  if (!mpFontFilter) return;
  for (u32 i = 0; i < n; ++i) mpFontFilter[i] = nullptr;
  sResource* manager = sResource::get();
  for (u32 i = 0; i < n; ++i) {
    const u32 classId = kxRead32(at);
    const u32 id = kxRead32(at + 4);
    at += 8;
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
              r->release();
            }
          }
          break;
        }
        default: break;
      }
      at += Check::parameterBytes(p->getType());
    }
    list.clear();
  }
}

void rGUI::releaseAll() {
  for (u64 i = 0; i < getCount(H::TABLE_TEXTURE); ++i) {
    auto* t = &getTableAs<TextureInfo>(H::TABLE_TEXTURE)[i];
    if (t->mpTexture) t->mpTexture->release();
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

bool rGUI::unload() {
  if (mpBlock) {
    if (isSetup()) releaseAll();
    mSettings &= ~SETTING_SETUP;
    free(mpBlock);
    mpBlock = nullptr;
    mSize = 0;
  }
  mExtraStart = mExtraEnd = 0;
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
  return bytes <= getExtraBytes(at) && getExtraBytes(at) ? at : nullptr;
}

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

cGUIFontFilter* rGUI::getFontFilter(u32 id) const {
  if (!mpFontFilter) return nullptr;
  for (u32 i = 0; i < getFontFilterNum(); ++i)
    if (mpFontFilter[i] && mpFontFilter[i]->getFilterId() == id) return mpFontFilter[i];
  return nullptr;
}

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

const FileInfo* rGUI::findFile(u32 table, u32 id) const {
  const auto* t = getTableAs<FileInfo>(table);
  for (u32 i = 0; t && i < getCount(table); ++i)
    if (t[i].mId == id) return &t[i];
  return nullptr;
}

const FontInfo* rGUI::getFont(u32 id) const { return findFile(H::TABLE_FONT, id); }
const MessageInfo* rGUI::getMessageFile(u32 id) const { return findFile(H::TABLE_MESSAGE, id); }
const LayoutRefInfo* rGUI::getLayoutRef(u32 id) const { return findFile(H::TABLE_LAYOUT_REF, id); }

rTexture* rGUI::replaceTexture(u32 id, rTexture* texture) {
  TextureInfo* t = getTexture(id);
  if (!t) return nullptr;
  rTexture* old = t->mpTexture;
  t->mpTexture = texture;
  if (texture && texture->getWidth() && texture->getHeight()) {
    t->mInvWidth = 1.0f / f32(texture->getWidth());
    t->mInvHeight = 1.0f / f32(texture->getHeight());
  }
  return old;
}

rTexture* rGUI::replaceDrawTexture(u32 id, nDraw::Texture* texture) {
  TextureInfo* t = getTexture(id);
  if (!t) return nullptr;
  rTexture* old = t->mpTexture;
  t->mpTexture = nullptr;
  if (t->mpDrawTexture) t->mpDrawTexture->release();
  t->mpDrawTexture = texture;
  if (texture) {
    texture->addRef();
    const u16 w = u16(texture->getWidth()), h = u16(texture->getHeight());
    if (w && h) {
      t->mInvWidth = 1.0f / f32(w);
      t->mInvHeight = 1.0f / f32(h);
    }
  }
  return old;
}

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
