#pragma once
// The message file "gmd": an ordered list of NUL-terminated UTF-8 texts found
// by index, and labels found by name through 256 buckets keyed by three
// chained CRC-32 values of the name. Layout (little-endian, no padding):
//   magic "GMD\0", version 0x10302, u32 and u64 header values (kept, not
//   interpreted), label count L, message count M, label text size, message
//   text size, name length n; the name and its NUL; when L > 0, L 32-byte
//   label records and 256 u64 bucket heads; the label text; the message text.
// Record links (bucket heads and each record's next) are 0 for none, -1 for
// record 0 and n for record n.
//
// A loaded message file never changes: the game thread reads it without locks.
#include "engine/core/cResource.h"

class rGUIMessage : public cResource {
  KX_DECLARE_DTI(rGUIMessage)
 public:
  static constexpr u32 MAGIC = 0x00444d47;  // "GMD\0"
  static constexpr u32 VERSION = 0x10302;
  static constexpr u32 HEADER_SIZE = 40;
  static constexpr u32 LABEL_SIZE = 32;
  static constexpr u32 BUCKET_COUNT = 256;
  static constexpr u32 SHARED_CRC = 0x80000000;  // the name must be compared

  // One label record as the resource holds it.
  struct LABEL {
    u32 indexWord;  // bits 0-30 the message index, bit 31 SHARED_CRC
    u32 crc2, crc3;
    u32 reserved;
    const char* name;  // inside the label text
    LABEL* next;       // in the same bucket

    u32 getIndex() const { return indexWord & ~SHARED_CRC; }
    bool isShared() const { return indexWord & SHARED_CRC; }
  };
  static_assert(sizeof(LABEL) == LABEL_SIZE);

  rGUIMessage();
  ~rGUIMessage() override;

  const char* getExtension() const override { return "gmd"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14
  // Unloads: returns every block and resets the counts, the first header
  // value and the buckets. Background unloading (slot 9) leaves a message
  // file alone: it holds no device object, and readers hold no lock.
  void clear() override;                                        // slot 17

  // The message index of a label; -1 without such a label.
  s32 getIndex(const char* name) const;
  // The text of a message; the empty string outside 0 to M - 1.
  const char* getMessage(s32 index) const;
  const LABEL* findLabel(const char* name) const;

  u32 getVersion() const { return mVersion; }
  s32 getHeaderValue() const { return mHeaderValue; }
  u64 getHeaderValue2() const { return mHeaderValue2; }
  u32 getLabelNum() const { return mLabelNum; }
  const LABEL* getLabel(u32 index) const { return index < mLabelNum ? &mpLabels[index] : nullptr; }
  u32 getMessageNum() const { return mMessageNum; }
  const char* getName() const { return mpName ? mpName : ""; }

  // ---- authoring ----
  // Replaces the contents with `count` messages in order; labels[i], when
  // not null, names message i. Computes the CRC values, the shared bits and
  // the buckets as lookups expect them. False (and empty) when out of memory.
  bool setContents(const char* name, u32 count, const char* const* texts, const char* const* labels);
  void setHeaderValues(s32 first, u64 second) {
    mHeaderValue = first;
    mHeaderValue2 = second;
  }

  // The three chained CRC values of a label name.
  static void calcLabelCrc(const char* name, u32* c1, u32* c2, u32* c3);

 private:
  // Builds the message table over the message text; false when the text
  // holds fewer NULs than messages.
  bool buildMessageTable();
  // Turns a stored link into a record; false for a link naming no record.
  bool resolveLink(u64 link, LABEL** out) const;
  u64 linkOf(const LABEL* record) const;

  u32 mVersion = VERSION;
  s32 mHeaderValue = -1;
  u64 mHeaderValue2 = 0;
  u32 mLabelNum = 0;
  LABEL* mpLabels = nullptr;
  char* mpLabelText = nullptr;
  u32 mLabelTextSize = 0;
  u32 mMessageNum = 0;
  char* mpName = nullptr;
  u32 mNameLength = 0;
  char* mpMessageText = nullptr;
  u32 mMessageTextSize = 0;
  const char** mppMessages = nullptr;
  LABEL* mpBuckets[BUCKET_COUNT] = {};
};
