/*
 * Holds the journal all probes share, and registers Probe's fields and operations under the names
 * by which scenes and tests reach them; updates and kept stay unregistered.
 */
#include "support/Probe.h"

#include "platform/engine/Registry.h"

std::vector<std::string>& Probe::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

VANTARO_COMPONENT(Probe) {
    t.Field("counter", &Probe::counter);
    t.Field("speed", &Probe::speed);
    t.Field("label", &Probe::label);
    t.Field("target", &Probe::target);
    t.Field("other", &Probe::other);
    t.Field("others", &Probe::others);
    t.Op("Ping", &Probe::Ping);
    t.Op("Add", &Probe::Add);
    t.Op("Describe", &Probe::Describe);
    t.StaticOp("Twice", &Probe::Twice);
}
