// The bundle's state-machine list on the game's main system: loaded through
// the resource manager, run by a unit in its move, its conditions reading the
// main system's fields, its processes those of a registered container.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ai/cAIFSM.h"
#include "engine/core/sResource.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnLogo.h"
#include "tests/game/framework/AIBundleRoad.h"

namespace {

std::vector<std::string> gSeen;  // written and read on the game thread

// Records "<unique id of the running node>:<event>".
class cAISampleRecorder : public cAIUserProcess {
  KX_DECLARE_DTI(cAISampleRecorder)
 public:
  u64 execute(KxObject*, KxObject*, KxObject* context) override {
    auto* core = kxCast<cAIFSM::Core>(context);
    cAIFSM::Core::ClusterDriveInfo* r = core ? core->getCurrentDrive() : nullptr;
    const u32 id = r && r->mpCurrentNode ? r->mpCurrentNode->mUniqueId : 0;
    gSeen.push_back(std::to_string(id) + ":" + getName());
    return 0;
  }
};
KX_DEFINE_DTI(cAISampleRecorder, cAIUserProcess, 0);

class uAIMachineProbe : public cUnit {
  KX_DECLARE_DTI(uAIMachineProbe)
 public:
  void move() override { mFSM.update(); }
  cAIFSM mFSM;
};
KX_DEFINE_DTI(uAIMachineProbe, cUnit, 0);

class FSMFrameRoadTest : public kxtest::AIBundleRoadTest {
 protected:
  void releaseOnGameThread() override {
    if (mpProbe && testUnitsAlive()) mpProbe->mFSM.getCore(0)->setResource(nullptr);
    if (mpList) mpList->release();
  }
  // What the processes recorded since the last call.
  std::vector<std::string> taken() {
    std::vector<std::string> out;
    mpGame->run([&] { out.swap(gSeen); });
    return out;
  }
  // Whether the processes run `expected` in a row within `frames` frames
  // (steps, while paused: the unit passes then run for one step each).
  ::testing::AssertionResult seenWithin(const std::vector<std::string>& expected, int frames, bool stepping) {
    std::vector<std::string> log;
    for (int i = 0; i < frames; ++i) {
      if (stepping) mpGame->run([this] { mpMain->skip(); });
      frame();
      for (auto& e : taken()) log.push_back(e);
      if (std::search(log.begin(), log.end(), expected.begin(), expected.end()) != log.end())
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "ran " << ::testing::PrintToString(log);
  }

  rAIFSMList* mpList = nullptr;
  uAIMachineProbe* mpProbe = nullptr;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(FSMFrameRoadTest, TheBundlesMachineFollowsTheMainSystemsFields) {
  // The boot areas switch in the first frames, the start-up check's handing
  // over to the logo among them (later on a slow machine, with the storage
  // thread's reads), and a switch ends the units of the line the probe
  // takes: it joins once the logo has come.
  bool logo = false;
  for (int i = 0; i < 600 && !logo; ++i) {
    frame();
    mpGame->run([&] { logo = sAppArea::isCurrentArea(&aScrnLogo::DTI); });
  }
  ASSERT_TRUE(logo) << "the start-up check handed over to the logo";
  bool ready = false;
  mpGame->run([&] {
    gSeen.clear();
    auto* box = new cAIFSMProcessContainer;
    box->setName("Sample");
    for (const char* event : {"update", "state", "exit", "statuschange"}) {
      auto* p = new cAISampleRecorder;
      p->setName(event);
      box->addProcess(p);
    }
    userProcess()->addContainer(box);
    registerMain();
    mpList = static_cast<rAIFSMList*>(
        sResource::get()->requestResource(&rAIFSMList::DTI, "ai\\sample\\machines", sResource::REQUEST_NOW));
    if (!mpList || !mpList->findFSM("sample")) return;
    rAIFSM* fsm = mpList->findFSM("sample");
    fsm->prepare();  // the container may be newer than the file
    mpProbe = new uAIMachineProbe;
    mpProbe->mFSM.setOwner(mpProbe);
    mpProbe->mFSM.getCore(0)->setResource(fsm);
    mpProbe->mFSM.resetAll();
    ready = fsm->getConditionTree() && mpProbe->mFSM.getCore(0)->getDepth() == 2;
    addTestUnit(mpProbe);
  });
  ASSERT_NE(mpList, nullptr) << "no ai\\sample\\machines in " KX_BUNDLE_FOLDER;
  ASSERT_TRUE(ready);

  frame();
  EXPECT_EQ(taken(), (Log{"1:update", "1:state", "11:update", "11:state"}));
  // Once the frame timer has run a while the sub-cluster moves on: found
  // after the state processes, taken at the next move.
  const Log moveOn{"1:state", "11:exit", "12:update", "12:state"};
  EXPECT_TRUE(seenWithin(moveOn, 10, false));

  // Paused: the root finds its link, then leaves, exiting outer first.
  mpGame->run([this] { mpMain->setPause(true); });
  const Log paused{"1:state", "12:state", "1:exit", "12:exit", "2:update", "2:state"};
  EXPECT_TRUE(seenWithin(paused, 6, true));

  // Fast frames bring it back, and the sub-cluster starts again at its first state.
  mpGame->run([this] {
    mpMain->setPause(false);
    mpMain->setFrameRateMode(true);
  });
  const Log back{"2:state", "2:exit", "1:update", "1:state", "11:update", "11:state"};
  EXPECT_TRUE(seenWithin(back, 10, false));
  mpGame->run([this] { mpMain->setFrameRateMode(false); });

  // A status change runs once per active cluster.
  bool alive = false;
  mpGame->run([&] {
    gSeen.clear();
    if ((alive = testUnitsAlive())) mpProbe->mFSM.getCore(0)->setStatus(2);
  });
  ASSERT_TRUE(alive) << "the probe was killed";
  const Log log = taken();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "1:statuschange");
  EXPECT_EQ(log[1].substr(log[1].find(':')), ":statuschange");
}
