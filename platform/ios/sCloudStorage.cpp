/*
 * Layers start-and-poll operations over the native cloud calls: a read, a write or a listing
 * starts work, and its done-test returns false until that work ends, then turns the native result
 * into mStatus. All operations share mStatus, and the done-tests name no key, so poll one request
 * to its end before starting the next. mStateKey and mAppVersion are read when a request starts
 * and must be set by then. Listing is a chain in which isListDone itself starts the load of each
 * further version.
 */
#include "platform/ios/sCloudStorage.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxTime.h"
#include "platform/ios/PlatformSingleton.h"

KX_DEFINE_DTI(sCloudStorage, cSystem, 0);

std::atomic<sCloudStorage*> sCloudStorage::spInstance{nullptr};

sCloudStorage* sCloudStorage::create() { return kxCreateSingleton(spInstance); }
void sCloudStorage::destroy() {
  // The platform's work ends first: nothing it still runs outlives the system.
  native::cloud::term();
  kxDestroySingleton(spInstance);
}

void sCloudStorage::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("SystemVersion", this, &sCloudStorage::getSystemVersion, nullptr);
  list->addField<KX_PROP_U32>("mAppVersion", this, &mAppVersion);
  list->addAccessor<KX_PROP_BOOL>("isInitialized", this, &sCloudStorage::isInitialized, nullptr);
  list->addAccessor<KX_PROP_BOOL>("isAvailable", this, &sCloudStorage::isAvailable, nullptr);
  list->addField<KX_PROP_S32>("mStatus", this, &mStatus);
  list->addField<KX_PROP_S32>("mStateKey", this, &mStateKey);
}

// ---- document buffer ----

sCloudStorage::cDocumentBuffer::cDocumentBuffer(u32 capacity, u32 appVersion) {
  if (!resize(capacity + HEADER_SIZE)) return;
  kxWrite32(mBuffer.data, 0);
  kxWrite32(mBuffer.data + 4, appVersion);
}

// Old contents do not survive a successful resize, header included, so a version or length written
// earlier has to be written again.
bool sCloudStorage::cDocumentBuffer::resize(u32 size) {
  if (!native::cloud::resizeBuffer(&mBuffer, size)) return false;
  if (mBuffer.data) std::memset(mBuffer.data, 0, mBuffer.length);
  return true;
}

void sCloudStorage::cDocumentBuffer::clearPayload() {
  if (mBuffer.length > HEADER_SIZE) std::memset(mBuffer.data + HEADER_SIZE, 0, mBuffer.length - HEADER_SIZE);
}

// The payload sits behind the header: with a capacity of 100 the buffer has 356 bytes and data
// lands at offset 256. The length stored in the header tells a reader how much of the zero-padded
// capacity is real.
bool sCloudStorage::cDocumentBuffer::setPayload(const void* data, u32 length) {
  clearPayload();
  if (length > capacity()) return false;
  if (length) std::memcpy(mBuffer.data + HEADER_SIZE, data, length);
  kxWrite32(mBuffer.data + OFFSET_LENGTH, length);
  return true;
}

u32 sCloudStorage::cDocumentBuffer::statedPayload() const {
  return mBuffer.length >= HEADER_SIZE ? kxRead32(mBuffer.data + OFFSET_LENGTH) : 0;
}

// ---- the store ----

void sCloudStorage::initialize() { native::cloud::init(); }
bool sCloudStorage::isInitialized() const { return native::cloud::isInitialized(); }
bool sCloudStorage::isAvailable() const { return native::cloud::isAvailable(); }
void sCloudStorage::suspendUpdates() { native::cloud::suspendQuery(); }
void sCloudStorage::resumeUpdates() { native::cloud::resumeQuery(); }
bool sCloudStorage::isReady(s32 key) const { return !native::cloud::isTransferring(key); }

// The platform gets the raw buffer itself, so the caller keeps it alive until isReadDone returns
// true.
void sCloudStorage::read(cDocumentBuffer* buffer) { native::cloud::read(mStateKey, buffer->raw()); }

bool sCloudStorage::isReadDone() {
  if (!native::cloud::isReadDone()) return false;
  switch (native::cloud::getResult()) {
    case 0: mStatus = STATUS_DONE; break;
    case 1: mStatus = STATUS_CONFLICT; break;
    case 3:
    case 4:
    case 6: mStatus = STATUS_FAILED; break;
    case 8: mStatus = STATUS_NO_DOCUMENT; break;
    case 9: mStatus = STATUS_OTHER; break;
    default:
      // The platform can report more than the store knows; a failure, not an end.
      std::fprintf(stderr, "[sCloudStorage] Impossible status.\n");
      mStatus = STATUS_FAILED;
      break;
  }
  return true;
}

void sCloudStorage::write(cDocumentBuffer* buffer) {
  u8* bytes = buffer->data();
  if (!bytes || buffer->length() < HEADER_SIZE) {
    mStatus = STATUS_FAILED;
    return;
  }
  // Bytes 8 to 11 are left alone here, since setPayload has already stored the payload length
  // there.
  kxWrite32(bytes, 0);
  kxWrite32(bytes + 4, mAppVersion);
  kxWrite64(bytes + OFFSET_TIME, u64(KxTime::getCurrent().get()));
  // One clear covers both names because the fields adjoin: 32 + 64 = 96, where the device name
  // starts. It also supplies the terminators, as the copies below take at most 63 and 127 bytes.
  std::memset(bytes + OFFSET_MODEL, 0, MODEL_SIZE + DEVICE_SIZE);
  const std::string model = native::cloud::getModelName();
  const std::string device = native::cloud::getDeviceName();
  std::memcpy(bytes + OFFSET_MODEL, model.data(), model.size() < MODEL_SIZE ? model.size() : MODEL_SIZE - 1);
  std::memcpy(bytes + OFFSET_DEVICE, device.data(), device.size() < DEVICE_SIZE ? device.size() : DEVICE_SIZE - 1);
  native::cloud::write(mStateKey, buffer->raw());
}

bool sCloudStorage::isWriteDone() {
  if (!native::cloud::isWriteDone()) return false;
  switch (native::cloud::getResult()) {
    case 0: mStatus = STATUS_DONE; break;
    case 5:
    case 6: mStatus = STATUS_FAILED; break;
    case 9: mStatus = STATUS_OTHER; break;
    default: break;
  }
  return true;
}

void sCloudStorage::addVersion() {
  auto* entry = new cVersionEntry(mStateKey, mAppVersion);
  // The entry is on the heap, so growth of the list never moves the record and header that the
  // platform is given to fill. Entries are not deleted here; they and the list must outlive the
  // listing.
  mpList->push_back(entry);
  // The current version comes first, then the conflicts, whose indices count from 0: with
  // mCollected at 2, conflict 1 is loaded.
  if (mCollected == 0)
    native::cloud::loadCurrentVersion(mStateKey, &entry->mRecord, entry->mHeader.raw());
  else
    native::cloud::loadConflictVersion(mStateKey, mCollected - 1, &entry->mRecord, entry->mHeader.raw());
  ++mCollected;
}

void sCloudStorage::listVersions(VersionList* list) {
  mpList = list;
  mCollected = 0;
  // The extra one is the current version, so two conflicts give three loads and no conflict still
  // gives one.
  mReported = native::cloud::getConflictCount(mStateKey) + 1;
  addVersion();
}

bool sCloudStorage::isListDone() {
  if (!native::cloud::isVersionDone()) return false;
  if (native::cloud::getResult() != 0) {
    mStatus = STATUS_FAILED;
    return true;
  }
  mStatus = STATUS_DONE;
  // One load has finished but versions remain, so the next starts and the caller is told to keep
  // polling. Once mCollected reaches mReported, the test returns true without starting anything.
  if (mpList && mCollected < mReported) {
    addVersion();
    return false;
  }
  return true;
}

void sCloudStorage::resolveConflict(cVersionEntry* entry) {
  native::cloud::resolveConflict(entry->mKey, &entry->mRecord);
}

bool sCloudStorage::isResolveDone() {
  mStatus = STATUS_DONE;
  return true;
}
