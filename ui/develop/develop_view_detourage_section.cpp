// The subject cut-out section of the masks page and the background card:
// building them, their state, a run's launch, result and cancel, and the
// background settings.

#include "ui/develop/develop_view_detourage_section.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFutureInterface>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "ai/installation/model_installer.h"
#include "ai/installation/service_preparation.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_designation.h"
#include "ui/develop/develop_view_ia.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/outil_selections_ia.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Runs the subject cut-out on a worker thread and keeps its section and the background card in
// step with the result. The methods share one EtatDetourage, which holds the widgets, the run's
// watcher, timer, step and stop flag, and the current message. A launch goes through
// lancerDetourageZone, which packs a task and gives its future to the watcher; the watcher then
// calls onDetouragePret on the interface thread. A cancel either raises the stop flag and waits,
// or detaches the run when the model is still loading. Methods change the state first and then
// call majEtatDetourage, which works out texts, visibility and enabled controls afresh from that
// state.
QString texteEtapeDetourage(int etape) {
    switch (etape) {
    case 1: return DevelopView::tr("préparation de l'image");
    case 2: return DevelopView::tr("recherche du sujet");
    case 3: return DevelopView::tr("affinage des bords");
    case 11: return DevelopView::tr("rendu de la photo");
    case 12: return DevelopView::tr("tracé du masque");
    default: return {};
    }
}

QString texteAbandonDetourage() { return DevelopView::tr("Détourage abandonné. La photo n'a pas été modifiée."); }

// A mask counts as a subject only if both sides are positive and there is exactly one weight per
// pixel: 4 by 3 needs 12 weights, and 11 or 13 are refused. Both sides are widened to size_t
// before the product, so a large mask does not overflow int.
bool sujetDetoure(const engine::ops::RasterMaskData& m) {
    return m.width > 0 && m.height > 0 && m.weights.size() == std::size_t(m.width) * std::size_t(m.height);
}

void habillerBoutonDetourage(QPushButton* b) {
    b->setMinimumHeight(22);
    b->setCursor(Qt::PointingHandCursor);
}

}  // namespace

// majEtatDetourage compares its chosen text with this one to know that the missing-model case is
// on display, so both must come from here. The translation context is "AideModelesIA", not
// DevelopView, hence the direct call to translate.
QString texteModeleDetourageAbsent() {
    return QCoreApplication::translate("AideModelesIA",
                                       "Le modèle de détourage n'est pas installé. Installez-le depuis le bouton "
                                       "«\u00a0Installer le modèle\u00a0», une fois (164 Mo).");
}

// Creates the state on first use, from const callers too, which is why the view's constness is
// cast away for the parents and slots. The watcher and timer are connected once here and then
// reused from run to run; connecting them at launch would make each finish arrive several times.
EtatDetourage& DevelopView::etatDetourage() const {
    if (!etatDetourage_) {
        etatDetourage_ = std::make_unique<EtatDetourage>();
        auto* vue = const_cast<DevelopView*>(this);
        EtatDetourage& d = *etatDetourage_;
        d.veille = new QFutureWatcher<DetourageResult>(vue);
        connect(d.veille, &QFutureWatcherBase::finished, vue, &DevelopView::onDetouragePret);
        d.minuteur = new QTimer(vue);
        d.minuteur->setInterval(1000);
        // Ticks once a second during a run. The state pointer is read directly because this timer
        // exists only once the state has been created.
        connect(d.minuteur, &QTimer::timeout, vue, [vue] {
            ++vue->etatDetourage_->secondes;
            vue->majEtatDetourage();
        });
    }
    return *etatDetourage_;
}

bool DevelopView::designationDetourageActive() const {
    return designationDetourage_ != nullptr && designationDetourage_->active();
}

// Looks at the pointer rather than calling etatDetourage(), so asking the question does not create
// the state.
bool DevelopView::detourageEnCoursPourTest() const { return etatDetourage_ && etatDetourage_->enVol; }

// Stamps the message with the current photo generation. Readers compare that stamp, so a message
// about one photo disappears by itself when another is opened, with no one having to clear it.
void DevelopView::poserMessageDetourage(const QString& texte) {
    EtatDetourage& d = etatDetourage();
    d.message = texte;
    d.generationMessage = session_.photoGen();
}

QString DevelopView::texteDetouragePourTest() const {
    if (!etatDetourage_ || !session_.photo() || etatDetourage_->generationMessage != session_.photoGen()) return {};
    return etatDetourage_->message;
}

// Replaces the colour dialog of the background card: when a function is set here, the colour
// button calls it instead of QColorDialog::getColor, with the same starting colour, parent and
// title.
void DevelopView::poserInviteCouleurFond(std::function<QColor(const QColor&, QWidget*, const QString&)> invite) {
    etatDetourage().demanderCouleur = std::move(invite);
}

// ---- Building

QWidget* DevelopView::construireSectionDetourage(QWidget* parent) {
    EtatDetourage& d = etatDetourage();
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("detourageSection"));
    auto* l = new QVBoxLayout(section);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    auto* rangee = new QWidget(section);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    auto* bouton = new QPushButton(tr("Détourer le sujet"), rangee);
    bouton->setObjectName(QStringLiteral("detourageBtn"));
    bouton->setToolTip(tr("Désignez le sujet d'un clic sur la photo, puis détourez-le, en local."));
    habillerBoutonDetourage(bouton);
    ServicePreparation::instance()->lierBouton(bouton, ai::OutilIA::Detourage);
    lr->addWidget(bouton, 1);
    auto* annuler = new QPushButton(tr("Annuler"), rangee);
    annuler->setObjectName(QStringLiteral("detourageArreter"));
    annuler->setProperty("arAnnuler", true);
    annuler->setToolTip(tr("Interrompt le détourage sans toucher à la photo."));
    habillerBoutonDetourage(annuler);
    lr->addWidget(annuler, 0);
    l->addWidget(rangee);

    auto* installer = new QPushButton(tr("Installer le modèle (164 Mo)"), section);
    installer->setObjectName(QStringLiteral("detourageInstaller"));
    installer->setToolTip(ModelInstaller::aideParDefaut());
    habillerBoutonDetourage(installer);
    l->addWidget(installer);

    auto* info = new QLabel(section);
    info->setObjectName(QStringLiteral("detourageInfo"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(info, [] { return hintStyleSheet(); });
    l->addWidget(info);
    attacherRondEtat(annuler, info);
    d.barre = barrePreparationModeleSous(info, QStringLiteral("detourageBarreModele"));

    // Once d.section is set, majEtatDetourage uses the row, the three buttons and the label
    // without testing them for null. All of them must therefore be stored before the refresh that
    // ends this method.
    d.section = section;
    d.rangee = rangee;
    d.bouton = bouton;
    d.annuler = annuler;
    d.installer = installer;
    d.info = info;
    // This button asks for the subject itself, so an inverse request left from elsewhere is
    // dropped before the action starts.
    connect(bouton, &QPushButton::clicked, this, [this] {
        masquesIA().detourageInverse = false;
        actionDetourer();
    });
    connect(annuler, &QPushButton::clicked, this, &DevelopView::annulerDetourage);
    connect(installer, &QPushButton::clicked, this, &DevelopView::installerModeleDetourage);
    majEtatDetourage();
    return section;
}

// Builds the controls for what lies behind the subject. Their handlers write straight into the
// session's parameters, and majEtatDetourage copies the parameters back into the controls, so the
// parameters stay the reference.
QWidget* DevelopView::construireCarteFond() {
    EtatDetourage& d = etatDetourage();
    // The caller puts the card into its section.
    auto* carte = new QWidget(this);
    carte->setObjectName(QStringLiteral("fondContenu"));
    auto* l = new QVBoxLayout(carte);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    auto* mode = new QComboBox(carte);
    mode->setObjectName(QStringLiteral("fondMode"));
    // The item data, not the position, is what goes into detourage.fond. majEtatDetourage relies
    // on the same numbers: 1 shows the blur slider, 2 the colour button. Entries may be reordered,
    // but a changed number would alter the meaning of stored settings.
    mode->addItem(tr("Original"), 0);
    mode->addItem(tr("Flouté"), 1);
    mode->addItem(tr("Couleur unie"), 2);
    mode->setToolTip(tr("Ce qui remplace le fond derrière le sujet détouré."));
    l->addWidget(mode);

    auto* flou = new SliderRow(tr("Flou du fond"), 0, 100, 50, 1, carte);
    flou->setObjectName(QStringLiteral("fondFlou"));
    flou->setToolTip(tr("Rayon du flou du fond%1: 100 vaut 3 % du grand côté.").arg(theme::kNbsp));
    l->addWidget(flou);

    auto* couleur = new QPushButton(tr("Couleur du fond…"), carte);
    couleur->setObjectName(QStringLiteral("fondCouleur"));
    couleur->setToolTip(tr("Choisit la couleur unie posée derrière le sujet."));
    habillerBoutonDetourage(couleur);
    l->addWidget(couleur);

    auto* info = new QLabel(carte);
    info->setObjectName(QStringLiteral("fondInfo"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(info, [] { return hintStyleSheet(); });
    l->addWidget(info);

    d.carte = carte;
    d.mode = mode;
    d.flou = flou;
    d.couleur = couleur;
    d.infoFond = info;
    // This signal also fires when code changes the index, hence the synchronisation test: without
    // it, showing a photo's setting would count as an edit. A negative index means no entry is
    // selected and has no data to store.
    connect(mode, &QComboBox::currentIndexChanged, this, [this, mode](int i) {
        if (synchronisationControles_ || !session_.photo() || i < 0) return;
        session_.params().detourage.fond = mode->itemData(i, Qt::UserRole).toInt();
        modifierFond(true);
    });
    // While the slider moves, each value is stored and announced as an edit but not committed. The
    // commit comes from editingFinished below, so a drag through forty values gives forty edits
    // and one "Fond" commit.
    connect(flou, &SliderRow::valueChanged, this, [this](double v) {
        if (synchronisationControles_ || !session_.photo()) return;
        session_.params().detourage.flou = v;
        onParamsEdited();
        majEtatDetourage();
    });
    connect(flou, &SliderRow::editingFinished, this, [this] { modifierFond(true); });
    connect(couleur, &QPushButton::clicked, this, [this] {
        if (!session_.photo()) return;
        const auto& c = session_.params().detourage.couleur;
        // The starting colour is copied out before the dialog opens, so nothing keeps using the
        // reference into the parameters while the dialog is up.
        const QColor depart = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
        const QString titre = tr("Couleur du fond");
        const EtatDetourage& e = etatDetourage();
        const QColor choisie =
            e.demanderCouleur ? e.demanderCouleur(depart, this, titre) : QColorDialog::getColor(depart, this, titre);
        // Cancelling the dialog returns an invalid colour, which leaves the setting alone. The
        // photo is tested a second time because a modal dialog runs its own event loop, and the
        // session may have changed meanwhile.
        if (!choisie.isValid() || !session_.photo()) return;
        session_.params().detourage.couleur = {choisie.redF(), choisie.greenF(), choisie.blueF()};
        modifierFond(true);
    });
    majEtatDetourage();
    return carte;
}

// Moves the section to the top of the card, above the mode list, once both exist; otherwise it
// just refreshes. Changing a widget's parent hides it, so the final refresh is also what makes the
// section visible again. It now sits outside "maskCreation", which gives it its full set of
// buttons.
void DevelopView::declarerCarteDetourage() {
    EtatDetourage& d = etatDetourage();
    if (d.carte && d.section) {
        if (auto* l = qobject_cast<QVBoxLayout*>(d.carte->layout())) {
            d.section->setParent(d.carte);
            l->insertWidget(0, d.section);
        }
    }
    majEtatDetourage();
}

// Announces the edit, then commits it if valider is true, so the parameters must already hold the
// new value on entry. The synchronisation test keeps a refresh of the controls from being recorded
// as a user's change.
void DevelopView::modifierFond(bool valider) {
    if (synchronisationControles_ || !session_.photo()) return;
    onParamsEdited();
    if (valider) onParamsCommitted(tr("Fond"));
    majEtatDetourage();
}

// ---- State

void DevelopView::majEtatDetourage() {
    // Can be called at any time, with or without a photo, and before the section or the card is
    // built, since each block tests its own widget first.
    EtatDetourage& d = etatDetourage();
    const bool photo = session_.photo().has_value();
    const bool enCours = d.enVol;
    const bool installe = modeleDetourageInstalle();
    const bool installation = d.installateur != nullptr && d.installateur->enCours();
    // Three conditions: a text, an open photo, and a stamp equal to the present photo generation.
    const bool message = !d.message.isEmpty() && photo && d.generationMessage == session_.photoGen();
    const auto& fond = session_.params().detourage;
    const bool sujet = photo && sujetDetoure(fond.sujet);
    // The worker shares this step through an atomic and the interface reads it here; 0 stands for
    // no run. Step 10, set at launch, is the wait for the model.
    const int etape = d.etape ? d.etape->load(std::memory_order_acquire) : 0;

    // The order is the priority: a run in progress hides any message, a message hides the usual
    // hint, and the missing-model text comes last, when nothing is installed or being installed.
    QString texte;
    if (enCours)
        texte = texteAttenteModele(etape == 10, texteEtapeDetourage(etape), tr("Détourage"), d.secondes);
    else if (message)
        texte = d.message;
    else if (installe || installation)
        texte = sujet ? tr("Sujet détouré. Inversez le calque pour agir sur le fond.")
                      : tr("Choisissez le sujet, puis le rendu du fond.");
    else
        texte = texteModeleDetourageAbsent();

    if (d.section) {
        QWidget* parent = d.section->parentWidget();
        // Inside "maskCreation" the section stays hidden until it has something to report: a
        // message, an installation or a run. The launch button is not shown there, and the row
        // appears only to carry the cancel button.
        const bool dehors = parent == nullptr || parent->objectName() != QLatin1String("maskCreation");
        d.section->setVisible(dehors || message || installation || enCours);
        d.rangee->setVisible(dehors || enCours);
        d.bouton->setVisible(dehors);
        d.bouton->setEnabled(!enCours && photo);
        d.bouton->setText(sujet ? tr("Redéfinir le masque du sujet") : tr("Créer un masque du sujet"));
        d.annuler->setVisible(enCours);
        d.installer->setVisible(!installe);
        d.installer->setEnabled(!installation);
        // Waits for the first tick, so a model that loads in under a second does not make the bar
        // flash.
        if (d.barre) d.barre->setVisible(enCours && etape == 10 && d.secondes > 0);
        // During an installation the label is left as it is; writing the usual text here would
        // replace whatever it shows at each refresh.
        if (!installation) {
            d.info->setText(texte);
            // The text comparison keeps a message, such as an abandoned run, from being
            // overwritten by the installation service. The callback brings the state back here
            // when the service has news.
            if (!enCours && !installe && texte == texteModeleDetourageAbsent())
                ServiceInstallation::instance()->habiller(ai::kModeleDetourageIsnet, d.info, d.installer,
                                                          [this] { majEtatDetourage(); });
            // Comes after the service has dressed the label, so that the not-installable text has
            // the last word.
            if (!enCours && !installe && ModelInstaller::retenirSiNonInstallable(ai::kModeleDetourageIsnet, d.installer))
                d.info->setText(ModelInstaller::texteNonInstallable());
        }
    }
    d.statut = texte;

    if (d.carte) {
        {
            // The two controls are silenced differently: the list by blocking its signals, the
            // slider by the flag its handlers test. The flag's former value is put back instead of
            // false, so a caller that was already synchronising stays protected after this call.
            const QSignalBlocker bloque(d.mode);
            const bool avant = synchronisationControles_;
            synchronisationControles_ = true;
            // A mode number absent from the list gives -1 and shows the first entry. With signals
            // blocked, the stored number is not changed by this fallback.
            const int i = d.mode->findData(fond.fond);
            d.mode->setCurrentIndex(i < 0 ? 0 : i);
            d.flou->setValue(fond.flou);
            synchronisationControles_ = avant;
        }
        d.mode->setEnabled(sujet);
        d.flou->setEnabled(sujet);
        d.couleur->setEnabled(sujet);
        d.flou->setVisible(fond.fond == 1);
        d.couleur->setVisible(fond.fond == 2);
        QPixmap pastille(14, 14);
        pastille.fill(QColor::fromRgbF(float(fond.couleur[0]), float(fond.couleur[1]), float(fond.couleur[2])));
        d.couleur->setIcon(QIcon(pastille));
        d.infoFond->setText(sujet ? tr("Le fond suit le sujet détouré de cette photo.")
                                  : tr("Détourez d'abord le sujet%1: le fond en dépend.").arg(theme::kNbsp));
    }
    majZonesCurseurs();
    // Must follow the section block above: while a designation is active, it replaces the label,
    // the button text and the status just written there.
    majDesignationDetourage();
    majPointageMasque();
}

// Does nothing unless a designation is active. It does not call majEtatDetourage, which calls it,
// so the two cannot loop.
void DevelopView::majDesignationDetourage() {
    if (!designationDetourageActive()) return;
    EtatDetourage& d = etatDetourage();
    DesignationDetourage& g = *designationDetourage_;
    const ai::DesignationClics& des = g.designation();
    // A zone counts only when a click or a frame stands behind it; one left without gestures is
    // not announced as a designated subject.
    const bool gestes = !des.clics.empty() || des.cadrePose;
    const bool zone = gestes && g.zoneCourante();
    const QString nbsp = theme::kNbsp;
    QString texte;
    if (des.limiteAtteinte) {
        // The click limit is tested first, because the user must learn that further clicks are
        // refused even if a zone is already found. An error comes last and is shown only when
        // there is no zone to use.
        texte = tr("%1 clics au plus par sélection%2: un clic simple repart d'un nouveau sujet.")
                    .arg(ai::kClicsDesignationMax)
                    .arg(nbsp);
    } else if (zone || g.erreur().isEmpty()) {
        if (zone) {
            // With 2 included and 1 excluded click, the counted noun is built from 2, while the
            // adjective is agreed with 1 and its number inserted apart. The values go into one arg
            // call, which fills the places in a single pass.
            const int inclus = des.inclus(), exclus = des.exclus();
            const QString points = compteEtNom(inclus, tr("point"));
            const QString exclu = accorderAdjectif(exclus, tr("exclu"));
            texte = des.cadrePose ? tr("Sujet désigné%1: cadre, %2, %3 %4. «\u00a0" "Détourer\u00a0» affine ses bords.")
                                        .arg(nbsp, points, QString::number(exclus), exclu)
                                  : tr("Sujet désigné%1: %2, %3 %4. «\u00a0" "Détourer\u00a0» affine ses bords.")
                                        .arg(nbsp, points, QString::number(exclus), exclu);
        } else if (gestes) {
            texte = tr("Recherche de la zone désignée…");
        } else if (g.pinceauArme()) {
            texte = tr("Peignez grossièrement l'objet sur la photo. Échap pour annuler.");
        } else {
            texte = tr("Cliquez le sujet sur la photo. Maj+clic ajoute, Alt+clic exclut, Maj+glisser trace un "
                       "cadre, Ctrl+Z défait le dernier geste. «\u00a0" "Détourer\u00a0» sans clic prend le sujet principal.");
        }
    } else {
        // The error text is inserted in the same pass as the space, so a percent sign followed by
        // a digit inside it is not taken for a place to fill.
        texte = tr("Désignation au clic indisponible%1: %2 «\u00a0" "Détourer\u00a0» prend le sujet principal.")
                    .arg(nbsp, g.erreur());
    }
    if (d.info) d.info->setText(texte);
    if (d.bouton) d.bouton->setText(tr("Détourer"));
    d.statut = texte;
    g.majPastilles();
    update();
}

// Can be called when no designation is active: it then ends the other pointing modes and refreshes
// the mask pointing alone. Otherwise the full refresh at the end covers that too.
void DevelopView::sortirDesignationDetourage() {
    if (masquesIA_) masquesIA_->reperageEnCours = false;
    selectionsIA_->sortirDesignationDetourage();
    if (!designationDetourageActive()) {
        majPointageMasque();
        return;
    }
    designationDetourage_->quitter();
    // The crop and corrector tools keep their own cursor when active. Otherwise the open hand
    // returns on a zoomed view and the arrow on a fitted one.
    if (!recadrage_->actif() && !correcteur_->actif()) setCursor(zoomActive() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    majEtatDetourage();
}

// ---- A run

void DevelopView::lancerDetourage() {
    // The object request is dropped here and in the designation before launching;
    // lancerDetourageZone would otherwise raise it again from objetAuPinceau(). The empty zone
    // passed on carries no designated area.
    masquesIA().detourageObjet = false;
    if (designationDetourage_) designationDetourage_->oublierObjet();
    lancerDetourageZone(engine::ops::RasterMaskData{});
}

// Starts one run at most: a call without a photo or during a run is ignored. A missing base or
// model ends the call with a message and without raising enVol, so the user can try again at once.
void DevelopView::lancerDetourageZone(const engine::ops::RasterMaskData& zoneDemandee) {
    EtatDetourage& d = etatDetourage();
    EtatMasquesIA& e = masquesIA();
    if (!session_.photo() || d.enVol) return;
    const engine::ops::RasterMaskData zone = zoneDemandee;  // designation is left below
    if (designationDetourage_ && designationDetourage_->objetAuPinceau()) e.detourageObjet = true;
    if (designationDetourageActive()) sortirDesignationDetourage();
    // onDetouragePret compares this with the generation at the finish, so a mask computed for one
    // photo is not placed on the next.
    d.generationLancement = session_.photoGen();
    poserMessageDetourage(QString());
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!base) {
        poserMessageDetourage(tr("Attendez le premier rendu de la photo, puis détourez."));
        majEtatDetourage();
        return;
    }
    if (!modeleDetourageInstalle()) {
        poserMessageDetourage(texteModeleDetourageAbsent());
        majEtatDetourage();
        return;
    }
    d.secondes = 0;
    // Each run gets its own stop flag and step. A detached run still holds the old ones, so it can
    // neither write its progress into the new run nor be revived by a fresh flag.
    d.annulation = std::make_shared<TacheDetourage::Annulation>();
    d.etape = std::make_shared<std::atomic<int>>(10);
    d.minuteur->start();

    // The task carries what the worker needs by value or shared ownership. If the renderer
    // replaces its base during the run, the shared pointer keeps the one being analysed alive.
    TacheDetourage t;
    t.detoureur = modelesIA().detoureur;
    t.etape = d.etape;
    t.racineMagasin = racineMagasinDetourage();
    t.annulation = d.annulation;
    t.base = base;
    // The whole photo in its own frame, without finishing effects, earlier
    // masks or an earlier background.
    t.reglages = reglagesPourAnalyse(session_.params());
    t.iso = session_.photo()->iso;
    t.zone = zone;
    e.detourageEnCours = true;
    d.enVol = true;
    montrerMasqueEnCours(true);
    // The watcher announces the finish through the event loop, so onDetouragePret cannot run
    // before this method has returned.
    d.veille->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                          [t = std::move(t)] { return executerDetourage(t); }));
    majEtatDetourage();
}

// Takes the end of a run, whatever its outcome. The run's flags, timer and step are reset before
// the result is judged, so each branch below starts from an idle state.
void DevelopView::onDetouragePret() {
    EtatDetourage& d = etatDetourage();
    EtatMasquesIA& e = masquesIA();
    const QFuture<DetourageResult> f = d.veille->future();
    // A detached run left the watcher on a finished future without a result.
    if (f.resultCount() == 0) {
        majEtatDetourage();
        return;
    }
    const DetourageResult r = f.result();
    d.enVol = false;
    e.detourageEnCours = false;
    montrerMasqueEnCours(false);
    d.minuteur->stop();
    if (d.etape) d.etape->store(0, std::memory_order_release);
    // annulerDetourage disabled this button while waiting for the worker to stop.
    if (d.annuler) d.annuler->setEnabled(true);
    // A loaded model is kept even if the run was cancelled or its photo closed, sparing the next
    // run the load. One already kept is not replaced.
    if (r.detoureur && !modelesIA().detoureur) modelesIA().detoureur = r.detoureur;
    if (session_.photo() && session_.photoGen() == d.generationLancement) {
        // The user's request is read as well as the worker's answer: a worker that finished its
        // mask just before noticing the flag still counts as cancelled.
        const bool arrete = d.annulation && d.annulation->arret.demande.load(std::memory_order_acquire);
        const bool vide = r.masque.width < 1 || r.masque.height < 1 || r.masque.weights.empty();
        if (arrete || r.annule || !r.erreur.isEmpty() || vide) {
            // Nothing placed: no request survives into a later run.
            e.detourageObjet = e.detourageInverse = e.detouragePersonne = false;
            if (designationDetourage_) designationDetourage_->oublierObjet();
            // A cancel outranks an error: a run that was stopped and also failed reports the
            // abandon, not the failure.
            poserMessageDetourage(arrete || r.annule ? texteAbandonDetourage()
                                  : !r.erreur.isEmpty() ? r.erreur
                                                        : tr("Le masque n'a pas pu être enregistré ici."));
        } else {
            poserSujetDetoure(r.masque, r.part, r.dureeMs);
            return;
        }
    } else {
        e.detourageObjet = false;
        poserMessageDetourage(QString());
    }
    majEtatDetourage();
}

// Ignored when no run is in flight. Otherwise the flag is raised first, then the method either
// waits for the worker or lets go of it, depending on whether the model is loading.
void DevelopView::annulerDetourage() {
    EtatDetourage& d = etatDetourage();
    if (!d.enVol || !d.annulation) return;
    d.annulation->arret.demande.store(true, std::memory_order_release);
    // With the ticks stopped, the refresh they cause no longer overwrites the cancelling text set
    // at the end.
    d.minuteur->stop();
    if (d.annulation->chargement.load(std::memory_order_acquire)) {
        // The model cannot stop loading: the run finishes unseen.
        const QString message = tr("Le modèle finit de se charger, le masque ne sera pas posé");
        // A second watcher takes over the real future, which must be read before d.veille is given
        // another one below. That frees d.veille, and a new run can start while the old one
        // finishes.
        auto* detache = new QFutureWatcher<DetourageResult>(this);
        connect(detache, &QFutureWatcherBase::finished, this,
                [this, detache, message] { finDetourageDetache(detache, message); });
        detache->setFuture(d.veille->future());
        d.enVol = false;
        // An empty, cancelled and finished future replaces the real one in the main watcher.
        // onDetouragePret finds no result in it and merely refreshes, so the detached mask cannot
        // be placed.
        QFutureInterface<DetourageResult> fini;
        fini.reportStarted();
        fini.cancel();
        fini.reportFinished();
        d.veille->setFuture(fini.future());
        if (d.annuler) d.annuler->setEnabled(true);
        EtatMasquesIA& e = masquesIA();
        e.detourageObjet = e.detourageInverse = e.detouragePersonne = false;
        e.detourageEnCours = false;
        poserMessageDetourage(message);
        montrerMasqueEnCours(false);
        majEtatDetourage();
        return;
    }
    // In this case enVol stays true until the worker returns, so no new run can start meanwhile.
    // The button is disabled to show that the request was taken, and onDetouragePret enables it
    // again.
    if (d.annuler) d.annuler->setEnabled(false);
    if (d.info) d.info->setText(tr("Annulation en cours…"));
}

// Ends a detached run: its model is kept, its mask ignored. The watcher is deleted later because
// this method is called from its own signal.
void DevelopView::finDetourageDetache(QFutureWatcher<DetourageResult>* veille, const QString& messageAuMoment) {
    const QFuture<DetourageResult> f = veille->future();
    if (f.resultCount() > 0) {
        const DetourageResult r = f.result();
        if (r.detoureur && !modelesIA().detoureur) modelesIA().detoureur = r.detoureur;
    }
    veille->deleteLater();
    EtatDetourage& d = etatDetourage();
    // The waiting message becomes the abandon text only if it is still the one on display. A new
    // run, another message or another photo since the cancel leaves the screen as it is.
    if (d.enVol || d.message != messageAuMoment || d.generationMessage != session_.photoGen()) return;
    poserMessageDetourage(texteAbandonDetourage());
    majEtatDetourage();
}

}  // namespace vantorel
