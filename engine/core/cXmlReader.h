#pragma once
// A small event-driven XML reader for the subset the engine's writer makes,
// plus comments, processing instructions and declarations. It is not a
// general or validating parser. Input that ends inside markup or inside an
// open element is a failure: a truncated file never passes for a whole one.
#include "engine/core/KxStream.h"

class cXmlHandler {
 public:
  struct Attribute {
    const char* name;
    const char* value;
  };

  virtual ~cXmlHandler() {}
  virtual void endDocument() {}                                       // slot 2
  virtual void endElement(const char*) {}                             // slot 3
  virtual void characters(const char*, u32) {}                        // slot 4
  virtual void reserved() {}                                          // slot 5, never called
  virtual void processingInstruction(const char*, const char*) {}     // slot 6
  // The declaration's text from its "x" up to its end, terminated.
  virtual void xmlDeclaration(const char*) {}                         // slot 7
  virtual void startElement(const char*, const Attribute*, u32) {}    // slot 8
  virtual void error(const char*) { mError = true; }                  // slot 9

  bool hasError() const { return mError; }
  // The value of the first attribute with this exact name, or "".
  static const char* getAttribute(const char* name, const Attribute* list, u32 count);
  static bool hasAttribute(const char* name, const Attribute* list, u32 count);

 protected:
  bool mError = false;
};

class cXmlReader {
 public:
  enum : u32 {
    ATTRIBUTES_AS_THEY_ARE = 0,
    ATTRIBUTES_TO_UTF8 = 1,
    ATTRIBUTES_TO_SJIS = 2,
  };
  static constexpr u32 ATTRIBUTE_MAX = 512;
  static constexpr u32 TEXT_PIECE_MAX = 4094;

  cXmlReader(KxStream* stream, u32 attributeEncoding) : mpStream(stream), mEncoding(attributeEncoding) {}
  virtual ~cXmlReader() {}
  // True when the input ended normally (after endDocument); false on a
  // syntax error, a truncated document or the handler's error.
  virtual bool parse(cXmlHandler* handler);

 private:
  KxStream* mpStream;
  u32 mEncoding;
};
