// Any bytes given to the skinned collision mesh reader load or fail cleanly:
// a failed load leaves it empty; a loaded mesh is skinned by the dynamic mesh
// unit's rule with identity joints, its groups' triangle boxes are taken
// through every index, and it saves to bytes that load again and save the same.
#include <cstdlib>
#include <vector>

#include "engine/collision/rDynamicSbc.h"
#include "engine/core/KxStream.h"

namespace {

std::vector<u8> saved(rDynamicSbc& mesh) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!mesh.save(&out)) std::abort();
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (4u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rDynamicSbc mesh;
  if (!mesh.load(&in)) {
    if (mesh.getVertexNum() || mesh.getTriangleNum() || mesh.getJointNum() || mesh.getGroupNum() ||
        mesh.getVertexPos() || mesh.getJointMap()[0] != 255)
      std::abort();
    return 0;
  }
  // Skinned positions with each used slot's file matrix alone (identity joints).
  std::vector<f32> skinned(u64(mesh.getVertexNum()) * 3, 0.0f);
  for (u32 v = 0; v < mesh.getVertexNum(); ++v) {
    const f32* p = mesh.getVertexPos() + 4 * v;
    const f32* w = mesh.getVertexWeight() + 4 * v;
    for (u32 k = 0; k < 4 && w[k] != 0; ++k) {
      const u32 slot = (mesh.getVertexJoint()[v] >> (8 * k)) & 0xff;
      if (slot >= mesh.getJointNum()) break;  // the unit's to refuse; the reader keeps the words
      const f32(&m)[4][4] = mesh.getJoint()[slot].matrix;
      for (u32 c = 0; c < 3; ++c)
        skinned[3 * v + c] += w[k] * (p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + p[3] * m[3][c]);
    }
  }
  for (u32 i = 0; i < 256; ++i) {
    const u8 slot = mesh.getJointMap()[i];
    if (slot != 255 && slot >= mesh.getJointNum()) std::abort();
  }
  f32 low = 0;
  for (u32 g = 0; g < mesh.getGroupNum(); ++g) {
    const rDynamicSbc::Group* group = mesh.getGroup(g);
    for (u32 t = 0; t < group->triangleNum; ++t) {
      if (group->pTriangle[t] >= mesh.getTriangleNum()) std::abort();
      const rDynamicSbc::Triangle& tri = mesh.getTriangle()[group->pTriangle[t]];
      for (u16 n : tri.vertex) {
        if (n >= mesh.getVertexNum()) std::abort();
        low = skinned[3 * n + 1] < low ? skinned[3 * n + 1] : low;
      }
    }
  }
  (void)low;
  const std::vector<u8> first = saved(mesh);
  KxMemoryStream again(const_cast<u8*>(first.data()), u32(first.size()), KxMemoryStream::READABLE);
  rDynamicSbc copy;
  if (!copy.load(&again) || saved(copy) != first) std::abort();
  return 0;
}
