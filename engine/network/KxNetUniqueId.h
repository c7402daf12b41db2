#pragma once
// The id of one user, device or peer of the network library: a 64-byte buffer
// whose byte 0 is the kind (1-23), bytes 1-3 zero and bytes 4-63 the value.
// Kinds 5 and 14 hold a 64-bit and two 32-bit numbers, kind 11 one 32-bit
// number, all in network byte order so that two devices exchange the same
// bytes for the same id; text kinds hold a zero-terminated text. The buffer
// operations also serve as a bounded byte buffer; none of them takes the lock.
#include "engine/network/KxNetObject.h"

class KxNetUniqueId : public KxNetObject {
  KX_DECLARE_DTI(KxNetUniqueId)
 public:
  static constexpr u32 DATA_SIZE = 64;
  static constexpr u32 VALUE_OFFSET = 4;
  static constexpr u32 VALUE_MAX = 60;
  static constexpr u32 KIND_MAX = 23;
  // Room for every text toText makes, its terminator included.
  static constexpr u32 TEXT_SIZE = 65;

  KxNetUniqueId();
  ~KxNetUniqueId() override = default;
  void registerProperties(KxPropertyList* list) override;

  // ---- the buffer ----
  virtual void setBuffer(u8* bytes, u32 capacity);  // zero-filled, length 0
  virtual void clear();                              // zeros; the length stays
  virtual void attach(u8* bytes, u32 length);
  virtual s32 copyTo(void* destination, u32 capacity) const;
  virtual s32 copyFrom(const void* source, u32 length);
  virtual s32 assign(const KxNetUniqueId& other);
  virtual bool equals(const KxNetUniqueId& other) const;
  // Each byte becomes key XOR byte and the key then follows the new byte
  // (decode: the old byte); only bytes inside the capacity take part.
  virtual u8 encodeChain(u8 key, u32 offset, u32 count);
  virtual u8 decodeChain(u8 key, u32 offset, u32 count);
  // CRC-16/CCITT-FALSE of the first count bytes inside the capacity.
  virtual u16 crc16(u32 count) const;
  virtual void spare() {}

  // ---- the id ----
  // Nothing for null bytes or a length outside 1-60; kinds 5 and 14 store a
  // value only from 16 bytes, kind 11 only from 4, kind 4 none.
  void setId(u8 kind, const void* bytes, u32 length);
  void setIdText(u8 kind, const char* text);
  void getId(void* out, u32 length) const;
  // The id as text in out (capacity bytes, terminated); TEXT_SIZE holds any.
  void toText(char* out, u32 capacity, bool enabled = true) const;
  bool isSameId(const KxNetUniqueId* other) const;
  static void copyId(KxNetUniqueId* destination, const KxNetUniqueId* source);

  u8 getKind() const { return idBytes() ? idBytes()[0] : 0; }
  u8* getBuffer() const { return mpBuffer; }
  u32 getBufferSize() const { return mBufferSize; }
  u32 getDataLength() const { return mDataLength; }

 private:
  // The 64 id bytes, when the buffer holds them.
  const u8* idBytes() const { return mpBuffer && mBufferSize >= DATA_SIZE ? mpBuffer : nullptr; }
  // Kinds 5 and 14: the 64-bit and the two 32-bit numbers, in host order.
  void getNumbers(u64& wide, u32& first, u32& second) const;
  // The part of [offset, offset + count) inside the capacity.
  u32 clipCount(u32 offset, u32 count) const;

  u8* mpBuffer;
  u32 mBufferSize = DATA_SIZE;
  u32 mDataLength = 0;
  u8 mData[DATA_SIZE] = {};
};

// Up to 100 ids without two that name the same user.
class KxNetUniqueIdList : public KxNetObject {
 public:
  static constexpr s32 CAPACITY = 100;

  KxNetUniqueIdList();
  ~KxNetUniqueIdList() override = default;

  void removeAll();
  bool contains(const KxNetUniqueId& id) const;
  // Nothing when full or when the id is in the list already.
  void add(const KxNetUniqueId& id);
  s32 copyAll(KxNetUniqueId* destination, s32 capacity) const;

  s32 getCount() const { return mCount; }
  const KxNetUniqueId* getAt(s32 index) const { return index >= 0 && index < mCount ? &mIds[index] : nullptr; }

 private:
  s32 mCount = 0;
  KxNetUniqueId mIds[CAPACITY];
};
