#pragma once
// The import dialog's grid item, shared by the dialog's own files.

#include <QListWidgetItem>

namespace vantorel::roles_import {
inline constexpr int kChemin = Qt::UserRole;  // absolute path
inline constexpr int kDate = Qt::UserRole + 1;     // modification time, ms
inline constexpr int kNom = Qt::UserRole + 2;      // file name, lower case
inline constexpr int kPrise = Qt::UserRole + 3;    // capture date text from the preview
inline constexpr int kFormat = Qt::UserRole + 4;   // lower-case suffix
inline constexpr int kTaille = Qt::UserRole + 5;   // bytes
inline constexpr int kNuage = Qt::UserRole + 6;    // on the cloud, not downloaded
inline constexpr int kEtatNuageConnu = Qt::UserRole + 7;
}  // namespace vantorel::roles_import

namespace vantorel {

// The sort mode every MediaItem compares by, set just before each sort.
extern int gModeTriImport;

class MediaItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    ~MediaItem() override;
    bool operator<(const QListWidgetItem& autre) const override;
    // The sort keys, the same as the item's name, date and format roles, kept
    // apart so that sorting thousands of items reads no variants.
    QString cleNom;
    QString cleFormat;
    qint64 cleDate = 0;
};

}  // namespace vantorel
