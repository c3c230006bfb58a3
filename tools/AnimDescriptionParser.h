// The parts of animpack's text form (skeleton, animations): each parses its blocks with the
// packers' line reader.
#pragma once

#include "tools/AnimDescription.h"
#include "tools/DescriptionLineReader.h"

namespace animdesc {

using textdesc::LineReader;

// The block after a "skeleton [TAG]" line, up to its "end".
Skeleton ParseSkeleton(LineReader& r);
// The block after an "animation [ANIM|ANM2] [KFRM|KFR2|KFR3]" line, up to its "end", checked to be
// playable.
Animation ParseAnimation(LineReader& r);
// The block after a "blend [BLND|BLN2]" line, up to its "end".
Blend ParseBlend(LineReader& r);

} // namespace animdesc
