// One system message as a peer sends it: class id and body decoded; what
// decodes is written again, which must succeed and give a body the decoder
// reads back the same way. A departure check goes on to a tag checker, from
// a sender that may be no member.
#include <memory>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/nNetworkTagChecker.h"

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
    return s;
  }();
  const s32 sender = s32(size % 7) - 2;
  session->getTagChecker()->receive(sender, message.get());
  session->getTagChecker()->sync(s32(size % 5));
  return 0;
}
