// The texture combiner, indirect texturing, pixel operations, frame-buffer copies and textures.
#include "host/gx/GXInternal.h"
#include <cmath>
#include <cstring>

namespace host::gx {

using detail::Assign;
using detail::Bad;
using detail::MutableState;
using detail::Touch;
using detail::TouchKey;

// ---- TEV ------------------------------------------------------------------------------------------

void SetNumTevStages(uint8_t count) {
    // This is a count, not an index, so 16 itself is accepted while 0 is refused. A refused call
    // returns before the state is written.
    if (count < 1 || count > MAX_TEVSTAGE) return (void)Bad("SetNumTevStages", "count not in 1..16");
    // Assign stores the value and tells whether it differed, so repeating the current setting does
    // not disturb the shader key.
    if (Assign(MutableState().numTevStages, count)) TouchKey();
}

// Expands a preset into inputs and operations through the four setters below, so change tracking
// stays in one place. The inputs follow the combiner formula d + (1 - c) * a + c * b.
void SetTevOp(TevStageID stage, TevMode mode) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevOp", "stage out of range");
    if (mode > PASSCLR) return (void)Bad("SetTevOp", "unknown mode");
    // The first stage starts from the rasterised colour, later ones from the previous result.
    const TevColorArg c = stage == TEVSTAGE0 ? CC_RASC : CC_CPREV;
    const TevAlphaArg a = stage == TEVSTAGE0 ? CA_RASA : CA_APREV;
    switch (mode) {
    case MODULATE:
        // With a and d zero, only b * c remains: texture times incoming colour, so 0.5 and 0.5
        // give 0.25. Alpha is multiplied in the same way.
        SetTevColorIn(stage, CC_ZERO, CC_TEXC, c, CC_ZERO);
        SetTevAlphaIn(stage, CA_ZERO, CA_TEXA, a, CA_ZERO);
        break;
    case DECAL:
        // Texture alpha mixes from the incoming colour (alpha 0) to the texture colour (alpha 1).
        // The incoming alpha passes through d unchanged.
        SetTevColorIn(stage, c, CC_TEXC, CC_TEXA, CC_ZERO);
        SetTevAlphaIn(stage, CA_ZERO, CA_ZERO, CA_ZERO, a);
        break;
    case BLEND:
        // Here the texture colour is itself the mixing weight, component by component, between the
        // incoming colour and one. Alpha is multiplied as for MODULATE.
        SetTevColorIn(stage, c, CC_ONE, CC_TEXC, CC_ZERO);
        SetTevAlphaIn(stage, CA_ZERO, CA_TEXA, a, CA_ZERO);
        break;
    case REPLACE:
        // With a, b and c zero, the result is d alone, so the incoming colour and alpha are
        // ignored.
        SetTevColorIn(stage, CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXC);
        SetTevAlphaIn(stage, CA_ZERO, CA_ZERO, CA_ZERO, CA_TEXA);
        break;
    case PASSCLR:
        SetTevColorIn(stage, CC_ZERO, CC_ZERO, CC_ZERO, c);
        SetTevAlphaIn(stage, CA_ZERO, CA_ZERO, CA_ZERO, a);
        break;
    }
    // All presets share a plain add without bias or scaling. The output must be TEVPREV, because a
    // later stage set up here reads its input from CC_CPREV and CA_APREV.
    SetTevColorOp(stage, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetTevAlphaOp(stage, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
}

void SetTevColorIn(TevStageID stage, TevColorArg a, TevColorArg b, TevColorArg c, TevColorArg d) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevColorIn", "stage out of range");
    // The range check relies on CC_ZERO being the highest input value; an input added after it
    // would be refused here.
    if (a > CC_ZERO || b > CC_ZERO || c > CC_ZERO || d > CC_ZERO)
        return (void)Bad("SetTevColorIn", "unknown input");
    TevColorArg* in = MutableState().tevStages[stage].colorIn;
    bool changed = Assign(in[0], a);
    // The |= form matters: with || a change in an earlier input would skip the remaining Assign
    // calls, and their values would never be stored.
    changed |= Assign(in[1], b);
    changed |= Assign(in[2], c);
    changed |= Assign(in[3], d);
    if (changed) TouchKey();
}

void SetTevAlphaIn(TevStageID stage, TevAlphaArg a, TevAlphaArg b, TevAlphaArg c, TevAlphaArg d) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevAlphaIn", "stage out of range");
    if (a > CA_ZERO || b > CA_ZERO || c > CA_ZERO || d > CA_ZERO)
        return (void)Bad("SetTevAlphaIn", "unknown input");
    TevAlphaArg* in = MutableState().tevStages[stage].alphaIn;
    bool changed = Assign(in[0], a);
    changed |= Assign(in[1], b);
    changed |= Assign(in[2], c);
    changed |= Assign(in[3], d);
    if (changed) TouchKey();
}

namespace {
// The operation values are not contiguous: two arithmetic ones, then the run of comparisons. A
// plain upper bound would let the values in between through.
bool ValidTevOp(TevOp op) {
    return op == TEV_ADD || op == TEV_SUB || (op >= TEV_COMP_R8_GT && op <= TEV_COMP_RGB8_EQ);
}
} // namespace

void SetTevColorOp(TevStageID stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevRegID out) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevColorOp", "stage out of range");
    // Everything is checked before the first write, so a refused call cannot leave the stage with
    // half of its new settings.
    if (!ValidTevOp(op) || bias > TB_SUBHALF || scale > CS_DIVIDE_2 || out >= MAX_TEVREG)
        return (void)Bad("SetTevColorOp", "unknown setting");
    TevStageSetting& s = MutableState().tevStages[stage];
    bool changed = Assign(s.colorOp, op);
    changed |= Assign(s.colorBias, bias);
    changed |= Assign(s.colorScale, scale);
    changed |= Assign(s.colorClamp, clamp);
    changed |= Assign(s.colorOut, out);
    if (changed) TouchKey();
}

void SetTevAlphaOp(TevStageID stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevRegID out) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevAlphaOp", "stage out of range");
    if (!ValidTevOp(op) || bias > TB_SUBHALF || scale > CS_DIVIDE_2 || out >= MAX_TEVREG)
        return (void)Bad("SetTevAlphaOp", "unknown setting");
    TevStageSetting& s = MutableState().tevStages[stage];
    bool changed = Assign(s.alphaOp, op);
    changed |= Assign(s.alphaBias, bias);
    changed |= Assign(s.alphaScale, scale);
    changed |= Assign(s.alphaClamp, clamp);
    changed |= Assign(s.alphaOut, out);
    if (changed) TouchKey();
}

// Color components fit the wider signed registers without saturation. Register contents are not
// part of the key, so this calls Touch rather than TouchKey, and does so even if the colour is the
// same.
void SetTevColor(TevRegID reg, Color color) {
    if (reg >= MAX_TEVREG) return (void)Bad("SetTevColor", "register out of range");
    MutableState().tevColors[reg] = ColorS10{color.r, color.g, color.b, color.a};
    Touch();
}

void SetTevColorS10(TevRegID reg, ColorS10 color) {
    if (reg >= MAX_TEVREG) return (void)Bad("SetTevColorS10", "register out of range");
    // The registers are 11-bit signed: saturate rather than wrap.
    auto sat = [](int16_t v) -> int16_t { return v < -1024 ? -1024 : (v > 1023 ? 1023 : v); };
    // 1500 is stored as 1023 and -2000 as -1024. Keeping just the low 11 bits of 1500 would have
    // turned it into -548.
    MutableState().tevColors[reg] = ColorS10{sat(color.r), sat(color.g), sat(color.b), sat(color.a)};
    Touch();
}

// Only the value of the constant changes here. Which constant a stage reads is chosen by
// SetTevKColorSel and SetTevKAlphaSel, and that choice does belong to the key.
void SetTevKColor(TevKColorID id, Color color) {
    if (id >= MAX_KCOLOR) return (void)Bad("SetTevKColor", "constant out of range");
    MutableState().kColors[id] = color;
    Touch();
}

void SetTevKColorSel(TevStageID stage, TevKColorSel sel) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevKColorSel", "stage out of range");
    // Selectors come in two runs, fixed fractions up to TEV_KCSEL_1_8 and constant registers from
    // TEV_KCSEL_K0 on. Values in the gap between them are refused.
    if (sel > TEV_KCSEL_K3_A || (sel > TEV_KCSEL_1_8 && sel < TEV_KCSEL_K0))
        return (void)Bad("SetTevKColorSel", "unknown selector");
    if (Assign(MutableState().tevStages[stage].kColorSel, sel)) TouchKey();
}

void SetTevKAlphaSel(TevStageID stage, TevKAlphaSel sel) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevKAlphaSel", "stage out of range");
    // The second run starts at TEV_KASEL_K0_R because alpha needs a single component; a selector
    // for a whole constant colour has no meaning here.
    if (sel > TEV_KASEL_K3_A || (sel > TEV_KASEL_1_8 && sel < TEV_KASEL_K0_R))
        return (void)Bad("SetTevKAlphaSel", "unknown selector");
    if (Assign(MutableState().tevStages[stage].kAlphaSel, sel)) TouchKey();
}

void SetTevOrder(TevStageID stage, TexCoordID coord, uint32_t map, ChannelID chan) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevOrder", "stage out of range");
    // The map argument may carry the TEX_DISABLE flag on top of the map number, which is why it is
    // a uint32_t. The flag is stripped for the range check only.
    const uint32_t mapId = map & ~static_cast<uint32_t>(TEX_DISABLE);
    if ((coord >= MAX_TEXCOORD && coord != TEXCOORD_NULL) || (mapId >= MAX_TEXMAP && mapId != TEXMAP_NULL) ||
        (chan > ALPHA_BUMPN && chan != COLOR_NULL))
        return (void)Bad("SetTevOrder", "coordinate, map or channel out of range");
    TevStageSetting& s = MutableState().tevStages[stage];
    bool changed = Assign(s.texCoord, coord);
    // Stores the argument with its flag, not mapId, so that disabling the texture of a stage also
    // counts as a change of the key.
    changed |= Assign(s.texMap, map);
    changed |= Assign(s.channel, chan);
    if (changed) TouchKey();
}

void SetTevSwapMode(TevStageID stage, TevSwapSel rasSel, TevSwapSel texSel) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevSwapMode", "stage out of range");
    // Both arguments are indices into the tables filled by SetTevSwapModeTable, one for the
    // rasterised colour and one for the texture colour. Several stages may share a table.
    if (rasSel >= MAX_TEVSWAP || texSel >= MAX_TEVSWAP) return (void)Bad("SetTevSwapMode", "unknown table");
    TevStageSetting& s = MutableState().tevStages[stage];
    bool changed = Assign(s.rasSwap, rasSel);
    changed |= Assign(s.texSwap, texSel);
    if (changed) TouchKey();
}

void SetTevSwapModeTable(TevSwapSel table, TevColorChan red, TevColorChan green, TevColorChan blue,
                         TevColorChan alpha) {
    if (table >= MAX_TEVSWAP) return (void)Bad("SetTevSwapModeTable", "table out of range");
    if (red > CH_ALPHA || green > CH_ALPHA || blue > CH_ALPHA || alpha > CH_ALPHA)
        return (void)Bad("SetTevSwapModeTable", "unknown component");
    // Slot i names the source component for output i, in the order red, green, blue, alpha.
    // Passing CH_ALPHA for the first three spreads alpha over the colour.
    uint8_t* t = MutableState().swapTables[table];
    bool changed = Assign(t[0], red);
    changed |= Assign(t[1], green);
    changed |= Assign(t[2], blue);
    changed |= Assign(t[3], alpha);
    if (changed) TouchKey();
}

// ---- Indirect texturing ---------------------------------------------------------------------------

void SetNumIndStages(uint8_t count) {
    // Unlike SetNumTevStages, zero is valid here and means that no indirect stage is used.
    if (count > MAX_INDTEXSTAGE) return (void)Bad("SetNumIndStages", "count above 4");
    if (Assign(MutableState().numIndStages, count)) TouchKey();
}

void SetIndTexOrder(IndTexStageID stage, TexCoordID coord, TexMapID map) {
    if (stage >= MAX_INDTEXSTAGE) return (void)Bad("SetIndTexOrder", "stage out of range");
    // An indirect stage needs a real coordinate and a real map, so the null values that
    // SetTevOrder accepts are refused here.
    if (coord >= MAX_TEXCOORD || map >= MAX_TEXMAP)
        return (void)Bad("SetIndTexOrder", "coordinate or map out of range");
    IndStageSetting& s = MutableState().indStages[stage];
    bool changed = Assign(s.texCoord, coord);
    changed |= Assign(s.texMap, map);
    if (changed) TouchKey();
}

void SetIndTexCoordScale(IndTexStageID stage, IndTexScale scaleS, IndTexScale scaleT) {
    if (stage >= MAX_INDTEXSTAGE) return (void)Bad("SetIndTexCoordScale", "stage out of range");
    if (scaleS > ITS_256 || scaleT > ITS_256) return (void)Bad("SetIndTexCoordScale", "unknown scale");
    IndStageSetting& s = MutableState().indStages[stage];
    bool changed = Assign(s.scaleS, scaleS);
    changed |= Assign(s.scaleT, scaleT);
    if (changed) TouchKey();
}

void SetIndTexMtx(IndTexMtxID id, const float offset[2][3], int8_t scaleExp) {
    // Only the three stored matrices can be written. ITM_OFF and the dynamic s and t selectors are
    // valid for a stage in SetTevIndirect but have no contents to set.
    if (id < ITM_0 || id > ITM_2) return (void)Bad("SetIndTexMtx", "matrix out of range");
    if (!offset) return (void)Bad("SetIndTexMtx", "null matrix");
    // The hardware keeps a 6-bit exponent biased by 17.
    if (scaleExp < -17 || scaleExp > 46) return (void)Bad("SetIndTexMtx", "scale exponent out of range");
    // The ids start at ITM_0 rather than at zero, so subtracting it gives the array index: ITM_0
    // goes to slot 0.
    IndMtxSetting& m = MutableState().indMtx[id - ITM_0];
    std::memcpy(m.m, offset, sizeof(m.m));
    m.scaleExp = scaleExp;
    // The matrix contents are values for the existing shader, so the key stays as it is; the
    // matrix a stage selects is in the key.
    Touch();
}

void SetTevIndirect(TevStageID stage, IndTexStageID indStage, IndTexFormat format, IndTexBiasSel bias,
                    IndTexMtxID matrix, IndTexWrap wrapS, IndTexWrap wrapT, bool addPrev, bool utcLod,
                    IndTexAlphaSel alphaSel) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevIndirect", "stage out of range");
    // Matrix selectors form three separate runs: off and the plain matrices, the s-dynamic ones
    // and the t-dynamic ones. Each run needs its own bounds because the values between them are
    // invalid.
    const bool matrixOk =
        matrix <= ITM_2 || (matrix >= ITM_S0 && matrix <= ITM_S2) || (matrix >= ITM_T0 && matrix <= ITM_T2);
    if (indStage >= MAX_INDTEXSTAGE || format > ITF_3 || bias > ITB_STU || !matrixOk || wrapS > ITW_0 ||
        wrapT > ITW_0 || alphaSel > ITBA_U)
        return (void)Bad("SetTevIndirect", "unknown setting");
    TevStageSetting& s = MutableState().tevStages[stage];
    bool changed = Assign(s.indStage, indStage);
    changed |= Assign(s.indFormat, format);
    changed |= Assign(s.indBias, bias);
    changed |= Assign(s.indMatrix, matrix);
    changed |= Assign(s.indWrapS, wrapS);
    changed |= Assign(s.indWrapT, wrapT);
    changed |= Assign(s.indAddPrev, addPrev);
    changed |= Assign(s.indUtcLod, utcLod);
    changed |= Assign(s.indAlpha, alphaSel);
    if (changed) TouchKey();
}

// Clears any indirect setup of the stage by writing neutral settings: no matrix, bias, wrap,
// carried offset or alpha. The stage is checked here as well so that the report names this
// function.
void SetTevDirect(TevStageID stage) {
    if (stage >= MAX_TEVSTAGE) return (void)Bad("SetTevDirect", "stage out of range");
    SetTevIndirect(stage, INDTEXSTAGE0, ITF_8, ITB_NONE, ITM_OFF, ITW_OFF, ITW_OFF, false, false, ITBA_OFF);
}

// Overwrites the indirect settings of three consecutive stages. The highest start is stage 13,
// since 13 + 2 = 15 is the last stage, and a later start is refused before any stage is written.
void SetTevIndBumpST(TevStageID stage, IndTexStageID indStage, IndTexMtxID matrix) {
    // Three stages: s offset through the s-dynamic matrix, t offset added through the t-dynamic
    // matrix, then the sum applied to a stage's own coordinate.
    if (stage + 2 >= MAX_TEVSTAGE) return (void)Bad("SetTevIndBumpST", "stage out of range");
    if (matrix < ITM_0 || matrix > ITM_2) return (void)Bad("SetTevIndBumpST", "matrix out of range");
    // The same number selects all variants of a matrix: ITM_1 gives n = 1, hence ITM_S1 and
    // ITM_T1.
    const uint32_t n = matrix - ITM_0;
    const auto sm = static_cast<IndTexMtxID>(ITM_S0 + n);
    const auto tm = static_cast<IndTexMtxID>(ITM_T0 + n);
    // ITW_0 removes the regular coordinate, so this stage yields the offset alone. addPrev is
    // false here to start a new sum and true in the next two stages to carry it on.
    SetTevIndirect(stage, indStage, ITF_8, ITB_ST, sm, ITW_0, ITW_0, false, false, ITBA_OFF);
    SetTevIndirect(static_cast<TevStageID>(stage + 1), indStage, ITF_8, ITB_ST, tm, ITW_0, ITW_0, true, false,
                   ITBA_OFF);
    SetTevIndirect(static_cast<TevStageID>(stage + 2), indStage, ITF_8, ITB_NONE, ITM_OFF, ITW_OFF, ITW_OFF,
                   true, false, ITBA_OFF);
}

// ---- Pixel operations ------------------------------------------------------------------------------

void SetAlphaCompare(CompareFunc comp0, uint8_t ref0, AlphaOp op, CompareFunc comp1, uint8_t ref1) {
    if (comp0 > ALWAYS || comp1 > ALWAYS || op > AOP_XNOR)
        return (void)Bad("SetAlphaCompare", "unknown setting");
    State& s = MutableState();
    // Changes are gathered in two flags because they cost differently: the functions and the
    // operator shape the shader, while a reference going from 128 to 64 only changes a uniform.
    bool key = Assign(s.alphaComp0, comp0);
    key |= Assign(s.alphaOp, op);
    key |= Assign(s.alphaComp1, comp1);
    // The references are uniforms, not part of the key.
    bool refs = Assign(s.alphaRef0, ref0);
    refs |= Assign(s.alphaRef1, ref1);
    // Only one notification is sent, and a key change takes precedence when both kinds changed.
    if (key)
        TouchKey();
    else if (refs)
        Touch();
}

void SetZCompLoc(bool beforeTex) {
    MutableState().zCompBeforeTex = beforeTex;
    Touch();
}

// Depth settings are stored without comparing and reported through Touch, as they are not part of
// the shader key.
void SetZMode(bool compareEnable, CompareFunc func, bool updateEnable) {
    if (func > ALWAYS) return (void)Bad("SetZMode", "unknown function");
    State& s = MutableState();
    s.zCompare = compareEnable;
    s.zFunc = func;
    s.zUpdate = updateEnable;
    Touch();
}

void SetBlendMode(BlendMode type, BlendFactor srcFactor, BlendFactor dstFactor, LogicOp op) {
    // All four arguments are checked and stored whatever the type, so a bad logic operation is
    // refused even when the mode is plain blending.
    if (type > BM_SUBTRACT || srcFactor > BL_INVDSTALPHA || dstFactor > BL_INVDSTALPHA || op > LO_SET)
        return (void)Bad("SetBlendMode", "unknown setting");
    State& s = MutableState();
    s.blendMode = type;
    s.blendSrc = srcFactor;
    s.blendDst = dstFactor;
    s.logicOp = op;
    Touch();
}

void SetColorUpdate(bool enable) {
    MutableState().colorUpdate = enable;
    Touch();
}

void SetAlphaUpdate(bool enable) {
    MutableState().alphaUpdate = enable;
    Touch();
}

// The alpha value is stored even when enable is false, so the state holds the latest value passed
// in either case.
void SetDstAlpha(bool enable, uint8_t alpha) {
    State& s = MutableState();
    s.dstAlphaEnable = enable;
    s.dstAlpha = alpha;
    Touch();
}

void SetFog(FogType type, float startZ, float endZ, float nearZ, float farZ, Color color) {
    // The perspective and orthographic types form two runs, each with an unused value inside it, 3
    // and 0x0B, which the bounds alone would accept.
    const bool known = type == FOG_NONE ||
                       (type >= FOG_PERSP_LIN && type <= FOG_PERSP_REVEXP2 && type != 3) ||
                       (type >= FOG_ORTHO_LIN && type <= FOG_ORTHO_REVEXP2 && type != 0x0B);
    if (!known) return (void)Bad("SetFog", "unknown fog type");
    // Infinities and NaN are stopped here, so the stored fog range stays finite.
    if (!std::isfinite(startZ) || !std::isfinite(endZ) || !std::isfinite(nearZ) || !std::isfinite(farZ))
        return (void)Bad("SetFog", "not a finite distance");
    State& s = MutableState();
    const bool key = Assign(s.fogType, type);
    // The range and colour are uniforms; compared by their bits (0 and -0 are not the same setting).
    const float range[4] = {startZ, endZ, nearZ, farZ};
    // The old range must be read before the assignments below; compared afterwards, it would
    // always match and a change would go unnoticed.
    const float was[4] = {s.fogStartZ, s.fogEndZ, s.fogNearZ, s.fogFarZ};
    const bool other =
        std::memcmp(range, was, sizeof(range)) != 0 || std::memcmp(&color, &s.fogColor, sizeof(Color)) != 0;
    s.fogStartZ = startZ;
    s.fogEndZ = endZ;
    s.fogNearZ = nearZ;
    s.fogFarZ = farZ;
    s.fogColor = color;
    if (key)
        TouchKey();
    else if (other)
        Touch();
}

void SetPixelFmt(PixelFmt pixelFmt, ZFmt16 zFmt) {
    if (pixelFmt > PF_YUV420 || zFmt > ZC_FAR) return (void)Bad("SetPixelFmt", "unknown format");
    State& s = MutableState();
    s.pixelFmt = pixelFmt;
    s.zFmt = zFmt;
    Touch();
}

// Changes no state and only asks the back end to flush.
void PixModeSync() {
    GetBackend()->Flush();
}

// ---- Copies ---------------------------------------------------------------------------------------

namespace {
// The embedded frame buffer is 640 x 528 at most.
constexpr uint32_t kEfbWidth = 640;
constexpr uint32_t kEfbHeight = 528;

// The arguments are 32 bits wide although callers pass 16-bit values, so the sums cannot wrap.
// Left 600 with width 40 just fits at 640, width 41 does not, and an empty rectangle is refused.
bool InEfb(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && left + width <= kEfbWidth && top + height <= kEfbHeight;
}
} // namespace

// Like the other copy setters below, this one does not call Touch: copy settings do not affect
// drawing, and the back end receives the state when a copy is requested. Depth is cut to its low
// 24 bits.
void SetCopyClear(Color color, uint32_t z) {
    State& s = MutableState();
    s.copyClearColor = color;
    s.copyClearZ = z & 0xFFFFFF;
}

void SetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    if (!InEfb(left, top, width, height))
        return (void)Bad("SetDispCopySrc", "rectangle outside the frame buffer");
    // The order left, top, width, height is relied on by SetDispCopyYScale, which reads the height
    // from index 3.
    uint16_t* r = MutableState().dispCopySrc;
    r[0] = left;
    r[1] = top;
    r[2] = width;
    r[3] = height;
}

void SetDispCopyDst(uint16_t width, uint16_t height) {
    if (width == 0 || width > 1024 || height == 0 || height > 1024)
        return (void)Bad("SetDispCopyDst", "size out of range");
    State& s = MutableState();
    s.dispCopyDstWidth = width;
    s.dispCopyDstHeight = height;
}

// Returns the number of output lines for the current source height, so SetDispCopySrc has to come
// first. At scale 1.1 the step is 232, and 448 source lines give 447 * 256 / 232 + 1 = 494.
uint32_t SetDispCopyYScale(float yScale) {
    State& s = MutableState();
    // The hardware keeps 256 / scale as a 9-bit step (1.0 = 256 source lines per 256 output lines).
    if (!std::isfinite(yScale) || yScale <= 0.5f || yScale > 256.0f) {
        Bad("SetDispCopyYScale", "scale out of range");
        // A bad scale is reported, but the caller still needs a height, so the stored scale is
        // used instead.
        yScale = s.dispCopyYScale;
    }
    // The accepted range keeps the step within 9 bits: a scale just above 0.5 gives 511 and 256
    // gives 1. Exactly 0.5 would give 512, which the mask turns into 0.
    const uint32_t step = static_cast<uint32_t>(256.0f / yScale) & 0x1FF;
    s.dispCopyYScale = yScale;
    const uint32_t srcHeight = s.dispCopySrc[3];
    // Guards the division, and also the unsigned srcHeight - 1, which would wrap for a height of
    // zero.
    if (step == 0 || srcHeight == 0) return srcHeight;
    return (srcHeight - 1) * 256 / step + 1;
}

void SetDispCopyGamma(Gamma gamma) {
    if (gamma > GM_2_2) return (void)Bad("SetDispCopyGamma", "unknown gamma");
    MutableState().dispCopyGamma = gamma;
}

void SetCopyFilter(bool antiAlias, const uint8_t samplePattern[12][2], bool verticalFilter,
                   const uint8_t vfilter[7]) {
    State& s = MutableState();
    s.antiAlias = antiAlias;
    // A null table keeps the one stored earlier, while the two flags are written in any case. The
    // size comes from the state member because an array parameter is only a pointer.
    if (samplePattern) std::memcpy(s.samplePattern, samplePattern, sizeof(s.samplePattern));
    s.verticalFilter = verticalFilter;
    if (vfilter) std::memcpy(s.vfilter, vfilter, sizeof(s.vfilter));
}

// The rectangle, size, scale, gamma and filter are not arguments; the back end takes them from the
// state passed along, so they must be set before this call.
void CopyDisp(void* dest, bool clear) {
    if (!dest) return (void)Bad("CopyDisp", "null destination");
    GetBackend()->CopyDisp(dest, clear, MutableState());
}

void SetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    if (!InEfb(left, top, width, height))
        return (void)Bad("SetTexCopySrc", "rectangle outside the frame buffer");
    uint16_t* r = MutableState().texCopySrc;
    r[0] = left;
    r[1] = top;
    r[2] = width;
    r[3] = height;
}

void SetTexCopyDst(uint16_t width, uint16_t height, TexFormat format, bool mipmap) {
    if (width == 0 || height == 0 || width > 1024 || height > 1024)
        return (void)Bad("SetTexCopyDst", "size out of range");
    // It is enough that the format is known. InitTexObj also demands that it can be decoded, so a
    // format accepted here may still be refused there.
    if (!GetTexFormatInfo(format)) return (void)Bad("SetTexCopyDst", "unknown format");
    State& s = MutableState();
    s.texCopyDstWidth = width;
    s.texCopyDstHeight = height;
    s.texCopyFormat = format;
    s.texCopyMipmap = mipmap;
}

void CopyTex(void* dest, bool clear) {
    if (!dest) return (void)Bad("CopyTex", "null destination");
    GetBackend()->CopyTex(dest, clear, MutableState());
}

void PeekARGB(uint16_t x, uint16_t y, uint32_t* color) {
    if (!color) return (void)Bad("PeekARGB", "null result");
    // Outside the frame buffer the result is still written, as 0, so the caller never reads an
    // unset variable.
    if (x >= kEfbWidth || y >= kEfbHeight) {
        *color = 0;
        return (void)Bad("PeekARGB", "pixel outside the frame buffer");
    }
    *color = GetBackend()->PeekARGB(x, y);
}

void PokeARGB(uint16_t x, uint16_t y, uint32_t color) {
    if (x >= kEfbWidth || y >= kEfbHeight) return (void)Bad("PokeARGB", "pixel outside the frame buffer");
    GetBackend()->PokeARGB(x, y, color);
}

// ---- Textures -------------------------------------------------------------------------------------

void InitTexObj(TexObj* obj, const void* image, uint16_t width, uint16_t height, TexFormat format,
                TexWrapMode wrapS, TexWrapMode wrapT, bool mipmap) {
    if (!obj) return (void)Bad("InitTexObj", "null texture object");
    const TexFormatInfo* info = GetTexFormatInfo(format);
    if (!info || !info->decodable) return (void)Bad("InitTexObj", "unknown texture format");
    if (width == 0 || height == 0 || width > 1024 || height > 1024)
        return (void)Bad("InitTexObj", "size out of range");
    if (wrapS >= MAX_TEXWRAPMODE || wrapT >= MAX_TEXWRAPMODE)
        return (void)Bad("InitTexObj", "unknown wrap mode");
    // The object is built in a local and copied over at the end, so a refused call leaves the old
    // one intact. A successful call replaces every field, so InitTexObjLOD and InitTexObjUserData
    // must come after it.
    TexObj o;
    o.image = image;
    o.width = width;
    o.height = height;
    o.format = format;
    o.wrapS = wrapS;
    o.wrapT = wrapT;
    o.mipmap = mipmap;
    if (mipmap) {
        uint32_t levels = 0;
        // Counts how often the larger side can be halved before it reaches 1. For 256 x 64 that is
        // 8, so levels 0 to 8 exist and the buffer size below is asked for 9 levels.
        for (uint32_t size = width > height ? width : height; size > 1; size >>= 1) ++levels;
        o.minFilter = LIN_MIP_LIN;
        o.maxLod = static_cast<float>(levels);
    } else {
        o.minFilter = LINEAR;
        o.maxLod = 0.0f;
    }
    o.magFilter = LINEAR;
    *obj = o;
    // New pixels may sit at the address of an image drawn before: what was decoded from it is stale.
    if (image)
        GetBackend()->InvalidateTexRange(
            image, GetTexBufferSize(width, height, format, mipmap, static_cast<uint8_t>(o.maxLod + 1.0f)));
}

// Adjusts the defaults that InitTexObj chose. The object is not loaded by this, so a map that
// already holds a copy is unaffected until the next LoadTexObj.
void InitTexObjLOD(TexObj* obj, TexFilter minFilter, TexFilter magFilter, float minLod, float maxLod,
                   float lodBias, bool biasClamp, bool edgeLod, Anisotropy maxAniso) {
    if (!obj) return (void)Bad("InitTexObjLOD", "null texture object");
    if (minFilter > LIN_MIP_LIN || magFilter > LINEAR || maxAniso >= MAX_ANISOTROPY)
        return (void)Bad("InitTexObjLOD", "unknown filter");
    if (!std::isfinite(minLod) || !std::isfinite(maxLod) || !std::isfinite(lodBias))
        return (void)Bad("InitTexObjLOD", "not a finite level");
    // The registers hold levels 0..10 and a bias of -4..3.99.
    auto clampf = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
    // A level of 12 becomes 10 and a bias of 5 becomes 3.99. Non-finite values were refused above
    // because NaN fails both comparisons and would pass through the clamp.
    obj->minLod = clampf(minLod, 0.0f, 10.0f);
    obj->maxLod = clampf(maxLod, 0.0f, 10.0f);
    obj->lodBias = clampf(lodBias, -4.0f, 3.99f);
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = maxAniso;
}

void GetTexObjLODAll(const TexObj* obj, TexFilter* minFilter, TexFilter* magFilter, float* minLod,
                     float* maxLod, float* lodBias, bool* biasClamp, bool* edgeLod, Anisotropy* maxAniso) {
    if (!obj) return (void)Bad("GetTexObjLODAll", "null texture object");
    // Each result pointer is optional, so a caller can ask for just the fields it wants.
    if (minFilter) *minFilter = obj->minFilter;
    if (magFilter) *magFilter = obj->magFilter;
    if (minLod) *minLod = obj->minLod;
    if (maxLod) *maxLod = obj->maxLod;
    if (lodBias) *lodBias = obj->lodBias;
    if (biasClamp) *biasClamp = obj->biasClamp;
    if (edgeLod) *edgeLod = obj->edgeLod;
    if (maxAniso) *maxAniso = obj->maxAniso;
}

void InitTexObjWrapMode(TexObj* obj, TexWrapMode wrapS, TexWrapMode wrapT) {
    if (!obj) return (void)Bad("InitTexObjWrapMode", "null texture object");
    if (wrapS >= MAX_TEXWRAPMODE || wrapT >= MAX_TEXWRAPMODE)
        return (void)Bad("InitTexObjWrapMode", "unknown wrap mode");
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
}

// Swaps the pixels but keeps size, format and filters. The invalidated range is computed from
// those fields, so the object must have been through InitTexObj. A null image is stored without
// invalidating.
void InitTexObjData(TexObj* obj, const void* image) {
    if (!obj) return (void)Bad("InitTexObjData", "null texture object");
    obj->image = image;
    if (image)
        GetBackend()->InvalidateTexRange(image,
                                         GetTexBufferSize(obj->width, obj->height, obj->format, obj->mipmap,
                                                          static_cast<uint8_t>(obj->maxLod + 1.0f)));
}

const void* GetTexObjData(const TexObj* obj) {
    return obj ? obj->image : nullptr;
}
uint16_t GetTexObjWidth(const TexObj* obj) {
    return obj ? obj->width : 0;
}
uint16_t GetTexObjHeight(const TexObj* obj) {
    return obj ? obj->height : 0;
}
// Like the getters above, this reports no error for a null object. I4 is then only a fallback and
// cannot be told from a real I4 texture.
TexFormat GetTexObjFmt(const TexObj* obj) {
    return obj ? obj->format : TexFormat::I4;
}
bool GetTexObjMipMap(const TexObj* obj) {
    return obj && obj->mipmap;
}

namespace {
// Shared by all texture maps and kept outside the State; null means that no callback is consulted.
TexRegionCallback gRegionCallback = nullptr;
} // namespace

void InitTexObjUserData(TexObj* obj, void* userData) {
    if (!obj) return (void)Bad("InitTexObjUserData", "null texture object");
    obj->userData = userData;
}

void* GetTexObjUserData(const TexObj* obj) {
    return obj ? obj->userData : nullptr;
}

// Hands back the previous callback so that a caller can install its own for a while and restore
// the old one. Passing null removes it.
TexRegionCallback SetTexRegionCallback(TexRegionCallback callback) {
    TexRegionCallback old = gRegionCallback;
    gRegionCallback = callback;
    return old;
}

void LoadTexObj(TexObj* obj, TexMapID map) {
    if (!obj) return (void)Bad("LoadTexObj", "null texture object");
    if (map >= MAX_TEXMAP) return (void)Bad("LoadTexObj", "map out of range");
    TexMapSetting& m = MutableState().texMaps[map];
    // Reset first, so that the region of the texture loaded before does not linger when there is
    // no callback or it returns null.
    m.region = TexRegion{};
    if (gRegionCallback) {
        // The region only places the texture in the texture cache; drawing does not depend on it.
        if (const TexRegion* region = gRegionCallback(obj, map)) m.region = *region;
    }
    m.loaded = true;
    // The map keeps a copy of the object, not the pointer. Later changes to the object have no
    // effect on drawing until it is loaded again.
    m.obj = *obj;
    Touch();
}

uint32_t GetTexBufferSize(uint16_t width, uint16_t height, TexFormat format, bool mipmap, uint8_t maxLod) {
    return TexBufferSize(width, height, format, mipmap, maxLod);
}

void InvalidateTexAll() {
    GetBackend()->InvalidateTexAll();
}

void InitTexCacheRegion(TexRegion* region, bool is32bMipmap, uint32_t tmemEven, TexCacheSize sizeEven,
                        uint32_t tmemOdd, TexCacheSize sizeOdd) {
    if (!region) return (void)Bad("InitTexCacheRegion", "null region");
    if (sizeEven > TEXCACHE_NONE || sizeOdd > TEXCACHE_NONE)
        return (void)Bad("InitTexCacheRegion", "unknown size");
    // Each step of the size value quadruples the size: 0 gives 32 KiB, 1 gives 128 KiB and 2 gives
    // 512 KiB. TEXCACHE_NONE must be handled apart, as the shift would give it a size too.
    auto bytes = [](TexCacheSize s) -> uint32_t { return s == TEXCACHE_NONE ? 0 : (32u * 1024u) << (2 * s); };
    region->is32bMipmap = is32bMipmap;
    region->tmemEven = tmemEven;
    // The region holds sizes in bytes, not the enum values passed in.
    region->sizeEven = bytes(sizeEven);
    region->tmemOdd = tmemOdd;
    region->sizeOdd = bytes(sizeOdd);
}

} // namespace host::gx
