/*
 * Turns the back end's achievement reports into calls on the registered listeners. Each report
 * drops its sequence number if it has one, and most of them set mFlags; then it calls the
 * broadcast overload of the same event through mpSelf. A success and an error report share one
 * broadcast, told apart by the error pointer. The broadcast walks the fixed listener places and
 * skips the empty ones.
 */
#include "engine/network/nNetworkAchievement.h"

#include <algorithm>

#include "engine/network/KxNetCore.h"

KX_DEFINE_DTI_NAMED(nNetwork::nAchievement::Object, "nNetwork::nAchievement::Object", KxObject, 0);

namespace nNetwork::nAchievement {

namespace {

KxNetAchievement* backEnd() {
  KxNetCore* core = KxNetCore::get();
  return core ? core->getAchievement() : nullptr;
}

}  // namespace

Object::Object() : mpSelf(this) {
  if (KxNetAchievement* achievement = backEnd()) {
    // The listener is in place before the initialisation is posted, so its result has somewhere to
    // arrive.
    achievement->setListener(this);
    achievement->postInit(nullptr);
  }
  mFlags = 0;
}

Object::~Object() {
  KxNetAchievement* achievement = backEnd();
  // Cleared only while this object is still the registered one, so that a later object's
  // registration survives.
  if (achievement && achievement->getListener() == this) achievement->clearListener();
}

bool Object::addListener(Listener* listener) {
  if (!listener) return false;
  // Places freed by removeListener are used again, so call order is not always the order of
  // adding: with A, B, C added, B removed and D added, D is called before C. A listener added
  // twice gets each report twice.
  Listener** at = std::find(std::begin(mpListeners), std::end(mpListeners), nullptr);
  if (at == std::end(mpListeners)) return false;
  *at = listener;
  return true;
}

void Object::removeListener(Listener* listener) {
  // Empties every place that holds the listener, doubles included. The others are not moved up, so
  // a listener may remove itself during a broadcast without another being skipped.
  for (Listener*& l : mpListeners)
    if (l == listener) l = nullptr;
}

void Object::onInit(s32 zero, const Fatal* error) { each([&](Listener* l) { l->onInit(zero, error); }); }
void Object::onSignIn(const Fatal* error) { each([&](Listener* l) { l->onSignIn(error); }); }
void Object::onQuery(u64 user, s32 number, bool unlocked, const Fatal* error) {
  each([&](Listener* l) { l->onQuery(user, number, unlocked, error); });
}
void Object::onUnlock(u64 user, s32 number, const Fatal* error) {
  each([&](Listener* l) { l->onUnlock(user, number, error); });
}
void Object::onQueryEach(u64 user, s32 number, bool unlocked, const Fatal* error) {
  each([&](Listener* l) { l->onQueryEach(user, number, unlocked, error); });
}
void Object::onQueryAll(u64 user) { each([&](Listener* l) { l->onQueryAll(user); }); }
void Object::onUnlockEach(u64 user, s32 number, const Fatal* error) {
  each([&](Listener* l) { l->onUnlockEach(user, number, error); });
}
void Object::onUnlockAll(u64 user) { each([&](Listener* l) { l->onUnlockAll(user); }); }

// The type of the second argument picks the overload: a Fatal pointer leads to the broadcast, an
// s32 would call this report again. The reported number is not passed on.
void Object::onInit(u32, s32) { mpSelf->onInit(s32(0), static_cast<const Fatal*>(nullptr)); }
void Object::onInitError(u32, const Fatal* error) { mpSelf->onInit(s32(0), error); }
void Object::onSignIn(u32) {
  mFlags = 1;
  mpSelf->onSignIn(static_cast<const Fatal*>(nullptr));
}
// Leaves mFlags alone, whereas the error reports of queries and unlocks below set it.
void Object::onSignInError(u32, const Fatal* error) { mpSelf->onSignIn(error); }
void Object::onQuery(u32, u64 user, s32 number, bool unlocked) {
  mFlags = 1;
  mpSelf->onQuery(user, number, unlocked, static_cast<const Fatal*>(nullptr));
}
void Object::onQueryError(u32, const Fatal* error, u64 user, s32 number) {
  mFlags = 1;
  // unlocked is false here only as a filler, so a listener must look at error before it takes
  // false for "still locked".
  mpSelf->onQuery(user, number, false, error);
}
void Object::onUnlock(u32, u64 user, s32 number) {
  mFlags = 1;
  mpSelf->onUnlock(user, number, static_cast<const Fatal*>(nullptr));
}
void Object::onUnlockError(u32, const Fatal* error, u64 user, s32 number) {
  mFlags = 1;
  mpSelf->onUnlock(user, number, error);
}
void Object::onQueryEach(u64 user, s32 number, bool unlocked) {
  mFlags = 1;
  mpSelf->onQueryEach(user, number, unlocked, static_cast<const Fatal*>(nullptr));
}
void Object::onQueryEachError(const Fatal* error, u64 user, s32 number) {
  mFlags = 1;
  mpSelf->onQueryEach(user, number, false, error);
}
void Object::onQueryAll(u32, u64 user) {
  mFlags = 1;
  // Carries the user alone; the results for the single numbers go through onQueryEach.
  mpSelf->onQueryAll(user);
}
void Object::onUnlockEach(u64 user, s32 number) {
  mFlags = 1;
  mpSelf->onUnlockEach(user, number, static_cast<const Fatal*>(nullptr));
}
void Object::onUnlockEachError(const Fatal* error, u64 user, s32 number) {
  mFlags = 1;
  mpSelf->onUnlockEach(user, number, error);
}
void Object::onUnlockAll(u32, u64 user) {
  mFlags = 1;
  mpSelf->onUnlockAll(user);
}

}  // namespace nNetwork::nAchievement
