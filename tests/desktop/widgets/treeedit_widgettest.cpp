// Editing the expression in its tree: labels, insert and delete node, drag and drop within a
// tree and between the trees of two documents, undo and redo, cut, copy and paste of
// branches, branches as new pictures, and expanding or collapsing whole branches.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressionmodel.h"
#include "expressionstep.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "textarchive.h"
#include "treepicture.h"
#include "treetesting.h"
#include "viewsettings.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

const QString kBlack = QStringLiteral("RGB[0.000000,0.000000,0.000000]");

void SmallPictures(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 48);
    store.WriteInt("Display", "DisplayY", 36);
    store.WriteInt("Tree", "ThumbSize", 16);
    store.WriteInt("Tree", "ExpandTree", 1);
}

QString Text(const Document& doc)
{
    return QString::fromStdString(ExpressionText(doc.Tree()));
}

// The expression with every bit of its parameters.
QString ExactText(const Document& doc)
{
    auto& expression = const_cast<Expression&>(doc.Tree());
    TextArchiveWriter writer(std::string{});
    writer.SetExactNumbers(true);
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    return QString::fromStdString(writer.Text());
}

// A document opened from `text`, and its tree view.
struct Opened {
    Document* doc = nullptr;
    ExpressionTreeView* tree = nullptr;
    DocumentWindow* window = nullptr;
};

Opened Open(Desktop& desktop, const QByteArray& text, const QString& name = QStringLiteral("start.tesu"))
{
    Opened opened;
    opened.doc = desktop.Window().OpenDocumentFile(desktop.WriteFile(name, text));
    if (!opened.doc)
        return opened;
    // Room for every row of the trees here.
    opened.window = desktop.Window().WindowOf(*opened.doc);
    opened.window->resize(360, 300);
    opened.tree = opened.window->TreeView();
    return opened;
}

bool Show(Desktop& desktop)
{
    desktop.Window().show();
    return QTest::qWaitForWindowExposed(&desktop.Window());
}

// A command of the tree's menu, by name.
QAction* TreeCommand(const ExpressionTreeView& tree, const char* name)
{
    return tree.TreeMenu()->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// Edits a label as a user does: F2 on the row, the text typed over the old one, Return. False
// when no editor opened. The edit itself ends in the event loop.
bool TypeOver(ExpressionTreeView& tree, const QModelIndex& index, const QString& text)
{
    tree.setCurrentIndex(index);
    QTest::keyClick(&tree, Qt::Key_F2);
    QLineEdit* editor = tree.LabelEditor();
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

int UndoSteps(Document& doc)
{
    return doc.UndoStack()->count();
}

// A branch dropped onto a node as the tree's drop does: moved within its tree (copied when
// `copy`), copied into another.
bool Drop(ExpressionTreeView& from, const QString& dragged, ExpressionTreeView& to, const QString& target,
          bool copy = false)
{
    const std::unique_ptr<QMimeData> data(from.Model()->mimeData({ItemAt(from, dragged)}));
    if (!data)
        return false;
    return to.Model()->dropMimeData(data.get(), copy ? Qt::CopyAction : Qt::MoveAction, -1, 0, ItemAt(to, target));
}

// Whether the picture view and the thumbnails show the document's expression.
QString ViewsShowTheExpression(Desktop& desktop, const Document& doc)
{
    if (!desktop.WaitForViews())
        return QStringLiteral("the views did not finish");
    DocumentWindow* window = desktop.Window().WindowOf(doc);
    const PictureView* view = window->GetPictureView();
    const QString picture =
        CompareRasters(view->DisplayRaster(), RenderReference(doc.Tree().GetRoot(), view->PictureSize().width(),
                                                              view->PictureSize().height(), doc.Antialias()));
    if (!picture.isEmpty())
        return QStringLiteral("picture: ") + picture;
    return CompareThumbnails(*window->TreeView());
}

// Presses the mouse on a row and moves it far enough for a drag. The offscreen platform has
// no drag loop of its own: the drag ends at once, and its data stay until the event loop
// runs; the test then sends the drag's events as the platform would. The drag, or null when
// none started.
QDrag* StartMouseDrag(ExpressionTreeView& tree, const QPoint& from)
{
    QWidget* viewport = tree.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(QApplication::startDragDistance() + 4, 0));
    QTest::mouseMove(viewport, from + QPoint(2 * QApplication::startDragDistance() + 8, 0));
    QDrag* drag = tree.findChild<QDrag*>();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
    return drag;
}

bool SameImage(const QImage& a, const QImage& b, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TreeEditTest : public QObject {
    Q_OBJECT
private slots:
    // Label edits through the label editor: accepted texts change the node, the edited row
    // stays selected; refused ones keep the expression and open the editor again.
    void labelEdits_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");    // empty: "Not accepted"
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("reason");    // why it was not accepted
        QTest::newRow("two arguments renamed sin keep the first")
            << QByteArray("plus[X[],Y[]]") << "" << "sin" << "sin[X[]]" << QStringList{"sin", "X"} << QString();
        QTest::newRow("a leaf renamed plus gets two black arguments")
            << QByteArray("sin[X[]]") << "0" << "plus" << "sin[plus[" + kBlack + "," + kBlack + "]]"
            << QStringList{"sin", "plus", "RGB(0.000, 0.000, 0.000)", "RGB(0.000, 0.000, 0.000)"} << QString();
        QTest::newRow("SPIR(0.250)") << QByteArray("sin[X[]]") << "0" << "SPIR(0.250)" << "sin[SPIR[0.250000]]"
                                     << QStringList{"sin", "SPIR(0.250)"} << QString();
        QTest::newRow("BW(.5) becomes BW(0.500)") << QByteArray("sin[X[]]") << "0" << "BW(.5)" << "sin[BW[0.500000]]"
                                                  << QStringList{"sin", "BW(0.500)"} << QString();
        // The other nodes keep their parameters exactly; they used to be rounded to the three
        // decimals of their labels.
        QTest::newRow("other parameters kept exactly")
            << QByteArray("plus[BW[0.123456],RGB[0.987654,-0.000400,0.5]]") << "" << "minus"
            << "minus[BW[0.123456],RGB[0.987654,-0.000400,0.500000]]"
            << QStringList{"minus", "BW(0.123)", "RGB(0.988, -0.000, 0.500)"} << QString();
        QTest::newRow("BW(1.001) is refused") << QByteArray("sin[X[]]") << "0" << "BW(1.001)" << QString()
                                              << QStringList{"sin", "X"}
                                              << "The numbers of BW(a) lie between -1 and 1.";
        QTest::newRow("names are case-sensitive") << QByteArray("plus[X[],Y[]]") << "" << "Sin" << QString()
                                                  << QStringList{"plus", "X", "Y"}
                                                  << "\"Sin\" is neither a function name (such as sin or plus) nor a "
                                                     "constant (such as BW(0.500)).";
        QTest::newRow("too few numbers") << QByteArray("sin[X[]]") << "0" << "RGB(0.5, 0.5)" << QString()
                                         << QStringList{"sin", "X"}
                                         << "RGB(a, b, c) takes 3 numbers separated by commas, closed by \")\".";
    }

    void labelEdits()
    {
        QFETCH(QByteArray, start);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QStringList, labels);
        QFETCH(QString, reason);
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, start);
        QVERIFY(opened.doc);
        ExpressionTreeView& tree = *opened.tree;
        Document& doc = *opened.doc;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(doc);
        const QString textBefore = Text(doc);
        const QStringList labelsBefore = LabelsInPreOrder(tree);
        SignalLog log(desktop.Window());
        QStringList labelsWhileRefused;
        desktop.ui.whileMessageShows = [&] { labelsWhileRefused = LabelsInPreOrder(tree); };
        QVERIFY(TypeOver(tree, ItemAt(tree, path), text));

        if (result.isEmpty()) {
            QVERIFY(WaitUntil([&] { return !desktop.ui.messages.empty() && tree.IsEditingLabel(); }));
            QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
            QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
            QCOMPARE(desktop.ui.messages[0].text, QStringLiteral("Not accepted\n\n") + reason);
            QCOMPARE(Text(doc), before);
            QVERIFY(!doc.IsModified());
            QCOMPARE(UndoSteps(doc), 0);
            // While the message says why, the tree shows the labels in effect, not the text.
            QCOMPARE(labelsWhileRefused, labelsBefore);
            // The row shows its old label, the editor the refused text, all of it selected.
            QCOMPARE(LabelsInPreOrder(tree), labels);
            QLineEdit* editor = tree.LabelEditor();
            QVERIFY(editor);
            QCOMPARE(tree.currentIndex(), ItemAt(tree, path));
            QCOMPARE(editor->text(), text);
            QCOMPARE(editor->selectedText(), text);
            // Nothing changed: the views still show the expression.
            QVERIFY(log.Signals(&doc).isEmpty());
            QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));
            // Corrected, the edit goes through.
            editor->setText(QStringLiteral("cos"));
            QTest::keyClick(editor, Qt::Key_Return);
            QVERIFY(WaitUntil([&] { return UndoSteps(doc) == 1; }));
            QCOMPARE(ItemAt(tree, path).data().toString(), QStringLiteral("cos"));
            QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
            return;
        }
        QVERIFY(WaitUntil([&] { return UndoSteps(doc) == 1 && !tree.IsEditingLabel(); }));
        QVERIFY(desktop.ui.messages.empty());
        QCOMPARE(Text(doc), result);
        QVERIFY(doc.IsModified());
        QCOMPARE(LabelsInPreOrder(tree), labels);
        QCOMPARE(log.Signals(&doc), (QStringList{"aboutToChange", "expressionChanged"}));
        // The edited row stays the selected one.
        QCOMPARE(tree.currentIndex(), ItemAt(tree, path));
        QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));
        // The undo step brings back the expression before the edit.
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(Text(doc), textBefore);
        QCOMPARE(LabelsInPreOrder(tree), labelsBefore);
        QVERIFY(!doc.UndoStack()->canUndo());
        QVERIFY(!desktop.Window().Action(command::kUndo)->isEnabled());
        QVERIFY(desktop.WaitForViews());
    }

    // Escape ends an edit without a change and without an undo step; so does Return on the
    // label as it was.
    void editsThatChangeNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << "nonsense" << int(Qt::Key_Escape);
        QTest::newRow("Return on the same label") << "Y" << int(Qt::Key_Return);
    }

    void editsThatChangeNothing()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[X[],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        SignalLog log(desktop.Window());
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("1")));
        QTest::keyClick(&tree, Qt::Key_F2);
        QLineEdit* editor = tree.LabelEditor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Y"));
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key(key));
        QVERIFY(WaitUntil([&] { return !tree.IsEditingLabel(); }));
        QCoreApplication::processEvents();
        QCOMPARE(LabelsInPreOrder(tree), (QStringList{"plus", "X", "Y"}));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[X[],Y[]]"));
        QCOMPARE(UndoSteps(*opened.doc), 0);
        QVERIFY(log.Signals(opened.doc).isEmpty());
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(!opened.doc->IsModified());
        // The next edit is one step.
        QVERIFY(Drop(tree, QStringLiteral("1"), tree, QStringLiteral("0")));
        QCOMPARE(UndoSteps(*opened.doc), 1);
        QVERIFY(desktop.WaitForViews());
    }

    // Thumbnails that arrive while a label is typed leave the typed text alone.
    void typedTextSurvivesArrivingThumbnails()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[sin[X[]],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        // An edit starts a new thumbnail pass; the next label is typed before it ends.
        QVERIFY(TypeOver(tree, ItemAt(tree, QStringLiteral("1")), QStringLiteral("R")));
        QVERIFY(WaitUntil([&] { return UndoSteps(*opened.doc) == 1 && !tree.IsEditingLabel(); }));
        const QModelIndex row = ItemAt(tree, QStringLiteral("0"));
        tree.setCurrentIndex(row);
        QTest::keyClick(&tree, Qt::Key_F2);
        QLineEdit* editor = tree.LabelEditor();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("co"));
        QVERIFY(desktop.WaitForViews());
        QVERIFY(tree.ThumbnailsAttached());
        // The rows' pictures change again as the thumbnails are calculated anew.
        tree.SetThumbnailSize(0);
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(tree.LabelEditor(), editor);
        QCOMPARE(editor->text(), QStringLiteral("co"));
        QTest::keyClicks(editor, QStringLiteral("s"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(WaitUntil([&] { return UndoSteps(*opened.doc) == 2; }));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[cos[X[]],R[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // "E&dit node" opens the editor on the row the menu was opened for, F2 on the selected one.
    void editNodeAndF2OpenTheEditor()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "if3[X[],Y[],R[]]");
        ExpressionTreeView& tree = *opened.tree;
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0")));
        // The menu is asked for on the third argument: that row becomes the one it acts on.
        const QPoint at = tree.visualRect(ItemAt(tree, QStringLiteral("2"))).center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &request);
        QVERIFY(tree.TreeMenu()->isVisible());
        tree.TreeMenu()->close();
        QAction* editNode = TreeCommand(tree, command::kEditNode);
        QVERIFY(editNode);
        QCOMPARE(editNode->text(), QStringLiteral("E&dit node"));
        QVERIFY(editNode->isEnabled());
        QCOMPARE(editNode->shortcut(), QKeySequence(Qt::Key_F2));
        editNode->trigger();
        QVERIFY(tree.LabelEditor());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("R"));
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(WaitUntil([&] { return !tree.IsEditingLabel(); }));

        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("1")));
        QTest::keyClick(&tree, Qt::Key_F2);
        QVERIFY(tree.LabelEditor());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("Y"));
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(desktop.WaitForViews());
    }

    // Insert node puts "id" above the node, in its place among its siblings, and into the
    // expression at once: the document is modified, the new row is selected with its label
    // open to be renamed, and saving keeps the new node.
    void insertNode_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("inserted");  // the expression with the "id" node
        QTest::addColumn<QString>("renamed");   // the expression after "id" is renamed "neg"
        QTest::newRow("first argument") << QByteArray("minus[X[],Y[]]") << "0" << QStringList{"minus", "id", "X", "Y"}
                                        << "minus[id[X[]],Y[]]" << "minus[neg[X[]],Y[]]";
        QTest::newRow("second argument") << QByteArray("minus[X[],Y[]]") << "1"
                                         << QStringList{"minus", "X", "id", "Y"} << "minus[X[],id[Y[]]]"
                                         << "minus[X[],neg[Y[]]]";
        QTest::newRow("a branch") << QByteArray("plus[sin[R[]],Y[]]") << "0"
                                  << QStringList{"plus", "id", "sin", "R", "Y"} << "plus[id[sin[R[]]],Y[]]"
                                  << "plus[neg[sin[R[]]],Y[]]";
        QTest::newRow("the root") << QByteArray("minus[X[],Y[]]") << "" << QStringList{"id", "minus", "X", "Y"}
                                  << "id[minus[X[],Y[]]]" << "neg[minus[X[],Y[]]]";
    }

    void insertNode()
    {
        QFETCH(QByteArray, start);
        QFETCH(QString, path);
        QFETCH(QStringList, labels);
        QFETCH(QString, inserted);
        QFETCH(QString, renamed);
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, start);
        ExpressionTreeView& tree = *opened.tree;
        Document& doc = *opened.doc;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(doc);
        QVERIFY(!doc.IsModified());
        SignalLog log(desktop.Window());
        const QImage thumbnail = IconImage(ItemAt(tree, path));
        QVERIFY(!thumbnail.isNull());
        tree.setCurrentIndex(ItemAt(tree, path));
        TreeCommand(tree, command::kInsertNode)->trigger();
        QCOMPARE(LabelsInPreOrder(tree), labels);
        QCOMPARE(Text(doc), inserted);
        QVERIFY(doc.IsModified());
        QCOMPARE(log.Signals(&doc), (QStringList{"aboutToChange", "expressionChanged"}));
        QCOMPARE(UndoSteps(doc), 1);
        // The new row is selected, its label open with all of it selected; not bold, and once
        // calculated its thumbnail is that of the branch below it (id changes nothing).
        const QModelIndex insertedRow = ItemAt(tree, path);
        QCOMPARE(insertedRow.data().toString(), QStringLiteral("id"));
        QCOMPARE(tree.currentIndex(), insertedRow);
        QVERIFY(tree.LabelEditor());
        QCOMPARE(tree.LabelEditor()->selectedText(), QStringLiteral("id"));
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(!insertedRow.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(IconImage(ItemAt(tree, path)), thumbnail);
        QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));

        // Saved, the file holds the new node.
        desktop.Window().Trigger(command::kSave);
        QVERIFY(!doc.IsModified());
        QFile saved(doc.FilePath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(saved.readAll()), inserted);

        QVERIFY(TypeOver(tree, ItemAt(tree, path), QStringLiteral("neg")));
        QVERIFY(WaitUntil([&] { return UndoSteps(doc) == 2; }));
        QCOMPARE(Text(doc), renamed);
        QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));
        QVERIFY(doc.IsModified());
        // Two steps back: before the rename the saved expression with "id", unmodified again;
        // before the insert the start, which no file holds now: modified.
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(Text(doc), inserted);
        QVERIFY(!doc.IsModified());
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(Text(doc), before);
        QVERIFY(doc.IsModified());
        QVERIFY(desktop.WaitForViews());
    }

    // The label of a new node is open at once: what is typed names it, and the row stays
    // selected.
    void insertedNodeIsRenamedByTyping()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[sin[R[]],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0.0")));
        TreeCommand(tree, command::kInsertNode)->trigger();
        QLineEdit* editor = tree.LabelEditor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("cub"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(WaitUntil([&] { return UndoSteps(*opened.doc) == 2 && !tree.IsEditingLabel(); }));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[sin[cub[R[]]],Y[]]"));
        QCOMPARE(tree.currentIndex(), ItemAt(tree, QStringLiteral("0.0")));
        QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("cub"));
        // Undo takes the name back, then the node.
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[sin[id[R[]]],Y[]]"));
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[sin[R[]],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // Drops within one tree: moves among siblings, replacements, moves in place of an
    // ancestor, the refusal of a drop onto the dragged branch, and copies.
    void drops_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("result");   // empty: refused; "=": nothing happens
        QTest::newRow("second onto first swaps") << QByteArray("plus[X[],Y[]]") << "1" << "0" << false << "plus[Y[],X[]]";
        QTest::newRow("C onto A gives C, A, B") << QByteArray("if3[X[],Y[],R[]]") << "2" << "0" << false
                                                << "if3[R[],X[],Y[]]";
        QTest::newRow("A onto C gives B, A, C") << QByteArray("if3[X[],Y[],R[]]") << "0" << "2" << false
                                                << "if3[Y[],X[],R[]]";
        QTest::newRow("X out of minus(X, Y)") << QByteArray("plus[minus[X[],Y[]],R[]]") << "0.0" << "1" << false
                                              << "plus[minus[Y[]," + kBlack + "],X[]]";
        QTest::newRow("grandchild onto grandparent") << QByteArray("rgb[plus[sin[X[]],Y[]],R[],PHI[]]") << "0.0.0"
                                                     << "0" << false << "rgb[X[],R[],PHI[]]";
        QTest::newRow("child onto parent") << QByteArray("rgb[plus[sin[X[]],Y[]],R[],PHI[]]") << "0.0" << "0"
                                           << false << "rgb[sin[X[]],R[],PHI[]]";
        QTest::newRow("onto the root") << QByteArray("rgb[plus[sin[X[]],Y[]],R[],PHI[]]") << "0.0" << "" << false
                                       << "sin[X[]]";
        QTest::newRow("onto its own child") << QByteArray("rgb[plus[sin[X[]],Y[]],R[],PHI[]]") << "0" << "0.1"
                                            << false << QString();
        QTest::newRow("onto its own grandchild") << QByteArray("rgb[plus[sin[X[]],Y[]],R[],PHI[]]") << "0" << "0.0.0"
                                                 << false << QString();
        QTest::newRow("onto itself") << QByteArray("plus[X[],Y[]]") << "1" << "1" << false << "=";
        QTest::newRow("Shift: a copy replaces a sibling") << QByteArray("plus[X[],Y[]]") << "1" << "0" << true
                                                          << "plus[Y[],Y[]]";
        QTest::newRow("Shift: a copy replaces another branch")
            << QByteArray("plus[minus[X[],Y[]],R[]]") << "0.0" << "1" << true << "plus[minus[X[],Y[]],X[]]";
        QTest::newRow("Shift: a copy into its own branch")
            << QByteArray("plus[sin[X[]],Y[]]") << "0" << "0.0" << true << "plus[sin[sin[X[]]],Y[]]";
    }

    void drops()
    {
        QFETCH(QByteArray, start);
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, copy);
        QFETCH(QString, result);
        Desktop desktop(SmallPictures);
        const Opened opened = Open(desktop, start);
        ExpressionTreeView& tree = *opened.tree;
        Document& doc = *opened.doc;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(doc);
        SignalLog log(desktop.Window());
        const bool changed = Drop(tree, dragged, tree, target, copy);
        QCoreApplication::processEvents();
        if (result.isEmpty() || result == QStringLiteral("=")) {
            QVERIFY(!changed);
            QCOMPARE(Text(doc), before);
            QCOMPARE(UndoSteps(doc), 0);
            QVERIFY(log.Signals(&doc).isEmpty());
            QVERIFY(!doc.IsModified());
            if (result.isEmpty()) {
                QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
                QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
                QCOMPARE(desktop.ui.messages[0].text, QStringLiteral("An item can't be dropped onto one of its children"));
            } else {
                QVERIFY(desktop.ui.messages.empty());
            }
            return;
        }
        QVERIFY(changed);
        QVERIFY(desktop.ui.messages.empty());
        QCOMPARE(Text(doc), result);
        QCOMPARE(log.Signals(&doc), (QStringList{"aboutToChange", "expressionChanged"}));
        QVERIFY(doc.IsModified());
        QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));
        QCOMPARE(UndoSteps(doc), 1);
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(Text(doc), before);
        // Back to what the file holds: not modified.
        QVERIFY(!doc.IsModified());
        QVERIFY(desktop.WaitForViews());
    }

    // The modified mark follows the expression through saves and undo: a move, Save, then
    // Undo shows an expression the file does not hold, and closing asks about it.
    void undoPastASaveMarksTheDocumentModified()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "minus[X[],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        QVERIFY(Drop(tree, QStringLiteral("1"), tree, QStringLiteral("0")));
        QCOMPARE(Text(*opened.doc), QStringLiteral("minus[Y[],X[]]"));
        QVERIFY(opened.doc->IsModified());
        desktop.Window().Trigger(command::kSave);
        QVERIFY(!opened.doc->IsModified());
        QVERIFY(!opened.window->isWindowModified());

        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(Text(*opened.doc), QStringLiteral("minus[X[],Y[]]"));
        QVERIFY(opened.doc->IsModified());
        QVERIFY(opened.window->isWindowModified());
        const std::size_t documents = desktop.Window().Documents().size();
        desktop.ui.saveAnswers.push_back(UiServices::SaveChoice::Cancel);
        desktop.Window().MdiArea()->setActiveSubWindow(opened.window);
        desktop.Window().Trigger(command::kClose);
        QCOMPARE(desktop.ui.saveQuestions, std::vector<QString>{opened.doc->Title()});
        QCOMPARE(desktop.Window().Documents().size(), documents);
    }

    // A copy that would make the tree deeper than an expression may be is refused, and the
    // tree shows the unchanged expression again.
    void aCopyTooDeepIsRefused()
    {
        Desktop desktop([](SettingsStore& store) {
            SmallPictures(store);
            store.WriteInt("Tree", "ThumbSize", 0);
        });
        const int levels = 600;
        const QByteArray chain = QByteArray("sin[").repeated(levels) + "X[]" + QByteArray("]").repeated(levels);
        const Opened opened = Open(desktop, "plus[" + chain + ",Y[]]");
        QVERIFY(opened.doc);
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(*opened.doc);
        const QString deepest = QStringList(levels + 1, QStringLiteral("0")).join(QLatin1Char('.'));
        QVERIFY(ItemAt(tree, deepest).isValid());
        QVERIFY(!Drop(tree, QStringLiteral("0"), tree, deepest, true));
        QVERIFY(WaitUntil([&] { return !desktop.ui.messages.empty(); }));
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages[0].text, QStringLiteral("Not accepted\n\nThe tree would be deeper than 1000 levels."));
        QCOMPARE(Text(*opened.doc), before);
        QCOMPARE(UndoSteps(*opened.doc), 0);
        QCOMPARE(int(ItemsInPreOrder(tree).size()), levels + 3);
        // Half as deep goes through.
        QVERIFY(Drop(tree, QStringLiteral("0"), tree, QStringList(levels / 2, QStringLiteral("0")).join(QLatin1Char('.')),
                     true));
        QCOMPARE(UndoSteps(*opened.doc), 1);
        QVERIFY(desktop.WaitForViews());
    }

    // A drag with the mouse: the branch is picked up with its picture under the cursor, the
    // row under the cursor is marked as the place of the drop, and the drop moves the branch
    // (with Shift: copies it).
    void mouseDragMovesABranch_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("result");
        QTest::newRow("move") << false << "if3[R[],X[],Y[]]";
        QTest::newRow("Shift copies") << true << "if3[R[],Y[],R[]]";
    }

    void mouseDragMovesABranch()
    {
        QFETCH(bool, shift);
        QFETCH(QString, result);
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "if3[X[],Y[],R[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        QWidget* viewport = tree.viewport();
        const QModelIndex dragged = ItemAt(tree, QStringLiteral("2"));
        const QModelIndex target = ItemAt(tree, QStringLiteral("0"));
        const QPoint from = tree.visualRect(dragged).center();
        const QPoint to = tree.visualRect(target).center();
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QDrag* drag = StartMouseDrag(tree, from);
        QVERIFY(drag);
        QVERIFY(!drag->pixmap().isNull());
        // Picked up where the mouse pressed it.
        QCOMPARE(drag->hotSpot(), from - tree.visualRect(dragged).topLeft());
        QVERIFY(ExpressionModel::HoldsBranch(drag->mimeData()));

        const QImage before = Grab(viewport);
        QDragEnterEvent enter(from, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(to, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), shift ? Qt::CopyAction : Qt::MoveAction);
        // The target's row is marked, the others are not.
        const QImage over = Grab(viewport);
        const QRect targetRow = tree.visualRect(target).adjusted(-2, -2, 2, 2);
        QVERIFY(!SameImage(before, over, targetRow.intersected(viewport->rect())));
        const QRect lastRow = tree.visualRect(ItemsInPreOrder(tree).back());
        QVERIFY(SameImage(before, over, lastRow.adjusted(0, 3, 0, 0)));
        // Below the rows there is nothing to drop onto.
        const QPoint below(5, tree.visualRect(ItemsInPreOrder(tree).back()).bottom() + 30);
        QDragMoveEvent away(below, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &away);
        QVERIFY(!away.isAccepted());
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(to, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(Text(*opened.doc), result);
        QCOMPARE(UndoSteps(*opened.doc), 1);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // Dropped onto one of its own children, a branch stays where it is and the user is told why.
    void aDropOntoItsOwnChildSaysWhy()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[sin[cos[X[]]],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        tree.expandAll();
        QWidget* viewport = tree.viewport();
        const QPoint from = tree.visualRect(ItemAt(tree, QStringLiteral("0"))).center();
        const QPoint to = tree.visualRect(ItemAt(tree, QStringLiteral("0.0"))).center();
        QDrag* drag = StartMouseDrag(tree, from);
        QVERIFY(drag);
        QDragEnterEvent enter(from, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(to, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(to, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(WaitUntil([&] { return !desktop.ui.messages.empty(); }, 5000));
        QCOMPARE(desktop.ui.messages[0].text, QStringLiteral("An item can't be dropped onto one of its children"));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[sin[cos[X[]]],Y[]]"));
        QCOMPARE(UndoSteps(*opened.doc), 0);
    }

    // While a drag rests on a collapsed row, the row opens after a moment; near the bottom
    // edge the tree scrolls.
    void restingDragExpandsAndScrolls()
    {
        Desktop desktop([](SettingsStore& store) {
            SmallPictures(store);
            store.WriteInt("Tree", "ExpandTree", 0);
        });
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "rgb[plus[sin[X[]],cos[Y[]]],R[],neg[times[PHI[],if[X[],Y[],R[]]]]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        tree.setCurrentIndex(ItemAt(tree, QString()));
        TreeCommand(tree, command::kExpandFully)->trigger();
        const QModelIndex collapsed = ItemAt(tree, QStringLiteral("2"));
        tree.collapse(collapsed);
        opened.window->resize(320, 120);
        QVERIFY(WaitUntil([&] { return tree.verticalScrollBar()->maximum() > 0; }));
        QWidget* viewport = tree.viewport();
        tree.scrollToTop();
        QDrag* drag = StartMouseDrag(tree, tree.visualRect(ItemAt(tree, QStringLiteral("0"))).center());
        QVERIFY(drag);
        // The view follows the cursor while a drag rests, as the platform places it.
        auto moveTo = [&](const QPoint& at) {
            QCursor::setPos(viewport->mapToGlobal(at));
            QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
        };
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        // At the bottom edge the tree scrolls, step after step.
        const int first = tree.verticalScrollBar()->value();
        moveTo(QPoint(5, viewport->height() - 3));
        QVERIFY(WaitUntil([&] { return tree.verticalScrollBar()->value() > first; }, 5000));
        QVERIFY(WaitUntil([&] { return tree.verticalScrollBar()->value() > first + 1 ||
                                       tree.verticalScrollBar()->value() == tree.verticalScrollBar()->maximum(); },
                          5000));
        // Resting on the collapsed row opens it.
        moveTo(QPoint(5, viewport->height() / 2));
        tree.collapse(collapsed);
        tree.scrollTo(collapsed, QAbstractItemView::PositionAtCenter);
        QCoreApplication::processEvents();
        moveTo(tree.visualRect(collapsed).center());
        QVERIFY(!tree.isExpanded(collapsed));
        QVERIFY(WaitUntil([&] { return tree.isExpanded(collapsed); }, 5000));
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
        // Nothing was dropped.
        QCOMPARE(UndoSteps(*opened.doc), 0);
        QVERIFY(desktop.WaitForViews());
    }

    // The root cannot be picked up.
    void theRootIsNotDragged()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[X[],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        QVERIFY(!StartMouseDrag(tree, tree.visualRect(ItemAt(tree, QString())).center()));
        // The same moves on an argument start a drag.
        QVERIFY(StartMouseDrag(tree, tree.visualRect(ItemAt(tree, QStringLiteral("1"))).center()));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[X[],Y[]]"));
        QCOMPARE(UndoSteps(*opened.doc), 0);
    }

    // A branch dropped onto another document's tree: a copy takes the target's place there,
    // with an undo step there only; the source is unchanged.
    void branchBetweenTwoDocuments()
    {
        Desktop desktop(SmallPictures);
        const Opened source = Open(desktop, "plus[sin[X[]],Y[]]", QStringLiteral("source.tesu"));
        const Opened target = Open(desktop, "minus[R[],PHI[]]", QStringLiteral("target.tesu"));
        QVERIFY(source.doc && target.doc && source.doc != target.doc);
        QVERIFY(desktop.WaitForViews());
        SignalLog log(desktop.Window());
        // A move asked for across documents is a copy.
        QVERIFY(Drop(*source.tree, QStringLiteral("0"), *target.tree, QStringLiteral("1")));
        QCOMPARE(Text(*target.doc), QStringLiteral("minus[R[],sin[X[]]]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QCOMPARE(LabelsInPreOrder(*source.tree), (QStringList{"plus", "sin", "X", "Y"}));
        QCOMPARE(UndoSteps(*target.doc), 1);
        QCOMPARE(UndoSteps(*source.doc), 0);
        QVERIFY(log.Signals(source.doc).isEmpty());
        QCOMPARE(log.Signals(target.doc), (QStringList{"aboutToChange", "expressionChanged"}));
        QVERIFY(!source.doc->IsModified());
        QVERIFY(target.doc->IsModified());
        QVERIFY2(ViewsShowTheExpression(desktop, *target.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *target.doc)));

        // Undo follows the active window: the source has nothing to undo.
        MainWindow& main = desktop.Window();
        main.MdiArea()->setActiveSubWindow(source.window);
        QCOMPARE(desktop.ActiveDocument(), source.doc);
        QVERIFY(!main.Action(command::kUndo)->isEnabled());
        main.MdiArea()->setActiveSubWindow(target.window);
        QCOMPARE(desktop.ActiveDocument(), target.doc);
        QVERIFY(main.Action(command::kUndo)->isEnabled());
        main.Trigger(command::kUndo);
        QCOMPARE(Text(*target.doc), QStringLiteral("minus[R[],PHI[]]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QVERIFY(!main.Action(command::kUndo)->isEnabled());

        // Onto the other tree's root: the whole expression there is replaced.
        QVERIFY(Drop(*source.tree, QStringLiteral("1"), *target.tree, QString()));
        QCOMPARE(Text(*target.doc), QStringLiteral("Y[]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // The same with the mouse, from one window's tree to the other's: the branch is copied,
    // and the window it was dropped into becomes the active one, its Undo at hand.
    void mouseDragBetweenTwoDocuments()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened source = Open(desktop, "plus[sin[X[]],Y[]]", QStringLiteral("source.tesu"));
        const Opened target = Open(desktop, "minus[R[],PHI[]]", QStringLiteral("target.tesu"));
        MainWindow& main = desktop.Window();
        main.MdiArea()->tileSubWindows();
        QVERIFY(desktop.WaitForViews());
        main.MdiArea()->setActiveSubWindow(source.window);
        QCOMPARE(desktop.ActiveWindow(), source.window);
        QVERIFY(!main.Action(command::kUndo)->isEnabled());
        QWidget* to = target.tree->viewport();
        const QPoint start = source.tree->visualRect(ItemAt(*source.tree, QStringLiteral("0"))).center();
        const QPoint end = target.tree->visualRect(ItemAt(*target.tree, QStringLiteral("0"))).center();
        QDrag* drag = StartMouseDrag(*source.tree, start);
        QVERIFY(drag);
        QDragEnterEvent enter(end, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(to, &enter);
        QDragMoveEvent move(end, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(to, &move);
        // Into another document a branch is always copied.
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(end, Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(to, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCOMPARE(Text(*target.doc), QStringLiteral("minus[sin[X[]],PHI[]]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QCOMPARE(UndoSteps(*source.doc), 0);
        QCOMPARE(UndoSteps(*target.doc), 1);
        QCOMPARE(desktop.ActiveWindow(), target.window);
        QVERIFY(main.Action(command::kUndo)->isEnabled());
        main.Trigger(command::kUndo);
        QCOMPARE(Text(*target.doc), QStringLiteral("minus[R[],PHI[]]"));
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // At most 64 undo steps: after 70 edits the 64 newest can be undone, back to the
    // expression after the sixth edit.
    void undoKeepsTheLast64Edits()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "sin[BW[0.000000]]");
        ExpressionTreeView& tree = *opened.tree;
        MainWindow& main = desktop.Window();
        QVERIFY(desktop.WaitForViews());
        QVERIFY(!main.Action(command::kUndo)->isEnabled());
        for (int edit = 1; edit <= 70; ++edit) {
            const QString label = QStringLiteral("BW(%1)").arg(edit / 1000.0, 0, 'f', 3);
            QVERIFY(TypeOver(tree, ItemAt(tree, QStringLiteral("0")), label));
            QVERIFY2(WaitUntil([&] {
                         return UndoSteps(*opened.doc) == std::min(edit, 64) && !tree.IsEditingLabel() &&
                                ItemAt(tree, QStringLiteral("0")).data().toString() == label;
                     }),
                     qPrintable(QStringLiteral("edit %1: %2 steps, %3")
                                    .arg(edit)
                                    .arg(UndoSteps(*opened.doc))
                                    .arg(ItemAt(tree, QStringLiteral("0")).data().toString())));
        }
        QCOMPARE(Text(*opened.doc), QStringLiteral("sin[BW[0.070000]]"));
        QCOMPARE(UndoSteps(*opened.doc), Document::kUndoLimit);
        QVERIFY(main.Action(command::kUndo)->isEnabled());
        for (int step = 0; step < 64; ++step)
            main.Trigger(command::kUndo);
        QCOMPARE(Text(*opened.doc), QStringLiteral("sin[BW[0.006000]]"));
        QVERIFY(!main.Action(command::kUndo)->isEnabled());
        main.Trigger(command::kUndo);
        QCOMPARE(Text(*opened.doc), QStringLiteral("sin[BW[0.006000]]"));
        // The file holds none of the states the history still has: modified.
        QVERIFY(opened.doc->IsModified());
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
    }

    // Edits in quick succession, none waiting for the calculations: the views end with the
    // last tree.
    void quickEditsEndWithTheLastTree()
    {
        Desktop desktop(SmallPictures);
        const Opened opened = Open(desktop, "rgb[plus[sin[X[]],Y[]],R[],PHI[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(Drop(tree, QStringLiteral("2"), tree, QStringLiteral("0")));
        QVERIFY(Drop(tree, QStringLiteral("1.0"), tree, QStringLiteral("2"), true));
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("1")));
        TreeCommand(tree, command::kInsertNode)->trigger();
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(Drop(tree, QStringLiteral("0"), tree, QStringLiteral("2")));
        desktop.Window().Trigger(command::kUndo);
        QVERIFY(Drop(tree, QStringLiteral("1"), tree, QStringLiteral("0")));
        QCOMPARE(Text(*opened.doc), QStringLiteral("rgb[id[plus[sin[X[]],Y[]]],PHI[],sin[X[]]]"));
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
    }

    // Copy in the tree: the current node's branch as text, with the whole tree as a picture;
    // while a label is edited, the editor's selection. Paste takes the clipboard's text into an
    // open label editor.
    void copyAndPaste()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[sin[X[]],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        MainWindow& main = desktop.Window();
        QVERIFY(desktop.WaitForViews());
        tree.setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([&] { return tree.hasFocus(); }));
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0")));
        const QRect extent = TreePicture(tree).Extent();
        main.Trigger(command::kCopy);
        QCOMPARE(desktop.ui.clipboardImage.size(), QSize(extent.width() + 16 + 70, extent.height() + 8));
        QCOMPARE(desktop.ui.clipboardText, QStringLiteral("sin[X[]]"));
        QVERIFY(desktop.ui.ClipboardData()->hasFormat(ExpressionModel::kBranchMimeType));
        // The branch can be pasted onto the current node.
        QVERIFY(main.Action(command::kPaste)->isEnabled());

        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0")));
        QTest::keyClick(&tree, Qt::Key_F2);
        QLineEdit* editor = tree.LabelEditor();
        QVERIFY(editor);
        desktop.ui.SetClipboardText(QStringLiteral("cos"));
        QVERIFY(main.Action(command::kPaste)->isEnabled());
        desktop.ui.SetClipboardText(QString());
        QVERIFY(!main.Action(command::kPaste)->isEnabled());   // nothing to paste

        // The editor's selection goes to the clipboard as text, and no picture with it.
        desktop.ui.clipboardImage = QImage();
        editor->setSelection(0, 2);
        main.Trigger(command::kCopy);
        QCOMPARE(desktop.ui.clipboardText, QStringLiteral("si"));
        QVERIFY(desktop.ui.clipboardImage.isNull());
        desktop.ui.SetClipboardText(QStringLiteral("cos"));
        editor->selectAll();
        main.Trigger(command::kPaste);
        QCOMPARE(editor->text(), QStringLiteral("cos"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(WaitUntil([&] { return UndoSteps(*opened.doc) == 1; }));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[cos[X[]],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // Branches through the clipboard: copied and pasted within a document and into another
    // one with every bit of their parameters, cut (copied, then the node deleted), and text
    // from outside the program pasted as a branch; text that is no expression is refused.
    void cutCopyAndPasteBranches()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened source = Open(desktop, "rgb[BW[0.8187201234567],times[X[],RGB[0.123456789,-0.987654321,0.5]],"
                                            "SPIR[0.3333333333]]",
                                   QStringLiteral("source.tesu"));
        const Opened target = Open(desktop, "minus[X[],Y[]]", QStringLiteral("target.tesu"));
        QVERIFY(source.doc && target.doc);
        QVERIFY(desktop.WaitForViews());
        ExpressionTreeView& from = *source.tree;
        ExpressionTreeView& to = *target.tree;

        // Within a document: the branch of "times" onto "SPIR".
        from.setCurrentIndex(ItemAt(from, QStringLiteral("1")));
        TreeCommand(from, command::kCopy)->trigger();
        QCOMPARE(desktop.ui.clipboardText, QStringLiteral("times[X[],RGB[0.123457,-0.987654,0.500000]]"));
        from.setCurrentIndex(ItemAt(from, QStringLiteral("2")));
        QVERIFY(TreeCommand(from, command::kPaste)->isEnabled());
        TreeCommand(from, command::kPaste)->trigger();
        QCOMPARE(ExactText(*source.doc),
                 QStringLiteral("rgb[BW[0.8187201234567],times[X[],RGB[0.123456789,-0.987654321,0.5]],"
                                "times[X[],RGB[0.123456789,-0.987654321,0.5]]]"));
        QCOMPARE(UndoSteps(*source.doc), 1);
        QCOMPARE(from.currentIndex(), ItemAt(from, QStringLiteral("2")));

        // Into another document, whose window then shows it; the source stays as it is.
        desktop.Window().MdiArea()->setActiveSubWindow(target.window);
        to.setCurrentIndex(ItemAt(to, QStringLiteral("1")));
        TreeCommand(to, command::kPaste)->trigger();
        QCOMPARE(ExactText(*target.doc), QStringLiteral("minus[X[],times[X[],RGB[0.123456789,-0.987654321,0.5]]]"));
        QCOMPARE(UndoSteps(*target.doc), 1);
        QCOMPARE(UndoSteps(*source.doc), 1);
        QVERIFY2(ViewsShowTheExpression(desktop, *target.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *target.doc)));

        // Cut: the branch goes to the clipboard and the node is deleted (the function gives
        // way to its first argument).
        desktop.Window().MdiArea()->setActiveSubWindow(source.window);
        from.setCurrentIndex(ItemAt(from, QStringLiteral("1")));
        TreeCommand(from, command::kCut)->trigger();
        QCOMPARE(desktop.ui.clipboardText, QStringLiteral("times[X[],RGB[0.123457,-0.987654,0.500000]]"));
        QCOMPARE(ExactText(*source.doc),
                 QStringLiteral("rgb[BW[0.8187201234567],X[],times[X[],RGB[0.123456789,-0.987654321,0.5]]]"));
        QCOMPARE(UndoSteps(*source.doc), 2);
        to.setCurrentIndex(ItemAt(to, QString()));
        TreeCommand(to, command::kPaste)->trigger();
        QCOMPARE(ExactText(*target.doc), QStringLiteral("times[X[],RGB[0.123456789,-0.987654321,0.5]]"));

        // Text from outside the program, as a text editor would put it there.
        desktop.ui.SetClipboardText(QStringLiteral("  sin[BW[0.25]]\n"));
        to.setCurrentIndex(ItemAt(to, QStringLiteral("0")));
        QVERIFY(TreeCommand(to, command::kPaste)->isEnabled());
        TreeCommand(to, command::kPaste)->trigger();
        QCOMPARE(Text(*target.doc), QStringLiteral("times[sin[BW[0.250000]],RGB[0.123457,-0.987654,0.500000]]"));
        desktop.ui.SetClipboardText(QStringLiteral("hello"));
        const QString before = ExactText(*target.doc);
        TreeCommand(to, command::kPaste)->trigger();
        QVERIFY(WaitUntil([&] { return !desktop.ui.messages.empty(); }));
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages[0].text, QStringLiteral("The clipboard holds no expression."));
        QCOMPARE(ExactText(*target.doc), before);
        QVERIFY(desktop.WaitForViews());
    }

    // Delete node, by its menu item or the Del key: a function gives way to its first
    // argument, a terminal becomes a BW constant; the row stays selected, every other node
    // keeps its parameters exactly, and undo brings the node back.
    void deleteNode_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("result");
        const QString rest = QStringLiteral(",SPIR[0.3333333333]]");
        QTest::newRow("a function, by the menu") << "1" << false << "rgb[BW[0.8187201234567],X[]" + rest;
        QTest::newRow("a function, by Del") << "1" << true << "rgb[BW[0.8187201234567],X[]" + rest;
        QTest::newRow("a terminal, by the menu")
            << "1.1" << false << "rgb[BW[0.8187201234567],times[X[],BW[0]]" + rest;
        QTest::newRow("a terminal, by Del") << "0" << true
                                            << "rgb[BW[0],times[X[],RGB[0.123456789,-0.987654321,0.5]]" + rest;
        QTest::newRow("the root") << "" << true << "BW[0.8187201234567]";
    }

    void deleteNode()
    {
        QFETCH(QString, path);
        QFETCH(bool, key);
        QFETCH(QString, result);
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "rgb[BW[0.8187201234567],times[X[],RGB[0.123456789,-0.987654321,0.5]],"
                                            "SPIR[0.3333333333]]");
        ExpressionTreeView& tree = *opened.tree;
        Document& doc = *opened.doc;
        QVERIFY(desktop.WaitForViews());
        const QString before = ExactText(doc);
        tree.setCurrentIndex(ItemAt(tree, path));
        QAction* deleteNode = TreeCommand(tree, command::kDeleteNode);
        QVERIFY(deleteNode);
        QCOMPARE(deleteNode->text(), QStringLiteral("De&lete node"));
        if (key)
            QTest::keyClick(&tree, Qt::Key_Delete);
        else
            deleteNode->trigger();
        QCOMPARE(ExactText(doc), result);
        QCOMPARE(UndoSteps(doc), 1);
        QVERIFY(doc.IsModified());
        QCOMPARE(tree.currentIndex(), ItemAt(tree, path));
        QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(ExactText(doc), before);
        QVERIFY(!doc.IsModified());
        QVERIFY(desktop.WaitForViews());
    }

    // F2 and Return on a node deep in the tree: the edited row is the selected one afterwards,
    // as it is after its undo and redo.
    void selectionStaysOnTheEditedNode()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "rgb[plus[sin[X[]],cos[Y[]]],R[],neg[times[PHI[],X[]]]]");
        ExpressionTreeView& tree = *opened.tree;
        const QString path = QStringLiteral("2.0.1");
        QVERIFY(TypeOver(tree, ItemAt(tree, path), QStringLiteral("CIR")));
        QVERIFY(WaitUntil([&] { return UndoSteps(*opened.doc) == 1 && !tree.IsEditingLabel(); }));
        QCOMPARE(tree.currentIndex(), ItemAt(tree, path));
        QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("CIR"));
        QVERIFY(tree.selectionModel()->isSelected(ItemAt(tree, path)));
        // The next F2 opens that row's label again.
        QTest::keyClick(&tree, Qt::Key_F2);
        QVERIFY(tree.LabelEditor());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("CIR"));
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(WaitUntil([&] { return !tree.IsEditingLabel(); }));
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("1")));
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(tree.currentIndex(), ItemAt(tree, path));
        QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("X"));
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("1")));
        desktop.Window().Trigger(command::kRedo);
        QCOMPARE(tree.currentIndex(), ItemAt(tree, path));
        QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("CIR"));
        QVERIFY(desktop.WaitForViews());
    }

    // Redo, by its command or Ctrl+Shift+Z, brings back what undo took; a new edit after an
    // undo leaves nothing to redo.
    void redo()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[X[],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        Document& doc = *opened.doc;
        MainWindow& main = desktop.Window();
        QAction* redo = main.Action(command::kRedo);
        QVERIFY(redo);
        QVERIFY(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
        QVERIFY(!redo->isEnabled());
        QVERIFY(Drop(tree, QStringLiteral("1"), tree, QStringLiteral("0")));
        QVERIFY(TypeOver(tree, ItemAt(tree, QString()), QStringLiteral("minus")));
        QVERIFY(WaitUntil([&] { return UndoSteps(doc) == 2 && !tree.IsEditingLabel(); }));
        QCOMPARE(Text(doc), QStringLiteral("minus[Y[],X[]]"));
        QVERIFY(!redo->isEnabled());

        main.Trigger(command::kUndo);
        main.Trigger(command::kUndo);
        QCOMPARE(Text(doc), QStringLiteral("plus[X[],Y[]]"));
        QVERIFY(!doc.IsModified());
        QVERIFY(redo->isEnabled());
        main.Trigger(command::kRedo);
        QCOMPARE(Text(doc), QStringLiteral("plus[Y[],X[]]"));
        QVERIFY(doc.IsModified());
        // The shortcut, as the user presses it in the window.
        main.activateWindow();
        tree.setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([&] { return tree.hasFocus(); }));
        QTest::keyClick(&tree, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Text(doc), QStringLiteral("minus[Y[],X[]]"));
        QVERIFY(!redo->isEnabled());
        QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));

        // Undone and then edited anew: what was undone cannot come back.
        main.Trigger(command::kUndo);
        QVERIFY(redo->isEnabled());
        QVERIFY(Drop(tree, QStringLiteral("1"), tree, QStringLiteral("0")));
        QCOMPARE(Text(doc), QStringLiteral("plus[X[],Y[]]"));
        QVERIFY(!redo->isEnabled());
        QVERIFY(desktop.WaitForViews());
    }

    // Renaming the root of a tree whose parameters have many decimals changes that node only:
    // every other node keeps its parameters bit for bit, and the pictures of the branches
    // below it stay exactly the same (a rebuild from three-decimal labels changed them all).
    void aLabelEditChangesOnlyTheEditedNode()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "rgb[plus[BW[0.8187201234567],SPIR[0.3333333333]],times[X[],RGB[0.123456789,"
                                            "-0.987654321,0.5]],SPIRC[0.1234567,-0.7654321,0.3141592]]");
        ExpressionTreeView& tree = *opened.tree;
        Document& doc = *opened.doc;
        QVERIFY(desktop.WaitForViews());
        const QString before = ExactText(doc);
        QVERIFY(before.startsWith(QLatin1String("rgb[")));
        std::vector<QImage> thumbnails;
        const std::vector<QModelIndex> rows = ItemsInPreOrder(tree);
        for (std::size_t i = 1; i < rows.size(); ++i)
            thumbnails.push_back(IconImage(rows[i]));

        QVERIFY(TypeOver(tree, ItemAt(tree, QString()), QStringLiteral("if3")));
        QVERIFY(WaitUntil([&] { return UndoSteps(doc) == 1 && !tree.IsEditingLabel(); }));
        QCOMPARE(ExactText(doc), QStringLiteral("if3") + before.mid(3));
        QVERIFY(desktop.WaitForViews());
        const std::vector<QModelIndex> after = ItemsInPreOrder(tree);
        QCOMPARE(after.size(), rows.size());
        for (std::size_t i = 1; i < after.size(); ++i) {
            QVERIFY(!thumbnails[i - 1].isNull());
            QVERIFY2(IconImage(after[i]) == thumbnails[i - 1], qPrintable(after[i].data().toString()));
        }
        // The picture is the exact tree's.
        QVERIFY2(ViewsShowTheExpression(desktop, doc).isEmpty(), qPrintable(ViewsShowTheExpression(desktop, doc)));
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(ExactText(doc), before);
    }

    // "&As new picture" and the double click open the branch in a new window.
    void asNewPicture()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(Show(desktop));
        const Opened opened = Open(desktop, "plus[sin[X[]],Y[]]");
        ExpressionTreeView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        MainWindow& main = desktop.Window();

        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0")));
        const std::size_t documents = main.Documents().size();
        QCOMPARE(tree.TreeMenu()->defaultAction(), TreeCommand(tree, command::kAsNewPicture));
        tree.TreeMenu()->defaultAction()->trigger();
        QCOMPARE(main.Documents().size(), documents + 1);
        QCOMPARE(Text(*main.ActiveDocument()), QStringLiteral("sin[X[]]"));
        QVERIFY(main.ActiveDocument()->IsModified());

        main.MdiArea()->setActiveSubWindow(opened.window);
        const QPoint at = tree.visualRect(ItemAt(tree, QStringLiteral("1"))).center();
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(main.Documents().size(), documents + 2);
        QCOMPARE(Text(*main.ActiveDocument()), QStringLiteral("Y[]"));

        // A fresh "id" node is part of the expression at once, and opens with its branch.
        main.MdiArea()->setActiveSubWindow(opened.window);
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0")));
        TreeCommand(tree, command::kInsertNode)->trigger();
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(WaitUntil([&] { return !tree.IsEditingLabel(); }));
        const QPoint id = tree.visualRect(ItemAt(tree, QStringLiteral("0"))).center();
        QCOMPARE(ItemAt(tree, QStringLiteral("0")).data().toString(), QStringLiteral("id"));
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, id);
        QCOMPARE(main.Documents().size(), documents + 3);
        QCOMPARE(Text(*main.ActiveDocument()), QStringLiteral("id[sin[X[]]]"));
        // Its source is unchanged by the new picture.
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[id[sin[X[]]],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // The tree's menu tells how branches are moved, copied with Shift and crossed into
    // another picture, in its status tips and its What's This texts.
    void menuHelpTellsHowToDragBranches()
    {
        Desktop desktop(SmallPictures);
        ExpressionTreeView& tree = *desktop.ActiveWindow()->TreeView();
        QString statusTips, whatsThis;
        for (QAction* action : tree.TreeMenu()->actions()) {
            statusTips += action->statusTip() + QLatin1Char('\n');
            whatsThis += action->whatsThis() + QLatin1Char('\n');
        }
        for (const QString& help : {statusTips, whatsThis + tree.whatsThis()}) {
            QVERIFY2(help.contains(QStringLiteral("drag"), Qt::CaseInsensitive), qPrintable(help));
            QVERIFY2(help.contains(QStringLiteral("Shift")), qPrintable(help));
            QVERIFY2(help.contains(QStringLiteral("another picture")), qPrintable(help));
        }
    }

    void expandAndCollapseFully()
    {
        Desktop desktop([](SettingsStore& store) {
            SmallPictures(store);
            store.WriteInt("Tree", "ExpandTree", 0);
        });
        const Opened opened = Open(desktop, "rgb[plus[sin[X[]],cos[Y[]]],R[],neg[PHI[]]]");
        ExpressionTreeView& tree = *opened.tree;
        auto expanded = [&] {
            QStringList labels;
            for (const QModelIndex& index : ItemsInPreOrder(tree))
                if (tree.model()->rowCount(index) > 0 && tree.isExpanded(index))
                    labels.append(index.data().toString());
            return labels;
        };
        QCOMPARE(expanded(), QStringList{});
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0")));
        TreeCommand(tree, command::kExpandFully)->trigger();
        // The row is scrolled into view, which opens its parent.
        QCOMPARE(expanded(), (QStringList{"rgb", "plus", "sin", "cos"}));
        QCOMPARE(tree.currentIndex(), ItemAt(tree, QStringLiteral("0")));
        tree.setCurrentIndex(ItemAt(tree, QString()));
        TreeCommand(tree, command::kExpandFully)->trigger();
        QCOMPARE(expanded(), (QStringList{"rgb", "plus", "sin", "cos", "neg"}));
        tree.setCurrentIndex(ItemAt(tree, QStringLiteral("0")));
        TreeCommand(tree, command::kCollapseFully)->trigger();
        QCOMPARE(expanded(), (QStringList{"rgb", "neg"}));
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(TreeEditTest)
#include "treeedit_widgettest.moc"
