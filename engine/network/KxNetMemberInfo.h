#pragma once
// The member record of the session database and the list a session search
// fills, with the functions that clear and copy them.
#include "engine/network/KxNetUniqueId.h"

struct KxNetMemberInfo {
  static constexpr u32 NAME_SIZE = 32;
  u8 mFlag = 0;
  KxNetUniqueId mId;
  char mName[NAME_SIZE] = {};
  u8 mExtra[2] = {};
};

struct KxNetSearchResults {
  static constexpr u32 ENTRY_MAX = 32;
  static constexpr u32 DATA_SIZE = 488;
  struct Entry {
    u8 mData[DATA_SIZE] = {};
    KxNetUniqueId mId;
  };
  s32 mCount = 0;
  Entry mEntries[ENTRY_MAX];
};

void clearMemberInfo(KxNetMemberInfo* info);
// The name keeps at most 31 characters and always ends in a terminator.
void copyMemberInfo(KxNetMemberInfo* destination, const KxNetMemberInfo* source);
void clearSearchResults(KxNetSearchResults* list);
