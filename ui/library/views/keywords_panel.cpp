/*
 * Shows the keywords of the selected photos and lets the user add or remove them, by typing a
 * path, double-clicking in the full tree or clicking a row's button. Edits become closures queued
 * on the catalogue writer; the answer to the latest one comes back to afterWrite, which reads the
 * list again from the catalogue. Lists for small selections are read directly, larger ones through
 * lecture_ while the panel is disabled. Two counters, one for reads and one for writes, discard
 * answers that a later request has overtaken. The catalogue and the photos must be set before
 * anything can be edited.
 */
#include "ui/library/views/keywords_panel.h"

#include "catalog/catalog.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/hauteur_contenu.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStringListModel>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vantorel {

namespace {

// Handed over as a function rather than a string, so the grey is read from the theme tokens at
// each call and not frozen when a label is built.
QString motsClesStyleGris() {
    return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name());
}

} // namespace

// The widgets must exist first, since the two calls after buildUi write to them. With no catalogue
// yet, the list starts with the hint to select photos.
KeywordsPanel::KeywordsPanel(QWidget* parent) : QWidget(parent) {
    buildUi();
    applyAssigned({});
    updateInteractiveState();
}

// The writes asked for all reach the catalogue; their answers are dropped.
KeywordsPanel::~KeywordsPanel() {
    // The writes still queued complete; nothing is announced.
    if (ecrivain_) ecrivain_->vider();
}

// Stacks the status row, the entry, the assigned list, the toggle and the tree. The list and the
// tree both have stretch 1, so they share the spare height once the tree is shown.
void KeywordsPanel::buildUi() {
    setObjectName(QStringLiteral("motsCles"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(4, 4, 4, 4);
    colonne->setSpacing(6);

    auto* rangee = new QHBoxLayout;
    rangee->setContentsMargins(0, 0, 0, 0);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("motsClesStatut"));
    theme::reappliquerApparence(status_, motsClesStyleGris);
    rangee->addWidget(status_, 1);
    attente_ = new AttenteRonde(tr("Mise à jour des mots-clés"), this, 14);
    attente_->setObjectName(QStringLiteral("motsClesAttente"));
    QSizePolicy garde = attente_->sizePolicy();
    // The hidden wait indicator keeps its place, so the status row does not shift when work starts
    // or ends.
    garde.setRetainSizeWhenHidden(true);
    attente_->setSizePolicy(garde);
    attente_->hide();
    rangee->addWidget(attente_, 0, Qt::AlignVCenter);
    colonne->addLayout(rangee);

    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("motsClesSaisie"));
    entry_->setPlaceholderText(tr("Ajouter un mot-clé…"));
    entry_->setClearButtonEnabled(true);
    entry_->setMinimumHeight(26);
    entry_->setToolTip(tr("Appuyez sur Entrée pour assigner à la sélection. Séparez la hiérarchie par / ou |."));
    connect(entry_, &QLineEdit::returnPressed, this, &KeywordsPanel::onAddKeyword);
    completer_ = new QCompleter(this);
    completerModel_ = new QStringListModel(completer_);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // Completions are whole paths, so matching anywhere lets "paris" find "Lieux/France/Paris"; a
    // prefix match would only find top-level names.
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setModel(completerModel_);
    entry_->setCompleter(completer_);
    colonne->addWidget(entry_);

    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area.
    listContainer_ = new QWidget;
    listContainer_->setObjectName(QStringLiteral("motsClesListe"));
    listLayout_ = new QVBoxLayout(listContainer_);
    listLayout_->setContentsMargins(2, 2, 2, 2);
    listLayout_->setSpacing(2);
    listLayout_->addStretch(1);
    defilement->setWidget(listContainer_);
    // The selectors rely on the object name motsClesListe set above and on Qt's own name for the
    // viewport. Theme 0 gets an empty sheet, which leaves the default look.
    theme::reappliquerApparence(defilement, [] {
        return theme::detail::gTheme != 0
                   ? QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, "
                                    "QWidget#motsClesListe { background: transparent; }")
                   : QString();
    });
    colonne->addWidget(defilement, 1);

    treeToggle_ = new QToolButton(this);
    treeToggle_->setObjectName(QStringLiteral("motsClesBasculeArbre"));
    treeToggle_->setCheckable(true);
    treeToggle_->setChecked(false);
    treeToggle_->setText(tr("Tous les mots-clés"));
    treeToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    treeToggle_->setAutoRaise(true);
    treeToggle_->setToolTip(tr("Afficher l'arbre complet des mots-clés du catalogue"));
    suivreHauteurDuContenu(treeToggle_);
    theme::attacherGesteApparence(treeToggle_, [this] { appliquerIconeBascule(); });
    colonne->addWidget(treeToggle_);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("motsClesArbre"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(14);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setMinimumHeight(150);
    tree_->setToolTip(tr("Double-cliquez un mot-clé pour l'assigner à la sélection"));
    tree_->hide();
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &KeywordsPanel::onTreeDoubleClicked);
    colonne->addWidget(tree_, 1);
    // Showing the tree does not read the catalogue: its items were already built by
    // rebuildTreeAndCompleter. The unchecked toggle and the hidden tree must start out in
    // agreement, as only a change of state reaches this handler.
    connect(treeToggle_, &QToolButton::toggled, this, [this](bool coche) {
        tree_->setVisible(coche);
        appliquerIconeBascule();
    });
    setMinimumWidth(220);
}

// A tool button with an arrow type draws the arrow instead of its icon. Each branch therefore
// clears what the other one sets, so nothing is left over when the theme changes.
void KeywordsPanel::appliquerIconeBascule() {
    const bool coche = treeToggle_->isChecked();
    if (theme::detail::gTheme != 0) {
        treeToggle_->setArrowType(Qt::NoArrow);
        treeToggle_->setIcon(sf::iconeSf(coche ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10,
                                         sf::Graisse::Semibold, theme::detail::gJetons.txtdim));
    } else {
        treeToggle_->setIcon(QIcon());
        treeToggle_->setArrowType(coche ? Qt::DownArrow : Qt::RightArrow);
    }
}

// A writer passed in is shared with its other users; without one the panel makes its own. With a
// null catalogue there is no writer, and performWrite returns at once.
void KeywordsPanel::setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain) {
    // A writer of the panel's own drains here, before its catalogue may go.
    ecrivain_.reset();
    if (catalog) ecrivain_ = ecrivain ? std::move(ecrivain) : std::make_shared<taches::EcrivainCatalogue>();
    catalog_ = std::move(catalog);
    // The old ids mean nothing in another catalogue. The empty selection also sends reloadAssigned
    // down its short path, which outdates a read still running on the previous catalogue.
    photos_.clear();
    rebuildTreeAndCompleter();
    reloadAssigned();
    updateInteractiveState();
}

// The status line is refreshed here because reloadAssigned does so only when the busy state is set
// or cleared. A small selection replacing another would otherwise keep the old count.
void KeywordsPanel::setPhotos(const QList<PhotoRecord>& photos) {
    photos_ = photos;
    updateInteractiveState();
    reloadAssigned();
}

// Reads everything again for the same catalogue and the same photos, whereas setCatalog empties
// the selection.
void KeywordsPanel::reloadAll() {
    rebuildTreeAndCompleter();
    reloadAssigned();
    updateInteractiveState();
}

// Says nothing about busy_: while the panel is busy, input is held back by the disabled widgets,
// not by this test.
bool KeywordsPanel::interactive() const { return catalog_ != nullptr && !photos_.isEmpty(); }

std::vector<qint64> KeywordsPanel::photoIds() const {
    std::vector<qint64> ids;
    ids.reserve(std::size_t(photos_.size()));
    for (const PhotoRecord& p : photos_) ids.push_back(p.id);
    return ids;
}

// To be called after a change to catalog_, photos_ or busy_. The busy text wins over the photo
// count.
void KeywordsPanel::updateInteractiveState() {
    entry_->setEnabled(interactive() && !busy_);
    attente_->setVisible(busy_);
    if (busy_) {
        status_->setText(tr("Mise à jour…"));
    } else if (!photos_.isEmpty()) {
        const int n = int(photos_.size());
        status_->setText(tr("%1 %2").arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("sélectionnée"))));
    } else {
        status_->setText(tr("Aucune photo sélectionnée"));
    }
}

// The entry is left to updateInteractiveState, because ending the busy state must not enable it
// when there is no catalogue or no photo.
void KeywordsPanel::setBusyUi(bool busy) {
    busy_ = busy;
    tree_->setEnabled(!busy);
    treeToggle_->setEnabled(!busy);
    listContainer_->setEnabled(!busy);
    updateInteractiveState();
}

// Uses no panel state, so the closure given to lecture_ can call it without touching the panel. A
// keyword is partial when fewer photos carry it than were asked for: with 5 ids, a count of 3
// gives true and a count of 5 gives false.
std::vector<KeywordsPanel::Assigned> KeywordsPanel::aggregateAssigned(Catalog* catalog,
                                                                       const std::vector<qint64>& ids) {
    std::vector<Assigned> lignes;
    if (catalog == nullptr || ids.empty()) return lignes;
    // qint64 and std::int64_t can be distinct types of the same width (long long and long), in
    // which case their vectors do not convert; hence the copy.
    const std::vector<std::int64_t> cles(ids.begin(), ids.end());
    const std::vector<KeywordPathCount> comptes = catalog->keywordPathCounts(cles);
    lignes.reserve(comptes.size());
    for (const KeywordPathCount& c : comptes)
        lignes.push_back({QString::fromStdString(c.path), qint32(c.photos) < qint32(ids.size())});
    return lignes;
}

void KeywordsPanel::reloadAssigned() {
    // Raised on each path, even when nothing is read in the background. If read 7 is running and a
    // small selection is then shown directly as 8, the late answer to 7 no longer matches and
    // cannot overwrite the list.
    const qint64 g = ++assignedGeneration_;
    if (!catalog_ || photos_.isEmpty()) {
        // The answer that would have cleared the busy state has just been outdated, so it must be
        // cleared here or the panel would stay disabled.
        if (busy_) setBusyUi(false);
        applyAssigned({});
        return;
    }
    std::vector<qint64> ids = photoIds();
    // A selection of exactly the threshold is still read directly; performWrite draws the line at
    // the same place.
    if (ids.size() <= std::size_t(kSeuilArrierePlan)) {
        if (busy_) setBusyUi(false);
        applyAssigned(aggregateAssigned(catalog_.get(), ids));
        return;
    }
    setBusyUi(true);
    // The closure holds its own share of the catalogue, which stays alive until the read ends even
    // if setCatalog replaces it meanwhile.
    lecture_.lancer(
        [catalogue = catalog_, ids = std::move(ids)](const CancelToken&) {
            return aggregateAssigned(catalogue.get(), ids);
        },
        [this, g](std::vector<Assigned> lignes) {
            // An outdated answer leaves the busy state alone too: it now belongs to the later
            // reload.
            if (assignedGeneration_ != g) return;
            setBusyUi(false);
            applyAssigned(lignes);
        });
}

// Rebuilds the whole list rather than comparing rows. catalog_ and photos_ must be up to date
// beforehand, since the text shown for an empty list depends on interactive().
void KeywordsPanel::applyAssigned(const std::vector<Assigned>& rows) {
    affichees_ = rows;
    // takeAt gives up ownership of the layout item, so it is deleted here. The closing stretch is
    // an item without a widget and goes the same way.
    while (QLayoutItem* element = listLayout_->takeAt(0)) {
        if (QWidget* w = element->widget()) {
            // deleteLater keeps the widget until control returns to the event loop; out of the
            // layout but not hidden, it would still be painted over the new rows.
            w->hide();
            w->deleteLater();
        }
        delete element;
    }
    if (rows.empty()) {
        auto* vide = new QLabel(interactive() ? tr("Aucun mot-clé sur la sélection.")
                                              : tr("Sélectionnez des photos pour gérer leurs mots-clés."),
                                listContainer_);
        vide->setObjectName(QStringLiteral("motsClesVide"));
        vide->setWordWrap(true);
        theme::reappliquerApparence(vide, motsClesStyleGris);
        listLayout_->addWidget(vide);
    }
    for (const Assigned& ligne : rows) {
        auto* rangee = new QWidget(listContainer_);
        rangee->setObjectName(QStringLiteral("motsClesLigne"));
        auto* disposition = new QHBoxLayout(rangee);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->setSpacing(6);
        // Keyword names are imported data: shown as written, never as markup.
        auto* chemin = new QLabel(rangee);
        chemin->setObjectName(QStringLiteral("motsClesChemin"));
        chemin->setTextFormat(Qt::PlainText);
        chemin->setText(ligne.path);
        // Tooltips detect rich text by themselves and do not follow the label's PlainText format,
        // so the path needs its own treatment here.
        chemin->setToolTip(infobulleTexteBrut(ligne.path));
        chemin->setTextInteractionFlags(Qt::TextSelectableByMouse);
        disposition->addWidget(chemin);
        if (ligne.partial) {
            auto* partiel = new QLabel(tr("(partiel)"), rangee);
            partiel->setObjectName(QStringLiteral("motsClesPartiel"));
            theme::reappliquerApparence(partiel, motsClesStyleGris);
            partiel->setToolTip(tr("Porté par une partie seulement de la sélection"));
            disposition->addWidget(partiel);
        }
        disposition->addStretch(1);
        auto* retirer = new QToolButton(rangee);
        retirer->setObjectName(QStringLiteral("motsClesRetirer"));
        retirer->setText(QStringLiteral("\u00d7"));
        retirer->setAutoRaise(true);
        retirer->setCursor(Qt::PointingHandCursor);
        retirer->setFixedSize(24, 24);
        retirer->setToolTip(tr("Retirer ce mot-clé de la sélection"));
        // The path is copied into the closure: the row data it comes from may be gone by the time
        // the button is clicked.
        connect(retirer, &QToolButton::clicked, this, [this, chemin = ligne.path] { removeKeyword(chemin); });
        disposition->addWidget(retirer);
        listLayout_->addWidget(rangee);
    }
    // Keeps the rows together at the top; the loop above removes it on the next rebuild.
    listLayout_->addStretch(1);
}

// Works in passes: index the keywords by id, compute the full paths, create the items, then link
// them. Both the tree and the completion list are replaced entirely.
void KeywordsPanel::rebuildTreeAndCompleter() {
    tree_->clear();
    if (!catalog_) {
        completerModel_->setStringList({});
        return;
    }
    const std::vector<KeywordRecord> noeuds = catalog_->keywordTree();
    std::unordered_map<qint64, std::size_t> parId;
    parId.reserve(noeuds.size());
    for (std::size_t i = 0; i < noeuds.size(); ++i) parId.emplace(noeuds[i].id, i);

    // Paths computed once per keyword. A keyword whose parent is missing, or
    // whose parent links loop, starts its own path at the top.
    std::unordered_map<qint64, QString> chemins;
    chemins.reserve(noeuds.size());
    // Ids of the keywords that are themselves part of a parent loop, filled while paths are
    // computed and read when the items are linked.
    std::unordered_set<qint64> enBoucle;
    // Climbs from a keyword until it meets a known path, a loop or the top, then builds the paths
    // on the way back down. For Lieux > France > Paris, starting at Paris, it stores "Lieux",
    // "Lieux/France" and "Lieux/France/Paris", so later calls for the two ancestors return at
    // once.
    auto chemin = [&](qint64 depart) -> QString {
        if (const auto c = chemins.find(depart); c != chemins.end()) return c->second;
        std::vector<std::size_t> montee;
        std::unordered_set<qint64> vus;
        QString base;
        qint64 id = depart;
        while (true) {
            if (const auto c = chemins.find(id); c != chemins.end()) {
                base = c->second;
                break;
            }
            const std::size_t i = parId.at(id);
            // Suppose C's parent is A, A's is B and B's is A. From C the climb is C, A, B, then A
            // again: A and B are marked and get their bare names as paths, only C stays in montee,
            // and C becomes "A/C".
            if (!vus.insert(id).second) {
                // The walk came back to id: from its first visit on, a loop.
                const auto debut = std::find(montee.begin(), montee.end(), i);
                for (auto it = debut; it != montee.end(); ++it) {
                    enBoucle.insert(noeuds[*it].id);
                    chemins.emplace(noeuds[*it].id, QString::fromStdString(noeuds[*it].name));
                }
                base = chemins.at(id);
                montee.erase(debut, montee.end());
                break;
            }
            montee.push_back(i);
            const qint64 parent = noeuds[i].parentId;
            if (parent < 0 || !parId.count(parent)) break;
            id = parent;
        }
        // montee runs from the starting keyword upwards, so it is read backwards to put the
        // topmost name first.
        for (auto it = montee.rbegin(); it != montee.rend(); ++it) {
            const QString nom = QString::fromStdString(noeuds[*it].name);
            base = base.isEmpty() ? nom : base + QLatin1Char('/') + nom;
            chemins.emplace(noeuds[*it].id, base);
        }
        return chemins.at(depart);
    };

    QStringList completions;
    completions.reserve(qsizetype(noeuds.size()));
    std::unordered_map<qint64, QTreeWidgetItem*> items;
    items.reserve(noeuds.size());
    for (const KeywordRecord& k : noeuds) {
        const QString complet = chemin(k.id);
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(k.name)});
        // The full path travels with the item because its visible text is only the last name;
        // onTreeDoubleClicked reads it back.
        item->setData(0, Qt::UserRole, complet);
        item->setToolTip(0, infobulleTexteBrut(complet));
        items.emplace(k.id, item);
        completions.append(complet);
    }
    // A second pass, because a child may come before its parent in the records. Members of a loop
    // go to the top level: linked to each other, they would hang from no root and never appear. A
    // keyword below a loop still goes under its parent.
    for (const KeywordRecord& k : noeuds) {
        QTreeWidgetItem* item = items[k.id];
        const auto parent = items.find(k.parentId);
        if (k.parentId >= 0 && parent != items.end() && !enBoucle.count(k.id))
            parent->second->addChild(item);
        else
            tree_->addTopLevelItem(item);
    }
    tree_->sortItems(0, Qt::AscendingOrder);
    // The completer does not sort its matches, so this order is the one seen in the popup.
    std::sort(completions.begin(), completions.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    completerModel_->setStringList(completions);
}

QStringList KeywordsPanel::completions() const { return completerModel_->stringList(); }

// Reduces the typed text to a clean path: " Lieux | France//Paris " becomes "Lieux/France/Paris".
// SkipEmptyParts drops empty parts but not blank ones, hence the second test after trimming. Text
// made only of separators and spaces asks for no write and stays in the entry.
void KeywordsPanel::onAddKeyword() {
    if (!interactive()) return;
    QString texte = entry_->text();
    texte.replace(QLatin1Char('|'), QLatin1Char('/'));
    QStringList parties;
    for (const QString& p : texte.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString net = p.trimmed();
        if (!net.isEmpty()) parties.append(net);
    }
    const QString chemin = parties.join(QLatin1Char('/'));
    if (chemin.isEmpty()) return;
    assignPaths({chemin}, tr("«\u00a0%1\u00a0» ajouté à la sélection.").arg(chemin));
    entry_->clear();
}

void KeywordsPanel::onTreeDoubleClicked(QTreeWidgetItem* item, int) {
    if (item == nullptr || !interactive()) return;
    const QString chemin = item->data(0, Qt::UserRole).toString();
    if (chemin.isEmpty()) return;
    assignPaths({chemin}, tr("«\u00a0%1\u00a0» ajouté à la sélection.").arg(chemin));
}

// The ids and paths are copied now, so the write applies to the photos selected at the time of the
// request, even if the selection changes while it waits in the queue. The closure answers with an
// empty string for success, otherwise with the error text.
void KeywordsPanel::assignPaths(const QList<QString>& paths, const QString& message) {
    if (!catalog_ || photos_.isEmpty() || paths.isEmpty()) return;
    std::vector<std::int64_t> ids;
    for (const qint64 id : photoIds()) ids.push_back(id);
    std::vector<std::string> chemins;
    for (const QString& p : paths) chemins.push_back(p.toStdString());
    std::shared_ptr<Catalog> catalogue = catalog_;
    performWrite(
        [catalogue, ids = std::move(ids), chemins = std::move(chemins)] {
            std::string erreur;
            return catalogue->assignKeywordsBatch(ids, chemins, &erreur) ? QString() : QString::fromStdString(erreur);
        },
        message);
}

// Takes the full path, not the last name, so that "Lieux/Paris" and "Noms/Paris" stay distinct.
// The photos are fixed at the time of the call, as in assignPaths.
void KeywordsPanel::removeKeyword(const QString& path) {
    if (!catalog_ || photos_.isEmpty()) return;
    std::vector<std::int64_t> ids;
    for (const qint64 id : photoIds()) ids.push_back(id);
    std::shared_ptr<Catalog> catalogue = catalog_;
    performWrite(
        [catalogue, ids = std::move(ids), chemin = path.toStdString()] {
            // The path is looked up, never created.
            std::string erreur;
            return catalogue->unassignKeywordBatch(ids, chemin, &erreur) ? QString() : QString::fromStdString(erreur);
        },
        tr("«\u00a0%1\u00a0» retiré de la sélection.").arg(path));
}

void KeywordsPanel::performWrite(Ecriture write, const QString& message) {
    if (!catalog_ || !write || !ecrivain_) return;
    // Queued behind the catalogue's other writes, in the order asked.
    const qint64 g = ++writeGeneration_;
    ++ecrituresEnCours_;
    // A large selection's write shows the panel busy; a small one leaves it as it is.
    if (photos_.size() > kSeuilArrierePlan) setBusyUi(true);
    ecrivain_->ecrire([write = std::move(write)] { return write().toStdString(); }, this,
                      [this, g, message](const QString& refus) {
                          // Lowered before the generation test, so overtaken writes are counted
                          // out as well.
                          --ecrituresEnCours_;
                          if (writeGeneration_ != g) return;
                          afterWrite(message, refus);
                      });
}

// An empty refus means the write succeeded. The tree and the completions are not rebuilt here;
// that is left to reloadAll.
void KeywordsPanel::afterWrite(const QString& message, const QString& refus) {
    if (refus.isEmpty()) {
        emit keywordsChanged();
        if (!message.isEmpty()) emit statusMessage(message);
    } else {
        emit statusMessage(tr("Mots-clés non modifiés\u00a0: %1").arg(refus));
    }
    // Needed after a refusal too: besides showing what the catalogue really holds, it ends the
    // busy state that performWrite set for a large selection, directly or when its read returns.
    reloadAssigned();
}

} // namespace vantorel

#include "moc_keywords_panel.cpp"
