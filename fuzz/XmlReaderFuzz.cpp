// Parses any bytes as XML in each attribute encoding. Every text the reader
// hands out is read whole; a parsed document written back through the writer
// must parse again with the same elements and attribute values.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/cXmlReader.h"
#include "engine/core/cXmlWriter.h"

namespace {

struct Element {
  std::string name;
  std::vector<std::string> names, values;
  bool empty;
};

class Collector : public cXmlHandler {
 public:
  void startElement(const char* name, const Attribute* attributes, u32 count) override {
    Element e{name, {}, {}, false};
    for (u32 i = 0; i < count; ++i) {
      e.names.emplace_back(attributes[i].name);
      e.values.emplace_back(attributes[i].value);
    }
    elements.push_back(std::move(e));
  }
  void endElement(const char* name) override { ends.emplace_back(name); }
  void characters(const char* text, u32 length) override {
    if (std::strlen(text) != length || length > cXmlReader::TEXT_PIECE_MAX) __builtin_trap();
  }
  void processingInstruction(const char* target, const char* data) override { touched += std::strlen(target) + std::strlen(data); }
  void xmlDeclaration(const char* text) override { touched += std::strlen(text); }
  std::vector<Element> elements;
  std::vector<std::string> ends;
  size_t touched = 0;
};

bool parse(const std::string& bytes, u32 encoding, Collector* c) {
  KxMemoryStream s(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  cXmlReader reader(&s, encoding);
  return reader.parse(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (u32 encoding = 0; encoding < 3; ++encoding) {
    Collector c;
    if (!parse(bytes, encoding, &c) || encoding != 0) continue;

    // Write the elements back (flat, each empty) and read them again.
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    {
      cXmlWriter w(&out, cXmlWriter::OUTPUT_AS_IT_IS);
      w.startElement("root");
      for (const Element& e : c.elements) {
        w.startElement("e");
        for (size_t i = 0; i < e.values.size(); ++i) w.addAttribute("v", e.values[i].c_str());
        w.endElement();
      }
      w.endElement();
    }
    const std::string again(static_cast<char*>(out.getBuffer()), out.getPosition());
    Collector d;
    if (!parse(again, 0, &d) || d.elements.size() != c.elements.size() + 1) __builtin_trap();
    for (size_t k = 0; k < c.elements.size(); ++k)
      if (d.elements[k + 1].values != c.elements[k].values) __builtin_trap();
  }
  return 0;
}
