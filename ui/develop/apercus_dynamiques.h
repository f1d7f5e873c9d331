#pragma once
// The job that builds dynamic previews (proxies) of chosen photos on a
// thread of its own: its items, the progress record it shares with the page
// that polls it, the worker loop and the result line. No widget and no view:
// the worker sees only these shared objects and the build function.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantorel::proxy {
class MagasinProxys;
}

namespace vantorel::apercus {

// The long side of a dynamic preview, in pixels.
inline constexpr int kGrandCote = 2560;

struct Article {
    qint64 photoId = -1;
    QString chemin;     // the original's path
    int versionRendu = 1;
};

struct Progression {
    std::atomic<int> traites{0};    // built, up to date or failed
    std::atomic<int> construits{0}; // a preview file was written
    std::atomic<int> aJour{0};      // the existing preview was kept
    std::atomic<bool> fini{false};  // the worker left its loop
    std::mutex verrou;              // guards echecs
    QStringList echecs;             // "<file name> : <reason>", one per failed item

    QStringList copieEchecs() {
        std::lock_guard lock(verrou);
        return echecs;
    }
};

// Builds one item: true when its preview is current afterwards, with
// *construit telling whether a file was written; false with *erreur filled.
// May throw: the loop turns it into a failure line.
using Construction = std::function<bool(const Article& article, QString* erreur, bool* construit)>;

// The build through the store taken when the job starts, whatever catalogue
// becomes active meanwhile (none: every item fails).
Construction constructionParMagasin(std::shared_ptr<proxy::MagasinProxys> magasin);

// Runs the items in order, checking `annule` before each; the finished mark
// is set whatever happens.
void executer(const std::vector<Article>& articles, Progression& progression, const std::atomic<bool>& annule,
              const Construction& construire);

// "<n> aperçus construits, <m> déjà à jour[, <k> échecs (<first line>)][, construction arrêtée]."
QString texteBilan(int construits, int aJour, const QStringList& echecs, bool annule);

}  // namespace vantorel::apercus
