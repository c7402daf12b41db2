#pragma once
// A gesture handle that records every callback as a letter (b began, c
// changed, e ended, x cancelled) and keeps the information of the last.
#include <string>

#include "platform/ios/NativeGesture.h"

namespace kxtest {

class GestureRecorder : public NativeGesture {
 public:
  using NativeGesture::NativeGesture;
  void began(const Info* i) override { note('b', i); }
  void moved(const Info* i) override { note('c', i); }
  void ended(const Info* i) override { note('e', i); }
  void cancelled(const Info* i) override { note('x', i); }
  void note(char c, const Info* i) {
    calls += c;
    last = *i;
  }
  std::string calls;
  Info last{};
};

}  // namespace kxtest
