#pragma once

#include "SfFilterDescr.h"
#include "VnFilterManipulator.h"

class QAbstractButton;
class QSlider;

// What every plug-in filter manipulator shares: registration of the type and its descriptor from
// the filter's descriptor row, its texts and icon, the default values, and the round trips
// between the kernel object and the filter's controls. A filter adds its controls
// (createFilterGui), its image filter (createImageFilter) and the two halves of the round trip.
//
// Values travel one way at a time: a change of a control becomes one change command pushed with
// the kernel slots blocked, so the manipulator does not show its own change again; values shown
// in the controls are set with their signals blocked, so showing pushes nothing.
class SfFilterManipBase : public VnFilterManipulator
{
    Q_OBJECT

public:
    SfFilterManipBase(const SfFilterDescr& aDescr, QObject* aParent);

    void initManipulator(QToolBox* aToolBox) override;
    QString getFilterTitle() override;
    QString getFilterName(const VnImageFilter* aFilter) override;
    QString getFilterName(int aFilterIndex) override;
    bool setDefaultValues(const VnKernelObjectDataDescr* aDescr, VnParamKeyframeVector& aValues,
                          int aPosition) override;
    void applyGuiToData(int aFilterIndex) override;
    void updateGuiFromData(int aFilterIndex, const VnKernelObjectData* aData) override;

    const SfFilterDescr& getDescr() const { return theDescr; }
    // A new kernel descriptor of aDescr's parameters, in its order; the caller owns it.
    static VnKernelObjectDataDescr* makeDataDescr(const SfFilterDescr& aDescr);

protected:
    // Writes the filter's own values (never "Enabled": the panel's "Filter On" box drives that)
    // from aControls into aValues, by name.
    virtual void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                               VnParamKeyframeVector& aValues) = 0;
    // Shows aValues, read by index, in aControls.
    virtual void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) = 0;

    // A control set without a signal.
    static void showValue(QSlider* aSlider, int aValue);
    static void showValue(QAbstractButton* aButton, bool aChecked);

private:
    QWidget* controlsOf(int aFilterIndex);

    const SfFilterDescr& theDescr;
};
