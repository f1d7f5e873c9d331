/*
 * Drives PrintDialog through its widgets, hooks and preview, and checks the labels, the stored
 * settings and the pictures that result. The dialog reads its settings and switches when it is
 * built, so a test stores keys or sets an Options before constructing one. Preview tests put their
 * own resolver in previewResolver before setPhotos starts a job, then let the QTRY macros run the
 * event loop until the thumbnails arrive or previewWait hides. Resolver calls run on other
 * threads, which is why Resolveur locks its records and can hold a render at a gate. The preview's
 * timing is checked through call counts, previewGeneration and a timer probe.
 */
#include "ui/print/print_dialog.h"
#include "tests/support/application_essai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "tests/support/attente_gtest.h"
#include "tests/support/porte_essai.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "print/free_layout.h"
#include "ui/print/options_impression.h"
#include "ui/print/print_layout_preview.h"
#include "ui/shell/widgets/attente_ronde.h"

namespace vantorel {
namespace {

// The dialog's switches for the scope of a test.
struct Options {
    // The switches are shared by the whole process, so an Options is declared before the dialog
    // that has to see them. The destructor puts the defaults back even when an ASSERT leaves the
    // test early.
    explicit Options(const OptionsImpression& o) { poserOptionsImpression(o); }
    ~Options() { poserOptionsImpression({}); }
};

// Settings in a scratch folder, empty at each test.
class DialogueImpression : public ::testing::Test {
protected:
    void SetUp() override {
        arl_essai::application();
        ASSERT_TRUE(dossier.isValid());
        // Format and path come before the first QSettings() because they affect only objects
        // constructed later. In the other order, clear() would empty the user's real settings
        // instead of the scratch folder's.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
        QSettings().clear();
        poserOptionsImpression({});
    }
    // The test framework builds a new fixture for each test, so each one has its own folder,
    // removed with the fixture after the dialogs local to the test body are gone.
    QTemporaryDir dossier;
};

// Records with consecutive ids from premier: photosFictives(4, 101) gives ids 101 to 104, named
// photo-101.jpg to photo-104.jpg. No file is written for them, so a test that needs pictures
// supplies its own resolver.
QList<PhotoRecord> photosFictives(int n, int premier = 1) {
    QList<PhotoRecord> liste;
    for (int i = 0; i < n; ++i) {
        PhotoRecord p;
        p.id = premier + i;
        p.file_path = SharedText(QStringLiteral("/nulle-part/photo-%1.jpg").arg(premier + i).toStdString());
        p.file_name = SharedText(QStringLiteral("photo-%1.jpg").arg(premier + i).toStdString());
        liste.append(p);
    }
    return liste;
}

// A resolver that records its calls and paints each photo in a colour of its id.
struct Resolveur {
    // Guards the two lists and the gate: render threads use them while the test thread reads the
    // count or opens the gate.
    std::mutex verrou;
    std::condition_variable cv;
    // Filled together with tailles, one entry per call, so the same index in both lists describes
    // the same call.
    QList<qint64> ids;
    QList<int> tailles;
    bool ouvert = true;        // closed: each call waits until opened
    // At -1 a closed gate holds any positive id. At 4, ids 1 to 4 would pass and id 5 would wait.
    qint64 bloqueAuDela = -1;  // only ids above this wait for the gate

    // The returned function keeps a pointer to this object, so it must not be called once the
    // Resolveur is destroyed. Copies of the function share the same lists and gate.
    print::ResolveurApercu fonction() {
        return [this](const PhotoRecord& photo, int taille) {
            std::unique_lock<std::mutex> g(verrou);
            // Recorded before the wait, so appels() also counts calls still held at the gate. A
            // test can thus tell that a job has started although no picture has come back.
            ids.append(photo.id);
            tailles.append(taille);
            // Waiting releases the lock, which lets other calls record themselves and the test
            // thread call appels() or ouvrir(). The predicate lets a call through at once when the
            // gate is already open and sends it back to sleep after a spurious wake-up.
            cv.wait(g, [&] { return ouvert || photo.id <= bloqueAuDela; });
            QImage image(120, 80, QImage::Format_RGB32);
            // The hue names the photo: id 1 gives 7, and id 101 gives 707 % 360 = 347. Ids 1 to 4
            // and 101 to 104 share no hue, so a picture from the wrong set shows.
            image.fill(QColor::fromHsv(int(photo.id * 7) % 360, 200, 200));
            return image;
        };
    }
    int appels() {
        std::lock_guard<std::mutex> g(verrou);
        return int(ids.size());
    }
    void ouvrir() {
        {
            // The flag changes under the lock so that a call between its test of the predicate and
            // its sleep can't miss the notification. All waiters are woken, since several renders
            // may be held together.
            std::lock_guard<std::mutex> g(verrou);
            ouvert = true;
        }
        cv.notify_all();
    }
};

// Stored values out of range must still give a valid choice, and not by one common rule. Paper
// goes to the nearest end of its list: 12 gives the last format and -2 the first. Layout 7 and
// orientation 3 fall back to the first item instead. Fit 1 is in range and is kept.
TEST_F(DialogueImpression, ValeursStockeesHorsPlageRamenees) {
    struct Cas {
        const char* cle;
        QVariant valeur;
        // A pointer to member lets the table name a combo before a dialog exists; d.*c.combo below
        // applies it to the dialog of the current case.
        QComboBox* PrintDialog::*combo;
        QString attendu;
    };
    const Cas cas[] = {
        {"layout", 7, &PrintDialog::layoutCombo, QStringLiteral("1 photo par page")},
        {"paper", 12, &PrintDialog::paperCombo, QStringLiteral("20 × 30 cm")},
        {"paper", -2, &PrintDialog::paperCombo, QStringLiteral("A4 (210 × 297 mm)")},
        {"dpi", 42, &PrintDialog::dpiCombo, QStringLiteral("150 ppp (brouillon)")},
        {"fit", 1, &PrintDialog::fitCombo, QStringLiteral("Remplir (rogner)")},
        {"orientation", 3, &PrintDialog::orientationCombo, QStringLiteral("Portrait")},
    };
    for (const Cas& c : cas) {
        // Cleared for each case, so that a key from the case before, such as another paper value,
        // can't affect this one.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("printdirect/") + QLatin1String(c.cle), c.valeur);
        PrintDialog d;
        EXPECT_EQ((d.*c.combo)->currentText(), c.attendu) << c.cle << " " << c.valeur.toString().toStdString();
    }
    QSettings().clear();
    // Index 6 is the last of the seven formats. Here the real page size is checked, not just the
    // label, with width 200 mm and height 300 mm.
    QSettings().setValue(QStringLiteral("printdirect/paper"), 6);
    PrintDialog d;
    const print::PrintSettings s = d.currentSettings();
    EXPECT_NEAR(s.paper.size(QPageSize::Millimeter).width(), 200, 1e-6);
    EXPECT_NEAR(s.paper.size(QPageSize::Millimeter).height(), 300, 1e-6);
}

TEST_F(DialogueImpression, ReglagesParDefautSansStockage) {
    PrintDialog d;
    const print::PrintSettings s = d.currentSettings();
    EXPECT_TRUE(s.paper.isEquivalentTo(QPageSize(QPageSize::A4)));
    EXPECT_EQ(s.orientation, 0);
    EXPECT_DOUBLE_EQ(s.margin, 10.0);
    EXPECT_EQ(s.dpi, 300);
    EXPECT_EQ(s.layout, print::OnePerPage);
    EXPECT_EQ(s.cols, 5);
    EXPECT_EQ(s.rows, 6);
    EXPECT_TRUE(s.icc.isEmpty());
    // The settings carry a preview resolver even when the dialog has no photos and no test has set
    // one.
    EXPECT_TRUE(bool(s.resolveurApercuFidele));
    // With nothing stored, the free layout starts as a single page cut like the first built-in
    // template.
    ASSERT_EQ(d.preview->freeLayout.pages.size(), 1);
    EXPECT_EQ(d.preview->freeLayout.pages[0].cells.size(), print::builtInTemplates().first().cellules.size());
    EXPECT_EQ(d.countLabel->text(), QStringLiteral("Aucune photo"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Imprimer"));
}

TEST_F(DialogueImpression, AllerRetourDesReglagesSansImprimante) {
    {
        // The first dialog lives in its own block so that it is gone before the second is built:
        // what the second shows can only have come through the store.
        PrintDialog d;
        d.paperCombo->setCurrentIndex(4);
        d.orientationCombo->setCurrentIndex(1);
        d.marginSpin->setValue(7.5);
        d.dpiCombo->setCurrentIndex(2);
        d.layoutCombo->setCurrentIndex(2);
        d.fitCombo->setCurrentIndex(1);
        d.sharpenSpin->setValue(40);
        d.captionsCheck->setChecked(true);
        d.iccEdit->setText(QStringLiteral(" /tmp/papier.icc"));
        d.colsSpin->setValue(3);
        d.rowsSpin->setValue(4);
        // An empty printer name is passed, and the checks below require that no printer key is
        // written for it.
        d.saveToSettings(QString());
    }
    QSettings r;
    r.beginGroup(QStringLiteral("printdirect"));
    EXPECT_FALSE(r.childKeys().contains(QStringLiteral("printer")));
    // Keys are relative to the open group, so the "print" of "printdirect" doesn't count here;
    // only a key that itself contains the word would fail.
    for (const QString& cle : r.childKeys()) EXPECT_FALSE(cle.contains(QStringLiteral("print"))) << cle.toStdString();
    // The profile path is stored as typed, leading space included. Trimming happens on the way
    // out, in currentSettings(), which is why s.icc below has no space.
    EXPECT_EQ(r.value(QStringLiteral("icc")).toString(), QStringLiteral(" /tmp/papier.icc"));
    EXPECT_EQ(r.value(QStringLiteral("layout")).toInt(), int(print::ContactSheet));
    r.endGroup();

    PrintDialog d;
    const print::PrintSettings s = d.currentSettings();
    EXPECT_EQ(d.paperCombo->currentText(), QStringLiteral("10 × 15 cm"));
    EXPECT_EQ(s.orientation, 1);
    EXPECT_DOUBLE_EQ(s.margin, 7.5);
    EXPECT_EQ(s.dpi, 600);
    EXPECT_EQ(s.layout, print::ContactSheet);
    EXPECT_EQ(s.fit, print::Fill);
    EXPECT_EQ(s.sharpen, 40);
    EXPECT_TRUE(s.captions);
    EXPECT_EQ(s.icc, QStringLiteral("/tmp/papier.icc"));
    EXPECT_EQ(s.cols, 3);
    EXPECT_EQ(s.rows, 4);
    // The printer is not remembered: the first item again.
    EXPECT_EQ(d.printerCombo->currentIndex(), 0);
}

TEST_F(DialogueImpression, ImprimanteOuPdfDonneLeTexteDuBouton) {
    PrintDialog d;
    const int dernier = d.printerCombo->count() - 1;
    EXPECT_EQ(d.printerCombo->itemText(dernier), QStringLiteral("PDF (fichier)"));
    // The PDF entry is the last item and carries an empty string as data, so it is recognised
    // without relying on its label.
    EXPECT_TRUE(d.printerCombo->itemData(dernier).toString().isEmpty());
    d.printerCombo->setCurrentIndex(dernier);
    EXPECT_EQ(d.printButton->text(), QStringLiteral("Enregistrer le PDF…"));
    // The number of printers depends on the machine. With at least one, index 0 is a printer and
    // the button text must change back; with none, the PDF entry has to be the only item.
    if (dernier > 0) {
        d.printerCombo->setCurrentIndex(0);
        EXPECT_EQ(d.printButton->text(), QStringLiteral("Imprimer"));
    } else {
        EXPECT_EQ(d.printerCombo->count(), 1);
    }
    EXPECT_EQ(d.pdfButton->text(), QStringLiteral("PDF…"));
}

// A template name becomes a settings group, and QSettings takes a slash as a group separator:
// "Mat/A3" stored as it is would become group A3 inside group Mat. Names are therefore trimmed and
// both kinds of slash replaced by a hyphen, so "  Mat/A3 " is stored as "Mat-A3".
TEST_F(DialogueImpression, ModeleNommeNettoyeEtSelectionne) {
    struct Cas {
        QString saisi;
        QString groupe;
    };
    const Cas cas[] = {{QStringLiteral("  Mat/A3 "), QStringLiteral("Mat-A3")},
                       {QStringLiteral("Brillant\\13x18"), QStringLiteral("Brillant-13x18")}};
    PrintDialog d;
    EXPECT_FALSE(d.deleteTemplateButton->isEnabled());
    for (const Cas& c : cas) {
        // Takes the place of the name prompt: it writes the name through the pointer and returns
        // true for accepted, false for cancelled.
        d.askTemplateName = [&](QString* nom) {
            *nom = c.saisi;
            return true;
        };
        d.marginSpin->setValue(4);
        d.saveTemplateButton->click();
        QSettings r;
        r.beginGroup(QStringLiteral("printmodeles"));
        EXPECT_TRUE(r.childGroups().contains(c.groupe)) << r.childGroups().join(',').toStdString();
        EXPECT_DOUBLE_EQ(r.value(c.groupe + QStringLiteral("/margin")).toDouble(), 4.0);
        EXPECT_EQ(d.templateCombo->currentData().toString(), c.groupe);
        EXPECT_TRUE(d.deleteTemplateButton->isEnabled());
    }
    QSettings r;
    r.beginGroup(QStringLiteral("printmodeles"));
    EXPECT_EQ(r.childGroups().size(), 2);
    // Three entries: "Réglages actuels" and the two templates just saved.
    EXPECT_EQ(d.templateCombo->count(), 3);

    // Cancelled or blank: nothing stored.
    d.askTemplateName = [](QString* nom) {
        *nom = QStringLiteral("Annule");
        // The name is filled in but the answer is false, so the return value alone has to stop the
        // save.
        return false;
    };
    d.saveTemplateButton->click();
    d.askTemplateName = [](QString* nom) {
        *nom = QStringLiteral("   ");
        return true;
    };
    d.saveTemplateButton->click();
    EXPECT_EQ(d.templateCombo->count(), 3);
}

TEST_F(DialogueImpression, ModeleAppliqueRechargeEtRafraichit) {
    QSettings().setValue(QStringLiteral("printmodeles/Mat-A3/paper"), 1);
    QSettings().setValue(QStringLiteral("printmodeles/Mat-A3/margin"), 22.0);
    PrintDialog d;
    ASSERT_EQ(d.templateCombo->count(), 2);
    d.templateCombo->setCurrentIndex(1);
    // Read after setCurrentIndex, so that only the effect of activated is measured below.
    const int g0 = d.previewGeneration;
    // Emitted by hand because Qt sends activated only for a user's choice, not for
    // setCurrentIndex.
    emit d.templateCombo->activated(1);
    EXPECT_EQ(d.paperCombo->currentText(), QStringLiteral("A3 (297 × 420 mm)"));
    EXPECT_DOUBLE_EQ(d.marginSpin->value(), 22.0);
    // The template changes both paper and margin, yet the preview must be refreshed just once, not
    // once per field.
    EXPECT_EQ(d.previewGeneration, g0 + 1);
    // Chosen again after an edit: reloaded.
    d.marginSpin->setValue(3);
    // The index is the same as before, so no index-changed signal would come; reloading has to
    // hang on activated.
    emit d.templateCombo->activated(1);
    EXPECT_DOUBLE_EQ(d.marginSpin->value(), 22.0);
    EXPECT_EQ(d.templateCombo->currentData().toString(), QStringLiteral("Mat-A3"));
    // "Réglages actuels" applies nothing.
    d.templateCombo->setCurrentIndex(0);
    d.marginSpin->setValue(5);
    emit d.templateCombo->activated(0);
    EXPECT_DOUBLE_EQ(d.marginSpin->value(), 5.0);
}

TEST_F(DialogueImpression, SupprimerLeModeleCourant) {
    QSettings().setValue(QStringLiteral("printmodeles/Mat-A3/margin"), 22.0);
    PrintDialog d;
    d.templateCombo->setCurrentIndex(0);
    // With "Réglages actuels" current there is no template to delete, and the click must leave the
    // stored one alone.
    d.deleteTemplateButton->click();
    EXPECT_TRUE(QSettings().childGroups().contains(QStringLiteral("printmodeles")));
    d.templateCombo->setCurrentIndex(1);
    d.deleteTemplateButton->click();
    QSettings r;
    r.beginGroup(QStringLiteral("printmodeles"));
    EXPECT_TRUE(r.childGroups().isEmpty());
    EXPECT_EQ(d.templateCombo->count(), 1);
    EXPECT_EQ(d.templateCombo->currentText(), QStringLiteral("Réglages actuels"));
    EXPECT_FALSE(d.deleteTemplateButton->isEnabled());
}

TEST_F(DialogueImpression, DispositionLibreRestaureLesGabaritsValides) {
    const QList<print::FreeTemplate> integres = print::builtInTemplates();
    QJsonArray pages;
    pages.append(print::templateToJson(integres[1]));
    // This object has a number where the name should be and no cells, and the last entry is not an
    // object at all. Both are dropped and the order of the rest is kept, so the third entry
    // becomes the second page.
    pages.append(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("nom"), 3}});
    pages.append(print::templateToJson(integres[2]));
    pages.append(QStringLiteral("pas un objet"));
    QSettings().setValue(QStringLiteral("printdirect/libre"),
                         QString::fromUtf8(QJsonDocument(pages).toJson(QJsonDocument::Compact)));
    PrintDialog d;
    ASSERT_EQ(d.preview->freeLayout.pages.size(), 2);
    EXPECT_EQ(d.preview->freeLayout.pages[0].cells.size(), integres[1].cellules.size());
    EXPECT_EQ(d.preview->freeLayout.pages[1].cells.size(), integres[2].cellules.size());

    // Stored back as two templates named "page".
    d.saveToSettings(QString());
    const QJsonArray relu =
        QJsonDocument::fromJson(QSettings().value(QStringLiteral("printdirect/libre")).toString().toUtf8()).array();
    ASSERT_EQ(relu.size(), 2);
    EXPECT_EQ(relu[0].toObject().value(QStringLiteral("nom")).toString(), QStringLiteral("page"));

    // Text that can't be parsed as JSON must not leave the layout empty: the dialog falls back to
    // one page.
    QSettings().setValue(QStringLiteral("printdirect/libre"), QStringLiteral("{pas du json"));
    PrintDialog repli;
    EXPECT_EQ(repli.preview->freeLayout.pages.size(), 1);
}

// Texts are compared whole, including the no-break spaces inside the quotation marks, so a change
// of wording in the dialog has to be made here too.
TEST_F(DialogueImpression, TextesEtBullesDuFormulaire) {
    PrintDialog d;
    EXPECT_EQ(d.templateCombo->toolTip(),
              QStringLiteral("Rappelle un modèle d'impression enregistré (format, marges, profil…)"));
    EXPECT_EQ(d.saveTemplateButton->toolTip(), QStringLiteral("Enregistre les réglages actuels comme modèle nommé"));
    EXPECT_EQ(d.deleteTemplateButton->toolTip(), QStringLiteral("Supprime le modèle sélectionné"));
    EXPECT_EQ(d.printerCombo->toolTip(),
              QStringLiteral("Choisissez l'imprimante, ou «\u00a0PDF (fichier)\u00a0» pour écrire un PDF."));
    EXPECT_EQ(d.dpiCombo->toolTip(), QStringLiteral("300 ppp convient à la plupart des tirages, 600 ppp aux détails fins."));
    EXPECT_EQ(d.fitCombo->toolTip(),
              QStringLiteral("«\u00a0" "Adapter\u00a0» montre toute la photo, «\u00a0Remplir\u00a0» couvre la cellule en rognant."));
    EXPECT_EQ(d.sharpenSpin->toolTip(), QStringLiteral("Accentue selon la résolution d'impression (0 = aucune)."));
    EXPECT_EQ(d.iccEdit->toolTip(), QStringLiteral("Profil ICC RGB de l'imprimante/papier. Vide = sRGB."));
    EXPECT_EQ(d.iccEdit->placeholderText(), QStringLiteral("sRGB (aucun profil)"));
    EXPECT_EQ(d.freeStrip->toolTip(), QStringLiteral("Glissez une photo sur une cellule de l'aperçu pour l'y placer."));
    EXPECT_EQ(d.marginSpin->suffix(), QStringLiteral(" mm"));
    EXPECT_EQ(d.marginSpin->maximum(), 50);
    EXPECT_EQ(d.colsSpin->maximum(), 12);
    EXPECT_EQ(d.paperCombo->count(), 7);
    EXPECT_EQ(d.layoutCombo->itemText(3), QStringLiteral("Libre (cellules à placer)"));
    EXPECT_EQ(d.previewWait->objectName(), QStringLiteral("impressionAttenteApercu"));
}

TEST_F(DialogueImpression, VisibiliteSelonLaDisposition) {
    PrintDialog d;
    struct Cas {
        print::PageLayoutMode mode;
        bool grille;
        bool libre;
    };
    // One dialog goes through the modes in turn. TwoByTwo comes after Free so that the free-layout
    // widgets must be hidden again, not merely start hidden.
    const Cas cas[] = {{print::OnePerPage, false, false},
                       {print::ContactSheet, true, false},
                       {print::Free, false, true},
                       {print::TwoByTwo, false, false}};
    for (const Cas& c : cas) {
        d.selectLayoutMode(c.mode);
        EXPECT_EQ(d.freeModeSelected(), c.mode == print::Free);
        // isHidden() is used because the dialog is never shown: isVisible() would be false for
        // each child, whatever the mode, while isHidden() tells whether the widget itself was
        // hidden.
        EXPECT_EQ(!d.gridRow->isHidden(), c.grille) << int(c.mode);
        EXPECT_EQ(!d.gridLabel->isHidden(), c.grille) << int(c.mode);
        EXPECT_EQ(!d.freePanel->isHidden(), c.libre) << int(c.mode);
        EXPECT_EQ(!d.freeStrip->isHidden(), c.libre) << int(c.mode);
        EXPECT_EQ(!d.freeChecks->isHidden(), c.libre) << int(c.mode);
    }
}

TEST_F(DialogueImpression, LesReglagesAffichesRafraichissentLApercu) {
    PrintDialog d;
    struct Cas {
        const char* nom;
        std::function<void()> changer;
        bool rafraichit;
    };
    // The changes pile up on one dialog, and each must really alter its value, since Qt sends no
    // change signal for an equal one. That is why the margin is raised from its current value and
    // the captions are toggled.
    const Cas cas[] = {
        {"marges", [&] { d.marginSpin->setValue(d.marginSpin->value() + 1); }, true},
        {"papier", [&] { d.paperCombo->setCurrentIndex(2); }, true},
        {"orientation", [&] { d.orientationCombo->setCurrentIndex(1); }, true},
        {"disposition", [&] { d.layoutCombo->setCurrentIndex(2); }, true},
        {"colonnes", [&] { d.colsSpin->setValue(2); }, true},
        {"lignes", [&] { d.rowsSpin->setValue(2); }, true},
        {"légendes", [&] { d.captionsCheck->toggle(); }, true},
        {"ajustement", [&] { d.fitCombo->setCurrentIndex(1); }, true},
        {"résolution", [&] { d.dpiCombo->setCurrentIndex(2); }, false},
        {"netteté", [&] { d.sharpenSpin->setValue(50); }, false},
        {"profil saisi", [&] { d.iccEdit->setText(QStringLiteral("/x.icc")); }, false},
    };
    for (const Cas& c : cas) {
        // Compared with the value just before the change: exactly one more for a setting the
        // preview shows, and no more for resolution, sharpening or a typed profile, which concern
        // the print alone.
        const int avant = d.previewGeneration;
        c.changer();
        EXPECT_EQ(d.previewGeneration, avant + (c.rafraichit ? 1 : 0)) << c.nom;
    }
}

TEST_F(DialogueImpression, AjustementEnModeLibreSAppliqueALaSelection) {
    PrintDialog d;
    d.fitCombo->setCurrentIndex(0);
    d.selectLayoutMode(print::Free);
    // Only cell 0 is selected, so the fit chosen below must reach that cell and no other.
    d.preview->setSelection({0});
    ASSERT_FALSE(d.preview->freeLayout.pages[0].cells.isEmpty());
    d.fitCombo->setCurrentIndex(1);
    EXPECT_EQ(d.preview->freeLayout.pages[0].cells[0].ajustement, print::Fill);
    d.fitCombo->setCurrentIndex(0);
    EXPECT_EQ(d.preview->freeLayout.pages[0].cells[0].ajustement, print::Fit);
    // Cell 1 was not selected and must still be Fill. The last choice was Fit, so a change applied
    // to the whole page would show here. A template with a single cell has nothing to compare.
    if (d.preview->freeLayout.pages[0].cells.size() > 1)
        EXPECT_EQ(d.preview->freeLayout.pages[0].cells[1].ajustement, print::Fill);
}

TEST_F(DialogueImpression, ProfilIccChoisiOuAnnule) {
    PrintDialog d;
    QString depart;
    // Takes the place of the file chooser: it receives the folder to start in, and an empty return
    // means cancelled, which must leave both the field and the preview generation as they were.
    d.askIccFile = [&](const QString& dossierDepart) {
        depart = dossierDepart;
        return QString();
    };
    const int g0 = d.previewGeneration;
    d.iccBrowseButton->click();
    EXPECT_EQ(depart, QDir::homePath());
    EXPECT_TRUE(d.iccEdit->text().isEmpty());
    EXPECT_EQ(d.previewGeneration, g0);
    d.askIccFile = [](const QString&) { return QStringLiteral("/profils/papier.icc"); };
    d.iccBrowseButton->click();
    EXPECT_EQ(d.iccEdit->text(), QStringLiteral("/profils/papier.icc"));
    // A profile picked with the button refreshes the preview once, unlike one typed into the
    // field.
    EXPECT_EQ(d.previewGeneration, g0 + 1);
    d.askIccFile = [&](const QString& dossierDepart) {
        depart = dossierDepart;
        return QString();
    };
    d.iccBrowseButton->click();
    // Once a profile is set the chooser starts in its folder, so "/profils/papier.icc" gives
    // "/profils"; with an empty field it started in the home folder.
    EXPECT_EQ(depart, QStringLiteral("/profils"));
}

TEST_F(DialogueImpression, PhotosCompteesEtCellulesLibresAttribuees) {
    PrintDialog d;
    Resolveur r;
    d.previewResolver = r.fonction();
    d.setPhotos(photosFictives(1));
    EXPECT_EQ(d.countLabel->text(), QStringLiteral("1 photo à imprimer"));
    d.setPhotos(photosFictives(3));
    EXPECT_EQ(d.countLabel->text(), QStringLiteral("3 photos à imprimer"));
    EXPECT_EQ(d.freePhotoCount(), 3);
    const print::FreePage& page = d.preview->freeLayout.pages[0];
    // Photos go to the cells in order: with three photos, cells 0 to 2 hold indices 0 to 2 and the
    // rest hold -1, meaning no photo.
    for (qsizetype i = 0; i < page.cells.size(); ++i) EXPECT_EQ(page.cells[i].photo, i < 3 ? int(i) : -1);
}

TEST_F(DialogueImpression, DemonstrationSansPhoto) {
    OptionsImpression o;
    o.demo = true;
    Options demo(o);
    PrintDialog d;
    EXPECT_EQ(d.countLabel->text(), QStringLiteral("Démonstration (aucune photo réelle)"));
    EXPECT_EQ(d.printerCombo->currentIndex(), d.printerCombo->count() - 1);
    EXPECT_EQ(d.freePhotoCount(), 5);
    // Read without waiting, as demonstration pictures are in place as soon as the constructor or a
    // change of setting returns. One photo per page gives one picture.
    ASSERT_EQ(d.preview->thumbnails.size(), 1);
    EXPECT_EQ(d.preview->thumbnails[0].size(), QSize(200, 300));
    d.selectLayoutMode(print::TwoByTwo);
    ASSERT_EQ(d.preview->thumbnails.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QImage& image = d.preview->thumbnails[i];
        EXPECT_EQ(image.size(), QSize(200, 300));
        const QColor coin = image.pixelColor(0, 0);
        // Each demonstration picture has its own hue, 47 degrees from the one before: 0, 47, 94
        // and 141 for these four.
        EXPECT_NEAR(coin.hsvHue(), (i * 47) % 360, 3) << i;
        EXPECT_NEAR(coin.value(), 235, 3) << i;
    }
    d.orientationCombo->setCurrentIndex(1);
    EXPECT_EQ(d.preview->thumbnails[0].size(), QSize(300, 200));
    // In demonstration mode an empty list does not empty the layout: the five demonstration photos
    // are assigned again, as far as there are cells for them.
    d.setPhotos({});
    const print::FreePage& page = d.preview->freeLayout.pages[0];
    int attribuees = 0;
    for (const print::FreeCell& c : page.cells) attribuees += c.photo >= 0 ? 1 : 0;
    EXPECT_EQ(attribuees, std::min<int>(5, int(page.cells.size())));
}

TEST_F(DialogueImpression, SansPhotoHorsDemonstrationLApercuSeVide) {
    PrintDialog d;
    // A picture is put in first, so that an empty list afterwards proves that refreshPreview()
    // cleared it.
    d.preview->setThumbnails({QImage(10, 10, QImage::Format_RGB32)});
    d.refreshPreview();
    EXPECT_TRUE(d.preview->thumbnails.isEmpty());
}

TEST_F(DialogueImpression, PlancheContactRendHuitPhotosA900) {
    PrintDialog d;
    Resolveur r;
    d.previewResolver = r.fonction();
    d.colsSpin->setValue(5);
    d.rowsSpin->setValue(6);
    d.selectLayoutMode(print::ContactSheet);
    d.setPhotos(photosFictives(30));
    QTRY_COMPARE(d.preview->thumbnails.size(), qsizetype(8));
    // The grid has 5 × 6 = 30 cells and there are 30 photos, but the preview asks for only the
    // first eight. The grid was set before the photos, so one job accounts for the eight calls.
    EXPECT_EQ(r.appels(), 8);
    for (int t : r.tailles) EXPECT_EQ(t, 900);
    QTRY_VERIFY(d.previewWait->isHidden());

    // Three columns, one row: three photos.
    d.colsSpin->setValue(3);
    d.rowsSpin->setValue(1);
    // The new grid has 3 × 1 = 3 cells, fewer than the limit of eight, so the cell count decides.
    QTRY_COMPARE(d.preview->thumbnails.size(), qsizetype(3));
}

TEST_F(DialogueImpression, TrenteChangementsDeMargeUnSeulRendu) {
    PrintDialog d;
    Resolveur r;
    d.previewResolver = r.fonction();
    d.selectLayoutMode(print::ContactSheet);
    d.setPhotos(photosFictives(30));
    for (int i = 0; i < 30; ++i) {
        d.marginSpin->setValue(1 + i);
        // Waits in mid-series for a first result, so the later margin changes fall on a preview
        // that already has its pictures.
        if (i == 10) QTRY_COMPARE(d.preview->thumbnails.size(), qsizetype(8));
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(d.previewWait->isHidden());
    EXPECT_EQ(d.preview->thumbnails.size(), 8);
    EXPECT_GE(r.appels(), 8);
    // A render for each change would ask for 30 × 8 = 240 pictures. The bound of 16 allows two
    // rounds of eight, however the changes fall against the jobs.
    EXPECT_LE(r.appels(), 16);
}

TEST_F(DialogueImpression, SeulLeDernierTravailAtteintLApercu) {
    PrintDialog d;
    Resolveur r;
    r.ouvert = false;
    d.previewResolver = r.fonction();
    d.selectLayoutMode(print::TwoByTwo);
    d.setPhotos(photosFictives(4, 1));
    // Makes sure the first job is really held inside the resolver; otherwise the second setPhotos
    // might replace it before it had started, and nothing late would be left to discard.
    QTRY_VERIFY(r.appels() >= 1);
    d.setPhotos(photosFictives(4, 101));
    EXPECT_FALSE(d.previewWait->isHidden());
    r.ouvrir();
    // Once the gate opens, both jobs can finish. The pictures must have the hues of ids 101 to
    // 104, and the first would be 7 instead of 347 if the older job had reached the preview.
    QTRY_VERIFY(d.previewWait->isHidden());
    ASSERT_EQ(d.preview->thumbnails.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QColor attendu = QColor::fromHsv(int((101 + i) * 7) % 360, 200, 200);
        EXPECT_EQ(d.preview->thumbnails[i].pixelColor(5, 5).rgb(), attendu.rgb()) << i;
    }
}

TEST_F(DialogueImpression, DetruireAttendLeRenduEnCours) {
    std::atomic<int> commences{0};
    std::atomic<int> finis{0};
    arl_essai::Porte porte(false);
    {
        // On the heap so that the test picks the moment of destruction. The resolver refers to the
        // counters and the gate, which are declared outside this block and outlive the dialog.
        auto* d = new PrintDialog;
        d->previewResolver = [&](const PhotoRecord&, int) {
            ++commences;
            // A render held until the destruction below waits for it.
            porte.passer();
            ++finis;
            return QImage(10, 10, QImage::Format_RGB32);
        };
        d->setPhotos(photosFictives(1));
        QTRY_VERIFY(porte.enAttente() >= 1);
        // The render goes on once this thread sleeps in the destruction.
        const pid_t principal = arl_essai::filCourant();
        std::thread ouvreur([&] {
            arl_essai::attendreFilEndormi(principal);
            porte.ouvrir();
        });
        delete d;
        // Read before the gate is opened again below: if the destructor returned without waiting,
        // the held render would be missing from this count and the comparison with commences would
        // fail.
        const int finisApres = finis.load();
        porte.ouvrir();
        ouvreur.join();
        EXPECT_EQ(finisApres, commences.load());
    }
    // Runs the events still queued, so that a result posted to the destroyed dialog would show up
    // inside this test.
    QCoreApplication::processEvents();
}

TEST_F(DialogueImpression, BandeDePhotosEtGlisser) {
    PrintDialog d;
    // Only one record for three pictures: item 0 can take its file name as tooltip, while item 2
    // has no record and gets the demonstration name, numbered from 1.
    d.setPhotos(photosFictives(1));
    QList<QImage> images;
    for (int i = 0; i < 3; ++i) {
        QImage image(300, 150, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The middle picture is null. It must keep its place in the strip, without an icon,
        // because an item's row is the photo index that dragging passes on.
        images.append(i == 1 ? QImage() : image);
    }
    d.fillPhotoStrip(images);
    ASSERT_EQ(d.freeStrip->count(), 3);
    EXPECT_EQ(d.freeStrip->item(0)->toolTip(), QStringLiteral("photo-1.jpg"));
    EXPECT_EQ(d.freeStrip->item(2)->toolTip(), QStringLiteral("Photo de démonstration 3"));
    EXPECT_TRUE(d.freeStrip->item(1)->icon().isNull());
    EXPECT_FALSE(d.freeStrip->item(0)->icon().isNull());
    EXPECT_EQ(d.preview->photoThumbnails.size(), 3);
    std::unique_ptr<QMimeData> donnees(PrintDialog::stripMimeData({d.freeStrip->item(2)}));
    ASSERT_NE(donnees, nullptr);
    // The dragged data is the row in decimal text, so item 2 gives "2". An empty selection gives
    // no data object at all.
    EXPECT_EQ(donnees->data(QStringLiteral("application/x-ardelune-photo-index")), QByteArray("2"));
    EXPECT_EQ(PrintDialog::stripMimeData({}), nullptr);
}

TEST_F(DialogueImpression, CatalogueAbsentNestPasCree) {
    const QString chemin = dossier.filePath(QStringLiteral("absent.arlcat"));
    OptionsImpression o;
    o.catalogue = chemin;
    Options catalogue(o);
    PrintDialog d;
    // Naming a catalogue that isn't there must not create it: the dialog opens with no photos, as
    // if none had been named.
    EXPECT_FALSE(QFile::exists(chemin));
    EXPECT_TRUE(d.photos.isEmpty());
    EXPECT_EQ(d.countLabel->text(), QStringLiteral("Aucune photo"));
}

TEST_F(DialogueImpression, CrochetDispositionLibreEtGabarit) {
    const QString nom = print::builtInTemplates()[2].nom;
    OptionsImpression o;
    o.disposition = QStringLiteral("libre");
    o.gabarit = nom;
    Options crochets(o);
    PrintDialog d;
    EXPECT_TRUE(d.freeModeSelected());
    EXPECT_EQ(d.freeTemplateCombo->currentText(), nom);
    EXPECT_EQ(d.preview->freeLayout.pages[0].cells.size(), print::builtInTemplates()[2].cellules.size());
    // The constructor also selects the first cell after applying the template named in the
    // switches.
    EXPECT_EQ(d.preview->selection, QList<int>{0});
    // An unknown name changes nothing.
    const int avant = d.freeTemplateCombo->currentIndex();
    d.applyTemplateNamed(QStringLiteral("inconnu"));
    EXPECT_EQ(d.freeTemplateCombo->currentIndex(), avant);
}

// While the margin turns 30 times in a second over real photos, a 5 ms
// probe on the interface thread never waits long: rendering is elsewhere.
TEST_F(DialogueImpression, LInterfaceNeBloquePasPendantLesRendus) {
    const QString jpeg = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG");
    if (!QFileInfo::exists(jpeg)) GTEST_SKIP() << "photos de test absentes";
    PrintDialog d;
    QList<PhotoRecord> liste;
    for (int i = 0; i < 8; ++i) {
        PhotoRecord p;
        p.id = i + 1;
        p.file_path = SharedText(jpeg.toStdString());
        p.file_name = SharedText("Nikon_D90_DSC_0010.JPG");
        p.ext = SharedText("jpg");
        liste.append(p);
    }
    d.selectLayoutMode(print::ContactSheet);
    d.setPhotos(liste);
    QElapsedTimer horloge;
    horloge.start();
    qint64 dernier = 0;
    qint64 ecartMax = 0;
    QTimer sonde;
    sonde.setTimerType(Qt::PreciseTimer);
    // The probe runs on the interface thread, so its ticks are late whenever that thread is busy:
    // ticks at 100 and 180 ms record a gap of 80. The largest gap is thus the longest time the
    // interface was held, plus the 5 ms interval.
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        const qint64 t = horloge.elapsed();
        ecartMax = std::max(ecartMax, t - dernier);
        dernier = t;
    });
    sonde.start(5);
    int changements = 0;
    QTimer marge;
    QObject::connect(&marge, &QTimer::timeout, [&] {
        // Runs through the margins 2 to 31, a new value each time, so that each tick is a real
        // change.
        if (changements < 30) d.marginSpin->setValue(2 + changements++);
    });
    marge.start(33);
    // Both conditions are needed: the preview may be idle between two margin changes, and the last
    // change may still be rendering.
    QTRY_VERIFY_WITH_TIMEOUT(changements == 30 && d.previewWait->isHidden(), 60000);
    std::printf("écart maximal de la sonde : %lld ms sur %lld ms\n", static_cast<long long>(ecartMax),
                static_cast<long long>(horloge.elapsed()));
    EXPECT_EQ(d.preview->thumbnails.size(), 8);
    // Far above the 16 ms aimed at (the figure is printed): the test
    // machines are shared, and a render on this thread takes seconds.
    EXPECT_LT(ecartMax, 250);
}

TEST(OptionsImpression, LuesDepuisLEnvironnement) {
    struct Cas {
        const char* demo;
        bool attendu;
    };
    const Cas cas[] = {{"1", true}, {"0", false}, {"oui", false}, {nullptr, false}};
    for (const Cas& c : cas) {
        // The reader gets its variables through a function, so the test never touches the real
        // environment. The return type is written out because a lambda can't deduce one type from
        // both string literals and nullptr.
        const OptionsImpression o = lireOptionsImpression([&](const char* nom) -> const char* {
            if (std::strcmp(nom, "ARL_PRINT_DEMO") == 0) return c.demo;
            if (std::strcmp(nom, "ARL_PRINT_CATALOG") == 0) return "/tmp/c.arlcat";
            if (std::strcmp(nom, "ARL_PRINT_DISPOSITION") == 0) return "libre";
            // Names not listed count as absent, the template's among them, which is why gabarit
            // must come out empty. For the demonstration, only "1" switches it on; "oui", "0" and
            // an absent variable do not.
            return nullptr;
        });
        EXPECT_EQ(o.demo, c.attendu) << (c.demo ? c.demo : "(absent)");
        EXPECT_EQ(o.catalogue, QStringLiteral("/tmp/c.arlcat"));
        EXPECT_EQ(o.disposition, QStringLiteral("libre"));
        EXPECT_TRUE(o.gabarit.isEmpty());
    }
}

}  // namespace
}  // namespace vantorel
