/*
 * Drives the emission colour of a mesh renderer from timeline clips. Each clip's template is read
 * into a behaviour with a material index and a colour, and the mixer sums those colours by weight
 * every frame. On its first working frame the mixer gives the renderer a private copy of its
 * material, and OnGraphStop hands the shared one back. CheckClip reads the same template without a
 * scene, only to report problems.
 */
#include "game/cutscenes/StandardMaterialEmission.h"

#include "engine/io/Log.h"

namespace game {

namespace {
// Lets clip data be decoded with no world loaded. Every path lookup fails, so a field that needed
// a scene object would be reported as an error.
class NoScene : public engine::LoadContext {
public:
    engine::GameObject* ResolvePath(std::string_view, std::string& error) override {
        error = "no scene";
        return nullptr;
    }
};

// A renderer here carries one material, so its list of shared materials has one slot.
constexpr int k_MaterialSlots = 1;
} // namespace

void StandardMaterialEmissionBehaviour::Bind(engine::FieldsBuilder<StandardMaterialEmissionBehaviour>& b) {
    b.Field("materialIndex", &StandardMaterialEmissionBehaviour::materialIndex)
        .Field("color", &StandardMaterialEmissionBehaviour::color);
}

std::shared_ptr<StandardMaterialEmissionBehaviour> StandardMaterialEmissionClip::CreatePlayable(
    const engine::timeline::TimelineAsset& asset, const engine::timeline::ClipAsset& clip,
    engine::timeline::BindContext& context, std::vector<std::string>& errors) {
    auto behaviour = std::make_shared<StandardMaterialEmissionBehaviour>();
    std::string error;
    // A clip without a template is valid and keeps the behaviour's default values. Only a template
    // that cannot be read adds an error and yields null.
    if (auto it = clip.data.find("template");
        it != clip.data.end() &&
        !engine::FieldCodec<StandardMaterialEmissionBehaviour>::Read(*behaviour, *it, context, error)) {
        errors.push_back(engine::timeline::Problem(asset, clip.line, "template: " + error));
        return nullptr;
    }
    return behaviour;
}

void StandardMaterialEmissionTrack::CheckClip(
    const engine::timeline::ClipAsset& clip,
    const std::function<void(int, const std::string&)>& problem) const {
    // Filled only to see whether the read succeeds, then dropped.
    StandardMaterialEmissionBehaviour behaviour;
    NoScene none;
    std::string error;
    if (auto it = clip.data.find("template");
        it != clip.data.end() &&
        !engine::FieldCodec<StandardMaterialEmissionBehaviour>::Read(behaviour, *it, none, error))
        problem(clip.line, "template: " + error);
}

void StandardMaterialEmissionMixerBehaviour::ProcessFrame(const engine::timeline::FrameInfo&,
                                                          engine::Object* binding,
                                                          std::span<engine::timeline::ClipInput> inputs) {
    auto* renderer = dynamic_cast<engine::render::MeshRenderer*>(binding);
    if (!renderer)
        return;
    m_TrackBinding = renderer;
    // All clips on the track must name the same material, so each is compared with the first.
    // Indices 0, 0, 1 fail at the third clip: every behaviour is marked and the mixer leaves the
    // renderer alone from then on. The check repeats each frame until setup has succeeded.
    if (!m_FirstFrameHappened && !inputs.empty()) {
        auto* first = static_cast<StandardMaterialEmissionBehaviour*>(inputs[0].behaviour);
        m_MaterialIndex = first ? first->materialIndex : -1;
        for (size_t i = 1; i < inputs.size(); ++i) {
            auto* clip = static_cast<StandardMaterialEmissionBehaviour*>(inputs[i].behaviour);
            if (!clip || clip->materialIndex != m_MaterialIndex || m_MaterialIndex < 0) {
                m_IndicesMatch = false;
                for (auto& input : inputs)
                    if (auto* each = static_cast<StandardMaterialEmissionBehaviour*>(input.behaviour))
                        each->materialIndicesMatch = false;
                break;
            }
        }
    }
    if (!m_IndicesMatch)
        return;
    if (!m_FirstFrameHappened) {
        // Keeps the index inside the one-entry list used below, so only 0 passes. Clearing
        // m_IndicesMatch also stops the error from being logged again on every frame.
        if (m_MaterialIndex < 0 || m_MaterialIndex >= k_MaterialSlots) {
            engine::io::LogError("'" + renderer->GetName() + "' has no material " +
                                 std::to_string(m_MaterialIndex) + " for its emission track");
            m_IndicesMatch = false;
            return;
        }
        m_shared = renderer->GetSharedMaterial();
        // The first-frame flag is still unset here, so setup is tried again on the next frame.
        if (!m_shared)
            return;
        m_TrackBindingMaterials.assign(k_MaterialSlots, m_shared);
        // The colour is written to a copy, because other renderers may use the same shared
        // material and would otherwise glow too.
        m_TrackBindingMaterials[static_cast<size_t>(m_MaterialIndex)] =
            std::make_shared<engine::render::Material>(*m_shared);
        renderer->SetSharedMaterial(m_TrackBindingMaterials[static_cast<size_t>(m_MaterialIndex)]);
        // Has to be read before the first blend is written, as OnGraphStop restores this value.
        m_DefaultColor =
            m_TrackBindingMaterials[static_cast<size_t>(m_MaterialIndex)]->GetColor(k_EmissionColorName);
        m_FirstFrameHappened = true;
    }
    // The sum starts from zero and the default colour takes no part in it. A single clip with red
    // 1 at weight 0.25 gives red 0.25, and a frame in which all weights are 0 gives black.
    engine::math::Color blended{0.0f, 0.0f, 0.0f, 0.0f};
    for (const auto& input : inputs)
        if (auto* clip = static_cast<StandardMaterialEmissionBehaviour*>(input.behaviour)) {
            blended.r += clip->color.r * input.weight;
            blended.g += clip->color.g * input.weight;
            blended.b += clip->color.b * input.weight;
            blended.a += clip->color.a * input.weight;
        }
    m_TrackBindingMaterials[static_cast<size_t>(m_MaterialIndex)]->SetColor(k_EmissionColorName, blended);
}

void StandardMaterialEmissionMixerBehaviour::OnGraphStop(engine::Object*,
                                                         std::span<engine::timeline::ClipInput>) {
    // Without a completed first frame there is no copy to reset and the renderer still has its own
    // material.
    if (!m_FirstFrameHappened)
        return;
    m_TrackBindingMaterials[static_cast<size_t>(m_MaterialIndex)]->SetColor(k_EmissionColorName,
                                                                            m_DefaultColor);
    // The copy goes at once; the renderer gets its shared material back rather than a dead slot.
    if (engine::render::MeshRenderer* renderer = m_TrackBinding.Get(); renderer && m_shared)
        renderer->SetSharedMaterial(m_shared);
    m_TrackBindingMaterials.clear();
    // Makes the next ProcessFrame run the whole setup again, with a fresh copy and a fresh default
    // colour.
    m_FirstFrameHappened = false;
}

} // namespace game
