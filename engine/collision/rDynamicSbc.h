#pragma once
// A skinned collision mesh ("dsc"): vertices bound to up to four joint slots,
// triangles, the slots' matrices, a joint map from the model's joint numbers
// to slots and triangle groups. This resource only loads, keeps and saves the
// data; the dynamic mesh unit skins it. Every count is checked against the
// bytes left before anything is allocated, and every index into another table
// (a triangle's vertices, a group's triangles, the map's slots) is checked on
// load, so a loaded mesh never points outside itself.
#include "engine/core/cResource.h"

namespace nDynamicSbc {
constexpr u32 MAGIC = 0x63627364;  // the bytes 'd', 's', 'b', 'c'
constexpr u32 VERSION = 2010092400;
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_VERTEX_NUM = 8, H_TRIANGLE_NUM = 12, H_JOINT_NUM = 16,
              H_RECORD_NUM = 20, H_GROUP_NUM = 24, HEADER_SIZE = 28;
// Per vertex: a word of four u8 slots, a position (x, y, z, w) and four weights.
constexpr u32 VERTEX_JOINT_SIZE = 4, VERTEX_POS_SIZE = 16, VERTEX_WEIGHT_SIZE = 16;
constexpr u32 VERTEX_SIZE = VERTEX_JOINT_SIZE + VERTEX_POS_SIZE + VERTEX_WEIGHT_SIZE;
// A triangle: three u16 vertex numbers and a u16 kept for the mesh unit.
constexpr u32 TRIANGLE_SIZE = 8;
// A joint slot: a 4x4 f32 matrix and 16 bytes kept.
constexpr u32 JOINT_SIZE = 80, JOINT_MATRIX_SIZE = 64;
constexpr u32 RECORD_SIZE = 32;
constexpr u32 JOINT_MAP_SIZE = 256;
constexpr u8 UNUSED_JOINT = 255;
// A group's head: its word and its triangle count; the u32 triangle numbers follow.
constexpr u32 GROUP_HEAD_SIZE = 8;
static_assert(H_GROUP_NUM + 4 == HEADER_SIZE && JOINT_MATRIX_SIZE + 16 == JOINT_SIZE);
}  // namespace nDynamicSbc

class rDynamicSbc : public cResource {
  KX_DECLARE_DTI(rDynamicSbc)
 public:
  struct Triangle {
    u16 vertex[3];
    u16 extra;
  };
  struct Joint {
    f32 matrix[4][4];
    u8 extra[16];
  };
  struct Group {
    u32 word;
    u32 triangleNum;
    u32* pTriangle;
  };
  static_assert(sizeof(Triangle) == nDynamicSbc::TRIANGLE_SIZE && sizeof(Joint) == nDynamicSbc::JOINT_SIZE);

  rDynamicSbc();
  ~rDynamicSbc() override;

  const char* getExtension() const override { return "dsc"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14
  // Frees every array and group list and sets the counts to 0.
  void clear() override;                                        // slot 17

  u32 getVertexNum() const { return mVertexNum; }
  u32 getTriangleNum() const { return mTriangleNum; }
  u32 getJointNum() const { return mJointNum; }
  u32 getRecordNum32() const { return mRecordNum32; }
  u32 getGroupNum() const { return mGroupNum; }
  // Slot k of a vertex's influences is byte k of its word.
  const u32* getVertexJoint() const { return mpVertexJoint; }
  const f32* getVertexPos() const { return mpVertexPos; }        // four per vertex
  const f32* getVertexWeight() const { return mpVertexWeight; }  // four per vertex
  const Triangle* getTriangle() const { return mpTriangle; }
  const Joint* getJoint() const { return mpJoint; }
  const u8* getRecord32() const { return mpRecord32; }
  const u8* getJointMap() const { return mJointMap; }
  const Group* getGroup(u32 i) const { return i < mGroupNum ? &mpGroup[i] : nullptr; }

 private:
  u32 mVertexNum = 0;
  u32* mpVertexJoint = nullptr;
  f32* mpVertexPos = nullptr;
  f32* mpVertexWeight = nullptr;
  u32 mTriangleNum = 0;
  Triangle* mpTriangle = nullptr;
  u32 mJointNum = 0;
  Joint* mpJoint = nullptr;
  u32 mRecordNum32 = 0;
  u8* mpRecord32 = nullptr;
  u8 mJointMap[nDynamicSbc::JOINT_MAP_SIZE];
  u32 mGroupNum = 0;
  Group* mpGroup = nullptr;
};
