#pragma once
// The collision frame tests' common start in the game's main system: two job
// threads with the jobs shared out to them, the bundle's collision resources
// loaded on the game thread and released with the test, and a pair of jobs
// run at once from a unit's pass.
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "tests/support/BundleMainTest.h"

namespace kxtest {

class CollisionMainFrameTest : public BundleMainTest {
 protected:
  void TearDown() override {
    BundleMainTest::TearDown();
    if (mForcing) sMain::setJobShareForced(mWasForced);
  }
  void releaseOnGameThread() override {
    for (cResource* r : mResources) sResource::get()->releaseResource(r);
    mResources.clear();
  }
  // Two job threads from the next frame on, each job on one of them.
  bool startTwoJobThreads() {
    mpMain->setNextJobThreadNum(2);
    frame();
    mWasForced = sMain::isJobShareForced();
    mForcing = true;
    sMain::setJobShareForced(true);
    return mpMain->getJobThreadNum() == 2;
  }
  // On the game thread: a resource of the bundle, null when it is missing.
  template <class T>
  T* load(const char* path) {
    auto* r = static_cast<T*>(sResource::get()->requestResource(&T::DTI, path, sResource::REQUEST_NOW));
    if (r) mResources.push_back(r);
    return r;
  }
  // The driver unit, killed with the test.
  void addDriver(cUnit* unit) { addTestUnit(unit); }

 private:
  std::vector<cResource*> mResources;
  bool mWasForced = false, mForcing = false;
};

// From a unit's pass: fn(0) and fn(1) as two jobs at once, both waited for.
template <class T>
void runJobPair(T* owner, void (T::*fn)(u32)) {
  sMain* main = sMain::get();
  main->addJob(owner, fn, 0u);
  main->addJob(owner, fn, 1u);
  main->runJob(2);
}

}  // namespace kxtest
