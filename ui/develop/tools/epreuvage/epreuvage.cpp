// Soft-proofing targets: resolving one to its ICC bytes and name, its
// settings key and its remembered options.

#include "ui/develop/tools/epreuvage/epreuvage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

#include "engine/color/color_transform.h"
#include "engine/color/soft_proof.h"

namespace vantorel::epreuvage {

namespace {

// A class of its own so that the translation tools see the context.
struct EpreuvageReglages {
    Q_DECLARE_TR_FUNCTIONS(EpreuvageReglages)
};

QString groupeCible(const QString& cle) { return QStringLiteral("epreuvage/cibles/") + cle; }

}  // namespace

// A stored value that is not a number reads as 0. The range is not checked here; profilDeCible
// turns down a number outside 0 to 5.
Cible cibleRetenue() { return QSettings().value(QStringLiteral("epreuvage/cible"), 0).toInt(); }

std::optional<ProfilCible> profilDeCible(Cible cible, const QString& chemin, QString* erreur) {
    ProfilCible r;
    if (cible >= 0 && cible <= 3) {
        static const char* const noms[] = {"sRGB", "Display P3", "Adobe RGB", "ProPhoto RGB"};
        // The cast relies on the Predefini values following the same order as the names above.
        const std::vector<uint8_t> octets =
            EpreuvageEcran::profilPredefini(EpreuvageEcran::Predefini(cible));
        // QByteArray copies the bytes, so the local vector may go away.
        r.icc = QByteArray(reinterpret_cast<const char*>(octets.data()), qsizetype(octets.size()));
        r.nom = QString::fromLatin1(noms[cible]);
    } else if (cible == 4 || cible == 5) {
        // Target 4 ignores the path given by the caller and reads the print setting at each call.
        r.chemin = cible == 4 ? profilImpressionRegle() : chemin;
        if (cible == 4 && r.chemin.isEmpty()) {
            if (erreur)
                *erreur = EpreuvageReglages::tr("Aucun profil d'impression n'est réglé. Choisissez-le dans le dialogue Imprimer.");
            return std::nullopt;
        }
        std::string message;
        const auto profil = ColorTransform::lireProfilEpreuve(r.chemin.toStdString(), &message);
        if (!profil) {
            if (erreur) *erreur = QString::fromStdString(message);
            return std::nullopt;
        }
        r.icc = QByteArray(reinterpret_cast<const char*>(profil->octets.data()), qsizetype(profil->octets.size()));
        r.nom = QString::fromStdString(profil->description);
        // A profile without a description is named after its file: "papier.mat.icc" gives
        // "papier.mat".
        if (r.nom.isEmpty()) r.nom = QFileInfo(r.chemin).completeBaseName();
    }
    // Common exit for an empty profile and for a target outside 0 to 5, which matches neither
    // branch above. It upholds the rule that a returned profile has bytes.
    if (r.icc.isEmpty()) {
        if (erreur) *erreur = EpreuvageReglages::tr("Ce profil n'a pas pu être lu.");
        return std::nullopt;
    }
    return r;
}

QString cleDeCible(Cible cible, const QString& chemin) {
    switch (cible) {
    case 0: return QStringLiteral("srgb");
    case 1: return QStringLiteral("display-p3");
    case 2: return QStringLiteral("adobe-rgb");
    case 3: return QStringLiteral("prophoto");
    default: break;
    }
    // Hashing yields a key without slashes, which QSettings would read as nested groups. The path
    // is hashed as text, so two spellings of one file give two keys.
    const QByteArray empreinte = QCryptographicHash::hash(chemin.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("icc-") + QString::fromLatin1(empreinte.left(16));
}

ReglagesCible lireReglagesCible(const QString& cle) {
    QSettings s;
    s.beginGroup(groupeCible(cle));
    ReglagesCible r;
    // The defaults match those of ReglagesCible, so a target never saved reads as a fresh struct.
    r.intention = s.value(QStringLiteral("intention"), 0).toInt();
    r.alerte = s.value(QStringLiteral("alerte"), false).toBool();
    r.papier = s.value(QStringLiteral("papier"), false).toBool();
    return r;
}

void ecrireReglagesCible(const QString& cle, const ReglagesCible& reglages) {
    QSettings s;
    s.beginGroup(groupeCible(cle));
    s.setValue(QStringLiteral("intention"), reglages.intention);
    s.setValue(QStringLiteral("alerte"), reglages.alerte);
    s.setValue(QStringLiteral("papier"), reglages.papier);
}

QString profilImpressionRegle() {
    // A path made only of spaces counts as unset, which lets profilDeCible give its own message
    // for target 4.
    return QSettings().value(QStringLiteral("printdirect/icc")).toString().trimmed();
}

}  // namespace vantorel::epreuvage
