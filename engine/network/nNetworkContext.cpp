/*
 * Keeps one user's sign-in as a state machine around a service context. Bootup creates that
 * context and update() pumps it and issues the open, while the nested event sink writes the
 * results back into the owner. State changes go through setState(), which refuses some transitions
 * and notifies the network system of the rest. Shutdown takes several frames: the close is
 * requested first, and update() resets everything once onClosed() has cleared mIsOpenRequested.
 */
#include "engine/network/nNetworkContext.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::Context, "nNetwork::Context", KxObject, 0);

namespace nNetwork {

Context::Context() : mEvents(this) {}

Context::~Context() {
  // Its destruction may still report here: it finds no service context.
  KxNetServiceContext* context = mpContext;
  mpContext = nullptr;
  delete context;
}

void Context::registerProperties(KxPropertyList* list) {
  list->addEvent("Bootup", this, &Context::bootup);
  list->addEvent("Shutdown", this, &Context::shutdown);
  list->addField<KX_PROP_S32>("mState", this, &mState);
  list->addField<KX_PROP_S32>("mService", this, &mService);
  list->addField<KX_PROP_S32>("mOption", this, &mOption);
  list->addField<KX_PROP_U32>("mUserIndex", this, &mUserIndex);
  list->addField<KX_PROP_S32>("mReqLevel", this, &mReqLevel);
  list->addField<KX_PROP_S32>("mServiceError.mNo", this, &mServiceError.mNo);
  list->addField<KX_PROP_S32>("mServiceError.mCause", this, &mServiceError.mCause);
  list->addField<KX_PROP_S32>("mServiceError.mNative", this, &mServiceError.mNative);
  list->addField<KX_PROP_BOOL>("mIsFriendListChange", this, &mIsFriendListChange);
  list->addField<KX_PROP_BOOL>("mIsSignInChange", this, &mIsSignInChange);
  list->addField<KX_PROP_S32>("mInviteState", this, &mInviteState);
  list->addField<KX_PROP_CLASSREF>("mpContext", this, &mpContext);
  list->addField<KX_PROP_CLASSREF>("mpFriendList", this, &mpFriendList);
}

// Signing in may be set again while already signing in, so that onLevel() can pass on an error.
// Shutting down yields to idle alone, so a late report can't revive the user. A null error leaves
// the earlier mServiceError in place.
void Context::setState(s32 state, const Fatal* error) {
  if (mState != STATE_SIGNING_IN && mState == state) return;
  if (mState == STATE_SHUTTING_DOWN && state != STATE_IDLE) return;
  if (mpContext && mpContext->isFatal() && state != STATE_SHUTTING_DOWN && state != STATE_FAILED) return;
  if (error) mServiceError = *error;
  mState = state;
  if (sNetwork* network = sNetwork::get()) network->notifyServiceEvent(mUserIndex, state, error);
}

// The service context goes first: setState() would refuse the idle state while a fatal one is
// still attached. Service code, user index and requested level are kept for the next bootup.
void Context::reset() {
  KxNetServiceContext* context = mpContext;
  mpContext = nullptr;
  delete context;
  clearInvite();
  mServiceError = {};
  mpFriendList = nullptr;
  mIsFriendListChange = false;
  mIsSignInChange = false;
  mIsOpened = false;
  mIsOpenRequested = false;
  mOpenSequence = 0;
  mCloseSequence = 0;
  setState(STATE_IDLE);
}

void Context::clearInvite() {
  mInviteState = INVITE_NONE;
  mInvite = {};
  mInviteError = {};
}

void Context::bootup() {
  if (!mpContext) {
    mpContext = createServiceContext(s32(mUserIndex), mService);
    if (mpContext) {
      mpFriendList = mpContext->getFriendList();
      mpContext->setEventSink(&mEvents);
      setState(STATE_READY);
      mIsSignInChange = true;
    } else {
      const Fatal error{s32(KX_NET_FATAL_NOT_AVAILABLE), 0, KX_NET_NATIVE_NONE};
      setState(STATE_FAILED, &error);
    }
  }
  // A second bootup reuses the existing context. With a requested level of 0 nothing is opened and
  // the state stays ready.
  if (mpContext && mReqLevel != 0 && mState != STATE_SIGNING_IN) {
    mServiceError = {};
    setState(STATE_SIGNING_IN);
  }
}

// Runs again each frame after a fatal error; a nonzero mCloseSequence marks the close as already
// requested.
void Context::closeService() {
  if (mpContext && mIsOpenRequested && mCloseSequence == 0) mpContext->close(&mCloseSequence);
}

void Context::shutdown() {
  if (mState == STATE_IDLE || mState == STATE_SHUTTING_DOWN) return;
  closeService();
  setState(STATE_SHUTTING_DOWN);
}

void Context::applyLevel(s32 level) {
  if (!mIsOpened || !mpContext) {
    setState(STATE_READY);
    return;
  }
  // The requested level can fall here but not rise. Requested 2, reported 2, context at 1: both
  // become 1 and the state is STATE_READY + 1, STATE_LEVEL_1.
  level = std::min(level, mpContext->getLevel());
  mReqLevel = std::min(mReqLevel, level);
  if (mReqLevel >= 0 && mReqLevel <= 2) setState(STATE_READY + mReqLevel);
}

void Context::update() {
  // Cleared before the service context is pumped, so a change reported during this update stays
  // visible until the next one.
  mIsFriendListChange = false;
  mIsSignInChange = false;
  if (mpContext) {
    mpContext->update();
    if (mpContext->isFatal()) {
      mIsOpened = false;
      Fatal record;
      mpContext->getFatal(&record);
      if (mState != STATE_FAILED) setState(STATE_FAILED, &record);
      // An invite still under way can't outlive the failed service, so it fails with the same
      // error.
      if (mInviteState == INVITE_ARRIVING || mInviteState == INVITE_RECEIVED) {
        mInviteState = INVITE_FAILED;
        mInviteError = record;
      }
      closeService();
    }
    if (mIsSignInChange && (mInviteState == INVITE_ARRIVING || mInviteState == INVITE_RECEIVED) &&
        mpContext->getLevel() == 0) {
      clearInvite();
    }
  }
  // The context must not be deleted while an open awaits its close. If none was requested, the
  // first update after shutdown() resets.
  if (mState == STATE_SHUTTING_DOWN && !mIsOpenRequested) {
    reset();
  } else if (mState == STATE_SIGNING_IN && mOpenSequence == 0 && mpContext) {
    mpContext->open(&mOpenSequence, mReqLevel);
    mIsOpenRequested = true;
  }
}

// ---- the service context's reports ----

void Context::ServiceEvent::onLevel(s32 level, const Fatal* error) {
  Context* c = mpOwner;
  c->mIsSignInChange = true;
  if (sNetwork* network = sNetwork::get()) network->reportFatal(error);
  // The outcome of a sign-in comes with onOpened() or onOpenFailed(), so a level report before
  // that doesn't move the state.
  if (c->mState == STATE_SIGNING_IN) {
    c->setState(STATE_SIGNING_IN, error);
  } else {
    c->applyLevel(level);
  }
}

void Context::ServiceEvent::onFriendList(KxNetUniqueIdList* list) {
  mpOwner->mIsFriendListChange = true;
  mpOwner->mpFriendList = list;
}

void Context::ServiceEvent::onInviteArriving() { mpOwner->mInviteState = INVITE_ARRIVING; }

void Context::ServiceEvent::onInvite(const InviteRecord* record) {
  mpOwner->mInviteState = INVITE_RECEIVED;
  mpOwner->mInvite = record ? *record : InviteRecord{};
}

void Context::ServiceEvent::onInviteFailed(const Fatal* error) {
  mpOwner->mInviteState = INVITE_FAILED;
  mpOwner->mInviteError = error ? *error : Fatal{};
}

void Context::ServiceEvent::onOpened(u32, s32 level) {
  mpOwner->mOpenSequence = 0;
  // Must precede applyLevel(), which falls back to the ready state while this is false.
  mpOwner->mIsOpened = true;
  mpOwner->applyLevel(level);
}

void Context::ServiceEvent::onOpenFailed(u32, const Fatal* error) {
  // Lets a later sign-in issue a new open. mIsOpenRequested stays set, so shutdown still closes
  // the service.
  mpOwner->mOpenSequence = 0;
  mpOwner->setState(STATE_FAILED, error);
}

void Context::ServiceEvent::onClosed(u32) { mpOwner->mIsOpenRequested = false; }

}  // namespace nNetwork
