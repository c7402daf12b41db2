// One dynamic AABB tree queried at once from every kind of thread of the
// game's main system: the game thread, the job worker, both delay-job
// threads and a thread of neither kind. Each walks on its own collision
// thread slot and must find what the brute-force scan finds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/framework/sMain.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tests/support/GameMainFixture.h"

namespace {

using kxtree::Collector;

// The tree, the shapes and what each shape must find; read-only once built.
struct Scene {
  cDynamicBVHCollision tree;
  std::vector<KxAABB> boxes;
  std::vector<std::unique_ptr<KxGeometry>> shapes;
  std::vector<std::vector<u32>> expected;

  Scene() {
    kxtree::Random r(2024);
    boxes.resize(3000);
    for (u32 i = 0; i < boxes.size(); ++i) tree.insert(boxes[i] = r.box(80, 6), kxtree::userOf(i));
    const std::vector<bool> live(boxes.size(), true);
    for (u32 k = 0; k < 3; ++k)
      for (auto& s : kxtree::queryShapes(r, 80)) shapes.push_back(std::move(s));
    for (const auto& s : shapes) expected.push_back(kxtree::bruteForce(*s, boxes, live));
  }
};

// What every querying thread reports.
struct Queries : KxObject {
  const Scene* scene = nullptr;
  std::atomic<u32> slotSeen[cDynamicBVHCollision::kThreadSlots] = {};
  std::atomic<u32> wrong{0};
  std::atomic<u32> walks{0};
  // The two delay jobs wait for each other, so that each delay-job thread takes one.
  std::atomic<u32> delayArrived{0};

  void walkAll(u32 rounds) {
    slotSeen[sCollision::getThreadSlot()].fetch_add(1);
    for (u32 k = 0; k < rounds; ++k) {
      for (u32 q = 0; q < scene->shapes.size(); ++q) {
        Collector c;
        scene->tree.traverse(scene->shapes[q].get(), &c, &Collector::onLeaf, nullptr);
        if (c.sorted() != scene->expected[q]) wrong.fetch_add(1);
        walks.fetch_add(1);
      }
    }
  }
  void job(u32 rounds) { walkAll(rounds); }
  void delayJob(u32 rounds) {
    delayArrived.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (delayArrived.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    walkAll(rounds);
  }
};

class DynamicTreeMainThreadsTest : public kxtest::GameMainTest {};

TEST_F(DynamicTreeMainThreadsTest, EveryThreadOfTheMainSystemQueriesOneTreeAtOnce) {
  mpMain->setNextJobThreadNum(2);
  frame();  // the thread count is taken at the frame start
  ASSERT_EQ(mpMain->getJobThreadNum(), 2u);
  ASSERT_EQ(mpMain->getDelayJobThreadNum(), 2u);
  ASSERT_TRUE(cDynamicBVHCollision::hasTraverseStack());  // made with the collision system

  Scene scene;
  Queries queries;
  queries.scene = &scene;
  const bool forced = sMain::isJobShareForced();
  sMain::setJobShareForced(true);  // the worker takes jobs of every batch
  runGameFrame(mpMain, mpGame, kFrame30, [&] {
    sMain* main = mpMain;
    std::thread plain([&] { queries.walkAll(6); });
    const u64 a = main->addDelayJob(&queries, &Queries::delayJob, 6u);
    const u64 b = main->addDelayJob(&queries, &Queries::delayJob, 6u);
    for (u32 i = 0; i < 8; ++i) main->addJob(&queries, &Queries::job, 2u);
    main->runJob(2);
    queries.walkAll(2);
    main->waitDelayJob(a);
    main->waitDelayJob(b);
    plain.join();
  });
  sMain::setJobShareForced(forced);

  EXPECT_EQ(queries.wrong.load(), 0u);
  EXPECT_GT(queries.walks.load(), 0u);
  // Game thread 0, job worker 1, delay-job threads 2 and 3, the plain thread 4.
  for (u32 slot = 0; slot <= 4; ++slot) EXPECT_GT(queries.slotSeen[slot].load(), 0u) << slot;
  EXPECT_EQ(queries.slotSeen[5].load() + queries.slotSeen[6].load(), 0u);
  for (u32 slot = 0; slot < cDynamicBVHCollision::kThreadSlots; ++slot)
    EXPECT_EQ(cDynamicBVHCollision::getTraverseDepth(slot), 0u);
}

}  // namespace
