#include "engine/collision/uDynamicSbc.h"

#include "engine/framework/sMain.h"

KX_DEFINE_DTI(uDynamicSbc, cUnit, 0);

u64 uDynamicSbc::nextTick() {
  static std::atomic<u64> counter{0};
  return counter.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void uDynamicSbc::runStage(u32 stage) { mStageTick[stage].store(nextTick(), std::memory_order_release); }

void uDynamicSbc::refresh(u32 stages) {
  ++mRefreshCount;
  if (stages & STAGE_1) runStage(0);
  if (stages & STAGE_2) {
    sMain* main = sMain::get();
    if (mJobMode && main) main->addJob(this, &uDynamicSbc::runStage2);
    else runStage(1);
  }
  if (stages & STAGE_3) runStage(2);
  if (stages & STAGE_4) runStage(3);
}
