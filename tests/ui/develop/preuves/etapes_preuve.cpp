// The proof steps after a photo's base has loaded and the timed gesture
// scenario, driven through the develop view's public interface.

#include "tests/ui/develop/preuves/etapes_preuve.h"

#include "engine/model/local_mask.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/collapsible_section.h"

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

namespace vantorel {

namespace {

// The leaf items a preset or simulation tree can apply; the one under the
// smallest group wins (the first met on a tie).
QTreeWidgetItem* choisirFeuille(QTreeWidget* arbre, bool simulations) {
    QTreeWidgetItem* choisi = nullptr;
    int meilleur = 0;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem*)> parcourir = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* c = item->child(i);
            // An item with children is a group: it is searched but never chosen itself.
            if (c->childCount() > 0) {
                parcourir(c);
                continue;
            }
            // The type of the stored data tells what can be applied: a non-empty string in the
            // simulation tree, an integer of at least 1 in the preset tree. Other leaves are
            // skipped.
            const QVariant v = c->data(0, Qt::UserRole);
            const bool candidat = simulations ? (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                                              : (v.typeId() == QMetaType::Int && v.toInt() >= 1);
            // The strict comparison keeps the first of equals: with groups of 4, 2 and 2
            // applicable leaves, the first leaf of the second group wins. The size counts every
            // direct child of the group, applicable or not.
            if (candidat && (choisi == nullptr || item->childCount() < meilleur)) {
                choisi = c;
                meilleur = item->childCount();
            }
        }
    };
    // Only what lies below a top-level item is examined, so the chosen item has a parent. The
    // result is null when nothing qualifies.
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) parcourir(arbre->topLevelItem(i));
    return choisi;
}

void choisirDansArbre(QWidget* vue, const QString& nom, bool simulations) {
    auto* arbre = vue->findChild<QTreeWidget*>(nom);
    if (arbre == nullptr) return;
    QTreeWidgetItem* item = choisirFeuille(arbre, simulations);
    if (item == nullptr) return;
    // Everything is folded first and the branch of the chosen item opened afterwards; in the other
    // order the folding would hide it again.
    std::function<void(QTreeWidgetItem*)> replier = [&](QTreeWidgetItem* i) {
        if (i->childCount() > 0) i->setExpanded(false);
        for (int k = 0; k < i->childCount(); ++k) replier(i->child(k));
    };
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) replier(arbre->topLevelItem(i));
    for (QTreeWidgetItem* a = item->parent(); a != nullptr; a = a->parent()) a->setExpanded(true);
    arbre->setCurrentItem(item);
    arbre->scrollToItem(item);
    // Making an item current does not emit itemClicked, so the signal is sent by hand for whatever
    // is connected to a real click.
    emit arbre->itemClicked(item, 0);
}

// An unknown name is ignored, so names taken from the options can be passed without a check.
void deplier(DevelopView& vue, const QString& nom) {
    if (auto* s = vue.findChild<CollapsibleSection*>(nom); s != nullptr) s->setExpandedSansPersister(true);
}

}  // namespace

void brancherEtapesPreuve(DevelopView& vue) {
    DevelopView* v = &vue;
    // The view is also the context of the connection, which ends with it. The steps run again for
    // each base that becomes ready.
    QObject::connect(v, &DevelopView::basePrete, v, [v] { lancerEtapesPreuve(*v); });
    QObject::connect(v, &DevelopView::affinageAffiche, v, [v] { lancerScenarioGestes(*v); });
}

void lancerScenarioGestes(DevelopView& vue, double echelle) {
    // prendreScenario() is asked last: with the diagnostics or the option off, the short circuit
    // leaves it uncalled.
    if (!vue.diagnostics().actif() || !optionsDeveloppement().diagRenduScenario || !vue.diagnostics().prendreScenario())
        return;
    struct Pas {
        int ms;
        const char* libelle;
        std::function<void()> action;
    };
    DevelopView* v = &vue;
    // Finds the selected mask anew at each gesture. A pointer kept from one gesture to the next
    // could dangle, since adding a mask may move the whole vector. Null when nothing is selected
    // or the index is out of range.
    const auto masque = [v]() -> engine::LocalMask* {
        const int i = v->outil<OutilMasques>().selectionne();
        auto& masques = v->session().params().masks;
        if (i < 0 || i >= int(masques.size())) return nullptr;
        return &masques[size_t(i)];
    };
    // All delays count from the launch, not from the gesture before, and lie 8 s apart. echelle
    // stretches or shrinks them together: at 0.1 the first two fall at 300 and 1100 ms.
    const QList<Pas> pas = {
        {3000, "rotation à gauche (bouton Rotate)", [v] { v->outil<OutilRecadrage>().rotateCrop(-1); }},
        {11000, "miroir horizontal (bouton Flip)", [v] { v->outil<OutilRecadrage>().flipCropAxis(false); }},
        {19000, "réinitialisation du recadrage (bouton Reset)",
         [v] {
             if (auto* b = v->findChild<QAbstractButton*>(QStringLiteral("cropResetBtn")); b != nullptr) b->click();
         }},
        {27000, "ajout d'un masque radial",
         [v] {
             // Crop mode is left before the mask is added. The mask goes into the vector before it
             // is selected, because the index must exist: with two masks already there, the new
             // one is number 2. The list and the controls are refreshed after that.
             v->leaveCropMode(true);
             engine::LocalMask m;
             m.type = engine::LocalMask::Type::Radial;
             auto& masques = v->session().params().masks;
             masques.push_back(m);
             v->outil<OutilMasques>().selectionner(int(masques.size()) - 1);
             v->outil<OutilMasques>().reloadMaskList();
             v->outil<OutilMasques>().syncMaskControls();
             v->scheduleRender();
         }},
        {35000, "œil du masque (masquer)",
         [v, masque] {
             // Without a selected mask the gesture changes nothing and asks for no render, though
             // its lines are still printed.
             if (auto* m = masque()) {
                 m->visible = false;
                 v->scheduleRender();
             }
         }},
        {43000, "Inverser le masque",
         [v, masque] {
             if (auto* m = masque()) {
                 m->inverted = true;
                 v->scheduleRender();
             }
         }},
        {51000, "deuxième rotation à gauche (bouton Rotate)", [v] { v->outil<OutilRecadrage>().rotateCrop(-1); }},
        {59000, "rotation à droite (bouton Rotate)", [v] { v->outil<OutilRecadrage>().rotateCrop(1); }},
    };
    for (const Pas& p : pas) {
        // The step is copied into the timer because the list is gone once this function returns;
        // the label it points to is a string literal and stays valid.
        QTimer::singleShot(int(std::lround(p.ms * echelle)), v, [v, p] {
            std::fprintf(stderr, "[diag-rendu] t=%lld ms geste : %s\n",
                         static_cast<long long>(v->diagnostics().ecoule()), p.libelle);
            p.action();
            // Read after the action, so the number already includes any render the gesture
            // requested on the spot.
            std::fprintf(stderr, "[diag-rendu]   révision demandée : %llu\n",
                         static_cast<unsigned long long>(v->scheduler().revisions().demandee));
        });
    }
}

void lancerEtapesPreuve(DevelopView& vue) {
    // With no base there is nothing to act on, so a direct call at that point does nothing.
    if (!vue.scheduler().base()) return;
    DevelopView* v = &vue;
    const OptionsDeveloppement& options = optionsDeveloppement();
    if (options.regle) {
        // Crop mode is entered before the segment is applied. The line drawn goes 200 to the right
        // and 35 down, a tilt of about 9.9 degrees.
        vue.outilsCurseur().entrerRecadrage();
        vue.outil<OutilRecadrage>().applyRulerSegment(QPointF(100, 300), QPointF(300, 335));
    }
    if (options.recadrageQuartTour) {
        vue.outilsCurseur().entrerRecadrage();
        // The crop draft is changed directly, not through a control, so the render and the repaint
        // are asked for here.
        vue.outil<OutilRecadrage>().brouillon().quarterTurns = 1;
        vue.scheduleRender();
        vue.update();
    }
    if (!options.outilDetail.isEmpty()) vue.onToolRailSelected(QString::fromLatin1(options.outilDetail));
    if (options.preuveDeplier) {
        // Comes before the lookups by name, which pass over any section that does not exist yet.
        vue.construction().avancerTout(true);
        for (const char* nom : {"section-edition-debruitage-ia", "section-edition-deflou", "section-masque-sujet-fond",
                                "section-edition-portrait", "section-edition-paysage", "section-edition-flou-objectif",
                                "section-edition-detail"})
            deplier(vue, QString::fromLatin1(nom));
    }
    {
        bool ok = false;
        // The value is a multiple of the fitted size: "2" with a fit factor of 0.25 gives a zoom
        // of 0.5. Empty or unreadable text, and anything up to 1, leaves the zoom alone.
        const double x = options.preuveZoom.toDouble(&ok);
        if (ok && x > 1.0) {
            vue.zoom().setZoomContinuous(x * vue.zoom().fitFactor());
            // The corner is set after the zoom, and clampFocus() then works on that focus at the
            // new zoom.
            if (options.preuveZoomCoin) {
                vue.canvas().poserFocus(QPointF(1.0, 1.0));
                vue.zoom().clampFocus();
                vue.update();
            }
        }
    }
    if (!options.preuveLot2.isEmpty()) {
        const QByteArray lot = options.preuveLot2;
        // "avant" switches the before/after display; any other text is handed over as a loading
        // state, and the zone is refreshed after it has been set.
        if (lot == "avant") {
            vue.outil<OutilAvantApres>().basculerAffichage();
        } else {
            vue.diagnostics().poserEtatChargementPreuve(QString::fromUtf8(lot));
            vue.chargement().majZone();
        }
    }
    if (!options.capturePanneau.isEmpty()) {
        const QString chemin = QString::fromLocal8Bit(options.capturePanneau);
        // The page is looked up when the timer fires, so the picture shows the one current 6 s
        // later. The path is copied into the lambda for that reason.
        QTimer::singleShot(6000, v, [v, chemin] {
            auto* piles = v->findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
            if (piles == nullptr || piles->currentWidget() == nullptr) return;
            // For a scroll area the inner widget is grabbed instead, which puts the whole page in
            // the picture and not just the part scrolled into view.
            QWidget* page = piles->currentWidget();
            if (auto* zone = qobject_cast<QScrollArea*>(page); zone != nullptr && zone->widget() != nullptr)
                page = zone->widget();
            page->grab().save(chemin, "PNG");
        });
    }
    if (!options.preuvePresetSim.isEmpty()) {
        for (const char* nom : {"section-presets-classics", "section-presets-simulations"})
            deplier(vue, QString::fromLatin1(nom));
        // Any other non-empty value means the simulation first, then the preset. The tree and the
        // flag must change together, since the flag decides which kind of data counts as
        // applicable.
        const bool presetPuisSim = options.preuvePresetSim == "preset-puis-sim";
        choisirDansArbre(v, presetPuisSim ? QStringLiteral("presetsArbre") : QStringLiteral("simulationsArbre"),
                         !presetPuisSim);
        choisirDansArbre(v, presetPuisSim ? QStringLiteral("simulationsArbre") : QStringLiteral("presetsArbre"),
                         presetPuisSim);
        // Printed after both clicks, so it shows which simulation, if any, is left by that order.
        std::fprintf(stderr, "preuve preset/simulation : clutId=\"%s\"\n", vue.session().params().filmSim.clut.c_str());
    }
    if (!options.recadrageAnnuler.isEmpty()) {
        const bool apres = options.recadrageAnnuler == "apres";
        QTimer::singleShot(400, v, [v, apres] {
            v->outilsCurseur().choisirOutil(QStringLiteral("crop"));
            // setValue emits valueChanged, which the sliders' own handlers take.
            if (auto* c = v->findChild<QAbstractSlider*>(QStringLiteral("perspVertSlider")); c != nullptr) c->setValue(35);
            if (auto* c = v->findChild<QAbstractSlider*>(QStringLiteral("perspHorzSlider")); c != nullptr)
                c->setValue(-20);
            // Counted from the slider moves, so the undo comes about 1 s after the base was ready.
            // With any value other than "apres" the perspective stays as set.
            if (apres) QTimer::singleShot(600, v, &DevelopView::undo);
        });
    }
    if (!options.developDeplier.isEmpty()) {
        const QString valeur = QString::fromUtf8(options.developDeplier);
        QTimer::singleShot(300, v, [v, valeur] {
            // "edition-detail, ,edition-portrait" opens two sections: the blank between the commas
            // is not an empty part for split(), and only the trim and the test below drop it.
            for (const QString& partie : valeur.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString nom = partie.trimmed();
                if (!nom.isEmpty()) deplier(*v, QStringLiteral("section-") + nom);
            }
        });
    }
    if (!options.perspective.isEmpty()) {
        const QByteArray valeur = options.perspective;
        QTimer::singleShot(300, v, [v, valeur] {
            // Crop mode may already be on from an earlier step, and is then not entered again.
            if (!v->outil<OutilRecadrage>().actif()) v->outilsCurseur().entrerRecadrage();
            if (valeur == "auto") return;  // the automatic Upright comes with the crop tool
            // Text that is not a number converts to 0, and "150" is held at 100.
            v->outil<OutilRecadrage>().brouillon().perspVert = std::clamp(valeur.toDouble(), -100.0, 100.0);
            // The slider takes whole numbers while the draft keeps the fraction: for "12.6" the
            // draft holds 12.6 and the slider is given 13.
            v->panneauEdition().reglerSansEdition(v->findChild<QAbstractSlider*>(QStringLiteral("perspVertSlider")),
                                 int(std::lround(v->outil<OutilRecadrage>().brouillon().perspVert)));
            v->scheduleRender();
            v->update();
        });
    }
}

}  // namespace vantorel
