#pragma once
// The network system's ranking service: it owns one ranking back end (its
// driver) for the current user's service context and runs one state per
// ranking operation. A requester registers its receivers, sets a state's
// parameters and makes the state current; the state posts its job once, the
// driver's answer goes to every receiver and the machine returns to ready.
// Everything runs on the thread of the network system's update.
#include "engine/network/KxNetRanking.h"
#include "engine/network/cStateMachineBase.h"

namespace nNetwork::nRanking {

// What a registered receiver hears; records are only valid during the call
// and are null where the outcome has none.
class Receiver {
 public:
  using Fatal = KxNetObject::Fatal;
  virtual ~Receiver() = default;
  virtual void onRankingClosed() {}
  virtual void onRankingFatal(const Fatal* /*error*/) {}
  virtual void onScoresSubmitted(const Fatal* /*error*/) {}
  virtual void onScoresReceived(const KxNetRanking::ScoreList* /*list*/, const Fatal* /*error*/) {}
  virtual void onQueryReceived(const KxNetRanking::Answer* /*answer*/, const Fatal* /*error*/) {}
};

class Object : public KxNetObject {
  KX_DECLARE_DTI(Object)
 public:
  using Fatal = KxNetObject::Fatal;
  static constexpr s32 RECEIVER_MAX = 16;
  static constexpr s32 FRIEND_MAX = KxNetUniqueIdList::CAPACITY;

  enum StateId : s32 {
    STATE_CLOSED = 0,
    STATE_READY = 1,
    STATE_SUBMIT = 2,
    STATE_LOAD_BY_RANK = 3,
    STATE_LOAD_PLAYERS = 4,
    STATE_LOAD_FRIENDS = 5,
    STATE_QUERY = 6,
    STATE_COUNT = 7,
  };
  // The requested marker of an operation state.
  enum : s32 { REQUEST_NONE = 0, REQUEST_POSTED = 1, REQUEST_FAILED = 2 };

  class StateBase : public cStateMachineBase::StateBase {
    KX_DECLARE_DTI(StateBase)
   public:
    StateBase() = default;
    ~StateBase() override = default;
    Object* getObject() const { return static_cast<Object*>(getOwner()); }
    s32 getRequested() const { return mRequested; }
    u32 getSequence() const { return mSequence; }

   protected:
    s32 mRequested = REQUEST_NONE;
    u32 mSequence = 0;
  };

  Object();
  ~Object() override;
  void registerProperties(KxPropertyList* list) override;

  // From sNetwork::createRanking: the seven states, closed current.
  virtual void start();
  // Once a frame, from the network system's update.
  virtual void update();
  // Only while closed: takes the user and opens when a driver can be made.
  bool open(s32 userIndex);
  // The property events: open for user 0, and back to closed.
  void initForProperty();
  void kill();

  // Makes a state current; false when it is refused or was current already.
  bool changeState(s32 id);

  // The first free place; false when all 16 are taken, for null or a
  // receiver already there.
  bool addReceiver(Receiver* receiver);
  void removeReceiver(Receiver* receiver);

  // ---- the parameters of the operation states ----
  // The records and ids must stay until the state's job has taken them (the
  // next frames); counts are checked by the driver.
  void setSubmitParam(const KxNetRanking::Submission* records, s32 count);
  void setLoadByRankParam(u32 boardId, u32 first, s32 count);
  void setLoadPlayersParam(u32 boardId, const KxNetUniqueId* ids, s32 count);
  void setLoadFriendsParam(u32 boardId, bool includeSelf);
  void setQueryParam(u64 a, u64 b, u64 c, u64 d);

  s32 getState() const;
  KxNetRanking* getDriver() const { return mpDriver; }
  s32 getUserIndex() const { return mUserIndex; }
  bool isFinished() const { return mIsFinished; }
  bool isStarted() const { return mIsStarted; }
  cStateMachineBase* getMachine() { return &mMachine; }
  StateBase* getStateObject(s32 id) const { return id >= 0 && id < STATE_COUNT ? mpStates[id] : nullptr; }

 private:
  class DriverListener : public KxNetRankingListener {
   public:
    explicit DriverListener(Object* owner) : mpOwner(owner) {}
    void onClosed() override {}
    void onFinished() override;
    void onFatal(const Fatal* error) override;
    void onSubmitted(u32 seq) override;
    void onSubmitFailed(u32 seq, const Fatal* error) override;
    void onScoresLoaded(u32 seq, const KxNetRanking::ScoreList* list) override;
    void onLoadFailed(u32 seq, const Fatal* error) override;
    void onQueryAnswered(u32 seq, const KxNetRanking::Answer* answer) override;
    void onQueryFailed(u32 seq, const Fatal* error) override;

   private:
    Object* mpOwner;
  };
  friend class DriverListener;
  class ClosedState;
  class ReadyState;
  class OperationState;
  class SubmitState;
  class LoadByRankState;
  class LoadPlayersState;
  class LoadFriendsState;
  class QueryState;

  void ensureDriver();
  // Lets go of the driver; while the driver is updating, it is deleted once
  // that update has returned.
  void releaseDriver();
  void setStateId(s32 id);
  // After an answer: from an operation state to ready.
  void backToReady();
  static void reportFatal(const Fatal* error);
  // Every receiver in place order, under the lock.
  template <class F>
  void each(F f) {
    Scope scope(this);
    for (Receiver* r : mpReceivers)
      if (r) f(r);
  }

  cStateMachineBase mMachine;
  KxNetRanking* mpDriver = nullptr;
  DriverListener mDriverListener;
  s32 mUserIndex = 0;
  s32 mState = STATE_CLOSED;
  Receiver* mpReceivers[RECEIVER_MAX] = {};
  bool mIsFinished = false;
  bool mIsStarted = false;
  bool mInDriverUpdate = false;
  KxNetRanking* mpDyingDriver = nullptr;
  StateBase* mpStates[STATE_COUNT] = {};
};

}  // namespace nNetwork::nRanking
