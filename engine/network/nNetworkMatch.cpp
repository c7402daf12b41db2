/*
 * Carries a match from entry through start to end across the members of a session. Entry changes
 * and the host's requests are only noted when made; update turns them into messages. The session
 * state moves when such a message arrives: receive checks the sender, then onMatch or onTerminate
 * copies the member mask into the database, switches the matched and terminated bits and notifies
 * the session. When a member joins or this member becomes host, the current state is sent again so
 * that peers can catch up or find that they disagree.
 */
#include "engine/network/nNetworkMatch.h"

#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSystemMessage.h"

KX_DEFINE_DTI_NAMED(nNetwork::Match, "nNetwork::Match", KxObject, 0);

namespace nNetwork {

namespace {

constexpr s32 ALL_BUT_SELF = 192;
constexpr s32 ALL = 128;

}  // namespace

bool Match::inSession() const { return mpSession && mpSession->getDatabase() && mpSession->getDatabase()->isJoined(); }

bool Match::isMatched() const {
  return mpSession && mpSession->getDatabase() && (mpSession->getDatabase()->getState() & SessionDatabase::STATE_MATCHED);
}

bool Match::isTerminated() const {
  return mpSession && mpSession->getDatabase() &&
         (mpSession->getDatabase()->getState() & SessionDatabase::STATE_TERMINATED);
}

bool Match::isLocalHost() const {
  const SessionDatabase* db = mpSession ? mpSession->getDatabase() : nullptr;
  const Member* own = db ? db->getMember(db->getOwnIndex()) : nullptr;
  return own && own->isValid() && own->isHost();
}

// With the announced value back at false, the next update in a session sends Entry again if the
// own member is still entered.
void Match::reset() {
  mEntryAnnounced = false;
  mMatchRequest = false;
  mTerminateRequest = false;
}

void Match::update() {
  if (!inSession()) return;
  SessionDatabase* db = mpSession->getDatabase();
  const Member* own = db->getMember(db->getOwnIndex());
  const bool entry = own && own->isEntry();
  // Compares with the value last sent, so entering and leaving between two updates sends nothing.
  if (entry != mEntryAnnounced) {
    mEntryAnnounced = entry;
    RpcNetSystem_Entry m;
    m.mEntry = entry;
    mpSession->sendSystemMessage(ALL_BUT_SELF, &m);
  }
  if (mMatchRequest && !isMatched()) {
    mMatchRequest = false;
    // Sending does not set the matched bit; onMatch does that when the message is received.
    sendMatch(ALL, true);
  }
  if (mTerminateRequest && !isTerminated()) {
    mTerminateRequest = false;
    sendTerminate(ALL, true);
  }
}

// Before a match the mask is built from the entered members, during one from those in it. With
// members 0 and 2 entered, the mask is 1 + 4 = 5. forceFlag true asks for a start; false only
// reports the current state. Callers make sure that there is a session.
void Match::sendMatch(s32 destination, bool forceFlag) {
  const SessionDatabase* db = mpSession->getDatabase();
  RpcNetSystem_Match m;
  const bool matched = isMatched();
  m.mFlag = forceFlag || matched;
  for (s32 i = 0; i < s32(SessionDatabase::MEMBER_MAX); ++i) {
    const Member* member = db->getMember(i);
    if (matched ? member->isMatch() : member->isEntry()) m.mMask |= u64(1) << i;
  }
  mpSession->sendSystemMessage(destination, &m);
}

void Match::sendTerminate(s32 destination, bool forceFlag) {
  const SessionDatabase* db = mpSession->getDatabase();
  RpcNetSystem_Terminate m;
  const bool terminated = isTerminated();
  m.mFlag = forceFlag || terminated;
  for (s32 i = 0; i < s32(SessionDatabase::MEMBER_MAX); ++i) {
    const Member* member = db->getMember(i);
    // Not yet terminated, the mask names the members in the match, as they are the ones it ends
    // for.
    if (terminated ? member->isTerminate() : member->isMatch()) m.mMask |= u64(1) << i;
  }
  mpSession->sendSystemMessage(destination, &m);
}

// Serves both the local member and Entry messages from others. An unchanged value returns early,
// so the session is notified only of real changes.
void Match::setEntry(s32 index, bool on) {
  Member* m = mpSession ? mpSession->getDatabase()->getMember(index) : nullptr;
  if (!m || m->isEntry() == on) return;
  m->setEntry(on);
  mpSession->notifyEntryChanged(index, on);
}

bool Match::enterEntry() {
  if (!inSession()) return false;
  const s32 own = mpSession->getDatabase()->getOwnIndex();
  const Member* m = mpSession->getDatabase()->getMember(own);
  if (!m || m->isEntry()) return false;
  // Changes the local flag only; the other members hear of it from the next update.
  setEntry(own, true);
  return true;
}

bool Match::leaveEntry() {
  if (!inSession()) return false;
  const s32 own = mpSession->getDatabase()->getOwnIndex();
  const Member* m = mpSession->getDatabase()->getMember(own);
  if (!m || !m->isEntry()) return false;
  setEntry(own, false);
  return true;
}

bool Match::requestMatch() {
  // Either pending request blocks both kinds, so a start and an end are never queued together.
  if (!inSession() || isMatched() || !isLocalHost() || mMatchRequest || mTerminateRequest) return false;
  mMatchRequest = true;
  return true;
}

bool Match::requestTerminate() {
  if (!inSession() || !isMatched() || !isLocalHost() || mMatchRequest || mTerminateRequest) return false;
  mTerminateRequest = true;
  return true;
}

void Match::receive(s32 sender, cRemoteCall* message) {
  if (!message || !mpSession) return;
  const KxDTI* dti = message->getDTI();
  if (dti == &RpcNetSystem_Entry::DTI) {
    // The index comes from the sender, not from the message, so a member can change only its own
    // entry.
    setEntry(sender, static_cast<RpcNetSystem_Entry*>(message)->mEntry);
    return;
  }
  const bool match = dti == &RpcNetSystem_Match::DTI;
  if (!match && dti != &RpcNetSystem_Terminate::DTI) return;
  // Only the host starts and ends the match: from any other member these
  // would move every peer's session.
  const SessionDatabase* db = mpSession->getDatabase();
  const Member* from = db->getMember(sender);
  if (sender != db->getHostIndex() || !from || !from->isValid() || !from->isHost()) return;
  if (match) {
    auto* m = static_cast<RpcNetSystem_Match*>(message);
    onMatch(m->mFlag, m->mMask, sender);
  } else {
    auto* m = static_cast<RpcNetSystem_Terminate*>(message);
    onTerminate(m->mFlag, m->mMask, sender);
  }
}

void Match::onMatch(bool flag, u64 mask, s32 sender) {
  SessionDatabase* db = mpSession->getDatabase();
  // A repeated start is ignored while matched, which keeps the member flags and avoids a second
  // notification.
  if (flag && !isMatched()) {
    for (s32 i = 0; i < s32(SessionDatabase::MEMBER_MAX); ++i)
      if (db->isMemberValid(i)) db->getMember(i)->setMatch((mask >> i) & 1);
    // Both bits are switched before the notification, so whoever handles it sees the new state.
    db->setStateBit(SessionDatabase::STATE_MATCHED, true);
    db->setStateBit(SessionDatabase::STATE_TERMINATED, false);
    mpSession->notifyMatched();
  } else if (!flag && isMatched()) {
    // The host says there is no match while this side is in one. The states cannot be reconciled
    // here, so the error goes on the route to the host, if there is one.
    if (Route* r = db->getRoute(db->getMemberRoute(sender))) r->setError(Route::Error{s32(ERROR_BACKWARD), 0, s32(0x80000000u)});
  }
}

void Match::onTerminate(bool flag, u64 mask, s32 sender) {
  SessionDatabase* db = mpSession->getDatabase();
  // Being matched is not required, so a member that joined after the end still takes over the
  // terminated state.
  if (flag && !isTerminated()) {
    for (s32 i = 0; i < s32(SessionDatabase::MEMBER_MAX); ++i)
      if (db->isMemberValid(i)) db->getMember(i)->setTerminate((mask >> i) & 1);
    db->setStateBit(SessionDatabase::STATE_TERMINATED, true);
    db->setStateBit(SessionDatabase::STATE_MATCHED, false);
    mpSession->notifyMatchTerminated();
  } else if (!flag && isTerminated()) {
    if (Route* r = db->getRoute(db->getMemberRoute(sender))) r->setError(Route::Error{s32(ERROR_BACKWARD), 0, s32(0x80000000u)});
  }
}

void Match::onMemberJoined(s32 member) {
  if (!inSession()) return;
  SessionDatabase* db = mpSession->getDatabase();
  if (member == db->getOwnIndex() || !db->getMember(member)) return;
  const Member* own = db->getMember(db->getOwnIndex());
  // update announces changes only, so a newcomer would not hear of an entry made before it joined.
  if (own && own->isEntry()) {
    RpcNetSystem_Entry m;
    m.mEntry = true;
    mpSession->sendSystemMessage(member, &m);
  }
  if (inSession() && isLocalHost()) {
    // Without forceFlag the flag is true only if the state is already reached, so a newcomer is
    // not pushed into a match that has not started.
    sendMatch(member, false);
    sendTerminate(member, false);
  }
}

void Match::onHostChanged(s32 member) {
  const SessionDatabase* db = mpSession ? mpSession->getDatabase() : nullptr;
  // Only the member that has become host itself sends. A peer whose match state is ahead of the
  // new host's then ends up in the error branch of onMatch or onTerminate.
  if (!db || member != db->getOwnIndex() || !isLocalHost()) return;
  sendMatch(ALL, false);
  sendTerminate(ALL, false);
}

}  // namespace nNetwork
