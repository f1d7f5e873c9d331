// The upscale model's installation from the dialog, through a package
// transport double whose reports the test sends: not installed, installing
// with its progress, cancel requested, failed, installed.
#include "tests/ui/export/dialogue_support.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <atomic>

#include "ai/image_tools.h"
#include "ai/installation/model_installer.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "tests/ai/presence_executeur.h"
#include "tests/support/installation_pilotee.h"

namespace vantorel {
namespace {

using arl_export::choisir;
using arl_export::DialogueTest;
using arl_export::kNb;

// A model runner that holds the model once the test says it is installed.
class ExecuteurDouble final : public ai::ExecuteurModeles {
public:
    // Only model 1 is ever reported as present, and only once the flag is raised. Until then the
    // dialog sees the model as missing.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return installe.load() && id == 1; }
    // No model is run in these tests, so any attempt fails with a message. The error pointer may
    // be null and is checked first.
    bool executer(const ai::ModelStore&, ai::ModelId, const ai::PlanF32&, ai::PlanF32*, std::string* e,
                  const CancelToken*) override {
        if (e) *e = "absent";
        return false;
    }
    // Atomic, so the test can raise the flag even if another thread is asking for the model at
    // that moment.
    std::atomic<bool> installe{false};
};

// Puts the two doubles in place around each test, so that a dialog neither downloads a package nor
// finds a model on the machine. They must be installed before the dialog is built.
class InstallationTest : public DialogueTest {
protected:
    void SetUp() override {
        DialogueTest::SetUp();
        // A cancel does not end the installation by itself. The dialog thus stays in its
        // cancelling state until the test sends an end.
        transport.finSurAnnulation = false;
        ModelInstaller::remplacerInstallateur(transport.fonction());
        arl_test::installerExecuteurEtPresence(&executeur);
    }
    void TearDown() override {
        // Both doubles are withdrawn before the fixture's members are destroyed. The runner was
        // registered by its address, which would otherwise outlive the object.
        ModelInstaller::remplacerInstallateur({});
        arl_test::installerExecuteurEtPresence(nullptr);
        DialogueTest::TearDown();
    }
    arl_test::InstallationPilotee transport;
    ExecuteurDouble executeur;
};

// Without a reference digest for its package the model cannot be installed:
// the button is disabled and the note says why, instead of a download that
// would be refused.
TEST_F(InstallationTest, WithoutAVerifiedSourceTheButtonSaysWhyAndStartsNothing) {
    // An empty set of digests leaves every package without a reference. It has to be set before
    // the dialog opens, since the button's state is checked right after.
    ASSERT_TRUE(ai::poserEmpreintesDeReference({}));
    ExportDialog d(1, nullptr);
    d.show();
    enfant<CollapsibleSection>(d, "exportSectionDimension")->setExpanded(true);
    auto* bouton = enfant<QPushButton>(d, "upscaleInstallBtn");
    EXPECT_TRUE(bouton->isVisibleTo(&d));
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_EQ(bouton->toolTip(), ModelInstaller::texteNonInstallable());
    EXPECT_EQ(enfant<QLabel>(d, "upscaleNote")->text(), ModelInstaller::texteNonInstallable());
    EXPECT_TRUE(ModelInstaller::texteNonInstallable().startsWith(
        QString::fromUtf8("Cette version ne connaît pas de source vérifiée pour ce modèle")));
    // Qt ignores click() on a disabled button. The events are handled before the check, so a start
    // left in the queue would still be seen.
    bouton->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(transport.modeles().empty());
}

// One dialog goes through the whole sequence: start, progress, cancel, failure, retry, success.
// Each step relies on the state left by the one before, so the order cannot be changed.
TEST_F(InstallationTest, ProgressCancelFailureAndSuccessMoveTheControls) {
    ExportDialog d(1, nullptr);
    d.show();
    auto* bouton = enfant<QPushButton>(d, "upscaleInstallBtn");
    auto* annuler = enfant<QPushButton>(d, "upscaleInstallCancelBtn");
    auto* barre = enfant<BarreChargement>(d, "upscaleInstallBar");
    auto* note = enfant<QLabel>(d, "upscaleNote");
    auto* combo = enfant<QComboBox>(d, "upscaleCombo");
    // Visibility is asked relative to the dialog, which is why the section holding these controls
    // is unfolded just below.
    auto visible = [&](QWidget* w) { return w->isVisibleTo(&d); };
    enfant<CollapsibleSection>(d, "exportSectionDimension")->setExpanded(true);

    ASSERT_TRUE(visible(bouton));
    EXPECT_FALSE(visible(barre) || visible(annuler));
    bouton->click();
    ASSERT_TRUE(transport.attendreAppels(1));
    EXPECT_EQ(transport.modeles(), std::vector<ai::ModelId>{1});
    EXPECT_FALSE(visible(bouton));
    EXPECT_TRUE(visible(barre) && visible(annuler) && annuler->isEnabled());
    EXPECT_EQ(note->text(), QString::fromUtf8("Téléchargement…"));
    bouton->click();  // a second request while one runs starts nothing
    // The method is also called directly, so the refusal of a second start does not rest on the
    // button alone.
    d.installerModeleAgrandissement();
    QCoreApplication::processEvents();
    EXPECT_EQ(transport.modeles().size(), 1u);

    const QString titre = QString::fromStdString(ai::infoDuModele(1)->titre) + QString::fromUtf8(" · ");
    struct Cas {
        ai::PhaseInstallation phase;
        qint64 fait, total;
        QString note;
        int maximum, valeur;
    };
    // Without a known total the bar has a maximum of 0 and the note gives only the amount
    // received. With one, the bar counts in thousandths: 5000000 of 20000000 gives 250 of 1000,
    // shown as 5.0 of 20.0. A value of -1 means the position is not checked.
    const Cas cas[] = {
        {ai::PhaseInstallation::Telechargement, 2500000, 0, QString::fromUtf8("Téléchargement%1: 2.5%1Mo reçus").arg(kNb), 0, -1},
        {ai::PhaseInstallation::Telechargement, 5000000, 20000000,
         QString::fromUtf8("Téléchargement%1: 5.0%1Mo sur 20.0%1Mo").arg(kNb), 1000, 250},
        {ai::PhaseInstallation::Verification, 0, 0, titre + QString::fromUtf8("Vérification…"), 0, -1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.note.toStdString());
        transport.progression(c.phase, c.fait, c.total);
        // The report reaches the dialog through the event loop, so the label is awaited before the
        // bar is read.
        ASSERT_TRUE(arl_export::attendre([&] { return note->text() == c.note; }, 3000)) << note->text().toStdString();
        EXPECT_EQ(barre->maximum(), c.maximum);
        if (c.valeur >= 0) {
            EXPECT_EQ(barre->value(), c.valeur);
        }
    }

    annuler->click();
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_EQ(note->text(), QString::fromUtf8("Annulation en cours…"));
    transport.progression(ai::PhaseInstallation::Telechargement, 9000000, 20000000);  // ignored now
    // The late report must be delivered before the note is compared. Without this the check would
    // pass simply because nothing had arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(note->text(), QString::fromUtf8("Annulation en cours…"));

    // A failure brings the button back with the retry wording.
    transport.finir(ai::EtatInstallation::SourceIndisponible, "serveur injoignable");
    const QString echec = QString::fromStdString(ai::infoDuModele(1)->titre) + kNb + QStringLiteral(": serveur injoignable");
    ASSERT_TRUE(arl_export::attendre([&] { return note->text() == echec; }, 3000)) << note->text().toStdString();
    EXPECT_TRUE(visible(bouton));
    EXPECT_EQ(bouton->text(), QString::fromUtf8("Réessayer"));
    EXPECT_FALSE(visible(barre) || visible(annuler));
    // The runner still has no model after the failure, so there is nothing to choose in the combo.
    EXPECT_FALSE(combo->isEnabled());

    // Installed: the combo opens, the note says so and the bar goes.
    bouton->click();
    // The calls are counted from the start of the test, so the retry is the second one.
    ASSERT_TRUE(transport.attendreAppels(2));
    EXPECT_TRUE(annuler->isEnabled());
    // The flag is raised before the end is reported, because a dialog that looks for the model on
    // hearing of the end must already find it.
    executeur.installe = true;
    transport.finir(ai::EtatInstallation::Installe);
    ASSERT_TRUE(arl_export::attendre([&] { return note->text() == QString::fromUtf8("Modèle installé."); }, 3000));
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(visible(bouton) || visible(annuler));
    // The bar may disappear later than the note changes, so it has a wait of its own.
    EXPECT_TRUE(arl_export::attendre([&] { return !visible(barre); }, 3000));
    // A choice made in the newly opened combo reaches the settings without reopening the dialog.
    combo->setCurrentIndex(combo->findData(2));
    EXPECT_EQ(d.settings().agrandissementIA, 2);
}

}  // namespace
}  // namespace vantorel
