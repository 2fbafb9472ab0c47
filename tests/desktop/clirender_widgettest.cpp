// The picture a view shows is, pixel for pixel, the picture that tesu-cli renders from the
// saved expression at the same size and with the same antialias setting.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTest>

namespace {

// Renders a saved expression with tesu-cli; the picture, or a null image after printing why.
QImage RenderWithCli(const QString& expression, const QString& output, int width, int height, bool antialias)
{
    QStringList arguments{QStringLiteral("render"), expression, QStringLiteral("-o"), output,
                          QStringLiteral("--size"), QStringLiteral("%1x%2").arg(width).arg(height),
                          QStringLiteral("-q")};
    if (antialias)
        arguments.append(QStringLiteral("--antialias"));
    QProcess cli;
    cli.start(QStringLiteral(TESU_CLI_PATH), arguments);
    if (!cli.waitForFinished(120000) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        qWarning("tesu-cli failed: %s", cli.readAllStandardError().constData());
        return {};
    }
    return QImage(output);
}

} // namespace

class CliRenderTest : public QObject {
    Q_OBJECT
private slots:
    void viewShowsWhatTheCommandLineRenders_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("antialiasSetting");
        QTest::addColumn<bool>("antialias");
        QTest::addColumn<QString>("imageType");
        // New documents take the antialias setting; opened ones calculate with one sample.
        QTest::newRow("new, one sample") << "new" << 0 << false << "png";
        QTest::newRow("new, four samples") << "new" << 1 << true << "bmp";
        QTest::newRow("edited random, one sample") << "random" << 0 << false << "png";
        QTest::newRow("edited random, four samples") << "random" << 1 << true << "png";
        QTest::newRow("opened, one sample") << "open" << 0 << false << "bmp";
        QTest::newRow("opened under the four-sample setting") << "open" << 1 << false << "png";
        QTest::newRow("input picture, four samples") << "picture" << 1 << true << "png";
    }

    void viewShowsWhatTheCommandLineRenders()
    {
        QFETCH(QString, source);
        QFETCH(int, antialiasSetting);
        QFETCH(bool, antialias);
        QFETCH(QString, imageType);
        constexpr int kWidth = 211;
        constexpr int kHeight = 137;
        Desktop desktop([&](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", kWidth);
            store.WriteInt("Display", "DisplayY", kHeight);
            store.WriteInt("Display", "AntiAlias", antialiasSetting);
        });
        MainWindow& main = desktop.Window();
        Document* doc = desktop.ActiveDocument();
        if (source == QLatin1String("random")) {
            // A random tree as an edit leaves it: an "id" node inserted above the root and
            // renamed "neg". Every other node keeps its parameters exactly, and the file keeps
            // the six decimals of a random tree.
            main.Trigger(command::kNewRandom);
            doc = desktop.ActiveDocument();
            ExpressionTreeView* tree = main.WindowOf(*doc)->TreeView();
            const QString before = QString::fromStdString(ExpressionText(doc->Tree()));
            tree->setCurrentIndex(ItemAt(*tree, QString()));
            tree->TreeMenu()->findChild<QAction*>(QLatin1String(command::kInsertNode))->trigger();
            QVERIFY(tree->IsEditingLabel());
            QTest::keyClick(tree->LabelEditor(), Qt::Key_Escape);
            QVERIFY(EditLabel(*tree, ItemAt(*tree, QString()), QStringLiteral("neg")));
            QCOMPARE(QString::fromStdString(ExpressionText(doc->Tree())), "neg[" + before + "]");
        } else if (source == QLatin1String("open")) {
            doc = main.OpenDocumentFile(desktop.WriteFile(QStringLiteral("kinds.tesu"), kAllKinds));
            QVERIFY(doc);
        } else if (source == QLatin1String("picture")) {
            QImage input(37, 23, QImage::Format_RGB32);
            for (int y = 0; y < input.height(); ++y)
                for (int x = 0; x < input.width(); ++x)
                    input.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) & 255));
            QVERIFY(input.save(desktop.Path(QStringLiteral("input.png"))));
            desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("input.png")));
            main.Trigger(command::kLoadPicture);
            // The new document's first argument renamed "sin" over a "PIC", its last "PIC".
            ExpressionTreeView* tree = main.WindowOf(*doc)->TreeView();
            QVERIFY(EditLabel(*tree, ItemAt(*tree, QStringLiteral("0")), QStringLiteral("sin")));
            QVERIFY(EditLabel(*tree, ItemAt(*tree, QStringLiteral("0.0")), QStringLiteral("PIC")));
            QVERIFY(EditLabel(*tree, ItemAt(*tree, QStringLiteral("2")), QStringLiteral("PIC")));
            QVERIFY(doc->Tree().m_usesPicture);
            QCOMPARE(LabelsInPreOrder(*tree), (QStringList{"rgb", "sin", "PIC", "Y", "PIC"}));
        }
        QCOMPARE(doc->Antialias(), antialias);
        QVERIFY(desktop.WaitForViews());

        const QString saved = desktop.Path(QStringLiteral("saved.tesu"));
        desktop.ui.fileAnswers.push_back(saved);
        QVERIFY(main.SaveDocument(*doc, true));
        const QImage rendered = RenderWithCli(saved, desktop.Path(QStringLiteral("cli.") + imageType), kWidth,
                                              kHeight, antialias);
        QVERIFY(!rendered.isNull());
        const PictureView* view = main.WindowOf(*doc)->GetPictureView();
        const QString difference = CompareWithRaster(view->DisplayRaster(), rendered);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(desktop.ui.messages.empty());
    }

    // A new random expression is shown as its file will hold it: saved and rendered again it
    // gives the same picture. Generated parameters have more decimals than a file keeps, so
    // most random trees would differ if the picture came from the generated tree itself.
    void newRandomPicturesAreWhatTheirFilesRender()
    {
        constexpr int kWidth = 97;
        constexpr int kHeight = 61;
        Desktop desktop([&](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", kWidth);
            store.WriteInt("Display", "DisplayY", kHeight);
        });
        MainWindow& main = desktop.Window();
        for (int attempt = 0; attempt < 6; ++attempt) {
            // New Random, and Generate Random in the same window.
            main.Trigger(attempt % 2 == 0 ? command::kNewRandom : command::kGenerateRandom);
            Document* doc = desktop.ActiveDocument();
            QVERIFY(desktop.WaitForViews());
            const QString saved = desktop.Path(QStringLiteral("random%1.tesu").arg(attempt));
            desktop.ui.fileAnswers.push_back(saved);
            QVERIFY(main.SaveDocument(*doc, true));
            const QImage rendered = RenderWithCli(saved, desktop.Path(QStringLiteral("random%1.png").arg(attempt)),
                                                  kWidth, kHeight, doc->Antialias());
            QVERIFY(!rendered.isNull());
            const QString difference = CompareWithRaster(main.WindowOf(*doc)->GetPictureView()->DisplayRaster(), rendered);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(difference)));
        }
        QVERIFY(desktop.ui.messages.empty());
    }
};

QTEST_MAIN(CliRenderTest)
#include "clirender_widgettest.moc"
