#pragma once
// The gallery archive: a classic zip (no Zip64) of stored entries with UTF-8
// names, streamed to the output device as entries are added; only the
// central-directory records stay in memory.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class QIODevice;

namespace vantorel::gallery {

// The standard zip CRC-32, continued from `crc` (0 to start); a length of 0
// or less returns `crc` unchanged.
std::uint32_t zipCrc32(std::uint32_t crc, const char* data, qint64 length);

class ZipWriter {
public:
    // `out` is opened for writing by the caller, which keeps it and closes it.
    explicit ZipWriter(QIODevice* out);

    // One stored entry; false with error() set on failure. At most 65,534
    // entries and 4 GiB in all.
    bool addFile(const QString& name, const QByteArray& bytes);
    // From a readable device the caller opened, 2 GiB at most. A random-access
    // device into a random-access output is copied in blocks, its CRC written
    // into the local header afterwards.
    bool addFile(const QString& name, QIODevice* source);
    // The central directory and the end record; true again once finished, false
    // whenever an error is kept (a damaged archive gets no directory).
    bool finish();

    QString error() const { return error_; }
    int entryCount() const { return int(entries_.size()); }

private:
    struct Entry {
        QByteArray name;
        std::uint32_t crc = 0;
        qint64 size = 0;
        qint64 offset = 0;
    };

    bool fail(const QString& message);
    bool writeFully(const char* data, qint64 size);
    bool checkRoom(qint64 size);
    bool writeLocalHeader(const Entry& e);

    QIODevice* out_;
    QList<Entry> entries_;
    qint64 offset_ = 0;
    QString error_;
    bool finished_ = false;
};

}  // namespace vantorel::gallery
