// Save devices: the file list and the look-up by name.
#include "platform/card/SaveDevice.h"

#include <cstring>

SaveDevice::SaveDevice()
    : mFiles(KedoAllocator::GetVisAllocator(32, int(sizeof(KedoList<SaveFile*>::KedoListNode)))) {}

SaveFile* SaveDevice::FindFile(const char* name) {
    if (!name) return nullptr;
    for (KedoList<SaveFile*>::Iterator it(mFiles); it; it++) {
        SaveFile* file = *it;
        if (file->GetName() && std::strcmp(file->GetName(), name) == 0) return file;
    }
    return nullptr;
}
