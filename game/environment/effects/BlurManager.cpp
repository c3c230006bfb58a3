/*
 * Draws the previous frame over the view while a timed blur runs. TimedBlur arms the shared state,
 * UpdateTimedBlur runs the time down, and Opacity turns what is left into the alpha Render uses.
 */
#include "game/environment/effects/BlurManager.h"

#include "engine/render/KedoFrameBufferTexture.h"
#include "game/views/Draw2DUtil.h"

namespace {

constexpr int kRunning = 8;

} // namespace

void BlurManager::Initialize() {
    m_enable = true;
    m_state = 0;
    m_blend = 0.8f;
    m_blur = 0;
    m_blurTime = 0.0f;
    m_fadeTime = 0.0f;
}

void BlurManager::TimedBlur(float duration, float fadeTime, float blend, int blur) {
    if (duration < m_blurTime) return;
    m_fadeTime = fadeTime;
    m_blurTime = duration + fadeTime;
    m_blend = blend;
    m_blur = blur;
    m_state = kRunning;
}

void BlurManager::UpdateTimedBlur(float step) {
    if (m_blurTime <= 0.0f) return;
    const float scale = sTimeScale ? sTimeScale() : 1.0f;
    // Turns game seconds into real ones: at half speed a step of 1/60 becomes 1/30. A scale of
    // zero cannot divide, so the step stays as it is.
    m_blurTime -= scale > 0.0f ? step / scale : step;
    if (m_blurTime < 0.0f) m_state = 0;
}

float BlurManager::Opacity() {
    if (m_state == 0) return 0.0f;
    // With blend 0.8 and a 2 s fade, 1 s left gives 0.4.
    if (m_fadeTime > 0.0f && m_blurTime < m_fadeTime) return m_blend * m_blurTime / m_fadeTime;
    return m_blend;
}

void BlurManager::Render(KedoCamera*) {
    KedoFrameBufferTexture* frame = KedoFrameBufferTexture::sInstance;
    if (!m_enable || m_state == 0 || !frame) return;
    KedoSurface* previous = frame->DriverGetSurface(0);
    if (!previous) return;
    const float b = float(m_blur);
    Draw2DUtil::SetAlpha(uint8_t(int(255.0f * Opacity())));
    Draw2DUtil::Draw(previous, -b, b, 640.0f + b, 480.0f + b);
    Draw2DUtil::SetAlpha(255);
}
