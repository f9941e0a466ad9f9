#include "SfNd2Reader.h"

#include "SfNd2PictureConverter.h"
#include "VnImage.h"
#include "VnMainWidget.h"
#include "VnMediaInfo.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QUndoStack>
#include <QWidget>

#include <memory>

namespace {

const QString nd2ReaderSuffix = QStringLiteral("nd2");
const QString nd2ClipSuffix = QStringLiteral("avi");

// The override cursor of a sequence export: the arrow while the user is asked (the requester
// shows a wait cursor meanwhile), put back once, at the latest when the request ends.
class Nd2ArrowCursor
{
public:
    Nd2ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~Nd2ArrowCursor() { restore(); }
    Nd2ArrowCursor(const Nd2ArrowCursor&) = delete;
    Nd2ArrowCursor& operator=(const Nd2ArrowCursor&) = delete;
    void restore()
    {
        if (theSet)
            QApplication::restoreOverrideCursor();
        theSet = false;
    }

private:
    bool theSet = true;
};

} // namespace

SfNd2Reader::SfNd2Reader(QObject* aParent, QUndoStack* anUndoStack, VnScEditor* aScEditor, const char* aName)
    : QObject(aParent), theUndoStack(anUndoStack), theEditor(aScEditor)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalGetLoadExtensions, this,
            &SfNd2Reader::slotGetSupportedExtensions);
    connectLoadRequest(true);
}

void SfNd2Reader::setExportPause(SfNd2ClipExporter::Pause aPause)
{
    theExportPause = std::move(aPause);
}

void SfNd2Reader::connectLoadRequest(bool aConnect)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    if (aConnect)
        connect(center, &VnSFSignalCenter::signalMediaLoadRequest, this, &SfNd2Reader::slotMediaLoadRequest);
    else
        disconnect(center, &VnSFSignalCenter::signalMediaLoadRequest, this, &SfNd2Reader::slotMediaLoadRequest);
}

void SfNd2Reader::slotGetSupportedExtensions(QMap<QString, QStringList>& aMap)
{
    aMap[tr("Images")].append(nd2ReaderSuffix);
}

void SfNd2Reader::slotMediaLoadRequest(const QString& aFilePath, bool, bool& isHandled, VnAppError& anErr)
{
    if (isHandled)
        return;
    // The complete suffix: "sample.run.nd2" is not an ND2 file of this reader.
    if (QFileInfo(aFilePath).completeSuffix().toLower() != nd2ReaderSuffix)
        return;
    isHandled = true;
    const auto fail = [&anErr](const QString& aMessage) {
        anErr.setError(VnAppError::CatGeneral, 0, 0, nullptr, QStringLiteral("slotMediaLoadRequest()"),
                       QStringLiteral("SfNd2Reader"), aMessage);
    };

    // The reader knows why it refuses a file (compressed data, a container of another version, a
    // damaged file): the user is told that too, after what could not be read.
    const auto refuse = [&fail](const QString& aMessage, LimResult aResult) {
        fail(aMessage + QStringLiteral(": ") + QString::fromUtf8(Lim_GetErrorText(aResult)));
    };

    // Closed when the request ends, whichever way it ends.
    LimResult result = LIM_OK;
    LimFileHandle file(Lim_FileOpenForRead(reinterpret_cast<const char16_t*>(aFilePath.utf16()), &result));
    if (!file)
        return refuse(tr("File read error"), result);
    LimAttributes attributes;
    LimMetadataDesc metadata;
    LimTextInfo textInfo;
    LimExperiment experiment;
    if ((result = Lim_FileGetAttributes(file.get(), &attributes)) != LIM_OK)
        return refuse(tr("Cannot read file attributes"), result);
    if ((result = Lim_FileGetMetadata(file.get(), &metadata)) != LIM_OK)
        return refuse(tr("Cannot read ND2 metadata"), result);
    if ((result = Lim_FileGetTextinfo(file.get(), &textInfo)) != LIM_OK)
        return refuse(tr("Cannot read ND2 description"), result);
    if ((result = Lim_FileGetExperiment(file.get(), &experiment)) != LIM_OK)
        return refuse(tr("Cannot read ND2 experiment info"), result);
    if (experiment.theLevelCount > 1)
        return fail(tr("Unsupported multi-level data."));
    // Two components are two planes; otherwise up to four components of 8 or 16 bits.
    const bool twoPlanes = attributes.theComponents == 2 && metadata.thePlanes.size() == 2;
    if ((attributes.theComponents == 2 ? !twoPlanes : attributes.theComponents > 4) ||
        (attributes.theBitsInMemory != 8 && attributes.theBitsInMemory != 16))
        return fail(tr("Unrecognized image format"));

    if (attributes.theSequenceCount == 1) {
        if (!loadSingleImage(file.get(), attributes, metadata, aFilePath))
            fail(tr("Image read error"));
        return;
    }
    exportSequence(file, attributes, metadata, aFilePath, isHandled, anErr);
}

bool SfNd2Reader::loadSingleImage(LimFile* aFile, const LimAttributes& anAttributes, const LimMetadataDesc& aMetadata,
                                  const QString& aPath)
{
    LimPicture picture;
    if (SfNd2PictureConverter::initPicture(&picture, anAttributes) != LIM_OK)
        return false;
    VnImage converted;
    const bool read = Lim_FileGetImageData(aFile, 0, &picture, nullptr) == LIM_OK &&
                      SfNd2PictureConverter::convertPicture(picture, anAttributes.theBitsSignificant, &converted);
    Lim_DestroyPicture(&picture);
    if (!read)
        return false;
    auto image = std::make_unique<VnImage>();
    if (!SfNd2PictureConverter::toThreeChannels(&converted, aMetadata, image.get()))
        return false;
    // Pictures come red first; the document holds blue first.
    image->swapRB();

    const VnMediaInfo info(QSize(image->getWidth(), image->getHeight()), 1, 25.0, image->getChannelNum() * 8, aPath,
                           VnMediaInfo::PF_RGB2);
    applyCalibration(unsigned(image->getWidth()), aMetadata);
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnPhotoEditor* editor = VnPhotoEditor::getInstance();
    bool cleanedUp = false;
    center->emitSignalNewMediaReady(info, cleanedUp);
    if (!cleanedUp)
        editor->makeCleanState();
    kernel->setImage(image.release());
    kernel->setMediaInfo(info);
    editor->processMainImage(0, true);
    center->emitSignalMediaLoaded();
    kernel->setSavedState(true);
    return true;
}

void SfNd2Reader::applyCalibration(unsigned aWidth, const LimMetadataDesc& aMetadata)
{
    if (!theUndoStack)
        return;
    if (aMetadata.theCalibration == 0.0) {
        theUndoStack->push(new CmdCurrentCalibration(QString()));
        return;
    }
    // The scale is the real width of the whole picture.
    const VnCalibData calibration(double(aWidth) * aMetadata.theCalibration, tr("µm"), 0.0);
    QString name = QString::fromStdU16String(aMetadata.theObjectiveName);
    if (name.isEmpty())
        name = tr("No name");
    const QMap<QString, VnCalibData>& known = VnSFKernelData::getInstance()->getCalibrations();
    const auto found = known.constFind(name);
    if (found != known.constEnd()) {
        if (*found == calibration) {
            if (VnSFKernelData::getInstance()->getCurrentCalibName() != name)
                theUndoStack->push(new CmdCurrentCalibration(name));
        } else {
            // Another objective's values under this name stay as they are; the file's get a
            // numbered name of their own.
            const QString base = name;
            for (int counter = 1; known.contains(name); ++counter)
                name = base + QString::number(counter);
        }
    }
    theUndoStack->push(new CmdCreateCalibration(name, calibration));
    theUndoStack->push(new CmdCurrentCalibration(name));
}

bool SfNd2Reader::exportSequence(LimFileHandle& aFile, const LimAttributes& anAttributes,
                                 const LimMetadataDesc& aMetadata, const QString& aFilePath, bool& isHandled,
                                 VnAppError& anErr)
{
    const auto fail = [&anErr](VnAppError::ErrorCategory aCategory, const QString& aMessage) {
        anErr.setError(aCategory, 0, 0, nullptr, QStringLiteral("slotMediaLoadRequest()"),
                       QStringLiteral("SfNd2Reader"), aMessage);
        return false;
    };
    // What the user calls off is of the lesser category: nothing went wrong.
    const auto cancelled = [&] { return fail(VnAppError::CatClip, tr("Operation canceled")); };

    Nd2ArrowCursor cursor;
    auto* window = qobject_cast<QWidget*>(parent());
    VnPrompt* prompt = VnPrompt::get();
    // A sequence becomes one AVI clip, never separate files, so that is all the user is asked.
    if (prompt->message(QMessageBox::Question, window, tr("Sequence export"),
                        tr("ND2 file contains a sequence of images. Convert to AVI video?\nThe video will be "
                           "loaded after conversion."),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return cancelled();

    // Only AVI clips are written, so only AVI is offered, and any other suffix becomes ".avi": a
    // clip under an image's suffix would open in no image viewer.
    const QFileInfo source(aFilePath);
    const QString clipFilter = QStringLiteral("*.") + nd2ClipSuffix;
    QString selectedFilter = clipFilter;
    QString target =
        prompt->saveFileName(window, tr("Export to file(s)"),
                             source.path() + QLatin1Char('/') + source.baseName() + QLatin1Char('.') + nd2ClipSuffix,
                             clipFilter, &selectedFilter);
    if (target.isEmpty())
        return cancelled();
    const QFileInfo chosen(target);
    if (chosen.completeSuffix().toLower() != nd2ClipSuffix)
        target = chosen.path() + QLatin1Char('/') + chosen.baseName() + QLatin1Char('.') + nd2ClipSuffix;
    if (QFileInfo::exists(target) &&
        prompt->message(QMessageBox::Warning, window, tr("Export sequence"), tr("File exists. Overwrite?"),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return cancelled();

    SfNd2ClipExporter exporter;
    if (theExportPause)
        exporter.setPause(theExportPause);
    if (!exporter.prepareExport(aFile.get(), anAttributes, aMetadata, QFileInfo(target).absoluteFilePath()))
        return fail(VnAppError::CatGeneral, tr("Sequence read error"));
    if (!exporter.doExport())
        return fail(VnAppError::CatGeneral, tr("Export error"));
    cursor.restore();
    aFile.reset();

    // The clip is opened by whichever component opens clips, which reports into the requester's
    // own flag and record; this reader stays out of the request it makes itself.
    connectLoadRequest(false);
    isHandled = false;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(target, true, isHandled, anErr);
    if (isHandled && !anErr.isError()) {
        if (QWidget* main = VnMainWidget::get())
            main->setWindowTitle(QStringLiteral("Tavrel [") + QFileInfo(target).fileName() + QLatin1Char(']'));
    }
    connectLoadRequest(true);
    applyCalibration(anAttributes.theWidth, aMetadata);
    return true;
}
