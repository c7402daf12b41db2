/*
 * Looks up movie counts and names by kind, turning a missing row, channel or name into 0 or an
 * empty string.
 */
#include "game/special/cPointOutMovieParam.h"

u32 cPointOutMovieParam::getMovieNum(u32 kind) const {
  const PARAM* r = getRow(kind);
  return r ? r->movieNum : 0;
}

const char* cPointOutMovieParam::getMovieName(u32 kind, u32 channel) const {
  const PARAM* r = getRow(kind);
  if (!r || channel > 1) return "";
  const char* name = (channel == 1 ? r->movie01 : r->movie00).c_str();
  return name ? name : "";
}
