// How the model follows the document's edits: the narrowest signals (no reset for an edit),
// indexes that stay with their rows, thumbnails kept outside the changed branch, history steps
// that hold the edit rather than the tree, and edits that change nothing are no edits. Qt's
// model tester watches every path in its fatal mode.
#include "document.h"
#include "expressionmodel.h"
#include "expressionstep.h"
#include "fakeappcontext.h"
#include "fileio.h"
#include "textarchive.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

QString Text(const Document& document)
{
    Expression& expression = const_cast<Expression&>(document.Tree());
    TextArchiveWriter writer(std::string{});
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    return QString::fromStdString(writer.Text());
}

void Start(Document& document, const std::string& text)
{
    QVERIFY(document.StartDefault());
    auto expression = document.NewExpression();
    TextArchiveReader reader(text, std::string{});
    QVERIFY(expression->Read(reader, expression->ResetPool()));
    document.ChangeExpression(expression, QStringLiteral("start"));
    document.UndoStack()->clear();
}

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

// Balanced: 2^(depth+1) - 1 nodes.
std::string Balanced(int depth)
{
    std::string text = "X[]";
    for (int level = 0; level < depth; ++level)
        text = "plus[" + text + "," + text + "]";
    return text;
}

// The thumbnails of every node, each of its own colour, in pre-order.
std::vector<Raster> Pictures(int count, std::uint32_t base)
{
    std::vector<Raster> pictures;
    for (int i = 0; i < count; ++i)
        pictures.emplace_back(4, 4, base + std::uint32_t(i));
    return pictures;
}

qint64 IconKey(const QModelIndex& index)
{
    return index.data(Qt::DecorationRole).value<QPixmap>().cacheKey();
}

// Counts what a model announces.
struct ModelSignals {
    explicit ModelSignals(QAbstractItemModel& model)
        : resets(&model, &QAbstractItemModel::modelReset), layouts(&model, &QAbstractItemModel::layoutChanged),
          inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          data(&model, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy resets, layouts, inserted, removed, data;
};

enum class Edit { Label, Insert, Delete, Paste, Move };

} // namespace

class ModelChangesTest : public QObject {
    Q_OBJECT
private slots:
    // Each edit announces only the rows it changed (rows added or removed where a node gained
    // or lost arguments, changed data elsewhere); the model is never reset and keeps every
    // other row's index. Undo and redo do the same.
    void editsAnnounceOnlyTheirRows_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<NodePath>("at");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::newRow("a label of the same arity") << int(Edit::Label) << NodePath{1, 0} << "cos"
                                                   << "plus[sin[X[]],minus[cos[Y[]],R[]]]" << 0 << 0;
        QTest::newRow("a terminal becomes a function") << int(Edit::Label) << NodePath{1, 1} << "plus"
                                                       << "plus[sin[X[]],minus[sin[Y[]],plus[RGB[0.000000,0.000000,0.000000],RGB[0.000000,0.000000,0.000000]]]]"
                                                       << 1 << 0;
        QTest::newRow("a function becomes a terminal") << int(Edit::Label) << NodePath{1} << "X"
                                                       << "plus[sin[X[]],X[]]" << 0 << 1;
        QTest::newRow("insert above") << int(Edit::Insert) << NodePath{0, 0} << ""
                                      << "plus[sin[id[X[]]],minus[sin[Y[]],R[]]]" << 1 << 0;
        QTest::newRow("delete a function") << int(Edit::Delete) << NodePath{1} << ""
                                           << "plus[sin[X[]],sin[Y[]]]" << 0 << 2;
        QTest::newRow("paste a branch") << int(Edit::Paste) << NodePath{0} << "times[Y[],Y[]]"
                                        << "plus[times[Y[],Y[]],minus[sin[Y[]],R[]]]" << 1 << 0;
        QTest::newRow("move among arguments") << int(Edit::Move) << NodePath{1, 1} << "1,0"
                                               << "plus[sin[X[]],minus[R[],sin[Y[]]]]" << 1 << 1;
        QTest::newRow("move onto another branch") << int(Edit::Move) << NodePath{1, 0} << "0"
                                                  << "plus[sin[Y[]],minus[R[],RGB[0.000000,0.000000,0.000000]]]" << 0
                                                  << 1;
    }

    void editsAnnounceOnlyTheirRows()
    {
        QFETCH(int, edit);
        QFETCH(NodePath, at);
        QFETCH(QString, argument);
        QFETCH(QString, result);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        const char* start = "plus[sin[X[]],minus[sin[Y[]],R[]]]";
        FakeAppContext app;
        Document document(app);
        Start(document, start);
        ExpressionModel model(document);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QStringList before = Labels(model);
        // The root's first argument lies outside every edit but one: its index must survive.
        const QPersistentModelIndex root = model.IndexOf({});
        const QPersistentModelIndex first = model.IndexOf({0, 0});
        ModelSignals heard(model);

        bool changed = false;
        const QModelIndex index = model.IndexOf(at);
        switch (Edit(edit)) {
        case Edit::Label:
            changed = model.setData(index, argument);
            break;
        case Edit::Insert:
            changed = model.InsertAbove(index);
            break;
        case Edit::Delete:
            changed = model.DeleteNode(index);
            break;
        case Edit::Paste: {
            QMimeData text;
            text.setText(argument);
            changed = model.PasteBranch(index, &text);
            break;
        }
        case Edit::Move: {
            std::unique_ptr<QMimeData> data(model.mimeData({index}));
            NodePath to;
            for (const QString& row : argument.split(QLatin1Char(',')))
                to.push_back(row.toInt());
            changed = model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, model.IndexOf(to));
            break;
        }
        }
        QVERIFY(changed);
        QCOMPARE(Text(document), result);
        QCOMPARE(heard.resets.count(), 0);
        QCOMPARE(heard.layouts.count(), 0);
        QCOMPARE(heard.inserted.count(), inserted);
        QCOMPARE(heard.removed.count(), removed);
        QVERIFY(heard.data.count() > 0);
        // The rows show the new expression, exactly as a model made afresh would.
        ExpressionModel fresh(document);
        QCOMPARE(Labels(model), Labels(fresh));
        QVERIFY(root.isValid());
        QCOMPARE(QModelIndex(root), model.IndexOf({}));
        if (!IsInBranch({0, 0}, at) && Edit(edit) != Edit::Move) {
            QVERIFY(first.isValid());
            QCOMPARE(first.data().toString(), QStringLiteral("X"));
        }

        document.UndoStack()->undo();
        QCOMPARE(Text(document), QString::fromLatin1(start));
        QCOMPARE(Labels(model), before);
        document.UndoStack()->redo();
        QCOMPARE(Text(document), result);
        QCOMPARE(Labels(model), Labels(fresh));
        QCOMPARE(heard.resets.count(), 0);
    }

    // A whole new expression resets the model, under the tester too.
    void aNewExpressionResets()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, "plus[X[],Y[]]");
        ExpressionModel model(document);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QVERIFY(document.GenerateRandom());
        QCOMPARE(resets.count(), 1);
        ExpressionModel fresh(document);
        QCOMPARE(Labels(model), Labels(fresh));
        document.UndoStack()->undo();
        QCOMPARE(resets.count(), 2);
        QCOMPARE(Labels(model), (QStringList{"plus", "X", "Y"}));
    }

    // A drop or a label that leaves the expression as it was is no edit: no step, no mark, no
    // signal. Dropping an argument onto the next one puts it just before that one: where it is.
    void editsThatChangeNothingAreNoEdits_data()
    {
        QTest::addColumn<NodePath>("from");
        QTest::addColumn<NodePath>("to");
        QTest::newRow("onto the next argument") << NodePath{0} << NodePath{1};
        QTest::newRow("onto the next argument, deeper") << NodePath{1, 0} << NodePath{1, 1};
        QTest::newRow("onto itself") << NodePath{1} << NodePath{1};
    }

    void editsThatChangeNothingAreNoEdits()
    {
        QFETCH(NodePath, from);
        QFETCH(NodePath, to);
        FakeAppContext app;
        Document document(app);
        Start(document, "minus[X[],plus[Y[],R[]]]");
        ExpressionModel model(document);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy changes(&document, &Document::expressionChanged);
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        std::unique_ptr<QMimeData> branch(model.mimeData({model.IndexOf(from)}));
        QVERIFY(!model.dropMimeData(branch.get(), Qt::MoveAction, -1, 0, model.IndexOf(to)));
        QVERIFY(model.setData(model.IndexOf(from), model.IndexOf(from).data().toString()));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(data.count(), 0);
        QCOMPARE(document.UndoStack()->count(), 0);
        QVERIFY(!document.IsModified());
        QCOMPARE(Text(document), QStringLiteral("minus[X[],plus[Y[],R[]]]"));
    }

    // After an edit the thumbnails of the changed branch and of its ancestors are made again;
    // every other row keeps its own picture, and only the new ones are announced.
    void anEditKeepsTheThumbnailsOutsideItsBranch()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, Balanced(3));   // 15 nodes
        ExpressionModel model(document);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.SetThumbnailSize(QSize(4, 4));
        model.SetThumbnails(Pictures(15, 0x100));
        QVERIFY(model.HasThumbnails());
        const qint64 sibling = IconKey(model.IndexOf({1}));
        const qint64 cousin = IconKey(model.IndexOf({0, 1}));
        const qint64 edited = IconKey(model.IndexOf({0, 0, 0}));

        // A leaf three levels down: it and its three ancestors lack their pictures now.
        QVERIFY(model.setData(model.IndexOf({0, 0, 0}), QStringLiteral("Y")));
        QVERIFY(model.LacksThumbnails());
        QCOMPARE(IconKey(model.IndexOf({1})), sibling);
        QCOMPARE(IconKey(model.IndexOf({0, 1})), cousin);
        QVERIFY(IconKey(model.IndexOf({0, 0, 0})) != edited);
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        const std::vector<Raster> next = Pictures(15, 0x200);
        model.SetThumbnails(next);
        QVERIFY(model.HasThumbnails());
        // Four rows on four levels: four notices, none for the rows that kept theirs.
        QCOMPARE(data.count(), 4);
        QCOMPARE(IconKey(model.IndexOf({1})), sibling);
        QCOMPARE(IconKey(model.IndexOf({0, 1})), cousin);
        // Pre-order: the edited leaf is the fourth node.
        QCOMPARE(model.IndexOf({0, 0, 0}).data(Qt::DecorationRole).value<QPixmap>().toImage().pixel(0, 0),
                 QColor(0, 0x2, 0x03).rgb());
    }

    // The history holds what each edit changed: a label edit of a leaf in a large tree keeps
    // two nodes, not two trees, and still undoes and redoes exactly.
    void historyHoldsTheEditsNotTheTrees()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, Balanced(12));   // 8191 nodes
        ExpressionModel model(document);
        const QString before = Text(document);
        const NodePath leaf(12, 1);
        QVERIFY(model.setData(model.IndexOf(leaf), QStringLiteral("Y")));
        const QString after = Text(document);
        QCOMPARE(document.UndoStack()->count(), 1);
        const auto* step = static_cast<const DocumentStep*>(document.UndoStack()->command(0));
        QCOMPARE(step->Nodes(), 2LL);
        QCOMPARE(step->text(), QStringLiteral("Edit node"));
        document.UndoStack()->undo();
        QCOMPARE(Text(document), before);
        document.UndoStack()->redo();
        QCOMPARE(Text(document), after);
    }

    // A branch pasted or dropped as text is held to the limits of a ".tesu" file.
    void textLongerThanAFileIsRefused()
    {
        FakeAppContext app;
        Document document(app);
        Start(document, "plus[X[],Y[]]");
        ExpressionModel model(document);
        QSignalSpy refused(&model, &ExpressionModel::dropRefused);
        QMimeData text;
        // A valid expression padded with spaces past four MiB.
        text.setText(QStringLiteral("sin[X[]]") + QString(int(kMaxExpressionFileBytes), QLatin1Char(' ')));
        QVERIFY(!model.PasteBranch(model.IndexOf({1}), &text));
        QVERIFY(!model.dropMimeData(&text, Qt::CopyAction, -1, 0, model.IndexOf({1})));
        QCOMPARE(refused.count(), 2);
        QVERIFY2(refused[0][0].toString().contains(QLatin1String("File too large (more than 4 MiB)")),
                 qPrintable(refused[0][0].toString()));
        QCOMPARE(document.UndoStack()->count(), 0);
        // The same text within the limit pastes.
        text.setText(QStringLiteral("sin[X[]]") + QString(1000, QLatin1Char(' ')));
        QVERIFY(model.PasteBranch(model.IndexOf({1}), &text));
        QCOMPARE(Text(document), QStringLiteral("plus[X[],sin[X[]]]"));
    }
};

QTEST_MAIN(ModelChangesTest)
#include "modelchanges_qttest.moc"
