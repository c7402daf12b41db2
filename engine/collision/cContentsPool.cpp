/*
 * Builds, fills, saves and destroys the contents lists of a zone, which are stored in one of two
 * ways told apart by the pool's mFlgNativeData. Without the flag, read lets the serializer fill
 * the list array and clear deletes the lists through it. With the flag, placeLists has constructed
 * the lists inside a caller's block, so read only moves records into them and clear only runs
 * their destructors. A native pool therefore needs placeLists before read. In both forms a list
 * deletes its own records.
 */
#include "engine/collision/cContentsPool.h"

#include "engine/collision/cZoneContents.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

namespace nZone {

using cContentsList = cContentsPool::cContentsList;

cContentsList::cContentsList() { mZoneContentsArray.setElementClass(&cZoneContents::DTI); }

cContentsList::~cContentsList() {
  for (u32 i = 0; i < mZoneContentsArray.length(); ++i) delete mZoneContentsArray.get(i);
  mZoneContentsArray.clear(true);
}

void cContentsList::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mZoneContentsArray", this, &mZoneContentsArray);
  list->addField<KX_PROP_S32>("mGroupID", this, &mGroupID);
  // The count comes from the array's length, so it has no setter and is not saved.
  list->addAccessor<KX_PROP_U32>("ZoneContentsNum", this, &cContentsList::getZoneContentsNum, nullptr,
                                 KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mFlgNativeData", this, &mFlgNativeData);
}

cZoneContents* cContentsList::getContents(u32 index) const {
  return kxCast<cZoneContents>(mZoneContentsArray.get(index));
}

// A list of 5 copying from one of 3 deletes its entries 3 and 4, shrinks to 3 and then assigns
// entries 0 to 2.
void cContentsList::copyFrom(const cContentsList* other) {
  if (!other || other == this) return;
  const u32 n = other->getZoneContentsNum();
  // Records beyond the new count are this list's own to delete.
  for (u32 i = n; i < mZoneContentsArray.length(); ++i) delete mZoneContentsArray.get(i);
  if (!mZoneContentsArray.resize(n)) return;
  for (u32 i = 0; i < n; ++i) {
    cZoneContents* from = other->getContents(i);
    if (!from) continue;
    cZoneContents* to = getContents(i);
    if (!to) {
      if (mZoneContentsArray.get(i)) continue;  // a record of another class is left alone
      // Created through the source record's own DTI, so a class derived from cZoneContents is
      // kept.
      to = kxCast<cZoneContents>(from->getDTI()->newInstance());
      if (!to) continue;
      mZoneContentsArray.setElement(to, i);
    }
    to->assign(from);
  }
}

cContentsPool::cContentsPool() {
  mContentsListArray.setAutoDelete(true);
  mContentsListArray.setElementClass(&cContentsList::DTI);
}

cContentsPool::~cContentsPool() { clear(); }

void cContentsPool::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mContentsListArray", this, &mContentsListArray);
  list->addField<KX_PROP_BOOL>("mFlgNativeData", this, &mFlgNativeData);
}

cContentsList* cContentsPool::getList(u32 index) const { return kxCast<cContentsList>(mContentsListArray.get(index)); }

void cContentsPool::clear() {
  if (!mFlgNativeData) {
    mContentsListArray.deleteAll(true);
    return;
  }
  // The destructor call is still needed, because it deletes the list's records; only the list's
  // own memory belongs to the block.
  for (u32 i = 0; i < mContentsListArray.length(); ++i)
    if (KxObject* list = mContentsListArray.get(i)) list->~KxObject();
  mContentsListArray.clear(true);
}

bool cContentsPool::placeLists(u8** cursor, u32 capacity, u32 count) {
  // Must run before the flag changes, since the flag decides how the old lists are released.
  clear();
  if (count == 0) {
    mFlgNativeData = true;
    return true;
  }
  // Multiplied in 64 bits: 53687092 lists would wrap to 64 bytes in 32 bits and pass. Three lists
  // need 240 bytes, so a capacity of 239 is refused.
  if (!cursor || !*cursor || u64(count) * cContentsList::RECORD_SIZE > capacity ||
      (mContentsListArray.capacity() < count && !mContentsListArray.reserve(count))) {
    mContentsListArray.clear(true);
    return false;
  }
  mFlgNativeData = true;
  for (u32 i = 0; i < count; ++i) {
    mContentsListArray.push(new (*cursor) cContentsList());
    *cursor += cContentsList::RECORD_SIZE;
  }
  return true;
}

bool cContentsPool::read(KxStreamReader* reader) {
  if (!reader) return false;
  if (mFlgNativeData) return readIntoPlaced(reader);
  // Files carry the array's flag as written (cleared); the pool keeps its own.
  const bool autoDelete = mContentsListArray.isAutoDelete();
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  const bool ok = serializer.readXfs(reader, 0, &mContentsListArray) != nullptr;
  mContentsListArray.setAutoDelete(autoDelete);
  return ok;
}

bool cContentsPool::readIntoPlaced(KxStreamReader* reader) {
  // Read on the heap: the file could size the array other than the block
  // placed it, and a resize of the placed array would free block memory.
  KxArray read;
  read.setAutoDelete(true);
  read.setElementClass(&cContentsList::DTI);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  bool ok = serializer.readXfs(reader, 0, &read) != nullptr && read.length() == getListNum();
  // A placed list has the room of exactly this class.
  for (u32 i = 0; ok && i < read.length(); ++i) ok = read.get(i) && read.get(i)->getDTI() == &cContentsList::DTI;
  // Count and classes are checked before this loop, so a block that does not fit leaves the placed
  // lists untouched.
  for (u32 i = 0; ok && i < read.length(); ++i) {
    auto* from = static_cast<cContentsList*>(read.get(i));
    cContentsList* to = getList(i);
    const u32 n = from->mZoneContentsArray.length();
    // Room is reserved up front, since a push refused halfway would leave records owned by both
    // lists. Records are appended: a list holding 2 that takes 3 ends with 5.
    ok = to && to->mZoneContentsArray.reserve(to->mZoneContentsArray.length() + n);
    for (u32 k = 0; ok && k < n; ++k) ok = to->mZoneContentsArray.push(from->mZoneContentsArray.get(k));
    if (!ok) break;
    // The records belong to the placed list now.
    from->mZoneContentsArray.clear(true);
    to->mGroupID = from->mGroupID;
    to->mFlgNativeData = from->mFlgNativeData;
  }
  read.deleteAll();
  return ok;
}

bool cContentsPool::write(KxStreamWriter* writer) {
  if (!writer) return false;
  const bool autoDelete = mContentsListArray.isAutoDelete();
  mContentsListArray.setAutoDelete(false);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  const bool ok = serializer.writeXfs(writer, 0, &mContentsListArray, KxSerializer::MODE_NORMAL, nullptr);
  mContentsListArray.setAutoDelete(autoDelete);
  return ok;
}

}  // namespace nZone
