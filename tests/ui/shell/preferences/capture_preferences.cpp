// Screens of the preferences: the shortcuts page with a refused conflict and
// the reduced soft-proofing dialog and each filled section, the catalogue
// backup while it runs and the fine cut-out model's download while a server
// on 127.0.0.1 holds it half-way, written as PNG files into the folder given
// as the first argument. Settings, catalogue and model store in temporary
// folders.

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "catalog/catalog.h"
#include "tests/ai/installation/serveur_http.h"
#include "tests/support/zip_ecriture.h"
#include "ui/shell/preferences/options_preferences.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "upkeep/sauvegarde_catalogue.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QDeadlineTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include "tests/support/attente_evenements.h"

namespace {

QKeySequenceEdit* editeur(vantorel::PreferencesDialog& d, const QString& texte) {
    auto* forme = qobject_cast<QFormLayout*>(d.findChild<QKeySequenceEdit*>()->parentWidget()->layout());
    for (int i = 0; i < forme->rowCount(); ++i) {
        auto* libelle = qobject_cast<QLabel*>(forme->itemAt(i, QFormLayout::LabelRole)->widget());
        if (libelle != nullptr && libelle->text() == texte)
            return qobject_cast<QKeySequenceEdit*>(forme->itemAt(i, QFormLayout::FieldRole)->widget());
    }
    return nullptr;
}

bool ecrire(QWidget& w, const QString& chemin) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    const bool ok = w.grab().save(chemin);
    std::printf("%s %s\n", ok ? "ecrit" : "echec", qPrintable(chemin));
    return ok;
}

// Runs the event loop until the state holds or the deadline passes.
bool attendre(const std::function<bool()>& fait, int ms) {
    const QDeadlineTimer fin(ms);
    while (!fait() && !fin.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return fait();
}

bool ecrireSans(QWidget& w, const QString& chemin) {
    const bool ok = w.grab().save(chemin);
    std::printf("%s %s\n", ok ? "ecrit" : "echec", qPrintable(chemin));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage : %s <dossier>\n", argv[0]);
        return 2;
    }
    QTemporaryDir reglages;
    // The engine's options are read once: the preview cache is named first.
    QTemporaryDir magasins;
    const QString cache = magasins.filePath(QStringLiteral("apercus"));
    QDir().mkpath(cache);
    for (int i = 0; i < 3; ++i) {
        QFile f(cache + QStringLiteral("/%1.jpg").arg(i));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(512, 'x'));
    }
    qputenv("ARL_CACHE_APERCUS", QFile::encodeName(cache));
    // The fine cut-out package, made here and served half-way then silent.
    std::string graphe(24 << 20, '\0');
    for (size_t i = 0; i < graphe.size(); i += 4096) graphe[i] = char(i / 4096 + 1);
    const vantorel::ai::ModelInfo* fin = vantorel::ai::infoParCle("detourage-birefnet-complet");
    if (fin == nullptr) return 1;
    const std::string paquet = arl_test::zipStocke({{"detourage-birefnet-complet/" + fin->fichier, graphe}});
    graphe.clear();
    const std::string fichierPaquet = magasins.filePath(QStringLiteral("paquet")).toStdString();
    std::ofstream(fichierPaquet, std::ios::binary) << paquet;
    if (!vantorel::ai::poserEmpreintesDeReference({{fin->paquet, vantorel::ai::sha256DuFichier(fichierPaquet)}}))
        return 1;
    arl_test::ServeurHttp serveur(paquet);
    ::setenv("ARL_SOURCE_MODELES", serveur.url("/moitie/").c_str(), 1);
    ::setenv("ARL_DELAIS_ESSAIS_MS", "0", 1);
    ::setenv("ARL_MODELES_EMBARQUES", "", 1);
    ::setenv("ARL_CACHE_MODELES", QFile::encodeName(magasins.filePath(QStringLiteral("cache-modeles"))).constData(), 1);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("preferences"));
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dossier);
    bool ok = true;
    {
        vantorel::OptionsPreferences o;
        o.demoRaccourcis = true;
        o.section = QStringLiteral("raccourcis");
        vantorel::poserOptionsPreferences(o);
        vantorel::PreferencesDialog d;
        editeur(d, QStringLiteral("Recadrer"))->setKeySequence(QKeySequence(Qt::Key_K));
        editeur(d, QStringLiteral("Corriger (retouche)"))->setKeySequence(QKeySequence(Qt::Key_K));
        d.apply();
        ok = ecrire(d, dossier + QStringLiteral("/raccourcis-conflit.png")) && ok;
    }
    {
        vantorel::poserOptionsPreferences({});
        vantorel::PreferencesDialog d;
        d.afficherEpreuvageSeulement(true);
        ok = ecrire(d, dossier + QStringLiteral("/epreuvage-reduit.png")) && ok;
    }
    // The filled sections, one screen each; the preview cache holds three
    // files of 512 bytes and the cut-out store is empty.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    for (const char* section : {"general", "bibliotheque", "apercus", "metadonnees", "rendu", "import", "impression",
                                "confidentialite", "pilotage", "modeles-ia"}) {
        vantorel::OptionsPreferences o;
        o.section = QString::fromLatin1(section);
        o.magasinDetourage = magasins.filePath(QStringLiteral("modeles"));
        vantorel::poserOptionsPreferences(o);
        vantorel::PreferencesDialog d;
        ok = ecrire(d, dossier + QStringLiteral("/page-%1.png").arg(QString::fromLatin1(section))) && ok;
    }
    // A manual backup of a fresh catalogue, pictured as soon as it is asked
    // for: the service stays busy until its outcome is back on this thread.
    {
        vantorel::poserOptionsPreferences({});
        const QString chemin = magasins.filePath(QStringLiteral("Photos.vtcat"));
        std::string erreur;
        auto catalogue = vantorel::Catalog::open(chemin.toStdString(), &erreur);
        vantorel::SauvegardeCatalogue service;
        vantorel::PreferencesDialog d;
        d.setSauvegardeCatalogue(&service, chemin);
        d.selectSection(QStringLiteral("general"));
        d.show();
        auto* bouton = d.findChild<QPushButton*>(QStringLiteral("backupMaintenantBtn"));
        if (!catalogue || bouton == nullptr || !QTest::qWaitForWindowExposed(&d)) {
            std::fprintf(stderr, "sauvegarde impossible : %s\n", erreur.c_str());
            ok = false;
        } else {
            bouton->click();
            ok = service.enCours() && ecrireSans(d, dossier + QStringLiteral("/sauvegarde-en-cours.png")) && ok;
            for (QGroupBox* g : d.findChildren<QGroupBox*>())
                if (g->title() == QStringLiteral("Sauvegarde du catalogue"))
                    ok = ecrireSans(*g, dossier + QStringLiteral("/sauvegarde-en-cours-bloc.png")) && ok;
            service.attendre();
        }
    }
    // The download held half-way by the server.
    {
        vantorel::OptionsPreferences o;
        o.section = QStringLiteral("modeles-ia");
        o.magasinDetourage = magasins.filePath(QStringLiteral("modeles-telechargement"));
        vantorel::poserOptionsPreferences(o);
        vantorel::PreferencesDialog d;
        d.show();
        auto* bouton = d.findChild<QPushButton*>(QStringLiteral("modelesIA.fin.bouton"));
        auto* barre = d.findChild<QProgressBar*>(QStringLiteral("modelesIA.fin.avancement"));
        if (bouton == nullptr || barre == nullptr || !QTest::qWaitForWindowExposed(&d)) {
            ok = false;
        } else {
            bouton->click();
            const bool moitie =
                attendre([barre] { return barre->maximum() == 1000 && barre->value() >= 499; }, 30000);
            std::printf("avancement %d/%d\n", barre->value(), barre->maximum());
            ok = moitie && ecrireSans(d, dossier + QStringLiteral("/modeles-ia-telechargement.png")) && ok;
            bouton->click();  // Annuler: the worker ends before the dialog goes
            attendre([bouton] { return bouton->text() != QStringLiteral("Annuler"); }, 30000);
        }
    }
    return ok ? 0 : 1;
}
