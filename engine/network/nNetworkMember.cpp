#include "engine/network/nNetworkMember.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nNetwork::Member, "nNetwork::Member", KxObject, 0);

namespace nNetwork {

void Member::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("Id", this, &mId);
  list->addField<KX_PROP_S32>("RouteIndex", this, &mRouteIndex);
}

void Member::reset() {
  mId = 0;
  setTag(0);
  mRouteIndex = -1;
}

}  // namespace nNetwork
