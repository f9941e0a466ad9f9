#include "SfReportText.h"

#include "VnImageMetadata.h"

#include <QFile>
#include <QFileInfo>

namespace SfReportText {

const QString TemplateMarker = QStringLiteral("TEMPLATE_IMG src=");
const QString DatePlaceholder = QStringLiteral("#DATE");
const QString NamePlaceholder = QStringLiteral("#NAME");
const QString TemplateImageId = QStringLiteral("TEMPLATE_IMG");
const QString InsertedImageId = QStringLiteral("INSERTED_IMG");

QString decode(const QByteArray& aBytes)
{
    // Text files of the system all fall back the same way.
    return VnImageMetadata::fromBytes(aBytes);
}

bool readFile(const QString& aPath, QString& aText, QString& aWhy)
{
    aWhy.clear();
    QFile file(aPath);
    if (!QFileInfo(aPath).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > MaxFileBytes) {
        aWhy = QStringLiteral("larger than %1 bytes").arg(MaxFileBytes);
        return false;
    }
    // One byte more than the size told: a file that grew beyond the limit meanwhile still shows it.
    const QByteArray bytes = file.read(size + 1);
    if (file.error() != QFileDevice::NoError) {
        aWhy = file.errorString();
        return false;
    }
    if (bytes.size() > MaxFileBytes) {
        aWhy = QStringLiteral("larger than %1 bytes").arg(MaxFileBytes);
        return false;
    }
    aText = decode(bytes);
    return true;
}

QString pictureName(const QString& aReportFile)
{
    QString name = QFileInfo(aReportFile).completeBaseName();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

QString sourceReference(const QString& aPath)
{
    QString reference;
    reference.reserve(aPath.size());
    for (const QChar c : aPath) {
        // "%" first of all, so that a name holding "%23" still names that file.
        if (c == QLatin1Char('%'))
            reference += QStringLiteral("%25");
        else if (c == QLatin1Char('#'))
            reference += QStringLiteral("%23");
        else if (c == QLatin1Char('?'))
            reference += QStringLiteral("%3F");
        else
            reference += c;
    }
    return reference;
}

namespace {

qsizetype reportTextCount(const QString& aText, const QString& aWhat)
{
    return aText.count(aWhat, Qt::CaseSensitive);
}

// Replaces every aWhat by aBy, each search starting after the text that replaced the previous one.
void reportTextReplace(QString& aText, const QString& aWhat, const QString& aBy)
{
    qsizetype from = 0;
    while ((from = aText.indexOf(aWhat, from, Qt::CaseSensitive)) >= 0) {
        aText.replace(from, aWhat.size(), aBy);
        from += aBy.size();
    }
}

} // namespace

bool fillTemplate(QString& aText, const QString& aPictureReference, const QString& aDate, const QString& aMediaPath,
                  QString& aWhy)
{
    const QString picture = aPictureReference.isEmpty()
                                ? QString()
                                : QLatin1Char('"') + aPictureReference.toHtmlEscaped() + QStringLiteral("\" width=640");
    const QString date = aDate.toHtmlEscaped();
    const QString media = aMediaPath.toHtmlEscaped();

    // The sizes first: placeholders are counted in the template as it is, which is also what the
    // passes below meet (the picture reference holds no "#", the date no placeholder).
    const qint64 filled = qint64(aText.size()) + qint64(reportTextCount(aText, TemplateMarker)) * picture.size() +
                          qint64(reportTextCount(aText, DatePlaceholder)) * (date.size() - DatePlaceholder.size()) +
                          qint64(reportTextCount(aText, NamePlaceholder)) * (media.size() - NamePlaceholder.size());
    if (filled > MaxFilledChars) {
        aWhy =
            QStringLiteral("the filled report would hold %1 characters, more than %2").arg(filled).arg(MaxFilledChars);
        return false;
    }

    if (!picture.isEmpty()) {
        qsizetype from = 0;
        while ((from = aText.indexOf(TemplateMarker, from, Qt::CaseSensitive)) >= 0) {
            from += TemplateMarker.size();
            aText.insert(from, picture);
            from += picture.size();
        }
    }
    reportTextReplace(aText, DatePlaceholder, date);
    reportTextReplace(aText, NamePlaceholder, media);
    return true;
}

bool isUsableName(const QString& aName)
{
    if (aName.isEmpty() || aName.toUtf8().size() > MaxNameBytes)
        return false;
    for (const QChar c : aName) {
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace SfReportText
