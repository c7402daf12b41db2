// The game's cloud synchronisation end to end in the real main system,
// headless and frame by frame, over a folder store in a temporary root that
// two runs (two devices, two user roots) share: the exported package sent and
// received elsewhere, every failure, the result alerts, a conflict settled by
// the player, the choose dialog and a transfer that is still in progress.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "platform/ios/NativeCloud.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSCloudViewController.h"
#include "tests/support/CloudStart.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Bytes = std::vector<u8>;

// Runs the game through a harness as one device after another, all over the same store folder. A
// test starts a device, asks the cloud system for a send, a receive or a dialog, steps frames
// until that system is idle, and only then reads the result and buffer. Starting another device
// ends the previous run and replaces both `h` and `app`, so pointers taken from the earlier run
// must not be kept. The store folder belongs to the fixture and lasts through these restarts,
// which is how one device finds what another sent.
class CloudSyncRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here still runs TearDown, which therefore has to cope with `h` being null.
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    iOSCloudViewController::setRootSetting(mStore.at("cloud").c_str());
    // The alert object is a singleton shared by the tests, so an answer left queued by one would
    // be taken by the next.
    alerts()->clearAnswers();
  }
  void TearDown() override {
    // The game ends first, while the store's root setting still stands.
    h.reset();
    iOSCloudViewController::setRootSetting(nullptr);
    alerts()->clearAnswers();
  }
  static NativeAppCloudStorage* alerts() { return NativeAppCloudStorage::getInstance(); }

  // A run of the game as device `name`, its cloud storage initialised.
  void startDevice(const char* name) {
    // Needed although the next line assigns `h`: the assignment alone would build the new harness
    // while the old one was still running.
    h.reset();
    h = std::make_unique<ScenarioHarness>();
    app = kxtest::startIdleCloudStorage(*h);
    ASSERT_NE(app, nullptr);
    h->onGame([&] { native::cloud::controller()->setDeviceName(name); });
  }
  iOSCloudViewController* controller() {
    iOSCloudViewController* c = nullptr;
    h->onGame([&] { c = native::cloud::controller(); });
    return c;
  }
  // Frames until the system is idle again.
  // The store works beside the frames; each frame first lets its queued work
  // run, as a device's frame of 33 ms would, so a slow machine needs no more frames.
  bool settle(u32 limit = 120) {
    // A frame runs before the state is looked at, so even a request that ends at once takes one.
    // Reaching the limit returns false, which the callers turn into a test failure.
    for (u32 i = 0; i < limit; ++i) {
      controller()->drain();
      h->frame();
      if (h->onGameValue([&] { return app->getState() == sAppCloudStorage::STATE_IDLE; })) return true;
    }
    return false;
  }
  s32 send(const Bytes& data) {
    // `data` stays alive for the whole transfer, because this method returns only after settle
    // has.
    h->onGame([&] { app->requestSend(0, data.data(), u32(data.size())); });
    EXPECT_TRUE(settle());
    s32 r = -1;
    h->onGame([&] { r = app->getResult(); });
    return r;
  }
  s32 receive(Bytes* got = nullptr) {
    h->onGame([&] { app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE); });
    EXPECT_TRUE(settle());
    s32 r = -1;
    h->onGame([&] {
      r = app->getResult();
      // Copied whatever the result was, so that a test can also look at what a failed receive left
      // in the buffer.
      if (got) got->assign(app->getBuffer(), app->getBuffer() + app->getDataLength());
    });
    return r;
  }
  Bytes exported() {
    Bytes out;
    h->onGame([&] {
      KxMemoryStream s(4096, KxMemoryStream::OWNED, nullptr);
      // A refused export leaves `out` empty, which the tests read as there being no save files.
      if (!sAppSaveData::get()->exportFiles(&s)) return;
      const u8* b = static_cast<const u8*>(s.getBuffer());
      // The stream's position after the export is the length of the package; the bytes are copied
      // out before the stream goes.
      out.assign(b, b + s.getPosition());
    });
    return out;
  }
  std::vector<s32> shownTags() {
    std::vector<s32> tags;
    // Taking the list also empties it: later checks expect just the alerts shown since the last
    // call.
    for (const auto& s : alerts()->takeShown()) tags.push_back(s.tag);
    return tags;
  }

  KxTestFileRoot mStore;
  std::unique_ptr<ScenarioHarness> h;
  sAppCloudStorage* app = nullptr;
};

TEST_F(CloudSyncRoad, TheExportedPackageSentIsReceivedAndImportedOnAnotherDevice) {
  startDevice("device A");
  h->onGame([] {
    sAppSaveData* save = sAppSaveData::get();
    // Puts save files on device A so that there is something to export; a fresh user root exports
    // nothing, as device B shows below.
    ASSERT_EQ(save->save(0, 1, 0), 0u);
    save->commitSystemBlock();
    save->takeSnapshot();
    ASSERT_EQ(save->saveSnapshot(), 0u);
  });
  const Bytes package = exported();
  ASSERT_FALSE(package.empty());
  EXPECT_EQ(send(package), sAppCloudStorage::RESULT_DONE);
  EXPECT_TRUE(controller()->isQueryRunning()) << "updates resume after the transfer";
  // The stored document is a 256-byte header followed by the package unchanged.
  EXPECT_EQ(KxTestFileRoot::readFile(mStore.at("cloud/slot00.mpd/core.data")).size(), 256 + package.size());

  startDevice("device B");
  EXPECT_TRUE(exported().empty()) << "a new user root has no save files";
  Bytes got;
  EXPECT_EQ(receive(&got), sAppCloudStorage::RESULT_DONE);
  ASSERT_EQ(got, package);
  h->onGame([&] {
    KxMemoryStream in(got.data(), u32(got.size()), KxMemoryStream::READABLE);
    EXPECT_TRUE(sAppSaveData::get()->importFiles(&in));
  });
  // The same files again; only the package's own time of export differs.
  const Bytes again = exported();
  // The sizes must agree first, since std::equal below reads as many bytes from `package` as
  // `again` holds.
  ASSERT_EQ(again.size(), package.size());
  EXPECT_TRUE(std::equal(again.begin() + nSaveData::PACKAGE_TIME + 8, again.end(),
                         package.begin() + nSaveData::PACKAGE_TIME + 8));
}

TEST_F(CloudSyncRoad, AMissingDocumentIsNoDataAndEveryFailureFails) {
  startDevice("device A");
  EXPECT_EQ(receive(), sAppCloudStorage::RESULT_NO_DATA);
  // A document has to exist for the cases below, or a receive could end as no data for want of one
  // instead of by the failure set up for it.
  ASSERT_EQ(send(Bytes(10, 1)), sAppCloudStorage::RESULT_DONE);
  struct Case {
    iOSCloudViewController::Kind kind;
    s32 outcome;
  } cases[] = {{iOSCloudViewController::KIND_READ, 3},  {iOSCloudViewController::KIND_READ, 4},
               {iOSCloudViewController::KIND_READ, 6},  {iOSCloudViewController::KIND_READ, 9},
               {iOSCloudViewController::KIND_READ, 2},  {iOSCloudViewController::KIND_WRITE, 5},
               {iOSCloudViewController::KIND_WRITE, 6}, {iOSCloudViewController::KIND_WRITE, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.outcome);
    // Each failure is used up by the one transfer that follows, so no case leaks into the next.
    controller()->failNext(c.kind, c.outcome);
    const s32 r = c.kind == iOSCloudViewController::KIND_READ ? receive() : send(Bytes(10, 2));
    EXPECT_EQ(r, sAppCloudStorage::RESULT_FAILED);
    EXPECT_TRUE(controller()->isQueryRunning());
  }
  // An unavailable store ends the two directions differently: the send fails, while the receive
  // reports no data, just as for a missing document.
  controller()->setAvailable(false);
  EXPECT_EQ(send(Bytes(10, 3)), sAppCloudStorage::RESULT_FAILED);
  EXPECT_EQ(receive(), sAppCloudStorage::RESULT_NO_DATA);
}

// A close that fails but still ends with the document closed lost nothing:
// the send and the receive are done; one that left it open fails them.
TEST_F(CloudSyncRoad, AFailedCloseFailsTheTransferOnlyWhenTheDocumentStayedOpen) {
  startDevice("device A");
  struct Case {
    s32 how;
    s32 result;
  } cases[] = {{iOSCloudViewController::CLOSE_FAILS_CLOSED, sAppCloudStorage::RESULT_DONE},
               {iOSCloudViewController::CLOSE_FAILS_OPEN, sAppCloudStorage::RESULT_FAILED}};
  u8 fill = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case has its own fill, 1 and then 2, so the final receive proves that the bytes came
    // from this case's send and not from the one before.
    const Bytes data(20, fill++);
    controller()->failNextClose(c.how);
    EXPECT_EQ(send(data), c.result);
    // Set again because the first setting covered only the send's close. The last receive of the
    // case has none set and closes normally.
    controller()->failNextClose(c.how);
    Bytes got;
    EXPECT_EQ(receive(&got), c.result);
    if (c.result == sAppCloudStorage::RESULT_DONE) {
      EXPECT_EQ(got, data);
    }
    // The next transfer closes as usual; the failed one's bytes reached the store.
    EXPECT_EQ(receive(&got), sAppCloudStorage::RESULT_DONE);
    EXPECT_EQ(got, data);
  }
}

TEST_F(CloudSyncRoad, ADocumentWithoutPayloadOrWithAPayloadPastItsBytesFails) {
  startDevice("device A");
  // Writes slot 0's document straight to the store, past the game's own send, so that the stated
  // length and the real one can differ.
  auto put = [&](u32 stated, u32 bytes) {
    Bytes doc(256 + bytes, 0x11);
    // The length is little-endian at offset 8: 0x100001 is stored as 01 00 10 00. The rest of the
    // header stays 0x11 in every case, so only the lengths decide the result.
    for (u32 i = 0; i < 4; ++i) doc[8 + i] = u8(stated >> (8 * i));
    std::atomic<bool> done{false};
    controller()->write("slot00", doc, [&](s32, Bytes&&) { done.store(true); });
    // The callback holds `done` by reference, so it has to have run before this lambda returns.
    controller()->drain();
    ASSERT_TRUE(done.load());
  };
  // Stating 100 of 100 bytes is accepted; 0 states no payload and 101 is one past the end.
  // 0xFFFFFFFF plus the 256-byte header wraps to 255 in 32 bits, so a check on that sum would let
  // it through. The last case has all its bytes but is one over 1 MiB.
  struct Case {
    u32 stated, bytes;
    s32 result;
  } cases[] = {{100, 100, 0}, {0, 100, 2}, {101, 100, 2}, {0xFFFFFFFFu, 100, 2}, {0x100001, 0x100001, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stated << " " << c.bytes);
    put(c.stated, c.bytes);
    Bytes got;
    EXPECT_EQ(receive(&got), c.result);
    // A refused document must leave none of its 0x11 bytes behind, nor those of the accepted first
    // case.
    if (c.result == 0) EXPECT_EQ(got, Bytes(100, 0x11));
    else EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](u8 b) { return b == 0; }));
  }
}

TEST_F(CloudSyncRoad, TheResultAlertsShowAndEndIdle) {
  startDevice("device A");
  h->onGame([&] {
    KxPropertyList list;
    app->registerProperties(&list);
    for (const char* name : {"Status", "fileIndex", "SystemVersion", "mAppVersion", "isInitialized", "isAvailable",
                             "mStatus", "mStateKey"})
      EXPECT_NE(list.findProperty(name), nullptr) << name;
  });
  // Drops whatever was shown during the start, so that each case below sees its own alert alone.
  alerts()->takeShown();
  const std::pair<s32, s32> cases[] = {{104, 5}, {105, 7}, {203, 6}, {204, 8}, {205, 9}};
  for (auto [state, tag] : cases) {
    // Entering the state directly shows its alert without a transfer that ends that way.
    h->onGame([&] { app->setState(state); });
    EXPECT_TRUE(settle(10));
    EXPECT_EQ(shownTags(), std::vector<s32>{tag}) << state;
  }
}

TEST_F(CloudSyncRoad, BothDevicesSendAndTheSecondKeepsItsOwnVersion) {
  startDevice("device A");
  ASSERT_EQ(send(Bytes(50, 0xaa)), sAppCloudStorage::RESULT_DONE);
  // Device B sends without having received device A's document, and that makes the conflict. The
  // lengths, 50 and 60, and the fills tell the two versions apart.
  startDevice("device B");
  ASSERT_EQ(send(Bytes(60, 0xbb)), sAppCloudStorage::RESULT_DONE);
  alerts()->takeShown();

  // The second version of the conflict alert: device B's.
  alerts()->pushAnswer(2);
  std::vector<s32> states;
  h->onGame([&] { app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE); });
  h->runUntil(
      [&] {
        // Notes a state only when it changes, so the list does not depend on how many frames each
        // one lasts.
        if (states.empty() || states.back() != app->getState()) states.push_back(app->getState());
        return app->getState() == sAppCloudStorage::STATE_IDLE;
      },
      200);
  // The first read (201, 202) meets the conflict, 300 to 303 load the versions, ask the player and
  // settle it, and then the receive starts over from 200 and ends idle at 10.
  const std::vector<s32> expected{201, 202, 300, 301, 302, 303, 200, 201, 202, 10};
  EXPECT_EQ(states, expected);
  const auto shown = alerts()->takeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].tag, 10);
  // Button 0 cancels and the versions follow from 1, so the queued answer 2 is device B's.
  ASSERT_EQ(shown[0].buttons.size(), 3u);
  EXPECT_EQ(shown[0].buttons[0], "Ignore and Cancel");
  const auto labelled = [](const std::string& label, const char* device) {
    int y, mo, d, hh, mi, s;
    char rest = 0;
    // The trailing %c makes sscanf return 7 if anything follows the seconds, so 6 means that the
    // label ends there. The prefix is tested first, which keeps the pointer inside the label.
    const std::string prefix = std::string(device) + " ";
    return label.rfind(prefix, 0) == 0 &&
           std::sscanf(label.c_str() + prefix.size(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &hh, &mi, &s, &rest) == 6;
  };
  EXPECT_TRUE(labelled(shown[0].buttons[1], "device A")) << shown[0].buttons[1];
  EXPECT_TRUE(labelled(shown[0].buttons[2], "device B")) << shown[0].buttons[2];
  Bytes got;
  h->onGame([&] {
    EXPECT_EQ(app->getResult(), sAppCloudStorage::RESULT_DONE);
    got.assign(app->getBuffer(), app->getBuffer() + app->getDataLength());
  });
  EXPECT_EQ(got, Bytes(60, 0xbb));
}

TEST_F(CloudSyncRoad, AConflictButtonPastTheVersionsCancels) {
  startDevice("device A");
  ASSERT_EQ(send(Bytes(5, 1)), 0);
  startDevice("device B");
  ASSERT_EQ(send(Bytes(5, 2)), 0);
  // With two versions on buttons 1 and 2, 0 is the cancel button and 3 and 4 are past the last
  // version.
  for (s32 button : {0, 3, 4}) {
    SCOPED_TRACE(button);
    alerts()->pushAnswer(button);
    // The headless alert takes only the buttons it shows: answer past them by hand.
    h->onGame([&] { app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE); });
    // In state 302 the alert is waiting for its answer; the button has to be given then.
    h->runUntil([&] { return app->getState() == 302; }, 100);
    h->onGame([&] { alerts()->setAlertViewButtonDone(button); });
    EXPECT_TRUE(settle());
    h->onGame([&] { EXPECT_EQ(app->getResult(), sAppCloudStorage::RESULT_FAILED); });
    // Cancelling leaves the conflict unsettled, and the next button in the loop needs it there.
    EXPECT_EQ(controller()->conflictCount("slot00"), 1u);
  }
}

TEST_F(CloudSyncRoad, SendThenNoIsACancelWithoutTransfer) {
  startDevice("device A");
  alerts()->pushAnswer(1);  // "Send data"
  alerts()->pushAnswer(0);  // "No"
  h->onGame([&] { app->openChooseDialog(); });
  EXPECT_TRUE(settle(10));
  h->onGame([&] { EXPECT_EQ(app->getChoice(), sAppCloudStorage::CHOICE_CANCEL); });
  // The choice is asked first (tag 2) and its confirmation second (tag 3), the order in which the
  // answers were queued.
  EXPECT_EQ(shownTags(), (std::vector<s32>{2, 3}));
  EXPECT_FALSE(std::filesystem::exists(mStore.at("cloud/slot00.mpd")));

  alerts()->pushAnswer(2);  // "Receive data"
  alerts()->pushAnswer(1);  // "Yes"
  h->onGame([&] { app->openChooseDialog(); });
  EXPECT_TRUE(settle(10));
  // The dialog only records the choice; no transfer is waited for here.
  h->onGame([&] { EXPECT_EQ(app->getChoice(), sAppCloudStorage::CHOICE_RECEIVE); });
}

TEST_F(CloudSyncRoad, ATransferInProgressIsReadAfterFifteenSecondsAtAnyFrameRate) {
  startDevice("device A");
  ASSERT_EQ(send(Bytes(20, 7)), 0);
  // The wait is measured in time, not frames: 450 to 453 frames at 30 a second, 900 to 903 at 60.
  for (u32 rate : {30u, 60u}) {
    SCOPED_TRACE(rate);
    h->setFrameRate(rate);
    // The first frame at a new rate still measures the old one's interval.
    h->frame();
    // Lifted only after the receive has ended, so it is the time limit that moves the receive on
    // to its read.
    controller()->holdTransfer("slot00", 100000);
    h->onGame([&] { app->requestReceive(0, sAppCloudStorage::BUFFER_SIZE); });
    const u32 waited = h->runUntil([&] { return app->getState() == 202; }, 2000);
    // 15 seconds of frames and the frame that passes them.
    EXPECT_GE(waited, 15 * rate);
    EXPECT_LE(waited, 15 * rate + 3);
    EXPECT_TRUE(settle());
    h->onGame([&] { EXPECT_EQ(app->getResult(), sAppCloudStorage::RESULT_DONE); });
    controller()->holdTransfer("slot00", 0);
  }
  h->setFrameRate(30);
}

}  // namespace
