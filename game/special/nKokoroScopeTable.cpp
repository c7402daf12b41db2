/*
 * Holds the emotion scope's fixed data as compile-time tables, looks up rows in them with range
 * checks, and reads and sets the marks for messages already read. A scope leads to its testimonies
 * and a testimony to its statements, through pointers into static arrays that callers must not
 * free. Pictures form a separate flat list, matched by scope number, with their pieces chained by
 * id. The read marks are kept in sAppFlag, not here.
 */
#include "game/special/nKokoroScopeTable.h"

#include "game/framework/sAppFlag.h"
#include "game/script/nScriptScenario.h"

namespace nKokoroScopeTable {

namespace {

// insert, message, picture, scene, the four levels, answer emotion and
// piece; the alternative answers are unused.
#define ST(ins, msg, img, scene, l0, l1, l2, l3, emotion, piece) \
  KOKORO_STATEMENT { ins, msg, img, scene, {l0, l1, l2, l3}, emotion, piece, -1, -1 }

// The fourth row reads: not an insert, message 3, picture 2, scene 100, levels 0, 0, 1, 3, no
// answer. Message numbers run on within a scope, so this testimony ends at 5 and the next starts
// at 6. isRead and setRead go by scope and message number, so a number used twice in a scope would
// share one mark.
constexpr KOKORO_STATEMENT kScope1T0[] = {
    ST(0, 0, 0, 0, 0, 0, 3, 0, -1, -1),   ST(0, 1, 1, 0, 0, 0, 3, 0, -1, -1), ST(0, 2, 2, 0, 0, 0, 0, 0, -1, -1),
    ST(0, 3, 2, 100, 0, 0, 1, 3, -1, -1), ST(0, 4, 3, 0, 0, 0, 1, 0, -1, -1), ST(0, 5, 3, 0, 1, 0, 1, 0, 0, -1),
};
constexpr KOKORO_STATEMENT kScope1T1[] = {
    ST(0, 6, 0, 0, 0, 0, 3, 0, -1, -1), ST(0, 7, 1, 0, 0, 0, 3, 0, -1, -1),  ST(0, 8, 2, 100, 0, 0, 0, 0, -1, -1),
    ST(1, 9, 3, 0, 0, 0, 1, 3, -1, -1), ST(0, 10, 4, 0, 0, 0, 1, 0, -1, -1),
};
// With message -1 this statement can't be marked as read: setRead ignores negative numbers.
constexpr KOKORO_STATEMENT kScope1T2[] = {ST(1, -1, 4, 0, 0, 0, 0, 0, -1, -1)};

constexpr KOKORO_STATEMENT kScope2T0[] = {
    ST(0, 0, 0, 0, 2, 0, 0, 0, -1, -1), ST(0, 1, 1, 0, 2, 0, 0, 0, -1, -1),
    ST(0, 2, 1, 0, 1, 0, 0, 0, -1, -1), ST(0, 3, 2, 0, 0, 0, 3, 0, 3, -1),
};
constexpr KOKORO_STATEMENT kScope2T1[] = {
    ST(0, 4, 0, 0, 2, 0, 0, 0, -1, -1), ST(0, 5, 1, 0, 2, 0, 0, 0, -1, -1), ST(0, 6, 1, 0, 1, 0, 0, 0, -1, -1),
    ST(1, 7, 2, 0, 0, 0, 0, 0, -1, -1), ST(0, 8, 2, 200, 0, 1, 0, 0, 1, -1), ST(0, 9, 3, 0, 0, 0, 3, 2, -1, -1),
};
constexpr KOKORO_STATEMENT kScope2T2[] = {
    ST(0, 10, 0, 0, 2, 0, 0, 0, -1, -1),   ST(0, 11, 1, 0, 2, 0, 0, 0, -1, -1),   ST(0, 12, 1, 0, 1, 0, 0, 0, -1, -1),
    ST(0, 13, 2, 300, 0, 0, 0, 0, -1, -1), ST(1, 14, 2, 300, 0, 1, 0, 0, -1, -1), ST(0, 15, 2, 500, 0, 0, 2, 2, -1, -1),
    ST(1, 16, 3, 0, 0, 0, 2, 3, 3, -1),
};
// The answer here is a piece and not an emotion: the last row names 32, which is a piece of image3
// in scope 2, the picture that row shows.
constexpr KOKORO_STATEMENT kScope2T3[] = {
    ST(0, 17, 0, 0, 0, 4, 0, 0, -1, -1),   ST(0, 18, 1, 0, 0, 0, 4, 0, -1, -1),   ST(0, 19, 1, 0, 0, 0, 4, 0, -1, -1),
    ST(0, 20, 2, 300, 0, 0, 0, 4, -1, -1), ST(0, 21, 2, 400, 0, 4, 0, 0, -1, -1), ST(0, 22, 2, 500, 0, 0, 0, 4, -1, -1),
    ST(0, 23, 3, 100, 0, 0, 4, 0, -1, 32),
};

constexpr KOKORO_STATEMENT kScope3T0[] = {
    ST(0, 0, 0, 0, 0, 0, 4, 0, -1, -1), ST(0, 1, 0, 100, 0, 0, 4, 0, -1, 2),
    ST(0, 2, 1, 0, 0, 0, 4, 0, -1, -1), ST(0, 3, 1, 100, 0, 0, 4, 0, -1, -1),
};
constexpr KOKORO_STATEMENT kScope3T1[] = {
    ST(1, 4, 0, 100, 0, 0, 0, 0, -1, -1), ST(0, 5, 2, 0, 0, 0, 0, 0, -1, -1), ST(1, 6, 1, 100, 0, 0, 0, 0, -1, -1),
};
constexpr KOKORO_STATEMENT kScope3T2[] = {
    ST(0, 7, 0, 200, 0, 0, 3, 3, -1, -1),  ST(1, 8, 2, 0, 0, 0, 3, 3, -1, -1),    ST(0, 9, 1, 300, 0, 0, 3, 3, -1, -1),
    ST(0, 10, 1, 400, 0, 0, 2, 2, -1, -1), ST(0, 11, 1, 500, 0, 0, 0, 0, -1, -1), ST(0, 12, 3, 0, 1, 0, 3, 1, 0, -1),
};

constexpr KOKORO_STATEMENT kScope4T0[] = {
    ST(0, 0, 0, 0, 0, 0, 1, 0, -1, -1), ST(0, 1, 0, 100, 0, 0, 2, 2, -1, -1),
    ST(0, 2, 1, 0, 0, 0, 3, 3, 3, -1),  ST(0, 3, 2, 0, 0, 0, 3, 2, 3, -1),
};
// Two rows take the same answer, piece 40 of this scope's image4.
constexpr KOKORO_STATEMENT kScope4T1[] = {
    ST(0, 4, 1, 0, 0, 0, 4, 4, -1, -1), ST(0, 5, 0, 100, 0, 0, 4, 4, -1, -1), ST(1, 6, 0, 100, 0, 0, 4, 4, -1, -1),
    ST(0, 7, 3, 0, 0, 0, 4, 4, -1, -1), ST(0, 8, 4, 0, 0, 0, 4, 4, -1, 40),   ST(0, 9, 4, 100, 0, 0, 4, 4, -1, 40),
    ST(0, 10, 5, 0, 0, 0, 4, 4, -1, -1),
};
constexpr KOKORO_STATEMENT kScope4T2[] = {ST(1, -1, 4, 100, 0, 0, 0, 0, -1, -1)};
constexpr KOKORO_STATEMENT kScope4T3[] = {
    ST(0, 11, 1, 0, 0, 0, 0, 0, -1, -1),   ST(0, 12, 0, 100, 0, 0, 0, 0, -1, -1), ST(0, 13, 3, 0, 0, 0, 0, 0, -1, -1),
    ST(0, 14, 4, 100, 0, 0, 0, 0, -1, -1), ST(0, 15, 4, 200, 0, 0, 0, 0, -1, -1), ST(1, 16, 5, 0, 0, 0, 0, 0, -1, -1),
};
constexpr KOKORO_STATEMENT kScope4T4[] = {ST(1, -1, 4, 200, 0, 0, 0, 0, -1, -1)};

#undef ST

// The count comes from the array's type, so a statement added to a table is counted without
// further edits.
template <u32 N>
constexpr KOKORO_TESTIMONY row(u32 pointing, const KOKORO_STATEMENT (&s)[N], s32 caption, s32 backlog) {
  return {pointing, N, s, caption, backlog};
}
// Closes a scope's list but is counted with it. Scope 1 therefore has a testimonyCount of 4, and
// getTestimony(1, 3) returns this empty row, not null.
constexpr KOKORO_TESTIMONY kEnd = {0, 0, nullptr, -1, 0};

// The last column adds up the statements before it, across scopes: six in the first testimony give
// the second 6, and scope 2 opens at 11. Testimonies whose one statement has message -1 take 0 and
// add nothing. A statement added in the middle means raising the later values to keep the run.
constexpr KOKORO_TESTIMONY kScope1[] = {row(0, kScope1T0, 0, 0), row(0, kScope1T1, 0, 6), row(0, kScope1T2, 0, 0),
                                        kEnd};
constexpr KOKORO_TESTIMONY kScope2[] = {row(0, kScope2T0, 1, 11), row(0, kScope2T1, 1, 15), row(0, kScope2T2, 1, 21),
                                        row(1, kScope2T3, 2, 28), kEnd};
constexpr KOKORO_TESTIMONY kScope3[] = {row(1, kScope3T0, 2, 35), row(0, kScope3T1, 1, 39), row(0, kScope3T2, 1, 42),
                                        kEnd};
constexpr KOKORO_TESTIMONY kScope4[] = {row(0, kScope4T0, 0, 48), row(1, kScope4T1, 3, 52), row(0, kScope4T2, 0, 0),
                                        row(0, kScope4T3, 0, 59), row(0, kScope4T4, 0, 0),  kEnd};

template <u32 N>
constexpr KOKORO_SCOPE scope(const KOKORO_TESTIMONY (&t)[N]) {
  return {N, t};
}
// Scope numbers index this directly, so entry 0 is an empty scope: getScope(0) returns it, while
// getTestimony(0, 0) is null.
constexpr KOKORO_SCOPE kScopes[SCOPE_NUM] = {{0, nullptr}, scope(kScope1), scope(kScope2), scope(kScope3),
                                             scope(kScope4)};

// Indexed by scope number as well, so the order of the rows matters; getFile checks against
// FILE_NUM, not SCOPE_NUM.
constexpr KOKORO_FILE kFiles[FILE_NUM] = {
    {"", "", "", "", 0},
    {"archive\\kokoro_0100_jpn", "UI\\3_mg\\32_kokoro\\kokoro_image0100_KW2", "msg\\kokoro_0100_jpn",
     "UI\\0_system\\00_font\\kokoro\\font_kokoro0100", 41},
    {"archive\\kokoro_0300_jpn", "UI\\3_mg\\32_kokoro\\kokoro_image0300_KW2", "msg\\kokoro_0300_jpn",
     "UI\\0_system\\00_font\\kokoro\\font_kokoro0300", 49},
    {"archive\\kokoro_0301_jpn", "UI\\3_mg\\32_kokoro\\kokoro_image0301_KW2", "msg\\kokoro_0301_jpn",
     "UI\\0_system\\00_font\\kokoro\\font_kokoro0301", 53},
    {"archive\\kokoro_0400_jpn", "UI\\3_mg\\32_kokoro\\kokoro_image0400_KW2", "msg\\kokoro_0400_jpn",
     "UI\\0_system\\00_font\\kokoro\\font_kokoro0400", 57},
    {"", "", "", "", 0},
};

// A picture row: its pieces as (id, name, message) in order, each linked to
// the next.
struct PieceSrc {
  s32 id;
  const char* name;
  s32 msg;
};
template <u32 N>
constexpr KOKORO_IMAGE image(u32 scope, const char* name, const PieceSrc (&p)[N]) {
  // A piece doesn't store its own id: the first id goes into firstPiece and a later one into the
  // link of the piece before it. Ids 10 and 11 give firstPiece 10, then links 11 and -1. A row
  // must not list more than PIECE_NUM pieces, since the loop copies no further.
  KOKORO_IMAGE out{scope, name, N ? p[0].id : -1, {}};
  for (u32 i = 0; i < PIECE_NUM; ++i)
    out.pieces[i] = i < N ? KOKORO_PIECE{p[i].name, p[i].msg, i + 1 < N ? p[i + 1].id : -1} : KOKORO_PIECE{nullptr, -1, -1};
  return out;
}
// Needed because C++ has no empty array to pass to image.
constexpr KOKORO_IMAGE noPieces(u32 scope, const char* name) {
  KOKORO_IMAGE out{scope, name, -1, {}};
  for (KOKORO_PIECE& p : out.pieces) p = {nullptr, -1, -1};
  return out;
}
using P = PieceSrc[];

// getScopeImage counts a scope's rows to find a picture, so they must stay in picture order, and a
// picture without pieces still needs its row: without image2 of scope 4, number 2 would find
// image3. Piece ids are ten times the picture number plus the place in the row, so 32 is the third
// piece of image3.
constexpr KOKORO_IMAGE kUsedImages[] = {
    image(1, "image0", P{{0, "A", 50}}),
    image(1, "image1", P{{10, "B", 51}, {11, "C", 52}}),
    image(1, "image2", P{{20, "D", 53}, {21, "E", 54}, {22, "F", 55}}),
    image(1, "image3", P{{30, "G", 56}}),
    image(1, "image4", P{{40, "H", 57}, {41, "I", 58}}),
    image(2, "image0", P{{0, "A", 59}, {1, "B", 60}}),
    image(2, "image1", P{{10, "C", 61}, {11, "D", 62}}),
    image(2, "image2", P{{20, "E", 63}, {21, "F", 64}, {22, "G", 65}, {23, "H", 66}}),
    image(2, "image3", P{{30, "I", 67}, {31, "J", 68}, {32, "K", 69}, {33, "L", 70}, {34, "M", 71}, {35, "N", 72}}),
    image(3, "image0", P{{0, "A", 73}, {1, "B", 74}, {2, "C", 75}}),
    image(3, "image1", P{{10, "D", 76}}),
    image(3, "image2", P{{20, "E", 77}, {21, "F", 78}, {22, "G", 79}}),
    image(3, "image3", P{{30, "H", 80}}),
    image(4, "image0", P{{0, "A", 81}, {1, "B", 82}, {2, "C", 83}, {3, "D", 84}, {4, "E", 85}}),
    image(4, "image1", P{{10, "F", 86}, {11, "G", 87}, {12, "H", 88}, {13, "I", 89}}),
    noPieces(4, "image2"),
    image(4, "image3", P{{30, "L", 90}}),
    image(4, "image4", P{{40, "M", 91}, {41, "N", 92}}),
    image(4, "image5", P{{50, "Q", 93}, {51, "R", 94}, {52, "S", 95}}),
};
constexpr u32 kUsedImageNum = sizeof(kUsedImages) / sizeof(kUsedImages[0]);
static_assert(kUsedImageNum == 19);

// Answers for the rows from 19 up to IMAGE_NUM. Its scope 0 keeps it out of getScopeImage, which
// refuses scope 0.
constexpr KOKORO_IMAGE kEmptyImage = noPieces(0, nullptr);

}  // namespace

const KOKORO_SCOPE* getScope(s32 scope) { return scope >= 0 && u32(scope) < SCOPE_NUM ? &kScopes[scope] : nullptr; }

const KOKORO_TESTIMONY* getTestimony(s32 scope, s32 testimony) {
  const KOKORO_SCOPE* s = getScope(scope);
  if (!s || testimony < 0 || u32(testimony) >= s->testimonyCount) return nullptr;
  return &s->testimonies[testimony];
}

const KOKORO_STATEMENT* getStatement(s32 scope, s32 testimony, s32 statement) {
  const KOKORO_TESTIMONY* t = getTestimony(scope, testimony);
  if (!t || statement < 0 || u32(statement) >= t->statementCount) return nullptr;
  return &t->statements[statement];
}

const KOKORO_FILE* getFile(s32 scope) { return scope >= 0 && u32(scope) < FILE_NUM ? &kFiles[scope] : nullptr; }

const KOKORO_IMAGE* getImage(s32 row) {
  if (row < 0 || u32(row) >= IMAGE_NUM) return nullptr;
  return u32(row) < kUsedImageNum ? &kUsedImages[row] : &kEmptyImage;
}

const KOKORO_IMAGE* getScopeImage(s32 scope, s32 imageNo) {
  if (scope <= 0 || imageNo < 0) return nullptr;
  s32 n = 0;
  for (u32 i = 0; i < IMAGE_NUM; ++i) {
    const KOKORO_IMAGE* image = getImage(s32(i));
    // The count goes up only on rows of the wanted scope. For scope 2, number 1, five rows of
    // scope 1 are passed over, image0 is met at n = 0 and image1 is returned.
    if (image->scope == u32(scope) && n++ == imageNo) return image;
  }
  return nullptr;
}

s32 getPieceId(const KOKORO_IMAGE& image, u32 index) {
  if (index >= PIECE_NUM) return -1;
  // For image1 of scope 1, index 0 gives 10, index 1 gives 11 from the first piece's link, and
  // index 2 gives the closing -1.
  return index == 0 ? image.firstPiece : image.pieces[index - 1].next;
}

bool isRead(s32 scope, s32 msgNo) {
  const s32 skip = nScriptScenario::getSkipMode();
  // The skip mode comes before the range checks, so mode 2 answers true even for message -1.
  if (skip == 1) return false;
  if (skip == 2) return true;
  const sAppFlag* flags = sAppFlag::get();
  if (!flags || scope < 0 || u32(scope) >= sAppFlag::KOKORO_READ_NUM || msgNo < 0 || u32(msgNo) >= READ_BIT_NUM)
    return false;
  return flags->mKokoroReadFlag[scope].is(u32(msgNo));
}

// The skip mode plays no part here, so marks are still stored while isRead answers from the mode
// alone.
void setRead(s32 scope, s32 msgNo) {
  sAppFlag* flags = sAppFlag::get();
  if (!flags || scope < 0 || u32(scope) >= sAppFlag::KOKORO_READ_NUM || msgNo < 0 || u32(msgNo) >= READ_BIT_NUM) return;
  flags->mKokoroReadFlag[scope].on(u32(msgNo));
}

}  // namespace nKokoroScopeTable
