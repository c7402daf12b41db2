#pragma once
// The shown media's tables: event-cut pictures and their depths, movies with
// their subtitles, the top view's demo pictures, scene demos, point-out
// movies, credits and the gallery's lists; and the two path rules their
// users share.
#include "game/framework/cAppParamBase.h"

KX_APP_PARAM_TABLE(APP_PARAM_EVENTCUT);
class APP_PARAM_EVENTCUT::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u8 type = 0;  // the picture kind, 0..3
  KxString path;
  KxString iospath;  // the picture's texture
  s16 topview = -1;  // -1: shown by the event-cut GUI, else a demo row
  s16 sequence = 0;
  s8 scenario = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_EVENTCUT_BG);
class APP_PARAM_EVENTCUT_BG::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  f32 z = 0.0f;
  f32 z_i = 0.0f;
};

KX_APP_PARAM_TABLE(APP_PARAM_EVENTCUT_TEST);
class APP_PARAM_EVENTCUT_TEST::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;
  // An entry with no cut and no animation.
  bool isEmpty() const { return ID <= 0 && isAnime == 0; }

  u32 num = 0;
  u8 isAnime = 0;
  u8 isDLC = 0;
  s32 ID = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_ANIME);
class APP_PARAM_ID_ANIME::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString path;
  KxString subtitlePath;
  u32 bgmNo = 0;
  u32 galleryBgmNo = 0;
  u32 scenario = 0;
  f32 fps = 0.0f;
  u32 isNoise = 0;
  u32 isPlaySe = 0;
  u32 isDisableSkip = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_MOVIE_TEST);
class APP_PARAM_MOVIE_TEST::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 id = 0;
  u8 isDLC = 0;
  u32 num = 0;
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_POINT_OUT_MOVIE);
class APP_PARAM_ID_POINT_OUT_MOVIE::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 movieNum = 0;
  KxString movie00;
  KxString movie01;
};

KX_APP_PARAM_TABLE(APP_PARAM_DEMO);
class APP_PARAM_DEMO::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString resPath;  // the picture's layout
  KxString hitPath;
  u8 hide = 0;  // sets system flag 16 while the picture is open
};

KX_APP_PARAM_TABLE(APP_PARAM_ID_DEMO);
class APP_PARAM_ID_DEMO::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString path;
};

KX_APP_PARAM_TABLE(APP_PARAM_CREDIT_TEXT);
class APP_PARAM_CREDIT_TEXT::PARAM : public cParamBase {
  KX_DECLARE_DTI(PARAM)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 sequence = 0;
  KxString job00, job01, job02, job03;
  KxString name00, name01, name02;
  KxString name_s00, name_s01;
};

namespace nAppPicture {

constexpr u32 PATH_LENGTH = 127;      // picture and layout paths
constexpr u32 SUBTITLE_LENGTH = 63;   // subtitle paths

// Copies at most `length` characters of `source` (none: empty) into
// `destination` (length + 1 bytes); outside Japanese every "_jpn" that no
// letter or digit follows becomes "_eng".
void copyPicturePath(char* destination, const char* source, u32 length, bool japanese);

// The two subtitle paths of a movie row, "msg\subtitles\<name>_jpn" and
// "movie\subtitles\<name>_jpn", localised through the GUI system and cut to
// 63 characters. Each destination holds SUBTITLE_LENGTH + 1 bytes.
void subtitlePaths(const char* name, char* messagePath, char* moviePath);

}  // namespace nAppPicture
