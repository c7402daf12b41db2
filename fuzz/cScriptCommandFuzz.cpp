// The two argument readers of script command records over any 256-byte
// argument buffer (NUL or not): they read nothing past the buffer, write
// nothing outside the record, always terminate the string argument inside
// its field, and leave the field the other reader owns as it was.
#include <cstring>
#include <vector>

#include "game/script/cScriptCommand.h"

namespace {

constexpr u8 kGuard = 0xA5;

struct Guarded {
  u8 before[32];
  cScriptCommand record;
  u8 after[32];
};

void checkGuards(const Guarded& g) {
  for (u8 b : g.before)
    if (b != kGuard) __builtin_trap();
  for (u8 b : g.after)
    if (b != kGuard) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  // The buffer is exactly the analyzer's size, so a read past it is caught;
  // what the input does not fill keeps the first byte's value (a NUL or not).
  std::vector<char> buffer(cScriptCommand::ARGUMENT_SIZE, size ? char(data[0]) : 0);
  std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());

  Guarded g;
  std::memset(&g, kGuard, sizeof g);
  parseScriptCommandArg(buffer.data(), &g.record);
  checkGuards(g);
  for (char c : g.record.str)
    if (u8(c) != kGuard) __builtin_trap();  // the integer reader leaves the string alone

  std::memset(&g, kGuard, sizeof g);
  parseScriptCommandArgStr(buffer.data(), &g.record);
  checkGuards(g);
  if (g.record.arg[2] != 0xA5A5A5A5u) __builtin_trap();
  if (!std::memchr(g.record.str, 0, sizeof g.record.str)) __builtin_trap();

  // Both readers agree on every integer but the third.
  cScriptCommand a = {}, b = {};
  parseScriptCommandArg(buffer.data(), &a);
  parseScriptCommandArgStr(buffer.data(), &b);
  for (u32 n = 0; n < cScriptCommand::ARG_NUM; ++n)
    if (n != 2 && a.arg[n] != b.arg[n]) __builtin_trap();
  return 0;
}
