/*
 * Requests a stream once for each rise of the call flag, then pushes volume and pitch while a
 * table is set. setup() searches the listed move lines for the scheduler that holds this unit;
 * move() plays first and compares the scheduler's pause state last. The low byte of mRno is the
 * step: zero asks for a play, one means it was handled. The wrappers around sSound do nothing when
 * there is no sound system.
 */
#include "engine/sound/uSoundStream.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sUnit.h"
#include "engine/framework/uScheduler.h"
#include "engine/model/uModel.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSound.h"
#include "engine/sound/uSoundSe.h"

KX_DEFINE_DTI(uSoundStream, cUnit, 0);

namespace {
// Takes the new reference before dropping the old one, so a resource that only the old one kept
// alive survives the swap. A null next just empties the slot.
void hold(cResource** slot, cResource* next) {
  if (*slot == next) return;
  if (next) next->addRef();
  if (*slot) (*slot)->release();
  *slot = next;
}
constexpr u32 kDefaultLines[] = {0, 1, 2, 3, uSoundStream::LINE_LIST_END};
constexpr u32 kPausedPlayAction = 10;
}  // namespace

uSoundStream::uSoundStream() {
  mRno = 1;  // started: nothing plays until the call flag rises
  // A virtual call in a constructor runs this class's version, so a derived class with other lines
  // must set them itself before setup().
  setLineList(kDefaultLines);
}

uSoundStream::~uSoundStream() {
  hold(&mpEndStream, nullptr);
  hold(&mpStream, nullptr);
}

void uSoundStream::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpStream", this, "resource", &uSoundStream::getStream, nullptr, &uSoundStream::setStream,
                    nullptr, 0);
  list->addField<KX_PROP_U32>("mStreamId", this, &mStreamId);
  list->addField<KX_PROP_BOOL>("mStreamCallFlag", this, &mStreamCallFlag);
  list->addField<KX_PROP_U32>("mStreamMode", this, &mStreamMode);
  list->addAccessor<KX_PROP_CLASSREF>("mpTgtModel", this, &uSoundStream::getTargetObject,
                                      &uSoundStream::setTargetObject, KX_PROP_REFERENCE);
  list->addField<KX_PROP_U32>("mJointId", this, &mJointId);
  list->addField<KX_PROP_BOOL>("mStreamJointAttach", this, &mStreamJointAttach);
  list->addField<KX_PROP_VECTOR3>("mStreamPos", this, &mStreamPos);
  list->addField<KX_PROP_F32>("mStreamVolume", this, &mStreamVolume);
  list->addField<KX_PROP_F32>("mEndStreamVolume", this, &mEndStreamVolume);
  list->addField<KX_PROP_F32>("mStreamPitch", this, &mStreamPitch);
  list->addField<KX_PROP_BOOL>("mIsUseThisID", this, &mIsUseThisID);
  list->addField<KX_PROP_U8>("mEndReqMode", this, &mEndReqMode);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpEndStream", this, "resource", &uSoundStream::getEndStream, nullptr,
                    &uSoundStream::setEndStream, nullptr, 0);
  list->addField<KX_PROP_U32>("mEndStreamId", this, &mEndStreamId);
  list->addField<KX_PROP_BOOL>("mDemoStartFlag", this, &mDemoStartFlag);
}

void uSoundStream::setStream(cResource* table) {
  // This kind check is what lets hookNumber() cast mpStream without testing it again.
  hold(&mpStream, table && table->getDTI()->isKindOf(&rSoundStreamRequest::DTI) ? table : nullptr);
}

void uSoundStream::setEndStream(cResource* resource) { hold(&mpEndStream, resource); }

uCoord* uSoundStream::getTarget() const {
  uCoord* unit = mpTgtModel.get();
  return unit && unit->isAlive() ? unit : nullptr;
}

u64 uSoundStream::getOwner() const {
  return mIsUseThisID ? u64(reinterpret_cast<uintptr_t>(this)) : sSound::ANY_OWNER;
}

// Copies up to eight lines into an array of nine, so the end mark has room. The default list
// stores 0 to 3 with the mark at index 4; a null list puts it at index 0 and setup() then searches
// nothing.
void uSoundStream::setLineList(const u32* lines) {
  u32 n = 0;
  while (lines && n < LINE_LIST_MAX && lines[n] != LINE_LIST_END) {
    mLineList[n] = lines[n];
    ++n;
  }
  mLineList[n] = LINE_LIST_END;
}

void uSoundStream::setup() {
  cUnit::setup();
  sUnit* units = sUnit::get();
  if (!units) return;
  // Lines are searched in list order and the first scheduler that holds this unit wins. If none
  // does, streams still play, but no start frame is kept and no hook runs.
  for (const u32* line = mLineList; *line != LINE_LIST_END; ++line) {
    sUnit::MoveLine* ml = units->getMoveLine(*line);
    for (cUnit* u = ml ? ml->getHead() : nullptr; u; u = u->getNext()) {
      auto* timeline = kxCast<uScheduler>(u);
      if (!timeline) continue;
      for (u32 i = 0; i < timeline->getUnitNum(); ++i)
        if (timeline->getUnit(i) == this) {
          mpTimeline = timeline;
          return;
        }
    }
  }
}

void uSoundStream::moveSecond() {
  if (uScheduler* timeline = mpTimeline.get(); timeline && !timeline->isAlive()) mpTimeline = nullptr;
}

s32 uSoundStream::getState(cResource* table, s32 no, u64 owner) const {
  const sSound* sound = sSound::get();
  return sound ? sound->getStreamState(table, no, owner) : 0;
}

void uSoundStream::setVolume(cResource* table, s32 no, u64 owner, f32 decibel) {
  if (sSound* sound = sSound::get()) sound->setStreamVolumeAndSend(table, no, owner, false, soundUnitGain(decibel));
}

void uSoundStream::setPitch(cResource* table, s32 no, u64 owner, f32 cents) {
  if (sSound* sound = sSound::get()) sound->addStreamPitch(table, no, owner, false, s32(cents));
}

void uSoundStream::stopNow(cResource* table, s32 no, u64 owner) {
  if (sSound* sound = sSound::get()) sound->stopStream(table, no, owner, false);
}

void uSoundStream::playPlain(cResource* table, s32 no, u64 owner) {
  if (sSound* sound = sSound::get()) sound->requestStream(table, no, owner);
}

void uSoundStream::playPosition(cResource* table, s32 no, u64 owner, const KxVector3& position) {
  if (sSound* sound = sSound::get()) sound->requestStreamPos(table, no, owner, position);
}

void uSoundStream::playAttached(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint) {
  if (sSound* sound = sSound::get()) sound->requestStreamJoint(table, no, owner, unit, joint);
}

void uSoundStream::play(u64 owner) {
  if (!mpStream) return;
  const s32 no = s32(mStreamId);
  bool played = true;
  switch (mStreamMode) {
    case MODE_POSITION: playPosition(mpStream, no, owner, mStreamPos); break;
    case MODE_JOINT: {
      // A target that is dead or is not a model makes no request and leaves mStartFrame as it was.
      auto* model = kxCast<uModel>(getTarget());
      if (!model) {
        played = false;
        break;
      }
      // A joint the model lacks: the model itself stands in for it.
      const uModel::Joint* joint = model->getJointFromNo(s32(mJointId));
      const KxMatrix& m = joint ? joint->getWorldMatrix() : model->getWorldMatrix();
      // When attached, -1 stands for the model itself; otherwise row 3 of the matrix, its
      // translation, is read once and later movement is not followed.
      if (mStreamJointAttach)
        playAttached(mpStream, no, owner, model, joint ? s32(mJointId) : -1);
      else
        playPosition(mpStream, no, owner, KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
      break;
    }
    case MODE_PLAIN: playPlain(mpStream, no, owner); break;
    default: played = false; break;
  }
  if (uScheduler* timeline = mpTimeline.get(); played && timeline) mStartFrame = s32(timeline->getFrame());
}

// Needs mpStream set, which followTimeline() checks first. With mStreamId 7, an entry whose action
// is 10 gives 6; another action or a missing entry gives 7.
s32 uSoundStream::hookNumber() const {
  const auto* table = static_cast<const rSoundStreamRequest*>(mpStream);
  const rSoundStreamRequest::Entry* e = table->findEntry(mStreamId);
  return e && e->action == kPausedPlayAction ? s32(mStreamId) - 1 : s32(mStreamId);
}

void uSoundStream::followTimeline() {
  uScheduler* timeline = mpTimeline.get();
  if (!timeline || !mpStream) return;
  const bool playing = !timeline->isPause();
  if (playing != mTimelinePlaying && mStartFrame >= 0) {
    if (playing)
      onTimelineStart(hookNumber());
    else
      onTimelineStop(hookNumber());
  }
  // Stored even when no hook ran, so a change seen before the first play is not reported late.
  mTimelinePlaying = playing;
  mLastTimelineFrame = s32(timeline->getFrame());
}

void uSoundStream::move() {
  if (!isUpdate()) return;
  const u64 owner = getOwner();
  // Only a rise restarts the step, and the upper bits of mRno are kept. As the flag is cleared
  // after a play while mPrevCallFlag stays true, a flag set again before the next move does not
  // replay; one move must see it false first.
  if (mStreamCallFlag && !mPrevCallFlag) mRno &= ~0xffu;
  mPrevCallFlag = mStreamCallFlag;
  if (!isStarted()) {
    play(owner);
    // Cleared even if play() made no request, so a failed start is not retried on the next move.
    mStreamCallFlag = false;
    mRno = (mRno & ~0xffu) | 1u;
  }
  if (mpStream) {
    // Runs after play(), so a new stream gets its levels in the same move. They go to the current
    // mStreamId, even if it changed since the play.
    setVolume(mpStream, s32(mStreamId), owner, mStreamVolume);
    setPitch(mpStream, s32(mStreamId), owner, mStreamPitch);
  }
  followTimeline();
}
