// Bytes a peer sent as a unique id: copied into an id and then used as the
// library uses one: compared, listed, turned into text at every destination
// size, read back as a value, checked and scrambled. Texts must end inside
// their destination and nothing may be written past it.
#include <cstring>
#include <vector>

#include "engine/network/KxNetUniqueId.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 80) return 0;
  KxNetUniqueId id;
  if (id.copyFrom(data, u32(size)) != (size <= 64 ? s32(size) : -1)) __builtin_trap();
  KxNetUniqueId known;
  known.setIdText(23, "known player");
  (void)id.isSameId(&known);
  (void)id.isSameId(&id);
  for (u32 capacity = 1; capacity <= KxNetUniqueId::TEXT_SIZE; capacity += capacity < 10 ? 1 : 11) {
    std::vector<char> text(capacity + 8, '\x55');
    id.toText(text.data(), capacity);
    if (!std::memchr(text.data(), 0, capacity)) __builtin_trap();
    for (size_t i = capacity; i < text.size(); ++i)
      if (text[i] != '\x55') __builtin_trap();
  }
  u8 value[KxNetUniqueId::VALUE_MAX];
  id.getId(value, 16);
  id.getId(value, 4);
  id.getId(value, KxNetUniqueId::VALUE_MAX);
  (void)id.crc16(u32(size) * 3);
  const u8 key = id.encodeChain(u8(size), u32(size) / 2, u32(size) * 2);
  (void)key;
  id.decodeChain(u8(size), u32(size) / 2, u32(size) * 2);
  auto* list = new KxNetUniqueIdList;
  list->add(id);
  list->add(known);
  list->add(id);
  if (list->getCount() > 3) __builtin_trap();
  KxNetUniqueId copy;
  KxNetUniqueId::copyId(&copy, &id);
  delete list;
  return 0;
}
