#pragma once
// The plain preference store as the game calls it. Reads come from memory; every write goes
// to the file at once as its own commit; Save makes the writes so far safe against a power
// cut too. Entries hold an int or a string; reading the other type gives the default.
#include <string>

class PlayerPrefs {
public:
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    // False when the store could not make the writes durable (logged).
    static bool Save();
};
