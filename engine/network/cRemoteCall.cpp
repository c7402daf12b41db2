/*
 * Turns a message object into a class id followed by a body, and turns such bytes back into a new
 * object. The body takes one of three forms, chosen by the message's attribute bits: the
 * serializer's object file, a raw memory image, or whatever the class's own write and read do.
 * Decoding accepts only classes entered beforehand in a shared, mutex-guarded table, and it checks
 * the input's structure before the object is filled from it.
 */
#include "engine/network/cRemoteCall.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkBitStream.h"

KX_DEFINE_DTI(cRemoteCall, KxObject, 0);

namespace {

struct MessageClass {
  const KxDTI* record;
  bool plainValue;
};

struct MessageTable {
  std::mutex mutex;
  MessageClass classes[cRemoteCall::MESSAGE_CLASS_MAX] = {};
  u32 count = 0;
};

// Made on first use: classes mark themselves from static initialisers.
MessageTable& messageTable() {
  static MessageTable table;
  return table;
}

// The caller must hold the table's mutex.
const MessageClass* findMessage(MessageTable& t, const KxDTI* record) {
  for (u32 i = 0; i < t.count; ++i)
    if (t.classes[i].record == record) return &t.classes[i];
  return nullptr;
}

// The object header (its class identity) that the raw form never changes.
constexpr u32 HEADER_BYTES = sizeof(KxObject);

bool isPlainType(u32 type) {
  // Strings are admitted by name, other types only with a fixed size. Class, reference and custom
  // types are refused because they could bring in further objects.
  return type == KX_PROP_STRING || type == KX_PROP_CSTRING ||
         (type != KX_PROP_CLASS && type != KX_PROP_CLASSREF && type < KX_PROP_CUSTOM &&
          KxSerializer::getFixedSize(type) != 0);
}

u32 readU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

bool readAll(KxStream* stream, std::vector<u8>& out, u32 size) {
  const size_t at = out.size();
  // Appends, so growing may move the storage and invalidate earlier pointers into it. After a
  // short read the vector keeps the enlarged size and its contents must be dropped.
  out.resize(at + size);
  return size == 0 || stream->read(out.data() + at, size) == size;
}

}  // namespace

void cRemoteCall::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mAttribute", this, &mAttribute);
}

// The default for classes that do not override it, so a message with neither attribute bit still
// travels in the serializer's form.
bool cRemoteCall::write(KxStream* stream) { return writeSerialized(stream, this); }

bool cRemoteCall::read(KxStream* stream) { return readSerialized(stream, this); }

bool cRemoteCall::markMessage(const KxDTI* record, bool plainValue) {
  // decode casts a new instance straight to cRemoteCall, which is valid only because of this
  // kinship test.
  if (!record || !record->isKindOf(&cRemoteCall::DTI)) return false;
  MessageTable& t = messageTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Marking again succeeds but keeps the first plainValue setting.
  if (findMessage(t, record)) return true;
  if (t.count >= MESSAGE_CLASS_MAX) return false;
  t.classes[t.count++] = {record, plainValue};
  return true;
}

bool cRemoteCall::isMessage(const KxDTI* record) {
  MessageTable& t = messageTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  return findMessage(t, record) != nullptr;
}

bool cRemoteCall::isPlainValue(const KxDTI* record) {
  MessageTable& t = messageTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  const MessageClass* m = findMessage(t, record);
  return m && m->plainValue;
}

// ---- the two ends ----

bool cRemoteCall::encode(KxStream* stream, cRemoteCall* message) {
  if (!stream || !message) return false;
  {
    nNetwork::BitWriter writer(stream);
    writer.writeU32(message->getDTI()->getId());
    // The body goes directly to the stream, so the id's pending bits must be out before it. If the
    // body then fails, the id is already written and the caller has to discard the output.
    writer.flush();
    if (writer.isOverflow()) return false;
  }
  // The serializer bit wins when both are set, and decode tests in the same order.
  if (message->mAttribute & ATTRIBUTE_SERIALIZER) return writeSerialized(stream, message);
  if (message->mAttribute & ATTRIBUTE_RAW) return writeRaw(stream, message);
  return message->write(stream);
}

cRemoteCall* cRemoteCall::decode(KxStream* stream) {
  if (!stream) return nullptr;
  u32 id;
  {
    nNetwork::BitReader reader(stream);
    id = reader.readU32();
    if (reader.isError()) return nullptr;
  }
  const KxDTI* record = KxDTI::findById(id);
  // Checked on the record, before anything is made.
  if (!record || !record->isKindOf(&cRemoteCall::DTI) || !isMessage(record)) return nullptr;
  KxObject* made = record->newInstance();
  if (!made) return nullptr;
  auto* message = static_cast<cRemoteCall*>(made);
  bool ok;
  // This is the attribute of a freshly made object, since none has been received yet. The sender's
  // form bits must therefore equal the class's default ones, or the body is read in the wrong
  // form.
  if (message->mAttribute & ATTRIBUTE_SERIALIZER) {
    ok = readSerialized(stream, message);
  } else if (message->mAttribute & ATTRIBUTE_RAW) {
    ok = readRaw(stream, message);
  } else {
    ok = message->read(stream);
  }
  if (!ok) {
    // Until success the object belongs to this function; afterwards the caller owns it.
    delete message;
    return nullptr;
  }
  return message;
}

// ---- the raw form ----

bool cRemoteCall::writeRaw(KxStream* stream, cRemoteCall* message) {
  const KxDTI* record = message->getDTI();
  const u32 size = record->getSize();
  if (!isPlainValue(record) || size > RAW_MAX || size < HEADER_BYTES) return false;
  u8 image[RAW_MAX];
  std::memcpy(image, reinterpret_cast<const u8*>(message), size);
  KxObject* defaults = record->newInstance();
  if (!defaults) return false;
  const u8* d = reinterpret_cast<const u8*>(defaults);
  // Unchanged bytes, the header among them, become zero. A byte with default 5 and value 7 is sent
  // as 2, and the receiver's 5 XOR 2 gives 7 again. Both ends need the same layout and the same
  // defaults.
  for (u32 i = 0; i < size; ++i) image[i] ^= d[i];
  delete defaults;
  return stream->write(image, size) == size;
}

bool cRemoteCall::readRaw(KxStream* stream, cRemoteCall* message) {
  const KxDTI* record = message->getDTI();
  const u32 size = record->getSize();
  if (!isPlainValue(record) || size > RAW_MAX || size < HEADER_BYTES) return false;
  u8 image[RAW_MAX];
  // The image is complete and its header checked before the message is touched, so a refusal
  // leaves the defaults in place.
  if (stream->read(image, size) != size) return false;
  // The header is the class identity, which sender and receiver share.
  for (u32 i = 0; i < HEADER_BYTES; ++i)
    if (image[i] != 0) return false;
  u8* target = reinterpret_cast<u8*>(message);
  for (u32 i = HEADER_BYTES; i < size; ++i) target[i] ^= image[i];
  return true;
}

// ---- the serializer's form ----

bool cRemoteCall::writeSerialized(KxStream* stream, cRemoteCall* message) {
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.saveXfs(stream, 0, message, KxSerializer::MODE_NORMAL, nullptr);
}

bool cRemoteCall::readSerialized(KxStream* stream, cRemoteCall* message) {
  // The object file is read whole and its class table checked before the
  // serializer sees it: one class, the message's own, with plain values.
  std::vector<u8> file;
  if (!readAll(stream, file, KxSerializer::HEADER_SIZE)) return false;
  const u32 classCount = readU32(&file[16]);
  const u32 blockSize = readU32(&file[20]);
  if (readU32(&file[0]) != KxSerializer::MAGIC || readU32(&file[8]) != 1 || classCount != 1) return false;
  // Tested before the read because the block size decides how much memory is taken. The block
  // needs at least the 8 bytes of the offset at its start.
  if (blockSize < 8 || blockSize > SERIALIZER_BODY_MAX) return false;
  if (!readAll(stream, file, blockSize)) return false;
  // Valid only until the next readAll, which may move the vector's storage.
  const u8* block = &file[KxSerializer::HEADER_SIZE];
  u64 offset;
  std::memcpy(&offset, block, 8);
  // The first test keeps the unsigned subtraction from wrapping: with a block of 40 and an offset
  // of 50, the remainder would come out huge.
  if (offset > blockSize || blockSize - offset < KxSerializer::CLASS_ENTRY_SIZE) return false;
  u64 classId;
  std::memcpy(&classId, block + offset, 8);
  // The file must describe the same class that the leading id selected, since its body fills that
  // object.
  if (classId != message->getDTI()->getId()) return false;
  const u32 count = readU32(block + offset + 8) & KxSerializer::PROPERTY_MAX;
  // Dividing the room left avoids an overflowing product and ensures that each descriptor read
  // below lies inside the block.
  if ((blockSize - offset - KxSerializer::CLASS_ENTRY_SIZE) / KxSerializer::DESCRIPTOR_SIZE < count) return false;
  for (u32 k = 0; k < count; ++k) {
    const u8* at = block + offset + KxSerializer::CLASS_ENTRY_SIZE + u64(k) * KxSerializer::DESCRIPTOR_SIZE;
    if (!isPlainType(at[8])) return false;
  }
  // The root reference, then its body with its 64-bit size.
  if (!readAll(stream, file, 4)) return false;
  const u32 reference = readU32(&file[file.size() - 4]);
  // Bit 0 says that a body follows and the bits above it are the class index, which must be 0 for
  // the single class. Reference 1 passes with a body; 3 means index 1 and is refused.
  if (((reference >> 1) & KxSerializer::NO_CLASS) != 0) return false;
  if (reference & 1) {
    if (!readAll(stream, file, 8)) return false;
    u64 size;
    std::memcpy(&size, &file[file.size() - 8], 8);
    // The size includes its own 8 bytes, so 20 means 12 more to read. A value under 8 would wrap
    // in the subtraction.
    if (size < 8 || size - 8 > SERIALIZER_BODY_MAX) return false;
    if (!readAll(stream, file, u32(size - 8))) return false;
  }
  // The serializer reads the checked copy, not the incoming stream, so it cannot run on into
  // whatever follows this message.
  KxMemoryStream memory(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.loadXfs(&memory, 0, message) != nullptr;
}
