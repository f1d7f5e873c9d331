// The people page's commands: naming, validating, merging, splitting,
// ignoring, detaching faces, the context menu of a person, its faces dialog
// and the deletion of the whole index.
#include "ui/library/views/volet_personnes.h"
#include "ui/library/views/volet_personnes_p.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/library/views/invites_volet.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Carries out the user's corrections to the grouping. The editing commands share one path: refuse
// if this test says so, write through the page's index connection, reload with actualiser, then
// return what the index answered. The reload happens after a failed write too, so the page shows
// what the index really holds. The context menu and the faces dialog collect a choice through
// `invites` and end in these same commands. Deleting the index has its own guard, since it must
// also work while the index is closed.
bool VoletPersonnes::commandeRefusee() const { return !indexOuvert() || d->analyseEnCours; }

// The name is trimmed before the test, so one made of spaces only counts as empty and is refused
// without a write or a reload.
bool VoletPersonnes::nommer(qint64 personne, const QString& nom) {
    const QString propre = nom.trimmed();
    if (commandeRefusee() || propre.isEmpty()) return false;
    const bool ok = d->indexPersonnes.nommer(personne, propre.toStdString());
    actualiser();
    if (ok) emit statusMessage(tr("Personne nommée\u00a0: %1").arg(propre));
    return ok;
}

bool VoletPersonnes::confirmerVisages(qint64 personne) {
    if (commandeRefusee()) return false;
    const bool ok = d->indexPersonnes.confirmerVisages(personne);
    actualiser();
    return ok;
}

bool VoletPersonnes::fusionner(qint64 personne, qint64 avec) {
    // Merging a person into itself is refused before the index is asked.
    if (commandeRefusee() || personne == avec) return false;
    const bool ok = d->indexPersonnes.fusionner(personne, avec);
    actualiser();
    if (ok) emit statusMessage(tr("Personnes fusionnées"));
    return ok;
}

qint64 VoletPersonnes::separer(const QList<qint64>& visages, const QString& nom) {
    if (commandeRefusee() || visages.isEmpty()) return 0;
    // The ids are copied into a vector of int64_t because qint64 may be a different 64-bit type on
    // some platforms, and a QList is not a vector in any case. A returned 0 means refusal and
    // failure alike.
    const qint64 id =
        d->indexPersonnes.separer(std::vector<int64_t>(visages.begin(), visages.end()), nom.trimmed().toStdString());
    actualiser();
    return id;
}

bool VoletPersonnes::ignorer(qint64 personne) {
    if (commandeRefusee()) return false;
    const bool ok = d->indexPersonnes.ignorer(personne);
    actualiser();
    return ok;
}

bool VoletPersonnes::detacherVisage(qint64 visage) {
    if (commandeRefusee()) return false;
    const bool ok = d->indexPersonnes.detacherVisage(visage);
    actualiser();
    return ok;
}

// `pos` is in the viewport's coordinates, which both itemAt and the mapToGlobal call below rely
// on.
void VoletPersonnes::menuPersonne(const QPoint& pos) {
    QListWidgetItem* item = d->liste_->itemAt(pos);
    // A heading row stands for no person, so it gets no menu.
    if (item == nullptr || item->data(rolespersonnes::EnTete).toBool() || d->analyseEnCours) return;
    // The id is copied out of the row because a reload clears the list and deletes its items;
    // `item` must not be used once a command has run.
    const qint64 id = item->data(rolespersonnes::Personne).toLongLong();
    people::Personne p;
    if (!d->indexPersonnes.personne(id, &p)) return;
    QMenu menu(this);
    QAction* afficher = menu.addAction(tr("Afficher ses photos"));
    QAction* nommerAction = menu.addAction(tr("Nommer…"));
    QAction* valider = menu.addAction(tr("Valider ses visages"));
    QAction* visages = menu.addAction(tr("Visages…"));
    QMenu* fusion = menu.addMenu(tr("Fusionner avec"));
    for (const people::Personne& autre : d->liste.affichees) {
        if (autre.id == id) continue;
        // Only the merge entries carry data, namely the id of the person to merge into. The last
        // branch below recognises them by that, so giving data to another action would need a
        // branch tested before it.
        fusion->addAction(libellePersonne(autre))->setData(qint64(autre.id));
    }
    // With a single person listed there is nobody to merge with, and the submenu is greyed out.
    fusion->setEnabled(!fusion->actions().isEmpty());
    menu.addSeparator();
    QAction* ignorerAction = menu.addAction(tr("Ignorer cette personne"));
    QAction* choisie = d->invites->executerMenu(menu, d->liste_->viewport()->mapToGlobal(pos));
    if (choisie == nullptr) return;
    if (choisie == afficher) {
        choisirPersonne(id);
    } else if (choisie == nommerAction) {
        // No value means the user gave up, and nothing is called. An empty text does reach nommer,
        // which refuses it.
        if (const std::optional<QString> nom =
                d->invites->demanderTexte(this, tr("Nommer"), tr("Nom\u00a0:"), QString::fromStdString(p.nom)))
            nommer(id, *nom);
    } else if (choisie == valider) {
        confirmerVisages(id);
    } else if (choisie == visages) {
        dialogueVisages(id);
    } else if (choisie == ignorerAction) {
        ignorer(id);
    } else if (choisie->data().isValid()) {
        fusionner(id, choisie->data().toLongLong());
    }
}

// Shows the person's visible faces as a grid of tiles to tick. The dialog works on face ids stored
// in its own items, so reloads of the page behind it do not disturb the selection.
void VoletPersonnes::dialogueVisages(qint64 personne) {
    people::Personne p;
    if (!d->indexPersonnes.personne(personne, &p)) return;
    QDialog dialogue(this);
    dialogue.setObjectName(QStringLiteral("personnes.visages"));
    dialogue.setWindowTitle(tr("Visages de %1").arg(libellePersonne(p)));
    auto* colonne = new QVBoxLayout(&dialogue);
    auto* liste = new QListWidget(&dialogue);
    liste->setViewMode(QListView::IconMode);
    liste->setIconSize(QSize(personnes::kCoteVignette, personnes::kCoteVignette));
    liste->setResizeMode(QListView::Adjust);
    liste->setMinimumSize(420, 260);
    const QLocale locale;
    QPixmap sansVignette(personnes::kCoteVignette, personnes::kCoteVignette);
    sansVignette.fill(theme::detail::gJetons.hoverbg);
    int masques = 0;
    for (const people::Visage& v : d->indexPersonnes.visagesDePersonne(personne)) {
        // Hidden faces are counted but get no tile, so they cannot be detached or split off from
        // here. With 5 faces of which 2 are hidden, the grid has 3 tiles and the note below it
        // speaks of 2.
        if (!personnes::visageVisible(v, d->montrerIncertains)) {
            ++masques;
            continue;
        }
        auto* item = new QListWidgetItem(v.confirmee == 1 ? tr("Validé") : tr("Proposé"), liste);
        item->setData(rolespersonnes::Visage, qint64(v.id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item draws its check box only once a check state has been set, so this line is
        // what makes the tiles tickable.
        item->setCheckState(Qt::Unchecked);
        // Faces without a crop keep an even grid with a plain square.
        const QImage image = d->vignettes.value(v.id);
        item->setIcon(image.isNull() ? QIcon(sansVignette) : QIcon(QPixmap::fromImage(image)));
        item->setToolTip(tr("Qualité de détection %1").arg(locale.toString(double(v.qualite), 'f', 2)));
    }
    colonne->addWidget(etiquettePersonnes(tr("Cochez des visages, puis choisissez."), &dialogue, true));
    colonne->addWidget(liste);
    if (masques > 0)
        colonne->addWidget(etiquettePersonnes(tr("%1 %2 %3 sous le seuil provisoire de 0,70.")
                                                  .arg(compteEtNom(masques, tr("visage")),
                                                       accorderAdjectif(masques, tr("incertain")),
                                                       accorderAdjectif(masques, tr("masqué"))),
                                              &dialogue, true));
    auto* boutons = new QDialogButtonBox(&dialogue);
    // Buttons with the action role do not close the dialog; their handlers call accept themselves.
    // Close has the reject role and ends it through `rejected`.
    QPushButton* pasElle = boutons->addButton(tr("Ce n'est pas elle"), QDialogButtonBox::ActionRole);
    QPushButton* separerBouton = boutons->addButton(tr("Séparer…"), QDialogButtonBox::ActionRole);
    boutons->addButton(QDialogButtonBox::Close);
    connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    colonne->addWidget(boutons);
    // The ticks are read at the moment of the click, by walking the tiles in order.
    const auto cochees = [liste] {
        QList<qint64> ids;
        for (int i = 0; i < liste->count(); ++i)
            if (liste->item(i)->checkState() == Qt::Checked)
                ids.append(liste->item(i)->data(rolespersonnes::Visage).toLongLong());
        return ids;
    };
    connect(pasElle, &QPushButton::clicked, &dialogue, [this, &dialogue, cochees] {
        const QList<qint64> ids = cochees();
        // Every call writes and reloads the page, which is why the ids are gathered first. With
        // nothing ticked the dialog stays open.
        for (const qint64 v : ids) detacherVisage(v);
        if (!ids.isEmpty()) dialogue.accept();
    });
    connect(separerBouton, &QPushButton::clicked, &dialogue, [this, &dialogue, cochees] {
        const QList<qint64> ids = cochees();
        if (ids.isEmpty()) return;
        const std::optional<QString> nom =
            d->invites->demanderTexte(&dialogue, tr("Séparer"), tr("Nom de la nouvelle personne\u00a0:"), QString());
        // Giving up on the name returns to the dialog with the ticks still in place.
        if (!nom) return;
        separer(ids, *nom);
        dialogue.accept();
    });
    d->invites->executer(dialogue);
}

void VoletPersonnes::demanderSuppression() {
    QMessageBox question(QMessageBox::Question, tr("Supprimer l'index des personnes"),
                         tr("Supprimer l'index des personnes\u00a0? Les visages trouvés et les noms donnés sont "
                            "perdus\u00a0; le catalogue et les photos ne sont pas touchés."),
                         QMessageBox::Yes | QMessageBox::Cancel, this);
    // Cancel is the default button, so pressing Enter does not delete the index.
    question.setDefaultButton(QMessageBox::Cancel);
    if (d->invites->executer(question) == QMessageBox::Yes) supprimerIndex();
}

bool VoletPersonnes::supprimerIndex() {
    if (d->analyseEnCours || d->cheminIndex.isEmpty()) return false;
    // The thumbnails are stopped and the page's connection closed before the removal, because on
    // some platforms a file still in use cannot be deleted.
    arreterVignettes();
    d->indexPersonnes.fermer();
    std::string message;
    const bool ok = people::IndexPersonnes::supprimerIndex(d->cheminIndex.toStdString(), &message);
    // Suggestions and thumbnails refer to face ids of the old index and mean nothing without it,
    // so they are cleared before the lists are rebuilt.
    d->suggestions.clear();
    d->vignettes.clear();
    ++d->generationVignettes;
    emit statusMessage(ok ? tr("Index des personnes supprimé")
                          : tr("Suppression de l'index impossible%1: %2")
                                .arg(theme::kNbsp, QString::fromStdString(message)));
    // actualiser opens the index without asking to create it: after a successful removal the lists
    // come out empty, and after a failed one the remaining file can be read again.
    actualiser();
    return ok;
}

}  // namespace vantorel
