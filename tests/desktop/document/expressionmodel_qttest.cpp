// The model over a document's expression: rows and labels, edits that change only what the
// user edited, refusals with their reason, and branches moved and copied by drag and drop, and
// through text, within a document and between two.
#include "document.h"
#include "expressionmodel.h"
#include "fakeappcontext.h"
#include "textarchive.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace {

// Plain text rounds to six decimals. With exact set the numbers keep their digits, which the tests
// need to show that an edit left the other parameters alone.
QString Text(const Document& document, bool exact = false)
{
    Expression& expression = const_cast<Expression&>(document.Tree());
    TextArchiveWriter writer(std::string{});
    writer.SetExactNumbers(exact);
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    return QString::fromStdString(writer.Text());
}

// A document whose expression is `text`, as an opened file would give it.
void Start(Document& document, const char* text)
{
    QVERIFY(document.StartDefault());
    auto expression = document.NewExpression();
    TextArchiveReader reader(text, std::string{});
    QVERIFY(expression->Read(reader, expression->ResetPool()));
    document.ChangeExpression(expression, QStringLiteral("start"));
    // The change to the start expression is itself an undo step. Clearing makes the tests' counts
    // begin at 0 and makes this expression the unmodified state that undo returns to.
    document.UndoStack()->clear();
}

// Collects the labels in pre-order, each node before its arguments, so one flat list shows both
// the content and the order of the tree. Depth is not recorded: a nested and a flat tree can give
// the same list.
QStringList Labels(const ExpressionModel& model, const QModelIndex& at = {})
{
    QStringList labels;
    for (int row = 0; row < model.rowCount(at); ++row) {
        const QModelIndex child = model.index(row, 0, at);
        labels << child.data().toString();
        labels += Labels(model, child);
    }
    return labels;
}

// A path lists argument positions from the root down: {} is the root, {1} its second argument and
// {1, 0} the first argument of that one.
QModelIndex At(const ExpressionModel& model, const NodePath& path)
{
    return model.IndexOf(path);
}

// The numbers have more digits than a label (three decimals) or plain text (six) can show:
// 0.8187201234567 would come back as 0.819 or 0.818720. A parameter that passed through either on
// the way is therefore noticed.
const char* const kPrecise = "rgb[BW[0.8187201234567],times[X[],RGB[0.123456789,-0.987654321,0.5]],SPIR[0.3333333333]]";

} // namespace

// The model holds no expression of its own: it shows the document's and makes its edits there as
// undo steps. The tests therefore check both sides, the rows and signals of the model and the text
// and history of the document. The document is declared before its model so that it outlives it.
class ExpressionModelTest : public QObject {
    Q_OBJECT
private slots:
    void rowsLabelsAndFonts()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, "plus[sin[X[]],RGB[1,0,-1]]");
        ExpressionModel model(document);
        // The tester stays attached for the whole test and checks the model's indexes and signals
        // as they come, including those of the insertion below, and reports a breach as a test
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(Labels(model), (QStringList{"plus", "sin", "X", "RGB(1.000, 0.000, -1.000)"}));
        QCOMPARE(model.NodeCount(), 4);
        // Leaves are bold and functions are not: sin is plain, its argument X is bold.
        QVERIFY(!At(model, {0}).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(At(model, {0, 0}).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(model.PathOf(At(model, {1})), (NodePath{1}));
        QCOMPARE(model.Node(At(model, {0, 0})), document.Tree().GetRoot()->child[0]->child[0]);
        // The root is the whole tree and cannot be dragged, while a branch below it can.
        QVERIFY(!(model.flags(At(model, {})) & Qt::ItemIsDragEnabled));
        QVERIFY(model.flags(At(model, {1})) & Qt::ItemIsDragEnabled);
        // An edit changes the rows of its branch; the model is not reset.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // The new node "id" takes the place of RGB, which becomes its argument. The other branch
        // keeps its rows, so views need not lose their selection and open branches to a reset.
        QVERIFY(model.InsertAbove(At(model, {1})));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(Labels(model), (QStringList{"plus", "sin", "X", "id", "RGB(1.000, 0.000, -1.000)"}));
    }

    // A label edit changes that node only: every other parameter keeps every bit (a rebuild from
    // three-decimal labels changed every pixel of the picture).
    void aLabelEditChangesOnlyItsNode_data()
    {
        QTest::addColumn<NodePath>("path");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("result");
        // rgb has three arguments and plus only two, so the first two stay, digit for digit, and
        // the third, SPIR, goes.
        QTest::newRow("rename the root") << NodePath{} << "plus"
                                         << "plus[BW[0.8187201234567],times[X[],RGB[0.123456789,-0.987654321,0.5]]]";
        QTest::newRow("a constant typed with three decimals")
            << NodePath{1, 1} << "RGB(0.5, 0.25, 0)"
            << "rgb[BW[0.8187201234567],times[X[],RGB[0.5,0.25,0]],SPIR[0.3333333333]]";
        // X has no arguments but sin needs one, so the gap is filled with RGB[0,0,0].
        QTest::newRow("a leaf becomes a function with a black argument")
            << NodePath{1, 0} << "sin" << "rgb[BW[0.8187201234567],times[sin[RGB[0,0,0]],RGB[0.123456789,-0.987654321,0.5]],SPIR[0.3333333333]]";
    }

    void aLabelEditChangesOnlyItsNode()
    {
        QFETCH(NodePath, path);
        QFETCH(QString, label);
        QFETCH(QString, result);
        FakeAppContext app;
        Document document(app);
        Start(document, kPrecise);
        ExpressionModel model(document);
        QVERIFY(model.setData(At(model, path), label));
        QCOMPARE(Text(document, true), result);
        // The edited node gets the focus; the fallback {9} matches no row, so a missing focus
        // fails.
        QCOMPARE(document.Focus().value_or(NodePath{9}), path);
        QCOMPARE(document.UndoStack()->count(), 1);
        QVERIFY(document.IsModified());
        document.UndoStack()->undo();
        QCOMPARE(Text(document, true), QString::fromLatin1(kPrecise));
        QVERIFY(!document.IsModified());
    }

    void refusedLabelsSayWhyAndChangeNothing_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reason");
        // Function names are case-sensitive: "sin" would be accepted here.
        QTest::newRow("unknown name") << "Sin"
                                      << "\"Sin\" is neither a function name (such as sin or plus) nor a constant "
                                         "(such as BW(0.500)).";
        // 1.001 lies one step of the label's third decimal past the upper bound.
        QTest::newRow("out of range") << "BW(1.001)" << "The numbers of BW(a) lie between -1 and 1.";
        QTest::newRow("too few numbers") << "R2C(0.5)"
                                         << "R2C(a, b) takes 2 numbers separated by commas, closed by \")\".";
    }

    void refusedLabelsSayWhyAndChangeNothing()
    {
        QFETCH(QString, label);
        QFETCH(QString, reason);
        FakeAppContext app;
        Document document(app);
        Start(document, kPrecise);
        ExpressionModel model(document);
        QSignalSpy refused(&model, &ExpressionModel::editRefused);
        // The target is the leaf X in times[X[],...]. A refusal returns false, sends one signal
        // with the typed label and the reason, and leaves no undo step behind.
        QVERIFY(!model.setData(At(model, {1, 0}), label));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused[0][1].toString(), label);
        QCOMPARE(refused[0][2].toString(), reason);
        QCOMPARE(document.UndoStack()->count(), 0);
        QCOMPARE(Text(document, true), QString::fromLatin1(kPrecise));
        // The same label again is no edit.
        QVERIFY(model.setData(At(model, {1, 0}), QStringLiteral("X")));
        QCOMPARE(document.UndoStack()->count(), 0);
    }

    void deleteNode()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, "plus[sin[R[]],Y[]]");
        ExpressionModel model(document);
        // Deleting a function lets its argument move up: sin[R[]] becomes R[].
        QVERIFY(model.DeleteNode(At(model, {0})));
        QCOMPARE(Text(document), QStringLiteral("plus[R[],Y[]]"));
        // A leaf has nothing to move up, and plus must keep two arguments, so BW[0] takes its
        // place.
        QVERIFY(model.DeleteNode(At(model, {1})));
        QCOMPARE(Text(document), QStringLiteral("plus[R[],BW[0.000000]]"));
        QCOMPARE(document.UndoStack()->count(), 2);
    }

    // A branch dragged within its tree moves, keeping its parameters; dropped onto a node of
    // another document it is copied there, and its own document stays as it was.
    void dragAndDrop()
    {
        FakeAppContext app;
        Document source(app);
        Start(source, kPrecise);
        Document target(app);
        Start(target, "minus[X[],Y[]]");
        ExpressionModel from(source);
        ExpressionModel to(target);
        std::unique_ptr<QMimeData> branch(from.mimeData({At(from, {1, 1})}));
        QVERIFY(branch);
        // The text offered to other programs is rounded to six decimals. The drops below still
        // arrive with all nine digits, so they do not go through this text.
        QCOMPARE(branch->text(), QStringLiteral("RGB[0.123457,-0.987654,0.500000]"));

        // Onto another document: always a copy.
        QVERIFY(to.dropMimeData(branch.get(), Qt::MoveAction, -1, 0, At(to, {1})));
        QCOMPARE(Text(target, true), QStringLiteral("minus[X[],RGB[0.123456789,-0.987654321,0.5]]"));
        QCOMPARE(Text(source, true), QString::fromLatin1(kPrecise));
        QCOMPARE(target.UndoStack()->count(), 1);
        QCOMPARE(source.UndoStack()->count(), 0);

        // Within its own tree a move: onto the first argument of the root.
        QVERIFY(from.dropMimeData(branch.get(), Qt::MoveAction, -1, 0, At(from, {0})));
        QCOMPARE(Text(source, true),
                 QStringLiteral("rgb[RGB[0.123456789,-0.987654321,0.5],times[X[],RGB[0,0,0]],SPIR[0.3333333333]]"));
        QCOMPARE(source.Focus().value_or(NodePath{9}), (NodePath{0}));
        // One undo takes back both halves of the move, the new place and the old one.
        source.UndoStack()->undo();
        QCOMPARE(Text(source, true), QString::fromLatin1(kPrecise));

        // A copy within its own tree keeps the original.
        QVERIFY(from.dropMimeData(branch.get(), Qt::CopyAction, -1, 0, At(from, {2})));
        QCOMPARE(Text(source, true),
                 QStringLiteral("rgb[BW[0.8187201234567],times[X[],RGB[0.123456789,-0.987654321,0.5]],"
                                "RGB[0.123456789,-0.987654321,0.5]]"));
    }

    void aDropOntoItsOwnBranchIsRefused()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, "plus[sin[cos[X[]]],Y[]]");
        ExpressionModel model(document);
        std::unique_ptr<QMimeData> branch(model.mimeData({At(model, {0})}));
        QSignalSpy refused(&model, &ExpressionModel::dropRefused);
        // The target {0, 0} is the cos inside the dragged sin: replacing it would put the branch
        // inside itself while removing it from its old place.
        QVERIFY(!model.dropMimeData(branch.get(), Qt::MoveAction, -1, 0, At(model, {0, 0})));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused[0][0].toString(), QStringLiteral("An item can't be dropped onto one of its children"));
        QCOMPARE(document.UndoStack()->count(), 0);
    }

    // Text from outside the program (an editor, another program's clipboard) pastes as a
    // branch; text that is no expression is refused.
    void pasteText()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, "plus[X[],Y[]]");
        ExpressionModel model(document);
        QMimeData text;
        // The blanks in front and the line break at the end must not matter, since copied text
        // often brings them along.
        text.setText(QStringLiteral("  sin[BW[0.25]]\n"));
        QVERIFY(model.PasteBranch(At(model, {1}), &text));
        QCOMPARE(Text(document), QStringLiteral("plus[X[],sin[BW[0.250000]]]"));
        QSignalSpy refused(&model, &ExpressionModel::dropRefused);
        text.setText(QStringLiteral("hello"));
        QVERIFY(!model.PasteBranch(At(model, {0}), &text));
        QCOMPARE(refused.count(), 1);
        // Still the one step of the first paste; the refused text added none.
        QCOMPARE(document.UndoStack()->count(), 1);
        // A branch with a picture name reads without loading it.
        text.setText(QStringLiteral("PIC[/nowhere/photo.png]"));
        QVERIFY(model.PasteBranch(At(model, {0}), &text));
        // The expression is marked as using a picture, but the application's picture is still
        // without a file name.
        QCOMPARE(app.picture.FileName(), std::string());
        QVERIFY(document.Tree().m_usesPicture);
    }

    void aCopyTooDeepIsRefused()
    {
        FakeAppContext app;
        Document document(app);
        std::string chain = "X[]";
        // 999 sin around X[] make a branch 1000 nodes deep.
        for (int level = 0; level < 999; ++level)
            chain = "sin[" + chain + "]";
        Start(document, ("plus[" + chain + ",Y[]]").c_str());
        ExpressionModel model(document);
        std::unique_ptr<QMimeData> branch(model.mimeData({At(model, {0})}));
        QSignalSpy refused(&model, &ExpressionModel::dropRefused);
        // The target lies below plus and the first sin, so the copy would put 2 + 1000 = 1002
        // nodes on the way from the root to the leaf. The same drop as a move would be refused for
        // another reason, being inside its own branch; as a copy it gets as far as the depth
        // check.
        QVERIFY(!model.dropMimeData(branch.get(), Qt::CopyAction, -1, 0, At(model, {0, 0})));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused[0][0].toString(), QStringLiteral("Not accepted\n\nThe tree would be deeper than 1000 levels."));
        QCOMPARE(document.UndoStack()->count(), 0);
    }

    // Thumbnails arrive for the whole tree as changes of runs of rows, and go with their branch.
    void thumbnails()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, "plus[X[],Y[]]");
        ExpressionModel model(document);
        model.SetThumbnailSize(QSize(8, 8));
        // Before a picture has arrived the row already has a pixmap of the full size, so rows need
        // not change their height later.
        QCOMPARE(At(model, {0}).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(8, 8));
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        std::vector<Raster> pictures;
        for (int i = 0; i < 3; ++i)
            pictures.emplace_back(8, 8, 0xFF000000u | (std::uint32_t(i * 100) << 16));
        model.SetThumbnails(pictures);
        // No layout change is signalled: the rows stay where they are and only their data changes.
        QCOMPARE(layout.count(), 0);
        QCOMPARE(data.count(), 2);   // the root, and its two arguments as one run
        QCOMPARE(At(model, {1}).data(Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(0, 0), QColor(200, 0, 0));
        QVERIFY(model.HasThumbnails());
        QVERIFY(model.DeleteNode(At(model, {1})));
        // The node put in place of the deleted Y has no picture yet, and one node without a
        // picture is enough for the model to say no.
        QVERIFY(!model.HasThumbnails());
    }
};

QTEST_MAIN(ExpressionModelTest)
#include "expressionmodel_qttest.moc"
