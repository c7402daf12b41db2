/*
 * Takes one received message through up to four handlers: receive runs deliver once per pass, and
 * deliver offers the message first to the object named by getReceiver, then to dispatch if that
 * object is missing or declines. The base hooks handle nothing, so a subclass overrides just the
 * stage it needs. The asynchronous form picks answer messages out in dispatch and collects the
 * senders in a bit mask until enough members of the session have answered.
 */
#include "engine/network/cRemoteProcedure.h"

#include <bit>

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"
#include "engine/network/sRemoteProcedure.h"

KX_DEFINE_DTI(cRemoteProcedure, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(cRemoteProcedureAsync, cRemoteProcedure, 0);
KX_DEFINE_DTI_NAMED(cRemoteProcedureAsync::MsgQXRV_Async, "cRemoteProcedureAsync::MsgQXRV_Async", cRemoteCall, 0);

namespace {
// Runs at static initialisation. The plain-value mark goes with the ATTRIBUTE_RAW that the class's
// constructor sets.
const cRemoteCall::MessageMark kAsyncAnswer(&cRemoteProcedureAsync::MsgQXRV_Async::DTI, true);
}

// ---- cRemoteProcedure ----

cRemoteProcedure::cRemoteProcedure(u32 id) : mID(id) { nativeMutexInit(&mMutex); }

cRemoteProcedure::~cRemoteProcedure() {
  // Unregistered first, while the mutex and the group names still exist.
  if (sRemoteProcedure* system = sRemoteProcedure::get()) system->unregister(this);
  nativeMutexTerm(&mMutex);
  mGroup = KxString();
  mGroupNames.clear();
}

void cRemoteProcedure::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mID", this, &mID);
  list->addField<KX_PROP_STRING>("mGroup", this, &mGroup);
  list->addField<KX_PROP_BOOL>("mValid", this, &mValid);
  list->addField<KX_PROP_BOOL>("mKill", this, &mKill);
}

bool cRemoteProcedure::invoke(s32 id, const void* bytes, u32 size) { return mHandler.invoke(id, bytes, size); }

bool cRemoteProcedure::onReceive(cRemoteCall*, bool, s32) { return false; }

bool cRemoteProcedure::receive(cRemoteCall* message, s32 sender) {
  // Kept in two variables because deliver(...) || deliver(...) would skip the second pass once the
  // first had handled the message.
  const bool first = deliver(message, true, sender);
  const bool second = deliver(message, false, sender);
  return first || second;
}

bool cRemoteProcedure::deliver(cRemoteCall* message, bool firstPass, s32 sender) {
  if (Receiver* r = getReceiver(message, firstPass, sender)) {
    if (r->onRemoteCall(message, firstPass, sender)) return true;
  }
  return dispatch(message, firstPass, sender);
}

bool cRemoteProcedure::dispatch(cRemoteCall*, bool, s32) { return false; }

cRemoteProcedure::Receiver* cRemoteProcedure::getReceiver(cRemoteCall*, bool, s32) { return nullptr; }

// ---- cRemoteProcedureAsync ----

bool cRemoteProcedureAsync::dispatch(cRemoteCall* message, bool firstPass, s32 sender) {
  // An answer is taken in the first pass only; in the second the same message goes on to
  // onReceive.
  if (firstPass && kxCast<MsgQXRV_Async>(message)) {
    onAnswer(message, sender);
    return true;
  }
  return onReceive(message, firstPass, sender);
}

void cRemoteProcedureAsync::onAnswer(cRemoteCall*, s32 member) {
  // The own member's index is -1 before it joins; the mask has 32 bits.
  if (member < 0 || member > 31) return;
  mAnswered |= 1u << member;
  u32 n = 0;
  if (sNetwork* network = sNetwork::get()) {
    if (const nNetwork::SessionDatabase* database = network->getSessionDatabase()) n = database->getMemberCount();
  }
  // Shifting a 32-bit value by 32 is undefined, hence the separate case. Three members give (1 <<
  // 3) - 1 = 7, so an answer from index 3 or above is recorded but does not count.
  const u32 mask = n >= 32 ? ~0u : (1u << n) - 1;
  if (u32(std::popcount(mAnswered & mask)) >= n) mComplete = true;
}
static_assert(sizeof(cRemoteProcedureAsync::MsgQXRV_Async) == 16, "no padding bytes");
