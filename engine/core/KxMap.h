#pragma once
// A fixed-size hash map from 32-bit keys to objects. A key is known only by
// its CRC-32: two keys of the same hash are the same key. The map never
// deletes the objects it holds.
#include <type_traits>

#include "engine/core/KxObject.h"

class KxMap : public KxObject {
  KX_DECLARE_DTI(KxMap)
 public:
  static constexpr u32 kBuckets = 256;
  static constexpr u32 kMaxEntries = 4096;  // the size of the order list

  struct Node {
    u32 hash;
    KxObject* object;
    Node* next;
  };

  KxMap() = default;
  ~KxMap() override { clear(); }
  KxMap(const KxMap&) = delete;
  KxMap& operator=(const KxMap&) = delete;

  // False when the key's hash is present, the map is full or memory runs out.
  template <class K>
  bool add(K key, KxObject* object) {
    static_assert(std::is_integral_v<K> && sizeof(K) == 4, "keys are 32-bit integers");
    return addHash(hashOf(u32(key)), object);
  }
  // The object under the key, or null; the entry stays.
  template <class K>
  KxObject* pop(K key) const {
    static_assert(std::is_integral_v<K> && sizeof(K) == 4, "keys are 32-bit integers");
    return findHash(hashOf(u32(key)));
  }
  // By position in the order list: insertion order, or ascending when sorted.
  KxObject* getAt(u32 index) const;
  void removeAt(u32 index);
  void clear();

  u32 getCount() const { return mOrderCount; }
  bool isSorted() const { return mSorted; }
  void setSorted(bool on) { mSorted = on; }

  // CRC-32 over the key's four bytes, lowest first (start all ones, no final inversion).
  static u32 hashOf(u32 key);

 private:
  bool addHash(u32 hash, KxObject* object);
  KxObject* findHash(u32 hash) const;

  Node* mpBucket[kBuckets] = {};
  u32 mOrder[kMaxEntries] = {};
  u32 mOrderCount = 0;
  u32 mNodeCount = 0;
  bool mSorted = false;
};

// The same map under its own record and allocator.
class KxMapEx : public KxMap {
  KX_DECLARE_DTI(KxMapEx)
};

static_assert(sizeof(KxMap) == 18456 && sizeof(KxMap::Node) == 24);
