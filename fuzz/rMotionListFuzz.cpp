// Any bytes given to the motion list reader load or fail cleanly: no crash,
// no overread, no hang, no leak. A refused file keeps nothing; a loaded one
// answers every motion, event and track, every track decodes at frames
// forward, backward and past its end inside its own key run, and a model
// unit plays its first motions for some frames on layers and in a
// cross-fade, computes its matrices and records its draw.
#include <cstdlib>

#include "engine/core/KxStream.h"
#include "engine/model/rMotionList.h"
#include "fuzz/rModelFuzzSystems.h"
#include "tools/builders/ModBuilder.h"

namespace {

// Sixteen joints numbered 0 to 15 (the numbers the seed lists' tracks name)
// in two chains that mirror each other, all in one skin group.
rModel* mirroredModel() {
  using namespace kxtest;
  ModBuilder b;
  b.materials = {"body"};
  ModSkinGroup group;
  for (u8 i = 0; i < 16; ++i) {
    ModJoint j;
    j.number = i;
    j.parent = i < 2 ? (i == 0 ? 255 : 0) : u8(i - 2);
    j.symmetry = i == 0 ? 255 : u8(i % 2 ? i + 1 : i - 1);
    if (j.symmetry == 16) j.symmetry = 255;
    j.offset = {i % 2 ? 1.0f : -1.0f, 2.0f, 0.0f};
    j.local[12] = j.offset[0];
    j.local[13] = j.offset[1];
    j.length = 2.0f;
    b.joints.push_back(j);
    group.joints.push_back(i);
  }
  b.skinGroups = {group};
  ModPrimitive p;
  p.indexCount = 3;
  p.weights = 2;
  p.boxes.resize(1);
  b.primitives = {p};
  b.vertexData.assign(48, 1);
  b.indices = {0, 1, 2};
  std::vector<u8> bytes = b.build();
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* model = new rModel;
  if (!model->load(&in)) std::abort();
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  kxfuzz::ModelFuzzSystems& systems = kxfuzz::ModelFuzzSystems::get();
  static rModel* const model = mirroredModel();
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  auto* loaded = new rMotionList;
  rMotionList& list = *loaded;
  if (!list.load(&in)) {
    if (list.getMotionNum() || list.getImageSize() || list.getMotion(0)) std::abort();  // nothing kept
    loaded->release();
    return 0;
  }
  static const f32 frames[] = {0.0f, 1.5f, 7.25f, 300.0f, 2.0f, -1.0f, 0.0f};
  for (u32 i = 0; i < list.getMotionNum(); ++i) {
    const rMotionList::Motion* m = list.getMotion(i);
    if (!m) continue;
    if (m->frameNum == 0) std::abort();
    for (const rMotionList::EventGroup& g : m->events)
      for (u32 e = 0; e < g.count; ++e) (void)(g.getBits(e) + u32(g.getFrames(e)));
    // Keep the work per input bounded for large inputs.
    const u32 tracks = m->trackNum < 64 ? m->trackNum : 64;
    for (u32 t = 0; t < tracks; ++t) {
      nMotion::TrackCursor cursor;
      nMotion::initTrack(&cursor, &m->tracks[t]);
      for (f32 f : frames) (void)nMotion::evalTrack(&cursor, f);
    }
  }
  model->addRef();
  kxfuzz::playModel(systems, model, loaded);
  loaded->release();
  return 0;
}
