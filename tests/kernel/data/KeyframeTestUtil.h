#pragma once

#include "VnAppError.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectEditor.h"

#include <QDebug>
#include <QList>
#include <QPolygon>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Readable failure messages for the Qt values the tests compare.
inline void PrintTo(const QVariant& aValue, std::ostream* aStream)
{
    QString text;
    QDebug(&text).nospace() << aValue;
    *aStream << text.toStdString();
}

inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

namespace KeyframeTest {

constexpr int theObjectType = 1300;

// A parameter's list as (frame, value) pairs: tables hold them, so they own their elements.
using Frames = std::vector<std::pair<qint64, QVariant>>;

// One parameter's list as (frame, value) pairs, the form the tables state expectations in.
inline QList<std::pair<qint64, QVariant>> contents(const QList<VnParamKeyframe>& aList)
{
    QList<std::pair<qint64, QVariant>> result;
    for (const VnParamKeyframe& keyframe : aList)
        result.append({keyframe.getFrame(), keyframe.getValue()});
    return result;
}

inline QList<std::pair<qint64, QVariant>> pairs(const Frames& aFrames)
{
    return QList<std::pair<qint64, QVariant>>(aFrames.begin(), aFrames.end());
}

inline QList<VnParamKeyframe> keyframes(const Frames& aFrames)
{
    QList<VnParamKeyframe> list;
    for (const auto& [frame, value] : aFrames)
        list.append(VnParamKeyframe(frame, value));
    return list;
}

// An object of theObjectType with one parameter per kind; every parameter's list is set to
// the given (frame, value) pairs, which start with the default (frame -1).
inline std::unique_ptr<VnKernelObjectData> makeObject(const QVector<ParamDescr::KeyframeType>& aKinds,
                                                      std::initializer_list<Frames> aLists, bool anAnimated)
{
    VnParamKeyframeVector defaults(theObjectType, uint(aKinds.size()));
    auto object = std::make_unique<VnKernelObjectData>(defaults, aKinds, 0);
    uint param = 0;
    for (const Frames& frames : aLists) {
        QList<VnParamKeyframe> list = keyframes(frames);
        VnKernelObjectEditor::setAnimation(object.get(), param++, list);
    }
    VnKernelObjectEditor::setAnimated(object.get(), anAnimated);
    return object;
}

inline std::unique_ptr<VnKernelObjectData> makeObject(ParamDescr::KeyframeType aKind, const Frames& aFrames,
                                                      bool anAnimated = true)
{
    return makeObject(QVector<ParamDescr::KeyframeType>{aKind}, {aFrames}, anAnimated);
}

inline QPolygon polygon(std::initializer_list<QPoint> aPoints)
{
    return QPolygon(QList<QPoint>(aPoints));
}

// Collects what is logged through the error records while it lives, then puts the previous
// log callback back.
class LogCapture
{
public:
    LogCapture() : thePrevious(VnAppError::theLogCB)
    {
        lines().clear();
        VnAppError::theLogCB = [](const QString& aText) { lines().append(aText); };
    }
    ~LogCapture() { VnAppError::theLogCB = thePrevious; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines()
    {
        static QStringList theLines;
        return theLines;
    }

private:
    void (*thePrevious)(const QString&);
};

} // namespace KeyframeTest
