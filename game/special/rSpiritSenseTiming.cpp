#include "game/special/rSpiritSenseTiming.h"

#include <memory>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(cSpiritSenseInfo, cAppObjResource, 0);
KX_DEFINE_DTI(cSpiritSenseTiming, cAppObjResource, 0);
KX_DEFINE_DTI(rSpiritSenseTiming, cResource, 0);

namespace {

constexpr s32 kMark = 0x7ead0bad;

// The file read with one entry more in each list than the resource holds:
// a file that fills an extra one has too many and is refused, which the
// serializer alone would let pass by dropping the surplus.
class rSpiritSenseTimingCheck : public rSpiritSenseTiming {
  KX_DECLARE_DTI(rSpiritSenseTimingCheck)
 public:
  rSpiritSenseTimingCheck() {
    mInfo[SENSE_INFO_NUM].mSenseName[0] = "\x7f";
    mTiming[TIMING_NUM].mTiming = kMark;
    mTiming[TIMING_NUM].mSenseNo = kMark;
    mTiming[TIMING_NUM].mAction = u32(kMark);
    mTiming[TIMING_NUM].mComment = "\x7f";
  }
  void registerProperties(KxPropertyList* list) override {
    cResource::registerProperties(list);
    list->addArray<KX_PROP_CLASS>("mSenseInfo", this, mInfo, SENSE_INFO_NUM + 1);
    list->addArray<KX_PROP_CLASS>("mSenseTiming", this, mTiming, TIMING_NUM + 1);
  }
  bool isExtraUsed() const {
    const cSpiritSenseInfo& i = mInfo[SENSE_INFO_NUM];
    const cSpiritSenseTiming& t = mTiming[TIMING_NUM];
    for (u32 n = 0; n < cSpiritSenseInfo::NAME_NUM; ++n)
      if (!(i.mSenseName[n] == (n == 0 ? "\x7f" : ""))) return true;
    return t.mTiming != kMark || t.mSenseNo != kMark || t.mAction != u32(kMark) || !(t.mComment == "\x7f");
  }

  cSpiritSenseInfo mInfo[SENSE_INFO_NUM + 1];
  cSpiritSenseTiming mTiming[TIMING_NUM + 1];
};

}  // namespace

KX_DEFINE_DTI(rSpiritSenseTimingCheck, rSpiritSenseTiming, 0);

void cSpiritSenseInfo::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_STRING>("mSenseName", this, mSenseName, NAME_NUM);
}

void cSpiritSenseTiming::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mTiming", this, &mTiming);
  list->addField<KX_PROP_S32>("mSenseNo", this, &mSenseNo);
  list->addField<KX_PROP_U32>("mAction", this, &mAction);
  // A note for the people who set the timings; the game reads nothing in it.
  list->addField<KX_PROP_STRING>("mComment", this, &mComment, KX_PROP_TOOL_0004);
}

void rSpiritSenseTiming::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addArray<KX_PROP_CLASS>("mSenseInfo", this, mSenseInfo, SENSE_INFO_NUM);
  list->addArray<KX_PROP_CLASS>("mSenseTiming", this, mSenseTiming, TIMING_NUM);
}

bool rSpiritSenseTiming::load(KxStream* stream) {
  if (!stream) return false;
  auto check = std::make_unique<rSpiritSenseTimingCheck>();
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  if (!serializer.loadXfs(stream, FILE_KIND, check.get())) return false;
  if (check->isExtraUsed()) return false;
  for (u32 i = 0; i < SENSE_INFO_NUM; ++i)
    for (u32 n = 0; n < cSpiritSenseInfo::NAME_NUM; ++n) mSenseInfo[i].mSenseName[n] = check->mInfo[i].mSenseName[n];
  for (u32 i = 0; i < TIMING_NUM; ++i) {
    cSpiritSenseTiming& to = mSenseTiming[i];
    const cSpiritSenseTiming& from = check->mTiming[i];
    to.mTiming = from.mTiming;
    to.mSenseNo = from.mSenseNo;
    to.mAction = from.mAction;
    to.mComment = from.mComment;
  }
  return true;
}

bool rSpiritSenseTiming::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // Written as the class itself, so that a subclass's file reads as one.
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, &rSpiritSenseTiming::DTI);
}
