// The form as export settings and its memory: first run, the older
// long-edge key, odd stored values, the rules between the options, the ICC
// file, and the three notes.
#include "tests/ui/export/dialogue_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "export/export_settings.h"
#include "ui/library/generatif.h"

namespace vantorel {
namespace {

using arl_export::choisir;
using arl_export::DialogueTest;
using arl_export::kNb;

// The test writes no key itself, so each value below is the form's own fallback and holds only if
// the settings store is empty when the dialog opens. A changed default has to be changed here too.
TEST_F(DialogueTest, FirstRunGivesTheDocumentedForm) {
    ExportDialog d(1, nullptr);
    const exporter::ExportSettings s = d.settings();
    EXPECT_EQ(s.format, exporter::ExportSettings::Jpeg);
    EXPECT_EQ(s.quality, 90);
    EXPECT_EQ(s.depth, 8);
    EXPECT_EQ(s.resizeMode, 0);
    // Mode 0 puts no sizes into the settings, so the waiting values are read from the spin boxes
    // themselves. They are what a user finds on first switching to a sized mode.
    EXPECT_EQ(enfant<QSpinBox>(d, "resizeSizeSpin")->value(), 2048);
    EXPECT_EQ(enfant<QSpinBox>(d, "resizeHeightSpin")->value(), 2048);
    EXPECT_DOUBLE_EQ(enfant<QDoubleSpinBox>(d, "maxMegaPixelsSpin")->value(), 12.0);
    EXPECT_EQ(s.agrandissementIA, 0);
    EXPECT_EQ(s.resolutionPpp, 300);
    EXPECT_EQ(s.profile, 0);
    EXPECT_EQ(s.destinationDir, dossierExportParDefaut());
    // The Pictures folder differs between machines, so the default folder is checked by its start
    // and its end, not as one fixed path.
    EXPECT_TRUE(dossierExportParDefaut().startsWith(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
    EXPECT_TRUE(dossierExportParDefaut().endsWith(QStringLiteral("/Ardelune Exports")));
    EXPECT_TRUE(s.suffix.isEmpty());
    EXPECT_EQ(s.outputSharpening, 0);
    EXPECT_TRUE(s.watermarkText.isEmpty());
    EXPECT_EQ(s.watermarkAnchor, 8);
    // -1 is both the default and the lower bound for the watermark size: further down, a stored
    // -40 loads as -1 too.
    EXPECT_EQ(s.watermarkSize, -1);
    EXPECT_EQ(s.watermarkMargin, -1);
    EXPECT_EQ(s.watermarkOpacity, 50);
    EXPECT_EQ(s.borderWidth, 0);
    EXPECT_EQ(s.borderColor, QColor(255, 255, 255));
    EXPECT_EQ(s.metadata, 1);
    // The four flags share one assertion, so a failure here does not tell which of them was on.
    EXPECT_FALSE(s.overwrite || s.hdrGainMap || s.fondTransparent || s.reprise);
    EXPECT_FALSE(d.afficherDossierApresExport());
    EXPECT_TRUE(s.recipes.empty());
    // No author stored: the identity box is off and disabled.
    auto* identiteCase = enfant<QCheckBox>(d, "exportIdentite");
    EXPECT_FALSE(identiteCase->isEnabled());
    EXPECT_FALSE(identiteCase->isChecked());
    EXPECT_EQ(identiteCase->text(), QString::fromUtf8("Ajouter mon nom et mon copyright (Réglages › Métadonnées)"));
    EXPECT_TRUE(s.auteur.isEmpty() && s.copyright.isEmpty());
}

// With only the older key in the store, the dialog picks mode 1 and takes the size from it. Saving
// writes the newer keys, and from then on those decide. Each dialog lives in its own block, so
// what the next one shows can only have come through the store.
TEST_F(DialogueTest, TheOlderLongEdgeKeyLoadsAsLongEdgeAndSavingRewritesTheKeys) {
    QSettings r;
    r.setValue(QStringLiteral("export/longEdge"), 3000);
    r.setValue(QStringLiteral("export/preset"), QStringLiteral("vieux"));
    {
        ExportDialog d(1, nullptr);
        EXPECT_EQ(enfant<QComboBox>(d, "resizeModeCombo")->currentData().toInt(), 1);
        EXPECT_EQ(enfant<QSpinBox>(d, "resizeSizeSpin")->value(), 3000);
        EXPECT_EQ(d.settings().resizeEdge, 3000);
        // The size is handed on in resizeEdge alone. The older field stays 0, so the same limit is
        // not given twice.
        EXPECT_EQ(d.settings().longEdge, 0);
        d.saveToSettings();
    }
    QSettings relu;
    EXPECT_EQ(relu.value(QStringLiteral("export/resizeMode")).toInt(), 1);
    EXPECT_EQ(relu.value(QStringLiteral("export/resizeEdge")).toInt(), 3000);
    // One spin box serves as edge, width or height depending on the mode, so its 3000 is also
    // saved as the width although the mode is 1. The older key is still written in this mode, with
    // the same number.
    EXPECT_EQ(relu.value(QStringLiteral("export/resizeWidth")).toInt(), 3000);
    EXPECT_EQ(relu.value(QStringLiteral("export/longEdge")).toInt(), 3000);
    EXPECT_FALSE(relu.contains(QStringLiteral("export/preset")));
    // From then on "longEdge" is ignored.
    relu.setValue(QStringLiteral("export/longEdge"), 999);
    // The two sources now disagree on purpose, 999 in the older key against 1500 in the newer one,
    // so a dialog reading the wrong one would show 999.
    relu.setValue(QStringLiteral("export/resizeMode"), 4);
    relu.setValue(QStringLiteral("export/resizeEdge"), 1500);
    {
        ExportDialog d(1, nullptr);
        EXPECT_EQ(enfant<QComboBox>(d, "resizeModeCombo")->currentData().toInt(), 4);
        EXPECT_EQ(enfant<QSpinBox>(d, "resizeSizeSpin")->value(), 1500);
        // Mode 4 uses the same box as a height, so the stored edge of 1500 comes out as
        // resizeHeight.
        EXPECT_EQ(d.settings().resizeHeight, 1500);
        d.saveToSettings();
    }
    // Mode 4 has no long edge to pass on, so saving replaces the 999 with 0, while the box's 1500
    // goes to the width key as before.
    EXPECT_EQ(QSettings().value(QStringLiteral("export/longEdge")).toInt(), 0);
    EXPECT_EQ(QSettings().value(QStringLiteral("export/resizeWidth")).toInt(), 1500);
}

// Each row stores one bad value and checks what the form makes of it. Two rows also save again, to
// show that the corrected value replaces the bad one in the store.
TEST_F(DialogueTest, OddStoredValuesLoadAsTheirDefaultsOrBounds) {
    struct Cas {
        const char* cle;
        QVariant stocke;
        std::function<void(ExportDialog&)> verifier;
    };
    // A value with no meaning, such as an unknown format or a text that is no colour, falls back
    // to the default. A number out of range goes to the nearest bound: a margin of 90 becomes 25,
    // an opacity of 300 becomes 100 and an edge of 900000 becomes 60000.
    const Cas cas[] = {
        {"borderColor", QStringLiteral("pas une couleur"),
         [](ExportDialog& d) {
             EXPECT_EQ(d.settings().borderColor, QColor(255, 255, 255));
             d.saveToSettings();
             EXPECT_EQ(QSettings().value(QStringLiteral("export/borderColor")).toString(), QStringLiteral("#ffffff"));
         }},
        {"resolutionPpp", -5,
         [](ExportDialog& d) {
             // A negative resolution becomes 0 and not the 300 of a first run: the default applies
             // only when the key is missing.
             EXPECT_EQ(d.settings().resolutionPpp, 0);
             d.saveToSettings();
             EXPECT_EQ(QSettings().value(QStringLiteral("export/resolutionPpp")).toInt(), 0);
         }},
        {"profile", 4,  // no ICC file stored
         [](ExportDialog& d) { EXPECT_EQ(d.settings().profile, 0); }},
        {"format", 42, [](ExportDialog& d) { EXPECT_EQ(d.settings().format, exporter::ExportSettings::Jpeg); }},
        {"watermarkSize", -40, [](ExportDialog& d) { EXPECT_EQ(d.settings().watermarkSize, -1); }},
        {"watermarkMargin", 90, [](ExportDialog& d) { EXPECT_EQ(d.settings().watermarkMargin, 25); }},
        {"watermarkOpacity", 300, [](ExportDialog& d) { EXPECT_EQ(d.settings().watermarkOpacity, 100); }},
        {"borderWidth", -8, [](ExportDialog& d) { EXPECT_EQ(d.settings().borderWidth, 0); }},
        {"resizeEdge", 900000, [](ExportDialog& d) { EXPECT_EQ(d.findChild<QSpinBox*>(QStringLiteral("resizeSizeSpin"))->value(), 60000); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        // The store is emptied before each row, since a key left by the row before could change
        // what this dialog loads. The dialog has to be built after the value is stored, because it
        // reads the store as it opens.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("export/") + QString::fromLatin1(c.cle), c.stocke);
        ExportDialog d(1, nullptr);
        c.verifier(d);
    }
    // Letters in the resolution box.
    ExportDialog d(1, nullptr);
    // setEditText changes the text without selecting an entry, so settings() has to read the typed
    // text. Letters give 0, the same result as a negative stored value.
    enfant<QComboBox>(d, "resolutionCombo")->setEditText(QStringLiteral("abc"));
    EXPECT_EQ(d.settings().resolutionPpp, 0);
}

// Loading may correct stored values, but only once: after one load and save, a second dialog must
// read exactly what the first one held. The comparison is between the two dialogs and not with the
// raw stored values, so a height of 999999 only has to settle on the same number twice.
TEST_F(DialogueTest, AStoredFormComesBackAsItWasStored) {
    // Turns the settings into one comparable string by passing them through the recipe JSON under
    // a fixed name. The folder, the overwrite flag and the recipe list are appended to it. A new
    // setting that none of these parts carries would not be compared, so it has to be added here.
    const auto empreinte = [](const exporter::ExportSettings& s) {
        exporter::ExportRecipe r;
        r.name = QStringLiteral("-");
        r.settings = s;
        QList<exporter::ExportRecipe> recettes(s.recipes.begin(), s.recipes.end());
        return exporter::recipesToJson({r}) + s.destinationDir + QString::number(s.overwrite) +
               exporter::recipesToJson(recettes);
    };
    // The forms go from an empty store to older keys with a bad colour, then to numbers out of
    // range with a recipe whose subfolder climbs upwards, and last to an ICC profile whose file
    // does not exist.
    const std::vector<std::vector<std::pair<const char*, QVariant>>> formes = {
        {},
        {{"longEdge", 3000}, {"preset", "x"}, {"borderColor", "rouge?"}},
        {{"multiple", true}, {"resizeMode", 5}, {"resizeWidth", -4}, {"resizeHeight", 999999}, {"watermarkSize", -9},
         {"watermarkMargin", 80}, {"resolutionPpp", "abc"}, {"profile", 4}, {"format", 6}, {"depth", 16},
         {"recipes", R"([{"name":"a","subfolder":"../b","enabled":true}])"}},
        {{"resizeMode", 6}, {"maxMegaPixels", 7.3}, {"profile", 4}, {"profileIccFile", "/absent.icc"}, {"profileIntent", 1},
         {"watermarkKind", 1}, {"watermarkImage", "/x.png"}, {"apres", 1}, {"agrandissementIA", 3}},
    };
    for (size_t i = 0; i < formes.size(); ++i) {
        SCOPED_TRACE(i);
        QSettings().clear();
        for (const auto& [cle, valeur] : formes[i]) QSettings().setValue(QStringLiteral("export/") + QString::fromLatin1(cle), valeur);
        QString premiere;
        {
            // The first dialog is destroyed before the second opens, so nothing but the store
            // links them. The form and the recipes are saved by separate calls, and both are
            // needed because the string covers both.
            ExportDialog d(3, nullptr);
            d.saveToSettings();
            d.saveRecipes();
            premiere = empreinte(d.settings());
        }
        ExportDialog relu(3, nullptr);
        EXPECT_EQ(empreinte(relu.settings()), premiere);
    }
}

// The two boxes are checked once and then left alone. What changes with the format is whether they
// can be used and what settings() returns, so a checked box gives false whenever the format cannot
// carry the option.
TEST_F(DialogueTest, GainMapAndTransparencyFollowTheFormatWhateverTheBoxes) {
    ExportDialog d(1, nullptr);
    auto* format = enfant<QComboBox>(d, "exportFormat");
    auto* gain = enfant<QCheckBox>(d, "gainMapCheck");
    auto* fond = enfant<QCheckBox>(d, "exportFondTransparent");
    auto* profondeur = enfant<QComboBox>(d, "depthCombo");
    auto* qualite = enfant<QSpinBox>(d, "qualitySpin");
    gain->setChecked(true);
    fond->setChecked(true);
    // The Actif and Visible fields describe the controls, the Rendu fields what settings()
    // returns. They are kept apart because a box can be checked and still yield nothing.
    struct Cas {
        int format;
        bool gainActif, fondActif, qualiteVisible, profondeurActive;
        int bits;
        bool gainRendu, fondRendu;
    };
    choisir(format, 1);
    choisir(profondeur, 16);
    // The order of the rows matters, because the depth carries over from one to the next. TIFF
    // starts with the 16 bits chosen above, JPEG brings them down to 8, and the second TIFF row
    // shows that the 16 does not come back. Moving or removing a row changes the bits expected
    // after it.
    const Cas cas[] = {
        {1, false, true, false, true, 16, false, true},   // TIFF keeps its 16 bits
        {0, true, false, true, false, 8, true, false},    // JPEG forces 8 bits
        {1, false, true, false, true, 8, false, true},    // back to TIFF: 8 bits stay
        {3, false, true, true, false, 8, false, true},    // WebP
        {4, false, false, true, false, 8, false, false},  // AVIF
        {2, false, true, false, true, 8, false, true},    // PNG
        {6, false, false, false, false, 16, false, false},  // DNG forces 16 bits
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.format);
        choisir(format, c.format);
        EXPECT_EQ(gain->isEnabled(), c.gainActif);
        EXPECT_EQ(fond->isEnabled(), c.fondActif);
        // The dialog is not shown in this test, so isVisible would be false for all its controls.
        // isHidden tells whether the control itself was hidden.
        EXPECT_EQ(!qualite->isHidden(), c.qualiteVisible);
        EXPECT_EQ(profondeur->isEnabled(), c.profondeurActive);
        EXPECT_EQ(profondeur->currentData().toInt(), c.bits);
        const exporter::ExportSettings s = d.settings();
        EXPECT_EQ(s.hdrGainMap, c.gainRendu);
        EXPECT_EQ(s.fondTransparent, c.fondRendu);
    }
    // JPEG has its own wording in the tooltip, while AVIF gets the general one.
    choisir(format, 4);
    EXPECT_EQ(fond->toolTip(), QStringLiteral("Ce format ne porte pas de transparence%1: choisissez PNG, TIFF ou WebP.").arg(kNb));
    choisir(format, 0);
    EXPECT_EQ(fond->toolTip(), QStringLiteral("Le JPEG ne porte pas de transparence%1: choisissez PNG, TIFF ou WebP.").arg(kNb));
    // The boxes' states are stored as they are.
    choisir(format, 3);
    // The store keeps the box as the user left it, not the result for the current format. Under
    // WebP the stored value is therefore true while settings() gives false, and the choice is
    // still there on a return to JPEG.
    d.saveToSettings();
    EXPECT_TRUE(QSettings().value(QStringLiteral("export/hdrGainMap")).toBool());
    EXPECT_FALSE(d.settings().hdrGainMap);
}

// A single size box stands for the edge, the width or the height, and the mode decides which field
// of the settings receives it. The fields a mode does not use must come out as 0, even though the
// boxes still hold their numbers.
TEST_F(DialogueTest, EachResizeModeShowsItsFieldsAndYieldsItsSizes) {
    ExportDialog d(1, nullptr);
    d.show();
    auto* mode = enfant<QComboBox>(d, "resizeModeCombo");
    auto* taille = enfant<QSpinBox>(d, "resizeSizeSpin");
    auto* hauteur = enfant<QSpinBox>(d, "resizeHeightSpin");
    auto* fois = enfant<QLabel>(d, "resizeTimesLabel");
    auto* mpx = enfant<QDoubleSpinBox>(d, "maxMegaPixelsSpin");
    auto* rangee = enfant<QWidget>(d, "resizeSizeRow");
    // The section is unfolded first because isVisibleTo, used for the row below, takes the parents
    // between the row and the dialog into account.
    enfant<CollapsibleSection>(d, "exportSectionDimension")->setExpanded(true);
    // Three different numbers, so a value that lands in the wrong field shows up in the
    // comparison.
    taille->setValue(1600);
    hauteur->setValue(1200);
    mpx->setValue(8.5);
    struct Cas {
        int mode;
        bool taille, boite, mpx, rangee;
        int bord, largeur, haut;
        double megapixels;
    };
    // Modes 1 and 2 give the edge, 3 the width, 4 the height, 5 both sides of a box and 6 the
    // megapixels. In mode 5, for example, 1600 becomes the width and 1200 the height, while the
    // edge stays 0.
    const Cas cas[] = {
        {0, false, false, false, false, 0, 0, 0, 0.0}, {1, true, false, false, true, 1600, 0, 0, 0.0},
        {2, true, false, false, true, 1600, 0, 0, 0.0}, {3, true, false, false, true, 0, 1600, 0, 0.0},
        {4, true, false, false, true, 0, 0, 1600, 0.0}, {5, true, true, false, true, 0, 1600, 1200, 0.0},
        {6, false, false, true, true, 0, 0, 0, 8.5},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.mode);
        choisir(mode, c.mode);
        EXPECT_EQ(!taille->isHidden(), c.taille);
        EXPECT_EQ(!hauteur->isHidden(), c.boite);
        EXPECT_EQ(!fois->isHidden(), c.boite);
        EXPECT_EQ(!mpx->isHidden(), c.mpx);
        EXPECT_EQ(rangee->isVisibleTo(&d), c.rangee);
        const exporter::ExportSettings s = d.settings();
        EXPECT_EQ(s.resizeEdge, c.bord);
        EXPECT_EQ(s.resizeWidth, c.largeur);
        EXPECT_EQ(s.resizeHeight, c.haut);
        EXPECT_DOUBLE_EQ(s.maxMegaPixels, c.megapixels);
    }
}

// Picking entry 4 opens the file chooser at once. When no file comes back, the combo must return
// to the earlier profile without a second signal, otherwise the loaded recipe would be marked as
// modified although nothing had changed.
TEST_F(DialogueTest, CancellingTheIccChooserRevertsTheProfileWithoutAChangeSignal) {
    ExportDialog d(1, nullptr);
    int demandes = 0;
    QString depart;
    ExportDialog::Invites invites;
    // An empty string stands for a cancelled chooser. The double also counts its calls and keeps
    // the starting folder for the checks below.
    invites.fichier = [&](QWidget*, const QString&, const QString& dossier, const QString&) {
        ++demandes;
        depart = dossier;
        return QString();
    };
    d.definirInvites(invites);
    auto* profil = enfant<QComboBox>(d, "exportProfil");
    auto* liste = enfant<QListWidget>(d, "exportRecettes");
    choisir(profil, 2);
    d.selectionnerRecette(0);
    d.loadRecipeIntoForm(0);  // sRGB, no mark
    choisir(profil, 2);
    // The profile now differs from the loaded recipe, so the list entry carries its mark. The text
    // is kept to prove that the mark does appear, without which its absence after the cancel would
    // show nothing.
    const QString marque = liste->currentItem()->text();
    d.loadRecipeIntoForm(0);
    choisir(profil, 2);  // Adobe RGB, marked
    // Loading the recipe again brings back sRGB and an unmarked entry, the state the cancel has to
    // preserve.
    d.loadRecipeIntoForm(0);
    ASSERT_EQ(profil->currentData().toInt(), 0);
    const QString avant = liste->currentItem()->text();
    // The spy is created after the preparation, so the changes made above are not counted.
    QSignalSpy changements(profil, &QComboBox::currentIndexChanged);
    profil->setCurrentIndex(profil->findData(4));
    EXPECT_EQ(demandes, 1);
    EXPECT_EQ(profil->currentData().toInt(), 0);
    EXPECT_EQ(changements.count(), 1);  // the user's pick only, not the revert
    EXPECT_EQ(liste->currentItem()->text(), avant);
    EXPECT_TRUE(marque.endsWith(QStringLiteral("(modifié)")));
    EXPECT_EQ(d.settings().profile, 0);
    EXPECT_TRUE(d.settings().fichierIcc.isEmpty());
    // The chooser starts in the system's ICC folder where there is one and in the home folder
    // otherwise, so the expected value is worked out on the machine running the test.
    EXPECT_EQ(depart, QDir(QStringLiteral("/usr/share/color/icc")).exists() ? QStringLiteral("/usr/share/color/icc")
                                                                           : QDir::homePath());
    // Called directly, the chooser reports the cancel by returning false. This is its second
    // opening, which the count below includes.
    EXPECT_FALSE(d.choisirFichierIcc());

    // While the form is filled from stored values the chooser never opens.
    QSettings().setValue(QStringLiteral("export/profile"), 4);
    // A stored profile 4 without a file falls back to 0 during loading, and the combo's change
    // must not open the chooser on the way.
    d.loadFromSettings();
    EXPECT_EQ(demandes, 2);  // only the explicit call above
    EXPECT_EQ(profil->currentData().toInt(), 0);
}

// Once a file is accepted, the entry shows its file name and the note shows the description read
// from the profile. The note then depends on the format too, because a DNG cannot carry the file.
TEST_F(DialogueTest, AnIccFileBecomesTheProfileAndItsNoteFollowsTheFormat) {
    ExportDialog d(1, nullptr);
    const QString icc = arl_export::testdata("icc/ocio_icc-test-3.icm");
    ExportDialog::Invites invites;
    invites.fichier = [&](QWidget*, const QString&, const QString&, const QString&) { return icc; };
    d.definirInvites(invites);
    auto* profil = enfant<QComboBox>(d, "exportProfil");
    auto* note = enfant<QLabel>(d, "exportProfilIccNote");
    auto* format = enfant<QComboBox>(d, "exportFormat");
    profil->setCurrentIndex(profil->findData(4));
    ASSERT_EQ(profil->currentData().toInt(), 4);
    EXPECT_EQ(profil->currentText(), QStringLiteral("Fichier ICC (ocio_icc-test-3.icm)"));
    EXPECT_EQ(note->text(), QStringLiteral("test profile, profil incorporé au fichier."));
    const exporter::ExportSettings s = d.settings();
    EXPECT_EQ(s.fichierIcc, icc);
    choisir(format, 5);
    EXPECT_EQ(note->text(), QString::fromUtf8("Ce profil s'incorpore en JPEG, PNG, TIFF ou WebP, pas en DNG. Choisissez "
                                              "l'un de ces formats pour l'exporter."));
    // Only the end is compared: the ICC sentence is appended to the text the DNG note already has.
    EXPECT_TRUE(enfant<QLabel>(d, "exportDngNote")->text().endsWith(
        QStringLiteral(" Un fichier ICC ne se déclare pas dans un DNG%1: choisissez sRGB, Display P3, Adobe RGB ou "
                       "ProPhoto RGB.")
            .arg(kNb)));

    // A refused file leaves everything as it was.
    QString raison;
    // The file is passed straight to the method, without the chooser. A text file is no profile,
    // so the call must fail, give a reason and keep the earlier file in the settings.
    EXPECT_FALSE(d.appliquerProfilIcc(arl_export::testdata("hostile/search_1000_terms.txt"), &raison));
    EXPECT_FALSE(raison.isEmpty());
    EXPECT_EQ(d.settings().fichierIcc, icc);
}

// Format 6 needs RAW sources. The note says how many photos of the selection would be left out,
// and the entry is disabled only when none of them is RAW.
TEST_F(DialogueTest, TheMosaicDngNoteCountsTheFilesThatAreNotRaw) {
    const QString raw = arl_export::testdata("raw/colorchart.dng");
    const QString jpeg = arl_export::testdata("jpeg/Nikon_D90_DSC_0010.JPG");
    ExportDialog d(3, nullptr);
    auto* format = enfant<QComboBox>(d, "exportFormat");
    auto* note = enfant<QLabel>(d, "exportDngNote");
    // A combo box has no call to disable a single entry, so its state is read from the item in the
    // model. This works only while that model is a QStandardItemModel.
    auto* modele = qobject_cast<QStandardItemModel*>(format->model());
    ASSERT_NE(modele, nullptr);
    const QString sep = kNb + QStringLiteral(": ");
    struct Cas {
        std::vector<QString> fichiers;
        QString fin;
        bool mosaiqueActive;
    };
    // One photo and several photos have different sentences, hence the rows with one and with two
    // JPEG files. When all are RAW nothing is appended, and the note ends with its usual last
    // sentence.
    const Cas cas[] = {
        {{jpeg, jpeg, jpeg}, QStringLiteral(" Aucune photo de la sélection n'est un fichier RAW."), false},
        {{raw, raw, jpeg}, QStringLiteral(" 1 photo de la sélection n'est pas un fichier RAW") + sep +
                               QStringLiteral("elle ne sera pas exportée."), true},
        {{raw, jpeg, jpeg}, QStringLiteral(" 2 photos de la sélection ne sont pas des fichiers RAW") + sep +
                                QStringLiteral("elles ne seront pas exportées."), true},
        {{raw, raw}, QStringLiteral("ne sont pas pris en charge."), true},
    };
    // The format is chosen once, before the loop. In the first row its entry becomes disabled
    // while it is still the current one, and the note must go on explaining why.
    choisir(format, 6);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fin.toStdString());
        std::vector<PhotoRecord> photos;
        for (const QString& f : c.fichiers) photos.push_back(arl_export::photoDe(f, 100, 100, qint64(photos.size() + 1)));
        d.setSelectionPhotos(photos);
        EXPECT_TRUE(note->text().endsWith(c.fin)) << note->text().toStdString();
        EXPECT_EQ(modele->item(format->findData(6))->isEnabled(), c.mosaiqueActive);
    }
    // The last selection is all RAW, so the entry can be used and must have no tooltip.
    EXPECT_EQ(modele->item(format->findData(6))->toolTip(), QString());
    choisir(format, 0);
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_FALSE(note->isVisibleTo(&d));
}

TEST_F(DialogueTest, TheUpscaleWarningHasThreeWordings) {
    ExportDialog d(1, nullptr);
    auto* mode = enfant<QComboBox>(d, "resizeModeCombo");
    auto* taille = enfant<QSpinBox>(d, "resizeSizeSpin");
    auto* avert = enfant<QLabel>(d, "upscaleAvertissement");
    auto* upscale = enfant<QComboBox>(d, "upscaleCombo");
    // The model is absent: the combo is disabled on "Aucun".
    EXPECT_FALSE(upscale->isEnabled());
    EXPECT_EQ(upscale->currentData().toInt(), 0);
    EXPECT_EQ(upscale->toolTip(), QString::fromUtf8("Le modèle d'agrandissement n'est pas installé sur cet ordinateur."));
    EXPECT_EQ(enfant<QLabel>(d, "upscaleNote")->text(),
              QString::fromUtf8("Modèle non installé sur cet ordinateur. Une seule fois suffit."));
    EXPECT_FALSE(enfant<QPushButton>(d, "upscaleInstallBtn")->isHidden());
    // The warning reads the form's upscale choice; with the combo enabled
    // (as with an installed model) the choice counts.
    upscale->setEnabled(true);
    struct Cas {
        std::vector<std::pair<int, int>> photos;
        int mode, taille, choix;
        QString texte;
    };
    // The first row asks for a long edge of 2048 from 4000 pixels, so enlarging is pointless and
    // the warning gives the size; 8000 goes beyond 4000 and stays silent. At a width of 2000, the
    // 6000 photo is already large enough but the 1000 one is not, hence the wording for some
    // photos. With 6000 and 5000 both are, and the general wording is used.
    const Cas cas[] = {
        {{{4000, 3000}}, 1, 2048, 1,
         QStringLiteral("L'agrandissement ×2 sera ignoré%1: la taille demandée ne dépasse pas la taille d'origine "
                        "(4000 × 3000).")
             .arg(kNb)},
        {{{4000, 3000}}, 1, 8000, 1, QString()},
        {{{6000, 4000}, {1000, 800}}, 3, 2000, 2,
         QStringLiteral("L'agrandissement ×4 sera ignoré pour certaines photos%1: la taille demandée ne dépasse pas "
                        "leur taille d'origine.")
             .arg(kNb)},
        {{{6000, 4000}, {5000, 3000}}, 3, 2000, 3,
         QStringLiteral("L'agrandissement ×6 sera ignoré%1: la taille demandée ne dépasse pas la taille d'origine.")
             .arg(kNb)},
        {{{6000, 4000}}, 0, 2048, 1, QString()},  // full size never warns
        {{{6000, 4000}}, 1, 2048, 0, QString()},  // no upscale
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        std::vector<PhotoRecord> photos;
        for (const auto& [l, h] : c.photos) photos.push_back(arl_export::photoDe(QStringLiteral("/x.jpg"), l, h));
        d.setSelectionPhotos(photos);
        choisir(mode, c.mode);
        taille->setValue(c.taille);
        choisir(upscale, c.choix);
        EXPECT_EQ(avert->text(), c.texte);
        EXPECT_EQ(!avert->isHidden(), !c.texte.isEmpty());
    }
    // A stored upscale loads as "Aucun" while the model is absent.
    QSettings().setValue(QStringLiteral("export/agrandissementIA"), 2);
    ExportDialog e(1, nullptr);
    EXPECT_EQ(e.settings().agrandissementIA, 0);
    EXPECT_EQ(enfant<QComboBox>(e, "upscaleCombo")->currentData().toInt(), 0);
}

TEST_F(DialogueTest, TheProvenanceNoteCountsGenerativeRetouching) {
    const QString sep = kNb + QStringLiteral(": ");
    struct Cas {
        int n, total;
        QString texte;
    };
    // The sentence depends on both numbers: nothing for 0, a special form for a single photo, and
    // another when all photos are concerned. Between these, the verb is singular for 1 of 4 and
    // plural for 2 of 3.
    const Cas cas[] = {
        {0, 3, QString()},
        {1, 1, QStringLiteral("Cette photo porte une retouche générative") + sep +
                   QStringLiteral("le fichier exporté le signalera dans ses métadonnées.")},
        {1, 4, QStringLiteral("1 des 4 photos porte une retouche générative") + sep +
                   QStringLiteral("le fichier exporté le signalera dans ses métadonnées.")},
        {2, 3, QStringLiteral("2 des 3 photos portent une retouche générative") + sep +
                   QStringLiteral("les fichiers exportés le signaleront dans leurs métadonnées.")},
        {3, 3, QStringLiteral("Les 3 photos portent une retouche générative") + sep +
                   QStringLiteral("les fichiers exportés le signaleront dans leurs métadonnées.")},
    };
    for (const Cas& c : cas) EXPECT_EQ(ExportDialog::texteProvenance(c.n, c.total), c.texte) << c.n << "/" << c.total;

    // The smallest layer that counts as a generative retouch here: side 1 with three values. It
    // goes through the real JSON writer, so the note is tested on the form in which parameters are
    // stored.
    engine::DevelopParams reglages;
    engine::DevelopParams::GenFill couche;
    couche.side = 1;
    couche.px = {1, 2, 3};
    couche.ws = 0.5;
    reglages.genFills.push_back(couche);
    const std::string retouche = engine::toJson(reglages);
    ExportDialog d(5, nullptr);
    auto* note = enfant<QLabel>(d, "provenanceNote");
    PhotoRecord p = arl_export::photoDe(QStringLiteral("/a.jpg"), 10, 10);
    p.develop_params = retouche;
    // Checked first, so that a layer which is not recognised stops the test here and is not taken
    // for a fault in the note.
    ASSERT_TRUE(aRemplissageGeneratif(p.develop_params.str()));
    // Only one photo of the five is known at this point, so the note speaks of the first one and
    // gives no count. The count comes once the whole selection is set below.
    d.setProofPhoto(p);
    EXPECT_EQ(note->text(), QStringLiteral("La première des 5 photos porte une retouche générative") + kNb +
                                QStringLiteral(": son fichier exporté le signalera dans ses métadonnées."));
    EXPECT_FALSE(note->isHidden());
    PhotoRecord q = arl_export::photoDe(QStringLiteral("/b.jpg"), 10, 10, 2);
    d.setSelectionPhotos({p, q, p});
    EXPECT_EQ(note->text(), ExportDialog::texteProvenance(2, 3));
    d.setSelectionPhotos({q});
    EXPECT_TRUE(note->isHidden());
}

}  // namespace
}  // namespace vantorel
