#include "platform/ios/NativeMainQueue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace native {
namespace {

// Never destroyed: work left at exit is neither run nor torn down after the
// objects it would reach are gone.
std::mutex& queueMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::deque<std::function<void()>>& queue() {
  static auto* q = new std::deque<std::function<void()>>;
  return *q;
}

}  // namespace

void postMainQueue(std::function<void()> work) {
  if (!work) return;
  std::lock_guard<std::mutex> guard(queueMutex());
  queue().push_back(std::move(work));
}

void runMainQueue() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> guard(queueMutex());
    batch.swap(queue());
  }
  // Outside the lock: a work item may post more.
  for (auto& work : batch) work();
}

}  // namespace native
