#pragma once
// A unit that timelines key to start a sound effect: a request table, a
// number and a placement, played once each time its call flag rises, with
// its volume and pitch pushed to its voices every frame.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"

class cResource;
class uModel;

class uSoundSe : public cUnit {
  KX_DECLARE_DTI(uSoundSe)
 public:
  // Placements of a play.
  enum : u32 { MODE_POSITION = 0, MODE_MODEL = 1, MODE_JOINT_POSITION = 2, MODE_JOINT = 3, MODE_KIND = 4 };

  uSoundSe() = default;
  ~uSoundSe() override;
  uSoundSe(const uSoundSe&) = delete;
  uSoundSe& operator=(const uSoundSe&) = delete;

  void registerProperties(KxPropertyList* list) override;
  void move() override;

  virtual s32 getState(cResource* table, s32 no, u64 owner) const;
  virtual bool isExternal() const { return false; }
  virtual bool isUpdate() const { return true; }  // asked at the start of every move
  virtual void moveEnd() {}
  virtual void setVolume(cResource* table, s32 no, u64 owner, f32 decibel);
  virtual void setPitch(cResource* table, s32 no, u64 owner, f32 cents);
  virtual void stopNow(cResource* table, s32 no, u64 owner);
  virtual void playKind(cResource* table, s32 no);
  virtual void playPosition(cResource* table, s32 no, u64 owner, const KxVector3& position);
  virtual void playAttached(cResource* table, s32 no, u64 owner, uCoord* unit, s32 joint);

  // Only a request table is taken; anything else clears the property.
  cResource* getSe() const { return mpSe; }
  void setSe(cResource* table);
  cResource* getEndRequest() const { return mpEndRequest; }
  void setEndRequest(cResource* resource);
  // Only a placed unit is taken (a model for the joint placements, which
  // check it again when they play); a dead one reads as none.
  uCoord* getTarget() const;
  KxObject* getTargetObject() const { return getTarget(); }
  void setTargetObject(KxObject* object) { mpTgtModel = kxCast<uCoord>(object); }
  // The owner word of the voices: this unit, or any owner.
  u64 getOwner() const;

  u32 mSeId = 0;
  bool mSeCallFlag = false;
  u32 mSeCallMode = MODE_KIND;
  s32 mJointId = 0;
  KxVector3 mSePos;
  f32 mSeVolume = 0.0f;
  f32 mSePitch = 0.0f;
  bool mIsUseThisID = true;
  bool mConditionalFlag = false;
  s32 mConditionalNo = -1;
  u8 mEndReqMode = 0;
  u32 mEndRequestId = 0;

 private:
  void play(u64 owner);

  cResource* mpSe = nullptr;
  cResource* mpEndRequest = nullptr;
  cUnitRef<uCoord> mpTgtModel;
  bool mPrevCallFlag = false;
  bool mPlayPending = false;
};

// dB to the linear factor the volume requests take: 0 at -96 dB or less.
f32 soundUnitGain(f32 decibel);
