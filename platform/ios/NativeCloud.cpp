#include "platform/ios/NativeCloud.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSCloudViewController.h"

namespace native::cloud {
namespace {

using Bytes = iOSCloudViewController::Bytes;

// One operation of a kind in flight. A completion hands its bytes over here
// and the caller's poll, on its own thread, copies them into the caller's
// buffer: the worker never writes memory it does not own, so a buffer whose
// owner went, or an operation given up for a newer one, is never reached.
struct Operation {
  std::atomic<bool> done{false};
  u64 ticket = 0;  // 0: none that can still end
  Buffer* target = nullptr;
  bool arrived = false;
  s32 outcome = 0;
  Bytes data;
};

// Declared before the controller this file owns: its worker's last
// completions, at the end of the process, still find them.
std::mutex sOperationMutex;
u64 sTickets = 0;
Operation sRead;
Operation sWrite;
Operation sVersion;
// The result is stored before the flag is released, so a poller that sees
// the flag reads this operation's result.
std::atomic<s32> sResult{0};

std::atomic<bool> sInitPosted{false};
// Bumped by term: a creation still queued on the main queue then makes nothing.
std::atomic<u32> sGeneration{0};
std::unique_ptr<iOSCloudViewController> sOwn;
std::atomic<iOSCloudViewController*> sOwnPtr{nullptr};

void finish(std::atomic<bool>& flag, s32 result) {
  sResult.store(result, std::memory_order_relaxed);
  flag.store(true, std::memory_order_release);
}

u64 begin(Operation& op, Buffer* target) {
  std::lock_guard<std::mutex> lock(sOperationMutex);
  op.done.store(false, std::memory_order_relaxed);
  op.ticket = ++sTickets;
  op.target = target;
  op.arrived = false;
  op.data = Bytes();
  return op.ticket;
}

// A completion of an operation that is no longer the one in flight is dropped.
void end(Operation& op, u64 ticket, s32 outcome, Bytes&& data) {
  std::lock_guard<std::mutex> lock(sOperationMutex);
  if (op.ticket != ticket) return;
  op.ticket = 0;
  op.outcome = outcome;
  op.data = std::move(data);
  op.arrived = true;
  finish(op.done, outcome);
}

iOSCloudViewController::Completion completionOf(Operation& op, u64 ticket) {
  return [&op, ticket](s32 outcome, Bytes&& data) { end(op, ticket, outcome, std::move(data)); };
}

void allocationFailed(Operation& op) {
  sResult.store(iOSCloudViewController::OTHER_FAILURE, std::memory_order_relaxed);
  op.outcome = iOSCloudViewController::OTHER_FAILURE;
}

// Under the lock, once: the bytes of an operation that arrived done with a
// buffer to fill; false for one that did not arrive, failed or has none.
bool takeArrived(Operation& op, Bytes* data) {
  if (!op.arrived) return false;
  op.arrived = false;
  *data = std::move(op.data);
  return op.outcome == iOSCloudViewController::DONE && op.target;
}

// On the poller's thread, once the flag is seen. A read's buffer becomes the
// document; a conflict or a failure leaves it as it was.
void takeRead() {
  std::lock_guard<std::mutex> lock(sOperationMutex);
  Bytes data;
  if (!takeArrived(sRead, &data)) return;
  if (!resizeBuffer(sRead.target, u32(data.size()))) {
    allocationFailed(sRead);
    return;
  }
  if (!data.empty()) std::memcpy(sRead.target->data, data.data(), data.size());
}

// A longer buffer keeps zeros behind the version's data; a shorter one grows.
void takeVersion() {
  std::lock_guard<std::mutex> lock(sOperationMutex);
  Bytes data;
  if (!takeArrived(sVersion, &data)) return;
  Buffer* buffer = sVersion.target;
  if (buffer->length < data.size()) {
    if (!resizeBuffer(buffer, u32(data.size()))) {
      allocationFailed(sVersion);
      return;
    }
  } else if (buffer->data) {
    std::memset(buffer->data, 0, buffer->length);
  }
  if (!data.empty()) std::memcpy(buffer->data, data.data(), data.size());
}

std::string keyOf(s32 slot) { return iOSCloudViewController::keyForSlot(slot); }

// Only two-digit slots name a document: another width would be a file no
// later query takes as a slot.
bool isSlot(s32 slot) { return slot >= 0 && slot < SLOT_COUNT; }

// A test's allocation failures still to come.
std::atomic<u32> sFailAllocations{0};

void loadVersion(s32 slot, u32 index, VersionRecord* record, Buffer* buffer) {
  const u64 ticket = begin(sVersion, buffer);
  iOSCloudViewController* c = controller();
  if (!c || !isSlot(slot) || !c->fileExistsAt(keyOf(slot)) || (index > 0 && index > c->conflictCount(keyOf(slot)))) {
    end(sVersion, ticket, iOSCloudViewController::NO_DOCUMENT, Bytes());
    return;
  }
  record->slot = slot;
  record->index = index;
  c->loadVersion(keyOf(slot), index, completionOf(sVersion, ticket));
}

}  // namespace

iOSCloudViewController* controller() {
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate())
    if (iOSCloudViewController* c = d->getCloudViewController()) return c;
  return sOwnPtr.load(std::memory_order_acquire);
}

void init() {
  if (controller() || sInitPosted.exchange(true)) return;
  const u32 generation = sGeneration.load(std::memory_order_acquire);
  postMainQueue([generation] {
    // Ended before the main queue ran: nobody waits for this controller.
    if (generation != sGeneration.load(std::memory_order_acquire)) return;
    sInitPosted.store(false);
    if (controller()) return;
    // The bridge owns what it makes; the delegate only points at it.
    sOwn = std::make_unique<iOSCloudViewController>();
    sOwnPtr.store(sOwn.get(), std::memory_order_release);
    if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate()) d->setCloudViewController(sOwn.get());
  });
}

void term() {
  sGeneration.fetch_add(1, std::memory_order_acq_rel);
  sInitPosted.store(false);
  {
    // Whatever is still in flight, on any controller, ends unseen.
    std::lock_guard<std::mutex> lock(sOperationMutex);
    for (Operation* op : {&sRead, &sWrite, &sVersion}) {
      op->ticket = 0;
      op->target = nullptr;
      op->arrived = false;
      op->data = Bytes();
    }
  }
  iOSCloudViewController* own = sOwnPtr.exchange(nullptr, std::memory_order_acq_rel);
  if (iOSAppDelegate* d = iOSAppDelegate::getFrameworkAppDelegate())
    if (own && d->getCloudViewController() == own) d->setCloudViewController(nullptr);
  // Joins the worker; the writes it still holds reach the store.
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
  if (iOSCloudViewController* c = controller()) c->disableQueryUpdates();
}
void resumeQuery() {
  if (iOSCloudViewController* c = controller()) c->enableQueryUpdates();
}
bool isTransferring(s32 slot) {
  iOSCloudViewController* c = controller();
  return c && isSlot(slot) && (c->documentStateForKey(keyOf(slot)) & iOSCloudViewController::STATE_PROGRESS) != 0;
}

void read(s32 slot, Buffer* buffer) {
  const u64 ticket = begin(sRead, buffer);
  iOSCloudViewController* c = controller();
  if (!c || !isSlot(slot) || !c->fileExistsAt(keyOf(slot))) {
    end(sRead, ticket, iOSCloudViewController::NO_DOCUMENT, Bytes());
    return;
  }
  c->read(keyOf(slot), completionOf(sRead, ticket));
}

void write(s32 slot, const Buffer* buffer) {
  const u64 ticket = begin(sWrite, nullptr);
  iOSCloudViewController* c = controller();
  if (!c || !isSlot(slot)) {
    end(sWrite, ticket, iOSCloudViewController::WRITE_FAILED, Bytes());
    return;
  }
  // The bytes are copied here: the caller's buffer is free again at once.
  Bytes bytes(buffer->data, buffer->data + buffer->length);
  c->write(keyOf(slot), std::move(bytes), completionOf(sWrite, ticket));
}

u32 getConflictCount(s32 slot) {
  iOSCloudViewController* c = controller();
  return c && isSlot(slot) ? c->conflictCount(keyOf(slot)) : 0;
}

void loadCurrentVersion(s32 slot, VersionRecord* record, Buffer* buffer) { loadVersion(slot, 0, record, buffer); }
void loadConflictVersion(s32 slot, u32 index, VersionRecord* record, Buffer* buffer) {
  loadVersion(slot, index + 1, record, buffer);
}

void resolveConflict(s32 slot, const VersionRecord* record) {
  // A record the version loads did not fill for this slot names no version of it.
  if (!record || record->slot != slot || !isSlot(slot)) return;
  if (iOSCloudViewController* c = controller()) c->keepVersion(keyOf(slot), record->index);
}

bool resizeBuffer(Buffer* buffer, u32 size) {
  freeBuffer(buffer);
  if (size == 0) return true;
  u32 failing = sFailAllocations.load(std::memory_order_relaxed);
  while (failing > 0 && !sFailAllocations.compare_exchange_weak(failing, failing - 1, std::memory_order_relaxed)) {
  }
  if (failing > 0) return false;
  buffer->data = new (std::nothrow) u8[size];
  if (!buffer->data) return false;
  buffer->length = size;
  return true;
}

void failAllocations(u32 count) { sFailAllocations.store(count, std::memory_order_relaxed); }

void freeBuffer(Buffer* buffer) {
  delete[] buffer->data;
  buffer->data = nullptr;
  buffer->length = 0;
}

s32 getResult() { return sResult.load(std::memory_order_relaxed); }
bool isReadDone() {
  if (!sRead.done.load(std::memory_order_acquire)) return false;
  takeRead();
  return true;
}
bool isWriteDone() { return sWrite.done.load(std::memory_order_acquire); }
bool isVersionDone() {
  if (!sVersion.done.load(std::memory_order_acquire)) return false;
  takeVersion();
  return true;
}

std::string getDeviceName() {
  iOSCloudViewController* c = controller();
  return c ? c->deviceName() : std::string();
}
std::string getModelName() {
  iOSCloudViewController* c = controller();
  return c ? c->modelName() : std::string();
}

}  // namespace native::cloud
