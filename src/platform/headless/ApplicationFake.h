#pragma once
// The application host of tests and the console: settable device facts, and a record of the
// addresses opened and of a quit request instead of acting on them.
#include <string>
#include <vector>

#include "platform/engine/Application.h"

class ApplicationFake : public ApplicationHost {
public:
    // Makes a new fake the application host and returns it.
    static ApplicationFake& Install();

    void OpenURL(const std::string& url) override { opened_.push_back(url); }
    void Quit() override { quitCalled_ = true; }
    // A phone by default; with `editionsInBuild` the desktop, which plays another edition at once.
    bool PlayEdition(const std::string& code) override {
        if (editionsInBuild) played_.push_back(code);
        return editionsInBuild;
    }
    bool editionsInBuild = false;
    const std::vector<std::string>& editionsPlayed() const { return played_; }

    // The addresses opened since the last call, oldest first.
    std::vector<std::string> Opened();
    bool quitCalled() const { return quitCalled_; }

private:
    std::vector<std::string> opened_;
    std::vector<std::string> played_;
    bool quitCalled_ = false;
};
