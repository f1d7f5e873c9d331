// The negative conversion's section, its mode choice, its film-base line
// and the film base sampled on the image.

#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <cmath>
#include <tuple>
#include <utility>

#include "engine/model/image_buffer.h"
#include "engine/ops/tone_color/negative_film.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/tools/rangee_combo.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// The section's widgets, in order.
QList<QWidget*> widgetsSectionNegatif(const PanneauEdition& pe) {
    // Both construireLignes and enregistrerSection return this list, so the section keeps one
    // order whether its rows are made at once or later. The three trims are looked up in the panel
    // by id because the tool stores no pointer to them.
    const LignesNegatif& n = pe.negatif;
    return {n.rangeeModeNegatif,           n.pipetteNegatif, n.rangeeFilmNegatif, pe.ligne("negative.trimCyan"),
            pe.ligne("negative.trimMagenta"), pe.ligne("negative.trimYellow"), n.infoNegatif};
}

}  // namespace

OutilNegatif::OutilNegatif(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

OutilNegatif::~OutilNegatif() = default;

// Refills the whole panel from the settings. Needed when the settings changed without their
// widget, such as an estimated film base, or when a combo shows a choice that was not kept.
void OutilNegatif::synchroniser() const {
    if (liens_.synchroniser) liens_.synchroniser();
}

// The preview comes before the commit, so the step recorded under the label follows the edit it
// names. An unset link is skipped and the other still runs.
void OutilNegatif::editer(const QString& libelle) const {
    if (liens_.modifier) liens_.modifier();
    if (liens_.valider) liens_.valider(libelle);
}

QList<QWidget*> OutilNegatif::construireLignes() {
    // An empty list means nothing was built. The slider factory is tested up front because the
    // trims below use its result directly.
    if (panneau() == nullptr || !liens_.creerLigne) return {};
    PanneauEdition& pe = *panneau();
    // The panel's current title is swapped for this section's while the rows are made and put back
    // before returning. The build can run long after the page was set up, so it must leave that
    // shared title as it found it.
    const QString titre = std::exchange(pe.titreEnCours, QCoreApplication::translate("vantorel::DevelopView", "Négatif"));
    pe.negatif.modeNegatif = new QComboBox;
    pe.negatif.modeNegatif->addItems({QCoreApplication::translate("vantorel::DevelopView", "Positif"), QCoreApplication::translate("vantorel::DevelopView", "Négatif couleur"), QCoreApplication::translate("vantorel::DevelopView", "Négatif N&B")});
    pe.negatif.modeNegatif->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Choisissez le type de négatif, puis prélevez à la pipette une zone de film non exposée."));
    // activated fires on the user's choice only, not when the code sets the index, so filling the
    // combo from the settings does not come back here as an edit.
    connect(pe.negatif.modeNegatif, &QComboBox::activated, this, &OutilNegatif::choisirMode);
    pe.negatif.rangeeModeNegatif = rangeeLibelleCombo(QCoreApplication::translate("vantorel::DevelopView", "Mode\u00a0:"), pe.negatif.modeNegatif, pe.parentLignes());

    pe.negatif.pipetteNegatif = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Point de film"), pe.parentLignes());
    pe.negatif.pipetteNegatif->setCheckable(true);
    poserIconeBouton(pe.negatif.pipetteNegatif, ToolRail::Eyedropper);
    pe.negatif.pipetteNegatif->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Cliquez une zone de film non exposée, entre deux vues par exemple. Échap pour sortir."));
    // The link toggles the picker: one click arms it, the next leaves it. poserBaseFilmA uses the
    // same link to put the picker down after a sample.
    connect(pe.negatif.pipetteNegatif, &QPushButton::clicked, this, [this] {
        if (liens_.pipette) liens_.pipette();
    });

    pe.negatif.filmNegatif = new QComboBox;
    // The preset table has no count; it ends at the entry whose id is null. The translated label
    // is what the user reads, while the untranslated id travels as item data.
    for (const engine::ops::NegativeFilmPreset* f = engine::ops::negativeFilmPresets(); f->id != nullptr; ++f)
        pe.negatif.filmNegatif->addItem(QCoreApplication::translate("vantorel::DevelopView", f->label), QString::fromLatin1(f->id));
    pe.negatif.filmNegatif->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Pose une courbe de base selon la famille de film, à affiner aux curseurs."));
    connect(pe.negatif.filmNegatif, &QComboBox::activated, this, [this](int index) {
        if (synchronisation() || !session().photo() || panneau() == nullptr) return;
        // The id stored in the settings comes from the item data, not from the index or the
        // visible text, so neither the table's order nor the language changes what is saved.
        session().params().negative.filmType = panneau()->negatif.filmNegatif->itemData(index).toString().toStdString();
        editer(QCoreApplication::translate("vantorel::DevelopView", "Négatif"));
    });
    pe.negatif.rangeeFilmNegatif = rangeeLibelleCombo(QCoreApplication::translate("vantorel::DevelopView", "Film\u00a0:"), pe.negatif.filmNegatif, pe.parentLignes());

    // Each trim carries its settings id, its tooltip and the hue in degrees that tints its track:
    // 180 is cyan, 300 magenta, 60 yellow. The ids must match those looked up in
    // widgetsSectionNegatif and majInfo.
    const std::tuple<const char*, QString, int> trims[] = {
        {"negative.trimCyan", QCoreApplication::translate("vantorel::DevelopView", "+cyan retire du rouge au positif"), 180},
        {"negative.trimMagenta", QCoreApplication::translate("vantorel::DevelopView", "+magenta retire du vert au positif"), 300},
        {"negative.trimYellow", QCoreApplication::translate("vantorel::DevelopView", "+jaune retire du bleu au positif"), 60}};
    for (const auto& [id, aide, teinte] : trims) {
        SliderRow* ligne = liens_.creerLigne(id);
        ligne->setToolTip(aide);
        ligne->setTrackGradient(degradeSaturationTeinte(teinte));
    }
    // Made last of the rows. enregistrerSection and majInfo take a non-null infoNegatif as the
    // sign that the section is built, so a row added after this line would not be covered by that
    // test.
    pe.negatif.infoNegatif = hintLabel(QString(), pe.parentLignes());
    pe.titreEnCours = titre;
    return widgetsSectionNegatif(pe);
}

void OutilNegatif::enregistrerSection() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    // Rows already made are handed over as they are. Calling construireLignes again would create a
    // second set of widgets and overwrite the pointers to the first.
    if (pe.negatif.infoNegatif != nullptr) {
        if (liens_.ajouterSection)
            liens_.ajouterSection(QStringLiteral("edition-negatif"), QCoreApplication::translate("vantorel::DevelopView", "Négatif"),
                              widgetsSectionNegatif(pe));
        return;
    }
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Négatif");
    if (!liens_.sectionDifferee) return;
    // The first callback makes the rows, the second shows the session in them. Rows made late
    // missed the earlier syncs of the panel, so without the second they would keep their initial
    // values until the next one.
    liens_.sectionDifferee(
        QStringLiteral("edition-negatif"), [this] { return construireLignes(); },
        [this] {
            if (liens_.synchroniserSection) liens_.synchroniserSection(QStringLiteral("edition-negatif"));
        },
        pe.negatif.avantLignesNegatif.data());
}

void OutilNegatif::choisirMode(int index) {
    // While the panel is being filled from the settings, a change of the combo is not a user
    // choice and must not be written back.
    if (synchronisation()) return;
    if (!session().photo()) {
        // Without a photo the choice has nowhere to go, so the panel is refilled and the combo
        // returns to what the settings hold.
        synchroniser();
        return;
    }
    engine::NegativeConversion& n = session().params().negative;
    // Only 1 and 2 pass through; every other index, -1 included, becomes 0, the positive.
    n.mode = index == 1 || index == 2 ? index : 0;
    // Black and white replaces only the generic family. A film the user picked by name stays, and
    // going back to colour does not undo the replacement.
    if (index == 2 && n.filmType == "generique") n.filmType = "nb";
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    // The estimate runs only when all three channels are unset, so a base already sampled survives
    // a change of mode. The buffer must hold three channels and enough values: 6000 by 4000 needs
    // 72,000,000. The sizes are widened before the product, which therefore is not computed in
    // int.
    if (n.mode != 0 && n.baseR <= 0 && n.baseG <= 0 && n.baseB <= 0 && base && base->channels == 3 &&
        base->pixels.size() >= std::size_t(base->width) * std::size_t(base->height) * 3) {
        // When no estimate comes back the three values stay unset. The mode is still changed, and
        // majInfo then asks for a sample with the picker.
        if (const auto estimee = engine::ops::estimerBaseFilm(base->width, base->height, base->pixels.data())) {
            n.baseR = (*estimee)[0];
            n.baseG = (*estimee)[1];
            n.baseB = (*estimee)[2];
        }
    }
    // The settings may now differ from the widgets in film family and base, so the panel is
    // refilled before the preview and the commit. Mode, family and base go into one step under one
    // label.
    synchroniser();
    editer(QCoreApplication::translate("vantorel::DevelopView", "Négatif"));
}

// The line has three states: empty when the mode is 0, the three values when a base is set, a
// request to sample otherwise. The picker, the film row and the trims follow the mode as well.
void OutilNegatif::majInfo() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    if (pe.negatif.infoNegatif == nullptr) return;
    const engine::NegativeConversion& n = session().params().negative;
    const bool actif = n.mode != 0;
    if (!actif) {
        pe.negatif.infoNegatif->clear();
    } else if (n.baseR > 0 || n.baseG > 0 || n.baseB > 0) {
        // The default locale writes the decimals: 0.8123 reads 0,812 in French and 0.812 in
        // English.
        const QLocale l;
        pe.negatif.infoNegatif->setText(QCoreApplication::translate("vantorel::DevelopView", "Point de film\u00a0: R %1 · V %2 · B %3")
                                    .arg(l.toString(n.baseR, 'f', 3), l.toString(n.baseG, 'f', 3),
                                         l.toString(n.baseB, 'f', 3)));
    } else {
        pe.negatif.infoNegatif->setText(QCoreApplication::translate("vantorel::DevelopView", "Point de film non posé\u00a0: la conversion reste inactive. Échantillonnez une zone "
                                   "non exposée à la pipette."));
    }
    if (pe.negatif.pipetteNegatif != nullptr) {
        // Visibility follows the mode, but clicking also needs a photo to sample, hence two
        // separate conditions.
        pe.negatif.pipetteNegatif->setEnabled(session().photo().has_value());
        pe.negatif.pipetteNegatif->setVisible(actif);
    }
    if (pe.negatif.rangeeFilmNegatif != nullptr) pe.negatif.rangeeFilmNegatif->setVisible(actif);
    for (SliderRow* r :
         {pe.ligne("negative.trimCyan"), pe.ligne("negative.trimMagenta"), pe.ligne("negative.trimYellow")})
        if (r != nullptr) {
            r->setVisible(actif);
            r->setEnabled(actif);
        }
}

void OutilNegatif::poserBaseFilmA(const QPointF& p) {
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    if (!session().photo() || !base || !liens_.pointBase) return;
    double x = 0, y = 0;
    // A point off the image leaves everything as it was, and the picker stays armed for another
    // try.
    if (!liens_.pointBase(p, &x, &y)) return;
    double rgb[3];
    if (!echantillonnerSource(*base, session().params(), x, y, false, rgb)) return;
    // A black or non-finite base cannot divide the negative.
    for (const double v : rgb)
        if (!std::isfinite(v) || v <= 0.0) return;
    // The settings are first touched here, once all three channels have passed. A sample of 0.6,
    // 0.3, 0 is refused on its last channel without leaving a half-written base.
    engine::NegativeConversion& n = session().params().negative;
    n.baseR = rgb[0];
    n.baseG = rgb[1];
    n.baseB = rgb[2];
    // Sampling a base switches an inactive conversion to colour. A black and white conversion,
    // mode 2, keeps its mode.
    if (n.mode == 0) n.mode = 1;
    // The link is a toggle, so it is called only when the picker is armed; otherwise this call
    // would arm it.
    if (liens_.pipetteActive && liens_.pipetteActive() && liens_.pipette) liens_.pipette();
    synchroniser();
    if (liens_.rendre) liens_.rendre();
    if (liens_.valider) liens_.valider(QCoreApplication::translate("vantorel::DevelopView", "Négatif"));
    if (liens_.rafraichir) liens_.rafraichir();
}

// ---- Links to the page

void OutilNegatif::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    // The view pointer is copied into the repaint link, so hote need not outlive this call for it.
    QWidget* vue = hote.vue;
    // The panel is captured by reference and must outlive the links. The functions of hote are
    // copied; curseurs and pipettes are called only when a link is used, so each use gets what
    // they return at that moment.
    poserLiens({.panneau = [&panneau] { return &panneau; },
                .synchronisation = [synchronisation = hote.synchronisation] { return synchronisation(); },
                .creerLigne = [&panneau](const char* id) { return panneau.creerLigneEdition(id); },
                .ajouterSection = [&panneau](const QString& id, const QString& titre,
                                             const QList<QWidget*>& widgets) { panneau.ajouterSection(id, titre, widgets); },
                .sectionDifferee = hote.sectionDifferee,
                .synchroniserSection = [&panneau](const QString& id) { panneau.montrerLignesSection(id); },
                .synchroniser = [&panneau] { panneau.montrerReglages(); },
                .modifier = hote.editer,
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .pipette = [curseurs = hote.curseurs] { curseurs().basculerNegatif(); },
                .pipetteActive = [pipettes = hote.pipettes] { return pipettes().negatif(); },
                .pointBase = hote.pointBase,
                .rendre = [this] { demanderRenduReglages(); },
                .rafraichir = [vue] {
                    if (vue != nullptr) vue->update();
                }});
}

}  // namespace vantorel

#include "moc_outil_negatif.cpp"
