#include <gtest/gtest.h>

#include "single_instance.hpp"

namespace orvik {
namespace {

TEST(SingleInstance, MessagesRoundTripAndDamagedOnesAreRefused) {
    const SecondStart start{{"/usr/bin/orvik-phone", "--x", "tel:+1 555 0100", "ü"}, "/home/u"};
    const auto back = decode_second_start(encode_second_start(start));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->args, start.args);
    EXPECT_EQ(back->cwd, start.cwd);

    const auto frame = [](const QByteArray& body) {
        return QByteArray::number(body.size()) + '\n' + body;
    };
    const QByteArray good = encode_second_start(start);
    const std::vector<QByteArray> damaged = {
        QByteArray(),
        good.left(good.size() - 1),                // not all there yet
        good + "x",                                // more than announced
        frame("[1,2]"),                            // not an object
        frame(R"({"args":[1],"cwd":"/home/u"})"),  // args not strings
        frame(R"({"args":[]})"),                   // no working directory
        "99999999999\n{}",                         // absurd size
        "-1\n",
        "abc\n{}",
    };
    for (const auto& m : damaged) EXPECT_FALSE(decode_second_start(m)) << m.toStdString();
}

}  // namespace
}  // namespace orvik
