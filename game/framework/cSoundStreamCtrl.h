#pragma once
// The game's two stream channels (0 the BGM, 1 the stream SEs), each with
// its stream request table, over the sound system's stream requests; the
// BGM number remembered across an interruption; and the stream part of the
// sound save record.
#include "engine/core/KxPropertyList.h"
#include "game/framework/cAppObjSystem.h"

class cSoundParamMgr;
class cResource;
class rSoundStreamRequest;

// Where the stream part lies in the 160-byte sound save record.
struct SoundSaveStreams {
  static constexpr u32 RECORD_SIZE = 160;
  static constexpr u32 ENTRY_NUM = 2;
  static constexpr u32 ENTRY_SIZE = 16;
  static constexpr u32 ENTRY_OFFSET = 0;  // entry i at ENTRY_OFFSET + i * ENTRY_SIZE
  // Inside an entry.
  static constexpr u32 CHANNEL = 0;   // s32; 2 in an empty entry
  static constexpr u32 NUMBER = 4;    // s32; -1 an empty entry
  static constexpr u32 FACTOR = 8;    // f32, the voice's volume factor
  static constexpr u32 POSITION = 12; // u32 samples; 0 when not kept
  static constexpr u32 BGM_NO = 148;  // s32, the remembered BGM number
};
static_assert(SoundSaveStreams::ENTRY_OFFSET + SoundSaveStreams::ENTRY_NUM * SoundSaveStreams::ENTRY_SIZE <= 32);
static_assert(SoundSaveStreams::BGM_NO + 4 <= SoundSaveStreams::RECORD_SIZE);

class cSoundStreamObj : public KxObject {
  KX_DECLARE_DTI(cSoundStreamObj)
 public:
  static constexpr u32 STOP_FADE_MS = 100;
  static u32 getStreamStopFadeTime() { return STOP_FADE_MS; }

  cSoundStreamObj() = default;
  ~cSoundStreamObj() override;
  cSoundStreamObj(const cSoundStreamObj&) = delete;
  cSoundStreamObj& operator=(const cSoundStreamObj&) = delete;

  void registerProperties(KxPropertyList* list) override;

  // Every operation below does nothing (a query answers false or -1) while
  // no table is held. Times are milliseconds; number -1 is every number.
  void load(const char* path);
  void play(s32 no, u64 owner);
  // Nothing for a number the table lacks.
  void playFadeIn(s32 no, u64 owner, u32 ms);
  void stop(s32 no, u64 owner);
  void stopOwner(u64 owner);
  void stopFade(s32 no, u32 ms, u64 owner);
  bool isPlaying(s32 no, u64 owner) const;
  // Time 0 sets the voice's volume factor at once; a time fades the volume
  // and send levels to that share of the entry's.
  void setVolume(s32 no, u32 ms, u64 owner, f32 percent);
  // The marker region at the newest matching voice's position (65535 in
  // none), or -1 while nothing of the number plays.
  s32 getMarkerNo(s32 no, u64 owner) const;
  // Applied to the voice that a play of the same number and owner, queued
  // after it, sets up.
  void setStartPosition(s32 no, u32 position, u64 owner);
  void setStartMarker(s32 no, u64 owner, s32 marker);
  void releaseIdle();

  rSoundStreamRequest* getTable() const { return mpStrmRes; }

 private:
  KxObject* getTableObject() const;
  rSoundStreamRequest* mpStrmRes = nullptr;
};

class cSoundStreamCtrl : public cAppObjSystem {
  KX_DECLARE_DTI(cSoundStreamCtrl)
 public:
  static constexpr s32 CHANNEL_NUM = 2;

  // The owner word of the sound layer's own streams is the running sound
  // system's, as the layer plays them.
  cSoundStreamCtrl();
  ~cSoundStreamCtrl() override = default;

  // Each channel's table from the channel's path; an empty path loads none.
  void loadTables(const cSoundParamMgr& params);

  // Channel first. A channel other than 0 and 1 does nothing; its queries
  // answer false or -1.
  void play(s32 channel, s32 no, u64 owner);
  void playFadeIn(s32 channel, s32 no, u64 owner, u32 ms);
  void stop(s32 channel, s32 no, u64 owner);
  void stopFade(s32 channel, s32 no, u32 ms, u64 owner);
  bool isPlay(s32 channel, s32 no, u64 owner) const;
  void setVolume(s32 channel, s32 no, u32 ms, u64 owner, f32 percent);
  s32 getMarkerNo(s32 channel, s32 no, u64 owner) const;
  void setStartPosition(s32 channel, s32 no, u32 position, u64 owner);
  void stopOwner(u64 owner);
  void stopAll();
  // Every stream voice of the sound system, whatever its table.
  void stopAllFade(u32 ms);
  bool isFading(s32 channel, s32 no, u64 owner) const;
  void releaseIdle();

  // Remembers the first looping BGM voice's number (-1 when none loops).
  void checkPlayingBgm();
  s32 popRemembered();
  void forgetRemembered() { mRememberedBgm = -1; }
  s32 getRemembered() const { return mRememberedBgm; }

  s32 findChannel(const cResource* table) const;
  static bool isPositionKept(s32 channel, s32 no);

  // The stream entries (expected empty) and the remembered BGM number of a
  // sound save record; nothing is recorded of the streams while the
  // scenario saves without sound.
  void save(u8* record) const;
  // Restarts the saved streams, fading in over `ms`, and takes the
  // remembered BGM number.
  void restore(const u8* record, u32 ms);

  // Positions of every saved stream are kept while this is set.
  void setKeepPositions(bool on) { mKeepPositions = on; }
  bool isKeepPositions() const { return mKeepPositions; }
  u64 getOwner() const { return mOwner; }
  void setOwner(u64 owner) { mOwner = owner; }

  cSoundStreamObj* getChannel(s32 channel);
  const cSoundStreamObj* getChannel(s32 channel) const;

 private:
  cSoundStreamObj mChannel[CHANNEL_NUM];
  s32 mRememberedBgm = -1;
  bool mKeepPositions = false;
  u64 mOwner = 0;
};
