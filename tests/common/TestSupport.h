#pragma once

#include <QString>

// Helpers every test program may use.
namespace TestSupport {
// The temporary folder that holds this test program's configuration, data and working folders.
QString home();
void setHome(const QString& aPath);
} // namespace TestSupport
