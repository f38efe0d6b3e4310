/*
 * Checks how the default content folders are found: by a search that ends at the build tree, or
 * from two environment variables that win over it. The fixture clears both variables around each
 * test, so a value set in the shell does not decide the result.
 */
#include "platform/engine/EnginePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Clears an override variable for the test and puts back what was there.
class ScopedUnset {
public:
    explicit ScopedUnset(const char* name) : name_(name) {
        // Copied into a string, because the pointer from getenv may not outlive the change to the
        // variable.
        if (const char* v = std::getenv(name)) saved_ = v;
        ::unsetenv(name);
    }
    ~ScopedUnset() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

class EnginePathsTest : public ::testing::Test {
    ScopedUnset resources_{"VANTARO_RESOURCES"};
    ScopedUnset streaming_{"VANTARO_STREAMING_ASSETS"};
};

TEST_F(EnginePathsTest, FindsTheBuildTreeAboveTheTestProgram) {
    EXPECT_TRUE(fs::equivalent(EnginePaths::DefaultResourceRoot(), VANTARO_BUILD_DIR "/Resources"));
    EXPECT_TRUE(fs::equivalent(EnginePaths::DefaultStreamingAssets(), VANTARO_BUILD_DIR "/StreamingAssets"));
}

TEST_F(EnginePathsTest, EnvironmentOverridesTheSearch) {
    ::setenv("VANTARO_RESOURCES", "/srv/game/res", 1);
    ::setenv("VANTARO_STREAMING_ASSETS", "/srv/game/streaming", 1);
    EXPECT_EQ(EnginePaths::DefaultResourceRoot(), "/srv/game/res");
    EXPECT_EQ(EnginePaths::DefaultStreamingAssets(), "/srv/game/streaming");
}

}  // namespace
