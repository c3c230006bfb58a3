// The texture pager: large compressed, mip-mapped textures live in fixed-size blocks of three size
// classes, each with a cap on blocks in use. When a class is full, the upper mip levels of its least
// recently used texture move to auxiliary RAM and its 64 x 64 tail stays resident, where it is still
// drawn at 64 x 64. Textures the scenes keep drawing come back at the start of later scenes, one at a
// time. Transfers run through the auxiliary-RAM queue and complete at interrupt level.
#pragma once

#include <cstdint>

class KedoSurface;
class gcSurface;

// Video-device construction: empties every table and makes the first blocks of the two large
// classes (cleaning up a previous reset first).
void gcVTMReset();
// Video-device destruction: the blocks on the free lists go back to the heap.
void gcVTMCleanUp();

// The surface loader's allocation of the colour and the alpha image. size: the image's byte count;
// other: always 0; skip: for a surface without mip-maps, the byte count of the levels it does not
// load (from half width and height down), else 0. The image is stored in the surface (null when
// there is no memory). The alpha call does nothing without an alpha image.
void gcVTMAllocColor(int& size, int& other, int& skip, gcSurface* surface);
void gcVTMAllocAlpha(int& size, int& other, int& skip, gcSurface* surface);
// Initialises the surface's texture objects from its images, then runs the per-scene step.
void gcVTMInitTex(gcSurface* surface);
// The surface is bound for drawing in this scene. Surfaces that are not console textures are
// ignored.
void gcVTMUse(KedoSurface* surface);
// Frees the surface's images (waiting for a transfer of its images to finish first).
void gcVTMFree(gcSurface* surface);

// Scene brackets (the console camera). BeginScene finishes transfers, starts at most one page-in
// and prints the debug listing when one was asked for.
void gcVTMBeginScene();
void gcVTMEndScene();
// The terrain brackets its texture loading with these.
void gcVTMBeginExclude();
void gcVTMEndExclude();
// Before the fast loader restores or saves a memory image: every transfer is finished.
void gcVTMPreLoad();
void gcVTMPreDump();
// Asks for the debug listing at the next BeginScene.
void gcVTMDumpInfo();

// What the pager holds now (debug key, tests). Class 1: 256 x 256, 2: 512 x 512, 3: 128 x 128,
// 4: the resident tails of paged-out textures.
struct gcVTMInfo {
    uint32_t seqNo = 0;
    int textures = 0; // entries in use
    int inAram = 0;   // of them paged out
    int texUsed[5] = {};
    int texFree[5] = {};
    uint32_t aramUsed = 0;
    int pagingIn = 0;
    int pagingOut = 0;
};
gcVTMInfo gcVTMGetInfo();
// The surface's upper levels are in auxiliary RAM (it is drawn from its 64 x 64 tail).
bool gcVTMIsPagedOut(const gcSurface* surface);
// A transfer of the surface's images is in flight.
bool gcVTMInTransfer(const gcSurface* surface);
// The surface has a texture entry (its images are paged).
bool gcVTMIsPaged(const gcSurface* surface);

// The console surface as the pager sees it: the pager reads and writes its images, sizes, formats
// and texture objects through this view.
class gcVTMSurface {
public:
    explicit gcVTMSurface(gcSurface& surface) : mSurface(surface) {}
    // Gives the images back (class blocks to their free lists, plain ones to the heap) and the
    // texture entry to the free list.
    void Free();

    // The surface's fields the pager reads and writes.
    uint8_t*& ColorImage();
    uint8_t*& AlphaImage();
    uint32_t& ColorBytes();
    uint32_t& AlphaBytes();
    int& Width();
    int& Height();
    uint32_t ColorFormat() const;
    uint32_t AlphaFormat() const;
    bool MipMapped() const;
    // The texture entry (null for a resident texture).
    void*& Entry();
    // The name the texture was loaded by (null when the engine has no text for it).
    const char* Name() const;
    // Re-initialises the texture objects from the images, keeping their filter settings unless told
    // not to (a first initialisation).
    void InitTexObjs(bool keepSampling = true);

    gcSurface& mSurface;
};
