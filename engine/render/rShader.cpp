#include "engine/render/rShader.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rShader, cResource, 0);

using namespace nShaderPackage;

u32 Node::childCount(u32 word) {
  switch (word & 0xf) {
    case 1: return word >> 16;
    case 2: case 11: return 1;
    case 4: return 3;
    case 5: case 7: case 8: return 2;
    case 6: return 2 + (word >> 24) + ((word >> 16) & 0xff);
    default: return 0;
  }
}

namespace {

// Turns the offsets of a package image into pointers, checking each against
// the image first. Every 8-byte slot of the image has one state byte: which
// record owns it, whether it starts that record, whether the record is on the
// current path (a second visit is a cycle), and whether the slot holds a
// pointer already (a field is never fixed twice).
class Fixer {
 public:
  enum Tag : u8 { FREE, HEADER, OBJECT, MEMBER_LIST, TECHNIQUE_CONDITIONS, VARIANTS, NODE, DEFAULTS, STRING_DEFAULTS };
  enum Result { FAIL, NEW, SHARED };
  static constexpr u8 TAG_MASK = 0x0f, START = 0x10, ON_PATH = 0x20, FIXED = 0x40;

  Fixer(u8* image, u64 size, u8* state) : mBase(image), mSize(size), mState(state) {}

  bool run();

 private:
  u32 rd32(u64 off) const { u32 v; std::memcpy(&v, mBase + off, 4); return v; }
  u16 rd16(u64 off) const { u16 v; std::memcpy(&v, mBase + off, 2); return v; }
  u64 rd64(u64 off) const { u64 v; std::memcpy(&v, mBase + off, 8); return v; }
  bool inside(u64 off, u64 bytes) const { return off <= mSize && bytes <= mSize - off; }

  // The offset a field holds, also once it was fixed.
  u64 resolve(u64 field) const {
    const u64 v = rd64(field);
    if (!(mState[field / 8] & FIXED) || v == 0) return v;
    return v - u64(reinterpret_cast<uintptr_t>(mBase));
  }
  bool setPointer(u64 field, const void* target) {
    if (mState[field / 8] & FIXED) return false;
    mState[field / 8] |= FIXED;
    const uintptr_t p = reinterpret_cast<uintptr_t>(target);
    std::memcpy(mBase + field, &p, 8);
    return true;
  }
  Result claim(u64 off, u64 bytes, Tag tag);
  bool fixOffset(u64 field, u64 bytes, Tag tag, Result* result = nullptr);
  bool fixName(u64 field);
  bool fixString(u64 field);
  bool fixMemberList(u64 field, u64 count, u32 depth);
  bool fixMember(u64 off, u32 depth);
  bool fixStrings(u64 block, u32 sizeInFloats, u32 elements);
  bool fixDefault(u64 member, u32 depth);
  bool walkStructure(u64 block, u64 blockFloats, u32 structure, u32 elements, u32 stride, u32 depth);
  bool fixNode(u64 field, u32 depth);
  bool fixObject(u32 index);
  bool structureMembers(u32 structure, u64* list, u32* count) const;

  u8* mBase;
  u64 mSize;
  u8* mState;
  u64 mStrings = 0;
  u32 mCount = 0;
};

Fixer::Result Fixer::claim(u64 off, u64 bytes, Tag tag) {
  if (off % 8 || !inside(off, bytes)) return FAIL;
  u8& first = mState[off / 8];
  if ((first & START) && (first & TAG_MASK) == tag) return (first & ON_PATH) ? FAIL : SHARED;
  const u64 end = (off + bytes + 7) / 8;
  for (u64 s = off / 8; s < end; ++s)
    if (mState[s] & TAG_MASK) return FAIL;
  for (u64 s = off / 8; s < end; ++s) mState[s] |= tag;
  first |= START;
  return NEW;
}

bool Fixer::fixOffset(u64 field, u64 bytes, Tag tag, Result* result) {
  const u64 off = rd64(field);
  if (result) *result = SHARED;
  if (off == 0) return setPointer(field, nullptr);
  if (bytes == 0 || tag == FREE) {
    // A block whose size the loader does not know: it must at least start inside.
    if (off >= mSize) return false;
  } else {
    const Result r = claim(off, bytes, tag);
    if (r == FAIL) return false;
    if (result) *result = r;
  }
  return setPointer(field, mBase + off);
}

bool Fixer::fixString(u64 field) {
  const u64 off = rd64(field);
  if (off == 0) return setPointer(field, nullptr);
  if (mStrings == 0 || off >= mSize - mStrings) return false;
  const u8* text = mBase + mStrings + off;
  if (!std::memchr(text, 0, mSize - (mStrings + off))) return false;
  return setPointer(field, text);
}

bool Fixer::fixName(u64 field) { return fixString(field); }

bool Fixer::fixMemberList(u64 field, u64 count, u32 depth) {
  const u64 off = rd64(field);
  if (off == 0) return count == 0 && setPointer(field, nullptr);
  if (count == 0) return fixOffset(field, 0, FREE);
  if (depth > MAX_DEPTH) return false;
  Result r;
  if (!fixOffset(field, count * sizeof(Member), MEMBER_LIST, &r)) return false;
  if (r == SHARED) return true;
  mState[off / 8] |= ON_PATH;
  for (u64 i = 0; i < count; ++i)
    if (!fixMember(off + i * sizeof(Member), depth)) return false;
  mState[off / 8] &= u8(~ON_PATH);
  return true;
}

bool Fixer::fixMember(u64 off, u32 depth) {
  const u32 subCount = rd32(off + 24) >> 24;
  // A structure member must name a structure object, with or without a default.
  if (((rd32(off + 8) >> 19) & 7) == 5) {
    u64 list = 0;
    u32 count = 0;
    if (!structureMembers(rd32(off + 12) & 0xfff, &list, &count)) return false;
  }
  // The sub-member list's field, the names and the default, then the sub-members.
  return fixName(off + 0) && fixName(off + 16) && fixDefault(off, depth) &&
         fixMemberList(off + 32, subCount, depth + 1);
}

bool Fixer::fixStrings(u64 block, u32 sizeInFloats, u32 elements) {
  if (elements == 0) elements = 1;
  const u32 stride = sizeInFloats / elements;  // floats per element
  const u32 perElement = stride / 2;           // 8-byte string offsets
  for (u32 e = 0; e < elements; ++e)
    for (u32 j = 0; j < perElement; ++j) {
      const u64 field = block + u64(e) * stride * 4 + u64(j) * 8;
      if (field % 8 || !inside(field, 8) || !fixString(field)) return false;
    }
  return true;
}

bool Fixer::structureMembers(u32 structure, u64* list, u32* count) const {
  if (structure == 0 || structure >= mCount) return false;
  const u64 obj = resolve(40 + u64(structure) * 8);
  if (obj == 0 || obj % 8 || !inside(obj, sizeof(Structure))) return false;
  if ((rd32(obj + 16) & 0x3f) != KIND_STRUCTURE) return false;
  *count = (rd32(obj + 40) >> 10) & 0xfff;
  *list = resolve(obj + 48);
  if (*count && (*list == 0 || *list % 8 || !inside(*list, u64(*count) * sizeof(Member)))) return false;
  return true;
}

bool Fixer::walkStructure(u64 block, u64 blockFloats, u32 structure, u32 elements, u32 stride, u32 depth) {
  if (depth > MAX_DEPTH) return false;
  u64 list = 0;
  u32 count = 0;
  if (!structureMembers(structure, &list, &count)) return false;
  if (elements == 0) elements = 1;
  for (u32 e = 0; e < elements; ++e) {
    for (u32 i = 0; i < count; ++i) {
      const u64 m = list + u64(i) * sizeof(Member);
      const u32 classWord = rd32(m + 8), typeWord = rd32(m + 12);
      const u32 cls = (classWord >> 19) & 7, size = classWord >> 22;
      const u64 at = u64(e) * stride + ((rd32(m + 24) >> 6) & 0x3ff);  // in floats
      if (at + size > blockFloats) return false;
      const u64 sub = block + at * 4;
      if (cls >= 2 && cls <= 4 && (typeWord & 0xf) == 8) {
        if (!fixStrings(sub, size, typeWord >> 20)) return false;
      } else if (cls == 5) {
        const u32 n = (typeWord >> 20) ? (typeWord >> 20) : 1;
        if (!walkStructure(sub, size, typeWord & 0xfff, n, size / n, depth + 1)) return false;
      }
    }
  }
  return true;
}

bool Fixer::fixDefault(u64 member, u32 depth) {
  const u32 classWord = rd32(member + 8), typeWord = rd32(member + 12);
  const u32 cls = (classWord >> 19) & 7, size = classWord >> 22;
  const u32 elements = (typeWord >> 20) ? (typeWord >> 20) : 1;
  const u64 field = member + 40;
  const u64 off = rd64(field);
  const bool strings = cls >= 2 && cls <= 4 && (typeWord & 0xf) == 8;
  Result r;
  if (!fixOffset(field, u64(size) * 4, strings ? STRING_DEFAULTS : DEFAULTS, &r)) return false;
  if (off == 0 || r == SHARED) return true;
  if (strings) return fixStrings(off, size, elements);
  if (cls == 5) return walkStructure(off, size, typeWord & 0xfff, elements, size / elements, depth + 1);
  return true;
}

bool Fixer::fixNode(u64 field, u32 depth) {
  const u64 off = rd64(field);
  if (off == 0) return setPointer(field, nullptr);
  if (depth > MAX_DEPTH || off % 8 || !inside(off, 8)) return false;
  const u64 children = Node::childCount(rd32(off));
  Result r;
  if (!fixOffset(field, 8 + children * 8, NODE, &r)) return false;
  if (r == SHARED) return true;
  mState[off / 8] |= ON_PATH;
  for (u64 c = 0; c < children; ++c)
    if (!fixNode(off + 8 + c * 8, depth + 1)) return false;
  mState[off / 8] &= u8(~ON_PATH);
  return true;
}

bool Fixer::fixObject(u32 index) {
  const u64 entry = 40 + u64(index) * 8;
  const u64 off = rd64(entry);
  if (off == 0) return setPointer(entry, nullptr);
  if (off % 8 || !inside(off, sizeof(Object))) return false;
  const u32 kindWord = rd32(off + 16);
  const u32 kind = kindWord & 0x3f;
  u64 bytes = sizeof(Object);
  switch (kind) {
    case KIND_CONSTANT_BUFFER: bytes = sizeof(ConstantBuffer); break;
    case KIND_TEXTURE: bytes = sizeof(TextureObject); break;
    case KIND_SHADER: bytes = sizeof(Shader); break;
    case KIND_SAMPLER_STATE: bytes = sizeof(SamplerState); break;
    case KIND_STRUCTURE: bytes = sizeof(Structure); break;
    case KIND_TECHNIQUE_SET:
      if (!inside(off, 48)) return false;
      bytes = 48 + u64(rd32(off + 40)) * sizeof(Technique);
      break;
    case KIND_INPUT_LAYOUT:
      if (!inside(off, 56)) return false;
      bytes = 56 + u64(rd16(off + 40)) * sizeof(LayoutElement);
      break;
    default: break;
  }
  if (claim(off, bytes, OBJECT) != NEW) return false;
  if (rd16(off + 22) != index) return false;  // handles carry it
  if (!setPointer(entry, mBase + off)) return false;
  if (!fixName(off + 0) || !fixName(off + 8)) return false;
  if (!fixMemberList(off + 24, kindWord >> 22, 0)) return false;

  switch (kind) {
    case KIND_CONSTANT_BUFFER: {
      const u32 word = rd32(off + 40);
      return fixMemberList(off + 48, word >> 16, 0) && fixOffset(off + 56, u64(word & 0xffff) * 4, DEFAULTS);
    }
    case KIND_SHADER:
      return fixMemberList(off + 56, (rd32(off + 40) >> 8) & 0xfff, 0) && fixOffset(off + 64, 0, FREE) &&
             fixOffset(off + 80, 0, FREE) && fixOffset(off + 88, 0, FREE) && fixNode(off + 72, 0) &&
             fixMember(off + 96, 0);
    case KIND_TECHNIQUE_SET: {
      const u32 count = rd32(off + 40);
      for (u32 t = 0; t < count; ++t) {
        const u64 rec = off + 48 + u64(t) * sizeof(Technique);
        const u32 conditions = rd32(rec + 32), variants = rd32(rec + 36);
        if (!fixName(rec + 16) || !fixMemberList(rec + 24, rd16(rec + 10), 0)) return false;
        Result r;
        const u64 list = rd64(rec + 40);
        if (!fixOffset(rec + 40, u64(conditions) * sizeof(Condition), TECHNIQUE_CONDITIONS, &r)) return false;
        if (list == 0 && conditions) return false;
        if (list && r == NEW)
          for (u32 c = 0; c < conditions; ++c)
            if (!fixOffset(list + u64(c) * sizeof(Condition) + 16, 0, FREE)) return false;
        if (rd64(rec + 48) == 0 && variants) return false;
        if (!fixOffset(rec + 48, u64(variants) * 8, VARIANTS)) return false;
        if (variants && rd32(rec + 60) >= variants) return false;
      }
      return true;
    }
    case KIND_STRUCTURE: return fixMemberList(off + 48, (rd32(off + 40) >> 10) & 0xfff, 0);
    case KIND_INPUT_LAYOUT: {
      const u32 count = rd16(off + 40);
      for (u32 e = 0; e < count; ++e)
        if (!fixName(off + 56 + u64(e) * sizeof(LayoutElement))) return false;
      return true;
    }
    default: return true;
  }
}

bool Fixer::run() {
  if (mSize < 40 || std::memcmp(mBase, "MFX", 4) != 0 || rd16(4) != 0 || rd16(6) != VERSION) return false;
  mCount = rd32(12);
  if (mCount > MAX_OBJECTS || !inside(40, u64(mCount) * 8)) return false;
  if (u64(rd32(16)) + rd32(20) > mCount) return false;
  if (claim(0, 40 + u64(mCount) * 8, HEADER) != NEW) return false;
  mStrings = rd64(32);
  if (mStrings >= mSize) return false;
  if (!setPointer(32, mStrings ? mBase + mStrings : nullptr)) return false;
  // Entry 0 stands for "none" and is never read.
  for (u32 i = 1; i < mCount; ++i)
    if (!fixObject(i)) return false;
  return true;
}

}  // namespace

rShader::~rShader() { clear(); }

// Fixes up an image in a block of the class allocator and keeps it, or frees it.
bool rShader::adopt(u8* image, u64 size) {
  KxAllocator* a = DTI.getAllocator();
  KxAllocator* temp = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  if (!temp) temp = a;
  u8* state = temp ? static_cast<u8*>(temp->allocate(size / 8 + 1, 16)) : nullptr;
  bool ok = state != nullptr;
  if (ok) {
    std::memset(state, 0, size / 8 + 1);
    ok = Fixer(image, size, state).run();
    temp->free(state);
  }
  if (!ok) {
    a->free(image);
    return false;
  }
  mpImage = image;
  mImageSize = size;
  std::memcpy(&mObjectCount, image + 12, 4);
  std::memcpy(&mDefaultFirst, image + 16, 4);
  std::memcpy(&mDefaultCount, image + 20, 4);
  std::memcpy(&mTechniqueCount, image + 24, 4);
  mpObjects = reinterpret_cast<Object**>(image + 40);
  return true;
}

bool rShader::loadImage(const void* bytes, u64 size) {
  clear();
  KxAllocator* a = DTI.getAllocator();
  if (!bytes || size < 40 || !a) return false;
  u8* image = static_cast<u8*>(a->allocate(size, 16));
  if (!image) return false;
  std::memcpy(image, bytes, size);
  return adopt(image, size);
}

bool rShader::load(KxStream* stream) {
  clear();
  u32 size = 0;
  u8* image = readImage(stream, DTI.getAllocator(), &size, 40);
  return image && adopt(image, size);
}

void rShader::clear() {
  if (mpImage)
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpImage);
  mpImage = nullptr;
  mImageSize = 0;
  mpObjects = nullptr;
  mObjectCount = mDefaultFirst = mDefaultCount = mTechniqueCount = 0;
}

u32 rShader::getIdentity() const {
  u32 v = 0;
  if (mpImage) std::memcpy(&v, mpImage + 8, 4);
  return v;
}

Object* rShader::getObject(u32 index) const {
  if (!mpObjects || index == 0 || index >= mObjectCount) return nullptr;
  return mpObjects[index];
}
