// Writes the system messages' seeds: each of the twelve as a peer sends it,
// encoded with the message encoding.
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/nNetworkTagChecker.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

using namespace nNetwork;

std::string encoded(cRemoteCall* m) {
  KxMemoryStream out;
  if (!cRemoteCall::encode(&out, m)) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "message", [] {
    markSystemMessages();
    RpcNetSystem_TryConnect tryConnect;
    RpcNetSystem_ReqDetour req;
    req.mId[0] = 5;
    RpcNetSystem_AnsDetour ans;
    ans.mHopCount = 2;
    ans.mHops[0] = 1;
    ans.mHops[1] = 3;
    ans.mTime = 100;
    RpcNetSystem_RouteKey key;
    key.mKey = 0x12345678;
    RpcNetSystem_RouteKeyAck ack;
    RpcNetSystem_LinkState link;
    link.mLink[2] = {1, 300, 40};
    link.mForwardCount = 1;
    link.mForward[0] = {7, 64};
    RpcNetSystem_Core core;
    core.mLength = 20;
    RpcNetSystem_HealthCheck health;
    health.mLoss = 0.5f;
    RpcNetSystem_Leave leave;
    RpcNetSystem_Entry entry;
    entry.mEntry = true;
    RpcNetSystem_Match match;
    match.mFlag = true;
    match.mMask = 5;
    RpcNetSystem_Terminate terminate;
    terminate.mMask = 3;
    cRemoteCall* all[] = {&tryConnect, &req, &ans, &key, &ack, &link, &core, &health, &leave, &entry, &match, &terminate};
    std::vector<std::string> seeds;
    for (cRemoteCall* m : all) seeds.push_back(encoded(m));
    // The departure checks, one with an index no member has.
    TagChecker::RpcSyncReq syncReq;
    syncReq.mIndex = 2;
    syncReq.mId = 502;
    syncReq.mTag = 9;
    TagChecker::RpcSyncAns syncAns;
    syncAns.mIndex = 31;
    syncAns.mId = 502;
    syncAns.mTag = 0xffffffffu;
    seeds.push_back(encoded(&syncReq));
    seeds.push_back(encoded(&syncAns));
    return seeds;
  });
}
