/*
 * Shows reminders as desktop notifications through libnotify and reports back when the player
 * opens or closes one. The factory at the end returns a notifier only after a notification service
 * has answered. Show stores the notification under the caller's id, with a tag that leads the
 * signal callbacks back to that id and its owner. Those callbacks are dispatched by the GLib main
 * context, so opens and closes are noticed only while Pump is called regularly.
 */
#include <cstdlib>
#include <filesystem>
#include <map>

#include <libnotify/notify.h>

#include "platform/push/PushNotifier.h"

namespace {
constexpr const char* kAppName = "Vantaro";

// A session bus is named in the environment or sits at the runtime folder's usual place;
// without one, asking for the notification service would only wait for a bus that never comes.
bool SessionBusNamed() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The error_code overload reports a folder that cannot be examined as a missing bus instead of
    // throwing.
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

class DesktopNotifier : public PushNotifier {
public:
    ~DesktopNotifier() override {
        for (auto& [id, shown] : shown_) {
            // Disconnecting comes before the tag is deleted: if another reference keeps the
            // notification alive, its "closed" signal must not arrive with a dangling tag.
            g_signal_handlers_disconnect_by_data(shown.notification, shown.tag);
            g_object_unref(shown.notification);
            delete shown.tag;
        }
        notify_uninit();
    }

    bool Show(const std::string& id, const std::string& text) override {
        NotifyNotification* n = notify_notification_new(kAppName, text.c_str(), nullptr);
        if (!n) return false;
        // The action and the "closed" signal share this one tag, so libnotify gets no free
        // function for it; Forget, the destructor or the failure path below deletes it.
        auto* tag = new Tag{this, id};
        // The default action is the notification itself: clicking it opens it.
        notify_notification_add_action(n, "default", "Open", &DesktopNotifier::OnAction, tag, nullptr);
        g_signal_connect(n, "closed", G_CALLBACK(&DesktopNotifier::OnClosed), tag);
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            if (error) g_error_free(error);
            g_signal_handlers_disconnect_by_data(n, tag);
            g_object_unref(n);
            delete tag;
            return false;
        }
        shown_[id] = {n, tag};
        return true;
    }

    void Close(const std::string& id) override {
        auto it = shown_.find(id);
        if (it == shown_.end()) return;
        GError* error = nullptr;
        // A notification the desktop has already dropped cannot be closed again; that is no fault.
        notify_notification_close(it->second.notification, &error);
        if (error) g_error_free(error);
        Forget(id);
    }

    void Pump() override {
        // FALSE means do not block: the loop handles the events already waiting and returns when
        // none is left, so a frame is not held up.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

private:
    struct Tag {
        DesktopNotifier* owner;
        std::string id;
    };
    struct Shown {
        NotifyNotification* notification;
        Tag* tag;
    };

    void Forget(const std::string& id) {
        auto it = shown_.find(id);
        if (it == shown_.end()) return;
        g_signal_handlers_disconnect_by_data(it->second.notification, it->second.tag);
        g_object_unref(it->second.notification);
        delete it->second.tag;
        shown_.erase(it);
    }

    static void OnAction(NotifyNotification*, char* action, gpointer data) {
        auto* tag = static_cast<Tag*>(data);
        // Id and owner are copied before the handler runs, because a handler that calls Close
        // deletes the tag.
        std::string id = tag->id;
        DesktopNotifier* owner = tag->owner;
        std::optional<std::string> pressed;
        // A click on the notification itself reaches the handler as no action; other action names
        // are passed on.
        if (action && std::string(action) != "default") pressed = action;
        if (owner->onOpened) owner->onOpened(id, pressed);
    }

    static void OnClosed(NotifyNotification*, gpointer data) {
        auto* tag = static_cast<Tag*>(data);
        std::string id = tag->id;
        DesktopNotifier* owner = tag->owner;
        if (owner->onClosed) owner->onClosed(id);
        // If the handler has already closed this id, Forget finds no entry and returns.
        owner->Forget(id);
    }

    std::map<std::string, Shown> shown_;
};
}  // namespace

std::unique_ptr<PushNotifier> CreateDesktopNotifier(std::string& why) {
    if (!SessionBusNamed()) {
        why = "no session bus";
        return nullptr;
    }
    if (!notify_init(kAppName)) {
        why = "libnotify cannot start";
        return nullptr;
    }
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *spec = nullptr;
    // Only the fact of an answer matters here; the four strings are allocated for the caller and
    // freed unread.
    if (!notify_get_server_info(&name, &vendor, &version, &spec)) {
        notify_uninit();
        why = "no notification service answers on the session bus";
        return nullptr;
    }
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(spec);
    return std::make_unique<DesktopNotifier>();
}
