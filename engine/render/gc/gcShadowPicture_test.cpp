// A shadow falls where the geometry says: a shadow camera renders a box from a slanted light, and
// a ground plane drawn by the console camera with the projected-shadow pass darkens where the
// light projects the box. Checked numerically from the picture and against the golden picture.
#include "engine/render/gc/gcShadowCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/render/gc/gcMaterialPicture_test.h"

namespace {

class ShadowPictureTest : public MaterialPictureTest {
protected:
    struct Mesh {
        std::vector<float> positions, normals, uv;
        std::vector<uint16_t> indices;
        void Quad(const KedoVector3& a, const KedoVector3& b, const KedoVector3& c, const KedoVector3& d,
                  const KedoVector3& n) {
            const auto base = uint16_t(positions.size() / 3);
            for (const KedoVector3* p : {&a, &b, &c, &d}) {
                positions.insert(positions.end(), {p->x, p->y, p->z});
                normals.insert(normals.end(), {n.x, n.y, n.z});
            }
            uv.insert(uv.end(), {0, 0, 1, 0, 1, 1, 0, 1});
            indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                           uint16_t(base + 2), uint16_t(base + 3)});
        }
    };

    // A cube of half size h about c, faces outwards.
    static Mesh Box(const KedoVector3& c, float h) {
        Mesh m;
        const KedoVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (float sign : {1.0f, -1.0f}) {
                const KedoVector3 n = axes[i] * sign;
                const KedoVector3 u = axes[(i + 1) % 3] * h, v = axes[(i + 2) % 3] * (h * sign);
                const KedoVector3 f = c + n * h;
                m.Quad(f - u - v, f + u - v, f + u + v, f - u + v, n);
            }
        return m;
    }
    // The ground y = 0 over -s..s in x and z, facing up, split into a grid so it is drawn finely.
    static Mesh Ground(float s, int cells) {
        Mesh m;
        const float step = 2.0f * s / float(cells);
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const float x0 = -s + step * float(i), z0 = -s + step * float(j);
                m.Quad(KedoVector3(x0, 0, z0), KedoVector3(x0, 0, z0 + step),
                       KedoVector3(x0 + step, 0, z0 + step), KedoVector3(x0 + step, 0, z0),
                       KedoVector3(0, 1, 0));
            }
        return m;
    }

    KedoObject* MakeObject(Mesh& mesh, KedoMaterial* material) {
        KedoSegmenData data{};
        data.material = material;
        data.primitive = KEDO_PRIM_TRIANGLE_LIST;
        data.vertexCount = int(mesh.positions.size() / 3);
        data.indexCount = int(mesh.indices.size());
        data.indices = mesh.indices.data();
        KedoVertexRecord& r = data.vertices;
        r.vertexSize = 3 + 3 + 2;
        r.format = KEDO_FORMAT_NORMAL | (1u << KEDO_FORMAT_TEXCOUNT_SHIFT);
        r.streams[KEDO_STREAM_POSITION] = {mesh.positions.data(), 3, 3, data.vertexCount};
        r.streams[KEDO_STREAM_NORMAL] = {mesh.normals.data(), 3, 3, data.vertexCount};
        r.streams[KEDO_STREAM_UV0] = {mesh.uv.data(), 2, 2, data.vertexCount};
        KedoSegment* segment = video->CreateSegment(data);
        if (!segment) return nullptr;
        auto* geometry = new (false) KedoMeshGeometry("shadow");
        geometry->AddSegment(segment);
        segment->Release();
        geometry->SetSphere();
        auto* object = new (false) KedoObject("shadow");
        object->AttachGeometry(geometry);
        geometry->Release();
        return object;
    }

    // Three frames of: the caster drawn into the shadow camera as the shadow collector does, then
    // the ground through the scene manager with the shadow camera listed for receivers. Keeps the
    // last picture.
    bool DrawWithShadow(KedoObject* groundObject, KedoObject* caster, gcShadowCamera* shadow) {
        const KedoRect pane = camera->GetPane();
        KedoSceneManager scene;
        scene.Add(groundObject);
        for (int frame = 0; frame < 3; ++frame) {
            video->BeginFrame(camera);
            video->BeginScene(camera);
            shadow->SetViewport(0, 0, shadow->GetRenderSize() + 1, shadow->GetRenderSize() + 1);
            shadow->SetViewMatrix();
            shadow->BeginScene();
            caster->RenderAll(shadow, caster->GetObjectMatrix(), 0);
            shadow->EndScene();
            camera->SetViewport(pane.left, pane.top, pane.right, pane.bottom);
            camera->mShadowCameras[0] = shadow;
            camera->mShadowCameraCount = 1;
            camera->SetViewMatrix();
            camera->BeginScene();
            scene.Render(camera, video);
            camera->EndScene();
            shadow->FinishCopy();
            video->EndScene(camera);
            video->EndFrame(camera);
            video->Blit();
            host::vi::WaitForRetrace();
        }
        scene.RemoveAll();
        camera->mShadowCameraCount = 0;
        camera->mShadowCameras[0] = nullptr;
        picture.clear();
        width = height = 0;
        return host::gx::GrabPicture(picture, width, height);
    }
    // The console camera looks straight down at the ground from 30 units, +z up the picture.
    void LookDownAtGround() {
        camera->SetObjectMatrix(DirectionMatrix(KedoVector3(0.0f, -1.0f, 0.0f), KedoVector3(0.0f, 0.0f, 1.0f),
                                                KedoVector3(0, 30, 0)));
        camera->UpdatePosition(0.0f);
    }
    // Mean of the three channels of a pixel.
    double Grey(int x, int y) const {
        const uint32_t p = Pixel(x, y);
        return (Red(p) + Green(p) + Blue(p)) / 3.0;
    }

    // Andrew's monotone chain, counter-clockwise without repeated end point.
    static std::vector<std::pair<float, float>> ConvexHull(std::vector<std::pair<float, float>> p) {
        std::sort(p.begin(), p.end());
        auto cross = [](const std::pair<float, float>& o, const std::pair<float, float>& a,
                        const std::pair<float, float>& b) {
            return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
        };
        std::vector<std::pair<float, float>> h(2 * p.size());
        std::size_t k = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
            h[k++] = p[i];
        }
        for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
            while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
            h[k++] = p[i - 1];
        }
        h.resize(k - 1);
        return h;
    }

    // Picture position of a world point through the console camera (its viewport is the picture).
    void Project(const KedoVector3& w, float& px, float& py) const {
        auto* gc = static_cast<gcCamera*>(camera);
        const host::mtx::Vec world{w.x, w.y, w.z};
        host::mtx::Vec e;
        host::mtx::MultVec(gc->GetHardwareView(), &world, &e);
        const host::mtx::Mtx44& p = gc->GetHardwareProjection();
        float clip[4];
        for (int r = 0; r < 4; ++r) clip[r] = p[r][0] * e.x + p[r][1] * e.y + p[r][2] * e.z + p[r][3];
        px = (clip[0] / clip[3] + 1.0f) * 0.5f * float(width);
        py = (1.0f - clip[1] / clip[3]) * 0.5f * float(height);
    }
};

TEST_F(ShadowPictureTest, ShadowFallsWhereTheLightProjectsTheCaster) {
    // The box floats 6 units above the ground; the light comes from above, slanted towards +x and
    // +z, so the shadow's centre lies where the line through the box's centre meets the ground.
    const KedoVector3 boxCentre(-4.0f, 6.0f, -2.0f);
    const KedoVector3 lightDir = Normalize(KedoVector3(0.5f, -1.0f, 0.25f));

    KedoSurface* white = Solid(KedoColor(255, 255, 255, 255));
    // The ground takes no lighting and receives shadows (material flag 0x80).
    KedoMaterial* ground = MakeMaterial(0, 0x1 | 0x80, {white});
    KedoMaterial* boxMaterial = MakeMaterial(0, 0x1, {white});
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(boxMaterial, nullptr);
    Mesh groundMesh = Ground(40.0f, 8);
    Mesh boxMesh = Box(boxCentre, 1.5f);
    KedoObject* groundObject = MakeObject(groundMesh, ground);
    KedoObject* box = MakeObject(boxMesh, boxMaterial);
    ASSERT_NE(groundObject, nullptr);
    ASSERT_NE(box, nullptr);

    // The light's camera: 20 units back along the light through the box, looking along it.
    auto* shadow = new (false) gcShadowCamera(127, 128);
    shadow->SetObjectMatrix(
        DirectionMatrix(lightDir, KedoVector3(0.0f, 0.0f, 1.0f), boxCentre - lightDir * 20.0f));
    shadow->UpdatePosition(0.0f);
    shadow->SetZoom(0.5f, 1.0f, 100.0f, 1.0f);
    const KedoVector3 eye = shadow->GetWorldPosition();

    LookDownAtGround();
    ASSERT_TRUE(DrawWithShadow(groundObject, box, shadow));
    groundObject->Release();
    box->Release();
    shadow->Release();

    // The lit ground, read far from the shadow: the corners.
    const double lit = Brightness(20, 20);
    EXPECT_GT(lit, 200.0);
    for (const auto& corner :
         {std::pair{width - 21, 20}, std::pair{20, height - 21}, std::pair{width - 21, height - 21}})
        EXPECT_NEAR(Brightness(corner.first, corner.second), lit, 4.0)
            << corner.first << "," << corner.second;

    // Where the shadow must lie: the light's camera projects from a point, so the shadow is the
    // convex hull of the box's corners carried from that point down to the ground.
    std::vector<std::pair<float, float>> onGround;
    for (int i = 0; i < 8; ++i) {
        const KedoVector3 c =
            boxCentre + KedoVector3(i & 1 ? 1.5f : -1.5f, i & 2 ? 1.5f : -1.5f, i & 4 ? 1.5f : -1.5f);
        const float s = eye.y / (eye.y - c.y);
        const KedoVector3 g = eye + (c - eye) * s;
        onGround.emplace_back(g.x, g.z);
    }
    const std::vector<std::pair<float, float>> hull = ConvexHull(onGround);
    ASSERT_GE(hull.size(), 4u);
    // Its area and centre in picture pixels (the view looks straight down, so the ground maps onto
    // the picture without perspective change).
    double area = 0, cx = 0, cy = 0;
    std::vector<std::pair<float, float>> onPicture;
    for (const auto& g : hull) {
        float x = 0, y = 0;
        Project(KedoVector3(g.first, 0.0f, g.second), x, y);
        onPicture.emplace_back(x, y);
    }
    for (std::size_t i = 0; i < onPicture.size(); ++i) {
        const auto& a = onPicture[i];
        const auto& b = onPicture[(i + 1) % onPicture.size()];
        const double cross = double(a.first) * b.second - double(b.first) * a.second;
        area += cross;
        cx += (a.first + b.first) * cross;
        cy += (a.second + b.second) * cross;
    }
    cx /= 3.0 * area;
    cy /= 3.0 * area;
    area = std::fabs(area) * 0.5;

    // The dark patch found in the picture.
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = Pixel(x, y);
            if ((Red(p) + Green(p) + Blue(p)) / 3.0 < lit * 0.75) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++count;
            }
        }
    ASSERT_GT(count, 100) << "no shadow on the ground";
    EXPECT_NEAR(sx / count, cx, 1.5) << "shadow centre x";
    EXPECT_NEAR(sy / count, cy, 1.5) << "shadow centre y";
    EXPECT_NEAR(double(count), area, area * 0.1) << "shadow area";
    const float ex = float(cx), ey = float(cy);
    // The shadow halves the ground's brightness.
    EXPECT_NEAR(Brightness(int(std::lround(ex)), int(std::lround(ey))), lit * 0.5, lit * 0.08);
    ExpectGolden("shadow_box_on_ground");
}

// A caster filling the light's whole view: the map is white but for its black border, so the
// ground darkens exactly over the light's footprint shrunk by the border, and the clamped
// coordinates outside it read black (no shadow) instead of smearing the map's edge.
TEST_F(ShadowPictureTest, GroundOutsideTheLightsViewStaysLit) {
    KedoSurface* white = Solid(KedoColor(255, 255, 255, 255));
    KedoMaterial* ground = MakeMaterial(0, 0x1 | 0x80, {white});
    KedoMaterial* boxMaterial = MakeMaterial(0, 0x1, {white});
    Mesh groundMesh = Ground(40.0f, 8);
    Mesh boxMesh = Box(KedoVector3(0.0f, 10.0f, 0.0f), 8.0f);
    KedoObject* groundObject = MakeObject(groundMesh, ground);
    KedoObject* box = MakeObject(boxMesh, boxMaterial);
    ASSERT_NE(groundObject, nullptr);
    ASSERT_NE(box, nullptr);
    LookDownAtGround();
    // A render area the size of the texture, and one twice as wide that the copy halves: the
    // border is two pixels of the render area either way.
    for (const int size : {127, 255}) {
        // Straight down from 20 units: the footprint on the ground is a square of half size
        // 20 tan(fov / 2).
        const float fov = 0.5f;
        auto* shadow = new (false) gcShadowCamera(size, 128);
        shadow->SetObjectMatrix(DirectionMatrix(KedoVector3(0.0f, -1.0f, 0.0f), KedoVector3(0.0f, 0.0f, 1.0f),
                                                KedoVector3(0.0f, 20.0f, 0.0f)));
        shadow->UpdatePosition(0.0f);
        shadow->SetZoom(fov, 1.0f, 100.0f, 1.0f);
        const bool drawn = DrawWithShadow(groundObject, box, shadow);
        shadow->Release();
        ASSERT_TRUE(drawn);

        const double lit = Grey(20, 20);
        EXPECT_GT(lit, 200.0) << size;
        // The dark square's extent, against the footprint less the border on each side.
        int left = width, right = -1, top = height, bottom = -1, count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Grey(x, y) < lit * 0.75) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    ++count;
                }
        ASSERT_GT(count, 100) << "no shadow on the ground " << size;
        const float half = 20.0f * std::tan(fov * 0.5f) * (1.0f - 4.0f / float(size + 1));
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Project(KedoVector3(-half, 0.0f, half), x0, y0);
        Project(KedoVector3(half, 0.0f, -half), x1, y1);
        EXPECT_NEAR(left, x0, 2.0) << size;
        EXPECT_NEAR(right + 1, x1, 2.0) << size;
        EXPECT_NEAR(top, y0, 2.0) << size;
        EXPECT_NEAR(bottom + 1, y1, 2.0) << size;
        // Solid inside: every pixel of the square is shadowed.
        EXPECT_NEAR(double(count), double(right - left + 1) * double(bottom - top + 1), 0.02 * count) << size;
        // Just outside the footprint the ground is lit on every side.
        const int cx = (left + right) / 2, cy = (top + bottom) / 2;
        for (const auto& p : {std::pair{left - 6, cy}, std::pair{right + 6, cy}, std::pair{cx, top - 6},
                              std::pair{cx, bottom + 6}})
            EXPECT_NEAR(Grey(p.first, p.second), lit, 4.0) << size << ": " << p.first << "," << p.second;
        if (size == 127) ExpectGolden("shadow_light_footprint");
    }
    groundObject->Release();
    box->Release();
}

} // namespace
