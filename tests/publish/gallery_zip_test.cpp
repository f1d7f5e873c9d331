// The gallery archive: byte layout, limits, failures, and the archive as
// Debian's unzip and zipinfo read it.

#include "publish/gallery_zip.h"

#include "tests/publish/external_tool.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

namespace vantorel::gallery {
namespace {


// Checks the archive writer at two levels: its bytes are compared with the ZIP layout at fixed
// offsets, and a real archive is read back by outside tools. Small devices that stop accepting or
// giving bytes stand in for full disks and broken files. In the cases tested, a refused or failed
// addFile() adds no entry and makes finish() fail too. Both little-endian helpers read without a
// bounds check of their own, so the caller must give an offset that lies within the array.
quint32 le32(const QByteArray& b, qsizetype at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, qsizetype at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); }

// Accepts `room` bytes, then refuses every write.
class FullDevice : public QIODevice {
public:
    // The device opens itself, so it is ready to be handed to a ZipWriter as soon as it is built.
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    // Holds the accepted bytes and, through its size, tells how much of the room is used.
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // A write larger than what is left is accepted in part. With a room of 10, a write of 30
        // bytes stores 10 and returns 10; the next one finds nothing left and returns -1. The
        // writer therefore has to treat a short count as a failure too.
        const qint64 n = std::min(size, room_ - qint64(written.size()));
        if (n <= 0) return -1;
        written.append(data, n);
        return n;
    }

private:
    // Total capacity in bytes, not the remainder; it does not change after construction.
    qint64 room_;
};

// 0xCBF43926 is the standard check value of CRC-32 for the digits 1 to 9. Passing a previous
// result as the first argument continues the sum, which lets a large file be read in blocks. A
// length of zero or less returns that argument unchanged.
TEST(ZipCrc, CheckValueAndContinuation) {
    EXPECT_EQ(zipCrc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(zipCrc32(zipCrc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(zipCrc32(0x1234u, "x", 0), 0x1234u);
    EXPECT_EQ(zipCrc32(0x1234u, "x", -3), 0x1234u);
}

TEST(ZipWriter, EmptyArchiveIsTheEndRecord) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ZipWriter zip(&buf);
    ASSERT_TRUE(zip.finish());
    // An archive without entries is the end record alone: its four signature bytes and 18 zero
    // bytes, 22 in total.
    EXPECT_EQ(buf.data(), QByteArray::fromHex("504b0506") + QByteArray(18, '\0'));
    EXPECT_TRUE(zip.finish());  // again, nothing written
    EXPECT_EQ(buf.data().size(), 22);
    // Once the directory is written nothing may follow it, so a late entry is refused and its
    // error says that the archive is closed.
    EXPECT_FALSE(zip.addFile(QStringLiteral("a"), QByteArray("x")));
    EXPECT_EQ(zip.error(), QStringLiteral("Archive zip déjà clôturée"));
}

// The name takes 9 bytes in UTF-8 since each "é" needs two. The first entry therefore covers 30 +
// 9 + 9 = 48 bytes, the empty one 30 + 4, and the directory starts at 82.
TEST(ZipWriter, LocalHeaderAndDirectoryBytes) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ZipWriter zip(&buf);
    ASSERT_TRUE(zip.addFile(QStringLiteral("été.jpg"), QByteArray("123456789")));
    QBuffer src;
    src.setData(QByteArray());
    src.open(QIODevice::ReadOnly);
    ASSERT_TRUE(zip.addFile(QStringLiteral("vide"), &src));  // an empty device is an empty entry
    ASSERT_TRUE(zip.finish());
    const QByteArray b = buf.data();
    const QByteArray name = QStringLiteral("été.jpg").toUtf8();
    EXPECT_EQ(le32(b, 0), 0x04034B50u);
    // Version 20 is needed to extract, flag 0x0800 declares UTF-8 names and method 0 means stored
    // without compression.
    EXPECT_EQ(le16(b, 4), 20); EXPECT_EQ(le16(b, 6), 0x0800); EXPECT_EQ(le16(b, 8), 0);
    // The DOS date packs the year since 1980, the month and the day: 0x5C21 is 46 * 512 + 1 * 32 +
    // 1, which is 1 January 2026. A fixed time and date keep the archive independent of the day it
    // is made.
    EXPECT_EQ(le16(b, 10), 0); EXPECT_EQ(le16(b, 12), 0x5C21);
    // The checksum and both sizes stand in the header, ahead of the data, and the two sizes are
    // equal because nothing is compressed.
    EXPECT_EQ(le32(b, 14), 0xCBF43926u); EXPECT_EQ(le32(b, 18), 9u); EXPECT_EQ(le32(b, 22), 9u);
    EXPECT_EQ(le16(b, 26), name.size()); EXPECT_EQ(le16(b, 28), 0);
    EXPECT_EQ(b.mid(30, name.size()), name);
    const qsizetype second = 30 + name.size() + 9;
    EXPECT_EQ(le32(b, second), 0x04034B50u);
    EXPECT_EQ(le32(b, second + 18), 0u);
    const qsizetype dir = second + 30 + 4;
    EXPECT_EQ(le32(b, dir), 0x02014B50u);
    EXPECT_EQ(le32(b, dir + 16), 0xCBF43926u);
    // Offset 42 of a directory record points back to the local header of its entry: 0 for the
    // first, 48 for the second.
    EXPECT_EQ(le32(b, dir + 42), 0u);
    const qsizetype dir2 = dir + 46 + name.size();
    EXPECT_EQ(le32(b, dir2 + 42), quint32(second));
    // The archive has no comment, so the end record is exactly the last 22 bytes.
    const qsizetype end = b.size() - 22;
    EXPECT_EQ(le32(b, end), 0x06054B50u);
    EXPECT_EQ(le16(b, end + 8), 2); EXPECT_EQ(le16(b, end + 10), 2);
    // The directory's size and its start must match the bytes really written, because readers find
    // the entries from this record.
    EXPECT_EQ(le32(b, end + 12), quint32(end - dir));
    EXPECT_EQ(le32(b, end + 16), quint32(dir));
}

// Debian's unzip tests the archive; zipinfo shows stored entries of 1 January 2026.
TEST(ZipWriter, UnzipAcceptsIt) {
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString zipinfo = QStandardPaths::findExecutable(QStringLiteral("zipinfo"));
    if (unzip.isEmpty() || zipinfo.isEmpty()) GTEST_SKIP() << "unzip absent";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray big(30 * 1024 * 1024, '\0');
    // A fixed seed gives the same 30 MiB on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (char& c : big) c = char(rng());
    QFile bigFile(dir.filePath(QStringLiteral("grand.bin")));
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    bigFile.write(big);
    // Closing flushes the data, and opening again for reading puts the position back at the start;
    // the archive would otherwise miss bytes.
    bigFile.close();
    ASSERT_TRUE(bigFile.open(QIODevice::ReadOnly));

    const QString path = dir.filePath(QStringLiteral("gallery.zip"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ZipWriter zip(&out);
    ASSERT_TRUE(zip.addFile(QStringLiteral("été.jpg"), QByteArray("jpeg bytes")));
    ASSERT_TRUE(zip.addFile(QStringLiteral("vide.txt"), QByteArray()));
    ASSERT_TRUE(zip.addFile(QStringLiteral("large/grand.bin"), &bigFile)) << zip.error().toStdString();
    ASSERT_TRUE(zip.finish());
    // The outside tools open the file by its path, so whatever is still in Qt's buffer has to
    // reach the disk first.
    out.close();

    QByteArray text;
    EXPECT_EQ(testing_tools::runTool(unzip, {"-t", path}, &text, true), 0) << text.toStdString();
    EXPECT_TRUE(text.contains("No errors detected")) << text.toStdString();
    ASSERT_EQ(testing_tools::runTool(zipinfo, {path}, &text, true), 0);
    const QList<QByteArray> lines = text.split('\n');
    int entries = 0;
    for (const QByteArray& l : lines) {
        // zipinfo starts the line of a regular file with its permissions, as in "-rw-"; its
        // heading and totals do not begin with a dash.
        if (!l.startsWith("-")) continue;
        ++entries;
        EXPECT_TRUE(l.contains(" stor ")) << l.toStdString();
        EXPECT_TRUE(l.contains("26-Jan-01 00:00")) << l.toStdString();
    }
    // Without this count the loop would pass even if no line had matched.
    EXPECT_EQ(entries, 3);
    // Debian's unzip reads names of archives made on FAT hosts through the DOS
    // code page whatever their UTF-8 flag; Python's reader honours the flag.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!python.isEmpty()) {
        QByteArray names;
        ASSERT_EQ(testing_tools::runTool(python, {"-c", "import sys,zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
                                                        "sys.stdout.buffer.write((i.filename+'\\n').encode())",
                                                  path},
                                         &names),
                  0);
        EXPECT_EQ(names, QStringLiteral("été.jpg\nvide.txt\nlarge/grand.bin\n").toUtf8());
    }
    QByteArray extracted;
    ASSERT_EQ(testing_tools::runTool(unzip, {"-p", path, "large/grand.bin"}, &extracted), 0);
    // Compared inside EXPECT_TRUE so that a failure does not print both 30 MiB arrays.
    EXPECT_TRUE(extracted == big);
}

// The entry count is a 16-bit field in which 65535 announces the Zip64 format, so 65534 is the
// highest plain count. The refused entry leaves the count as it was but still makes finish() fail,
// so a truncated gallery is not taken for a complete one.
TEST(ZipWriter, EntryLimit) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ZipWriter zip(&buf);
    for (int i = 0; i < 65534; ++i) ASSERT_TRUE(zip.addFile(QString::number(i), QByteArray()));
    EXPECT_FALSE(zip.addFile(QStringLiteral("one more"), QByteArray()));
    EXPECT_EQ(zip.error(), QStringLiteral("Trop de fichiers pour une archive zip (65 534 maximum)"));
    EXPECT_EQ(zip.entryCount(), 65534);
    EXPECT_FALSE(zip.finish());
}

TEST(ZipWriter, FullDiskKeepsTheFirstError) {
    // The header takes 30 bytes and the name 5. The four rooms stop the writer before anything,
    // inside the header, right before the data, and after 100 of its 200 bytes.
    for (qint64 room : {0, 10, 30 + 5, 30 + 5 + 100}) {
        SCOPED_TRACE(room);
        FullDevice dev(room);
        ZipWriter zip(&dev);
        EXPECT_FALSE(zip.addFile(QStringLiteral("a.jpg"), QByteArray(200, 'x')));
        EXPECT_EQ(zip.error(), QStringLiteral("Échec d'écriture de l'archive zip (disque plein ?)"));
        EXPECT_EQ(zip.entryCount(), 0);
        EXPECT_FALSE(zip.finish());
        // Further calls after the failure must not replace the first message, which is the one
        // that explains what happened.
        zip.finish();
        EXPECT_FALSE(zip.addFile(QStringLiteral("a.jpg"), QByteArray(200, 'x')));
        EXPECT_EQ(zip.error(), QStringLiteral("Échec d'écriture de l'archive zip (disque plein ?)"));
    }
}

// A device that reports a size but gives nothing.
class UnreadableDevice : public QIODevice {
public:
    // Opens without trouble and announces 100 bytes, so the failure can only be noticed when the
    // data is read.
    UnreadableDevice() { open(QIODevice::ReadOnly); }
    qint64 size() const override { return 100; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST(ZipWriter, UnreadableSource) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ZipWriter zip(&buf);
    UnreadableDevice dev;
    // A source that cannot be read has its own message, distinct from that of a full disk, so the
    // user knows which side to look at.
    EXPECT_FALSE(zip.addFile(QStringLiteral("a"), &dev));
    EXPECT_EQ(zip.error(), QStringLiteral("Échec de lecture d'un fichier pour l'archive zip"));
    EXPECT_EQ(zip.entryCount(), 0);
    EXPECT_FALSE(zip.finish());
}

// Random access, reporting more bytes than it gives.
class ShortDevice : public QIODevice {
public:
    ShortDevice() { open(QIODevice::ReadOnly); }
    qint64 size() const override { return 100; }

protected:
    qint64 readData(char* data, qint64 max) override {
        // Gives 50 bytes in all, half of the size it reports. Asked for 20 at a time it returns
        // 20, 20 and 10, then -1.
        const qint64 n = std::min<qint64>(max, 50 - given_);
        std::fill(data, data + std::max<qint64>(n, 0), 'x');
        given_ += std::max<qint64>(n, 0);
        return n > 0 ? n : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Counts the bytes given since construction; seeking back does not reset it, so the device
    // cannot be read twice.
    qint64 given_ = 0;
};

// A source that ends before its stated size gives no entry with wrong sizes.
TEST(ZipWriter, SourceShorterThanItsSize) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ZipWriter zip(&buf);
    ShortDevice dev;
    // The stated size of 100 cannot be trusted over the 50 bytes obtained: a header announcing 100
    // would make readers take the following record for data.
    EXPECT_FALSE(zip.addFile(QStringLiteral("a"), &dev));
    EXPECT_EQ(zip.error(), QStringLiteral("Échec de lecture d'un fichier pour l'archive zip"));
    EXPECT_EQ(zip.entryCount(), 0);
    EXPECT_FALSE(zip.finish());
}

// A buffered file on a full disk fails when its buffer goes out: finish says so.
TEST(ZipWriter, FullDiskSeenAtFinish) {
    // On Linux this device opens normally and refuses the bytes when they are actually written, as
    // a disk with no space left does.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly)) GTEST_SKIP() << "/dev/full absent";
    ZipWriter zip(&full);
    ASSERT_TRUE(zip.addFile(QStringLiteral("a.jpg"), QByteArray(100, 'x')));  // into the file's buffer
    // finish() must flush the file and check the outcome; otherwise the loss would appear only
    // when the file is closed, after success had been reported.
    EXPECT_FALSE(zip.finish());
    EXPECT_EQ(zip.error(), QStringLiteral("Échec d'écriture de l'archive zip (disque plein ?)"));
}

}  // namespace
}  // namespace vantorel::gallery
