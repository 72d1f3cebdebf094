/*
 * Checks how a MeshRenderer obtains its mesh and material, and how a Material answers property
 * calls by name. Renderers with equal descriptions hand out the same shared objects; asking for
 * GetMaterial switches one renderer to a private copy, which it draws with from then on. The later
 * tests cover blending rules, bounds under a transform, and fields filled from JSON through the
 * type registry, which must be populated by RegisterRenderTypes first.
 */
#include "engine/core/World.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine::render;
using engine::math::Color;
using engine::math::Vector3;

namespace {

class SharedAndOwnMaterials : public ::testing::Test {
protected:
    engine::World world;
    // Both initialisers call Make, which uses world, so world must stay declared above them:
    // members are initialised in declaration order.
    MeshRenderer* a = Make("A");
    MeshRenderer* b = Make("B");

    MeshRenderer* Make(const char* name) {
        auto* r = world.CreateGameObject(name).AddComponent<MeshRenderer>();
        r->shape = MeshShape::Box;
        r->color = Color{0.2f, 0.4f, 0.6f, 1.0f};
        return r;
    }
};

TEST_F(SharedAndOwnMaterials, EqualDescriptionsShareMeshAndMaterial) {
    EXPECT_EQ(a->GetSharedMaterial(), b->GetSharedMaterial());
    EXPECT_EQ(a->GetMesh(), b->GetMesh());
    b->color = Color::k_Red;
    b->size = Vector3(2.0f);
    EXPECT_NE(a->GetSharedMaterial(), b->GetSharedMaterial());
    EXPECT_NE(a->GetMesh(), b->GetMesh());
    EXPECT_EQ(b->GetMesh()->GetBounds().Size(), Vector3(2.0f));
}

TEST_F(SharedAndOwnMaterials, OwnMaterialIsACopyThatOnlyItsRendererSees) {
    // Holding this pointer keeps the shared material reachable after a switches to its own copy,
    // so the end of the test can show it was left untouched.
    const MaterialPtr shared = a->GetSharedMaterial();
    EXPECT_FALSE(a->HasOwnMaterial());
    Material& own = a->GetMaterial();
    EXPECT_TRUE(a->HasOwnMaterial());
    EXPECT_EQ(own.color, shared->color);
    own.SetColor("_EmissionColor", Color::k_Green);
    EXPECT_EQ(&a->GetMaterial(), &own) << "the copy is made once";
    EXPECT_EQ(a->GetSharedMaterial().get(), &own) << "after the copy, the renderer draws with it";
    EXPECT_EQ(b->GetSharedMaterial()->emission, Color::k_Black);
    EXPECT_EQ(shared->emission, Color::k_Black);
}

TEST_F(SharedAndOwnMaterials, ChangingTheSharedMaterialReachesEveryRendererOnIt) {
    auto material = std::make_shared<Material>();
    a->SetSharedMaterial(material);
    b->SetSharedMaterial(material);
    // The write goes through one renderer and is read through the other, so it passes only if both
    // point at one object and neither made a copy.
    a->GetSharedMaterial()->SetFloat("_Alpha", 0.25f);
    EXPECT_EQ(b->GetSharedMaterial()->GetFloat("_Alpha"), 0.25f);
}

TEST(Material, WiredPropertiesDriveTheSurface) {
    Material m;
    m.color = Color{1, 1, 1, 0.8f};
    EXPECT_EQ(m.GetFloat("_Alpha"), 1.0f);
    EXPECT_TRUE(m.IsBlended()) << "a colour alpha below 1 blends";
    m.SetFloat("_Alpha", 0.5f);
    // The colour's alpha and the _Alpha property multiply: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(m.EffectiveAlpha(), 0.4f);
    EXPECT_TRUE(m.IsBlended());
    m.SetColor("_EmissionColor", Color{0.1f, 0.2f, 0.3f, 1.0f});
    EXPECT_EQ(m.emission, (Color{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(m.GetColor("_EmissionColor"), m.emission);
    m.SetColor("_Color", Color::k_Blue);
    EXPECT_EQ(m.color, Color::k_Blue);

    EXPECT_FALSE(m.HasProperty("_Glow"));
    // Reading a property that was not set gives 0, or black for a colour, and does not fail.
    EXPECT_EQ(m.GetFloat("_Glow"), 0.0f);
    EXPECT_EQ(m.GetColor("_Tint"), Color::k_Black);
    m.SetFloat("_Glow", 3.0f);
    // A second write to the same name replaces the first value.
    m.SetFloat("_Glow", 4.0f);
    EXPECT_EQ(m.GetFloat("_Glow"), 4.0f);
    EXPECT_TRUE(m.HasProperty("_Glow"));
}

TEST(Material, OpaqueUntilMarkedTransparentOrFaded) {
    Material m;
    EXPECT_FALSE(m.IsBlended());
    m.transparent = true;
    EXPECT_TRUE(m.IsBlended());
}

TEST(MeshRendererBounds, FollowTheTransform) {
    engine::World world;
    auto& go = world.CreateGameObject("Box");
    auto* r = go.AddComponent<MeshRenderer>();
    // A renderer given neither a shape nor a mesh has a null mesh, so callers must check before
    // using it.
    EXPECT_EQ(r->GetMesh(), nullptr);
    r->shape = MeshShape::Box;
    r->size = Vector3(1, 2, 3);
    go.GetTransform().SetPosition(Vector3(5, 0, 0));
    go.GetTransform().SetLocalScale(Vector3(2.0f));
    const Bounds b = r->WorldBounds();
    EXPECT_EQ(b.center, Vector3(5, 0, 0));
    // Extents are half sizes: (1, 2, 3) halves to (0.5, 1, 1.5), and the scale of 2 brings it back
    // to (1, 2, 3).
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
}

// A load context that refuses to resolve any object path. The fields set here hold numbers, names
// and colours, so they can be read without one.
class NoPaths : public engine::LoadContext {
public:
    engine::GameObject* ResolvePath(std::string_view, std::string& error) override {
        error = "no paths here";
        return nullptr;
    }
};

TEST(MeshRendererFields, SceneFilesDescribeShapeAndMaterialByName) {
    RegisterRenderTypes();
    const engine::TypeInfo* type = engine::TypeRegistry::Find("MeshRenderer");
    ASSERT_NE(type, nullptr);
    engine::World world;
    auto* r = world.CreateGameObject("Rock").AddComponent<MeshRenderer>();
    NoPaths context;
    std::string error;
    // Writes one field the way scene loading does, from JSON by field name. It gives false both
    // for an unknown field and for a value the reader rejects; only the reader fills in error.
    auto set = [&](const char* field, const nlohmann::json& value) {
        const engine::FieldInfo* info = type->FindField(field);
        return info && info->read(static_cast<engine::Object*>(r), value, context, error);
    };
    EXPECT_TRUE(set("shape", "Cylinder"));
    EXPECT_TRUE(set("radius", 2.0));
    EXPECT_TRUE(set("height", 1.0));
    EXPECT_TRUE(set("color", "#FF0000"));
    EXPECT_TRUE(set("transparent", true));
    // The radius of 2 spans 4 along X and Z, while the height of 1 is the full size along Y.
    EXPECT_EQ(r->GetMesh()->GetBounds().Size(), Vector3(4, 1, 4));
    EXPECT_EQ(r->GetSharedMaterial()->color, Color::k_Red);
    EXPECT_TRUE(r->GetSharedMaterial()->IsBlended());
    EXPECT_FALSE(set("shape", "Teapot"));
    EXPECT_NE(error.find("Teapot"), std::string::npos) << error;
    for (const char* name : {"Camera", "Light", "RenderSettings", "LineRenderer", "ParticleSystem"})
        EXPECT_NE(engine::TypeRegistry::Find(name), nullptr) << name;
}

} // namespace
