#include "engine/render/sRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/render/cGLObject.h"
#include "engine/render/nDrawResource.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawVertexArray.h"
#include "platform/ios/NativeBridge.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"

namespace {

class CountingObject : public cGLObject {
 public:
  explicit CountingObject(std::vector<u32>* log) : cGLObject(GLOBJ_VERTEX_BUFFER, 2), mpLog(log) {}
  void create(const void*) override {}
  void update(const void* payload) override { mpLog->push_back(*static_cast<const u32*>(payload)); }
  void deleteGL() override {}
  void restore() override {}

 private:
  std::vector<u32>* mpLog;  // written on the main thread only
};

std::atomic<int> gViolations{0};
std::atomic<int> gDeleted{0};

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    main = new sMain;
    render = new sRender;
    ASSERT_NE(render, nullptr);
  }
  void TearDown() override {
    delete render;
    delete main;
  }
  void restartWithDeferredCapacity(u32 capacity) {
    delete render;
    sRender::Setup setup;
    setup.deferredReleaseCapacity = capacity;
    render = new sRender(setup);
    gDeleted = 0;
    gViolations = 0;
  }
  sMain* main = nullptr;
  sRender* render = nullptr;
};

// The game thread fills the ring beyond its 1,023 commands within one frame:
// it asks the main thread for drains and goes on once they are done.
TEST_F(RenderFixture, AFullRingOnTheGameThreadWaitsForTheMainThreadsDrain) {
  std::vector<u32> log;
  auto* object = new CountingObject(&log);
  constexpr u32 kCommands = 3000;
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    for (int frame = 0; frame < 2; ++frame) {
      render->beginFrame();
      if (frame == 0)
        for (u32 i = 0; i < kCommands; ++i) render->getRing().push(RENDER_COMMAND_UPDATE, object, i);
      render->update();
      render->waitFrameExecuted();
    }
    done.store(true);
  });
  while (!done.load()) render->executeFrame();
  game.join();
  EXPECT_GE(render->getRing().getFullWaitCount(), 2u);
  ASSERT_EQ(log.size(), size_t(kCommands));
  for (u32 i = 0; i < kCommands; ++i) ASSERT_EQ(log[i], i);
  render->getRing().push(RENDER_COMMAND_RELEASE, object);
  render->getRing().drain();
}

// The end of recording and a drain request can both be signalled before the
// main thread wakes; the two signals of the auto-reset event then arrive as
// one, and the frame must still be completed.
TEST_F(RenderFixture, ADrainRequestRightAfterTheEndOfRecordingCompletesTheFrame) {
  std::vector<u32> log;
  auto* object = new CountingObject(&log);
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    render->beginFrame();
    render->update();
    for (u32 i = 0; i < 1100; ++i) render->getRing().push(RENDER_COMMAND_UPDATE, object, i);
    render->waitFrameExecuted();
    done.store(true);
  });
  while (render->getRing().getFullWaitCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the request is pending
  render->executeFrame();
  for (int i = 0; i < 50 && !done.load(); ++i) render->executeFrame();
  game.join();
  // What the game thread pushed after its frame had been completed waits for
  // the next tick's drain.
  render->executeFrame();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(log.size(), 1100u);
  render->getRing().push(RENDER_COMMAND_RELEASE, object);
  render->getRing().drain();
}

TEST_F(RenderFixture, TheFirstTickExecutesNothingButCompletesTheHandOff) {
  std::thread game = kxtest::startGameThread([&] {
    render->beginFrame();
    EXPECT_EQ(sRender::getRecordingFrameNumber(), 0);
    render->update();
    render->waitFrameExecuted();
  });
  render->executeFrame();
  game.join();
  EXPECT_EQ(render->getRecordedFrames(), 1);
  EXPECT_EQ(render->getExecutedFrames(), 0);
  EXPECT_EQ(sRender::getExecutedFrameNumber(), -1);
}

TEST_F(RenderFixture, ATickWithoutAStartedFrameOnlyKeepsTheRingDrained) {
  std::vector<u32> log;
  auto* object = new CountingObject(&log);
  render->getRing().push(RENDER_COMMAND_UPDATE, object, 5u);
  const auto start = std::chrono::steady_clock::now();
  render->executeFrame();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_EQ(log, std::vector<u32>{5});
  EXPECT_EQ(render->getExecutedFrames(), -1);
  render->getRing().push(RENDER_COMMAND_RELEASE, object);
  render->getRing().drain();
}

// A resource whose destructor checks that every frame that used it was executed.
// `usedIn`, when set, is the frame the test drew it in, whatever its stamp says.
template <class Base>
class Tracked : public Base {
 public:
  ~Tracked() override {
    sRender* r = sRender::get();
    const s32 used = usedIn >= 0 ? usedIn : s32(this->getRefFrame());
    if (r && used >= r->getExecutedFrames()) gViolations.fetch_add(1);
    gDeleted.fetch_add(1);
  }
  s32 usedIn = -1;
};
using TrackedResource = Tracked<nDraw::Resource>;

TEST_F(RenderFixture, AReleasedResourceOutlivesEveryFrameThatUsedIt) {
  gViolations = 0;
  gDeleted = 0;
  constexpr int kFrames = 60;
  std::atomic<int> created{0};
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    std::mt19937 random(1234);
    std::vector<TrackedResource*> live;
    for (int frame = 0; frame < kFrames + 2; ++frame) {
      render->beginFrame();
      const u32 recording = u32(sRender::getRecordingFrameNumber());
      auto releaseSome = [&] {
        for (size_t i = 0; i < live.size();) {
          if (frame >= kFrames || random() % 4 == 0) {
            live[i]->release();
            live[i] = live.back();
            live.pop_back();
          } else {
            ++i;
          }
        }
      };
      if (frame < kFrames) {
        for (int i = 0; i < 8; ++i) {
          live.push_back(new TrackedResource);
          created.fetch_add(1);
        }
        // Draw about half of them in this frame.
        for (TrackedResource* r : live)
          if (random() % 2) r->setRefFrame(recording);
        // Some come and go within the frame, never drawn.
        auto* brief = new TrackedResource;
        created.fetch_add(1);
        brief->release();
      }
      releaseSome();
      render->update();
      releaseSome();  // after the recording pass, as the closing calls may
      render->waitFrameExecuted();
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    }
    done.store(true);
  });
  while (!done.load()) render->executeFrame();
  game.join();
  EXPECT_EQ(gViolations.load(), 0);
  EXPECT_EQ(render->getDeferredCount(), 0u);
  EXPECT_EQ(gDeleted.load(), created.load());
}

// A vertex array set on the draw context belongs to the frame being recorded:
// released in that frame, it lives until the frame has executed.
using TrackedVertexArray = Tracked<nDraw::VertexArray>;

TEST_F(RenderFixture, AVertexArraySetOnTheDrawContextOutlivesItsFrame) {
  gViolations = 0;
  gDeleted = 0;
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    TrackedVertexArray* va = nullptr;
    for (int frame = 0; frame < 5; ++frame) {
      render->beginFrame();
      if (frame == 0) va = new TrackedVertexArray;  // made long before its draw
      if (frame == 2) {
        va->usedIn = sRender::getRecordingFrameNumber();
        render->getMainDraw().setVertexArray(va);
        render->getMainDraw().setVertexArray(nullptr);
        va->release();
      }
      render->update();
      render->waitFrameExecuted();
    }
    done.store(true);
  });
  while (!done.load()) render->executeFrame();
  game.join();
  EXPECT_EQ(gDeleted.load(), 1);
  EXPECT_EQ(gViolations.load(), 0);
}

// A full list first lets go of what has executed; it grows only for the rest.
TEST_F(RenderFixture, AFullDeferredListDeletesWhatHasExecutedBeforeItGrows) {
  restartWithDeferredCapacity(4);
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    for (int frame = 0; frame < 4; ++frame) {
      render->beginFrame();
      render->update();
      render->waitFrameExecuted();
    }
    done.store(true);
  });
  while (!done.load()) render->executeFrame();
  game.join();
  const s32 executed = sRender::getExecutedFrameNumber();
  ASSERT_GE(executed, 2);
  std::vector<TrackedResource*> early;
  for (int i = 0; i < 4; ++i) {
    early.push_back(new TrackedResource);
    early.back()->setRefFrame(u32(executed));  // the frame now executing
    early.back()->release();
  }
  EXPECT_EQ(render->getDeferredCount(), 4u);
  // Their frame has executed since, but no main-thread pass has run.
  for (TrackedResource* r : early) r->setRefFrame(u32(executed - 2));
  for (int i = 0; i < 6; ++i) {
    auto* r = new TrackedResource;
    r->setRefFrame(1000);
    r->release();
  }
  EXPECT_EQ(gDeleted.load(), 4);
  EXPECT_EQ(render->getDeferredCount(), 6u);
  EXPECT_EQ(gViolations.load(), 0);
}

TEST_F(RenderFixture, ADeferredListBeyondItsCapacityGrows) {
  restartWithDeferredCapacity(4);
  std::vector<TrackedResource*> resources;
  for (int i = 0; i < 10; ++i) {
    resources.push_back(new TrackedResource);
    resources.back()->setRefFrame(100);  // used by a frame far ahead
    resources.back()->release();
  }
  EXPECT_EQ(render->getDeferredCount(), 10u);
  render->deleteReleasedObjects();
  EXPECT_EQ(gDeleted.load(), 0);
  delete render;  // deletes the rest with an advancing frame number
  render = nullptr;
  EXPECT_EQ(gDeleted.load(), 10);
}

// A full deferred list deletes what has executed; each deletion pushes its
// device object's release, so over a thousand of them fill the ring. The
// releasing thread then waits for the main thread's drain, which must not
// need anything that thread holds. The game thread asks for the drain; a
// loader thread (outside the job pool) polls until the next frame drains.
class NullObject : public cGLObject {
 public:
  NullObject() : cGLObject(GLOBJ_VERTEX_BUFFER, 2) {}
  void create(const void*) override {}
  void update(const void*) override {}
  void deleteGL() override {}
  void restore() override {}
};

TEST_F(RenderFixture, ReleasingOverAThousandDrawnResourcesFromAFullListCompletesTheFrame) {
  for (const bool fromLoader : {false, true}) {
    SCOPED_TRACE(fromLoader ? "loader thread" : "game thread");
    restartWithDeferredCapacity(4);
    constexpr int kDrawn = 2048;  // the list doubles from 4 to exactly this
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    auto releaseLate = [&] {
      // Frame 0 has executed: the full list now holds only deletable objects.
      while (sRender::getExecutedFrameNumber() < 1) std::this_thread::yield();
      auto* late = new TrackedResource;
      late->setRefFrame(1000);
      late->release();
      released.store(true);
    };
    std::thread loader;
    std::thread game = kxtest::startGameThread([&] {
      std::vector<TrackedResource*> drawn;
      for (int frame = 0; frame < 5; ++frame) {
        render->beginFrame();
        if (frame == 0) {
          const u32 recording = u32(sRender::getRecordingFrameNumber());
          for (int i = 0; i < kDrawn; ++i) {
            drawn.push_back(new TrackedResource);
            drawn.back()->setGLObject(new NullObject);
            drawn.back()->setRefFrame(recording);
          }
        } else if (frame == 1) {
          for (TrackedResource* r : drawn) r->release();  // frame 0 is executing: all deferred
        } else if (frame == 2 && !fromLoader) {
          releaseLate();
        } else if (frame == 2) {
          // The loader deletes while this frame records: it is waiting for
          // room in the ring (or done) before the frame ends.
          const u32 waits = render->getRing().getFullWaitCount();
          loader = std::thread(releaseLate);
          while (!released.load() && render->getRing().getFullWaitCount() == waits) std::this_thread::yield();
        }
        render->update();
        render->waitFrameExecuted();
      }
      done.store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A loader still deleting after the last frame waits for a tick's drain.
    while ((!done.load() || !released.load()) && std::chrono::steady_clock::now() < deadline)
      render->executeFrame();
    if (!done.load() || !released.load()) {
      ADD_FAILURE() << "the frame never completed";
      std::_Exit(1);  // the threads are deadlocked
    }
    game.join();
    if (loader.joinable()) loader.join();
    EXPECT_TRUE(released.load());
    EXPECT_GE(render->getRing().getFullWaitCount(), 1u);
    EXPECT_EQ(gDeleted.load(), kDrawn);
    EXPECT_EQ(gViolations.load(), 0);
    EXPECT_EQ(render->getDeferredCount(), 1u);
  }
}

// Terminating ticks hand frames over without executing them; a game thread
// that asks for a drain meanwhile is served by the next terminating tick.
TEST_F(RenderFixture, TerminatingTicksServeDrainsUntilTheGameThreadEnds) {
  std::vector<u32> log;
  auto* object = new CountingObject(&log);
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    render->beginFrame();
    render->update();
    render->waitFrameExecuted();
    for (u32 i = 0; i < 2500; ++i) render->getRing().push(RENDER_COMMAND_UPDATE, object, i);
    done.store(true);
  });
  for (int i = 0; i < 200 && !done.load(); ++i) render->finalHandOff();
  game.join();
  render->finalHandOff();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(log.size(), 2500u);
  EXPECT_EQ(render->getExecutedFrames(), 0);
  render->getRing().push(RENDER_COMMAND_RELEASE, object);
  render->getRing().drain();
}

// Frame N is recorded into list N mod 2 while list N - 1 executes; the first
// tick skips, and the per-frame buffers rotate over four.
TEST_F(RenderFixture, ListAndRingIndicesAlternateFrameByFrame) {
  struct Seen {
    s32 recordingList, recordingRing, executionList, executionRing;
  };
  std::vector<Seen> seen;
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    for (int frame = 0; frame < 6; ++frame) {
      render->beginFrame();
      seen.push_back({render->getRecordingList(), render->getRecordingRing(), 0, 0});
      render->update();
      render->waitFrameExecuted();
      seen.back().executionList = render->getExecutionList();
      seen.back().executionRing = render->getExecutionRing();
    }
    done.store(true);
  });
  while (!done.load()) render->executeFrame();
  game.join();
  ASSERT_EQ(seen.size(), 6u);
  for (s32 n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(seen[n].recordingList, n % 2);
    EXPECT_EQ(seen[n].recordingRing, n % 4);
    // Executed in frame n: list n - 1, and the index moves on to list n.
    EXPECT_EQ(seen[n].executionList, n % 2);
    EXPECT_EQ(seen[n].executionRing, n % 4);
  }
  EXPECT_EQ(render->getExecutedFrames(), 5);
}

// A chain of branches nested deeper than the walk's stack is cut off there.
TEST_F(RenderFixture, TheListWalkStopsAtItsDepthInsteadOfOverrunningItsStack) {
  constexpr u32 kDepth = sRender::WALK_DEPTH + 40;
  std::vector<cDraw::BranchCommand> branches(kDepth);
  std::vector<cDraw::Tag> tags(kDepth);
  for (u32 i = 0; i < kDepth; ++i) {
    branches[i] = {cDraw::KIND_BRANCH << 16, "nested", i + 1 < kDepth ? &tags[i + 1] : nullptr, i + 1 < kDepth ? 1u : 0u};
    tags[i] = {0, 0, &branches[i]};
  }
  render->getExecutor().begin(render->getBackBufferWidth(), render->getBackBufferHeight());
  render->executeList(tags.data(), 1);
  render->getExecutor().end();
  // The list's own range and 255 branches fit; the rest is left out once.
  EXPECT_EQ(render->getSkippedBranchCount(), 1u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderFixture, SceneOptionsChangedTwiceRebuildTheTargetsOnceAtTheNextFrameBegin) {
  KxPropertyList list;
  render->registerProperties(&list);
  KxProperty* msaa = list.findProperty("MSAA Type");
  ASSERT_NE(msaa, nullptr);
  EXPECT_TRUE(msaa->getFlags() & KX_PROP_ACCESSOR);
  EXPECT_TRUE(list.findProperty("PresentInterval")->getFlags() & KX_PROP_NO_SAVE);
  EXPECT_TRUE(list.findProperty("mpPrimaryScene")->getFlags() & KX_PROP_NO_TABLE);
  for (const char* name : {"CombineFilter", "StencilBuffer", "mEnableFXAA", "mMaxAniso"})
    EXPECT_NE(list.findProperty(name), nullptr) << name;

  const nDraw::Scene* before = render->getPrimaryScene();
  msaa->setU32(2);
  msaa->setU32(1);
  EXPECT_EQ(render->getPrimaryScene(), before);  // nothing changes mid-frame
  EXPECT_TRUE(render->isRebuildPending());
  std::vector<const nDraw::Scene*> scenes;
  std::atomic<bool> done{false};
  std::thread game = kxtest::startGameThread([&] {
    for (int frame = 0; frame < 3; ++frame) {
      render->beginFrame();
      scenes.push_back(render->getPrimaryScene());
      render->update();
      render->waitFrameExecuted();
    }
    done.store(true);
  });
  while (!done.load()) render->executeFrame();
  game.join();
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[0]->getMultisample(), 1u);
  EXPECT_EQ(scenes[1], scenes[0]);
  EXPECT_EQ(scenes[2], scenes[0]);
  // Setting the value it has is no change.
  list.findProperty("CombineFilter")->setBool(render->getSceneCombineFilter());
  EXPECT_FALSE(render->isRebuildPending());
}

TEST_F(RenderFixture, AResizeRebuildsTheTargetsAtTheMainSystemsNewSizeAtTheNextFrame) {
  const nDraw::Scene* before = render->getPrimaryScene();
  render->willResize();
  EXPECT_EQ(render->getBackBuffer().getFrameBuffer(), 0u);
  native::setDefaultViewSize(200, 100);
  main->updateScreenSize();
  render->didResize();
  native::setDefaultViewSize(320, 480);
  EXPECT_NE(render->getBackBuffer().getFrameBuffer(), 0u);
  EXPECT_EQ(render->getPrimaryScene(), before);  // a frame may be recording with it
  std::thread game = kxtest::startGameThread([&] {
    render->beginFrame();
    render->update();
    render->waitFrameExecuted();
  });
  render->executeFrame();
  game.join();
  ASSERT_NE(render->getPrimaryScene(), before);
  EXPECT_EQ(render->getPrimaryScene()->getWidth(), 200);
  EXPECT_EQ(render->getPrimaryScene()->getHeight(), 100);
  EXPECT_EQ(render->getBackBufferWidth(), 200);
  // Recording started over in list 0, and the tick after it skipped.
  EXPECT_EQ(render->getExecutionList(), 0);
  EXPECT_EQ(render->getRecordingList(), 1);
}

TEST_F(RenderFixture, MaxAnisotropyIsKeptBetweenOneAndTheDeviceMaximum) {
  const f32 top = std::max(1.0f, render->getDevice().getMaxAnisotropy());
  EXPECT_EQ(render->getMaxAniso(), render->getDevice().getMaxAnisotropy());
  const struct {
    f32 in, out;
  } cases[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {1e9f, top}, {-3.0f, 1.0f}, {std::nanf(""), 1.0f}};
  for (const auto& c : cases) {
    render->setMaxAniso(c.in);
    EXPECT_EQ(render->getMaxAniso(), c.out) << c.in;
  }
}

TEST_F(RenderFixture, SyncingResourcesDeletesWhatIsReleasedAndMovesBothFramesOn) {
  gDeleted = 0;
  auto* r = new TrackedResource;
  r->setRefFrame(0);
  r->release();  // frame 0 has not executed yet
  EXPECT_EQ(gDeleted.load(), 0);
  const s32 recorded = render->getRecordedFrames(), executed = render->getExecutedFrames();
  // Each sync publishes the executed frame before it moves on: -1, 0, then 1.
  render->syncResources();
  render->syncResources();
  EXPECT_EQ(gDeleted.load(), 0);
  render->syncResources();
  EXPECT_EQ(gDeleted.load(), 1);
  EXPECT_EQ(render->getRecordedFrames(), recorded + 3);
  EXPECT_EQ(render->getExecutedFrames(), executed + 3);
  EXPECT_EQ(render->getExecutionList(), -1);
}

}  // namespace
