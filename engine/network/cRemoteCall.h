#pragma once
// The base of every message that peers exchange: written as its 32-bit
// class id (big-endian) and a body, and made again on the receiving side
// from that id.
//
// The body form follows the class's default mAttribute (it is not sent): bit
// 0 the object serializer's binary form, else bit 1 the raw form (the image
// XOR a default instance's image), else the class's own write and read.
//
// What a peer's bytes may do is bounded here: only classes marked as
// messages are made; the raw form is only for classes marked as plain
// values, is applied only after the object header (a body whose header bytes
// are not zero is refused) and only for classes up to 1,024 bytes; a
// serializer body may hold plain-value properties of the message's own class
// only (a class, class-reference, resource or other entry refuses it).
#include "engine/core/KxObject.h"

class KxStream;

class cRemoteCall : public KxObject {
  KX_DECLARE_DTI(cRemoteCall)
 public:
  enum : u32 {
    ATTRIBUTE_SERIALIZER = 1u << 0,
    ATTRIBUTE_RAW = 1u << 1,
  };
  static constexpr u32 RAW_MAX = 1024;
  // The serializer body a receiver reads at most.
  static constexpr u32 SERIALIZER_BODY_MAX = 0x10000;
  static constexpr u32 OBJECT_TABLE_SIZE = 0x10000;
  static constexpr u32 MESSAGE_CLASS_MAX = 256;

  cRemoteCall() = default;
  ~cRemoteCall() override = default;
  void registerProperties(KxPropertyList* list) override;

  // The class's own body; the defaults are the serializer's form. False on a
  // short or refused body.
  virtual bool write(KxStream* stream);
  virtual bool read(KxStream* stream);

  u32 getAttribute() const { return mAttribute; }

  // False when the message cannot be written whole.
  static bool encode(KxStream* stream, cRemoteCall* message);
  // A new message the caller owns, or null.
  static cRemoteCall* decode(KxStream* stream);

  // Marks a class under cRemoteCall as a message that decode may make;
  // plainValue allows the raw form (its fields are plain values: no
  // pointers, strings or owned objects, and no padding bytes, which would
  // carry whatever memory held). False when the table is full or the class
  // is no cRemoteCall.
  static bool markMessage(const KxDTI* record, bool plainValue);
  static bool isMessage(const KxDTI* record);
  static bool isPlainValue(const KxDTI* record);
  struct MessageMark {
    MessageMark(const KxDTI* record, bool plainValue) { markMessage(record, plainValue); }
  };

 protected:
  u32 mAttribute = 0;

 private:
  static bool writeRaw(KxStream* stream, cRemoteCall* message);
  static bool readRaw(KxStream* stream, cRemoteCall* message);
  static bool writeSerialized(KxStream* stream, cRemoteCall* message);
  static bool readSerialized(KxStream* stream, cRemoteCall* message);
};
