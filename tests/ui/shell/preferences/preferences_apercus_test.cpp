// The library page and the previews page: the budgets, the preview cache's
// usage and its clearing on a worker, in the folder the thumbnail loader uses.

#include "tests/ui/shell/preferences/application_preferences.h"

#include "tests/engine/support/engine_options_support.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/reglages_culling.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>

using arl_preferences::PreferencesTest;
using arl_preferences::enfantNomme;
using arl_preferences::u8;
using vantorel::PreferencesDialog;

namespace {

// Checks the preview cache controls of the preferences dialog against real files, then the budget
// boxes and the culling sensitivity on the plain fixture. The Apercus fixture names a private
// cache folder through ARL_CACHE_APERCUS and fills it with 512-byte files, so the expected totals
// can be worked out. Clearing asks its question in a modal box and ends on a worker: a Repondeur
// has to exist before clearPreviewCache is called, and the test then waits for
// previewCacheCleared. Files made immutable are noted in the fixture, because they must be
// unlocked before their folder can be removed.
bool ecrire(const QString& chemin, qint64 octets) {
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(QByteArray(octets, 'x')) == octets;
}

// Sets or clears the immutable flag: even root then cannot remove the file.
bool immuable(const QString& chemin, bool oui) {
    // Read-only is enough for the flag calls, and it is needed to clear the flag: an immutable
    // file cannot be opened for writing.
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int drapeaux = 0;
    // FS_IOC_SETFLAGS replaces the whole set, so the current flags are read first and only one bit
    // is changed.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &drapeaux) == 0;
    if (ok) {
        drapeaux = oui ? (drapeaux | FS_IMMUTABLE_FL) : (drapeaux & ~FS_IMMUTABLE_FL);
        // Fails without the needed privilege or on a file system that lacks these flags; the
        // caller then gets false and can skip its test.
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &drapeaux) == 0;
    }
    ::close(fd);
    return ok;
}

// Answers the message boxes that open while it lives, recording their texts.
class Repondeur {
public:
    // A modal box holds up the test function in an event loop of its own, but timers still fire
    // there, so polling every 5 ms can find the box and answer it.
    explicit Repondeur(QMessageBox::StandardButton bouton) {
        minuteur_.setInterval(5);
        QObject::connect(&minuteur_, &QTimer::timeout, [this, bouton] {
            auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer may fire again before an answered box has gone; remembering it keeps its
            // text from being recorded twice.
            if (boite == nullptr || boite == dernier_) return;
            dernier_ = boite;
            textes << boite->windowTitle() + QLatin1Char('|') + boite->text();
            QAbstractButton* b = boite->button(bouton);
            // A box without the requested button is closed with Ok. That lets a Repondeur made for
            // Yes also dismiss the warning that follows the question.
            if (b == nullptr) b = boite->button(QMessageBox::Ok);
            if (b != nullptr) b->click();
        });
        minuteur_.start();
    }
    QStringList textes;

private:
    QTimer minuteur_;
    QMessageBox* dernier_ = nullptr;
};

// The preview cache in a folder of its own, named by ARL_CACHE_APERCUS.
class Apercus : public PreferencesTest {
protected:
    QTemporaryDir racine;
    QString cache;
    // Kept as a member so that the constData pointer handed to options stays valid through the
    // test. It is declared before options and therefore destroyed after it.
    QByteArray dossierOption;
    std::unique_ptr<vantorel::engine::testopt::Variables> options;
    QStringList immuables;

    void SetUp() override {
        PreferencesTest::SetUp();
        // The expected sizes are written the French way, with a decimal comma as in "1,50 Kio".
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        cache = racine.filePath(QStringLiteral("apercus"));
        dossierOption = QFile::encodeName(cache);
        options = std::make_unique<vantorel::engine::testopt::Variables>(
            std::initializer_list<vantorel::engine::testopt::Variable>{{"ARL_CACHE_APERCUS", dossierOption.constData()}});
    }
    void TearDown() override {
        // Runs even when a test stopped early with files still locked; racine deletes its folder
        // only later, when the fixture is destroyed.
        for (const QString& c : immuables) immuable(c, false);
        options.reset();
        QLocale::setDefault(QLocale::c());
        PreferencesTest::TearDown();
    }
    // Returns void because the ASSERT macros require it; a failure leaves this helper, not the
    // calling test. Existing files are rewritten, so it can be called again on the same folder.
    void remplir(int fichiers, bool sousDossier) {
        ASSERT_TRUE(QDir().mkpath(cache));
        for (int i = 0; i < fichiers; ++i) ASSERT_TRUE(ecrire(cache + QStringLiteral("/f%1.jpg").arg(i), 512));
        if (sousDossier) {
            ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/niveaux")));
            ASSERT_TRUE(ecrire(cache + QStringLiteral("/niveaux/garde.jpg"), 512));
        }
    }
    QString usage(PreferencesDialog& d) { return enfantNomme<QLabel>(d, "apercus.usage")->text(); }
};

}  // namespace

TEST_F(Apercus, TheFolderIsTheThumbnailLoadersOne) {
    PreferencesDialog d;
    EXPECT_EQ(d.previewsCacheDir(), cache);
    EXPECT_EQ(d.previewsCacheDir(), vantorel::PreviewPyramid::dossierParDefaut());
    auto* ligne = enfantNomme<QLabel>(d, "apercus.ligneEmplacement");
    // The dialog has not been shown, so isVisible would be false in any case; isHidden tells the
    // line's own state.
    EXPECT_TRUE(ligne->isHidden());
    EXPECT_TRUE(ligne->text().endsWith(QDir::toNativeSeparators(cache)));
    enfantNomme<QPushButton>(d, "apercus.emplacement")->toggle();
    EXPECT_FALSE(ligne->isHidden());
    enfantNomme<QPushButton>(d, "apercus.emplacement")->toggle();
    EXPECT_TRUE(ligne->isHidden());
    EXPECT_EQ(enfantNomme<QPushButton>(d, "apercus.montrer")->text(), u8("Afficher dans le gestionnaire de fichiers"));
}

TEST_F(Apercus, UsageLine) {
    {
        // The fixture only names the cache folder; nothing has created it yet, and that reads as
        // an empty cache.
        PreferencesDialog d;
        EXPECT_EQ(usage(d), u8("Occupé\u00A0: cache vide"));
    }
    remplir(3, true);
    // Hidden files and links are not the cache's.
    ASSERT_TRUE(ecrire(cache + QStringLiteral("/.cache"), 100));
    ASSERT_TRUE(QFile::link(cache + QStringLiteral("/f0.jpg"), cache + QStringLiteral("/lien.jpg")));
    {
        PreferencesDialog d;
        // 3 x 512 = 1536 bytes, or 1.50 KiB: the file in niveaux, the hidden file and the link add
        // nothing to the count or the size.
        EXPECT_EQ(usage(d), u8("Occupé\u00A0: 3 fichiers, 1,50 Kio"));
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(QFile::remove(cache + QStringLiteral("/f%1.jpg").arg(i)));
    {
        PreferencesDialog d;
        // The hidden file, the link and the sub-folder are still there, so the text is "0 fichier"
        // and not "cache vide". The size after it is left unchecked.
        EXPECT_TRUE(usage(d).startsWith(u8("Occupé\u00A0: 0 fichier, "))) << usage(d).toStdString();
    }
    EXPECT_EQ(PreferencesDialog::accordFichiers(0), u8("fichier"));
    EXPECT_EQ(PreferencesDialog::accordFichiers(1), u8("fichier"));
    EXPECT_EQ(PreferencesDialog::accordFichiers(2), u8("fichiers"));
}

TEST_F(Apercus, ManyFilesAreCountedOnAWorker) {
    remplir(1200, false);
    PreferencesDialog d;
    // 1200 x 512 = 614400 bytes, which is exactly 600 KiB.
    const QString attendu = u8("Occupé\u00A0: 1200 fichiers, %1").arg(QLocale().formattedDataSize(1200 * 512, 2, QLocale::DataSizeIecFormat));
    // Counting and clearing must stay apart: a count that ends may not announce a cleared cache.
    QSignalSpy jamais(&d, &PreferencesDialog::previewCacheCleared);
    const QDeadlineTimer limite(30000);
    while (usage(d) != attendu && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(usage(d), attendu);
    EXPECT_EQ(jamais.count(), 0);
}

TEST_F(Apercus, YesClearsTheFilesButNotSubFoldersNorWhatALinkPointsTo) {
    remplir(3, true);
    QTemporaryDir ailleurs;
    const QString dehors = ailleurs.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(ecrire(dehors, 2048));
    ASSERT_TRUE(QFile::link(dehors, cache + QStringLiteral("/lien.jpg")));
    PreferencesDialog d;
    auto* bouton = enfantNomme<QPushButton>(d, "apercus.vider");
    QSignalSpy vide(&d, &PreferencesDialog::previewCacheCleared);
    {
        // Lives until the worker is done, so an unexpected warning would be answered and recorded
        // as a second text.
        Repondeur oui(QMessageBox::Yes);
        d.clearPreviewCache();
        ASSERT_EQ(oui.textes.size(), 1);
        EXPECT_EQ(oui.textes.at(0),
                  u8("Vider le cache d'aperçus|Supprimer tous les aperçus mis en cache dans\u00A0:\n%1\u00A0?\n"
                     "Ils seront régénérés automatiquement à la demande.")
                      .arg(QDir::toNativeSeparators(cache)));
        // The call returns while the clearing is still under way, and no event has been handled
        // since, so the busy state can be seen here.
        EXPECT_EQ(bouton->text(), u8("Vidage en cours…"));
        EXPECT_FALSE(bouton->isEnabled());
        ASSERT_TRUE(vide.wait(30000));
        EXPECT_EQ(oui.textes.size(), 1) << "no warning";
    }
    EXPECT_EQ(vide.count(), 1);
    EXPECT_EQ(bouton->text(), u8("Vider le cache d'aperçus…"));
    EXPECT_TRUE(bouton->isEnabled());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(QFile::exists(cache + QStringLiteral("/f%1.jpg").arg(i)));
    EXPECT_TRUE(QFile::exists(cache + QStringLiteral("/niveaux/garde.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dehors));
    EXPECT_EQ(QFileInfo(dehors).size(), 2048);
    // The link itself stays as well as its target.
    EXPECT_TRUE(QFileInfo(cache + QStringLiteral("/lien.jpg")).isSymLink());
    EXPECT_TRUE(usage(d).startsWith(u8("Occupé\u00A0: 0 fichier, "))) << usage(d).toStdString();
}

TEST_F(Apercus, NoChangesNothingAndAnEmptyCacheSaysSo) {
    remplir(2, false);
    PreferencesDialog d;
    auto* bouton = enfantNomme<QPushButton>(d, "apercus.vider");
    const QString avant = usage(d);
    QSignalSpy vide(&d, &PreferencesDialog::previewCacheCleared);
    {
        Repondeur non(QMessageBox::No);
        d.clearPreviewCache();
        EXPECT_EQ(non.textes.size(), 1);
    }
    EXPECT_EQ(bouton->text(), u8("Vider le cache d'aperçus…"));
    EXPECT_TRUE(bouton->isEnabled());
    EXPECT_EQ(usage(d), avant);
    EXPECT_TRUE(QFile::exists(cache + QStringLiteral("/f1.jpg")));

    for (int i = 0; i < 2; ++i) ASSERT_TRUE(QFile::remove(cache + QStringLiteral("/f%1.jpg").arg(i)));
    // A folder that holds only a sub-folder counts as already empty: no question is asked, and the
    // one box that opens just says so.
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/seul")));
    {
        Repondeur ok(QMessageBox::Ok);
        d.clearPreviewCache();
        ASSERT_EQ(ok.textes.size(), 1);
        EXPECT_EQ(ok.textes.at(0), u8("Vider le cache d'aperçus|Le cache d'aperçus est déjà vide."));
    }
    // Covers both calls: the refused one and the one with nothing to clear.
    EXPECT_EQ(vide.count(), 0);
    EXPECT_TRUE(QFileInfo(cache + QStringLiteral("/seul")).isDir());
}

TEST_F(Apercus, FilesThatResistAreCountedInTheWarning) {
    // The whole sentence is given for each count because the verb, the noun and the adjectives all
    // change with it.
    const struct {
        int bloques;
        const char* message;
    } cas[] = {
        {2, "2 fichiers n'ont pas pu être supprimés (cause probable\u00A0: fichiers verrouillés ou droits insuffisants)."},
        {1, "1 fichier n'a pas pu être supprimé (cause probable\u00A0: fichier verrouillé ou droits insuffisants)."},
    };
    for (const auto& c : cas) {
        remplir(4, false);
        for (int i = 0; i < c.bloques; ++i) {
            const QString f = cache + QStringLiteral("/f%1.jpg").arg(i);
            if (!immuable(f, true)) GTEST_SKIP() << "the immutable flag is not available here";
            // Noted as soon as it is locked, so that a skip on a later file still leaves TearDown
            // able to unlock this one.
            immuables << f;
        }
        PreferencesDialog d;
        QSignalSpy vide(&d, &PreferencesDialog::previewCacheCleared);
        Repondeur oui(QMessageBox::Yes);
        d.clearPreviewCache();
        ASSERT_TRUE(vide.wait(30000));
        // The first text is the question, answered with Yes; the second is the warning.
        ASSERT_EQ(oui.textes.size(), 2);
        EXPECT_EQ(oui.textes.at(1), u8("Vider le cache d'aperçus|") + u8(c.message));
        EXPECT_EQ(vide.count(), 1);
        // Only the locked files remain: two of them make 1024 bytes, shown as "1,00 Kio".
        EXPECT_EQ(usage(d), u8("Occupé\u00A0: %1 %2, %3")
                                .arg(QString::number(c.bloques), PreferencesDialog::accordFichiers(c.bloques),
                                     QLocale().formattedDataSize(c.bloques * 512, 2, QLocale::DataSizeIecFormat)));
        // Unlocked here and not just in TearDown, because the next round's remplir opens the same
        // names for writing.
        for (const QString& f : immuables) immuable(f, false);
        immuables.clear();
    }
}

TEST_F(PreferencesTest, BudgetsAreClampedAndStepped) {
    PreferencesDialog d;
    // Memory goes from 64 to 8192 in steps of 64, disk from 128 to 65536 in steps of 128. Values
    // go to the nearest step and a half goes up: 608 / 64 = 9.5 becomes 10, so 640; 1000 / 128 =
    // 7.8 becomes 8, so 1024.
    const struct {
        const char* nom;
        int pose;
        int attendu;
    } cas[] = {{"memBudgetSpin", 10, 64},    {"memBudgetSpin", 9000, 8192}, {"memBudgetSpin", 100, 128},
               {"memBudgetSpin", 608, 640},  {"diskBudgetSpin", 100, 128},  {"diskBudgetSpin", 70000, 65536},
               {"diskBudgetSpin", 200, 256}, {"diskBudgetSpin", 1000, 1024}};
    for (const auto& c : cas) {
        auto* s = enfantNomme<QSpinBox>(d, c.nom);
        s->setValue(c.pose);
        // setValue does not send this signal, so the test emits it to stand for the end of typing.
        emit s->editingFinished();
        EXPECT_EQ(s->value(), c.attendu) << c.nom << " " << c.pose;
        EXPECT_EQ(s->suffix(), QStringLiteral(" Mio"));
    }
    auto* m = enfantNomme<QSpinBox>(d, "memBudgetSpin");
    m->setValue(512);
    m->stepBy(1);
    EXPECT_EQ(m->value(), 576);
    auto* k = enfantNomme<QSpinBox>(d, "diskBudgetSpin");
    k->setValue(2048);
    k->stepBy(-1);
    EXPECT_EQ(k->value(), 1920);
}

TEST_F(PreferencesTest, AnalysePhotosClosesWithoutStoringTheTypedSensitivity) {
    const QString cle = vantorel::cleModeAuto(QStringLiteral("culling"), QStringLiteral("courant"));
    // Stored before the dialog is built, so that the box starts from 40.
    QSettings().setValue(cle, QByteArray(R"({"sensibiliteFlou":40})"));
    PreferencesDialog d;
    auto* spin = enfantNomme<QDoubleSpinBox>(d, "prefs.sensibiliteCulling");
    EXPECT_DOUBLE_EQ(spin->minimum(), 0.0);
    EXPECT_DOUBLE_EQ(spin->maximum(), 100.0);
    EXPECT_EQ(spin->decimals(), 0);
    spin->stepBy(1);
    // One step is 5: 40 becomes 45.
    EXPECT_DOUBLE_EQ(spin->value(), 45.0);
    spin->setValue(85);
    QSignalSpy analyse(&d, &PreferencesDialog::analyseCullingRequested);
    QSignalSpy acceptee(&d, &QDialog::accepted);
    // Shown first, so that isVisible being false later proves the click closed it.
    d.show();
    enfantNomme<QPushButton>(d, "prefs.analyserCulling")->click();
    EXPECT_EQ(analyse.count(), 1);
    EXPECT_EQ(acceptee.count(), 1);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_FALSE(d.isVisible());
    // Read from the settings again: the stored 40 has to survive the 85 left in the box, even
    // though the dialog ended as accepted.
    EXPECT_EQ(vantorel::autotri::ReglagesCulling::depuisJson(vantorel::reglagesCourantsModeAuto(QStringLiteral("culling")))
                  .sensibiliteFlou,
              40);
}
