// The joint pass with four joint offset constraints, as the puzzle box puts
// them on joints 1-4, against the same pass without constraints (the
// reference): on the sample figure (built from its bundle source) and on a
// 128-joint chain.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/constraint/uCnsJointOffsetExt.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tools/builders/ModBuilder.h"
#include "tools/bundle/KxModelSample.h"

namespace {

constexpr u32 kOffsets = 4;

// Builds the model bytes from the text source. A source that doesn't parse gives an empty vector,
// which Rig turns into a null model and jointPass reports as an error.
std::vector<u8> figureBytes() {
  std::ifstream in(KX_DATA_FOLDER "/models/figure.txt");
  std::stringstream text;
  text << in.rdbuf();
  KxModelSample sample;
  std::string error;
  if (!kxParseModelSample(text.str(), &sample, &error)) return {};
  const std::string bytes = sample.buildModel();
  return std::vector<u8>(bytes.begin(), bytes.end());
}

// Each joint under the one before it, turned a little about X.
std::vector<u8> chainBytes() {
  kxtest::ModBuilder b;
  for (u32 i = 0; i < 128; ++i) {
    kxtest::ModJoint j;
    j.number = u8(i);
    // Joint 0 has 255 in place of a parent index, and every other joint hangs from the one before
    // it.
    j.parent = i ? u8(i - 1) : 255;
    j.offset = {0, 0.5f, 0};
    // Element 13 is row 3, column 1 of the local matrix, its y translation, and repeats the 0.5
    // given as the offset.
    j.local[13] = 0.5f;
    b.joints.push_back(j);
  }
  return b.build();
}

// Holds one model unit, with or without the constraints, for the length of a benchmark. The
// constraints are set up on the unit and the unit uses the model, so they are built in that order
// and torn down in reverse.
struct Rig {
  Rig(std::vector<u8> bytes, bool constrained) {
    kxbench::startEngine();
    manager = new sResource();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = bytes.empty() ? nullptr
                          : static_cast<rModel*>(manager->loadFromStream(&in, &rModel::DTI, "bench\\constrained", 2));
    unit = new uModel;
    unit->setModel(model);
    for (u32 i = 0; i < unit->getJointNum(); ++i) {
      const f32 a = 0.01f * f32(i);
      // A quaternion holds the sine and cosine of half the angle, so joint 10, with a at 0.1, is
      // turned 0.2 radians about X.
      unit->getJoint(i)->mQuat = KxQuaternion{std::sin(a), 0, 0, std::cos(a)};
    }
    if (!constrained) return;
    for (u32 i = 0; i < kOffsets; ++i) {
      dials[i] = std::make_unique<uCnsJointOffsetExt>();
      // The constraints go on joints 1 to 4, leaving joint 0 free, with Y values of 15, 30, 45 and
      // 60.
      dials[i]->setupJoint(unit, i + 1, 1000);
      dials[i]->mRot.y = 15.0f * f32(i + 1);
    }
  }
  ~Rig() {
    // The constraints go first, while the unit they were set up on still exists.
    for (auto& d : dials) d.reset();
    delete unit;
    if (model) model->release();
    delete manager;
  }
  // Joint 4 must exist, so at least five joints are needed. The reference is held to the same
  // rule, so both variants accept the same models.
  bool ready() const { return model && unit->getJointNum() > kOffsets; }

  sResource* manager;
  rModel* model;
  uModel* unit;
  std::array<std::unique_ptr<uCnsJointOffsetExt>, kOffsets> dials;
};

// Builds the rig before the timed loop, so only the joint pass is measured.
void jointPass(benchmark::State& state, std::vector<u8> bytes, bool constrained) {
  Rig rig(std::move(bytes), constrained);
  if (!rig.ready()) {
    state.SkipWithError("model failed");
    return;
  }
  const u32 last = rig.unit->getJointNum() - 1;
  for (auto _ : state) {
    rig.unit->updateWorldMatrix();
    // In the chain the last joint's world matrix depends on every joint above it, so reading it
    // keeps the whole pass in use.
    benchmark::DoNotOptimize(rig.unit->getJoint(last)->getWorldMatrix().m[3][1]);
  }
  // last is an index, so the chain counts 127 + 1 = 128 joints per pass.
  state.SetItemsProcessed(state.iterations() * (last + 1));
}

void BM_FigureJointPass_Reference(benchmark::State& state) { jointPass(state, figureBytes(), false); }
void BM_FigureJointPass_FourOffsets(benchmark::State& state) { jointPass(state, figureBytes(), true); }
void BM_Chain128JointPass_Reference(benchmark::State& state) { jointPass(state, chainBytes(), false); }
void BM_Chain128JointPass_FourOffsets(benchmark::State& state) { jointPass(state, chainBytes(), true); }
BENCHMARK(BM_FigureJointPass_Reference);
BENCHMARK(BM_FigureJointPass_FourOffsets);
BENCHMARK(BM_Chain128JointPass_Reference);
BENCHMARK(BM_Chain128JointPass_FourOffsets);

}  // namespace

BENCHMARK_MAIN();
