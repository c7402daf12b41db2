#include "engine/network/nNetworkSessionDatabase.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nNetwork::SessionDatabase, "nNetwork::SessionDatabase", KxObject, 0);

namespace nNetwork {

void SessionDatabase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mMemberCount", this, &mMemberCount);
  list->addArray<KX_PROP_CLASS>("MEMBER LIST", this, mMember, MEMBER_MAX);
  list->addArray<KX_PROP_CLASS>("ROUTE LIST", this, mRoute, ROUTE_MAX);
}

Member* SessionDatabase::getRouteMember(s32 route) {
  Route* r = getRoute(route);
  return r ? getMember(r->getMemberIndex()) : nullptr;
}

}  // namespace nNetwork
