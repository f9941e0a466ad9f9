/*
 * Keeps the table of built-in tool entries by role. registerBuiltinTools fills it at start-up,
 * tests may replace entries, and the main window reads it through find.
 */
#include "SfBuiltinTools.h"

#include "VnScManipAnimpaths.h"
#include "VnScManipCalibr.h"
#include "VnScManipMask.h"
#include "VnScManipPointer.h"
#include "VnScManipView.h"
#include "VnScManipZoom.h"

#include <QMap>

namespace {
QMap<SfToolRole, SfToolEntry>& entries()
{
    // The table is built on the first call, so it exists before any registration, however early
    // that runs.
    static QMap<SfToolRole, SfToolEntry> theEntries;
    return theEntries;
}
} // namespace

void SfBuiltinTools::set(SfToolRole aRole, const SfToolEntry& anEntry)
{
    entries().insert(aRole, anEntry);
}

void SfBuiltinTools::clear(SfToolRole aRole)
{
    entries().remove(aRole);
}

void SfBuiltinTools::clearAll()
{
    entries().clear();
}

const SfToolEntry* SfBuiltinTools::find(SfToolRole aRole)
{
    const auto entry = entries().constFind(aRole);
    // An entry without a create function counts as unregistered, so the window skips its role.
    return entry != entries().constEnd() && entry->create ? &*entry : nullptr;
}

QString SfBuiltinTools::roleName(SfToolRole aRole)
{
    switch (aRole) {
    case SfToolRole::Calibration:
        return QStringLiteral("calibration");
    case SfToolRole::Pointer:
        return QStringLiteral("pointer");
    case SfToolRole::Zoom:
        return QStringLiteral("zoom");
    case SfToolRole::Mask:
        return QStringLiteral("mask");
    case SfToolRole::Viewport:
        return QStringLiteral("viewport");
    case SfToolRole::AnimationPaths:
        return QStringLiteral("animation paths");
    }
    // Reached only for a value outside the enum's named roles, which gets an empty name.
    return QString();
}

// set replaces any earlier entry, so running this again, even after a test's own entries, puts the
// built-in tools back.
void registerBuiltinTools()
{
    // One line per built-in tool, for example
    //   SfBuiltinTools::set(SfToolRole::Zoom, VnScManipZoom::toolEntry());
    // The tools arrive one by one; until a role is here the window runs without it.
    SfBuiltinTools::set(SfToolRole::Calibration, VnScManipCalibr::toolEntry());
    SfBuiltinTools::set(SfToolRole::Pointer, VnScManipPointer::toolEntry());
    SfBuiltinTools::set(SfToolRole::Zoom, VnScManipZoom::toolEntry());
    SfBuiltinTools::set(SfToolRole::Mask, VnScManipMask::toolEntry());
    SfBuiltinTools::set(SfToolRole::Viewport, VnScManipView::toolEntry());
    SfBuiltinTools::set(SfToolRole::AnimationPaths, VnScManipAnimpaths::toolEntry());
}
