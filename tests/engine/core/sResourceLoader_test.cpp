// Background loading on the loader thread: request order, shared entries,
// releases while queued, waiting for a queued entry, shutdown, and requests
// from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/sResource.h"
#include "tests/support/KxResourceFixture.h"

namespace {

// Holds the loader inside the load of a resource whose data begins with "GATE".
struct Gate {
  // Guards the flags and the list below, which the test thread and the loading threads both use.
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  bool reached = false;
  std::vector<std::string> order;  // paths in the order they were loaded

  // The gate is one global for the whole program, so what an earlier test left in it has to be
  // cleared before the next one starts.
  void reset() {
    std::lock_guard<std::mutex> lock(mutex);
    open = reached = false;
    order.clear();
  }
  // The gate stays open until the next reset(), so later gate loads pass straight through and the
  // second call from TearDown changes nothing.
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
  // Returns once a load is stopped inside the hook. When that is the loader's, it takes nothing
  // more from the queue until release(), which makes the pending counts in the tests exact.
  void waitReached() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return reached; });
  }
};
Gate gGate;

// Runs on whichever thread loads the blob, be it the loader or a caller that loads for itself.
void gateHook(rTestBlob* r) {
  std::unique_lock<std::mutex> lock(gGate.mutex);
  gGate.order.push_back(r->getPath());
  // rfind from position 0 can match only at the start, so this is a prefix test on the path:
  // "gate" stops below, while "x" or "bad" returns here with its order already recorded.
  if (std::string(r->getPath()).rfind("gate", 0) != 0) return;
  gGate.reached = true;
  gGate.cv.notify_all();
  // The wait gives up the mutex while it sleeps. Otherwise release() could never open the gate,
  // and loads on other threads could not record their order.
  gGate.cv.wait(lock, [] { return gGate.open; });
}

// The bits are a mask and one match is enough. Gives up after 5000 sleeps of at least 1 ms, so a
// lost load ends in a failed check and not in a hang.
bool waitFor(const cResource* r, u32 bits) {
  for (int i = 0; i < 5000; ++i) {
    if (r->getState() & bits) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class sResourceLoader : public KxResourceFixture {
 protected:
  // Until the loader has taken and let go of everything queued.
  void waitIdle() {
    // Both conditions are needed: an entry the loader has taken no longer counts as pending,
    // though its load still runs.
    for (int i = 0; i < 5000 && (mpManager->getPendingCount() || mpManager->isLoaderBusy()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void SetUp() override {
    KxResourceFixture::SetUp();
    // The gate is shut before the hook goes in, and the hook is in before the test makes its first
    // request.
    gGate.reset();
    rTestBlob::sLoadHook = &gateHook;
  }
  void TearDown() override {
    gGate.release();  // never leave the loader held
    KxResourceFixture::TearDown();
  }
  rTestBlob* background(const char* path) { return request(path, sResource::REQUEST_BACKGROUND); }
};

TEST_F(sResourceLoader, LoadsInTheBackgroundInRequestOrder) {
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  std::vector<rTestBlob*> held;
  held.push_back(background("gate"));
  gGate.waitReached();
  // The names are in neither rising nor falling order, so only a queue that keeps the order of
  // requests passes.
  const char* names[] = {"c", "a", "d", "b"};
  for (const char* n : names) {
    ASSERT_TRUE(writeResource(std::string(n) + ".tbl", n));
    rTestBlob* r = background(n);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getState(), 0u);  // returns at once, not loaded yet
    EXPECT_TRUE(r->getAttr() & cResource::ATTR_BACKGROUND);
    held.push_back(r);
  }
  // The gate is not among the four, since the loader has already taken it off the queue.
  EXPECT_EQ(mpManager->getPendingCount(), 4u);
  gGate.release();
  for (rTestBlob* r : held) ASSERT_TRUE(waitFor(r, cResource::STATE_LOADED)) << r->getPath();
  // A loaded state does not yet say that the queue's reference has gone back, and the counts of 1
  // below depend on that.
  waitIdle();
  EXPECT_EQ(held[1]->data(), "c");
  {
    std::lock_guard<std::mutex> lock(gGate.mutex);
    EXPECT_EQ(gGate.order, (std::vector<std::string>{"gate", "c", "a", "d", "b"}));
  }
  for (rTestBlob* r : held) {
    EXPECT_EQ(r->getRefCount(), 1);  // the queue's reference went back
    r->release();
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceLoader, SameKeyTwiceIsQueuedOnce) {
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  ASSERT_TRUE(writeResource("x.tbl", "x"));
  rTestBlob* gate = background("gate");
  gGate.waitReached();
  rTestBlob* a = background("x");
  // Keys ignore case, so this request meets the entry made for "x".
  rTestBlob* b = background("X");
  EXPECT_EQ(a, b);
  EXPECT_EQ(mpManager->getPendingCount(), 1u);
  EXPECT_EQ(a->getRefCount(), 3);  // two requesters and the queue
  gGate.release();
  ASSERT_TRUE(waitFor(a, cResource::STATE_LOADED));
  // One load for the gate and one for x, although x was requested twice.
  EXPECT_EQ(rTestBlob::sLoads.load(), 2u);
  a->release();
  b->release();
  gate->release();
}

TEST_F(sResourceLoader, ReleasedWhileQueuedIsLoadedThenDeleted) {
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  ASSERT_TRUE(writeResource("x.tbl", "x"));
  rTestBlob* gate = background("gate");
  gGate.waitReached();
  // This drops the caller's only reference at once. The queue holds another, so the entry lives on
  // until the loader has loaded it and let go.
  background("x")->release();
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 0u);
  gGate.release();
  // Polls the counter and not the resource, because no reference is held here and the instance can
  // vanish as soon as the gate opens.
  for (int i = 0; i < 5000 && rTestBlob::sDestroyed.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 1u);
  EXPECT_EQ(rTestBlob::sLoads.load(), 2u);
  gate->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceLoader, FailedBackgroundLoadStaysUntilARequestReplacesIt) {
  ASSERT_TRUE(writeResource("bad.tbl", "FAIL"));
  rTestBlob* bad = background("bad");
  ASSERT_NE(bad, nullptr);
  ASSERT_TRUE(waitFor(bad, cResource::STATE_FAILED));
  // The failed entry stays in the table because the caller still holds it and reads the outcome
  // from its state.
  EXPECT_EQ(mpManager->getResourceCount(), 1u);
  ASSERT_TRUE(writeResource("bad.tbl", "fixed"));
  rTestBlob* good = background("bad");
  ASSERT_NE(good, nullptr);
  // bad is still held, so its memory cannot have been reused and the two addresses can be
  // compared.
  EXPECT_NE(good, bad);
  ASSERT_TRUE(waitFor(good, cResource::STATE_LOADED));
  EXPECT_EQ(good->data(), "fixed");
  // The replaced entry is released while its successor lives under the same key; the count of zero
  // at the end shows that both went.
  bad->release();
  good->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceLoader, LoadNowWaitsForAQueuedEntry) {
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  ASSERT_TRUE(writeResource("x.tbl", "x"));
  ASSERT_TRUE(writeResource("bad.tbl", "FAIL"));
  rTestBlob* gate = background("gate");
  gGate.waitReached();
  rTestBlob* queued = background("x");
  rTestBlob* queuedBad = background("bad");
  // The gate has to be opened from another thread, because the request for x below blocks this
  // one. The 20 ms make it likely that the request is already waiting by then; the results are the
  // same if it is not.
  std::thread opener([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gGate.release();
  });
  rTestBlob* now = request("x");  // waits for the loader, which is held
  EXPECT_EQ(now, queued);
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(now->isLoaded());
  EXPECT_EQ(now->data(), "x");
  // A null result carries no reference, so bad needs only the one release through queuedBad.
  EXPECT_EQ(request("bad"), nullptr);  // it failed in the background
  opener.join();
  now->release();
  queued->release();
  queuedBad->release();
  gate->release();
}

// A load-now request reads its file while another thread queues the same key
// for the loader: the entry the request then finds in the table is the queued
// one, and it is handed back only once the loader has loaded it.
struct Race {
  std::mutex mutex;
  std::condition_variable cv;
  // Set by the load-now thread when it is inside its own load.
  bool reading = false;
  // Set by the test thread once the background request for the same key has been made.
  bool queued = false;
};
Race gRace;
// Tells the two loads of "race" apart, since they share one path: only the requester thread sets
// this, and loads on the loader thread fall through to gateHook.
thread_local bool tLoadsNow = false;

void raceHook(rTestBlob* r) {
  if (!tLoadsNow) return gateHook(r);
  std::unique_lock<std::mutex> lock(gRace.mutex);
  gRace.reading = true;
  gRace.cv.notify_all();
  gRace.cv.wait(lock, [] { return gRace.queued; });
}

TEST_F(sResourceLoader, LoadNowMeetingAnEntryQueuedWhileItReadWaitsForIt) {
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  ASSERT_TRUE(writeResource("race.tbl", "race"));
  rTestBlob* gate = background("gate");
  gGate.waitReached();  // the loader is held, so the queued entry stays unloaded
  gRace.reading = gRace.queued = false;
  // Swapped in only now, when the loader already sits in gateHook and the requester has not
  // started, so no load sees the hook change under it.
  rTestBlob::sLoadHook = &raceHook;
  rTestBlob* now = nullptr;
  u32 stateAtReturn = 0;
  std::thread requester([&] {
    tLoadsNow = true;
    now = request("race");
    // The state is taken on the requesting thread as soon as the request returns. After the join
    // it would prove nothing, because the loader could have finished in between.
    if (now) stateAtReturn = now->getState();
  });
  {
    std::unique_lock<std::mutex> lock(gRace.mutex);
    gRace.cv.wait(lock, [] { return gRace.reading; });
  }
  // The requester is stopped in its load and has no entry in the table yet, so this request makes
  // and queues a new one.
  rTestBlob* queued = background("race");
  EXPECT_EQ(mpManager->getPendingCount(), 1u);
  {
    std::lock_guard<std::mutex> lock(gRace.mutex);
    gRace.queued = true;
    gRace.cv.notify_all();
  }
  // The request's own instance goes once it has found the queued entry.
  while (rTestBlob::sDestroyed.load() == 0) std::this_thread::yield();
  // The requester's own instance is gone by now, so it has met the queued entry while that was
  // still unloaded. An earlier release could let the loader finish first and leave the wait
  // untried.
  gGate.release();
  requester.join();
  ASSERT_NE(queued, nullptr);
  ASSERT_EQ(now, queued);
  ASSERT_TRUE(stateAtReturn & cResource::STATE_LOADED) << "state " << stateAtReturn;
  EXPECT_EQ(now->data(), "race");
  EXPECT_EQ(rTestBlob::sDestroyed.load(), 1u);
  now->release();
  queued->release();
  gate->release();
  waitIdle();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceLoader, ShutdownFailsQueuedRequestsWithoutReadingThem) {
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  rTestBlob* gate = background("gate");
  gGate.waitReached();
  std::vector<rTestBlob*> queued;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "q" + std::to_string(i);
    ASSERT_TRUE(writeResource(name + ".tbl", name));
    queued.push_back(background(name.c_str()));
  }
  // Shutdown needs its own thread because the gate must be opened after it has begun; isQuit()
  // tells when that is.
  std::thread stopper([this] { mpManager->shutdown(); });
  while (!mpManager->isQuit()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Opened any earlier, the loader could go on to q0, and more than one load would be counted.
  gGate.release();
  stopper.join();
  EXPECT_EQ(rTestBlob::sLoads.load(), 1u);  // only the one held when it began
  for (rTestBlob* r : queued) {
    EXPECT_TRUE(r->isFailed());
    EXPECT_FALSE(r->isLoaded());
    // Failed entries stay valid for their holders: the queue's reference has gone back and the
    // caller's is left.
    EXPECT_EQ(r->getRefCount(), 1);
    r->release();
  }
  EXPECT_EQ(background("q0"), nullptr);  // the loader is gone
  gate->release();
}

TEST_F(sResourceLoader, ThreadsLoadingTheSameAndOtherKeysAtOnce) {
  // gateHook takes one shared mutex in each load, which would partly line the threads up; without
  // it they meet freely.
  rTestBlob::sLoadHook = nullptr;
  constexpr int kThreads = 6, kFiles = 40;
  for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(writeResource("f" + std::to_string(i) + ".tbl", std::to_string(i)));
  std::vector<std::vector<rTestBlob*>> got(kThreads);
  std::vector<std::thread> threads;
  // Holds the threads back until all have been started, so that their requests overlap.
  std::atomic<bool> go{false};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kFiles; ++i) {
        // Each thread visits every file once, from a start 7 further on than the last: thread 2
        // begins at f14, reaches f39 at i = 25 and wraps to f0.
        const std::string name = "f" + std::to_string((i + t * 7) % kFiles);
        // The kind of request shifts with the thread too, so a file can be asked for both ways: f9
        // comes in the background from thread 1 (i = 2) and at once from thread 2 (i = 35).
        const u32 flags = (i + t) % 3 == 0 ? sResource::REQUEST_BACKGROUND : sResource::REQUEST_NOW;
        // Each thread appends only to its own list and the outer vector keeps its size, so no lock
        // is needed.
        got[t].push_back(request(name.c_str(), flags));
      }
    });
  go = true;
  for (auto& t : threads) t.join();
  waitIdle();
  // Every thread holds the one resource of each key.
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    rTestBlob* one = request(name.c_str(), sResource::REQUEST_FIND);
    ASSERT_NE(one, nullptr) << name;
    ASSERT_TRUE(waitFor(one, cResource::STATE_LOADED)) << name;
    EXPECT_EQ(one->data(), std::to_string(i));
    // One reference for each of the six threads and one for the find request just made.
    EXPECT_EQ(one->getRefCount(), kThreads + 1);
    one->release();
  }
  for (auto& list : got)
    for (rTestBlob* r : list) {
      ASSERT_NE(r, nullptr);
      r->release();
    }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceLoader, AFullQueueLoadsOnTheCallingThread) {
  ASSERT_TRUE(writeResource("gate.tbl", "g"));
  rTestBlob* gate = background("gate");
  gGate.waitReached();
  std::vector<rTestBlob*> held;
  // With the loader held nothing leaves the queue, so the first QUEUE_MAX requests fill it and the
  // last three find no room.
  for (u32 i = 0; i < sResource::QUEUE_MAX + 3; ++i) {
    const std::string name = "b" + std::to_string(i);
    ASSERT_TRUE(writeResource(name + ".tbl", name));
    held.push_back(background(name.c_str()));
    ASSERT_NE(held.back(), nullptr);
  }
  EXPECT_EQ(mpManager->getPendingCount(), sResource::QUEUE_MAX);
  // Checked while the gate is still shut, so the loader cannot have loaded these three.
  for (u32 i = sResource::QUEUE_MAX; i < held.size(); ++i) EXPECT_TRUE(held[i]->isLoaded()) << i;
  gGate.release();
  for (rTestBlob* r : held) ASSERT_TRUE(waitFor(r, cResource::STATE_LOADED));
  waitIdle();
  for (rTestBlob* r : held) r->release();
  gate->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(sResourceLoader, RestoreRunsBesideRequestsOnOtherThreads) {
  rTestBlob::sLoadHook = nullptr;
  std::vector<rTestBlob*> natives;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "n" + std::to_string(i);
    ASSERT_TRUE(writeNative(name + ".tnb", name));
    natives.push_back(request(name.c_str(), sResource::REQUEST_NOW, &rTestNativeBlob::DTI));
    ASSERT_NE(natives.back(), nullptr);
  }
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(writeResource("p" + std::to_string(i) + ".tbl", "p"));
  std::atomic<bool> stop{false};
  // Each request is released straight away, so entries come and go in the table while
  // restoreUnloaded() works on the other thread.
  std::thread requester([&] {
    for (int round = 0; !stop.load(); ++round) {
      const std::string name = "p" + std::to_string(round % 20);
      if (rTestBlob* r = request(name.c_str())) r->release();
    }
  });
  for (int round = 0; round < 20; ++round) {
    for (rTestBlob* n : natives) n->unload();
    mpManager->restoreUnloaded();
    for (rTestBlob* n : natives) ASSERT_FALSE(n->getState() & cResource::STATE_UNLOADED);
  }
  stop = true;
  requester.join();
  for (rTestBlob* n : natives) {
    // Twenty rounds of unloading and restoring must leave no extra reference behind.
    EXPECT_EQ(n->getRefCount(), 1);
    n->release();
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

}  // namespace
