// The sources panel's widgets, its sub-pages, the attachment of a catalogue
// and the galleries section.

#include "ui/library/views/sources_panel.h"

#include "catalog/catalog.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/invites_volet.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/library/views/volet_personnes.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/hauteur_contenu.h"
#include "ui/shell/widgets/icones_bascule.h"
#include "ui/shell/widgets/theme.h"

#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantorel {

namespace {

// Builds the left panel as a stack of pages (library 0, folders 1, galleries 2, calendar 3, people
// 4), binds it to a catalogue and fills the galleries list. The constructor creates the widgets
// with no catalogue; setCatalog then replaces the shared state, rebuilds the tree, starts a count
// and restores the saved entry and scroll position. Writes go through ecrireAuCatalogue to the
// catalogue's writer and report back here. Restoring may need several tries: the scroll bar is
// polled by timer, and the saved entry is tried again when the folders or people pages have been
// read.
QString sourcesStyleSousPage() {
    using namespace theme::detail;
    // The colours are read from gJetons at each call, so the constructor passes this function
    // itself to reappliquerApparence instead of a finished string.
    return QStringLiteral("QPushButton{background:transparent;border:none;text-align:left;padding:4px 8px;color:%1;}"
                          "QPushButton:hover{color:%2;}")
        .arg(gJetons.txtdim.name(), gJetons.txt.name());
}

} // namespace

// Order matters here: the two sub-pages enter the stack before the library page, which is then
// inserted at 0, and the calendar and people pages follow at fixed indexes. catalog_ is still null
// throughout, so the closing calls lay out an empty panel.
SourcesPanel::SourcesPanel(QWidget* parent, VoletPersonnes* personnes)
    : QWidget(parent), invites_(std::make_shared<InvitesVolet>()) {
    setObjectName(QStringLiteral("volet.sources"));
    triAlbums_ = QSettings().value(QStringLiteral("volet/triAlbums"), QStringLiteral("nom")).toString();

    auto* exterieur = new QVBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    exterieur->setSpacing(0);
    pile_ = new QStackedWidget(this);
    exterieur->addWidget(pile_);
    pageBibliotheque_ = new QWidget(pile_);
    pageLayout_ = new QVBoxLayout(pageBibliotheque_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageLayout_->setSpacing(4);

    tree_ = new CollectionTree(pageBibliotheque_);
    tree_->setObjectName(QStringLiteral("volet.arbre"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(12);
    tree_->setRootIsDecorated(false);
    tree_->setExpandsOnDoubleClick(true);
    // The delegate gives rows of 43 or 29 pixels, so the view must not apply the first row's
    // height to the rest.
    tree_->setUniformRowHeights(false);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    delegue_ = new SidebarItemDelegate(tree_);
    tree_->setItemDelegate(delegue_);
    tree_->setMouseTracking(true);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tree_->setAcceptDrops(true);
    tree_->setDragEnabled(false);
    tree_->setDragDropMode(QAbstractItemView::DropOnly);
    tree_->setMinimumWidth(170);
    tree_->photoDropHandler = [this](qint64 id, const QList<qint64>& photos) { handlePhotoDrop(id, photos); };
    // The view's own selection, hover and branch drawing is blanked because the delegate paints
    // the plates and the fold chevron itself.
    tree_->setStyleSheet(QStringLiteral(
        "QTreeWidget{border:none;background:transparent;selection-background-color:transparent;}"
        "QTreeView::item{padding:0px;}QTreeView::item:selected{background:transparent;}"
        "QTreeView::item:hover{background:transparent;border:0;}"
        "QTreeView::branch{image:none;border-image:none;background:transparent;}"));
    pageLayout_->addWidget(tree_);
    connect(tree_, &QTreeWidget::itemClicked, this, &SourcesPanel::onItemClicked);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &SourcesPanel::onContextMenu);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { memoriserDeploiement(item, true); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { memoriserDeploiement(item, false); });
    // Scroll moves are saved by onDefilement, except while restaurationDefilement_ is set.
    connect(tree_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SourcesPanel::onDefilement);

    sectionDossiers_ = new CollapsibleSection(QStringLiteral("sidebar-folders"), tr("Dossiers"), pageBibliotheque_, true);
    sectionGaleries_ = new CollapsibleSection(QStringLiteral("volet-galeries"), tr("Galeries"), pageBibliotheque_, true);
    auto* contenuGaleries = new QWidget;
    galeriesLayout_ = new QVBoxLayout(contenuGaleries);
    galeriesLayout_->setContentsMargins(0, 0, 0, 0);
    galeriesLayout_->setSpacing(4);
    galeries_ = new QListWidget(contenuGaleries);
    galeries_->setObjectName(QStringLiteral("volet.galeries"));
    galeries_->setFrameShape(QFrame::NoFrame);
    galeries_->setItemDelegate(new SidebarItemDelegate(galeries_));
    galeries_->setMouseTracking(true);
    galeries_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::reappliquerApparence(galeries_,
                                [] { return QStringLiteral("QListWidget{background:transparent;border:none;}"); });
    // The clicked item is dropped in this signal-to-signal connection: a gallery row asks for the
    // galleries space exactly as the button below does, without saying which gallery was clicked.
    connect(galeries_, &QListWidget::itemClicked, this, &SourcesPanel::galeriesDemandees);
    galeriesLayout_->addWidget(galeries_);
    noteGaleries_ = new QLabel(contenuGaleries);
    noteGaleries_->setObjectName(QStringLiteral("volet.galeries.note"));
    noteGaleries_->setWordWrap(true);
    theme::reappliquerApparence(noteGaleries_, [] {
        return QStringLiteral("color:%1;padding-left:6px;").arg(theme::detail::gJetons.txtdim.name());
    });
    galeriesLayout_->addWidget(noteGaleries_);
    auto* espace = new QPushButton(tr("Ouvrir l'espace Galeries"), contenuGaleries);
    espace->setObjectName(QStringLiteral("volet.espaceGaleries"));
    espace->setCursor(Qt::PointingHandCursor);
    espace->setToolTip(tr("Créez une galerie, importez une sélection client, republiez ou lisez les commentaires"));
    theme::reappliquerApparence(espace, sourcesStyleSousPage);
    connect(espace, &QPushButton::clicked, this, &SourcesPanel::galeriesDemandees);
    galeriesLayout_->addWidget(espace);
    // The list and its button stay at the top of the page; hosted widgets go above the stretch.
    galeriesLayout_->addStretch(1);
    sectionGaleries_->setContent(contenuGaleries);

    auto* titre = new QLabel(tr("Sources"), pageBibliotheque_);
    titre->setObjectName(QStringLiteral("volet.titreSources"));
    // As padding: the studio style sheet's label padding would replace contents margins.
    titre->setStyleSheet(QStringLiteral("QLabel{padding:10px 0px 4px 12px;}"));
    pageLayout_->addWidget(titre);

    // These two calls fix the order of the buttons under the title and of the pages in the stack:
    // once the library page is inserted at 0, folders is 1 and galleries is 2.
    ajouterSousPage(tr("Dossiers"), QStringLiteral("volet.dossiers"), sectionDossiers_);
    ajouterSousPage(tr("Galeries"), QStringLiteral("volet.sourcesGaleries"), sectionGaleries_);
    pageLayout_->addStretch(1);
    connect(sectionDossiers_, &CollapsibleSection::toggled, this, [this] { majRepartition(); });
    connect(sectionGaleries_, &CollapsibleSection::toggled, this, [this] { majRepartition(); });

    auto* reglages = new QPushButton(tr("Réglages"), pageBibliotheque_);
    reglages->setObjectName(QStringLiteral("volet.reglages"));
    reglages->setIcon(theme::iconeDeBascule(reglages->objectName()));
    reglages->setFlat(true);
    theme::reappliquerApparence(reglages, sourcesStyleSousPage);
    reglages->setCursor(Qt::PointingHandCursor);
    reglages->setToolTip(tr("Préférences de Ardelune (%1)")
                             .arg(QKeySequence(Qt::CTRL | Qt::Key_Comma).toString(QKeySequence::NativeText)));
    connect(reglages, &QPushButton::clicked, this, &SourcesPanel::reglagesDemandes);
    pageLayout_->addWidget(reglages);

    // The stack made the folders page current when it was added first, and inserting a page before
    // it keeps it current. Index 0 therefore has to be selected explicitly for the panel to open
    // on the library page.
    pile_->insertWidget(0, pageBibliotheque_);
    pile_->setCurrentIndex(0);

    pageCalendrier_ = new QWidget(pile_);
    pageCalendrier_->setObjectName(QStringLiteral("volet.calendrier"));
    calendrierLayout_ = new QVBoxLayout(pageCalendrier_);
    calendrierLayout_->setContentsMargins(0, 0, 0, 0);
    auto* retourCalendrier = new BoutonRetourBibliotheque(QStringLiteral("volet.calendrier.retour"), pageCalendrier_);
    // retourClique goes out before the calendar closes, so directly connected receivers still find
    // the sub-page open. The other return buttons keep the same order.
    connect(retourCalendrier, &QToolButton::clicked, this, [this] {
        emit retourClique();
        fermerCalendrier();
    });
    calendrierLayout_->addWidget(retourCalendrier, 0, Qt::AlignLeft);
    pile_->insertWidget(3, pageCalendrier_);

    // A page passed in is reparented to the stack and from then on is destroyed with it, so the
    // caller must not delete it as its own.
    personnes_ = personnes != nullptr ? personnes : new VoletPersonnes(pile_);
    personnes_->setParent(pile_);
    pile_->insertWidget(4, personnes_);
    connect(personnes_, &VoletPersonnes::retourDemande, this, [this] {
        emit retourClique();
        revenirALaBibliotheque();
    });
    // Connected once the stack is filled and its first page chosen, so building the panel emits no
    // sousPageChangee.
    connect(pile_, &QStackedWidget::currentChanged, this, &SourcesPanel::sousPageChangee);
    connect(personnes_, &VoletPersonnes::statusMessage, this, &SourcesPanel::statusMessage);
    // A saved entry that setCatalog could not restore gets another try here, after the people
    // count and the restriction have been brought up to date.
    connect(personnes_, &VoletPersonnes::personnesRelues, this, [this] {
        majCompteurPersonnes();
        emettreRestrictionSiChangee();
        restaurerEntreeEnAttente();
    });
    connect(personnes_, &VoletPersonnes::personneChoisie, this, &SourcesPanel::onPersonneChoisie);

    couvertures_ = new ThumbnailLoader(this, 3, QString());
    connect(couvertures_, &ThumbnailLoader::thumbnailReady, this,
            [this](qint64 id, const QImage& image, quint64) { onCouverture(id, image); });

    compresseurDiffere_ = std::make_unique<taches::Compresseur>(this, 1500, [this] { actualiserCompteurs(); });
    // The clock restarts before the counting call, so the one-second spacing is measured from the
    // start of a pass and not from its end.
    compresseurCoalescence_ = std::make_unique<taches::Compresseur>(this, 1000, [this] {
        horlogeCoalescence_.restart();
        actualiserCompteurs();
    });
    tacheDecompte_.limiter(1);

    majRepartition();
    actualiserGaleries();
}

SourcesPanel::~SourcesPanel() {
    // The folder panel is a child: its destruction comes after this class's
    // part is gone, so its signals must no longer reach this object.
    if (dossiers_ != nullptr) disconnect(dossiers_, nullptr, this, nullptr);
    // The count's task object, destroyed first, waits for it.
}

// A null argument is replaced by a default object, so invites_ is never null, and the people page
// shares the same instance.
void SourcesPanel::poserInvites(std::shared_ptr<InvitesVolet> invites) {
    invites_ = invites ? std::move(invites) : std::make_shared<InvitesVolet>();
    personnes_->poserInvites(invites_);
}

// Creates a page holding a return button above `contenu`, appends it to the stack, and adds the
// button that opens it to the library page. Adding `contenu` to the column reparents it from the
// library page to the new one. `nom` names the opening button and picks its icon; the return
// button takes the same name with ".retour".
void SourcesPanel::ajouterSousPage(const QString& libelle, const QString& nom, CollapsibleSection* contenu) {
    auto* page = new QWidget(pile_);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* retour = new BoutonRetourBibliotheque(nom + QStringLiteral(".retour"), page);
    connect(retour, &QToolButton::clicked, this, [this] {
        emit retourClique();
        revenirALaBibliotheque();
    });
    colonne->addWidget(retour, 0, Qt::AlignLeft);
    colonne->addWidget(contenu, 1);
    pile_->addWidget(page);

    auto* bouton = new QPushButton(libelle, pageBibliotheque_);
    bouton->setObjectName(nom);
    bouton->setIcon(theme::iconeDeBascule(nom));
    bouton->setFlat(true);
    theme::reappliquerApparence(bouton, sourcesStyleSousPage);
    suivreHauteurDuContenu(bouton);
    // The section is unfolded first, so a section left collapsed does not open as an empty page.
    // dossiers_ is read at click time, which lets logerDossiers supply or replace the folder panel
    // long after this connection is made.
    connect(bouton, &QPushButton::clicked, this, [this, contenu, page] {
        contenu->setExpanded(true);
        pile_->setCurrentWidget(page);
        // The folders page highlights its folder ("Tous les dossiers" when
        // none): the grid shows that, not an entry chosen before (an album,
        // a calendar year...).
        if (contenu == sectionDossiers_ && dossiers_ != nullptr && cleCourante_ != QLatin1String("toutes"))
            dossiers_->choisirDossierCourant();
    });
    pageLayout_->addWidget(bouton);
}

// Caps the tree's height so that the title, the buttons and the settings row keep 135 pixels. A
// panel 600 high gives 465; one 200 high is counted as 307 and gives 172, the lowest cap. Zero
// stretch leaves spare height to the stretch above the settings button, and updateGeometry makes
// the layout ask for the tree's size again.
void SourcesPanel::majRepartition() {
    if (pageLayout_ == nullptr) return;
    tree_->heightCap = std::max(height(), 307) - 135;
    if (const int i = pageLayout_->indexOf(tree_); i >= 0) pageLayout_->setStretch(i, 0);
    tree_->updateGeometry();
}

// The signals of a replaced panel are cut before dossiers_ changes, so a late reading by the old
// one cannot alter the counts or the restriction. Null is accepted and leaves the section without
// a folder panel.
void SourcesPanel::logerDossiers(FoldersPanel* panel) {
    if (dossiers_ != nullptr && dossiers_ != panel) disconnect(dossiers_, nullptr, this, nullptr);
    dossiers_ = panel;
    sectionDossiers_->setContent(panel);
    if (panel != nullptr) {
        connect(panel, &FoldersPanel::dossiersIntrouvablesRelus, this, [this] {
            majCompteursIntrouvables();
            emettreRestrictionSiChangee();
            restaurerEntreeEnAttente();
        });
        // By the time destroyed is emitted the FoldersPanel part is already gone, so the pointer
        // is only compared, never dereferenced.
        connect(panel, &QObject::destroyed, this, [this, panel] {
            if (dossiers_ == panel) dossiers_ = nullptr;
        });
    }
    majCompteursIntrouvables();
    majRepartition();
}

// Takes ownership by reparenting to the section's content. The last layout item is the stretch:
// with list, note, button and stretch the count is 4, so the first widget goes in at 3 and the
// next at 4, keeping the order of the calls.
void SourcesPanel::logerDansGaleries(QWidget* widget) {
    if (widget == nullptr) return;
    widget->setParent(galeriesLayout_->parentWidget());
    galeriesLayout_->insertWidget(galeriesLayout_->count() - 1, widget, 0);
}

// Without a catalogue or a writer this returns at once: nothing is queued and `fin` is not called,
// so callers must not count on it for cleanup.
void SourcesPanel::ecrireAuCatalogue(std::function<std::string(Catalog&)> ecriture,
                                     std::function<void(const QString&)> fin) {
    if (!catalog_ || !ecrivain_) return;
    ++ecritures_;
    // The end handler holds a weak reference so that it does not keep a closed catalogue alive.
    // The queued write holds a strong one, since it dereferences the catalogue when its turn
    // comes.
    const std::weak_ptr<Catalog> source = catalog_;
    ecrivain_->ecrire([catalogue = catalog_, ecriture = std::move(ecriture)] { return ecriture(*catalogue); }, this,
                      [this, source, fin = std::move(fin)](const QString& refus) {
                          // The counter falls before `fin` and whether or not `fin` runs, so
                          // ecrituresEnCours no longer includes this write when `fin` asks.
                          --ecritures_;
                          if (fin && source.lock() == catalog_) fin(refus);
                      });
}

// The order is: release the old writer and drop the old count, close the calendar, swap the
// catalogue, reset the state, rebuild, count, then restore. The resets must come before buildTree,
// which keeps whatever entry is current.
void SourcesPanel::setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain) {
    // A writer of the panel's own drains here, before its catalogue may go.
    ecrivain_.reset();
    // With a null catalogue ecrivain_ stays null even if a writer was passed, which makes
    // ecrireAuCatalogue do nothing.
    if (catalog) ecrivain_ = ecrivain ? std::move(ecrivain) : std::make_shared<taches::EcrivainCatalogue>();
    // A count of the previous catalogue runs on with its own handle; its
    // result is dropped (and no longer matches the generation). A count of
    // the new one waits for it to end.
    recompteEnAttente_ = false;
    ++generationDecompte_;
    tacheDecompte_.annuler();
    decompteEnVol_ = false;
    // A deferred request still waiting would only repeat the count started below.
    compresseurDiffere_->abandonner();
    // Closed while catalog_, cleCourante_ and entreeRetour_ still describe the catalogue being
    // left.
    if (calendrierOuvert()) fermerCalendrier();
    catalog_ = std::move(catalog);
    cheminCatalogue_ = catalog_ ? QString::fromStdString(catalog_->catalogPath()) : QString();
    collectionCourante_ = -1;
    cleCourante_ = QStringLiteral("toutes");
    entreeRetour_.clear();
    restriction_ = RestrictionVolet{};
    decompte_ = DecompteVolet{};
    // Covers asked for the previous catalogue must not land on albums of the new one, so both the
    // loader's queue and the photo-to-collections map are emptied.
    couvertures_->jeterDemandesEnAttente();
    couverturesDemandees_.clear();
    pile_->setCurrentIndex(0);

    QSettings reglages;
    // Read before buildTree: rebuilding can move the scroll bar, and onDefilement would then
    // overwrite the saved value.
    const int defilement = reglages.value(QStringLiteral("volet/defilement"), 0).toInt();
    entreeEnAttente_.clear();
    // The saved entry is taken up only if it was stored for this same catalogue path; otherwise
    // the whole library, key "toutes", stays current.
    if (catalog_ && reglages.value(QStringLiteral("volet/entreeCatalogue")).toString() == cheminCatalogue_)
        entreeEnAttente_ = reglages.value(QStringLiteral("volet/entree")).toString();

    personnes_->setCatalogue(catalog_, cheminCatalogue_);
    buildTree();
    actualiserGaleries();
    if (catalog_) {
        lancerDecompte();
        // Set until restaurerDefilement finishes, so that positions passed through on the way are
        // not saved as the user's.
        restaurationDefilement_ = true;
        std::shared_ptr<Catalog> courant = catalog_;
        // Deferred to the event loop because the scroll bar has no useful range until the new rows
        // are laid out. The captured handle also keeps this catalogue alive until then, so the
        // pointer comparison cannot match another one at a reused address.
        QTimer::singleShot(0, this, [this, defilement, courant] { restaurerDefilement(defilement, 50, courant); });
    }
    // Comes last because the entry is looked for in the tree just built.
    restaurerEntreeEnAttente();
}

// The bar clamps a value to its current range, so a mismatch means the rows are not all laid out
// yet. With 400 saved and a range ending at 120, the bar reads 120 and another try follows 20 ms
// later. Starting from 50, that makes at most 51 attempts over about a second, after which a tree
// that has become shorter keeps the nearest position.
void SourcesPanel::restaurerDefilement(int valeur, int essais, std::shared_ptr<Catalog> catalogue) {
    if (catalog_ == catalogue) {
        QScrollBar* barre = tree_->verticalScrollBar();
        barre->setValue(valeur);
        if (essais > 0 && barre->value() != valeur) {
            QTimer::singleShot(20, this, [this, valeur, essais, catalogue] {
                restaurerDefilement(valeur, essais - 1, catalogue);
            });
            return;
        }
    }
    restaurationDefilement_ = false;
}

// A valid root index means the tree is showing one branch alone, the calendar; its position has
// its own key so that it does not replace the library's. Without a catalogue nothing is saved, so
// emptying the tree leaves the stored position intact.
void SourcesPanel::onDefilement(int valeur) {
    if (restaurationDefilement_ || !catalog_) return;
    QSettings().setValue(tree_->rootIndex().isValid() ? QStringLiteral("volet/defilementCalendrier")
                                                      : QStringLiteral("volet/defilement"),
                         valeur);
}

void SourcesPanel::refresh() {
    buildTree();
    if (catalog_) lancerDecompte();
}

// The list is read again whenever the panel is shown, which picks up galleries published or
// removed while it was hidden.
void SourcesPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    actualiserGaleries();
}

void SourcesPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    majRepartition();
}

// Rebuilds the list from nothing on the calling thread: one query for the galleries, then one more
// for each to count its photos. The cost therefore grows with their number at every show of the
// panel.
void SourcesPanel::actualiserGaleries() {
    galeries_->clear();
    if (catalog_) {
        for (const Catalog::PublishedSetRecord& set : catalog_->listPublishedSets()) {
            // A gallery without a name is listed under its remote path.
            const QString nom = QString::fromStdString(set.name.empty() ? set.remotePath : set.name);
            auto* item = new QListWidgetItem(nom, galeries_);
            item->setData(rolesvolet::Id, qint64(set.id));
            item->setData(rolesvolet::Compte, qint64(catalog_->publishedPhotos(set.id).size()));
            const QString texte = set.publicUrl.empty() ? tr("%1, galerie locale. Clic\u00a0: ouvre Galeries.")
                                                        : tr("%1, galerie publique. Clic\u00a0: ouvre Galeries.");
            // The name is inserted first and the whole sentence escaped afterwards, so markup
            // characters in a gallery name are shown as typed.
            item->setToolTip(infobulleTexteBrut(texte.arg(nom)));
        }
        noteGaleries_->setText(tr("Aucune galerie publiée."));
    } else {
        noteGaleries_->setText(tr("Aucun catalogue ouvert."));
    }
    const int n = galeries_->count();
    // List and note replace each other: the note's text is set in both cases but shows only when
    // there is no row.
    galeries_->setVisible(n > 0);
    noteGaleries_->setVisible(n == 0);
    // These items carry no Entree role, so the delegate gives them 29 pixels. Three galleries make
    // 3 * 29 + 2 = 89; from six on the height stays at 176 and the list scrolls.
    galeries_->setFixedHeight(std::min(n, 6) * 29 + 2);
}

} // namespace vantorel

#include "moc_sources_panel.cpp"
