// Report templates and reports read from disk: the reader with its size checks, the plain-text
// conversion, the template filling, the editor's content with its image markers, and the HTML the
// editor writes, read back. A marked image that does not survive that write and read is a finding.
#include "FuzzSupport.h"
#include "SfGuiReportEditor.h"
#include "SfReportMarkers.h"
#include "SfReportText.h"
#include "VnAppSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir* theFolder = nullptr;
SfGuiReportEditor* theEditor = nullptr;
QTextDocument* theAgain = nullptr;

int reportFuzzMarked(const QTextDocument& aDocument)
{
    int marked = 0;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && format.hasProperty(SfReportMarkers::markerProperty()))
                marked += it.fragment().length();
        }
    }
    return marked;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Every input is written to a file and read back; a memory file system keeps that cheap. The
    // folder goes when the run ends.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/tavrel-report-fuzz-XXXXXX"));
    theFolder = &folder;
    VnAppSettings::theAppSettingsPath = theFolder->path();
    // No document: reports are made without a picture.
    theEditor = new SfGuiReportEditor(nullptr);
    theAgain = new QTextDocument;
    theAgain->setUndoRedoEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString source = theFolder->filePath(QStringLiteral("input.sctpl"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
    }
    // Filling alone, with a media path that makes every "#NAME" grow. The text is what the reader
    // makes of the bytes; the reader itself, with its size checks, runs in the editor's Load below.
    QString filled =
        SfReportText::decode(QByteArray::fromRawData(reinterpret_cast<const char*>(aData), qsizetype(aSize)));
    QString why;
    SfReportText::fillTemplate(filled, QStringLiteral("R.jpg"), QStringLiteral("1/2/26"), QString(300, 'm'), why);

    // As the selector makes a report of a template: filled, into the editor.
    if (!theEditor->Load(source, theFolder->filePath(QStringLiteral("R/R.htm")), false))
        return 0;
    const QTextDocument& shown = *theEditor->theEditor->document();
    const int marked = reportFuzzMarked(shown);
    theAgain->setHtml(SfReportMarkers::toHtml(shown));
    SfReportMarkers::adoptMarkers(theAgain);
    if (reportFuzzMarked(*theAgain) != marked)
        abort();
    return 0;
}
