// The label reader: the tree view's labels, edited in place, rebuilt into the document's
// expression (RebuildExpression, ReadTreeItem, ParseParameterList).
#include "childframe.h"
#include "desktopfixture.h"
#include "inputpicture.h"
#include "leftview.h"
#include "mainframe.h"
#include "settingsstore.h"
#include "tesudoc.h"
#include "tesuview.h"
#include "updatehint.h"
#include "viewtesting.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Applies edits of the form "path=label" (a new label) or "path+label" (a new last child).
bool Edit(CLeftView& tree, const QStringList& edits)
{
    // The edits run in order, and each path is looked up in the tree as the earlier ones left it:
    // "1=cos" and then "1+PHI" puts PHI below the renamed item. A failure returns false but leaves
    // the earlier edits in place.
    for (const QString& edit : edits) {
        // The first "=" or "+" ends the path, so a label may contain either sign: "=+" is an empty
        // path, which means the root, and the label "+".
        const qsizetype at = edit.indexOf(QRegularExpression(QStringLiteral("[=+]")));
        if (at < 0)
            return false;
        QTreeWidgetItem* item = ItemAt(tree, edit.left(at));
        if (!item)
            return false;
        const QString label = edit.mid(at + 1);
        // An item constructed with a parent is appended to it and owned by it, so nothing has to
        // delete it here.
        if (edit[at] == QLatin1Char('='))
            item->setText(0, label);
        else
            new QTreeWidgetItem(item, QStringList(label));
    }
    return true;
}

// Black as the expression's text has it, with six decimals. It is expected for the label Const and
// for arguments that the rebuild has to fill in.
const QString kBlack = QStringLiteral("RGB[0.000000,0.000000,0.000000]");

} // namespace

// The tests edit labels in a real tree view, call RebuildExpression and look at the resulting text
// or nodes. The parameter list test needs no window, as it calls the static parser directly.
class LabelReaderTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text of a document, the edits to its labels and the text expected after
    // the rebuild. A path is made of child indexes from the root, counted from 0 and joined by
    // dots.
    void rebuildFromEditedLabels_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("rebuilt");   // empty: "Not accepted"
        const QByteArray def = "rgb[X[],Y[],BW[-1.000000]]";
        QTest::newRow("no edit") << def << QStringList{} << QString::fromLatin1(def);
        QTest::newRow("Const reads RGB(0, 0, 0)") << def << QStringList{"0=Const"} << "rgb[" + kBlack + ",Y[],BW[-1.000000]]";
        QTest::newRow("+ reads plus") << QByteArray("minus[X[],Y[]]") << QStringList{"=+"} << "plus[X[],Y[]]";
        QTest::newRow("* reads times") << QByteArray("minus[X[],Y[]]") << QStringList{"=*"} << "times[X[],Y[]]";
        QTest::newRow("two arguments renamed sin keep the first")
            << QByteArray("plus[X[],Y[]]") << QStringList{"=sin"} << "sin[X[]]";
        QTest::newRow("a leaf renamed plus gets two black arguments")
            << QByteArray("sin[X[]]") << QStringList{"0=plus"} << "sin[plus[" + kBlack + "," + kBlack + "]]";
        QTest::newRow("one argument renamed if3 gets two black ones")
            << QByteArray("neg[Y[]]") << QStringList{"=if3"} << "if3[Y[]," + kBlack + "," + kBlack + "]";
        QTest::newRow("a function renamed to a terminal drops its arguments")
            << QByteArray("plus[X[],Y[]]") << QStringList{"=R2"} << "R2[]";
        // Compare with the next row: a label with parameters takes no arguments, so its children
        // are not read and the bad label among them does no harm.
        QTest::newRow("a parameter label drops its arguments unread")
            << QByteArray("plus[X[],Y[]]") << QStringList{"0=nonsense", "=BW(0.5)"} << "BW[0.500000]";
        // A function's surplus children are read before they are dropped. The bad label at 1
        // therefore refuses the whole tree, although sin would have kept just the child at 0.
        QTest::newRow("a dropped argument must still be valid")
            << QByteArray("plus[X[],Y[]]") << QStringList{"=sin", "1=nonsense"} << QString();
        QTest::newRow("an added child") << QByteArray("plus[X[],R[]]") << QStringList{"1=cos", "1+PHI"}
                                        << "plus[X[],cos[PHI[]]]";
        QTest::newRow("SPIR(0.250)") << QByteArray("sin[X[]]") << QStringList{"0=SPIR(0.250)"} << "sin[SPIR[0.250000]]";
        QTest::newRow("SPIRC") << QByteArray("sin[X[]]") << QStringList{"0=SPIRC(0.1, -0.2,0.3)"}
                               << "sin[SPIRC[0.100000,-0.200000,0.300000]]";
        // Blanks before a number are skipped. The stored text of R2C has a comma after its second
        // number as well, and the expected text must keep it.
        QTest::newRow("R2C") << QByteArray("sin[X[]]") << QStringList{"0=R2C( 0.5,  -0.25)"}
                             << "sin[R2C[0.500000,-0.250000,]]";
        QTest::newRow("RGB(,,) reads zeros") << QByteArray("sin[X[]]") << QStringList{"0=RGB(,,)"} << "sin[" + kBlack + "]";
        // BW takes one number, so the comma starts no second one: the valid prefix 0.5 counts and
        // the rest is ignored.
        QTest::newRow("BW(0.5, 0.7) reads 0.5") << QByteArray("sin[X[]]") << QStringList{"0=BW(0.5, 0.7)"}
                                                << "sin[BW[0.500000]]";
        QTest::newRow("text after the parenthesis") << QByteArray("sin[X[]]") << QStringList{"0=BW(0.25) and more"}
                                                    << "sin[BW[0.250000]]";
        QTest::newRow("BW(1.000)") << QByteArray("sin[X[]]") << QStringList{"0=BW(1.000)"} << "sin[BW[1.000000]]";
        QTest::newRow("BW(-1)") << QByteArray("sin[X[]]") << QStringList{"0=BW(-1)"} << "sin[BW[-1.000000]]";
        // The rebuild reads labels, not the old nodes, and a label shows three decimals. Even
        // without an edit, 0.123456 comes back as 0.123000.
        QTest::newRow("three decimals") << QByteArray("sin[BW[0.123456]]") << QStringList{} << "sin[BW[0.123000]]";
        // The range from -1 to 1 includes its ends: 1.000 and -1 pass above, while 1.001 is
        // refused rather than clamped.
        QTest::newRow("BW(1.001)") << QByteArray("sin[X[]]") << QStringList{"0=BW(1.001)"} << QString();
        QTest::newRow("BW(-1.5)") << QByteArray("sin[X[]]") << QStringList{"0=BW(-1.5)"} << QString();
        // A missing number is an error, unlike an empty one: RGB(,,) has its commas and reads
        // zeros, but here the comma after 0.5 is lacking.
        QTest::newRow("R2C(0.5)") << QByteArray("sin[X[]]") << QStringList{"0=R2C(0.5)"} << QString();
        QTest::newRow("BW(0.5") << QByteArray("sin[X[]]") << QStringList{"0=BW(0.5"} << QString();
        QTest::newRow("RGB(0.1, 0.2)") << QByteArray("sin[X[]]") << QStringList{"0=RGB(0.1, 0.2)"} << QString();
        QTest::newRow("a third number out of range")
            << QByteArray("sin[X[]]") << QStringList{"0=SPIRC(0, 0, 2)"} << QString();
        QTest::newRow("names are case-sensitive") << QByteArray("sin[X[]]") << QStringList{"=Sin"} << QString();
        QTest::newRow("parameter prefixes are case-sensitive")
            << QByteArray("sin[X[]]") << QStringList{"0=bw(0.5)"} << QString();
        // The path 2.1.0 leads to the Y inside cos, three levels below the root. One bad label at
        // any depth refuses the whole tree.
        QTest::newRow("an unknown name deep down")
            << QByteArray("rgb[X[],Y[],plus[X[],cos[Y[]]]]") << QStringList{"2.1.0=Z"} << QString();
        QTest::newRow("an empty label") << QByteArray("sin[X[]]") << QStringList{"0="} << QString();
    }

    void rebuildFromEditedLabels()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, edits);
        QFETCH(QString, rebuilt);
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 40);
            store.WriteInt("Display", "DisplayY", 30);
        });
        CTesuDoc* doc = desktop.Frame().OpenDocumentFile(desktop.WriteFile(QStringLiteral("start.tesu"), start));
        QVERIFY(doc);
        CLeftView* tree = desktop.Frame().FrameOf(*doc)->TreeView();
        QVERIFY(desktop.WaitForViews());
        // The text is kept to show that a refused rebuild changes nothing, the address to show
        // that an accepted one reuses the object.
        const std::string before = ExpressionText(doc->Expression());
        const CTesuExpression* object = doc->m_pExpression.get();
        QVERIFY(Edit(*tree, edits));

        // The rebuild changes the very expression that the views calculate from, so their jobs are
        // stopped first.
        doc->UpdateAllViews(nullptr, HINT_STOP_ALL);
        // A null target means the document's own expression;
        // rebuildIntoATargetLeavesTheDocumentAlone passes one of its own.
        const int result = doc->RebuildExpression(nullptr);
        // An empty expected text marks a refusal: result 0, a single message, the old expression
        // and an unmodified document.
        if (rebuilt.isEmpty()) {
            QCOMPARE(result, 0);
            QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
            QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
            // The message says why after its first line.
            const QString text = desktop.ui.messages[0].text;
            // The fixed beginning is 14 characters long, 12 letters and blanks and two line
            // breaks, so more than 20 leaves at least 7 for the reason.
            QVERIFY2(text.startsWith(QStringLiteral("Not accepted\n\n")) && text.size() > 20, qPrintable(text));
            QCOMPARE(ExpressionText(doc->Expression()), before);
            QVERIFY(!doc->IsModified());
            return;
        }
        QCOMPARE(result, 1);
        QVERIFY(desktop.ui.messages.empty());
        QCOMPARE(QString::fromStdString(ExpressionText(doc->Expression())), rebuilt);
        // The rebuild is in place: the same expression object, now modified.
        QCOMPARE(doc->m_pExpression.get(), object);
        QVERIFY(doc->IsModified());
        // No row uses a PIC label, so the flag has to stay clear.
        QVERIFY(!doc->m_pExpression->m_bUsesPicture);

        // The views follow the rebuilt expression.
        doc->UpdateAllViews(nullptr, HINT_REFRESH);
        QVERIFY(desktop.WaitForViews());
        // The tree must again have one item for each node. When plus[X[],Y[]] has become sin[X[]],
        // that makes 2 items where there were 3.
        QCOMPARE(CountNodes(doc->m_pExpression->GetRoot()), int(ItemsInPreOrder(*tree).size()));
        const QString thumbnails = CompareThumbnails(*tree);
        QVERIFY2(thumbnails.isEmpty(), qPrintable(thumbnails));
    }

    // The single number of SPIR belongs in the third place, with zeros in the first two. SPIRC
    // fills all three places and R2C the first two, which guards against treating the three labels
    // alike.
    void spiralTakesOnlyTheThirdParameter()
    {
        Desktop desktop;
        CTesuDoc* doc = desktop.ActiveDocument();
        CLeftView* tree = desktop.ActiveFrame()->TreeView();
        // The new document has a root with three arguments, and these edits replace all of them;
        // their order does not matter, since each has a path of its own.
        QVERIFY(Edit(*tree, {"2=SPIR(0.250)", "0=SPIRC(0.5, -0.75, 1)", "1=R2C(-0.125, 0.375)"}));
        QCOMPARE(doc->RebuildExpression(nullptr), 1);
        const ExprNode* root = doc->m_pExpression->GetRoot();
        QCOMPARE(root->kind, int(K_RGB3));
        const ExprNode* spiral = root->child[2];
        QCOMPARE(spiral->kind, int(K_SPIR));
        QCOMPARE(spiral->param[0], 0.0);
        QCOMPARE(spiral->param[1], 0.0);
        QCOMPARE(spiral->param[2], 0.25);
        const ExprNode* spiralColour = root->child[0];
        QCOMPARE(spiralColour->kind, int(K_SPIRC));
        QCOMPARE(spiralColour->param[0], 0.5);
        QCOMPARE(spiralColour->param[1], -0.75);
        QCOMPARE(spiralColour->param[2], 1.0);
        const ExprNode* r2c = root->child[1];
        QCOMPARE(r2c->kind, int(K_R2C));
        QCOMPARE(r2c->param[0], -0.125);
        QCOMPARE(r2c->param[1], 0.375);
        QCOMPARE(r2c->param[2], 0.0);
        for (const ExprNode* leaf : {spiral, spiralColour, r2c})
            QCOMPARE(leaf->childCount, 0);
        QVERIFY(desktop.ui.messages.empty());
    }

    void picLabelMakesTheExpressionUseThePicture()
    {
        Desktop desktop;
        CTesuDoc* doc = desktop.ActiveDocument();
        CLeftView* tree = desktop.ActiveFrame()->TreeView();
        QVERIFY(desktop.WaitForViews());
        QVERIFY(!doc->m_pExpression->m_bUsesPicture);
        QVERIFY(Edit(*tree, {"1=PIC"}));
        doc->UpdateAllViews(nullptr, HINT_STOP_ALL);
        QCOMPARE(doc->RebuildExpression(nullptr), 1);
        QVERIFY(doc->m_pExpression->m_bUsesPicture);
        QCOMPARE(doc->m_pExpression->GetRoot()->child[1]->kind, int(K_PIC));
        // No picture has been loaded, yet a raster must be there, because the views are about to
        // sample it.
        QVERIFY(desktop.Frame().Picture().HasRaster());

        // Both views now sample the input picture: black while none is loaded.
        doc->UpdateAllViews(nullptr, HINT_REFRESH);
        QVERIFY(desktop.WaitForViews());
        // The same raster goes into both references below, so what is shown and what is expected
        // sample one input.
        const Raster& input = desktop.Frame().Picture().Picture();
        QVERIFY2(CompareThumbnails(*tree, &input).isEmpty(), qPrintable(CompareThumbnails(*tree, &input)));
        const CTesuView* view = desktop.ActiveFrame()->PictureView();
        // The reference has to match the settings in force: this Desktop is made without changes
        // to them, which gives 300 by 300 and one sample per pixel.
        const QString difference = CompareRasters(
            view->DisplayRaster(), RenderReference(doc->m_pExpression->GetRoot(), 300, 300, false, &input));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // Renamed back, the expression no longer uses it.
        QVERIFY(Edit(*tree, {"1=Y"}));
        // The second rebuild shows that the flag is worked out afresh each time: a PIC from an
        // earlier rebuild must not keep it set.
        QCOMPARE(doc->RebuildExpression(nullptr), 1);
        QVERIFY(!doc->m_pExpression->m_bUsesPicture);
    }

    void rebuildIntoATargetLeavesTheDocumentAlone()
    {
        Desktop desktop;
        CTesuDoc* doc = desktop.ActiveDocument();
        CLeftView* tree = desktop.ActiveFrame()->TreeView();
        const std::string before = ExpressionText(doc->Expression());
        // The root becomes plus, which takes two arguments, so the third child is surplus and is
        // given the label PIC.
        QVERIFY(Edit(*tree, {"=plus", "2=PIC"}));
        CTesuExpression snapshot;
        QCOMPARE(doc->RebuildExpression(&snapshot), 1);
        QCOMPARE(ExpressionText(snapshot), std::string("plus[X[],Y[]]"));
        // The PIC item beyond plus's arguments was read before it was dropped, and reading it
        // marks the expression as one that uses the picture.
        QCOMPARE(snapshot.m_bUsesPicture, 1);
        // The result went into the snapshot, so the document keeps its text and its unmodified
        // state although the labels in its tree have changed.
        QCOMPARE(ExpressionText(doc->Expression()), before);
        QVERIFY(!doc->IsModified());
        QVERIFY(desktop.ui.messages.empty());
    }

    // The text begins just after the opening parenthesis, and `count` says how many numbers the
    // label needs. Refused rows list no values, because the test compares as many as are listed.
    void parameterLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("one") << "0.5)" << 1 << true << QList<double>{0.5};
        QTest::newRow("exactly 1") << "1)" << 1 << true << QList<double>{1.0};
        QTest::newRow("exactly -1") << "-1.000)" << 1 << true << QList<double>{-1.0};
        QTest::newRow("just over 1") << "1.0001)" << 1 << false << QList<double>{};
        QTest::newRow("leading blanks") << "  .25)" << 1 << true << QList<double>{0.25};
        QTest::newRow("exponent") << "5e-1)" << 1 << true << QList<double>{0.5};
        // Text without a number reads as 0, which lies within the range, so it is accepted.
        QTest::newRow("no number reads 0") << "abc)" << 1 << true << QList<double>{0.0};
        QTest::newRow("the valid prefix") << "0.75xyz)" << 1 << true << QList<double>{0.75};
        QTest::newRow("no parenthesis") << "0.5" << 1 << false << QList<double>{};
        QTest::newRow("two") << "0.1,-0.2)" << 2 << true << QList<double>{0.1, -0.2};
        QTest::newRow("two without a comma") << "0.1)" << 2 << false << QList<double>{};
        // The commas and the parenthesis are what counts: with all of them there, three empty
        // places read as three zeros.
        QTest::newRow("three empty") << ",,)" << 3 << true << QList<double>{0.0, 0.0, 0.0};
        QTest::newRow("three, the last missing its parenthesis") << "0.1,0.2,0.3" << 3 << false << QList<double>{};
        QTest::newRow("the second out of range") << "0.1,-2,0.3)" << 3 << false << QList<double>{};
        QTest::newRow("a comma in the last number") << "0.5,0.7)" << 1 << true << QList<double>{0.5};
    }

    void parameterLists()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        QFETCH(QList<double>, values);
        // The 9 lies outside the accepted range, so a place that the parser leaves unwritten
        // cannot pass for an expected value.
        double read[3] = {9, 9, 9};
        QCOMPARE(CTesuDoc::ParseParameterList(text, count, read), accepted);
        for (int k = 0; k < values.size(); ++k)
            QCOMPARE(read[k], values[k]);
    }
};

// QTEST_MAIN supplies a main with the application object that widgets need. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LabelReaderTest)
#include "labelreader_widgettest.moc"
