/*
 * Parses XML from a stream one byte at a time and reports what it finds to a cXmlHandler. run()
 * reads blocks and feeds step(), a state machine that keeps its whole position in members, so a
 * tag may be split between two blocks. Names, values and text collect in one growing token buffer,
 * with attributes noted as offsets until startTag() turns them into pointers. That buffer is used
 * again for the next markup or text, so a handler must copy any string it wants to keep after a
 * callback.
 */
#include "engine/core/cXmlReader.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxCharCode.h"
#include "engine/core/KxMemoryRoot.h"

// A missing attribute and an empty one both give "", never null; hasAttribute() tells them apart.
// With duplicates the first one wins.
const char* cXmlHandler::getAttribute(const char* name, const Attribute* list, u32 count) {
  for (u32 i = 0; i < count; ++i)
    if (list[i].name && !std::strcmp(list[i].name, name)) return list[i].value ? list[i].value : "";
  return "";
}

bool cXmlHandler::hasAttribute(const char* name, const Attribute* list, u32 count) {
  for (u32 i = 0; i < count; ++i)
    if (list[i].name && !std::strcmp(list[i].name, name)) return true;
  return false;
}

namespace {

// Gives null when there is no temporary allocator or the size is 0, so callers have one failure to
// test.
void* allocTemporary(u64 size) {
  KxAllocator* a = kxGetTemporaryAllocator();
  return a && size ? a->allocate(size, 16) : nullptr;
}

// Accepts null, which lets the destructor run after run() got just part of its buffers.
void freeTemporary(void* p) {
  if (KxAllocator* a = kxGetTemporaryAllocator(); a && p) a->free(p);
}

// Every byte up to and including the space counts as blank, control bytes and zero too.
inline bool isSpace(u8 b) { return b < 0x21; }
inline bool isDigit(u8 b) { return b >= '0' && b <= '9'; }
inline s32 hexValue(u8 b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

enum State : u8 {
  START,
  BOM,             // skipping a byte-order mark up to '<'
  SEEK_LT,         // between markup, outside text
  TAG_OPEN,        // after '<'
  ELEMENT_NAME,
  BETWEEN_ATTRIBUTES,
  ATTRIBUTE_NAME,
  ATTRIBUTE_GAP,   // up to the opening double quote
  ATTRIBUTE_VALUE,
  AFTER_VALUE,
  REFERENCE,       // after '&'
  REFERENCE_A,     // after "&a"
  REFERENCE_SKIP,  // up to ';'
  REFERENCE_NUMBER,
  REFERENCE_DECIMAL,
  REFERENCE_HEX,
  EMPTY_ELEMENT,   // after '/', expecting '>'
  END_TAG_START,
  END_TAG_NAME,
  TEXT,
  PI_START,        // after "<?"
  DECLARATION,
  DECLARATION_QUOTE,
  PI_TARGET,
  PI_DATA,
  PI_SKIP,         // up to '>'
  BANG,            // after "<!"
  COMMENT_OPEN,    // the second hyphen
  COMMENT,
  COMMENT_HYPHEN,
  SKIP_TO_GT,      // comment end or declaration
};

class Parser {
 public:
  Parser(KxStream* stream, u32 encoding, cXmlHandler* handler)
      : mpStream(stream), mEncoding(encoding), mpHandler(handler) {}
  // The converted strings go first, because finding them needs the attribute and record arrays
  // freed below.
  ~Parser() {
    releaseConverted();
    freeTemporary(mpRead);
    freeTemporary(mpToken);
    freeTemporary(mpAttribute);
    freeTemporary(mpRecord);
  }

  bool run();

 private:
  // Offsets into the token buffer, not pointers: growToken() moves the buffer while a tag is still
  // being read.
  struct Record {
    u32 name, value;
    u16 flags;
  };
  // The two CONVERTED flags mark strings with an allocation of their own, which releaseConverted()
  // must free; the others point into the token buffer.
  enum : u16 {
    NAME_SET = 1,
    VALUE_SET = 2,
    NAME_CONVERTED = 4,
    VALUE_CONVERTED = 8,
  };

  bool step(u8 b);
  bool fail() {
    mpHandler->error("Unknown error.");
    return false;
  }
  // Grows one byte early, at length 4095 of 4096, so the position just after the token is inside
  // the buffer. flushText() relies on this when it puts a terminator there.
  bool append(u8 b) {
    if (mTokenLength + 1 >= mTokenCapacity && !growToken()) return false;
    mpToken[mTokenLength++] = char(b);
    return true;
  }
  bool terminate() { return append(0); }
  bool growToken();
  bool beginElement();
  bool beginAttribute(u8 b);
  bool startTag();
  void flushText(bool all);
  void convert(const char** text, u16* flags, u16 convertedFlag);
  void releaseConverted();

  KxStream* mpStream;
  u32 mEncoding;
  cXmlHandler* mpHandler;

  u8* mpRead = nullptr;
  char* mpToken = nullptr;
  u32 mTokenLength = 0;
  u32 mTokenCapacity = 0;
  cXmlHandler::Attribute* mpAttribute = nullptr;
  Record* mpRecord = nullptr;
  u32 mAttributeCount = 0;

  State mState = START;
  u32 mDepth = 0;
  u32 mTarget = 0;  // offset of a processing instruction's target
  u32 mData = 0;    // and of its data
  u32 mNumber = 0;
  u32 mDigits = 0;
  bool mLeadingZero = false;
};

bool Parser::growToken() {
  // Starts at 4096 and doubles. 0x40000000 bytes is the last size allowed; the next doubling is
  // refused and the parse fails.
  const u64 capacity = mTokenCapacity ? u64(mTokenCapacity) * 2 : 4096;
  if (capacity > 0x40000000u) return false;
  char* bigger = static_cast<char*>(allocTemporary(capacity));
  if (!bigger) return false;
  if (mpToken) {
    std::memcpy(bigger, mpToken, mTokenLength);
    freeTemporary(mpToken);
  }
  mpToken = bigger;
  mTokenCapacity = u32(capacity);
  return true;
}

void Parser::releaseConverted() {
  for (u32 i = 0; i < mAttributeCount; ++i) {
    if (mpRecord[i].flags & NAME_CONVERTED) freeTemporary(const_cast<char*>(mpAttribute[i].name));
    if (mpRecord[i].flags & VALUE_CONVERTED) freeTemporary(const_cast<char*>(mpAttribute[i].value));
    mpRecord[i].flags = 0;
  }
  mAttributeCount = 0;
}

// The element name therefore starts at offset 0, which is why startTag() and the empty-element
// case pass mpToken itself as the name.
bool Parser::beginElement() {
  releaseConverted();  // the previous element's attributes end here
  mTokenLength = 0;
  return true;
}

// The name's offset is noted before its first byte is appended. The attribute is not counted yet;
// that happens when its value closes.
bool Parser::beginAttribute(u8 b) {
  if (mAttributeCount >= cXmlReader::ATTRIBUTE_MAX) return false;  // refused, not cut
  mpRecord[mAttributeCount] = {mTokenLength, 0, NAME_SET};
  mState = ATTRIBUTE_NAME;
  return append(b);
}

// Replaces the string with a converted copy when the detected encoding is the opposite of the one
// asked for. On any early return the caller's pointer and flags are unchanged, so the string is
// still handed on as it stood.
void Parser::convert(const char** text, u16* flags, u16 convertedFlag) {
  if (isAsciiText(*text, -1)) return;
  const s32 kind = detectCharCode(*text, -1);
  s32 (*convert)(const char*, s32, char*, s32) = nullptr;
  if (mEncoding == cXmlReader::ATTRIBUTES_TO_UTF8 && kind == KX_CHARCODE_SJIS) convert = &sjisToUtf8;
  if (mEncoding == cXmlReader::ATTRIBUTES_TO_SJIS && (kind == KX_CHARCODE_UTF8 || kind == KX_CHARCODE_UTF8_BOM))
    convert = &utf8ToSjis;
  if (!convert) return;
  // The first call measures and the second fills; a length of -1 stands for terminated text.
  const s32 needed = convert(*text, -1, nullptr, 0);
  if (needed <= 0) return;
  char* copy = static_cast<char*>(allocTemporary(u64(needed)));
  if (!copy) return;
  if (convert(*text, -1, copy, needed) < 0) {
    freeTemporary(copy);  // a failed conversion leaves the text as it was
    return;
  }
  *text = copy;
  *flags |= convertedFlag;
}

// Pointers are made here because the tag is complete and the buffer will not move before the
// handler has seen them.
bool Parser::startTag() {
  for (u32 i = 0; i < mAttributeCount; ++i) {
    Record& r = mpRecord[i];
    mpAttribute[i] = {mpToken + r.name, (r.flags & VALUE_SET) ? mpToken + r.value : ""};
    if (mEncoding != cXmlReader::ATTRIBUTES_AS_THEY_ARE) {
      convert(&mpAttribute[i].name, &r.flags, NAME_CONVERTED);
      convert(&mpAttribute[i].value, &r.flags, VALUE_CONVERTED);
    }
  }
  mpHandler->startElement(mpToken, mpAttribute, mAttributeCount);
  return true;
}

// Hands the collected text on: all of it, or (when it grew too long) up to its
// last blank, keeping what follows for the next piece.
void Parser::flushText(bool all) {
  u32 length = mTokenLength;
  u32 keepFrom = mTokenLength;
  if (!all) {
    // Walks back to just after the last blank. For "ab cd" it stops at 3, so "ab" is handed on and
    // "cd" is kept.
    u32 blank = mTokenLength;
    while (blank > 0 && mpToken[blank - 1] != ' ') --blank;
    if (blank > 0) {
      length = blank - 1;  // the blank itself is dropped
      keepFrom = blank;
    } else {
      length = keepFrom = cXmlReader::TEXT_PIECE_MAX;  // no blank: cut, losing nothing
    }
  }
  // A single blank, such as the indentation between two tags collapses to, is not reported.
  if (length > 0 && !(length == 1 && mpToken[0] == ' ')) {
    // After a cut this byte belongs to the kept text, so it is put back once the handler has seen
    // the terminated piece.
    const char saved = mpToken[length];
    mpToken[length] = '\0';
    mpHandler->characters(mpToken, length);
    mpToken[length] = saved;
  }
  // The two ranges can overlap, which memcpy does not allow.
  std::memmove(mpToken, mpToken + keepFrom, mTokenLength - keepFrom);
  mTokenLength -= keepFrom;
}

// Takes one byte and moves the state on. False means malformed input or a buffer that could not
// grow, and ends the parse.
bool Parser::step(u8 b) {
  switch (mState) {
    case START:
      // The first byte must be '<' or the first byte of a byte-order mark; even a leading blank is
      // refused.
      if (b == '<') mState = TAG_OPEN;
      else if (b == 0xEF || b == 0xFE || b == 0xFF) mState = BOM;
      else return false;
      return true;
    case BOM:
    case SEEK_LT:
      if (b == '<') mState = TAG_OPEN;
      return true;

    case TAG_OPEN:
      if (b == '!') mState = BANG;
      else if (b == '/') mState = END_TAG_START;
      else if (b == '?') mState = PI_START;
      else if (!isSpace(b)) {
        beginElement();
        mState = ELEMENT_NAME;
        return append(b);
      }
      return true;
    case ELEMENT_NAME:
      if (b == '>' || b == '/' || isSpace(b)) {
        if (!terminate()) return false;
        if (b == '>') {
          startTag();
          ++mDepth;
          // The start tag's strings are given up here: the element's text overwrites them from
          // offset 0.
          mTokenLength = 0;
          mState = TEXT;
        } else {
          mState = b == '/' ? EMPTY_ELEMENT : BETWEEN_ATTRIBUTES;
        }
        return true;
      }
      return append(b);
    case BETWEEN_ATTRIBUTES:
    // Sharing the cases means that no blank is required between a closing quote and the next
    // attribute name.
    case AFTER_VALUE:
      if (b == '>') {
        startTag();
        ++mDepth;
        mTokenLength = 0;
        mState = TEXT;
      } else if (b == '/') {
        mState = EMPTY_ELEMENT;
      } else if (isSpace(b)) {
        mState = BETWEEN_ATTRIBUTES;
      } else {
        return beginAttribute(b);
      }
      return true;
    case ATTRIBUTE_NAME:
      if (b == '=' || isSpace(b)) {
        mState = ATTRIBUTE_GAP;
        return terminate();
      }
      return append(b);
    case ATTRIBUTE_GAP:  // only double quotes open a value
      if (b == '"') {
        mpRecord[mAttributeCount].value = mTokenLength;
        mpRecord[mAttributeCount].flags |= VALUE_SET;
        mState = ATTRIBUTE_VALUE;
      }
      return true;
    case ATTRIBUTE_VALUE:
      if (b == '"') {
        // Counted once the value is complete, so startTag() and releaseConverted() see finished
        // records alone.
        ++mAttributeCount;
        mState = AFTER_VALUE;
        return terminate();
      }
      if (b == '&') {
        mState = REFERENCE;
        return true;
      }
      return append(b);

    case REFERENCE:
      // The state is set first and overridden where more bytes matter. One letter settles the
      // character, and the rest up to ';' is skipped.
      mState = REFERENCE_SKIP;
      if (b == 'g') return append('>');
      if (b == 'l') return append('<');
      if (b == 'q') return append('"');
      if (b == 'a') {
        mState = REFERENCE_A;
        return true;
      }
      if (b == '#') {
        mState = REFERENCE_NUMBER;
        return true;
      }
      return false;
    case REFERENCE_A:
      mState = REFERENCE_SKIP;
      if (b == 'm') return append('&');
      if (b == 'p') return append('\'');
      return false;
    case REFERENCE_SKIP:
      if (b == ';') mState = ATTRIBUTE_VALUE;
      return true;
    case REFERENCE_NUMBER:
      mNumber = mDigits = 0;
      if (b == 'x' || b == 'X') {
        mState = REFERENCE_HEX;
        return true;
      }
      if (!isDigit(b)) return false;
      mNumber = u32(b - '0');
      mDigits = 1;
      mLeadingZero = b == '0';
      mState = REFERENCE_DECIMAL;
      return true;
    case REFERENCE_DECIMAL:
      if (b == ';') {
        mState = ATTRIBUTE_VALUE;
        // Up to three digits make one byte: 65 gives 'A', and 300 wraps to 44.
        return append(u8(mNumber % 256));
      }
      if ((b == 'x' || b == 'X') && mDigits == 1 && mLeadingZero) {  // "&#0x"
        mNumber = mDigits = 0;
        mState = REFERENCE_HEX;
        return true;
      }
      // A fourth digit fails, which keeps the number at 999 or less.
      if (!isDigit(b) || ++mDigits > 3) return false;
      mNumber = mNumber * 10 + u32(b - '0');
      return true;
    case REFERENCE_HEX:
      if (b == ';') {
        if (mDigits == 0) return false;
        mState = ATTRIBUTE_VALUE;
        return append(u8(mNumber));
      }
      // At most two digits, so the value fits a byte: "41" gives 4 * 16 + 1 = 65.
      if (hexValue(b) < 0 || ++mDigits > 2) return false;
      mNumber = mNumber * 16 + u32(hexValue(b));
      return true;

    case EMPTY_ELEMENT:
      if (b != '>') return false;
      // An empty element gets both calls in a row and leaves the depth alone. The name at offset 0
      // is still intact for the second.
      startTag();
      mpHandler->endElement(mpToken);
      mState = SEEK_LT;
      return true;
    case END_TAG_START:
      if (isSpace(b)) return true;
      // The buffer is cleared once, on the first byte that is not blank, and that same byte is
      // then handled as part of the name.
      mTokenLength = 0;
      mState = END_TAG_NAME;
      [[fallthrough]];
    case END_TAG_NAME:
      if (b == '>') {
        if (!terminate()) return false;
        mpHandler->endElement(mpToken);
        if (mDepth > 0) --mDepth;
        // Text is collected straight after a start tag; what follows an end tag is skipped up to
        // the next '<'.
        mState = SEEK_LT;
        return true;
      }
      return isSpace(b) || append(b);

    case TEXT:
      if (b == '<') {
        flushText(true);
        mState = TAG_OPEN;
        return true;
      }
      if (isSpace(b)) {
        // A run of blanks becomes one space, so a line break with indentation between two words
        // reads as a single space.
        if (mTokenLength > 0 && mpToken[mTokenLength - 1] == ' ') return true;
        b = ' ';
      }
      if (!append(b)) return false;
      if (mTokenLength > cXmlReader::TEXT_PIECE_MAX) flushText(false);
      return true;

    case PI_START:
      mTokenLength = 0;
      // The first letter alone decides: a target that starts with 'x' is taken as the XML
      // declaration.
      if (b == 'x') {
        mState = DECLARATION;
        return append(b);
      }
      mTarget = 0;
      mState = PI_TARGET;
      [[fallthrough]];
    case PI_TARGET:
      if (isSpace(b) || b == '?') {
        if (!terminate()) return false;
        // The data starts after the target's terminator, so both strings sit in the buffer
        // together. When '?' follows the target at once, a second terminator makes the data empty.
        mData = mTokenLength;
        if (b == '?') {
          if (!terminate()) return false;
          mpHandler->processingInstruction(mpToken + mTarget, mpToken + mData);
          mState = PI_SKIP;
        } else {
          mState = PI_DATA;
        }
        return true;
      }
      return append(b);
    case PI_DATA:
      if (b == '?') {
        if (!terminate()) return false;
        mpHandler->processingInstruction(mpToken + mTarget, mpToken + mData);
        mState = PI_SKIP;
        return true;
      }
      return append(b);
    case PI_SKIP:
      if (b == '>') mState = SEEK_LT;
      return true;
    case DECLARATION:
      if (b == '>') {
        // The closing '?' has already been collected, so it is taken off before the text is handed
        // on.
        if (mTokenLength > 0 && mpToken[mTokenLength - 1] == '?') --mTokenLength;
        if (!terminate()) return false;
        mpHandler->xmlDeclaration(mpToken);
        mState = SEEK_LT;
        return true;
      }
      if (b == '"') mState = DECLARATION_QUOTE;  // a '>' inside a value does not end it
      return append(b);
    case DECLARATION_QUOTE:
      if (b == '"') mState = DECLARATION;
      return append(b);

    case BANG:
      // Anything after "<!" that does not begin with a hyphen is skipped up to the next '>'.
      mState = b == '-' ? COMMENT_OPEN : SKIP_TO_GT;
      return true;
    case COMMENT_OPEN:
      mState = COMMENT;
      return true;
    case COMMENT:
      if (b == '-') mState = COMMENT_HYPHEN;
      return true;
    case COMMENT_HYPHEN:
      mState = b == '-' ? SKIP_TO_GT : COMMENT;
      return true;
    case SKIP_TO_GT:
      if (b == '>') mState = SEEK_LT;
      return true;
  }
  return false;
}

// Sets up the buffers, feeds the stream through step() and judges the end state. Buffers are
// released by the destructor, whichever way this returns.
bool Parser::run() {
  mpRead = static_cast<u8*>(allocTemporary(4096));
  mpAttribute = static_cast<cXmlHandler::Attribute*>(allocTemporary(sizeof(cXmlHandler::Attribute) *
                                                                    cXmlReader::ATTRIBUTE_MAX));
  mpRecord = static_cast<Record*>(allocTemporary(sizeof(Record) * cXmlReader::ATTRIBUTE_MAX));
  if (!mpRead || !mpAttribute || !mpRecord || !growToken()) return fail();
  for (;;) {
    // A missing stream reads as an empty one.
    const u32 n = mpStream ? mpStream->read(mpRead, 4096) : 0;
    if (n == 0) break;
    for (u32 i = 0; i < n; ++i) {
      // The handler is asked before each byte, so an error it raises in a callback stops the parse
      // before the next byte is looked at.
      if (mpHandler->hasError() || !step(mpRead[i])) return fail();
    }
  }
  // Catches an error raised on the very last byte, which the loop had no further turn to notice.
  if (mpHandler->hasError()) return fail();
  // Ending inside markup or an open element is a cut-off document.
  if (mDepth > 0 || (mState != START && mState != BOM && mState != SEEK_LT)) return fail();
  mpHandler->endDocument();
  // Asked once more because endDocument() may itself raise an error.
  return !mpHandler->hasError();
}

}  // namespace

bool cXmlReader::parse(cXmlHandler* handler) {
  if (!handler) return false;
  Parser parser(mpStream, mEncoding, handler);
  return parser.run();
}
