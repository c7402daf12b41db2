#pragma once
// The shader package 'mfx': one file image whose offsets become pointers in
// place when it loads. Everything the renderer knows of its shaders, constant
// buffers, sampler states, input layouts and techniques is read through the
// records below. Every offset, count and index is checked against the file
// before it is followed, so a corrupt package fails the load and nothing of
// it is used.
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

// Members of constant buffers, structures, shader and technique parameters.
struct Member {
  const char* name;
  u32 classWord;  // bits 19-21 class (2-4 values, 5 structure), 22-31 size in floats
  u32 typeWord;   // bits 0-3 base type (8 string), 4-5 columns, 8-9 rows; structure index in 0-11; 20-31 elements
  const char* name2;
  u32 offsetWord;  // bits 6-15 float offset, 24-31 sub-member count
  u32 crc;
  Member* subMembers;
  void* defaultValue;

  u32 getClass() const { return (classWord >> 19) & 7; }
  u32 getSizeInFloats() const { return classWord >> 22; }
  u32 getBaseType() const { return typeWord & 0xf; }
  u32 getColumns() const { u32 c = (typeWord >> 4) & 3; return c ? c : 4; }
  u32 getRows() const { u32 r = (typeWord >> 8) & 3; return r ? r : 4; }
  u32 getStructureIndex() const { return typeWord & 0xfff; }
  u32 getElementCount() const { return typeWord >> 20; }
  u32 getFloatOffset() const { return (offsetWord >> 6) & 0x3ff; }
  u32 getSubMemberCount() const { return offsetWord >> 24; }
};
static_assert(sizeof(Member) == 48);

struct Object {
  const char* name;
  const char* name2;
  u32 kindWord;  // bits 0-5 kind, 22-31 parameter count
  u16 unused0;
  u16 index;
  Member* params;
  u32 crc;
  u32 unused1;

  u32 getKind() const { return kindWord & 0x3f; }
  u32 getParamCount() const { return kindWord >> 22; }
};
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

// An expression-tree node of a shader body: the word, then child pointers.
struct Node {
  u32 word;  // bits 0-3 type
  u32 unused;
  Node* child[1];

  u32 getType() const { return word & 0xf; }
  // How many children the node has by its type.
  static u32 childCount(u32 word);
};

struct Shader : Object {
  u32 listWord;  // bits 8-19 count of the list at 56
  u32 unused2;
  u64 unused3;
  Member* list;
  void* block64;
  Node* tree;
  void* block80;
  void* block88;
  Member inPlace;

  u32 getListCount() const { return (listWord >> 8) & 0xfff; }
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
  void* data;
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
  // Frees the package image.
  void clear() override;  // slot 17
  // The same as load from bytes in memory, which are copied.
  bool loadImage(const void* bytes, u64 size);
  bool hasImage() const { return mpImage != nullptr; }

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
