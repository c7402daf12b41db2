#pragma once
// The game's sound layer: effect kinds, channels and category volumes over
// the sound system.
// For now the SE voices, the two stream channels and the script volumes are
// a state model with a call log; the sound request road goes behind these
// operations later. Setup and the start-up loading do nothing yet.
#include <array>
#include <deque>
#include <map>
#include <vector>

#include "engine/sound/sSound.h"
#include "game/framework/cSoundVolume.h"

class cSoundEqCtrl;
class cSoundReverbCtrl;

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

class sAppSound : public sSound {
  KX_DECLARE_DTI(sAppSound)
 public:
  struct Setup {
    u32 voices = 256;
    u32 flags = 0;
  };

  static constexpr s32 SE_KIND_NUM = 159;      // kinds 0-158; 159 is "no kind"
  static constexpr s32 STREAM_CH_NUM = 2;      // 0 the BGM, 1 the stream SE
  static constexpr u64 NO_OWNER = 0;
  static constexpr u32 STREAM_STOP_FADE_MS = 100;
  static constexpr f32 FADE_FRAME_MS = 33.333f;
  static constexpr u32 SYS_FLAG_BGM_LOCK = 35;
  static constexpr u32 SAVE_SIZE = 172;
  static constexpr s32 MARKER_NONE = -1;

  // One call of the layer, for tests; unused arguments are 0.
  struct Call {
    const char* op;
    std::array<s32, 4> args;
    u64 owner;
    f32 value;
  };
  static constexpr size_t LOG_MAX = 4096;  // the oldest records go first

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

  // The total master gain, once, before init.
  void resetTotalMasterVolume() { setTotalMasterVolume(true, getDefaultTotalGainDb()); }
  // The start-up loading: the headphones EQ preset (on exactly while
  // headphones are connected) and the reverb preset, switched on.
  void init();
  void setup() { resetTotalMasterVolume(); }
  void loadStartup() { init(); }
  cSoundEqCtrl* getEqCtrl() const { return mpEqCtrl; }
  cSoundReverbCtrl* getReverbCtrl() const { return mpReverbCtrl; }
  const Setup& getSetup() const { return mSetup; }

  void reset() override;   // 6: the sound system's reset, then the model's
  void update() override;  // 7: the sound system's update, then one frame of fades

  // ---- SE ----
  void playSe(s32 kind, s32 no, u64 owner = NO_OWNER, u32 flags = 0);
  void playSeFadeIn(s32 kind, s32 no, u32 ms);
  bool isSePlaying(s32 kind, s32 no, u64 owner = ANY_OWNER) const;
  bool isSeStopped(s32 kind, s32 no, u64 owner = ANY_OWNER) const;
  bool isLoopSe(s32 kind, s32 no) const;
  void stopSe(s32 kind, s32 no, u64 owner = ANY_OWNER);
  void stopSeFade(s32 kind, s32 no, u32 ms, u64 owner = ANY_OWNER);
  void stopObjectSe(u64 owner);
  void stopAllSe();
  void stopAllLoopSe();
  void loadSe(s32 kind);
  void releaseSe(s32 kind);
  bool isSeLoaded(s32 kind) const;
  s32 getSeNo(s32 kind, s32 row) const;
  void resetSeState();
  void setSeOf(s32 kind, s32 no, u32 ms, f32 volume);
  void clearSeOf();
  s32 getSeControlKind() const { return mSeCtrlKind; }
  s32 getSeControlNo() const { return mSeCtrlNo; }
  f32 getSeControlVolume() const { return mSeCtrlVolume.value; }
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
  // The sound system's stop filter: number -1 and owner ANY_OWNER match all.
  void stopRequest(cResource* table, s32 no, u64 owner, u32 flags);

  // ---- streams ----
  s32 getStreamNo(s32 channel, s32 row) const;
  // volume: a factor 0-1, or below 0 for the request's own.
  void playStream(s32 channel, s32 no, f32 volume = -1.0f, s32 second = -1, bool force = false);
  void playStreamByParam(s32 channel, s32 no, u32 ms);
  bool isStreamPlaying(s32 channel, s32 no = -1, u64 owner = ANY_OWNER) const;
  bool isStreamFading(s32 channel, s32 no = -1, u64 owner = ANY_OWNER) const;
  s32 findPlayingStreamNo(s32 channel) const;
  s32 getStreamMarkerNo(s32 channel, s32 no, u64 owner = ANY_OWNER) const;
  void setStreamVolume(s32 channel, s32 no, u32 ms, s32 percent);
  f32 getStreamVolume(s32 channel, s32 no) const;  // -1 when not in use
  void stopStream(s32 channel, s32 no = -1, u64 owner = ANY_OWNER);
  void stopStreamFade(s32 channel, s32 no, u32 ms, u64 owner = ANY_OWNER);
  void stopStreamFadeOrAll(s32 channel, s32 no, u32 ms, u64 owner = ANY_OWNER) { stopStreamFade(channel, no, ms, owner); }
  s32 findSeKind(const cResource* table) const {
    (void)table;
    return -1;
  }
  void stopAllStream();
  void stopAllStreamFade(u32 ms);
  void releaseIdleStream();
  u32 getStreamEntryNum(s32 channel) const;
  void checkPlayingBgm();
  s32 popPlayingBgmNo();
  s32 getKeptBgmNo() const { return mKeptBgmNo; }

  // ---- device, options, save ----
  enum : u32 { FLAG_BGM_MUTE = 1u << 0, FLAG_SE_MUTE = 1u << 1, FLAG_HEADPHONES = 1u << 2, FLAG_VIBRATION = 1u << 3 };
  // The audio output's headphones flag, as the route handler set it.
  bool isHeadphones() const;
  bool isBgmMute() const { return mFlags & FLAG_BGM_MUTE; }
  bool isSeMute() const { return mFlags & FLAG_SE_MUTE; }
  // Once, when the vibration switch (flags bit 3) is on.
  void vibrate();
  bool isVibration() const { return mFlags & FLAG_VIBRATION; }
  void setVibration(bool on) { mFlags = on ? mFlags | u32(FLAG_VIBRATION) : mFlags & ~u32(FLAG_VIBRATION); }
  void setSaveDataRestore(bool on) { mRestore = on; }
  bool isSaveDataRestore() const { return mRestore; }
  // The sound block of the scenario save record; false for a short block.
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

  // ---- test hooks ----
  const std::deque<Call>& getLog() const { return mLog; }
  void clearLog() { mLog.clear(); }
  void setSeNo(s32 kind, s32 row, s32 no);
  void setStreamNo(s32 channel, s32 row, s32 no);
  void setLoopSe(s32 kind, s32 no, bool loop);
  void setHeadphones(bool on) { mHeadphones = on; }
  // Every voice of the SE ends as if its sound ran out.
  void endSe(s32 kind, s32 no);
  // The stream's voice ends as if its data ran out.
  void endStream(s32 channel, s32 no);
  void setStreamMarker(s32 channel, s32 no, s32 marker);
  // Every running fade (SE, streams, script volumes) reaches its end now.
  void finishFades();
  u32 getSeVoiceCount(s32 kind, s32 no) const;

 private:
  // A linear fade per frame; step 0 when none runs.
  struct Fade {
    f32 value = 1.0f;
    f32 target = 1.0f;
    f32 step = 0.0f;
    s32 frames = 0;
    void start(f32 to, u32 ms);
    void advance();
    void finish();
  };
  struct SeVoice {
    s32 kind, no;
    u64 owner;
    bool loop;
    bool stopping;   // fading out, then gone
    Fade volume;
  };
  enum : u8 { FADE_NONE, FADE_IN, FADE_LEVEL, FADE_OUT };
  struct Stream {
    s32 no;
    bool playing = false;
    u8 fadeKind = FADE_NONE;
    s32 fadeFrames = 0;
    s32 fadeTotal = 0;
    f32 volume = 1.0f;
    f32 from = 1.0f;
    f32 to = 1.0f;
    s32 marker = MARKER_NONE;
  };

  static constexpr u8 kOptions[3] = {0, 1, 0};
  static bool isKind(s32 kind) { return kind >= 0 && kind < SE_KIND_NUM; }
  static bool isChannel(s32 ch) { return ch == 0 || ch == 1; }
  static s32 fadeFrames(u32 ms);
  // The controllers, and the masters at their speaker gains, the rest at 1,
  // at once.
  void create();
  void initVolumes();
  void log(const char* op, std::array<s32, 4> args = {}, u64 owner = 0, f32 value = 0.0f);
  bool isBgmLocked() const;
  SeVoice* addSe(s32 kind, s32 no, u64 owner);
  template <class F>
  void eraseSe(F&& match);
  Stream* findStream(s32 channel, s32 no);
  const Stream* findStream(s32 channel, s32 no) const;
  void startStream(s32 channel, s32 no, f32 volume, u32 fadeInMs);
  void fadeStreamTo(Stream& s, u8 kind, f32 to, u32 ms);
  void stopMatching(s32 channel, s32 no, u32 ms);
  void advanceStreams();

  u32 mMode = 0;
  u32 mOption = 0;
  Setup mSetup;

  std::vector<SeVoice> mSeVoices;
  std::array<bool, SE_KIND_NUM> mSeUnloaded{};  // every kind counts as loaded until released
  std::map<std::pair<s32, s32>, s32> mSeNo, mStreamNo;
  std::map<std::pair<s32, s32>, bool> mLoopSe;
  s32 mSeCtrlKind = SE_KIND_NUM;
  s32 mSeCtrlNo = -1;
  Fade mSeCtrlVolume;
  // Master, System and Script for each side, multiplied with the option
  // volume into the master gains each frame.
  cSoundVolume mSeMaster, mSeSystem, mSeScript;
  cSoundVolume mBgmMaster, mBgmSystem, mBgmScript;
  cSoundEqCtrl* mpEqCtrl = nullptr;
  cSoundReverbCtrl* mpReverbCtrl = nullptr;
  f32 mCurrentSeVolume = -1.0f;  // nothing handed over yet
  f32 mCurrentBgmVolume = -1.0f;
  std::array<std::vector<Stream>, STREAM_CH_NUM> mStreams;
  s32 mKeptBgmNo = -1;
  bool mHeadphones = false;
  bool mRestore = false;
  std::deque<Call> mLog;
};
