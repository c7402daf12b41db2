// Writes the peer message fuzz target's seeds with the codec itself: engine
// data, a member introduction and a member list, as a host sends them.
#include "fuzz/KxFuzzSeedWriter.h"
#include "platform/ios/McPeerCodec.h"
#include "tests/support/McScriptedPeer.h"

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "peer", [] {
    std::vector<std::string> seeds;
    auto add = [&](const std::vector<u8>& bytes) { seeds.emplace_back(bytes.begin(), bytes.end()); };
    const std::string text = "objection";
    add(McPeerCodec::makeDataMessage(reinterpret_cast<const u8*>(text.data()), text.size()));
    const auto a = std::make_shared<const MCPeerID>(41, "member a");
    const auto b = std::make_shared<const MCPeerID>(42, "member b");
    add(McPeerCodec::makeMemberMessage(a, kxtest::scriptedUniqueId(41)));
    add(McPeerCodec::makeMemberListMessage({{kxtest::scriptedUniqueId(41), a}, {kxtest::scriptedUniqueId(42), b}}));
    return seeds;
  });
}
