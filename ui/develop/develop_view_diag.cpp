// Developer instruments of the develop view: render-latency traces on
// standard error ("ARL_DIAG_RENDU", kept by diagnostics_rendu.h), the timed
// gesture scenario ("ARL_DIAG_RENDU_SCENARIO"), the proof steps run once a
// photo's base has loaded, and the hooks through which a proof tool injects
// finished results. Nothing here acts unless its variable is set or a hook
// is called.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/model/local_mask.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {

namespace {

// The leaf items a preset or simulation tree can apply; the one under the
// smallest group wins (the first met on a tie).
QTreeWidgetItem* choisirFeuille(QTreeWidget* arbre, bool simulations) {
    QTreeWidgetItem* choisi = nullptr;
    // Means something only once choisi is set; the test below checks the pointer first, so the
    // initial 0 does not shut out the first candidate.
    int meilleur = 0;
    std::function<void(QTreeWidgetItem*)> parcourir = [&](QTreeWidgetItem* item) {
        // Only children are examined, so a top-level item without children is never chosen. An
        // item with children counts as a group and is walked through, not offered.
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* c = item->child(i);
            if (c->childCount() > 0) {
                parcourir(c);
                continue;
            }
            const QVariant v = c->data(0, Qt::UserRole);
            // The stored type tells what a leaf is: simulations carry a non-empty string, presets
            // an integer of at least 1. Testing the exact type matters, since a QVariant would
            // readily convert one into the other.
            const bool candidat = simulations ? (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                                              : (v.typeId() == QMetaType::Int && v.toInt() >= 1);
            // The strict comparison keeps the first on a tie: with groups of 5, 2 and 2 items
            // holding candidates, the first candidate of the second group wins. The size counts
            // all direct children, including those that are not candidates.
            if (candidat && (choisi == nullptr || item->childCount() < meilleur)) {
                choisi = c;
                meilleur = item->childCount();
            }
        }
    };
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) parcourir(arbre->topLevelItem(i));
    return choisi;
}

// Plays a user's click on the chosen leaf. A missing tree or one without a candidate leaves
// everything as it was.
void choisirDansArbre(QWidget* vue, const QString& nom, bool simulations) {
    auto* arbre = vue->findChild<QTreeWidget*>(nom);
    if (arbre == nullptr) return;
    QTreeWidgetItem* item = choisirFeuille(arbre, simulations);
    if (item == nullptr) return;
    std::function<void(QTreeWidgetItem*)> replier = [&](QTreeWidgetItem* i) {
        if (i->childCount() > 0) i->setExpanded(false);
        for (int k = 0; k < i->childCount(); ++k) replier(i->child(k));
    };
    // The whole tree is folded first and then only the leaf's ancestors are opened, so the view
    // shows that one branch and can scroll to the item.
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) replier(arbre->topLevelItem(i));
    for (QTreeWidgetItem* a = item->parent(); a != nullptr; a = a->parent()) a->setExpanded(true);
    arbre->setCurrentItem(item);
    arbre->scrollToItem(item);
    // Setting the current item does not emit itemClicked, so the signal is sent by hand to reach
    // the handlers of a real click.
    emit arbre->itemClicked(item, 0);
}

}  // namespace

// ---- Render traces

void DevelopView::diagDemandeRendu() { diag_->noterDemande(rendus_->revisions().demandee); }

// Counterpart of diagDemandeRendu: one notes the revision asked for, the other the revision shown,
// and the label tells which display path delivered it.
void DevelopView::diagRevisionAffichee(const char* libelle) {
    diag_->noterAffichee(rendus_->revisions().affichee, libelle);
}

void DevelopView::diagLancerScenario() {
    // prendreScenario comes last, so it is called only when the traces and the scenario are both
    // enabled.
    if (!diag_->actif() || !optionsDeveloppement().diagRenduScenario || !diag_->prendreScenario()) return;
    struct Pas {
        // Counted from the launch, not from the previous step: the timers all start together in
        // the loop below. The steps stand 8000 ms apart, from 3000 to 59000, which leaves time for
        // each render.
        int ms;
        const char* libelle;
        std::function<void()> action;
    };
    // Looks the selected mask up again at each step. A pointer kept from one step to the next
    // could dangle after push_back moves the vector; a selection out of range gives null and the
    // step does nothing.
    const auto masque = [this]() -> engine::LocalMask* {
        const int i = masques_->selectionne();
        if (i < 0 || i >= int(session_.params().masks.size())) return nullptr;
        return &session_.params().masks[size_t(i)];
    };
    const QList<Pas> pas = {
        {3000, "rotation à gauche (bouton Rotate)", [this] { rotateCrop(-1); }},
        {11000, "miroir horizontal (bouton Flip)", [this] { flipCropAxis(false); }},
        {19000, "réinitialisation du recadrage (bouton Reset)",
         [this] {
             // Goes through the button itself, so its own handler runs; without the button the
             // step has no effect.
             if (auto* b = findChild<QAbstractButton*>(QStringLiteral("cropResetBtn")); b != nullptr) b->click();
         }},
        {27000, "ajout d'un masque radial",
         [this] {
             leaveCropMode(true);
             engine::LocalMask m;
             m.type = engine::LocalMask::Type::Radial;
             session_.params().masks.push_back(m);
             // The new mask is the last: with two masks already there, the size is now 3 and the
             // index 2. It is selected before the list and controls are reloaded, so that they
             // show it.
             masques_->selectionner(int(session_.params().masks.size()) - 1);
             masques_->reloadMaskList();
             masques_->syncMaskControls();
             scheduleRender();
         }},
        {35000, "œil du masque (masquer)",
         [this, masque] {
             if (auto* m = masque()) {
                 m->visible = false;
                 scheduleRender();
             }
         }},
        {43000, "Inverser le masque",
         [this, masque] {
             if (auto* m = masque()) {
                 m->inverted = true;
                 scheduleRender();
             }
         }},
        {51000, "deuxième rotation à gauche (bouton Rotate)", [this] { rotateCrop(-1); }},
        {59000, "rotation à droite (bouton Rotate)", [this] { rotateCrop(1); }},
    };
    for (const Pas& p : pas) {
        // The step is copied into the lambda because the list is gone when the timer fires.
        // Passing the view as context drops the remaining steps if the view is destroyed.
        QTimer::singleShot(p.ms, this, [this, p] {
            std::fprintf(stderr, "[diag-rendu] t=%lld ms geste : %s\n", static_cast<long long>(diag_->ecoule()),
                         p.libelle);
            p.action();
            // Read after the action, so this line gives the revision reached once the gesture has
            // been made.
            std::fprintf(stderr, "[diag-rendu]   révision demandée : %llu\n",
                         static_cast<unsigned long long>(rendus_->revisions().demandee));
        });
    }
}

void DevelopView::effacerStatutApresRendu() {
    rendus_->effacerMessageFini();
}

// ---- Proof steps after the base has loaded

void DevelopView::lancerEtapesPreuve() {
    // The steps need an image, so nothing runs without a base. Each option is tested on its own
    // and several may combine; they then start in the order written here, with the delayed ones
    // following on their timers.
    if (!rendus_->base()) return;
    const OptionsDeveloppement& options = optionsDeveloppement();
    if (options.regle) {
        enterCropMode();
        // The segment runs 200 across and 35 down, a slope of about 9.9 degrees, enough for the
        // straightening to be visible.
        recadrage_->applyRulerSegment(QPointF(100, 300), QPointF(300, 335));
    }
    if (options.recadrageQuartTour) {
        enterCropMode();
        // The draft is written directly, without a control to announce it, so the render and
        // repaint must be requested here.
        recadrage_->brouillon().quarterTurns = 1;
        scheduleRender();
        update();
    }
    if (!options.outilDetail.isEmpty()) onToolRailSelected(QString::fromLatin1(options.outilDetail));
    if (options.preuveDeplier) {
        // The construction is completed first, because findChild can only return sections that
        // already exist; those not found are skipped.
        terminerConstruction();
        for (const char* nom : {"section-edition-debruitage-ia", "section-edition-deflou", "section-masque-sujet-fond",
                                "section-edition-portrait", "section-edition-paysage", "section-edition-flou-objectif",
                                "section-edition-detail"})
            if (auto* s = findChild<CollapsibleSection*>(QString::fromLatin1(nom)); s != nullptr)
                s->setExpandedSansPersister(true);
    }
    {
        bool ok = false;
        const double x = options.preuveZoom.toDouble(&ok);
        // An empty or non-numeric value leaves ok false, and 1 or less is ignored. The number
        // multiplies the fitted scale: 2 with a fit factor of 0.25 asks for a zoom of 0.5.
        if (ok && x > 1.0) {
            setZoomContinuous(x * fitFactor());
            if (options.preuveZoomCoin) {
                // The far corner is set as focus after the zoom, then clampFocus brings it back to
                // what the zoomed view allows.
                toile_.poserFocus(QPointF(1.0, 1.0));
                clampFocus();
                update();
            }
        }
    }
    if (!options.preuveLot2.isEmpty()) {
        const QByteArray v = options.preuveLot2;
        // "avant" is a reserved word that toggles the before/after display; any other value is
        // passed on as the loading state to show.
        if (v == "avant") {
            avantApres_->basculerAffichage();
        } else {
            diag_->poserEtatChargementPreuve(QString::fromUtf8(v));
            majZoneChargement();
        }
    }
    if (!options.capturePanneau.isEmpty()) {
        const QString chemin = QString::fromLocal8Bit(options.capturePanneau);
        // The capture waits six seconds for the panel to settle, and looks up the current page
        // only then, as it may have changed.
        QTimer::singleShot(6000, this, [this, chemin] {
            if (disposition_->pilesModules == nullptr || disposition_->pilesModules->currentWidget() == nullptr) return;
            QWidget* page = disposition_->pilesModules->currentWidget();
            // Grabs the content of a scroll area rather than the area itself, so the picture holds
            // the full height and not just the visible part.
            if (auto* zone = qobject_cast<QScrollArea*>(page); zone != nullptr && zone->widget() != nullptr)
                page = zone->widget();
            page->grab().save(chemin, "PNG");
        });
    }
    if (!options.preuvePresetSim.isEmpty()) {
        for (const char* nom : {"section-presets-classics", "section-presets-simulations"})
            if (auto* s = findChild<CollapsibleSection*>(QString::fromLatin1(nom)); s != nullptr)
                s->setExpandedSansPersister(true);
        // Fixes the order of the two clicks. With "preset-puis-sim" the preset tree is clicked
        // first and the simulation tree second; any other value does the reverse. The last
        // argument must match the tree, as it selects which kind of leaf is looked for.
        const bool presetPuisSim = options.preuvePresetSim == "preset-puis-sim";
        choisirDansArbre(this, presetPuisSim ? QStringLiteral("presetsArbre") : QStringLiteral("simulationsArbre"),
                         !presetPuisSim);
        choisirDansArbre(this, presetPuisSim ? QStringLiteral("simulationsArbre") : QStringLiteral("presetsArbre"),
                         presetPuisSim);
        // Printed after both clicks, to show which simulation remains once the second choice has
        // acted on the first.
        std::fprintf(stderr, "preuve preset/simulation : clutId=\"%s\"\n", session_.params().filmSim.clut.c_str());
    }
    if (!options.recadrageAnnuler.isEmpty()) {
        const bool apres = options.recadrageAnnuler == "apres";
        QTimer::singleShot(400, this, [this, apres] {
            setCursorTool(QStringLiteral("crop"));
            // setValue emits valueChanged, which the sliders' own handlers take.
            if (auto* c = findChild<QAbstractSlider*>(QStringLiteral("perspVertSlider")); c != nullptr) c->setValue(35);
            if (auto* c = findChild<QAbstractSlider*>(QStringLiteral("perspHorzSlider")); c != nullptr) c->setValue(-20);
            // Started from inside the first timer, so the undo comes 600 ms after the sliders
            // move, about one second after this method.
            if (apres) QTimer::singleShot(600, this, &DevelopView::undo);
        });
    }
    if (!options.developDeplier.isEmpty()) {
        const QString valeur = QString::fromUtf8(options.developDeplier);
        QTimer::singleShot(300, this, [this, valeur] {
            // Takes a list separated by commas, with spaces allowed: "a, b" opens "section-a" and
            // "section-b". Empty parts and unknown names are passed over.
            for (const QString& partie : valeur.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString nom = partie.trimmed();
                if (nom.isEmpty()) continue;
                if (auto* s = findChild<CollapsibleSection*>(QStringLiteral("section-") + nom); s != nullptr)
                    s->setExpandedSansPersister(true);
            }
        });
    }
    if (!options.perspective.isEmpty()) {
        const QByteArray v = options.perspective;
        QTimer::singleShot(300, this, [this, v] {
            if (!recadrage_->actif()) enterCropMode();
            if (v == "auto") return;  // the automatic Upright comes with the crop tool
            // Text that is not a number converts to 0, and the range is held to plus or minus 100:
            // "140" gives 100.
            recadrage_->brouillon().perspVert = std::clamp(v.toDouble(), -100.0, 100.0);
            if (auto* c = findChild<QAbstractSlider*>(QStringLiteral("perspVertSlider")); c != nullptr) {
                // The slider takes whole numbers while the draft keeps its decimals: 12.6 stays in
                // the draft and shows as 13. The flag tells handlers that test it that this is no
                // user's change, so the rounded value is not written back.
                synchronisationControles_ = true;
                c->setValue(int(std::lround(recadrage_->brouillon().perspVert)));
                synchronisationControles_ = false;
            }
            scheduleRender();
            update();
        });
    }
}

// ---- Proof hooks

void DevelopView::retourApercuInitialPourTest(const QImage& image, quint64 etiquette) {
    // Sends a finished image through the real delivery path, so prendreApercuInitial judges it
    // like any other. It carries the current photo generation, which leaves the given label as the
    // value the caller can vary.
    ResultatImageLook r;
    r.image = image;
    r.photoGen = session_.photoGen();
    r.epoqueRefus = etiquette;
    rendus_->apercuInitial().lancer([r](const CancelToken&) { return r; },
                                    [this](const ResultatImageLook& livre) { rendus_->prendreApercuInitial(livre); });
}

void DevelopView::retourPleinPourTest(const QImage& image, quint64 etiquette) {
    // The buffer label is set before the launch, because the delivery ends in onFullRenderFinished
    // and the label must already be in place by then. The image itself follows the usual path,
    // including the flag for an outdated result.
    rendus_->tamponPleineRes = TamponRendu{etiquette, nullptr, 0};
    rendus_->pleineRes().lancer([image](const CancelToken*) { return SortieRendu{image, std::string()}; },
                                [this](SortieRendu sortie, bool perime) {
                                    onFullRenderFinished(std::move(sortie), perime);
                                });
}

}  // namespace vantorel
