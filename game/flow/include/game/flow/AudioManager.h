#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/Singletons.h"

namespace game {

/// The interface sounds of a scene, all through one source: click, paging whoosh, win and fail.
/// Scene files name the clips as the clip library knows them (built-in sounds or WAV files under
/// content/).
class AudioManager : public engine::Behaviour {
public:
    /// Recorded when created only.
    static AudioManager* Instance() { return s_instance.Get(); }

    engine::Ref<engine::audio::AudioSource> aud_Source;
    engine::audio::ClipPtr win;
    engine::audio::ClipPtr buttonclick;
    engine::audio::ClipPtr lose;
    engine::audio::ClipPtr Whosh;

    /// The click as a one-shot over whatever the source plays.
    void buttonClick();
    void WhoshEffect();
    /// The win clip becomes the source's clip and plays from its start.
    void activityWin();
    void Failed();

    static void Bind(engine::TypeBuilder<AudioManager>& t);

protected:
    void OnCreated() override { s_instance.Record(this); }

private:
    void OneShot(const engine::audio::ClipPtr& clip);
    void PlayMain(const engine::audio::ClipPtr& clip);
    static inline RecordedInstance<AudioManager> s_instance;
};

/// The background music player. It survives scene loads; there is no duplicate removal, so each
/// load of its scene adds one more player while Instance keeps the first. Only the first one
/// plays: a later one keeps its source silent, so returning to the scene never layers the music.
class AudioScript : public engine::Behaviour {
public:
    static AudioScript* Instance() { return s_instance.Get(); }

    /// true stops the music; false starts it again from the beginning.
    void SoundHandle(bool status);

    static void Bind(engine::TypeBuilder<AudioScript>& t) {
        t.Operation("SoundHandle", &AudioScript::SoundHandle);
    }

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    engine::Ref<engine::audio::AudioSource> source;
    bool m_duplicate = false; ///< Another player was there first.
    static inline RecordedInstance<AudioScript> s_instance;
};

} // namespace game
