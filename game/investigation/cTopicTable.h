#pragma once
// The talk topics' table, indexed by topic id: the message that names the
// topic, the message file it is in (a scenario number, 0-10) and the
// backlog label a decided topic is logged with. Ids without a topic hold a
// zero row.
#include "engine/core/KxTypes.h"

namespace nTopicTable {

static constexpr u32 ROW_NUM = 409;

struct Row {
  u32 message = 0;
  s8 file = 0;
  s32 label = 0;
};

// False for an id off the table or without a topic.
bool getRow(s32 id, Row* out);
// The message file of a file index, in Japanese (the language is replaced
// by the caller); null for an index off the eleven.
const char* getMessagePath(s32 file);

}  // namespace nTopicTable
