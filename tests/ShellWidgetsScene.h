// The shell harness's widget scene: every interface widget on one screen, as the shell view shows
// it. An image of -1 x -1, a text 200 wide of two long words (centred, middle-aligned), a ring of
// text buttons "B1", "B2" (disabled) and "B3" under the cursor glow box, which Left and Right move
// along, a meter at 5 of 12, glow boxes of border styles 0 to 3, the demo's skinned figure walking,
// and the message box in mode 4, whose selection Up and Down move.
#pragma once

class JIFScreen;

JIFScreen* WidgetsScene();
