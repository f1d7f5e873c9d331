#pragma once
// One preview of a merge: runs the merge driver on the calling thread (a
// task of the merge dialog), reports its stages, and ends with the result as
// an 8-bit sRGB picture and a one-line summary, or with the failure's text.

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

#include "engine/model/cancel_token.h"
#include "merge/run_merge.h"

namespace vantorel {

class MergePreviewWorker : public QObject {
    Q_OBJECT
public:
    // The request is the worker's own; the token is shared with whoever may
    // stop this run (null: never stopped).
    MergePreviewWorker(merge::MergeRequest request, std::shared_ptr<const CancelToken> cancel);

    const merge::MergeRequest& request() const { return request_; }

    // The summary line of a successful merge in `mode`.
    static QString summary(const merge::MergeOutput& output, merge::MergeMode mode);
    // Linear samples clamped to 0..1, sRGB-encoded, rounded to 0..255; a null
    // image when `image` is not valid.
    static QImage toImage(const merge::MergeImage& image);

public slots:
    void run();

signals:
    void ready(QImage img, QString info);
    void failed(QString error);
    void progress(QString stage, int done, int total);

private:
    merge::MergeRequest request_;
    std::shared_ptr<const CancelToken> cancel_;
};

}  // namespace vantorel
