#pragma once
// The application's place in the system: its folders, the device it runs on, the system's URL
// handler, and quitting.
#include <memory>
#include <string>
#include <string_view>

// The system side of Application: the device facts and the URL handler. The program installs
// the host of its platform at start-up; tests and the console install the fake.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;

    // Receives only addresses that passed Application's scheme check. This base has no
    // handler: it logs and opens nothing.
    virtual void OpenURL(const std::string& url);
    // Told when the game asks to quit; the frame loop itself reads Application::quitRequested.
    virtual void Quit() {}
    // Plays another edition at once where every edition is in the build; false where the
    // player gets it from the store instead (this base: a phone).
    virtual bool PlayEdition(const std::string& /*code*/) { return false; }

    const std::string& platform() const { return platform_; }
    const std::string& deviceModel() const { return deviceModel_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    void SetPlatform(std::string name) { platform_ = std::move(name); }
    void SetDeviceModel(std::string text) { deviceModel_ = std::move(text); }
    void SetScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }

private:
    std::string platform_ = "LinuxPlayer";
    std::string deviceModel_ = "PC";
    int screenWidth_ = 540;  // the portrait window's default size
    int screenHeight_ = 960;
};

// The desktop: the machine's product name as the device model, xdg-open as the URL handler.
class SystemApplicationHost : public ApplicationHost {
public:
    SystemApplicationHost();
    // Starts xdg-open with the address as its single argument, without a shell and without
    // waiting for it.
    void OpenURL(const std::string& url) override;
    // Every edition is in a desktop build: the code is kept and the frame loop ends, and the
    // program starts again with that edition.
    bool PlayEdition(const std::string& code) override;
    const std::string& editionToPlay() const { return editionToPlay_; }

private:
    std::string editionToPlay_;
};

class Application {
public:
    // Sets the folders at start-up (trailing separators dropped) and creates the data folder.
    static void Configure(std::string persistentDataPath, std::string streamingAssetsPath);
    static const std::string& persistentDataPath();   // writable: preferences, tool output
    static const std::string& streamingAssetsPath();  // read-only content packages

    static const std::string& platform();  // "LinuxPlayer", "Android", "IPhonePlayer", ...
    static const std::string& deviceModel();
    static int screenWidth();
    static int screenHeight();

    // Opens http, https and market addresses (scheme in any case) with the system's handler;
    // anything else is logged as a warning and ignored.
    static void OpenURL(const std::string& url);
    static bool IsOpenableURL(std::string_view url);
    // Plays edition `code` at once when the platform holds every edition; false otherwise.
    static bool PlayEdition(const std::string& code);

    // Asks the frame loop to end after the current frame.
    static void Quit();
    static bool quitRequested();

    // Null puts back the handler-less default host.
    static void SetHost(std::unique_ptr<ApplicationHost> host);
    static ApplicationHost& host();
    // The default host, no folders, no quit request.
    static void Reset();
};
