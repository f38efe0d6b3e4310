// The settings reader on any text: as a file's text, merged over itself, and as the value of
// every environment variable it knows. Nothing it refuses changes the settings.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/engine/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Settings s;
    FUZZ_CHECK(s.OverlayText(R"({"fillRate": 1, "ids": {"EN": "a"}})", "shipped"));
    if (!s.OverlayText(text, "config")) {
        FUZZ_CHECK(s.GetJson("fillRate") == 1);
        return 0;
    }
    FUZZ_CHECK(s.OverlayText(text, "config again"));  // an object merged over an equal one
    s.OverlayEnvironment([&](const char*) { return text.c_str(); });
    for (const char* key : {"fillRate", "ids", "serverBaseUrl"}) {
        (void)s.Get(key, "none");
        (void)Settings::EnvironmentName(key);
    }
    return 0;
}
