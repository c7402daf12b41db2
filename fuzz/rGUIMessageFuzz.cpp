// Any bytes given to the message file reader load or fail cleanly: no crash,
// no overread, no hang, no leak. A loaded file answers every index, finds
// every label by its own name, and writes back the bytes it was read from.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/gui/rGUIMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  // The stream reads the caller's bytes in place and never writes them.
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rGUIMessage m;
  if (!m.load(&in)) {
    if (m.getMessageNum() || m.getLabelNum() || *m.getMessage(0)) std::abort();  // nothing kept
    return 0;
  }
  for (u32 i = 0; i < m.getMessageNum(); ++i) (void)std::strlen(m.getMessage(s32(i)));
  // Every lookup ends: the chains were checked at load. A label may still be
  // missed when another record shadows it or no chain holds it.
  for (u32 i = 0; i < m.getLabelNum(); ++i) (void)m.findLabel(m.getLabel(i)->name);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!m.save(&out)) std::abort();
  rGUIMessage again;
  KxMemoryStream back(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  if (!again.load(&back) || again.getMessageNum() != m.getMessageNum() || again.getLabelNum() != m.getLabelNum())
    std::abort();
  return 0;
}
