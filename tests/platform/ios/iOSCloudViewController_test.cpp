// The cloud document controller over its folder: availability with its
// alerts and user defaults, the query's gathering and updates, the documents
// by key with their results and busy entries, the leaving and returning of
// the application, bad packages, a read-only package, two controllers and
// two programs over one root, the test hooks, and the bridge's results and
// done flags. Every wait is the controller's drain, or a wait for its query.
#include "platform/ios/iOSCloudViewController.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ios/NativeCloud.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/NativeUserDefaults.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSWindow.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using Bytes = iOSCloudViewController::Bytes;
using Controller = std::unique_ptr<iOSCloudViewController>;

// Takes what one completion delivers. The result starts at -1, so a completion that never ran
// cannot pass for DONE, which is 0.
struct Outcome {
  std::atomic<bool> done{false};
  s32 result = -1;
  Bytes data;
};

// The callback keeps a bare pointer, so the Outcome must outlive it. The helpers below see to that
// by draining the controller before their local Outcome goes away.
iOSCloudViewController::Completion into(Outcome* o) {
  return [o](s32 r, Bytes&& d) {
    o->result = r;
    o->data = std::move(d);
    o->done.store(true, std::memory_order_release);
  };
}

// Writes the whole slot and waits: the drain runs the completion, so the result is final on
// return. Unlike writeData, this leaves the document closed.
s32 writeNow(iOSCloudViewController& c, const std::string& key, const std::string& text) {
  Outcome o;
  c.write(key, Bytes(text.begin(), text.end()), into(&o));
  c.drain();
  return o.result;
}

// Gives the result code and the text together, so that a test can compare both at once or look at
// the code alone.
std::pair<s32, std::string> readNow(iOSCloudViewController& c, const std::string& key) {
  Outcome o;
  c.read(key, into(&o));
  c.drain();
  return {o.result, std::string(o.data.begin(), o.data.end())};
}

// Index 0 is the current document and 1 onwards are its conflict versions. With "from A" stored
// and "from B" in conflict, 0 loads the first, 1 the second, and 2 ends in OPEN_FAILED.
std::string loadNow(iOSCloudViewController& c, const std::string& key, u32 index, s32* result) {
  Outcome o;
  c.loadVersion(key, index, into(&o));
  c.drain();
  *result = o.result;
  return std::string(o.data.begin(), o.data.end());
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A document operation's handler: how often it ran and with what.
struct Answer {
  // The count tells when the handler ran: 1 before any drain means the request ended inside the
  // call, 0 means that it was queued. It also shows a handler that ran twice.
  u32 calls = 0;
  bool success = false;
  // The handler points back at this object, so the Answer has to stay in place until the
  // controller is drained.
  iOSCloudViewController::Handler handler() {
    return [this](bool ok) {
      ++calls;
      success = ok;
    };
  }
};

// The alerts the controller shows, as the headless window's answer hook sees them.
std::vector<std::string>& shownAlerts() {
  // The list lives outside the fixture because the answer hook is a plain function and can capture
  // nothing. It outlasts a single test, which is why SetUp clears it.
  static std::vector<std::string> shown;
  return shown;
}
// Joins caption, message and first button with bars, the form in which the expected texts below
// are written.
s32 recordAlert(const iOSAlert& alert) {
  shownAlerts().push_back(std::string(alert.caption) + "|" + alert.message + "|" + alert.buttons[0].title);
  return 0;
}

// The first two give the reason why there is no store: an empty root, or a folder that cannot be
// made. The last two tell of a change against the previous check, gained or lost.
constexpr const char* kSignedOut = "データ同期|iCloudにサインインしていません|OK";
constexpr const char* kNoFolder = "データ同期|内部エラーが発生したため利用できません|OK";
constexpr const char* kGained = "データ同期|iCloudが有効になりました|OK";
constexpr const char* kLost = "データ同期|iCloudが無効になりました|OK";

class CloudControllerTest : public ::testing::Test {
 protected:
  // The cloud path is only named here; the folder comes into being when a test lays a package or a
  // controller opens it. The hook is set before any controller exists, because the very first
  // check can already show an alert.
  void SetUp() override {
    mCloud = mRoot.at("cloud");
    shownAlerts().clear();
    iOSWindow::setAlertAnswer(&recordAlert);
  }
  void TearDown() override { iOSWindow::setAlertAnswer(nullptr); }
  // A controller whose availability check and first gathering have run.
  static Controller make(const std::string& root) {
    // Without the drain the caller would get a controller that is still checking: not initialized
    // and with no entries gathered.
    auto c = std::make_unique<iOSCloudViewController>(root.c_str());
    c->drain();
    return c;
  }
  // Hands over the list and leaves an empty one, so each call sees just the alerts since the last.
  std::vector<std::string> takeAlerts() { return std::exchange(shownAlerts(), {}); }
  // A package as another program lays it.
  void lay(const std::string& key, const std::string& core) {
    // The key goes into the path as it is. Tests use that to lay badly named packages, and with
    // "../elsewhere/..." even one beside the cloud folder.
    ASSERT_TRUE(mRoot.write("cloud/" + key + ".mpd/core.data", core));
  }

  KxTestFileRoot mRoot;
  std::string mCloud;
};

TEST(CloudStoreKeys, SlotKeysHaveTwoDigitsAndTheRootIsASetting) {
  EXPECT_EQ(iOSCloudViewController::keyForSlot(0), "slot00");
  EXPECT_EQ(iOSCloudViewController::keyForSlot(3), "slot03");
  EXPECT_EQ(iOSCloudViewController::keyForSlot(12), "slot12");
  // The environment's own setting is read by the program runs, which start
  // with it; here other threads run, so nothing writes the environment.
  const char* env = std::getenv("KX_CLOUD_ROOT");
  // The expected default is worked out from the environment by the rule under test: a set and
  // non-empty variable wins, otherwise the apps path holds. So the test passes in either
  // surroundings.
  const std::string plain = env && env[0] ? env : "apps://CloudDocuments";
  EXPECT_EQ(iOSCloudViewController::rootSetting(), plain);
  iOSCloudViewController::setRootSetting("/tmp/elsewhere");
  EXPECT_EQ(iOSCloudViewController::rootSetting(), "/tmp/elsewhere");
  // An empty text and a null both drop the setting and bring the default back; neither becomes a
  // root itself.
  iOSCloudViewController::setRootSetting("");
  EXPECT_EQ(iOSCloudViewController::rootSetting(), plain);
  iOSCloudViewController::setRootSetting("/tmp/elsewhere");
  iOSCloudViewController::setRootSetting(nullptr);
  EXPECT_EQ(iOSCloudViewController::rootSetting(), plain);

  EXPECT_EQ(iOSCloudViewController::keyFromURL("/some/where/slot03.mpd"), "slot03");
  for (const char* name : {"slot00.mpd", "slot99.mpd"}) EXPECT_TRUE(iOSCloudViewController::isDocumentName(name));
  // One rule is broken by each name: too few digits, too many, letters for digits, a capital, a
  // longer extension, another stem.
  for (const char* name : {"slot1.mpd", "slot123.mpd", "slotab.mpd", "Slot01.mpd", "slot01.mpdx", "notes.mpd"})
    EXPECT_FALSE(iOSCloudViewController::isDocumentName(name)) << name;
}

TEST_F(CloudControllerTest, WithoutAContainerTheReasonIsToldOnceAndSurvivesARestart) {
  // An empty root stands for a user who is not signed in. The controller is built without make()
  // here, to look at it before its check has completed.
  auto c = std::make_unique<iOSCloudViewController>("");
  EXPECT_TRUE(c->isIndicatorAnimating()) << "until the check's completion ran on the main queue";
  EXPECT_FALSE(c->isInitialized());
  c->drain();
  EXPECT_FALSE(c->isIndicatorAnimating());
  EXPECT_TRUE(c->isInitialized());
  EXPECT_FALSE(c->isAvailable());
  EXPECT_FALSE(c->isQueryRunning());
  EXPECT_EQ(c->cloudRootURL(), "");
  EXPECT_EQ(c->cloudURLFromFileName("slot00"), "");
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kSignedOut});
  EXPECT_TRUE(iOSCloudViewController::isAlerted());
  EXPECT_FALSE(iOSCloudViewController::wasAvailable());

  // A restart of the controller, and of the program: the file keeps it.
  c.reset();
  // The controller is already gone at this point, so the flag is read from the preferences file
  // itself. The next controller finds it there and stays silent.
  EXPECT_NE(mRoot.read("Library/kw2/Preferences/UserDefaults").find("qxrt.cloud.isAlerted=1"), std::string::npos);
  c = make("");
  EXPECT_TRUE(takeAlerts().empty());

  // A write without a store fails at once and makes no entry.
  Answer write;
  // The count is checked without a drain: with no store the handler runs inside the call, before
  // writeData returns.
  c->writeData(bytesOf("x"), "slot00", write.handler());
  EXPECT_EQ(write.calls, 1u);
  EXPECT_FALSE(write.success);
  EXPECT_FALSE(c->fileExistsAt("slot00"));
}

// Runs through the changes in order: no folder gives the reason, then a folder gives "gained", the
// same folder again gives nothing, and losing it gives "lost" alone. The order matters, since each
// controller compares with what the one before it left in the user defaults.
TEST_F(CloudControllerTest, AvailabilityAlertsFollowWhatTheLastCheckFound) {
  // A root that cannot be made: a file stands where its parent would be.
  ASSERT_TRUE(mRoot.write("blocked", "x"));
  // The path leads through a regular file, so no folder can be created below it, whatever the
  // permissions are.
  auto c = make(mRoot.at("blocked/cloud"));
  EXPECT_FALSE(c->isAvailable());
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kNoFolder});

  // make() finishes before the assignment destroys the old controller, so for a moment two of them
  // exist; the stored availability is that of the newer check.
  c = make(mCloud);
  EXPECT_TRUE(c->isAvailable());
  EXPECT_TRUE(c->isQueryRunning());
  EXPECT_EQ(c->cloudRootURL(), mCloud);
  EXPECT_EQ(c->cloudURLFromFileName("slot03"), mCloud + "/slot03.mpd");
  // A key with a path in it gives no URL, so a document's name cannot lead out of the cloud
  // folder.
  EXPECT_EQ(c->cloudURLFromFileName("../slot03"), "") << "only a slot's key names a document";
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kGained});
  EXPECT_TRUE(iOSCloudViewController::wasAvailable());
  c = make(mCloud);
  EXPECT_TRUE(takeAlerts().empty());

  // Lost again: the loss is told, the reason no more.
  c = make("");
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kLost});
}

TEST_F(CloudControllerTest, TheQueryGathersTheSlotPackagesAndNothingElse) {
  lay("slot01", "one");
  lay("slot07", "seven");
  // Names and things other programs may leave in the folder.
  lay("notes", "x");
  lay("slot1", "x");
  lay("slot123", "x");
  // The name is that of a valid slot, but it belongs to a file. The gathering has to look at the
  // type as well.
  ASSERT_TRUE(mRoot.write("cloud/slot03.mpd", "a file, not a package"));
  lay("../elsewhere/slot02", "linked");
  // The target is a proper package with data; it is left out because the entry in the cloud folder
  // is a link.
  std::filesystem::create_directory_symlink(mRoot.at("elsewhere/slot02.mpd"), mCloud + "/slot02.mpd");

  auto c = make(mCloud);
  EXPECT_TRUE(c->isInitialized());
  EXPECT_GE(c->updateCount(), 1u);
  for (const char* key : {"slot01", "slot07"}) EXPECT_TRUE(c->fileExistsAt(key)) << key;
  for (const char* key : {"slot02", "slot03", "slot1", "slot123", "notes"}) EXPECT_FALSE(c->fileExistsAt(key)) << key;
  // The left-out link cannot be opened by its key either: without an entry the request ends before
  // anything is queued.
  Answer open;
  c->openDocument("slot02", open.handler());
  EXPECT_EQ(open.calls, 1u) << "no entry: at once";
  EXPECT_FALSE(open.success);

  // A package another program adds is an update of the query.
  const u32 before = c->updateCount();
  lay("slot05", "five");
  ASSERT_TRUE(c->waitForUpdates(before + 1, 10000));
  // The wait only tells that an update arrived. The drain lets the controller finish its work
  // before the entry is looked up.
  c->drain();
  EXPECT_TRUE(c->fileExistsAt("slot05"));
}

TEST_F(CloudControllerTest, DocumentOperationsCompleteWithTheirResults) {
  auto c = make(mCloud);
  // As the storage system does while it works on a slot.
  c->disableQueryUpdates();
  EXPECT_FALSE(c->isQueryRunning());
  Answer a;
  // Nothing is queued for a key without an entry, so the failure is there without a drain. The
  // state of such a key reads as closed.
  c->openDocument("slot03", a.handler());
  EXPECT_EQ(a.calls, 1u);
  EXPECT_FALSE(a.success) << "no entry";
  EXPECT_EQ(c->documentStateForKey("slot03"), iOSCloudViewController::STATE_CLOSED);

  // A new key is created.
  Answer create;
  // writeData on an unknown key makes the package and leaves the document open: the state is 0 and
  // its data can be taken without an open.
  c->writeData(bytesOf("first"), "slot03", create.handler());
  c->drain();
  EXPECT_EQ(create.calls, 1u);
  EXPECT_TRUE(create.success);
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot03.mpd/core.data"), "first");
  EXPECT_TRUE(c->fileExistsAt("slot03"));
  EXPECT_EQ(c->documentStateForKey("slot03"), 0u);
  Bytes data;
  ASSERT_TRUE(c->documentDataForKey("slot03", &data));
  EXPECT_EQ(data, bytesOf("first"));

  // The close runs on the main queue; closing a closed one succeeds once.
  for (int round = 0; round < 2; ++round) {
    Answer close;
    c->closeDocument("slot03", close.handler());
    EXPECT_EQ(close.calls, 0u);
    c->drain();
    EXPECT_EQ(close.calls, 1u);
    EXPECT_TRUE(close.success);
    EXPECT_EQ(c->documentStateForKey("slot03"), iOSCloudViewController::STATE_CLOSED);
    EXPECT_FALSE(c->documentDataForKey("slot03", &data));
  }

  Answer open;
  c->openDocument("slot03", open.handler());
  c->drain();
  EXPECT_TRUE(open.success);
  ASSERT_TRUE(c->documentDataForKey("slot03", &data));
  EXPECT_EQ(data, bytesOf("first"));

  Answer write;
  c->writeData(bytesOf("second"), "slot03", write.handler());
  c->drain();
  EXPECT_EQ(write.calls, 1u);
  EXPECT_TRUE(write.success);
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot03.mpd/core.data"), "second");
  // The creation was version 1 and this write is the second. Closing and opening in between did
  // not count.
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot03.mpd/version"), "2");

  Answer remove;
  // The document is still open from the write above; a remove needs no close before it.
  c->removeDocument("slot03", remove.handler());
  c->drain();
  EXPECT_TRUE(remove.success);
  EXPECT_FALSE(std::filesystem::exists(mCloud + "/slot03.mpd"));
  EXPECT_FALSE(c->fileExistsAt("slot03"));
  Answer gone;
  // The entry went with the package, so this close fails at once, unlike the close of a document
  // that exists and is merely closed.
  c->closeDocument("slot03", gone.handler());
  EXPECT_EQ(gone.calls, 1u);
  EXPECT_FALSE(gone.success);

  // A refresh of the key follows the folder.
  lay("slot04", "four");
  // The package is in the folder, but the query is off, so the controller does not know it until
  // the key is refreshed.
  EXPECT_FALSE(c->fileExistsAt("slot04"));
  c->refreshEntryForKey("slot04");
  EXPECT_TRUE(c->fileExistsAt("slot04"));
  std::filesystem::remove_all(mCloud + "/slot04.mpd");
  // The refresh works in the other direction too: with the folder gone the key reads as closed, as
  // a key without an entry does.
  c->refreshEntryForKey("slot04");
  EXPECT_EQ(c->documentStateForKey("slot04"), iOSCloudViewController::STATE_CLOSED);
  c->enableQueryUpdates();
  EXPECT_TRUE(c->isQueryRunning());
}

// The worker is held so that the first open stays unfinished and its entry busy. Each further
// document request must then fail inside its own call, before the worker is let go.
TEST_F(CloudControllerTest, ARequestOnABusyEntryFailsAtOnce) {
  lay("slot01", "data");
  auto c = make(mCloud);
  c->disableQueryUpdates();
  c->holdWork(0);
  Answer first;
  c->openDocument("slot01", first.handler());
  using Request = void (*)(iOSCloudViewController&, Answer&);
  // None of the lambdas captures anything, so they convert to plain function pointers. The write
  // carries other bytes, which would show in core.data at the end if it had got through.
  const Request requests[] = {
      [](iOSCloudViewController& c, Answer& a) { c.openDocument("slot01", a.handler()); },
      [](iOSCloudViewController& c, Answer& a) { c.closeDocument("slot01", a.handler()); },
      [](iOSCloudViewController& c, Answer& a) { c.removeDocument("slot01", a.handler()); },
      [](iOSCloudViewController& c, Answer& a) { c.writeData(bytesOf("new"), "slot01", a.handler()); },
  };
  for (Request request : requests) {
    Answer a;
    request(*c, a);
    EXPECT_EQ(a.calls, 1u);
    EXPECT_FALSE(a.success);
  }
  Outcome read;
  // read() is queued instead of being refused, even though the entry is busy when it is asked for.
  c->read("slot01", into(&read));
  // The hold is lifted before the drain, so that the waiting open and read can run at all.
  c->releaseWork();
  c->drain();
  EXPECT_TRUE(first.success);
  EXPECT_EQ(first.calls, 1u);
  // The whole-slot read queued behind the open found the entry idle again.
  EXPECT_EQ(read.result, iOSCloudViewController::DONE);
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot01.mpd/core.data"), "data");
}

TEST_F(CloudControllerTest, BadPackagesFailTheOpenOrHaveNoData) {
  // The two sizes stand on either side of the limit: MAX_DATA_SIZE bytes still open, one byte more
  // does not.
  const std::string big(iOSCloudViewController::MAX_DATA_SIZE + 1, 'b');
  const std::string whole(iOSCloudViewController::MAX_DATA_SIZE, 'w');
  ASSERT_TRUE(mRoot.makeFolder("cloud/slot01.mpd"));  // no core.data
  lay("slot02", big);
  lay("slot03", whole);
  lay("../elsewhere/target", "linked");
  ASSERT_TRUE(mRoot.makeFolder("cloud/slot04.mpd"));
  std::filesystem::create_symlink(mRoot.at("elsewhere/target.mpd/core.data"), mCloud + "/slot04.mpd/core.data");
  // A folder stands where the data file should be. It exists under the right name, but it cannot
  // be read as a file.
  ASSERT_TRUE(mRoot.makeFolder("cloud/slot05.mpd/core.data"));
  ASSERT_TRUE(mRoot.makeFolder("cloud/slot06.mpd"));
  // No program has the pipe open for writing, so a plain blocking open for reading would wait for
  // ever and hang the test.
  ASSERT_EQ(mkfifo((mCloud + "/slot06.mpd/core.data").c_str(), 0600), 0);
  struct Case {
    const char* key;
    bool opens;
    bool hasData;
    s32 read;
  } cases[] = {
      {"slot01", true, false, iOSCloudViewController::NO_DATA},
      {"slot02", false, false, iOSCloudViewController::OPEN_FAILED},
      {"slot03", true, true, iOSCloudViewController::DONE},
      {"slot04", false, false, iOSCloudViewController::OPEN_FAILED},  // a link is not followed
      {"slot05", false, false, iOSCloudViewController::OPEN_FAILED},
      {"slot06", false, false, iOSCloudViewController::OPEN_FAILED},  // and a pipe never waits
  };
  auto c = make(mCloud);
  c->disableQueryUpdates();
  // Each package is tried by open, data and close, and then by the whole-slot read. A package
  // without core.data opens but has no data, and read() reports that as NO_DATA. The close
  // succeeds even where the open failed.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    // Even the bad packages have an entry: the gathering goes by name and folder, and the contents
    // matter only at the open.
    ASSERT_TRUE(c->fileExistsAt(k.key));
    Answer open;
    c->openDocument(k.key, open.handler());
    c->drain();
    EXPECT_EQ(open.success, k.opens);
    Bytes data;
    EXPECT_EQ(c->documentDataForKey(k.key, &data), k.hasData);
    if (k.hasData) {
      EXPECT_EQ(data.size(), size_t(iOSCloudViewController::MAX_DATA_SIZE));
    }
    Answer close;
    c->closeDocument(k.key, close.handler());
    c->drain();
    EXPECT_TRUE(close.success);
    EXPECT_EQ(readNow(*c, k.key).first, k.read);
  }
  // Nor is more written than an open would take.
  Answer write;
  // The size is checked before anything is queued, so the handler has already run with a failure
  // when writeData returns.
  c->writeData(Bytes(big.begin(), big.end()), "slot01", write.handler());
  EXPECT_EQ(write.calls, 1u);
  EXPECT_FALSE(write.success);
  EXPECT_EQ(writeNow(*c, "slot01", big), iOSCloudViewController::WRITE_FAILED);
  // slot01 began without a core.data, so finding none now proves that neither write left even a
  // partial file.
  EXPECT_FALSE(std::filesystem::exists(mCloud + "/slot01.mpd/core.data"));
}

// Root passes over a folder's permissions. The test's thread gives up that
// right while it lives, and so do the threads it starts meanwhile (the
// controller's), as a player's program never has it.
class WithoutPermissionOverride {
 public:
  // The header's pid of 0 means the calling thread, and version 3 of the interface passes the sets
  // as two 32-bit halves, hence the arrays of two. If the query fails, mReduced stays false and
  // nothing is changed.
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &mHeader, mSaved) != 0) return;
    __user_cap_data_struct reduced[2] = {mSaved[0], mSaved[1]};
    // The three rights have the numbers 1, 2 and 3, so the mask takes bits 1 to 3 out of the first
    // half. Only the effective set shrinks; the permitted set stays whole, and this lets the
    // destructor raise the rights again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    mReduced = syscall(SYS_capset, &mHeader, reduced) == 0;
  }
  ~WithoutPermissionOverride() {
    // The saved sets are put back only if the reduction took effect. This must happen on the
    // thread that built the object, because the call changes the calling thread alone.
    if (mReduced) syscall(SYS_capset, &mHeader, mSaved);
  }

 private:
  __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct mSaved[2] = {};
  bool mReduced = false;
};

TEST_F(CloudControllerTest, AReadOnlyPackageKeepsItsDataAndAFailedRemoveLeavesTheEntryIdle) {
  lay("slot02", "old bytes");
  const std::string package = mCloud + "/slot02.mpd";
  {
    // Declared before the controller for two reasons: the controller's threads inherit the reduced
    // rights, and the controller is destroyed first, before the rights return.
    WithoutPermissionOverride plain;
    auto c = make(mCloud);
    c->disableQueryUpdates();
    // Without write permission on the package folder no file in it can be created, renamed or
    // removed, though its files can still be read. The owner may change the mode back without any
    // special right.
    ASSERT_EQ(chmod(package.c_str(), 0555), 0);

    Answer write;
    c->writeData(bytesOf("new bytes"), "slot02", write.handler());
    c->drain();
    EXPECT_EQ(write.calls, 1u);
    EXPECT_FALSE(write.success);
    // The failure stays readable in the state bits after the handler has reported it.
    EXPECT_TRUE(c->documentStateForKey("slot02") & iOSCloudViewController::STATE_SAVING_ERROR);
    EXPECT_EQ(KxTestFileRoot::readFile(package + "/core.data"), "old bytes");
    EXPECT_EQ(writeNow(*c, "slot02", "other bytes"), iOSCloudViewController::WRITE_FAILED);

    Answer remove;
    c->removeDocument("slot02", remove.handler());
    c->drain();
    EXPECT_EQ(remove.calls, 1u);
    EXPECT_FALSE(remove.success);
    // With the updates still disabled the slot can be asked again.
    Answer open;
    // If the failed remove had left the entry busy, this open would fail at once, as in the
    // busy-entry test.
    c->openDocument("slot02", open.handler());
    c->drain();
    EXPECT_TRUE(open.success);
    Bytes data;
    ASSERT_TRUE(c->documentDataForKey("slot02", &data));
    EXPECT_EQ(data, bytesOf("old bytes"));

    // With the folder writable again the same remove succeeds, so it was the permission alone that
    // stopped it.
    ASSERT_EQ(chmod(package.c_str(), 0755), 0);
    Answer again;
    c->removeDocument("slot02", again.handler());
    c->drain();
    EXPECT_TRUE(again.success);
  }
  EXPECT_FALSE(std::filesystem::exists(package));
}

TEST_F(CloudControllerTest, LeavingAndReturningDisablesAndEnablesUpdatesAndRefreshesAvailability) {
  auto c = make(mCloud);
  // Drops the "gained" alert of the first check, so that the list at the end holds only what the
  // return brought.
  takeAlerts();
  iOSAppDelegate delegate;
  // The delegate gets a plain pointer and the test keeps the ownership. The link is cut at the end
  // while both objects still exist.
  delegate.setCloudViewController(c.get());

  delegate.applicationWillResignActive();
  EXPECT_FALSE(c->isQueryRunning());
  // Taken while the query is stopped and before the package is laid, so any later count belongs to
  // the return or to the new package.
  const u32 before = c->updateCount();
  lay("slot06", "made while away");
  delegate.applicationDidEnterBackground();
  delegate.applicationWillEnterForeground();
  EXPECT_TRUE(c->isQueryRunning());
  // The change seen while away, or just now, comes as an update.
  ASSERT_TRUE(c->waitForUpdates(before + 1, 10000));
  c->drain();
  EXPECT_TRUE(c->fileExistsAt("slot06"));

  // Meanwhile the store went: becoming active checks again.
  std::filesystem::remove_all(mCloud);
  // A regular file takes the place of the folder, so the controller cannot simply create the store
  // again.
  ASSERT_TRUE(mRoot.write("cloud", "no folder"));
  delegate.applicationDidBecomeActive();
  // Becoming active starts a fresh check: until its completion runs in the drain, the controller
  // counts as uninitialized and shows its indicator.
  EXPECT_FALSE(c->isInitialized());
  EXPECT_TRUE(c->isIndicatorAnimating());
  c->drain();
  EXPECT_TRUE(c->isInitialized());
  EXPECT_FALSE(c->isAvailable());
  // Both alerts come, because in this test's root no reason had been told before. In the
  // availability test the reason was already given, so the loss stood alone there.
  EXPECT_EQ(takeAlerts(), (std::vector<std::string>{kLost, kNoFolder}));
  delegate.setCloudViewController(nullptr);
}

// The second program's side: the parent names the folder in this setting.
constexpr const char* kPeerSetting = "KX_CLOUD_PEER_ROOT";

// The second program writes slot05 without having read it, so its bytes are kept as a conflict
// version beside "mine". The open still succeeds and shows the conflict in the state, but no data
// is handed out while two versions compete.
TEST_F(CloudControllerTest, ASecondProgramWritingTheSlotMakesTheNextOpenSeeAConflict) {
  auto c = make(mCloud);
  ASSERT_EQ(writeNow(*c, "slot05", "mine"), iOSCloudViewController::DONE);
  // The child runs this test again from its start: the first setting stays.
  if (!std::getenv(kPeerSetting)) setenv(kPeerSetting, mCloud.c_str(), 1);
  KX_EXPECT_IN_CHILD({
    auto other = make(std::getenv(kPeerSetting));
    ASSERT_TRUE(other->fileExistsAt("slot05"));
    Answer write;
    other->writeData(bytesOf("theirs"), "slot05", write.handler());
    other->drain();
    EXPECT_TRUE(write.success);
  });
  // Removed at once, so that a later test's child does not inherit it.
  unsetenv(kPeerSetting);

  c->disableQueryUpdates();
  Answer open;
  c->openDocument("slot05", open.handler());
  c->drain();
  EXPECT_TRUE(open.success);
  EXPECT_TRUE(c->documentStateForKey("slot05") & iOSCloudViewController::STATE_IN_CONFLICT);
  Bytes data;
  EXPECT_FALSE(c->documentDataForKey("slot05", &data)) << "no data while in conflict";
  EXPECT_EQ(c->conflictCount("slot05"), 1u);
  s32 result = -1;
  EXPECT_EQ(loadNow(*c, "slot05", 0, &result), "mine");
  EXPECT_EQ(loadNow(*c, "slot05", 1, &result), "theirs");
  EXPECT_EQ(readNow(*c, "slot05").first, iOSCloudViewController::IN_CONFLICT);
}

TEST(NativeUserDefaults, BooleansKeepTheirLastValueAndOtherLinesAreIgnored) {
  KxTestFileRoot root;
  EXPECT_FALSE(NativeUserDefaults::boolForKey("a"));
  EXPECT_TRUE(NativeUserDefaults::setBoolForKey(true, "a"));
  EXPECT_TRUE(NativeUserDefaults::setBoolForKey(false, "b"));
  EXPECT_TRUE(NativeUserDefaults::boolForKey("a"));
  EXPECT_FALSE(NativeUserDefaults::boolForKey("b"));
  EXPECT_TRUE(NativeUserDefaults::setBoolForKey(false, "a"));
  // A key keeps its line when its value changes: "a" was written first and last, and still stands
  // before "b".
  EXPECT_EQ(root.read("Library/kw2/Preferences/UserDefaults"), "a=0\nb=0\n");
  // An equals sign ends the key in the file, so a key that contains one could not be read back and
  // is refused.
  EXPECT_FALSE(NativeUserDefaults::setBoolForKey(true, "x=y"));
  // Only "name=0" and "name=1" lines count: "junk" has no equals sign, 2 is no boolean and "=1"
  // has no name. The last line is valid without a line end.
  ASSERT_TRUE(root.write("Library/kw2/Preferences/UserDefaults", "junk\nc=2\nd=1\n=1\ne=1"));
  EXPECT_FALSE(NativeUserDefaults::boolForKey("c"));
  EXPECT_TRUE(NativeUserDefaults::boolForKey("d"));
  EXPECT_TRUE(NativeUserDefaults::boolForKey("e"));
  // The file is four bytes over the limit, and its one valid line comes after all the blank ones.
  ASSERT_TRUE(root.write("Library/kw2/Preferences/UserDefaults", std::string(NativeUserDefaults::MAX_FILE_SIZE, '\n') + "d=1\n"));
  EXPECT_FALSE(NativeUserDefaults::boolForKey("d")) << "too large to be the defaults";
}

class CloudStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mCloud = mRoot.at("cloud");
    // Two controllers over one folder play two devices. Both exist before anything is written, so
    // neither has read a version the other writes later.
    a = std::make_unique<iOSCloudViewController>(mCloud.c_str());
    b = std::make_unique<iOSCloudViewController>(mCloud.c_str());
    a->drain();
    b->drain();
  }
  KxTestFileRoot mRoot;
  std::string mCloud;
  std::unique_ptr<iOSCloudViewController> a, b;
};

TEST_F(CloudStoreTest, AWriteIsTheFolderDocumentAndReadsBack) {
  EXPECT_TRUE(a->isInitialized());
  EXPECT_TRUE(a->isAvailable());
  EXPECT_TRUE(a->isQueryRunning());
  EXPECT_FALSE(a->fileExistsAt("slot03"));
  EXPECT_EQ(a->documentStateForKey("slot03"), iOSCloudViewController::STATE_CLOSED);
  EXPECT_EQ(writeNow(*a, "slot03", "first"), iOSCloudViewController::DONE);
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot03.mpd/core.data"), "first");
  EXPECT_TRUE(a->fileExistsAt("slot03"));
  // Written and closed again.
  EXPECT_EQ(a->documentStateForKey("slot03"), iOSCloudViewController::STATE_CLOSED);
  EXPECT_EQ(readNow(*a, "slot03"), std::make_pair(0, std::string("first")));
  // Its own later write is no conflict.
  EXPECT_EQ(writeNow(*a, "slot03", "second"), iOSCloudViewController::DONE);
  EXPECT_EQ(a->conflictCount("slot03"), 0u);
  // The other controller gathered while the folder was empty. The refresh makes the new document
  // known to it without waiting for its query.
  b->refreshEntryForKey("slot03");
  EXPECT_EQ(readNow(*b, "slot03"), std::make_pair(0, std::string("second")));
}

TEST_F(CloudStoreTest, TwoDevicesWritingMakeAConflictUntilOneVersionIsKept) {
  // The first write becomes the document. The second comes from a controller that has not read it,
  // so it goes to conflict-1.data and core.data stays as it was. Yet both writes are answered with
  // 0.
  ASSERT_EQ(writeNow(*a, "slot00", "from A"), 0);
  // B never read A's version: its write becomes a conflict version.
  ASSERT_EQ(writeNow(*b, "slot00", "from B"), 0);
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot00.mpd/core.data"), "from A");
  EXPECT_EQ(KxTestFileRoot::readFile(mCloud + "/slot00.mpd/conflict-1.data"), "from B");
  EXPECT_EQ(b->conflictCount("slot00"), 1u);
  EXPECT_TRUE(b->documentStateForKey("slot00") & iOSCloudViewController::STATE_IN_CONFLICT);
  EXPECT_EQ(readNow(*a, "slot00").first, iOSCloudViewController::IN_CONFLICT);
  EXPECT_EQ(readNow(*b, "slot00").first, iOSCloudViewController::IN_CONFLICT);

  s32 result = -1;
  EXPECT_EQ(loadNow(*b, "slot00", 0, &result), "from A");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(loadNow(*b, "slot00", 1, &result), "from B");
  EXPECT_EQ(result, 0);
  loadNow(*b, "slot00", 2, &result);
  EXPECT_EQ(result, iOSCloudViewController::OPEN_FAILED);

  // Index 2 names nothing, since there is one document and one conflict version. The call is
  // refused and the conflict stays.
  EXPECT_FALSE(b->keepVersion("slot00", 2));
  // Keeping index 1 puts "from B" in the document's place and deletes the conflict file, so the
  // other controller reads it without a conflict.
  EXPECT_TRUE(b->keepVersion("slot00", 1));
  EXPECT_EQ(b->documentStateForKey("slot00") & iOSCloudViewController::STATE_IN_CONFLICT, 0u);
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
    // The hook is set for one kind of operation and used up by the next one of that kind. The read
    // at the end of each row shows this, and also that "lost" never reached the folder.
    a->failNext(c.kind, c.outcome);
    s32 result = -1;
    if (c.kind == iOSCloudViewController::KIND_READ) result = readNow(*a, "slot01").first;
    else if (c.kind == iOSCloudViewController::KIND_WRITE) result = writeNow(*a, "slot01", "lost");
    else loadNow(*a, "slot01", 0, &result);
    EXPECT_EQ(result, c.outcome);
    // Only the next one fails; the store was not touched.
    EXPECT_EQ(readNow(*a, "slot01"), std::make_pair(0, std::string("data")));
  }

  // The hold is counted in questions, not in time: with 2, the first two state queries show the
  // progress bit and the third does not. Each query uses one up, so the order of these checks
  // matters.
  a->holdTransfer("slot01", 2);
  EXPECT_TRUE(a->documentStateForKey("slot01") & iOSCloudViewController::STATE_PROGRESS);
  EXPECT_TRUE(a->documentStateForKey("slot01") & iOSCloudViewController::STATE_PROGRESS);
  EXPECT_FALSE(a->documentStateForKey("slot01") & iOSCloudViewController::STATE_PROGRESS);

  // Closing the store hides its entries and fails both operations, although the package is still
  // in the folder.
  a->setAvailable(false);
  EXPECT_FALSE(a->fileExistsAt("slot01"));
  EXPECT_EQ(writeNow(*a, "slot01", "x"), iOSCloudViewController::WRITE_FAILED);
  EXPECT_EQ(readNow(*a, "slot01").first, iOSCloudViewController::OPEN_FAILED);
}

TEST_F(CloudStoreTest, NamesComeFromTheHost) {
  EXPECT_FALSE(a->deviceName().empty());
  // A search that may only match at position 0 serves as a test for the prefix.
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
  // The variable tells a writer from the parent. A writer does its rounds and returns before the
  // part that would start further writers.
  if (const char* setting = std::getenv(kWriterSetting)) {
    // "root|out|id" from the parent.
    const std::string s = setting;
    // The two bars cut the setting into root, output file and id; for "/r|/o|1" the pieces are
    // "/r", "/o" and "1".
    const size_t a = s.find('|'), b = s.find('|', a + 1);
    writeRounds(s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1));
    return;
  }
  KxTestFileRoot root;
  const std::string cloud = root.at("cloud");
  // Made before the writers start, so both find the same folder from their first check on.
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
    // The pointers are taken only once the list is complete, as growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=CloudStoreProcesses.TwoProcessesWritingOneSlotLoseNoWrite";
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    // The loop starts both writers before the parent waits for either, so that their rounds
    // overlap.
    ASSERT_EQ(posix_spawn(&writers[i], "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  }
  u32 done = 0;
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(writers[i], &status, 0), writers[i]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << i;
    // A writer's count is read only after it has ended well, so its file is complete.
    done += u32(std::strtoul(KxTestFileRoot::readFile(outs[i]).c_str(), nullptr, 10));
  }
  EXPECT_EQ(done, 2 * kRounds) << "every write is answered as done";
  const std::string folder = cloud + "/slot00.mpd";
  // Each write that became the document raised the version by one, and each other one left a
  // conflict file. If 180 went in as versions, 120 conflict files must be there to make up the 300
  // answered writes; a smaller sum would mean a lost write.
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
    // The root setting has to stand while init() and the main queue run, since the bridge makes
    // its controller then. It is dropped right after, to leave no trace for other tests. The
    // folder now has three controllers: the base fixture's two and the bridge's.
    iOSCloudViewController::setRootSetting(mCloud.c_str());
    native::cloud::init();
    native::runMainQueue();
    iOSCloudViewController::setRootSetting(nullptr);
    c = native::cloud::controller();
    ASSERT_NE(c, nullptr);
    c->drain();
  }
  void TearDown() override {
    // The bridge ends before the buffer is freed, because reads are given the address of mBuffer.
    native::cloud::term();
    native::cloud::freeBuffer(&mBuffer);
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
  c->drain();
  ASSERT_TRUE(native::cloud::isWriteDone());
  EXPECT_EQ(native::cloud::getResult(), 0);
  native::cloud::freeBuffer(&doc);

  native::cloud::read(12, &mBuffer);
  c->drain();
  ASSERT_TRUE(native::cloud::isReadDone());
  EXPECT_EQ(native::cloud::getResult(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mBuffer.data), mBuffer.length), "bytes");

  // A conflict leaves the buffer as it was.
  ASSERT_EQ(writeNow(*b, "slot12", "other"), 0);
  native::cloud::read(12, &mBuffer);
  c->drain();
  ASSERT_TRUE(native::cloud::isReadDone());
  EXPECT_EQ(native::cloud::getResult(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mBuffer.data), mBuffer.length), "bytes");
  EXPECT_EQ(native::cloud::getConflictCount(12), 1u);

  // A longer buffer keeps zeros behind the version's data; a shorter one grows.
  native::cloud::VersionRecord record;
  native::cloud::Buffer version;
  ASSERT_TRUE(native::cloud::resizeBuffer(&version, 8));
  // The filler makes the tail visible: five bytes of "other" go into a buffer of eight, and the
  // last three must turn to zero instead of staying 0xee.
  std::memset(version.data, 0xee, 8);
  // The bridge counts conflict versions from 0, so this 0 is the version that the controller's
  // loadVersion calls 1.
  native::cloud::loadConflictVersion(12, 0, &record, &version);
  c->drain();
  ASSERT_TRUE(native::cloud::isVersionDone());
  EXPECT_EQ(native::cloud::getResult(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(version.data), 8), std::string("other\0\0\0", 8));
  // With two bytes the buffer is too small for the five of "bytes", so the load has to enlarge it
  // and set the new length.
  native::cloud::resizeBuffer(&version, 2);
  native::cloud::loadCurrentVersion(12, &record, &version);
  c->drain();
  ASSERT_TRUE(native::cloud::isVersionDone());
  EXPECT_EQ(version.length, 5u);
  native::cloud::freeBuffer(&version);

  // A record of another slot names no version of this one.
  native::cloud::resolveConflict(11, &record);
  EXPECT_EQ(native::cloud::getConflictCount(12), 1u);
  // The conflict version is chosen: it replaces the document.
  native::cloud::loadConflictVersion(12, 0, &record, &version);
  c->drain();
  ASSERT_TRUE(native::cloud::isVersionDone());
  native::cloud::freeBuffer(&version);
  native::cloud::resolveConflict(12, &record);
  EXPECT_EQ(native::cloud::getConflictCount(12), 0u);
  native::cloud::read(12, &mBuffer);
  c->drain();
  ASSERT_TRUE(native::cloud::isReadDone());
  EXPECT_EQ(native::cloud::getResult(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mBuffer.data), mBuffer.length), "other");
}

// The slot's bytes through the bridge; the result of the write.
s32 writeSlot(s32 slot, const std::string& text) {
  // The buffer is freed before the drain, so the bridge must not depend on the caller's bytes once
  // write() has returned. The result is -1 when the buffer could not be made or the done flag is
  // not up.
  native::cloud::Buffer doc;
  if (!native::cloud::resizeBuffer(&doc, u32(text.size()))) return -1;
  std::memcpy(doc.data, text.data(), text.size());
  native::cloud::write(slot, &doc);
  native::cloud::freeBuffer(&doc);
  if (iOSCloudViewController* c = native::cloud::controller()) c->drain();
  return native::cloud::isWriteDone() ? native::cloud::getResult() : -1;
}

// A read through the bridge into the buffer; the result.
s32 readSlot(s32 slot, native::cloud::Buffer* buffer) {
  // The buffer must stay valid until the drain, as the bytes are copied into it when the read
  // completes. The result -1 means that the done flag did not come up.
  native::cloud::read(slot, buffer);
  if (iOSCloudViewController* c = native::cloud::controller()) c->drain();
  return native::cloud::isReadDone() ? native::cloud::getResult() : -1;
}

std::string textOf(const native::cloud::Buffer& b) {
  // An empty buffer has a null pointer, and a string must not be built from that.
  return b.data ? std::string(reinterpret_cast<const char*>(b.data), b.length) : std::string();
}

TEST_F(CloudBridgeTest, SlotsOutsideTwoDigitsHaveNoDocumentAndEndAtOnce) {
  ASSERT_EQ(writeSlot(0, "zero"), 0);
  // The values lie just outside both ends of 0 to 99, and far outside. The smallest integer also
  // catches arithmetic on a negative slot.
  for (s32 slot : {-1, 100, 1000, INT32_MIN}) {
    SCOPED_TRACE(slot);
    // Each ends without the worker: the flag is up before any drain.
    native::cloud::read(slot, &mBuffer);
    EXPECT_TRUE(native::cloud::isReadDone());
    EXPECT_EQ(native::cloud::getResult(), 8);
    native::cloud::Buffer doc;
    ASSERT_TRUE(native::cloud::resizeBuffer(&doc, 4));
    std::memcpy(doc.data, "lost", 4);
    native::cloud::write(slot, &doc);
    native::cloud::freeBuffer(&doc);
    EXPECT_TRUE(native::cloud::isWriteDone());
    // A write reports 5 where the read and the version load report 8: a write has no answer for an
    // absent document, it just failed.
    EXPECT_EQ(native::cloud::getResult(), 5);
    native::cloud::VersionRecord record;
    native::cloud::loadCurrentVersion(slot, &record, &mBuffer);
    EXPECT_TRUE(native::cloud::isVersionDone());
    EXPECT_EQ(native::cloud::getResult(), 8);
    EXPECT_EQ(record.slot, -1) << "left as it was";
    EXPECT_EQ(native::cloud::getConflictCount(slot), 0u);
    EXPECT_FALSE(native::cloud::isTransferring(slot));
    c->drain();
  }
  EXPECT_EQ(mBuffer.data, nullptr);
  // Nothing but the two-digit slot was made.
  std::vector<std::string> names;
  // Names that begin with a dot are passed over; what counts is that no package other than slot00
  // appeared.
  for (const auto& e : std::filesystem::directory_iterator(mCloud))
    if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"slot00.mpd"});
}

TEST_F(CloudBridgeTest, AFailedCloseCountsAsDoneWhenTheDocumentEndedClosed) {
  ASSERT_EQ(writeSlot(4, "four"), 0);
  struct Case {
    s32 how;
    s32 result;
  } cases[] = {{iOSCloudViewController::CLOSE_FAILS_CLOSED, 0}, {iOSCloudViewController::CLOSE_FAILS_OPEN, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    // Emptied for each row, so that a failed read cannot pass on bytes from an earlier one.
    native::cloud::freeBuffer(&mBuffer);
    c->failNextClose(k.how);
    EXPECT_EQ(readSlot(4, &mBuffer), k.result);
    EXPECT_EQ(textOf(mBuffer), k.result == 0 ? "four" : "") << "a read that failed copies nothing";
    // Set again, because the read above has used the first one up.
    c->failNextClose(k.how);
    EXPECT_EQ(writeSlot(4, "four"), k.result);
    // The write reached the store either way; the next read closes again.
    EXPECT_EQ(readSlot(4, &mBuffer), 0);
    EXPECT_EQ(textOf(mBuffer), "four");
    EXPECT_EQ(c->documentStateForKey("slot04"), iOSCloudViewController::STATE_CLOSED);
  }
}

TEST_F(CloudBridgeTest, ACopyThatCannotAllocateIsOtherFailureWithTheBufferEmpty) {
  ASSERT_EQ(writeSlot(3, "bytes"), 0);
  ASSERT_TRUE(native::cloud::resizeBuffer(&mBuffer, 2));
  // The buffer holds two bytes when the allocation fails. Afterwards it must be empty, with a null
  // pointer and length 0, and not keep its old contents.
  native::cloud::failAllocations(1);
  EXPECT_EQ(readSlot(3, &mBuffer), iOSCloudViewController::OTHER_FAILURE);
  EXPECT_EQ(mBuffer.data, nullptr);
  EXPECT_EQ(mBuffer.length, 0u);

  // A version longer than the buffer grows it: that allocation fails too.
  native::cloud::VersionRecord record;
  // Given two bytes again, since the failure above emptied it; only then does the load meet a
  // buffer it has to enlarge.
  ASSERT_TRUE(native::cloud::resizeBuffer(&mBuffer, 2));
  native::cloud::failAllocations(1);
  native::cloud::loadCurrentVersion(3, &record, &mBuffer);
  c->drain();
  ASSERT_TRUE(native::cloud::isVersionDone());
  EXPECT_EQ(native::cloud::getResult(), iOSCloudViewController::OTHER_FAILURE);
  EXPECT_EQ(mBuffer.data, nullptr);
  EXPECT_EQ(mBuffer.length, 0u);

  // Past the versions: no document, at once.
  native::cloud::loadConflictVersion(3, 0, &record, &mBuffer);
  EXPECT_TRUE(native::cloud::isVersionDone());
  EXPECT_EQ(native::cloud::getResult(), 8);
  // And the next read copies again.
  EXPECT_EQ(readSlot(3, &mBuffer), 0);
  EXPECT_EQ(textOf(mBuffer), "bytes");
}

// Two programs over one container, each through the bridge as the game uses
// it. The parent names the container in this setting; each child runs this
// test again from its start.
constexpr const char* kBridgeSetting = "KX_CLOUD_BRIDGE_ROOT";

// Does for a child what the bridge fixture's SetUp does for a test, with the root taken from the
// environment. Init and the main queue must run before the controller can be asked for.
void startBridge() {
  iOSCloudViewController::setRootSetting(std::getenv(kBridgeSetting));
  native::cloud::init();
  native::runMainQueue();
  iOSCloudViewController::setRootSetting(nullptr);
  ASSERT_NE(native::cloud::controller(), nullptr);
  native::cloud::controller()->drain();
  ASSERT_TRUE(native::cloud::isAvailable());
}

TEST(CloudBridgePrograms, OneProgramsWriteIsTheOthersReadAndBothWritingIsAConflict) {
  KxTestFileRoot root;
  const std::string cloud = root.at("cloud");
  std::filesystem::create_directories(cloud);
  // Each child runs this test from its start with a new root of its own; the guard keeps it on the
  // parent's container.
  if (!std::getenv(kBridgeSetting)) setenv(kBridgeSetting, cloud.c_str(), 1);
  // The three children run one after another, and each starts with a bridge that has read nothing.
  // Hence the third program's write cannot follow the first one's version and becomes a conflict.
  KX_EXPECT_IN_CHILD({
    startBridge();
    EXPECT_EQ(writeSlot(1, "first program"), 0);
    native::cloud::term();
  });
  KX_EXPECT_IN_CHILD({
    startBridge();
    native::cloud::Buffer buffer;
    EXPECT_EQ(readSlot(1, &buffer), 0);
    EXPECT_EQ(textOf(buffer), "first program");
    native::cloud::freeBuffer(&buffer);
    native::cloud::term();
  });
  // A program that never read the slot writes it too: the next read is a
  // conflict, and both versions load.
  KX_EXPECT_IN_CHILD({
    startBridge();
    EXPECT_EQ(writeSlot(1, "second program"), 0);
    native::cloud::Buffer buffer;
    EXPECT_EQ(readSlot(1, &buffer), 1);
    EXPECT_EQ(native::cloud::getConflictCount(1), 1u);
    native::cloud::VersionRecord current;
    native::cloud::VersionRecord other;
    native::cloud::loadCurrentVersion(1, &current, &buffer);
    native::cloud::controller()->drain();
    EXPECT_TRUE(native::cloud::isVersionDone());
    EXPECT_EQ(native::cloud::getResult(), 0);
    EXPECT_EQ(textOf(buffer), "first program");
    native::cloud::loadConflictVersion(1, 0, &other, &buffer);
    native::cloud::controller()->drain();
    EXPECT_TRUE(native::cloud::isVersionDone());
    EXPECT_EQ(native::cloud::getResult(), 0);
    EXPECT_EQ(textOf(buffer), "second program") << "grown to the longer version";
    native::cloud::freeBuffer(&buffer);
    native::cloud::term();
  });
  unsetenv(kBridgeSetting);
  // Loading both versions resolved nothing: the first program's bytes are still the document and
  // the later ones stay beside it.
  EXPECT_EQ(KxTestFileRoot::readFile(cloud + "/slot01.mpd/core.data"), "first program");
  EXPECT_EQ(KxTestFileRoot::readFile(cloud + "/slot01.mpd/conflict-1.data"), "second program");
}

TEST_F(CloudBridgeTest, TransferringIsTheProgressBitAndSuspendingDisablesTheUpdates) {
  // Held for a single query, so the first question says transferring and the second no longer
  // does.
  c->holdTransfer("slot00", 1);
  EXPECT_TRUE(native::cloud::isTransferring(0));
  EXPECT_FALSE(native::cloud::isTransferring(0));
  native::cloud::suspendQuery();
  EXPECT_FALSE(c->isQueryRunning());
  native::cloud::resumeQuery();
  EXPECT_TRUE(c->isQueryRunning());
}

}  // namespace
