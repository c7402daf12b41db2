// The cloud storage's transfers against the end of their owners: a transfer
// held in flight on the store's worker while the systems that asked for it
// go, or while the game's cloud synchronisation gives it up for a newer one,
// never writes into memory that is gone or taken by another operation.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/sAppCloudStorage.h"
#include "platform/ios/NativeCloud.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSCloudViewController.h"
#include "platform/ios/sCloudStorage.h"
#include "tests/support/CloudStart.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Bytes = iOSCloudViewController::Bytes;

// A document as the game writes it: a 256-byte header stating the payload.
Bytes documentOf(const Bytes& payload) {
  Bytes doc(sCloudStorage::HEADER_SIZE, 0);
  for (u32 i = 0; i < 4; ++i) doc[sCloudStorage::OFFSET_LENGTH + i] = u8(payload.size() >> (8 * i));
  doc.insert(doc.end(), payload.begin(), payload.end());
  return doc;
}

void writeNow(iOSCloudViewController& store, const Bytes& doc) {
  bool written = false;
  store.write("slot00", doc, [&](s32 outcome, Bytes&&) { written = outcome == iOSCloudViewController::DONE; });
  store.drain();
  ASSERT_TRUE(written);
}

// The stage a receive is held at: its read, or the first version load of a
// document in conflict (the read runs, the load waits).
struct Held {
  const char* name;
  bool conflict;
  u32 jobsBefore;
  s32 state;
};
const Held kHeld[] = {{"read", false, 0, 202}, {"version load", true, 1, 301}};

// The game's cloud synchronisation over the cloud storage system, stepped by
// hand as the main system's frames step it.
class CloudTeardown : public ::testing::Test {
 protected:
  void SetUp() override {
    iOSCloudViewController::setRootSetting(mRoot.at("cloud").c_str());
    app = startApp();
    ASSERT_NE(app, nullptr);
    store = native::cloud::controller();
  }
  void TearDown() override {
    if (store) store->releaseWork();
    delete app;
    sCloudStorage::destroy();
    iOSCloudViewController::setRootSetting(nullptr);
  }

  // A new synchronisation system, its store initialised; null when it never is.
  static sAppCloudStorage* startApp() {
    auto* made = new sAppCloudStorage;
    made->setCloudStorage(sCloudStorage::create());
    made->startInit();
    for (u32 i = 0; i < 100 && !made->isIdle(); ++i) {
      native::runMainQueue();  // the controller is made on the main thread
      if (iOSCloudViewController* c = native::cloud::controller()) c->drain();
      made->update();
    }
    if (made->isIdle()) return made;
    delete made;
    return nullptr;
  }
  // Updates, each after the store's work that may run has run, until the state.
  bool updateUntil(s32 state, u32 limit = 50) {
    for (u32 i = 0; i < limit; ++i) {
      if (app->getState() == state) return true;
      store->drain();
      app->update();
    }
    return app->getState() == state;
  }
  // The document of slot 0, and with `conflict` another device's version of it.
  void lay(const Bytes& payload, bool conflict) {
    writeNow(*store, documentOf(payload));
    if (!conflict) return;
    iOSCloudViewController other(mRoot.at("cloud").c_str());
    other.drain();
    writeNow(other, documentOf(Bytes(7, 0xbb)));
    writeNow(*store, documentOf(Bytes(9, 0xcc)));
    ASSERT_EQ(store->conflictCount("slot00"), 1u);
  }
  // A receive held on the store's worker at the stage.
  void holdReceive(const Held& held) {
    store->holdWork(held.jobsBefore);
    app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE);
    ASSERT_TRUE(updateUntil(held.state));
  }

  KxTestFileRoot mRoot;
  sAppCloudStorage* app = nullptr;
  iOSCloudViewController* store = nullptr;
};

TEST_F(CloudTeardown, ATransferHeldInFlightWritesNothingIntoTheBuffersOfAnOwnerThatWent) {
  for (const Held& held : kHeld) {
    SCOPED_TRACE(held.name);
    lay(Bytes(40, 0x5a), held.conflict);
    holdReceive(held);
    // The document buffer and the version list go with their owner.
    delete app;
    app = nullptr;
    store->releaseWork();
    store->drain();
    if (held.conflict) store->keepVersion("slot00", 0);

    // What was dropped is not taken for the next system's receive.
    app = startApp();
    ASSERT_NE(app, nullptr);
    app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE);
    ASSERT_TRUE(updateUntil(sAppCloudStorage::STATE_IDLE));
    EXPECT_EQ(app->getResult(), sAppCloudStorage::RESULT_DONE);
  }
}

TEST_F(CloudTeardown, AReadGivenUpForANewerOneIsNotTakenForIt) {
  const Bytes payload(30, 0x42);
  lay(payload, false);
  // The first read fails when it runs; it is given up before it does, as the
  // start-up check restarts a system that is not idle.
  store->failNext(iOSCloudViewController::KIND_READ, iOSCloudViewController::OPEN_FAILED);
  holdReceive(kHeld[0]);
  app->startInit();
  ASSERT_TRUE(updateUntil(sAppCloudStorage::STATE_IDLE));
  app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE);
  ASSERT_TRUE(updateUntil(202));

  store->holdWork(1);  // the given-up read ends, the newer one waits
  store->drain();
  app->update();
  EXPECT_EQ(app->getState(), 202) << "the newer read is still in flight";

  store->releaseWork();
  ASSERT_TRUE(updateUntil(sAppCloudStorage::STATE_IDLE));
  EXPECT_EQ(app->getResult(), sAppCloudStorage::RESULT_DONE);
  EXPECT_EQ(Bytes(app->getBuffer(), app->getBuffer() + app->getDataLength()), payload);
}

TEST_F(CloudTeardown, ACreationStillQueuedWhenTheSystemEndsMakesNoController) {
  delete app;
  app = nullptr;
  sCloudStorage::destroy();
  ASSERT_EQ(native::cloud::controller(), nullptr);
  store = nullptr;

  sCloudStorage::create()->initialize();
  sCloudStorage::destroy();  // before the main thread ran its queue
  native::runMainQueue();
  EXPECT_EQ(native::cloud::controller(), nullptr);

  // The next system's own request still makes one.
  sCloudStorage::create()->initialize();
  native::runMainQueue();
  store = native::cloud::controller();
  ASSERT_NE(store, nullptr);
  store->drain();
  EXPECT_TRUE(sCloudStorage::get()->isInitialized());
}

// The main system's own teardown, as the shell ends the game.
class CloudTeardownRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    iOSCloudViewController::setRootSetting(mStore.at("cloud").c_str());
  }
  void TearDown() override {
    h.reset();
    iOSCloudViewController::setRootSetting(nullptr);
  }
  void start() {
    h = std::make_unique<ScenarioHarness>();
    app = kxtest::startIdleCloudStorage(*h);
    ASSERT_NE(app, nullptr);
    store = h->onGameValue([] { return native::cloud::controller(); });
    ASSERT_NE(store, nullptr);
  }
  s32 state() { return h->onGameValue([&] { return app->getState(); }); }

  KxTestFileRoot mStore;
  std::unique_ptr<ScenarioHarness> h;
  sAppCloudStorage* app = nullptr;
  iOSCloudViewController* store = nullptr;
};

TEST_F(CloudTeardownRoad, TheMainSystemEndsWithATransferHeldInFlight) {
  for (const Held& held : kHeld) {
    SCOPED_TRACE(held.name);
    start();
    writeNow(*store, documentOf(Bytes(20, 1)));
    if (held.conflict) {
      // Another device's write over this one's makes the conflict.
      iOSCloudViewController other(mStore.at("cloud").c_str());
      other.drain();
      writeNow(other, documentOf(Bytes(20, 2)));
    }
    store->holdWork(held.jobsBefore);
    h->onGame([&] { app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE); });
    for (u32 i = 0; i < 50 && state() != held.state; ++i) {
      store->drain();
      h->frame();
    }
    ASSERT_EQ(state(), held.state);
    // The held work still runs as the store ends, before the systems go.
    h.reset();
    EXPECT_EQ(native::cloud::controller(), nullptr);
  }
}

}  // namespace
