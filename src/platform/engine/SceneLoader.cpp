// The scene loader: files are read and parsed once each, composed into one tree of plain
// JSON, checked against the registry, built apart from the running scene, and swapped in
// only when all of it is good. Nothing it does throws out of it.
//
// Sections: names and files · checks · composing · building · loading
#include "platform/engine/SceneLoader.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/engine/Animator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Resources.h"
#include "platform/engine/UI.h"
#include "platform/engine/World.h"

// Parts are joined from the widest to the narrowest, as in "Menu.json: Root/Title: rect.pos:
// cannot take 3". Empty parts are skipped, so a fault known only by file and reason leaves no
// stray colons.
std::string SceneFault::Text() const {
    std::string out;
    for (const std::string* part : {&file, &path, &field, &what}) {
        if (part->empty()) continue;
        if (!out.empty()) out += ": ";
        out += *part;
    }
    return out;
}

// ---- names and files ----------------------------------------------------------------
bool IsSceneName(const std::string& name) {
    // A name is joined straight into a file path, so the test is strict. `segmentEmpty` starts
    // true and is set again at each '/', which refuses "/a", "a//b" and "a/" alike. A dot is not
    // accepted either, so ".." cannot be spelled.
    if (name.empty()) return false;
    bool segmentEmpty = true;
    for (char c : name) {
        if (c == '/') {
            if (segmentEmpty) return false;
            segmentEmpty = true;
            continue;
        }
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
        segmentEmpty = false;
    }
    return !segmentEmpty;
}

namespace {
bool ReadWhole(const std::string& path, std::string& text) {
    // Opening at the end makes tellg give the size, and binary mode keeps that size equal to the
    // bytes read. An empty file reads well and gives an empty text.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    auto size = in.tellg();
    // tellg gives -1 when it fails; without this test the cast to size_t would ask for an enormous
    // string.
    if (size < 0) return false;
    text.resize(size_t(size));
    in.seekg(0);
    return bool(in.read(text.data(), size));
}

std::string FileName(const std::string& scene) { return scene + ".json"; }

// A value quoted in a message, cut short: a message names the value, it does not dump it.
std::string Quote(const Json& v) {
    // Text of up to 60 bytes stays whole; 61 bytes become the first 57 plus three dots, so the
    // result is at most 60.
    std::string s = v.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}
}  // namespace

// The name goes into the path as it is: callers run IsSceneName first. The first folder that has
// the file wins, so an extra folder can add scenes but not replace one in the build.
bool ReadSceneFile(const std::string& name, std::string& text) {
    if (ReadWhole(Resources::Root() + "/Scenes/" + name + ".json", text)) return true;
    // Extra scene folders (test fixtures, a maker's work in progress), after the build's own.
    if (const char* extra = std::getenv("VANTARO_SCENE_PATH")) {
        std::stringstream dirs(extra);
        std::string dir;
        // The variable is a list split at ':'. For "a::b" the middle entry is empty and is
        // skipped, as it would otherwise turn into a path from the file system's root.
        while (std::getline(dirs, dir, ':'))
            if (!dir.empty() && ReadWhole(dir + "/" + name + ".json", text)) return true;
    }
    return false;
}

bool ParseSceneText(const std::string& text, Json& out, std::string& error) {
    // The nesting is bounded before the parser sees the text, so no later walk of the tree
    // (checks, merging, building, freeing) can go deeper than the bound.
    if (!CheckJsonDepth(text, error)) return false;
    try {
        out = Json::parse(text);
    } catch (const Json::exception& e) {
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    // An array or a bare number is valid JSON too. Refusing it here lets later code call items()
    // and find() on the scene without asking what it is.
    if (!out.is_object()) {
        error = "a scene file is an object";
        return false;
    }
    return true;
}

// ---- checks -------------------------------------------------------------------------
namespace {
bool IsOneOf(const std::string& key, std::initializer_list<const char*> known) {
    for (const char* k : known)
        if (key == k) return true;
    return false;
}

struct Checker {
    // Refers to the caller's fault, which must outlive the checker. Checking stops at the first
    // failure, so that is the one reported.
    SceneFault& fault;

    // Returns false so that a check can report and leave in one statement. `file` is a scene name,
    // without ".json", which is added here; passing a finished file name would double it.
    bool Fail(const std::string& file, const std::string& path, const std::string& field, const std::string& what) {
        fault = {FileName(file), path, field, what};
        return false;
    }

    bool Rect(const Json& r, const std::string& file, const std::string& path) {
        if (!r.is_object()) return Fail(file, path, "rect", "not an object");
        for (auto& [k, v] : r.items()) {
            // The converted value is thrown away; only whether it converts matters. ReadRect later
            // runs the same conversions without looking at their results, so a key added there
            // needs its test here.
            Vector2 scratch;
            bool ok;
            if (k == "fill") ok = v.is_boolean();
            else if (IsOneOf(k, {"anchorMin", "anchorMax", "anchor", "pivot", "pos", "size"}))
                ok = Convert<Vector2>::FromJson(v, scratch);
            else if (k == "scale") ok = Convert<Vector2>::FromJson(v.is_number() ? Json::array({v, v}) : v, scratch);
            else return Fail(file, path, "rect." + k, "unknown rect key");
            if (!ok) return Fail(file, path, "rect." + k, "cannot take " + Quote(v));
        }
        return true;
    }

    bool Component(const Json& c, const std::string& file, const std::string& path) {
        if (!c.is_object()) return Fail(file, path, "components", "an entry is not an object");
        // The presence test has to come first: operator[] on a const Json must not be given a
        // missing key.
        if (!c.contains("type") || !c["type"].is_string())
            return Fail(file, path, "components", "an entry has no type");
        const std::string& type = c["type"].get_ref<const std::string&>();
        const TypeInfo* t = Registry::Get().Find(type);
        // A type can be registered and still have no factory; that counts as unknown here, since
        // BuildObject has to create the component.
        if (!t || !t->factory) return Fail(file, path, type, "unknown component type");
        for (auto& [k, v] : c.items()) {
            if (k == "type") continue;
            if (k == "enabled") {
                if (!v.is_boolean()) return Fail(file, path, type + ".enabled", "cannot take " + Quote(v));
            } else if (!t->FindField(k)) {
                // Only the field's name is checked at this point. Its value may refer to objects
                // that do not exist yet, so it is tried when BuildApart sets the fields.
                return Fail(file, path, type + "." + k, "unknown field");
            }
        }
        return true;
    }

    // One object as written, before anything is merged into it.
    bool Object(const Json& o, const std::string& file, const std::string& path) {
        // Looks at this object's own keys only. Children are checked one by one as Expand or Merge
        // reaches them, so each fault carries the child's own path.
        if (!o.is_object()) return Fail(file, path, "", "an object is not a JSON object");
        for (auto& [k, v] : o.items()) {
            bool ok = true;
            if (k == "name" || k == "use") ok = v.is_string();
            else if (k == "instance") {
                if (!v.is_string() || !IsSceneName(v.get_ref<const std::string&>()))
                    return Fail(file, path, k,
                                "not a scene name (segments of A-Z a-z 0-9 _ - joined by '/'): " + Quote(v));
            } else if (k == "active") ok = v.is_boolean();
            else if (k == "rect") {
                if (!Rect(v, file, path)) return false;
            } else if (k == "components") {
                if (!v.is_array()) return Fail(file, path, k, "not an array");
                for (auto& c : v)
                    if (!Component(c, file, path)) return false;
            } else if (k == "children") {
                ok = v.is_array();
            } else {
                return Fail(file, path, k, "unknown object key");
            }
            if (!ok) return Fail(file, path, k, "cannot take " + Quote(v));
        }
        // Each of the two supplies the base that the object's own keys are merged over, and Expand
        // takes a single base.
        if (o.contains("use") && o.contains("instance"))
            return Fail(file, path, "instance", "an object cannot also use a template");
        return true;
    }
};

// An object's path for messages; an unnamed instance shows as [Sub/Scene] until it is read.
std::string ChildPath(const std::string& parent, const Json& o, const char* fallback = "?") {
    // Must cope with objects that have not been checked yet: a name that is not a string is passed
    // over. Under "Canvas", an unnamed instance of "Game/Menu" gives "Canvas/[Game/Menu]", and one
    // with neither key gives "Canvas/?".
    std::string name = fallback;
    if (o.is_object()) {
        if (auto it = o.find("name"); it != o.end() && it->is_string()) name = it->get<std::string>();
        else if (auto in = o.find("instance"); in != o.end() && in->is_string())
            name = "[" + in->get<std::string>() + "]";
    }
    return parent.empty() ? name : parent + "/" + name;
}
}  // namespace

// ---- composing ----------------------------------------------------------------------
namespace {
// Works in two passes. Take first reads every file reached through instances and gathers the named
// items into one namespace; only then does Expand turn objects into plain trees. Expansion relies
// on the first pass being complete, because it looks files and templates up without reading
// anything. One Composer serves one scene.
class Composer {
public:
    Composer(ComposedScene& out, SceneFault& fault) : out_(out), check_{fault} {}

    bool Run(const std::string& name, const Json& scene) {
        // Everything below looks names up in what this call gathers, so it has to come first. It
        // also makes sure that `objects` is an array before the loop walks it.
        if (!Take(name, scene)) return false;
        // Every template is checked, used or not.
        for (auto& [tname, t] : templates_.items()) {
            // The copy is dropped, but Template keeps the result in its cache, so the objects
            // expanded afterwards reuse it.
            Json scratch;
            if (!Template(tname, scratch)) return false;
        }
        auto objects = scene.find("objects");
        if (objects == scene.end()) return true;
        for (auto& o : *objects) {
            Json e;
            if (!Expand(o, name, ChildPath("", o), 0, e)) return false;
            out_.objects.push_back(std::move(e));
        }
        return true;
    }

private:
    // Reads one file's sections into the scene's namespace and follows its instances.
    bool Take(const std::string& file, const Json& scene) {
        // Only the address is kept, so the parsed file must stay in place until composing ends.
        files_[file] = &scene;
        for (auto& [k, v] : scene.items()) {
            if (k == "objects") {
                if (!v.is_array()) return check_.Fail(file, "", k, "not an array");
            } else if (IsOneOf(k, {"templates", "materials", "clips", "controllers"})) {
                if (!v.is_object()) return check_.Fail(file, "", k, "not an object");
            } else {
                return check_.Fail(file, "", k, "unknown top-level key");
            }
        }
        // Names are joined before instances are followed, so an outer file's definitions are known
        // first and a clash is reported against the instanced file that brought the second one.
        if (!Join(file, scene, "templates", "template", templates_)) return false;
        if (!Join(file, scene, "materials", "material", out_.materials)) return false;
        if (!Join(file, scene, "clips", "clip", out_.clips)) return false;
        if (!Join(file, scene, "controllers", "controller", out_.controllers)) return false;
        // While its instances are followed the file stays on the stack, which therefore holds the
        // chain from the scene down to this file. The scene itself is at the bottom throughout, so
        // instancing it from anywhere counts as a cycle.
        stack_.push_back(file);
        if (auto t = scene.find("templates"); t != scene.end())
            for (auto& [tname, tj] : t->items())
                if (!FollowInstances(tj, file, "template " + tname)) return false;
        if (auto o = scene.find("objects"); o != scene.end())
            for (auto& oj : *o)
                if (!FollowInstances(oj, file, ChildPath("", oj))) return false;
        // Reached only on success. After a failure the whole composition is given up, so the entry
        // left behind does no harm.
        stack_.pop_back();
        return true;
    }

    // One namespace per scene: a name met again must mean the same.
    bool Join(const std::string& file, const Json& scene, const char* section, const char* kind, Json& into) {
        auto it = scene.find(section);
        if (it == scene.end()) return true;
        for (auto& [name, v] : it->items()) {
            std::string key = std::string(kind) + " " + name;
            auto known = into.find(name);
            // Two files may both define an item if the JSON is equal; the first copy is kept and
            // stays credited to its file.
            if (known == into.end()) {
                into[name] = v;
                // Two forms are kept on purpose: `fileOf` has the name with ".json" for messages,
                // while `sceneOf_` has the bare scene name that Expand and the checker take as
                // `file`.
                out_.fileOf[key] = FileName(file);
                sceneOf_[key] = file;
            } else if (*known != v) {
                return check_.Fail(file, "", std::string(section) + "." + name,
                                   std::string(kind) + " also defined differently in " + out_.fileOf[key]);
            }
        }
        return true;
    }

    // Walks raw JSON that is not checked yet, so anything of the wrong kind is passed over here
    // and left for Checker::Object to report during expansion.
    bool FollowInstances(const Json& o, const std::string& file, const std::string& path) {
        if (!o.is_object()) return true;  // the object check reports it
        if (auto in = o.find("instance"); in != o.end() && in->is_string()) {
            const std::string& sub = in->get_ref<const std::string&>();
            // A malformed name must not reach the file system; the object check refuses it later
            // with a fuller message.
            if (!IsSceneName(sub)) return true;
            // Has to come before the look in `files_`, where files on the stack are already
            // entered and a cycle would pass as read. If A instances B and B instances A, the
            // stack is [A, B] and the message reads "A -> B -> A".
            if (std::find(stack_.begin(), stack_.end(), sub) != stack_.end()) {
                std::string cycle;
                for (auto it = std::find(stack_.begin(), stack_.end(), sub); it != stack_.end(); ++it)
                    cycle += *it + " -> ";
                return check_.Fail(file, path, "instance", "instance cycle: " + cycle + sub);
            }
            // A file instanced several times is read and followed once.
            if (!files_.count(sub) && !Read(sub, file, path)) return false;
        }
        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (auto& c : *ch)
                if (!FollowInstances(c, file, ChildPath(path, c))) return false;
        return true;
    }

    bool Read(const std::string& sub, const std::string& file, const std::string& path) {
        std::string text, error;
        if (!ReadSceneFile(sub, text)) return check_.Fail(file, path, "instance", "no scene file " + FileName(sub));
        // The entry is made before parsing, and Take recurses into further reads while holding a
        // reference to it. Adding to the end of a deque leaves references to its elements valid; a
        // vector could move them and break the pointers in `files_`.
        auto& parsed = owned_.emplace_back();
        if (!ParseSceneText(text, parsed, error)) return check_.Fail(sub, "", "", error);
        auto objects = parsed.find("objects");
        // Instance takes objects[0] without a test and relies on this rule. The fault names the
        // instanced file, not the one that asked for it.
        if (objects == parsed.end() || !objects->is_array() || objects->size() != 1)
            return check_.Fail(sub, "", "objects", "an instanced scene holds exactly one root object");
        return Take(sub, parsed);
    }

    // A template or an instanced file's root, expanded once and copied where used.
    bool Template(const std::string& name, Json& out) {
        // The caller gets its own copy, so merging overrides into it leaves the cached template as
        // it was.
        if (auto done = templateCache_.find(name); done != templateCache_.end()) {
            out = done->second;
            return true;
        }
        auto t = templates_.find(name);
        if (t == templates_.end()) return false;  // the caller names it
        // A template is expanded under the file that defines it, whichever file uses it, so faults
        // inside it and its "$file" marks point to where it is written.
        const std::string& file = sceneOf_["template " + name];
        if (!Enter("template " + name, file, "template " + name)) return false;
        bool ok = Expand(*t, file, "template " + name, 0, out);
        // Runs whether or not the expansion worked, to pair with the Enter above; only a good
        // result goes into the cache.
        Leave();
        if (ok) templateCache_[name] = out;
        return ok;
    }

    bool Instance(const std::string& sub, Json& out) {
        if (auto done = instanceCache_.find(sub); done != instanceCache_.end()) {
            out = done->second;
            return true;
        }
        // The lookup finds the file because Take followed the instances in both templates and
        // objects before any expansion began.
        const Json& root = files_.at(sub)->at("objects")[0];
        if (!Enter("instance " + sub, sub, ChildPath("", root))) return false;
        bool ok = Expand(root, sub, ChildPath("", root), 0, out);
        Leave();
        if (ok) instanceCache_[sub] = out;
        return ok;
    }

    // Templates and instances being expanded: a template that reaches itself, or a chain
    // longer than the nesting bound, is refused.
    bool Enter(const std::string& what, const std::string& file, const std::string& path) {
        // If template A uses B and B uses A, the list is [template A, template B] when A comes
        // round again, and it is refused. The word in front keeps a template and an instance of
        // the same name apart.
        if (std::find(expanding_.begin(), expanding_.end(), what) != expanding_.end())
            return check_.Fail(file, path, "use", what + " uses itself");
        if (int(expanding_.size()) >= kMaxSceneDepth)
            return check_.Fail(file, path, "use", "templates nest deeper than " + std::to_string(kMaxSceneDepth));
        expanding_.push_back(what);
        return true;
    }
    void Leave() { expanding_.pop_back(); }

    static void MarkFile(Json& o, const std::string& file) {
        // Added after the object check, which would refuse "$file" as an unknown key. Expanded
        // trees are not checked again, so the mark can stay until building reads it for messages.
        o["$file"] = file;
        if (auto c = o.find("components"); c != o.end())
            for (auto& entry : *c) entry["$file"] = file;
    }

    // The check comes first, and the lines below lean on it: "use" and "instance" are strings and
    // not both present, and "children" is an array. `depth` counts levels within one template,
    // instance or scene object and starts again at 0 for each, so BuildObject must bound the
    // finished tree.
    bool Expand(const Json& o, const std::string& file, const std::string& path, int depth, Json& out) {
        if (depth > kMaxSceneDepth)
            return check_.Fail(file, path, "children", "nesting deeper than " + std::to_string(kMaxSceneDepth));
        if (!check_.Object(o, file, path)) return false;
        auto use = o.find("use");
        auto instance = o.find("instance");
        // With no base to merge over, the object is copied as it is. Children are left out of the
        // copy because each has to be expanded in its turn.
        if (use == o.end() && instance == o.end()) {
            out = Json::object();
            for (auto& [k, v] : o.items())
                if (k != "children") out[k] = v;
            MarkFile(out, FileName(file));
            if (auto ch = o.find("children"); ch != o.end()) {
                Json& kids = out["children"] = Json::array();
                for (auto& c : *ch) {
                    Json e;
                    if (!Expand(c, file, ChildPath(path, c), depth + 1, e)) return false;
                    kids.push_back(std::move(e));
                }
            }
            return true;
        }
        if (use != o.end()) {
            const std::string& name = use->get_ref<const std::string&>();
            // Tested here because Template gives no fault for a name it does not know.
            if (!templates_.contains(name)) return check_.Fail(file, path, "use", "unknown template " + name);
            if (!Template(name, out)) return false;
        } else if (!Instance(instance->get_ref<const std::string&>(), out)) {
            return false;
        }
        // `out` now holds a private copy of the base, and the object's own keys, including any
        // children, are laid over it.
        return Merge(out, o, file, path, depth);
    }

    // Own keys win, components merge by type, children by name, rect keys one by one;
    // a child named in `over` that the base lacks is added.
    bool Merge(Json& base, const Json& over, const std::string& file, const std::string& path, int depth) {
        const std::string fileName = FileName(file);
        for (auto& [k, v] : over.items()) {
            // These have done their work in choosing the base and must not appear in the expanded
            // object.
            if (k == "use" || k == "instance") continue;
            if (k == "components" && base.contains("components")) {
                Json& mine = base["components"];
                for (auto& c : v) {
                    // The first entry of the same type is the one changed, so an override cannot
                    // add a second component of a type the base already has.
                    auto same = std::find_if(mine.begin(), mine.end(),
                                             [&](const Json& bc) { return bc.at("type") == c.at("type"); });
                    if (same == mine.end()) {
                        mine.push_back(c);
                        mine.back()["$file"] = fileName;
                    } else {
                        // Fields merge one at a time: {"type": "Button", "enabled": false}
                        // switches the base's button off and keeps its other fields. The mark then
                        // moves to the overriding file, which later messages about this entry will
                        // name.
                        for (auto& [ck, cv] : c.items()) (*same)[ck] = cv;
                        (*same)["$file"] = fileName;
                    }
                }
            } else if (k == "children" && base.contains("children")) {
                Json& mine = base["children"];
                for (auto& c : v) {
                    std::string childPath = ChildPath(path, c);
                    // Without a name there is nothing to match, so the child is added. An entry
                    // that is not an object goes the same way, and Expand reports it.
                    auto named = c.is_object() ? c.find("name") : c.end();
                    auto same =
                        named == c.end() ? mine.end() : std::find_if(mine.begin(), mine.end(), [&](const Json& bc) {
                            auto n = bc.find("name");
                            return n != bc.end() && *n == *named;
                        });
                    // The search sees children added earlier in this loop, so two new entries with
                    // the same name end up as one child, the second merged over the first.
                    if (same == mine.end()) {
                        Json e;
                        if (!Expand(c, file, childPath, depth + 1, e)) return false;
                        mine.push_back(std::move(e));
                        continue;
                    }
                    // An override does not pass through Expand, which would have checked it, so it
                    // is checked here before the recursion trusts its shape.
                    if (!check_.Object(c, file, childPath)) return false;
                    if (c.contains("use") || c.contains("instance"))
                        return check_.Fail(file, childPath, c.contains("use") ? "use" : "instance",
                                           "an override of an existing child cannot replace it");
                    if (!Merge(*same, c, file, childPath, depth + 1)) return false;
                }
            } else if (k == "children") {
                // The base has no children, so there is nothing to match by name and each entry is
                // expanded as new.
                Json& kids = base["children"] = Json::array();
                for (auto& c : v) {
                    Json e;
                    if (!Expand(c, file, ChildPath(path, c), depth + 1, e)) return false;
                    kids.push_back(std::move(e));
                }
            } else if (k == "rect" && base.contains("rect")) {
                // With a base of pos [1, 2] and size [3, 4], an override of pos [5, 6] gives pos
                // [5, 6] and still size [3, 4].
                for (auto& [rk, rv] : v.items()) base["rect"][rk] = rv;
            } else if (k == "components") {
                base[k] = v;
                for (auto& entry : base[k]) entry["$file"] = fileName;
            } else {
                // Takes keys that are replaced whole, such as "name" and "active", and a rect when
                // the base has none.
                base[k] = v;
            }
        }
        return true;
    }

    ComposedScene& out_;
    Checker check_;
    // Points to parsed files by scene name and owns none: the scene's own file belongs to the
    // caller, the instanced ones to `owned_`.
    std::map<std::string, const Json*> files_;
    std::map<std::string, std::string> sceneOf_;  // "template X" -> the scene file that defines it
    std::deque<Json> owned_;                      // instanced files, parsed once (a deque keeps them in place)
    // Files being followed in the reading pass, outermost first; `expanding_` plays the same part
    // for the expanding pass.
    std::vector<std::string> stack_;
    std::vector<std::string> expanding_;
    // Templates as written, not yet expanded; the expanded forms are in `templateCache_`.
    Json templates_ = Json::object();
    std::map<std::string, Json> templateCache_;
    std::map<std::string, Json> instanceCache_;
};
}  // namespace

// On failure `out` may be partly filled, so it is of use only when this returns true. What it
// holds are copies that do not depend on the composer.
bool ComposeScene(const std::string& name, const Json& scene, ComposedScene& out, SceneFault& fault) {
    Composer composer(out, fault);
    return composer.Run(name, scene);
}

// ---- building -----------------------------------------------------------------------
namespace {
// A component already made, with the entry whose fields it still needs. Neither pointer owns: the
// component belongs to the staged tree and the entry to the composed scene, so both must outlive
// the list.
struct PendingFields {
    Component* component;
    const Json* fields;
};

void ReadRect(const Json& j, RectTransform& r) {
    // Checked while composing: every key is known and every value converts.
    auto v2 = [&](const char* key, Vector2& out) {
        if (auto it = j.find(key); it != j.end()) Convert<Vector2>::FromJson(*it, out);
    };
    // Keys are applied from general to specific, so the order matters. `fill` comes first and
    // explicit keys then adjust it: fill with size [-20, 0] keeps the anchors at 0 and 1 but sets
    // sizeDelta to [-20, 0]. An override of "fill": false cancels a template's fill.
    if (auto fill = j.find("fill"); fill != j.end() && fill->get<bool>()) {
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
    }
    v2("anchorMin", r.anchorMin);
    v2("anchorMax", r.anchorMax);
    // A single point for both anchors. Being read after anchorMin and anchorMax, it wins when they
    // are given too.
    if (j.contains("anchor")) {
        v2("anchor", r.anchorMin);
        r.anchorMax = r.anchorMin;
    }
    v2("pivot", r.pivot);
    v2("pos", r.anchoredPosition);
    v2("size", r.sizeDelta);
    if (auto s = j.find("scale"); s != j.end()) {
        // One number stands for both axes: 2 becomes [2, 2].
        if (s->is_number()) Convert<Vector2>::FromJson(Json::array({*s, *s}), r.localScale);
        else Convert<Vector2>::FromJson(*s, r.localScale);
    }
}

// Makes the object (a detached root when parent is null) and its subtree; fields wait.
// Templates and instances each nest within the bound; the tree they make together must too.
bool BuildObject(const Json& j, GameObject* parent, std::unique_ptr<GameObject>* root,
                 std::vector<PendingFields>& pending, int depth, SceneFault& fault) {
    auto name = j.find("name");
    std::string n = name != j.end() ? name->get<std::string>() : "GameObject";
    // A child is made through its parent; a root is owned by `*root`. `root` is used only when
    // there is no parent, which is why the recursion can pass null for it.
    GameObject* o;
    if (parent) {
        o = parent->AddChild(n);
    } else {
        *root = std::make_unique<GameObject>(n);
        o = root->get();
    }
    if (auto a = j.find("active"); a != j.end()) o->SetActive(a->get<bool>());
    if (auto r = j.find("rect"); r != j.end()) ReadRect(*r, o->rect);
    if (auto cs = j.find("components"); cs != j.end())
        for (auto& cj : *cs) {
            Component* c = o->AddComponent(cj.at("type").get<std::string>());
            assert(c && "component types are checked while composing");
            if (auto e = cj.find("enabled"); e != cj.end()) c->setEnabled(e->get<bool>());
            // Keeps the address of the entry, so the composed tree must not change while the list
            // is in use.
            pending.push_back({c, &cj});
        }
    if (auto ch = j.find("children"); ch != j.end() && !ch->empty()) {
        // Roots come in at depth 1, so exactly kMaxSceneDepth levels of objects are allowed. An
        // empty children array at the last level passes, as it adds no level.
        if (depth >= kMaxSceneDepth) {
            fault = {j.at("$file").get<std::string>(), o->Path(), "children",
                     "objects nest deeper than " + std::to_string(kMaxSceneDepth)};
            return false;
        }
        for (auto& c : *ch)
            if (!BuildObject(c, o, nullptr, pending, depth + 1, fault)) return false;
    }
    return true;
}

// A click binding names its target by path or type: both must be there when the scene is.
std::string CheckBinding(const World& w, const Binding& b) {
    // "Menu/Panel:Button" splits at the first colon into the path "Menu/Panel" and the type
    // "Button". Without a colon the whole target is a type and the path stays empty.
    std::string path, typeName = b.target;
    if (auto colon = b.target.find(':'); colon != std::string::npos) {
        path = b.target.substr(0, colon);
        typeName = b.target.substr(colon + 1);
    }
    GameObject* o = path.empty() ? nullptr : w.Find(path);
    if (!path.empty() && !o) return "no object " + path;
    // GameObject is settled before the registry lookup, which is for component types, and takes
    // just the one operation.
    if (typeName == "GameObject") {
        if (b.operation != "SetActive" || b.args.size() != 1 || !b.args[0].is_boolean())
            return "GameObject has only SetActive(bool)";
        return "";
    }
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type) return "no component type " + typeName;
    const OpInfo* op = type->FindOp(b.operation);
    if (!op) return typeName + " has no operation " + b.operation;
    if (op->argKinds.size() != b.args.size())
        return typeName + "." + b.operation + " takes " + std::to_string(op->argKinds.size()) + " argument(s)";
    // Applies only when the target names an object; a target by type alone ends with the type, the
    // operation and the argument count checked.
    if (o && !o->GetComponent(typeName)) return path + " has no " + typeName;
    return "";
}
}  // namespace

// Composes, makes the assets, builds the tree, then sets fields and checks bindings. Each step
// needs the ones before it. On failure `staged` keeps whatever was made so far, and the caller
// discards it.
bool World::BuildApart(const std::string& name, const Json& scene, StagedScene& staged, SceneFault& fault) {
    assert(!staging_ && !building_ && "one scene is built at a time");
    ComposedScene composed;
    if (!ComposeScene(name, scene, composed, fault)) return false;
    // Finds the file through the same "kind name" key that Join wrote, so `kind` must be spelled
    // as it was there: "material", "clip" or "controller".
    auto fail = [&](const std::string& kind, const std::string& item, const std::string& field,
                    const std::string& what) {
        fault = {composed.fileOf[kind + " " + item], "", field, what};
        return false;
    };
    for (auto& [mname, mj] : composed.materials.items()) {
        if (!mj.is_object()) return fail("material", mname, "materials." + mname, "not an object");
        auto m = std::make_shared<Material>();
        m->name = mname;
        for (auto& [k, v] : mj.items()) {
            float f = 0;
            // Every key of a material must convert to a float, and each is stored under its own
            // name.
            if (!Convert<float>::FromJson(v, f))
                return fail("material", mname, "materials." + mname + "." + k, "cannot take " + Quote(v));
            m->floats[k] = f;
        }
        staged.materials[mname] = std::move(m);
    }
    // Clips by name, for the controllers that follow; this is why clips are read first.
    std::map<std::string, std::shared_ptr<AnimationClip>> clips;
    for (auto& [cname, cj] : composed.clips.items()) {
        auto clip = std::make_shared<AnimationClip>();
        std::string error;
        if (!ReadAnimationClip(cname, cj, *clip, error)) return fail("clip", cname, "clips." + cname, error);
        clips[cname] = clip;
        staged.clips.push_back(std::move(clip));
    }
    for (auto& [cname, cj] : composed.controllers.items()) {
        auto ctrl = std::make_shared<AnimatorController>();
        std::string error;
        auto findClip = [&](const std::string& clip) {
            auto it = clips.find(clip);
            // The scene's own clip wins over one of the same name from FindAnimationClip.
            return it != clips.end() ? it->second : FindAnimationClip(clip);
        };
        if (!ReadAnimatorController(cname, cj, findClip, *ctrl, error))
            return fail("controller", cname, "controllers." + cname, error);
        staged.controllers.push_back(std::move(ctrl));
    }

    // The tree is built with no lifecycle calls, and references resolve against it and the
    // objects kept across loads, never against the scene it replaces.
    struct Staging {
        World& w;
        Staging(World& world, StagedScene& s) : w(world) {
            w.building_ = true;
            w.staging_ = &s;
        }
        // Clearing the state in a destructor covers the early returns below and also exceptions,
        // which LoadSceneFromJson catches. State left set would trip the assert on the next load.
        ~Staging() {
            w.building_ = false;
            w.staging_ = nullptr;
        }
    } scope(*this, staged);
    std::vector<PendingFields> pending;
    for (auto& oj : composed.objects) {
        // The slot's address is used only during this call. Later growth may move the unique_ptr
        // but not the object it owns, so the component pointers in `pending` stay valid.
        staged.roots.emplace_back();
        if (!BuildObject(oj, nullptr, &staged.roots.back(), pending, 1, fault)) return false;
    }
    // Fields are set only after every root is built, so a field in the first root can refer to an
    // object in the last.
    for (auto& p : pending) {
        const TypeInfo* t = p.component->typeInfo();
        for (auto& [k, v] : p.fields->items()) {
            // These keys are not component fields: the type and enabled state were used when the
            // component was made, and "$file" is only for messages.
            if (k == "type" || k == "enabled" || k == "$file") continue;
            const FieldInfo* f = t->FindField(k);
            assert(f && "fields are checked while composing");
            if (f->set(p.component, v)) continue;
            // A string given to an object field is a reference that found nothing, which deserves
            // a clearer message than a failed conversion.
            std::string what =
                f->kind == "object" && v.is_string() ? "no object or component " + Quote(v) : "cannot take " + Quote(v);
            fault = {p.fields->at("$file").get<std::string>(), p.component->gameObject->Path(), t->name + "." + k,
                     what};
            return false;
        }
    }
    // A separate pass, since onClick is itself filled by the pass above. It must stay within the
    // staging scope so that paths are looked up in the scene being built.
    for (auto& p : pending) {
        auto* b = dynamic_cast<Button*>(p.component);
        if (!b) continue;
        for (size_t i = 0; i < b->onClick.size(); ++i)
            if (auto why = CheckBinding(*this, b->onClick[i]); !why.empty()) {
                fault = {p.fields->at("$file").get<std::string>(), b->gameObject->Path(),
                         "Button.onClick[" + std::to_string(i) + "]", why};
                return false;
            }
    }
    return true;
}

// ---- loading ------------------------------------------------------------------------
bool World::LoadScene(const std::string& name) {
    // During a frame or a dispatch the name is only noted, and a later request replaces an earlier
    // one. True then means the request was taken, not that the scene exists or is good.
    if (inFrame_ || dispatchDepth_ > 0) {
        pendingScene_ = name;
        return true;
    }
    auto fail = [&](const std::string& why) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded" + why);
        return false;
    };
    // Comes before any file is touched, because ReadSceneFile puts the name into a path unchecked.
    if (!IsSceneName(name)) return fail(": not a scene name");
    std::string text, error;
    if (!ReadSceneFile(name, text)) return fail(" because it has not been added to the build");
    Json scene;
    if (!ParseSceneText(text, scene, error)) return fail(": " + FileName(name) + ": " + error);
    return LoadSceneFromJson(name, scene);
}

bool World::LoadSceneFromJson(const std::string& name, const Json& scene) {
    // Declared outside the try so that it outlives it: after a failure, leaving this function
    // frees the half-built roots and assets.
    StagedScene staged;
    SceneFault fault;
    // Stays false if BuildApart throws, so an exception takes the same path as an ordinary fault.
    bool ok = false;
    // A last resort: whatever a conversion throws becomes a failed load, not the program's end.
    try {
        ok = BuildApart(name, scene, staged, fault);
    } catch (const std::exception& e) {
        fault = {FileName(name), "", "", std::string("unexpected error: ") + e.what()};
    } catch (...) {
        fault = {FileName(name), "", "", "unexpected error"};
    }
    if (!ok) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded: " + fault.Text());
        return false;
    }
    // The only step that touches the running scene, reached once everything has been built and
    // checked.
    SwapIn(name, staged);
    return true;
}
