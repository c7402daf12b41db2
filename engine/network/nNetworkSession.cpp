/*
 * Ties the session's parts together: outgoing messages are resolved from a destination code to
 * routes and given to the transport, while incoming ones, and those to the own member, go through
 * the callback queue. The constructor attaches the driver and system receiver, and setup must run
 * before messages can be sent. System messages use the same paths on callback index 3 and are
 * decoded here for the match object and tag checker. Observers are told of events through one
 * macro that falls silent once the session is terminated.
 */
#include "engine/network/nNetworkSession.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/network/KxNetServiceContext.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/nNetworkTransport.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Session, "nNetwork::Session", KxObject, 0);

namespace nNetwork {

Session::Session() {
  nativeMutexInit(&mLock);
  mDriver.attach(this);
  // Index 3 has to match the one sendSystemMessage passes to send, or system messages would never
  // reach receiveSystemMessage.
  mCallback.setEntry(3, &mSystemReceiver, false, false);
}

Session::~Session() {
  // Registrations 1 and 3 serve the session in slot 0 (the only one that
  // takes registrations) and go with it.
  if (sNetwork* network = sNetwork::get(); network && network->getSession(0) == this) {
    network->clearCallback(1);
    network->clearCallback(3);
  }
  // Has to come before the deletes, since it still uses the connection manager, match object and
  // database. Observers still registered hear onClosed from here, so they must be alive or removed
  // by then.
  close();
  mTagChecker.release();
  delete mpConnect;
  mpConnect = nullptr;
  delete mpMatch;
  mpMatch = nullptr;
  if (mpTransport) {
    // Routes are reset while their protocols still exist. The session made the protocols in setup
    // and deletes them itself, emptying each slot so that the transport keeps no pointer to a
    // deleted one.
    for (s32 r = 0; r < s32(SessionDatabase::ROUTE_MAX); ++r) mpTransport->resetRoute(r);
    for (u32 slot = 0; slot < Transport::SLOT_MAX; ++slot) {
      delete mpTransport->getProtocol(slot);
      mpTransport->setProtocol(slot, nullptr);
    }
    delete mpTransport;
  }
  delete mpDatabase;
  nativeMutexTerm(&mLock);
}

void Session::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr);
  list->addField<KX_PROP_U32>("mUserIndex", this, &mUserIndex);
  list->addField<KX_PROP_U32>("mService", this, &mService);
  list->addField<KX_PROP_CLASS>("mDriver", this, &mDriver);
  list->addField<KX_PROP_CLASSREF>("mpDatabase", this, &mpDatabase);
  list->addField<KX_PROP_CLASSREF>("mpConnect", this, &mpConnect);
  list->addField<KX_PROP_CLASSREF>("mpTransport", this, &mpTransport);
  list->addField<KX_PROP_CLASS>("mCallback", this, &mCallback);
}

// Each part is made only if it is not there yet, so a second call keeps the existing objects and
// just refreshes the pool and owners.
void Session::setup() {
  sNetwork* network = sNetwork::get();
  mpBlockPool = network ? network->getBlockPool() : nullptr;
  mCallback.setOwner(this);
  mTagChecker.setOwner(this);
  if (!mpDatabase) mpDatabase = new SessionDatabase;
  if (!mpTransport) {
    // Members only, one extra copy; and the system protocol, which takes
    // peers that are not members yet.
    mpTransport = new Transport;
    mpTransport->setProtocol(0, new ProtocolStandard(false, 1));
    mpTransport->setProtocol(3, new ProtocolStandard(true, 0));
    mpTransport->setOwner(this);
  }
  if (!mpConnect) {
    mpConnect = new Connect;
    mpConnect->setup(this);
  }
  if (!mpMatch) {
    mpMatch = new Match;
    mpMatch->setOwner(this);
  }
}

void Session::updateDriver() {
  mDriver.update();
  if (mpMatch) mpMatch->update();
}

void Session::updateTransport() {
  Lock lock(this);
  if (mpTransport) mpTransport->update();
}

void Session::sendDatagram(s32 peerId, const void* data, u32 length) {
  if (mpConnect) mpConnect->sendDatagram(peerId, data, length);
}

// Tries the cases in order: explicit route, session not joined, several members, own member, one
// other member. An addressee that does not exist or has no route yields true; false is kept for a
// refusal by the transport or the callback queue.
bool Session::send(const void* data, u32 length, s32 destination, u32 flags, u32 callbackIndex) {
  if (!mpDatabase || !mpTransport) return false;
  Lock lock(this);
  const bool joined = mpDatabase->isJoined();
  const s32 own = mpDatabase->getOwnIndex();
  u32 tag = 0;
  // Both bits are needed: 0x10 alone goes out with tag 0. The tag is drawn once, before the loop
  // over members, so every addressee of one message sees the same tag.
  if ((flags & 0x110) == 0x110 && joined) {
    if (Member* m = mpDatabase->getMember(own)) tag = m->incrementTag();
  }
  if (flags & 0x20) {
    if (destination >= 0 && destination < s32(SessionDatabase::ROUTE_MAX))
      return mpTransport->send(data, length, destination, flags, callbackIndex, tag);
    return true;
  }
  if (!joined) {
    // Before joining there is no member index, so a message to all or to oneself comes back with
    // member -1; other destinations are dropped.
    if (destination == 128 || destination == 64) return mCallback.push(callbackIndex, -1, -1, data, length);
    return true;
  }
  // Codes above 64 can name several members. For example 192 is bit 7 plus bit 6: every member but
  // the own one.
  if (destination > 64) {
    bool local = false, sent = true;
    for (s32 m = 0; m < s32(SessionDatabase::MEMBER_MAX); ++m) {
      if (!isDestination(m, destination)) continue;
      if (m == own) {
        local = true;
        continue;
      }
      const s32 route = mpDatabase->getMemberRoute(m);
      // One refusal does not stop the loop; the remaining members still get the message and only
      // the result turns false.
      if (route >= 0 && !mpTransport->send(data, length, route, flags, callbackIndex, tag)) sent = false;
    }
    if (local && !mCallback.push(callbackIndex, -1, own, data, length)) sent = false;
    return sent;
  }
  if (destination == 64 || destination == own) {
    if (own >= 0) return mCallback.push(callbackIndex, -1, own, data, length);
    return true;
  }
  if (!mpDatabase->isMemberValid(destination)) return true;
  const s32 route = mpDatabase->getMemberRoute(destination);
  if (route >= 0) return mpTransport->send(data, length, route, flags, callbackIndex, tag);
  return true;
}

// A route with no record is still pushed, with member -1, so receivers must be ready for an
// unknown sender.
bool Session::deliver(u32 callbackIndex, s32 route, const void* data, u32 length) {
  const Route* r = mpDatabase ? mpDatabase->getRoute(route) : nullptr;
  // Route -1 is the own member's data to itself.
  const s32 member = r ? r->getMemberIndex() : (route < 0 && mpDatabase ? mpDatabase->getOwnIndex() : -1);
  return mCallback.push(callbackIndex, route, member, data, length);
}

void Session::setRouteTag(s32 route, u32 tag) {
  if (Member* m = mpDatabase ? mpDatabase->getRouteMember(route) : nullptr) m->setTag(tag);
}

bool Session::isDestination(s32 member, s32 destination) const {
  if (!mpDatabase || !mpDatabase->isMemberValid(member)) return false;
  const s32 own = mpDatabase->getOwnIndex();
  const Member* m = mpDatabase->getMember(member);
  // Tested before the bit 6 rule below: 64 is that bit alone, which would otherwise shut out the
  // very member it names.
  if (destination == 64) return member == own;
  if ((destination & 0x40) && member == own) return false;
  if ((destination & 0x10000) && m->isMute()) return false;
  if ((destination & 0x20000) && m->isRestrict()) return false;
  if (destination >= 0 && destination <= 63) return destination == member;
  if (destination & 0x80) return true;
  // Any shared group bit is enough: destination 0x500 gives mask 5, which matches a member of
  // group 4 but not one of group 2.
  return ((u32(destination) >> 8) & 0xff & m->getGroup()) != 0;
}

void Session::sendSystemMessage(s32 destination, cRemoteCall* message) {
  if (!message) return;
  u8 buffer[1024];
  KxMemoryStream stream(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
  // A message that does not encode into the 1024 bytes is dropped without a report. The caller
  // still owns the message, which is not deleted here.
  if (!cRemoteCall::encode(&stream, message)) return;
  send(buffer, stream.getPosition(), destination, 0x10, 3);
}

// The lock is held while waiting messages are delivered. A receiver that calls send is on the same
// thread, so its Lock passes through instead of blocking.
void Session::updateConnections() {
  Lock lock(this);
  if (mpConnect) mpConnect->update();
  mCallback.update();
  mCallback.updateRates();
}

void Session::receiveSystemMessage(s32 member, const void* data, u32 length) {
  if (!data) return;
  KxMemoryStream stream(const_cast<void*>(data), length, KxMemoryStream::READABLE);
  cRemoteCall* message = cRemoteCall::decode(&stream);
  if (!message) return;
  // Compares the exact class. The leaving member's route is put in error first, and the message
  // then still goes to the match object and tag checker.
  if (message->getDTI() == &RpcNetSystem_Leave::DTI && mpDatabase) {
    if (Route* r = mpDatabase->getRoute(mpDatabase->getMemberRoute(member))) r->setError(0x8001003cu);
  }
  if (mpMatch) mpMatch->receive(member, message);
  mTagChecker.receive(member, message);
  // The decoded message belongs to this method, so neither receiver may keep the pointer after its
  // call.
  delete message;
}

// The inner block frees the lock before observers are called, unless the caller already held it.
// Unlike the other notifications, onClosed is not held back by termination.
void Session::close() {
  {
    Lock lock(this);
    if (mDriver.getDriver()) mDriver.detach();
    if (mpConnect) {
      mpConnect->dropAllRoutes();
      mpConnect->releasePeerToPeer();
    }
    if (mpDatabase) mpDatabase->reset();
    if (mpMatch) mpMatch->reset();
    mUserIndex = 0;
    mService = 0;
  }
  for (SessionObserver* o : mpObserver)
    if (o) o->onClosed();
}

bool Session::addObserver(SessionObserver* observer) {
  if (!observer) return false;
  for (SessionObserver* o : mpObserver)
    if (o == observer) return false;
  // Takes the first empty slot, so a slot freed by a removal is used again and slot order need not
  // be the order of adding.
  for (SessionObserver*& o : mpObserver)
    if (!o) {
      o = observer;
      return true;
    }
  return false;
}

void Session::removeObserver(SessionObserver* observer) {
  // Empties the slot without shifting the others, so an observer may remove itself during a
  // notification and the running loop skips nobody.
  for (SessionObserver*& o : mpObserver)
    if (o == observer) o = nullptr;
}

// The return leaves the notify method itself. Termination is tested once before the loop, so
// observers later in the order still hear an event during which an earlier one ends the session.
#define KX_NOTIFY(call)                   \
  do {                                    \
    if (isTerminated()) return;           \
    for (SessionObserver* o : mpObserver) \
      if (o) o->call;                     \
  } while (0)

void Session::keepError(const Fatal* error) {
  if (!error) return;
  // Copied, as the caller's record need not outlive the call. A null error leaves the last one in
  // place.
  mLastError = *error;
  if (sNetwork* network = sNetwork::get()) network->reportFatal(error);
}

void Session::notifyTerminated(const Fatal& error) {
  // Tested before keepError, so an error that arrives after termination cannot replace the one
  // already kept.
  if (isTerminated()) return;
  keepError(&error);
  KX_NOTIFY(onTerminated(error));
}
void Session::notifyMemberJoined(s32 member) { KX_NOTIFY(onMemberJoined(member)); }
void Session::notifyMemberLeft(s32 member) { KX_NOTIFY(onMemberLeft(member)); }
void Session::notifyEntryChanged(s32 member, bool on) { KX_NOTIFY(onEntryChanged(member, on)); }
void Session::notifyHostChanged(s32 member) { KX_NOTIFY(onHostChanged(member)); }
void Session::notifySearchResults(const SearchResultList* results) { KX_NOTIFY(onSearchResults(results)); }
void Session::notifyCreated(bool success, const Fatal* error) {
  if (isTerminated()) return;
  keepError(error);
  KX_NOTIFY(onCreated(success, error));
}
void Session::notifySearchFinished(bool success, const Fatal* error) {
  if (isTerminated()) return;
  keepError(error);
  KX_NOTIFY(onSearchFinished(success, error));
}
void Session::notifyJoined(bool success, const Fatal* error) {
  if (isTerminated()) return;
  keepError(error);
  KX_NOTIFY(onJoined(success, error));
}
void Session::notifyFlag1Changed(bool success, bool on, const Fatal* error) {
  if (isTerminated()) return;
  keepError(error);
  KX_NOTIFY(onFlag1Changed(success, on, error));
}
void Session::notifyMatched() { KX_NOTIFY(onMatched()); }
void Session::notifyMatchTerminated() { KX_NOTIFY(onMatchTerminated()); }
void Session::notifyFlag2Set() { KX_NOTIFY(onFlag2Set()); }
void Session::notifyFlag2Cleared() { KX_NOTIFY(onFlag2Cleared()); }
void Session::notifyPendingDone() { KX_NOTIFY(onPendingDone()); }

#undef KX_NOTIFY

void Session::terminate(const Fatal& error) {
  // mAttr starts as 2, so this step is skipped until setAttr turns bit 0 on. It has to precede
  // notifyTerminated for observers to hear the failed operation before the end. Nothing here sets
  // mTerminated; that is left to setTerminated or the driver's state.
  if (mAttr & 1) {
    // An operation left unfinished is reported as failed first.
    switch (mDriver.getState()) {
      case SessionDriver::STATE_CREATING: notifyCreated(false, &error); break;
      case SessionDriver::STATE_SEARCHING: notifySearchFinished(false, &error); break;
      case SessionDriver::STATE_JOINING: notifyJoined(false, &error); break;
      case SessionDriver::STATE_SETTING_FLAG_1: notifyFlag1Changed(false, false, &error); break;
      default: break;
    }
  }
  notifyTerminated(error);
}

void Session::fetchOwnUniqueId() {
  sNetwork* network = sNetwork::get();
  KxNetServiceContext* context = network ? network->findServiceContext(mUserIndex, s32(mService)) : nullptr;
  // Relies on setUser having been called, as close sets user and service back to 0. Without a
  // context the id fetched earlier stays.
  if (context) context->getLocalUniqueId(&mOwnUniqueId);
}

}  // namespace nNetwork
