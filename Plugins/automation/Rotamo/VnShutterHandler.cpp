/*
 * Connects the panel's shutter controls to one shutter device at a time. Choosing a device by name
 * activates it, fills the shutter-number list and shows shutter 0's state, and only then connects
 * the device's move reports and the number and "Close" controls, so setting up sends no command.
 * Toggling the box opens or closes the current shutter, and move reports set the box back to open
 * or closed. Every change the code makes to the box is made with its signals blocked.
 */
#include "VnShutterHandler.h"

#include "VnDeviceDirector.h"
#include "VnGuiAutomation.h"
#include "VnShutterDevice.h"

#include <QSignalBlocker>

VnShutterHandler::VnShutterHandler(VnScEditor* aView, VnGuiAutomation* aPanel) : theView(aView), thePanel(aPanel)
{
    // Only the device list stays connected for the handler's whole life; the other controls are
    // connected only while a device is held.
    connect(thePanel->theCbShutters, &QComboBox::textActivated, this, &VnShutterHandler::slotShutterSelected);
}

VnShutterHandler::~VnShutterHandler()
{
    if (theDevice) {
        disconnect(theDevice, &VnShutterDevice::signalMoveFinished, this, &VnShutterHandler::slotMoveFinished);
        theDevice->activateDevice(false);
    }
}

void VnShutterHandler::releaseDevice()
{
    // Called only while a device is held. It undoes exactly the connections slotShutterSelected
    // made, so choosing another device does not connect them twice.
    disconnect(theDevice, &VnShutterDevice::signalMoveFinished, this, &VnShutterHandler::slotMoveFinished);
    disconnect(thePanel->theCbShutter, &QComboBox::activated, this, &VnShutterHandler::slotShutterNumberSelected);
    disconnect(thePanel->theChbCloseShutter, &QCheckBox::stateChanged, this, &VnShutterHandler::slotShutterToggled);
    theDevice->activateDevice(false);
    theDevice = nullptr;
    thePanel->theCbShutter->clear();
    thePanel->theCbShutter->setEnabled(false);
    thePanel->theChbCloseShutter->setEnabled(false);
}

void VnShutterHandler::slotShutterSelected(const QString& aShuttereName)
{
    if (theDevice)
        releaseDevice();
    const auto& devices = VnDeviceDirector::getInstance()->getShutterDeviceMap();
    // A name that is missing or maps to a null device leaves the handler with no device and the
    // controls disabled.
    if (aShuttereName == VnGuiAutomation::noneEntry() || !devices.contains(aShuttereName) ||
        !devices.value(aShuttereName))
        return;
    theDevice = devices.value(aShuttereName);
    theDevice->activateDevice(true);
    thePanel->theCbShutter->setEnabled(true);
    thePanel->theChbCloseShutter->setEnabled(true);

    int count = 0;
    // A failed count query lists no shutters.
    if (!theDevice->getNumOfShutters(count))
        count = 0;
    for (int i = 0; i < count; ++i)
        thePanel->theCbShutter->addItem(QString::number(i));
    thePanel->theCbShutter->setCurrentIndex(0);
    bool open = false;
    if (!theDevice->getOpenClose(0, open))
        open = false;
    thePanel->theChbCloseShutter->setCheckState(open ? Qt::Unchecked : Qt::Checked);

    connect(theDevice, &VnShutterDevice::signalMoveFinished, this, &VnShutterHandler::slotMoveFinished);
    connect(thePanel->theCbShutter, &QComboBox::activated, this, &VnShutterHandler::slotShutterNumberSelected);
    connect(thePanel->theChbCloseShutter, &QCheckBox::stateChanged, this, &VnShutterHandler::slotShutterToggled);
}

void VnShutterHandler::showState(int aShutter)
{
    bool open = false;
    // A failed query is shown as closed.
    if (!theDevice->getOpenClose(aShutter, open))
        open = false;
    const QSignalBlocker blocker(thePanel->theChbCloseShutter);
    thePanel->theChbCloseShutter->setCheckState(open ? Qt::Unchecked : Qt::Checked);
}

void VnShutterHandler::slotShutterNumberSelected(int aShutter)
{
    if (theDevice)
        showState(aShutter);
}

void VnShutterHandler::slotShutterToggled(int)
{
    if (!theDevice)
        return;
    QCheckBox* box = thePanel->theChbCloseShutter;
    const int shutter = thePanel->theCbShutter->currentIndex();
    // A click cycles the three states: open -> moving -> closed -> open. The box itself says which
    // step the user took; a click on a moving shutter is undone.
    switch (box->checkState()) {
    case Qt::Unchecked: {
        theDevice->openShutter(shutter);
        const QSignalBlocker blocker(box);
        box->setCheckState(Qt::PartiallyChecked);
        break;
    }
    case Qt::PartiallyChecked:
        theDevice->closeShutter(shutter);
        break;
    case Qt::Checked: {
        const QSignalBlocker blocker(box);
        box->setCheckState(Qt::PartiallyChecked);
        break;
    }
    }
}

void VnShutterHandler::slotMoveFinished(int aShutter, bool aOpen)
{
    // Reports for shutters other than the one in the list are dropped; choosing that shutter later
    // reads its state through showState.
    if (aShutter != thePanel->theCbShutter->currentIndex())
        return;
    const QSignalBlocker blocker(thePanel->theChbCloseShutter);
    thePanel->theChbCloseShutter->setCheckState(aOpen ? Qt::Unchecked : Qt::Checked);
}
