// Landscape element masks: the "Paysage" button, its status row and menu,
// the model's installation, and the background task that analyses the photo
// once (in the mask frame, like every AI mask) and draws the class asked
// for, or the class under a click, as a raster mask.

#include "ui/develop/tools/paysage/elements_paysage.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "ai/installation/model_installer.h"
#include "ai/installation/service_preparation.h"
#include "ai/masques_semantiques.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur_semantique.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/page_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

namespace {

constexpr int kCoteAnalyse = 1024;
// Kept as source text and translated at each use, so it follows the language active at that
// moment.
const QString kTexteAbsent = QStringLiteral(
    "Le modèle de sélection des éléments du paysage n'est pas installé. Installez-le depuis le menu de ce bouton, "
    "une fois (160 Mo).");

QString trVuePaysage(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

QString texteAucunElement() {
    return trVuePaysage("Aucun élément du paysage reconnu à cet endroit. Cliquez sur le ciel ou la végétation.");
}

// Asks the store at each call instead of remembering the answer, so a model installed meanwhile is
// seen the next time the menu opens.
bool modelePaysagePresent() { return ai::ModelStore(racineMagasinPaysage()).present(ai::kModelePaysage); }

}  // namespace

// Turns a class plane into a raster mask as small as its edges allow. An absent class or a plane
// whose data does not match its size gives an empty mask, which onSelectionSemantiquePrete reports
// as a mask that could not be saved.
engine::ops::RasterMaskData delimitationMasqueSemantique(const ai::MasqueSemantique& masque) {
    const ai::PlanF32& p = masque.masque;
    if (!masque.present || p.channels != 1 || p.width < 1 || p.height < 1 ||
        p.data.size() != std::size_t(p.width) * std::size_t(p.height))
        return {};
    int cote = std::max(p.width, p.height);
    // Sizes are tried from small to large and the first whose edge band widens by at most 1.5 is
    // kept. The loop stops at the first size that would not shrink the plane: for 600 x 400 it
    // tries 256, 384 and 512, then leaves at 768 with the long side still at 600.
    for (int taille : {256, 384, 512, 768, 1024}) {
        if (std::max(p.width, p.height) <= taille) break;
        if (engine::ops::rasterMaskElargissementBande(p.data.data(), p.width, p.height, taille, 1.0f / 255) <= 1.5) {
            cote = taille;
            break;
        }
    }
    // rasterMaskPourDelimitation(values, width, height, cote, 1.5) would
    // measure the band at cote again: a size that qualified gives itself, the
    // plane's own long side the plane's size either way.
    return engine::ops::rasterMaskFromWeights(p.data.data(), p.width, p.height, cote);
}

ElementsPaysage::ElementsPaysage(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {
    selection_.attendreALaFin(false);
}

ElementsPaysage::~ElementsPaysage() = default;

// Has to run before the status row or the menu is built, since both dereference the selections
// given here. The widget lookup keeps the raw view pointer, so the view must still exist whenever
// a widget is looked up.
void ElementsPaysage::relier(const HoteOutils& hote, OutilSelectionsIA& selections, OutilMasques& masques,
                             std::function<void()> armerPointage) {
    QWidget* vue = hote.vue;
    Liens liens;
    liens.selections = &selections;
    liens.masques = &masques;
    liens.hote = vue;
    liens.widget = [vue](const QString& nom) { return vue != nullptr ? vue->findChild<QWidget*>(nom) : nullptr; };
    liens.armerPointage = std::move(armerPointage);
    poserLiens(std::move(liens));
    if (vue != nullptr) connect(this, &ElementsPaysage::repeindre, vue, qOverload<>(&QWidget::update));
}

// Returns a reference that callers assign to or clear. Without a render scheduler the text goes to
// a member of this object, so writing a message needs no test.
QString& ElementsPaysage::message() { return rendus() != nullptr ? rendus()->messageRendu() : messageSansRendus_; }

bool ElementsPaysage::imageAbsente() const { return rendus() == nullptr || rendus()->image().isNull(); }

// Gives null when no lookup was set, when no child has that name or when it has another type. The
// row and the button may therefore be missing, and callers test the pointer before using it.
template <typename T>
T* ElementsPaysage::trouver(const QString& nom) const {
    return liens_.widget ? qobject_cast<T*>(liens_.widget(nom)) : nullptr;
}

QString ElementsPaysage::libelleClasseTraduit(ai::ClasseSemantique classe) {
    // Indexed by the integer value of the class, so the order here must follow the enum. The macro
    // only marks the names for translation; the lookup happens at the call.
    static const char* const noms[] = {
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ciel"),     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Végétation"),
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Eau"),      QT_TRANSLATE_NOOP("vantorel::DevelopView", "Montagne"),
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Neige"),    QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sable"),
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Bâtiment")};
    const int i = int(classe);
    // A class beyond the seven names falls back to the label of the ai module, shown untranslated.
    return i >= 0 && i < 7 ? trVuePaysage(noms[i]) : QString::fromStdString(ai::libelleClasse(classe));
}

bool ElementsPaysage::selectionSemantiqueEnCours() const {
    return selection_.enCours();
}

// ---- Button, status row and menu

void ElementsPaysage::construireBoutonPaysage(QWidget* parent, QBoxLayout* layout) {
    auto* b = new BoutonCreationMasque(trVuePaysage("Paysage"), parent);
    b->setObjectName(QStringLiteral("maskPaysageBtn"));
    theme::attacherGesteApparence(
        b, [b] { b->setIcon(MaskLayersPanel::iconePaysage(theme::detail::gJetons.txt, 22)); });
    // A single arg call fills both occurrences of %1, so each colon or semicolon gets its no-break
    // space.
    b->setToolTip(trVuePaysage("Masque d'un élément du paysage%1: cliquez ensuite sur le ciel ou la végétation dans la "
                               "photo, trouvés par un modèle local sur cet ordinateur. L'analyse prend quelques "
                               "secondes, une fois par photo%1; le masque se corrige ensuite au pinceau. Échap pour "
                               "annuler.")
                      .arg(theme::kNbsp));
    b->setAccessibleDescription(b->toolTip());
    b->setAccessibleName(trVuePaysage("Paysage"));
    b->setFocusPolicy(Qt::StrongFocus);
    ServicePreparation::instance()->lierBouton(b, ai::OutilIA::Paysage);
    b->setCheckable(true);
    // The click only hands over to the page's pointing mode; no analysis starts until a point or a
    // class is chosen.
    connect(b, &QPushButton::clicked, this, [this] {
        if (liens_.armerPointage) liens_.armerPointage();
    });
    layout->addWidget(b, 1);
}

// The object names set here are what the other methods search for: renaming the label, the bar or
// the cancel button would silently stop their updates, because a failed lookup is skipped.
void ElementsPaysage::construireEtatPaysage(QWidget* parent, QBoxLayout* layout) {
    EtatMasquesIA& e = liens_.selections->masquesIA();
    auto* info = new QLabel(parent);
    info->setObjectName(QStringLiteral("maskPaysageInfo"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(info, [] { return hintStyleSheet(); });
    info->hide();
    layout->addWidget(info);
    barrePreparationModeleSous(info, QStringLiteral("maskPaysageBarreModele"));
    auto* annuler = new QPushButton(trVuePaysage("Annuler"), parent);
    annuler->setProperty("arAnnuler", true);
    annuler->setObjectName(QStringLiteral("maskPaysageCancelBtn"));
    annuler->setMinimumHeight(22);
    annuler->setCursor(Qt::PointingHandCursor);
    annuler->setToolTip(trVuePaysage("Interrompt l'analyse en cours sans toucher à la photo."));
    annuler->hide();
    connect(annuler, &QPushButton::clicked, this, &ElementsPaysage::annulerSelectionSemantique);
    layout->addWidget(annuler);
    // The timer lives in the shared selection state and is created once, so building the row a
    // second time does not add another tick per second. Each tick raises the seconds, then
    // rewrites the waiting line.
    if (e.paysageMinuterie == nullptr) {
        e.paysageMinuterie = new QTimer(this);
        e.paysageMinuterie->setInterval(1000);
        connect(e.paysageMinuterie, &QTimer::timeout, this, [this] {
            ++liens_.selections->masquesIA().paysageSecondes;
            majEtatSelectionSemantique();
        });
    }
}

void ElementsPaysage::ouvrirMenuPaysage() {
    auto* bouton = trouver<QPushButton>(QStringLiteral("maskPaysageBtn"));
    if (bouton == nullptr) return;
    // Refusals go to the message drawn with the render, not to the status label, hence the repaint
    // request.
    const auto refuser = [this](const QString& texte) {
        message() = texte;
        emit repeindre();
    };
    // The tests go from the most basic need to the most temporary one, so the user reads the first
    // thing that is missing: a photo, then its first render, then the end of the running analysis.
    if (!session().photo()) return refuser(trVuePaysage("Éléments du paysage%1: ouvrez d'abord une photo").arg(theme::kNbsp));
    if (imageAbsente())
        return refuser(trVuePaysage("Éléments du paysage%1: attendez le premier rendu de la photo").arg(theme::kNbsp));
    if (selectionSemantiqueEnCours())
        return refuser(trVuePaysage("Éléments du paysage%1: une analyse est déjà en cours").arg(theme::kNbsp));
    EtatMasquesIA& e = liens_.selections->masquesIA();
    auto* info = trouver<QLabel>(QStringLiteral("maskPaysageInfo"));
    // Left out while an installation runs, because the same label then shows the download
    // progress, which this text would overwrite.
    if (!modelePaysagePresent() && info != nullptr && !(e.paysageInstallateur && e.paysageInstallateur->enCours())) {
        info->setText(trVuePaysage(kTexteAbsent.toUtf8().constData()));
        info->show();
        // The callback hides the label only when no analysis is running, since an analysis writes
        // its waiting line in that same label.
        ServiceInstallation::instance()->habiller(ai::kModelePaysage, info, nullptr, [this, info] {
            if (!selectionSemantiqueEnCours()) info->hide();
        });
    }
    // Shown without a nested event loop; it goes when it closes.
    QMenu* menu = construireMenuPaysage();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(bouton->mapToGlobal(QPoint(0, bouton->height())));
}

// Builds one of two menus: the classes on offer when the model is present, otherwise a disabled
// status line and the install action. The caller owns its closing and deletion.
QMenu* ElementsPaysage::construireMenuPaysage() {
    auto* menu = new QMenu(liens_.hote);
    menu->setObjectName(QStringLiteral("maskPaysageMenu"));
    menu->setToolTipsVisible(true);
    if (modelePaysagePresent()) {
        for (ai::ClasseSemantique classe : ai::classesExposees()) {
            QAction* a = menu->addAction(libelleClasseTraduit(classe));
            a->setToolTip(trVuePaysage("Le premier calcul prend quelques secondes, puis le masque se corrige au pinceau."));
            // The class is captured by value because the loop variable is gone when the action
            // fires. The zeros are unused, as the request is not made at a point.
            connect(a, &QAction::triggered, this, [this, classe] { lancerSelectionSemantique(classe, false, 0, 0); });
        }
        return menu;
    }
    const EtatMasquesIA& e = liens_.selections->masquesIA();
    QAction* etat = menu->addAction(trVuePaysage("Modèle non installé"));
    etat->setEnabled(false);
    etat->setToolTip(trVuePaysage(kTexteAbsent.toUtf8().constData()));
    // While an installation runs the action stays visible but disabled, so its label can tell the
    // state without starting a second one.
    const bool occupe = e.paysageInstallateur != nullptr && e.paysageInstallateur->enCours();
    QAction* installer =
        menu->addAction(occupe ? trVuePaysage("Installation en cours…")
                               : ModelInstaller::libelleInstallation(e.paysageInstallateur,
                                                                     trVuePaysage("Installer le modèle (160 Mo)")));
    installer->setObjectName(QStringLiteral("paysageInstaller"));
    installer->setEnabled(!occupe);
    installer->setToolTip(ModelInstaller::aideInstallation(
        e.paysageInstallateur, trVuePaysage("Télécharge une fois le modèle local de reconnaissance du paysage.")));
    if (!occupe && !ModelInstaller::installable(ai::kModelePaysage)) {
        installer->setEnabled(false);
        installer->setToolTip(ModelInstaller::texteNonInstallable());
    }
    connect(installer, &QAction::triggered, this, &ElementsPaysage::installerModelePaysage);
    return menu;
}

// Creates the installer on the first request and keeps it for the next ones. The connections are
// made in that same branch, so a retry after a failure does not show each signal twice.
void ElementsPaysage::installerModelePaysage() {
    EtatMasquesIA& e = liens_.selections->masquesIA();
    if (e.paysageInstallateur == nullptr) {
        e.paysageInstallateur = new ModelInstaller(this);
        connect(e.paysageInstallateur, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    auto* info = trouver<QLabel>(QStringLiteral("maskPaysageInfo"));
                    if (info == nullptr) return;
                    // A total under 1 means the size is not known, and only the step name is
                    // shown. Otherwise bytes become whole megabytes by integer division: 52428800
                    // / 1048576 gives 50.
                    info->setText(total < 1 ? trVuePaysage("%1…").arg(libelle)
                                            : trVuePaysage("%1%2: %3 Mo sur %4")
                                                  .arg(libelle, theme::kNbsp)
                                                  .arg(fait / 1048576)
                                                  .arg(total / 1048576));
                    info->show();
                });
        connect(e.paysageInstallateur, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            auto* info = trouver<QLabel>(QStringLiteral("maskPaysageInfo"));
            if (info == nullptr) return;
            // Three endings: success, failure with its own text, and an empty text, which is read
            // as an abandoned installation.
            info->setText(ok                  ? trVuePaysage("Modèle installé. Choisissez un élément dans le menu du bouton.")
                          : !message.isEmpty() ? message
                                               : trVuePaysage("Installation abandonnée."));
            info->show();
        });
    }
    if (e.paysageInstallateur->enCours()) return;
    // The text changes only if the launch was accepted; a refused one leaves the label as it was.
    if (e.paysageInstallateur->lancer(ai::kModelePaysage)) {
        if (auto* info = trouver<QLabel>(QStringLiteral("maskPaysageInfo"))) {
            info->setText(trVuePaysage("Téléchargement…"));
            info->show();
        }
    }
}

// ---- Launch, task, result

void ElementsPaysage::selectionnerCiel() {
    // Starts directly when nothing stands in the way. In the other cases the menu method takes
    // over, as it repeats these tests and either tells the reason or offers the installation.
    if (session().photo() && !imageAbsente() && !selectionSemantiqueEnCours() && modelePaysagePresent())
        lancerSelectionSemantique(ai::ClasseSemantique::Ciel, false, 0, 0);
    else
        ouvrirMenuPaysage();
}

void ElementsPaysage::lancerSelectionSemantiqueAuPoint(double u, double v) {
    // Sky is only a starting value here: with the point flag set, the task replaces it by the
    // class found under the click, or ends with no class at all.
    lancerSelectionSemantique(ai::ClasseSemantique::Ciel, true, u, v);
}

// Starts the background task for a class, or for the class at (u, v), given as fractions of the
// analysed image's width and height. The task works on copies and shared pointers captured at
// launch, so later edits to the session do not reach it, and its result comes back through
// onSelectionSemantiquePrete.
void ElementsPaysage::lancerSelectionSemantique(ai::ClasseSemantique classe, bool auPoint, double u, double v) {
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    // A request made during a run is dropped without a message. A null base is let through: the
    // task reports it as an unreadable render, or does not need it when an analysis is reused.
    if (!session().photo() || imageAbsente() || selectionSemantiqueEnCours()) return;
    EtatMasquesIA& e = liens_.selections->masquesIA();
    const QString libelle = libelleClasseTraduit(classe);
    // Stamps the run with the photo it belongs to; the result handler compares this number to
    // recognise a result that arrives after a photo change.
    e.paysageGeneration = session().photoGen();
    e.paysageSecondes = 0;
    // Fresh stop and progress objects for each run: reusing the former stop would cancel this run
    // at once if the last one had been cancelled.
    e.paysageArret = std::make_shared<ai::ArretSemantique>();
    e.paysageProgression = std::make_shared<std::atomic<int>>(10);
    if (e.paysageMinuterie != nullptr) e.paysageMinuterie->start();
    e.analysePaysageEnCours = true;
    message() = auPoint ? trVuePaysage("Éléments du paysage%1: repérage de l'élément cliqué…").arg(theme::kNbsp)
                                      : trVuePaysage("Éléments du paysage%1: %2…").arg(theme::kNbsp, libelle);
    std::shared_ptr<ai::AnalyseSemantique> analyse;
    // The analysis covers the classes together, so a second element of the same photo skips both
    // the render and the model. It is matched by photo generation alone, so a change of settings
    // does not trigger a new analysis.
    if (e.paysageAnalyse && e.paysageAnalyseGeneration == session().photoGen()) analyse = e.paysageAnalyse;
    selection_.lancer(
        [base = analyse ? nullptr : base, reglages = session().params(), iso = session().photo()->iso, analyse, classe,
         libelle, segmenteur = liens_.selections->modelesIA().paysage, arret = e.paysageArret,
         phase = e.paysageProgression, racine = racineMagasinPaysage(), auPoint, u, v](const CancelToken&) {
            ResultatElementPaysage res;
            res.label = libelle;
            res.segmenter = segmenteur;
            res.analysis = analyse;
            QElapsedTimer chrono;
            chrono.start();
            if (analyse) {
                res.analysisReused = true;
            } else {
                // 10 is the value for which majEtatSelectionSemantique shows the model loading
                // bar; it lasts until the analysis stores its own steps.
                phase->store(10);
                if (!res.segmenter) {
                    std::string message;
                    res.segmenter = ai::ReserveModeles::instance()->paysage(ai::ModelStore(racine), &message, nullptr);
                    if (!res.segmenter) {
                        res.error = QString::fromStdString(message);
                        return res;
                    }
                }
                // Obtaining the model may take long, so a cancellation requested meanwhile is
                // honoured before the render starts.
                if (arret->demande()) {
                    res.abandoned = true;
                    return res;
                }
                const ai::PlanF32 plan =
                    base ? planAnalyseMasques(*base, reglages, iso, kCoteAnalyse, false) : ai::PlanF32{};
                // Covers both a missing base and a render that gave nothing.
                if (plan.data.empty()) {
                    res.error = trVuePaysage("le rendu de la photo n'a pas pu être lu");
                    return res;
                }
                auto nouvelle = std::make_shared<ai::AnalyseSemantique>();
                std::string message;
                if (!res.segmenter->analyser(plan, nouvelle.get(), arret.get(), phase.get(), &message)) {
                    // No message with a false return stands for a cancellation, not an error.
                    if (message.empty())
                        res.abandoned = true;
                    else
                        res.error = QString::fromStdString(message);
                    return res;
                }
                // Stored only once complete, because the receiver caches any analysis it finds in
                // the result.
                res.analysis = nouvelle;
            }
            // A cancellation seen here still returns the finished analysis, so the next request on
            // this photo can reuse it.
            if (arret->demande()) {
                res.abandoned = true;
                return res;
            }
            phase->store(11);
            ai::ClasseSemantique choisie = classe;
            const ai::AnalyseSemantique& a = *res.analysis;
            if (auPoint) {
                const int w = a.largeurMasques, h = a.hauteurMasques;
                const std::vector<ai::ClasseSemantique>& offertes = ai::classesExposees();
                bool trouvee = false;
                if (w >= 1 && h >= 1 && !offertes.empty()) {
                    // Turns the fractions into a cell and keeps it inside the plane: with w = 256,
                    // u = 0.5 gives column 128, and u = 1 gives 256, brought back to 255.
                    const int c = std::clamp(int(u * w), 0, w - 1), r = std::clamp(int(v * h), 0, h - 1);
                    // A class must exceed one third on average to be chosen, and then beat the
                    // best so far. Means of 0.30 for sky and 0.40 for vegetation pick vegetation;
                    // 0.30 and 0.32 pick nothing. On a tie the class listed first stays.
                    double meilleure = 1.0 / 3.0;
                    for (ai::ClasseSemantique k : offertes) {
                        const std::vector<float>& p = a.probabilites[size_t(int(k))];
                        // A class whose plane is empty or of another size is skipped, since the
                        // indexes below are computed for w x h.
                        if (p.size() != std::size_t(w) * std::size_t(h)) continue;
                        double somme = 0;
                        int n = 0;
                        // Averages the 3 x 3 cells around the click so that one noisy cell does
                        // not decide. At the borders the window is cut, to 4 cells in a corner,
                        // and n counts the cells really read, so the mean is not lowered there.
                        for (int y = std::max(r - 1, 0); y <= std::min(r + 1, h - 1); ++y)
                            for (int x = std::max(c - 1, 0); x <= std::min(c + 1, w - 1); ++x, ++n)
                                somme += p[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                        if (somme / n > meilleure) {
                            meilleure = somme / n;
                            choisie = k;
                            trouvee = true;
                        }
                    }
                }
                // Not an error: the result carries an advice text, and the analysis in it remains
                // usable for another click.
                if (!trouvee) {
                    res.info = texteAucunElement();
                    res.elapsedMs = double(chrono.nsecsElapsed()) / 1e6;
                    return res;
                }
                // The label captured at launch was that of the starting class, so it is replaced
                // by the one found, which will name the mask.
                res.label = libelleClasseTraduit(choisie);
            }
            ai::MasqueSemantique masque;
            if (!ai::masqueDeClasse(a, choisie, &masque)) {
                res.error = trVuePaysage("l'analyse de la photo est inexploitable");
                return res;
            }
            // The share is recorded even if the class is absent; in that case the result has a
            // text and no mask.
            res.coverage = masque.couverture;
            if (masque.present)
                res.mask = delimitationMasqueSemantique(masque);
            else
                res.info = trVuePaysage(ai::messageClasseAbsente(choisie).c_str());
            res.elapsedMs = double(chrono.nsecsElapsed()) / 1e6;
            return res;
        },
        [this](const ResultatElementPaysage& res) { onSelectionSemantiquePrete(res); });
    // Called after the launch, because the cancel button and the waiting line appear only while
    // the selection reports a run.
    majEtatSelectionSemantique();
    emit repeindre();
}

// Ends each run: first what must be restored whatever the outcome, then the test that the photo is
// still the same, then the cache, and last the mask or the text to show.
void ElementsPaysage::onSelectionSemantiquePrete(const ResultatElementPaysage& res) {
    EtatMasquesIA& e = liens_.selections->masquesIA();
    e.analysePaysageEnCours = false;
    if (e.paysageMinuterie != nullptr) e.paysageMinuterie->stop();
    // Back to 0, which matches no step, so the loading bar cannot stay visible after the run.
    if (e.paysageProgression) e.paysageProgression->store(0);
    std::shared_ptr<ai::SegmenteurSemantique>& modele = liens_.selections->modelesIA().paysage;
    // Kept before the photo test, so a model loaded for a cancelled or outdated run still serves
    // the next one. A model already held is not replaced.
    if (res.segmenter && !modele) modele = res.segmenter;
    // annulerSelectionSemantique disabled it; without this the next run would show a cancel button
    // that cannot be pressed.
    if (auto* annuler = trouver<QWidget>(QStringLiteral("maskPaysageCancelBtn"))) annuler->setEnabled(true);
    // A result for another photo, or with none open, stops here: going on would add its mask to
    // the wrong photo and cache its analysis under it.
    if (!session().photo() || e.paysageGeneration != session().photoGen()) {
        majEtatSelectionSemantique();
        emit repeindre();
        return;
    }
    // Done before looking at the outcome, so an analysis finished just before a cancellation, or
    // one with no class under the click, is still reused.
    if (res.analysis) {
        e.paysageAnalyse = res.analysis;
        e.paysageAnalyseGeneration = e.paysageGeneration;
    }
    message().clear();
    majEtatSelectionSemantique();
    // From here this local hides the method of the same name, which is why the render message was
    // cleared above.
    QString message;
    // The stop is read again because the request may have come after the task's last check; the
    // mask is then dropped although it was ready.
    if (res.abandoned || (e.paysageArret && e.paysageArret->demande())) {
        message = trVuePaysage("Analyse abandonnée. La photo n'a pas été modifiée.");
    } else if (!res.error.isEmpty()) {
        message = res.error;
    } else if (!res.info.isEmpty()) {
        message = res.info;
    } else if (res.mask.width >= 1 && res.mask.height >= 1 && !res.mask.weights.empty()) {
        liens_.masques->ajouterMasqueRaster(res.label, res.mask, false);
        // A share of 0.3142 gives "31.4": QString::number writes a point in every language.
        const QString part = QString::number(res.coverage * 100, 'f', 1);
        // The values go in together with one arg call, and %2 serves twice, before the colon and
        // before the percent sign, which stays literal because no digit follows it.
        message = res.analysisReused
                      ? trVuePaysage("%1%2: %3%2% de l'image, analyse déjà faite.").arg(res.label, theme::kNbsp, part)
                      : trVuePaysage("%1%2: %3%2% de l'image, en %4 s.")
                            .arg(res.label, theme::kNbsp, part, QString::number(res.elapsedMs / 1000, 'f', 1));
    } else {
        // Reached when the class was present but delimitationMasqueSemantique returned an empty
        // mask.
        message = trVuePaysage("Le masque n'a pas pu être enregistré ici.");
    }
    // Written after the status update, so that the final text is the one that stays in the label.
    if (auto* info = trouver<QLabel>(QStringLiteral("maskPaysageInfo"))) {
        info->setText(message);
        info->show();
    }
    emit repeindre();
}

// Redraws the row from the shared state; it is called at launch, at each tick and at the end of a
// run.
void ElementsPaysage::majEtatSelectionSemantique() {
    const EtatMasquesIA& e = liens_.selections->masquesIA();
    const bool enCours = selectionSemantiqueEnCours();
    if (auto* annuler = trouver<QWidget>(QStringLiteral("maskPaysageCancelBtn"))) annuler->setVisible(enCours);
    const int phase = e.paysageProgression ? e.paysageProgression->load() : 0;
    if (auto* barre = trouver<QWidget>(QStringLiteral("maskPaysageBarreModele")))
        barre->setVisible(phase == 10 && e.paysageSecondes > 0 && enCours);
    auto* info = trouver<QLabel>(QStringLiteral("maskPaysageInfo"));
    // Outside a run the label is left alone, as it may hold the result of the last run or an
    // installation text.
    if (info == nullptr || !enCours) return;
    // Values without a step name, such as 0 or 10, give an empty step.
    const QString etape = phase == 1    ? trVuePaysage("préparation de l'image")
                          : phase == 2  ? trVuePaysage("analyse de la scène")
                          : phase == 3  ? trVuePaysage("lecture des régions")
                          : phase == 11 ? trVuePaysage("tracé du masque")
                                        : QString();
    info->setText(texteAttenteModele(phase == 10, etape, trVuePaysage("Analyse en cours"), e.paysageSecondes));
    info->show();
}

// Only asks for the stop: the task ends at its next check, and until then the selection still
// counts as running, so a new request is refused.
void ElementsPaysage::annulerSelectionSemantique() {
    if (!selectionSemantiqueEnCours()) return;
    EtatMasquesIA& e = liens_.selections->masquesIA();
    if (e.paysageArret) e.paysageArret->demander();
    // The timer has to stop first, since its next tick would replace the text below with the
    // waiting line.
    if (e.paysageMinuterie != nullptr) e.paysageMinuterie->stop();
    if (auto* info = trouver<QLabel>(QStringLiteral("maskPaysageInfo"))) {
        info->setText(trVuePaysage("Annulation en cours…"));
        info->show();
    }
    // Prevents a second press while the task winds down; the result handler enables it again.
    if (auto* annuler = trouver<QWidget>(QStringLiteral("maskPaysageCancelBtn"))) annuler->setEnabled(false);
    message().clear();
    emit repeindre();
}

}  // namespace vantorel

#include "moc_elements_paysage.cpp"
