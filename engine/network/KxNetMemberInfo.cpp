/*
 * Clears and copies member records and search lists in place; a null pointer makes each call do
 * nothing.
 */
#include "engine/network/KxNetMemberInfo.h"

#include <cstring>

void clearMemberInfo(KxNetMemberInfo* info) {
  if (!info) return;
  info->mFlag = 0;
  info->mId.clear();
  std::memset(info->mName, 0, sizeof info->mName);
  std::memset(info->mExtra, 0, sizeof info->mExtra);
}

void copyMemberInfo(KxNetMemberInfo* destination, const KxNetMemberInfo* source) {
  if (!destination || !source || destination == source) return;
  destination->mFlag = source->mFlag;
  KxNetUniqueId::copyId(&destination->mId, &source->mId);
  std::memcpy(destination->mExtra, source->mExtra, sizeof destination->mExtra);
  // strnlen stops at 32, so a source name without a terminator is not read past its array. Such a
  // name is copied whole, and its last character then gives way to the terminator, leaving 31.
  const size_t n = strnlen(source->mName, KxNetMemberInfo::NAME_SIZE);
  std::memset(destination->mName, 0, KxNetMemberInfo::NAME_SIZE);
  std::memcpy(destination->mName, source->mName, n);
  destination->mName[KxNetMemberInfo::NAME_SIZE - 1] = '\0';
}

void clearSearchResults(KxNetSearchResults* list) {
  if (!list) return;
  list->mCount = 0;
  for (KxNetSearchResults::Entry& e : list->mEntries) {
    std::memset(e.mData, 0, sizeof e.mData);
    e.mId.clear();
  }
}
