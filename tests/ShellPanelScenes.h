// The shell harness's panel scenes, each a screen the harness shows as the shell view would:
//   keyboard   an on-screen keyboard of maximum 11, tracing its string and result whenever the
//              result changes;
//   stickmenu  the stick console's menu over 20 rows of the item kinds, row 15 (two floats) edited
//              at component 5; Up and Down move the selection as the stick console would.
#pragma once

class JIFScreen;

JIFScreen* KeyboardScene();
JIFScreen* StickMenuScene();
