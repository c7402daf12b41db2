#pragma once
// The engine's achievement object: the back end's listener, which posts the
// back end's initialisation when it is made and passes every result on to up
// to 16 achievement listeners of its own.
#include "engine/core/KxObject.h"
#include "engine/network/KxNetAchievement.h"

namespace nNetwork::nAchievement {

// error is null on success.
class Listener {
 public:
  using Fatal = KxNetObject::Fatal;
  virtual ~Listener() = default;
  virtual void onInit(s32 zero, const Fatal* error) = 0;
  virtual void onSignIn(const Fatal* error) = 0;
  virtual void onQuery(u64 user, s32 number, bool unlocked, const Fatal* error) = 0;
  virtual void onUnlock(u64 user, s32 number, const Fatal* error) = 0;
  virtual void onQueryEach(u64 user, s32 number, bool unlocked, const Fatal* error) = 0;
  virtual void onQueryAll(u64 user) = 0;
  virtual void onUnlockEach(u64 user, s32 number, const Fatal* error) = 0;
  virtual void onUnlockAll(u64 user) = 0;
};

class Object : public KxObject, public KxNetAchievementListener, public Listener {
  KX_DECLARE_DTI(Object)
 public:
  using Fatal = KxNetObject::Fatal;
  static constexpr s32 LISTENER_MAX = 16;

  Object();
  ~Object() override;

  // Once a frame; nothing to do.
  virtual void update() {}

  // The first free place; false when all 16 are taken or for null.
  bool addListener(Listener* listener);
  void removeListener(Listener* listener);
  u32 getFlags() const { return mFlags; }

  // ---- the broadcasts, to every listener in place order ----
  void onInit(s32 zero, const Fatal* error) override;
  void onSignIn(const Fatal* error) override;
  void onQuery(u64 user, s32 number, bool unlocked, const Fatal* error) override;
  void onUnlock(u64 user, s32 number, const Fatal* error) override;
  void onQueryEach(u64 user, s32 number, bool unlocked, const Fatal* error) override;
  void onQueryAll(u64 user) override;
  void onUnlockEach(u64 user, s32 number, const Fatal* error) override;
  void onUnlockAll(u64 user) override;

  // ---- the back end's reports; the sequence numbers stop here ----
  void onRelease() override {}
  void onInit(u32 seq, s32 zero) override;
  void onInitError(u32 seq, const Fatal* error) override;
  void onSignIn(u32 seq) override;
  void onSignInError(u32 seq, const Fatal* error) override;
  void onQuery(u32 seq, u64 user, s32 number, bool unlocked) override;
  void onQueryError(u32 seq, const Fatal* error, u64 user, s32 number) override;
  void onUnlock(u32 seq, u64 user, s32 number) override;
  void onUnlockError(u32 seq, const Fatal* error, u64 user, s32 number) override;
  void onQueryEach(u64 user, s32 number, bool unlocked) override;
  void onQueryEachError(const Fatal* error, u64 user, s32 number) override;
  void onQueryAll(u32 seq, u64 user) override;
  void onUnlockEach(u64 user, s32 number) override;
  void onUnlockEachError(const Fatal* error, u64 user, s32 number) override;
  void onUnlockAll(u32 seq, u64 user) override;

 private:
  template <class F>
  void each(F f) {
    for (Listener* l : mpListeners)
      if (l) f(l);
  }

  Object* mpSelf;
  Listener* mpListeners[LISTENER_MAX] = {};
  u32 mFlags = 0;
};

}  // namespace nNetwork::nAchievement
