#pragma once
// The game's sound layer over the sound system: SE kinds through the SE
// controller, the two stream channels through the stream controller, the
// seven faders multiplied into the master gains each frame, the one
// override SE ("Se Of"), the headphones EQ and the reverb preset, the BGM
// lock and the 160-byte sound save record.
#include <array>
#include <memory>

#include "engine/sound/sSound.h"
#include "game/framework/SoundSaveRecord.h"
#include "game/framework/cSoundVolume.h"

class cSoundEqCtrl;
class cSoundParamMgr;
class cSoundReverbCtrl;
class cSoundSeCtrl;
class cSoundStreamCtrl;

// The player's volumes and the vibration switch of a new system save.
constexpr f32 getDefaultBgmVolume() { return 0.7f; }
constexpr f32 getDefaultSeVolume() { return 0.7f; }
constexpr u32 getDefaultSaveOption() { return 1; }
// The master gains in dB: speakers, and with headphones connected.
constexpr f32 getSpeakerSeGainDb() { return -2.0f; }
constexpr f32 getHeadphonesSeGainDb() { return -1.0f; }
constexpr f32 getSpeakerBgmGainDb() { return 0.0f; }
constexpr f32 getDefaultGainDb() { return 0.0f; }
constexpr f32 getDefaultTotalGainDb() { return 0.0f; }
// The presets loaded at start-up.
constexpr const char* getHeadphonesEqPath() { return "sound\\headphones"; }
constexpr const char* getReverbPresetPath() { return "sound\\reverb_iOS"; }
constexpr u32 getStreamStopFadeTime() { return 100; }
constexpr f32 getSePanFadeAngle() { return 45.0f; }
// Fade times chosen by index 0-7; any other index is no fade.
u32 getFadeTime(s32 index);
// The script commands' volume steps: 1.0 - 0.1 x step for steps 0-10, any
// other step silence.
f32 getVolumeStep(s32 step);

class sAppSound : public sSound {
  KX_DECLARE_DTI(sAppSound)
 public:
  struct Setup {
    u32 voices = 256;
    u32 flags = 0;
  };

  static constexpr s32 SE_KIND_NUM = 159;      // kinds 0-158; 159 is "no kind"
  static constexpr s32 STREAM_CH_NUM = 2;      // 0 the BGM, 1 the stream SE
  // An owner argument of 0 stands for the layer itself, as SEs and streams
  // started without a character are owned.
  static constexpr u64 NO_OWNER = 0;
  static constexpr u32 STREAM_STOP_FADE_MS = getStreamStopFadeTime();
  static constexpr u32 SYS_FLAG_BGM_LOCK = 35;
  static constexpr u32 SAVE_SIZE = SoundSaveRecord::SIZE;
  static constexpr s32 MARKER_NONE = -1;

  // Sees every operation of the layer as it is called, before it acts; for
  // tests that check what the game asked of the sound. Unused arguments 0.
  class CallObserver {
   public:
    virtual ~CallObserver() = default;
    virtual void onCall(const char* op, const std::array<s32, 4>& args, u64 owner, f32 value) = 0;
  };

  // The class record's construction: effect kinds 0 and 0, option bytes
  // 0, 1, 0 (shared buses, effect chains, no solo).
  sAppSound() : sSound(0, 0, kOptions) { create(); }
  sAppSound(u32 mode, u32 option, const Setup& setup)
      : sSound(0, 0, kOptions), mMode(mode), mOption(option), mSetup(setup) {
    create();
  }
  ~sAppSound() override;
  sAppSound(const sAppSound&) = delete;
  sAppSound& operator=(const sAppSound&) = delete;

  static sAppSound* get() { return kxCast<sAppSound>(sSound::get()); }
  // The owner word of an object for the owner arguments.
  static u64 ownerOf(const void* object) { return u64(reinterpret_cast<uintptr_t>(object)); }
  // The owner of the layer's own voices.
  u64 getSelfOwner() const { return ownerOf(static_cast<const sSound*>(this)); }

  void registerProperties(KxPropertyList* list) override;

  // The total master gain, once, before init.
  void resetTotalMasterVolume() { setTotalMasterVolume(true, getDefaultTotalGainDb()); }
  // The start-up loading: the parameter tables, the two stream tables, the
  // resident SE kinds, the headphones EQ preset (on exactly while
  // headphones are connected) and the reverb preset, switched on.
  void init();
  void setup() { resetTotalMasterVolume(); }
  void loadStartup() { init(); }
  cSoundParamMgr* getParamMgr() const { return mpParamMgr; }
  cSoundSeCtrl* getSeCtrl() const { return mpSeCtrl; }
  cSoundStreamCtrl* getStreamCtrl() const { return mpStrmCtrl; }
  cSoundEqCtrl* getEqCtrl() const { return mpEqCtrl; }
  cSoundReverbCtrl* getReverbCtrl() const { return mpReverbCtrl; }
  const Setup& getSetup() const { return mSetup; }

  void setCallObserver(std::unique_ptr<CallObserver> observer) { mpObserver = std::move(observer); }
  CallObserver* getCallObserver() const { return mpObserver.get(); }

  void reset() override;   // 6: the sound system's reset, then the layer's state
  void update() override;  // 7: the faders into the master gains, then the sound system's update

  // ---- SE ----
  // Kinds outside 0-158 address no SE object: operations ignore them and
  // queries answer false, 0 or -1.
  void playSe(s32 kind, s32 no, u64 owner = NO_OWNER, bool autoDelay = false);
  void playSeFadeIn(s32 kind, s32 no, u32 ms);
  bool isSePlaying(s32 kind, s32 no, u64 owner = ANY_OWNER) const;
  bool isSeStopped(s32 kind, s32 no, u64 owner = ANY_OWNER) const;
  bool isSePaused(s32 kind, s32 no, u64 owner = ANY_OWNER) const;
  bool isLoopSe(s32 kind, s32 no) const;
  void stopSe(s32 kind, s32 no, u64 owner = ANY_OWNER);
  void stopSeFade(s32 kind, s32 no, u32 ms, u64 owner = ANY_OWNER);
  void stopObjectSe(u64 owner);
  void stopObjectSe2(u64 owner) { stopObjectSe(owner); }
  void stopSeExcept(s32 kind, const s32* numbers, u32 count, u64 owner = NO_OWNER);
  void stopAllSe();
  void stopAllLoopSe();
  void loadSe(s32 kind);
  void releaseSe(s32 kind);
  bool isSeLoaded(s32 kind) const;
  // Every kind but the resident ones.
  void releaseSceneSe();
  // The kinds whose bit is set in a save record's loaded-kinds set.
  void reloadSe(const u8* record);
  s32 getSeNo(s32 kind, s32 row) const;
  const char* getSePath(s32 kind) const;
  s32 findSeKind(const cResource* table) const;
  // The engine's SE unit plays by kind through here: kind of the table, no owner, no delay.
  void playSeOfKind(cResource* table, s32 no) override;
  void setSeOf(s32 kind, s32 no, u32 ms, f32 volume);
  void clearSeOf();
  s32 getSeOfKind() const { return mSeOfKind; }
  s32 getSeOfNo() const { return mSeOfNo; }
  const cSoundVolume& getSeOfVolume() const { return mSeOfVolume; }
  void setSeScriptVolume(f32 volume, u32 ms);
  f32 getSeScriptVolume() const { return mSeScript.get(); }
  f32 getSeScriptVolumeStep() const { return mSeScript.getStep(); }
  void setBgmScriptVolume(f32 volume, u32 ms);
  f32 getBgmScriptVolume() const { return mBgmScript.get(); }
  f32 getBgmScriptVolumeStep() const { return mBgmScript.getStep(); }
  // The products last handed to the sound system's SE and BGM master gains.
  f32 getCurrentSeVolume() const { return mCurrentSeVolume; }
  f32 getCurrentBgmVolume() const { return mCurrentBgmVolume; }
  const cSoundVolume& getSeMasterVolume() const { return mSeMaster; }
  const cSoundVolume& getBgmMasterVolume() const { return mBgmMaster; }
  void resetBgmVolume();
  void resetSeVolume();
  // What every screen's start runs after stopping the sounds: the BGM
  // volumes (unless the BGM lock holds), the SE volumes with the override,
  // and the remembered BGM number.
  void resetVolumes();
  // Every SE voice of the sound system at once (a screen's start); number
  // -1 and owner ANY_OWNER match all.
  void stopRequest(cResource* table, s32 no, u64 owner, u32 flags);

  // ---- streams ----
  // Channel 0 plays the BGM, 1 the stream SEs; other channels do nothing.
  s32 getStreamNo(s32 kind, s32 row) const;
  const char* getStreamPath(s32 channel) const;
  s32 findStreamChannel(const cResource* table) const;
  void playStream(s32 channel, s32 no, u64 owner = NO_OWNER, s32 marker = MARKER_NONE, bool force = false);
  void playStreamByParam(s32 channel, s32 no, u32 ms);
  bool isStreamPlaying(s32 channel, s32 no = -1, u64 owner = ANY_OWNER) const;
  bool isStreamFading(s32 channel, s32 no = -1, u64 owner = ANY_OWNER) const;
  // The request number of the first table row that plays on the channel.
  s32 findPlayingStreamNo(s32 kind) const;
  s32 getPlayingBgmNo() const { return findPlayingStreamNo(0); }
  s32 getStreamMarkerNo(s32 channel, s32 no, u64 owner = ANY_OWNER) const;
  void setStreamVolume(s32 channel, s32 no, u32 ms, s32 percent);
  // A negative number stops every request of the channel, any owner.
  void stopStream(s32 channel, s32 no = -1, u64 owner = ANY_OWNER);
  void stopStreamFade(s32 channel, s32 no, u32 ms, u64 owner = ANY_OWNER);
  void stopStreamFadeOrAll(s32 channel, s32 no, u32 ms, u64 owner = ANY_OWNER);
  void stopObjectStream(u64 owner);
  void stopAllStream();
  void stopAllStreamFade(u32 ms);
  void releaseIdleStream();
  void checkPlayingBgm();
  s32 popPlayingBgmNo();
  s32 getKeptBgmNo() const;

  // ---- device, options, save ----
  enum : u32 { FLAG_BGM_MUTE = 1u << 0, FLAG_SE_MUTE = 1u << 1, FLAG_HEADPHONES = 1u << 2, FLAG_VIBRATION = 1u << 3 };
  // The audio output's headphones flag, as the route handler set it.
  bool isHeadphones() const;
  bool isBgmMute() const { return mFlags & FLAG_BGM_MUTE; }
  bool isSeMute() const { return mFlags & FLAG_SE_MUTE; }
  f32 getTotalMasterVolume() const { return getMasterVolume(MASTER_TOTAL); }
  // Once, when the vibration switch (flags bit 3) is on.
  void vibrate();
  bool isVibration() const { return mFlags & FLAG_VIBRATION; }
  void setVibration(bool on) { mFlags = on ? mFlags | u32(FLAG_VIBRATION) : mFlags & ~u32(FLAG_VIBRATION); }
  // While set, no SE plays and the BGM lock does not hold.
  void setSaveDataRestore(bool on) { mRestore = on; }
  bool isSaveDataRestore() const { return mRestore; }
  // While set, the stream save keeps every stream's play position.
  void setKeepPositions(bool on);
  bool isKeepPositions() const;

  // The 160-byte sound save record.
  static void initSaveRecord(u8* record) { SoundSaveRecord::init(record); }
  void save(u8* record);
  void restore(const u8* record);
  void restoreVolume(const u8* record);
  void restoreStream(const u8* record, u32 fadeInMs);
  void restoreSe(const u8* record);
  // The court record's interruption: a snapshot that keeps the play
  // positions, BGM faded out and SEs stopped; then back, faded in.
  void saveSnapshot(u8* record);
  void restoreSnapshot(const u8* record);
  // The record as the scenario's save record holds it; false for a short
  // or damaged one (a fader record that is not a finite number).
  bool save(u8* part, u32 size) const;
  bool load(const u8* part, u32 size);
  static bool check(const u8* part, u32 size);

  // The options screen and the system save read and write these directly.
  u32 mFlags = getDefaultSaveOption() ? u32(FLAG_VIBRATION) : 0u;
  f32 mOptionSeVolume = getDefaultSeVolume();
  f32 mOptionBgmVolume = getDefaultBgmVolume();
  // The levels a muted volume returns to when the player switches it on again.
  f32 mRememberedSeVolume = getDefaultSeVolume();
  f32 mRememberedBgmVolume = getDefaultBgmVolume();

 private:
  static constexpr u8 kOptions[3] = {0, 1, 0};
  static bool isKind(s32 kind) { return kind >= 0 && kind < SE_KIND_NUM; }
  static bool isChannel(s32 ch) { return ch == 0 || ch == 1; }
  // The controllers, the faders at their start levels and the flags.
  void create();
  void note(const char* op, std::array<s32, 4> args = {}, u64 owner = 0, f32 value = 0.0f) const {
    if (mpObserver) mpObserver->onCall(op, args, owner, value);
  }
  bool isBgmLocked() const;
  bool isLockedChannel(s32 channel) const { return channel == 0 && isBgmLocked(); }
  u64 ownerArg(u64 owner) const { return owner == NO_OWNER ? getSelfOwner() : owner; }
  // Writes the override under the sound lock: the voice callbacks read it.
  void writeSeOf(s32 kind, s32 no);
  void playBgmAction(u32 no);
  void playStrmSeAction(u32 no);
  bool isReverbEnabled() const;
  void setReverbEnabled(bool on);

  u32 mMode = 0;
  u32 mOption = 0;
  Setup mSetup;

  cSoundParamMgr* mpParamMgr = nullptr;
  cSoundStreamCtrl* mpStrmCtrl = nullptr;
  cSoundSeCtrl* mpSeCtrl = nullptr;
  cSoundEqCtrl* mpEqCtrl = nullptr;
  cSoundReverbCtrl* mpReverbCtrl = nullptr;
  f32 mCurrentSeVolume = -1.0f;  // nothing handed over yet
  f32 mCurrentBgmVolume = -1.0f;
  // Master, System and Script for each side, multiplied with the option
  // volume into the master gains each frame.
  cSoundVolume mSeMaster, mSeSystem, mSeScript;
  cSoundVolume mBgmMaster, mBgmSystem, mBgmScript;
  s32 mSeOfKind = SE_KIND_NUM;
  s32 mSeOfNo = -1;
  cSoundVolume mSeOfVolume;
  bool mRestore = false;
  std::unique_ptr<CallObserver> mpObserver;
};
