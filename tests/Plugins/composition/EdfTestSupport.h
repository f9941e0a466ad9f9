#pragma once
// What the tests of Focara's worker and dialog share: stand-in files. A path whose file name is
// "name WxH" loads as a W x H picture whose texture follows the name's first letter; a name starting
// "hold " first takes a permit of aHold (when given); any other name does not load.
#include "VnImage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QString>

namespace EdfTest {

inline VnImage* standIn(const QString& aPath, QSemaphore* aHold = nullptr)
{
    QString name = QFileInfo(aPath).fileName();
    if (name.startsWith("hold ")) {
        if (aHold)
            aHold->acquire();
        name = name.mid(5);
    }
    const QRegularExpressionMatch match = QRegularExpression("^(\\w)\\w* (\\d+)x(\\d+)$").match(name);
    if (!match.hasMatch())
        return nullptr;
    const int w = match.captured(2).toInt(), h = match.captured(3).toInt();
    const int seed = match.captured(1).at(0).unicode();
    auto* image = new VnImage(w, h, 3, nullptr, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            image->getData()[y * image->getStep() + x] = uchar((x * seed + y * 7 * seed + (x / 3) * (y % 5)) % 251);
    return image;
}

} // namespace EdfTest
