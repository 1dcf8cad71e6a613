// The page's alert, confirm and prompt as the program's own dialogs: the program's name as their
// title, modal over the window they belong to, the page's text shown as plain text, and never the
// page's address.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace orvik {

void show_page_alert(QWidget* window, const QString& text);
bool ask_page_confirm(QWidget* window, const QString& text);
// The text entered, or nothing when the dialog was cancelled or closed.
std::optional<QString> ask_page_prompt(QWidget* window, const QString& text, const QString& value);

}  // namespace orvik
