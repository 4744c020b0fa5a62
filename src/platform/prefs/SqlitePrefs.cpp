/*
 * Keeps typed preferences in an SQLite table and mirrors them in cache_, which answers the reads.
 * Opening a store runs in a fixed order: connect, set up the table, prepare the two write
 * statements, then load all rows into the cache; the read-only path only connects and loads. A
 * single write goes to the table first and to the cache second, and a batch does the same inside
 * one explicit transaction. The free functions at the end turn a folder and a profile name into a
 * file path and choose which kind of store to return.
 */
#include "platform/prefs/SqlitePrefs.hpp"

#include <cctype>
#include <cmath>
#include <limits>
#include <system_error>

#include <sqlite3.h>

#include "platform/engine/Log.hpp"

namespace bw {

namespace {

// These numbers are stored in the kind column and must equal the positions of the types in
// PrefsValue, because bindAndStep writes value.index() while load compares against these names.
// Reordering either one would make existing rows load as another type or be skipped.
enum Kind : int { KindInt = 0, KindFloat = 1, KindString = 2 };

// A blob bound with a null pointer would be stored as NULL; an empty key or value must stay an empty blob.
int bindBytes(sqlite3_stmt* st, int index, std::string_view bytes) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's bytes need not outlive this
    // call.
    return sqlite3_bind_blob64(st, index, bytes.data() ? bytes.data() : "", bytes.size(), SQLITE_TRANSIENT);
}

std::string columnBytes(sqlite3_stmt* st, int col) {
    // The pointer is fetched before the length, the order SQLite advises, since fetching can
    // convert the cell and so change its size. A zero-length blob comes back as a null pointer,
    // which the test below turns into an empty string.
    const void* p = sqlite3_column_blob(st, col);
    int n = sqlite3_column_bytes(st, col);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// The profile becomes part of a file name, so separators and a leading dot are refused: "save.1"
// passes, "a/b" fails at the slash and ".." fails at its first character. Exactly 128 characters
// is still allowed.
bool validProfile(std::string_view profile) {
    if (profile.empty() || profile.size() > 128 || profile.front() == '.') return false;
    for (char c : profile) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

SqlitePrefs::SqlitePrefs(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}

SqlitePrefs::~SqlitePrefs() {
    // Statements go before the connection, because sqlite3_close refuses to close while any are
    // left. Finalizing a null pointer does nothing, which covers an object whose prepare never ran
    // or stopped halfway.
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_close(db_);
}

std::unique_ptr<SqlitePrefs> SqlitePrefs::openReadOnly(const std::filesystem::path& file) {
    // A read-only connection still leaves -wal/-shm files beside a store in WAL mode. Without a -wal file
    // (no game has the store open, nothing is waiting to be copied in) the file is opened as immutable,
    // which creates nothing; with one, its content must be read, and the files are there already.
    std::string uri = "file:";
    // Bytes outside the plain set are percent-encoded, so a space becomes %20 and a '?' in a
    // folder name cannot start the query part. The loop variable is unsigned because std::isalnum
    // is undefined for negative values.
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_')
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    std::error_code ec;
    auto wal = file;
    // += appends to the name itself, giving "x.prefs.sqlite-wal", where /= would add a path
    // component. The error_code overload of exists does not throw; on an error it returns false,
    // which selects the immutable form.
    wal += "-wal";
    uri += std::filesystem::exists(wal, ec) ? "?mode=ro" : "?mode=ro&immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // SQLite usually hands back a connection even when opening fails, and it holds the error text,
    // so it is read first and then closed. The handle is null only when there was no memory for
    // it.
    if (rc != SQLITE_OK) {
        Log::Error("Device store '{}' could not be opened: {}", file.string(), db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // From here the object owns the connection, so a failed load closes it through the destructor.
    std::unique_ptr<SqlitePrefs> p(new SqlitePrefs(db, file));
    if (!p->load()) return nullptr;
    return p;
}

std::unique_ptr<SqlitePrefs> SqlitePrefs::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("Device store '{}' could not be opened: {}", file.string(), db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqlitePrefs> p(new SqlitePrefs(db, file));
    sqlite3_busy_timeout(db, 2000);
    // WAL keeps the last committed state readable after a crash mid-write; NORMAL sync is safe in WAL mode
    // (a process crash loses nothing committed), and Save() checkpoints for power loss.
    if (!p->exec("PRAGMA journal_mode=WAL") || !p->exec("PRAGMA synchronous=NORMAL") ||
        !p->exec("CREATE TABLE IF NOT EXISTS prefs (key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)"
                 " WITHOUT ROWID") ||
        !p->prepare() || !p->load())
        return nullptr;
    return p;
}

// sqlite3_errmsg describes the connection's recent failure, so call this before running any other
// statement.
void SqlitePrefs::fail(std::string_view what) const {
    Log::Error("Device store '{}': {} failed: {}", file_.string(), what, sqlite3_errmsg(db_));
}

bool SqlitePrefs::exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        Log::Error("Device store '{}': '{}' failed: {}", file_.string(), sql, err ? err : sqlite3_errstr(rc));
        // The message was allocated by SQLite and has to be released with its own function; a null
        // pointer is accepted.
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Both statements are compiled once and reused for each write. If the second fails, the first is
// already held in upsert_ and is released by the destructor.
bool SqlitePrefs::prepare() {
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1, &upsert_,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &delete_, nullptr) != SQLITE_OK) {
        fail("preparing statements");
        return false;
    }
    return true;
}

// Fills the cache from the table. A row whose kind and storage type don't fit together is counted
// and skipped, so one bad row doesn't cost the rest; a failing query, such as on a file without
// the table, fails the whole load.
bool SqlitePrefs::load() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        fail("reading");
        return false;
    }
    int rc;
    size_t skipped = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string key = columnBytes(st, 0);
        int kind = sqlite3_column_int(st, 1);
        int type = sqlite3_column_type(st, 2);
        if (kind == KindInt && type == SQLITE_INTEGER) {
            // Read as 64 bits so the range can be tested before narrowing: 3000000000 exceeds
            // 2147483647 and is skipped instead of turning into a negative number.
            sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                ++skipped;
                continue;
            }
            cache_.put(key, static_cast<int32_t>(v));
        } else if (kind == KindFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            // An integer cell is converted by SQLite, so a stored 3 loads as 3.0f.
            cache_.put(key, static_cast<float>(sqlite3_column_double(st, 2)));
        } else if (kind == KindFloat && type == SQLITE_NULL) {
            cache_.put(key, std::numeric_limits<float>::quiet_NaN());  // SQLite stores NaN as NULL
        } else if (kind == KindString && (type == SQLITE_BLOB || type == SQLITE_TEXT)) {
            cache_.put(key, columnBytes(st, 2));
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(st);
    // The loop ends on any result other than a row, and only SQLITE_DONE means the table was read
    // to its end. After anything else the cache may be partial, and both open functions discard
    // the object.
    if (rc != SQLITE_DONE) {
        fail("reading");
        return false;
    }
    if (skipped) Log::Warning("Device store '{}': {} unreadable entries ignored", file_.string(), skipped);
    return true;
}

// Runs the upsert once for one entry and leaves logging to the caller. It opens no transaction
// itself, so it commits alone when called from write and joins the batch when called from
// SetStrings.
bool SqlitePrefs::bindAndStep(std::string_view key, const PrefsValue& value) {
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    // Each step runs only if the one before returned SQLITE_OK. A failed bind therefore skips the
    // step call and its code reaches the return, where anything but SQLITE_DONE counts as failure.
    int rc = bindBytes(upsert_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, static_cast<int>(value.index()));
    if (rc == SQLITE_OK) {
        if (auto* i = std::get_if<int32_t>(&value))
            rc = sqlite3_bind_int64(upsert_, 3, *i);
        else if (auto* f = std::get_if<float>(&value))
            rc = sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
        else
            rc = bindBytes(upsert_, 3, std::get<std::string>(value));
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);  // drop the copy of a large value now rather than at the next write
    return rc == SQLITE_DONE;
}

void SqlitePrefs::write(std::string_view key, PrefsValue value) {
    // The table is written before the cache because the value is moved away below.
    if (!bindAndStep(key, value)) fail("writing a value");
    // The running game keeps what it wrote even when the disk refused it; the failure is in the log.
    cache_.put(key, std::move(value));
}

void SqlitePrefs::SetInt(std::string_view key, int32_t value) { write(key, value); }
void SqlitePrefs::SetFloat(std::string_view key, float value) { write(key, value); }
void SqlitePrefs::SetString(std::string_view key, std::string_view value) { write(key, std::string(value)); }

int32_t SqlitePrefs::GetInt(std::string_view key, int32_t defaultValue) const {
    return cache_.GetInt(key, defaultValue);
}
float SqlitePrefs::GetFloat(std::string_view key, float defaultValue) const {
    return cache_.GetFloat(key, defaultValue);
}
std::string SqlitePrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    return cache_.GetString(key, defaultValue);
}
bool SqlitePrefs::HasKey(std::string_view key) const { return cache_.HasKey(key); }

void SqlitePrefs::DeleteKey(std::string_view key) {
    sqlite3_reset(delete_);
    int rc = bindBytes(delete_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
    // Deleting a key that has no row also ends in SQLITE_DONE, so it isn't reported.
    if (rc != SQLITE_DONE) fail("deleting a key");
    cache_.DeleteKey(key);
}

void SqlitePrefs::DeleteAll() {
    exec("DELETE FROM prefs");
    cache_.DeleteAll();
}

void SqlitePrefs::Save() {
    int logFrames = 0, done = 0;
    // A FULL checkpoint waits for other writers within the busy timeout, then copies the whole log
    // into the main file and syncs it.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &done) != SQLITE_OK)
        fail("flushing");
}

// Stores the batch in one transaction. When a key occurs twice the later entry wins in both
// places, since the upsert replaces the row and put overwrites the value.
void SqlitePrefs::SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (entries.empty()) return;
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // in the middle of the batch.
    bool ok = exec("BEGIN IMMEDIATE");
    if (ok) {
        for (auto& [k, v] : entries) {
            if (!bindAndStep(k, PrefsValue(v))) {
                // Logged before the ROLLBACK below, which would replace the error message.
                fail("writing entries");
                ok = false;
                break;
            }
        }
        if (ok) ok = exec("COMMIT");
        // A failed COMMIT can leave the transaction open; without the rollback, later single
        // writes would join it and not be committed on their own. When BEGIN itself failed there
        // is nothing to roll back.
        if (!ok) exec("ROLLBACK");
    }
    for (auto& [k, v] : entries) cache_.put(k, v);
}

std::unique_ptr<Prefs> openPrefs(const std::filesystem::path& dataDir, std::string_view profile) {
    // Tested before the profile name, so an in-memory store accepts any name.
    if (dataDir.empty()) return makeMemoryPrefs();
    if (!validProfile(profile)) {
        Log::Error("Device store: profile name '{}' is not allowed (letters, digits, '_', '-', '.')", profile);
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("Device store folder '{}' could not be created: {}", dataDir.string(), ec.message());
        return nullptr;
    }
    return SqlitePrefs::open(prefsFilePath(dataDir, profile));
}

// Creates no folder and has no in-memory fallback, so a missing store ends in nullptr.
std::unique_ptr<Prefs> openPrefsReadOnly(const std::filesystem::path& dataDir, std::string_view profile) {
    if (!validProfile(profile)) {
        Log::Error("Device store: profile name '{}' is not allowed (letters, digits, '_', '-', '.')", profile);
        return nullptr;
    }
    return SqlitePrefs::openReadOnly(prefsFilePath(dataDir, profile));
}

// The suffix is appended as text, so dots in the profile survive: "save.1" gives
// "save.1.prefs.sqlite". The name isn't checked here; both open functions do that first.
std::filesystem::path prefsFilePath(const std::filesystem::path& dataDir, std::string_view profile) {
    return dataDir / (std::string(profile) + ".prefs.sqlite");
}

}  // namespace bw
