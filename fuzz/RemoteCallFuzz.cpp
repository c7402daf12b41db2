// Application data a peer hands to callback 0: the remote procedure
// registry's receipt with the system's message classes, the tests' classes of
// every body form and two registered procedures, one of them asynchronous,
// and the keep-unknown store on so that unknown ids are copied and kept.
// The first byte is the sender's member index.
#include <vector>

#include "engine/network/cRemoteProcedure.h"
#include "engine/network/sRemoteProcedure.h"
#include "tests/engine/network/RemoteCallMessages.h"

namespace {

class TouchingProcedure : public cRemoteProcedure {
 public:
  explicit TouchingProcedure(u32 id) : cRemoteProcedure(id) {}
  bool onReceive(cRemoteCall* message, bool firstPass, s32 sender) override {
    // Read what the message holds, as a handler would.
    if (auto* s = kxCast<kxnettest::SerializedCall>(message)) mSum += u32(s->mValue) + s->mText.length();
    if (auto* r = kxCast<kxnettest::RawCall>(message)) mSum += u32(r->mA) + r->mC[7];
    if (auto* o = kxCast<kxnettest::OwnCall>(message)) mSum += o->mFirst ^ o->mSecond;
    mSum += u32(sender) + (firstPass ? 1 : 0);
    return firstPass;
  }
  bool dispatch(cRemoteCall* message, bool firstPass, s32 sender) override {
    return onReceive(message, firstPass, sender);
  }
  u32 mSum = 0;
};

class AsyncProcedure : public cRemoteProcedureAsync {
 public:
  explicit AsyncProcedure(u32 id) : cRemoteProcedureAsync(id) {}
  bool onReceive(cRemoteCall*, bool, s32) override { return true; }
};

struct Registry {
  Registry() {
    kxnettest::markTestMessages();
    system = new sRemoteProcedure;
    system->setKeepUnknown(true);
    system->registerProcedure(&touching, "");
    system->registerProcedure(&async, "KX_NET_SYSTEM");
  }
  sRemoteProcedure* system;
  TouchingProcedure touching{0x00000001};
  AsyncProcedure async{0x00000002};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Registry registry;
  if (size < 1 || size > 4096) return 0;
  const s32 sender = s32(s8(data[0]));
  std::vector<u8> bytes(data + 1, data + size);
  registry.system->receiveData(sender, bytes.data(), u32(bytes.size()));
  // What the store kept must be whole: read every copy.
  for (u32 id : {0u, 3u, 0x7fffffffu}) {
    for (const auto* kept : registry.system->getTemporaryCalls(id)) {
      if (!kept->getCopy()) __builtin_trap();
    }
  }
  if (registry.system->getTemporaryCallCount() > sRemoteProcedure::KEPT_MAX) __builtin_trap();
  return 0;
}
