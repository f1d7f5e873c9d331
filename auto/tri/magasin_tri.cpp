/*
 * Keeps photo analyses and the user's "kept" marks in an SQLite file beside the catalogue, both
 * keyed by photo id and empreinte. ouvrir must succeed before anything is stored; without an open
 * database, reads come back empty and writes return false. Each operation prepares its own
 * short-lived statement through Requete. Faces are stored as a JSON array in one column, and
 * whether an eye is closed is worked out again on reading.
 */
#include "auto/tri/magasin_tri.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace vantorel::tri {

namespace {

// Stored with each analysis and required when reading, so raising it turns older rows into misses.
// The key does not include it, so a new analysis then replaces the old row.
constexpr int kVersionAnalyse = 1;

// Run at each opening; IF NOT EXISTS and OR IGNORE make it leave existing tables and rows as they
// are.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY);"
    "CREATE TABLE IF NOT EXISTS analyses( photo_id INTEGER NOT NULL, empreinte TEXT NOT NULL, version INTEGER NOT "
    "NULL, largeur INTEGER, hauteur INTEGER, nettete_centre REAL, yeux_evalues INTEGER NOT NULL, visages TEXT NOT "
    "NULL, source TEXT, analyse_le TEXT, PRIMARY KEY(photo_id, empreinte));"
    "CREATE TABLE IF NOT EXISTS gardees( photo_id INTEGER NOT NULL, empreinte TEXT NOT NULL, garde_le TEXT, PRIMARY "
    "KEY(photo_id, empreinte));"
    "INSERT OR IGNORE INTO schema_migrations(version) VALUES(1);";

// One prepared statement, finalised on every path.
class Requete {
public:
    // A null database or a failed preparation leaves st_ null, which callers must test through
    // operator bool before binding.
    Requete(sqlite3* db, const char* sql) {
        if (db != nullptr && sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st_);
            st_ = nullptr;
        }
    }
    ~Requete() { sqlite3_finalize(st_); }
    // Two copies would finalise the same statement twice.
    Requete(const Requete&) = delete;
    Requete& operator=(const Requete&) = delete;
    sqlite3_stmt* get() const { return st_; }
    explicit operator bool() const { return st_ != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so temporaries such as the result of
    // maintenantUtc() can be bound. Indexes start at 1.
    void texte(int i, const std::string& s) { sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT); }

private:
    sqlite3_stmt* st_ = nullptr;
};

std::string maintenantUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

// Only the two ratios are written, so a change to oeilFerme also applies to analyses already
// stored.
QJsonObject oeilJson(const MesureOeil& o) {
    return QJsonObject{{QStringLiteral("r"), double(o.ouverture)}, {QStringLiteral("i"), double(o.iris)}};
}

MesureOeil oeilDepuisJson(const QJsonObject& o) {
    MesureOeil m;
    m.ouverture = float(o.value(QLatin1String("r")).toDouble(0.0));
    m.iris = float(o.value(QLatin1String("i")).toDouble(0.0));
    // Both ratios 0 is how an eye that could not be measured is written: not closed.
    m.ferme = !(m.ouverture == 0.0f && m.iris == 0.0f) && oeilFerme(m.ouverture, m.iris);
    return m;
}

QString colonneTexte(sqlite3_stmt* st, int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    // The byte count is asked for after sqlite3_column_text, since that call may convert the value
    // and so change its length. An SQL NULL gives a null QString.
    return t == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, i));
}

}  // namespace

MagasinTri::~MagasinTri() { fermer(); }

// Appends to the full name, extension included: "photos.db" gives "photos.db.tri.sqlite".
QString MagasinTri::cheminPourCatalogue(const QString& catalogue) { return catalogue + QStringLiteral(".tri.sqlite"); }

// Can be called repeatedly or on a store that was never opened; ouvrir relies on this both at its
// start and after a failure.
void MagasinTri::fermer() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
    chemin_.clear();
}

bool MagasinTri::exec(const char* sql, QString* erreur) const {
    char* message = nullptr;
    if (db_ != nullptr && sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (erreur != nullptr)
        *erreur = message != nullptr ? QString::fromUtf8(message) : QStringLiteral("erreur SQLite");
    // SQLite allocates the message and the caller frees it; null is accepted.
    sqlite3_free(message);
    return false;
}

// Closes any previous database first, so a failed opening leaves the store closed, not on the old
// file. chemin_ is set only once every step has succeeded.
bool MagasinTri::ouvrir(const QString& chemin, QString* erreur) {
    fermer();
    QString texte;
    const QByteArray utf8 = chemin.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    bool ok = rc == SQLITE_OK;
    if (!ok) {
        // SQLite usually provides a handle even when opening fails. The reason must be read from
        // it before fermer() releases it below.
        const QString raison = db_ != nullptr ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("?");
        texte = QCoreApplication::translate("TriAssiste", "Fichier du tri assisté illisible (%1)").arg(raison);
    } else {
        // Set before the first statements, so that switching to WAL and creating the tables wait
        // up to 5 seconds for another connection's lock.
        sqlite3_busy_timeout(db_, 5000);
        ok = exec("PRAGMA journal_mode=WAL;", &texte) && exec(kSchema, &texte);
    }
    // The schema has just ensured a row for version 1, so a maximum of 2 or more comes from a
    // later format and the file is refused. The block finalises the query before a possible
    // fermer().
    if (ok) {
        Requete q(db_, "SELECT MAX(version) FROM schema_migrations;");
        if (q && sqlite3_step(q.get()) == SQLITE_ROW && sqlite3_column_int64(q.get(), 0) >= 2) {
            ok = false;
            texte = QCoreApplication::translate("TriAssiste",
                                                "Fichier du tri assisté écrit par une version plus récente de "
                                                "l'application");
        }
    }
    if (!ok) {
        if (erreur != nullptr) *erreur = texte;
        fermer();
        return false;
    }
    chemin_ = chemin;
    return true;
}

// A missing row, another version, an SQL error and a closed store all give nullopt, so the caller
// simply analyses again.
std::optional<AnalysePhoto> MagasinTri::analyse(qint64 photoId, const std::string& empreinte) const {
    Requete q(db_,
              "SELECT largeur, hauteur, nettete_centre, yeux_evalues, visages, source FROM analyses WHERE "
              "photo_id=? AND empreinte=? AND version=?;");
    if (!q) return std::nullopt;
    sqlite3_bind_int64(q.get(), 1, photoId);
    q.texte(2, empreinte);
    sqlite3_bind_int(q.get(), 3, kVersionAnalyse);
    if (sqlite3_step(q.get()) != SQLITE_ROW) return std::nullopt;
    sqlite3_stmt* st = q.get();
    AnalysePhoto a;
    a.photoId = photoId;
    a.empreinte = empreinte;
    // enregistrer refuses invalid analyses, so a row that exists was valid.
    a.valide = true;
    a.largeur = sqlite3_column_int(st, 0);
    a.hauteur = sqlite3_column_int(st, 1);
    a.netteteCentre = sqlite3_column_double(st, 2);
    a.yeuxEvalues = sqlite3_column_int64(st, 3) != 0;
    a.source = colonneTexte(st, 5);
    const QByteArray json(reinterpret_cast<const char*>(sqlite3_column_blob(st, 4)), sqlite3_column_bytes(st, 4));
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Text that is not a JSON array yields an analysis without faces rather than a failure. A face
    // lacking "nettete" gets -1, not 0.
    if (doc.isArray()) {
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject o = v.toObject();
            MesureVisage m;
            m.x = o.value(QLatin1String("x")).toDouble(0.0);
            m.y = o.value(QLatin1String("y")).toDouble(0.0);
            m.w = o.value(QLatin1String("w")).toDouble(0.0);
            m.h = o.value(QLatin1String("h")).toDouble(0.0);
            m.score = float(o.value(QLatin1String("score")).toDouble(0.0));
            m.nettete = o.value(QLatin1String("nettete")).toDouble(-1.0);
            m.droit = oeilDepuisJson(o.value(QLatin1String("droit")).toObject());
            m.gauche = oeilDepuisJson(o.value(QLatin1String("gauche")).toObject());
            a.visages.push_back(m);
        }
    }
    return a;
}

// Replaces any row with the same photo and empreinte. Without faces the JSON is "[]", which
// satisfies the NOT NULL column.
bool MagasinTri::enregistrer(const AnalysePhoto& a) {
    if (db_ == nullptr || !a.valide) return false;
    Requete q(db_,
              "INSERT OR REPLACE INTO analyses(photo_id, empreinte, version, largeur, hauteur, nettete_centre, "
              "yeux_evalues, visages, source, analyse_le) VALUES(?,?,?,?,?,?,?,?,?,?);");
    if (!q) return false;
    QJsonArray visages;
    for (const MesureVisage& v : a.visages)
        visages.append(QJsonObject{{QStringLiteral("x"), v.x},
                                   {QStringLiteral("y"), v.y},
                                   {QStringLiteral("w"), v.w},
                                   {QStringLiteral("h"), v.h},
                                   {QStringLiteral("score"), double(v.score)},
                                   {QStringLiteral("nettete"), v.nettete},
                                   {QStringLiteral("droit"), oeilJson(v.droit)},
                                   {QStringLiteral("gauche"), oeilJson(v.gauche)}});
    const std::string json = QJsonDocument(visages).toJson(QJsonDocument::Compact).toStdString();
    sqlite3_bind_int64(q.get(), 1, a.photoId);
    q.texte(2, a.empreinte);
    sqlite3_bind_int(q.get(), 3, kVersionAnalyse);
    sqlite3_bind_int(q.get(), 4, a.largeur);
    sqlite3_bind_int(q.get(), 5, a.hauteur);
    sqlite3_bind_double(q.get(), 6, a.netteteCentre);
    sqlite3_bind_int(q.get(), 7, a.yeuxEvalues ? 1 : 0);
    q.texte(8, json);
    q.texte(9, a.source.toStdString());
    q.texte(10, maintenantUtc());
    return sqlite3_step(q.get()) == SQLITE_DONE;
}

// Marking the same pair again only refreshes its date. A different empreinte for the same photo is
// a separate mark, so the old one does not cover it.
bool MagasinTri::garder(qint64 photoId, const std::string& empreinte) {
    Requete q(db_, "INSERT OR REPLACE INTO gardees(photo_id, empreinte, garde_le) VALUES(?,?,?);");
    if (!q) return false;
    sqlite3_bind_int64(q.get(), 1, photoId);
    q.texte(2, empreinte);
    q.texte(3, maintenantUtc());
    return sqlite3_step(q.get()) == SQLITE_DONE;
}

std::set<PaireGardee> MagasinTri::gardees() const {
    std::set<PaireGardee> paires;
    Requete q(db_, "SELECT photo_id, empreinte FROM gardees;");
    if (!q) return paires;
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(q.get(), 1);
        paires.emplace(sqlite3_column_int64(q.get(), 0),
                       t == nullptr ? std::string()
                                    : std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(q.get(), 1))));
    }
    return paires;
}

// Loads the whole table on each call; to test many photos, one set from gardees() is cheaper.
bool MagasinTri::estGardee(qint64 photoId, const std::string& empreinte) const {
    return gardees().count(PaireGardee(photoId, empreinte)) != 0;
}

}  // namespace vantorel::tri
