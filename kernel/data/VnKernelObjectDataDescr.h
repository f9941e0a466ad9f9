#pragma once

#include "ParamDescr.h"
#include "VnKernelObjectData.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>
#include <QVariant>

class QProgressDialog;

// The parameters of one object or filter type: index, lower-case name, value type and
// interpolation kind of each. Names are matched without regard to case. Also writes objects of
// its type to XML and reads them back.
class VnKernelObjectDataDescr
{
public:
    VnKernelObjectDataDescr(int aType, int aParamCount);
    VnKernelObjectDataDescr(const VnKernelObjectDataDescr& anOther) = default;
    ~VnKernelObjectDataDescr() = default;

    int getType() const { return theType; }
    int getParamCount() const { return theParamCount; }

    bool addParamDescr(uint anIndex, const QString& aName, QMetaType::Type aType, ParamDescr::KeyframeType aKind);
    const QString& getParamName(int anIndex) const;
    bool getParamDescr(const QString& aName, ParamDescr& aDescr) const;
    const QVector<ParamDescr::KeyframeType> getKeyframeTypes() const;
    VnParamKeyframeVector createKeyframeVector() const;

    const QList<VnParamKeyframe>& getAnimation(const VnKernelObjectData* anObject, const QString& aName) const;
    const QVariant& getValue(const VnParamKeyframeVector& aValues, const QString& aName) const;
    bool setValue(VnParamKeyframeVector& aValues, const QString& aName, const QVariant& aValue) const;
    bool setKeyframe(VnParamKeyframeVector& aValues, const QString& aName, qint64 aFrame, const QVariant& aValue) const;

    // Writes anIndex, the animated flag and every declared parameter of anObject into anElement.
    void createXMLFromObjectData(int anIndex, VnKernelObjectData* anObject, QDomDocument& aDocument,
                                 QDomElement& anElement, QProgressDialog* aProgress) const;
    // A new object of this type from anElement (never null; the caller owns it).
    VnKernelObjectData* createObjectDataFromXML(const QDomElement& anElement, int& anIndex,
                                                QProgressDialog* aProgress) const;

    // The declared parameters by lower-case name, in name order.
    const QMap<QString, ParamDescr>& getParams() const { return theParams; }

private:
    bool isComplete() const { return theParams.size() == theParamCount; }

    int theType;
    int theParamCount;
    const QVariant theInvalidValue;
    const QString theEmptyName;
    const QList<VnParamKeyframe> theEmptyList;
    QMap<QString, ParamDescr> theParams;
};
