/*
 * Ties the library's parts to one published instance, which it sets up in the constructor and
 * drives from update. The back end always exists after construction, but the native layer only
 * when a setup record was given, so its users must allow for null.
 */
#include "engine/network/KxNetCore.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"
#include "engine/network/KxNetAchievement.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/KxNetNativeLayer.h"
#include "platform/ios/NativeNetwork.h"

std::atomic<KxNetCore*> KxNetCore::spInstance{nullptr};

KxNetCore::KxNetCore(const Setup* setup) {
  spInstance.store(this, std::memory_order_release);
  mpAchievement.store(new KxNetAchievement, std::memory_order_release);
  if (!setup) return;
  Scope scope(this);
  mEnableA = setup->enableA;
  mEnableB = setup->enableB;
  mEnablePeerToPeer = setup->enablePeerToPeer;
  mpNativeLayer = new KxNetNativeLayer(mEnableA ? setup->optionA : 0);
  if (mEnableA) native::network::startA(0);
  if (mEnableB) {
    native::network::startB(0);
    mpNativeLayer->setName1(setup->name1);
  }
  if (mEnablePeerToPeer) {
    native::network::initialize();
    mpNativeLayer->setName2(setup->name2);
  }
}

KxNetCore::~KxNetCore() {
  // The native layer goes first and its pointer is cleared, because the back end's destructor may
  // call update on this core while it drains its jobs; update then stops after the achievement
  // step.
  Scope scope(this);
  delete mpNativeLayer;
  mpNativeLayer = nullptr;
  if (mEnableA) native::network::stopA(0);
  if (mEnableB) native::network::stopB(0);
  // The back end clears its pointer here itself; the peer-to-peer bridge
  // stays initialised.
  delete mpAchievement.load(std::memory_order_acquire);
  mpAchievement.store(nullptr, std::memory_order_release);
  kxReleaseInstance(spInstance, this);
}

void KxNetCore::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_U8>("mEnableA", this, &mEnableA);
  list->addField<KX_PROP_U8>("mEnableB", this, &mEnableB);
  list->addField<KX_PROP_U8>("mEnablePeerToPeer", this, &mEnablePeerToPeer);
}

KxNetAchievement* KxNetCore::getAchievement() const { return mpAchievement.load(std::memory_order_acquire); }

// Clears the pointer only if it still holds this back end, so a different one is left in place.
void KxNetCore::releaseAchievement(KxNetAchievement* achievement) {
  KxNetAchievement* expected = achievement;
  mpAchievement.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void KxNetCore::update() {
  KxNetClock::update();
  if (KxNetAchievement* achievement = getAchievement()) achievement->update();
  if (!mpNativeLayer) return;
  mpNativeLayer->update();
  // Only the first fatal record is taken over; once the core is fatal, its record is not replaced
  // from here.
  if (mpNativeLayer->isFatal() && !isFatal()) {
    Fatal record;
    mpNativeLayer->getFatal(&record);
    setFatal(&record);
  }
}
