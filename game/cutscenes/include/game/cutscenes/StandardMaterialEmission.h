#pragma once

#include "engine/math/Color.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/timeline/TrackKind.h"

#include <memory>

namespace game {

/// One emission clip's settings: the colour it gives one material of the bound renderer.
struct StandardMaterialEmissionBehaviour {
    int materialIndex = 0;
    engine::math::Color color{0.0f, 0.0f, 0.0f, 0.0f};
    bool materialIndicesMatch = true; ///< cleared on every clip when the track's clips disagree

    static void Bind(engine::FieldsBuilder<StandardMaterialEmissionBehaviour>& b);
};

/// The clip stored in a timeline: {"template": {"materialIndex", "color"}}.
struct StandardMaterialEmissionClip {
    static std::shared_ptr<StandardMaterialEmissionBehaviour>
    CreatePlayable(const engine::timeline::TimelineAsset& asset, const engine::timeline::ClipAsset& clip,
                   engine::timeline::BindContext& context, std::vector<std::string>& errors);
};

/// Drives "_EmissionColor" of one material of the bound renderer with the weighted sum of the
/// clips' colours, on a copy of that material made the first time it drives it.
class StandardMaterialEmissionMixerBehaviour : public engine::timeline::TrackMixer {
public:
    engine::math::Color m_DefaultColor{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr const char* k_EmissionColorName = "_EmissionColor";
    bool m_FirstFrameHappened = false;
    engine::Ref<engine::render::MeshRenderer> m_TrackBinding;
    std::vector<engine::render::MaterialPtr> m_TrackBindingMaterials;
    int m_MaterialIndex = -1;
    bool m_IndicesMatch = true;

    void ProcessFrame(const engine::timeline::FrameInfo& frame, engine::Object* binding,
                      std::span<engine::timeline::ClipInput> inputs) override;
    void OnGraphStop(engine::Object* binding, std::span<engine::timeline::ClipInput> inputs) override;

private:
    engine::render::MaterialPtr m_shared; ///< the renderer's material before the take-over
};

/// Track kind "StandardMaterialEmissionTrack", bound to a renderer.
class StandardMaterialEmissionTrack : public engine::timeline::TrackKind {
public:
    const char* Name() const override { return "StandardMaterialEmissionTrack"; }
    const char* BindingTypeName() const override { return "MeshRenderer"; }
    engine::Object* BindingFrom(engine::GameObject& go) const override {
        return go.GetComponent<engine::render::MeshRenderer>();
    }
    void CheckClip(const engine::timeline::ClipAsset& clip,
                   const std::function<void(int, const std::string&)>& problem) const override;
    std::shared_ptr<void> CreateBehaviour(const engine::timeline::TimelineAsset& asset,
                                          const engine::timeline::ClipAsset& clip,
                                          engine::timeline::BindContext& context,
                                          std::vector<std::string>& errors) const override {
        return StandardMaterialEmissionClip::CreatePlayable(asset, clip, context, errors);
    }
    std::unique_ptr<engine::timeline::TrackMixer>
    CreateMixer(const engine::timeline::TrackAsset&) const override {
        return std::make_unique<StandardMaterialEmissionMixerBehaviour>();
    }
};

} // namespace game
