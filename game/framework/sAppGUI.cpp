/*
 * Gives the GUI framework its fonts and turns message tags into game elements. Fonts come from a
 * table of slots and paths chosen by language, and each slot keeps its own reference to the font
 * it is handed. For tags, analyzeTag picks a converter from the class of the unit that owns the
 * text; three of the four converters fill a zeroed record and append it to the analyzer. An
 * appended record comes back through releaseUserData to freeTagElement, so allocation and release
 * must use the same allocator category.
 */
#include "game/framework/sAppGUI.h"

#include <cstring>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/rGUIFont.h"
#include "game/framework/cInfoTagElement.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cScriptCommand.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uPreSetScript.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(sAppGUI, sGUI, 0);

namespace {

constexpr u32 kJapanese = 0;
constexpr const char* kRubyFont = "UI\\0_system\\00_font\\font00_jpn";

struct FontRow {
  u32 slot;
  const char* japanese;
  const char* other;
};
// Slots 4 and 5 have no row, so getSystemFontPath answers null for them. Outside Japanese, slots
// 0, 1 and 2 share one font file.
constexpr FontRow kSystemFonts[] = {
    {0, "UI\\0_system\\00_font\\font00_jpn", "UI\\0_system\\00_font\\font00_eng"},
    {1, "UI\\0_system\\00_font\\font01_jpn", "UI\\0_system\\00_font\\font00_eng"},
    {2, "UI\\0_system\\00_font\\font02_jpn", "UI\\0_system\\00_font\\font00_eng"},
    {3, "UI\\0_system\\00_font\\font03_jpn", "UI\\0_system\\00_font\\font03_eng"},
    {6, "UI\\0_system\\00_font\\spirit_jpn", "UI\\0_system\\00_font\\spirit_eng"},
};

// Returns a reference the caller must release, or null. A resource of another type under that path
// is given back here, so a failed cast leaks no reference.
rGUIFont* requestFont(const char* path) {
  sResource* manager = sResource::get();
  cResource* r = manager ? manager->requestResource(&rGUIFont::DTI, path, sResource::REQUEST_NOW) : nullptr;
  rGUIFont* font = kxCast<rGUIFont>(r);
  if (r && !font) manager->releaseResource(r);
  return font;
}

// Clears the caller's pointer as well, so a second call does nothing. Without a resource manager
// the font is released directly.
void releaseFont(rGUIFont*& font) {
  if (!font) return;
  if (sResource* manager = sResource::get())
    manager->releaseResource(font);
  else
    font->release();
  font = nullptr;
}

}  // namespace

const sGUI::Setup sAppGUI::kGameSetup = {2, 4096, 131072, 16384, 1};

sAppGUI::sAppGUI() : sAppGUI(kGameSetup) {}

sAppGUI::sAppGUI(const Setup& setup) : sGUI(setup) { setUseSystemFont(true); }

sAppGUI::~sAppGUI() {
  for (rGUIFont*& f : mpFont) releaseFont(f);
  releaseFont(mpRubyFontRef);
}

// ------------------------------------------------------------------ fonts

const char* sAppGUI::getSystemFontPath(u32 slot, bool japanese) {
  for (const FontRow& row : kSystemFonts)
    if (row.slot == slot) return japanese ? row.japanese : row.other;
  return nullptr;
}

// The member holds the font just long enough to pass it on: after setFont the slot's own reference
// keeps it alive. A null path or a failed load passes null, which empties the slot instead of
// keeping the old font.
void sAppGUI::loadFont(u32 slot, const char* path) {
  if (slot >= FONT_SLOTS) return;
  releaseFont(mpFont[slot]);
  mpFont[slot] = path ? requestFont(path) : nullptr;
  setFont(mpFont[slot], slot);  // the slot takes its own reference
  releaseFont(mpFont[slot]);
}

void sAppGUI::loadSystemFont() {
  // Emptied first, so that slots without a table row do not keep a font from an earlier call.
  for (u32 n = 0; n < FONT_SLOTS; ++n) clearFont(n);
  const bool japanese = getLanguageId(0) == kJapanese;
  for (const FontRow& row : kSystemFonts) loadFont(row.slot, japanese ? row.japanese : row.other);
  if (!japanese) return;
  // Unlike the slot fonts, this reference is held until the next Japanese load or the destructor.
  releaseFont(mpRubyFontRef);
  mpRubyFontRef = requestFont(kRubyFont);
  setRubyFont(mpRubyFontRef);
  setRubyLineSpace(-8);
  setRubyRatio(0.5f);
}

// ------------------------------------------------------------------ tag elements

void* sAppGUI::allocTagElement(u32 size, u32 allocId) {
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_MESSAGE);
  void* p = a ? a->allocateWithId(size, TAG_ALIGNMENT, allocId) : nullptr;
  // Zeroed, so a converter may leave fields unset: an info tag without an argument keeps an empty
  // text.
  if (p) std::memset(p, 0, size);
  return p;
}

void sAppGUI::freeTagElement(void* element) {
  if (!element) return;
  if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_MESSAGE)) a->free(element);
}

// Text whose owner is null or of another class yields no element. The converters' answers are not
// used: a false one leaves nothing to clean up, since append has already freed a refused record.
void sAppGUI::analyzeTag(void* analyzer, u32 tag, const char* argument, bool closing, KxObject* owner) {
  (void)closing;
  if (!owner) return;
  auto* a = static_cast<cGUIMessageAnalyzer*>(analyzer);
  if (kxCast<uScriptPlayer>(owner))
    createScriptCommand(a, tag, argument);
  else if (kxCast<uBackLogGUI>(owner))
    createBackLogCommand(a, tag, argument);
  else if (uPreSetScript* script = kxCast<uPreSetScript>(owner))
    runPresetCommand(script, tag, argument);
  else if (kxCast<uSysMsgGUI>(owner))
    analyzeInfoTag(a, tag, argument);
}

namespace {

// Appends the record; a text that ran out of elements keeps no record.
bool append(cGUIMessageAnalyzer* analyzer, void* record) {
  if (analyzer && analyzer->addUserElement(record, 0.0f, 0.0f)) return true;
  sAppGUI::freeTagElement(record);
  return false;
}

}  // namespace

bool sAppGUI::createScriptCommand(cGUIMessageAnalyzer* analyzer, u32 tag, const char* argument) {
  auto* record = static_cast<cScriptCommand*>(allocTagElement(sizeof(cScriptCommand), ALLOC_ID_SCRIPT_COMMAND));
  if (!record) return false;
  record->id = cScriptCommand::getId(tag);
  if (record->id == cScriptCommand::ID_STRING_ARG)
    parseScriptCommandArgStr(argument, record);
  else
    parseScriptCommandArg(argument, record);
  return append(analyzer, record);
}

bool sAppGUI::createBackLogCommand(cGUIMessageAnalyzer* analyzer, u32 tag, const char* argument) {
  if (cScriptCommand::getSpecialId(tag)) return false;
  // The id is tested before the allocation, so a refused tag has nothing to free: 19 passes, 20
  // returns false, 41 passes.
  const s32 id = cScriptCommand::getNumberId(tag);
  // Only the text colours and the speaker matter when a page is read again.
  if (!((id >= 5 && id <= 19) || id == 41)) return false;
  auto* record = static_cast<cScriptCommand*>(allocTagElement(sizeof(cScriptCommand), ALLOC_ID_BACKLOG_COMMAND));
  if (!record) return false;
  record->id = id;
  parseScriptCommandArg(argument, record);
  return append(analyzer, record);
}

bool sAppGUI::analyzeInfoTag(cGUIMessageAnalyzer* analyzer, u32 tag, const char* argument) {
  if (!analyzer) return false;
  const bool scenario = tag == cGUIMessageAnalyzer::tagCode("SCE");
  const bool day = tag == cGUIMessageAnalyzer::tagCode("DAY");
  const bool chapter = tag == cGUIMessageAnalyzer::tagCode("CHAP");
  // For these three tags the title text is parsed into the same analyzer before the tag's own
  // element is appended, so it comes ahead of that element. Without the title unit, the element
  // alone is added.
  if (scenario || day || chapter) {
    sAppUnit* hub = sAppUnit::get();
    if (hub && hub->isExistSlot(sAppUnit::SLOT_IOSTitleGUI))
      if (cUnitRef<uIOSTitleGUI> title = hub->getIOSTitleGUI()) {
        const char* text = scenario ? title->getEpisodeTitleText()
                           : day    ? title->getChapterKindText()
                                    : title->getChapterTitleText();
        if (text) analyzer->parse(text, u32(std::strlen(text)));
      }
  }
  auto* e = static_cast<cInfoTagElement*>(allocTagElement(sizeof(cInfoTagElement), 0));
  if (!e) return false;
  e->tag = tag;
  if (argument) {
    u32 n = 0;
    while (n < cInfoTagElement::TEXT_MAX && argument[n]) ++n;
    std::memcpy(e->text, argument, n);
    e->text[n] = '\0';
  }
  return append(analyzer, e);
}

// The command lives on the stack and runs at once, while the text is being read, so no element is
// kept and the answer is false whatever the script does.
bool sAppGUI::runPresetCommand(uPreSetScript* script, u32 tag, const char* argument) {
  cScriptCommand command = {};
  // The special names carry no preset command.
  command.id = cScriptCommand::getSpecialId(tag) ? 0 : cScriptCommand::getNumberId(tag);
  parseScriptCommandArg(argument, &command);
  if (script) script->runCommand(command);
  return false;
}
