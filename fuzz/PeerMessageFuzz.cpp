// Any bytes through the peer message codec (what it reads it writes back
// byte for byte), then sent by a scripted host over the loopback medium to
// the module joined to it as a client: the receive road of a joined member.
// The member list must stay within its capacity with one record an id.
#include <set>
#include <string>

#include "platform/ios/McPeerCodec.h"
#include "platform/ios/McSessionHandler.h"
#include "platform/ios/NativeNetwork.h"
#include "tests/support/McScriptedPeer.h"

// The device name the module names its peer id after; the platform layer's
// own is not linked here.
namespace native {
const char* getDeviceName() { return "fuzz device"; }
}  // namespace native

namespace {

namespace nn = native::network;
constexpr u32 kLimitMs = 20000;

struct Joined {
  std::shared_ptr<kxtest::McScriptedPeer> host;
  MCPeerIDRef bridge;
  std::shared_ptr<McSessionHandler> client;
};

Joined* join() {
  auto* j = new Joined;
  nn::init();
  j->host = kxtest::McScriptedPeer::make("fuzz host", 1);
  j->host->autoAccept = true;
  j->host->advertiseAsHost("kx-fuzz");
  nn::start("kx-fuzz");
  if (!nn::waitSessionPasses(2, kLimitMs) || !MCLoopbackMedium::get().waitUntilIdle(kLimitMs)) __builtin_trap();
  {
    nn::ModuleLock hold;
    nn::copyPeerId(nn::getState().serverPeerId, j->host->uniqueId.c_str());
    nn::getState().clientRequests |= nn::REQUEST_CONNECT;
    j->client = nn::getState().clientHandler;
  }
  if (!nn::waitSessionPasses(2, kLimitMs) || !MCLoopbackMedium::get().waitUntilIdle(kLimitMs)) __builtin_trap();
  if (!j->client || j->client->getMemberCount() != 1 || j->host->invitations().empty()) __builtin_trap();
  j->bridge = j->host->invitations()[0].from;
  return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static Joined* joined = join();
  if (size > 65536) return 0;

  McPeerValue v;
  if (McPeerCodec::decode(data, size, &v)) {
    const std::vector<u8> again = McPeerCodec::encode(v);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  }

  joined->host->send(std::vector<u8>(data, data + size), joined->bridge);
  if (!MCLoopbackMedium::get().waitUntilIdle(kLimitMs)) __builtin_trap();
  const auto members = joined->client->getMemberArray();
  if (members.size() > nn::MEMBER_CAPACITY) __builtin_trap();
  std::set<std::string> ids;
  std::set<u64> peers;
  for (const auto& m : members) {
    const std::string id = m->getUniqueId();
    if (!id.empty() && (!nn::isUniqueIdText(id) || !ids.insert(id).second)) __builtin_trap();
    if (!peers.insert(m->getMCPeerId()->getIdentity()).second) __builtin_trap();
  }
  return 0;
}
