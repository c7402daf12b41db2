/*
 * Loads, edits and writes a list of camera entries in a binary and an XML object form. Both forms
 * fill the same owning array, so each load ends with the same two steps: ownership is switched on
 * again and repeated pointers are dropped. A load empties the list first and leaves it empty on
 * failure. The XML class overrides load and save, and reaches the binary writer of its base
 * through convert.
 */
#include "game/character/rCameraListInfo.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(rCameraListInfo, cResource, 0);
KX_DEFINE_DTI(rCameraListInfoXml, rCameraListInfo, 0);
KX_DEFINE_DTI_NAMED(rCameraListInfoXml::cInfo, "rCameraListInfoXml::cInfo", KxObject, 0);

namespace {

using cInfo = rCameraListInfoXml::cInfo;

// A file may list one element twice; the owning list must delete it once.
void dropRepeats(KxArray& array) {
  KxObject** items = array.data();
  for (u32 i = 0; i < array.length(); ++i)
    for (u32 j = i + 1; items[i] && j < array.length(); ++j)
      if (items[j] == items[i]) items[j] = nullptr;
}

}  // namespace

void cInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mCameraListIndex", this, &mCameraListIndex);
  list->addField<KX_PROP_S32>("mPlayType", this, &mPlayType);
}

rCameraListInfo::rCameraListInfo(u32 attr) {
  addAttr(attr);
  mIndexInfoList.setAutoDelete(true);
  mIndexInfoList.setElementClass(&cInfo::DTI);
}

rCameraListInfo::~rCameraListInfo() { clear(); }

void rCameraListInfo::clear() {
  // Repeats must go before deleteAll, which would otherwise delete a shared element twice. The
  // destructor comes through here too, while the array still exists.
  dropRepeats(mIndexInfoList);
  mIndexInfoList.deleteAll(true);
  mIndexInfoList.setAutoDelete(true);
}

void rCameraListInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mIndexInfoList", this, &mIndexInfoList);
  cResource::registerProperties(list);
}

u32 rCameraListInfo::getCameraNo(u32 index) const {
  // The index must be below getInfoNum(). An element that the cast does not accept reads as 0,
  // which the caller cannot tell from a stored 0.
  const auto* info = kxCast<cInfo>(mIndexInfoList.get(index));
  return info ? info->mCameraListIndex : 0;
}

s32 rCameraListInfo::getPlayType(u32 index) const {
  const auto* info = kxCast<cInfo>(mIndexInfoList.get(index));
  return info ? info->mPlayType : 0;
}

bool rCameraListInfo::addInfo(u32 cameraNo, s32 playType) {
  auto* info = new cInfo;
  info->mCameraListIndex = cameraNo;
  info->mPlayType = playType;
  if (mIndexInfoList.push(info)) return true;
  // The list did not take the element, so it is still owned here.
  delete info;
  return false;
}

bool rCameraListInfo::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  if (!serializer.loadXfs(stream, FILE_KIND, this, &rCameraListInfo::DTI)) {
    // Elements read before the failure are dropped, so a failed load leaves no partial list.
    clear();
    return false;
  }
  // The list owns its elements whatever the file says.
  mIndexInfoList.setAutoDelete(true);
  dropRepeats(mIndexInfoList);
  return true;
}

bool rCameraListInfo::writeXfs(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  KxStreamWriter writer(stream, WRITE_BUFFER_SIZE);
  // The class passed is rCameraListInfo even when convert calls this on the XML class, matching
  // the one that the binary load passes.
  return serializer.writeXfs(&writer, FILE_KIND, this, KxSerializer::MODE_NORMAL, &rCameraListInfo::DTI);
}

bool rCameraListInfo::save(KxStream* stream) { return writeXfs(stream); }

bool rCameraListInfoXml::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  if (!serializer.loadXml(stream, "rCameraListInfoXml", this, KxSerializer::MODE_NORMAL, 0,
                          &rCameraListInfoXml::DTI)) {
    clear();
    return false;
  }
  mIndexInfoList.setAutoDelete(true);
  dropRepeats(mIndexInfoList);
  return true;
}

bool rCameraListInfoXml::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.saveXml(stream, "rCameraListInfoXml", this, KxSerializer::MODE_NORMAL, 0);
}
