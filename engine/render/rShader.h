#pragma once
// The shader package 'mfx': one file image whose offsets become pointers in
// place when it loads. Everything the renderer knows of its shaders, constant
// buffers, sampler states, input layouts and techniques is read through the
// records below. Every offset, count and index is checked against the file
// before it is followed, so a corrupt package fails the load and nothing of
// it is used. The generator reads the shaders' bodies through the same
// records; what the loader cannot check there (expression tokens, constant
// pools, dependency lists) the generator checks against the image.
#include "engine/core/cResource.h"

class KxAllocator;
class KxStream;

namespace nShaderPackage {

enum ObjectKind : u32 {
  KIND_CONSTANT_BUFFER = 0,
  KIND_TEXTURE = 1,
  KIND_SHADER = 2,
  KIND_SAMPLER_STATE = 3,
  KIND_TECHNIQUE_SET = 4,
  KIND_STRUCTURE = 5,
  KIND_INPUT_LAYOUT = 6,
};

// Variable classes (bits 19-21 of a member's class word).
enum VariableClass : u32 {
  CLASS_NONE = 0,
  CLASS_VOID = 1,
  CLASS_SCALAR = 2,
  CLASS_VECTOR = 3,
  CLASS_MATRIX = 4,
  CLASS_STRUCTURE = 5,
  CLASS_OBJECT = 6,
};

// Base types (bits 0-3 of a member's type word).
enum BaseType : u32 {
  BASE_NONE = 0,
  BASE_FLOAT = 1,
  BASE_HALF = 2,
  BASE_FIXED = 3,
  BASE_BOOL = 4,
  BASE_INT = 5,
  BASE_UINT = 6,
  BASE_DOUBLE = 7,
  BASE_STRING = 8,
  BASE_VOID = 9,
};

// Members of constant buffers and structures, and the variables of shader
// functions (parameters, locals, the return value).
struct Member {
  const char* name;
  u32 classWord;  // bits 0-14, 16-18 qualifiers, 15 four-vector, 19-21 class, 22-31 size in floats
  u32 typeWord;   // bits 0-3 base, 4-7 components (rows), 8-11 columns, 12-15 object type,
                  // 16-19 sampler dimension; structure index in 0-11; 20-31 elements
  const char* name2;  // a variable's semantic
  u32 offsetWord;     // bits 0-5 semantic index, 6-15 float offset, 24-31 sub-member count
  u32 crc;
  Member* subMembers;
  void* defaultValue;

  u32 getClass() const { return (classWord >> 19) & 7; }
  u32 getSizeInFloats() const { return classWord >> 22; }
  u32 getQualifiers() const { return classWord & 0x77fff; }
  bool isFourVector() const { return (classWord >> 15) & 1; }
  u32 getBaseType() const { return typeWord & 0xf; }
  // Components of a vector, rows of a matrix (1-4; the low two bits, 0 meaning 4).
  u32 getComponents() const { u32 c = (typeWord >> 4) & 3; return c ? c : 4; }
  // Columns of a matrix, 1 for other values (1-4; the low two bits, 0 meaning 4).
  u32 getColumns() const { u32 c = (typeWord >> 8) & 3; return c ? c : 4; }
  // The fields as the generator writes them: digits 0-15.
  u32 getComponentField() const { return (typeWord >> 4) & 0xf; }
  u32 getColumnField() const { return (typeWord >> 8) & 0xf; }
  u32 getObjectType() const { return (typeWord >> 12) & 0xf; }
  u32 getSamplerDimension() const { return (typeWord >> 16) & 0xf; }
  u32 getStructureIndex() const { return typeWord & 0xfff; }
  u32 getElementCount() const { return typeWord >> 20; }
  const char* getSemantic() const { return name2; }
  u32 getSemanticIndex() const { return offsetWord & 0x3f; }
  u32 getFloatOffset() const { return (offsetWord >> 6) & 0x3ff; }
  u32 getSubMemberCount() const { return offsetWord >> 24; }
};
static_assert(sizeof(Member) == 48);

struct Object {
  const char* name;
  const char* name2;
  u32 kindWord;  // bits 0-5 kind, 6-21 qualifiers, 22-31 annotation count
  u16 unused0;
  u16 index;
  Member* params;  // annotations
  u32 crc;
  u32 unused1;

  u32 getKind() const { return kindWord & 0x3f; }
  u32 getQualifiers() const { return (kindWord >> 6) & 0xffff; }
  u32 getParamCount() const { return kindWord >> 22; }
};

// A texture: a sampler uniform of the shaders.
struct TextureObject : Object {
  u8 type;  // 1 two-dimensional, 2 cube
  u8 unused2[2];
  u8 precisionWord;  // bits 0-1: 1 medium, 2 high
  u32 unused3;

  u32 getPrecision() const { return precisionWord & 3; }
};
static_assert(sizeof(TextureObject) == 48);
static_assert(sizeof(Object) == 40);

struct ConstantBuffer : Object {
  u32 sizeWord;  // low 16 size in floats, high 16 member count
  u32 unused2;
  Member* members;
  f32* defaults;

  u32 getSizeInFloats() const { return sizeWord & 0xffff; }
  u32 getMemberCount() const { return sizeWord >> 16; }
};
static_assert(sizeof(ConstantBuffer) == 64);

// A statement of a shader body: the word, then child pointers. An
// expression node instead holds its token count in bits 4-31 and the tokens
// from offset 8 (the loader checks only the word of it).
struct Node {
  u32 word;   // bits 0-3 type
  u32 value;  // the value of a case label
  Node* child[1];

  u32 getType() const { return word & 0xf; }
  u32 getTokenCount() const { return word >> 4; }
  const u32* getTokens() const { return reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(this) + 8); }
  // How many children the node has by its type.
  static u32 childCount(u32 word);
};

// A shader function in the package's intermediate form.
struct Shader : Object {
  u32 countWord;       // bits 0-7 inputs, 8-19 variables, 20-31 constant-pool words
  u32 dependencyWord;  // bits 0-9 dependency count
  u64 unused3;
  Member* variables;   // the inputs first, then the locals
  u32* pool;
  Node* body;
  u16* dependencies;   // low 12 bits an object index
  void* block88;
  Member result;       // the return value

  u32 getInputCount() const { return countWord & 0xff; }
  u32 getVariableCount() const { return (countWord >> 8) & 0xfff; }
  u32 getPoolCount() const { return countWord >> 20; }
  u32 getDependencyCount() const { return dependencyWord & 0x3ff; }
};
static_assert(sizeof(Shader) == 144);

struct SamplerState : Object {
  u8 descriptor[32];
};
static_assert(sizeof(SamplerState) == 72);

struct Condition {
  u64 word;  // bits 0-15 operation, 32-47 and 48-62 float indices, 63 float compare
  u32 constant;
  u32 unused;
  const Node* expression;  // the condition as it stands in the fragment function

  u32 getOperation() const { return u32(word & 0xffff); }

  // Whether a buffer value holds against the constant under an operation:
  // 0 non-zero, 1 ==, 2 !=, 3 >, 4 >=, 5 <, 6 <=; any other never holds.
  template <class T>
  static bool holds(u32 operation, T value, T constant) {
    switch (operation) {
      case 0: return value != T(0);
      case 1: return value == constant;
      case 2: return value != constant;
      case 3: return value > constant;
      case 4: return value >= constant;
      case 5: return value < constant;
      case 6: return value <= constant;
      default: return false;
    }
  }
};
static_assert(sizeof(Condition) == 24);

struct Technique {
  u32 vertexShader;    // handle
  u32 fragmentShader;  // handle
  u16 unused0;
  u16 paramCount;
  u32 programIndex;
  const char* name;
  Member* params;
  u32 conditionCount;
  u32 variantCount;
  Condition* conditions;
  u32* variants;  // per variant a mask and a value
  u32 crc;
  u32 defaultVariant;
};
static_assert(sizeof(Technique) == 64);

struct TechniqueSet : Object {
  u32 count;
  u32 unused2;
  Technique techniques[1];
};
static_assert(sizeof(TechniqueSet) == 48 + 64);

struct Structure : Object {
  u32 memberWord;  // bits 10-21 member count
  u32 unused2;
  Member* members;

  u32 getMemberCount() const { return (memberWord >> 10) & 0xfff; }
};
static_assert(sizeof(Structure) == 56);

struct LayoutElement {
  const char* name;
  u32 packed;  // as nDraw::InputElement
  u32 unused;
};

struct InputLayout : Object {
  u16 elementCount;
  u16 unused2;
  u32 unused3;
  u64 unused4;
  LayoutElement elements[1];
};
static_assert(sizeof(InputLayout) == 56 + 16);

constexpr u32 MAX_OBJECTS = 1024;
constexpr u32 VERSION = 54;
// Members, structures and expression trees nest at most this deep.
constexpr u32 MAX_DEPTH = 64;

}  // namespace nShaderPackage

class rShader : public cResource {
  KX_DECLARE_DTI(rShader)
 public:
  rShader() = default;
  ~rShader() override;

  const char* getExtension() const override { return "mfx"; }  // slot 7
  // Reads the whole stream into one block and fixes it up; false (and nothing
  // kept) for a short read or a file that is not a well-formed shader package.
  bool load(KxStream* stream) override;  // slot 13
  // Frees the package.
  void clear() override;  // slot 17
  // The same as load from bytes in memory, which are copied.
  bool loadImage(const void* bytes, u64 size);
  bool hasImage() const { return mpImage != nullptr; }
  // Whether `bytes` bytes at `p` lie inside the image.
  bool contains(const void* p, u64 bytes) const {
    const u8* b = static_cast<const u8*>(p);
    return mpImage && b >= mpImage && b <= mpImage + mImageSize && bytes <= u64(mpImage + mImageSize - b);
  }

  u32 getObjectCount() const { return mObjectCount; }
  u32 getDefaultFirst() const { return mDefaultFirst; }
  u32 getDefaultCount() const { return mDefaultCount; }
  u32 getTechniqueCount() const { return mTechniqueCount; }
  // The word at offset 8, which material files must match.
  u32 getIdentity() const;
  // Object i (1 up), or null for 0, an empty entry or an index past the table.
  nShaderPackage::Object* getObject(u32 index) const;
  const u8* getImage() const { return mpImage; }
  u64 getImageSize() const { return mImageSize; }

 private:
  bool adopt(u8* image, u64 size);

  u8* mpImage = nullptr;
  u64 mImageSize = 0;
  nShaderPackage::Object** mpObjects = nullptr;
  u32 mObjectCount = 0;
  u32 mDefaultFirst = 0;
  u32 mDefaultCount = 0;
  u32 mTechniqueCount = 0;
};
