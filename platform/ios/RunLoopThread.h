#pragma once
// The session thread of the nearby-device module: each pass takes the module
// lock, serves the host's and the client's requests and sleeps 50 ms; it
// ends after the pass in which the module's run count reached 0. The thread
// keeps its object alive while it runs.
#include <memory>

class RunLoopThread : public std::enable_shared_from_this<RunLoopThread> {
 public:
  static constexpr unsigned PASS_SLEEP_MS = 50;

  // Detaches a new thread running main.
  void start();
  // The session loop.
  void main();

 private:
  // One pass under the module lock; the run count at its end.
  int pass();
};
