// Sessions: portable work folders with their own catalogue, created, opened
// and merged into a master catalogue from the Fichier menu.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/fichier_identite.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace vantorel {

namespace {

// Drives the session commands, each a straight run of dialogs and catalogue calls that returns at
// the first refusal or failure. Creating builds a catalogue on disk, signals the running batch to
// stop, then makes the new catalogue the window's own. Opening goes through openCatalogPath and
// accepts an ordinary catalogue too. Merging writes the current session into a second catalogue
// opened just for that, reports the counts, and switches to it only if the user asks.
int sessionCompte(std::int64_t n) {
    // The clamp works in 64 bits before the cast, so 3,000,000,000 becomes 2,147,483,647 instead
    // of wrapping, and a negative count becomes 0.
    return int(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max()));
}

} // namespace

// Builds the dialog without showing it. newSession finds the two text fields again by their object
// names, "sessionName" and "sessionLocation", so renaming one here without the other makes its
// text read as empty there.
QDialog* MainWindow::buildNewSessionDialog(QWidget* parent) {
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("nouvelleSession"));
    dialogue->setWindowTitle(tr("Nouvelle session"));
    dialogue->setMinimumWidth(460);
    auto* colonne = new QVBoxLayout(dialogue);

    auto* explication = new QLabel(tr("Une session est un dossier de travail autonome (Capture, Sélection, Sortie, "
                                      "Corbeille) avec son propre catalogue à côté des images. Il reste portable%1: "
                                      "déplacez le dossier, tout suit.")
                                       .arg(theme::kNbsp),
                                   dialogue);
    explication->setWordWrap(true);
    // The style is given as a function, so the colour is read from the theme each time the
    // function is called rather than frozen when the dialog is built.
    theme::reappliquerApparence(explication, [] {
        return QStringLiteral("color: %1; background: transparent;").arg(theme::detail::gJetons.txtdim.name());
    });
    colonne->addWidget(explication);

    auto* formulaire = new QFormLayout;
    auto* nom = new QLineEdit(dialogue);
    nom->setObjectName(QStringLiteral("sessionName"));
    nom->setPlaceholderText(tr("Nom de la session (ex. 2026-07-25 Studio)"));
    formulaire->addRow(tr("Nom%1:").arg(theme::kNbsp), nom);
    auto* rangee = new QWidget(dialogue);
    auto* rangeeLayout = new QHBoxLayout(rangee);
    rangeeLayout->setContentsMargins(0, 0, 0, 0);
    auto* emplacement = new QLineEdit(QDir::homePath(), rangee);
    emplacement->setObjectName(QStringLiteral("sessionLocation"));
    auto* parcourir = new QPushButton(tr("Parcourir…"), rangee);
    parcourir->setObjectName(QStringLiteral("sessionParcourir"));
    rangeeLayout->addWidget(emplacement, 1);
    rangeeLayout->addWidget(parcourir);
    formulaire->addRow(tr("Emplacement%1:").arg(theme::kNbsp), rangee);
    colonne->addLayout(formulaire);
    // Browsing starts from the typed folder, or from the home folder when the field is empty. A
    // cancelled choice comes back as an empty string and must leave the field as it was.
    connect(parcourir, &QPushButton::clicked, dialogue, [dialogue, emplacement] {
        const QString depart = emplacement->text().isEmpty() ? QDir::homePath() : emplacement->text();
        const QString choisi = QFileDialog::getExistingDirectory(dialogue, tr("Emplacement de la session"), depart,
                                                                 QFileDialog::ShowDirsOnly);
        if (!choisi.isEmpty()) emplacement->setText(choisi);
    });

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogue);
    boutons->button(QDialogButtonBox::Ok)->setText(tr("Créer la session"));
    boutons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    // Accepting checks nothing: an empty name still closes the dialog, and newSession refuses it
    // afterwards.
    connect(boutons, &QDialogButtonBox::accepted, dialogue, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, dialogue, &QDialog::reject);
    colonne->addWidget(boutons);
    return dialogue;
}

// Only raises the stop flag and returns without waiting, so the batch may still be running when
// the catalogue changes. A null flag means there is nothing to signal.
void MainWindow::arreterTachesAvantBascule() {
    // The one background job a session switch does not refuse: a running
    // automatic-editing batch keeps its own handle and is told to stop.
    if (d->autoThread_.annulation != nullptr) d->autoThread_.annulation->store(true);
}

void MainWindow::newSession() {
    // Checked before anything is asked, because the end of this method replaces the window's
    // catalogue.
    if (importEnCours()) {
        QMessageBox::information(this, tr("Import en cours"),
                                 tr("Attendez la fin de l'import avant de créer une session."));
        return;
    }
    // Held by a unique_ptr although the window is its parent, so that each way out, including
    // Cancel, frees the dialog now instead of leaving it until the window dies.
    std::unique_ptr<QDialog> dialogue(buildNewSessionDialog(this));
    if (dialogue->exec() != QDialog::Accepted) return;
    auto* champNom = dialogue->findChild<QLineEdit*>(QStringLiteral("sessionName"));
    auto* champLieu = dialogue->findChild<QLineEdit*>(QStringLiteral("sessionLocation"));
    const QString nom = champNom != nullptr ? champNom->text().trimmed() : QString();
    const QString lieu = champLieu != nullptr ? champLieu->text().trimmed() : QString();
    // The texts are already copied. From here on champNom and champLieu point to destroyed fields
    // and must not be used.
    dialogue.reset();
    if (nom.isEmpty()) {
        QMessageBox::warning(this, tr("Nouvelle session"), tr("Donnez un nom à la session."));
        return;
    }
    std::string erreur, chemin;
    std::unique_ptr<Catalog> session = Catalog::createSession(lieu.toStdString(), nom.toStdString(), &erreur, &chemin);
    if (!session) {
        QMessageBox::critical(this, tr("Nouvelle session"),
                              tr("Création impossible%1:\n%2").arg(theme::kNbsp, QString::fromStdString(erreur)));
        return;
    }
    // Comes after the creation has succeeded, so a failed creation leaves a running batch alone,
    // and before the switch, so the batch is told before the window changes catalogue.
    arreterTachesAvantBascule();
    adoptCatalog(std::shared_ptr<Catalog>(std::move(session)), QString::fromStdString(chemin));
    d->etat->updateStatus(tr("Session «\u00a0%1\u00a0» créée.").arg(nom), Ordinaire);
}

void MainWindow::openSession() {
    const QString chemin =
        QFileDialog::getOpenFileName(this, tr("Ouvrir une session"), QDir::homePath(),
                                     tr("Catalogue %1 (*.vtcat)").arg(QStringLiteral("Ardelune Studio")));
    // A cancelled dialog and a failed opening both end here. Past this line the window is already
    // on the chosen catalogue, so the message below informs and undoes nothing.
    if (chemin.isEmpty() || !openCatalogPath(chemin)) return;
    if (d->catalog && !d->catalog->isSessionMode())
        QMessageBox::information(this, tr("Ouvrir une session"),
                                 tr("Ce catalogue n'est pas une session (dossier de travail portable), mais il a bien "
                                    "été ouvert."));
}

// Writes one line of counts, then a line for duplicates and one for failures only when they are
// above zero. With 12 imported, 2 duplicates and 0 failures the text has two lines.
QString MainWindow::resumeFusionSession(const SessionMergeReport& r) {
    const int photos = sessionCompte(r.imported);
    QString texte = tr("%1 %2, %3, %4, %5.")
                        .arg(compteEtNom(photos, tr("photo")), accorderAdjectif(photos, tr("importée")),
                             compteNomEtAdjectif(sessionCompte(r.virtualCopies), tr("copie"), tr("virtuelle")),
                             compteEtNom(sessionCompte(r.keywordLinks), tr("mot-clé")),
                             compteEtNom(sessionCompte(r.stacksCreated), tr("pile")));
    if (r.duplicates > 0) {
        const int n = sessionCompte(r.duplicates);
        texte += QLatin1Char('\n') +
                 tr("%1 %2 (non écrasés).").arg(compteEtNom(n, tr("doublon")), accorderAdjectif(n, tr("signalé")));
    }
    if (r.failed > 0)
        texte += QLatin1Char('\n') + tr("%1 en échec.").arg(compteEtNom(sessionCompte(r.failed), tr("photo")));
    return texte;
}

void MainWindow::importSessionIntoMaster() {
    if (!d->catalog || !d->catalog->isSessionMode()) {
        QMessageBox::information(this, tr("Importer la session"),
                                 tr("Ouvrez d'abord une session (Fichier > Ouvrir une session…)."));
        return;
    }
    if (importEnCours()) {
        QMessageBox::information(this, tr("Import en cours"),
                                 tr("Attendez la fin de l'import avant de fusionner la session."));
        return;
    }
    // A save dialog lets the user name a file that does not exist yet as well as pick an existing
    // one. The overwrite question is turned off because an existing master receives the merge and
    // is not replaced.
    const QString maitre =
        QFileDialog::getSaveFileName(this, tr("Catalogue maître cible"), QDir::homePath(),
                                     tr("Catalogue %1 (*.vtcat)").arg(QStringLiteral("Ardelune Studio")), nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    if (maitre.isEmpty()) return;
    // The merge works on the session it was asked for, even if the window
    // switches while a box is up.
    const std::shared_ptr<Catalog> session = d->catalog;
    const QString cheminSession = QString::fromStdString(session->catalogPath());
    // The text comparison settles the plain case. The second test is for two different paths
    // leading to the same file, since a session must not be merged into itself.
    if (maitre == cheminSession || memeFichierDisque(maitre, cheminSession)) {
        QMessageBox::warning(this, tr("Importer la session"),
                             tr("Choisissez un catalogue maître différent de la session."));
        return;
    }
    std::string erreur;
    std::unique_ptr<Catalog> cible = Catalog::open(maitre.toStdString(), &erreur);
    if (!cible) {
        QMessageBox::critical(
            this, tr("Importer la session"),
            tr("Ouverture du catalogue maître impossible%1:\n%2").arg(theme::kNbsp, QString::fromStdString(erreur)));
        return;
    }
    // The string was already passed to Catalog::open, so it is emptied to keep an earlier message
    // from being shown as the merge's. If the merge fails without a text, the box says the error
    // is unknown.
    erreur.clear();
    const SessionMergeReport rapport = session->mergeInto(*cible, &erreur);
    if (!rapport.committed) {
        // Lets go of the master before the box, which would otherwise keep it open for as long as
        // the user leaves the message up.
        cible.reset();
        QMessageBox::critical(
            this, tr("Importer la session"),
            tr("Fusion échouée (rien n'a été écrit)%1:\n%2")
                .arg(theme::kNbsp, erreur.empty() ? tr("erreur inconnue") : QString::fromStdString(erreur)));
        return;
    }
    QMessageBox boite(this);
    boite.setObjectName(QStringLiteral("sessionImportee"));
    boite.setWindowTitle(tr("Session importée"));
    boite.setText(resumeFusionSession(rapport));
    QPushButton* ouvrir = boite.addButton(tr("Ouvrir le catalogue maître"), QMessageBox::AcceptRole);
    boite.addButton(tr("Rester sur la session"), QMessageBox::RejectRole);
    boite.exec();
    // Compared by pointer, so only a click on that very button switches catalogue. Dismissing the
    // box in another way stays on the session.
    const bool ouvrirMaitre = boite.clickedButton() == ouvrir;
    // Releases this handle first, so that openCatalogPath does not open the master while the merge
    // still holds it.
    cible.reset();
    if (ouvrirMaitre) openCatalogPath(maitre);
}

} // namespace vantorel
