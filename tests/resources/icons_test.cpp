// The icons of the desktop program: every drawing renders at toolbar sizes (which needs
// Qt's SVG icon engine), the background squares show their colour, and a theme icon of
// the same meaning wins over the drawing when the theme has one.
#include "icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// QIcon draws only with a GUI application; the offscreen platform needs no display.
class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "resources_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const kGui = ::testing::AddGlobalTestEnvironment(new GuiApplication);

const QStringList kIconNames = {
    "new",     "new-random",   "generate-random", "open",
    "save-as", "save",         "copy",            "undo",
    "print",   "bg-black",     "bg-dark-gray",    "bg-gray",
    "bg-white", "function-settings", "batch",     "help",
    "whats-this", "load-picture", "tesu", "variations",
};

int OpaquePixels(const QImage& image)
{
    int nCount = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ++nCount;
    return nCount;
}

// Points Qt at a theme of its own for one test and restores the former theme afterwards.
class ScopedIconTheme {
public:
    ScopedIconTheme(const QString& strSearchPath, const QString& strTheme)
        : m_searchPaths(QIcon::themeSearchPaths()), m_theme(QIcon::themeName())
    {
        QIcon::setThemeSearchPaths({strSearchPath});
        QIcon::setThemeName(strTheme);
    }
    ~ScopedIconTheme()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_theme);
    }

private:
    QStringList m_searchPaths;
    QString m_theme;
};

// A theme named "tesu-test" with one icon, document-new, as a 16 pixel red square.
bool MakeThemeWithDocumentNew(const QString& strRoot)
{
    QDir root(strRoot);
    if (!root.mkpath("tesu-test/16x16/actions"))
        return false;
    QFile index(root.filePath("tesu-test/index.theme"));
    if (!index.open(QIODevice::WriteOnly))
        return false;
    index.write("[Icon Theme]\nName=tesu-test\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    return red.save(root.filePath("tesu-test/16x16/actions/document-new.png"));
}

}  // namespace

TEST(Icons, ResourceHoldsExactlyTheListedDrawings)
{
    (void)TesuIcon("new", nullptr);  // registers the resources
    QStringList files = QDir(":/icons").entryList(QDir::Files, QDir::Name);
    QStringList expected;
    for (const QString& strName : kIconNames)
        expected << strName + ".svg";
    expected.sort();
    EXPECT_EQ(files, expected);
}

TEST(Icons, EveryDrawingRendersAtToolbarSizes)
{
    for (const QString& strName : kIconNames) {
        const QIcon icon = TesuIcon(strName, nullptr);
        ASSERT_FALSE(icon.isNull()) << strName.toStdString();
        for (int nSize : {16, 24, 48}) {
            const QImage image = icon.pixmap(QSize(nSize, nSize)).toImage();
            ASSERT_EQ(image.size(), QSize(nSize, nSize))
                << strName.toStdString() << " at " << nSize
                << " (is Qt's SVG icon engine, Debian package libqt6svg6, installed?)";
            // Every drawing covers a good part of its square; an empty or clipped one does not.
            EXPECT_GT(OpaquePixels(image), nSize * nSize / 5) << strName.toStdString() << " at " << nSize;
        }
    }
}

TEST(Icons, BackgroundSquaresShowTheirColour)
{
    const struct {
        const char* name;
        QRgb rgb;
    } cases[] = {
        {"bg-black", qRgb(0, 0, 0)},
        {"bg-dark-gray", qRgb(0x40, 0x40, 0x40)},
        {"bg-gray", qRgb(0xc0, 0xc0, 0xc0)},
        {"bg-white", qRgb(0xff, 0xff, 0xff)},
    };
    for (const auto& c : cases) {
        const QImage image = TesuIcon(c.name, nullptr).pixmap(QSize(16, 16)).toImage();
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.pixel(8, 8), c.rgb | 0xff000000u) << c.name;
    }
}

TEST(Icons, ThemeIconWinsWhenTheThemeHasIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(MakeThemeWithDocumentNew(dir.path()));
    ScopedIconTheme theme(dir.path(), "tesu-test");

    const QIcon icon = TesuIcon("new", "document-new");
    EXPECT_EQ(icon.name(), QString("document-new"));
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixel(8, 8), qRgb(255, 0, 0) | 0xff000000u);
}

TEST(Icons, DrawingServesWhenTheThemeLacksTheIcon)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(MakeThemeWithDocumentNew(dir.path()));
    ScopedIconTheme theme(dir.path(), "tesu-test");

    for (const char* themeName : {static_cast<const char*>(nullptr), "", "document-open"}) {
        const QIcon icon = TesuIcon("open", themeName);
        EXPECT_TRUE(icon.name().isEmpty()) << (themeName ? themeName : "(null)");
        EXPECT_GT(OpaquePixels(icon.pixmap(QSize(16, 16)).toImage()), 16 * 16 / 5);
    }
}
