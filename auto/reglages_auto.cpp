// The Auto settings of the settings store, the reference photo beside a
// catalogue, and the record of the photos the Auto wrote.
#include "auto/edition_auto.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSettings>
#include <QVariant>

#include <cstdio>
#include <mutex>
#include <set>
#include <optional>

#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "presets/preset_store.h"

namespace vantorel {

namespace {

// Side files stay small; anything larger is not one of ours.
constexpr std::size_t kTailleMaxFichierAnnexe = 16u << 20;

// The file's JSON object; nothing when it cannot be read, does not parse or
// is not an object.
std::optional<QJsonObject> lireObjet(const QString& chemin) {
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string contenu;
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kTailleMaxFichierAnnexe, contenu) !=
        engine::LectureFichier::ok)
        return std::nullopt;
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(contenu), &erreur);
    // A missing file and a damaged one give the same empty answer; a caller that must tell them
    // apart checks for existence first, as noterEcritures does.
    if (erreur.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// Replaced whole or left as it was. Unbuffered, so that a short write (a
// full disk) is seen here: a buffered one fails at the commit's flush, which
// still renames the cut file over the previous one.
bool enregistrerEntier(const QString& chemin, const QByteArray& octets) {
    // The bytes go to a temporary file, which takes the target's name only at the commit.
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (f.write(octets) != octets.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// An empty text is refused here, although empreinte takes it for the default settings: a reference
// has to carry its own.
bool reglagesLisibles(const QString& texte, engine::DevelopParams* p) {
    std::string erreur;
    return !texte.isEmpty() && engine::fromJson(texte.toStdString(), p, &erreur);
}

// The reading rules over one store's keys: `valeur(cle)` is null when the
// key is absent.
template <typename Valeur>
ReglagesAuto lireDepuis(const Valeur& valeur, const QString& prefixe) {
    // Keys that are absent leave the defaults of ReglagesAuto in place.
    ReglagesAuto r;
    const QVariant preset = valeur(prefixe + "preset");
    if (!preset.isNull()) r.preset = preset.toString();
    const QVariant balance = valeur(prefixe + "balance");
    if (!balance.isNull()) {
        const int v = balance.toInt();
        // Only 1 to 3 are kept; 7, or a text that is not a number, reads as 0.
        r.balance = (v >= 1 && v <= 3) ? v : 0;
    } else {
        // Consulted only when "balance" is absent. A false value becomes balance 1; true or a
        // missing key leaves the default.
        const QVariant garder = valeur(prefixe + "garderBalance");
        if (!garder.isNull() && !garder.toBool()) r.balance = 1;
    }
    const QVariant kelvins = valeur(prefixe + "chaleurKelvins");
    const QVariant cran = valeur(prefixe + "chaleur");
    // The value in kelvins wins over the older notch, which is converted; with neither key, notch
    // 0 is converted.
    r.chaleurKelvins = !kelvins.isNull() ? autoedit::chaleurBornee(kelvins.toInt())
                                         : autoedit::chaleurDepuisAncienCran(cran.isNull() ? 0 : cran.toInt());
    // Former preset names read as their current ones.
    const std::string nom = presets::PresetStore::canonicalName(r.preset.toStdString());
    r.preset = QString::fromUtf8(nom.data(), qsizetype(nom.size()));
    return r;
}

}  // namespace

ReglagesAuto ReglagesAuto::lire() {
    const QSettings s;
    // A key that is not stored becomes a null variant, which is how lireDepuis recognises absence.
    return lireDepuis([&s](const QString& cle) { return s.contains(cle) ? s.value(cle) : QVariant(); },
                      QStringLiteral("auto/"));
}

// Follows the same rules as the settings store, with bare keys, so it reads back what versJson
// writes and still accepts the older keys. The reference is not part of this object.
ReglagesAuto ReglagesAuto::depuisJson(const QJsonObject& o) {
    // A JSON null is no value: read as an absent key.
    return lireDepuis([&o](const QString& cle) { return o.contains(cle) ? o.value(cle).toVariant() : QVariant(); },
                      QString());
}

void ReglagesAuto::ecrire() const {
    QSettings s;
    s.setValue("auto/preset", preset);
    s.setValue("auto/balance", balance);
    // Kept in step with balance under the rule lireDepuis applies in reverse: balance 1 writes
    // false, any other value true.
    s.setValue("auto/garderBalance", balance != 1);
    s.setValue("auto/chaleurKelvins", autoedit::chaleurBornee(chaleurKelvins));
    // The older notch is dropped once its value is stored in kelvins, leaving one source for the
    // setting.
    s.remove("auto/chaleur");
    s.remove("auto/intensite");
}

QJsonObject ReglagesAuto::versJson() const {
    return QJsonObject{
        {"preset", preset},
        {"balance", balance},
        {"chaleurKelvins", autoedit::chaleurBornee(chaleurKelvins)},
    };
}

QString libelleChaleur(int kelvins) {
    // Widened before the sign is changed: negating the smallest int would overflow.
    const qint64 valeur = kelvins;
    QString chiffres = QString::number(valeur < 0 ? -valeur : valeur);
    // The last three digits are set apart by a no-break space: 1500 gives "+1 500 K", -300 gives
    // "−300 K" with a true minus sign, and 0 gives "+0 K".
    if (chiffres.size() > 3) chiffres.insert(chiffres.size() - 3, QChar(0x00A0));
    return (valeur < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) + chiffres + QChar(0x00A0) + QLatin1Char('K');
}

QString ReglagesAuto::cheminReference(const QString& cheminCatalogue) {
    return ReferenceAuto::cheminPourCatalogue(cheminCatalogue);
}

// The sliders come from the store, shared by all catalogues, while the reference belongs to this
// one. A missing or damaged reference file only leaves avecReference false.
ReglagesAuto ReglagesAuto::lirePour(const QString& cheminCatalogue) {
    ReglagesAuto r = lire();
    if (cheminCatalogue.isEmpty()) return r;
    r.reference = ReferenceAuto::charger(cheminCatalogue);
    r.avecReference = r.reference.valide;
    return r;
}

QString ReferenceAuto::cheminPourCatalogue(const QString& cheminCatalogue) {
    // Appended to the whole name, extension included: "a.db" gives "a.db.auto-reference.json". An
    // empty path would give the bare suffix, so the functions that touch the file test for it
    // first.
    return cheminCatalogue + QStringLiteral(".auto-reference.json");
}

ReferenceAuto ReferenceAuto::charger(const QString& cheminCatalogue) {
    if (cheminCatalogue.isEmpty()) return {};
    const std::optional<QJsonObject> o = lireObjet(cheminPourCatalogue(cheminCatalogue));
    return o ? depuisJson(*o) : ReferenceAuto{};
}

QJsonObject ReferenceAuto::versJson() const {
    // The settings text is nested as an object, because depuisJson rejects a string there. valide
    // is not written: reading works it out again from the fields.
    return QJsonObject{
        {"version", 1},
        {"photoId", qint64(photoId)},
        {"nomFichier", nomFichier},
        {"chemin", chemin},
        {"reglages", QJsonDocument::fromJson(reglages.toUtf8()).object()},
        {"medianeNeutre", medianeNeutre},
        {"exposition", exposition},
        {"temperature", temperature},
        {"tint", tint},
    };
}

ReferenceAuto ReferenceAuto::depuisJson(const QJsonObject& o) {
    ReferenceAuto r;
    if (o.isEmpty() || !o.contains("reglages")) return r;
    // Read through a variant to keep 64-bit ids; toInt would fall back to its default beyond 32
    // bits.
    r.photoId = o.value("photoId").toVariant().toLongLong();
    r.nomFichier = o.value("nomFichier").toString();
    r.chemin = o.value("chemin").toString();
    // Settings that are not an object are not settings: the record stays invalid.
    if (o.value("reglages").isObject())
        r.reglages = QString::fromUtf8(QJsonDocument(o.value("reglages").toObject()).toJson(QJsonDocument::Compact));
    r.medianeNeutre = o.value("medianeNeutre").toDouble(0);
    r.exposition = o.value("exposition").toDouble(0);
    r.temperature = o.value("temperature").toDouble(0);
    r.tint = o.value("tint").toDouble(0);
    engine::DevelopParams p;
    // Decided last, from the fields just read. A missing median reads as 0 and so fails the strict
    // bounds: 0.18 passes, 0 and 1 do not.
    r.valide = r.medianeNeutre > 0 && r.medianeNeutre < 1 && reglagesLisibles(r.reglages, &p);
    return r;
}

autoedit::ReferenceTons ReferenceAuto::versTons() const {
    autoedit::ReferenceTons t;
    engine::DevelopParams p;
    // The fields are public and may have changed since valide was set, so the settings are parsed
    // again before use.
    if (!valide || !reglagesLisibles(reglages, &p)) return t;
    t.reglages = std::move(p);
    t.medianeNeutre = medianeNeutre;
    t.exposition = exposition;
    t.temperature = temperature;
    t.tint = tint;
    t.valide = true;
    return t;
}

bool ReferenceAuto::enregistrer(const QString& cheminCatalogue) const {
    // An invalid record never replaces a reference file already there.
    if (cheminCatalogue.isEmpty() || !valide) return false;
    return enregistrerEntier(cheminPourCatalogue(cheminCatalogue),
                             QJsonDocument(versJson()).toJson(QJsonDocument::Indented));
}

bool ReferenceAuto::effacer(const QString& cheminCatalogue) {
    if (cheminCatalogue.isEmpty()) return false;
    const QString chemin = cheminPourCatalogue(cheminCatalogue);
    const QFileInfo info(chemin);
    // exists() follows links, so a link to a missing target looks absent; isSymLink catches it and
    // the link itself is removed. With nothing there, the goal is already met.
    if (!info.exists() && !info.isSymLink()) return true;
    return QFile::remove(chemin);
}

QString RendusAuto::cheminPourCatalogue(const QString& cheminCatalogue) {
    return cheminCatalogue + QStringLiteral(".auto-rendus.json");
}

RendusAuto RendusAuto::charger(const QString& cheminCatalogue) {
    RendusAuto r;
    if (cheminCatalogue.isEmpty()) return r;
    const std::optional<QJsonObject> o = lireObjet(cheminPourCatalogue(cheminCatalogue));
    if (!o) return r;
    const QJsonObject lus = o->value("rendus").toObject();
    for (auto it = lus.begin(); it != lus.end(); ++it) {
        bool ok = false;
        // JSON keys are text: "42" becomes id 42, "42a" is skipped. noterEcritures saves what was
        // loaded here, so a skipped key disappears at its next save.
        const qint64 id = it.key().toLongLong(&ok, 10);
        if (ok) r.rendus.insert(id, it.value().toString());
    }
    return r;
}

bool RendusAuto::enregistrer(const QString& cheminCatalogue) const {
    if (cheminCatalogue.isEmpty()) return false;
    QJsonObject rendusJson;
    for (auto it = rendus.begin(); it != rendus.end(); ++it) rendusJson.insert(QString::number(it.key()), it.value());
    return enregistrerEntier(cheminPourCatalogue(cheminCatalogue),
                             QJsonDocument(QJsonObject{{"rendus", rendusJson}}).toJson(QJsonDocument::Indented));
}

QString RendusAuto::empreinte(const std::string& developJson) {
    engine::DevelopParams p;
    if (!developJson.empty() && developJson != "{}") {
        std::string erreur;
        if (!engine::fromJson(developJson, &p, &erreur)) return QString();
    }
    // Cropping or straightening a photo after the Auto pass therefore keeps its fingerprint, while
    // a change to another serialised setting alters it.
    p.geometry = engine::DevelopParams::Geometry{};
    p.renderVersion = engine::DevelopParams{}.renderVersion;
    // Hashing the rewritten settings makes spacing and key order in the stored text irrelevant. It
    // also ties the saved fingerprints to toJson: if its output changes, they no longer match.
    const QByteArray octets = QByteArray::fromStdString(engine::toJson(p));
    return QString::fromLatin1(QCryptographicHash::hash(octets, QCryptographicHash::Sha1).toHex());
}

QString RendusAuto::texteRendusIllisibles() {
    return QStringLiteral("Provenance du rendu Auto non enregistrée\u00a0: fichier des rendus illisible");
}

bool RendusAuto::noterEcriture(const QString& cheminCatalogue, int64_t idPhoto, const std::string& developJson,
                               Signalement* signalement) {
    // There is one outcome per entry even on failure, so front() always has an element.
    return noterEcritures(cheminCatalogue, {{idPhoto, developJson}}, signalement).front();
}

std::vector<bool> RendusAuto::noterEcritures(const QString& cheminCatalogue,
                                             const std::vector<std::pair<int64_t, std::string>>& ecritures,
                                             Signalement* signalement) {
    if (signalement != nullptr) *signalement = {};
    std::vector<bool> issues(ecritures.size(), false);
    std::vector<QString> empreintes(ecritures.size());
    bool une = false;
    for (std::size_t i = 0; i < ecritures.size(); ++i) {
        // A skipped entry keeps an empty fingerprint, the mark of "not recordable" in the rest of
        // the function.
        if (ecritures[i].first < 0 || cheminCatalogue.isEmpty()) continue;
        empreintes[i] = empreinte(ecritures[i].second);
        une = une || !empreintes[i].isEmpty();
    }
    // With nothing to record the side file is not even opened, so damage to it goes unreported in
    // this case.
    if (!une) return issues;
    static std::mutex verrou;
    // Held from the read to the save: two threads that loaded the same content would otherwise
    // each save their own addition, and the first would be lost. Fingerprints are computed before
    // it, to keep the wait short.
    const std::lock_guard<std::mutex> tenu(verrou);
    const QString chemin = cheminPourCatalogue(cheminCatalogue);
    // A missing file is a normal start. It must be told from a damaged one here, because charger
    // returns an empty record for both and the save would then wipe the damaged file.
    if (QFileInfo::exists(chemin)) {
        // A damaged file is left as it is: nothing here overwrites it.
        const std::optional<QJsonObject> o = lireObjet(chemin);
        if (!o || !o->value("rendus").isObject()) {
            // Said once per file and process: later records fail the same way.
            static std::set<QString> signales;
            // insert reports true only for a path not yet in the set; the lock held above also
            // protects the set.
            const bool premier = signales.insert(chemin).second;
            if (premier) std::fprintf(stderr, "%s illisible, laissé tel quel\n", QFile::encodeName(chemin).constData());
            if (signalement != nullptr) *signalement = {true, premier};
            return issues;
        }
    }
    RendusAuto r = charger(cheminCatalogue);
    // New fingerprints join those already on file. If an id appears twice in the list, its last
    // usable entry wins.
    for (std::size_t i = 0; i < ecritures.size(); ++i)
        if (!empreintes[i].isEmpty()) r.rendus.insert(ecritures[i].first, empreintes[i]);
    if (!r.enregistrer(cheminCatalogue)) return issues;
    // Outcomes turn true only after the save, so a failed one reports false for the whole list.
    // With three entries whose second has a negative id, the result is true, false, true.
    for (std::size_t i = 0; i < ecritures.size(); ++i) issues[i] = !empreintes[i].isEmpty();
    return issues;
}

}  // namespace vantorel
