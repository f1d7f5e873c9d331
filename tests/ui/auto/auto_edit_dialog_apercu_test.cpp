// The before/after preview of the "Mode auto" page, offscreen: the rule lines
// without photos, the measured lines, note and pictures on a real catalogue
// with the real engine, a result dropped after a change or a cancel, a
// measuring worker detached after 250 ms that writes nothing, and the time of
// three 24 MP JPEGs beside vipsthumbnail.
#include "ui/auto/auto_edit_dialog.h"

#include "auto/auto_edit_worker.h"
#include "auto/style_learning.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/auto/banc_mode_auto.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/attente_gtest.h"

namespace vantorel {

struct AccesApercuAuto {
    static void clickBase(AutoEditDialog& d) { d.clickBase(); }
    static bool mesureEnCours(const AutoEditDialog& d) { return d.filApercu != nullptr; }
    static bool affiche(const AutoEditDialog& d) { return d.apercuAffiche; }
    static QWidget* rangeeVignettes(AutoEditDialog& d) { return d.rangeeVignettesApercu; }
    static QListWidget* liste(AutoEditDialog& d) { return d.listeApercu; }
    static QLabel* note(AutoEditDialog& d) { return d.noteApercu; }
    static QGroupBox* boite(AutoEditDialog& d) { return d.boiteApercu; }
    static void images(AutoEditDialog& d, const QStringList& chemins, const QStringList& proposes,
                       const QStringList& actuels, const QStringList& isos) {
        d.startPreviewImages(chemins, proposes, actuels, isos);
    }
};

namespace auto_edit_dialog_apercu_test {

using Acces = AccesApercuAuto;
using banc_mode_auto::Barriere;
using banc_mode_auto::ecrireJpeg;

// A catalogue of photos over generated JPEGs; `absentes` photos first whose
// files do not exist.
struct Banc {
    testsupport::TempDir dossier;
    std::string cheminCatalogue = dossier.file("apercu.vtcat");
    std::shared_ptr<Catalog> catalogue;
    std::vector<int64_t> ids;
    QStringList fichiers;

    void cataloguer(int n, int absentes = 0, int largeur = 160, int hauteur = 120) {
        std::string erreur;
        catalogue = Catalog::open(cheminCatalogue, &erreur);
        ASSERT_TRUE(catalogue) << erreur;
        for (int k = 0; k < absentes + n; ++k) {
            const bool absente = k < absentes;
            const std::string nom = (absente ? "absente" : "p") + std::to_string(k) + ".jpg";
            if (!absente) {
                ecrireJpeg(dossier.file(nom), k, largeur, hauteur);
                fichiers << QString::fromStdString(dossier.file(nom));
            }
            PhotoRecord r;
            r.file_path = dossier.file(nom);
            r.file_name = nom;
            r.ext = "jpg";
            r.iso = 200;
            r.width = largeur;
            r.height = hauteur;
            const auto id = catalogue->addPhoto(r, &erreur);
            ASSERT_TRUE(id) << erreur;
            ids.push_back(*id);
        }
    }
    std::unique_ptr<AutoEditDialog> dialogue(const std::string& profil = std::string(), int compte = 3) {
        auto d = std::make_unique<AutoEditDialog>(catalogue, QString::fromStdString(profil), compte);
        d->setPresetStoreDir(QString::fromStdString(dossier.file("presets")));
        if (!ids.empty()) d->setLotIds(ids);
        return d;
    }
    // The catalogue file's change counter, read on a connection of our own:
    // it moves whenever another connection commits a write.
    std::int64_t versionDonnees(testsupport::RawDb& lecteur) { return lecteur.integer("PRAGMA data_version"); }
};

QPushButton* bouton(AutoEditDialog& d, const char* nom) { return d.findChild<QPushButton*>(QString::fromLatin1(nom)); }

// "Intensité" changed as the user does, through its number box.
void changerIntensite(AutoEditDialog& d, double valeur) {
    auto* boite = d.findChild<SliderRow*>(QStringLiteral("autoEditIntensite"))->findChild<QDoubleSpinBox*>();
    ASSERT_NE(boite, nullptr);
    boite->setValue(valeur);
}

QStringList lignes(QListWidget* liste) {
    QStringList out;
    for (int i = 0; i < liste->count(); ++i) out << liste->item(i)->text();
    return out;
}

std::string profilAvecPreset() {
    autoedit::StyleProfile p;
    p.reglagesBase.prereglageNom = "Doux";
    engine::DevelopParams preset;
    preset.exposure = 0.2;
    p.reglagesBase.prereglageParams = engine::toJson(preset);
    return autoedit::toJson(p);
}

// The cells of the pictures row, before and after alternating.
QList<QLabel*> cases(AutoEditDialog& d) {
    QList<QLabel*> out;
    for (QLabel* l : Acces::rangeeVignettes(d)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->minimumSize() == QSize(148, 98)) out << l;
    return out;
}

bool toutesRendues(const QList<QLabel*>& cellules) {
    for (int i = 1; i < cellules.size(); i += 2)
        if (cellules[i]->pixmap().isNull() && cellules[i]->text() != QStringLiteral("Rendu indisponible")) return false;
    return !cellules.isEmpty();
}

class ApercuDialogue : public banc_mode_auto::EssaiPage {};

const QString kRegles[] = {
    QStringLiteral("Température et teinte\u00a0: dominante mesurée neutralisée à 100\u00a0%"),
    QStringLiteral("Exposition\u00a0: médiane de luminance amenée à 33\u00a0% (plafond ±2\u00a0IL)"),
    QStringLiteral("Hautes lumières et blancs\u00a0: p95 laissé à 85\u00a0%"),
    QStringLiteral("Ombres et noirs\u00a0: p5 posé à 5\u00a0%"),
};

// Without a catalogue a click shows the rule lines at once (the preset's
// first when there is one); the second click accepts the page.
TEST_F(ApercuDialogue, SansCatalogueLesLignesDeRegleTouteDeSuite) {
    struct Cas {
        const char* nom;
        std::string profil;
        QStringList attendues;
    };
    const QStringList usine(std::begin(kRegles), std::end(kRegles));
    const Cas tableau[] = {
        {"usine", std::string(), usine},
        {"avec preset", profilAvecPreset(),
         QStringList{
             QStringLiteral("Preset «\u00a0Doux\u00a0»\u00a0: posé en premier, puis la correction par-dessus")} +
             usine},
    };
    for (const Cas& cas : tableau) {
        SCOPED_TRACE(cas.nom);
        Banc banc;
        auto d = banc.dialogue(cas.profil, 12);
        QSignalSpy pret(d.get(), &AutoEditDialog::previewReady);
        QSignalSpy fin(d.get(), &QDialog::finished);
        QPushButton* base = bouton(*d, "autoEditBaseButton");
        EXPECT_EQ(base->text(), QStringLiteral("Aperçu avant / après"));
        base->click();
        EXPECT_EQ(pret.count(), 1);
        EXPECT_FALSE(Acces::boite(*d)->isHidden());
        EXPECT_EQ(lignes(Acces::liste(*d)), cas.attendues);
        EXPECT_EQ(base->text(), QStringLiteral("Appliquer à la sélection"));
        EXPECT_TRUE(Acces::note(*d)->text().isEmpty());
        base->click();
        ASSERT_EQ(fin.count(), 1);
        EXPECT_EQ(fin.at(0).at(0).toInt(), int(QDialog::Accepted));
    }
}

// The sample page: "Options avancées" open on the rule-only preview.
TEST_F(ApercuDialogue, LaDemonstrationMontreLesRegles) {
    std::unique_ptr<AutoEditDialog> d(AutoEditDialog::demoBase());
    EXPECT_TRUE(d->findChild<CollapsibleSection*>(QStringLiteral("autoEditAvancees"))->isExpanded());
    EXPECT_TRUE(Acces::affiche(*d));
    EXPECT_EQ(lignes(Acces::liste(*d)), QStringList(std::begin(kRegles), std::end(kRegles)));
    EXPECT_EQ(bouton(*d, "autoEditBaseButton")->text(), QStringLiteral("Appliquer à la sélection"));
}

// Any change of the profile or of the photos hides a shown preview.
TEST_F(ApercuDialogue, UnChangementCacheLApercu) {
    Banc banc;
    auto d = banc.dialogue(std::string(), 12);
    QPushButton* base = bouton(*d, "autoEditBaseButton");
    base->click();
    ASSERT_TRUE(Acces::affiche(*d));
    changerIntensite(*d, 40);
    EXPECT_FALSE(Acces::affiche(*d));
    EXPECT_TRUE(Acces::boite(*d)->isHidden());
    EXPECT_EQ(Acces::liste(*d)->count(), 0);
    EXPECT_EQ(base->text(), QStringLiteral("Aperçu avant / après"));
    base->click();
    ASSERT_TRUE(Acces::affiche(*d));
    d->choisirPhotosAAppliquer({});
    EXPECT_FALSE(Acces::affiche(*d));
}

// With photos: at most three measured lines before the rule lines, the note
// with the unreadable previews, before/after pictures from the real engine.
TEST_F(ApercuDialogue, AvecPhotosTroisLignesMesureesEtLesImages) {
    Banc banc;
    banc.cataloguer(4, 2);
    testsupport::RawDb lecteur(banc.cheminCatalogue, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(lecteur.ok());
    const std::int64_t version = banc.versionDonnees(lecteur);
    auto d = banc.dialogue();
    QSignalSpy pret(d.get(), &AutoEditDialog::previewReady);
    QPushButton* base = bouton(*d, "autoEditBaseButton");
    base->click();
    EXPECT_FALSE(base->isEnabled());
    EXPECT_EQ(base->text(), QStringLiteral("Mesure des premières photos…"));
    EXPECT_FALSE(bouton(*d, "autoEditApercuAnnuler")->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(pret.count(), 1, 30000);
    QTRY_VERIFY(!Acces::mesureEnCours(*d));
    EXPECT_TRUE(base->isEnabled());
    EXPECT_EQ(base->text(), QStringLiteral("Appliquer à la sélection"));
    EXPECT_TRUE(bouton(*d, "autoEditApercuAnnuler")->isHidden());

    const QStringList vues = lignes(Acces::liste(*d));
    ASSERT_EQ(vues.size(), 3 + 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(vues[i].startsWith(QStringLiteral("p%1.jpg\u00a0: temp. ").arg(i + 2))) << vues[i].toStdString();
    EXPECT_EQ(vues.mid(3), QStringList(std::begin(kRegles), std::end(kRegles)));
    EXPECT_EQ(Acces::note(*d)->text(),
              QStringLiteral("Valeurs mesurées sur 3 photos du lot\u00a0; les 6 photos visées suivront la même "
                             "règle. 2 aperçus illisibles, ces photos seront laissées telles quelles."));

    QWidget* rangee = Acces::rangeeVignettes(*d);
    EXPECT_FALSE(rangee->isHidden());
    const QList<QLabel*> cellules = cases(*d);
    ASSERT_EQ(cellules.size(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(toutesRendues(cellules), 30000);
    for (int i = 1; i < 6; i += 2) {
        EXPECT_FALSE(cellules[i]->pixmap().isNull()) << cellules[i]->toolTip().toStdString();
        EXPECT_EQ(cellules[i]->pixmap().size(), QSize(148, 111));
    }
    for (int i = 0; i < 6; i += 2) QTRY_VERIFY(cellules[i]->text() != QStringLiteral("Chargement…"));
    const QList<QLabel*> legendes = rangee->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    EXPECT_TRUE(std::any_of(legendes.begin(), legendes.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("avant / après\u00a0: p2.jpg"); }));
    EXPECT_EQ(banc.versionDonnees(lecteur), version);

    // A second click accepts the page.
    QSignalSpy fin(d.get(), &QDialog::finished);
    base->click();
    ASSERT_EQ(fin.count(), 1);
    EXPECT_EQ(fin.at(0).at(0).toInt(), int(QDialog::Accepted));
}

// A change of "Intensité" or "Annuler" during the measure drops the result
// when it comes; the button returns to "Aperçu avant / après".
TEST_F(ApercuDialogue, UnResultatPerimeEstEcarte) {
    for (const bool parAnnuler : {false, true}) {
        SCOPED_TRACE(parAnnuler ? "Annuler" : "Intensité");
        Banc banc;
        banc.cataloguer(3);
        auto d = banc.dialogue();
        QSignalSpy pret(d.get(), &AutoEditDialog::previewReady);
        auto barriere = std::make_unique<Barriere>();
        QPushButton* base = bouton(*d, "autoEditBaseButton");
        base->click();
        QTRY_VERIFY(barriere->lues() > 0);
        if (parAnnuler) {
            QPushButton* annuler = bouton(*d, "autoEditApercuAnnuler");
            annuler->click();
            EXPECT_FALSE(annuler->isEnabled());
            EXPECT_EQ(base->text(), QStringLiteral("Annulation en cours…"));
        } else {
            changerIntensite(*d, 55);
        }
        barriere->liberer();
        QTRY_VERIFY_WITH_TIMEOUT(!Acces::mesureEnCours(*d), 30000);
        EXPECT_EQ(pret.count(), 0);
        EXPECT_FALSE(Acces::affiche(*d));
        EXPECT_TRUE(Acces::boite(*d)->isHidden());
        EXPECT_EQ(base->text(), QStringLiteral("Aperçu avant / après"));
        EXPECT_TRUE(base->isEnabled());
        EXPECT_TRUE(bouton(*d, "autoEditApercuAnnuler")->isHidden());
    }
}

// Each after picture says why it is missing: a file that cannot be decoded
// and settings that cannot be read give "Rendu indisponible" with the reason;
// a before picture the cache does not have reads "Pas encore rendue".
TEST_F(ApercuDialogue, LesImagesDisentPourquoiEllesManquent) {
    Banc banc;
    const std::string lisible = banc.dossier.file("lisible.jpg");
    ecrireJpeg(lisible, 3);
    auto d = banc.dialogue(std::string(), 12);
    const QString bon = QString::fromStdString(engine::toJson(engine::DevelopParams()));
    Acces::images(*d,
                  {QString::fromStdString(banc.dossier.file("absente.jpg")), QString::fromStdString(lisible),
                   QString::fromStdString(lisible)},
                  {bon, QStringLiteral("{ pas du json"), bon}, {}, {QStringLiteral("100")});
    const QList<QLabel*> cellules = cases(*d);
    ASSERT_EQ(cellules.size(), 6);
    EXPECT_EQ(cellules[0]->text(), QStringLiteral("Chargement…"));
    EXPECT_EQ(cellules[1]->text(), QStringLiteral("Rendu en cours…"));
    QTRY_VERIFY_WITH_TIMEOUT(toutesRendues(cellules), 30000);
    struct Attendu {
        int cellule;
        bool image;
    };
    for (const Attendu& a : {Attendu{1, false}, Attendu{3, false}, Attendu{5, true}}) {
        SCOPED_TRACE(a.cellule);
        QLabel* c = cellules[a.cellule];
        EXPECT_EQ(!c->pixmap().isNull(), a.image);
        if (!a.image) {
            EXPECT_EQ(c->text(), QStringLiteral("Rendu indisponible"));
            EXPECT_FALSE(c->toolTip().isEmpty());
        }
    }
    for (int i = 0; i < 6; i += 2) QTRY_COMPARE(cellules[i]->text(), QStringLiteral("Pas encore rendue"));
}

// The page goes within about 250 ms while its measuring worker reads; the
// worker runs on detached, writes nothing and reaches nothing, and is freed
// when its thread ends.
TEST_F(ApercuDialogue, UnTravailleurDetacheNEcritRien) {
    Banc banc;
    banc.cataloguer(3);
    testsupport::RawDb lecteur(banc.cheminCatalogue, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(lecteur.ok());
    const std::int64_t version = banc.versionDonnees(lecteur);
    const int vivantsAvant = AutoEditWorker::instancesVivantes();
    auto barriere = std::make_unique<Barriere>();
    auto d = banc.dialogue();
    int recus = 0;
    QObject::connect(d.get(), &AutoEditDialog::previewReady, [&recus] { ++recus; });
    bouton(*d, "autoEditBaseButton")->click();
    QTRY_VERIFY(barriere->lues() > 0);
    QElapsedTimer chrono;
    chrono.start();
    d.reset();
    const qint64 ms = chrono.elapsed();
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 1500);
    EXPECT_EQ(AutoEditWorker::instancesVivantes(), vivantsAvant + 1);
    barriere->liberer();
    QTRY_COMPARE_WITH_TIMEOUT(AutoEditWorker::instancesVivantes(), vivantsAvant, 30000);
    EXPECT_EQ(recus, 0);
    EXPECT_EQ(banc.versionDonnees(lecteur), version);
    // The catalogue is still whole and usable by its owner.
    EXPECT_EQ(banc.catalogue->photoCount(), 3);
}

// Three 24 MP JPEGs: the time from the click to the last after picture,
// beside three runs of vipsthumbnail -s 296 on the same files.
TEST_F(ApercuDialogue, TroisPhotos24MpBesideVipsthumbnail) {
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) GTEST_SKIP() << "vipsthumbnail absent";
    Banc banc;
    banc.cataloguer(3, 0, 6000, 4000);
    auto d = banc.dialogue();
    QSignalSpy pret(d.get(), &AutoEditDialog::previewReady);

    // The peer's three runs, just before and just after ours: the slower of
    // the two tells how loaded the machine was around our measure.
    auto pair = [&]() -> qint64 {
        QElapsedTimer t;
        t.start();
        for (const QString& f : banc.fichiers) {
            QProcess p;
            p.start(vips, {f, QStringLiteral("-s"), QStringLiteral("296"), QStringLiteral("-o"),
                           QString::fromStdString(banc.dossier.file("vips_%s.jpg"))});
            EXPECT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
        return t.elapsed();
    };
    const qint64 pairAvant = pair();

    QElapsedTimer chrono;
    chrono.start();
    bouton(*d, "autoEditBaseButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(pret.count(), 1, 60000);
    const qint64 mesure = chrono.elapsed();
    QList<QLabel*> cellules = cases(*d);
    ASSERT_EQ(cellules.size(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(toutesRendues(cellules), 60000);
    const qint64 ours = chrono.elapsed();
    for (int i = 1; i < 6; i += 2) EXPECT_FALSE(cellules[i]->pixmap().isNull()) << cellules[i]->toolTip().toStdString();

    const qint64 pairApres = pair();
    const qint64 peer = std::max(pairAvant, pairApres);
    std::fprintf(stderr, "[apercu-24mp] mesure=%lld ms derniere_image=%lld ms vipsthumbnail_x3=%lld ms (avant %lld, apres %lld)\n",
                 static_cast<long long>(mesure), static_cast<long long>(ours), static_cast<long long>(peer),
                 static_cast<long long>(pairAvant), static_cast<long long>(pairApres));
    // 1.3 s on two idle cores, where the three vipsthumbnail runs take about
    // 450 ms; a loaded machine slows both alike.
    const double charge = std::max(1.0, double(peer) / 450.0);
    EXPECT_LE(double(ours), 1300.0 * charge) << "vipsthumbnail x3: " << peer << " ms";
}

}  // namespace auto_edit_dialog_apercu_test
}  // namespace vantorel
