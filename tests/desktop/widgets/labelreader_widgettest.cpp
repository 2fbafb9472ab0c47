// The label reader: labels typed into the tree read into their nodes (ExpressionModel::setData
// over expression/labelreader), each label checked as it is given, and the parameter lists.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressionmodel.h"
#include "expressiontreeview.h"
#include "inputpicture.h"
#include "labelreader.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Gives labels to nodes as the tree's editor does, each "path=label" in turn. The number of
// labels refused, or -1 when a path leads nowhere.
int Edit(ExpressionTreeView& tree, const QStringList& edits)
{
    // Edits run strictly in order, and each path is looked up in the tree as the edits before it
    // left it. So "1=cos" followed by "1.0=PHI" works: the second path exists only because the
    // first edit gave node 1 an argument.
    int refused = 0;
    for (const QString& edit : edits) {
        // The first "=" ends the path. In "=sin" it stands at 0, so the path is empty and means
        // the root; in "2.1.0=Z" the path leads to child 0 of child 1 of the root's child 2.
        const qsizetype at = edit.indexOf(QLatin1Char('='));
        // A faulty table row ends the run here with -1, which no expected count matches. Edits
        // already made stay in the document.
        if (at < 0)
            return -1;
        const QModelIndex index = ItemAt(tree, edit.left(at));
        if (!index.isValid())
            return -1;
        // setData returns false for a label that is refused. The loop goes on, so a later label
        // can still be accepted.
        if (!tree.model()->setData(index, edit.mid(at + 1)))
            ++refused;
    }
    // The refusals are told once the event loop runs.
    QCoreApplication::processEvents();
    return refused;
}

// Black as ExpressionText writes it, with six decimals. Argument places that a renamed node has no
// node for are expected to hold this leaf.
const QString kBlack = QStringLiteral("RGB[0.000000,0.000000,0.000000]");

} // namespace

// The tests go through the tree's model, so a label passes the same steps as a typed one: it is
// parsed, the expression changes, an undo entry is made and the views follow. The table test opens
// a document of its own. The others edit the default document, whose root is the three-argument
// "rgb" with X and Y first, so the paths "0", "1" and "2" all exist there. Only parameterLists
// calls the parser directly, without a window.
class LabelReaderTest : public QObject {
    Q_OBJECT
private slots:
    void labelsReadIntoNodes_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("result");    // the expression in the end
        QTest::addColumn<int>("refused");       // labels refused, each with "Not accepted"
        // Lower-case "rgb" is a function with three argument nodes; upper-case "RGB" is a leaf
        // with three numbers. Both occur in the results below.
        const QByteArray def = "rgb[X[],Y[],BW[-1.000000]]";
        const QString sinX = QStringLiteral("sin[X[]]");
        QTest::newRow("no edit") << def << QStringList{} << QString::fromLatin1(def) << 0;
        QTest::newRow("Const reads RGB(0, 0, 0)") << def << QStringList{"0=Const"} << "rgb[" + kBlack + ",Y[],BW[-1.000000]]" << 0;
        QTest::newRow("+ reads plus") << QByteArray("minus[X[],Y[]]") << QStringList{"=+"} << "plus[X[],Y[]]" << 0;
        QTest::newRow("* reads times") << QByteArray("minus[X[],Y[]]") << QStringList{"=*"} << "times[X[],Y[]]" << 0;
        QTest::newRow("two arguments renamed sin keep the first")
            << QByteArray("plus[X[],Y[]]") << QStringList{"=sin"} << "sin[X[]]" << 0;
        // X is a leaf and has no arguments to hand on, so both places of plus are filled. Compare
        // the next row, where neg hands on its Y and only two places are left to fill.
        QTest::newRow("a leaf renamed plus gets two black arguments")
            << QByteArray("sin[X[]]") << QStringList{"0=plus"} << "sin[plus[" + kBlack + "," + kBlack + "]]" << 0;
        QTest::newRow("one argument renamed if3 gets two black ones")
            << QByteArray("neg[Y[]]") << QStringList{"=if3"} << "if3[Y[]," + kBlack + "," + kBlack + "]" << 0;
        QTest::newRow("a function renamed to a terminal drops its arguments")
            << QByteArray("plus[X[],Y[]]") << QStringList{"=R2"} << "R2[]" << 0;
        // Each label is checked as it is given: a nonsense label is refused at once, even on a
        // node whose branch a later label drops.
        QTest::newRow("a parameter label drops its arguments, a nonsense label is refused")
            << QByteArray("plus[X[],Y[]]") << QStringList{"0=nonsense", "=BW(0.5)"} << "BW[0.500000]" << 1;
        // The first edit is refused and leaves Y in place; the second then drops Y. One label
        // refused and one accepted means one message and one undo entry.
        QTest::newRow("a label of an argument to be dropped must still be valid")
            << QByteArray("plus[X[],Y[]]") << QStringList{"1=nonsense", "=sin"} << sinX << 1;
        // R becomes cos with a black argument first, and PHI then replaces that argument, so the
        // black leaf does not show in the result.
        QTest::newRow("an argument of a renamed leaf") << QByteArray("plus[X[],R[]]") << QStringList{"1=cos", "1.0=PHI"}
                                                       << "plus[X[],cos[PHI[]]]" << 0;
        QTest::newRow("SPIR(0.250)") << QByteArray("sin[X[]]") << QStringList{"0=SPIR(0.250)"} << "sin[SPIR[0.250000]]" << 0;
        QTest::newRow("SPIRC") << QByteArray("sin[X[]]") << QStringList{"0=SPIRC(0.1, -0.2,0.3)"}
                               << "sin[SPIRC[0.100000,-0.200000,0.300000]]" << 0;
        // R2C takes two numbers, but its text form has three places, the last one empty: hence the
        // comma before the closing bracket. Blanks before a number are skipped.
        QTest::newRow("R2C") << QByteArray("sin[X[]]") << QStringList{"0=R2C( 0.5,  -0.25)"}
                             << "sin[R2C[0.500000,-0.250000,]]" << 0;
        QTest::newRow("RGB(,,) reads zeros") << QByteArray("sin[X[]]") << QStringList{"0=RGB(,,)"} << "sin[" + kBlack + "]" << 0;
        // BW takes a single number, so everything up to the parenthesis is that number's text, and
        // only its valid beginning, 0.5, counts.
        QTest::newRow("BW(0.5, 0.7) reads 0.5") << QByteArray("sin[X[]]") << QStringList{"0=BW(0.5, 0.7)"}
                                                << "sin[BW[0.500000]]" << 0;
        QTest::newRow("text after the parenthesis") << QByteArray("sin[X[]]") << QStringList{"0=BW(0.25) and more"}
                                                    << "sin[BW[0.250000]]" << 0;
        // The limits themselves are accepted, here 1 and in the next row -1; 1.001 further down is
        // refused.
        QTest::newRow("BW(1.000)") << QByteArray("sin[X[]]") << QStringList{"0=BW(1.000)"} << "sin[BW[1.000000]]" << 0;
        QTest::newRow("BW(-1)") << QByteArray("sin[X[]]") << QStringList{"0=BW(-1)"} << "sin[BW[-1.000000]]" << 0;
        // An edit changes only its node: the others keep every decimal (they used to be read
        // back from their three-decimal labels).
        QTest::newRow("six decimals kept") << QByteArray("sin[BW[0.123456]]") << QStringList{"=cos"}
                                           << "cos[BW[0.123456]]" << 0;
        QTest::newRow("BW(1.001)") << QByteArray("sin[X[]]") << QStringList{"0=BW(1.001)"} << sinX << 1;
        QTest::newRow("BW(-1.5)") << QByteArray("sin[X[]]") << QStringList{"0=BW(-1.5)"} << sinX << 1;
        // Each number but the last needs a comma after it. An empty place between commas reads as
        // 0, as in "RGB(,,)", but a place that is missing altogether refuses the label.
        QTest::newRow("R2C(0.5)") << QByteArray("sin[X[]]") << QStringList{"0=R2C(0.5)"} << sinX << 1;
        QTest::newRow("BW(0.5") << QByteArray("sin[X[]]") << QStringList{"0=BW(0.5"} << sinX << 1;
        QTest::newRow("RGB(0.1, 0.2)") << QByteArray("sin[X[]]") << QStringList{"0=RGB(0.1, 0.2)"} << sinX << 1;
        QTest::newRow("a third number out of range")
            << QByteArray("sin[X[]]") << QStringList{"0=SPIRC(0, 0, 2)"} << sinX << 1;
        QTest::newRow("names are case-sensitive") << QByteArray("sin[X[]]") << QStringList{"=Sin"} << sinX << 1;
        QTest::newRow("parameter prefixes are case-sensitive")
            << QByteArray("sin[X[]]") << QStringList{"0=bw(0.5)"} << sinX << 1;
        // The path goes through plus (2) and cos (1) to the inner Y (0). The refusal has to leave
        // the whole expression as it was, not just that node.
        QTest::newRow("an unknown name deep down")
            << QByteArray("rgb[X[],Y[],plus[X[],cos[Y[]]]]") << QStringList{"2.1.0=Z"}
            << "rgb[X[],Y[],plus[X[],cos[Y[]]]]" << 1;
        QTest::newRow("an empty label") << QByteArray("sin[X[]]") << QStringList{"0="} << sinX << 1;
    }

    void labelsReadIntoNodes()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, edits);
        QFETCH(QString, result);
        QFETCH(int, refused);
        // A picture of 40 by 30 has 1200 pixels, against 90000 at the default 300 by 300, and
        // every row calculates pictures before and after its edits.
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 40);
            store.WriteInt("Display", "DisplayY", 30);
        });
        Document* doc = desktop.Window().OpenDocumentFile(desktop.WriteFile(QStringLiteral("start.tesu"), start));
        QVERIFY(doc);
        ExpressionTreeView* tree = desktop.Window().WindowOf(*doc)->TreeView();
        QVERIFY(desktop.WaitForViews());
        // Kept only to compare addresses: a refused label must leave the very same state object in
        // place, not an equal copy.
        const Expression* before = doc->State().get();
        QCOMPARE(Edit(*tree, edits), refused);

        QCOMPARE(desktop.ui.messages.size(), std::size_t(refused));
        // "Not accepted" and its two line breaks make 14 characters, so a text longer than 20 has
        // at least 7 characters of reason after them.
        for (const FakeUi::Shown& message : desktop.ui.messages) {
            QCOMPARE(message.caption, QStringLiteral("Tesu"));
            // The message says why after its first line.
            QVERIFY2(message.text.startsWith(QStringLiteral("Not accepted\n\n")) && message.text.size() > 20,
                     qPrintable(message.text));
        }
        QCOMPARE(QString::fromStdString(ExpressionText(doc->Tree())), result);
        // Each accepted label is one undo entry. With "0=nonsense" and "=BW(0.5)" that is 2 - 1 =
        // 1, although the second label also drops two nodes.
        const int accepted = int(edits.size()) - refused;
        QCOMPARE(doc->UndoStack()->count(), accepted);
        QCOMPARE(doc->IsModified(), accepted > 0);
        // Only accepted edits change the expression.
        if (accepted == 0)
            QCOMPARE(doc->State().get(), before);
        // No row gives a PIC label, so the mark must stay off.
        QVERIFY(!doc->Tree().m_usesPicture);

        // The views follow the expression.
        QVERIFY(desktop.WaitForViews());
        // The tree must show one item for each node, so items of dropped arguments are gone and
        // items of added ones are there.
        QCOMPARE(CountNodes(doc->Tree().GetRoot()), int(ItemsInPreOrder(*tree).size()));
        const QString thumbnails = CompareThumbnails(*tree);
        QVERIFY2(thumbnails.isEmpty(), qPrintable(thumbnails));
    }

    void spiralTakesOnlyTheThirdParameter()
    {
        Desktop desktop;
        Document* doc = desktop.ActiveDocument();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        // The paths are given out of order on purpose of no rule: each edit touches only its own
        // child, so the order does not matter here.
        QCOMPARE(Edit(*tree, {"2=SPIR(0.250)", "0=SPIRC(0.5, -0.75, 1)", "1=R2C(-0.125, 0.375)"}), 0);
        const ExprNode* root = doc->Tree().GetRoot();
        QCOMPARE(root->kind, int(K_RGB3));
        const ExprNode* spiral = root->child[2];
        QCOMPARE(spiral->kind, int(K_SPIR));
        // The single number of SPIR goes into the third parameter, and the first two stay 0. SPIRC
        // below fills all three in the order typed.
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
        // R2C has only two numbers; the third parameter is still set to 0 rather than left
        // undefined.
        QCOMPARE(r2c->param[2], 0.0);
        for (const ExprNode* leaf : {spiral, spiralColour, r2c})
            QCOMPARE(leaf->childCount, 0);
        QVERIFY(desktop.ui.messages.empty());
    }

    // A label is read without the rounding to the three decimals a label shows: a parameter
    // typed with up to six decimals is the node's parameter exactly, and one typed with more is
    // what the document's file will keep of it (six decimals), so that saving and opening again
    // draws the same picture.
    void typedParametersAreTakenAsTheFileKeepsThem()
    {
        Desktop desktop;
        Document* doc = desktop.ActiveDocument();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        QCOMPARE(Edit(*tree, {"2=RGB(0.123456789, -0.654321, 0.0625)"}), 0);
        const ExprNode* colour = doc->Tree().GetRoot()->child[2];
        QCOMPARE(colour->kind, int(K_RGB));
        // Compared with == because QCOMPARE takes doubles as equal when they are merely very
        // close. The value must be the very double that reading "0.123457" gives, since
        // 0.123456789 rounds to that at six decimals.
        QVERIFY(colour->param[0] == 0.123457);
        QVERIFY(colour->param[1] == -0.654321);
        QVERIFY(colour->param[2] == 0.0625);
        // 0.0625 is exact in binary and lies halfway between 0.062 and 0.063; the label shows the
        // even one. The parameter itself keeps 0.0625.
        QCOMPARE(ItemAt(*tree, QStringLiteral("2")).data().toString(), QStringLiteral("RGB(0.123, -0.654, 0.062)"));
    }

    void picLabelMakesTheExpressionUseThePicture()
    {
        Desktop desktop;
        Document* doc = desktop.ActiveDocument();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        QVERIFY(desktop.WaitForViews());
        QVERIFY(!doc->Tree().m_usesPicture);
        QCOMPARE(Edit(*tree, {"1=PIC"}), 0);
        QVERIFY(doc->Tree().m_usesPicture);
        QCOMPARE(doc->Tree().GetRoot()->child[1]->kind, int(K_PIC));
        // There is a raster to sample even though no picture has been loaded, so the comparisons
        // below can use it as their input.
        QVERIFY(desktop.Window().Picture().HasRaster());

        // Both views now sample the input picture: black while none is loaded.
        QVERIFY(desktop.WaitForViews());
        const Raster& input = desktop.Window().Picture().Picture();
        QVERIFY2(CompareThumbnails(*tree, &input).isEmpty(), qPrintable(CompareThumbnails(*tree, &input)));
        const PictureView* view = desktop.ActiveWindow()->GetPictureView();
        // The reference gets the same input raster as the view, at the default size of 300 by 300
        // and without antialiasing. The wait above matters: before it, the view may still show the
        // picture without PIC.
        const QString difference = CompareRasters(
            view->DisplayRaster(), RenderReference(doc->Tree().GetRoot(), 300, 300, false, &input));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // Renamed back, the expression no longer uses it.
        QCOMPARE(Edit(*tree, {"1=Y"}), 0);
        QVERIFY(!doc->Tree().m_usesPicture);
    }

    // A "PIC" node in a branch that a later label drops leaves the expression: it no longer
    // uses the picture (a rebuild from all labels used to read the dropped label and mark the
    // expression as one that does). Undo brings the document back as it was.
    void aDroppedPicNodeLeavesTheExpression()
    {
        Desktop desktop;
        Document* doc = desktop.ActiveDocument();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        // The text is copied before the first edit, as the tree it is made from changes with each
        // one.
        const std::string before = ExpressionText(doc->Tree());
        QCOMPARE(Edit(*tree, {"2=PIC"}), 0);
        QVERIFY(doc->Tree().m_usesPicture);
        // The root keeps its first two arguments as plus, so the third, the PIC node, is dropped.
        QCOMPARE(Edit(*tree, {"=plus"}), 0);
        QCOMPARE(ExpressionText(doc->Tree()), std::string("plus[X[],Y[]]"));
        QVERIFY(!doc->Tree().m_usesPicture);
        // Two accepted labels need two undo steps: the first brings PIC back, the second the
        // argument it replaced. The document then counts as unmodified again.
        desktop.Window().Trigger(command::kUndo);
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(ExpressionText(doc->Tree()), before);
        QVERIFY(!doc->IsModified());
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // Each text is what follows the opening parenthesis of a label, and the count is how many
    // numbers that label's kind takes. Refused rows list no values.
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
        QTest::newRow("no number reads 0") << "abc)" << 1 << true << QList<double>{0.0};
        QTest::newRow("the valid prefix") << "0.75xyz)" << 1 << true << QList<double>{0.75};
        QTest::newRow("no parenthesis") << "0.5" << 1 << false << QList<double>{};
        QTest::newRow("two") << "0.1,-0.2)" << 2 << true << QList<double>{0.1, -0.2};
        // With a count of two, the first number must end at a comma; here the parenthesis comes
        // instead.
        QTest::newRow("two without a comma") << "0.1)" << 2 << false << QList<double>{};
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
        // 9 lies outside the accepted range of -1 to 1, so a place the parser did not fill cannot
        // pass for a value it read.
        double read[3] = {9, 9, 9};
        QCOMPARE(ParseParameterList(text.toStdString(), count, read), accepted);
        // For refused lists the loop does not run: what the array holds after a refusal is left
        // open.
        for (int k = 0; k < values.size(); ++k)
            QCOMPARE(read[k], values[k]);
    }
};

// Supplies main() with the application object that widgets need and runs the private slots. The
// moc file is included below because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_MAIN(LabelReaderTest)
#include "labelreader_widgettest.moc"
