#include "engine/gui/nGUIMessageElement.h"

#include <cstring>
#include <type_traits>

// Pool records are cleared with memset: the payload must stay plain data.
static_assert(std::is_trivially_copyable_v<nGUI::MessageElement>);

void nGUI::MessageElement::init(u32 kind) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  word = kind & 0xff;
}
