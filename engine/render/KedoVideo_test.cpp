/*
 * Checks the base video device and the driver-constructor registry without a real driver. A stub
 * device supplies the pure operations, so the calls on it that it does not override reach the
 * portable defaults. Building and destroying devices moves the pointer all cameras share, and
 * constructors enter and leave one registry that lives as long as the process. The tests therefore
 * put that shared state back before they end.
 */
#include "engine/render/KedoVideo.h"

#include <gtest/gtest.h>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideoConstructor.h"

namespace {

// The interface alone: every pure operation answers nothing.
class BareVideo : public KedoVideo {
public:
    using KedoVideo::KedoVideo;
    void SetVideoMode(const KedoVideoMode&) override {}
    const KedoVideoMode& GetVideoMode() override { return mode; }
    KedoLight* CreateLight(const KedoLightDescriptor&) override { return nullptr; }
    int GetAllLights(KedoLight**, int) override { return 0; }
    int GetEnabledLights(KedoLight**, int) override { return 0; }
    int GetActiveLights(KedoLight**, int) override { return 0; }
    void SetActiveLights(bool) override {}
    void SetActiveLights(const KedoSphere&) override {}
    KedoCamera* CreateCamera(float, float, float, float) override { return nullptr; }
    KedoSurface* UseSurface(const char*, const SURFACE_CONTEXT&) override { return nullptr; }
    KedoSurface* MakeSurface(int, int, const SURFACE_CONTEXT&) override { return nullptr; }
    KedoSegment* CreateSegment(const KedoSegmenData&) override { return nullptr; }
    KedoMaterial* CreateMaterial(const KedoMaterialDesc&) override { return nullptr; }
    KedoParticleCache* CreateParticleCache(const char*, KedoRenderBlendMode) override { return nullptr; }
    KedoSpriteCache* CreateSpriteCache(const char*, float, float) override { return nullptr; }
    void CreateDefaultSurface(const char*) override {}
    void SetRenderStates(KedoRenderState*) override {}
    void Blit() override {}
    void ClearZBuffer() override {}
    void BlitFill(KedoColor) override {}
    // A member because GetVideoMode returns a reference, which must stay valid after the call.
    KedoVideoMode mode;
};

class KedoVideoTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
};

TEST_F(KedoVideoTest, PortableDefaultsDoNothing) {
    int handle = 0;
    BareVideo video(&handle);
    EXPECT_EQ(video.GetHandle(), &handle);
    EXPECT_EQ(video.GetNameCRC(), 0u);
    EXPECT_EQ(video.GetTypeID(), KedoUnknown::rtti);
    EXPECT_EQ(video.GetRefCount(), 1);

    // None of these are overridden in BareVideo, so the empty base bodies run. The null cameras
    // are fine here because those bodies ignore their arguments.
    video.SetShellEnvironment();
    video.UploadAllTextures();
    video.ExitShellEnvironment();
    video.RefreshAllSurfaces();
    video.Flush();
    video.EndFrame(nullptr);
    video.BeginFrame(nullptr);
    video.UploadTextureBank(3);
    video.BeginScene(nullptr);
    video.EndScene(nullptr);
    video.MoveWindow();
    video.ClearStencilBuffer();
    video.SetClientRectangle();
    video.OutputText(1, 2, KedoColor(1, 2, 3, 4), "text");
    video.BeginBatch("batch");
    video.EndBatch();
    video.Preset();
    video.Reset();
    video.SetBrightness(0.5f);
    video.CPUGPUSync();
    video.ClearScreenImmediate(KedoColor(0, 0, 0, 255));

    KedoPixelFormat formats[2] = {};
    // A marker value: finding 77 again below shows that the default wrote nothing into the array,
    // besides returning 0.
    formats[0].bitsPerPixel = 77;
    EXPECT_EQ(video.GetPixelsFormats(formats, 2), 0);
    EXPECT_EQ(formats[0].bitsPerPixel, 77u);
    // A writable array, since CreateTerrain takes a plain char* and a string literal does not
    // convert to that.
    char name[] = "world.ter";
    EXPECT_EQ(video.CreateTerrain(name), nullptr);
    EXPECT_EQ(video.CreateTxLight(1, video), nullptr) << "no light shape is registered";
    // The video was passed as the light's owner above; the failed creation must leave no reference
    // on it.
    EXPECT_EQ(video.GetRefCount(), 1);
}

TEST_F(KedoVideoTest, LatestDeviceIsTheCamerasDevice) {
    {
        BareVideo first(nullptr);
        EXPECT_EQ(KedoCamera::mVideo, &first);
        {
            BareVideo second(nullptr);
            EXPECT_EQ(KedoCamera::mVideo, &second);
        }
        EXPECT_EQ(KedoCamera::mVideo, nullptr) << "cameras must not keep a destroyed device";
        // The end of the second device left null and did not bring the first one back. Setting the
        // first by hand gives its destructor something to clear; otherwise the last check would
        // pass whatever the destructor did.
        KedoCamera::SetVideo(&first);
    }
    EXPECT_EQ(KedoCamera::mVideo, nullptr);
}

TEST(KedoVideoConstructor, KeyIgnoresPathCaseAndExtension) {
    // For example, "drivers\\gcvideo.dll" loses its path, becomes GCVIDEO.DLL and is cut at the
    // dot to GCVIDEO.
    const unsigned int key = CalcLowerCRC("GCVIDEO", 0);
    for (const char* name :
         {"gcvideo", "GcVideo", "gcvideo.dll", "drivers\\gcvideo.dll", "c:\\a\\b\\GCVIDEO.x.y"})
        EXPECT_EQ(KedoVideoConstructor::MakeKey(name), key) << name;
    EXPECT_NE(KedoVideoConstructor::MakeKey("drivers/gcvideo"), key) << "only a backslash separates";
    EXPECT_EQ(KedoVideoConstructor::MakeKey(""), 0u);
    // MakeKey's buffer holds 256 characters with the terminator, so 255 of the 300 letters count.
    // Longer names that agree that far share a key.
    const std::string longName(300, 'a');
    EXPECT_EQ(KedoVideoConstructor::MakeKey(longName.c_str()),
              CalcLowerCRC(std::string(255, 'a').c_str(), 0));
}

TEST(KedoVideoConstructor, RegistersItselfAndTheFirstOfAKeyStays) {
    KedoStartup::InitEngine();
    InternalVideo::Startup();
    InternalVideo::VideoCache& registry = InternalVideo::VideoCreator();
    // Counts are compared with this baseline because the registry outlives the test and may
    // already hold entries.
    const int before = registry.GetCount();

    auto* first = new (false) KedoVideoConstructor("drivers\\null.drv");
    auto* second = new (false) KedoVideoConstructor("NULL");
    const int key = int(first->GetKey());
    EXPECT_EQ(key, int(second->GetKey()));
    EXPECT_EQ(registry.GetCount(), before + 1);
    EXPECT_EQ(registry.FindItem(key), first);
    // One reference is the creator's and one the registry's; the second constructor has only its
    // creator's.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(first->CreateVideo(nullptr), nullptr);

    // The second one was never entered: its end leaves the first one's entry.
    EXPECT_EQ(second->Release(), 0);
    EXPECT_EQ(registry.FindItem(key), first);

    // A miss makes a base constructor from the name, which enters itself.
    KedoVideoConstructor* made = registry.UseItem("other");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(registry.FindItem("other"), made);
    EXPECT_EQ(made->GetRefCount(), 2);

    // Evicting drops the registry's reference, so the Release after it is the last one and returns
    // 0.
    registry.EvictItem(key);
    EXPECT_EQ(first->Release(), 0);
    registry.EvictItem("other");
    EXPECT_EQ(made->Release(), 0);
    EXPECT_EQ(registry.GetCount(), before);
}

} // namespace
