// Program generation on a cache miss; a failed program is kept (as 0) so it is reported once.
#include "host/gx/ShaderCache.h"

#include "host/gx/GLProgram.h"
#include "host/os/HeapPages.h"
#include "host/os/OS.h"

#include <string>

namespace host::gx {

namespace {

// Stores each uniform's location in `p` and fixes the sampler units once, right after linking. A
// name the program doesn't have gives -1, which glUniform calls ignore.
void Locate(ShaderProgram& p) {
    GLuint g = p.program;
    p.posTex = glGetUniformLocation(g, "uPosTex");
    p.nrm = glGetUniformLocation(g, "uNrm");
    p.post = glGetUniformLocation(g, "uPost");
    p.proj = glGetUniformLocation(g, "uProj");
    p.viewport = glGetUniformLocation(g, "uViewport");
    p.lightPos = glGetUniformLocation(g, "uLightPos");
    p.lightDir = glGetUniformLocation(g, "uLightDir");
    p.lightA = glGetUniformLocation(g, "uLightA");
    p.lightK = glGetUniformLocation(g, "uLightK");
    p.lightColor = glGetUniformLocation(g, "uLightColor");
    p.amb = glGetUniformLocation(g, "uAmb");
    p.mat = glGetUniformLocation(g, "uMat");
    p.texSize = glGetUniformLocation(g, "uTexSize");
    p.reg = glGetUniformLocation(g, "uReg");
    p.konst = glGetUniformLocation(g, "uKonst");
    p.indMtx = glGetUniformLocation(g, "uIndMtx");
    p.alphaRef = glGetUniformLocation(g, "uAlphaRef");
    p.fog = glGetUniformLocation(g, "uFog");
    p.fogColor = glGetUniformLocation(g, "uFogColor");
    p.dstAlpha = glGetUniformLocation(g, "uDstAlpha");
    // glUniform1i writes to the program in use, so this comes before the sampler assignments; `g`
    // is still in use on return.
    glUseProgram(g);
    GLint records = glGetUniformLocation(g, "uRec");
    if (records >= 0) glUniform1i(records, kRecordUnit);
    for (int i = 0; i < 8; ++i) {
        std::string name = "uTex" + std::to_string(i);
        GLint loc = glGetUniformLocation(g, name.c_str());
        if (loc >= 0) glUniform1i(loc, i);
    }
    // Unit 8 belongs to uRec, so uOwnTex0 reads unit 9 and uOwnTex15 unit 24.
    for (int i = 0; i < 16; ++i) {
        std::string name = "uOwnTex" + std::to_string(i);
        GLint loc = glGetUniformLocation(g, name.c_str());
        if (loc >= 0) glUniform1i(loc, kOwnSamplerUnit + i);
    }
}

// Index 0 to 3 into `programs_` and `selected_`: KeepDepth with Records gives 1 + 2 = 3.
int Kind(AlphaFail alphaFail, MatrixSource matrices) {
    return (alphaFail == AlphaFail::Discard ? 0 : 1) + (matrices == MatrixSource::Uniforms ? 0 : 2);
}

} // namespace

ShaderProgram& ShaderCache::Get(const ShaderKey& key, AlphaFail alphaFail, MatrixSource matrices) {
    auto& programs = programs_[Kind(alphaFail, matrices)];
    auto it = programs.find(key);
    if (it != programs.end()) return it->second;
    // Inserted before the build, so a failed program is found by the next call and not built
    // again. The reference survives later inserts, since unordered_map doesn't move its elements
    // when it rehashes.
    ShaderProgram& p = programs[key];
    ShaderSources sources = GenerateShader(key, alphaFail, matrices);
    std::string log;
    p.program = LinkProgram(sources.vertex, sources.fragment, log);
    // Compiling and linking leave the driver's working memory freed in small pieces among the
    // program's lasting blocks, where the trim of the heap's top never reaches. Given back now,
    // before the program's first draw builds its rasteriser code into the same heap (trimming
    // once a frame instead leaves the peak as it was). A program is built once.
    host::os::ReturnFreeHeapPages();
    if (!p.program)
        host::os::Report("gx: cannot build a program for this combiner setting: %s\n", log.c_str());
    else
        Locate(p);
    return p;
}

// Maps the draw's key to a program key, then to a program through Get; draw keys that reduce to
// the same program key share one program.
const SelectedProgram& ShaderCache::Select(const ShaderKey& key, uint8_t keepMaps, AlphaFail alphaFail,
                                           MatrixSource matrices) {
    auto& selected = selected_[Kind(alphaFail, matrices)];
    auto it = selected.find(key);
    if (it != selected.end() && it->second.keepMaps == keepMaps) return it->second;
    // A changed `keepMaps` overwrites the key's entry in place, so a reference returned earlier
    // for this key shows the new choice.
    SelectedProgram& choice = it != selected.end() ? it->second : selected[key];
    choice.keepMaps = keepMaps;
    ShaderKey programKey = MoveTextureSwaps(key, keepMaps, ownSamplers_, choice.moved);
    // Done before Get, so that keys differing only in those names find the same program.
    if (matrices == MatrixSource::Records) ForgetPostMatrixNames(programKey);
    choice.program = &Get(programKey, alphaFail, matrices);
    // The entry may be a reused one, so the bits start from zero.
    choice.mapUnits = 0;
    for (int i = 0; i < programKey.numTevStages && i < 16; ++i) {
        const TevStageKey& st = programKey.stages[i];
        // A stage with its own sampler adds no bit; one reading map 2 through uTex2 adds 1 << 2 =
        // 4.
        if (st.texMap < 8 && !st.texSampler) choice.mapUnits |= uint8_t(1u << st.texMap);
    }
    // Indirect lookups read uTex0 to uTex7 directly, with the same `& 7` as the fragment
    // generator.
    for (int i = 0; i < programKey.numIndStages && i < 4; ++i)
        choice.mapUnits |= uint8_t(1u << (programKey.indStages[i].texMap & 7));
    return choice;
}

void ShaderCache::Clear() {
    for (auto& programs : programs_) {
        for (auto& [key, p] : programs) {
            if (p.program) glDeleteProgram(p.program);
        }
        programs.clear();
    }
    // Selections point into `programs_`, so they are dropped along with it.
    for (auto& selected : selected_) selected.clear();
}

} // namespace host::gx
