#pragma once
// A main system with a serial unit system and a resource manager, a small
// model to constrain, and a constraint that records the order it runs in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/constraint/uConstraint.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace kxtest {

// Joints numbered 0 (root), 1 under it and 2 under 1, each one above its parent.
inline ModBuilder constrainedChain() {
  ModBuilder m;
  m.joints = {chainJoint(0, 255, 0), chainJoint(1, 0, 1), chainJoint(2, 1, 1)};
  return m;
}

// Appends its name to a shared trace when the model runs it.
class ProbeConstraint : public uConstraint {
 public:
  explicit ProbeConstraint(std::string name = "", std::string* trace = nullptr) : mName(std::move(name)), mpTrace(trace) {}
  void applyJoint(uModel::Joint*, uModel*) override {
    if (mpTrace && mEnable) *mpTrace += mName;
  }
  cResource* getResource() const override { return nullptr; }
  void remove() override {
    ++removes;
    detachJoint();
  }
  const std::string& label() const { return mName; }
  u32 removes = 0;

 private:
  std::string mName;
  std::string* mpTrace;
};

class ConstraintFixture : public ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    model = load<rModel>(constrainedChain(), "model\\constrained");
    ASSERT_NE(model, nullptr);
    // The clock's first frame has no frame before it and moves nothing.
    gameFrame();
  }
  // A model unit with the chain, on move line 18 as the game puts models.
  uModel* lineModel(rModel* with = nullptr) {
    auto* u = new uModel;
    u->setModel(with ? with : model);
    units->addUnit(18, u, 0);
    return u;
  }

  rModel* model = nullptr;
};

// The labels along a joint's list of probes, from its head.
inline std::string listOf(const uModel::Joint* joint) {
  std::string out;
  u32 guard = 0;
  for (const uModel::Constraint* c = joint->mpConstraint; c && guard < 64; c = c->getNext(), ++guard) {
    out += static_cast<const ProbeConstraint*>(c->getUnit())->label();
  }
  return out;
}

}  // namespace kxtest
