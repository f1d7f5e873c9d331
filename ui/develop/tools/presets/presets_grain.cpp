/*
 * Keeps the grain presets in one constant table and finds a row by index, by exact values or by a
 * film's display name. The row index links the functions: both searches return one, and
 * nomPresetGrain turns it into a label.
 */
#include "ui/develop/tools/presets/presets_grain.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace vantorel {

const std::array<PresetGrain, 7>& presetsGrain() {
    static const std::array<PresetGrain, 7> table = {{
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain fin, Portra 160"), {15, 15, 40, 60, 10}},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain fin, Delta 100"), {15, 15, 45, 60, 0}},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain moyen, Portra 400"), {22, 20, 45, 60, 12}},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain moyen, Tri-X 400"), {35, 30, 55, 65, 0}},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain moyen, HP5 Plus 400"), {32, 28, 50, 60, 0}},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain marqué, Delta 3200"), {55, 45, 60, 70, 0}},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain marqué, TMAX 3200"), {50, 40, 65, 70, 0}},
    }};
    return table;
}

QString nomPresetGrain(int i) {
    // No bounds check: i must be a row of the table, 0 to 6, so a -1 from presetGrainDesValeurs
    // must be filtered out first.
    return QCoreApplication::translate("vantorel::DevelopView", presetsGrain()[std::size_t(i)].nom);
}

int presetGrainDesValeurs(const std::array<double, 5>& valeurs) {
    const auto& table = presetsGrain();
    // The doubles are compared exactly, so one value slightly off a preset already gives -1.
    for (std::size_t r = 0; r < table.size(); ++r)
        if (table[r].valeurs == valeurs) return int(r);
    return -1;
}

int presetGrainPourFilm(const QString& nomFilm) {
    const QString n = nomFilm.toLower();
    const auto contient = [&n](const char* t) { return n.contains(QLatin1String(t)); };
    // Speed is tested before the names: "T-Max P3200" gives row 6, and "Tri-X 1600" gives row 5
    // rather than 3.
    if (contient("3200") || contient("1600")) return contient("tmax") || contient("t-max") ? 6 : 5;
    if (contient("tri-x")) return 3;
    if (contient("hp5")) return 4;
    for (const char* fin : {"delta 100", "pan f", "t-max 100", "acros", "fp4", "apx"})
        if (contient(fin)) return 1;
    // An unrecognised name gets the Tri-X row, so the result is a valid index for any input.
    return 3;
}

}  // namespace vantorel
