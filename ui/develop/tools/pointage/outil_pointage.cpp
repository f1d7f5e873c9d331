// Pointing mode of the masks page: arming a kind with its refusals, the
// pointing buttons, the click on the photo and the person menu; and the
// waiting row's cancel and the pointing hint that tell what an AI mask is
// waiting for.

#include "ui/develop/tools/pointage/outil_pointage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ai/modeles_prepares.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/detourage/etat_detourage.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

constexpr const char* kBoutonsPointage[5] = {"maskSujetBtn", "maskCielBtn", "maskArrierePlanBtn", "maskFaceBtn",
                                             "maskPaysageBtn"};

// The texts, in the develop view's translation context.
QString textePointage(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

QString echap() { return QLatin1Char(' ') + textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Échap pour annuler.")); }

void ecrireDemo(const QString& ligne) {
    const QByteArray o = ligne.toLocal8Bit() + '\n';
    std::fwrite(o.constData(), 1, size_t(o.size()), stderr);
    std::fflush(stderr);
}

template <typename F>
void appelerLien(const F& f) {
    if (f) f();
}

}  // namespace

OutilPointage::OutilPointage(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

OutilPointage::~OutilPointage() = default;

void OutilPointage::relier(const HoteOutils& hote) {
    QWidget* vue = hote.vue;
    Liens l;
    l.vue = vue;
    l.masques = &hote.masques();
    l.selections = &hote.selections();
    l.detourage = &hote.detourage();
    l.terminerConstruction = hote.terminerConstruction;
    l.selectionSemantiqueEnCours = [elements = hote.elementsPaysage] { return elements().selectionSemantiqueEnCours(); };
    l.ouvrirMenuPaysage = [elements = hote.elementsPaysage] { elements().ouvrirMenuPaysage(); };
    l.lancerSelectionSemantique = [elements = hote.elementsPaysage](ai::ClasseSemantique classe, bool auPoint, double u,
                                                                    double v) {
        elements().lancerSelectionSemantique(classe, auPoint, u, v);
    };
    l.curseurRepos = hote.curseurRepos;
    l.desarmerPipettes = [curseurs = hote.curseurs] { curseurs().desarmerPipettes(); };
    l.cibleMasques = [masques = hote.masques] { return masques().maskTargetRect(); };
    l.versRepereMasques = [masques = hote.masques](const QPointF& p) { return masques().versRepereMasques(p); };
    l.choisirPage = [rail = hote.rail](const QString& id) { rail().montrer(id); };
    l.annoncerCurseur = [curseurs = hote.curseurs] { curseurs().annoncer(); };
    poserLiens(std::move(l));
    if (vue != nullptr) connect(this, &OutilPointage::repeindre, vue, qOverload<>(&QWidget::update));
}

void OutilPointage::poserLiens(Liens liens) {
    if (liens_.masques != nullptr) disconnect(liens_.masques, nullptr, this, nullptr);
    liens_ = std::move(liens);
    if (liens_.masques == nullptr) return;
    connect(liens_.masques, &OutilMasques::pointageChange, this, [this] {
        cocherBoutons();
        majConsigne();
    });
}

template <typename T>
T* OutilPointage::enfant(const char* nom) const {
    return liens_.vue != nullptr ? liens_.vue->findChild<T*>(QLatin1String(nom)) : nullptr;
}

OutilPointage::Genre OutilPointage::genre() const {
    return liens_.masques != nullptr ? Genre(liens_.masques->pointage()) : Aucun;
}

bool OutilPointage::appuyerToile(const GesteToile& g) {
    if (g.bouton != Qt::LeftButton || genre() == Aucun) return false;
    pointer(g.position);
    return true;
}

// ---- Waiting row

void OutilPointage::annulerAttente() {
    OutilDetourage* detourage = liens_.detourage;
    OutilSelectionsIA* selections = liens_.selections;
    if (detourage == nullptr || selections == nullptr) return;
    if (detourage->etat().enVol) detourage->annulerDetourage();
    EtatMasquesIA& e = selections->masquesIA();
    OutilSelectionsIA::Designation& d = selections->designation();
    if (e.attenteSeg || (d.occupee && !d.encodage)) {
        if (d.arret) d.arret->store(true);
        selections->desarmerSegDesignation();
        if (rendus() != nullptr &&
            rendus()->messageRendu() ==
                textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Analyse de la photo pour la sélection automatique…")))
            rendus()->messageRendu().clear();
        appelerLien(liens_.annoncerCurseur);
    }
    selections->montrerMasqueEnCours(false);
    emit repeindre();
}

// ---- Pointing hint

void OutilPointage::majConsigne() {
    auto* info = enfant<QLabel>("maskPointageInfo");
    if (info == nullptr || liens_.selections == nullptr || liens_.detourage == nullptr) return;
    const EtatMasquesIA& e = liens_.selections->masquesIA();
    const Genre g = genre();
    QString t;
    switch (g) {
    case Sujet: t = textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cliquez sur le sujet dans la photo.")) + echap(); break;
    case Ciel: t = textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cliquez sur le ciel dans la photo.")) + echap(); break;
    case ArrierePlan:
        t = textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                    "Cliquez sur le sujet dans la photo%1: tout le reste sera masqué."))
                .arg(theme::kNbsp) +
            echap();
        break;
    case Personne:
        t = textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cliquez sur une personne dans la photo.")) + echap();
        break;
    case ElementPaysage:
        t = textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cliquez sur le ciel ou la végétation dans la photo.")) +
            echap();
        break;
    default: break;
    }
    const bool installe = ai::ModelStore(racineMagasinDetourage()).present(15);
    if (g == Aucun && e.attentePointageModele) {
        const OutilDetourage& detourage = *liens_.detourage;
        const EtatDetourage& d = detourage.etat();
        const bool messageDeLaPhoto =
            !d.message.isEmpty() && session().photo() && d.generationMessage == session().photoGen();
        if (e.installationDetourage)
            t = textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                        "Installation du modèle de détourage en cours… Le masque se crée ensuite d'un clic."));
        else if (e.reperageEnCours)
            t = e.detourageObjet ? textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Repérage de l'objet peint…"))
                                 : textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Repérage de l'élément cliqué…"));
        else if (detourage.designationActive() && detourage.designationSiCreee()->pinceauArme())
            t = textePointage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Peignez grossièrement l'objet sur la photo.")) + echap();
        else if (!installe || e.detourageEnCours || messageDeLaPhoto)
            t = d.statut;
    }
    info->setText(t);
    info->setVisible(!t.isEmpty());
    if (auto* installer = enfant<QPushButton>("maskPointageInstaller")) {
        installer->setVisible(g == Aucun && e.attentePointageModele && !installe && !e.installationDetourage);
        if (!installe && !e.installationDetourage)
            ModelInstaller::retenirSiNonInstallable(ai::kModeleDetourageIsnet, installer);
    }
}

// ---- Pointing mode

void OutilPointage::cocherBoutons() {
    const int g = genre();
    for (int i = 0; i < 5; ++i) {
        auto* b = enfant<QAbstractButton>(kBoutonsPointage[i]);
        if (b == nullptr) continue;
        b->setChecked(b->isCheckable() && g == i + 1);
    }
}

void OutilPointage::refuser(const QString& t) {
    appelerLien(liens_.terminerConstruction);
    cocherBoutons();
    if (auto* ligne = enfant<QWidget>("maskEnCours")) ligne->hide();
    if (auto* info = enfant<QLabel>("maskPointageInfo")) {
        info->setText(t);
        info->show();
    }
}

void OutilPointage::armer(Genre g) {
    appelerLien(liens_.terminerConstruction);
    if (liens_.masques == nullptr || liens_.selections == nullptr || liens_.detourage == nullptr) return;
    OutilMasques& masques = *liens_.masques;
    OutilSelectionsIA& selections = *liens_.selections;
    const Genre avant = genre();
    masques.annulerPointage();
    if (g == avant) return;
    EtatMasquesIA& e = selections.masquesIA();
    e.attentePointageModele = false;
    if (!(liens_.selectionSemantiqueEnCours && liens_.selectionSemantiqueEnCours())) {
        if (auto* info = enfant<QWidget>("maskPaysageInfo")) info->hide();
    }
    if (!selections.masqueVisageEnCours()) {
        if (auto* info = enfant<QWidget>("maskFaceInfo")) info->hide();
    }
    const bool detourage = g == Sujet || g == ArrierePlan || g == Personne;
    const bool paysage = g == Ciel || g == ElementPaysage;
    const auto refus = [](const char* source) { return textePointage(source); };
    if (!session().photo()) return refuser(refus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ouvrez d'abord une photo.")));
    if (rendus() == nullptr || rendus()->image().isNull() || !rendus()->base())
        return refuser(refus(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                               "Attendez le premier rendu de la photo, puis choisissez le masque.")));
    if (detourage && e.detourageEnCours)
        return refuser(refus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Un détourage est déjà en cours, attendez sa fin.")));
    if (paysage && e.analysePaysageEnCours)
        return refuser(refus(
            QT_TRANSLATE_NOOP("vantorel::DevelopView", "Une analyse du paysage est déjà en cours, attendez sa fin.")));
    if (detourage && !ai::ModelStore(racineMagasinDetourage()).present(15)) {
        // Pointing waits for the model: the hint offers its installation.
        e.attentePointageModele = true;
        liens_.detourage->poserMessageDetourage(QString());
        cocherBoutons();
        majConsigne();
        return;
    }
    if (paysage && !ai::ModelStore(racineMagasinPaysage()).present(11)) {
        cocherBoutons();
        appelerLien(liens_.ouvrirMenuPaysage);  // which offers the installation
        return;
    }
    if (toile() != nullptr && toile()->outilMain()) {
        toile()->poserOutilMain(false);
        appelerLien(liens_.curseurRepos);
    }
    appelerLien(liens_.desarmerPipettes);
    if (selections.designationArmee()) selections.desarmerSegDesignation();
    if (liens_.detourage->designationActive()) liens_.detourage->sortirDesignationDetourage();
    masques.annulerTirageDegrade(false);
    masques.armerPointage(g);
    cocherBoutons();
    if (liens_.vue != nullptr) {
        liens_.vue->setCursor(Qt::CrossCursor);
        liens_.vue->setFocus(Qt::OtherFocusReason);
    }
    majConsigne();
    emit repeindre();
}

void OutilPointage::pointer(const QPointF& p) {
    if (liens_.masques == nullptr || liens_.selections == nullptr || liens_.detourage == nullptr) return;
    const QRect r = liens_.cibleMasques ? liens_.cibleMasques() : QRect();
    const QPointF q = liens_.versRepereMasques ? liens_.versRepereMasques(p) : p;
    if (r.isEmpty() || !r.contains(q.toPoint())) return;
    const Genre g = genre();
    liens_.masques->annulerPointage();  // one click per arming
    EtatMasquesIA& e = liens_.selections->masquesIA();
    const auto lancer = [&](bool auPoint, double u, double v) {
        if (liens_.lancerSelectionSemantique) liens_.lancerSelectionSemantique(ai::ClasseSemantique::Ciel, auPoint, u, v);
    };
    switch (g) {
    case Sujet:
    case ArrierePlan:
        e.detourageInverse = g == ArrierePlan;
        e.detouragePersonne = false;
        liens_.detourage->detourerAuPoint(p);
        break;
    case Ciel: lancer(false, 0, 0); break;
    case Personne: {
        QMenu* menu = liens_.selections->construireMenuPersonne(p);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(liens_.vue != nullptr ? liens_.vue->mapToGlobal(p.toPoint()) : p.toPoint());
        break;
    }
    case ElementPaysage:
        lancer(true, std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0),
               std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0));
        break;
    default: break;
    }
    emit repeindre();
}

// ---- Demonstration hook of the waiting row and the hint

void OutilPointage::preuveAttente(const QString& scenario) {
    // It clicks cancel buttons: only in the runs where the window's proof
    // hooks may act.
    if (!crochetsEcritureAutorises() || !session().photo() || liens_.selections == nullptr ||
        liens_.detourage == nullptr)
        return;
    const QString prefixe = QStringLiteral("ARL_DEVELOP_ATTENTE_DEMO ") + scenario;
    if (liens_.choisirPage) liens_.choisirPage(QStringLiteral("masks"));
    if (scenario == QLatin1String("construction-annule")) {
        liens_.detourage->preuveConstructionAnnulee();
        return;
    }
    if (scenario.startsWith(QLatin1String("pointe-"))) {
        const QString mot = scenario.mid(7);
        const Genre g = mot == QLatin1String("personnes") ? Personne
                        : mot == QLatin1String("paysage") ? ElementPaysage
                        : mot == QLatin1String("ciel")    ? Ciel
                        : mot == QLatin1String("fond")    ? ArrierePlan
                                                          : Sujet;
        armer(g);
        auto* info = enfant<QLabel>("maskPointageInfo");
        ecrireDemo(prefixe + QStringLiteral(" : consigne=« %1 »").arg(info != nullptr ? info->text() : QString()));
        if (liens_.masques != nullptr) liens_.masques->annulerPointage();
        return;
    }
    const bool annule = scenario.endsWith(QLatin1String("-annule"));
    const QString nom = annule ? scenario.left(scenario.size() - 7) : scenario;
    EtatMasquesIA& e = liens_.selections->masquesIA();
    if (nom == QLatin1String("seg")) {
        liens_.selections->montrerAttenteSeg(true);
    } else {
        e.detourageInverse = nom == QLatin1String("fond");
        e.detouragePersonne = nom == QLatin1String("personne");
        e.detourageObjet = nom == QLatin1String("objet");
        liens_.selections->montrerMasqueEnCours(true);
        e.detourageInverse = e.detouragePersonne = e.detourageObjet = false;
    }
    auto* ligne = enfant<QWidget>("maskEnCours");
    auto* libelle = enfant<QLabel>("maskEnCoursNom");
    auto* annuler = enfant<QPushButton>("maskEnCoursAnnuler");
    if (ligne != nullptr) {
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
        const int avant = int(session().params().masks.size());
        annuler->click();
        ecrireDemo(prefixe + QStringLiteral(" apres Annuler : ligne=%1, masques %2 -> %3")
                                 .arg(etat())
                                 .arg(avant)
                                 .arg(int(session().params().masks.size())));
    }
}

}  // namespace vantorel

#include "moc_outil_pointage.cpp"
