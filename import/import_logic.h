#pragma once
// Where a copied photo lands and under which name, and the SHA-256 digest
// that proves a copy identical to its source. Pure functions unless said
// otherwise; any thread.

#include <QDateTime>
#include <QString>

namespace vantorel::import_logic {

// The destination plan of one run.
struct PlanOptions {
    bool copyFiles = false;  // false: the planned path is the source itself
    QString destination;
    bool organizeByDate = true;  // a "yyyy/MM/dd" folder under `destination`
    QString renamePattern;       // tokens {orig}, {date}, {seq}
    int seqWidth = 3;            // minimum digits of {seq}, padded with zeros
};

// `pattern` with every {orig}, then {date}, then {seq} replaced (exactly,
// case-sensitive); `orig` when the pattern is blank. {seq} is `seq` padded
// with zeros to `seqWidth` digits when that is positive.
QString applyPattern(const QString& pattern, const QString& orig, const QString& date, int seq, int seqWidth);

// The capture date ("yyyyMMdd") of an ISO 8601 or EXIF ("yyyy:MM:dd
// HH:mm:ss") capture text, else of `fallback`; "00000000" when neither is
// valid.
QString compactDate(const QString& captureText, const QDateTime& fallback);

// The same date as "yyyy/MM/dd"; "0000/00/00" when invalid.
QString dateFolder(const QString& captureText, const QDateTime& fallback);

// The destination path of one copied file, `seq` its 1-based place in the
// run; the source itself when the plan does not copy. Collisions are not
// resolved here (see uniquePath).
QString plannedPath(const QString& source, const QString& captureText, const QDateTime& fileTime, int seq,
                    const PlanOptions& plan);

// `path` when nothing exists there, else the first free "<base>-N.<suffix>"
// in its folder, N from 1 to 99999; empty when all of them are taken. Looks
// at the file system.
QString uniquePath(const QString& path);

// Moves `temporaire` to `cible`, never over an existing file: on a clash it
// takes the next free name of uniquePath and tries again. *final receives the
// name used. False with a French reason in *erreur when every name is taken
// or the rename fails (the temporary file is left for the caller).
bool renommerSansEcraser(const QString& temporaire, const QString& cible, QString* final, QString* erreur);

// SHA-256 of the whole file as 64 lower-case hex digits; empty when the file
// cannot be opened or read to its end, or is no regular file (a FIFO or a
// device is refused without blocking).
QString sha256File(const QString& path);

// The full name of the user running the program: the account's GECOS field
// up to its first comma, else the login name, trimmed; empty when the
// account is unknown. Looked up once per process.
QString systemUserFullName();

// `name` trimmed, else "Votre nom".
QString creatorPlaceholder(const QString& name);

// "© <year> <creatorPlaceholder(name)>".
QString copyrightPlaceholder(int year, const QString& name);

}  // namespace vantorel::import_logic
