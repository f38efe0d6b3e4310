#pragma once
// Where a program finds the build's resource tree and streaming-assets folder.
#include <string>

class EnginePaths {
public:
    // Folder of the running executable (the working folder when that cannot be read).
    static std::string ExecutableDir();

    // $VANTARO_RESOURCES, else the "Resources" folder beside the executable or a few
    // folders above it (the tests run one level down in the build tree).
    static std::string DefaultResourceRoot();

    // $VANTARO_STREAMING_ASSETS, else "StreamingAssets", found the same way.
    static std::string DefaultStreamingAssets();
};
