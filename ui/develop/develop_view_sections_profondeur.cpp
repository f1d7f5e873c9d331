// The edit page's depth, portrait and landscape sections: the depth head,
// the three depth sub-sections that open one at a time, and the blocks the
// depth, portrait and landscape tools fill.

#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/pave_lumiere.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

// A block with a vertical layout and nothing in it yet.
QWidget* blocVide(QWidget* parent, const char* nom) {
    auto* bloc = new QWidget(parent);
    bloc->setObjectName(QLatin1String(nom));
    auto* l = new QVBoxLayout(bloc);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    return bloc;
}

}  // namespace

void DevelopView::construireSectionsProfondeur() {
    PanneauEdition& pe = *panneau_;
    pe.titreEnCours = tr("Profondeur");
    QWidget* flou = construireSectionFlouObjectif(pe.page);
    const QList<QWidget*> creatifs = construireBlocsProfondeurCreative(pe.page);
    // The sub-sections carry the captions' titles.
    for (int i : {0, 2})
        if (i < creatifs.size() && creatifs[i] != nullptr) creatifs[i]->hide();
    QWidget* lumiere = creatifs.size() > 1 ? creatifs[1] : nullptr;
    pe.blocAtmosphere = creatifs.size() > 3 ? creatifs[3] : nullptr;

    pe.teteProfondeur = new QWidget(pe.page);
    pe.teteProfondeur->setObjectName(QStringLiteral("profondeurTete"));
    auto* lTete = new QVBoxLayout(pe.teteProfondeur);
    lTete->setContentsMargins(0, 0, 0, 0);
    lTete->setSpacing(6);
    pe.miniatureProfondeur = new QLabel(pe.teteProfondeur);
    pe.miniatureProfondeur->setObjectName(QStringLiteral("profondeurMiniature"));
    pe.miniatureProfondeur->setAlignment(Qt::AlignCenter);
    pe.miniatureProfondeur->setMinimumHeight(120);
    pe.miniatureProfondeur->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pe.miniatureProfondeur->setStyleSheet(
        QStringLiteral("QLabel#profondeurMiniature{border-radius:7px;background:rgba(255,255,255,0.05);"
                       "color:rgba(255,255,255,0.45);}"));
    pe.miniatureProfondeur->setToolTip(tr("Maintenez D pour voir la carte de profondeur en grand."));
    pe.miniatureProfondeur->hide();
    lTete->addWidget(pe.miniatureProfondeur);
    if (auto* pave = pe.page->findChild<PaveLumiere*>()) {
        pave->setToolTip(tr("Déplacez la poignée pour placer la lumière. Maintenez D pour voir la carte en grand."));
        lTete->addWidget(pave);
    }

    pe.sousSectionsProfondeur.clear();
    const std::pair<const char*, QString> sous[] = {{"profondeur-flou", tr("Flou d'objectif")},
                                                    {"profondeur-lumiere", tr("Lumière en profondeur")},
                                                    {"profondeur-atmosphere", tr("Atmosphère")}};
    QWidget* const blocs[] = {flou, lumiere, pe.blocAtmosphere};
    for (int i = 0; i < 3; ++i) {
        const QString id = QLatin1String(sous[i].first);
        auto* section = new CollapsibleSection(id, sous[i].second, pe.page, false);
        section->setObjectName(id);
        if (blocs[i] != nullptr) section->setContent(blocs[i]);
        section->setSousModule(true);
        pe.sousSectionsProfondeur.append(section);
    }
    // One sub-section open at a time.
    for (CollapsibleSection* section : std::as_const(pe.sousSectionsProfondeur)) {
        const QList<CollapsibleSection*> toutes = pe.sousSectionsProfondeur;
        connect(section, &CollapsibleSection::toggled, this, [section, toutes](bool ouverte) {
            if (!ouverte) return;
            for (CollapsibleSection* autre : toutes)
                if (autre != section && autre->isExpanded()) autre->setExpanded(false);
        });
    }
    QList<QWidget*> widgets = {pe.teteProfondeur};
    for (CollapsibleSection* s : std::as_const(pe.sousSectionsProfondeur)) widgets << s;
    ajouterSectionEdition(QStringLiteral("edition-flou-objectif"), pe.titreEnCours, widgets);

    pe.titreEnCours = tr("Portrait");
    ajouterSectionEdition(QStringLiteral("edition-portrait"), pe.titreEnCours, {construireSectionPortrait(pe.page)});
    pe.titreEnCours = tr("Paysage");
    ajouterSectionEdition(QStringLiteral("edition-paysage"), pe.titreEnCours, {construireSectionPaysage(pe.page)});
}

// The blocks below are the portrait and landscape tools' to fill.

QWidget* DevelopView::construireSectionPortrait(QWidget* page) { return blocVide(page, "blocPortrait"); }

void DevelopView::majEtatPortrait() {}

}  // namespace vantorel
