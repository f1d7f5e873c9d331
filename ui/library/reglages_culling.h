#pragma once
// What the automatic culling pass checks and how strictly: blur, closed eyes,
// exposure and bursts, as the user edits it in the Auto panel and keeps it as
// JSON. The library reads its sharpness threshold for the blur badge. A plain
// value; any thread.

#include <QJsonObject>

namespace vantorel::autotri {

struct ReglagesCulling {
    bool flou = true;
    int sensibiliteFlou = 50;  // 0..100; higher flags more photos as blurred
    bool yeux = true;
    int sensibiliteYeux = 50;  // 0..100
    bool exposition = true;
    int seuilSombre = 3;       // percent, 1..40
    int seuilBrule = 25;       // percent, 5..90
    bool rafales = true;
    int ecartRafale = 2;       // seconds, 1..30
    int ressemblance = 50;     // 0..100

    // Subject sharpness below which a measured photo is blurred:
    // 15 x 2^(2 (s - 50) / 50) with s the blur sensitivity clamped to 0..100
    // (3.75 at 0, 15 at 50, 60 at 100).
    double seuilNettete() const;

    // The record read from its JSON form: defaults for missing keys, for
    // switches that are not booleans and for numbers that are not integers;
    // integers clamped to their ranges; other keys ignored.
    static ReglagesCulling depuisJson(const QJsonObject& objet);
    // The ten fields under their names, unchanged (no clamping).
    QJsonObject versJson() const;

    bool operator==(const ReglagesCulling&) const = default;
};

}  // namespace vantorel::autotri
