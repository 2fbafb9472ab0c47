// Pictures that carry their expression in the program: Save Bitmap writes it, Open and a drop
// with Ctrl held open it as a new document.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "inputpicture.h"
#include "mainwindow.h"

#include <QTest>
#include <QUndoStack>

namespace {

// Passed to the Desktop constructor to fill the settings before the window is used, so pictures
// come out 40 wide and 30 high. The BMP test checks exactly that size, so changing these numbers
// means changing it too.
void SmallPictures(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 40);
    store.WriteInt("Display", "DisplayY", 30);
}

} // namespace

// Each test builds its own Desktop, with its own files, settings and recorded messages, so no test
// depends on another having run. File dialogs are answered from desktop.ui.fileAnswers, and an
// empty desktop.ui.messages shows that a command raised no complaint.
class PictureExpressionTest : public QObject {
    Q_OBJECT

private slots:
    // Each row only changes the file name; its extension is what selects the picture type. JPEG is
    // lossy, so that row shows the expression survives even where pixels need not.
    void savedBitmapOpensAsItsExpression_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << QStringLiteral("saved.png");
        QTest::newRow("JPEG") << QStringLiteral("saved.jpg");
        QTest::newRow("TIFF") << QStringLiteral("saved.tif");
    }

    void savedBitmapOpensAsItsExpression()
    {
        QFETCH(QString, name);
        Desktop desktop(SmallPictures);
        MainWindow& window = desktop.Window();
        desktop.WritePicture(QStringLiteral("photo.png"), QSize(12, 9), QColor(200, 40, 90));
        // The doubled backslash is C++ escaping: the file holds PIC[\photo.png], which refers to
        // the picture written just above.
        const QString tesu =
            desktop.WriteFile(QStringLiteral("a.tesu"), "plus[PIC[\\photo.png],times[SPIRC[0.25,-0.5,0.125],Y[]]]");
        QVERIFY(window.OpenDocumentFile(tesu));
        Document* original = desktop.ActiveDocument();
        QVERIFY(desktop.WaitForViews());

        const QString picture = desktop.Path(name);
        // The answer has to be queued before the command is triggered, because the command asks
        // for the file name while it runs.
        desktop.ui.fileAnswers.push_back(picture);
        window.Trigger(command::kSaveBitmap);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(QFile::exists(picture));

        const std::size_t before = window.Documents().size();
        desktop.ui.fileAnswers.push_back(picture);
        window.Trigger(command::kOpen);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.ui.fileQuestions.back().filters.contains(QStringLiteral("Tesu pictures (*.png *.jpg *.jpeg *.tif *.tiff)")));
        QCOMPARE(window.Documents().size(), before + 1);
        Document* opened = desktop.ActiveDocument();
        // Without this check the text comparison below could pass by comparing the original
        // document with itself.
        QVERIFY(opened != original);
        QCOMPARE(opened->PictureText(), original->PictureText());
        // The leading backslash of the .tesu file is gone from the document's text: \photo.png has
        // become photo.png.
        QVERIFY(QString::fromStdString(opened->PictureText()).contains(QStringLiteral("PIC[photo.png]")));
        // A new document: saving it asks for a name instead of writing over the picture.
        QVERIFY(opened->FilePath().isEmpty());
        // Nothing was edited, yet the undo stack is not clean, so the opened expression counts as
        // unsaved.
        QVERIFY(!opened->UndoStack()->isClean());
        QCOMPARE(QString::fromStdString(window.Picture().FileName()), desktop.Path(QStringLiteral("photo.png")));
        QVERIFY(desktop.WaitForViews());
    }

    // A type that keeps no text is saved as before, and opening it says what it is.
    void bitmapWithoutTextIsRefused()
    {
        Desktop desktop(SmallPictures);
        MainWindow& window = desktop.Window();
        QVERIFY(desktop.WaitForViews());
        const QString picture = desktop.Path(QStringLiteral("saved.bmp"));
        desktop.ui.fileAnswers.push_back(picture);
        window.Trigger(command::kSaveBitmap);
        QVERIFY(desktop.ui.messages.empty());
        // The BMP itself is written properly at the size set by SmallPictures; only reading an
        // expression back from it is refused.
        QCOMPARE(QImage(picture).size(), QSize(40, 30));

        const std::size_t before = window.Documents().size();
        // The refusal returns null, leaves the document count unchanged and gives exactly one
        // message.
        QVERIFY(!window.OpenDocumentFile(picture));
        QCOMPARE(window.Documents().size(), before);
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.front().text.contains(
            QStringLiteral("\"saved.bmp\" is a picture of type BMP, a type that carries no Tesu expression")));
    }

    // Dropped alone, a picture is the input picture; with Ctrl held, its expression opens.
    void ctrlDropOpensTheExpression()
    {
        Desktop desktop(SmallPictures);
        MainWindow& window = desktop.Window();
        const QString tesu = desktop.WriteFile(QStringLiteral("b.tesu"), "rgb[X[],sin[Y[]],BW[0.25]]");
        QVERIFY(window.OpenDocumentFile(tesu));
        Document* original = desktop.ActiveDocument();
        QVERIFY(desktop.WaitForViews());
        const QString picture = desktop.Path(QStringLiteral("b.png"));
        desktop.ui.fileAnswers.push_back(picture);
        window.Trigger(command::kSaveBitmap);
        QVERIFY(desktop.ui.messages.empty());

        const std::size_t before = window.Documents().size();
        // The second argument stands for Ctrl being held; the call further down leaves it out and
        // gets the plain drop.
        window.DropFiles({picture}, true);
        QCOMPARE(window.Documents().size(), before + 1);
        QCOMPARE(desktop.ActiveDocument()->PictureText(), original->PictureText());
        // The expression has no PIC, so an empty name here shows that the dropped file was not
        // also taken as the input picture.
        QVERIFY(window.Picture().FileName().empty());

        window.DropFiles({picture});
        // Still one more than before: the plain drop replaced the input picture and opened no
        // document.
        QCOMPARE(window.Documents().size(), before + 1);
        QCOMPARE(QString::fromStdString(window.Picture().FileName()), picture);
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(PictureExpressionTest)
#include "pictureexpression_widgettest.moc"
