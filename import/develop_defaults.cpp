#include "import/develop_defaults.h"

#include <QSettings>
#include <QVariant>

#include <cmath>

#include "engine/model/demosaic_names.h"

namespace vantorel {

QString dematricagePourNouveauxImports() {
    const QString stocke = QSettings().value(QStringLiteral("rendu/dematricage"), QStringLiteral("menon")).toString();
    const std::string relu = engine::demosaicToString(engine::demosaicFromString(stocke.toStdString()));
    // Only the canonical spelling is taken: aliases the parser accepts would
    // name another method than the one the settings show.
    if (QString::fromStdString(relu) == stocke) return stocke;
    return QStringLiteral("menon");
}

double expositionPourNouveauxImports() {
    bool ok = false;
    const double v = QSettings().value(QStringLiteral("rendu/expositionImports"), 0.0).toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1.0) return 0.0;
    return v;
}

QString profilLookPourNouveauxImports() { return {}; }

bool correctionsObjectifPourNouveauxImports() {
    const QString texte = QSettings().value(QStringLiteral("import/correctionsObjectifAuto")).toString().toLower();
    return texte == QLatin1String("true") || texte == QLatin1String("1");
}

}  // namespace vantorel
