// The folder store: keys, versions and conflicts between two controllers
// over one root, the test hooks, and the bridge's results and done flags.
#include "platform/ios/iOSCloudViewController.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ios/NativeCloud.h"
#include "platform/ios/NativeMainQueue.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using Bytes = iOSCloudViewController::Bytes;

struct Outcome {
  std::atomic<bool> done{false};
  s32 result = -1;
  Bytes data;
};

iOSCloudViewController::Completion into(Outcome* o) {
  return [o](s32 r, Bytes&& d) {
    o->result = r;
    o->data = std::move(d);
    o->done.store(true, std::memory_order_release);
  };
}

void waitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag.load(std::memory_order_acquire); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

s32 writeNow(iOSCloudViewController& c, const std::string& key, const std::string& text) {
  Outcome o;
  c.write(key, Bytes(text.begin(), text.end()), into(&o));
  waitFor(o.done);
  return o.result;
}

std::pair<s32, std::string> readNow(iOSCloudViewController& c, const std::string& key) {
  Outcome o;
  c.read(key, into(&o));
  waitFor(o.done);
  return {o.result, std::string(o.data.begin(), o.data.end())};
}

std::string loadNow(iOSCloudViewController& c, const std::string& key, u32 index, s32* result) {
  Outcome o;
  c.loadVersion(key, index, into(&o));
  waitFor(o.done);
  *result = o.result;
  return std::string(o.data.begin(), o.data.end());
}

class CloudStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mCloud = mRoot.at("cloud");
    a = std::make_unique<iOSCloudViewController>(mCloud.c_str());
    b = std::make_unique<iOSCloudViewController>(mCloud.c_str());
    a->drain();
    b->drain();
  }
  KxTestFileRoot mRoot;
  std::string mCloud;
  std::unique_ptr<iOSCloudViewController> a, b;
};

TEST(CloudStoreKeys, SlotKeysHaveTwoDigitsAndTheRootIsASetting) {
  EXPECT_EQ(iOSCloudViewController::keyForSlot(0), "slot00");
  EXPECT_EQ(iOSCloudViewController::keyForSlot(3), "slot03");
  EXPECT_EQ(iOSCloudViewController::keyForSlot(12), "slot12");
  unsetenv("KX_CLOUD_ROOT");
  EXPECT_EQ(iOSCloudViewController::rootSetting(), "apps://CloudDocuments");
  setenv("KX_CLOUD_ROOT", "/tmp/elsewhere", 1);
  EXPECT_EQ(iOSCloudViewController::rootSetting(), "/tmp/elsewhere");
  unsetenv("KX_CLOUD_ROOT");
}

TEST_F(CloudStoreTest, AWriteIsTheFolderDocumentAndReadsBack) {
  EXPECT_TRUE(a->isInitialized());
  EXPECT_TRUE(a->isAvailable());
  EXPECT_TRUE(a->isQueryRunning());
  EXPECT_FALSE(a->fileExists("slot03"));
  EXPECT_EQ(a->documentState("slot03"), iOSCloudViewController::STATE_CLOSED);
  EXPECT_EQ(writeNow(*a, "slot03", "first"), iOSCloudViewController::DONE);
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot03.mpd/core.data"), "first");
  EXPECT_TRUE(a->fileExists("slot03"));
  EXPECT_EQ(a->documentState("slot03"), 0u);
  EXPECT_EQ(readNow(*a, "slot03"), std::make_pair(0, std::string("first")));
  // Its own later write is no conflict.
  EXPECT_EQ(writeNow(*a, "slot03", "second"), iOSCloudViewController::DONE);
  EXPECT_EQ(a->conflictCount("slot03"), 0u);
  EXPECT_EQ(readNow(*b, "slot03"), std::make_pair(0, std::string("second")));
}

TEST_F(CloudStoreTest, TwoDevicesWritingMakeAConflictUntilOneVersionIsKept) {
  ASSERT_EQ(writeNow(*a, "slot00", "from A"), 0);
  // B never read A's version: its write becomes a conflict version.
  ASSERT_EQ(writeNow(*b, "slot00", "from B"), 0);
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot00.mpd/core.data"), "from A");
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot00.mpd/conflict-1.data"), "from B");
  EXPECT_EQ(b->conflictCount("slot00"), 1u);
  EXPECT_TRUE(b->documentState("slot00") & iOSCloudViewController::STATE_IN_CONFLICT);
  EXPECT_EQ(readNow(*a, "slot00").first, iOSCloudViewController::IN_CONFLICT);
  EXPECT_EQ(readNow(*b, "slot00").first, iOSCloudViewController::IN_CONFLICT);

  s32 result = -1;
  EXPECT_EQ(loadNow(*b, "slot00", 0, &result), "from A");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(loadNow(*b, "slot00", 1, &result), "from B");
  EXPECT_EQ(result, 0);
  loadNow(*b, "slot00", 2, &result);
  EXPECT_EQ(result, iOSCloudViewController::OPEN_FAILED);

  EXPECT_FALSE(b->keepVersion("slot00", 2));
  EXPECT_TRUE(b->keepVersion("slot00", 1));
  EXPECT_EQ(b->documentState("slot00") & iOSCloudViewController::STATE_IN_CONFLICT, 0u);
  EXPECT_EQ(readNow(*a, "slot00"), std::make_pair(0, std::string("from B")));
  EXPECT_FALSE(std::filesystem::exists(mCloud + "/slot00.mpd/conflict-1.data"));
  // B kept the newest version, so its next write is no conflict.
  EXPECT_EQ(writeNow(*b, "slot00", "again B"), 0);
  EXPECT_EQ(b->conflictCount("slot00"), 0u);
}

TEST_F(CloudStoreTest, HooksFailTheNextOperationHoldATransferOrCloseTheStore) {
  ASSERT_EQ(writeNow(*a, "slot01", "data"), 0);
  struct Case {
    iOSCloudViewController::Kind kind;
    s32 outcome;
  } cases[] = {{iOSCloudViewController::KIND_READ, 3}, {iOSCloudViewController::KIND_READ, 4},
               {iOSCloudViewController::KIND_READ, 6}, {iOSCloudViewController::KIND_READ, 9},
               {iOSCloudViewController::KIND_WRITE, 5}, {iOSCloudViewController::KIND_WRITE, 6},
               {iOSCloudViewController::KIND_VERSION, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.outcome);
    a->failNext(c.kind, c.outcome);
    s32 result = -1;
    if (c.kind == iOSCloudViewController::KIND_READ) result = readNow(*a, "slot01").first;
    else if (c.kind == iOSCloudViewController::KIND_WRITE) result = writeNow(*a, "slot01", "lost");
    else loadNow(*a, "slot01", 0, &result);
    EXPECT_EQ(result, c.outcome);
    // Only the next one fails; the store was not touched.
    EXPECT_EQ(readNow(*a, "slot01"), std::make_pair(0, std::string("data")));
  }

  a->holdTransfer("slot01", 2);
  EXPECT_TRUE(a->documentState("slot01") & iOSCloudViewController::STATE_PROGRESS);
  EXPECT_TRUE(a->documentState("slot01") & iOSCloudViewController::STATE_PROGRESS);
  EXPECT_FALSE(a->documentState("slot01") & iOSCloudViewController::STATE_PROGRESS);

  a->setAvailable(false);
  EXPECT_FALSE(a->fileExists("slot01"));
  EXPECT_EQ(writeNow(*a, "slot01", "x"), iOSCloudViewController::WRITE_FAILED);
  EXPECT_EQ(readNow(*a, "slot01").first, iOSCloudViewController::OPEN_FAILED);
}

TEST_F(CloudStoreTest, NamesComeFromTheHost) {
  EXPECT_FALSE(a->deviceName().empty());
  EXPECT_EQ(a->modelName().rfind("Linux ", 0), 0u);
  a->setDeviceName("device A");
  EXPECT_EQ(a->deviceName(), "device A");
}

// Two processes (two devices' copies of the one cloud folder) writing one
// slot round after round: every write answered as done is kept, as the
// document's next version or as a conflict version, however the two
// interleave. Each writer is this program again, started on the same test.
constexpr const char* kWriterSetting = "KX_CLOUD_WRITER";
constexpr u32 kRounds = 150;

// In a writer: the rounds, then the count of writes answered as done in the
// file the setting names.
void writeRounds(const std::string& root, const std::string& out, const std::string& id) {
  iOSCloudViewController c(root.c_str());
  c.drain();
  u32 done = 0;
  for (u32 r = 0; r < kRounds; ++r) {
    readNow(c, "slot00");
    if (writeNow(c, "slot00", id + " " + std::to_string(r)) == iOSCloudViewController::DONE) ++done;
  }
  const std::string text = std::to_string(done);
  FILE* f = std::fopen(out.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

TEST(CloudStoreProcesses, TwoProcessesWritingOneSlotLoseNoWrite) {
  if (const char* setting = std::getenv(kWriterSetting)) {
    // "root|out|id" from the parent.
    const std::string s = setting;
    const size_t a = s.find('|'), b = s.find('|', a + 1);
    writeRounds(s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1));
    return;
  }
  KxTestFileRoot root;
  const std::string cloud = root.at("cloud");
  std::filesystem::create_directories(cloud);
  pid_t writers[2] = {};
  std::string outs[2];
  for (int i = 0; i < 2; ++i) {
    outs[i] = root.at("writer" + std::to_string(i));
    const std::string env = std::string(kWriterSetting) + "=" + cloud + "|" + outs[i] + "|" + std::to_string(i);
    std::vector<std::string> envs;
    // A shard's settings would leave the writer's test out of its run.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "GTEST_", 6) != 0) envs.emplace_back(*e);
    envs.push_back(env);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=CloudStoreProcesses.TwoProcessesWritingOneSlotLoseNoWrite";
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    ASSERT_EQ(posix_spawn(&writers[i], "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  }
  u32 done = 0;
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(writers[i], &status, 0), writers[i]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << i;
    done += u32(std::strtoul(KxTestFileRoot::readFile(outs[i]).c_str(), nullptr, 10));
  }
  EXPECT_EQ(done, 2 * kRounds) << "every write is answered as done";
  const std::string folder = cloud + "/slot00.mpd";
  const u64 version = std::strtoull(KxTestFileRoot::readFile(folder + "/version").c_str(), nullptr, 10);
  u32 conflicts = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("conflict-", 0) == 0) ++conflicts;
  EXPECT_EQ(version + conflicts, done) << "version " << version << ", " << conflicts << " conflict versions";
}

// The bridge, with a controller of the test's own.
class CloudBridgeTest : public CloudStoreTest {
 protected:
  void SetUp() override {
    CloudStoreTest::SetUp();
    setenv("KX_CLOUD_ROOT", mCloud.c_str(), 1);
    native::cloud::init();
    native::runMainQueue();
    unsetenv("KX_CLOUD_ROOT");
    c = native::cloud::controller();
    ASSERT_NE(c, nullptr);
    c->drain();
  }
  void TearDown() override {
    native::cloud::term();
    native::cloud::freeBuffer(&mBuffer);
  }
  template <class F>
  void waitDone(F done) {
    for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done());
  }
  iOSCloudViewController* c = nullptr;
  native::cloud::Buffer mBuffer;
};

TEST_F(CloudBridgeTest, ReadsReportTheirResultBehindTheDoneFlag) {
  EXPECT_TRUE(native::cloud::isInitialized());
  EXPECT_TRUE(native::cloud::isAvailable());
  // No document: result 8 at once, without the worker.
  native::cloud::read(12, &mBuffer);
  EXPECT_TRUE(native::cloud::isReadDone());
  EXPECT_EQ(native::cloud::getResult(), 8);

  native::cloud::Buffer doc;
  ASSERT_TRUE(native::cloud::resizeBuffer(&doc, 5));
  std::memcpy(doc.data, "bytes", 5);
  native::cloud::write(12, &doc);
  waitDone(native::cloud::isWriteDone);
  EXPECT_EQ(native::cloud::getResult(), 0);
  native::cloud::freeBuffer(&doc);

  native::cloud::read(12, &mBuffer);
  waitDone(native::cloud::isReadDone);
  EXPECT_EQ(native::cloud::getResult(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mBuffer.data), mBuffer.length), "bytes");

  // A conflict leaves the buffer as it was.
  ASSERT_EQ(writeNow(*b, "slot12", "other"), 0);
  native::cloud::read(12, &mBuffer);
  waitDone(native::cloud::isReadDone);
  EXPECT_EQ(native::cloud::getResult(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mBuffer.data), mBuffer.length), "bytes");
  EXPECT_EQ(native::cloud::getConflictCount(12), 1u);

  // A longer buffer keeps zeros behind the version's data; a shorter one grows.
  native::cloud::VersionRecord record;
  native::cloud::Buffer version;
  ASSERT_TRUE(native::cloud::resizeBuffer(&version, 8));
  std::memset(version.data, 0xee, 8);
  native::cloud::loadConflictVersion(12, 0, &record, &version);
  waitDone(native::cloud::isVersionDone);
  EXPECT_EQ(native::cloud::getResult(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(version.data), 8), std::string("other\0\0\0", 8));
  native::cloud::resizeBuffer(&version, 2);
  native::cloud::loadCurrentVersion(12, &record, &version);
  waitDone(native::cloud::isVersionDone);
  EXPECT_EQ(version.length, 5u);
  native::cloud::freeBuffer(&version);

  native::cloud::resolveConflict(12, &record);
  EXPECT_EQ(native::cloud::getConflictCount(12), 0u);
}

TEST_F(CloudBridgeTest, TransferringIsTheProgressBit) {
  c->holdTransfer("slot00", 1);
  EXPECT_TRUE(native::cloud::isTransferring(0));
  EXPECT_FALSE(native::cloud::isTransferring(0));
}

}  // namespace
