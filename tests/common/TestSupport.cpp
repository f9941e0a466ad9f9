#include "TestSupport.h"

namespace {
QString theHome;
}

QString TestSupport::home()
{
    return theHome;
}

void TestSupport::setHome(const QString& aPath)
{
    theHome = aPath;
}
