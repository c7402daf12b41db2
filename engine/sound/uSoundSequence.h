#pragma once
// The MIDI sequence player: a unit that plays a Standard MIDI File through up
// to 16 sound banks. It keeps the sixteen channels' controller state, walks
// the tracks' events in time order at the file's tempo and starts one
// sound-system voice per bank region for each note; named markers loop and
// jump. Playback runs on the sound update thread as an update hook; the
// properties (and the Play, Stop and Pause actions) are the game thread's.
//
// Locks: the sound system's hook lock is never taken while a lock of this
// unit is held by the game thread (the hook itself runs under it), then the
// playback lock, then the channel lock; the rings' locks come last.
#include <atomic>

#include "engine/core/NativeThread.h"
#include "engine/framework/cUnit.h"

class rSoundBank;
class rSoundSequence;

class uSoundSequence : public cUnit {
  KX_DECLARE_DTI(uSoundSequence)
 public:
  static constexpr u32 CHANNEL_NUM = 16;
  static constexpr u32 BANK_NUM = 16;
  static constexpr u32 MARKER_MAX = 256;
  // A sequence of more tracks is not played (its marker copies would grow
  // with tracks times markers).
  static constexpr u32 TRACK_MAX = 64;
  // Events one update handles at most; the rest wait for the next update.
  static constexpr u32 EVENTS_PER_UPDATE_MAX = 2048;
  static constexpr u32 DEFAULT_TEMPO = 500000;  // microseconds per quarter note
  static constexpr f32 MIN_DECIBEL = -60.0f;
  static constexpr f32 MUTED_DECIBEL = -100.0f;

  enum : u32 { STATE_STOPPED = 0, STATE_PAUSED = 1, STATE_PLAYING = 2 };
  enum : u8 { MARKER_LOOP = 0, MARKER_JUMP = 1, MARKER_OTHER = 2 };

  // Where one track's reading stands.
  struct TrackState {
    const u8* data;  // the track's block
    u32 size;
    u32 pos;       // the next event (after its delta time)
    u32 prevTick;  // tick of the previous event
    u32 nextTick;  // tick of the next event
    u8 status;     // running status; 0 none
    bool ended;
  };
  // One parsed event.
  struct Event {
    u8 status;     // 0x80-0xEF a channel event, 0xF0/0xF7 sysex, 0xFF meta
    u8 data1, data2;
    u8 metaType;
    const u8* payload;  // sysex and meta bytes
    u32 length;
  };
  // A track at its start: its first delta time read.
  static void startTrack(TrackState& s, const u8* data, u32 size);
  // Parses the event at the read position and moves past it; false ends the
  // track (a malformed event, a length past the block or the end meta).
  static bool readEvent(TrackState& s, Event& e);
  // Reads the next delta time after an event; a malformed one ends the track.
  static void readDelta(TrackState& s);
  // The track whose next event comes first (ties: the lowest index); -1 when
  // every track has ended.
  static s32 earliestTrack(const TrackState* states, u32 count);

  struct Marker {
    const u8* text;  // inside the sequence, which the unit holds
    u32 length;
    u32 tick;
    u32 timeMs;
    u32 tempo;
    u32 track;   // where its event lies
    u32 offset;
    u8 kind;
    u16 count;
    u16 remaining;
    s32 target;  // -1: none, it never jumps
    TrackState* states;  // every track's state just before the marker event
  };

  uSoundSequence();
  ~uSoundSequence() override;
  void registerProperties(KxPropertyList* list) override;

  // ---- properties ----
  rSoundSequence* getSequence() const { return mpSequence; }
  void setSequence(rSoundSequence* sequence);
  rSoundBank* getBank(u32 index) const { return index < BANK_NUM ? mpBanks[index] : nullptr; }
  void setBank(rSoundBank* bank, u32 index);
  u32 getBankNum() const { return BANK_NUM; }
  void setBankNum(u32) {}
  u32 getChannelNum() const { return CHANNEL_NUM; }
  void setChannelNum(u32) {}
  f32 getMasterVolume() const;  // dB
  void setMasterVolume(f32 decibel);
  s32 getTempo() const;  // beats per minute
  void setTempo(s32 bpm);
  u8 getBasePriority() const { return mBasePriority.load(std::memory_order_acquire); }
  void setBasePriority(u8 v) { mBasePriority.store(v, std::memory_order_release); }
  u8 getCategory() const { return mCategory.load(std::memory_order_acquire); }
  void setCategory(u8 v) { mCategory.store(v, std::memory_order_release); }
  bool getMute(u32 channel) const;
  void setMute(bool on, u32 channel);
  bool getRest(u32 channel) const;
  void setRest(bool on, u32 channel);
  f32 getVolume(u32 channel) const;  // dB
  void setVolume(f32 decibel, u32 channel);
  s32 getPan(u32 channel) const;
  void setPan(s32 pan, u32 channel);
  f32 getReverb(u32 channel) const;  // dB
  void setReverb(f32 decibel, u32 channel);

  // ---- actions ----
  void play();
  void stop();
  void pause();

  // ---- state ----
  u32 getState() const;
  // The position in ticks that the last update reached.
  u32 getTick() const;
  u32 getTempoMicroseconds() const;
  u32 getMarkerNum() const;
  // A copy of marker i (states not included); false past the table.
  bool getMarker(u32 i, Marker* out) const;
  // The owner id of a channel's voices.
  u64 getChannelOwner(u32 channel) const;

  // The update hook, on the sound update thread.
  void updateHook();

  // dB <-> linear as the properties convert.
  static f32 toDecibel(f32 linear);
  static f32 toLinear(f32 decibel);

 private:
  struct Channel;

  void buildMarkers();
  void freeMarkers();
  void freeTracks();
  void resetChannels();
  // Keeps the time at `tick` where it is and plays on at `tempo`.
  void rebaseAt(u32 tick, u32 tempo, s64 nowUs);
  u64 targetTick(s64 nowUs) const;
  // Handles one event of track t; false ends this update's event loop.
  bool handleEvent(u32 t, u32 at, const Event& e, s64 nowUs, u64* target);
  void channelEvent(Channel& c, const Event& e);
  void controlChange(Channel& c, u8 controller, u8 value);
  void dataEntry(Channel& c);
  void noteOn(Channel& c, u8 key, u8 velocity);
  void noteOff(Channel& c, u8 key);
  void sendChannel(Channel& c, u32 elapsedMs);
  f32 channelGain(const Channel& c) const;
  f32 channelPitch(const Channel& c) const;
  void releaseAll();

  // Accessors of the property list.
  KxObject* getSequenceObject() const;
  void setSequenceObject(KxObject* o);
  KxObject* getBankObject(u32 index) const;
  void setBankObject(KxObject* o, u32 index);

  mutable NativeMutex mPlayLock;     // playback state, tracks, markers, sequence and banks
  mutable NativeMutex mChannelLock;  // channel records and levels

  rSoundSequence* mpSequence = nullptr;
  rSoundBank* mpBanks[BANK_NUM] = {};
  f32 mMaster = 1.0f;
  std::atomic<u8> mBasePriority{1};
  std::atomic<u8> mCategory{1};

  u32 mTempo = DEFAULT_TEMPO;
  u32 mState = STATE_STOPPED;
  s64 mStartUs = 0;     // the clock (us) at which tick 0 would have played at mTempo
  u32 mPauseMs = 0;
  u32 mPrevUpdateMs = 0;
  u32 mTick = 0;
  TrackState* mpTracks = nullptr;
  u32 mTrackNum = 0;
  Marker* mpMarkers = nullptr;
  u32 mMarkerNum = 0;
  Channel* mpChannels = nullptr;
};
