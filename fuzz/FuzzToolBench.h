#pragma once

// What the targets that read a view tool's stored objects share: a headless application, the tool
// set up as the program sets up a plug-in's tool, and the reading of every element of an input.

#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScObject.h"

#include <QApplication>
#include <QByteArray>
#include <QDomDocument>
#include <QToolBar>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace FuzzToolBench {

// Tool with what a target asks of it between inputs.
template <class Tool> class ClearableTool : public Tool
{
public:
    // Removes every object, as a new document does.
    void clear(QUndoStack& aStack)
    {
        aStack.clear();
        for (VnScObject* item : std::as_const(this->theScObjects))
            delete item;
        this->theScObjects.clear();
        this->theKernelData->clearObjects(false);
    }
    QList<int> indexes() const { return this->theScObjects.keys(); }
};

// A 64 x 48 image on its canvas and view, a tool bar and an undo stack for one Tool.
template <class Tool> struct Workbench
{
    Workbench()
    {
        VnSFKernelData::getInstance()->setImage(new VnImage(64, 48, 3));
        view.setCanvas(&canvas);
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
    }
    MyQCanvas canvas{64, 48};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    Tool tool;
};

// A headless application named aName that lives to the end of the process, as in the program.
// Call once, from LLVMFuzzerInitialize.
inline void startApplication(const char* aName)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static QByteArray name(aName);
    static char* argv[] = {name.data(), nullptr};
    new QApplication(argc, argv);
}

// A headless application named aName and a Workbench; both live to the end of the process, as in
// the program. Call once, from LLVMFuzzerInitialize.
template <class Tool> Workbench<Tool>* start(const char* aName)
{
    startApplication(aName);
    return new Workbench<Tool>;
}

// The input as an XML document; false when it is none.
inline bool parse(const uint8_t* aData, size_t aSize, QDomDocument& aDocument)
{
    return bool(aDocument.setContent(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize))));
}

// Hands aRoot and each of its children to the kernel as stored objects of aType.
inline void readObjects(const QDomElement& aRoot, int aType)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    kd->createObjectDataFromXML(aType, aRoot, nullptr);
    for (QDomElement element = aRoot.firstChildElement(); !element.isNull(); element = element.nextSiblingElement())
        kd->createObjectDataFromXML(aType, element, nullptr);
}

// The same from the input's bytes; false when the input is no XML.
inline bool readObjects(const uint8_t* aData, size_t aSize, int aType)
{
    QDomDocument document;
    if (!parse(aData, aSize, document))
        return false;
    readObjects(document.documentElement(), aType);
    return true;
}

} // namespace FuzzToolBench
