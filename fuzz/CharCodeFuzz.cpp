// Converts any bytes both ways with every destination size up to the needed
// one, checks that counting and converting agree, that output is always
// terminated inside its buffer, and that a Shift-JIS text that converts to
// UTF-8 converts back to a text with the same UTF-8.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxCharCode.h"

namespace {

using Converter = s32 (*)(const char*, s32, char*, s32);

void check(Converter f, const std::string& in) {
  const s32 needed = f(in.data(), s32(in.size()), nullptr, 0);
  const s32 limit = needed > 0 ? needed + 2 : s32(in.size()) * 3 + 4;
  for (s32 size = 1; size <= limit; size += size < 16 ? 1 : 7) {
    std::vector<char> out(size_t(size) + 8, '\x55');
    const s32 r = f(in.data(), s32(in.size()), out.data(), size);
    if (std::memchr(out.data(), 0, size_t(size)) == nullptr) __builtin_trap();  // terminated inside
    for (size_t i = size_t(size); i < out.size(); ++i)
      if (out[i] != '\x55') __builtin_trap();  // nothing written past the size
    if (needed > 0 && size >= needed && r != needed) __builtin_trap();
    if (needed < 0 && size > s32(in.size()) * 3 + 1 && r != -1) __builtin_trap();
    if (r > size) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 4096) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  isAsciiText(in.data(), s32(in.size()));
  const s32 kind = detectCharCode(in.data(), s32(in.size()));
  if (kind < 0 || kind > 4) __builtin_trap();
  check(sjisToUtf8, in);
  check(utf8ToSjis, in);

  const s32 n = sjisToUtf8(in.data(), s32(in.size()), nullptr, 0);
  if (n > 0) {
    std::vector<char> utf8(static_cast<size_t>(n));
    if (sjisToUtf8(in.data(), s32(in.size()), utf8.data(), n) != n) __builtin_trap();
    const s32 m = utf8ToSjis(utf8.data(), -1, nullptr, 0);
    if (m <= 0) __builtin_trap();
    std::vector<char> sjis(static_cast<size_t>(m));
    utf8ToSjis(utf8.data(), -1, sjis.data(), m);
    std::vector<char> again(static_cast<size_t>(n));
    if (sjisToUtf8(sjis.data(), -1, again.data(), n) != n || std::strcmp(again.data(), utf8.data()) != 0)
      __builtin_trap();
  }

  // The scanner over the text up to its first NUL.
  const std::string text(in.c_str());
  cCharCodeScanner scanner;
  scanner.setCharCode(text.c_str());
  for (u32 i = 0; i < text.size(); ++i) {
    scanner.feed(text.c_str(), i);
    if (scanner.getRemaining() < 0 || scanner.getRemaining() > 6) __builtin_trap();
  }
  return 0;
}
