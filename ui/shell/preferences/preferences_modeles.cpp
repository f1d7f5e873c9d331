// The local AI models page: the active cut-out model and the fine cut-out
// model's download, cancellation and removal, in the store the page names.

#include "ui/shell/preferences/preferences_dialog.h"

#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ui/shell/preferences/options_preferences.h"
#include "ui/shell/widgets/theme.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Both keys are looked up anew with ai::infoParCle wherever they are needed, and the result is
// tested for null before its fields are read. A key absent from the catalogue thus shows its model
// as not installed.
const char kModeleDefaut[] = "detourage-isnet-general";
const char kModeleFin[] = "detourage-birefnet-complet";

// Accepts the unchecked result of a lookup: null gives an empty text, so majModelesIA can build
// its sentences without a test of its own.
QString taillePaquet(const ai::ModelInfo* info) {
    if (info == nullptr) return QString();
    return ServiceInstallation::texteTaille(ai::tailleAnnonceeDuPaquet(info->paquet));
}

// Runs after a successful download and before a removal, so that the reserve lets go of what it
// holds for the cut-out tool when the files behind it change. With no reserve there is nothing to
// release.
void libererDetourage() {
    if (ai::ReserveModeles* reserve = ai::ReserveModeles::instance()) reserve->liberer(ai::OutilIA::Detourage);
}

// Moves a path to the user's Trash. The Trash folders are made first: without
// them Qt files the item elsewhere and still reports success.
bool versCorbeille(const QString& chemin) {
    // On a Linux desktop this is usually ~/.local/share, which makes the Trash
    // ~/.local/share/Trash. An empty answer must stop here, or the path would become /Trash at the
    // root of the file system.
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (donnees.isEmpty()) return false;
    const QString corbeille = donnees + QStringLiteral("/Trash");
    // The freedesktop Trash keeps the items in files and their origin records in info, so both
    // must exist. mkpath also succeeds on a folder that is already there, which makes repeated
    // calls harmless.
    if (!QDir().mkpath(corbeille + QStringLiteral("/files")) || !QDir().mkpath(corbeille + QStringLiteral("/info")))
        return false;
    return QFile::moveToTrash(chemin);
}

}  // namespace

// A folder chosen in the options wins, and an empty option means the default root. The root is
// read again on each call. Callers turn it back into bytes with encodeName, the reverse of
// decodeName here, before they give it to ModelStore.
QString PreferencesDialog::racineMagasinDetourage() const {
    const QString choisi = optionsPreferences().magasinDetourage;
    return choisi.isEmpty() ? QFile::decodeName(QByteArray::fromStdString(ai::ModelStore::racineParDefaut())) : choisi;
}

QWidget* PreferencesDialog::buildModelesIAPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* groupe = new QGroupBox(tr("Détourage du sujet"), page);
    auto* vertical = new QVBoxLayout(groupe);
    detoureurActifLabel = new QLabel(groupe);
    detoureurActifLabel->setObjectName(QStringLiteral("modelesIA.detoureurActif"));
    detoureurActifLabel->setToolTip(
        tr("Le modèle qui trouve le sujet d'une photo. ISNet travaille sur cette machine, sans réseau."));
    vertical->addWidget(detoureurActifLabel);
    auto* rangee = new QHBoxLayout;
    auto* titre = new QLabel(tr("Détourage fin (BiRefNet complet, 0,9%1Go)").arg(theme::kNbsp), groupe);
    titre->setToolTip(tr("Un modèle plus lourd. Il gagne en précision sur les cheveux et les bords fins. "
                         "Il se télécharge une fois et travaille sur cette machine."));
    finEtatLabel = new QLabel(groupe);
    finEtatLabel->setObjectName(QStringLiteral("modelesIA.fin.etat"));
    finBouton = new QPushButton(groupe);
    finBouton->setObjectName(QStringLiteral("modelesIA.fin.bouton"));
    finBouton->setMinimumHeight(28);
    rangee->addWidget(titre, 1);
    rangee->addWidget(finEtatLabel);
    rangee->addWidget(finBouton);
    vertical->addLayout(rangee);
    finAvancement = new QProgressBar(groupe);
    finAvancement->setObjectName(QStringLiteral("modelesIA.fin.avancement"));
    finAvancement->setTextVisible(true);
    finAvancement->hide();
    vertical->addWidget(finAvancement);
    utiliserFinCheck = new QCheckBox(tr("Utiliser BiRefNet complet pour le détourage quand il est installé"), groupe);
    utiliserFinCheck->setObjectName(QStringLiteral("modelesIA.utiliserFin"));
    utiliserFinCheck->setMinimumHeight(28);
    utiliserFinCheck->setToolTip(tr("Décochée, ou tant que BiRefNet complet n'est pas installé, ISNet détoure. "
                                    "Le choix vaut pour le prochain détourage."));
    vertical->addWidget(utiliserFinCheck);
    colonne->addWidget(groupe);
    colonne->addStretch(1);
    // One button serves three actions, chosen from the state at the moment of the click and not
    // from its caption. A running download is tested first, so the click cancels it whatever the
    // store holds. Otherwise a present model is removed and an absent one downloaded.
    connect(finBouton, &QPushButton::clicked, this, [this] {
        if (installateur != nullptr && installateur->enCours()) {
            installateur->demanderAnnulation();
            return;
        }
        const ai::ModelInfo* fin = ai::infoParCle(kModeleFin);
        const ai::ModelStore magasin(QFile::encodeName(racineMagasinDetourage()).toStdString());
        if (fin != nullptr && magasin.present(fin->id))
            retirerDetourageFin();
        else
            telechargerDetourageFin();
    });
    // Must stay after the last widget is created: majModelesIA tests finEtatLabel alone, then uses
    // the button, the bar and the other label without checks.
    majModelesIA();
    return page;
}

void PreferencesDialog::majModelesIA() {
    // A null label means the page has not been built, so there is nothing to refresh.
    if (finEtatLabel == nullptr) return;
    const ai::ModelStore magasin(QFile::encodeName(racineMagasinDetourage()).toStdString());
    const ai::ModelInfo* defaut = ai::infoParCle(kModeleDefaut);
    const QString taille = taillePaquet(defaut);
    const bool defautPresent = defaut != nullptr && magasin.present(defaut->id);
    detoureurActifLabel->setText(defautPresent
                                     ? tr("Détoureur actif%1: ISNet general-use (%2), installé.").arg(theme::kNbsp, taille)
                                     : tr("Détoureur actif%1: ISNet general-use (%2), pas encore installé.")
                                           .arg(theme::kNbsp, taille));
    const ai::ModelInfo* fin = ai::infoParCle(kModeleFin);
    // A running download takes precedence over what the store contains. The three branches also
    // decide whether the bar is visible, so a caller only has to change the state and call this
    // method again.
    if (installateur != nullptr && installateur->enCours()) {
        finEtatLabel->setText(tr("Téléchargement…"));
        finBouton->setText(tr("Annuler"));
        finBouton->setToolTip(tr("Arrête le téléchargement. La partie reçue est gardée."));
        finAvancement->show();
    } else if (fin == nullptr || !magasin.present(fin->id)) {
        finEtatLabel->setText(tr("Non installé"));
        finBouton->setText(tr("Télécharger"));
        finBouton->setToolTip(tr("Télécharge BiRefNet complet (%1), une fois.").arg(taillePaquet(fin)));
        finAvancement->hide();
    } else {
        finEtatLabel->setText(tr("Installé"));
        finBouton->setText(tr("Retirer"));
        finBouton->setToolTip(tr("Met le modèle à la Corbeille. ISNet reprend le détourage."));
        finAvancement->hide();
    }
}

void PreferencesDialog::telechargerDetourageFin() {
    const ai::ModelInfo* fin = ai::infoParCle(kModeleFin);
    if (fin == nullptr) return;
    // Created at the first download and kept, so the two connections are made once. Connecting on
    // each click would run the handlers several times per signal.
    if (installateur == nullptr) {
        installateur = new ModelInstaller(this, racineMagasinDetourage());
        connect(installateur, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    finAvancement->setFormat(libelle + QStringLiteral(" %p %"));
                    // A total below 1 means the size is unknown. The range 0 to 0 turns the bar
                    // into Qt's busy indicator, and this branch also keeps the division below away
                    // from zero.
                    if (total < 1) {
                        finAvancement->setRange(0, 0);
                    } else {
                        finAvancement->setRange(0, 1000);
                        // Counting in thousandths keeps the value within an int even for files of
                        // several gigabytes: 450,000,000 bytes of 900,000,000 give 500, which %p
                        // shows as 50.
                        finAvancement->setValue(int(fait * 1000 / total));
                    }
                });
        connect(installateur, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            // The refresh comes first because it rewrites finEtatLabel; an error message set
            // before it would be lost. A failure without a message keeps the refreshed state.
            majModelesIA();
            if (ok)
                libererDetourage();
            else if (!message.isEmpty())
                finEtatLabel->setText(message);
        });
    }
    if (!installateur->lancer(fin->id)) return;
    // Shows the busy indicator until the first progress signal brings a total, and clears the
    // position left by an earlier download.
    finAvancement->setRange(0, 0);
    majModelesIA();
}

void PreferencesDialog::retirerDetourageFin() {
    const ai::ModelInfo* fin = ai::infoParCle(kModeleFin);
    if (fin == nullptr) return;
    // The model is released before its files move, not after.
    libererDetourage();
    const std::string racine = QFile::encodeName(racineMagasinDetourage()).toStdString();
    const ai::ModelStore magasin(racine);
    const QString dossier = QFile::decodeName(QByteArray::fromStdString(ai::dossierDeModele(racine, fin->paquet)));
    // The package path only under a root the store may remove from.
    const QString paquet = ai::racineDeMagasinAcceptable(racine)
                               ? QFile::decodeName(QByteArray::fromStdString(magasin.cheminPaquet(fin->id)))
                               : QString();
    // The model folder and the package are separate paths, and either may be missing. A missing
    // one is skipped and does not count as a failure, so ok stays true when neither exists.
    bool ok = true;
    if (!dossier.isEmpty() && QFileInfo::exists(dossier)) ok = versCorbeille(dossier);
    // The move is written before && ok so that it still runs when the folder could not be moved.
    // The earlier failure is kept: false for the folder and true for the package give false.
    if (!paquet.isEmpty() && QFileInfo::exists(paquet)) ok = versCorbeille(paquet) && ok;
    majModelesIA();
    // Set after the refresh, which would otherwise replace the error with the installed or not
    // installed state.
    if (!ok) finEtatLabel->setText(tr("Le modèle n'a pas pu être mis à la Corbeille."));
}

}  // namespace vantorel
