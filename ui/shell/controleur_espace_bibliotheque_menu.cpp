// The context menu of the library grid and of the develop view's filmstrip:
// built anew at each request from the photos it is asked for, run modally,
// destroyed when it closes. Most entries call the window's command slots;
// the album, album-cover and stack entries are carried out here. Entries
// whose service is not part of this build stay disabled, as in the menus.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include "auto/reglages_lot.h"
#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/service_auto_edition.h"
#include "ui/shell/service_fusions.h"
#include "ui/shell/service_impression.h"

#include <QAction>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <utility>

namespace vantorel {

namespace {

// The label with its key hint after a tab, in the platform's own wording;
// the menu sets no shortcut.
QString avecIndication(const QString& libelle, const QString& touche) {
    // QMenu draws the text after a tab in its shortcut column, so the key looks like a shortcut
    // without being bound here. NativeText gives the modifier symbols on macOS and names such as
    // Ctrl elsewhere.
    return libelle + QLatin1Char('\t') + QKeySequence(touche).toString(QKeySequence::NativeText);
}

QString nomFichier(const PhotoRecord& photo) { return QString::fromStdString(photo.file_name.str()); }

}  // namespace

// The null list tells showGridContextMenu that the position is in the grid's viewport and that the
// photos come from its selection.
void ControleurEspaceBibliotheque::brancherMenuGrille() {
    if (grid != nullptr)
        QObject::connect(grid, &QWidget::customContextMenuRequested, fenetre_,
                [this](const QPoint& position) { showGridContextMenu(position, nullptr); });
}

// The filmstrip names its photos by id, since they need not be rows of the grid, and gives a
// position that is already global.
void ControleurEspaceBibliotheque::surMenuFilmstrip(const QPoint& positionGlobale, const QList<qint64>& ids) {
    if (!d->catalog || ids.isEmpty()) return;
    // One read for the whole list; ids the catalogue no longer has are skipped.
    std::vector<PhotoRecord> lus = d->catalog->photosByIds(std::vector<std::int64_t>(ids.begin(), ids.end()));
    QList<PhotoRecord> photos;
    photos.reserve(qsizetype(lus.size()));
    for (PhotoRecord& r : lus) photos << std::move(r);
    // If none of the ids is left in the catalogue the list is empty, and the callee opens no menu.
    showGridContextMenu(positionGlobale, &photos);
}

// Counts over targetRows(), in two passes: the texts already in memory first, then those still
// deferred, which cost a read. With premiereSuffit a hit in the first pass spares the catalogue
// query altogether, and the result then says just that there is something to modernise, not how
// much.
MainWindow::RetouchesHeritees ControleurEspaceBibliotheque::compterRetouchesSelection(bool premiereSuffit) const {
    RetouchesHeritees comptes;
    if (!d->catalog || d->libraryModel == nullptr || d->pageStack == nullptr) return comptes;
    // Photos with 3, 0 and 2 spots give photos = 2 and retouches = 5; a photo without a spot
    // counts in neither.
    auto compter = [&comptes](const PhotoRecord& r) {
        const int n = compterRetouchesHeritees(r.develop_params.str());
        if (n <= 0) return;
        ++comptes.photos;
        comptes.retouches += quint32(n);
    };
    // Pointers into the model's records, used within this call and not kept beyond it.
    std::vector<const PhotoRecord*> differes;
    for (int ligne : targetRows()) {
        const PhotoRecord* r = d->libraryModel->recordAt(ligne);
        if (r == nullptr) continue;
        if (r->develop_params.deferred()) {
            differes.push_back(r);
            continue;
        }
        compter(*r);
        if (premiereSuffit && comptes.photos > 0) return comptes;
    }
    if (differes.empty()) return comptes;
    // A heal spot needs its key in the stored text, written out or escaped:
    // the other owed texts are not read.
    std::vector<std::int64_t> ids;
    ids.reserve(differes.size());
    for (const PhotoRecord* r : differes) ids.push_back(r->id);
    // One query narrows the deferred photos down to possible candidates. The second pattern
    // catches a key written with JSON unicode escapes, which a plain search for its name would
    // miss. A match proves nothing yet: compter reads the text and decides.
    const std::optional<std::vector<std::int64_t>> candidats =
        d->catalog->photosWithDevelopTextContaining(ids, {"heals", "\\u"});
    for (const PhotoRecord* r : differes) {
        // Without a result from the query no photo is ruled out, and each deferred text is read.
        // The binary search requires the ids returned to be in ascending order.
        if (candidats && !std::binary_search(candidats->begin(), candidats->end(), r->id)) continue;
        compter(*r);
        if (premiereSuffit && comptes.photos > 0) return comptes;
    }
    return comptes;
}

// Gathers what the entries need to know before the menu is built. It is a snapshot: nothing
// updates it while the menu is open.
MainWindow::EtatMenuGrille ControleurEspaceBibliotheque::etatMenuGrille(const QList<PhotoRecord>& photos) const {
    EtatMenuGrille etat;
    etat.nombre = qint32(photos.size());
    etat.nonVide = !photos.isEmpty();
    // Album ids are positive; zero or less means that the grid isn't listing an album.
    etat.dansAlbum = source.collection() > 0;
    // Copied settings count whether they are held in memory or were stored in the application's
    // settings, so pasting can be offered without a copy made in this session.
    etat.reglagesCopiesDisponibles =
        !d->developpement->reglagesCopies.isEmpty() ||
        !QSettings().value(QStringLiteral("developpement/reglagesCopies")).toString().isEmpty();
    // Stops at the first photo with a spot, as this runs each time the menu opens. The exact
    // figures are counted later, if the entry is shown.
    etat.retouchesAModerniser = compterRetouchesSelection(true).photos > 0;
    // The first photo alone decides whether the stack entries appear; 0 means that it is in no
    // stack.
    etat.taillePilePremiere = photos.isEmpty() ? 0 : photos.first().stack_size;
    return etat;
}

// The two callers differ in where the photos and the position come from; from the building of the
// menu on, the path is the same.
void ControleurEspaceBibliotheque::showGridContextMenu(const QPoint& position, const QList<PhotoRecord>* photos) {
    if (!d->catalog || d->libraryModel == nullptr) return;
    QList<PhotoRecord> liste;
    QPoint globale = position;
    if (photos != nullptr) {
        if (photos->isEmpty()) return;
        liste = *photos;
    } else {
        if (grid == nullptr) return;
        const QModelIndex cellule = grid->indexAt(position);
        // A right-click inside the selection keeps it, so the menu can act on several photos.
        // Outside it, the clicked cell becomes current before the targets are read below; the
        // other way round the menu would bear on the former selection.
        if (cellule.isValid() && grid->selectionModel() != nullptr &&
            !grid->selectionModel()->isSelected(cellule))
            grid->setCurrentIndex(cellule);
        // A click on an empty area with nothing selected opens no menu.
        if (targetRows().isEmpty()) return;
        liste = selectedRecords();
        globale = grid->viewport()->mapToGlobal(position);
    }
    // The menu is a child of the window, and exec() runs a nested event loop. If the window were
    // destroyed meanwhile, the menu would go with it; the QPointer then reads null and the delete
    // below does nothing.
    QPointer<QMenu> menu = construireMenuGrille(liste, photos != nullptr);
    menu->exec(globale);
    delete menu.data();
}

// Texts, tooltips and enabled states are fixed here from `photos`, while the actions run later.
// The rating, flag and label entries read the targets again when triggered; the cover, stacking
// and unstacking entries keep the photos given here.
QMenu* ControleurEspaceBibliotheque::construireMenuGrille(const QList<PhotoRecord>& photos, bool depuisFilmstrip) {
    const EtatMenuGrille etat = etatMenuGrille(photos);
    const int n = etat.nombre;
    // The parent ensures that the entries close with the window; the caller still deletes the menu
    // after use, or one would pile up under the window at each request.
    auto* menu = new QMenu(fenetre_);
    menu->setObjectName(QStringLiteral("menuGrille"));
    // Qt doesn't show the tooltips of menu actions by default, and several entries below explain
    // themselves there. Submenus need the same call of their own.
    menu->setToolTipsVisible(true);
    QAction* a = nullptr;

    a = menu->addAction(avecIndication(tr("Ouvrir en Développement"), QStringLiteral("Ctrl+2")));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->developpement->openDetailCurrent(); });
    // The file manager stands where the system's own finder would.
    a = menu->addAction(tr("Afficher dans le gestionnaire de fichiers"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->revealSelectionInFinder(); });
    menu->addSeparator();

    QMenu* notes = menu->addMenu(tr("Note"));
    // From five stars down to 0, whose entry removes the rating. The loop variable is captured by
    // value, so each entry keeps its own number.
    for (int note = 5; note >= 0; --note) {
        const QString libelle = note > 0 ? QString(note, QChar(0x2605)) : tr("Aucune");
        a = notes->addAction(avecIndication(libelle, QString::number(note)));
        QObject::connect(a, &QAction::triggered, fenetre_, [this, note] { appliquerNote(note, true); });
    }
    QMenu* marqueurs = menu->addMenu(tr("Marqueur"));
    // The labels are only marked for translation here, and tr() turns them into the current
    // language in the loop.
    const struct {
        const char* libelle;
        const char* touche;
        int drapeau;
    } kMarqueurs[] = {{QT_TR_NOOP("Retenue"), "P", 1}, {QT_TR_NOOP("Sans marqueur"), "U", 0},
                      {QT_TR_NOOP("Rejetée"), "X", -1}};
    for (const auto& m : kMarqueurs) {
        a = marqueurs->addAction(avecIndication(tr(m.libelle), QString::fromLatin1(m.touche)));
        // Copied out of the table, which is local to this function: a reference to `m` would
        // dangle by the time the entry is triggered.
        const int drapeau = m.drapeau;
        QObject::connect(a, &QAction::triggered, fenetre_, [this, drapeau] { setFlagOnSelection(drapeau); });
    }
    addLabelActions(menu->addMenu(tr("Libellé")));

    // Adds the album submenu and, while an album is listed, a cover entry directly in this menu;
    // the separator therefore comes after the call.
    ajouterEntreesAlbums(menu, etat, photos);
    menu->addSeparator();

    const QString nPhotos = compteEtNom(n, tr("photo"));
    a = menu->addAction(avecIndication(tr("Pivoter à gauche"), QStringLiteral("Ctrl+Shift+Left")));
    a->setToolTip(tr("Pivote %1 d'un quart de tour vers la gauche.").arg(nPhotos));
    // The sign gives the direction: -1 is a quarter turn to the left, 1 to the right.
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->rotateSelection(-1); });
    a = menu->addAction(avecIndication(tr("Pivoter à droite"), QStringLiteral("Ctrl+Shift+Right")));
    a->setToolTip(tr("Pivote %1 d'un quart de tour vers la droite.").arg(nPhotos));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->rotateSelection(1); });
    a = menu->addAction(avecIndication(tr("Copier les réglages…"), QStringLiteral("Ctrl+Shift+C")));
    a->setToolTip(tr("Choisir les groupes à emporter depuis cette photo"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->developpement->copySettingsFromSelection(); });
    a = menu->addAction(avecIndication(tr("Coller les réglages"), QStringLiteral("Ctrl+Shift+V")));
    // The entry stays visible when there is nothing to paste, and its tooltip then says what to do
    // first.
    a->setEnabled(etat.reglagesCopiesDisponibles);
    a->setToolTip(etat.reglagesCopiesDisponibles
                      ? tr("Applique les réglages copiés aux %1.")
                            .arg(compteNomEtAdjectif(n, tr("photo"), tr("visée")))
                      : tr("Copiez d'abord les réglages d'une photo."));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->developpement->pasteSettingsOnSelection(); });
    a = menu->addAction(tr("Coller les réglages de la photo précédente"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->pasteSettingsFromPreviousPhoto(); });
    // Automatic editing waits for its service.
    a = menu->addAction(tr("Retouche auto…"));
    a->setToolTip(tr("Pose une base de développement sur %1, d'après votre profil de style.").arg(nPhotos));
    a->setEnabled(d->services.autoEdition != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->modeAuto->autoEditSelection(); });
    a = menu->addAction(tr("Corriger la base"));
    a->setObjectName(QStringLiteral("menuGrilleCorrigerBase"));
    a->setToolTip(tr("Corrige la balance des blancs, l'exposition et les tons de %1.").arg(nPhotos));
    a->setEnabled(d->services.autoEdition != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->modeAuto->corrigerLaBase(); });
    if (etat.retouchesAModerniser) {
        // The full count, made only when the quick check found a spot, as the tooltip needs the
        // exact numbers of spots and photos. Without any spot the entry is absent, not greyed out.
        const RetouchesHeritees comptes = compterRetouchesSelection(false);
        a = menu->addAction(tr("Moderniser les retouches"));
        a->setToolTip(tr("Repasse %1 dans le rendu amélioré, sur %2.")
                          .arg(compteEtNom(int(comptes.retouches), tr("retouche")),
                               compteEtNom(int(comptes.photos), tr("photo"))));
        QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->modernizeHealsOnSelection(); });
    }
    a = menu->addAction(avecIndication(tr("Créer une copie virtuelle"), QStringLiteral("Ctrl+'")));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->createVirtualCopiesOnSelection(); });
    menu->addSeparator();

    // Most of this section depends on the photos: with a single photo outside a stack it adds
    // nothing, and QMenu merges the neighbouring separators by default.
    ajouterEntreesPiles(menu, etat, photos);
    menu->addSeparator();

    // Each output waits for its service; the web gallery's is not part of
    // this build.
    a = menu->addAction(avecIndication(tr("Exporter…"), QStringLiteral("Ctrl+Shift+E")));
    a->setEnabled(d->services.exportation != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->exportSelection(); });
    a = menu->addAction(tr("Modifier dans une autre application…"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->editInExternalApp(); });
    a = menu->addAction(tr("Galerie web…"));
    // Has no connection, so enabling it alone would give an entry that does nothing.
    a->setEnabled(false);
    a = menu->addAction(tr("Planche-contact PDF…"));
    a->setEnabled(d->services.impression != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->makeContactSheet(); });
    a = menu->addAction(avecIndication(tr("Imprimer…"), QStringLiteral("Ctrl+P")));
    a->setEnabled(d->services.impression != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->ouvrirImpression(false); });
    menu->addSeparator();

    a = menu->addAction(tr("Écrire les sidecars XMP"));
    a->setToolTip(tr("Écrit les notes, libellés et mots-clés de %1 dans un fichier .xmp à côté.").arg(nPhotos));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->writeXmpSidecarsForSelection(); });
    menu->addSeparator();

    a = menu->addAction(tr("Retirer du catalogue…"));
    a->setToolTip(tr("Retire les photos du catalogue\u00a0; les fichiers restent sur le disque"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->removeSelectionFromCatalog(); });

    // This entry acts on the filmstrip's own display and not on the photos, so the grid's menu
    // goes without it.
    if (depuisFilmstrip && d->developView != nullptr) {
        menu->addSeparator();
        d->developView->ajouterBasculeExifFilmstrip(menu);
    }
    return menu;
}

// Adds to two menus: the album choices go into a submenu, the cover entry into `menu` itself.
void ControleurEspaceBibliotheque::ajouterEntreesAlbums(QMenu* menu, const EtatMenuGrille& etat,
                                                       const QList<PhotoRecord>& photos) {
    const int n = etat.nombre;
    QAction* a = nullptr;
    QMenu* albums = menu->addMenu(tr("Ajouter à l'album"));
    albums->setToolTipsVisible(true);
    a = albums->addAction(tr("Nouvel album…"));
    a->setToolTip(tr("Crée un album avec les %1.").arg(compteNomEtAdjectif(n, tr("photo"), tr("visée"))));
    QObject::connect(a, &QAction::triggered, fenetre_, [this, n] { nouvelAlbumDepuisSelection(n); });
    bool premierAlbum = true;
    for (const CollectionRecord& c : d->catalog->listCollections(false)) {
        // Photos are added by hand to manual albums; other kinds of collection are left out of the
        // choices.
        if (c.kind != kCollectionManual) continue;
        // std::exchange returns true on the first manual album and false afterwards. The separator
        // is thus added once, and not at all when "Nouvel album…" stands alone.
        if (std::exchange(premierAlbum, false)) albums->addSeparator();
        const QString nom = QString::fromStdString(c.name);
        a = albums->addAction(QStringLiteral("%1  \u00b7  %2").arg(nom, compteEtNom(int(c.photoCount), tr("photo"))));
        // Id and name are copied because `c` lasts for one turn of the loop, whereas the entry is
        // triggered after it.
        const qint64 id = c.id;
        QObject::connect(a, &QAction::triggered, fenetre_, [this, id, nom] { ajouterSelectionAAlbum(id, nom); });
    }
    if (etat.nonVide && etat.dansAlbum) {
        a = menu->addAction(tr("Définir comme couverture de l'album"));
        a->setToolTip(tr("Fait de cette photo la couverture de l'album"));
        // A copy of the record, since the list it comes from belongs to the caller.
        const PhotoRecord premiere = photos.first();
        QObject::connect(a, &QAction::triggered, fenetre_, [this, premiere] { definirCouvertureAlbum(premiere); });
    }
}

void ControleurEspaceBibliotheque::ajouterEntreesPiles(QMenu* menu, const EtatMenuGrille& etat,
                                                      const QList<PhotoRecord>& photos) {
    const int n = etat.nombre;
    const QString nPhotos = compteEtNom(n, tr("photo"));
    QAction* a = nullptr;
    // Merging and stacking take at least two photos, so a single one doesn't get these entries.
    if (n > 1) {
        // Merges wait for the merge service.
        a = menu->addAction(tr("Fusionner en HDR…"));
        a->setEnabled(d->services.fusions != nullptr);
        QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->mergePhotos(ModeFusion::Hdr); });
        a = menu->addAction(tr("Assembler en panorama…"));
        a->setEnabled(d->services.fusions != nullptr);
        QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->mergePhotos(ModeFusion::Panorama); });
        a = menu->addAction(tr("Empiler les %1").arg(nPhotos));
        // The list is captured by value: the photos stacked are those the menu was opened on, even
        // if the selection changes before the entry runs.
        QObject::connect(a, &QAction::triggered, fenetre_, [this, photos] { empilerPhotos(photos); });
    }
    if (etat.nonVide && etat.taillePilePremiere > 0) {
        const PhotoRecord premiere = photos.first();
        const qint64 pile = premiere.stack_id;
        const std::optional<bool> repliee = d->catalog->stackCollapsed(pile);
        // One entry serves both directions. An open stack (false) is offered for folding and a
        // folded one (true) for unfolding; when the catalogue gives no state, the entry offers to
        // unfold.
        const bool replier = repliee.has_value() && !*repliee;
        a = menu->addAction(replier ? tr("Replier la pile")
                                    : tr("Déplier la pile (%1)").arg(etat.taillePilePremiere));
        QObject::connect(a, &QAction::triggered, fenetre_, [this, pile, replier] { replierPile(pile, replier); });
        a = menu->addAction(tr("Définir comme couverture de pile"));
        QObject::connect(a, &QAction::triggered, fenetre_, [this, premiere] { definirCouverturePile(premiere); });
        a = menu->addAction(tr("Retirer de la pile"));
        // The whole list is passed, photos outside a stack included; retirerDesPiles leaves those
        // out.
        QObject::connect(a, &QAction::triggered, fenetre_, [this, photos] { retirerDesPiles(photos); });
        a = menu->addAction(tr("Dissoudre la pile"));
        a->setToolTip(tr("Défait la pile\u00a0; aucune photo n'est supprimée"));
        QObject::connect(a, &QAction::triggered, fenetre_, [this, pile] { dissoudrePile(pile); });
    }
}

// ---- albums

void ControleurEspaceBibliotheque::nouvelAlbumDepuisSelection(int nombre) {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    bool ok = false;
    // `ok` tells a cancelled dialog from an empty answer. The name is trimmed first, so one made
    // of spaces counts as empty and creates nothing.
    const QString nom = QInputDialog::getText(
                            fenetre_, tr("Nouvel album"),
                            tr("Nom de l'album (%1 y seront ajoutées)\u00a0:").arg(compteEtNom(nombre, tr("photo"))),
                            QLineEdit::Normal, QString(), &ok)
                            .trimmed();
    // The dialog ran the event loop: the catalogue may have changed meanwhile.
    if (!ok || nom.isEmpty() || !d->catalog) return;
    // -1 asks for a new album. The photos are those selected when the dialog closes, while
    // `nombre` was counted when the menu opened and serves the prompt alone.
    ajouterSelectionAAlbum(-1, nom);
}

// Serves both the existing albums and the new one. The guards are repeated here because the album
// entries call this method directly, without going through nouvelAlbumDepuisSelection.
void ControleurEspaceBibliotheque::ajouterSelectionAAlbum(qint64 album, const QString& nom) {
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    std::vector<std::int64_t> ids;
    // The ids are read now, before queueing, so a selection changed while the write waits has no
    // effect on what is added.
    for (const PhotoRecord& r : selectedRecords()) ids.push_back(r.id);
    // Carries the result from the write to the callback: the id of the album, replaced when a new
    // one is created, and the number of photos added.
    struct Issue {
        std::int64_t album = -1;
        int ajoutees = 0;
    };
    auto issue = std::make_shared<Issue>();
    issue->album = album;
    // A new album (album < 0) is made first, in the same queued write.
    fenetre_->ecrireAuCatalogue(
        [issue, ids = std::move(ids), nom = nom.toStdString()](Catalog& c) {
            if (issue->album < 0) {
                std::string message;
                const std::optional<std::int64_t> cree =
                    c.createCollection(nom, kCollectionManual, -1, std::string(), &message);
                // A refused creation ends the write here, before a photo is added to a missing
                // album. The fallback text matters: an empty string would be read as success.
                if (!cree) return message.empty() ? std::string("écriture refusée") : message;
                issue->album = *cree;
            }
            // Counts the additions the catalogue accepted. If 3 of 5 photos return true, the
            // status says 3, and the other two don't turn the write into a refusal.
            for (std::int64_t id : ids)
                if (c.addToCollection(issue->album, id)) ++issue->ajoutees;
            return std::string();
        },
        [this, issue, nom](const QString& refus) {
            // Done whatever the outcome, so that the panel shows the albums and counts as they now
            // stand.
            if (sourcesPanel != nullptr) sourcesPanel->refresh();
            if (!refus.isEmpty()) {
                d->etat->updateStatus(tr("Nouvel album\u00a0: %1").arg(refus));
                return;
            }
            // Only a listing of this very album gains rows from the addition; other sources need
            // not be listed again.
            if (issue->album == source.collection()) applyFilters();
            d->etat->updateStatus(tr("%1 %2 à «\u00a0%3\u00a0»")
                             .arg(compteEtNom(issue->ajoutees, tr("photo")), accorderAdjectif(issue->ajoutees, tr("ajoutée")),
                                  nom));
        });
}

// The cover goes to the album listed when the entry is triggered. Its id is captured before
// queueing, so moving to another source while the write waits doesn't redirect it.
void ControleurEspaceBibliotheque::definirCouvertureAlbum(const PhotoRecord& premiere) {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    const std::int64_t album = source.collection();
    const QString nom = nomFichier(premiere);
    // With no album listed there is no cover to set, and the failure is said without queueing a
    // write.
    if (album <= 0) {
        d->etat->updateStatus(tr("Couverture de l'album\u00a0: échec de l'écriture"));
        return;
    }
    fenetre_->ecrireAuCatalogue(
        [album, id = premiere.id](Catalog& c) {
            return c.setCollectionCover(album, id) ? std::string() : std::string("écriture refusée");
        },
        [this, nom](const QString& refus) {
            if (refus.isEmpty())
                d->etat->updateStatus(tr("Couverture de l'album\u00a0: %1").arg(nom));
            else
                d->etat->updateStatus(tr("Couverture de l'album\u00a0: échec de l'écriture"));
        });
}

// ---- stacks

// The stacks' writes: queued, the library listed again once stored, a
// refusal said with its reason.
void ControleurEspaceBibliotheque::ecrirePiles(std::function<std::string(Catalog&)> ecriture, const QString& fait, const QString& echec) {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    fenetre_->ecrireAuCatalogue(std::move(ecriture), [this, fait, echec](const QString& refus) {
        // Runs after a refusal as well, and before the status text, so the grid again matches what
        // the catalogue holds when the message appears.
        relisterBibliotheque();
        // `echec` may leave a place for the reason or not: "Empiler : %1" receives it, while
        // "Replier la pile : échec de l'écriture" is said as it stands. An empty `fait` makes a
        // success silent, the grid itself showing the change.
        if (!refus.isEmpty())
            d->etat->updateStatus(echec.contains(QLatin1String("%1")) ? echec.arg(refus) : echec);
        else if (!fait.isEmpty())
            d->etat->updateStatus(fait);
    });
}

namespace {

// Turns a catalogue answer into the convention of the queued writes: empty for success, otherwise
// a reason. The fallback keeps a failure without a message from passing for a success.
std::string menuPilesRaison(bool ecrite, const std::string& message) {
    if (ecrite) return std::string();
    return message.empty() ? std::string("échec de l'écriture") : message;
}

}  // namespace

// The ids are moved into the write, but `photos` stays intact, so the success text can still count
// it.
void ControleurEspaceBibliotheque::empilerPhotos(const QList<PhotoRecord>& photos) {
    std::vector<std::int64_t> ids;
    ids.reserve(size_t(photos.size()));
    for (const PhotoRecord& r : photos) ids.push_back(r.id);
    ecrirePiles(
        [ids = std::move(ids)](Catalog& c) {
            std::string message;
            return menuPilesRaison(c.createStack(ids, &message).has_value(), message);
        },
        tr("Pile créée (%1)").arg(compteEtNom(int(photos.size()), tr("photo"))), tr("Empiler\u00a0: %1"));
}

// `replier` is the state wanted, decided when the menu was built, and not a toggle: triggered on a
// stack already in that state, it asks for the same state again.
void ControleurEspaceBibliotheque::replierPile(qint64 pile, bool replier) {
    ecrirePiles(
        [pile, replier](Catalog& c) {
            std::string message;
            return menuPilesRaison(c.setStackCollapsed(pile, replier, &message), message);
        },
        QString(), replier ? tr("Replier la pile\u00a0: échec de l'écriture") : tr("Déplier la pile\u00a0: échec de l'écriture"));
}

void ControleurEspaceBibliotheque::definirCouverturePile(const PhotoRecord& premiere) {
    // The photo may have left the stack since the menu opened.
    ecrirePiles(
        [pile = premiere.stack_id, id = premiere.id](Catalog& c) {
            std::string message;
            return menuPilesRaison(c.setStackCover(pile, id, &message), message);
        },
        tr("Couverture de pile\u00a0: %1").arg(nomFichier(premiere)), tr("Couverture de pile\u00a0: échec de l'écriture"));
}

// The selection may mix stacked and loose photos. Loose ones are left out, as asking to remove
// them could make the whole request look refused.
void ControleurEspaceBibliotheque::retirerDesPiles(const QList<PhotoRecord>& photos) {
    std::vector<std::int64_t> ids;
    for (const PhotoRecord& r : photos)
        if (r.stack_size > 0) ids.push_back(r.id);
    ecrirePiles(
        [ids = std::move(ids)](Catalog& c) {
            std::string message;
            bool toutes = true;
            // The call stands before `&& toutes` on purpose: in the other order, the first failure
            // would short-circuit the rest and leave the following photos in their stacks. As
            // written, each id is tried and one failure is enough to report the write as refused.
            for (std::int64_t id : ids) toutes = c.removeFromStack(id, &message) && toutes;
            return menuPilesRaison(toutes, message);
        },
        QString(), tr("Retirer de la pile\u00a0: échec de l'écriture"));
}

// Works from the stack's id alone, so it concerns the whole stack, including members that were not
// selected.
void ControleurEspaceBibliotheque::dissoudrePile(qint64 pile) {
    ecrirePiles(
        [pile](Catalog& c) {
            std::string message;
            return menuPilesRaison(c.destroyStack(pile, &message), message);
        },
        tr("Pile dissoute (aucune photo supprimée)"), tr("Dissoudre la pile\u00a0: échec de l'écriture"));
}

}  // namespace vantorel
