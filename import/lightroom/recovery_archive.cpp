/*
 * Makes the archive that precedes an import and puts the open catalogue back from it. Creation
 * runs in a fixed order: reserve a new folder, copy the catalogue into it, reopen the copy
 * read-only to check it and read its develop states, then complete the archive from those states
 * and the default look store. The states come from the copy, not from the open catalogue, so the
 * completion works from what was really archived. A failed step ends the sequence with an empty
 * path or false.
 */
#include "import/lightroom/recovery_archive.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "engine/looks/look_store.h"
#include "import/lightroom/look_recovery.h"
#include "import/lightroom/recovery_files.h"

namespace vantorel::lrcat {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Returns false so that a bool function can return the call itself; the functions that return a
// path follow it with an empty string.
bool raEchec(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Local time to the second, 15 characters. Two archives made within the same second are told apart
// by the number added to the folder name.
std::string raHorodatage() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// The photo a state belongs to, as the report names it.
std::string raLibelle(const Catalog::DevelopState& s) {
    // Falls back from the file name to the photo id, then to the kind and row of the state, so a
    // state without a path can still be found.
    if (!s.storedPath.empty()) return fs::path(s.storedPath).filename().string();
    if (s.photoId >= 0) return "photo " + std::to_string(s.photoId);
    return s.kind + " " + std::to_string(s.rowId);
}

std::vector<std::string> raHorsArchive(const std::vector<Catalog::DevelopState>& states) {
    std::vector<std::string> lines;
    std::set<std::string> seen;
    for (const auto& s : states) {
        std::vector<std::string> pointers;
        std::set<std::string> ids;
        // Spares the parse of texts that cannot name an outside file.
        if (cannotHoldReferences(s.params)) continue;
        try {
            collectLookReferences(parseRecoveryJson(s.params), ids, "", false, &pointers);
        } catch (const std::exception&) {
            continue;  // the completion reports it
        }
        for (const std::string& p : pointers) {
            // Keeps the last segment of the JSON pointer. A slash inside a key is written "~1"
            // there, so the last "/" is a real separator: "/masks/0/path" gives "path".
            std::string key = p.substr(p.rfind('/') + 1);
            // "~1" has to be undone before "~0": in the other order "~01", which stands for the
            // key "~1", would end up as "/".
            for (std::size_t at; (at = key.find("~1")) != std::string::npos;) key.replace(at, 2, "/");
            for (std::size_t at; (at = key.find("~0")) != std::string::npos;) key.replace(at, 2, "~");
            const std::string line = raLibelle(s) + ": " + key;
            // The set drops repeated lines while the vector keeps the order in which they were
            // first met.
            if (seen.insert(line).second) lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

std::string reserveRecoveryArchivePath(Catalog& catalog, const std::string& archiveDir, std::string* error) {
    const fs::path db(catalog.catalogPath());
    fs::path root = archiveDir.empty() ? db.parent_path() / "Archives avant import Lightroom" : fs::path(archiveDir);
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root)) {
        // ec is clear when the path exists without being a folder, hence the fixed ENOTDIR text
        // for that case.
        raEchec(error, "dossier d'archive impossible : " + (ec ? ec.message() : std::strerror(ENOTDIR)));
        return {};
    }
    root = fs::canonical(root, ec);
    if (ec) return raEchec(error, "dossier d'archive non resolu"), std::string();
    const std::string stamp = raHorodatage();
    const std::string extension = db.has_extension() ? db.extension().string() : ".vtcat";
    const std::string stem = db.stem().string();
    fs::path reserved;
    for (int n = 1; n <= 9999 && reserved.empty(); ++n) {
        const fs::path candidate = root / (stem + " avant import Lightroom " + stamp + "-" + std::to_string(n));
        // mkdir both tests and takes the name in one step, so two imports cannot reserve the same
        // folder. A name already held by a folder moves on to the next number; one held by a file
        // or a link ends the search with an error.
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            reserved = candidate;
            break;
        }
        // Saved first, because lstat may overwrite errno and the message below needs the reason
        // mkdir gave.
        const int err = errno;
        struct ::stat st {};
        if (err == EEXIST && ::lstat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        raEchec(error, std::string("reservation de l'archive impossible : ") + std::strerror(err));
        return {};
    }
    if (reserved.empty()) return raEchec(error, "reservation de l'archive impossible"), std::string();
    // The umask may have removed bits from the mode given to mkdir.
    if (::chmod(reserved.c_str(), 0700) != 0)
        return raEchec(error, "permissions privees de l'archive impossibles"), std::string();
    // Only the folder exists at this point; the catalogue copy is still to be written under this
    // name.
    return (reserved / (stem + extension)).string();
}

std::string createRecoveryArchive(Catalog& catalog, const std::string& archiveDir, std::string* error,
                                  std::vector<std::string>* horsArchive) {
    const std::string path = reserveRecoveryArchivePath(catalog, archiveDir, error);
    if (path.empty()) return {};
    if (!catalog.backupTo(path, error)) return {};
    std::vector<Catalog::DevelopState> states;
    {
        // Success is judged below by an empty message, so a string is needed even when the caller
        // passed none.
        std::string local;
        std::string* err = error ? error : &local;
        // The copy is closed at the end of this block, before the completion works on the same
        // path.
        std::unique_ptr<Catalog> copy = Catalog::openReadOnly(path, err);
        if (!copy) {
            if (err->empty()) *err = "archive illisible apres copie";
            return {};
        }
        if (!copy->checkIntegrity()) return raEchec(err, "controle de l'archive en echec"), std::string();
        // An older message left in the caller's string would otherwise be taken for a failure of
        // the next call.
        err->clear();
        states = copy->developStatesForImport(err);
        if (!err->empty()) return {};
    }
    const engine::looks::ProfilLookStore store(engine::looks::ProfilLookStore::racineParDefaut());
    if (!completeLookRecovery(path, states, {}, store, {}, error)) return {};
    // Filled only once the archive is complete; after a failure the caller's list is unchanged.
    if (horsArchive) *horsArchive = raHorsArchive(states);
    return path;
}

bool restoreRecoveryArchive(Catalog& catalog, const std::string& archivePath, std::string* error,
                            const std::string& lookStoreRoot) {
    struct ::stat st {};
    if (::stat(archivePath.c_str(), &st) != 0) return raEchec(error, "archive introuvable : " + archivePath);
    const engine::looks::ProfilLookStore store(lookStoreRoot.empty()
                                                   ? engine::looks::ProfilLookStore::racineParDefaut()
                                                   : fs::path(lookStoreRoot));
    return restoreLookRecovery(catalog, archivePath, store, error, {});
}

}  // namespace vantorel::lrcat
