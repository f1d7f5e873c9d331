// Learning a style from the "Mode auto" page, offscreen, on the real worker
// and small generated JPEGs: failing runs close their progress window, Escape
// keeps it up with "Annulation en cours…" until the worker answers, a learned
// profile keeps the user's base settings and intensity, eight references
// reach the worker with six thumbnails, and a run outlives its page at most
// 250 ms before it goes on detached.
#include "ui/auto/auto_edit_dialog.h"

#include "auto/auto_edit_worker.h"
#include "auto/style_learning.h"
#include "auto/vues/autovignettes.h"
#include "auto/vues/selecteur_photos.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/auto/banc_mode_auto.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/attente_gtest.h"

namespace vantorel {

struct AccesApprentissageAuto {
    static void nourrirAvec(AutoEditDialog& d, const std::vector<int64_t>& ids, const QStringList& fichiers) {
        d.nourrirAvec(ids, fichiers);
    }
    static void startLearn(AutoEditDialog& d) { d.startLearn(); }
    static QProgressDialog* fenetre(AutoEditDialog& d) { return d.fenetreApprentissage.data(); }
    static bool enCours(const AutoEditDialog& d) { return d.filApprentissage != nullptr; }
    static const autoedit::StyleProfile& profil(const AutoEditDialog& d) { return d.profil; }
    static QWidget* rangeeReferences(AutoEditDialog& d) { return d.rangeeReferences; }
};

namespace auto_edit_dialog_apprentissage_test {

using Acces = AccesApprentissageAuto;
using banc_mode_auto::Barriere;
using banc_mode_auto::ecrireJpeg;

// A folder of JPEGs and, on demand, a catalogue of unedited photos over some.
struct Banc {
    testsupport::TempDir dossier;
    std::shared_ptr<Catalog> catalogue;
    std::vector<int64_t> ids;

    QString fichier(int k) {
        const std::string chemin = dossier.file("f" + std::to_string(k) + ".jpg");
        ecrireJpeg(chemin, k);
        return QString::fromStdString(chemin);
    }
    void cataloguer(int n) {
        std::string erreur;
        catalogue = Catalog::open(dossier.file("apprentissage.vtcat"), &erreur);
        ASSERT_TRUE(catalogue) << erreur;
        for (int k = 0; k < n; ++k) {
            const std::string nom = "p" + std::to_string(k) + ".jpg";
            ecrireJpeg(dossier.file(nom), 40 + k);
            PhotoRecord r;
            r.file_path = dossier.file(nom);
            r.file_name = nom;
            r.ext = "jpg";
            r.iso = 100;
            r.width = 160;
            r.height = 120;
            const auto id = catalogue->addPhoto(r, &erreur);
            ASSERT_TRUE(id) << erreur;
            ids.push_back(*id);
        }
    }
    std::unique_ptr<AutoEditDialog> dialogue(const std::string& profil = std::string()) {
        auto d = std::make_unique<AutoEditDialog>(catalogue, QString::fromStdString(profil), 3);
        d->setPresetStoreDir(QString::fromStdString(dossier.file("presets")));
        return d;
    }
};

// A learned profile with the user's own base settings and intensity.
std::string profilAvecBase() {
    autoedit::StyleProfile p = autoedit::factoryProfile();
    p.usine = false;
    p.palier = 1;
    p.photos = 20;
    p.fidelite = 70;
    p.reglagesBase.ciblesManuelles = true;
    p.reglagesBase.cibleV50 = 0.4;
    p.reglagesBase.cibleV95 = 0.9;
    p.reglagesBase.cibleV5 = 0.03;
    p.reglagesBase.prereglageNom = "Doux";
    engine::DevelopParams preset;
    preset.exposure = 0.3;
    p.reglagesBase.prereglageParams = engine::toJson(preset);
    return autoedit::toJson(p);
}

QLabel* label(AutoEditDialog& d, const char* nom) { return d.findChild<QLabel*>(QString::fromLatin1(nom)); }

class ApprentissageDialogue : public banc_mode_auto::EssaiPage {};

// Every failing run ends with its window closed ("arTermine" set when the
// end is reported), the profile untouched and the worker's message shown;
// under step 1 only for a references run.
TEST_F(ApprentissageDialogue, UnEchecFermeLaFenetreEtGardeLeProfil) {
    struct Cas {
        const char* nom;
        bool references;
    };
    for (const Cas& cas :
         {Cas{"références illisibles, sans catalogue", true}, Cas{"trop peu de photos retouchées", false}}) {
        SCOPED_TRACE(cas.nom);
        Banc banc;
        if (!cas.references) banc.cataloguer(3);
        auto d = banc.dialogue(profilAvecBase());
        const QString avant = d->profileJson();
        bool termineALaFin = false;
        bool cacheeALaFin = false;
        QObject::connect(d.get(), &AutoEditDialog::apprentissageTermine, d.get(), [&] {
            // The window's deletion is only scheduled when the end is told.
            QProgressDialog* f = d->findChild<QProgressDialog*>();
            termineALaFin = f != nullptr && f->property("arTermine").toBool();
            cacheeALaFin = f != nullptr && !f->isVisible();
        });
        QSignalSpy fin(d.get(), &AutoEditDialog::apprentissageTermine);
        if (cas.references)
            Acces::nourrirAvec(*d, {}, {QString::fromStdString(banc.dossier.file("absente.jpg"))});
        else
            Acces::startLearn(*d);
        ASSERT_NE(Acces::fenetre(*d), nullptr);
        const QPointer<QProgressDialog> fenetre(Acces::fenetre(*d));
        EXPECT_TRUE(fenetre->isVisible());
        EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("autoEditNourrirButton"))->isEnabled());

        QTRY_COMPARE(fin.count(), 1);
        EXPECT_FALSE(fin.at(0).at(0).toBool());
        EXPECT_TRUE(termineALaFin);
        EXPECT_TRUE(cacheeALaFin);
        QTRY_VERIFY(fenetre.isNull());
        QTRY_VERIFY(!Acces::enCours(*d));
        EXPECT_EQ(d->profileJson(), avant);
        EXPECT_FALSE(d->profilModifie());
        const QString statut = label(*d, "autoEditStatusLabel")->text();
        EXPECT_FALSE(statut.isEmpty());
        if (cas.references) {
            EXPECT_TRUE(statut.startsWith(QStringLiteral("Aucune référence lisible"))) << statut.toStdString();
        }
        QLabel* resultat = label(*d, "autoEditNourrirResultat");
        EXPECT_EQ(resultat->isVisibleTo(d.get()), cas.references);
        if (cas.references) {
            EXPECT_EQ(resultat->text(), statut);
        }
        EXPECT_TRUE(d->findChild<QPushButton*>(QStringLiteral("autoEditNourrirButton"))->isEnabled());
    }
}

// Escape and the window's close button ask for cancellation once and keep the
// window up, saying so, until the worker has answered.
TEST_F(ApprentissageDialogue, EchapGardeLaFenetreJusquALaReponse) {
    Banc banc;
    const QString reference = banc.fichier(1);
    auto d = banc.dialogue(profilAvecBase());
    const QString avant = d->profileJson();
    QSignalSpy fin(d.get(), &AutoEditDialog::apprentissageTermine);
    auto barriere = std::make_unique<Barriere>();
    Acces::nourrirAvec(*d, {}, {reference});
    const QPointer<QProgressDialog> fenetre(Acces::fenetre(*d));
    ASSERT_FALSE(fenetre.isNull());
    QTRY_VERIFY(barriere->lues() > 0);
    QPushButton* annuler = fenetre->findChild<QPushButton*>();
    ASSERT_NE(annuler, nullptr);
    EXPECT_TRUE(annuler->property("arAnnuler").toBool());
    EXPECT_TRUE(fenetre->windowModality() == Qt::WindowModal);

    QTest::keyClick(fenetre.data(), Qt::Key_Escape);
    ASSERT_FALSE(fenetre.isNull());
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_EQ(fenetre->labelText(), QStringLiteral("Annulation en cours…"));
    EXPECT_FALSE(annuler->isEnabled());
    fenetre->close();
    QTest::keyClick(fenetre.data(), Qt::Key_Escape);
    ASSERT_FALSE(fenetre.isNull());
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_EQ(fenetre->labelText(), QStringLiteral("Annulation en cours…"));
    EXPECT_EQ(fin.count(), 0);

    barriere->liberer();
    QTRY_COMPARE(fin.count(), 1);
    EXPECT_FALSE(fin.at(0).at(0).toBool());
    QTRY_VERIFY(fenetre.isNull());
    QTRY_VERIFY(!Acces::enCours(*d));
    EXPECT_EQ(d->profileJson(), avant);
}

// A learned profile takes the current intensity and the whole base group, is
// dated now in local time, and the message recalls the hand-set targets.
TEST_F(ApprentissageDialogue, LeProfilApprisGardeLaBaseEtLIntensite) {
    Banc banc;
    const QStringList references{banc.fichier(2), banc.fichier(3), banc.fichier(4)};
    auto d = banc.dialogue(profilAvecBase());
    const autoedit::ReglagesBase base = Acces::profil(*d).reglagesBase;
    ASSERT_TRUE(base.ciblesManuelles);
    QSignalSpy fin(d.get(), &AutoEditDialog::apprentissageTermine);
    const QDateTime debut = QDateTime::currentDateTime().addSecs(-1);
    Acces::nourrirAvec(*d, {}, references);
    QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 30000);
    ASSERT_TRUE(fin.at(0).at(0).toBool());
    QTRY_VERIFY(!Acces::enCours(*d));

    const autoedit::StyleProfile& appris = Acces::profil(*d);
    EXPECT_NE(appris.palier, 0);
    EXPECT_EQ(appris.reglagesBase, base);
    EXPECT_DOUBLE_EQ(appris.fidelite, 70);
    EXPECT_TRUE(d->profilModifie());
    const QString date = QString::fromStdString(appris.apprisLe);
    const QDateTime quand = QDateTime::fromString(date, Qt::ISODate);
    ASSERT_TRUE(quand.isValid()) << appris.apprisLe;
    EXPECT_EQ(quand.timeSpec(), Qt::LocalTime) << appris.apprisLe;
    EXPECT_GE(quand, debut);
    EXPECT_LE(quand, QDateTime::currentDateTime().addSecs(1));
    autoedit::StyleProfile relu;
    ASSERT_TRUE(autoedit::profileFromJson(d->profileJson().toStdString(), &relu));
    EXPECT_EQ(relu.apprisLe, appris.apprisLe);

    const QString statut = label(*d, "autoEditStatusLabel")->text();
    EXPECT_TRUE(
        statut.endsWith(QStringLiteral(" Vos cibles posées à la main restent prioritaires\u00a0: décochez "
                                       "«\u00a0Mes cibles\u00a0» pour utiliser celles qui viennent d'être apprises.")))
        << statut.toStdString();
    QLabel* resultat = label(*d, "autoEditNourrirResultat");
    EXPECT_TRUE(resultat->isVisibleTo(d.get()));
    EXPECT_EQ(resultat->text(), statut);
    EXPECT_TRUE(d->findChild<QPushButton*>(QStringLiteral("autoEditNourrirButton"))->isEnabled());
}

// Eight references (five photos, three files): five photo thumbnails and one
// file thumbnail, the worker receives all eight; a thumbnail that arrives
// replaces its text, scaled to fit 72 x 64.
TEST_F(ApprentissageDialogue, HuitReferencesSixVignettes) {
    Banc banc;
    banc.cataloguer(5);
    const QStringList fichiers{banc.fichier(5), banc.fichier(6), banc.fichier(7)};
    autovignettes::remplacerLecteur([](const QString&, const std::string&, int) {
        QImage image(300, 200, QImage::Format_RGB888);
        image.fill(QColor(120, 130, 140));
        return image;
    });
    auto d = banc.dialogue();
    QSignalSpy fin(d.get(), &AutoEditDialog::apprentissageTermine);
    Acces::nourrirAvec(*d, banc.ids, fichiers);
    QWidget* rangee = Acces::rangeeReferences(*d);
    EXPECT_TRUE(rangee->isVisibleTo(d.get()));
    const QList<QLabel*> vignettes = rangee->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(vignettes.size(), 6);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(vignettes[k]->toolTip(), QStringLiteral("p%1.jpg").arg(k));
    EXPECT_EQ(vignettes[5]->toolTip(), QStringLiteral("f5.jpg"));
    for (QLabel* v : vignettes) EXPECT_EQ(v->size(), QSize(72, 64));
    QTRY_VERIFY(!vignettes[5]->pixmap().isNull());
    EXPECT_EQ(vignettes[5]->pixmap().size(), QSize(72, 48));

    QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 30000);
    EXPECT_TRUE(fin.at(0).at(0).toBool());
    const QString resultat = label(*d, "autoEditNourrirResultat")->text();
    EXPECT_TRUE(resultat.startsWith(QStringLiteral("8 références"))) << resultat.toStdString();

    // A second feeding empties the row first.
    fin.clear();
    QTRY_VERIFY(!Acces::enCours(*d));
    Acces::nourrirAvec(*d, {}, {fichiers[0]});
    EXPECT_EQ(rangee->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 30000);
    QTRY_VERIFY(!Acces::enCours(*d));
    autovignettes::remplacerLecteur({});
}

// "Nourrir le mode auto" opens the references picker with the page's photos
// checked; validating it starts a references run on them.
TEST_F(ApprentissageDialogue, NourrirPasseParLeSelecteurDesReferences) {
    Banc banc;
    banc.cataloguer(3);
    auto d = banc.dialogue();
    d->setLotIds(banc.ids);
    QSignalSpy fin(d.get(), &AutoEditDialog::apprentissageTermine);
    bool vu = false;
    QTimer guetteur;
    guetteur.setInterval(5);
    QObject::connect(&guetteur, &QTimer::timeout, [&] {
        auto* selecteur = qobject_cast<AutoSelecteurPhotos*>(QApplication::activeModalWidget());
        if (selecteur == nullptr) return;
        guetteur.stop();
        vu = true;
        EXPECT_EQ(selecteur->photosCochees(), std::vector<long long>(banc.ids.begin(), banc.ids.end()));
        selecteur->accept();
    });
    guetteur.start();
    // The picker runs modally: a page that never shows it fails here, not forever.
    QTimer::singleShot(20000, [] {
        if (QWidget* modale = QApplication::activeModalWidget()) modale->close();
    });
    d->findChild<QPushButton*>(QStringLiteral("autoEditNourrirButton"))->click();
    ASSERT_TRUE(vu);
    EXPECT_EQ(Acces::rangeeReferences(*d)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(fin.count(), 1, 30000);
    QTRY_VERIFY(!Acces::enCours(*d));
}

// The page goes within about 250 ms while its worker reads; the worker then
// runs on detached and is freed when its thread ends.
TEST_F(ApprentissageDialogue, LaPageNAttendPasSonTravailleur) {
    Banc banc;
    const QString reference = banc.fichier(8);
    const int vivantsAvant = AutoEditWorker::instancesVivantes();
    auto barriere = std::make_unique<Barriere>();
    auto d = banc.dialogue();
    Acces::nourrirAvec(*d, {}, {reference});
    QTRY_VERIFY(barriere->lues() > 0);
    QElapsedTimer chrono;
    chrono.start();
    d.reset();
    const qint64 ms = chrono.elapsed();
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 1500);
    EXPECT_EQ(AutoEditWorker::instancesVivantes(), vivantsAvant + 1);
    barriere->liberer();
    QTRY_COMPARE(AutoEditWorker::instancesVivantes(), vivantsAvant);
}

}  // namespace auto_edit_dialog_apprentissage_test
}  // namespace vantorel
