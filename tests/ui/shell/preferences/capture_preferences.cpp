// Screens of the preferences: the shortcuts page with a refused conflict and
// the reduced soft-proofing dialog and each filled section, written as PNG files into the folder
// given as the first argument. Settings in a temporary INI store.

#include "ui/shell/preferences/options_preferences.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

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
    return ok ? 0 : 1;
}
