#pragma once
// The edit page's section lists: the default order, the two groups, the
// sections the AI tab keeps and those that always close the panel. Each call
// returns new lists. Interface thread only (the settings store).

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace vantorel::ordre_sections {

QStringList parDefaut();
// (group id, member ids), the base group first.
QList<std::pair<QString, QStringList>> groupesParDefaut();
QStringList reserveesOngletIA();
QStringList finDePanneau();
// Each group's members gathered where the group stands: the base group
// first, the advanced group last, the others at their first member; the
// user's order inside each group is kept.
QStringList regrouper(QStringList ordre);
// Once: forgets the stored order, so the default one is used.
void adopterOrdreLightroom();
// True for the base group's members.
bool deBase(const QString& id);
// The welcome screen's interface mode ("essential"): false today.
bool modeEssentiel();

}  // namespace vantorel::ordre_sections
