#pragma once
// Writes message files ("gmd") with the engine's own writer: the messages
// and labels fill a message resource through its authoring call, which works
// out the CRC values, shared bits and buckets, and the resource's save writes
// the file. A chosen field of the written file can then be broken for the
// bad-file tables.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

class KxGmdBuilder {
 public:
  enum class Field {
    Magic,            // u32 at 0
    Version,          // u32 at 4
    LabelCount,       // u32 at 20
    MessageCount,     // u32 at 24
    LabelTextSize,    // u32 at 28
    MessageTextSize,  // u32 at 32
    NameLength,       // u32 at 36
    LabelIndexWord,   // u32, record `index`
    LabelCrc2,        // u32, record `index`
    LabelCrc3,        // u32, record `index`
    LabelNameOffset,  // u64, record `index`
    LabelNext,        // u64, record `index`
    Bucket,           // u64, bucket `index`
  };

  KxGmdBuilder& setName(const std::string& name);
  // A message without a label, and one with.
  KxGmdBuilder& add(const std::string& text);
  KxGmdBuilder& add(const std::string& label, const std::string& text);
  KxGmdBuilder& setHeaderValues(s32 first, u64 second);
  // Writes `value` into the field (of record or bucket `index`) of the file;
  // fields are found in the file as the breaks before them left it.
  KxGmdBuilder& breakField(Field field, u64 value, u32 index = 0);

  // The file's bytes; empty when the engine could not write them.
  std::string build() const;

  // Where a field of a built file lies.
  static u32 fieldOffset(const std::string& file, Field field, u32 index = 0);
  static u32 labelTextOffset(const std::string& file);
  static u32 messageTextOffset(const std::string& file);
  // The bucket a label name falls in.
  static u32 bucketOf(const std::string& label);

 private:
  struct Message {
    std::string text;
    std::string label;
    bool labelled;
  };
  struct Damage {
    Field field;
    u64 value;
    u32 index;
  };
  std::string mName = "message";
  std::vector<Message> mMessages;
  std::vector<Damage> mDamage;
  s32 mHeaderValue = 0;
  u64 mHeaderValue2 = 0;
};
