// Key decoding: 1,000 tracks evaluated through their cursors at increasing
// frames, per key format, against the uncompressed one-key-per-frame
// quaternions of format 9. The joint pass of a 128-joint model against a
// plain loop of 128 matrix products. The motion update of a 100-joint model
// with four active layers against the same model with one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

constexpr u32 kTracks = 1000;
constexpr u32 kFrames = 240;

bool isRotation(u8 f) { return f == 6 || f == 7 || f == 9 || f >= 11; }

// One motion of 1,000 tracks of a format: keys every 4 frames (one per frame
// for formats 8 and 9) over 240 frames.
std::vector<u8> trackList(u8 format) {
  kxtest::LmtMotion m;
  m.frameCount = kFrames;
  const bool perFrame = format == 8 || format == 9;
  const u32 keys = perFrame ? kFrames : kFrames / 4 + 1;
  for (u32 t = 0; t < kTracks; ++t) {
    kxtest::LmtTrack track;
    track.format = format;
    for (u32 k = 0; k < keys; ++k) {
      kxtest::LmtKey key;
      const f32 a = 0.05f * f32(k) + 0.001f * f32(t);
      key.value = isRotation(format) ? std::array<f32, 4>{0.0f, std::sin(a), 0.0f, std::cos(a)}
                                     : std::array<f32, 4>{a, 1.0f - a, 2.0f * a, 0.0f};
      key.length = k + 1 < keys ? 4 : 0;
      track.keys.push_back(key);
    }
    m.tracks.push_back(track);
  }
  kxtest::LmtBuilder b;
  b.motions = {m};
  return b.build();
}

// range(0): key format.
void BM_EvalTracks(benchmark::State& state) {
  kxbench::startEngine();
  const u8 format = u8(state.range(0));
  std::vector<u8> bytes = trackList(format);
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  rMotionList list;
  if (!list.load(&in)) {
    state.SkipWithError("load failed");
    return;
  }
  const rMotionList::Motion* m = list.getMotion(0);
  std::vector<nMotion::TrackCursor> cursors(kTracks);
  for (u32 t = 0; t < kTracks; ++t) nMotion::initTrack(&cursors[t], &m->tracks[t]);
  f32 frame = 0.0f;
  for (auto _ : state) {
    f32 sum = 0.0f;
    for (nMotion::TrackCursor& c : cursors) sum += nMotion::evalTrack(&c, frame).x;
    benchmark::DoNotOptimize(sum);
    frame += 0.5f;  // playback at half speed; wraps to the start
    if (frame >= f32(kFrames - 1)) frame = 0.0f;
  }
  state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_EvalTracks)->DenseRange(3, 9)->DenseRange(11, 15);

// A 128-joint model: each joint under the one before it.
struct Skeleton {
  Skeleton() {
    kxbench::startEngine();
    manager = new sResource();
    kxtest::ModBuilder b;
    for (u32 i = 0; i < 128; ++i) {
      kxtest::ModJoint j;
      j.number = u8(i);
      j.parent = i ? u8(i - 1) : 255;
      j.offset = {0, 0.5f, 0};
      j.local[13] = 0.5f;
      b.joints.push_back(j);
    }
    std::vector<u8> bytes = b.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(manager->loadFromStream(&in, &rModel::DTI, "bench\\skeleton", 2));
    unit = new uModel;
    unit->setModel(model);
    for (u32 i = 0; i < unit->getJointNum(); ++i) {
      const f32 a = 0.01f * f32(i);
      unit->getJoint(i)->mQuat = KxQuaternion{std::sin(a), 0, 0, std::cos(a)};
    }
  }
  ~Skeleton() {
    delete unit;
    if (model) model->release();
    delete manager;
  }
  sResource* manager;
  rModel* model;
  uModel* unit;
};

void BM_JointPass128(benchmark::State& state) {
  Skeleton s;
  if (!s.model) {
    state.SkipWithError("model failed");
    return;
  }
  for (auto _ : state) {
    s.unit->updateWorldMatrix();
    benchmark::DoNotOptimize(s.unit->getJoint(127)->getWorldMatrix().m[3][1]);
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_JointPass128);

// The floor: 128 chained products of ready local matrices.
void BM_PlainMatrixProducts128(benchmark::State& state) {
  std::vector<KxMatrix> local(128), world(128);
  for (u32 i = 0; i < 128; ++i) {
    local[i] = uCoord::quatToMatrix(KxQuaternion{std::sin(0.01f * f32(i)), 0, 0, std::cos(0.01f * f32(i))});
    local[i].m[3][1] = 0.5f;
  }
  const KxMatrix root = KxMatrix::IDENTITY;
  for (auto _ : state) {
    const KxMatrix* parent = &root;
    for (u32 i = 0; i < 128; ++i) {
      world[i] = local[i] * *parent;
      parent = &world[i];
    }
    benchmark::DoNotOptimize(world[127].m[3][1]);
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_PlainMatrixProducts128);

// A 100-joint chain with a list of four looping motions, each animating
// every joint's rotation and translation (compressed keys every 4 frames)
// plus the root.
struct Dancer {
  Dancer() {
    kxbench::startEngine();
    manager = new sResource();
    kxtest::ModBuilder b;
    for (u32 i = 0; i < kJoints; ++i) {
      kxtest::ModJoint j;
      j.number = u8(i);
      j.parent = i ? u8(i - 1) : 255;
      j.offset = {0, 0.5f, 0};
      j.local[13] = 0.5f;
      b.joints.push_back(j);
    }
    std::vector<u8> bytes = b.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(manager->loadFromStream(&in, &rModel::DTI, "bench\\dancer", 2));
    kxtest::LmtBuilder lmt;
    for (u32 n = 0; n < 4; ++n) {
      kxtest::LmtMotion m;
      m.frameCount = kFrames;
      m.loopFrame = 0;
      for (u32 i = 0; i <= kJoints; ++i) {
        kxtest::LmtTrack r, t;
        r.format = 14;
        t.format = 4;
        r.jointNo = t.jointNo = u8(i);
        r.usage = i < kJoints ? 0 : 3;
        t.usage = i < kJoints ? 1 : 4;
        for (u32 k = 0; k <= kFrames / 4; ++k) {
          const f32 a = 0.02f * f32(k) + 0.003f * f32(i) + 0.1f * f32(n);
          const u32 length = k < kFrames / 4 ? 4 : 0;
          r.keys.push_back({{std::sin(a), 0.0f, 0.0f, std::cos(a)}, length});
          t.keys.push_back({{0.1f * a, 0.5f, a, 0.0f}, length});
        }
        m.tracks.push_back(r);
        m.tracks.push_back(t);
      }
      lmt.motions.push_back(m);
    }
    std::vector<u8> lbytes = lmt.build();
    KxMemoryStream lin(lbytes.data(), u32(lbytes.size()), KxMemoryStream::READABLE);
    list = static_cast<rMotionList*>(manager->loadFromStream(&lin, &rMotionList::DTI, "bench\\dancer", 2));
    unit = new uModel;
    unit->setModel(model);
    unit->setMotionList(list, 0);
  }
  ~Dancer() {
    delete unit;
    if (list) list->release();
    if (model) model->release();
    delete manager;
  }
  static constexpr u32 kJoints = 100;
  sResource* manager;
  rModel* model;
  rMotionList* list = nullptr;
  uModel* unit;
};

// range(0): active layers; layer 0 is the base, the others blend at half
// weight, and the last of four is additive.
void BM_MotionUpdate100(benchmark::State& state) {
  Dancer d;
  if (!d.model || !d.list) {
    state.SkipWithError("load failed");
    return;
  }
  const u32 layers = u32(state.range(0));
  d.unit->setBlendNum(layers);
  for (u32 k = 0; k < layers; ++k) {
    d.unit->setMotion(k, k, k == 3 ? u32(uModel::Motion::ATTR_ADDITIVE) : 0u, 0, f32(k), 1);
    if (k) d.unit->getMotion(k)->mBlend = 0.5f;
  }
  for (auto _ : state) {
    d.unit->updateMotion();
    benchmark::DoNotOptimize(d.unit->getJoint(99)->mQuat.x);
  }
  state.SetItemsProcessed(state.iterations() * Dancer::kJoints);
}
BENCHMARK(BM_MotionUpdate100)->Arg(1)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
