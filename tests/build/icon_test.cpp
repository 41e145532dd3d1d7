// The icon installed beside the program is the program's own MAINICON.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "content/content.h"

namespace {

TEST(InstalledIcon, IsTheProgramsIcon) {
    // Both images are brought to one format so that pixels compare as like with like. A file that
    // fails to load stays a null image through the conversion and is caught below.
    const QImage installed = QImage(QStringLiteral(ORVID_ICON)).convertToFormat(QImage::Format_ARGB32);
    const QImage own = content::MainIcon().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(installed.isNull());
    ASSERT_EQ(installed.size(), own.size());
    int differences = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (installed.pixel(x, y) != own.pixel(x, y)) ++differences;
    EXPECT_EQ(differences, 0) << "regenerate it: convert content/mainicon.ico " << ORVID_ICON;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication, which reads it on construction; the test then needs no display.
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
