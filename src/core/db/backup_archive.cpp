/*
 * Compresses backups, unpacks them and judges whether an unpacked one may replace a store. The
 * checks read plain SQLite or SQL, so unpack_backup_file has to run before check_unpacked_backup.
 * Failures while compressing or unpacking throw, whereas an unfit backup comes back as a
 * BackupCheck with ok false and a message for the user. Compressed data moves through a 1 MiB
 * buffer, so memory use there does not grow with the store.
 */
#include "db/backup_archive.h"

#include <sqlite3.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>

#include "db/schema.h"
#include "db/value.h"
#include "util/partial_file.h"

namespace vendara {

namespace fs = std::filesystem;

namespace {

// Tables every store of this program has had since its first version: a file without them is
// another program's.
const char* const kCoreTables[] = {"producto", "venta", "usuario"};

// A level that keeps a large store's compression within a few seconds of the copy itself; the
// higher levels gain a few percent for several times the time.
constexpr int kLevel = 3;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string compressed_backup_extension(const std::string& engine) { return plain_backup_extension(engine) + ".gz"; }
// An engine name other than "sqlite" counts as a server, the same split that check_unpacked_backup
// makes.
std::string plain_backup_extension(const std::string& engine) { return engine == "sqlite" ? ".db" : ".sql"; }

// Goes by the two gzip magic bytes and not by the extension, so a renamed file is still
// recognised. A missing file or one shorter than two bytes gives false.
bool is_gzip_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[2] = {0, 0};
    in.read(reinterpret_cast<char*>(magic), 2);
    return in.gcount() == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

void gzip_file(const fs::path& source, const fs::path& target, const std::function<void(int)>& progress) {
    File in(std::fopen(source.c_str(), "rb"));
    if (!in) throw DbError("No se pudo leer " + source.string());
    std::error_code ec;
    const auto total = fs::file_size(source, ec);
    const fs::path tmp = partial_path(target);
    RemoveUnlessKept cleanup{tmp};
    gzFile out = gzopen(tmp.c_str(), ("wb" + std::to_string(kLevel)).c_str());
    if (!out) throw DbError("No se pudo crear " + tmp.string());
    gzbuffer(out, 1 << 18);
    std::vector<char> buf(1 << 20);
    uintmax_t done = 0;
    int last = -1;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) {
        if (gzwrite(out, buf.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) {
            gzclose(out);
            throw DbError("No se pudo escribir el respaldo comprimido (¿disco lleno?)");
        }
        done += n;
        int pct = total ? static_cast<int>(done * 100 / total) : 100;
        // Reports only when the whole percentage changes; last starts at -1 so that 0 is heard
        // too. A 300 MiB source takes 300 reads but makes 101 calls, from 0 to 100.
        if (progress && pct != last) progress(last = pct);
    }
    bool read_error = std::ferror(in.get()) != 0;
    // gzclose writes what is still buffered and the trailer, so a full disk may show only here. It
    // runs before read_error is acted on, so that path releases the handle as well.
    if (gzclose(out) != Z_OK) throw DbError("No se pudo cerrar el respaldo comprimido (¿disco lleno?)");
    if (read_error) throw DbError("No se pudo leer " + source.string());
    fs::rename(tmp, target);
    cleanup.keep();
}

void unpack_backup_file(const fs::path& source, const fs::path& target) {
    // The guard is on target itself, with no partial name in between: a failure below removes
    // target, even if a file stood there before.
    RemoveUnlessKept cleanup{target};
    if (!is_gzip_file(source)) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        cleanup.keep();
        return;
    }
    gzFile in = gzopen(source.c_str(), "rb");
    if (!in) throw DbError("No se pudo leer " + source.string());
    File out(std::fopen(target.c_str(), "wb"));
    if (!out) {
        gzclose(in);
        throw DbError("No se pudo crear " + target.string());
    }
    std::vector<char> buf(1 << 20);
    int n;
    while ((n = gzread(in, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
        if (std::fwrite(buf.data(), 1, static_cast<size_t>(n), out.get()) != static_cast<size_t>(n)) {
            gzclose(in);
            throw DbError("No se pudo escribir " + target.string() + " (¿disco lleno?)");
        }
    }
    int err = Z_OK;
    const char* why = gzerror(in, &err);
    // A cut file reads to its end without its trailer: zlib says so only through gzerror/gzeof.
    bool whole = n == 0 && (err == Z_OK || err == Z_STREAM_END) && gzeof(in);
    // gzclose frees the text that why points to, so it is copied first.
    std::string detail = why ? why : "";
    gzclose(in);
    // Closed by hand because FileCloser drops the result of fclose, and the last buffered bytes
    // may fail to be written only at this point.
    if (std::fclose(out.release()) != 0) throw DbError("No se pudo escribir " + target.string() + " (¿disco lleno?)");
    if (!whole) throw DbError("El respaldo está dañado o incompleto" + (detail.empty() ? "" : " (" + detail + ")"));
    cleanup.keep();
}

namespace {

BackupCheck refuse(std::string m) { return BackupCheck{false, std::move(m), 0}; }

// Runs the cheap tests first (is it a database, does it hold the core tables) and leaves the
// integrity check, which reads the whole file, until after them. A version equal to or below
// SCHEMA_VERSION passes.
BackupCheck check_sqlite(const fs::path& plain) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(plain.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return refuse("El archivo no es un respaldo de Vendara POS.");
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(h, sqlite3_close);
    // Returns the first column of the first row. ok separates a failed query from one without
    // rows: the latter gives ok true and an empty string, which is how a missing table shows.
    auto one_text = [&](const std::string& sql, bool& ok) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        ok = sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
        if (ok) {
            int rc = sqlite3_step(st);
            ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
            if (rc == SQLITE_ROW && sqlite3_column_text(st, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
        return out;
    };
    bool ok = false;
    // Not a database at all answers here ("file is not a database").
    std::string version_text = one_text("PRAGMA user_version", ok);
    if (!ok) return refuse("El archivo no es un respaldo de Vendara POS.");
    for (const char* table : kCoreTables) {
        std::string found = one_text(std::string("SELECT name FROM sqlite_master WHERE type='table' AND name='") + table + "'", ok);
        if (!ok || found.empty()) return refuse("El archivo no es un respaldo de Vendara POS.");
    }
    // SQLite answers with the single row "ok" when it finds no problem and with descriptions of
    // the problems otherwise, so the first row is enough.
    std::string integrity = one_text("PRAGMA integrity_check", ok);
    if (!ok || integrity != "ok") return refuse("El respaldo está dañado: no pasó la verificación de integridad.");
    int version = std::atoi(version_text.c_str());
    if (version > SCHEMA_VERSION)
        return refuse("El respaldo es de una versión más nueva del programa (esquema " + std::to_string(version) +
                      "); actualice Vendara POS antes de restaurarlo.");
    return BackupCheck{true, "", version};
}

// Reads the dump once, noting the core tables, the version and the last non-empty line, and judges
// these after reaching the end. The first three lines are used up by the heading search and are
// not looked at again.
BackupCheck check_dump(const fs::path& plain) {
    std::ifstream in(plain, std::ios::binary);
    if (!in) return refuse("No se pudo leer el respaldo.");
    // The tool's heading is within its first lines (newer clients put a sandbox line first).
    bool heading = false;
    std::string line, last;
    for (int i = 0; i < 3 && std::getline(in, line); ++i)
        if (line.find("MySQL dump") != std::string::npos || line.find("MariaDB dump") != std::string::npos) heading = true;
    if (!heading) return refuse("El archivo no es un respaldo de Vendara POS.");
    bool tables[3] = {false, false, false};
    int version = 0;
    // The version table's rows follow its INSERT, on the same line or the next ones, up to ';'.
    static const std::regex version_row(R"(\(1,(\d+)\))");
    std::string version_rows;
    bool in_version_rows = false;
    while (std::getline(in, line)) {
        if (!line.empty()) last = line;
        if (line.rfind("INSERT INTO `vendara_schema_version`", 0) == 0) in_version_rows = true;
        // Lines are joined until one ends in ';', because the row may stand on a line of its own:
        // "(1,42);" gives version 42. A row must have 1 as its first value to count; without one,
        // version stays 0 and the dump is refused below.
        if (in_version_rows) {
            version_rows += line;
            if (!line.empty() && line.back() == ';') {
                in_version_rows = false;
                std::smatch m;
                if (std::regex_search(version_rows, m, version_row)) version = std::stoi(m[1].str());
            }
        } else if (line.rfind("CREATE TABLE `", 0) == 0) {
            // The closing backtick is part of the match, so a table named venta_x does not pass
            // for venta.
            for (size_t i = 0; i < 3; ++i)
                if (line.rfind(std::string("CREATE TABLE `") + kCoreTables[i] + "`", 0) == 0) tables[i] = true;
        }
    }
    if (!tables[0] || !tables[1] || !tables[2] || version == 0)
        return refuse("El archivo no es un respaldo de Vendara POS.");
    // The dump tool writes its closing line only after the last table.
    if (last.rfind("-- Dump completed", 0) != 0) return refuse("El respaldo está incompleto: le falta su final.");
    if (version > SCHEMA_VERSION)
        return refuse("El respaldo es de una versión más nueva del programa (esquema " + std::to_string(version) +
                      "); actualice Vendara POS antes de restaurarlo.");
    return BackupCheck{true, "", version};
}

}  // namespace

BackupCheck check_unpacked_backup(const fs::path& plain, const std::string& engine) {
    return engine == "sqlite" ? check_sqlite(plain) : check_dump(plain);
}

}  // namespace vendara
