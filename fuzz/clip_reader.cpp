// The clip reader on arbitrary bytes: open, read on, seek back and forth, read at the end.
#include "VnClipReader.h"
#include "VnImage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/log.h>
}

namespace {
// The reader opens files by name: each input is written to one file, in memory where the system
// offers a memory file system.
QString inputFile()
{
    static const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path =
        QDir(folder).filePath(QStringLiteral("clip_reader_fuzz_%1.bin").arg(QCoreApplication::applicationPid()));
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QFile file(inputFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
    file.close();

    VnClipReader reader;
    VnAppError error;
    if (!reader.open(file.fileName(), error))
        return 0;
    VnImage image;
    qint64 frame = -1;
    for (int i = 0; i < 8 && reader.readFrame(image, frame, error); ++i) {
    }
    const qint64 count = reader.info().theFrameCount;
    for (qint64 target : {count / 2, qint64(0), count - 1, count + 5, qint64(1)}) {
        qint64 got = -1;
        reader.readFrameAt(target, image, got, error);
    }
    return 0;
}
