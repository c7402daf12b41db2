#pragma once
// The cloud bridge: the plain functions through which the cloud storage
// system uses the delegate's cloud document controller. Slot n is the key
// "slot%02d". Work that takes time only starts here; it ends by storing the
// result and then setting the done flag of its kind, which the game thread
// polls once per frame. The bytes of a read or a version load reach the
// caller's buffer in the poll that first sees the flag, on the poller's
// thread; a newer operation of the kind, or term, drops one still in flight.
#include <string>

#include "engine/core/KxTypes.h"

class iOSCloudViewController;

namespace native::cloud {

// Slots 0-99, the keys "slot00" to "slot99". Any other slot has no
// document: a read or a version load ends at once with 8, a write with 5.
constexpr s32 SLOT_COUNT = 100;

// Bytes owned by the caller; resizeBuffer replaces them.
struct Buffer {
  u8* data = nullptr;
  u32 length = 0;
};

// A version of a slot's document, kept by the caller between the loads and
// the resolution: 0 the current version, n the n-th conflict version.
struct VersionRecord {
  s32 slot = -1;
  u32 index = 0;
};

// Creates the delegate's controller on the main queue when it has none.
void init();
// The controller in use: the delegate's (a test may give it its own), else
// the one init made.
iOSCloudViewController* controller();
// Ends the controller init made (its worker joined), and drops the
// operations in flight and a creation still queued.
void term();

bool isInitialized();
bool isAvailable();
void suspendQuery();
void resumeQuery();
bool isTransferring(s32 slot);

void read(s32 slot, Buffer* buffer);
void write(s32 slot, const Buffer* buffer);
u32 getConflictCount(s32 slot);
void loadCurrentVersion(s32 slot, VersionRecord* record, Buffer* buffer);
void loadConflictVersion(s32 slot, u32 index, VersionRecord* record, Buffer* buffer);
void resolveConflict(s32 slot, const VersionRecord* record);
// False (and the buffer emptied) when the bytes cannot be had.
bool resizeBuffer(Buffer* buffer, u32 size);
void freeBuffer(Buffer* buffer);
// Test hook: the next count resizes fail as an allocation would.
void failAllocations(u32 count);

s32 getResult();
// A read's or a version load's first true fills its buffer.
bool isReadDone();
bool isWriteDone();
bool isVersionDone();

std::string getDeviceName();
std::string getModelName();

}  // namespace native::cloud
