/*
 * Routes received calls to procedures by id and deletes the procedures marked for it. mIndex finds
 * a procedure on receipt, while the groups hold the same procedures in slot tables that the purge
 * walks on each update; registerProcedure enters a procedure in both and unregister takes it out
 * of both. receiveData, set as the network's callback 0, decodes a message and hands it on or,
 * when told to, keeps a copy. mStore and mKeptOrder have to change together, since the order list
 * is what finds the oldest copy.
 */
#include "engine/network/sRemoteProcedure.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"
#include "engine/core/KxStream.h"
#include "engine/network/cRemoteProcedure.h"
#include "engine/network/nNetworkBitStream.h"
#include "engine/network/sNetwork.h"

KX_DEFINE_DTI(sRemoteProcedure, cSystem, 0);
KX_DEFINE_DTI_NAMED(sRemoteProcedure::cTemporaryRemoteCall, "sRemoteProcedure::cTemporaryRemoteCall", cRemoteCall,
                    0);

std::atomic<sRemoteProcedure*> sRemoteProcedure::spInstance{nullptr};
std::atomic<s32> sRemoteProcedure::sVisitCounter{0};

sRemoteProcedure::sRemoteProcedure() {
  spInstance.store(this, std::memory_order_release);
  setOwnLock(true);
  createGroup("");
  createGroup("KX_NET_SYSTEM");
  createGroup("KX_NET_SHARED_MEMRY");
  resetSettings();
  // This takes a network system that exists already; without one the step is skipped.
  if (sNetwork* network = sNetwork::get()) network->setCallback(0, this, &sRemoteProcedure::receiveData);
  clearTemporaryCalls();
}

sRemoteProcedure::~sRemoteProcedure() {
  clearTemporaryCalls();
  kxReleaseInstance(spInstance, this);
  // The network system must not call into this object once it is gone.
  if (sNetwork* network = sNetwork::get()) {
    if (network->getCallback(0).getTarget() == this) network->clearCallback(0);
  }
  // Clearing the tables does not delete the procedures they point to.
  mGroups.clear();
  mIndex.clear();
}

void sRemoteProcedure::registerProperties(KxPropertyList*) {}

void sRemoteProcedure::registerProcedureProperty(KxPropertyList* list) {
  list->addArrayAccessor<KX_PROP_CLASSREF>("cRemoteProcedure", this, &sRemoteProcedure::getElement,
                                           &sRemoteProcedure::getElementNum, &sRemoteProcedure::setElement,
                                           &sRemoteProcedure::setElementNum);
}

KxObject* sRemoteProcedure::getElement(u32 index) const {
  if (index >= mIndex.size()) return nullptr;
  // The map is walked from its start, so the cost of a call grows with the index.
  auto it = mIndex.begin();
  std::advance(it, index);
  return it->second;
}

void sRemoteProcedure::createGroup(const char* name) {
  KxString key(name);
  if (mGroups.count(key)) return;
  // The one empty table gives registerProcedure a table 0 to fall back on.
  mGroups[key].emplace_back();
}

cRemoteProcedure* sRemoteProcedure::findProcedure(u32 id) const {
  auto it = mIndex.find(id);
  return it == mIndex.end() ? nullptr : it->second;
}

// Id 0 means "not registered", the value unregister leaves behind, and so cannot be entered.
// Registering the same procedure again in the same group succeeds and changes nothing; in another
// group it adds a second slot under the same id.
bool sRemoteProcedure::registerProcedure(cRemoteProcedure* procedure, const char* group) {
  if (!procedure || procedure->mID == 0) return false;
  auto found = mIndex.find(procedure->mID);
  if (found != mIndex.end() && found->second != procedure) return false;
  const KxString name(group ? group : "");
  createGroup(name.c_str());
  std::vector<Table>& tables = mGroups[name];
  if (procedure->mTableIndex < 0 || u32(procedure->mTableIndex) >= tables.size()) procedure->mTableIndex = 0;
  Table& table = tables[u32(procedure->mTableIndex)];
  if (table.ids.count(procedure->mID)) return table.slots[u32(table.ids[procedure->mID])].procedure == procedure;
  // Freed slots are used before the vector grows, so the slot numbers held in `ids` stay valid.
  s32 slot = table.freeHead;
  if (slot >= 0) {
    table.freeHead = table.slots[u32(slot)].link;
    table.slots[u32(slot)] = {procedure, -1};
  } else {
    slot = s32(table.slots.size());
    table.slots.push_back({procedure, -1});
  }
  table.ids[procedure->mID] = slot;
  procedure->mGroupNames.insert(name);
  mIndex[procedure->mID] = procedure;
  return true;
}

void sRemoteProcedure::unregister(cRemoteProcedure* procedure) {
  if (!procedure) return;
  for (const KxString& name : procedure->mGroupNames) {
    auto group = mGroups.find(name);
    if (group == mGroups.end()) continue;
    if (procedure->mTableIndex < 0 || u32(procedure->mTableIndex) >= group->second.size()) continue;
    Table& table = group->second[u32(procedure->mTableIndex)];
    auto at = table.ids.find(procedure->mID);
    if (at == table.ids.end()) continue;
    // The slot goes to the head of the free list. Freeing slot 2 and then slot 0 leaves freeHead 0
    // with link 2, and slot 2 with link -1; the next registration takes slot 0.
    Slot& slot = table.slots[u32(at->second)];
    slot.procedure = nullptr;
    slot.link = table.freeHead;
    table.freeHead = at->second;
    table.ids.erase(at);
  }
  procedure->mGroupNames.clear();
  auto it = mIndex.find(procedure->mID);
  if (it != mIndex.end() && it->second == procedure) mIndex.erase(it);
  // Cleared last, because the lookups above need the id. A second call then finds no groups and no
  // index entry, and does nothing.
  procedure->mID = 0;
}

// ---- the purge ----

void sRemoteProcedure::update() { purge(true); }

// Takes no lock, so the caller has to keep other threads away from the tables.
void sRemoteProcedure::purgeUnlocked() { purge(false); }

void sRemoteProcedure::purge(bool locked) {
  // Each purge has its own stamp, so a procedure listed in several groups is examined once per
  // purge.
  const s32 stamp = sVisitCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  for (auto& [name, tables] : mGroups) {
    for (Table& table : tables) {
      if (locked) lock();
      // A deleted procedure frees its slot in place: the walk goes on by index.
      for (size_t i = 0; i < table.slots.size(); ++i) {
        cRemoteProcedure* p = table.slots[i].procedure;
        // The last slot of the free list also has link -1, so the link alone does not prove a slot
        // in use; the null test settles it.
        if (table.slots[i].link != -1 || !p || p->mVisitStamp == stamp) continue;
        p->mVisitStamp = stamp;
        if (p->mKill) delete p;
      }
      if (locked) unlock();
    }
  }
}

// ---- receipt ----

bool sRemoteProcedure::makeCall(KxStream* stream, u32 id, cRemoteCall* message) {
  if (!stream || !message) return false;
  {
    // The id is flushed and the writer gone before encode appends the message to the same stream.
    nNetwork::BitWriter writer(stream);
    writer.writeU32(id);
    writer.flush();
    if (writer.isOverflow()) return false;
  }
  return cRemoteCall::encode(stream, message);
}

void sRemoteProcedure::receiveData(s32 sender, const void* bytes, u32 size) {
  if (!bytes || size < 4) return;
  KxMemoryStream stream(const_cast<void*>(bytes), size, KxMemoryStream::READABLE);
  u32 id;
  {
    nNetwork::BitReader reader(&stream);
    id = reader.readU32();
    if (reader.isError()) return;
  }
  // The decoded message belongs to this function and is deleted at its end, so a receiver cannot
  // hold on to the pointer; keep makes its own copy for that reason.
  cRemoteCall* message = cRemoteCall::decode(&stream);
  if (!message) return;
  if (cRemoteProcedure* procedure = findProcedure(id)) {
    procedure->receive(message, sender);
  } else if (mKeepUnknown) {
    keep(id, message, sender);
  }
  delete message;
}

void sRemoteProcedure::keep(u32 id, cRemoteCall* message, s32 sender) {
  // A copy made the way a peer's would be: encoded, then decoded.
  KxMemoryStream out;
  if (!cRemoteCall::encode(&out, message) || out.getPosition() > COPY_MAX) return;
  // This stream reads the buffer of `out`, which therefore has to live until decoding is done.
  KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  cRemoteCall* copy = cRemoteCall::decode(&in);
  if (!copy) return;
  // The front id names the queue whose front is the oldest copy of all. With the order 5, 7, 5,
  // the first copy of id 5 goes, then the one of id 7. An emptied queue is erased, so mStore lists
  // just the ids that have copies.
  if (mKeptOrder.size() >= KEPT_MAX) {
    const u32 oldest = mKeptOrder.front();
    mKeptOrder.pop_front();
    auto it = mStore.find(oldest);
    if (it != mStore.end() && !it->second.empty()) {
      delete it->second.front();
      it->second.pop_front();
      if (it->second.empty()) mStore.erase(it);
    }
  }
  mStore[id].push_back(new cTemporaryRemoteCall(copy, sender));
  mKeptOrder.push_back(id);
}

// The pointers still belong to the store: they hold until the copy is pushed out by a newer one or
// the store is cleared.
std::vector<const sRemoteProcedure::cTemporaryRemoteCall*> sRemoteProcedure::getTemporaryCalls(u32 id) const {
  std::vector<const cTemporaryRemoteCall*> out;
  auto it = mStore.find(id);
  if (it != mStore.end()) out.assign(it->second.begin(), it->second.end());
  return out;
}

void sRemoteProcedure::clearTemporaryCalls() {
  for (auto& [id, calls] : mStore)
    for (cTemporaryRemoteCall* c : calls) delete c;
  mStore.clear();
  mKeptOrder.clear();
}

void sRemoteProcedure::resetSettings() { mKeepUnknown = false; }

void sRemoteProcedure::reset() {
  clearTemporaryCalls();
  resetSettings();
}
