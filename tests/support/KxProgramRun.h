#pragma once
// A program run as a separate process, the way a player starts it: its own
// arguments and environment, standard output and error kept in files for the
// failure messages, ended by SIGTERM as a desktop session ends it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class KxProgramRun {
 public:
  ~KxProgramRun() { stop(); }

  // Starts `program` with `args` and, over the test's environment, `env`
  // (NAME=VALUE); its output goes to `outPath` and `errPath`.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env, const std::string& outPath,
             const std::string& errPath) {
    mErrPath = errPath;
    mPid = fork();
    if (mPid < 0) return false;
    if (mPid == 0) {
      // A group of its own: what it starts (a dialog's process) ends with it.
      setpgid(0, 0);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) dup2(out, 1);
      if (err >= 0) dup2(err, 2);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return true;
  }

  pid_t pid() const { return mPid; }

  // True while the process has not ended; its status is kept once it has.
  bool running() {
    if (mPid <= 0) return false;
    int status = 0;
    if (waitpid(mPid, &status, WNOHANG) == mPid) {
      mStatus = status;
      mPid = -1;
      return false;
    }
    return true;
  }

  // SIGTERM, then the wait for its end (SIGKILL after `graceMs`); the exit
  // status as waitpid gives it, -1 when it had to be killed.
  int stop(int graceMs = 15000) {
    if (!running()) return mStatus;
    kill(mPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (running()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(-mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
        mStatus = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return mStatus;
  }

  // The last `maxBytes` of what it wrote on standard error.
  std::string errorTail(size_t maxBytes = 4000) const {
    std::ifstream in(mErrPath);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return text.size() > maxBytes ? text.substr(text.size() - maxBytes) : text;
  }

 private:
  pid_t mPid = -1;
  int mStatus = 0;
  std::string mErrPath;
};
