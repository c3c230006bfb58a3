/*
 * Stores the world base; CinInfo keeps the offset, timing and id.
 */
#include "game/views/player/cinematic/CinPosition.h"

CinPosition::CinPosition(const KedoVector3& base_, float travel_, unsigned int id_, float hold_,
                         const KedoVector3& offset_)
    : CinInfo(offset_, travel_, hold_, id_), base(base_) {}
