#pragma once

// The test plug-ins tell the tests what the main window asked of them through a property of the
// application object, a list of texts in call order.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace TestPluginRecord {

inline const char* const kProperty = "tavrelTestPluginCalls";

inline void add(const QString& aCall)
{
    QCoreApplication* app = QCoreApplication::instance();
    app->setProperty(kProperty, app->property(kProperty).toStringList() << aCall);
}

inline QStringList take()
{
    QCoreApplication* app = QCoreApplication::instance();
    const QStringList calls = app->property(kProperty).toStringList();
    app->setProperty(kProperty, QStringList());
    return calls;
}

} // namespace TestPluginRecord
