#pragma once

#include <QString>

#include <memory>

// The error record through which operations report failures to their callers. Records are
// values; a cause is copied with the record that holds it.
class VnAppError
{
public:
    enum ErrorCategory
    {
        CatNone = 0,
        CatClip = 1,        // video clip errors
        CatClipWarning = 2, // video clip errors of lesser weight
        CatGeneral = 3,     // ordinary failures of every deliverable
        CatKeyframe = 4     // access to a null key frame
    };

    VnAppError();
    VnAppError(ErrorCategory aCategory, int aCode, int aSubCode, const VnAppError* aCause,
               const QString& anOperation, const QString& aPlace, const QString& aMessage);
    VnAppError(const VnAppError& anOther);
    VnAppError& operator=(const VnAppError& anOther);
    ~VnAppError();

    void setError(ErrorCategory aCategory, int aCode, int aSubCode, const VnAppError* aCause,
                  const QString& anOperation, const QString& aPlace, const QString& aMessage);
    void reset();
    bool isError() const;

    // The record as text: aWithWhere adds the operation and place, aWithCause appends the
    // chain of causes.
    QString errMsg(bool aWithWhere, bool aWithCause) const;

    QString getWhere() const;
    QString getOperation() const { return theOperation; }
    QString getMessage() const { return theMessage; }
    ErrorCategory getCategory() const { return theCategory; }
    int getCode() const { return theCode; }
    int getSubCode() const { return theSubCode; }
    const VnAppError* getCause() const { return theCause.get(); }

    void setCause(const VnAppError* aCause);
    void setCode(int aSubCode, const QString& aMessage);

    // Hands aText to the log callback; does nothing while none is installed.
    static void logError(const QString& aText);

    static void (*theLogCB)(const QString&);
    static ErrorCategory theLogLimit;

private:
    void logIfDue() const;

    ErrorCategory theCategory = CatNone;
    int theCode = 0;
    int theSubCode = 0;
    std::unique_ptr<VnAppError> theCause;
    QString theOperation;
    QString thePlace;
    QString theMessage;
};
