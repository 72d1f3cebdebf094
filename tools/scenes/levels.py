#!/usr/bin/env python3
"""The staging of the mini-game levels (2, 3, 4, 5, 7, 8 and 9): where each game's props,
cameras and referees stand on the island and how they are wired to the level's activity.

Each level is one activity object tree; `staging(level, root)` returns it with every reference
written as a path below `root`, the path the activity object has in the gameplay scene.
"""
import math

# The island's places for seed 20240611 (see the island's generator): the village square, the
# way out to sea through the harbour, the pier's landward end, the mountain's peak.
VILLAGE = (551.0, -488.0)
HARBOUR = (0.749, -0.663)
ACROSS = (0.663, 0.749)  # left of the harbour direction, seen from the land
QUAY_FACE = (600.4, -531.7)
PIER_DECK = 3.2
PEAK = (94.1, 143.9)

GOLD = [1.0, 0.78, 0.22, 1]
WHITE = [1, 1, 1, 1]
SEA_BLUE = [0.20, 0.55, 0.80, 1]
PANEL = [0.10, 0.12, 0.22, 0.85]


def yaw_to(a, b):
    return round(math.degrees(math.atan2(b[0] - a[0], b[2] - a[2])), 1)


def pitch_to(a, b):
    d = math.hypot(b[0] - a[0], b[2] - a[2])
    return round(-math.degrees(math.atan2(b[1] - a[1], max(d, 0.1))), 1)


def pos(p):
    return [round(p[0], 2), round(p[1], 2), round(p[2], 2)]


def along(base, k, side=0.0, y=0.0):
    return (base[0] + HARBOUR[0] * k + ACROSS[0] * side, y, base[1] + HARBOUR[1] * k + ACROSS[1] * side)


def node(name, components=(), children=(), active=True, tag=None, layer=None, at=None, rot=None):
    n = {"name": name}
    if tag:
        n["tag"] = tag
    if layer is not None:
        n["layer"] = layer
    if not active:
        n["active"] = False
    if at is not None or rot is not None:
        n["transform"] = {}
        if at is not None:
            n["transform"]["position"] = pos(at)
        if rot is not None:
            n["transform"]["rotation"] = rot
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def call(obj, component, op, arg=None):
    c = {"object": obj, "component": component, "operation": op}
    if arg is not None:
        c["argument"] = arg
    return c


def ref(obj, component):
    return {"object": obj, "component": component}


def rect(anchor=(0.5, 0.5), pos_=(0, 0), size=(100, 100), stretch=False):
    if stretch:
        return comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], pivot=[0.5, 0.5],
                    anchoredPosition=[0, 0], sizeDelta=[0, 0])
    return comp("RectTransform", anchorMin=list(anchor), anchorMax=list(anchor), pivot=[0.5, 0.5],
                anchoredPosition=list(pos_), sizeDelta=list(size))


def vcam(name, at, look, fov=50, follow=None, look_at=None):
    fields = {"priority": 0, "lens": {"fieldOfView": fov, "nearClipPlane": 0.3, "farClipPlane": 3000}}
    if look_at:
        fields["lookAt"] = look_at
        fields["aim"] = "Composer"
    if follow:
        fields["follow"] = follow
    return node(name, [comp("VirtualCamera", **fields)], at=at,
                rot=[pitch_to(at, look), yaw_to(at, look), 0])


def focus(name, camera, timer, end_manually=False, off=True, on=True, blend=1.5):
    return node(name, [comp("CameraFocus", FocusTimer=timer, EndManually=end_manually, OffControls=off,
                            OnControls=on, DisableAtEnd=False, VirtualCameraFocus=camera,
                            BlendModeStart={"style": "EaseInOut", "duration": blend},
                            BlendModeEnd={"style": "EaseInOut", "duration": blend})])


def level_hud(root, objective, timer=False, dash=False):
    """The level's own HUD line: the objective (and the countdown), shown while it runs."""
    children = [node("Objective", [rect((0.5, 1), (0, -40), (900, 56)), comp("Image", color=PANEL, sprite="rounded",
                                                                                raycastTarget=False)],
                     [node("Text", [rect(stretch=True), comp("Text", text=objective, fontSize=30, color=WHITE,
                                                                 alignment="MiddleCenter", bold=True)])])]
    if timer:
        children.append(node("Timer", [rect((1, 1), (-110, -110), (160, 70)),
                                       comp("Text", text="150", fontSize=48, color=GOLD, alignment="MiddleCenter",
                                            bold=True)], active=False))
    if dash:
        children.append(node("Dash", [rect(stretch=True), comp("Image", color=[1, 0.95, 0.8, 0.16], sprite="white",
                                                               raycastTarget=False)], active=False))
    return node("LevelHUD", [comp("Canvas", sortingOrder=1), rect(stretch=True)], children)


def activity(root, level, start, start_rot, on_init, children, cash=None):
    return node(root.split("/")[-1], [comp("Activity", **{
        "Cash": cash if cash is not None else 100 * level,
        "PlayerInitPosition": root + "/Start",
        "OnInitDelayTimer": 1.0,
        "OnInit": on_init,
        "OnComplete": [call("ActivityManager", "ActivityManager", "NexActivityUnlock"),
                       call("AudioManager", "AudioManager", "activityWin")],
        "OnFailed": [call("AudioManager", "AudioManager", "Failed")],
    })], [node("Start", at=start, rot=[0, start_rot, 0])] + children)


# --- Ring flight ---------------------------------------------------------------------------

def ring_course(root, points, countdown=None):
    rings = []
    for i, p in enumerate(points):
        nxt = points[i + 1] if i + 1 < len(points) else (2 * p[0] - points[i - 1][0], p[1], 2 * p[2] - points[i - 1][2])
        rings.append(node(f"Ring{i}", [comp("GlowRing", radius=4.5), comp("PickRing")], at=p,
                          rot=[0, yaw_to(p, nxt), 0]))
    on_complete = [call(root, "Activity", "ActivityComplete", 1.0)]
    if countdown:
        on_complete.insert(0, call(root + "/Countdown", "GameObject", "SetActive", False))
    collector = node("Course", [comp("RingCollector",
                                     Rings=[f"{root}/Course/Ring{i}" for i in range(len(points))],
                                     ActiveMaterial={"color": GOLD, "emission": [0.9, 0.65, 0.12, 1]},
                                     DeactiveMaterial={"color": [0.55, 0.75, 0.95, 1], "emission": [0.1, 0.25, 0.45, 1]},
                                     DashEffect=root + "/LevelHUD/Dash",
                                     OnComplete=on_complete)], rings)
    return collector


def first_flight(root):
    g = [4.0, 4.0, 4.0, 6.5, 16.1, 20.0, 7.6, 4.1]
    xz = [(560, -470), (548, -440), (540, -405), (550, -370), (575, -340), (605, -330), (625, -360), (615, -395)]
    points = [(x, h + 15 + 2 * (i % 3), z) for i, ((x, z), h) in enumerate(zip(xz, g))]
    start = (569.0, 4.0, -503.8)
    return activity(root, 2, start, yaw_to(start, points[0]), [
        call(root + "/Course", "RingCollector", "StartTraining"),
    ], [ring_course(root, points), level_hud(root, "Fly through the 8 rings", dash=True)])


def over_the_peak(root):
    points = []
    for k in range(14):
        a = math.radians(200 + k * 25)
        r = 262 - k * 6.5
        ground = 80 + (280 - r) * 0.78
        points.append((PEAK[0] + math.sin(a) * r, ground + 48 + 2.5 * k, PEAK[1] + math.cos(a) * r))
    start = (94.1, 79.0, -136.1)
    return activity(root, 7, start, yaw_to(start, points[0]), [
        call(root + "/Course", "RingCollector", "StartTraining"),
        call(root + "/Countdown", "DelayTriggerEvent", "TriggerEvent", 150.0),
    ], [ring_course(root, points, countdown=True),
        node("Countdown", [comp("DelayTriggerEvent", Events=[call(root, "Activity", "ActivityFailed")],
                                TimerText=ref(root + "/LevelHUD/Timer", "Text"))]),
        level_hud(root, "Climb round the peak through 14 rings before time runs out", timer=True, dash=True)])


# --- Fish catching -------------------------------------------------------------------------

def fish_game(root, level, throws, needed, viking_k, catcher_k, speed, side=0.0):
    viking = along(QUAY_FACE, viking_k, side, PIER_DECK)
    catcher = along(QUAY_FACE, catcher_k, side, PIER_DECK)
    camera = along(QUAY_FACE, (viking_k + catcher_k) / 2 - 2, side + 13, PIER_DECK + 4.5)
    middle = along(QUAY_FACE, (viking_k + catcher_k) / 2, side, PIER_DECK + 2.0)
    g = root + "/Game"
    game = node("Game", children=[
        node("Viking", [comp("Animator", controller="Fisherman"), comp("ThrowObject", Fish="Fish", Speed=speed, ForceZ=0),
                        comp("Fisherman")], at=viking, rot=[0, yaw_to(viking, catcher), 0]),
        node("Bucket", [comp("FishBucket")], at=along(QUAY_FACE, viking_k + 0.8, side + 0.9, PIER_DECK)),
        node("Catcher", [comp("DragonModel"), comp("Animator", controller="Dragon"),
                         comp("LookAtIK", weight=0.8, bodyWeight=0.3, headWeight=1, clampWeight=0.5)],
             [node("Model"),
              node("CatchVolume", [comp("SphereCollider", radius=1.2, isTrigger=True),
                                   comp("CatchFish", TriggerTags=["Fish"], EatingParticle=ref(g + "/Catcher/Eating", "ParticleSystem"),
                                        CatchParticle=ref(g + "/Catcher/Splash", "ParticleSystem"))],
                   at=(0, 1.9, 0.7)),
              node("Eating", [comp("ParticleSystem", looping=True, duration=1, emissionRate=25, startLifetime=0.5,
                                   startSpeed=1.5, startSize=0.15, startColor=[0.85, 0.9, 1.0, 1], gravityModifier=0.5,
                                   shape="Sphere", shapeRadius=0.15)], active=False, at=(0, 1.7, 0.9)),
              node("Splash", [comp("ParticleSystem", playOnAwake=False, looping=False, duration=0.3, emissionRate=0,
                                   bursts=[{"time": 0, "count": 40}], startLifetime=0.6, startSpeed=5, startSize=0.25,
                                   startColor=[0.7, 0.85, 1.0, 1], gravityModifier=1, shape="Sphere", shapeRadius=0.3)],
                   at=(0, 1.9, 0.8))],
             tag="Catcher", active=False, at=catcher, rot=[0, yaw_to(catcher, viking), 0]),
        node("GazeRest", at=(viking[0], viking[1] + 1.7, viking[2])),
        node("CamRest", at=middle),
        node("CamGroup", [comp("TargetGroup", positionMode="GroupCenter", m_Targets=[
            {"target": g + "/Catcher", "weight": 1, "radius": 2},
            {"target": g + "/CamRest", "weight": 1, "radius": 2}])]),
        vcam("Shot", camera, middle, fov=55, look_at=g + "/CamGroup"),
        focus("Focus", ref(g + "/Shot", "VirtualCamera"), 100000),
        node("Referee", [comp("ThrowFishes",
                              Viking=ref(g + "/Viking", "Animator"), Dragon=ref(g + "/Catcher", "Animator"),
                              DragonLookAt=g + "/GazeRest", cameraFocus=ref(g + "/Focus", "CameraFocus"),
                              CamLookAt=g + "/CamRest", targetGroup=ref(g + "/CamGroup", "TargetGroup"),
                              TotalFishesInBucket=throws, TotalFishesCatch=needed,
                              OnComplete=[call(root, "Activity", "ActivityComplete", 1.0)],
                              OnFailed=[call(root, "Activity", "ActivityFailed")])]),
    ])
    start = along(QUAY_FACE, -6, side + 4, 4.0)
    return activity(root, level, start, yaw_to(start, catcher), [
        call(g + "/Referee", "ThrowFishes", "StartLevel"),
    ], [game, level_hud(root, f"Catch at least {needed} of the {throws} fish")])


# --- Fireball shooting ---------------------------------------------------------------------

def fire_game(root, level, player, facing, row1, row2, style1, style2, viking, lever, objective, snap, aim_y=None):
    """`row1`/`row2`: target positions of the two groups; the aim sweeps along the row line
    just in front of the targets."""
    g = root + "/Game"
    fx, fz = math.sin(math.radians(facing)), math.cos(math.radians(facing))
    rows = row1 + row2
    ends = sorted(rows, key=lambda p: (p[0] - player[0]) * fz - (p[2] - player[2]) * fx)
    # The sweep runs 2 m in front of the nearest target, so its ray meets every target behind it.
    depth = min((p[0] - player[0]) * fx + (p[2] - player[2]) * fz for p in rows)
    def front(p):
        back = (p[0] - player[0]) * fx + (p[2] - player[2]) * fz - (depth - 2.0)
        return (p[0] - fx * back, aim_y if aim_y is not None else p[1] + 1.3, p[2] - fz * back)
    p1, p2 = front(ends[0]), front(ends[-1])
    mid = ((p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, (p1[2] + p2[2]) / 2)
    def targets(name, row, style, counter, tween_id):
        template = "BrokenBarrel" if style == "Barrel" else "BrokenBoard"
        kids = [node(f"T{i}", [comp("TargetProp", style=style, size=1.2 if style == "Board" else 1.3, snapToGround=snap,
                                    stand=round(max(0.0, p[1] - 0.8), 2) if style == "Barrel" and p[1] < 3.0 else 0.0),
                               comp("Targets", BreakableTarget=template, TargetPos=f"{g}/{name}/T{i}",
                                    OnHit=[call(f"{g}/{counter}", "TaskCount", "CheckCount")])],
                     layer="Targets", at=(p[0], p[1], p[2]), rot=[0, facing + 180, 0]) for i, p in enumerate(row)]
        return node(name, [comp("TweenAnimation", id=tween_id, kind="Move", **{"from": [0, 30, 0]}, to=[0, 0, 0],
                                duration=1.6, ease="OutQuad")], kids, active=False)
    game = node("Game", children=[
        # Fireballs (TransparentFX) fly through the playable-space volumes, the player and the companion.
        node("FireballLayers", [comp("LayerCollisionRules", ignore=["TransparentFX", "AccessibleVolume", "TransparentFX", "Player", "TransparentFX", "Companion"])]),
        node("Viking", [comp("Animator", controller="Fisherman"), comp("Fisherman")], at=viking,
             rot=[0, yaw_to(viking, lever), 0]),
        node("Lever", [comp("Lever", puller=ref(g + "/Viking", "Animator"))], at=lever,
             rot=[0, yaw_to(lever, viking) + 90, 0]),
        targets("Targets1", row1, style1, "Counter1", "Targets1"),
        targets("Targets2", row2, style2, "Counter2", "Targets2"),
        node("Counter1", [comp("TaskCount", TotalCount=len(row1),
                               OnTaskCOmplete=[call(g + "/Shooting", "FireballShooting", "VikingLeverMove", 1)])]),
        node("Counter2", [comp("TaskCount", TotalCount=len(row2),
                               OnTaskCOmplete=[call(g + "/Shooting", "FireballShooting", "CompleteTask")])]),
        node("P1", [comp("GroundSnap", offset=1.8)] if snap else [], at=p1),
        node("P2", [comp("GroundSnap", offset=1.8)] if snap else [], at=p2),
        node("Aim", [comp("GroundSnap", offset=1.8)] if snap else [], at=mid, rot=[0, facing, 0]),
        vcam("Shot", (player[0] - fx * 7 + fz * 2.5, player[1] + 4.0, player[2] - fz * 7 - fx * 2.5), mid, fov=55),
        focus("Focus", ref(g + "/Shot", "VirtualCamera"), 100000),
        node("Shooting", [comp("FireballShooting", Targets1=ref(g + "/Targets1", "TweenAnimation"),
                               Targets2=ref(g + "/Targets2", "TweenAnimation"), cameraFocus=ref(g + "/Focus", "CameraFocus"),
                               Viking=ref(g + "/Viking", "Animator"), TargetPoint=g + "/Aim", layerMask=["Targets"],
                               P1=g + "/P1", P2=g + "/P2")]),
    ])
    return activity(root, level, player, facing, [
        call(g + "/Shooting", "FireballShooting", "StartGame"),
    ], [game, level_hud(root, objective)])


def fire_practice(root):
    player = (452.0, 7.6, -571.0)
    facing = 150.0
    fx, fz = math.sin(math.radians(facing)), math.cos(math.radians(facing))
    rx, rz = fz, -fx  # to the player's right
    def row(dist, offsets):
        return [(player[0] + fx * dist + rx * o, 4.0, player[2] + fz * dist + rz * o) for o in offsets]
    return fire_game(root, 4, player, facing, row(24, [-7, -2.5, 2, 6.5]), row(27, [-5, 0, 4.5]), "Board", "Board",
                     viking=(player[0] + rx * 6 + fx * 2, 6.0, player[2] + rz * 6 + fz * 2),
                     lever=(player[0] + rx * 7.2 + fx * 3, 6.0, player[2] + rz * 7.2 + fz * 3),
                     objective="Burn every target with your fireballs", snap=True)


def harbour_raiders(root):
    player = along(QUAY_FACE, -3, 0, 4.0)
    facing = round(math.degrees(math.atan2(HARBOUR[0], HARBOUR[1])), 1)
    # Barrels on the pier's deck and on crates on the moored boats, their middles at one height.
    row1 = [along(QUAY_FACE, k, s, y) for k, s, y in ((24, -4.2, 2.3), (23, -1.0, PIER_DECK), (25, 1.1, PIER_DECK))]
    row2 = [along(QUAY_FACE, k, s, y) for k, s, y in ((26, 4.2, 2.3), (27, -4.3, 2.3), (22, 0.1, PIER_DECK))]
    return fire_game(root, 8, player, facing, row1, row2, "Barrel", "Barrel",
                     viking=along(QUAY_FACE, 2, 5, 4.0), lever=along(QUAY_FACE, 2.5, 6.3, 4.0),
                     objective="Burn the raiders' barrels on the pier and the boats", snap=False, aim_y=3.45)


# --- Egg hatching --------------------------------------------------------------------------

def egg_game(root):
    # On the slope north of the village, where the hatching cutscene is staged.
    nest = (551.0, 24.7, -288.0)
    view_from = (nest[0] + 5.5, nest[1] + 2.8, nest[2] - 4.5)
    g = root + "/Game"
    egg_look = (nest[0], nest[1] + 0.8, nest[2])
    game = node("Game", children=[
        node("Objects", children=[
            node("Nest", [comp("Nest")], at=nest),
            node("Egg", [comp("EggModel"), comp("Animator", controller="Egg"),
                         comp("TweenAnimation", kind="Scale", **{"from": [1, 1, 1]}, to=[1.12, 0.9, 1.12], duration=0.09,
                              loops=2, yoyo=True, ease="OutQuad"),
                         comp("EggTap", eggHatch=ref(g + "/Hatch", "EggHatch"))],
                 tag="Egg", at=(nest[0], nest[1] + 0.2, nest[2])),
        ]),
        node("Baby", [comp("DragonModel", scale=0.42, controller="BabyDragon", bodyColor=[0.5, 0.45, 0.88, 1],
                           wingColor=[0.35, 0.82, 0.8, 1]), comp("Animator")],
             [node("Model")], active=False, at=(nest[0], nest[1] + 0.25, nest[2]),
             rot=[0, yaw_to(nest, view_from), 0]),
        vcam("EggShot", view_from, egg_look, fov=45),
        vcam("BabyShot", (nest[0] + 3.0, nest[1] + 1.4, nest[2] - 2.6), (nest[0], nest[1] + 0.6, nest[2]), fov=45),
        focus("ForEgg", ref(g + "/EggShot", "VirtualCamera"), 0, end_manually=True, blend=1.0),
        focus("ForDragon", ref(g + "/BabyShot", "VirtualCamera"), 100000, blend=1.0),
        node("FlashCanvas", [comp("Canvas", sortingOrder=2), rect(stretch=True)], [
            node("Flash", [rect(stretch=True), comp("Image", color=[1, 1, 0.92, 1], sprite="white", raycastTarget=False),
                           comp("CanvasGroup", alpha=0, blocksRaycasts=False),
                           comp("TweenAnimation", id="flash", kind="Fade", **{"from": [1, 0, 0]}, to=[0, 0, 0],
                                duration=1.2, ease="InQuad")], active=False)]),
        node("Hatch", [comp("EggHatch", eggTap=ref(g + "/Objects/Egg", "EggTap"), Objects=g + "/Objects",
                            Flash=ref(g + "/FlashCanvas/Flash", "TweenAnimation"), ForEgg=ref(g + "/ForEgg", "CameraFocus"),
                            ForDragon=ref(g + "/ForDragon", "CameraFocus"), BabyDragon=ref(g + "/Baby", "Animator"),
                            timelineController=ref(root + "/PlayHatching", "TimelineController"))]),
    ])
    start = (nest[0] + 4, nest[1], nest[2] - 4)
    return activity(root, 5, start, yaw_to(start, nest), [
        call(g + "/ForEgg", "CameraFocus", "Focus"),
        call(g + "/Hatch", "EggHatch", "StartHatching"),
    ], [game, level_hud(root, "Tap the egg until it hatches")])


def staging(level, root):
    return {
        2: first_flight,
        3: lambda r: fish_game(r, 3, 10, 5, viking_k=30, catcher_k=20.5, speed=10.0),
        4: fire_practice,
        5: egg_game,
        7: over_the_peak,
        8: harbour_raiders,
        9: lambda r: fish_game(r, 9, 12, 8, viking_k=52, catcher_k=36.5, speed=12.6),
    }[level](root)


MINI_GAME_LEVELS = (2, 3, 4, 5, 7, 8, 9)


if __name__ == "__main__":
    # Writes content/prefabs/LevelNN.prefab.json for the mini-game levels; run the game's
    # formatter (velmora --format-scenes) afterwards.
    import json
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    prefabs = os.path.join(here, "..", "..", "content", "prefabs")
    for level in MINI_GAME_LEVELS:
        path = os.path.join(prefabs, f"Level{level:02d}.prefab.json")
        tree = staging(level, f"Activities/Level{level - 1}")
        # The egg level's file also holds its hatching cutscene, staged by hand: it stays.
        if level == 5 and os.path.exists(path):
            kept = [c for c in json.load(open(path)).get("children", []) if c["name"] in ("Hatching", "PlayHatching")]
            tree["children"] += kept
        with open(path, "w") as f:
            json.dump(tree, f, indent=2)
            f.write("\n")
