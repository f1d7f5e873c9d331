// Albums in the sources tree: the context menu and the add menu, creating,
// renaming and deleting collections, smart collections and sets, and photos
// dropped on a manual collection.

#include "ui/library/views/sources_panel.h"

#include "catalog/catalog.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/invites_volet.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/shell/widgets/formulation.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

namespace vantorel {

// Turns menu choices and photo drops into catalogue writes, then brings the tree back in line. A
// command asks for its input through invites_, then gives ecrireAuCatalogue two callables: the
// first works on a Catalog and returns an empty string for success or a refusal text, the second
// receives that text and updates the panel. Successful creation, renaming and deletion rebuild the
// tree and then start a count, while a drop refreshes the album counts. A set takes new albums as
// its children; a click on another kind of entry, or on none, gives parent -1, the top level.
qint64 SourcesPanel::parentForNewChild(QTreeWidgetItem* item) const {
    if (item != nullptr && item->data(0, rolesvolet::Genre).toInt() == kCollectionSet)
        return item->data(0, rolesvolet::Id).toLongLong();
    return -1;
}

// The item is null when the click lands on empty space; the three creation commands are still
// offered and then create at the top level.
void SourcesPanel::onContextMenu(const QPoint& pos) {
    if (!catalog_) return;
    QTreeWidgetItem* item = tree_->itemAt(pos);
    const qint64 parent = parentForNewChild(item);
    const QString cle = item ? item->data(0, rolesvolet::Cle).toString() : QString();
    QMenu menu(this);
    QAction* reconnecter = nullptr;
    if (cle == QLatin1String("introuvables")) {
        reconnecter = menu.addAction(tr("Reconnecter un dossier…"));
        menu.addSeparator();
    }
    QAction* collection = menu.addAction(tr("Nouvelle collection…"));
    QAction* intelligente = menu.addAction(tr("Nouvelle collection intelligente…"));
    QAction* ensemble = menu.addAction(tr("Nouvel ensemble…"));
    QAction* renommer = nullptr;
    QAction* supprimer = nullptr;
    // The fixed entries and the albums header carry Genre -1, albums carry their kind from 0 up,
    // so renaming and deleting are offered on albums alone.
    if (item != nullptr && item->data(0, rolesvolet::Genre).toInt() >= 0) {
        menu.addSeparator();
        renommer = menu.addAction(tr("Renommer…"));
        supprimer = menu.addAction(tr("Supprimer"));
    }
    QAction* choix = invites_->executerMenu(menu, tree_->viewport()->mapToGlobal(pos));
    // This test must come before the comparisons. The pointers of commands that were not offered
    // are null, so a dismissed menu would otherwise equal reconnecter and emit
    // reconnexionDemandee.
    if (choix == nullptr) return;
    if (choix == reconnecter) {
        emit reconnexionDemandee();
    } else if (choix == collection) {
        createCollectionUnder(parent, kCollectionManual);
    } else if (choix == intelligente) {
        createSmartCollectionUnder(parent);
    } else if (choix == ensemble) {
        createCollectionUnder(parent, kCollectionSet);
    } else if (choix == renommer) {
        renameItem(item);
    } else if (choix == supprimer) {
        deleteItem(item);
    }
}

// The menu belongs to parent and goes away with it. Its commands pass -1, so unlike the context
// menu they ignore which entry was clicked.
QMenu* SourcesPanel::menuAjout(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("volet.menuAjout"));
    // The commands rebuild the tree, and with it the header that holds this
    // menu: they run once the menu has closed.
    auto ajouter = [this, menu](const QString& texte, std::function<void()> faire) {
        connect(
            menu->addAction(texte), &QAction::triggered, this,
            [this, faire = std::move(faire)] {
                // Tested when the command runs, which is later than the click because the
                // connection is queued.
                if (catalog_) faire();
            },
            Qt::QueuedConnection);
    };
    ajouter(tr("Nouvelle collection…"), [this] { createCollectionUnder(-1, kCollectionManual); });
    ajouter(tr("Nouvelle collection intelligente…"), [this] { createSmartCollectionUnder(-1); });
    ajouter(tr("Nouvel ensemble…"), [this] { createCollectionUnder(-1, kCollectionSet); });
    return menu;
}

// kind goes to the catalogue and also picks the dialog title. A cancelled dialog and a name made
// of spaces both end here without a message.
void SourcesPanel::createCollectionUnder(qint64 parentId, int kind) {
    if (!catalog_) return;
    const QString titre = kind == kCollectionSet ? tr("Nouvel ensemble") : tr("Nouvelle collection");
    const std::optional<QString> saisi = invites_->demanderTexte(this, titre, tr("Nom\u00a0:"), QString());
    if (!saisi) return;
    const QString nom = saisi->trimmed();
    if (nom.isEmpty()) return;
    ecrireAuCatalogue(
        [nom = nom.toStdString(), kind, parentId](Catalog& c) {
            std::string erreur;
            // The empty fourth argument is where a smart collection passes its rules.
            if (c.createCollection(nom, kind, parentId, std::string(), &erreur)) return std::string();
            // A failure without a text still needs one: an empty string returned here would be
            // read as success by the callable below.
            return erreur.empty() ? std::string("écriture refusée") : erreur;
        },
        [this, titre, nom](const QString& refus) {
            if (!refus.isEmpty()) {
                invites_->avertir(this, titre, tr("Création impossible\u00a0:\n%1").arg(refus));
                return;
            }
            // The rebuild comes first because a small catalogue is counted on the spot, and the
            // results are written on the entries that exist at that moment.
            buildTree();
            if (catalog_) lancerDecompte();
            emit statusMessage(tr("«\u00a0%1\u00a0» créé(e).").arg(nom));
        });
}

// Builds the rules from the dialog and joins them with "match": "all". For example 3 stars, "non
// rejetées" and the camera text A7CR give three rules: rating >= 3, flag != -1 and cameraModel
// contains A7CR.
void SourcesPanel::createSmartCollectionUnder(qint64 parentId) {
    if (!catalog_) return;
    const QString titre = tr("Nouvelle collection intelligente");
    // The dialog lives on the stack and owns its fields, so they can still be read after it closes
    // but not after this method returns.
    QDialog dialogue(this);
    dialogue.setObjectName(QStringLiteral("volet.intelligente"));
    dialogue.setWindowTitle(titre);
    auto* formulaire = new QFormLayout(&dialogue);
    auto* nom = new QLineEdit(&dialogue);
    nom->setObjectName(QStringLiteral("volet.intelligente.nom"));
    auto* note = new QSpinBox(&dialogue);
    note->setObjectName(QStringLiteral("volet.intelligente.note"));
    note->setRange(0, 5);
    note->setSuffix(tr(" ★ et +"));
    // The special text replaces the minimum value, 0, which adds no rating rule further down.
    note->setSpecialValueText(tr("indifférent"));
    auto* drapeau = new QComboBox(&dialogue);
    drapeau->setObjectName(QStringLiteral("volet.intelligente.drapeau"));
    // The data 0, 1 and 2 are choice codes for this dialog, not flag values: 1 becomes the rule
    // flag = 1, and 2 becomes flag != -1.
    drapeau->addItem(tr("indifférent"), 0);
    drapeau->addItem(tr("sélectionnées"), 1);
    drapeau->addItem(tr("non rejetées"), 2);
    drapeau->setCurrentIndex(0);
    auto* appareil = new QLineEdit(&dialogue);
    appareil->setObjectName(QStringLiteral("volet.intelligente.appareil"));
    appareil->setPlaceholderText(tr("ex. A7CR"));
    formulaire->addRow(tr("Nom\u00a0:"), nom);
    formulaire->addRow(tr("Note minimum\u00a0:"), note);
    formulaire->addRow(tr("Drapeau\u00a0:"), drapeau);
    formulaire->addRow(tr("Appareil contient\u00a0:"), appareil);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogue);
    connect(boutons, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    formulaire->addRow(boutons);
    if (invites_->executer(dialogue) != QDialog::Accepted) return;
    const QString nomSaisi = nom->text().trimmed();
    // The dialog is already closed at this point, so a blank name ends the command with a message
    // and what was entered is lost.
    if (nomSaisi.isEmpty()) {
        invites_->informer(this, titre, tr("Donnez un nom à la collection."));
        return;
    }
    // A field left at its neutral value adds nothing. With all three neutral the array stays empty
    // and the collection is still created, with an empty rules list.
    QJsonArray regles;
    if (note->value() > 0)
        regles.append(QJsonObject{{"field", "rating"}, {"op", ">="}, {"value", note->value()}});
    const int choixDrapeau = drapeau->currentData().toInt();
    if (choixDrapeau == 1) regles.append(QJsonObject{{"field", "flag"}, {"op", "="}, {"value", 1}});
    if (choixDrapeau == 2) regles.append(QJsonObject{{"field", "flag"}, {"op", "!="}, {"value", -1}});
    const QString texteAppareil = appareil->text().trimmed();
    if (!texteAppareil.isEmpty())
        regles.append(QJsonObject{{"field", "cameraModel"}, {"op", "contains"}, {"value", texteAppareil}});
    const QByteArray json =
        QJsonDocument(QJsonObject{{"match", "all"}, {"rules", regles}}).toJson(QJsonDocument::Compact);
    ecrireAuCatalogue(
        [nom = nomSaisi.toStdString(), parentId, json = json.toStdString()](Catalog& c) {
            std::string erreur;
            if (c.createCollection(nom, kCollectionSmart, parentId, json, &erreur)) return std::string();
            return erreur.empty() ? std::string("écriture refusée") : erreur;
        },
        [this, titre, nomSaisi](const QString& refus) {
            if (!refus.isEmpty()) {
                invites_->avertir(this, titre, tr("Création impossible\u00a0:\n%1").arg(refus));
                return;
            }
            buildTree();
            if (catalog_) lancerDecompte();
            emit statusMessage(tr("Collection intelligente «\u00a0%1\u00a0» créée.").arg(nomSaisi));
        });
}

void SourcesPanel::renameItem(QTreeWidgetItem* item) {
    if (item == nullptr || !catalog_) return;
    const qint64 id = item->data(0, rolesvolet::Id).toLongLong();
    // Fixed entries and the header have negative ids and no collection behind them.
    if (id < 0) return;
    const std::optional<QString> saisi =
        invites_->demanderTexte(this, tr("Renommer"), tr("Nouveau nom\u00a0:"), item->text(0));
    if (!saisi) return;
    const QString nom = saisi->trimmed();
    if (nom.isEmpty()) return;
    // The entry shows its new name at once; a refusal gives the old one back.
    const QString ancien = item->text(0);
    item->setText(0, nom);
    // The callables hold the id and the name but not item, since a rebuild before the answer would
    // delete it.
    ecrireAuCatalogue(
        [id, nom = nom.toStdString()](Catalog& c) {
            return c.renameCollection(id, nom) ? std::string() : std::string("écriture refusée");
        },
        [this](const QString& refus) {
            if (!refus.isEmpty())
                invites_->avertir(this, tr("Renommer"), tr("Renommage impossible (catalogue verrouillé\u00a0?)."));
            // Runs after a refusal too: names are read again from the catalogue, which replaces
            // the text set above.
            buildTree();
            if (catalog_) lancerDecompte();
        });
}

void SourcesPanel::deleteItem(QTreeWidgetItem* item) {
    if (item == nullptr || !catalog_) return;
    const qint64 id = item->data(0, rolesvolet::Id).toLongLong();
    if (id < 0) return;
    const QString question = tr("Supprimer «\u00a0%1\u00a0»\u00a0?\nLes sous-collections et les appartenances sont retirées\u00a0; "
                                "les photos et les originaux ne sont pas touchés.")
                                 .arg(item->text(0));
    if (!invites_->confirmer(this, tr("Supprimer"), question)) return;
    ecrireAuCatalogue([id](Catalog& c) { return c.deleteCollection(id) ? std::string() : std::string("écriture refusée"); },
                      [this, id](const QString& refus) {
                          if (!refus.isEmpty()) {
                              invites_->avertir(this, tr("Supprimer"),
                                                tr("Suppression impossible (catalogue verrouillé\u00a0?)."));
                              return;
                          }
                          // The deleted album was the current one, so the selection moves to
                          // "toutes". This must happen before buildTree, which looks up
                          // cleCourante_ to choose the current entry.
                          if (collectionCourante_ == id) {
                              collectionCourante_ = -1;
                              cleCourante_ = QStringLiteral("toutes");
                              memoriserEntree();
                              emit collectionSelected(-1);
                          }
                          buildTree();
                          if (catalog_) lancerDecompte();
                      });
}

void SourcesPanel::handlePhotoDrop(qint64 collectionId, const QList<qint64>& photoIds) {
    if (!catalog_) return;
    // Shared between the two callables: the first stores how many photos the catalogue reports as
    // added, the second puts that number in the message.
    auto ajoutees = std::make_shared<int>(0);
    ecrireAuCatalogue(
        [collectionId, ajoutees, ids = std::vector<std::int64_t>(photoIds.begin(), photoIds.end())](Catalog& c) {
            const std::optional<std::int64_t> n = c.addToCollectionBatch(collectionId, ids);
            // An empty optional is a refusal, whereas a count of 0 is a success and is reported as
            // such.
            if (!n) return std::string("écriture refusée");
            *ajoutees = int(*n);
            return std::string();
        },
        [this, collectionId, ajoutees](const QString& refus) {
            // The counts are read again whether the write succeeded or not.
            majCompteursAlbums();
            if (!refus.isEmpty()) {
                emit statusMessage(tr("Ajout à la collection impossible (catalogue verrouillé\u00a0?)."));
                return;
            }
            emit statusMessage(tr("%1 %2 à la collection.")
                                   .arg(compteEtNom(*ajoutees, tr("photo")), accorderAdjectif(*ajoutees, tr("ajoutée"))));
            // The collection on display has just changed, so its selection is announced again for
            // the receivers to reload it.
            if (collectionId == collectionCourante_) emit collectionSelected(collectionId);
        });
}

} // namespace vantorel
