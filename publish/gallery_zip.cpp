/*
 * Writes a zip archive front to back: each added file puts out a local header and its bytes, and
 * finish() puts out the directory built from the entries kept in memory. offset_ counts the bytes
 * written and gives each entry its place. The first error is kept, and from then on finish()
 * refuses to close the archive.
 */
#include "publish/gallery_zip.h"

#include <QFileDevice>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace vantorel::gallery {

namespace {

constexpr quint16 kVersion = 20;
constexpr quint16 kUtf8Names = 0x0800;
// Being fixed, it makes the archive depend only on the names, the contents and their order.
constexpr quint16 kDate = 0x5C21;  // 1 January 2026, time 00:00
// 0xFFFF in the 16-bit count is the mark that sends a reader to Zip64, so the count stops one
// below it.
constexpr int kMaxEntries = 0xFFFE;
constexpr qint64 kMaxData = 0xFFFFFFFELL;
constexpr qint64 kMaxOffset = 0xFFFFFFFFLL;
constexpr qint64 kMaxSource = 2147483648LL;
constexpr qint64 kBlock = 1 << 20;

const char* const kFull = "Échec d'écriture de l'archive zip (disque plein ?)";
const char* const kTooBig = "Archive zip trop volumineuse (4 Gio maximum sans Zip64)";
const char* const kReadFailed = "Échec de lecture d'un fichier pour l'archive zip";

// Lowest byte first, as zip wants on any host: 0x04034B50 goes out as 50 4B 03 04.
void zipPut16(QByteArray& b, quint32 v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void zipPut32(QByteArray& b, quint32 v) {
    zipPut16(b, v & 0xFFFF);
    zipPut16(b, v >> 16);
}

}  // namespace

std::uint32_t zipCrc32(std::uint32_t crc, const char* data, qint64 length) {
    if (length <= 0 || data == nullptr) return crc;
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(data), std::size_t(length)));
}

ZipWriter::ZipWriter(QIODevice* out) : out_(out) {}

// Keeps the first message, since later failures often follow from it; returns false so that
// callers can return its result directly.
bool ZipWriter::fail(const QString& message) {
    if (error_.isEmpty()) error_ = message;
    return false;
}

// A device may take only part of the data, so the rest is offered again until nothing is left. A
// null device or a write of 0 bytes ends in an error instead of a loop.
bool ZipWriter::writeFully(const char* data, qint64 size) {
    while (size > 0) {
        const qint64 n = out_ == nullptr ? -1 : out_->write(data, size);
        if (n <= 0) return fail(QString::fromUtf8(kFull));
        data += n, size -= n, offset_ += n;
    }
    return true;
}

// Looks only at where the entry starts, which must fit a 32-bit field; the total is tested in
// finish().
bool ZipWriter::checkRoom(qint64 size) {
    if (finished_) return fail(QStringLiteral("Archive zip déjà clôturée"));
    if (entries_.size() >= kMaxEntries) return fail(QStringLiteral("Trop de fichiers pour une archive zip (65 534 maximum)"));
    if (size > kMaxData || offset_ >= kMaxOffset) return fail(QString::fromUtf8(kTooBig));
    return true;
}

bool ZipWriter::writeLocalHeader(const Entry& e) {
    QByteArray h;
    h.reserve(30 + e.name.size());
    zipPut32(h, 0x04034B50);
    zipPut16(h, kVersion), zipPut16(h, kUtf8Names), zipPut16(h, 0), zipPut16(h, 0), zipPut16(h, kDate);
    zipPut32(h, e.crc), zipPut32(h, quint32(e.size)), zipPut32(h, quint32(e.size));
    zipPut16(h, quint32(e.name.size())), zipPut16(h, 0);
    h += e.name;
    return writeFully(h.constData(), h.size());
}

bool ZipWriter::addFile(const QString& name, const QByteArray& bytes) {
    if (!checkRoom(bytes.size())) return false;
    Entry e{name.toUtf8(), zipCrc32(0, bytes.constData(), bytes.size()), bytes.size(), offset_};
    if (!writeLocalHeader(e) || !writeFully(bytes.constData(), bytes.size())) return false;
    entries_.append(e);
    return true;
}

// A source or output that cannot seek is read whole and goes through the other overload, which
// knows the CRC before it writes the header.
bool ZipWriter::addFile(const QString& name, QIODevice* source) {
    if (source == nullptr) return fail(QString::fromUtf8(kReadFailed));
    const qint64 size = source->size();
    if (size > kMaxSource) return fail(QStringLiteral("Fichier trop volumineux pour l'archive zip (2 Gio maximum)"));
    if (source->isSequential() || out_ == nullptr || out_->isSequential()) {
        const QByteArray bytes = source->readAll();
        if (size > 0 && bytes.isEmpty()) return fail(QString::fromUtf8(kReadFailed));
        return addFile(name, bytes);
    }
    // Streamed: the header goes first with the size, its CRC is written in
    // once the data has passed.
    if (!checkRoom(size)) return false;
    Entry e{name.toUtf8(), 0, size, offset_};
    // The device's own position, which differs from offset_ when the output did not start at 0.
    const qint64 headerPos = out_->pos();
    if (!writeLocalHeader(e)) return false;
    std::vector<char> block(std::size_t(std::min(std::max<qint64>(size, 1), kBlock)));
    qint64 left = size;
    while (left > 0) {
        const qint64 n = source->read(block.data(), std::min<qint64>(left, qint64(block.size())));
        if (n <= 0) return fail(QString::fromUtf8(kReadFailed));  // short of the size it reported
        e.crc = zipCrc32(e.crc, block.data(), n);
        if (!writeFully(block.data(), n)) return false;
        left -= n;
    }
    QByteArray crc;
    zipPut32(crc, e.crc);
    const qint64 end = out_->pos();
    // The CRC lies 14 bytes into the local header, after the signature (4) and five 16-bit fields
    // (10). The write bypasses writeFully() because it replaces bytes offset_ has already counted;
    // the last seek lets the next entry append.
    if (!out_->seek(headerPos + 14) || out_->write(crc) != 4 || !out_->seek(end)) return fail(QString::fromUtf8(kFull));
    entries_.append(e);
    return true;
}

bool ZipWriter::finish() {
    if (finished_) return true;
    if (!error_.isEmpty()) return false;
    const qint64 dirOffset = offset_;
    QByteArray dir;
    for (const Entry& e : entries_) {
        zipPut32(dir, 0x02014B50);
        zipPut16(dir, kVersion), zipPut16(dir, kVersion), zipPut16(dir, kUtf8Names), zipPut16(dir, 0);
        zipPut16(dir, 0), zipPut16(dir, kDate);
        zipPut32(dir, e.crc), zipPut32(dir, quint32(e.size)), zipPut32(dir, quint32(e.size));
        zipPut16(dir, quint32(e.name.size())), zipPut16(dir, 0), zipPut16(dir, 0), zipPut16(dir, 0), zipPut16(dir, 0);
        zipPut32(dir, 0), zipPut32(dir, quint32(e.offset));
        dir += e.name;
    }
    if (!writeFully(dir.constData(), dir.size())) return false;
    // offset_ now includes the directory, so passing this test also means that dirOffset and
    // dir.size() fit their 32-bit fields below.
    if (offset_ >= kMaxOffset) return fail(QString::fromUtf8(kTooBig));
    QByteArray end;
    zipPut32(end, 0x06054B50);
    zipPut16(end, 0), zipPut16(end, 0), zipPut16(end, quint32(entries_.size())), zipPut16(end, quint32(entries_.size()));
    zipPut32(end, quint32(dir.size())), zipPut32(end, quint32(dirOffset)), zipPut16(end, 0);
    if (!writeFully(end.constData(), end.size())) return false;
    // A buffered file reports a full disk only when its buffer goes out.
    if (auto* file = qobject_cast<QFileDevice*>(out_); file != nullptr && !file->flush()) return fail(QString::fromUtf8(kFull));
    finished_ = true;
    return true;
}

}  // namespace vantorel::gallery
