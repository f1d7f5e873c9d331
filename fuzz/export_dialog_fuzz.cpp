// The export dialog's stored form: any bytes read as lines "key=value" of
// the settings group "export" (the first line as the recipes text), the
// dialog built on them, its form stored and a second dialog built on what
// it stored. The stored form comes back as it was stored.

#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QSettings>
#include <QStringList>

#include "export/export_settings.h"
#include "fuzz_support.h"
#include "ui/export/export_dialog.h"

namespace {

QApplication& applicationFuzzExport() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((arl_fuzz::scratchDir() / "donnees").string()));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((arl_fuzz::scratchDir() / "reglages").string()));
        static int argc = 1;
        static char nom[] = "arl_fuzz_export_dialog";
        static char* argv[] = {nom, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName("ArdeluneFuzz");
        a->setApplicationName("dialogueExport");
        return a;
    }();
    return *app;
}

// The settings that the stored form gives back (the recipes as their JSON).
QString empreinteFormulaire(const vantorel::exporter::ExportSettings& s) {
    vantorel::exporter::ExportRecipe r;
    r.name = QStringLiteral("-");
    r.settings = s;
    QList<vantorel::exporter::ExportRecipe> recettes(s.recipes.begin(), s.recipes.end());
    return vantorel::exporter::recipesToJson({r}) + s.destinationDir + QString::number(s.overwrite) +
           QString::number(s.agrandissementIA) + vantorel::exporter::recipesToJson(recettes);
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("vide", "[]\n");
    arl_fuzz::seed("ancien", "[]\nlongEdge=3000\npreset=x\nborderColor=rouge?\n");
    arl_fuzz::seed("bornes", "[{\"name\":\"a\",\"subfolder\":\"../b\",\"enabled\":true}]\nmultiple=true\n"
                             "resizeMode=5\nresizeWidth=-4\nresizeHeight=999999\nwatermarkSize=-9\n"
                             "watermarkMargin=80\nresolutionPpp=abc\nprofile=4\nformat=6\ndepth=16\n");
});

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    applicationFuzzExport();
    QSettings reglages;
    reglages.clear();
    const QStringList lignes =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    if (!lignes.isEmpty()) reglages.setValue(QStringLiteral("export/recipes"), lignes.first());
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const qsizetype egal = lignes[i].indexOf(QLatin1Char('='));
        if (egal <= 0) continue;
        reglages.setValue(QStringLiteral("export/") + lignes[i].left(egal), lignes[i].mid(egal + 1));
    }
    QString premiere;
    {
        vantorel::ExportDialog d(3, nullptr);
        d.saveToSettings();
        d.saveRecipes();
        premiere = empreinteFormulaire(d.settings());
    }
    vantorel::ExportDialog relu(3, nullptr);
    if (empreinteFormulaire(relu.settings()) != premiere) std::abort();
    return 0;
}
