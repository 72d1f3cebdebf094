/*
 * Supplies components that make engine behaviour visible to tests: lifecycle calls end up as text
 * in one shared journal, and field values and the effects of operations can be read from public
 * members. RegisterProbes ties type names to the classes, and the Bind functions tie field and
 * operation names to members, which is how content files reach them. It has to run before content
 * that names these types is loaded. The journal and the survivor reference are static and outlast
 * a single test, so tests that depend on them must reset them first.
 */
#pragma once

#include "engine/core/World.h"
#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>
#include <vector>

namespace test {

/// Every lifecycle call of every probe, as "label:call".
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class Probe : public engine::Behaviour {
public:
    std::string Label = "probe";
    int Sum = 0;
    int Frames = 0;
    int Steps = 0;

    // Sum, Frames and Steps are left unbound, so a content file cannot set them by name.
    static void Bind(engine::TypeBuilder<Probe>& t) {
        t.Field("Label", &Probe::Label).Operation("Ping", &Probe::Ping).Operation("Add", &Probe::Add);
    }
    void Ping() { Journal().push_back(Label + ":ping"); }
    void Add(int amount) { Sum += amount; }

protected:
    // Fields from a file are in place by now: the resource clone test looks for "tip:created", not
    // for the default "probe:created".
    void OnCreated() override { Journal().push_back(Label + ":created"); }
    void OnEnabled() override { Journal().push_back(Label + ":enabled"); }
    void OnFirstFrame() override { Journal().push_back(Label + ":first"); }
    void OnFrame() override {
        ++Frames;
        Journal().push_back(Label + ":frame");
    }
    void OnPhysicsStep() override { ++Steps; }
    void OnDisabled() override { Journal().push_back(Label + ":disabled"); }
    void OnDestroyed() override { Journal().push_back(Label + ":destroyed"); }
};

/// First one survives scene loads; later ones remove their object at the end of the frame.
class Survivor : public engine::Behaviour {
public:
    static inline engine::Ref<Survivor> s_instance;

protected:
    void OnCreated() override {
        if (s_instance) {
            engine::Destroy(GetGameObject());
            // The object is only removed at the end of the frame, so this code goes on running;
            // without the return the later one would take over s_instance.
            return;
        }
        s_instance = this;
        engine::World::Current().SurviveLoads(GetGameObject());
    }
};

enum class Pace { Slow, Fast };

struct Row {
    int Index = 0;
    std::string Name;
    static void Bind(engine::FieldsBuilder<Row>& b) {
        b.Field("Index", &Row::Index).Field("Name", &Row::Name);
    }
};

class Wired : public engine::Behaviour {
public:
    int Count = 0;
    float Speed = 0;
    std::string Title;
    bool Flag = false;
    engine::math::Vector3 Offset{0.0f};
    Pace Mode = Pace::Slow;
    engine::Ref<engine::GameObject> Target;
    engine::Ref<Probe> TargetProbe;
    std::vector<Row> Rows;
    engine::Event<> OnFire;

    static void Bind(engine::TypeBuilder<Wired>& t) {
        t.Field("Count", &Wired::Count)
            .Field("Speed", &Wired::Speed)
            .Field("Title", &Wired::Title)
            .Field("Flag", &Wired::Flag)
            .Field("Offset", &Wired::Offset)
            .Field("Mode", &Wired::Mode)
            .Field("Target", &Wired::Target)
            .Field("TargetProbe", &Wired::TargetProbe)
            .Field("Rows", &Wired::Rows)
            .Field("OnFire", &Wired::OnFire)
            .Operation("Fire", &Wired::Fire);
    }
    void Fire() { OnFire.Invoke(); }
};

inline void RegisterProbes() {
    // Fixtures call this before each test, so registering the same types again has to work.
    engine::RegisterEngineTypes();
    engine::EnumNames<Pace>::Set("Pace", {{"Slow", Pace::Slow}, {"Fast", Pace::Fast}});
    engine::RegisterType<Probe, engine::Behaviour>("Probe");
    engine::RegisterType<Survivor, engine::Behaviour>("Survivor");
    engine::RegisterType<Wired, engine::Behaviour>("Wired");
}

} // namespace test
