// The texture pager: large compressed textures in fixed-size blocks, their upper mip levels moved to
// auxiliary RAM when a block class is full. (Stand-in: nothing is paged yet.)
#pragma once

class KedoSurface;

// Scene brackets and use marks.
void gcVTMBeginScene();
void gcVTMEndScene();
void gcVTMUse(KedoSurface* surface);
