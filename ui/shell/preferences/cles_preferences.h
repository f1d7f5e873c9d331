#pragma once
// The settings keys that the preferences dialog reads, writes, remembers and
// puts back, as one table: type, default, when apply writes it and whether
// the opening state keeps it. Interface thread (QSettings).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vantorel::preferences {

enum class TypeCle { Texte, Drapeau, Entier, Reel, Octets };
// Always: every apply. Changement: when the control differs from the stored
// value. Jamais: apply never writes it.
enum class RegleEcriture { Toujours, Changement, Jamais };
// Oui: kept at opening. Ecriture: kept just before apply first writes it.
enum class Memoire { Oui, Non, Ecriture };

struct ClePreference {
    QString cle;
    TypeCle type;
    QVariant defaut;  // invalid when the default is computed (theme, home folder)
    RegleEcriture ecriture;
    Memoire memoire;
};

// Every key the dialog reads or writes, with its rules.
const QList<ClePreference>& tableCles();
// The keys kept at opening (32: the remembered ones and "export/parallelisme",
// which cancel puts back too).
QStringList clesMemorisees();
// The row of a key; null when it is not in the table.
const ClePreference* trouverCle(const QString& cle);

// "ia/detourageBirefnetComplet", default false.
bool lireDetourageFinPrefere();

}  // namespace vantorel::preferences
