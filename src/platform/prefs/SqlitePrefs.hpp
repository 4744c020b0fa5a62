#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/prefs/Prefs.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace bw {

// The device store in one SQLite file (WAL). Every write is one transaction with bound parameters only,
// so no key or value can change the statement; keys and values are blobs and may hold any byte.
// Reads are served from a copy in memory that every write keeps current.
class SqlitePrefs final : public Prefs {
public:
    // nullptr (with a log line) when the file cannot be opened or is not a store.
    static std::unique_ptr<SqlitePrefs> open(const std::filesystem::path& file);
    // For looking only: creates, converts and leaves behind nothing; every write fails with a log line.
    static std::unique_ptr<SqlitePrefs> openReadOnly(const std::filesystem::path& file);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    void SetInt(std::string_view key, int32_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override;
    void SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) override;

    const std::filesystem::path& file() const { return file_; }

private:
    SqlitePrefs(sqlite3* db, std::filesystem::path file);
    bool prepare();
    bool load();
    bool exec(const char* sql);
    bool bindAndStep(std::string_view key, const PrefsValue& value);
    void write(std::string_view key, PrefsValue value);
    void fail(std::string_view what) const;

    sqlite3* db_;
    std::filesystem::path file_;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    MemoryPrefs cache_;
};

}  // namespace bw
