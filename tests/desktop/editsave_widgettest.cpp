// Numbers typed or pasted with more decimals than a ".tesu" file keeps: the document holds what
// its file will hold, so that saving and opening again gives the same expression and picture.
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "fileio.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QTest>
#include <QUndoStack>

namespace {

// Given to Desktop's constructor so that the settings are in place before the main window opens
// its first document. The 40 x 30 has to agree with the size passed to RenderReference at the end
// of the test, or the two rasters cannot match.
void SmallPictures(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 40);
    store.WriteInt("Display", "DisplayY", 30);
}

} // namespace

class EditSaveTest : public QObject {
    Q_OBJECT
private slots:
    void savedFileHoldsTheDocument_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("text");
        // Every fractional number in these rows has at least seven decimals. Labels are typed in
        // round brackets, while the pasted branch uses the square brackets of a ".tesu" file.
        QTest::newRow("label of nine decimals") << false << "BW(0.123456789)";
        QTest::newRow("label of three long numbers") << false << "RGB(0.1234567,-0.7654321,0.5000001)";
        QTest::newRow("label of a third") << false << "R2C(0.3333333333333333,0.6666666666666666)";
        QTest::newRow("pasted branch") << true << "plus[X[],BW[0.123456789]]";
    }

    void savedFileHoldsTheDocument()
    {
        QFETCH(bool, paste);
        QFETCH(QString, text);
        Desktop desktop(SmallPictures);
        MainWindow& main = desktop.Window();
        Document* doc = desktop.ActiveDocument();
        ExpressionTreeView& tree = *main.WindowOf(*doc)->TreeView();
        // Both ways change the same item, so one set of checks serves typing and pasting.
        if (paste) {
            desktop.ui.SetClipboardText(text);
            QVERIFY(tree.Model()->PasteBranch(ItemAt(tree, QString()), desktop.ui.ClipboardData()));
        } else {
            QVERIFY(EditLabel(tree, ItemAt(tree, QString()), text));
        }
        // Fitting the numbers to the file has to be part of the edit itself: a second undo step
        // would make the count 2.
        QCOMPARE(doc->UndoStack()->count(), 1);

        const QString path = desktop.Path(QStringLiteral("edited.tesu"));
        // The new document has no file yet, so the answer must be waiting before SaveDocument asks
        // for a name.
        desktop.ui.fileAnswers = {path};
        QVERIFY(main.SaveDocument(*doc, false));
        std::string bytes, error;
        QVERIFY(ReadWholeFile(path.toStdString(), bytes, error));
        Expression saved;
        TextArchiveReader reader(bytes, path.toStdString());
        QVERIFY(saved.Read(reader, saved.ResetPool()));
        // The document was not reloaded, so equal texts mean that it held the file's numbers
        // before saving. Had it kept 0.123456789 while the file kept fewer decimals, the texts
        // would differ.
        QCOMPARE(ExactText(doc->Tree().GetRoot()), ExactText(saved.GetRoot()));

        // The picture shown is the picture of the file.
        QVERIFY(desktop.WaitForViews());
        // The reference is drawn from the expression read back, not from the document's own tree,
        // and takes over the document's antialiasing so that only the expression could cause a
        // difference.
        const QString difference = CompareRasters(main.WindowOf(*doc)->GetPictureView()->DisplayRaster(),
                                                  RenderReference(saved.GetRoot(), 40, 30, doc->Antialias()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(desktop.ui.messages.empty());
    }
};

QTEST_MAIN(EditSaveTest)
#include "editsave_widgettest.moc"
