/*
 * Copies a Lightroom cloud catalogue and its settings into a temporary folder, then reads photos
 * and albums out of that copy with SQLite. openCopy comes first: it fingerprints the source,
 * clones it, fingerprints it again and returns a reader whose one piece of state is copyFolder.
 * readPhotos and readAlbums each open their own read-only connection there, join documents to
 * their winning revision and decode the MessagePack content. Inside, failures travel as exceptions
 * with translated texts; these three methods turn them into *error with a null or empty result.
 * The destructor deletes the folder, so the copied files live exactly as long as the reader.
 */
#include "import/lightroom/cloud_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "catalog/catalog.h"
#include "engine/model/file_access.h"
#include "platform/clone_exclusive.h"

namespace vantorel::lrcat {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// 16 MiB, the cap for one MessagePack document and for one XMP file; a document of exactly this
// size still passes.
constexpr std::size_t kDocumentCloudMax = 16777216;
// The clone gets this name whatever the source is called. The "-wal" and "-shm" suffixes are
// appended to it, because SQLite looks for the companions beside the database under its own name.
constexpr const char* kCatalogueCloudCopie = "Managed Catalog.mcat";

// translate returns its source text when no translation is loaded, so the literal doubles as the
// fallback message.
std::string trCloud(const char* texte) {
    return QCoreApplication::translate("LightroomCloud", texte).toStdString();
}

[[noreturn]] void echecCloud(const char* texte) { throw std::runtime_error(trCloud(texte)); }

// Two digits per byte, high half first: 0xA7 gives "a7". Digests are compared as text, so the
// lower case matters.
std::string hexCloud(const unsigned char* octets, unsigned n) {
    static const char* const kHex = "0123456789abcdef";
    std::string s;
    s.reserve(std::size_t(n) * 2);
    for (unsigned i = 0; i < n; ++i) {
        s += kHex[octets[i] >> 4];
        s += kHex[octets[i] & 15];
    }
    return s;
}

// Empty when hashing fails, which can never equal a digest accepted by estEmpreinteCloud.
std::string sha256Cloud(const std::string& octets) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (EVP_Digest(octets.data(), octets.size(), d, &n, EVP_sha256(), nullptr) != 1) return {};
    return hexCloud(d, n);
}

// The digest of the whole file, empty when it cannot be read to its end.
std::string sha256FichierCloud(const std::string& chemin) {
    // A regular file, no link: a FIFO or a device is refused at once.
    const engine::FichierRegulier f =
        engine::ouvrirFichierRegulier(chemin, UINT64_MAX, nullptr, nullptr, engine::LiensSymboliques::refuses);
    if (!f.ouvert()) return {};
    const int fd = f.descripteur();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    // One buffer of 1 MiB is reused, so memory use does not grow with the catalogue.
    std::vector<char> tampon(1 << 20);
    while (ok) {
        const ssize_t lu = ::read(fd, tampon.data(), tampon.size());
        if (lu == 0) break;
        if (lu < 0) {
            // A signal interrupted the call before any byte was read; the same read is simply
            // tried again.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        ok = EVP_DigestUpdate(ctx.get(), tampon.data(), std::size_t(lu)) == 1;
    }
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    // A failed read or update must not yield the digest of a mere prefix, hence the empty result.
    if (!ok || EVP_DigestFinal_ex(ctx.get(), d, &n) != 1) return {};
    return hexCloud(d, n);
}

// Tests the form only, not what the digest belongs to. A name that passes holds no slash or dot,
// so joining it to the settings folder cannot lead out of that folder.
bool estEmpreinteCloud(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void clonerCloud(const fs::path& source, const fs::path& cible) {
    std::error_code ec;
    // The link itself is looked at, so even a dangling link counts as present. A lookup that fails
    // for another reason than absence is refused too.
    if (fs::symlink_status(cible, ec).type() != fs::file_type::not_found) echecCloud("Destination de copie deja presente");
    if (!platform::cloneOrCopyExclusive(source, cible)) echecCloud("Copie privée impossible");
}

// A read-only connection to the private copy.
class BaseCloud {
public:
    explicit BaseCloud(const fs::path& chemin) {
        if (sqlite3_open_v2(chemin.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails. It is closed here because the
            // destructor does not run for an object whose constructor throws.
            sqlite3_close(db_);
            db_ = nullptr;
            echecCloud("Copie SQLite illisible");
        }
        if (db_ != nullptr) sqlite3_busy_timeout(db_, Catalog::kBusyTimeoutMs);
    }
    ~BaseCloud() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Owns one prepared statement. It must be destroyed before its BaseCloud, since sqlite3_close
// refuses a connection with live statements; callers therefore declare the connection first.
class RequeteCloud {
public:
    RequeteCloud(const BaseCloud& base, const char* sql, const char* refus) {
        // A missing table or column shows up here, at preparation, so the caller supplies the
        // refusal text that fits its query.
        if (sqlite3_prepare_v2(base.get(), sql, -1, &st_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st_);
            st_ = nullptr;
            echecCloud(refus);
        }
    }
    ~RequeteCloud() { sqlite3_finalize(st_); }
    sqlite3_stmt* get() const { return st_; }
    // NULL becomes an empty string. The length comes from SQLite, asked after the text conversion,
    // so embedded zero bytes are kept.
    std::string texte(int i) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return t ? std::string(t, std::size_t(sqlite3_column_bytes(st_, i))) : std::string();
    }
    // The decoded MessagePack content of column i, within the size limit.
    json document(int i, const char* refus) const {
        const void* b = sqlite3_column_blob(st_, i);
        const int n = sqlite3_column_bytes(st_, i);
        // SQLite returns a null pointer for an empty BLOB as well as for NULL; both are refused.
        if (b == nullptr || n <= 0 || std::size_t(n) > kDocumentCloudMax) echecCloud(refus);
        const auto* p = static_cast<const std::uint8_t*>(b);
        // The first true rejects bytes left over after the value, the second makes a malformed
        // document throw instead of returning a discarded value.
        return json::from_msgpack(p, p + n, true, true);
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

// The digest that names a document's Camera Raw XMP.
std::string empreinteXmpCloud(const json& contenu) {
    // at throws when a key is missing, so callers need a handler. The field has three forms: a
    // string starting with "<" is the XMP itself and is hashed, another string is returned as the
    // digest, and an object carries it under "sha256". The result's form is not checked here.
    const json& v = contenu.at("develop").at("xmpCameraRaw");
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        return !s.empty() && s[0] == '<' ? sha256Cloud(s) : s;
    }
    return v.at("sha256").get<std::string>();
}

std::string lireXmpCloud(const fs::path& chemin) {
    // Opened once without blocking nor following a link, read from the
    // descriptor checked: a FIFO or a link there is refused at once.
    const engine::FichierRegulier f = engine::ouvrirFichierRegulier(chemin.string(), kDocumentCloudMax, nullptr, nullptr,
                                                                    engine::LiensSymboliques::refuses);
    if (!f.ouvert()) echecCloud("XMP absent ou trop volumineux");
    // One byte more than the checked size: for a file of 100 bytes the buffer holds 101, and
    // filling the last one reveals growth.
    std::string octets(std::size_t(f.taille()) + 1, '\0');
    std::size_t lus = 0;
    while (lus < octets.size()) {
        // read may deliver less than asked, so the loop goes on until the end of the file or a
        // full buffer.
        const ssize_t n = ::read(f.descripteur(), octets.data() + lus, octets.size() - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) echecCloud("XMP illisible");
        if (n == 0) break;
        lus += std::size_t(n);
    }
    // A byte past the size checked: the file grew while read.
    if (lus > f.taille()) echecCloud("XMP absent ou trop volumineux");
    // A file that shrank gives a shorter text here; the digest comparison in lirePhotoCloud then
    // rejects it.
    octets.resize(lus);
    return octets;
}

// Fills p step by step and throws at the first obstacle. What was set before stays in p, so the
// caller can still list the photo with its name and date beside the error.
void lirePhotoCloud(const json& c, bool conflit, const fs::path& reglages, CloudPhoto& p) {
    p.fileName = c.at("importSource").at("fileName").get<std::string>();
    // A fallback date: a textual EXIF DateTimeOriginal, when there is one, replaces it below and
    // sets captureDateFromExif.
    if (c.contains("captureDate")) p.captureDate = c.at("captureDate").get<std::string>();
    const auto xmp = c.find("xmp");
    if (xmp != c.end() && xmp->is_object()) {
        const auto exif = xmp->find("exif");
        if (exif != xmp->end() && exif->is_object()) {
            const auto date = exif->find("DateTimeOriginal");
            if (date != exif->end() && date->is_string()) {
                p.captureDate = date->get<std::string>();
                p.captureDateFromExif = true;
            }
        }
    }
    const json& source = c.at("importSource");
    if (source.contains("sha256")) p.sha256 = source.at("sha256").get<std::string>();
    // Tested only after name, date and original digest are read, so that a conflicted asset keeps
    // them; its XMP is never looked up.
    if (conflit) echecCloud("Asset en conflit Lightroom");
    p.xmpDigest = empreinteXmpCloud(c);
    // Must precede the file lookup, because the digest becomes a file name there.
    if (!estEmpreinteCloud(p.xmpDigest)) echecCloud("Empreinte XMP invalide");
    const json& enLigne = c.at("develop").at("xmpCameraRaw");
    if (enLigne.is_string() && !enLigne.get_ref<const std::string&>().empty() &&
        enLigne.get_ref<const std::string&>()[0] == '<')
        p.xmp = enLigne.get<std::string>();
    else
        p.xmp = lireXmpCloud(reglages / p.xmpDigest);
    // Catches a settings file whose content does not match its name. p.xmp is already filled at
    // this point, so error has to be checked before xmp is used.
    if (sha256Cloud(p.xmp) != p.xmpDigest) echecCloud("Empreinte XMP differente");
}

}  // namespace

// With a digest, the status is taken before and after the read, and both must agree; without one,
// a single lstat is enough.
FileFingerprint fileFingerprint(const std::string& path, bool withDigest) {
    const auto etat = [&path] {
        struct ::stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) echecCloud("Fichier absent ou non régulier");
        FileFingerprint f;
        f.device = std::int64_t(st.st_dev);
        f.inode = std::uint64_t(st.st_ino);
        f.size = std::int64_t(st.st_size);
        // Seconds and nanoseconds merge into one 64-bit number: 2 s and 5 ns give 2000000005. The
        // cast comes first so the product is computed in 64 bits.
        f.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        f.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return f;
    };
    FileFingerprint f = etat();
    if (!withDigest) return f;
    f.sha256 = sha256FichierCloud(path);
    FileFingerprint apres;
    try {
        apres = etat();
    } catch (const std::runtime_error&) {
        // A file that vanished or stopped being regular during the read is reported as modified,
        // not as absent.
        echecCloud("Fichier modifié pendant la lecture de son empreinte");
    }
    // The equality covers all fields, so the digest is copied over to leave only the status
    // numbers to decide.
    apres.sha256 = f.sha256;
    if (f.sha256.empty() || !(apres == f)) echecCloud("Fichier modifié pendant la lecture de son empreinte");
    return f;
}

std::unique_ptr<LightroomCloud> LightroomCloud::openCopy(const std::string& catalogPath, std::string* error,
                                                         const std::function<void()>& afterCopy,
                                                         const Progress& progress, const Cancel& cancel) {
    if (error) error->clear();
    // Declared outside the try: on failure the reader is destroyed on return and takes a
    // half-filled folder with it. The constructor is private, hence the plain new.
    std::unique_ptr<LightroomCloud> lecteur(new LightroomCloud);
    try {
        QTemporaryDir dossier(QDir::tempPath() + QStringLiteral("/arl-cloud-XXXXXX"));
        if (!dossier.isValid()) echecCloud("Dossier de copie impossible");
        // Ownership of the folder passes to the reader, whose destructor removes it; otherwise it
        // would vanish when dossier goes out of scope.
        dossier.setAutoRemove(false);
        lecteur->copyFolder = dossier.path().toStdString();
        const fs::path copie(lecteur->copyFolder);
        // Polled between files, so a cancel takes effect once the current hash or clone has
        // finished.
        const auto interrompu = [&] {
            if (cancel && cancel()) echecCloud("Lecture interrompue");
        };

        // The source's state before the copy, ordered by path.
        std::map<std::string, std::pair<bool, FileFingerprint>> avant;
        // Source path to suffix, needed because the clones do not keep the source's base name.
        std::map<std::string, std::string> suffixes;
        const char* const kSuffixes[] = {"", "-wal", "-shm"};
        for (int i = 0; i < 3; ++i) {
            interrompu();
            if (progress) progress(i, 3, trCloud("Vérification de la source Lightroom"));
            const std::string chemin = catalogPath + kSuffixes[i];
            std::error_code ec;
            // Links are followed here, so a link to an existing file counts as present and
            // fileFingerprint then refuses it with its own error.
            const fs::file_type t = fs::status(chemin, ec).type();
            const bool present = t != fs::file_type::none && t != fs::file_type::not_found;
            avant[chemin] = {present, present ? fileFingerprint(chemin, true) : FileFingerprint{}};
            suffixes[chemin] = kSuffixes[i];
        }
        if (!avant[catalogPath].first) echecCloud("Catalogue source absent");
        // The WAL can hold committed changes that the main file lacks, and the "-shm" is its
        // index. Both or neither are accepted, never one alone.
        if (avant[catalogPath + "-wal"].first != avant[catalogPath + "-shm"].first)
            echecCloud("Compagnons WAL/SHM incomplets");

        for (const auto& [chemin, etat] : avant) {
            if (!etat.first) continue;
            interrompu();
            const fs::path cible = copie / (std::string(kCatalogueCloudCopie) + suffixes[chemin]);
            clonerCloud(chemin, cible);
            const FileFingerprint clone = fileFingerprint(cible.string(), true);
            // Only size and content can match; device, inode and times belong to the clone itself.
            if (clone.size != etat.second.size || clone.sha256 != etat.second.sha256)
                echecCloud("Copie différente de la source contrôlée");
        }

        const fs::path reglages = copie / "settings";
        // create_directory returns false for a folder that already exists, which a fresh temporary
        // folder should not contain.
        if (!fs::create_directory(reglages)) echecCloud("Le dossier settings existe déjà, copie refusée");
        const fs::path sourceReglages = fs::path(catalogPath).parent_path() / "settings";
        int n = 0;
        // A first pass only to give progress its total; it counts entries that are not copied too.
        // A missing source folder throws here and fails the whole copy.
        for (auto it = fs::directory_iterator(sourceReglages); it != fs::directory_iterator(); ++it) ++n;
        int k = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(sourceReglages)) {
            interrompu();
            if (progress) progress(++k, n, trCloud("Copie des réglages Lightroom"));
            const std::string nom = e.path().filename().string();
            // Only files named by a digest are ever looked up by readPhotos, so others stay
            // behind. Their content is not compared here but when each XMP is read.
            if (estEmpreinteCloud(nom)) clonerCloud(e.path(), reglages / nom);
        }

        // Runs before the source is checked again, so a change made to the catalogue or its
        // companions during this call is detected.
        if (afterCopy) afterCopy();

        for (const auto& [chemin, etat] : avant) {
            std::error_code ec;
            const fs::file_type t = fs::symlink_status(chemin, ec).type();
            const bool present = t != fs::file_type::none && t != fs::file_type::not_found;
            // A companion that appeared or disappeared since the first look counts as a change,
            // even if the catalogue itself did not move.
            bool pareil = present == etat.first;
            if (pareil && present) {
                try {
                    // Full equality this time, inode and times included, because this is the same
                    // file and not a clone. A rewrite with identical bytes is therefore refused as
                    // well.
                    pareil = fileFingerprint(chemin, true) == etat.second;
                } catch (const std::runtime_error&) {
                    pareil = false;
                }
            }
            if (!pareil) echecCloud("Lightroom a modifie la source pendant la copie. Reessayer.");
        }

        const BaseCloud base(copie / kCatalogueCloudCopie);
        sqlite3_stmt* st = nullptr;
        // quick_check answers with the single row "ok" for a sound database and with problem
        // descriptions otherwise, so the first row decides. The chain stops at the first failing
        // call.
        const bool bon = sqlite3_prepare_v2(base.get(), "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
                         sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT &&
                         std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        // Before the throw, so that base can close its connection; finalizing a null statement
        // does nothing.
        sqlite3_finalize(st);
        if (!bon) echecCloud("Controle SQLite de la copie en echec");
        return lecteur;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

std::vector<CloudPhoto> LightroomCloud::readPhotos(std::string* error, const Progress& progress,
                                                   const Cancel& cancel) const {
    if (error) error->clear();
    try {
        const fs::path copie(copyFolder);
        const BaseCloud base(copie / kCatalogueCloudCopie);
        // Only the winning revision counts, and neither it nor the document may be deleted. The
        // cast delivers the content as raw bytes whatever its storage type.
        const RequeteCloud q(base,
                        "SELECT d.fullDocId,d.type,d.hasConflicts,CAST(r.content AS BLOB) FROM docs d JOIN revs r ON "
                        "r.sequence=d.winningRevSequence WHERE d.deleted=0 AND r.deleted=0 AND ((d.type='asset' AND "
                        "d.subtype='image') OR (d.type='version' AND d.subtype='edit')) ORDER BY d.localDocId",
                        "Schema Lightroom cloud non reconnu");
        std::vector<CloudPhoto> photos;
        // Asset id and XMP digest to version ids. Versions are collected first and attached after
        // the loop, since a version's row may precede that of its asset.
        std::map<std::pair<std::string, std::string>, std::vector<std::string>> versions;
        int compte = 0;
        int r = SQLITE_ROW;
        while ((r = sqlite3_step(q.get())) == SQLITE_ROW) {
            if (cancel && cancel()) echecCloud("Lecture interrompue");
            // Reports at rows 128, 256 and so on; the total is 0 because the number of rows is not
            // known in advance.
            if (progress && ++compte % 128 == 0) progress(compte, 0, trCloud("Lecture des documents Lightroom"));
            // Outside the inner handlers: one undecodable document, asset or version, ends the
            // whole read.
            const json c = q.document(3, "Document MessagePack invalide ou trop volumineux");
            const std::string id = q.texte(0);
            const bool conflit = sqlite3_column_int64(q.get(), 2) != 0;
            if (q.texte(1) == "version") {
                if (conflit) continue;
                // A version lacking its asset or digest is dropped silently; the photo merely
                // misses one entry in versionIds.
                try {
                    versions[{c.at("asset").at("id").get<std::string>(), empreinteXmpCloud(c)}].push_back(id);
                } catch (const std::exception&) {
                }
                continue;
            }
            CloudPhoto p;
            p.id = id;
            const auto develop = c.find("develop");
            if (develop != c.end() && develop->is_object()) {
                const auto o = develop->find("userOrientation");
                // The range is tested on 64 bits before narrowing: 4294967297 would otherwise turn
                // into 1. Other values leave the orientation at 0.
                if (o != develop->end() && o->is_number_integer() && o->get<std::int64_t>() >= 1 &&
                    o->get<std::int64_t>() <= 8)
                    p.userOrientation = std::int32_t(o->get<std::int64_t>());
            }
            try {
                lirePhotoCloud(c, conflit, copie / "settings", p);
            } catch (const std::exception& e) {
                p.error = e.what();
            }
            photos.push_back(std::move(p));
        }
        // The loop stops on any code but SQLITE_ROW. Only SQLITE_DONE means all rows were seen;
        // otherwise the partial list is discarded.
        if (r != SQLITE_DONE) echecCloud("Lecture SQLite interrompue");
        for (CloudPhoto& p : photos) {
            // Both id and digest must agree, so a version with different settings is left out.
            // Matches are joined in document order, as in "v1,v2".
            const auto it = versions.find({p.id, p.xmpDigest});
            if (it == versions.end()) continue;
            for (const std::string& v : it->second) {
                if (!p.versionIds.empty()) p.versionIds += ',';
                p.versionIds += v;
            }
        }
        return photos;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return {};
    }
}

// Runs two queries, albums with their links and then live images, and joins them in memory. Unlike
// readPhotos, a malformed document here fails the whole call.
std::vector<CloudAlbum> LightroomCloud::readAlbums(std::string* error) const {
    if (error) error->clear();
    try {
        const BaseCloud base(fs::path(copyFolder) / kCatalogueCloudCopie);
        std::vector<CloudAlbum> albums;
        // Album id to asset ids. The set sorts them and absorbs an asset linked twice to one
        // album.
        std::map<std::string, std::set<std::string>> membres;
        {
            const RequeteCloud q(base,
                            "SELECT d.fullDocId,d.type,CAST(r.content AS BLOB) FROM docs d JOIN revs r ON "
                            "r.sequence=d.winningRevSequence WHERE d.deleted=0 AND r.deleted=0 AND d.hasConflicts=0 AND "
                            "(d.type='album' OR d.type='album_asset') ORDER BY d.localDocId",
                            "Albums Lightroom illisibles");
            int r = SQLITE_ROW;
            while ((r = sqlite3_step(q.get())) == SQLITE_ROW) {
                const json c = q.document(2, "Document album invalide");
                if (q.texte(1) == "album") {
                    const std::string genre = c.contains("subtype") ? c.at("subtype").get<std::string>() : std::string();
                    if (genre != "collection") continue;
                    CloudAlbum a;
                    a.id = q.texte(0);
                    a.name = c.at("name").get<std::string>();
                    albums.push_back(std::move(a));
                } else {
                    // Recorded without knowing whether the album is listed; links to an album that
                    // was skipped are simply never looked up.
                    membres[c.at("album").at("id").get<std::string>()].insert(c.at("asset").at("id").get<std::string>());
                }
            }
            if (r != SQLITE_DONE) echecCloud("Lecture des albums interrompue");
        }
        std::map<std::string, bool> vivants;  // live image asset -> in conflict
        {
            const RequeteCloud q(base,
                            "SELECT d.fullDocId,d.hasConflicts FROM docs d JOIN revs r ON r.sequence=d.winningRevSequence "
                            "WHERE d.deleted=0 AND r.deleted=0 AND d.type='asset' AND d.subtype='image'",
                            "Membres actifs des albums illisibles");
            int r = SQLITE_ROW;
            while ((r = sqlite3_step(q.get())) == SQLITE_ROW) vivants[q.texte(0)] = sqlite3_column_int64(q.get(), 1) != 0;
            if (r != SQLITE_DONE) echecCloud("Lecture des membres interrompue");
        }
        for (CloudAlbum& a : albums) {
            const auto it = membres.find(a.id);
            if (it == membres.end()) continue;
            a.memberAssetIds.assign(it->second.begin(), it->second.end());
            // Each member lands in exactly one state list. With members a, b, c and live images a
            // (no conflict) and b (in conflict), a is active, b conflicted and c missing.
            for (const std::string& m : a.memberAssetIds) {
                const auto v = vivants.find(m);
                if (v == vivants.end())
                    a.missingAssetIds.push_back(m);
                else
                    (v->second ? a.conflictedAssetIds : a.activeAssetIds).push_back(m);
            }
        }
        return albums;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return {};
    }
}

LightroomCloud::~LightroomCloud() {
    // Empty when openCopy failed before it had a folder. Otherwise copyFolder must still hold the
    // value set there, since whatever it names is deleted recursively; removal errors are ignored.
    if (copyFolder.empty()) return;
    std::error_code ec;
    fs::remove_all(copyFolder, ec);
}

}  // namespace vantorel::lrcat
