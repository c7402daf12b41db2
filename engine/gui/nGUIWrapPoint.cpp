/*
 * Enters the GUI value-set classes and the wrap-point record in the class registry, exposes the
 * record's fields as named properties, and looks up language codes by number.
 */
#include "engine/gui/nGUIWrapPoint.h"

#include "engine/core/KxPropertyList.h"

// Registered together, so that the four names are known whenever one is.
KX_DEFINE_DTI_NAMED(nGUI::BlendState, "nGUI::BlendState", KxObject, 0);
KX_DEFINE_DTI_NAMED(nGUI::SamplerState, "nGUI::SamplerState", KxObject, 0);
KX_DEFINE_DTI_NAMED(nGUI::Language, "nGUI::Language", KxObject, 0);
KX_DEFINE_DTI_NAMED(nGUI::WrapPoint, "nGUI::WrapPoint", KxObject, 0);

namespace {
// The position is the language number, so entries must keep their order: 0 gives "jpn", 21 gives
// "ptB". The array size follows COUNT, as does the bound in getLanguageCode.
constexpr const char* kLanguageCodes[nGUI::Language::COUNT] = {
    "jpn", "eng", "fre", "spa", "ger", "ita", "kor", "chT", "chS", "por", "rus",
    "pol", "dut", "fin", "swe", "dan", "nor", "cze", "hun", "slo", "oth", "ptB",
};
}  // namespace

void nGUI::WrapPoint::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_U32>("Unicode", this, &mUnicode, 0x1);
  list->addField<KX_PROP_BOOL>("Start a new line after continued wrap points", this, &mContinued);
  list->addField<KX_PROP_BOOL>("Valid", this, &mValid);
}

const char* nGUI::getLanguageCode(u32 language) {
  return language < Language::COUNT ? kLanguageCodes[language] : nullptr;
}
