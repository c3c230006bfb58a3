#include "game/views/player/cinematic/ViewCinematic.h"

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "game/app/GameFeature.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/RenderView.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "platform/input/Input.h"

Cinematic* ViewCinematic::mCinematic = nullptr;
bool ViewCinematic::mSkipFlag = false;
bool ViewCinematic::mInteruptableFlag = true;
float ViewCinematic::mSkipDeadTimer = 0.0f;
float ViewCinematic::mShakeTime = 0.0f;
float ViewCinematic::mShakeFadeTime = 0.0f;
float ViewCinematic::mShakeStrength = 0.0f;

void ViewCinematic::Register() {
    ViewManager::Register(VIEW_CINEMATIC, "CINEMATIC", 3, Init, Done, Enter, Process, Exit);
}

void ViewCinematic::Init() {
    mShakeTime = mShakeFadeTime = mShakeStrength = 0.0f;
}

void ViewCinematic::SetCinematic(Cinematic* cinematic) {
    if (cinematic) cinematic->AddRef();
    Cinematic* old = mCinematic;
    mCinematic = cinematic;
    if (old) old->Release();
}

void ViewCinematic::Enter() {
    if (!mCinematic || !mCinematic->paused) {
        gFixedDtFlag = true;
        if (!ScreenTrans::IsIn()) ScreenTrans::TransIn(5, Cinematic::kFadeTime);
        gCineractiveUpdateTime = 0.0f;
    }
    Input::GlobalEnableForce(false);
    mSkipDeadTimer = 0.0f;
}

void ViewCinematic::Process() {
    if (!mCinematic) {
        SimClearCurrentView(VIEW_CINEMATIC);
        return;
    }
    if (mInteruptableFlag && mSkipFlag) {
        ScreenTrans::TransOut(0, 0.0f);
        mCinematic->Stop();
    } else if (!mCinematic->paused && gCineractiveUpdateTime > 0.0f) {
        const float step = gCineractiveUpdateTime;
        mCinematic->Update(step);
        mSkipDeadTimer += step;
        gCineractiveUpdateTime = 0.0f;
    }
    mSkipFlag = false;

    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (mShakeTime > 0.0f) {
        mShakeTime -= KedoTime::GetStep();
        if (mShakeTime > 0.0f && camera) {
            const float factor = mShakeTime < mShakeFadeTime ? mShakeTime / mShakeFadeTime : 1.0f;
            const float amplitude = 0.1f * mShakeStrength * factor;
            float angle[3];
            // Two draws each, in this order: the shared generator keeps the journal in step.
            for (float& a : angle) {
                const float r1 = KedoRandFloat();
                const float r2 = KedoRandFloat();
                a = amplitude * (r2 - r1);
            }
            const KedoMatrix shake =
                PitchYawRollMatrix(angle[2], angle[1], angle[0], KedoVector3(0.0f, 0.0f, 0.0f));
            const KedoMatrix m = shake * KedoMatrix(camera->GetRotation(), camera->GetPosition());
            camera->SetRotation(KedoQuaternion(m));
            camera->SetPosition(KedoVector3(m.position.x, m.position.y, m.position.z));
        }
    }
    if (!camera) return;
    camera->UpdatePosition(0.0f);
    RenderExternalView(camera, 1, true);
    // A pass of its own, so that the bars and the message lie over the whole scene.
    camera->BeginScene();
    DrawWidescreenBars(camera);
    ObjectiveDisplay::RenderText(camera);
    camera->EndScene();
}

void ViewCinematic::Exit() {
    Input::GlobalEnableForce(true);
    if (mCinematic && mCinematic->paused) return;
    if (mCinematic) {
        Cinematic* old = mCinematic;
        mCinematic = nullptr;
        old->Release();
    }
    gFixedDtFlag = false;
}

void ViewCinematic::Shake(float duration, float fadeTime, float strength) {
    if (mShakeTime <= 0.0f || mShakeTime < duration + fadeTime) {
        mShakeTime = duration + fadeTime;
        mShakeFadeTime = fadeTime;
        mShakeStrength = strength;
    }
}

void ViewCinematic::FadeoutShake(float t) {
    mShakeFadeTime = t;
    if (mShakeTime > t) mShakeTime = t;
}

void ViewCinematic::BarRows(int top, int bottom, int& topBarBottom, int& bottomBarTop) {
    const int h = bottom - top;
    topBarBottom = top + h / 8 + 1;
    bottomBarTop = top + (7 * h) / 8;
}

void ViewCinematic::DrawWidescreenBars(KedoCamera* camera) {
    if (!camera) return;
    const KedoRect& pane = camera->GetPane();
    int topBarBottom = 0, bottomBarTop = 0;
    BarRows(pane.top, pane.bottom, topBarBottom, bottomBarTop);
    const float left = float(pane.left);
    const float right = float(pane.right + 1);
    // Opaque black quads without a texture over the scene.
    KedoMaterial* material = Draw2DUtil::GetMaterial();
    Draw2DUtil::SetNormal();
    Draw2DUtil::SetColor(0, 0, 0, 255);
    Draw2DUtil::DrawExtended(material, left, float(pane.top), right, float(topBarBottom), 0.0f, 0.0f, 1.0f,
                             1.0f);
    Draw2DUtil::DrawExtended(material, left, float(bottomBarTop), right, float(pane.bottom + 1), 0.0f, 0.0f,
                             1.0f, 1.0f);
    Draw2DUtil::SetColor(255, 255, 255, 255);
}
