// The view in .ui files: loaded at run time through QUiLoader with the Designer plugin, and
// compiled by uic into this program. Both give a view with the properties the file sets.

#include "ui_TextViewForm.h"
#include "support/TestPaths.h"

#include <morvex/TextView.h>

#include <QFile>
#include <QUiLoader>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

void expectFileProperties(const morvex::TextView& view)
{
    EXPECT_EQ(view.text(), QStringLiteral("Made in Designer"));
    EXPECT_EQ(view.font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(view.font().pointSizeF(), 12.0);
    EXPECT_TRUE(view.font().italic());
    EXPECT_DOUBLE_EQ(view.extrusion(), 0.75);
    EXPECT_EQ(view.foregroundColor(), QColor(200, 40, 10));
    EXPECT_EQ(view.sideColor(), QColor(20, 30, 40));
    EXPECT_FALSE(view.lighting());
    EXPECT_EQ(view.quality(), 8);
    EXPECT_DOUBLE_EQ(view.bevelSize(), 0.02);
    EXPECT_EQ(view.alignment(), Qt::AlignRight);
    // What the file does not set keeps the view's default.
    EXPECT_DOUBLE_EQ(view.specular(), 0.5);
}

TEST(DesignerPlugin, QUiLoaderMakesTheViewWithTheFilesProperties)
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(morvex::test::designerPluginDir());
    EXPECT_TRUE(loader.availableWidgets().contains(QStringLiteral("morvex::TextView")))
        << loader.availableWidgets().join(QLatin1Char(' ')).toStdString();
    QFile file(morvex::test::sourcePath(QStringLiteral("tests/designer/TextViewForm.ui")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<QWidget> form(loader.load(&file));
    ASSERT_TRUE(form) << loader.errorString().toStdString();
    const auto* view = form->findChild<morvex::TextView*>(QStringLiteral("textView"));
    ASSERT_TRUE(view) << "no morvex::TextView in the loaded form";
    expectFileProperties(*view);
}

TEST(DesignerPlugin, UicCodeMakesTheSameView)
{
    QWidget form;
    Ui::TextViewForm ui;
    ui.setupUi(&form);
    ASSERT_TRUE(ui.textView);
    expectFileProperties(*ui.textView);
}

} // namespace
