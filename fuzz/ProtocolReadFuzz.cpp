// One received section read by a protocol as the transport hands it over.
// Input byte 0 picks the kind (standard, broadcast, minimum), byte 1 the
// route; the rest is the section's data. The route is opened afresh with
// messages queued (some sent once) and, for the standard kind, a message half
// put together, so that acknowledgements, retransmitted numbers and
// reassembly meet what a peer sends. The protocol then writes and updates as
// the next frame would, and every delivered message is read whole.
#include <vector>

#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

using namespace nNetwork;

class FuzzSession : public Session {
 public:
  bool deliver(u32, s32 route, const void* data, u32 length) override {
    if (route < 0 || route > 3 || length > ProtocolStandard::LARGE_SIZE) __builtin_trap();
    const u8* b = static_cast<const u8*>(data);
    volatile u8 sum = 0;
    for (u32 i = 0; i < length; ++i) sum = u8(sum + b[i]);
    return (length & 7) != 7;  // now and then refused, as a full queue would
  }
};

struct Ends {
  Ends() {
    network.createSession();
    session.setup();
    protocols[0] = new ProtocolStandard(false, 1);
    protocols[1] = new ProtocolBroadcast;
    protocols[2] = new ProtocolMinimum;
    for (Protocol* p : protocols) p->setOwner(&session);
    for (s32 r = 0; r < 4; ++r) {
      session.getDatabase()->getRoute(r)->setup(u32(r + 1), nullptr, nullptr);
      session.getDatabase()->getRoute(r)->setMemberIndex(r);
    }
  }
  sNetwork network;
  FuzzSession session;
  Protocol* protocols[3] = {};
};

Session& session();

void preload(Protocol* p, s32 route) {
  static const std::vector<u8> message(700, 0x5a);
  p->openRoute(route);
  session().getDatabase()->getRoute(route)->reset();
  session().getDatabase()->getRoute(route)->setup(u32(route + 1), nullptr, nullptr);
  session().getDatabase()->getRoute(route)->setMemberIndex(route);
  p->send(message.data(), 300, route, 0x110, 1, 9);
  p->send(message.data(), 50, route, 0x03, 2, 0);
  PacketWriter writer;
  p->write(route, writer, 512, session().getDatabase()->getRoute(route));
  p->send(message.data(), 200, route, 0x10, 3, 0);
  if (kxCast<ProtocolStandard>(p)) {
    // The first piece of a longer message, numbered 1.
    kxtest::StandardSectionBuilder b;
    b.entries = {{0x51, std::nullopt, std::vector<u8>(message.begin(), message.begin() + 192)}};
    const std::vector<u8> half = b.build();
    p->read(route, half.data(), u32(half.size()));
  }
}

Ends& ends() {
  static Ends e;
  return e;
}
Session& session() { return ends().session; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2 || size > 600) return 0;
  Protocol* p = ends().protocols[input[0] % 3];
  const s32 route = s32(input[1] % 4);
  preload(p, route);
  const std::vector<u8> data(input + 2, input + size);
  p->read(route, data.data(), u32(data.size()));
  PacketWriter writer;
  p->write(route, writer, 512, session().getDatabase()->getRoute(route));
  p->update();
  p->closeRoute(route);
  return 0;
}
