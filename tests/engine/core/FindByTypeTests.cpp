/*
 * Checks the world's lookups by type against a plain recursive walk of its scenes. Walked computes
 * the expected labels, Found asks the world for its own, and ExpectWalkOrder compares the two with
 * and without inactive objects. The main test changes the hierarchy one step at a time and
 * compares again after each step, so a lookup that keeps stale contents or a stale order shows at
 * the change that caused it. Parts are told apart by their labels, which each test keeps distinct.
 */
#include "engine/core/World.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::Component;
using engine::GameObject;
using engine::Transform;
using engine::World;

namespace {

// A base type, two types below it, and an interface that only one of them has, so that a lookup
// by base, by exact type and across to an interface (a cast that moves the pointer) are all seen.
class Part : public engine::Behaviour {
public:
    std::string label;
};
class Wheel : public Part {};
// Not a Part, and so it has no label. The virtual destructor makes it polymorphic, which
// dynamic_cast needs to get from a Named to the Part beside it.
class Named {
public:
    virtual ~Named() = default;
    int padding = 7; // keeps the interface away from the start of the object
};
class Horn : public Part, public Named {};

GameObject& Add(World& world, GameObject* parent, const std::string& name, engine::Scene* scene = nullptr) {
    GameObject& go = world.CreateGameObject(name, scene);
    if (parent)
        go.GetTransform().SetParent(&parent->GetTransform(), false);
    return go;
}

// T must have a `label`, and it is set only after AddComponent returns, so nothing that runs
// during the adding can see it.
template <class T> T* Put(GameObject& go, const std::string& label) {
    T* part = go.AddComponent<T>();
    part->label = label;
    return part;
}

/// What a lookup must list: a walk of the loaded scenes in order, each object before its children,
/// skipping (with everything below them) objects going to be destroyed and, unless asked for,
/// inactive ones.
template <class T> std::vector<std::string> Walked(World& world, bool includeInactive) {
    std::vector<std::string> labels;
    // A std::function held by reference, so that the lambda can call itself for the children.
    std::function<void(GameObject&)> visit = [&](GameObject& go) {
        // Returning before the loop over the children drops the whole subtree. That is why
        // ActiveSelf is enough: below an inactive parent the walk never arrives.
        if (go.IsDestroyPending() || (!includeInactive && !go.ActiveSelf()))
            return;
        // Components are listed in the object's own order. The label is read through a cast to
        // Part because T may be Named.
        for (size_t i = 0; i < go.ComponentCount(); ++i)
            if (auto* typed = dynamic_cast<T*>(&go.ComponentAt(i)))
                labels.push_back(dynamic_cast<const Part*>(typed)->label);
        for (Transform* child : go.GetTransform().Children())
            visit(child->GetGameObject());
    };
    for (const auto& scene : world.Scenes())
        if (scene->IsLoaded())
            for (GameObject* root : scene->Roots())
                visit(*root);
    return labels;
}

template <class T> std::vector<std::string> Found(World& world, bool includeInactive) {
    std::vector<std::string> labels;
    for (T* typed : world.FindObjectsOfType<T>(includeInactive))
        labels.push_back(dynamic_cast<const Part*>(typed)->label);
    return labels;
}

template <class T> void ExpectWalkOrder(World& world, const std::string& when) {
    for (const bool includeInactive : {false, true}) {
        const std::vector<std::string> walked = Walked<T>(world, includeInactive);
        EXPECT_EQ(Found<T>(world, includeInactive), walked)
            << when << ", includeInactive " << includeInactive;
        // The single lookup must give the first entry of the full list, or null when the list is
        // empty. "none" stands for an unexpected null so that the check fails instead of reading
        // through it.
        T* first = world.FindObjectOfType<T>(includeInactive);
        if (walked.empty())
            EXPECT_EQ(first, nullptr) << when;
        else
            EXPECT_EQ(first ? dynamic_cast<const Part*>(first)->label : "none", walked.front()) << when;
    }
}

// Covers the base, both exact types, the interface reached by a cross cast, and a const-qualified
// type.
void ExpectAllLookups(World& world, const std::string& when) {
    ExpectWalkOrder<Part>(world, when);
    ExpectWalkOrder<Wheel>(world, when);
    ExpectWalkOrder<Horn>(world, when);
    ExpectWalkOrder<Named>(world, when);
    ExpectWalkOrder<const Part>(world, when);
}

} // namespace

TEST(FindByType, ListsWhatAWalkOfTheScenesMeetsInItsOrderThroughEveryChange) {
    World world;
    engine::Scene& first = world.CreateScene("First");
    world.MarkLoaded(first);
    engine::Scene& second = world.CreateScene("Second");
    world.MarkLoaded(second);
    engine::Scene& building = world.CreateScene("Building"); // not loaded: never seen

    // Made in an order unlike the walk's: children first, the second scene before the first.
    GameObject& far = Add(world, nullptr, "Far", &second);
    Put<Horn>(far, "far-horn");
    GameObject& car = Add(world, nullptr, "Car", &first);
    GameObject& rear = Add(world, &car, "Rear");
    Put<Wheel>(rear, "rear-wheel");
    GameObject& front = Add(world, &car, "Front");
    Put<Wheel>(front, "front-wheel");
    Put<Horn>(front, "front-horn");
    Put<Wheel>(front, "front-spare");
    Put<Horn>(car, "car-horn");
    Put<Part>(car, "car-part");
    GameObject& hidden = Add(world, nullptr, "Hidden", &building);
    Put<Horn>(hidden, "hidden-horn");
    ExpectAllLookups(world, "as made");
    // Written out by hand, so a mistake shared by the walk and the lookup would still show. Car's
    // own parts come before its children's although they were added later, and far-horn comes last
    // with the second scene.
    EXPECT_EQ(Found<Part>(world, false),
              (std::vector<std::string>{"car-horn", "car-part", "rear-wheel", "front-wheel", "front-horn",
                                        "front-spare", "far-horn"}));

    // Front now comes before Rear, so its three parts must move ahead of rear-wheel without a
    // component being added or removed.
    front.GetTransform().SetSiblingIndex(0);
    ExpectAllLookups(world, "after reordering the children");
    rear.GetTransform().SetParent(&front.GetTransform(), false);
    ExpectAllLookups(world, "after moving a child below its sibling");
    // Rear hangs below Front by now, so rear-wheel must vanish too though Rear itself is still
    // active. Without inactive objects that leaves car-horn, car-part and far-horn.
    front.SetActive(false);
    ExpectAllLookups(world, "with a subtree inactive");
    front.SetActive(true);
    far.GetTransform().SetParent(&rear.GetTransform(), false);
    ExpectAllLookups(world, "after moving a root of the other scene into the first");
    // The walk skips objects waiting to be destroyed but does not ask this of single components,
    // so the flush has to come before the comparison.
    world.Destroy(*front.GetComponent<Horn>());
    world.FlushDestroyed();
    ExpectAllLookups(world, "after destroying a component");
    // Far was moved below Rear, so both drop out at once, even before the flush.
    world.Destroy(rear);
    ExpectAllLookups(world, "with a subtree waiting to be destroyed");
    world.FlushDestroyed();
    ExpectAllLookups(world, "after destroying it");
    world.MarkLoaded(building);
    ExpectAllLookups(world, "once the other scene is loaded");
    // Takes Front and its remaining parts along, which leaves only the object in the scene loaded
    // last.
    world.DestroyImmediate(car);
    ExpectAllLookups(world, "with the first scene's objects gone");
    EXPECT_EQ(Found<Part>(world, false), (std::vector<std::string>{"hidden-horn"}));
}

TEST(FindByType, ACastAcrossToAnInterfaceGivesThePointerADynamicCastGives) {
    World world;
    GameObject& go = world.CreateGameObject("Go");
    Horn* horn = Put<Horn>(go, "horn");
    Put<Wheel>(go, "wheel");
    Named* named = go.GetComponent<Named>();
    ASSERT_NE(named, nullptr);
    // The static_cast moves the pointer to the Named part inside Horn. A lookup that passed on the
    // component's address unchanged would give a different one.
    EXPECT_EQ(named, static_cast<Named*>(horn));
    EXPECT_EQ(world.FindObjectOfType<Named>(), named);
    EXPECT_EQ(go.GetComponent<Wheel>()->label, "wheel");
    EXPECT_EQ(go.GetComponents<Part>().size(), 2u);
    EXPECT_EQ(go.GetComponent<Transform>(), &go.GetTransform());
}
