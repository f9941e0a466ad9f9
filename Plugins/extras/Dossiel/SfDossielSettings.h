#pragma once

#include <QSettings>
#include <QString>

// File extensions of report templates and reports, without the dot.
extern const QString TEMPLATE_EXTENSION;
extern const QString REPORT_EXTENSION;

// The report plug-in's own values in the application's settings store (the store of VnAppSettings:
// same organisation and application), under a group of their own. It keeps one value: the path of
// the external HTML editor the user chose.
class SfDossielSettings : public QSettings
{
public:
    // Moves theExternalEditor from and to the store, inside SETTINGS_GROUP.
    void readSettings();
    void writeSettings();

    static const QString SETTINGS_GROUP;
    static const QString EXTERNAL_EDITOR;
    // Null until read when the store holds no editor.
    static QString theExternalEditor;

private:
    friend SfDossielSettings* getDossielSettings();
    SfDossielSettings();
};

// The one instance, created on the first call and kept to the end of the process.
SfDossielSettings* getDossielSettings();
