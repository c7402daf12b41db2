/*
 * Drives the XML reader and writer directly, without the serializer on top. For reading, a stream
 * hands out bytes in small pieces and a recording handler turns each callback into a line of text,
 * so a whole parse can be compared as a list. For writing, a function fills a writer over a memory
 * stream and the finished bytes are returned. The last tests join the two by parsing what the
 * writer produced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxCharCode.h"
#include "engine/core/cXmlReader.h"
#include "engine/core/cXmlWriter.h"

namespace {

// Records every event as one line.
class Recorder : public cXmlHandler {
 public:
  void endDocument() override { events.push_back("end-document"); }
  void endElement(const char* name) override { events.push_back(std::string("end ") + name); }
  void characters(const char* text, u32 length) override {
    events.push_back("text [" + std::string(text, length) + "]");
    // The text must also end in a zero right after length characters, so a handler may use it as a
    // C string.
    EXPECT_EQ(std::string(text).size(), length);
  }
  void processingInstruction(const char* target, const char* data) override {
    events.push_back(std::string("pi ") + target + " [" + data + "]");
  }
  void xmlDeclaration(const char* text) override { events.push_back(std::string("decl [") + text + "]"); }
  void startElement(const char* name, const Attribute* attributes, u32 count) override {
    std::string e = std::string("start ") + name;
    for (u32 i = 0; i < count; ++i) e += std::string(" ") + attributes[i].name + "=" + attributes[i].value;
    events.push_back(e);
    // Raises an error from inside a callback, which is how a handler asks the reader to stop.
    if (failOn == name) error("stop");
  }
  // Errors raised by the handler and those reported by the reader both arrive here, so one list
  // shows them in their order.
  void error(const char* message) override {
    cXmlHandler::error(message);
    errors.push_back(message);
  }
  std::vector<std::string> events, errors;
  // No element in these tests has this name, so by default no callback raises an error.
  std::string failOn = "\x01";
};

// A stream over bytes that hands them out in pieces of a chosen size.
class PieceStream : public KxMemoryStream {
 public:
  // The stream reads from the caller's string without a copy of its own here, so the string must
  // outlive it.
  PieceStream(const std::string& bytes, u32 piece)
      : KxMemoryStream(const_cast<char*>(bytes.data()), u32(bytes.size()), READABLE), mPiece(piece) {}
  // A request for 4096 bytes with a piece of 3 gets 3 at most. The reader must take such a short
  // read as normal, not as the end of the input.
  u32 read(void* buffer, u32 size) override { return KxMemoryStream::read(buffer, size < mPiece ? size : mPiece); }

 private:
  u32 mPiece;
};

struct Parsed {
  bool ok;
  std::vector<std::string> events;
  std::vector<std::string> errors;
};

Parsed parse(const std::string& xml, u32 encoding = cXmlReader::ATTRIBUTES_AS_THEY_ARE, u32 piece = 4096,
             const std::string& failOn = "\x01") {
  const std::string bytes(xml);  // exactly these bytes on the heap
  PieceStream s(bytes, piece);
  Recorder r;
  r.failOn = failOn;
  cXmlReader reader(&s, encoding);
  const bool ok = reader.parse(&r);
  return {ok, r.events, r.errors};
}

using Events = std::vector<std::string>;

// The body is a plain function pointer, so a lambda passed here cannot capture; longer inputs are
// therefore held in static strings.
std::string written(void (*body)(cXmlWriter&), u32 encoding = cXmlWriter::OUTPUT_AS_IT_IS) {
  KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
  {
    // The writer lives in its own block because its output is complete only once it is destroyed
    // or finished. Reading the buffer earlier could miss text that it still holds.
    cXmlWriter w(&m, encoding);
    body(w);
  }
  return std::string(static_cast<char*>(m.getBuffer()), m.getPosition());
}

}  // namespace

TEST(cXmlReader, DocumentsAndTheirEvents) {
  // In the cases below, references are decoded in attribute values but not in text, where &amp;
  // stays as it is. Runs of blanks in text shrink to one, and text of blanks alone gives no event.
  // With k='v' m="w" the value of k starts at the first double quote, so it becomes w and m is
  // never seen. A '>' inside quotes does not end a declaration.
  struct Case {
    std::string xml;
    Events events;
  } cases[] = {
      {"", {"end-document"}},
      {"\xEF\xBB\xBF<a/>", {"start a", "end a", "end-document"}},
      {"<a k=\"x&lt;y&#65;&#x42;\"/>", {"start a k=x<yAB", "end a", "end-document"}},
      {"<a k=\"&gt;&quot;&amp;&apos;&#0x41;&#X4a;&#255;\"></a>", {"start a k=>\"&'AJ\xFF", "end a", "end-document"}},
      {"<a k=\"&gtxyz;v\"/>", {"start a k=>v", "end a", "end-document"}},  // only the first letters decide
      {"<a k='v' m=\"w\"/>", {"start a k=w", "end a", "end-document"}},  // single quotes do not delimit
      {"<a k = \"1\"m=\"2\" />", {"start a k=1 m=2", "end a", "end-document"}},
      {"<a>  hello   world  </a>", {"start a", "text [ hello world ]", "end a", "end-document"}},
      {"<a> \r\n\t </a>", {"start a", "end a", "end-document"}},
      {"<a>x &amp; y</a>", {"start a", "text [x &amp; y]", "end a", "end-document"}},
      {"<a><b>in</b>after</a>", {"start a", "start b", "text [in]", "end b", "end a", "end-document"}},
      {"< a ></ a >", {"start a", "end a", "end-document"}},
      {"<!-- a-b --><r/>", {"start r", "end r", "end-document"}},
      {"<!-- a--b > <r/>", {"start r", "end r", "end-document"}},
      {"<!DOCTYPE x><r/>", {"start r", "end r", "end-document"}},
      {"<?xml version=\"1.0\" encoding=\"u>8\"?><?tgt some data?><?t?><r/>",
       {"decl [xml version=\"1.0\" encoding=\"u>8\"]", "pi tgt [some data]", "pi t []", "start r", "end r",
        "end-document"}},
  };
  // Pieces of 1, 3 and 7 bytes put the read borders inside names, references and tags, where a
  // reader that relied on seeing a whole token at once would give other events.
  for (const Case& c : cases) {
    const Parsed p = parse(c.xml);
    EXPECT_TRUE(p.ok) << c.xml;
    EXPECT_EQ(p.events, c.events) << c.xml;
    // The same events whatever the read pieces are.
    for (u32 piece : {1u, 3u, 7u}) EXPECT_EQ(parse(c.xml, 0, piece).events, c.events) << c.xml << " " << piece;
  }
}

TEST(cXmlReader, BadInputsFailCleanly) {
  const std::string cases[] = {
      " <a/>", "\n<a/>", "x<a/>",                                        // must begin with '<'
      "<a k=\"&#1234;\"/>", "<a k=\"&#x123;\"/>", "<a k=\"&z;\"/>",       // bad references
      "<a k=\"&#;\"/>", "<a k=\"&#x;\"/>", "<a k=\"&#1a;\"/>", "<a k=\"&ab;\"/>", "<a k=\"&G;\"/>",
      "<a k=\"&#xg;\"/>", "<a k=\"&\"/>",
      "<a/x>",                                                           // '/' not followed by '>'
      // Cut off: inside a tag, a value, a reference, an element, a comment, an instruction.
      "<", "<a", "<a k", "<a k=", "<a k=\"v", "<a k=\"&l", "<a k=\"&#6", "<a>", "<a>text", "<a><b/>", "<a></a",
      "<!-- x", "<!DOCTYPE", "<?pi", "<?pi data", "<?xml version=\"1", "<a k='x'/>",
  };
  for (const std::string& xml : cases) {
    const Parsed p = parse(xml);
    EXPECT_FALSE(p.ok) << xml;
    // A failed parse reports exactly one error with this general message, whatever the cause. For
    // <a k='x'/> the cause is that no double quote ever comes to start the value.
    EXPECT_EQ(p.errors, std::vector<std::string>{"Unknown error."}) << xml;
    EXPECT_TRUE(p.events.empty() || p.events.back() != "end-document") << xml;
  }
}

TEST(cXmlReader, AtMost512AttributesPerElement) {
  std::string many = "<a";
  for (int i = 0; i < 512; ++i) many += " k" + std::to_string(i) + "=\"v\"";
  const Parsed fits = parse(many + "/>");
  EXPECT_TRUE(fits.ok);
  const Parsed over = parse(many + " z=\"v\"/>");
  EXPECT_FALSE(over.ok);
  // The element with 513 attributes is refused before startElement is called, so the handler never
  // sees a shortened list.
  EXPECT_TRUE(over.events.empty());
}

TEST(cXmlReader, LongTextComesInPiecesWithoutLoss) {
  std::string words;
  while (words.size() < 10000) words += "word" + std::to_string(words.size()) + " ";
  // Drops the blank after the last word, since a blank run at the end could not be compared
  // against the joined pieces.
  words.pop_back();
  const Parsed p = parse("<a>" + words + "</a>");
  ASSERT_TRUE(p.ok);
  std::string joined;
  u32 pieces = 0;
  for (const std::string& e : p.events) {
    if (e.rfind("text [", 0) != 0) continue;
    // Strips the "text [" of 6 characters and the closing bracket, hence 7 fewer than the whole
    // event.
    const std::string text = e.substr(6, e.size() - 7);
    EXPECT_LE(text.size(), cXmlReader::TEXT_PIECE_MAX);
    joined += (pieces++ ? " " : "") + text;  // each cut dropped one blank
  }
  EXPECT_GT(pieces, 2u);
  EXPECT_EQ(joined, words);

  // Without a blank there is no place to cut at, so these pieces are joined with nothing between
  // them and must give back all 9000 characters.
  const std::string solid(9000, 's');
  const Parsed q = parse("<a>" + solid + "</a>");
  ASSERT_TRUE(q.ok);
  std::string all;
  for (const std::string& e : q.events)
    if (e.rfind("text [", 0) == 0) all += e.substr(6, e.size() - 7);
  EXPECT_EQ(all, solid);
}

TEST(cXmlReader, AHandlerErrorStopsTheParse) {
  const Parsed p = parse("<a><b/><c/></a>", 0, 4096, "b");
  EXPECT_FALSE(p.ok);
  // The error is raised at the start of b, yet its end still comes, because both events belong to
  // the single tag <b/>. The element c is never reached.
  EXPECT_EQ(p.events, (Events{"start a", "start b", "end b"}));  // checked before the next byte
  EXPECT_EQ(p.errors, (Events{"stop", "Unknown error."}));
  const Parsed last = parse("<a/>", 0, 4096, "a");  // even on the last byte
  EXPECT_FALSE(last.ok);
}

TEST(cXmlReader, AttributeTextsAreConvertedOnRequest) {
  const std::string sjis = "\x82\xA0";          // あ
  const std::string utf8 = "\xE3\x81\x82";
  // The same Shift-JIS character serves as element name, attribute name and part of a value, which
  // shows in one event which of the three are converted.
  const std::string xml = "<" + sjis + " " + sjis + "=\"" + sjis + "x\" plain=\"ascii\"/>";
  EXPECT_EQ(parse(xml, cXmlReader::ATTRIBUTES_TO_UTF8).events.front(),
            "start " + sjis + " " + utf8 + "=" + utf8 + "x plain=ascii");  // never the element name
  EXPECT_EQ(parse(xml, cXmlReader::ATTRIBUTES_AS_THEY_ARE).events.front(),
            "start " + sjis + " " + sjis + "=" + sjis + "x plain=ascii");
  const std::string u = "<e k=\"" + utf8 + "\"/>";
  EXPECT_EQ(parse(u, cXmlReader::ATTRIBUTES_TO_SJIS).events.front(), "start e k=" + sjis);
  EXPECT_EQ(parse(u, cXmlReader::ATTRIBUTES_TO_UTF8).events.front(), "start e k=" + utf8);  // already UTF-8
  // A text that cannot be converted stays as it was.
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(parse("<e k=\"" + emoji + "\"/>", cXmlReader::ATTRIBUTES_TO_SJIS).events.front(), "start e k=" + emoji);
  // Converted copies of many elements are released as the parse goes.
  std::string manyElements = "<r>";
  for (int i = 0; i < 500; ++i) manyElements += "<e k=\"" + sjis + "\"/>";
  EXPECT_TRUE(parse(manyElements + "</r>", cXmlReader::ATTRIBUTES_TO_UTF8).ok);
}

TEST(cXmlReader, Attributes) {
  const cXmlHandler::Attribute list[] = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
  // With a repeated name the first entry wins, and a missing one gives an empty string rather than
  // null.
  EXPECT_STREQ(cXmlHandler::getAttribute("a", list, 3), "1");
  EXPECT_STREQ(cXmlHandler::getAttribute("c", list, 3), "");
  EXPECT_TRUE(cXmlHandler::hasAttribute("b", list, 3));
  // The entry b is at index 1, so a count of 1 keeps it out of the search.
  EXPECT_FALSE(cXmlHandler::hasAttribute("b", list, 1));
}

TEST(cXmlWriter, ElementsAttributesAndEscaping) {
  EXPECT_EQ(written([](cXmlWriter& w) {
              w.startElement("root");
              w.startElement("child");
              w.endElement();
              w.endElement();
            }),
            "<root>\r\n\t<child/>\r\n</root>\r\n");
  EXPECT_EQ(written([](cXmlWriter& w) {
              w.writeDeclaration();
              w.startElement("a");
              // Characters with a meaning in XML become named references and control characters
              // hexadecimal ones, such as &#x9; for the tab.
              w.addAttribute("k", "\t<\"&'>\x1b\x01");
              w.startElement("b");
              w.startElement("c");
              w.endElement();
              w.endElement();
              w.endElement();
              w.endElement();  // nothing open: nothing written
            }),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<a k=\"&#x9;&lt;&quot;&amp;&apos;&gt;&#x1b;&#x1;\">\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>\r\n");
  // The target of an instruction is escaped, while its data goes out unchanged.
  EXPECT_EQ(written([](cXmlWriter& w) { w.writeProcessingInstruction("t<", "raw <text>"); }), "<?t&lt; raw <text>?>\r\n");
}

TEST(cXmlWriter, ConvertsOnFlushWithoutCuttingCharacters) {
  // Enough Shift-JIS text to need many flushes, with characters at every offset.
  static std::string value;
  value.clear();
  // Each step adds 2 bytes, 6000 in all: either one double-byte character or an "a" followed by a
  // single-byte one. The mix makes characters start at shifting places in the converted output.
  for (int i = 0; i < 3000; ++i) value += i % 7 ? "\x82\xA0" : "a\xB1";
  const std::string utf8 = written([](cXmlWriter& w) {
    w.startElement("e");
    w.addAttribute("k", value.c_str());
    w.endElement();
  }, cXmlWriter::OUTPUT_SJIS_TO_UTF8);
  EXPECT_EQ(detectCharCode(utf8.data(), s32(utf8.size())), KX_CHARCODE_UTF8);
  std::string expected(utf8.size() * 2, '\0');
  const s32 n = utf8ToSjis(utf8.data(), s32(utf8.size()), expected.data(), s32(expected.size()));
  ASSERT_GT(n, 0);
  // The converter's result includes the terminating zero, so one is taken off to get the length of
  // the text.
  EXPECT_EQ(std::string(expected.data(), size_t(n - 1)), "<e k=\"" + value + "\"/>\r\n");

  // And back: UTF-8 text written as Shift-JIS.
  static std::string u;
  u.clear();
  for (int i = 0; i < 3000; ++i) u += i % 5 ? "\xE3\x81\x82" : "z";
  const std::string sjis = written([](cXmlWriter& w) {
    w.startElement("e");
    w.addAttribute("k", u.c_str());
    w.endElement();
  }, cXmlWriter::OUTPUT_UTF8_TO_SJIS);
  // Three times the size is enough room, as a single-byte Shift-JIS character can grow to three
  // bytes in UTF-8.
  std::string back(sjis.size() * 3, '\0');
  const s32 m = sjisToUtf8(sjis.data(), s32(sjis.size()), back.data(), s32(back.size()));
  ASSERT_GT(m, 0);
  EXPECT_EQ(std::string(back.data(), size_t(m - 1)), "<e k=\"" + u + "\"/>\r\n");

  // A text that cannot be converted is written as it is, whole.
  const std::string raw = written([](cXmlWriter& w) {
    w.startElement("e");
    // This character has no Shift-JIS form, so the conversion asked for cannot succeed.
    w.addAttribute("k", "\xF0\x9F\x98\x80");
    w.endElement();
  }, cXmlWriter::OUTPUT_UTF8_TO_SJIS);
  EXPECT_EQ(raw, "<e k=\"\xF0\x9F\x98\x80\"/>\r\n");
}

TEST(cXmlWriter, MoreThan512LevelsAreRefusedNotOverrun) {
  KxMemoryStream m(0, KxMemoryStream::OWNED, nullptr);
  {
    cXmlWriter w(&m, 0);
    for (u32 i = 0; i < cXmlWriter::DEPTH_MAX; ++i) ASSERT_TRUE(w.startElement("d"));
    EXPECT_FALSE(w.isFailed());
    // A refused start still has to be matched by an endElement, as with an accepted one. The two
    // calls below use up the two refusals and leave the depth at its maximum; otherwise they would
    // close real elements too early.
    EXPECT_FALSE(w.startElement("x"));
    // The element it would belong to was refused, so the attribute is dropped instead of landing
    // on the last accepted element.
    w.addAttribute("lost", "1");
    EXPECT_FALSE(w.startElement("y"));
    w.endElement();
    w.endElement();
    EXPECT_EQ(w.getDepth(), cXmlWriter::DEPTH_MAX);
    EXPECT_TRUE(w.isFailed());
    for (u32 i = 0; i < cXmlWriter::DEPTH_MAX; ++i) w.endElement();
    EXPECT_EQ(w.getDepth(), 0u);
  }
  const std::string out(static_cast<char*>(m.getBuffer()), m.getPosition());
  EXPECT_EQ(out.find("lost"), std::string::npos);
  EXPECT_TRUE(parse(out).ok);  // still a whole document
}

TEST(cXmlWriter, WhatItWritesReadsBack) {
  const std::string out = written([](cXmlWriter& w) {
    w.writeDeclaration();
    w.startElement("class");
    // Holds characters that must be escaped on writing and decoded on reading, including a tab and
    // a line break that come back unchanged.
    w.addAttribute("name", "a \"quoted\" <name> & 'more'\ttab\nline");
    for (int i = 0; i < 300; ++i) {
      w.startElement("item");
      w.addAttribute("index", std::to_string(i).c_str());
      w.endElement();
    }
    w.endElement();
    w.finish();
  });
  const Parsed p = parse(out);
  ASSERT_TRUE(p.ok);
  // One declaration, the start of class, 300 items with a start and an end each, the end of class
  // and the end of the document make 604. The items fill indexes 2 to 601. The count also shows
  // that destroying the writer after finish adds nothing more.
  ASSERT_EQ(p.events.size(), 1u + 1 + 600 + 1 + 1);
  EXPECT_EQ(p.events[1], "start class name=a \"quoted\" <name> & 'more'\ttab\nline");
  EXPECT_EQ(p.events[2], "start item index=0");
  EXPECT_EQ(p.events[601], "end item");
}
