#!/usr/bin/env python3
"""Attaches Localize components to the fixed labels of a scene file.

Every object with a Text that is named after a dictionary key gets a Localize (a label that
must keep a name of its own can be listed in LABELS with its key). All of them switch to the
edition's font (changeFont). Localize objects under a panel that is inactive when the scene
starts are reported: they wake after the dictionary was loaded and keep the scene's text
until the next language load, so such panels should start active and be hidden by their
animator instead.

    scripts/localize_scene.py [--check] [content/scenes/Game.json]

--check lists what would change and writes nothing. Running it twice changes nothing more.
"""
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Object path -> dictionary key, for a label that must keep a name of its own.
LABELS = {}

# Keys no screen shows; an object of that name is not a label.
NOT_SHOWN = {"appId", "admobAppId", "bannerId", "interstitialId", "leaderboardId", "appURL",
             "answerThink", "quotes"}


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    scene_path = Path(args[0]) if args else ROOT / "content" / "scenes" / "Game.json"
    keys = set(json.loads((ROOT / "content" / "localisation" / "DictionaryEN.json").read_text("utf-8")))
    scene = json.loads(scene_path.read_text("utf-8"))

    seen, changes, notes = set(), [], []

    def walk(obj, parent_path, active):
        path = f"{parent_path}/{obj['name']}" if parent_path else obj["name"]
        active = active and obj.get("active", True) is not False
        comps = obj.setdefault("components", [])
        types = {c.get("type") for c in comps}
        key = LABELS.get(path)
        if key is None and obj["name"] in keys and obj["name"] not in NOT_SHOWN:
            key = obj["name"]
        if key is not None:
            seen.add(path)
            if key not in keys:
                notes.append(f"{path}: {key} is not a dictionary key")
            elif "Text" not in types:
                notes.append(f"{path}: no Text to localise")
            elif "Localize" in types:
                if not active:
                    notes.append(f"{path}: under an inactive panel, keeps the scene's text")
            else:
                loc = {"type": "Localize", "changeFont": True}
                if key != obj["name"]:
                    loc["localisationKey"] = key
                comps.append(loc)
                changes.append(f"{path} -> {key}")
                if not active:
                    notes.append(f"{path}: under an inactive panel, keeps the scene's text")
        if not comps:
            del obj["components"]
        for child in obj.get("children", []):
            walk(child, path, active)

    for obj in scene["objects"]:
        walk(obj, "", True)
    for path in sorted(set(LABELS) - seen):
        notes.append(f"{path}: not in the scene")

    for line in changes:
        print("Localize", line)
    for line in notes:
        print("note:", line, file=sys.stderr)
    if changes and not check:
        scene_path.write_text(json.dumps(scene, ensure_ascii=False, indent=1) + "\n", "utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
