/*
 * Shows the catalogue in a separate top-level window as a grid, one large photo or a pair to
 * compare. The grid's selection model feeds all three pages: in linked mode it is a copy of the
 * main window's selection, in independent mode the user moves it here, and majDetail,
 * majComparaison and majBarre redraw from it. Detail renders run through renduDetail_ on a copy of
 * the photo and come back to resultatDetail, which drops those whose number is no longer
 * generation_. Mode and link are kept in the settings.
 */
#include "ui/shell/seconde_fenetre.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "catalog/resources/catalog_resources.h"
#include "engine/preview/faithful_preview.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The constructor reads these words back and opens in Detail for a word it does not know, so a new
// mode needs a change in both places.
QString texteModeSeconde(SecondeFenetre::Mode m) {
    switch (m) {
    case SecondeFenetre::Grille: return QStringLiteral("grille");
    case SecondeFenetre::Comparaison: return QStringLiteral("comparaison");
    default: return QStringLiteral("detail");
    }
}

}  // namespace

QString SecondeFenetre::cleMode() { return QStringLiteral("secondeFenetre/mode"); }
QString SecondeFenetre::cleLiaison() { return QStringLiteral("secondeFenetre/liaison"); }

// Makes the detail image in one or two sends: the cached preview at once, then the full render
// when that preview is too small. It works from the record it is given and touches no member of
// the window.
void SecondeFenetre::rendreParDefaut(const PhotoRecord& photo, int generation,
                                     const taches::Envois<ResultatDetail>& envois) {
    ResultatDetail r;
    r.generation = generation;
    r.ressources = photo.resources;
    std::string erreur;
    unsigned long long genRessources = 0;
    const ImageRgb apercu = apercuFideleEnCache(photo.file_path.str(), photo.develop_params.str(), kCoteDetail,
                                                std::string(), &erreur, photo.resources, photo.id, &genRessources);
    // Sent with the image so that resultatDetail can refuse a picture made from resources that
    // have changed since.
    r.generationRessources = genRessources;
    r.erreur = QString::fromStdString(erreur);
    r.image = imageRgbVersQImage(apercu);
    // The caches may hold only a smaller level than the page shows: the
    // original is rendered after it (its long side, capped at kCoteDetail).
    const int coteVoulu = std::min(kCoteDetail, std::max(photo.width, photo.height) > 0
                                                    ? std::max(photo.width, photo.height) / 2
                                                    : kCoteDetail);
    // For a 6000 x 4000 photo the preview is enough from a long side of 3000, or of kCoteDetail if
    // that is smaller. An error also ends the work here, while a null image without an error goes
    // on to the full render.
    if (!r.erreur.isEmpty() || (!r.image.isNull() && std::max(r.image.width(), r.image.height()) >= coteVoulu)) {
        envois.envoyer(r);
        return;
    }
    if (!r.image.isNull()) {
        // Keeps detailEnAttente_ set in resultatDetail: the page shows the preview and still
        // expects the final image.
        r.provisoire = true;
        envois.envoyer(r);
        r.provisoire = false;
    }
    // Last test before the full render: a superseded request stops here, and its result would be
    // refused by its generation anyway.
    if (envois.annule()) return;
    const CompareView::ResultatCompare complet =
        CompareView::rendreComplet(QString::fromStdString(photo.file_path.str()), photo.develop_params.str(),
                                   photo.resources, photo.id, photo.iso);
    r.erreur = complet.erreur;
    r.image = complet.image;
    // A final result must carry an image or an error. With neither, majDetail would find nothing
    // to show and nothing pending, and would launch the same render again.
    if (r.image.isNull() && r.erreur.isEmpty())
        r.erreur = QCoreApplication::translate("vantorel::SecondeFenetre", "Fichier illisible");
    if (!r.image.isNull() && std::max(r.image.width(), r.image.height()) > kCoteDetail)
        r.image = r.image.scaled(kCoteDetail, kCoteDetail, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    envois.envoyer(r);
}

// A window without parent, which deletes itself on close and does not keep the application
// running. The order counts: the grid gets its model before its selection model is connected, and
// the first synchronisation waits until the bar and the three pages it redraws exist.
SecondeFenetre::SecondeFenetre(LibraryModel* modele, QItemSelectionModel* selectionPrincipale,
                               QWidget* fenetrePrincipale, FonctionRendu rendu)
    : QWidget(nullptr, Qt::Window),
      modele_(modele),
      selectionPrincipale_(selectionPrincipale),
      fenetrePrincipale_(fenetrePrincipale),
      rendu_(std::move(rendu)) {
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    renduDetail_.attendreALaFin(false);
    setObjectName(QStringLiteral("secondeFenetre"));
    setWindowTitle(tr("%1, seconde fenêtre").arg(QStringLiteral("Ardelune Studio")));
    resize(1100, 760);

    QSettings reglages;
    const QString m = reglages.value(cleMode()).toString();
    mode_ = m == QLatin1String("comparaison") ? Comparaison : m == QLatin1String("grille") ? Grille : Detail;
    liaison_ = reglages.value(cleLiaison()).toString() == QLatin1String("independante") ? Independante : Liee;

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    barre_ = new BarreHaute(this);
    racine->addWidget(barre_);
    pages_ = new QStackedWidget(this);
    racine->addWidget(pages_, 1);
    construireBarre();

    grille_ = new JustifiedGridView(pages_);
    grille_->setObjectName(QStringLiteral("secondeFenetre.grille"));
    grille_->setModel(modele_);
    grille_->setTargetRowHeight(reglages.value(QStringLiteral("bibliotheque/tailleVignette"), 200).toInt());
    if (reglages.value(QStringLiteral("grille/disposition")).toString() == QLatin1String("carree"))
        grille_->setDisposition(JustifiedGridView::Disposition::Carree);
    plan_ = new PlanDetail(pages_);
    pageComparaison_ = new QWidget(pages_);
    auto* lc = new QVBoxLayout(pageComparaison_);
    lc->setContentsMargins(0, 0, 0, 0);
    pileComparaison_ = new QStackedWidget(pageComparaison_);
    lc->addWidget(pileComparaison_);
    messageComparaison_ = new QLabel(tr("Sélectionnez au moins deux photos à comparer"), pileComparaison_);
    messageComparaison_->setObjectName(QStringLiteral("secondeFenetre.messageComparaison"));
    messageComparaison_->setAlignment(Qt::AlignCenter);
    comparaison_ = new CompareView(pileComparaison_);
    comparaison_->setObjectName(QStringLiteral("secondeFenetre.comparaison"));
    pileComparaison_->addWidget(messageComparaison_);
    pileComparaison_->addWidget(comparaison_);
    pages_->addWidget(grille_);
    pages_->addWidget(plan_);
    pages_->addWidget(pageComparaison_);

    // A scroll area receives mouse events on its viewport and keys on the view itself, so the grid
    // is watched on both.
    for (QObject* o : {static_cast<QObject*>(grille_), static_cast<QObject*>(grille_->viewport()),
                       static_cast<QObject*>(plan_), static_cast<QObject*>(comparaison_)})
        o->installEventFilter(this);

    surveillant_ = new QFileSystemWatcher(this);

    connect(grille_, &JustifiedGridView::activated, this, [this] {
        if (liaison_ == Independante) setMode(Detail);
    });
    // synchronisation_ is set while the window itself rewrites this selection; that code then
    // redraws once, instead of once per signal.
    if (QItemSelectionModel* sel = grille_->selectionModel()) {
        connect(sel, &QItemSelectionModel::selectionChanged, this, [this] {
            if (!synchronisation_) contenuChange();
        });
        connect(sel, &QItemSelectionModel::currentChanged, this, [this] {
            if (!synchronisation_) contenuChange();
        });
    }
    connect(comparaison_, &CompareView::closed, this, [this] {
        if (liaison_ == Independante) setMode(Grille);
    });
    connect(surveillant_, &QFileSystemWatcher::fileChanged, this, &SecondeFenetre::ressourceModifiee);
    connect(surveillant_, &QFileSystemWatcher::directoryChanged, this, &SecondeFenetre::ressourceModifiee);
    if (modele_ != nullptr) {
        connect(modele_, &QObject::destroyed, this, &SecondeFenetre::modeleDetruit);
        connect(modele_, &QAbstractItemModel::modelAboutToBeReset, this, &SecondeFenetre::avantReinitialisation);
        connect(modele_, &QAbstractItemModel::modelReset, this, &SecondeFenetre::apresReinitialisation);
        connect(modele_, &QAbstractItemModel::dataChanged, this, &SecondeFenetre::donneesModifiees);
    }
    if (selectionPrincipale_ != nullptr) {
        connect(selectionPrincipale_, &QItemSelectionModel::selectionChanged, this, [this] {
            if (liaison_ == Liee) synchroniserDepuisPrincipale();
        });
        connect(selectionPrincipale_, &QItemSelectionModel::currentChanged, this, [this] {
            if (liaison_ == Liee) synchroniserDepuisPrincipale();
        });
    }
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &SecondeFenetre::ecranRetire);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &SecondeFenetre::majBarre);

    // majDetail may run several times in these four calls, but one render is launched for the
    // photo: the later calls find it pending.
    synchroniserDepuisPrincipale();
    appliquerLiaison();
    majBarre();
    appliquerMode();
}

// A render still running is neither waited for nor used (see renduDetail_).
SecondeFenetre::~SecondeFenetre() = default;

// The buttons only call the setters. A click flips a checkable button by itself, so appliquerMode,
// appliquerLiaison and majBarre set the checked state again from the real one.
void SecondeFenetre::construireBarre() {
    auto* l = new QHBoxLayout(barre_);
    l->setContentsMargins(10, 6, 10, 6);
    l->setSpacing(2);
    boutonGrille_ = bouton(QStringLiteral("secondeFenetre.mode.grille"), tr("Grille"),
                           tr("les photos du catalogue, avec la sélection de cette fenêtre"), 27, true);
    boutonDetail_ = bouton(QStringLiteral("secondeFenetre.mode.detail"), tr("Détail"),
                           tr("la photo courante en plein cadre, réglages en direct"), 30, true);
    boutonComparaison_ = bouton(QStringLiteral("secondeFenetre.mode.comparaison"), tr("Comparaison"),
                                tr("deux photos de la sélection côte à côte"), 29, true);
    boutonLiee_ = bouton(QStringLiteral("secondeFenetre.liee"), tr("Liée"),
                         tr("suit la photo courante et la sélection de la fenêtre principale"), -1, true);
    boutonIndependante_ =
        bouton(QStringLiteral("secondeFenetre.independante"), tr("Indépendante"),
               tr("photo courante et sélection propres, sans rien changer dans la fenêtre principale"), -1, true);
    boutonPleinEcran_ = bouton(QStringLiteral("secondeFenetre.pleinEcran"), tr("Plein écran"),
                               tr("la fenêtre occupe tout un autre écran que celui de la fenêtre principale"), -1, true);
    boutonEcranSuivant_ = bouton(QStringLiteral("secondeFenetre.ecranSuivant"), tr("Écran suivant"),
                                 tr("déplace la fenêtre sur l'écran suivant"), -1, false);
    BoutonBarre* fermer =
        bouton(QStringLiteral("secondeFenetre.fermer"), tr("Fermer"), tr("ferme la seconde fenêtre"), -1, false);

    // Elided with "…" when the bar is narrow; the whole text stays in the tooltip.
    etat_ = new LibelleBulle(barre_);
    etat_->setObjectName(QStringLiteral("secondeFenetre.etat"));
    // An ignored width and a zero minimum let a long file name be cut instead of widening the
    // window; the stretch of 1 below gives the label what the buttons leave.
    etat_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    etat_->setMinimumWidth(0);
    theme::reappliquerApparence(etat_, [] {
        return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name(QColor::HexRgb));
    });

    l->addWidget(boutonGrille_);
    l->addWidget(boutonDetail_);
    l->addWidget(boutonComparaison_);
    l->addWidget(separateur());
    l->addWidget(boutonLiee_);
    l->addWidget(boutonIndependante_);
    l->addWidget(separateur());
    l->addWidget(etat_, 1);
    l->addWidget(boutonPleinEcran_);
    l->addWidget(boutonEcranSuivant_);
    l->addSpacing(8);
    l->addWidget(fermer);

    connect(boutonGrille_, &QAbstractButton::clicked, this, [this] { setMode(Grille); });
    connect(boutonDetail_, &QAbstractButton::clicked, this, [this] { setMode(Detail); });
    connect(boutonComparaison_, &QAbstractButton::clicked, this, [this] { setMode(Comparaison); });
    connect(boutonLiee_, &QAbstractButton::clicked, this, [this] { setLiaison(Liee); });
    connect(boutonIndependante_, &QAbstractButton::clicked, this, [this] { setLiaison(Independante); });
    connect(boutonPleinEcran_, &QAbstractButton::clicked, this, [this] { basculerPleinEcran(); });
    connect(boutonEcranSuivant_, &QAbstractButton::clicked, this, [this] { deplacerSurEcranSuivant(); });
    connect(fermer, &QAbstractButton::clicked, this, &QWidget::close);
}

QWidget* SecondeFenetre::separateur() {
    auto* conteneur = new QWidget(barre_);
    auto* l = new QHBoxLayout(conteneur);
    l->setContentsMargins(8, 0, 8, 0);
    auto* trait = new QWidget(conteneur);
    trait->setAttribute(Qt::WA_StyledBackground, true);
    trait->setFixedSize(1, 18);
    l->addWidget(trait);
    theme::reappliquerApparence(trait, [] {
        return QStringLiteral("background:%1;").arg(theme::detail::gJetons.bord.name(QColor::HexRgb));
    });
    return conteneur;
}

// A negative pictogramme means a button with text alone. The tooltip joins the two texts, name
// first, then a colon and the description, and serves as the accessible description too.
SecondeFenetre::BoutonBarre* SecondeFenetre::bouton(const QString& nom, const QString& texte,
                                                    const QString& description, int pictogramme, bool checkable) {
    auto* b = new BoutonBarre(texte, pictogramme, pictogramme >= 0, barre_);
    b->setObjectName(nom);
    const QString aide = texte + theme::kNbsp + QStringLiteral(": ") + description;
    b->setToolTip(aide);
    b->setAccessibleDescription(aide);
    b->setCheckable(checkable);
    return b;
}

// Applies the mode even when it is unchanged, because a click on the button already checked has
// just unchecked it. The signal goes out on a real change only, once the page is in place.
void SecondeFenetre::setMode(Mode m) {
    const bool change = m != mode_;
    mode_ = m;
    QSettings().setValue(cleMode(), texteModeSeconde(m));
    appliquerMode();
    if (change) emit modeChange(m);
}

// Follows the pattern of setMode. Going to Liee replaces this window's selection with the main
// one; going to Independante keeps the selection as it stands.
void SecondeFenetre::setLiaison(Liaison l) {
    const bool change = l != liaison_;
    liaison_ = l;
    QSettings().setValue(cleLiaison(), l == Independante ? QStringLiteral("independante") : QStringLiteral("liee"));
    appliquerLiaison();
    if (change) emit liaisonChange(l);
}

void SecondeFenetre::appliquerLiaison() {
    boutonLiee_->setChecked(liaison_ == Liee);
    boutonIndependante_->setChecked(liaison_ == Independante);
    if (liaison_ == Liee) synchroniserDepuisPrincipale();
    majBarre();
}

// Brings the page forward, refreshes it and gives it the focus. The focus is needed: eventFilter
// handles the keys of the detail and comparison pages on those widgets, not on the bar button just
// clicked.
void SecondeFenetre::appliquerMode() {
    boutonGrille_->setChecked(mode_ == Grille);
    boutonDetail_->setChecked(mode_ == Detail);
    boutonComparaison_->setChecked(mode_ == Comparaison);
    if (mode_ == Comparaison) {
        pages_->setCurrentWidget(pageComparaison_);
        majComparaison();
        comparaison_->setFocus();
    } else if (mode_ == Detail) {
        pages_->setCurrentWidget(plan_);
        majDetail();
        plan_->setFocus();
    } else {
        pages_->setCurrentWidget(grille_);
        const QModelIndex i = grille_->currentIndex();
        if (i.isValid()) grille_->scrollTo(i);
        grille_->setFocus();
    }
    poserCurseurPlan();
    majBarre();
}

// Called on mode changes and on window state changes, so the pointer comes back when full screen
// ends.
void SecondeFenetre::poserCurseurPlan() { plan_->setCursor(isFullScreen() ? Qt::BlankCursor : Qt::ArrowCursor); }

// Copies the main selection and current photo to the grid, then redraws the page in front. Returns
// at once when the window is independent, when a part is missing, or when the two selection models
// serve different models, since an index has meaning only in the model that made it.
void SecondeFenetre::synchroniserDepuisPrincipale() {
    if (liaison_ != Liee || selectionPrincipale_ == nullptr || modele_ == nullptr || grille_ == nullptr) return;
    QItemSelectionModel* propre = grille_->selectionModel();
    if (propre == nullptr || selectionPrincipale_->model() != propre->model()) return;
    // Both calls below can emit signals; without the flag the first would redraw with the new
    // selection and the old current photo. NoUpdate then leaves the copied selection alone.
    synchronisation_ = true;
    propre->select(selectionPrincipale_->selection(), QItemSelectionModel::ClearAndSelect);
    propre->setCurrentIndex(selectionPrincipale_->currentIndex(), QItemSelectionModel::NoUpdate);
    synchronisation_ = false;
    if (mode_ == Grille) {
        const QModelIndex i = grille_->currentIndex();
        if (i.isValid()) grille_->scrollTo(i);
    } else if (mode_ == Detail) {
        majDetail();
    } else {
        majComparaison();
    }
    majBarre();
}

void SecondeFenetre::contenuChange() {
    if (mode_ == Detail) majDetail();
    else if (mode_ == Comparaison) majComparaison();
    majBarre();
}

// Redraws nothing itself: the grid's currentChanged signal leads to contenuChange. Rows out of
// range are clamped, so among 5 photos row 9 gives row 4.
void SecondeFenetre::naviguer(int ligne) {
    if (modele_ == nullptr || grille_ == nullptr) return;
    const int n = modele_->rowCount();
    if (n <= 0) return;
    grille_->setCurrentIndex(modele_->index(std::clamp(ligne, 0, n - 1), 0));
}

// Keeps the image whatever the mode; majDetail uses it as long as its id is that of the current
// photo. A null image gives the page back to its own render.
void SecondeFenetre::recevoirRenduDeveloppement(qint64 id, const QImage& image) {
    idRendu_ = id;
    imageRendu_ = image;
    if (mode_ == Detail) majDetail();
}

// Picks what the page shows, in this order: no photo, the develop image received, the known error,
// the image or pending render of the same photo, and last a new render. Only the last case
// launches work, so repeated calls cost little.
void SecondeFenetre::majDetail() {
    const int ligne = ligneCourante();
    const PhotoRecord* photo = modele_ != nullptr && ligne >= 0 ? modele_->recordAt(ligne) : nullptr;
    if (photo == nullptr || photo->id < 0) {
        afficheRendu_ = false;
        plan_->setToolTip(QString());
        plan_->poser(QImage(), tr("Aucune photo courante"));
        majBarre();
        return;
    }
    if (photo->id == idRendu_ && !imageRendu_.isNull()) {
        // A pending background result is dropped; nothing waits for it any
        // more, so the page renders again once the develop image goes.
        ++generation_;
        detailEnAttente_ = false;
        afficheRendu_ = true;
        plan_->setToolTip(QString());
        plan_->poser(imageRendu_, QString());
        majBarre();
        return;
    }
    afficheRendu_ = false;
    // Same photo as the last request. While the render is pending imageDetail_ may be null: the
    // page is then blank, and no second render starts.
    if (photo->id == idDetail_) {
        if (!erreurDetail_.isEmpty()) {
            plan_->poser(QImage(), tr("Rendu indisponible"));
            plan_->setToolTip(erreurDetail_);
            majBarre();
            return;
        }
        if (detailEnAttente_ || !imageDetail_.isNull()) {
            plan_->poser(imageDetail_, QString());
            majBarre();
            return;
        }
    }
    // Noted before the launch: donneesModifiees compares settings and path with these to tell
    // whether the render is outdated, and surveillerFichiers reads cheminDetail_ and ressources_.
    idDetail_ = photo->id;
    reglagesDetail_ = photo->develop_params.str();
    cheminDetail_ = photo->file_path.str();
    imageDetail_ = QImage();
    detailEnAttente_ = true;
    ++generation_;
    erreurDetail_.clear();
    plan_->setToolTip(QString());
    ressources_ = photo->resources;
    surveillerFichiers();
    // The render works on copies, not on the model's pointer: the model may change meanwhile, and
    // the window may be gone before the render ends.
    const PhotoRecord copie = *photo;
    const int generation = generation_;
    const FonctionRendu rendu = rendu_;
    // A new request supersedes the render of a step left behind.
    renduDetail_.lancerParEtapes<ResultatDetail>(
        [rendu, copie, generation](const CancelToken&, const taches::Envois<ResultatDetail>& envois) {
            if (rendu)
                rendu(copie, generation, envois);
            else
                rendreParDefaut(copie, generation, envois);
        },
        [this](ResultatDetail r) { resultatDetail(r); });
    plan_->poser(QImage(), QString());
    majBarre();
}

// generation_ advances at each new request, when a develop image takes over and when a watched
// file changes; a result from before any of these stops here.
void SecondeFenetre::resultatDetail(const ResultatDetail& r) {
    if (r.generation != generation_) return;
    if (r.ressources && r.ressources->generation() != r.generationRessources) return;
    detailEnAttente_ = r.provisoire;
    if (!r.erreur.isEmpty() && !imageDetail_.isNull()) {
        // The render failed after a cached preview: the preview stays.
        plan_->setToolTip(r.erreur);
        // erreurDetail_ is still empty, so majDetail takes the branch that shows the image and
        // leaves the tooltip just set.
        majDetail();
        return;
    }
    imageDetail_ = r.image;
    erreurDetail_ = r.erreur;
    plan_->setToolTip(r.erreur);
    majDetail();
}

// Rebuilds the watch list from nothing for the current request. Without resources nothing is
// watched, not even the photo's own file. The emptiness tests are there because QFileSystemWatcher
// warns about empty lists.
void SecondeFenetre::surveillerFichiers() {
    const QStringList suivis = surveillant_->files() + surveillant_->directories();
    if (!suivis.isEmpty()) surveillant_->removePaths(suivis);
    if (!ressources_) return;
    QStringList fichiers;
    // Duplicates are dropped, and a file absent now stays unwatched until the next rebuild.
    for (const std::string& f : ressources_->watchedFiles()) {
        const QString q = QString::fromStdString(f);
        if (!fichiers.contains(q) && QFileInfo::exists(q)) fichiers << q;
    }
    const QString propre = QString::fromStdString(cheminDetail_);
    if (!fichiers.contains(propre) && QFileInfo::exists(propre)) fichiers << propre;
    if (!fichiers.isEmpty()) surveillant_->addPaths(fichiers);
}

// Puts an error in place of the detail image and does not render again. idDetail_ is kept, so
// majDetail shows the message until another photo is requested or donneesModifiees restarts the
// render.
void SecondeFenetre::ressourceModifiee() {
    if (!ressources_) return;
    ressources_->generation();  // re-examines the files, advances on a change
    // inotify forgets a file replaced by a rename: everything is watched again.
    surveillerFichiers();
    ++generation_;
    detailEnAttente_ = false;
    imageDetail_ = QImage();
    erreurDetail_ = tr("Ressource restaurée modifiée, nouvelle préparation requise");
    if (mode_ == Detail && !afficheRendu_) {
        plan_->poser(QImage(), tr("Rendu indisponible"));
        plan_->setToolTip(erreurDetail_);
        majBarre();
    }
}

// The left side is the current photo if it is selected, else the first selected row; indexPaire_
// picks the right side among the others. Rows 4, 7 and 9 with 7 current give 7 against 4, then 7
// against 9.
void SecondeFenetre::majComparaison() {
    if (modele_ == nullptr) return;
    const QList<int> lignes = lignesSelectionnees();
    auto sansPaire = [this] {
        idGauche_ = idDroite_ = -1;
        pileComparaison_->setCurrentWidget(messageComparaison_);
        majBarre();
    };
    if (lignes.size() < 2) {
        sansPaire();
        return;
    }
    const int courante = ligneCourante();
    const int reference = lignes.contains(courante) ? courante : lignes.first();
    QList<int> autres = lignes;
    autres.removeOne(reference);
    const int n = int(autres.size());
    // Wraps both ways, so toucheComparaison can step without bounds: with n = 3, -1 gives 2 and 3
    // gives 0. At least two rows are selected here, so n is not zero.
    indexPaire_ = ((indexPaire_ % n) + n) % n;
    const PhotoRecord* gauche = modele_->recordAt(reference);
    const PhotoRecord* droite = modele_->recordAt(autres[indexPaire_]);
    if (gauche == nullptr || droite == nullptr) {
        sansPaire();
        return;
    }
    pileComparaison_->setCurrentWidget(comparaison_);
    if (gauche->id == idGauche_ && droite->id == idDroite_) {
        comparaison_->updatePhoto(*gauche);
        comparaison_->updatePhoto(*droite);
    } else {
        idGauche_ = gauche->id;
        idDroite_ = droite->id;
        comparaison_->setPhotos(*gauche, *droite);
    }
    // The right sides of the next and previous pairs, read ahead.
    for (const int pas : {1, -1}) {
        // A single other photo has no neighbour. With two, the next and the previous are the same,
        // and one read is enough.
        if (n < 2 || (pas < 0 && n < 3)) break;
        if (const PhotoRecord* voisin = modele_->recordAt(autres[((indexPaire_ + pas) % n + n) % n]))
            comparaison_->prechargerApercu(*voisin);
    }
    majBarre();
}

void SecondeFenetre::majBarre() {
    if (etat_ == nullptr) return;
    QString texte;
    const int n = modele_ != nullptr ? modele_->rowCount() : 0;
    if (mode_ == Grille) {
        const int sel = int(lignesSelectionnees().size());
        texte = tr("%1, %2 %3").arg(compteEtNom(n, tr("photo"))).arg(sel).arg(accorderAdjectif(sel, tr("sélectionnée")));
    } else if (mode_ == Detail) {
        const int ligne = ligneCourante();
        if (const PhotoRecord* p = ligne >= 0 && modele_ != nullptr ? modele_->recordAt(ligne) : nullptr)
            texte = tr("%1 (%2 sur %3)").arg(QString::fromStdString(p->file_name.str())).arg(ligne + 1).arg(n);
    } else {
        const QList<int> lignes = lignesSelectionnees();
        // The pair is remembered by id and its rows are looked up anew, since a model reset may
        // have moved them.
        const int lg = modele_ != nullptr && idGauche_ >= 0 ? modele_->rowForId(idGauche_) : -1;
        const int ld = modele_ != nullptr && idDroite_ >= 0 ? modele_->rowForId(idDroite_) : -1;
        const PhotoRecord* g = lg >= 0 ? modele_->recordAt(lg) : nullptr;
        const PhotoRecord* d = ld >= 0 ? modele_->recordAt(ld) : nullptr;
        if (lignes.size() >= 2 && g != nullptr && d != nullptr)
            texte = tr("%1 et %2, paire %3 sur %4")
                        .arg(QString::fromStdString(g->file_name.str()), QString::fromStdString(d->file_name.str()))
                        .arg(indexPaire_ + 1)
                        .arg(lignes.size() - 1);
    }
    if (liaison_ == Liee) {
        const QString suite = tr(", suit la fenêtre principale");
        if (texte.isEmpty()) {
            // Nothing before it: its words alone, begun as a sentence.
            QString seule = suite;
            while (!seule.isEmpty() && (seule.front() == QLatin1Char(',') || seule.front().isSpace())) seule.remove(0, 1);
            if (!seule.isEmpty()) seule[0] = seule[0].toUpper();
            texte = seule;
        } else {
            texte += suite;
        }
    }
    etat_->setText(texte);
    etat_->setToolTip(texte);
    if (boutonPleinEcran_ != nullptr) {
        // Stays enabled in full screen even when no other screen is left, otherwise the button
        // could not be used to leave it.
        boutonPleinEcran_->setEnabled(autreEcranDisponible() || isFullScreen());
        boutonPleinEcran_->setChecked(isFullScreen());
    }
    if (boutonEcranSuivant_ != nullptr) boutonEcranSuivant_->setEnabled(QGuiApplication::screens().size() >= 2);
}

// ---- model events

void SecondeFenetre::modeleDetruit() {
    // Dropped first, so that nothing called from here on reads a row of the dying model. The
    // window then goes through hide and deleteLater, not close, hence without emitting fermee.
    modele_ = nullptr;
    if (grille_ != nullptr) grille_->setModel(nullptr);
    hide();
    deleteLater();
}

// Rows lose their meaning in a reset, so the selection and the current photo are kept as ids while
// the old rows can still be read.
void SecondeFenetre::avantReinitialisation() {
    idsRetenus_ = selection();
    courantRetenu_ = photoCourante();
}

// The reset has emptied the grid's selection. A linked window takes it again from the main one; an
// independent window rebuilds it from the ids kept, skips photos no longer in the model, and
// redraws once at the end.
void SecondeFenetre::apresReinitialisation() {
    if (liaison_ == Liee) {
        synchroniserDepuisPrincipale();
        return;
    }
    QItemSelectionModel* propre = grille_->selectionModel();
    if (propre != nullptr && modele_ != nullptr) {
        synchronisation_ = true;
        QItemSelection s;
        for (qint64 id : idsRetenus_) {
            const int ligne = modele_->rowForId(id);
            if (ligne >= 0) s.select(modele_->index(ligne, 0), modele_->index(ligne, 0));
        }
        propre->select(s, QItemSelectionModel::ClearAndSelect);
        const int courante = courantRetenu_ >= 0 ? modele_->rowForId(courantRetenu_) : -1;
        if (courante >= 0) propre->setCurrentIndex(modele_->index(courante, 0), QItemSelectionModel::NoUpdate);
        synchronisation_ = false;
    }
    contenuChange();
}

// The comparison is refreshed whatever rows changed, while the detail page reacts only when the
// current row lies in the changed range.
void SecondeFenetre::donneesModifiees(const QModelIndex& hautGauche, const QModelIndex& basDroite) {
    if (mode_ == Comparaison) {
        majComparaison();
        return;
    }
    if (mode_ != Detail) return;
    const int ligne = ligneCourante();
    if (ligne < 0 || ligne < hautGauche.row() || ligne > basDroite.row()) return;
    if (photoCourante() == idRendu_ && !imageRendu_.isNull()) return;
    // Thumbnails, ratings and badges change rows too: only a change of what
    // the render reads (settings, file) starts it again, or any change once
    // the render failed.
    const PhotoRecord* p = modele_->recordAt(ligne);
    if (p != nullptr && p->id == idDetail_ && erreurDetail_.isEmpty() && p->develop_params.str() == reglagesDetail_ &&
        p->file_path.str() == cheminDetail_)
        return;
    // majDetail refuses negative ids, so -1 matches no photo: its same photo branch is missed and
    // a new render starts.
    idDetail_ = -1;
    majDetail();
}

// ---- queries

int SecondeFenetre::ligneCourante() const {
    // -1 stands for no model as well as for no current photo; photoCourante relies on this to read
    // modele_ without testing it.
    if (grille_ == nullptr || modele_ == nullptr) return -1;
    const QModelIndex i = grille_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

qint64 SecondeFenetre::photoCourante() const {
    const int ligne = ligneCourante();
    const PhotoRecord* p = ligne >= 0 ? modele_->recordAt(ligne) : nullptr;
    return p != nullptr ? p->id : -1;
}

QList<int> SecondeFenetre::lignesSelectionnees() const {
    QList<int> lignes;
    if (grille_ == nullptr || modele_ == nullptr || grille_->selectionModel() == nullptr) return lignes;
    for (const QModelIndex& i : grille_->selectionModel()->selectedIndexes())
        if (i.isValid() && i.column() == 0) lignes << i.row();
    // Selected indexes come in no promised order. Sorted rows keep the order of the pairs stable,
    // and make the first one the topmost.
    std::sort(lignes.begin(), lignes.end());
    lignes.erase(std::unique(lignes.begin(), lignes.end()), lignes.end());
    return lignes;
}

QList<qint64> SecondeFenetre::selection() const {
    QList<qint64> ids;
    for (int ligne : lignesSelectionnees())
        if (const PhotoRecord* p = modele_->recordAt(ligne)) ids << p->id;
    return ids;
}

QImage SecondeFenetre::imageDetail() const { return plan_->image(); }
QString SecondeFenetre::texteDetail() const { return plan_->texte(); }
QString SecondeFenetre::texteEtat() const { return etat_ != nullptr ? etat_->text() : QString(); }

// ---- input

bool SecondeFenetre::toucheDetail(int touche) {
    // A known key returns true even with no photo, so it goes no further. Among 5 photos, Right on
    // row 4 gives min(5, 4) = 4 and stays there; without a current photo (-1) both directions lead
    // to row 0.
    const int n = modele_ != nullptr ? modele_->rowCount() : 0;
    const int c = ligneCourante();
    switch (touche) {
    case Qt::Key_Escape: setMode(Grille); return true;
    case Qt::Key_Home: if (n > 0) naviguer(0); return true;
    case Qt::Key_End: if (n > 0) naviguer(n - 1); return true;
    case Qt::Key_Left:
    case Qt::Key_Up: if (n > 0) naviguer(c <= 0 ? 0 : c - 1); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: if (n > 0) naviguer(c < 0 ? 0 : std::min(c + 1, n - 1)); return true;
    default: return false;
    }
}

// Left and Right may push the index out of range; majComparaison wraps it before use.
bool SecondeFenetre::toucheComparaison(int touche) {
    switch (touche) {
    case Qt::Key_Home: indexPaire_ = 0; break;
    // Four selected photos make three pairs, indexes 0 to 2, and 4 - 2 = 2. Below two photos the
    // max gives 0 instead of a negative index.
    case Qt::Key_End: indexPaire_ = std::max(int(lignesSelectionnees().size()), 2) - 2; break;
    case Qt::Key_Left: --indexPaire_; break;
    case Qt::Key_Right: ++indexPaire_; break;
    default: return false;
    }
    majComparaison();
    return true;
}

// In linked mode, keys on the watched widgets and mouse buttons on the grid are swallowed, as they
// would move this selection away from the main one; the wheel passes, so the grid still scrolls.
// In independent mode the page's own handler gets the key, and its false lets the widget treat it.
bool SecondeFenetre::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type t = evenement->type();
    const bool surGrille = grille_ != nullptr && (objet == grille_ || objet == grille_->viewport());
    if (liaison_ == Liee) {
        if (t == QEvent::KeyPress) return true;
        if (surGrille && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                          t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove || t == QEvent::ContextMenu))
            return true;
        return QWidget::eventFilter(objet, evenement);
    }
    if (t == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (objet == plan_) return toucheDetail(touche);
        if (objet == comparaison_) return toucheComparaison(touche);
        if (objet == grille_ && touche == Qt::Key_Escape) return true;
    }
    if (objet == plan_ && t == QEvent::MouseButtonDblClick) {
        setMode(Grille);
        return true;
    }
    return QWidget::eventFilter(objet, evenement);
}

void SecondeFenetre::keyPressEvent(QKeyEvent* event) {
    if (liaison_ == Independante && event->key() == Qt::Key_Escape && mode_ != Grille) setMode(Grille);
    event->accept();
}

// Full screen can also end through the window manager, so the pointer and the button follow the
// state change and not the click.
void SecondeFenetre::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        poserCurseurPlan();
        majBarre();
    }
}

// fermee goes out once, even if close is called again before the deferred deletion, and not for a
// close that was refused.
void SecondeFenetre::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && !fermetureAnnoncee_) {
        fermetureAnnoncee_ = true;
        emit fermee();
    }
}

}  // namespace vantorel

#include "moc_seconde_fenetre.cpp"
