/*
 * Keeps objects in 256 hash chains and, beside them, an order list of hashes. The low eight bits
 * of a hash pick the chain; getAt reads a hash from the list by position and then searches its
 * chain. Adding and removing therefore change both, and clear empties both.
 */
#include "engine/core/KxMap.h"

#include <cstring>
#include <utility>

#include "engine/core/KxArray.h"

KX_DEFINE_DTI(KxMap, KxObject, 0);
KX_DEFINE_DTI(KxMapEx, KxMap, 0);

u32 KxMap::hashOf(u32 key) {
  const u8 bytes[4] = {u8(key), u8(key >> 8), u8(key >> 16), u8(key >> 24)};
  return calcCrc32(bytes, 4, 0xFFFFFFFFu);
}

KxObject* KxMap::findHash(u32 hash) const {
  for (const Node* n = mpBucket[hash & 0xff]; n; n = n->next)
    if (n->hash == hash) return n->object;
  return nullptr;
}

bool KxMap::addHash(u32 hash, KxObject* object) {
  // link is the address of a pointer, so a failed search ends on the chain's null link, where the
  // new node is hung.
  Node** link = &mpBucket[hash & 0xff];
  for (; *link; link = &(*link)->next)
    if ((*link)->hash == hash) return false;
  if (mOrderCount >= kMaxEntries) return false;
  // Nodes come from KxArray's allocator.
  auto* node = static_cast<Node*>(kxClassAlloc(KxArray::DTI, sizeof(Node)));
  if (!node) return false;
  *node = {hash, object, nullptr};
  *link = node;
  mOrder[mOrderCount++] = hash;
  ++mNodeCount;
  // Switching sorting on moves nothing by itself; the next successful add puts the older entries
  // in order too.
  if (mSorted) {
    // Bubble sort of the whole order list, as unsigned numbers.
    for (u32 i = 0; i + 1 < mOrderCount; ++i)
      for (u32 j = 0; j + 1 < mOrderCount - i; ++j)
        if (mOrder[j] > mOrder[j + 1]) std::swap(mOrder[j], mOrder[j + 1]);
  }
  return true;
}

KxObject* KxMap::getAt(u32 index) const { return index < mOrderCount ? findHash(mOrder[index]) : nullptr; }

void KxMap::removeAt(u32 index) {
  if (index >= mOrderCount) return;
  const u32 hash = mOrder[index];
  for (Node** link = &mpBucket[hash & 0xff]; *link; link = &(*link)->next) {
    if ((*link)->hash != hash) continue;
    Node* dead = *link;
    *link = dead->next;
    kxClassFree(KxArray::DTI, dead);
    --mNodeCount;
    break;
  }
  // With five entries, removing index 1 moves three hashes down one place.
  std::memmove(mOrder + index, mOrder + index + 1, (mOrderCount - index - 1) * sizeof(u32));
  --mOrderCount;
}

void KxMap::clear() {
  for (Node*& head : mpBucket) {
    for (Node* n = head; n;) {
      Node* next = n->next;
      kxClassFree(KxArray::DTI, n);
      n = next;
    }
    head = nullptr;
  }
  std::memset(mOrder, 0, sizeof mOrder);
  mOrderCount = 0;
  mNodeCount = 0;
}
