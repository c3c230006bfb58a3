// Texture-stage lists of the console driver translated into TEV stages, texture orders, sampling
// and coordinate generation.
#include "engine/render/gc/gcTextureStages.h"

#include "engine/render/gc/gcRenderState.h"

#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"

namespace gx = host::gx;

namespace {

// The defaults describe a stage whose list leaves a setting out: colour is texture times lit
// colour, alpha is the lit alpha. The has flags separate a setting that was not given from one
// given as 0, so that the surface's sampling is touched just where the list asks for it.
struct StageSettings {
    uint32_t colorOp = 4, colorArg1 = 2, colorArg2 = 0;
    uint32_t alphaOp = 2, alphaArg1 = 0, alphaArg2 = 2;
    // The upper 16 bits choose the coordinate source and the lower 16 name an engine stage.
    uint32_t texCoordIndex = 0;
    uint32_t addressU = 0, addressV = 0;
    bool hasU = false, hasV = false;
    uint32_t mag = 2, min = 2, mip = 2;
    bool hasFilter = false;
    bool transform = false;
};

// Walks the list up to kind 0, so the list must not be null and must have that end mark; the
// caller handles null. If a kind is repeated the later value wins, and kinds not handled here are
// skipped.
StageSettings ReadStages(const KedoSurfaceStage* list) {
    StageSettings s;
    for (const KedoSurfaceStage* e = list; e->kind != 0; ++e) {
        const uint32_t v = uint32_t(e->value);
        switch (uint32_t(e->kind)) {
        case 1:
            s.colorOp = v;
            break;
        case 2:
            s.colorArg1 = v;
            break;
        case 3:
            s.colorArg2 = v;
            break;
        case 4:
            s.alphaOp = v;
            break;
        case 5:
            s.alphaArg1 = v;
            break;
        case 6:
            s.alphaArg2 = v;
            break;
        case 11:
            s.texCoordIndex = v;
            break;
        case 13:
            s.addressU = v, s.hasU = true;
            break;
        case 14:
            s.addressV = v, s.hasV = true;
            break;
        case 16:
            s.mag = v, s.hasFilter = true;
            break;
        case 17:
            s.min = v, s.hasFilter = true;
            break;
        case 18:
            s.mip = v, s.hasFilter = true;
            break;
        case 24:
            s.transform = v != 0;
            break;
        default:
            break;
        }
    }
    return s;
}

// Arguments: 0 lit, 1 current, 2 texture, 3 constant (0x10 and 0x20 alone too), 4 specular.
uint32_t ArgKind(uint32_t v) {
    // The two values count as the constant when they stand alone. Combined with an argument, as in
    // 0x12, they pass through unchanged and end up as the zero input.
    if (v == 0x10 || v == 0x20) return 3;
    return v;
}

// On the first TEV stage there is no previous result, so "current" means the lit colour. A missing
// texture reads as one, which keeps a product intact: 1 times lit is lit. The specular flag is set
// but not cleared, so one variable can collect it from both arguments.
gx::TevColorArg ColorArg(uint32_t v, bool first, bool textured, bool& specular) {
    switch (ArgKind(v)) {
    case 0:
        return gx::CC_RASC;
    case 1:
        return first ? gx::CC_RASC : gx::CC_CPREV;
    case 2:
        return textured ? gx::CC_TEXC : gx::CC_ONE;
    case 3:
        return gx::CC_KONST;
    case 4:
        specular = true;
        return gx::CC_RASC;
    default:
        return gx::CC_ZERO;
    }
}

// A missing texture reads the constant, which gives 1 because SetTextureStages selects
// TEV_KASEL_1. The constant argument therefore also reads as 1.
gx::TevAlphaArg AlphaArg(uint32_t v, bool first, bool textured, bool& specular) {
    switch (ArgKind(v)) {
    case 0:
        return gx::CA_RASA;
    case 1:
        return first ? gx::CA_RASA : gx::CA_APREV;
    case 2:
        return textured ? gx::CA_TEXA : gx::CA_KONST;
    case 3:
        return gx::CA_KONST;
    case 4:
        specular = true;
        return gx::CA_RASA;
    default:
        return gx::CA_ZERO;
    }
}

// Modes without a case of their own, 0 and 1 among them, repeat.
gx::TexWrapMode WrapOf(uint32_t v) {
    switch (v) {
    case 2:
        return gx::MIRROR;
    case 3:
    case 4:
        return gx::CLAMP;
    default:
        return gx::REPEAT;
    }
}

} // namespace

// The caller must already have put the TEV stage into coords[stage].hwStage and, for a texture,
// the map into stageMap for that TEV stage. The coordinate and the texture matrix are taken from
// the manager here. Without a valid engine stage or TEV stage nothing is programmed.
void SetTextureStages(int stage, KedoSurface* surface, const KedoSurfaceStage* stages) {
    if (stage < 0 || stage >= gcStageManager::kMaxStages) return;
    gcStageManager& sm = g_stageManager;
    const uint32_t T = sm.coords[stage].hwStage;
    if (T >= uint32_t(gcStageManager::kMaxStages)) return;
    const gx::TevStageID tev = gx::TevStageID(T);
    // This path returns before a coordinate is taken, so the stage costs no texture coordinate.
    if (!stages) {
        gcCountRenderStateCall();
        gx::SetTevOrder(tev, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR0A0);
        gx::SetTevOp(tev, gx::PASSCLR);
        return;
    }
    const StageSettings s = ReadStages(stages);
    // Judged by the TEV stage, not the engine stage, because the previous result belongs to the
    // TEV chain.
    const bool first = T == 0;
    const bool textured = surface != nullptr;
    bool specular = false;

    // Colour: a (1 - c) + b c + d.
    const gx::TevColorArg c1 = ColorArg(s.colorArg1, first, textured, specular);
    const gx::TevColorArg c2 = ColorArg(s.colorArg2, first, textured, specular);
    bool colorKnown = true;
    gx::TevScale colorScale = gx::CS_SCALE_1;
    gx::TevColorArg in[4] = {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO};
    // Operation 7 is a sum: a = c1, d = c2 and c = 0. Operation 12 blends by the lit alpha: c1 =
    // 1, c2 = 0.2 and alpha 0.25 give 0.2 * 0.75 + 1 * 0.25 = 0.4. Operations 13 and 16 blend the
    // same way by texture alpha and previous alpha.
    switch (s.colorOp) {
    case 2:
        in[3] = c1;
        break;
    case 3:
        in[3] = c2;
        break;
    case 5:
        // The same product as operation 4, doubled by the output scale: 0.5 and 0.6 give 0.6.
        colorScale = gx::CS_SCALE_2;
        [[fallthrough]];
    case 4:
        in[1] = c1, in[2] = c2;
        break;
    case 7:
        in[0] = c1, in[3] = c2;
        break;
    case 12:
        in[0] = c2, in[1] = c1, in[2] = gx::CC_RASA;
        break;
    case 13:
        in[0] = c2, in[1] = c1, in[2] = gx::CC_TEXA;
        break;
    case 16:
        in[0] = c2, in[1] = c1, in[2] = first ? gx::CC_RASA : gx::CC_APREV;
        break;
    default:
        // An unknown operation is reported and the TEV stage keeps the colour inputs it had.
        colorKnown = false;
        break;
    }
    gcCountRenderStateCall();
    if (colorKnown) {
        gx::SetTevColorIn(tev, in[0], in[1], in[2], in[3]);
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, colorScale, true, gx::TEVPREV);
    } else {
        host::os::Report("Unknown Color op\n");
    }

    // Texture coordinate and order.
    const uint32_t coord = sm.TakeCoord();
    sm.coords[stage].spare = coord;
    const gx::TexCoordID coordId =
        coord < gcStageManager::kNoCoord ? gx::TexCoordID(coord) : gx::TEXCOORD_NULL;
    // Looks the map up by TEV stage, which lets the separate alpha stage below ask for its own map
    // with T + 1.
    const auto mapOf = [&](uint32_t hw) {
        const uint32_t map = sm.stageMap[hw];
        return textured && map < gcStageManager::kNoMap ? map : uint32_t(gx::TEXMAP_NULL);
    };
    const gx::ChannelID channel = specular ? gx::COLOR1A1 : gx::COLOR0A0;
    gx::SetTevOrder(tev, coordId, mapOf(T), channel);

    // A separate alpha image is read on the next stage, which passes the colour on.
    gx::TevStageID alphaStage = tev;
    // The next TEV stage is not taken here: the caller must have reserved it and its map. The hook
    // pointer is tested before it is called, since it is null when no surface code has set it.
    const bool separateAlpha = textured && gGC_AlphaBlendEnableFlag && gcSurfaceTexObj &&
                               gcSurfaceTexObj(surface, true) != nullptr &&
                               T + 1 < uint32_t(gcStageManager::kMaxStages);
    if (separateAlpha) {
        // Stage T carries alpha through unchanged, or starts it at 1 on the first TEV stage. It
        // needs its own constant selection because the one further down goes to the alpha stage.
        gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, first ? gx::CA_KONST : gx::CA_APREV);
        gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevKAlphaSel(tev, gx::TEV_KASEL_1);
        alphaStage = gx::TevStageID(T + 1);
        gx::SetTevColorIn(alphaStage, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
        gx::SetTevColorOp(alphaStage, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevOrder(alphaStage, coordId, mapOf(T + 1), channel);
    }

    // Alpha.
    const bool alphaFirst = alphaStage == 0;
    // The colour arguments have already decided the channel; a specular alpha argument does not
    // switch it.
    bool unused = false;
    const gx::TevAlphaArg a1 = AlphaArg(s.alphaArg1, alphaFirst, textured, unused);
    const gx::TevAlphaArg a2 = AlphaArg(s.alphaArg2, alphaFirst, textured, unused);
    gx::TevAlphaArg ain[4] = {gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO};
    gx::TevScale alphaScale = gx::CS_SCALE_1;
    bool alphaKnown = true;
    switch (s.alphaOp) {
    case 2:
        ain[3] = a1;
        break;
    case 3:
        ain[3] = a2;
        break;
    case 5:
        alphaScale = gx::CS_SCALE_2;
        [[fallthrough]];
    case 4:
        ain[1] = a1, ain[2] = a2;
        break;
    case 7:
        ain[0] = a1, ain[3] = a2;
        break;
    default:
        alphaKnown = false;
        break;
    }
    // Set whatever the operation, since the constant input has to read as 1.
    gx::SetTevKAlphaSel(alphaStage, gx::TEV_KASEL_1);
    if (alphaKnown) {
        gx::SetTevAlphaIn(alphaStage, ain[0], ain[1], ain[2], ain[3]);
        gx::SetTevAlphaOp(alphaStage, gx::TEV_ADD, gx::TB_ZERO, alphaScale, true, gx::TEVPREV);
    } else {
        host::os::Report("Unknown alpha op\n");
    }

    // Sampling of the surface.
    if (textured && (s.hasU || s.hasV) && gcSurfaceSetWrap) {
        // -1 marks an axis the list did not mention.
        gcSurfaceSetWrap(surface, s.hasU ? int(WrapOf(s.addressU)) : -1,
                         s.hasV ? int(WrapOf(s.addressV)) : -1);
    }
    if (textured && s.hasFilter && gcSurfaceSetFilter) {
        static constexpr gx::TexFilter kNear[3] = {gx::NEAR, gx::NEAR_MIP_NEAR, gx::NEAR_MIP_LIN};
        static constexpr gx::TexFilter kLinear[3] = {gx::LINEAR, gx::LIN_MIP_NEAR, gx::LIN_MIP_LIN};
        // Mip values above 2 count as 2. A min of 2 with a mip of 1 gives LIN_MIP_NEAR.
        const uint32_t mip = s.mip < 3 ? s.mip : 2;
        const gx::TexFilter minFilter = s.min <= 1 ? kNear[mip] : kLinear[mip];
        const gx::TexFilter magFilter = s.mag <= 1 ? gx::NEAR : gx::LINEAR;
        gcSurfaceSetFilter(surface, minFilter, magFilter);
    }

    // Coordinate generation.
    if (coordId == gx::TEXCOORD_NULL) return;
    if (!s.transform) {
        // Without a transform the coordinate reads the vertex set of its own number, and
        // texCoordIndex has no effect.
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TEX0 + coord, gx::IDENTITY);
        return;
    }
    const uint32_t slot = sm.TakeTexMatrix();
    sm.coords[stage].texMatrix = slot;
    const uint32_t matrix = slot == gcStageManager::kIdentitySlot ? uint32_t(gx::IDENTITY) : 30u + 3u * slot;
    // Loading the identity gives the slot defined contents, so coordinates pass through unchanged
    // until another matrix is loaded there. The fixed identity id needs no load.
    if (matrix != gx::IDENTITY) {
        host::mtx::Mtx identity;
        host::mtx::Identity(identity);
        gcCountRenderStateCall();
        gx::LoadTexMtxImm(identity, matrix, gx::MTX2x4);
    }
    const uint32_t source = s.texCoordIndex & 0xFFFF0000u;
    const uint32_t other = s.texCoordIndex & 0xFFFFu;
    switch (source) {
    case 0x20000:
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_POS, matrix);
        break;
    case 0x10000:
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_NRM, matrix);
        break;
    case 0x30000:
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TANGENT, matrix);
        break;
    case 0:
        // The stage referred to must have its coordinate already, so it has to be programmed
        // earlier or be this stage itself. Otherwise no generation is set.
        if (other < uint32_t(gcStageManager::kMaxStages) && sm.coords[other].spare < gcStageManager::kNoCoord)
            _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TEX0 + sm.coords[other].spare, matrix);
        break;
    default:
        break;
    }
}
