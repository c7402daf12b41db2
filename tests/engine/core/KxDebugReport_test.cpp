// The fatal report and the native fatal error. Both end the process, so the
// tests run them in death-test children and read what the handler printed.
#include "engine/core/KxDebugReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::KilledBySignal;
using ::testing::Not;

namespace {

int gToken;

void printMessageHandler(const char* message, void*) {
  std::fprintf(stderr, "length=%zu last=%c message=[%s]\n", std::strlen(message),
               message[0] ? message[std::strlen(message) - 1] : '-', message);
}

void printUserDataHandler(const char*, void* userData) {
  std::fprintf(stderr, "userData=%s\n", userData == &gToken ? "token" : userData ? "other" : "null");
}

// "0123456789" repeated: the cut position shows in the last character.
std::string digits(size_t length) {
  std::string s(length, '0');
  for (size_t i = 0; i < length; ++i) s[i] = char('0' + i % 10);
  return s;
}

}  // namespace

TEST(KxDebugReportDeathTest, HandlerGetsTheFormattedMessageAndTheProcessExitsWith1) {
  EXPECT_EXIT(
      {
        setDebugReportHandler(&gKxDebugChannel, &printMessageHandler, nullptr);
        debugReport(&gKxDebugChannel, "%s::setup() Can't created filter effect unit. id=%d", "uTest", 42);
      },
      ExitedWithCode(1), "message=\\[uTest::setup\\(\\) Can't created filter effect unit. id=42\\]");
}

TEST(KxDebugReportDeathTest, A2000CharacterMessageReachesTheHandlerCutTo1022) {
  const std::string text = digits(2000);
  EXPECT_EXIT(
      {
        setDebugReportHandler(&gKxDebugChannel, &printMessageHandler, nullptr);
        debugReport(&gKxDebugChannel, "%s", text.c_str());
      },
      ExitedWithCode(1), "length=1022 last=1 ");  // character 1022 is '1'
}

TEST(KxDebugReportDeathTest, HandlerReceivesExactlyItsUserData) {
  EXPECT_EXIT(
      {
        setDebugReportHandler(&gKxDebugChannel, &printUserDataHandler, &gToken);
        debugReport(&gKxDebugChannel, "Link failed.");
      },
      ExitedWithCode(1), "userData=token");
}

TEST(KxDebugReportDeathTest, ReportsGoToTheHandlerOfTheirOwnChannel) {
  EXPECT_EXIT(
      {
        KxDebugChannel channel{};
        setDebugReportHandler(&channel, &printUserDataHandler, &gToken);
        setDebugReportHandler(&gKxDebugChannel, &printMessageHandler, nullptr);
        debugReport(&channel, "Compile failed.");
      },
      ExitedWithCode(1), AllOf(HasSubstr("userData=token"), Not(HasSubstr("Compile failed."))));
}

TEST(KxDebugReport, InstallingANullHandlerStoresTheDefaultHandlerAndNullUserData) {
  KxDebugChannel channel{};
  setDebugReportHandler(&channel, &printUserDataHandler, &gToken);
  setDebugReportHandler(&channel, nullptr, &gToken);
  EXPECT_NE(channel.handler, nullptr);
  EXPECT_NE(channel.handler, &printUserDataHandler);
  EXPECT_EQ(channel.userData, nullptr);
}

TEST(KxDebugReportDeathTest, AReportWithTheDefaultHandlerStillExitsWith1) {
  EXPECT_EXIT(
      {
        KxDebugChannel channel{};
        setDebugReportHandler(&channel, nullptr, &gToken);
        debugReport(&channel, "uSaveDataGUI : %s", "\xe8\xa3\xbd\xe5\x93\x81");
      },
      ExitedWithCode(1), "");
  EXPECT_EXIT(debugReport(&gKxDebugChannel, "Link failed."), ExitedWithCode(1), "");
}

// The native prints go to standard error when KX_DEBUG_PRINT is set; the
// death-test child inherits the environment.
class NativeFatalErrorDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("KX_DEBUG_PRINT", "1", 1); }
  void TearDown() override { unsetenv("KX_DEBUG_PRINT"); }
};

TEST_F(NativeFatalErrorDeathTest, AbortsWithTheFormattedMessage) {
  EXPECT_EXIT(nativeFatalError("[filesystem::File::%s]:Critical error occur(%s,error=%d).\n", "open", "a", 2),
              KilledBySignal(SIGABRT), "\\[filesystem::File::open\\]:Critical error occur\\(a,error=2\\)");
}

TEST_F(NativeFatalErrorDeathTest, KeepsAtMost1023CharactersOfTheMessage) {
  const std::string text = digits(2000);
  const std::string kept = "[2] " + text.substr(0, 1023);
  const std::string tooMuch = "[2] " + text.substr(0, 1024);
  EXPECT_EXIT(nativeFatalError("%s", text.c_str()), KilledBySignal(SIGABRT),
              AllOf(HasSubstr(kept), Not(HasSubstr(tooMuch))));
}

namespace {

// True while the thread sleeps in the kernel, as a thread blocked on a lock does.
bool isAsleep(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(tid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char stat[512];
  const size_t n = std::fread(stat, 1, sizeof stat - 1, f);
  std::fclose(f);
  stat[n] = '\0';
  const char* end = std::strrchr(stat, ')');  // the state follows the name
  return end && end[1] == ' ' && end[2] == 'S';
}

// While the first fatal error prints, a second one starts on another thread:
// the print goes on once the second either reached its own print (it was let
// through) or sleeps (it waits for the first).
struct OverlappingFatalErrors {
  static inline std::atomic<int> prints{0};
  static inline std::atomic<bool> secondPrinting{false};
  static inline std::atomic<pid_t> secondThread{0};

  static void output(int, const char* text) {
    if (prints.fetch_add(1) > 0) {
      secondPrinting.store(true);
      for (;;) pause();  // the first one ends the process
    }
    std::thread([] {
      secondThread.store(pid_t(syscall(SYS_gettid)));
      nativeFatalError("second fatal error\n");
    }).detach();
    while (!secondPrinting.load()) {
      const pid_t tid = secondThread.load();
      if (tid != 0 && isAsleep(tid)) break;
      sched_yield();
    }
    std::fprintf(stderr, "printed=[%s]\n", text);
  }
};

}  // namespace

TEST_F(NativeFatalErrorDeathTest, TwoAtOnceNeverMixTheirMessages) {
  EXPECT_EXIT(
      {
        nativeSetDebugOutput(&OverlappingFatalErrors::output);
        nativeFatalError("first fatal error\n");
      },
      KilledBySignal(SIGABRT), AllOf(HasSubstr("printed=[first fatal error"), Not(HasSubstr("second"))));
}
