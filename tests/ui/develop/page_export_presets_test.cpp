// The export page (its help text, one signal per button, the annotations
// section outside its page) and the presets column (showing it again
// changes nothing, hiding it ends a hover preview, its sections and where
// its import dialog opens).

#include "tests/ui/develop/panneau_edition_support.h"

#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

#include "presets/import_presets_looks.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/presets/preset_panel.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// Stands in for the file dialog: it records what it was asked and returns an empty list, as a
// cancelled dialog would, so a click on import brings in no file.
class Fichiers : public InvitesPages {
public:
    QStringList choisirFichiers(QWidget*, const QString& titre, const QString& dossier, const QString& filtre) override {
        // Each request adds three entries in this order: title, starting folder, filter. Two
        // clicks therefore leave six strings to compare.
        demandes << titre << dossier << filtre;
        return {};
    }
    QStringList demandes;
};

class PageExport : public PanneauTest {};

TEST_F(PageExport, HelpTextNamesTheSevenFormats) {
    auto* b = vue->findChild<QPushButton*>(QStringLiteral("exportNumeriqueBtn"));
    ASSERT_NE(b, nullptr);
    // Only the end of the tooltip is compared, so the text before the list of formats is free to
    // change. The space before the colon is a no-break space.
    EXPECT_TRUE(b->toolTip().endsWith(
        QStringLiteral("Formats proposés\u00a0: JPEG, TIFF, PNG, WebP, AVIF, DNG linéaire, DNG mosaïque.")))
        << b->toolTip().toStdString();
    // Screen readers get the same text as the tooltip, so the two must be changed together.
    EXPECT_EQ(b->accessibleDescription(), b->toolTip());
    auto* statut = vue->findChild<QWidget*>(QStringLiteral("exportStatutPsd"));
    ASSERT_NE(statut, nullptr);
    EXPECT_TRUE(statut->isHidden());
}

TEST_F(PageExport, EachButtonAsksTheWindowOnce) {
    // Pairs each button's object name with the signal it must raise. The order counts, since the
    // loop below uses one index for buttons and spies.
    const std::pair<const char*, void (DevelopView::*)()> boutons[] = {
        {"exportNumeriqueBtn", &DevelopView::exportNumeriqueDemande},
        {"exportImprimerBtn", &DevelopView::impressionDemandee},
        {"exportImpressionLibreBtn", &DevelopView::impressionLibreDemandee},
        {"exportLivreBtn", &DevelopView::livrePhotoDemande},
    };
    // QSignalSpy cannot be copied or moved, so the vector holds pointers to the spies.
    std::vector<std::unique_ptr<QSignalSpy>> espions;
    // All spies listen before the first click, so that a button raising another one's signal is
    // noticed too.
    for (const auto& [nom, signal] : boutons) espions.push_back(std::make_unique<QSignalSpy>(vue.get(), signal));
    for (size_t i = 0; i < std::size(boutons); ++i) {
        SCOPED_TRACE(boutons[i].first);
        auto* b = vue->findChild<QPushButton*>(QLatin1String(boutons[i].first));
        ASSERT_NE(b, nullptr);
        b->click();
        // After click i, the spies up to i have counted one signal and the later ones none. With i
        // = 1 the counts are 1, 1, 0, 0, which catches both a crossed connection and a double
        // emission.
        for (size_t k = 0; k < espions.size(); ++k) EXPECT_EQ(espions[k]->count(), k <= i ? 1 : 0);
    }
}

TEST_F(PageExport, AnnotationsOutsideTheExportPageEnterNoMode) {
    CollapsibleSection* s = vue->outil<OutilExport>().sectionAnnotations();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->objectName(), QStringLiteral("exportSectionAnnotations"));
    // On another page, expanding the section must not start the annotation tool.
    vue->onToolRailSelected(QStringLiteral("history"));
    s->setExpanded(true);
    EXPECT_FALSE(vue->outil<OutilAnnotations>().actif());
    vue->onToolRailSelected(QStringLiteral("export"));
    // The section is still expanded from the other page. Collapsing it first makes the next
    // setExpanded(true) a real change, this time on the export page.
    s->setExpanded(false);
    EXPECT_FALSE(vue->outil<OutilAnnotations>().actif());
    s->setExpanded(true);
    EXPECT_TRUE(vue->outil<OutilAnnotations>().actif());
    // Collapsing on the export page ends the mode that expanding started.
    s->setExpanded(false);
    EXPECT_FALSE(vue->outil<OutilAnnotations>().actif());
}

class ColonnePresets : public PanneauTest {};

TEST_F(ColonnePresets, ShowingItAgainWritesAndEmitsNothing) {
    // Brings the column to a known visible state. The key is removed and the spy created only
    // afterwards, so whatever this first call writes or emits is not counted.
    vue->afficherColonnePresets(true);
    QSettings().remove("develop/presetsVisibles");
    QSignalSpy espion(vue.get(), &DevelopView::colonnePresetsVisibleChange);
    // The column is already visible, so this call must neither write the key again nor emit the
    // signal.
    vue->afficherColonnePresets(true);
    EXPECT_FALSE(QSettings().contains("develop/presetsVisibles"));
    EXPECT_EQ(espion.count(), 0);

    engine::DevelopParams survol;
    survol.exposure = 2;
    vue->outil<OutilPresets>().montrerApercu(survol);
    // Checks that a preview is really running, otherwise its absence after hiding would prove
    // nothing.
    ASSERT_TRUE(vue->session().paramsApercu());
    vue->afficherColonnePresets(false);
    EXPECT_FALSE(vue->session().paramsApercu());
    EXPECT_FALSE(QSettings().value("develop/presetsVisibles").toBool());
    // One emission in all: the repeated show added none, and hiding gave one whose argument is
    // false.
    ASSERT_EQ(espion.count(), 1);
    EXPECT_FALSE(espion.at(0).at(0).toBool());
}

// Dropping the preview's settings is not enough: the canvas must also be asked to render again, or
// the hovered look would stay on screen. This needs a real photo, hence the skip without the test
// file.
TEST_F(ColonnePresets, HidingItRendersTheHoverAway) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "colorchart.dng absent";
    vue->setPhoto(photo(*c, colorchart));
    // Waits until the scheduler has its base image, so the revisions compared below belong to an
    // opened photo.
    ASSERT_TRUE(arl_dev::attendre([&] { return vue->scheduler().base() != nullptr; }, 60000));
    vue->afficherColonnePresets(true);
    engine::DevelopParams survol;
    survol.exposure = 2;
    vue->outil<OutilPresets>().montrerApercu(survol);
    // Read after the preview has been requested, so a higher number can only come from a later
    // request, the one that hiding makes.
    const quint64 avant = vue->scheduler().revisions().demandee;
    vue->afficherColonnePresets(false);
    EXPECT_FALSE(vue->session().paramsApercu());
    EXPECT_GT(vue->scheduler().revisions().demandee, avant);
}

TEST_F(ColonnePresets, HeaderAndSections) {
    auto* entete = vue->findChild<QWidget*>(QStringLiteral("presetsEntete"));
    ASSERT_NE(entete, nullptr);
    EXPECT_EQ(entete->minimumHeight(), 0);
    auto* titre = entete->findChild<QWidget*>(QStringLiteral("sectionTitle"));
    // The title widget still exists but is hidden, so code that looks it up by name keeps finding
    // it.
    ASSERT_NE(titre, nullptr);
    EXPECT_TRUE(titre->isHidden());
    EXPECT_NE(vue->findChild<QWidget*>(QStringLiteral("section-presets-classics")), nullptr);
    // The edit page's film-simulation panel exists, so its section is there.
    EXPECT_NE(vue->findChild<QWidget*>(QStringLiteral("section-presets-simulations")), nullptr);
    auto* importer = vue->findChild<QToolButton*>(QStringLiteral("presetsImporterBtn"));
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->accessibleName(), importer->toolTip());

    // The preset panel sits in the first section, sees the live settings
    // while a photo is open, and its hover end ends the preview.
    auto* contenu = vue->findChild<QWidget*>(QStringLiteral("sectionContent-presets-classics"));
    ASSERT_NE(contenu, nullptr);
    auto* panneau = contenu->findChild<PresetPanel*>();
    ASSERT_NE(panneau, nullptr);
    // The callable is checked before it is called, and its result before it is dereferenced, since
    // either can be empty.
    ASSERT_TRUE(panneau->fournisseurReglages);
    // Written straight into the session without a commit: the panel must read the current settings
    // at each call, not a copy taken when it was set up.
    vue->session().params().exposure = 0.75;
    ASSERT_TRUE(panneau->fournisseurReglages());
    EXPECT_DOUBLE_EQ(panneau->fournisseurReglages()->exposure, 0.75);
    // Default settings still count as a preview, so there is one for hoverEnded to end.
    vue->outil<OutilPresets>().montrerApercu(engine::DevelopParams{});
    emit panneau->hoverEnded();
    EXPECT_FALSE(vue->session().paramsApercu());
    vue->clearPhoto();
    // With no photo the callable remains but returns nothing, so the panel cannot take up the
    // settings of a closed photo.
    EXPECT_FALSE(panneau->fournisseurReglages());
}

// The starting folder is chosen at each click, depending on whether the Camera Raw settings folder
// exists under HOME at that moment.
TEST_F(ColonnePresets, ImportOpensInCameraRawSettingsOrTheHome) {
    const QByteArray ancien = qgetenv("HOME");
    const QString maison = QString::fromStdString(dossier.file("maison"));
    QDir().mkpath(maison);
    // HOME points into the test's own folder, so the result does not depend on what is installed
    // on the machine.
    qputenv("HOME", maison.toUtf8());
    auto invites = std::make_unique<Fichiers>();
    // The view takes ownership of the prompts below. This raw pointer stays valid as long as they
    // are not replaced.
    Fichiers* f = invites.get();
    vue->pagesOutils().invites = std::move(invites);
    auto* importer = vue->findChild<QToolButton*>(QStringLiteral("presetsImporterBtn"));
    importer->click();
    const QString cameraRaw = maison + QStringLiteral("/Library/Application Support/Adobe/CameraRaw/Settings");
    // Creating the folder between the two clicks, in the same view, is what makes the second
    // request start there instead of in the home.
    QDir().mkpath(cameraRaw);
    importer->click();
    // HOME is put back before the comparison, so a failed expectation does not leave the changed
    // value to later tests.
    qputenv("HOME", ancien);
    EXPECT_EQ(f->demandes, (QStringList{"Importer des presets, profils ou LUT", maison, filtreImportPresets(),
                                        "Importer des presets, profils ou LUT", cameraRaw, filtreImportPresets()}));
}

}  // namespace
}  // namespace vantorel
