#include "SfGuiCalibrator.h"

#include <QDoubleValidator>
#include <QLocale>

namespace {

// The toolkit lets a number above the top through as "intermediate" while it has no more digits
// than the top; no further typing can bring such a number back into range, so it is refused.
class SfLengthValidator : public QDoubleValidator
{
public:
    explicit SfLengthValidator(QObject* aParent)
        : QDoubleValidator(0.0, SfGuiCalibrator::kMaxLength, SfGuiCalibrator::kLengthDecimals, aParent)
    {
        setNotation(QDoubleValidator::StandardNotation);
        // The tool reads the length with a point, so the field takes nothing else.
        QLocale point = QLocale::c();
        point.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
        setLocale(point);
    }

    State validate(QString& anInput, int& aPos) const override
    {
        const State state = QDoubleValidator::validate(anInput, aPos);
        if (state != Intermediate)
            return state;
        bool number = false;
        const double value = locale().toDouble(anInput, &number);
        return number && value > top() ? Invalid : state;
    }
};

} // namespace

SfGuiCalibrator::SfGuiCalibrator(QWidget* aParent, const char* aName, bool aModal, Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setModal(aModal);
    setupUi(this);
    theLeLength->setValidator(new SfLengthValidator(theLeLength));
}

SfGuiCalibrator::~SfGuiCalibrator() = default;
