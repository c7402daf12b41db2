// Any bytes given to the model file reader load or fail cleanly: no crash,
// no overread, no hang, no leak. A refused file keeps nothing; a loaded one
// holds only references that stay inside its own tables.
#include <cstdlib>

#include "engine/core/KxStream.h"
#include "engine/model/rModel.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rModel m;
  if (!m.load(&in)) {
    if (m.mPrimitiveNum || m.mJointNum || m.getPrimitives() || m.getBoxes() || m.getVertexBuffer() ||
        m.getIndexBuffer())
      std::abort();  // nothing kept
    return 0;
  }
  const rModel::Primitive* p = m.getPrimitives();
  for (u32 i = 0; i < m.mPrimitiveNum; ++i) {
    if (p[i].getMaterialNo() >= m.mMaterialNum) std::abort();
    if (u64(p[i].firstIndex) + p[i].indexCount > m.mIndexNum) std::abort();
    if (p[i].boxCount && (p[i].pBoxes < m.getBoxes() || p[i].pBoxes + p[i].boxCount > m.getBoxes() + m.getBoxNum()))
      std::abort();
    if (p[i].pBoxes) (void)p[i].pBoxes[0].radius;
  }
  const rModel::Joint* j = m.getJoints();
  for (u32 i = 0; i < m.mJointNum; ++i) {
    // Every chain ends at a root.
    u32 at = i, steps = 0;
    while (j[at].parent != rModel::NO_JOINT) {
      at = j[at].parent;
      if (at >= m.mJointNum || ++steps > m.mJointNum) std::abort();
    }
  }
  for (u32 i = 0; i < m.mMaterialNum; ++i) (void)m.getMaterialName(i)[0];
  (void)m.findPrimitive(0);
  return 0;
}
