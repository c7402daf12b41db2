#pragma once
// The emotion scope's content, built into the program and never changed:
// each scope's testimonies, their statements with levels, answers and
// pictures, each scope's files, and the pictures with their pieces. The
// texts live in message files; these rows hold message numbers. Every
// lookup answers null (or false) outside its table.
#include "engine/core/KxTypes.h"

namespace nKokoroScopeTable {

constexpr u32 SCOPE_NUM = 5;  // rows 0-4; row 0 is empty
constexpr u32 FILE_NUM = 6;   // rows 0-5; rows 0 and 5 are empty
constexpr u32 IMAGE_NUM = 51;
constexpr u32 PIECE_NUM = 6;
constexpr u32 EMOTION_NUM = 4;
constexpr u32 READ_BIT_NUM = 32;

struct KOKORO_STATEMENT {
  s32 insert;   // 1: shown with the picture's reveal the first time
  s32 msgNo;    // in the scope's statement messages; -1 none
  s32 imageNo;  // among the scope's pictures
  s32 sceneNo;  // base of the picture's scene variable
  s32 level[EMOTION_NUM];
  s32 answerEmotion;
  s32 answerPiece;
  s32 altEmotion;
  s32 altPiece;
};
static_assert(sizeof(KOKORO_STATEMENT) == 12 * 4);

struct KOKORO_TESTIMONY {
  u32 pointing;  // 1: played in the pointing phase
  u32 statementCount;
  const KOKORO_STATEMENT* statements;
  s32 captionMsgNo;  // in "msg\kokoro_system_jpn"; -1 in a terminator
  s32 backlogBase;   // added to the page number for the backlog label
};

struct KOKORO_SCOPE {
  u32 testimonyCount;  // the terminator row counted
  const KOKORO_TESTIMONY* testimonies;
};

struct KOKORO_FILE {
  const char* archive;
  const char* imageGUI;
  const char* statementMsg;
  const char* font;
  s32 speaker;  // the name tag of the scope's backlog entries
};

struct KOKORO_PIECE {
  const char* name;  // null when absent
  s32 nameMsgNo;     // in "msg\kokoro_name_jpn"
  s32 next;          // id of the next piece, -1 none
};

struct KOKORO_IMAGE {
  u32 scope;  // 0: an empty row
  const char* name;
  s32 firstPiece;  // -1: no pieces
  KOKORO_PIECE pieces[PIECE_NUM];
};

const KOKORO_SCOPE* getScope(s32 scope);
// A testimony row (the terminator included) of a scope that has rows.
const KOKORO_TESTIMONY* getTestimony(s32 scope, s32 testimony);
const KOKORO_STATEMENT* getStatement(s32 scope, s32 testimony, s32 statement);
const KOKORO_FILE* getFile(s32 scope);
const KOKORO_IMAGE* getImage(s32 row);
// Picture `imageNo` of a scope: its rows in table order.
const KOKORO_IMAGE* getScopeImage(s32 scope, s32 imageNo);
// The id of piece `index` of a picture: the first id, then each piece's
// next; -1 when absent.
s32 getPieceId(const KOKORO_IMAGE& image, u32 index);

// The statement's read bit in the scope's read flags. With the scenario's
// skip mode 1 nothing counts as read, with 2 everything; a message number
// outside 0-31 has no bit.
bool isRead(s32 scope, s32 msgNo);
void setRead(s32 scope, s32 msgNo);

}  // namespace nKokoroScopeTable
