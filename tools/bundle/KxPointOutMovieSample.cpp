// The point-out movie's archive: its parameter table (data/tables.txt), each
// channel's movie and hit data (data/movies.txt) and its screen's layout
// (data/gui/layouts.txt), written by their own writers first and packed
// here, in both language variants the game may ask for. The native player
// opens a movie by its file, so the movies stay beside the archive as well.
#include <cstdio>

#include "engine/core/rPropParam.h"
#include "engine/gui/rGUI.h"
#include "engine/movie/rMovie.h"
#include "game/special/rMovieHitData.h"
#include "tools/bundle/KxBundle.h"

bool writeSamplePointOutMovie(KxBundle& bundle) {
  if (bundle.writeArchive({{&rPropParam::DTI, "table\\APP_PARAM_ID_POINT_OUT_MOVIE"},
                           {&rMovie::DTI, "movie\\pom_ch0"},
                           {&rMovie::DTI, "movie\\pom_ch1"},
                           {&rMovieHitData::DTI, "movie\\hit\\pom_ch0"},
                           {&rMovieHitData::DTI, "movie\\hit\\pom_ch1"},
                           {&rGUI::DTI, "UI\\6_scd\\60_scd1\\scd1_main"}},
                          {"archive\\pointoutmovie_eng", "archive\\pointoutmovie_jpn"}))
    return true;
  std::fprintf(stderr, "kx_bundle: so the point-out movie cannot hold it\n");
  return false;
}
