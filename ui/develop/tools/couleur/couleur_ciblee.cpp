// The targeted colour corrections: their rows, the list from the session,
// the selected correction's rows and isolation, the rows read back, and the
// selected correction deleted.

#include "ui/develop/tools/couleur/outil_couleur.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/couleur/widgets_couleur.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The sliders of the selected correction, in the panel's order: their
// settings field and the element's member.
struct LigneCiblee {
    // Key under which creerLigne makes the row and pe.ligne finds it again, so the spelling must
    // match the settings table.
    const char* id;
    // Pointer to member, used as t.*l.champ, so the same loop form can fill a slider from a
    // correction and write it back.
    double engine::TargetedColor::*champ;
};

// This table drives four loops: making the rows, placing them in the section, filling them from
// the session and reading them back. An entry added here is picked up by all four. Its row stays
// visible whatever the skin setting, unless its id is also put in one of the two visibility lists
// in synchroniserCiblee.
constexpr LigneCiblee kLignesCiblees[] = {
    {"targetedColor.hueShift", &engine::TargetedColor::hueShift},
    {"targetedColor.satShift", &engine::TargetedColor::satShift},
    {"targetedColor.lumShift", &engine::TargetedColor::lumShift},
    {"targetedColor.uniHue", &engine::TargetedColor::uniHue},
    {"targetedColor.uniChroma", &engine::TargetedColor::uniChroma},
    {"targetedColor.uniLum", &engine::TargetedColor::uniLum},
    {"targetedColor.hueRange", &engine::TargetedColor::hueRange},
    {"targetedColor.satRange", &engine::TargetedColor::satRange},
    {"targetedColor.lumRange", &engine::TargetedColor::lumRange},
    {"targetedColor.softness", &engine::TargetedColor::softness},
    {"targetedColor.variance", &engine::TargetedColor::variance},
};

}  // namespace

using widgets_couleur::bouton22;
using widgets_couleur::rangee;

// Makes the widgets, keeps them in pe.ciblee and returns them in display order, or returns an
// empty list when there is no panel. It can run after the first frame, so the methods that fill or
// read these widgets first test one of the pointers for null.
QList<QWidget*> OutilCouleur::construireLignesCiblees() {
    PanneauEdition* const panneauEdition = panneau();
    if (panneauEdition == nullptr) return {};
    PanneauEdition& pe = *panneauEdition;
    pe.ciblee.ajouterCiblee = bouton22(QCoreApplication::translate("vantorel::DevelopView", "Ajouter"), QString());
    pe.ciblee.ajouterCiblee->setObjectName(QStringLiteral("tcAddBtn"));
    pe.ciblee.ajouterCiblee->setCheckable(true);
    poserIconeBouton(pe.ciblee.ajouterCiblee, ToolRail::Eyedropper);
    poserAideWidget(pe.ciblee.ajouterCiblee,
                    QCoreApplication::translate("vantorel::DevelopView", "Cliquez une couleur de l'image pour créer une correction ciblée. Échap pour sortir."));
    // The link is looked up at the click, not when connecting, so links replaced through
    // poserLiens take effect without reconnecting.
    connect(pe.ciblee.ajouterCiblee, &QPushButton::clicked, this, [this] {
        if (liens_.pipetteCiblee) liens_.pipetteCiblee();
    });
    pe.ciblee.supprimerCiblee = bouton22(QCoreApplication::translate("vantorel::DevelopView", "Supprimer"), QCoreApplication::translate("vantorel::DevelopView", "Supprime la correction sélectionnée"));
    connect(pe.ciblee.supprimerCiblee, &QPushButton::clicked, this, &OutilCouleur::supprimerCibleeSelectionnee);
    QWidget* boutons = rangee(pe.parentLignes(), {{pe.ciblee.ajouterCiblee, 1}, {pe.ciblee.supprimerCiblee, 0}});
    pe.ciblee.listeCiblees = new QListWidget(pe.parentLignes());
    pe.ciblee.listeCiblees->setFixedHeight(84);
    styleListesPlates(pe.ciblee.listeCiblees);
    // Runs for a row the user picks; rechargerListeCiblee blocks the list's signals, so a rebuild
    // does not come through here.
    connect(pe.ciblee.listeCiblees, &QListWidget::currentRowChanged, this, [this](int ligne) {
        if (synchronisation() || panneau() == nullptr) return;
        // Stored first because both calls below read it. Their order matters too: with correction
        // 0 isolated and row 1 picked, synchroniserCiblee unticks the box (0 is not 1), then
        // synchroniserIsolation reads the unticked box, writes -1 and renders. The other way
        // round, the box would still be ticked and the isolation would jump to correction 1.
        panneau()->ciblee.cibleeSelection = ligne;
        synchroniserCiblee();
        synchroniserIsolation();
    });
    pe.ciblee.pastilleCiblee = new QLabel;
    pe.ciblee.pastilleCiblee->setFixedSize(24, 24);
    pe.ciblee.pastilleCiblee->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Couleur échantillonnée de la correction"));
    // The theme is read inside the function rather than captured, so each run of it gives the
    // colours of the theme then in force.
    theme::reappliquerApparence(pe.ciblee.pastilleCiblee, [] {
        if (theme::detail::gTheme == 0) return QStringLiteral("background:#3a3a42; border-radius:4px;");
        return QStringLiteral("background:%1; border-radius:%2px;").arg(theme::detail::gJetons.island.name()).arg(4);
    });
    pe.ciblee.isolerPlage = new QCheckBox(QCoreApplication::translate("vantorel::DevelopView", "Isoler la plage"));
    pe.ciblee.isolerPlage->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Montre la plage sélectionnée en couleur et le reste de l'image en gris."));
    // toggled is also emitted when code changes the box, as synchroniserCiblee does; the sync flag
    // keeps that from being taken for a click.
    connect(pe.ciblee.isolerPlage, &QCheckBox::toggled, this, [this] {
        if (!synchronisation()) synchroniserIsolation();
    });
    QWidget* pastilles = rangee(pe.parentLignes(), {{pe.ciblee.pastilleCiblee, 0}, {pe.ciblee.isolerPlage, 1}});
    pe.ciblee.tonsChair = new QCheckBox(QCoreApplication::translate("vantorel::DevelopView", "Tons chair (uniformiser)"), pe.parentLignes());
    pe.ciblee.tonsChair->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Rapproche teinte, chroma et luminosité de la couleur prélevée, pour unifier une peau."));
    connect(pe.ciblee.tonsChair, &QCheckBox::toggled, this, [this] {
        if (synchronisation()) return;
        // The edit comes before the refresh at the end, because synchroniserCiblee sets the box
        // again from the session's skin value: a tick not yet stored there would be undone.
        if (session().photo()) modifier();
        valider(QCoreApplication::translate("vantorel::DevelopView", "Couleur ciblée"));
        // Swaps the visible sliders, since the shift rows and the uniformity rows depend on the
        // skin setting.
        synchroniserCiblee();
    });
    // The rows have to exist before the tooltips below and the widget list, which use pe.ligne(id)
    // without a null test.
    for (const LigneCiblee& l : kLignesCiblees) creerLigne(l.id);
    pe.ligne("targetedColor.softness")->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Adoucit les bords de la plage, de 0 (sélection nette) à 100 (fondu progressif)."));
    pe.ligne("targetedColor.variance")
        ->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Resserre la sélection sur la couleur exacte ou l'élargit aux nuances voisines."));
    // Made after all the other widgets of the section. synchroniserCiblee relies on this: a
    // non-null aideCiblee tells it that the sliders, boxes and buttons are there as well.
    pe.ciblee.aideCiblee = hintLabel(QCoreApplication::translate("vantorel::DevelopView", "Aucune correction ciblée."), pe.parentLignes());
    pe.ciblee.aideCiblee->setObjectName(QStringLiteral("tcHint"));
    QList<QWidget*> widgets = {boutons, pe.ciblee.listeCiblees, pastilles, pe.ciblee.tonsChair};
    for (const LigneCiblee& l : kLignesCiblees) widgets << pe.ligne(l.id);
    widgets << pe.ciblee.aideCiblee;
    return widgets;
}

// The list is refilled with its signals blocked, so its selection handler does not run and the
// rows need their own call.
void OutilCouleur::apresLignesCiblees() {
    rechargerListeCiblee();
    synchroniserCiblee();
}

// Gives the stored index as it is, without checking it against the current list; a caller that
// indexes targetedColors must test the range itself.
int OutilCouleur::cibleeSelectionnee() const { return panneau() != nullptr ? panneau()->ciblee.cibleeSelection : -1; }


void OutilCouleur::rechargerListeCiblee() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    // With no list widget yet, the section is reported as awaiting a sync and nothing is read;
    // apresLignesCiblees fills it once the rows are made.
    if (pe.ciblee.listeCiblees == nullptr) return aSynchroniser(QStringLiteral("edition-couleur-ciblee"));
    const auto& liste = session().params().targetedColors;
    // Clearing the list or setting its row can emit currentRowChanged, whose handler would
    // overwrite cibleeSelection, with -1 on a clear, and drop the isolation. The earlier blocking
    // state is put back at the end, so a caller that had already blocked the signals keeps them
    // blocked.
    const bool bloque = pe.ciblee.listeCiblees->blockSignals(true);
    pe.ciblee.listeCiblees->clear();
    for (std::size_t i = 0; i < liste.size(); ++i) {
        const engine::TargetedColor& t = liste[i];
        // Unnamed corrections are numbered from 1: index 0 reads "Correction 1".
        QString texte = t.name.empty() ? QCoreApplication::translate("vantorel::DevelopView", "Correction %1").arg(i + 1) : QString::fromStdString(t.name);
        if (t.skin) texte += QCoreApplication::translate("vantorel::DevelopView", "  ·  tons chair");
        QPixmap pastille(14, 14);
        // The reference colour may lie outside the displayable range, so each channel is limited
        // for the swatch alone: 1.2 is drawn as 1.0, -0.1 as 0.0. The stored values do not change.
        pastille.fill(QColor::fromRgbF(float(std::clamp(t.refR, 0.0, 1.0)), float(std::clamp(t.refG, 0.0, 1.0)),
                                       float(std::clamp(t.refB, 0.0, 1.0))));
        pe.ciblee.listeCiblees->addItem(new QListWidgetItem(QIcon(pastille), texte));
    }
    // An index outside the list, such as -1 or one left from a longer list, makes no row current;
    // cibleeSelection itself is not corrected here.
    if (pe.ciblee.cibleeSelection >= 0 && pe.ciblee.cibleeSelection < int(liste.size()))
        pe.ciblee.listeCiblees->setCurrentRow(pe.ciblee.cibleeSelection);
    pe.ciblee.listeCiblees->blockSignals(bloque);
}

// Copies the selected correction from the session to the controls, the reverse of collecterCiblee.
// Without a valid selection the controls show a default correction and are disabled.
void OutilCouleur::synchroniserCiblee() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    if (pe.ciblee.aideCiblee == nullptr) return aSynchroniser(QStringLiteral("edition-couleur-ciblee"));
    const auto& liste = session().params().targetedColors;
    const int sel = pe.ciblee.cibleeSelection;
    const bool valide = sel >= 0 && sel < int(liste.size());
    // Raised before the first setValue, so the change signals of the controls are not handled as
    // user edits.
    const bool avant = poserSynchronisation(true);
    const engine::TargetedColor defaut;
    // Both operands are const objects of the same type, so t refers to one of them without a copy;
    // defaut must therefore outlive the uses of t below.
    const engine::TargetedColor& t = valide ? liste[std::size_t(sel)] : defaut;
    for (const LigneCiblee& l : kLignesCiblees) {
        SliderRow* ligne = pe.ligne(l.id);
        ligne->setValue(t.*l.champ);
        ligne->setEnabled(valide);
    }
    pe.ciblee.tonsChair->setChecked(t.skin);
    pe.ciblee.tonsChair->setEnabled(valide);
    pe.ciblee.supprimerCiblee->setEnabled(valide);
    // Skin tones are evened out, other colours shifted.
    for (const char* id : {"targetedColor.hueShift", "targetedColor.satShift", "targetedColor.lumShift"})
        pe.ligne(id)->setVisible(!t.skin);
    // The shift and uniformity rows replace each other; the five range, softness and variance rows
    // stay visible in both cases.
    for (const char* id : {"targetedColor.uniHue", "targetedColor.uniChroma", "targetedColor.uniLum"})
        pe.ligne(id)->setVisible(t.skin);
    if (pe.ciblee.isolerPlage != nullptr) {
        pe.ciblee.isolerPlage->setEnabled(valide);
        // The validity test is needed because "nothing isolated" and "nothing selected" are both
        // -1: comparing alone would tick the box when there is no selection.
        pe.ciblee.isolerPlage->setChecked(valide && session().params().targetedIsolation == sel);
    }
    // Puts back the earlier value rather than false, so a sync started inside a wider one does not
    // lower the flag too soon.
    poserSynchronisation(avant);
    if (valide) {
        // The colour is captured by value: the function may run again later, when t, a reference
        // into the session's list, could be gone.
        const QColor c = QColor::fromRgbF(float(std::clamp(t.refR, 0.0, 1.0)), float(std::clamp(t.refG, 0.0, 1.0)),
                                          float(std::clamp(t.refB, 0.0, 1.0)));
        theme::reappliquerApparence(pe.ciblee.pastilleCiblee, [c] {
            return QStringLiteral("background:%1; border-radius:%2px;").arg(c.name()).arg(4);
        });
    } else {
        theme::reappliquerApparence(pe.ciblee.pastilleCiblee, [] {
            if (theme::detail::gTheme == 0) return QStringLiteral("background:#3a3a42; border-radius:4px;");
            return QStringLiteral("background:%1; border-radius:%2px;").arg(theme::detail::gJetons.island.name()).arg(4);
        });
    }
    const int n = int(liste.size());
    pe.ciblee.aideCiblee->setText(n == 0 ? QCoreApplication::translate("vantorel::DevelopView", "Aucune correction ciblée.")
                                  : QCoreApplication::translate("vantorel::DevelopView", "%1 %2.").arg(compteEtNom(n, QCoreApplication::translate("vantorel::DevelopView", "correction")), accorderAdjectif(n, QCoreApplication::translate("vantorel::DevelopView", "ciblée"))));
}

// Carries the isolation from the box to the session. Callers that change the selection run
// synchroniserCiblee first, so that the box already answers for the new row.
void OutilCouleur::synchroniserIsolation() {
    if (panneau() == nullptr) return;
    const PanneauEdition& pe = *panneau();
    // Before its rows are made the session keeps its isolation.
    if (pe.ciblee.isolerPlage == nullptr) return;
    engine::DevelopParams& p = session().params();
    const int sel = pe.ciblee.cibleeSelection;
    const bool isoler = pe.ciblee.isolerPlage != nullptr && pe.ciblee.isolerPlage->isChecked() && sel >= 0 &&
                        sel < int(p.targetedColors.size());
    const int isolee = isoler ? sel : -1;
    // Nothing changed, so no render is asked; a caller that needs one in any case must ask for it
    // itself.
    if (p.targetedIsolation == isolee) return;
    p.targetedIsolation = isolee;
    rendre();
}

// Writes the controls into the selected correction, without rendering or committing. The controls
// must already show that correction: after a change of selection without synchroniserCiblee, the
// previous one's values would be written over the new one.
void OutilCouleur::collecterCiblee() {
    if (panneau() == nullptr) return;
    const PanneauEdition& pe = *panneau();
    // Before its rows are made the session keeps its corrections and isolation.
    if (pe.ciblee.tonsChair == nullptr) return;
    auto& liste = session().params().targetedColors;
    const int sel = pe.ciblee.cibleeSelection;
    const bool valide = sel >= 0 && sel < int(liste.size());
    // The condition covers both the selection and the box. This is written before the return
    // below, so that having no valid selection also clears the isolation.
    session().params().targetedIsolation = valide && pe.ciblee.isolerPlage->isChecked() ? sel : -1;
    if (!valide) return;
    engine::TargetedColor& t = liste[std::size_t(sel)];
    // Hidden rows are read too, so the shift values are kept while the skin setting is on, and the
    // uniformity values while it is off.
    for (const LigneCiblee& l : kLignesCiblees) t.*l.champ = pe.ligne(l.id)->value();
    t.skin = pe.ciblee.tonsChair->isChecked();
}

void OutilCouleur::supprimerCibleeSelectionnee() {
    // Asks for the rows to be made now if they are still waiting, since the refresh calls below
    // stop early without them.
    terminerLignes(QStringLiteral("edition-couleur-ciblee"));
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    auto& liste = session().params().targetedColors;
    const int sel = pe.ciblee.cibleeSelection;
    if (!session().photo() || sel < 0 || sel >= int(liste.size())) return;
    liste.erase(liste.begin() + sel);
    // The selection stays at the same place, or moves to the new last entry. With three
    // corrections, deleting index 0 keeps 0, deleting index 2 gives min(2, 1) = 1, and deleting
    // the last one left gives -1.
    pe.ciblee.cibleeSelection = liste.empty() ? -1 : std::min(sel, int(liste.size()) - 1);
    // List, rows, then isolation: the last call reads the box that the second has just set.
    // Deleting index 2 of three while it is isolated selects 1, unticks the box and writes -1.
    rechargerListeCiblee();
    synchroniserCiblee();
    synchroniserIsolation();
    // Committed after the isolation is settled, so the committed settings hold no index past the
    // end of the list.
    valider(QCoreApplication::translate("vantorel::DevelopView", "Couleur ciblée"));
    // Needed even after synchroniserIsolation, which asks for no render when the isolation index
    // is unchanged.
    rendre();
}

}  // namespace vantorel
