// Landscape element masks: the "Paysage" button, its status row and menu,
// the model's installation, and the background task that analyses the photo
// once (in the mask frame, like every AI mask) and draws the class asked
// for, or the class under a click, as a raster mask.

#include "ui/develop/develop_view.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include "ai/installation/model_installer.h"
#include "ai/masques_semantiques.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur_semantique.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

namespace {

constexpr int kCoteAnalyse = 1024;
// Kept in the source language and translated where it is shown, because this constant is
// initialised before any translator can be installed.
const QString kTexteAbsent = QStringLiteral(
    "Le modèle de sélection des éléments du paysage n'est pas installé. Installez-le depuis le menu de ce bouton, "
    "une fois (160 Mo).");

// Names the translation context explicitly, so that free functions and the background task find
// the same entries as the view's own texts.
QString trVuePaysage(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

QString texteAucunElement() {
    return trVuePaysage("Aucun élément du paysage reconnu à cet endroit. Cliquez sur le ciel ou la végétation.");
}

// Asked afresh at each call, so the menu and the sky shortcut notice a model installed during the
// session.
bool modelePaysagePresent() { return ai::ModelStore(racineMagasinPaysage()).present(ai::kModelePaysage); }

}  // namespace

// Picks the smallest raster size that keeps the mask's edge band acceptably narrow. A 1024 x 683
// plane is tried at 256, 384, 512 and 768; if none qualifies, it keeps 1024. An absent or
// malformed mask gives an empty result, which onSelectionSemantiquePrete reports as a mask that
// could not be recorded.
engine::ops::RasterMaskData delimitationMasqueSemantique(const ai::MasqueSemantique& masque) {
    const ai::PlanF32& p = masque.masque;
    // The routines below receive a bare pointer and the dimensions, so the data must hold exactly
    // width times height values.
    if (!masque.present || p.channels != 1 || p.width < 1 || p.height < 1 ||
        p.data.size() != std::size_t(p.width) * std::size_t(p.height))
        return {};
    int cote = std::max(p.width, p.height);
    for (int taille : {256, 384, 512, 768, 1024}) {
        // A size that reaches the plane's long side would gain nothing: a 500 x 300 plane is tried
        // at 256 and 384, then stays at 500.
        if (std::max(p.width, p.height) <= taille) break;
        // Sizes are tried in ascending order, so the first to widen the band by no more than 1.5
        // is the smallest that does.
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

// The table is indexed by the enum's numeric value, so its order must follow the enum's. A value
// outside 0 to 6 falls back to the label supplied by the ai module, without translation here.
QString DevelopView::libelleClasseTraduit(ai::ClasseSemantique classe) {
    static const char* const noms[] = {QT_TR_NOOP("Ciel"),     QT_TR_NOOP("Végétation"), QT_TR_NOOP("Eau"),
                                       QT_TR_NOOP("Montagne"), QT_TR_NOOP("Neige"),      QT_TR_NOOP("Sable"),
                                       QT_TR_NOOP("Bâtiment")};
    const int i = int(classe);
    return i >= 0 && i < 7 ? trVuePaysage(noms[i]) : QString::fromStdString(ai::libelleClasse(classe));
}

// The watcher is created at the first launch; until then the answer is no. Launching, cancelling
// and the status row all rely on this test.
bool DevelopView::selectionSemantiqueEnCours() const {
    return paysageWatcher_ != nullptr && paysageWatcher_->isRunning();
}

// ---- Button, status row and menu

void DevelopView::construireEtatPaysage(QWidget* parent, QBoxLayout* layout) {
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    auto* info = new QLabel(parent);
    // The label, bar and cancel button are looked up later by object name rather than kept as
    // members, so a renamed widget would silently stop being updated.
    info->setObjectName(QStringLiteral("maskPaysageInfo"));
    info->setWordWrap(true);
    // Messages from the model store and the installer end up here; plain text keeps any markup in
    // them from being interpreted.
    info->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(info, [] { return hintStyleSheet(); });
    info->hide();
    layout->addWidget(info);
    barrePreparationModeleSous(info, QStringLiteral("maskPaysageBarreModele"));
    auto* annuler = new QPushButton(tr("Annuler"), parent);
    annuler->setProperty("arAnnuler", true);
    annuler->setObjectName(QStringLiteral("maskPaysageCancelBtn"));
    annuler->setMinimumHeight(22);
    annuler->setCursor(Qt::PointingHandCursor);
    annuler->setToolTip(tr("Interrompt l'analyse en cours sans toucher à la photo."));
    annuler->hide();
    connect(annuler, &QPushButton::clicked, this, &DevelopView::annulerSelectionSemantique);
    layout->addWidget(annuler);
    // The timer belongs to the view and is created once, so building the row again does not add a
    // second tick per second.
    if (e.paysageMinuterie == nullptr) {
        e.paysageMinuterie = new QTimer(this);
        e.paysageMinuterie->setInterval(1000);
        connect(e.paysageMinuterie, &QTimer::timeout, this, [this] {
            // The displayed waiting time is a count of ticks; the duration given with the result
            // is measured separately inside the task.
            ++selectionsIA_->masquesIA().paysageSecondes;
            majEtatSelectionSemantique();
        });
    }
}

void DevelopView::ouvrirMenuPaysage() {
    auto* bouton = findChild<QPushButton*>(QStringLiteral("maskPaysageBtn"));
    if (bouton == nullptr) return;
    // Refusals go to the render message and end the method, so no menu opens.
    const auto refuser = [this](const QString& texte) {
        rendus_->messageRendu() = texte;
        update();
    };
    if (!session_.photo()) return refuser(tr("Éléments du paysage%1: ouvrez d'abord une photo").arg(theme::kNbsp));
    if (rendus_->image().isNull())
        return refuser(tr("Éléments du paysage%1: attendez le premier rendu de la photo").arg(theme::kNbsp));
    if (selectionSemantiqueEnCours())
        return refuser(tr("Éléments du paysage%1: une analyse est déjà en cours").arg(theme::kNbsp));
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    auto* info = findChild<QLabel*>(QStringLiteral("maskPaysageInfo"));
    // During an installation the label carries the download progress, which must not be replaced
    // by the "not installed" notice.
    if (!modelePaysagePresent() && info != nullptr && !(e.paysageInstallateur && e.paysageInstallateur->enCours())) {
        info->setText(trVuePaysage(kTexteAbsent.toUtf8().constData()));
        info->show();
        ServiceInstallation::instance()->habiller(ai::kModelePaysage, info, nullptr, [this, info] {
            // An analysis may have taken over the label by the time this runs, in which case its
            // status has to stay visible.
            if (!selectionSemantiqueEnCours()) info->hide();
        });
    }
    // Shown without a nested event loop; it goes when it closes.
    QMenu* menu = construireMenuPaysage();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(bouton->mapToGlobal(QPoint(0, bouton->height())));
}

// Built anew for each opening, so its content reflects the model's state at that moment: the list
// of classes when it is present, otherwise a disabled status line and the installation entry.
QMenu* DevelopView::construireMenuPaysage() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("maskPaysageMenu"));
    menu->setToolTipsVisible(true);
    if (modelePaysagePresent()) {
        for (ai::ClasseSemantique classe : ai::classesExposees()) {
            QAction* a = menu->addAction(libelleClasseTraduit(classe));
            a->setToolTip(tr("Le premier calcul prend quelques secondes, puis le masque se corrige au pinceau."));
            // The class is captured by value for each entry; the point is passed as zeros because
            // it is read only when auPoint is true.
            connect(a, &QAction::triggered, this, [this, classe] { lancerSelectionSemantique(classe, false, 0, 0); });
        }
        return menu;
    }
    const EtatMasquesIA& e = selectionsIA_->masquesIA();
    QAction* etat = menu->addAction(tr("Modèle non installé"));
    etat->setEnabled(false);
    etat->setToolTip(trVuePaysage(kTexteAbsent.toUtf8().constData()));
    // No installer exists before the first request, hence the null test; the same possibly null
    // pointer is handed to the label and tooltip helpers below.
    const bool occupe = e.paysageInstallateur != nullptr && e.paysageInstallateur->enCours();
    QAction* installer =
        menu->addAction(occupe ? tr("Installation en cours…")
                               : ModelInstaller::libelleInstallation(e.paysageInstallateur,
                                                                     tr("Installer le modèle (160 Mo)")));
    installer->setObjectName(QStringLiteral("paysageInstaller"));
    installer->setEnabled(!occupe);
    installer->setToolTip(ModelInstaller::aideInstallation(
        e.paysageInstallateur, tr("Télécharge une fois le modèle local de reconnaissance du paysage.")));
    // Comes after the general tooltip so that its explanation replaces it. A running installation
    // keeps its own wording.
    if (!occupe && !ModelInstaller::installable(ai::kModelePaysage)) {
        installer->setEnabled(false);
        installer->setToolTip(ModelInstaller::texteNonInstallable());
    }
    connect(installer, &QAction::triggered, this, &DevelopView::installerModelePaysage);
    return menu;
}

// The installer is created at the first request and kept, so its signals are connected once;
// connecting at each call would run the handlers several times.
void DevelopView::installerModelePaysage() {
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    if (e.paysageInstallateur == nullptr) {
        e.paysageInstallateur = new ModelInstaller(this);
        connect(e.paysageInstallateur, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    // The label is looked up at each signal, so progress that arrives when the
                    // panel has none is simply dropped.
                    auto* info = findChild<QLabel*>(QStringLiteral("maskPaysageInfo"));
                    if (info == nullptr) return;
                    // A total below 1 means no usable size, so the step's name stands alone.
                    // Otherwise whole units of 1048576 bytes are shown: 52428800 of 167772160
                    // reads 50 of 160.
                    info->setText(total < 1 ? tr("%1…").arg(libelle)
                                            : tr("%1%2: %3 Mo sur %4")
                                                  .arg(libelle, theme::kNbsp)
                                                  .arg(fait / 1048576)
                                                  .arg(total / 1048576));
                    info->show();
                });
        connect(e.paysageInstallateur, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            auto* info = findChild<QLabel*>(QStringLiteral("maskPaysageInfo"));
            if (info == nullptr) return;
            // A failure without a message is presented as an abandoned installation; any other
            // failure shows its own text.
            info->setText(ok                  ? tr("Modèle installé. Choisissez un élément dans le menu du bouton.")
                          : !message.isEmpty() ? message
                                               : tr("Installation abandonnée."));
            info->show();
        });
    }
    if (e.paysageInstallateur->enCours()) return;
    // The download text appears only if the launch was accepted; after a refusal this method
    // leaves the label alone.
    if (e.paysageInstallateur->lancer(ai::kModelePaysage)) {
        if (auto* info = findChild<QLabel*>(QStringLiteral("maskPaysageInfo"))) {
            info->setText(tr("Téléchargement…"));
            info->show();
        }
    }
}

// ---- Launch, task, result

void DevelopView::selectionnerCiel() {
    // The direct path needs a photo, its first render, no running analysis and the model. When one
    // is lacking, the menu method gives the refusal or offers the installation.
    if (session_.photo() && !rendus_->image().isNull() && !selectionSemantiqueEnCours() && modelePaysagePresent())
        lancerSelectionSemantique(ai::ClasseSemantique::Ciel, false, 0, 0);
    else
        ouvrirMenuPaysage();
}

// The sky class is a placeholder here: the task replaces it with the class found under the point,
// or draws no mask if none qualifies. The point is given as fractions of the frame's width and
// height.
void DevelopView::lancerSelectionSemantiqueAuPoint(double u, double v) {
    lancerSelectionSemantique(ai::ClasseSemantique::Ciel, true, u, v);
}

// Runs on the interface thread and hands everything the task needs over by value. A launch is
// ignored without a photo or a render, or while an analysis is running, so there is one task at a
// time per view.
void DevelopView::lancerSelectionSemantique(ai::ClasseSemantique classe, bool auPoint, double u, double v) {
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!session_.photo() || rendus_->image().isNull() || selectionSemantiqueEnCours()) return;
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    const QString libelle = libelleClasseTraduit(classe);
    // Compared with the current generation when the task ends, so that a result computed for one
    // photo is not applied to another.
    e.paysageGeneration = session_.photoGen();
    e.paysageSecondes = 0;
    // Each run gets its own stop request and progress value, shared with the task; a cancellation
    // left from the previous run therefore cannot abort this one.
    e.paysageArret = std::make_shared<ai::ArretSemantique>();
    e.paysageProgression = std::make_shared<std::atomic<int>>(10);
    if (e.paysageMinuterie != nullptr) e.paysageMinuterie->start();
    e.analysePaysageEnCours = true;
    rendus_->messageRendu() = auPoint ? tr("Éléments du paysage%1: repérage de l'élément cliqué…").arg(theme::kNbsp)
                                      : tr("Éléments du paysage%1: %2…").arg(theme::kNbsp, libelle);
    std::shared_ptr<ai::AnalyseSemantique> analyse;
    // An analysis holds the probabilities of the classes, so asking for a second element on the
    // same photo skips both the model and the inference. A change of photo generation rules the
    // stored one out.
    if (e.paysageAnalyse && e.paysageAnalyseGeneration == session_.photoGen()) analyse = e.paysageAnalyse;
    if (paysageWatcher_ == nullptr) {
        paysageWatcher_ = new QFutureWatcher<PaysageResult>(this);
        connect(paysageWatcher_, &QFutureWatcher<PaysageResult>::finished, this,
                &DevelopView::onSelectionSemantiquePrete);
    }
    paysageWatcher_->setFuture(QtConcurrent::run(
        [base = analyse ? nullptr : base, reglages = session_.params(), iso = session_.photo()->iso, analyse, classe,
         libelle, segmenteur = selectionsIA_->modelesIA().paysage, arret = e.paysageArret, phase = e.paysageProgression,
         racine = racineMagasinPaysage(), auPoint, u, v] {
            PaysageResult res;
            res.label = libelle;
            res.segmenter = segmenteur;
            res.analysis = analyse;
            QElapsedTimer chrono;
            chrono.start();
            if (analyse) {
                res.analysisReused = true;
            } else {
                phase->store(10);
                // The view's model is used if it has one, otherwise the reserve is asked. The
                // handle travels back in the result so that the view can keep it.
                if (!res.segmenter) {
                    std::string message;
                    res.segmenter = ai::ReserveModeles::instance()->paysage(ai::ModelStore(racine), &message, nullptr);
                    if (!res.segmenter) {
                        res.error = QString::fromStdString(message);
                        return res;
                    }
                }
                // Obtaining the model may take a while; this check avoids rendering the analysis
                // plane for a request already cancelled.
                if (arret->demande()) {
                    res.abandoned = true;
                    return res;
                }
                // A missing base image gives an empty plane, which ends as the same readable error
                // as a failed render.
                const ai::PlanF32 plan =
                    base ? planAnalyseMasques(*base, reglages, iso, kCoteAnalyse, false) : ai::PlanF32{};
                if (plan.data.empty()) {
                    res.error = trVuePaysage("le rendu de la photo n'a pas pu être lu");
                    return res;
                }
                auto nouvelle = std::make_shared<ai::AnalyseSemantique>();
                std::string message;
                // A false return carries two meanings: an empty message is a stop on request, a
                // non-empty one a real failure.
                if (!res.segmenter->analyser(plan, nouvelle.get(), arret.get(), phase.get(), &message)) {
                    if (message.empty())
                        res.abandoned = true;
                    else
                        res.error = QString::fromStdString(message);
                    return res;
                }
                // Handed to the result only after success, so a partial analysis cannot be stored
                // for reuse.
                res.analysis = nouvelle;
            }
            // Applies to reused analyses as well. The analysis stays in the result, so a
            // cancellation at this point does not lose the finished work.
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
                    // Fractions become a cell of the probability grid. The clamp covers the far
                    // edge: with w = 256, u = 1.0 gives 256, brought back to column 255.
                    const int c = std::clamp(int(u * w), 0, w - 1), r = std::clamp(int(v * h), 0, h - 1);
                    // A class must average strictly above one third to be chosen. With sky at 0.30
                    // and vegetation at 0.45, vegetation wins; with 0.30 and 0.32, nothing is
                    // recognised. On a tie, the class listed first stays.
                    double meilleure = 1.0 / 3.0;
                    for (ai::ClasseSemantique k : offertes) {
                        const std::vector<float>& p = a.probabilites[size_t(int(k))];
                        // The sums below index the plane as w by h, so a class whose plane has
                        // another size is left out.
                        if (p.size() != std::size_t(w) * std::size_t(h)) continue;
                        double somme = 0;
                        int n = 0;
                        // Averages the 3 x 3 cells around the click, which softens the effect of a
                        // single stray cell. The window is cut at the borders, so a corner uses 4
                        // cells; the clicked cell is inside the grid, so n is at least 1.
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
                // Finding nothing is information, not an error, and the analysis goes back with
                // the result: clicking elsewhere on the same photo will not run the model again.
                if (!trouvee) {
                    res.info = texteAucunElement();
                    res.elapsedMs = double(chrono.nsecsElapsed()) / 1e6;
                    return res;
                }
                // The label captured at launch was that of the placeholder class.
                res.label = libelleClasseTraduit(choisie);
            }
            ai::MasqueSemantique masque;
            if (!ai::masqueDeClasse(a, choisie, &masque)) {
                res.error = trVuePaysage("l'analyse de la photo est inexploitable");
                return res;
            }
            res.coverage = masque.couverture;
            // A class absent from the photo is a normal outcome: the result carries an explanation
            // and an empty mask.
            if (masque.present)
                res.mask = delimitationMasqueSemantique(masque);
            else
                res.info = trVuePaysage(ai::messageClasseAbsente(choisie).c_str());
            res.elapsedMs = double(chrono.nsecsElapsed()) / 1e6;
            return res;
        }));
    // Must follow setFuture, since the row shows its cancel button and text only while the watcher
    // reports a running task.
    majEtatSelectionSemantique();
    update();
}

// Back on the interface thread, this stores what can be reused, then adds the mask or explains why
// there is none. What is kept depends on the stage reached, so the order of the tests matters.
void DevelopView::onSelectionSemantiquePrete() {
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    e.analysePaysageEnCours = false;
    if (e.paysageMinuterie != nullptr) e.paysageMinuterie->stop();
    if (e.paysageProgression) e.paysageProgression->store(0);
    const QFuture<PaysageResult> f = paysageWatcher_->future();
    // A future may finish without any result, and reading it then would be invalid; only the
    // status row is refreshed.
    if (f.resultCount() < 1) return majEtatSelectionSemantique();
    const PaysageResult res = f.result();
    // The model does not depend on the photo, so it is kept even when the result is about to be
    // dropped for a change of photo. A model the view already holds is not replaced.
    if (res.segmenter && !selectionsIA_->modelesIA().paysage) selectionsIA_->modelesIA().paysage = res.segmenter;
    // Undoes the disabling done by annulerSelectionSemantique, before any early return for another
    // photo, so the next analysis can be cancelled.
    if (auto* annuler = findChild<QWidget*>(QStringLiteral("maskPaysageCancelBtn"))) annuler->setEnabled(true);
    if (!session_.photo() || e.paysageGeneration != session_.photoGen()) {
        majEtatSelectionSemantique();
        update();
        return;
    }
    // Stored before the abandonment test: a run cancelled after its inference still spares the
    // next one that work.
    if (res.analysis) {
        e.paysageAnalyse = res.analysis;
        e.paysageAnalyseGeneration = e.paysageGeneration;
    }
    rendus_->messageRendu().clear();
    // The task is no longer running, so this hides the button and the bar without touching the
    // label, which receives the final message below.
    majEtatSelectionSemantique();
    QString message;
    // The stop request is read again here because it may have come after the task's last check; it
    // outranks a finished mask, so nothing is added to the photo.
    if (res.abandoned || (e.paysageArret && e.paysageArret->demande())) {
        message = tr("Analyse abandonnée. La photo n'a pas été modifiée.");
    } else if (!res.error.isEmpty()) {
        message = res.error;
    } else if (!res.info.isEmpty()) {
        message = res.info;
    } else if (res.mask.width >= 1 && res.mask.height >= 1 && !res.mask.weights.empty()) {
        masques_->ajouterMasqueRaster(res.label, res.mask, false);
        // Coverage is a fraction turned into a percentage with one decimal: 0.4237 is shown as
        // 42.4.
        const QString part = QString::number(res.coverage * 100, 'f', 1);
        message = res.analysisReused
                      ? tr("%1%2: %3%2% de l'image, analyse déjà faite.").arg(res.label, theme::kNbsp, part)
                      : tr("%1%2: %3%2% de l'image, en %4 s.")
                            .arg(res.label, theme::kNbsp, part, QString::number(res.elapsedMs / 1000, 'f', 1));
    } else {
        message = tr("Le masque n'a pas pu être enregistré ici.");
    }
    if (auto* info = findChild<QLabel*>(QStringLiteral("maskPaysageInfo"))) {
        info->setText(message);
        info->show();
    }
    update();
}

void DevelopView::majEtatSelectionSemantique() {
    const EtatMasquesIA& e = selectionsIA_->masquesIA();
    const bool enCours = selectionSemantiqueEnCours();
    if (auto* annuler = findChild<QWidget*>(QStringLiteral("maskPaysageCancelBtn"))) annuler->setVisible(enCours);
    // Phase 10 covers obtaining the model, 1 to 3 the steps of the analysis and 11 the drawing of
    // the mask; 0 means no run in progress. The task writes the value and this method reads it,
    // hence the atomic.
    const int phase = e.paysageProgression ? e.paysageProgression->load() : 0;
    if (auto* barre = findChild<QWidget*>(QStringLiteral("maskPaysageBarreModele")))
        barre->setVisible(phase == 10 && e.paysageSecondes > 0 && enCours);
    auto* info = findChild<QLabel*>(QStringLiteral("maskPaysageInfo"));
    // Outside a run the label is left alone; otherwise a refresh would wipe the last result or
    // error message.
    if (info == nullptr || !enCours) return;
    const QString etape = phase == 1    ? tr("préparation de l'image")
                          : phase == 2  ? tr("analyse de la scène")
                          : phase == 3  ? tr("lecture des régions")
                          : phase == 11 ? tr("tracé du masque")
                                        : QString();
    info->setText(texteAttenteModele(phase == 10, etape, tr("Analyse en cours"), e.paysageSecondes));
    info->show();
}

// Only asks for the stop: the task goes on until its next check, and onSelectionSemantiquePrete
// then announces the abandonment. Until it returns, no new analysis can start.
void DevelopView::annulerSelectionSemantique() {
    if (!selectionSemantiqueEnCours()) return;
    EtatMasquesIA& e = selectionsIA_->masquesIA();
    if (e.paysageArret) e.paysageArret->demander();
    // Another tick would replace the cancellation text below with the waiting message.
    if (e.paysageMinuterie != nullptr) e.paysageMinuterie->stop();
    if (auto* info = findChild<QLabel*>(QStringLiteral("maskPaysageInfo"))) {
        info->setText(tr("Annulation en cours…"));
        info->show();
    }
    // Shows that the request was taken and blocks further clicks; the button is enabled again when
    // the task has ended.
    if (auto* annuler = findChild<QWidget*>(QStringLiteral("maskPaysageCancelBtn"))) annuler->setEnabled(false);
    rendus_->messageRendu().clear();
    update();
}

}  // namespace vantorel
