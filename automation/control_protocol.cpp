/*
 * Decodes request lines, builds reply lines and looks after what the control boundary keeps on
 * disk and in the settings. Every stored path derives from dossierSupport, and both the token and
 * the journal go through preparerDossierSupport before ouvrirEcriture opens their file, so a
 * folder that fails its checks receives nothing. Replies and journal entries share one compact
 * form that ends with a line feed. The path rule stands apart: it reduces both sides to a
 * canonical form and then compares prefixes.
 */
#include "automation/control_protocol.h"
#include "automation/options_automatisation.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/model/file_access.h"

namespace vantorel::controle {

namespace {

const QString kIllisible = QStringLiteral("Requête illisible : un objet JSON par ligne est attendu.");

// Compact JSON escapes line feeds inside strings, so the one appended here is the only one and
// marks the end of the message.
QByteArray ligneCompacte(const QJsonObject& o) {
    QByteArray ligne = QJsonDocument(o).toJson(QJsonDocument::Compact);
    ligne.append('\n');
    return ligne;
}

// write may take fewer bytes than asked: for 100 bytes of which 60 are taken, p moves on by 60 and
// the loop asks for the last 40. An interrupted call is retried, while a result of zero counts as
// failure so that the loop cannot spin.
bool ecrireTout(int fd, const QByteArray& octets) {
    const char* p = octets.constData();
    qsizetype reste = octets.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, size_t(reste));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        reste -= n;
    }
    return true;
}

// Opens a file of the support folder for writing: never through a link,
// never a FIFO or a device, owner-only.
int ouvrirEcriture(const QString& chemin, int drapeaux) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no reader. The mode 0600 applies
    // only when the file is created, hence the fchmod below for one that already exists.
    const int fd = ::open(QFile::encodeName(chemin).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | drapeaux, 0600);
    if (fd < 0) return -1;
    struct ::stat st {};
    // Checks the open descriptor, not the path, so the file examined is the one that will be
    // written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool lireRequete(const QByteArray& ligne, Requete* r, QString* message) {
    *r = Requete{};
    const auto refuser = [&](const QString& m) {
        if (message != nullptr) *message = m;
        return false;
    };
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(ligne, &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject()) return refuser(kIllisible);
    const QJsonObject o = doc.object();
    // Decoded before any check that can refuse the object, so that the error reply carries it. A
    // missing id becomes null because inserting an undefined value into a QJsonObject removes the
    // key.
    r->id = o.contains(QLatin1String("id")) ? o.value(QLatin1String("id")) : QJsonValue(QJsonValue::Null);
    const QJsonValue commande = o.value(QLatin1String("commande"));
    if (!commande.isString() || commande.toString().isEmpty())
        return refuser(QStringLiteral("Requête sans « commande »."));
    r->commande = commande.toString();
    const QJsonValue arguments = o.value(QLatin1String("arguments"));
    // Missing and null both mean no arguments, and toObject then gives an empty object.
    if (!arguments.isUndefined() && !arguments.isNull() && !arguments.isObject())
        return refuser(QStringLiteral("« arguments » doit être un objet."));
    r->arguments = arguments.toObject();
    // Compared with the JSON value true, so the string "true" or the number 1 does not confirm.
    r->confirmer = o.value(QLatin1String("confirmer")) == QJsonValue(true) ||
                   r->arguments.value(QLatin1String("confirmer")) == QJsonValue(true);
    r->jeton = o.value(QLatin1String("jeton")).toString();
    r->client = o.value(QLatin1String("client")).toString().left(kLongueurClient);
    return true;
}

QByteArray reponseOk(const QJsonValue& id, const QJsonValue& resultat) {
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("ok"), true);
    o.insert(QLatin1String("resultat"), resultat);
    return ligneCompacte(o);
}

QByteArray reponseErreur(const QJsonValue& id, const QString& message) {
    QJsonObject o;
    o.insert(QLatin1String("erreur"), message);
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("ok"), false);
    return ligneCompacte(o);
}

QString dossierSupport() {
    const QString dossier = optionsAutomatisation().dossierControle;
    // Cleaning also drops a trailing slash, which would make the open in preparerDossierSupport
    // follow a link at the folder's name despite O_NOFOLLOW.
    if (!dossier.isEmpty()) return QDir::cleanPath(dossier);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Ardelune Studio"));
}

bool preparerDossierSupport(QString* message) {
    const QString dossier = dossierSupport();
    const auto echec = [&] {
        if (message != nullptr) *message = QStringLiteral("Dossier de support impossible à créer : %1").arg(dossier);
        return false;
    };
    if (dossier.isEmpty() || !QDir().mkpath(dossier)) return echec();
    // The folder itself, never through a link at its name: a link or another
    // user's folder would hold the socket and the token.
    const int fd = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return echec();
    struct ::stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // The mask covers the set-id and sticky bits as well as the permissions. A folder found at
    // 0755 is changed, then read again, because success needs the mode actually in place and not
    // just an accepted fchmod.
    if (ok && (st.st_mode & 07777) != 0700) {
        ok = ::fchmod(fd, 0700) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == 0700;
    }
    ::close(fd);
    return ok ? true : echec();
}

QString cheminSocket() { return dossierSupport() + QStringLiteral("/controle.sock"); }
QString cheminJournal() { return dossierSupport() + QStringLiteral("/controle-journal.jsonl"); }
QString cheminJeton() { return dossierSupport() + QStringLiteral("/jeton"); }

bool pilotageAutorise() { return QSettings().value(QStringLiteral("controle/pilotageLocal"), false).toBool(); }
bool lectureSeule() { return QSettings().value(QStringLiteral("controle/lectureSeule"), true).toBool(); }
void poserPilotageAutorise(bool oui) {
    QSettings r;
    poserPilotageAutorise(r, oui);
}
void poserLectureSeule(bool oui) {
    QSettings r;
    poserLectureSeule(r, oui);
}
void poserPilotageAutorise(QSettings& r, bool oui) { r.setValue(QStringLiteral("controle/pilotageLocal"), oui); }
void poserLectureSeule(QSettings& r, bool oui) { r.setValue(QStringLiteral("controle/lectureSeule"), oui); }

// Reuses the stored token so that clients which have read the file keep working across starts. A
// missing, unreadable or too short one is replaced, and the support folder is prepared only in
// that case.
QString jetonLocal(QString* message) {
    const QString chemin = cheminJeton();
    {
        std::string contenu;
        if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), 64 * 1024, contenu) ==
            engine::LectureFichier::ok) {
            const QString jeton = QString::fromLatin1(QByteArray::fromStdString(contenu).trimmed());
            if (jeton.size() >= 32) return jeton;
        }
    }
    if (!preparerDossierSupport(message)) return {};
    QByteArray chiffres;
    chiffres.reserve(65);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        // Keeps the top byte of each 32-bit draw and writes it as two digits: 0xA7 gives "a" then
        // "7". Thirty-two rounds make the 64 digits.
        const auto octet = quint8(QRandomGenerator::system()->generate() >> 24);
        chiffres.append(kHex[octet >> 4]);
        chiffres.append(kHex[octet & 15]);
    }
    const int fd = ouvrirEcriture(chemin, O_TRUNC);
    const bool ok = fd >= 0 && ecrireTout(fd, chiffres + '\n');
    if (fd >= 0) ::close(fd);
    // The digits are not returned when the write failed, since a client reading the file could not
    // present them.
    if (!ok) {
        if (message != nullptr) *message = QStringLiteral("Jeton impossible à écrire : %1").arg(chemin);
        return {};
    }
    return QString::fromLatin1(chiffres);
}

bool jetonsEgaux(const QString& presente, const QString& attendu) {
    const QByteArray a = presente.toLatin1();
    const QByteArray b = attendu.toLatin1();
    if (a.isEmpty() || a.size() != b.size()) return false;
    // Gathers the differing bits of every position and is tested once after the loop, so an early
    // mismatch does not end the comparison sooner.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

namespace detail {

QString formeCanonique(const QString& chemin) {
    const QString propre = QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
    QString courant = propre;
    QString suffixe;
    // Climbs to the nearest existing ancestor, since only an existing path can have its links
    // resolved. If /data/lien links to /vol/photos and "new" does not exist, /data/lien/new/a.jpg
    // leaves the suffix "/new/a.jpg" and becomes /vol/photos/new/a.jpg.
    while (!courant.isEmpty() && !QFileInfo::exists(courant)) {
        const qsizetype barre = courant.lastIndexOf(QLatin1Char('/'));
        if (barre <= 0) return propre;
        suffixe.prepend(courant.mid(barre));
        courant.truncate(barre);
    }
    if (courant.isEmpty()) return propre;
    const QString resolu = QFileInfo(courant).canonicalFilePath();
    return resolu.isEmpty() ? propre : QDir::cleanPath(resolu + suffixe);
}

QByteArray couperUtf8(const QByteArray& texte, int max) {
    if (texte.size() <= max) return texte;
    qsizetype fin = max;
    // Back over continuation bytes to the start of the character that the
    // cut would split, unless that character ends exactly at the cut.
    qsizetype debut = fin;
    while (debut > 0 && (static_cast<unsigned char>(texte[debut]) & 0xC0) == 0x80) --debut;
    // For "abcdé", 6 bytes long, and a max of 5, the byte at 5 continues the character begun at 4,
    // so the cut moves to 4 and leaves "abcd".
    if (debut < fin) fin = debut;
    return texte.left(fin);
}

}  // namespace detail

bool cheminDans(const QString& chemin, const QStringList& racines) {
    // A relative path would depend on the working directory, so it is refused, and relative roots
    // are skipped below.
    if (chemin.isEmpty() || QDir::isRelativePath(chemin)) return false;
    const QString forme = detail::formeCanonique(chemin);
    for (const QString& racine : racines) {
        if (racine.isEmpty() || QDir::isRelativePath(racine)) continue;
        const QString r = detail::formeCanonique(racine);
        if (forme == r) return true;
        // The closing slash keeps /photos from matching /photos2. The root "/" already has it and
        // must not get a second.
        const QString prefixe = r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
        if (forme.startsWith(prefixe)) return true;
    }
    return false;
}

void journaliser(const Requete& r, bool ok, const QString& detailTexte) {
    if (!preparerDossierSupport()) return;
    const QString journal = cheminJournal();
    struct ::stat st {};
    // The size is tested before the append, so the journal can pass the bound by one entry. A
    // single former journal is kept and replaced at each rotation.
    if (::lstat(QFile::encodeName(journal).constData(), &st) == 0 && st.st_size > kTailleJournal) {
        const QString ancien = dossierSupport() + QStringLiteral("/controle-journal.1.jsonl");
        ::unlink(QFile::encodeName(ancien).constData());
        ::rename(QFile::encodeName(journal).constData(), QFile::encodeName(ancien).constData());
    }
    QJsonObject entree;
    entree.insert(QLatin1String("date"),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    entree.insert(QLatin1String("commande"), r.commande);
    if (!r.client.isEmpty()) entree.insert(QLatin1String("client"), r.client);
    QJsonObject arguments = r.arguments;
    if (arguments.contains(QLatin1String("reglages"))) {
        QByteArray texte =
            QJsonDocument(arguments.value(QLatin1String("reglages")).toObject()).toJson(QJsonDocument::Compact);
        // The kept bytes are followed by a three-byte ellipsis. Shortened JSON no longer parses,
        // so the settings are stored as a string, whether cut or not.
        if (texte.size() > kReglagesJournal) texte = detail::couperUtf8(texte, kReglagesJournal) + "\xE2\x80\xA6";
        arguments.insert(QLatin1String("reglages"), QString::fromUtf8(texte));
    }
    entree.insert(QLatin1String("arguments"), arguments);
    entree.insert(QLatin1String("ok"), ok);
    if (!detailTexte.isEmpty()) entree.insert(QLatin1String("detail"), detailTexte);
    const int fd = ouvrirEcriture(journal, O_APPEND);
    if (fd < 0) return;
    ecrireTout(fd, ligneCompacte(entree));
    ::close(fd);
}

}  // namespace vantorel::controle
