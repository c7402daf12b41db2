/*
 * Keeps a list of message texts and finds them by position or by label, using a hash table whose
 * chains run through the label records. load reads the records and texts in bulk, then turns the
 * stored offsets and links into pointers; save turns them back, and setContents builds the same
 * structures from plain strings. A label lookup goes from getIndex through findLabel to a message
 * number, which getMessage turns into text. Label names, chain links and message pointers all
 * point into blocks this object owns, so clear invalidates them together.
 */
#include "engine/gui/rGUIMessage.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(rGUIMessage, cResource, 0);

namespace {

constexpr u64 kRecordZero = ~u64(0);  // the link form of record 0

void* allocate(u64 size) { return kxClassBlockAlloc(rGUIMessage::DTI, size); }

void freeBlock(const void* p) { kxClassBlockFree(rGUIMessage::DTI, p); }

// Reads exactly `size` bytes; a stream that ends first fails.
bool readAll(KxStream* stream, void* buffer, u32 size) {
  u8* p = static_cast<u8*>(buffer);
  while (size) {
    const u32 n = stream->read(p, size);
    // A read may return fewer bytes than asked, so the loop goes on with the rest. A result above
    // size is refused because the subtraction below would wrap.
    if (n == 0 || n > size) return false;
    p += n;
    size -= n;
  }
  return true;
}

char* readText(KxStream* stream, u32 size, bool* ok) {
  // Null is returned both for an empty text and for a failure; callers tell them apart by ok,
  // which is touched only on failure. No terminator is added, so callers must check for one.
  if (!size) return nullptr;
  char* text = static_cast<char*>(allocate(size));
  if (!text || !readAll(stream, text, size)) {
    freeBlock(text);
    *ok = false;
    return nullptr;
  }
  return text;
}

}  // namespace

rGUIMessage::rGUIMessage() { addAttr(ATTR_NATIVE); }

rGUIMessage::~rGUIMessage() { clear(); }

void rGUIMessage::clear() {
  freeBlock(mpLabels);
  freeBlock(mpLabelText);
  freeBlock(mpName);
  freeBlock(mpMessageText);
  freeBlock(mppMessages);
  mpLabels = nullptr;
  mpLabelText = nullptr;
  mpName = nullptr;
  mpMessageText = nullptr;
  mppMessages = nullptr;
  mLabelNum = mLabelTextSize = mMessageNum = mNameLength = mMessageTextSize = 0;
  mHeaderValue = -1;
  mHeaderValue2 = 0;
  // The bucket heads point into the freed label block and must be reset with it, since setContents
  // appends to whatever chains it finds.
  std::memset(mpBuckets, 0, sizeof mpBuckets);
}

// Each value seeds the next, so the three depend on each other in this order. The low 8 bits of
// the first choose the bucket, and the other two are kept in the record.
void rGUIMessage::calcLabelCrc(const char* name, u32* c1, u32* c2, u32* c3) {
  *c1 = calcCrc32(name, 0xFFFFFFFFu);
  *c2 = calcCrc32(name, *c1);
  *c3 = calcCrc32(name, *c2);
}

// Zero means the end of a chain, so record 0 needs its own form. With 3 labels, link 2 gives the
// third record, all ones gives the first, and 3 is refused.
bool rGUIMessage::resolveLink(u64 link, LABEL** out) const {
  if (link == 0) {
    *out = nullptr;
    return true;
  }
  const u64 record = link == kRecordZero ? 0 : link;
  if (record >= mLabelNum) return false;
  *out = &mpLabels[record];
  return true;
}

u64 rGUIMessage::linkOf(const LABEL* record) const {
  if (!record) return 0;
  const u64 n = u64(record - mpLabels);
  return n == 0 ? kRecordZero : n;
}

// Finds each message by walking the terminators, so the text and its size must be in place first.
// The text "Hi\0\0" with two messages gives starts 0 and 3; a third would begin at 4, past the
// end, and fail.
bool rGUIMessage::buildMessageTable() {
  if (!mMessageNum) return true;
  mppMessages = static_cast<const char**>(allocate(u64(mMessageNum) * sizeof(const char*)));
  if (!mppMessages) return false;
  u32 at = 0;
  for (u32 i = 0; i < mMessageNum; ++i) {
    const void* nul = at < mMessageTextSize ? std::memchr(mpMessageText + at, 0, mMessageTextSize - at) : nullptr;
    if (!nul) return false;
    mppMessages[i] = mpMessageText + at;
    at = u32(static_cast<const char*>(nul) - mpMessageText) + 1;
  }
  return true;
}

bool rGUIMessage::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  u8 header[HEADER_SIZE];
  if (!readAll(stream, header, sizeof header)) return false;
  if (kxRead32(header) != MAGIC || kxRead32(header + 4) != VERSION) return false;
  const u32 labels = kxRead32(header + 20);
  const u32 messages = kxRead32(header + 24);
  const u32 labelTextSize = kxRead32(header + 28);
  const u32 messageTextSize = kxRead32(header + 32);
  const u32 nameLength = kxRead32(header + 36);

  // Everything the header announces must be in the stream before anything is
  // allocated; sums are 64-bit, so a length of 0xFFFFFFFF cannot wrap. Each
  // message needs at least its NUL.
  const u64 left = stream->getRemaining();
  // The bucket table is in the stream only when there are labels, and save leaves it out by the
  // same test.
  const u64 labelPart = labels ? u64(labels) * LABEL_SIZE + BUCKET_COUNT * 8 : 0;
  const u64 needed = u64(nameLength) + 1 + labelPart + labelTextSize + messageTextSize;
  if (needed > left || messages > messageTextSize) return false;

  mVersion = VERSION;
  mHeaderValue = s32(kxRead32(header + 8));
  mHeaderValue2 = kxRead64(header + 12);
  bool ok = true;
  mNameLength = nameLength;
  mpName = readText(stream, nameLength + 1, &ok);
  ok = ok && mpName[nameLength] == '\0';

  u64 buckets[BUCKET_COUNT] = {};
  if (ok && labels) {
    mpLabels = static_cast<LABEL*>(allocate(u64(labels) * LABEL_SIZE));
    ok = mpLabels && readAll(stream, mpLabels, labels * LABEL_SIZE) && readAll(stream, buckets, sizeof buckets);
    // The count is set before any link is resolved, because resolveLink checks against it.
    mLabelNum = mpLabels ? labels : 0;
  }
  if (ok) {
    mLabelTextSize = labelTextSize;
    mpLabelText = readText(stream, labelTextSize, &ok);
  }
  if (ok) {
    mMessageTextSize = messageTextSize;
    mpMessageText = readText(stream, messageTextSize, &ok);
  }

  // Offsets and links become references: a name must end inside the label
  // text and a link must name a record.
  for (u32 i = 0; ok && i < mLabelNum; ++i) {
    LABEL& r = mpLabels[i];
    u8* raw = reinterpret_cast<u8*>(&r);
    // The record was read in place, so the stored offset and link are both taken out before the
    // pointers are written over it.
    const u64 nameOffset = kxRead64(raw + 16);
    const u64 next = kxRead64(raw + 24);
    // The range test comes first because the size left for the search would wrap for an offset
    // past the text.
    ok = nameOffset < mLabelTextSize &&
         std::memchr(mpLabelText + nameOffset, 0, mLabelTextSize - nameOffset) != nullptr &&
         resolveLink(next, &r.next);
    if (ok) r.name = mpLabelText + nameOffset;
  }
  for (u32 b = 0; ok && b < BUCKET_COUNT && mLabelNum; ++b) ok = resolveLink(buckets[b], &mpBuckets[b]);
  // A chain longer than the records has a cycle; lookups would never end.
  for (u32 b = 0; ok && b < BUCKET_COUNT; ++b) {
    u32 steps = 0;
    // With 3 labels a fourth step must visit some record twice, which proves the cycle.
    for (const LABEL* r = mpBuckets[b]; r && ok; r = r->next) ok = ++steps <= mLabelNum;
  }

  mMessageNum = messages;
  ok = ok && buildMessageTable();
  if (!ok) {
    clear();
    return false;
  }
  return true;
}

bool rGUIMessage::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 0);
  w.writeU32(MAGIC);
  w.writeU32(mVersion);
  w.writeU32(u32(mHeaderValue));
  w.writeU64(mHeaderValue2);
  w.writeU32(mLabelNum);
  w.writeU32(mMessageNum);
  w.writeU32(mLabelTextSize);
  w.writeU32(mMessageTextSize);
  w.writeU32(mNameLength);
  if (mpName)
    w.write(mpName, mNameLength + 1);
  else
    w.write("", 1);
  if (mLabelNum) {
    for (u32 i = 0; i < mLabelNum; ++i) {
      const LABEL& r = mpLabels[i];
      w.writeU32(r.indexWord);
      w.writeU32(r.crc2);
      w.writeU32(r.crc3);
      w.writeU32(0);
      // Pointers go out as an offset into the label text and a record link, the forms load
      // resolves.
      w.writeU64(u64(r.name - mpLabelText));
      w.writeU64(linkOf(r.next));
    }
    for (const LABEL* head : mpBuckets) w.writeU64(linkOf(head));
  }
  if (mLabelTextSize) w.write(mpLabelText, mLabelTextSize);
  if (mMessageTextSize) w.write(mpMessageText, mMessageTextSize);
  w.flush();
  return !w.isFailed();
}

bool rGUIMessage::setContents(const char* name, u32 count, const char* const* texts, const char* const* labels) {
  // Existing contents are dropped first, so a failure does not bring them back, and the strings
  // passed in must not point into this object's own text.
  clear();
  mHeaderValue = -1;
  u64 messageBytes = 0, labelBytes = 0;
  u32 labelCount = 0;
  for (u32 i = 0; i < count; ++i) {
    // A null text is stored as an empty message, so the message numbers still match the caller's
    // positions.
    messageBytes += std::strlen(texts && texts[i] ? texts[i] : "") + 1;
    if (labels && labels[i]) {
      labelBytes += std::strlen(labels[i]) + 1;
      ++labelCount;
    }
  }
  const u64 nameLength = std::strlen(name ? name : "");
  if (messageBytes > 0xFFFFFFFFu || labelBytes > 0xFFFFFFFFu || nameLength >= 0xFFFFFFFFu) return false;

  mpName = static_cast<char*>(allocate(nameLength + 1));
  mpMessageText = static_cast<char*>(allocate(messageBytes));
  mpLabelText = static_cast<char*>(allocate(labelBytes));
  mpLabels = static_cast<LABEL*>(allocate(u64(labelCount) * LABEL_SIZE));
  if (!mpName || (messageBytes && !mpMessageText) || (labelBytes && !mpLabelText) || (labelCount && !mpLabels)) {
    clear();
    return false;
  }
  std::memcpy(mpName, name ? name : "", nameLength + 1);
  mNameLength = u32(nameLength);
  mMessageTextSize = u32(messageBytes);
  mLabelTextSize = u32(labelBytes);
  mMessageNum = count;

  char* text = mpMessageText;
  char* labelText = mpLabelText;
  for (u32 i = 0; i < count; ++i) {
    const char* t = texts && texts[i] ? texts[i] : "";
    const size_t n = std::strlen(t) + 1;
    std::memcpy(text, t, n);
    text += n;
    if (!labels || !labels[i]) continue;
    // Messages without a label get no record, so record and message numbers can differ: with
    // labels on messages 0 and 2 only, record 1 holds index 2.
    LABEL& r = mpLabels[mLabelNum++];
    const size_t ln = std::strlen(labels[i]) + 1;
    std::memcpy(labelText, labels[i], ln);
    u32 c1;
    calcLabelCrc(labels[i], &c1, &r.crc2, &r.crc3);
    // The index shares its word with the SHARED_CRC mark, which starts clear and is set by the
    // pair check below.
    r.indexWord = i & ~SHARED_CRC;
    r.reserved = 0;
    r.name = labelText;
    r.next = nullptr;
    labelText += ln;
    // Appended at its bucket's end, so the earlier of two equal names wins.
    LABEL** link = &mpBuckets[c1 & 0xff];
    while (*link) link = &(*link)->next;
    *link = &r;
  }
  // Labels whose second and third values coincide are told apart by name.
  for (u32 i = 0; i < mLabelNum; ++i)
    for (u32 j = i + 1; j < mLabelNum; ++j)
      if (mpLabels[i].crc2 == mpLabels[j].crc2 && mpLabels[i].crc3 == mpLabels[j].crc3) {
        // Both records are marked, as a lookup may reach either one first.
        mpLabels[i].indexWord |= SHARED_CRC;
        mpLabels[j].indexWord |= SHARED_CRC;
      }
  return buildMessageTable();
}

// Only the bucket of the first value is searched. The name itself is compared just for records
// marked as shared; for the others the second and third values decide.
const rGUIMessage::LABEL* rGUIMessage::findLabel(const char* name) const {
  if (!name || !mLabelNum) return nullptr;
  u32 c1, c2, c3;
  calcLabelCrc(name, &c1, &c2, &c3);
  for (const LABEL* r = mpBuckets[c1 & 0xff]; r; r = r->next)
    if (r->crc2 == c2 && r->crc3 == c3 && (!r->isShared() || std::strcmp(r->name, name) == 0)) return r;
  return nullptr;
}

s32 rGUIMessage::getIndex(const char* name) const {
  const LABEL* r = findLabel(name);
  return r ? s32(r->getIndex()) : -1;
}

const char* rGUIMessage::getMessage(s32 index) const {
  // The -1 that getIndex gives for an unknown label ends here as an empty string, so the two calls
  // can be chained without a check between them.
  if (index < 0 || u32(index) >= mMessageNum || !mppMessages) return "";
  return mppMessages[index];
}
