/*
 * Answers topic look-ups by arithmetic: the range an id falls in picks the file, and message and
 * label count up from the start of that range.
 */
#include "game/investigation/cTopicTable.h"

namespace nTopicTable {
namespace {

// The sample story's topics: ids 0-7 in scenario 0's file, 8-37 in
// scenario 1's.
constexpr s32 kFirstFile1 = 8, kLastTopic = 37;

}  // namespace

// Id 7 gives message 7, file 0, label 30; id 8 gives message 0, file 1, label 48. out may be null
// and is left untouched on false.
bool getRow(s32 id, Row* out) {
  if (id < 0 || u32(id) >= ROW_NUM || id > kLastTopic) return false;
  Row row;
  if (id < kFirstFile1) {
    row = Row{u32(id), 0, 23 + id};
  } else {
    row = Row{u32(id - kFirstFile1), 1, 48 + (id - kFirstFile1)};
  }
  if (out) *out = row;
  return true;
}

const char* getMessagePath(s32 file) {
  static constexpr const char* kFiles[11] = {
      "msg\\topic_sce00_jpn", "msg\\topic_sce01_jpn", "msg\\topic_sce02_jpn", "msg\\topic_sce00_jpn",
      "msg\\topic_sce04_jpn", "msg\\topic_sce05_jpn", "msg\\topic_sce00_jpn", "msg\\topic_sce00_jpn",
      "msg\\topic_sce00_jpn", "msg\\topic_sce09_jpn", "msg\\topic_sce10_jpn",
  };
  if (file < 0 || file > 10) return nullptr;
  return kFiles[file];
}

}  // namespace nTopicTable
