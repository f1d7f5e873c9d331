#include "platform/application_externe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace vantorel::plateforme {

namespace {

// Largest desktop entry read from disk.
constexpr qint64 kTailleMaxEntree = 1 << 20;

// The [Desktop Entry] group's keys and raw values (the first of a repeated
// key wins); nothing when the text has no such group.
std::optional<QHash<QString, QString>> groupeEntree(const QByteArray& texte) {
    QHash<QString, QString> cles;
    bool vu = false;
    bool dedans = false;
    for (QByteArray ligne : texte.split('\n')) {
        ligne = ligne.trimmed();
        if (ligne.isEmpty() || ligne.startsWith('#')) continue;
        if (ligne.startsWith('[')) {
            dedans = ligne == "[Desktop Entry]";
            vu = vu || dedans;
            continue;
        }
        if (!dedans) continue;
        const int egal = ligne.indexOf('=');
        if (egal <= 0) continue;
        const QString cle = QString::fromUtf8(ligne.left(egal).trimmed());
        if (!cles.contains(cle)) cles.insert(cle, QString::fromUtf8(ligne.mid(egal + 1).trimmed()));
    }
    if (!vu) return std::nullopt;
    return cles;
}

// The string escapes of a value (\s \n \t \r \\); any other backslash stays
// for the Exec quoting to read.
QString sansEchappements(const QString& valeur) {
    QString sortie;
    sortie.reserve(valeur.size());
    for (qsizetype i = 0; i < valeur.size(); ++i) {
        const QChar c = valeur[i];
        if (c != QLatin1Char('\\') || i + 1 >= valeur.size()) {
            sortie += c;
            continue;
        }
        const QChar s = valeur[++i];
        if (s == QLatin1Char('s')) sortie += QLatin1Char(' ');
        else if (s == QLatin1Char('n')) sortie += QLatin1Char('\n');
        else if (s == QLatin1Char('t')) sortie += QLatin1Char('\t');
        else if (s == QLatin1Char('r')) sortie += QLatin1Char('\r');
        else if (s == QLatin1Char('\\')) sortie += QLatin1Char('\\');
        else sortie += QLatin1Char('\\'), sortie += s;
    }
    return sortie;
}

// The Exec line's arguments: separated by blanks, double quotes group, and
// inside them a backslash takes the next " ` $ or \ literally. Nothing, with
// the reason, for a line that cannot be split safely: an unclosed quote, a
// reserved character outside quotes, an unescaped $ or ` inside them (a
// shell would act on them), a field code inside quotes (the file would
// become text inside another argument, perhaps a shell's command).
std::optional<QStringList> decouper(const QString& exec, QString* raison) {
    static const QString kReserves = QStringLiteral("'\\><~|&;$*?#()`");
    QStringList arguments;
    QString courant;
    bool jeton = false;
    bool guillemets = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (guillemets) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                courant += exec[++i];
            } else if (c == QLatin1Char('"')) {
                guillemets = false;
            } else if (c == QLatin1Char('$') || c == QLatin1Char('`')) {
                *raison = QStringLiteral("caractère « %1 » non échappé entre guillemets").arg(c);
                return std::nullopt;
            } else if (c == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1].isLetter()) {
                *raison = QStringLiteral("code %%1 entre guillemets").arg(exec[i + 1]);
                return std::nullopt;
            } else {
                courant += c;
                // %% stays whole for the codes to read.
                if (c == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%')) courant += exec[++i];
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (jeton) arguments << courant;
            courant.clear();
            jeton = false;
        } else if (c == QLatin1Char('"')) {
            guillemets = true;
            jeton = true;
        } else if (kReserves.contains(c)) {
            *raison = QStringLiteral("caractère réservé « %1 » hors guillemets").arg(c);
            return std::nullopt;
        } else {
            courant += c;
            jeton = true;
        }
    }
    if (guillemets) {
        *raison = QStringLiteral("guillemet non fermé");
        return std::nullopt;
    }
    if (jeton) arguments << courant;
    return arguments;
}

bool codeDeFichier(QChar c) {
    return c == QLatin1Char('f') || c == QLatin1Char('F') || c == QLatin1Char('u') || c == QLatin1Char('U');
}

QString nomDepuisCles(const QHash<QString, QString>& cles) {
    for (const char* cle : {"Name[fr]", "Name"}) {
        const QString nom = sansEchappements(cles.value(QString::fromLatin1(cle)));
        if (!nom.isEmpty()) return nom;
    }
    return QString();
}

void poser(QString* erreur, const QString& texte) {
    if (erreur != nullptr) *erreur = texte;
}

} // namespace

std::optional<Lancement> lancementDepuisEntree(const QByteArray& texte, const QString& cheminEntree,
                                               const QString& fichier, QString* erreur) {
    const std::optional<QHash<QString, QString>> cles = groupeEntree(texte);
    if (!cles) {
        poser(erreur, QStringLiteral("Entrée d'application sans groupe [Desktop Entry]"));
        return std::nullopt;
    }
    const QString type = cles->value(QStringLiteral("Type"));
    if (!type.isEmpty() && type != QLatin1String("Application")) {
        poser(erreur, QStringLiteral("Cette entrée n'est pas une application (Type=%1)").arg(type));
        return std::nullopt;
    }
    const QString exec = sansEchappements(cles->value(QStringLiteral("Exec")));
    if (exec.trimmed().isEmpty()) {
        poser(erreur, QStringLiteral("Cette entrée n'a pas de ligne Exec"));
        return std::nullopt;
    }
    QString raison;
    const std::optional<QStringList> jetons = decouper(exec, &raison);
    if (!jetons) {
        poser(erreur, QStringLiteral("Ligne Exec refusée (%1) : %2").arg(raison, exec));
        return std::nullopt;
    }
    const QString nom = nomDepuisCles(*cles);
    const QString icone = sansEchappements(cles->value(QStringLiteral("Icon")));
    QStringList arguments;
    bool fichierPlace = false;
    for (const QString& jeton : *jetons) {
        // Codes standing alone become whole arguments.
        if (jeton.size() == 2 && jeton[0] == QLatin1Char('%')) {
            const QChar code = jeton[1];
            if (codeDeFichier(code)) {
                arguments << fichier;
                fichierPlace = true;
                continue;
            }
            if (code == QLatin1Char('i')) {
                if (!icone.isEmpty()) arguments << QStringLiteral("--icon") << icone;
                continue;
            }
            if (code == QLatin1Char('c')) {
                if (!nom.isEmpty()) arguments << nom;
                continue;
            }
            if (code == QLatin1Char('k')) {
                arguments << cheminEntree;
                continue;
            }
            if (code != QLatin1Char('%')) continue;
        }
        QString argument;
        for (qsizetype i = 0; i < jeton.size(); ++i) {
            if (jeton[i] != QLatin1Char('%') || i + 1 >= jeton.size()) {
                argument += jeton[i];
                continue;
            }
            const QChar code = jeton[++i];
            if (code == QLatin1Char('%')) {
                argument += QLatin1Char('%');
            } else if (codeDeFichier(code)) {
                // Pasted into a longer argument, the file's characters could
                // act (a shell's command, an option): a code of its own only.
                poser(erreur, QStringLiteral("Ligne Exec refusée (%%1 doit être un argument à lui seul) : %2")
                                  .arg(code)
                                  .arg(exec));
                return std::nullopt;
            } else if (code == QLatin1Char('c')) {
                argument += nom;
            } else if (code == QLatin1Char('k')) {
                argument += cheminEntree;
            }
            // %i inside an argument, the deprecated and unknown codes: dropped.
        }
        arguments << argument;
    }
    if (arguments.isEmpty() || arguments.first().isEmpty()) {
        poser(erreur, QStringLiteral("Ligne Exec sans programme : %1").arg(exec));
        return std::nullopt;
    }
    if (!fichierPlace) arguments << fichier;
    Lancement lancement;
    lancement.programme = arguments.takeFirst();
    lancement.arguments = arguments;
    return lancement;
}

QString nomDansEntree(const QByteArray& texte) {
    const std::optional<QHash<QString, QString>> cles = groupeEntree(texte);
    return cles ? nomDepuisCles(*cles) : QString();
}

namespace {

bool estEntreeBureau(const QString& chemin) { return chemin.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive); }

// Opened once without blocking and checked on its descriptor: a FIFO, a
// device or an oversized file at the name is refused at once.
std::optional<QByteArray> lireEntree(const QString& chemin) {
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const int drapeaux = ::fcntl(fd, F_GETFL);
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kTailleMaxEntree || drapeaux < 0 ||
        ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK) != 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte past the bound shows a file that grew since fstat.
    QByteArray octets = f.read(kTailleMaxEntree + 1);
    if (octets.size() > kTailleMaxEntree) return std::nullopt;
    return octets;
}

} // namespace

std::optional<Lancement> lancementPour(const QString& application, const QString& fichier, QString* erreur) {
    if (estEntreeBureau(application)) {
        const std::optional<QByteArray> texte = lireEntree(application);
        if (!texte) {
            poser(erreur, QStringLiteral("Entrée d'application illisible : %1").arg(application));
            return std::nullopt;
        }
        std::optional<Lancement> lancement = lancementDepuisEntree(*texte, application, fichier, erreur);
        if (!lancement) return std::nullopt;
        const QFileInfo programme(lancement->programme);
        const QString trouve = programme.isAbsolute()
                                   ? (programme.isFile() && programme.isExecutable() ? programme.filePath() : QString())
                                   : QStandardPaths::findExecutable(lancement->programme);
        if (trouve.isEmpty()) {
            poser(erreur, QStringLiteral("Programme introuvable : %1").arg(lancement->programme));
            return std::nullopt;
        }
        // The desktop's own launcher starts the entry as the desktop would
        // (its working folder, startup notification, the file as a path or
        // URI as the entry asks); the file stays one argument of its own.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (!gio.isEmpty())
            return Lancement{gio, {QStringLiteral("launch"), QFileInfo(application).absoluteFilePath(), fichier}};
        lancement->programme = trouve;
        return lancement;
    }
    const QFileInfo info(application);
    if (info.isFile() && info.isExecutable()) return Lancement{info.absoluteFilePath(), {fichier}};
    poser(erreur, QStringLiteral("Ni une entrée .desktop ni un exécutable : %1").arg(application));
    return std::nullopt;
}

bool ouvrirAvecApplication(const QString& application, const QString& fichier, QString* erreur) {
    const std::optional<Lancement> lancement = lancementPour(application, fichier, erreur);
    if (!lancement) return false;
    if (QProcess::startDetached(lancement->programme, lancement->arguments)) return true;
    poser(erreur, QStringLiteral("Lancement impossible : %1").arg(lancement->programme));
    return false;
}

QString nomApplication(const QString& application) {
    if (estEntreeBureau(application))
        if (const std::optional<QByteArray> texte = lireEntree(application)) {
            const QString nom = nomDansEntree(*texte);
            if (!nom.isEmpty()) return nom;
        }
    return QFileInfo(application).completeBaseName();
}

} // namespace vantorel::plateforme
