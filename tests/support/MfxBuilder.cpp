/*
 * Collects descriptions of shader package objects, then lays them out as one byte image. The add
 * calls only queue an entry and return its table index; build() does the writing. Records refer to
 * each other by byte offset into mOut, never by pointer, because the buffer grows while it is
 * filled. Text gathers separately in mStrings and is appended last, so string offsets count from
 * the string table, not from the start of the package.
 */
#include "tests/support/MfxBuilder.h"

#include <cstring>

#include "engine/core/KxObject.h"

namespace kxtest {

// Because of this entry the first added object gets index 1, which leaves 0 free to mean no shader
// in a technique.
MfxBuilder::MfxBuilder() { mObjects.emplace_back(); /* entry 0 means "none" */ mObjects[0].empty = true; }

u32 MfxBuilder::crc(const std::string& text) { return calcCrc32(text.c_str(), 0xFFFFFFFFu); }

// Entries are never removed, so the returned index stays valid and is the object's position in the
// package table.
u32 MfxBuilder::add(Pending&& p) {
  mObjects.push_back(std::move(p));
  return u32(mObjects.size() - 1);
}

u32 MfxBuilder::addConstantBuffer(const std::string& name, u32 sizeInFloats, std::vector<MfxMember> members,
                                  std::vector<f32> defaults) {
  Pending p;
  p.kind = 0;
  p.name = name;
  p.sizeInFloats = sizeInFloats;
  p.members = std::move(members);
  p.defaults = std::move(defaults);
  return add(std::move(p));
}

u32 MfxBuilder::addTexture(const std::string& name) {
  Pending p;
  p.kind = 1;
  p.name = name;
  return add(std::move(p));
}

u32 MfxBuilder::addSampler(const std::string& name, const std::array<u8, 32>& descriptor) {
  Pending p;
  p.kind = 3;
  p.name = name;
  p.descriptor = descriptor;
  return add(std::move(p));
}

u32 MfxBuilder::addInputLayout(const std::string& name, std::vector<MfxElement> elements) {
  Pending p;
  p.kind = 6;
  p.name = name;
  p.elements = std::move(elements);
  return add(std::move(p));
}

u32 MfxBuilder::addStructure(const std::string& name, std::vector<MfxMember> members) {
  Pending p;
  p.kind = 5;
  p.name = name;
  p.members = std::move(members);
  return add(std::move(p));
}

u32 MfxBuilder::addShader(const std::string& name, std::vector<MfxMember> params, MfxNode tree,
                          std::vector<MfxMember> list, std::vector<u8> block64) {
  Pending p;
  p.kind = 2;
  p.name = name;
  p.params = std::move(params);
  p.tree = std::move(tree);
  p.list = std::move(list);
  p.block64 = std::move(block64);
  return add(std::move(p));
}

u32 MfxBuilder::addTechniqueSet(const std::string& name, std::vector<MfxTechnique> techniques) {
  Pending p;
  p.kind = 4;
  p.name = name;
  p.techniques = std::move(techniques);
  return add(std::move(p));
}

// Uses up an index like any object, but build() leaves its table offset at zero.
u32 MfxBuilder::addEmpty() {
  Pending p;
  p.empty = true;
  return add(std::move(p));
}

// Starts on a 16-byte boundary and zero-fills, so fields nobody writes read as zero. With 40 bytes
// in mOut, alloc(5) returns 48 and the buffer grows to 56.
u64 MfxBuilder::alloc(u64 bytes) {
  const u64 at = (mOut.size() + 15) & ~u64(15);
  mOut.resize(at + ((bytes + 7) & ~u64(7)), 0);
  return at;
}

// Returns an offset within the string table. Empty text shares offset 0; repeated text is stored
// again each time.
u64 MfxBuilder::str(const std::string& s) {
  if (s.empty()) return 0;
  const u64 at = mStrings.size();
  mStrings.insert(mStrings.end(), s.begin(), s.end());
  mStrings.push_back(0);
  return at;
}

// The put methods overwrite bytes in place, so the range must already have been allocated.
void MfxBuilder::put16(u64 at, u16 v) { std::memcpy(&mOut[at], &v, 2); }
void MfxBuilder::put32(u64 at, u32 v) { std::memcpy(&mOut[at], &v, 4); }
void MfxBuilder::put64(u64 at, u64 v) { std::memcpy(&mOut[at], &v, 8); }

u64 MfxBuilder::writeBlock(const std::vector<u8>& bytes) {
  if (bytes.empty()) return 0;
  const u64 at = alloc(bytes.size());
  std::memcpy(&mOut[at], bytes.data(), bytes.size());
  return at;
}

void MfxBuilder::writeMember(u64 at, const MfxMember& m) {
  put64(at + 0, str(m.name));
  put32(at + 8, ((m.cls & 7) << 19) | (m.sizeInFloats << 22));
  // Rows and columns keep two bits, so 4 is stored as 0: base type 3 with 4 columns and 1 row
  // gives 0x103. Class 5 stores the structure's object index here instead.
  const u32 shape = m.cls == 5 ? (m.structure & 0xfff)
                               : ((m.baseType & 0xf) | ((m.columns & 3) << 4) | ((m.rows & 3) << 8));
  put32(at + 12, shape | (m.elements << 20));
  put64(at + 16, str(m.name2));
  put32(at + 24, ((m.floatOffset & 0x3ff) << 6) | (u32(m.subMembers.size()) << 24));
  put32(at + 28, crc(m.name));
  const u64 subs = writeMembers(m.subMembers);
  put64(at + 32, subs);
  if (!m.defaults.empty() || !m.stringsAt.empty()) {
    const u64 block = alloc(u64(m.sizeInFloats) * 4);
    for (size_t i = 0; i < m.defaults.size() && i < m.sizeInFloats; ++i)
      std::memcpy(&mOut[block + i * 4], &m.defaults[i], 4);
    // A string offset is 8 bytes, so it covers two float positions and replaces defaults written
    // there just before.
    for (const auto& [floatIndex, text] : m.stringsAt) put64(block + u64(floatIndex) * 4, str(text));
    put64(at + 40, block);
  }
}

// The whole list is reserved before any member is written, which keeps the 48-byte records
// contiguous; nested lists and default blocks land after it.
u64 MfxBuilder::writeMembers(const std::vector<MfxMember>& members) {
  if (members.empty()) return 0;
  const u64 list = alloc(members.size() * 48);
  for (size_t i = 0; i < members.size(); ++i) writeMember(list + i * 48, members[i]);
  return list;
}

// Writes the parent before its children, then fills in each child's offset once the recursion
// returns it. The child count is not stored.
u64 MfxBuilder::writeNode(const MfxNode& node) {
  const u64 at = alloc(8 + node.children.size() * 8);
  put32(at, node.word);
  for (size_t i = 0; i < node.children.size(); ++i) {
    const u64 child = writeNode(node.children[i]);
    put64(at + 8 + i * 8, child);
  }
  return at;
}

// Resets the output, strings and offsets first, so it can be called again after more objects are
// added.
std::vector<u8> MfxBuilder::build() {
  mOut.clear();
  mStrings.assign(1, 0);  // offset 0 is null
  mObjectOffset.assign(mObjects.size(), 0);
  const u32 count = u32(mObjects.size());
  alloc(40 + u64(count) * 8);
  std::memcpy(&mOut[0], "MFX", 4);
  put16(4, 0);
  put16(6, mVersion);
  put32(8, mIdentity);
  put32(12, count);
  put32(16, mDefaultFirst);
  put32(20, mDefaultCount);
  u32 techniques = 0;
  for (const Pending& p : mObjects) techniques += u32(p.techniques.size());
  // An explicitly set count replaces the sum, even when the two disagree.
  put32(24, mTechniqueCountSet ? mTechniqueCount : techniques);

  for (u32 i = 1; i < count; ++i) {
    const Pending& p = mObjects[i];
    if (p.empty) continue;
    // The common part takes 40 bytes, which is all a texture needs. Technique and element records
    // sit inside their object's own allocation: two techniques make 48 + 128 = 176 bytes.
    u64 bytes = 40;
    switch (p.kind) {
      case 0: bytes = 64; break;
      case 2: bytes = 144; break;
      case 3: bytes = 72; break;
      case 4: bytes = 48 + 64 * p.techniques.size(); break;
      case 5: bytes = 56; break;
      case 6: bytes = 56 + 16 * p.elements.size(); break;
    }
    const u64 o = alloc(bytes);
    mObjectOffset[i] = o;
    put64(40 + u64(i) * 8, o);
    put64(o + 0, str(p.name));
    put64(o + 8, str(p.name2));
    put32(o + 16, (p.kind & 0x3f) | (u32(p.params.size()) << 22));
    put16(o + 22, u16(i));
    put32(o + 32, crc(p.name));
    put64(o + 24, writeMembers(p.params));
    switch (p.kind) {
      case 0: {
        put32(o + 40, (p.sizeInFloats & 0xffff) | (u32(p.members.size()) << 16));
        put64(o + 48, writeMembers(p.members));
        // The block is allocated even without defaults, so a buffer with a size gets zeros rather
        // than a null offset.
        if (p.sizeInFloats) {
          const u64 d = alloc(u64(p.sizeInFloats) * 4);
          for (size_t k = 0; k < p.defaults.size() && k < p.sizeInFloats; ++k)
            std::memcpy(&mOut[d + k * 4], &p.defaults[k], 4);
          put64(o + 56, d);
        }
        break;
      }
      case 2: {
        put32(o + 40, (u32(p.list.size()) & 0xfff) << 8);
        put64(o + 56, writeMembers(p.list));
        put64(o + 64, writeBlock(p.block64));
        // A zero word without children counts as no tree and leaves the offset null.
        if (p.tree.word || !p.tree.children.empty()) put64(o + 72, writeNode(p.tree));
        // A default member fills the last 48 bytes of the 144-byte record in place.
        writeMember(o + 96, MfxMember{});
        break;
      }
      case 3: std::memcpy(&mOut[o + 40], p.descriptor.data(), 32); break;
      case 4: {
        put32(o + 40, u32(p.techniques.size()));
        for (size_t t = 0; t < p.techniques.size(); ++t) {
          const MfxTechnique& tq = p.techniques[t];
          const u64 r = o + 48 + t * 64;
          // The handle is built from the same name and index as the shader's own record. Index 3
          // with a name checksum of 0xABCDE123 gives 0xDE123003; the checksum's top 12 bits are
          // shifted out.
          put32(r + 0, tq.vertexShader ? handle(mObjects[tq.vertexShader].name, tq.vertexShader) : 0);
          put32(r + 4, tq.fragmentShader ? handle(mObjects[tq.fragmentShader].name, tq.fragmentShader) : 0);
          put16(r + 10, u16(tq.params.size()));
          put32(r + 12, tq.programIndex);
          put64(r + 16, str(tq.name));
          put64(r + 24, writeMembers(tq.params));
          put32(r + 32, u32(tq.conditions.size()));
          put32(r + 36, u32(tq.variants.size()));
          if (!tq.conditions.empty()) {
            const u64 c = alloc(24 * tq.conditions.size());
            for (size_t k = 0; k < tq.conditions.size(); ++k) {
              const MfxCondition& cd = tq.conditions[k];
              // Operation 2 on floats 5 and 7 with asFloat set packs to 0x8007000500000002. The
              // second index has 15 bits because the top bit holds asFloat.
              const u64 word = u64(cd.operation & 0xffff) | (u64(cd.floatIndex0 & 0xffff) << 32) |
                               (u64(cd.floatIndex1 & 0x7fff) << 48) | (cd.asFloat ? (1ull << 63) : 0);
              put64(c + k * 24, word);
              put32(c + k * 24 + 8, cd.constant);
            }
            put64(r + 40, c);
          }
          if (!tq.variants.empty()) {
            const u64 v = alloc(8 * tq.variants.size());
            for (size_t k = 0; k < tq.variants.size(); ++k) {
              put32(v + k * 8, tq.variants[k].first);
              put32(v + k * 8 + 4, tq.variants[k].second);
            }
            put64(r + 48, v);
          }
          put32(r + 56, crc(tq.name));
          put32(r + 60, tq.defaultVariant);
        }
        break;
      }
      case 5:
        put32(o + 40, (u32(p.members.size()) & 0xfff) << 10);
        put64(o + 48, writeMembers(p.members));
        break;
      case 6:
        put16(o + 40, u16(p.elements.size()));
        for (size_t e = 0; e < p.elements.size(); ++e) {
          const MfxElement& el = p.elements[e];
          const u64 r = o + 56 + e * 16;
          put64(r, str(el.semantic));
          // Type 1 with 4 components at offset 16 and index 0 packs to 0x402040.
          put32(r + 8, (el.index & 0x3f) | ((el.type & 0x1f) << 6) | ((el.components & 0x7f) << 11) |
                           ((el.offset & 0xff) << 18));
        }
        break;
    }
  }
  // No str() call may follow this point, since its text would miss the copy. The table's offset
  // goes into the header now that the size of everything before it is known.
  mStringTable = (mOut.size() + 15) & ~u64(15);
  mOut.resize(mStringTable, 0);
  mOut.insert(mOut.end(), mStrings.begin(), mStrings.end());
  put64(32, mStringTable);
  return mOut;
}

}  // namespace kxtest
