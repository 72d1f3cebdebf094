#!/usr/bin/env python3
"""Writes the menu and gameplay scenes under content/scenes/.

The scenes are data; this script only keeps their many widgets consistent (one layout grid,
one palette, one way of wiring buttons). Run it after changing the layout and commit its
output: the game never runs it.

    python3 tools/scenes/make_scenes.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENES = os.path.join(ROOT, "content", "scenes")

# Palette: dusk sky over a warm island.
NIGHT = [0.07, 0.09, 0.16, 1]
DUSK = [0.16, 0.20, 0.36, 1]
EMBER = [0.96, 0.55, 0.20, 1]
GOLD = [1.00, 0.80, 0.30, 1]
LEAF = [0.30, 0.70, 0.45, 1]
SEA = [0.20, 0.55, 0.80, 1]
WHITE = [1, 1, 1, 1]
SHADE = [0, 0, 0, 0.65]
PANEL = [0.10, 0.12, 0.22, 0.92]
LOCKED = [0.35, 0.37, 0.45, 1]


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), stretch=False, pivot=(0.5, 0.5)):
    if stretch:
        return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                    "pivot": [0.5, 0.5], "anchoredPosition": [0, 0],
                                                    "sizeDelta": [0, 0]}}
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                                "pivot": list(pivot), "anchoredPosition": list(pos),
                                                "sizeDelta": list(size)}}


def image(color, sprite="rounded", raycast=True):
    return {"type": "Image", "fields": {"color": color, "sprite": sprite, "raycastTarget": raycast}}


def text_c(value, size=32, color=WHITE, bold=False, align="MiddleCenter"):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "color": color, "bold": bold,
                                       "alignment": align}}


def call(obj, comp, op, arg=None):
    c = {"object": obj, "component": comp, "operation": op}
    if arg is not None:
        c["argument"] = arg
    return c


def node(name, components=(), children=(), active=True, tag=None, transform=None, layer=None):
    n = {"name": name}
    if tag:
        n["tag"] = tag
    if layer is not None:
        n["layer"] = layer
    if not active:
        n["active"] = False
    if transform:
        n["transform"] = transform
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


def label(name, value, anchor=(0.5, 0.5), pos=(0, 0), size=(400, 60), font=32, color=WHITE, bold=False,
          align="MiddleCenter", active=True):
    return node(name, [rect(anchor, pos, size), text_c(value, font, color, bold, align)], active=active)


def button(name, caption, on_click, anchor=(0.5, 0.5), pos=(0, 0), size=(320, 96), color=EMBER, font=36,
           sprite="rounded", interactable=True, active=True, extra=()):
    fields = {"interactable": interactable, "onClick": on_click}
    return node(name, [rect(anchor, pos, size), image(color, sprite),
                       {"type": "Button", "fields": fields}, *extra],
                [label("Label", caption, size=size, font=font, bold=True)] if caption else [], active=active)


def canvas(name, children, order=0):
    return node(name, [{"type": "Canvas", "fields": {"sortingOrder": order,
                                                     "referenceResolution": [1280, 720],
                                                     "matchWidthOrHeight": 0.5}},
                       rect(stretch=True)], children)


def overlay(name, children=(), color=SHADE, active=False, extra=()):
    return node(name, [rect(stretch=True), image(color, "white"), *extra], children, active=active)


def loading_overlay(with_bar):
    kids = [label("Title", "Loading...", pos=(0, 60), size=(600, 80), font=48, bold=True)]
    if with_bar:
        kids += [
            node("Bar", [rect(pos=(0, -20), size=(640, 36)),
                         {"type": "Slider", "fields": {"minValue": 0, "maxValue": 1, "value": 0,
                                                       "interactable": False, "backgroundColor": [1, 1, 1, 0.15],
                                                       "fillColor": GOLD}}]),
            label("Percent", "0%", pos=(0, -80), size=(300, 60), font=36),
        ]
    return overlay("Loading", kids, color=[0.05, 0.06, 0.12, 1])


def title_art(pos=(0, 150), scale=1.0):
    """The game's title drawn with shapes: a sun disc, two wings and the name."""
    s = scale
    return node("Title", [rect(pos=pos, size=(900 * s, 260 * s))], [
        node("WingLeft", [rect(pos=(-190 * s, 95 * s), size=(240 * s, 34 * s)), image(GOLD, "rounded", False)]),
        node("WingRight", [rect(pos=(190 * s, 95 * s), size=(240 * s, 34 * s)), image(GOLD, "rounded", False)]),
        node("Sun", [rect(pos=(0, 20 * s), size=(220 * s, 220 * s)), image(EMBER, "circle", False)]),
        label("Name", "VELMORA", pos=(0, 10 * s), size=(900 * s, 140 * s), font=int(110 * s), bold=True),
        label("Tagline", "Dragon Island", pos=(0, -90 * s), size=(600 * s, 60 * s), font=int(40 * s), color=GOLD),
    ])


def audio_manager():
    return node("AudioManager", [
        {"type": "AudioSource", "fields": {"clip": "click", "playOnAwake": False}},
        {"type": "AudioManager", "fields": {"aud_Source": "AudioManager", "win": "win", "buttonclick": "click",
                                            "lose": "fail", "Whosh": "whoosh"}},
    ])


def write(name, objects):
    path = os.path.join(SCENES, name + ".scene.json")
    with open(path, "w") as f:
        json.dump({"objects": objects}, f, indent=1)
        f.write("\n")


LEVELS = 10
SCENE_TABLE = [{"Index": i, "SceneName": "Gameplay"} for i in range(LEVELS)]


def splash():
    write("Splash", [
        node("DataManager", [{"type": "DataManager"}]),
        node("SceneDataHandler", [{"type": "SceneDataHandler", "fields": {"scenesData": SCENE_TABLE}}]),
        node("GoogleAnalytics", [{"type": "GoogleAnalytics"}]),
        node("Music", [{"type": "AudioSource", "fields": {"clip": "music", "loop": True, "playOnAwake": True,
                                                         "volume": 0.5}},
                       {"type": "AudioScript"}]),
        node("Splash", [{"type": "splash"}]),
        node("Camera", [{"type": "Camera", "fields": {"backgroundColor": NIGHT, "clearFlags": "SolidColor"}}], tag="MainCamera"),
        canvas("Canvas", [
            overlay("Background", color=NIGHT, active=True),
            node("Horizon", [rect(anchor=(0.5, 0), pos=(0, 60), size=(1600, 120)), image(DUSK, "white", False)]),
            title_art(pos=(0, 60)),
            node("Hint", [rect(anchor=(0.5, 0), pos=(0, 60), size=(600, 50)),
                          text_c("A game by the Velmora team", 26, [1, 1, 1, 0.7])]),
            node("Spinner", [rect(anchor=(0.5, 0), pos=(0, 130), size=(300, 40)),
                             text_c("Loading the island...", 26, GOLD), {"type": "load"}]),
        ]),
    ])


def main_menu():
    menu = "Menu"
    write("MainMenu", [
        node(menu, [{"type": "MainMenu", "fields": {"Loading": "Canvas/Loading"}}]),
        audio_manager(),
        node("Camera", [{"type": "Camera", "fields": {"backgroundColor": NIGHT, "clearFlags": "SolidColor"}}], tag="MainCamera"),
        canvas("Canvas", [
            overlay("Background", color=NIGHT, active=True),
            node("Horizon", [rect(anchor=(0.5, 0), pos=(0, 50), size=(1600, 100)), image(DUSK, "white", False)]),
            title_art(pos=(0, 170), scale=0.85),
            button("Play", "PLAY", [call(menu, "MainMenu", "SceneLoad")], pos=(0, -60), size=(380, 120), font=52),
            button("MoreGames", "More games", [call(menu, "MainMenu", "MoreGames")],
                   pos=(-300, -230), size=(260, 84), color=SEA, font=30),
            button("Rate", "Rate us", [call(menu, "MainMenu", "Rating")],
                   pos=(0, -230), size=(260, 84), color=LEAF, font=30),
            button("SoundOn", "Sound on", [call(menu, "MainMenu", "Sound", True)],
                   pos=(300, -200), size=(200, 60), color=[0.45, 0.35, 0.70, 1], font=26),
            button("SoundOff", "Sound off", [call(menu, "MainMenu", "Sound", False)],
                   pos=(300, -270), size=(200, 60), color=[0.45, 0.35, 0.70, 1], font=26),
            button("Privacy", "Privacy policy", [call(menu, "MainMenu", "PrivacyPolicy")],
                   anchor=(1, 0), pos=(-130, 40), size=(220, 50), color=[1, 1, 1, 0.12], font=22),
            node("Device", [rect(anchor=(0, 0), pos=(170, 40), size=(320, 60)),
                            text_c("", 16, [1, 1, 1, 0.5], align="MiddleLeft"), {"type": "DeviceTypeUI"}]),
            loading_overlay(False),
        ]),
    ])


def level_selection():
    sel = "LevelSelection"
    buttons, dots = [], []
    for i in range(LEVELS):
        buttons.append(node(f"Level{i}", [
            rect(size=(360, 360)), image(EMBER, "rounded"),
            {"type": "Button", "fields": {"onClick": [call(sel, "LevelSelection", "SelectLevel")],
                                          "disabledColor": LOCKED}},
            {"type": "TweenAnimation", "fields": {"id": "lvl", "kind": "Scale", "from": [0.6, 0.6, 1],
                                                  "to": [1, 1, 1], "duration": 0.35, "ease": "OutBack"}},
        ], [
            label("Number", str(i + 1), pos=(0, 40), size=(300, 180), font=150, bold=True),
            label("Caption", f"Level {i + 1}", pos=(0, -110), size=(300, 60), font=36),
        ], active=(i == 0)))
        dots.append(node(f"Dot{i}", [rect(anchor=(0.5, 0), pos=(0, 110), size=(80, 24)),
                                     image(GOLD, "rounded", False)],
                         [label("Page", f"{i + 1} / {LEVELS}", size=(120, 24), font=18, color=NIGHT)],
                         active=(i == 0)))
    write("LevelSelection", [
        node(sel, [{"type": "LevelSelection", "fields": {
            "LevelBtns": [f"Canvas/Levels/Level{i}" for i in range(LEVELS)],
            "Dots": [f"Canvas/Dots/Dot{i}" for i in range(LEVELS)],
            "LevelContainer": "Canvas/Levels",
            "RightArrow": "Canvas/Right", "LeftArrow": "Canvas/Left",
            "Loading": "Canvas/Loading", "LoadingSlider": "Canvas/Loading/Bar", "LoadingText": "Canvas/Loading/Percent",
        }}]),
        audio_manager(),
        node("Camera", [{"type": "Camera", "fields": {"backgroundColor": NIGHT, "clearFlags": "SolidColor"}}], tag="MainCamera"),
        canvas("Canvas", [
            overlay("Background", color=NIGHT, active=True),
            label("Heading", "Choose a level", anchor=(0.5, 1), pos=(0, -70), size=(800, 80), font=56, bold=True),
            node("Levels", [rect(pos=(0, 10), size=(400, 400)),
                            {"type": "TweenAnimation", "fields": {"id": "OnSelect", "kind": "Scale",
                                                                  "from": [1, 1, 1], "to": [1.15, 1.15, 1],
                                                                  "duration": 0.4, "yoyo": True, "loops": 2}}],
                 buttons),
            node("Dots", [rect(stretch=True)], dots),
            button("Left", "<", [call(sel, "LevelSelection", "Left")], pos=(-340, 10), size=(120, 120),
                   color=SEA, font=72, sprite="circle"),
            button("Right", ">", [call(sel, "LevelSelection", "Right")], pos=(340, 10), size=(120, 120),
                   color=SEA, font=72, sprite="circle"),
            button("Back", "Back", [call(sel, "LevelSelection", "BackBtn")], anchor=(0, 1), pos=(110, -60),
                   size=(180, 70), color=DUSK, font=30),
            button("Rate", "Rate us", [call(sel, "LevelSelection", "Rating")], anchor=(1, 1), pos=(-110, -60),
                   size=(180, 70), color=LEAF, font=30),
            loading_overlay(True),
        ]),
    ])


def gameplay(scene="Gameplay", free_roam=False):
    """A level: the hub, the dragons, the camera rig, the in-game UI and the activities. The
    free-roam variant runs one activity that never ends and offers the autopilot a route."""
    ui = "UIManager"
    activities = []
    for i in range(0 if free_roam else LEVELS):
        activities.append(node(f"Level{i}", [
            {"type": "Activity", "fields": {
                "Cash": 100 * (i + 1),
                "PlayerInitPosition": "Markers/Start",
                # Until the level's mission is in place, exploring for a minute completes it.
                "OnInit": [call(f"Activities/Level{i}", "Activity", "ActivityComplete", 60.0)],
                "OnComplete": [call("ActivityManager", "ActivityManager", "NexActivityUnlock"),
                                             call("AudioManager", "AudioManager", "activityWin")],
                "OnFailed": [call("AudioManager", "AudioManager", "Failed")],
            }}]))
    hud = [
        node("Controls", [rect(stretch=True), {"type": "CanvasGroup"}], [
            node("Stick", [rect(anchor=(0, 0), pos=(180, 180), size=(240, 240)), image([1, 1, 1, 0.18], "circle"),
                           {"type": "TouchJoystick"}],
                 [node("Knob", [rect(size=(100, 100)), image([1, 1, 1, 0.5], "circle", False)])]),
            node("Look", [rect(anchor=(1, 0.5), pos=(-320, 0), size=(560, 720)), image([1, 1, 1, 0], "white"),
                          {"type": "TouchPad"}]),
            node("Jump", [rect(anchor=(1, 0), pos=(-120, 120), size=(140, 140)), image(EMBER, "circle"),
                          {"type": "TouchButton", "fields": {"buttonName": "Jump"}}],
                 [label("Label", "Jump", size=(140, 140), font=28, bold=True)]),
            node("Fly", [rect(anchor=(1, 0), pos=(-280, 90), size=(110, 110)), image(SEA, "circle"),
                         {"type": "TouchButton", "fields": {"buttonName": "E"}}],
                 [label("Label", "Fly", size=(110, 110), font=26, bold=True)]),
            node("Run", [rect(anchor=(1, 0), pos=(-120, 290), size=(110, 110)), image(LEAF, "circle"),
                         {"type": "TouchButton", "fields": {"buttonName": "Run"}}],
                 [label("Label", "Run", size=(110, 110), font=26, bold=True)]),
        ]),
        node("HUD", [rect(stretch=True), {"type": "CanvasGroup"}], [
            label("Mission", "", anchor=(0.5, 1), pos=(0, -40), size=(800, 50), font=30),
            node("RingTxtBG", [rect(anchor=(0, 1), pos=(150, -50), size=(240, 60)), image(PANEL)],
                 [label("Collect", "0/0", size=(240, 60), font=30)], active=False),
        ]),
        button("ActionButton", "Action", [], anchor=(1, 0), pos=(-300, 260), size=(160, 80), color=GOLD),
        node("FishUI", [rect(stretch=True)], [
            label("TotalCatch", "0", anchor=(0, 1), pos=(150, -120), size=(200, 50)),
            label("CurrentCatch", "0", anchor=(0, 1), pos=(150, -170), size=(200, 50)),
            label("Bucket", "0", anchor=(0, 1), pos=(150, -220), size=(200, 50)),
            label("Alert", "", pos=(0, 200), size=(800, 60), font=40, color=GOLD),
            button("Start", "Start", [], pos=(0, -200), size=(260, 90)),
            button("JumpBtn", "Jump", [], anchor=(1, 0), pos=(-120, 120), size=(140, 140), sprite="circle"),
        ], active=False),
        node("EggUI", [rect(stretch=True)], [
            node("Progress", [rect(anchor=(0.5, 1), pos=(0, -110), size=(500, 30)),
                              {"type": "Slider", "fields": {"interactable": False, "backgroundColor": [1, 1, 1, 0.2],
                                                            "fillColor": LEAF}}]),
        ], active=False),
        node("FireUI", [rect(stretch=True)], [
            node("CrossHair", [rect(size=(64, 64)), image([1, 1, 1, 0.8], "circle", False)]),
            button("FireBtn", "Fire", [], anchor=(1, 0), pos=(-120, 120), size=(140, 140), sprite="circle"),
            button("StartGame", "Start", [], pos=(0, -200), size=(260, 90)),
            node("Tutorial", [rect(size=(700, 300)), image(PANEL)],
                 [label("Text", "Aim with the camera, tap Fire to shoot.", size=(660, 260), font=30)],
                 active=False),
        ], active=False),
        node("MissionComplete", [rect(stretch=True), image(SHADE, "white")], [
            node("Panel", [rect(size=(620, 420)), image(PANEL)], [
                label("Heading", "Mission complete!", pos=(0, 140), size=(560, 80), font=50, bold=True, color=GOLD),
                label("Reward", "X0", pos=(0, 40), size=(400, 70), font=48),
                button("Next", "Next", [call(ui, "UIManager", "Next")], pos=(-140, -120), size=(240, 90)),
                button("Restart", "Restart", [call(ui, "UIManager", "Restart")], pos=(140, -120), size=(240, 90),
                       color=SEA),
            ]),
        ], active=False),
        node("MissionFailed", [rect(stretch=True), image(SHADE, "white")], [
            node("Panel", [rect(size=(620, 420)), image(PANEL)], [
                label("Heading", "Mission failed", pos=(0, 140), size=(560, 80), font=50, bold=True, color=EMBER),
                button("Restart", "Restart", [call(ui, "UIManager", "Restart")], pos=(-140, -120), size=(240, 90),
                       color=SEA),
                button("Skip", "Skip", [call(ui, "UIManager", "SkipLevel")], pos=(140, -120), size=(240, 90),
                       color=LEAF),
            ]),
        ], active=False),
        button("Menu", "Menu", [call(ui, "UIManager", "LoadScene", "MainMenu")], anchor=(0, 1), pos=(90, -45),
               size=(140, 60), color=[1, 1, 1, 0.15], font=26),
        loading_overlay(True),
        node("Fader", [rect(stretch=True), image([0, 0, 0, 1], "white"),
                       {"type": "CanvasGroup", "fields": {"alpha": 0, "blocksRaycasts": False}}]),
    ]
    if free_roam:
        activities.append(node("FreeRoam", [{"type": "Activity", "fields": {
            "PlayerInitPosition": "Markers/Start", "OnInit": [], "OnComplete": [], "OnFailed": []}}]))
    extra = [route_node()] if free_roam else []
    write(scene, extra + [
        node("GameManager", [{"type": "GameManager", "fields": {"Player": "Player"}}]),
        dragon("Player", PLAYER_START, tag="Player", layer=9, player=True),
        dragon("Companion", COMPANION_START, layer=11, player=False),
        node("Markers", children=[node("Start", transform=PLAYER_START)]),
        node("Camera", [{"type": "Camera", "fields": {"fieldOfView": 60, "farClipPlane": 3000,
                                                      "backgroundColor": [0.55, 0.75, 0.95, 1]}},
                        {"type": "CameraBrain", "fields": {"defaultBlend": {"style": "EaseInOut", "duration": 2}}}],
             tag="MainCamera", transform={"position": [PLAYER_START["position"][0], 8, PLAYER_START["position"][2] - 9]}),
        node("FreeLook", [{"type": "FreeLookCamera", "fields": {
            "priority": 10,
            "lens": {"fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 3000},
            # From 67 degrees down (top ring) through 13 down (middle) to 51 up (bottom, below the
            # dragon): the flying dragon faces the view, so looking up climbs and looking down dives.
            "orbits": [{"height": 7, "radius": 3}, {"height": 1.8, "radius": 8}, {"height": -5.5, "radius": 4.5}],
            "damping": [0.25, 0.25, 0.25],
            "m_XAxis": {"MaxSpeed": 300, "InputAxisName": "Mouse X", "Wrap": True, "Value": 131.5},
            # The rings span about 120 degrees of pitch: 2.5 a second turns it as fast as the heading.
            "m_YAxis": {"MaxSpeed": 2.5, "AccelTime": 0.1, "InputAxisName": "Mouse Y", "MinValue": 0, "MaxValue": 1,
                        "Value": 0.5}}},
            {"type": "CameraTargetSetPlayer"}]),
        node("CameraShaker", [{"type": "ImpulseSource"}]),
        node("CameraManager", [{"type": "CameraManager", "fields": {
            "CameraBrain": "Camera", "MainCamera": ["FreeLook"], "DefaultCameraShaker": "CameraShaker"}}]),
        node("UIManager", [{"type": "UIManager", "fields": {
            "ActionButton": "Canvas/ActionButton",
            "ControlsGroup": "Canvas/Controls", "HUDIndicatorGroup": "Canvas/HUD",
            "MissionRewardTxt": "Canvas/MissionComplete/Panel/Reward",
            "MissionCompletePanel": "Canvas/MissionComplete", "MissionFailedPanel": "Canvas/MissionFailed",
            "Loading": "Canvas/Loading", "LoadingSlider": "Canvas/Loading/Bar", "LoadingText": "Canvas/Loading/Percent",
            "UIHolder": "Canvas/FishUI", "JumpBtn": "Canvas/FishUI/JumpBtn",
            "TotalCatchTxt": "Canvas/FishUI/TotalCatch", "currentCatchTxt": "Canvas/FishUI/CurrentCatch",
            "TotalFishesBucketTxt": "Canvas/FishUI/Bucket", "AlertTxt": "Canvas/FishUI/Alert",
            "StartBtn": "Canvas/FishUI/Start",
            "EggUIHolder": "Canvas/EggUI", "ProgressSlider": "Canvas/EggUI/Progress",
            "Cfg": "Canvas/Controls",
            "RingTxtBG": "Canvas/HUD/RingTxtBG", "CollectTxt": "Canvas/HUD/RingTxtBG/Collect",
            "FireUIHolder": "Canvas/FireUI", "CrossHair": "Canvas/FireUI/CrossHair",
            "FireBtn": "Canvas/FireUI/FireBtn", "StartGame": "Canvas/FireUI/StartGame",
            "TutorialPanel": "Canvas/FireUI/Tutorial",
        }}]),
        node("Fading", [{"type": "Fading", "fields": {"Fader": "Canvas/Fader", "FadeOutOnLoad": True}}]),
        node("EnvironmentLoader", [{"type": "EnvironmentSceneLoadManager",
                                    "fields": {"SceneName": "Environment", "Loading": "Canvas/Loading"}}]),
        # The environment loader initialises the activities once the world is there.
        node("ActivityManager", [{"type": "ActivityManager", "fields": {
            "InitFromGameManager": False,
            "Activity": [{"LevelIndex": 0, "m_Activity": "Activities/FreeRoam"}] if free_roam else
                        [{"LevelIndex": i, "m_Activity": f"Activities/Level{i}"} for i in range(LEVELS)]}}]),
        node("Activities", children=activities),
        audio_manager(),
        canvas("Canvas", hud),
    ])


def environment():
    """The island every level plays on. Its ground, water, village, forest, rocks and playable
    space are generated from the island's seed when the scene loads; the scene holds only the
    seed, the counts and the look (sun, sky, fog). PlayerStart is where the generated village
    street lies for this seed: the island's tests check that it stands on that street."""
    island = "Island"
    write("Environment", [
        # Late afternoon: a low warm sun from the west, a cool sky and a soft haze.
        node("Sun", [{"type": "Light", "fields": {"color": [1.0, 0.86, 0.68, 1], "intensity": 1.05}}],
             transform={"rotation": [30, -165, 0]}),
        node("Sky", [{"type": "RenderSettings", "fields": {
            "ambientColor": [0.42, 0.44, 0.56, 1],
            "fog": True, "fogMode": "Linear", "fogStartDistance": 200, "fogEndDistance": 3000,
            "fogColor": [0.66, 0.77, 0.90, 1], "skyColor": [0.66, 0.77, 0.90, 1]}}]),
        node("Island", [{"type": "IslandTerrain", "fields": {
            "seed": 20240611, "size": [2000, 2000], "resolution": 257, "heightScale": 260, "seaLevel": 0}}],
             layer=8),
        # The navigation mesh is baked from this scene's island at build time.
        node("Navigation", [{"type": "IslandNavMesh", "fields": {"file": "island.nav"}}]),
        node("Sea", [{"type": "IslandWater", "fields": {"island": island, "body": "Sea",
                                                        "color": [0.16, 0.46, 0.62, 0.72], "extent": 16000}}],
             layer=4),
        node("Lake", [{"type": "IslandWater", "fields": {"island": island, "body": "Lake",
                                                         "color": [0.20, 0.50, 0.58, 0.78]}}],
             layer=4),
        node("Village", [{"type": "IslandVillage", "fields": {"island": island, "houseCount": 28,
                                                              "boatCount": 4}}], layer=12),
        node("Forest", [{"type": "IslandForest", "fields": {"island": island, "treeCount": 2400,
                                                            "openGroundShare": 0.08}}]),
        node("Rocks", [{"type": "IslandRocks", "fields": {"island": island, "rockCount": 260,
                                                          "colliderSize": 2.5}}]),
        node("AccessibleVolumes", [{"type": "AccessibleVolumes", "fields": {
            "island": island, "margin": 150, "ceiling": 450, "depth": 30, "strips": 8}}], layer=10),
        node("PlayerStart", transform=PLAYER_START),
    ])


# On the village street of seed 20240611, facing the harbour.
PLAYER_START = {"position": [569.0, 4.0, -503.82], "rotation": [0, 131.5, 0]}
COMPANION_START = {"position": [566.0, 4.0, -506.0], "rotation": [0, 131.5, 0]}


def route_node():
    """A loop the autopilot flies: out from the village towards the middle of the island, across
    and back. Each waypoint stands 20 to 60 m above the ground under it (ground heights in the
    comments), so the dragon has to climb to the first ones and dive to the last."""
    x, _, z = PLAYER_START["position"]
    inland = (-0.749, 0.663)  # from the village towards the island's middle
    across = (inland[1], -inland[0])
    legs = [(80, 0, 30),    # ground 4
            (220, 0, 85),   # ground 36
            (220, 160, 75), # ground 32
            (60, 160, 45),  # ground 13
            (20, 20, 28)]   # ground 4
    points = [node(f"Waypoint{i}", transform={"position": [round(x + a * inland[0] + b * across[0], 1), h,
                                                           round(z + a * inland[1] + b * across[1], 1)]})
              for i, (a, b, h) in enumerate(legs)]
    return node("AutopilotRoute", [{"type": "AutopilotRoute", "fields": {
        "waypoints": [f"AutopilotRoute/Waypoint{i}" for i in range(len(legs))], "radius": 15}}], points)


def dragon(name, at, tag=None, layer=None, player=True):
    """A dragon: the model built by code, its animator, body and controller. The player reads
    the touch controls; the companion follows the player over the navigation mesh."""
    colours = {} if player else {"bodyColor": [0.5, 0.45, 0.88, 1], "bellyColor": [0.98, 0.9, 0.72, 1],
                                 "wingColor": [0.35, 0.82, 0.8, 1], "scale": 0.85}
    components = [
        {"type": "Rigidbody", "fields": {"mass": 1}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.45, "height": 1.5, "center": [0, 0.85, 0]}},
        {"type": "DragonModel", "fields": colours},
        {"type": "Animator", "fields": {"controller": "Dragon"}},
        {"type": "FootGrounder", "fields": {"weight": 1, "maxStep": 0.3}},
        {"type": "LookAtIK", "fields": {"weight": 0, "bodyWeight": 0.3, "headWeight": 1, "clampWeight": 0.5}},
        {"type": "CharacterController", "fields": {"m_Character": name + "/Model", "m_Grounder": "Grounder",
                                                   "GroundMask": ["Ground"], "m_FlyGroundCheckDistance": 2}},
    ]
    children = [node("Model")]
    if player:
        components += [
            {"type": "ControllerInputManager"},
            {"type": "ForceToAcessibleVolume", "fields": {"accesibleVolumeLayer": 10, "maxForce": 100,
                                                          "distanceExponent": 1}},
            {"type": "LookAtIKHandler", "fields": {"camera": "Camera"}},
        ]
    else:
        components += [{"type": "AIController", "fields": {"StoppingDistance": 2}}]
        children.append(node("Agent", [{"type": "NavMeshAgent", "fields": {
            "speed": 5, "acceleration": 12, "stoppingDistance": 2, "updateRotation": False}}]))
    return node(name, components, children, tag=tag, layer=layer, transform=at)


if __name__ == "__main__":
    splash()
    main_menu()
    level_selection()
    gameplay()
    gameplay("FreeRoam", free_roam=True)
    environment()
