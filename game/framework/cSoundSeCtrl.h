#pragma once
// The game's SE kinds (0-158): one SE object per kind holds that kind's
// request table and turns the layer's SE operations into sound-system
// requests. The plain voice callback gives every SE the override volume and
// the rule of the three thinking sounds under the court's sub-panel.
#include "engine/framework/cUnitRef.h"
#include "engine/sound/sSound.h"
#include "game/framework/cAppObjSystem.h"

class cSoundParamMgr;
class uCharacter;
class cSoundVolume;
class rSoundRequest;

class cSoundSeObj : public cAppObjSystem {
  KX_DECLARE_DTI(cSoundSeObj)
 public:
  static constexpr s32 NO_KIND = 159;
  static constexpr f32 DELAY_MS_PER_FRAME = 33.3f;
  static constexpr f32 FULL_FPS = 30.0f;

  cSoundSeObj() = default;
  ~cSoundSeObj() override;
  cSoundSeObj(const cSoundSeObj&) = delete;
  cSoundSeObj& operator=(const cSoundSeObj&) = delete;

  // Keeps what the resource manager gives for the path (maybe null); a held
  // table is not loaded again. An empty path loads nothing.
  void load(s32 kind, const char* path);
  void release();
  bool isLoaded() const { return mpTable != nullptr; }
  void play(s32 no, u64 owner, sSound::VoiceCallback callback, u64 word, bool autoDelay);
  void playFadeIn(s32 no, u64 owner, u32 ms, bool autoDelay);
  // Below 30 actual frames per second the start is put off by the frames
  // lost, so the sound lands where the slow frame shows it.
  void setFrameRateDelay(s32 no, u64 owner);
  static u32 frameRateDelayMs(f32 actualFps);
  void setVolume(s32 no, u64 owner, f32 volume);
  rSoundRequest* getTable() const { return mpTable; }
  s32 getKind() const { return mKind; }

 private:
  rSoundRequest* mpTable = nullptr;
  s32 mKind = NO_KIND;
};

class cSoundSeCtrl : public cAppObjSystem {
  KX_DECLARE_DTI(cSoundSeCtrl)
 public:
  static constexpr s32 KIND_NUM = 159;
  static constexpr s32 KIND_THINKING = 12;
  // The sub-panel states the thinking sounds follow.
  static constexpr s32 PANEL_HALF = 16;
  static constexpr s32 PANEL_SILENT = 24;
  static constexpr s32 KIND_KOKORO = 11;
  static constexpr s32 KOKORO_SKIPPED_ROW = 17;

  // `owner` is the word of SEs without a character (the sound layer's).
  explicit cSoundSeCtrl(u64 owner = 0);
  ~cSoundSeCtrl() override = default;

  void setParams(const cSoundParamMgr* params) { mpParams = params; }
  // The override SE the callbacks read: kind, number and its fader.
  void bindSeOf(const s32* kind, const s32* no, const cSoundVolume* volume);
  bool isSeOf(s32 kind, s32 no) const;
  f32 getSeOfVolume() const;

  // Every operation taking a kind does nothing for a kind outside 0-158; a
  // query answers false, 0 or -1.
  void load(s32 kind);
  void release(s32 kind);
  bool isLoaded(s32 kind) const;
  void play(s32 kind, s32 no, u64 owner, bool autoDelay);
  void playFadeIn(s32 kind, s32 no, u32 ms, u64 owner);
  void stop(s32 kind, s32 no, u64 owner);
  void stopFade(s32 kind, s32 no, u32 ms, u64 owner);
  void stopObject(u64 owner, bool atOnce);
  void stopAll();
  void stopAllLoop(u64 owner);
  void stopExcept(s32 kind, const s32* numbers, u32 count, u64 owner);
  void setVolume(s32 kind, s32 no, f32 volume);
  s32 getState(s32 kind, s32 no, u64 owner) const;
  bool isPaused(s32 kind, s32 no, u64 owner) const;
  bool isLoop(s32 kind, s32 no) const;
  s32 findKind(const cResource* table) const;
  // The looping SEs without a character into the record's two SE entries
  // (expected empty); restore replays them through `play` with their factor.
  void save(u8* record) const;
  void restore(const u8* record);
  // The record's loaded-kinds set: bit k of word k / 32 for a loaded kind k.
  // Reloading takes the set bits in kind order; bits past kind 158 name no
  // kind and are passed over.
  void saveLoadedKinds(u8* record) const;
  void reloadKinds(const u8* record);

  void update() {}
  u64 getOwner() const { return mOwner; }
  cSoundSeObj* getObject(s32 kind) { return isKind(kind) ? &mObj[kind] : nullptr; }
  const cSoundSeObj* getObject(s32 kind) const { return isKind(kind) ? &mObj[kind] : nullptr; }
  static bool isKind(s32 kind) { return kind >= 0 && kind < KIND_NUM; }

  // The plain voice callback; its word is the controller.
  static void plainCallback(sSound::VoiceRef& voice, u64 word);

  // ---- SEs that belong to a character ----
  static constexpr s32 PANEL_MUTE_A = 19;
  static constexpr s32 PANEL_MUTE_B = 20;
  static constexpr s32 MUTE_EXEMPT_ID = 25;  // keeps its level in states 19 and 20
  static constexpr u32 SYS_FLAG_KEEP_SE_VOLUME = 34;
  static constexpr u32 OWNER_SLOT_NUM = 64;
  // The characters that the emotion scope leaves audible.
  static bool isScopeExempt(s32 id);

  // Plays with the positional callback, then sets the start level by the
  // panel, the owner's visibility and the emotion scope.
  void playWithOwner(s32 kind, s32 no, uCharacter* owner, bool autoDelay);
  // The positional callback: pan and level from where the owner stands
  // before the current motion camera. Its word names an owner slot, never
  // the unit itself: a voice can outlive its character (a release tail).
  static void positionalCallback(sSound::VoiceRef& voice, u64 word);

  // What the positional rule gives one voice of an owner.
  struct Positional {
    bool camera = false;  // a motion camera is current: the pan is set
    s32 pan = -1;
    bool keepVolume = false;  // system flag 34: the volume is left alone
    f32 volume = 1.0f;        // before the override factor
    bool pause = false, resume = false;
  };
  // `paused`: the voice's state is paused. Reads the owner: game thread only.
  Positional evaluate(uCharacter* owner, bool paused) const;
  // The owner of a voice's word while it is alive, else null; game thread.
  uCharacter* resolveOwner(u64 word) const;
  // The live character unit whose owner word this is, else null. Found
  // among the units, so a stale word is never read as a unit.
  static uCharacter* findCharacter(u64 owner);
  // The slot word an owner's plays carry, with the start levels of a play
  // that starts `silent`; 0 when every slot is taken.
  u64 ownerWord(uCharacter* owner, bool silent);
  static bool startsSilent(uCharacter* owner);

 private:
  // One character that positional voices follow. The weak reference reads
  // null once the unit is gone; the serial tells a reused slot from the one
  // a voice was started with. Written on the game thread under the sound
  // lock; read by the callbacks, which run under it.
  struct OwnerSlot {
    cUnitRef<uCharacter> unit;
    u32 serial = 1;
    // The levels worked out when it last played, for the first call of a
    // new voice, which comes on the sound thread and must not read the unit.
    Positional start;
  };
  OwnerSlot mSlot[OWNER_SLOT_NUM];

  cSoundSeObj mObj[KIND_NUM];
  const cSoundParamMgr* mpParams = nullptr;
  const s32* mpSeOfKind = nullptr;
  const s32* mpSeOfNo = nullptr;
  const cSoundVolume* mpSeOfVolume = nullptr;
  u64 mOwner = 0;
};
