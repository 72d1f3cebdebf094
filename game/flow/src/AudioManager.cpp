/*
 * Plays button, win and lose sounds on one audio source, and keeps a separate source that the
 * sound setting stops or restarts. Short effects go through OneShot and leave the source's main
 * clip alone, while results replace that clip through PlayMain. An AudioScript that finds another
 * one already recorded marks itself a duplicate and silences its own source.
 */
#include "game/flow/AudioManager.h"

#include "engine/core/World.h"
#include "engine/io/Log.h"

namespace game {

void AudioManager::Bind(engine::TypeBuilder<AudioManager>& t) {
    t.Field("aud_Source", &AudioManager::aud_Source)
        .Field("win", &AudioManager::win)
        .Field("buttonclick", &AudioManager::buttonclick)
        .Field("lose", &AudioManager::lose)
        .Field("Whosh", &AudioManager::Whosh)
        .Operation("buttonClick", &AudioManager::buttonClick)
        .Operation("WhoshEffect", &AudioManager::WhoshEffect)
        .Operation("activityWin", &AudioManager::activityWin)
        .Operation("Failed", &AudioManager::Failed);
}

void AudioManager::OneShot(const engine::audio::ClipPtr& clip) {
    if (aud_Source && clip)
        aud_Source->PlayOneShot(clip, 1.0f);
}

// Takes the source over: a null clip still stops whatever it was playing.
void AudioManager::PlayMain(const engine::audio::ClipPtr& clip) {
    if (!aud_Source)
        return;
    aud_Source->Stop();
    aud_Source->SetClip(clip);
    aud_Source->Play();
}

void AudioManager::buttonClick() {
    OneShot(buttonclick);
}
void AudioManager::WhoshEffect() {
    OneShot(Whosh);
}
void AudioManager::activityWin() {
    PlayMain(win);
}
void AudioManager::Failed() {
    PlayMain(lose);
}

void AudioScript::OnCreated() {
    // Read before Record stores this object, so an earlier holder can still be told from this one.
    AudioScript* first = s_instance.Get();
    s_instance.Record(this);
    // The music source on this object started on awake just before this; the voice has not been
    // heard yet, so stopping it here lets nothing through.
    m_duplicate = first != nullptr && first != this;
    if (auto* own = GetComponent<engine::audio::AudioSource>(); own && m_duplicate) {
        own->SetPlayOnAwake(false);
        own->Stop();
    }
}

void AudioScript::OnFirstFrame() {
    source = GetComponent<engine::audio::AudioSource>();
    engine::World::Current().SurviveLoads(GetGameObject());
}

// True means silence here: it stops the source, while false stops and then plays it.
void AudioScript::SoundHandle(bool status) {
    if (!source || m_duplicate)
        return;
    if (status) {
        source->Stop();
    } else {
        source->Stop();
        source->Play();
    }
}

} // namespace game
