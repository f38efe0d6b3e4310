#!/usr/bin/env python3
"""The game screen's look in the Game scene: the default skin's pictures on the answers, lifelines,
timer, windows and buttons, the fonts of labels and long texts, the layout for a phone screen, and
the skin's themed groups bound to them so every skin repaints the game screen too.

    scripts/game_look.py [content/scenes/Game.json]

Run it after scripts/menu_scene.py apply (which rewrites the skins control). Applying twice
changes nothing more.
"""
import json
import sys
from pathlib import Path

P = Path(sys.argv[1]) if len(sys.argv) > 1 and not sys.argv[1].startswith('-') else \
    Path(__file__).resolve().parent.parent / 'content/scenes/Game.json'
d = json.load(open(P, encoding='utf-8'))
S = 'Sprites/skins/show/'
U = 'Sprites/ui/'
SEMI = 'Fonts/Montserrat-SemiBold'
LATO = 'Fonts/Lato-Regular'
WHITE = '#ffffff'
NAVY = '#14226b'
CLEAR = '#00000000'


def find(path, must=True):
    lvl = d['objects']; node = None
    for n in path.split('/'):
        node = next((o for o in lvl if o['name'] == n), None)
        if node is None:
            if must: raise SystemExit('no ' + path)
            return None
        lvl = node.setdefault('children', [])
    return node


def comp(node, typ, **fields):
    for c in node.setdefault('components', []):
        if c['type'] == typ:
            c.update(fields); return c
    c = {'type': typ}; c.update(fields); node['components'].append(c); return c


def has(node, typ):
    return any(c['type'] == typ for c in node.get('components', []))


def rect(node, **r):
    node.setdefault('rect', {}).update(r)


def child(parent, obj, index=None):
    kids = parent.setdefault('children', [])
    for i, k in enumerate(kids):
        if k['name'] == obj['name']:
            kids[i] = obj; return obj
    kids.insert(len(kids) if index is None else index, obj)
    return obj


def img(name, r, sprite, color=WHITE, **extra):
    c = {'type': 'Image', 'sprite': sprite, 'color': color, 'raycastTarget': False}
    c.update(extra)
    return {'name': name, 'rect': r, 'components': [c]}


skins = comp(find('Systems/SkinsControl'), 'SkinsControl')


def bind(field, path):
    lst = skins.setdefault(field, [])
    if path not in lst: lst.append(path)


def labels(node, font=SEMI, color=None, inset=90):
    for k in node.get('children', []):
        if has(k, 'Text'):
            # clear of the button's rounded or pointed ends
            if k.get('rect') == {'fill': True} and inset:
                k['rect'] = {'anchorMin': [0, 0], 'anchorMax': [1, 1], 'size': [-inset, -8], 'pos': [0, 0]}
            t = comp(k, 'Text', font=font, resizeTextForBestFit=True)
            t.setdefault('resizeTextMaxSize', t.get('fontSize', 44))
            t['resizeTextMinSize'] = min(t.get('resizeTextMinSize', 24), 24)
            if color: t['color'] = color


def gold_button(path):
    n = find(path)
    comp(n, 'Image', sprite=S + 'alert_button', color=WHITE)
    if has(n, 'Button'): bind('alertButtons', path)
    labels(n, color=WHITE)


def light_button(path):
    n = find(path)
    comp(n, 'Image', sprite=S + 'white_button', color=WHITE)
    if has(n, 'Button'): bind('whiteButtons', path)
    labels(n, color=NAVY)
    for k in n.get('children', []):
        if has(k, 'Text'): bind('whiteButtonTexts', path + '/' + k['name'])


def window(path, body_font=LATO):
    n = find(path)
    comp(n, 'Image', color=CLEAR, raycastTarget=False)
    child(n, img('Back', {'fill': True}, S + 'alert_back', raycastTarget=True), 0)
    # the game behind a window is dimmed, not hidden
    child(n, img('Dim', {'anchor': [0.5, 0.5], 'size': [2400, 4000], 'pos': [0, 0]}, U + 'white', '#02061699'), 0)
    bind('alertBackImages', path + '/Back')
    for k in n['children']:
        if has(k, 'Text') and not has(k, 'Localize'):
            t = comp(k, 'Text')
            if t.get('font') == LATO or 'font' not in t:
                t['font'] = body_font
            if t.get('resizeTextForBestFit'):
                # fitted, but never below a size a phone shows legibly
                t['resizeTextMaxSize'] = t.get('fontSize', 40)
                t['resizeTextMinSize'] = 24


T = d['templates']
# Answers: the skin's answer pictures; the tapped look while pressed, the grey one when disabled.
ab = T['AnswerButton']
rect(ab, size=[960, 150])
comp(ab, 'Image', sprite=S + 'answer_normal', color=WHITE)
comp(ab, 'Button', pressedSprite=S + 'answer_yellow', disabledSprite=S + 'answer_grey', disabledColor=WHITE)
for k in ab['children']:
    if k['name'] == 'Text':
        rect(k, size=[-320, -16])
        comp(k, 'Text', font=LATO, fontSize=44, resizeTextMaxSize=44, resizeTextMinSize=26, color=WHITE)
    if k['name'] == 'Percent':
        rect(k, size=[140, 72], pos=[-90, 0])
        comp(k, 'Image', sprite=U + 'percent_back_blue', color=WHITE)
        for t in k['children']:
            comp(t, 'Text', font=SEMI, fontSize=34, color=WHITE)
    if k['name'] == 'Sage':
        rect(k, size=[110, 110], pos=[95, 0])
        comp(k, 'Image', sprite=U + 'friend', color=WHITE)
for i, x in enumerate('ABCD'):
    a = find('Canvas/Game/Quest/Answer' + x)
    rect(a, size=[960, 150], pos=[0, 990 + 160 * i])
    comp(a, 'Image', color=WHITE)

ui = comp(find('Canvas/Game'), 'GameUI')
ui.update(normalButton=S + 'answer_normal', pressedButton=S + 'answer_yellow', winButton=S + 'answer_green',
          looseButton=S + 'answer_red', wrongButton=S + 'answer_grey',
          percentBackBlue=U + 'percent_back_blue', percentBackYellow=U + 'percent_back_yellow',
          secondChanceSprite=U + 'lifeline_second_chance', replaceQuestionSprite=U + 'lifeline_replace_question',
          freezeTimerSprite=U + 'lifeline_freeze_timer', winSprite=U + 'win', looseSprite=U + 'lose')
comp(find('Canvas/Game'), 'Image', sprite=S + 'bg', color=WHITE)
bind('bgImages', 'Canvas/Game')

# Question panel
q = find('Canvas/Game/Quest/Question')
rect(q, size=[1000, 340], pos=[0, 720])
comp(q, 'Image', sprite=S + 'alert_back', color=WHITE)
bind('alertBackImages', 'Canvas/Game/Quest/Question')
qt = find('Canvas/Game/Quest/Question/Text')
qt['rect'] = {'anchorMin': [0, 0], 'anchorMax': [1, 1], 'size': [-120, -80], 'pos': [0, 0]}
comp(qt, 'Text', font=LATO, fontSize=54, resizeTextForBestFit=True, resizeTextMaxSize=54, resizeTextMinSize=30,
     color=WHITE)

# Top controls
tp = T['Top']
comp(tp, 'Image', sprite=S + 'alert_button', color=WHITE)
for name in ('MenuButton', 'LadderButton', 'MoneyButton'):
    path = 'Canvas/Game/Top/' + name
    n = find(path)
    rect(n, size=[230, 90])
    gold_button(path)
find('Canvas/Game/Top/MenuButton')['rect']['pos'] = [135, 0]
tb = find('Canvas/Game/Top/TutorialButton')
rect(tb, size=[96, 96], pos=[310, 0])
comp(tb, 'Image', sprite=S + 'round_button', color=WHITE)
if has(tb, 'Button'):
    comp(tb, 'Button', pressedSprite=S + 'round_button_pressed', disabledSprite=S + 'round_button_disabled')
    bind('menuRoundButtons', 'Canvas/Game/Top/TutorialButton')
labels(tb, color=WHITE, inset=0)
find('Canvas/Game/Top/MoneyButton')['rect']['pos'] = [-135, 0]
find('Canvas/Game/Top/LadderButton')['rect']['pos'] = [-385, 0]
find('Canvas/Game/Top/LadderButton')['rect']['anchor'] = [1, 0.5]

# Status row: counter, timer or mode picture, safe mark, prize
comp(find('Canvas/Game/Status/Counter'), 'Text', font=SEMI, color=WHITE)
comp(find('Canvas/Game/Status/Score'), 'Text', font=SEMI)
bind('orangeTexts', 'Canvas/Game/Status/Score')
si = find('Canvas/Game/Status/SafeIcon')
rect(si, size=[64, 64])
comp(si, 'Image', sprite=U + 'safe_mark', color=WHITE)
gi = find('Canvas/Game/Status/GameIcon')
rect(gi, size=[150, 150])
comp(gi, 'Image', sprite=U + 'game_icon', color=WHITE)
for name, bound in (('Timer', True), ('MultiplayerTimer', False)):
    path = 'Canvas/Game/Status/' + name
    t = find(path)
    rect(t, size=[160, 160])
    child(t, img('Back', {'fill': True}, U + 'timer_back', '#0a1852cc'), 0)
    f = find(path + '/Fill')
    comp(f, 'Image', sprite=U + 'timer_ring', color='#ffc83dff', imageType='Filled', fillMethod='Radial360',
         fillOrigin=2, fillClockwise=True, raycastTarget=False)
    comp(find(path + '/Text'), 'Text', font=SEMI, color=WHITE)
    if bound:
        # the ring keeps the skin's colour; a frozen timer shows an icy ring over it
        frost = img('Frost', {'fill': True}, U + 'timer_ring', '#7fd3ff00')
        kids = t['children']
        kids[:] = [k for k in kids if k['name'] != 'Frost']
        kids.insert(next(i for i, k in enumerate(kids) if k['name'] == 'Fill') + 1, frost)
        skins['timerImage'] = path + '/Fill'
        skins['timerBackImage'] = path + '/Back'

clips = d['clips']
clips['TimerStay']['tracks'] = [{'path': 'Frost', 'property': 'alpha', 'keys': [[0, 0]]},
                                {'path': '', 'property': 'scale', 'keys': [[0, 1]]}]
clips['TimerFreeze']['tracks'] = [{'path': 'Frost', 'property': 'alpha', 'keys': [[0, 0], [0.5, 1]]},
                                  {'path': '', 'property': 'scale', 'keys': [[0, 1], [0.25, 1.15], [0.5, 1]]}]

# Lifelines: a soft glow behind each picture, the used mark laid over it
ll = T['Lifeline']
rect(ll, size=[180, 180])
comp(ll, 'Image', sprite=U + 'glow', color='#4f7bff80')
for k in ll['children']:
    if k['name'] == 'Icon':
        rect(k, size=[150, 150])
    if k['name'] == 'NoSign':
        rect(k, size=[150, 150])
        comp(k, 'Image', sprite=U + 'lifeline_used', color=WHITE)
pics = {'Fifty': 'lifeline_fifty', 'Zal': 'lifeline_audience', 'Call': 'lifeline_call', 'Chance': 'lifeline_second_chance'}
for name, pic in pics.items():
    path = 'Canvas/Game/Lifelines/' + name
    n = find(path)
    rect(n, size=[180, 180])
    icon = next((k for k in n.get('children', []) if k['name'] == 'Icon'), None)
    if icon is None:
        icon = child(n, {'name': 'Icon'}, 0)
    comp(icon, 'Image', sprite=U + pic, color=WHITE, raycastTarget=False)
    bind('elipses', path)
armed = find('Canvas/Game/Lifelines/Chance/Armed')
rect(armed, size=[60, 60], anchor=[1, 0], pos=[-30, 30])
comp(armed, 'Image', sprite=U + 'safe_mark', color=WHITE)
find('Canvas/Game/Lifelines')['rect'].update(size=[1000, 180], pos=[0, 330])

# Question rating
for name, colour in (('Like', '#3ad86b'), ('Dislike', '#ff6b6b')):
    path = 'Canvas/Game/Rating/' + name
    light_button(path)
    light_button('Canvas/EndWindow/Rating/' + name)
find('Canvas/EndWindow/Rating/Like')['rect']['pos'] = [130, 0]
find('Canvas/EndWindow/Rating/Dislike')['rect']['pos'] = [-130, 0]
for p in ('Canvas/Game/Rating/RightPercent', 'Canvas/EndWindow/Rating/RightPercent'):
    comp(find(p), 'Text', font=SEMI, resizeTextForBestFit=True, resizeTextMaxSize=36, resizeTextMinSize=20)
find('Canvas/EndWindow/Rating/RightPercent')['rect']['size'] = [470, 80]

# End-of-game controls, under the answers
find('Canvas/Game/EndControls')['rect']['pos'] = [0, 1780]
find('Canvas/Game/Rating')['rect']['pos'] = [0, 480]
find('Canvas/Game/EndControls/ContinueAd')['rect']['pos'] = [0, -150]
find('Canvas/Game/EndControls/ContinueTimer')['rect']['pos'] = [350, -150]
eg = find('Canvas/Game/EndControls/EndGame')
comp(eg, 'Image', sprite=S + 'menu_button', color=WHITE)
rect(eg, size=[520, 130])
labels(eg, color=WHITE)
bind('menuButtons', 'Canvas/Game/EndControls/EndGame')
ca = find('Canvas/Game/EndControls/ContinueAd')
comp(ca, 'Image', sprite=S + 'answer_green', color=WHITE)
rect(ca, size=[560, 130])
labels(ca, color=WHITE)
bind('answerGreenButtons', 'Canvas/Game/EndControls/ContinueAd')
light_button('Canvas/Game/EndControls/BadQuest')
# no control of its own: a plain shared picture, so no skin leaves it behind
comp(find('Canvas/Game/EndControls/ContinueFb'), 'Image', sprite=U + 'white', color='#3a6fd8')
ct = find('Canvas/Game/EndControls/ContinueTimer')
comp(ct, 'Image', sprite=U + 'timer_back', color='#0a1852cc')
labels(ct, color=WHITE, inset=0)

# Windows
for w in ('Canvas/TakeMoney', 'Canvas/Call', 'Canvas/Zal', 'Canvas/EndWindow', 'Canvas/BadQuestion', 'Canvas/Stats',
          'Canvas/LevelUp', 'Canvas/GCAlert'):
    window(w)
for p in ('Canvas/TakeMoney/Confirm', 'Canvas/Call/Ok', 'Canvas/Zal/Ok', 'Canvas/EndWindow/Replay',
          'Canvas/BadQuestion/Send', 'Canvas/LevelUp/Close', 'Canvas/GCAlert/SignIn', 'Canvas/Ladder/Continue',
          'Canvas/Game/InsurancePopup/Box/Confirm', 'Canvas/Game/Tutorial/Close', 'Canvas/Game/DailyNotice/Close'):
    gold_button(p)
for p in ('Canvas/TakeMoney/Cancel', 'Canvas/EndWindow/Leaderboard', 'Canvas/EndWindow/Menu',
          'Canvas/BadQuestion/Close', 'Canvas/Stats/Close', 'Canvas/GCAlert/Close', 'Canvas/Ladder/TakeMoney',
          'Canvas/Game/InsurancePopup/Box/Cancel'):
    light_button(p)
# Level-up badge
comp(find('Canvas/LevelUp/NewLevel'), 'Image', sprite=U + 'timer_back', color='#ffc83dff')
comp(find('Canvas/LevelUp/NewLevel/LevelNo'), 'Text', font=SEMI, color=NAVY)

# The menu's level bar fills with the progress to the next level; the out-of-attempts window
comp(find('Canvas/Menu/Level'), 'Image', color='#0a1852cc')
comp(find('Canvas/Menu/Level/Bar'), 'Image', color='#3a8dffff', imageType='Filled', fillMethod='Horizontal',
     fillOrigin=0)
comp(find('Canvas/Menu/Level/Text'), 'Text', font=SEMI, fontSize=36, color=WHITE)
for p in ('Canvas/Menu/Achievements', 'Canvas/Menu/SettingsButton'):
    labels(find(p))
find('Canvas/Menu/Daily/Lifes')['rect'].update(size=[80, 80], pos=[-130, 0])
# the challenge's label leaves room for the attempts left
daily = next(k for k in find('Canvas/Menu/Daily')['children'] if k['name'] != 'Lifes' and has(k, 'Text'))
daily['rect'] = {'anchorMin': [0, 0], 'anchorMax': [1, 1], 'size': [-280, -8], 'pos': [-30, 0]}
comp(daily, 'Text', resizeTextForBestFit=True, resizeTextMinSize=24)
comp(find('Canvas/Menu/Daily/Lifes'), 'Text', font=SEMI)
wa = find('Canvas/Menu/NoAttempts/Watch')
comp(wa, 'Image', sprite=S + 'answer_green', color=WHITE)
labels(wa, color=WHITE)
bind('answerGreenButtons', 'Canvas/Menu/NoAttempts/Watch')
light_button('Canvas/Menu/NoAttempts/Close')
comp(find('Canvas/Menu/NoAttempts/Text'), 'Text', font=LATO)

# Statistics: the title clear of the frame, the rows inside it
st = find('Canvas/Stats')
for k in st['children'] + find('Canvas/Stats/Captions')['children']:
    if k.get('rect', {}).get('size') == [860, 80]:
        k['rect']['size'] = [800, 80]
find('Canvas/Stats/statsTitle')['rect']['anchor'] = [0.5, 0.045]
# the report's comment field: a soft light field, its text kept off the edges
comp(find('Canvas/BadQuestion/Comment'), 'Image', color='#e8eeffff')
find('Canvas/BadQuestion/Comment/Text')['rect'] = {'anchorMin': [0, 0], 'anchorMax': [1, 1], 'size': [-48, -40],
                                                   'pos': [0, 0]}

# window texts clear of the frame
find('Canvas/Zal/Question')['rect'].update(anchor=[0.5, 0.125], size=[820, 150])
find('Canvas/Call/Question')['rect'].update(size=[820, 200])
find('Canvas/Call/Line')['rect'].update(size=[820, 200])
wi = find('Canvas/EndWindow/WinImage')
comp(wi, 'Image', sprite=U + 'win', color=WHITE)
comp(find('Canvas/EndWindow/WinText'), 'Text', font=SEMI)
comp(find('Canvas/Call/Answer'), 'Text', font=SEMI)
bind('orangeTexts', 'Canvas/Call/Answer')
box = find('Canvas/Game/InsurancePopup/Box')
comp(box, 'Image', sprite=S + 'alert_back', color=WHITE)
bind('alertBackImages', 'Canvas/Game/InsurancePopup/Box')
for p in ('Canvas/Game/InsurancePopup', 'Canvas/Game/Tutorial', 'Canvas/Game/DailyNotice'):
    comp(find(p), 'Image', color='#050b1ee6')

# Prize ladder window
lad = find('Canvas/Ladder')
pr = find('Canvas/Ladder/ProgressRect')
comp(pr, 'Image', sprite=S + 'alert_back', color=WHITE)
bind('alertBackImages', 'Canvas/Ladder/ProgressRect')
for p in ('Canvas/Ladder/MoneyRect/Prize', 'Canvas/Ladder/MoneyRect/Safe'):
    comp(find(p), 'Text', font=SEMI)
bind('orangeTexts', 'Canvas/Ladder/MoneyRect/Prize')
child(pr, img('Glow', {'anchor': [0.5, 0.55], 'size': [760, 460], 'pos': [0, 0]}, U + 'glow', '#4f7bff80'))
bind('elipses', 'Canvas/Ladder/ProgressRect/Glow')
child(pr, img('Star', {'anchor': [0.5, 0.17], 'size': [190, 190], 'pos': [0, 0]}, U + 'win'))
child(find('Canvas/Ladder/MoneyRect'), img('SafeMark', {'anchor': [0.5, 0.8], 'size': [64, 64], 'pos': [-200, 0]},
                                           U + 'safe_mark'))
find('Canvas/Ladder/Continue')['rect']['anchor'] = [0.5, 0.62]
find('Canvas/Ladder/TakeMoney')['rect']['anchor'] = [0.5, 0.71]

# Audience bars: a track behind each share
for x in 'ABCD':
    bar = find('Canvas/Zal/Bars/%s/Bar' % x)
    col = find('Canvas/Zal/Bars/' + x)
    back = json.loads(json.dumps(bar))
    back['name'] = 'Track'
    back.pop('children', None)
    back['components'] = [c for c in back['components'] if c['type'] == 'Image']
    back['rect'] = dict(bar['rect'])
    back['rect']['size'] = [bar['rect'].get('size', [120, 0])[0], 300]
    comp(back, 'Image', sprite=U + 'white', color='#ffffff26', raycastTarget=False)
    child(col, back, 0)
    bind('audienceVoteBacks', 'Canvas/Zal/Bars/%s/Track' % x)
    for t in ('Percent', 'Letter'):
        comp(find('Canvas/Zal/Bars/%s/%s' % (x, t)), 'Text', font=SEMI)

if '--dry' not in sys.argv:
    P.write_text(json.dumps(d, ensure_ascii=False, indent=1) + '\n', encoding='utf-8')
print('ok')
