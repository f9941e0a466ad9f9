#pragma once

#include "ParamDescr.h"

#include <QList>
#include <QMetaType>
#include <QVariant>

class QObject;
class VnFilterManipulator;

// One parameter of a filter type as its descriptor declares it. The default is a QVariant of
// exactly the declared type: the kernel refuses a value of any other.
struct SfFilterParam
{
    const char* theName;
    QMetaType::Type theType;
    ParamDescr::KeyframeType theKeyframes;
    QVariant theDefault;
};

// What a filter type is: its type id, the texts the user sees (translated in the context of its
// manipulator class), its icon and its parameters in descriptor order. Parameter 0 is always
// "Enabled". Processing and the panels read values by this order, presets and documents store
// them by these names, so both are binding.
struct SfFilterDescr
{
    int theType;
    const char* theContext;   // the manipulator's class name
    const char* theTitle;     // the name in the filter library
    const char* theShortName; // the name over the filter's page in the filter chain
    const char* theIcon;
    // The merge flag the filter's change commands carry. The undo stack merges no change
    // commands, whatever the flag: each value a slider or a line is dragged through is its own
    // undo step.
    bool theMergeChanges;
    QList<SfFilterParam> theParams;
};

// A plug-in's filter keys, each with the function that makes its manipulator (null for a key whose
// filter this build does not make).
struct SfFilterFeature
{
    const char* theName;
    VnFilterManipulator* (*theCreate)(QObject* aParent);
};
