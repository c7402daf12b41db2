/*
 * Hands the collected messages to an rGUIMessage, saves that to memory and then applies the breaks
 * to the bytes. The breaks run in the order they were added, and each looks up its position in the
 * file as it stands at that moment. A broken name length or label count therefore moves the fields
 * that later breaks find through it.
 */
#include "tools/builders/KxGmdBuilder.h"

#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/gui/rGUIMessage.h"

namespace {
u32 headerU32(const std::string& file, u32 offset) {
  return file.size() >= offset + 4 ? kxRead32(reinterpret_cast<const u8*>(file.data()) + offset) : 0;
}
// The records follow the header, the name and the name's terminator, so a name length of 7 puts
// them at HEADER_SIZE + 8.
u32 recordsOffset(const std::string& file) { return rGUIMessage::HEADER_SIZE + headerU32(file, 36) + 1; }
}  // namespace

KxGmdBuilder& KxGmdBuilder::setName(const std::string& name) {
  mName = name;
  return *this;
}

KxGmdBuilder& KxGmdBuilder::add(const std::string& text) {
  mMessages.push_back({text, {}, false});
  return *this;
}

KxGmdBuilder& KxGmdBuilder::add(const std::string& label, const std::string& text) {
  mMessages.push_back({text, label, true});
  return *this;
}

KxGmdBuilder& KxGmdBuilder::setHeaderValues(s32 first, u64 second) {
  mHeaderValue = first;
  mHeaderValue2 = second;
  return *this;
}

KxGmdBuilder& KxGmdBuilder::breakField(Field field, u64 value, u32 index) {
  mDamage.push_back({field, value, index});
  return *this;
}

u32 KxGmdBuilder::fieldOffset(const std::string& file, Field field, u32 index) {
  const u32 record = recordsOffset(file) + index * rGUIMessage::LABEL_SIZE;
  switch (field) {
    case Field::Magic: return 0;
    case Field::Version: return 4;
    case Field::LabelCount: return 20;
    case Field::MessageCount: return 24;
    case Field::LabelTextSize: return 28;
    case Field::MessageTextSize: return 32;
    case Field::NameLength: return 36;
    case Field::LabelIndexWord: return record;
    case Field::LabelCrc2: return record + 4;
    case Field::LabelCrc3: return record + 8;
    case Field::LabelNameOffset: return record + 16;
    case Field::LabelNext: return record + 24;
    case Field::Bucket:
      // The buckets start behind the last label record, so their place depends on the label count
      // in the file.
      return recordsOffset(file) + headerU32(file, 20) * rGUIMessage::LABEL_SIZE + index * 8;
  }
  return 0;
}

u32 KxGmdBuilder::labelTextOffset(const std::string& file) {
  const u32 labels = headerU32(file, 20);
  // Without labels neither records nor buckets are counted, and the text starts where the records
  // would have.
  return recordsOffset(file) + (labels ? labels * rGUIMessage::LABEL_SIZE + rGUIMessage::BUCKET_COUNT * 8 : 0);
}

u32 KxGmdBuilder::messageTextOffset(const std::string& file) { return labelTextOffset(file) + headerU32(file, 28); }

u32 KxGmdBuilder::bucketOf(const std::string& label) {
  u32 c1, c2, c3;
  rGUIMessage::calcLabelCrc(label.c_str(), &c1, &c2, &c3);
  return c1 & 0xff;
}

std::string KxGmdBuilder::build() const {
  std::vector<const char*> texts, labels;
  for (const Message& m : mMessages) {
    texts.push_back(m.text.c_str());
    // A null pointer marks a message without a label, which keeps it apart from one whose label is
    // the empty string.
    labels.push_back(m.labelled ? m.label.c_str() : nullptr);
  }
  rGUIMessage message;
  if (!message.setContents(mName.c_str(), u32(texts.size()), texts.data(), labels.data())) return {};
  message.setHeaderValues(mHeaderValue, mHeaderValue2);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!message.save(&out)) return {};
  std::string file(static_cast<const char*>(out.getBuffer()), out.getPosition());
  for (const Damage& d : mDamage) {
    const u32 at = fieldOffset(file, d.field, d.index);
    const bool wide = d.field == Field::LabelNameOffset || d.field == Field::LabelNext || d.field == Field::Bucket;
    const u32 width = wide ? 8 : 4;
    // A break past the end grows the file with zeros, for instance after an earlier break raised
    // the name length.
    if (file.size() < u64(at) + width) file.resize(at + width, '\0');
    std::memcpy(&file[at], &d.value, width);  // little-endian, as the file
  }
  return file;
}
