// Editing the expression in its tree: labels, insert node, drag and drop within a tree and
// between the trees of two documents, undo, copy and paste, branches as new pictures, and
// expanding or collapsing whole branches.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "leftview.h"
#include "mainframe.h"
#include "settingsstore.h"
#include "tesudoc.h"
#include "tesuview.h"
#include "updatehint.h"
#include "viewsettings.h"
#include "viewtesting.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

const QString kBlack = QStringLiteral("RGB[0.000000,0.000000,0.000000]");

std::function<void(SettingsStore&)> SmallPictures()
{
    return [](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", 48);
        store.WriteInt("Display", "DisplayY", 36);
        store.WriteInt("Tree", "ThumbSize", 16);
        store.WriteInt("Tree", "ExpandTree", 1);
    };
}

QString Text(CTesuDoc& doc)
{
    return QString::fromStdString(ExpressionText(doc.Expression()));
}

// A document opened from `text`, and its tree view.
struct Opened {
    CTesuDoc* doc = nullptr;
    CLeftView* tree = nullptr;
};

Opened Open(Desktop& desktop, const QByteArray& text, const QString& name = QStringLiteral("start.tesu"))
{
    Opened opened;
    opened.doc = desktop.Frame().OpenDocumentFile(desktop.WriteFile(name, text));
    if (!opened.doc)
        return opened;
    // Room for every item of the trees here.
    CChildFrame* frame = desktop.Frame().FrameOf(*opened.doc);
    frame->resize(360, 300);
    opened.tree = frame->TreeView();
    return opened;
}

void Show(Desktop& desktop)
{
    desktop.Frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop.Frame()));
}

// Edits a label as a user does: the editor opens on the item, the text is typed over the
// old one, Return ends the edit. False when no editor opened.
bool TypeLabel(CLeftView& tree, QTreeWidgetItem* item, const QString& text)
{
    tree.setCurrentItem(item);
    tree.editItem(item);
    QLineEdit* editor = tree.LabelEditor();
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

// Whether the picture view and the thumbnails show the document's expression.
QString ViewsShowTheExpression(Desktop& desktop, CTesuDoc& doc)
{
    if (!desktop.WaitForViews())
        return QStringLiteral("the views did not finish");
    CChildFrame* frame = desktop.Frame().FrameOf(doc);
    const CTesuView* view = frame->PictureView();
    const QString picture = CompareRasters(
        view->DisplayRaster(),
        RenderReference(doc.m_pExpression->GetRoot(), view->RasterWidth(), view->RasterHeight(), false));
    if (!picture.isEmpty())
        return QStringLiteral("picture: ") + picture;
    return CompareThumbnails(*frame->TreeView());
}

bool Contains(const std::vector<int>& hints, int hint)
{
    return std::find(hints.begin(), hints.end(), hint) != hints.end();
}

} // namespace

class TreeEditTest : public QObject {
    Q_OBJECT
private slots:
    // Label edits through the label editor: accepted texts give the rebuilt expression and
    // canonical labels, rejected ones keep the expression and open the editor again.
    void labelEdits_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rebuilt");   // empty: "Not accepted"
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
        QTest::newRow("parameters rounded to three decimals")
            << QByteArray("plus[BW[0.123456],RGB[0.987654,-0.000400,0.5]]") << "" << "minus"
            << "minus[BW[0.123000],RGB[0.988000,-0.000000,0.500000]]"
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
        QFETCH(QString, rebuilt);
        QFETCH(QStringList, labels);
        QFETCH(QString, reason);
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, start);
        QVERIFY(opened.doc);
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(*opened.doc);
        const QStringList labelsBefore = LabelsInPreOrder(tree);
        HintLog hints(desktop.Frame());
        QStringList labelsWhileRefused;
        desktop.ui.whileMessageShows = [&] { labelsWhileRefused = LabelsInPreOrder(tree); };
        QVERIFY(TypeLabel(tree, ItemAt(tree, path), text));

        if (rebuilt.isEmpty()) {
            QVERIFY(WaitUntil([&] { return !desktop.ui.messages.empty() && tree.IsEditingLabel(); }));
            QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
            QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
            QCOMPARE(desktop.ui.messages[0].text, QStringLiteral("Not accepted\n\n") + reason);
            QCOMPARE(Text(*opened.doc), before);
            QVERIFY(!opened.doc->IsModified());
            QCOMPARE(tree.UndoCount(), std::size_t(0));
            // While the message says why, the tree shows the labels in effect, not the text.
            QCOMPARE(labelsWhileRefused, labelsBefore);
            // The item shows its old label, the editor the rejected text, all of it selected.
            QCOMPARE(LabelsInPreOrder(tree), labels);
            QLineEdit* editor = tree.LabelEditor();
            QVERIFY(editor);
            QCOMPARE(tree.currentItem(), ItemAt(tree, path));
            QCOMPARE(editor->text(), text);
            QCOMPARE(editor->selectedText(), text);
            // Nothing was stopped: the views still show the expression.
            QVERIFY(!Contains(hints.Hints(opened.doc), HINT_STOP_ALL));
            QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                     qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
            // Corrected, the edit goes through.
            editor->setText(QStringLiteral("cos"));
            QTest::keyClick(editor, Qt::Key_Return);
            QVERIFY(WaitUntil([&] { return tree.UndoCount() == 1; }));
            QCOMPARE(ItemAt(tree, path)->text(0), QStringLiteral("cos"));
            QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
            return;
        }
        QVERIFY(WaitUntil([&] { return tree.UndoCount() == 1; }));
        QVERIFY(desktop.ui.messages.empty());
        QCOMPARE(Text(*opened.doc), rebuilt);
        QVERIFY(opened.doc->IsModified());
        QCOMPARE(LabelsInPreOrder(tree), labels);
        QCOMPARE(hints.Hints(opened.doc), (std::vector<int>{HINT_STOP_ALL, HINT_REFRESH}));
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
        // The undo step brings back the expression before the edit.
        const CTesuExpression* undoTop = tree.UndoTop();
        desktop.Frame().RunCommand(ID_EDIT_UNDO);
        QCOMPARE(opened.doc->m_pExpression.get(), undoTop);
        QCOMPARE(LabelsInPreOrder(tree), labelsBefore);
        QCOMPARE(tree.UndoCount(), std::size_t(0));
        QVERIFY(!desktop.Frame().Action(ID_EDIT_UNDO)->isEnabled());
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
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "plus[X[],Y[]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        HintLog hints(desktop.Frame());
        tree.setCurrentItem(ItemAt(tree, "1"));
        QTest::keyClick(&tree, Qt::Key_F2);
        QLineEdit* editor = tree.LabelEditor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Y"));
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key(key));
        QVERIFY(WaitUntil([&] { return !tree.IsEditingLabel(); }));
        QTest::qWait(50);
        QCOMPARE(LabelsInPreOrder(tree), (QStringList{"plus", "X", "Y"}));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[X[],Y[]]"));
        QCOMPARE(tree.UndoCount(), std::size_t(0));
        QVERIFY(hints.Hints(opened.doc).empty());
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(!opened.doc->IsModified());
        // The snapshot of the edit that did not happen is not pushed by the next edit.
        QVERIFY(tree.DropBranch(ItemAt(tree, "1"), ItemAt(tree, "0"), false));
        QCOMPARE(tree.UndoCount(), std::size_t(1));
        QVERIFY(desktop.WaitForViews());
    }

    // Thumbnails that arrive while a label is typed leave the typed text alone.
    void typedTextSurvivesArrivingThumbnails()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "plus[sin[X[]],Y[]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        // An edit starts a new thumbnail pass; the next label is typed before it ends.
        QVERIFY(TypeLabel(tree, ItemAt(tree, "1"), QStringLiteral("R")));
        QVERIFY(WaitUntil([&] { return tree.UndoCount() == 1; }));
        QTreeWidgetItem* item = ItemAt(tree, "0");
        tree.setCurrentItem(item);
        tree.editItem(item);
        QLineEdit* editor = tree.LabelEditor();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("co"));
        QVERIFY(desktop.WaitForViews());
        QVERIFY(tree.ThumbnailsAttached());
        // An item's picture changes as the thumbnails do.
        item->setIcon(0, QIcon(QPixmap(16, 16)));
        QCOMPARE(editor->text(), QStringLiteral("co"));
        QTest::keyClicks(editor, QStringLiteral("s"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(WaitUntil([&] { return tree.UndoCount() == 2; }));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[cos[X[]],R[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // "E&dit node" opens the editor on the item the menu was opened for, F2 on the selected one.
    void editNodeAndF2OpenTheEditor()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "if3[X[],Y[],R[]]");
        CLeftView& tree = *opened.tree;
        tree.setCurrentItem(ItemAt(tree, "0"));
        tree.SetContextItem(ItemAt(tree, "2"));
        QAction* editNode = nullptr;
        for (QAction* action : tree.TreeMenu()->actions())
            if (action->text() == QStringLiteral("E&dit node"))
                editNode = action;
        QVERIFY(editNode);
        QVERIFY(editNode->isEnabled());
        QCOMPARE(editNode->shortcut(), QKeySequence(Qt::Key_F2));
        editNode->trigger();
        QVERIFY(tree.LabelEditor());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("R"));
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(WaitUntil([&] { return !tree.IsEditingLabel(); }));

        tree.setCurrentItem(ItemAt(tree, "1"));
        QTest::keyClick(&tree, Qt::Key_F2);
        QVERIFY(tree.LabelEditor());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("Y"));
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(desktop.WaitForViews());
    }

    // Insert node puts "id" above the item, in its place among its siblings, and into the
    // expression at once: the document is modified, and saving keeps the new node.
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
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, start);
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(*opened.doc);
        QVERIFY(!opened.doc->IsModified());
        HintLog hints(desktop.Frame());
        QTreeWidgetItem* context = ItemAt(tree, path);
        const QImage thumbnail = IconImage(context, 16, 16);
        QVERIFY(!thumbnail.isNull());
        tree.SetContextItem(context);
        tree.OnInsertNode();
        QCOMPARE(LabelsInPreOrder(tree), labels);
        QCOMPARE(Text(*opened.doc), inserted);
        QVERIFY(opened.doc->IsModified());
        QCOMPARE(hints.Hints(opened.doc), (std::vector<int>{HINT_STOP_ALL, HINT_REFRESH}));
        QCOMPARE(tree.UndoCount(), std::size_t(1));
        // The new item is selected; not bold, and once calculated its thumbnail is that of
        // the branch below it (id changes nothing).
        QTreeWidgetItem* insertedItem = ItemAt(tree, path);
        QCOMPARE(insertedItem->text(0), QStringLiteral("id"));
        QCOMPARE(tree.currentItem(), insertedItem);
        QVERIFY(!insertedItem->font(0).bold());
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(IconImage(ItemAt(tree, path), 16, 16), thumbnail);
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));

        // Saved, the file holds the new node.
        desktop.Frame().RunCommand(ID_FILE_SAVE);
        QVERIFY(!opened.doc->IsModified());
        QFile saved(opened.doc->PathName());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(saved.readAll()), inserted);

        QTreeWidgetItem* renamedItem = ItemAt(tree, path);
        QVERIFY(TypeLabel(tree, renamedItem, QStringLiteral("neg")));
        QVERIFY(WaitUntil([&] { return tree.UndoCount() == 2; }));
        QCOMPARE(Text(*opened.doc), renamed);
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
        QVERIFY(opened.doc->IsModified());
        // Two steps back: before the rename the saved expression with "id", unmodified again;
        // before the insert the start, which no file holds now: modified.
        tree.OnUndo();
        QCOMPARE(Text(*opened.doc), inserted);
        QVERIFY(!opened.doc->IsModified());
        tree.OnUndo();
        QCOMPARE(Text(*opened.doc), before);
        QVERIFY(opened.doc->IsModified());
        QVERIFY(desktop.WaitForViews());
    }

    // Drops within one tree: moves among siblings, replacements, moves in place of an
    // ancestor, the refusal of a drop onto the dragged branch, and copies with Shift.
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
        Desktop desktop(SmallPictures());
        const Opened opened = Open(desktop, start);
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(*opened.doc);
        HintLog hints(desktop.Frame());
        const bool changed = tree.DropBranch(ItemAt(tree, dragged), ItemAt(tree, target), copy);
        if (result.isEmpty() || result == QStringLiteral("=")) {
            QVERIFY(!changed);
            QCOMPARE(Text(*opened.doc), before);
            QCOMPARE(tree.UndoCount(), std::size_t(0));
            QVERIFY(hints.Hints(opened.doc).empty());
            QVERIFY(!opened.doc->IsModified());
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
        QCOMPARE(Text(*opened.doc), result);
        QCOMPARE(hints.Hints(opened.doc), (std::vector<int>{HINT_STOP_ALL, HINT_REFRESH}));
        QVERIFY(opened.doc->IsModified());
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
        QCOMPARE(tree.UndoCount(), std::size_t(1));
        tree.OnUndo();
        QCOMPARE(Text(*opened.doc), before);
        // Back to what the file holds: not modified.
        QVERIFY(!opened.doc->IsModified());
        QVERIFY(desktop.WaitForViews());
    }

    // The modified mark follows the expression through saves and undo: a move, Save, then
    // Undo shows an expression the file does not hold, and closing asks about it.
    void undoPastASaveMarksTheDocumentModified()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "minus[X[],Y[]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        QVERIFY(tree.DropBranch(ItemAt(tree, "1"), ItemAt(tree, "0"), false));
        QCOMPARE(Text(*opened.doc), QStringLiteral("minus[Y[],X[]]"));
        QVERIFY(opened.doc->IsModified());
        desktop.Frame().RunCommand(ID_FILE_SAVE);
        QVERIFY(!opened.doc->IsModified());
        QVERIFY(!desktop.Frame().FrameOf(*opened.doc)->isWindowModified());

        desktop.Frame().RunCommand(ID_EDIT_UNDO);
        QCOMPARE(Text(*opened.doc), QStringLiteral("minus[X[],Y[]]"));
        QVERIFY(opened.doc->IsModified());
        QVERIFY(desktop.Frame().FrameOf(*opened.doc)->isWindowModified());
        const std::size_t documents = desktop.Frame().Documents().size();
        desktop.ui.saveAnswers.push_back(UiServices::SaveChoice::Cancel);
        desktop.Frame().MdiArea()->setActiveSubWindow(desktop.Frame().FrameOf(*opened.doc));
        desktop.Frame().RunCommand(ID_FILE_CLOSE);
        QCOMPARE(desktop.ui.saveQuestions, std::vector<QString>{opened.doc->Title()});
        QCOMPARE(desktop.Frame().Documents().size(), documents);
    }

    // A copy that would make the tree deeper than an expression may be is refused, and the
    // tree shows the unchanged expression again.
    void aCopyTooDeepIsRefused()
    {
        Desktop desktop([](SettingsStore& store) {
            SmallPictures()(store);
            store.WriteInt("Tree", "ThumbSize", 0);
        });
        const int levels = 600;
        const QByteArray chain = QByteArray("sin[").repeated(levels) + "X[]" + QByteArray("]").repeated(levels);
        const Opened opened = Open(desktop, "plus[" + chain + ",Y[]]");
        QVERIFY(opened.doc);
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        const QString before = Text(*opened.doc);
        QTreeWidgetItem* deepest = ItemAt(tree, "0");
        while (deepest->childCount() > 0)
            deepest = deepest->child(0);
        QVERIFY(!tree.DropBranch(ItemAt(tree, "0"), deepest, true));
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages[0].text,
                 QStringLiteral("Not accepted\n\nThe tree would be deeper than 1000 levels."));
        QCOMPARE(Text(*opened.doc), before);
        QCOMPARE(tree.UndoCount(), std::size_t(0));
        QCOMPARE(int(ItemsInPreOrder(tree).size()), levels + 3);
        // Half as deep goes through.
        QVERIFY(tree.DropBranch(ItemAt(tree, "0"), ItemAt(tree, QStringList(levels / 2, QStringLiteral("0")).join(QLatin1Char('.'))), true));
        QCOMPARE(tree.UndoCount(), std::size_t(1));
        QVERIFY(desktop.WaitForViews());
    }

    // A drag with the mouse: the branch is picked up with its picture, the item under the
    // cursor is the highlighted drop target, and the drop moves the branch (with Shift:
    // copies it). The offscreen platform has no drag loop of its own: the drag's events are
    // sent to the tree as the platform would send them.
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
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "if3[X[],Y[],R[]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        QWidget* viewport = tree.viewport();
        QTreeWidgetItem* dragged = ItemAt(tree, "2");
        QTreeWidgetItem* target = ItemAt(tree, "0");
        const QPoint from = tree.visualItemRect(dragged).center();
        const QPoint to = tree.visualItemRect(target).center();
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        bool ran = false;
        tree.SetDragRunner([&](QDrag& drag) {
            ran = true;
            QVERIFY(tree.IsDragging());
            QVERIFY(!drag.pixmap().isNull());
            QCOMPARE(drag.hotSpot(), from - tree.visualItemRect(dragged).topLeft());
            QDragEnterEvent enter(from, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(to, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &move);
            QVERIFY(move.isAccepted());
            QCOMPARE(move.dropAction(), shift ? Qt::CopyAction : Qt::MoveAction);
            QCOMPARE(tree.DropTarget(), target);
            // Below the items there is nothing to drop onto.
            const QPoint below(5, tree.visualItemRect(ItemsInPreOrder(tree).back()).bottom() + 30);
            QDragMoveEvent away(below, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &away);
            QVERIFY(!away.isAccepted());
            QVERIFY(!tree.DropTarget());
            QApplication::sendEvent(viewport, &move);
            QDropEvent drop(to, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &drop);
            QVERIFY(drop.isAccepted());
            QVERIFY(!tree.DropTarget());
        });
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseMove(viewport, from + QPoint(2 * QApplication::startDragDistance() + 8, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(2 * QApplication::startDragDistance() + 8, 0));
        QVERIFY(ran);
        QVERIFY(!tree.IsDragging());
        QVERIFY(WaitUntil([&] { return tree.UndoCount() == 1; }, 5000));
        QCOMPARE(Text(*opened.doc), result);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // While a drag rests on a collapsed item, the item opens after the hover delay; near the
    // bottom edge the tree scrolls, a line per step.
    void restingDragExpandsAndScrolls()
    {
        Desktop desktop([](SettingsStore& store) {
            SmallPictures()(store);
            store.WriteInt("Tree", "ExpandTree", 0);
        });
        Show(desktop);
        const Opened opened = Open(desktop, "rgb[plus[sin[X[]],cos[Y[]]],R[],neg[times[PHI[],if[X[],Y[],R[]]]]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        CLeftView::ExpandBranch(ItemAt(tree, ""), true);
        ItemAt(tree, "2")->setExpanded(false);
        desktop.Frame().FrameOf(*opened.doc)->resize(320, 120);
        QVERIFY(WaitUntil([&] { return tree.verticalScrollBar()->maximum() > 0; }));
        QWidget* viewport = tree.viewport();
        QTreeWidgetItem* collapsed = ItemAt(tree, "2");
        bool ran = false;
        tree.SetDragRunner([&](QDrag& drag) {
            ran = true;
            auto moveTo = [&](const QPoint& at) {
                QDragMoveEvent move(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
                QApplication::sendEvent(viewport, &move);
            };
            QDragEnterEvent enter(QPoint(5, 30), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            // At the bottom edge: the first step after the hover delay, then one per interval.
            const int first = tree.verticalScrollBar()->value();
            moveTo(QPoint(5, viewport->height() - 3));
            QTest::qWait(CLeftView::kHoverDelay / 2);
            QCOMPARE(tree.verticalScrollBar()->value(), first);
            QVERIFY(WaitUntil([&] { return tree.verticalScrollBar()->value() > first; }, 2000));
            QVERIFY(WaitUntil([&] { return tree.verticalScrollBar()->value() > first + 1 ||
                                           tree.verticalScrollBar()->value() == tree.verticalScrollBar()->maximum(); }, 2000));
            // Resting on the collapsed item opens it.
            tree.scrollToItem(collapsed);
            QCoreApplication::processEvents();
            moveTo(tree.visualItemRect(collapsed).center());
            QCOMPARE(tree.DropTarget(), collapsed);
            QVERIFY(!collapsed->isExpanded());
            QVERIFY(WaitUntil([&] { return collapsed->isExpanded(); }, 2000));
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            QVERIFY(!tree.DropTarget());
        });
        const QPoint from = tree.visualItemRect(ItemAt(tree, "0")).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseMove(viewport, from + QPoint(2 * QApplication::startDragDistance() + 8, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
        QVERIFY(ran);
        // Nothing was dropped.
        QCOMPARE(tree.UndoCount(), std::size_t(0));
        QVERIFY(desktop.WaitForViews());
    }

    // The root cannot be picked up.
    void theRootIsNotDragged()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "plus[X[],Y[]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        QWidget* viewport = tree.viewport();
        const QPoint from = tree.visualItemRect(ItemAt(tree, "")).center();
        bool ran = false;
        tree.SetDragRunner([&](QDrag&) { ran = true; });
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseMove(viewport, from + QPoint(2 * QApplication::startDragDistance() + 8, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
        QVERIFY(!ran);
        // The same moves on a child start a drag.
        const QPoint child = tree.visualItemRect(ItemAt(tree, "1")).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, child);
        QTest::mouseMove(viewport, child + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseMove(viewport, child + QPoint(2 * QApplication::startDragDistance() + 8, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, child);
        QVERIFY(ran);
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[X[],Y[]]"));
        QCOMPARE(tree.UndoCount(), std::size_t(0));
    }

    // A branch dragged onto another document's tree: a copy takes the target's place there,
    // with an undo step there only; the source is unchanged.
    void branchBetweenTwoDocuments()
    {
        Desktop desktop(SmallPictures());
        const Opened source = Open(desktop, "plus[sin[X[]],Y[]]", QStringLiteral("source.tesu"));
        const Opened target = Open(desktop, "minus[R[],PHI[]]", QStringLiteral("target.tesu"));
        QVERIFY(source.doc && target.doc && source.doc != target.doc);
        QVERIFY(desktop.WaitForViews());
        HintLog hints(desktop.Frame());
        QVERIFY(target.tree->DropBranch(ItemAt(*source.tree, "0"), ItemAt(*target.tree, "1"), false));
        QCOMPARE(Text(*target.doc), QStringLiteral("minus[R[],sin[X[]]]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QCOMPARE(LabelsInPreOrder(*source.tree), (QStringList{"plus", "sin", "X", "Y"}));
        QCOMPARE(target.tree->UndoCount(), std::size_t(1));
        QCOMPARE(source.tree->UndoCount(), std::size_t(0));
        QVERIFY(hints.Hints(source.doc).empty());
        QCOMPARE(hints.Hints(target.doc), (std::vector<int>{HINT_STOP_ALL, HINT_REFRESH}));
        QVERIFY(!source.doc->IsModified());
        QVERIFY(target.doc->IsModified());
        QVERIFY2(ViewsShowTheExpression(desktop, *target.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *target.doc)));

        // Undo follows the active window: the source has nothing to undo.
        desktop.Frame().MdiArea()->setActiveSubWindow(desktop.Frame().FrameOf(*source.doc));
        QCOMPARE(desktop.ActiveDocument(), source.doc);
        desktop.Frame().UpdateCommands();
        QVERIFY(!desktop.Frame().Action(ID_EDIT_UNDO)->isEnabled());
        desktop.Frame().MdiArea()->setActiveSubWindow(desktop.Frame().FrameOf(*target.doc));
        QCOMPARE(desktop.ActiveDocument(), target.doc);
        desktop.Frame().UpdateCommands();
        QVERIFY(desktop.Frame().Action(ID_EDIT_UNDO)->isEnabled());
        desktop.Frame().RunCommand(ID_EDIT_UNDO);
        QCOMPARE(Text(*target.doc), QStringLiteral("minus[R[],PHI[]]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QVERIFY(!desktop.Frame().Action(ID_EDIT_UNDO)->isEnabled());

        // Onto the other tree's root: the whole expression there is replaced.
        QVERIFY(target.tree->DropBranch(ItemAt(*source.tree, "1"), ItemAt(*target.tree, ""), false));
        QCOMPARE(Text(*target.doc), QStringLiteral("Y[]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // The same with the mouse, from one window's tree to the other's.
    void mouseDragBetweenTwoDocuments()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened source = Open(desktop, "plus[sin[X[]],Y[]]", QStringLiteral("source.tesu"));
        const Opened target = Open(desktop, "minus[R[],PHI[]]", QStringLiteral("target.tesu"));
        desktop.Frame().MdiArea()->tileSubWindows();
        QVERIFY(desktop.WaitForViews());
        QWidget* from = source.tree->viewport();
        QWidget* to = target.tree->viewport();
        const QPoint start = source.tree->visualItemRect(ItemAt(*source.tree, "0")).center();
        const QPoint end = target.tree->visualItemRect(ItemAt(*target.tree, "0")).center();
        source.tree->SetDragRunner([&](QDrag& drag) {
            QDragEnterEvent enter(end, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(to, &enter);
            QDragMoveEvent move(end, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(to, &move);
            // Into another document a branch is always copied.
            QVERIFY(move.isAccepted());
            QCOMPARE(move.dropAction(), Qt::CopyAction);
            QCOMPARE(target.tree->DropTarget(), ItemAt(*target.tree, "0"));
            QVERIFY(!source.tree->DropTarget());
            QDropEvent drop(end, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(to, &drop);
        });
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, start + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseMove(from, start + QPoint(2 * QApplication::startDragDistance() + 8, 0));
        QTest::mouseRelease(from, Qt::LeftButton, {}, start);
        QVERIFY(WaitUntil([&] { return target.tree->UndoCount() == 1; }, 5000));
        QCOMPARE(Text(*target.doc), QStringLiteral("minus[sin[X[]],PHI[]]"));
        QCOMPARE(Text(*source.doc), QStringLiteral("plus[sin[X[]],Y[]]"));
        QCOMPARE(source.tree->UndoCount(), std::size_t(0));
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // At most 64 undo steps: after 70 edits the 64 newest can be undone, back to the
    // expression after the sixth edit.
    void undoKeepsTheLast64Edits()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "sin[BW[0.000000]]");
        CLeftView& tree = *opened.tree;
        CMainFrame& frame = desktop.Frame();
        QVERIFY(desktop.WaitForViews());
        frame.UpdateCommands();
        QVERIFY(!frame.Action(ID_EDIT_UNDO)->isEnabled());
        for (int edit = 1; edit <= 70; ++edit) {
            QVERIFY(TypeLabel(tree, ItemAt(tree, "0"), QStringLiteral("BW(%1)").arg(edit / 1000.0, 0, 'f', 3)));
            const QString label = QStringLiteral("BW(%1)").arg(edit / 1000.0, 0, 'f', 3);
            QVERIFY2(WaitUntil([&] { return tree.UndoCount() == std::size_t(std::min(edit, 64)) && !tree.IsEditingLabel() &&
                                            ItemAt(tree, "0")->text(0) == label; }),
                     qPrintable(QStringLiteral("edit %1: %2 steps, %3").arg(edit).arg(tree.UndoCount()).arg(ItemAt(tree, "0")->text(0))));
        }
        QCOMPARE(Text(*opened.doc), QStringLiteral("sin[BW[0.070000]]"));
        QCOMPARE(tree.UndoCount(), std::size_t(CLeftView::kMaxUndo));
        frame.UpdateCommands();
        QVERIFY(frame.Action(ID_EDIT_UNDO)->isEnabled());
        for (int step = 0; step < 64; ++step)
            frame.RunCommand(ID_EDIT_UNDO);
        QCOMPARE(Text(*opened.doc), QStringLiteral("sin[BW[0.006000]]"));
        QVERIFY(!frame.Action(ID_EDIT_UNDO)->isEnabled());
        frame.RunCommand(ID_EDIT_UNDO);
        QCOMPARE(Text(*opened.doc), QStringLiteral("sin[BW[0.006000]]"));
        // Undo leaves the modified flag as it is.
        QVERIFY(opened.doc->IsModified());
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
    }

    // Edits in quick succession, none waiting for the calculations: the views end with the
    // last tree.
    void quickEditsEndWithTheLastTree()
    {
        Desktop desktop(SmallPictures());
        const Opened opened = Open(desktop, "rgb[plus[sin[X[]],Y[]],R[],PHI[]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(tree.DropBranch(ItemAt(tree, "2"), ItemAt(tree, "0"), false));
        QVERIFY(tree.DropBranch(ItemAt(tree, "1.0"), ItemAt(tree, "2"), true));
        tree.SetContextItem(ItemAt(tree, "1"));
        tree.OnInsertNode();
        QVERIFY(tree.DropBranch(ItemAt(tree, "0"), ItemAt(tree, "2"), false));
        tree.OnUndo();
        QVERIFY(tree.DropBranch(ItemAt(tree, "1"), ItemAt(tree, "0"), false));
        QCOMPARE(Text(*opened.doc), QStringLiteral("rgb[id[plus[sin[X[]],Y[]]],PHI[],sin[X[]]]"));
        QVERIFY2(ViewsShowTheExpression(desktop, *opened.doc).isEmpty(),
                 qPrintable(ViewsShowTheExpression(desktop, *opened.doc)));
    }

    // Copy: the label editor's selection while a label is edited, else the whole tree as a
    // picture. Paste only while a label is edited and the clipboard holds text.
    void copyAndPaste()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "plus[sin[X[]],Y[]]");
        CLeftView& tree = *opened.tree;
        CMainFrame& frame = desktop.Frame();
        QVERIFY(desktop.WaitForViews());
        tree.setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([&] { return tree.hasFocus(); }));
        const QRect extent = tree.GetTreeExtent();
        frame.RunCommand(ID_EDIT_COPY);
        QCOMPARE(desktop.ui.clipboardImage.size(), QSize(extent.width() + 16 + 70, extent.height() + 8));
        QVERIFY(desktop.ui.clipboardText.isEmpty());

        desktop.ui.clipboardText = QStringLiteral("cos");
        frame.UpdateCommands();
        QVERIFY(!frame.Action(ID_EDIT_PASTE)->isEnabled());   // no label edited
        tree.setCurrentItem(ItemAt(tree, "0"));
        tree.editItem(ItemAt(tree, "0"));
        QLineEdit* editor = tree.LabelEditor();
        QVERIFY(editor);
        frame.UpdateCommands();
        QVERIFY(frame.Action(ID_EDIT_PASTE)->isEnabled());
        desktop.ui.clipboardText.clear();
        frame.UpdateCommands();
        QVERIFY(!frame.Action(ID_EDIT_PASTE)->isEnabled());   // nothing to paste

        // The editor's selection goes to the clipboard as text, the picture stays.
        desktop.ui.clipboardImage = QImage();
        editor->setSelection(0, 2);
        frame.RunCommand(ID_EDIT_COPY);
        QCOMPARE(desktop.ui.clipboardText, QStringLiteral("si"));
        QVERIFY(desktop.ui.clipboardImage.isNull());
        desktop.ui.clipboardText = QStringLiteral("cos");
        editor->selectAll();
        frame.RunCommand(ID_EDIT_PASTE);
        QCOMPARE(editor->text(), QStringLiteral("cos"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(WaitUntil([&] { return tree.UndoCount() == 1; }));
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[cos[X[]],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // "&As new picture" and the double click open the branch in a new window.
    void asNewPicture()
    {
        Desktop desktop(SmallPictures());
        Show(desktop);
        const Opened opened = Open(desktop, "plus[sin[X[]],Y[]]");
        CLeftView& tree = *opened.tree;
        QVERIFY(desktop.WaitForViews());
        CMainFrame& frame = desktop.Frame();

        tree.SetContextItem(ItemAt(tree, "0"));
        const std::size_t documents = frame.Documents().size();
        tree.TreeMenu()->defaultAction()->trigger();
        QCOMPARE(frame.Documents().size(), documents + 1);
        QCOMPARE(Text(*frame.ActiveDocument()), QStringLiteral("sin[X[]]"));
        QVERIFY(frame.ActiveDocument()->IsModified());

        frame.MdiArea()->setActiveSubWindow(frame.FrameOf(*opened.doc));
        const QPoint at = tree.visualItemRect(ItemAt(tree, "1")).center();
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(frame.Documents().size(), documents + 2);
        QCOMPARE(Text(*frame.ActiveDocument()), QStringLiteral("Y[]"));

        // A fresh "id" node is part of the expression at once, and opens with its branch.
        frame.MdiArea()->setActiveSubWindow(frame.FrameOf(*opened.doc));
        tree.SetContextItem(ItemAt(tree, "0"));
        tree.OnInsertNode();
        const QPoint id = tree.visualItemRect(ItemAt(tree, "0")).center();
        QCOMPARE(ItemAt(tree, "0")->text(0), QStringLiteral("id"));
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, id);
        QCOMPARE(frame.Documents().size(), documents + 3);
        QCOMPARE(Text(*frame.ActiveDocument()), QStringLiteral("id[sin[X[]]]"));
        // Its source is unchanged by the new picture.
        QCOMPARE(Text(*opened.doc), QStringLiteral("plus[id[sin[X[]]],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    // The tree's menu tells how branches are moved, copied with Shift and crossed into
    // another picture, in its status tips and its What's This texts.
    void menuHelpTellsHowToDragBranches()
    {
        Desktop desktop(SmallPictures());
        CLeftView& tree = *desktop.ActiveFrame()->TreeView();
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
            SmallPictures()(store);
            store.WriteInt("Tree", "ExpandTree", 0);
        });
        const Opened opened = Open(desktop, "rgb[plus[sin[X[]],cos[Y[]]],R[],neg[PHI[]]]");
        CLeftView& tree = *opened.tree;
        auto expanded = [&] {
            QStringList labels;
            for (QTreeWidgetItem* item : ItemsInPreOrder(tree))
                if (item->childCount() > 0 && item->isExpanded())
                    labels.append(item->text(0));
            return labels;
        };
        QCOMPARE(expanded(), QStringList{});
        tree.SetContextItem(ItemAt(tree, "0"));
        tree.OnExpandFully();
        // The item is scrolled into view, which opens its parent.
        QCOMPARE(expanded(), (QStringList{"rgb", "plus", "sin", "cos"}));
        QCOMPARE(tree.currentItem(), ItemAt(tree, "0"));
        tree.SetContextItem(ItemAt(tree, ""));
        tree.OnExpandFully();
        QCOMPARE(expanded(), (QStringList{"rgb", "plus", "sin", "cos", "neg"}));
        tree.SetContextItem(ItemAt(tree, "0"));
        tree.OnCollapseFully();
        QCOMPARE(expanded(), (QStringList{"rgb", "neg"}));
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(TreeEditTest)
#include "treeedit_widgettest.moc"
