/*
 * Turns the reports of a Driver into session changes and runs that driver once per update. An
 * event typically moves mState, updates the database and then notifies the session, so observers
 * that look into the database see the new state. The driver is owned here and deleted on
 * replacement or detach, while the session is only pointed to. Ending takes several frames:
 * onTerminated marks the state, and update closes the session once the end time, the end job and
 * the ending flag are cleared and the connections are idle.
 */
#include "engine/network/nNetworkSessionDriver.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkRoute.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"

KX_DEFINE_DTI_NAMED(nNetwork::SessionDriver, "nNetwork::SessionDriver", KxObject, 0);

namespace nNetwork {

SessionDriver::~SessionDriver() { detach(); }

void SessionDriver::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mState", this, &mState);
  list->addField<KX_PROP_BOOL>("mCanHost", this, &mCanHost);
  list->addField<KX_PROP_CLASSREF>("mpDriver", this, reinterpret_cast<KxObject**>(&mpDriver));
}

void SessionDriver::attach(Session* session) {
  // The session is not owned, and it has to outlive its use here. Entry 1 of its callback leads to
  // receive, which passes the data on to the driver.
  mpSession = session;
  if (session) session->getCallback()->setEntry(1, &mReceiver, false, true);
}

// The session pointer and the mCanHost setting stay, so another driver can be set without a new
// attach.
void SessionDriver::detach() {
  delete mpDriver;
  mpDriver = nullptr;
  mState = STATE_IDLE;
  mEnding = false;
  mEndJob = false;
}

void SessionDriver::setDriver(Driver* driver) {
  // Without this test, setting the current driver again would delete it and keep a dangling
  // pointer.
  if (driver == mpDriver) return;
  delete mpDriver;
  mpDriver = driver;
}

void SessionDriver::receive(s32 id, const void* bytes, u32 size) {
  if (mpDriver) mpDriver->receive(id, bytes, size);
}

void SessionDriver::tellCanHost() {
  // Returning before mToldCanHost is written keeps a change pending until there is a driver to
  // hear it.
  if (!mpDriver) return;
  mpDriver->setCanHost(mCanHost);
  mToldCanHost = mCanHost;
}

void SessionDriver::update() {
  if (mpDriver) {
    if (mCanHost != mToldCanHost) tellCanHost();
    mpDriver->update();
  }
  if (mState != STATE_TERMINATED || !mpSession) return;
  // A nonzero end time delays the end job until the clock reaches it. Clearing the time afterwards
  // makes the post happen once, and mEndJob then holds the close back until clearEndJob is called.
  if (mEndTime != 0 && KxNetClock::now() >= mEndTime && mpDriver) {
    mpDriver->getQueue()->post(&mEndJobSequence, KX_NET_JOB_DRIVER_END,
                               KxNetJob::FLAG_NEED_ANSWER | KxNetJob::FLAG_FINALIZE, 0);
    mEndTime = 0;
    mEndJob = true;
  }
  Connect* connect = mpSession->getConnect();
  // Asked before the other conditions are looked at, so prepareShutdown is called on each update
  // in this state, even while the end job is still running. Having no connection manager counts as
  // idle.
  const bool idle = connect ? connect->prepareShutdown() : true;
  if (idle && mEndTime == 0 && !mEndJob && !mEnding) mpSession->close();
}

void SessionDriver::onTerminated(const Fatal& error) {
  // Set before the session is told, so a requestConnect made during terminate is already turned
  // down. It also keeps update from closing the session until clearEnding. The end time is reset
  // first for a similar reason: one set during terminate survives.
  mEnding = true;
  mEndTime = 0;
  // The session tells its observers before the state hides notifications.
  if (mpSession) mpSession->terminate(error);
  mState = STATE_TERMINATED;
}

void SessionDriver::onMemberJoined(s32 index, const KxNetMemberInfo& info) {
  if (!mpSession) return;
  // The database comes first so that the match object and the observers can look the member up by
  // its index.
  mpSession->getDatabase()->joinRemote(index, info);
  mpSession->getMatch()->onMemberJoined(index);
  mpSession->notifyMemberJoined(index);
}

void SessionDriver::onMemberLeft(s32 index, const KxNetMemberInfo& info) {
  if (!mpSession) return;
  SessionDatabase* db = mpSession->getDatabase();
  // The own slot is not handled as a departure; the end of this peer's session arrives through
  // onTerminated.
  if (index == db->getOwnIndex()) return;
  mpSession->getTagChecker()->sync(index);
  // Observers are told while the member's record is still in its slot. The route is dropped next
  // because getMemberRoute reads the index kept in that record, and leave, which resets the
  // record, has to come last.
  mpSession->notifyMemberLeft(index);
  if (Connect* c = mpSession->getConnect()) c->dropRoute(db->getMemberRoute(index), nullptr);
  db->leave(index, &info);
}

void SessionDriver::onHostChanged(s32 index) {
  if (!mpSession) return;
  mpSession->getDatabase()->setHost(index);
  mpSession->getMatch()->onHostChanged(index);
  // The own unique id is fetched again after the match object has heard of the new host and before
  // the observers do.
  mpSession->fetchOwnUniqueId();
  mpSession->notifyHostChanged(index);
}

// Changes the bit alone, without the state move and the notification that onFlag1Set adds.
void SessionDriver::setFlag1(bool on) {
  if (mpSession) mpSession->getDatabase()->setStateBit(SessionDatabase::STATE_FLAG_1, on);
}

void SessionDriver::onSearchResults(const SearchResultList& results) {
  if (!mpSession) return;
  mpSession->getDatabase()->setSearchResults(results);
  // Observers get the database's copy, whose count is already clamped, and not the driver's list.
  // The state stays STATE_SEARCHING until onSearchDone or onSearchFailed.
  mpSession->notifySearchResults(&mpSession->getDatabase()->getSearchResults());
}

void SessionDriver::setResultAttachment(u32 index, const void* data) {
  if (mpSession) mpSession->getDatabase()->setResultAttachment(index, data);
}

void SessionDriver::setResultPointer(u32 index, void* pointer) {
  // Just the pointer is stored; what it points to stays with the caller.
  if (mpSession) mpSession->getDatabase()->setResultPointer(index, pointer);
}

s32 SessionDriver::requestConnect(const KxNetUniqueId& peer, const void* connectInfo) {
  // Each call uses up an id, the first being 1, and returns it even when no connection is started.
  const s32 id = ++mConnectCounter;
  if (!mpSession) return id;
  mpSession->fetchOwnUniqueId();
  if (mEnding) {
    // The driver hears the cancellation before this call has returned the id, so its cancelConnect
    // must cope with a request id it does not know yet.
    if (mpDriver) mpDriver->cancelConnect(id);
    return id;
  }
  Route::ConnectInfo info;
  // Copies a fixed sizeof info.mHead bytes, so a non-null connectInfo must be at least that long.
  if (connectInfo) std::memcpy(info.mHead, connectInfo, sizeof info.mHead);
  if (Connect* c = mpSession->getConnect()) c->connectTo(u32(id), peer, info);
  return id;
}

void SessionDriver::send(s32 target, const void* bytes, u32 size) {
  if (mpSession) mpSession->send(bytes, size, target, 0x30030, 1);
}

void SessionDriver::dropRoute(s32 route) {
  if (Connect* c = mpSession ? mpSession->getConnect() : nullptr) c->dropRoute(route, nullptr);
}

void SessionDriver::onCreated(const void* record, s32 slot, const KxNetMemberInfo& self) {
  // move changes the state only if it is still STATE_CREATING, so a late report cannot pull a
  // terminated driver back into the session.
  move(STATE_CREATING, STATE_IN_SESSION);
  if (!mpSession) return;
  SessionDatabase* db = mpSession->getDatabase();
  db->setStateBit(SessionDatabase::STATE_JOINED, true);
  // The record goes in before joinSelf because it sets the counts to 0; after both calls the
  // member count is 1.
  db->setSessionInfo(record);
  db->joinSelf(slot, self);
  mpSession->notifyCreated(true, nullptr);
  mpSession->notifyMemberJoined(slot);
}

void SessionDriver::onCreateFailed(const Fatal& error) {
  move(STATE_CREATING, STATE_SETTLED);
  if (mpSession) mpSession->notifyCreated(false, &error);
}

void SessionDriver::onSearchDone() {
  // A search can run while in a session. The joined bit decides where the state returns to:
  // STATE_IN_SESSION if set, otherwise STATE_SETTLED.
  const bool in = mpSession && mpSession->getDatabase()->isJoined();
  move(STATE_SEARCHING, in ? STATE_IN_SESSION : STATE_SETTLED);
  if (mpSession) mpSession->notifySearchFinished(true, nullptr);
}

void SessionDriver::onSearchFailed(const Fatal& error) {
  const bool in = mpSession && mpSession->getDatabase()->isJoined();
  move(STATE_SEARCHING, in ? STATE_IN_SESSION : STATE_SETTLED);
  if (mpSession) mpSession->notifySearchFinished(false, &error);
}

void SessionDriver::onJoined(const void* record, s32 slot, const KxNetMemberInfo& self) {
  move(STATE_JOINING, STATE_IN_SESSION);
  // Told on each join, even when the value has not changed since the last time.
  tellCanHost();
  if (!mpSession) return;
  SessionDatabase* db = mpSession->getDatabase();
  db->setStateBit(SessionDatabase::STATE_JOINED, true);
  db->setSessionInfo(record);
  db->joinSelf(slot, self);
  mpSession->notifyJoined(true, nullptr);
  mpSession->notifyMemberJoined(slot);
}

void SessionDriver::onJoinFailed(const Fatal& error) {
  move(STATE_JOINING, STATE_SETTLED);
  if (!mpSession) return;
  // Routes opened during the attempt are dropped before the observers hear that it failed.
  if (Connect* c = mpSession->getConnect()) c->dropAllRoutes();
  mpSession->notifyJoined(false, &error);
}

void SessionDriver::onFlag1Set(bool on) {
  // At most one of the two moves applies: after the first, the state is STATE_IN_SESSION, which
  // the second does not match. The new value comes from the argument, not from the state.
  move(STATE_SETTING_FLAG_1, STATE_IN_SESSION);
  move(STATE_CLEARING_FLAG_1, STATE_IN_SESSION);
  if (!mpSession) return;
  mpSession->getDatabase()->setStateBit(SessionDatabase::STATE_FLAG_1, on);
  mpSession->notifyFlag1Changed(true, on, nullptr);
}

void SessionDriver::onFlag1Failed(const Fatal& error) {
  move(STATE_SETTING_FLAG_1, STATE_IN_SESSION);
  move(STATE_CLEARING_FLAG_1, STATE_IN_SESSION);
  if (!mpSession) return;
  // The bit is left as it was, and the observers are given that unchanged value with the error.
  const bool on = (mpSession->getDatabase()->getState() & SessionDatabase::STATE_FLAG_1) != 0;
  mpSession->notifyFlag1Changed(false, on, &error);
}

void SessionDriver::onPendingDone() {
  move(STATE_PENDING, STATE_IN_SESSION);
  if (mpSession) mpSession->notifyPendingDone();
}

void SessionDriver::onFlag2Set() {
  move(STATE_SETTING_FLAG_2, STATE_IN_SESSION);
  if (!mpSession) return;
  // The bit is set before the notification, so an observer that asks the database finds it on.
  mpSession->getDatabase()->setStateBit(SessionDatabase::STATE_FLAG_2, true);
  mpSession->notifyFlag2Set();
}

void SessionDriver::onFlag2Cleared() {
  move(STATE_CLEARING_FLAG_2, STATE_IN_SESSION);
  if (!mpSession) return;
  mpSession->getDatabase()->setStateBit(SessionDatabase::STATE_FLAG_2, false);
  mpSession->notifyFlag2Cleared();
}

}  // namespace nNetwork
