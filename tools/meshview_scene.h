// The mesh viewer's scene on the console video device, shared by the viewer and its benchmark:
// the render states, loading a model, the light, the orbiting camera and one presented frame.
#pragma once

#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoLight;
class KedoObject;
class KedoSceneManager;
class KedoVideo;
class MeshCache;

namespace meshview {

// The game's default render states, with fog off, a grey ambient so that the unlit sides show, and
// no face culling (see the note in meshview_scene.cpp).
void SetRenderStates(KedoVideo* video);

// A copy of the mesh `name` (a disc name) loaded through the cache, or null when it did not load.
KedoObject* LoadModel(KedoVideo* video, MeshCache& cache, const char* name);

// Faces of every segment in the subtree.
int CountFaces(const KedoObject& object);

// A white directional light shining along `direction` (world space), enabled and active.
KedoLight* MakeLight(KedoVideo* video, const KedoVector3& direction);

// The distance from which a model of these half sizes fills the view of `fov` radians.
float FitDistance(const KedoVector3& halfSizes, float fov);

// The camera on its orbit about `centre`, looking at it: at yaw 0 and pitch 0 it looks along +z;
// yaw turns it about the vertical axis, pitch raises it (degrees).
void PlaceCamera(KedoCamera* camera, const KedoVector3& centre, float yaw, float pitch, float distance);

// The camera at world `eye` (metres): yaw 0 looks along +z and 90 along +x, pitch tilts it down
// (degrees). The terrain and particle viewers' --camera.
void AimCamera(KedoCamera* camera, const KedoVector3& eye, float yaw, float pitch);
// The five values of --camera X Y Z YAW PITCH; false unless all are numbers and the pitch lies
// within -89 to 89.
bool ParseCamera(char* const* values, float (&eye)[3], float& yaw, float& pitch);

// The options the terrain and particle viewers share, each taken once: --out FILE, --disc DIR and
// --camera X Y Z YAW PITCH.
struct ViewOptions {
    const char* disc = nullptr;
    const char* out = nullptr;
    bool discGiven = false;
    bool camera = false;
    float eye[3] = {};
    float yaw = 0.0f;
    float pitch = 0.0f;
};
enum class OptionTaken { No, Yes, Malformed };
// Takes argv[i] when it is one of those options (not yet given, its values present), moving i past
// its values; Malformed when --camera's values are not what ParseCamera accepts.
OptionTaken TakeViewOption(int argc, char** argv, int& i, ViewOptions& o);

// The headless viewers' start: the host, an offscreen display, the engine, and `disc` mounted with
// its bare names found anywhere on it. False, with a message naming `tool`, when the display or
// the disc cannot be had (nothing is left running then).
bool StartHeadlessOnDisc(const char* tool, const char* disc);

// The picture last presented, written to `path` as PNG; false with a message naming `tool`.
bool WritePresentedPicture(const char* tool, const char* path);

// One frame as the game draws it: the view loaded, the scene between BeginScene and EndScene, then
// presentation in step with the retrace.
void DrawFrame(KedoVideo* video, KedoCamera* camera, KedoSceneManager& scene);

} // namespace meshview
