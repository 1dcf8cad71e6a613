/*
 * Builds the boxes behind a page's alert, confirm and prompt. The first two share one message box
 * routine; the prompt assembles its own dialog from a label, a line edit and buttons. Each call
 * runs a nested event loop and returns once the dialog is closed, so other events are handled
 * meanwhile.
 */
#include "page_dialogs.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace orvik {
namespace {

// A page's text is never markup: a "<b>" or an "<img src=…>" in it is shown as written.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

int run_message(QWidget* window, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, buttons,
                    window);
    // By default QMessageBox guesses the format and would render text that looks like HTML.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    return box.exec();
}

}  // namespace

void show_page_alert(QWidget* window, const QString& text) {
    run_message(window, text, QMessageBox::Ok);
}

bool ask_page_confirm(QWidget* window, const QString& text) {
    // Escape and closing the box count as Cancel, so only a press of Ok gives true.
    return run_message(window, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<QString> ask_page_prompt(QWidget* window, const QString& text, const QString& value) {
    QDialog dialog(window);
    dialog.setWindowTitle(QGuiApplication::applicationDisplayName());
    dialog.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(plain_label(text, &dialog));
    auto* field = new QLineEdit(value, &dialog);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    // An accepted but empty field gives an empty string, which callers must keep apart from
    // nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

}  // namespace orvik
