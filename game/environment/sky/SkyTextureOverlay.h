// A texture laid over the scene by the renderer's projected overlay, from the sky file's
// "TextureOverlay" block: projected along the sun, scaled, drifting and wobbling with time.
#pragma once

class FScope;
class KedoSurface;
class SkyWriter;

class SkyTextureOverlay {
public:
    static void ProcessConfig(FScope* block);
    // Loads the texture (a name of 0 or 1 character unloads it) and hands it to the overlay.
    static void SetTexture(const char* name);
    // Writes the block only while a texture is loaded.
    static void Save(SkyWriter& file);
    // Simulate hook: the overlay's texture matrix for this step.
    static void Update(float step);
    // PostRun hook: the texture is dropped and the numbers return to their defaults.
    static void Release();

    static inline KedoSurface* mTexture = nullptr;
    static inline char mTextureName[256] = "";
    static inline float mScale = 100.0f;
    static inline float mMovementX = 0.0f, mMovementZ = 0.0f;
    static inline float mWaveSpeedX = 1.0f, mWaveSpeedZ = 1.5f;
    static inline float mWaveSizeX = 0.0f, mWaveSizeZ = 0.0f;
    static inline float mTime = 0.0f;
};
