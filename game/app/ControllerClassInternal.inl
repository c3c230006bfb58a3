// Template bodies of ControllerClassInternal; included by the files that instantiate it.
#pragma once

#include "engine/scene/objects/KedoObject.h"
#include "game/app/Controller.h"

template <class T>
void ControllerClassInternal<T>::Add(KedoObject* object) {
    auto* controller = static_cast<T*>(object->GetUserData(Controller::kUserDataId));
    if (!controller) return;
    if (tree.Find(reinterpret_cast<uintptr_t>(controller))) return;
    if (tree.Insert(controller, reinterpret_cast<uintptr_t>(controller))) object->AddRef();
}

template <class T>
void ControllerClassInternal<T>::RemoveNode(typename Tree::KedoTreeNode* node) {
    T* controller = node->GetValue();
    KedoObject* object = controller->GetObject();
    tree.Remove(node);
    controller->Kill();
    if (object) {
        object->Kill();
        object->Release();
    }
}

template <class T>
void ControllerClassInternal<T>::Remove(KedoObject* object) {
    auto* controller = static_cast<T*>(object->GetUserData(Controller::kUserDataId));
    if (!controller) return;
    if (auto* node = tree.Find(reinterpret_cast<uintptr_t>(controller))) RemoveNode(node);
}

template <class T>
void ControllerClassInternal<T>::Update(float dt) {
    for (auto* node = tree.GetFirst(); node;) {
        auto* next = node->Next();
        T* controller = node->GetValue();
        KedoObject* object = controller->GetObject();
        if (controller->IsLive() && object && object->IsLive()) {
            controller->Update(dt);
        } else {
            RemoveNode(node);
        }
        node = next;
    }
}

template <class T>
void ControllerClassInternal<T>::RemoveEveryController() {
    while (auto* node = tree.GetFirst()) RemoveNode(node);
}
