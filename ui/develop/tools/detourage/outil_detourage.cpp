// The subject cut-out section of the masks page and the background card:
// building them, their state, a run's launch, result and cancel, and the
// background settings.

#include "ui/develop/tools/detourage/outil_detourage.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

#include "ai/installation/model_installer.h"
#include "ai/installation/service_preparation.h"
#include "ai/vue/reglages_analyse.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Stage 10, the model load, has no text here because majEtatDetourage passes it on as a separate
// flag. It gives an empty string, as does 0, the value kept between runs.
QString texteEtapeDetourage(int etape) {
    switch (etape) {
    case 1: return OutilDetourage::tr("préparation de l'image");
    case 2: return OutilDetourage::tr("recherche du sujet");
    case 3: return OutilDetourage::tr("affinage des bords");
    case 11: return OutilDetourage::tr("rendu de la photo");
    case 12: return OutilDetourage::tr("tracé du masque");
    default: return {};
    }
}

QString texteAbandonDetourage() { return OutilDetourage::tr("Détourage abandonné. La photo n'a pas été modifiée."); }

// A subject counts when there is exactly one weight per pixel: 200 by 100 needs 20000. The sides
// are widened before the product, since 50000 * 50000 would overflow an int.
bool sujetDetoure(const engine::ops::RasterMaskData& m) {
    return m.width > 0 && m.height > 0 && m.weights.size() == std::size_t(m.width) * std::size_t(m.height);
}

void habillerBoutonDetourage(QPushButton* b) {
    b->setMinimumHeight(22);
    b->setCursor(Qt::PointingHandCursor);
}

}  // namespace

// majEtatDetourage recognises this notice by comparing its text with a fresh call, so the wording
// must keep coming from this one function.
QString texteModeleDetourageAbsent() {
    return QCoreApplication::translate("AideModelesIA",
                                       "Le modèle de détourage n'est pas installé. Installez-le depuis le bouton "
                                       "«\u00a0Installer le modèle\u00a0», une fois (164 Mo).");
}

OutilDetourage::OutilDetourage(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {
    etat_.tache = std::make_unique<taches::DerniereTache>(this);
    // A model load cannot stop: the run holds only copies and ends unseen.
    etat_.tache->attendreALaFin(false);
    etat_.minuteur = new QTimer(this);
    etat_.minuteur->setInterval(1000);
    // The tick counts seconds and redraws the state, which is also how a stage change made by the
    // running task reaches the label. It runs from launch until the result or a cancel.
    connect(etat_.minuteur, &QTimer::timeout, this, [this] {
        ++etat_.secondes;
        majEtatDetourage();
    });
}

OutilDetourage::~OutilDetourage() = default;

// Must run before the section or the card is built, since both end in majEtatDetourage, which uses
// liens_ without a check. The lambdas copy the host's accessors, not a reference to the host
// itself.
void OutilDetourage::relier(const HoteOutils& hote) {
    QWidget* vue = hote.vue;
    Liens l;
    l.vue = vue;
    // Unlike the tools reached through copied accessors, this one is resolved at once and kept as
    // a pointer, so it must already exist and must outlive its use here.
    l.selections = &hote.selections();
    l.synchronisation = [synchronisation = hote.synchronisation] { return synchronisation(); };
    // The host's accessor gives access to the shared flag itself, so assigning to its result
    // changes what the other users of that flag read.
    l.poserSynchronisation = [synchronisation = hote.synchronisation](bool actif) { synchronisation() = actif; };
    l.edite = hote.editer;
    l.valide = [this](const QString& libelle) { session().commit(libelle); };
    l.montrerEnCours = [selections = hote.selections](bool montrer) { selections().montrerMasqueEnCours(montrer); };
    l.majPointage = [pointage = hote.pointage] { pointage().majConsigne(); };
    l.ajouterMasque = [masques = hote.masques](const QString& nom, const engine::ops::RasterMaskData& raster,
                                               bool inverse) {
        return masques().ajouterMasqueRaster(nom, raster, inverse);
    };
    l.normaliser = [masques = hote.masques](const QPointF& p) { return masques().pointNormaliseMasques(p); };
    l.depuisRepereMasques = [masques = hote.masques](const QPointF& p) { return masques().depuisRepereMasques(p); };
    l.cible = [masques = hote.masques] { return masques().maskTargetRect(); };
    l.affiche = [masques = hote.masques] { return masques().afficheMasques(); };
    l.autreModeActif = [recadrage = hote.recadrage, correcteur = hote.correcteur] {
        return recadrage().actif() || correcteur().actif();
    };
    l.zoomActif = [zoom = hote.zoom] { return zoom->zoomActive(); };
    l.avantPinceau = [masques = hote.masques] {
        masques().annulerPointage();
        masques().annulerTirageDegrade(false);
    };
    // Frees the pointer from the other tools: the hand, the pipettes, then the click selection,
    // which is disarmed only if it is armed.
    l.libererOutils = [curseurs = hote.curseurs, selections = hote.selections] {
        curseurs().quitterMain();
        curseurs().desarmerPipettes();
        if (selections().designationArmee()) selections().desarmerSegDesignation();
    };
    poserLiens(std::move(l));
    // The signal carries no argument, so qOverload picks the update() without parameters among the
    // overloads of QWidget.
    if (vue != nullptr) connect(this, &OutilDetourage::repeindre, vue, qOverload<>(&QWidget::update));
}

// Raises the stop request and leaves widgets and flags alone. The run still delivers its result,
// and onDetouragePret then finds the request and places nothing. Before the first run there is no
// record to mark.
void OutilDetourage::arreter() {
    if (etat_.annulation) etat_.annulation->arret.demande.store(true);
}

// Tests the pointer rather than calling designation(), so asking does not create the object.
bool OutilDetourage::designationActive() const { return designation_ != nullptr && designation_->active(); }

// The message is stamped with the current photo generation. One written at generation 4 reads as
// empty at generation 5, without anyone having to clear it when the photo changes.
void OutilDetourage::poserMessageDetourage(const QString& texte) {
    etat_.message = texte;
    etat_.generationMessage = session().photoGen();
}

QString OutilDetourage::messageDetourage() const {
    if (!session().photo() || etat_.generationMessage != session().photoGen()) return {};
    return etat_.message;
}

void OutilDetourage::poserInviteCouleurFond(std::function<QColor(const QColor&, QWidget*, const QString&)> invite) {
    etat_.demanderCouleur = std::move(invite);
}

// ---- Building

QWidget* OutilDetourage::construireSectionDetourage(QWidget* parent) {
    // The widgets are created first, then stored, then connected; the closing refresh gives them
    // their texts and visibility, so labels set here are only starting values.
    EtatDetourage& d = etat_;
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
    auto* annuler = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Annuler"), rangee);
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

    // All these pointers must be set before the first majEtatDetourage: it tests section and the
    // bar, but uses the row, the buttons and the label without checking them.
    d.section = section;
    d.rangee = rangee;
    d.bouton = bouton;
    d.annuler = annuler;
    d.installer = installer;
    d.info = info;
    connect(bouton, &QPushButton::clicked, this, [this] {
        // This button asks for the subject, so a background request left pending is dropped first;
        // otherwise the result would be placed inverted.
        liens_.selections->masquesIA().detourageInverse = false;
        actionDetourer();
    });
    connect(annuler, &QPushButton::clicked, this, &OutilDetourage::annulerDetourage);
    connect(installer, &QPushButton::clicked, this, &OutilDetourage::installerModeleDetourage);
    majEtatDetourage();
    return section;
}

QWidget* OutilDetourage::construireCarteFond() {
    EtatDetourage& d = etat_;
    // The caller puts the card into its section.
    auto* carte = new QWidget(liens_.vue);
    carte->setObjectName(QStringLiteral("fondContenu"));
    auto* l = new QVBoxLayout(carte);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    auto* mode = new QComboBox(carte);
    mode->setObjectName(QStringLiteral("fondMode"));
    // The item data, not the position in the list, is what the settings store, and the refresh
    // finds the entry again with findData. Entries can be reordered, but 1 and 2 also decide which
    // control is shown.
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
    // Ignores changes that come from the refresh itself, from having no photo, or from a combo box
    // without a current entry, which reports index -1.
    connect(mode, &QComboBox::currentIndexChanged, this, [this, mode](int i) {
        if (liens_.synchronisation() || !session().photo() || i < 0) return;
        session().params().detourage.fond = mode->itemData(i, Qt::UserRole).toInt();
        modifierFond(true);
    });
    // While the slider moves, the value is written and the edit announced, but nothing is
    // committed. The commit waits for editingFinished, so a drag does not fill the history with
    // its intermediate values.
    connect(flou, &SliderRow::valueChanged, this, [this](double v) {
        if (liens_.synchronisation() || !session().photo()) return;
        session().params().detourage.flou = v;
        liens_.edite();
        majEtatDetourage();
    });
    connect(flou, &SliderRow::editingFinished, this, [this] { modifierFond(true); });
    connect(couleur, &QPushButton::clicked, this, [this] {
        if (!session().photo()) return;
        const auto& c = session().params().detourage.couleur;
        // The stored colour is copied into a QColor before the prompt opens, so the reference into
        // the settings is not needed once it returns.
        const QColor depart = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
        const QString titre = tr("Couleur du fond");
        const EtatDetourage& e = etat_;
        const QColor choisie = e.demanderCouleur ? e.demanderCouleur(depart, liens_.vue, titre)
                                                 : QColorDialog::getColor(depart, liens_.vue, titre);
        // An invalid colour means the dialog was cancelled. The photo is tested a second time
        // because the dialog runs its own event loop, during which the photo may have been closed.
        if (!choisie.isValid() || !session().photo()) return;
        session().params().detourage.couleur = {choisie.redF(), choisie.greenF(), choisie.blueF()};
        modifierFond(true);
    });
    majEtatDetourage();
    return carte;
}

// Moves the section to the top of the card once both exist; with either missing it just refreshes.
// Changing a widget's parent hides it in Qt, and the refresh at the end makes the section visible
// again, as its parent is now "fondContenu".
void OutilDetourage::declarerCarteDetourage() {
    EtatDetourage& d = etat_;
    if (d.carte && d.section) {
        if (auto* l = qobject_cast<QVBoxLayout*>(d.carte->layout())) {
            d.section->setParent(d.carte);
            l->insertWidget(0, d.section);
        }
    }
    majEtatDetourage();
}

// Common end of the background edits. The synchronisation test keeps values set by a refresh from
// being taken for edits. The edit is announced before the commit, and the refresh comes last so
// that it shows the new settings.
void OutilDetourage::modifierFond(bool valider) {
    if (liens_.synchronisation() || !session().photo()) return;
    liens_.edite();
    if (valider) liens_.valide(tr("Fond"));
    majEtatDetourage();
}

// ---- State

void OutilDetourage::majEtatDetourage() {
    // Recomputes the section and the card from the stored state instead of patching them. Callers
    // therefore change the fields first and call this last; a call made too early shows the old
    // state.
    EtatDetourage& d = etat_;
    const bool photo = session().photo().has_value();
    const bool enCours = d.enVol;
    const bool installe = modeleDetourageInstalle();
    const bool installation = d.installateur != nullptr && d.installateur->enCours();
    const QString dernier = messageDetourage();
    const bool message = !dernier.isEmpty();
    const auto& fond = session().params().detourage;
    const bool sujet = photo && sujetDetoure(fond.sujet);
    // The stage is written by the task while this thread reads it, hence the atomic. It reads 0
    // before the first run and again once a result has been taken.
    const int etape = d.etape ? d.etape->load(std::memory_order_acquire) : 0;

    QString texte;
    // The order sets the priority: a run in progress hides the last message, which hides the
    // general hint, and the notice of a missing model comes last. At stage 2 the text is built
    // from "recherche du sujet"; at stage 10 the model flag is true and the stage text empty.
    if (enCours)
        texte = texteAttenteModele(etape == 10, texteEtapeDetourage(etape), tr("Détourage"), d.secondes);
    else if (message)
        texte = dernier;
    else if (installe || installation)
        texte = sujet ? tr("Sujet détouré. Inversez le calque pour agir sur le fond.")
                      : tr("Choisissez le sujet, puis le rendu du fond.");
    else
        texte = texteModeleDetourageAbsent();

    if (d.section) {
        QWidget* parent = d.section->parentWidget();
        // Inside the "maskCreation" parent the main button is hidden, and the section appears only
        // when there is a message, an installation or a run to show. Under another parent, or
        // none, it stays visible.
        const bool dehors = parent == nullptr || parent->objectName() != QLatin1String("maskCreation");
        d.section->setVisible(dehors || message || installation || enCours);
        d.rangee->setVisible(dehors || enCours);
        d.bouton->setVisible(dehors);
        d.bouton->setEnabled(!enCours && photo);
        d.bouton->setText(sujet ? tr("Redéfinir le masque du sujet") : tr("Créer un masque du sujet"));
        d.annuler->setVisible(enCours);
        d.installer->setVisible(!installe);
        d.installer->setEnabled(!installation);
        // The bar waits for the first tick, so a model that loads in under a second does not make
        // it flash.
        if (d.barre) d.barre->setVisible(enCours && etape == 10 && d.secondes > 0);
        // While an installation runs, the label is left alone, so a refresh does not overwrite
        // what is shown there in the meantime.
        if (!installation) {
            d.info->setText(texte);
            // The text is compared so that a message of another kind, such as a run's error, is
            // not treated as the missing-model notice.
            if (!enCours && !installe && texte == texteModeleDetourageAbsent())
                ServiceInstallation::instance()->habiller(ai::kModeleDetourageIsnet, d.info, d.installer,
                                                          [this] { majEtatDetourage(); });
            // Comes after the text has been set, because it replaces it when the model cannot be
            // installed.
            if (!enCours && !installe && ModelInstaller::retenirSiNonInstallable(ai::kModeleDetourageIsnet, d.installer))
                d.info->setText(ModelInstaller::texteNonInstallable());
        }
    }
    d.statut = texte;

    if (d.carte) {
        {
            // Two guards, because the combo's signals are blocked here while the slider's are not:
            // its handler tests the synchronisation flag instead. Without them, showing a photo's
            // settings would count as editing them.
            const QSignalBlocker bloque(d.mode);
            // The earlier value is put back afterwards rather than false, so a refresh that runs
            // inside another synchronisation does not end it too soon.
            const bool avant = liens_.synchronisation();
            liens_.poserSynchronisation(true);
            const int i = d.mode->findData(fond.fond);
            // findData returns -1 for a stored value the list does not have; the first entry,
            // "Original", is then shown and the setting itself is not changed.
            d.mode->setCurrentIndex(i < 0 ? 0 : i);
            d.flou->setValue(fond.flou);
            liens_.poserSynchronisation(avant);
        }
        // The background controls stay disabled until the photo holds a subject mask whose size is
        // consistent, since the background is laid around that subject.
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
    liens_.selections->majZonesCurseurs();
    // Must follow the general texts: during a designation it replaces the label and the button
    // text set above. The pointing hint is refreshed after it, once statut has its final value.
    majDesignationDetourage();
    liens_.majPointage();
}

// Writes the guidance for the current designation and does nothing outside one. The click limit is
// announced first, then a found zone, a search under way, the brush and the plain instructions. An
// error shows only when there is no zone.
void OutilDetourage::majDesignationDetourage() {
    if (!designationActive()) return;
    EtatDetourage& d = etat_;
    DesignationDetourage& g = *designation_;
    const ai::DesignationClics& des = g.designation();
    // A frame counts as a gesture even without clicks. Both conditions are needed for the "Sujet
    // désigné" text: a zone with no gesture behind it is not presented as designated.
    const bool gestes = !des.clics.empty() || des.cadrePose;
    const bool zone = gestes && g.zoneCourante();
    const QString nbsp = theme::kNbsp;
    QString texte;
    if (des.limiteAtteinte) {
        texte = tr("%1 clics au plus par sélection%2: un clic simple repart d'un nouveau sujet.")
                    .arg(ai::kClicsDesignationMax)
                    .arg(nbsp);
    } else if (zone || g.erreur().isEmpty()) {
        if (zone) {
            // With 3 included and 1 excluded clicks, %2 carries the count of 3 points, %3 the 1
            // and %4 the adjective agreed with 1. A frame is named ahead of them in its own
            // sentence.
            const int inclus = des.inclus(), exclus = des.exclus();
            const QString points = compteEtNom(inclus, tr("point"));
            const QString exclu = accorderAdjectif(exclus, tr("exclu"));
            texte = des.cadrePose ? tr("Sujet désigné%1: cadre, %2, %3 %4. «\u00a0" "Détourer\u00a0» affine ses bords.")
                                        .arg(nbsp, points, QString::number(exclus), exclu)
                                  : tr("Sujet désigné%1: %2, %3 %4. «\u00a0" "Détourer\u00a0» affine ses bords.")
                                        .arg(nbsp, points, QString::number(exclus), exclu);
        } else if (gestes) {
            // Gestures exist but no zone has come back from them yet.
            texte = tr("Recherche de la zone désignée…");
        } else if (g.pinceauArme()) {
            texte = tr("Peignez grossièrement l'objet sur la photo. Échap pour annuler.");
        } else {
            texte = tr("Cliquez le sujet sur la photo. Maj+clic ajoute, Alt+clic exclut, Maj+glisser trace un "
                       "cadre, Ctrl+Z défait le dernier geste. «\u00a0" "Détourer\u00a0» sans clic prend le sujet principal.");
        }
    } else {
        // Both values go into one arg() call, which replaces the markers in a single pass; a "%1"
        // inside the error text would not be expanded in turn.
        texte = tr("Désignation au clic indisponible%1: %2 «\u00a0" "Détourer\u00a0» prend le sujet principal.")
                    .arg(nbsp, g.erreur());
    }
    // The section may not be built yet, or its widgets may be gone, in which case the QPointer
    // reads null. statut is set either way.
    if (d.info) d.info->setText(texte);
    if (d.bouton) d.bouton->setText(tr("Détourer"));
    d.statut = texte;
    g.majPastilles();
    emit repeindre();
}

// Can be called without an active designation: the flag and the selections tool are reset first,
// then only the pointing hint is refreshed. launching a run passes through here, as does the
// designation's own way out.
void OutilDetourage::sortirDesignationDetourage() {
    liens_.selections->masquesIA().reperageEnCours = false;
    liens_.selections->sortirDesignationDetourage();
    if (!designationActive()) {
        liens_.majPointage();
        return;
    }
    designation_->quitter();
    // If the crop or the corrector is active, the cursor belongs to that mode and is left as it
    // is. Otherwise it returns to the open hand when zoomed in, or to the arrow.
    if (!liens_.autreModeActif()) liens_.vue->setCursor(liens_.zoomActif() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    majEtatDetourage();
}

// ---- A run

void OutilDetourage::lancerDetourage() {
    // Cuts out from the whole photo, expressed as an empty zone. The object request and the
    // painted object are forgotten first, or lancerDetourageZone would find them and have the
    // result named "Objet".
    liens_.selections->masquesIA().detourageObjet = false;
    if (designation_) designation_->oublierObjet();
    lancerDetourageZone(engine::ops::RasterMaskData{});
}

void OutilDetourage::lancerDetourageZone(const engine::ops::RasterMaskData& zoneDemandee) {
    EtatDetourage& d = etat_;
    EtatMasquesIA& e = liens_.selections->masquesIA();
    // One run at a time: a launch while another is in flight is ignored. A detached run no longer
    // counts as in flight, so a new one may start beside it.
    if (!session().photo() || d.enVol) return;
    const engine::ops::RasterMaskData zone = zoneDemandee;  // designation is left below
    // Read before the designation is left, so that leaving it cannot change the answer.
    if (designation_ && designation_->objetAuPinceau()) e.detourageObjet = true;
    if (designationActive()) sortirDesignationDetourage();
    // Recorded at launch and compared when the result arrives, so a mask computed for one photo is
    // not placed on another.
    d.generationLancement = session().photoGen();
    poserMessageDetourage(QString());
    // Holding the shared pointer keeps this render alive for the whole run, even if the scheduler
    // moves on to a newer one.
    const std::shared_ptr<ImageBuffer> base = rendus()->base();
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
    // New records for each run, never reused ones: a detached run still holds its own and so
    // cannot stop the new run or change its stage.
    d.annulation = std::make_shared<TacheDetourage::Annulation>();
    // Starts at 10, the model load, so the status has a text before the task reports a stage of
    // its own.
    d.etape = std::make_shared<std::atomic<int>>(10);
    d.minuteur->start();

    TacheDetourage t;
    // May still be null. The loaded model then comes back with the result and is kept for later
    // runs.
    t.detoureur = liens_.selections->modelesIA().detoureur;
    t.etape = d.etape;
    t.racineMagasin = racineMagasinDetourage();
    t.annulation = d.annulation;
    t.base = base;
    // The whole photo in its own frame, without finishing effects, earlier
    // masks or an earlier background.
    t.reglages = ai::vue::reglagesPourAnalyse(session().params());
    t.iso = session().photo()->iso;
    t.zone = zone;
    e.detourageEnCours = true;
    d.enVol = true;
    liens_.montrerEnCours(true);
    d.suite = std::make_shared<EtatDetourage::Suite>();
    // The callback holds its own run's suite, since d.suite may belong to a newer run by the time
    // it fires. The CancelToken is not used; stopping goes through the annulation record that
    // travels inside the task.
    d.tache->lancer([t = std::move(t)](const CancelToken&) { return executerDetourage(t); },
                    [this, suite = d.suite](const DetourageResult& r) {
                        if (suite->detachee) finDetourageDetache(r, suite->message);
                        else onDetouragePret(r);
                    });
    majEtatDetourage();
}

// Takes the result of a run that was not detached. The running state is cleared before anything
// else, because the refresh that ends each path reads it.
void OutilDetourage::onDetouragePret(const DetourageResult& r) {
    EtatDetourage& d = etat_;
    EtatMasquesIA& e = liens_.selections->masquesIA();
    d.enVol = false;
    e.detourageEnCours = false;
    liens_.montrerEnCours(false);
    d.minuteur->stop();
    if (d.etape) d.etape->store(0, std::memory_order_release);
    // annulerDetourage disables this button while it waits for the result, so it has to be usable
    // again for the next run.
    if (d.annuler) d.annuler->setEnabled(true);
    EtatModelesIA& modeles = liens_.selections->modelesIA();
    // Kept even when the run was cancelled, failed or belongs to another photo, since loading is
    // the costly part. A model already in place is not replaced.
    if (r.detoureur && !modeles.detoureur) modeles.detoureur = r.detoureur;
    // Launched at generation 7 and finished at 8, the result is dropped without a word: the
    // message is emptied instead of reporting on a photo no longer shown.
    if (session().photo() && session().photoGen() == d.generationLancement) {
        // The request is read again here because the user may cancel after the task has finished
        // but before its result is taken; a complete mask is then still refused.
        const bool arrete = d.annulation && d.annulation->arret.demande.load(std::memory_order_acquire);
        const bool vide = r.masque.width < 1 || r.masque.height < 1 || r.masque.weights.empty();
        if (arrete || r.annule || !r.erreur.isEmpty() || vide) {
            // Nothing placed: no request survives into a later run.
            e.detourageObjet = e.detourageInverse = e.detouragePersonne = false;
            if (designation_) designation_->oublierObjet();
            // A cancel outranks an error, so an error that comes along with a stopped run is not
            // shown as a failure.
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

// Two ways out. While the model loads, the run is detached and the view is free at once. Otherwise
// the run stays in flight until it has noticed the request, and onDetouragePret finishes the work.
void OutilDetourage::annulerDetourage() {
    EtatDetourage& d = etat_;
    if (!d.enVol || !d.annulation) return;
    d.annulation->arret.demande.store(true, std::memory_order_release);
    // Without this, the next tick would refresh the state and write the run's text over the cancel
    // message set below.
    d.minuteur->stop();
    if (d.annulation->chargement.load(std::memory_order_acquire)) {
        // The model cannot stop loading: the run finishes unseen.
        const QString message = tr("Le modèle finit de se charger, le masque ne sera pas posé");
        if (d.suite) {
            // From here on the callback goes to finDetourageDetache. The message is kept with the
            // run so that it can later tell whether its own text is still on display.
            d.suite->detachee = true;
            d.suite->message = message;
        }
        // Clearing this lets a new run start while the old one is still loading its model.
        d.enVol = false;
        if (d.annuler) d.annuler->setEnabled(true);
        EtatMasquesIA& e = liens_.selections->masquesIA();
        e.detourageObjet = e.detourageInverse = e.detouragePersonne = false;
        e.detourageEnCours = false;
        poserMessageDetourage(message);
        liens_.montrerEnCours(false);
        majEtatDetourage();
        return;
    }
    // Disabled so the request is not made twice. The label is written directly because a refresh
    // would still see a run in flight and show its progress text.
    if (d.annuler) d.annuler->setEnabled(false);
    if (d.info) d.info->setText(QCoreApplication::translate("vantorel::DevelopView", "Annulation en cours…"));
}

// End of a run the user has already let go: the mask is ignored, whatever it holds, and only the
// loaded model is kept, if none is there yet.
void OutilDetourage::finDetourageDetache(const std::optional<DetourageResult>& resultat,
                                         const QString& messageAuMoment) {
    EtatModelesIA& modeles = liens_.selections->modelesIA();
    if (resultat && resultat->detoureur && !modeles.detoureur) modeles.detoureur = resultat->detoureur;
    EtatDetourage& d = etat_;
    // The text is replaced only if the view still shows what this run left. A new run empties the
    // message at launch, and a change of photo changes the generation; in both cases the late
    // result stays silent.
    if (d.enVol || d.message != messageAuMoment || d.generationMessage != session().photoGen()) return;
    poserMessageDetourage(texteAbandonDetourage());
    majEtatDetourage();
}

}  // namespace vantorel

#include "moc_outil_detourage.cpp"
