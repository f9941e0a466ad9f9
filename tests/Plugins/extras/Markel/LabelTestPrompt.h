#pragma once

// Answers the label tool's questions in tests: the font dialog from a list of answers (an empty
// optional is a cancel), and "Label Properties" through a script that fills and closes it.

#include "VnPrompt.h"

#include <QDialog>
#include <QFont>
#include <QList>

#include <functional>
#include <optional>

class LabelTestPrompt : public VnPrompt
{
public:
    LabelTestPrompt() { VnPrompt::set(this); }
    ~LabelTestPrompt() override { VnPrompt::set(nullptr); }

    QFont font(bool* anOk, const QFont& anInitial, QWidget*, const QString&) override
    {
        theFontsAsked << anInitial;
        const std::optional<QFont> answer = theFontAnswers.isEmpty() ? std::nullopt : theFontAnswers.takeFirst();
        if (anOk)
            *anOk = answer.has_value();
        return answer.value_or(anInitial);
    }
    int dialog(QDialog* aDialog) override
    {
        ++theDialogsRun;
        return theDialogScript ? theDialogScript(aDialog) : int(QDialog::Rejected);
    }

    QList<std::optional<QFont>> theFontAnswers;
    QList<QFont> theFontsAsked;
    std::function<int(QDialog*)> theDialogScript;
    int theDialogsRun = 0;
};
