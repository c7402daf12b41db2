// Any bytes given to the model file reader load or fail cleanly: no crash,
// no overread, no hang, no leak. A refused file keeps nothing; a loaded one
// holds only references that stay inside its own tables, and a model unit of
// it plays a motion list for some frames, computes its matrices and records
// its draw.
#include <cstdlib>

#include "engine/core/KxStream.h"
#include "engine/model/rModel.h"
#include "fuzz/rModelFuzzSystems.h"
#include "tools/builders/LmtBuilder.h"

namespace {

// Five motions over joints numbered 0 to 7 and the root, with a track of
// each usage and of several key formats.
rMotionList* playList() {
  using namespace kxtest;
  auto key = [](f32 a, f32 b, f32 c, f32 d, u32 length) { return LmtKey{{a, b, c, d}, length}; };
  std::vector<LmtMotion> motions(5);
  for (u32 n = 0; n < 5; ++n) {
    LmtMotion& m = motions[n];
    m.frameCount = 8 + n * 4;
    m.loopFrame = n % 2 ? -1 : s32(n);
    for (u8 j = 0; j < 8; ++j) {
      static const u8 rotationFormats[] = {3, 6, 7, 11, 12, 13, 14, 15};
      LmtTrack r;
      r.format = rotationFormats[(j + n) % 8];
      r.usage = nMotion::USAGE_ROTATION;
      r.jointNo = j;
      r.keys = {key(0, 0, 0, 1, 4), key(0, 0.38268343f, 0, 0.9238795f, 4), key(0.5f, 0.5f, 0.5f, 0.5f, 0)};
      m.tracks.push_back(r);
      LmtTrack t;
      t.format = j % 2 ? 4 : 5;
      t.usage = j % 3 == 2 ? nMotion::USAGE_SCALE : nMotion::USAGE_TRANSLATION;
      t.jointNo = j;
      t.weight = j == 3 ? 0.5f : 1.0f;
      t.keys = {key(0, 1, 0, 0, 6), key(2, 1, -3, 0, 0)};
      m.tracks.push_back(t);
    }
    LmtTrack rootTrans;
    rootTrans.format = 3;
    rootTrans.usage = nMotion::USAGE_ROOT_TRANSLATION;
    rootTrans.keys = {key(0, 0, 0, 0, m.frameCount - 1), key(0, 0, 10, 0, 0)};
    LmtTrack rootRot = rootTrans;
    rootRot.usage = nMotion::USAGE_ROOT_ROTATION;
    rootRot.keys = {key(0, 0, 0, 1, m.frameCount - 1), key(0, 0.70710678f, 0, 0.70710678f, 0)};
    m.tracks.push_back(rootTrans);
    m.tracks.push_back(rootRot);
    m.events = true;
    m.eventGroups[0] = {{1, 2}, {2, 3}};
    m.eventGroups[2] = {{4, 5}};
  }
  LmtBuilder b;
  b.motions.assign(motions.begin(), motions.end());
  std::vector<u8> bytes = b.build();
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* list = new rMotionList;
  if (!list->load(&in)) std::abort();
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  kxfuzz::ModelFuzzSystems& systems = kxfuzz::ModelFuzzSystems::get();
  static rMotionList* const list = playList();
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  auto* model = new rModel;
  rModel& m = *model;
  if (!m.load(&in)) {
    if (m.mPrimitiveNum || m.mJointNum || m.getPrimitives() || m.getBoxes() || m.getVertexBuffer() ||
        m.getIndexBuffer())
      std::abort();  // nothing kept
    model->release();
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
  kxfuzz::playModel(systems, model, list);
  return 0;
}
