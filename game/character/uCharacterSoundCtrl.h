#pragma once
// The character's sound controllers: a timeline's "play" and "stop" events
// start and end what the script armed. The SE controller plays effects by
// kind and number with the character as the 3D owner, the stream-SE
// controller plays on the stream-SE channel and the BGM controller on the
// BGM channel, all through the game sound layer. The argument of "play"
// picks the sound: 0 none, 2 the main one, 3 the extra one, any other both.
// Nothing plays while the scenario restores a save.
#include "engine/core/KxObject.h"

class uCharacter;

class cCharacterSeCtrl : public KxObject {
  KX_DECLARE_DTI(cSeCtrl)
 public:
  // Ends the SE it names when it plays, whoever started it.
  ~cCharacterSeCtrl() override;
  void registerProperties(KxPropertyList* list) override;

  void setParent(uCharacter* parent) { mpParent = parent; }
  u32 getSeType() const { return mSeType; }
  void setSeType(u32 type) { mSeType = type; }
  void setPlayFlag(bool on) { mPlayFlag = on; }
  void setExtraKind(u32 kind) { mExtraKind = kind; }
  void setExtraRow(s32 row) { mExtraRow = row; }

  // The extra sound plays without the play permission, once per arming.
  void play(u32 argument);
  void stop(u32 argument);

  uCharacter* mpParent = nullptr;
  u32 mSeType = 0;
  u32 mSeNo = 0xFFFFFFFF;
  u32 mExtraKind = 0;  // also the SE group its row is read from
  s32 mExtraRow = -1;
  bool mPlayFlag = true;
  bool mExtraFlag = false;
  u32 mStopKind = 0;
  s32 mStopNo = -1;
  bool mStopFlag = false;
  bool mAutoDelay = false;
  s32 mMarker = -1;  // kept for the data; nothing reads it
};

class cCharacterStrmSeCtrl : public KxObject {
  KX_DECLARE_DTI(cStrmSeCtrl)
 public:
  static constexpr s32 CHANNEL = 1;

  ~cCharacterStrmSeCtrl() override;
  void registerProperties(KxPropertyList* list) override;

  void setParent(uCharacter* parent) { mpParent = parent; }
  void setPlayFlag(bool on) { mPlayFlag = on; }
  void setExtraNo(s32 no) { mExtraNo = no; }

  // "play" leaves a stream that already plays alone; "playNoCheck" starts it again.
  void play(u32 argument) { play(argument, false); }
  void playNoCheck(u32 argument) { play(argument, true); }
  void stop(u32 argument);
  // Every stream of the channel, whoever started it; disarms "stop".
  void stopAll();

  uCharacter* mpParent = nullptr;
  u32 mStrmSeNo = 0xFFFFFFFF;
  s32 mExtraNo = -1;
  bool mPlayFlag = true;
  bool mExtraFlag = false;
  s32 mStopNo = -1;
  bool mStopFlag = false;

 private:
  void play(u32 argument, bool force);
};

class cCharacterBgmCtrl : public KxObject {
  KX_DECLARE_DTI(cBgmCtrl)
 public:
  static constexpr s32 CHANNEL = 0;

  ~cCharacterBgmCtrl() override;
  void registerProperties(KxPropertyList* list) override;

  void setParent(uCharacter* parent) { mpParent = parent; }
  void play(u32 argument);
  // Disables the controller until the script enables it again.
  void stop(u32 argument);

  bool mEnable = false;
  bool mStopStrmSe = false;  // "stop" also ends every stream SE
  s32 mNo = -1;
  uCharacter* mpParent = nullptr;
};
