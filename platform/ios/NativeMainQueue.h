#pragma once
// The main thread's queue: work that any thread hands to the main thread
// without waiting, run by the display tick in the order it was posted.
#include <functional>

namespace native {

// Any thread.
void postMainQueue(std::function<void()> work);
// Main thread: runs the work posted before this call, oldest first; work
// posted while it runs waits for the next call.
void runMainQueue();

}  // namespace native
