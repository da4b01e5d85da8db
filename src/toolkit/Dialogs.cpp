/*
 * Asks the user for one line of text in a modal alert and maps the way it ended to a text, a
 * cancel marker or nothing. The call blocks until the alert closes.
 */
#include "toolkit/Dialogs.h"

#include "platform/ui/Alert.h"

#include <QLineEdit>
#include <memory>

namespace toolkit {

std::optional<QString> input(const QString &message, const QString &defaultValue, const QString &informative)
{
    ui::Alert alert;
    alert.setObjectName(QStringLiteral("inputAlert"));
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    // The order of adding matters: the first button ends the alert with kAlertFirstButtonReturn,
    // which the switch reads as acceptance.
    alert.addButtonWithTitle(QStringLiteral("Rename"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    // The alert hands its accessory view back when it ends; this function keeps it.
    auto field = std::make_unique<QLineEdit>(defaultValue);
    field->setObjectName(QStringLiteral("inputField"));
    field->setAccessibleName(message);
    field->setFixedSize(200, 24);
    alert.setAccessoryView(field.get());
    field->selectAll();
    field->setFocus();

    switch (alert.runModal()) {
    case ui::kAlertFirstButtonReturn:
        return field->text();
    case ui::kAlertSecondButtonReturn:
        return kInputCancelled;
    default:
        return std::nullopt;
    }
}

void temp1Clicked(QObject *) {}

} // namespace toolkit
