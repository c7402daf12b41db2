/*
 * Loads and saves the point-out spots through the engine's serializer, which takes the fields from
 * the property list that registerProperties fills. One registration thus serves both directions,
 * and load and save must keep the same version and object table size.
 */
#include "game/investigation/rHit2D.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rHit2D, cResource, 0);
KX_DEFINE_DTI_NAMED(rHit2D::cHitRegionInfo, "rHit2D::cHitRegionInfo", KxObject, 0);

void rHit2D::cHitRegionInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_RECT>("アタリ領域", this, &mRect);
  list->addField<KX_PROP_S32>("アタリフラグ", this, &mHitFlag);
  list->addField<KX_PROP_S32>("条件フラグ", this, &mCondFlag);
}

rHit2D::rHit2D() { addAttr(ATTR); }

// The order of registration is the file format.
void rHit2D::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("イベントカット", this, &mEventCut);
  list->addField<KX_PROP_U32>("フラグ種類", this, &mFlagType);
  // The count is stored as it stands, while the array is registered with REGION_MAX entries
  // whatever it says. getRegionNum clamps it on reading, so a stored 20 gives 16.
  list->addField<KX_PROP_U32>("有効アタリ数", this, &mRegionNum);
  // Entries of another class refuse the file.
  if (KxProperty* p = list->addArray<KX_PROP_CLASS>("アタリ", this, mRegion, REGION_MAX))
    p->setElementClass(&cHitRegionInfo::DTI);
}

bool rHit2D::load(KxStream* stream) {
  if (!stream) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.loadXfs(stream, FILE_VERSION, this, &rHit2D::DTI) != nullptr;
}

bool rHit2D::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.saveXfs(stream, FILE_VERSION, this, KxSerializer::MODE_NORMAL, &rHit2D::DTI);
}
