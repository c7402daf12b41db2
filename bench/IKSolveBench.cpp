// 32 IK solves a frame (16 three-joint and 16 four-joint legs on one model)
// through the model's joint pass, against the same joint pass with a bare
// two-bone law-of-cosines solve of the same chains written by hand (the
// reference).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/constraint/uCnsIK.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tools/builders/ModBuilder.h"

namespace {

constexpr u32 kLegs = 32;  // the first 16 with three joints, the rest with four

// The joints of a leg are numbered consecutively from first, hip to tip, and both solvers rely on
// this to find them.
struct Leg {
  u8 first = 0;  // joint number of the hip
  u32 joints = 3;
  KxVector3 target;
};

// A root with 32 legs hanging from it along -Y, 10 apart in x.
std::vector<u8> legsBytes(std::array<Leg, kLegs>* legs) {
  kxtest::ModBuilder b;
  kxtest::ModJoint root;
  root.number = 0;
  root.offset = {0, 40, 0};
  root.local[13] = 40;
  b.joints.push_back(root);
  // The root has number 0, so the legs use 1 to 112, which fits a u8. Leg 0 gets joints 1 to 3,
  // and leg 16, the first with four, gets 49 to 52.
  u8 next = 1;
  for (u32 l = 0; l < kLegs; ++l) {
    Leg& leg = (*legs)[l];
    leg.first = next;
    leg.joints = l < kLegs / 2 ? 3 : 4;
    for (u32 j = 0; j < leg.joints; ++j) {
      kxtest::ModJoint joint;
      joint.number = next;
      joint.parent = j == 0 ? 0 : u8(next - 1);
      const f32 x = j == 0 ? 10.0f * f32(l) : 0.0f, y = j == 0 ? 0.0f : -10.0f;
      // The translation is stored twice, as the offset and in elements 12 and 13 of the local
      // matrix, and both must agree.
      joint.offset = {x, y, 0};
      joint.local[12] = x;
      joint.local[13] = y;
      b.joints.push_back(joint);
      ++next;
    }
    // Length of the straightened leg, 20 or 30. The target lies at (2, -0.7 * reach, 0.3 * reach)
    // from the hip, about 15.4 or 22.9 away, so every leg can reach it but has to bend.
    const f32 reach = 10.0f * f32(leg.joints - 1);
    leg.target = KxVector3{10.0f * f32(l) + 2.0f, 40.0f - 0.7f * reach, 0.3f * reach};
  }
  return b.build();
}

struct Rig {
  explicit Rig(bool withIK) {
    kxbench::startEngine();
    manager = new sResource();
    // Also fills legs, which the constraints below and twoBone read for joint numbers and targets.
    std::vector<u8> bytes = legsBytes(&legs);
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(manager->loadFromStream(&in, &rModel::DTI, "bench\\legs", 2));
    unit = new uModel;
    unit->setModel(model);
    unit->updateLocalMatrix();
    if (!withIK || !model) return;
    for (u32 l = 0; l < kLegs; ++l) {
      auto& ik = iks[l];
      ik = std::make_unique<uCnsIK>();
      ik->setModel(unit);
      // All four joint slots are set, with -1 marking the one a three-joint leg lacks: leg 0 gets
      // 1, 2, 3, -1.
      for (u32 i = 0; i < 4; ++i)
        ik->setJntNo(ik->getJointInfo(s32(i)), i < legs[l].joints ? s32(legs[l].first + i) : -1);
      ik->mManipulateEffectorPos = true;
      ik->mEffectorPos = legs[l].target;
    }
  }
  ~Rig() {
    // The constraints were given the unit, so they go first. Left to the array's own destructor,
    // they would be destroyed only after the unit and the manager were gone.
    for (auto& ik : iks) ik.reset();
    delete unit;
    if (model) model->release();
    delete manager;
  }
  // Expects 1 + 48 + 64 = 113 joints, so a model that failed to load or came out incomplete is not
  // timed.
  bool ready() const { return model && unit->getJointNum() == 1 + 16 * 3 + 16 * 4; }

  // The reference: hip and knee turned in the plane of the target and the
  // pole by the law of cosines, the further bones carried straight.
  void twoBone(const Leg& leg) {
    uModel::Joint* hip = unit->getJointFromNo(leg.first);
    // Reads the hip's world position, so updateWorldMatrix must have run before.
    const KxVector3 h{hip->mWorldMatrix.m[3][0], hip->mWorldMatrix.m[3][1], hip->mWorldMatrix.m[3][2]};
    const KxVector3 to = leg.target - h;
    // All bones beyond the knee count as one rigid bone, 10 long for three joints and 20 for four.
    const f32 d = to.length(), a = 10.0f, b = 10.0f * f32(leg.joints - 2);
    // Cosine of the angle at the hip between the first bone and the line to the target. For a
    // three-joint leg d is about 15.36, giving 236 / 307.2, or about 0.77.
    f32 c = (a * a + d * d - b * b) / (2 * a * d);
    // A target out of reach, or rounding, can push the value past 1, and the square root below
    // would then give NaN.
    c = c < -1 ? -1 : c > 1 ? 1 : c;
    const f32 s = std::sqrt(1 - c * c);
    const KxVector3 x = to * (1.0f / d), side = KxVector3{1, 0, 0}.cross(x).normalized();
    const KxVector3 bone = x * c + side * s;
    KxVector3 at = h + bone * a;
    const KxVector3 rest = (leg.target - at).normalized();
    for (u32 j = 1; j < leg.joints; ++j) {
      // Only the translation is replaced; the rotation part stays as the joint pass left it.
      KxMatrix& m = unit->getJointFromNo(leg.first + j)->mWorldMatrix;
      m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
      at = at + rest * 10.0f;
    }
  }

  sResource* manager;
  rModel* model;
  uModel* unit;
  std::array<Leg, kLegs> legs;
  std::array<std::unique_ptr<uCnsIK>, kLegs> iks;
};

void BM_Legs32_TwoBoneReference(benchmark::State& state) {
  Rig rig(false);
  if (!rig.ready()) {
    state.SkipWithError("model failed");
    return;
  }
  for (auto _ : state) {
    // Has to run in each iteration before twoBone, which overwrites the joint positions, and it
    // keeps the cost of the joint pass in both benchmarks.
    rig.unit->updateWorldMatrix();
    for (const Leg& leg : rig.legs) rig.twoBone(leg);
    benchmark::DoNotOptimize(rig.unit->getJoint(rig.unit->getJointNum() - 1)->mWorldMatrix.m[3][1]);
  }
  state.SetItemsProcessed(state.iterations() * kLegs);
}

void BM_Legs32_IKSolve(benchmark::State& state) {
  Rig rig(true);
  if (!rig.ready()) {
    state.SkipWithError("model failed");
    return;
  }
  // One untimed pass checks that the last joint of each leg lands within 0.01 of its target, so
  // solves that miss are not reported as a timing.
  rig.unit->updateWorldMatrix();
  for (const Leg& leg : rig.legs) {
    const KxMatrix& m = rig.unit->getJointFromNo(leg.first + leg.joints - 1)->mWorldMatrix;
    if ((KxVector3{m.m[3][0], m.m[3][1], m.m[3][2]} - leg.target).length() > 1e-2f) {
      state.SkipWithError("a leg missed its target");
      return;
    }
  }
  for (auto _ : state) {
    // No constraint is called directly: the solves run inside this joint pass, and the difference
    // from the reference is their cost against the hand-written one.
    rig.unit->updateWorldMatrix();
    benchmark::DoNotOptimize(rig.unit->getJoint(rig.unit->getJointNum() - 1)->mWorldMatrix.m[3][1]);
  }
  state.SetItemsProcessed(state.iterations() * kLegs);
}

BENCHMARK(BM_Legs32_TwoBoneReference);
BENCHMARK(BM_Legs32_IKSolve);

}  // namespace

BENCHMARK_MAIN();
