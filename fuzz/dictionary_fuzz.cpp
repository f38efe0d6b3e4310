// The dictionary reader on any text: the edition's dictionary file is replaced by the input
// and loaded, and every text and list of it is read back.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "menu/Localisation.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Resources.h"
#include "platform/engine/World.h"
#include "platform/prefs/Prefs.h"

namespace fs = std::filesystem;

namespace {
struct Fixture {
    fs::path root = fs::temp_directory_path() / ("vantaro-fuzz-dictionary-" + std::to_string(::getpid()));
    std::unique_ptr<World> world;
    Localisation* localisation = nullptr;

    Fixture() {
        Debug::SetEcho(false);
        fs::create_directories(root / "Localisation");
        Resources::SetRoot(root.string());
        Prefs::OpenInMemory();
        WorldOptions o;
        o.seed = 7;
        world = std::make_unique<World>(o);
        localisation = world->CreateObject("Localisation")->AddComponent<Localisation>();
    }
    ~Fixture() {
        world.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    {
        std::ofstream out(f.root / "Localisation" / "DictionaryEN.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        FUZZ_CHECK(out.good());
    }
    Resources::SetRoot(f.root.string());  // forgets the text read before
    f.localisation->LoadLang("EN");
    for (const std::string& key : LocaliseJSON::Keys()) (void)f.localisation->GetLocalisedValue(key);
    (void)f.localisation->GetQuote();
    (void)f.localisation->GetCallText();
    return 0;
}
