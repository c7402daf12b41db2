/*
 * Builds a shader package in memory from objects that are first collected and only laid out at the
 * end. The add methods queue pending objects and return their table index; build() then walks the
 * queue, reserves each record, and fills it with offsets to blocks appended behind it. Names
 * collect in a separate string buffer that is joined on last, and links from technique conditions
 * to labelled expressions are patched once the objects are written. The free functions at the end
 * make the members, statement nodes and packed token words that callers pass in.
 */
#include "tools/builders/MfxBuilder.h"

#include <cstring>

#include "engine/core/KxObject.h"

namespace kxtest {

MfxBuilder::MfxBuilder() { mObjects.emplace_back(); /* entry 0 means "none" */ mObjects[0].empty = true; }

// The checksum runs over the characters up to the first NUL, from an all-ones start value. Object,
// member and technique records store it beside the name, and handle() uses its low 20 bits.
u32 MfxBuilder::crc(const std::string& text) { return calcCrc32(text.c_str(), 0xFFFFFFFFu); }

// The returned index is the object's place in the package table, which is what handles, tokens and
// dependency lists refer to. The first object added gets 1, because the constructor takes entry 0.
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

u32 MfxBuilder::addTexture(const std::string& name, u32 type, u32 precision) {
  Pending p;
  p.kind = 1;
  p.name = name;
  p.textureType = type;
  p.precision = precision;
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

u32 MfxBuilder::addStructure(const std::string& name, std::vector<MfxMember> members, u32 qualifiers) {
  Pending p;
  p.kind = 5;
  p.name = name;
  p.members = std::move(members);
  p.qualifiers = qualifiers;
  return add(std::move(p));
}

// Functions share kind 2 with the shaders of addShader; the function flag makes build() write the
// full body. The annotations become the object's parameter list.
u32 MfxBuilder::addFunction(MfxFunction function) {
  Pending p;
  p.kind = 2;
  p.name = function.name;
  p.params = function.annotations;
  p.function = true;
  // The move comes last, since the name and annotations are read from the function above.
  p.fn = std::move(function);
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

// The entry uses up an index, but its table offset stays 0, so later objects keep their numbering.
u32 MfxBuilder::addEmpty() {
  Pending p;
  p.empty = true;
  return add(std::move(p));
}

// Reserves zeroed space at the end of the output, starting on a 16-byte boundary with the size
// rounded up to 8. With 20 bytes written, a request for 12 returns 32 and leaves the output 48
// bytes long. The buffer may move when it grows, so callers keep offsets, not pointers.
u64 MfxBuilder::alloc(u64 bytes) {
  const u64 at = (mOut.size() + 15) & ~u64(15);
  mOut.resize(at + ((bytes + 7) & ~u64(7)), 0);
  return at;
}

// Returns an offset relative to the string table, not to the file. An empty string gives 0, which
// is why build() puts a filler byte at the start of the table. Equal strings are not merged; each
// call appends another copy.
u64 MfxBuilder::str(const std::string& s) {
  if (s.empty()) return 0;
  const u64 at = mStrings.size();
  mStrings.insert(mStrings.end(), s.begin(), s.end());
  mStrings.push_back(0);
  return at;
}

// The put functions overwrite space that alloc() has already reserved and never grow the output.
// Values are stored in the byte order of the machine running the builder.
void MfxBuilder::put16(u64 at, u16 v) { std::memcpy(&mOut[at], &v, 2); }
void MfxBuilder::put32(u64 at, u32 v) { std::memcpy(&mOut[at], &v, 4); }
void MfxBuilder::put64(u64 at, u64 v) { std::memcpy(&mOut[at], &v, 8); }

u64 MfxBuilder::writeBlock(const std::vector<u8>& bytes) {
  if (bytes.empty()) return 0;
  const u64 at = alloc(bytes.size());
  std::memcpy(&mOut[at], bytes.data(), bytes.size());
  return at;
}

// Fills one 48-byte record that the caller has reserved; sub-members and defaults go into blocks
// of their own behind it.
void MfxBuilder::writeMember(u64 at, const MfxMember& m) {
  put64(at + 0, str(m.name));
  // The mask leaves out bit 15, which is set from fourVector alone. The class takes bits 19-21 and
  // the size the ten bits from 22, so class 3 with 4 floats and no qualifiers gives 0x01180000.
  put32(at + 8, (m.qualifiers & 0x77fff) | (m.fourVector ? 1u << 15 : 0) | ((m.cls & 7) << 19) | (m.sizeInFloats << 22));
  // For class 5 the low bits hold the structure's object index in place of the base type and
  // dimensions, so those fields are ignored.
  const u32 shape = m.cls == 5 ? (m.structure & 0xfff)
                               : ((m.baseType & 0xf) | ((m.rows & 0xf) << 4) | ((m.columns & 0xf) << 8) |
                                  ((m.objectType & 0xf) << 12) | ((m.samplerDimension & 0xf) << 16));
  put32(at + 12, shape | (m.elements << 20));
  put64(at + 16, str(m.name2));
  // The float offset has ten bits, so positions above 1023 wrap.
  put32(at + 24, (m.semanticIndex & 0x3f) | ((m.floatOffset & 0x3ff) << 6) | (u32(m.subMembers.size()) << 24));
  put32(at + 28, crc(m.name));
  const u64 subs = writeMembers(m.subMembers);
  put64(at + 32, subs);
  // The block covers the member's whole size, so missing defaults read as zero and surplus ones
  // are dropped. Without defaults or strings the offset at 40 stays 0.
  if (!m.defaults.empty() || !m.stringsAt.empty()) {
    const u64 block = alloc(u64(m.sizeInFloats) * 4);
    for (size_t i = 0; i < m.defaults.size() && i < m.sizeInFloats; ++i)
      std::memcpy(&mOut[block + i * 4], &m.defaults[i], 4);
    // A string offset is 8 bytes and so fills two float positions, replacing any defaults written
    // there.
    for (const auto& [floatIndex, text] : m.stringsAt) put64(block + u64(floatIndex) * 4, str(text));
    put64(at + 40, block);
  }
}

// The whole array is reserved before any record is filled, because nested members allocate too and
// would otherwise land between the records. An empty list gives offset 0.
u64 MfxBuilder::writeMembers(const std::vector<MfxMember>& members) {
  if (members.empty()) return 0;
  const u64 list = alloc(members.size() * 48);
  for (size_t i = 0; i < members.size(); ++i) writeMember(list + i * 48, members[i]);
  return list;
}

// Writes a node before its children, depth first, and returns its offset, or 0 for an absent node.
u64 MfxBuilder::writeNode(const MfxNode& node) {
  if (node.absent) return 0;
  if (node.expression) {
    const u64 at = alloc(8 + node.tokens.size() * 4);
    // The token count sits above the type, so two tokens give 0x23 and a 16-byte node with the
    // tokens from byte 8.
    put32(at, 3u | (u32(node.tokens.size()) << 4));
    for (size_t i = 0; i < node.tokens.size(); ++i) put32(at + 8 + i * 4, node.tokens[i]);
    if (!node.label.empty()) mLabels.emplace_back(node.label, at);
    return at;
  }
  const u64 at = alloc(8 + node.children.size() * 8);
  put32(at, node.word);
  put32(at + 4, node.value);
  // Labels are kept with their file offset so that conditions can be linked after all objects are
  // written.
  if (!node.label.empty()) mLabels.emplace_back(node.label, at);
  for (size_t i = 0; i < node.children.size(); ++i) {
    const u64 child = writeNode(node.children[i]);
    put64(at + 8 + i * 8, child);
  }
  return at;
}

// Fills the part of a kind 2 record from byte 40 on; build() has already reserved all 144 bytes
// and written the common head.
u64 MfxBuilder::writeFunction(u64 o, const MfxFunction& f) {
  // Parameters come first and locals follow in one array, so with two inputs the first local is
  // variable 2.
  std::vector<MfxMember> variables = f.inputs;
  variables.insert(variables.end(), f.locals.begin(), f.locals.end());
  // Three counts share the word: inputs in bits 0-7, all variables in bits 8-19 and pool words
  // from bit 20. Two inputs, three locals and four pool words give 0x00400502.
  put32(o + 40, (u32(f.inputs.size()) & 0xff) | ((u32(variables.size()) & 0xfff) << 8) |
                    (u32(f.pool.size()) << 20));
  put32(o + 44, u32(f.dependencies.size()) & 0x3ff);
  put64(o + 56, writeMembers(variables));
  if (!f.pool.empty()) {
    const u64 pool = alloc(f.pool.size() * 4);
    for (size_t i = 0; i < f.pool.size(); ++i) put32(pool + i * 4, f.pool[i]);
    put64(o + 64, pool);
  }
  put64(o + 72, writeNode(f.body));
  if (!f.dependencies.empty()) {
    const u64 list = alloc(f.dependencies.size() * 2);
    for (size_t i = 0; i < f.dependencies.size(); ++i) put16(list + i * 2, u16(f.dependencies[i]));
    put64(o + 80, list);
  }
  // The result record is stored inline and takes the last 48 bytes of the 144.
  writeMember(o + 96, f.result);
  return o;
}

// Clears all output state first, so it can be called again after more objects are added. The
// offsets reported to tests belong to the latest call.
std::vector<u8> MfxBuilder::build() {
  mOut.clear();
  mLabels.clear();
  mConditionFixups.clear();
  mStrings.assign(1, 0);  // offset 0 is null
  mObjectOffset.assign(mObjects.size(), 0);
  const u32 count = u32(mObjects.size());
  // This must be the first allocation: on an empty output it returns 0, which lets the header
  // fields use fixed positions. The object table follows the 40-byte header.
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
  // A count set by the caller replaces the sum, even when it is 0.
  put32(24, mTechniqueCountSet ? mTechniqueCount : techniques);

  // Entry 0 and empty objects are skipped, so their table offsets keep the zero from alloc().
  for (u32 i = 1; i < count; ++i) {
    const Pending& p = mObjects[i];
    if (p.empty) continue;
    u64 bytes = 40;
    // Each size must cover every fixed position written for that kind below, since the next
    // allocation follows directly. Technique and element records are part of the size because they
    // are stored inline.
    switch (p.kind) {
      case 0: bytes = 64; break;
      case 1: bytes = 48; break;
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
    // The kind takes bits 0-5, the qualifiers bits 6-21 and the parameter count the ten bits from
    // 22.
    put32(o + 16, (p.kind & 0x3f) | ((p.qualifiers & 0xffff) << 6) | (u32(p.params.size()) << 22));
    put16(o + 22, u16(i));
    put32(o + 32, crc(p.name));
    put64(o + 24, writeMembers(p.params));
    switch (p.kind) {
      case 0: {
        put32(o + 40, (p.sizeInFloats & 0xffff) | (u32(p.members.size()) << 16));
        put64(o + 48, writeMembers(p.members));
        // Unlike a member's defaults, this block is written for any buffer with a size, even when
        // no defaults were given.
        if (p.sizeInFloats) {
          const u64 d = alloc(u64(p.sizeInFloats) * 4);
          for (size_t k = 0; k < p.defaults.size() && k < p.sizeInFloats; ++k)
            std::memcpy(&mOut[d + k * 4], &p.defaults[k], 4);
          put64(o + 56, d);
        }
        break;
      }
      case 1:
        mOut[o + 40] = u8(p.textureType);
        mOut[o + 43] = u8(p.precision);
        break;
      case 2: {
        if (p.function) {
          writeFunction(o, p.fn);
          break;
        }
        // The list count goes where writeFunction() puts the variable count, with the input count
        // left at 0.
        put32(o + 40, (u32(p.list.size()) & 0xfff) << 8);
        put64(o + 56, writeMembers(p.list));
        put64(o + 64, writeBlock(p.block64));
        // A default-constructed tree leaves the offset 0.
        if (p.tree.word || !p.tree.children.empty()) put64(o + 72, writeNode(p.tree));
        writeMember(o + 96, MfxMember{});
        break;
      }
      case 3: std::memcpy(&mOut[o + 40], p.descriptor.data(), 32); break;
      case 4: {
        put32(o + 40, u32(p.techniques.size()));
        for (size_t t = 0; t < p.techniques.size(); ++t) {
          const MfxTechnique& tq = p.techniques[t];
          const u64 r = o + 48 + t * 64;
          // Callers give object indices, and the handle is built here from the object's name, so a
          // shader may be added after the technique set that uses it. Index 0 means no shader and
          // is stored as 0.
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
              // The operation is in bits 0-15, the two float positions start at bits 32 and 48,
              // and bit 63 selects a float comparison. The second position has only 15 bits to
              // leave room for that flag.
              const u64 word = u64(cd.operation & 0xffff) | (u64(cd.floatIndex0 & 0xffff) << 32) |
                               (u64(cd.floatIndex1 & 0x7fff) << 48) | (cd.asFloat ? (1ull << 63) : 0);
              put64(c + k * 24, word);
              put32(c + k * 24 + 8, cd.constant);
              put32(c + k * 24 + 12, cd.buffer);
              // Only the place of the offset is noted, because the function holding the expression
              // may come later in the table.
              if (!cd.expression.empty()) mConditionFixups.emplace_back(c + k * 24 + 16, cd.expression);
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
        // Elements lie inside the object record from byte 56, 16 bytes each, matching the size
        // reserved above.
        put16(o + 40, u16(p.elements.size()));
        for (size_t e = 0; e < p.elements.size(); ++e) {
          const MfxElement& el = p.elements[e];
          const u64 r = o + 56 + e * 16;
          put64(r, str(el.semantic));
          put32(r + 8, (el.index & 0x3f) | ((el.type & 0x1f) << 6) | ((el.components & 0x7f) << 11) |
                           ((el.offset & 0xff) << 18));
        }
        break;
    }
  }
  // Labels are matched across the whole package, not per function. If two nodes share a label the
  // last one written wins, and a label that matches nothing leaves the offset 0.
  for (const auto& [field, label] : mConditionFixups)
    for (const auto& [name, at] : mLabels)
      if (name == label) put64(field, at);
  // The string table goes last because strings are added until the final object is written. Their
  // stored offsets are relative to it, so only the header needs its position.
  mStringTable = (mOut.size() + 15) & ~u64(15);
  mOut.resize(mStringTable, 0);
  mOut.insert(mOut.end(), mStrings.begin(), mStrings.end());
  put64(32, mStringTable);
  return mOut;
}

}  // namespace kxtest

namespace kxtest::mfx {

MfxMember value(const std::string& name, u32 cls, u32 base, u32 components, u32 columns, const std::string& semantic,
                u32 semanticIndex) {
  MfxMember m;
  m.name = name;
  m.name2 = semantic;
  m.cls = cls;
  m.baseType = base;
  m.rows = components;
  m.columns = columns;
  m.semanticIndex = semanticIndex;
  // A matrix takes four floats per column whatever its row count, so a 3x3 matrix has size 12. A
  // vector takes its component count and other classes take 1.
  m.sizeInFloats = cls == 4 ? columns * 4 : (cls == 3 ? components : 1);
  return m;
}
MfxMember scalar(const std::string& name, u32 base, const std::string& semantic) {
  return value(name, 2, base, 1, 1, semantic);
}
MfxMember vec(const std::string& name, u32 n, u32 base, const std::string& semantic, u32 index) {
  return value(name, 3, base, n, 1, semantic, index);
}
MfxMember mat(const std::string& name, u32 n, u32 base) { return value(name, 4, base, n, n); }
// Works on a copy, so it can wrap another maker call directly in a member list.
MfxMember at(MfxMember m, u32 offset) {
  m.floatOffset = offset;
  return m;
}
MfxMember structure(const std::string& name, u32 structureIndex, u32 sizeInFloats) {
  MfxMember m;
  m.name = name;
  m.cls = 5;
  m.structure = structureIndex;
  m.sizeInFloats = sizeInFloats;
  return m;
}
MfxMember samplerState(const std::string& name) {
  MfxMember m;
  m.name = name;
  m.cls = 6;
  m.baseType = 0;
  m.objectType = 3;
  m.sizeInFloats = 0;
  return m;
}
MfxTechnique technique(const std::string& name, u32 vertexShader, u32 fragmentShader) {
  MfxTechnique t;
  t.name = name;
  t.vertexShader = vertexShader;
  t.fragmentShader = fragmentShader;
  // One variant with mask 0 and value 0, so the technique has an entry even without conditions.
  t.variants = {{0, 0}};
  return t;
}
MfxMember voidResult() { return value("", 1, 9, 1, 1); }

// Stands for a missing child: the parent keeps its slot, with offset 0.
MfxNode none() {
  MfxNode n;
  n.absent = true;
  return n;
}
MfxNode expr(std::vector<u32> tokens, const std::string& label) {
  MfxNode n;
  n.expression = true;
  n.tokens = std::move(tokens);
  n.label = label;
  return n;
}
MfxNode block(std::vector<MfxNode> children) {
  MfxNode n;
  // The child count goes in from bit 16, so a block of three statements has the word 0x00030001.
  n.word = 1u | (u32(children.size()) << 16);
  n.children = std::move(children);
  return n;
}
// The variable index counts parameters first, then locals. The initialiser slot is present even
// without a value.
MfxNode declare(u32 variable, MfxNode init) {
  MfxNode n;
  n.word = 2u | ((variable & 0x3fff) << 4);
  n.children = {std::move(init)};
  return n;
}
MfxNode if_(MfxNode condition, MfxNode then, MfxNode otherwise) {
  MfxNode n;
  n.word = 4;
  // There are three children in every case; a missing else branch is a null offset rather than a
  // shorter list.
  n.children = {std::move(condition), std::move(then), std::move(otherwise)};
  return n;
}
MfxNode while_(MfxNode condition, MfxNode body) {
  MfxNode n;
  n.word = 5;
  n.children = {std::move(condition), std::move(body)};
  return n;
}
MfxNode do_(MfxNode body, MfxNode condition) {
  MfxNode n;
  n.word = 7;
  // The condition is stored first, as in while_, although the arguments come in source order.
  n.children = {std::move(condition), std::move(body)};
  return n;
}
MfxNode for_(std::vector<MfxNode> inits, MfxNode condition, std::vector<MfxNode> steps, MfxNode body) {
  MfxNode n;
  // The counts let a reader split the child list: one init and two steps give 0x02010006.
  // Condition and body come first at fixed places, then the inits, then the steps.
  n.word = 6u | (u32(inits.size()) << 16) | (u32(steps.size()) << 24);
  n.children = {std::move(condition), std::move(body)};
  for (MfxNode& i : inits) n.children.push_back(std::move(i));
  for (MfxNode& s : steps) n.children.push_back(std::move(s));
  return n;
}
MfxNode switch_(MfxNode selector, std::vector<MfxNode> body) {
  MfxNode n;
  n.word = 8;
  // The body becomes one block in which case labels are siblings of the statements they introduce,
  // not their parents.
  n.children = {std::move(selector), block(std::move(body))};
  return n;
}
MfxNode case_(s32 value) {
  MfxNode n;
  n.word = 9;
  // Negative labels keep their two's complement bits, so -1 is stored as 0xFFFFFFFF.
  n.value = u32(value);
  return n;
}
MfxNode default_() {
  MfxNode n;
  // Shares the node type of case_; bit 31 tells them apart.
  n.word = 9u | (1u << 31);
  return n;
}
MfxNode leaf(u32 kind) {
  MfxNode n;
  n.word = kind & 0xf;
  return n;
}
MfxNode return_(MfxNode value) {
  MfxNode n;
  n.word = 11;
  n.children = {std::move(value)};
  return n;
}

// Variables and package objects share token type 1. Bits 4-19 hold the object index, and 0 there
// means a variable of the function, which works because object 0 is never a real one.
u32 var(u32 index) { return 1u | (index << 20); }
// Member 2 of object 5 gives 0x00200051.
u32 obj(u32 index, u32 member) { return 1u | ((index & 0xffff) << 4) | (member << 20); }
u32 op(u32 code) { return 2u | (code << 16); }
// Takes up to four components, four bits each from bit 8, with their count in bit 4 upwards.
// Components 0, 1, 2 give 0x00021033.
u32 swizzle(std::vector<u32> c) {
  u32 t = 3u | (u32(c.size()) << 4);
  for (size_t i = 0; i < c.size() && i < 4; ++i) t |= (c[i] & 0xf) << (8 + 4 * i);
  return t;
}
// Reuses the swizzle layout and sets bit 29 to mark it. The column count must stay below 32 to
// keep clear of that bit.
u32 matrixElement(std::vector<u32> indices, u32 columns) { return swizzle(std::move(indices)) | (columns << 24) | (1u << 29); }
// The value itself lives in the function's constant pool, from poolIndex on. A class 3 literal of
// base type 1 with three rows and one column at pool index 2 gives 0x00213134.
u32 lit(u32 cls, u32 base, u32 rows, u32 columns, u32 poolIndex) {
  return 4u | (cls << 4) | (base << 8) | (rows << 12) | (columns << 16) | (poolIndex << 20);
}
// The class field is fixed to 5, and the structure index takes the 12 bits that lit() uses for
// base type, rows and columns.
u32 structLit(u32 structureIndex, u32 poolIndex) { return 4u | (5u << 4) | (structureIndex << 8) | (poolIndex << 20); }
u32 call(u32 argc, u32 object) { return 5u | (argc << 4) | (object << 16); }
u32 method(u32 argc, u32 number) { return 6u | (argc << 4) | (number << 16); }
u32 intrinsic(u32 argc, u32 number) { return 7u | (argc << 4) | (number << 16); }
u32 cast(u32 cls, u32 base, u32 rows, u32 columns) {
  return 8u | (cls << 4) | (base << 8) | (rows << 12) | (columns << 16);
}
u32 structCast(u32 structureIndex) { return 9u | (structureIndex << 8); }
// The argument count takes the low field, so the type description starts at bit 16 instead of bit
// 4 as in cast(). Three arguments for a class 3, base 1, 3 by 1 value give 0x1313003A.
u32 construct(u32 argc, u32 cls, u32 base, u32 rows, u32 columns) {
  return 10u | (argc << 4) | (cls << 16) | (base << 20) | (rows << 24) | (columns << 28);
}
u32 member(u32 index, u32 structureIndex) { return 11u | (index << 4) | (structureIndex << 16); }
// An operator token that also carries a count in bits 4-15, which op() leaves at 0.
u32 brace(u32 n) { return 2u | (n << 4) | (123u << 16); }
// Copies the bit pattern instead of converting the number, so 1.0 becomes 0x3F800000, ready for a
// constant-pool word.
u32 f32bits(f32 v) {
  u32 b;
  std::memcpy(&b, &v, 4);
  return b;
}

}  // namespace kxtest::mfx
