#include "engine/network/nNetworkSessionDatabase.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nNetwork::SessionDatabase, "nNetwork::SessionDatabase", KxObject, 0);

namespace nNetwork {

void SessionDatabase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mMemberCount", this, &mMemberCount);
}

}  // namespace nNetwork
