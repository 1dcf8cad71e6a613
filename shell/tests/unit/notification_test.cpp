#include <gtest/gtest.h>

#include "notification.hpp"

namespace orvik {
namespace {

TEST(Notification, TextsAreCutAndBodiesEscapedWhereMarkupIsRendered) {
    struct Case {
        QString title, body;
        bool markup;
        QString title_out, body_out;
    };
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    const std::vector<Case> cases = {
        {"<b>Acme</b>", "<i>hi</i> & bye", true, "<b>Acme</b>", "&lt;i&gt;hi&lt;/i&gt; &amp; bye"},
        // A service without body markup shows the text as it is.
        {"Acme", "<i>hi</i> & bye", false, "Acme", "<i>hi</i> & bye"},
        {"Line\none\tend", "two\nlines", true, "Line one end", "two\nlines"},
        {QString(100, 'T'), QString(400, 'B'), true, QString(100, 'T'), QString(400, 'B')},
        {QString(101, 'T'), QString(401, 'B'), true, QString(99, 'T') + QChar(0x2026),
         QString(399, 'B') + QChar(0x2026)},
        // The cut comes before escaping and never splits a character.
        {"t", QString(398, 'b') + face + "<", true, "t", QString(398, 'b') + QChar(0x2026)},
        {"t", QString(401, '<'), true, "t", QString("&lt;").repeated(399) + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        const NotificationText out = notification_text(c.title, c.body, c.markup);
        EXPECT_EQ(out.title, c.title_out) << c.title.toStdString();
        EXPECT_EQ(out.body, c.body_out) << c.body.left(40).toStdString();
    }
}

}  // namespace
}  // namespace orvik
