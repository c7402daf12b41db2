#pragma once
// A script command as the text carries it: the record a command tag becomes,
// and the readers of a tag's id and argument text.
#include "engine/core/KxTypes.h"

struct cScriptCommand {
  static constexpr u32 ARG_NUM = 8;
  static constexpr u32 STRING_SIZE = 32;
  // Each argument token is read from a buffer of this size, NUL included.
  static constexpr u32 TOKEN_SIZE = 32;
  // The argument text the message analyzer hands over fills a zero-filled
  // buffer of this size; the readers never look past it.
  static constexpr u32 ARGUMENT_SIZE = 256;

  enum : s32 {
    ID_STRING_ARG = 33,  // its third token is the string argument
    ID_READ_FLAG = 801,  // "RDFG"
    ID_MARK_START = 802, // "MCRS"
    ID_MARK_END = 803,   // "MCRE"
  };

  s32 id;
  u32 arg[ARG_NUM];
  char str[STRING_SIZE];

  // The id of the special names, 0 for any other.
  static s32 getSpecialId(u32 tag);
  // The number in the three characters after the first (stops at a non-digit).
  static s32 getNumberId(u32 tag);
  // What a script command record's id is: the special names first.
  static s32 getId(u32 tag) {
    const s32 special = getSpecialId(tag);
    return special ? special : getNumberId(tag);
  }
};
static_assert(sizeof(cScriptCommand) == 68, "the command record is 68 bytes");

// Eight integer tokens into `arg`. `size` bounds the argument buffer.
void parseScriptCommandArg(const char* argument, cScriptCommand* record, u32 size = cScriptCommand::ARGUMENT_SIZE);
// The same, with the third token copied into the string field (command 33);
// the third `arg` word is left as it was.
void parseScriptCommandArgStr(const char* argument, cScriptCommand* record,
                              u32 size = cScriptCommand::ARGUMENT_SIZE);
// One decimal integer token (optional sign), as the readers above read it;
// longer tokens are read from their first 31 characters.
u32 readScriptCommandInt(const char* token, u32 length);
