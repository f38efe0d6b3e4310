// The headless console: a table of commands over the running world.
//
// Sections: replies · resolving components and targets · value parsing · the commands ·
//           the command table · answering a line
#include "platform/headless/Console.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>

#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/BoundedRecord.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Particles.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/engine/UI.h"
#include "platform/engine/Web.h"
#include "platform/engine/World.h"
#include "platform/headless/ApplicationFake.h"
#include "platform/headless/ConsoleExtensions.h"
#include "platform/headless/ConsoleWords.h"
#include "platform/headless/WebFake.h"
#include "platform/prefs/EncryptedPrefs.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/Prefs.h"

namespace {
// Log lines kept unread at most: far more than a whole game logs between two reads.
constexpr size_t kLogCapacity = 4096;

// ---- replies ------------------------------------------------------------------------
std::string Reply(const ConsoleReply& r) {
    // The object carries "ok" and then exactly one of "value" or "error", so a reader tests "ok"
    // before it looks for either.
    Json j = Json::object();
    j["ok"] = r.ok;
    if (r.ok) j["value"] = r.value;
    else j["error"] = r.error;
    // An indent of -1 keeps the reply on one line, and newlines inside strings are escaped, so one
    // reply is one line of output. The replace handler turns bytes that are not valid UTF-8 into
    // the replacement character. The strict handler would throw here, and Handle calls this
    // outside its try block.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---- resolving components and targets -------------------------------------------------
struct ComponentRef {
    // Set whenever ResolveComponent succeeds, so callers use it without a null test.
    const TypeInfo* type = nullptr;
    Component* instance = nullptr;  // may be null for a class with static operations
};

// Turns "Type" or "path:Type" into a type and an instance. The two forms differ in strictness:
// with a path the object must exist and carry the component, while a bare type succeeds even when
// the scene has no instance. Callers that need an instance test for null themselves. On failure
// `error` holds the message and `out` may be half filled.
bool ResolveComponent(const std::string& spec, ComponentRef& out, std::string& error) {
    auto& world = World::Current();
    // The last colon splits the spec, so a colon inside the object path stays part of the path:
    // "A:B:GameUI" is the object "A:B" and the type "GameUI".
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
    // A null result is still a success here, because Call can run a static operation with the type
    // alone.
    out.instance = world.FindComponentOfType(out.type, true);
    return true;
}

// "Type.field", "path:Type.field" or with an index "Type.list[2]".
bool SplitField(const std::string& spec, std::string& component, std::string& field, int& index) {
    // The dot is searched for from the last colon on, so dots in an object path are not taken for
    // the field separator: "a.b:GameUI.score" gives the component "a.b:GameUI" and the field
    // "score". Without a colon the search starts at 0.
    auto colon = spec.rfind(':');
    auto dot = spec.find('.', colon == std::string::npos ? 0 : colon);
    // An empty component at the start or an empty field is refused. This also guarantees that
    // `field` is not empty when field.back() is read below.
    if (dot == std::string::npos || dot == 0 || dot + 1 == spec.size()) return false;
    component = spec.substr(0, dot);
    field = spec.substr(dot + 1);
    // -1 means that no index was written. Negative indexes are refused further down, so the two
    // cases cannot be confused.
    index = -1;
    if (auto lb = field.find('['); lb != std::string::npos) {
        if (field.back() != ']') return false;
        try {
            // For "list[2]" the size is 7 and the bracket is at 4, so one character from position
            // 5 is read: "2". Empty brackets give stoi an empty string; it throws, and the spec is
            // refused.
            index = std::stoi(field.substr(lb + 1, field.size() - lb - 2));
        } catch (...) {
            return false;
        }
        if (index < 0) return false;
        field = field.substr(0, lb);
    }
    return true;
}

// Reads a field as JSON and, for callers that pass the pointers, also reports its description, the
// instance and the index. Get wants the value alone and passes nulls; ResolveTarget needs all
// three to get from the field to the object it references. The pointers are written on success
// only.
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
    // A bare type may have resolved without an instance, and a field read needs one.
    if (!ref.instance) {
        error = "no " + ref.type->name + " in the scene";
        return false;
    }
    const FieldInfo* f = ref.type->FindField(field);
    if (!f) {
        error = ref.type->name + " has no field " + field;
        return false;
    }
    // The whole field is converted first and the element is picked from the resulting array, so an
    // index on a field that does not convert to an array is refused in the same way as one past
    // the end.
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
    // The scene path is tried first, so an object whose path happens to contain a dot wins over a
    // field spec with the same text.
    if (GameObject* o = World::Current().Find(spec)) return o;
    const FieldInfo* f = nullptr;
    Component* owner = nullptr;
    int index = -1;
    Json value;
    std::string fieldError;
    // A spec without a dot cannot be a field and answers "no object". With a dot the field's own
    // error is kept, since it says which part failed: the component, the field or the index.
    if (spec.find('.') == std::string::npos || !ReadField(spec, value, &f, &owner, &index, fieldError)) {
        error = fieldError.empty() ? "no object " + spec : fieldError;
        return nullptr;
    }
    // Not every field has a `targets` function; a number or a plain text can be read by "get" but
    // leads to no object.
    if (!f->targets) {
        error = spec + " does not reference an object";
        return nullptr;
    }
    auto targets = f->targets(owner);
    // Without an index the first referenced object is taken, so a field with a single reference
    // and a list are handled alike: "GameUI.answerButtons" means the same as
    // "GameUI.answerButtons[0]".
    size_t i = index < 0 ? 0 : size_t(index);
    // The index is checked again because this is a different list from the JSON array ReadField
    // measured. An entry may also be null when the reference is not set.
    if (i >= targets.size() || !targets[i]) {
        error = spec + " is empty";
        return nullptr;
    }
    return targets[i];
}

// ---- value parsing ------------------------------------------------------------------
constexpr int kMaxTickSeconds = 86400;

bool IsWholeInt(double v) {
    // Finiteness is tested first, since infinity equals its own floor. 3 and -7 pass; 3.5 fails
    // the floor test and 2147483648 is one past the top of the range. Both limits of int are exact
    // as doubles, so the comparison loses nothing.
    return std::isfinite(v) && v == std::floor(v) && v >= std::numeric_limits<int>::min() &&
           v <= std::numeric_limits<int>::max();
}

// Converts one word to the JSON value an operation or a command expects. Each branch signals a bad
// word by throwing, and the single catch below turns it, along with the exceptions of stoll and
// stod, into the same message. `out` is set on success; `error` is left untouched then, which Call
// relies on.
bool ParseArg(const std::string& word, const std::string& kind, Json& out, std::string& error) {
    try {
        // Both kinds give a 64-bit value; the range of a 32-bit int is not checked here, so
        // SetPref tests it on its own.
        if (kind == "int" || kind == "int64") {
            size_t used = 0;
            long long v = std::stoll(word, &used);
            // stoll stops at the first character it cannot use and still succeeds. For "12abc" it
            // reads 2 of 5 characters, and the comparison refuses the word.
            if (used != word.size()) throw std::invalid_argument("x");
            out = v;
        } else if (kind == "float") {
            size_t used = 0;
            // stod also accepts "nan" and "inf", so callers with a range to keep test for
            // finiteness: Tick directly, Random through IsWholeInt.
            double v = std::stod(word, &used);
            if (used != word.size()) throw std::invalid_argument("x");
            out = v;
        } else if (kind == "bool") {
            if (word == "true" || word == "1") out = true;
            else if (word == "false" || word == "0") out = false;
            else throw std::invalid_argument("x");
        } else if (kind == "string" || kind == "object") {
            auto t = ConsoleWordText(word);
            if (!t) throw std::invalid_argument("x");
            out = *t;
        } else {
            // A word nested too deep is refused rather than taken as text: it was meant as JSON.
            if (std::string why; !CheckJsonDepth(word, why)) throw std::invalid_argument(why);
            // With exceptions turned off, a failed parse gives a discarded value instead of
            // throwing, which lets an ordinary word fall back to text.
            Json j = Json::parse(word, nullptr, false);
            // Other kinds take JSON or bare text: [1,2] becomes an array and 5 a number, while
            // Canvas/Game does not parse and becomes a string.
            out = j.is_discarded() ? Json(word) : j;
        }
        return true;
    } catch (...) {
        error = "'" + word + "' is not a " + kind;
        return false;
    }
}

// Answers an object with "type" and "value", both null when there is no entry. The write commands
// use it as well, to answer with what the store holds after the write.
Json PrefValue(bool encrypted, const std::string& key) {
    Json j = Json::object();
    if (!encrypted) {
        // A store that is not open reads like an absent key, so the command still answers and does
        // not touch Store().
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
    // This test must come first: an absent key would answer both defaults below, just as an
    // integer entry does, and would be reported as an int.
    if (!EncryptedPrefs::HasKey(key)) {
        j["type"] = nullptr;
        j["value"] = nullptr;
        return j;
    }
    // A string read answers its default for an integer entry, so two sentinels tell them apart.
    const std::string s1 = "\x01", s2 = "\x02";
    // A stored string "\x01" equals the first sentinel, but the second read then gives "\x01" and
    // not "\x02", so it is still a string. An integer entry gives back each default in turn:
    // "\x01", then "\x02". One sentinel alone could not separate these cases.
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

// ---- the commands -------------------------------------------------------------------
using Words = std::vector<std::string>;

// What a handler sees: the line as typed and its words, the command's name first.
struct CommandInput {
    // The line is kept beside the words because splitting loses the spacing; Type and SetPref cut
    // free text out of it at a word's start offset. All three members are references into Handle's
    // locals and its argument, so they hold for the length of one call and must not be stored.
    const std::string& line;
    const ConsoleWords& tokens;
    const Words& w;
};

// The commands' implementations and the state that lasts between lines: the unread log, the render
// switch and the quit flag. Handlers index the words up to their command's minArgs without a
// check, because Handle has compared the count with the table first. They answer expected failures
// with ConsoleReply::Fail.
class Handlers {
public:
    explicit Handlers(bool render) : render_(render) {
        // The sink captures `this`, so the object must stay at one address while it is registered;
        // Console keeps it behind a unique_ptr. Log lines are collected from here on, not just
        // while a command runs.
        sink_ = Debug::AddSink([this](LogLevel level, const std::string& text) { log_.Push({level, text}); });
    }
    // Runs before the members are destroyed, so no log line can reach `log_` after it is gone.
    ~Handlers() { Debug::RemoveSink(sink_); }

    // Read by Handle after the reply is written, which is how "quit" is still answered before the
    // session ends.
    bool quitAsked = false;

    // Resolves the component, finds the operation, converts the words by its declared kinds and
    // then calls it. Nothing is called until every argument has converted, so a bad last argument
    // has no side effect.
    ConsoleReply Call(const CommandInput& in) {
        const Words& w = in.w;
        ComponentRef ref;
        std::string err;
        if (!ResolveComponent(w[1], ref, err)) return ConsoleReply::Fail(err);
        const OpInfo* op = ref.type->FindOp(w[2]);
        if (!op) return ConsoleReply::Fail(ref.type->name + " has no operation " + w[2]);
        // The null instance that ResolveComponent lets through is refused here, unless the
        // operation is static.
        if (!op->isStatic && !ref.instance) return ConsoleReply::Fail("no " + ref.type->name + " in the scene");
        // Three words are the command, the component and the operation: "call T Op 5 true" has
        // five words, so two arguments are given. The table's minimum of 2 keeps this subtraction
        // from wrapping below zero.
        size_t given = w.size() - 3;
        if (given != op->argKinds.size())
            return ConsoleReply::Fail(op->name + " takes " + std::to_string(op->argKinds.size()) +
                                      " argument(s), got " + std::to_string(given));
        std::vector<Json> args;
        for (size_t i = 0; i < op->argKinds.size(); ++i) {
            Json a;
            if (!ParseArg(w[3 + i], op->argKinds[i], a, err)) return ConsoleReply::Fail(err);
            args.push_back(std::move(a));
        }
        // A static operation gets null even when an instance was found. `err` is still empty at
        // this point, since the steps before write to it on failure only, so text in it afterwards
        // comes from the operation.
        Json result = op->call(op->isStatic ? nullptr : ref.instance, args, err);
        if (!err.empty()) return ConsoleReply::Fail(err);
        return ConsoleReply::Ok(result);
    }

    ConsoleReply Get(const CommandInput& in) {
        Json v;
        std::string err;
        if (!ReadField(in.w[1], v, nullptr, nullptr, nullptr, err)) return ConsoleReply::Fail(err);
        return ConsoleReply::Ok(v);
    }

    // The widget reads: one target, the command names what is read.
    ConsoleReply Read(const CommandInput& in) {
        std::string err;
        // Every command of this method shares the target lookup; the branches below differ in the
        // component they ask for. A command whose name has no branch ends at the animator part and
        // answers its state, so a new read needs its own branch above that.
        GameObject* o = ResolveTarget(in.w[1], err);
        if (!o) return ConsoleReply::Fail(err);
        const std::string& cmd = in.w[0];
        if (cmd == "active") return ConsoleReply::Ok(o->activeInHierarchy());
        if (cmd == "rect") {
            Rect r = o->WorldRect();
            return ConsoleReply::Ok({{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
        }
        if (cmd == "text") {
            // The order decides for an object with both components: the Text answers, not the
            // InputField.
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
            // The first component found answers, in the order Button, CanvasGroup, InputField.
            // This is that component's own flag; a group further up the hierarchy is not consulted
            // here.
            if (auto* b = o->GetComponent<Button>()) return ConsoleReply::Ok(b->interactable);
            if (auto* g = o->GetComponent<CanvasGroup>()) return ConsoleReply::Ok(g->interactable);
            if (auto* f = o->GetComponent<InputField>()) return ConsoleReply::Ok(f->interactable);
            return ConsoleReply::Fail(o->Path() + " has no button or canvas group");
        }
        if (cmd == "sprite") {
            auto* im = o->GetComponent<Image>();
            if (!im) return ConsoleReply::Fail(o->Path() + " has no image");
            // A null value means an Image with no sprite, which is a valid state; an object
            // without an Image is an error. The other asset reads keep the same distinction.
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
            // Button comes before Graphic, so an object with both answers an object of two
            // colours, while a graphic alone answers a single hex string.
            if (auto* b = o->GetComponent<Button>())
                return ConsoleReply::Ok({{"normal", b->normalColor.ToHex()}, {"disabled", b->disabledColor.ToHex()}});
            if (auto* g = o->GetComponent<Graphic>()) return ConsoleReply::Ok(g->color.ToHex());
            return ConsoleReply::Fail(o->Path() + " has no colour");
        }
        if (cmd == "material") {
            if (auto* g = o->GetComponent<Graphic>())
                return ConsoleReply::Ok(g->material ? Json(g->material->name) : Json());
            if (auto* p = o->GetComponent<ParticleSystem>())
                return ConsoleReply::Ok(p->material ? Json(p->material->name) : Json());
            return ConsoleReply::Fail(o->Path() + " has no image or particle system");
        }
        auto* anim = o->GetComponent<Animator>();
        if (!anim) return ConsoleReply::Fail(o->Path() + " has no animator");
        // Reading takes the triggers out of the animator, so a second read shows just those
        // received in between.
        if (cmd == "triggers") return ConsoleReply::Ok(Json(anim->TakeReceivedTriggers()));
        return ConsoleReply::Ok(anim->currentState());
    }

    ConsoleReply Click(const CommandInput& in) {
        std::string err;
        GameObject* o = ResolveTarget(in.w[1], err);
        if (!o) return ConsoleReply::Fail(err);
        // ClickObject writes its reason for refusing into `err`, which becomes the reply.
        if (!World::Current().events().ClickObject(o, &err)) return ConsoleReply::Fail(err);
        return ConsoleReply::Ok(true);
    }

    ConsoleReply Tap(const CommandInput& in) {
        Json x, y;
        std::string err;
        if (!ParseArg(in.w[1], "float", x, err) || !ParseArg(in.w[2], "float", y, err)) return ConsoleReply::Fail(err);
        // The hit is looked up before the tap, because the click may change the scene and the same
        // point could then hit something else.
        auto hit = World::Current().events().Raycast({x.get<float>(), y.get<float>()});
        World::Current().events().Tap({x.get<float>(), y.get<float>()});
        Json v = Json::object();
        // A tap that hits no button is still a successful command: "clicked" is null and "reason"
        // says why.
        v["clicked"] = hit.button ? Json(hit.button->gameObject->Path()) : Json();
        if (!hit.button) v["reason"] = hit.reason;
        return ConsoleReply::Ok(v);
    }

    ConsoleReply Type(const CommandInput& in) {
        const Words& w = in.w;
        std::string err;
        GameObject* o = ResolveTarget(w[1], err);
        if (!o) return ConsoleReply::Fail(err);
        auto* f = o->GetComponent<InputField>();
        if (!f) return ConsoleReply::Fail(w[1] + " is not an input field");
        if (!o->activeInHierarchy() || !f->interactable) return ConsoleReply::Fail(w[1] + " does not take input");
        // One quoted word is decoded, so "a b" gives the text without its quotes. In all other
        // cases the text is cut from the line itself: for type Name a  b the two spaces between
        // the letters survive, which joining the words would lose. More words after a quoted one
        // also select the raw form, quotes included.
        std::string text = w.size() == 3 && IsQuotedWord(w[2]) ? ConsoleWordText(w[2]).value_or(w[2])
                                                               : in.line.substr(in.tokens.starts[2]);
        f->SetText(text);
        // The field is read back, so the reply shows what it holds after SetText and not simply
        // what was typed.
        return ConsoleReply::Ok(f->text);
    }

    ConsoleReply Key(const CommandInput& in) {
        Input::PressKey(in.w[1]);
        // The press is seen by the next frame.
        World::Current().Step(1.0 / 60.0);
        return ConsoleReply::Ok();
    }

    ConsoleReply Enabled(const CommandInput& in) {
        ComponentRef ref;
        std::string err;
        if (!ResolveComponent(in.w[1], ref, err)) return ConsoleReply::Fail(err);
        if (!ref.instance) return ConsoleReply::Fail("no " + ref.type->name + " in the scene");
        // Answers the component's own switch; whether its object is active is asked with "active".
        return ConsoleReply::Ok(ref.instance->enabled());
    }

    ConsoleReply Find(const CommandInput& in) {
        const TypeInfo* type = Registry::Get().Find(in.w[1]);
        if (!type) return ConsoleReply::Fail("unknown component " + in.w[1]);
        Json paths = Json::array();
        for (auto* c : World::Current().AllComponents(true))
            if (!c->destroyed() && c->typeInfo() && c->typeInfo()->IsA(type)) {
                std::string p = c->gameObject->Path();
                // Only the previous path is compared, which drops repeats when matching components
                // of one object follow each other in the list. Repeats further apart are kept.
                if (paths.empty() || paths.back() != p) paths.push_back(p);
            }
        return ConsoleReply::Ok(paths);
    }

    ConsoleReply Tick(const CommandInput& in) {
        Json s;
        std::string err;
        // Frames are run one by one, so a day is the most one line may ask for.
        if (!ParseArg(in.w[1], "float", s, err) || !std::isfinite(s.get<double>()) || s.get<double>() < 0 ||
            s.get<double>() > kMaxTickSeconds)
            return ConsoleReply::Fail("tick takes a number of seconds from 0 to " + std::to_string(kMaxTickSeconds));
        // The limit is checked first because of the cost: a full day at 1/60 s a frame is 86400 ×
        // 60 = 5,184,000 frames for one line.
        World::Current().Tick(s.get<double>());
        return ConsoleReply::Ok();
    }

    ConsoleReply SetTime(const CommandInput& in) {
        auto tm = ParseIsoUtc(in.w[1]);
        if (!tm) return ConsoleReply::Fail("not an ISO-8601 time: " + in.w[1]);
        World::Current().clock.SetUtcNow(*tm);
        // The parsed time is formatted again, so the reply shows how the input was understood.
        return ConsoleReply::Ok(FormatIsoUtc(*tm));
    }

    ConsoleReply Pause(const CommandInput& in) {
        Json b;
        std::string err;
        if (!ParseArg(in.w[1], "bool", b, err)) return ConsoleReply::Fail("pause takes true or false");
        World::Current().SetPaused(b.get<bool>());
        return ConsoleReply::Ok();
    }

    ConsoleReply Pref(const CommandInput& in) {
        auto key = ConsoleWordText(in.w[1]);
        if (!key) return ConsoleReply::Fail("bad key");
        // "pref" and "epref" share this handler; the command word chooses the store.
        return ConsoleReply::Ok(PrefValue(in.w[0] == "epref", *key));
    }

    // A write the store holds in memory is not answered as done.
    static ConsoleReply PrefWritten(bool encrypted, const std::string& key) {
        // The checks run from the general to the particular: a failed write, then a store that
        // lives in memory, then locked encrypted entries. The last concerns encrypted writes
        // alone, so a plain one still succeeds while the keys are locked.
        if (const auto& fault = Prefs::WriteFault())
            return ConsoleReply::Fail("not saved: " + fault.reason + "; the value is held in memory");
        const auto& report = Prefs::Report();
        if (report.inMemory) return ConsoleReply::Fail("not saved: the store is in memory: " + report.inMemoryReason);
        if (encrypted && report.keysLocked)
            return ConsoleReply::Fail("not saved: the stored encrypted entries open with the key file " +
                                      report.lockedKeyId + ", which is missing");
        // The value is read back through PrefValue, so a success shows the type and value now held
        // under the key.
        return ConsoleReply::Ok(PrefValue(encrypted, key));
    }

    ConsoleReply SetPref(const CommandInput& in) {
        const Words& w = in.w;
        const bool enc = w[0] == "setepref";
        auto key = ConsoleWordText(w[2]);
        if (!key) return ConsoleReply::Fail("bad key");
        if (w[1] == "int") {
            Json v;
            std::string err;
            // The order matters: the count guards w[3], and ParseArg must succeed before the value
            // is read. ParseArg accepts any 64-bit number, so 2147483648 passes it and is stopped
            // by the range test, before the cast to int could change it.
            if (w.size() != 4 || !ParseArg(w[3], "int", v, err) || v.get<long long>() > INT32_MAX ||
                v.get<long long>() < INT32_MIN)
                return ConsoleReply::Fail("an int value is a 32-bit whole number");
            if (enc) {
                EncryptedPrefs::SetInt(*key, int(v.get<long long>()));
                // The encrypted store is saved explicitly, and before PrefWritten looks for a
                // fault, so a failure of this save can show in the reply. The string branch keeps
                // the same order.
                EncryptedPrefs::Save();
            } else {
                PlayerPrefs::SetInt(*key, int(v.get<long long>()));
            }
            return PrefWritten(enc, *key);
        }
        if (w[1] == "string") {
            // Follows the rule of Type, one word later: a single quoted word is decoded, anything
            // else is the raw rest of the line from the value's start.
            std::string value = w.size() == 4 && IsQuotedWord(w[3]) ? ConsoleWordText(w[3]).value_or(w[3])
                                                                    : in.line.substr(in.tokens.starts[3]);
            if (enc) {
                EncryptedPrefs::SetString(*key, value);
                EncryptedPrefs::Save();
            } else {
                PlayerPrefs::SetString(*key, value);
            }
            return PrefWritten(enc, *key);
        }
        return ConsoleReply::Fail("the type is int or string");
    }

    ConsoleReply Random(const CommandInput& in) {
        // The values are gathered first and queued after all have passed, so a bad word leaves the
        // queue as it was. Since words are read as floats, "3.0" and "1e3" are whole numbers too.
        std::vector<double> values;
        for (size_t i = 1; i < in.w.size(); ++i) {
            Json v;
            std::string err;
            // Draws are of whole numbers in an int range; anything else could never be drawn.
            if (!ParseArg(in.w[i], "float", v, err) || !IsWholeInt(v.get<double>()))
                return ConsoleReply::Fail("random takes whole numbers that fit an int, not '" + in.w[i] + "'");
            values.push_back(v.get<double>());
        }
        for (double v : values) World::Current().random.Script(v);
        // The count includes values left over from earlier commands, not just those queued now.
        return ConsoleReply::Ok(Json(World::Current().random.scriptedLeft()));
    }

    ConsoleReply Log(const CommandInput&) {
        size_t dropped = 0;
        Json v = Json::array();
        // Taking the lines empties the record, so each is answered once. If 5000 lines were logged
        // unread, the reply has 4097 entries: the warning that 904 were dropped, then the 4096
        // kept.
        auto lines = log_.Take(&dropped);
        // A session that reads its log seldom keeps only the latest lines, and says so first.
        if (dropped > 0)
            v.push_back({{"level", LogLevelName(LogLevel::Warning)},
                         {"text", std::to_string(dropped) + " earlier log lines were dropped unread"}});
        for (auto& [level, text] : lines) v.push_back({{"level", LogLevelName(level)}, {"text", std::move(text)}});
        return ConsoleReply::Ok(v);
    }

    ConsoleReply Audio(const CommandInput&) {
        Json v = Json::array();
        for (auto& e : World::Current().audio().Take())
            v.push_back({{"source", e.source}, {"operation", e.op}, {"clip", e.clip}, {"loop", e.loop}});
        return ConsoleReply::Ok(v);
    }

    ConsoleReply Scene(const CommandInput& in) {
        if (!World::Current().LoadScene(in.w[1])) return ConsoleReply::Fail("cannot load scene " + in.w[1]);
        return ConsoleReply::Ok(World::Current().sceneName());
    }

    ConsoleReply Fixture(const CommandInput& in) {
        const Words& w = in.w;
        if (w[1] == "help") return ConsoleReply::Ok(Json(ConsoleExtensions::FixtureKinds()));
        const ConsoleHandler* h = ConsoleExtensions::Fixture(w[1]);
        if (!h) return ConsoleReply::Fail("no fixture " + w[1] + " in this build");
        // The handler gets just the words after the kind: "fixture k a b" passes a and b. With no
        // arguments the range is empty, and judging that is left to the handler.
        return (*h)(Words(w.begin() + 2, w.end()));
    }

    ConsoleReply Fake(const CommandInput& in) {
        const Words& w = in.w;
        // The table allows "fake" on its own, so the word count must be tested before w[1] is
        // read.
        if (w.size() < 2 || w[1] == "help") {
            Json help =
                Json::array({"fake app platform <name>", "fake app model <text>", "fake app opened", "fake app quit",
                             "fake web respond <url-part> <status> <json-string-body>", "fake web requests"});
            for (auto& h : ConsoleExtensions::FakeHelp()) help.push_back(h);
            return ConsoleReply::Ok(help);
        }
        const std::string& service = w[1];
        if (service == "app") return FakeApp(w);
        if (service == "web") return FakeWeb(w);
        const ConsoleHandler* h = ConsoleExtensions::Fake(service);
        // "app" and "web" are built in; other services exist only if they were registered with
        // ConsoleExtensions.
        if (!h) return ConsoleReply::Fail("no fake " + service + " in this build");
        return (*h)(Words(w.begin() + 2, w.end()));
    }

    ConsoleReply Screenshot(const CommandInput& in) {
        const Words& w = in.w;
        int width = 1080, height = 1920;
        // The size is given in full or not at all: two words use the default of 1080 by 1920, four
        // set both sides, and a width alone answers the usage.
        if (w.size() == 4) {
            Json a, b;
            std::string err;
            if (!ParseArg(w[2], "int", a, err) || !ParseArg(w[3], "int", b, err) || a.get<int>() <= 0 ||
                b.get<int>() <= 0)
                return ConsoleReply::Fail("width and height are positive whole numbers");
            width = a.get<int>();
            height = b.get<int>();
        } else if (w.size() != 2) {
            return ConsoleReply::Fail("usage: screenshot <file> [width height]");
        }
        // Checked after the arguments, so a wrongly written command is reported as such even in a
        // session without rendering.
        if (!render_) return ConsoleReply::Fail("screenshots need --render");
        auto path = ConsoleWordText(w[1]).value_or(w[1]);
        std::string err;
        if (!ScreenCapture::Capture(path, width, height, false, err)) return ConsoleReply::Fail(err);
        return ConsoleReply::Ok(path);
    }

    // Defined below the command table, which it lists; the table in turn needs the complete class
    // for its handler pointers.
    ConsoleReply Help(const CommandInput& in);

    ConsoleReply Quit(const CommandInput&) {
        quitAsked = true;
        return ConsoleReply::Ok();
    }

private:
    ConsoleReply FakeApp(const Words& w) {
        // The host is replaceable, so the cast finds out whether the fake is the one in use.
        // Without it these commands have nothing to script and are refused.
        auto* app = dynamic_cast<ApplicationFake*>(&Application::host());
        if (!app) return ConsoleReply::Fail("the application fake is not installed");
        if (w.size() >= 4 && w[2] == "platform") {
            app->SetPlatform(ConsoleWordText(w[3]).value_or(w[3]));
            // Answered through Application and not from the word, so the reply shows the value
            // that code asking Application will get. The model branch does the same.
            return ConsoleReply::Ok(Application::platform());
        }
        if (w.size() >= 4 && w[2] == "model") {
            app->SetDeviceModel(ConsoleWordText(w[3]).value_or(w[3]));
            return ConsoleReply::Ok(Application::deviceModel());
        }
        if (w.size() == 3 && w[2] == "opened") return ConsoleReply::Ok(Json(app->Opened()));
        // Either sign is enough: the fake recorded a Quit call, or Application itself holds a quit
        // request.
        if (w.size() == 3 && w[2] == "quit") return ConsoleReply::Ok(app->quitCalled() || Application::quitRequested());
        return ConsoleReply::Fail("usage: fake app platform <name> | model <text> | opened | quit");
    }

    ConsoleReply FakeWeb(const Words& w) {
        auto* web = dynamic_cast<WebFake*>(Web::backend());
        if (!web) return ConsoleReply::Fail("the web fake is not installed");
        // The count is exact, so the body must be a single word: fake web respond score 200 "{}"
        // has six. A body with spaces therefore has to be quoted.
        if (w.size() == 6 && w[2] == "respond") {
            Json status;
            std::string err;
            if (!ParseArg(w[4], "int", status, err)) return ConsoleReply::Fail("the status is a number");
            auto body = ConsoleWordText(w[5]);
            // Decoding alone is not enough: a bare word is refused even if it decodes, so the
            // body's limits are always explicit.
            if (!body || !IsQuotedWord(w[5])) return ConsoleReply::Fail("the body is a JSON string literal");
            web->Respond(ConsoleWordText(w[3]).value_or(w[3]), long(status.get<long long>()), *body);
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

    // Fixed for the session; it decides whether Screenshot may draw.
    bool render_;
    // The handle AddSink returned, kept for the destructor to unregister the same sink.
    int sink_ = 0;
    BoundedRecord<std::pair<LogLevel, std::string>> log_{kLogCapacity};
};

// ---- the command table --------------------------------------------------------------
// A target is a scene path or a field that references an object ("GameUI.answerButtons[2]");
// a component is a type ("GameLogic") or a path and a type ("Canvas/Game:GameUI").
struct Command {
    const char* name;
    const char* grammar;
    const char* help;
    size_t minArgs;  // fewer words after the name answer "usage: <grammar>"
    // Several commands may share one handler, as the widget reads do; it then tells them apart by
    // the first word.
    ConsoleReply (Handlers::*handler)(const CommandInput&);
};

// The one list behind dispatch, "help" and Console::Commands, shown in this order. Names must be
// unique, since the lookup stops at the first match. minArgs must cover the words a handler reads
// without its own check: lowering the 2 of "tap" would let it read a third word that is not there.
constexpr Command kCommands[] = {
    {"call", "call <Component> <Operation> [args…]", "calls a registered operation; the arguments are typed by it", 2,
     &Handlers::Call},
    {"get", "get <Component>.<field>", "reads a scene-bound field; Type.list[2] reads one element", 1, &Handlers::Get},
    {"text", "text <target>", "the text of a Text or an InputField", 1, &Handlers::Read},
    {"active", "active <target>", "whether the object is active in the hierarchy", 1, &Handlers::Read},
    {"interactable", "interactable <target>", "whether its Button, CanvasGroup or InputField takes input", 1,
     &Handlers::Read},
    {"sprite", "sprite <target>", "the sprite its Image shows", 1, &Handlers::Read},
    {"disabledsprite", "disabledsprite <target>", "the sprite its Button shows when not interactable", 1,
     &Handlers::Read},
    {"fill", "fill <target>", "its Image's fill amount", 1, &Handlers::Read},
    {"color", "color <target>", "a Button's normal and disabled colours, else the graphic's colour", 1,
     &Handlers::Read},
    {"rect", "rect <target>", "its rectangle on the canvas", 1, &Handlers::Read},
    {"font", "font <target>", "its Text's font and style", 1, &Handlers::Read},
    {"material", "material <target>", "the material of its graphic or particle system", 1, &Handlers::Read},
    {"triggers", "triggers <target>", "the triggers its Animator received since the last read, in order", 1,
     &Handlers::Read},
    {"state", "state <target>", "its Animator's current state", 1, &Handlers::Read},
    {"click", "click <target>", "taps the centre of its button; refused when covered, inactive or locked", 1,
     &Handlers::Click},
    {"tap", "tap <x> <y>", "taps a canvas point; answers the button clicked, or why none", 2, &Handlers::Tap},
    {"type", "type <target> <text>", "sets an input field's text (a quoted string, or the rest of the line)", 2,
     &Handlers::Type},
    {"key", "key <name>", "presses a key (escape, …) and runs one frame", 1, &Handlers::Key},
    {"enabled", "enabled <component>", "whether the component is enabled", 1, &Handlers::Enabled},
    {"find", "find <Type>", "the paths of the objects that carry the component", 1, &Handlers::Find},
    {"tick", "tick <seconds>", "runs frames of 1/60 s for that much game time", 1, &Handlers::Tick},
    {"settime", "settime <ISO-8601 UTC>", "sets the clock's UTC time", 1, &Handlers::SetTime},
    {"pause", "pause true|false", "sends the application to the background or back", 1, &Handlers::Pause},
    {"pref", "pref <key>", "a plain preference's type and value", 1, &Handlers::Pref},
    {"epref", "epref <key>", "an encrypted preference's type and value", 1, &Handlers::Pref},
    {"setpref", "setpref int|string <key> <value>", "writes a plain preference", 3, &Handlers::SetPref},
    {"setepref", "setepref int|string <key> <value>", "writes and saves an encrypted preference", 3,
     &Handlers::SetPref},
    {"random", "random <n…>", "queues values for the next random draws; answers how many are queued", 1,
     &Handlers::Random},
    {"log", "log", "the log lines since the last \"log\"; the first holds the game's start", 0, &Handlers::Log},
    {"audio", "audio", "the audio operations since the last \"audio\"", 0, &Handlers::Audio},
    {"scene", "scene <name>", "loads a scene", 1, &Handlers::Scene},
    {"fixture", "fixture <kind> <args…>", "replaces game data for a test; \"fixture help\" lists the kinds", 1,
     &Handlers::Fixture},
    {"fake", "fake <service> <args…>", "scripts a service fake; \"fake help\" lists them", 0, &Handlers::Fake},
    {"screenshot", "screenshot <file> [width height]", "draws the screen into a PNG file (needs --render)", 1,
     &Handlers::Screenshot},
    {"help", "help [command]", "lists the commands, or one with its grammar", 0, &Handlers::Help},
    {"quit", "quit", "ends the session", 0, &Handlers::Quit},
};

const Command* FindCommand(const std::string& name) {
    // A linear search with an exact, case-sensitive match; null means there is no such command.
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

std::string HelpLine(const Command& c) { return std::string(c.grammar) + " — " + c.help; }

ConsoleReply Handlers::Help(const CommandInput& in) {
    if (in.w.size() == 1) {
        Json all = Json::array();
        for (const Command& c : kCommands) all.push_back(HelpLine(c));
        return ConsoleReply::Ok(all);
    }
    // The table sets no upper limit on words, so the handler refuses extra ones itself.
    if (in.w.size() != 2) return ConsoleReply::Fail("usage: help [command]");
    const Command* c = FindCommand(in.w[1]);
    if (!c) return ConsoleReply::Fail("no command " + in.w[1]);
    return ConsoleReply::Ok(HelpLine(*c));
}

}  // namespace

// ---- answering a line ---------------------------------------------------------------
struct Console::State {
    // The state is built in place and never moved, which the sink registered by Handlers depends
    // on.
    explicit State(bool render) : handlers(render) {}
    Handlers handlers;
};

Console::Console(bool render) : state_(std::make_unique<State>(render)) {}

// Defaulted here, where State is complete, because the unique_ptr needs the full type to delete
// it.
Console::~Console() = default;

std::vector<ConsoleCommandHelp> Console::Commands() {
    std::vector<ConsoleCommandHelp> out;
    for (const Command& c : kCommands) out.push_back({c.name, c.grammar, c.help});
    return out;
}

// Answers every line with one reply, refusals included, and returns false once "quit" was asked.
// The checks run in order: the line splits, it has a word, the command exists, it has enough
// words. Only then does a handler run.
bool Console::Handle(const std::string& line, std::ostream& out) {
    ConsoleWords t;
    std::string error;
    ConsoleReply r;
    const Command* c = nullptr;
    if (!SplitConsoleLine(line, t, error)) {
        r = ConsoleReply::Fail(error);
    } else if (t.words.empty()) {
        // The assignment inside the condition leaves `c` set for the branches that follow, so they
        // use it without a null test.
        r = ConsoleReply::Fail("empty command");
    } else if (!(c = FindCommand(t.words[0]))) {
        // The count includes the command's name, hence the added one: "tap 5" has two words where
        // three are needed, and answers the usage.
        r = ConsoleReply::Fail("unknown command " + t.words[0]);
    } else if (t.words.size() < c->minArgs + 1) {
        r = ConsoleReply::Fail(std::string("usage: ") + c->grammar);
    } else {
        try {
            // An exception from the game or a handler, such as a JSON type error, becomes a failed
            // reply, so one bad command does not end the session. Changes made before the throw
            // stay.
            r = (state_->handlers.*(c->handler))(CommandInput{line, t, t.words});
        } catch (const std::exception& e) {
            r = ConsoleReply::Fail(std::string("failed: ") + e.what());
        }
    }
    out << Reply(r) << "\n";
    // Flushed per line, so a program that drives the console through a pipe gets the reply before
    // it sends the next command.
    out.flush();
    return !state_->handlers.quitAsked;
}
