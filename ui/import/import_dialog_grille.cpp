// The import dialog's source grid: the items and their order, the tiles, the
// scans and previews as they come back, the refused files, the sort, and the
// check gestures (click, Shift-click, click-drag, the nearest thumbnail).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <climits>

#include "import/bilan_carte.h"
#include "metadata/formulation_comptes.h"
#include "metadata/rendered_formats.h"
#include "platform/fenetre_native.h"
#include "platform/fil_calcul.h"
#include "ui/import/import_dialog.h"
#include "ui/import/import_dialog_p.h"
#include "diag/passage.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Turns scan results into checkable thumbnails and keeps them sorted, checked and illustrated
// while work goes on in background tasks. loadFolder empties the grid and starts a scan; its
// batches wait in lotsRecus, are added in short slices, and each new entry then asks for its
// preview. Every reset raises the generation, which is how late batches and previews are
// recognised and dropped. items keeps the order of arrival while the grid is re-sorted, so preview
// rows index items and ancrePlage indexes the grid. The sort mode is a global because the items'
// operator< has no other way to receive it.
int gModeTriImport = 0;

MediaItem::~MediaItem() = default;

// Mode 1 compares dates, mode 2 formats, and any other value names; equal dates or formats fall
// back to the name. Names compare character by character, so "img_10.jpg" comes before
// "img_2.jpg".
bool MediaItem::operator<(const QListWidgetItem& autre) const {
    // Every item of the grid is a MediaItem.
    const auto& b = static_cast<const MediaItem&>(autre);
    if (gModeTriImport == 1) {
        if (cleDate != b.cleDate) return cleDate < b.cleDate;
    } else if (gModeTriImport == 2) {
        const int c = cleFormat.compare(b.cleFormat, Qt::CaseSensitive);
        if (c != 0) return c < 0;
    }
    return cleNom.compare(b.cleNom, Qt::CaseSensitive) < 0;
}

namespace {

// The short enlargement of the hovered thumbnail.
class VignetteImportDelegate : public QStyledItemDelegate {
public:
    // Mouse tracking makes moves arrive with no button held. Each animation step repaints just two
    // cells, the one growing and the one shrinking back.
    explicit VignetteImportDelegate(QListWidget* grille) : QStyledItemDelegate(grille), grille_(grille) {
        animation_ = new QVariantAnimation(this);
        animation_->setObjectName(QStringLiteral("importSurvolAnimation"));
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(120);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
            repeindre(survole_);
            repeindre(precedent_);
        });
        grille_->setMouseTracking(true);
        grille_->viewport()->installEventFilter(this);
    }
    ~VignetteImportDelegate() override = default;

    // Gives how far a cell is enlarged, from 0 to 1. The cell just left shrinks from the size it
    // had reached: left at 0.6, it stands at 0.3 when the new animation is at 0.5.
    double progression(const QModelIndex& index) const {
        const double v = animation_->currentValue().toDouble();
        if (survole_.isValid() && index == survole_) return v;
        if (precedent_.isValid() && index == precedent_) return progressionPrecedente_ * (1.0 - v);
        return 0.0;
    }

    bool eventFilter(QObject* objet, QEvent* e) override {
        if (objet == grille_->viewport()) {
            QModelIndex index;
            bool concerne = true;
            switch (e->type()) {
            case QEvent::MouseMove: index = grille_->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint()); break;
            case QEvent::HoverEnter:
            case QEvent::HoverMove: index = grille_->indexAt(static_cast<QHoverEvent*>(e)->position().toPoint()); break;
            case QEvent::Leave:
            case QEvent::HoverLeave: break;
            default: concerne = false;
            }
            // A move inside the same cell must not restart the animation. On a leave event the
            // index stays invalid, which ends the hover.
            if (concerne && QPersistentModelIndex(index) != survole_) survoler(index);
        }
        // The event is only observed: the grid and the dialog's own filter still need it.
        return false;
    }

    // The normal cell is painted first and the larger picture laid over it. At full progress a
    // 168-pixel square grows by 3 pixels on each side, to 174.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        const double prog = progression(index);
        const QIcon icone = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (prog <= 0.0 || icone.isNull()) return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
        const QPixmap image = icone.pixmap(r.size() * 2);
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        const int d = qRound(3.0 * prog);
        p->drawPixmap(r.adjusted(-d, -d, d, d), image);
        // The enlarged picture has just covered the check box, so it is drawn again on top, in the
        // item's current state.
        QStyleOptionViewItem coche = opt;
        coche.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        coche.state = coche.state & ~QStyle::State_HasFocus;
        coche.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &coche, p, opt.widget);
        p->restore();
    }

private:
    void repeindre(const QPersistentModelIndex& index) {
        if (index.isValid()) grille_->viewport()->update(grille_->visualRect(index));
    }
    void survoler(const QModelIndex& index) {
        // Read before any member changes, since progression works from survole_, precedent_ and
        // the animation's current value, all of which are about to be replaced.
        const double x = survole_.isValid() ? progression(survole_) : 0.0;
        repeindre(precedent_);
        precedent_ = survole_;
        progressionPrecedente_ = x;
        survole_ = QPersistentModelIndex(index);
        animation_->stop();
        static const bool preuve = modePreuveActif();
        if (!preuve && !reglages::reduireLesAnimations()) {
            animation_->start();
        } else {
            precedent_ = QPersistentModelIndex();
            animation_->setCurrentTime(animation_->duration());
            repeindre(survole_);
        }
    }

    QListWidget* grille_;
    QVariantAnimation* animation_ = nullptr;
    QPersistentModelIndex survole_;
    QPersistentModelIndex precedent_;
    double progressionPrecedente_ = 0.0;
};

// Every icon is the square of the thumbnail size, the picture centred, so
// that portrait and landscape cells keep their names at one height.
QIcon iconeDe(const QImage& image) {
    const int cote = ImportDialog::kTailleVignette;
    if (image.width() == cote && image.height() == cote) return QIcon(QPixmap::fromImage(image));
    QImage carre(cote, cote, QImage::Format_ARGB32_Premultiplied);
    carre.fill(Qt::transparent);
    QPainter p(&carre);
    // A 168 x 112 picture lands at (0, 28) and a 112 x 168 one at (28, 0); the rest of the square
    // stays transparent.
    p.drawImage(QPoint((cote - image.width()) / 2, (cote - image.height()) / 2), image);
    p.end();
    return QIcon(QPixmap::fromImage(carre));
}

}  // namespace

// The colours come from the theme's tokens unless the theme is 1 or 2, which set their own. The
// height is two thirds of the width, 112 for 168.
QImage tuileTexteImport(int taille, const QString& texte) {
    const theme::Jetons& j = theme::detail::gJetons;
    const int t = theme::detail::gTheme;
    QColor fond = j.island;
    QColor encre = j.txtdim;
    if (t == 1) {
        fond = theme::detail::gVerre ? QColor(Qt::transparent)
                                     : QColor(theme::detail::gNuit == 1 ? QStringLiteral("#2c2c2c") : QStringLiteral("#1c1c1c"));
        encre = QColor(QStringLiteral("#999999"));
    } else if (t == 2) {
        fond = QColor(QStringLiteral("#f4f4f4"));
        encre = QColor(QStringLiteral("#5a5a5a"));
    }
    QImage image(taille, taille * 2 / 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(fond);
    if (!texte.isEmpty()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont police = p.font();
        police.setPointSizeF(9.5);
        police.setStyle(QFont::StyleNormal);
        p.setFont(police);
        p.setPen(encre);
        p.drawText(QRect(4, 0, image.width() - 9, image.height()), Qt::AlignCenter | Qt::TextWordWrap, texte);
    }
    return image;
}

QImage tuileNuageImport(int taille) {
    const theme::Jetons& j = theme::detail::gJetons;
    QImage image(taille, taille * 2 / 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(j.island);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = image.height();
    // The studio themes' cloud symbol has no drawing here: every theme draws
    // the classic cloud.
    const double o = (image.width() - h) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(j.txtlab);
    // The shapes are placed in fractions of the height, inside a square centred in the tile. For
    // 168 the height is 112 and o is 28, so this first circle starts at x = 61.6 and is 24.64
    // wide.
    p.drawEllipse(QRectF(o + 0.30 * h, 0.42 * h, 0.22 * h, 0.22 * h));
    p.drawEllipse(QRectF(o + 0.44 * h, 0.36 * h, 0.26 * h, 0.26 * h));
    p.drawRoundedRect(QRectF(o + 0.28 * h, 0.50 * h, 0.44 * h, 0.14 * h), 0.07 * h, 0.07 * h);
    return image;
}

void ImportDialog::preparerGrille() {
    grid->setViewMode(QListView::IconMode);
    grid->setIconSize(QSize(tailleVignette, tailleVignette));
    grid->setGridSize(QSize(tailleVignette + 24, tailleVignette + 44));
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the view measure one item for all of them, which holds because iconeDe gives every icon
    // the same square.
    grid->setUniformItemSizes(true);
    grid->setWordWrap(true);
    grid->setStyleSheet(QStringLiteral("QListWidget::item:hover{background:transparent;}"));
    // Must come after setMovement: QListView turns off drops on its viewport when the movement is
    // Static.
    grid->setAcceptDrops(true);
    grid->viewport()->setAcceptDrops(true);
    grid->viewport()->installEventFilter(this);
    // Created after the dialog's filter is installed. Qt calls the latest filter first, so the
    // hover still follows the mouse during a check drag, whose moves the dialog's filter consumes.
    grid->setItemDelegate(new VignetteImportDelegate(grid));
    connect(grid, &QListWidget::itemChanged, this, &ImportDialog::onItemChanged);
}

void ImportDialog::setSourceFolder(const QString& dossier) {
    sourceEdit->setText(dossier);
    loadFolder(dossier);
}

// The grid is not reset: the files join those already there, under the current generation.
void ImportDialog::addSourceFiles(const QList<QString>& fichiers) {
    if (!fichiers.isEmpty()) lancerScan(QString(), false, fichiers, false);
}

// The reset comes first, so that the scan started below carries the new generation and a fresh
// cancel flag. An empty path just leaves an empty grid. Card mode is not touched, because
// ouvrirSurCarte calls this after entering it; a caller choosing another source leaves the card
// beforehand.
void ImportDialog::loadFolder(const QString& dossier) {
    diag::noterPassage("import\u00a0: demande de scan du dossier source (fil UI)");
    reinitialiserGrille();
    sousDossiersVerrouilles = false;
    dossierSource = dossier;
    recursifCheck->setEnabled(true);
    recursifCheck->setToolTip(tr("Parcourt aussi les dossiers contenus dans le dossier source"));
    if (!dossier.isEmpty()) lancerScan(dossier, recursifCheck->isChecked(), {}, false);
    applySort();
    updateCounter();
    refreshRenamePreview();
}

// Locked once files were picked by hand: reloading the folder would empty the grid and lose them.
void ImportDialog::onRecursifBascule() {
    if (!sousDossiersVerrouilles && !dossierSource.isEmpty()) loadFolder(dossierSource);
}

// Every path that replaces the source goes through here. Raising the generation disowns what is
// still on its way, including previews waiting in apercusRecus, which onPreviewReady will discard.
void ImportDialog::reinitialiserGrille() {
    ++generation;
    annulationApercus->store(true);
    // A new flag replaces the old one instead of being set back to false: running tasks share the
    // old flag and must go on seeing it raised.
    annulationApercus = std::make_shared<std::atomic<bool>>(false);
    tachesApercus.retirerEnAttente();
    annulationScan->store(true);
    annulationScan = std::make_shared<std::atomic<bool>>(false);
    tachesScan.retirerEnAttente();
    scansEnCours = 0;
    lotsRecus.clear();
    // Goes with the queue: a count left from the old front batch would skip the first entries of
    // the next one.
    lotEntame = 0;
    {
        const QSignalBlocker bloque(grid);
        // The grid owns the items and deletes them here, so the pointers in items are dangling
        // until it is cleared just below.
        grid->clear();
    }
    items.clear();
    cheminsConnus.clear();
    nbSurLeNuage = 0;
    ancrePlage = -1;
    refusCumules.clear();
    updateRefusesLabel();
}

// The generation and the cancel flag are captured now, so a later reset reaches this scan even
// while it waits its turn. Any explicit list of files, dropped or picked, counts as a manual
// choice. The count raised here is lowered by onScanTermine.
void ImportDialog::lancerScan(const QString& dossier, bool recursif, const QList<QString>& fichiers, bool depot) {
    DemandeScan d;
    d.dialogue = this;
    d.annulation = annulationScan;
    d.generation = generation;
    d.dossier = dossier;
    d.recursif = recursif;
    d.fichiers = fichiers;
    d.choixManuel = !fichiers.isEmpty();
    d.depot = depot;
    d.memoriserDossier = true;
    ++scansEnCours;
    updateCounter();
    // Background work, below the interface thread.
    tachesScan.lancer([d](const CancelToken&) {
        reglages::marquerFilDeFond();
        executerScan(d);
    });
}

void ImportDialog::onEntreesTrouvees(int gen, const QList<EntreeSource>& entrees, bool choixManuel) {
    if (gen != generation) return;
    // ajouterEntrees returns the size items had before the addition, which is the index of the
    // first new entry.
    placerNouvellesEntrees(ajouterEntrees(entrees), choixManuel);
}

void ImportDialog::placerNouvellesEntrees(int debut, bool choixManuel) {
    // Nothing was added, for example when every entry was already known.
    if (items.size() == debut) return;
    // Subfolders make no sense for hand-picked files, so the option is locked until loadFolder
    // frees it.
    if (choixManuel && !sousDossiersVerrouilles) {
        sousDossiersVerrouilles = true;
        recursifCheck->setEnabled(false);
        recursifCheck->setToolTip(tr("Choisissez un dossier source pour inclure les sous-dossiers."));
    }
    // A batch that was on its way when the scan was stopped still lands
    // sorted, like the grid it joins.
    if (items.size() <= 2000 || scansEnCours == 0) {
        applySort();
        ancrePlage = -1;
    }
    // The row is an index into items, which sorting the grid does not reorder, so it is still
    // right when the preview comes back.
    for (int ligne = debut; ligne < items.size(); ++ligne) requestPreview(ligne);
    if (choixManuel) majLibelleSource();
    demanderRafraichissement();
}

// Works for about 4 ms, then yields to the interface. The time is checked between pieces of at
// most 64 entries: a batch of 150 goes in as 64, 64 and 22, with lotEntame remembering the place
// if the slice ends midway.
void ImportDialog::poserLotsRecus() {
    constexpr qint64 kTrancheNs = 4'000'000;
    constexpr qsizetype kMorceau = 64;
    QElapsedTimer chrono;
    chrono.start();
    const int debut = int(items.size());
    bool choixManuel = false;
    while (!lotsRecus.empty() && chrono.nsecsElapsed() < kTrancheNs) {
        LotRecu& lot = lotsRecus.front();
        if (lot.generation != generation) {
            lotsRecus.pop_front();
            lotEntame = 0;
            continue;
        }
        if (lot.fin) {
            // The entries before it are placed first, the end in the next slice.
            if (items.size() > debut) break;
            // Moved out before pop_front, since lot refers to the front element and would dangle
            // afterwards.
            const LotRecu fin = std::move(lot);
            lotsRecus.pop_front();
            onScanTermine(fin.generation, fin.sourceLisible, fin.dossier);
            continue;
        }
        const qsizetype n = std::min(kMorceau, lot.entrees.size() - lotEntame);
        ajouterEntrees(lot.entrees.mid(lotEntame, n));
        choixManuel = choixManuel || lot.choixManuel;
        lotEntame += n;
        if (lotEntame >= lot.entrees.size()) {
            lotsRecus.pop_front();
            lotEntame = 0;
        }
    }
    // One sort and one round of preview requests serve all the entries of the slice.
    placerNouvellesEntrees(debut, choixManuel);
    if (!lotsRecus.empty()) minuterieLots->start();
}

void ImportDialog::onFichiersRefuses(int gen, const QList<FichierRefuse>& refus) {
    if (gen != generation || refus.isEmpty()) return;
    refusCumules += refus;
    updateRefusesLabel();
}

// The final sort matters for large grids, which were left unsorted while the scan ran.
void ImportDialog::onScanTermine(int gen, bool, const QString&) {
    if (gen != generation) return;
    // After arreterScan the count is already zero, and the end of a stopped scan may still arrive;
    // it must not push the count below zero.
    if (scansEnCours > 0) --scansEnCours;
    applySort();
    ancrePlage = -1;
    updateCounter();
    refreshRenamePreview();
}

int ImportDialog::ajouterEntrees(const QList<EntreeSource>& entrees) {
    using namespace roles_import;
    diag::noterPassage("import\u00a0: construction des items (fil UI)");
    const QSignalBlocker bloque(grid);
    const int debut = int(items.size());
    // Built once and shared by all the new items, until each one's preview replaces it.
    const QIcon attenteIcone = iconeDe(vignetteAttente);
    const QDateTime maintenant = QDateTime::currentDateTime();
    const QLocale locale;
    for (const EntreeSource& e : entrees) {
        // A path already in the grid is skipped, so dropping a file from the folder being shown
        // does not list it twice.
        if (cheminsConnus.contains(e.chemin)) continue;
        cheminsConnus.insert(e.chemin);
        auto* item = new MediaItem(e.nom);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(kChemin, e.chemin);
        item->setData(kDate, e.date);
        // The sort keys are also kept as plain fields, so that operator< need not unpack a
        // QVariant at each comparison. Lower case makes the name order ignore case.
        item->cleNom = e.nom.toLower();
        item->cleFormat = e.format;
        item->cleDate = e.date;
        item->setData(kNom, item->cleNom);
        item->setData(kFormat, e.format);
        item->setData(kTaille, e.taille);
        item->setIcon(attenteIcone);
        item->setCheckState(Qt::Checked);
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(e.date);
        const QString age = import_logic::ageEnClair(date, maintenant);
        item->setToolTip(e.nom + QLatin1Char('\n') +
                         tr("Fichier du %1%2")
                             .arg(locale.toString(date, QLocale::ShortFormat),
                                  age.isEmpty() ? QString() : QStringLiteral(" (") + age + QLatin1Char(')')) +
                         QLatin1Char('\n') + import_logic::formaterVolume(e.taille, locale));
        // The grid takes ownership; items only keeps the pointer, in order of arrival.
        grid->addItem(item);
        items.append(item);
    }
    return debut;
}

void ImportDialog::requestPreview(int row) {
    diag::noterPassage("import\u00a0: aperçu demandé");
    if (row < 0 || row >= items.size()) return;
    DemandeApercu d;
    d.dialogue = this;
    d.annulation = annulationApercus;
    d.generation = generation;
    d.ligne = row;
    // The path is copied on the interface thread, because the task must not touch the grid's
    // items.
    d.chemin = items.at(row)->data(roles_import::kChemin).toString();
    d.taille = tailleVignette;
    tachesApercus.lancer([d](const CancelToken&) {
        reglages::marquerFilDeFond();
        executerApercu(d);
    });
}

// Places previews for about 4 ms per call. The time is tested after each one, so a slice always
// makes progress. apercusPoses marks the next to place, which avoids erasing from the front of the
// vector; both are reset once everything is placed.
void ImportDialog::poserApercusRecus() {
    constexpr qint64 kTrancheNs = 4'000'000;
    QElapsedTimer chrono;
    chrono.start();
    while (apercusPoses < apercusRecus.size()) {
        const ApercuRecu a = std::move(apercusRecus[apercusPoses++]);
        onPreviewReady(a.generation, a.ligne, a.image, a.prise, a.surLeNuage);
        if (chrono.nsecsElapsed() >= kTrancheNs) break;
    }
    if (apercusPoses < apercusRecus.size()) {
        minuterieApercus->start();
        return;
    }
    apercusRecus.clear();
    apercusPoses = 0;
}

void ImportDialog::onPreviewReady(int gen, int row, const QImage& image, const QString& capturedAtIso,
                                  bool surLeCloud) {
    using namespace roles_import;
    // A preview of an earlier source is dropped: its row may now belong to another photo.
    if (gen != generation || row < 0 || row >= items.size()) return;
    MediaItem* item = items.at(row);
    // Without this, each setData would emit itemChanged and recompute the counter and the rename
    // example for every preview.
    const QSignalBlocker bloque(grid);
    // Set for every answer, even a failed one: it separates a file known not to be in the cloud
    // from one not yet examined.
    item->setData(kEtatNuageConnu, true);
    if (surLeCloud) {
        // Counted once per item, even if its preview comes back a second time.
        if (!item->data(kNuage).toBool()) {
            item->setData(kNuage, true);
            ++nbSurLeNuage;
            item->setIcon(iconeDe(tuileNuageImport(tailleVignette)));
            const QString notice =
                tr("Sur le cloud, pas encore téléchargé sur cet ordinateur.\nL'aperçu n'est pas généré pour ne pas "
                   "déclencher un téléchargement\u00a0; l'import lira le fichier.");
            const QString avant = item->toolTip();
            item->setToolTip(avant.isEmpty() ? notice : avant + QLatin1Char('\n') + notice);
            demanderRafraichissement();
        }
        // A picture delivered for a cloud file replaces the cloud tile.
        if (!image.isNull()) item->setIcon(iconeDe(image));
    } else if (!image.isNull()) {
        item->setIcon(iconeDe(image));
    } else {
        item->setIcon(iconeDe(tuileTexteImport(tailleVignette, QCoreApplication::translate("EtatFichierPhoto",
                                                                                            "Aperçu impossible"))));
    }
    if (!capturedAtIso.isEmpty()) {
        item->setData(kPrise, capturedAtIso);
        demanderRafraichissement();
    }
    grid->viewport()->update(grid->visualItemRect(item));
}

void ImportDialog::updateRefusesLabel() {
    if (refusCumules.isEmpty()) {
        refusesLabel->clear();
        refusesLabel->hide();
        return;
    }
    const int n = int(refusCumules.size());
    QStringList parts;
    // Shows the first four entries and sums up the rest: with 6 entries, four are spelled out,
    // followed by "et 2 autres".
    for (int i = 0; i < std::min(n, 4); ++i)
        parts << refusCumules.at(i).libelle + QStringLiteral(" (") + refusCumules.at(i).raison + QLatin1Char(')');
    if (n > 4) parts << tr("et %1 autres").arg(n - 4);
    refusesLabel->setText(compteNomEtAdjectif(n, tr("fichier"), tr("refusé")) + QStringLiteral("\u00a0: ") +
                          parts.join(QStringLiteral(", ")));
    refusesLabel->show();
}

// Unlike a reset, this keeps the generation and the grid: photos already found stay, batches
// already queued still land, and previews go on because their cancel flag is untouched.
void ImportDialog::arreterScan() {
    if (scansEnCours <= 0) return;
    annulationScan->store(true);
    annulationScan = std::make_shared<std::atomic<bool>>(false);
    tachesScan.retirerEnAttente();
    scansEnCours = 0;
    applySort();
    ancrePlage = -1;
    updateCounter();
    refreshRenamePreview();
}

// Shows the deepest folder shared by all the items. Whole path components are compared: /p/a and
// /p/ab give /p, not /p/a.
void ImportDialog::majLibelleSource() {
    QStringList prefixe;
    bool premier = true;
    for (const MediaItem* it : items) {
        const QStringList parts =
            QFileInfo(it->data(roles_import::kChemin).toString()).absolutePath().split(QLatin1Char('/'));
        if (premier) {
            prefixe = parts;
            premier = false;
            continue;
        }
        int commun = 0;
        while (commun < prefixe.size() && commun < parts.size() && prefixe.at(commun) == parts.at(commun)) ++commun;
        prefixe = prefixe.mid(0, commun);
    }
    // No common component at all, as with two Windows drives: the label keeps its previous value.
    if (prefixe.isEmpty()) return;
    QString resultat = prefixe.join(QLatin1Char('/'));
    // An absolute Unix path splits into an empty first component, so files sharing only the root
    // join to an empty string.
    if (resultat.isEmpty()) resultat = QStringLiteral("/");
    dossierSource = resultat;
    sourceEdit->setText(resultat);
}

// The mode must be set before sortItems, since operator< reads it. The combo's index is the mode
// itself, so its entries must keep the order operator< expects. The anchor is a grid row and means
// nothing after a sort.
void ImportDialog::applySort() {
    gModeTriImport = triCombo != nullptr ? triCombo->currentIndex() : 0;
    grid->sortItems(Qt::AscendingOrder);
    ancrePlage = -1;
}

void ImportDialog::onSortChanged(int) { applySort(); }

void ImportDialog::browseSource() {
    const QString choix = QFileDialog::getExistingDirectory(this, tr("Dossier à importer"), dossierDeDepart(),
                                                            QFileDialog::ShowDirsOnly);
    if (choix.isEmpty()) return;
    // Done after the cancel test, so closing the chooser without a choice leaves the card and the
    // grid as they were.
    quitterParcoursCarte();
    sourceEdit->setText(choix);
    loadFolder(choix);
}

void ImportDialog::browseFiles() {
    QStringList motifs;
    for (const char* raw : {"arw", "raf", "dng", "cr2", "cr3", "nef", "nrw", "orf", "rw2", "pef", "srw", "x3f", "srf",
                            "sr2"})
        motifs << QStringLiteral("*.") + QLatin1String(raw);
    QStringList rendues(formats::extensionsImagesRenduesEnsemble().cbegin(),
                        formats::extensionsImagesRenduesEnsemble().cend());
    std::sort(rendues.begin(), rendues.end());
    for (const QString& s : rendues) motifs << QStringLiteral("*.") + s;
    // The upper-case patterns serve file systems and choosers that respect case. The loop runs
    // over a copy because it appends to motifs.
    const QStringList minuscules = motifs;
    for (const QString& m : minuscules) motifs << m.toUpper();
    const QStringList choix = QFileDialog::getOpenFileNames(this, tr("Photos à importer"), dossierDeDepart(),
                                                            tr("Photos (%1)").arg(motifs.join(QLatin1Char(' '))));
    if (choix.isEmpty()) return;
    quitterParcoursCarte();
    lancerScan(QString(), false, choix, false);
}

// Each remembered folder is checked on disk, as it may have gone with a card or been deleted; the
// home folder is the last resort.
QString ImportDialog::dossierDeDepart() const {
    if (!dossierSource.isEmpty() && QFileInfo(dossierSource).isDir()) return dossierSource;
    const QString dernier = QSettings().value(QStringLiteral("import/dernierDossier")).toString();
    if (!dernier.isEmpty() && QFileInfo(dernier).isDir()) return dernier;
    return QDir::homePath();
}

void ImportDialog::selectAll() {
    {
        // Signals are held back so that the counter and the rename example are computed once
        // below, not once per photo.
        const QSignalBlocker bloque(grid);
        for (MediaItem* it : items) it->setCheckState(Qt::Checked);
    }
    grid->viewport()->update();
    updateCounter();
    refreshRenamePreview();
}

void ImportDialog::deselectAll() {
    {
        const QSignalBlocker bloque(grid);
        for (MediaItem* it : items) it->setCheckState(Qt::Unchecked);
    }
    grid->viewport()->update();
    updateCounter();
    refreshRenamePreview();
}

void ImportDialog::onItemChanged(QListWidgetItem*) {
    updateCounter();
    refreshRenamePreview();
}

bool ImportDialog::eventFilter(QObject* objet, QEvent* e) {
    if (grid != nullptr && objet == grid->viewport()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        // The second press of two quick clicks arrives as a double-click; treating it as a press
        // makes each click toggle. Returning true keeps the view from toggling the check box again
        // by itself.
        case QEvent::MouseButtonDblClick:
            if (gererAppuiGrille(static_cast<QMouseEvent*>(e))) return true;
            break;
        case QEvent::MouseButtonRelease:
            if (glisseEnCours) {
                glisseEnCours = false;
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (gererDeplacementGrille(static_cast<QMouseEvent*>(e))) return true;
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Serves both events, since QDragEnterEvent derives from QDragMoveEvent.
            auto* glisse = static_cast<QDragMoveEvent*>(e);
            if (depotPorteDesPhotos(glisse->mimeData())) {
                glisse->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* depot = static_cast<QDropEvent*>(e);
            if (accepterDepot(depot->mimeData())) {
                depot->acceptProposedAction();
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return QDialog::eventFilter(objet, e);
}

bool ImportDialog::gererAppuiGrille(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return false;
    QListWidgetItem* item = itemSousLeCurseur(e->position().toPoint());
    if (item == nullptr) return false;
    const int ligne = grid->row(item);
    const Qt::CheckState nouvel = item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    // Shift gives the whole range the new state of the clicked thumbnail: with the anchor at row
    // 3, a Shift-click on an unchecked row 7 checks rows 3 to 7. The anchor stays put, so another
    // Shift-click starts from the same row; a plain click moves it.
    if ((e->modifiers() & Qt::ShiftModifier) && ancrePlage >= 0 && ancrePlage < grid->count()) {
        basculerPlage(ancrePlage, ligne, nouvel);
    } else {
        const QSignalBlocker bloque(grid);
        item->setCheckState(nouvel);
        ancrePlage = ligne;
    }
    grid->viewport()->update();
    glisseEnCours = true;
    // A drag that follows spreads this state to the thumbnails it crosses.
    etatGlisse = nouvel;
    updateCounter();
    refreshRenamePreview();
    return true;
}

// Applies the state fixed by the press instead of toggling, so crossing a thumbnail twice leaves
// it unchanged. During a drag the move is consumed even between thumbnails.
bool ImportDialog::gererDeplacementGrille(QMouseEvent* e) {
    if (!glisseEnCours || !(e->buttons() & Qt::LeftButton)) return false;
    QListWidgetItem* item = itemSousLeCurseur(e->position().toPoint());
    if (item != nullptr && item->checkState() != etatGlisse) {
        {
            const QSignalBlocker bloque(grid);
            item->setCheckState(etatGlisse);
        }
        grid->viewport()->update(grid->visualItemRect(item));
        updateCounter();
        refreshRenamePreview();
    }
    return true;
}

// Both ends are included and may come in either order. The rows are those of the grid as
// displayed, not indexes into items.
void ImportDialog::basculerPlage(int de, int a, Qt::CheckState etat) {
    const QSignalBlocker bloque(grid);
    for (int r = std::min(de, a); r <= std::max(de, a); ++r) {
        QListWidgetItem* item = grid->item(r);
        if (item != nullptr && item->checkState() != etat) item->setCheckState(etat);
    }
}

// Without a direct hit, takes the visible thumbnail whose centre is nearest, among those within 14
// pixels of the point. A click 10 pixels to the side of a cell still picks it; one 20 pixels away
// from every cell returns null.
QListWidgetItem* ImportDialog::itemSousLeCurseur(const QPoint& point) const {
    if (QListWidgetItem* direct = grid->itemAt(point)) return direct;
    const QRect vue = grid->viewport()->rect();
    QListWidgetItem* meilleur = nullptr;
    int distance = INT_MAX;
    for (MediaItem* it : items) {
        const QRect r = grid->visualItemRect(it);
        if (!r.intersects(vue) || !r.adjusted(-14, -14, 14, 14).contains(point)) continue;
        const int d = std::abs(r.center().x() - point.x()) + std::abs(r.center().y() - point.y());
        if (d < distance) {
            distance = d;
            meilleur = it;
        }
    }
    return meilleur;
}

}  // namespace vantorel
