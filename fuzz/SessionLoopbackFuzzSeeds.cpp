// Writes the live session target's seeds: runs of records that carry each
// system message the match, the tag checker and the connection manager take,
// voice bytes for the voice chat, the match operations and a datagram.
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/nNetworkTagChecker.h"
#include "engine/network/nNetworkVoiceChat.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

using namespace nNetwork;

enum : u8 { DATAGRAM = 0, TO_HOST = 1, FROM_HOST = 2, OPERATION = 3 };
// Bits of the second byte, above the callback index in bits 0-3. The target turns TAGGED into send
// flags 0x110, which already include the 0x10 that RELIABLE gives.
enum : u8 { RELIABLE = 0x10, TAGGED = 0x20 };
enum : u8 { ENTER = 0, LEAVE_ENTRY = 1, MATCH = 2, TERMINATE = 3 };
constexpr u8 SYSTEM = 3;
constexpr u8 CONNECT = 2;

// The length is one byte, so the payload must stay within 255 bytes; past that, the target would
// read the rest as further records.
std::string record(u8 kind, u8 how, const std::string& bytes) {
  std::string r = {char(kind), char(how), char(bytes.size())};
  return r + bytes;
}

// A message that fails to encode gives an empty string, so its neighbours in a joined seed still
// parse. For SYSTEM the second byte is 0x13.
std::string message(u8 kind, u8 callback, cRemoteCall* m) {
  KxMemoryStream out;
  if (!cRemoteCall::encode(&out, m)) return {};
  return record(kind, u8(callback | RELIABLE), std::string(static_cast<const char*>(out.getBuffer()), out.getPosition()));
}

// The host's (member 0) or the joiner's (member 1) match operation.
std::string operation(u32 member, u8 op) { return std::string(1, char(OPERATION | member << 2 | op << 3)); }

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "session", [] {
    RpcNetSystem_Entry entry;
    entry.mEntry = true;
    RpcNetSystem_Match match;
    match.mFlag = true;
    match.mMask = 3;
    RpcNetSystem_Match backward;
    RpcNetSystem_Terminate terminate;
    terminate.mFlag = true;
    terminate.mMask = 3;
    RpcNetSystem_Leave leave;
    RpcNetSystem_HealthCheck health;
    health.mLoss = 0.25f;
    RpcNetSystem_RouteKey key;
    key.mKey = 0x12345678;
    TagChecker::RpcSyncReq sync;
    sync.mIndex = 1;
    // The same value the target sets as session 1's self key, the session that sends this message.
    sync.mId = 0xB2B2B2B2;
    sync.mTag = 4;
    const std::string voice = record(TO_HOST, VoiceChat::CALLBACK_INDEX, std::string(16, '\1'));
    const std::string data = record(TO_HOST, 6 | TAGGED, "hello");
    // A datagram has no callback byte. The target takes 12 % 248 + 4 = 16 body bytes, so exactly
    // 16 must follow or it stops reading.
    std::string datagram = {char(DATAGRAM), char(12)};
    datagram += std::string(16, '\x5a');
    // The target takes at most 16 records and runs its frames only after the last, so a joined
    // seed's operations all happen before any of its messages is delivered.
    return std::vector<std::string>{
        message(TO_HOST, SYSTEM, &entry),
        message(FROM_HOST, SYSTEM, &entry) + message(FROM_HOST, SYSTEM, &match) +
            message(FROM_HOST, SYSTEM, &terminate),
        message(FROM_HOST, SYSTEM, &match) + message(FROM_HOST, SYSTEM, &backward),
        message(TO_HOST, SYSTEM, &match),
        message(TO_HOST, SYSTEM, &leave),
        message(TO_HOST, SYSTEM, &sync),
        message(TO_HOST, CONNECT, &health) + message(FROM_HOST, CONNECT, &key),
        voice,
        voice + data + data,
        operation(0, ENTER) + operation(1, ENTER) + operation(0, MATCH) + operation(1, MATCH),
        operation(0, ENTER) + operation(0, MATCH) + voice + operation(0, TERMINATE) + operation(0, LEAVE_ENTRY),
        datagram,
    };
  });
}
