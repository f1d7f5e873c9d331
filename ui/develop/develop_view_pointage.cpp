// Pointing mode of the masks page: arming a kind with its refusals, the
// pointing buttons, the click on the photo and the person menu; and the
// masks page's waiting row and pointing hint that tell what an AI mask is
// waiting for.

#include "ui/develop/develop_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>

#include <cstdio>

#include "ai/detoureur.h"
#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ai/modeles_prepares.h"
#include "ai/segmenteur_semantique.h"
#include "ai/vue/reglages_analyse.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/detourage/etat_detourage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/detourage/outil_detourage.h"

namespace vantorel {

namespace {

// Order matters: cocherPointageMasque() pairs entry i with the pointing kind whose value is i + 1,
// so kind 3 checks "maskArrierePlanBtn". A button added or moved here must follow the
// PointageMasque values, and the loop bound of 5 must follow the array size.
constexpr const char* kBoutonsPointage[5] = {"maskSujetBtn", "maskCielBtn", "maskArrierePlanBtn", "maskFaceBtn",
                                             "maskPaysageBtn"};

void ecrireDemo(const QString& ligne) {
    const QByteArray o = ligne.toLocal8Bit() + '\n';
    std::fwrite(o.constData(), 1, size_t(o.size()), stderr);
    std::fflush(stderr);
}

// Starts with a space so that it can be appended straight after a finished sentence of the hint.
QString echap() { return QLatin1Char(' ') + DevelopView::tr("Échap pour annuler."); }

}  // namespace

// The armed kind lives in masques_ as a plain int; this view keeps no copy, so the cast is the
// whole conversion.
DevelopView::PointageMasque DevelopView::pointageMasque() const {
    return PointageMasque(masques_->pointage());
}

// ---- Waiting row

void DevelopView::annulerAttenteMasque() {
    if (detourage_->etat().enVol) detourage_->annulerDetourage();
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    OutilSelectionsIA::Designation& d = selectionsIA_->designation();
    // Two cases count as a selection to stop: one still waiting, or a busy designation that is
    // past its encoding step. A designation that is only encoding, with nothing waiting on it, is
    // left to run.
    if (e.attenteSeg || (d.occupee && !d.encodage)) {
        // The stop flag is raised before disarming, while the designation still holds the run it
        // belongs to. It may be null when no run has been given one.
        if (d.arret) d.arret->store(true);
        desarmerSegDesignation();
        // The render message is shared, so it is cleared only if it still holds this text. The
        // comparison is made on the translated string: the wording here must stay identical to the
        // one that was set, or the message stays on screen.
        if (rendus_->messageRendu() == tr("Analyse de la photo pour la sélection automatique…"))
            rendus_->messageRendu().clear();
        announceCursorTool();
    }
    selectionsIA_->montrerMasqueEnCours(false);
    update();
}

// ---- Pointing hint

void DevelopView::majPointageMasque() {
    // The label is looked up by object name on each call, so a page without it simply gets no
    // hint. The text is rebuilt from the current state each time; an empty text hides the label.
    auto* info = findChild<QLabel*>(QStringLiteral("maskPointageInfo"));
    if (info == nullptr) return;
    const EtatMasquesIA& e = selectionsIA_->masquesIA();
    const int genre = masques_->pointage();
    QString texte;
    switch (genre) {
    case PointageSujet: texte = tr("Cliquez sur le sujet dans la photo.") + echap(); break;
    case PointageCiel: texte = tr("Cliquez sur le ciel dans la photo.") + echap(); break;
    case PointageArrierePlan:
        texte = tr("Cliquez sur le sujet dans la photo%1: tout le reste sera masqué.").arg(theme::kNbsp) + echap();
        break;
    case PointagePersonne: texte = tr("Cliquez sur une personne dans la photo.") + echap(); break;
    case PointageElementPaysage: texte = tr("Cliquez sur le ciel ou la végétation dans la photo.") + echap(); break;
    default: break;
    }
    // Same presence test as in armerPointageMasque(), with the same argument. Keep the two in
    // step, otherwise pointing could be refused for want of the model while the hint shows no
    // install button.
    const bool installe = ai::ModelStore(racineMagasinDetourage()).present(15);
    // With no kind armed, the hint serves a pointing that waited for its model. The first matching
    // state wins: installation, then locating the clicked or painted element, then the armed
    // brush, and last the cutout's own status.
    if (genre == PointageAucun && e.attentePointageModele) {
        // A cutout message counts only if it was produced for the photo now open, which the
        // generation number tells; one left over from the previous photo is ignored.
        const EtatDetourage& d = detourage_->etat();
        const bool messageDeLaPhoto =
            !d.message.isEmpty() && session_.photo() && d.generationMessage == session_.photoGen();
        if (e.installationDetourage)
            texte = tr("Installation du modèle de détourage en cours… Le masque se crée ensuite d'un clic.");
        else if (e.reperageEnCours)
            texte = e.detourageObjet ? tr("Repérage de l'objet peint…") : tr("Repérage de l'élément cliqué…");
        else if (detourage_->designationActive() && detourage_->designationSiCreee()->pinceauArme())
            texte = tr("Peignez grossièrement l'objet sur la photo.") + echap();
        else if (!installe || e.detourageEnCours || messageDeLaPhoto)
            texte = d.statut;
    }
    info->setText(texte);
    info->setVisible(!texte.isEmpty());
    if (auto* installer = findChild<QPushButton*>(QStringLiteral("maskPointageInstaller"))) {
        // The button shows only while a refused pointing waits for the model and no installation
        // is running, so that a second one can't be started from here.
        installer->setVisible(genre == PointageAucun && e.attentePointageModele && !installe &&
                              !e.installationDetourage);
        if (!installe && !e.installationDetourage)
            ModelInstaller::retenirSiNonInstallable(ai::kModeleDetourageIsnet, installer);
    }
}

// ---- Pointing mode

void DevelopView::cocherPointageMasque() {
    // Brings the buttons back in line with the kind really armed. A checkable Qt button toggles
    // itself when clicked, so a click that ended in a refusal has to be undone here. Non-checkable
    // buttons are kept unchecked.
    const int genre = masques_->pointage();
    for (int i = 0; i < 5; ++i) {
        auto* b = findChild<QAbstractButton*>(QLatin1String(kBoutonsPointage[i]));
        if (b == nullptr) continue;
        b->setChecked(b->isCheckable() && genre == i + 1);
    }
}

// Shows the reason in the hint label instead of arming. It doesn't disarm anything itself:
// armerPointageMasque() has already cancelled the previous kind, so the buttons come out
// unchecked. The reason stays until the next majPointageMasque() rewrites the label.
void DevelopView::refuserPointage(const QString& texte) {
    terminerConstruction();
    cocherPointageMasque();
    if (auto* ligne = findChild<QWidget*>(QStringLiteral("maskEnCours"))) ligne->hide();
    if (auto* info = findChild<QLabel*>(QStringLiteral("maskPointageInfo"))) {
        info->setText(texte);
        info->show();
    }
}

// Works as a toggle: asking for the kind already armed only disarms it. For another kind, the old
// one is cancelled first, then the refusals are checked, and the new kind is armed only once they
// have all passed.
void DevelopView::armerPointageMasque(PointageMasque genre) {
    terminerConstruction();
    // Read before annulerPointageMasque(), which disarms; read after it, the toggle test below
    // could no longer recognise a second request for the same kind.
    const int avant = masques_->pointage();
    annulerPointageMasque();
    if (genre == avant) return;
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    // Forgets an earlier wait for the model, so that the hint doesn't offer the installation again
    // for a kind that doesn't need it. It is set again below if this kind does.
    e.attentePointageModele = false;
    // The two information lines are left alone while a selection of their own sort is running,
    // since they may be reporting on it.
    if (!elementsPaysage().selectionSemantiqueEnCours()) {
        if (auto* info = findChild<QWidget*>(QStringLiteral("maskPaysageInfo"))) info->hide();
    }
    if (!selectionsIA_->masqueVisageEnCours()) {
        if (auto* info = findChild<QWidget*>(QStringLiteral("maskFaceInfo"))) info->hide();
    }
    // Subject, background and person go through the cutout, sky and landscape element through the
    // semantic selection. Each family has its own busy flag and its own model, so one being busy
    // doesn't block the other.
    const bool detourage = genre == PointageSujet || genre == PointageArrierePlan || genre == PointagePersonne;
    const bool paysage = genre == PointageCiel || genre == PointageElementPaysage;
    if (!session_.photo()) return refuserPointage(tr("Ouvrez d'abord une photo."));
    // The analysis needs an image to work on: a photo that is open but not yet rendered is refused
    // as well.
    if (rendus_->image().isNull() || !rendus_->base())
        return refuserPointage(tr("Attendez le premier rendu de la photo, puis choisissez le masque."));
    if (detourage && e.detourageEnCours) return refuserPointage(tr("Un détourage est déjà en cours, attendez sa fin."));
    if (paysage && e.analysePaysageEnCours)
        return refuserPointage(tr("Une analyse du paysage est déjà en cours, attendez sa fin."));
    if (detourage && !ai::ModelStore(racineMagasinDetourage()).present(15)) {
        // Pointing waits for the model: the hint offers its installation.
        e.attentePointageModele = true;
        // An empty message wipes what the last cutout said, which the hint would otherwise show as
        // its status.
        detourage_->poserMessageDetourage(QString());
        cocherPointageMasque();
        majPointageMasque();
        return;
    }
    if (paysage && !ai::ModelStore(racineMagasinPaysage()).present(11)) {
        cocherPointageMasque();
        elementsPaysage().ouvrirMenuPaysage();  // which offers the installation
        return;
    }
    // From here on the kind is accepted. The hand, the pipettes, the designations and a gradient
    // being drawn are released before arming, because they would compete for the same click on the
    // photo.
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    desarmerToutesPipettes();
    if (selectionsIA_->designationArmee()) desarmerSegDesignation();
    if (detourage_->designationActive()) detourage_->sortirDesignationDetourage();
    masques_->annulerTirageDegrade(false);
    masques_->armerPointage(genre);
    cocherPointageMasque();
    setCursor(Qt::CrossCursor);
    // Key presses go to the widget that has the focus, and the button just clicked may hold it;
    // the hint promises that Escape cancels.
    setFocus(Qt::OtherFocusReason);
    majPointageMasque();
    update();
}

// Takes p in view coordinates and turns it into q, in the frame of the masks, for the hit test and
// the fractions. detourerAuPoint() and the person menu still receive p.
void DevelopView::pointerMasque(const QPointF& p) {
    const QRect r = masques_->maskTargetRect();
    const QPointF q = masques_->versRepereMasques(p);
    // Returning before the cancel below keeps the kind armed, so a click beside the photo can be
    // tried again. The empty test also protects the divisions by width and height further down.
    if (r.isEmpty() || !r.contains(q.toPoint())) return;
    // Must be read before annulerPointageMasque(), or the switch would find no kind.
    const int genre = masques_->pointage();
    annulerPointageMasque();  // one click per arming
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    switch (genre) {
    case PointageSujet:
    case PointageArrierePlan:
        // Background is the subject cutout turned inside out: same click, same call, only this
        // flag differs. Both flags are written on each click so that nothing remains from an
        // earlier choice.
        e.detourageInverse = genre == PointageArrierePlan;
        e.detouragePersonne = false;
        detourage_->detourerAuPoint(p);
        break;
    case PointageCiel:
        // The sky is selected as a whole, without a point: the click only had to land in the
        // photo.
        elementsPaysage().lancerSelectionSemantique(ai::ClasseSemantique::Ciel, false, 0, 0);
        break;
    case PointagePersonne: {
        QMenu* menu = selectionsIA_->construireMenuPersonne(p);
        // popup() returns at once and the menu outlives this call, so it must delete itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(p.toPoint()));
        break;
    }
    case PointageElementPaysage:
        // The click is passed as fractions of the target: with left 100 and width 800, x = 300
        // gives 0.25. The clamp is needed because the hit test used the rounded point: x = 99.6
        // rounds to 100 and is accepted, yet gives -0.0005, brought back to 0.
        elementsPaysage().lancerSelectionSemantique(ai::ClasseSemantique::Ciel, true,
                                  std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0),
                                  std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0));
        break;
    default: break;
    }
    update();
}

// ---- Demonstration hook of the waiting row and the hint

void DevelopView::preuveAttenteMasque(const QString& scenario) {
    // It clicks cancel buttons: only in the runs where the window's proof
    // hooks may act.
    if (!crochetsEcritureAutorises() || !session_.photo()) return;
    const QString prefixe = QStringLiteral("ARL_DEVELOP_ATTENTE_DEMO ") + scenario;
    selectToolUi(QStringLiteral("masks"));
    // Tested before the general "-annule" suffix below, which this name also ends with.
    if (scenario == QLatin1String("construction-annule")) {
        detourage_->preuveConstructionAnnulee();
        return;
    }
    if (scenario.startsWith(QLatin1String("pointe-"))) {
        // Drops the 7 characters of "pointe-": "pointe-ciel" leaves "ciel". An unknown word falls
        // back to the subject.
        const QString mot = scenario.mid(7);
        const PointageMasque genre = mot == QLatin1String("personnes") ? PointagePersonne
                                     : mot == QLatin1String("paysage") ? PointageElementPaysage
                                     : mot == QLatin1String("ciel")    ? PointageCiel
                                     : mot == QLatin1String("fond")    ? PointageArrierePlan
                                                                       : PointageSujet;
        armerPointageMasque(genre);
        auto* info = findChild<QLabel*>(QStringLiteral("maskPointageInfo"));
        // The text is read before cancelling. It may be a refusal rather than an instruction,
        // since arming goes through the same checks as a real click.
        ecrireDemo(prefixe + QStringLiteral(" : consigne=« %1 »").arg(info != nullptr ? info->text() : QString()));
        annulerPointageMasque();
        return;
    }
    const bool annule = scenario.endsWith(QLatin1String("-annule"));
    // The suffix has 7 characters too: "fond-annule" has 11, and left(4) keeps "fond".
    const QString nom = annule ? scenario.left(scenario.size() - 7) : scenario;
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    if (nom == QLatin1String("seg")) {
        selectionsIA_->montrerAttenteSeg(true);
    } else {
        // The flags describe a cutout that isn't running. They are set just for the call that
        // shows the row, then all cleared so that they can't alter the next real cutout.
        e.detourageInverse = nom == QLatin1String("fond");
        e.detouragePersonne = nom == QLatin1String("personne");
        e.detourageObjet = nom == QLatin1String("objet");
        selectionsIA_->montrerMasqueEnCours(true);
        e.detourageInverse = e.detouragePersonne = e.detourageObjet = false;
    }
    auto* ligne = findChild<QWidget*>(QStringLiteral("maskEnCours"));
    auto* libelle = findChild<QLabel*>(QStringLiteral("maskEnCoursNom"));
    auto* annuler = findChild<QPushButton*>(QStringLiteral("maskEnCoursAnnuler"));
    if (ligne != nullptr) {
        // Climbs to the nearest enclosing scroll area to bring the row into view. The zero-delay
        // timer lets the layout settle first; it is bound to the area and the row is held by a
        // QPointer, so either may be destroyed meanwhile.
        for (QWidget* w = ligne->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* zone = qobject_cast<QScrollArea*>(w)) {
                if (zone->widget() != nullptr) zone->widget()->adjustSize();
                QTimer::singleShot(0, zone, [zone, l = QPointer<QWidget>(ligne)] {
                    if (l) zone->ensureWidgetVisible(l, 0, 80);
                });
                break;
            }
        }
    }
    // Evaluated again at each call, before and after the cancel click. isVisibleTo() ignores
    // whether the window itself is shown, so the answer also holds for a window that isn't on
    // screen.
    const auto etat = [ligne] {
        return ligne != nullptr && ligne->isVisibleTo(ligne->window()) ? QStringLiteral("visible")
                                                                        : QStringLiteral("cachee");
    };
    ecrireDemo(prefixe + QStringLiteral(" : ligne=%1, libelle=« %2 », annuler=%3")
                             .arg(etat(), libelle != nullptr ? libelle->text() : QString(),
                                  annuler != nullptr && annuler->isVisibleTo(annuler->window()) && annuler->isEnabled()
                                      ? QStringLiteral("visible")
                                      : QStringLiteral("absent")));
    if (annule && annuler != nullptr) {
        // Taken before the click, so that the line printed afterwards shows whether cancelling
        // changed the number of masks.
        const int avant = int(session_.params().masks.size());
        annuler->click();
        ecrireDemo(prefixe + QStringLiteral(" apres Annuler : ligne=%1, masques %2 -> %3")
                                 .arg(etat())
                                 .arg(avant)
                                 .arg(int(session_.params().masks.size())));
    }
}

// Gives the AI selection tool its access to the rest of the view through callbacks. They capture
// this and read the state when called, not when linked, so the view and its tools must live as
// long as the tool can call them.
void DevelopView::relierSelectionsIA() {
    OutilSelectionsIA::Liens l;
    l.racine = this;
    l.fondu = &calques_->fonduZone();
    l.synchronisation = [this] { return synchronisationControles_; };
    l.recadrageActif = [this] { return recadrage_->actif(); };
    // Returns null both when no map is expected and when the loaded one isn't valid, so the caller
    // has a single case to test.
    l.carteProfondeur = [this]() -> std::shared_ptr<const engine::ops::CarteFlou> {
        const QString chemin = profondeur().cheminCarteFlouAttendu();
        if (chemin.isEmpty()) return nullptr;
        std::shared_ptr<const engine::ops::CarteFlou> carte = profondeur().chargerCarteProfondeurUi(chemin.toUtf8().toStdString());
        return engine::ops::carteFlouValide(carte.get()) ? carte : nullptr;
    };
    l.chargerCarte = [this](const std::string& chemin) { return profondeur().chargerCarteProfondeurUi(chemin); };
    l.poserCarte = [this](std::string* chemin, std::string* empreinte) {
        return profondeur().poserCarteProfondeur(chemin, empreinte);
    };
    l.curseursPaysage = [this] { return paysage().scene().curseurs; };
    l.affiche = [this] { return masques_->afficheMasques(); };
    l.cibleMasques = [this] { return masques_->maskTargetRect(); };
    l.versRepereMasques = [this](const QPointF& p) { return masques_->versRepereMasques(p); };
    // The edit is announced before the commit, and the creative depth state is refreshed last,
    // from the committed settings.
    l.valider = [this](const QString& libelle) {
        onParamsEdited();
        onParamsCommitted(libelle);
        profondeurCreative().majEtatProfondeurCreative();
    };
    // The member is tested directly because the depth tool may not exist yet; a mere question
    // about held models then answers no.
    l.modelesTenusAilleurs = [this] { return profondeur_ != nullptr && profondeur_->estimateur != nullptr; };
    // Drops the models held by the cutout designation and by the depth tool, skipping whichever of
    // the two doesn't exist.
    l.libererModelesAilleurs = [this] {
        if (detourage_->designationSiCreee() != nullptr) detourage_->designationSiCreee()->poserSegmenteur(nullptr);
        if (profondeur_ != nullptr) profondeur_->estimateur.reset();
    };
    l.terminerConstruction = [this] { terminerConstruction(); };
    // Leaves every mode that could hold the mouse, crop and healing included, unlike libererOutils
    // in relierDetourage().
    l.quitterModes = [this] {
        quitterModeMain();
        desarmerToutesPipettes();
        leaveCropMode(true);
        if (correcteur_->actif()) leaveHealMode();
        masques_->annulerTirageDegrade(false);
        annulerPointageMasque();
    };
    l.annoncerCurseur = [this] { announceCursorTool(); };
    l.cadreMasques = [this] {
        QRect r;
        // Called for its second argument, which receives the rectangle; the returned transform
        // isn't needed here.
        masques_->repereMasquesVersEcran(masques_->afficheMasques(), &r);
        return r;
    };
    l.poserMasqueSelection = [this](int index, const engine::ops::RasterMaskData& raster) {
        return poserMasqueSelection(index, raster);
    };
    l.ajouterMasque = [this](const QString& nom, const engine::ops::RasterMaskData& raster, bool inverse) {
        return masques_->ajouterMasqueRaster(nom, raster, inverse);
    };
    l.detourerAuPoint = [this](const QPointF& p) { detourage_->detourerAuPoint(p); };
    selectionsIA_->poserLiens(std::move(l));
    connect(selectionsIA_, &OutilSelectionsIA::repeindre, this, qOverload<>(&QWidget::update));
    connect(selectionsIA_, &OutilSelectionsIA::zoneExpiree, this, [this] { selectionsIA_->retirerZone(false); });
    // If the cutout designation was working from a zone, it has to be refreshed whether or not the
    // removed zone was shown. Otherwise a repaint is enough, and only if something was visible.
    // designationActive() comes first because the designation may not have been created.
    connect(selectionsIA_, &OutilSelectionsIA::zoneRetiree, this, [this](bool montree) {
        if (detourage_->designationActive() && detourage_->designationSiCreee()->zoneCourante())
            detourage_->majDesignationDetourage();
        else if (montree)
            update();
    });
}

void DevelopView::peindreZonesIA(QPainter& p, const QRect& cible) {
    // Neither overlay is drawn on the "before" view or during cropping. The depth view is painted
    // first, so the selected zone stays on top of it.
    if (montreAvant() || recadrage_->actif()) return;
    if (profondeur_ != nullptr) profondeur_->peindreVueProfondeur(p, cible);
    selectionsIA_->peindreZone(p, cible);
}

engine::DevelopParams DevelopView::reglagesPourAnalyse(const engine::DevelopParams& reglages) {
    return ai::vue::reglagesPourAnalyse(reglages);
}

void DevelopView::relierDetourage() {
    OutilDetourage::Liens l;
    l.vue = this;
    l.selections = selectionsIA_;
    l.synchronisation = [this] { return synchronisationControles_; };
    // The cutout tool can also write this flag, which the selection tool reads through its own
    // link: both see one shared value held by the view.
    l.poserSynchronisation = [this](bool actif) { synchronisationControles_ = actif; };
    l.edite = [this] { onParamsEdited(); };
    l.valide = [this](const QString& libelle) { onParamsCommitted(libelle); };
    l.montrerEnCours = [this](bool montrer) { selectionsIA_->montrerMasqueEnCours(montrer); };
    l.majPointage = [this] { majPointageMasque(); };
    l.ajouterMasque = [this](const QString& nom, const engine::ops::RasterMaskData& raster, bool inverse) {
        return masques_->ajouterMasqueRaster(nom, raster, inverse);
    };
    l.normaliser = [this](const QPointF& p) { return pointNormaliseFlou(p); };
    l.depuisRepereMasques = [this](const QPointF& p) { return masques_->depuisRepereMasques(p); };
    l.cible = [this] { return masques_->maskTargetRect(); };
    l.affiche = [this] { return masques_->afficheMasques(); };
    // Crop and healing are reported as active modes here, while libererOutils below only puts away
    // the hand, the pipettes and the armed designation.
    l.autreModeActif = [this] { return recadrage_->actif() || correcteur_->actif(); };
    l.zoomActif = [this] { return zoomActive(); };
    l.avantPinceau = [this] {
        annulerPointageMasque();
        masques_->annulerTirageDegrade(false);
    };
    l.libererOutils = [this] {
        quitterModeMain();
        desarmerToutesPipettes();
        if (selectionsIA_->designationArmee()) desarmerSegDesignation();
    };
    detourage_->poserLiens(std::move(l));
    connect(detourage_, &OutilDetourage::repeindre, this, qOverload<>(&QWidget::update));
}

void DevelopView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, for instance when the window is minimised
    // and restored. The tool is told only when the application itself shows the view; hideEvent()
    // mirrors this.
    if (!e->spontaneous()) selectionsIA_->vueMontree();
}

void DevelopView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous()) selectionsIA_->vueCachee();
}

void DevelopView::desarmerSegDesignation() { selectionsIA_->desarmerSegDesignation(); }

// Replaces the raster of mask index, or appends a new raster mask if index is out of range or
// names another type. With 3 masks, -1 appends and returns 3; 1 returns 1 if that mask is a
// raster. Callers must keep the returned index to update the same mask next time.
int DevelopView::poserMasqueSelection(int index, const engine::ops::RasterMaskData& raster) {
    auto& masks = session_.params().masks;
    if (index >= 0 && index < int(masks.size()) && masks[size_t(index)].type == LocalMask::Type::Raster) {
        // Only the raster changes, so the adjustments already made on this mask are kept.
        masks[size_t(index)].raster = raster;
        masques_->selectionner(index);
    } else {
        LocalMask m;
        m.type = LocalMask::Type::Raster;
        m.raster = raster;
        masks.push_back(std::move(m));
        index = int(masks.size()) - 1;
        masques_->selectionner(index);
        // A new mask also opens the masks mode, and healing is switched off so that both aren't
        // active together.
        masques_->poserModeActif(true);
        correcteur_->poserActif(false);
        masques_->deplierMasque(index);
    }
    // The list is rebuilt before the controls are synchronised, since they follow the selected
    // mask. The commit comes after the change, so that it records the new raster.
    masques_->reloadMaskList();
    masques_->syncMaskControls();
    scheduleRender();
    masques_->commitMasque(tr("Sélection automatique"));
    masques_->pulseMaskField();
    return index;
}

}  // namespace vantorel
