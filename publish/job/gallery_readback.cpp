#include "publish/job/gallery_readback.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vantorel::gallery {

namespace {

// The export's own files: far below this.
constexpr qint64 kOctetsMax = qint64(1) << 30;

struct ErreurRelecture {
    jpeg_error_mgr pub;
    std::jmp_buf saut;
};

void sortieRelecture(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErreurRelecture*>(cinfo->err)->saut, 1); }
void silenceRelecture(j_common_ptr, int) {}

// Decoded at scale n/8; null when libjpeg refuses the data or the file is
// not a colour JPEG of 8-bit samples.
QImage decoderReduit(const QByteArray& octets, int longEdge, const CancelToken* cancel) {
    jpeg_decompress_struct cinfo;
    ErreurRelecture err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = sortieRelecture;
    err.pub.emit_message = silenceRelecture;
    // Set before the jump point: read after a jump.
    QImage* volatile sortie = nullptr;
    if (setjmp(err.saut) != 0) {
        jpeg_destroy_decompress(&cinfo);
        delete sortie;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(octets.constData()), static_cast<unsigned long>(octets.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 3 || cinfo.data_precision != 8
        || (cinfo.jpeg_color_space != JCS_YCbCr && cinfo.jpeg_color_space != JCS_RGB)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    const unsigned cote = std::max(cinfo.image_width, cinfo.image_height);
    cinfo.scale_num = 8;
    cinfo.scale_denom = 8;
    if (longEdge > 0)
        for (unsigned n = 1; n < 8; ++n)
            if (cote * n >= unsigned(longEdge) * 8u) {
                cinfo.scale_num = n;
                break;
            }
    cinfo.out_color_space = JCS_EXT_BGRA;  // Format_RGB32's bytes, alpha 255
    jpeg_start_decompress(&cinfo);
    sortie = new QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (sortie->isNull()) std::longjmp(err.saut, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (cinfo.output_scanline % 32 == 0 && cancelRequested(cancel)) std::longjmp(err.saut, 1);
        JSAMPROW ligne = sortie->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &ligne, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    QImage image = std::move(*sortie);
    delete sortie;
    return image;
}

}  // namespace

QImage readBackJpeg(const QString& path, int longEdge, const CancelToken* cancel) {
    QImageReader lecteur(path);
    lecteur.setAutoTransform(true);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kOctetsMax) return {};
    const QByteArray octets = f.readAll();
    // The export writes its pictures upright; a file with an orientation
    // tag (read from its header alone) goes through Qt's reader.
    if (lecteur.transformation() != QImageIOHandler::TransformationNone) return lecteur.read();
    QImage image = decoderReduit(octets, longEdge, cancel);
    if (cancelRequested(cancel)) return {};
    return image.isNull() ? lecteur.read() : image;
}

}  // namespace vantorel::gallery
