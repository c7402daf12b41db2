#include "game/script/cScriptCommand.h"

#include "engine/gui/cGUIMessageAnalyzer.h"

namespace {

// A token ends at a space or a NUL.
bool isSeparator(char c) { return (u8(c) & 0xDF) == 0; }

// The token at `pos` within the first `size` bytes: its start and length,
// with `pos` moved past the separator. At the buffer's end (or its first NUL)
// every further token is empty: the zero-filled rest reads as empty tokens.
struct Tokenizer {
  const char* text;
  u32 size;
  u32 pos = 0;

  u32 next(const char** start) {
    *start = text + (pos < size ? pos : size);
    u32 n = 0;
    while (pos < size && !isSeparator(text[pos])) ++pos, ++n;
    // A NUL ends the text: stay on it, so that what follows reads as empty.
    if (pos < size && text[pos] == ' ') ++pos;
    return n;
  }
};

}  // namespace

u32 readScriptCommandInt(const char* token, u32 length) {
  // Tokens are read from a 32-byte buffer: 31 characters and the NUL.
  if (length > cScriptCommand::TOKEN_SIZE - 1) length = cScriptCommand::TOKEN_SIZE - 1;
  u32 i = 0;
  bool negative = false;
  if (i < length && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
  u32 value = 0;  // two's complement: an overflow wraps rather than misbehaves
  for (; i < length && token[i] >= '0' && token[i] <= '9'; ++i) value = value * 10u + u32(token[i] - '0');
  return negative ? 0u - value : value;
}

s32 cScriptCommand::getSpecialId(u32 tag) {
  switch (tag) {
    case cGUIMessageAnalyzer::tagCode("RDFG"):
      return ID_READ_FLAG;
    case cGUIMessageAnalyzer::tagCode("MCRS"):
      return ID_MARK_START;
    case cGUIMessageAnalyzer::tagCode("MCRE"):
      return ID_MARK_END;
    default:
      return 0;
  }
}

s32 cScriptCommand::getNumberId(u32 tag) {
  s32 id = 0;
  for (u32 i = 1; i < 4; ++i) {
    const u32 c = (tag >> (8 * i)) & 0xff;
    if (c < '0' || c > '9') break;
    id = id * 10 + s32(c - '0');
  }
  return id;
}

void parseScriptCommandArg(const char* argument, cScriptCommand* record, u32 size) {
  if (!record) return;
  Tokenizer t{argument ? argument : "", argument ? size : 0};
  for (u32 n = 0; n < cScriptCommand::ARG_NUM; ++n) {
    const char* start;
    const u32 length = t.next(&start);
    record->arg[n] = readScriptCommandInt(start, length);
  }
}

void parseScriptCommandArgStr(const char* argument, cScriptCommand* record, u32 size) {
  if (!record) return;
  Tokenizer t{argument ? argument : "", argument ? size : 0};
  for (u32 n = 0; n < cScriptCommand::ARG_NUM; ++n) {
    const char* start;
    u32 length = t.next(&start);
    if (n != 2) {
      record->arg[n] = readScriptCommandInt(start, length);
      continue;
    }
    // The string field keeps 31 bytes and the NUL; longer names are cut.
    if (length > cScriptCommand::STRING_SIZE - 1) length = cScriptCommand::STRING_SIZE - 1;
    for (u32 i = 0; i < length; ++i) record->str[i] = start[i];
    record->str[length] = '\0';
  }
}
