/*
 * Adds the service fakes' commands and two file-reading fixtures to the console. Each fixture
 * checks its argument count, reads the file whole and in binary, and passes the text on, turning a
 * refusal into a failed reply. The questions fixture changes the live bank and so needs one to
 * exist, while the resource fixture stores its text under a path and needs no scene object.
 */
#include "app/ConsoleBindings.h"

#include <fstream>
#include <sstream>

#include "platform/ads/AdsFakeConsole.h"
#include "platform/engine/Resources.h"
#include "platform/gameservices/GameServicesFakeConsole.h"
#include "platform/headless/ConsoleExtensions.h"
#include "platform/push/PushFakeConsole.h"
#include "platform/tts/TtsFakeConsole.h"
#include "quiz/QuestionsHolder.h"

namespace {
// `fixture questions <file>`: the file becomes the bank's database, through the same checks
// as a package's text.
ConsoleReply QuestionsFixture(const std::vector<std::string>& args) {
    if (args.size() != 1) return ConsoleReply::Fail("fixture questions <file>");
    auto* bank = QuestionsHolder::_instance;
    if (!bank) return ConsoleReply::Fail("no question bank in the scene");
    std::ifstream file(args[0], std::ios::binary);
    if (!file) return ConsoleReply::Fail("cannot read " + args[0]);
    std::stringstream text;
    // Inserting nothing marks `text` as failed, not `file`, so an empty file goes on to the bank
    // as empty text.
    text << file.rdbuf();
    if (file.bad()) return ConsoleReply::Fail("cannot read " + args[0]);
    std::string error;
    if (!bank->LoadDatabaseText(text.str(), args[0], &error)) return ConsoleReply::Fail(error);
    // The reply carries the bank's question count after the load, so a script can check how many
    // were taken.
    return ConsoleReply::Ok(static_cast<int>(bank->questions.questions.size()));
}

// `fixture resource <path> <file>`: the file stands in for a build text resource, such as the
// tools' "Databases/databasePL".
ConsoleReply ResourceFixture(const std::vector<std::string>& args) {
    if (args.size() != 2) return ConsoleReply::Fail("fixture resource <path> <file>");
    std::ifstream file(args[1], std::ios::binary);
    if (!file) return ConsoleReply::Fail("cannot read " + args[1]);
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) return ConsoleReply::Fail("cannot read " + args[1]);
    // The path is judged here, after the file has been read, so an unreadable file is reported
    // before a bad path.
    if (!Resources::PutText(args[0], text.str())) return ConsoleReply::Fail("not a resource path: " + args[0]);
    return ConsoleReply::Ok(true);
}
}  // namespace

void AddConsoleBindings() {
    AddAdsFakeConsole();
    AddGameServicesFakeConsole();
    AddPushFakeConsole();
    AddTtsFakeConsole();
    ConsoleExtensions::AddFixture("questions", "fixture questions <file>: the file becomes the question database",
                                  QuestionsFixture);
    ConsoleExtensions::AddFixture("resource", "fixture resource <path> <file>: the file stands in for a text resource",
                                  ResourceFixture);
}
