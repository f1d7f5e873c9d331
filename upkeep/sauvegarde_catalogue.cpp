#include "upkeep/sauvegarde_catalogue.h"

#include "catalog/catalog.h"
#include "catalog/catalog_lock.h"
#include "platform/fil_calcul.h"
#include "ui/tasks/ecrivain_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantorel {

namespace {

const QString kPrefixeEtat = QStringLiteral("catalogue/sauvegardeEtat/");

QString traduire(const char* texte) { return QCoreApplication::translate("SauvegardeCatalogue", texte); }

QString texteRaison(SauvegardeCatalogue::Raison raison) {
    switch (raison) {
        case SauvegardeCatalogue::Fermeture: return QStringLiteral("fermeture");
        case SauvegardeCatalogue::Session: return QStringLiteral("session");
        case SauvegardeCatalogue::Manuelle: return QStringLiteral("manuelle");
    }
    return {};
}

QLocale localeInterface() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && app->property("arlLangueInterface").toString() == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale(QLocale::French, QLocale::France);
}

QString texteDate(const QDateTime& dt) { return localeInterface().toString(dt.date(), QStringLiteral("d MMMM yyyy")); }

// Where the copies of a catalogue go, and the parts of their names.
struct NomsCopies {
    QString dossier;  // absolute
    QString base;     // file name without its last extension
    QString ext;      // that extension
};

NomsCopies nomsCopies(const QString& chemin) {
    const QFileInfo info(chemin);
    NomsCopies n;
    n.dossier = info.absolutePath() + QStringLiteral("/backups");
    n.base = info.completeBaseName();
    n.ext = info.suffix();
    return n;
}

// The whole name of one of this catalogue's copies: the base, "-session-"
// or "-", the stamp, an optional "-N", the extension. A copy of another
// catalogue whose name starts with this base and a dash (Photos and
// Photos-2) has another shape and is never taken for one of ours.
QRegularExpression formeCopie(const NomsCopies& n, bool session, const QString& fin = QString()) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(n.base) +
                              (session ? QStringLiteral("-session-") : QStringLiteral("-")) +
                              QStringLiteral("\\d{8}-\\d{6}(?:-\\d+)?\\.") + QRegularExpression::escape(n.ext) + fin +
                              QStringLiteral("$"));
}

// This catalogue's copies of one kind, newest first.
QFileInfoList listerSauvegardes(const NomsCopies& n, bool session) {
    QDir dossier(n.dossier);
    dossier.setNameFilters({n.base + QStringLiteral("-*.") + n.ext});
    dossier.setFilter(QDir::Files);
    const QRegularExpression forme = formeCopie(n, session);
    QFileInfoList copies;
    for (const QFileInfo& f : dossier.entryInfoList()) {
        const QString nom = f.fileName();
        if (!nom.endsWith(QLatin1Char('.') + n.ext, Qt::CaseSensitive)) continue;
        if (forme.match(nom).hasMatch()) copies.push_back(f);
    }
    std::sort(copies.begin(), copies.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const qint64 ta = a.lastModified().toMSecsSinceEpoch(), tb = b.lastModified().toMSecsSinceEpoch();
        if (ta != tb) return ta > tb;
        return a.fileName() > b.fileName();
    });
    return copies;
}

void effacerCopieTemporaire(const QString& chemin) {
    for (const QString& suffixe : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(chemin + suffixe);
}

// Temporary copies that a run ended without warning (the program killed
// during a copy) left in the folder.
void effacerCopiesInterrompues(const NomsCopies& n) {
    QDir dossier(n.dossier);
    dossier.setFilter(QDir::Files | QDir::Hidden);
    dossier.setNameFilters({n.base + QStringLiteral("-*.partiel*")});
    const QString fin = QStringLiteral("\\.partiel(?:-journal|-wal|-shm)?");
    const QRegularExpression regulieres = formeCopie(n, false, fin), session = formeCopie(n, true, fin);
    for (const QFileInfo& f : dossier.entryInfoList())
        if (regulieres.match(f.fileName()).hasMatch() || session.match(f.fileName()).hasMatch())
            QFile::remove(f.absoluteFilePath());
}

// Gives the copy its final name without ever replacing a file there.
bool renommerSansRemplacer(const QString& source, const QString& cible) {
    const QByteArray de = QFile::encodeName(source), vers = QFile::encodeName(cible);
    if (::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, vers.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the exclusive rename: a hard link is exclusive too.
    if (::link(de.constData(), vers.constData()) != 0) return false;
    ::unlink(de.constData());
    return true;
}

// The worker yields the processors and the disk to the interface.
void abaisserPrioriteDuFil() {
    thread_local bool fait = false;
    if (fait) return;
    fait = true;
    reglages::marquerFilDeFond();
    constexpr int kQuiProcessus = 1, kClasseInactive = 3, kDecalageClasse = 13;
    ::syscall(SYS_ioprio_set, kQuiProcessus, 0, kClasseInactive << kDecalageClasse);
}

}  // namespace

// ---- Empreinte

QString SauvegardeCatalogue::Empreinte::enTexte() const {
    return QStringLiteral("%1/%2/%3/%4").arg(dateCatalogue).arg(tailleCatalogue).arg(dateWal).arg(tailleWal);
}

SauvegardeCatalogue::Empreinte SauvegardeCatalogue::Empreinte::depuisTexte(const QString& texte) {
    const QStringList parts = texte.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() != 4) return {};
    qint64 v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toLongLong(&ok, 10);
        if (!ok) return {};
    }
    return {v[0], v[1], v[2], v[3]};
}

SauvegardeCatalogue::Empreinte SauvegardeCatalogue::Empreinte::lire(const QString& chemin) {
    Empreinte e;
    const QFileInfo catalogue(chemin);
    if (!catalogue.exists()) return e;
    e.dateCatalogue = catalogue.lastModified().toMSecsSinceEpoch();
    e.tailleCatalogue = catalogue.size();
    const QFileInfo wal(chemin + QStringLiteral("-wal"));
    if (wal.exists()) {
        e.dateWal = wal.lastModified().toMSecsSinceEpoch();
        e.tailleWal = wal.size();
    }
    return e;
}

// ---- the service

SauvegardeCatalogue::SauvegardeCatalogue(QObject* parent)
    : QObject(parent), debutSession_(QDateTime::currentDateTime()) {
    qRegisterMetaType<Resultat>();
}

SauvegardeCatalogue::~SauvegardeCatalogue() {
    fil_.reset();  // waits for the running copy
}

QString SauvegardeCatalogue::cleCadenceFermeture() { return QStringLiteral("catalogue/sauvegarde"); }
QString SauvegardeCatalogue::cleSessionHeures() { return QStringLiteral("catalogue/sauvegardeSessionHeures"); }

QString SauvegardeCatalogue::cadenceFermeture() {
    const QString lue = QSettings().value(cleCadenceFermeture(), QStringLiteral("quotidien")).toString();
    if (lue == QLatin1String("hebdo") || lue == QLatin1String("jamais") || lue == QLatin1String("fermeture")) return lue;
    return QStringLiteral("quotidien");
}

int SauvegardeCatalogue::sessionHeures() {
    bool ok = false;
    const int lues = QSettings().value(cleSessionHeures(), 2).toInt(&ok);
    if (ok && (lues == 0 || lues == 1 || lues == 2 || lues == 4)) return lues;
    return 2;
}

bool SauvegardeCatalogue::doitSauvegarder(Raison raison, const QString& cadence, int heures, const QDateTime& derniere,
                                          const QDateTime& debut, const QDateTime& maintenant, bool modifie) {
    switch (raison) {
        case Manuelle: return true;
        case Session: {
            if (heures < 1 || !modifie) return false;
            QDateTime reference = debut;
            if (derniere.isValid() && (!reference.isValid() || reference < derniere)) reference = derniere;
            if (!reference.isValid()) return true;
            return reference.secsTo(maintenant) >= qint64(heures) * 3600;
        }
        case Fermeture: {
            if (cadence == QLatin1String("jamais")) return false;
            if (cadence == QLatin1String("fermeture")) return true;
            const qint64 limite = cadence == QLatin1String("hebdo") ? 604800 : 86400;
            return !derniere.isValid() || derniere.secsTo(maintenant) >= limite;
        }
    }
    return false;
}

bool SauvegardeCatalogue::faut(Raison raison, const QString& chemin, const QDateTime& maintenant) const {
    if (raison == Manuelle) return true;
    if (!QFileInfo::exists(chemin)) return false;
    const NomsCopies noms = nomsCopies(chemin);
    if (raison == Fermeture) {
        const QFileInfoList regulieres = listerSauvegardes(noms, false);
        const QDateTime derniere = regulieres.isEmpty() ? QDateTime() : regulieres.first().lastModified();
        return doitSauvegarder(Fermeture, cadenceFermeture(), 0, derniere, debutSession_, maintenant, true);
    }
    if (raison != Session) return false;
    const Etat etat = lireEtat();
    const QString absolu = QFileInfo(chemin).absoluteFilePath();
    QDateTime derniere;
    bool modifie = true;
    if (etat.reussiteDate.isValid() && QFileInfo(etat.catalogue).absoluteFilePath() == absolu) {
        derniere = etat.reussiteDate;
        modifie = etat.reussiteEmpreinte.dateCatalogue < 0 || Empreinte::lire(absolu) != etat.reussiteEmpreinte;
    } else {
        const QFileInfoList regulieres = listerSauvegardes(noms, false), session = listerSauvegardes(noms, true);
        if (!regulieres.isEmpty()) derniere = regulieres.first().lastModified();
        if (!session.isEmpty() && (!derniere.isValid() || session.first().lastModified() > derniere))
            derniere = session.first().lastModified();
    }
    return doitSauvegarder(Session, cadenceFermeture(), sessionHeures(), derniere, debutSession_, maintenant, modifie);
}

SauvegardeCatalogue::Resultat SauvegardeCatalogue::executer(Catalog& catalogue, Raison raison,
                                                            const QDateTime& maintenant) {
    Resultat r;
    r.raison = raison;
    r.date = maintenant;
    const QFileInfo info(QString::fromStdString(catalogue.catalogPath()));
    r.catalogue = info.absoluteFilePath();
    if (!info.exists()) {
        r.message = traduire("le catalogue « %1 » est introuvable sur le disque").arg(info.fileName());
        return r;
    }
    r.empreinte = Empreinte::lire(r.catalogue);
    const NomsCopies noms = nomsCopies(r.catalogue);
    if (!QDir().mkpath(noms.dossier)) {
        r.message = traduire("impossible de créer le dossier backups à côté du catalogue (droits d'écriture ou "
                             "disque plein\u00A0?)");
        return r;
    }
    effacerCopiesInterrompues(noms);
    const QString souche = noms.dossier + QLatin1Char('/') + noms.base +
                           (raison == Session ? QStringLiteral("-session-") : QStringLiteral("-")) +
                           maintenant.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString cible = souche + QLatin1Char('.') + noms.ext;
    for (int n = 2; QFileInfo::exists(cible); ++n) cible = souche + QStringLiteral("-%1.").arg(n) + noms.ext;
    const QString temporaire = cible + QStringLiteral(".partiel");
    effacerCopieTemporaire(temporaire);
    std::string erreur;
    if (!catalogue.backupTo(temporaire.toStdString(), &erreur)) {
        effacerCopieTemporaire(temporaire);
        r.message = traduire("copie impossible dans le dossier backups (droits d'écriture ou disque plein\u00A0?)"
                             "\u00A0: %1")
                        .arg(QString::fromStdString(erreur));
        return r;
    }
    if (!renommerSansRemplacer(temporaire, cible)) {
        effacerCopieTemporaire(temporaire);
        r.message = traduire("la copie n'a pas pu prendre son nom définitif « %1 »").arg(QFileInfo(cible).fileName());
        return r;
    }
    effacerCopieTemporaire(temporaire);
    r.reussie = true;
    r.chemin = cible;
    r.taille = QFileInfo(cible).size();
    const bool session = raison == Session;
    const QFileInfoList copies = listerSauvegardes(noms, session);
    for (int i = session ? 3 : 5; i < copies.size(); ++i) QFile::remove(copies[i].absoluteFilePath());
    return r;
}

SauvegardeCatalogue::Resultat SauvegardeCatalogue::sauvegarderMaintenant(Raison raison, Catalog& catalogue) {
    emit sauvegardeCommencee(raison);
    const Resultat r = executer(catalogue, raison, QDateTime::currentDateTime());
    enregistrer(r);
    return r;
}

bool SauvegardeCatalogue::lancer(Raison raison, const QString& chemin) {
    if (resultatEnCours_) return false;
    emit sauvegardeCommencee(raison);
    auto resultat = std::make_shared<Resultat>();
    const QDateTime maintenant = QDateTime::currentDateTime();
    const QString absolu = QFileInfo(chemin).absoluteFilePath();
    if (!fil_) fil_ = std::make_unique<taches::EcrivainCatalogue>();
    resultatEnCours_ = resultat;
    fil_->ecrire(
        [resultat, raison, absolu, maintenant] {
            abaisserPrioriteDuFil();
            resultat->raison = raison;
            resultat->date = maintenant;
            resultat->catalogue = absolu;
            if (!QFileInfo::exists(absolu)) {
                resultat->message =
                    traduire("le catalogue « %1 » est introuvable sur le disque").arg(QFileInfo(absolu).fileName());
                return std::string();
            }
            QString erreur;
            const std::shared_ptr<Catalog> connexion = ouvrirPourCopie(absolu, &erreur);
            if (!connexion) {
                resultat->message = traduire("ouverture du catalogue pour la copie impossible\u00A0: %1").arg(erreur);
                return std::string();
            }
            *resultat = executer(*connexion, raison, maintenant);
            return std::string();
        },
        this,
        [this, resultat](const QString&) {
            if (resultatEnCours_ != resultat) return;  // already recorded by attendre
            resultatEnCours_.reset();
            enregistrer(*resultat);
        });
    return true;
}

std::shared_ptr<Catalog> SauvegardeCatalogue::ouvrirPourCopie(const QString& chemin, QString* erreur) {
    const auto refus = [erreur](const QString& message) {
        if (erreur) *erreur = message;
        return std::shared_ptr<Catalog>();
    };
    const QString nom = QFileInfo(chemin).fileName();
    const std::string fichier = QFile::encodeName(chemin).toStdString();
    struct ::stat avant {};
    if (::stat(fichier.c_str(), &avant) != 0) {
        const int cause = errno;
        if (cause == ENOENT) return refus(traduire("le catalogue « %1 » est introuvable sur le disque").arg(nom));
        return refus(traduire("le catalogue « %1 » est illisible\u00A0: %2").arg(nom, QString::fromLocal8Bit(std::strerror(cause))));
    }
    if (!S_ISREG(avant.st_mode)) return refus(traduire("« %1 » n'est pas un fichier ordinaire").arg(nom));

    std::string message;
    std::shared_ptr<detail::CatalogLock> verrou = detail::takeCatalogLock(fichier, &message);
    if (!verrou) return refus(QString::fromStdString(message));
    std::unique_ptr<Catalog> lue = Catalog::openReadOnly(fichier, &message);
    if (!lue)
        return refus(traduire("« %1 » n'est pas un catalogue lisible\u00A0: %2").arg(nom, QString::fromStdString(message)));
    if (!lue->readNoticeText().empty()) return refus(QString::fromStdString(lue->readNoticeText()));
    struct ::stat apres {};
    if (::stat(fichier.c_str(), &apres) != 0 || apres.st_dev != avant.st_dev || apres.st_ino != avant.st_ino)
        return refus(traduire("le catalogue « %1 » a été remplacé pendant son ouverture").arg(nom));
    const int version = lue->schemaVersion();
    if (version < Catalog::kSameTablesSinceVersion || version > Catalog::kSchemaVersion)
        return refus(traduire("« %1 » n'est pas un catalogue Ardelune que ce programme sait lire").arg(nom));
    // The lock goes once the connection is closed.
    return std::shared_ptr<Catalog>(lue.release(), [verrou](Catalog* c) { delete c; });
}

void SauvegardeCatalogue::attendre() {
    if (!resultatEnCours_) return;
    fil_->vider(-1);
    const std::shared_ptr<Resultat> resultat = std::move(resultatEnCours_);
    resultatEnCours_.reset();
    enregistrer(*resultat);
}

bool SauvegardeCatalogue::enCours() const { return resultatEnCours_ != nullptr; }

void SauvegardeCatalogue::enregistrer(const Resultat& r) {
    QSettings s;
    if (r.reussie) {
        s.setValue(kPrefixeEtat + QStringLiteral("catalogue"), r.catalogue);
        s.setValue(kPrefixeEtat + QStringLiteral("reussiteDate"), r.date.toString(Qt::ISODateWithMs));
        s.setValue(kPrefixeEtat + QStringLiteral("reussiteChemin"), r.chemin);
        s.setValue(kPrefixeEtat + QStringLiteral("reussiteTaille"), r.taille);
        s.setValue(kPrefixeEtat + QStringLiteral("reussiteEmpreinte"), r.empreinte.enTexte());
        s.setValue(kPrefixeEtat + QStringLiteral("reussiteRaison"), texteRaison(r.raison));
    } else {
        s.setValue(kPrefixeEtat + QStringLiteral("echecCatalogue"), r.catalogue);
        s.setValue(kPrefixeEtat + QStringLiteral("echecDate"), r.date.toString(Qt::ISODateWithMs));
        s.setValue(kPrefixeEtat + QStringLiteral("echecMessage"), r.message);
        s.setValue(kPrefixeEtat + QStringLiteral("echecRaison"), texteRaison(r.raison));
    }
    s.sync();
    emit etatChange(r);
}

SauvegardeCatalogue::Etat SauvegardeCatalogue::lireEtat() {
    QSettings s;
    const auto texte = [&s](const char* cle) { return s.value(kPrefixeEtat + QLatin1String(cle)).toString(); };
    Etat e;
    e.catalogue = texte("catalogue");
    e.reussiteDate = QDateTime::fromString(texte("reussiteDate"), Qt::ISODateWithMs);
    e.reussiteChemin = texte("reussiteChemin");
    e.reussiteTaille = s.value(kPrefixeEtat + QStringLiteral("reussiteTaille"), 0).toLongLong();
    e.reussiteEmpreinte = Empreinte::depuisTexte(texte("reussiteEmpreinte"));
    e.echecCatalogue = texte("echecCatalogue");
    e.echecDate = QDateTime::fromString(texte("echecDate"), Qt::ISODateWithMs);
    e.echecMessage = texte("echecMessage");
    return e;
}

// ---- texts

QString SauvegardeCatalogue::texteTaille(qint64 octets) {
    QLocale locale = localeInterface();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (octets > 999999) return traduire("%1\u00A0Mo").arg(locale.toString(double(octets) / 1000000.0, 'f', 1));
    return traduire("%1\u00A0Ko").arg(std::max<qint64>(1, (octets + 500) / 1000));
}

QString SauvegardeCatalogue::texteHeure(const QDateTime& dt) {
    return traduire("%1\u00A0h\u00A0%2").arg(dt.time().hour()).arg(dt.time().minute(), 2, 10, QLatin1Char('0'));
}

QString SauvegardeCatalogue::texteBarreEtat(const Resultat& r) {
    if (r.reussie)
        return traduire("Sauvegarde du catalogue faite à %1 (%2)").arg(texteHeure(r.date), texteTaille(r.taille));
    return traduire("Échec de la sauvegarde du catalogue\u00A0: %1").arg(r.message);
}

QString SauvegardeCatalogue::texteDerniereReussite(const Etat& e) {
    if (!e.reussiteDate.isValid()) return traduire("Aucune sauvegarde réussie enregistrée pour l'instant.");
    return traduire("Dernière sauvegarde réussie\u00A0: le %1 à %2, %3, fichier %4")
        .arg(texteDate(e.reussiteDate), texteHeure(e.reussiteDate), texteTaille(e.reussiteTaille),
             QStringLiteral("backups/") + QFileInfo(e.reussiteChemin).fileName());
}

QString SauvegardeCatalogue::texteDernierEchec(const Etat& e) {
    if (!e.echecDate.isValid()) return traduire("Aucun échec de sauvegarde enregistré.");
    return traduire("Dernier échec\u00A0: le %1 à %2, %3")
        .arg(texteDate(e.echecDate), texteHeure(e.echecDate), e.echecMessage);
}

}  // namespace vantorel

#include "moc_sauvegarde_catalogue.cpp"
