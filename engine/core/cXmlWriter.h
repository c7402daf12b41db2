#pragma once
// A streaming XML writer: start tags, attributes and end tags with tab
// indentation and CR LF line ends, escaping names and values. With an output
// encoding it converts Shift-JIS to UTF-8 (1) or UTF-8 to Shift-JIS (2) as it
// flushes, and never cuts a multi-byte character between two flushes.
#include "engine/core/KxCharCode.h"
#include "engine/core/KxStream.h"

class cXmlWriter {
 public:
  enum : u32 {
    OUTPUT_AS_IT_IS = 0,
    OUTPUT_SJIS_TO_UTF8 = 1,
    OUTPUT_UTF8_TO_SJIS = 2,
  };
  static constexpr u32 DEPTH_MAX = 512;
  static constexpr u32 BUFFER_SIZE = 4096;
  static constexpr u32 FLUSH_AT = 3500;

  cXmlWriter(KxStream* stream, u32 encoding);
  // Flushes.
  virtual ~cXmlWriter();
  cXmlWriter(const cXmlWriter&) = delete;
  cXmlWriter& operator=(const cXmlWriter&) = delete;
  virtual void flushStream();       // slot 2
  virtual u32 reserved() { return 0; }  // slot 3

  void writeDeclaration();
  void writeProcessingInstruction(const char* target, const char* text);
  // The name is kept by pointer: it must live until its element ends. False
  // (and nothing written until the matching end) beyond 512 levels.
  bool startElement(const char* name);
  void addAttribute(const char* name, const char* value);
  void endElement();
  void finish();
  // Writes the buffered bytes to the stream, converted.
  void flush();

  u32 getDepth() const { return mDepth; }
  bool isFailed() const { return mFailed; }

 private:
  struct Element {
    const char* name;
    u8 startTagOpen;
    u8 spare;
    u16 children;
  };

  void put(u8 b);
  void putText(const char* text);  // unescaped
  void putEscaped(const char* text);
  void putTabs(u32 count);
  void afterByte() {
    if (mLength >= s32(FLUSH_AT)) flush();
  }

  KxStream* mpStream;
  Element mStack[DEPTH_MAX];
  u32 mDepth;
  u8 mBuffer[BUFFER_SIZE];
  s32 mLength;
  u32 mEncoding;
  u32 mRefused;  // elements started beyond the depth limit, still open
  bool mFailed;
  cCharCodeScanner mScanner;
};
