/*
 * Gives Application ownership of a new fake host while the caller keeps a plain reference to it.
 */
#include "platform/headless/ApplicationFake.h"

#include <memory>
#include <utility>

ApplicationFake& ApplicationFake::Install() {
    auto fake = std::make_unique<ApplicationFake>();
    ApplicationFake& ref = *fake;
    Application::SetHost(std::move(fake));
    return ref;
}

// Reading empties the list.
std::vector<std::string> ApplicationFake::Opened() { return std::exchange(opened_, {}); }
