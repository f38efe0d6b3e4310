#pragma once
// Where a due reminder is shown: the desktop's notification service, reached through libnotify.
#include <functional>
#include <memory>
#include <optional>
#include <string>

class PushNotifier {
public:
    // Called from Pump, on the thread that pumps: the notification the player opened (the
    // pressed action, none for the notification itself), or one the desktop closed.
    using OpenedHandler = std::function<void(const std::string& id, const std::optional<std::string>& action)>;
    using ClosedHandler = std::function<void(const std::string& id)>;

    virtual ~PushNotifier() = default;
    // False when the desktop did not take it.
    virtual bool Show(const std::string& id, const std::string& text) = 0;
    virtual void Close(const std::string& id) = 0;
    // Runs the desktop's pending events (opened and closed notifications).
    virtual void Pump() = 0;

    OpenedHandler onOpened;
    ClosedHandler onClosed;
};

// The desktop's notifier, or null (with the reason) when no notification service answers on
// the session bus.
std::unique_ptr<PushNotifier> CreateDesktopNotifier(std::string& why);
