#include "VnSFSignalCenter.h"

VnSFSignalCenter::VnSFSignalCenter() : QObject(nullptr) {}

VnSFSignalCenter* VnSFSignalCenter::getInstance()
{
    // Kept to the end of the process: listeners in plug-ins may still hold connections while the
    // program shuts down.
    static VnSFSignalCenter* theInstance = new VnSFSignalCenter();
    return theInstance;
}
