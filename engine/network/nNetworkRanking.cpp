/*
 * Runs ranking requests as a state machine over a driver that is made when first needed. A caller
 * sets an operation's parameters and changes to its state; the state's first update posts the job
 * to the driver. A later driver update calls the listener, which passes the result to the
 * receivers and returns the machine to ready. start() has to come before open(), since it builds
 * the states, and operations are refused while there is no driver.
 */
#include "engine/network/nNetworkRanking.h"

#include <algorithm>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetServiceContext.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI_NAMED(nNetwork::nRanking::Object, "nNetwork::nRanking::Object", KxNetObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::nRanking::Object::StateBase, "nNetwork::nRanking::Object::StateBase",
                    cStateMachineBase::StateBase, 0);

namespace nNetwork::nRanking {

// ---- the states ----

class Object::ClosedState final : public StateBase {
 public:
  // When this is entered from another state, the id changes only after the receivers have been
  // told, so open() called from onRankingClosed is still refused.
  bool enter() override {
    Object* o = getObject();
    o->releaseDriver();
    o->mIsFinished = false;
    o->each([](Receiver* r) { r->onRankingClosed(); });
    o->setStateId(STATE_CLOSED);
    return true;
  }
};

class Object::ReadyState final : public StateBase {
 public:
  // Also entered after each operation; ensureDriver then returns at once because the driver is
  // still there.
  bool enter() override {
    Object* o = getObject();
    o->ensureDriver();
    if (!o->mpDriver) return false;
    o->setStateId(STATE_READY);
    return true;
  }
};

// The operation states: entered with the marker cleared, they post their job
// at their first update.
class Object::OperationState : public StateBase {
 public:
  explicit OperationState(s32 id) : mStateId(id) {}
  bool enter() override;
  // The marker makes post() run once per entry: later updates only call waiting() until an answer
  // changes the state.
  void update() override {
    if (mRequested != REQUEST_NONE) {
      waiting();
      return;
    }
    post();
  }

 protected:
  virtual void post() = 0;
  virtual void waiting() {}
  KxNetRanking* driver() const;
  void posted(u32 sequence) {
    mSequence = sequence;
    mRequested = REQUEST_POSTED;
  }

 private:
  s32 mStateId;
};

class Object::SubmitState final : public OperationState {
 public:
  SubmitState() : OperationState(STATE_SUBMIT) {}
  void post() override {
    // No sequence number is asked for here, hence the 0 recorded below.
    driver()->submitScores(nullptr, mpRecords, mCount);
    posted(0);
  }
  // Only the pointer is kept: the caller's array has to live at least until post() has run, which
  // is an update after the state change.
  const KxNetRanking::Submission* mpRecords = nullptr;
  s32 mCount = 0;
};

class Object::LoadByRankState final : public OperationState {
 public:
  LoadByRankState() : OperationState(STATE_LOAD_BY_RANK) {}
  void post() override {
    u32 seq = 0;
    driver()->loadScoresByRank(&seq, mBoardId, mFirst, mCount);
    posted(seq);
  }
  u32 mBoardId = 0;
  u32 mFirst = 0;
  s32 mCount = 0;
};

class Object::LoadPlayersState final : public OperationState {
 public:
  LoadPlayersState() : OperationState(STATE_LOAD_PLAYERS) {}
  void post() override {
    u32 seq = 0;
    driver()->loadScoresOfPlayers(&seq, mBoardId, mpIds, mCount);
    posted(seq);
  }
  u32 mBoardId = 0;
  const KxNetUniqueId* mpIds = nullptr;
  s32 mCount = 0;
};

class Object::LoadFriendsState final : public OperationState {
 public:
  LoadFriendsState() : OperationState(STATE_LOAD_FRIENDS) {}
  void post() override {
    sNetwork* network = sNetwork::get();
    KxNetServiceContext* context = network ? network->getServiceContext() : nullptr;
    const KxNetUniqueIdList* friends = context ? context->getFriendList() : nullptr;
    const s32 n = friends ? friends->copyAll(mRoom, FRIEND_MAX) : 0;
    // An empty or unavailable friend list fails even with mIncludeSelf set. The failure is only
    // marked here; waiting() reports it at the next update.
    if (n <= 0) {
      mRequested = REQUEST_FAILED;
      return;
    }
    s32 players = n;
    // The local player goes after the friends if a place is left: with 3 friends it takes index 3
    // and players becomes 4, while FRIEND_MAX friends leave it out. A positive n implies that
    // context is not null.
    if (players < FRIEND_MAX && mIncludeSelf) context->getLocalUniqueId(&mRoom[players++]);
    u32 seq = 0;
    driver()->loadScoresOfPlayers(&seq, mBoardId, mRoom, players);
    posted(seq);
  }
  void waiting() override {
    if (mRequested != REQUEST_FAILED) return;
    // No one to ask for: a failure without a job.
    const Fatal error{s32(0x80000000u), 0, KX_NET_NATIVE_NONE};
    Object* o = getObject();
    // The error is a local, so receivers may use the pointer only during the call.
    o->each([&](Receiver* r) { r->onScoresReceived(nullptr, &error); });
    o->backToReady();
  }
  u32 mBoardId = 0;
  bool mIncludeSelf = false;
  // A member, so the ids handed to the driver outlast post().
  KxNetUniqueId mRoom[FRIEND_MAX];
};

class Object::QueryState final : public OperationState {
 public:
  QueryState() : OperationState(STATE_QUERY) {}
  void post() override {
    u32 seq = 0;
    driver()->query(&seq, mValues[0], mValues[1], mValues[2], mValues[3]);
    posted(seq);
  }
  u64 mValues[4] = {};
};

bool Object::OperationState::enter() {
  // Without a driver no job could be posted nor answered.
  if (!driver()) return false;
  // The state objects are reused, so a marker left from the previous run would keep post() from
  // being called.
  mRequested = REQUEST_NONE;
  mSequence = 0;
  getObject()->setStateId(mStateId);
  return true;
}

KxNetRanking* Object::OperationState::driver() const { return getObject()->getDriver(); }

// ---- the object ----

Object::Object() : mDriverListener(this) { clearFatal(); }

// Takes the closing steps directly instead of changing state, so receivers still registered are
// told even if the object was already closed.
Object::~Object() {
  releaseDriver();
  mIsFinished = false;
  each([](Receiver* r) { r->onRankingClosed(); });
  // The machine deletes the states.
}

void Object::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpDriver", this, &mpDriver);
  list->addEvent("init", this, &Object::initForProperty);
  list->addEvent("kill", this, &Object::kill);
  list->addField<KX_PROP_S32>("mState", this, &mState, KX_PROP_NO_TABLE);
}

void Object::start() {
  if (mIsStarted) return;
  mIsStarted = true;
  mMachine.setOwner(this);
  mpStates[STATE_CLOSED] = new ClosedState;
  mpStates[STATE_READY] = new ReadyState;
  mpStates[STATE_SUBMIT] = new SubmitState;
  mpStates[STATE_LOAD_BY_RANK] = new LoadByRankState;
  mpStates[STATE_LOAD_PLAYERS] = new LoadPlayersState;
  mpStates[STATE_LOAD_FRIENDS] = new LoadFriendsState;
  mpStates[STATE_QUERY] = new QueryState;
  // A state the machine refuses is deleted and its slot cleared; changeState() then rejects that
  // id and the parameter setter ignores its call.
  for (s32 id = 0; id < STATE_COUNT; ++id) {
    if (mMachine.addState(id, mpStates[id])) continue;
    delete mpStates[id];
    mpStates[id] = nullptr;
  }
  mMachine.changeState(STATE_CLOSED, 0.0f);
}

void Object::update() {
  if (mpDriver) {
    // The driver's answers arrive inside this call, and a receiver may close the object from one.
    // The flag makes releaseDriver() park the driver in mpDyingDriver, to be deleted once its
    // update has returned.
    mInDriverUpdate = true;
    mpDriver->update();
    mInDriverUpdate = false;
    if (mpDyingDriver) {
      delete mpDyingDriver;
      mpDyingDriver = nullptr;
    }
  }
  // A finished driver closes the object only from ready. If it finishes during a load, the state
  // stays until the answer brings it back to ready, and this line then closes it.
  if (mIsFinished && getState() == STATE_READY) changeState(STATE_CLOSED);
  mMachine.update();
}

bool Object::open(s32 userIndex) {
  if (getState() != STATE_CLOSED || !mIsStarted) return false;
  // Set before ensureDriver(), which looks up the service context by this index. If no driver can
  // be made, the object stays closed.
  mUserIndex = userIndex;
  ensureDriver();
  if (!mpDriver) return false;
  changeState(STATE_READY);
  return getState() == STATE_READY;
}

void Object::initForProperty() { open(0); }

void Object::kill() { changeState(STATE_CLOSED); }

bool Object::changeState(s32 id) {
  if (id < 0 || id >= STATE_COUNT || !mpStates[id]) return false;
  mMachine.changeState(id, 0.0f);
  // Success is judged by where the machine ended up, as a state's enter() can refuse.
  const cStateMachineBase::StateBase* current = mMachine.getCurrent();
  return current && current->getId() == id;
}

s32 Object::getState() const {
  Scope scope(this);
  return mState;
}

void Object::setStateId(s32 id) {
  Scope scope(this);
  mState = id;
}

bool Object::addReceiver(Receiver* receiver) {
  Scope scope(this);
  // Null marks a free slot, so it can't be registered. A duplicate is refused too, as is a
  // receiver that finds every slot taken.
  if (!receiver || std::find(std::begin(mpReceivers), std::end(mpReceivers), receiver) != std::end(mpReceivers))
    return false;
  Receiver** at = std::find(std::begin(mpReceivers), std::end(mpReceivers), nullptr);
  if (at == std::end(mpReceivers)) return false;
  *at = receiver;
  return true;
}

void Object::removeReceiver(Receiver* receiver) {
  Scope scope(this);
  for (Receiver*& r : mpReceivers)
    if (r == receiver) r = nullptr;
}

// Does nothing unless the network is signed in with this object's user as the active one. Failure
// shows only as a null mpDriver, which callers have to test.
void Object::ensureDriver() {
  if (mpDriver) return;
  sNetwork* network = sNetwork::get();
  if (!network || !network->isSignedIn() || network->getActiveUserIndex() != u32(mUserIndex)) return;
  KxNetServiceContext* context = network->findServiceContext(u32(mUserIndex), 0);
  if (!context) return;
  mpDriver = createRankingBackEnd(context);
  if (mpDriver) mpDriver->setListener(&mDriverListener);
}

void Object::releaseDriver() {
  KxNetRanking* driver = mpDriver;
  if (!driver) return;
  // Detached from the object and its listener first, so a parked driver is no longer reachable
  // through mpDriver while it finishes its update.
  mpDriver = nullptr;
  driver->clearListener();
  if (mInDriverUpdate) {
    // Its queue is still walking its jobs further up this call.
    mpDyingDriver = driver;
    return;
  }
  delete driver;
}

void Object::backToReady() {
  // A receiver may have closed the object from the answer: it stays closed.
  const s32 state = getState();
  // Relies on the operation ids lying together from STATE_SUBMIT to STATE_QUERY.
  if (state >= STATE_SUBMIT && state <= STATE_QUERY) changeState(STATE_READY);
}

void Object::reportFatal(const Fatal* error) {
  if (sNetwork* network = sNetwork::get()) network->reportFatal(error);
}

// ---- the parameters ----

void Object::setSubmitParam(const KxNetRanking::Submission* records, s32 count) {
  // The slot is null until start() has filled it, and the parameters are then dropped. Stored
  // values stay until replaced, so entering the state again repeats the same request.
  auto* s = static_cast<SubmitState*>(mpStates[STATE_SUBMIT]);
  if (!s) return;
  s->mpRecords = records;
  s->mCount = count;
}

void Object::setLoadByRankParam(u32 boardId, u32 first, s32 count) {
  auto* s = static_cast<LoadByRankState*>(mpStates[STATE_LOAD_BY_RANK]);
  if (!s) return;
  s->mBoardId = boardId;
  s->mFirst = first;
  s->mCount = count;
}

void Object::setLoadPlayersParam(u32 boardId, const KxNetUniqueId* ids, s32 count) {
  auto* s = static_cast<LoadPlayersState*>(mpStates[STATE_LOAD_PLAYERS]);
  if (!s) return;
  s->mBoardId = boardId;
  // The id array is not copied and must still be valid when post() reads it.
  s->mpIds = ids;
  s->mCount = count;
}

void Object::setLoadFriendsParam(u32 boardId, bool includeSelf) {
  auto* s = static_cast<LoadFriendsState*>(mpStates[STATE_LOAD_FRIENDS]);
  if (!s) return;
  s->mBoardId = boardId;
  s->mIncludeSelf = includeSelf;
}

void Object::setQueryParam(u64 a, u64 b, u64 c, u64 d) {
  auto* s = static_cast<QueryState*>(mpStates[STATE_QUERY]);
  if (!s) return;
  s->mValues[0] = a;
  s->mValues[1] = b;
  s->mValues[2] = c;
  s->mValues[3] = d;
}

// ---- the driver's answers ----

void Object::DriverListener::onFinished() { mpOwner->mIsFinished = true; }

// Leaves the state alone: an operation under way still waits for its own answer.
void Object::DriverListener::onFatal(const Fatal* error) {
  reportFatal(error);
  mpOwner->each([&](Receiver* r) { r->onRankingFatal(error); });
}

void Object::DriverListener::onSubmitted(u32) {
  // A null error means success. Receivers are called before the return to ready, so getState()
  // still gives the operation during the call.
  mpOwner->each([](Receiver* r) { r->onScoresSubmitted(nullptr); });
  mpOwner->backToReady();
}

void Object::DriverListener::onSubmitFailed(u32, const Fatal* error) {
  reportFatal(error);
  mpOwner->each([&](Receiver* r) { r->onScoresSubmitted(error); });
  mpOwner->backToReady();
}

// Loads by rank, by players and by friends all end here; exactly one of list and error is passed
// on by design of the two load handlers.
void Object::DriverListener::onScoresLoaded(u32, const KxNetRanking::ScoreList* list) {
  mpOwner->each([&](Receiver* r) { r->onScoresReceived(list, nullptr); });
  mpOwner->backToReady();
}

void Object::DriverListener::onLoadFailed(u32, const Fatal* error) {
  reportFatal(error);
  mpOwner->each([&](Receiver* r) { r->onScoresReceived(nullptr, error); });
  mpOwner->backToReady();
}

void Object::DriverListener::onQueryAnswered(u32, const KxNetRanking::Answer* answer) {
  mpOwner->each([&](Receiver* r) { r->onQueryReceived(answer, nullptr); });
  mpOwner->backToReady();
}

void Object::DriverListener::onQueryFailed(u32, const Fatal* error) {
  reportFatal(error);
  mpOwner->each([&](Receiver* r) { r->onQueryReceived(nullptr, error); });
  mpOwner->backToReady();
}

}  // namespace nNetwork::nRanking
