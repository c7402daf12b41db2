#pragma once
// A sound-effect voice: one region of a bank entry played through a
// sound-effect handle, with the region's level, pitch, pan, filter and
// envelopes. Built-in tones (every tone kind) sound as a sine at the voice's
// pitch through the same envelopes and gains.
#include "engine/sound/cVoice.h"
#include "engine/sound/rSoundBank.h"

class rSoundRequest;
class uCoord;

class sSound::cSeVoice : public sSound::cVoice {
 public:
  // What a play hands a voice when it sets it up.
  struct Setup {
    cResource* table = nullptr;  // the request table
    rSoundBank* bank = nullptr;
    const rSoundBank::Entry* entry = nullptr;
    const rSoundBank::Region* region = nullptr;
    u32 key = rSoundBank::ANY_KEY, velocity = 127;
    s32 requestNo = -1;
    u64 owner = ~0ull;
    u64 userValue = 0;
    s32 pan = 64;
    s32 pitch = 0;  // cents
    u8 limitScope = 0;
    s32 limitKey[3] = {};
    u32 priority = 0, equalPriorityRule = 0, voiceLimit = 0, holdTime = 0;
    s32 volumeCurve = -1, sendCurve = -1, directional = -1;
    f32 volume = 1.0f, send = 0.0f;  // linear
    u32 startDelay = 0;
    s32 chain2 = -1, chain4 = -1;
    u32 listener = 0, category = 0;
    s32 mode = sSound::PLAY_PLAIN;
    f32 position[3] = {};
    uCoord* unit = nullptr;
    s32 joint = -1;
    Callback callback = nullptr;
    u64 callbackWord = 0;
  };

  cSeVoice() : cVoice(TYPE_SE) {}
  ~cSeVoice() override;

  void stop() override;     // 3
  void update() override;   // 4
  void release() override;  // 5
  void initFields() override;
  void keyOff() override;
  bool isReleaseStarted() const override { return mReleaseStarted; }
  void setParameter(s32 code, const sSound::Params& block) override;

  // A play's set-up comes in two halves, so that the parameters queued beside
  // the play reach the voice between them: first its values, placement and
  // distance with a pending start; then the region's parameters, the
  // callback (called once), the voice-start hook, the start number and the
  // gains.
  void setupFields(const Setup& s);
  void finishSetup(const Setup& s);
  void setup(const Setup& s) {
    setupFields(s);
    finishSetup(s);
  }
  // A release as records and limits ask it: whether the voice has a release
  // to enter (an amplitude envelope with a release time).
  bool hasReleaseTime() const { return (mFlags & FLAG_AMP_ENVELOPE) && mRelease > 0; }
  bool isInRelease() const { return mReleaseRequested || mReleaseStarted; }
  void setReleaseTime(u32 ms);
  // Region parameters for region R of entry E at key k and velocity v.
  void setRegion(const rSoundBank::Entry* entry, const rSoundBank::Region* region, u32 key, u32 velocity);
  // A volume fade of sub-kind 1-3 over `ms` towards levels a (volume) and b (send).
  void volumeFade(s32 kind, u32 ms, f32 a, f32 b);

  // The references and the region the voice plays.
  rSoundBank* getBank() const { return mpBank; }
  const rSoundBank::Region* getRegion() const { return mpRegion; }
  u16 getEntryId() const { return mEntryId; }
  u32 getToneKind() const { return mToneKind; }
  f32 getAmpLevel() const { return mAmpLevel; }
  f32 getPitchValue() const { return mPitchValue; }
  bool isOutputStarted() const { return (mFlags & FLAG_OUTPUT_STARTED) != 0; }

  // Region state.
  u16 mEntryId = 0, mRegionIndex = 0;
  u32 mToneKind = 0;
  u32 mKey = 255;
  u32 mRetrigger = 0;
  f32 mBaseLevel = 0.0f, mBasePitch = 0.0f;
  u32 mFadeIn = 0;
  f32 mFilterFactorSource = 1.0f;
  // Amplitude envelope.
  u32 mAttack = 0, mDecay = 0, mRelease = 0;
  f32 mAttackRecip = 1.0f, mDecayRecip = 1.0f, mReleaseRecip = 1.0f;
  f32 mSustain = 1.0f, mSustainRate = 0.0f, mAmpLevel = 1.0f;
  bool mReleaseRequested = false, mReleaseStarted = false;
  f32 mReleaseLevel = 0.0f, mReleasePitch = 0.0f;
  u32 mReleaseStart = 0;
  // Pitch envelope.
  u32 mPitchTime[3] = {};
  f32 mPitchRecip[3] = {1.0f, 1.0f, 1.0f};
  f32 mPitchLevel[4] = {};
  f32 mPitchRate = 0.0f, mPitchValue = 0.0f;

 private:
  // Drops the handle and the references: the voice is idle.
  void end();
  // False when the amplitude envelope ended the voice.
  bool envelopeStep(u32 now);
  void volumeFadeStep();
  void startOutput(u32 now);
  void holdReferences(cResource* table, rSoundBank* bank, rSoundSource* source);
  void dropReferences();

  rSoundBank* mpBank = nullptr;
  rSoundSource* mpSourceRef = nullptr;
  cResource* mpTableRef = nullptr;
  const rSoundBank::Entry* mpEntry = nullptr;
  const rSoundBank::Region* mpRegion = nullptr;
};
