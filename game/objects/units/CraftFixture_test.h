// Tests only: craft classes made from class-file text over the demo buggy mesh, and units built
// from them.
#pragma once

#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/units/CraftClass.h"

#include <string>

class CraftTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        PutFiles();
        Start();
    }
    // Files a fixture adds to the disc before it is mounted.
    virtual void PutFiles() {}
    // A craft class on the buggy mesh with the keys after the generic header; owned by the loader.
    static CraftClass* Craft(const std::string& keys, const char* name = "unit",
                             const char* mesh = "buggy.msh") {
        const std::string text = std::string("[GameObjectClass]\nclassLabel = \"craft\"\ngeometryName = \"") +
                                 mesh + "\"\n" + keys;
        return KedoCast<CraftClass>(classtest::MakeClass(name, text, gCraftClass));
    }
    // Adds an empty node under the class's template, so every unit built afterwards has it.
    static KedoObject* AddNode(GameObjectClass* cls, const char* name, const char* under = nullptr) {
        KedoObject* parent = cls->GetMesh();
        if (under) parent = static_cast<KedoObject*>(parent->Find(CalcStrCRC(under, 0)));
        auto* node = new (true) KedoObject(name);
        node->Attach(parent);
        node->Release();
        return node;
    }
    static KedoObject* Node(KedoObject* root, const char* name) {
        return static_cast<KedoObject*>(root->Find(CalcStrCRC(name, 0)));
    }
};
