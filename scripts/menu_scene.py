#!/usr/bin/env python3
"""The menu's widgets and windows, and the systems behind them, for the Game scene.

    scripts/menu_scene.py parts [content/scenes/MenuParts.json]   writes the additions as a list
    scripts/menu_scene.py apply [content/scenes/Game.json]        merges them into the scene
    scripts/menu_scene.py merge SCENE PARTS OUT                   scene + parts -> OUT

The parts file holds "materials" to add, "add" (objects with the path of their parent, and
optionally the sibling to insert before) and "set" (fields of components already in the
scene, by object path and component type). Applying twice changes nothing more: an object
whose name is already taken under its parent is replaced.
"""
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
EDITIONS = ["EN", "BR", "CO", "DE", "ES", "FR", "GB", "GR", "HU", "IT", "NL", "PL", "PR", "RO", "RU", "TR", "VI"]
MENU = "Canvas/Menu"

GOLD = "#f2c230"
WHITE = "#ffffff"
NAVY = "#0d1b3d"
FONT = "Fonts/Lato-Regular"
BOLD = "Fonts/Lato-Bold"


def rect(ax, ay, w, h, x=0, y=0):
    return {"anchor": [ax, ay], "size": [w, h], "pos": [x, y]}


def text(name, r, value="", size=44, color=WHITE, localize=False, font=FONT, **extra):
    comp = {"type": "Text", "text": value, "font": font, "fontSize": size, "color": color}
    comp.update(extra)
    comps = [comp]
    if localize:
        comps.append({"type": "Localize", "changeFont": True})
    return {"name": name, "rect": r, "components": comps}


def label(key, size=44, color=WHITE):
    """A label named after its dictionary key."""
    return text(key, {"fill": True}, "", size, color, localize=True, resizeTextForBestFit=True,
                resizeTextMaxSize=size, resizeTextMinSize=18)


def button(name, r, on_click, children=(), sprite="Sprites/skins/show/alert_button", color=WHITE):
    return {"name": name, "rect": r,
            "components": [{"type": "Image", "sprite": sprite, "color": color},
                           {"type": "Button", "onClick": [on_click]}],
            "children": list(children)}


def image(name, r, sprite, color=WHITE, **extra):
    comp = {"type": "Image", "sprite": sprite, "color": color, "raycastTarget": False}
    comp.update(extra)
    return {"name": name, "rect": r, "components": [comp]}


def window(name, r, children, back=True):
    if not back:
        return {"name": name, "use": "Window", "rect": r, "children": children}
    # The window's back takes the taps that fall between its controls.
    return {"name": name, "use": "Window", "rect": r,
            "components": [{"type": "Image", "color": "#00000000", "raycastTarget": False}],
            "children": [image("Back", {"fill": True}, "Sprites/skins/show/alert_back", raycastTarget=True)] + children}


def field(name, r, limit):
    # The text component's path is made absolute once the field's place is known.
    return {"name": name, "rect": r,
            "components": [{"type": "Image", "sprite": "Sprites/ui/white", "color": "#ffffffe6"},
                           {"type": "InputField", "characterLimit": limit, "textComponent": "Text"}],
            "children": [text("Text", {"fill": True}, "", 34, NAVY, alignment="MiddleLeft")]}


def white_button(name, r, on_click, key, size=44):
    """A light secondary button: its label takes the skin's WhiteButtonTextColor."""
    return button(name, r, on_click, [label(key, size, NAVY)], sprite="Sprites/skins/show/white_button")


def close_button(r, on_click):
    return white_button("Close", r, on_click, "closeLabel")


# ---- the menu's own additions ----------------------------------------------------------

def top_row():
    return [
        image("MoneyIcon", rect(0.5, 0.1, 96, 96, -470, 0), "Sprites/currency/euro"),
        {"name": "MoneyParticles", "use": "Particles", "rect": rect(0.5, 0.0, 1080, 40),
         "components": [{"type": "ParticleSystem", "playOnAwake": True, "loop": True, "emissionRate": 3,
                         "speedMin": 60, "speedMax": 140, "angle": 90, "spread": 20, "gravity": [0, 60],
                         "sizeMin": 28, "sizeMax": 48, "lifetimeMin": 4, "lifetimeMax": 6,
                         "sprite": "Sprites/currency/euro", "material": "EuroCoins"}]},
        button("Shop", rect(0.2, 0.035, 330, 100), ["SkinsControl.ShowSkinMenu"], [label("skinsTitle", 36)],
               sprite="Sprites/skins/show/menu_button"),
        button("Reward", rect(0.5, 0.035, 220, 100), ["DailyRewardSingleton.CheckReward"],
               [image("Gift", rect(0.5, 0.5, 64, 64, -58, 0), "Sprites/ui/win"),
                text("Timer", rect(0.5, 0.5, 120, 60, 30, 0), "", 34, GOLD, font=BOLD)],
               sprite="Sprites/skins/show/round_button"),
        button("Flag", rect(0.83, 0.035, 165, 110), ["MenuUI.ShowLangMenu"], [],
               sprite="FlagIcons/EN"),
        white_button("Quit", rect(0.5, 0.86, 380, 110), ["MenuUI.ExitGame"], "quit"),
    ]


def settings_rows():
    rows = [("Sound", "MainMenu.SwitchSound", "SoundState"),
            ("Insurance", "MainMenu.SwitchInsurance", "InsuranceState"),
            ("TimeMode", "MainMenu.SwitchTimeMode", "TimeModeState"),
            ("Progress", "MainMenu.SwitchProgressAnimation", "ProgressState"),
            ("Animation", "MenuUI.SwitchAnimationVariant", "AnimationState")]
    out = [image("Back", rect(0.5, 0.405, 960, 1340), "Sprites/skins/show/alert_back", raycastTarget=True)]
    for i, (name, op, state) in enumerate(rows):
        out.append(button(name, rect(0.5, 0.12 + i * 0.077, 820, 126), [op],
                          [text(state, {"fill": True}, "", 42, WHITE, resizeTextForBestFit=True,
                                resizeTextMaxSize=42, resizeTextMinSize=18)],
                          sprite="Sprites/skins/show/menu_button"))
    out.append(white_button("BadLocale", rect(0.5, 0.51, 820, 110), ["MenuUI.ShowBadLocaleAlert", True], "badLocale", 36))
    out.append(white_button("Suggest", rect(0.5, 0.585, 820, 110), ["MenuUI.ShowSuggestQuestion", True],
                            "suggestTitle", 36))
    return out


def languages():
    kids = [text("language", rect(0.5, 0.1, 900, 100), "", 54, GOLD, localize=True, font=BOLD)]
    for i, code in enumerate(EDITIONS):
        col, row = i % 4, i // 4
        kids.append(button(code, rect(0.17 + col * 0.22, 0.2 + row * 0.12, 180, 120),
                           ["MainMenu.ChangeLanguage", code],
                           [text("Code", rect(0.5, 1.0, 180, 50, 0, 36), code, 34, WHITE, font=BOLD)],
                           sprite="FlagIcons/" + code))
    kids.append(close_button(rect(0.5, 0.86, 400, 120), ["MenuUI.HideLangMenu"]))
    return window("Languages", {"fill": True}, kids, back=False)


def bad_locale():
    return window("BadLocaleWindow", rect(0.5, 0.4, 960, 900), [
        text("badLocale", rect(0.5, 0.1, 880, 100), "", 46, GOLD, localize=True, font=BOLD),
        text("whatsWrong", rect(0.5, 0.24, 860, 70), "", 36, WHITE, localize=True),
        field("Was", rect(0.5, 0.36, 860, 110), 200),
        text("shouldBe", rect(0.5, 0.5, 860, 70), "", 36, WHITE, localize=True),
        field("ShouldBe", rect(0.5, 0.62, 860, 110), 200),
        button("Send", rect(0.3, 0.85, 360, 120), ["MainMenu.SendBadLocale"], [label("send")]),
        close_button(rect(0.7, 0.85, 360, 120), ["MenuUI.ShowBadLocaleAlert", False]),
    ])


def suggest_question():
    kids = [text("suggestTitle", rect(0.5, 0.07, 880, 90), "", 46, GOLD, localize=True, font=BOLD)]
    rows = [("Quest", "questionWord"), ("Right", "rightAnswerWord"), ("Wrong1", "wrongAnswerWord"),
            ("Wrong2", "wrongAnswerWord"), ("Wrong3", "wrongAnswerWord")]
    for i, (name, key) in enumerate(rows):
        y = 0.17 + i * 0.14
        kids.append({"name": name, "rect": rect(0.5, y, 880, 170), "children": [
            text(key, rect(0.5, 0.0, 860, 56, 0, 28), "", 32, WHITE, localize=True),
            field("Field", rect(0.5, 0.62, 860, 96), 300)]})
    kids.append(button("Send", rect(0.3, 0.92, 360, 120), ["MainMenu.SubmitNewQuestion"], [label("send")]))
    kids.append(close_button(rect(0.7, 0.92, 360, 120), ["MenuUI.ShowSuggestQuestion", False]))
    return window("SuggestWindow", rect(0.5, 0.45, 960, 1500), kids)


def daily_reward():
    kids = [text("dailyTitle", rect(0.5, 0.08, 880, 100), "", 52, GOLD, localize=True, font=BOLD)]
    for day in range(1, 8):
        # Four tiles on the first row, three on the second.
        row = 0 if day <= 4 else 1
        x = 0.14 + (day - 1) * 0.24 if row == 0 else 0.26 + (day - 5) * 0.24
        kids.append({"name": "Day%d" % day, "rect": rect(x, 0.27 + row * 0.25, 215, 300),
                     "components": [{"type": "Image", "sprite": "Sprites/skins/show/alert_button", "color": WHITE}],
                     "children": [text("day%d" % day, rect(0.5, 0.17, 200, 60), "", 32, NAVY, localize=True),
                                  image("Coin", rect(0.5, 0.48, 90, 90), "Sprites/currency/euro"),
                                  text("Amount", rect(0.5, 0.8, 200, 60), "", 32, NAVY, font=BOLD,
                                       resizeTextForBestFit=True, resizeTextMaxSize=32, resizeTextMinSize=14)]})
    kids.append({"name": "Confetti", "use": "Particles", "rect": rect(0.5, 0.0, 960, 40),
                 "components": [{"type": "ParticleSystem", "playOnAwake": True, "burst": 60, "emissionRate": 25,
                                 "colors": ["#f2c230", "#ff96e4", "#5cc8ff", "#3ad86b"]}]})
    kids.append(white_button("Double", rect(0.5, 0.84, 560, 120), ["DailyRewardSingleton.ShowAdForDouble"],
                             "doubleReward"))
    kids.append(button("Take", rect(0.5, 0.94, 560, 120), ["DailyRewardSingleton.TakeReward"],
                       [label("takeReward")]))
    return window("DailyReward", rect(0.5, 0.45, 1000, 1500), kids)


SHOP = [("show", None), ("purple", "purpleSkinName"), ("black", "blackSkinName"), ("green", "greenSkinName"),
        ("pink", "pinkSkinName"), ("blue", "blueSkinName"), ("gold", "goldSkinName")]


def skins_window():
    kids = [text("skinsTitle", rect(0.5, 0.05, 880, 90), "", 52, GOLD, localize=True, font=BOLD),
            text("Money", rect(0.5, 0.11, 880, 60), "", 36, WHITE)]
    for i, (skin, key) in enumerate(SHOP):
        y = 0.2 + i * 0.105
        name = skin.capitalize()
        row = {"name": name, "rect": rect(0.5, y, 920, 160), "children": [
            image("Preview", rect(0.0, 0.5, 300, 100, 170, 0), "Sprites/skins/%s/answer_normal" % skin),
            (text(key, rect(0.0, 0.5, 300, 60, 170, 0), "", 34, WHITE, localize=True, font=BOLD) if key else
             text("Name", rect(0.0, 0.5, 300, 60, 170, 0), "Show", 34, WHITE, font=BOLD)),
        ]}
        if skin != "purple":
            row["children"].append(text("Price", rect(0.5, 0.5, 260, 60, 20, 0), "", 32, GOLD,
                                        resizeTextForBestFit=True, resizeTextMaxSize=32, resizeTextMinSize=14))
            row["children"].append(button("Buy", rect(1.0, 0.5, 220, 100, -120, 0), ["SkinsControl.BuySkin", skin],
                                          [label("buy", 34)]))
        row["children"].append(white_button("Choose", rect(1.0, 0.5, 220, 100, -120, 0),
                                            ["SkinsControl.SetSkinButton", skin], "choose", 34))
        row["children"].append(image("Chosen", rect(1.0, 0.5, 80, 80, -120, 0), "Sprites/ui/safe_mark"))
        kids.append(row)
    kids.append(close_button(rect(0.5, 0.95, 400, 120), ["SkinsControl.HideSkinMenu"]))
    return window("Skins", rect(0.5, 0.47, 1000, 1640), kids)


def rate_window():
    return window("RateUs", rect(0.5, 0.42, 960, 760), [
        text("rateText", rect(0.5, 0.2, 860, 200), "", 40, WHITE, localize=True),
        {"name": "Stars", "rect": rect(0.5, 0.42, 500, 90), "children": [
            image("Star%d" % i, rect(0.1 + 0.2 * i, 0.5, 80, 80), "Sprites/ui/rate_star", GOLD) for i in range(5)]},
        button("Rate", rect(0.5, 0.6, 600, 110), ["RateSingleton.RateUs"], [label("rate")]),
        white_button("Later", rect(0.5, 0.75, 600, 100), ["RateSingleton.ShowLaterRateUs"], "askLater", 38),
        white_button("Never", rect(0.5, 0.89, 600, 100), ["RateSingleton.NeverShowRateUs"], "dontAskRate", 38),
    ])


def skin_fields():
    table = json.loads((ROOT / "content/skins/skins.json").read_text())
    out = {}
    for skin in table["order"]:
        for part in ("pictures", "colors"):
            for role, value in table["skins"][skin][part].items():
                out[skin + role] = value
    return out


def themed(adds):
    """The skin groups of the added objects, by the picture each was drawn with."""
    groups = {"whiteButtons": [], "whiteButtonTexts": [], "alertButtons": [], "alertBackImages": [],
              "menuButtons": [], "menuRoundButtons": []}
    by_picture = {"white_button": "whiteButtons", "alert_button": "alertButtons", "menu_button": "menuButtons",
                  "round_button": "menuRoundButtons"}

    def walk(obj, path):
        comps = {c["type"]: c for c in obj.get("components", [])}
        picture = comps.get("Image", {}).get("sprite", "")
        kind = picture.rsplit("/", 1)[-1]
        if picture.startswith("Sprites/skins/show/"):
            if kind == "alert_back":
                groups["alertBackImages"].append(path)
            elif kind in by_picture and "Button" in comps:
                groups[by_picture[kind]].append(path)
                if kind == "white_button":
                    groups["whiteButtonTexts"] += [path + "/" + c["name"] for c in obj.get("children", [])
                                                   if any(k["type"] == "Text" for k in c.get("components", []))]
        for child in obj.get("children", []):
            walk(child, path + "/" + child["name"])

    for a in adds:
        walk(a["object"], a["parent"] + "/" + a["object"]["name"])
    return groups


def parts():
    m = MENU
    menu_buttons = [m + "/" + p for p in ("Play", "Daily", "Multiplayer", "StatsButton", "Achievements",
                                          "SettingsButton", "Modes/Classic", "Modes/Original", "Modes/Time")]
    skins = {
        "type": "SkinsControl", **skin_fields(),
        "moneyText": m + "/Skins/Money",
        "bgImages": [m, "Canvas/Game"],
        "audienceVoteFronts": ["Canvas/Zal/Bars/%s/Bar" % x for x in "ABCD"],
        "answerButtons": ["Canvas/Game/Quest/Answer" + x for x in "ABCD"],
        "orangeTexts": [m + "/Bank", m + "/Reward/Timer", m + "/Daily/Lifes"],
        "rateStarsImage": m + "/RateUs/Stars/Star2",
        "gameUIScript": "Canvas/Game",
        "menuUiScript": m,
        "skinMenuAnimator": m + "/Skins",
        "purpleChooseButton": m + "/Skins/Purple/Choose",
        "purpleChoosenImage": m + "/Skins/Purple/Chosen",
    }
    for skin, _ in SHOP:
        if skin == "purple":
            continue
        row = m + "/Skins/" + skin.capitalize()
        skins.update({skin + "BuyButton": row + "/Buy", skin + "ChooseButton": row + "/Choose",
                      skin + "ChoosenImage": row + "/Chosen", skin + "PriceText": row + "/Price"})
    reward = {"type": "DailyRewardSingleton", "menuUiScript": m, "dailyAnimator": m + "/DailyReward",
              "confettiObj": m + "/DailyReward/Confetti", "adButton": m + "/DailyReward/Double",
              "timerText": m + "/Reward/Timer"}
    for day in range(1, 8):
        reward["rewardAmountText%d" % day] = m + "/DailyReward/Day%d/Amount" % day
        reward["rewardImage%d" % day] = m + "/DailyReward/Day%d" % day
    menu_ui = {
        "langAnimator": m + "/Languages", "langFlag": m + "/Flag", "moneyIcon": m + "/MoneyIcon",
        "dollarSprite": "Sprites/currency/dollar", "rublesSprite": "Sprites/currency/rubles",
        "euroSprite": "Sprites/currency/euro", "poundSprite": "Sprites/currency/pound",
        "liraSprite": "Sprites/currency/lira", "moneyParticles": m + "/MoneyParticles",
        "dollarMat": "DollarCoins", "rublesMat": "RublesCoins", "euroMat": "EuroCoins", "poundMat": "PoundCoins",
        "liraMat": "LiraCoins", "quitButton": m + "/Quit", "audioListener": "Systems/AudioListener",
        "soundStateText": m + "/Settings/Sound/SoundState", "timeModeText": m + "/Settings/TimeMode/TimeModeState",
        "insuranceText": m + "/Settings/Insurance/InsuranceState",
        "progressAnimationText": m + "/Settings/Progress/ProgressState",
        "animationVariantText": m + "/Settings/Animation/AnimationState",
        "badLocaleWindowAnimator": m + "/BadLocaleWindow", "wasField": m + "/BadLocaleWindow/Was",
        "shouldBeField": m + "/BadLocaleWindow/ShouldBe", "soundScript": "Systems/SoundControl",
        "suggestQuestWindowAnimator": m + "/SuggestWindow",
        "questField": m + "/SuggestWindow/Quest/Field", "rightAnswerField": m + "/SuggestWindow/Right/Field",
        "wrongAnswer1Field": m + "/SuggestWindow/Wrong1/Field",
        "wrongAnswer2Field": m + "/SuggestWindow/Wrong2/Field",
        "wrongAnswer3Field": m + "/SuggestWindow/Wrong3/Field",
    }
    sets = [{"path": m, "type": "MenuUI", "fields": menu_ui},
            {"path": "Systems/ProducerSingleton", "type": "ProducerSingleton",
             "fields": {"dailyRewardSingleton": "Systems/DailyRewardSingleton:DailyRewardSingleton"}},
            {"path": "Systems/AdsSingleton", "type": "AdsSingleton",
             "fields": {"rewardSingleton": "Systems/DailyRewardSingleton:DailyRewardSingleton"}},
            {"path": "Systems/RateSingleton", "type": "RateSingleton", "fields": {"rateUsAnimator": m + "/RateUs"}}]
    # The menu's buttons wear the skin's pictures: untinted.
    for p in menu_buttons:
        sets.append({"path": p, "type": "Image", "fields": {"sprite": "Sprites/skins/show/menu_button",
                                                            "color": WHITE}})
    # The menu's own close buttons match the new windows.
    for p in (m + "/Settings/Close", m + "/Modes/Close"):
        sets.append({"path": p, "type": "Image", "fields": {"sprite": "Sprites/skins/show/white_button",
                                                            "color": WHITE}})
        sets.append({"path": p + "/closeLabel", "type": "Text", "fields": {"color": NAVY}})
    sets.append({"path": m + "/Daily/Lifes", "type": "Text", "fields": {"color": GOLD}})
    sets.append({"path": "Canvas/Game", "type": "Image", "fields": {"color": WHITE}})
    # The answers wear the skin's answer pictures: untinted.
    for x in "ABCD":
        sets.append({"path": "Canvas/Game/Quest/Answer" + x, "type": "Image", "fields": {"color": WHITE}})
    adds = [{"parent": "Systems", "object": {"name": "DailyRewardSingleton", "components": [reward]}},
            {"parent": "Systems", "object": {"name": "SkinsControl", "components": [skins]}},
            {"parent": "Systems", "object": {"name": "OneSignalInit", "components": [{"type": "OneSignalInit"}]}}]
    for o in top_row():
        adds.append({"parent": m, "before": "Debug", "object": o})
    for o in settings_rows():
        adds.append({"parent": m + "/Settings", "before": "Close", "object": o})
    for o in (languages(), bad_locale(), suggest_question(), daily_reward(), skins_window(), rate_window()):
        adds.append({"parent": m, "object": o})
    for a in adds:
        fix_field_paths(a["object"], a["parent"] + "/" + a["object"]["name"])
    groups = themed(adds)
    groups["menuButtons"] = menu_buttons + groups["menuButtons"]
    groups["whiteButtons"] += [m + "/Settings/Close", m + "/Modes/Close"]
    groups["whiteButtonTexts"] += [m + "/Settings/Close/closeLabel", m + "/Modes/Close/closeLabel"]
    skins.update(groups)
    materials = {n: {} for n in ("DollarCoins", "RublesCoins", "EuroCoins", "PoundCoins", "LiraCoins")}
    return {"materials": materials, "add": adds, "set": sets}


# ---- merging -------------------------------------------------------------------------

def find(scene, path):
    names = path.split("/")
    level = scene["objects"]
    node = None
    for n in names:
        node = next((o for o in level if o["name"] == n), None)
        if node is None:
            raise KeyError(path)
        level = node.setdefault("children", [])
    return node


def fix_field_paths(obj, path):
    """InputField text components are written relative to their field: make them absolute."""
    for c in obj.get("components", []):
        if c.get("type") == "InputField" and c["textComponent"] == "Text":
            c["textComponent"] = path + "/Text"
    for child in obj.get("children", []):
        fix_field_paths(child, path + "/" + child["name"])


def merge(scene, p):
    scene.setdefault("materials", {}).update(p["materials"])
    for a in p["add"]:
        parent = find(scene, a["parent"])
        kids = parent.setdefault("children", [])
        obj = json.loads(json.dumps(a["object"]))
        kids[:] = [k for k in kids if k["name"] != obj["name"]]
        at = next((i for i, k in enumerate(kids) if k["name"] == a.get("before")), len(kids))
        kids.insert(at, obj)
    for s in p["set"]:
        node = find(scene, s["path"])
        comps = node.setdefault("components", [])
        comp = next((c for c in comps if c["type"] == s["type"]), None)
        if comp is None:
            comp = {"type": s["type"]}
            comps.append(comp)
        comp.update(s["fields"])
    return scene


def write(path, data, indent=2):
    Path(path).write_text(json.dumps(data, indent=indent, ensure_ascii=False) + "\n")


def indent_of(text):
    """The indent the file is written with, so a rewrite changes only what was added."""
    second = text.split("\n", 2)[1] if text.count("\n") > 1 else ""
    return max(1, len(second) - len(second.lstrip(" ")))


def main(argv):
    if len(argv) >= 2 and argv[1] == "parts":
        write(argv[2] if len(argv) > 2 else ROOT / "content/scenes/MenuParts.json", parts())
    elif len(argv) >= 2 and argv[1] == "apply":
        path = argv[2] if len(argv) > 2 else ROOT / "content/scenes/Game.json"
        text = Path(path).read_text()
        write(path, merge(json.loads(text), parts()), indent_of(text))
    elif len(argv) == 5 and argv[1] == "merge":
        write(argv[4], merge(json.loads(Path(argv[2]).read_text()), json.loads(Path(argv[3]).read_text())))
    else:
        print(__doc__)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
