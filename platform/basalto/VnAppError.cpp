/*
 * Implements the error record as a deep-copying value: copying a record copies its whole chain of
 * causes, each owned by a unique_ptr. setError() fills a record and hands its full text to the log
 * callback when the category reaches theLogLimit; reset() returns it to CatNone, which isError()
 * tests, and errMsg() builds text by recursing down the causes.
 */
#include "VnAppError.h"

#include <utility>

// No callback at start, so logError() does nothing until one is installed.
void (*VnAppError::theLogCB)(const QString&) = nullptr;
// CatClip is the lowest real category, so by default setError() logs every category.
VnAppError::ErrorCategory VnAppError::theLogLimit = VnAppError::CatClip;

VnAppError::VnAppError() = default;

VnAppError::VnAppError(ErrorCategory aCategory, int aCode, int aSubCode, const VnAppError* aCause,
                       const QString& anOperation, const QString& aPlace, const QString& aMessage)
{
    setError(aCategory, aCode, aSubCode, aCause, anOperation, aPlace, aMessage);
}

VnAppError::VnAppError(const VnAppError& anOther)
    : theCategory(anOther.theCategory),
      theCode(anOther.theCode),
      theSubCode(anOther.theSubCode),
      theCause(anOther.theCause ? std::make_unique<VnAppError>(*anOther.theCause) : nullptr),
      theOperation(anOther.theOperation),
      thePlace(anOther.thePlace),
      theMessage(anOther.theMessage)
{
}

VnAppError& VnAppError::operator=(const VnAppError& anOther)
{
    if (this != &anOther) {
        theCategory = anOther.theCategory;
        theCode = anOther.theCode;
        theSubCode = anOther.theSubCode;
        theCause = anOther.theCause ? std::make_unique<VnAppError>(*anOther.theCause) : nullptr;
        theOperation = anOther.theOperation;
        thePlace = anOther.thePlace;
        theMessage = anOther.theMessage;
    }
    return *this;
}

VnAppError::~VnAppError() = default;

void VnAppError::setError(ErrorCategory aCategory, int aCode, int aSubCode, const VnAppError* aCause,
                          const QString& anOperation, const QString& aPlace, const QString& aMessage)
{
    // A record may name itself or its own cause as cause: the copy is taken before any field
    // changes, so the cause is the record as it was.
    std::unique_ptr<VnAppError> cause = aCause ? std::make_unique<VnAppError>(*aCause) : nullptr;
    theCategory = aCategory;
    theCode = aCode;
    theSubCode = aSubCode;
    theCause = std::move(cause);
    theOperation = anOperation;
    thePlace = aPlace;
    theMessage = aMessage;
    // Only setError() logs; the copy operations, setCause() and setCode() never do.
    logIfDue();
}

void VnAppError::reset()
{
    theCategory = CatNone;
    theCode = 0;
    theSubCode = 0;
    theCause.reset();
    theOperation.clear();
    thePlace.clear();
    theMessage.clear();
}

bool VnAppError::isError() const
{
    return theCategory != CatNone;
}

QString VnAppError::errMsg(bool aWithWhere, bool aWithCause) const
{
    if (!isError())
        return QString();
    QString text = theMessage;
    if (aWithWhere) {
        // Example: place Reader, operation open, code 3 and subcode 7 give " [Reader::open, code
        // 3/7]".
        text += QStringLiteral(" [%1::%2, code %3/%4]")
                    .arg(thePlace, theOperation)
                    .arg(theCode)
                    .arg(theSubCode);
    }
    // A cause in CatNone adds nothing; the recursion passes aWithCause on, so the whole chain
    // follows.
    if (aWithCause && theCause && theCause->isError())
        text += QStringLiteral("; caused by: ") + theCause->errMsg(aWithWhere, true);
    return text;
}

QString VnAppError::getWhere() const
{
    return thePlace;
}

void VnAppError::setCause(const VnAppError* aCause)
{
    // A record cannot become its own cause; the call keeps the present cause.
    if (aCause == this)
        return;
    theCause = aCause ? std::make_unique<VnAppError>(*aCause) : nullptr;
}

void VnAppError::setCode(int aSubCode, const QString& aMessage)
{
    // Category and code stay as they were, and nothing is logged.
    theSubCode = aSubCode;
    theMessage = aMessage;
}

void VnAppError::logError(const QString& aText)
{
    if (theLogCB)
        theLogCB(aText);
}

void VnAppError::logIfDue() const
{
    // CatNone is never logged, even with theLogLimit at CatNone; a limit of CatGeneral logs only
    // CatGeneral and CatKeyframe.
    if (theCategory != CatNone && theCategory >= theLogLimit)
        logError(errMsg(true, true));
}
