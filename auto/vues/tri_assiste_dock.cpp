// The assisted-culling dock: its widgets, its state refresh, the candidate
// rows and their thumbnails loaded on a background task.
#include "auto/vues/tri_assiste_dock.h"
#include "auto/vues/tri_assiste_dock_p.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "ai/model_store.h"
#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/preview/faithful_preview.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// majEtat looks up both models in the store: the message about eyes that are not evaluated goes
// away only when the two are present, or when a detector has been set in their place.
constexpr ai::ModelId kModeleDetecteurTri = 8;
constexpr ai::ModelId kModeleMaillageTri = 9;
// Side of a thumbnail in logical pixels, before the screen's device ratio is applied.
constexpr int kCoteVignette = 72;
// Size asked from the preview functions: twice kCoteVignette, which matches the 144-pixel pixmap
// drawn on a screen of ratio 2.
constexpr int kTailleVignette = 144;
// Rows are made by slices as the list is scrolled towards its end (a slice
// is taller than a screen: a row is about 150 points).
constexpr int kLignesParTranche = 24;

// One thumbnail to load, copied out of the dock's tables before the work starts. chargerVignettes
// fills it by position, so the order of the fields matters.
struct VignetteADemander {
    qint64 photoId = 0;
    std::string chemin;
    std::string reglages;
    // The photo's resource binding, taken from the dock's table here: the
    // work shares no container with the interface thread.
    std::shared_ptr<const resources::CatalogResources> ressources;
};

}  // namespace

QLabel* etiquetteTri(const QString& texte, QWidget* parent, bool secondaire) {
    auto* label = new QLabel(texte, parent);
    // File and catalogue names reach these labels: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont police = label->font();
    police.setStyle(QFont::StyleNormal);
    police.setPixelSize(theme::detail::gJetons.fontpetite);
    label->setFont(police);
    // The colour is given as a function, so each call reads the current tokens; secondaire is
    // captured by value because the function outlives this call.
    theme::reappliquerApparence(label, [secondaire] {
        const theme::Jetons& j = theme::detail::gJetons;
        return QStringLiteral("color:%1;").arg((secondaire ? j.txtdim : j.txt).name());
    });
    return label;
}

namespace {

// A row's caption: its colour comes from the one sheet of the list (a sheet
// per label would give each a style of its own to make).
const char* const kProprieteTriSecondaire = "triSecondaire";

QLabel* etiquetteLigne(const QString& texte, QWidget* parent, bool secondaire, const QFont& police) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(police);
    // The list's sheet selects on this property. Qt does not restyle a widget when a dynamic
    // property changes later, so it is set while the label is new.
    label->setProperty(kProprieteTriSecondaire, secondaire);
    label->setText(texte);
    return label;
}

}  // namespace

// French agreement: 0 and 1 take the singular, and the plural starts at 2, so 0 gives "0 photo"
// and 2 gives "2 photos".
QString compteAccorde(int n, const QString& singulier, const QString& pluriel) {
    return QStringLiteral("%1 %2").arg(n).arg(n < 2 ? singulier : pluriel);
}

// Draws the image cropped to a rounded square, or a plain raised square when the image is null.
// The result is 72 logical pixels wide whatever the ratio: at 1.5 it holds 108 device pixels.
QPixmap pixmapVignette(const QImage& image, qreal ratio) {
    const int cote = int(std::lround(kCoteVignette * ratio));
    QPixmap pixmap(cote, cote);
    // Set before the painter is opened, so that all the drawing below is in logical pixels, from 0
    // to 72.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content; the corners left outside the clip must be transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath arrondi;
    arrondi.addRoundedRect(QRectF(0, 0, kCoteVignette, kCoteVignette), 5, 5);
    p.setClipPath(arrondi);
    if (image.isNull()) {
        p.fillRect(QRectF(0, 0, kCoteVignette, kCoteVignette), theme::detail::gJetons.raised);
    } else {
        // The image is scaled until it covers the square, then centred, and the clip cuts what
        // sticks out. A 144 x 96 image becomes 108 x 72 and is drawn from x = -18, losing 18
        // points on each side.
        const QSizeF taille = QSizeF(image.size()).scaled(kCoteVignette, kCoteVignette, Qt::KeepAspectRatioByExpanding);
        const QRectF cible((kCoteVignette - taille.width()) / 2, (kCoteVignette - taille.height()) / 2, taille.width(),
                           taille.height());
        p.drawImage(cible, image, QRectF(image.rect()));
    }
    return pixmap;
}

TriAssisteDock* creerDockTriAssiste(QMainWindow* fenetre, ContexteTriAssiste contexte) {
    auto* dock = new TriAssisteDock(std::move(contexte), fenetre);
    if (fenetre != nullptr) fenetre->addDockWidget(Qt::RightDockWidgetArea, dock);
    // Hidden last, so the dock starts closed whether or not a window took it. Without a window it
    // has no parent, and the caller owns it.
    dock->hide();
    return dock;
}

// The analysis and the thumbnails each have their own task on the same pool, followed by their own
// flag, filAnalyse and filVignettes. The buttons only forward to the public methods, so code can
// drive the dock the same way as a click.
TriAssisteDock::TriAssisteDock(ContexteTriAssiste c, QWidget* parent)
    : QDockWidget(parent),
      contexte(std::move(c)),
      tacheAnalyse(std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes)),
      tacheVignettes(std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes)) {
    setWindowTitle(tr("Tri assisté"));
    setObjectName(QStringLiteral("dockTriAssiste"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);

    auto* contenu = new QWidget(this);
    contenu->setObjectName(QStringLiteral("triAssiste"));
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(12, 10, 12, 12);
    colonne->setSpacing(8);

    libelleModele = etiquetteTri(QString(), contenu, true);
    libelleModele->setObjectName(QStringLiteral("tri.modele"));
    colonne->addWidget(libelleModele);

    boutonAnalyser = new QPushButton(tr("Analyser la sélection"), contenu);
    boutonAnalyser->setObjectName(QStringLiteral("tri.analyser"));
    poserAideWidget(boutonAnalyser,
                    tr("Propose des photos à écarter dans la sélection de la grille\u00a0: un sujet moins net que le "
                       "reste de sa série, ou des yeux fermés. Rien n'est rejeté sans votre geste, et un rejet "
                       "s'annule.") +
                        QLatin1Char(' ') + tr("Mesure la netteté du sujet et des yeux sur les photos sélectionnées."));
    connect(boutonAnalyser, &QPushButton::clicked, this, [this] { lancerAnalyse(); });
    colonne->addWidget(boutonAnalyser);

    auto* rangeeProgression = new QWidget(contenu);
    rangeeProgression->setFixedHeight(24);
    auto* horizontale = new QHBoxLayout(rangeeProgression);
    horizontale->setContentsMargins(0, 0, 0, 0);
    horizontale->setSpacing(8);
    barreProgression = new QProgressBar(rangeeProgression);
    barreProgression->setObjectName(QStringLiteral("tri.progression"));
    barreProgression->setTextVisible(false);
    barreProgression->setFocusPolicy(Qt::TabFocus);
    horizontale->addWidget(barreProgression, 1);
    boutonArreter = new QPushButton(tr("Annuler"), rangeeProgression);
    boutonArreter->setObjectName(QStringLiteral("tri.arreter"));
    boutonArreter->setProperty("arAnnuler", true);
    boutonArreter->setFixedHeight(24);
    connect(boutonArreter, &QPushButton::clicked, this, [this] { annulerAnalyse(); });
    horizontale->addWidget(boutonArreter);
    for (QWidget* w : {static_cast<QWidget*>(barreProgression), static_cast<QWidget*>(boutonArreter)}) {
        QSizePolicy politique = w->sizePolicy();
        // The bar and the stop button are hidden between runs but keep their place, so the list
        // below does not jump when a run starts or ends.
        politique.setRetainSizeWhenHidden(true);
        w->setSizePolicy(politique);
    }
    colonne->addWidget(rangeeProgression);

    libelleEtat = etiquetteTri(QString(), contenu, true);
    libelleEtat->setObjectName(QStringLiteral("tri.etat"));
    colonne->addWidget(libelleEtat);

    zoneListe = new QScrollArea(contenu);
    zoneListe->setObjectName(QStringLiteral("tri.liste"));
    zoneListe->setFrameShape(QFrame::NoFrame);
    zoneListe->setWidgetResizable(true);
    zoneListe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zoneListe->setWidget(nouveauConteneurLignes());
    QScrollBar* barre = zoneListe->verticalScrollBar();
    connect(barre, &QScrollBar::valueChanged, this, [this] { demanderSuite(); });
    // New rows lengthen the range, which brings the test back here: slices follow one another
    // until the made rows reach more than a screen beyond the current position, even if nobody
    // scrolls.
    connect(barre, &QScrollBar::rangeChanged, this, [this] { demanderSuite(); });
    zoneListe->viewport()->setAutoFillBackground(false);
    colonne->addWidget(zoneListe, 1);

    libelleVide = etiquetteTri(QString(), contenu, true);
    libelleVide->setObjectName(QStringLiteral("tri.vide"));
    colonne->addWidget(libelleVide);

    auto* rangeeBas = new QWidget(contenu);
    auto* bas = new QHBoxLayout(rangeeBas);
    bas->setContentsMargins(0, 0, 0, 0);
    boutonRejeterCoches = new QPushButton(tr("Rejeter tous les cochés"), rangeeBas);
    boutonRejeterCoches->setObjectName(QStringLiteral("tri.rejeterCoches"));
    boutonRejeterCoches->setToolTip(tr("Pose le drapeau Rejetée sur chaque candidat coché"));
    connect(boutonRejeterCoches, &QPushButton::clicked, this, [this] { rejeterCoches(); });
    bas->addWidget(boutonRejeterCoches, 1);
    boutonAnnuler = new QPushButton(tr("Annuler"), rangeeBas);
    boutonAnnuler->setObjectName(QStringLiteral("tri.annuler"));
    boutonAnnuler->setToolTip(tr("Rend aux photos du dernier rejet leur drapeau d'avant"));
    connect(boutonAnnuler, &QPushButton::clicked, this, [this] { annulerDernierRejet(); });
    bas->addWidget(boutonAnnuler);
    colonne->addWidget(rangeeBas);

    setWidget(contenu);
    setMinimumWidth(300);
    // Comes last because majEtat uses nearly all the widgets made above.
    majEtat();
}

// The tasks' handlers capture this, so the wait has to end before any member is destroyed.
TriAssisteDock::~TriAssisteDock() { attendreFils(); }

void TriAssisteDock::setRacineModeles(const QString& racine) {
    racineModeles = racine;
    // The new root may change whether the models are found, hence the message shown.
    majEtat();
}

// Read when a thumbnail load starts, so a change counts from the next load and there is nothing to
// refresh.
void TriAssisteDock::setDossierCache(const QString& dossier) { dossierCache = dossier; }

void TriAssisteDock::setChargeur(Chargeur chargeur) { chargeurRemplacant = std::move(chargeur); }

void TriAssisteDock::setDetecteur(Detecteur detecteur) {
    detecteurRemplacant = std::move(detecteur);
    // A detector that is set counts as the models being present, so the message may have to go or
    // come back.
    majEtat();
}

QString TriAssisteDock::texteModele() const { return libelleModele->text(); }

// Derives the widgets from the dock's fields and changes none of those fields, so it can be called
// at any time; code that changes the state calls it afterwards.
void TriAssisteDock::majEtat() {
    bool modeles = bool(detecteurRemplacant);
    if (!modeles) {
        // The store is opened anew at each refresh, so the answer follows the current root. A
        // replaced detector skips this lookup.
        const ai::ModelStore store(racineModeles.isEmpty() ? ai::ModelStore::racineParDefaut()
                                                           : QFile::encodeName(racineModeles).toStdString());
        modeles = store.present(kModeleDetecteurTri) && store.present(kModeleMaillageTri);
    }
    libelleModele->setText(modeles ? QString() : tri::texteYeuxNonEvalues());
    libelleModele->setVisible(!modeles);

    boutonAnalyser->setEnabled(!filAnalyse);
    boutonArreter->setVisible(filAnalyse);
    barreProgression->setVisible(filAnalyse);

    libelleEtat->setText(messageEtat);
    libelleEtat->setVisible(!messageEtat.isEmpty());

    // Shown only once an analysis has set catalogueAnalyse: before the first one, an empty list
    // says nothing, and during a run the result is not known yet.
    const bool vide = lignes.empty() && !filAnalyse && catalogueAnalyse != nullptr;
    libelleVide->setText(vide ? tr("Aucun candidat dans la dernière analyse.") : QString());
    libelleVide->setVisible(vide);

    // Depends on there being rows, not on checked ones: toggling a box only updates coches and
    // does not come back through majEtat.
    boutonRejeterCoches->setEnabled(!lignes.empty());
    boutonAnnuler->setEnabled(!historiqueRejets.empty());
}

Catalog* TriAssisteDock::catalogueDeLAnalyse() const {
    if (!contexte.catalogue) return nullptr;
    const std::shared_ptr<Catalog> ouvert = contexte.catalogue();
    // The raw pointer returned below stays valid after ouvert goes out of scope, because
    // catalogueAnalyse holds the same object.
    if (!ouvert || ouvert != catalogueAnalyse) return nullptr;
    // The same object may have been opened on another file since, so the path is compared too.
    if (QString::fromStdString(ouvert->catalogPath()) != cheminCatalogueAnalyse) return nullptr;
    return ouvert.get();
}

// The store's path follows from the catalogue's, so asking again for the same catalogue keeps the
// open store, and another catalogue switches to its own. A null catalogue gives false and leaves
// erreur untouched.
bool TriAssisteDock::ouvrirMagasin(Catalog* catalogue, QString* erreur) {
    if (catalogue == nullptr) return false;
    const QString chemin = tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(catalogue->catalogPath()));
    if (magasin.estOuvert() && magasin.chemin() == chemin) return true;
    return magasin.ouvrir(chemin, erreur);
}

// Replaces the rows with those proposed from the analyses, minus the kept pairs. The new rows have
// no widget and no image, and the old widgets stay in the shown list until reconstruireListe is
// called.
void TriAssisteDock::poserCandidats(const tri::BilanTri& bilan, const std::vector<tri::PhotoATrier>& photos) {
    Catalog* catalogue = catalogueDeLAnalyse();
    const std::set<tri::PaireGardee> gardees = magasin.gardees();
    std::vector<tri::Candidat> proposes = tri::proposerCandidats(photos, bilan.analyses, gardees);
    lignes.clear();
    for (tri::Candidat& c : proposes) {
        if (catalogue != nullptr) {
            const std::optional<PhotoRecord> photo = catalogue->photoById(c.photoId);
            // A photo gone from the catalogue or already rejected is not listed. When the analysed
            // catalogue is no longer the open one, catalogue is null and the proposals are listed
            // unfiltered.
            if (!photo || photo->flag == -1) continue;
        }
        // Done before c is moved into the row. It overwrites an earlier choice for the same photo:
        // a new proposal starts from its own recommendation.
        coches.insert(c.photoId, c.rejetRecommande);
        Ligne ligne;
        ligne.candidat = std::move(c);
        lignes.push_back(std::move(ligne));
    }
}

// Points widgetLignes and dispositionLignes at a new empty list, so the rows built from now on go
// there. It has no parent: the scroll area takes ownership in setWidget.
QWidget* TriAssisteDock::nouveauConteneurLignes() {
    widgetLignes = new QWidget;
    widgetLignes->setObjectName(QStringLiteral("tri.lignes"));
    widgetLignes->setAutoFillBackground(false);
    dispositionLignes = new QVBoxLayout(widgetLignes);
    dispositionLignes->setContentsMargins(0, 0, 0, 0);
    dispositionLignes->setSpacing(2);
    // This stretch stays the last item and keeps a short list packed at the top; construireSuite
    // inserts the rows just before it.
    dispositionLignes->addStretch(1);
    theme::reappliquerApparence(widgetLignes, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return QStringLiteral("QLabel[%1=\"true\"]{color:%2;}QLabel[%1=\"false\"]{color:%3;}")
            .arg(QLatin1String(kProprieteTriSecondaire), j.txtdim.name(), j.txt.name());
    });
    return widgetLignes;
}

// Needed after each change of the rows. Candidates, images and checks live in the dock and not in
// the widgets, so they survive the rebuild.
void TriAssisteDock::reconstruireListe() {
    // The rows are made in a new list not yet shown, which the scroll area
    // lays out once when it takes it; rows added to a shown list would each
    // lay the whole list out again.
    const int defilement = zoneListe->verticalScrollBar()->value();
    // takeWidget gives the ownership of the old list back to the dock, which must delete it below.
    QWidget* ancien = zoneListe->takeWidget();
    QWidget* nouveau = nouveauConteneurLignes();
    // The row widgets belong to the old list and die with it; null also marks the rows as still to
    // be made for construireSuite.
    for (Ligne& ligne : lignes) ligne.widget = nullptr;
    construireSuite();
    zoneListe->setWidget(nouveau);
    // A scroll bar clamps the value to its range, which at this point covers the first slice at
    // most.
    zoneListe->verticalScrollBar()->setValue(defilement);
    if (ancien != nullptr) {
        ancien->hide();
        // Deleted from the event loop, so that a rebuild reached from a click in an old row does
        // not destroy the button while it is still sending its signal.
        ancien->deleteLater();
    }
    chargerVignettes();
}

// Makes up to 24 rows starting at the first one without a widget: with 60 candidates, three calls
// make 24, 24 and 12, and a fourth does nothing.
void TriAssisteDock::construireSuite() {
    // The made rows are always the first ones of the list.
    auto it = std::find_if(lignes.begin(), lignes.end(), [](const Ligne& l) { return l.widget == nullptr; });
    for (int n = 0; it != lignes.end() && n < kLignesParTranche; ++it, ++n) {
        it->widget = construireLigne(*it);
        // The index is that of the final stretch: 0 in an empty list, 24 after the first slice.
        dispositionLignes->insertWidget(dispositionLignes->count() - 1, it->widget);
    }
}

void TriAssisteDock::demanderSuite() {
    // As the rows are made in order, a last row with a widget means that they all have one.
    if (suiteDemandee || lignes.empty() || lignes.back().widget != nullptr) return;
    const QScrollBar* barre = zoneListe->verticalScrollBar();
    // Asks one screen ahead of the end: with a maximum of 3000 and a viewport of 600, from
    // position 2400. A list too short to scroll has a maximum of 0 and passes at once.
    if (barre->value() < barre->maximum() - zoneListe->viewport()->height()) return;
    // Later: the signal may come from the scroll area's own layout.
    suiteDemandee = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that the range change caused by the new rows can ask for another
            // slice. The list may have been rebuilt in between; construireSuite looks for its
            // starting row afresh.
            suiteDemandee = false;
            construireSuite();
        },
        Qt::QueuedConnection);
}

// Builds the row from the stored state; the caller keeps the widget and places it. The handlers
// capture the photo's id and not the row, whose address changes when the vector does.
QWidget* TriAssisteDock::construireLigne(const Ligne& ligne) {
    const qint64 id = ligne.candidat.photoId;
    auto* rangee = new QWidget(widgetLignes);
    rangee->setObjectName(QStringLiteral("tri.candidat.%1").arg(id));
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(4, 6, 4, 6);
    h->setSpacing(8);

    auto* coche = new QCheckBox(rangee);
    coche->setObjectName(QStringLiteral("tri.coche"));
    // Set before the connection, so restoring the stored choice does not run the handler, which is
    // there for later toggles.
    coche->setChecked(coches.value(id, false));
    coche->setToolTip(tr("Coché, ce candidat est rejeté par «\u00a0Rejeter tous les cochés\u00a0»"));
    connect(coche, &QCheckBox::toggled, this, [this, id](bool etat) { coches.insert(id, etat); });
    h->addWidget(coche, 0, Qt::AlignTop);

    auto* vignette = new QLabel(rangee);
    vignette->setObjectName(QStringLiteral("tri.vignette"));
    vignette->setTextFormat(Qt::PlainText);
    vignette->setFixedSize(kCoteVignette, kCoteVignette);
    const qreal ratio = devicePixelRatioF();
    if (ligne.vignette.isNull()) {
        // The rows without an image share one empty picture, made again only when the device ratio
        // changes, for example on another screen.
        if (vignetteVide.isNull() || ratioVignetteVide != ratio) {
            vignetteVide = pixmapVignette(QImage(), ratio);
            ratioVignetteVide = ratio;
        }
        vignette->setPixmap(vignetteVide);
    } else {
        vignette->setPixmap(pixmapVignette(ligne.vignette, ratio));
    }
    // The note in it was already escaped by recevoirVignette.
    if (!ligne.aideVignette.isEmpty()) vignette->setToolTip(ligne.aideVignette);
    h->addWidget(vignette, 0, Qt::AlignTop);

    auto* texte = new QVBoxLayout;
    texte->setSpacing(4);
    QFont police = rangee->font();
    police.setStyle(QFont::StyleNormal);
    police.setPixelSize(theme::detail::gJetons.fontpetite);
    QLabel* motif = etiquetteLigne(ligne.candidat.motif, rangee, false, police);
    motif->setObjectName(QStringLiteral("tri.motif"));
    texte->addWidget(motif);
    QString confiance = ligne.candidat.confiance;
    // The note about the eyes, when there is one, goes on a second line of the same label.
    if (!ligne.candidat.noteYeux.isEmpty()) confiance += QLatin1Char('\n') + ligne.candidat.noteYeux;
    QLabel* libelleConfiance = etiquetteLigne(confiance, rangee, true, police);
    libelleConfiance->setObjectName(QStringLiteral("tri.confiance"));
    texte->addWidget(libelleConfiance);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(4);
    auto bouton = [&](const char* nom, const QString& titre, const QString& aide) {
        auto* b = new QPushButton(titre, rangee);
        b->setObjectName(QString::fromLatin1(nom));
        b->setToolTip(aide);
        boutons->addWidget(b);
        return b;
    };
    connect(bouton("tri.rejeter", tr("Rejeter"), tr("Pose le drapeau Rejetée sur cette photo")), &QPushButton::clicked,
            this, [this, id] { rejeter(id); });
    connect(bouton("tri.garder", tr("Garder"), tr("Retire la photo de la liste\u00a0; elle ne sera plus proposée")),
            &QPushButton::clicked, this, [this, id] { garder(id); });
    connect(bouton("tri.plusTard", tr("Plus tard"), tr("Retire la photo de la liste jusqu'à la prochaine analyse")),
            &QPushButton::clicked, this, [this, id] { plusTard(id); });
    boutons->addStretch(1);
    texte->addLayout(boutons);
    h->addLayout(texte, 1);
    return rangee;
}

// Starts a load for the rows that have no image yet, one load at a time. Images arrive one by one,
// each tagged with the load's generation, and an end marker closes the load.
void TriAssisteDock::chargerVignettes() {
    std::vector<VignetteADemander> travaux;
    for (const Ligne& ligne : lignes) {
        if (!ligne.vignette.isNull()) continue;
        const qint64 id = ligne.candidat.photoId;
        travaux.push_back({id, cheminsPhotos.value(id), reglagesPhotos.value(id), ressourcesPhotos.value(id)});
    }
    if (travaux.empty()) return;
    // Raised before the test on filVignettes, which is how a running load learns that it is
    // outdated. If load 1 runs when the list is rebuilt, the counter goes to 2, the results of 1
    // are dropped, and its end starts a new load numbered 3.
    const std::uint64_t generation = ++generationVignettes;
    if (filVignettes) return;  // its results are dropped; its end starts a new load
    filVignettes = true;
    const std::string dossier = QFile::encodeName(dossierCache).toStdString();
    tacheVignettes->lancerParEtapes<ResultatVignette>(
        [travaux = std::move(travaux), generation, dossier](const CancelToken&,
                                                            const taches::Envois<ResultatVignette>& envois) {
            for (const VignetteADemander& t : travaux) {
                const std::shared_ptr<const resources::CatalogResources>& liees = t.ressources;
                std::string note;
                unsigned long long generationRessources = 0;
                QImage image = tri::qimageDepuisRgb(apercuFideleEnCache(t.chemin, t.reglages, kTailleVignette, dossier,
                                                                        &note, liees, t.photoId,
                                                                        &generationRessources));
                // A direct reading of the file is tried only for a photo without bound resources
                // that is not a RAW file.
                if (image.isNull() && !liees && !RawDecoder::isRawFile(t.chemin))
                    image = tri::qimageDepuisRgb(apercuSRGB8(t.chemin, kTailleVignette, nullptr));
                // With resources bound, the result is sent even without an image, so that its note
                // or the staleness message reaches the row. Otherwise the row keeps its empty
                // picture.
                if (image.isNull() && !liees) continue;
                ResultatVignette r;
                r.photoId = t.photoId;
                r.image = std::move(image);
                r.generation = generation;
                r.ressources = liees;
                r.generationRessources = generationRessources;
                r.note = QString::fromStdString(note);
                envois.envoyer(std::move(r));
            }
            // Sent after the last photo, whatever failed before: without this marker filVignettes
            // would stay true and block later loads.
            ResultatVignette fin;
            fin.fin = true;
            fin.generation = generation;
            envois.envoyer(std::move(fin));
        },
        [this](ResultatVignette r) {
            if (r.fin)
                finVignettes(r.generation);
            else
                recevoirVignette(std::move(r));
        });
}

void TriAssisteDock::finVignettes(std::uint64_t generation) {
    // Cleared before the restart, since chargerVignettes returns early while it is set.
    filVignettes = false;
    // A different counter means that rows were asked for during this load; an equal one ends here,
    // so photos that gave no image are not retried in a loop.
    if (generation != generationVignettes) chargerVignettes();
}

void TriAssisteDock::recevoirVignette(ResultatVignette r) {
    if (r.generation != generationVignettes) return;
    // The resources may have changed between the making of the image and its arrival: made at
    // generation 5 and received at 6, it is dropped and the tooltip says why.
    const bool perimee = r.ressources && r.ressources->generation() != r.generationRessources;
    for (Ligne& ligne : lignes) {
        if (ligne.candidat.photoId != r.photoId) continue;
        // Stored in the row even when its widget is not made yet; construireLigne draws it later.
        ligne.vignette = perimee ? QImage() : r.image;
        ligne.aideVignette = perimee ? tr("Les ressources du catalogue ont changé. Relancez l’aperçu.")
                                     : r.note.toHtmlEscaped();
        if (ligne.widget == nullptr) continue;  // made later with them
        auto* label = ligne.widget->findChild<QLabel*>(QStringLiteral("tri.vignette"));
        if (label == nullptr) continue;
        label->setPixmap(pixmapVignette(ligne.vignette, devicePixelRatioF()));
        label->setToolTip(ligne.aideVignette);
    }
}

// In list order, including the rows whose widget has not been made yet.
QList<qint64> TriAssisteDock::candidatsAffiches() const {
    QList<qint64> ids;
    for (const Ligne& ligne : lignes) ids << ligne.candidat.photoId;
    return ids;
}

// The pointer leads into lignes and holds only until the list changes; copy what must outlive
// that.
const tri::Candidat* TriAssisteDock::candidat(qint64 id) const {
    for (const Ligne& ligne : lignes)
        if (ligne.candidat.photoId == id) return &ligne.candidat;
    return nullptr;
}

QWidget* TriAssisteDock::ligneDe(qint64 id) const {
    for (const Ligne& ligne : lignes)
        if (ligne.candidat.photoId == id) return ligne.widget;
    return nullptr;
}

// A photo that is not known counts as unchecked.
bool TriAssisteDock::estCoche(qint64 id) const { return coches.value(id, false); }

void TriAssisteDock::setCoche(qint64 id, bool coche) {
    // Recorded even when the row has no widget yet: construireLigne reads it when the row is made.
    coches.insert(id, coche);
    QWidget* rangee = ligneDe(id);
    if (rangee == nullptr) return;
    if (auto* boite = rangee->findChild<QCheckBox*>(QStringLiteral("tri.coche"))) {
        // The choice is already stored, so the box is only brought in line with it; the earlier
        // blocking state is then put back.
        const bool bloque = boite->blockSignals(true);
        boite->setChecked(coche);
        boite->blockSignals(bloque);
    }
}

}  // namespace vantorel

#include "moc_tri_assiste_dock.cpp"
