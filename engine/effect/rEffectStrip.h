#pragma once
// Strip meshes of the effects ("efs"): the emission shapes and paths that
// list entries name. A strip is a set of parts, each a list of vertices
// (position, normal, up to four skin joints) and a list of triangles. The
// generators ask it for points on the mesh: one vertex, a blend along two to
// four vertices, a point inside a triangle or every vertex of a part, placed
// by a scale and offset, rigidly on a model joint or skinned by the model's
// skeleton.
//
// The load checks what the operations later trust: the part table, every
// part with its vertices and triangles lies in the payload and every
// triangle names vertices of its own part, so no operation reads outside.
// A part, vertex or triangle number the strip does not have gives a zero
// point and false.
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"

class uModel;

namespace nEffectStrip {
constexpr u32 MAGIC = 0x00534645;  // "EFS"
constexpr u32 VERSION = 0x20080912;
constexpr u32 HEADER_SIZE = 32;
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_PAYLOAD_SIZE = 8, H_ZERO = 12, H_PARTS = 16, H_JOINTS = 20,
              H_TOTAL_VERTICES = 24, H_TOTAL_INDICES = 28;
// A part: vertex count, triangle count, vertices, triangles.
constexpr u32 PART_HEAD_SIZE = 8, P_VERTEX_NUM = 0, P_TRIANGLE_NUM = 4;
constexpr u32 VERTEX_SIZE = 32, V_POSITION = 0, V_JOINTS = 12, V_NORMAL = 16, V_WEIGHTS = 28;
constexpr u32 TRIANGLE_SIZE = 8;
constexpr u32 NO_JOINT = 255;
static_assert(H_TOTAL_INDICES + 4 == HEADER_SIZE && V_WEIGHTS + 4 == VERTEX_SIZE);
}  // namespace nEffectStrip

class rEffectStrip : public cResource {
  KX_DECLARE_DTI(rEffectStrip)
 public:
  rEffectStrip();
  ~rEffectStrip() override;

  // Start-up hook of the class, called by the effect system; it does nothing.
  static void startUp();

  void registerProperties(KxPropertyList* list) override;  // slot 4
  const char* getExtension() const override { return "efs"; }  // slot 7
  bool load(KxStream* stream) override;                     // slot 13
  bool save(KxStream* stream) override;                     // slot 14
  void clear() override;                                    // slot 17

  // ---- counts
  u32 getParamBuffSize() const { return mParamBuffSize; }
  u32 getPartsNum() const { return mPartsNum; }
  u32 getJointNum() const { return mJointNum; }
  u32 getTotalVertexNum() const { return mTotalVertexNum; }
  u32 getTotalIndexNum() const { return mTotalIndexNum; }
  void setReadOnly(u32) {}
  const u8* getPayload() const { return mpPayload; }
  // 0 for a part the strip does not have.
  u32 getPartVertexNum(u32 part) const;
  u32 getPartTriangleNum(u32 part) const;
  // A vertex's stored position and normal; false past the part's vertices.
  bool getLocalVertexData(u32 part, u32 v, KxVector3* pos, KxVector3* normal) const;

  // ---- points on the mesh
  // S scales the stored positions per axis; O is added to the scaled
  // position where an operation applies it; M (optional) places the points
  // on its joint J or skins them by its skeleton. The model-aware operations
  // answer true when they used M.
  bool getStripVertex(u32 part, u32 v, const KxVector3& S, const KxVector3& O, uModel* M, s32 J, KxVector3* pos,
                      KxVector3* normal) const;
  bool getStripVertexPos(u32 part, u32 v, const KxVector3& S, uModel* M, s32 J, KxVector3* pos) const;
  bool getStripLinePoint(u32 part, u32 v0, u32 v1, f32 t, const KxVector3& S, const KxVector3& O, uModel* M, s32 J,
                         KxVector3* pos, KxVector3* normal) const;
  bool getStripLinePointPos(u32 part, u32 v0, u32 v1, f32 t, const KxVector3& S, uModel* M, s32 J,
                            KxVector3* pos) const;
  bool getStripCurvePoint(u32 part, u32 v0, u32 v1, u32 v2, f32 t, const KxVector3& S, const KxVector3& O, uModel* M,
                          s32 J, KxVector3* pos, KxVector3* normal) const;
  bool getStripCurvePointPos(u32 part, u32 v0, u32 v1, u32 v2, f32 t, const KxVector3& S, uModel* M, s32 J,
                             KxVector3* pos) const;
  bool getStripCubicPoint(u32 part, const u32 v[4], u32 k, f32 t, const KxVector3& S, const KxVector3& O, uModel* M,
                          s32 J, KxVector3* pos, KxVector3* normal) const;
  bool getStripCubicPointPos(u32 part, const u32 v[4], u32 k, f32 t, const KxVector3& S, uModel* M, s32 J,
                             KxVector3* pos) const;
  bool getStripTrianglePoint(u32 part, u32 triangle, f32 a, f32 b, f32 c, const KxVector3& S, const KxVector3& O,
                             uModel* M, s32 J, KxVector3* pos, KxVector3* normal) const;
  // Every vertex of the part in order, at most `capacity` of them; true
  // when M placed them (nothing is written for a part the strip lacks).
  bool getStripPartPositions(u32 part, const KxVector3& S, uModel* M, s32 J, KxVector3* out, u32 capacity) const;
  // The same in the strip's own space, scaled by S; true for points the strip has.
  bool getStripLocalVertex(u32 part, u32 v, const KxVector3& S, KxVector3* pos, KxVector3* normal) const;
  bool getStripLocalLinePoint(u32 part, u32 v0, u32 v1, f32 t, const KxVector3& S, KxVector3* pos,
                              KxVector3* normal) const;
  bool getStripLocalCurvePoint(u32 part, u32 v0, u32 v1, u32 v2, f32 t, const KxVector3& S, KxVector3* pos,
                               KxVector3* normal) const;
  bool getStripLocalCubicPoint(u32 part, const u32 v[4], u32 k, f32 t, const KxVector3& S, KxVector3* pos,
                               KxVector3* normal) const;
  bool getStripLocalTrianglePoint(u32 part, u32 triangle, f32 a, f32 b, f32 c, const KxVector3& S, KxVector3* pos,
                                  KxVector3* normal) const;

  // The blends of placed points, shared with the path lengths of the generators.
  static KxVector3 blendCurve(const KxVector3& p1, const KxVector3& p2, const KxVector3& p3, f32 t);
  static KxVector3 blendCubic(const KxVector3 p[4], f32 x);

 private:
  struct Placement;
  // The payload offset of a part's head; 0 for none (no part starts at 0,
  // where the part table lies).
  u64 partAt(u32 part) const;
  bool vertexAt(u32 part, u32 v, u64* at) const;
  bool triangleOf(u32 part, u32 triangle, u32 out[3]) const;
  void place(const Placement& how, u64 at, KxVector3* pos, KxVector3* normal) const;
  bool placeBlend(u32 part, const u32* v, u32 n, u32 blend, u32 k, const f32* w, const KxVector3& S,
                  const KxVector3* O, uModel* M, s32 J, bool local, KxVector3* pos, KxVector3* normal) const;

  u8* mpPayload = nullptr;
  u32 mParamBuffSize = 0;
  u32 mPartsNum = 0;
  u32 mJointNum = 0;
  u32 mTotalVertexNum = 0;
  u32 mTotalIndexNum = 0;
};
