// The generated fragment program: folding what the key fixes must not change a pixel. Random keys
// are drawn twice into an offscreen target, once with the folded program and once with the literal
// one, with the same random registers, konst colours, textures and interpolated inputs.
#include "host/gx/GLApi.h"
#include "host/gx/GLProgram.h"
#include "host/gx/GLTestFixture.h"
#include "host/gx/ShaderGen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace host::gx::gltest {

namespace {

// Checks the shader generator at two levels. The first tests use hand-made keys and look only at
// predicates and generated text. ShaderFoldTest needs a GL context: RandomKey makes a key,
// TestVertexProgram supplies matching inputs, and Draw renders the literal and the folded fragment
// program with the same seed so that their bytes can be compared. The fixture's SetUp saves the GL
// bindings and creates the textures and target that Draw relies on, and TearDown puts the bindings
// back.
TEST(AlphaCompareCanFail, FollowsTheOutcomesEachFunctionCanHave) {
    struct Case {
        CompareFunc comp0, comp1;
        AlphaOp op;
        bool canFail;
    };
    // The predicate is given the functions but no reference values, so anything besides ALWAYS and
    // NEVER may go either way. For LESS or GEQUAL, an alpha of 100 with references 50 and 200
    // fails both.
    const Case cases[] = {
        {ALWAYS, ALWAYS, AOP_AND, false}, {ALWAYS, ALWAYS, AOP_OR, false},  {ALWAYS, ALWAYS, AOP_XNOR, false},
        {ALWAYS, ALWAYS, AOP_XOR, true}, // true != true
        {ALWAYS, NEVER, AOP_AND, true},   {ALWAYS, NEVER, AOP_OR, false},   {NEVER, NEVER, AOP_XNOR, false},
        {NEVER, NEVER, AOP_XOR, true},    {GREATER, ALWAYS, AOP_AND, true}, {GREATER, ALWAYS, AOP_OR, false},
        {LESS, GEQUAL, AOP_OR, true}, // the references are unknown: both may be false
        {NEVER, ALWAYS, AOP_XOR, false},  {EQUAL, NEVER, AOP_XNOR, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlphaCompareCanFail(uint8_t(c.comp0), uint8_t(c.comp1), uint8_t(c.op)), c.canFail)
            << "functions " << c.comp0 << ", " << c.comp1 << " op " << c.op;
    }
}

TEST(GenerateFragmentShader, DiscardsOnlyWhenTheCompareCanFail) {
    // A program that may discard loses the rasteriser's early depth test.
    ShaderKey key;
    key.alphaComp0 = ALWAYS, key.alphaComp1 = ALWAYS, key.alphaOp = AOP_AND;
    EXPECT_EQ(GenerateFragmentShader(key, AlphaFail::Discard, Folding::Fold).find("discard"),
              std::string::npos);
    // The second compare and the AND are still those set above, so this one change makes a failure
    // possible.
    key.alphaComp0 = GREATER;
    EXPECT_NE(GenerateFragmentShader(key, AlphaFail::Discard, Folding::Fold).find("discard"),
              std::string::npos);
}

TEST(CoordHasDepth, KeepsTheThirdComponentWhereItIsRead) {
    ShaderKey key;
    // One generator for each way a coordinate can need its third component, plus the emboss
    // generator that reads the first of them.
    key.numTexGens = 4;
    key.texGens[0] = {uint8_t(TG_MTX2x4), uint8_t(TG_POS), 0, uint8_t(PTIDENTITY)};
    key.texGens[1] = {uint8_t(TG_MTX3x4), uint8_t(TG_POS), 0, uint8_t(PTIDENTITY)}; // divided by
    key.texGens[2] = {uint8_t(TG_MTX2x4), uint8_t(TG_TEX0), 0, uint8_t(PTTEXMTX0)}; // post-transform
    key.texGens[3] = {uint8_t(TG_BUMP0), uint8_t(TG_TEXCOORD0), 0, uint8_t(PTIDENTITY)};
    EXPECT_TRUE(CoordHasDepth(key, 0)); // the emboss generator starts from it
    EXPECT_TRUE(CoordHasDepth(key, 1));
    EXPECT_TRUE(CoordHasDepth(key, 2));
    // Nothing comes after generator 3 to start from it, and it has neither a 3x4 matrix nor a post
    // matrix.
    EXPECT_FALSE(CoordHasDepth(key, 3));
    // The emboss now starts from coordinate 1, so nothing reads the third component of coordinate
    // 0 any more.
    key.texGens[3].source = TG_TEXCOORD1;
    EXPECT_FALSE(CoordHasDepth(key, 0));
    key.texGens[3].source = TG_POS; // not a generated coordinate: the emboss starts from the first
    EXPECT_TRUE(CoordHasDepth(key, 0));
    EXPECT_FALSE(CoordHasDepth(key, 4)); // past the count
}

// Random keys within the values the key can hold, weighted towards working set-ups (most stages
// add at unit scale and read generated coordinates) so that the pictures are not flat.
ShaderKey RandomKey(std::mt19937& rng) {
    // Gives 0 to n - 1. All choices come from one generator in sequence, so adding, removing or
    // reordering a draw changes every key after it. The standard does not fix the distribution's
    // algorithm, so another standard library may produce other keys from the same seed.
    auto pick = [&](int n) { return uint8_t(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    auto chance = [&](int percent) { return pick(100) < percent; };
    // Weights are made by repetition: 8 of the 19 entries are TEV_ADD, so it comes up about 42% of
    // the time.
    static const uint8_t ops[] = {TEV_ADD, TEV_ADD, TEV_ADD, TEV_ADD, TEV_ADD, TEV_ADD, TEV_ADD,
                                  TEV_ADD, TEV_SUB, TEV_SUB, TEV_SUB, 8,       9,       10,
                                  11,      12,      13,      14,      15};
    // a, b and c: the picture's varying sources, constants and registers; d: mostly nothing or the
    // previous result, as in real set-ups.
    static const uint8_t colorIns[] = {CC_CPREV, CC_APREV, CC_C0,   CC_A0,   CC_C1,   CC_A1,  CC_C2,
                                       CC_A2,    CC_TEXC,  CC_TEXA, CC_RASC, CC_RASA, CC_ONE, CC_HALF,
                                       CC_KONST, CC_ZERO,  CC_TEXC, CC_RASC, CC_TEXC, CC_ONE, CC_ZERO};
    static const uint8_t colorDs[] = {CC_ZERO, CC_ZERO, CC_ZERO,  CC_CPREV, CC_CPREV, CC_C0,
                                      CC_TEXC, CC_RASC, CC_KONST, CC_APREV, CC_HALF};
    static const uint8_t alphaIns[] = {CA_APREV, CA_A0,   CA_A1,   CA_A2,   CA_TEXA, CA_RASA,
                                       CA_KONST, CA_ZERO, CA_ZERO, CA_TEXA, CA_RASA};
    ShaderKey key;
    key.numTevStages = uint8_t(1 + pick(6));
    key.numTexGens = uint8_t(1 + pick(8));
    // 0 to 2 channels, so keys without any colour channel occur too.
    key.numChans = pick(3);
    for (int i = 0; i < key.numTexGens; ++i) {
        TexGenKey& g = key.texGens[i];
        // Only the form of the coordinate matters here, vec2 or vec3, because TestVertexProgram
        // writes the values itself and uses neither the source nor the matrices.
        g.type = chance(30) ? TG_MTX3x4 : TG_MTX2x4;
        g.source = TG_POS;
        // Post matrices are three rows apart, so the offsets run from 0 to 57 in steps of 3.
        g.postMtx = chance(20) ? uint8_t(PTTEXMTX0 + 3 * pick(20)) : uint8_t(PTIDENTITY);
    }
    auto scale = [&] { return chance(70) ? uint8_t(CS_SCALE_1) : pick(4); };
    auto bias = [&] { return chance(70) ? uint8_t(TB_ZERO) : pick(3); };
    for (int i = 0; i < key.numTevStages; ++i) {
        TevStageKey& st = key.stages[i];
        for (int k = 0; k < 4; ++k) {
            // The tables hold single bytes, so sizeof is also their element count; a wider element
            // type would make these picks run past the end. Input 3 is d and has its own table.
            st.colorIn[k] = k < 3 ? colorIns[pick(sizeof colorIns)] : colorDs[pick(sizeof colorDs)];
            st.alphaIn[k] = alphaIns[pick(sizeof alphaIns)];
        }
        st.colorOp = ops[pick(sizeof ops)], st.alphaOp = ops[pick(sizeof ops)];
        st.colorBias = bias(), st.alphaBias = bias();
        st.colorScale = scale(), st.alphaScale = scale();
        st.colorClamp = chance(80), st.alphaClamp = chance(80);
        // The last stage usually writes the output register.
        const bool last = i == key.numTevStages - 1;
        // In the last stage register 0 comes up 85% of the time: 80% directly, and a quarter of
        // the remaining 20%.
        st.colorOut = last && chance(80) ? uint8_t(0) : pick(4);
        st.alphaOut = last && chance(80) ? uint8_t(0) : pick(4);
        // One time in ten the index is taken from all eight, so a stage may name a coordinate
        // beyond numTexGens.
        st.texCoord = chance(90) ? pick(key.numTexGens) : pick(8);
        st.texMap = chance(90) ? pick(8) : uint8_t(0xFF);
        // The short circuit means that no random number is drawn here when the stage has no
        // texture map.
        st.texDisabled = st.texMap < 8 && chance(5);
        st.channel = chance(70) ? (chance(50) ? uint8_t(COLOR0A0) : uint8_t(COLOR1A1)) : uint8_t(0xFF);
        st.kColorSel = pick(0x20), st.kAlphaSel = pick(0x20);
        st.rasSwap = pick(4), st.texSwap = pick(4);
    }
    for (int t = 0; t < 4; ++t) {
        // Table 0 is always the identity; in the others each entry has an even chance of being
        // kept in place before a random pick is made.
        for (int c = 0; c < 4; ++c) key.swapTables[t][c] = t == 0 || chance(50) ? uint8_t(c) : pick(4);
    }
    // Compares that pass part of the picture are the interesting ones.
    static const uint8_t comps[] = {ALWAYS, ALWAYS,  ALWAYS, ALWAYS, ALWAYS, LESS,
                                    LEQUAL, GREATER, GEQUAL, NEVER,  EQUAL,  NEQUAL};
    const bool compares = chance(40);
    // Without compares both functions are ALWAYS, yet such a key can still fail when the operation
    // picked below is AOP_XOR.
    key.alphaComp0 = compares ? comps[pick(sizeof comps)] : uint8_t(ALWAYS);
    key.alphaComp1 = compares ? comps[pick(sizeof comps)] : uint8_t(ALWAYS);
    key.alphaOp = chance(80) ? pick(2) : pick(4); // AOP_AND, AOP_OR mostly
    return key;
}

// Inputs that vary over the picture: colours from the position, coordinates with a third
// component between 0.5 and 2 where the fragment program divides by it.
std::string TestVertexProgram(const ShaderKey& key) {
    std::string s = "#version 330 core\nout vec4 vClr0;\nout vec4 vClr1;\n";
    // The types come from CoordHasDepth, as in GenerateVertexShader, because the fragment program
    // declares its inputs to match and would not link otherwise.
    for (int i = 0; i < key.numTexGens; ++i)
        s += std::string(CoordHasDepth(key, i) ? "out vec3 vTex" : "out vec2 vTex") + std::to_string(i) +
             ";\n";
    s += "void main() {\n";
    // One triangle covers the whole target without any vertex attributes: vertices 0, 1 and 2 land
    // on (-1, -1), (3, -1) and (-1, 3).
    s += "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n";
    s += "    gl_Position = vec4(p, 0.0, 1.0);\n";
    // q runs from 0 to 1 across the visible part of the triangle.
    s += "    vec2 q = p * 0.5 + 0.5;\n";
    s += "    vClr0 = vec4(q.x, q.y, 1.0 - q.x, q.x * q.y);\n";
    s += "    vClr1 = vec4(1.0 - q.y, q.x * 0.7, q.y * 0.3 + 0.2, 1.0 - q.x * q.y);\n";
    for (int i = 0; i < key.numTexGens; ++i) {
        std::string n = std::to_string(i), f = std::to_string(i + 1);
        // The number is pasted in front of the decimals, so generator 0 scales x by 1.3 and
        // generator 1 by 2.3, and no two coordinates are alike.
        std::string xy = "vec2(q.x * " + f + ".3 - q.y, q.y * " + f + ".1 + q.x * 0.5)";
        if (CoordHasDepth(key, i))
            s += "    vTex" + n + " = vec3(" + xy + ", 0.5 + 1.5 * q.y);\n";
        else
            s += "    vTex" + n + " = " + xy + ";\n";
    }
    s += "}\n";
    return s;
}

class ShaderFoldTest : public GLPixelTest {
protected:
    static constexpr int kSize = 32;

    void SetUp() override {
        GLPixelTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be checked
        // before any GL call is made here.
        if (IsSkipped()) return;
        // Leave the back end's bindings as they were.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &savedActive_);
        // The 2D binding is queried for the active unit only, so each unit is selected in turn,
        // after the active one has been saved.
        for (int unit = 0; unit < 8; ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &savedTextures_[unit]);
        }
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer_);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVertexArray_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram_);

        // A fixed seed used without a distribution gives the same texels on every run and with
        // every standard library.
        std::mt19937 rng(7);
        glGenTextures(8, textures_);
        std::vector<uint8_t> texels(16 * 16 * 4);
        for (int unit = 0; unit < 8; ++unit) {
            for (auto& t : texels) t = uint8_t(rng());
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, textures_[unit]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            // Only level 0 is uploaded; the default mipmapped minifying filter would leave the
            // texture incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // The test coordinates go well outside 0 to 1, and repeating keeps the texels varying
            // there.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        // A core profile refuses to draw without a vertex array bound, even when no attribute is
        // read.
        glGenVertexArrays(1, &vertexArray_);
    }

    void TearDown() override {
        // framebuffer_ is still 0 when SetUp stopped at a skip; nothing was created or saved then.
        if (!framebuffer_) return;
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &colour_);
        glDeleteTextures(8, textures_);
        // Deleting a bound texture resets its unit to 0, so the old bindings go back after the
        // deletion.
        for (int unit = 0; unit < 8; ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, GLuint(savedTextures_[unit]));
        }
        // Comes after the loop, which leaves unit 7 active.
        glActiveTexture(GLenum(savedActive_));
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(savedFramebuffer_));
        glBindVertexArray(GLuint(savedVertexArray_));
        glUseProgram(GLuint(savedProgram_));
    }

    // The picture the program draws over a sentinel colour (so that discarded pixels show), with
    // the blending the back end uses for AlphaFail::KeepDepth. Empty when it does not link.
    std::vector<uint8_t> Draw(const std::string& vertex, const std::string& fragment, AlphaFail alphaFail,
                              uint32_t seed, std::string& log) {
        // On failure LinkProgram's 0 becomes an empty result, which the caller tells from a
        // picture by its size.
        GLuint program = LinkProgram(vertex, fragment, log);
        if (!program) return {};
        glUseProgram(program);
        // The same seed and the same order of draws give both programs of a pair identical
        // registers, constants and references.
        std::mt19937 rng(seed);
        auto range = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        GLint regs[16], konst[16];
        // Registers mostly hold colours; some hold the extremes of their signed 11 bits.
        for (GLint& r : regs) r = range(0, 3) == 0 ? range(-1024, 1023) : range(0, 255);
        for (GLint& k : konst) k = range(0, 255);
        float sizes[16];
        for (float& s : sizes) s = 16.0f;
        // A uniform that folding removed has location -1, and glUniform calls ignore that
        // location, so the same calls serve both programs.
        auto loc = [&](const char* name) { return glGetUniformLocation(program, name); };
        glUniform4iv(loc("uReg"), 4, regs);
        glUniform4iv(loc("uKonst"), 4, konst);
        glUniform2fv(loc("uTexSize"), 8, sizes);
        glUniform2i(loc("uAlphaRef"), range(0, 255), range(0, 255));
        glUniform1i(loc("uDstAlpha"), -1);
        for (int unit = 0; unit < 8; ++unit) {
            std::string name = "uTex" + std::to_string(unit);
            glUniform1i(loc(name.c_str()), unit);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, kSize, kSize);
        // Drawing state left by other code could cut away or alter part of the picture, so
        // whatever matters is set explicitly.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_COLOR_LOGIC_OP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(1.0f, 0.0f, 1.0f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (alphaFail == AlphaFail::KeepDepth) {
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            // The blend factor is the alpha of the fragment program's second output: 1 replaces
            // the sentinel, 0 leaves it standing.
            glBlendFunc(GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glBindVertexArray(vertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        // A row is 32 * 4 = 128 bytes, a multiple of 4, so the rows arrive without padding and
        // fill the vector exactly.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glDisable(GL_BLEND);
        // A program that is still current would only be marked for deletion, so it is released
        // first.
        glUseProgram(0);
        glDeleteProgram(program);
        return pixels;
    }

    // Zero means not created; TearDown relies on that for framebuffer_.
    GLuint textures_[8] = {}, colour_ = 0, framebuffer_ = 0, vertexArray_ = 0;
    GLint savedActive_ = GL_TEXTURE0, savedTextures_[8] = {}, savedFramebuffer_ = 0, savedVertexArray_ = 0,
          savedProgram_ = 0;
};

TEST_F(ShaderFoldTest, FoldedProgramsDrawTheLiteralProgramsPixels) {
    std::mt19937 rng(20261214);
    int discarding = 0, compared = 0;
    for (int n = 0; n < 120; ++n) {
        const ShaderKey key = RandomKey(rng);
        // Every third key takes the blending path, 40 of the 120.
        const AlphaFail alphaFail = n % 3 == 2 ? AlphaFail::KeepDepth : AlphaFail::Discard;
        const std::string vertex = TestVertexProgram(key);
        const std::string folded = GenerateFragmentShader(key, alphaFail, Folding::Fold);
        const std::string literal = GenerateFragmentShader(key, alphaFail, Folding::Literal);
        // Drawn from the same generator as the keys, so each key gets its own inputs while its two
        // draws share them.
        const uint32_t seed = uint32_t(rng());
        std::string log;
        // The literal program is the reference. If either program fails to link, the ASSERT ends
        // the whole test, since there is nothing to compare.
        const std::vector<uint8_t> want = Draw(vertex, literal, alphaFail, seed, log);
        ASSERT_FALSE(want.empty()) << log;
        const std::vector<uint8_t> got = Draw(vertex, folded, alphaFail, seed, log);
        ASSERT_FALSE(got.empty()) << log << "\n" << folded;
        // The bytes must match exactly, with no tolerance. Index 130 is pixel 32, the first of the
        // second row, component 2.
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (want[i] != got[i]) {
                ADD_FAILURE() << "key " << n << ": pixel " << i / 4 << " component " << i % 4 << " is "
                              << int(got[i]) << ", the literal program draws " << int(want[i]) << "\n"
                              << folded;
                // One difference per key is reported; the failure is not fatal, so the remaining
                // keys are still drawn.
                break;
            }
        }
        ++compared;
        if (AlphaCompareCanFail(key.alphaComp0, key.alphaComp1, key.alphaOp)) ++discarding;
    }
    // Both kinds of compare were among the keys.
    EXPECT_GT(discarding, 0);
    // If all keys could fail, or none could, one side of the discard decision would go untested
    // without anyone noticing.
    EXPECT_LT(discarding, compared);
}

} // namespace

} // namespace host::gx::gltest
