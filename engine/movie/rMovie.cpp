/*
 * Defines the DTI that uMovie::setMovieProp() checks a resource's class against.
 */
#include "engine/movie/rMovie.h"

KX_DEFINE_DTI(rMovie, cResource, 0);
