/*
 * Stores the registered types and answers lookups by name or C++ type, following base types by
 * name.
 */
#include "platform/engine/Registry.h"

#include "platform/engine/Debug.h"

Registry& Registry::Get() {
    // Built on first use, so registrars that run during static initialisation find it ready.
    static Registry registry;
    return registry;
}

TypeInfo& Registry::Add(TypeInfo info) {
    for (auto& t : types_)
        if (t->name == info.name) return *t;  // registered once; a second call is a no-op
    // Held by pointer, so a TypeInfo keeps its address when the list grows.
    types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
    return *types_.back();
}

const TypeInfo* Registry::Find(std::string_view name) const {
    for (auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* Registry::Find(const std::type_info& type) const {
    // Matches the exact class, not its bases.
    for (auto& t : types_)
        if (t->cppType && *t->cppType == type) return t.get();
    return nullptr;
}

std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) out.push_back(t.get());
    return out;
}

// Looked up at each call, so a derived type may be registered before its base.
const TypeInfo* TypeInfo::base() const { return baseName.empty() ? nullptr : Registry::Get().Find(baseName); }

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    // Starts at the derived type, whose field hides a base field of the same name.
    for (const TypeInfo* t = this; t; t = t->base())
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view op) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (auto& o : t->ops)
            if (o.name == op) return &o;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base())
        if (t == other) return true;
    return false;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    // The pointers refer into the fields vectors and stay valid until more fields are added.
    if (auto* b = base()) out = b->AllFields();
    for (auto& f : fields) out.push_back(&f);
    return out;
}
