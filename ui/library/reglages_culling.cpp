/*
 * Turns the culling settings into JSON and back, and derives the blur threshold from the
 * sensitivity. Reading starts from a default record and overwrites a field only when its key holds
 * a value of the right type, so a partial object still gives a complete record. Ranges are
 * enforced on reading, not on writing.
 */
#include "ui/library/reglages_culling.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace vantorel::autotri {

namespace {

void cullingLireBool(const QJsonObject& o, const char* cle, bool& champ) {
    const QJsonValue v = o.value(QLatin1String(cle));
    if (v.isBool()) champ = v.toBool();
}

// An integral number, clamped; anything else keeps the default.
void cullingLireEntier(const QJsonObject& o, const char* cle, int mini, int maxi, int& champ) {
    const QJsonValue v = o.value(QLatin1String(cle));
    if (!v.isDouble()) return;
    const double d = v.toDouble();
    // 3.0 passes, while 3.5 is refused rather than rounded.
    if (!std::isfinite(d) || d != std::floor(d)) return;
    // The clamp runs on the double, before the cast, because converting a value such as 1e12
    // straight to int is undefined; in 0..100 it becomes 100.
    champ = int(std::clamp(d, double(mini), double(maxi)));
}

}  // namespace

double ReglagesCulling::seuilNettete() const {
    const int s = std::clamp(sensibiliteFlou, 0, 100);
    // Every 25 points double the threshold: 75 gives 15 x 2^1 = 30.
    return 15.0 * std::pow(2.0, 2.0 * (s - 50) / 50.0);
}

ReglagesCulling ReglagesCulling::depuisJson(const QJsonObject& objet) {
    ReglagesCulling r;
    cullingLireBool(objet, "flou", r.flou);
    cullingLireEntier(objet, "sensibiliteFlou", 0, 100, r.sensibiliteFlou);
    cullingLireBool(objet, "yeux", r.yeux);
    cullingLireEntier(objet, "sensibiliteYeux", 0, 100, r.sensibiliteYeux);
    cullingLireBool(objet, "exposition", r.exposition);
    cullingLireEntier(objet, "seuilSombre", 1, 40, r.seuilSombre);
    cullingLireEntier(objet, "seuilBrule", 5, 90, r.seuilBrule);
    cullingLireBool(objet, "rafales", r.rafales);
    cullingLireEntier(objet, "ecartRafale", 1, 30, r.ecartRafale);
    cullingLireEntier(objet, "ressemblance", 0, 100, r.ressemblance);
    return r;
}

// The keys must stay identical to those in depuisJson, or a field silently returns to its default.
QJsonObject ReglagesCulling::versJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("flou"), flou);
    o.insert(QStringLiteral("sensibiliteFlou"), sensibiliteFlou);
    o.insert(QStringLiteral("yeux"), yeux);
    o.insert(QStringLiteral("sensibiliteYeux"), sensibiliteYeux);
    o.insert(QStringLiteral("exposition"), exposition);
    o.insert(QStringLiteral("seuilSombre"), seuilSombre);
    o.insert(QStringLiteral("seuilBrule"), seuilBrule);
    o.insert(QStringLiteral("rafales"), rafales);
    o.insert(QStringLiteral("ecartRafale"), ecartRafale);
    o.insert(QStringLiteral("ressemblance"), ressemblance);
    return o;
}

}  // namespace vantorel::autotri
