/*
 * Shows search keys, filters, sessions, results, score options and updaters to the property system
 * through small view objects. A view keeps a plain pointer to its record, and setPointer() on a
 * compound view hands the addresses of the parts down to the views inside it. It must therefore
 * run before registerProperties(), which adds nothing while the pointer is null, and again
 * whenever the record moves or goes away. Edits made through the properties land in the record
 * itself.
 */
#include "engine/network/nNetworkSearchView.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nNetwork::SearchKeyPtr, "nNetwork::SearchKeyPtr", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::SearchKeyListPtr, "nNetwork::SearchKeyListPtr", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::SearchFilterPtr, "nNetwork::SearchFilterPtr", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::SearchFilterListPtr, "nNetwork::SearchFilterListPtr", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::UpdaterPtr, "nNetwork::UpdaterPtr", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::ScoreOptionPtr, "nNetwork::ScoreOptionPtr", KxObject, 0);

namespace nNetwork {

void SearchKeyPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  list->addField<KX_PROP_S32>("Type", this, &mp->mType);
  list->addField<KX_PROP_U32>("Value", this, &mp->mValue);
}

// Binds every place, whatever the list's count says; null unbinds them all, so no element view
// keeps an address in the old list.
void SearchKeyListPtr::setPointer(SearchKeyList* p) {
  mp = p;
  for (u32 k = 0; k < SEARCH_KEY_MAX; ++k) mList[k].setPointer(p ? &p->mKey[k] : nullptr);
}

void SearchKeyListPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  list->addEvent("Trace", this, &SearchKeyListPtr::trace);
  list->addField<KX_PROP_U32>("Attribute", this, &mp->mAttribute);
  list->addField<KX_PROP_S32>("Num", this, &mp->mNum);
  // Always the full length: places past Num are listed too.
  list->addArray<KX_PROP_CLASS>("mList", this, mList, SEARCH_KEY_MAX);
}

void SearchFilterPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  // Puts the key's Type and Value straight into the filter's own list, not under a nested entry.
  // The key view tests its own pointer, so it must be bound as well.
  mKey.registerProperties(list);
  list->addField<KX_PROP_S32>("Operator", this, &mp->mOperator);
  list->addField<KX_PROP_S32>("Target", this, &mp->mTarget);
}

void SearchFilterListPtr::setPointer(SearchFilterList* p) {
  mp = p;
  for (u32 k = 0; k < SEARCH_FILTER_MAX; ++k) mList[k].setPointer(p ? &p->mFilter[k] : nullptr);
}

void SearchFilterListPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  list->addEvent("Trace", this, &SearchFilterListPtr::trace);
  list->addField<KX_PROP_U32>("Attribute", this, &mp->mAttribute);
  list->addField<KX_PROP_S32>("NumUsers", this, &mp->mNumUsers);
  list->addField<KX_PROP_S32>("Num", this, &mp->mNum);
  list->addArray<KX_PROP_CLASS>("mList", this, mList, SEARCH_FILTER_MAX);
}

void BinaryPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  // The whole buffer is listed; mDataLength does not shorten it.
  list->addArray<KX_PROP_U8>("mpBinary->mBuffer", this, mp->mBuffer, BINARY_SIZE);
  list->addField<KX_PROP_S32>("mpBinary->mDataLength", this, &mp->mDataLength);
}

// The key list and binary views hold pointers of their own and would still show the former session
// if only mp changed.
void SessionInfoPtr::setPointer(SessionInfo* p) {
  mp = p;
  mKeyList.setPointer(p ? &p->mKeyList : nullptr);
  mBinary.setPointer(p ? &p->mBinary : nullptr);
}

void SessionInfoPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  list->addField<KX_PROP_CLASS>("SEARCH KEY LIST", this, &mKeyList);
  list->addField<KX_PROP_U32>("NONCE", this, &mp->mNonce);
  list->addArray<KX_PROP_U8>("IP", this, mp->mIp, 4);
  list->addField<KX_PROP_U16>("PORT", this, &mp->mPort);
  list->addField<KX_PROP_CLASS>("mBinary", this, &mBinary);
}

void SearchResultPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  // The null in the setter's place leaves the name read-only here.
  list->addAccessor<KX_PROP_CSTRING>("Name", this, &SearchResultPtr::getName, nullptr,
                                     KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U64>("Rtt", this, &mp->mRtt);
  // Session entries join the result's own list, at the same level as Name and Rtt.
  mInfo.registerProperties(list);
}

void SearchResultListPtr::setPointer(SearchResultList* p) {
  mp = p;
  for (u32 k = 0; k < SEARCH_RESULT_MAX; ++k) mList[k].setPointer(p ? &p->mResult[k] : nullptr);
}

void SearchResultListPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  // The count goes through getNum() and setNum(), so a written value is clamped, unlike Num in the
  // key and filter lists, which is a plain field.
  list->addArrayAccessor<KX_PROP_CLASS>("SearchResultList", this, &SearchResultListPtr::getResultObject,
                                        &SearchResultListPtr::getNum, &SearchResultListPtr::setResultObject,
                                        &SearchResultListPtr::setNum);
}

// Checked against the capacity, not the current count, so a place past the count still gives its
// view. Past the capacity it is null.
SearchResultPtr* SearchResultListPtr::getSearchResultPtr(u32 index) const {
  return index < SEARCH_RESULT_MAX ? const_cast<SearchResultPtr*>(&mList[index]) : nullptr;
}

// Rebinds one place without changing the count; a null view or an index past the end is ignored.
void SearchResultListPtr::setSearchResultPtr(SearchResultPtr* view, u32 index) {
  if (view && index < SEARCH_RESULT_MAX) mList[index].takePointers(*view);
}

// An object of another type casts to null, which setSearchResultPtr() ignores.
void SearchResultListPtr::setResultObject(KxObject* view, u32 index) {
  setSearchResultPtr(dynamic_cast<SearchResultPtr*>(view), index);
}

// No list or a negative count reads as 0, which keeps the cast to unsigned from making it huge.
u32 SearchResultListPtr::getNum() const { return mp && mp->mNum > 0 ? u32(mp->mNum) : 0; }

void SearchResultListPtr::setNum(u32 num) {
  // A count from an editor or a peer may be anything: a negative one is
  // none, and the list holds 32.
  if (!mp) return;
  // Read as signed first: 0xffffffff is -1 and becomes 0, while 40 becomes 32 and 5 stays 5.
  if (s32(num) < 0)
    mp->mNum = 0;
  else
    mp->mNum = s32(num > SEARCH_RESULT_MAX ? SEARCH_RESULT_MAX : num);
}

void ScoreOptionPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  // Every typed form shows the same eight bytes.
  void* v = &mp->mInt64;
  list->addField<KX_PROP_U8>("Kind", this, &mp->mKind);
  // The typed forms carry the no-save flag so that the eight bytes are stored once, through Int64.
  // Writing a narrow form changes only its own bytes: Int8 replaces one and leaves the other
  // seven. Kind does not select which forms are listed.
  list->addField<KX_PROP_S8>("Int8", this, static_cast<s8*>(v), KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S16>("Int16", this, static_cast<s16*>(v), KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S32>("Int32", this, static_cast<s32*>(v), KX_PROP_NO_SAVE);
  list->addField<KX_PROP_S64>("Int64", this, &mp->mInt64);
  list->addField<KX_PROP_F32>("Float32", this, static_cast<f32*>(v), KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F64>("Float64", this, static_cast<f64*>(v), KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U64>("Time", this, static_cast<u64*>(v), KX_PROP_NO_SAVE);
}

// Each option gets its own view, bound or cleared together with the updater.
void UpdaterPtr::setPointer(Updater* p) {
  mp = p;
  for (u32 k = 0; k < SCORE_OPTION_MAX; ++k) mOption[k].setPointer(p ? &p->mOption[k] : nullptr);
}

void UpdaterPtr::registerProperties(KxPropertyList* list) {
  if (!mp) return;
  list->addField<KX_PROP_S32>("BoardId", this, &mp->mBoardId);
  list->addField<KX_PROP_CLASS>("UniqueId", this, &mp->mUniqueId);
  list->addField<KX_PROP_S64>("Value", this, &mp->mValue);
}

}  // namespace nNetwork
