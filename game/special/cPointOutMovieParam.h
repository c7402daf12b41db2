#pragma once
// The point-out movie's table: per spirit kind the number of channels and
// each channel's movie name. Loaded once; rows outside it answer null.
#include "game/framework/cAppParamPicture.h"

class cPointOutMovieParam : public cAppParamHolder<APP_PARAM_ID_POINT_OUT_MOVIE> {
 public:
  cPointOutMovieParam() = default;
  // The row of a kind; null while the table is missing or for a kind past it.
  const PARAM* getRow(u32 kind) const { return row(kind); }
  // 0 without the row.
  u32 getMovieNum(u32 kind) const;
  // The movie of channel 0 or 1; empty without the row or for another channel.
  const char* getMovieName(u32 kind, u32 channel) const;
};
