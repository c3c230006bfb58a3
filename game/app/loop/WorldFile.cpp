// Loading a mission from its world file: each top-level function scope places or configures one
// thing (objects, regions, lights, the camera, the sky, the script, numbers).
#include "game/app/loop/WorldFile.h"
#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoTime.h"
#include "engine/core/KedoTrig.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/ai/Region.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/LoadBar.h"
#include "game/app/loop/MissionHandler.h"
#include "game/environment/sky/Sky.h"
#include "game/missions/ItemManager.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/WaveManager.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/PowerupManager.h"
#include "game/multiplayer/ZoneManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/player/cinematic/CinematicDescList.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Builds a mission by walking its world file and turning each top-level entry into game state.
// LoadGame clears the old regions and item lists, reads item descriptions, paths and cut-scenes,
// then parses the file and passes each entry to WorldScopeHandler, which sets a number itself or
// hands the scope to an entry function. Entries take effect in file order, so a version or
// sequence entry counts only for the objects after it. Items are merely gathered during the walk,
// and PlaceItems hands them out once it ends. If the world cannot be read, Fallback supplies team
// controllers and a sky, and the load still returns true.
int version = 0;
int saveType = 0;
char skyName[256] = "";

namespace {

// Entries and keys are matched by the hash GetNameCRC returns, not by their text, so each constant
// has to equal the hash of the name written in the file. Some keys, such as position and rotation,
// serve several kinds of entry.
constexpr unsigned int kVersion = 0x1ACCF75F;
constexpr unsigned int kClockStart = 0xADA56F33;
constexpr unsigned int kSaveType = 0x38ECE05C;
constexpr unsigned int kNextSequence = 0x5C9DB507;
constexpr unsigned int kItem = 0x1AE0C78A;
constexpr unsigned int kTeamControllerManager = 0x74A4A2A1;
constexpr unsigned int kSkyName = 0x5E539BB1;
constexpr unsigned int kScript = 0xDF1BC839;
constexpr unsigned int kTerrain = 0x91F38382;
constexpr unsigned int kBounds = 0x6A7FEDAE;
constexpr unsigned int kMin = 0xA445F705;
constexpr unsigned int kMax = 0x789A2295;
constexpr unsigned int kRegion = 0xB817BF51;
constexpr unsigned int kSize = 0x362FA3AA;
constexpr unsigned int kObject = 0xA75FFAEB;
constexpr unsigned int kLight = 0x920892B8;
constexpr unsigned int kCamera = 0x4CB618E3;
constexpr unsigned int kControllerManager = 0xB71B1D16;
constexpr unsigned int kRotation = 0x3AF516F8;
constexpr unsigned int kPosition = 0x8D878A02;
constexpr unsigned int kTeam = 0xEDF0E1CF;
constexpr unsigned int kSeqNo = 0xB51AE87C;
constexpr unsigned int kPlayerIndex = 0x9BC8CF5E;
constexpr unsigned int kSecondTag = 0x1A3481C6;
constexpr unsigned int kMesh = 0x9805A0A6;
constexpr unsigned int kWave = 0x8B73E96C;
constexpr unsigned int kRelRotation = 0xD1E4BD71;
constexpr unsigned int kRelPosition = 0x6696218B;
constexpr unsigned int kType = 0x1D9D48EC;
constexpr unsigned int kRange = 0xE17D7C71;
constexpr unsigned int kLightPair = 0x909DDFA1;
constexpr unsigned int kColor = 0xC908780F;
constexpr unsigned int kAttenuation = 0x9529B5CA;
constexpr unsigned int kFov = 0x110AC8F4;
constexpr unsigned int kZoom2 = 0xB54A7878;
constexpr unsigned int kZoom3 = 0x40265426;
constexpr unsigned int kZoomFactor = 0xC45A6691;

// The file gives w first but the constructor takes it last: Rotation(0, 1, 0, 0) becomes x = 1, w
// = 0. Each call moves on to the next argument, and C++ leaves the order of evaluating call
// arguments open, so the values go through locals to keep them in file order.
KedoQuaternion ReadRotation(FScope* s) {
    float w = s->NextArgFloat();
    float x = s->NextArgFloat();
    float y = s->NextArgFloat();
    float z = s->NextArgFloat();
    return KedoQuaternion(x, y, z, w);
}

// Read through locals for the same reason as the rotation: calls nested in the constructor could
// run in another order and swap the components.
KedoVector3 ReadVector(FScope* s) {
    float x = s->NextArgFloat();
    float y = s->NextArgFloat();
    float z = s->NextArgFloat();
    return KedoVector3(x, y, z);
}

// Objects of the world file left out because the physics world was full, said once at the end of
// the load: every further object would be made, drawn and filed nowhere, until the object heap ran out.
int sObjectsLeftOut = 0;

// The keys may come in any order, so the loop only collects them. Sequence number, relative
// placement and the choice between building and holding back are settled after it, when all of
// them are known.
void ObjectEntry(FScope* entry) {
    const char* objectName = entry->NextArgString();
    const char* classFile = entry->NextArgString();
    GameObjectClass* cls = GameObjectClass::Find(classFile);
    // Leaving here, or at the full physics world below, comes before any sequence number is taken,
    // so a skipped object does not shift the numbers of those after it.
    if (!cls) return;
    if (PhysicsManager::Get()->GetCount() >= PhysicsManager::kMaxRecords) {
        ++sObjectsLeftOut;
        return;
    }
    GameObjectDescriptor desc(classFile);
    desc.cls = cls;
    desc.name = CalcStrID(objectName, 0);
    bool relative = false;
    KedoQuaternion relRot;
    KedoVector3 relPos(0.0f, 0.0f, 0.0f);
    bool wave = false;
    unsigned int waveCrc = 0;
    while (FScope* key = entry->NextFunction()) {
        switch (key->GetNameCRC()) {
        case kTeam:
            desc.team = key->NextArgInteger();
            break;
        case kSeqNo:
            desc.seqNo = unsigned(key->NextArgInteger());
            break;
        case kPlayerIndex:
            desc.playerIndex = key->NextArgInteger();
            break;
        case kSecondTag:
            desc.label = CalcStrID(key->NextArgString(), 0);
            break;
        case kRotation:
            desc.orientation = ReadRotation(key);
            break;
        case kPosition:
            desc.position = ReadVector(key);
            break;
        case kMesh:
            if (gameVisWorld) {
                // A repeated mesh key replaces the earlier mesh, whose reference has to be given
                // up before the pointer is overwritten.
                if (desc.mesh) desc.mesh->Release();
                desc.mesh = gameVisWorld->UseMeshItem(key->NextArgString(), nullptr, 1.0f, false);
            }
            break;
        case kWave:
            // Held back until the mission script begins the wave.
            wave = true;
            waveCrc = CalcStrCRC(key->NextArgString(), 0);
            break;
        case kRelRotation:
            relRot = ReadRotation(key);
            // Either relative key alone is enough to switch to relative placement; the other part
            // then keeps its starting value.
            relative = true;
            break;
        case kRelPosition:
            relPos = ReadVector(key);
            relative = true;
            break;
        default:
            break;
        }
    }
    ObjectList* list = gameSimWorld ? &gameSimWorld->GetObjectList() : nullptr;
    if (list) {
        // Zero means the file gave no number. An explicit number at or past the counter pushes the
        // counter beyond it, so later automatic numbers cannot collide with it: with the counter
        // at 10, an explicit 15 moves it to 16, and an explicit 12 after that leaves it at 16.
        // This runs before the wave check, so objects held back reserve their numbers too.
        if (desc.seqNo == 0) {
            desc.seqNo = list->TakeSequence();
        } else if (list->GetNextSequence() <= desc.seqNo) {
            list->SetNextSequence(desc.seqNo + 1);
        }
    }
    // Runs after the loop so that it overrides an absolute position or rotation wherever that
    // stood in the entry. Without a template object, or when the template has no child, the
    // absolute values stay.
    if (relative) {
        if (KedoObject* proto = cls->GetMesh()) {
            PlaceRelative(proto, relRot, relPos, desc.orientation, desc.position);
        }
    }
    if (wave) {
        // The descriptor goes over with its number and placement already settled, so the later
        // build does not depend on how far the counter has moved by then.
        WaveManager::AddObject(desc, waveCrc);
        return;
    }
    // Build returns a reference that this function has no further use for, and a null result means
    // there is nothing to release.
    if (GameObject* obj = cls->Build(desc)) obj->Release();
}

void RegionEntry(FScope* entry) {
    // This form of new can return null, so the result is checked before the shape and keys are
    // written into it.
    auto* region = new (false) Region(entry->NextArgString(), 0);
    if (!region) {
        host::os::Report("world file: no memory for a region\n");
        return;
    }
    // Any shape number but 1 keeps the box.
    if (entry->NextArgInteger() == 1) region->shape = Region::kSphere;
    while (FScope* key = entry->NextFunction()) {
        switch (key->GetNameCRC()) {
        case kSize: {
            KedoVector3 s = ReadVector(key);
            region->SetupSize(s.x, s.y, s.z);
            break;
        }
        case kPosition:
            region->centre = ReadVector(key);
            break;
        case kRotation:
            region->orientation = ReadRotation(key);
            break;
        default:
            break;
        }
    }
    // The region is added before this function drops its own reference; the other way round, the
    // release could destroy it before the list had it.
    Region::AddToList(region);
    region->Release();
}

void LightEntry(FScope* entry) {
    const char* name = entry->NextArgString();
    KedoLightDescriptor desc{};
    KedoQuaternion rot;
    KedoVector3 pos(0.0f, 0.0f, 0.0f);
    while (FScope* key = entry->NextFunction()) {
        switch (key->GetNameCRC()) {
        case kType:
            key->NextArgInteger();
            break;
        case kRange:
        case kLightPair:
        case kColor:
        case kAttenuation:
            break; // the light's values reach the renderer with the console driver
        case kPosition:
            pos = ReadVector(key);
            break;
        case kRotation:
            rot = ReadRotation(key);
            break;
        default:
            break;
        }
    }
    // Checked only once the keys are read. Without a renderer the entry leaves no light and is not
    // counted.
    if (!gameVisWorld || !gameVisWorld->GetVideo()) return;
    if (KedoLight* light = gameVisWorld->GetVideo()->CreateLight(desc)) {
        light->SetName(name);
        light->SetRotation(rot);
        light->SetPosition(pos);
        // Counts lights really created, so it can be lower than the number of light entries in the
        // file.
        WorldFileStats::lights++;
        light->Release();
    }
}

void CameraEntry(FScope* entry) {
    if (!gameVisWorld) return;
    KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
    KedoCamera* cam = gameVisWorld->GetCurrentCamera();
    if (!cam) return;
    // Every value starts from the current camera, so a key missing from the entry leaves that
    // setting alone. The file gives the field of view in degrees while the camera holds radians,
    // hence the conversion here and back again in SetZoom.
    float fov = cam->GetFov() * 57.2958f;
    float second = cam->GetNearPlane();
    float third = cam->GetFarPlane();
    float fourth = cam->GetZoom();
    KedoQuaternion rot = cam->GetRotation();
    KedoVector3 pos = cam->GetPosition();
    while (FScope* key = entry->NextFunction()) {
        switch (key->GetNameCRC()) {
        case kFov:
            fov = key->NextArgFloat();
            break;
        case kZoom2:
            second = key->NextArgFloat();
            break;
        case kZoom3:
            third = key->NextArgFloat();
            // The far distance is shared with the sky; without this key neither value changes.
            gSkyDistance = third;
            break;
        case kZoomFactor:
            fourth = key->NextArgFloat();
            break;
        case kRotation:
            rot = ReadRotation(key);
            break;
        case kPosition:
            pos = ReadVector(key);
            break;
        default:
            break;
        }
    }
    cam->SetRotation(rot);
    cam->SetPosition(pos);
    // The four values are set in one call after the loop, mixing those from the file with those
    // kept. A field of view of 90 goes in as 90 * 0.0174533, about 1.5708.
    cam->SetZoom(fov * 0.0174533f, second, third, fourth);
    cam->UpdatePosition(0);
}

// The terrain: built through the terrain class; its box gives the world bounds.
void TerrainEntry(FScope* entry) {
    const char* file = entry->NextArgString();
    // The class is looked up under a fixed name; the terrain file named by the entry travels in
    // the descriptor. If the class, the world or the built object is missing, the bounds stay as
    // they were.
    GameObjectClass* cls = GameObjectClass::Find("_gterrain");
    if (!cls || !gameSimWorld) return;
    GameObjectDescriptor desc(file);
    desc.cls = cls;
    GameObject* terrain = cls->Build(desc);
    if (!terrain) return;
    const KedoVector4& e = terrain->GetDimensions();
    KedoMatrix m = terrain->GetWorldMatrix();
    const float p[3] = {m.position.x, m.position.y, m.position.z};
    for (int j = 0; j < 3; ++j) {
        // The dimensions are half sizes along the box's own axes. Summing their absolute shares
        // along world axis j gives the half width of the upright box around the turned one: half
        // sizes 10 in x and 20 in z, turned 45 degrees about y, give 0.7071 * 10 + 0.7071 * 20,
        // about 21.2, along both x and z.
        float radius = e.x * std::fabs(m(0, j)) + e.y * std::fabs(m(1, j)) + e.z * std::fabs(m(2, j));
        // Overwrites the limits set by an earlier bounds entry; a later bounds entry replaces
        // these in turn.
        gameSimWorld->boundsMin[j] = p[j] - radius;
        gameSimWorld->boundsMax[j] = p[j] + radius;
    }
    // Released only after the loop, because e is a reference obtained from the terrain.
    terrain->Release();
}

// The base name of a path: no folder ("\" or "/"), no extension.
void BaseName(const char* path, char* out, size_t size) {
    const char* start = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') start = p + 1;
    }
    std::snprintf(out, size, "%s", start);
    // Only the last dot is cut, so "missions\a.b.wld" gives "a.b", and a name such as ".wld"
    // becomes empty, which Fallback tests for.
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

// The mission without a world file: the standard team controllers and the sky named after it.
void Fallback(const char* name) {
    if (gameSimWorld) gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
    // At most 239 characters fit here, so adding ".sky" still fits the 256 bytes of skyName.
    char base[240];
    BaseName(name, base, sizeof base);
    if (base[0]) {
        // A base name too long for the mission name leaves that name as it was.
        size_t n = std::strlen(base);
        // The four characters of ".wld" and the terminator must both fit; the copy of 5 bytes
        // below includes that terminator.
        if (n + 4 < sizeof msn_filename) {
            std::memcpy(msn_filename, base, n);
            std::memcpy(msn_filename + n, ".wld", 5);
        }
        std::snprintf(skyName, sizeof skyName, "%s.sky", base);
        Load_Sky(skyName);
    }
    // Runs even when the name is empty and no sky file was loaded.
    Build_Sky();
}

// A float field of the item, or the fallback when its configuration has no such field.
float FieldFloat(const ItemDescriptor& item, const char* field, float fallback) {
    float value = fallback;
    // The result is ignored because value already holds the fallback, which stays in place when
    // the field is absent.
    ItemManager::GetItemFieldFloat(item, field, value);
    return value;
}

// A field's number as the whole number it stands for (a world file may hold any float there).
int Whole(float value) {
    // A plain cast of a float outside the int range is undefined in C++. Here 3.0e9 becomes
    // INT_MAX instead.
    return InternalTrig::TruncateSaturating(value);
}

// The world's markers become the multiplayer map's pick-ups, spawn points, zones, turret sites and
// bases: at most 50 items of each kind, in world-file order.
void PlaceItems() {
    constexpr int kMaxItems = 50;
    // No kind can have more items than the world holds (most worlds hold none).
    const int room = std::min(kMaxItems, ItemManager::GetItemCount());
    // One buffer serves every kind. Each GetItems call fills it from the start again, so the items
    // of one kind must be placed before the next kind is fetched. In a world without items, room
    // is 0 and all the loops are skipped.
    std::vector<ItemDescriptor> items(static_cast<size_t>(room));
    int n = ItemManager::GetItems("Powerup", room, items.data());
    for (int i = 0; i < n; ++i) {
        const ItemDescriptor& item = items[size_t(i)];
        float value = 0.0f;
        // The score stands in only when there is no respawn time; with neither field the value
        // stays 0.
        if (!ItemManager::GetItemFieldFloat(item, "Respawntime", value))
            ItemManager::GetItemFieldFloat(item, "Score", value);
        const KedoVector4& at = item.placement.position;
        PowerupManager::Add(PowerupType(ItemManager::GetItemType(item)), KedoVector3(at.x, at.y, at.z), value,
                            nullptr, 1.0f);
    }
    n = ItemManager::GetItems("Spawnpoint", room, items.data());
    for (int i = 0; i < n; ++i)
        MultiplayerManager::AddSpawnPoint(items[size_t(i)].placement,
                                          Whole(FieldFloat(items[size_t(i)], "Team", -1.0f)));
    n = ItemManager::GetItems("Zone", room, items.data());
    for (int i = 0; i < n; ++i) {
        const ItemDescriptor& item = items[size_t(i)];
        float number = FieldFloat(item, "Score", 10.0f);
        // Overwrites the number only if the item has this field, so a zone with just a score of 3
        // gets number 3.
        ItemManager::GetItemFieldFloat(item, "Id", number);
        char base1[ItemDescriptor::kTextSize] = "";
        char base2[ItemDescriptor::kTextSize] = "";
        // The buffers start zero-filled and the lookup is told one byte less than their size, so
        // the last byte stays a terminator even for the longest text.
        ItemManager::GetItemFieldString(item, "Base1Path", sizeof base1 - 1, base1);
        ItemManager::GetItemFieldString(item, "Base2Path", sizeof base2 - 1, base2);
        ZoneManager::AddZone(ZoneType(ItemManager::GetItemType(item)), item.placement,
                             FieldFloat(item, "Radius", 10.0f), Whole(number), base1, base2);
    }
    n = ItemManager::GetItems("Turret", room, items.data());
    for (int i = 0; i < n; ++i) {
        const ItemDescriptor& item = items[size_t(i)];
        ZoneManager::AddTurret(ItemManager::GetItemType(item), item.placement,
                               Whole(FieldFloat(item, "Owner", 0.0f)));
    }
    // A base without a team field gets 0, unlike a spawn point, which gets -1.
    n = ItemManager::GetItems("Base", room, items.data());
    for (int i = 0; i < n; ++i)
        MultiplayerManager::SetBase(items[size_t(i)].placement,
                                    Whole(FieldFloat(items[size_t(i)], "Team", 0.0f)));
}

} // namespace

// LoadGame resets neither count, so both keep adding up from one load to the next.
int WorldFileStats::entries = 0;
int WorldFileStats::lights = 0;

// Leaves orientation and position untouched when the prototype has no child to attach by.
void PlaceRelative(KedoObject* prototype, const KedoQuaternion& relRot, const KedoVector3& relPos,
                   KedoQuaternion& orientation, KedoVector3& position) {
    auto* node = static_cast<KedoObject*>(prototype->GetChildNode());
    if (!node) return;
    // Uses the version read so far, so the version entry must come before the objects it applies
    // to.
    if (version >= 2) {
        while (auto* next = static_cast<KedoObject*>(node->GetSiblingNode())) node = next;
    }
    KedoMatrix a = node->GetObjectMatrix();
    KedoMatrix r(relRot, relPos);
    // With the node at (0, 0, 5) and a relative position of (1, 2, 3), unrotated, the object lands
    // at (1, 2, -2), which puts the node itself at (1, 2, 3).
    KedoMatrix placed = a.Inverse() * r;
    orientation = KedoQuaternion(placed);
    position = KedoVector3(placed.position.x, placed.position.y, placed.position.z);
}

void WorldScopeHandler(FScope* entry) {
    // Counted before the name is looked at, so entries that are then ignored count as well.
    ++WorldFileStats::entries;
    switch (entry->GetNameCRC()) {
    case kVersion:
        version = entry->NextArgInteger();
        break;
    case kClockStart:
        KedoTime::Start(unsigned(entry->NextArgInteger()));
        break;
    case kSaveType:
        saveType = entry->NextArgInteger();
        break;
    case kNextSequence:
        // Sets the counter outright, even to a lower number, whereas an object's own number can
        // only raise it.
        if (gameSimWorld) gameSimWorld->GetObjectList().SetNextSequence(unsigned(entry->NextArgInteger()));
        break;
    case kItem:
        ItemManager::LoadItem(entry);
        break;
    case kTeamControllerManager:
        if (gameSimWorld) gameSimWorld->CreateTeamControllerManager(entry->NextArgString());
        break;
    case kSkyName:
        Load_Sky(entry->NextArgString());
        Build_Sky();
        break;
    case kScript:
        std::snprintf(ScriptFeature::strName, sizeof ScriptFeature::strName, "%s", entry->NextArgString());
        // The script is loaded at this point of the walk, before the entries that follow it have
        // been handled.
        LoadMissionScript(ScriptFeature::strName);
        break;
    case kTerrain:
        TerrainEntry(entry);
        break;
    case kBounds:
        if (!gameSimWorld) break;
        while (FScope* key = entry->NextFunction()) {
            // Each key picks the array it fills, so a bounds entry may give just one limit. Keys
            // of any other name are skipped.
            float* target = key->GetNameCRC() == kMin   ? gameSimWorld->boundsMin
                            : key->GetNameCRC() == kMax ? gameSimWorld->boundsMax
                                                        : nullptr;
            if (!target) continue;
            for (int i = 0; i < 3; ++i) target[i] = key->NextArgFloat();
        }
        break;
    case kRegion:
        RegionEntry(entry);
        break;
    case kObject:
        ObjectEntry(entry);
        break;
    case kLight:
        LightEntry(entry);
        break;
    case kCamera:
        CameraEntry(entry);
        break;
    case kControllerManager:
    default:
        break;
    }
}

bool LoadGame(const char* name) {
    if (!name) name = "";
    // Clearing comes before the early returns below, so a mission that ends in Fallback does not
    // inherit regions or items from the last one.
    Region::RemoveAll();
    ItemManager::ClearItemLists();
    // Must be read before the world file, because the descriptions supply default field values for
    // the items placed there.
    ProcessConfig("itemdesc.cfg", ItemManager::ListScopeHandler, false);
    if (NobodyHome || name[0] == '\0') {
        Fallback(name);
        return true;
    }
    const char* slash = std::strrchr(name, '\\');
    const char* tail = slash ? slash + 1 : name;
    // A name that does not fit leaves msn_filename as it was instead of storing a cut one.
    if (std::strlen(tail) < sizeof msn_filename) std::snprintf(msn_filename, sizeof msn_filename, "%s", tail);

    // The world's designer paths come from the path file named after it.
    if (gameSimWorld) gameSimWorld->GetPathList().Load(name, true);
    // Its described cut-scenes come from the cinematic file named after it, and name those paths.
    CinematicDescList::Mission().Load(name);

    PTree tree;
    if (!tree.AddFile(name)) {
        // Not an error for the mission, but the player should know why it is empty.
        host::os::Report("world file '%s' could not be read (%s); loading the mission without it\n", name,
                         tree.LastError());
        Fallback(name);
        return true;
    }
    FScope* global = tree.GetGlobalScope();
    // The tally belongs to a single load, so the report at the end does not include objects left
    // out of earlier missions.
    sObjectsLeftOut = 0;
    LoadBar::Start("Loading");
    // A first pass only counts the entries, which gives the loading bar its maximum before any
    // work starts.
    int n = 0;
    while (global->NextFunction()) ++n;
    LoadBar::Advance(0, n);
    // The counting pass has used up the scope, so it is fetched again to start from the first
    // entry.
    global = tree.GetGlobalScope();
    while (FScope* entry = global->NextFunction()) {
        WorldScopeHandler(entry);
        LoadBar::Advance(1, 0);
    }
    if (sObjectsLeftOut > 0)
        host::os::Report(
            "world file '%s': the physics world is full (%d objects); %d more of its objects are "
            "left out\n",
            name, int(PhysicsManager::kMaxRecords), sObjectsLeftOut);
    // Waits until the walk is over because items of one kind may be scattered through the file.
    // The fallback paths return earlier and place none.
    PlaceItems();
    return true;
}

// Only records the name, with null stored as an empty string; nothing is loaded here.
bool NoPromptLoadGame(const char* name) {
    std::snprintf(loadFilename, sizeof loadFilename, "%s", name ? name : "");
    return true;
}

bool PromptLoadGame() {
    return false;
}
