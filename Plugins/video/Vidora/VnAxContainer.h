#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class VnPlotControl;

// The host of the animation graph's graph control, inside the graph's scroll area. The control is
// made by a factory from its class identifier (Plotix by default) and fills the container; the
// container's preferred size, which the graph sets when the user resizes the graph, is its size
// hint.
class VnAxContainer : public QWidget
{
    Q_OBJECT

public:
    // Makes the control of a class identifier as a child of aParent; null when there is none.
    using Factory = std::function<VnPlotControl*(const QString& aClassId, QWidget* aParent)>;

    explicit VnAxContainer(QWidget* aParent = nullptr, Qt::WindowFlags aFlags = {});
    ~VnAxContainer() override;

    // Hosts the control of aClassId in place of any earlier one; false, with no control, when the
    // factory makes none.
    bool setControl(const QString& aClassId);
    // The hosted control; null while none is hosted.
    VnPlotControl* control() const { return theControl; }

    QSize sizeHint() const override { return thePreferredSize; }
    QSize getPreferredSize() const { return thePreferredSize; }
    void setPreferredSize(const QSize& aSize) { thePreferredSize = aSize; }

    // The factory every container uses from now on; an empty one puts the standard one back, which
    // knows Plotix (VnPlotix::classId()) only.
    static void setControlFactory(Factory aFactory);

private:
    QSize thePreferredSize{400, 300};
    VnPlotControl* theControl = nullptr; // a child of the container
};
