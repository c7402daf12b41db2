#pragma once
// The model file 'mod': the joint skeleton, the materials by name, the
// primitives (one indexed draw each) with their bounding boxes and the vertex
// and index data, which go straight into static GPU buffers. The reader only
// moves forward through the file; every section and every index a section
// holds is checked against the file and the counts before anything is kept,
// so a truncated or corrupt file fails the load with nothing allocated.
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"

namespace nDraw {
class IndexBuffer;
class Material;
class VertexArray;
class VertexBuffer;
}  // namespace nDraw
class rMaterial;
class sShader;

class rModel : public cResource {
  KX_DECLARE_DTI(rModel)
 public:
  static constexpr u32 MAGIC = 0x00444F4D;  // "MOD\0"
  static constexpr u16 VERSION = 7;
  static constexpr u32 HEADER_SIZE = 160;
  static constexpr u32 JOINT_SIZE = 24, MATRIX_SIZE = 64, JOINT_MAP_SIZE = 256, SKIN_GROUP_SIZE = 36,
                       PARTS_SIZE = 32, NAME_SIZE = 128, PRIMITIVE_SIZE = 56, BOX_SIZE = 144;
  static constexpr u32 MAX_JOINTS = 255;  // joints are named by bytes; 255 is "none"
  static constexpr u32 MAX_SKIN_JOINTS = 32;
  static constexpr u8 NO_JOINT = 255;

  struct Joint {
    u8 number;
    u8 parent;  // index into the joint array, NO_JOINT for a root
    u8 symmetry;
    u8 reserved;
    f32 radius;
    f32 length;
    f32 offset[3];
  };
  static_assert(sizeof(Joint) == JOINT_SIZE);

  struct SkinGroup {
    u32 count;
    u8 joints[MAX_SKIN_JOINTS];
  };
  static_assert(sizeof(SkinGroup) == SKIN_GROUP_SIZE);

  struct PartsRecord {
    u32 number;
    u8 rest[28];
  };
  static_assert(sizeof(PartsRecord) == PARTS_SIZE);

  struct Box {
    u32 joint;
    u8 reserved0[12];
    f32 centre[3];
    f32 radius;
    u8 rest[112];
  };
  static_assert(sizeof(Box) == BOX_SIZE);

  struct Primitive {
    u64 word0;  // pass mask, parts number, material index, LOD mask
    u32 word1;  // drawn, depth sort, skin weights, vertex colours, priority, topology
    u32 reserved0;
    u32 vertexOffset;
    u32 vertexFormat;  // the file's layout handle, then the resolved one
    u32 firstIndex;
    u32 indexCount;
    u32 baseVertex;
    u8 skinGroup;
    u8 boxCount;
    u16 stateGroup;
    u8 reserved1[8];
    Box* pBoxes;

    u32 getPassMask() const { return u32(word0 & 0xffff); }
    u32 getPartsNo() const { return u32(word0 >> 32) & 0xfff; }
    u32 getMaterialNo() const { return u32(word0 >> 44) & 0xfff; }
    u32 getLODMask() const { return u32(word0 >> 56) & 0xff; }
    bool isDrawn() const { return word1 & 1; }
    bool isDepthSorted() const { return (word1 >> 2) & 1; }
    u32 getWeightCount() const { return (word1 >> 3) & 0xf; }
    bool hasVertexColor() const { return (word1 >> 7) & 1; }
    u32 getPriority() const { return (word1 >> 8) & 0xff; }
    u32 getTopology() const { return (word1 >> 24) & 0x3f; }
    bool isShadowReceiver() const { return (word0 >> 1) & 1; }
  };
  static_assert(sizeof(Primitive) == PRIMITIVE_SIZE);

  rModel();
  ~rModel() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "mod"; }  // slot 7
  bool postLoad() override { return setup(); }                  // slot 12
  bool load(KxStream* stream) override;                         // slot 13
  // Releases and frees everything; the counts become 0. (The base class's
  // slot 9 already carries the name unload.)
  void clear() override;  // slot 17

  bool setup();
  // The material template of index i; null outside the table.
  virtual nDraw::Material* getMaterial(u32 index) const;  // slot 18
  virtual rMaterial* getMaterialResource() const { return mpMaterialResource; }  // slot 19

  nDraw::VertexArray* getDrawObject(u32 index) const;
  // The first primitive of that parts number; 0 also when none has it.
  u32 findPrimitive(u32 partsNo) const;

  u32 mJointNum = 0, mPrimitiveNum = 0, mPolygonNum = 0, mVertexNum = 0, mIndexNum = 0, mMaterialNum = 0;
  u32 getPartsNum() const { return mPartsNum; }
  u32 getSkinGroupNum() const { return mSkinGroupNum; }
  u32 getVertexDataSize() const { return mVertexDataSize; }
  u32 getBoxNum() const { return mBoxNum; }

  const Joint* getJoints() const { return mpJoints; }
  const KxMatrix* getLocalMatrices() const { return mpLocalMatrices; }
  const KxMatrix* getInverseBindMatrices() const { return mpInverseMatrices; }
  const u8* getJointMap() const { return mJointMap; }
  const SkinGroup* getSkinGroups() const { return mpSkinGroups; }
  const PartsRecord* getPartsRecords() const { return mpParts; }
  const char* getMaterialName(u32 index) const;
  const Primitive* getPrimitives() const { return mpPrimitives; }
  const Box* getBoxes() const { return mpBoxes; }
  const KxVector4& getBoundingSphere() const { return mSphere; }
  const KxVector4& getBoxMin() const { return mBoxMin; }
  const KxVector4& getBoxMax() const { return mBoxMax; }
  s32 getLODDistance(u32 i) const { return i < 2 ? mLODDistance[i] : 0; }
  f32 getPositionExtent() const { return mExtent; }
  const KxVector3& getPositionOrigin() const { return mOrigin; }
  nDraw::VertexBuffer* getVertexBuffer() const { return mpVertexBuffer; }
  nDraw::IndexBuffer* getIndexBuffer() const { return mpIndexBuffer; }
  // True once set-up made the per-primitive vertex-array objects.
  bool hasDrawObjects() const { return mDrawObjectsBuilt; }

 private:
  void freeArrays();
  void releaseDrawObjects();
  bool indicesStayInside(const u16* indices, u64 vertexBytes, const sShader* shader) const;

  u32 mPartsNum = 0, mSkinGroupNum = 0, mVertexDataSize = 0, mBoxNum = 0;
  Joint* mpJoints = nullptr;
  KxMatrix* mpLocalMatrices = nullptr;
  KxMatrix* mpInverseMatrices = nullptr;
  u8 mJointMap[JOINT_MAP_SIZE];
  SkinGroup* mpSkinGroups = nullptr;
  PartsRecord* mpParts = nullptr;
  char* mpNames = nullptr;
  Primitive* mpPrimitives = nullptr;
  Box* mpBoxes = nullptr;
  KxVector4 mSphere{};
  KxVector4 mBoxMin{};
  KxVector4 mBoxMax{};
  s32 mLODDistance[2] = {};
  f32 mExtent = 1.0f;
  KxVector3 mOrigin{};
  nDraw::VertexBuffer* mpVertexBuffer = nullptr;
  nDraw::IndexBuffer* mpIndexBuffer = nullptr;
  rMaterial* mpMaterialResource = nullptr;
  nDraw::Material** mpMaterials = nullptr;
  nDraw::VertexArray** mpDrawObjects = nullptr;
  bool mDrawObjectsBuilt = false;
};
