// The 2D effect unit on the engine's main system, as a game screen uses it:
// the effect system creates it, it goes into move line 13 and plays the
// bundle's sample "effect\sample\sparkle2d" through the frame's passes, and
// ends by its life, its kill number, a request, or its parent's death; in
// scheduler mode its first pass builds and every ending puts it to sleep.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "tests/support/EngineEffectRoad.h"
#include "tools/builders/E2dBuilder.h"

namespace {

// The effects and the parent units the tests give them share this one move line.
constexpr u32 kLine = 13;

// Reads and changes of a unit's state go through mpGame->run, while frame() is called outside it.
// A unit made by start() has its file but has not yet had a pass, so a test can still change it
// before the first frame().
class Effect2DRoadTest : public kxtest::EngineEffectTest {
 protected:
  void SetUp() override {
    // The old root is read before it is replaced, so that TearDown can put it back. The bundle
    // folder has to be set before the base SetUp, which brings the engine up.
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    kxtest::EngineEffectTest::SetUp();
    // Without a main system there is nothing to load. TearDown makes the same test before it
    // touches the units or the file.
    if (!mpMain) return;
    mpGame->run([this] {
      // REQUEST_NOW makes the file usable on return, so start() can hand it over directly. This
      // reference belongs to the fixture and is released in TearDown.
      mpFile = static_cast<rEffect2D*>(
          sResource::get()->requestResource(&rEffect2D::DTI, "effect\\sample\\sparkle2d", sResource::REQUEST_NOW));
    });
    ASSERT_NE(mpFile, nullptr) << "no effect\\sample\\sparkle2d in " KX_BUNDLE_FOLDER;
  }
  void TearDown() override {
    if (mpMain)
      mpGame->run([this] {
        // A test may already have ended some units: a weak reference to a deleted one gives null,
        // and one already killed is not killed twice.
        for (cUnitRef<cUnit>& ref : mMade)
          if (cUnit* u = ref.get(); u && u->isAlive()) u->kill();
        mMade.clear();
        if (mpFile) mpFile->release();
      });
    if (mpMain) {
      // These frames run between the kills and the base tear-down, so the unit system gets its
      // passes over the killed units while it still exists.
      frame();
      frame();
    }
    kxtest::EngineEffectTest::TearDown();
    // Null when no root was set before, since mRoot then holds nothing to restore.
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  // A unit the effect system made, in line 13, set up by `before` and given the sample.
  uEffect2D* start(const std::function<void(uEffect2D*)>& before = nullptr, bool give = true) {
    // The order matters: the unit joins its line, then `before` sets it up, then it gets the file.
    // Outside scheduler mode setEffect2D builds at once, so settings the build or first pass needs
    // must already be in place. Pass `give` as false when `before` supplies another file.
    uEffect2D* u = nullptr;
    mpGame->run([&] {
      u = mpMain->getEffect()->createEffect2D();
      if (!u || !sUnit::get()->addUnit(kLine, u, kxtest::EngineEffectTest::kStaticMask)) return;
      if (before) before(u);
      if (give) u->setEffect2D(mpFile, ~0u, ~0u);
      mMade.emplace_back(u);
    });
    return u;
  }
  // A plain coordinate unit with no drawing of its own, used only as something an effect can
  // follow and lose.
  uCoord* parentUnit() {
    uCoord* p = nullptr;
    mpGame->run([&] {
      p = new uCoord;
      if (!sUnit::get()->addUnit(kLine, p, kxtest::EngineEffectTest::kStaticMask)) return;
      mMade.emplace_back(p);
    });
    return p;
  }
  // T has to be written at the call, because the compiler cannot deduce it from a lambda passed as
  // a std::function. It also needs a default value, which v holds until the read has run.
  template <class T>
  T onGame(const std::function<T()>& read) {
    T v{};
    mpGame->run([&] { v = read(); });
    return v;
  }
  // Sleep counts as an end because a scheduler mode effect stays alive after it finishes. A test
  // that cares which ending happened has to check getSleepMode() itself.
  bool ended(cUnitRef<uEffect2D>& ref) {
    return onGame<bool>([&] {
      uEffect2D* u = ref.get();
      return !u || !u->isAlive() || u->getSleepMode();
    });
  }
  // Frames until the unit ended, at most `limit`; the frames run.
  u32 framesUntilEnd(cUnitRef<uEffect2D>& ref, u32 limit) {
    // An effect that has already ended gives 0. A result equal to `limit` does not tell whether it
    // ended on the last frame, so callers check ended() afterwards.
    u32 n = 0;
    while (n < limit && !ended(ref)) {
      frame();
      ++n;
    }
    return n;
  }

  // Stays null when the base set-up gave no main system.
  rEffect2D* mpFile = nullptr;
  // Weak: the units the tests end are deleted before the tear-down.
  std::vector<cUnitRef<cUnit>> mMade;
  char mRoot[NATIVE_PATH_MAX] = {};
  bool mHadRoot = false;
};

// Two units differ only in their loop frames, so the gap of 30 between their timers has to come
// from the first pass alone.
TEST_F(Effect2DRoadTest, TheSampleBuildsAndStepsItsLoopFramesFirst) {
  uEffect2D* none = start([](uEffect2D* u) { u->setLoopFrame(0); });
  uEffect2D* thirty = start([](uEffect2D* u) { u->setLoopFrame(30); });
  ASSERT_NE(none, nullptr);
  ASSERT_NE(thirty, nullptr);
  // No frame has run yet: giving the file was enough to build both.
  EXPECT_TRUE(onGame<bool>([&] { return none->isBuilt() && thirty->isBuilt(); }));
  EXPECT_EQ(onGame<u32>([&] { return none->getGeneratorNum(); }), 2u);  // its sparks and its ribbon
  EXPECT_STREQ(onGame<const char*>([&] { return none->getName(); }), "sparkle2d");
  // The first pass steps exactly the loop frames, 0 or 30, and adds nothing for the time of the
  // frame itself.
  frame();
  EXPECT_EQ(onGame<u32>([&] { return none->getFrameSteps(); }), 0u);
  EXPECT_EQ(onGame<u32>([&] { return none->getTimer(); }), 0u);
  EXPECT_EQ(onGame<u32>([&] { return thirty->getFrameSteps(); }), 30u);
  EXPECT_EQ(onGame<u32>([&] { return thirty->getTimer(); }), 30u);
  // In unit group 4, "SystemEffect".
  EXPECT_NE(onGame<u64>([&] { return none->getUnitGroup(); }) & 16, 0u);
  frame();
  // The step count follows the frame time, so it is read rather than assumed; both timers must
  // then move on by the same amount.
  const u32 steps = onGame<u32>([&] { return none->getFrameSteps(); });
  EXPECT_GT(steps, 0u);
  EXPECT_EQ(onGame<u32>([&] { return none->getTimer(); }), steps);
  EXPECT_EQ(onGame<u32>([&] { return thirty->getTimer(); }), 30 + steps);
  EXPECT_TRUE(onGame<bool>([&] { return none->isAlive() && thirty->isAlive(); }));
}

// The update that would bring the timer to the life of 60 ends the effect and leaves the timer as
// it was. A last timer of 58 with 2 steps fits both checks: 58 is below 60, and 58 + 2 reaches it.
TEST_F(Effect2DRoadTest, LifeEndsItWithoutAdvancingTheTimerOnThatUpdate) {
  cUnitRef<uEffect2D> ref = start([](uEffect2D* u) { u->setLifeFrame(60); });
  ASSERT_NE(ref.get(), nullptr);
  u32 timer = 0, steps = 0;
  for (u32 i = 0; i < 200 && !ended(ref); ++i) {
    frame();
    // Copied after each frame because the unit may be gone once it has ended; the last values seen
    // then remain for the checks.
    mpGame->run([&] {
      if (uEffect2D* u = ref.get()) {
        timer = u->getTimer();
        steps = u->getFrameSteps();
      }
    });
  }
  ASSERT_TRUE(ended(ref));
  EXPECT_LT(timer, 60u);
  EXPECT_GE(timer + steps, 60u);
  EXPECT_EQ(onGame<u32>([&] { return ref.get() ? ref.get()->getLifeCounter() : 0u; }), 0u);
}

TEST_F(Effect2DRoadTest, KillNumbersAtBothEndsOfTheRangeEndIt) {
  mpGame->run([this] {
    // The range belongs to the effect system, while the number compared with it belongs to each
    // unit.
    mpMain->getEffect()->setKillNoMax(20);
    mpMain->getEffect()->setKillNoMin(10);
  });
  const u32 numbers[] = {9, 10, 15, 20, 21, 0};
  std::vector<cUnitRef<uEffect2D>> refs;
  for (size_t i = 0; i < std::size(numbers); ++i) refs.emplace_back(start());
  // The numbers are set together after all six units exist, so that a single frame judges them
  // all.
  mpGame->run([&] {
    for (u32 i = 0; i < std::size(numbers); ++i) refs[i].get()->setKillNo(numbers[i]);
  });
  frame();
  for (u32 i = 0; i < std::size(numbers); ++i) {
    SCOPED_TRACE(numbers[i]);
    // Both bounds belong to the range: 10, 15 and 20 end, while 9, 21 and 0 play on.
    EXPECT_EQ(ended(refs[i]), numbers[i] >= 10 && numbers[i] <= 20);
  }
}

TEST_F(Effect2DRoadTest, RequestEndLetsTheEmittersFinish) {
  // Asked before its first particle it ends at its first steps; once it has
  // particles, no more are born (they run out by their own updates).
  cUnitRef<uEffect2D> early = start();
  cUnitRef<uEffect2D> playing = start();
  frame();
  frame();
  ASSERT_FALSE(ended(early));
  // mEmitted counts births, not living particles, so it stays comparable while particles die.
  const u32 born = onGame<u32>([&] { return playing.get()->getEmitter(0)->mEmitted; });
  EXPECT_GT(born, 0u);
  mpGame->run([&] {
    // Taking its particles back leaves early with none alive when the request comes, whereas
    // playing keeps its own.
    early.get()->getEmitter(0)->returnAll();
    early.get()->requestEnd();
    playing.get()->requestEnd();
  });
  EXPECT_LE(framesUntilEnd(early, 3), 2u);
  EXPECT_TRUE(ended(early));
  frame();
  EXPECT_EQ(onGame<u32>([&] { return playing.get()->getEmitter(0)->mEmitted; }), born);
  EXPECT_TRUE(onGame<bool>([&] { return playing.get()->getEmitter(0)->isFinishing(); }));
}

TEST_F(Effect2DRoadTest, AParentThatDiesEndsItByItsEndType) {
  // `ends` is what ended() must say after the parent's death, with sleep counted as an end.
  struct Row {
    const char* name;
    bool scheduler;
    u32 endType;
    bool ends;
  } rows[] = {
      {"before the build (scheduler mode: it sleeps)", true, 1, true},
      {"after the build, end type 0", false, 0, true},
      {"after the build, end type 1", false, 1, true},
      {"after the build, end type 2", false, 2, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uCoord* parent = parentUnit();
    ASSERT_NE(parent, nullptr);
    cUnitRef<uEffect2D> ref = start([&](uEffect2D* u) {
      u->setSchedulerMode(r.scheduler);
      u->setWorldParent(parent);
      u->setEndType(r.endType);
    });
    // This frame lets the effect play with a living parent first. The scheduler row skips it, so
    // its parent dies before anything is built.
    if (!r.scheduler) {
      frame();
      ASSERT_FALSE(ended(ref));
    }
    mpGame->run([&] { parent->kill(); });
    // The row with end type 2 uses up all four frames, which shows that it outlives the parent.
    framesUntilEnd(ref, 4);
    EXPECT_EQ(ended(ref), r.ends);
    if (r.scheduler) {
      // ended() would also accept a deleted unit, so this asks for one that still exists and
      // sleeps.
      EXPECT_TRUE(onGame<bool>([&] { return ref.get() && ref.get()->getSleepMode(); }));
    }
    if (!r.ends) {
      // The survivor has let go of its dead parent and holds its place in world coordinates.
      EXPECT_TRUE(onGame<bool>([&] { return ref.get() && ref.get()->getWorldPosMode() && !ref.get()->getParent(); }));
    }
  }
}

TEST_F(Effect2DRoadTest, InSchedulerModeTheFirstPassBuildsAndEndingsSleep) {
  cUnitRef<uEffect2D> ref = start([](uEffect2D* u) {
    u->setSchedulerMode(true);
    u->setLifeFrame(8);
  });
  // The file has been given, yet the build waits for the first pass.
  EXPECT_FALSE(onGame<bool>([&] { return ref.get()->isBuilt(); }));
  frame();
  EXPECT_TRUE(onGame<bool>([&] { return ref.get()->isBuilt(); }));
  framesUntilEnd(ref, 20);
  EXPECT_TRUE(onGame<bool>([&] { return ref.get() && ref.get()->isAlive() && ref.get()->getSleepMode(); }));
  // The timeline restarts it, and it plays again until its life ends once more.
  mpGame->run([&] { ref.get()->setRestartFlag(true); });
  mpGame->run([&] { ref.get()->setSleepMode(false); });
  frame();
  EXPECT_FALSE(ended(ref));
  framesUntilEnd(ref, 20);
  EXPECT_TRUE(onGame<bool>([&] { return ref.get() && ref.get()->isAlive() && ref.get()->getSleepMode(); }));
  mpGame->run([&] { ref.get()->requestEnd(); });
}

TEST_F(Effect2DRoadTest, EmittersGiveBirthThroughTheFramesPasses) {
  // A single particle after a delay of 10, and a stream of 3 periods of 5
  // frames with 2 particles a frame and pauses of 4, however the frames
  // group the steps.
  kxtest::E2dBuilder b;
  kxtest::E2dEntry single;
  // An emission of 0 gives one particle in total; the value at 28 is the delay before it.
  single.kind = nEffect2D::KIND_LINE;
  single.emission = 0;
  single.emitter = kxtest::E2dBuilder::emitter(4);
  single.emitter->u32at(28, kxtest::E2dBuilder::ranged(10));
  single.particle = kxtest::E2dBuilder::points(nEffect2D::KIND_LINE, 0, 0);
  // The copy keeps the kind and particle, but its emitter is replaced below, so the delay of 10
  // does not carry over.
  kxtest::E2dEntry stream = single;
  stream.emission = 2;
  stream.emitter = kxtest::E2dBuilder::emitter(64);
  // Periods of 5, 5 and 5 with two pauses of 4 take 23 effect frames and give 3 * 5 * 2 = 30
  // births.
  stream.emitter->u32at(32, 2).u32at(36, 3).u32at(40, 5).u32at(44, 4);
  b.entries = {single, stream};
  const std::vector<u8> bytes = b.build();
  rEffect2D* file = nullptr;
  mpGame->run([&] {
    // The stream reads straight from `bytes`, which must therefore live until the load is done.
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    file = static_cast<rEffect2D*>(sResource::get()->loadFromStream(&in, &rEffect2D::DTI, "effect\\road", 2));
  });
  ASSERT_NE(file, nullptr);
  // The file comes from the lambda, so `give` is false and the sample is not set over it.
  cUnitRef<uEffect2D> ref = start([&](uEffect2D* u) { u->setEffect2D(file, ~0u, ~0u); }, false);
  ASSERT_EQ(onGame<u32>([&] { return ref.get()->getGeneratorNum(); }), 2u);
  for (u32 i = 0; i < 40; ++i) frame();
  EXPECT_EQ(onGame<u32>([&] { return ref.get()->getEmitter(0)->mEmitted; }), 1u);
  EXPECT_EQ(onGame<u32>([&] { return ref.get()->getEmitter(1)->mEmitted; }), 30u);
  // Nobody asked for an end: the emitters finish by themselves once their births are used up.
  EXPECT_TRUE(onGame<bool>([&] { return ref.get()->getEmitter(0)->isFinishing() && ref.get()->getEmitter(1)->isFinishing(); }));
  mpGame->run([&] {
    // The unit drops its hold on the file before the test releases its own reference.
    ref.get()->kill();
    ref.get()->setResource(nullptr);
    file->release();
  });
}

}  // namespace
