#pragma once
// Pieces shared by the model unit, camera unit and list tests: a main system
// with a resource manager and a serial unit system, the joint chain the
// skeleton tests pose, double-precision matrices to check poses against, a
// unit with a joint, the property lookup the timelines use, and the readers
// of broken list files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

// A main system with a resource manager and a unit system, its move lines
// run on the test thread unless `serialLines` is cleared. A fixture that
// sets `resourceRoot` (a folder of its own) has the manager read from there.
class ModelUnitFixture : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    if (!resourceRoot.empty()) nativeSetResourceRoot(resourceRoot.c_str());
    manager = new sResource();
    units = new sUnit;
    if (serialLines)
      for (u32 i = 0; i < sUnit::MOVE_LINE_MAX; ++i) units->getMoveLine(i)->setParallel(false);
  }
  void TearDown() override {
    delete units;  // deletes the units in its lines
    units = nullptr;
    afterUnits();
    for (cResource* r : held) r->release();
    delete manager;
    if (!resourceRoot.empty()) nativeSetResourceRoot(nullptr);
    MainSystemTest::TearDown();
  }
  // What goes between the units and the resources they hold.
  virtual void afterUnits() {}

  // A resource from a builder's bytes, held until the test ends.
  template <class R, class B>
  R* load(B b, const char* path) {
    std::vector<u8> bytes = b.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    auto* r = static_cast<R*>(manager->loadFromStream(&in, &R::DTI, path, 2));
    if (r) held.push_back(r);
    return r;
  }
  // A model unit on `line` showing `model`, deleted with the unit system.
  uModel* addModelUnit(u32 line, rModel* model) {
    auto* m = new uModel;
    units->addUnit(line, m, 0);
    m->setModel(model);
    return m;
  }
  void gameFrame() {
    frame();
    units->update();
    units->updateSecond();
    units->updateThird();
  }

  std::string resourceRoot;
  bool serialLines = true;
  sResource* manager = nullptr;
  sUnit* units = nullptr;
  std::vector<cResource*> held;
};

// A joint `y` above its parent, bound where it stands.
inline ModJoint chainJoint(u8 number, u8 parent, f32 y) {
  ModJoint j;
  j.number = number;
  j.parent = parent;
  j.offset = {0, y, 0};
  j.local[13] = y;
  return j;
}

// Joints numbered 5, 7 and 9, each above the one before.
inline ModBuilder jointChain() {
  ModBuilder m;
  m.joints = {chainJoint(5, 255, 0), chainJoint(7, 0, 2), chainJoint(9, 1, 1.5f)};
  return m;
}

// A unit whose world matrix is a translation; joint 5 is 50 above it.
class uJointed : public uCoord {
 public:
  const KxMatrix& getJointMatrix(s32 jointNo) override {
    mJoint = mWorldMatrix;
    if (jointNo == 5) mJoint.m[3][1] += 50.0f;
    return mJoint;
  }
  void place(const KxVector3& at) {
    mWorldMatrix = KxMatrix::IDENTITY;
    mWorldMatrix.m[3][0] = at.x, mWorldMatrix.m[3][1] = at.y, mWorldMatrix.m[3][2] = at.z;
  }
  KxMatrix mJoint;
};

// Row-vector matrices in double precision.
struct M64 {
  f64 m[4][4] = {};
  M64 operator*(const M64& o) const {
    M64 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
  f64 rowLength(int r) const { return std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]); }
};

// The rotation of the quaternion (x, y, z, w) as a row-vector matrix.
inline M64 rotation64(f64 x, f64 y, f64 z, f64 w) {
  M64 r;
  const f64 v[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                       {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                       {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = v[i][j];
  r.m[3][3] = 1;
  return r;
}

// An object's property by name, from a fresh registration into `list`.
inline KxProperty* property(KxPropertyList& list, KxObject* o, const char* name) {
  list.clear();
  o->registerProperties(&list);
  return list.findProperty(name);
}

inline LmtTrack keyed(u8 format, std::vector<LmtKey> keys) {
  LmtTrack t;
  t.format = format;
  t.keys = std::move(keys);
  return t;
}

// Loads a resource straight from file bytes.
template <class R>
bool loadBytes(R& r, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

// One broken offset or field of a good file.
template <class B>
struct BrokenFile {
  const char* name;
  std::function<void(std::vector<u8>&, const B&)> breakIt;
};

// Each row breaks a fresh good file; its load fails, and `expectEmpty`
// checks that the resource kept nothing.
template <class R, class B, size_t N>
void expectBrokenFilesFail(const BrokenFile<B> (&rows)[N], B (*goodFile)(),
                           const std::function<void(const R&)>& expectEmpty) {
  for (const BrokenFile<B>& row : rows) {
    SCOPED_TRACE(row.name);
    B b = goodFile();
    std::vector<u8> bytes = b.build();
    row.breakIt(bytes, b);
    R r;
    EXPECT_FALSE(loadBytes(r, bytes));
    expectEmpty(r);
  }
}

}  // namespace kxtest
