/*
 * Ties the members of the shown-media records to named properties and builds the paths their users
 * share. Every registerProperties method here pairs a text key with the address of a member of the
 * same record, so the list refers to the record itself and not to a copy. The path functions keep
 * no state of their own: copyPicturePath cuts and localises a path by itself, while subtitlePaths
 * asks the GUI system for the localised form and falls back to the Japanese path.
 */
#include "game/framework/cAppParamPicture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/gui/sGUI.h"

// One definition per table that the header declares; a table added there needs its line here too.
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_EVENTCUT);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_EVENTCUT_BG);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_EVENTCUT_TEST);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_ANIME);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_MOVIE_TEST);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_POINT_OUT_MOVIE);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_DEMO);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_ID_DEMO);
KX_DEFINE_APP_PARAM_TABLE(APP_PARAM_CREDIT_TEXT);

// The property kind follows the member's width and sign: topview is an s16 listed as S16, so its
// default of -1 stays negative. Change the kind together with the member's type.
void APP_PARAM_EVENTCUT::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U8>("type", this, &type);
  list->addField<KX_PROP_STRING>("path", this, &path);
  list->addField<KX_PROP_STRING>("iospath", this, &iospath);
  list->addField<KX_PROP_S16>("topview", this, &topview);
  list->addField<KX_PROP_S16>("sequence", this, &sequence);
  list->addField<KX_PROP_S8>("scenario", this, &scenario);
}

void APP_PARAM_EVENTCUT_BG::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("z", this, &z);
  list->addField<KX_PROP_F32>("z_i", this, &z_i);
}

void APP_PARAM_EVENTCUT_TEST::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("num", this, &num);
  list->addField<KX_PROP_U8>("isAnime", this, &isAnime);
  list->addField<KX_PROP_U8>("isDLC", this, &isDLC);
  list->addField<KX_PROP_S32>("ID", this, &ID);
}

// The three "is" switches are 32-bit values here, unlike the u8 isAnime and isDLC of the test
// tables, so their kinds can't be swapped.
void APP_PARAM_ID_ANIME::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("path", this, &path);
  list->addField<KX_PROP_STRING>("subtitlePath", this, &subtitlePath);
  list->addField<KX_PROP_U32>("bgmNo", this, &bgmNo);
  list->addField<KX_PROP_U32>("galleryBgmNo", this, &galleryBgmNo);
  list->addField<KX_PROP_U32>("scenario", this, &scenario);
  list->addField<KX_PROP_F32>("fps", this, &fps);
  list->addField<KX_PROP_U32>("isNoise", this, &isNoise);
  list->addField<KX_PROP_U32>("isPlaySe", this, &isPlaySe);
  list->addField<KX_PROP_U32>("isDisableSkip", this, &isDisableSkip);
}

void APP_PARAM_MOVIE_TEST::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("id", this, &id);
  list->addField<KX_PROP_U8>("isDLC", this, &isDLC);
  list->addField<KX_PROP_U32>("num", this, &num);
}

// A row has room for two movie paths, whatever movieNum holds.
void APP_PARAM_ID_POINT_OUT_MOVIE::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("movieNum", this, &movieNum);
  list->addField<KX_PROP_STRING>("movie00", this, &movie00);
  list->addField<KX_PROP_STRING>("movie01", this, &movie01);
}

void APP_PARAM_DEMO::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("resPath", this, &resPath);
  list->addField<KX_PROP_STRING>("hitPath", this, &hitPath);
  list->addField<KX_PROP_U8>("hide", this, &hide);
}

void APP_PARAM_ID_DEMO::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("path", this, &path);
}

void APP_PARAM_CREDIT_TEXT::PARAM::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("sequence", this, &sequence);
  list->addField<KX_PROP_STRING>("job00", this, &job00);
  list->addField<KX_PROP_STRING>("job01", this, &job01);
  list->addField<KX_PROP_STRING>("job02", this, &job02);
  list->addField<KX_PROP_STRING>("job03", this, &job03);
  list->addField<KX_PROP_STRING>("name00", this, &name00);
  list->addField<KX_PROP_STRING>("name01", this, &name01);
  list->addField<KX_PROP_STRING>("name02", this, &name02);
  list->addField<KX_PROP_STRING>("name_s00", this, &name_s00);
  list->addField<KX_PROP_STRING>("name_s01", this, &name_s01);
}

namespace nAppPicture {

// The destination is emptied before the source is read, so a null source gives an empty string,
// and the two buffers must not overlap.
void copyPicturePath(char* destination, const char* source, u32 length, bool japanese) {
  if (!destination) return;
  destination[0] = '\0';
  if (!source) return;
  // Reads no further than `length`, so a longer source is cut; with length 127 the terminator
  // lands at index 127 at most.
  const size_t n = strnlen(source, length);
  std::memcpy(destination, source, n);
  destination[n] = '\0';
  if (japanese) return;
  // Only a whole language part: "_jpnx" names something else.
  for (char* at = std::strstr(destination, "_jpn"); at; at = std::strstr(at + 4, "_jpn")) {
    // Four characters matched, so at[4] is at worst the terminator. The cast keeps bytes above 127
    // from reaching isalnum as negative values, which is undefined. "cut_jpn.x" becomes
    // "cut_eng.x" and "cut_jpn2" stays; both parts have four characters, so nothing has to move.
    const unsigned char next = static_cast<unsigned char>(at[4]);
    if (!std::isalnum(next)) std::memcpy(at, "_eng", 4);
  }
}

// A null name counts as empty and still gives a path, "msg\subtitles\_jpn". A null destination is
// skipped while the other one is still filled.
void subtitlePaths(const char* name, char* messagePath, char* moviePath) {
  const char* base = name ? name : "";
  const char* const formats[2] = {"msg\\subtitles\\%s_jpn", "movie\\subtitles\\%s_jpn"};
  char* const outs[2] = {messagePath, moviePath};
  for (u32 i = 0; i < 2; ++i) {
    if (!outs[i]) continue;
    char raw[sGUI::PATH_SIZE];
    std::snprintf(raw, sizeof raw, formats[i], base);
    char localised[sGUI::PATH_SIZE];
    const sGUI* gui = sGUI::get();
    // With no GUI system, or when it reports failure, the "_jpn" path is used unchanged.
    if (!gui || !gui->replaceLanguagePath(localised, raw, 0)) std::snprintf(localised, sizeof localised, "%s", raw);
    // Cut to the subtitle length on purpose.
    const size_t n = std::min(std::strlen(localised), size_t(SUBTITLE_LENGTH));
    // "movie\subtitles\" takes 16 characters and "_jpn" 4, so a name of up to 43 characters
    // survives whole if localising keeps the length. At n = 63 the terminator fills the last of
    // the 64 bytes.
    std::memcpy(outs[i], localised, n);
    outs[i][n] = '\0';
  }
}

}  // namespace nAppPicture
