#include "game/player/Grounder.h"

#include "engine/io/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Clock.h"
#include "game/player/ASMethods.h"

#include <map>

namespace AS {

namespace {

/// Assets are plain data: nothing in them names scene objects.
class AssetContext : public engine::LoadContext {
public:
    // Failing here turns a scene reference inside an asset into a read error that Load logs.
    engine::GameObject* ResolvePath(std::string_view, std::string& error) override {
        error = "an asset cannot refer to scene objects";
        return nullptr;
    }
};

} // namespace

void Grounder::Bind(engine::FieldsBuilder<Grounder>& t) {
    t.Field("HandleRotation", &Grounder::HandleRotation)
        .Field("PositionSpeed", &Grounder::PositionSpeed)
        .Field("RotationSpeed", &Grounder::RotationSpeed)
        .Field("GroundCheckOffset", &Grounder::GroundCheckOffset)
        .Field("Debuging", &Grounder::Debuging);
}

bool Grounder::Grounded(engine::Transform& m_Transform, float m_GroundCheckDistance,
                        float m_GroundCheckDistanceOffset, uint32_t GroundMask,
                        const CharacterController*) const {
    namespace math = engine::math;
    // The probes start where the simulation has the body: an interpolating body is drawn up to a
    // step behind, and ground found from there would be found a step late.
    const auto* body = m_Transform.GetGameObject().GetComponent<engine::Rigidbody>();
    const Vector3 p = body ? body->Position() : m_Transform.Position();
    const Quaternion R = body ? body->Rotation() : m_Transform.Rotation();
    const float d = m_GroundCheckDistance;
    const float length = m_GroundCheckDistance + m_GroundCheckDistanceOffset;

    float heightSum = p.y;
    Vector3 normalSum{0.0f};
    bool grounded = false;
    for (const Vector3& k : GroundCheckOffset) {
        const Vector3 origin = Vector3(p.x, p.y + d, p.z) + R * k;
        // A probe of no length finds nothing (the controller shortens the probes to 0 to jump).
        std::optional<engine::physics::RaycastHit> hit;
        if (length > 0.0f)
            hit = engine::physics::Raycast(origin, -math::k_Up, length, GroundMask,
                                           engine::physics::QueryTriggerInteraction::Ignore);
        if (hit) {
            heightSum += hit->point.y;
            normalSum += hit->normal;
            grounded = true;
        } else {
            heightSum += p.y;
        }
    }
    if (!grounded)
        return false;

    const float dt = engine::Time::DeltaTime();
    const float n = static_cast<float>(GroundCheckOffset.size());
    // The character's own height counts as one more sample, so misses pull toward it.
    const float target = heightSum / (n + 1.0f);
    // Only the height is set: across the ground the body goes on as the simulation moves it.
    Vector3 position = m_Transform.Position();
    position.y = ASMethods::Damp(p.y, target, PositionSpeed, dt);
    m_Transform.SetPosition(position);

    if (HandleRotation) {
        const Vector3 normal = normalSum / n;
        const Quaternion current = m_Transform.Rotation();
        const Quaternion tilted = math::FromToRotation(m_Transform.Up(), normal) * current;
        m_Transform.SetRotation(math::Slerp(current, tilted, math::Clamp01(dt * RotationSpeed)));
    }
    return true;
}

// Returns null for a missing or malformed resource. Failures are not stored, so a later call tries
// again.
std::shared_ptr<const Grounder> Grounder::Load(const std::string& name) {
    // One live asset per resource, so every character given the same name shares it.
    static std::map<std::string, std::weak_ptr<const Grounder>> loaded;
    // The map holds weak pointers: an asset dies with its last user, and the next request reads
    // the resource anew.
    if (auto live = loaded[name].lock())
        return live;
    auto document = engine::Resources::Current().Load(name);
    if (!document)
        return nullptr;
    const auto fields = document->find("fields");
    // The object test must come first, since value() throws on JSON that is not an object.
    // "fields" may be left out, and the asset then keeps its default values.
    if (!document->is_object() || document->value("asset", std::string()) != "Grounder" ||
        (fields != document->end() && !fields->is_object())) {
        engine::io::LogError(
            "Resource '" + name +
            "' is not a Grounder asset (expected {\"asset\": \"Grounder\", \"fields\": {...}})");
        return nullptr;
    }
    auto asset = std::make_shared<Grounder>();
    if (fields != document->end()) {
        AssetContext context;
        std::string error;
        if (!engine::FieldCodec<Grounder>::Read(*asset, *fields, context, error)) {
            engine::io::LogError("Resource '" + name + "': " + error);
            return nullptr;
        }
    }
    loaded[name] = asset;
    return asset;
}

} // namespace AS

namespace engine {

// Accepts three forms: null or an empty string for no asset, a resource name for a shared one, or
// an object of fields. An unknown name leaves out null.
bool FieldCodec<AS::GrounderAsset>::Read(AS::GrounderAsset& out, const nlohmann::json& v,
                                         LoadContext& context, std::string& error) {
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        out.reset();
        return true;
    }
    if (v.is_string()) {
        out = AS::Grounder::Load(v.get<std::string>());
        if (!out) {
            error = "no Grounder asset '" + v.get<std::string>() + "'";
            return false;
        }
        return true;
    }
    if (v.is_object()) {
        // Settings written in place get their own instance, outside the map used by Load. It
        // reaches out only after a full read, so a failed read leaves the old value there.
        auto asset = std::make_shared<AS::Grounder>();
        if (!FieldCodec<AS::Grounder>::Read(*asset, v, context, error))
            return false;
        out = std::move(asset);
        return true;
    }
    error = "expected a Grounder resource name or its fields, got " + JsonTypeName(v);
    return false;
}

} // namespace engine
