/*
 * Keeps the list of members in the voice chat in step with the first session's database. An open
 * voice chat gets member events through the session's callback entry and adds those members who
 * qualify, storing their ids by slot. Each update compares the stored ids with the database and
 * takes out the entries that no longer match. The public operations lock this object, and those
 * that touch the session take its lock first.
 */
#include "engine/network/nNetworkVoiceChat.h"

#include <optional>

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::VoiceChat, "nNetwork::VoiceChat", KxObject, 0);

namespace nNetwork {

namespace {

// The session's lock first (when there is a session), then the voice chat's.
class Locks {
 public:
  // These locks nest on one thread: update() calls removeMember() and onMemberEvent() calls
  // addMember() with both held, so both must allow re-entry.
  Locks(Session* session, NativeMutex* own) : mOwn(own) {
    if (session) mSession.emplace(session);
    nativeMutexLock(mOwn);
  }
  // The body releases the own mutex first, and mSession is destroyed after it, so the locks are
  // given back in reverse order.
  ~Locks() { nativeMutexUnlock(mOwn); }
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;

 private:
  std::optional<Session::Lock> mSession;
  NativeMutex* mOwn;
};

SessionDatabase* databaseOf(Session* session) { return session ? session->getDatabase() : nullptr; }

}  // namespace

VoiceChat::VoiceChat() { nativeMutexInit(&mLock); }

VoiceChat::~VoiceChat() {
  close();
  // The callback entry points into this object, so it is cleared before the members go. The inner
  // block ends the locks before the mutex is terminated.
  if (sNetwork* network = sNetwork::get()) {
    Locks locks(firstSession(), &mLock);
    network->clearCallback(CALLBACK_INDEX);
  }
  nativeMutexTerm(&mLock);
}

void VoiceChat::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mInit", this, &mInit, 1);
  list->addField<KX_PROP_BOOL>("mAutoAdd", this, &mAutoAdd);
  list->addArray<KX_PROP_CLASS>("mTalker", this, &mTalker, 1);
}

Session* VoiceChat::firstSession() {
  sNetwork* network = sNetwork::get();
  return network ? network->getSession(0) : nullptr;
}

bool VoiceChat::isOpen() const {
  NativeScopedLock lock(&mLock);
  return mInit;
}

u32 VoiceChat::getVoiceMemberId(s32 slot) const {
  NativeScopedLock lock(&mLock);
  return slot >= 0 && u32(slot) < MEMBER_MAX ? mVoiceMemberId[slot] : 0;
}

void VoiceChat::open() {
  Session* session = firstSession();
  Locks locks(session, &mLock);
  if (mInit || !session) return;
  session->getCallback()->setEntry(CALLBACK_INDEX, &mMemberCallback, false, mRoute);
  mInit = true;
}

void VoiceChat::close() {
  Locks locks(firstSession(), &mLock);
  if (!mInit) return;
  mTalker.final();
  // The callback entry stays set after a close; onMemberEvent ignores events while mInit is false.
  mInit = false;
}

void VoiceChat::update() {
  {
    Session* session = firstSession();
    Locks locks(session, &mLock);
    const SessionDatabase* db = databaseOf(session);
    for (s32 i = 0; i < s32(MEMBER_MAX); ++i) {
      if (mVoiceMemberId[i] == 0) continue;
      const Member* m = db ? db->getMember(i) : nullptr;
      // Comparing ids and not mere validity catches a slot that was vacated and filled again
      // between two updates. With no database the stored entries are removed too.
      if (!db || !db->isJoined() || !m || m->getId() != mVoiceMemberId[i]) removeMember(i);
    }
  }
  mTalker.update();
}

void VoiceChat::removeMember(s32 slot) {
  Session* session = firstSession();
  Locks locks(session, &mLock);
  if (!mInit || slot < 0 || u32(slot) >= MEMBER_MAX || mVoiceMemberId[slot] == 0) return;
  mVoiceMemberId[slot] = 0;
  if (SessionDatabase* db = databaseOf(session)) {
    if (Member* m = db->getMember(slot)) {
      m->setVoice(false);
      m->setTalking(false);
    }
  }
}

void VoiceChat::addMember(s32 slot) {
  Session* session = firstSession();
  Locks locks(session, &mLock);
  SessionDatabase* db = databaseOf(session);
  if (!mInit || !db || !db->isJoined() || !db->isMemberValid(slot)) return;
  Member* m = db->getMember(slot);
  // An id of 0 would read as an empty slot.
  if (m->getId() == 0) return;
  // This copy is what update() later compares with the slot's current id.
  mVoiceMemberId[slot] = m->getId();
  m->setVoice(true);
}

void VoiceChat::onMemberEvent(s32 reference, const void*, u32) {
  Session* session = firstSession();
  Locks locks(session, &mLock);
  SessionDatabase* db = databaseOf(session);
  if (!mInit || !db || !db->isJoined()) return;
  s32 slot = reference;
  // A reference that leads to no route becomes slot -1, which the validity check is there to turn
  // away.
  if (mRoute) {
    const Route* r = db->getRoute(reference);
    slot = r ? r->getMemberIndex() : -1;
  }
  if (!db->isMemberValid(slot)) return;
  const Member* m = db->getMember(slot);
  // Repeated events for a member already in the voice chat end here, as do events for a muted one.
  if (m->isMute() || m->isVoice()) return;
  if (m->isRestrict() && mHonourRestrict) return;
  if (mAutoAdd) addMember(slot);
}

}  // namespace nNetwork
