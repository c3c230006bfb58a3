// Generated programs cached by the whole normalised key (byte hash, byte equality), with the
// locations of their uniforms looked up once.
#pragma once

#include "host/gx/GLApi.h"
#include "host/gx/GXShaderKey.h"
#include "host/gx/ShaderGen.h"

#include <cstddef>
#include <unordered_map>

namespace host::gx {

struct ShaderProgram {
    GLuint program = 0; // 0 when generation failed (reported once; draws with it are skipped)
    GLint posTex = -1, nrm = -1, post = -1, proj = -1, viewport = -1;
    GLint lightPos = -1, lightDir = -1, lightA = -1, lightK = -1, lightColor = -1, amb = -1, mat = -1;
    GLint texSize = -1, reg = -1, konst = -1, indMtx = -1, alphaRef = -1, fog = -1, fogColor = -1,
          dstAlpha = -1;
    // Uploads are skipped while the back end's state epoch is the one last uploaded.
    uint64_t uploadedSerial = 0;
};

// The program a draw's key is drawn with, and the samplers of its own that the draw binds.
struct SelectedProgram {
    ShaderProgram* program = nullptr;
    MovedSwaps moved;
    uint8_t mapUnits = 0; // bit per map whose own unit the program samples (or sizes by)
    uint8_t keepMaps = 0; // the maps whose swaps were kept in the program
};

// Invariant: every program in the cache stays valid until Clear (which needs the context); a
// selection points at a program of the cache.
class ShaderCache {
public:
    // The program of the key, generating and linking it on first use.
    ShaderProgram& Get(const ShaderKey& key, AlphaFail alphaFail = AlphaFail::Discard,
                       MatrixSource matrices = MatrixSource::Uniforms);
    // The program of a draw's key with the texture swaps moved into own samplers where they can
    // be (MoveTextureSwaps with `keepMaps` and the limit of SetOwnSamplers), chosen once per key
    // and `keepMaps`.
    const SelectedProgram& Select(const ShaderKey& key, uint8_t keepMaps, AlphaFail alphaFail,
                                  MatrixSource matrices);
    // How many own samplers a program may have (the texture units past kOwnSamplerUnit, at most
    // 16); 0, the start, keeps every swap in the programs.
    void SetOwnSamplers(int count) { ownSamplers_ = count; }
    void Clear();
    std::size_t Size() const {
        std::size_t n = 0;
        for (const auto& programs : programs_) n += programs.size();
        return n;
    }

private:
    // By AlphaFail (the usual programs and the ones that keep depth for failed pixels) and by
    // MatrixSource.
    std::unordered_map<ShaderKey, ShaderProgram, ShaderKeyHash> programs_[4];
    // By the draw's key, for the same four kinds.
    std::unordered_map<ShaderKey, SelectedProgram, ShaderKeyHash> selected_[4];
    int ownSamplers_ = 0;
};

} // namespace host::gx
