#pragma once
// The engine's poll-driven layer over the cloud document store. Documents
// are named by a key number n ("slot%02d"); each operation only starts a
// platform request, and the caller polls its done-test once per frame, after
// which the outcome is in mStatus. Every document starts with a 256-byte
// header: the app version, the payload length, the write time and the
// device's model and name.
#include <atomic>
#include <vector>

#include "engine/core/cSystem.h"
#include "platform/ios/NativeCloud.h"

class sCloudStorage : public cSystem {
  KX_DECLARE_DTI(sCloudStorage)
 public:
  static constexpr u32 HEADER_SIZE = 256;
  static constexpr u32 OFFSET_LENGTH = 8;
  static constexpr u32 OFFSET_TIME = 16;
  static constexpr u32 OFFSET_MODEL = 32;
  static constexpr u32 MODEL_SIZE = 64;
  static constexpr u32 OFFSET_DEVICE = 96;
  static constexpr u32 DEVICE_SIZE = 128;

  // mStatus.
  static constexpr s32 STATUS_DONE = 0;
  static constexpr s32 STATUS_CONFLICT = 1;
  static constexpr s32 STATUS_NO_DOCUMENT = 2;
  static constexpr s32 STATUS_OTHER = 5;
  static constexpr s32 STATUS_FAILED = 7;

  // A document: its bytes and their length.
  class cDocumentBuffer {
   public:
    // Room for a payload of the capacity behind a zeroed header.
    cDocumentBuffer(u32 capacity, u32 appVersion);
    ~cDocumentBuffer() { native::cloud::freeBuffer(&mBuffer); }
    cDocumentBuffer(const cDocumentBuffer&) = delete;
    cDocumentBuffer& operator=(const cDocumentBuffer&) = delete;

    // False (and the payload left zero) when it does not fit.
    bool setPayload(const void* data, u32 length);
    // New zeroed bytes of the size; false when they cannot be had.
    bool resize(u32 size);
    void clearPayload();

    u8* data() { return mBuffer.data; }
    const u8* data() const { return mBuffer.data; }
    u32 length() const { return mBuffer.length; }
    u32 capacity() const { return mBuffer.length > HEADER_SIZE ? mBuffer.length - HEADER_SIZE : 0; }
    // The length stated at offset 8; 0 for bytes shorter than a header.
    u32 statedPayload() const;
    native::cloud::Buffer* raw() { return &mBuffer; }

   private:
    native::cloud::Buffer mBuffer;
  };

  class cVersionEntry : public KxObject {
   public:
    cVersionEntry(s32 key, u32 appVersion) : mKey(key), mHeader(0, appVersion) {}
    s32 mKey;
    cDocumentBuffer mHeader;  // the version's bytes, at least its header
    native::cloud::VersionRecord mRecord;
  };
  using VersionList = std::vector<cVersionEntry*>;

  // A destroy is safe to call twice.
  static sCloudStorage* create();
  static void destroy();
  static sCloudStorage* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;

  void initialize();
  bool isInitialized() const;
  bool isAvailable() const;
  u32 getSystemVersion() const { return 0; }
  void suspendUpdates();
  void resumeUpdates();
  // True unless the key's document has a transfer in progress.
  bool isReady(s32 key) const;

  void read(cDocumentBuffer* buffer);
  bool isReadDone();
  void write(cDocumentBuffer* buffer);
  bool isWriteDone();
  void listVersions(VersionList* list);
  bool isListDone();
  void resolveConflict(cVersionEntry* entry);
  bool isResolveDone();

  u32 mAppVersion = 0;
  s32 mStateKey = 0;
  s32 mStatus = 0;

 private:
  void addVersion();

  VersionList* mpList = nullptr;
  u32 mCollected = 0;
  u32 mReported = 0;

  static std::atomic<sCloudStorage*> spInstance;
};
