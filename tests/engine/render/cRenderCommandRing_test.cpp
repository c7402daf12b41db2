/*
 * Checks the order, payload copies and ownership of a command ring, using an object that logs the
 * calls made on it. Producers push commands, the ring copies each payload, and a drain on the main
 * thread runs them against their object. A release command hands the object to the ring, which
 * deletes it when the command is drained or discarded. Objects without a release stay with the
 * test, which deletes them once no command refers to them.
 */
#include "engine/render/cRenderCommandRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "engine/render/cGLObject.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

// Identifies a command by who pushed it and by its place in that producer's order.
struct Payload {
  u32 producer;
  u32 sequence;
};

// Records what the ring runs on it; no GL.
class RecordingObject : public cGLObject {
 public:
  RecordingObject() : cGLObject(GLOBJ_VERTEX_BUFFER, 2) {}
  void create(const void* payload) override { log('c', payload); }
  void update(const void* payload) override { log('u', payload); }
  // Has no payload, so the log gets the filler entry.
  void deleteGL() override { log('d', nullptr); }
  void releasePayload(void* payload) override { log('p', payload); }
  void restore() override {}
  ~RecordingObject() override {
    // The counter lives outside the object, so a test can still read it after the ring has deleted
    // the object.
    if (deleted) deleted->fetch_add(1);
  }

  // Takes no lock: the vectors are touched by the draining thread alone, and a test reads them
  // between drains.
  void log(char what, const void* payload) {
    events.push_back(what);
    // Copies the value at once, since the pointer need not stay valid after the call. A null
    // payload is stored as ~0u in both fields, which no test pushes.
    payloads.push_back(payload ? *static_cast<const Payload*>(payload) : Payload{~0u, ~0u});
    if (onCreate && what == 'c') onCreate();
  }

  std::vector<char> events;
  std::vector<Payload> payloads;
  std::atomic<int>* deleted = nullptr;
  std::function<void()> onCreate;
};

TEST(cRenderCommandRing, CopiesPayloadsAtPushAndRunsInOrder) {
  cRenderCommandRing ring;
  auto* object = new RecordingObject;
  std::atomic<int> deleted{0};
  object->deleted = &deleted;
  // The object is counted before any command names it, so the count follows live objects and not
  // pushes.
  EXPECT_EQ(ring.getObjectCount(), 1u);

  Payload p{7, 1};
  ring.push(RENDER_COMMAND_CREATE, object, p);
  p.sequence = 2;  // the producer may reuse its record at once
  ring.push(RENDER_COMMAND_UPDATE, object, p);
  ring.push(RENDER_COMMAND_UPDATE, object);  // no payload
  EXPECT_EQ(ring.getPendingCount(), 3u);
  EXPECT_TRUE(object->events.empty());

  ring.drain();
  EXPECT_EQ(ring.getPendingCount(), 0u);
  ASSERT_EQ(object->events, (std::vector<char>{'c', 'u', 'u'}));
  EXPECT_EQ(object->payloads[0].sequence, 1u);
  EXPECT_EQ(object->payloads[1].sequence, 2u);
  EXPECT_EQ(object->payloads[2].sequence, ~0u);

  // The object is gone after this drain, so only the outside counter may be checked from here on.
  ring.push(RENDER_COMMAND_RELEASE, object);
  ring.drain();
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_EQ(ring.getObjectCount(), 0u);
}

TEST(cRenderCommandRing, CommandsPushedWhileDrainingRunInTheSameDrain) {
  cRenderCommandRing ring;
  auto* first = new RecordingObject;
  auto* second = new RecordingObject;
  // Runs in the middle of the drain, so the drain has to notice commands that arrive after it
  // began.
  first->onCreate = [&] { ring.push(RENDER_COMMAND_CREATE, second, Payload{1, 9}); };
  ring.push(RENDER_COMMAND_CREATE, first, Payload{1, 1});
  ring.drain();
  ASSERT_EQ(second->events, (std::vector<char>{'c'}));
  EXPECT_EQ(second->payloads[0].sequence, 9u);
  delete first;
  delete second;
}

TEST(cRenderCommandRing, TheMainThreadDrainsAFullRingItself) {
  cRenderCommandRing ring;
  auto* object = new RecordingObject;
  // 1023 commands are the most the ring holds without draining.
  for (u32 i = 0; i < 1023; ++i) ring.push(RENDER_COMMAND_UPDATE, object, Payload{0, i});
  EXPECT_EQ(ring.getPendingCount(), 1023u);
  EXPECT_TRUE(object->events.empty());
  // The main thread is the one that drains, so waiting for space would block it for good. It runs
  // the 1023 older commands first and then queues this one, which leaves one pending and keeps the
  // order.
  ring.push(RENDER_COMMAND_UPDATE, object, Payload{0, 1023});
  EXPECT_EQ(ring.getFullWaitCount(), 1u);
  EXPECT_EQ(object->events.size(), 1023u);
  EXPECT_EQ(ring.getPendingCount(), 1u);
  ring.drain();
  ASSERT_EQ(object->payloads.size(), 1024u);
  for (u32 i = 0; i < 1024; ++i) EXPECT_EQ(object->payloads[i].sequence, i);
  delete object;
}

TEST(cRenderCommandRing, DiscardFreesPayloadsWithoutGL) {
  cRenderCommandRing ring;
  auto* kept = new RecordingObject;
  auto* released = new RecordingObject;
  std::atomic<int> deleted{0};
  released->deleted = &deleted;
  ring.push(RENDER_COMMAND_CREATE, kept, Payload{0, 1});
  ring.push(RENDER_COMMAND_UPDATE, kept, Payload{0, 2});
  ring.push(RENDER_COMMAND_RELEASE, released);
  ring.discard();
  EXPECT_EQ(ring.getPendingCount(), 0u);
  // Each payload is released once, with no create or update run. The discarded release still
  // deletes its object, as the counter shows.
  ASSERT_EQ(kept->events, (std::vector<char>{'p', 'p'}));
  EXPECT_EQ(kept->payloads[1].sequence, 2u);
  EXPECT_EQ(deleted.load(), 1);
  delete kept;
}

// Several producers that are no job-pool threads: each keeps its own order,
// every command runs exactly once, and a full ring makes them wait.
TEST(cRenderCommandRing, ManyProducersKeepTheirOrder) {
  cRenderCommandRing ring;
  // 12000 commands against 1023 usable places, so the producers depend on the main thread making
  // room.
  constexpr u32 kProducers = 4, kEach = 3000;
  auto* object = new RecordingObject;
  std::atomic<u32> finished{0};
  std::vector<std::thread> producers;
  // Each thread gets its own copy of t, because the loop goes on changing the variable while the
  // threads run.
  for (u32 t = 0; t < kProducers; ++t)
    producers.emplace_back([&, t] {
      for (u32 i = 0; i < kEach; ++i) ring.push(RENDER_COMMAND_UPDATE, object, Payload{t, i});
      finished.fetch_add(1);
    });
  // Let the producers fill the ring before the first drain, so that they wait.
  while (ring.getPendingCount() < cRenderCommandRing::SLOT_COUNT - 1) std::this_thread::yield();
  // Drains while the producers are still pushing; joining first would hang, as a producer waiting
  // on a full ring could not finish.
  while (finished.load() < kProducers) {
    ring.drain();
    std::this_thread::yield();
  }
  for (auto& p : producers) p.join();
  // Picks up commands pushed after the last drain in the loop.
  ring.drain();
  ASSERT_EQ(object->payloads.size(), size_t(kProducers * kEach));
  // Holds the next sequence expected from each producer. Producers may interleave freely, but a
  // lost, repeated or reordered command breaks the match.
  std::vector<u32> next(kProducers, 0);
  for (const Payload& p : object->payloads) {
    ASSERT_LT(p.producer, kProducers);
    ASSERT_EQ(p.sequence, next[p.producer]) << "producer " << p.producer;
    ++next[p.producer];
  }
  EXPECT_GT(ring.getFullWaitCount(), 0u);
  delete object;
}

}  // namespace
