// The previews page: the cache budgets and the preview cache folder (where it
// is, its usage, emptying it on a worker).

#include "ui/shell/preferences/preferences_dialog.h"

#include "platform/revelation_fichier.h"
#include "ui/library/preview_pyramid.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vantorel {

namespace {

// Past this many files the usage is counted on a worker.
constexpr int kFichiersSurPlace = 1000;

// The cache's files: regular files directly inside the folder, read without
// following links (a link, to anything, is not the cache's); hidden entries
// and sub-folders are left out. `chaque` gets the folder's descriptor, the
// name and its size, and returns false to stop.
template <typename F>
void parcourir(const QString& dossier, F&& chaque) {
    // A folder that cannot be opened gives no call at all, so compter then reports zero files and
    // vider zero failures.
    DIR* d = ::opendir(QFile::encodeName(dossier).constData());
    if (d == nullptr) return;
    // The descriptor belongs to the stream and is closed with it by closedir; `chaque` may use it
    // only during its call.
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        // This test also drops "." and "..".
        if (e->d_name[0] == '.') continue;
        // Some file systems give no type and answer DT_UNKNOWN. Those entries are kept here and
        // judged by fstatat below.
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
        struct stat st {};
        // An entry that vanished since readdir makes fstatat fail and is skipped without counting
        // as an error. AT_SYMLINK_NOFOLLOW describes the link itself, which then fails S_ISREG.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Leaves by break, not return, so that closedir is still reached.
        if (!chaque(fd, e->d_name, qint64(st.st_size))) break;
    }
    ::closedir(d);
}

// Result of a count, returned by value so that it can travel from the worker to the interface
// thread. When `complet` is false the totals cover only the files seen before the limit.
struct Usage {
    int fichiers = 0;
    qint64 octets = 0;
    bool complet = true;  // false: stopped at the limit
};

// Counts files and bytes; a limit of 0 means no limit. The result is marked incomplete only when a
// file beyond the limit is met: with a limit of 1000, a folder of 1000 files is complete, and one
// of 1001 stops with fichiers at 1000 and complet false.
Usage compter(const QString& dossier, int limite) {
    Usage u;
    parcourir(dossier, [&](int, const char*, qint64 taille) {
        if (limite > 0 && u.fichiers >= limite) {
            u.complet = false;
            return false;
        }
        u.octets += taille;
        ++u.fichiers;
        return true;
    });
    return u;
}

// Removes the cache's files; returns how many could not be removed. Each
// name is removed relative to the folder's descriptor, right after it was
// checked a regular file, so nothing outside the folder is reached.
int vider(const QString& dossier) {
    // A failure does not stop the pass: the remaining files are still tried, and the caller gets
    // the number of failures.
    int echecs = 0;
    parcourir(dossier, [&](int fd, const char* nom, qint64) {
        // With flags at 0, unlinkat removes a file name and refuses a directory.
        if (::unlinkat(fd, nom, 0) != 0) ++echecs;
        return true;
    });
    return echecs;
}

// Qt::AlignLeft keeps the button at its own width; without it the column would stretch it across
// the group.
QPushButton* boutonAGauche(const QString& texte, QWidget* parent, QVBoxLayout* colonne) {
    auto* b = new QPushButton(texte, parent);
    colonne->addWidget(b, 0, Qt::AlignLeft);
    return b;
}

}  // namespace

QString PreferencesDialog::previewsCacheDir() const { return PreviewPyramid::dossierParDefaut(); }

// French keeps the singular for zero: 0 fichier, 1 fichier, 2 fichiers.
QString PreferencesDialog::accordFichiers(int n) { return n > 1 ? tr("fichiers") : tr("fichier"); }

// Both tasks are created at the end of buildPreviewsPage; the null tests let this be asked before
// then.
bool PreferencesDialog::travailCacheEnCours() const {
    return (comptageCache && comptageCache->enCours()) || (vidageCache && vidageCache->enCours());
}

// Creates the budget fields, the usage label and the emptying button, then the two background
// tasks, then shows the first usage. The budget values themselves come later, from
// loadFromSettings.
QWidget* PreferencesDialog::buildPreviewsPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);

    auto* memoire = new QGroupBox(tr("Cache mémoire"), page);
    auto* formeMemoire = new QFormLayout(memoire);
    memBudgetSpin = new QSpinBox(memoire);
    memBudgetSpin->setObjectName(QStringLiteral("memBudgetSpin"));
    // QSpinBox brings any value set later into this range, so a stored budget outside it is shown
    // as the nearest bound.
    memBudgetSpin->setRange(64, 8192);
    memBudgetSpin->setSingleStep(64);
    memBudgetSpin->setSuffix(QStringLiteral(" Mio"));
    memBudgetSpin->setMinimumHeight(28);
    memBudgetSpin->setToolTip(
        tr("Limite la mémoire vive des aperçus voisins. Plus elle est haute, plus la navigation est fluide."));
    formeMemoire->addRow(tr("Budget du cache mémoire") + theme::kNbsp + QLatin1Char(':'), memBudgetSpin);
    colonne->addWidget(memoire);

    auto* disque = new QGroupBox(tr("Cache disque"), page);
    auto* vertical = new QVBoxLayout(disque);
    auto* formeDisque = new QFormLayout;
    diskBudgetSpin = new QSpinBox(disque);
    diskBudgetSpin->setObjectName(QStringLiteral("diskBudgetSpin"));
    diskBudgetSpin->setRange(128, 65536);
    diskBudgetSpin->setSingleStep(128);
    diskBudgetSpin->setSuffix(QStringLiteral(" Mio"));
    diskBudgetSpin->setMinimumHeight(28);
    diskBudgetSpin->setToolTip(tr("Limite l'espace disque des vignettes et aperçus en cache."));
    formeDisque->addRow(tr("Budget du cache disque") + theme::kNbsp + QLatin1Char(':'), diskBudgetSpin);
    vertical->addLayout(formeDisque);
    // Typed budgets go to the nearest step.
    for (QSpinBox* s : {memBudgetSpin, diskBudgetSpin}) {
        // Rounds to the nearest multiple of the step. With a step of 64, 100 gives (100 + 32) / 64
        // = 1, hmm
        connect(s, &QSpinBox::editingFinished, s, [s] {
            const int pas = s->singleStep();
            const int v = (s->value() + pas / 2) / pas * pas;
            s->setValue(std::clamp(v, s->minimum(), s->maximum()));
        });
    }

    auto* emplacement = boutonAGauche(tr("Emplacement du cache"), disque, vertical);
    emplacement->setObjectName(QStringLiteral("apercus.emplacement"));
    emplacement->setCheckable(true);
    // Both arguments go in one arg call, so a "%1" or "%2" inside the path is not taken for a
    // placeholder.
    auto* ligneEmplacement =
        new QLabel(tr("Emplacement%1: %2").arg(theme::kNbsp, QDir::toNativeSeparators(previewsCacheDir())), disque);
    ligneEmplacement->setObjectName(QStringLiteral("apercus.ligneEmplacement"));
    ligneEmplacement->setWordWrap(true);
    ligneEmplacement->setEnabled(false);
    // Hidden at first to agree with the unchecked button, whose toggled signal then drives the
    // visibility.
    ligneEmplacement->hide();
    vertical->addWidget(ligneEmplacement);
    connect(emplacement, &QPushButton::toggled, ligneEmplacement, &QLabel::setVisible);
    auto* montrer = boutonAGauche(tr("Afficher dans le gestionnaire de fichiers"), disque, vertical);
    montrer->setObjectName(QStringLiteral("apercus.montrer"));
    connect(montrer, &QPushButton::clicked, this, [this] { plateforme::revelerFichier(previewsCacheDir()); });
    usageCacheLabel = new QLabel(disque);
    usageCacheLabel->setObjectName(QStringLiteral("apercus.usage"));
    usageCacheLabel->setEnabled(false);
    vertical->addWidget(usageCacheLabel);
    viderCacheBtn = boutonAGauche(tr("Vider le cache d'aperçus…"), disque, vertical);
    viderCacheBtn->setObjectName(QStringLiteral("apercus.vider"));
    viderCacheBtn->setMinimumHeight(28);
    viderCacheBtn->setToolTip(tr("Vide le cache des aperçus. Ils se recréent à la demande."));
    connect(viderCacheBtn, &QPushButton::clicked, this, [this] { clearPreviewCache(); });
    colonne->addWidget(disque);
    colonne->addStretch(1);

    // These must exist before refreshCacheInfo, which uses comptageCache without testing it.
    comptageCache = std::make_unique<taches::DerniereTache>(this, taches::Pool::Requetes);
    vidageCache = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Vignettes);
    refreshCacheInfo();
    return page;
}

// Shows the cache's usage. A small folder is counted at once on the calling thread; a larger one
// is counted again from the start on a worker, and the label keeps its former text until that
// result arrives.
void PreferencesDialog::refreshCacheInfo() {
    // The label and comptageCache are both set while the page is built, so this test covers the
    // two.
    if (usageCacheLabel == nullptr) return;
    const QString dossier = previewsCacheDir();
    if (!QFileInfo(dossier).isDir()) {
        // An earlier count is cancelled first, since its result would describe a folder that is no
        // longer there.
        comptageCache->annuler();
        usageCacheLabel->setText(tr("Occupé%1: cache vide").arg(theme::kNbsp));
        return;
    }
    // Shared by the immediate count and the worker's, so both give the same text. The size uses
    // units of 1024 with two decimals.
    const auto afficher = [this](const Usage& u) {
        usageCacheLabel->setText(tr("Occupé%1: %2 %3, %4")
                                     .arg(theme::kNbsp, QString::number(u.fichiers), accordFichiers(u.fichiers),
                                          QLocale().formattedDataSize(u.octets, 2, QLocale::DataSizeIecFormat)));
    };
    // Up to 1000 files are counted here; the 1001st makes the result incomplete and sends the work
    // to the pool.
    const Usage premier = compter(dossier, kFichiersSurPlace);
    if (premier.complet) {
        comptageCache->annuler();
        afficher(premier);
        return;
    }
    // The worker gets its own copy of the path and touches no widget; only `afficher` uses the
    // dialog.
    comptageCache->lancer([dossier](const CancelToken&) { return compter(dossier, 0); }, afficher);
}

// Asks for confirmation, empties the folder on a worker, then refreshes the usage and reports the
// files left behind.
void PreferencesDialog::clearPreviewCache() {
    const QString titre = tr("Vider le cache d'aperçus");
    const QString dossier = previewsCacheDir();
    // A limit of 1 is enough to know whether there is anything to remove: the count stops at the
    // second file.
    if (!QFileInfo(dossier).isDir() || compter(dossier, 1).fichiers == 0) {
        QMessageBox::information(this, titre, tr("Le cache d'aperçus est déjà vide."), QMessageBox::Ok);
        return;
    }
    // No is the default button, so pressing Enter straight away deletes nothing.
    const auto reponse = QMessageBox::question(
        this, titre,
        tr("Supprimer tous les aperçus mis en cache dans%1:\n%2%1?\nIls seront régénérés automatiquement à la demande.")
            .arg(theme::kNbsp, QDir::toNativeSeparators(dossier)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (reponse != QMessageBox::Yes) return;
    // The button stays disabled until the result callback, so it cannot start a second emptying
    // meanwhile.
    viderCacheBtn->setEnabled(false);
    viderCacheBtn->setText(tr("Vidage en cours…"));
    vidageCache->lancer([dossier](const CancelToken&) { return vider(dossier); },
                        [this, titre](int echecs) {
                            viderCacheBtn->setEnabled(true);
                            viderCacheBtn->setText(tr("Vider le cache d'aperçus…"));
                            // Counted again rather than set to zero, because files that could not
                            // be removed still take up space.
                            refreshCacheInfo();
                            if (echecs > 1)
                                QMessageBox::warning(this, titre,
                                                     tr("%1 fichiers n'ont pas pu être supprimés (cause probable%2: "
                                                        "fichiers verrouillés ou droits insuffisants).")
                                                         .arg(QString::number(echecs), theme::kNbsp),
                                                     QMessageBox::Ok);
                            else if (echecs == 1)
                                QMessageBox::warning(this, titre,
                                                     tr("%1 fichier n'a pas pu être supprimé (cause probable%2: "
                                                        "fichier verrouillé ou droits insuffisants).")
                                                         .arg(QString::number(echecs), theme::kNbsp),
                                                     QMessageBox::Ok);
                            // Sent even when some files remain, and only after a warning, if there
                            // is one, has been closed.
                            emit previewCacheCleared();
                        });
}

}  // namespace vantorel
