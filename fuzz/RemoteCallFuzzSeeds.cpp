// Writes the remote-call receipt's seeds with makeCall: each body form to
// each procedure and to an unknown id, the asynchronous answer, and the
// refused kinds (a class reference, an unmarked class, cut bodies).
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/network/cRemoteProcedure.h"
#include "engine/network/sRemoteProcedure.h"
#include "fuzz/KxFuzzSeedWriter.h"
#include "tests/engine/network/RemoteCallMessages.h"

namespace {

std::string seed(s8 sender, u32 id, cRemoteCall* message) {
  KxMemoryStream out;
  sRemoteProcedure::makeCall(&out, id, message);
  std::string s(1, char(sender));
  s.append(static_cast<const char*>(out.getBuffer()), out.getPosition());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "call", [] {
    kxnettest::markTestMessages();
    kxnettest::RawCall raw;
    raw.mA = 11;
    kxnettest::SerializedCall serialized;
    serialized.mValue = 7;
    serialized.mText = "a text";
    kxnettest::OwnCall own;
    own.mFirst = 1;
    own.mSecond = 2;
    kxnettest::ReferenceCall reference;
    kxnettest::UnmarkedCall unmarked;
    cRemoteProcedureAsync::MsgQXRV_Async answer;
    std::vector<std::string> seeds;
    for (u32 id : {1u, 2u, 3u}) {
      seeds.push_back(seed(0, id, &raw));
      seeds.push_back(seed(1, id, &serialized));
      seeds.push_back(seed(2, id, &own));
    }
    seeds.push_back(seed(1, 2, &answer));
    seeds.push_back(seed(-1, 2, &answer));
    seeds.push_back(seed(0, 1, &reference));
    seeds.push_back(seed(0, 1, &unmarked));
    const std::string whole = seed(3, 3, &serialized);
    seeds.push_back(whole.substr(0, whole.size() / 2));
    seeds.push_back(std::string(1, '\0') + "\x00\x00");
    return seeds;
  });
}
