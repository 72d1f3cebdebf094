#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stb_image.h>

using namespace engine::render;
using engine::math::Color;
using engine::math::Matrix4;
using engine::math::Vector3;

namespace {

constexpr glm::ivec2 k_Size{160, 120};

/// One offscreen window and renderer for the whole suite; every test draws its own world.
class Rendering : public ::testing::Test {
protected:
    // Runs once before the first test. The environment must be set before the window opens, since
    // the video driver and the software rasteriser read it when they start. A failure leaves
    // s_renderer null and the reason in s_error.
    static void SetUpTestSuite() {
        // Software rendering with a fixed thread count, on machines with or without a display.
        setenv("LP_NUM_THREADS", "2", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions options;
        options.offscreen = true;
        options.width = k_Size.x;
        options.height = k_Size.y;
        // Ownership passes from the smart pointers to the raw statics, and TearDownTestSuite
        // deletes them.
        s_window = Window::Open(options, &s_error).release();
        if (s_window)
            s_renderer = Renderer::Create(&s_error).release();
    }
    static void TearDownTestSuite() {
        // The renderer goes first because its OpenGL objects belong to the context the window
        // holds. Deleting a null pointer does nothing, so this also works after a failed set-up.
        delete s_renderer;
        delete s_window;
        s_renderer = nullptr;
        s_window = nullptr;
    }
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the bodies use
    // s_renderer without a null check.
    void SetUp() override {
        if (!s_renderer)
            GTEST_SKIP() << "no offscreen OpenGL 3.3 context here: " << s_error;
        auto& go = world.CreateGameObject("Camera");
        camera = go.AddComponent<Camera>();
        camera->clearFlags = CameraClear::SolidColor;
        camera->backgroundColor = Color::k_Blue;
        auto* settings = world.CreateGameObject("Settings").AddComponent<RenderSettings>();
        // With full white ambient and no Light, a surface shows its own colour, so tests can
        // compare against exact colours.
        settings->ambientColor = Color::k_White;
    }

    // The position is the box's centre. Its near face lies half of size closer to the camera,
    // which matters to tests that depend on distance.
    MeshRenderer* AddBox(const Vector3& position, const Color& color, float size = 1.0f) {
        auto& go = world.CreateGameObject("Box");
        go.GetTransform().SetPosition(position);
        auto* r = go.AddComponent<MeshRenderer>();
        r->shape = MeshShape::Box;
        r->size = Vector3(size);
        r->color = color;
        return r;
    }
    // Draws from the fixture's camera alone. Tests of several cameras or of the render scale call
    // RenderAll instead.
    Image Draw() {
        s_renderer->Render(world, *camera, k_Size);
        return s_renderer->ReadPixels();
    }
    // Compares red, green and blue separately and ignores alpha. The default tolerance of 0.02 is
    // about 5 steps of an 8-bit channel. On a mismatch the result carries the pixel's actual
    // colour into the failure message.
    static ::testing::AssertionResult Near(const Color& a, const Color& b, float tolerance = 0.02f) {
        if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
            std::abs(a.b - b.b) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << a.r << ", " << a.g << ", " << a.b << ")";
    }

    static inline Window* s_window = nullptr;
    static inline Renderer* s_renderer = nullptr;
    static inline std::string s_error;
    engine::World world;
    Camera* camera = nullptr;
};

TEST_F(Rendering, RedBoxAheadFillsTheCentreAndTheClearColourTheCorners) {
    AddBox(Vector3(0, 0, 5), Color::k_Red);
    const Image image = Draw();
    EXPECT_EQ(s_window->DrawableSize(), k_Size);
    ASSERT_EQ(image.width, k_Size.x);
    ASSERT_EQ(image.height, k_Size.y);
    // Pixel (80, 60) is the centre of the 160 by 120 image, straight ahead of the camera.
    EXPECT_TRUE(Near(image.At(80, 60), Color::k_Red));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{159, 0}, std::pair{0, 119}, std::pair{159, 119}})
        EXPECT_TRUE(Near(image.At(x, y), Color::k_Blue)) << x << "," << y;
    EXPECT_EQ(s_renderer->DrawCalls(), 1);
}

TEST_F(Rendering, EachRendererDrawsTheLevelOfDetailItsDistancePicks) {
    // Bakes the colour into the mesh's vertices, so the pixel tells which level was drawn while
    // the renderer's material stays the same.
    auto tinted = [](const Color& color) {
        MeshBuilder b;
        b.Append(*meshes::Box(), Matrix4(1.0f), color);
        return MeshPtr(b.Build());
    };
    const MeshPtr full = tinted(Color::k_Red), green = tinted(Color::k_Green);
    // Distances run from the camera to the box around the full mesh (half a metre short of its centre).
    struct Case {
        float z;
        Color seen;
        size_t triangles;
    } cases[] = {{2.5f, Color::k_Red, full->TriangleCount()},
                 {6.0f, Color::k_Green, green->TriangleCount()},
                 {30.0f, Color::k_Blue, 0u}};
    // A fresh world per case keeps the objects of one distance out of the picture of the next.
    for (const Case& c : cases) {
        engine::World w;
        auto* cam = w.CreateGameObject("Camera").AddComponent<Camera>();
        cam->clearFlags = CameraClear::SolidColor;
        cam->backgroundColor = Color::k_Blue;
        w.CreateGameObject("Settings").AddComponent<RenderSettings>()->ambientColor = Color::k_White;
        auto& go = w.CreateGameObject("Box");
        go.GetTransform().SetPosition(Vector3(0.0f, 0.0f, c.z));
        auto* r = go.AddComponent<MeshRenderer>();
        r->SetMesh(full);
        // A level takes over from its distance on, and a null mesh means nothing is drawn. Less
        // the half metre to the near face, the cases lie at 2, 5.5 and 29.5: below 3 shows the
        // full red mesh, from 3 the green one, and beyond 20 only the background. The list runs
        // from far to near, so the choice must not rely on ascending order.
        r->SetLods({{20.0f, nullptr}, {3.0f, green}});
        s_renderer->Render(w, *cam, k_Size);
        EXPECT_TRUE(Near(s_renderer->ReadPixels().At(80, 60), c.seen)) << "at z = " << c.z;
        EXPECT_EQ(s_renderer->Triangles(), c.triangles) << "at z = " << c.z;
    }
}

// A far level may reach beyond its full mesh (a figure's merged body hangs on one part): it is drawn
// when it is in view even if the part alone is not.
TEST_F(Rendering, ALevelReachingBeyondItsFullMeshIsCulledByItsOwnBox) {
    MeshBuilder b;
    b.Append(*meshes::Box(), Matrix4(1.0f), Color::k_Green);
    // The slab's offset of -40 cancels the part's position of +40, so it stands in the middle of
    // the view at z = 50 while the full mesh is far off to the side.
    b.Append(*meshes::Box(Vector3(4.0f, 4.0f, 1.0f)), glm::translate(Matrix4(1.0f), glm::vec3(-40.0f, 0, 0)),
             Color::k_Green);
    const MeshPtr merged = b.Build();
    auto& go = world.CreateGameObject("Part");
    // 40 m to the right of the view's centre, 50 m ahead: far outside the view on its own.
    go.GetTransform().SetPosition(Vector3(40.0f, 0.0f, 50.0f));
    auto* r = go.AddComponent<MeshRenderer>();
    r->SetMesh(meshes::Box());
    // The part is more than 60 m from the camera, well past 10, so the merged level is the one
    // picked. Culling by the box of the full mesh would leave the centre pixel blue.
    r->SetLods({{10.0f, merged}});
    EXPECT_TRUE(Near(Draw().At(80, 60), Color::k_Green));
}

TEST_F(Rendering, AScaledSceneIsStretchedOverTheWholeWindow) {
    AddBox(Vector3(0, 0, 5), Color::k_Red);
    s_renderer->RenderAll(world, k_Size); // the window now holds a blue background
    camera->backgroundColor = Color::k_Green;
    // At half scale the scene has 80 by 60 pixels to fill a window of 160 by 120. Green near all
    // four corners shows that none of the earlier blue is left there.
    s_renderer->SetRenderScale(0.5f);
    s_renderer->RenderAll(world, k_Size);
    const Image image = s_renderer->ReadPixels();
    // The renderer is shared by the suite, so the scale must go back to 1 before other tests draw.
    s_renderer->SetRenderScale(1.0f);
    ASSERT_EQ(image.width, k_Size.x);
    EXPECT_TRUE(Near(image.At(80, 60), Color::k_Red));
    for (auto [x, y] : {std::pair{1, 1}, std::pair{158, 1}, std::pair{1, 118}, std::pair{158, 118}})
        EXPECT_TRUE(Near(image.At(x, y), Color::k_Green)) << x << "," << y;
    // Out-of-range scales are held to what can be drawn.
    s_renderer->SetRenderScale(0.0f);
    // The lower limit is 0.25, which keeps the scaled target from shrinking to nothing.
    EXPECT_EQ(s_renderer->RenderScale(), 0.25f);
    // The value held at 1 also leaves the shared renderer at full scale for the tests that follow.
    s_renderer->SetRenderScale(3.0f);
    EXPECT_EQ(s_renderer->RenderScale(), 1.0f);
}

TEST_F(Rendering, ImageRowsStartAtTheBottomLikeScreenPoints) {
    // A box above the view's centre shows in the upper half of the image, where the camera
    // says it is.
    const Vector3 above(0, 1.2f, 5);
    AddBox(above, Color::k_Red, 0.5f);
    const Vector3 screen = camera->WorldToScreenPoint(above, k_Size);
    // The point must lie in the upper half, or the mirrored row checked at the end would not be a
    // different place.
    ASSERT_GT(screen.y, 60.0f);
    const Image image = Draw();
    // Image rows and screen points both count upwards from the bottom, so a projected point
    // indexes the image without flipping y.
    EXPECT_TRUE(Near(image.At(static_cast<int>(screen.x), static_cast<int>(screen.y)), Color::k_Red));
    EXPECT_TRUE(
        Near(image.At(static_cast<int>(screen.x), k_Size.y - static_cast<int>(screen.y)), Color::k_Blue));
}

TEST_F(Rendering, OnlyTheFrontOfASingleSidedPlaneIsDrawn) {
    struct Case {
        float pitch;
        float scaleX;
        bool visible;
    };
    // A plane faces +Y; pitched -90 degrees it faces the camera at the origin (-Z), at +90 away.
    // Mirroring it turns its winding round but not the side it shows.
    for (const Case c : {Case{-90.0f, 1.0f, true}, Case{90.0f, 1.0f, false}, Case{-90.0f, -1.0f, true}}) {
        engine::World local;
        auto* eye = local.CreateGameObject("Camera").AddComponent<Camera>();
        eye->clearFlags = CameraClear::SolidColor;
        eye->backgroundColor = Color::k_Blue;
        auto& go = local.CreateGameObject("Plane");
        go.GetTransform().SetPosition(Vector3(0, 0, 5));
        go.GetTransform().SetEulerAngles(Vector3(c.pitch, 0, 0));
        // A negative X scale mirrors the plane and reverses its winding on screen. The renderer
        // must allow for that when it drops back faces, or the third case would vanish.
        go.GetTransform().SetLocalScale(Vector3(c.scaleX, 1, 1));
        auto* plane = go.AddComponent<MeshRenderer>();
        plane->shape = MeshShape::Plane;
        plane->size = Vector3(4.0f);
        plane->color = Color::k_Black;
        // Black with green emission makes the visible side green however it is lit, as this world
        // has no RenderSettings or Light of its own.
        plane->emission = Color::k_Green;
        s_renderer->Render(local, *eye, k_Size);
        const Color centre = s_renderer->ReadPixels().At(80, 60);
        // Near returns an AssertionResult, and the cast turns it into the bool that visible is
        // compared with.
        EXPECT_EQ(static_cast<bool>(Near(centre, Color::k_Green)), c.visible)
            << "pitch " << c.pitch << " scale x " << c.scaleX;
    }
}

TEST_F(Rendering, CamerasDrawInDepthOrderAndSkipWhatTheyCannotSee) {
    camera->clearFlags = CameraClear::Skybox;
    world.FindObjectOfType<RenderSettings>()->skyColor = Color::k_Cyan;
    auto* back = world.CreateGameObject("Back").AddComponent<Camera>();
    // Turned half way round, this camera looks along -Z, where the red box stands.
    back->GetTransform().SetEulerAngles(Vector3(0, 180, 0));
    // Clearing only depth keeps the first camera's colours, so its cyan sky remains around the box
    // drawn by the second.
    back->clearFlags = CameraClear::Depth;
    // Cameras draw in ascending depth. If this one came first, the other's sky would cover its
    // box.
    back->depth = 1.0f;
    AddBox(Vector3(0, 0, -5), Color::k_Red); // behind the first camera, ahead of the second
    s_renderer->RenderAll(world, k_Size);
    const Image image = s_renderer->ReadPixels();
    EXPECT_TRUE(Near(image.At(80, 60), Color::k_Red));
    EXPECT_TRUE(Near(image.At(0, 0), Color::k_Cyan));
    // One box and two cameras would make two calls without culling; the count covers the whole
    // RenderAll.
    EXPECT_EQ(s_renderer->DrawCalls(), 1) << "the first camera draws nothing it cannot see";
}

TEST_F(Rendering, SunLightsFacesTurnedTowardsIt) {
    auto* sun = world.CreateGameObject("Sun").AddComponent<Light>();
    sun->intensity = 0.5f;
    // Dim ambient leaves room for the sun to show. On white, 0.2 ambient plus 0.5 sun at a square
    // angle gives 0.7, and a sun from behind adds nothing and leaves 0.2.
    world.FindObjectOfType<RenderSettings>()->ambientColor = Color{0.2f, 0.2f, 0.2f, 1.0f};
    AddBox(Vector3(0, 0, 5), Color::k_White);
    // Shining the way the camera looks, the sun falls square on the face the camera sees.
    sun->GetTransform().SetForward(Vector3(0, 0, 1));
    EXPECT_TRUE(Near(Draw().At(80, 60), Color{0.7f, 0.7f, 0.7f, 1.0f}));
    sun->GetTransform().SetForward(Vector3(0, 0, -1));
    EXPECT_TRUE(Near(Draw().At(80, 60), Color{0.2f, 0.2f, 0.2f, 1.0f})) << "lit from behind, only ambient";
}

TEST_F(Rendering, FogBlendsDistantObjectsIntoTheFogColour) {
    auto* settings = world.FindObjectOfType<RenderSettings>();
    settings->fog = true;
    settings->fogColor = Color::k_Green;
    settings->fogStartDistance = 0.0f;
    // Fog grows linearly from start to end: 4.5 / 9 = 0.5, so red and green each end up at half.
    settings->fogEndDistance = 9.0f;
    AddBox(Vector3(0, 0, 5), Color::k_Red); // the near face is 4.5 units away: half fogged
    const Color c = Draw().At(80, 60);
    EXPECT_NEAR(c.r, 0.5f, 0.03f);
    EXPECT_NEAR(c.g, 0.5f, 0.03f);
}

// Most meshes are drawn with one colour per face; one whose corners differ in colour, or whose face
// reaches far enough for fog to change along it, must still be shaded corner to corner.
TEST_F(Rendering, ColourAndFogChangeAcrossFacesWhoseCornersDiffer) {
    // Puts one triangle with the given corners into the world. The object's name matters, as the
    // test finds it by that name to remove it.
    auto add = [&](const Vertex(&corners)[3]) {
        MeshBuilder b;
        b.AddTriangle(b.AddVertex(corners[0]), b.AddVertex(corners[1]), b.AddVertex(corners[2]));
        auto& go = world.CreateGameObject("Face");
        go.AddComponent<MeshRenderer>()->SetMesh(b.Build());
    };
    const Vector3 back(0, 0, -1), up(0, 1, 0);
    // The corners run clockwise as the camera sees them, so the triangle shows its front, in line
    // with the normals that point back at the camera.
    add({Vertex{Vector3(0, 1, 5), back, Color::k_Red}, Vertex{Vector3(1, -1, 5), back, Color::k_Green},
         Vertex{Vector3(-1, -1, 5), back, Color::k_Blue}});
    // This pixel lies a little below the centre, near the middle of the triangle, where the three
    // colours mix in nearly equal shares. A single colour for the face would leave two of the
    // channels at 0 and fail the checks.
    const Color middle = Draw().At(80, 55);
    EXPECT_GT(middle.r, 0.15f);
    EXPECT_GT(middle.g, 0.15f);
    EXPECT_GT(middle.b, 0.15f);

    // The removal takes effect at once, so the second Draw holds only the floor.
    world.DestroyImmediate(*world.Find("Face"));
    auto* settings = world.FindObjectOfType<RenderSettings>();
    settings->fog = true;
    settings->fogColor = Color::k_Green;
    settings->fogStartDistance = 0.0f;
    // The near edge, about 4 units away, is less than a tenth fogged, while the far corner at 100
    // lies past the end and is wholly green. One fog value for the whole face would make the two
    // samples equal.
    settings->fogEndDistance = 60.0f;
    // A red floor from 4 to 100 units ahead, one face, one colour at every corner.
    add({Vertex{Vector3(-3, -1, 4), up, Color::k_Red}, Vertex{Vector3(0, -1, 100), up, Color::k_Red},
         Vertex{Vector3(3, -1, 4), up, Color::k_Red}});
    const Image image = Draw();
    // Lower rows look at nearer floor. Row 57 is just under the horizon at row 60, so it sees the
    // floor much farther off than row 40.
    const Color near = image.At(80, 40), far = image.At(80, 57);
    EXPECT_GT(near.r, far.r + 0.2f) << "near " << near.r << ", far " << far.r;
}

TEST_F(Rendering, BlendedObjectsMixWithWhatIsBehindThem) {
    AddBox(Vector3(0, 0, 8), Color::k_Red, 2.0f);
    MeshRenderer* glass = AddBox(Vector3(0, 0, 4), Color::k_Green, 1.0f);
    // GetMaterial gives this box its own copy, so the alpha change cannot reach another renderer.
    // Half green over the red behind it gives 0.5 in both channels.
    glass->GetMaterial().SetFloat("_Alpha", 0.5f);
    const Color c = Draw().At(80, 60);
    EXPECT_NEAR(c.r, 0.5f, 0.03f);
    EXPECT_NEAR(c.g, 0.5f, 0.03f);
    // The opaque box and the blended one are drawn in separate calls.
    EXPECT_EQ(s_renderer->DrawCalls(), 2);
}

// The 2000 boxes form a grid of 50 columns by 40 rows in four colours. The limit of 24 calls can
// be met only if many boxes share one call, and the pixel counts then show that sharing does not
// mix up their colours.
TEST_F(Rendering, ThousandsOfBoxesOfFewMaterialsCostFewDrawCalls) {
    const Color colors[] = {Color::k_Red, Color::k_Green, Color::k_Yellow, Color::k_White};
    for (int i = 0; i < 2000; ++i) {
        // For i = 1234 the column is 34 and the row 24. The colour index is (34 / 12 + 24 / 10) %
        // 4 = (2 + 2) % 4 = 0, which is red, so colours come in blocks of 12 by 10 boxes.
        const int column = i % 50;
        const int row = i / 50;
        AddBox(Vector3(static_cast<float>(column) - 24.5f, static_cast<float>(row) - 19.5f, 60.0f),
               colors[(column / 12 + row / 10) % 4], 0.9f);
    }
    const Image image = Draw();
    EXPECT_LE(s_renderer->DrawCalls(), 24);
    EXPECT_GE(s_renderer->DrawCalls(), 1);
    // Counts the pixels of each colour over the whole image, with a wider tolerance than the
    // default.
    int seen[4] = {};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int k = 0; k < 4; ++k)
                if (Near(image.At(x, y), colors[k], 0.05f))
                    ++seen[k];
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(seen[k], 50) << "material " << k << " is drawn with its own colour";
}

TEST_F(Rendering, LinesAndParticlesShowUnlitInTheirColours) {
    auto* line = world.CreateGameObject("Line").AddComponent<LineRenderer>();
    line->positions = {Vector3(-3, -1, 5), Vector3(3, -1, 5)};
    line->startWidth = line->endWidth = 0.5f;
    line->startColor = line->endColor = Color::k_Yellow;
    auto* sparks = world.CreateGameObject("Sparks").AddComponent<ParticleSystem>();
    sparks->GetTransform().SetPosition(Vector3(0, 1, 5));
    // Without steady emission or speed, the single particle from Emit stays at the emitter, and no
    // frame has to run before drawing.
    sparks->emissionRate = 0.0f;
    sparks->startSpeed = 0.0f;
    sparks->startSize = 0.8f;
    sparks->startColor = Color::k_Magenta;
    sparks->Emit(1);
    const Image image = Draw();
    // Projecting the known world points finds the pixels to test, so the check does not depend on
    // the camera's field of view.
    const Vector3 onLine = camera->WorldToScreenPoint(Vector3(0, -1, 5), k_Size);
    const Vector3 onSpark = camera->WorldToScreenPoint(Vector3(0, 1, 5), k_Size);
    EXPECT_TRUE(Near(image.At(static_cast<int>(onLine.x), static_cast<int>(onLine.y)), Color::k_Yellow));
    EXPECT_TRUE(Near(image.At(static_cast<int>(onSpark.x), static_cast<int>(onSpark.y)), Color::k_Magenta));
    // One call draws the line and one the particle.
    EXPECT_EQ(s_renderer->DrawCalls(), 2);
}

TEST_F(Rendering, LowMemoryFreesTheCopiesTheLastFrameDidNotDrawAndTheNextDrawMakesThemAgain) {
    AddBox(Vector3(-1.0f, 0, 5), Color::k_Red, 1.0f);
    MeshRenderer* green = AddBox(Vector3(1.0f, 0, 5), Color::k_Green, 0.75f);
    const Image both = Draw();
    s_renderer->ReleaseUndrawn(); // what earlier tests left
    const size_t drawn = s_renderer->GpuMeshCount();
    EXPECT_EQ(s_renderer->ReleaseUndrawn(), 0u) << "everything the last frame drew stays";

    green->SetEnabled(false);
    Draw();
    EXPECT_EQ(s_renderer->ReleaseUndrawn(), 1u);
    EXPECT_EQ(s_renderer->GpuMeshCount(), drawn - 1);

    green->SetEnabled(true);
    const Image again = Draw();
    EXPECT_EQ(s_renderer->GpuMeshCount(), drawn);
    EXPECT_TRUE(again.rgba == both.rgba) << "the picture is the same after the upload";
}

TEST_F(Rendering, ScreenshotIsAPngWithTheTopRowFirst) {
    // The box stands above the centre so that the upper and lower parts of the picture differ and
    // a file written upside down is noticed.
    AddBox(Vector3(0, 1.5f, 5), Color::k_Red, 1.5f);
    const Image image = Draw();
    const auto path = std::filesystem::temp_directory_path() / "velmora-render-test.png";
    std::string error;
    ASSERT_TRUE(Renderer::WritePng(path, image, &error)) << error;
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb_image return four bytes per pixel whatever the file stores,
    // which the offset below depends on. The top row comes first.
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, k_Size.x);
    EXPECT_EQ(h, k_Size.y);
    // File row r is image row h-1-r.
    for (int r : {0, 30, 119}) {
        // File rows 0, 30 and 119 correspond to image rows 119, 89 and 0.
        const Color c = image.At(80, h - 1 - r);
        // Byte offset of column 80 in file row r. For r = 30 that is (30 * 160 + 80) * 4 = 19520.
        const unsigned char* p = data + (static_cast<size_t>(r) * static_cast<size_t>(w) + 80) * 4;
        // Adding 0.5 before the cast rounds to the nearest byte, as the cast alone would cut the
        // fraction off. The match has to be exact, since PNG loses nothing.
        EXPECT_EQ(p[0], static_cast<unsigned char>(c.r * 255.0f + 0.5f)) << "row " << r;
        EXPECT_EQ(p[2], static_cast<unsigned char>(c.b * 255.0f + 0.5f)) << "row " << r;
    }
    stbi_image_free(data);
    std::filesystem::remove(path);
    // An image without pixels is refused and reported through the return value.
    EXPECT_FALSE(Renderer::WritePng(path, Image{}, &error));

    // A link planted where a temporary file might go is never written through.
    const auto victim = std::filesystem::temp_directory_path() / "velmora-render-test-victim";
    { std::ofstream(victim) << "precious"; }
    auto planted = path;
    planted += ".tmp";
    // Clears a leftover from an earlier run, because create_symlink throws when the name is
    // already taken.
    std::filesystem::remove(planted);
    std::filesystem::create_symlink(victim, planted);
    ASSERT_TRUE(Renderer::WritePng(path, image, &error)) << error;
    std::ifstream in(victim);
    // Reads the whole file; had the image been written through the link, the text would be gone.
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    // remove returns false for a path that does not exist, so this works whether or not the link
    // is still there.
    std::filesystem::remove(planted);
    std::filesystem::remove(victim);
    std::filesystem::remove(path);
}

} // namespace

namespace {

// Phones run OpenGL ES 3.0: the same shaders and draw path must work there. Runs after the
// desktop suite has closed its window (one window at a time).
TEST(RenderingOnOpenGlEs, DrawsTheSameRedBox) {
    // This test does not use the fixture, so it sets the thread count itself and also works when
    // run alone.
    setenv("LP_NUM_THREADS", "2", 1);
    WindowOptions options;
    options.offscreen = true;
    options.openGlEs = true;
    options.width = k_Size.x;
    options.height = k_Size.y;
    std::string error;
    // Declared before the renderer, so it is destroyed after it, and the context outlives the
    // objects made in it.
    auto window = Window::Open(options, &error);
    if (!window)
        GTEST_SKIP() << "no offscreen OpenGL ES 3.0 context here: " << error;
    // rfind with a start position of 0 matches only at the beginning, so this is a prefix test
    // that accepts any 3.x version.
    EXPECT_EQ(window->GraphicsApi().rfind("OpenGL ES 3.", 0), 0u) << window->GraphicsApi();
    auto renderer = Renderer::Create(&error);
    // Once a context exists, a renderer that cannot be made counts as a failure and not as a
    // reason to skip.
    ASSERT_NE(renderer, nullptr) << error;
    engine::World world;
    auto* camera = world.CreateGameObject("Camera").AddComponent<Camera>();
    camera->clearFlags = CameraClear::SolidColor;
    camera->backgroundColor = Color::k_Blue;
    auto& go = world.CreateGameObject("Box");
    go.GetTransform().SetPosition(Vector3(0, 0, 5));
    auto* box = go.AddComponent<MeshRenderer>();
    box->shape = MeshShape::Box;
    box->color = Color::k_Black;
    // The red comes from emission on a black surface, so the result does not depend on lighting,
    // which this world does not set up.
    box->emission = Color::k_Red;
    renderer->Render(world, *camera, k_Size);
    const Image image = renderer->ReadPixels();
    EXPECT_GT(image.At(80, 60).r, 0.98f);
    EXPECT_LT(image.At(80, 60).b, 0.02f);
    EXPECT_GT(image.At(0, 0).b, 0.98f);
}

} // namespace

namespace {

// A wall of `cells` x `cells` squares, 100 m across, `ahead` metres ahead of the camera: it fills
// the view while most of it lies outside.
class WallRendering : public Rendering {
protected:
    size_t AddWall(int cells, float ahead) {
        MeshBuilder b;
        b.SetColor(Color::k_Red);
        const float step = 100.0f / static_cast<float>(cells);
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                const float x0 = -50.0f + step * static_cast<float>(x),
                            y0 = -50.0f + step * static_cast<float>(y);
                b.AddFlatQuad(Vector3(x0, y0, 0), Vector3(x0, y0 + step, 0), Vector3(x0 + step, y0 + step, 0),
                              Vector3(x0 + step, y0, 0));
            }
        auto& go = world.CreateGameObject("Wall");
        go.GetTransform().SetPosition(Vector3(0, 0, ahead));
        auto* r = go.AddComponent<MeshRenderer>();
        const MeshPtr mesh = b.Build(Shading::Flat);
        r->SetMesh(mesh);
        return mesh->TriangleCount();
    }

    /// At most `share` of its triangles are sent.
    void ExpectWallDrawnWhole(float ahead, double share) {
        const size_t triangles = AddWall(80, ahead);
        s_renderer->CountNextFrame();
        s_renderer->RenderAll(world, k_Size);
        const Image image = s_renderer->ReadPixels();
        int holes = 0;
        for (int y = 0; y < k_Size.y; ++y)
            for (int x = 0; x < k_Size.x; ++x)
                holes += Near(image.At(x, y), Color::k_Red) ? 0 : 1;
        EXPECT_EQ(holes, 0);
        EXPECT_LT(static_cast<double>(s_renderer->Triangles()), static_cast<double>(triangles) * share);
        EXPECT_GT(s_renderer->Triangles(), 0u);

        // The counted frame accounts for every triangle sent; here all of them face the camera or
        // lie beyond an edge, and the wall covers the whole target.
        const FrameCounts* counts = s_renderer->LastCounts();
        ASSERT_NE(counts, nullptr);
        EXPECT_EQ(counts->front + counts->back + counts->offscreen, s_renderer->Triangles());
        EXPECT_GT(counts->front, 0u);
        EXPECT_EQ(counts->back, 0u);
        EXPECT_EQ(counts->drawCalls, s_renderer->DrawCalls());
        EXPECT_EQ(counts->pixels, static_cast<long long>(k_Size.x) * k_Size.y);
        EXPECT_EQ(counts->coveredPixels, counts->pixels);
    }
};

// Only the parts of a large mesh near the view are sent, and every pixel it covers is still drawn:
// close by, where the view sees one part, and farther off, where it sees parts that do not follow
// each other in the mesh.
TEST_F(WallRendering, ALargeMeshSendsOnlyWhatLiesInViewAndLeavesNoHole) {
    ExpectWallDrawnWhole(5.0f, 0.1);
}

TEST_F(WallRendering, ALargeMeshFartherOffSendsOnlyWhatLiesInViewAndLeavesNoHole) {
    ExpectWallDrawnWhole(40.0f, 0.75);
}

// A mesh too small to be split is sent whole.
TEST_F(WallRendering, ASmallMeshIsSentWhole) {
    const size_t triangles = AddWall(8, 5.0f);
    s_renderer->RenderAll(world, k_Size);
    EXPECT_EQ(s_renderer->Triangles(), triangles);
    EXPECT_TRUE(Near(s_renderer->ReadPixels().At(80, 60), Color::k_Red));
}

} // namespace
