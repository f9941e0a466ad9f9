#include "SfDossielSettings.h"

const QString TEMPLATE_EXTENSION = QStringLiteral("sctpl");
const QString REPORT_EXTENSION = QStringLiteral("htm");

// The plug-in's name and the version of its values: a later version starts a group of its own.
const QString SfDossielSettings::SETTINGS_GROUP =
    QStringLiteral("/Dossiel ") + QString::number(2) + QStringLiteral(".") + QString::number(0);
const QString SfDossielSettings::EXTERNAL_EDITOR = QStringLiteral("/ExternalEditor");
QString SfDossielSettings::theExternalEditor;

// The editor's and the selector's pictures travel in this library's resource table, which registers
// itself while the library is loaded and unregisters when it goes; the reference keeps the table in
// every program and plug-in that uses the settings (a static library drops unreferenced objects).
int qInitResources_Dossiel();
[[gnu::used]] static int (*const dossielSettingsImageTable)() = &qInitResources_Dossiel;

SfDossielSettings* getDossielSettings()
{
    static SfDossielSettings* theInstance = new SfDossielSettings();
    return theInstance;
}

SfDossielSettings::SfDossielSettings()
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrel Software"),
                QStringLiteral("Tavrel"))
{
}

void SfDossielSettings::readSettings()
{
    beginGroup(SETTINGS_GROUP);
    const QVariant value = this->value(EXTERNAL_EDITOR);
    theExternalEditor = value.isValid() ? value.toString() : QString();
    endGroup();
}

void SfDossielSettings::writeSettings()
{
    beginGroup(SETTINGS_GROUP);
    setValue(EXTERNAL_EDITOR, theExternalEditor);
    endGroup();
    sync();
}
