/*
 * Backs one member slot with its property list, its two time-based flags and its reset. The plain
 * state bits live in mState and the host flag in the member record, while talking and newbie also
 * depend on KxNetClock. Reading either one can therefore give a new answer without any setter
 * having run.
 */
#include "engine/network/nNetworkMember.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"

KX_DEFINE_DTI_NAMED(nNetwork::Member, "nNetwork::Member", KxObject, 0);

namespace nNetwork {

void Member::registerProperties(KxPropertyList* list) {
  // A null setter goes with values the slot takes from elsewhere, such as the name out of the
  // member record.
  list->addAccessor<KX_PROP_STRING>("Name", this, &Member::getName, nullptr);
  list->addField<KX_PROP_S32>("RouteIndex", this, &mRouteIndex);
  list->addField<KX_PROP_U32>("Id", this, &mId);
  list->addAccessor<KX_PROP_U32>("Tag", this, &Member::getTag, nullptr);
  list->addAccessor<KX_PROP_BOOL>("Valid", this, &Member::isValid, nullptr);
  list->addAccessor<KX_PROP_BOOL>("Private", this, &Member::isPrivate, nullptr);
  list->addAccessor<KX_PROP_BOOL>("Host", this, &Member::isHost, &Member::setHost);
  list->addAccessor<KX_PROP_BOOL>("Self", this, &Member::isSelf, &Member::setSelf);
  list->addAccessor<KX_PROP_BOOL>("Entry", this, &Member::isEntry, &Member::setEntry);
  list->addAccessor<KX_PROP_BOOL>("Match", this, &Member::isMatch, &Member::setMatch);
  list->addAccessor<KX_PROP_BOOL>("Terminate", this, &Member::isTerminate, &Member::setTerminate);
  list->addAccessor<KX_PROP_BOOL>("Mute", this, &Member::isMute, &Member::setMute);
  list->addAccessor<KX_PROP_BOOL>("Voice", this, &Member::isVoice, &Member::setVoice);
  list->addAccessor<KX_PROP_BOOL>("Talking", this, &Member::isTalking, &Member::setTalking);
  list->addAccessor<KX_PROP_BOOL>("Restrict", this, &Member::isRestrict, &Member::setRestrict);
  list->addAccessor<KX_PROP_BOOL>("Newbie", this, &Member::isNewbie, &Member::setNewbie);
  list->addField<KX_PROP_U16>("GROUP", this, &mGroup);
}

// The bit stays set after the time runs out, so getState() can still show it. With
// setTalking(true) at 1000, this is true up to 1249 and false from 1250.
bool Member::isTalking() const { return bit(STATE_TALKING) && KxNetClock::now() < mTalkingUntil; }

void Member::setTalking(bool on) {
  setBit(STATE_TALKING, on);
  if (on) mTalkingUntil = KxNetClock::now() + TALKING_MS;
}

// The sign is tested before the cast, because -1 turned into u64 would be a huge time.
bool Member::isNewbie() const { return isValid() && mNewbieTime >= 0 && u64(mNewbieTime) == KxNetClock::now(); }

void Member::setNewbie(bool on) { mNewbieTime = on ? s64(KxNetClock::now()) : -1; }

void Member::reset() {
  clearMemberInfo(&mInfo);
  mId = 0;
  setTag(0);
  mRouteIndex = -1;
  mState = 0;
  mGroup = 0;
  mTalkingUntil = 0;
  mNewbieTime = -1;
  std::memset(mUniqueIdBytes, 0, sizeof mUniqueIdBytes);
}

}  // namespace nNetwork
