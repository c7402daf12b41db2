/*
 * Reads an XML property list into a sorted array of key and text pairs and looks texts up by
 * binary search. load reads a whole file into memory and hands the bytes to parse, which walks
 * them once from front to back with a Reader. Each Reader step moves a shared cursor and returns
 * false on malformed input, and parse gives up at the first false. Entries reach the table only
 * after the whole document has been accepted, so a refused document leaves it empty.
 */
#include "platform/ios/iOSLocalizedStringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A cursor over the document. Every step checks the end, so a truncated file
// fails instead of reading past it.
class Reader {
 public:
  Reader(const char* data, u64 size) : p(data), end(data + size) {}

  bool atEnd() const { return p >= end; }
  bool startsWith(const char* s) const {
    const size_t n = std::strlen(s);
    return u64(end - p) >= n && std::memcmp(p, s, n) == 0;
  }
  void skipSpace() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  }
  // Leaves the cursor just after the first match. Without a match it has moved on to the last few
  // bytes, so a caller has to treat false as the end of parsing.
  bool skipPast(const char* s) {
    const size_t n = std::strlen(s);
    for (; u64(end - p) >= n; ++p)
      if (std::memcmp(p, s, n) == 0) {
        p += n;
        return true;
      }
    return false;
  }
  // Whitespace, comments, processing instructions and declarations between
  // elements.
  bool skipMisc() {
    for (;;) {
      skipSpace();
      if (startsWith("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (startsWith("<?")) {
        if (!skipPast("?>")) return false;
      } else if (startsWith("<!")) {
        if (!skipDeclaration()) return false;
      } else {
        return true;
      }
    }
  }
  // A tag's name and whether it closes itself; `closing` for "</name>".
  bool readTag(std::string* name, bool* closing, bool* empty) {
    // The cursor must stand on the '<' itself; callers run skipMisc or readText first to bring it
    // there.
    if (atEnd() || *p != '<') return false;
    ++p;
    *closing = p < end && *p == '/';
    if (*closing) ++p;
    const char* start = p;
    while (p < end && *p != '>' && *p != '/' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    if (p == start) return false;
    name->assign(start, size_t(p - start));
    // Attributes (plist's version) are passed over; a quoted '>' may not end the tag.
    char quote = 0;
    for (; p < end; ++p) {
      if (quote) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      } else if (*p == '>') {
        break;
      }
    }
    // The loop stopped at the end of the data, not at '>', so the tag is cut off. Otherwise p is
    // on the '>' and the byte before it tells "<dict/>" from "<dict>".
    if (p >= end) return false;
    *empty = !*closing && p[-1] == '/';
    ++p;
    return true;
  }
  // Text up to the next '<', with the references decoded.
  bool readText(std::string* out) {
    out->clear();
    while (p < end && *p != '<') {
      if (*p != '&') {
        out->push_back(*p++);
        continue;
      }
      const char* semicolon = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
      // At most 11 characters may stand between '&' and ';'. The limit keeps a stray '&' from
      // pairing with a semicolon much further on.
      if (!semicolon || semicolon - p > 12) return false;
      const std::string ref(p + 1, size_t(semicolon - p - 1));
      p = semicolon + 1;
      if (ref == "lt") out->push_back('<');
      else if (ref == "gt") out->push_back('>');
      else if (ref == "amp") out->push_back('&');
      else if (ref == "quot") out->push_back('"');
      else if (ref == "apos") out->push_back('\'');
      else if (!appendCharacter(ref, out)) return false;
    }
    // Text has to be followed by a tag; reaching the end of the data means the element was never
    // closed.
    return p < end;
  }
  // Skips an element whose start tag has just been read, nested ones included.
  bool skipElement(const std::string& name) {
    // Counts open elements: "<array><string>a</string></array>" goes 1, 2, 1, 0 once the array's
    // start tag is read. Self-closing tags leave the count alone.
    u32 depth = 1;
    std::string tag, text;
    while (depth > 0) {
      if (!readText(&text)) return false;
      // Comments and CDATA are stepped over before readTag sees them, since they may hold '<' or
      // '>' that are not markup.
      if (startsWith("<!--")) {
        if (!skipPast("-->")) return false;
        continue;
      }
      if (startsWith("<![CDATA[")) {
        if (!skipPast("]]>")) return false;
        continue;
      }
      bool closing, empty;
      if (!readTag(&tag, &closing, &empty)) return false;
      if (closing)
        --depth;
      else if (!empty)
        ++depth;
      // Only the tag that brings the depth to 0 is compared with the name; inner closing tags are
      // merely counted.
      if (depth == 0 && tag != name) return false;
    }
    return true;
  }

 private:
  bool skipDeclaration() {
    // "<!DOCTYPE ...>", which may hold a bracketed internal subset.
    u32 brackets = 0;
    // Starts after "<!". A '>' inside the brackets belongs to an inner declaration and does not
    // end this one.
    for (p += 2; p < end; ++p) {
      if (*p == '[') ++brackets;
      if (*p == ']' && brackets) --brackets;
      if (*p == '>' && brackets == 0) {
        ++p;
        return true;
      }
    }
    return false;
  }
  // "#123" or "#x1F": the character as UTF-8.
  static bool appendCharacter(const std::string& ref, std::string* out) {
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    u32 c = 0;
    size_t i = hex ? 2 : 1;
    if (i >= ref.size()) return false;
    for (; i < ref.size(); ++i) {
      const char d = ref[i];
      u32 v;
      if (d >= '0' && d <= '9') v = u32(d - '0');
      else if (hex && d >= 'a' && d <= 'f') v = u32(d - 'a' + 10);
      else if (hex && d >= 'A' && d <= 'F') v = u32(d - 'A' + 10);
      else return false;
      c = c * (hex ? 16 : 10) + v;
      // Checked after every digit, so c is at most 0x10FFFF before the next multiplication and
      // cannot overflow 32 bits.
      if (c > 0x10FFFF) return false;
    }
    // Zero would cut short the C string that find returns, and surrogates are not characters in
    // UTF-8.
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // One to four bytes by size, six bits in each trailing byte: 0xE9 becomes C3 A9 and 0x20AC
    // becomes E2 82 AC.
    if (c < 0x80) {
      out->push_back(char(c));
    } else if (c < 0x800) {
      out->push_back(char(0xC0 | (c >> 6)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(char(0xE0 | (c >> 12)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (c >> 18)));
      out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    }
    return true;
  }

  const char* p;
  const char* end;
};

// "<name>text</name>", its start tag already read.
bool readTextElement(Reader& r, const std::string& name, std::string* text) {
  std::string tag;
  bool closing, empty;
  return r.readText(text) && r.readTag(&tag, &closing, &empty) && closing && tag == name;
}

}  // namespace

bool iOSLocalizedStringTable::parse(const char* data, u64 size) {
  // Cleared before any check, so a failed parse also drops what an earlier one had loaded.
  mEntries.clear();
  if (!data) return false;
  // A UTF-8 byte order mark is not white space to skipMisc and would make the first readTag fail.
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    size -= 3;
  }
  Reader r(data, size);
  std::vector<Entry> entries;
  std::string tag, key, value;
  bool closing, empty;
  // The root must be an open "plist" with content; the dictionary below it may be self-closing,
  // which gives an empty table.
  if (!r.skipMisc() || !r.readTag(&tag, &closing, &empty) || closing || empty || tag != "plist") return false;
  if (!r.skipMisc() || !r.readTag(&tag, &closing, &empty) || closing || tag != "dict") return false;
  if (!empty) {
    for (;;) {
      // Each round reads one key and its value; a closing tag in the key's place ends the
      // dictionary.
      if (!r.skipMisc() || !r.readTag(&tag, &closing, &empty)) return false;
      if (closing) {
        if (tag != "dict") return false;
        break;
      }
      if (tag != "key") return false;
      if (empty)
        key.clear();
      else if (!readTextElement(r, "key", &key))
        return false;
      // A closing tag here means a key without a value, which refuses the document.
      if (!r.skipMisc() || !r.readTag(&tag, &closing, &empty) || closing) return false;
      if (tag == "string") {
        if (empty)
          value.clear();
        else if (!readTextElement(r, "string", &value))
          return false;
        entries.push_back(Entry{key, value});
      } else if (!empty && !r.skipElement(tag)) {
        return false;  // a value of another kind, passed over whole
      }
    }
  }
  if (!r.skipMisc() || !r.readTag(&tag, &closing, &empty) || !closing || tag != "plist") return false;
  if (!r.skipMisc() || !r.atEnd()) return false;
  // Sorted by key; of equal keys the later entry stays.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // Equal keys are neighbours in document order after the stable sort, so skipping all but the
  // last keeps the latest: a=1, b=2, a=3 leaves a=3, b=2.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key) continue;
    mEntries.push_back(std::move(entries[i]));
  }
  return true;
}

// The text belongs to the table: the pointer holds until the table is parsed again or deleted. The
// comparison must order keys as the sort in parse does, or the binary search misses entries.
const char* iOSLocalizedStringTable::find(const char* key) const {
  if (!key) return nullptr;
  auto it = std::lower_bound(mEntries.begin(), mEntries.end(), key,
                             [](const Entry& e, const char* k) { return e.key.compare(k) < 0; });
  return it != mEntries.end() && it->key == key ? it->value.c_str() : nullptr;
}

iOSLocalizedStringTable* iOSLocalizedStringTable::load(const char* path) {
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  std::vector<char> bytes;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  // The size is checked before the buffer is allocated; ftell reports failure as -1.
  ok = ok && size >= 0 && u64(size) <= MAX_FILE_SIZE && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(size_t(size));
    ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) return nullptr;
  auto* table = new (std::nothrow) iOSLocalizedStringTable;
  // An empty file arrives here with size 0 and is refused by parse. A table that is returned
  // belongs to the caller.
  if (table && !table->parse(bytes.data(), bytes.size())) {
    delete table;
    table = nullptr;
  }
  return table;
}
