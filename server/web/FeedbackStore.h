#pragma once
// The players' question feedback, kept in SQLite in the services' data folder: one table per form,
// a column per field, every value bound as a parameter.
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace services {

// One of the game's two forms: its name in the export and its fields in the order the game sends.
struct FeedbackForm {
    const char* name;
    const char* path;
    std::vector<const char*> fields;
};

// The complaint about a question and the suggestion of a new one.
const std::vector<FeedbackForm>& FeedbackForms();

class FeedbackStore {
public:
    // Opens (and creates) feedback.db in dataDir; null with a reason when it cannot.
    static std::unique_ptr<FeedbackStore> Open(const std::string& dataDir, std::string& error);
    ~FeedbackStore();
    FeedbackStore(const FeedbackStore&) = delete;
    FeedbackStore& operator=(const FeedbackStore&) = delete;

    // Stores one post of the form, values in the form's field order; false with a reason when
    // nothing was stored.
    bool Store(const FeedbackForm& form, const std::vector<std::string>& values, int64_t receivedUnixSeconds,
               std::string& error);
    // Every stored post, form by form and oldest first, one JSON object a line.
    bool Export(std::ostream& out, std::string& error);

private:
    explicit FeedbackStore(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    std::mutex mutex_;  // handler threads share the one connection
};

}  // namespace services
