// The cloud storage system over the folder store: the document format, the
// outcome mapping of its done-tests and the listing of conflict versions;
// and the cloud alerts' table, answers and version labels.
#include "platform/ios/sCloudStorage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include <string>
#include <ctime>

#include "engine/core/KxBytes.h"
#include "engine/core/KxTime.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSCloudViewController.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using Doc = sCloudStorage::cDocumentBuffer;

// Runs the cloud storage against a folder inside a test file root, so a document can be checked
// both through the API and as a file on disk. Tests set mStateKey, start an operation, poll its
// done-test and only then read mStatus.
class CloudStorageTest : public ::testing::Test {
 protected:
  // The order matters: the root setting is in place before create() and initialize(), and is
  // cleared only once the main queue has run. The controller is then fetched and drained before
  // isInitialized() is asserted. The device name is set last, and the tests later find it in
  // document headers.
  void SetUp() override {
    iOSCloudViewController::setRootSetting(mRoot.at("cloud").c_str());
    mCloud = sCloudStorage::create();
    mCloud->initialize();
    native::runMainQueue();
    iOSCloudViewController::setRootSetting(nullptr);
    mController = native::cloud::controller();
    ASSERT_NE(mController, nullptr);
    mController->drain();
    ASSERT_TRUE(mCloud->isInitialized());
    mController->setDeviceName("device A");
  }
  void TearDown() override { sCloudStorage::destroy(); }

  // Calls the condition up to 5000 times with a millisecond's sleep between tries, so an operation
  // that never finishes fails the test after roughly five seconds or more instead of hanging it.
  template <class F>
  bool poll(F done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // True only if the write finished in time and with status 0; the && keeps mStatus from being
  // read before the done-test has passed. The text goes in without its terminator, so "mine" makes
  // a document of 256 + 4 = 260 bytes. The key stays set afterwards, and later calls in the same
  // test use it.
  bool send(const char* text, s32 key = 0) {
    Doc doc(u32(std::strlen(text)), 0);
    doc.setPayload(text, u32(std::strlen(text)));
    mCloud->mStateKey = key;
    mCloud->write(&doc);
    return poll([&] { return mCloud->isWriteDone(); }) && mCloud->mStatus == 0;
  }

  KxTestFileRoot mRoot;
  sCloudStorage* mCloud = nullptr;
  // Obtained from the bridge and not deleted here; TearDown only destroys the storage.
  iOSCloudViewController* mController = nullptr;
};

TEST(CloudDocumentBuffer, PayloadsSitBehindTheHeaderAndTooLongOnesAreRefused) {
  Doc doc(100, 0x1234);
  // 256 header bytes plus room for 100 payload bytes. The constructor's second argument lands at
  // offset 4, and the payload's size at offset 8.
  ASSERT_EQ(doc.length(), 356u);
  EXPECT_EQ(kxRead32(doc.data() + 4), 0x1234u);
  u8 payload[101];
  std::memset(payload, 0x5a, sizeof payload);
  ASSERT_TRUE(doc.setPayload(payload, 100));
  EXPECT_EQ(kxRead32(doc.data() + 8), 100u);
  EXPECT_EQ(doc.data()[255], 0);
  EXPECT_EQ(doc.data()[256], 0x5a);
  EXPECT_EQ(doc.data()[355], 0x5a);

  // One byte over the capacity. The refusal also wipes the payload accepted before it, so a caller
  // that ignores the result is left with zeros, not the old bytes.
  EXPECT_FALSE(doc.setPayload(payload, 101));
  for (u32 i = 256; i < 356; ++i) ASSERT_EQ(doc.data()[i], 0) << i;
}

TEST_F(CloudStorageTest, AWrittenDocumentCarriesItsHeaderAndReadsBackWhole) {
  Doc doc(100, 0);
  u8 payload[100];
  for (u32 i = 0; i < 100; ++i) payload[i] = u8(i);
  doc.setPayload(payload, 100);
  // Taken before the write, so the save time stamped at offset 16 can't be smaller.
  const s64 before = KxTime::getCurrent().get();
  mCloud->mStateKey = 12;
  mCloud->write(&doc);
  ASSERT_TRUE(poll([&] { return mCloud->isWriteDone(); }));
  EXPECT_EQ(mCloud->mStatus, 0);
  const std::string stored = KxTestFileRoot::readFile(mRoot.at("cloud/slot12.mpd/core.data"));
  ASSERT_EQ(stored.size(), 356u);

  // Starts with no payload room at all: the read has to grow the buffer to the stored 356 bytes.
  Doc back(0, 0);
  mCloud->read(&back);
  ASSERT_TRUE(poll([&] { return mCloud->isReadDone(); }));
  EXPECT_EQ(mCloud->mStatus, 0);
  ASSERT_EQ(back.length(), 356u);
  EXPECT_EQ(back.statedPayload(), 100u);
  EXPECT_GE(s64(kxRead64(back.data() + 16)), before);
  EXPECT_STREQ(reinterpret_cast<const char*>(back.data() + 32), mController->modelName().c_str());
  EXPECT_STREQ(reinterpret_cast<const char*>(back.data() + 96), "device A");
  EXPECT_EQ(std::memcmp(back.data() + 256, payload, 100), 0);
  EXPECT_TRUE(mCloud->isReady(12));
}

TEST_F(CloudStorageTest, ReadingAKeyWithoutDocumentIsStatusTwoAtOnce) {
  Doc doc(0, 0);
  mCloud->mStateKey = 5;
  // Nothing has been written under key 5 in this root. The done-test is asked once, without
  // polling, because the answer must be there immediately.
  mCloud->read(&doc);
  EXPECT_TRUE(mCloud->isReadDone());
  EXPECT_EQ(mCloud->mStatus, sCloudStorage::STATUS_NO_DOCUMENT);
}

TEST_F(CloudStorageTest, PlatformOutcomesMapToTheStatus) {
  // Leaves a document under key 0, so the reads below meet the injected outcome and not the
  // missing-document status.
  ASSERT_TRUE(send("x"));
  struct Case {
    iOSCloudViewController::Kind kind;
    s32 outcome;
    s32 status;
  } cases[] = {
      {iOSCloudViewController::KIND_READ, 3, 7}, {iOSCloudViewController::KIND_READ, 4, 7},
      {iOSCloudViewController::KIND_READ, 6, 7}, {iOSCloudViewController::KIND_READ, 9, 5},
      // An outcome the store does not know is a failure, not the end of the process.
      {iOSCloudViewController::KIND_READ, 2, 7}, {iOSCloudViewController::KIND_READ, 42, 7},
      {iOSCloudViewController::KIND_WRITE, 5, 7}, {iOSCloudViewController::KIND_WRITE, 6, 7},
      {iOSCloudViewController::KIND_WRITE, 9, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.outcome);
    mController->failNext(c.kind, c.outcome);
    // A value no case expects, so a status left over from the previous case can't pass for this
    // one.
    mCloud->mStatus = -1;
    Doc doc(1, 0);
    if (c.kind == iOSCloudViewController::KIND_READ) {
      testing::internal::CaptureStderr();
      mCloud->read(&doc);
      ASSERT_TRUE(poll([&] { return mCloud->isReadDone(); }));
      const std::string printed = testing::internal::GetCapturedStderr();
      // Outcomes 2 and 42 give the same status 7 as the known failures 3, 4 and 6; only the
      // printed message tells them apart, so it must appear for those two and for no other read.
      EXPECT_EQ(printed.find("[sCloudStorage] Impossible status.") != std::string::npos,
                c.outcome == 2 || c.outcome == 42);
    } else {
      mCloud->write(&doc);
      ASSERT_TRUE(poll([&] { return mCloud->isWriteDone(); }));
    }
    EXPECT_EQ(mCloud->mStatus, c.status);
  }
}

TEST_F(CloudStorageTest, AConflictListsTheCurrentVersionThenTheConflictingOne) {
  ASSERT_TRUE(send("mine"));
  // A second controller on the same folder plays another device. It writes to slot00, the document
  // that send() stored under key 0, and that makes the conflict.
  iOSCloudViewController other(mRoot.at("cloud").c_str());
  other.drain();
  other.setDeviceName("device B");
  std::atomic<bool> written{false};
  // These are 300 raw bytes with no storage header, which is why the second version is listed with
  // length 300. The flag is atomic because the callback may run on another thread.
  other.write("slot00", iOSCloudViewController::Bytes(300, 7),
              [&](s32, iOSCloudViewController::Bytes&&) { written.store(true); });
  ASSERT_TRUE(poll([&] { return written.load(); }));

  sCloudStorage::VersionList list;
  mCloud->listVersions(&list);
  ASSERT_TRUE(poll([&] { return mCloud->isListDone(); }));
  EXPECT_EQ(mCloud->mStatus, 0);
  ASSERT_EQ(list.size(), 2u);
  // mHeader holds the whole document here, header and payload: 256 + 4 bytes for "mine".
  EXPECT_EQ(list[0]->mHeader.length(), 256u + 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(list[0]->mHeader.data() + 96), "device A");
  EXPECT_EQ(list[1]->mHeader.length(), 300u);

  mCloud->resolveConflict(list[1]);
  EXPECT_TRUE(mCloud->isResolveDone());
  EXPECT_EQ(mCloud->mStatus, 0);
  EXPECT_EQ(native::cloud::getConflictCount(0), 0u);
  // The caller owns the listed entries. They are freed only after resolveConflict(), which is
  // handed one of them.
  for (auto* e : list) delete e;
}

TEST(CloudAlerts, RowsShowTheirButtonsAndHeadlessAnswersComeFromTheQueue) {
  NativeAppCloudStorage* a = NativeAppCloudStorage::getInstance();
  // The instance is shared by the whole process, so answers queued by an earlier test would
  // otherwise be used here.
  a->clearAnswers();
  struct Case {
    s32 tag;
    u32 buttons;
  } cases[] = {{1, 1}, {2, 3}, {3, 2}, {4, 2}, {5, 1}, {9, 1}, {11, 2}};
  for (const Case& c : cases) {
    // Presses the last button of each alert: tag 2 has three buttons, so the answer is index 2.
    a->pushAnswer(c.buttons - 1);
    a->callAlertView(c.tag);
    EXPECT_FALSE(a->isViewActive());
    EXPECT_EQ(a->getSelectButtonIndex(), s32(c.buttons - 1));
    EXPECT_EQ(a->getAlertViewTag(), c.tag);
    auto shown = a->takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].buttons.size(), c.buttons) << c.tag;
  }
  EXPECT_EQ(NativeAppCloudStorage::kRows[2].other1, std::string("Send data"));
  EXPECT_EQ(NativeAppCloudStorage::kRows[2].other2, std::string("Receive data"));
  // Without an answer: the cancel button at once.
  a->callAlertView(2);
  EXPECT_EQ(a->getSelectButtonIndex(), 0);
  // Empties the record of shown alerts, since the next test expects to find exactly one.
  a->takeShown();
}

TEST(CloudAlerts, TheChoiceAlertReportsThePressedButtonsIndex) {
  NativeAppCloudStorage* a = NativeAppCloudStorage::getInstance();
  a->clearAnswers();
  const std::vector<std::string> buttons{"Cancel", "Send data", "Receive data"};
  for (s32 pressed : {1, 2, 0}) {
    SCOPED_TRACE(buttons[pressed]);
    a->pushAnswer(pressed);
    a->callAlertView(2);
    EXPECT_FALSE(a->isViewActive());
    EXPECT_EQ(a->getSelectButtonIndex(), pressed);
    auto shown = a->takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].buttons, buttons);
    EXPECT_EQ(shown[0].message, "Save data will be synchronized with iCloud while online.");
  }
}

TEST(CloudAlerts, ATagPastTheTableShowsNothingAndIsAnsweredAtOnce) {
  NativeAppCloudStorage* a = NativeAppCloudStorage::getInstance();
  a->clearAnswers();
  for (s32 tag : {12, 99, -1}) {
    SCOPED_TRACE(tag);
    // The queued answer 1 must not be reported: with no alert shown, the index is 0. It is cleared
    // at the end of each round so that it can't reach a later alert.
    a->pushAnswer(1);
    a->callAlertView(tag);
    // Left active, the caller would wait for ever.
    EXPECT_FALSE(a->isViewActive());
    EXPECT_EQ(a->getSelectButtonIndex(), 0);
    EXPECT_EQ(a->getAlertViewTag(), tag);
    EXPECT_TRUE(a->takeShown().empty());
    a->clearAnswers();
  }
  a->resetAlertViewTag();
  a->resetSelectButtonIndex();
  EXPECT_EQ(a->getAlertViewTag(), 0);
  EXPECT_EQ(a->getSelectButtonIndex(), NativeAppCloudStorage::NO_BUTTON);
}

// A header as the cloud storage writes it: the save time and the device name.
std::vector<u8> headerOf(const char* name, s64 time) {
  std::vector<u8> header(256, 0);
  // The name field is 128 bytes long. Copying at most 127 into the zeroed header keeps a
  // terminator at its end.
  std::strncpy(reinterpret_cast<char*>(header.data() + 96), name, 127);
  kxWrite64(header.data() + 16, u64(time));
  return header;
}

// The local time zone for one test.
class FixedZone {
 public:
  // Copies the old value before setenv(), which may invalidate the pointer from getenv(). mHad
  // tells an unset variable from an empty one, and tzset() makes the C library take up the change.
  explicit FixedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) mOld = old;
    mHad = std::getenv("TZ") != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Restores the zone even when a failed ASSERT leaves the test early; otherwise later tests would
  // run in the wrong zone.
  ~FixedZone() {
    if (mHad) setenv("TZ", mOld.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool mHad = false;
  std::string mOld;
};

TEST(CloudAlerts, TheConflictAlertLabelsTheTwoVersionsInLocalTime) {
  // POSIX zone strings count westward, so "-9" means nine hours ahead of UTC.
  FixedZone zone("JST-9");
  // 2021-03-05 00:07:03 UTC is 09:07:03 in the zone nine hours ahead.
  const auto first = headerOf("Phone", 1614902823);
  // A day and an hour later, so both the date and the hour in the label change: 3-6 and 10:7:3.
  // Numbers are not padded with zeros.
  const auto second = headerOf("Tablet of Mia", 1614902823 + 86400 + 3600);
  const auto third = headerOf("Third", 0);
  std::vector<std::string> labels;
  for (const auto* h : {&first, &second, &third})
    labels.push_back(NativeAppCloudStorage::getFileLabel(h->data(), u32(h->size())));
  EXPECT_EQ(labels[0], "Phone 2021-3-5 9:7:3");
  EXPECT_EQ(labels[1], "Tablet of Mia 2021-3-6 10:7:3");

  NativeAppCloudStorage* a = NativeAppCloudStorage::getInstance();
  a->clearAnswers();
  // Index 0 is the cancel button, so 2 picks the second version.
  a->pushAnswer(2);
  a->callAlertViewConflict(labels);
  EXPECT_FALSE(a->isViewActive());
  EXPECT_EQ(a->getSelectButtonIndex(), 2);
  EXPECT_EQ(a->getAlertViewTag(), 10);
  auto shown = a->takeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "Save Data Conflict\r\nPlease choose the save data you want to keep.");
  // Only the two versions the player chooses between.
  EXPECT_EQ(shown[0].buttons,
            (std::vector<std::string>{"Ignore and Cancel", "Phone 2021-3-5 9:7:3", "Tablet of Mia 2021-3-6 10:7:3"}));
}

TEST(CloudAlerts, AVersionLabelIsTheDeviceAndItsLocalTime) {
  FixedZone zone("UTC0");
  // Nine hours after the first time in the test above, so UTC gives the same text here as the zone
  // ahead gave there.
  auto header = headerOf("Phone", 1614935223);
  EXPECT_EQ(NativeAppCloudStorage::getFileLabel(header.data(), 256), "Phone 2021-3-5 9:7:3");
  EXPECT_EQ(NativeAppCloudStorage::getFileLabel(header.data(), 255), "") << "shorter than a header";
  EXPECT_EQ(NativeAppCloudStorage::getFileLabel(nullptr, 256), "");
  // A name filling its field without an end is cut at the field.
  std::memset(header.data() + 96, 'n', 160);
  // The 160 bytes run from offset 96 to the header's end, but the label keeps only the field's
  // 128. The time at offset 16 is untouched.
  EXPECT_EQ(NativeAppCloudStorage::getFileLabel(header.data(), 256), std::string(128, 'n') + " 2021-3-5 9:7:3");
}

}  // namespace
