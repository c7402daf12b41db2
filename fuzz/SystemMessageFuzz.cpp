// One system message as a peer sends it: class id and body decoded; what
// decodes is written again, which must succeed and give a body the decoder
// reads back the same way. A departure check goes on to a tag checker, from
// a sender that may be no member; every message goes to a connection
// manager whose routes are free, waiting on a connect, linked without a key,
// established, and failed, and which then runs its update.
#include <memory>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/nNetworkTagChecker.h"

namespace {

class IdlePeerToPeer : public nNetwork::PeerToPeer {
 public:
  bool send(s32, const void*, u32) override { return true; }
  void disconnect(s32) override {}
  bool canStart(KxNetJob*) override { return true; }
  s32 start(KxNetJob*) override { return 0; }
  s32 updateJob(KxNetJob* job) override { return job->isAbort() ? -1 : 0; }
  void onJobFinish(KxNetJob*) override {}
  void onJobError(KxNetJob*) override {}
};

// Routes 0-3: waiting on a connect, linked without a key, established (a
// member's), failed; route 4 does not exist and -1 is the own member's.
void setRoutes(nNetwork::Session* s) {
  nNetwork::Connect* c = s->getConnect();
  nNetwork::SessionDatabase* db = s->getDatabase();
  c->dropAllRoutes();
  for (s32 r = 0; r < 4; ++r) {
    KxNetUniqueId peer;
    u8 id[KxNetUniqueId::DATA_SIZE] = {5};
    id[4] = u8(r + 1);
    peer.copyFrom(id, sizeof id);
    c->connectTo(u32(r + 1), peer, nNetwork::Route::ConnectInfo{});
  }
  db->getRoute(0)->setRequestId(77);
  db->getRoute(1)->onConnected(1);
  nNetwork::Route* established = db->getRoute(2);
  established->onConnected(2);
  db->takeRouteKey(2, 0x2222, nullptr);
  established->setEstablished();
  established->setMemberIndex(1);
  db->getMember(1)->setRouteIndex(2);
  db->getRoute(3)->onConnected(3);
  db->getRoute(3)->setError(nNetwork::ROUTE_ERROR_UNRESPONSIVE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 2048) return 0;
  nNetwork::markSystemMessages();
  std::vector<u8> bytes(input, input + size);
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  std::unique_ptr<cRemoteCall> message(cRemoteCall::decode(&in));
  if (!message) return 0;
  KxMemoryStream out;
  if (!cRemoteCall::encode(&out, message.get())) __builtin_trap();
  std::vector<u8> again(static_cast<const u8*>(out.getBuffer()), static_cast<const u8*>(out.getBuffer()) + out.getPosition());
  again.push_back(0);
  KxMemoryStream back(again.data(), u32(again.size() - 1), KxMemoryStream::READABLE);
  std::unique_ptr<cRemoteCall> twice(cRemoteCall::decode(&back));
  if (!twice || twice->getDTI() != message->getDTI()) __builtin_trap();

  static nNetwork::Session* session = [] {
    auto* s = new nNetwork::Session;
    s->setup();
    nNetwork::SessionDatabase* db = s->getDatabase();
    db->setOwnIndex(0);
    for (s32 m = 0; m < 3; ++m) db->setMemberValid(m, true);
    db->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);
    s->getConnect()->setPeerToPeer(new IdlePeerToPeer);
    return s;
  }();
  const s32 sender = s32(size % 7) - 2;
  session->getTagChecker()->receive(sender, message.get());
  session->getTagChecker()->sync(s32(size % 5));

  setRoutes(session);
  nNetwork::Connect* connect = session->getConnect();
  connect->setRelaySupport((input[0] & 1) != 0);
  connect->setCloseHold((input[0] & 2) != 0);
  connect->receiveMessage(s32(size % 6) - 1, bytes.data(), u32(size));
  connect->update();
  return 0;
}
