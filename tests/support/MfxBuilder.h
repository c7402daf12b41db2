#pragma once
// Writes shader packages ("mfx", version 54) as the loader reads them: named
// constant buffers with members and defaults, textures, sampler states, input
// layouts, structures, shaders with expression trees and technique sets.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct MfxMember {
  std::string name;
  std::string name2;
  u32 cls = 3;       // 2-4 values, 5 structure
  u32 baseType = 3;  // 8 marks strings
  u32 rows = 1;      // 1-4
  u32 columns = 4;   // 1-4
  u32 elements = 0;  // 0 for a single value
  u32 structure = 0; // structure object index, class 5
  u32 floatOffset = 0;
  u32 sizeInFloats = 4;
  std::vector<f32> defaults;  // written as given, the rest of the block zero
  std::vector<std::pair<u32, std::string>> stringsAt;  // string offsets at float positions
  std::vector<MfxMember> subMembers;
};

struct MfxElement {
  std::string semantic;
  u32 index = 0;
  u32 type = 1;
  u32 components = 4;
  u32 offset = 0;
};

struct MfxCondition {
  u32 operation = 0;
  u32 floatIndex0 = 0;
  u32 floatIndex1 = 0;
  bool asFloat = false;
  u32 constant = 0;
};

struct MfxTechnique {
  std::string name;
  u32 vertexShader = 0;    // object indices; the package stores handles
  u32 fragmentShader = 0;
  u32 programIndex = 0;
  std::vector<MfxMember> params;
  std::vector<MfxCondition> conditions;
  std::vector<std::pair<u32, u32>> variants;  // mask, value
  u32 defaultVariant = 0;
};

struct MfxNode {
  u32 word = 0;  // bits 0-3 type; the child count follows from it
  std::vector<MfxNode> children;
};

class MfxBuilder {
 public:
  MfxBuilder();

  u32 addConstantBuffer(const std::string& name, u32 sizeInFloats, std::vector<MfxMember> members,
                        std::vector<f32> defaults = {});
  u32 addTexture(const std::string& name);
  u32 addSampler(const std::string& name, const std::array<u8, 32>& descriptor = {});
  u32 addInputLayout(const std::string& name, std::vector<MfxElement> elements);
  u32 addStructure(const std::string& name, std::vector<MfxMember> members);
  // A shader with its parameters (names of the objects it binds), the list at
  // 56, the expression tree and the raw blocks the code generator reads.
  u32 addShader(const std::string& name, std::vector<MfxMember> params, MfxNode tree = {},
                std::vector<MfxMember> list = {}, std::vector<u8> block64 = {});
  u32 addTechniqueSet(const std::string& name, std::vector<MfxTechnique> techniques);
  // An empty table entry.
  u32 addEmpty();

  void setDefaultRange(u32 first, u32 count) { mDefaultFirst = first, mDefaultCount = count; }
  void setIdentity(u32 identity) { mIdentity = identity; }
  void setVersion(u16 version) { mVersion = version; }
  void setTechniqueCount(u32 count) { mTechniqueCount = count; mTechniqueCountSet = true; }

  std::vector<u8> build();

  // Where build() put things, for tests that damage a package on purpose.
  u64 objectOffset(u32 index) const { return index < mObjectOffset.size() ? mObjectOffset[index] : 0; }
  u64 stringTableOffset() const { return mStringTable; }

  static u32 crc(const std::string& text);
  static u32 handle(const std::string& name, u32 index) { return (crc(name) << 12) + index; }

 private:
  struct Pending;
  u32 add(Pending&& p);
  u64 alloc(u64 bytes);
  u64 str(const std::string& s);
  void put32(u64 at, u32 v);
  void put16(u64 at, u16 v);
  void put64(u64 at, u64 v);
  u64 writeMembers(const std::vector<MfxMember>& members);
  void writeMember(u64 at, const MfxMember& m);
  u64 writeNode(const MfxNode& node);
  u64 writeBlock(const std::vector<u8>& bytes);

  struct Pending {
    u32 kind = 0;
    std::string name;
    std::string name2;
    std::vector<MfxMember> params;
    // kind specific
    u32 sizeInFloats = 0;
    std::vector<MfxMember> members;
    std::vector<f32> defaults;
    std::array<u8, 32> descriptor{};
    std::vector<MfxElement> elements;
    MfxNode tree;
    std::vector<MfxMember> list;
    std::vector<u8> block64;
    std::vector<MfxTechnique> techniques;
    bool empty = false;
  };
  std::vector<Pending> mObjects;
  std::vector<u8> mOut;
  std::vector<u8> mStrings;
  std::vector<u64> mObjectOffset;
  u64 mStringTable = 0;
  u32 mDefaultFirst = 0;
  u32 mDefaultCount = 0;
  u32 mIdentity = 0x4B573230;
  u16 mVersion = 54;
  u32 mTechniqueCount = 0;
  bool mTechniqueCountSet = false;
};

}  // namespace kxtest
