#pragma once
// A session driver's driver for tests: it records what the session driver
// asks of it (can-host, cancelled connects, data of callback entry 1) and
// holds its jobs until the test answers them (the end job included).
#include <vector>

#include "engine/network/nNetworkSessionDriver.h"

namespace kxtest {

class ScriptedDriver : public nNetwork::Driver {
 public:
  void setCanHost(bool on) override { canHost.push_back(on); }
  void cancelConnect(s32 requestId) override { cancelled.push_back(requestId); }
  void receive(s32 id, const void* bytes, u32 size) override {
    const u8* b = static_cast<const u8*>(bytes);
    received.push_back({id, std::vector<u8>(b, b + size)});
  }
  bool canStart(KxNetJob*) override { return true; }
  s32 start(KxNetJob* job) override {
    posted.push_back(job->getId());
    return 0;
  }
  // A job ends once answered.
  s32 updateJob(KxNetJob* job) override {
    for (u32 s : answered)
      if (s == job->getSequence()) return 1;
    return job->isAbort() ? -1 : 0;
  }
  void onJobFinish(KxNetJob*) override {}
  void onJobError(KxNetJob*) override {}
  void answer(u32 sequence) { answered.push_back(sequence); }

  std::vector<bool> canHost;
  std::vector<s32> cancelled;
  std::vector<std::pair<s32, std::vector<u8>>> received;
  std::vector<s32> posted;
  std::vector<u32> answered;
};

}  // namespace kxtest
