#pragma once
// Writes shader packages ("mfx", version 54) as the loader reads them: named
// constant buffers with members and defaults, textures, sampler states, input
// layouts, structures, shader functions in the intermediate form the GLSL
// generator reads (variables, constant pool, statement trees with postfix
// expression tokens, dependency lists) and technique sets whose conditions
// point at expressions of a function.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

// A member record: of a constant buffer or a structure, or a variable of a
// shader function (then name2 is its semantic).
struct MfxMember {
  std::string name;
  std::string name2;
  u32 cls = 3;       // 2-4 values, 5 structure, 6 object
  u32 baseType = 3;  // 1 float, 2 half, 3 fixed, 4 bool, 5 int, 6 uint, 8 string
  u32 rows = 4;      // type bits 4-7: the components of a vector, the rows of a matrix
  u32 columns = 1;   // type bits 8-11: the columns of a matrix, 1 otherwise
  u32 elements = 1;  // 1 for a single value
  u32 structure = 0; // structure object index, class 5
  u32 floatOffset = 0;
  u32 sizeInFloats = 4;
  u32 qualifiers = 0;  // bits 0-14 of the class word
  bool fourVector = false;
  u32 semanticIndex = 0;
  u32 objectType = 0;        // class 6: 1 texture, 3 sampler state
  u32 samplerDimension = 0;  // class 6, texture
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
  std::string expression;  // the label of the expression node in a function body
  u32 buffer = 0;          // object index of the constant buffer that holds the value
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

// A statement node (the word, then its children), or with tokens an
// expression node (type 3, the token count in bits 4-31, the tokens inline).
struct MfxNode {
  MfxNode(u32 w = 0, std::vector<MfxNode> c = {}) : word(w), children(std::move(c)) {}
  u32 word = 0;  // bits 0-3 type; the child count follows from it
  std::vector<MfxNode> children;
  std::vector<u32> tokens;
  bool expression = false;
  bool absent = false;  // a null child
  u32 value = 0;        // the u32 at offset 4: a case label's value
  std::string label;    // technique conditions name expressions by it
};

// A shader function in the intermediate form.
struct MfxFunction {
  std::string name;
  std::vector<MfxMember> inputs;  // the parameters
  std::vector<MfxMember> locals;
  MfxMember result;               // the return value
  std::vector<u32> pool;          // constant-pool words
  MfxNode body;                   // absent: no body
  std::vector<u32> dependencies;  // object indices
  std::vector<MfxMember> annotations;
  MfxFunction() { body.absent = true; }
};

// Values, statements and tokens of the intermediate form.
namespace mfx {
MfxMember value(const std::string& name, u32 cls, u32 base, u32 components = 1, u32 columns = 1,
                const std::string& semantic = "", u32 semanticIndex = 0);
MfxMember scalar(const std::string& name, u32 base = 1, const std::string& semantic = "");
MfxMember vec(const std::string& name, u32 n, u32 base = 1, const std::string& semantic = "", u32 index = 0);
MfxMember mat(const std::string& name, u32 n, u32 base = 1);
MfxMember structure(const std::string& name, u32 structureIndex, u32 sizeInFloats);
// A variable of the SamplerState type (class 6, object type 3).
MfxMember samplerState(const std::string& name);
// The member placed at a float offset of its structure or buffer.
MfxMember at(MfxMember m, u32 offset);
MfxMember voidResult();

// A technique of one pass over two functions.
MfxTechnique technique(const std::string& name, u32 vertexShader, u32 fragmentShader);

MfxNode none();
MfxNode expr(std::vector<u32> tokens, const std::string& label = "");
MfxNode block(std::vector<MfxNode> children);
MfxNode declare(u32 variable, MfxNode init = none());
MfxNode if_(MfxNode condition, MfxNode then, MfxNode otherwise = none());
MfxNode while_(MfxNode condition, MfxNode body);
MfxNode do_(MfxNode body, MfxNode condition);
MfxNode for_(std::vector<MfxNode> inits, MfxNode condition, std::vector<MfxNode> steps, MfxNode body);
MfxNode switch_(MfxNode selector, std::vector<MfxNode> body);
MfxNode case_(s32 value);
MfxNode default_();
MfxNode leaf(u32 kind);  // break 10, continue 12, discard 13, or the empty kinds
MfxNode return_(MfxNode value);

// Tokens.
u32 var(u32 index);                       // a variable of the function
u32 obj(u32 index, u32 member = 0);       // a package object (member of a constant buffer)
u32 op(u32 code);
u32 swizzle(std::vector<u32> components);
u32 matrixElement(std::vector<u32> indices, u32 columns);
u32 lit(u32 cls, u32 base, u32 rows, u32 columns, u32 poolIndex);
u32 structLit(u32 structureIndex, u32 poolIndex);
u32 call(u32 argc, u32 object);
u32 method(u32 argc, u32 number);
u32 intrinsic(u32 argc, u32 number);
u32 cast(u32 cls, u32 base, u32 rows, u32 columns);
u32 structCast(u32 structureIndex);
u32 construct(u32 argc, u32 cls, u32 base, u32 rows, u32 columns);
u32 member(u32 index, u32 structureIndex);
u32 brace(u32 n);
u32 f32bits(f32 v);
}  // namespace mfx

class MfxBuilder {
 public:
  MfxBuilder();

  u32 addConstantBuffer(const std::string& name, u32 sizeInFloats, std::vector<MfxMember> members,
                        std::vector<f32> defaults = {});
  // type 1 two-dimensional, 2 cube; precision 1 medium, 2 high.
  u32 addTexture(const std::string& name, u32 type = 1, u32 precision = 0);
  u32 addSampler(const std::string& name, const std::array<u8, 32>& descriptor = {});
  u32 addInputLayout(const std::string& name, std::vector<MfxElement> elements);
  u32 addStructure(const std::string& name, std::vector<MfxMember> members, u32 qualifiers = 0);
  u32 addFunction(MfxFunction function);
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
  u64 writeFunction(u64 at, const MfxFunction& f);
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
    u32 textureType = 1;
    u32 precision = 0;
    u32 qualifiers = 0;
    bool function = false;
    MfxFunction fn;
  };
  std::vector<std::pair<std::string, u64>> mLabels;
  std::vector<std::pair<u64, std::string>> mConditionFixups;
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
