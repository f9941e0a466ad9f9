#pragma once

#include <QObject>

class QDomElement;
class QProgressDialog;

// Base of every view tool: its object type, tool button, mouse handling and the creation and
// editing of its objects through undo commands.
class VnScManipulator : public QObject
{
    Q_OBJECT

public:
    explicit VnScManipulator(QObject* aParent = nullptr) : QObject(aParent) {}
    ~VnScManipulator() override = default;

    // Builds an object of the tool's type from its XML element and creates it through an undo
    // command; the base builds nothing.
    virtual void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress) {}
};
