// The OpenGL back end of the graphics processor: the display (a window, an offscreen context or
// none), presentation of the external frame buffer, screenshots and the last presented picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::gx {

// Window: an SDL2 window with an OpenGL 3.3 core context, the picture 4:3 letterboxed at any window
// size. Headless: an offscreen OpenGL context (EGL surfaceless); pictures are kept, never shown.
// None: no context; every GX call keeps its state and nothing is drawn.
enum class Display { Window, Headless, None };

// Whether the environment names a display a window could open on (X11 or Wayland).
bool DisplayAvailable();

// Creates the context, installs the OpenGL back end (or the null one for None) and registers the
// presenter with the video interface. False with a message when the context cannot be made; the
// null back end is installed then. Headless with a context being made ahead, the context is taken
// when the first thing must be drawn or read, and a failure to make it is reported then (nothing
// is drawn, and a screenshot asked for is not written). Calling it again first stops the running display. A
// window is watched by a person: once it is open, time is the host's wall clock (retraces at the television's
// rate); every other display keeps the time mode as it was.
bool StartDisplay(Display display, std::string& error);

// Starts making the offscreen context ahead, on a thread of its own, for a program that knows it
// will start the Headless display: the driver loads while the program does its other start-up,
// and StartDisplay(Headless) takes the context when it comes to it.
void PrepareHeadlessDisplay();

// Releases the context and every GL object; the null back end stays installed.
void StopDisplay();

// Writes the picture presented as frame `frame` to `pngPath` (PNG, RGBA). Frames count the
// presentations since StartDisplay from 1: a presentation is a retrace that shows a display copy
// made after the one shown before (showing the same picture again does not count), so frame N is
// the N-th picture the game finished (one replaced before any retrace showed it is not counted).
// A frame already past is written at the next presentation;
// when the display stops, the last display copy counts as presented if no retrace showed it, and
// screenshots still pending are reported. Several may be pending; each is written once. Nothing
// is written with Display::None.
void ScheduleScreenshot(int frame, const std::string& pngPath);

// The files of the screenshots written since the last StartDisplay, in writing order (kept after
// StopDisplay, so that a program can check that every screenshot it asked for was made).
const std::vector<std::string>& WrittenScreenshots();

// For a headless display whose pictures only go to scheduled screenshots: a display copy is then
// drawn only when it can be presented as a frame a pending screenshot is due at; the others are
// numbered as copies and presented as before, but not drawn, so GrabPicture may give an empty
// picture between screenshots. Off after StopDisplay; a window draws every copy.
void DrawPicturesOnlyForScreenshots(bool on);

// Whether the display draws what it is given (on after StartDisplay). Off, it draws nothing, as the
// null back end: draws and texture copies are dropped and display copies are only numbered, so
// frames are still presented and counted, and a screenshot of such a frame is not written. For a
// run that draws only the frames it needs; what the game simulates does not depend on drawing.
void SetDrawing(bool on);

// The last presented picture as RGBA bytes R,G,B,A in memory order (one uint32_t a pixel), top row
// first. False when nothing has been presented yet or there is no context.
bool GrabPicture(std::vector<uint32_t>& rgba, int& width, int& height);

// Which display is running (None before StartDisplay or after StopDisplay).
Display CurrentDisplay();

// Presentations since StartDisplay (the number the next screenshot frame is compared with).
int PresentedFrames();

} // namespace host::gx
