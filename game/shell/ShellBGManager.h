// The shell's 3D background. (Stand-in: it draws nothing; meshes handed to it are only listed; a
// camera transition ends at once, telling its screen on the next frame's update.)
#pragma once

#include <vector>

class IFObject;
class JIFScreen;

class ShellBGManager {
public:
    static void Init();
    static void PostInit() {}
    static void Done();
    // Tells the screen of a transition asked for on an earlier frame that it has ended.
    static void Update();
    static void UpdateCameraPosition() {}
    static void Render() {}

    static void AddMesh(IFObject* mesh);
    // Unlinks the first entry holding the mesh; nothing when it is not listed.
    static void RemoveMesh(IFObject* mesh);
    static const std::vector<IFObject*>& Meshes() { return sMeshes; }

    // The transition named by the CRC; the screen (null for none) hears CameraTransEnded(crc,
    // reverse) on the next frame.
    static void TriggerTransition(unsigned int crc, bool reverse, bool repeat, JIFScreen* screen);
    static bool IsTransitionActive() { return false; }

private:
    struct Pending {
        unsigned int crc;
        bool reverse;
        JIFScreen* screen;
    };
    static std::vector<IFObject*> sMeshes;
    static std::vector<Pending> sPending;
};
