#pragma once
// Outside applications chosen by the user: a desktop entry (".desktop" file)
// or an executable, started detached on one file. The file always travels as
// an argument of its own or inside the argument the entry's Exec line gives
// it; nothing goes through a shell. Any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel::plateforme {

// A program and its arguments, ready for QProcess::startDetached.
struct Lancement {
    QString programme;
    QStringList arguments;
};

// The launch that opens `fichier` with the desktop entry whose text is
// `texte` (read from `cheminEntree`). The [Desktop Entry] group must be of
// type Application and hold an Exec line; its string escapes and quoting are
// undone, %f %F %u %U become the file, %i the icon option, %c the name, %k
// the entry's path, %% a percent sign; the deprecated codes are dropped. An
// entry without a file code gets the file as its last argument. The program
// is left as written (not looked up). Nothing, with a French reason, for any
// other text, and for an Exec line that cannot be split safely: a reserved
// character (; $ ` | & < > ( ) ' \ * ? # ~) outside quotes, $ or ` unescaped
// inside them, a field code inside quotes, or a file code that is not an
// argument of its own (the file would become text inside another argument,
// a shell's command perhaps).
std::optional<Lancement> lancementDepuisEntree(const QByteArray& texte, const QString& cheminEntree,
                                               const QString& fichier, QString* erreur);

// The entry's Name, in French when it has one ("Name[fr]"), else its plain
// Name; empty for a text without one.
QString nomDansEntree(const QByteArray& texte);

// The launch for an application path: a ".desktop" file read from disk (its
// program looked up in PATH unless absolute), started through "gio launch"
// with the entry and the file when gio is installed, else from its Exec line;
// or an executable file given the file as its one argument. Nothing, with a French reason, when the path is
// neither or the program cannot be found.
std::optional<Lancement> lancementPour(const QString& application, const QString& fichier, QString* erreur);

// Starts that launch detached; false, with a reason, when it could not start.
bool ouvrirAvecApplication(const QString& application, const QString& fichier, QString* erreur);

// The name to show for an application path: the entry's Name for a desktop
// entry that has one, else the file name without its last suffix.
QString nomApplication(const QString& application);

} // namespace vantorel::plateforme
