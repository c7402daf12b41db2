#pragma once
// A private X display for the window tests: Xvfb picks a free display number
// itself and tells it through a pipe; DISPLAY names it while the server runs.
// A death test's child, started again from the program, finds the display of
// its parent in the environment and takes it over instead of starting another.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

class XvfbDisplay {
 public:
  ~XvfbDisplay() { stop(); }

  // False when Xvfb is not installed or does not come up.
  bool start() {
    if (const char* inherited = std::getenv(kOwnDisplay)) {
      mDisplay = inherited;
      setenv("DISPLAY", inherited, 1);
      return true;
    }
    const std::string program = find("Xvfb");
    if (program.empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    mPid = fork();
    if (mPid == 0) {
      // The server holds no pipe of the test's but its own.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != fds[1]) close(fd);
      const std::string fd = std::to_string(fds[1]);
      execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (mPid < 0) {
      close(fds[0]);
      return false;
    }
    // The number arrives once the server listens.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      stop();
      return false;
    }
    mDisplay = ":" + number;
    setenv("DISPLAY", mDisplay.c_str(), 1);
    setenv(kOwnDisplay, mDisplay.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return true;
  }

  void stop() {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = -1;
    unsetenv("DISPLAY");
    unsetenv(kOwnDisplay);
  }

  const std::string& name() const { return mDisplay; }

 private:
  static std::string find(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && path[0] ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
      const size_t end = dirs.find(':', at);
      const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
      const std::string file = (dir.empty() ? "." : dir) + "/" + name;
      if (access(file.c_str(), X_OK) == 0) return file;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return {};
  }

  static constexpr const char* kOwnDisplay = "KX_TEST_XVFB_DISPLAY";
  pid_t mPid = -1;
  std::string mDisplay;
};
