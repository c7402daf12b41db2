/*
 * Supplies the type information and routine control that the movie unit's header declares.
 */
#include "platform/ios/uMovieAnime.h"

KX_DEFINE_DTI(uMovieAnime, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uMovieAnime);
