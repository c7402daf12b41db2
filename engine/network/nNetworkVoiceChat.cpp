#include "engine/network/nNetworkVoiceChat.h"

#include "engine/core/KxPropertyList.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::VoiceChat, "nNetwork::VoiceChat", KxObject, 0);

namespace nNetwork {

void VoiceChat::registerProperties(KxPropertyList* list) { list->addField<KX_PROP_BOOL>("mInit", this, &mInit); }

void VoiceChat::open() {
  sNetwork* network = sNetwork::get();
  if (!mInit && network && network->getSession(0)) mInit = true;
}

}  // namespace nNetwork
