/*
 * Plain record structs come first, then a view class for each. The records keep everything in
 * place in fixed arrays, so they own no memory elsewhere, and the views keep only addresses into
 * them. Pointing a filter or result view at a record also points the views of its parts at the
 * matching members, and null clears them the same way. A record therefore has to outlive the time
 * a view points at it. Edits through getPointer reach the record itself, since the views copy no
 * record data.
 */
#pragma once
// Views that show the library's search, session and score records through
// the property system: each holds a pointer to a record it does not own and
// lists the record's fields only while the pointer is set. Composite views
// hold the views of their parts and are pointed at a record with them.
#include "engine/core/KxObject.h"
#include "engine/network/KxNetRanking.h"
#include "engine/network/KxNetUniqueId.h"

namespace nNetwork {

// The key, filter, result and option limits each size both the array in the record and the array
// of views, and the index checks use them too, so changing one keeps all three in step.
constexpr u32 SEARCH_KEY_MAX = 8;
constexpr u32 SEARCH_FILTER_MAX = 8;
constexpr u32 SEARCH_RESULT_MAX = 32;
constexpr u32 SCORE_OPTION_MAX = 8;
constexpr u32 BINARY_SIZE = 256;
constexpr u32 SEARCH_NAME_SIZE = 64;

struct SearchKey {
  s32 mType = 0;
  u32 mValue = 0;
};
struct SearchKeyList {
  u32 mAttribute = 0;
  // Has to stay within 0-8 for a loop up to it to keep inside mKey; the struct itself does not
  // enforce this.
  s32 mNum = 0;
  SearchKey mKey[SEARCH_KEY_MAX];
};
struct SearchFilter {
  s32 mTarget = 0;
  s32 mOperator = 0;
  SearchKey mKey;
};
struct SearchFilterList {
  u32 mAttribute = 0;
  s32 mNumUsers = 0;
  s32 mNum = 0;
  SearchFilter mFilter[SEARCH_FILTER_MAX];
};
struct Binary {
  u8 mBuffer[BINARY_SIZE] = {};
  s32 mDataLength = 0;
};
struct SessionInfo {
  SearchKeyList mKeyList;
  u32 mNonce = 0;
  u8 mIp[4] = {};
  u16 mPort = 0;
  Binary mBinary;
};
struct SearchResult {
  SessionInfo mInfo;
  char mName[SEARCH_NAME_SIZE] = {};
  u64 mRtt = 0;
};
// With usual alignment one SearchResult takes 416 bytes, so the 32 in place make a list of about
// 13 KB: heavy for a small thread stack or for passing by value.
struct SearchResultList {
  s32 mNum = 0;
  SearchResult mResult[SEARCH_RESULT_MAX];
};
// The same form as a ranking score's options.
using ScoreOption = KxNetRanking::Option;
struct Updater {
  s32 mBoardId = 0;
  KxNetUniqueId mUniqueId;
  s64 mValue = 0;
  ScoreOption mOption[SCORE_OPTION_MAX];
};

class SearchKeyPtr : public KxObject {
  KX_DECLARE_DTI(SearchKeyPtr)
 public:
  void registerProperties(KxPropertyList* list) override;
  // Stores the address alone. A later call simply replaces it, and nothing is released because the
  // view never owned the former record.
  void setPointer(SearchKey* p) { mp = p; }
  SearchKey* getPointer() const { return mp; }

 private:
  SearchKey* mp = nullptr;
};

class SearchKeyListPtr : public KxObject {
  KX_DECLARE_DTI(SearchKeyListPtr)
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(SearchKeyList* p);
  SearchKeyList* getPointer() const { return mp; }
  // An index past the end gives view 0 instead of failing, so the reference is always usable:
  // getKey(8) returns the same view as getKey(0). Callers that must tell the two apart check the
  // index themselves.
  SearchKeyPtr& getKey(u32 k) { return mList[k < SEARCH_KEY_MAX ? k : 0]; }
  void trace() {}

 private:
  SearchKeyList* mp = nullptr;
  SearchKeyPtr mList[SEARCH_KEY_MAX];
};

class SearchFilterPtr : public KxObject {
  KX_DECLARE_DTI(SearchFilterPtr)
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(SearchFilter* p) {
    mp = p;
    // The key view has to follow on each change, null included, or it would go on pointing into
    // the former filter. The test is needed because a member's address cannot be taken through a
    // null pointer.
    mKey.setPointer(p ? &p->mKey : nullptr);
  }
  SearchFilter* getPointer() const { return mp; }
  SearchKeyPtr& getKey() { return mKey; }

 private:
  SearchFilter* mp = nullptr;
  SearchKeyPtr mKey;
};

class SearchFilterListPtr : public KxObject {
  KX_DECLARE_DTI(SearchFilterListPtr)
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(SearchFilterList* p);
  SearchFilterList* getPointer() const { return mp; }
  SearchFilterPtr& getFilter(u32 k) { return mList[k < SEARCH_FILTER_MAX ? k : 0]; }
  void trace() {}

 private:
  SearchFilterList* mp = nullptr;
  SearchFilterPtr mList[SEARCH_FILTER_MAX];
};

// No class record of its own, as the session-information and result views.
class BinaryPtr : public KxObject {
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(Binary* p) { mp = p; }
  Binary* getPointer() const { return mp; }

 private:
  Binary* mp = nullptr;
};

// Only the key list and the binary have views of their own; the nonce, address and port are
// reached through the record pointer.
class SessionInfoPtr : public KxObject {
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(SessionInfo* p);
  SessionInfo* getPointer() const { return mp; }
  SearchKeyListPtr& getKeyList() { return mKeyList; }
  BinaryPtr& getBinary() { return mBinary; }

 private:
  SessionInfo* mp = nullptr;
  SearchKeyListPtr mKeyList;
  BinaryPtr mBinary;
};

class SearchResultPtr : public KxObject {
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(SearchResult* p) {
    mp = p;
    // Goes on down through the session information's own setPointer, so one call here repoints the
    // nested views as well.
    mInfo.setPointer(p ? &p->mInfo : nullptr);
  }
  SearchResult* getPointer() const { return mp; }
  SessionInfoPtr& getInfo() { return mInfo; }
  // Every record pointer of another view, parts included.
  void takePointers(const SearchResultPtr& other) { setPointer(other.mp); }

 private:
  const char* getName() const { return mp ? mp->mName : ""; }
  SearchResult* mp = nullptr;
  SessionInfoPtr mInfo;
};

class SearchResultListPtr : public KxObject {
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(SearchResultList* p);
  SearchResultList* getPointer() const { return mp; }
  // Null beyond the last view.
  SearchResultPtr* getSearchResultPtr(u32 index) const;
  void setSearchResultPtr(SearchResultPtr* view, u32 index);
  // 0 while no list is viewed.
  u32 getNum() const;
  // Kept within 0-32; negative as a signed number is 0.
  void setNum(u32 num);

 private:
  // The same lookup typed as the base class; a null result stays null.
  KxObject* getResultObject(u32 index) const { return getSearchResultPtr(index); }
  void setResultObject(KxObject* view, u32 index);
  SearchResultList* mp = nullptr;
  // Held by value, so the views exist whatever the record's count is: 32 results with 8 key views
  // each make 256 key views. Their addresses stay the same for the life of this object.
  SearchResultPtr mList[SEARCH_RESULT_MAX];
};

class ScoreOptionPtr : public KxObject {
  KX_DECLARE_DTI(ScoreOptionPtr)
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(ScoreOption* p) { mp = p; }
  ScoreOption* getPointer() const { return mp; }

 private:
  ScoreOption* mp = nullptr;
};

class UpdaterPtr : public KxObject {
  KX_DECLARE_DTI(UpdaterPtr)
 public:
  void registerProperties(KxPropertyList* list) override;
  void setPointer(Updater* p);
  Updater* getPointer() const { return mp; }
  // Out-of-range indices fall back to option view 0, as with the key views.
  ScoreOptionPtr& getOption(u32 k) { return mOption[k < SCORE_OPTION_MAX ? k : 0]; }

 private:
  Updater* mp = nullptr;
  ScoreOptionPtr mOption[SCORE_OPTION_MAX];
};

}  // namespace nNetwork
