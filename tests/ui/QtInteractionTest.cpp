/*
 * Checks that MessageBoxText drops the leading line break and trailing tabs from message texts,
 * and turns a tab followed by CR-LF inside a text into one newline.
 */
#include "ui/common/QtInteraction.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

TEST(QtInteractionTest, MessageTextsLoseTheirBoxPadding) {
    // A two-line message: the leading "\r\n" and the final tab go, and the inner "\t\r\n" becomes
    // a single "\n".
    EXPECT_EQ(MessageBoxText("\r\nThe temporary folder is not found.\t\r\nApplication will "
                             "terminate.\t")
                  .toStdString(),
              "The temporary folder is not found.\nApplication will terminate.");
    // With one line, only the surrounding padding is removed.
    EXPECT_EQ(MessageBoxText("\r\nFile I/O error.\t").toStdString(), "File I/O error.");
}

} // namespace
} // namespace kr
