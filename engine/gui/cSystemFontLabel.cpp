#include "engine/gui/cSystemFontLabel.h"

#include "platform/ios/NativeSystemFontView.h"

KX_DEFINE_DTI(cSystemFontLabel, KxObject, 0);

static_assert(cSystemFontLabel::TEXT_SIZE == native::systemFont::Label::TEXT_SIZE);

// The platform record's copy rule, so that both ends keep the same text.
void cSystemFontLabel::setText(const char* text) { native::systemFont::copyText(mText, text); }
