/*
 * Builds XML as bytes in mBuffer and hands them to the stream in chunks, converting each chunk
 * between Shift-JIS and UTF-8 if asked. Names and values pass through putEscaped, and markup
 * through put, which flushes once FLUSH_AT is reached. startElement leaves its tag open so that
 * attributes can follow; the next child or the matching endElement closes it. mStack holds the
 * open elements, and mFailed stays set after a refused element or failed write.
 */
#include "engine/core/cXmlWriter.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"

cXmlWriter::cXmlWriter(KxStream* stream, u32 encoding)
    : mpStream(stream), mStack(), mDepth(0), mBuffer(), mLength(0), mEncoding(encoding), mRefused(0),
      mFailed(false) {}

// Pending bytes go out here, so the stream must outlive the writer.
cXmlWriter::~cXmlWriter() { flush(); }

void cXmlWriter::flushStream() {
  if (mpStream) mpStream->flush();
}

void cXmlWriter::put(u8 b) {
  mBuffer[mLength++] = b;
  afterByte();
}

void cXmlWriter::putText(const char* text) {
  for (; text && *text; ++text) put(u8(*text));
}

void cXmlWriter::putTabs(u32 count) {
  for (u32 i = 0; i < count; ++i) put('\t');
}

void cXmlWriter::putEscaped(const char* text) {
  if (!text) return;
  if (mEncoding != OUTPUT_AS_IT_IS) mScanner.setCharCode(text);
  for (u32 i = 0; text[i]; ++i) {
    const u8 b = u8(text[i]);
    if (mEncoding != OUTPUT_AS_IT_IS) {
      // Taken before feed(), which moves the scanner on to this byte.
      const bool insideCharacter = !mScanner.isComplete();
      mScanner.feed(text, i);
      if (insideCharacter) {  // the bytes after the first go as they are
        put(b);
        continue;
      }
      if (mScanner.isLeadByte()) {
        // The whole character goes into one flush.
        if (mLength + 1 + mScanner.getRemaining() >= s32(FLUSH_AT)) flush();
        put(b);
        continue;
      }
    }
    const char* entity = nullptr;
    switch (b) {
      case '"': entity = "&quot;"; break;
      case '&': entity = "&amp;"; break;
      case '\'': entity = "&apos;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      default: break;
    }
    char reference[8];
    if (!entity && b >= 0x01 && b <= 0x1F) {
      static const char* digits = "0123456789abcdef";
      char* p = reference;
      *p++ = '&';
      *p++ = '#';
      *p++ = 'x';
      // One digit below 0x10: a line feed gives "&#xa;", while 0x1F gives "&#x1f;", which fills
      // seven of the eight bytes with its terminator.
      if (b >= 0x10) *p++ = digits[b >> 4];
      *p++ = digits[b & 15];
      *p++ = ';';
      *p = '\0';
      entity = reference;
    }
    if (entity) {
      // An escape is never split by a flush.
      for (const char* e = entity; *e; ++e) mBuffer[mLength++] = u8(*e);
      // The check can wait: an escape has at most six bytes, so starting from 3499 it ends at
      // 3505, well inside the 4096-byte buffer.
      afterByte();
    } else {
      put(b);
    }
  }
}

void cXmlWriter::flush() {
  if (mLength <= 0) return;
  // The raw bytes go out unless a conversion below succeeds completely.
  const u8* out = mBuffer;
  s32 length = mLength;
  char* scratch = nullptr;
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  if (mEncoding != OUTPUT_AS_IT_IS && a) {
    const char* text = reinterpret_cast<const char*>(mBuffer);
    const s32 kind = detectCharCode(text, mLength);
    s32 (*convert)(const char*, s32, char*, s32) = nullptr;
    s32 size = 0;
    if (mEncoding == OUTPUT_SJIS_TO_UTF8 && kind == KX_CHARCODE_SJIS) {
      convert = &sjisToUtf8;
      size = 24577;
    } else if (mEncoding == OUTPUT_UTF8_TO_SJIS && (kind == KX_CHARCODE_UTF8 || kind == KX_CHARCODE_UTF8_BOM)) {
      convert = &utf8ToSjis;
      size = 4097;
    }
    if (convert && (scratch = static_cast<char*>(a->allocate(u64(size), 16)))) {
      const s32 r = convert(text, mLength, scratch, size);
      if (r > 0 && r < size) {  // whole: never a conversion cut part-way
        out = reinterpret_cast<const u8*>(scratch);
        // The converter's count includes the terminator, which is not written.
        length = r - 1;
      }
    }
  }
  if (!mpStream || mpStream->write(out, u32(length)) != u32(length)) mFailed = true;
  if (scratch) a->free(scratch);
  mLength = 0;
}

void cXmlWriter::writeDeclaration() {
  mDepth = 0;
  mRefused = 0;
  // Drops bytes not yet flushed, so an earlier document needs finish() first.
  mLength = 0;
  writeProcessingInstruction("xml", "version=\"1.0\" encoding=\"utf-8\"");
}

void cXmlWriter::writeProcessingInstruction(const char* target, const char* text) {
  put('<');
  put('?');
  putEscaped(target);
  put(' ');
  // Unescaped, since the declaration's quotes must stay literal.
  putText(text);
  put('?');
  put('>');
  put('\r');
  put('\n');
}

bool cXmlWriter::startElement(const char* name) {
  if (mRefused || mDepth >= DEPTH_MAX) {
    // Counted so that the matching endElement calls cancel out and leave mStack untouched.
    ++mRefused;
    mFailed = true;
    return false;
  }
  if (mDepth > 0) {
    Element& parent = mStack[mDepth - 1];
    if (parent.startTagOpen) {
      put('>');
      put('\r');
      put('\n');
      parent.startTagOpen = 0;
    }
    // Stops at 0xffff because a wrap to zero would make endElement treat the parent as empty.
    if (parent.children < 0xffff) ++parent.children;
  }
  putTabs(mDepth);
  put('<');
  putEscaped(name);
  mStack[mDepth++] = {name, 1, 0, 0};
  return true;
}

void cXmlWriter::addAttribute(const char* name, const char* value) {
  if (mRefused) return;
  put(' ');
  putEscaped(name);
  put('=');
  put('"');
  putEscaped(value);
  put('"');
}

void cXmlWriter::endElement() {
  if (mRefused) {
    --mRefused;
    return;
  }
  if (mDepth == 0) return;
  const Element& e = mStack[mDepth - 1];
  if (e.children) {
    putTabs(mDepth - 1);
    put('<');
    put('/');
    putEscaped(e.name);
    put('>');
  } else {
    // Without children the start tag is still open, so this completes it as "<name/>".
    put('/');
    put('>');
  }
  put('\r');
  put('\n');
  --mDepth;
}

// Writes no end tags for elements still open, and leaves flushing the stream itself to
// flushStream.
void cXmlWriter::finish() {
  flush();
  mDepth = 0;
  mRefused = 0;
}
