/*
 * Shows a dialog that lists the catalogue's photos as checkable thumbnails and hands the checked
 * ones back, catalogue photos by id and added files by path. Construction builds the widgets, then
 * fills the rows, then sets the count. Each row lives twice, in `lignes` and in `liste`, appended
 * to both in the same order, so an index in one is valid in the other. Filters hide rows without
 * touching their checks. Thumbnails and edit states are worked out late, for rows in view or when
 * a filter needs them. A negative id marks a file from outside the catalogue.
 */
#include "auto/vues/selecteur_photos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "auto/image_stats.h"
#include "auto/vues/autovignettes.h"
#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "engine/model/develop_json.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/controles_peints.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Side in pixels shared by the thumbnails, the waiting pixmap and the list's icon size, so a cell
// does not shift when its picture arrives.
constexpr int kCote = 128;
// Above this many catalogue photos the edit states are read off the
// interface thread.
constexpr int kRetouchesSurPlace = 10000;

// Fits the image into the square without cropping and centres it. A 256 x 128 image becomes 128 x
// 64 and is drawn at x = 0, y = (128 - 64) / 2 = 32. The transparent fill is needed because a new
// QPixmap holds undefined pixels, which would show in the bands. The image must not be null; the
// thumbnail callback tests that first.
QPixmap vignetteCentree(const QImage& image) {
    const QImage reduite = image.scaled(kCote, kCote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap p(kCote, kCote);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.drawImage((kCote - reduite.width()) / 2, (kCote - reduite.height()) / 2, reduite);
    return p;
}

}  // namespace

// Tells whether stored settings count as an edit. Empty text and a bare empty object are answered
// without parsing, and text that fails to parse counts as not retouched. It works on its argument
// alone, because etatsRetoucheConnus also calls it from a background task.
bool reglagesRetouches(const std::string& json) {
    if (json.empty() || json == "{}") return false;
    engine::DevelopParams p;
    std::string erreur;
    if (!engine::fromJson(json, &p, &erreur)) return false;
    return autoedit::hasGlobalEdits(p);
}

// The wrapper makes Qt treat the tooltip as rich text, which can wrap a long path or message.
// Escaping must stay with it, or an ampersand or angle bracket in a file name would be read as
// markup.
QString infobulleTexte(const QString& texte) {
    return QStringLiteral("<qt>%1</qt>").arg(texte.toHtmlEscaped());
}

// The order matters: filling needs the list and the waiting icon made by construire(), and the
// count reads the filled rows. `modele` is the text of the accept button, with %1 standing for the
// counted noun.
AutoSelecteurPhotos::AutoSelecteurPhotos(Catalog* c, Mode m, const std::vector<long long>& preselection,
                                         const QString& modele, QWidget* parent)
    : QDialog(parent), catalogue(c), mode(m), modeleValider(modele) {
    construire();
    remplirDepuisCatalogue(preselection);
    mettreAJourCompte();
}

AutoSelecteurPhotos::~AutoSelecteurPhotos() = default;

// Builds every widget before any row exists. Signals whose slots reach the list or the timer are
// connected after the initial values are set, so no filtering runs while those members are still
// missing.
void AutoSelecteurPhotos::construire() {
    setWindowTitle(mode == Nourrir ? tr("Nourrir le mode auto") : tr("Photos à retoucher"));
    setMinimumWidth(520);
    resize(800, 660);
    auto* disposition = new QVBoxLayout(this);

    etiquetteNote = new QLabel(this);
    etiquetteNote->setObjectName(QStringLiteral("autoSelecteurNote"));
    etiquetteNote->setWordWrap(true);
    QString aide;
    if (mode == Retoucher) {
        aide = tr("Cochez les photos à retoucher. Les photos déjà retouchées sont protégées, sauf si l'option avancée "
                  "« Remplacer aussi les réglages des photos déjà retouchées » est cochée.");
        etiquetteNote->setText(tr("Les photos déjà retouchées sont protégées."));
    } else {
        // Chained arg() calls fill the lowest marker still present: 12 goes to %1, then the
        // no-break space to %2.
        aide = tr("Cochez des photos déjà retouchées, dans Ardelune ou ailleurs. %1 références pour un profil "
                  "complet%2; en dessous, l'influence est proportionnelle. Les références ne sont jamais modifiées.")
                   .arg(12)
                   .arg(theme::kNbsp);
        etiquetteNote->hide();
    }
    poserAideWidget(etiquetteNote, aide);
    disposition->addWidget(etiquetteNote);

    recherche = new QLineEdit(this);
    recherche->setObjectName(QStringLiteral("autoSelecteurRecherche"));
    recherche->setPlaceholderText(tr("Rechercher par nom"));
    recherche->setClearButtonEnabled(true);
    connect(recherche, &QLineEdit::textChanged, this, &AutoSelecteurPhotos::filtrer);
    disposition->addWidget(recherche);

    auto* boutonFiltres = new QPushButton(tr("Filtres"), this);
    boutonFiltres->setObjectName(QStringLiteral("autoSelecteurFiltres"));
    boutonFiltres->setCheckable(true);
    disposition->addWidget(boutonFiltres, 0, Qt::AlignLeft);

    auto* panneauFiltres = new QWidget(this);
    panneauFiltres->setObjectName(QStringLiteral("autoSelecteurFiltresPanneau"));
    panneauFiltres->hide();
    // Folding the panel hides the controls but leaves their values in force, since filtrer() reads
    // the widgets whether they are visible or not.
    connect(boutonFiltres, &QPushButton::toggled, panneauFiltres, &QWidget::setVisible);
    auto* grille = new QGridLayout(panneauFiltres);
    grille->setContentsMargins(0, 0, 0, 0);
    const auto nouveauCombo = [panneauFiltres](const char* nom, const QString& accessible) {
        auto* c = new QComboBox(panneauFiltres);
        c->setObjectName(QLatin1String(nom));
        c->setAccessibleName(accessible);
        c->setMinimumContentsLength(12);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    filtreAlbum = nouveauCombo("autoFiltreAlbum", tr("Album"));
    // Data -1 means no album restriction; filtrer() and choisirAlbum() both test for a value of 0
    // or more. Without a catalogue this stays the sole entry.
    filtreAlbum->addItem(tr("Tous les albums"), QVariant::fromValue<qint64>(-1));
    if (catalogue != nullptr)
        for (const CollectionRecord& col : catalogue->listCollections(false))
            if (col.kind != kCollectionSet)
                filtreAlbum->addItem(QString::fromStdString(col.name), QVariant::fromValue<qint64>(col.id));
    // Here -1 means no restriction and 0 means exactly unrated, while 1 to 5 are minimums: with 3
    // chosen, ratings 3, 4 and 5 pass.
    filtreNote = nouveauCombo("autoFiltreNote", tr("Note minimale"));
    filtreNote->addItem(tr("Toutes les notes"), -1);
    filtreNote->addItem(tr("Sans note"), 0);
    for (int n = 1; n <= 5; ++n) filtreNote->addItem(tr("%1 et plus").arg(compteEtNom(n, tr("étoile"))), n);
    filtreRetouche = nouveauCombo("autoFiltreRetouche", tr("État de retouche"));
    filtreRetouche->addItem(tr("Toutes les retouches"), -1);
    filtreRetouche->addItem(tr("Non retouchées"), 0);
    filtreRetouche->addItem(tr("Déjà retouchées"), 1);
    // The values -1, 0 and 1 are compared directly with a photo's flag, so "all" and "any flag"
    // need numbers outside that range, 2 and 3. Using -1 for "all", as the other boxes do, would
    // clash with rejected photos.
    filtreDrapeau = nouveauCombo("autoFiltreDrapeau", tr("Drapeau"));
    filtreDrapeau->addItem(tr("Tous les drapeaux"), 2);
    filtreDrapeau->addItem(tr("Sans drapeau"), 0);
    filtreDrapeau->addItem(tr("Retenues"), 1);
    filtreDrapeau->addItem(tr("Rejetées"), -1);
    filtreDrapeau->addItem(tr("Avec un drapeau"), 3);
    filtreDates = new QCheckBox(tr("Prise de vue du"), panneauFiltres);
    filtreDates->setObjectName(QStringLiteral("autoFiltreDates"));
    const auto nouvelleDate = [panneauFiltres](const char* nom, const QString& accessible, const QDate& date) {
        auto* d = new QDateEdit(date, panneauFiltres);
        d->setObjectName(QLatin1String(nom));
        d->setAccessibleName(accessible);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setEnabled(false);
        return d;
    };
    filtreDepuis = nouvelleDate("autoFiltreDepuis", tr("Date de début"), QDate(2000, 1, 1));
    filtreJusqua = nouvelleDate("autoFiltreJusqua", tr("Date de fin"), QDate::currentDate());
    grille->addWidget(filtreAlbum, 0, 0);
    grille->addWidget(filtreNote, 0, 1);
    grille->addWidget(filtreRetouche, 0, 2);
    grille->addWidget(filtreDrapeau, 1, 0);
    grille->addWidget(filtreDates, 2, 0);
    grille->addWidget(filtreDepuis, 2, 1);
    grille->addWidget(filtreJusqua, 2, 2);
    disposition->addWidget(panneauFiltres);
    // Reads the search text again, so a change in any other control keeps the name search applied.
    const auto refiltrer = [this] { filtrer(recherche->text()); };
    // The album box has its own slot because the member ids must be fetched before the rows are
    // filtered.
    connect(filtreAlbum, &QComboBox::currentIndexChanged, this, &AutoSelecteurPhotos::choisirAlbum);
    for (QComboBox* c : {filtreNote, filtreRetouche, filtreDrapeau})
        connect(c, &QComboBox::currentIndexChanged, this, refiltrer);
    for (QDateEdit* d : {filtreDepuis, filtreJusqua}) connect(d, &QDateEdit::dateChanged, this, refiltrer);
    // The two dates count while this box is ticked; unticking it keeps their values for the next
    // time.
    connect(filtreDates, &QCheckBox::toggled, this, [this, refiltrer](bool coche) {
        filtreDepuis->setEnabled(coche);
        filtreJusqua->setEnabled(coche);
        refiltrer();
    });

    auto* rangee = new QHBoxLayout;
    auto* tout = new QPushButton(tr("Tout sélectionner dans le filtre"), this);
    tout->setObjectName(QStringLiteral("autoSelecteurToutCocher"));
    connect(tout, &QPushButton::clicked, this, &AutoSelecteurPhotos::toutCocher);
    auto* rien = new QPushButton(tr("Tout décocher"), this);
    rien->setObjectName(QStringLiteral("autoSelecteurToutDecocher"));
    connect(rien, &QPushButton::clicked, this, &AutoSelecteurPhotos::toutDecocher);
    rangee->addWidget(tout);
    rangee->addWidget(rien);
    rangee->addStretch();
    if (mode == Nourrir) {
        auto* ajouter = new QPushButton(tr("Ajouter des fichiers…"), this);
        ajouter->setObjectName(QStringLiteral("autoSelecteurAjouterFichiers"));
        ajouter->setToolTip(
            tr("Ajoute des JPEG, TIFF ou PNG retouchés ailleurs%1; seul leur rendu final est analysé.").arg(theme::kNbsp));
        connect(ajouter, &QPushButton::clicked, this, &AutoSelecteurPhotos::ajouterFichiersParDialogue);
        rangee->addWidget(ajouter);
    }
    disposition->addLayout(rangee);

    liste = new QListWidget(this);
    liste->setObjectName(QStringLiteral("autoSelecteurListe"));
    poserAideWidget(liste, aide);
    theme::reappliquerApparence(liste, [] {
        using theme::studio::EtatIndicateur;
        using theme::studio::Indicateur;
        EtatIndicateur vide, coche;
        coche.coche = true;
        return QStringLiteral("QListView::indicator{width:16px;height:16px;border:none;image:url(\"%1\");}"
                              "QListView::indicator:checked{image:url(\"%2\");}")
            .arg(theme::studio::imageIndicateur(Indicateur::Case, vide),
                 theme::studio::imageIndicateur(Indicateur::Case, coche));
    });
    liste->setIconSize(QSize(kCote, kCote));
    liste->setUniformItemSizes(true);
    liste->setViewMode(QListView::IconMode);
    liste->setResizeMode(QListView::Adjust);
    liste->setMovement(QListView::Static);
    // Each cell is a little larger than the 156 x 174 size hint given to the items, which itself
    // leaves room under the 128 pixel icon for the wrapped name.
    liste->setGridSize(QSize(168, 184));
    liste->setWordWrap(true);
    liste->setSpacing(8);
    // The check marks are the one form of choice here; a separate selection highlight would
    // compete with them.
    liste->setSelectionMode(QAbstractItemView::NoSelection);
    // Qt delivers key presses to the list and mouse presses to its viewport, so eventFilter() has
    // to watch both objects.
    liste->installEventFilter(this);
    liste->viewport()->installEventFilter(this);
    connect(liste, &QListWidget::itemChanged, this, &AutoSelecteurPhotos::mettreAJourCompte);
    disposition->addWidget(liste, 1);

    // Single shot and restarted by each scroll step or filter change: a burst of events leads to
    // one pass over the rows, 40 ms after the last of them.
    minuterieVignettes = new QTimer(this);
    minuterieVignettes->setSingleShot(true);
    minuterieVignettes->setInterval(40);
    connect(minuterieVignettes, &QTimer::timeout, this, &AutoSelecteurPhotos::demanderVignettesVisibles);
    // qOverload with no type picks start() without argument. The int overload would take the
    // scroll position as the new interval in milliseconds.
    connect(liste->verticalScrollBar(), &QScrollBar::valueChanged, minuterieVignettes,
            qOverload<>(&QTimer::start));

    etiquetteCompte = new QLabel(this);
    etiquetteCompte->setObjectName(QStringLiteral("autoSelecteurCompte"));
    etiquetteAucune = new QLabel(this);
    etiquetteAucune->setObjectName(QStringLiteral("autoSelecteurAucune"));
    etiquetteAucune->setWordWrap(true);
    disposition->addWidget(etiquetteCompte);
    disposition->addWidget(etiquetteAucune);

    auto* boutons = new QDialogButtonBox(this);
    // The label stays empty here because mettreAJourCompte() writes it with the current count.
    boutonValider = boutons->addButton(QString(), QDialogButtonBox::AcceptRole);
    boutonValider->setObjectName(QStringLiteral("autoSelecteurValider"));
    boutonValider->setDefault(true);
    boutons->addButton(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    disposition->addWidget(boutons);

    // Must exist before the first ajouterLigne() call, which gives this icon to each new row.
    QPixmap attente(kCote, kCote);
    attente.fill(theme::detail::gJetons.raised);
    iconeAttente = QIcon(attente);
}

// Loads the catalogue's photos as rows and checks those whose id is in the preselection; ids that
// match no listed photo have no effect. A null catalogue leaves the list empty.
void AutoSelecteurPhotos::remplirDepuisCatalogue(const std::vector<long long>& preselection) {
    if (catalogue == nullptr) return;
    const QSet<long long> choisies(preselection.begin(), preselection.end());
    // Blocking the list's signals keeps itemChanged from recounting all rows for each single
    // change. The view still repaints, since it listens to the model. The same pattern returns in
    // the other bulk updates, and the previous state is restored rather than forced to false, so
    // nested calls stay correct.
    const bool bloque = liste->blockSignals(true);
    const std::vector<PhotoRecord> photos = catalogue->listPhotos(PhotoFilter());
    lignes.reserve(photos.size());
    for (const PhotoRecord& r : photos) {
        LigneSelecteur l;
        l.id = r.id;
        l.chemin = QString::fromStdString(r.file_path.str());
        l.reglages = r.develop_params;
        l.note = r.rating;
        l.drapeau = r.flag;
        // Keeps the first ten characters, the day part of an ISO timestamp: "2024-05-17T10:22:03"
        // gives 17 May 2024. Shorter or malformed text gives an invalid date, which the date
        // filter rejects.
        const std::string& prise = r.captured_at.str();
        l.datePrise = QDate::fromString(QString::fromLatin1(prise.data(), int(std::min<size_t>(prise.size(), 10))),
                                        Qt::ISODate);
        l.ressources = r.resources;
        l.item = ajouterLigne(QString::fromStdString(r.file_name.str()), l.chemin, choisies.contains(r.id));
        lignes.push_back(std::move(l));
    }
    // Delayed until the event loop runs, because the items have no reliable position while the
    // dialog is still being constructed.
    QTimer::singleShot(0, this, &AutoSelecteurPhotos::demanderVignettesVisibles);
    liste->blockSignals(bloque);
}

// Adds the item to the widget alone. The caller must append the matching LigneSelecteur to
// `lignes` before adding another row, or the two sequences drift apart. The list widget owns the
// returned item.
QListWidgetItem* AutoSelecteurPhotos::ajouterLigne(const QString& texte, const QString& chemin, bool coche) {
    auto* item = new QListWidgetItem(texte);
    item->setToolTip(infobulleTexte(chemin));
    item->setFlags((item->flags() & ~Qt::ItemIsSelectable) | Qt::ItemIsUserCheckable);
    // Set before the item joins the list, so the initial state raises no itemChanged.
    item->setCheckState(coche ? Qt::Checked : Qt::Unchecked);
    item->setIcon(iconeAttente);
    item->setSizeHint(QSize(156, 174));
    liste->addItem(item);
    return item;
}

QString AutoSelecteurPhotos::nomDe(const LigneSelecteur& l) const { return QFileInfo(l.chemin).fileName(); }

// Records the state, where negative means not yet read, 0 unedited and 1 retouched. The label is
// rebuilt from the path rather than from the current text, so the suffix cannot pile up. setText
// raises itemChanged, which is why the callers block the list's signals.
void AutoSelecteurPhotos::poserEtatRetouche(LigneSelecteur& l, bool retouchee) {
    l.retouchee = retouchee ? 1 : 0;
    if (retouchee) l.item->setText(tr("%1 · retouchée").arg(nomDe(l)));
}

// Counts hidden rows too, so the figure matches what photosCochees() and fichiersCoches() return
// together, not what the filter shows.
int AutoSelecteurPhotos::compteCoches() const {
    int n = 0;
    for (const LigneSelecteur& l : lignes) n += l.item->checkState() == Qt::Checked ? 1 : 0;
    return n;
}

// Ids of checked catalogue photos in row order, including those hidden by the filter. Rows for
// added files have a negative id and come out through fichiersCoches() instead.
std::vector<long long> AutoSelecteurPhotos::photosCochees() const {
    std::vector<long long> ids;
    for (const LigneSelecteur& l : lignes)
        if (l.id >= 0 && l.item->checkState() == Qt::Checked) ids.push_back(l.id);
    return ids;
}

QStringList AutoSelecteurPhotos::fichiersCoches() const {
    QStringList chemins;
    for (const LigneSelecteur& l : lignes)
        if (l.id < 0 && l.item->checkState() == Qt::Checked) chemins << l.chemin;
    return chemins;
}

// Brings the count, the accept button and the hint in line with the check marks. Code that changes
// checks with signals blocked must call it afterwards, since itemChanged then does not.
void AutoSelecteurPhotos::mettreAJourCompte() {
    const int n = compteCoches();
    const QString nom = mode == Nourrir ? tr("référence") : tr("photo");
    if (n > 0)
        etiquetteCompte->setText(tr("%1 %2").arg(compteEtNom(n, nom), accorderAdjectif(n, tr("cochée"))));
    else
        etiquetteCompte->setText(mode == Nourrir ? tr("Aucune référence cochée") : tr("Aucune photo cochée"));
    const QString texte = modeleValider.arg(compteEtNom(n, nom));
    boutonValider->setText(texte);
    QFont police = boutonValider->font();
    police.setWeight(QFont::DemiBold);
    // QFont requires a pixel size above zero, hence the lower bound of 1.
    police.setPixelSize(std::max(1, theme::detail::gJetons.fontcmd));
    // Measures the text in the demi-bold font and adds 40 pixels for the margins, so the label
    // still fits when the number gains a digit.
    boutonValider->setMinimumWidth(QFontMetrics(police).horizontalAdvance(texte) + 40);
    boutonValider->setEnabled(n > 0);
    if (n > 0) {
        etiquetteAucune->clear();
        etiquetteAucune->hide();
    } else {
        etiquetteAucune->setText(mode == Retoucher && catalogue == nullptr
                                     ? tr("Aucun catalogue ouvert.")
                                     : tr("Cochez au moins une photo. Maj + clic sélectionne une plage."));
        etiquetteAucune->show();
    }
}

// Returns true when the edit state of each catalogue row is known, reading the missing ones if
// needed. Up to 10000 rows are read on the spot. Beyond that it starts a background read and
// returns false; when the read ends, filtrer() runs again and this call then finds nothing left to
// do.
bool AutoSelecteurPhotos::etatsRetoucheConnus() {
    bool inconnus = false;
    for (const LigneSelecteur& l : lignes) inconnus = inconnus || (l.id >= 0 && l.retouchee < 0);
    if (!inconnus) return true;
    if (lignes.size() <= size_t(kRetouchesSurPlace)) {
        const bool bloque = liste->blockSignals(true);
        for (LigneSelecteur& l : lignes)
            if (l.id >= 0 && l.retouchee < 0) poserEtatRetouche(l, reglagesRetouches(l.reglages.str()));
        liste->blockSignals(bloque);
        return true;
    }
    // A read already under way is left to finish, so typing in the search box does not restart it.
    // Its completion filters with the controls as they are at that moment.
    if (lectureRetouches && lectureRetouches->enCours()) return false;
    std::vector<DevelopText> textes;
    textes.reserve(lignes.size());
    // The task works on its own copies and never touches the rows. File rows get an empty text so
    // that result i still belongs to row i.
    for (const LigneSelecteur& l : lignes) textes.push_back(l.id >= 0 ? l.reglages : DevelopText());
    if (!lectureRetouches) lectureRetouches = std::make_unique<taches::DerniereTache>(this, taches::Pool::Requetes);
    setProperty("retouchesEnCours", true);
    lectureRetouches->lancer(
        [textes = std::move(textes)](const CancelToken& jeton) {
            std::vector<char> etats(textes.size(), 0);
            for (size_t i = 0; i < textes.size() && !jeton.cancelled(); ++i)
                etats[i] = reglagesRetouches(textes[i].str()) ? 1 : 0;
            return etats;
        },
        [this](std::vector<char> etats) {
            // Files may have been added during the read. They go to the end of `lignes`, so
            // earlier indices still match and the double bound covers the difference in length.
            // States already set for visible rows are kept.
            const bool bloque = liste->blockSignals(true);
            for (size_t i = 0; i < etats.size() && i < lignes.size(); ++i)
                if (lignes[i].id >= 0 && lignes[i].retouchee < 0) poserEtatRetouche(lignes[i], etats[i] != 0);
            liste->blockSignals(bloque);
            setProperty("retouchesEnCours", false);
            filtrer(recherche->text());
        });
    return false;
}

// Shows the rows that pass all active criteria and hides the rest. Each test runs only if the
// previous ones passed. The edit states are requested just when that filter is in use, as reading
// them means parsing each photo's settings.
void AutoSelecteurPhotos::filtrer(const QString& texte) {
    const QString cherche = texte.trimmed();
    const qint64 album = filtreAlbum->currentData().toLongLong();
    const int m = filtreNote->currentData().toInt();
    const int d = filtreDrapeau->currentData().toInt();
    const int r = filtreRetouche->currentData().toInt();
    const bool dates = filtreDates->isChecked();
    const QDate depuis = filtreDepuis->date();
    const QDate jusqua = filtreJusqua->date();
    // While the edit states are read, the rows wait hidden under that filter.
    const bool retouchesConnues = r < 0 || etatsRetoucheConnus();
    liste->setUpdatesEnabled(false);
    for (const LigneSelecteur& l : lignes) {
        bool montre = true;
        if (!cherche.isEmpty()) montre = nomDe(l).contains(cherche, Qt::CaseInsensitive);
        // Added files have no catalogue id, so choosing an album hides them.
        if (montre && album >= 0) montre = membresAlbum.contains(l.id);
        if (montre && m >= 0) montre = m == 0 ? l.note == 0 : l.note >= m;
        if (montre && d != 2) montre = d == 3 ? l.drapeau != 0 : l.drapeau == d;
        if (montre && r >= 0) montre = retouchesConnues && (l.retouchee == 1) == (r != 0);
        if (montre && dates) montre = l.datePrise.isValid() && l.datePrise >= depuis && l.datePrise <= jusqua;
        // Equality here means the row is hidden but should show, or shown but should hide. Other
        // rows are left alone, which spares needless layout work.
        if (l.item->isHidden() == montre) l.item->setHidden(!montre);
    }
    liste->setUpdatesEnabled(true);
    // The anchor row may now be hidden, so the next Shift click starts a new range instead of
    // extending from a row the user cannot see.
    ancre = -1;
    mettreAJourCompte();
    minuterieVignettes->start();
}

// Keeps the album's photo ids in a set, so that later searches and filters test membership without
// querying the catalogue again.
void AutoSelecteurPhotos::choisirAlbum() {
    membresAlbum.clear();
    const qint64 album = filtreAlbum->currentData().toLongLong();
    if (catalogue != nullptr && album >= 0) {
        PhotoFilter filtre;
        filtre.collectionId = album;
        for (const PhotoRecord& r : catalogue->listPhotos(filtre)) membresAlbum.insert(r.id);
    }
    filtrer(recherche->text());
}

void AutoSelecteurPhotos::toutCocher() { cocherMontrees(true); }

void AutoSelecteurPhotos::toutDecocher() { cocherMontrees(false); }

// Acts on the rows the filter leaves visible. Hidden rows keep their check and remain in the count
// and in the results.
void AutoSelecteurPhotos::cocherMontrees(bool coche) {
    const bool bloque = liste->blockSignals(true);
    for (const LigneSelecteur& l : lignes)
        if (!l.item->isHidden()) l.item->setCheckState(coche ? Qt::Checked : Qt::Unchecked);
    liste->blockSignals(bloque);
    mettreAJourCompte();
}

// Inverts the given row and, when extending, gives its new state to all visible rows back to the
// anchor. With anchor 3, a Shift click on unchecked row 7 checks rows 3 to 7. The anchor stays at
// 3, so a further Shift click on row 10 covers 3 to 10. Without an anchor, the row alone changes
// and becomes the anchor. The range test also covers currentRow() returning -1.
void AutoSelecteurPhotos::cocherPlage(int ligne, bool etendre) {
    if (ligne < 0 || ligne >= liste->count()) return;
    const Qt::CheckState etat =
        liste->item(ligne)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    const int autre = etendre && ancre >= 0 ? ancre : ligne;
    const bool bloque = liste->blockSignals(true);
    for (int i = std::min(ligne, autre); i <= std::max(ligne, autre); ++i) {
        QListWidgetItem* item = liste->item(i);
        if (!item->isHidden()) item->setCheckState(etat);
    }
    liste->blockSignals(bloque);
    if (!etendre || ancre < 0) ancre = ligne;
    // Makes the keyboard continue from the row last clicked, since the Space key acts on the
    // current row.
    liste->setCurrentRow(ligne);
    mettreAJourCompte();
}

// Routes left clicks and the Space key to cocherPlage(), with Shift extending the range. A click
// anywhere on an item toggles it, not just on the box. Returning true stops the event, so the view
// does not apply its own check handling to it as well.
bool AutoSelecteurPhotos::eventFilter(QObject* objet, QEvent* evenement) {
    if (liste != nullptr && objet == liste->viewport() && evenement->type() == QEvent::MouseButtonPress) {
        auto* souris = static_cast<QMouseEvent*>(evenement);
        if (souris->button() == Qt::LeftButton) {
            if (QListWidgetItem* item = liste->itemAt(souris->position().toPoint()))
                cocherPlage(liste->row(item), souris->modifiers().testFlag(Qt::ShiftModifier));
            liste->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    if (liste != nullptr && objet == liste && evenement->type() == QEvent::KeyPress) {
        auto* touche = static_cast<QKeyEvent*>(evenement);
        if (touche->key() == Qt::Key_Space) {
            cocherPlage(liste->currentRow(), touche->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(objet, evenement);
}

void AutoSelecteurPhotos::ajouterFichiersParDialogue() {
    const QStringList choisis = QFileDialog::getOpenFileNames(this, tr("Ajouter des fichiers déjà retouchés"),
                                                              QString(),
                                                              tr("Images rendues (*.jpg *.jpeg *.tif *.tiff *.png)"));
    if (!choisis.isEmpty()) ajouterFichiers(choisis);
}

// Adds rendered files as checked rows and returns how many were new. It does nothing in Retoucher
// mode, where the choice is limited to catalogue photos.
int AutoSelecteurPhotos::ajouterFichiers(const QStringList& chemins) {
    if (mode == Retoucher) return 0;
    static const QStringList kSuffixes = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                          QStringLiteral("tiff"), QStringLiteral("png")};
    int ajoutes = 0;
    const bool bloque = liste->blockSignals(true);
    for (const QString& chemin : chemins) {
        const QFileInfo info(chemin);
        const QString absolu = info.absoluteFilePath();
        // Repeats the dialog's extension filter because callers can pass paths directly; the
        // comparison ignores case, so "A.JPG" is accepted.
        if (!kSuffixes.contains(info.suffix().toLower())) continue;
        bool present = false;
        // Compares absolute paths among the added files. Since `lignes` grows within the loop, a
        // path given twice in one call is also added once.
        for (const LigneSelecteur& l : lignes) present = present || (l.id < 0 && l.chemin == absolu);
        if (present) continue;
        LigneSelecteur l;
        l.item = ajouterLigne(tr("%1 · fichier rendu").arg(info.fileName()), absolu, true);
        l.chemin = absolu;
        l.retouchee = 0;
        lignes.push_back(std::move(l));
        ++ajoutes;
    }
    liste->blockSignals(bloque);
    if (ajoutes > 0) {
        // Applies the current filter to the new rows too; they may be hidden at once, yet stay
        // checked.
        filtrer(recherche->text());
        liste->scrollToItem(lignes.back().item);
    }
    mettreAJourCompte();
    return ajoutes;
}

// Requests thumbnails for catalogue rows inside the viewport, at most once per row. The flag is
// set before the request, so a failed read is not repeated on the next scroll. Added files are
// skipped and keep the waiting icon.
void AutoSelecteurPhotos::demanderVignettesVisibles() {
    if (lignes.empty()) return;
    const QRect vue = liste->viewport()->rect();
    QPointer<QListWidget> garde(liste);
    const bool bloque = liste->blockSignals(true);
    for (size_t i = 0; i < lignes.size(); ++i) {
        LigneSelecteur& l = lignes[i];
        if (l.id < 0 || l.vignetteDemandee || l.item->isHidden()) continue;
        const QRect rect = liste->visualItemRect(l.item);
        // Items are laid out in row order, so the first one below the viewport ends the search.
        // Hidden rows must be skipped before this test, as they have no useful position.
        if (rect.top() > vue.bottom()) break;
        if (!rect.intersects(vue)) continue;
        l.vignetteDemandee = true;
        // Sets the label of a visible row early, sparing the edit filter that row later.
        if (l.retouchee < 0) poserEtatRetouche(l, reglagesRetouches(l.reglages.str()));
        QListWidgetItem* item = l.item;
        // Rows are never removed: a living list still holds the item.
        const auto encorePresent = [garde] { return !garde.isNull(); };
        autovignettes::lancerLecture(
            liste, l.chemin, l.reglages.str(), 256,
            [encorePresent, item](const QImage& image) {
                if (image.isNull() || !encorePresent()) return;
                item->setIcon(QIcon(vignetteCentree(image)));
            },
            l.ressources, l.id,
            [encorePresent, item](const QString& message) {
                // A failed read replaces the waiting icon with an empty one and puts the message
                // in the tooltip in place of the path.
                if (!encorePresent()) return;
                item->setIcon(QIcon());
                item->setToolTip(infobulleTexte(message));
            });
    }
    liste->blockSignals(bloque);
}

// Builds a filled dialog without a catalogue or any file on disk. Rows 0, 3, 6 and 9 plus row 4
// are checked, and so are the two rendered files, giving 7 checked rows out of 14. The dialog has
// no parent, so the caller must delete it.
AutoSelecteurPhotos* AutoSelecteurPhotos::demo() {
    auto* d = new AutoSelecteurPhotos(nullptr, Nourrir, {}, tr("Analyser %1"), nullptr);
    static const char* const kNoms[] = {"DSC04211.ARW", "DSC04212.ARW", "DSC04215.ARW", "DSC04218.ARW",
                                        "DSC04220.ARW", "DSC04223.ARW", "DSC04227.ARW", "DSC04231.ARW",
                                        "DSC04236.ARW", "DSC04240.ARW", "DSC04244.ARW", "DSC04250.ARW"};
    const bool bloque = d->liste->blockSignals(true);
    for (int i = 0; i < 12; ++i) {
        const QString nom = QLatin1String(kNoms[i]);
        const bool retouchee = i % 3 == 0 && i <= 9;
        const bool coche = retouchee || i == 4;
        LigneSelecteur l;
        l.item = d->ajouterLigne(retouchee ? tr("%1 · retouchée").arg(nom) : nom, nom, coche);
        l.id = 1000 + i;
        l.chemin = nom;
        l.reglages = DevelopText(std::string());
        // Marks the thumbnail as already requested, so no read is started for names that match no
        // real file.
        l.vignetteDemandee = true;
        l.retouchee = 0;
        d->lignes.push_back(std::move(l));
    }
    for (const char* nom : {"mariage-export-012.jpg", "portrait-final.tif"}) {
        LigneSelecteur l;
        l.item = d->ajouterLigne(tr("%1 · fichier rendu").arg(QLatin1String(nom)), QLatin1String(nom), true);
        l.chemin = QLatin1String(nom);
        l.retouchee = 0;
        d->lignes.push_back(std::move(l));
    }
    d->liste->blockSignals(bloque);
    d->etiquetteAucune->clear();
    d->mettreAJourCompte();
    return d;
}

}  // namespace vantorel

#include "moc_selecteur_photos.cpp"
