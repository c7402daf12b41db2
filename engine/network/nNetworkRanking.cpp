#include "engine/network/nNetworkRanking.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nNetwork::nRanking::Object, "nNetwork::nRanking::Object", KxObject, 0);

namespace nNetwork::nRanking {

void Object::registerProperties(KxPropertyList* list) { list->addField<KX_PROP_BOOL>("mStarted", this, &mStarted); }

}  // namespace nNetwork::nRanking
