/*
 * Gives the main view's key words, or eight zero words when there is no view.
 */
#include "platform/ios/NativeKeyboard.h"

#include "platform/ios/iOSView.h"

namespace native {
namespace keyboard {

void getState(u32 words[8]) {
  if (iOSView* view = iOSView::getMainView()) {
    view->readKeys(words);
    return;
  }
  for (u32 i = 0; i < 8; ++i) words[i] = 0;
}

}  // namespace keyboard
}  // namespace native
