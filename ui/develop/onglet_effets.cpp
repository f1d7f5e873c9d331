// The edit page's effects tab: its cards, which borrow the rows of the effect
// sections kept in the AI tab's reserve, the atmosphere card and the cards
// made after the tab, and their fixed order.

#include "ui/develop/panneau_edition.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QSet>

#include <tuple>

#include "ui/develop/construction_differee.h"
#include "ui/develop/tools/selections_ia/carte_ia.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/selections_ia/rangee_ia.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace {

constexpr auto kIconeCarte = ToolRail::Icon(42);

// Every widget of a layout's items, in layout order.
QList<QWidget*> widgetsDe(QLayout* layout) {
    // A null layout gives the same answer as one without widgets, so the caller needs a single
    // test.
    QList<QWidget*> widgets;
    if (layout == nullptr) return widgets;
    // Spacers and nested layouts have no widget of their own and are passed over; rows inside a
    // nested layout are not looked for.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget()) widgets.append(w);
    return widgets;
}

// The cards that borrow an edit section's rows, in their order.
struct CarteEmpruntee {
    const char* cle;
    const char* section;
    QString titre;
    QString description;
    QList<QWidget*> repli;
};

// Builds the list anew at each call, so the fallback rows are the ones `pe` knows at that moment.
// The order counts: construireOngletEffets takes the entries by index, and ajouterCarteLignes
// takes entry i + 1 as the neighbour of entry i.
QList<CarteEmpruntee> cartesEmpruntees(const PanneauEdition& pe) {
    // The strings reach translate() through a variable, where the extraction tool can't see them;
    // QT_TRANSLATE_NOOP around each literal marks it under the same context.
    const auto trVue = [](const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); };
    return {
        {"grain", "edition-grain", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain argentique")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                 "Le grain de pellicule de Ardelune, réglé à l'aperçu et à l'export.")),
         {pe.film.presetGrain, pe.ligne("grain.amount"), pe.ligne("grain.size"), pe.ligne("grain.frequency"),
          pe.ligne("grain.tonal"), pe.ligne("grain.chroma")}},
        {"diffusion", "edition-diffusion", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Diffusion")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                 "Diffuse les hautes lumières, comme un filtre de diffusion devant l'objectif.")),
         {}},
        {"halation", "edition-halation", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Halation")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Halo rouge autour des hautes lumières, comme sur pellicule.")),
         {}},
        {"vignettage", "edition-vignettage", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Vignettage")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Assombrit ou éclaircit les bords de l'image.")),
         {pe.ligne("vignette.amount"), pe.ligne("vignette.midpoint"), pe.ligne("vignette.feather"),
          pe.ligne("vignette.roundness"), pe.ligne("vignette.highlightContrast")}},
    };
}

// None while the section's rows are not made.
CarteIA* carteEmpruntee(PanneauEdition& pe, QWidget* racine, const CarteEmpruntee& c) {
    // Looks up the section's content by object name, at whatever depth under `racine`: for the
    // grain, "sectionContent-edition-grain".
    auto* contenu = racine->findChild<QWidget*>(QStringLiteral("sectionContent-") + QLatin1String(c.section));
    QList<QWidget*> lignes = widgetsDe(contenu != nullptr ? contenu->layout() : nullptr);
    if (lignes.isEmpty()) lignes = c.repli;
    // The fallback rows may be null when they are not made yet. If nothing is left there is no
    // card; diffusion and halation have no fallback, so they depend on their section's content
    // alone.
    lignes.removeAll(nullptr);
    if (lignes.isEmpty()) return nullptr;
    return pe.onglets.ongletIA->ajouterCarteEmpruntee(QLatin1String(c.cle), c.titre, kIconeCarte, c.description,
                                                      lignes);
}

}  // namespace

// Makes the borrowed cards whose rows exist, then the placeholder cards, then sets the order. The
// tab must be stored in `onglets.ongletIA` first, since the card helpers reach it there without a
// null test. A borrowed card that can't be made yet is skipped; ajouterCarteLignes or
// ajouterCarteAtmosphere can add it later.
void PanneauEdition::construireOngletEffets(QWidget* racine) {
    PanneauEdition& pe = *this;
    pe.onglets.ongletIA = new OngletIA(racine);
    pe.onglets.ongletIA->setObjectName(QStringLiteral("ongletIA"));
    pe.onglets.ongletIA->hide();
    // The accent row goes to the reserve only when the row, the reserve and its layout all exist;
    // otherwise it stays where it is. In Qt, setParent also hides the widget.
    if (pe.ligne("accent.intensite") != nullptr && pe.reserveIA != nullptr && pe.reserveIA->layout() != nullptr) {
        pe.ligne("accent.intensite")->setParent(pe.reserveIA);
        pe.reserveIA->layout()->addWidget(pe.ligne("accent.intensite"));
    }

    const QList<CarteEmpruntee> cartes = cartesEmpruntees(pe);
    // Grain, diffusion and halation, then the atmosphere, then the vignetting (index 3): creation
    // follows the order given in ordonnerCartesEffets.
    for (int i = 0; i < 3; ++i) carteEmpruntee(pe, racine, cartes[i]);
    pe.carteAtmosphere();
    carteEmpruntee(pe, racine, cartes[3]);

    const QString nbsp = theme::kNbsp;
    // Cards for effects to come: key, title, description and body. The %1 in the body goes through
    // the translation untouched and is filled with `nbsp` in the loop below, so a translated text
    // must keep it.
    const std::tuple<const char*, QString, QString, QString> prevues[] = {
        {"grain-physique", QCoreApplication::translate("vantorel::DevelopView", "Grain physique (à venir)"),
         QCoreApplication::translate("vantorel::DevelopView", "Grain de cristaux simulés, à l'export."),
         QCoreApplication::translate(
             "vantorel::DevelopView",
             "Prévu%1: un mode de grain calculé à l'export, cristal par cristal, pour des noirs et blancs façon Tri-X "
             "ou Delta 3200. Le grain ci-dessus reste celui de l'aperçu.")},
        {"look-film", QCoreApplication::translate("vantorel::DevelopView", "Look film (à venir)"),
         QCoreApplication::translate("vantorel::DevelopView",
                                     "Base, couleur, texture et cadre de pellicule, en un module."),
         QCoreApplication::translate(
             "vantorel::DevelopView",
             "Prévu%1: un point de départ parmi les simulations, saturation soustractive, richesse, sans blanchiment, "
             "bloom, grain par format, cadre de pellicule et export en .cube.")},
        {"overlays", QCoreApplication::translate("vantorel::DevelopView", "Overlays optiques (à venir)"),
         QCoreApplication::translate("vantorel::DevelopView", "Reflets, prismes et halos posés sur la photo."),
         QCoreApplication::translate(
             "vantorel::DevelopView",
             "Prévu%1: une image d'effet lumineux posée en mode Écran ou Éclaircir, avec opacité, teinte, position et "
             "rotation.")},
    };
    for (const auto& [cle, titre, description, corps] : prevues) {
        auto* texte = new QLabel(corps.arg(nbsp));
        texte->setObjectName(QStringLiteral("effetPrevu-") + QLatin1String(cle));
        texte->setWordWrap(true);
        // The style sheet is worked out inside the lambda, from the tokens as they are when it
        // runs, and not once from values captured here.
        theme::reappliquerApparence(texte, [] {
            const theme::Jetons& j = theme::detail::gJetons;
            return theme::feuilleStyleTexte(QStringLiteral("QLabel"), j.txtdim, j.fontbase, QString());
        });
        CarteIA* carte = pe.onglets.ongletIA->ajouterCarte(QLatin1String(cle), titre, kIconeCarte, description, texte);
        if (carte != nullptr) carte->setProperty("effetPrevu", true);
    }
    pe.ordonnerCartesEffets();
}

// The atmosphere block is made after the first frame: its card joins the
// others then, in their order on screen and in the tab order.
void PanneauEdition::ajouterCarteAtmosphere(QWidget* fenetre) {
    PanneauEdition& pe = *this;
    if (pe.onglets.ongletIA == nullptr) return;
    // Taken before the card exists, so the set holds the tab order as it was, without the widgets
    // the card creates. Taken later, it could not tell the new ones from the old.
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(fenetre);
    CarteIA* carte = pe.carteAtmosphere();
    if (carte == nullptr) return;
    pe.ordonnerCartesEffets();
    // Before the vignetting card's header, which may have been made after the tab too.
    if (CarteIA* suivante = pe.onglets.ongletIA->carte(QStringLiteral("vignettage")))
        construction_differee::replacerApres(suivante->entete()->previousInFocusChain(), {carte}, existants);
}

// A card made after the tab goes where a build at once puts it: before the
// next card among the tab's children and in the tab order.
void PanneauEdition::ajouterCarteLignes(const QString& id, QWidget* fenetre) {
    PanneauEdition& pe = *this;
    if (pe.onglets.ongletIA == nullptr || pe.page == nullptr) return;
    const QList<CarteEmpruntee> cartes = cartesEmpruntees(pe);
    // `id` is a section id such as "edition-grain". One that isn't in the list, or whose card
    // already exists, changes nothing, so a repeated call makes no second card.
    for (qsizetype i = 0; i < cartes.size(); ++i) {
        if (id != QLatin1String(cartes[i].section) ||
            pe.onglets.ongletIA->carte(QLatin1String(cartes[i].cle)) != nullptr)
            continue;
        const QSet<QWidget*> existants = construction_differee::ordreTabulation(fenetre);
        CarteIA* carte = carteEmpruntee(pe, pe.page, cartes[i]);
        if (carte == nullptr) return;
        // For "edition-grain", i is 0 and the neighbour is "diffusion"; for "edition-vignettage",
        // i is 3, 3 + 1 is not below the size 4, and the neighbour is the first placeholder card.
        const char* suivante = i + 1 < cartes.size() ? cartes[i + 1].cle : "grain-physique";
        if (CarteIA* apres = pe.onglets.ongletIA->carte(QLatin1String(suivante))) {
            // stackUnder moves the card just before `apres` in the parent's list of children,
            // which needs the two to be siblings.
            carte->stackUnder(apres);
            construction_differee::replacerApres(apres->entete()->previousInFocusChain(), {carte}, existants);
        }
        pe.ordonnerCartesEffets();
        return;
    }
}

// The atmosphere card borrows the block's rows: none before the block is made.
CarteIA* PanneauEdition::carteAtmosphere() {
    PanneauEdition& pe = *this;
    if (pe.blocAtmosphere == nullptr || pe.blocAtmosphere->layout() == nullptr) return nullptr;
    return pe.onglets.ongletIA->ajouterCarteEmpruntee(
        QStringLiteral("atmosphere"), QCoreApplication::translate("vantorel::DevelopView", "Atmosphère"), kIconeCarte,
        QCoreApplication::translate("vantorel::DevelopView",
                                    "Brouillard des plans lointains, guidé par la carte de profondeur de la photo."),
        widgetsDe(pe.blocAtmosphere->layout()));
}

void PanneauEdition::ordonnerCartesEffets() {
    if (onglets.ongletIA == nullptr) return;
    // The keys must match those given when the cards are made, in cartesEmpruntees,
    // carteAtmosphere and construireOngletEffets. Some may have no card yet; the order is applied
    // again after a late card is added.
    onglets.ongletIA->ordonner({QStringLiteral("grain"), QStringLiteral("diffusion"),
                                QStringLiteral("halation"), QStringLiteral("atmosphere"),
                                QStringLiteral("vignettage"), QStringLiteral("grain-physique"),
                                QStringLiteral("look-film"), QStringLiteral("overlays")});
}

}  // namespace vantorel
