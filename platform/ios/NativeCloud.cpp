#include "platform/ios/NativeCloud.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSCloudViewController.h"

namespace native::cloud {
namespace {

// The result is stored before the flag is released, so a poller that sees
// the flag reads this operation's result.
std::atomic<s32> sResult{0};
std::atomic<bool> sReadDone{false};
std::atomic<bool> sWriteDone{false};
std::atomic<bool> sVersionDone{false};
std::atomic<bool> sInitPosted{false};
std::unique_ptr<iOSCloudViewController> sOwn;
std::atomic<iOSCloudViewController*> sOwnPtr{nullptr};

void finish(std::atomic<bool>& flag, s32 result) {
  sResult.store(result, std::memory_order_relaxed);
  flag.store(true, std::memory_order_release);
}

std::string keyOf(s32 slot) { return iOSCloudViewController::keyForSlot(slot); }

void loadVersion(s32 slot, u32 index, VersionRecord* record, Buffer* buffer) {
  sVersionDone.store(false, std::memory_order_relaxed);
  iOSCloudViewController* c = controller();
  if (!c || !c->fileExists(keyOf(slot)) || (index > 0 && index > c->conflictCount(keyOf(slot)))) {
    finish(sVersionDone, iOSCloudViewController::NO_DOCUMENT);
    return;
  }
  record->slot = slot;
  record->index = index;
  c->loadVersion(keyOf(slot), index, [buffer](s32 outcome, iOSCloudViewController::Bytes&& data) {
    if (outcome != iOSCloudViewController::DONE) {
      finish(sVersionDone, outcome);
      return;
    }
    // A longer buffer keeps zeros behind the data; a shorter one grows.
    if (buffer->length < data.size()) {
      if (!resizeBuffer(buffer, u32(data.size()))) {
        finish(sVersionDone, iOSCloudViewController::OTHER_FAILURE);
        return;
      }
    } else if (buffer->data) {
      std::memset(buffer->data, 0, buffer->length);
    }
    if (!data.empty()) std::memcpy(buffer->data, data.data(), data.size());
    finish(sVersionDone, iOSCloudViewController::DONE);
  });
}

}  // namespace

iOSCloudViewController* controller() {
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate())
    if (iOSCloudViewController* c = d->getCloudViewController()) return c;
  return sOwnPtr.load(std::memory_order_acquire);
}

void init() {
  if (controller() || sInitPosted.exchange(true)) return;
  postMainQueue([] {
    sInitPosted.store(false);
    if (controller()) return;
    // The bridge owns what it makes; the delegate only points at it.
    sOwn = std::make_unique<iOSCloudViewController>();
    sOwnPtr.store(sOwn.get(), std::memory_order_release);
    if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->setCloudViewController(sOwn.get());
  });
}

void term() {
  iOSCloudViewController* own = sOwnPtr.exchange(nullptr, std::memory_order_acq_rel);
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate())
    if (own && d->getCloudViewController() == own) d->setCloudViewController(nullptr);
  sOwn.reset();
}

bool isInitialized() {
  iOSCloudViewController* c = controller();
  return c && c->isInitialized();
}
bool isAvailable() {
  iOSCloudViewController* c = controller();
  return c && c->isAvailable();
}
void suspendQuery() {
  if (iOSCloudViewController* c = controller()) c->stopQuery();
}
void resumeQuery() {
  if (iOSCloudViewController* c = controller()) c->startQuery();
}
bool isTransferring(s32 slot) {
  iOSCloudViewController* c = controller();
  return c && (c->documentState(keyOf(slot)) & iOSCloudViewController::STATE_PROGRESS) != 0;
}

void read(s32 slot, Buffer* buffer) {
  sReadDone.store(false, std::memory_order_relaxed);
  iOSCloudViewController* c = controller();
  if (!c || !c->fileExists(keyOf(slot))) {
    finish(sReadDone, iOSCloudViewController::NO_DOCUMENT);
    return;
  }
  c->read(keyOf(slot), [buffer](s32 outcome, iOSCloudViewController::Bytes&& data) {
    // A conflict or a failure leaves the buffer as it was.
    if (outcome == iOSCloudViewController::DONE) {
      if (!resizeBuffer(buffer, u32(data.size()))) outcome = iOSCloudViewController::OTHER_FAILURE;
      else std::memcpy(buffer->data, data.data(), data.size());
    }
    finish(sReadDone, outcome);
  });
}

void write(s32 slot, const Buffer* buffer) {
  sWriteDone.store(false, std::memory_order_relaxed);
  iOSCloudViewController* c = controller();
  if (!c) {
    finish(sWriteDone, iOSCloudViewController::WRITE_FAILED);
    return;
  }
  iOSCloudViewController::Bytes bytes(buffer->data, buffer->data + buffer->length);
  c->write(keyOf(slot), std::move(bytes),
           [](s32 outcome, iOSCloudViewController::Bytes&&) { finish(sWriteDone, outcome); });
}

u32 getConflictCount(s32 slot) {
  iOSCloudViewController* c = controller();
  return c ? c->conflictCount(keyOf(slot)) : 0;
}

void loadCurrentVersion(s32 slot, VersionRecord* record, Buffer* buffer) { loadVersion(slot, 0, record, buffer); }
void loadConflictVersion(s32 slot, u32 index, VersionRecord* record, Buffer* buffer) {
  loadVersion(slot, index + 1, record, buffer);
}

void resolveConflict(s32 slot, const VersionRecord* record) {
  if (iOSCloudViewController* c = controller()) c->keepVersion(keyOf(slot), record->index);
}

bool resizeBuffer(Buffer* buffer, u32 size) {
  freeBuffer(buffer);
  if (size == 0) return true;
  buffer->data = new (std::nothrow) u8[size];
  if (!buffer->data) return false;
  buffer->length = size;
  return true;
}

void freeBuffer(Buffer* buffer) {
  delete[] buffer->data;
  buffer->data = nullptr;
  buffer->length = 0;
}

s32 getResult() { return sResult.load(std::memory_order_relaxed); }
bool isReadDone() { return sReadDone.load(std::memory_order_acquire); }
bool isWriteDone() { return sWriteDone.load(std::memory_order_acquire); }
bool isVersionDone() { return sVersionDone.load(std::memory_order_acquire); }

std::string getDeviceName() {
  iOSCloudViewController* c = controller();
  return c ? c->deviceName() : std::string();
}
std::string getModelName() {
  iOSCloudViewController* c = controller();
  return c ? c->modelName() : std::string();
}

}  // namespace native::cloud
