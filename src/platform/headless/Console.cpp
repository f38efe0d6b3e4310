// The headless console.
//
// Sections: options · line splitting · replies · resolving components and targets ·
//           value parsing · commands · the loop
#include "platform/headless/Console.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/Particles.h"
#include "platform/engine/UI.h"
#include "platform/engine/Web.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/headless/ConsoleExtensions.h"
#include "platform/headless/Renderer.h"
#include "platform/headless/Session.h"
#include "platform/headless/WebFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/Prefs.h"

namespace {

// ---- options ------------------------------------------------------------------------
struct ConsoleOptions {
    SessionOptions session;
    bool render = false;
};

bool ParseOptions(int argc, char** argv, ConsoleOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--data") {
            if (!value(o.session.dataDir)) return false;
        } else if (a == "--config") {
            if (!value(o.session.configFile)) return false;
        } else if (a == "--lang") {
            if (!value(o.session.lang)) return false;
        } else if (a == "--scene") {
            if (!value(o.session.scene)) return false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            try {
                o.session.seed = std::stoull(v);
            } catch (...) {
                error = "--seed takes a whole number";
                return false;
            }
        } else if (a == "--now") {
            if (!value(v)) return false;
            auto t = ParseIsoUtc(v);
            if (!t) {
                error = "--now takes an ISO-8601 UTC time";
                return false;
            }
            o.session.now = *t;
        } else if (a == "--tz-offset") {
            if (!value(v)) return false;
            try {
                o.session.zoneOffsetMinutes = std::stoi(v);
            } catch (...) {
                error = "--tz-offset takes minutes";
                return false;
            }
        } else if (a == "--render") {
            o.render = true;
        } else if (a == "--fast-kdf") {
            o.session.fastKeyDerivation = true;  // tests: cheap key derivation
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// ---- line splitting -----------------------------------------------------------------
// Words are split on white space; a word starting with a double quote runs to the closing
// quote as a JSON string literal (escapes included) and stays quoted in the token.
struct Tokens {
    std::vector<std::string> words;
    std::vector<size_t> starts;  // where each word begins in the line, for "rest of the line"
};

bool Split(const std::string& line, Tokens& t, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
            if (i >= line.size()) {
                error = "unterminated string";
                return false;
            }
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        }
        t.words.push_back(line.substr(start, i - start));
        t.starts.push_back(start);
    }
    return true;
}

bool IsQuoted(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }

// A word as text: a JSON string literal is decoded, anything else taken as it stands.
std::optional<std::string> TextOf(const std::string& w) {
    if (!IsQuoted(w)) return w;
    Json j = Json::parse(w, nullptr, false);
    if (j.is_discarded() || !j.is_string()) return std::nullopt;
    return j.get<std::string>();
}

// ---- replies ------------------------------------------------------------------------
std::string Reply(const ConsoleReply& r) {
    Json j = Json::object();
    j["ok"] = r.ok;
    if (r.ok) j["value"] = r.value;
    else j["error"] = r.error;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---- resolving components and targets -------------------------------------------------
struct ComponentRef {
    const TypeInfo* type = nullptr;
    Component* instance = nullptr;  // may be null for a class with static operations
};

bool ResolveComponent(const std::string& spec, ComponentRef& out, std::string& error) {
    auto& world = World::Current();
    if (auto colon = spec.rfind(':'); colon != std::string::npos) {
        std::string path = spec.substr(0, colon), typeName = spec.substr(colon + 1);
        GameObject* o = world.Find(path);
        if (!o) {
            error = "no object " + path;
            return false;
        }
        out.type = Registry::Get().Find(typeName);
        if (!out.type) {
            error = "unknown component " + typeName;
            return false;
        }
        out.instance = o->GetComponent(typeName);
        if (!out.instance) {
            error = path + " has no " + typeName;
            return false;
        }
        return true;
    }
    out.type = Registry::Get().Find(spec);
    if (!out.type) {
        error = "unknown component " + spec;
        return false;
    }
    out.instance = world.FindComponentOfType(out.type, true);
    return true;
}

// "Type.field", "path:Type.field" or with an index "Type.list[2]".
bool SplitField(const std::string& spec, std::string& component, std::string& field, int& index) {
    auto colon = spec.rfind(':');
    auto dot = spec.find('.', colon == std::string::npos ? 0 : colon);
    if (dot == std::string::npos || dot == 0 || dot + 1 == spec.size()) return false;
    component = spec.substr(0, dot);
    field = spec.substr(dot + 1);
    index = -1;
    if (auto lb = field.find('['); lb != std::string::npos) {
        if (field.back() != ']') return false;
        try {
            index = std::stoi(field.substr(lb + 1, field.size() - lb - 2));
        } catch (...) {
            return false;
        }
        if (index < 0) return false;
        field = field.substr(0, lb);
    }
    return true;
}

bool ReadField(const std::string& spec, Json& value, const FieldInfo** info, Component** owner, int* idx,
               std::string& error) {
    std::string comp, field;
    int index;
    if (!SplitField(spec, comp, field, index)) {
        error = "expected <Component>.<field>";
        return false;
    }
    ComponentRef ref;
    if (!ResolveComponent(comp, ref, error)) return false;
    if (!ref.instance) {
        error = "no " + ref.type->name + " in the scene";
        return false;
    }
    const FieldInfo* f = ref.type->FindField(field);
    if (!f) {
        error = ref.type->name + " has no field " + field;
        return false;
    }
    value = f->get(ref.instance);
    if (index >= 0) {
        if (!value.is_array() || size_t(index) >= value.size()) {
            error = ref.type->name + "." + field + " has no element " + std::to_string(index);
            return false;
        }
        value = value[size_t(index)];
    }
    if (info) *info = f;
    if (owner) *owner = ref.instance;
    if (idx) *idx = index;
    return true;
}

// A target is a scene path, or a component field that references an object.
GameObject* ResolveTarget(const std::string& spec, std::string& error) {
    if (GameObject* o = World::Current().Find(spec)) return o;
    const FieldInfo* f = nullptr;
    Component* owner = nullptr;
    int index = -1;
    Json value;
    std::string fieldError;
    if (spec.find('.') == std::string::npos || !ReadField(spec, value, &f, &owner, &index, fieldError)) {
        error = fieldError.empty() ? "no object " + spec : fieldError;
        return nullptr;
    }
    if (!f->targets) {
        error = spec + " does not reference an object";
        return nullptr;
    }
    auto targets = f->targets(owner);
    size_t i = index < 0 ? 0 : size_t(index);
    if (i >= targets.size() || !targets[i]) {
        error = spec + " is empty";
        return nullptr;
    }
    return targets[i];
}

// ---- value parsing ------------------------------------------------------------------
bool ParseArg(const std::string& word, const std::string& kind, Json& out, std::string& error) {
    try {
        if (kind == "int" || kind == "int64") {
            size_t used = 0;
            long long v = std::stoll(word, &used);
            if (used != word.size()) throw std::invalid_argument("x");
            out = v;
        } else if (kind == "float") {
            size_t used = 0;
            double v = std::stod(word, &used);
            if (used != word.size()) throw std::invalid_argument("x");
            out = v;
        } else if (kind == "bool") {
            if (word == "true" || word == "1") out = true;
            else if (word == "false" || word == "0") out = false;
            else throw std::invalid_argument("x");
        } else if (kind == "string" || kind == "object") {
            auto t = TextOf(word);
            if (!t) throw std::invalid_argument("x");
            out = *t;
        } else {
            Json j = Json::parse(word, nullptr, false);
            out = j.is_discarded() ? Json(word) : j;
        }
        return true;
    } catch (...) {
        error = "'" + word + "' is not a " + kind;
        return false;
    }
}

Json PrefValue(bool encrypted, const std::string& key) {
    Json j = Json::object();
    if (!encrypted) {
        const PlainValue* v = Prefs::IsOpen() ? Prefs::Store().FindPlain(key) : nullptr;
        if (!v) {
            j["type"] = nullptr;
            j["value"] = nullptr;
        } else if (auto* i = std::get_if<int32_t>(v)) {
            j["type"] = "int";
            j["value"] = *i;
        } else {
            j["type"] = "string";
            j["value"] = std::get<std::string>(*v);
        }
        return j;
    }
    if (!EncryptedPrefs::HasKey(key)) {
        j["type"] = nullptr;
        j["value"] = nullptr;
        return j;
    }
    // A string read answers its default for an integer entry, so two sentinels tell them apart.
    const std::string s1 = "\x01", s2 = "\x02";
    std::string a = EncryptedPrefs::GetString(key, s1);
    if (a != s1 || EncryptedPrefs::GetString(key, s2) != s2) {
        j["type"] = "string";
        j["value"] = a;
    } else {
        j["type"] = "int";
        j["value"] = EncryptedPrefs::GetInt(key);
    }
    return j;
}

// ---- commands -----------------------------------------------------------------------
class Console {
public:
    Console(Session& s, bool render) : session_(s), render_(render) {
        sink_ = Debug::AddSink([this](LogLevel level, const std::string& text) {
            log_.push_back({{"level", LogLevelName(level)}, {"text", text}});
        });
    }
    ~Console() { Debug::RemoveSink(sink_); }

    // Returns false on "quit".
    bool Handle(const std::string& line, std::ostream& out) {
        Tokens t;
        std::string error;
        if (!Split(line, t, error)) {
            out << Reply(ConsoleReply::Fail(error)) << "\n";
            return true;
        }
        if (t.words.empty()) return true;
        if (t.words[0] == "quit") {
            out << Reply(ConsoleReply::Ok()) << "\n";
            return false;
        }
        ConsoleReply r;
        try {
            r = Run(line, t);
        } catch (const std::exception& e) {
            r = ConsoleReply::Fail(std::string("failed: ") + e.what());
        }
        out << Reply(r) << "\n";
        out.flush();
        return true;
    }

private:
    using Words = std::vector<std::string>;

    ConsoleReply Run(const std::string& line, const Tokens& t) {
        const Words& w = t.words;
        const std::string& cmd = w[0];
        auto need = [&](size_t n, const char* usage) -> std::optional<ConsoleReply> {
            if (w.size() < n + 1) return ConsoleReply::Fail(std::string("usage: ") + usage);
            return std::nullopt;
        };
        if (cmd == "call") {
            if (auto u = need(2, "call <Component> <Operation> [args…]")) return *u;
            return Call(w);
        }
        if (cmd == "get") {
            if (auto u = need(1, "get <Component>.<field>")) return *u;
            Json v;
            std::string err;
            if (!ReadField(w[1], v, nullptr, nullptr, nullptr, err)) return ConsoleReply::Fail(err);
            return ConsoleReply::Ok(v);
        }
        static const std::vector<std::string> widgetReads = {"text",   "active", "interactable", "sprite",
                                                             "disabledsprite", "fill", "color", "rect",
                                                             "font", "material", "triggers", "state"};
        if (std::find(widgetReads.begin(), widgetReads.end(), cmd) != widgetReads.end()) {
            if (auto u = need(1, (cmd + " <target>").c_str())) return *u;
            std::string err;
            GameObject* o = ResolveTarget(w[1], err);
            if (!o) return ConsoleReply::Fail(err);
            return Read(cmd, o);
        }
        if (cmd == "click") {
            if (auto u = need(1, "click <target>")) return *u;
            std::string err;
            GameObject* o = ResolveTarget(w[1], err);
            if (!o) return ConsoleReply::Fail(err);
            if (!World::Current().events().ClickObject(o, &err)) return ConsoleReply::Fail(err);
            return ConsoleReply::Ok(true);
        }
        if (cmd == "tap") {
            if (auto u = need(2, "tap <x> <y>")) return *u;
            Json x, y;
            std::string err;
            if (!ParseArg(w[1], "float", x, err) || !ParseArg(w[2], "float", y, err)) return ConsoleReply::Fail(err);
            auto hit = World::Current().events().Raycast({x.get<float>(), y.get<float>()});
            World::Current().events().Tap({x.get<float>(), y.get<float>()});
            Json v = Json::object();
            v["clicked"] = hit.button ? Json(hit.button->gameObject->Path()) : Json();
            if (!hit.button) v["reason"] = hit.reason;
            return ConsoleReply::Ok(v);
        }
        if (cmd == "type") {
            if (auto u = need(2, "type <target> <text>")) return *u;
            std::string err;
            GameObject* o = ResolveTarget(w[1], err);
            if (!o) return ConsoleReply::Fail(err);
            auto* f = o->GetComponent<InputField>();
            if (!f) return ConsoleReply::Fail(w[1] + " is not an input field");
            if (!o->activeInHierarchy() || !f->interactable) return ConsoleReply::Fail(w[1] + " does not take input");
            std::string text = w.size() == 3 && IsQuoted(w[2]) ? TextOf(w[2]).value_or(w[2]) : line.substr(t.starts[2]);
            f->SetText(text);
            return ConsoleReply::Ok(f->text);
        }
        if (cmd == "key") {
            if (auto u = need(1, "key <name>")) return *u;
            Input::PressKey(w[1]);
            // The press is seen by the next frame.
            World::Current().Step(1.0 / 60.0);
            return ConsoleReply::Ok();
        }
        if (cmd == "enabled") {
            if (auto u = need(1, "enabled <component>")) return *u;
            ComponentRef ref;
            std::string err;
            if (!ResolveComponent(w[1], ref, err)) return ConsoleReply::Fail(err);
            if (!ref.instance) return ConsoleReply::Fail("no " + ref.type->name + " in the scene");
            return ConsoleReply::Ok(ref.instance->enabled());
        }
        if (cmd == "find") {
            if (auto u = need(1, "find <Type>")) return *u;
            const TypeInfo* type = Registry::Get().Find(w[1]);
            if (!type) return ConsoleReply::Fail("unknown component " + w[1]);
            Json paths = Json::array();
            for (auto* c : World::Current().AllComponents(true))
                if (!c->destroyed() && c->typeInfo() && c->typeInfo()->IsA(type)) {
                    std::string p = c->gameObject->Path();
                    if (paths.empty() || paths.back() != p) paths.push_back(p);
                }
            return ConsoleReply::Ok(paths);
        }
        if (cmd == "tick") {
            if (auto u = need(1, "tick <seconds>")) return *u;
            Json s;
            std::string err;
            if (!ParseArg(w[1], "float", s, err) || s.get<double>() < 0) return ConsoleReply::Fail("tick takes seconds");
            World::Current().Tick(s.get<double>());
            return ConsoleReply::Ok();
        }
        if (cmd == "settime") {
            if (auto u = need(1, "settime <ISO-8601 UTC>")) return *u;
            auto tm = ParseIsoUtc(w[1]);
            if (!tm) return ConsoleReply::Fail("not an ISO-8601 time: " + w[1]);
            World::Current().clock.SetUtcNow(*tm);
            return ConsoleReply::Ok(FormatIsoUtc(*tm));
        }
        if (cmd == "pause") {
            if (auto u = need(1, "pause true|false")) return *u;
            Json b;
            std::string err;
            if (!ParseArg(w[1], "bool", b, err)) return ConsoleReply::Fail("pause takes true or false");
            World::Current().SetPaused(b.get<bool>());
            return ConsoleReply::Ok();
        }
        if (cmd == "pref" || cmd == "epref") {
            if (auto u = need(1, (cmd + " <key>").c_str())) return *u;
            auto key = TextOf(w[1]);
            if (!key) return ConsoleReply::Fail("bad key");
            return ConsoleReply::Ok(PrefValue(cmd == "epref", *key));
        }
        if (cmd == "setpref" || cmd == "setepref") return SetPref(line, t);
        if (cmd == "random") {
            if (auto u = need(1, "random <n…>")) return *u;
            std::vector<double> values;
            for (size_t i = 1; i < w.size(); ++i) {
                Json v;
                std::string err;
                if (!ParseArg(w[i], "float", v, err)) return ConsoleReply::Fail(err);
                values.push_back(v.get<double>());
            }
            for (double v : values) World::Current().random.Script(v);
            return ConsoleReply::Ok(Json(World::Current().random.scriptedLeft()));
        }
        if (cmd == "log") {
            Json v = std::move(log_);
            log_ = Json::array();
            return ConsoleReply::Ok(v);
        }
        if (cmd == "audio") {
            Json v = Json::array();
            for (auto& e : World::Current().audio().Take())
                v.push_back({{"source", e.source}, {"operation", e.op}, {"clip", e.clip}, {"loop", e.loop}});
            return ConsoleReply::Ok(v);
        }
        if (cmd == "scene") {
            if (auto u = need(1, "scene <name>")) return *u;
            if (!World::Current().LoadScene(w[1])) return ConsoleReply::Fail("cannot load scene " + w[1]);
            return ConsoleReply::Ok(World::Current().sceneName());
        }
        if (cmd == "fixture") {
            if (auto u = need(1, "fixture <kind> <args…>")) return *u;
            const ConsoleHandler* h = ConsoleExtensions::Fixture(w[1]);
            if (!h) return ConsoleReply::Fail("no fixture " + w[1] + " in this build");
            return (*h)(Words(w.begin() + 2, w.end()));
        }
        if (cmd == "fake") return Fake(w);
        if (cmd == "screenshot") {
            if (auto u = need(1, "screenshot <file> [width height]")) return *u;
            return Screenshot(w);
        }
        return ConsoleReply::Fail("unknown command " + cmd);
    }

    ConsoleReply Call(const Words& w) {
        ComponentRef ref;
        std::string err;
        if (!ResolveComponent(w[1], ref, err)) return ConsoleReply::Fail(err);
        const OpInfo* op = ref.type->FindOp(w[2]);
        if (!op) return ConsoleReply::Fail(ref.type->name + " has no operation " + w[2]);
        if (!op->isStatic && !ref.instance) return ConsoleReply::Fail("no " + ref.type->name + " in the scene");
        size_t given = w.size() - 3;
        if (given != op->argKinds.size())
            return ConsoleReply::Fail(op->name + " takes " + std::to_string(op->argKinds.size()) + " argument(s), got " +
                                      std::to_string(given));
        std::vector<Json> args;
        for (size_t i = 0; i < op->argKinds.size(); ++i) {
            Json a;
            if (!ParseArg(w[3 + i], op->argKinds[i], a, err)) return ConsoleReply::Fail(err);
            args.push_back(std::move(a));
        }
        Json result = op->call(op->isStatic ? nullptr : ref.instance, args, err);
        if (!err.empty()) return ConsoleReply::Fail(err);
        return ConsoleReply::Ok(result);
    }

    ConsoleReply Read(const std::string& cmd, GameObject* o) {
        if (cmd == "active") return ConsoleReply::Ok(o->activeInHierarchy());
        if (cmd == "rect") {
            Rect r = o->WorldRect();
            return ConsoleReply::Ok({{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
        }
        if (cmd == "text") {
            if (auto* t = o->GetComponent<Text>()) return ConsoleReply::Ok(t->text);
            if (auto* f = o->GetComponent<InputField>()) return ConsoleReply::Ok(f->text);
            return ConsoleReply::Fail(o->Path() + " has no text");
        }
        if (cmd == "font") {
            auto* t = o->GetComponent<Text>();
            if (!t) return ConsoleReply::Fail(o->Path() + " has no text");
            return ConsoleReply::Ok({{"font", t->font ? Json(t->font->name) : Json()},
                                     {"style", Convert<FontStyle>::ToJson(t->fontStyle)}});
        }
        if (cmd == "interactable") {
            if (auto* b = o->GetComponent<Button>()) return ConsoleReply::Ok(b->interactable);
            if (auto* g = o->GetComponent<CanvasGroup>()) return ConsoleReply::Ok(g->interactable);
            if (auto* f = o->GetComponent<InputField>()) return ConsoleReply::Ok(f->interactable);
            return ConsoleReply::Fail(o->Path() + " has no button or canvas group");
        }
        if (cmd == "sprite") {
            auto* im = o->GetComponent<Image>();
            if (!im) return ConsoleReply::Fail(o->Path() + " has no image");
            return ConsoleReply::Ok(im->sprite ? Json(im->sprite->name) : Json());
        }
        if (cmd == "disabledsprite") {
            auto* b = o->GetComponent<Button>();
            if (!b) return ConsoleReply::Fail(o->Path() + " has no button");
            return ConsoleReply::Ok(b->disabledSprite ? Json(b->disabledSprite->name) : Json());
        }
        if (cmd == "fill") {
            auto* im = o->GetComponent<Image>();
            if (!im) return ConsoleReply::Fail(o->Path() + " has no image");
            return ConsoleReply::Ok(im->fillAmount);
        }
        if (cmd == "color") {
            if (auto* b = o->GetComponent<Button>())
                return ConsoleReply::Ok({{"normal", b->normalColor.ToHex()}, {"disabled", b->disabledColor.ToHex()}});
            if (auto* g = o->GetComponent<Graphic>()) return ConsoleReply::Ok(g->color.ToHex());
            return ConsoleReply::Fail(o->Path() + " has no colour");
        }
        if (cmd == "material") {
            if (auto* g = o->GetComponent<Graphic>()) return ConsoleReply::Ok(g->material ? Json(g->material->name) : Json());
            if (auto* p = o->GetComponent<ParticleSystem>())
                return ConsoleReply::Ok(p->material ? Json(p->material->name) : Json());
            return ConsoleReply::Fail(o->Path() + " has no image or particle system");
        }
        auto* anim = o->GetComponent<Animator>();
        if (!anim) return ConsoleReply::Fail(o->Path() + " has no animator");
        if (cmd == "triggers") return ConsoleReply::Ok(Json(anim->TakeReceivedTriggers()));
        return ConsoleReply::Ok(anim->currentState());
    }

    ConsoleReply SetPref(const std::string& line, const Tokens& t) {
        const Words& w = t.words;
        const bool enc = w[0] == "setepref";
        if (w.size() < 4) return ConsoleReply::Fail("usage: " + w[0] + " int|string <key> <value>");
        auto key = TextOf(w[2]);
        if (!key) return ConsoleReply::Fail("bad key");
        if (w[1] == "int") {
            Json v;
            std::string err;
            if (w.size() != 4 || !ParseArg(w[3], "int", v, err) || v.get<long long>() > INT32_MAX ||
                v.get<long long>() < INT32_MIN)
                return ConsoleReply::Fail("an int value is a 32-bit whole number");
            if (enc) {
                EncryptedPrefs::SetInt(*key, int(v.get<long long>()));
                EncryptedPrefs::Save();
            } else {
                PlayerPrefs::SetInt(*key, int(v.get<long long>()));
            }
            return ConsoleReply::Ok(PrefValue(enc, *key));
        }
        if (w[1] == "string") {
            std::string value = w.size() == 4 && IsQuoted(w[3]) ? TextOf(w[3]).value_or(w[3]) : line.substr(t.starts[3]);
            if (enc) {
                EncryptedPrefs::SetString(*key, value);
                EncryptedPrefs::Save();
            } else {
                PlayerPrefs::SetString(*key, value);
            }
            return ConsoleReply::Ok(PrefValue(enc, *key));
        }
        return ConsoleReply::Fail("the type is int or string");
    }

    ConsoleReply Fake(const Words& w) {
        if (w.size() < 2 || w[1] == "help") {
            Json help = Json::array({"fake app platform <name>", "fake app model <text>", "fake app opened",
                                     "fake app quit", "fake web respond <url-part> <status> <json-string-body>",
                                     "fake web requests"});
            for (auto& h : ConsoleExtensions::FakeHelp()) help.push_back(h);
            return ConsoleReply::Ok(help);
        }
        const std::string& service = w[1];
        if (service == "app") {
            auto* app = dynamic_cast<ApplicationFake*>(&Application::host());
            if (!app) return ConsoleReply::Fail("the application fake is not installed");
            if (w.size() >= 4 && w[2] == "platform") {
                app->SetPlatform(TextOf(w[3]).value_or(w[3]));
                return ConsoleReply::Ok(Application::platform());
            }
            if (w.size() >= 4 && w[2] == "model") {
                app->SetDeviceModel(TextOf(w[3]).value_or(w[3]));
                return ConsoleReply::Ok(Application::deviceModel());
            }
            if (w.size() == 3 && w[2] == "opened") return ConsoleReply::Ok(Json(app->Opened()));
            if (w.size() == 3 && w[2] == "quit") return ConsoleReply::Ok(app->quitCalled() || Application::quitRequested());
            return ConsoleReply::Fail("usage: fake app platform <name> | model <text> | opened | quit");
        }
        if (service == "web") {
            auto* web = dynamic_cast<WebFake*>(Web::backend());
            if (!web) return ConsoleReply::Fail("the web fake is not installed");
            if (w.size() == 6 && w[2] == "respond") {
                Json status;
                std::string err;
                if (!ParseArg(w[4], "int", status, err)) return ConsoleReply::Fail("the status is a number");
                auto body = TextOf(w[5]);
                if (!body || !IsQuoted(w[5])) return ConsoleReply::Fail("the body is a JSON string literal");
                web->Respond(TextOf(w[3]).value_or(w[3]), long(status.get<long long>()), *body);
                return ConsoleReply::Ok();
            }
            if (w.size() == 3 && w[2] == "requests") {
                Json list = Json::array();
                for (auto& r : web->Requests()) {
                    Json fields = Json::object();
                    for (auto& [k, v] : r.fields) fields[k] = v;
                    list.push_back({{"method", r.method}, {"url", r.url}, {"fields", fields}, {"texture", r.texture}});
                }
                return ConsoleReply::Ok(list);
            }
            return ConsoleReply::Fail("usage: fake web respond <url-part> <status> <json-string-body> | requests");
        }
        const ConsoleHandler* h = ConsoleExtensions::Fake(service);
        if (!h) return ConsoleReply::Fail("no fake " + service + " in this build");
        return (*h)(Words(w.begin() + 2, w.end()));
    }

    ConsoleReply Screenshot(const Words& w) {
        int width = 1080, height = 1920;
        if (w.size() == 4) {
            Json a, b;
            std::string err;
            if (!ParseArg(w[2], "int", a, err) || !ParseArg(w[3], "int", b, err) || a.get<int>() <= 0 || b.get<int>() <= 0)
                return ConsoleReply::Fail("width and height are positive whole numbers");
            width = a.get<int>();
            height = b.get<int>();
        } else if (w.size() != 2) {
            return ConsoleReply::Fail("usage: screenshot <file> [width height]");
        }
        if (!render_) return ConsoleReply::Fail("screenshots need --render");
        auto path = TextOf(w[1]).value_or(w[1]);
        std::string err;
        if (!HeadlessRenderer::Screenshot(path, width, height, err)) return ConsoleReply::Fail(err);
        return ConsoleReply::Ok(path);
    }

    Session& session_;
    bool render_;
    int sink_ = 0;
    Json log_ = Json::array();
};

}  // namespace

// ---- the loop -----------------------------------------------------------------------
namespace {
std::function<bool(std::string&)>& RenderInstaller() {
    static std::function<bool(std::string&)> installer;
    return installer;
}
}  // namespace

void SetConsoleRenderInstaller(std::function<bool(std::string& error)> installer) {
    RenderInstaller() = std::move(installer);
}

int RunConsole(int argc, char** argv) { return RunConsole(argc, argv, std::cin, std::cout); }

int RunConsole(int argc, char** argv, std::istream& in, std::ostream& out) {
    ConsoleOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::cerr << "vantaro-headless: " << error << "\n";
        return 2;
    }
    // Lines logged while the game starts are kept for the first "log".
    Json early = Json::array();
    int sink = Debug::AddSink([&early](LogLevel level, const std::string& text) {
        early.push_back({{"level", LogLevelName(level)}, {"text", text}});
    });
    auto session = Session::Start(options.session, error);
    Debug::RemoveSink(sink);
    if (!session) {
        std::cerr << "vantaro-headless: " << error << "\n";
        return 1;
    }
    if (options.render) {
        if (!RenderInstaller() || !RenderInstaller()(error)) {
            std::cerr << "vantaro-headless: cannot render: " << (error.empty() ? "no renderer in this build" : error)
                      << "\n";
            return 1;
        }
    }
    int code = 0;
    {
        Console console(*session, options.render);
        (void)early;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!console.Handle(line, out)) break;
        }
    }
    return code;
}
