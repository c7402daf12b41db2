/*
 * Keeps a talker's send tick and, when the talker is set up, clears the own member's talking bit
 * on teardown, which the destructor also runs.
 */
#include "engine/network/nNetworkTalker.h"

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Talker, "nNetwork::Talker", KxObject, 0);

namespace nNetwork {

Talker::~Talker() { final(); }

void Talker::registerProperties(KxPropertyList* list) {
  list->addEvent("Init", this, &Talker::init);
  list->addEvent("Final", this, &Talker::final);
  list->addField<KX_PROP_BOOL>("mInit", this, &mInit);
  list->addField<KX_PROP_S32>("mUserIndex", this, &mUserIndex);
  list->addField<KX_PROP_S32>("mDst", this, &mDst);
  list->addField<KX_PROP_U64>("mSendTime", this, &mSendTime);
  list->addAccessor<KX_PROP_BOOL>("Loopback", this, &Talker::isLoopback, &Talker::setLoopback);
}

void Talker::final() {
  if (!mInit) return;
  sNetwork* network = sNetwork::get();
  Session* session = network ? network->getSession(0) : nullptr;
  SessionDatabase* db = session ? session->getDatabase() : nullptr;
  if (Member* own = db ? db->getMember(db->getOwnIndex()) : nullptr) own->setTalking(false);
  mInit = false;
}

bool Talker::update() {
  if (!mInit) return false;
  const u64 now = KxNetClock::now();
  // With mSendTime at 1000, a call at 1030 moves it to 1100 and keeps the rhythm. A call at 1250
  // finds 1100 already past and sets 1350, so a stall yields one tick and not a burst.
  if (now < mSendTime) return false;
  mSendTime += TICK_MS;
  if (mSendTime < now) mSendTime = now + TICK_MS;
  return true;
}

}  // namespace nNetwork
