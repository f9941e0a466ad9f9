/*
 * Runs a four-page, non-modal wizard in which the user clicks the same feature on the scene view
 * before and after moving the stage. Each click stores the scene point and the stage position read
 * at that moment. Page changes are routed by title through slotPageSelected, which installs the
 * viewport event filter and sets theMarkingState only on the two marking pages, and places the two
 * crosses. Each page's Next or Finish follows its own predicate, refreshed through Page::changed.
 * On Finish the marks become a calibration pushed onto the undo stack, and finishing or hiding
 * hands the saved value back to the panel's angle compensation.
 */
#include "VnGuiCalibWizard.h"

#include "CmdCalibrations.h"
#include "VnDeviceDirector.h"
#include "VnGuiAutomation.h"
#include "VnPhotoDevice.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnXYDevice.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPen>
#include <QRadioButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <functional>

// A page whose Next or Finish the wizard allows through a predicate of its own.
class VnGuiCalibWizard::Page : public QWizardPage
{
public:
    // The predicate is evaluated on every isComplete query, so it reads the wizard's state live
    // rather than a cached flag.
    explicit Page(std::function<bool()> aComplete) : theComplete(std::move(aComplete)) {}
    bool isComplete() const override { return theComplete(); }
    // Emitting completeChanged makes QWizard ask isComplete again and enable or disable Next or
    // Finish; callers use it after any change the predicate reads.
    void changed() { emit completeChanged(); }

private:
    std::function<bool()> theComplete;
};

namespace {

// The titles also serve as page identity, because slotPageSelected compares a page's title with
// these strings; every index past 2 maps to "Calibrate", the last page.
QString calibWizardTitle(int aPage)
{
    switch (aPage) {
    case 0:
        return VnGuiCalibWizard::tr("Start");
    case 1:
        return VnGuiCalibWizard::tr("First calibration point");
    case 2:
        return VnGuiCalibWizard::tr("Second calibration point");
    default:
        return VnGuiCalibWizard::tr("Calibrate");
    }
}

// Bold instructions also get 9 point type; all of them wrap and sit at the top left.
QLabel* calibWizardInstruction(const QString& aText, bool aBold)
{
    auto* label = new QLabel(aText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (aBold) {
        QFont font = label->font();
        font.setPointSize(9);
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

VnGuiCalibWizard::VnGuiCalibWizard(VnGuiAutomation* aPanel, VnScEditor* aView, QUndoStack* anUndoStack)
    : QWizard(aPanel, Qt::Dialog), thePanel(aPanel), theUndoStack(anUndoStack), theView(aView)
{
    // Non-modal, so the user can still move the stage and click the view while the wizard is open.
    setModal(false);
    setWindowTitle(tr("Calibration Wizard"));
    setFixedSize(400, 260);
    buildPages();

    // Even indices are horizontal arms and odd ones vertical; indices 0 and 1 form the blue first
    // cross and 2 and 3 the red second one. All start hidden at (-100, -100), above other items
    // with z 100.
    for (int i = 0; i < 4; ++i) {
        theCrosses[i] = new QGraphicsLineItem(i % 2 ? QLineF(0, -10, 0, 10) : QLineF(-10, 0, 10, 0));
        theCrosses[i]->setPen(QPen(QColor(i < 2 ? "blue" : "red")));
        theCrosses[i]->setZValue(100);
        theCrosses[i]->setPos(-100, -100);
        theCrosses[i]->hide();
    }
    // The crosses go on the view's scene only when there is one. theCrossScene then tracks it, so
    // the destructor knows whether the scene has already deleted them.
    if (theView && theView->scene()) {
        theCrossScene = theView->scene();
        for (QGraphicsLineItem* line : theCrosses)
            theCrossScene->addItem(line);
    }

    // A negative id means there is no current page, so there is no title to route.
    connect(this, &QWizard::currentIdChanged, this, [this](int anId) {
        if (anId >= 0)
            slotPageSelected(page(anId)->title());
    });
    // Both radio toggles and every edit of the name re-evaluate the last page's Finish button.
    connect(theRbNewCalib, &QRadioButton::toggled, this, &VnGuiCalibWizard::slotCalibPageModified);
    connect(theRbModifyCalib, &QRadioButton::toggled, this, &VnGuiCalibWizard::slotCalibPageModified);
    connect(theLeCalibName, &QLineEdit::returnPressed, this, &VnGuiCalibWizard::slotCalibPageModified);
    connect(theLeCalibName, &QLineEdit::textChanged, this, &VnGuiCalibWizard::slotCalibPageModified);
    // The name field is usable only while "Create new calibration" is checked.
    connect(theRbNewCalib, &QRadioButton::toggled, theLeCalibName, &QLineEdit::setEnabled);
    // Kernel changes of the current calibration keep the Modify choice in step.
    connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnGuiCalibWizard::slotCalibrationChangedInKernel);
}

VnGuiCalibWizard::~VnGuiCalibWizard()
{
    // Stops watching the viewport before the wizard goes.
    setFilterInstalled(false);
    // Lines on a scene that is gone went with it.
    if (theCrossScene || !theView)
        for (QGraphicsLineItem* line : theCrosses)
            delete line;
}

void VnGuiCalibWizard::buildPages()
{
    // Each page is stored in thePages at its index and added in index order; the slots use
    // thePages to refresh a page.
    const auto add = [this](int anIndex, std::function<bool()> aComplete, QLayout* aLayout) {
        auto* page = new Page(std::move(aComplete));
        page->setTitle(calibWizardTitle(anIndex));
        page->setLayout(aLayout);
        thePages[anIndex] = page;
        addPage(page);
    };
    auto* start = new QVBoxLayout;
    start->addWidget(calibWizardInstruction(
        tr("Running this wizard allows you to compensate for small rotation (if any) between the camera and the "
           "current microscope stage. This will make stage movements paralell to the camera axis.\n\nThe wizard also "
           "creates a new calibration scale or modifies the current one according to the stage used.\n\nMake sure "
           "that the XY device (a stage) is working and the camera preview is visible."),
        false));
    // The start page never blocks Next.
    add(
        0, [] { return true; }, start);

    auto* first = new QVBoxLayout;
    auto* firstText = calibWizardInstruction(
        tr("<p>Select a well defined feature on the preview in the workspace. The feature should be a small, clearly "
           "visible detail on the picture, easy to distinguish from a surrounding area. </p><p></p><p>Move the stage, "
           "placing the feature as close to the left or right side of the preview as possible and mark the feature "
           "by pressing on it with the mouse button.</p><p></p><p>After marking, a blue cross will be displayed over "
           "the feature.</p>"),
        true);
    firstText->setTextFormat(Qt::RichText);
    first->addWidget(firstText);
    // A mark whose x is negative counts as not made yet, so Next stays disabled until the first
    // click.
    add(
        1, [this] { return theMarks.first.x() >= 0; }, first);

    auto* second = new QVBoxLayout;
    second->addWidget(calibWizardInstruction(
        tr("Move the stage to a new position. The marked feature should be as far as possible from the previous "
           "position, but still visible on the preview.\n\nBy pressing the mouse button on the feature, mark the new "
           "position. \n\nAfter marking a red cross will be displayed over the feature."),
        true));
    // The same rule applies to the second mark.
    add(
        2, [this] { return theMarks.second.x() >= 0; }, second);

    auto* last = new QVBoxLayout;
    auto* group = new QGroupBox;
    auto* groupLayout = new QVBoxLayout(group);
    theRbNewCalib = new QRadioButton(tr("Create new calibration and add it to the calibration list"));
    theRbNewCalib->setObjectName(QStringLiteral("theRbNewCalib"));
    theRbNewCalib->setChecked(true);
    auto* nameLabel = new QLabel(tr("New calibration name"));
    theLeCalibName = new QLineEdit;
    theLeCalibName->setObjectName(QStringLiteral("theLeCalibName"));
    theRbModifyCalib = new QRadioButton(tr("Modify current calibration"));
    theRbModifyCalib->setObjectName(QStringLiteral("theRbModifyCalib"));
    groupLayout->addWidget(theRbNewCalib);
    groupLayout->addWidget(nameLabel);
    groupLayout->addWidget(theLeCalibName);
    groupLayout->addWidget(theRbModifyCalib);
    last->addWidget(group);
    last->addWidget(calibWizardInstruction(
        tr("If you are happy with the calibration, press 'Finish'. Otherwise go back and repeat any step(s) as "
           "necessary."),
        false));
    // Finish follows finishAllowed, which also needs valid marks and a compensable skew.
    add(
        3, [this] { return finishAllowed(); }, last);
}

void VnGuiCalibWizard::start()
{
    // The panel's lists say which devices to use now; a device chosen after the wizard was first
    // made is found too.
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    theStage = director->getXYDeviceMap().value(thePanel->theCbStages->currentText());
    theCamera = director->getPhotoDevice(thePanel->theCbCameras->currentText());
    restart();
    show();
}

// Without a view there is no viewport to watch, so both cases do nothing.
void VnGuiCalibWizard::setFilterInstalled(bool anInstalled)
{
    if (!theView)
        return;
    if (anInstalled)
        theView->viewport()->installEventFilter(this);
    else
        theView->viewport()->removeEventFilter(this);
}

// Moves one cross and shows or hides it: the two lines from aFirstLine, which is 0 for the first
// mark and 2 for the second.
void VnGuiCalibWizard::placeCross(int aFirstLine, QPoint anAt, bool aVisible)
{
    for (int i = aFirstLine; i < aFirstLine + 2; ++i) {
        theCrosses[i]->setPos(anAt);
        theCrosses[i]->setVisible(aVisible);
    }
}

void VnGuiCalibWizard::hideCrosses()
{
    for (QGraphicsLineItem* line : theCrosses)
        line->hide();
}

// Pages 1 and 2 start marking and return early, keeping the filter. Pages 0 and 3 fall through to
// the end, which hides the crosses, removes the filter and sets theMarkingState to 0, so clicks
// there are left to the view.
void VnGuiCalibWizard::slotPageSelected(const QString& aTitle)
{
    if (aTitle == calibWizardTitle(1)) {
        setFilterInstalled(true);
        theMarkingState = 1;
        // On the first marking page only the blue cross shows, at its last position if already
        // marked; the red one is moved but stays hidden.
        placeCross(0, theMarks.first, true);
        placeCross(2, theMarks.second, false);
        thePages[1]->changed();
        return;
    }
    if (aTitle == calibWizardTitle(2)) {
        setFilterInstalled(true);
        theMarkingState = 2;
        placeCross(0, theMarks.first, true);
        // On the second page both crosses show, so the user sees the first mark while placing the
        // second.
        placeCross(2, theMarks.second, true);
        thePages[2]->changed();
        return;
    }
    if (aTitle == calibWizardTitle(0)) {
        // Entering Start discards both marks and parks every line.
        theMarks = VnCalibMarks();
        for (QGraphicsLineItem* line : theCrosses)
            line->setPos(-100, -100);
        QString name;
        // The current calibration's theFrameWidth is kept as theSavedAngle, and the panel's angle
        // compensation is switched off with 0.0 so the marks are taken without it. slotFinish or
        // hideEvent hands the saved value back.
        theSavedAngle = VnSFKernelData::getInstance()->getCurrentCalibData(name).theFrameWidth;
        emit thePanel->signalDisableAngleCompensation(true, 0.0);
    } else if (aTitle == calibWizardTitle(3)) {
        // Modify is enabled again on each visit to the last page.
        theRbModifyCalib->setEnabled(true);
        // Invalid marks and an uncompensable skew each raise a warning, and either one also keeps
        // Finish disabled through finishAllowed.
        const VnCalibWizardMath::Check check = VnCalibWizardMath::checkCalibrationPoints(theMarks);
        if (check != VnCalibWizardMath::Check::Valid)
            VnPrompt::get()->message(QMessageBox::Warning, this, tr("Wrong calibration"),
                                     VnCalibWizardMath::checkText(check));
        else if (!VnCalibWizardMath::isSkewCompensable(VnCalibWizardMath::computeSkewAngle(theMarks)))
            VnPrompt::get()->message(QMessageBox::Warning, this, tr("Wrong calibration"),
                                     tr("The camera skew angle is too big to compensate.\n"
                                        "                          Align camera manually and repeat calibration "
                                        "steps."));
        // Finish is re-evaluated because the marks may have changed since the last visit.
        thePages[3]->changed();
    }
    hideCrosses();
    setFilterInstalled(false);
    theMarkingState = 0;
}

bool VnGuiCalibWizard::finishAllowed() const
{
    // Creating needs a non-empty name; modifying needs none.
    const bool choice =
        theRbModifyCalib->isChecked() || (theRbNewCalib->isChecked() && !theLeCalibName->text().isEmpty());
    // An angle the stage cannot make up for stays refused whatever the choices: it would be stored
    // and then turn every move.
    return choice && VnCalibWizardMath::checkCalibrationPoints(theMarks) == VnCalibWizardMath::Check::Valid &&
           VnCalibWizardMath::isSkewCompensable(VnCalibWizardMath::computeSkewAngle(theMarks));
}

void VnGuiCalibWizard::slotCalibPageModified()
{
    thePages[3]->changed();
}

void VnGuiCalibWizard::slotCalibrationChangedInKernel(const QString& aName, const VnCalibData&)
{
    // No current calibration (the kernel names none with an empty name): nothing to modify.
    if (aName.isEmpty()) {
        // A checked Modify is moved to New first, so the disabled button is never left as the
        // choice.
        if (theRbModifyCalib->isChecked())
            theRbNewCalib->setChecked(true);
        theRbModifyCalib->setEnabled(false);
    } else {
        // A named current calibration can be modified again.
        theRbModifyCalib->setEnabled(true);
    }
}

bool VnGuiCalibWizard::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    // Only mouse presses on the view's viewport are taken; every other event goes to QWizard's
    // filter.
    if (!theView || aWatched != theView->viewport() || anEvent->type() != QEvent::MouseButtonPress)
        return QWizard::eventFilter(aWatched, anEvent);
    // The press is mapped to scene coordinates and truncated to whole numbers. The stage position
    // is read at the same moment and stays (0, 0) without a stage.
    const QPointF scene = theView->mapToScene(static_cast<QMouseEvent*>(anEvent)->position().toPoint());
    const QPoint at(int(scene.x()), int(scene.y()));
    double x = 0, y = 0;
    if (theStage)
        theStage->getXYPosition(x, y);
    if (theMarkingState == 1) {
        theMarks.first = at;
        theMarks.firstStage = QPointF(x, y);
        placeCross(0, at, true);
        thePages[1]->changed();
    } else if (theMarkingState == 2) {
        theMarks.second = at;
        theMarks.secondStage = QPointF(x, y);
        placeCross(2, at, true);
        thePages[2]->changed();
    }
    // Every press on the viewport is consumed while the filter is installed, also outside a
    // marking state, so the view never acts on it.
    return true;
}

void VnGuiCalibWizard::slotFinish()
{
    // For a modification, name keeps whatever getCurrentCalibData leaves in it; for a new
    // calibration the edit's text replaces it.
    QString name = QStringLiteral(" ");
    const VnCalibData current = VnSFKernelData::getInstance()->getCurrentCalibData(name);
    const bool isNew = theRbNewCalib->isChecked();
    if (isNew)
        name = theLeCalibName->text();
    // Without a camera, the image width passed to the math is 0.
    const int width = theCamera ? theCamera->getImageSize().width() : 0;
    const VnCalibData calibration = VnCalibWizardMath::calibrationFromMarks(theMarks, width, current, isNew);
    // The angle compensation is given back before the undo-stack check, so it is restored even
    // when nothing can be stored. Clearing theSavedAngle stops hideEvent from giving it back a
    // second time.
    emit thePanel->signalDisableAngleCompensation(false, theSavedAngle);
    theSavedAngle = 0.0;
    if (!theUndoStack)
        return;
    if (isNew) {
        // A new calibration is created first and then made current, as two separate undo steps.
        theUndoStack->push(new CmdCreateCalibration(name, calibration));
        theUndoStack->push(new CmdCurrentCalibration(name));
    } else {
        // A modification replaces the named calibration's data in one undo step.
        theUndoStack->push(new CmdChangeCalibration(name, calibration));
    }
}

void VnGuiCalibWizard::accept()
{
    // Stored before the wizard hides, so that hiding has no saved angle left to give back.
    if (currentPage() == thePages[3])
        slotFinish();
    QWizard::accept();
}

void VnGuiCalibWizard::hideEvent(QHideEvent* anEvent)
{
    // However the wizard is hidden (Cancel, close or Finish), the crosses are parked and hidden
    // and marking stops.
    for (QGraphicsLineItem* line : theCrosses) {
        line->setPos(-100, -100);
        line->hide();
    }
    setFilterInstalled(false);
    theMarkingState = 0;
    // The saved value is handed back only when its magnitude exceeds 0.001; after slotFinish it is
    // 0 and nothing is sent.
    if (std::abs(theSavedAngle) > 0.001)
        emit thePanel->signalDisableAngleCompensation(false, theSavedAngle);
    QWizard::hideEvent(anEvent);
}
