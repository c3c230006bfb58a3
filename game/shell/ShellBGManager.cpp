#include "game/shell/ShellBGManager.h"

#include <algorithm>

#include "game/shell/JIFScreen.h"

std::vector<IFObject*> ShellBGManager::sMeshes;
std::vector<ShellBGManager::Pending> ShellBGManager::sPending;

void ShellBGManager::Init() {
    sMeshes.clear();
    sPending.clear();
}

void ShellBGManager::Done() {
    sMeshes.clear();
    sPending.clear();
}

void ShellBGManager::Update() {
    // A screen told may ask for the next transition at once: that one waits a frame too.
    std::vector<Pending> due;
    due.swap(sPending);
    for (const Pending& p : due) {
        if (p.screen) p.screen->CameraTransEnded(p.crc, p.reverse);
    }
}

void ShellBGManager::AddMesh(IFObject* mesh) {
    if (mesh) sMeshes.push_back(mesh);
}

void ShellBGManager::RemoveMesh(IFObject* mesh) {
    auto it = std::find(sMeshes.begin(), sMeshes.end(), mesh);
    if (it != sMeshes.end()) sMeshes.erase(it);
}

void ShellBGManager::TriggerTransition(unsigned int crc, bool reverse, bool, JIFScreen* screen) {
    sPending.push_back({crc, reverse, screen});
}
