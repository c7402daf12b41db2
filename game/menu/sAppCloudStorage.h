#pragma once
// The game's cloud synchronisation: on the player's request all save files,
// packed as one package, are sent to the cloud document store or received
// from it. The start-up check runs the transfer and packs or unpacks the
// files; this system owns the transfer buffer, shows the alerts, lets the
// player settle a conflict between versions and reports an outcome.
#include <atomic>
#include <memory>

#include "engine/framework/cSystem.h"
#include "platform/ios/sCloudStorage.h"

class sAppCloudStorage : public cSystem {
  KX_DECLARE_DTI(sAppCloudStorage)
 public:
  static constexpr u32 BUFFER_SIZE = 0x100000;
  static constexpr s32 NO_BUTTON = 9999;

  // mResult.
  static constexpr s32 RESULT_DONE = 0;
  static constexpr s32 RESULT_NO_DATA = 1;
  static constexpr s32 RESULT_FAILED = 2;
  // mChoice.
  static constexpr s32 CHOICE_NONE = 0;
  static constexpr s32 CHOICE_CANCEL = 1;
  static constexpr s32 CHOICE_SEND = 2;
  static constexpr s32 CHOICE_RECEIVE = 3;

  // States the start-up check sets to show a result.
  static constexpr s32 STATE_IDLE = 10;
  static constexpr s32 STATE_SENT = 104;
  static constexpr s32 STATE_SEND_FAILED = 105;
  static constexpr s32 STATE_RECEIVED = 203;
  static constexpr s32 STATE_NO_DATA = 204;
  static constexpr s32 STATE_RECEIVE_FAILED = 205;

  sAppCloudStorage();
  ~sAppCloudStorage() override;

  static sAppCloudStorage* get() { return spInstance.load(std::memory_order_acquire); }

  void setCloudStorage(sCloudStorage* storage) { mpCloudStorage = storage; }
  sCloudStorage* getCloudStorage() const { return mpCloudStorage; }
  void setup() {}
  void preDelete() {}

  // Its own, then the cloud storage's.
  void registerProperties(KxPropertyList* list) override;
  void reset() override;
  void update() override;
  void addDebugMenu(KxPropertyList* list) override;

  void startInit() { mState = 1; }
  bool isIdle() const;
  void openChooseDialog();
  s32 getChoice() const { return mChoice; }
  void clearChoice() { mChoice = CHOICE_NONE; }
  void requestSend(s32 key, const void* data, u32 length);
  void requestReceive(s32 key, u32 length);
  const u8* getBuffer() const { return mpBuffer.get(); }
  u32 getDataLength() const { return mDataLength; }
  void clearBuffer();

  s32 getState() const { return mState; }
  void setState(s32 state) { mState = state; }
  s32 getResult() const { return mResult; }
  s32 getMode() const { return mMode; }
  s32 getKey() const { return mKey; }
  f32 getTimer() const { return mTimer; }
  const sCloudStorage::VersionList& getVersions() const { return mVersions; }

 private:
  void clearVersions();
  void choose();
  // A received document into the transfer buffer; false when its stated
  // payload is empty or passes its own bytes or the buffer.
  bool takeReceived();
  void finish(s32 result, bool resume);

  s32 mState = 0;
  s32 mMode = 0;
  s32 mKey = 0;
  std::unique_ptr<u8[]> mpBuffer;
  u32 mDataLength = 0;
  sCloudStorage::cDocumentBuffer mDocument;
  sCloudStorage::VersionList mVersions;
  f32 mTimer = 0.0f;
  s32 mResult = 0;
  s32 mSubStep = 0;
  s32 mChoice = 0;
  s32 mSelected = NO_BUTTON;
  sCloudStorage* mpCloudStorage = nullptr;

  static std::atomic<sAppCloudStorage*> spInstance;
};
