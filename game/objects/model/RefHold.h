// Taking and giving back references through pointers that may be null, as the object classes copy
// shared descriptions, effects and sounds from one another.
#pragma once

// Takes a reference on the object, if any, and returns it.
template <class T>
T* Hold(T* object) {
    if (object) object->AddRef();
    return object;
}

// Gives back the reference the pointer holds, if any, and clears the pointer.
template <class T>
void Drop(T*& object) {
    if (object) object->Release();
    object = nullptr;
}
