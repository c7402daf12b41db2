#pragma once
// A unit that timelines key to start a stream: a stream request table, a
// number and a placement, played once each time its call flag rises (a new
// unit plays nothing before that), with its volume and pitch pushed every
// frame. It finds the timeline that drives it and follows its play state.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"

class cResource;
class uScheduler;

class uSoundStream : public cUnit {
  KX_DECLARE_DTI(uSoundStream)
 public:
  enum : u32 { MODE_POSITION = 0, MODE_JOINT = 1, MODE_PLAIN = 2 };
  static constexpr u32 LINE_LIST_END = 0xFFFF;
  static constexpr u32 LINE_LIST_MAX = 8;

  uSoundStream();
  ~uSoundStream() override;
  uSoundStream(const uSoundStream&) = delete;
  uSoundStream& operator=(const uSoundStream&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;

  virtual s32 getState(cResource* table, s32 no, u64 owner) const;
  virtual bool isUpdate() const { return true; }
  virtual void setVolume(cResource* table, s32 no, u64 owner, f32 decibel);
  virtual void setPitch(cResource* table, s32 no, u64 owner, f32 cents);
  virtual void stopNow(cResource* table, s32 no, u64 owner);
  virtual void playPlain(cResource* table, s32 no, u64 owner);
  virtual void playPosition(cResource* table, s32 no, u64 owner, const KxVector3& position);
  virtual void playAttached(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint);
  virtual void onTimelineStart(s32 no) { (void)no; }
  virtual void onTimelineStop(s32 no) { (void)no; }
  // The move lines searched for the timeline, ended by LINE_LIST_END (at
  // most LINE_LIST_MAX lines are kept).
  virtual void setLineList(const u32* lines);

  // Only a stream request table is taken; anything else clears the property.
  cResource* getStream() const { return mpStream; }
  void setStream(cResource* table);
  cResource* getEndStream() const { return mpEndStream; }
  void setEndStream(cResource* resource);
  // Only a placed unit is taken; the joint placement plays only for a model.
  uCoord* getTarget() const;
  KxObject* getTargetObject() const { return getTarget(); }
  void setTargetObject(KxObject* object) { mpTgtModel = kxCast<uCoord>(object); }
  u64 getOwner() const;

  uScheduler* getTimeline() const { return mpTimeline.get(); }
  s32 getStartFrame() const { return mStartFrame; }
  bool isStarted() const { return (mRno & 0xff) != 0; }

  u32 mStreamId = 0;
  bool mStreamCallFlag = false;
  u32 mStreamMode = MODE_PLAIN;
  u32 mJointId = 0;
  bool mStreamJointAttach = true;
  KxVector3 mStreamPos;
  f32 mStreamVolume = 0.0f;
  f32 mEndStreamVolume = 0.0f;
  f32 mStreamPitch = 0.0f;
  bool mIsUseThisID = true;
  u8 mEndReqMode = 0;
  u32 mEndStreamId = 0;
  bool mDemoStartFlag = false;

 private:
  void play(u64 owner);
  void followTimeline();
  s32 hookNumber() const;

  cResource* mpStream = nullptr;
  cResource* mpEndStream = nullptr;
  cUnitRef<uCoord> mpTgtModel;
  bool mPrevCallFlag = false;
  u32 mLineList[LINE_LIST_MAX + 1];
  cUnitRef<uScheduler> mpTimeline;
  s32 mStartFrame = -1;
  bool mTimelinePlaying = false;
  s32 mLastTimelineFrame = -1;
};
