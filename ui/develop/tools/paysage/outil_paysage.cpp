// The landscape tool's section: sky density, vegetation vibrance
// and golden-hour light, the scene analysis that the first two need (started
// by the first raise of either, or from the Options menu), its status,
// install button and cancel.

#include "ui/develop/tools/paysage/outil_paysage.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ai/masques_semantiques.h"
#include "ai/segmenteur_semantique.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

namespace {

// Serves the table below, whose texts are only marked for translation there and looked up when the
// widgets are built.
QString trVue(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

// All three conditions count: a mask with a size but no weights is as empty as one of zero width.
// The status line uses this to choose between "ciel" and "aucun ciel".
bool masqueSceneNonVide(const engine::ops::RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && !m.weights.empty();
}

struct CurseurPaysage {
    const char* nom;
    const char* libelle;
    const char* infobulle;
    // True for the sliders that act through the masks of the analysis; raising one of them from
    // zero can start it.
    bool demandeAnalyse;
};

// The order is a contract: the index of an entry is the field number given to champPaysage, and
// majEtatPaysage fills the sliders in the same order. Moving an entry means changing both.
constexpr CurseurPaysage kCurseurs[3] = {
    {"paysageCiel", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Densité du ciel"),
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Densifie le ciel, ravive son bleu et récupère ses hautes lumières."),
     true},
    {"paysageVegetation", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Vibrance de la végétation"),
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ravive les verts et les jaunes du feuillage et son relief."), true},
    {"paysageHeureDoree", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Lumière d'heure dorée"),
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Pose une lumière chaude de fin de journée sur les tons clairs."),
     false},
};

double& champPaysage(engine::DevelopParams::Paysage& p, int champ) {
    // 0 is the sky, 1 the vegetation and anything else the golden hour, so a fourth slider would
    // write to the last field until it gets its own case.
    return champ == 0 ? p.ciel : champ == 1 ? p.vegetation : p.heureDoree;
}

}  // namespace

QLabel* aidePaysage(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    // Plain text, since the label also shows error messages: characters such as "<" in them appear
    // as they are instead of being read as markup.
    l->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(l, [] { return hintStyleSheet(); });
    return l;
}

OutilPaysage::OutilPaysage(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {
    // Neither task is waited for at the end. This rests on the worker closures holding only their
    // task's data; capturing this object in one of them would break it.
    analyse_.attendreALaFin(false);
    decrire_.attendreALaFin(false);
}

OutilPaysage::~OutilPaysage() = default;

void OutilPaysage::relier(const HoteOutils& hote, OutilSelectionsIA& selections, OutilMasques& masques,
                          std::function<void()> installerModele) {
    // The closures below keep references to selections and masques, so both must outlive the use
    // of these links.
    Liens liens;
    liens.editer = hote.editer;
    liens.valider = [this](const QString& label) { session().commit(label); };
    liens.synchronisation = hote.synchronisation;
    liens.racineMagasin = [] { return racineMagasinPaysage(); };
    // The reference in the return type matters: the caller both reads this slot and stores a
    // freshly loaded model in it, which makes the model available to the AI selections tool as
    // well.
    liens.segmenteur = [&selections]() -> std::shared_ptr<ai::SegmenteurSemantique>& {
        return selections.modelesIA().paysage;
    };
    liens.installateur = [&selections] { return selections.masquesIA().paysageInstallateur; };
    liens.installerModele = std::move(installerModele);
    liens.delimitation = [](const ai::MasqueSemantique& m) { return delimitationMasqueSemantique(m); };
    liens.segmenteurPoints = [&selections]() -> std::shared_ptr<ai::Segmenteur>& {
        return selections.modelesIA().segmenteur;
    };
    liens.ajouterMasque = [&masques](const QString& nom, const engine::ops::RasterMaskData& raster) {
        masques.ajouterMasqueRaster(nom, raster, false);
    };
    // Turns a point of the view into fractions of the picture: with the picture's left edge at 100
    // and a width of 800, x = 300 gives 0.25. An empty rectangle is refused first, which also
    // rules out a division by zero.
    liens.pointMasque = [&masques](const QPointF& point, QPointF* uv) {
        const QRect r = masques.maskTargetRect();
        const QPointF q = masques.versRepereMasques(point);
        if (r.isEmpty() || !r.contains(QPoint(int(std::lround(q.x())), int(std::lround(q.y()))))) return false;
        *uv = QPointF((q.x() - r.left()) / r.width(), (q.y() - r.top()) / r.height());
        return true;
    };
    liens.hote = hote.vue;
    liens.curseurRepos = hote.curseurRepos;
    liens.majZones = [&selections] { selections.majZonesCurseurs(); };
    poserLiens(std::move(liens));
}

QString OutilPaysage::tr(const char* texte, const char* precision, int n) {
    return QCoreApplication::translate("vantorel::DevelopView", texte, precision, n);
}

// Gives the host's flag when there is one, else the tool's own, by reference: majEtatPaysage
// raises it through this very call, and the slider handlers read the same flag.
bool& OutilPaysage::synchro() { return liens_.synchronisation ? liens_.synchronisation() : synchronisation_; }

void OutilPaysage::editer() {
    if (liens_.editer) liens_.editer();
}

void OutilPaysage::valider(const QString& label) {
    if (liens_.valider) liens_.valider(label);
}

std::string OutilPaysage::racineMagasin() const {
    return liens_.racineMagasin ? liens_.racineMagasin() : std::string();
}

bool OutilPaysage::modeleScenePresent() const {
    // Asked of the store at each call and not remembered, so an installation that has just ended
    // shows at the next refresh.
    return ai::ModelStore(racineMagasin()).present(ai::kModelePaysage);
}

bool OutilPaysage::analyseSceneEnCours() const {
    return analyse_.enCours();
}

QWidget* OutilPaysage::construireSectionPaysage(QWidget* page) {
    EtatScene& e = scene_;
    auto* section = new QWidget(page);
    section->setObjectName(QStringLiteral("paysageSection"));
    e.section = section;
    auto* l = new QVBoxLayout(section);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    auto* rangee = new QWidget(section);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    const auto bouton = [rangee, lr](const QString& texte, const char* nom, const QString& infobulle) {
        auto* b = new QPushButton(texte, rangee);
        b->setObjectName(QLatin1String(nom));
        b->setMinimumHeight(22);
        b->setToolTip(infobulle);
        lr->addWidget(b);
        return b;
    };
    e.options = bouton(tr("Options"), "paysageAnalyser", tr("Repère le ciel et la végétation de la photo, en local."));
    auto* menu = new QMenu(e.options);
    QAction* relancer = menu->addAction(tr("Relancer l’analyse"));
    relancer->setObjectName(QStringLiteral("paysageRelancerAnalyse"));
    connect(relancer, &QAction::triggered, this, &OutilPaysage::lancerAnalyseScene);
    e.options->setMenu(menu);
    e.arret = bouton(tr("Annuler"), "paysageArreter", tr("Interrompt l'analyse sans toucher à la photo."));
    e.arret->setProperty("arAnnuler", true);
    connect(e.arret, &QPushButton::clicked, this, &OutilPaysage::annulerAnalyseScene);
    e.installer = bouton(tr("Installer le modèle (160 Mo)"), "paysageInstaller",
                         tr("Télécharge une fois le modèle local de reconnaissance du paysage."));
    connect(e.installer, &QPushButton::clicked, this, [this] {
        // The installer is fetched after this call, so one created by it is found as well.
        if (liens_.installerModele) liens_.installerModele();
        EtatScene& s = scene_;
        ModelInstaller* installateur = liens_.installateur ? liens_.installateur() : nullptr;
        // The flag keeps a single connection however often the button is pressed; without it each
        // press would add one more refresh at the end.
        if (installateur != nullptr && !s.finInstallationSuivie) {
            s.finInstallationSuivie = true;
            connect(installateur, &ModelInstaller::termine, this, [this] { majEtatPaysage(); });
        }
        majEtatPaysage();
    });
    lr->addStretch(1);
    l->addWidget(rangee);

    e.etat = aidePaysage(QString(), section);
    e.etat->setObjectName(QStringLiteral("paysageEtat"));
    e.etat->setToolTip(tr("Le premier réglage Ciel ou Végétation lance l’analyse sur cet ordinateur. Heure dorée "
                          "fonctionne sans analyse."));
    l->addWidget(e.etat);
    attacherRondEtat(e.arret, e.etat);

    for (int i = 0; i < 3; ++i) {
        const CurseurPaysage& c = kCurseurs[i];
        auto* s = new SliderRow(trVue(c.libelle), 0, 100, 0, 1, section);
        s->setObjectName(QLatin1String(c.nom));
        s->setToolTip(trVue(c.infobulle));
        e.curseurs.append(s);
        l->addWidget(s);
        const bool demande = c.demandeAnalyse;
        // A move writes the value and previews it, and only the end of the gesture commits, so one
        // drag makes one history step and not one per value.
        connect(s, &SliderRow::valueChanged, this, [this, i, demande](double v) { curseurPaysageBouge(v, i, demande); });
        connect(s, &SliderRow::editingFinished, this, [this] { modifierPaysage(true); });
    }

    construireRangeeDecrire(section, l);

    e.minuterie = new QTimer(this);
    e.minuterie->setInterval(1000);
    connect(e.minuterie, &QTimer::timeout, this, [this] {
        ++scene_.secondes;
        majEtatPaysage();
    });
    majEtatPaysage();
    return section;
}

void OutilPaysage::curseurPaysageBouge(double valeur, int champ, bool demandeAnalyse) {
    // Without the synchro test, the setValue calls of majEtatPaysage would come back here as if
    // the user had moved the slider.
    if (synchro() || !session().photo()) return;
    engine::DevelopParams::Paysage& p = session().params().paysage;
    champPaysage(p, champ) = valeur;
    const EtatScene& e = scene_;
    // Starts the analysis at the first raise only. A missing model or an error records the photo's
    // generation, so dragging on does not try again at each value; a cancelled run does not record
    // it, so the next raise starts anew. The menu's relaunch bypasses this test.
    if (valeur > 0 && demandeAnalyse && !p.analyse && !analyseSceneEnCours() &&
        e.generationAnalyse != session().photoGen())
        lancerAnalyseScene();
    // Tested again because the launch may have refreshed the whole section in between.
    if (!synchro() && session().photo()) {
        editer();
        majEtatPaysage();
    }
}

void OutilPaysage::modifierPaysage(bool commit) {
    if (synchro() || !session().photo()) return;
    editer();
    if (commit) valider(tr("Paysage"));
    majEtatPaysage();
}

void OutilPaysage::lancerAnalyseScene() {
    if (!session().photo() || analyseSceneEnCours()) return;
    EtatScene& e = scene_;
    if (e.minuterie == nullptr) return;  // no section
    e.generationMessage = session().photoGen();
    e.message.clear();
    // No message is set on purpose of this case: with it empty, majEtatPaysage falls through to
    // its own sentence about the missing model.
    if (!modeleScenePresent()) {
        e.generationAnalyse = session().photoGen();
        majEtatPaysage();
        return;
    }
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    // Unlike the missing model, this does not record the generation: once the first render is
    // there, moving the slider is enough to start the analysis.
    if (!base) {
        e.message = tr("Attendez le premier rendu de la photo, puis analysez la scène.");
        majEtatPaysage();
        return;
    }
    e.secondes = 0;
    e.arretAnalyse = std::make_shared<ai::ArretSemantique>();
    e.minuterie->start();
    TacheAnalyseScene tache;
    tache.segmenteur = liens_.segmenteur ? liens_.segmenteur() : nullptr;
    tache.racineMagasin = racineMagasin();
    tache.arret = e.arretAnalyse;
    tache.base = base;
    tache.reglages = reglagesPourAnalyseScene(session().params());
    tache.iso = session().photo()->iso;
    // The task deals in plain planes while the link wants a semantic mask, so each plane is
    // wrapped and marked present. The link is copied into the closure, which therefore does not
    // reach back into liens_ from the worker.
    tache.delimitation = [delimiter = liens_.delimitation](const ai::PlanF32& plan) {
        ai::MasqueSemantique m;
        m.present = true;
        m.masque = plan;
        return delimiter ? delimiter(m) : engine::ops::RasterMaskData{};
    };
    analyse_.lancer([tache = std::move(tache)](const CancelToken&) { return executerAnalyseScene(tache); },
                    [this](const vantorel::PaysageResult& r) { onAnalyseScenePrete(r); });
    majEtatPaysage();
}

void OutilPaysage::onAnalyseScenePrete(const PaysageResult& r) {
    EtatScene& e = scene_;
    e.minuterie->stop();
    e.arret->setEnabled(true);
    // The model is kept before any test on the photo or on a cancel, so a dropped analysis still
    // saves the next loading.
    if (r.segmenteur && liens_.segmenteur) {
        std::shared_ptr<ai::SegmenteurSemantique>& garde = liens_.segmenteur();
        if (!garde) garde = r.segmenteur;
    }
    // generationMessage was set at launch, so it tells here which photo the result belongs to;
    // masks of another one must not reach the current settings.
    if (!session().photo() || e.generationMessage != session().photoGen()) {
        e.message.clear();
        return majEtatPaysage();
    }
    if (r.annulee || (e.arretAnalyse && e.arretAnalyse->demande())) {
        e.message = tr("Analyse abandonnée. La photo n'a pas été modifiée.");
        return majEtatPaysage();
    }
    if (!r.erreur.isEmpty()) {
        e.generationAnalyse = session().photoGen();
        e.message = r.erreur;
        return majEtatPaysage();
    }
    engine::DevelopParams::Paysage& p = session().params().paysage;
    engine::DevelopParams::Paysage nouveau = r.paysage;
    // The three slider values are taken from the current settings, not from the result, because
    // they may have moved during the analysis: vegetation at 20 on launch and 45 now stays at 45.
    // The rest, masks included, comes from the result.
    nouveau.ciel = p.ciel;
    nouveau.vegetation = p.vegetation;
    nouveau.heureDoree = p.heureDoree;
    nouveau.analyse = true;
    p = std::move(nouveau);
    e.message = texteSceneAnalysee(r);
    editer();
    valider(tr("Paysage · analyse de la scène"));
    majEtatPaysage();
}

void OutilPaysage::annulerAnalyseScene() {
    if (!analyseSceneEnCours()) return;
    EtatScene& e = scene_;
    // Only asks for the stop; the task delivers its end later, and onAnalyseScenePrete then
    // enables the button again and writes the final message.
    if (e.arretAnalyse) e.arretAnalyse->demander();
    e.minuterie->stop();
    e.arret->setEnabled(false);
    e.etat->setText(tr("Annulation en cours…"));
}

void OutilPaysage::majEtatPaysage() {
    if (scene_.section == nullptr) return;
    EtatScene& e = scene_;
    const bool enCours = analyseSceneEnCours();
    const bool modele = modeleScenePresent();
    const ModelInstaller* installateur = liens_.installateur ? liens_.installateur() : nullptr;
    const bool installation = installateur != nullptr && installateur->enCours();
    const bool photo = session().photo().has_value();
    const engine::DevelopParams::Paysage& p = session().params().paysage;
    {
        bool& synchronisation = synchro();
        // The former value is put back rather than false, so a refresh that runs inside another
        // synchronised section does not reopen the slider handlers too early.
        const bool garde = synchronisation;
        synchronisation = true;
        for (int i = 0; i < e.curseurs.size(); ++i) {
            e.curseurs[i]->setValue(i == 0 ? p.ciel : i == 1 ? p.vegetation : p.heureDoree);
            e.curseurs[i]->setEnabled(photo);
        }
        synchronisation = garde;
    }
    if (liens_.majZones) liens_.majZones();
    e.options->setVisible(modele);
    e.options->setEnabled(!enCours && photo);
    e.options->setText(tr("Options"));
    e.arret->setVisible(enCours);
    e.installer->setVisible(!modele);
    e.installer->setEnabled(!installation);
    e.installer->setText(installation ? tr("Installation en cours…")
                                      : ModelInstaller::libelleInstallation(installateur,
                                                                            tr("Installer le modèle (160 Mo)")));
    e.installer->setToolTip(ModelInstaller::aideInstallation(
        installateur, tr("Télécharge une fois le modèle local de reconnaissance du paysage.")));
    if (!installation) ModelInstaller::retenirSiNonInstallable(ai::kModelePaysage, e.installer);
    // A message counts only for the photo it was written for; after a change of photo the text
    // goes back to the state of the settings.
    const bool messageCourant = !e.message.isEmpty() && e.generationMessage == session().photoGen();
    QString texte;
    // The order of the cases is the priority: work in progress hides any message, a message hides
    // the stored analysis, and that analysis still shows when the model is no longer installed.
    if (enCours && e.arretAnalyse && e.arretAnalyse->demande()) {
        texte = tr("Annulation en cours…");
    } else if (enCours) {
        texte = tr("Analyse de la scène… %1 s").arg(e.secondes);
    } else if (messageCourant) {
        texte = e.message;
    } else if (p.analyse) {
        texte = tr("Scène analysée%1: %2, %3.")
                    .arg(theme::kNbsp, masqueSceneNonVide(p.masqueCiel) ? tr("ciel") : tr("aucun ciel"),
                         masqueSceneNonVide(p.masqueVegetation) ? tr("végétation") : tr("aucune végétation"));
    } else if (!modele) {
        texte = tr("Le modèle de sélection des éléments du paysage n'est pas installé. Installez-le depuis le menu de "
                   "ce bouton, une fois (160 Mo).") +
                QLatin1Char(' ') + tr("Heure dorée fonctionne sans lui.");
    } else {
        texte = tr("Scène non analysée");
    }
    e.etat->setText(texte);
    // The installation service gets the label and the button only when the missing-model sentence
    // is on display; otherwise it could take the place of a running analysis or of a message that
    // still matters.
    if (!installation && !enCours && !modele && !p.analyse && !messageCourant)
        ServiceInstallation::instance()->habiller(ai::kModelePaysage, e.etat, e.installer,
                                                  [this] { majEtatPaysage(); });
    // The described-mask row depends on the same model and photo, so it is refreshed along with
    // the section and needs no call of its own after an installation.
    majEtatDecrire();
}

}  // namespace vantorel
