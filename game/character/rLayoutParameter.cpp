/*
 * Keeps four owning lists of layout elements and moves them between memory and a stream. Each
 * element class registers its fields as named properties, with every flag as a bool property of
 * its own, and the resource registers the four lists. load() empties the lists, has the serializer
 * fill them, then restores ownership and removes repeated elements; a failed read leaves them
 * empty. The add methods append new elements that the lists later delete.
 */
#include "game/character/rLayoutParameter.h"

#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rLayoutParameter, cResource, 0);
KX_DEFINE_DTI_NAMED(rLayoutParameter::cOrnamentInfo, "rLayoutParameter::cOrnamentInfo", KxObject, 0);
KX_DEFINE_DTI_NAMED(rLayoutParameter::cPositionInfo, "rLayoutParameter::cPositionInfo", KxObject, 0);
KX_DEFINE_DTI_NAMED(rLayoutParameter::cHitInfo, "rLayoutParameter::cHitInfo", KxObject, 0);
KX_DEFINE_DTI_NAMED(rLayoutParameter::cAngleInfo, "rLayoutParameter::cAngleInfo", KxObject, 0);

namespace {

// The flag properties are named by their numbers: "000".."149" and "00".."47".
template <u32 N, u32 Digits>
struct FlagNames {
  // One more character than the digits, for the terminating null.
  char text[N][Digits + 1];
  FlagNames() {
    // The width comes from the int argument, so 7 with three digits gives "007". N must not need
    // more digits than Digits, or snprintf would cut the name short.
    for (u32 i = 0; i < N; ++i) std::snprintf(text[i], sizeof text[i], "%0*u", int(Digits), i);
  }
};

// Built on the first call and kept until the program ends, so the name pointers given to a
// property list stay valid.
const FlagNames<rLayoutParameter::CUT_NUM, 3>& cutNames() {
  static const FlagNames<rLayoutParameter::CUT_NUM, 3> names;
  return names;
}
// Position flags use all 48 names, hit flags only the first 32.
const FlagNames<rLayoutParameter::POSITION_NUM, 2>& twoDigitNames() {
  static const FlagNames<rLayoutParameter::POSITION_NUM, 2> names;
  return names;
}

// Repeats are emptied in place and not removed, because an element's index has a meaning: A, A, B
// becomes A, null, B, and B is still ornament or hit group 2.
void dropRepeats(KxArray& array) {
  KxObject** items = array.data();
  for (u32 i = 0; i < array.length(); ++i)
    for (u32 j = i + 1; items[i] && j < array.length(); ++j)
      if (items[j] == items[i]) items[j] = nullptr;
}

void own(KxArray& array, const KxDTI* element) {
  array.setAutoDelete(true);
  array.setElementClass(element);
}

template <class T>
T* append(KxArray& array) {
  T* element = new T;
  if (array.push(element)) return element;
  // The array did not take the element, so it is still owned here and must be deleted.
  delete element;
  return nullptr;
}

}  // namespace

rLayoutParameter::cOrnamentInfo::cOrnamentInfo() {
  // The flags have no initial value in the class. Starting them all at true means that a new entry
  // hides nothing until a flag is cleared.
  for (bool& f : mFlag) f = true;
}
void rLayoutParameter::cOrnamentInfo::registerProperties(KxPropertyList* list) {
  for (u32 i = 0; i < CUT_NUM; ++i) list->addField<KX_PROP_BOOL>(cutNames().text[i], this, &mFlag[i]);
}

rLayoutParameter::cPositionInfo::cPositionInfo() {
  for (bool& f : mFlag) f = true;
}
void rLayoutParameter::cPositionInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mCutNo", this, &mCutNo);
  for (u32 i = 0; i < POSITION_NUM; ++i) list->addField<KX_PROP_BOOL>(twoDigitNames().text[i], this, &mFlag[i]);
}

rLayoutParameter::cHitInfo::cHitInfo() {
  for (bool& f : mFlag) f = true;
}
void rLayoutParameter::cHitInfo::registerProperties(KxPropertyList* list) {
  // HIT_STATE_NUM must stay at or below POSITION_NUM, since the names are borrowed from the
  // position flags.
  for (u32 i = 0; i < HIT_STATE_NUM; ++i) list->addField<KX_PROP_BOOL>(twoDigitNames().text[i], this, &mFlag[i]);
}

void rLayoutParameter::cAngleInfo::registerProperties(KxPropertyList* list) {
  // The cut number is one byte here but 32 bits in cPositionInfo; each property type has to match
  // the width of its member.
  list->addField<KX_PROP_U8>("mCutNo", this, &mCutNo);
  list->addField<KX_PROP_U8>("mPosition", this, &mPosition);
  list->addField<KX_PROP_S16>("mAngle", this, &mAngle);
}

rLayoutParameter::rLayoutParameter() {
  addAttr(ATTR);
  own(mOrnamentList, &cOrnamentInfo::DTI);
  own(mPositionList, &cPositionInfo::DTI);
  own(mHitList, &cHitInfo::DTI);
  own(mAngleList, &cAngleInfo::DTI);
}

// During destruction the virtual call resolves to this class's own clear().
rLayoutParameter::~rLayoutParameter() { clear(); }

void rLayoutParameter::clear() {
  for (KxArray* array : {&mOrnamentList, &mPositionList, &mHitList, &mAngleList}) {
    // Repeats go first, so that deleteAll() meets each element once. After a failed load this is
    // the first time the lists are checked.
    dropRepeats(*array);
    array->deleteAll(true);
    array->setAutoDelete(true);
  }
}

void rLayoutParameter::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASS>("mOrnamentList", this, &mOrnamentList);
  list->addField<KX_PROP_CLASS>("mPositionList", this, &mPositionList);
  list->addField<KX_PROP_CLASS>("mHitList", this, &mHitList);
  list->addField<KX_PROP_CLASS>("mAngleList", this, &mAngleList);
  cResource::registerProperties(list);
}

rLayoutParameter::cOrnamentInfo* rLayoutParameter::addOrnament() { return append<cOrnamentInfo>(mOrnamentList); }
rLayoutParameter::cPositionInfo* rLayoutParameter::addPosition() { return append<cPositionInfo>(mPositionList); }
rLayoutParameter::cHitInfo* rLayoutParameter::addHit() { return append<cHitInfo>(mHitList); }
rLayoutParameter::cAngleInfo* rLayoutParameter::addAngle() { return append<cAngleInfo>(mAngleList); }

bool rLayoutParameter::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  // Unlike a character, a layout needs no particular content: a file with four empty lists loads
  // successfully.
  if (!serializer.loadXfs(stream, FILE_KIND, this, &rLayoutParameter::DTI)) {
    clear();
    return false;
  }
  for (KxArray* array : {&mOrnamentList, &mPositionList, &mHitList, &mAngleList}) {
    // A file can carry its own ownership setting; without this line the lists might not delete
    // what was read.
    array->setAutoDelete(true);
    dropRepeats(*array);
  }
  return true;
}

bool rLayoutParameter::save(KxStream* stream) {
  // A missing or read-only stream is refused before the serializer is created, and nothing is
  // written.
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, &rLayoutParameter::DTI);
}
